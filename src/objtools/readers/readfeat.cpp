/// @file readfeat.cpp
/// Five-column feature tables: line syntax, positions and locations.

#include "readfeat_imp.hpp"

#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <cctype>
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
    const unsigned long limit = negative
        ? static_cast<unsigned long>(LONG_MAX) + 1UL : static_cast<unsigned long>(LONG_MAX);
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        unsigned long digit = static_cast<unsigned long>(c - '0');
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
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
    return n > 0 && StrictLong(text.substr(0, n), value);
}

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


bool CFeature_table_reader_imp::ParseInitialFeatureLine(const CTempString& line_arg,
                                                        std::string& seqid,
                                                        std::string& annotname)
{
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
    if (value.empty() || value[value.size() - 1] != ']') {
        return false;
    }
    value = TrimEnd(value.substr(0, value.size() - 1));
    long number = 0;
    if (!StrictLong(value, number) || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    offset = static_cast<int>(number);
    return true;
}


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
        tokens.resize(3);
        size_t end = word_end(start);
        tokens.push_back(std::string(line.substr(start, end - start)));
        size_t value = skip_white(end);
        if (value < line.size()) {
            tokens.push_back(std::string(Trim(line.substr(value))));
        }
        return;
    }
    tokens.resize(3);
    size_t pos = 0;
    for (size_t i = 0; i < 3; ++i) {
        pos = skip_white(pos);
        size_t end = word_end(pos);
        tokens[i] = std::string(line.substr(pos, end - pos));
        pos = end;
    }
    pos = skip_white(pos);
    if (pos < line.size()) {
        size_t end = word_end(pos);
        tokens.resize(5);
        tokens.push_back(std::string(line.substr(pos, end - pos)));
    }
}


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
    if (val.size() > 1 && val.front() == '"' && val.back() == '"') {
        val = val.substr(1, val.size() - 2);
    }

    bool partial5 = false, partial3 = false, is_point = false, minus = false;
    long start_number = 0, stop_number = 0;
    if (!start_text.empty()) {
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
    if (!stop_text.empty() && start_number >= 1 && stop_number >= 1) {
        // A position that does not fit, alone or with the offset, is bad.
        int s0 = 0, s1 = 0;
        if (ShiftPosition(start_number, 0, s0) && ShiftPosition(stop_number, 0, s1)) {
            if (strand == "minus" || strand == "-" || strand == "complement") {
                minus = true;
                if (s0 < s1) {
                    std::swap(s0, s1);
                }
            }
            long a = static_cast<long>(s0) + offset;
            long b = static_cast<long>(s1) + offset;
            if (a >= 0 && a <= INT_MAX && b >= 0 && b <= INT_MAX) {
                start = static_cast<int>(a);
                stop = static_cast<int>(b);
            } else {
                minus = false;
            }
        }
    }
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
    if (!location.IsMix()) {
        location.SetMix();
    }
    CSeq_loc_mix::Tdata& parts = location.SetMix().Set();
    bool was_empty = parts.empty();

    CRef<CSeq_loc> part(new CSeq_loc);
    if (from == to || is_point) {
        if (was_empty) {
            m_NeedPointStrandFix = true;
        } else {
            x_GetPointStrand(*sfp, strand);
        }
        CSeq_point& point = part->SetPnt();
        point.SetPoint(static_cast<TSeqPos>(start));
        if (m_SeqId) {
            point.SetId(*m_SeqId);
        }
        point.SetStrand(strand);
        if (is_point) {
            point.SetRightOf(true);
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
        if (partial5) {
            interval.SetPartialStart(true, eExtreme_Biological);
        }
        if (partial3) {
            interval.SetPartialStop(true, eExtreme_Biological);
        }
        if (m_NeedPointStrandFix) {
            x_UpdatePointStrand(*sfp, strand);
            m_NeedPointStrandFix = false;
        }
    }

    if (!was_empty && (parts.back()->IsPartialStop(eExtreme_Biological) ||
                       part->IsPartialStart(eExtreme_Biological))) {
        x_ProcessMsg(ILineError::eProblem_InternalPartials, eDiag_Warning,
                     std::string(feature_name));
    }
    parts.push_back(part);
    if (partial5 || partial3) {
        sfp->SetPartial(true);
    }
    return true;
}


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
        CRef<CSeq_loc> only = parts.front();
        feat->SetLocation(*only);
    }
}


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
    unsigned int line = m_Reader ? m_Reader->GetLineNumber() : m_LineNumber;
    x_ProcessMsg(line, problem, severity, feature_name, qualifier_name, qualifier_value,
                 error_message, other_lines);
}

} // namespace objects
} // namespace vorn
