// Blank tests, three-way comparison, equality, masks and case.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

using namespace vorn;

namespace {

// Reduces a comparison result to -1, 0 or 1, because its size can be a byte difference: 99 gives 1
// - 0 = 1, and -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StrCompare, IsBlank)
{
    EXPECT_TRUE(NStr::IsBlank(""));
    EXPECT_TRUE(NStr::IsBlank("\t "));
    // The number is a start position. Past the end nothing is left to look at, and that counts as
    // blank.
    EXPECT_TRUE(NStr::IsBlank("ab", 5));
    EXPECT_TRUE(NStr::IsBlank("ab  ", 2));
    EXPECT_FALSE(NStr::IsBlank(" a "));
    // The view is two bytes long, so the zero byte is examined, and it is not white space.
    EXPECT_FALSE(NStr::IsBlank(CTempString(" \0", 2)));
}

// Each case is run with the other text as zero-terminated characters and as
// a view; the two forms differ only where the window goes on after it.
TEST(StrCompare, CompareCase)
{
    const size_t npos = NStr::npos;
    // pos and n choose a window of text, clipped to its end: "abc" with pos 1 and n 5 is "bc". A
    // pos at or past the end, npos included, gives an empty window.
    struct {
        const char* text;
        size_t      pos, n;
        const char* other;
        int         as_chars;
        int         as_view;
    } cases[] = {
        { "abc", 0, npos, "abc",  0,  0 },
        { "abc", 0, 2,    "abc", -1, -1 },   // the window ab is shorter
        { "abc", 1, 5,    "bc",   0,  0 },
        { "abc", 3, 1,    "",     0,  0 },
        { "abc", 3, 1,    "x",   -1, -1 },
        { "abc", npos, 1, "",     0,  0 },
        { "abc", 0, 0,    "a",   -1, -1 },
        { "abc", 0, 3,    "",     1,  1 },
        { "abc", 0, 3,    "ab",  99,  1 },   // the byte c, or just "greater"
        { "abd", 0, 3,    "abc",  1,  1 },
        { "ab",  0, 2,    "abc", -1, -1 },
        { "A",   0, 1,    "a",  'A' - 'a', 'A' - 'a' },
        { "\xE9", 0, 1,   "a",  -23 - 'a', -23 - 'a' },  // signed bytes
    };
    for (const auto& c : cases) {
        // Differing bytes give their signed difference: 0xE9 is -23, so against 'a' (97) the
        // result is -120. When the zero-terminated text runs out first, its terminator takes part
        // as 0, which gives 'c' - 0 = 99.
        EXPECT_EQ(NStr::CompareCase(c.text, c.pos, c.n, c.other), c.as_chars)
            << c.text << " " << c.pos << " " << c.n << " " << c.other;
        EXPECT_EQ(NStr::CompareCase(c.text, c.pos, c.n, CTempString(c.other)),
                  c.as_view)
            << c.text << " " << c.pos << " " << c.n << " " << c.other;
    }
    // The overload without a window gives the byte difference too: 'c' - 'd' is -1.
    EXPECT_EQ(NStr::CompareCase(CTempStringEx("abc"), CTempStringEx("abd")), -1);
}

TEST(StrCompare, CompareNocase)
{
    struct {
        const char* text;
        const char* other;
        int         sign;
    } cases[] = {
        { "ABC",  "abc",  0 },
        { "abc",  "abd", -1 },
        { "abD",  "ABC",  1 },
        { "ab",   "ABC", -1 },
        { "abc",  "AB",   1 },
        { "",     "",     0 },
        { "",     "a",   -1 },
    };
    for (const auto& c : cases) {
        const CTempString t(c.text);
        // Only the sign is compared, since the three overloads may differ in size when one text is
        // a prefix of the other.
        EXPECT_EQ(Sign(NStr::CompareNocase(t, 0, t.size(), c.other)), c.sign)
            << c.text << " vs " << c.other;
        EXPECT_EQ(Sign(NStr::CompareNocase(t, 0, t.size(), CTempString(c.other))),
                  c.sign) << c.text << " vs " << c.other;
        EXPECT_EQ(Sign(NStr::CompareNocase(CTempStringEx(c.text),
                                           CTempStringEx(c.other))), c.sign);
    }
    EXPECT_EQ(NStr::CompareNocase("abc", 0, 3, "abd"), -1);
    // The terminator counts as 0 here as well, so the result is the folded 'c' itself, 99.
    EXPECT_EQ(NStr::CompareNocase("abc", 0, 3, "ab"), 'c');
}

// Folding is std::tolower's in the current locale, byte for byte, also
// where a locale folds an ASCII letter its own way (the Turkic 'I').
// Locales not installed here are skipped.
TEST(StrCompare, CompareNocaseFoldsAsTheLocale)
{
    const char* const kLocales[] = {
        "C", "C.UTF-8", "tr_TR.ISO-8859-9", "tr_TR.UTF-8", "az_AZ.UTF-8",
        "de_DE.ISO-8859-1", "ru_RU.KOI8-R"
    };
    for (const char* name : kLocales) {
        // setlocale returns null for a locale that is not installed and leaves the current one in
        // force.
        if ( !std::setlocale(LC_CTYPE, name) ) {
            continue;
        }
        SCOPED_TRACE(name);
        int failures = 0;
        // The cap is checked between values of a, so the row that reaches ten failures is still
        // finished.
        for (int a = 0;  a < 256  &&  failures < 10;  ++a) {
            for (int b = 0;  b < 256;  ++b) {
                // The same second byte in both texts means that the first pair decides the result.
                // When that pair folds to the same value, the 'x' pair must then give 0.
                const char x[2] = { char(a), 'x' }, y[2] = { char(b), 'x' };
                // a and b run from 0 to 255, the range tolower accepts, so bytes count as unsigned
                // here. In the "C" locale 0xE9 against 'a' is 233 - 97 = 136, whereas CompareCase
                // gives -120.
                const int expected = std::tolower(a) - std::tolower(b);
                const int got = NStr::CompareNocase(CTempString(x, 2), 0, 2,
                                                    CTempString(y, 2));
                if (got != expected) {
                    ADD_FAILURE() << a << " vs " << b << ": " << got
                                  << ", expected " << expected;
                    ++failures;
                }
                // A zero-terminated text can't begin with a zero byte and still hold the 'x', so b
                // = 0 is left to the view form above.
                if (b != 0  &&  a != 0) {
                    const char z[3] = { char(b), 'x', '\0' };
                    EXPECT_EQ(NStr::CompareNocase(CTempString(x, 2), 0, 2, z),
                              expected);
                }
            }
        }
    }
    // The locale belongs to the whole process, so later tests would inherit the last one set.
    std::setlocale(LC_CTYPE, "C");
}

TEST(StrCompare, ZeroByteInWindowIsNotTheEnd)
{
    // The window "ab\0" is longer than the zero-terminated "ab": it must
    // not compare equal.
    const CTempString t("ab\0", 3);
    EXPECT_GT(NStr::CompareCase(t, 0, 3, "ab"), 0);
    EXPECT_GT(NStr::CompareNocase(t, 0, 3, "AB"), 0);
    EXPECT_TRUE(NStr::StringToBool("y"));
    // The same rule in a parser: the trailing zero is part of the text, so "y\0" is not the word
    // "y".
    EXPECT_THROW(NStr::StringToBool(CTempString("y\0", 2)), CStringException);
}

TEST(StrCompare, Equal)
{
    EXPECT_FALSE(NStr::Equal("A", "a", NStr::eCaseExact));
    EXPECT_TRUE(NStr::Equal("A", "a", NStr::eCaseIgnore));
    EXPECT_TRUE(NStr::Equal("", "", NStr::eCaseExact));
    EXPECT_TRUE(NStr::Equal("", "", NStr::eCaseIgnore));
    EXPECT_FALSE(NStr::Equal("", "a", NStr::eCaseExact));
    EXPECT_FALSE(NStr::Equal("ab", "a", NStr::eCaseIgnore));
    // Views are compared over their full length, so the bytes after an inner zero decide this pair
    // and the next.
    EXPECT_TRUE(NStr::Equal(CTempString("a\0b", 3), CTempString("a\0b", 3)));
    EXPECT_FALSE(NStr::Equal(CTempString("a\0b", 3), CTempString("a\0c", 3)));
    EXPECT_TRUE(NStr::EqualNocase("HeLLo", "hello"));
    EXPECT_FALSE(NStr::EqualNocase("hello", "hell"));
}

TEST(StrCompare, MatchesMask)
{
    // A value other than eCaseExact and eCaseIgnore, to show that it must match case like
    // eCaseExact.
    const NStr::ECase kTwo = static_cast<NStr::ECase>(2);
    struct {
        const char* text;
        const char* mask;
        NStr::ECase use_case;
        bool        expected;
    } cases[] = {
        { "abc", "a*",   NStr::eCaseExact, true  },
        { "abc", "*c",   NStr::eCaseExact, true  },
        { "abc", "a?c",  NStr::eCaseExact, true  },
        { "abc", "*",    NStr::eCaseExact, true  },
        { "abc", "**",   NStr::eCaseExact, true  },
        { "abc", "abc",  NStr::eCaseExact, true  },
        { "abc", "a*d",  NStr::eCaseExact, false },
        { "abc", "A*C",  NStr::eCaseExact, false },
        { "abc", "A*C",  NStr::eCaseIgnore, true },
        { "abc", "A*C",  kTwo,             false },  // only 1 ignores case
        { "ab",  "ab?",  NStr::eCaseExact, false },
        { "",    "*",    NStr::eCaseExact, true  },
        { "",    "",     NStr::eCaseExact, true  },
        { "",    "?",    NStr::eCaseExact, false },
        { "abc", "",     NStr::eCaseExact, false },
        { "abc", "ab",   NStr::eCaseExact, false },
        { "abcbd", "*b?", NStr::eCaseExact, true },  // needs backing up
        { "abcbc", "a*bc", NStr::eCaseExact, true },
        { "abcbx", "a*bc", NStr::eCaseExact, false },
        { "aXbXc", "a*b*c", NStr::eCaseExact, true },
        { "ab",  "a*?*", NStr::eCaseExact, true  },
        { "a",   "a*?*", NStr::eCaseExact, false },
    };
    for (const auto& c : cases) {
        // In "abcbd" against "*b?" the star first stops before the b at index 1, and '?' takes the
        // c with "bd" left over. The star must then grow to "abc", so that b and '?' take "bd". In
        // "a*?*" the stars may be empty but '?' still needs a character, so "a" fails.
        EXPECT_EQ(NStr::MatchesMask(c.text, c.mask, c.use_case), c.expected)
            << c.text << " ~ " << c.mask << " (" << int(c.use_case) << ")";
    }
    // A zero byte ends the text and the mask.
    EXPECT_TRUE(NStr::MatchesMask(CTempString("ab\0cd", 5), "ab"));
    EXPECT_TRUE(NStr::MatchesMask("ab", CTempString("ab\0x", 4)));
    EXPECT_TRUE(NStr::MatchesMask(CTempString("ab\0cd", 5), "a*"));
    // The d lies behind the zero byte, where a star must not reach it.
    EXPECT_FALSE(NStr::MatchesMask(CTempString("ab\0cd", 5), "*d"));
}

TEST(StrCompare, MatchesMaskManyStarsIsFast)
{
    // Tried start by start, this would take far too long.
    const string text(2000, 'a');
    string mask;
    // Builds thirty "*a" pairs. With the "*b" added below, a text of nothing but a's satisfies
    // each pair and fails at the last letter, the worst case for a matcher that retries earlier
    // stars.
    for (int i = 0;  i < 30;  ++i) {
        mask += "*a";
    }
    mask += "*b";
    EXPECT_FALSE(NStr::MatchesMask(text, mask));
    // One b at the end is enough: the last star takes the a's left over before it.
    EXPECT_TRUE(NStr::MatchesMask(text + "b", mask));
}

TEST(StrCompare, ToLowerUpper)
{
    string s("aB\0cD", 5);
    NStr::ToUpper(s);
    EXPECT_EQ(s, string("AB\0CD", 5));   // every byte of the length
    NStr::ToLower(s);
    EXPECT_EQ(s, string("ab\0cd", 5));

    char buf[] = "aB\0cD";
    // Both sides are char pointers, so this checks that the buffer is changed in place and
    // returned.
    EXPECT_EQ(NStr::ToUpper(buf), buf);
    // Building the string with a length of 5 shows the bytes behind the zero, which a plain char*
    // conversion would cut off.
    EXPECT_EQ(string(buf, 5), string("AB\0cD", 5));   // stops at the zero
    NStr::ToLower(buf);
    EXPECT_EQ(string(buf, 5), string("ab\0cD", 5));
}

TEST(StrCompare, IsLowerUpper)
{
    EXPECT_TRUE(NStr::IsLower("abc1"));
    EXPECT_FALSE(NStr::IsLower("aBc"));
    // Characters without case don't count against either test, so text with no letters at all
    // passes.
    EXPECT_TRUE(NStr::IsLower("123"));
    EXPECT_TRUE(NStr::IsLower(""));
    EXPECT_TRUE(NStr::IsUpper(""));
    EXPECT_TRUE(NStr::IsUpper("AB-C"));
    EXPECT_FALSE(NStr::IsUpper("ABc"));
}

TEST(StrCompare, AStrEquiv)
{
    EXPECT_TRUE(AStrEquiv(CTempString("YeS"), "yes", PNocase()));
    EXPECT_FALSE(AStrEquiv(CTempString("yes"), "ye", PNocase()));
    // PNocase orders by folded text: c sorts before d, whatever the case of the letters around
    // them.
    EXPECT_TRUE(PNocase()("abc", "ABD"));   // less-than ordering
    EXPECT_FALSE(PNocase()("ABD", "abc"));
}

} // namespace
