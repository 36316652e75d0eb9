/*
 * Names the format of a data stream from a sample of its beginning. GuessFormat walks
 * s_CheckOrder, hinted formats first, and returns the first one whose tester accepts; x_TestFormat
 * maps a format to its tester and turns down disabled ones. The testers share three cached views
 * of the input: the raw buffer from EnsureTestBuffer, the lines from EnsureSplitLines and the
 * character counts from EnsureStats. A tester must call those it needs before touching their
 * fields, the buffer before the lines. Sampled bytes go back through x_PushBack, so the caller can
 * still read the data from its start.
 */
#include <util/format_guess.hpp>
#include <util/util_exception.hpp>

#include <corelib/stream_utils.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cerrno>
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace vorn {

namespace {

// Indexed by the EFormat value, so the names must stand in the order of the enum. One name too few
// would leave a null pointer in the last slot, and GetFormatName would return it.
const char* const sm_FormatNames[CFormatGuess::eFormat_max] = {
    "unknown", "binary ASN.1", "RepeatMasker", "GFF/GTF Poisoned",
    "Glimmer3", "AGP", "XML", "WIGGLE", "BED", "BED15", "Newick",
    "alignment", "distance matrix", "flat-file sequence",
    "five-column feature table", "SNP Markers", "FASTA", "text ASN.1",
    "Wendrik", "Phrap ACE", "table", "GTF", "GFF3", "GFF2", "HGVS", "GVF",
    "zip", "gzip", "bzip2", "lzo", "Halvo", "BAM", "VCF", "UCSC Region",
    "GFF Augustus", "JSON"
};

typedef CFormatGuess F;
// The first format whose tester accepts wins, so the order settles inputs that fit several.
// Signature checks such as zip and gzip come first. GVF stands before GFF3 because the GFF3 tester
// accepts on a "##gff-version 3" line alone, and GTF before GFF2 because a nine-column GTF line
// also passes IsLineGff2. Table and binary ASN.1 stand near the end since their tests are loose.
const F::EFormat s_CheckOrder[] = {
    F::eBam, F::eZip, F::eGZip, F::eBZip2, F::eLzo, F::eHalvo,
    F::eRepeatMasker, F::eVcf, F::eGvf, F::eGff3, F::eGtf, F::eAugustus,
    F::eGff2, F::eGlimmer3, F::eAgp, F::eXml, F::eWiggle, F::eNewick,
    F::eBed, F::eBed15, F::eHgvs, F::eDistanceMatrix, F::eFlatFileSequence,
    F::eFiveColFeatureTable, F::eSnpMarkers, F::eFasta, F::eTextAsn,
    F::eAlignment, F::eWendrik, F::ePhrapAce, F::eTable, F::eBinaryAsn,
    F::eUcscRegion, F::eJson
};

// One bit per class, so a character can belong to several: 'A' is main DNA, protein and alphabetic
// at once. The table entries are unsigned char, which leaves room for just one more flag.
enum ESymbolType {
    fDNA_Main_Alphabet  = 1 << 0,
    fDNA_Ambig_Alphabet = 1 << 1,
    fProtein_Alphabet   = 1 << 2,
    fLineEnd            = 1 << 3,
    fAlpha              = 1 << 4,
    fDigit              = 1 << 5,
    fSpace              = 1 << 6
};

// Built once, under the guard of a function-local static.
const unsigned char* s_SymbolTypes(void)
{
    // Must be indexed with an unsigned char, since a plain char above 127 may be negative.
    // isalpha, isdigit and isspace follow the C locale in force at the first call, and the table
    // keeps that answer for the rest of the run.
    static const struct STable {
        unsigned char t[256];
        STable(void)
        {
            memset(t, 0, sizeof(t));
            // Starts at 1, so the zero byte keeps no class and counts as a bad character in
            // SequenceType.
            for (int c = 1; c < 256; ++c) {
                if (isalpha(c)) t[c] |= fAlpha;
                if (isdigit(c)) t[c] |= fDigit;
                if (isspace(c)) t[c] |= fSpace;
            }
            t[(unsigned char) '\r'] |= fLineEnd;
            t[(unsigned char) '\n'] |= fLineEnd;
            // Marks the capital and the small letter, adding to the bits already set. N ends up in
            // both the main DNA and the protein alphabet, while J, O and U stay outside the
            // protein one.
            auto set = [this](const char* chars, unsigned char bit) {
                for (const char* p = chars; *p; ++p) {
                    t[(unsigned char) *p] |= bit;
                    t[(unsigned char) tolower((unsigned char) *p)] |= bit;
                }
            };
            set("ACGNTU", fDNA_Main_Alphabet);
            set("BDHKMRSVWY", fDNA_Ambig_Alphabet);
            set("ACDEFGHIKLMNPQRSTVWYBZX", fProtein_Alphabet);
            // A gap fits nucleotide and protein data alike, so aligned sequences are not marked
            // down in either reading.
            t[(unsigned char) '-'] |= fDNA_Main_Alphabet | fProtein_Alphabet;
            t[(unsigned char) '*'] |= fProtein_Alphabet;
        }
    } s_Table;
    return s_Table.t;
}

// Runs of delimiters count as one, so columns padded with several blanks still line up. The price
// is that an empty column vanishes and the later ones move left.
const NStr::TSplitFlags kTokenize =
    NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty;

// The tokens are views into the text, not copies, so the text must outlive them and stay unchanged
// while they are in use.
std::vector<CTempString> s_Tokens(const CTempString& text, const char* delims)
{
    std::vector<CTempString> out;
    NStr::Split(text, delims, out, kTokenize);
    return out;
}

// Accepts "0" or digits without a leading zero, so "007", "+5" and an empty token fail. The length
// has no limit: a token that passes need not fit an int.
bool s_IsUnsigned(const CTempString& t)
{
    if (t.empty()) return false;
    if (t.size() == 1  &&  t[0] == '0') return true;
    if (t[0] < '1'  ||  t[0] > '9') return false;
    for (size_t i = 1; i < t.size(); ++i) {
        if (!isdigit((unsigned char) t[i])) return false;
    }
    return true;
}

// Rewrites the token until the plain digit test can judge it: the first dot becomes 1, then a
// leading '-' or '0' becomes 1. "-0.5" turns into "-015" and then "1015", which passes. A lone "."
// turns into "1", so the usual mark for a missing score passes too. "1.2.3" keeps its second dot
// and fails, as does "1e5".
bool s_IsScore(const CTempString& token)
{
    std::string t(token.data(), token.size());
    size_t dot = t.find('.');
    if (dot != std::string::npos) t[dot] = '1';
    // The size check leaves a single "0" to s_IsUnsigned, which takes it, and lets a lone "-"
    // fail.
    if (t.size() > 1  &&  (t[0] == '-'  ||  t[0] == '0')) t[0] = '1';
    return s_IsUnsigned(t);
}

// The length is compared first because the view need not end in a zero byte and memcmp would read
// past it.
bool s_StartsWith(const CTempString& s, const char* prefix)
{
    size_t n = strlen(prefix);
    return s.size() >= n  &&  memcmp(s.data(), prefix, n) == 0;
}

bool s_StartsWithNocase(const CTempString& s, const char* prefix)
{
    size_t n = strlen(prefix);
    return s.size() >= n  &&  strncasecmp(s.data(), prefix, n) == 0;
}

// Walks the lines of a text: a CR, an LF or a CR LF pair ends a line.
class CTextLines
{
public:
    // Holds two pointers into the text and no copy, so the buffer behind it must stay in place
    // during the walk.
    explicit CTextLines(const CTempString& text)
        : m_Pos(text.data()), m_End(text.data() + text.size()) {}
    bool AtEnd(void) const { return m_Pos >= m_End; }
    // Returns the line without its line end. Two line ends in a row give an empty line, which the
    // split in EnsureSplitLines would drop. "a\r\nb\n" gives "a", then "b", and then AtEnd is
    // true: a final line end adds no extra line.
    CTempString Next(void)
    {
        const char* p = m_Pos;
        while (p < m_End  &&  *p != '\r'  &&  *p != '\n') ++p;
        CTempString line(m_Pos, p - m_Pos);
        if (p < m_End) {
            // A CR as the very last byte ends the line by itself; the bound check keeps p[1]
            // inside the text.
            p += (*p == '\r'  &&  p + 1 < m_End  &&  p[1] == '\n') ? 2 : 1;
        }
        m_Pos = p;
        return line;
    }
private:
    const char* m_Pos;
    const char* m_End;
};

// Counts the unbroken run of backslashes that ends just before pos. Its parity tells
// x_FindNextJsonStringStop whether a quote is escaped. A pos of 0 or beyond the text gives 0.
size_t s_GetPrecedingFslashCount(const std::string& text, size_t pos)
{
    if (text.empty()  ||  pos == 0  ||  pos >= text.size()) return 0;
    size_t n = 0;
    while (pos > n  &&  text[pos - 1 - n] == '\\') ++n;
    return n;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////

const char* CFormatGuess::GetFormatName(EFormat format)
{
    // The cast turns a negative value into a huge one, so a single comparison guards both ends of
    // the array.
    if (unsigned(format) >= unsigned(eFormat_max)) {
        VORN_THROW(CUtilException, eWrongData,
                   "CFormatGuess::GetFormatName: out-of-range format value "
                   + std::to_string(int(format)));
    }
    return sm_FormatNames[format];
}

// Binary mode keeps the bytes as they are, which the signature tests and line-end checks rely on.
// A file that cannot be opened sets the fail bit, and x_TestInput then reports it as onerror asks.
CFormatGuess::EFormat CFormatGuess::Format(const std::string& path, EOnError onerror)
{
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    return Format(in, onerror);
}

// The temporary guesser only borrows the stream. Its sample has been pushed back by the time the
// result is returned, so the caller can parse the same stream next.
CFormatGuess::EFormat CFormatGuess::Format(CVornIstream& input, EOnError onerror)
{
    CFormatGuess guess(input);
    return guess.GuessFormat(onerror);
}

// m_Stream is a reference and has to be bound to something, hence the unopened file stream. It is
// marked as owned so that the destructor frees it.
CFormatGuess::CFormatGuess(void)
    : m_Stream(*new std::ifstream), m_bOwnsStream(true)
{
    Initialize();
}

// A failed open is not reported here; it shows up in x_TestInput when a format is first asked for.
CFormatGuess::CFormatGuess(const std::string& fname)
    : m_Stream(*new std::ifstream(fname.c_str(), std::ios::in | std::ios::binary)),
      m_bOwnsStream(true)
{
    Initialize();
}

// The caller keeps ownership and must keep the stream alive for as long as this object is used.
CFormatGuess::CFormatGuess(CVornIstream& input)
    : m_Stream(input), m_bOwnsStream(false)
{
    Initialize();
}

CFormatGuess::~CFormatGuess(void)
{
    delete[] m_pTestBuffer;
    // Two constructors bind m_Stream to a heap object, and this flag is what tells those cases
    // from a borrowed stream.
    if (m_bOwnsStream) {
        delete &m_Stream;
    }
}

// Sets the buffer pointer to null without freeing it, so it belongs in the constructors. The
// destructor and EnsureTestBuffer both depend on a null pointer meaning "no sample yet".
void CFormatGuess::Initialize(void)
{
    m_pTestBuffer = 0;
    m_iTestBufferSize = 0;
    m_iTestDataSize = 0;
    m_bStatsAreValid = false;
    m_bSplitDone = false;
    m_iStatsCountData = 0;
    m_iStatsCountAlNumChars = 0;
    m_iStatsCountDnaChars = 0;
    m_iStatsCountAaChars = 0;
    m_iStatsCountBraces = 0;
}

// fail() covers the fail and bad bits but not end-of-file alone, so a stream that has merely
// reached its end passes here and is dealt with by EnsureTestBuffer.
bool CFormatGuess::x_TestInput(CVornIstream& input, EOnError onerror)
{
    if (input.fail()) {
        if (onerror == eThrowOnBadSource) {
            VORN_THROW(CUtilException, eNoInput, "Unreadable input stream");
        }
        return false;
    }
    return true;
}

CFormatGuess::EFormat CFormatGuess::GuessFormat(EOnError onerror)
{
    if (!x_TestInput(m_Stream, onerror)) {
        return eUnknown;
    }
    // No buffer means an empty input or a sample made up of comment lines. The Newick tester reads
    // a sample of its own, so it can still answer, for example when the first lines all start with
    // '#' as "#NEXUS" does.
    if (!EnsureTestBuffer()) {
        return TestFormatNewick(eQuick) ? eNewick : eUnknown;
    }
    // Hinted formats get the first try, still in the order of s_CheckOrder. One that is also
    // disabled is turned down inside x_TestFormat.
    if (m_Hints.any()  ||  m_Disabled.any()) {
        for (EFormat f : s_CheckOrder) {
            if (m_Hints.test(f)  &&  x_TestFormat(f, eQuick)) {
                return f;
            }
        }
    }
    // The full pass also repeats hinted formats that failed above; this costs time but changes
    // nothing, as the hint had no effect on the test itself.
    for (EFormat f : s_CheckOrder) {
        if (!m_Disabled.test(f)  &&  x_TestFormat(f, eQuick)) {
            return f;
        }
    }
    return eUnknown;
}

// eUnknown skips the stream check and goes straight to x_TestFormat, which has no case for it and
// throws unless that value is disabled. Other formats give false or an exception on a bad stream,
// as onerror says.
bool CFormatGuess::TestFormat(EFormat format, EOnError onerror)
{
    if (format != eUnknown  &&  !x_TestInput(m_Stream, onerror)) {
        return false;
    }
    return x_TestFormat(format, eQuick);
}

// The single place that ties a format to its tester. A new format needs a case here as well as
// entries in s_CheckOrder and sm_FormatNames; GuessFormat would otherwise run into the exception
// at the end.
bool CFormatGuess::x_TestFormat(EFormat format, EMode mode)
{
    if (m_Disabled.test(size_t(format))) {   // out_of_range above the last
        return false;
    }
    switch (format) {
    case eBinaryAsn:           return TestFormatBinaryAsn(mode);
    case eRepeatMasker:        return TestFormatRepeatMasker(mode);
    case eGlimmer3:            return TestFormatGlimmer3(mode);
    case eAgp:                 return TestFormatAgp(mode);
    case eXml:                 return TestFormatXml(mode);
    case eWiggle:              return TestFormatWiggle(mode);
    case eBed:                 return TestFormatBed(mode);
    case eBed15:               return TestFormatBed15(mode);
    case eNewick:              return TestFormatNewick(mode);
    case eAlignment:           return TestFormatAlignment(mode);
    case eDistanceMatrix:      return TestFormatDistanceMatrix(mode);
    case eFlatFileSequence:    return TestFormatFlatFileSequence(mode);
    case eFiveColFeatureTable: return TestFormatFiveColFeatureTable(mode);
    case eSnpMarkers:          return TestFormatSnpMarkers(mode);
    case eFasta:               return TestFormatFasta(mode);
    case eTextAsn:             return TestFormatTextAsn(mode);
    case eWendrik:             return TestFormatWendrik(mode);
    case ePhrapAce:            return TestFormatPhrapAce(mode);
    case eTable:               return TestFormatTable(mode);
    case eGtf:                 return TestFormatGtf(mode);
    case eGff3:                return TestFormatGff3(mode);
    case eGff2:                return TestFormatGff2(mode);
    case eHgvs:                return TestFormatHgvs(mode);
    case eGvf:                 return TestFormatGvf(mode);
    case eZip:                 return TestFormatZip(mode);
    case eGZip:                return TestFormatGZip(mode);
    case eBZip2:               return TestFormatBZip2(mode);
    case eLzo:                 return TestFormatLzo(mode);
    case eHalvo:               return TestFormatHalvo(mode);
    case eBam:                 return TestFormatBam(mode);
    case eVcf:                 return TestFormatVcf(mode);
    case eUcscRegion:          return false;
    case eAugustus:            return TestFormatAugustus(mode);
    case eJson:                return TestFormatJson(mode);
    default:
        VORN_THROW(CCoreException, eInvalidArg,
                   "CFormatGuess::x_TestFormat(): Unsupported format ID ("
                   + std::to_string(int(format)) + ").");
    }
}

// A read that comes up short sets the end-of-file and fail bits, and a stream in that state would
// refuse further reads. They are cleared first so that the returned bytes can be read again. Pass
// exactly the bytes just read, before anything else reads from the stream.
void CFormatGuess::x_PushBack(const char* data, size_t size)
{
    m_Stream.clear();
    CStreamUtils::x_Pushback(m_Stream, data, std::streamsize(size));
}

// Loads a sample that holds more than comments. The size doubles with each attempt, from 8096 to
// 16192 and so on up to 4145152 bytes at the tenth. On success the buffer stays for the life of
// the object unless a tester replaces it; on failure the pointer is null again, so a later call
// starts afresh.
bool CFormatGuess::EnsureTestBuffer(void)
{
    if (m_pTestBuffer) {
        return true;
    }
    if (!m_Stream.good()) {
        return false;
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        m_iTestBufferSize = std::int64_t(8096) << attempt;
        // The extra byte takes the closing zero, which callers such as strchr in TestFormatFasta
        // need to stop at.
        m_pTestBuffer = new char[size_t(m_iTestBufferSize) + 1];
        m_Stream.read(m_pTestBuffer, std::streamsize(m_iTestBufferSize));
        m_iTestDataSize = m_Stream.gcount();
        // Nothing was read. The stream state is reset and the buffer dropped, since a non-null
        // pointer would make later calls report success.
        if (m_iTestDataSize == 0) {
            m_Stream.clear();
            delete[] m_pTestBuffer;
            m_pTestBuffer = 0;
            m_iTestBufferSize = 0;
            return false;
        }
        m_pTestBuffer[m_iTestDataSize] = '\0';
        // Pushed back before the sample is examined, so the next, larger attempt reads from the
        // same starting point instead of continuing after it.
        x_PushBack(m_pTestBuffer, size_t(m_iTestDataSize));
        // Besides judging the sample, this call fills m_TestLines, so the testers' later calls of
        // EnsureSplitLines usually find the work done.
        if (!IsAllComment()) {
            return true;
        }
        delete[] m_pTestBuffer;
        m_pTestBuffer = 0;
        // A short read means the input is used up; a larger buffer would hold the same comments
        // again.
        if (m_iTestDataSize < m_iTestBufferSize) {
            return false;
        }
    }
    return false;
}

// At least nine tenths of the bytes must be printable. Tabs and line ends are not printable for
// isprint, so they use up the remaining tenth: lines of two letters and a newline reach 67 percent
// and fail, lines of twenty letters reach 95 and pass. An empty sample passes, which also avoids a
// comparison on no data.
bool CFormatGuess::IsAsciiText(void) const
{
    if (m_iTestDataSize == 0) {
        return true;
    }
    size_t printable = 0;
    for (std::int64_t i = 0; i < m_iTestDataSize; ++i) {
        if (isprint((unsigned char) m_pTestBuffer[i])) ++printable;
    }
    return double(printable) >= 0.9 * double(m_iTestDataSize);
}

// Blank lines and lines starting with '#' or "--" count as comments. Data that is not text answers
// false, so that EnsureTestBuffer keeps it for the signature and binary testers.
bool CFormatGuess::IsAllComment(void)
{
    if (!IsAsciiText()) {
        return false;
    }
    // The buffer has just been filled anew, so lines kept from a smaller attempt have to go before
    // splitting again.
    m_bSplitDone = false;
    m_TestLines.clear();
    EnsureSplitLines();
    for (const std::string& line : m_TestLines) {
        if (line.empty()  ||  line[0] == '#'  ||  line.compare(0, 2, "--") == 0) {
            continue;
        }
        return false;
    }
    return true;
}

// Splits the sample once and remembers it; later calls just report whether there are lines. A
// tester may therefore take m_TestLines.begin() as valid after a true result.
bool CFormatGuess::EnsureSplitLines(void)
{
    if (m_bSplitDone) {
        return !m_TestLines.empty();
    }
    m_bSplitDone = true;
    CTempString data = x_Data();
    size_t high = 0;
    for (char c : data) {
        if ((unsigned char) c & 0x80) ++high;
    }
    // Too many bytes above 127 mean that this is not plain text. The division is whole: with 100
    // bytes, 5 high ones give 20 and pass, while 6 give 16 and fail.
    if (high  &&  data.size() / high < 20) {
        return false;
    }
    m_TestLines.clear();
    const char* delims = 0;
    // The pair is looked for first, because text with CR LF ends also contains each of the two
    // characters alone.
    if (data.find("\r\n") != CTempString::npos) {
        delims = "\r\n";
    } else if (data.find('\n') != CTempString::npos) {
        delims = "\n";
    } else if (data.find('\r') != CTempString::npos) {
        delims = "\r";
    }
    // A full buffer suggests that the input goes on, so its last line may be cut in the middle.
    bool filled = m_iTestDataSize == m_iTestBufferSize;
    if (!delims) {
        // Without a line end, the data is one line, but it is used only when the whole input
        // fitted; a cut line could mislead the testers.
        if (!filled  &&  !data.empty()) {
            m_TestLines.push_back(std::string(data));
        }
    } else {
        NStr::Split(data, delims, m_TestLines, kTokenize);
        // Drops the line that may be cut, unless it is the only one there is.
        if (filled  &&  m_TestLines.size() > 1) {
            m_TestLines.pop_back();
        }
    }
    return !m_TestLines.empty();
}

// Counts character classes over the sample for the ratio tests of FASTA and text ASN.1. The
// counters are added to and not reset here, so the valid flag must keep the loop from running
// twice on one object.
bool CFormatGuess::EnsureStats(void)
{
    if (m_bStatsAreValid) {
        return true;
    }
    if (!EnsureTestBuffer()) {
        return false;
    }
    const unsigned char* types = s_SymbolTypes();
    CTextLines lines(x_Data());
    while (!lines.AtEnd()) {
        CTempString line = lines.Next();
        if (line.empty()) {
            continue;
        }
        // A FASTA title holds free text. It goes into the letter and brace counts but not into the
        // sequence counts, where its words would blur the share of residues.
        bool defline = line[0] == '>';
        auto count = [&](unsigned char c) {
            unsigned char t = types[c];
            // Blanks count along with letters and digits, so this total measures how ordinary the
            // text looks, not how many letters it has.
            if (t & (fAlpha | fDigit | fSpace)) {
                ++m_iStatsCountAlNumChars;
            } else if (c == '{'  ||  c == '}') {
                ++m_iStatsCountBraces;
            }
            if (!defline) {
                if (!(t & fSpace)) ++m_iStatsCountData;
                if (t & fDNA_Main_Alphabet) ++m_iStatsCountDnaChars;
                if (t & fProtein_Alphabet) ++m_iStatsCountAaChars;
                if (t & fLineEnd) {
                    ++m_iStatsCountAlNumChars;
                    --m_iStatsCountData;
                }
            }
        };
        for (char c : line) count((unsigned char) c);
        // CTextLines strips the line end, so one newline is counted for each non-empty line,
        // whichever of the three forms ended it and even if the sample stops without one.
        count('\n');
    }
    m_bStatsAreValid = true;
    return true;
}


/////////////////////////////////////////////////////////////////////////////
// Signatures, markup and structured text

bool CFormatGuess::TestFormatZip(EMode)
{
    // The letters "PK" could open an ordinary text, so the two bytes after them must also form one
    // of four fixed pairs.
    if (!EnsureTestBuffer()  ||  m_iTestDataSize < 4) return false;
    const unsigned char* b = (const unsigned char*) m_pTestBuffer;
    if (b[0] != 'P'  ||  b[1] != 'K') return false;
    return (b[2] == 1 && b[3] == 2) || (b[2] == 3 && b[3] == 4)
        || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8);
}

bool CFormatGuess::TestFormatGZip(EMode)
{
    if (!EnsureTestBuffer()  ||  m_iTestDataSize < 2) return false;
    // Compared as unsigned bytes: where char is signed, 0x8B would be negative and the test could
    // not succeed.
    const unsigned char* b = (const unsigned char*) m_pTestBuffer;
    return b[0] == 0x1F  &&  b[1] == 0x8B;
}

bool CFormatGuess::TestFormatBZip2(EMode)
{
    if (!EnsureTestBuffer()  ||  m_iTestDataSize < 4) return false;
    const char* b = m_pTestBuffer;
    // The fourth byte must be a digit from 1 to 9, so "BZh0" and a text that merely starts with
    // "BZh" are refused.
    return b[0] == 'B'  &&  b[1] == 'Z'  &&  b[2] == 'h'  &&  b[3] >= '1'  &&  b[3] <= '9';
}

// Finds "LZO" at the very start or after one leading byte. In both places it must be followed by a
// zero byte or the end of the data, so a word such as "LZOabc" does not match.
bool CFormatGuess::TestFormatLzo(EMode)
{
    if (!EnsureTestBuffer()  ||  m_iTestDataSize < 3) return false;
    const char* b = m_pTestBuffer;
    std::int64_t n = m_iTestDataSize;
    if (b[0] == 'L'  &&  b[1] == 'Z') {
        return b[2] == 'O'  &&  (n == 3  ||  b[3] == '\0');
    }
    return n >= 4  &&  b[1] == 'L'  &&  b[2] == 'Z'  &&  b[3] == 'O'
        &&  (n == 4  ||  b[4] == '\0');
}

bool CFormatGuess::TestFormatHalvo(EMode)
{
    if (!EnsureTestBuffer()  ||  m_iTestDataSize < 16) return false;
    const unsigned char* b = (const unsigned char*) m_pTestBuffer;
    if (memcmp(b, "VORN.vzr", 8) != 0) return false;
    // The two arrays hold the same four bytes in opposite order, so a file passes whichever byte
    // order its writer used.
    static const unsigned char kBig[] = {0x05, 0x03, 0x19, 0x88};
    static const unsigned char kLittle[] = {0x88, 0x19, 0x03, 0x05};
    return memcmp(b + 8, kBig, 4) == 0  ||  memcmp(b + 8, kLittle, 4) == 0;
}

bool CFormatGuess::TestFormatBam(EMode)
{
    return false;
}

// A single byte that is neither graphic nor white space, other than 0x01, is enough. Because this
// accepts almost any binary data, it has to run after the signature checks in s_CheckOrder.
bool CFormatGuess::TestFormatBinaryAsn(EMode)
{
    if (!EnsureTestBuffer()) return false;
    for (std::int64_t i = 0; i < m_iTestDataSize; ++i) {
        unsigned char c = (unsigned char) m_pTestBuffer[i];
        if (!isgraph(c)  &&  !isspace(c)  &&  c != 0x01) return true;
    }
    return false;
}

// Looks past leading white space for an XML declaration or a DOCTYPE, both in any letter case, or
// for one known root tag, which must match exactly. A document that opens with some other tag is
// not recognized.
bool CFormatGuess::TestFormatXml(EMode)
{
    if (!EnsureTestBuffer()) return false;
    CTempString t = NStr::TruncateSpaces_Unsafe(x_Data(), NStr::eTrunc_Leading);
    if (t.size() <= 4) return false;
    if (s_StartsWithNocase(t, "<?XML")) return true;
    if (t.size() < 9) return false;
    if (s_StartsWithNocase(t, "<!DOCTYPE")) return true;
    if (t.size() < 16) return false;
    return s_StartsWith(t, "<Tovin4-request>");
}

// A line without tokens counts as a comment too, so the caller can skip blank lines with the same
// test.
bool CFormatGuess::IsAsnComment(const std::vector<CTempString>& fields)
{
    return fields.empty()  ||  s_StartsWith(fields[0], "--");
}

// Four fifths of the sample must be letters, digits, blanks or braces. Then the first line that is
// neither blank nor a comment decides: its second token must be "::=", as in "Name ::= {". Written
// without the blank, "Name::= {" fails.
bool CFormatGuess::TestFormatTextAsn(EMode)
{
    if (!EnsureStats()  ||  m_iTestDataSize == 0  ||  m_pTestBuffer[0] == '>') {
        return false;
    }
    double ratio = double(m_iStatsCountAlNumChars + m_iStatsCountBraces)
        / double(m_iTestDataSize);
    if (ratio < 0.8) return false;
    CTextLines lines(x_Data());
    while (!lines.AtEnd()) {
        std::vector<CTempString> tokens = s_Tokens(lines.Next(), " \t");
        if (IsAsnComment(tokens)) continue;
        return tokens.size() >= 2  &&  tokens[1] == "::=";
    }
    return false;
}

// Turns the conversion's exception into a plain false, so the JSON steps can probe tokens freely.
bool CFormatGuess::x_IsNumber(const std::string& token)
{
    try {
        NStr::StringToDouble(token, NStr::fS2N_PointOnly);
        return true;
    } catch (std::exception&) {
        return false;
    }
}

// Blank text passes; otherwise a single token that is not a number is enough to fail.
bool CFormatGuess::x_IsBlankOrNumbers(const std::string& text) const
{
    if (NStr::IsBlank(text)) return true;
    for (const CTempString& t : s_Tokens(text, " \r\t\n")) {
        if (!x_IsNumber(std::string(t))) return false;
    }
    return true;
}

// Expects leading white space to be gone already. An array may start with anything, but after '{'
// a quote must follow, so the empty object "{}" is refused.
bool CFormatGuess::x_CheckJsonStart(const std::string& text)
{
    if (text.empty()) return false;
    // an object opens with a key; an array with anything
    if (text[0] == '{') {
        size_t p = text.find_first_not_of("( \t\r\n", 1);
        return p != std::string::npos  &&  text[p] == '"';
    }
    return text[0] == '[';
}

// Finds the quote that really closes a string. An odd number of backslashes before a quote escapes
// it, while an even number are escaped backslashes: \" goes on, \\" ends the string. Gives npos
// when the data stops inside the string.
size_t CFormatGuess::x_FindNextJsonStringStop(const std::string& text,
                                              size_t from)
{
    size_t close = text.find('"', from);
    while (close != std::string::npos
           &&  s_GetPrecedingFslashCount(text, close) % 2 == 1) {
        close = text.find('"', close + 1);
    }
    return close;
}

// Fills limits with positions in turn, opening quote then closing quote: {"a":"b"} gives 1, 3, 5,
// 7. An odd count means that the last string was not closed.
void CFormatGuess::x_FindJsonStringLimits(const std::string& text,
                                          std::vector<size_t>& limits)
{
    limits.clear();
    size_t open = text.find('"');
    while (open != std::string::npos) {
        limits.push_back(open);
        size_t close = x_FindNextJsonStringStop(text, open + 1);
        if (close == std::string::npos) break;
        limits.push_back(close);
        open = text.find('"', close + 1);
    }
}

// Removes the strings together with their quotes, so that {"a":"b"} becomes {:}. The steps after
// it can then treat each remaining bracket, digit or word as JSON structure and not as content.
void CFormatGuess::x_StripJsonStrings(std::string& text)
{
    std::vector<size_t> limits;
    x_FindJsonStringLimits(text, limits);
    if (limits.empty()) return;
    // the data may end inside the last string
    if (limits.size() % 2) {
        // Supplies the missing quote and records its position directly. Searching for it again
        // could fail, as a backslash at the cut would make it look escaped.
        text += '"';
        limits.push_back(text.size() - 1);
    }
    std::string kept(text, 0, limits[0]);
    // Copies the stretch between one closing quote and the next opening one. In {"a":"b"} the
    // first pass takes 5 - 3 - 1 = 1 character, the colon.
    for (size_t i = 1; i + 1 < limits.size(); i += 2) {
        kept.append(text, limits[i] + 1, limits[i + 1] - limits[i] - 1);
    }
    kept.append(text, limits.back() + 1, std::string::npos);
    text.swap(kept);
}

// Deletes the characters in place and returns how many went, which the caller uses as a measure of
// structure.
size_t CFormatGuess::x_StripJsonPunctuation(std::string& text)
{
    size_t before = text.size();
    text.erase(std::remove(text.begin(), text.end(), '{'), text.end());
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) {
        return c == '}' || c == '[' || c == ']' || c == ':' || c == ',';
    }), text.end());
    return before - text.size();
}

// JSON has no parentheses outside strings, so one of them rules it out. At least four punctuation
// marks must then have been removed: {"a":1} has three and is refused, {"a":[1]} has five and
// passes. The text is changed even when the answer is false.
bool CFormatGuess::x_CheckStripJsonPunctuation(std::string& text)
{
    if (text.find_first_of("()") != std::string::npos) return false;
    return x_StripJsonPunctuation(text) > 3;
}

// Must run after the strings are stripped, or it would cut these words out of names and values.
void CFormatGuess::x_StripJsonKeywords(std::string& text)
{
    for (const char* kw : {"true", "false", "null"}) {
        NStr::ReplaceInPlace(text, kw, "");
    }
}

// Reduces the text to at most one leftover token. On success the text is blank or holds the last
// token if that was not a number; TestFormatJson then decides whether it is a value cut short.
bool CFormatGuess::x_CheckStripJsonNumbers(std::string& text)
{
    if (NStr::IsBlank(text)) return true;
    std::vector<CTempString> tokens = s_Tokens(text, " \r\t\n");
    std::string last;
    for (size_t i = 0; i < tokens.size(); ++i) {
        std::string tok(tokens[i]);
        if (!x_IsNumber(tok)) {
            // only a value cut by the end of the data may be left
            if (i + 1 != tokens.size()) return false;
            last = tok;
        }
    }
    // The tokens point into this text, so it may be overwritten only after the loop, and the
    // leftover had to be copied to last.
    text = last;
    return true;
}

// A digit completes a number that was cut after its exponent mark, sign or point: "1e" becomes
// "1e0" and "-" becomes "-0", which both convert.
bool CFormatGuess::x_IsTruncatedJsonNumber(const std::string& token)
{
    return x_IsNumber(token + "0");
}

bool CFormatGuess::x_IsTruncatedJsonKeyword(const std::string& token)
{
    // Whole keywords are already stripped, so the longest possible remainder is "fals". An empty
    // token would match any keyword, but the caller has tested for blank text before.
    if (token.size() > 4) return false;
    for (const char* kw : {"null", "true", "false"}) {
        if (strncmp(kw, token.c_str(), token.size()) == 0) return true;
    }
    return false;
}

bool CFormatGuess::TestFormatJson(EMode)
{
    if (!EnsureTestBuffer()) return false;
    // A copy, because the steps below erase from it and other testers still need the buffer. Their
    // order matters: strings go first, as they may contain brackets, digits and keywords, and the
    // check for a cut value comes last, when nothing else is left.
    std::string text(x_Data());
    if (NStr::IsBlank(text)) return false;
    NStr::TruncateSpacesInPlace(text, NStr::eTrunc_Leading);
    if (!x_CheckJsonStart(text)) return false;
    x_StripJsonStrings(text);
    if (!x_CheckStripJsonPunctuation(text)) return false;
    x_StripJsonKeywords(text);
    if (!x_CheckStripJsonNumbers(text)) return false;
    if (NStr::IsBlank(text)) return true;
    return x_IsTruncatedJsonNumber(text)  ||  x_IsTruncatedJsonKeyword(text);
}


/////////////////////////////////////////////////////////////////////////////
// Sequences, alignments and trees

CFormatGuess::ESequenceType
CFormatGuess::SequenceType(const char* str, std::uint32_t length,
                           ESTStrictness strictness)
{
    // A length of 0 means that str ends in a zero byte and is measured here; a piece of a longer
    // text must come with its length.
    if (length == 0) {
        length = std::uint32_t(strlen(str));
    }
    const unsigned char* types = s_SymbolTypes();
    // Each character is judged twice, once as nucleotide and once as protein, since the alphabets
    // overlap. Digits and blanks count as neither good nor bad. other collects letters outside the
    // protein alphabet, and bad_aa what is not a letter, gap or '*'.
    unsigned nuc = 0, ambig = 0, bad_nuc = 0, aa = 0, other = 0, bad_aa = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        unsigned char t = types[(unsigned char) str[i]];
        if (t & fDNA_Main_Alphabet) {
            ++nuc;
        } else if (t & fDNA_Ambig_Alphabet) {
            ++ambig;
        } else if (!(t & (fDigit | fSpace))) {
            ++bad_nuc;
        }
        if (t & fProtein_Alphabet) {
            ++aa;
        } else if (t & fAlpha) {
            ++other;
        } else if (!(t & (fDigit | fSpace))) {
            ++bad_aa;
        }
    }
    // The levels fall through from lax to default to strict, so a looser level accepts whatever a
    // stricter one would and more. Within a level nucleotide is asked first, because A, C, G and T
    // are amino acid letters as well.
    switch (strictness) {
    case eST_Lax:
        if (double(nuc) / length > 0.7) return eNucleotide;
        if (double(aa) / length > 0.7) return eProtein;
        // fall through
    case eST_Default:
        // Whole divisions set the limits. With 90 main letters, up to 10 others pass, as 90 / 9 =
        // 10. The second rule allows many ambiguity codes but few bad characters: 75 main and 25
        // ambiguous letters pass with 25 <= 75 / 3, and up to 100 / 19 = 5 of the doubtful ones
        // may be bad.
        if (bad_nuc + ambig <= nuc / 9
            ||  (bad_nuc + ambig <= nuc / 3  &&  bad_nuc <= (nuc + ambig) / 19)) {
            return eNucleotide;
        }
        if (bad_aa + other <= aa / 9) return eProtein;
        // fall through
    case eST_Strict:
        // One bad character is enough to fail here, while a limited share of ambiguity codes or
        // unusual letters is still allowed.
        if (bad_nuc == 0  &&  ambig <= nuc / 3) return eNucleotide;
        if (bad_aa == 0  &&  other <= aa / 9) return eProtein;
        return eUndefined;
    default:
        return eUndefined;
    }
}

// Moves the start of the view past blank lines and lines that begin with ';', '!' or '#'. The cut
// leaves the line end in front, and the next round trims it off. The view becomes empty if a
// comment runs to the end of the data.
void SkipCommentAndBlank(CTempString& text)
{
    for (;;) {
        text = NStr::TruncateSpaces_Unsafe(text, NStr::eTrunc_Leading);
        if (text.empty()  ||  (text[0] != ';'  &&  text[0] != '!'  &&  text[0] != '#')) {
            return;
        }
        size_t eol = text.find_first_of("\r\n", 1);
        text = eol == CTempString::npos ? CTempString() : text.substr(eol);
    }
}

// After leading comments the first character must be '>'. More than 91 percent of the counted
// sequence characters must then fit the DNA or the protein alphabet. Checking the data size before
// dividing keeps an empty sample out of the ratio.
bool CFormatGuess::TestFormatFasta(EMode)
{
    if (!EnsureStats()) return false;
    CTempString view = x_Data();
    SkipCommentAndBlank(view);
    if (m_iTestDataSize == 0  ||  view.empty()  ||  view[0] != '>') return false;
    double r = double(m_iStatsCountAlNumChars) / double(m_iTestDataSize);
    // No sequence was counted, as when the sample holds nothing but title lines. Then a '|' must
    // stand within the first eleven bytes, as in ">gi|123", where it is at offset 3.
    if (m_iStatsCountData == 0) {
        if (r < 0.75) return false;
        const char* bar = strchr(m_pTestBuffer, '|');
        return bar  &&  bar - m_pTestBuffer <= 10;
    }
    if (r < 0.8) return false;
    return double(m_iStatsCountDnaChars) / m_iStatsCountData > 0.91
        ||  double(m_iStatsCountAaChars) / m_iStatsCountData > 0.91;
}

// A blank line passes too, so TestFormatCLUSTAL tests for blank separately where the difference
// matters.
bool CFormatGuess::x_LooksLikeCLUSTALConservedInfo(const std::string& line) const
{
    for (char c : line) {
        if (!isspace((unsigned char) c)  &&  c != '*'  &&  c != '.'  &&  c != ':') {
            return false;
        }
    }
    return true;
}

// A row is a name, a piece of sequence and perhaps a residue count. The outputs are set only on
// success, and seg_length includes gaps, because the rows of a block must agree in columns and not
// in residues.
bool CFormatGuess::x_TryProcessCLUSTALSeqData(const std::string& line,
                                              std::string& id,
                                              size_t& seg_length) const
{
    std::vector<CTempString> tokens = s_Tokens(line, " \t");
    if (tokens.size() != 2  &&  tokens.size() != 3) return false;
    unsigned count = 0;
    if (tokens.size() == 3) {
        // Text that is no number converts to 0 instead of throwing, so the check below refuses it
        // along with a real zero.
        count = NStr::StringToUInt(tokens[2], NStr::fS2N_NoThrow);
        if (count == 0) return false;
    }
    const CTempString& seq = tokens[1];
    if (SequenceType(seq.data(), std::uint32_t(seq.size()), eST_Strict) == eUndefined) {
        return false;
    }
    if (tokens.size() == 3) {
        // Gaps are not residues: "AC-GT" has four, so a count of 4 or more is fine and 3 is
        // refused.
        size_t residues = seq.size() - std::count(seq.begin(), seq.end(), '-');
        if (residues > count) return false;
    }
    id = std::string(tokens[0]);
    seg_length = seq.size();
    return true;
}

// Walks the raw buffer and not m_TestLines, because blank lines end a block and the shared split
// drops them. A block needs two or more rows of equal width, at most 60 columns, each with its own
// name.
bool CFormatGuess::TestFormatCLUSTAL(void)
{
    if (!EnsureTestBuffer()) return false;
    bool filled = m_iTestDataSize == m_iTestBufferSize;
    CTextLines lines(x_Data());
    bool in_block = false;
    size_t block_lines = 0, block_columns = 0;
    std::vector<std::string> names;
    bool answer = false;
    while (!lines.AtEnd()) {
        std::string line(lines.Next());
        if (filled  &&  lines.AtEnd()) break;          // may be cut
        if (line.size() > 6  &&  line.compare(0, 7, "CLUSTAL") == 0) continue;
        bool blank = NStr::IsBlank(line);
        // A blank line or a line of conservation marks closes the current block. Such marks before
        // any row, or a block of a single row, rule the format out.
        if (blank  ||  x_LooksLikeCLUSTALConservedInfo(line)) {
            if (!in_block) {
                if (blank) continue;
                return false;
            }
            if (block_lines <= 1) return false;
            in_block = false;
            block_lines = 0;
            names.clear();
            continue;
        }
        std::string id;
        size_t columns = 0;
        if (!x_TryProcessCLUSTALSeqData(line, id, columns)  ||  columns > 60) {
            return false;
        }
        if (in_block) {
            if (columns != block_columns
                ||  std::find(names.begin(), names.end(), id) != names.end()) {
                return false;
            }
            // Two matching rows are the least evidence that counts; single rows alone leave the
            // answer false.
            answer = true;
        }
        names.push_back(id);
        block_columns = columns;
        ++block_lines;
        in_block = true;
    }
    return answer;
}

// Takes CLUSTAL blocks or a "#NEXUS" line. The Newick tester runs earlier and claims NEXUS files
// in which it finds a tree block, so the others are left for this one.
bool CFormatGuess::TestFormatAlignment(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    if (TestFormatCLUSTAL()) return true;
    for (const std::string& line : m_TestLines) {
        if (line.find("#NEXUS") != std::string::npos) return true;
    }
    return false;
}

// First builds a plain copy of the tree: comments and branch lengths go, and a quoted label
// becomes 'A', since all of them may hold brackets or commas. "('x,y':0.1,b:2);" becomes "(A,b);".
// Then it checks the nesting. The sample may be cut anywhere, so open brackets at the end are
// accepted.
bool CFormatGuess::IsSampleNewick(const std::string& sample)
{
    std::string s = NStr::TruncateSpaces(sample);
    if (s.empty()  ||  s[0] != '(') return false;
    std::string t;
    t.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '[') {                       // comment
            size_t end = s.find(']', i + 1);
            // The sample ends inside the comment, so the part before it is judged alone.
            if (end == std::string::npos) break;
            i = end;
        } else if (c == '\'') {               // quoted label
            size_t end = s.find('\'', i + 1);
            t += 'A';
            if (end == std::string::npos) break;
            i = end;
        } else if (c == ':') {                // branch length
            size_t j = i + 1;
            if (j < s.size()  &&  (s[j] == '+'  ||  s[j] == '-')) ++j;
            while (j < s.size()  &&  isdigit((unsigned char) s[j])) ++j;
            if (j < s.size()  &&  s[j] == '.') {
                ++j;
                while (j < s.size()  &&  isdigit((unsigned char) s[j])) ++j;
            }
            // The loop adds one to i, so it is set to the last character of the number. An
            // exponent is not consumed, but its characters have no effect on the nesting check.
            i = j - 1;
        } else {
            t += c;
        }
    }
    if (t.empty()  ||  t[0] != '(') return false;
    int depth = 1;
    for (size_t i = 1; i < t.size(); ++i) {
        char c = t[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A closing bracket with nothing open cannot come from a cut at the end, so it is a
            // real mismatch. The same goes for a comma outside the brackets below.
            if (depth == 0) return false;
            --depth;
        } else if (c == ',') {
            if (depth == 0) return false;
        }
    }
    return true;
}

// Brackets are refused; after the first colon only digits with an optional fraction may follow.
// "a:1.5" and "a:" pass, "a:-1" and "a:1:2" do not.
bool CFormatGuess::IsLabelNewick(const std::string& label)
{
    if (label.find_first_of("[]") != std::string::npos) return false;
    size_t colon = label.find(':');
    if (colon == std::string::npos) return true;
    size_t i = colon + 1;
    while (i < label.size()  &&  isdigit((unsigned char) label[i])) ++i;
    if (i < label.size()  &&  label[i] == '.') {
        ++i;
        while (i < label.size()  &&  isdigit((unsigned char) label[i])) ++i;
    }
    return i == label.size();
}

bool CFormatGuess::TestFormatNewick(EMode)
{
    // Covers a comment-only sample, for which there is no buffer, and a tree on one line longer
    // than the buffer, for which there are no lines. Up to 8096 bytes are read and taken as a
    // single line, and testers that run later see this sample instead.
    if (!m_pTestBuffer  ||  !EnsureSplitLines()) {
        delete[] m_pTestBuffer;
        m_pTestBuffer = new char[8097];
        m_Stream.read(m_pTestBuffer, 8096);
        m_iTestDataSize = m_Stream.gcount();
        m_iTestBufferSize = 8096;
        m_pTestBuffer[m_iTestDataSize] = '\0';
        x_PushBack(m_pTestBuffer, size_t(m_iTestDataSize));
        m_TestLines.push_back(m_pTestBuffer);
        m_bSplitDone = true;
    }
    bool nexus = false;
    for (const std::string& line : m_TestLines) {
        if (line.find("#NEXUS") != std::string::npos) {
            nexus = true;
            break;
        }
    }
    if (nexus) {
        // The tree block may lie far beyond the test buffer.  Everything
        // scanned goes back to the stream, so the caller loses no data.
        const size_t kChunk = 16384;
        std::string scanned;
        // Keeps the last 12 characters of the data so far, the length of "begin trees;", so that
        // the phrase is found when it straddles two chunks. It starts as blanks, which match
        // nothing.
        std::string carry(12, ' ');
        std::unique_ptr<char[]> chunk(new char[kChunk]);
        bool found = false;
        // Stops after 32768 chunks of 16384 bytes, that is 512 MB, which bounds both the time and
        // the memory held in scanned.
        for (int i = 0; i < 32768  &&  !found; ++i) {
            m_Stream.read(chunk.get(), kChunk);
            size_t n = size_t(m_Stream.gcount());
            if (n) {
                scanned.append(chunk.get(), n);
                std::string hay = carry + std::string(chunk.get(), strnlen(chunk.get(), n));
                if (NStr::FindNoCase(hay, "begin trees;") != std::string::npos) {
                    found = true;
                    break;
                }
                carry = hay.size() >= 12 ? hay.substr(hay.size() - 12) : hay;
            }
            if (!m_Stream.good()) break;
        }
        // Everything read goes back in one piece and in its original order, whether or not the
        // block was found.
        x_PushBack(scanned.data(), scanned.size());
        return found;
    }
    // Reads the start of the stream again, because the kept lines have lost their line ends and
    // may lack the last line. The array has one byte more than is read, for the closing zero.
    char sample[8192];
    m_Stream.read(sample, 8191);
    size_t n = size_t(m_Stream.gcount());
    // Done before the check for no data, so that the stream state is cleared in that case as well.
    x_PushBack(sample, n);
    if (n == 0) return false;
    sample[n] = '\0';
    return IsSampleNewick(sample);
}

// Expects a lower triangle under a line with a single number: row k holds a name and k - 1
// distances. "3", "A", "B 0.1", "C 0.2 0.3" gives 1, 2 and 3 tokens and passes. The name itself is
// not examined.
bool CFormatGuess::TestFormatDistanceMatrix(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    auto it = m_TestLines.begin();
    std::vector<CTempString> tokens = s_Tokens(*it, " \t");
    if (tokens.size() != 1) return false;
    for (char c : tokens[0]) {
        if (!isdigit((unsigned char) c)) return false;
    }
    size_t k = 1;
    for (++it; it != m_TestLines.end(); ++it, ++k) {
        tokens = s_Tokens(*it, " \t");
        // The last row may have another number of tokens, as it can be cut or incomplete, but its
        // distances must still be scores.
        bool last = std::next(it) == m_TestLines.end();
        if (tokens.size() != k  &&  !last) return false;
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (!s_IsScore(tokens[i])) return false;
        }
    }
    return true;
}

// Skips a leading position number and then wants blocks of ten residues with one blank between
// them. The 45 characters checked cover four full blocks and the first letter of a fifth; shorter
// lines are refused.
bool CFormatGuess::IsLineFlatFileSequence(const std::string& line)
{
    size_t pos = line.find_first_not_of("0123456789 \t");
    if (pos == std::string::npos  ||  pos + 45 >= line.size()) return false;
    for (size_t i = 0; i < 45; ++i) {
        char c = line[pos + i];
        // True at 10, 21, 32 and 43, the blanks between the blocks.
        if (i % 11 == 10) {
            if (!isspace((unsigned char) c)) return false;
        } else if (!isalpha((unsigned char) c)  &&  c != '-'  &&  c != '*') {
            return false;
        }
    }
    return true;
}

bool CFormatGuess::TestFormatFlatFileSequence(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    for (const std::string& line : m_TestLines) {
        if (!IsLineFlatFileSequence(line)) return false;
    }
    return true;
}

// Accepts a line starting with the word "DNA", or "AS" followed by two non-negative numbers. The
// conversion gives -1 for anything else, and the size check must come before t[1] and t[2] are
// used.
bool CFormatGuess::IsLinePhrapId(const std::string& line)
{
    std::vector<CTempString> t = s_Tokens(line, " \t");
    if (t.empty()) return false;
    if (t[0] == "DNA") return true;
    return t[0] == "AS"  &&  t.size() >= 3
        &&  NStr::StringToNonNegativeInt(t[1]) != -1
        &&  NStr::StringToNonNegativeInt(t[2]) != -1;
}

bool CFormatGuess::TestFormatPhrapAce(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    for (const std::string& line : m_TestLines) {
        if (IsLinePhrapId(line)) return true;
    }
    return false;
}

bool CFormatGuess::TestFormatFiveColFeatureTable(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    // The first non-empty line settles it. The blank after the word is part of the match, so a
    // sequence titled ">Feature1" is left to the FASTA tester, which runs later.
    for (const std::string& line : m_TestLines) {
        if (line.empty()) continue;
        return line.compare(0, 9, ">Feature ") == 0
            ||  line.compare(0, 10, ">Features ") == 0;
    }
    return true;
}

bool CFormatGuess::TestFormatSnpMarkers(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    for (const std::string& line : m_TestLines) {
        int a, b, c;
        // A tab in a sscanf format matches any run of white space, so the numbers may be separated
        // by blanks as well. One such line is enough.
        if (sscanf(line.c_str(), "rs%d\t%d\t%d", &a, &b, &c) == 3) return true;
    }
    return false;
}

// Needs m_TestLines to be filled and tests one delimiter set. The first data line fixes the number
// of columns, at least two, and the following ones must agree. Three agreeing lines are the
// minimum.
bool CFormatGuess::x_TestTableDelimiter(const std::string& delims)
{
    auto it = m_TestLines.begin();
    size_t n = m_TestLines.size();
    // Longer samples may open with headings that have other columns: two lines are passed over
    // from seven lines on, one with exactly six, none below that.
    size_t skip = n >= 7 ? 2 : (n == 6 ? 1 : 0);
    std::advance(it, skip);
    bool filled = m_iTestDataSize == m_iTestBufferSize;
    size_t columns = 0, matched = 0;
    for (; it != m_TestLines.end(); ++it) {
        const std::string& line = *it;
        if (line.empty()  ||  line[0] == '#'  ||  line[0] == ';') continue;
        size_t count = s_Tokens(line, delims.c_str()).size();
        bool last = std::next(it) == m_TestLines.end();
        if (columns == 0) {
            if (count < 2  ||  last) return false;
            columns = count;
            matched = 1;
            continue;
        }
        if (count == columns) {
            ++matched;
        } else if (last  &&  filled) {
            break;
        } else {
            return false;
        }
    }
    return matched > 2;
}

bool CFormatGuess::TestFormatTable(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()  ||  !IsAsciiText()) return false;
    // The delimiters are tried one after the other, and the first that gives a steady column count
    // is enough.
    for (const char* d : {" ", " \t", "\t", ",", "|"}) {
        if (x_TestTableDelimiter(d)) return true;
    }
    return false;
}


/////////////////////////////////////////////////////////////////////////////
// Feature and track annotation texts

namespace {

// The length check comes first, so an empty token is refused before its first character is read.
bool s_IsOneOf(const CTempString& t, const char* set)
{
    return t.size() == 1  &&  strchr(set, t[0]) != 0;
}

// Removes one sign before the digit test. A lone sign leaves nothing and fails; "-0" passes.
bool s_IsSigned(const CTempString& t)
{
    if (!t.empty()  &&  (t[0] == '+'  ||  t[0] == '-')) {
        return s_IsUnsigned(CTempString(t.data() + 1, t.size() - 1));
    }
    return s_IsUnsigned(t);
}

bool s_Contains(const CTempString& t, const char* what)
{
    return t.find(what) != CTempString::npos;
}

// Columns 3 to 7 shared by the GFF family; `strands` the accepted strands.
bool s_GffColumns(const std::vector<CTempString>& t, const char* strands)
{
    // Reads up to t[7], so callers must make sure of at least eight tokens first. The score may be
    // "." through s_IsScore, but the two positions must be real numbers.
    return s_IsUnsigned(t[3])  &&  s_IsUnsigned(t[4])  &&  s_IsScore(t[5])
        &&  s_IsOneOf(t[6], strands)  &&  s_IsOneOf(t[7], ".0123");
}

} // namespace

// Splitting on blanks also breaks up the attributes, so a line may have far more than nine tokens,
// and t[8] is just the first word of them. That word must hold one of the two keys.
bool CFormatGuess::IsLineGtf(const std::string& line)
{
    std::vector<CTempString> t = s_Tokens(line, " \t");
    return t.size() >= 9  &&  s_GffColumns(t, ".+-")
        &&  (s_Contains(t[8], "gene_id")  ||  s_Contains(t[8], "transcript_id"));
}

// Allows at most nine tokens, so a line whose attributes contain blanks is refused here.
bool CFormatGuess::IsLineGff2(const std::string& line)
{
    std::vector<CTempString> t = s_Tokens(line, " \t");
    return (t.size() == 8  ||  t.size() == 9)  &&  s_GffColumns(t, ".+-");
}

// Differs from the other two in accepting '?' as strand. The ninth column must hold a known key or
// be a single character such as ".".
bool CFormatGuess::IsLineGff3(const std::string& line)
{
    std::vector<CTempString> t = s_Tokens(line, " \t");
    if (t.size() < 9  ||  !s_GffColumns(t, ".+-?")) return false;
    if (t[8].size() == 1) return true;
    for (const char* k : {"ID", "Parent", "Target", "Name", "Alias", "Note", "Dbxref", "Xref"}) {
        if (s_Contains(t[8], k)) return true;
    }
    return false;
}

bool CFormatGuess::IsLineGvf(const std::string& line)
{
    static const char* const kTypes[] = {
        "snv", "cnv", "copy_number_variation", "gain", "copy_number_gain", "loss",
        "copy_number_loss", "loss_of_heterozygosity", "complex", "complex_substitution",
        "complex_sequence_alteration", "indel", "insertion", "inversion", "substitution",
        "deletion", "duplication", "translocation", "upd", "uniparental_disomy",
        "maternal_uniparental_disomy", "paternal_uniparental_disomy", "tandom_duplication",
        "structural_variation", "sequence_alteration"
    };
    std::vector<CTempString> t = s_Tokens(line, " \t");
    if (t.size() < 9  ||  !s_GffColumns(t, ".+-")) return false;
    bool known = false;
    for (const char* k : kTypes) {
        // With equal lengths the comparison covers the whole word, so "gain" does not match a
        // longer type that starts the same way.
        if (t[2].size() == strlen(k)  &&  strncasecmp(t[2].data(), k, t[2].size()) == 0) {
            known = true;
            break;
        }
    }
    return known  &&  s_Contains(t[8], "ID=")  &&  s_Contains(t[8], "Variant_seq=");
}

// Cuts off eight fields by hand and keeps the remainder whole, because the checks below look at
// all the attributes and not just their first word. Each blank or tab ends a field, so two in a
// row give an empty one.
bool CFormatGuess::IsLineAugustus(const std::string& line)
{
    std::string fields[8];
    std::string rest = line;
    for (int i = 0; i < 8; ++i) {
        size_t p = rest.find_first_of(" \t");
        if (p == std::string::npos) return false;
        fields[i] = rest.substr(0, p);
        rest = rest.substr(p + 1);
    }
    if (!s_IsUnsigned(fields[3])  ||  !s_IsUnsigned(fields[4])  ||  !s_IsScore(fields[5])
        ||  !s_IsOneOf(fields[6], "+-.?")  ||  !s_IsOneOf(fields[7], ".0123")  ||  rest.empty()) {
        return false;
    }
    // Gene and transcript rows carry a bare name such as "g1", without ';' or blanks. Other rows
    // must name both a transcript and a gene.
    if (fields[2] == "gene"  ||  fields[2] == "transcript") {
        return rest.find_first_of("; ") == std::string::npos;
    }
    return rest.find("transcript_id") != std::string::npos
        &&  rest.find("gene_id") != std::string::npos;
}

namespace {
// Tells s_GffWalk which header lines may settle the question before the data lines are checked.
enum EGffHeader { eHeaderNone, eHeaderGff3, eHeaderGvf, eHeaderAugustus };
} // namespace

// The line walk of the GFF family.
static bool s_GffWalk(const std::list<std::string>& lines, EGffHeader header,
                      bool (*is_line)(const std::string&))
{
    // Counts accepted data lines. While it is zero the walk is still in the header, where version,
    // browser and track lines get special treatment.
    size_t count = 0;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            // A version 3 line in the header is proof for GFF3 and counts against Augustus. For
            // the other kinds it is passed over as a comment.
            if (count == 0  &&  line.compare(0, 15, "##gff-version 3") == 0) {
                if (header == eHeaderGff3) return true;
                if (header == eHeaderAugustus) return false;
            }
            if (header == eHeaderGvf  &&  line.compare(0, 13, "##gvf-version") == 0) {
                return true;
            }
            continue;
        }
        if (count == 0  &&  (line.compare(0, 8, "browser ") == 0
                             ||  line.compare(0, 6, "track ") == 0)) {
            if (header == eHeaderAugustus) return false;
            continue;
        }
        // One data line of the wrong shape rules the format out, and the final check demands at
        // least one good line, so comments alone prove nothing.
        if (!is_line(line)) return false;
        ++count;
    }
    return count > 0;
}

bool CFormatGuess::TestFormatGtf(EMode)
{
    return EnsureTestBuffer()  &&  EnsureSplitLines()
        &&  s_GffWalk(m_TestLines, eHeaderNone, IsLineGtf);
}

bool CFormatGuess::TestFormatGff2(EMode)
{
    return EnsureTestBuffer()  &&  EnsureSplitLines()
        &&  s_GffWalk(m_TestLines, eHeaderNone, IsLineGff2);
}

bool CFormatGuess::TestFormatGff3(EMode)
{
    return EnsureTestBuffer()  &&  EnsureSplitLines()
        &&  s_GffWalk(m_TestLines, eHeaderGff3, IsLineGff3);
}

// The "##gff-version 3" line is skipped in this mode, so the walk goes on to a "##gvf-version"
// line or, without one, to the data lines.
bool CFormatGuess::TestFormatGvf(EMode)
{
    return EnsureTestBuffer()  &&  EnsureSplitLines()
        &&  s_GffWalk(m_TestLines, eHeaderGvf, IsLineGvf);
}

bool CFormatGuess::TestFormatAugustus(EMode)
{
    return EnsureTestBuffer()  &&  EnsureSplitLines()
        &&  s_GffWalk(m_TestLines, eHeaderAugustus, IsLineAugustus);
}

// Accepts lines of 3 to 12 columns, the same number throughout. In addition there must be a track
// line or at least one row with numbers in the second and third columns, so a heading row among
// the data does no harm.
bool CFormatGuess::TestFormatBed(EMode)
{
    if (!EnsureStats()  ||  !EnsureSplitLines()) return false;
    bool track = false, data = false;
    size_t columns = 0;
    for (const std::string& raw : m_TestLines) {
        std::string line = NStr::TruncateSpaces(raw);
        if (line.empty()) continue;
        if (line.compare(0, 4, "chr ") == 0  ||  line.compare(0, 4, "Chr ") == 0
            ||  line.compare(0, 4, "CHR ") == 0) {
            // Joins a chromosome name written in two parts: "chr 1 100 200" becomes "chr1 100
            // 200", which has the three columns expected.
            line.erase(3, 1);
        }
        if (line.size() > 4  &&  line.compare(0, 5, "track") == 0) {
            track = true;
            continue;
        }
        if ((line.size() > 6  &&  line.compare(0, 7, "browser") == 0)  ||  line[0] == '#') {
            continue;
        }
        std::vector<CTempString> t = s_Tokens(line, " \t");
        if (t.size() < 3  ||  t.size() > 12  ||  (columns  &&  t.size() != columns)) {
            return false;
        }
        if (s_IsUnsigned(t[1])  &&  s_IsUnsigned(t[2])) {
            data = true;
        }
        columns = t.size();
    }
    return track  ||  data;
}

// Unlike TestFormatBed, which stops at 12 columns, this wants exactly 15 on each data line, with
// whole numbers in five of them and a strand of '+' or '-'. Track and browser lines do not count
// as data.
bool CFormatGuess::TestFormatBed15(EMode)
{
    if (!EnsureStats()  ||  !EnsureSplitLines()) return false;
    size_t count = 0;
    for (const std::string& line : m_TestLines) {
        if (NStr::IsBlank(line)) continue;
        if ((line.size() > 4  &&  line.compare(0, 5, "track") == 0)
            ||  (line.size() > 6  &&  line.compare(0, 7, "browser") == 0)
            ||  line[0] == '#') {
            continue;
        }
        std::vector<CTempString> t = s_Tokens(line, " \t");
        if (t.size() != 15) return false;
        for (int i : {1, 2, 4, 6, 7}) {
            if (!s_IsUnsigned(t[i])) return false;
        }
        CTempString strand = NStr::TruncateSpaces_Unsafe(t[5]);
        if (strand != "+"  &&  strand != "-") return false;
        ++count;
    }
    return count > 0;
}

// One declaration line anywhere in the sample is enough. A track line must name a wiggle or
// bedGraph type; a plain one is left to the BED testers, which come later in s_CheckOrder.
bool CFormatGuess::TestFormatWiggle(EMode)
{
    if (!EnsureStats()  ||  !EnsureSplitLines()) return false;
    for (const std::string& line : m_TestLines) {
        if (line.size() < 5) continue;
        if (line.compare(0, 5, "track") == 0
            &&  (s_Contains(line, "type=wiggle_0")  ||  s_Contains(line, "type=bedGraph"))) {
            return true;
        }
        if (line.size() > 8  &&  line.compare(0, 9, "fixedStep") == 0
            &&  s_Contains(line, "chrom=")  &&  s_Contains(line, "start=")) {
            return true;
        }
        if (line.size() > 11  &&  line.compare(0, 12, "variableStep") == 0
            &&  s_Contains(line, "chrom=")) {
            return true;
        }
    }
    return false;
}

bool CFormatGuess::TestFormatVcf(EMode)
{
    if (!EnsureStats()  ||  !EnsureSplitLines()) return false;
    for (const std::string& line : m_TestLines) {
        // The 17 characters stop before the version number, so the version does not matter.
        if (line.compare(0, 17, "##fileformat=VCFv") == 0) return true;
    }
    return false;
}

// Each search starts where the previous word was found, so the words may have any text between
// them but may not change places.
static bool s_ContainsInOrder(const std::string& line, std::initializer_list<const char*> words)
{
    size_t pos = 0;
    for (const char* w : words) {
        pos = line.find(w, pos);
        if (pos == std::string::npos) return false;
    }
    return true;
}

// Checks the number of columns before indexing, then the numeric ones and the strand, which is '+'
// or 'C'.
bool CFormatGuess::IsLineRmo(const std::string& line)
{
    std::vector<CTempString> t = s_Tokens(line, " \t");
    return t.size() >= 14  &&  s_IsUnsigned(t[0])  &&  s_IsScore(t[1])  &&  s_IsScore(t[2])
        &&  s_IsScore(t[3])  &&  s_IsUnsigned(t[5])  &&  s_IsUnsigned(t[6])
        &&  (t[8] == "+"  ||  t[8] == "C");
}

// The first non-blank line and the one right after it must hold the two rows of column titles,
// with at least one more line below. The trimming changes m_TestLines, so testers that run later
// see the trimmed text.
bool CFormatGuess::IsInputRepeatMaskerWithHeader(void)
{
    // the kept lines are trimmed in place
    auto it = m_TestLines.begin();
    for (; it != m_TestLines.end(); ++it) {
        NStr::TruncateSpacesInPlace(*it);
        if (!it->empty()) break;
    }
    if (it == m_TestLines.end()
        ||  !s_ContainsInOrder(*it, {"SW", "perc", "query", "position", "matching"})) {
        return false;
    }
    ++it;
    if (it == m_TestLines.end()) return false;
    NStr::TruncateSpacesInPlace(*it);
    return s_ContainsInOrder(*it, {"score", "div.", "del.", "ins.", "sequence"})
        &&  std::next(it) != m_TestLines.end();
}

// Without titles there is nothing else to go by, so each non-blank line has to look like a data
// row.
bool CFormatGuess::IsInputRepeatMaskerWithoutHeader(void)
{
    for (const std::string& line : m_TestLines) {
        std::string t = NStr::TruncateSpaces(line);
        if (!t.empty()  &&  !IsLineRmo(t)) return false;
    }
    return true;
}

bool CFormatGuess::TestFormatRepeatMasker(EMode)
{
    if (!EnsureStats()  ||  !EnsureSplitLines()) return false;
    return IsInputRepeatMaskerWithHeader()  ||  IsInputRepeatMaskerWithoutHeader();
}

// Five columns: a name, start, end, frame and score, where the three whole numbers may carry a
// sign.
bool CFormatGuess::IsLineGlimmer3(const std::string& line)
{
    std::vector<CTempString> t = s_Tokens(line, " \t");
    if (t.size() != 5  ||  !s_IsSigned(t[1])  ||  !s_IsSigned(t[2])  ||  !s_IsSigned(t[3])
        ||  !s_IsScore(t[4])) {
        return false;
    }
    // The conversion gives 0 both for a real zero and for a failure such as overflow, which
    // s_IsSigned does not catch. errno tells them apart and must be cleared first, as an old error
    // could still be set.
    errno = 0;
    int frame = NStr::StringToInt(t[3], NStr::fS2N_NoThrow);
    if (frame == 0  &&  errno) return false;
    return frame >= -3  &&  frame <= 3;
}

// A '>' line must come first and be followed by rows. FASTA also starts with '>', which is why
// this tester stands before it in s_CheckOrder.
bool CFormatGuess::TestFormatGlimmer3(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    auto it = m_TestLines.begin();
    if (it->empty()  ||  (*it)[0] != '>'  ||  m_TestLines.size() < 2) return false;
    for (++it; it != m_TestLines.end(); ++it) {
        if (!IsLineGlimmer3(*it)) return false;
    }
    return true;
}

// Text after '#' is ignored, and a line with nothing else passes. A type of 'N' marks a gap row
// with a length in the sixth column; other types need exactly nine columns with two numbers and a
// strand at the end.
bool CFormatGuess::IsLineAgp(const std::string& raw)
{
    std::string line = NStr::TruncateSpaces(raw.substr(0, raw.find('#')));
    if (line.empty()) return true;
    std::vector<CTempString> t = s_Tokens(line, " \t");
    if (t.size() < 8) return false;
    for (int i : {1, 2, 3}) {
        std::string n(t[i]);
        // Replaces a leading minus by a digit, so "-5" is tested as "15" and negative numbers
        // pass.
        if (n.size() > 1  &&  n[0] == '-') n[0] = '1';
        if (NStr::StringToNonNegativeInt(n) == -1) return false;
    }
    if (!s_IsOneOf(t[4], "ADFGPNOW")) return false;
    if (t[4] == "N") {
        return NStr::StringToNonNegativeInt(t[5]) != -1;
    }
    return NStr::StringToNonNegativeInt(t[6]) != -1  &&  NStr::StringToNonNegativeInt(t[7]) != -1
        &&  t.size() == 9  &&  s_IsOneOf(t[8], "+-");
}

bool CFormatGuess::TestFormatAgp(EMode)
{
    if (!EnsureTestBuffer()  ||  !EnsureSplitLines()) return false;
    for (const std::string& line : m_TestLines) {
        // An exception while a line is parsed means "not AGP" and must not end the whole guess.
        try {
            if (!IsLineAgp(line)) return false;
        } catch (std::exception&) {
            return false;
        }
    }
    return true;
}

// Steps through the text one part at a time: a first letter or digit, a colon, a type letter, a
// dot, then another letter or digit. "AB1:g.5A>C" reaches state 2 at the colon, 3 at 'g', 4 at the
// dot and 5 at '5'. What follows is not checked.
bool CFormatGuess::IsLineHgvs(const std::string& line)
{
    if (line.empty()) return false;
    int state = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = (unsigned char) line[i];
        switch (state) {
        case 0: if (isalnum(c)) state = 1; break;
        case 1: if (c == ':') state = 2; break;
        case 2:
            // strchr also finds the closing zero of its string, so a zero byte in the line has to
            // be refused separately.
            if (!strchr("cgmnpr", c)  ||  c == 0) return false;
            // "mt" is a type of two letters; the second one is skipped here so that the dot is
            // expected next.
            if (c == 'm'  &&  i + 1 < line.size()  &&  line[i + 1] == 't') ++i;
            state = 3;
            break;
        case 3: if (c != '.') return false; state = 4; break;
        case 4: if (isalnum(c)) state = 5; break;
        default: break;
        }
    }
    return state == 5;
}

bool CFormatGuess::TestFormatHgvs(EMode)
{
    // Without usable lines, as with one long line that fills the buffer, up to 1024 bytes are read
    // again and taken as a single line. The shared buffer is replaced, so testers that run later
    // work on this shorter sample.
    if (!EnsureStats()  ||  !EnsureSplitLines()) {
        delete[] m_pTestBuffer;
        m_pTestBuffer = new char[1025];
        m_Stream.read(m_pTestBuffer, 1024);
        m_iTestDataSize = m_Stream.gcount();
        m_iTestBufferSize = 1024;
        m_pTestBuffer[m_iTestDataSize] = '\0';
        x_PushBack(m_pTestBuffer, size_t(m_iTestDataSize));
        m_TestLines.clear();
        m_TestLines.push_back(m_pTestBuffer);
        m_bSplitDone = true;
    }
    // Blank lines and comments are passed over. The others must all match, and at least one has to
    // be there.
    size_t count = 0;
    for (const std::string& line : m_TestLines) {
        if (line.empty()  ||  line[0] == '#') continue;
        if (!IsLineHgvs(line)) return false;
        ++count;
    }
    return count > 0;
}

} // namespace vorn
