// Country names: current and former names, known spellings and codes, and
// the rewriting of a free-form country text into "Country: locality".

#include <objects/seqfeat/SubSource.hpp>

#include "source_text_util.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

#include "country_names.inc"

// keyed by the lower-case whole text
const char* const kWholeCountryFixes[][2] = {
    {"england", "United Kingdom: England"},
    {"great britain", "United Kingdom: Great Britain"},
    {"new jersey, usa", "USA: New Jersey"},
};

bool s_ByteLess(const char* a, const std::string& b)
{
    return std::strcmp(a, b.c_str()) < 0;
}

template <size_t N>
bool s_InList(const char* const (&list)[N], const std::string& name)
{
    const char* const* end = list + N;
    const char* const* it = std::lower_bound(list, end, name, s_ByteLess);
    return it != end && name == *it;
}

template <size_t N>
bool s_InListNocase(const char* const (&list)[N], const std::string& name)
{
    for (const char* entry : list) {
        if (EqualNocase(name, entry)) {
            return true;
        }
    }
    return false;
}

/// The replacement of a text found as a whole token, or null.
const char* s_FindAlias(const std::string& token)
{
    const auto* end = kCountryAliases + sizeof(kCountryAliases) / sizeof(kCountryAliases[0]);
    const auto* it = std::lower_bound(kCountryAliases, end, token,
        [](const char* const (&row)[2], const std::string& key) {
            return std::strcmp(row[0], key.c_str()) < 0;
        });
    return it != end && token == (*it)[0] ? (*it)[1] : nullptr;
}

std::string s_CountryPart(const std::string& country)
{
    size_t colon = country.find(':');
    return colon == std::string::npos ? country : country.substr(0, colon);
}

bool s_EndsWithColon(const std::string& country)
{
    size_t colon = country.find(':');
    return colon != std::string::npos && colon + 1 == country.size();
}

size_t s_Find(const std::string& text, const std::string& word, size_t start, bool nocase)
{
    return nocase ? FindNocase(text, word, start) : text.find(word, start);
}

bool s_ContainsWholeWord(const std::string& text, const std::string& word, bool nocase)
{
    for (size_t pos = s_Find(text, word, 0, nocase); pos != std::string::npos;
         pos = s_Find(text, word, pos + 1, nocase)) {
        size_t end = pos + word.size();
        if ((pos == 0 || !IsAlpha(text[pos - 1])) && (end >= text.size() || !IsAlpha(text[end]))) {
            return true;
        }
    }
    return false;
}

bool s_SuppressCountryFix(const std::string& text)
{
    return s_ContainsWholeWord(text, "Sea", true) || s_ContainsWholeWord(text, "USSR", true);
}

} // namespace

bool CCountries::IsValid(const std::string& country)
{
    if (s_EndsWithColon(country)) {
        return false;
    }
    std::string name = s_CountryPart(country);
    return s_InList(kCurrentCountryNames, name) || s_InList(kFormerCountryNames, name);
}

bool CCountries::IsValid(const std::string& country, bool& is_miscapitalized)
{
    is_miscapitalized = false;
    if (s_EndsWithColon(country)) {
        return false;
    }
    std::string name = s_CountryPart(country);
    if (s_InList(kCurrentCountryNames, name) || s_InList(kFormerCountryNames, name)) {
        return true;
    }
    if (s_InListNocase(kCurrentCountryNames, name) || s_InListNocase(kFormerCountryNames, name)) {
        is_miscapitalized = true;
        return true;
    }
    return false;
}

bool CCountries::WasValid(const std::string& country)
{
    return s_InList(kFormerCountryNames, s_CountryPart(country));
}

bool CCountries::WasValid(const std::string& country, bool& is_miscapitalized)
{
    is_miscapitalized = false;
    std::string name = s_CountryPart(country);
    if (s_InList(kFormerCountryNames, name)) {
        return true;
    }
    if (s_InListNocase(kFormerCountryNames, name)) {
        is_miscapitalized = true;
        return true;
    }
    return false;
}

std::string CCountries::CapitalizeFirstLetterOfEveryWord(const std::string& text)
{
    std::string result;
    bool word_start = true;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            result += ' ';
            word_start = true;
        } else {
            result += word_start ? ToUpper(c) : c;
            word_start = false;
        }
    }
    return result;
}

std::string CCountries::WholeCountryFix(std::string country)
{
    country = Lower(country);
    for (const auto& row : kWholeCountryFixes) {
        if (country == row[0]) {
            return row[1];
        }
    }
    if (country == "hawaii") {
        return "USA: Hawaii";
    }
    return std::string();
}

bool CCountries::IsSubstringOfStringInList(const std::string& phrase,
                                           const std::string& name, size_t pos)
{
    for (const char* entry : kCurrentCountryNames) {
        const std::string longer(entry);
        if (longer.size() <= name.size() || FindNocase(longer, name) == std::string::npos) {
            continue;
        }
        for (size_t at = FindNocase(phrase, longer); at != std::string::npos;
             at = FindNocase(phrase, longer, at + longer.size())) {
            if (at <= pos && at + longer.size() >= pos + name.size()) {
                return true;
            }
        }
    }
    return false;
}

bool CCountries::ContainsMultipleCountryNames(const std::string& phrase)
{
    // Every name is looked for in the phrase: both in lower case once, so
    // that each look is a plain search.
    static const std::vector<std::string> lower_names = [] {
        std::vector<std::string> names;
        for (const char* entry : kCurrentCountryNames) {
            names.push_back(Lower(entry));
        }
        return names;
    }();
    const std::string lower_phrase = Lower(phrase);
    int count = 0;
    for (const std::string& name : lower_names) {
        for (size_t at = lower_phrase.find(name); at != std::string::npos;
             at = lower_phrase.find(name, at + name.size())) {
            size_t end = at + name.size();
            if ((end < phrase.size() && IsAlpha(phrase[end])) ||
                (at > 0 && IsAlpha(phrase[at - 1])) ||
                IsSubstringOfStringInList(phrase, name, at)) {
                continue;
            }
            if (++count >= 2) {
                return true;
            }
        }
    }
    return false;
}

std::string CCountries::GetCorrectedCountryCapitalization(const std::string& country)
{
    std::string result = country;
    for (const char* entry : kCurrentCountryNames) {
        if (EqualNocase(country, entry)) {
            result = entry;
        }
    }
    return result;
}

void CCountries::x_RemoveDelimitersFromEnds(std::string& text, bool keep_parens)
{
    text = Trim(text);
    while (!text.empty()) {
        char first = text.front(), last = text.back();
        size_t len = text.size();
        if (first == ',' || first == ':' || first == '.' || (!keep_parens && first == ')')) {
            text = Trim(text.substr(1));
        } else if (last == ',' || last == ':' || (!keep_parens && last == '(')) {
            text.pop_back();
            text = Trim(text);
        } else if (len > 3 && text.compare(len - 3, 3, "the") == 0 && !IsAlpha(text[len - 4])) {
            text.resize(len - 4);
        } else if (last == '.') {
            if (len == 1) {
                return;
            }
            if (IsSpace(text[len - 2])) {
                text.pop_back();
                text = Trim(text);
                continue;
            }
            if (len <= 5) {
                return;
            }
            for (size_t k = 2; k <= 5; ++k) {
                if (IsPunct(text[len - k]) || (k >= 3 && IsSpace(text[len - k]))) {
                    return;
                }
            }
            text.pop_back();
        } else {
            return;
        }
    }
}

std::vector<std::string> CCountries::x_Tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : text) {
        if (c == ',' || c == ':' || c == '(' || c == ')') {
            tokens.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    tokens.push_back(cur);
    size_t i = 0;
    while (i < tokens.size()) {
        const std::string token = tokens[i];
        size_t dot = token.find('.');
        if (dot != std::string::npos && dot >= 4 && token.size() - dot - 1 >= 4) {
            std::string before = token.substr(0, dot);
            size_t space = before.rfind(' ');
            std::string word = space == std::string::npos ? before : before.substr(space + 1);
            if (word.size() > 4) {
                tokens[i] = before;
                tokens.insert(tokens.begin() + i, token.substr(dot + 1));
                continue;
            }
        }
        ++i;
    }
    return tokens;
}

std::string CCountries::NewFixCountry(const std::string& country)
{
    if (s_SuppressCountryFix(country)) {
        return IsValid(country) ? country : std::string();
    }
    std::string copy = country;
    if (copy.size() >= 2 && copy.front() == '"' && copy.back() == '"') {
        copy = copy.substr(1, copy.size() - 2);
    }
    copy = Trim(copy);
    if (!copy.empty() && copy.back() == ':') {
        copy.pop_back();
        copy = Trim(copy);
    }
    if (IsValid(copy)) {
        return copy;
    }
    std::string whole = WholeCountryFix(copy);
    if (!whole.empty()) {
        return whole;
    }

    std::string found, matched;
    bool miscapitalized = false, too_many = false;
    for (std::string token : x_Tokenize(copy)) {
        if (token.empty()) {
            continue;
        }
        token = Trim(token);
        x_RemoveDelimitersFromEnds(token, false);
        bool token_miscapitalized = false;
        const char* alias = nullptr;
        if (IsValid(token, token_miscapitalized)) {
            if (!found.empty()) {
                too_many = true;
                break;
            }
            found = matched = token;
            miscapitalized = token_miscapitalized;
        } else if ((alias = s_FindAlias(token)) != nullptr) {
            if (!found.empty()) {
                too_many = true;
                break;
            }
            found = alias;
            matched = token;
        }
    }
    if (found.empty() || too_many || ContainsMultipleCountryNames(copy)) {
        return std::string();
    }

    size_t pos = copy.find(matched);
    std::string before, after;
    if (pos != std::string::npos) {
        before = copy.substr(0, pos);
        after = copy.substr(pos + matched.size());
    }
    x_RemoveDelimitersFromEnds(before, false);
    before = Trim(before);
    x_RemoveDelimitersFromEnds(after, true);
    after = Trim(after);

    std::string result = miscapitalized ? GetCorrectedCountryCapitalization(found) : found;
    if (!before.empty() || !after.empty()) {
        result += ": ";
    }
    result += before;
    if (!before.empty() && !after.empty() && after != ")") {
        result += ", ";
    }
    result += after;
    return result;
}

std::string CCountries::CountryFixupItem(const std::string& country,
                                         bool capitalize_after_colon)
{
    std::string fixed = NewFixCountry(country);
    size_t colon = fixed.find(':');
    if (colon == std::string::npos) {
        return fixed;
    }
    size_t rest = colon;
    while (rest < fixed.size() &&
           (fixed[rest] == ':' || fixed[rest] == ',' || IsSpace(fixed[rest]))) {
        ++rest;
    }
    if (rest == fixed.size()) {
        return fixed.substr(0, colon);
    }
    std::string remainder = fixed.substr(rest);
    if (capitalize_after_colon) {
        remainder = CapitalizeFirstLetterOfEveryWord(remainder);
    }
    return fixed.substr(0, colon) + ": " + remainder;
}

} // namespace objects
} // namespace vorn
