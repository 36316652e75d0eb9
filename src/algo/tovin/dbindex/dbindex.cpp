// Index volume headers, super headers, and the loading of a volume into
// views of its image.  The image comes from outside: every section and
// every value that points into another table is checked before use.

#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>

#include <cstring>
#include <fstream>
#include <iomanip>
#include <new>
#include <sstream>

namespace vorn {
namespace tovindbindex {

namespace {

// Chunk sizes are not read from an index image: ReadIndexHeader and DefaultSOptions both take
// these constants.
const std::uint64_t kChunkLength = 5000000;
const std::uint64_t kChunkOverlap = 100;
const std::uint64_t kMaxHashWidth = 15;

// memcpy allows any byte offset, aligned or not. The caller must make sure that four bytes are
// there.
Uint4 s_WordAt(const void* map, size_t byte_offset)
{
    Uint4 w;
    std::memcpy(&w, static_cast<const char*>(map) + byte_offset, sizeof w);
    return w;
}

Uint4 s_Reversed(Uint4 w)
{
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

// The hash width at byte 16 doubles as a test of byte order, as it can be at most 15. A width of
// 12 written in the other order reads as 0x0C000000; reversed it is 12 again, so a mismatch is
// reported. A value too large both ways means a corrupt header.
void CheckIndexEndianness(const void* map)
{
    const Uint4 width = s_WordAt(map, 16);
    if (width <= kMaxHashWidth) {
        return;
    }
    if (s_Reversed(width) <= kMaxHashWidth) {
        VORN_THROW(CDbIndex_Exception, eCorruptIndex,
                   "possible index endianness mismatch: check if the index was created for the "
                   "architecture with different endianness");
    }
    VORN_THROW(CDbIndex_Exception, eCorruptIndex, "index header validation failed");
}

std::string s_Place(const std::string& fname, const std::string& place)
{
    return "[" + fname + "] " + place;
}

// Called before a read, so a failure it finds belongs to the read before, while the message names
// the field about to be read.
void CheckStream(std::istream& is, const std::string& msg)
{
    if (is.bad() || is.eof()) {
        VORN_THROW(CIndexSuperHeader_Exception, eReadFailure, msg);
    }
}

void CheckStream(std::ostream& os, const std::string& msg)
{
    if (os.bad()) {
        VORN_THROW(CIndexSuperHeader_Exception, eWriteFailure, msg);
    }
}

bool s_ReadWord(std::istream& is, Uint4& w)
{
    is.read(reinterpret_cast<char*>(&w), sizeof w);
    return is.gcount() == std::streamsize(sizeof w);
}

void s_WriteWord(std::ostream& os, Uint4 w)
{
    os.write(reinterpret_cast<const char*>(&w), sizeof w);
}

} // namespace


const char* CDbIndex_Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eCreationOption: return "bad index creation option";
    case eSequenceData:   return "bad sequence data";
    case eWrongVersion:   return "wrong versin";
    case eCorruptIndex:   return "corrupt index data";
    case eIOFailure:      return "I/O error";
    default:              return CException::GetErrCodeString();
    }
}

const char* CIndexSuperHeader_Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eAccessFailure:      return "access failure";
    case eReadFailure:        return "read failure";
    case eWriteFailure:       return "write failure";
    case eEndiannessMismatch: return "endianness mismatch";
    case eUnknownFormat:      return "unknown index format version";
    case eHeaderSize:         return "wrong header size";
    default:                  return CException::GetErrCodeString();
    }
}


std::string CIndexSuperHeader_Base::GenerateIndexVolumeName(const std::string& idxname,
                                                            size_t volume)
{
    std::ostringstream name;
    // Two digits are a minimum and not a limit: db with volume 3 gives db.03.idx, and volume 100
    // gives db.100.idx.
    name << idxname << "." << std::setw(2) << std::setfill('0') << volume << ".idx";
    return name.str();
}

void CIndexSuperHeader_Base::Save(std::ostream& os, const std::string& fname)
{
    CheckStream(os, s_Place(fname, "at endianness"));
    s_WriteWord(os, byte_order);
    CheckStream(os, s_Place(fname, "at version"));
    s_WriteWord(os, format_version);
}

// Expects the stream just past the two words GetIndexSuperHeader has read. The file is four 4-byte
// words, hence the fixed size of 16.
CIndexSuperHeader<1>::CIndexSuperHeader(size_t size, std::uint32_t endianness,
                                        std::uint32_t version, const std::string& fname,
                                        std::istream& is)
    : CIndexSuperHeader_Base(size, endianness, version), seq_count(0), vol_count(0)
{
    if (size != 16) {
        VORN_THROW(CIndexSuperHeader_Exception, eHeaderSize,
                   ": expected 16; got " + std::to_string(size));
    }
    CheckStream(is, s_Place(fname, "at num_seq"));
    s_ReadWord(is, seq_count);
    CheckStream(is, s_Place(fname, "at num_vol"));
    s_ReadWord(is, vol_count);
    if (is.bad()) {
        VORN_THROW(CIndexSuperHeader_Exception, eReadFailure, s_Place(fname, "at end"));
    }
}

void CIndexSuperHeader<1>::Save(const std::string& fname)
{
    std::ofstream os(fname, std::ios::binary | std::ios::trunc);
    // The stream checks see only a bad stream; one never opened is no better.
    if (!os.is_open()) {
        VORN_THROW(CIndexSuperHeader_Exception, eWriteFailure,
                   s_Place(fname, "can not be created"));
    }
    CIndexSuperHeader_Base::Save(os, fname);
    CheckStream(os, s_Place(fname, "at num_seq"));
    s_WriteWord(os, seq_count);
    CheckStream(os, s_Place(fname, "at num_vol"));
    s_WriteWord(os, vol_count);
    // Flushing now brings buffered write errors to light while they can still be thrown; left to
    // the stream's destructor they would be lost.
    os.flush();
    if (!os) {
        VORN_THROW(CIndexSuperHeader_Exception, eWriteFailure, s_Place(fname, "at end"));
    }
}

CRef<CIndexSuperHeader_Base> GetIndexSuperHeader(const std::string& fname)
{
    CFile file(fname);
    if (!file.IsFile(eLinks_Follow)) {
        VORN_THROW(CIndexSuperHeader_Exception, eAccessFailure,
                   "file " + fname + " does not exist");
    }
    if (!file.CheckAccess(CDirEntry::fModeRead)) {
        VORN_THROW(CIndexSuperHeader_Exception, eAccessFailure,
                   "read access denied for " + fname);
    }
    const size_t size = size_t(file.GetLength());
    std::ifstream is(fname, std::ios::binary);
    CheckStream(is, s_Place(fname, "at endianness"));
    Uint4 endianness = 0;
    s_ReadWord(is, endianness);
    // A file shorter than 4 bytes is caught here, because the read above met its end.
    CheckStream(is, s_Place(fname, "at version"));
    // The words are compared as zero or nonzero, which byte order cannot alter, so the test works
    // before the order is known.
    if ((endianness != 0) != (CIndexSuperHeader_Base::GetSystemEndianness() != 0)) {
        VORN_THROW(CIndexSuperHeader_Exception, eEndiannessMismatch, "");
    }
    Uint4 version = 0;
    // A file of 4 to 7 bytes has no whole version word.
    if (!s_ReadWord(is, version)) {
        VORN_THROW(CIndexSuperHeader_Exception, eReadFailure, s_Place(fname, "at version"));
    }
    if (version != 1) {
        VORN_THROW(CIndexSuperHeader_Exception, eUnknownFormat,
                   ": " + std::to_string(version));
    }
    return CRef<CIndexSuperHeader_Base>(new CIndexSuperHeader<1>(
        size, CIndexSuperHeader_Base::GetSystemEndianness(), 1, fname, is));
}

// Skips seven words to byte 28, takes the first sequence, skips one word and takes the end at byte
// 36, the places ReadIndexHeader uses. Start 100 and stop 250 give 150. A file shorter than 36
// bytes throws; one of 36 to 39 bytes, or one that cannot be opened, gives 0.
size_t GetIdxVolNumOIDs(const std::string& fname)
{
    std::ifstream is(fname, std::ios::binary);
    Uint4 word = 0;
    for (int i = 0; i < 7; ++i) {
        s_ReadWord(is, word);
    }
    CheckStream(is, s_Place(fname, "at start oid"));
    Uint4 start = 0;
    s_ReadWord(is, start);
    s_ReadWord(is, word);
    CheckStream(is, s_Place(fname, "at end oid"));
    Uint4 stop = 0;
    if (!s_ReadWord(is, stop) || is.bad()) {
        return 0;
    }
    return Uint4(stop - start);
}

unsigned GetIndexVersion(std::istream& is)
{
    // The version is the first byte alone. An empty stream gives 0, which Load refuses like any
    // unknown version.
    const int c = is.get();
    return c == std::char_traits<char>::eof() ? 0u : unsigned(static_cast<unsigned char>(c));
}

// The map must hold at least 44 bytes, as the last word starts at 40. The byte order is checked
// first, since every later word depends on it. The legacy layout has a fixed stride of 5 and word
// hint of 28, so the words at 20 and 24 are not read.
template <bool LEGACY>
SIndexHeader ReadIndexHeader(const void* map)
{
    CheckIndexEndianness(map);
    SIndexHeader h;
    h.legacy_layout = LEGACY;
    h.hash_width = s_WordAt(map, 16);
    h.stride_length = LEGACY ? 5 : s_WordAt(map, 20);
    h.word_hint = LEGACY ? 28 : s_WordAt(map, 24);
    h.chunk_length = kChunkLength;
    h.chunk_overlap_length = kChunkOverlap;
    h.first_seq = s_WordAt(map, 28);
    h.first_chunk = s_WordAt(map, 32);
    h.end_seq = s_WordAt(map, 36);
    h.end_chunk = s_WordAt(map, 40);
    return h;
}

template SIndexHeader ReadIndexHeader<true>(const void*);
template SIndexHeader ReadIndexHeader<false>(const void*);

// Counts the binary digits of v, with 1 for zero: 5 >> 2 is 1 and 5 >> 3 is 0, so 5 gives 3. The
// limit of 64 stops before a shift by the full width, which is undefined.
std::uint64_t GetCodeBits(std::uint64_t v)
{
    std::uint64_t bits = 1;
    while (bits < 64 && (v >> bits) != 0) {
        ++bits;
    }
    return bits;
}

std::uint64_t GetMinOffset(std::uint64_t v)
{
    // Two bits for each digit: v = 5 has 3 digits, so the shift is 6 and the result 64. The
    // remainder keeps the shift below the 32 bits of the word.
    const unsigned shift = unsigned(2 * GetCodeBits(v)) % 32;
    return std::uint64_t(std::int64_t(std::int32_t(std::uint32_t(1) << shift)));
}


// Stride 5 and word hint 28 go with legacy = true, as ReadIndexHeader assumes these same values
// for the legacy layout.
CDbIndex::SOptions CDbIndex::DefaultSOptions(void)
{
    SOptions o;
    o.idmap = false;
    o.legacy = true;
    o.stride = 5;
    o.ws_hint = 28;
    o.hkey_width = 12;
    o.chunk_size = kChunkLength;
    o.chunk_overlap = kChunkOverlap;
    o.max_index_size = 1;
    o.volume_size = 1536;
    return o;
}

CDbIndex::CDbIndex(void) : first_seq(0), first_chunk(0), end_seq(0), end_chunk(0)
{
}

CDbIndex::~CDbIndex(void)
{
}

TSeqPos CDbIndex::GetSeqLen(TSeqNum) const
{
    VORN_THROW(CDbIndex_Exception, eWrongVersion,
               "GetSeqLen() is not supported in this index version.");
}

const Uint1* CDbIndex::GetSeqData(TSeqNum) const
{
    VORN_THROW(CDbIndex_Exception, eWrongVersion,
               "GetSeqData() is not supported in this index version.");
}

CRef<CDbIndex> CDbIndex::Load(const std::string& fname, bool nomap)
{
    std::ifstream is(fname, std::ios::binary);
    if (!is.is_open()) {
        VORN_THROW(CDbIndex_Exception, eIOFailure, "can not open index");
    }
    // The first byte selects the layout, 5 for legacy and 6 for the other. The stream is closed
    // again because LoadIndex opens or maps the file itself.
    const unsigned version = GetIndexVersion(is);
    is.close();
    if (version == 5) {
        return LoadIndex<true>(fname, nomap);
    }
    if (version == 6) {
        return LoadIndex<false>(fname, nomap);
    }
    VORN_THROW(CDbIndex_Exception, eWrongVersion, "wrong index version");
}

template <bool LEGACY>
CRef<CDbIndex> CDbIndex::LoadIndex(const std::string& fname, bool nomap)
{
    std::vector<std::string> idmap;
    {
        // The .map file is optional: if it cannot be opened, the first extraction fails and the
        // list stays empty.
        std::ifstream map_file(fname + ".map");
        for (std::string word; map_file >> word;) {
            idmap.push_back(word);
        }
    }
    if (nomap) {
        const std::int64_t length = CFile(fname).GetLength();
        std::unique_ptr<Uint4[]> image;
        if (length >= 0) {
            // The division rounds down, so one more word makes room for the tail: 10 bytes need 10
            // / 4 + 1 = 3 words. A negative length skips the allocation and ends in the same
            // exception as exhausted memory.
            image.reset(new (std::nothrow) Uint4[size_t(length) / 4 + 1]);
        }
        if (!image) {
            ERR_POST(Error << "not enough memory for index");
            VORN_THROW(CDbIndex_Exception, eIOFailure, "not enough memory for index");
        }
        std::ifstream is(fname, std::ios::binary);
        is.read(reinterpret_cast<char*>(image.get()), std::streamsize(length));
        // The size is what was really read, so a short read does not make uninitialised words look
        // like data.
        const size_t size = size_t(is.gcount());
        return CRef<CDbIndex>(new CDbIndex_Impl<LEGACY>(std::move(image), size, SIndexHeader(),
                                                        idmap));
    }
    // No sections are read from an image that is not there.
    std::unique_ptr<CMemoryFile> mapped = MapFile(fname);
    // Failure differs by mode: a file that cannot be mapped gives a null reference, which the
    // caller must test, while the reading branch throws.
    if (!mapped) {
        return CRef<CDbIndex>();
    }
    return CRef<CDbIndex>(new CDbIndex_Impl<LEGACY>(std::move(mapped), SIndexHeader(), idmap));
}

template CRef<CDbIndex> CDbIndex::LoadIndex<true>(const std::string&, bool);
template CRef<CDbIndex> CDbIndex::LoadIndex<false>(const std::string&, bool);

// A standard exception and a false result from Map both end as a null pointer, so the message is
// posted in one place.
std::unique_ptr<CMemoryFile> MapFile(const std::string& fname)
{
    std::unique_ptr<CMemoryFile> file;
    try {
        file.reset(new CMemoryFile(fname, CMemoryFile::eProtRead, CMemoryFile::eShared, 0, 0,
                                   CMemoryFile::eOpenExisting));
        if (!file->Map(0, 0)) {
            file.reset();
        }
    } catch (const std::exception&) {
        file.reset();
    }
    if (!file) {
        ERR_POST(Error << "Index memory mapping failed.\n"
                          "It is possible that an index volume is missing or is too large.\n"
                          "Please, consider using -volsize option of vastrel utility to\n"
                          "reduce the size of index volumes.");
    }
    return file;
}

} // namespace tovindbindex
} // namespace vorn
