/// @file readfeat.cpp
/// Five-column feature tables: line syntax, positions and locations.

#include "readfeat_imp.hpp"
#include "amino_acid_names.hpp"

#include <objtools/readers/read_util.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <corelib/vorndiag.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/RNA_qual.hpp>
#include <objects/seqfeat/RNA_qual_set.hpp>
#include <objects/seqfeat/Gen_code_table.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/seq_loc_from_string.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/iterator.hpp>

#include <list>
#include <set>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <memory>

namespace vorn {
namespace objects {

namespace {

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Works on a view: the result points into the same characters as the argument, so the underlying
// text must outlive it. The same holds for TrimEnd and Trim.
CTempString TrimStart(CTempString s)
{
    size_t i = 0;
    while (i < s.size() && IsWhite(s[i])) {
        ++i;
    }
    return s.substr(i);
}

CTempString TrimEnd(CTempString s)
{
    size_t n = s.size();
    while (n > 0 && IsWhite(s[n - 1])) {
        --n;
    }
    return s.substr(0, n);
}

CTempString Trim(CTempString s) { return TrimEnd(TrimStart(s)); }

// The end of b is tested before its character is compared, so a longer a cannot run past the
// terminator. The final test refuses an a that is only the beginning of b.
bool EqualNocase(CTempString a, const char* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || std::tolower(static_cast<unsigned char>(a[i])) !=
                                std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return b[i] == '\0';
}

// A decimal number with an optional sign and nothing else; false on overflow.
bool StrictLong(CTempString text, long& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    unsigned long magnitude = 0;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign, and LONG_MIN can still be read.
    const unsigned long limit = negative
        ? static_cast<unsigned long>(LONG_MAX) + 1UL : static_cast<unsigned long>(LONG_MAX);
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        unsigned long digit = static_cast<unsigned long>(c - '0');
        // Tests before multiplying, so the product cannot overflow. With a limit of 127, a
        // magnitude of 12 and the digit 8, (127 - 8) / 10 is 11, which is less than 12, and 128 is
        // refused.
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done on the unsigned value, where wrapping is defined. Negating a signed
    // copy of the largest magnitude would overflow.
    value = negative ? static_cast<long>(0UL - magnitude) : static_cast<long>(magnitude);
    return true;
}

// The leading run of digits; false when it does not fit.
bool LeadingLong(CTempString text, long& value)
{
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
        ++n;
    }
    // Reads "12abc" as 12. No sign is accepted here, and text without a leading digit fails before
    // StrictLong is called.
    return n > 0 && StrictLong(text.substr(0, n), value);
}

// Returns a reference to a shared empty string for a column that the line does not have, so
// callers need not check how many tokens there are.
const std::string& TokenOrEmpty(const CFeature_table_reader_imp::TTokens& tokens, size_t i)
{
    static const std::string kEmpty;
    return i < tokens.size() ? tokens[i] : kEmpty;
}

// A 1-based position turned 0-based with the offset; false when the result
// does not fit a position.
bool ShiftPosition(long one_based, int offset, int& result)
{
    long value = one_based - 1;
    if (value > INT_MAX) {
        return false;
    }
    long shifted = value + offset;
    if (shifted > INT_MAX) {
        return false;
    }
    result = static_cast<int>(shifted);
    return true;
}

} // namespace


CFeature_table_reader_imp::CFeature_table_reader_imp(ILineReader* reader,
                                                     unsigned int line_number,
                                                     ILineErrorListener* listener)
    : m_Reader(reader),
      m_LineNumber(line_number),
      m_Listener(listener),
      m_NeedPointStrandFix(false)
{
}


// Recognizes ">Feature id name", ignoring case in the word and blanks around the parts. For
// ">Feature lcl|a  Table 1" the id is "lcl|a" and the name "Table 1". A header without an id also
// returns true but leaves seqid empty, so callers have to test seqid separately.
bool CFeature_table_reader_imp::ParseInitialFeatureLine(const CTempString& line_arg,
                                                        std::string& seqid,
                                                        std::string& annotname)
{
    // Cleared before the first test, so a false result never leaves values from an earlier header
    // behind.
    seqid.clear();
    annotname.clear();
    CTempString line = Trim(line_arg);
    if (line.empty() || line[0] != '>') {
        return false;
    }
    line = TrimStart(line.substr(1));
    if (line.size() < 7 || !EqualNocase(line.substr(0, 7), "Feature")) {
        return false;
    }
    // Only a space ends the word, so "Features" and "Feature\tid" both stay
    // in the word.
    size_t pos = line.find(' ', 7);
    CTempString rest = pos == CTempString::npos ? CTempString() : line.substr(pos);
    rest = TrimStart(rest);
    size_t space = rest.find(' ');
    if (space == CTempString::npos) {
        seqid = std::string(rest);
        return true;
    }
    seqid = std::string(rest.substr(0, space));
    // The name keeps its inner blanks and loses only the spaces at both ends.
    CTempString name = rest.substr(space);
    size_t b = 0;
    while (b < name.size() && name[b] == ' ') {
        ++b;
    }
    size_t e = name.size();
    while (e > b && name[e - 1] == ' ') {
        --e;
    }
    annotname = std::string(name.substr(b, e - b));
    return true;
}


// Two kinds of line count: one that begins with at least 67 equals signs, and one that begins with
// a blank and a message level. The prefixes are matched with their leading blank and in upper
// case, so the line must be passed untrimmed.
bool CFeature_table_reader_imp::x_IsWebComment(CTempString line) const
{
    if (line.size() <= 5) {
        return false;
    }
    static const size_t kRuleLength = 67;
    if (line.size() >= kRuleLength) {
        size_t i = 0;
        while (i < kRuleLength && line[i] == '=') {
            ++i;
        }
        if (i == kRuleLength) {
            return true;
        }
    }
    static const char* const kPrefixes[] = {" INFO:", " WARNING:", " ERROR:"};
    for (const char* prefix : kPrefixes) {
        CTempString p(prefix);
        if (line.size() >= p.size() && line.substr(0, p.size()) == p) {
            return true;
        }
    }
    return false;
}


// Reads "[offset=1000]", with blanks allowed around each part and the word in either case. Offset
// changes only on success, so a malformed command leaves the previous offset in force.
bool CFeature_table_reader_imp::x_TryToParseOffset(const CTempString& line, int& offset) const
{
    size_t eq = line.find('=');
    if (eq == CTempString::npos) {
        return false;
    }
    CTempString word = Trim(line.substr(0, eq));
    if (!word.empty() && word[0] == '[') {
        word = TrimStart(word.substr(1));
    }
    if (!EqualNocase(word, "offset")) {
        return false;
    }
    CTempString value = Trim(line.substr(eq + 1));
    // The closing bracket is required, while the opening one was optional above.
    if (value.empty() || value[value.size() - 1] != ']') {
        return false;
    }
    value = TrimEnd(value.substr(0, value.size() - 1));
    long number = 0;
    // The number is read as a long, so its range has to be checked before it is narrowed to int.
    if (!StrictLong(value, number) || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    offset = static_cast<int>(number);
    return true;
}


// Splits at white space but keeps fixed columns: 0 start, 1 stop, 2 feature, 3 qualifier, 4 value,
// 5 strand. A line that begins with white space is a qualifier line; one that does not is an
// interval line.
void CFeature_table_reader_imp::x_TokenizeLenient(const CTempString& line,
                                                  TTokens& tokens) const
{
    tokens.clear();
    if (line.empty()) {
        return;
    }
    auto word_end = [&line](size_t from) {
        while (from < line.size() && !IsWhite(line[from])) {
            ++from;
        }
        return from;
    };
    auto skip_white = [&line](size_t from) {
        while (from < line.size() && IsWhite(line[from])) {
            ++from;
        }
        return from;
    };
    if (IsWhite(line[0])) {
        size_t start = skip_white(0);
        if (start == line.size()) {
            return;
        }
        // Three empty columns stand in for start, stop and feature, which puts the qualifier name
        // at index 3.
        tokens.resize(3);
        size_t end = word_end(start);
        tokens.push_back(std::string(line.substr(start, end - start)));
        size_t value = skip_white(end);
        if (value < line.size()) {
            // The rest of the line is one value, inner blanks included, so a note of several words
            // stays whole.
            tokens.push_back(std::string(Trim(line.substr(value))));
        }
        return;
    }
    tokens.resize(3);
    size_t pos = 0;
    // Missing words become empty strings. "10 20" gives a start and a stop with an empty feature
    // name, which is how a further interval of the current feature looks.
    for (size_t i = 0; i < 3; ++i) {
        pos = skip_white(pos);
        size_t end = word_end(pos);
        tokens[i] = std::string(line.substr(pos, end - pos));
        pos = end;
    }
    pos = skip_white(pos);
    if (pos < line.size()) {
        size_t end = word_end(pos);
        // A fourth word on an interval line is the strand. Growing to five columns first leaves
        // qualifier and value empty and puts the strand at index 5, where x_ParseFeatureTableLine
        // looks for it.
        tokens.resize(5);
        tokens.push_back(std::string(line.substr(pos, end - pos)));
    }
}


// Splits at tabs only, and trims each column. Two tabs in a row give an empty column, but a tab at
// the end of the line adds none: "a", tab, tab, "b" makes the three tokens "a", "" and "b".
void CFeature_table_reader_imp::x_TokenizeStrict(const CTempString& line,
                                                 TTokens& tokens) const
{
    tokens.clear();
    size_t pos = 0;
    for (;;) {
        while (pos < line.size() && line[pos] == ' ') {
            ++pos;
        }
        if (pos >= line.size()) {
            return;
        }
        size_t tab = line.find('\t', pos);
        size_t end = tab == CTempString::npos ? line.size() : tab;
        tokens.push_back(std::string(Trim(line.substr(pos, end - pos))));
        if (tab == CTempString::npos) {
            return;
        }
        pos = tab + 1;
    }
}


// Turns one line into its parts. Positions come back 0-based with the offset added, or both as -1
// when they are absent or bad. The result is false only for an empty line or a bracket command, so
// the caller must look at the positions to learn whether an interval was read.
bool CFeature_table_reader_imp::x_ParseFeatureTableLine(
    const CTempString& line, int* startP, int* stopP, bool* partial5P, bool* partial3P,
    bool* isPointP, bool* isMinusStrandP, std::string* featP, std::string* qualP,
    std::string* valP, int offset)
{
    if (line.empty() || line[0] == '[') {
        return false;
    }
    TTokens tokens;
    x_TokenizeLenient(line, tokens);
    std::string start_text(Trim(TokenOrEmpty(tokens, 0)));
    std::string stop_text(Trim(TokenOrEmpty(tokens, 1)));
    std::string feat(Trim(TokenOrEmpty(tokens, 2)));
    std::string qual(Trim(TokenOrEmpty(tokens, 3)));
    std::string val(Trim(TokenOrEmpty(tokens, 4)));
    std::string strand(Trim(TokenOrEmpty(tokens, 5)));
    // One pair of enclosing quotes is removed. The length test keeps a value that is a single
    // quote character from being cut twice.
    if (val.size() > 1 && val.front() == '"' && val.back() == '"') {
        val = val.substr(1, val.size() - 2);
    }

    bool partial5 = false, partial3 = false, is_point = false, minus = false;
    long start_number = 0, stop_number = 0;
    if (!start_text.empty()) {
        // The marks around the numbers must go before the number is read: "<" on the start marks a
        // partial 5' end, "^" after the start a point between two bases, and ">" on the stop a
        // partial 3' end.
        if (start_text[0] == '<') {
            start_text.erase(0, 1);
            partial5 = true;
        }
        if (start_text.size() > 1 && start_text.back() == '^') {
            start_text.pop_back();
            is_point = true;
        }
        start_number = x_StringToLongNoThrow(start_text, feat, qual,
                                             ILineError::eProblem_BadFeatureInterval);
    }
    if (!stop_text.empty()) {
        if (stop_text[0] == '>') {
            stop_text.erase(0, 1);
            partial3 = true;
        }
        stop_number = x_StringToLongNoThrow(stop_text, feat, qual,
                                            ILineError::eProblem_BadFeatureInterval);
    }

    int start = -1, stop = -1;
    // Input positions count from 1, so zero, negative and unreadable numbers all fail here and
    // leave both results at -1.
    if (!stop_text.empty() && start_number >= 1 && stop_number >= 1) {
        // A position that does not fit, alone or with the offset, is bad.
        int s0 = 0, s1 = 0;
        if (ShiftPosition(start_number, 0, s0) && ShiftPosition(stop_number, 0, s1)) {
            if (strand == "minus" || strand == "-" || strand == "complement") {
                minus = true;
                // A minus strand is carried by the order of the positions, with start the larger.
                // "100 200 gene minus" gives 199 and 99, the same as "200 100 gene" without a
                // strand word.
                if (s0 < s1) {
                    std::swap(s0, s1);
                }
            }
            // The sum is formed in long and checked at both ends, because a negative offset can
            // push a position below zero just as a large one can push it past INT_MAX.
            long a = static_cast<long>(s0) + offset;
            long b = static_cast<long>(s1) + offset;
            if (a >= 0 && a <= INT_MAX && b >= 0 && b <= INT_MAX) {
                start = static_cast<int>(a);
                stop = static_cast<int>(b);
            } else {
                // The strand word is dropped together with the positions it belonged to.
                minus = false;
            }
        }
    }
    // Looks at the raw columns, not the stripped texts, so that a column holding nothing but a
    // mark such as "<" is still reported. On a qualifier line both columns are empty and nothing
    // is reported.
    bool start_given = !TokenOrEmpty(tokens, 0).empty();
    bool stop_given = !TokenOrEmpty(tokens, 1).empty();
    if ((start_given && start < 0) || (stop_given && stop < 0)) {
        x_ProcessMsg(ILineError::eProblem_FeatureBadStartStop, eDiag_Error, feat);
    }

    *startP = start;
    *stopP = stop;
    *partial5P = partial5;
    *partial3P = partial3;
    *isPointP = is_point;
    *isMinusStrandP = minus;
    *featP = feat;
    *qualP = qual;
    *valP = val;
    return true;
}


// Reads a number and reports trouble as a warning instead of failing. "12abc" gives 12 and "abc"
// gives 0, each with a message. A caller that passes eProblem_Unset gets a separate problem code
// for each of the two cases; another code is used as given for both.
long CFeature_table_reader_imp::x_StringToLongNoThrow(CTempString str,
                                                      const CTempString& feature_name,
                                                      const CTempString& qualifier_name,
                                                      ILineError::EProblem problem)
{
    long value = 0;
    if (StrictLong(str, value)) {
        return value;
    }
    bool unset = problem == ILineError::eProblem_Unset;
    // Text that starts with a digit but is too large even in its leading digits fails in
    // LeadingLong and goes on to the second message, with 0 as the result.
    if (!str.empty() && str[0] >= '0' && str[0] <= '9' && LeadingLong(str, value)) {
        x_ProcessMsg(unset ? ILineError::eProblem_NumericQualifierTrailingText : problem,
                     eDiag_Warning, std::string(feature_name), std::string(qualifier_name),
                     std::string(str));
        return value;
    }
    x_ProcessMsg(unset ? ILineError::eProblem_NumericQualifierNotNumber : problem,
                 eDiag_Warning, std::string(feature_name), std::string(qualifier_name),
                 std::string(str));
    return 0;
}


// Appends one interval or point to the feature's location, which is kept as a mix while the
// feature is being read. x_FinishFeature simplifies it later. Start and stop are 0-based, and a
// start greater than the stop means the minus strand.
bool CFeature_table_reader_imp::x_AddIntervalToFeature(CTempString feature_name,
                                                       CRef<CSeq_feat>& sfp, int start,
                                                       int stop, bool partial5,
                                                       bool partial3, bool is_point,
                                                       bool is_minus_strand)
{
    ENa_strand strand = (stop < start || is_minus_strand) ? eNa_strand_minus
                                                          : eNa_strand_plus;
    int from = std::min(start, stop);
    int to = std::max(start, stop);

    CSeq_loc& location = sfp->SetLocation();
    // Switching an existing mix to a mix again would be needless, while another kind of location
    // has to be turned into one before parts can be added.
    if (!location.IsMix()) {
        location.SetMix();
    }
    CSeq_loc_mix::Tdata& parts = location.SetMix().Set();
    bool was_empty = parts.empty();

    CRef<CSeq_loc> part(new CSeq_loc);
    if (from == to || is_point) {
        // A single position shows no direction by itself. As the first part it gets a provisional
        // strand, which the next interval corrects. As a later part it takes over the strand of
        // the part before it, if that one has a strand.
        if (was_empty) {
            m_NeedPointStrandFix = true;
        } else {
            x_GetPointStrand(*sfp, strand);
        }
        CSeq_point& point = part->SetPnt();
        // The point sits at the start position. For "10^ 11" the input gives 9 and 10, and the
        // point is 9 with its right-of mark set.
        point.SetPoint(static_cast<TSeqPos>(start));
        if (m_SeqId) {
            point.SetId(*m_SeqId);
        }
        point.SetStrand(strand);
        if (is_point) {
            point.SetRightOf(true);
            // A place between two bases needs neighbouring positions. Another distance is only
            // warned about, and the point is stored anyway.
            if (static_cast<long>(to) != static_cast<long>(from) + 1) {
                x_ProcessMsg(ILineError::eProblem_BadFeatureInterval, eDiag_Warning,
                             std::string(feature_name));
            }
        }
    } else {
        CSeq_interval& interval = part->SetInt();
        interval.SetFrom(static_cast<TSeqPos>(from));
        interval.SetTo(static_cast<TSeqPos>(to));
        if (m_SeqId) {
            interval.SetId(*m_SeqId);
        }
        interval.SetStrand(strand);
        // Partial ends are set in the biological sense, so on the minus strand the start meant
        // here is the end with the higher position.
        if (partial5) {
            interval.SetPartialStart(true, eExtreme_Biological);
        }
        if (partial3) {
            interval.SetPartialStop(true, eExtreme_Biological);
        }
        // The first interval after a leading point settles the direction. The points already in
        // the mix are updated, and the flag is cleared so that later intervals leave them alone.
        if (m_NeedPointStrandFix) {
            x_UpdatePointStrand(*sfp, strand);
            m_NeedPointStrandFix = false;
        }
    }

    // The check has to run before the new part is appended, while parts.back() is still the
    // previous one. A partial end is expected only at the outer ends of the whole location, so one
    // between two parts draws a warning.
    if (!was_empty && (parts.back()->IsPartialStop(eExtreme_Biological) ||
                       part->IsPartialStart(eExtreme_Biological))) {
        x_ProcessMsg(ILineError::eProblem_InternalPartials, eDiag_Warning,
                     std::string(feature_name));
    }
    parts.push_back(part);
    // The feature as a whole is marked too. For a point this is the only trace of the mark, since
    // partial ends are set on intervals alone.
    if (partial5 || partial3) {
        sfp->SetPartial(true);
    }
    return true;
}


// Closes a feature by reducing its mix: no parts become a null location, and a single part
// replaces the mix. Afterwards a single-part location is no longer a mix, so further intervals
// cannot be added to it.
void CFeature_table_reader_imp::x_FinishFeature(CRef<CSeq_feat>& feat)
{
    if (!feat || !feat->IsSetLocation() || !feat->GetLocation().IsMix()) {
        return;
    }
    CSeq_loc& location = feat->SetLocation();
    CSeq_loc_mix::Tdata& parts = location.SetMix().Set();
    if (parts.empty()) {
        location.SetNull();
    } else if (parts.size() == 1) {
        // The reference keeps the part alive while the mix that holds it is being replaced.
        CRef<CSeq_loc> only = parts.front();
        feat->SetLocation(*only);
    }
}


// Looks at the last part only. On false the strand argument keeps its value, which
// x_AddIntervalToFeature relies on when it ignores the result.
bool CFeature_table_reader_imp::x_GetPointStrand(const CSeq_feat& feat,
                                                 ENa_strand& strand) const
{
    if (!feat.IsSetLocation() || !feat.GetLocation().IsMix() ||
        feat.GetLocation().GetMix().Get().empty()) {
        return false;
    }
    const CSeq_loc& last = *feat.GetLocation().GetMix().Get().back();
    if (last.IsInt() && last.GetInt().IsSetStrand()) {
        strand = last.GetInt().GetStrand();
        return true;
    }
    if (last.IsPnt() && last.GetPnt().IsSetStrand()) {
        strand = last.GetPnt().GetStrand();
        return true;
    }
    return false;
}


// Changes each point of the mix. Intervals have a direction of their own and are left as they are.
void CFeature_table_reader_imp::x_UpdatePointStrand(CSeq_feat& feat, ENa_strand strand) const
{
    if (!feat.IsSetLocation() || !feat.GetLocation().IsMix()) {
        return;
    }
    for (CRef<CSeq_loc>& part : feat.SetLocation().SetMix().Set()) {
        if (part->IsPnt()) {
            part->SetPnt().SetStrand(strand);
        }
    }
}


// Builds the error with the label of the current sequence and passes it to the listener. A
// listener that returns false stops the reading, because the error is then thrown through the
// callers.
void CFeature_table_reader_imp::x_ProcessMsg(unsigned int line, ILineError::EProblem problem,
                                             EDiagSev severity,
                                             const std::string& feature_name,
                                             const std::string& qualifier_name,
                                             const std::string& qualifier_value,
                                             const std::string& error_message,
                                             const TLines& other_lines)
{
    // Without a listener problems are dropped and the reading goes on.
    if (!m_Listener) {
        return;
    }
    std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
        severity, line, error_message, problem, m_SeqIdLabel, feature_name, qualifier_name,
        qualifier_value, CObjReaderParseException::eFormat, other_lines));
    if (!m_Listener->PutError(*error)) {
        error->Throw();
    }
}


void CFeature_table_reader_imp::x_ProcessMsg(ILineError::EProblem problem, EDiagSev severity,
                                             const std::string& feature_name,
                                             const std::string& qualifier_name,
                                             const std::string& qualifier_value,
                                             const std::string& error_message,
                                             const TLines& other_lines)
{
    // With a reader the number is that of the line being read. Without one, as when single
    // features or qualifiers are added, the number given to the constructor is used.
    unsigned int line = m_Reader ? m_Reader->GetLineNumber() : m_LineNumber;
    x_ProcessMsg(line, problem, severity, feature_name, qualifier_name, qualifier_value,
                 error_message, other_lines);
}

namespace {

// Problem codes without a text of their own.
const ILineError::EProblem kDiscouragedKey = static_cast<ILineError::EProblem>(33);
const ILineError::EProblem kDiscouragedQualifier = static_cast<ILineError::EProblem>(34);

// Every name a table qualifier may have, sorted for bisection.
const char* const kQualifierNames[] = {
    "EC_number", "Lexmora", "PCR_conditions", "STS", "allele", "anticodon", "bac_ends",
    "bond_type", "bound_moiety", "chrcnt", "citation", "clone", "clone_id",
    "codon_recognized", "codon_start", "codons_recognized", "compare", "cons_splice",
    "ctgcnt", "cyt_map", "db_xref", "direction", "estimated_length", "evidence",
    "exception", "experiment", "frequency", "function", "gap_type", "gen_map", "gene",
    "gene_desc", "gene_syn", "gene_synonym", "go_component", "go_function", "go_process",
    "heterogen", "inference", "insertion_seq", "label", "linkage_evidence", "loccnt",
    "locus_tag", "macronuclear", "map", "method", "mobile_element_type", "mod_base",
    "ncRNA_class", "nomenclature", "note", "number", "old_locus_tag", "operon", "organism",
    "partial", "phenotype", "product", "prot_desc", "prot_note", "protein_id", "pseudo",
    "pseudogene", "rad_map", "regulatory_class", "replace", "ribosomal_slippage",
    "rpt_family", "rpt_type", "rpt_unit", "rpt_unit_range", "rpt_unit_seq", "satellite",
    "sec_str_type", "secondary_accession", "secondary_accessions", "sequence", "site_type",
    "snp_class", "snp_gtype", "snp_het", "snp_het_se", "snp_linkout", "snp_maxrate",
    "snp_valid", "standard_name", "sts_aliases", "sts_dsegs", "tag_peptide",
    "trans_splicing", "transcript_id", "transcription", "transl_except", "transl_table",
    "translation", "transposon", "usedin", "weight"};

// Names whose proper spelling has capitals. x_AddQualifierToFeature lowers a name first and then
// restores the spelling from here. The list is walked from end to end, so its order does not
// matter.
const char* const kMixedCaseNames[] = {"EC_number", "PCR_conditions", "Lexmora", "STS",
                                       "ncRNA_class"};

// These names may come without a value; other names without one are skipped by the readers of
// qualifiers. The list must stay in strcmp order, because InNames bisects it.
const char* const kValuelessNames[] = {"environmental_sample", "germline", "metagenomic",
                                       "partial", "pseudo", "rearranged",
                                       "ribosomal_slippage", "trans_splicing", "transgenic"};

// The names that x_AddQualifierToBioSrc handles by text. A name added here needs a branch there as
// well, and the list must stay sorted.
const char* const kOrgRefNames[] = {"div", "gcode", "lineage", "mgcode", "organelle",
                                    "organism"};

// Read by the reader but never stored.
const char* const kIgnoredNames[] = {
    "Lexmora", "STS", "anticodon", "bac_ends", "bond_type", "chrcnt", "citation",
    "clone_id", "codon_recognized", "codon_start", "codons_recognized", "ctgcnt",
    "heterogen", "loccnt", "macronuclear", "method", "mod_base", "prot_desc", "prot_note",
    "sec_str_type", "secondary_accession", "secondary_accessions", "sequence", "site_type",
    "snp_class", "snp_gtype", "snp_het", "snp_het_se", "snp_linkout", "snp_maxrate",
    "snp_valid", "sts_aliases", "sts_dsegs", "transcription", "transl_except",
    "transl_table", "translation", "weight"};

// One row of a table that FindCode bisects. The code is cast straight to the enum of the field it
// is stored in.
struct SNameCode {
    const char* name;
    int code;
};

// Sorted by name in byte order, which FindCode needs. Different names may share a code, as
// "kinetoplast" and "mitochondrion:kinetoplast" do.
const SNameCode kOrganelles[] = {
    {"apicoplast", 16}, {"chloroplast", 2}, {"chromatophore", 22}, {"chromoplast", 3},
    {"chromosome", 21}, {"cyanelle", 12}, {"endogenous_virus", 19}, {"extrachrom", 8},
    {"genomic", 1}, {"hydrogenosome", 20}, {"insertion_seq", 11}, {"kinetoplast", 4},
    {"leucoplast", 17}, {"macronuclear", 7}, {"mitochondrion", 5},
    {"mitochondrion:kinetoplast", 4}, {"nucleomorph", 15}, {"plasmid", 9}, {"plastid", 6},
    {"plastid:apicoplast", 16}, {"plastid:chloroplast", 2}, {"plastid:chromoplast", 3},
    {"plastid:cyanelle", 12}, {"plastid:leucoplast", 17}, {"plastid:proplastid", 18},
    {"proplastid", 18}, {"proviral", 13}, {"transposon", 10}, {"unknown", 0},
    {"virion", 14}};

// Also in byte order. The code is stored as the subtype of a CSubSource, with the qualifier's
// value as its name.
const SNameCode kSubSources[] = {
    {"altitude", 43}, {"cell_line", 8}, {"cell_type", 9}, {"chromosome", 1},
    {"clone", 3}, {"clone_lib", 11}, {"collected_by", 31}, {"collection_date", 30},
    {"country", 23}, {"dev_stage", 12}, {"endogenous_virus", 25},
    {"environmental_sample", 27}, {"frequency", 13}, {"fwd_primer_name", 35},
    {"fwd_primer_seq", 33}, {"genotype", 6}, {"germline", 14}, {"haplotype", 5},
    {"identified_by", 32}, {"insertion_seq", 21}, {"isolation_source", 28},
    {"lab_host", 16}, {"lat_lon", 29}, {"map", 2}, {"metagenomic", 37}, {"plasmid", 19},
    {"plastid", 22}, {"pop_variant", 17}, {"rearranged", 15}, {"rev_primer_name", 36},
    {"rev_primer_seq", 34}, {"segment", 24}, {"sex", 7}, {"subclone", 4},
    {"tissue_lib", 18}, {"tissue_type", 10}, {"transgenic", 26}, {"transposon", 20}};

// Byte order puts the underscore before the lower-case letters, so "sub_species" has to come
// before "subgroup". Several spellings of the host lead to the same code.
const SNameCode kOrgMods[] = {
    {"acronym", 19}, {"anamorph", 29}, {"authority", 24}, {"bio_material", 36},
    {"biotype", 14}, {"biovar", 13}, {"breed", 31}, {"chemovar", 12}, {"common", 18},
    {"cultivar", 10}, {"culture_collection", 35}, {"dosage", 20}, {"ecotype", 27},
    {"forma", 25}, {"forma_specialis", 26}, {"group", 15}, {"isolate", 17},
    {"metagenome_source", 37}, {"nat_host", 21}, {"natural_host", 21},
    {"old_lineage", 253}, {"old_name", 254}, {"pathovar", 11}, {"serogroup", 8},
    {"serotype", 7}, {"serovar", 9}, {"spec_host", 21}, {"specific_host", 21},
    {"specimen_voucher", 23}, {"strain", 2}, {"sub_species", 22}, {"subgroup", 16},
    {"substrain", 3}, {"subtype", 5}, {"synonym", 28}, {"teleomorph", 30}, {"type", 4},
    {"type_material", 38}, {"variety", 6}, {"vb_acronym", 32}, {"vb_anamorph", 33},
    {"vb_synonym", 34}};

bool NameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// The search is exact in case and right only for arrays sorted by strcmp. A name added out of
// order could make itself or its neighbours impossible to find.
template<size_t N>
bool InNames(const char* const (&names)[N], const std::string& name)
{
    return std::binary_search(std::begin(names), std::end(names), name.c_str(), NameLess);
}

template<size_t N>
const SNameCode* FindCode(const SNameCode (&table)[N], const std::string& name)
{
    const SNameCode* it = std::lower_bound(
        std::begin(table), std::end(table), name.c_str(),
        [](const SNameCode& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    // The bisection stops at the first entry not less than the name, which may be the end or a
    // different name, so both must be ruled out.
    return it != std::end(table) && name == it->name ? it : nullptr;
}

// Lower is better: the id a coding region's product is named by.
int ProteinIdRank(const CSeq_id& id)
{
    // Indexed by the id's choice number, so the rows depend on the order of the choices in
    // CSeq_id.
    static const int kRanks[] = {83, 80, 70, 70, 70, 60, 60, 60, 60, 81, 65,
                                 80, 82, 60, 60, 60, 60, 60, 60, 68, 69};
    size_t choice = static_cast<size_t>(id.Which());
    // A choice past the end of the table gets 83, the worst rank in it, and so loses to better
    // ranked ids.
    return choice < sizeof(kRanks) / sizeof(kRanks[0]) ? kRanks[choice] : 83;
}

bool IsDigits(const std::string& s)
{
    // An empty string is not a number here, although all_of alone would say yes.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

std::string Lower(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool IsBlank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return IsWhite(c); });
}

} // namespace


bool CFeature_table_reader_imp::IsValuelessQualifier(const std::string& qual_name)
{
    return InNames(kValuelessNames, qual_name);
}


// True as well for an empty string and for one made of blanks or control characters. The cast
// matters: where char is signed, bytes from 0x80 up would otherwise be negative and count as less
// than '!'.
bool CFeature_table_reader_imp::x_StringIsJustQuotes(const std::string& str)
{
    return std::all_of(str.begin(), str.end(), [](char c) {
        return static_cast<unsigned char>(c) < '!' || c == '"' || c == '\'';
    });
}


// Gives a new feature its data type from the name in the table. False means that the feature is
// not wanted or not known, and the caller must not store it.
bool CFeature_table_reader_imp::x_SetupSeqFeat(CRef<CSeq_feat>& sfp, const std::string& feat,
                                               TFlags flags, ITableFilter* filter)
{
    if (feat.empty()) {
        return false;
    }
    if (filter) {
        ITableFilter::EAction action = filter->GetFeatAction(feat);
        // An action other than acceptance is reported, but only a rejection stops the feature.
        if (action != ITableFilter::eAction_Accept) {
            x_ProcessMsg(ILineError::eProblem_FeatureNameNotAllowed, eDiag_Warning, feat);
        }
        if (action == ITableFilter::eAction_Reject) {
            return false;
        }
    }

    CSeqFeatData::ESubtype subtype = CSeqFeatData::SubtypeNameToValue(feat);
    if (subtype != CSeqFeatData::eSubtype_bad) {
        CSeqFeatData& data = sfp->SetData();
        // The choice has to be made before the details are filled in, since the switch below works
        // on the selected type.
        data.Select(CSeqFeatData::GetTypeFromSubtype(subtype));
        switch (data.Which()) {
        case CSeqFeatData::e_Prot: {
            CProt_ref::EProcessed processed = CProt_ref::eProcessed_not_set;
            switch (subtype) {
            case CSeqFeatData::eSubtype_proprotein:
                processed = CProt_ref::eProcessed_preprotein; break;
            case CSeqFeatData::eSubtype_mat_peptide:
                processed = CProt_ref::eProcessed_mature; break;
            case CSeqFeatData::eSubtype_sig_peptide:
                processed = CProt_ref::eProcessed_signal_peptide; break;
            case CSeqFeatData::eSubtype_transit_peptide:
                processed = CProt_ref::eProcessed_transit_peptide; break;
            case CSeqFeatData::eSubtype_propeptide:
                processed = CProt_ref::eProcessed_propeptide; break;
            default: break;
            }
            if (processed != CProt_ref::eProcessed_not_set) {
                data.SetProt().SetProcessed(processed);
            }
            break;
        }
        case CSeqFeatData::e_Rna: {
            CRNA_ref& rna = data.SetRna();
            switch (subtype) {
            case CSeqFeatData::eSubtype_pre_RNA:
            case CSeqFeatData::eSubtype_precursor_RNA:
                rna.SetType(CRNA_ref::eType_premsg); break;
            case CSeqFeatData::eSubtype_mRNA: rna.SetType(CRNA_ref::eType_mRNA); break;
            case CSeqFeatData::eSubtype_tRNA: rna.SetType(CRNA_ref::eType_tRNA); break;
            case CSeqFeatData::eSubtype_rRNA: rna.SetType(CRNA_ref::eType_rRNA); break;
            case CSeqFeatData::eSubtype_snRNA:
                rna.SetType(CRNA_ref::eType_ncRNA);
                // These small RNA names are stored as ncRNA with the class filled in at once. A
                // later ncRNA_class qualifier would replace it.
                rna.SetExt().SetGen().SetClass("snRNA");
                break;
            case CSeqFeatData::eSubtype_scRNA:
                rna.SetType(CRNA_ref::eType_ncRNA);
                rna.SetExt().SetGen().SetClass("scRNA");
                break;
            case CSeqFeatData::eSubtype_snoRNA:
                rna.SetType(CRNA_ref::eType_ncRNA);
                rna.SetExt().SetGen().SetClass("snoRNA");
                break;
            case CSeqFeatData::eSubtype_misc_RNA:
                rna.SetType(CRNA_ref::eType_other);
                // The type "other" has no case in x_AddQualifierToRna, so a product on a misc_RNA
                // is kept as a plain qualifier and this name stays.
                rna.SetExt().SetName("misc_RNA");
                break;
            case CSeqFeatData::eSubtype_ncRNA:
                rna.SetType(CRNA_ref::eType_ncRNA);
                // Selects the general extension without a class or product. The qualifiers of the
                // feature fill these in.
                rna.SetExt().SetGen();
                break;
            case CSeqFeatData::eSubtype_tmRNA:
                rna.SetType(CRNA_ref::eType_tmRNA);
                rna.SetExt().SetGen();
                break;
            default: rna.SetType(CRNA_ref::eType_unknown); break;
            }
            break;
        }
        // An import feature is known by its key alone, so the name from the table is stored as it
        // was written.
        case CSeqFeatData::e_Imp: data.SetImp().SetKey(feat); break;
        case CSeqFeatData::e_Bond: data.SetBond(CSeqFeatData::eBond_other); break;
        case CSeqFeatData::e_Site: data.SetSite(CSeqFeatData::eSite_other); break;
        default: break;
        }
        if ((flags & CFeature_table_reader::fReportDiscouraged) && CSeqFeatData::IsDiscouragedSubtype(subtype)) {
            x_ProcessMsg(kDiscouragedKey, eDiag_Warning, feat);
        }
        return true;
    }

    if (flags & CFeature_table_reader::fReportUnrecognized) {
        x_ProcessMsg(ILineError::eProblem_UnrecognizedFeatureName, eDiag_Warning, feat);
    }
    // Tested before fKeepUnrecognized, so with both flags set an unknown name becomes a
    // misc_feature. The name itself survives as the standard_name qualifier.
    if (flags & CFeature_table_reader::fUnrecognizedToMiscFeature) {
        sfp->SetData().SetImp().SetKey("misc_feature");
        x_AddQualifierToFeature(sfp, std::string(), "standard_name", feat, flags);
        return true;
    }
    if (flags & CFeature_table_reader::fKeepUnrecognized) {
        sfp->SetData().SetImp().SetKey(feat);
        return true;
    }
    return false;
}


// Returns a feature even when the name is refused. Its data is then left unset, so the caller
// should test the data and not the reference.
CRef<CSeq_feat> CFeature_table_reader_imp::CreateSeqFeat(const std::string& feat,
                                                         CSeq_loc& location, TFlags flags,
                                                         const std::string& /*seq_id*/,
                                                         ITableFilter* filter)
{
    CRef<CSeq_feat> sfp(new CSeq_feat);
    if (!x_SetupSeqFeat(sfp, feat, flags, filter)) {
        sfp->SetData().Select(CSeqFeatData::e_not_set);
    }
    sfp->SetLocation(location);
    return sfp;
}


// Handles the names listed in kOrgRefNames. It returns true for a known name even if the value was
// bad, because the value has been reported here and the caller would otherwise report the name as
// well.
bool CFeature_table_reader_imp::x_AddQualifierToBioSrc(CSeqFeatData& sfdata,
                                                       const std::string& feat_name,
                                                       const std::string& qual_name,
                                                       const std::string& val)
{
    CBioSource& bsp = sfdata.SetBiosrc();
    if (qual_name == "organism") {
        bsp.SetOrg().SetTaxname(val);
    } else if (qual_name == "organelle") {
        const SNameCode* organelle = FindCode(kOrganelles, val);
        if (organelle) {
            bsp.SetGenome(static_cast<CBioSource::EGenome>(organelle->code));
        } else {
            x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Error, feat_name,
                         "organelle", val);
        }
    } else if (qual_name == "div") {
        bsp.SetOrg().SetOrgname().SetDiv(val);
    } else if (qual_name == "lineage") {
        bsp.SetOrg().SetOrgname().SetLineage(val);
    } else if (qual_name == "gcode" || qual_name == "mgcode") {
        long code = x_StringToLongNoThrow(val, feat_name, qual_name,
                                          ILineError::eProblem_Unset);
        // A code that does not fit an int is stored as 0, the same value that unreadable text
        // yields.
        int value = code < INT_MIN || code > INT_MAX ? 0 : static_cast<int>(code);
        if (qual_name == "gcode") {
            bsp.SetOrg().SetOrgname().SetGcode(value);
        } else {
            bsp.SetOrg().SetOrgname().SetMgcode(value);
        }
    } else {
        return false;
    }
    return true;
}


// The value may be empty: names such as "germline" are passed on without one, and the subtype
// alone then carries the fact.
bool CFeature_table_reader_imp::x_AddQualifierToBioSrc(CSeqFeatData& sfdata,
                                                       CSubSource::ESubtype stype,
                                                       const std::string& val)
{
    CRef<CSubSource> ssp(new CSubSource);
    ssp->SetSubtype(stype);
    ssp->SetName(val);
    sfdata.SetBiosrc().SetSubtype().push_back(ssp);
    return true;
}


// Organism modifiers live deeper than subsources, in the name part of the organism, which is
// created here when it is missing.
bool CFeature_table_reader_imp::x_AddQualifierToBioSrc(CSeqFeatData& sfdata,
                                                       COrgMod::ESubtype mtype,
                                                       const std::string& val)
{
    CRef<COrgMod> omp(new COrgMod);
    omp->SetSubtype(mtype);
    omp->SetSubname(val);
    sfdata.SetBiosrc().SetOrg().SetOrgname().SetMod().push_back(omp);
    return true;
}


// Stores the qualifiers that only certain import features have. Here qual is the normalized name
// used for matching, and qual_name is the spelling from the table, which becomes the field label.
// False hands the qualifier on to the general rules in x_AddQualifierToFeature.
bool CFeature_table_reader_imp::x_AddQualifierToImp(CRef<CSeq_feat>& sfp,
                                                    CSeqFeatData& sfdata,
                                                    const std::string& qual,
                                                    const std::string& qual_name,
                                                    const std::string& val)
{
    static const char* const kStsNames[] = {"sts_aliases", "sts_dsegs", "weight"};
    static const char* const kVariationNames[] = {
        "chrcnt", "ctgcnt", "loccnt", "snp_class", "snp_gtype", "snp_het", "snp_het_se",
        "snp_linkout", "snp_maxrate", "snp_valid", "weight"};
    static const char* const kMiscFeatureNames[] = {"STS", "bac_ends", "clone_id", "method",
                                                    "sequence", "weight"};

    CSeqFeatData::ESubtype subtype = sfdata.GetSubtype();
    if (subtype == CSeqFeatData::eSubtype_regulatory || CSeqFeatData::IsRegulatory(subtype)) {
        if (qual != "regulatory_class") {
            return false;
        }
        std::vector<std::string> classes = CSeqFeatData::GetRegulatoryClassList();
        // An unknown class gives false, and the general code then reports regulatory_class as a
        // bad value. "other" is accepted even if the list lacks it.
        if (val != "other" && std::find(classes.begin(), classes.end(), val) == classes.end()) {
            return false;
        }
        return x_AddVBQualToFeature(sfp, qual, val);
    }
    bool to_extension = (subtype == CSeqFeatData::eSubtype_STS && InNames(kStsNames, qual)) ||
                        (subtype == CSeqFeatData::eSubtype_variation &&
                         InNames(kVariationNames, qual)) ||
                        (subtype == CSeqFeatData::eSubtype_misc_feature &&
                         InNames(kMiscFeatureNames, qual));
    if (!to_extension) {
        return false;
    }
    CUser_object& ext = sfp->SetExt();
    // An extension already typed by a string keeps that type, so fields from several qualifiers
    // gather in one object.
    if (!ext.IsSetType() || !ext.GetType().IsStr()) {
        ext.SetType().SetStr(std::string());
    }
    long number = 0;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    double real = val.empty() ? 0.0 : std::strtod(val.c_str(), &end);
    // The narrowest fitting type wins: "12" is stored as an integer, "0.5" as a real, and "0.5x"
    // as text because the conversion stops before the end. "1e999" is out of range for a double
    // and stays text too.
    if (StrictLong(val, number) && number >= INT_MIN && number <= INT_MAX) {
        ext.AddField(qual_name, static_cast<int>(number));
    } else if (!val.empty() && end && *end == '\0' && errno == 0) {
        ext.AddField(qual_name, real);
    } else {
        ext.AddField(qual_name, val);
    }
    return true;
}


// Adds a plain name and value pair. A known name is written in its standard spelling, an unknown
// one as given. Repeated qualifiers are kept side by side, since nothing is looked up or replaced.
bool CFeature_table_reader_imp::x_AddVBQualToFeature(CRef<CSeq_feat>& sfp,
                                                     const std::string& qual,
                                                     const std::string& val)
{
    if (qual.empty()) {
        return false;
    }
    std::string name = qual;
    CSeqFeatData::EQualifier known = CSeqFeatData::GetQualifierType(qual);
    if (known != CSeqFeatData::eQual_bad) {
        std::string canonical = CSeqFeatData::GetQualifierAsString(known);
        if (!canonical.empty()) {
            name = canonical;
        }
    }
    CRef<CVb_qual> gbq(new CVb_qual);
    gbq->SetQual(name);
    // A value made only of quotes and blanks carries nothing and is stored as an empty string.
    gbq->SetVal(x_StringIsJustQuotes(val) ? std::string() : val);
    sfp->SetQual().push_back(gbq);
    return true;
}


// Notes are joined with "; " in the order read: "a" and then "b" give "a; b". A blank note changes
// nothing but still counts as added.
bool CFeature_table_reader_imp::x_AddNoteToFeature(CRef<CSeq_feat>& sfp,
                                                   const std::string& note)
{
    if (!sfp) {
        return false;
    }
    if (IsBlank(note)) {
        return true;
    }
    if (sfp->IsSetComment() && !sfp->GetComment().empty()) {
        sfp->SetComment(sfp->GetComment() + "; " + note);
    } else {
        sfp->SetComment(note);
    }
    return true;
}


// Used when a qualifier does not suit its feature. The value is kept as a note, and a warning
// names the qualifier, unless it was a note to begin with.
bool CFeature_table_reader_imp::x_AddNoteToFeature(CRef<CSeq_feat>& sfp,
                                                   const std::string& feat_name,
                                                   const std::string& qual_name,
                                                   const std::string& val)
{
    bool added = x_AddNoteToFeature(sfp, val);
    if (added && qual_name != "note") {
        x_ProcessMsg(ILineError::eProblem_InvalidQualifierForFeature, eDiag_Warning, feat_name,
                     qual_name, std::string(),
                     qual_name + " is not a valid qualifier for this feature. "
                                 "Converting to note.");
    }
    return added;
}


// Decides where a qualifier is stored. Sources are handled apart; for other features the name is
// normalized, offered to the code for the feature's type and then matched against the rules common
// to many features. True means dealt with, which includes values that were reported or dropped.
// False means that the caller may report the qualifier or keep it as plain text.
bool CFeature_table_reader_imp::x_AddQualifierToFeature(CRef<CSeq_feat>& sfp,
                                                        const std::string& feat_name,
                                                        const std::string& qual_name,
                                                        const std::string& val,
                                                        TFlags flags)
{
    if (flags & CFeature_table_reader::fReportDiscouraged) {
        CSeqFeatData::EQualifier known = CSeqFeatData::GetQualifierType(qual_name);
        if (known != CSeqFeatData::eQual_bad && CSeqFeatData::IsDiscouragedQual(known)) {
            x_ProcessMsg(kDiscouragedQualifier, eDiag_Warning,
                         feat_name, qual_name);
        }
    }

    CSeqFeatData& sfdata = sfp->SetData();
    // Source names are matched in the case they were written in and have tables of their own. The
    // branch returns in each case, so general names such as "note" are not recognized on a source.
    if (sfdata.IsBiosrc()) {
        if (InNames(kOrgRefNames, qual_name)) {
            return x_AddQualifierToBioSrc(sfdata, feat_name, qual_name, val);
        }
        if (const SNameCode* sub = FindCode(kSubSources, qual_name)) {
            return x_AddQualifierToBioSrc(sfdata, static_cast<CSubSource::ESubtype>(sub->code),
                                          val);
        }
        if (const SNameCode* mod = FindCode(kOrgMods, qual_name)) {
            return x_AddQualifierToBioSrc(sfdata, static_cast<COrgMod::ESubtype>(mod->code),
                                          val);
        }
        return false;
    }

    // Makes the lookup independent of case: "ec_number" is lowered, found in the mixed-case list
    // and becomes "EC_number".
    std::string name = Lower(qual_name);
    for (const char* mixed : kMixedCaseNames) {
        if (name == Lower(mixed)) {
            name = mixed;
        }
    }
    // Names outside the list stop here, before a type handler sees them. A name added to a handler
    // therefore has to be in kQualifierNames too.
    if (!InNames(kQualifierNames, name)) {
        return false;
    }

    // A type handler that declines leads to break and not to a failure, so the qualifier still
    // gets its chance with the common rules below.
    switch (sfdata.Which()) {
    case CSeqFeatData::e_Gene:
        if (x_AddQualifierToGene(sfdata, name, val)) {
            return true;
        }
        break;
    case CSeqFeatData::e_Cdregion:
        if (x_AddQualifierToCdregion(sfp, sfdata, name, val)) {
            return true;
        }
        break;
    case CSeqFeatData::e_Rna:
        if (x_AddQualifierToRna(sfp, name, val)) {
            return true;
        }
        break;
    case CSeqFeatData::e_Prot:
        if (name == "function") {
            sfdata.SetProt().SetActivity().push_back(val);
            return true;
        }
        if (name == "product") {
            sfdata.SetProt().SetName().push_back(val);
            return true;
        }
        if (name == "EC_number") {
            sfdata.SetProt().SetEc().push_back(val);
            return true;
        }
        break;
    case CSeqFeatData::e_Bond:
        if (name == "bond_type") {
            CSeqFeatData::EBond bond;
            if (!CSeqFeatData::GetBondList()->IsBondName(val, bond)) {
                // Both "bond_type" and "site_type" end here when the value is unknown, and the
                // feature keeps the kind "other" that x_SetupSeqFeat gave it.
                return false;
            }
            sfdata.SetBond(bond);
            return true;
        }
        break;
    case CSeqFeatData::e_Site:
        if (name == "site_type") {
            CSeqFeatData::ESite site;
            if (!CSeqFeatData::GetSiteList()->IsSiteName(val, site)) {
                return false;
            }
            sfdata.SetSite(site);
            return true;
        }
        break;
    case CSeqFeatData::e_Imp:
        if (x_AddQualifierToImp(sfp, sfdata, name, qual_name, val)) {
            return true;
        }
        break;
    default:
        break;
    }

    if (name == "db_xref") {
        size_t colon = val.find(':');
        // The first colon separates database and tag, so further colons stay in the tag. A value
        // without a colon adds nothing but counts as handled.
        if (colon != std::string::npos) {
            CRef<CDbtag> tag(new CDbtag);
            tag->SetDb(val.substr(0, colon));
            std::string rest = val.substr(colon + 1);
            // A number too large for the numeric id stays text.
            long number = 0;
            // StrictLong would also take a sign, so the digits are checked first: "+5" stays text,
            // and "5" becomes the number 5.
            if (IsDigits(rest) && StrictLong(rest, number) && number <= INT_MAX) {
                tag->SetTag().SetId(static_cast<int>(number));
            } else {
                tag->SetTag().SetStr(rest);
            }
            sfp->SetDbxref().push_back(tag);
        }
        return true;
    }
    if (name == "evidence") {
        // Values outside the two groups set nothing and are not reported.
        if (val == "experimental") {
            sfp->SetExp_ev(CSeq_feat::eExp_ev_experimental);
        } else if (val == "not_experimental" || val == "non_experimental" ||
                   val == "not-experimental" || val == "non-experimental") {
            sfp->SetExp_ev(CSeq_feat::eExp_ev_not_experimental);
        }
        return true;
    }
    if (name == "exception") {
        sfp->SetExcept(true);
        sfp->SetExcept_text(val);
        return true;
    }
    if (name == "ribosomal_slippage" || name == "trans_splicing") {
        sfp->SetExcept(true);
        // The exception text is the qualifier's name as written in the table; the value is not
        // used, as these names come without one.
        sfp->SetExcept_text(qual_name);
        return true;
    }
    // Gene features have taken these names in x_AddQualifierToGene already. Here they build the
    // gene reference of another feature, the one that x_CreateGenesFromCDSs matches against genes
    // later.
    if (name == "gene" || name == "gene_desc" || name == "gene_syn" ||
        name == "gene_synonym" || name == "locus_tag") {
        // A feature type that cannot refer to a gene keeps the value as a note, with a warning.
        if (!CSeqFeatData::CanHaveGene(sfdata.GetSubtype())) {
            x_AddNoteToFeature(sfp, feat_name, qual_name, val);
            return true;
        }
        CGene_ref& gene = sfp->SetGeneXref();
        if (name == "gene") {
            // A lone dash is stored as an empty locus, not as a gene called "-".
            gene.SetLocus(val == "-" ? std::string() : val);
        } else if (name == "gene_desc") {
            gene.SetDesc(val);
        } else if (name == "locus_tag") {
            gene.SetLocus_tag(val);
        } else {
            gene.SetSyn().push_back(val);
        }
        return true;
    }
    if (name == "go_component" || name == "go_function" || name == "go_process") {
        if (sfdata.IsGene() || sfdata.IsCdregion() || sfdata.IsRna()) {
            return x_AddGeneOntologyToFeature(sfp, name, val);
        }
        return false;
    }
    if (name == "inference") {
        std::string prefix, remainder;
        CInferencePrefixList::GetPrefixAndRemainder(val, prefix, remainder);
        // Without a recognized prefix the value is reported and not stored.
        if (IsBlank(prefix)) {
            x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Error, feat_name,
                         qual_name, val);
        } else {
            x_AddVBQualToFeature(sfp, name, val);
        }
        return true;
    }
    // Accepted so that it is not reported as unknown, but nothing is kept of it.
    if (name == "nomenclature") {
        return true;
    }
    if (name == "note") {
        return x_AddNoteToFeature(sfp, val);
    }
    if (name == "partial") {
        sfp->SetPartial(true);
        return true;
    }
    if (name == "pseudo") {
        sfp->SetPseudo(true);
        return true;
    }
    if (name == "protein_id") {
        CSeqFeatData::ESubtype subtype = sfdata.GetSubtype();
        // Only a coding region or an mRNA can name a protein. Elsewhere the value is reported, and
        // true keeps the caller from reporting it a second time.
        if (subtype != CSeqFeatData::eSubtype_cdregion &&
            subtype != CSeqFeatData::eSubtype_mRNA) {
            x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Error, feat_name,
                         qual_name, val);
            return true;
        }
        std::list<CRef<CSeq_id>> ids;
        try {
            CSeq_id::ParseIDs(ids, val,
                              CSeq_id::fParse_Lenient | CSeq_id::fParse_LocalIfValid);
        } catch (const CException&) {
            return false;
        }
        if (ids.empty()) {
            return true;
        }
        if (subtype == CSeqFeatData::eSubtype_cdregion) {
            CRef<CSeq_id> best;
            for (const CRef<CSeq_id>& id : ids) {
                // The strict comparison lets the first of several equally ranked ids win. The list
                // is known not to be empty here, so best is set after the loop.
                if (!best || ProteinIdRank(*id) < ProteinIdRank(*best)) {
                    best = id;
                }
            }
            sfp->SetProduct().SetWhole(*best);
        }
        // The text is kept as well, with each id that was given, while the product names only the
        // best one. On an mRNA the text is the only result.
        x_AddVBQualToFeature(sfp, name, val);
        return true;
    }
    // Reached when x_AddQualifierToImp did not accept the class: either the value is unknown or
    // the feature is not a regulatory one.
    if (name == "regulatory_class") {
        x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Error, feat_name,
                     qual_name, val);
        return true;
    }
    if (name == "replace") {
        x_AddVBQualToFeature(sfp, name, Lower(val));
        return true;
    }
    // Comes after the type handlers, so a name listed here can still be stored by one of them.
    // codon_start sets the frame of a coding region but is refused on other features.
    if (InNames(kIgnoredNames, name)) {
        return false;
    }
    x_AddVBQualToFeature(sfp, name, val);
    return true;
}


namespace {

// Lists the bases that an ambiguity letter stands for, so that a codon can be expanded. Lower-case
// letters and unknown ones give null, which x_AddCodons treats as a bad codon.
const char* AmbiguityBases(char letter)
{
    switch (letter) {
    case 'A': return "A";
    case 'C': return "C";
    case 'G': return "G";
    case 'T': return "T";
    case 'U': return "U";
    case 'M': return "AC";
    case 'R': return "AG";
    case 'W': return "AT";
    case 'S': return "CG";
    case 'Y': return "CT";
    case 'K': return "GT";
    case 'V': return "ACG";
    case 'H': return "ACT";
    case 'D': return "AGT";
    case 'B': return "CGT";
    case 'N': return "ACGT";
    default: return nullptr;
    }
}

size_t FindNocase(const std::string& text, const std::string& what, size_t from = 0)
{
    // Lowering works byte by byte and keeps the length, so the position found is valid in the
    // original text.
    return Lower(text).find(Lower(what), from);
}

} // namespace


// Single-valued fields are overwritten when a qualifier is repeated, while synonyms pile up. The
// empty branch for nomenclature accepts the name without storing anything.
bool CFeature_table_reader_imp::x_AddQualifierToGene(CSeqFeatData& sfdata,
                                                     const std::string& qual_name,
                                                     const std::string& val)
{
    CGene_ref& gene = sfdata.SetGene();
    if (qual_name == "allele") {
        gene.SetAllele(val);
    } else if (qual_name == "nomenclature") {
    } else if (qual_name == "gene") {
        gene.SetLocus(val);
    } else if (qual_name == "gene_desc") {
        gene.SetDesc(val);
    } else if (qual_name == "gene_syn" || qual_name == "gene_synonym") {
        gene.SetSyn().push_back(val);
    } else if (qual_name == "locus_tag") {
        gene.SetLocus_tag(val);
    } else if (qual_name == "map") {
        gene.SetMaploc(val);
    } else {
        return false;
    }
    return true;
}


// The protein's properties are not part of the coding region itself. They go into the feature's
// protein reference, which is created on first use.
bool CFeature_table_reader_imp::x_AddQualifierToCdregion(CRef<CSeq_feat>& sfp,
                                                         CSeqFeatData& sfdata,
                                                         const std::string& qual_name,
                                                         const std::string& val)
{
    CCdregion& crp = sfdata.SetCdregion();
    if (qual_name == "codon_start") {
        long frame = x_StringToLongNoThrow(val, "CDS", "codon_start",
                                           ILineError::eProblem_Unset);
        // Other numbers leave the frame unset without a message. Unreadable text has become 0 with
        // a warning and is stored as frame 0.
        if (frame >= 0 && frame <= 3) {
            crp.SetFrame(static_cast<CCdregion::EFrame>(frame));
        }
        return true;
    }
    if (qual_name == "EC_number") {
        sfp->SetProtXref().SetEc().push_back(val);
    } else if (qual_name == "function") {
        sfp->SetProtXref().SetActivity().push_back(val);
    } else if (qual_name == "product") {
        sfp->SetProtXref().SetName().push_back(val);
    } else if (qual_name == "prot_desc") {
        sfp->SetProtXref().SetDesc(val);
    } else if (qual_name == "prot_note" || qual_name == "transl_except") {
        return x_AddVBQualToFeature(sfp, qual_name, val);
    } else if (qual_name == "transl_table") {
        long code = 0;
        // Text that is no number is kept as a plain qualifier. A number must name a genetic code
        // that exists, and is otherwise reported and dropped.
        if (!StrictLong(val, code)) {
            return x_AddVBQualToFeature(sfp, qual_name, val);
        }
        if (code < 0 || code > INT_MAX ||
            CGen_code_table::GetVorneaa(static_cast<int>(code)).empty()) {
            x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Error, "CDS",
                         "transl_table", val);
            return true;
        }
        CRef<CGenetic_code::C_E> element(new CGenetic_code::C_E);
        element->SetId(static_cast<int>(code));
        crp.SetCode().Set().push_back(element);
    } else if (qual_name == "translation") {
    } else {
        return false;
    }
    return true;
}


// What a qualifier means depends on the RNA type chosen in x_SetupSeqFeat. The extension holds one
// kind of content at a time, so the checks before a change keep a product name and tRNA details
// from replacing each other.
bool CFeature_table_reader_imp::x_AddQualifierToRna(CRef<CSeq_feat>& sfp,
                                                    const std::string& qual_name,
                                                    const std::string& val)
{
    CRNA_ref& rrp = sfp->SetData().SetRna();
    // Without a type there is nothing to choose by, and the qualifier goes on to the common rules.
    if (!rrp.IsSetType()) {
        return false;
    }
    switch (rrp.GetType()) {
    case CRNA_ref::eType_premsg:
    case CRNA_ref::eType_mRNA:
    case CRNA_ref::eType_rRNA:
        if (qual_name == "product") {
            if (rrp.IsSetExt() && rrp.GetExt().IsTRNA()) {
                return false;
            }
            rrp.SetExt().SetName(val);
            return true;
        }
        return false;
    case CRNA_ref::eType_tRNA:
        if (qual_name == "codon_recognized" || qual_name == "codons_recognized") {
            // A codon that cannot be read gives false. The common rules do not store codon names
            // either, so the qualifier ends up as unrecognized.
            return x_AddCodons(val, rrp.SetExt().SetTRNA());
        }
        if (qual_name == "product") {
            if (rrp.IsSetExt() && rrp.GetExt().IsName()) {
                return false;
            }
            int aa = x_ParseTrnaString(val);
            // Codes above 0 are real residues. With an unknown name the amino acid stays as it
            // was, and a warning is given.
            if (aa > 0) {
                rrp.SetExt().SetTRNA().SetAa().SetVorneaa(aa);
            } else {
                x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Warning, "tRNA",
                             "product", val);
            }
            return true;
        }
        if (qual_name == "anticodon") {
            if (!x_ParseTrnaExtString(rrp.SetExt().SetTRNA(), val)) {
                x_ProcessMsg(ILineError::eProblem_BadQualifierValue, eDiag_Error, "tRNA",
                             "anticodon", val);
            }
            return true;
        }
        return false;
    case CRNA_ref::eType_ncRNA:
        if (qual_name == "ncRNA_class") {
            rrp.SetExt().SetGen().SetClass(val);
            return true;
        }
        if (qual_name == "product") {
            rrp.SetExt().SetGen().SetProduct(val);
            return true;
        }
        return false;
    case CRNA_ref::eType_tmRNA:
        if (qual_name == "product") {
            rrp.SetExt().SetGen().SetProduct(val);
            return true;
        }
        if (qual_name == "tag_peptide") {
            CRef<CRNA_qual> qual(new CRNA_qual);
            qual->SetQual("tag_peptide");
            qual->SetVal(val);
            rrp.SetExt().SetGen().SetQuals().Set().push_back(qual);
            return true;
        }
        return false;
    default:
        return false;
    }
}


// Finds the amino acid in a product name. "tRNA-Met" and "Met" both look up "Met", and
// "tRNA-Ser(GCT)" is cut at the parenthesis and looks up "Ser". The prefix must go first, or the
// cut at the dash would leave "tRNA".
int CFeature_table_reader_imp::x_ParseTrnaString(const std::string& val)
{
    std::string name = val;
    if (name.size() > 4 && name.compare(0, 5, "tRNA-") == 0) {
        name.erase(0, 5);
    }
    size_t stop = name.find_first_of("-,;:()='_~");
    if (stop != std::string::npos) {
        name = std::string(Trim(CTempString(name).substr(0, stop)));
    }
    return AminoAcidCode(name);
}


size_t CFeature_table_reader_imp::x_MatchingParenPos(const std::string& str,
                                                     size_t open_paren_pos)
{
    // The parenthesis at open_paren_pos counts as already open, so the caller has to pass the
    // position of one.
    int depth = 1;
    for (size_t pos = open_paren_pos + 1; pos < str.size(); ++pos) {
        if (str[pos] == '(') {
            ++depth;
        } else if (str[pos] == ')' && --depth == 0) {
            return pos;
        }
    }
    return std::string::npos;
}


// Reads "(pos:35..37,aa:Met,seq:cat)". The amino acid part is cut out first, and what stands
// before it, here "35..37", is read as a location. The sequence part is not stored. False means
// that no anticodon was set.
bool CFeature_table_reader_imp::x_ParseTrnaExtString(CTrna_ext& ext_trna,
                                                     const std::string& str)
{
    if (IsBlank(str) || str.compare(0, 5, "(pos:") != 0) {
        return false;
    }
    // The location may hold parentheses of its own, as in "complement(35..37)", so the closing one
    // has to be found by counting.
    size_t close = x_MatchingParenPos(str, 0);
    if (close == std::string::npos) {
        return false;
    }
    std::string inner = str.substr(5, close - 5);
    size_t aa_pos = FindNocase(inner, "aa:");
    if (aa_pos != std::string::npos) {
        size_t seq_pos = FindNocase(inner, ",seq:");
        // The sequence must follow the amino acid. In the reverse order the length computed below
        // would be negative.
        if (seq_pos != std::string::npos && seq_pos < aa_pos + 3) {
            return false;
        }
        size_t end = seq_pos == std::string::npos ? inner.size() : seq_pos;
        // In the example "aa:" is at 7 and ",seq:" at 13, so the three characters from 10 on,
        // "Met", are looked up.
        int aa = AminoAcidCode(inner.substr(aa_pos + 3, end - aa_pos - 3));
        if (aa == 0) {
            return false;
        }
        ext_trna.SetAa().SetVorneaa(aa);
        inner = std::string(Trim(CTempString(inner).substr(0, aa_pos)));
        // Removes the comma that separated the location from the amino acid, which would otherwise
        // be left at its end.
        if (!inner.empty() && inner.back() == ',') {
            inner.pop_back();
        }
    }
    // Without the table's sequence there is nothing to place the anticodon on.
    CRef<CSeq_loc> location;
    if (m_SeqId) {
        try {
            location = GetSeqLocFromString(inner, m_SeqId.GetPointer(), nullptr);
        } catch (const std::exception&) {
            location.Reset();
        }
    }
    if (location) {
        ENa_strand strand = location->GetStrand();
        // Parts on differing strands give another strand value, and such a location is refused.
        if (strand == eNa_strand_unknown || strand == eNa_strand_plus ||
            strand == eNa_strand_minus) {
            ext_trna.SetAnticodon(*location);
            return true;
        }
    }
    // The amino acid was set before the location was known to be good, so it is taken back when
    // the whole qualifier fails.
    ext_trna.ResetAa();
    return false;
}


// Expands one codon of three letters, each of which may be ambiguous, into the codons it covers.
// "TTY" stands for TTC and TTT, and "GCN" for four codons.
bool CFeature_table_reader_imp::x_AddCodons(const std::string& val, CTrna_ext& trna_ext)
{
    if (val.size() != 3) {
        return false;
    }
    const char* bases[3];
    for (size_t i = 0; i < 3; ++i) {
        bases[i] = AmbiguityBases(val[i]);
        if (!bases[i]) {
            return false;
        }
    }
    // The set removes repeats within this codon and yields the indexes in ascending order.
    std::set<int> indexes;
    for (const char* a = bases[0]; *a; ++a) {
        for (const char* b = bases[1]; *b; ++b) {
            for (const char* c = bases[2]; *c; ++c) {
                int index = CGen_code_table::CodonToIndex(*a, *b, *c);
                if (index >= 0) {
                    indexes.insert(index);
                }
            }
        }
    }
    if (!indexes.empty()) {
        // A codon list needs an amino acid beside it, so 0 is put in until a product qualifier
        // supplies the real one. One that is already set is kept.
        if (!trna_ext.IsSetAa() || !trna_ext.GetAa().IsVorneaa()) {
            trna_ext.SetAa().SetVorneaa(0);
        }
        for (int index : indexes) {
            trna_ext.SetCodon().push_back(index);
        }
    }
    return true;
}


// Splits "term|id|reference|evidence" and adds it as one entry under the ontology named by the
// qualifier. For go_process the label is "Process". Further qualifiers of the same kind add
// entries to the same field.
bool CFeature_table_reader_imp::x_AddGeneOntologyToFeature(CRef<CSeq_feat>& sfp,
                                                           const std::string& qual_name,
                                                           const std::string& val)
{
    std::string lowered = Lower(qual_name);
    if (lowered != "go_process" && lowered != "go_component" && lowered != "go_function") {
        return false;
    }
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        size_t bar = val.find('|', from);
        fields.push_back(val.substr(from, bar == std::string::npos ? std::string::npos
                                                                   : bar - from));
        if (bar == std::string::npos) {
            break;
        }
        from = bar + 1;
    }
    // Makes sure that the four references below are bound to existing fields. It must come before
    // them, since growing the vector would leave them dangling. Fields after the fourth are
    // ignored.
    fields.resize(std::max<size_t>(fields.size(), 4));
    std::string& term = fields[0];
    std::string& go_id = fields[1];
    std::string& go_ref = fields[2];
    std::string& evidence = fields[3];
    if (go_id.compare(0, 3, "GO:") == 0) {
        go_id.erase(0, 3);
    }
    if (go_ref.compare(0, 7, "GO_REF:") == 0) {
        go_ref.erase(0, 7);
    }
    long lexmora_id = 0;
    // The third column holds two kinds of reference. A number without a leading zero, such as
    // "12345", becomes the numeric id and the text is cleared, while "GO_REF:0000002" keeps its
    // zeros and is stored as the text "0000002".
    if (!IsBlank(go_ref) && go_ref[0] != '0') {
        long number = 0;
        if (StrictLong(go_ref, number)) {
            lexmora_id = number;
            go_ref.clear();
        }
    }
    std::string ontology = qual_name.substr(3);
    if (!ontology.empty()) {
        ontology[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(ontology[0])));
    }

    CUser_object& ext = sfp->SetExt();
    ext.SetType().SetStr("GeneOntology");
    // The extension is shared by the ontologies of the feature, with one labelled field for each
    // of them.
    CUser_field& ontology_field = ext.SetField(ontology);
    if (!ontology_field.IsSetData() || !ontology_field.GetData().IsFields()) {
        ontology_field.SetData().SetFields();
    }
    CRef<CUser_field> entry(new CUser_field);
    entry->SetLabel().SetId(0);
    // The term is written even when it is empty. The other columns are left out when they hold
    // nothing.
    entry->AddField("text string", term);
    if (!IsBlank(go_id)) {
        entry->AddField("go id", go_id);
    }
    if (lexmora_id > 0) {
        entry->AddField("lexmora id", static_cast<Int8>(lexmora_id));
    }
    if (!IsBlank(go_ref)) {
        entry->AddField("go ref", go_ref);
    }
    if (!IsBlank(evidence)) {
        entry->AddField("evidence", evidence);
    }
    ontology_field.SetData().SetFields().push_back(entry);
    return true;
}


void CFeature_table_reader_imp::PutProgress(const std::string& seq_id, unsigned int line,
                                            ILineErrorListener* listener)
{
    if (listener) {
        listener->PutProgress("Seq-id " + seq_id + ", line " + std::to_string(line), 0, 0);
    }
}


// Sets the sequence id that locations refer to and the label used in messages. Blank or unusable
// text leaves both as they were, so callers test m_SeqId afterwards.
void CFeature_table_reader_imp::x_InitId(const std::string& seq_id, TFlags flags)
{
    if (IsBlank(seq_id)) {
        return;
    }
    // With no flags set, a bare accession is recognized and other text must be valid as a local
    // id. With flags set, text of another form can become a local id as well.
    CSeq_id::TParseFlags parse = flags == 0
        ? CSeq_id::TParseFlags(CSeq_id::fParse_BareAccession | CSeq_id::fParse_LocalIfValid)
        : CSeq_id::TParseFlags(CSeq_id::fParse_LocalIfValid | CSeq_id::fParse_LocalAnyText);
    std::list<CRef<CSeq_id>> ids;
    CSeq_id::ParseIDs(ids, seq_id, parse);
    if (ids.empty()) {
        return;
    }
    // If the text names several ids, the first one stands for the sequence in each location.
    m_SeqId = ids.front();
    m_SeqIdLabel = m_SeqId->AsFastaString();
}


// Reads the lines of one table up to the next header or the end of the input. Each line is
// skipped, changes the offset, opens a feature, or adds a qualifier or an interval to the open
// feature sfp. Two flags steer this: qualifiers_started forbids more intervals, and
// skip_to_next_feature drops the lines of a refused feature.
CRef<CSeq_annot> CFeature_table_reader_imp::ReadPavletFeatureTable(
    const std::string& seqid, const std::string& annotname, TFlags flags,
    ITableFilter* filter)
{
    CRef<CSeq_annot> sap(new CSeq_annot);
    CSeq_annot::C_Data::TFtable& ftable = sap->SetData().SetFtable();
    if (!annotname.empty()) {
        sap->AddName(annotname);
    }
    x_InitId(seqid, flags);
    // Without an id no location can be built: the table is refused whole.
    if (!m_SeqId) {
        x_ProcessMsg(ILineError::eProblem_GeneralParsingError, eDiag_Error, std::string(),
                     std::string(), std::string(),
                     "Feature table without a sequence id");
    }

    CRef<CSeq_feat> sfp;
    std::string curr_feat_name;
    int offset = 0;
    bool qualifiers_started = false;
    bool skip_to_next_feature = !m_SeqId;
    TChoiceToFeatMap choice_to_feats;
    const bool report = (flags & CFeature_table_reader::fReportUnrecognized) != 0;

    while (m_Reader && !m_Reader->AtEOF() && m_SeqId) {
        // The header of the next table is left unread, so that the next call finds it.
        if (m_Reader->PeekChar() == '>') {
            break;
        }
        ++*m_Reader;
        std::string line(**m_Reader);
        unsigned int line_number = m_Reader->GetLineNumber();
        // A sign of life for long tables, once in 10000 lines.
        if (line_number != 0 && line_number % 10000 == 0) {
            PutProgress(m_SeqIdLabel, line_number, m_Listener);
        }
        if (line.empty()) {
            continue;
        }
        if ((flags & CFeature_table_reader::fSkipWebComments) && x_IsWebComment(line)) {
            continue;
        }
        std::string header_id, header_name;
        if (ParseInitialFeatureLine(line, header_id, header_name)) {
            // Catches a header with blanks before the ">" sign, which the peek above cannot see.
            // The line has been read already, so it has to be given back.
            m_Reader->UngetLine();
            break;
        }
        if (line[0] == '[') {
            // The offset holds for the lines that follow until another command changes it. It
            // starts at 0 for each table.
            if (!x_TryToParseOffset(line, offset)) {
                x_ProcessMsg(ILineError::eProblem_UnrecognizedBracketCommand,
                             eDiag_Warning);
            }
            continue;
        }
        CTempString rest = TrimStart(line);
        // Marks the parts read so far as ordered but not joined, by putting a null between
        // neighbours: the parts a and b become a, null, b. It therefore has to follow the
        // intervals it applies to.
        if (rest.size() >= 5 && EqualNocase(rest.substr(0, 5), "ORDER")) {
            if (sfp && sfp->IsSetLocation()) {
                CRef<CSeq_loc> ordered(new CSeq_loc);
                CSeq_loc_mix::Tdata& parts = ordered->SetMix().Set();
                for (CSeq_loc_CI it(sfp->GetLocation()); it; ++it) {
                    if (!parts.empty()) {
                        CRef<CSeq_loc> null_part(new CSeq_loc);
                        null_part->SetNull();
                        parts.push_back(null_part);
                    }
                    CRef<CSeq_loc> copy(new CSeq_loc);
                    copy->Assign(*it.GetRangeAsSeq_loc());
                    parts.push_back(copy);
                }
                // A location with a single part has nothing to order and is left as it is.
                if (parts.size() >= 2) {
                    sfp->SetLocation(*ordered);
                }
            }
            continue;
        }

        int start = -1, stop = -1;
        bool partial5 = false, partial3 = false, is_point = false, minus = false;
        std::string feat, qual, val;
        if (!x_ParseFeatureTableLine(line, &start, &stop, &partial5, &partial3, &is_point,
                                     &minus, &feat, &qual, &val, offset)) {
            continue;
        }
        // Double quotes inside a value are turned into single ones before it is stored.
        std::replace(val.begin(), val.end(), '"', '\'');
        // The line parser marks an absent or bad position with -1, and 0 is the valid first base.
        const bool has_start = start >= 0, has_stop = stop >= 0;

        if (!feat.empty() && has_start && has_stop) {
            // The previous feature is complete once a new one begins, and its location is
            // simplified before sfp moves on.
            x_FinishFeature(sfp);
            sfp.Reset(new CSeq_feat);
            qualifiers_started = false;
            m_NeedPointStrandFix = false;
            if (!x_SetupSeqFeat(sfp, feat, flags, filter)) {
                // The new feature is not put into the table, and the flag makes the following
                // lines drop out as well, so its qualifiers cannot end up elsewhere.
                skip_to_next_feature = true;
                continue;
            }
            // Stored before its intervals and qualifiers are read. The table and sfp refer to the
            // same object, so later additions show up in the table.
            ftable.push_back(sfp);
            // Remembers the feature by type together with its line, for the gene check at the end.
            choice_to_feats.insert(std::make_pair(sfp->GetData().Which(),
                                                  SFeatAndLineNum{sfp, line_number}));
            x_AddIntervalToFeature(feat, sfp, start, stop, partial5, partial3, is_point,
                                   minus);
            curr_feat_name = feat;
            skip_to_next_feature = false;
        } else if (skip_to_next_feature) {
            continue;
        } else if (!qual.empty()) {
            qualifiers_started = true;
            if (!val.empty()) {
                if (sfp) {
                    if (!x_AddQualifierToFeature(sfp, curr_feat_name, qual, val, flags)) {
                        // A qualifier that no rule took is reported and can still be kept as plain
                        // text. The two flags work independently of each other.
                        if (report) {
                            x_ProcessMsg(ILineError::eProblem_UnrecognizedQualifierName,
                                         eDiag_Warning, curr_feat_name, qual, val);
                        }
                        if (flags & CFeature_table_reader::fKeepUnrecognized) {
                            x_AddVBQualToFeature(sfp, qual, val);
                        }
                    }
                } else if (report) {
                    x_ProcessMsg(ILineError::eProblem_QualifiersWithoutFeature,
                                 eDiag_Warning, std::string(), qual, val);
                }
            } else if (sfp) {
                // A qualifier without a value is used only if its name allows that. Otherwise it
                // is passed over without a message.
                if (IsValuelessQualifier(qual)) {
                    x_AddQualifierToFeature(sfp, curr_feat_name, qual, val, flags);
                }
            } else if (report) {
                x_ProcessMsg(ILineError::eProblem_QualifiersWithoutFeature, eDiag_Warning,
                             std::string(), qual);
            }
            skip_to_next_feature = false;
        } else if (!feat.empty()) {
            qualifiers_started = true;
            if (report) {
                x_ProcessMsg(ILineError::eProblem_FeatureBadStartStop, eDiag_Warning, feat);
            }
            skip_to_next_feature = false;
        } else if (has_start && has_stop && val.empty()) {
            // Intervals must come before the qualifiers of their feature. One that comes after
            // them is an error, and reading resumes at the next feature.
            if (qualifiers_started) {
                x_ProcessMsg(ILineError::eProblem_IntervalsWithoutFeature, eDiag_Error);
                sfp.Reset(new CSeq_feat);
                qualifiers_started = false;
                m_NeedPointStrandFix = false;
                skip_to_next_feature = true;
            } else if (sfp && sfp->IsSetLocation() && sfp->GetLocation().IsMix()) {
                x_AddIntervalToFeature(curr_feat_name, sfp, start, stop, partial5, partial3,
                                       is_point, minus);
            } else if (report) {
                x_ProcessMsg(ILineError::eProblem_IntervalsWithoutFeature,
                             eDiag_Warning);
            }
        } else {
            skip_to_next_feature = false;
        }
    }

    // The last feature has no successor to close it.
    x_FinishFeature(sfp);
    if (flags & (CFeature_table_reader::fGenesFromCDSs |
                 CFeature_table_reader::fCheckCDSsInGenes)) {
        // Runs last, because it needs the finished locations and the gene references that the
        // qualifiers have set.
        x_CreateGenesFromCDSs(sap, choice_to_feats, flags);
    }
    return sap;
}


namespace {

typedef std::multimap<std::string, SFeatAndLineNum> TStringToFeats;
typedef std::set<SFeatAndLineNum> TFeatSet;

// Enters a gene under its locus and under its locus tag. A gene with both is in both maps, and one
// with neither cannot be found by a coding region.
void AddToGeneMaps(const SFeatAndLineNum& entry, TStringToFeats& by_locus,
                   TStringToFeats& by_tag)
{
    const CGene_ref& gene = entry.m_pFeat->GetData().GetGene();
    if (gene.IsSetLocus() && !gene.GetLocus().empty()) {
        by_locus.insert(std::make_pair(gene.GetLocus(), entry));
    }
    if (gene.IsSetLocus_tag() && !gene.GetLocus_tag().empty()) {
        by_tag.insert(std::make_pair(gene.GetLocus_tag(), entry));
    }
}

// The genes under `key`, less those whose `other` field is set and differs
// from `other_value` (when that is not blank).
TFeatSet GenesUnder(const TStringToFeats& map, const std::string& key,
                    const std::string& other_value, bool other_is_tag)
{
    TFeatSet result;
    auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const CGene_ref& gene = it->second.m_pFeat->GetData().GetGene();
        if (!IsBlank(other_value)) {
            // A gene without the other name does not contradict and stays in. For a region with
            // locus "abc" and tag "T1", a gene "abc" without a tag passes, and a gene "abc" tagged
            // "T2" does not.
            const bool set = other_is_tag ? gene.IsSetLocus_tag() : gene.IsSetLocus();
            if (set && (other_is_tag ? gene.GetLocus_tag() : gene.GetLocus()) !=
                           other_value) {
                continue;
            }
        }
        result.insert(it->second);
    }
    return result;
}

} // namespace


// Pairs each coding region with genes through its gene reference. One flag checks that the region
// lies inside the genes found, and the other creates a gene where none was found. Regions without
// a gene reference are passed over.
void CFeature_table_reader_imp::x_CreateGenesFromCDSs(CRef<CSeq_annot> sap,
                                                      TChoiceToFeatMap& choice_to_feats,
                                                      TFlags flags)
{
    auto cds_range = choice_to_feats.equal_range(CSeqFeatData::e_Cdregion);
    if (cds_range.first == cds_range.second) {
        return;
    }
    TStringToFeats by_locus, by_tag;
    auto gene_range = choice_to_feats.equal_range(CSeqFeatData::e_Gene);
    for (auto it = gene_range.first; it != gene_range.second; ++it) {
        AddToGeneMaps(it->second, by_locus, by_tag);
    }
    // Created genes join the maps as they are made; collect the coding
    // regions first so that the multimap can grow meanwhile.
    std::vector<SFeatAndLineNum> cdss;
    for (auto it = cds_range.first; it != cds_range.second; ++it) {
        cdss.push_back(it->second);
    }
    const int kSubtractFlags = CSeq_loc::fOpMergeContained | CSeq_loc::fOpMergeAbutting |
                               CSeq_loc::fOpMergeOverlapping | CSeq_loc::fOpSort;
    for (const SFeatAndLineNum& cds : cdss) {
        const CGene_ref* xref = cds.m_pFeat->GetGeneXref();
        if (!xref) {
            continue;
        }
        const std::string locus = xref->IsSetLocus() ? xref->GetLocus() : std::string();
        const std::string tag = xref->IsSetLocus_tag() ? xref->GetLocus_tag() : std::string();
        TFeatSet by_locus_set, by_tag_set;
        if (!IsBlank(locus)) {
            by_locus_set = GenesUnder(by_locus, locus, tag, true);
        }
        if (!IsBlank(tag)) {
            by_tag_set = GenesUnder(by_tag, tag, locus, false);
        }
        TFeatSet matching;
        if (!by_locus_set.empty()) {
            if (!by_tag_set.empty()) {
                // If both names lead to genes, only those found by both count. The intersection
                // needs the two sets in the same order, which they have as sets of one type.
                std::set_intersection(by_locus_set.begin(), by_locus_set.end(),
                                      by_tag_set.begin(), by_tag_set.end(),
                                      std::inserter(matching, matching.end()));
            } else {
                matching = by_locus_set;
            }
        } else {
            // With no gene under the locus, the tag alone decides. This set may be empty too,
            // which means that no gene matches.
            matching = by_tag_set;
        }

        if (flags & CFeature_table_reader::fCheckCDSsInGenes) {
            for (const SFeatAndLineNum& gene : matching) {
                // Takes the gene's location away from the coding region. Anything left over lies
                // outside the gene, and the error then names the region's line with the gene's
                // line beside it.
                CRef<CSeq_loc> rest = cds.m_pFeat->GetLocation().Subtract(
                    gene.m_pFeat->GetLocation(), kSubtractFlags, nullptr, nullptr);
                if (rest && !rest->IsNull() && !rest->IsEmpty()) {
                    TLines others;
                    if (gene.m_uLineNum != 0) {
                        others.push_back(gene.m_uLineNum);
                    }
                    x_ProcessMsg(cds.m_uLineNum,
                                 ILineError::eProblem_GeneXrefNotContaining, eDiag_Error,
                                 "CDS", std::string(), std::string(), std::string(),
                                 others);
                }
            }
        }
        if ((flags & CFeature_table_reader::fGenesFromCDSs) && matching.empty()) {
            CRef<CSeq_feat> gene(new CSeq_feat);
            // Reference and location are copied into the new gene, so that later changes to it do
            // not reach the coding region.
            gene->SetData().SetGene().Assign(*xref);
            gene->SetLocation().Assign(cds.m_pFeat->GetLocation());
            if (cds.m_pFeat->IsSetPartial() && cds.m_pFeat->GetPartial()) {
                gene->SetPartial(true);
            }
            sap->SetData().SetFtable().push_back(gene);
            SFeatAndLineNum entry{gene, 0};
            choice_to_feats.insert(std::make_pair(CSeqFeatData::e_Gene, entry));
            // Entering the new gene lets a second coding region with the same names find it
            // instead of creating another one.
            AddToGeneMaps(entry, by_locus, by_tag);
        }
    }
}


// Skips lines until a header with an id is found and then reads the table under it. Anything
// before that header is passed over without a message.
CRef<CSeq_annot> CFeature_table_reader_imp::ReadPavletFeatureTable(
    TFlags flags, ITableFilter* filter, const std::string& seqid_prefix)
{
    std::string fst, scd;
    while (m_Reader && !m_Reader->AtEOF()) {
        ++*m_Reader;
        CTempString line = **m_Reader;
        if (ParseInitialFeatureLine(line, fst, scd)) {
            PutProgress(fst, m_Reader->GetLineNumber(), m_Listener);
            // A header without an id is not accepted, and the search goes on to the next one.
            if (!fst.empty()) {
                break;
            }
        }
        fst.clear();
        scd.clear();
    }
    if (!seqid_prefix.empty() && !fst.empty()) {
        // The prefix is for ids without a database part: with the prefix "gnl|x|" both "a" and
        // "lcl|a" become "gnl|x|a". Ids that carry another bar are left alone.
        if (fst.find('|') == std::string::npos) {
            fst = seqid_prefix + fst;
        } else if (fst.size() > 3 && fst.compare(0, 4, "lcl|") == 0) {
            fst = seqid_prefix + fst.substr(4);
        }
    }
    if (fst.empty()) {
        // Nothing left to read: an empty table, without a report.
        CRef<CSeq_annot> sap(new CSeq_annot);
        sap->SetData().SetFtable();
        return sap;
    }
    return ReadPavletFeatureTable(fst, scd, flags, filter);
}


// Adds one qualifier to a feature outside a table. The id is set first, because an anticodon needs
// it for its location. The rules are those of the table reader, but an unrecognized name goes to
// the diagnostic log and not to the listener.
void CFeature_table_reader_imp::AddFeatQual(CRef<CSeq_feat> sfp, const std::string& feat_name,
                                            const std::string& qual, const std::string& val,
                                            TFlags flags, const std::string& seq_id)
{
    x_InitId(seq_id, flags);
    if (qual.empty()) {
        return;
    }
    if (val.empty()) {
        if (IsValuelessQualifier(qual)) {
            x_AddQualifierToFeature(sfp, feat_name, qual, val, flags);
        }
        return;
    }
    if (!x_AddQualifierToFeature(sfp, feat_name, qual, val, flags)) {
        if (flags & CFeature_table_reader::fReportUnrecognized) {
            ERR_POST_XX(1434, 5, Error << "Unrecognized qualifier '" << qual << "'");
        }
        if (flags & CFeature_table_reader::fKeepUnrecognized) {
            x_AddVBQualToFeature(sfp, qual, val);
        }
    }
}


// The way of comparing is handed to the map here and stays fixed, since the map's order depends on
// it.
CSimpleTableFilter::CSimpleTableFilter(EAction default_action, bool case_sensitive)
    : m_DefaultAction(default_action), m_Actions(SKeyLess{case_sensitive})
{
}

// Without case sensitivity "Gene" and "gene" are equal to the map and share one entry.
bool CSimpleTableFilter::SKeyLess::operator()(const std::string& a, const std::string& b) const
{
    if (case_sensitive) {
        return a < b;
    }
    return Lower(a) < Lower(b);
}

// A second call for the same key replaces the earlier action.
void CSimpleTableFilter::SetAction(const std::string& key, EAction action)
{
    m_Actions[key] = action;
}

ITableFilter::EAction CSimpleTableFilter::GetFeatAction(const std::string& key) const
{
    auto it = m_Actions.find(key);
    return it == m_Actions.end() ? m_DefaultAction : it->second;
}


CFeature_table_reader::CFeature_table_reader(TFlags flags)
    : CReaderBase(static_cast<TReaderFlags>(flags), std::string(), std::string(),
                  &CReadUtil::AsSeqId)
{
}

CFeature_table_reader::~CFeature_table_reader(void)
{
}

CRef<CSerialObject> CFeature_table_reader::ReadObject(ILineReader& reader,
                                                      ILineErrorListener* listener)
{
    return CRef<CSerialObject>(ReadSeqAnnot(reader, listener).GetPointer());
}

CRef<CSeq_annot> CFeature_table_reader::ReadSeqAnnot(ILineReader& reader,
                                                     ILineErrorListener* listener)
{
    // No table at the end of the input: the null result ends a loop over
    // the tables, such as ReadSeqAnnots.
    if (reader.AtEOF()) {
        return CRef<CSeq_annot>();
    }
    return ReadPavletFeatureTable(reader, 0, listener, nullptr, std::string());
}

// The working object lives for this call only, so no sequence id, label or strand state passes
// from one table to the next.
CRef<CSeq_annot> CFeature_table_reader::ReadPavletFeatureTable(
    ILineReader& reader, const std::string& seqid, const std::string& annotname,
    TFlags flags, ILineErrorListener* listener, ITableFilter* filter)
{
    CFeature_table_reader_imp imp(&reader, 0, listener);
    return imp.ReadPavletFeatureTable(seqid, annotname, flags, filter);
}

CRef<CSeq_annot> CFeature_table_reader::ReadPavletFeatureTable(
    ILineReader& reader, TFlags flags, ILineErrorListener* listener, ITableFilter* filter,
    const std::string& seqid_prefix)
{
    CFeature_table_reader_imp imp(&reader, 0, listener);
    return imp.ReadPavletFeatureTable(flags, filter, seqid_prefix);
}

CRef<CSeq_annot> CFeature_table_reader::ReadPavletFeatureTable(
    std::istream& ifs, const std::string& seqid, const std::string& annotname, TFlags flags,
    ILineErrorListener* listener, ITableFilter* filter)
{
    CStreamLineReader reader(ifs);
    return ReadPavletFeatureTable(reader, seqid, annotname, flags, listener, filter);
}

CRef<CSeq_annot> CFeature_table_reader::ReadPavletFeatureTable(
    std::istream& ifs, TFlags flags, ILineErrorListener* listener, ITableFilter* filter)
{
    CStreamLineReader reader(ifs);
    return ReadPavletFeatureTable(reader, flags, listener, filter, std::string());
}

namespace {

// Compares the ids themselves and not the pointers, so an id taken from a feature finds the equal
// id of a sequence.
struct SSeqIdRefLess {
    bool operator()(const CConstRef<CSeq_id>& a, const CConstRef<CSeq_id>& b) const
    {
        return *a < *b;
    }
};

} // namespace

// Reads tables until the input ends and attaches them to the entry. A single sequence receives all
// of them. In a set the id in the first feature's location chooses the sequence, and a table that
// matches none goes to the set itself with an error in the log.
void CFeature_table_reader::ReadPavletFeatureTables(ILineReader& reader, CSeq_entry& entry,
                                                    TFlags flags,
                                                    ILineErrorListener* listener,
                                                    ITableFilter* filter)
{
    std::map<CConstRef<CSeq_id>, CBioseq*, SSeqIdRefLess> seq_map;
    // Visits the sequences at all depths of the entry and lists each under each of its ids, so a
    // table may use any of them. The map holds plain pointers, which are good while the entry
    // keeps its sequences.
    for (CTypeIterator<CBioseq> it{CBeginInfo(entry)}; it; ++it) {
        if (!it->IsSetId()) {
            continue;
        }
        for (const CRef<CSeq_id>& id : it->GetId()) {
            seq_map[CConstRef<CSeq_id>(id.GetPointer())] = &*it;
        }
    }
    while (!reader.AtEOF()) {
        CRef<CSeq_annot> annot =
            ReadPavletFeatureTable(reader, flags, listener, filter, std::string());
        if (entry.IsSeq()) {
            entry.SetSeq().SetAnnot().push_back(annot);
            continue;
        }
        const CSeq_annot::C_Data::TFtable& ftable = annot->GetData().GetFtable();
        // A table without features offers no id to match by and is dropped when the entry is a
        // set.
        if (ftable.empty()) {
            continue;
        }
        const CSeq_feat& first = *ftable.front();
        // The id may be null, for instance when the first feature has no location. The lookup and
        // the message below both allow for that.
        const CSeq_id* id = first.IsSetLocation() ? first.GetLocation().GetId() : nullptr;
        auto found = id ? seq_map.find(CConstRef<CSeq_id>(id)) : seq_map.end();
        if (found != seq_map.end()) {
            found->second->SetAnnot().push_back(annot);
            continue;
        }
        ERR_POST_XX(1434, 6, Error << "ReadPavletFeatureTables: unable to find match for "
                                   << (id ? id->AsFastaString() : std::string()));
        entry.SetSet().SetAnnot().push_back(annot);
    }
}

void CFeature_table_reader::ReadPavletFeatureTables(std::istream& ifs, CSeq_entry& entry,
                                                    TFlags flags,
                                                    ILineErrorListener* listener,
                                                    ITableFilter* filter)
{
    CStreamLineReader reader(ifs);
    ReadPavletFeatureTables(reader, entry, flags, listener, filter);
}

bool CFeature_table_reader::ParseInitialFeatureLine(const CTempString& line_arg,
                                                    std::string& out_seqid,
                                                    std::string& out_annotname)
{
    return CFeature_table_reader_imp::ParseInitialFeatureLine(line_arg, out_seqid,
                                                              out_annotname);
}

CRef<CSeq_feat> CFeature_table_reader::CreateSeqFeat(const std::string& feat,
                                                     CSeq_loc& location, TFlags flags,
                                                     ILineErrorListener* listener,
                                                     unsigned int line, std::string* seq_id,
                                                     ITableFilter* filter)
{
    // There is no reader here, so messages carry the line number that the caller passes in.
    CFeature_table_reader_imp imp(nullptr, line, listener);
    return imp.CreateSeqFeat(feat, location, flags, seq_id ? *seq_id : std::string(),
                             filter);
}

void CFeature_table_reader::AddFeatQual(CRef<CSeq_feat> sfp, const std::string& feat_name,
                                        const std::string& qual, const std::string& val,
                                        TFlags flags, ILineErrorListener* listener, int line,
                                        const std::string& seq_id)
{
    CFeature_table_reader_imp imp(nullptr, static_cast<unsigned int>(line), listener);
    imp.AddFeatQual(sfp, feat_name, qual, val, flags, seq_id);
}

} // namespace objects
} // namespace vorn
