// Reads alignment text by its content: interleaved blocks, ">" records
// (optionally in bracketed segments) or one contiguous stream of words.
// The records handed out are plain malloc blocks; inside, the work is done
// on standard containers and copied out at the end.

#include <objtools/readers/aln_file_parser.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// Categories passed on to the error callback. They do not stop the parse by themselves; the return
// values of the steps do that.
const int kFatal = 1;
const int kBadData = 2;
const int kBadFormat = 3;
/// The contiguous layout gives up beyond this many sequence starts.
const size_t kMaxContiguousStarts = 5000;

// Uses malloc because the records are released with free. Returns null when memory runs out.
char* s_Dup(const std::string& s)
{
    char* p = static_cast<char*>(malloc(s.size() + 1));
    if (p)
        memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

bool s_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// NUL never counts as a member, and an empty set has no members.
bool s_Has(const std::string& set, char c)
{
    return c != '\0' && set.find(c) != std::string::npos;
}

bool s_HasAny(const std::string& set, const std::string& chars)
{
    for (char c : chars)
        if (s_Has(set, c))
            return true;
    return false;
}

// The casts matter: tolower is undefined for negative values, which a plain char above 127 can
// have.
bool s_StartsNoCase(const std::string& s, const char* prefix)
{
    const size_t n = strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower(static_cast<unsigned char>(s[i])) != tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string s_Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string s_Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && s_IsBlank(s[b]))
        ++b;
    while (e > b && s_IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Runs of blanks separate tokens, so no empty token is produced.
std::vector<std::string> s_Tokens(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s_IsBlank(s[i]))
            ++i;
        size_t j = i;
        while (j < s.size() && !s_IsBlank(s[j]))
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

/// Token lengths, the first token left out when more follow; equal
/// neighbours merged into (length, count).
typedef std::vector<std::pair<size_t, int>> TPattern;

// Leaving out the first token lets lines with ids of different length share a pattern. For
// instance, "s1 ACGTACGTAC ACGTACGTAC ACGTA" gives (10,2), (5,1). A line with a single token keeps
// it, so a non-blank line always has a pattern.
TPattern s_Pattern(const std::string& line)
{
    std::vector<std::string> tokens = s_Tokens(line);
    TPattern p;
    for (size_t i = tokens.size() > 1 ? 1 : 0; i < tokens.size(); ++i) {
        if (!p.empty() && p.back().first == tokens[i].size())
            ++p.back().second;
        else
            p.emplace_back(tokens[i].size(), 1);
    }
    return p;
}

/// Cuts out bracketed comments, nesting honoured; an unclosed one runs to
/// the end.
std::string s_CutComments(const std::string& s)
{
    std::string out;
    // A "]" with no open bracket is not a comment end and stays in the text.
    int depth = 0;
    for (char c : s) {
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

/// A line after comments are cut; one of only ">" and blanks is empty.
std::string s_Clean(const std::string& s)
{
    // Comments go first, since cutting one at either end can leave blanks for the trim to remove.
    std::string out = s_Trim(s_CutComments(s));
    if (out.find_first_not_of("> \t") == std::string::npos)
        out.clear();
    return out;
}

bool s_IsNumber(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Blanks alone do not make such a line; at least one of the marks has to be there.
bool s_IsConservationLine(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("*:. \t\r\n") == std::string::npos
           && s.find_first_of("*:.") != std::string::npos;
}

bool s_IsNexusCommand(const std::string& s)
{
    // The count fails first for an empty string, so back() is not called on one.
    if (std::count(s.begin(), s.end(), ';') != 1 || s.back() != ';')
        return false;
    for (const char* p : {"format ", "dimensions ", "options ", "begin characters",
                          "begin data", "begin vorn"})
        if (s_StartsNoCase(s, p))
            return true;
    return false;
}

/// A line made only of two numbers.
bool s_PhylipHeader(const std::string& s, long* count, long* length)
{
    std::vector<std::string> t = s_Tokens(s);
    // At most nine digits are accepted, which keeps the value within a 32-bit long. When the line
    // does not qualify, the two outputs are left untouched.
    if (t.size() != 2 || !s_IsNumber(t[0]) || !s_IsNumber(t[1]) || t[0].size() > 9
        || t[1].size() > 9)
        return false;
    *count = atol(t[0].c_str());
    *length = atol(t[1].c_str());
    return true;
}

/// The number after `key`, optional blanks and "="; -1 when absent.
long s_NexusValue(const std::string& s, const char* key)
{
    // The key is tried as given and then in capitals; a mixed spelling is not found. The text
    // "ntax =12" gives 12.
    size_t at = s.find(key);
    if (at == std::string::npos) {
        std::string upper(key);
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        at = s.find(upper);
    }
    if (at == std::string::npos)
        return -1;
    size_t i = at + strlen(key);
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i >= s.size() || s[i] != '=')
        return -1;
    ++i;
    size_t j = i;
    while (j < s.size() && j - i < 10 && isdigit(static_cast<unsigned char>(s[j])))
        ++j;
    return j > i ? atol(s.substr(i, j - i).c_str()) : -1;
}

// One entry per line read, blank ones included, so the entry at index i has num i + 1. Later steps
// rewrite the text while num keeps pointing at the input.
struct SLine {
    std::string text;
    int         num;      // from 1
    int         offset;   // of the text within the line as read
    TPattern    pattern;  // empty for a blank line
};

// Line and offset travel with the data so that a bad character can be reported where it stood in
// the input.
struct SPiece {
    std::string data;
    int         line;
    int         offset;   // of the data within the line as read
};

// The pieces are in reading order and are joined only in x_CheckCharacters.
struct SSeq {
    std::string         id_text;  // id, or the whole ">" line
    int                 id_line;
    std::vector<SPiece> pieces;
};

// The name keeps its brackets and includes the comments joined to it.
struct SOrganism {
    std::string name;
    int         line;
    int         position;
};

struct SGroup {
    std::vector<size_t> lines;  // indices into the line list
};

// Holds the state of one parse. Run reads the lines, x_ScanLines blanks out what is not data and
// notes ">" lines, x_Segments looks at bracketed groups and x_Blocks looks for interleaved blocks.
// One of the three x_Assemble methods then fills m_Seqs, from which ids, definition lines and
// checked residues are derived for x_Result. Members are not reset between runs, so an object
// serves one call of Run.
class CParse
{
public:
    CParse(FAlnReportError report, void* data, const SAlnCharInfo& info, bool use_nexus,
           bool gen_local_ids)
        : m_Report(report), m_ReportData(data), m_UseNexus(use_nexus), m_GenLocalIds(gen_local_ids)
    {
        // A null set becomes an empty one. The sets are copies, so a NEXUS comment can replace
        // them without touching the caller's structure.
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        m_Missing = text(info.missing);
        m_Match = text(info.match);
        m_BeginGap = text(info.beginning_gap);
        m_MiddleGap = text(info.middle_gap);
        m_EndGap = text(info.end_gap);
        m_Alphabet = text(info.alphabet);
    }

    SAlignmentFile* Run(FAlnReadLine read, void* data);

private:
    // Each message is a record of its own. It is handed to the callback and not used or freed here
    // afterwards, so the receiver has to release it with ErrorInfoFree. A line of -1 means that no
    // single line is concerned. Without a callback messages are dropped.
    void x_Report(int category, int line, const std::string& id, const std::string& message)
    {
        if (!m_Report)
            return;
        TErrorInfoPtr e = ErrorInfoNew(nullptr);
        if (!e)
            return;
        e->category = category;
        e->line_num = line;
        e->id = id.empty() ? nullptr : s_Dup(id);
        e->message = s_Dup(message);
        m_Report(e, m_ReportData);
    }

    void x_Organisms(const SLine& line);
    void x_HeaderValues(const std::string& text);
    void x_NexusFormat(const std::string& text, int line);
    void x_ScanLines(void);
    bool x_Segments(void);
    void x_Blocks(void);
    void x_AssembleInterleaved(void);
    void x_AssembleMarked(void);
    void x_AssembleContiguous(void);
    void x_TakeRecords(const std::vector<size_t>& starts, size_t segments);
    SSeq& x_Seq(const std::string& id, int line, bool* is_new);
    bool x_CheckCharacters(void);
    SAlignmentFile* x_Result(void);

    FAlnReportError m_Report;
    void*           m_ReportData;
    bool            m_UseNexus;
    bool            m_GenLocalIds;
    std::string     m_Missing, m_Match, m_BeginGap, m_MiddleGap, m_EndGap, m_Alphabet;

    std::vector<SLine>       m_Lines;
    std::vector<SOrganism>   m_Organisms;
    std::vector<std::string> m_OrgDeflines;
    std::vector<SGroup>      m_Groups;
    std::vector<size_t>      m_Starts;      // ">" lines outside brackets
    bool                     m_MarkedIds = false;
    bool                     m_FormatFound = false;
    // The value -1 means that no header gave a number; the checks in x_Result run only for values
    // above zero.
    long                     m_ExpectedCount = -1;
    long                     m_ExpectedLength = -1;
    int                      m_Segments = 1;
    // Stays 0 unless x_Blocks settles on an interleaved layout; Run picks the assembly step by it.
    size_t                   m_BlockSize = 0;
    std::vector<size_t>      m_BlockStarts;

    // m_Seqs, m_Ids and m_Data share one index. m_Deflines does too, unless the lists taken from
    // organism lines replace it.
    std::vector<SSeq>             m_Seqs;
    // From id to index in m_Seqs, filled by the interleaved layout only.
    std::map<std::string, size_t> m_SeqIndex;
    std::vector<std::string>      m_Ids;
    std::vector<std::string>      m_Deflines;
    std::vector<std::string>      m_Data;  // per sequence, checked and normalised
};

// Takes the first organism comment of a line, along with the comments attached to it; the text
// after them becomes its definition line. From ">s1 [org=Mus musculus][strain=A] title" come the
// name "[org=Mus musculus][strain=A]" and the definition line "title".
void CParse::x_Organisms(const SLine& line)
{
    const std::string& s = line.text;
    size_t pos = 0;
    while ((pos = s.find('[', pos)) != std::string::npos) {
        const size_t close = s.find(']', pos);
        if (close == std::string::npos)
            break;
        std::string inner = s.substr(pos + 1, close - pos - 1);
        size_t k = 0;
        while (k < inner.size() && inner[k] == ' ')
            ++k;
        const std::string rest = s_Lower(inner.substr(k));
        size_t key = 0;
        // The long keyword has to be tried first: "organism" also begins with "org", and the short
        // match would then find an "a" where "=" is expected.
        if (rest.compare(0, 8, "organism") == 0)
            key = 8;
        else if (rest.compare(0, 3, "org") == 0)
            key = 3;
        size_t eq = key;
        while (key && eq < rest.size() && rest[eq] == ' ')
            ++eq;
        if (!key || eq >= rest.size() || rest[eq] != '=') {
            // Some other bracketed comment; the search goes on behind it.
            pos = close + 1;
            continue;
        }
        // Comments that follow directly belong to the organism.
        std::string name = s.substr(pos, close + 1 - pos);
        size_t end = close + 1;
        while (end < s.size() && s[end] == '[') {
            const size_t c2 = s.find(']', end);
            if (c2 == std::string::npos)
                break;
            const std::string more = s_Lower(s_Trim(s.substr(end + 1, c2 - end - 1)));
            // A second organism comment is not joined to the first.
            if (more.compare(0, 3, "org") == 0)
                break;
            name += s.substr(end, c2 + 1 - end);
            end = c2 + 1;
        }
        m_Organisms.push_back({name, line.num, int(pos)});
        const std::string defline = s_Trim(s.substr(end));
        if (!defline.empty()) {
            const size_t index = m_Organisms.size() - 1;
            // The list is indexed like m_Organisms, so organisms without a definition line get an
            // empty entry in between.
            if (m_OrgDeflines.size() <= index)
                m_OrgDeflines.resize(index + 1);
            if (!m_OrgDeflines[index].empty())
                m_OrgDeflines[index] += " ";
            m_OrgDeflines[index] += defline;
        }
        return;
    }
    // Reached only when no well-formed organism comment was found in the line.
    if (s.find("org=") != std::string::npos || s.find("organism=") != std::string::npos)
        x_Report(kBadData, line.num, "",
                 "This line may contain an improperly formatted organism description.\n"
                 "Organism descriptions should be of the form [org=tax name] or "
                 "[organism=tax name].\n"
                     + s);
}

void CParse::x_HeaderValues(const std::string& text)
{
    // Once both numbers are known, later lines cannot change them. Until then they may come from
    // different lines, such as ntax from one and nchar from another.
    if (m_ExpectedCount > 0 && m_ExpectedLength > 0)
        return;
    long count = 0, length = 0;
    if (s_PhylipHeader(text, &count, &length)) {
        // A pair with a zero in it is not taken as a header.
        if (count > 0 && length > 0) {
            m_ExpectedCount = count;
            m_ExpectedLength = length;
            m_FormatFound = true;
        }
        return;
    }
    const long ntax = s_NexusValue(text, "ntax");
    if (ntax >= 0) {
        m_ExpectedCount = ntax;
        m_FormatFound = true;
    }
    const long nchar = s_NexusValue(text, "nchar");
    if (nchar >= 0) {
        m_ExpectedLength = nchar;
        m_FormatFound = true;
    }
}

// Looks for the missing, gap and match characters ahead of the first semicolon. From "format
// missing=? gap='-';" it takes "?" and "-", skipping the quote. What happens to them depends on
// m_UseNexus: either they replace the configured sets, or differences are only reported.
void CParse::x_NexusFormat(const std::string& text, int line)
{
    const size_t semi = text.find(';');
    struct SKey {
        const char*  name;
        std::string* target;
    } keys[] = {{"missing", &m_Missing}, {"gap", &m_MiddleGap}, {"match", &m_Match}};
    for (const SKey& k : keys) {
        size_t at = text.find(k.name);
        if (at == std::string::npos) {
            std::string upper(k.name);
            for (char& c : upper)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            at = text.find(upper);
        }
        char found = '\0';
        if (at != std::string::npos && (semi == std::string::npos || at < semi)) {
            size_t i = at + strlen(k.name);
            while (i < text.size() && text[i] == ' ')
                ++i;
            if (i < text.size() && text[i] == '=') {
                ++i;
                while (i < text.size() && (text[i] == ' ' || text[i] == '\''))
                    ++i;
                if (i < text.size())
                    found = text[i];
            }
        }
        // Here the comment has the last word: a key it does not give leaves an empty set, and its
        // one gap character serves the beginning, the middle and the end.
        if (m_UseNexus) {
            const std::string value = found ? std::string(1, found) : std::string();
            if (k.target == &m_MiddleGap)
                m_BeginGap = m_MiddleGap = m_EndGap = value;
            else
                *k.target = value;
        } else if (found && !s_Has(*k.target, found)) {
            std::string key(k.name);
            for (char& c : key)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            char buf[256];
            snprintf(buf, sizeof buf,
                     "Specified %s character does not match NEXUS comment in file "
                     "(specified %s, comment %c)",
                     key.c_str(), k.target->c_str(), found);
            x_Report(kBadFormat, line, "", buf);
        }
    }
}

// Classifies the lines in one pass. Until the first ">" line outside brackets, headers, comments
// and layout words are recognised and blanked. After it the lines are taken as they are, since
// residue lines could otherwise be mistaken for something else.
void CParse::x_ScanLines(void)
{
    bool fasta_mode = false;
    bool nexus_format_seen = false;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        SLine& line = m_Lines[i];
        // Has to come before the cleaning below, which cuts out bracketed comments and the
        // organisms with them.
        x_Organisms(line);
        if (!fasta_mode) {
            x_HeaderValues(line.text);
            if (!nexus_format_seen
                && (line.text.find("format ") != std::string::npos
                    || line.text.find("FORMAT ") != std::string::npos)) {
                nexus_format_seen = true;
                x_NexusFormat(line.text, line.num);
            }
            const std::string raw = line.text;
            // An opening bracket that is not closed on its own line starts a group, which runs to
            // the next line with "]" or to the end of the input.
            if (raw.size() > 0 && raw[0] == '[' && raw.find(']') == std::string::npos) {
                // A bracketed group: kept aside, blank for the layouts.
                SGroup group;
                size_t j = i;
                for (; j < m_Lines.size(); ++j) {
                    group.lines.push_back(j);
                    if (m_Lines[j].text.find(']') != std::string::npos)
                        break;
                }
                m_Groups.push_back(group);
                // Without a closing line j has run past the end; the clamp puts i on the last
                // line, so that the loop ends normally.
                i = std::min(j, m_Lines.size() - 1);
                continue;
            }
            // The comments are cut before the tests below, so a keyword behind a comment is still
            // recognised.
            line.text = s_Clean(raw);
            const std::string& t = line.text;
            long c = 0, l = 0;
            const bool phylip = s_PhylipHeader(t, &c, &l);
            const bool keyword = s_StartsNoCase(t, "matrix") || s_StartsNoCase(t, "#NEXUS")
                                 || s_StartsNoCase(t, "CLUSTAL W");
            const bool command = !t.empty() && s_IsNexusCommand(t);
            const bool conservation = s_IsConservationLine(t);
            if (keyword || command || phylip || conservation)
                m_FormatFound = true;
            // These lines carry no residues and must not look like part of a block. Lines of
            // digits and blanks or with a leading semicolon are dropped too, but unlike the first
            // four kinds they are not taken as proof of a known format.
            if (keyword || command || phylip || conservation || s_StartsNoCase(t, "pavlet")
                || (!t.empty() && t.find_first_not_of("0123456789 ") == std::string::npos)
                || (!t.empty() && t[0] == ';'))
                line.text.clear();
        }
        if (!line.text.empty() && line.text[0] == '>') {
            m_Starts.push_back(i);
            // Each ">" line sets this anew: false when the line before it also begins with ">",
            // true otherwise.
            m_MarkedIds = !(i > 0 && !m_Lines[i - 1].text.empty() && m_Lines[i - 1].text[0] == '>');
            fasta_mode = true;
            // Leaves the pattern empty, so x_Blocks treats a ">" line like a blank one.
            continue;
        }
        if (!line.text.empty())
            line.pattern = s_Pattern(line.text);
    }
}

// Decides whether the file is segmented: each bracketed group must hold the same number of ">"
// lines, two or more. Returns false only when such a file also has ">" lines outside brackets,
// which ends the parse.
bool CParse::x_Segments(void)
{
    std::map<int, int> seen;  // count -> groups
    bool agree = true;
    int first = -1;
    for (const SGroup& g : m_Groups) {
        int count = 0;
        const std::string& head = m_Lines[g.lines.front()].text;
        const std::string& tail = m_Lines[g.lines.back()].text;
        // The brackets must stand alone on the first and last line of the group, and no two ">"
        // lines may follow each other. A group that breaks this counts as having no segments.
        bool valid = s_Trim(head) == "[" && s_Trim(tail) == "]";
        bool prev_marked = false;
        for (size_t li : g.lines) {
            const bool marked = !m_Lines[li].text.empty() && m_Lines[li].text[0] == '>';
            if (marked && prev_marked)
                valid = false;
            count += marked;
            prev_marked = marked;
        }
        if (!valid)
            count = 0;
        // A group is compared with the commonest count among the groups before it; on a tie the
        // larger count is expected. After groups of 3 and 3, a group of 2 is reported as 2 instead
        // of 3.
        if (!seen.empty()) {
            int best = -1, best_n = 0;
            for (const auto& kv : seen)
                if (kv.second >= best_n) {
                    best = kv.first;
                    best_n = kv.second;
                }
            if (count != best) {
                char buf[160];
                snprintf(buf, sizeof buf,
                         "This segmented set contains a different number of segments (%d) "
                         "than expected (%d).\n",
                         count, best);
                x_Report(kBadData, m_Lines[g.lines.front()].num, "", buf);
            }
        }
        ++seen[count];
        if (first < 0)
            first = count;
        else if (count != first)
            agree = false;
    }
    // A single group that differs turns segmentation off for the whole file.
    m_Segments = agree && first > 0 ? first : 1;
    if (m_Segments < 2)
        return true;
    // Up to here m_Starts holds only lines outside brackets, so anything in it is a conflict.
    if (!m_Starts.empty()) {
        // Two lines are listed as "3 and 5", three as "3, 5, and 9".
        std::string list;
        for (size_t k = 0; k < m_Starts.size(); ++k) {
            list += std::to_string(m_Lines[m_Starts[k]].num);
            if (k + 1 == m_Starts.size())
                break;
            if (m_Starts.size() == 2)
                list += " and ";
            else if (k + 2 == m_Starts.size())
                list += ", and ";
            else
                list += ", ";
        }
        x_Report(kBadData, -1, "",
                 "This file contains sequences in brackets (indicating a segmented alignment) "
                 "as well as sequences not in brackets at lines "
                     + list + ".  Please either add or remove brackets to correct this problem.");
        return false;
    }
    // Groups and their lines are in file order, so the starts are too. x_TakeRecords relies on
    // that when it derives the segment position from the index.
    for (const SGroup& g : m_Groups)
        for (size_t li : g.lines)
            if (!m_Lines[li].text.empty() && m_Lines[li].text[0] == '>')
                m_Starts.push_back(li);
    m_MarkedIds = true;
    return true;
}

// Looks for an interleaved layout. Neighbouring lines with equal patterns, closed by a blank line,
// form a run, and the commonest run length becomes the block size. If two runs of 3 lines and one
// of 2 are found, the size is 3. When no layout is accepted, m_BlockSize stays 0 and Run goes on
// to the contiguous layout.
void CParse::x_Blocks(void)
{
    const size_t n = m_Lines.size();
    // Positions past the end count as blank, so the last block needs no blank line after it.
    auto blank = [&](size_t i) { return i >= n || m_Lines[i].pattern.empty(); };
    // Maximal runs of equal patterns.
    struct SRun {
        size_t start, length;
    };
    std::vector<SRun> runs;
    std::vector<bool> run_start(n, false);
    for (size_t i = 0; i < n;) {
        if (blank(i)) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && !blank(j) && m_Lines[j].pattern == m_Lines[i].pattern)
            ++j;
        run_start[i] = true;
        // A run that borders directly on a line with another pattern says nothing about the block
        // size and is not counted.
        if (j - i >= 2 && blank(j))
            runs.push_back({i, j - i});
        i = j;
    }
    std::map<size_t, int> sizes;
    for (const SRun& r : runs)
        ++sizes[r.length];
    size_t best = 0;
    int best_n = 0;
    // The sizes come in ascending order, so with ">=" the larger one wins a tie.
    for (const auto& kv : sizes)
        if (kv.second >= best_n) {
            best = kv.first;
            best_n = kv.second;
        }
    // If runs of different lengths exist, the winner has to occur twice; a single length may rest
    // on one run.
    if (best == 0 || (best_n < 2 && sizes.size() > 1))
        return;
    std::vector<bool> found(n, false);
    for (const SRun& r : runs)
        if (r.length == best)
            found[r.start] = true;
    std::vector<bool> used(n, false);
    for (size_t i = 0; i < n;) {
        if (found[i]) {
            m_BlockStarts.push_back(i);
            for (size_t k = i; k < i + best; ++k)
                used[k] = true;
            i += best;
            continue;
        }
        if (blank(i)) {
            ++i;
            continue;
        }
        // Accepts a block whose lines differ in pattern, such as one with an uneven line in it: it
        // must have exactly the block size, be followed by a blank and not run into a block
        // already found. The very first line cannot start one.
        bool take = run_start[i] && i != 0;
        for (size_t k = i; take && k < i + best; ++k)
            take = k < n && !blank(k) && (k == i || !found[k]);
        take = take && blank(i + best);
        if (take) {
            m_BlockStarts.push_back(i);
            for (size_t k = i; k < i + best; ++k)
                used[k] = true;
            i += best;
            continue;
        }
        // Moves on to the next place where a block could begin.
        ++i;
        while (i < n && !blank(i) && !run_start[i] && !found[i])
            ++i;
    }
    // Lines that fit no block.
    bool after_first = false;
    const size_t first_block = m_BlockStarts.empty() ? n : m_BlockStarts.front();
    for (size_t i = 0; i < n;) {
        if (used[i] || blank(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && !used[j] && !blank(j))
            ++j;
        char buf[128];
        if (j - i == 1)
            snprintf(buf, sizeof buf, "Line %d could not be assigned to an interleaved block",
                     int(i));
        else
            snprintf(buf, sizeof buf,
                     "Lines %d through %d could not be assigned to an interleaved block", int(i),
                     int(j - 1));
        x_Report(kBadFormat, m_Lines[i].num, "", buf);
        for (size_t k = i; k < j; ++k)
            x_Report(kBadFormat, m_Lines[k].num, "", "Contents of unused line: " + m_Lines[k].text);
        // Leftover lines are reported wherever they are, but only those behind the first block
        // speak against the layout; ahead of it they may be a preamble.
        if (i > first_block)
            after_first = true;
        i = j;
    }
    if (after_first) {
        // Dropping the starts and leaving the size at 0 rejects the interleaved reading.
        m_BlockStarts.clear();
        return;
    }
    m_BlockSize = best;
    m_FormatFound = true;
}

// Finds or adds the sequence of an id. The reference is good only until another sequence is added,
// because m_Seqs may then move.
SSeq& CParse::x_Seq(const std::string& id, int line, bool* is_new)
{
    auto it = m_SeqIndex.find(id);
    *is_new = it == m_SeqIndex.end();
    if (*is_new) {
        it = m_SeqIndex.emplace(id, m_Seqs.size()).first;
        m_Seqs.push_back({id, line, {}});
    }
    return m_Seqs[it->second];
}

// Builds the sequences from the blocks. The first block names them; in later blocks the lines are
// matched by id if they have ids, and otherwise by their place in the block.
void CParse::x_AssembleInterleaved(void)
{
    for (size_t b = 0; b < m_BlockStarts.size(); ++b) {
        const size_t start = m_BlockStarts[b];
        std::vector<std::string> texts;
        std::map<TPattern, int> patterns;
        for (size_t k = 0; k < m_BlockSize; ++k) {
            // Lines behind a ">" line were not cleaned during the scan, so it is done here.
            m_Lines[start + k].text = s_Clean(m_Lines[start + k].text);
            texts.push_back(m_Lines[start + k].text);
            ++patterns[m_Lines[start + k].pattern];
        }
        bool has_ids = b == 0;
        // One line opening with a known id is enough to treat the whole block as having ids.
        for (const std::string& t : texts) {
            std::vector<std::string> tok = s_Tokens(t);
            if (!tok.empty() && m_SeqIndex.count(tok[0]))
                has_ids = true;
        }
        TPattern common;
        int common_n = 0;
        for (const auto& kv : patterns)
            if (kv.second > common_n) {
                common = kv.first;
                common_n = kv.second;
            }
        for (size_t k = 0; k < m_BlockSize; ++k) {
            const SLine& line = m_Lines[start + k];
            const std::string& t = texts[k];
            if (line.pattern != common)
                x_Report(kBadFormat, line.num, "", "Inconsistent block line formatting");
            std::string id, data;
            size_t data_at = 0;
            if (has_ids) {
                const size_t sp = t.find_first_of(" \t\r");
                // A line of the first block without any blank is split after ten characters, the
                // width of a name in strict PHYLIP: "Sequence01ACGT" gives the id "Sequence01" and
                // the data "ACGT".
                if (sp == std::string::npos && b == 0) {
                    id = t.substr(0, 10);
                    data_at = id.size();
                } else {
                    id = t.substr(0, sp);
                    data_at = sp == std::string::npos ? t.size() : t.find_first_not_of(" \t\r", sp);
                    // An id with nothing after it gets an empty piece.
                    if (data_at == std::string::npos)
                        data_at = t.size();
                }
                data = t.substr(data_at);
                bool is_new = false;
                SSeq& seq = x_Seq(id, line.num, &is_new);
                if (b == 0 && !is_new)
                    x_Report(kBadData, line.num, id, "Duplicate ID!  Sequences will be concatenated!");
                // Only reported: the data goes to the sequence that the id names, not to the one
                // expected at this place.
                if (b > 0 && m_SeqIndex[id] != k)
                    x_Report(kBadFormat, line.num, id, "Found unexpected ID");
                // Adds the part cut off in front, so that reported positions refer to the line as
                // read.
                seq.pieces.push_back({data, line.num, line.offset + int(data_at)});
            } else if (k < m_Seqs.size()) {
                // Line k of the block continues sequence k.
                m_Seqs[k].pieces.push_back({t, line.num, line.offset});
            } else {
                char buf[96];
                snprintf(buf, sizeof buf, "Expected %d lines in block, found %d", int(m_BlockSize),
                         int(k));
                x_Report(kBadFormat, line.num, "", buf);
            }
        }
    }
}

/// Records from each start: its following lines, in the order of the
/// expected pattern of its segment position.
void CParse::x_TakeRecords(const std::vector<size_t>& starts, size_t segments)
{
    // Shared by the parses of the whole process, so generated ids do not repeat between files;
    // atomic because parses may run in different threads.
    static std::atomic<int> s_LocalId(1);
    std::vector<size_t> stops(starts.size());
    // A record ends where the next one starts, and the last one at the end of the file.
    for (size_t s = 0; s < starts.size(); ++s)
        stops[s] = s + 1 < starts.size() ? starts[s + 1] : m_Lines.size();
    auto data_lines = [&](size_t s) {
        std::vector<size_t> out;
        for (size_t li = starts[s] + 1; li < stops[s]; ++li) {
            std::string& t = m_Lines[li].text;
            // Strips blanks and position numbers in front of the residues, so "  61 ACGT" becomes
            // "ACGT". Lines with nothing left are not counted.
            const size_t b = t.find_first_not_of(" \t0123456789");
            t = b == std::string::npos ? std::string() : t.substr(b);
            if (!t.empty())
                out.push_back(li);
        }
        return out;
    };
    std::vector<std::vector<size_t>> lines(starts.size());
    std::vector<std::map<std::vector<size_t>, int>> patterns(segments);
    for (size_t s = 0; s < starts.size(); ++s) {
        lines[s] = data_lines(s);
        std::vector<size_t> lengths;
        for (size_t li : lines[s])
            lengths.push_back(m_Lines[li].text.size());
        // Segment positions are kept apart, since different segments usually have different
        // lengths. With 2 segments, records 0, 2, 4 share one statistic and 1, 3, 5 the other.
        ++patterns[s % segments][lengths];
    }
    std::vector<std::vector<size_t>> expected(segments);
    // The commonest list of line lengths is what the records of this position are measured
    // against.
    for (size_t p = 0; p < segments; ++p) {
        int n = 0;
        for (const auto& kv : patterns[p])
            if (kv.second > n) {
                expected[p] = kv.first;
                n = kv.second;
            }
    }
    for (size_t s = 0; s < starts.size(); ++s) {
        SLine& head = m_Lines[starts[s]];
        std::string id_text = head.text;
        // The generated id goes in front and the old one moves into the definition line: ">s1
        // title" becomes "lcl|1 s1 title" when the counter stands at 1.
        if (m_GenLocalIds)
            id_text = "lcl|" + std::to_string(s_LocalId++) + " " + head.text.substr(1);
        // Each record is a sequence; in a segmented file they take the
        // segment positions in turn.
        m_Seqs.push_back({id_text, head.num, {}});
        // Stays valid within this pass, because m_Seqs does not grow again before the next one.
        SSeq* seq = &m_Seqs.back();
        const std::vector<size_t>& want = expected[s % segments];
        size_t k = 0;
        for (; k < want.size() && k < lines[s].size(); ++k) {
            const SLine& line = m_Lines[lines[s][k]];
            // Bracket lines are not residues, though they do count as lines. The text cannot be
            // empty here, since empty lines were left out before.
            if (line.text[0] == '[' || line.text[0] == ']')
                continue;
            // A line of another length is reported but its data is still used.
            if (line.text.size() != want[k]) {
                char buf[96];
                snprintf(buf, sizeof buf, "Expected line length %d, actual length %d",
                         int(want[k]), int(line.text.size()));
                x_Report(kBadFormat, line.num, "", buf);
            }
            seq->pieces.push_back({line.text, line.num, line.offset});
        }
        if (k < want.size()) {
            char buf[96];
            snprintf(buf, sizeof buf, "Expected %d lines in block, found %d", int(want.size()),
                     int(k));
            x_Report(kBadFormat, head.num, "", buf);
        }
    }
}

void CParse::x_AssembleMarked(void)
{
    x_TakeRecords(m_Starts, size_t(m_Segments));
}

// Treats the file as a stream of words and works out how many residues a sequence has from
// repeated word lengths. A sequence starts wherever the following words add up to exactly that
// number, and the word before it is its id. For the word lengths 0, 10, 10, 0, 10, 10 the total is
// 20 and the starts are words 1 and 4.
void CParse::x_AssembleContiguous(void)
{
    struct SWord {
        std::string text;
        int         line, offset;
        size_t      length;
    };
    std::vector<SWord> words;
    // Kept across lines, because a bracketed comment may span several of them.
    int depth = 0;
    bool in_nexus = false;
    for (const SLine& line : m_Lines) {
        const std::string& t = line.text;
        size_t i = 0;
        while (i < t.size()) {
            while (i < t.size() && s_IsBlank(t[i]))
                ++i;
            size_t j = i;
            std::string w;
            while (j < t.size() && !s_IsBlank(t[j])) {
                if (t[j] == '[')
                    ++depth;
                else if (t[j] == ']' && depth > 0)
                    --depth;
                else if (depth == 0)
                    w += t[j];
                ++j;
            }
            if (!w.empty()) {
                // Between "#NEXUS" and "matrix" there are only commands, so their words are not
                // collected.
                if (s_StartsNoCase(w, "#NEXUS") && w.size() == 6)
                    in_nexus = true;
                else if (in_nexus && s_Lower(w) == "matrix")
                    in_nexus = false;
                else if (!in_nexus)
                    words.push_back({w, line.num, line.offset + int(i), 0});
            }
            i = j;
        }
    }
    const std::string residues = m_Alphabet + m_BeginGap + m_MiddleGap + m_EndGap + m_Missing
                                 + m_Match;
    // A length of 0 marks a word that cannot be residues: it has a digit or a character outside
    // the configured sets. That is how ids are told apart.
    for (SWord& w : words) {
        bool seq = true;
        for (char c : w.text)
            seq = seq && !isdigit(static_cast<unsigned char>(c)) && s_Has(residues, c);
        w.length = seq ? w.text.size() : 0;
    }
    // The dominant run of equal word lengths, or one longer length seen
    // more often, gives the residues one sequence holds.
    std::map<std::pair<size_t, size_t>, int> runs;
    std::map<size_t, int> singles;
    for (size_t i = 0; i < words.size();) {
        size_t j = i + 1;
        while (j < words.size() && words[j].length == words[i].length)
            ++j;
        // Runs are counted by word length and number of words, so ten residues twice in a row is a
        // different entry from ten residues three times.
        if (words[i].length > 0) {
            if (j - i >= 2)
                ++runs[{words[i].length, j - i}];
            ++singles[words[i].length];
        }
        i = j;
    }
    std::pair<size_t, size_t> best(0, 0);
    int best_n = 0;
    // With equal counts the longer word wins.
    for (const auto& kv : runs)
        if (kv.second > best_n || (kv.second == best_n && kv.first.first > best.first)) {
            best = kv.first;
            best_n = kv.second;
        }
    // Two words of ten make a total of 20.
    size_t total = best.first * best.second;
    for (const auto& kv : singles)
        if (kv.first > best.first && kv.second > best_n) {
            total = kv.first;
            best_n = kv.second;
        }
    if (total == 0)
        return;
    std::vector<size_t> starts;
    // Starts at 1 because the word before a start has to exist as its id.
    for (size_t i = 1; i < words.size();) {
        size_t sum = 0, j = i;
        while (j < words.size() && words[j].length > 0 && sum < total)
            sum += words[j++].length;
        // The words must hit the total exactly; overshooting it is no match.
        if (sum == total && j > i) {
            starts.push_back(i);
            // Giving up leaves m_Seqs empty, which makes Run return null.
            if (starts.size() >= kMaxContiguousStarts)
                return;
            // Skips the word after the sequence, which serves as the next id.
            i = j + 1;
        } else {
            ++i;
        }
    }
    for (size_t s = 0; s < starts.size(); ++s) {
        const SWord& id = words[starts[s] - 1];
        m_Seqs.push_back({id.text, id.line, {}});
        // Stops short of the next sequence's id word.
        const size_t stop = s + 1 < starts.size() ? starts[s + 1] - 1 : words.size();
        size_t sum = 0;
        for (size_t k = starts[s]; k < stop && sum < total; ++k) {
            sum += words[k].text.size();
            m_Seqs.back().pieces.push_back({words[k].text, words[k].line, words[k].offset});
        }
    }
}

// Joins the pieces of each sequence and checks them in three stretches: beginning gaps, a middle
// from the first to the last residue, and end gaps. Accepted gap, missing and match characters are
// rewritten in m_Data. A bad character makes the result false, but the scan continues so that the
// remaining problems are reported as well.
bool CParse::x_CheckCharacters(void)
{
    // A dash is preferred when the set is empty or contains one; otherwise the first character of
    // the set stands for the gap.
    auto replacement = [](const std::string& gap) {
        return gap.empty() || s_Has(gap, '-') ? '-' : gap[0];
    };
    const char rep_begin = replacement(m_BeginGap);
    const char rep_middle = replacement(m_MiddleGap);
    const char rep_end = replacement(m_EndGap);
    bool ok = true;
    m_Data.assign(m_Seqs.size(), std::string());
    for (size_t s = 0; s < m_Seqs.size(); ++s) {
        struct SChar {
            char c;
            int  line, pos;
        };
        std::vector<SChar> chars;
        for (const SPiece& p : m_Seqs[s].pieces)
            for (size_t k = 0; k < p.data.size(); ++k)
                if (!s_IsBlank(p.data[k]))
                    chars.push_back({p.data[k], p.line, p.offset + int(k) + 1});
        // Run has filled m_Ids before calling this.
        const std::string& id = m_Ids[s];
        std::string out(chars.size(), ' ');
        for (size_t k = 0; k < chars.size(); ++k)
            out[k] = chars[k].c;
        // Reports equal neighbouring characters as one problem and moves k behind them, so the
        // calling loops always advance. Three Z at position 12 give "3 bad characters (Z) found at
        // position 12".
        auto bad_run = [&](size_t& k, const char* reason) {
            size_t e = k + 1;
            while (e < chars.size() && chars[e].c == chars[k].c)
                ++e;
            char buf[256];
            snprintf(buf, sizeof buf, "%d bad characters (%c) found at position %d (%s).",
                     int(e - k), chars[k].c, chars[k].pos, reason);
            x_Report(kBadData, chars[k].line, id, buf);
            ok = false;
            k = e;
        };
        // Leading part.
        size_t k = 0;
        // One character may be both a match and a gap, as "." is in SequenceInfoNew. At the start
        // it is then read as a gap; otherwise a match character opens the middle stretch.
        const bool match_in_begin = s_HasAny(m_BeginGap, m_Match);
        while (k < chars.size() && !s_Has(m_Alphabet, chars[k].c)) {
            const char c = chars[k].c;
            if (s_Has(m_BeginGap, c)) {
                out[k++] = rep_begin;
            } else if (s_Has(m_Match, c) && !match_in_begin) {
                break;
            } else {
                bad_run(k, "expect only beginning gap characters here");
            }
        }
        // The middle section runs to its last residue.
        const bool match_in_end = s_HasAny(m_EndGap, m_Match);
        size_t last = chars.size();
        // Searches from the end for the last residue. A match character counts as one unless it
        // could also be an end gap.
        for (size_t e = chars.size(); e > k; --e)
            if (s_Has(m_Alphabet, chars[e - 1].c) || (!match_in_end && s_Has(m_Match, chars[e - 1].c))) {
                last = e - 1;
                break;
            }
        // Without a residue the middle is empty and the rest is judged as end gaps. In
        // "..AC-GT..", with "." as the outer gap, the middle starts at 2 and ends before 7.
        const size_t middle_end = last == chars.size() ? k : last + 1;
        bool any_residue = false;
        while (k < middle_end) {
            const char c = chars[k].c;
            // Tested first, so a character in the alphabet stays a residue even if it is listed in
            // another set too.
            if (s_Has(m_Alphabet, c)) {
                any_residue = true;
                ++k;
            } else if (s_Has(m_Missing, c)) {
                out[k++] = 'N';
            } else if (s_Has(m_Match, c)) {
                // Match characters copy the first sequence at the same position. It has none to
                // copy from itself, and by the time later sequences are checked its entry in
                // m_Data is complete.
                if (s == 0) {
                    bad_run(k, "can't specify match chars in first sequence");
                } else if (k >= m_Data[0].size()) {
                    bad_run(k, "can't find source for match chars");
                } else {
                    out[k] = m_Data[0][k];
                    any_residue = true;
                    ++k;
                }
            } else if (s_Has(m_MiddleGap, c)) {
                out[k++] = rep_middle;
            } else {
                bad_run(k, "expect only sequence, missing, match, and middle gap characters here");
            }
        }
        while (k < chars.size()) {
            if (s_Has(m_EndGap, chars[k].c))
                out[k++] = rep_end;
            else
                bad_run(k, "expect only end gap characters here");
        }
        // In a segmented file a sequence may lack one of its segments, so there it does not fail
        // the parse.
        if (!any_residue && m_Segments <= 1) {
            x_Report(kFatal, m_Seqs[s].id_line, id, "No data found");
            ok = false;
        }
        m_Data[s] = out;
    }
    return ok;
}

// Checks the sequences against each other and against the header, then copies them into the malloc
// structure. The checks here only report; null is returned just when memory runs out.
SAlignmentFile* CParse::x_Result(void)
{
    const size_t n = m_Seqs.size();
    // Organisms may be given per sequence or per segmented set: 6 sequences in 3 segments go with
    // 6 organisms or with 2.
    if (!m_Organisms.empty() && m_Organisms.size() != n
        && m_Organisms.size() != n / size_t(m_Segments)) {
        x_Report(kBadData, -1, "", "Missing organism information");
    } else {
        for (size_t i = 0; i < m_Organisms.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (m_Organisms[j].name == m_Organisms[i].name) {
                    char buf[64];
                    snprintf(buf, sizeof buf, " also appears at line %d", m_Organisms[j].line);
                    x_Report(kBadData, m_Organisms[i].line, j < m_Ids.size() ? m_Ids[j] : "",
                             "Organism name " + m_Organisms[i].name + buf);
                    // One report per organism is enough, naming its first earlier occurrence.
                    break;
                }
    }
    // The expected length of each segment position: the commonest.
    std::vector<size_t> expected(size_t(m_Segments), 0);
    for (size_t p = 0; p < expected.size(); ++p) {
        std::map<size_t, int> counts;
        std::vector<size_t> order;
        for (size_t s = p; s < n; s += size_t(m_Segments)) {
            if (!counts[m_Data[s].size()]++)
                order.push_back(m_Data[s].size());
        }
        int best_n = 1;
        // With no length seen twice, the first sequence sets the measure. Lengths of 60, 58, 58
        // give 58, while 60 and 58 alone give 60.
        expected[p] = order.empty() ? 0 : order.front();
        for (const auto& kv : counts)
            if (kv.second >= 2 && kv.second >= best_n) {
                expected[p] = kv.first;
                best_n = kv.second;
            }
        // Sequences with another length stay in the result as they are; the caller learns of them
        // through the callback.
        for (size_t s = p; s < n; s += size_t(m_Segments)) {
            if (m_Data[s].empty()) {
                x_Report(kFatal, m_Seqs[s].id_line, m_Ids[s], "No data found");
            } else if (m_Data[s].size() != expected[p]) {
                char buf[96];
                snprintf(buf, sizeof buf, "Expected sequence length %d, actual length %d",
                         int(expected[p]), int(m_Data[s].size()));
                x_Report(kBadFormat, m_Seqs[s].id_line, m_Ids[s], buf);
            }
        }
    }
    if (m_ExpectedCount > 0 && size_t(m_ExpectedCount) != n) {
        char buf[96];
        snprintf(buf, sizeof buf, "Expected %ld sequences, found %d", m_ExpectedCount, int(n));
        x_Report(kBadFormat, -1, "", buf);
    }
    // The header's length is compared with the first segment position only.
    if (m_ExpectedLength > 0 && !expected.empty() && size_t(m_ExpectedLength) != expected[0]) {
        char buf[96];
        snprintf(buf, sizeof buf, "Expected sequences of length %ld, found %d", m_ExpectedLength,
                 int(expected[0]));
        x_Report(kBadFormat, -1, "", buf);
    }

    // The structure starts out zeroed, so AlignmentFileFree can also release one that is filled
    // only in part.
    SAlignmentFile* file = AlignmentFileNew();
    if (!file)
        return nullptr;
    auto array = [](const std::vector<std::string>& v, bool empty_is_null) {
        // The extra slot ends the array with a null pointer and keeps the request above zero
        // bytes, so a null result means a failed allocation and not an empty list.
        char** a = static_cast<char**>(calloc(v.size() + 1, sizeof(char*)));
        for (size_t i = 0; a && i < v.size(); ++i)
            a[i] = empty_is_null && v[i].empty() ? nullptr : s_Dup(v[i]);
        return a;
    };
    std::vector<std::string> organisms;
    for (const SOrganism& o : m_Organisms)
        organisms.push_back(o.name);
    // The counts are set ahead of the arrays because AlignmentFileFree goes by them if one of the
    // arrays fails.
    file->num_sequences = int(n);
    file->num_organisms = int(organisms.size());
    file->num_deflines = int(m_Deflines.size());
    file->num_segments = m_Segments;
    file->ids = array(m_Ids, false);
    file->sequences = array(m_Data, false);
    file->organisms = array(organisms, false);
    // Missing definition lines become null pointers instead of empty strings.
    file->deflines = array(m_Deflines, true);
    file->align_format_found = m_FormatFound ? 1 : 0;
    if (!file->ids || !file->sequences || !file->organisms || !file->deflines) {
        AlignmentFileFree(file);
        return nullptr;
    }
    return file;
}

// Drives the parse from the first line to the finished result. The callback returns one line per
// call and null at the end; the lines are released here with free, so they must come from malloc.
SAlignmentFile* CParse::Run(FAlnReadLine read, void* data)
{
    char* first = read(data);
    // Looks only at the first line, before anything else is read.
    if (first && strstr(first, "::=")) {
        free(first);
        x_Report(kBadData, 1, "", "This is an ASN.1 file, which cannot be read by this function.");
        return nullptr;
    }
    bool in_taxa = false;
    int num = 0;
    for (char* raw = first; raw; raw = read(data)) {
        std::string text(raw);
        free(raw);
        ++num;
        size_t e = text.size();
        // Blanks are trimmed at both ends, and the number cut in front is kept as the offset for
        // later messages.
        while (e > 0 && s_IsBlank(text[e - 1]))
            --e;
        size_t b = 0;
        while (b < e && s_IsBlank(text[b]))
            ++b;
        text = text.substr(b, e - b);
        // Lines of a taxa block are blanked rather than skipped, so that indices and line numbers
        // stay in step.
        if (in_taxa) {
            if (s_StartsNoCase(text, "end;"))
                in_taxa = false;
            text.clear();
        } else if (s_StartsNoCase(text, "begin taxa;")) {
            in_taxa = true;
            m_FormatFound = true;
            text.clear();
        } else if (s_StartsNoCase(text, "endblock") || s_StartsNoCase(text, "end;")) {
            text.clear();
        }
        m_Lines.push_back({text, num, int(b), {}});
    }
    // The order matters: x_Segments uses the groups and starts noted by the scan and can itself
    // turn m_MarkedIds on, and only files without marked ids are searched for blocks.
    x_ScanLines();
    if (!x_Segments())
        return nullptr;
    if (!m_MarkedIds)
        x_Blocks();
    if (m_BlockSize > 1)
        x_AssembleInterleaved();
    else if (m_MarkedIds)
        x_AssembleMarked();
    else
        x_AssembleContiguous();

    // Ids and definition lines.
    std::map<std::string, std::vector<int>> places;
    for (const SSeq& seq : m_Seqs) {
        std::string text = seq.id_text;
        // Organism comments do not belong to the id.
        for (size_t at; (at = s_Lower(text).find("[org")) != std::string::npos;) {
            const size_t close = text.find(']', at);
            text.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
        }
        // From ">s1 some title" this makes the id "s1" and the definition line "some title". A
        // line with nothing but such characters gives an empty id.
        const size_t b = text.find_first_not_of(" \t>");
        std::string id, rest;
        if (b != std::string::npos) {
            const size_t e = text.find_first_of(" \t", b);
            id = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
            if (e != std::string::npos) {
                const size_t r = text.find_first_not_of(" \t", e);
                if (r != std::string::npos)
                    rest = s_Trim(text.substr(r));
            }
        }
        m_Ids.push_back(id);
        m_Deflines.push_back(rest);
        places[id].push_back(seq.id_line);
    }
    // Definition lines found next to organism comments replace the whole list, whose entries then
    // follow the organisms.
    if (!m_OrgDeflines.empty())
        m_Deflines = m_OrgDeflines;
    // Duplicate ids are reported with the lines they stand on, but do not end the parse.
    for (const auto& kv : places)
        if (kv.second.size() > 1) {
            std::string msg = "ID " + kv.first + " appears in the following locations:";
            for (int line : kv.second)
                msg += " " + std::to_string(line);
            x_Report(kBadData, -1, kv.first, msg);
        }
    // Needs m_Ids for its messages, so it comes after the loop above.
    if (!x_CheckCharacters() || m_Seqs.empty())
        return nullptr;
    return x_Result();
}

} // namespace

// Appends the new record to the end of the chain and returns the new record, not the head, so a
// caller building a chain has to keep the head. On failure the chain is unchanged.
TErrorInfoPtr ErrorInfoNew(TErrorInfoPtr chain)
{
    TErrorInfoPtr e = static_cast<TErrorInfoPtr>(malloc(sizeof(SAlnErrorInfo)));
    if (!e)
        return nullptr;
    // malloc leaves the memory unset, so each field gets a value here.
    e->category = -1;
    e->line_num = -1;
    e->id = nullptr;
    e->message = nullptr;
    e->next = nullptr;
    if (chain) {
        while (chain->next)
            chain = chain->next;
        chain->next = e;
    }
    return e;
}

// Releases the given record and those after it, along with their strings; null is accepted.
void ErrorInfoFree(TErrorInfoPtr chain)
{
    while (chain) {
        // Has to be read before the record is freed.
        TErrorInfoPtr next = chain->next;
        free(chain->id);
        free(chain->message);
        free(chain);
        chain = next;
    }
}

SAlnCharInfo* SequenceInfoNew(void)
{
    SAlnCharInfo* info = static_cast<SAlnCharInfo*>(malloc(sizeof(SAlnCharInfo)));
    if (!info)
        return nullptr;
    info->missing = s_Dup("?");
    info->match = s_Dup(".");
    info->beginning_gap = s_Dup(".");
    info->middle_gap = s_Dup("-");
    info->end_gap = s_Dup(".");
    // Must be filled in by the caller: ReadAlignmentFileEx2 returns null without an alphabet.
    // SequenceInfoFree releases it with free, so it has to come from malloc.
    info->alphabet = nullptr;
    return info;
}

void SequenceInfoFree(SAlnCharInfo* info)
{
    if (!info)
        return;
    free(info->missing);
    free(info->match);
    free(info->beginning_gap);
    free(info->middle_gap);
    free(info->end_gap);
    free(info->alphabet);
    free(info);
}

// Zeroed memory gives null arrays and zero counts, a state that AlignmentFileFree accepts.
SAlignmentFile* AlignmentFileNew(void)
{
    return static_cast<SAlignmentFile*>(calloc(1, sizeof(SAlignmentFile)));
}

void AlignmentFileFree(SAlignmentFile* file)
{
    if (!file)
        return;
    // The number of entries released comes from the count fields, so these must match the arrays.
    // Null arrays and null entries do no harm, because free ignores null.
    auto release = [](char** a, int n) {
        for (int i = 0; a && i < n; ++i)
            free(a[i]);
        free(a);
    };
    release(file->ids, file->num_sequences);
    release(file->sequences, file->num_sequences);
    release(file->organisms, file->num_organisms);
    release(file->deflines, file->num_deflines);
    free(file);
}

SAlignmentFile* ReadAlignmentFileEx2(FAlnReadLine readfunc, void* fileuserdata,
                                     FAlnReportError errfunc, void* erroruserdata,
                                     SAlnCharInfo* sequence_info, bool use_nexus_file_info,
                                     bool gen_local_ids)
{
    // Without a reader or an alphabet nothing can be parsed, and no message is sent. The error
    // callback is optional.
    if (!readfunc || !sequence_info || !sequence_info->alphabet)
        return nullptr;
    // A failed container allocation is turned into the same null result as a failed malloc, so
    // callers have one case to handle.
    try {
        CParse parse(errfunc, erroruserdata, *sequence_info, use_nexus_file_info, gen_local_ids);
        return parse.Run(readfunc, fileuserdata);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SAlignmentFile* ReadAlignmentFile(FAlnReadLine readfunc, void* fileuserdata,
                                  FAlnReportError errfunc, void* erroruserdata,
                                  SAlnCharInfo* sequence_info)
{
    // Format comments are only compared with the given characters, and the ids stay as they are in
    // the file.
    return ReadAlignmentFileEx2(readfunc, fileuserdata, errfunc, erroruserdata, sequence_info,
                                false, false);
}

SAlignmentFile* ReadAlignmentFileEx(FAlnReadLine readfunc, void* fileuserdata,
                                    FAlnReportError errfunc, void* erroruserdata,
                                    SAlnCharInfo* sequence_info, bool use_nexus_file_info)
{
    // Lets the caller choose whether the characters named in a NEXUS format comment replace those
    // in sequence_info.
    return ReadAlignmentFileEx2(readfunc, fileuserdata, errfunc, erroruserdata, sequence_info,
                                use_nexus_file_info, false);
}

SAlignmentFile* ReadAlignmentFile2(FAlnReadLine readfunc, void* fileuserdata,
                                   FAlnReportError errfunc, void* erroruserdata,
                                   SAlnCharInfo* sequence_info, bool gen_local_ids)
{
    // Lets the caller ask for generated ids, which affects only records introduced by ">" lines.
    return ReadAlignmentFileEx2(readfunc, fileuserdata, errfunc, erroruserdata, sequence_info,
                                false, gen_local_ids);
}

} // namespace objects
} // namespace vorn
