// The small pieces behind source and qualifier values: name order,
// latitude-longitude text, distances, word lists, parentheses, the
// country-line orders and the type-material check.

#include "../value_util.hpp"

#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/lat_lon_country_map.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

// The ordering runs over the shared length first and then by length, so a text that is a prefix of
// the other sorts before it: "ab" comes before "ABC".
TEST(SourceValues, CompareNocase)
{
    EXPECT_EQ(s_CompareNocase("", ""), 0);
    EXPECT_EQ(s_CompareNocase("Abc", "aBC"), 0);
    EXPECT_LT(s_CompareNocase("ab", "ABC"), 0);
    EXPECT_GT(s_CompareNocase("b", "A"), 0);
    // The size of the result is fixed here as well as its sign: it is the difference of the first
    // unequal characters, 97 - 99 = -2, so returning a plain -1 would fail.
    EXPECT_EQ(s_CompareNocase("a", "c"), 'a' - 'c');
}

TEST(SourceValues, LatLonPieces)
{
    struct SCase { const char* text; double limit; bool valid; };
    // The limit itself is allowed ("180 E" at 180), and the blanks before the number and before
    // the letter are optional. A trailing blank, a sign, a second letter, or a missing number or
    // letter makes the text invalid; the hemisphere letter carries the sign.
    const SCase cases[] = {
        { "12.5 N", 90, true }, { " 12.5 N", 90, true }, { "12.5N", 90, true },
        { "180 E", 180, true }, { "0 S", 90, true },
        { "12.5 N ", 90, false }, { "-12.5 N", 90, false }, { "95 N", 90, false },
        { "12.5", 90, false }, { "12.5 NE", 90, false }, { "", 90, false }, { "N", 90, false },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(s_IsValidLatLonComponent(c.text, c.limit), c.valid) << '"' << c.text << '"';
    }

    struct SText { const char* in; const char* out; };
    // At most one separator goes, together with the blanks around it, so ";;45 W" keeps its second
    // semicolon. Trailing blanks are dropped too.
    const SText leading[] = {
        { " , 45 W", "45 W" }, { ";;45 W", ";45 W" }, { "  ", "" }, { "45 W ", "45 W" },
    };
    for (const SText& c : leading) {
        std::string s = c.in;
        s_RemoveLeadingSeparator(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    struct SSplit { const char* in; const char* text; const char* rest; };
    // Whichever of comma and semicolon comes first is the cut; later ones stay in the rest.
    // Without a separator the rest is not written, which the starting value "old" makes visible.
    const SSplit splits[] = {
        { "45 W; a note, with a comma", "45 W", "a note, with a comma" },
        { "45 W , a note; more ", "45 W", "a note; more" },
        { "45 W", "45 W", "old" },
    };
    for (const SSplit& c : splits) {
        std::string text = c.in, rest = "old";
        s_SplitAtFirstSeparator(text, rest);
        EXPECT_EQ(text, c.text) << c.in;
        EXPECT_EQ(rest, c.rest) << c.in;
    }
}

TEST(SourceValues, DistanceOnGlobe)
{
    EXPECT_NEAR(s_GetDistanceOnGlobe(0, 0, 0, 1), 111.19, 0.005);
    // A quarter of a great circle on a radius of 6371, about 10007.5. The comparison allows only a
    // few units in the last place, so the degree factor must match digit for digit: a
    // full-precision pi/180 already differs in about the fourteenth significant digit and would
    // fail.
    EXPECT_DOUBLE_EQ(s_GetDistanceOnGlobe(0, 0, 90, 0),
                     6371 * 0.017453292519944444 * 90);
    // Equal points must give exactly zero, with no tolerance, so rounding inside the formula may
    // not leak out as a tiny distance or a NaN.
    EXPECT_EQ(s_GetDistanceOnGlobe(12.5, -70, 12.5, -70), 0);
}

TEST(SourceValues, Words)
{
    std::string text = "Bacteria; Firmicutes, Bacilli.";
    std::vector<CTempString> words;
    s_SplitIntoWords(text, words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "Bacteria");
    EXPECT_EQ(words[2], "Bacilli");
    std::string more = "\tx y";
    // The vector is not cleared by the call: the two new words follow the three already there.
    s_SplitIntoWords(more, words);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[3], "\tx");   // only spaces separate

    const std::vector<CTempString> listed = { "Bacteria", "Firmicutes" };
    struct SCase { const char* text; bool listed; };
    // Each word has to match a listed one in full, ignoring case, and there must be at least one
    // word: text made only of punctuation is not a match.
    const SCase cases[] = {
        { "Bacteria; Firmicutes.", true }, { "bacteria; FIRMICUTES.", true },
        { "  (Bacteria)", true }, { "Bacterial", false }, { "Bacteria Bacilli", false },
        { "", false }, { " ;. ", false },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(s_ConsistsOfListedWords(c.text, listed), c.listed) << c.text;
    }
}

TEST(SourceValues, TrimParentheses)
{
    struct SCase { const char* in; const char* out; bool opened, closed; };
    const SCase cases[] = {
        { " (tandem) ", "tandem", true, true }, { "(tandem", "tandem", true, false },
        { "tandem)", "tandem", false, true }, { "()", "", true, true },
        { "( x )", "x", true, true }, { "", "", false, false }, { "(", "", true, false },
    };
    for (const SCase& c : cases) {
        // Both flags start as the opposite of what is expected, so a call that leaves one
        // unwritten fails.
        bool opened = !c.opened, closed = !c.closed;
        EXPECT_EQ(s_TrimParentheses(c.in, opened, closed), c.out) << c.in;
        EXPECT_EQ(opened, c.opened) << c.in;
        EXPECT_EQ(closed, c.closed) << c.in;
    }
}

TEST(SourceValues, CountryLineOrders)
{
    // at one cell a degree: rows and columns as whole degrees
    const CCountryLine a("Andorra", 42, 0, 2, 1), b("andorra", 42, 0, 2, 1),
        c("Belgium", 42, 0, 2, 1), d("Austria", 42, 0, 3, 1), e("Chad", 41, 5, 9, 1),
        f("Chile", 42, -1, 9, 1);
    typedef CLatLonCountryMap M;
    // The cells of a and c are the same, so the name decides. The names of a and b differ only in
    // case, so neither sorts before the other, as a strict weak ordering demands of equal items.
    EXPECT_TRUE(M::s_CompareTwoLinesByLatLonThenCountry(&a, &c));
    EXPECT_FALSE(M::s_CompareTwoLinesByLatLonThenCountry(&c, &a));
    EXPECT_FALSE(M::s_CompareTwoLinesByLatLonThenCountry(&a, &b));
    EXPECT_FALSE(M::s_CompareTwoLinesByLatLonThenCountry(&b, &a));
    EXPECT_TRUE(M::s_CompareTwoLinesByLatLonThenCountry(&c, &d));   // eastern column first
    // The row outranks the columns: 41 comes before 42 although e starts further east. In the next
    // check the rows agree and the start column decides, -1 before 0, against the order of the
    // names.
    EXPECT_TRUE(M::s_CompareTwoLinesByLatLonThenCountry(&e, &f));
    EXPECT_TRUE(M::s_CompareTwoLinesByLatLonThenCountry(&f, &a));

    // Here the end column and the name are ignored: a and d share row 42 and start column 0, so
    // they count as equal.
    EXPECT_FALSE(M::s_CompareTwoLinesByLatLonOnly(&a, &d));
    EXPECT_FALSE(M::s_CompareTwoLinesByLatLonOnly(&d, &a));
    EXPECT_TRUE(M::s_CompareTwoLinesByLatLonOnly(&e, &a));
    EXPECT_TRUE(M::s_CompareTwoLinesByLatLonOnly(&f, &a));

    struct SCell { double value; int row; };
    // Fractions are cut towards zero (-15.5 gives -15), except that a value just short of a whole
    // degree counts as that degree (0.9995 gives 1). Values beyond the pole are held at 90.
    const SCell rows[] = { { 0.5, 0 }, { -0.5, 0 }, { 0.9995, 1 }, { -15.5, -15 },
                           { 95, 90 }, { 39.5, 39 } };
    for (const SCell& r : rows) {
        EXPECT_EQ(CCountryLine::ConvertLat(r.value, 1), r.row) << r.value;
    }
    EXPECT_EQ(CCountryLine::ConvertLon(-200, 1), -180);
    // The second argument is the number of cells in a degree: 10.5 * 2 = 21.
    EXPECT_EQ(CCountryLine::ConvertLat(10.5, 2), 21);
}

TEST(SourceValues, TypeMaterial)
{
    const char* const valid[] = {
        "holotype of X", "culture from holotype X", "ex-holotype X", "allotype",
        "hapantotype", "type strain of Y", "ex-type Z", "culture from type material",
        "isoepitype", "pathotype strain",
    };
    for (const char* t : valid) {
        EXPECT_TRUE(COrgMod::IsValidTypeMaterial(t)) << t;
    }
    // Matching is case-sensitive and starts at the first character, so a capital or a leading
    // blank fails. The prefixes do not combine either: "ex-type" and "culture from type material"
    // pass, "culture from ex-type" does not.
    const char* const invalid[] = { "Holotype of X", "", "ex-", "culture from ex-type",
                                    " holotype" };
    for (const char* t : invalid) {
        EXPECT_FALSE(COrgMod::IsValidTypeMaterial(t)) << t;
    }
}
