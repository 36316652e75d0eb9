/*
 * Checks UTF-8 decoding and encoding, the translation of code points to ASCII text through the
 * built-in table, and loading a table from a file. Conversions take an optional default
 * translation and table, so the same calls are tried with a missing default, a replacement string
 * and a default that throws.
 */
#include <util/unicode.hpp>
#include <util/util_exception.hpp>

#include "util_test_files.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::utf8;

TEST(Unicode, Decoding)
{
    struct SCase { std::string bytes; size_t count; TUnicode value; };
    // For three bytes, E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. A count of 0 marks bytes that
    // cannot be decoded: a lone continuation byte, and a lead byte followed by a plain letter.
    // That literal is split because A would otherwise be read as another hex digit.
    const SCase cases[] = {
        { "\xC3\xA9", 2, 0xE9 },
        { "\xE2\x82\xAC", 3, 0x20AC },
        { "\xF0\x9F\x98\x80", 4, 0x1F600 },
        { "\xA9", 0, 0 },
        { "\xC3" "A", 0, 0 },
        { "A", 1, 0x41 },
    };
    for (const SCase& c : cases) {
        TUnicode v = 0;
        EXPECT_EQ(c.count, UTF8ToUnicode(c.bytes.c_str(), &v)) << c.bytes;
        if (c.count) {
            EXPECT_EQ(c.value, v);
        }
    }
    EXPECT_EQ(0xA9u, UTF8ToUnicode("\xA9"));     // a stray byte is its own value
    char buf[4];
    // Three bytes are needed and two are offered, so nothing is reported as written.
    EXPECT_EQ(0u, UnicodeToUTF8(0x20AC, buf, 2));
    EXPECT_EQ(3u, UnicodeToUTF8(0x20AC, buf, 3));
    EXPECT_EQ("\xE2\x82\xAC", std::string(buf, 3));
    EXPECT_EQ("\xF0\x9F\x98\x80", UnicodeToUTF8(0x1F600));
    // The four-byte form carries 21 bits, so 0x1FFFFF is its limit and 0x200000 has no encoding.
    EXPECT_EQ("", UnicodeToUTF8(0x200000));
}

TEST(Unicode, BuiltInTable)
{
    const TUnicodeTable* builtin = &GetBuiltInTable();
    struct SCase { TUnicode c; const char* text; };
    const SCase cases[] = {
        {0x41, "A"}, {0x5E, ";"}, {0x60, ";"}, {0xA9, "(c)"}, {0xBD, "(1/2)"},
        {0xC5, "A"}, {0xE6, "ae"}, {0xDF, "ss"}, {0x153, "oe"}, {0x391, "Alpha"},
        {0x3B1, "alpha"}, {0x410, "capital A, Cyrillic"}, {0x2014, "-"},
        {0x201C, "\""}, {0x2122, "trade mark"}, {0x2192, "-->"}, {0x2264, "</="},
        {0xFB01, " fi "},
    };
    for (const SCase& c : cases) {
        const SUnicodeTranslation* t = UnicodeToAscii(c.c, builtin);
        ASSERT_NE(nullptr, t);
        ASSERT_NE(nullptr, t->Subst) << std::hex << c.c;
        EXPECT_STREQ(c.text, t->Subst);
    }
    // An unmapped character still yields an entry; its missing Subst is what says there is no
    // translation.
    EXPECT_EQ(nullptr, UnicodeToAscii(0x3000, builtin)->Subst);
    EXPECT_EQ(nullptr, UnicodeToAscii(0x7F, builtin)->Subst);

    EXPECT_EQ("Cafe", UTF8ToAsciiString("Caf\xC3\xA9", 0, builtin));
    // Without a default translation, an unmapped character is dropped from the result.
    EXPECT_EQ("ab", UTF8ToAsciiString("a\xE3\x80\x80" "b", 0, builtin));
    SUnicodeTranslation dflt = {"?", eString};
    EConversionResult r;
    EXPECT_EQ("x?", UTF8ToAsciiString("x\xF0\x9F\x98\x80", &dflt, builtin, &r));
    EXPECT_EQ(eDefaultTranslationUsed, r);
    SUnicodeTranslation fail = {0, eException};
    EXPECT_THROW(UTF8ToAsciiString("\xF0\x9F\x98\x80", &fail, builtin), CUtilException);

    char out[8];
    // Four characters do not fit into three, so the result is -1, yet the buffer holds the first
    // three.
    EXPECT_EQ(size_t(-1), UTF8ToAscii("abcd", out, 3, 0, builtin));
    EXPECT_EQ("abc", std::string(out, 3));
    EXPECT_EQ(0u, UTF8ToAscii("", out, 3, 0, builtin));
    // without a translation file the process-wide lookup is the built-in table
    EXPECT_EQ("Cafe", UTF8ToAsciiString("Caf\xC3\xA9"));
}

TEST(Unicode, TranslationFile)
{
    // The lines cover a comment, a hex escape (\x41 becomes A), spaces with escaped quote and
    // backslash, a code without text, and a line without a code.
    vorn_test::CTempFile f("# comment\n"
                           "0x00E9, \"e\\x41\"\n"
                           "  e8 , \"E\\\"\\\\\"\n"
                           "20AC # no text\n"
                           ", ignored\n");
    CUnicodeToAsciiTranslation t(f.Name());
    ASSERT_TRUE(t.IsInitialized());
    ASSERT_NE(nullptr, t.GetTranslation(0xE9));
    EXPECT_STREQ("eA", t.GetTranslation(0xE9)->Subst);
    EXPECT_STREQ("E\"\\", t.GetTranslation(0xE8)->Subst);
    EXPECT_EQ(nullptr, t.GetTranslation(0x20AC));

    vorn_test::CTempFile bad("zz, \"x\"\n");
    EXPECT_THROW(CUnicodeToAsciiTranslation b(bad.Name()), CException);
    // A readable file with no entries is no error, but the table then reports itself as not
    // initialized.
    vorn_test::CTempFile empty("# nothing\n");
    CUnicodeToAsciiTranslation e(empty.Name());
    EXPECT_FALSE(e.IsInitialized());
}
