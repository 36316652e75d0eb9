// Identifier indexes: numeric and text lookups over the paged, sorted
// index and data files.  Every read stays inside the mapped files.

#include <objtools/tovin/seqdb_reader/impl/seqdbisam.hpp>

#include "seqdbadvance.hpp"

#include <objects/seqloc/Seq_id.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <type_traits>

#include <cctype>
#include <cstring>

namespace vorn {

namespace {

// Byte position where the sample area of an index file begins. In a numeric index the sample terms
// start here; in a text index with a page size other than 1 the page offset table comes first.
const TIndx kSampleAreaOffset = 36;

// Builds the value from single bytes, so it works at unaligned addresses and on hosts of either
// byte order. The unsigned view matters: a byte of 0x80 or more would otherwise widen to a
// negative int and spoil the upper bits. Bytes 00 00 01 00 give 256.
std::uint32_t s_BE32(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16)
           | (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]);
}

std::int64_t s_BE64(const char* p)
{
    return static_cast<std::int64_t>((std::uint64_t(s_BE32(p)) << 32) | s_BE32(p + 4));
}

// A NUL ends a line just as a newline does, so scans stop at zero padding as well as at real line
// breaks.
bool s_IsLineEnd(char c)
{
    return c == '\n' || c == '\r' || c == '\0';
}

// Stored keys compare without their trailing blanks.
std::string s_BoundKey(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // Folding case here matches the s_Lower applied to search terms, so a bound and a term can be
    // compared directly. The cast to unsigned char is required, as tolower is undefined for
    // negative char values.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string s_Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Leading white space, an optional sign, then digits; none give 0.
int s_DecimalOid(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    // Accumulates unsigned, so a very long digit run wraps instead of overflowing a signed type,
    // and the final cast keeps the low 32 bits. Reading stops at the first non-digit: " 42x" gives
    // 42 and "-5" gives -5.
    std::uint64_t v = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i)
        v = v * 10 + std::uint64_t(value[i] - '0');
    return static_cast<int>(negative ? 0 - v : v);
}

// Start of the line after the one holding `p`, or `end`.
const char* s_NextLine(const char* p, const char* end)
{
    while (p < end && !s_IsLineEnd(*p))
        ++p;
    // Skips the whole run of line ends, so "\r\n" counts as one break and empty lines are never
    // returned as lines. Line positions counted by x_ExtractPageData depend on this.
    while (p < end && s_IsLineEnd(*p))
        ++p;
    return p;
}

}  // namespace

CSeqDBIsam::CSeqDBIsam(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl,
                       char file_ext_char, ESeqDBIdType ident_type)
    : m_Atlas(atlas), m_IdentType(ident_type), m_IndexLease(atlas), m_DataLease(atlas),
      m_Type(eNumeric), m_DataFileLength(0), m_IndexFileLength(0), m_NumTerms(0),
      m_NumSamples(0), m_PageSize(0), m_MaxLineSize(0), m_IdxOption(0), m_Initialized(false),
      m_KeySampleOffset(0), m_FirstKeyKnown(false), m_FirstKey(0), m_LastKeyKnown(false),
      m_LastKey(0), m_LongId(false), m_TermSize(8), m_IndexData(nullptr), m_Data(nullptr)
{
    // Kind and page size set here are provisional: x_InitSearch checks the kind against the file
    // header and replaces the page size with the stored one. An identifier type outside the list
    // throws before a file name is built.
    switch (m_IdentType) {
    case eGiId:
    case eTiId:
    case ePigId:
        m_Type = eNumeric;
        m_PageSize = 256;
        break;
    case eStringId:
    case eHashId:
        m_Type = eString;
        m_PageSize = 64;
        break;
    default:
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Error: ident type argument not valid");
    }
    x_MakeFilenames(dbname, prot_nucl, file_ext_char, m_IndexFname, m_DataFname);
    CSeqDBLockHold locked(atlas);
    if (!atlas.DoesFileExist(m_IndexFname, locked) || !atlas.DoesFileExist(m_DataFname, locked))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: Could not open input file (" + m_IndexFname + "/"
                                 + m_DataFname + ")");
    atlas.Unlock(locked);
    m_IndexLease.Init(m_IndexFname);
    m_DataLease.Init(m_DataFname);
}

CSeqDBIsam::~CSeqDBIsam(void)
{
    UnLease();
}

// Both extensions must be letters and the name non-empty, or it throws. IndexExists goes through
// here too, so a bad argument raises there instead of answering false.
void CSeqDBIsam::x_MakeFilenames(const std::string& dbname, char prot_nucl, char file_ext_char,
                                 std::string& index_name, std::string& data_name)
{
    if (dbname.empty() || !std::isalpha(static_cast<unsigned char>(prot_nucl))
        || !std::isalpha(static_cast<unsigned char>(file_ext_char)))
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Error: argument not valid");
    // For example, "db" with 'p' and 'n' gives the index file "db.pni" and the data file "db.pnd".
    index_name = dbname + "." + prot_nucl + file_ext_char + "i";
    data_name = dbname + "." + prot_nucl + file_ext_char + "d";
}

bool CSeqDBIsam::IndexExists(const std::string& dbname, char prot_nucl, char file_ext_char)
{
    std::string index_name, data_name;
    x_MakeFilenames(dbname, prot_nucl, file_ext_char, index_name, data_name);
    return CFile(index_name).Exists() && CFile(data_name).Exists();
}

// Drops the mappings but leaves m_Initialized and the header values in place, so a later search
// maps the files again without reparsing the header. The raw pointers are cleared because they
// pointed into the released mappings.
void CSeqDBIsam::UnLease(void)
{
    m_IndexLease.Clear();
    m_DataLease.Clear();
    m_IndexData = m_Data = nullptr;
}

// Maps whichever file is not mapped and then refreshes both raw pointers, since a new mapping may
// lie at another address.
void CSeqDBIsam::x_Lease(void)
{
    if (!m_IndexLease.IsMapped())
        m_IndexLease.Init(m_IndexFname);
    if (!m_DataLease.IsMapped())
        m_DataLease.Init(m_DataFname);
    m_IndexData = x_IndexBytes();
    m_Data = x_DataBytes();
}

int CSeqDBIsam::x_InitSearch(CSeqDBLockHold& locked)
{
    // The first search of an index maps it and reads its header; threads
    // searching at once take turns.
    m_Atlas.Lock(locked);
    // Must come before the m_Initialized test: an index whose header was read earlier may have
    // been released by UnLease since, and the early return would then leave null data pointers.
    x_Lease();
    if (m_Initialized)
        return eFound;
    // The 40-byte minimum covers the header fields read below, the last of which ends at byte 32,
    // and at least four bytes of the sample area. An error return leaves m_Initialized false, so
    // the next search tries again from the top.
    std::int64_t index_length = 0;
    if (!m_Atlas.GetFileSize(m_IndexFname, index_length, locked) || index_length < 40)
        return eBadLength;
    m_IndexFileLength = index_length;
    const char* h = m_IndexData;
    if (s_BE32(h) != 1)
        return eBadVersion;
    const int kind = static_cast<int>(s_BE32(h + 4));
    // A numeric index may use the long form, whose terms take 12 bytes: an 8-byte key and a 4-byte
    // OID, against 4 and 4 in the short form. Any other difference between the stored kind and the
    // one set by the constructor is refused.
    if (kind == eNumericLongId && m_Type == eNumeric) {
        m_LongId = true;
        m_TermSize = 12;
    } else if (kind != m_Type) {
        return eBadKind;
    }
    // A stored count of 2^31 or more turns negative in the int; the single searches test for `<=
    // 0` and treat such an index as holding nothing.
    m_NumTerms = static_cast<int>(s_BE32(h + 12));
    m_NumSamples = static_cast<int>(s_BE32(h + 16));
    m_PageSize = static_cast<int>(s_BE32(h + 20));
    m_MaxLineSize = static_cast<int>(s_BE32(h + 24));
    // With a page size other than 1 the header's data length must equal the real file size, which
    // catches a truncated or mismatched data file. With page size 1 the stored length is not
    // consulted and the real size is used.
    if (m_PageSize != 1) {
        m_DataFileLength = static_cast<std::int32_t>(s_BE32(h + 8));
        std::int64_t data_length = 0;
        if (!m_Atlas.GetFileSize(m_DataFname, data_length, locked)
            || data_length != m_DataFileLength)
            return eBadLength;
    } else {
        std::int64_t data_length = 0;
        if (!m_Atlas.GetFileSize(m_DataFname, data_length, locked))
            return eBadLength;
        m_DataFileLength = data_length;
    }
    m_IdxOption = static_cast<int>(s_BE32(h + 28));
    m_KeySampleOffset = kSampleAreaOffset;
    // Set last, after the checks have passed, since later calls return at once on this flag and
    // trust the fields filled in above.
    m_Initialized = true;
    return eFound;
}

// ---- numeric indexes ------------------------------------------------------

bool CSeqDBIsam::x_ReadTerm(const char* base, TIndx length, TIndx term, std::int64_t& key,
                            int& oid) const
{
    // Terms have a fixed width, so term 3 starts at byte 24 in the short form and at byte 36 in
    // the long one. A term that does not lie wholly within `length` yields false and leaves key
    // and oid untouched, which callers use as their stop signal.
    const TIndx at = term * m_TermSize;
    if (term < 0 || at + m_TermSize > length)
        return false;
    const char* p = base + at;
    if (m_LongId) {
        key = s_BE64(p);
        oid = static_cast<int>(s_BE32(p + 8));
    } else {
        // Short keys widen without sign, so stored 0xFFFFFFFF reads as 4294967295, not -1. Code
        // comparing with signed 32-bit ids has to narrow the key first, as the batch loaders do on
        // request.
        key = s_BE32(p);
        oid = static_cast<int>(s_BE32(p + 4));
    }
    return true;
}

TIndx CSeqDBIsam::x_GetPageNumElements(int page, TIndx& start) const
{
    // Hostile headers may give sizes whose products leave 32 bits.
    start = TIndx(page) * m_PageSize;
    // The last page holds the remainder: 600 terms in pages of 256 make three pages, and page 2
    // starts at term 512 and holds 88.
    return page == m_NumSamples - 1 ? TIndx(m_NumTerms) - start : TIndx(m_PageSize);
}

// Looks among the sample terms, which carry OIDs of their own, so a hit here needs no data page.
// Otherwise it returns eNotFound and `sample` names the page that could still hold the id, or
// stays -1 when there is no such page.
int CSeqDBIsam::x_SearchIndexNumeric(std::int64_t id, int& oid, int& sample,
                                     CSeqDBLockHold& locked)
{
    sample = -1;
    const int error = x_InitSearch(locked);
    if (error != eFound)
        return error;
    if (m_NumSamples <= 0 || m_NumTerms <= 0 || x_OutOfBounds(id, locked))
        return eNotFound;
    const char* samples = m_IndexData + kSampleAreaOffset;
    const TIndx room = m_IndexFileLength - kSampleAreaOffset;
    int low = 0, high = m_NumSamples - 1;
    while (low <= high) {
        // Adding as unsigned keeps the sum of two large indexes from overflowing int.
        const int mid = static_cast<int>((unsigned(low) + unsigned(high)) / 2);
        std::int64_t key = 0;
        int key_oid = -1;
        if (!x_ReadTerm(samples, room, mid, key, key_oid))
            return eNotFound;
        if (key == id) {
            oid = key_oid;
            return eFound;
        }
        if (id < key)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // After the loop `high` is the last sample below the id. With samples 10, 50, 90 and id 60,
    // the search visits 50, then 90, and ends with high = 1, so page 1 is next. An id below the
    // first sample ends with high = -1.
    if (high < 0 || high >= m_NumSamples)
        return eNotFound;
    sample = high;
    return eNotFound;
}

int CSeqDBIsam::x_SearchDataNumeric(std::int64_t id, int& oid, int sample)
{
    TIndx start = 0;
    // Positions in the loop are relative to the page, so `start` is added when a term is read. An
    // inconsistent header can make the count zero or negative; the loop then does not run and the
    // id is reported as not found.
    const TIndx count = x_GetPageNumElements(sample, start);
    TIndx low = 0, high = count - 1;
    while (low <= high) {
        const TIndx mid = low + (high - low) / 2;
        std::int64_t key = 0;
        int key_oid = -1;
        if (!x_ReadTerm(m_Data, m_DataFileLength, start + mid, key, key_oid))
            return eNotFound;
        if (key == id) {
            oid = key_oid;
            return eFound;
        }
        if (id < key)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return eNotFound;
}

int CSeqDBIsam::x_NumericSearch(std::int64_t id, int& oid, CSeqDBLockHold& locked)
{
    int sample = -1;
    const int result = x_SearchIndexNumeric(id, oid, sample, locked);
    // eNotFound alone is not final: with a valid sample it means the page still has to be
    // searched. A direct hit, an error code, or a missing sample ends the lookup here.
    if (result != eNotFound || sample < 0)
        return result;
    return x_SearchDataNumeric(id, oid, sample);
}

bool CSeqDBIsam::x_IdentToOid(std::int64_t id, int& oid, CSeqDBLockHold& locked)
{
    if (x_NumericSearch(id, oid, locked) == eFound)
        return true;
    // A failed header check ends up here too, so the caller sees the same false and -1 for an
    // unusable index as for an absent id.
    oid = -1;
    return false;
}

// ---- text indexes ---------------------------------------------------------

int CSeqDBIsam::x_DiffChar(const std::string& term, const char* begin, const char* end,
                           bool ignore_case)
{
    // Yields -1 for a full match, otherwise the position of the first difference. Term "abc"
    // against "abd" gives 2; against "abcd" it gives 3, the term's length, since the key goes on;
    // against "abc" followed by blanks and the \x02 separator it gives -1.
    size_t i = 0;
    const char* p = begin;
    for (; i < term.size() && p < end; ++i, ++p) {
        char a = term[i], b = *p;
        if (a == b)
            continue;
        // Line breaks on either side are treated as NUL, so the different ways a line can end
        // compare as equal.
        if (a == '\n' || a == '\r')
            a = 0;
        if (b == '\n' || b == '\r')
            b = 0;
        if (ignore_case) {
            a = static_cast<char>(std::toupper(static_cast<unsigned char>(a)));
            b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
        }
        if (a != b)
            break;
    }
    // Trailing blanks of the stored key do not count.
    while (p < end && *p == ' ')
        ++p;
    // Both sides must be used up for a match. A key that ends early fails the length test, so term
    // "abcd" against key "abc" yields 3 rather than -1.
    const bool key_ends = p == end || *p == '\0' || *p == '\x02' || *p == '\n' || *p == '\r';
    return key_ends && i == term.size() ? -1 : static_cast<int>(i);
}

int CSeqDBIsam::x_DiffCharLease(const std::string& term, const char* file, TIndx length,
                                TIndx offset) const
{
    if (offset < 0 || offset >= length)
        return 0;
    // One character more than the term, so that x_DiffChar can see whether the key ends right
    // after it or continues.
    TIndx window = TIndx(term.size()) + 1;
    const bool cut = offset + window > length;
    if (cut) {
        window = length - offset;
        // A key without its end before the end of the file is cut short.
        const char* p = file + offset;
        bool ends = false;
        for (TIndx i = 0; i < window && !ends; ++i)
            ends = p[i] == '\0' || p[i] == '\x02' || p[i] == '\n' || p[i] == '\r';
        // Returning the window length makes the caller's next position equal to the file length,
        // where x_StringSearch substitutes 0. The truncated key therefore sorts below the term and
        // the search moves to higher samples.
        if (!ends)
            return static_cast<int>(window);
    }
    return x_DiffChar(term, file + offset, file + offset + window, true);
}

bool CSeqDBIsam::x_DiffSample(const std::string& term, int sample, int& diff,
                              TIndx& key_offset) const
{
    // The sample area of a text index holds the page offsets, one more than there are samples, and
    // then the key offsets. With 10 samples the key offsets start at 36 + 44 = 80 and sample 3 has
    // its entry at byte 92. With page size 1 there is no page table and they start at 36.
    const TIndx table = kSampleAreaOffset + (m_PageSize != 1 ? 4 * (TIndx(m_NumSamples) + 1) : 0);
    const TIndx entry = table + 4 * TIndx(sample);
    if (entry + 4 > m_IndexFileLength)
        return false;
    key_offset = s_BE32(m_IndexData + entry);
    // False means that the sample could not be read, not that it differs; x_StringSearch then
    // gives up instead of choosing a direction.
    if (key_offset >= m_IndexFileLength)
        return false;
    diff = x_DiffCharLease(term, m_IndexData, m_IndexFileLength, key_offset);
    return true;
}

// Loads the pages from `first` up to but not including `last` as one stretch. The end is the
// offset entry of page `last`, which is why the table needs an entry beyond the final page. The
// results point into the mapped data file, so they become invalid after UnLease.
bool CSeqDBIsam::x_LoadPage(int first, int last, const char*& begin, const char*& end) const
{
    const TIndx table = kSampleAreaOffset;
    if (first < 0 || last > m_NumSamples || first >= last
        || table + 4 * (TIndx(last) + 1) > m_IndexFileLength)
        return false;
    const TIndx b = s_BE32(m_IndexData + table + 4 * TIndx(first));
    const TIndx e = s_BE32(m_IndexData + table + 4 * TIndx(last));
    // Offsets come from the file, so a reversed or overlong range is rejected before pointers are
    // formed from it.
    if (b > e || e > m_DataFileLength)
        return false;
    begin = m_Data + b;
    end = m_Data + e;
    return true;
}

bool CSeqDBIsam::x_ExtractData(const char* line, const char* end, std::string& key,
                               std::string& value)
{
    const char* stop = line;
    while (stop < end && !s_IsLineEnd(*stop))
        ++stop;
    // A line that reaches `end` without a line end counts as incomplete and is refused, so callers
    // must pass an `end` that takes in the terminator.
    if (stop == end)
        return false;
    // The last \x02 on the line is the separator, so an earlier one stays in the key. A line
    // "abc", \x02, "42" gives key "abc" and value "42"; without a separator the whole line is the
    // key and the value is empty.
    const char* sep = nullptr;
    for (const char* p = line; p < stop; ++p)
        if (*p == '\x02')
            sep = p;
    if (sep) {
        key.assign(line, sep);
        value.assign(sep + 1, stop);
    } else {
        key.assign(line, stop);
        value.clear();
    }
    return true;
}

// Relies on the page being sorted: equal keys are neighbours, so the first mismatch after a match
// ends the scan. Results are appended, not replaced. Each position is the line's number within the
// range plus first_position.
void CSeqDBIsam::x_ExtractPageData(const std::string& term, TIndx first_position,
                                   const char* begin, const char* end,
                                   std::vector<std::string>& keys_out,
                                   std::vector<std::string>& values_out,
                                   std::vector<int>& positions_out) const
{
    bool found = false;
    int line_index = 0;
    for (const char* p = begin; p < end; p = s_NextLine(p, end), ++line_index) {
        if (x_DiffChar(term, p, end, true) != -1) {
            if (found)
                break;
            continue;
        }
        found = true;
        std::string key, value;
        if (!x_ExtractData(p, end, key, value))
            break;
        keys_out.push_back(key);
        values_out.push_back(value);
        positions_out.push_back(static_cast<int>(first_position + line_index));
    }
}

// Whether the first (or the last) line of [begin, end) holds `term`.
bool CSeqDBIsam::x_LineMatches(const std::string& term, const char* begin, const char* end,
                               bool last) const
{
    const char* line = begin;
    if (last) {
        // Steps back over the trailing line ends first, then to the character after the previous
        // one. Without the first loop the scan would stop at once on the final newline and see an
        // empty line.
        const char* p = end;
        while (p > begin && s_IsLineEnd(p[-1]))
            --p;
        while (p > begin && !s_IsLineEnd(p[-1]))
            --p;
        line = p;
    }
    return line < end && x_DiffChar(term, line, end, true) == -1;
}

// Used when a sample itself equals the term. Lines with the same key may begin on the preceding
// page and run on over later ones, so the range starts at the page before and grows as long as a
// border line still matches.
void CSeqDBIsam::x_ExtractAllData(const std::string& term, int sample,
                                  std::vector<std::string>& keys_out,
                                  std::vector<std::string>& values_out,
                                  std::vector<int>& positions_out) const
{
    int first = sample > 0 ? sample - 1 : 0;
    // `last` is exclusive, so the starting range is the sample's page and the one before it, if
    // there is one.
    int last = sample + 1 < m_NumSamples ? sample + 1 : m_NumSamples;
    const char* b = nullptr;
    const char* e = nullptr;
    bool widened = true;
    while (widened) {
        widened = false;
        // If the very first line of the range matches, equal lines may also stand at the end of
        // the page before. The test below does the same for the last line and the page after.
        // Growth stops at the first and last page of the index.
        if (first > 0 && x_LoadPage(first, first + 1, b, e) && x_LineMatches(term, b, e, false)) {
            --first;
            widened = true;
        }
        if (last < m_NumSamples && x_LoadPage(last - 1, last, b, e)
            && x_LineMatches(term, b, e, true)) {
            ++last;
            widened = true;
        }
    }
    if (x_LoadPage(first, last, b, e))
        x_ExtractPageData(term, TIndx(first) * m_PageSize, b, e, keys_out, values_out,
                          positions_out);
}

int CSeqDBIsam::x_StringSearch(const std::string& term_in, std::vector<std::string>& keys_out,
                               std::vector<std::string>& values_out,
                               std::vector<int>& positions_out, CSeqDBLockHold& locked)
{
    const int error = x_InitSearch(locked);
    if (error != eFound)
        return error;
    if (m_NumSamples <= 0 || m_NumTerms <= 0)
        return eNotFound;
    const std::string term = s_Lower(term_in);
    if (x_OutOfBounds(term, locked))
        return eNotFound;
    // The output vectors may already hold results of an earlier search, so success is judged by
    // growth rather than by their being non-empty.
    const size_t before = values_out.size();
    int low = 0, high = m_NumSamples - 1;
    while (low <= high) {
        const int mid = static_cast<int>((unsigned(low) + unsigned(high)) / 2);
        int diff = 0;
        TIndx key_offset = 0;
        if (!x_DiffSample(term, mid, diff, key_offset))
            return eNotFound;
        if (diff == -1) {
            x_ExtractAllData(term, mid, keys_out, values_out, positions_out);
            return eFound;
        }
        // The order follows from the first differing character. A term that has run out counts as
        // 0, so a prefix sorts first: "abc" against sample "abcd" differs at 3, 'd' exceeds 0, and
        // the search goes to lower samples. The sample's character is lowercased because the term
        // already is.
        const unsigned char t =
            size_t(diff) < term.size() ? static_cast<unsigned char>(term[diff]) : 0;
        const TIndx at = key_offset + diff;
        const unsigned char s = at < m_IndexFileLength
                                    ? static_cast<unsigned char>(
                                          std::tolower(static_cast<unsigned char>(m_IndexData[at])))
                                    : 0;
        if (s > t)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // `high` is now the last sample sorting below the term, so its page alone can hold the term;
    // -1 means the term sorts before the first sample.
    if (high < 0 || high >= m_NumSamples)
        return eNotFound;
    const char* b = nullptr;
    const char* e = nullptr;
    if (x_LoadPage(high, high + 1, b, e))
        x_ExtractPageData(term, TIndx(high) * m_PageSize, b, e, keys_out, values_out,
                          positions_out);
    return values_out.size() > before ? eFound : eNotFound;
}

void CSeqDBIsam::StringToOids(const std::string& acc, std::vector<int>& oids, bool adjusted,
                              bool& version_check, CSeqDBLockHold& locked)
{
    // The flag works both ways: on entry it permits a retry without the version, on return it is
    // true just when that retry brought the results. It is cleared before anything can fail, so an
    // early return leaves it false.
    const bool strip_version = version_check;
    version_check = false;
    if (x_InitSearch(locked) != eFound)
        return;
    std::vector<std::string> keys, values;
    std::vector<int> positions;
    auto search = [&](const std::string& term) {
        return x_StringSearch(term, keys, values, positions, locked);
    };
    int result = eNotFound;
    if (!adjusted) {
        // Keys match as a whole, so each stored form needs its own search: "vb|X|" first, then
        // "vb||X", then plain "X". Later forms are tried just when the earlier ones found nothing,
        // and an already adjusted accession skips the two prefixed ones.
        result = search("vb|" + acc + "|");
        if (result == eNotFound)
            result = search("vb||" + acc);
    }
    if (result == eNotFound)
        result = search(acc);
    if (result == eNotFound && strip_version) {
        const size_t dot = acc.find('.');
        if (dot != std::string::npos) {
            const std::string version = acc.substr(dot + 1);
            // What follows the first dot counts as a version if it is one to three digits.
            // "AB1234.2" is retried as "AB1234", while "AB1234.x" and "AB1234.2001" are left
            // alone.
            bool digits = !version.empty() && version.size() <= 3;
            for (char c : version)
                digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) {
                const size_t had = values.size();
                result = search(acc.substr(0, dot));
                if (values.size() > had)
                    version_check = true;
            }
        }
    }
    if (result == eNotFound) {
        std::string fasta;
        // Last resort: parse the text as a sequence id and search for its FASTA form, which may be
        // spelled differently from the input. Text that does not parse is an ordinary miss here,
        // so the exception is swallowed and the output stays unchanged.
        try {
            objects::CSeq_id id(acc, 26);
            fasta = id.AsFastaString();
        } catch (objects::CSeqIdException&) {
            fasta.clear();
        }
        if (fasta.empty())
            return;
        result = search(fasta);
    }
    if (result < 0)
        return;
    // The OIDs are appended as stored, without a volume offset and without removing duplicates.
    if (result == eFound)
        for (const std::string& v : values)
            oids.push_back(s_DecimalOid(v));
}

void CSeqDBIsam::HashToOids(unsigned hash, std::vector<int>& oids, CSeqDBLockHold& locked)
{
    if (x_InitSearch(locked) != eFound)
        return;
    std::vector<std::string> keys, values;
    std::vector<int> positions;
    // Hash indexes are text indexes, as the constructor sets up, so the number is looked up by its
    // decimal spelling: 255 is searched as "255". Several sequences may share a hash, and all the
    // values found are appended.
    if (x_StringSearch(std::to_string(hash), keys, values, positions, locked) == eFound)
        for (const std::string& v : values)
            oids.push_back(s_DecimalOid(v));
}

// ---- bounds ---------------------------------------------------------------

void CSeqDBIsam::x_FindIndexBounds(CSeqDBLockHold& locked)
{
    // Both bounds are kept once found. If either is still unknown, each call tries again.
    if (m_FirstKeyKnown && m_LastKeyKnown)
        return;
    if (x_InitSearch(locked) != eFound || m_NumSamples <= 0 || m_NumTerms <= 0)
        return;
    if (m_Type == eNumeric) {
        int oid = -1;
        // Terms are sorted by key, so the first and last term of the data file are the lowest and
        // highest ids. Reading them avoids a scan.
        m_FirstKeyKnown = x_ReadTerm(m_Data, m_DataFileLength, 0, m_FirstKey, oid);
        m_LastKeyKnown = x_ReadTerm(m_Data, m_DataFileLength, TIndx(m_NumTerms) - 1,
                                    m_LastKey, oid);
        return;
    }
    const char* b = nullptr;
    const char* e = nullptr;
    std::string key, value;
    if (x_LoadPage(0, 1, b, e) && x_ExtractData(b, e, key, value)) {
        m_FirstString = s_BoundKey(key);
        m_FirstKeyKnown = true;
    }
    if (x_LoadPage(m_NumSamples - 1, m_NumSamples, b, e)) {
        const char* p = e;
        while (p > b && s_IsLineEnd(p[-1]))
            --p;
        const char* line_end = p;
        while (p > b && !s_IsLineEnd(p[-1]))
            --p;
        // The extraction gets the page end `e`, not line_end, because x_ExtractData needs to see
        // the terminator. If the last line has none, the upper bound stays unknown and the range
        // test is skipped.
        if (p < line_end && x_ExtractData(p, e, key, value)) {
            m_LastString = s_BoundKey(key);
            m_LastKeyKnown = true;
        }
    }
}

bool CSeqDBIsam::x_OutOfBounds(std::int64_t id, CSeqDBLockHold& locked)
{
    x_FindIndexBounds(locked);
    // Rejects an id just when both bounds are known; otherwise the answer is false and the search
    // itself decides. Both ends are inclusive.
    return m_FirstKeyKnown && m_LastKeyKnown && (id < m_FirstKey || id > m_LastKey);
}

bool CSeqDBIsam::x_OutOfBounds(std::string term, CSeqDBLockHold& locked)
{
    x_FindIndexBounds(locked);
    if (!(m_FirstKeyKnown && m_LastKeyKnown))
        return false;
    term = s_Lower(term);
    // Byte order, a proper prefix first, as std::string compares.
    return term < m_FirstString || term > m_LastString;
}

// True means that the header was usable, not that the bounds were found: the caller may then
// receive the initial 0 or empty values along with a real count.
bool CSeqDBIsam::x_BoundsReady(int& count, CSeqDBLockHold& locked)
{
    count = 0;
    if (x_InitSearch(locked) != eFound)
        return false;
    x_FindIndexBounds(locked);
    count = m_NumTerms;
    return true;
}

void CSeqDBIsam::GetIdBounds(std::int64_t& low_id, std::int64_t& high_id, int& count,
                             CSeqDBLockHold& locked)
{
    // On failure the count is 0 and low_id and high_id keep whatever the caller had in them, so
    // check the count before using them.
    if (!x_BoundsReady(count, locked))
        return;
    low_id = m_FirstKey;
    high_id = m_LastKey;
}

void CSeqDBIsam::GetIdBounds(std::string& low_id, std::string& high_id, int& count,
                             CSeqDBLockHold& locked)
{
    if (!x_BoundsReady(count, locked))
        return;
    low_id = m_FirstString;
    high_id = m_LastString;
}

std::uint32_t CSeqDBIsam::x_GetIndexKeyOffset(TIndx sample_offset,
                                              std::uint32_t sample_num) const
{
    const TIndx at = sample_offset + 4 * TIndx(sample_num);
    // An entry outside the file gives 0, the same as a stored offset of 0, so the result alone
    // does not show a failure.
    return at >= 0 && at + 4 <= m_IndexFileLength ? s_BE32(m_IndexData + at) : 0;
}

void CSeqDBIsam::x_GetIndexString(TIndx file_offset, int length, std::string& str,
                                  bool trim) const
{
    str.clear();
    if (file_offset < 0 || length <= 0 || file_offset >= m_IndexFileLength)
        return;
    // Shortens the request to what is left of the file: asking for 20 bytes with 12 remaining
    // gives 12. A start outside the file or a length of zero or less has already returned an empty
    // string.
    const TIndx n = std::min<TIndx>(length, m_IndexFileLength - file_offset);
    str.assign(m_IndexData + file_offset, static_cast<size_t>(n));
    if (trim) {
        const size_t nul = str.find('\0');
        if (nul != std::string::npos)
            str.resize(nul);
    }
}

int CSeqDBIsam::x_SparseStringToOids(const std::string& acc, std::vector<int>& /*oids*/,
                                     bool /*adjusted*/)
{
    // Finding nothing here would read as "no such id".
    SeqDB_ThrowException(CSeqDBException::eFileErr,
                         "Error: sparse string index of " + m_IndexFname
                             + " cannot be searched for " + acc + ".");
}

// ---- batch translation of lists -------------------------------------------

namespace {

// One kind of a positive list's entries as sorted keys with OID slots.
struct SGiSide {
    // Keys are widened to 64 bits so that the GI and TI adapters run through the same numeric
    // walk. The adapter refers to the caller's list, so SetOid writes straight into it, and an OID
    // of -1 stands for an entry not yet resolved.
    typedef std::int64_t TKey;
    CSeqDBGiList& list;
    int  Size(void) const { return list.GetGiCount(); }
    TKey Key(int i) const { return list.GetGiEntry(i).gi; }
    int  Oid(int i) const { return list.GetGiEntry(i).oid; }
    void SetOid(int i, int oid) { list.SetGiOid(i, oid); }
};

struct STiSide {
    typedef std::int64_t TKey;
    CSeqDBGiList& list;
    int  Size(void) const { return list.GetTiCount(); }
    TKey Key(int i) const { return static_cast<TKey>(list.GetTiEntry(i).ti); }
    int  Oid(int i) const { return list.GetTiEntry(i).oid; }
    void SetOid(int i, int oid) { list.SetTiOid(i, oid); }
};

struct SSiSide {
    typedef std::string TKey;
    CSeqDBGiList& list;
    int  Size(void) const { return list.GetSiCount(); }
    // Returns a reference, unlike the numeric adapters, to spare a string copy on each comparison
    // of the walk.
    const TKey& Key(int i) const { return list.GetSiEntry(i).si; }
    int  Oid(int i) const { return list.GetSiEntry(i).oid; }
    void SetOid(int i, int oid) { list.SetSiOid(i, oid); }
};

[[noreturn]] void s_NoBatchMode(void)
{
    SeqDB_ThrowException(CSeqDBException::eArgErr, "Error: Unable to use ISAM index in batch mode.");
}

// Walks the sorted entries and the index's samples together, loading each
// page that may hold an unresolved entry once.
template <class TSide, class TLoad>
void s_PositiveWalk(TSide& side, int vol_start, const std::vector<typename TSide::TKey>& samples,
                    int page_size, TLoad load_page)
{
    // Needs entries and samples in ascending order. `i` and `s` move forward only, so the list and
    // the index are passed once, and pages without a candidate entry are never loaded.
    typedef typename TSide::TKey TKey;
    const int n = side.Size();
    const int ns = static_cast<int>(samples.size());
    std::vector<TKey> keys;
    std::vector<int> oids;
    keys.reserve(static_cast<size_t>(page_size));
    oids.reserve(static_cast<size_t>(page_size));
    int i = 0, s = 0;
    while (i < n && s < ns) {
        // Entries below the current sample belong to pages already passed or sort before the
        // index, so they cannot be found any more. Entries with an OID already set are skipped
        // next, so their OIDs are kept.
        i = SeqDB_Advance(i, n, [&](int k) { return side.Key(k) < samples[s]; });
        while (i < n && side.Oid(i) != -1)
            ++i;
        if (i >= n)
            break;
        // The entry is at or above sample s, so the page found is never before s. With samples 10,
        // 50, 90 and entry 60, two samples are not above it and the page is 1.
        const TKey x = side.Key(i);
        // The last page whose sample is not above x.
        const int page = SeqDB_Advance(s, ns, [&](int k) { return !(x < samples[k]); }) - 1;
        load_page(page, keys, oids);
        const int np = static_cast<int>(keys.size());
        int j = 0;
        while (i < n) {
            if (side.Oid(i) != -1) {
                ++i;
                continue;
            }
            // Once the page's highest key is below the entry, the entry must wait for a later
            // page. An empty page ends the inner loop in the same way.
            if (np == 0 || keys[np - 1] < side.Key(i))
                break;
            const TKey id = side.Key(i);
            // Stops after the last key not above the id, so with repeated keys the last one
            // supplies the OID: for keys 5, 7, 7, 9 and id 7, j becomes 3 and oids[2] is used.
            j = SeqDB_Advance(j, np, [&](int k) { return !(id < keys[k]); });
            if (j > 0 && keys[j - 1] == id) {
                // The index stores OIDs relative to its volume; OID 12 in a volume starting at
                // 1000 becomes 1012. The loop below gives it to repeated entries of the same id as
                // well.
                const int oid = vol_start + oids[j - 1];
                for (; i < n && side.Key(i) == id; ++i)
                    if (side.Oid(i) == -1)
                        side.SetOid(i, oid);
            } else {
                // The entry keeps its -1, so an index of another volume can still resolve it.
                ++i;
            }
        }
        // The page is finished, so the walk goes on behind it. This step also guarantees progress
        // when a page came back empty and no entry was consumed.
        s = page + 1;
    }
}

}  // namespace

void CSeqDBIsam::x_InitBatch(CSeqDBLockHold& locked)
{
    // Batch work throws when the index cannot be opened, whereas a single lookup just reports
    // nothing found; an unfiltered list would otherwise look complete.
    if (x_InitSearch(locked) != eFound)
        s_NoBatchMode();
}

void CSeqDBIsam::x_LoadNumericSamples(bool narrow, std::vector<std::int64_t>& samples) const
{
    // Stops at the first unreadable term, so the result can be shorter than m_NumSamples, and the
    // walk takes its size from the vector. With `narrow`, keys pass through a signed 32-bit value,
    // so 4294967295 becomes -1. Samples and page keys must be narrowed alike or their order would
    // not agree.
    samples.clear();
    const TIndx room = m_IndexFileLength - kSampleAreaOffset;
    std::int64_t key = 0;
    int oid = -1;
    for (int p = 0; p < m_NumSamples
                    && x_ReadTerm(m_IndexData + kSampleAreaOffset, room, p, key, oid);
         ++p)
        samples.push_back(narrow ? std::int64_t(static_cast<std::int32_t>(key)) : key);
}

void CSeqDBIsam::x_LoadNumericPage(int page, bool narrow, std::vector<std::int64_t>& keys,
                                   std::vector<int>& oids) const
{
    keys.clear();
    oids.clear();
    TIndx start = 0;
    // The last page's size is computed as a remainder, which an inconsistent header can make
    // larger than a page; the cap keeps the load to one page.
    const TIndx count = std::min<TIndx>(x_GetPageNumElements(page, start), m_PageSize);
    std::int64_t key = 0;
    int oid = -1;
    for (TIndx t = 0; t < count && x_ReadTerm(m_Data, m_DataFileLength, start + t, key, oid);
         ++t) {
        keys.push_back(narrow ? std::int64_t(static_cast<std::int32_t>(key)) : key);
        oids.push_back(oid);
    }
}

// Collects the first key of each page and the pages' offsets. On return either both vectors are
// empty or there is one offset more than samples, so page p spans offsets p to p + 1.
void CSeqDBIsam::x_LoadStringSamples(std::vector<std::string>& samples,
                                     std::vector<TIndx>& page_offsets) const
{
    samples.clear();
    page_offsets.clear();
    if (m_NumSamples <= 0)
        return;
    TIndx table = kSampleAreaOffset;
    if (m_PageSize != 1) {
        for (TIndx p = 0; p <= m_NumSamples && table + 4 * (p + 1) <= m_IndexFileLength; ++p)
            page_offsets.push_back(s_BE32(m_IndexData + table + 4 * p));
        table += 4 * (TIndx(m_NumSamples) + 1);
    } else {
        // One line a page: the pages start where the lines do.
        page_offsets.push_back(0);
        // Two lines of four bytes each, newline included, give the offsets 0, 4 and 8, that is,
        // two pages and the closing end.
        for (TIndx at = 0; at < m_DataFileLength; ++at)
            if (m_Data[at] == '\n')
                page_offsets.push_back(at + 1);
    }
    // A truncated offset table gives fewer complete pages than the header names; pages without an
    // end offset are left out. An empty table gives -1, and the loop does not run.
    const int pages = std::min<int>(m_NumSamples, static_cast<int>(page_offsets.size()) - 1);
    for (int p = 0; p < pages; ++p) {
        const TIndx entry = table + 4 * TIndx(p);
        if (entry + 4 > m_IndexFileLength)
            break;
        const TIndx at = s_BE32(m_IndexData + entry);
        // Clamping an offset beyond the file leaves an empty stretch, in which no separator is
        // found, so collecting stops there.
        const char* b = m_IndexData + std::min(at, m_IndexFileLength);
        const char* e = m_IndexData + m_IndexFileLength;
        const char* sep = static_cast<const char*>(memchr(b, '\x02', static_cast<size_t>(e - b)));
        if (!sep)
            break;
        samples.emplace_back(b, sep);
    }
    // Cuts the offsets to match the samples really collected, keeping one more as the end of the
    // last page.
    page_offsets.resize(samples.size() + (samples.empty() ? 0 : 1));
}

void CSeqDBIsam::x_LoadStringPage(int page, const std::vector<TIndx>& page_offsets,
                                  std::vector<std::string>& keys, std::vector<int>& oids) const
{
    keys.clear();
    oids.clear();
    if (page < 0 || size_t(page) + 1 >= page_offsets.size())
        return;
    const TIndx b = page_offsets[page];
    const TIndx e = std::min(page_offsets[page + 1], m_DataFileLength);
    // Both ends are clamped, so reversed offsets or a start beyond the data file give an empty
    // page rather than a negative length.
    const char* p = m_Data + std::min(b, e);
    const char* end = m_Data + e;
    while (p < end) {
        // A line is taken when both its separator and its newline lie within the page; the first
        // incomplete one ends the load. The OID is stored before the key, and both vectors grow
        // together, so index i refers to one line in both.
        const char* sep = static_cast<const char*>(memchr(p, '\x02', static_cast<size_t>(end - p)));
        if (!sep)
            break;
        const char* nl =
            static_cast<const char*>(memchr(sep + 1, '\n', static_cast<size_t>(end - sep - 1)));
        if (!nl)
            break;
        oids.push_back(static_cast<int>(NStr::StringToUInt(CTempString(sep + 1, nl - sep - 1))));
        keys.emplace_back(p, sep);
        p = nl + 1;
    }
}

template <class TSide>
void CSeqDBIsam::x_TranslateGiList(int vol_start, TSide& side, CSeqDBLockHold& locked)
{
    if (side.Size() == 0)
        return;
    // The walk depends on ascending ids, so the list is sorted before use, which may change the
    // order the caller sees. An empty list has already returned, so it does not raise even if the
    // index is unusable.
    side.list.InsureOrder(CSeqDBGiList::eIdOrder);
    x_InitBatch(locked);
    const bool narrow = m_IdentType == eGiId;
    // A page holds no more terms than the data file has room for, whatever
    // the header claims.
    const TIndx room = m_Type == eString ? m_DataFileLength / 2 : m_DataFileLength / m_TermSize;
    // Serves just to reserve memory in the walk. A text line takes at least two bytes, separator
    // and newline, hence the division by 2; a negative page size counts as 0. A header claiming a
    // huge page thus cannot cause a huge allocation.
    const int page_size = static_cast<int>(std::min<TIndx>(std::max(m_PageSize, 0), room));
    std::vector<typename TSide::TKey> samples;
    // Has to be `if constexpr`: the key type differs between the branches, and the one not chosen
    // would not compile for this TSide.
    if constexpr (std::is_same<typename TSide::TKey, std::string>::value) {
        std::vector<TIndx> page_offsets;
        x_LoadStringSamples(samples, page_offsets);
        s_PositiveWalk(side, vol_start, samples, page_size,
                       [&](int page, std::vector<std::string>& keys, std::vector<int>& oids) {
                           x_LoadStringPage(page, page_offsets, keys, oids);
                       });
    } else {
        x_LoadNumericSamples(narrow, samples);
        s_PositiveWalk(side, vol_start, samples, page_size,
                       [&](int page, std::vector<std::int64_t>& keys, std::vector<int>& oids) {
                           x_LoadNumericPage(page, narrow, keys, oids);
                       });
    }
}

void CSeqDBIsam::IdsToOids(int vol_start, int /*vol_end*/, CSeqDBGiList& ids,
                           CSeqDBLockHold& locked)
{
    // The index kind decides which part of the list is resolved, and the other parts stay as they
    // are. PIG and hash indexes have no matching entries and throw.
    switch (m_IdentType) {
    case eGiId: {
        SGiSide side{ids};
        x_TranslateGiList(vol_start, side, locked);
        break;
    }
    case eTiId: {
        STiSide side{ids};
        x_TranslateGiList(vol_start, side, locked);
        break;
    }
    case eStringId: {
        SSiSide side{ids};
        x_TranslateGiList(vol_start, side, locked);
        break;
    }
    default:
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Error: Wrong type of idlist specified.");
    }
}

void CSeqDBIsam::IdsToOids(int vol_start, int vol_end, CSeqDBNegativeList& ids,
                           CSeqDBLockHold& locked)
{
    ids.InsureOrder();
    // Unlike the positive form, an index kind without matching ids in the list is passed over
    // silently, and the index is not even opened.
    if (m_IdentType == eGiId && ids.GetNumGis())
        x_SearchNegativeMulti(vol_start, vol_end, ids, false, locked);
    else if (m_IdentType == eTiId && ids.GetNumTis())
        x_SearchNegativeMulti(vol_start, vol_end, ids, true, locked);
    else if (m_IdentType == eStringId && ids.GetNumSis())
        x_SearchNegativeMultiSeq(vol_start, vol_end, ids, locked);
}

void CSeqDBIsam::x_SearchNegativeMulti(int vol_start, int vol_end, CSeqDBNegativeList& ids,
                                       bool use_tis, CSeqDBLockHold& locked)
{
    x_InitBatch(locked);
    const int n = use_tis ? ids.GetNumTis() : ids.GetNumGis();
    auto id_at = [&](int k) {
        return use_tis ? static_cast<std::int64_t>(ids.GetTi(k)) : std::int64_t(ids.GetGi(k));
    };
    int pos = 0;
    std::int64_t key = 0;
    int oid = -1;
    // Reads the data terms straight through rather than by page, because unlisted ids matter as
    // well: each OID within the volume is marked as listed or kept. Several ids may name the same
    // OID, so it can receive both marks.
    for (TIndx t = 0; t < m_NumTerms && x_ReadTerm(m_Data, m_DataFileLength, t, key, oid); ++t) {
        if (!use_tis)
            key = static_cast<std::int32_t>(key);
        // List and terms are both ascending, so `pos` never goes back. With listed ids 5 and 9 and
        // terms 3, 5, 7, the OID of 5 is marked listed and those of 3 and 7 are marked kept.
        pos = SeqDB_Advance(pos, n, [&](int k) { return id_at(k) < key; });
        // OIDs outside the volume name no sequence of it.
        if (oid < 0 || std::int64_t(vol_start) + oid >= vol_end)
            continue;
        if (pos < n && id_at(pos) == key)
            ids.MarkListedOid(vol_start + oid);
        else
            ids.MarkKeptOid(vol_start + oid);
    }
}

void CSeqDBIsam::x_SearchNegativeMultiSeq(int vol_start, int vol_end, CSeqDBNegativeList& ids,
                                          CSeqDBLockHold& locked)
{
    if (!ids.GetNumGis() && !ids.GetNumSis() && !ids.GetNumTis())
        return;
    x_InitBatch(locked);
    std::vector<std::string> samples, keys;
    std::vector<TIndx> page_offsets;
    std::vector<int> oids;
    x_LoadStringSamples(samples, page_offsets);
    const int n = ids.GetNumSis();
    int pos = 0;
    for (int page = 0; page < static_cast<int>(samples.size()); ++page) {
        x_LoadStringPage(page, page_offsets, keys, oids);
        const int np = static_cast<int>(keys.size());
        // The step is taken in the body, since a line may use up one or two positions.
        for (int i = 0; i < np;) {
            const std::string& key = keys[i];
            pos = SeqDB_Advance(pos, n, [&](int k) { return ids.GetSi(k) < key; });
            const bool listed = pos < n && ids.GetSi(pos) == key;
            if (oids[i] < 0 || std::int64_t(vol_start) + oids[i] >= vol_end) {
                ++i;
                continue;
            }
            // "abc" followed by its versioned form "abc.1": the versioned
            // line decides for both.
            bool versioned_next = false;
            if (i + 1 < np && key.find('.') == std::string::npos) {
                const std::string& next = keys[i + 1];
                const size_t dot = next.find('.');
                // Compares the next key up to its first dot with the whole current key, so "abc.1"
                // counts as a form of "abc" but "abcd.1" does not.
                versioned_next = dot != std::string::npos && next.compare(0, dot, key) == 0;
            }
            if (listed) {
                ids.MarkListedOid(vol_start + oids[i]);
                // A listed plain key speaks for its versioned form too: with "abc" listed, the
                // line "abc.1" is skipped, as it would otherwise be marked kept on its own.
                i += versioned_next ? 2 : 1;
            } else {
                // An unlisted plain key leaves no mark when its versioned form follows; the next
                // round looks that form up and marks it listed or kept.
                if (!versioned_next)
                    ids.MarkKeptOid(vol_start + oids[i]);
                ++i;
            }
        }
    }
}

}  // namespace vorn
