// Definition lines: the text cleaning and joining that every title goes
// through, and the low-quality phrase automaton.

#include "sequence_priv.hpp"
#include "create_defline_priv.hpp"

#include <corelib/vornstr.hpp>

#include <cctype>

namespace vorn {
namespace objects {
namespace sequence {

CSafeStatic<CDeflineGenerator::CLowQualityTextFsm> CDeflineGenerator::ms_p_Low_Quality_Fsa;

CDeflineGenerator::CLowQualityTextFsm::CLowQualityTextFsm(void)
    : CTextFsm<int>(false)
{
    AddWord("heterogeneous population sequenced", 1);
    AddWord("low-quality sequence region", 2);
    AddWord("unextendable partial coding region", 3);
    ComputeFail();
}

void x_CleanAndCompress(std::string& dest, const CTempString& src, bool is_protein)
{
    size_t begin = 0;
    size_t end = src.size();
    while (begin < end && src[begin] == ' ') {
        ++begin;
    }
    while (end > begin && src[end - 1] == ' ') {
        --end;
    }
    dest.clear();
    if (begin == end) {
        return;
    }
    dest.reserve(end - begin);

    char pending = src[begin];
    char prev = pending;
    for (size_t i = begin + 1; i < end; ++i) {
        const char cur = src[i];
        if (prev == ' ' && cur == ' ') {
            pending = ' ';
        }
        else if (prev == ' ' && cur == ')') {
            pending = ')';
        }
        else if (prev == ' ' && (cur == ',' || cur == ';')) {
            // the space moves behind the punctuation, which then starts no pair
            dest += cur;
            continue;
        }
        else if (prev == '(' && cur == ' ') {
            continue;
        }
        else if ((prev == ',' || prev == ';') && cur == ' ') {
            dest += prev;
            dest += ' ';
            size_t next = i + 1;
            while (next < end && (src[next] == ' ' || src[next] == prev)) {
                ++next;
            }
            if (next == end) {
                pending = ' ';
                break;
            }
            pending = src[next];
            prev = pending;
            i = next;
            continue;
        }
        else if (prev == ',' && cur == ',') {
            dest += ',';
            pending = ' ';
            continue;
        }
        else {
            dest += pending;
            pending = cur;
        }
        prev = cur;
    }
    if (pending != ' ') {
        dest += pending;
    }

    if (is_protein) {
        NStr::ReplaceInPlace(dest, ". [", " [");
        NStr::ReplaceInPlace(dest, ", [", " [");
    }
}

void s_TrimTitleEnd(std::string& title)
{
    const size_t last = title.find_last_not_of(".,;~ ");
    if (last != std::string::npos) {
        title.resize(last + 1);
    }
}

namespace {

/// The start of the last case-insensitive occurrence of `what` in `text`.
size_t s_RFindNoCase(const CTempString& text, const CTempString& what)
{
    if (what.size() > text.size()) {
        return std::string::npos;
    }
    for (size_t pos = text.size() - what.size() + 1; pos-- > 0;) {
        if (NStr::CompareNocase(text, pos, what.size(), what) == 0) {
            return pos;
        }
    }
    return std::string::npos;
}

} // namespace

size_t s_FindTaxnameBracket(const CTempString& title, const CTempString& name)
{
    const size_t len = title.size();
    const size_t n = name.size();
    if (n + 4 >= len) {
        return std::string::npos;
    }
    const size_t open = len - n - 2;
    if (title[len - 1] != ']' || title[open] != '[' || title[open - 1] != ' ') {
        return std::string::npos;
    }
    return s_RFindNoCase(title, name) == open + 1 ? open : std::string::npos;
}

bool s_EndsWithQualifier(const CTempString& taxname, const CTempString& qual)
{
    const size_t len = taxname.size();
    if (qual.size() >= len || len == 0) {
        return false;
    }
    size_t spaces = 0;
    for (size_t i = 0; i < len && spaces < 2; ++i) {
        spaces += taxname[i] == ' ';
    }
    if (spaces < 2) {
        return false;
    }
    const size_t pos = s_RFindNoCase(taxname, qual);
    if (pos == std::string::npos || pos == 0) {
        return false;
    }
    const unsigned char before = (unsigned char) taxname[pos - 1];
    if (pos + qual.size() == len) {
        return ispunct(before) || isspace(before);
    }
    if (pos + qual.size() + 1 == len) {
        return before == '\'' && taxname[len - 1] == '\'';
    }
    return false;
}

std::string s_RemoveTaxnameBracket(const std::string& name, const std::string& taxname)
{
    if (name.empty() || taxname.empty() || name.size() <= 4 || name.back() != ']') {
        return name;
    }
    const size_t open = name.rfind('[');
    if (open == std::string::npos) {
        return name;
    }
    const CTempString inside(name.data() + open + 1, name.size() - open - 1);
    if (inside.size() >= 3 && inside.substr(0, 3) == "NAD") {
        return name;
    }
    if (inside.size() == taxname.size() + 1 &&
        inside.substr(0, taxname.size()) == CTempString(taxname)) {
        std::string cleaned;
        x_CleanAndCompress(cleaned, CTempString(name.data(), open), true);
        return cleaned;
    }
    return name;
}

void CDefLineJoiner::Add(const CTempString& name, const CTempString& value, EHidePart hide)
{
    if (!m_ShowMods) {
        if (hide == eShowLabel && !name.empty()) {
            m_Joiner.Add(" ").Add(name);
        }
        if (!value.empty()) {
            m_Joiner.Add(" ").Add(value);
        }
        return;
    }
    if (name.empty() || value.empty()) {
        return;
    }
    if (value.find('"') == CTempString::npos && value.find('=') == CTempString::npos) {
        m_Joiner.Add(" [").Add(name).Add("=").Add(value).Add("]");
        return;
    }
    m_Quoted.emplace_back(value.data(), value.size());
    std::string& quoted = m_Quoted.back();
    for (char& ch : quoted) {
        if (ch == '"') {
            ch = '\'';
        }
    }
    m_Joiner.Add(" [").Add(name).Add("=\"").Add(quoted).Add("\"]");
}

} // namespace sequence
} // namespace objects
} // namespace vorn
