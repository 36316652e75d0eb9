/*
 * Turns the text of a GFF line into a record. TokenizeGFF cuts the line into nine columns,
 * AssignFromGff checks and converts them, and the last column is parsed into a map from attribute
 * name to value. Positions are 1-based in the text and 0-based in the record, with both ends
 * included. Attribute values keep their quotes and percent escapes, so a caller that wants plain
 * text passes them through xNormalizedAttributeValue. GetAttribute, GetSeqId and GetSeqLoc read
 * the fields and give useful results only after AssignFromGff has succeeded. The counter behind
 * NextId is shared by all records.
 */
#include <objtools/readers/gff2_record.hpp>

#include <corelib/vornstr.hpp>
#include <objtools/readers/line_error.hpp>
#include <objtools/readers/read_util.hpp>

namespace vorn {
namespace objects {

// Atomic, so threads that call NextId at the same time still get different numbers.
std::atomic<unsigned int> CGff2Record::m_nextId{0};

namespace {

bool s_IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

CTempStringEx s_Trim(const CTempStringEx& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && s_IsWhite(text[begin])) {
        ++begin;
    }
    while (end > begin && s_IsWhite(text[end - 1])) {
        --end;
    }
    return CTempStringEx(text.data() + begin, end - begin);
}

bool s_AllDigits(const CTempStringEx& text)
{
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

[[noreturn]] void s_ThrowBadLine(const std::string& message,
                                 ILineError::EProblem problem =
                                     ILineError::eProblem_FeatureBadStartStop)
{
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(eDiag_Error, 0, message, problem));
    error->Throw();
    throw; // not reached: Throw always throws
}

int s_HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%00" stays as written: a NUL inside a qualifier would cut it short in
// every consumer that treats it as C text.
std::string s_PercentDecode(const CTempStringEx& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = s_HexValue(text[i + 1]);
            int lo = s_HexValue(text[i + 2]);
            // For "%3B" hi is 3 and lo is 11, so the result is 3 * 16 + 11 = 59, a semicolon.
            // Decoded characters are not scanned again: "%253B" becomes "%3B" and stays so.
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool s_ToPosition(const CTempStringEx& text, std::uint64_t& position)
{
    unsigned int value = NStr::StringToUInt(text, NStr::fS2N_NoThrow);
    if (value == 0) {
        // Both a failed conversion and a literal 0: positions are 1-based.
        return false;
    }
    position = value - 1u;
    return true;
}

} // namespace

CGff2Record::CGff2Record(void)
    : m_seqStart(0), m_seqStop(0)
{
}

CGff2Record::~CGff2Record(void)
{
}

// Tries a split at tabs first and keeps it only if it gives exactly nine columns; any other count
// starts over with blanks and tabs both as separators. The columns point into line, so its buffer
// must outlive them. The result can hold fewer than nine columns, which the caller has to check.
void CGff2Record::TokenizeGFF(std::vector<CTempStringEx>& columns,
                              const CTempStringEx& line)
{
    columns.clear();
    columns.reserve(9);

    // Tab split with runs of tabs merged.
    size_t pos = 0;
    const size_t size = line.size();
    while (pos < size) {
        while (pos < size && line[pos] == '\t') {
            ++pos;
        }
        if (pos >= size) {
            break;
        }
        size_t end = line.find('\t', pos);
        if (end == CTempStringEx::npos) {
            end = size;
        }
        columns.emplace_back(line.data() + pos, end - pos);
        pos = end;
    }
    if (columns.size() == 9) {
        return;
    }

    columns.clear();
    pos = 0;
    while (true) {
        size_t sep = line.find_first_of(" \t", pos);
        if (sep == CTempStringEx::npos) {
            columns.emplace_back(line.data() + pos, size - pos);
            return;
        }
        CTempStringEx piece(line.data() + pos, sep - pos);
        size_t next = sep + 1;
        while (next < size && (line[next] == ' ' || line[next] == '\t')) {
            ++next;
        }
        bool at_end = next >= size;

        // Take "chr1 my src gene 10 20" followed by more text. When the piece 20 arrives the
        // columns are chr1, my, src, gene and 10. Column 3 is no number, while column 4 and the
        // piece are, so everything after the source sits one place too far right. Columns 1 and 2
        // are then joined as "my src".
        if (columns.size() == 5 && !s_AllDigits(columns[3]) &&
            s_AllDigits(columns[4]) && s_AllDigits(piece)) {
            // A source column holding one blank: join it back together.
            const char* from = columns[1].data();
            const char* to = columns[2].data() + columns[2].size();
            columns[1] = CTempStringEx(from, to - from);
            columns[2] = columns[3];
            columns[3] = columns[4];
            columns[4] = piece;
        } else {
            columns.push_back(piece);
        }
        if (at_end) {
            return;
        }
        pos = next;
        // With eight columns held, the rest of the line becomes the ninth as it stands, so blanks
        // inside the attributes survive. The join above leaves the count at five, so a line with a
        // split source still gets all nine.
        if (columns.size() >= 8) {
            columns.emplace_back(line.data() + pos, size - pos);
            return;
        }
    }
}

// Bad columns are reported by a throw. Fields are overwritten as the checks go on, so after a
// throw the record may mix values from this line and an earlier one.
bool CGff2Record::AssignFromGff(const std::string& line)
{
    std::vector<CTempStringEx> columns;
    TokenizeGFF(columns, CTempStringEx(line.data(), line.size()));
    if (columns.size() < 9) {
        s_ThrowBadLine("Bad data line: not enough columns");
    }
    m_id = std::string(columns[0]);
    m_source = std::string(columns[1]);
    m_type = std::string(columns[2]);

    if (!s_ToPosition(columns[3], m_seqStart) ||
        !s_ToPosition(columns[4], m_seqStop)) {
        s_ThrowBadLine(
            "Bad data line: Both \"start\" and \"stop\" must be positive integers.");
    }
    // Equal values pass: a start and stop of 5 is a single base, stored as 4 and 4.
    if (m_seqStop < m_seqStart) {
        s_ThrowBadLine(
            "Bad data line: location start is greater than location stop (start=" +
            std::string(columns[3]) + ", stop=" + std::string(columns[4]) + ").");
    }

    // Cleared first so that a reused record does not keep an earlier line's score. A null pointer
    // means that the column held ".".
    m_score.reset();
    if (columns[5] != ".") {
        // A bad score is a line error the reader can report, not a
        // conversion failure that escapes it.
        double score = 0;
        try {
            score = NStr::StringToDouble(columns[5]);
        } catch (const CStringException&) {
            s_ThrowBadLine("Bad data line: Invalid score value \"" +
                               std::string(columns[5]) + "\".",
                           ILineError::eProblem_InvalidScoreValue);
        }
        m_score.reset(new double(score));
    }

    // Only the first character counts, and text starting with none of the three signs leaves the
    // strand unknown. Unlike score and phase, the field is non-null after this step in either
    // case.
    ENa_strand strand = eNa_strand_unknown;
    if (!columns[6].empty()) {
        switch (columns[6][0]) {
        case '+': strand = eNa_strand_plus; break;
        case '-': strand = eNa_strand_minus; break;
        case '.': strand = eNa_strand_both; break;
        default: break;
        }
    }
    m_strand.reset(new ENa_strand(strand));

    // A phase is the number of bases to skip before the first full codon, while a frame counts
    // from one, so phase 0 becomes eFrame_one and phase 2 eFrame_three. Other text, "." included,
    // leaves the pointer null.
    m_phase.reset();
    if (columns[7].size() == 1) {
        switch (columns[7][0]) {
        case '0': m_phase.reset(new CCdregion::EFrame(CCdregion::eFrame_one)); break;
        case '1': m_phase.reset(new CCdregion::EFrame(CCdregion::eFrame_two)); break;
        case '2': m_phase.reset(new CCdregion::EFrame(CCdregion::eFrame_three)); break;
        default: break;
        }
    }

    m_attributesText = std::string(columns[8]);
    return x_AssignAttributesFromGff(m_type, m_attributesText);
}

bool CGff2Record::x_AssignAttributesFromGff(const std::string& /*type*/,
                                            const std::string& attributes)
{
    m_attributes.clear();
    CTempStringEx input(attributes.data(), attributes.size());
    while (!input.empty()) {
        CTempStringEx name;
        CTempStringEx value;
        if (!x_GetNextAttribute(input, name, value)) {
            break;
        }
        // A repeated name keeps its last value: "Note=a;Note=b" leaves b. The value goes in
        // undecoded so that lists can be split at their commas before escapes are resolved.
        m_attributes[std::string(name)] = std::string(value);
    }
    return true;
}

bool CGff2Record::GetAttribute(const std::string& name, std::string& value) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end()) {
        value.clear();
        return false;
    }
    value = it->second;
    return true;
}

// Splits at every comma and keeps empty pieces, so "a,,b" gives three values. Unlike the string
// overload, it treats an attribute with an empty value as missing.
bool CGff2Record::GetAttribute(const std::string& name,
                               std::list<std::string>& values) const
{
    values.clear();
    auto it = m_attributes.find(name);
    if (it == m_attributes.end() || it->second.empty()) {
        return false;
    }
    const std::string& raw = it->second;
    size_t pos = 0;
    while (true) {
        size_t comma = raw.find(',', pos);
        if (comma == std::string::npos) {
            values.push_back(raw.substr(pos));
            break;
        }
        values.push_back(raw.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return true;
}

CRef<CSeq_id> CGff2Record::GetSeqId(int flags, TSeqIdResolver resolver) const
{
    if (resolver) {
        return resolver(m_id, static_cast<unsigned int>(flags), true);
    }
    return CReadUtil::AsSeqId(m_id, static_cast<unsigned int>(flags), true);
}

CRef<CSeq_loc> CGff2Record::GetSeqLoc(int flags, TSeqIdResolver resolver) const
{
    CRef<CSeq_id> id = GetSeqId(flags, resolver);
    CRef<CSeq_loc> location(new CSeq_loc);
    CSeq_interval& interval = location->SetInt();
    interval.SetId(*id);
    interval.SetFrom(static_cast<TSeqPos>(m_seqStart));
    interval.SetTo(static_cast<TSeqPos>(m_seqStop));
    if (m_strand) {
        interval.SetStrand(*m_strand);
    }
    return location;
}

unsigned int CGff2Record::NextId(void)
{
    return ++m_nextId;
}

// NextId increments before it returns, so the next number is 1 again. Features numbered before and
// after this call can therefore carry equal ids.
void CGff2Record::ResetId(void)
{
    m_nextId = 0;
}

// Appends to pieces without clearing it. A semicolon between double quotes does not split, and the
// quotes stay in the piece.
bool CGff2Record::x_SplitGffAttributes(const std::string& text,
                                       std::vector<std::string>& pieces) const
{
    std::string piece;
    bool quoted = false;
    auto flush = [&]() {
        CTempStringEx trimmed = s_Trim(CTempStringEx(piece.data(), piece.size()));
        if (!trimmed.empty()) {
            pieces.emplace_back(trimmed.data(), trimmed.size());
        }
        piece.clear();
    };
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            flush();
            continue;
        }
        piece += c;
    }
    flush();
    return true;
}

std::string CGff2Record::xNormalizedAttributeKey(const CTempStringEx& text)
{
    CTempStringEx trimmed = s_Trim(text);
    return std::string(trimmed.data(), trimmed.size());
}

// Each end loses its quote independently, not as a pair, so a quoted list cut at its commas also
// comes out clean: the first piece has only an opening quote, the last only a closing one.
// Decoding comes last, so a quote written as "%22" is kept.
std::string CGff2Record::xNormalizedAttributeValue(const CTempStringEx& text)
{
    CTempStringEx value = s_Trim(text);
    if (!value.empty() && value[0] == '"') {
        value = CTempStringEx(value.data() + 1, value.size() - 1);
    }
    if (!value.empty() && value[value.size() - 1] == '"') {
        value = CTempStringEx(value.data(), value.size() - 1);
    }
    return s_PercentDecode(value);
}

CTempStringEx x_GetNextAttribute(CTempStringEx& input)
{
    bool quoted = false;
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '"') {
            quoted = !quoted;
        } else if (input[i] == ';' && !quoted) {
            CTempStringEx result = s_Trim(CTempStringEx(input.data(), i));
            if (!result.empty()) {
                input = CTempStringEx(input.data() + i + 1, input.size() - i - 1);
                return result;
            }
        }
    }
    CTempStringEx result = s_Trim(input);
    input = CTempStringEx();
    return result;
}

// Takes one attribute off the front of input and moves input past it. False means that no name was
// found, and the loop in x_AssignAttributesFromGff stops there.
bool x_GetNextAttribute(CTempStringEx& input, CTempStringEx& name,
                        CTempStringEx& value)
{
    name = CTempStringEx();
    value = CTempStringEx();
    size_t start = 0;
    while (start < input.size() && input[start] == ';') {
        ++start;
    }
    if (start == input.size()) {
        input = CTempStringEx();
        return false;
    }

    const size_t npos = CTempStringEx::npos;
    size_t equals = npos;
    size_t blank = npos;
    size_t end = start;
    bool quoted = false;
    for (; end < input.size(); ++end) {
        char c = input[end];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ';') {
                break;
            }
            if (c == '=' && equals == npos) {
                equals = end;
            } else if (c == ' ' && blank == npos && equals == npos) {
                blank = end;
            }
        }
    }

    // An equals sign wins over an earlier blank: "my key=1" gives the name "my key". Without one,
    // the first blank outside quotes separates, as in gene_id "x;y". With neither, the whole text
    // is the name and the value stays empty.
    size_t sep = equals != npos ? equals : blank;
    if (sep == npos) {
        name = s_Trim(CTempStringEx(input.data() + start, end - start));
    } else {
        name = s_Trim(CTempStringEx(input.data() + start, sep - start));
        value = s_Trim(CTempStringEx(input.data() + sep + 1, end - sep - 1));
    }
    if (end < input.size()) {
        input = s_Trim(CTempStringEx(input.data() + end + 1, input.size() - end - 1));
    } else {
        input = CTempStringEx();
    }
    return !name.empty();
}

} // namespace objects
} // namespace vorn
