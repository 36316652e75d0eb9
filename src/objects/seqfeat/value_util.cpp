/*
 * Checks, trims, splits and measures short source values, and decides whether a text names type
 * material. The functions keep nothing between calls: results come back as return values or
 * through reference arguments, several of which are edited in place. Splitting into words and
 * matching against a word list share one test for punctuation, so words cut by the first are
 * bounded the same way in the second. The type material check stands apart and compares prefixes
 * against two fixed tables.
 */
#include "value_util.hpp"

#include <objects/seqfeat/OrgMod.hpp>
#include <corelib/vornstr.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vorn {
namespace objects {

int s_CompareNocase(const std::string& a, const std::string& b)
{
    return NStr::CompareNocase(a, 0, a.size(), b);
}

bool s_IsValidLatLonComponent(const std::string& text, double limit)
{
    double number = 0;
    char letter = 0;
    int consumed = 0;
    // The %n is not counted in the result, so 2 means that both the number and the letter were
    // read. For "12.5 N" it stores 6, the full length; for "12.5 N x" it also stores 6, but the
    // text has 8 characters and is refused.
    if (sscanf(text.c_str(), "%lf %c%n", &number, &letter, &consumed) != 2  ||
        size_t(consumed) != text.size()) {
        return false;
    }
    // A NaN, which %lf can read, fails these comparisons and is refused as well.
    return number >= 0  &&  number <= limit;
}

void s_RemoveLeadingSeparator(std::string& text)
{
    NStr::TruncateSpacesInPlace(text);
    // One separator goes, not a run of them: ",,x" becomes ",x". The second trim removes blanks
    // that stood behind the separator.
    if ( !text.empty()  &&  (text[0] == ','  ||  text[0] == ';') ) {
        text.erase(0, 1);
        NStr::TruncateSpacesInPlace(text);
    }
}

void s_SplitAtFirstSeparator(std::string& text, std::string& rest)
{
    size_t pos = text.find_first_of(",;");
    if (pos == std::string::npos) {
        return;
    }
    // The rest must be taken before the next line overwrites the text it is cut from.
    rest = NStr::TruncateSpaces(text.substr(pos + 1));
    text = NStr::TruncateSpaces(text.substr(0, pos));
}

double s_GetDistanceOnGlobe(double lat1, double lon1, double lat2, double lon2)
{
    // the factor of the data the distances were tuned on, not pi / 180
    const double kDegToRad = 0.017453292519944444;
    const double kEarthRadius = 6371.0;
    double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    double dlat = (lat2 - lat1) * kDegToRad, dlon = (lon2 - lon1) * kDegToRad;
    double s1 = std::sin(dlat / 2), s2 = std::sin(dlon / 2);
    // The haversine of the central angle, from 0 for equal points to 1 for opposite ones. From (0,
    // 0) to (0, 180) it is 1, and the result is about 20015, half the circumference.
    double h = s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2;
    return 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h)) * kEarthRadius;
}

namespace {

bool s_IsPunct(char c)
{
    // The cast is needed because ispunct is undefined for negative values, which bytes above 127
    // have where char is signed.
    return ispunct(static_cast<unsigned char>(c)) != 0;
}

bool s_IsSeparator(char c)
{
    return isspace(static_cast<unsigned char>(c))  ||  s_IsPunct(c);
}

} // namespace

void s_SplitIntoWords(std::string& text, std::vector<CTempString>& words)
{
    // Punctuation is overwritten, not removed, so "U.S.A." becomes "U S A " and gives three words.
    // The views point into this changed text.
    for (char& c : text) {
        if (s_IsPunct(c)) {
            c = ' ';
        }
    }
    NStr::Split(text, " ", words,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
}

bool s_ConsistsOfListedWords(const std::string& text, const std::vector<CTempString>& words)
{
    size_t pos = 0;
    const size_t size = text.size();
    while (pos < size  &&  s_IsSeparator(text[pos])) {
        ++pos;
    }
    if (pos == size) {
        return false;
    }
    while (pos < size) {
        bool found = false;
        // The first listed word that matches here and ends at a separator or the end is taken,
        // with no going back. An entry that begins a longer one, such as "New" and "New York",
        // therefore has to come after it. The boundary test keeps "male" from matching the start
        // of "males".
        for (const CTempString& word : words) {
            size_t end = pos + word.size();
            if (word.empty()  ||  end > size  ||
                NStr::CompareNocase(text, pos, word.size(), word) != 0) {
                continue;
            }
            if (end == size  ||  s_IsSeparator(text[end])) {
                pos = end;
                found = true;
                break;
            }
        }
        if ( !found ) {
            return false;
        }
        while (pos < size  &&  s_IsSeparator(text[pos])) {
            ++pos;
        }
    }
    return true;
}

std::string s_TrimParentheses(const std::string& text, bool& opened, bool& closed)
{
    std::string s = NStr::TruncateSpaces(text);
    // Both flags are read before anything is removed, and each side loses one parenthesis at most:
    // "((a))" gives "(a)", and "(abc" gives "abc" with only opened set.
    opened = !s.empty()  &&  s.front() == '(';
    closed = !s.empty()  &&  s.back() == ')';
    if (opened) {
        s.erase(0, 1);
    }
    if (closed  &&  !s.empty()) {
        s.pop_back();
    }
    NStr::TruncateSpacesInPlace(s);
    return s;
}


namespace {

// accepted as prefixes by themselves
const char* const s_TypeMaterialTerms[] = {
    "type material", "type strain", "reference material", "reference strain",
    "neotype strain", "paralectotype", "hapantotype", "allotype",
    "culture from reference material", "culture from type material", "ex-type",
    "culture from hapantotype", "pathotype strain",
};

// accepted also after "culture from " and "ex-"
const char* const s_TypeSpecimenTerms[] = {
    "paratype", "neotype", "lectotype", "isosyntype", "isotype", "isoparatype",
    "isoneotype", "isolectotype", "holotype", "epitype", "syntype", "isoepitype",
};

bool s_StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, and case matters.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool COrgMod::IsValidTypeMaterial(const std::string& type_material)
{
    // Only the beginning is compared, so "holotype of X" passes. Terms in this table get no added
    // prefix: "ex-type" passes because it is listed itself, while "ex-holotype" passes through the
    // second loop.
    for (const char* term : s_TypeMaterialTerms) {
        if (s_StartsWith(type_material, term)) {
            return true;
        }
    }
    for (const char* term : s_TypeSpecimenTerms) {
        if (s_StartsWith(type_material, term)  ||
            s_StartsWith(type_material, std::string("culture from ") + term)  ||
            s_StartsWith(type_material, std::string("ex-") + term)) {
            return true;
        }
    }
    return false;
}

} // namespace objects
} // namespace vorn
