// Escaping, decoding and stripping of HTML text.

#include <html/htmlhelper.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <string>

using vorn::CHTMLHelper;

// Flag values here act as bits: 2 leaves a well-formed named reference alone, 4 does so for a
// decimal one, and 6 does both. With 0 each ampersand is escaped, so text that is already encoded
// gets encoded twice.
TEST(HTMLHelper, EncodeFlagsAndReferences)
{
    struct SCase {
        int         flags;
        std::string in;
        std::string out;
    };
    // Ten letters is one too many for a name: the leading ampersand is escaped, while the
    // nine-letter row below is kept.
    const std::string ten = "&abcdefghij;";
    const SCase cases[] = {
        {0, "a<b & c>", "a&lt;b &amp; c&gt;"},
        {0, "say \"x\"", "say &quot;x&quot;"},
        {0, "&lt;", "&amp;lt;"},
        {0, "", ""},
        {2, "&lt; and &thetasym;", "&lt; and &thetasym;"},
        {2, "&#169;", "&amp;#169;"},
        {2, ten, "&amp;" + ten.substr(1)},
        {2, "&abcdefghi;", "&abcdefghi;"},
        {2, "&a1;", "&amp;a1;"},
        {4, "&#169; and &#;", "&#169; and &#;"},
        {4, "&#x41;", "&amp;#x41;"},
        {4, "&lt;", "&amp;lt;"},
        {6, "a&", "a&amp;"},
        {6, "&;x", "&;x"},
        {4, "&;x", "&;x"},
        {6, "x&;", "x&amp;;"},
        // The semicolon found for the first ampersand serves the second.
        {6, "&a&b;", "&amp;a&b;"},
        // No semicolon anywhere: every ampersand escaped.
        {6, "&lt &gt", "&amp;lt &amp;gt"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.out, CHTMLHelper::HTMLEncode(c.in, c.flags))
            << c.flags << " " << c.in;
    }
    // The attribute encoder leaves angle brackets as they are and escapes ampersands and double
    // quotes. With flag 2, the existing reference in the next check survives while the quotes
    // around it change.
    EXPECT_EQ("<a &amp; b>", CHTMLHelper::HTMLAttributeEncode("<a & b>"));
    EXPECT_EQ("&quot;&lt;&quot;", CHTMLHelper::HTMLAttributeEncode("\"&lt;\"", 2));
}

// The order of calls matters, because the notice is spent by the first call that triggers it. The
// test needs a process in which no earlier call has done so.
TEST(HTMLHelper, PreencodedNoticeOncePerProcess)
{
    // The capture must exist before the first encode, or a message posted early would be missed.
    vorn_test::CDiagCapture capture(vorn::eDiag_Info);
    // Bit 8 alone posts nothing and still escapes the ampersand; the notice appears once bit 2 is
    // added, giving 10.
    EXPECT_EQ("&amp;lt;", CHTMLHelper::HTMLEncode("&lt;", 8));
    EXPECT_TRUE(capture.Posted().empty());
    EXPECT_EQ("a&lt;", CHTMLHelper::HTMLEncode("a&lt;", 10));
    capture.ExpectOne(vorn::eDiag_Info, 601, 2,
                      "string \"a&lt;\" contains HTML encoded entities");
    // A different string with the same flags still adds no second message, so the count stays at
    // one.
    EXPECT_EQ("&gt;", CHTMLHelper::HTMLEncode("&gt;", 10));
    EXPECT_EQ(1u, capture.Posted().size());
}

// The reported flags are a union: 1 for a decoded named reference, 2 for a numeric one, 4 for a
// character set conversion. The first row has both kinds of reference and so gives 3.
TEST(HTMLHelper, Decode)
{
    struct SCase {
        std::string in;
        std::string out;
        int         flags;
    };
    const SCase cases[] = {
        {"&lt;b&gt; &amp;amp; &#65;&#x42;&#X43;", "<b> &amp; ABC", 3},
        {"&unknown; &#65 &#12a;", "&unknown; &#65 &#12a;", 0},
        {"&xi; and &Xi;", "\xCE\xBE and \xCE\x9E", 1},
        {"&#000000000000065;", "A", 2},
        {"&#0000000000000065;", "&#0000000000000065;", 0},
        {"&#x;&#;&", "&#x;&#;&", 0},
        {"&#x20AC;&apos;", "\xE2\x82\xAC'", 3},
        {"&amp&lt;", "&amp<", 1},
    };
    for (const SCase& c : cases) {
        // Starting from -1 shows that the decoder writes the result even when it is 0.
        int flags = -1;
        EXPECT_EQ(c.out, CHTMLHelper::HTMLDecode(c.in, vorn::eEnc_Utf8, &flags))
            << c.in;
        EXPECT_EQ(c.flags, flags) << c.in;
    }

    // Byte E9 becomes C3 A9 when declared Latin-1, which sets 4. Declared as UTF-8, the same byte
    // is copied and the result is 0.
    const std::string cafe = "caf\xE9";
    int flags = -1;
    EXPECT_EQ("caf\xC3\xA9", CHTMLHelper::HTMLDecode(cafe, vorn::eEnc_Latin1, &flags));
    EXPECT_EQ(4, flags);
    EXPECT_EQ(cafe, CHTMLHelper::HTMLDecode(cafe, vorn::eEnc_Utf8, &flags));
    EXPECT_EQ(0, flags);
    // The previous call left 0 here, so without this reset the next check would pass even if
    // nothing were written.
    flags = -1;
    EXPECT_EQ("", CHTMLHelper::HTMLDecode("", vorn::eEnc_Unknown, &flags));
    EXPECT_EQ(0, flags);

    // The plain letter needs converting, and that is where the invalid encoding value throws.
    EXPECT_THROW(CHTMLHelper::HTMLDecode("a", vorn::EEncoding(5)),
                 vorn::CStringException);
    // Only references: nothing reaches the single-byte conversion.
    EXPECT_EQ("<", CHTMLHelper::HTMLDecode("&lt;", vorn::EEncoding(5)));
}

TEST(HTMLHelper, StripTagsAndReferences)
{
    struct SCase {
        // Selects the function under test: true strips tags, false strips character references.
        bool        tags;
        std::string in;
        std::string out;
    };
    // Unclosed openers stay as text, yet scanning goes on: in "<@x <b>y" the later tag is still
    // removed. Reference stripping goes by length too, so the one-letter and eight-letter names
    // and the six-digit number remain.
    const SCase cases[] = {
        {true, "<!--a--><!--b-->x<@lnk@>y<b>z</b> a < b", "xyz a < b"},
        {true, "<!DOCTYPE html>x", "<!DOCTYPE html>x"},
        {true, "a<!--open", "a<!--open"},
        {true, "<@x <b>y", "<@x y"},
        {true, "1 < 2 <i>and</i> 3 > 2", "1 < 2 and 3 > 2"},
        {false, "&lt;&gt;a&#169;b&nbsp;c&amp", "abc&amp"},
        {false, "&a; and &thetasym;", "&a; and &thetasym;"},
        {false, "&#123456;&#12;", "&#123456;"},
        {false, "&x&lt;", "&x"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.out, c.tags ? CHTMLHelper::StripTags(c.in)
                                : CHTMLHelper::StripSpecialChars(c.in))
            << c.in;
    }
}

TEST(HTMLHelper, NewlineSetting)
{
    EXPECT_EQ(vorn::kDefaultNL, CHTMLHelper::sm_newline);
    EXPECT_STREQ("\n", CHTMLHelper::sm_newline);
    CHTMLHelper::SetNL("\r\n");
    EXPECT_STREQ("\r\n", CHTMLHelper::sm_newline);
    CHTMLHelper::SetNL("<br>\n");
    EXPECT_STREQ("<br>\n", CHTMLHelper::sm_newline);
    // The setting is static and outlives the test, so the default must be put back for whatever
    // runs next.
    CHTMLHelper::SetNL(vorn::kDefaultNL);
    EXPECT_STREQ("\n", CHTMLHelper::sm_newline);
}

TEST(HTMLHelper, HostileText)
{
    // UTF-8 form of U+FFFD, expected wherever a numeric reference names no valid character.
    const std::string fffd = "\xEF\xBF\xBD";
    // Apostrophes, control bytes and invalid UTF-8 pass the encoder as they
    // are; only the four markup characters change.
    const std::string raw = std::string("it's\x01\t\0\xFF\xC3", 9) + "<x y=\"1\">";
    // The explicit length 9 is needed because the text holds a zero byte, at which a plain literal
    // would be cut.
    EXPECT_EQ(std::string("it's\x01\t\0\xFF\xC3", 9) + "&lt;x y=&quot;1&quot;&gt;",
              CHTMLHelper::HTMLEncode(raw));
    // A non-ASCII letter byte never makes a named reference.
    EXPECT_EQ("&amp;\xE9t;", CHTMLHelper::HTMLEncode("&\xE9t;", 2));

    struct SCase {
        std::string in;
        std::string out;
    };
    // Rows sit on both sides of each limit: 10FFFF hex, equal to 1114111, decodes while the next
    // value is replaced, and D7FF and E000 enclose the rejected surrogates.
    const SCase decode[] = {
        {"&#0;", fffd},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#x110000;", fffd},
        {"&#xD800;&#xDFFF;", fffd + fffd},
        {"&#xD7FF;&#xE000;", "\xED\x9F\xBF\xEE\x80\x80"},
        {"&#4294967361;", fffd},          // 2^32 + 65 must not wrap to "A"
        {"&#xFFFFFFFFFFFFFFF;", fffd},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"&#1114112;", fffd},
        // Cut off at the end: left as they are.
        {"x&lt", "x&lt"}, {"x&#6", "x&#6"}, {"x&#x", "x&#x"}, {"&#", "&#"},
        // Invalid UTF-8 declared as UTF-8 is copied, not repaired.
        {"\xFF&amp;\xC3", "\xFF&\xC3"},
        {"&Tab;&excl;", "&Tab;&excl;"},   // names of the other dialect
    };
    for (const SCase& c : decode) {
        EXPECT_EQ(c.out, CHTMLHelper::HTMLDecode(c.in, vorn::eEnc_Utf8)) << c.in;
    }
    // The same engine under the string utilities' dialect.
    EXPECT_EQ(fffd, vorn::NStr::HtmlDecode("&#0;", vorn::eEnc_Utf8));
    EXPECT_EQ("\t!", vorn::NStr::HtmlDecode("&Tab;&excl;", vorn::eEnc_Utf8));
    // This encoder, unlike the one above, also escapes the apostrophe and turns control byte 1
    // into a hexadecimal reference.
    EXPECT_EQ("it&apos;s&#x1;", vorn::NStr::HtmlEncode("it's\x01"));
}
