// Splitting into tokens, splitting in two, and joining.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;

namespace {

typedef std::vector<string> TStrings;
typedef std::vector<size_t> TPositions;

// One input with its expected result. Tokens and positions run in parallel, one position for each
// token.
struct SSplitCase {
    const char*       text;
    const char*       delim;
    NStr::TSplitFlags flags;
    TStrings          tokens;
    // Offsets into the original text, with escape and quote markers counted. In "a\\,b,c" the
    // first token loses its backslash, yet the second one is still expected at 5. A quoted token
    // starts at its opening quote.
    TPositions        positions;
};

// Merge treats a run of delimiters as one, skip ignores delimiters at the start, and drop leaves
// out empty tokens. They differ at the end of a text: for "a,," merge alone still gives an empty
// last token, placed at 2 right after the first delimiter, and only the three together give just
// "a".
const NStr::TSplitFlags kMerge = NStr::fSplit_Merge;
const NStr::TSplitFlags kSkip  = NStr::fSplit_SkipLeading;
const NStr::TSplitFlags kDrop  = NStr::fSplit_DropEmpty;
const NStr::TSplitFlags kAll   = NStr::eDelims_Merge;   // merge, skip, drop
const NStr::TSplitFlags kEsc   = NStr::fSplit_Escape;
const NStr::TSplitFlags kSq    = NStr::fSplit_SingleQuote;
const NStr::TSplitFlags kDq    = NStr::fSplit_DoubleQuote;
const NStr::TSplitFlags kPat   = NStr::fSplit_Pattern;

// Without the pattern flag each character of the delimiter splits by itself; with it only the
// whole text does. Quote flags are independent, so a single quote inside double quotes is ordinary
// text, and a doubled quote inside quotes stands for one quote.
const SSplitCase kSplitCases[] = {
    { "",      ",",  0,     {},                 {} },
    { "",      ",",  kAll,  {},                 {} },
    { "a\\,b", "",   kEsc,  {"a\\,b"},          {0} },   // no delimiter: as is
    { "a,,b",  ",",  0,     {"a", "", "b"},     {0, 2, 3} },
    { "a,,b",  ",",  kMerge,{"a", "b"},         {0, 3} },
    { "a,,b",  ",",  kDrop, {"a", "b"},         {0, 3} },
    { "a,",    ",",  0,     {"a", ""},          {0, 2} },
    { "a,",    ",",  kDrop, {"a"},              {0} },
    { "a,,",   ",",  kMerge,{"a", ""},          {0, 2} },
    { "a,,",   ",",  kAll,  {"a"},              {0} },
    { ",a",    ",",  kSkip, {"a"},              {0} },
    { ",a",    ",",  0,     {"", "a"},          {0, 1} },
    { ",,,",   ",",  kAll,  {},                 {} },
    { ",,,",   ",",  kSkip, {""},               {0} },
    { "a b\tc",  " \t", 0,  {"a", "b", "c"},    {0, 2, 4} },
    { " \ta  b ", " \t", kAll, {"a", "b"},      {0, 5} },
    // Patterns: a lone first character stays inside the token.
    { "aXYbXYXYc", "XY", kPat,          {"a", "b", "", "c"}, {0, 3, 6, 8} },
    { "aXYbXYXYc", "XY", kPat | kMerge, {"a", "b", "c"},     {0, 3, 8} },
    { "aXbXY",     "XY", kPat,          {"aXb", ""},         {0, 5} },
    { "XYa",       "XY", kPat | kSkip,  {"a"},               {0} },
    // Escapes and quotes drop their markers.
    { "a\\,b,c",   ",",  kEsc,  {"a,b", "c"},        {0, 5} },
    { "a\\\\,b",   ",",  kEsc,  {"a\\", "b"},        {0, 4} },
    { "'x,y',z",   ",",  kSq,   {"x,y", "z"},        {0, 6} },
    { "'it''s'",   ",",  kSq,   {"it's"},            {0} },
    { "\"a'b\",c", ",",  kSq | kDq, {"a'b", "c"},    {0, 6} },
    { "'a\\'b'",   ",",  kSq | kEsc, {"a'b"},        {0} },   // escape inside quotes
    { "'',x",      ",",  kSq | kDrop, {"x"},         {3} },   // no text: dropped
    { "x,''",      ",",  kSq | kDrop, {"x", ""},     {0, 2} },// at the end: kept
    { "a'b'c",     "",   kSq,   {"a'b'c"},           {0} },
    { "a'XY'bXYc", "XY", kPat | kSq, {"aXYb", "c"},  {0, 8} },
};

// The brackets make empty tokens visible: {"a", ""} becomes "[a][]" and {"a"} becomes "[a]", so
// the two can't be confused in a comparison or a failure message.
string s_Show(const TStrings& v)
{
    string r;
    for (const string& s : v) {
        r += "[" + s + "]";
    }
    return r;
}

// Every row runs twice, first into strings and then into views, and both must give the same tokens
// and positions.
TEST(StrSplit, Table)
{
    for (const SSplitCase& c : kSplitCases) {
        SCOPED_TRACE(string("text '") + c.text + "' delim '" + c.delim
                     + "' flags " + std::to_string(c.flags));
        // String results.
        TStrings   tokens;
        TPositions positions;
        NStr::Split(c.text, c.delim, tokens, c.flags, &positions);
        EXPECT_EQ(s_Show(tokens), s_Show(c.tokens));
        EXPECT_EQ(positions, c.positions);

        // View results agree, and single-piece tokens point into the text.
        const CTempString text(c.text);
        // Tokens joined from several pieces live in this storage, so it has to outlast the views
        // that refer to them.
        CTempString_Storage storage;
        std::list<CTempStringEx> views;
        // The vector still holds the offsets of the string pass; emptying it makes the check below
        // rest on this call alone.
        positions.clear();
        NStr::Split(text, c.delim, views, c.flags, &positions, &storage);
        TStrings copied;
        for (const CTempStringEx& v : views) {
            copied.push_back(string(v));
            // A view into the middle of the text is followed by a delimiter, not by a zero, so no
            // token may claim to be terminated.
            EXPECT_EQ(v.GetZeroAtEnd(), CTempStringEx::eZeroNotKnown);
        }
        EXPECT_EQ(s_Show(copied), s_Show(c.tokens));
        EXPECT_EQ(positions, c.positions);
    }
}

// A token that is one unbroken piece of the text is returned as a view of that piece. One with an
// escape inside consists of pieces that do not adjoin, so it is joined in the storage.
TEST(StrSplit, ViewsPointIntoTextOrStorage)
{
    const string text("ab,c\\,d,e");
    CTempString_Storage storage;
    std::vector<CTempString> v;
    NStr::Split(text, ",", v, NStr::fSplit_Escape, nullptr, &storage);
    // An assertion, because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].data(), text.data());            // one piece: no copy
    EXPECT_EQ(v[2].data(), text.data() + 8);
    EXPECT_EQ(v[1], "c,d");                          // two pieces: joined
    // One allocation for three tokens: only the escaped one was copied.
    EXPECT_EQ(storage.GetCount(), 1u);
    // The joined copy has a zero after its three characters.
    EXPECT_EQ(v[1].data()[3], '\0');

    // Without escapes nothing is copied at all.
    std::vector<CTempString> plain;
    NStr::Split(text, ",", plain);
    // Without the escape flag the backslash is ordinary text and the comma after it splits, which
    // gives "ab", "c\\", "d" and "e".
    EXPECT_EQ(plain.size(), 4u);
    for (const CTempString& t : plain) {
        EXPECT_GE(t.data(), text.data());
        EXPECT_LE(t.data(), text.data() + text.size());
    }
}

TEST(StrSplit, AppendsAndByPattern)
{
    // The first element is there to show that new tokens are added after existing content, so a
    // caller who reuses a container must clear it first.
    std::list<string> l{"keep"};
    NStr::SplitByPattern("1::2", "::", l);
    EXPECT_EQ(l, (std::list<string>{"keep", "1", "2"}));

    std::vector<CTempString> v;
    // The text ends with the pattern, which would add an empty third token; the flag removes it.
    NStr::SplitByPattern("1::2::", "::", v, NStr::fSplit_DropEmpty);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], "2");
}

// The reported position is where the unfinished part begins: the opening quote, not the end of the
// text, or the trailing backslash itself. In the last row the escaped quote does not close the
// token, so the quote at 0 stays open.
TEST(StrSplit, Errors)
{
    struct {
        const char*       text;
        NStr::TSplitFlags flags;
        const char*       message;
        size_t            pos;
    } cases[] = {
        { "a,'b",     NStr::fSplit_SingleQuote, "Unbalanced '",  2 },
        { "\"a,b",    NStr::fSplit_DoubleQuote, "Unbalanced \"", 0 },
        { "a,b\\",    NStr::fSplit_Escape,      "Unescaped trailing \\", 3 },
        { "'a\\'",    NStr::fSplit_Escape | NStr::fSplit_SingleQuote,
                      "Unbalanced '", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStrings out;
        try {
            NStr::Split(c.text, ",", out, c.flags);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eFormat);
            EXPECT_EQ(e.GetMsg(), c.message);
            EXPECT_EQ(e.GetPos(), c.pos);
        }
    }
    // Tokens before the failure stay.
    TStrings out;
    // The output is not rolled back: "a" and "b" were added before the open quote was met, so
    // after an exception the caller holds a partial result.
    EXPECT_THROW(NStr::Split("a,b,'c", ",", out, NStr::fSplit_SingleQuote),
                 CStringException);
    EXPECT_EQ(out, (TStrings{"a", "b"}));
}

// Removing a marker can leave a token that no single view can cover, so view results with these
// flags need storage. The check looks at the flags and not at the text: "a" has no marker and is
// refused all the same. Each entry point puts its own name in the message.
TEST(StrSplit, ViewsNeedStorageForEscapes)
{
    struct {
        // The three calls take different arguments and result types; wrapping them lets one loop
        // check them all.
        std::function<void()> call;
        const char*           message;
    } cases[] = {
        { [] { std::vector<CTempString> v;
               NStr::Split("a", ",", v, NStr::fSplit_Escape); },
          "NStr::Split(): the selected flags require non-NULL storage" },
        { [] { std::list<CTempStringEx> v;
               NStr::SplitByPattern("a", ",", v, NStr::fSplit_DoubleQuote); },
          "NStr::SplitByPattern(): the selected flags require non-NULL storage" },
        { [] { CTempString a, b;
               NStr::SplitInTwo("a", ",", a, b, NStr::fSplit_SingleQuote); },
          "NStr::SplitInTwo(): the selected flags require non-NULL storage" },
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eBadArgs);
            EXPECT_EQ(e.GetMsg(), c.message);
            EXPECT_EQ(e.GetPos(), 0u);
        }
    }
    // Nothing was added before the check.
    std::vector<CTempString> v;
    EXPECT_THROW(NStr::Split("a,b", ",", v, NStr::fSplit_Escape), CStringException);
    EXPECT_TRUE(v.empty());
}

// Only the first delimiter counts, and later ones stay in the second part, but escapes and quotes
// are resolved in both parts. Merging also swallows the rest of a run, so "a==b" gives "b" instead
// of "=b". In "=a" the skipped delimiter does not count as a split, so the result is false with
// "a" in the first part.
TEST(StrSplit, SplitInTwo)
{
    struct {
        const char*       text;
        const char*       delim;
        NStr::TSplitFlags flags;
        const char*       first;
        const char*       second;
        bool              found;
    } cases[] = {
        { "key=value=more", "=", 0, "key", "value=more", true },
        { "key",            "=", 0, "key", "",           false },
        { "",               "=", 0, "",    "",           false },
        { "a==b",           "=", NStr::fSplit_Merge, "a", "b", true },
        { "a==b",           "=", 0, "a",   "=b",         true },
        { "=a",             "=", NStr::fSplit_SkipLeading, "a", "", false },
        { "a\\=b=c\\=d",    "=", NStr::fSplit_Escape, "a=b", "c=d", true },
        { "'k=1'='v=2'",    "=", NStr::fSplit_SingleQuote, "k=1", "v=2", true },
        { "a::b::c",        "::", NStr::fSplit_Pattern, "a", "b::c", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both strings start with old content to show that they are overwritten even without a
        // delimiter, when the second one must become empty.
        string s1 = "old", s2 = "old";
        EXPECT_EQ(NStr::SplitInTwo(c.text, c.delim, s1, s2, c.flags), c.found);
        EXPECT_EQ(s1, c.first);
        EXPECT_EQ(s2, c.second);

        // The same rows go through the view form, with storage because some of them use escape or
        // quote flags.
        CTempString_Storage storage;
        CTempStringEx v1, v2;
        EXPECT_EQ(NStr::SplitInTwo(c.text, c.delim, v1, v2, c.flags, &storage),
                  c.found);
        EXPECT_EQ(v1, c.first);
        EXPECT_EQ(v2, c.second);
    }
}

TEST(StrSplit, SplitInTwoIntoItsOwnText)
{
    // The text may be one of the results.
    string line = "name=a rather long value beyond any small buffer";
    string rest;
    // Here the text is also the first result. Writing "name" into it before the second part has
    // been taken out would destroy that part.
    EXPECT_TRUE(NStr::SplitInTwo(line, "=", line, rest));
    EXPECT_EQ(line, "name");
    EXPECT_EQ(rest, "a rather long value beyond any small buffer");

    string text = "left side of it:right side of the text";
    string left;
    // The opposite case, where the text is the second result. Together the two calls rule out any
    // fixed order of writing straight from the text.
    EXPECT_TRUE(NStr::SplitInTwo(text, ":", left, text));
    EXPECT_EQ(left, "left side of it");
    EXPECT_EQ(text, "right side of the text");
}

// The separator goes between elements only, and empty elements keep theirs, so "x", "" and "y"
// give "x//y". Elements are joined in the order of the container, which for a set is the sorted
// one.
TEST(StrSplit, Join)
{
    EXPECT_EQ(NStr::Join(std::vector<string>(), ", "), "");
    EXPECT_EQ(NStr::Join(std::list<string>{"a"}, ", "), "a");
    EXPECT_EQ(NStr::Join(std::vector<string>{"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(NStr::Join(std::set<string>{"c", "a", "b"}, "-"), "a-b-c");
    EXPECT_EQ(NStr::Join(std::list<CTempString>{"x", "", "y"}, "/"), "x//y");
    EXPECT_EQ(NStr::Join(std::vector<CTempString>{"x", "y"}, ""), "xy");
    EXPECT_EQ(NStr::Join(std::set<CTempString>{"y", "x"}, "+"), "x+y");

    // Split and Join undo each other.
    const string text = "a,,b,c,";
    std::vector<CTempString> parts;
    // Split returns the container it filled, so the call can be passed on directly. This works
    // only without flags: the five tokens include the empty ones in the middle and at the end, and
    // merging or dropping would lose their commas.
    EXPECT_EQ(NStr::Join(NStr::Split(text, ",", parts), ","), text);
}

// Plain delimiter sets take a path of their own; it must give exactly
// what the general tokenizer gives (reached here through the escape flag
// on text without a backslash), token positions and empty-token data
// included, for every short text and every flag mix; the same for
// SplitInTwo.
TEST(StrSplit, PlainDelimitersAgreeWithTokenizer)
{
    // The byte e9 is negative where char is signed, so it also tests that delimiters are looked up
    // correctly beyond ASCII.
    const char kAlphabet[] = { 'a', ',', ';', '\xe9' };
    const char* const kDelims[] = { ",", "\xe9", ",;", ",;\xe9 " };
    // Starts with one element, the empty text, from which all the others grow.
    std::vector<string> texts(1);
    for (size_t len = 1, first = 0;  len <= 5;  ++len) {
        // Fixed before the inner loops, because they append to the same vector. Only texts of the
        // previous length, from first to last, are extended, so each text arises once: 1 + 4 + 16
        // + 64 + 256 + 1024 = 1365 in all.
        const size_t last = texts.size();
        for (size_t i = first;  i < last;  ++i) {
            for (char c : kAlphabet) {
                texts.push_back(texts[i] + c);
            }
        }
        first = last;
    }
    for (const string& text : texts) {
        for (const char* delim : kDelims) {
            // Counting from 0 up to and including kAll passes through each combination of the bits
            // set in kAll.
            for (NStr::TSplitFlags flags = 0;  flags <= kAll;  ++flags) {
                SCOPED_TRACE("text '" + text + "' delim '" + delim
                             + "' flags " + std::to_string(flags));
                std::vector<CTempString> fast, general;
                TPositions fast_pos, general_pos;
                CTempString_Storage storage;
                // No storage is passed, which is allowed because none of these flags can require a
                // token to be joined.
                NStr::Split(text, delim, fast, flags, &fast_pos);
                NStr::Split(text, delim, general, flags | kEsc, &general_pos,
                            &storage);
                ASSERT_EQ(fast.size(), general.size());
                for (size_t i = 0;  i < fast.size();  ++i) {
                    // This compares addresses, not characters. Both results are views of the same
                    // text, so even an empty token has to point to the same place.
                    EXPECT_EQ(fast[i].data(), general[i].data()) << i;
                    EXPECT_EQ(fast[i].size(), general[i].size()) << i;
                }
                EXPECT_EQ(fast_pos, general_pos);
                // Without a backslash each token is a single piece, so the general path must not
                // have copied anything.
                EXPECT_EQ(storage.GetCount(), 0u);

                CTempStringEx fast1, fast2, general1, general2;
                // The return values must agree as well, and after that both parts are compared by
                // address and length, including the empty second part when no delimiter is found.
                EXPECT_EQ(NStr::SplitInTwo(text, delim, fast1, fast2, flags),
                          NStr::SplitInTwo(text, delim, general1, general2,
                                           flags | kEsc, &storage));
                EXPECT_EQ(fast1.data(), general1.data());
                EXPECT_EQ(fast1.size(), general1.size());
                EXPECT_EQ(fast2.data(), general2.data());
                EXPECT_EQ(fast2.size(), general2.size());
            }
        }
    }
}

} // namespace
