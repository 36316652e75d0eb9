// Definition lines split into ids, range and title; generated ids.

#include <objtools/readers/fasta_reader_utils.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace vorn {
namespace objects {

namespace {

// Compares against six fixed characters, so the answer does not change with the locale as that of
// std::isspace can.
bool s_IsWhite(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Where char is signed, a byte such as 0xC3 would compare as negative and fail the > 0x20 tests in
// ParseDefline. It would also be an invalid argument for std::isalnum.
unsigned char s_Byte(char ch)
{
    return static_cast<unsigned char>(ch);
}

bool s_IsAsciiLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Length of the run at the end of `text` of characters `pred` accepts.
template<class TPred>
size_t s_TrailingRun(const std::string& text, TPred pred)
{
    // Counts back from the last character and stops at the first one refused. For "id_ACGT" with
    // s_IsNucChar the run is 4, ended by the underscore.
    size_t run = 0;
    for (auto it = text.rbegin(); it != text.rend() && pred(*it); ++it) {
        ++run;
    }
    return run;
}

bool s_IsNucChar(char ch)
{
    // strchr also matches the zero byte that ends its search string, so a zero character has to be
    // ruled out by the second test.
    return std::strchr("ACGTNacgt", ch) != nullptr && ch != '\0';
}

const CSeq_id::TParseFlags kDeflineParse = CSeq_id::fParse_Lenient |
    CSeq_id::fParse_LocalIfValid | CSeq_id::fParse_LocalAnyText;

CSeq_id::TParseFlags s_ParseFlags(std::uint32_t fasta_flags)
{
    // 0x400: bare accessions are accepted.
    return (fasta_flags & 0x400) ? (kDeflineParse | CSeq_id::fParse_BareAccession)
                                 : kDeflineParse;
}

std::string s_TooLongMessage(const std::string& id_string, std::uint32_t line,
                             std::uint32_t max_length)
{
    return "CFastaReader: Near line " + std::to_string(line)
        + ", the sequence ID is too long.  Its length is "
        + std::to_string(id_string.size()) + " but the max length allowed is "
        + std::to_string(max_length)
        + ".  Please find and correct all sequence IDs that are too long.";
}

// These four are bits of fastaFlags. The readerFlags word is a separate set, whose bits 1 and 2
// are tested in x_ProcessIDs and ParseIDs.
const std::uint32_t fProteinByDefault    = 0x2;
const std::uint32_t fNucleotideByDefault = 0x1;
const std::uint32_t fDeflineAsTitle      = 0x8;
const std::uint32_t fFirstCharIdCheck    = 0x800000;

} // namespace


// Builds a local id from the number and the fixed affixes. With no prefix and no suffix the id is
// an integer; with either one it is a string, so prefix "seq", number 7 and an empty suffix give
// "seq7".
CRef<CSeq_id> CSeqIdGenerator::x_Make(std::int64_t number) const
{
    CRef<CSeq_id> id(new CSeq_id);
    // Only the low 32 bits of the counter reach the id: 4294967297 becomes 1, so ids repeat once
    // the counter has run through 2^32 values.
    const std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    if (m_Prefix.empty() && m_Suffix.empty()) {
        id->SetLocal().SetId(low);
    } else {
        std::string text;
        text.reserve(128);
        text += m_Prefix;
        text += std::to_string(low);
        text += m_Suffix;
        id->SetLocal().SetStr(text);
    }
    return id;
}

// The definition line plays no part in the id. With advance, fetch_add returns the value before
// the increment, so a counter at 5 yields 5 and is left at 6. Without it, repeated calls give the
// same id.
CRef<CSeq_id> CSeqIdGenerator::GenerateID(const std::string&, bool advance)
{
    return x_Make(advance ? m_Counter.fetch_add(1) : m_Counter.load());
}

CRef<CSeq_id> CSeqIdGenerator::GenerateID(bool advance)
{
    return GenerateID(std::string(), advance);
}

CRef<CSeq_id> CSeqIdGenerator::GenerateID(void) const
{
    return x_Make(m_Counter.load());
}


CRef<CSeq_id> CFastaIdHandler::GenerateID(bool unique)
{
    return GenerateID(std::string(), unique);
}

// Draws ids until one is not in m_PreviousIds, or takes the first one when unique is false. The
// returned id is not entered in m_PreviousIds here.
CRef<CSeq_id> CFastaIdHandler::GenerateID(const std::string& defline, bool unique)
{
    for (;;) {
        // The generator must advance on each pass; without that a taken id would come back
        // unchanged and the loop would not end.
        CRef<CSeq_id> id = m_IdGenerator->GenerateID(defline, true);
        if (!unique || m_PreviousIds.count(CSeq_id_Handle::GetHandle(*id)) == 0) {
            return id;
        }
    }
}


// Takes the line apart from left to right: '>', blanks, id token with an optional range at its
// end, blanks, title. The token goes through ParseRange first and x_ProcessIDs second, so the id
// parser does not see the range text. Ids and titles are appended to the caller's lists.
void CFastaDeflineReader::ParseDefline(const std::string& defline,
                                       const SDeflineParseInfo& info,
                                       const TIgnoredProblems&, TIds& ids, bool& has_range,
                                       TSeqPos& range_start, TSeqPos& range_end,
                                       TSeqTitles& titles, ILineErrorListener* listener)
{
    has_range = false;
    const size_t len = defline.size();
    // This test comes before the check for '>', so an empty line, or one with only blanks after
    // its first character, returns quietly with no ids and no titles.
    if (len <= 1 || std::all_of(defline.begin() + 1, defline.end(), s_IsWhite)) {
        return;
    }
    if (defline[0] != '>') {
        throw CObjReaderParseException(DIAG_COMPILE_INFO, 0, CObjReaderParseException::eFormat,
                                       "Invalid defline. First character is not '>'", 0);
    }
    size_t pos = 1;
    // The test above proved that a character other than a blank follows, so pos stops inside the
    // string and defline[pos] below is a valid read.
    while (pos < len && s_IsWhite(defline[pos])) {
        ++pos;
    }
    // With fDeflineAsTitle set, no id is looked for and the text from here on becomes the title.
    if (!(info.fastaFlags & fDeflineAsTitle)) {
        // The id token; a "[" may open a title modifier that ends it.
        size_t end = pos;
        if (s_Byte(defline[pos]) > 0x20) {
            size_t i = pos;
            while (i < len && s_Byte(defline[i]) > 0x20) {
                if (defline[i] != '[') {
                    ++i;
                    continue;
                }
                // The bound is an index into the whole line, not a distance from the "[". The
                // lookahead accepts letters, digits, '-', '_' and blanks while it searches for a
                // '='.
                const size_t window = std::min<size_t>(len - 1, 30);
                size_t blank = std::string::npos;
                size_t j = i + 1;
                bool ends_here = false;
                for (; j < window; ++j) {
                    const char ch = defline[j];
                    if (s_Byte(ch) <= 0x20) {
                        if (blank == std::string::npos) {
                            blank = j;
                        }
                    } else if (ch == '=') {
                        ends_here = true;
                        break;
                    } else if (!std::isalnum(s_Byte(ch)) && ch != '-' && ch != '_') {
                        break;
                    }
                }
                // The loop leaves defline[window] unread, so a '=' there is tested here. In
                // ">seq1[organism=Homo sapiens]" the '=' at index 14 ends the token at index 5,
                // giving the id "seq1" and a title that begins with "[organism".
                if (ends_here || (j < len && defline[j] == '=')) {
                    break;   // the token ends before the "["
                }
                // No '=' followed, so the bracket belongs to the id, and the token ends at the
                // first blank seen after it.
                if (blank != std::string::npos) {
                    i = blank;
                    break;
                }
                i = j + 1;
            }
            // The step past the lookahead can overshoot: for ">ab[" of length 4, j is 4 and i
            // becomes 5, which is cut back to 4.
            end = std::min(i, len);
        }
        const std::string token = defline.substr(pos, end - pos);
        // The result is the length of the range text at the end of the token, or 0 for none.
        // "chr1:101-200" gives 8, which leaves "chr1" as the id.
        const size_t range_len = ParseRange(token, range_start, range_end, listener);
        const std::string id_text = token.substr(0, token.size() - range_len);
        // Reached with nothing left when the token is all range, such as ":5-9", or when a control
        // character stands where the id should start.
        if (NStr::IsBlank(id_text)) {
            throw CObjReaderParseException(DIAG_COMPILE_INFO, 0,
                                           CObjReaderParseException::eFormat,
                                           "Unable to locate sequence id in definition line", 0);
        }
        x_ProcessIDs(id_text, info, ids, listener);
        has_range = range_len != 0;
        if (end >= len) {
            return;
        }
        pos = end;
    }
    while (pos < len && s_IsWhite(defline[pos])) {
        ++pos;
    }
    if (pos < len) {
        // The title ends at the first byte below 0x20, so a tab or a line end cuts it. Bytes above
        // 0x7F are kept because s_Byte makes them large.
        size_t stop = pos;
        while (stop < len && s_Byte(defline[stop]) >= 0x20) {
            ++stop;
        }
        titles.emplace_back(defline.substr(pos, stop - pos), info.lineNumber);
    }
}

// Reads the token from its right end, so that colons and digits within the id do not matter.
// Returns the length of the range text including its colon, or 0 when there is none. Results are
// 0-based: "chr1:101-200" gives 100 and 199. An empty token leaves both outputs untouched; other
// refused tokens leave them at 0.
size_t CFastaDeflineReader::ParseRange(const CTempString& token, TSeqPos& start,
                                       TSeqPos& end, ILineErrorListener*)
{
    const size_t n = token.size();
    if (n == 0) {
        return 0;
    }
    start = end = 0;
    if (n == 1) {
        if (token[0] == ':') {
            // A lone colon is a range of length 1 whose two positions are the largest TSeqPos
            // value, made by wrapping below zero.
            start = end = TSeqPos(0) - 1;
            return 1;
        }
        return 0;
    }
    // Positions are 1-based: a 0, or a number past 32 bits, is no range.
    std::uint64_t start_val = 0, end_val = 0, mult = 1;
    bool reading_start = false;
    size_t stop = 0;
    // Digits arrive lowest first, so mult holds the place value of the next one. It returns to 1
    // at the '-', which is why mult == 1 means that no digit has been read for the current number.
    // Index 0 is not visited; the test after the loop covers a colon there.
    for (size_t k = n - 1; k >= 1; --k) {
        const char ch = token[k];
        if (ch >= '0' && ch <= '9') {
            // Ten digits are accepted and an eleventh is refused, so a sum stays below 10^10 and
            // cannot overflow 64 bits. The 32-bit limit is applied later.
            if (mult > 1000000000ULL) {
                return 0;
            }
            (reading_start ? start_val : end_val) += std::uint64_t(ch - '0') * mult;
            mult *= 10;
        } else if (ch == '-' && !reading_start) {
            if (mult == 1) {
                return 0;
            }
            reading_start = true;
            mult = 1;
        } else if (ch == ':' && reading_start) {
            if (mult == 1) {
                return 0;
            }
            stop = k;
            break;
        } else if (ch == 'c' && reading_start && mult > 1 && token[k - 1] == ':') {
            if (end_val > start_val || end_val == 0 || start_val > 0xFFFFFFFFULL) {
                return 0;
            }
            start = TSeqPos(start_val - 1);
            end = TSeqPos(end_val - 1);
            return n - (k - 1);
        } else {
            return 0;
        }
    }
    // When the loop ran out without finding a colon, stop is still 0 and token[0] is checked here.
    // Start needs no 32-bit test of its own because it is no larger than end, and a start of 0
    // would wrap in the subtraction below.
    if (start_val > end_val || token[stop] != ':' || start_val == 0
        || end_val > 0xFFFFFFFFULL) {
        return 0;
    }
    start = TSeqPos(start_val - 1);
    end = TSeqPos(end_val - 1);
    return n - stop;
}

// The strict path used by ParseDefline: an id that cannot be built or is not valid raises an
// exception, where ParseIDs returns a bool. Warnings and the length error go through the listener,
// which may let reading go on.
void CFastaDeflineReader::x_ProcessIDs(const std::string& id_string,
                                       const SDeflineParseInfo& info, TIds& ids,
                                       ILineErrorListener* listener)
{
    x_CheckForExcessiveSeqDataInID(id_string, info, listener);
    // With this bit the whole text becomes one local id: commas and bars are kept, and neither the
    // id parser nor the length check is run.
    if (info.readerFlags & 2) {
        if (!x_IsValidLocalID(id_string, info.fastaFlags)) {
            throw CObjReaderParseException(DIAG_COMPILE_INFO, 0,
                                           CObjReaderParseException::eFormat,
                                           "'" + id_string + "' is not a valid local ID", 0);
        }
        ids.push_back(CRef<CSeq_id>(new CSeq_id(CSeq_id::e_Local, id_string)));
        return;
    }
    std::string text = id_string;
    // Only text without a bar is changed, so "a,b" becomes "a_b" while a comma inside a
    // bar-separated id stays as it is.
    if (text.find(',') != std::string::npos && text.find('|') == std::string::npos) {
        x_PostWarning(listener, info.lineNumber,
                      "CFastaReader: Near line " + std::to_string(info.lineNumber)
                      + ", the sequence id string contains 'comma' symbol, which has been "
                        "replaced with 'underscore' symbol. Please correct the sequence id "
                        "string.");
        std::replace(text.begin(), text.end(), ',', '_');
    }
    CSeq_id::ParseIDs(ids, text, s_ParseFlags(info.fastaFlags));
    // Ids whose text is blank are dropped before the emptiness test, so a parse that gave only
    // such ids is reported as no ids at all.
    ids.remove_if([](const CRef<CSeq_id>& id) {
        return NStr::IsBlank(id->GetSeqIdString(false));
    });
    if (ids.empty()) {
        throw CObjReaderParseException(DIAG_COMPILE_INFO, 0, CObjReaderParseException::eNoIDs,
                                       "Could not construct seq-id from '" + id_string + "'",
                                       0);
    }
    // Done before the local id check, so ids converted from numbers are checked as well.
    if (info.readerFlags & 1) {
        x_ConvertNumericToLocal(ids);
    }
    for (const auto& id : ids) {
        if (id->IsLocal() && !x_IsValidLocalID(*id, info.fastaFlags)) {
            std::string label;
            id->GetLabel(&label, CSeq_id::eLabelType_Content);
            throw CObjReaderParseException(DIAG_COMPILE_INFO, 0,
                                           CObjReaderParseException::eInvalidID,
                                           "'" + label + "' is not a valid local ID", 0);
        }
    }
    // The ids are already in the list at this point. If the listener accepts the error they stay
    // there; otherwise x_PostError throws.
    if (x_ExceedsMaxLength(id_string, info.maxIdLength)) {
        x_PostError(listener, info.lineNumber,
                    s_TooLongMessage(id_string, info.lineNumber, info.maxIdLength),
                    CObjReaderParseException::eIDTooLong);
    }
}

// The lenient counterpart of x_ProcessIDs: parser exceptions are caught, and a false result
// rejects the text. GeneralParsingError in the ignored list silences the comma warning and the
// length error, but does not alter the returned value.
bool CFastaDeflineReader::ParseIDs(const std::string& id_string,
                                   const SDeflineParseInfo& info,
                                   const TIgnoredProblems& ignored, TIds& ids,
                                   ILineErrorListener* listener)
{
    if (id_string.empty()) {
        return false;
    }
    // Unlike the same branch in x_ProcessIDs, this one accepts the text without a local id check.
    if (info.readerFlags & 2) {
        ids.push_back(CRef<CSeq_id>(new CSeq_id(CSeq_id::e_Local, id_string)));
        return true;
    }
    const bool ignore_general =
        std::find(ignored.begin(), ignored.end(), ILineError::eProblem_GeneralParsingError)
        != ignored.end();
    size_t parsed = 0;
    if (id_string.find(',') != std::string::npos && id_string.find('|') == std::string::npos) {
        std::string text = id_string;
        std::replace(text.begin(), text.end(), ',', '_');
        bool failed = false;
        try {
            parsed = CSeq_id::ParseIDs(ids, text, s_ParseFlags(info.fastaFlags));
        } catch (const CSeqIdException&) {
            parsed = 0;
            failed = true;
        }
        if (!failed && !ignore_general) {
            x_PostWarning(listener, info.lineNumber,
                          "CFastaReader: Near line " + std::to_string(info.lineNumber)
                          + ", the sequence contains 'comma' symbol and replaced with "
                            "'underscore' symbol. Please find and correct the sequence id.");
        }
    } else {
        try {
            parsed = CSeq_id::ParseIDs(ids, id_string, s_ParseFlags(info.fastaFlags));
        } catch (const CSeqIdException&) {
            parsed = 0;
        }
    }
    if (info.readerFlags & 1) {
        x_ConvertNumericToLocal(ids);
    }
    // Only a parse that gave exactly one id is checked further. A parse that threw counts as 0 and
    // also returns true, so true does not promise that ids holds anything.
    if (parsed != 1) {
        return true;
    }
    if (ids.front()->IsLocal() && !x_IsValidLocalID(*ids.front(), info.fastaFlags)) {
        ids.clear();
        return false;
    }
    if (x_ExceedsMaxLength(id_string, info.maxIdLength)) {
        if (!ignore_general) {
            x_PostError(listener, info.lineNumber,
                        s_TooLongMessage(id_string, info.lineNumber, info.maxIdLength),
                        CObjReaderParseException::eIDTooLong);
        }
        // An overlong id is still accepted unless it ends like sequence data, for instance in more
        // than 20 nucleotide letters.
        return !x_ExcessiveSeqDataInTitle(id_string, info.fastaFlags);
    }
    return true;
}

void CFastaDeflineReader::x_CheckForExcessiveSeqDataInID(const std::string& id_string,
                                                         const SDeflineParseInfo& info,
                                                         ILineErrorListener* listener)
{
    // Each default switches off the test for the other kind of residue. A run of exactly 20
    // nucleotides or 50 letters is still tolerated.
    if (!(info.fastaFlags & fProteinByDefault)) {
        const size_t run = s_TrailingRun(id_string, s_IsNucChar);
        if (id_string.size() > 20 && run > 20) {
            x_PostWarning(listener, info.lineNumber,
                          "Fasta Reader: sequence id ends with " + std::to_string(run)
                          + " valid nucleotide characters. "
                            " Was the sequence accidentally placed in the definition line?",
                          ILineError::eProblem_UnexpectedNucleotides);
            // Leaves after the first warning, because a long nucleotide tail is made of letters
            // and could be reported again as amino acids.
            return;
        }
    }
    if (info.fastaFlags & fNucleotideByDefault) {
        return;
    }
    const size_t run = s_TrailingRun(id_string, s_IsAsciiLetter);
    if (id_string.size() > 50 && run > 50) {
        x_PostWarning(listener, info.lineNumber,
                      "Fasta Reader: sequence id ends with " + std::to_string(run)
                      + " valid amino-acid characters. "
                        " Was the sequence accidentally placed in the definition line?",
                      ILineError::eProblem_UnexpectedAminoAcids);
    }
}

bool CFastaDeflineReader::x_ExcessiveSeqDataInTitle(const std::string& title,
                                                    std::uint32_t fasta_flags)
{
    if (fasta_flags & fProteinByDefault) {
        return false;
    }
    if (title.size() > 20 && s_TrailingRun(title, s_IsNucChar) > 20) {
        return true;
    }
    return title.size() > 50 && s_TrailingRun(title, s_IsAsciiLetter) > 50;
}

bool CFastaDeflineReader::x_ExceedsMaxLength(const std::string& id_string,
                                             std::uint32_t max_length)
{
    // Only the part after the last bar is measured: "gb|ABC123" counts as 6, not 9. A length equal
    // to the maximum passes.
    size_t bar = id_string.rfind('|');
    size_t last = bar == std::string::npos ? id_string.size() : id_string.size() - bar - 1;
    return last > max_length;
}

bool CFastaDeflineReader::x_IsValidLocalID(const CTempString& id_string,
                                           std::uint32_t fasta_flags)
{
    // With fFirstCharIdCheck only the first character is validated, so later characters may be
    // ones the full check refuses.
    if (fasta_flags & fFirstCharIdCheck) {
        return CSeq_id::IsValidLocalID(id_string.substr(0, std::min<size_t>(1, id_string.size())));
    }
    return CSeq_id::IsValidLocalID(id_string);
}

bool CFastaDeflineReader::x_IsValidLocalID(const CSeq_id& id, std::uint32_t fasta_flags)
{
    std::string label;
    id.GetLabel(&label, CSeq_id::eLabelType_Content);
    return x_IsValidLocalID(label, fasta_flags);
}

void CFastaDeflineReader::x_ConvertNumericToLocal(TIds& ids)
{
    for (auto& id : ids) {
        if (id->IsGi()) {
            // The number is copied out first, since SetLocal switches the id to another kind and
            // the gi is gone after that. The local id is a string, not an integer.
            const std::string text = std::to_string(id->GetGi());
            id->SetLocal().SetStr(text);
        }
    }
}

namespace {

// The reporting routines differ only in severity and problem, and in
// whether an unheard warning goes to the diagnostic stream.
void s_Report(ILineErrorListener* listener, EDiagSev severity, std::uint32_t line,
              const std::string& message, ILineError::EProblem problem,
              CObjReaderParseException::EErrCode code)
{
    std::unique_ptr<CObjReaderLineException> err(CObjReaderLineException::Create(
        severity, line, message, problem, std::string(), std::string(), std::string(),
        std::string(), code));
    // Without a listener, a warning goes to the diagnostic stream and reading continues, while an
    // error falls through to the throw below.
    if (!listener && severity == eDiag_Warning) {
        ERR_POST_XX(1431, 1, Warning << err->Message());
        return;
    }
    // A listener that returns false asks for a stop, so even a warning then turns into an
    // exception.
    if (!listener || !listener->PutError(*err)) {
        throw CObjReaderParseException(DIAG_COMPILE_INFO, 0, code, message, line, severity);
    }
}

} // namespace

void CFastaDeflineReader::x_PostWarning(ILineErrorListener* listener, std::uint32_t line,
                                        const std::string& message,
                                        ILineError::EProblem problem,
                                        CObjReaderParseException::EErrCode code)
{
    s_Report(listener, eDiag_Warning, line, message, problem, code);
}

void CFastaDeflineReader::x_PostError(ILineErrorListener* listener, std::uint32_t line,
                                      const std::string& message,
                                      CObjReaderParseException::EErrCode code)
{
    s_Report(listener, eDiag_Error, line, message, ILineError::eProblem_GeneralParsingError,
             code);
}

} // namespace objects
} // namespace vorn
