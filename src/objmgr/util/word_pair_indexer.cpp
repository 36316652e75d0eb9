/*
 * Turns a text into two sorted lists without duplicates, one of words and one of pairs of
 * neighbouring words. The text is first reduced to ASCII, lowered and stripped of simple markup,
 * and then read twice: once split at blanks with outer punctuation trimmed, and once with all but
 * letters and digits turned into blanks. Both readings feed the same two member lists through
 * x_AddToWordPairIndex, whose return value carries the previous word along. The lists are sorted
 * and made unique at the end, and a new text replaces them.
 */
#include <objmgr/util/indexer.hpp>
#include <corelib/vornstr.hpp>
#include <util/unicode.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

// A code found in this table takes its text from here; the general translation to ASCII is asked
// just for the others.
struct SSuperSub { utf8::TUnicode code; const char* ascii; };

// sorted by code point
const SSuperSub kSuperSub[] = {
    {0x00B2, "2"}, {0x00B3, "3"}, {0x00B9, "1"},
    {0x2070, "0"}, {0x2071, "1"}, {0x2074, "4"}, {0x2075, "5"}, {0x2076, "6"},
    {0x2077, "7"}, {0x2078, "8"}, {0x2079, "9"}, {0x207A, "+"}, {0x207B, "-"},
    {0x207C, "="}, {0x207D, "("}, {0x207E, ")"}, {0x207F, "n"},
    {0x2080, "0"}, {0x2081, "1"}, {0x2082, "2"}, {0x2083, "3"}, {0x2084, "4"},
    {0x2085, "5"}, {0x2086, "6"}, {0x2087, "7"}, {0x2088, "8"}, {0x2089, "9"},
    {0x208A, "+"}, {0x208B, "-"}, {0x208C, "="}, {0x208D, "("}, {0x208E, ")"},
};

// byte order, for bisection
const char* const kStopWords[] = {
    "+", "-", "a", "about", "again", "all", "almost", "also", "although", "always",
    "among", "an", "and", "another", "any", "are", "as", "at", "be", "because", "been",
    "before", "being", "between", "both", "but", "by", "can", "could", "did", "do",
    "does", "done", "due", "during", "each", "either", "enough", "especially", "etc",
    "for", "found", "from", "further", "had", "has", "have", "having", "here", "how",
    "however", "i", "if", "in", "into", "is", "it", "its", "itself", "just", "kg", "km",
    "lxid", "made", "mainly", "make", "may", "mg", "might", "ml", "mm", "most", "mostly",
    "must", "nearly", "neither", "no", "nor", "obtained", "of", "often", "on", "our",
    "overall", "perhaps", "quite", "rather", "really", "regarding", "seem", "seen",
    "several", "should", "show", "showed", "shown", "shows", "significantly", "since",
    "so", "some", "such", "than", "that", "the", "their", "theirs", "them", "then",
    "there", "therefore", "these", "they", "this", "those", "through", "thus", "to",
    "upon", "use", "used", "using", "various", "very", "was", "we", "were", "what",
    "when", "which", "while", "with", "within", "without", "would",
};

// Matching is exact and in lower case, so upper-case tags are found only in text lowered
// beforehand. No entry is a prefix of another, so their order does not affect the result.
const char* const kMixedTags[] = {
    "<b>", "<i>", "<u>", "<sup>", "<sub>", "</b>", "</i>", "</u>", "</sup>", "</sub>",
    "<b/>", "<i/>", "<u/>", "<sup/>", "<sub/>",
    "&lt;i&gt;", "&lt;/i&gt;", "&lt;i/&gt;", "&lt;b&gt;", "&lt;/b&gt;", "&lt;b/&gt;",
    "&lt;u&gt;", "&lt;/u&gt;", "&lt;u/&gt;", "&lt;sub&gt;", "&lt;/sub&gt;", "&lt;sub/&gt;",
    "&lt;sup&gt;", "&lt;/sup&gt;", "&lt;sup/&gt;",
    "&amp;lt;i&amp;gt;", "&amp;lt;/i&amp;gt;", "&amp;lt;i/&amp;gt;",
    "&amp;lt;b&amp;gt;", "&amp;lt;/b&amp;gt;", "&amp;lt;b/&amp;gt;",
    "&amp;lt;u&amp;gt;", "&amp;lt;/u&amp;gt;", "&amp;lt;u/&amp;gt;",
    "&amp;lt;sub&amp;gt;", "&amp;lt;/sub&amp;gt;", "&amp;lt;sub/&amp;gt;",
    "&amp;lt;sup&amp;gt;", "&amp;lt;/sup&amp;gt;", "&amp;lt;sup/&amp;gt;",
};

bool s_IsPunct(char c)
{
    return c == ',' || c == '.' || c == ':' || c == ';';
}

} // namespace

// Works on the C string, so conversion ends at the first NUL byte. Letter case is kept.
std::string CWordPairIndexer::ConvertUTF8ToAscii(const std::string& str)
{
    std::string dst;
    const char* p = str.c_str();
    while (*p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch < 0x80) {
            dst += *p++;
            continue;
        }
        utf8::TUnicode c = 0;
        size_t n = utf8::UTF8ToUnicode(p, &c);
        // Not a decodable sequence: drop this one byte and try again at the next, so the loop
        // always advances and "ab", 0xFF, "cd" becomes "abcd".
        if (n == 0) {
            ++p;
            continue;
        }
        const SSuperSub* end = kSuperSub + sizeof(kSuperSub) / sizeof(kSuperSub[0]);
        const SSuperSub* it = std::lower_bound(
            kSuperSub, end, c, [](const SSuperSub& e, utf8::TUnicode v) { return e.code < v; });
        if (it != end && it->code == c) {
            dst += it->ascii;
        }
        else {
            const utf8::SUnicodeTranslation* tr = utf8::UnicodeToAscii(c, 0, 0);
            // A character without a usable translation vanishes and leaves no blank, so its
            // neighbours join into one word.
            if (tr && tr->Type != utf8::eSkip && tr->Subst) {
                dst += tr->Subst;
            }
        }
        p += n;
    }
    return dst;
}

// Expects lower-case input. The comparison must order strings just as the table is ordered, or the
// bisection misses entries.
bool CWordPairIndexer::IsStopWord(const std::string& str)
{
    const char* const* end = kStopWords + sizeof(kStopWords) / sizeof(kStopWords[0]);
    return std::binary_search(kStopWords, end, str.c_str(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// Punctuation goes first, so that in ";(word)," the parentheses are at the ends when they are
// tested. Parentheses are then removed as an outer pair or when they have no partner: "a(b)c" and
// "(a)b" stay as they are. Punctuation inside the pair is not trimmed again, so "(word.)" gives
// "word.".
std::string CWordPairIndexer::TrimPunctuation(const std::string& str)
{
    std::string dst = str;
    size_t first = 0;
    while (first < dst.size() && s_IsPunct(dst[first])) ++first;
    dst.erase(0, first);
    while (!dst.empty() && s_IsPunct(dst.back())) dst.pop_back();
    size_t n = dst.size();
    if (n == 1) {
        if (dst[0] == '(') dst.clear();
        return dst;
    }
    if (n >= 2 && dst[0] == '(') {
        if (dst.back() == ')') {
            dst = dst.substr(1, n - 2);
            if (dst.empty()) return dst;
            // The pair just removed may have left an opening parenthesis alone: "((a)" becomes
            // "(a" and then "a". "((word))" keeps its inner pair.
            if (dst[0] == '(' && dst.find(')') == std::string::npos) dst.erase(0, 1);
        }
        else if (dst.find(')') == std::string::npos) {
            dst.erase(0, 1);
        }
    }
    // Handles "word)" and also what the step above leaves of "(a))", which is "a)" at this point.
    if (dst.size() >= 2 && dst.back() == ')' && dst.find('(') == std::string::npos) {
        dst.pop_back();
    }
    return dst;
}

// Removes the listed tags, whether plain, escaped or doubly escaped, and puts nothing in their
// place, so "x<sub>2</sub>y" stays one word. Any other "<" or "&" is copied as text.
std::string CWordPairIndexer::TrimMixedContent(const std::string& str)
{
    std::string dst;
    const char* p = str.c_str();
    while (*p) {
        if (*p == '<' || *p == '&') {
            bool skipped = false;
            for (const char* tag : kMixedTags) {
                size_t len = std::strlen(tag);
                if (std::strncmp(p, tag, len) == 0) {
                    p += len;
                    skipped = true;
                    break;
                }
            }
            if (skipped) continue;
        }
        dst += *p++;
    }
    return dst;
}

// Returns the word that the next call must pass as prev. A stop word is not stored and returns an
// empty string, which breaks the chain: "alpha of beta" gives no pair. An empty item is stored,
// and it too breaks the chain after pairing with prev.
std::string CWordPairIndexer::x_AddToWordPairIndex(std::string item, std::string prev)
{
    if (IsStopWord(item)) {
        return std::string();
    }
    m_Norm.push_back(item);
    if (!prev.empty()) {
        m_Pair.push_back(prev + " " + item);
    }
    return item;
}

void CWordPairIndexer::PopulateWordPairIndex(std::string str)
{
    m_Norm.clear();
    m_Pair.clear();
    str = ConvertUTF8ToAscii(str);
    // Must come before the markup and stop word steps, since both compare with lower-case tables.
    NStr::ToLower(str);
    if (str.find_first_of("<&") != std::string::npos) {
        str = TrimMixedContent(str);
    }
    const NStr::TSplitFlags kFlags =
        NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty;
    std::vector<std::string> pieces;
    NStr::Split(str, " ", pieces, kFlags);
    std::string prev;
    for (const std::string& piece : pieces) {
        prev = x_AddToWordPairIndex(TrimPunctuation(NStr::TruncateSpaces(piece)), prev);
    }
    // Overwrites the text for the second reading, so "x-ray" now yields "x" and "ray" besides the
    // whole word stored before. The unsigned value matters because the character tests are
    // undefined for negative arguments.
    for (char& c : str) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(u < 0x80 && (std::isalpha(u) || std::isdigit(u)))) c = ' ';
    }
    pieces.clear();
    NStr::Split(str, " ", pieces, kFlags);
    // Without this the last word of the first reading would pair with the first word of the
    // second: "one two" would also give "two one".
    prev.clear();
    for (const std::string& piece : pieces) {
        prev = x_AddToWordPairIndex(NStr::TruncateSpaces(piece), prev);
    }
    for (std::vector<std::string>* list : {&m_Norm, &m_Pair}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

} // namespace objects
} // namespace vorn
