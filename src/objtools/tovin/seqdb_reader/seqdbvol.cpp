// One volume: lazy opening of its files, lengths, raw residues and their
// decoding.

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbisam.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <serial/objistr.hpp>
#include <serial/exception.hpp>
#include <serial/objostr.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace vorn {

using objects::CBioseq;
using objects::CSeq_data;
using objects::CSeq_descr;
using objects::CSeq_id;
using objects::CSeq_inst;
using objects::CSeqdesc;
using objects::CTovin_def_line;
using objects::CTovin_def_line_set;

// Reads one volume of a sequence database by volume-local OID. The index file is opened at
// construction and yields offsets; the sequence, header and identifier files are opened on first
// need under the atlas lock, with a flag recording that the attempt was made. Nucleotide bases are
// expanded from packed bytes, overlaid with ambiguity runs and masks, and then converted if asked.
// Headers are decoded, filtered and kept in a small cache, which GetSeqIDs, the version check,
// taxonomy and GetBioseq share. Identifier lookups use the index of their kind and may release
// indexes when too many files are open.
const unsigned char SeqDB_vornna8_to_tovinna8[16] = {15, 0, 1, 6, 2, 4, 9, 13,
                                                     3, 8, 5, 12, 7, 11, 10, 14};

namespace {

const char kProtMaskLetter = 21;
// Written while the bases are still 4-bit codes, so for tovinna output it passes through the
// conversion table like a base.
const char kNuclMaskLetter = 14;
// Partial decoding pays only for sequences longer than this.
const int kPartialDecodeMin = 10240;
// Lies outside the codes 0 to 15 that decoding writes, so a reader can tell it from a base.
const char kRangeMarker = static_cast<char>(201);

// The four 4-bit codes of every packed byte, built once.
struct SNa2Expansion {
    unsigned char codes[256][4];
    SNa2Expansion(void)
    {
        // The first base of a byte sits in its two highest bits, and a base value v becomes the
        // one-bit code 1 << v. Byte 0x1B holds the values 0, 1, 2, 3 and expands to 1, 2, 4, 8.
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 4; ++k)
                codes[b][k] = static_cast<unsigned char>(1 << ((b >> (6 - 2 * k)) & 3));
    }
};

const SNa2Expansion& s_Na2Expansion(void)
{
    // A function-local static is initialized once even when several threads arrive together; after
    // that the table is only read.
    static const SNa2Expansion table;
    return table;
}

// Output index of sequence position p is p - base.
void s_UnpackNa2Region(const unsigned char* packed, char* out, std::int64_t base,
                       std::int64_t b, std::int64_t e)
{
    // Byte p >> 2 holds position p, and p & 3 picks the base inside it: position 5 is the second
    // base of byte 1. A slice therefore need not begin on a byte boundary.
    const SNa2Expansion& x = s_Na2Expansion();
    for (std::int64_t p = b; p < e; ++p)
        out[p - base] = static_cast<char>(x.codes[packed[p >> 2]][p & 3]);
}

// Overwrites unpacked bases with the ambiguity codes whose runs touch [b, e). Word 0 is a header:
// its top bit selects the two-word format, and the rest counts the words that follow, not the
// runs. Runs must be sorted by start, because the loop stops at the first one that begins at or
// past e.
void s_ApplyAmbiguityRuns(const std::vector<int>& amb, char* out, std::int64_t base,
                          std::int64_t b, std::int64_t e)
{
    if (amb.empty())
        return;
    const std::uint32_t header = static_cast<std::uint32_t>(amb[0]);
    const bool new_format = (header & 0x80000000u) != 0;
    const std::uint64_t words = new_format ? (header & 0x7FFFFFFFu) : header;
    const size_t step = new_format ? 2 : 1;
    // A count larger than the table is cut to the words that are there.
    for (size_t i = 1; i <= words && i + step - 1 < amb.size(); i += step) {
        const std::uint32_t w = static_cast<std::uint32_t>(amb[i]);
        const char code = static_cast<char>(w >> 28);
        std::int64_t run, start;
        if (new_format) {
            // Two-word run: the code in the top 4 bits, the length less one in the next 12, the
            // start in the following word. 0xF0130000 followed by 500 puts code 15 on positions
            // 500 to 519.
            run = ((w >> 16) & 0xFFF) + 1;
            start = amb[i + 1];
        } else {
            // One-word run: 4 bits of code, 4 bits of length less one, 24 bits of start.
            // 0xF2000064 puts code 15 on positions 100 to 102. A run in this format is at most 16
            // long.
            run = ((w >> 24) & 0xF) + 1;
            start = w & 0xFFFFFF;
        }
        if (start + run <= b)
            continue;
        if (start >= e)
            break;
        // A run that crosses an edge of the window is clipped, because `out` may have no room for
        // positions outside it.
        for (std::int64_t p = std::max(start, b); p < std::min(start + run, e); ++p)
            out[p - base] = code;
    }
}

// Masks are half-open [first, second) in positions of the full sequence and must be in ascending
// order: the first loop skips those that end at or before b, the second stops at the first that
// starts at or after e. A null or empty list leaves the output as it is.
void s_MaskRegion(const CSeqDB::TSequenceRanges* masks, char letter, char* out,
                  std::int64_t base, std::int64_t b, std::int64_t e)
{
    if (!masks || masks->empty())
        return;
    size_t i = 0;
    while (i < masks->size() && (*masks)[i].second <= b)
        ++i;
    for (; i < masks->size() && (*masks)[i].first < e; ++i)
        for (std::int64_t p = std::max<std::int64_t>((*masks)[i].first, b);
             p < std::min<std::int64_t>((*masks)[i].second, e); ++p)
            out[p - base] = letter;
}

void s_ToTovinna(char* out, std::int64_t base, std::int64_t b, std::int64_t e)
{
    // Converts in place, so a position may come through here only once after it was unpacked; a
    // second pass would translate a code that is already translated.
    for (std::int64_t p = b; p < e; ++p)
        out[p - base] =
            static_cast<char>(SeqDB_vornna8_to_tovinna8[static_cast<unsigned char>(out[p - base]) & 15]);
}

int s_ReadWord(const char* p)
{
    // Read as unsigned char, since a plain char of 0x80 or more can be negative and would spread
    // its sign over the higher bytes. The first byte is the most significant one.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int>((std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16)
                            | (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]));
}

// The words are put together byte by byte, so `p` needs no alignment.
std::vector<int> s_ReadWords(const char* p, size_t count)
{
    std::vector<int> words(count);
    for (size_t i = 0; i < count; ++i, p += 4)
        words[i] = s_ReadWord(p);
    return words;
}

// Two 4-bit codes per byte, the first in the high nibble; `pad` fills the
// low nibble after an odd count.
void s_PackNa4(const char* codes, size_t n, unsigned char pad, std::vector<char>& out)
{
    // The size is rounded up for an odd count: codes 1, 2, 4 with pad 0 become the two bytes 0x12
    // and 0x40.
    out.assign((n + 1) / 2, '\0');
    for (size_t i = 0; i + 1 < n; i += 2)
        out[i / 2] = static_cast<char>(((codes[i] & 15) << 4) | (codes[i + 1] & 15));
    if (n & 1)
        out[n / 2] = static_cast<char>(((codes[n - 1] & 15) << 4) | pad);
}

// Whether `ids` holds `id`; a sequence has at most one id of each kind, so
// the first id of the same kind decides.
bool s_SeqIdListContains(const std::list<CRef<CSeq_id>>& ids, const CSeq_id& id)
{
    for (const CRef<CSeq_id>& candidate : ids) {
        switch (candidate->Compare(id)) {
        case CSeq_id::eSeqIdMatch_Yes:
            return true;
        case CSeq_id::eSeqIdMatch_No:
            return false;
        // Ids of different kinds give neither answer, so the search goes on to the next candidate.
        default:
            break;
        }
    }
    return false;
}

// The title of a set: the first line's title, then every later line as
// ">ids title".
std::string s_BuildTitle(const CTovin_def_line_set& set)
{
    std::string text;
    bool first = true;
    for (const CRef<CTovin_def_line>& line : set.Get()) {
        std::string piece;
        // The blank is added only when some text is already there, so a first line without a title
        // does not leave one at the front.
        if (!text.empty())
            piece = " ";
        const bool has_ids = line->IsSetSeqid() && !line->GetSeqid().empty();
        if (!first && has_ids) {
            std::ostringstream ids;
            const char* sep = "";
            for (const CRef<CSeq_id>& id : line->GetSeqid()) {
                ids << sep;
                id->WriteAsFasta(ids);
                sep = "|";
            }
            piece += ">" + ids.str();
            if (line->IsSetTitle())
                piece += " " + line->GetTitle();
        } else if (line->IsSetTitle()) {
            piece += line->GetTitle();
        }
        text += piece;
        first = false;
    }
    return text;
}

}  // namespace

void CSeqDBRangeList::SetRanges(const TRangeList& ranges, bool append_ranges, bool cache_data)
{
    // Appending merges the new ranges into the stored ones, a plain call replaces them; the cache
    // flag takes the new value in both cases.
    if (append_ranges)
        m_Ranges.insert(ranges.begin(), ranges.end());
    else
        m_Ranges = ranges;
    m_CacheData = cache_data;
}

// Opens the index file alone, because the OID count is needed at once: the volume covers
// [m_VolStart, m_VolEnd) of the database, so 300 OIDs starting at 1000 end at 1300. Both caches
// have 256 slots to match the `& 255` that indexes them.
CSeqDBVol::CSeqDBVol(CSeqDBAtlas& atlas, const std::string& name, char prot_nucl,
                     CSeqDBGiList* user_gilist, CSeqDBNegativeList* neg_list, int vol_start,
                     CSeqDBLockHold& /*locked*/)
    : m_Atlas(atlas), m_IsAA(prot_nucl == 'p'), m_VolName(name), m_UserGiList(user_gilist),
      m_NegativeList(neg_list), m_MemBit(0), m_DeflineCache(256), m_TaxCache(256), m_VolStart(vol_start),
      m_VolEnd(vol_start), m_HaveColumns(false), m_SeqFileOpened(false), m_HdrFileOpened(false), m_GiFileOpened(false),
      m_PigFileOpened(false), m_StrFileOpened(false), m_TiFileOpened(false),
      m_HashFileOpened(false), m_OidFileOpened(false)
{
    m_Idx.Reset(new CSeqDBIdxFile(atlas, name, prot_nucl));
    m_VolEnd = m_VolStart + m_Idx->GetNumOIDs();
}

CSeqDBVol::~CSeqDBVol(void) {}

void CSeqDBVol::OpenSeqFile(CSeqDBLockHold& /*locked*/) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
}

// The flag is tested again under the lock, since another thread may have opened the file while
// this one waited. It is set last. In a volume without OIDs it becomes true while m_Seq stays
// empty, so the flag alone does not mean there is a file to read.
void CSeqDBVol::x_OpenSeqFile(void) const
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    if (m_SeqFileOpened)
        return;
    if (m_Idx->GetNumOIDs() != 0) {
        m_Seq.Reset(new CSeqDBSeqFile(m_Atlas, m_VolName, m_IsAA ? 'p' : 'n'));
        if (m_IsAA) {
            // One bit per OID, rounded up to whole words: 65 OIDs take 2. The words are cleared
            // one by one because a new array of atomics is not guaranteed by older language
            // standards to start at zero.
            const size_t words = (static_cast<size_t>(m_Idx->GetNumOIDs()) + 63) / 64;
            m_ResiduesChecked.reset(new std::atomic<std::uint64_t>[words]);
            for (size_t w = 0; w < words; ++w)
                m_ResiduesChecked[w].store(0, std::memory_order_relaxed);
        }
    }
    m_SeqFileOpened = true;
}

// Protein residues are vornstdaa codes 0 to 27.  The engine indexes its
// score rows by them: a code past the alphabet is a damaged sequence file,
// found when the OID is first read so that later reads cost a bit test.
void CSeqDBVol::x_CheckResidues(int oid, const char* residues, int length) const
{
    enum { kProteinAlphabet = 28 };
    // OID 70 is bit 6 of word 1. Relaxed order is enough, as the bit guards no other data: at
    // worst two threads scan the same sequence and set the same bit.
    std::atomic<std::uint64_t>& word = m_ResiduesChecked[static_cast<size_t>(oid) / 64];
    const std::uint64_t bit = std::uint64_t(1) << (oid % 64);
    if (word.load(std::memory_order_relaxed) & bit)
        return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(residues);
    unsigned char top = 0;
    // Only the maximum is needed to accept a sequence, and an intact one must be read to its end
    // anyway; the position of the offending code is searched for after the test has failed.
    for (int i = 0; i < length; ++i)
        top = p[i] > top ? p[i] : top;
    if (top >= kProteinAlphabet) {
        const int at = static_cast<int>(
            std::find_if(p, p + length, [](unsigned char c) { return c >= kProteinAlphabet; })
            - p);
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_Seq->GetFileName() + ") is damaged: OID "
                                 + std::to_string(oid) + " holds the residue code "
                                 + std::to_string(p[at]) + " at position "
                                 + std::to_string(at) + ", outside the protein alphabet.");
    }
    // Reached only when the scan passed, so a damaged sequence throws again whenever it is
    // requested.
    word.fetch_or(bit, std::memory_order_relaxed);
}

// Fetches the offsets of a sequence and checks them before a caller takes a pointer. For
// nucleotides `end` is where the ambiguity words begin and `next` is where the following OID
// begins, so the test covers both parts.
void CSeqDBVol::x_SeqRange(int oid, TIndx& start, TIndx& end) const
{
    m_Idx->GetSeqStartEnd(oid, start, end);
    const TIndx next = m_IsAA ? end : TIndx(m_Idx->x_GetSeqEntry(oid + 1));
    // A protein sequence is followed by its separator, a nucleotide one by
    // at least its last packed byte; either way start < end <= next.
    if (!(start < end && end <= next && next <= m_Seq->GetFileLength()))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_Seq->GetFileName()
                                 + ") is damaged: the offsets of OID " + std::to_string(oid)
                                 + " lie outside its " + std::to_string(m_Seq->GetFileLength())
                                 + " bytes.");
}

// The offsets include the separator byte after the residues: start 1 and end 11 make 9 residues.
// The index is sufficient for this, so the sequence file may still be closed.
int CSeqDBVol::GetSeqLengthProt(int oid, CSeqDBLockHold& /*locked*/) const
{
    TIndx start = 0, end = 0;
    m_Idx->GetSeqStartEnd(oid, start, end);
    return static_cast<int>(end - start - 1);
}

// The last packed byte holds at most three bases and keeps their number in its two low bits. Four
// bytes, the last one ending in binary 10, give 4 * 3 + 2 = 14 bases. That byte has to be read,
// which is why the sequence file is opened.
int CSeqDBVol::GetSeqLengthExact(int oid, CSeqDBLockHold& /*locked*/) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    TIndx start = 0, end = 0;
    x_SeqRange(oid, start, end);
    const char* last = m_Seq->GetFileDataPtr(end - 1, end);
    return static_cast<int>(4 * (end - start - 1) + (*last & 3));
}

// Uses the low bits of the OID in place of the count in the last byte, so the sequence file is not
// touched. Both values lie in 0 to 3, hence the result is at most 3 bases off, and over four
// consecutive OIDs the substitutes average 1.5.
int CSeqDBVol::GetSeqLengthApprox(int oid, CSeqDBLockHold& /*locked*/) const
{
    TIndx start = 0, end = 0;
    m_Idx->GetSeqStartEnd(oid, start, end);
    return static_cast<int>(4 * (end - start - 1) + (oid & 3));
}

// Returns the length in residues or bases and points *buffer at the stored form, which the caller
// must not release. An OID outside the volume gives -1 and leaves *buffer alone; x_GetAmbigSeq
// turns that into an exception and GetBioseq into an empty result. The OID test also keeps m_Seq
// from being used in a volume without OIDs, where it is empty.
int CSeqDBVol::x_GetSequence(int oid, const char** buffer) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    if (oid < 0 || oid >= m_Idx->GetNumOIDs())
        return -1;
    TIndx start = 0, end = 0;
    x_SeqRange(oid, start, end);
    const char* p = m_Seq->GetFileDataPtr(start, end);
    if (m_IsAA) {
        const int length = static_cast<int>(end - 1 - start);
        // Comes before *buffer is set, so a sequence that fails the check is not handed out.
        x_CheckResidues(oid, p, length);
        *buffer = p;
        return length;
    }
    *buffer = p;
    return static_cast<int>(4 * (end - start - 1) + (p[end - start - 1] & 3));
}

// Hands out the stored bytes as they are. For nucleotides *seq_length counts packed bytes, not
// bases, and *amb_length the bytes of ambiguity words that follow them; *buffer spans both. The
// output pointers may be null. The outputs are cleared first, so an exception leaves no stale
// values behind.
void CSeqDBVol::GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length,
                                  int* amb_length, CSeqDBLockHold& /*locked*/) const
{
    if (buffer)
        *buffer = nullptr;
    if (seq_length)
        *seq_length = 0;
    if (amb_length)
        *amb_length = 0;
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    TIndx start = 0, end = 0;
    m_Idx->GetSeqStartEnd(oid, start, end);
    const TIndx next = m_Idx->x_GetSeqEntry(oid + 1);
    // Leaves out the separator byte. An empty protein sequence then ends where it starts and is
    // refused by the next test.
    if (m_IsAA)
        end = next - 1;
    if (end == start || next < end)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "File error: could not get sequence data.");
    // The offsets are already consistent with each other; this call adds the test against the file
    // length before a pointer is taken. The values it returns are not needed.
    TIndx checked_start = 0, checked_end = 0;
    x_SeqRange(oid, checked_start, checked_end);
    if (amb_length)
        *amb_length = static_cast<int>(m_IsAA ? 0 : next - end);
    if (seq_length)
        *seq_length = static_cast<int>(end - start);
    if (buffer)
        *buffer = m_Seq->GetFileDataPtr(start, next);
}

// Finds the first OID from first_seq on whose sequence starts at or past `residue`, and returns
// the last OID when none does. The start offsets must not decrease from one OID to the next, since
// the search is a bisection.
int CSeqDBVol::GetOidAtOffset(int first_seq, std::uint64_t residue,
                              CSeqDBLockHold& /*locked*/) const
{
    const int num_oids = m_Idx->GetNumOIDs();
    if (first_seq < 0 || first_seq >= num_oids)
        SeqDB_ThrowException(CSeqDBException::eArgErr, "OID not in valid range.");
    if (residue >= m_Idx->GetVolumeLength())
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Residue offset not in valid range.");
    // Nucleotide offsets count packed bytes, so the residue is scaled by stored bytes per base:
    // with 4000 bases in 1010 bytes, residue 2000 becomes 505. The product is formed in double,
    // where it cannot wrap around, and the result is capped at the last byte.
    if (!m_IsAA) {
        const std::uint64_t end_of_bytes = m_Idx->x_GetSeqEntry(num_oids);
        const double scaled = double(residue) * double(end_of_bytes)
                              / double(m_Idx->GetVolumeLength());
        residue = end_of_bytes == 0 ? 0
                                    : std::min<std::uint64_t>(std::uint64_t(scaled),
                                                              end_of_bytes - 1);
    }
    int lo = first_seq, hi = num_oids - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        std::uint64_t key = m_Idx->x_GetSeqEntry(mid);
        // Each earlier sequence adds one separator byte, so subtracting the OID leaves an offset
        // in residues. Entries 1, 11 and 31 give the keys 1, 10 and 29, and residue 15 then leads
        // to OID 2.
        if (m_IsAA)
            key = key >= std::uint64_t(mid) ? key - mid : 0;
        if (key < residue)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::uint32_t CSeqDBVol::x_GetSeqResidueOffset(int oid) const
{
    // The entry one past the last OID is allowed, because it marks where the data of the last
    // sequence ends.
    if (oid < 0 || oid > m_Idx->GetNumOIDs())
        SeqDB_ThrowException(CSeqDBException::eArgErr, "OID not in valid range.");
    return m_Idx->x_GetSeqEntry(oid);
}

// The buffer must be released the way it was made: with free, with delete[] or by returning it to
// the atlas. All three ways add a few spare bytes beyond `length`.
char* CSeqDBVol::x_AllocType(size_t length, ESeqDBAllocType alloc_type,
                             CSeqDBLockHold& locked) const
{
    switch (alloc_type) {
    case eAllocMalloc: {
        char* p = static_cast<char*>(malloc(length + 16));
        if (!p)
            SeqDB_ThrowException(CSeqDBException::eAllocErr,
                                 "CSeqDBAtlas::Alloc: allocation failed.");
        return p;
    }
    case eAllocNew:
        return new char[length + 16];
    default:
        return m_Atlas.Alloc(length + 32, locked, false);
    }
}

// Goes through a local pointer, so *buffer keeps its old value if the decoding throws.
int CSeqDBVol::GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                           SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                           CSeqDBLockHold& locked) const
{
    char* buf = nullptr;
    const int n = x_GetAmbigSeq(oid, &buf, nucl_code, alloc_type, region, masks, locked);
    *buffer = buf;
    return n;
}

// Decodes the whole sequence or one slice into a new buffer that the caller owns, and returns the
// length without sentinels. `region` and `masks` may be null; both use positions of the full
// sequence, even when only a slice is decoded. The masks are cleared once they are applied, so a
// caller who needs them again must keep a copy.
int CSeqDBVol::x_GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                             SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                             CSeqDBLockHold& locked) const
{
    const char* stored = nullptr;
    const int length = x_GetSequence(oid, &stored);
    std::int64_t begin = 0, end = length;
    if (region) {
        // A slice starting before the sequence would read before it.
        if (region->end > length || region->begin < 0)
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Error: region beyond sequence range.");
        begin = region->begin;
        end = region->end;
    }
    // Without a region this also catches the -1 that x_GetSequence returns for a bad OID; with one
    // it catches an empty or reversed slice.
    const std::int64_t n = end - begin;
    if (n <= 0)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: could not get sequence or range.");

    if (m_IsAA) {
        char* out = x_AllocType(n, alloc_type, locked);
        // The caller releases the result and masking writes to it, so the residues are copied even
        // if there is no mask.
        memcpy(out, stored + begin, n);
        s_MaskRegion(masks, kProtMaskLetter, out, begin, begin, end);
        if (masks)
            masks->clear();
        *buffer = out;
        return static_cast<int>(n);
    }

    const bool tovinna = nucl_code == 1;
    char* out = x_AllocType(tovinna ? n + 2 : n, alloc_type, locked);
    // The tovinna form has a sentinel byte on either side, so the base moves down by one: with
    // begin 100 and n 50, position 100 goes to out[1], position 149 to out[50], and the sentinels
    // are out[0] and out[51].
    const std::int64_t base = tovinna ? begin - 1 : begin;
    const unsigned char* packed = reinterpret_cast<const unsigned char*>(stored);
    std::vector<int> amb;
    try {
        x_GetAmbChar(oid, amb);
    } catch (...) {
        // Nobody else knows `out` yet, so it has to be given back here, by the means that matches
        // x_AllocType, before the exception goes on.
        if (alloc_type == eAllocMalloc)
            free(out);
        else if (alloc_type == eAllocNew)
            delete[] out;
        else
            m_Atlas.x_RetRegion(out);
        throw;
    }

    // The order matters: ambiguity runs replace unpacked bases, masks win over both, and the
    // conversion comes last because the steps before it write 4-bit codes. Since unpacking starts
    // again from the stored bytes, overlapping ranges can be decoded twice without a byte being
    // converted twice.
    auto decode = [&](std::int64_t b, std::int64_t e) {
        s_UnpackNa2Region(packed, out, base, b, e);
        s_ApplyAmbiguityRuns(amb, out, base, b, e);
        s_MaskRegion(masks, kNuclMaskLetter, out, base, b, e);
        if (tovinna)
            s_ToTovinna(out, base, b, e);
    };

    // Partial decoding serves only a request for the whole sequence, with ranges registered for
    // the OID and more than 10240 bases. Bytes outside the ranges and their markers are then left
    // as allocated, so the caller must stay within the ranges given to SetOffsetRanges.
    auto cached = m_RangeCache.find(oid);
    if (!region && cached != m_RangeCache.end() && !cached->second->GetRanges().empty()
        && n > kPartialDecodeMin) {
        const CSeqDBRangeList::TRangeList& ranges = cached->second->GetRanges();
        // Range (100, 200) gets markers at positions 99 and 200. They are written before the
        // decoding loop, so a marker that falls inside a neighbouring range is replaced by the
        // real base.
        for (const auto& r : ranges) {
            // Markers only inside the sequence.
            if (r.first > 0 && r.first <= length)
                out[r.first - 1 - base] = kRangeMarker;
            if (r.second >= 0 && r.second < length)
                out[r.second - base] = kRangeMarker;
        }
        for (const auto& r : ranges) {
            // Registered ranges may reach past either end of the sequence; after clipping nothing
            // may be left of one.
            const std::int64_t b = std::max(r.first, 0);
            const std::int64_t e = std::min(r.second, length);
            if (b < e)
                decode(b, e);
        }
    } else {
        decode(begin, end);
    }
    if (tovinna) {
        // Written directly in the output code, since decode has already done its conversion.
        out[0] = 15;
        out[n + 1] = 15;
    }
    if (masks)
        masks->clear();
    *buffer = out;
    return static_cast<int>(n);
}

// Fills ambchars with the header word and the runs that s_ApplyAmbiguityRuns expects; an empty
// vector means the sequence has no ambiguity. Both callers run x_GetSequence first, which checks
// the OID and the offsets, including the end of these words.
void CSeqDBVol::x_GetAmbChar(int oid, std::vector<int>& ambchars) const
{
    if (m_IsAA)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "File error: could not get ambiguity data.");
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    TIndx start = 0, end = 0;
    m_Idx->GetAmbStartEnd(oid, start, end);
    if (end < start)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "File error: could not get ambiguity data.");
    ambchars.clear();
    if (end == start)
        return;
    // Bytes left over after the last full word are ignored: 10 bytes give 2 words.
    const size_t words = static_cast<size_t>((end - start) / 4);
    if (words == 0)
        return;
    ambchars = s_ReadWords(m_Seq->GetFileDataPtr(start, start + 4 * TIndx(words)), words);
}

// Returns [begin, end) with one code per byte for proteins and two 4-bit codes per byte for
// nucleotides, where 5 bases take 3 bytes and the spare nibble is zero. An empty or reversed range
// throws for either kind.
CRef<CSeq_data> CSeqDBVol::GetSeqData(int oid, std::uint32_t begin, std::uint32_t end,
                                      CSeqDBLockHold& locked) const
{
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    CRef<CSeq_data> data(new CSeq_data);
    if (m_IsAA) {
        const char* stored = nullptr;
        const std::int64_t length = x_GetSequence(oid, &stored);
        if (end <= begin || std::int64_t(end) > length)
            SeqDB_ThrowException(CSeqDBException::eArgErr, "Begin and end offsets are not valid.");
        data->SetVornstdaa().Set().assign(stored + begin, stored + end);
        return data;
    }
    // A slice past what an int holds cannot lie inside a sequence.
    if (begin > std::uint32_t(INT32_MAX) || end > std::uint32_t(INT32_MAX))
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Error: region beyond sequence range.");
    SSeqDBSlice slice(static_cast<int>(begin), static_cast<int>(end));
    char* codes = nullptr;
    const int n = x_GetAmbigSeq(oid, &codes, 0, eAllocNew, &slice, nullptr, locked);
    // Takes over the eAllocNew buffer, whose delete[] it matches, so the codes are released even
    // if the packing throws.
    std::unique_ptr<char[]> owned(codes);
    s_PackNa4(codes, static_cast<size_t>(n), 0, data->SetVorn4na().Set());
    return data;
}

void CSeqDBVol::SetOffsetRanges(int oid, const CSeqDBRangeList::TRangeList& offset_ranges,
                                bool append_ranges, bool cache_data,
                                CSeqDBLockHold& /*locked*/)
{
    // An empty replacement without caching forgets the OID, after which GetAmbigSeq decodes its
    // whole sequence again.
    if (offset_ranges.empty() && !append_ranges && !cache_data) {
        m_RangeCache.erase(oid);
        return;
    }
    // Indexing the map creates an empty reference for a new OID. The branches below either fill it
    // or erase it, so x_GetAmbigSeq can dereference whatever it finds in the map.
    CRef<CSeqDBRangeList>& entry = m_RangeCache[oid];
    if (entry.NotEmpty()) {
        if (entry->GetRanges().empty() && offset_ranges.empty() && !cache_data)
            m_RangeCache.erase(oid);
        else
            entry->SetRanges(offset_ranges, append_ranges, cache_data);
    } else if (offset_ranges.empty() && !cache_data) {
        m_RangeCache.erase(oid);
    } else {
        entry.Reset(new CSeqDBRangeList);
        entry->SetRanges(offset_ranges, append_ranges, cache_data);
    }
}

void CSeqDBVol::FlushOffsetRangeCache(CSeqDBLockHold& /*locked*/)
{
    m_RangeCache.clear();
}

// Follows the same scheme as x_OpenSeqFile. It is separate because lengths and residues can be
// read without the headers, and it leaves m_Hdr empty in a volume without OIDs.
void CSeqDBVol::x_OpenHdrFile(void) const
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    if (m_HdrFileOpened)
        return;
    if (m_Idx->GetNumOIDs() != 0)
        m_Hdr.Reset(new CSeqDBHdrFile(m_Atlas, m_VolName, m_IsAA ? 'p' : 'n'));
    m_HdrFileOpened = true;
}

// An identifier index is looked for once; a volume without OIDs has none.
static void s_OpenIsam(CSeqDBAtlas& atlas, const std::string& volname, bool is_aa,
                       int num_oids, char ext, ESeqDBIdType ident_type,
                       std::atomic<bool>& opened, CRef<CSeqDBIsam>& isam)
{
    // `opened` records that the search was made, not that an index exists, so a lookup must test
    // `isam` as well. The flag is set after `isam`, so a thread that sees it true also finds the
    // reference in its final state.
    CSeqDBLockHold locked(atlas);
    atlas.Lock(locked);
    if (opened)
        return;
    const char type = is_aa ? 'p' : 'n';
    if (num_oids != 0 && CSeqDBIsam::IndexExists(volname, type, ext))
        isam.Reset(new CSeqDBIsam(atlas, volname, type, ext, ident_type));
    opened = true;
}

// This opener and the four like it differ in the file letter, the id type and the pair of members
// they fill.
void CSeqDBVol::x_OpenGiFile(void) const
{
    s_OpenIsam(m_Atlas, m_VolName, m_IsAA, GetNumOIDs(), 'n', eGiId, m_GiFileOpened, m_IsamGi);
}

void CSeqDBVol::x_OpenPigFile(void) const
{
    s_OpenIsam(m_Atlas, m_VolName, m_IsAA, GetNumOIDs(), 'p', ePigId, m_PigFileOpened, m_IsamPig);
}

void CSeqDBVol::x_OpenStrFile(void) const
{
    s_OpenIsam(m_Atlas, m_VolName, m_IsAA, GetNumOIDs(), 's', eStringId, m_StrFileOpened,
               m_IsamStr);
}

void CSeqDBVol::x_OpenTiFile(void) const
{
    s_OpenIsam(m_Atlas, m_VolName, m_IsAA, GetNumOIDs(), 't', eTiId, m_TiFileOpened, m_IsamTi);
}

void CSeqDBVol::x_OpenHashFile(void) const
{
    s_OpenIsam(m_Atlas, m_VolName, m_IsAA, GetNumOIDs(), 'h', eHashId, m_HashFileOpened,
               m_IsamHash);
}

// This file leads from an OID to its GI, the opposite direction of the GI index. For a protein
// volume its name ends in .pog. When it is absent, m_GiIndex stays empty and GetSeqGI answers -1.
void CSeqDBVol::x_OpenOidFile(void) const
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    if (m_OidFileOpened)
        return;
    const char type = m_IsAA ? 'p' : 'n';
    const std::string name = m_VolName + "." + type + "og";
    CDirEntry entry(name);
    if (GetNumOIDs() != 0 && entry.GetType(eLinks_Follow) == CDirEntry::eEntry_File)
        m_GiIndex.Reset(new CSeqDBGiIndex(m_Atlas, m_VolName, type));
    m_OidFileOpened = true;
}

// Gives back identifier indexes once more than 1000 files are open. Clearing the flag sends the
// next lookup through s_OpenIsam again, which puts a new index object in place of the released
// one. It belongs at the end of a lookup, when the index is no longer in use, as in x_StringToOids
// and x_IdsToOids.
void CSeqDBVol::x_UnLeaseIsam(void) const
{
    if (m_Atlas.GetOpenedFilesCount() <= 1000)
        return;
    struct {
        CRef<CSeqDBIsam>&  isam;
        std::atomic<bool>& opened;
    } indexes[] = {{m_IsamPig, m_PigFileOpened},
                   {m_IsamGi, m_GiFileOpened},
                   {m_IsamStr, m_StrFileOpened},
                   {m_IsamTi, m_TiFileOpened}};
    for (auto& index : indexes) {
        if (index.isam.NotEmpty()) {
            index.opened = false;
            index.isam->UnLease();
        }
    }
}

// ---- identifier lookups ---------------------------------------------------

static void s_SeqDBFitsInFour(std::int64_t id)
{
    // The largest id accepted is 4294967295; 4294967296 throws.
    if (id > std::int64_t(0xFFFFFFFFu))
        SeqDB_ThrowException(CSeqDBException::eArgErr, "ID overflows range of specified type.");
}

// False can mean that the volume has no GI index or that the GI is not in it; the two cases are
// not told apart.
bool CSeqDBVol::GiToOid(int gi, int& oid, CSeqDBLockHold& locked) const
{
    if (!m_GiFileOpened)
        x_OpenGiFile();
    return m_IsamGi.NotEmpty() && m_IsamGi->x_IdentToOid(gi, oid, locked);
}

bool CSeqDBVol::PigToOid(int pig, int& oid, CSeqDBLockHold& locked) const
{
    if (!m_PigFileOpened)
        x_OpenPigFile();
    return m_IsamPig.NotEmpty() && m_IsamPig->x_IdentToOid(pig, oid, locked);
}

bool CSeqDBVol::TiToOid(std::int64_t ti, int& oid, CSeqDBLockHold& locked) const
{
    if (!m_TiFileOpened)
        x_OpenTiFile();
    // An existing trace index decides alone: an id that it lacks is not tried as text.
    if (m_IsamTi.NotEmpty())
        return m_IsamTi->x_IdentToOid(ti, oid, locked);
    // Without a trace index the trace id is looked up as its seq-id text.
    CSeq_id seqid("gnl|ti|" + NStr::Int8ToString(ti));
    std::vector<int> oids;
    SeqidToOids(seqid, oids, locked);
    if (oids.empty())
        return false;
    // The text may match several sequences; the first one is taken.
    oid = oids.front();
    return true;
}

static void s_NumericBounds(CSeqDBIsam* isam, int& low_id, int& high_id, int& count,
                            CSeqDBLockHold& locked)
{
    // Cleared first, so a volume without the index reports zero bounds and a count of 0.
    low_id = high_id = count = 0;
    if (!isam)
        return;
    std::int64_t low = 0, high = 0;
    isam->GetIdBounds(low, high, count, locked);
    low_id = static_cast<int>(low);
    high_id = static_cast<int>(high);
    s_SeqDBFitsInFour(low);
    s_SeqDBFitsInFour(high);
}

void CSeqDBVol::GetGiBounds(int& low_id, int& high_id, int& count, CSeqDBLockHold& locked) const
{
    if (!m_GiFileOpened)
        x_OpenGiFile();
    s_NumericBounds(m_IsamGi.GetPointerOrNull(), low_id, high_id, count, locked);
}

void CSeqDBVol::GetPigBounds(int& low_id, int& high_id, int& count, CSeqDBLockHold& locked) const
{
    if (!m_PigFileOpened)
        x_OpenPigFile();
    s_NumericBounds(m_IsamPig.GetPointerOrNull(), low_id, high_id, count, locked);
}

void CSeqDBVol::GetStringBounds(std::string& low_id, std::string& high_id, int& count,
                                CSeqDBLockHold& locked) const
{
    low_id.clear();
    high_id.clear();
    count = 0;
    if (!m_StrFileOpened)
        x_OpenStrFile();
    if (m_IsamStr.NotEmpty())
        m_IsamStr->GetIdBounds(low_id, high_id, count, locked);
}

void CSeqDBVol::HashToOids(unsigned hash, std::vector<int>& oids, CSeqDBLockHold& locked) const
{
    if (!m_HashFileOpened)
        x_OpenHashFile();
    // Other lookups find nothing when their index is missing, but here that throws: an empty
    // result would look like a hash that no sequence has.
    if (m_IsamHash.Empty())
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Hash lookup requested but no hash ISAM file found.");
    m_IsamHash->HashToOids(hash, oids, locked);
}

// The text is classified first, and its type then decides which index x_StringToOids asks. ident
// starts at -1, the value that x_StringToOids accepts as no number.
void CSeqDBVol::AccessionToOids(const std::string& acc, std::vector<int>& oids,
                                CSeqDBLockHold& locked) const
{
    std::int64_t ident = -1;
    std::string str_id;
    bool simplified = false;
    const ESeqDBIdType type = SeqDB_SimplifyAccession(acc, ident, str_id, simplified);
    x_StringToOids(acc, type, ident, str_id, simplified, oids, locked);
}

void CSeqDBVol::SeqidToOids(CSeq_id& seqid, std::vector<int>& oids, CSeqDBLockHold& locked) const
{
    std::int64_t ident = -1;
    std::string str_id;
    bool simplified = false;
    const ESeqDBIdType type = SeqDB_SimplifySeqid(seqid, nullptr, ident, str_id, simplified);
    // Only the text index and its version check read the FASTA form, so a
    // volume without one is spared making it for every id.
    std::string text;
    // Trace ids need the text too, because x_StringToOids falls back to the text index when there
    // is no trace index.
    if (type == eTiId || type == eStringId) {
        if (!m_StrFileOpened)
            x_OpenStrFile();
        if (m_IsamStr.NotEmpty())
            text = seqid.AsFastaString();
    }
    x_StringToOids(text, type, ident, str_id, simplified, oids, locked);
}

// Looks one identifier up in the index of its type and puts the OIDs into `oids`. When a version
// check follows, it goes through the whole vector, including entries that were there before, so
// callers should pass an empty one.
void CSeqDBVol::x_StringToOids(const std::string& acc, ESeqDBIdType ident_type,
                               std::int64_t ident, const std::string& str_id, bool simplified,
                               std::vector<int>& oids, CSeqDBLockHold& locked) const
{
    bool vcheck = false;
    // -1 stands for no number and passes. Otherwise the value must fit in 32 unsigned bits:
    // 4294967295 does, 4294967296 does not and throws after the switch.
    const bool fits_in_four = ident == -1 || (ident >= 0 && (ident >> 32) == 0);
    int oid = -1;
    switch (ident_type) {
    case eGiId:
        if (!m_GiFileOpened)
            x_OpenGiFile();
        if (m_IsamGi.NotEmpty() && m_IsamGi->x_IdentToOid(ident, oid, locked))
            oids.push_back(oid);
        break;
    case eTiId:
        if (!m_TiFileOpened)
            x_OpenTiFile();
        if (!m_StrFileOpened)
            x_OpenStrFile();
        if (m_IsamTi.NotEmpty()) {
            if (m_IsamTi->x_IdentToOid(ident, oid, locked))
                oids.push_back(oid);
        } else if (m_IsamStr.NotEmpty()) {
            m_IsamStr->StringToOids(acc, oids, true, vcheck, locked);
        }
        break;
    case ePigId:
        if (PigToOid(static_cast<int>(ident), oid, locked))
            oids.push_back(oid);
        break;
    case eStringId:
        if (!m_StrFileOpened)
            x_OpenStrFile();
        if (m_IsamStr.NotEmpty()) {
            // Text ids go in with the version check requested, while the trace fallback above goes
            // in without it.
            vcheck = true;
            m_IsamStr->StringToOids(str_id, oids, simplified, vcheck, locked);
        }
        break;
    case eHashId:
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Internal error: hashes are not Seq-ids.");
    // In a volume that covers 1000 up to 1300, ordinal id 1005 gives the local OID 5 and 1300
    // gives nothing.
    case eOidId:
        // Ordinal ids name the OID database-wide (the headers are written
        // so); only one inside this volume is answered, made local.
        if (ident >= m_VolStart && ident < m_VolEnd)
            oids.push_back(static_cast<int>(ident - m_VolStart));
        break;
    }
    if (!fits_in_four)
        SeqDB_ThrowException(CSeqDBException::eArgErr, "ID overflows range of specified type.");
    if (vcheck)
        x_CheckVersions(acc, oids, locked);
    x_UnLeaseIsam();
}

// Drops the OIDs whose headers do not carry the accession in the requested version. For
// gb|AB123.2| the version 2 is read after the first dot, and the accession is what lies between
// the last bar before that dot and the dot. Text without a dot counts as version 0. The ids come
// from GetSeqIDs, so lines removed by the filters cannot save an OID.
void CSeqDBVol::x_CheckVersions(const std::string& acc, std::vector<int>& oids,
                                CSeqDBLockHold& locked) const
{
    const size_t dot = acc.find('.');
    const int ver = dot == std::string::npos
                        ? 0
                        : NStr::StringToInt(CTempString(acc).substr(dot + 1),
                                            NStr::fS2N_NoThrow | NStr::fS2N_TrailingAny);
    std::string base = acc.substr(0, dot);
    const size_t bar = base.rfind('|');
    if (bar != std::string::npos)
        base.erase(0, bar + 1);

    // -1 is free to serve as a mark because OIDs are not negative; the removal afterwards keeps
    // the order of the others.
    for (int& oid : oids) {
        bool keep = false;
        for (const CRef<CSeq_id>& id : GetSeqIDs(oid, locked)) {
            const objects::CTextseq_id* text = id->GetTextseq_Id();
            if (text && text->IsSetAccession() && text->GetAccession() == base
                && text->IsSetVersion() && text->GetVersion() == ver) {
                keep = true;
                break;
            }
        }
        if (!keep)
            oid = -1;
    }
    oids.erase(std::remove(oids.begin(), oids.end(), -1), oids.end());
}

// The index of one kind of list entry, opened on first need; a missing one
// means the list cannot be applied to this volume.
static CSeqDBIsam& s_ListIsam(CRef<CSeqDBIsam>& isam, const char* kind,
                              const std::string& volname)
{
    if (isam.Empty())
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             std::string(kind) + " list specified but no ISAM file found for "
                                 + kind + " in " + volname);
    return *isam;
}

// Serves both list types, whose counts have different names and are therefore passed in. A count
// of zero skips that kind, so a missing index matters only when the list has ids that need it. The
// lists work with database-wide OIDs, hence the volume's range goes along.
template <class TList>
void CSeqDBVol::x_IdsToOids(TList& ids, int gis, int tis, int sis, CSeqDBLockHold& locked) const
{
    // A volume without sequences has no indexes and nothing to find.
    if (GetNumOIDs() == 0)
        return;
    if (gis) {
        if (!m_GiFileOpened)
            x_OpenGiFile();
        s_ListIsam(m_IsamGi, "GI", m_VolName).IdsToOids(m_VolStart, m_VolEnd, ids, locked);
    }
    if (tis) {
        if (!m_TiFileOpened)
            x_OpenTiFile();
        s_ListIsam(m_IsamTi, "TI", m_VolName).IdsToOids(m_VolStart, m_VolEnd, ids, locked);
    }
    if (sis) {
        if (!m_StrFileOpened)
            x_OpenStrFile();
        s_ListIsam(m_IsamStr, "SI", m_VolName).IdsToOids(m_VolStart, m_VolEnd, ids, locked);
    }
    x_UnLeaseIsam();
}

void CSeqDBVol::IdsToOids(CSeqDBGiList& ids, CSeqDBLockHold& locked) const
{
    x_IdsToOids(ids, ids.GetGiCount(), ids.GetTiCount(), ids.GetSiCount(), locked);
}

void CSeqDBVol::IdsToOids(CSeqDBNegativeList& ids, CSeqDBLockHold& locked) const
{
    x_IdsToOids(ids, ids.GetNumGis(), ids.GetNumTis(), ids.GetNumSis(), locked);
}

// Drops the user's list when volume lists exist and neither side holds anything but GIs. From then
// on x_FilterHeader no longer consults the user's list, so the volume lists must already take it
// into account. A TI or SI anywhere keeps the user's list in place.
void CSeqDBVol::OptimizeGiLists(void)
{
    if (m_UserGiList.Empty() || m_VolumeGiLists.empty())
        return;
    if (m_UserGiList->GetTiCount() || m_UserGiList->GetSiCount())
        return;
    for (const CRef<CSeqDBGiList>& list : m_VolumeGiLists)
        if (list->GetTiCount() || list->GetSiCount())
            return;
    m_UserGiList.Reset();
}

int CSeqDBVol::GetSeqGI(int oid, CSeqDBLockHold& locked) const
{
    if (!m_OidFileOpened)
        x_OpenOidFile();
    return m_GiIndex.Empty() ? -1 : m_GiIndex->GetSeqGI(oid, locked);
}

// Takes the lease and the file size now; the header is read by the first GetSeqGI.
CSeqDBGiIndex::CSeqDBGiIndex(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl)
    : m_Atlas(atlas), m_Lease(atlas), m_Fname(dbname + "." + prot_nucl + "og"), m_FileLength(0),
      m_Size(0), m_NumOIDs(0)
{
    m_Lease.Init(m_Fname);
    m_Atlas.GetFileSizeL(m_Fname, m_FileLength);
}

CSeqDBGiIndex::~CSeqDBGiIndex(void)
{
    m_Lease.Clear();
}

int CSeqDBGiIndex::GetSeqGI(int oid, CSeqDBLockHold& /*locked*/)
{
    // Zero means the header has not been read yet. The header takes 32 bytes, with the entry size
    // at byte 8 and the number of entries at byte 12, both big-endian.
    if (m_NumOIDs == 0) {
        if (m_FileLength < 32)
            return -1;
        const char* data = m_Lease.GetFileDataPtr(m_Fname, 0);
        m_Size = s_ReadWord(data + 8);
        m_NumOIDs = s_ReadWord(data + 12);
    }
    // An entry must have room for the 4-byte GI at its start. With entries of 4 bytes, OID 5 is
    // read at 32 + 5 * 4 = 52.
    if (oid < 0 || oid >= m_NumOIDs || m_Size < 4)
        return -1;
    // The stored entry size and count are not trusted: the entry must lie
    // inside the file.
    const std::int64_t offset = 32 + std::int64_t(oid) * m_Size;
    if (offset + 4 > m_FileLength)
        return -1;
    return s_ReadWord(m_Lease.GetFileDataPtr(m_Fname, offset));
}

// Returns a view of the header bytes, not a copy, so it must not outlive the file data behind it.
// Equal offsets mean that the OID has no header and give an empty view.
CTempString CSeqDBVol::x_GetHdrAsn1Binary(int oid, CSeqDBLockHold& /*locked*/) const
{
    TIndx start = 0, end = 0;
    m_Idx->GetHdrStartEnd(oid, start, end);
    if (!m_HdrFileOpened)
        x_OpenHdrFile();
    if (start == end)
        return CTempString();
    if (!(start < end && end <= m_Hdr->GetFileLength()))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_Hdr->GetFileName()
                                 + ") is damaged: the header of OID " + std::to_string(oid)
                                 + " lies outside its " + std::to_string(m_Hdr->GetFileLength())
                                 + " bytes.");
    return CTempString(m_Hdr->GetFileDataPtr(start, end), static_cast<size_t>(end - start));
}

// Decodes the header into a new object on every call, so the caller may alter the result, as
// x_FilterHeader does. An empty reference means there is no header. `changed` may be null; it is
// raised here but never lowered, so the caller has to start it at false.
CRef<CTovin_def_line_set> CSeqDBVol::x_GetHdrAsn1(int oid, bool adjust, bool* changed,
                                                   CSeqDBLockHold& locked) const
{
    const CTempString bytes = x_GetHdrAsn1Binary(oid, locked);
    CRef<CTovin_def_line_set> set;
    if (bytes.empty())
        return set;
    set.Reset(new CTovin_def_line_set);
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, bytes.data(), bytes.size()));
        try {
            in->Read(set.GetPointer(), set->GetThisTypeInfo());
        } catch (const CSerialException& e) {
            // Decoder errors are rethrown as CSeqDBException, so a damaged header reaches callers
            // in the same form as damaged offsets.
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Error: File (" + m_Hdr->GetFileName()
                                     + ") is damaged: the header of OID " + std::to_string(oid)
                                     + " does not decode: " + e.GetMsg());
        }
    }
    // Ordinal ids in the file count from the start of the volume and are made database-wide: 12 in
    // a volume that starts at 5000 becomes 5012. For a volume that starts at 0 both numbers agree,
    // and the stored bytes remain usable.
    if (adjust && m_VolStart != 0) {
        for (const CRef<CTovin_def_line>& line : set->Get()) {
            for (const CRef<CSeq_id>& id : line->GetSeqid()) {
                if (!id->IsGeneral() || id->GetGeneral().GetDb() != "TV_ORD_ID")
                    continue;
                objects::CObject_id& tag = id->SetGeneral().SetTag();
                tag.SetId(tag.GetId() + m_VolStart);
                if (changed)
                    *changed = true;
            }
        }
    }
    return set;
}

// Removes the lines that fail the membership bit or the id lists. The set may lose its last line
// and is then empty but still there, so callers have to allow for that as well as for an empty
// reference.
void CSeqDBVol::x_FilterHeader(CTovin_def_line_set& set, bool* changed) const
{
    const bool check_ids =
        m_UserGiList.NotEmpty() || m_NegativeList.NotEmpty() || !m_VolumeGiLists.empty();
    CTovin_def_line_set::Tdata& lines = set.Set();
    for (auto it = lines.begin(); it != lines.end();) {
        const CTovin_def_line& line = **it;
        bool keep = true;
        // Membership bits count from 1: m_MemBit 3 tests the value 4 in the first membership word.
        // Zero means there is no such filter.
        if (m_MemBit != 0) {
            // The bit comes from an alias file: one past the word keeps nothing.
            keep = line.IsSetMemberships() && !line.GetMemberships().empty() && m_MemBit > 0
                   && m_MemBit <= 32
                   && ((std::uint32_t(line.GetMemberships().front()) >> (m_MemBit - 1)) & 1);
        }
        if (keep && check_ids) {
            // The two tests may be met by different ids of the same line, so their results are
            // kept across the loop. A line without ids meets neither and is dropped.
            bool user_ok = false, volume_ok = false;
            for (const CRef<CSeq_id>& id : line.GetSeqid()) {
                if (!user_ok) {
                    if (m_UserGiList.NotEmpty()) {
                        user_ok = m_UserGiList->FindId(*id);
                    } else if (m_NegativeList.NotEmpty()) {
                        // The line passes as soon as one id is applicable to the negative list and
                        // not found in it; ids that are not applicable do not help it. This list
                        // is consulted only when there is no user list.
                        bool applicable = false;
                        user_ok = !m_NegativeList->FindId(*id, applicable) && applicable;
                    } else {
                        user_ok = true;
                    }
                }
                if (!volume_ok) {
                    // Having no volume lists counts as passed; with several, a match in one of
                    // them is enough.
                    volume_ok = m_VolumeGiLists.empty();
                    for (size_t i = 0; !volume_ok && i < m_VolumeGiLists.size(); ++i)
                        volume_ok = m_VolumeGiLists[i]->FindId(*id);
                }
                if (user_ok && volume_ok)
                    break;
            }
            keep = user_ok && volume_ok;
        }
        if (keep) {
            ++it;
        } else {
            // erase returns the next element, which keeps the loop going without touching the
            // removed one.
            it = lines.erase(it);
            if (changed)
                *changed = true;
        }
    }
}

// Returns the filtered header through a cache with one slot per value of oid & 255, so OIDs 3 and
// 259 evict each other. The set is shared with later callers and must not be altered. Filters have
// to be in place before the first read, because a cached set is not filtered again. `changed`
// tells whether the set differs from the stored bytes.
CRef<CTovin_def_line_set> CSeqDBVol::x_GetFilteredHeader(int oid, bool* changed,
                                                          CSeqDBLockHold& locked) const
{
    SDeflineSlot& slot = m_DeflineCache[oid & 255];
    if (slot.oid != oid) {
        // The slot is emptied before decoding. If that throws, the slot names this OID but holds
        // no set, and the next call tries again.
        slot.oid = oid;
        slot.set.Reset();
        slot.changed = false;
    }
    if (slot.set.NotEmpty()) {
        if (changed)
            *changed = slot.changed;
        return slot.set;
    }
    bool flag = false;
    CRef<CTovin_def_line_set> set = x_GetHdrAsn1(oid, true, &flag, locked);
    if (set.NotEmpty() && x_HaveFilters())
        x_FilterHeader(*set, &flag);
    slot.set = set;
    slot.changed = flag;
    if (changed)
        *changed = flag;
    return set;
}

CRef<CTovin_def_line_set> CSeqDBVol::GetFilteredHeader(int oid, CSeqDBLockHold& locked) const
{
    return x_GetFilteredHeader(oid, nullptr, locked);
}

// An unchanged header is copied straight from the file, which spares encoding it again. Only one
// with shifted ordinal ids or removed lines is written out anew from the cached set; in that case
// the set is never an empty reference, as `changed` is raised only on a decoded header.
void CSeqDBVol::x_GetFilteredBinaryHeader(int oid, std::vector<char>& bytes,
                                          CSeqDBLockHold& locked) const
{
    bool changed = false;
    CRef<CTovin_def_line_set> set = x_GetFilteredHeader(oid, &changed, locked);
    if (changed) {
        std::ostringstream out;
        {
            // The writer is destroyed at the end of this block, before out.str() is called, so
            // that what it still buffers reaches `out`.
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
            os->Write(set.GetPointer(), set->GetThisTypeInfo());
        }
        const std::string s = out.str();
        bytes.assign(s.begin(), s.end());
        return;
    }
    const CTempString stored = x_GetHdrAsn1Binary(oid, locked);
    bytes.assign(stored.data(), stored.data() + stored.size());
}

// Joins the ids of the lines that passed the filters, in line order. The list holds references to
// the ids inside the cached header, not copies, so they must not be altered.
std::list<CRef<CSeq_id>> CSeqDBVol::GetSeqIDs(int oid, CSeqDBLockHold& locked) const
{
    std::list<CRef<CSeq_id>> ids;
    CRef<CTovin_def_line_set> set = x_GetFilteredHeader(oid, nullptr, locked);
    if (set.NotEmpty())
        for (const CRef<CTovin_def_line>& line : set->Get())
            ids.insert(ids.end(), line->GetSeqid().begin(), line->GetSeqid().end());
    return ids;
}

// Gives the first GI among the lines that passed the filters. A volume without a GI index answers
// false before the header is looked at, even though the GI itself would come from there. `gi` is
// -1 whenever the result is false.
bool CSeqDBVol::GetGi(int oid, int& gi, CSeqDBLockHold& locked) const
{
    gi = -1;
    if (!m_GiFileOpened)
        x_OpenGiFile();
    if (m_IsamGi.Empty())
        return false;
    CRef<CTovin_def_line_set> set = x_GetFilteredHeader(oid, nullptr, locked);
    if (set.Empty())
        return false;
    for (const CRef<CTovin_def_line>& line : set->Get()) {
        for (const CRef<CSeq_id>& id : line->GetSeqid()) {
            if (id->IsGi()) {
                gi = id->GetGi();
                return true;
            }
        }
    }
    return false;
}

// Reads the unfiltered header, so the PIG is found even if the filters would drop the line that
// carries it. -1 among the stored values means no PIG and is skipped.
bool CSeqDBVol::GetPig(int oid, int& pig, CSeqDBLockHold& locked) const
{
    pig = -1;
    CRef<CTovin_def_line_set> set = x_GetHdrAsn1(oid, false, nullptr, locked);
    if (set.Empty())
        return false;
    for (const CRef<CTovin_def_line>& line : set->Get()) {
        if (!line->IsSetOther_info())
            continue;
        for (int v : line->GetOther_info()) {
            if (v != -1) {
                pig = v;
                return true;
            }
        }
    }
    return false;
}

// Wraps the encoded, filtered header in a user object, so that it travels with the Bioseq as one
// binary field. An OID without a header gives an empty reference.
CRef<CSeqdesc> CSeqDBVol::x_GetAsnDefline(int oid, CSeqDBLockHold& locked) const
{
    CRef<CSeqdesc> desc;
    std::vector<char> bytes;
    x_GetFilteredBinaryHeader(oid, bytes, locked);
    if (bytes.empty())
        return desc;
    static const char kDeflineLabel[] = "ASN1_TovinDefLine";
    CRef<objects::CUser_object> user(new objects::CUser_object);
    user->SetType().SetStr(kDeflineLabel);
    CRef<objects::CUser_field> field(new objects::CUser_field);
    field->SetLabel().SetStr(kDeflineLabel);
    field->SetNum(1);
    field->SetData().SetOss().push_back(new std::vector<char>(std::move(bytes)));
    user->SetData().push_back(field);
    desc.Reset(new CSeqdesc);
    desc->SetUser(*user);
    return desc;
}

// Moves the first line that holds the preferred id to the front and keeps the order of the rest:
// A, B, C with a match in B becomes B, A, C. A GI takes precedence over a Seq-id. The new set
// refers to the same lines, which leaves the order of the cached set as it was; without a
// preference the cached set itself is returned.
CRef<CTovin_def_line_set> CSeqDBVol::x_GetTaxDefline(int oid, int preferred_gi,
                                                      const CSeq_id* preferred_seq_id,
                                                      CSeqDBLockHold& locked) const
{
    CRef<CTovin_def_line_set> set = x_GetFilteredHeader(oid, nullptr, locked);
    if (set.Empty() || (preferred_gi == 0 && !preferred_seq_id))
        return set;
    CRef<CSeq_id> gi_probe;
    if (preferred_gi != 0)
        gi_probe.Reset(new CSeq_id(CSeq_id::e_Gi, preferred_gi));
    const CSeq_id& probe = preferred_gi != 0 ? *gi_probe : *preferred_seq_id;
    CRef<CTovin_def_line_set> ordered(new CTovin_def_line_set);
    bool found = false;
    for (const CRef<CTovin_def_line>& line : set->Get()) {
        if (!found && s_SeqIdListContains(line->GetSeqid(), probe)) {
            ordered->Set().push_front(line);
            found = true;
        } else {
            ordered->Set().push_back(line);
        }
    }
    return ordered;
}

// Makes one source descriptor per line with a positive taxid, in the order of x_GetTaxDefline, so
// the preferred line's organism comes first. Two lines with the same taxid yield the same
// descriptor twice.
std::list<CRef<CSeqdesc>> CSeqDBVol::x_GetTaxonomy(int oid, int preferred_gi,
                                                   const CSeq_id* preferred_seq_id,
                                                   CSeqDBLockHold& locked) const
{
    std::list<CRef<CSeqdesc>> descs;
    CRef<CTovin_def_line_set> set = x_GetTaxDefline(oid, preferred_gi, preferred_seq_id, locked);
    if (set.Empty())
        return descs;
    for (const CRef<CTovin_def_line>& line : set->Get()) {
        if (!line->IsSetTaxid() || line->GetTaxid() <= 0)
            continue;
        const int taxid = line->GetTaxid();
        STaxSlot& slot = m_TaxCache[taxid & 255];
        // Taxids that agree in their low 8 bits share a slot: 9606 and 390 both use slot 134. The
        // descriptor is built again only after the slot was taken by another taxid, and one made
        // without names is cached as well.
        if (slot.taxid != taxid) {
            slot.taxid = taxid;
            slot.desc.Reset();
        }
        if (slot.desc.Empty()) {
            SSeqDBTaxInfo info;
            bool found = false;
            try {
                found = CSeqDBTaxInfo::GetTaxNames(taxid, info);
            } catch (const CSeqDBException&) {
                // a damaged or missing name database leaves only the tag
                found = false;
            }
            // The tag with the taxid is added whether or not names were found, so the organism can
            // still be identified.
            CRef<objects::CDbtag> tag(new objects::CDbtag);
            tag->SetDb("taxon");
            tag->SetTag().SetId(taxid);
            CRef<objects::COrg_ref> org(new objects::COrg_ref);
            if (found) {
                org->SetTaxname(info.scientific_name);
                org->SetCommon(info.common_name);
            }
            org->SetDb().push_back(tag);
            CRef<objects::CBioSource> source(new objects::CBioSource);
            source->SetOrg(*org);
            slot.desc.Reset(new CSeqdesc);
            slot.desc->SetSource(*source);
        }
        descs.push_back(slot.desc);
    }
    return descs;
}

// Builds a Bioseq from the filtered header and, if seqdata is set, the sequence. With a target,
// the ids and the title come from the one line that holds it; without, the ids come from the first
// line and the title from all lines. The result is an empty reference when no line is left or the
// sequence is empty.
CRef<CBioseq> CSeqDBVol::GetBioseq(int oid, int target_gi, const CSeq_id* target_seq_id,
                                   bool seqdata, CSeqDBLockHold& locked) const
{
    CRef<CBioseq> bioseq;
    if (!m_SeqFileOpened)
        x_OpenSeqFile();
    CRef<CTovin_def_line_set> chosen = x_GetFilteredHeader(oid, nullptr, locked);
    if (chosen.NotEmpty() && (target_gi != 0 || target_seq_id)) {
        CRef<CSeq_id> probe1, probe2;
        // A target GI is also tried as a local id with the same digits, and a target Seq-id as a
        // local id with its text, so a database that stores its ids as local ones still matches.
        if (target_gi != 0) {
            probe1.Reset(new CSeq_id(CSeq_id::e_Gi, target_gi));
            probe2.Reset(new CSeq_id(CSeq_id::e_Local, std::to_string(target_gi)));
        } else {
            probe1.Reset(new CSeq_id);
            probe1->Assign(*target_seq_id);
            probe2.Reset(new CSeq_id(CSeq_id::e_Local, target_seq_id->GetSeqIdString(true)));
        }
        CRef<CTovin_def_line> target;
        for (const CRef<CTovin_def_line>& line : chosen->Get()) {
            if (s_SeqIdListContains(line->GetSeqid(), *probe1)
                || s_SeqIdListContains(line->GetSeqid(), *probe2)) {
                target = line;
                break;
            }
        }
        // The search runs over filtered lines, so a target whose line was removed by the filters
        // ends up here too.
        if (target.Empty())
            SeqDB_ThrowException(CSeqDBException::eArgErr,
                                 "Error: oid headers do not contain target gi/seq_id.");
        // A new set is made instead of trimming `chosen`, which is the one in the cache.
        chosen.Reset(new CTovin_def_line_set);
        chosen->Set().push_back(target);
    }
    if (chosen.Empty() || chosen->Get().empty())
        return bioseq;

    bioseq.Reset(new CBioseq);
    const CTovin_def_line& first = *chosen->Get().front();
    if (first.IsSetSeqid())
        bioseq->SetId().assign(first.GetSeqid().begin(), first.GetSeqid().end());

    CSeq_inst& inst = bioseq->SetInst();
    inst.SetMol(m_IsAA ? CSeq_inst::eMol_aa : CSeq_inst::eMol_na);
    if (seqdata) {
        const char* stored = nullptr;
        const int length = x_GetSequence(oid, &stored);
        if (length < 1)
            return CRef<CBioseq>();
        CRef<CSeq_data> data(new CSeq_data);
        if (m_IsAA) {
            data->SetVornstdaa().Set().assign(stored, stored + length);
        } else {
            std::vector<int> amb;
            x_GetAmbChar(oid, amb);
            if (amb.empty()) {
                // the count bits of a last partial byte are not bases
                std::vector<char>& na2 = data->SetVorn2na().Set();
                // The data may end in a byte with no bases at all: 12 bases are stored in 4 bytes,
                // the last one with a count of 0, and only 3 are copied. For 14 bases all 4 are
                // copied, and the count in the last one is masked off.
                na2.assign(stored, stored + (length + 3) / 4);
                if (length % 4 != 0)
                    na2.back() = static_cast<char>(na2.back() & 0xFC);
            } else {
                // Two bits cannot express an ambiguity code, so the whole sequence is expanded to
                // 4-bit codes, overlaid and packed two to a byte.
                std::string codes(static_cast<size_t>(length), '\0');
                const unsigned char* packed = reinterpret_cast<const unsigned char*>(stored);
                s_UnpackNa2Region(packed, &codes[0], 0, 0, length);
                s_ApplyAmbiguityRuns(amb, &codes[0], 0, 0, length);
                // an odd count ends in the zero bits after the last base: code 1
                s_PackNa4(codes.data(), codes.size(), 1, data->SetVorn4na().Set());
            }
        }
        inst.SetRepr(CSeq_inst::eRepr_raw);
        inst.SetLength(static_cast<CSeq_inst::TLength>(length));
        inst.SetSeq_data(*data);
    } else {
        // Without sequence data the length is left unset as well.
        inst.SetRepr(CSeq_inst::eRepr_not_set);
    }

    CRef<CSeqdesc> title(new CSeqdesc);
    title->SetTitle(s_BuildTitle(*chosen));
    CSeq_descr::Tdata& descr = bioseq->SetDescr().Set();
    descr.push_back(title);
    // This descriptor holds the whole filtered header, even when a target has narrowed the ids and
    // the title to one line.
    CRef<CSeqdesc> defline = x_GetAsnDefline(oid, locked);
    if (defline.NotEmpty())
        descr.push_back(defline);
    for (const CRef<CSeqdesc>& source : x_GetTaxonomy(oid, target_gi, target_seq_id, locked))
        descr.push_back(source);
    return bioseq;
}

// Zero means not set, so the first nonzero bit sticks: setting it again to the same value is
// allowed, while any other value, zero included, throws.
void CSeqDBVol::SetMemBit(int mbit)
{
    if (m_MemBit != 0 && m_MemBit != mbit)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "MEMB_BIT error: conflicting bit found.");
    m_MemBit = mbit;
}

// ---- columns ----------------------------------------------------------------

void CSeqDBVol::x_OpenAllColumns(CSeqDBLockHold& locked)
{
    // Column ids are positions in m_Columns, so the list is built once and not reordered
    // afterwards.
    if (m_HaveColumns)
        return;
    const char type = m_IsAA ? 'p' : 'n';
    std::set<std::string> titles;
    // Tries one letter after another. For a protein volume and letter a, the index extension is
    // paa and the data extensions are pab and pac. An index without a data file is passed over,
    // and c is taken when both exist.
    for (const char* x = "abcdefghijklmnopqrstuvwxyz"; *x; ++x) {
        const std::string index_extn = std::string(1, type) + *x + 'a';
        const std::string b_extn = std::string(1, type) + *x + 'b';
        const std::string c_extn = std::string(1, type) + *x + 'c';
        if (!CSeqDBColumn::ColumnExists(m_VolName, index_extn, m_Atlas, locked))
            continue;
        const bool have_b = CSeqDBColumn::ColumnExists(m_VolName, b_extn, m_Atlas, locked);
        const bool have_c = CSeqDBColumn::ColumnExists(m_VolName, c_extn, m_Atlas, locked);
        if (!have_b && !have_c)
            continue;
        CRef<CSeqDBColumn> column(
            new CSeqDBColumn(m_VolName, index_extn, have_c ? c_extn : b_extn, &locked));
        std::string message, detail;
        // The title is the key that GetColumnId searches by, so a repeated one would hide the
        // later column.
        if (!titles.insert(column->GetTitle()).second) {
            message = "duplicate column title";
            detail = column->GetTitle();
        }
        // Blobs are fetched by the OIDs of this volume, so the column must cover the same number.
        // If this test fails too, its message replaces the one about the title.
        if (column->GetNumOIDs() != GetNumOIDs()) {
            message = "column has wrong #oids";
            detail = std::to_string(column->GetNumOIDs()) + " vs " + std::to_string(GetNumOIDs());
        }
        if (!message.empty())
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Error: " + message
                                     + (detail.empty() ? std::string() : " [" + detail + "]."));
        m_Columns.push_back(column);
    }
    m_HaveColumns = true;
}

// Adds to `titles` without clearing it, so the titles of several volumes can be collected in one
// set.
void CSeqDBVol::ListColumns(std::set<std::string>& titles, CSeqDBLockHold& locked)
{
    x_OpenAllColumns(locked);
    for (const CRef<CSeqDBColumn>& column : m_Columns)
        titles.insert(column->GetTitle());
}

// The id returned is valid for this volume only, since another one may hold the same title at a
// different position. -1 means there is no such column.
int CSeqDBVol::GetColumnId(const std::string& title, CSeqDBLockHold& locked)
{
    x_OpenAllColumns(locked);
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i]->GetTitle() == title)
            return static_cast<int>(i);
    return -1;
}

// Column ids come from GetColumnId of this volume; others are an error
// rather than a read out of the list.
static CSeqDBColumn& s_Column(std::vector<CRef<CSeqDBColumn>>& columns, int col_id)
{
    if (col_id < 0 || col_id >= static_cast<int>(columns.size()))
        SeqDB_ThrowException(CSeqDBException::eArgErr, "This column ID was not found.");
    return *columns[static_cast<size_t>(col_id)];
}

// The reference points into the column object, which this volume owns, so it must not be used
// after the volume is gone.
const std::map<std::string, std::string>& CSeqDBVol::GetColumnMetaData(int col_id,
                                                                       CSeqDBLockHold& locked)
{
    x_OpenAllColumns(locked);
    return s_Column(m_Columns, col_id).GetMetaData();
}

void CSeqDBVol::GetColumnBlob(int col_id, int oid, CTovinDbBlob& blob, bool keep,
                              CSeqDBLockHold& locked)
{
    x_OpenAllColumns(locked);
    s_Column(m_Columns, col_id).GetBlob(oid, blob, keep, &locked);
}

// Unlike x_UnLeaseIsam, this leaves the opened flags as they are, so later lookups go on with the
// same objects instead of building new ones.
void CSeqDBVol::UnLease(void)
{
    m_Idx->UnLease();
    if (m_Seq.NotEmpty())
        m_Seq->UnLease();
    if (m_Hdr.NotEmpty())
        m_Hdr->UnLease();
    for (CSeqDBIsam* isam : {m_IsamPig.GetPointerOrNull(), m_IsamGi.GetPointerOrNull(),
                             m_IsamStr.GetPointerOrNull()})
        if (isam)
            isam->UnLease();
}

// Does the work of the nucleotide decoder for data held in memory, without a volume. `result` gets
// one 4-bit code per character, neither packed nor converted, and is empty for a sequence of
// length 0. The ambiguity data has the same layout as in the sequence file: big-endian words
// beginning with the header word.
void SeqDB_UnpackAmbiguities(const CTempString& sequence, const CTempString& ambiguities,
                             std::string& result)
{
    result.clear();
    if (sequence.empty())
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: packed sequence data is not valid.");
    const unsigned char* packed = reinterpret_cast<const unsigned char*>(sequence.data());
    // The last byte keeps the number of its bases in the two low bits: 3 bytes with a count of 1
    // are 4 * 2 + 1 = 9 bases.
    const std::int64_t length =
        4 * std::int64_t(sequence.size() - 1) + (packed[sequence.size() - 1] & 3);
    if (length == 0)
        return;
    // Empty ambiguity data gives no words, and the overlay below then leaves the bases unchanged.
    const std::vector<int> amb = s_ReadWords(ambiguities.data(), ambiguities.size() / 4);
    std::string out(static_cast<size_t>(length), '\0');
    s_UnpackNa2Region(packed, &out[0], 0, 0, length);
    s_ApplyAmbiguityRuns(amb, &out[0], 0, 0, length);
    result.swap(out);
}

}  // namespace vorn
