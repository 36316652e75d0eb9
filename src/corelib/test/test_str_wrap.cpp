// Wrapping text and lists into lines, and justifying paragraphs.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

typedef std::list<string> TLines;

// The brackets make blanks at line ends and empty lines visible in a comparison; an empty list
// gives an empty string, while one empty line gives "[]".
string s_Show(const TLines& lines)
{
    string r;
    for (const string& s : lines) {
        r += "[" + s + "]";
    }
    return r;
}

// A null prefix reaches Wrap as a null pointer and not as an empty string. Without prefix1 the
// first line takes prefix, as in "[> abc]".
struct SWrapCase {
    const char*      text;
    // Counts the prefix too: "* alpha" takes 7 of 8 columns.
    size_t           width;
    NStr::TWrapFlags flags;
    const char*      prefix;    // null: none
    const char*      prefix1;   // null: none
    const char*      expected;  // the lines, each in brackets
};

const NStr::TWrapFlags kHyphen = NStr::fWrap_Hyphen;
const NStr::TWrapFlags kHtml   = NStr::fWrap_Html;
const NStr::TWrapFlags kSimple = NStr::fWrap_SimpleBreaks;

// Some rows by their numbers: "the quick" has 9 columns and " brown" would pass 10. With kHyphen
// at width 4 the hyphen takes a column, giving "abc-" and "def-", while "ghij" fits exactly and
// needs none. At a default break one blank is lost, so "aa   bb" keeps two of its three in front
// of "bb"; kSimple leaves them at the end of the line. In markup mode "a&amp;b c" counts as 5
// columns.
const SWrapCase kWrapCases[] = {
    { "",                    10, 0, nullptr, nullptr, "" },
    { "",                    10, 0, "> ",    "* ",    "" },
    { "the quick brown fox", 10, 0, nullptr, nullptr, "[the quick][brown fox]" },
    { "abc\ndef",            10, 0, nullptr, nullptr, "[abc][def]" },
    { "abc\n",               10, 0, nullptr, nullptr, "[abc]" },
    { "abc\n\ndef",          10, 0, "> ",    nullptr, "[> abc][> ][> def]" },
    { "abcdefghij",           4, 0, nullptr, nullptr, "[abcd][efgh][ij]" },
    { "abcdefghij",           4, kHyphen, nullptr, nullptr, "[abc-][def-][ghij]" },
    { "one,two,three",        8, 0, nullptr, nullptr, "[one,two,][three]" },
    { "ab(cd)",               4, 0, nullptr, nullptr, "[ab][(cd)]" },
    { "ab.cd",                4, 0, nullptr, nullptr, "[ab.][cd]" },
    { "alpha beta gamma",     8, 0, "  ",    "* ",    "[* alpha][  beta][  gamma]" },
    { "aa   bb",              4, 0, nullptr, nullptr, "[aa][  bb]" },
    { "aa   bb",              4, kSimple, nullptr, nullptr, "[aa  ][bb]" },
    // A break on white space swallows the blanks and one line feed after it.
    { "aaaa  \nbb",            4, kSimple, nullptr, nullptr, "[aaaa][bb]" },
    { "aaaa  \nbb",            4, 0,       nullptr, nullptr, "[aaaa][ ][bb]" },
    { "ab-cd-ef",             6, kSimple, nullptr, nullptr, "[ab-cd-][ef]" },
    { "ab.cdef",              4, kSimple, nullptr, nullptr, "[ab.c][def]" },
    // A line that fits up to a line feed is taken as it is.
    { "short\nsecond line",  20, 0, nullptr, nullptr, "[short][second line]" },
    // Backspaces erase the character before them.
    { "abx\bc",              10, 0, nullptr, nullptr, "[abc]" },
    { "\bab",                10, 0, "> ",    nullptr, "[> ab]" },
    // Markup: tags take no room, entities one column.
    { "<b>bold</b> text",     9, kHtml, nullptr, nullptr, "[<b>bold</b> text]" },
    { "a&amp;b c",            5, kHtml, nullptr, nullptr, "[a&amp;b c]" },
    { "a&amp;b cd",           5, kHtml, nullptr, nullptr, "[a&amp;b][cd]" },
    { "<a href=\"u\">one two</a>", 4, kHtml, nullptr, nullptr,
      "[<a href=\"u\">one</a>][<a href=\"u\">two</a>]" },
    { "see <a href=\"u\">one two</a> ok", 7, kHtml, "  ", nullptr,
      "[  see][  <a href=\"u\">one</a>][  <a href=\"u\">two</a>][  ok]" },
    // Links cut by a forced break are closed and reopened; no stray "</a>".
    { "<a href=\"u\">abcd</a>ef", 4, kHtml, nullptr, nullptr,
      "[<a href=\"u\">abcd</a>][ef]" },
    { "<a href=\"u\">abcde</a>", 4, kHtml, nullptr, nullptr,
      "[<a href=\"u\">abcd</a>][<a href=\"u\">e</a>]" },
    { "abcd<a href=\"u\">ef</a>", 4, kHtml, nullptr, nullptr,
      "[abcd<a href=\"u\"></a>][<a href=\"u\">ef</a>]" },
    { "<!-- a > b -->xy",    10, kHtml, nullptr, nullptr, "[<!-- a > b -->xy]" },
    { "<i title=\"a>b\">x</i>", 10, kHtml, nullptr, nullptr,
      "[<i title=\"a>b\">x</i>]" },
};

TEST(StrWrap, Wrap)
{
    for (const SWrapCase& c : kWrapCases) {
        SCOPED_TRACE(string("'") + c.text + "' width " + std::to_string(c.width)
                     + " flags " + std::to_string(c.flags));
        // The strings are built even for a null entry, since std::string must not be made from a
        // null pointer; the call below tests the entry again to decide between an address and
        // null.
        const string prefix(c.prefix ? c.prefix : "");
        const string prefix1(c.prefix1 ? c.prefix1 : "");
        // The entry put in beforehand shows that Wrap appends to the list and does not clear it.
        TLines lines{"kept"};
        NStr::Wrap(c.text, c.width, lines, c.flags,
                   c.prefix ? &prefix : nullptr,
                   c.prefix1 ? &prefix1 : nullptr);
        // Ends the test here, because front() on an empty list is undefined.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "kept");
        lines.pop_front();
        EXPECT_EQ(s_Show(lines), c.expected);
    }
}

TEST(StrWrap, LinkStateFollowsTheLineStart)
{
    // The first line scans past the link before breaking earlier; a wider
    // prefix then ends the second line before the link starts.
    const string prefix("     ");
    TLines lines;
    // The empty first prefix leaves the first line all 6 columns: the scan gets into the link,
    // then goes back to the blank after "ab". Later lines have one column beside the five-blank
    // prefix. Link state kept from that scan would put link markup on the "c" line. The tag takes
    // no room, so it is opened and closed at the end of the "d" line and reopened for each letter
    // after it.
    NStr::Wrap("ab cd<a href=\"u\">efgh</a>", 6, lines, kHtml, &prefix,
               &CVornEmptyString::Get());
    EXPECT_EQ(s_Show(lines),
              "[ab][     c][     d<a href=\"u\"></a>][     <a href=\"u\">e</a>]"
              "[     <a href=\"u\">f</a>][     <a href=\"u\">g</a>]"
              "[     <a href=\"u\">h</a>]");
}

TEST(StrWrap, EveryLineAdvances)
{
    // Prefixes as wide as the line, hyphens without room, runs of blanks
    // longer than the line: each line still takes text and the call ends.
    struct {
        const char*      text;
        // May be zero or smaller than the prefix; the prefix is still written in full.
        size_t           width;
        NStr::TWrapFlags flags;
        const char*      prefix;
        const char*      expected;
    } cases[] = {
        { "abc",        2, 0,       "wide", "[widea][wideb][widec]" },
        { "ab",         0, 0,       "",     "[a][b]" },
        { "abcd",       2, kHyphen, "x",    "[xa][xb][xc][xd]" },
        { "abcd",       3, kHyphen, "x",    "[xa-][xb-][xcd]" },
        { "a      b",   3, 0,       "",     "[a][   ][  b]" },
        { "<b>x</b>y",  0, kHtml,   "",     "[<b>][x][</b>][y]" },
    };
    // When no column is left, one character is taken per line. With kHyphen and prefix "x", width
    // 2 leaves one column and no room for a hyphen, while width 3 leaves two: one letter and a
    // hyphen, until "cd" fits without one. At width 0 in markup mode a tag is taken whole and not
    // split.
    for (const auto& c : cases) {
        SCOPED_TRACE(string("'") + c.text + "' width " + std::to_string(c.width));
        const string prefix(c.prefix);
        TLines lines;
        NStr::Wrap(c.text, c.width, lines, c.flags, &prefix);
        EXPECT_EQ(s_Show(lines), c.expected);
    }
}

TEST(StrWrap, MarkupErrors)
{
    struct {
        const char* text;
        const char* message;
        // Offset of the '<' that opens the unfinished tag or comment, not of the place where the
        // text ran out.
        size_t      pos;
    } cases[] = {
        { "ab <b",           "Unclosed HTML tag",            3 },
        { "ab <",            "Unclosed HTML tag",            3 },
        { "<a href=\"x>y",   "Unclosed string in HTML tag",  0 },
        { "x <!-- c > y",    "Unclosed comment in HTML tag", 2 },
    };
    // The four rows differ in what was still open at the end. A '>' inside a quoted value or a
    // comment does not close the tag, so "<a href=\"x>y" reports the string and "x <!-- c > y" the
    // comment.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TLines lines;
        try {
            NStr::Wrap(c.text, 80, lines, kHtml);
            // Not fatal, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eFormat);
            EXPECT_EQ(e.GetMsg(), c.message);
            EXPECT_EQ(e.GetPos(), c.pos);
        }
    }
    // Lines handed out before the error stay delivered.
    TLines lines;
    // The line feed completes "first line", which goes to the list before the bad tag is reached.
    // A caller that wants all or nothing has to drop the partial output itself.
    EXPECT_THROW(NStr::Wrap("first line\nsecond <b", 80, lines, kHtml),
                 CStringException);
    EXPECT_EQ(s_Show(lines), "[first line]");
    // Outside markup mode a '<' is plain text.
    lines.clear();
    NStr::Wrap("a <b", 80, lines);
    EXPECT_EQ(s_Show(lines), "[a <b]");
}

TEST(StrWrap, Receiver)
{
    // Overrides both Append forms and tags the text with S or V, to show which of the two was
    // called.
    struct CCollect : public IWrapDest {
        void Append(const string& s) override { text += "S:" + s + ";"; }
        void Append(const CTempString s) override
        { text += "V:" + string(s) + ";"; }
        string text;
    } dest;
    // Wrap hands each finished line over through the string form, hence the S tags.
    NStr::Wrap("ab cd", 2, dest);
    EXPECT_EQ(dest.text, "S:ab;S:cd;");

    TLines lines;
    CWrapDestStringList list_dest(lines);
    // Calling through the base class proves that both forms reach the list by virtual dispatch.
    IWrapDest& d = list_dest;
    // The view covers just "vi" of "view" and has no zero after it, so its length has to be
    // respected.
    d.Append(CTempString("view", 2));
    d.Append(string("str"));
    EXPECT_EQ(s_Show(lines), "[vi][str]");
}

TEST(StrWrap, WrapList)
{
    // The delimiter counts towards the width: "-a, -b, -c" fits 10 exactly, while at 8 a break
    // follows "-b" and the delimiter there is dropped. An item longer than the line is itself
    // wrapped, and an empty line follows its pieces. An empty list gives no line.
    struct {
        TLines      items;
        size_t      width;
        const char* delim;
        const char* prefix;
        const char* prefix1;
        const char* expected;
    } cases[] = {
        { {"-a", "-b", "-c"},       10, ", ", "",   nullptr, "[-a, -b, -c]" },
        { {"-a", "-b", "-c"},        8, ", ", "",   nullptr, "[-a, -b][-c]" },
        { {"x", "abcdefghij"},       5, " ",  "",   nullptr, "[x][abcde][fghij][]" },
        { {"aa", "bb", "cc"},        7, " ",  "  ", "> ",    "[> aa bb][  cc]" },
        { {},                        7, " ",  "",   nullptr, "" },
        { {"one"},                  10, ",",  nullptr, nullptr, "[one]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const string prefix(c.prefix ? c.prefix : "");
        const string prefix1(c.prefix1 ? c.prefix1 : "");
        TLines out;
        NStr::WrapList(c.items, c.width, c.delim, out, 0,
                       c.prefix ? &prefix : nullptr,
                       c.prefix1 ? &prefix1 : nullptr);
        EXPECT_EQ(s_Show(out), c.expected);
    }

    // Markup items are measured without their tags.
    TLines out;
    // Without tags "-a, -b" has 6 columns and just fits; with the 14 characters of markup counted
    // it would have been broken.
    NStr::WrapList({"<b>-a</b>", "<b>-b</b>"}, 6, ", ", out, kHtml);
    EXPECT_EQ(s_Show(out), "[<b>-a</b>, <b>-b</b>]");
}

TEST(StrWrap, Justify)
{
    // Spare columns are spread over the gaps from the left: "aaa bbb ccc" has 11 columns, so width
    // 13 adds one blank to both gaps, and width 14 adds two to the first and one to the second.
    // The last line is not stretched, nor is "a b", which stands before a word wider than the
    // line. That word is kept whole. A sentence end gets two blanks, as in "One.  Two". Prefixes
    // count: "* aa bb" is 7 of 8, which leaves one blank to add.
    struct {
        const char* text;
        size_t      width;
        const char* prefix;
        const char* prefix1;
        const char* expected;
    } cases[] = {
        { "aaa bbb ccc ddd",   11, nullptr, nullptr, "[aaa bbb ccc][ddd]" },
        { "aaa bbb ccc ddd",   13, nullptr, nullptr, "[aaa  bbb  ccc][ddd]" },
        { "aaa bbb ccc ddd",   14, nullptr, nullptr, "[aaa   bbb  ccc][ddd]" },
        { "One. Two three",    20, nullptr, nullptr, "[One.  Two three]" },
        { "",                  10, nullptr, nullptr, "" },
        { "  \t\n ",           10, nullptr, nullptr, "" },
        { "a b cdefghijkl",     6, nullptr, nullptr, "[a b][cdefghijkl]" },
        { "aa bb cc dd",        8, "  ",    "* ",    "[* aa  bb][  cc dd]" },
        { "aa bb cc",           8, ">",     nullptr, "[>aa   bb][>cc]" },
        { "aaa bbb   \n ",      9, nullptr, nullptr, "[aaa bbb]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string("'") + c.text + "' width " + std::to_string(c.width));
        // Justify takes its prefixes as views, unlike Wrap, which takes strings. The views point
        // to literals, so they stay valid during the call.
        const CTempString prefix(c.prefix ? c.prefix : "");
        const CTempString prefix1(c.prefix1 ? c.prefix1 : "");
        TLines out;
        NStr::Justify(c.text, c.width, out,
                      c.prefix ? &prefix : nullptr,
                      c.prefix1 ? &prefix1 : nullptr);
        EXPECT_EQ(s_Show(out), c.expected);
    }
}

} // namespace
