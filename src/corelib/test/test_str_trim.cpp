// Trimming white space and affixes, replacing, and picking fields.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Puts the trimming, replacing and field functions of NStr through tables in which each row is
// given to several forms of the same operation. Some forms return a new string, some change a
// string in place, and others narrow or return a view of the caller's text. All forms must agree
// on the characters. Views are also checked by address, because they point into the original text,
// which has to outlive them. Further tests cover long texts and arguments that are the destination
// itself.
TEST(StrTrim, TruncateSpaces)
{
    // A value outside the named choices, here 3, trims nothing. The byte 0xA0 isn't treated as
    // white space, so it stays on both sides.
    struct {
        const char*  text;
        NStr::ETrunc where;
        const char*  expected;
    } cases[] = {
        { " \tx ",  NStr::eTrunc_LeadingAndTrailing, "x" },
        { " \tx ",  NStr::eTrunc_Leading,            "x " },
        { " \tx ",  NStr::eTrunc_Trailing,           " \tx" },
        { "   ",    NStr::eTrunc_LeadingAndTrailing, "" },
        { "   ",    NStr::eTrunc_Leading,            "" },
        { "   ",    NStr::eTrunc_Trailing,           "" },
        { "",       NStr::eTrunc_LeadingAndTrailing, "" },
        { "\n\v\f\ra b\r\n", NStr::eTrunc_LeadingAndTrailing, "a b" },
        { " x ",    static_cast<NStr::ETrunc>(3),    " x " },
        { "\xa0x\xa0", NStr::eTrunc_LeadingAndTrailing, "\xa0x\xa0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string("'") + c.text + "' " + std::to_string(c.where));
        // A named copy, since v below and the result of the _Unsafe form refer to its characters.
        const string text(c.text);
        EXPECT_EQ(NStr::TruncateSpaces(text, c.where), c.expected);
        EXPECT_EQ(NStr::TruncateSpaces_Unsafe(text, c.where), c.expected);

        string s(text);
        NStr::TruncateSpacesInPlace(s, c.where);
        EXPECT_EQ(s, c.expected);

        CTempString v(text);
        NStr::TruncateSpacesInPlace(v, c.where);
        EXPECT_EQ(v, c.expected);
        // A view result lies inside the text, or is the empty literal.
        if (v.empty()) {
            // When nothing is left, the view points away from the text to the shared literal.
            // Callers may work out an offset from data() only after checking that the result isn't
            // empty.
            EXPECT_EQ(v.data(), kEmptyCStr);
        } else {
            EXPECT_GE(v.data(), text.data());
            EXPECT_LE(v.data() + v.size(), text.data() + text.size());
        }
    }

    const string clean("abc");
    // With nothing to trim, the view must start at the very same address, which shows that no copy
    // was made.
    EXPECT_EQ(NStr::TruncateSpaces_Unsafe(clean).data(), clean.data());
}

TEST(StrTrim, Affixes)
{
    const NStr::ECase kExact = NStr::eCaseExact, kNoCase = NStr::eCaseIgnore;
    // An affix is removed once, not repeatedly: "aa" without the suffix "a" is "a". An affix that
    // is empty or longer than the text changes nothing.
    struct {
        bool        prefix;
        const char* text;
        const char* affix;
        NStr::ECase use_case;
        const char* expected;
    } cases[] = {
        { true,  "Prefix-body", "prefix-", kNoCase, "body" },
        { true,  "Prefix-body", "prefix-", kExact,  "Prefix-body" },
        { true,  "Prefix-body", "Prefix-", kExact,  "body" },
        { true,  "ab",          "abc",     kExact,  "ab" },
        { true,  "ab",          "",        kExact,  "ab" },
        { true,  "",            "a",       kExact,  "" },
        { true,  "ab",          "ab",      kExact,  "" },
        { false, "ab",          "abc",     kExact,  "ab" },
        { false, "file.TXT",    ".txt",    kNoCase, "file" },
        { false, "file.TXT",    ".txt",    kExact,  "file.TXT" },
        { false, "aa",          "a",       kExact,  "a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.prefix ? "prefix " : "suffix ") + c.text + " / "
                     + c.affix);
        const string text(c.text);
        string s(text);
        CTempString v(text);
        CTempString r;
        // The flag picks one family of functions; s, v and r then hold the results of its string,
        // view and returning forms, which must be equal.
        if (c.prefix) {
            NStr::TrimPrefixInPlace(s, c.affix, c.use_case);
            NStr::TrimPrefixInPlace(v, c.affix, c.use_case);
            r = NStr::TrimPrefix_Unsafe(text, c.affix, c.use_case);
        } else {
            NStr::TrimSuffixInPlace(s, c.affix, c.use_case);
            NStr::TrimSuffixInPlace(v, c.affix, c.use_case);
            r = NStr::TrimSuffix_Unsafe(text, c.affix, c.use_case);
        }
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(StrTrim, Replace)
{
    // The search goes on after each match: in "aaa" the pair at 0 becomes "b" and the single 'a'
    // left can't match, so the result is "ba". A max of 0 means no limit. An empty search string
    // matches at the start position each time, so it is used only with a limit: from 1 with max 2,
    // "abc" becomes "a--bc", and without a limit the text stays the same.
    struct {
        const char* src;
        const char* search;
        const char* replace;
        size_t      start, max;
        const char* expected;
        size_t      count;
    } cases[] = {
        { "aaa",    "aa",  "b",   0, 0, "ba",        1 },
        { "abcabc", "b",   "xyz", 2, 0, "abcaxyzc",  1 },
        { "abcabc", "b",   "xyz", 0, 1, "axyzcabc",  1 },
        { "abcabc", "b",   "xyz", 0, 0, "axyzcaxyzc", 2 },
        { "abcabc", "bc",  "",    0, 0, "aa",        2 },
        { "abc",    "bcd", "x",   1, 0, "abc",       0 },
        { "abc",    "c",   "x",   9, 0, "abc",       0 },
        { "abc",    "b",   "B",   0, 0, "aBc",       1 },
        { "abab",   "ab",  "ab",  0, 0, "abab",      0 },
        { "aXa",    "a",   "aa",  0, 0, "aaXaa",     2 },   // no re-search
        { "abc",    "",    "-",   1, 2, "a--bc",     2 },
        { "abc",    "",    "-",   0, 0, "abc",       0 },
        { "",       "",    "",    0, 0, "",          0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.src) + " / " + c.search + " -> " + c.replace
                     + " from " + std::to_string(c.start) + " max "
                     + std::to_string(c.max));
        // The count must be written even when nothing matches, so it starts at a value that no row
        // expects. In the same way "junk" shows whether the destination is replaced also when the
        // text doesn't change.
        size_t n = 99;
        string dst = "junk";
        NStr::Replace(c.src, c.search, c.replace, dst, c.start, c.max, &n);
        EXPECT_EQ(dst, c.expected);
        EXPECT_EQ(n, c.count);

        n = 99;
        EXPECT_EQ(NStr::Replace(c.src, c.search, c.replace, c.start, c.max, &n),
                  c.expected);
        EXPECT_EQ(n, c.count);

        n = 99;
        string text(c.src);
        EXPECT_EQ(NStr::ReplaceInPlace(text, c.search, c.replace, c.start,
                                       c.max, &n), c.expected);
        EXPECT_EQ(n, c.count);
    }
}

TEST(StrTrim, ReplaceLongText)
{
    // Large enough for the path that sizes the result first.
    const string src(20000, 'b');
    size_t n = 0;
    const string r = NStr::Replace(src, "b", "bb", 0, 0, &n);
    EXPECT_EQ(r, string(40000, 'b'));
    EXPECT_EQ(n, 20000u);

    // Start and limit together on the long path: the 'b' at index 19998 becomes "xy" and the one
    // at 19999 stays, as the limit of 1 is used up.
    EXPECT_EQ(NStr::Replace(src, "b", "xy", 19998, 1, &n),
              string(19998, 'b') + "xyb");
    EXPECT_EQ(n, 1u);

    string text(src);
    // The shrinking case in place: 20000 characters make 10000 pairs, and each becomes one 'c'.
    NStr::ReplaceInPlace(text, "bb", "c", 0, 0, &n);
    EXPECT_EQ(text, string(10000, 'c'));
    EXPECT_EQ(n, 10000u);
}

TEST(StrTrim, ReplaceArgumentsThatAlias)
{
    const string src = "abc";
    string dst = "abc";
    // Source and destination in one string are refused, as writing the result would destroy the
    // text still being read.
    EXPECT_THROW(NStr::Replace(dst, "b", "x", dst), CStringException);
    // The same call again, to look at the exception itself. This block would pass silently if
    // nothing were thrown, which is why the check above is needed as well.
    try {
        NStr::Replace(dst, "b", "x", dst);
    } catch (const CStringException& e) {
        EXPECT_EQ(e.GetErrCode(), CStringException::eBadArgs);
        EXPECT_EQ(e.GetMsg(),
                  "NStr::Replace():  source and destination are the same");
        EXPECT_EQ(e.GetPos(), 0u);
    }
    EXPECT_EQ(dst, "abc");

    // The search string or the replacement may be the destination.
    string d1 = "b";
    // Here the destination is also the search string. If it were cleared before the search ended,
    // the "b" to look for would be gone.
    NStr::Replace("abcb", d1, "XY", d1);
    EXPECT_EQ(d1, "aXYcXY");
    string d2 = "XY";
    NStr::Replace("abcb", "b", d2, d2);
    EXPECT_EQ(d2, "aXYcXY");

    string t = "abc";
    // The text is its own search string, so it matches once as a whole. The pattern has to stay
    // readable while the text is being changed.
    NStr::ReplaceInPlace(t, t, "xyz");
    EXPECT_EQ(t, "xyz");
}

TEST(StrTrim, GetField)
{
    const NStr::EMergeDelims kKeep = NStr::eDelims_Keep, kMerge = NStr::eDelims_Merge;
    // Fields count from 0, and one beyond the last is empty, not an error. When merging, a run of
    // delimiters counts as one: in "a,,b" field 1 is "b" instead of "". A delimiter at the very
    // start still leaves an empty field 0. Each character of the set is a delimiter by itself, and
    // an empty set makes the whole text field 0. The cast value 1 doesn't merge.
    struct {
        const char*        text;
        size_t             field;
        const char*        delims;
        NStr::EMergeDelims merge;
        const char*        expected;
    } cases[] = {
        { "a,,b",    0, ",",    kKeep,  "a" },
        { "a,,b",    1, ",",    kKeep,  "" },
        { "a,,b",    2, ",",    kKeep,  "b" },
        { "a,,b",    3, ",",    kKeep,  "" },
        { "a,,b",    1, ",",    kMerge, "b" },
        { "a,,b",    2, ",",    kMerge, "" },
        { ",a",      0, ",",    kMerge, "" },
        { ",a",      1, ",",    kMerge, "a" },
        { "a,",      1, ",",    kKeep,  "" },
        { "a,",      1, ",",    kMerge, "" },
        { "a\t b",   1, " \t",  kMerge, "b" },
        { "a\t b",   2, " \t",  kKeep,  "b" },
        { "a b",     0, "",     kKeep,  "a b" },
        { "a b",     1, "",     kKeep,  "" },
        { "",        0, ",",    kKeep,  "" },
        { "x;y;z",   2, ";",    kKeep,  "z" },
        { "x;;y",    1, ";",    static_cast<NStr::EMergeDelims>(1), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.text) + " field " + std::to_string(c.field)
                     + " merge " + std::to_string(c.merge));
        EXPECT_EQ(NStr::GetField(c.text, c.field, c.delims, c.merge), c.expected);
        EXPECT_EQ(NStr::GetField_Unsafe(c.text, c.field, c.delims, c.merge),
                  c.expected);
        // The forms that take one character can repeat only the rows with a single delimiter. For
        // an empty set, delims[0] would be the zero byte.
        if (std::strlen(c.delims) == 1) {
            EXPECT_EQ(NStr::GetField(c.text, c.field, c.delims[0], c.merge),
                      c.expected);
            EXPECT_EQ(NStr::GetField_Unsafe(c.text, c.field, c.delims[0],
                                            c.merge), c.expected);
        }
    }

    const string line("id\tname\tvalue");
    const CTempString f = NStr::GetField_Unsafe(line, 1, '\t');
    // The field starts after "id" and its tab, at offset 3, inside the caller's line. The view is
    // therefore valid only as long as that string is neither changed nor destroyed.
    EXPECT_EQ(f.data(), line.data() + 3);
    EXPECT_EQ(f.size(), 4u);
    // A missing field gives the shared empty literal and no address within the line, so its data()
    // can't serve as an offset.
    EXPECT_EQ(NStr::GetField_Unsafe(line, 5, '\t').data(), kEmptyCStr);
}

} // namespace
