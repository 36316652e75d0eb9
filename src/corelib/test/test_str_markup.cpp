// XML, HTML, JSON, shell, SQL and URL encodings, IP address text and the
// URL encoder adaptors.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace vorn;

namespace {

// The unnamed namespace keeps this helper local, so another test source can define its own with
// the same name.
string Bytes(const char* s, size_t n) { return string(s, n); }

TEST(StrMarkup, XmlEncode)
{
    // Control bytes below 0x20 become hex references, while 0x7f and high bytes pass through. In a
    // comment, XML forbids "--" and a hyphen at the very end. So in "---" the first hyphen stays,
    // the second is escaped because it follows a hyphen, and the third is escaped because nothing
    // follows it.
    struct {
        string          in;
        NStr::EXmlEncode mode;
        string          out;
    } cases[] = {
        { "a<b>&\"'",        NStr::eXmlEnc_Plain, "a&lt;b&gt;&amp;&quot;&apos;" },
        { Bytes("\t\0", 2),  NStr::eXmlEnc_Plain, "&#x9;&#x0;" },
        { "\n\r\x1f",        NStr::eXmlEnc_Plain, "&#xa;&#xd;&#x1f;" },
        { "\x7f\xc3\xa9",    NStr::eXmlEnc_Plain, "\x7f\xc3\xa9" },
        { "--",              NStr::eXmlEnc_Plain, "--" },
        { "-",               NStr::eXmlEnc_InComment, "&#x2d;" },
        { "----",            NStr::eXmlEnc_InComment, "-&#x2d;-&#x2d;" },
        { "---",             NStr::eXmlEnc_InComment, "-&#x2d;&#x2d;" },
        { "a-b",             NStr::eXmlEnc_InComment, "a-b" },
        { "a-",              NStr::eXmlEnc_InComment, "a&#x2d;" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::XmlEncode(c.in, c.mode)) << NStr::PrintableString(c.in);
    }
}

TEST(StrMarkup, HtmlEncode)
{
    const int kNamed   = NStr::fHtmlEnc_LeaveNamed;
    const int kNumeric = NStr::fHtmlEnc_LeaveNumeric;
    // An ampersand stays bare when the text after it looks like an entity that the flags allow. A
    // name must be letters up to the semicolon, nine at most, so "&nbsp1;" and the ten-letter name
    // are escaped. The numeric flag accepts decimal digits, but not "&#x41;". An empty body, as in
    // "&;x", passes under either flag.
    struct {
        string in;
        int    flags;
        string out;
    } cases[] = {
        { "<a href='x'>--</a>", 0, "&lt;a href=&apos;x&apos;&gt;--&lt;/a&gt;" },
        { "\t",              0,        "&#x9;" },
        { "&amp;",           0,        "&amp;amp;" },
        { "&amp;",           kNamed,   "&amp;" },
        { "&amp;",           kNumeric, "&amp;amp;" },
        { "&nbsp1;",         kNamed,   "&amp;nbsp1;" },
        { "&abcdefghij;",    kNamed,   "&amp;abcdefghij;" },    // ten letters
        { "&abcdefghi;",     kNamed,   "&abcdefghi;" },         // nine
        { "x&a",             kNamed,   "x&amp;a" },             // one byte after it
        { "&#169;",          kNumeric, "&#169;" },
        { "&#169;",          kNamed,   "&amp;#169;" },
        { "&#;",             kNumeric, "&#;" },
        { "&#x41;",          kNumeric, "&amp;#x41;" },
        { "&;x",             kNamed,   "&;x" },
        { "&;x",             kNumeric, "&;x" },
        { "&lt &gt;",        kNamed,   "&amp;lt &gt;" },        // blank before ';'
        { "&a;&b;&#1;",      kNamed | kNumeric, "&a;&b;&#1;" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::HtmlEncode(c.in, c.flags)) << c.in << " " << c.flags;
    }
    // reporting posts a message but does not change the text
    EXPECT_EQ("&amp;", NStr::HtmlEncode("&amp;", kNamed | NStr::fHtmlEnc_ReportEntities));
}

TEST(StrMarkup, HtmlEntity)
{
    EXPECT_EQ("Tab", NStr::HtmlEntity(9));
    EXPECT_EQ("nbsp", NStr::HtmlEntity(160));
    EXPECT_EQ("amp", NStr::HtmlEntity('&'));
    EXPECT_EQ("lang", NStr::HtmlEntity(0x2329));
    EXPECT_EQ("euro", NStr::HtmlEntity(0x20AC));
    // Entity names are case-sensitive: 193 and 225 differ only in their first letter. The names
    // come back without the ampersand and semicolon.
    EXPECT_EQ("Aacute", NStr::HtmlEntity(193));
    EXPECT_EQ("aacute", NStr::HtmlEntity(225));
    // A code point without a name gives an empty string, not an error. The same goes for zero and
    // for a plain letter.
    EXPECT_EQ("", NStr::HtmlEntity(0x1F600));
    EXPECT_EQ("", NStr::HtmlEntity(0));
    EXPECT_EQ("", NStr::HtmlEntity('a'));
}

TEST(StrMarkup, HtmlDecode)
{
    // In the flags column, bit 1 says that a named entity was decoded and bit 2 that a numeric one
    // was. Text that cannot be decoded stays as written and sets neither. In "&lt&gt;" the first
    // entity has no semicolon of its own and stays, while the second becomes '>'. Names must match
    // in case, so "&AMP;" is left alone, but the x of a hex reference may be a capital.
    struct {
        string in;
        string out;
        int    flags;
    } cases[] = {
        { "&lt;&#65;&#x42;&xi;&AMP;", "<AB\xce\xbe&AMP;", 3 },
        { "&#x;",                     "&#x;", 0 },
        { "& x",                      "& x", 0 },
        { "&",                        "&", 0 },
        { "a&#",                      "a&#", 0 },
        { "&abcdefghijklmnop;",       "&abcdefghijklmnop;", 0 },   // 16-byte body
        { "&#000000000000065;",       "A", 2 },                    // 15-byte body
        { "&lt&gt;",                  "&lt>", 1 },
        { "&#65&#66;",                "&#65B", 2 },
        { "&nosuch;",                 "&nosuch;", 0 },
        { "&Aacute;&aacute;",         "\xc3\x81\xc3\xa1", 1 },
        { "&#X1F600;",                "\xf0\x9f\x98\x80", 2 },
        { "&#x4g;",                   "&#x4g;", 0 },
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that the flags are written even when nothing is decoded and 0 is
        // expected.
        NStr::THtmlDecode flags = -1;
        EXPECT_EQ(c.out, NStr::HtmlDecode(c.in, eEnc_Utf8, &flags)) << c.in;
        EXPECT_EQ(c.flags, flags) << c.in;
    }

    // Plain ASCII decodes to itself with no flags, unless it is to be
    // recoded from another encoding.
    for (EEncoding enc : {eEnc_Unknown, eEnc_Utf8, eEnc_Ascii}) {
        NStr::THtmlDecode plain = -1;
        EXPECT_EQ("a plain title; (b)", NStr::HtmlDecode("a plain title; (b)", enc, &plain));
        EXPECT_EQ(0, plain);
        EXPECT_EQ("", NStr::HtmlDecode("", enc, &plain));
        EXPECT_EQ(0, plain);
    }
    // Giving Latin-1 as the source sets the recoded flag even for pure ASCII, where no byte
    // changes.
    NStr::THtmlDecode recoded = 0;
    EXPECT_EQ("ab", NStr::HtmlDecode("ab", eEnc_Latin1, &recoded));
    EXPECT_EQ(NStr::fHtmlDec_Recoded, recoded);

    NStr::THtmlDecode flags = 0;
    EXPECT_EQ("caf\xc3\xa9", NStr::HtmlDecode("caf\xe9", eEnc_Latin1, &flags));
    EXPECT_EQ(NStr::fHtmlDec_Recoded, flags);
    // With the encoding unknown, a lone 0xE9 is not valid UTF-8, so the text is recoded as a
    // single-byte encoding. Both flags are set because "&amp;" is decoded as well.
    EXPECT_EQ("caf\xc3\xa9&", NStr::HtmlDecode("caf\xe9&amp;", eEnc_Unknown, &flags));
    EXPECT_EQ(NStr::fHtmlDec_Recoded | NStr::fHtmlDec_NamedDecoded, flags);
    // Byte 0x80 is the euro sign in Windows-1252, U+20AC, which takes three bytes in UTF-8.
    // Declared as ASCII, the high byte in the next check passes through unchanged.
    EXPECT_EQ("\xe2\x82\xac", NStr::HtmlDecode("\x80", eEnc_Win1252));
    EXPECT_EQ("\xe9", NStr::HtmlDecode("\xe9", eEnc_Ascii));

    try {
        // No encoding is given here, so it has to be guessed, and for this byte the guess fails
        // with an exception.
        NStr::HtmlDecode("\x81");
        ADD_FAILURE() << "no exception";
    } catch (const CStringException& e) {
        EXPECT_EQ(CStringException::eBadArgs, e.GetErrCode());
        EXPECT_EQ("Unable to guess the source string encoding", e.GetMsg());
    }
    // An encoding value outside the enumeration throws even for text that is plain ASCII.
    EXPECT_THROW(NStr::HtmlDecode("x", EEncoding(9)), CStringException);
}

TEST(StrMarkup, JsonEncode)
{
    EXPECT_EQ("\\u00c3\\u00a9", NStr::JsonEncode("\xc3\xa9"));
    EXPECT_EQ("a\\\"b\\\\c/", NStr::JsonEncode("a\"b\\c/"));
    EXPECT_EQ("\\u0000\\u000a\\u001f\x7f", NStr::JsonEncode(Bytes("\0\n\x1f\x7f", 4)));
    EXPECT_EQ("", NStr::JsonEncode(""));
}

// Runs a one-line bash script and returns what it printed.
bool RunBash(const string& script, string& output)
{
    // The path is a writable array because mkstemp replaces the X characters in it with the name
    // it picks.
    char path[] = "/tmp/str3_shell_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return false;
    }
    // mkstemp is used for its unique name, so the descriptor is closed and the file is written
    // through a stream.
    close(fd);
    {
        // The inner block ends the stream's life before bash starts, so the script is flushed to
        // disk when it is read.
        std::ofstream f(path, std::ios::binary);
        f << script;
    }
    // popen passes its command to sh. Putting the script in a file keeps that shell from
    // interpreting the encoded word before bash does.
    FILE* p = popen(("/bin/bash " + string(path)).c_str(), "r");
    output.clear();
    if (p) {
        char buf[256];
        size_t n;
        // Output is appended by byte count, so newlines and other control bytes reach the
        // comparison unchanged.
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
            output.append(buf, n);
        }
        // The script's exit status is dropped, so a true result means that bash could be started,
        // not that the script succeeded.
        pclose(p);
    }
    // The script is removed after pclose has waited for bash, which reads the file while it runs.
    unlink(path);
    return p != nullptr;
}

TEST(StrMarkup, ShellEncode)
{
    // The form depends on what the text contains. Empty text needs '' to remain an argument at
    // all. A control byte calls for $'...', where escapes are understood. Text with both an
    // apostrophe and characters that are special in double quotes is built from joined pieces:
    // a'b" becomes 'a', then "'", then 'b"', which the shell reads as one word.
    struct {
        string in;
        string out;
    } cases[] = {
        { "abc",     "abc" },
        { "",        "''" },
        { "a b",     "'a b'" },
        { "it's",    "\"it's\"" },
        { "a\tb",    "$'a\\tb'" },
        { "\x01",    "$'\\1'" },
        { "'$x",     "\\''$x'" },
        { "a'b\"",   "'a'\"'\"'b\"'" },
        { "a\\'",    "'a\\'\\'" },
        { "$(id)",   "'$(id)'" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::ShellEncode(c.in)) << NStr::PrintableString(c.in);
    }
}

// Every encoded word must read back, through a real shell, as the text.
TEST(StrMarkup, ShellEncodeHostile)
{
    // The words may use $'...' quoting, so the check runs them through bash itself and not through
    // whatever sh happens to be.
    if (access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no /bin/bash";
    }
    // No entry holds a zero byte, because a shell argument cannot carry one.
    const string hostile[] = {
        "", "'", "''", "\"", "\\", "\\'", "'\\'", "\\\\''", "a'b\"c\\d$e`f",
        "$(touch /tmp/str3_pwned)", "`touch /tmp/str3_pwned`", "$HOME", "${x:-y}",
        "!x", "*", "?", "~", "#c", "x=1", "%1", "a;b|c&d", "<in >out", "(x)",
        "{a,b}", "[ab]", "'$x", "x'", "'x'", "\"'\"", "it's \"q\"",
        "tab\there", "line\nbreak", "cr\rx", "\x01\x02\x7f", "\x1b[31m",
        "caf\xc3\xa9", "\xff\xfe", "-n", "--help", "a'\\", "\\'\\'", "'\\''",
        "\x01" "7", "\x1b" "0", "x\x7f" "1", "a^b", "]", "\"\\\"",
    };
    for (const string& text : hostile) {
        const string word = NStr::ShellEncode(text);
        string out;
        // The fixed %s format prints the word as it is and adds no newline. Texts such as "-n" or
        // "%1" are therefore data, not options or formats.
        ASSERT_TRUE(RunBash("printf '%s' " + word, out));
        EXPECT_EQ(text, out) << "word " << NStr::PrintableString(word);
    }
    // Had one of the touch commands in the list been run, this file would exist. The check assumes
    // that it was not there beforehand.
    EXPECT_NE(0, access("/tmp/str3_pwned", F_OK));
}

TEST(StrMarkup, SQLEncode)
{
    // Each apostrophe is doubled and a pair is put around the text, so a single one becomes four.
    // The row with a zero byte grows from 4 bytes to 7: two for the enclosing quotes and one for
    // the doubling.
    struct {
        string in;
        string out;
    } cases[] = {
        { "O'Neil",               "'O''Neil'" },
        { "",                     "''" },
        { "'",                    "''''" },
        { "''",                   "''''''" },
        { "'; DROP TABLE t; --",  "'''; DROP TABLE t; --'" },
        { "a\\'b",                "'a\\''b'" },          // a backslash stays as it is
        { Bytes("a\0'b", 4),      Bytes("'a\0''b'", 7) },
        { "\x01\n\xc3\xa9",       "'\x01\n\xc3\xa9'" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::SQLEncode(c.in)) << NStr::PrintableString(c.in);
    }
    // the literal never ends early: inside it apostrophes come in pairs only
    string all;
    // Each byte value is followed by an apostrophe, so the doubling is tried after every possible
    // neighbour, the backslash and the zero byte included.
    for (int c = 0;  c < 256;  ++c) {
        all += char(c);
        all += '\'';
    }
    const string lit = NStr::SQLEncode(all);
    // This has to stop the test when it fails, since front() and back() need a string that is not
    // empty.
    ASSERT_GE(lit.size(), 2u);
    EXPECT_EQ('\'', lit.front());
    EXPECT_EQ('\'', lit.back());
    string back;
    // The bounds leave out the two enclosing quotes, and i + 1 stays inside the string for the
    // look at the next byte.
    for (size_t i = 1;  i + 1 < lit.size();  ++i) {
        if (lit[i] == '\'') {
            ASSERT_EQ('\'', lit[i + 1]) << "lone quote at " << i;
            // Skipping the first apostrophe of a pair lets the line below append the second, which
            // undoes the doubling.
            ++i;
        }
        back += lit[i];
    }
    EXPECT_EQ(all, back);
}

TEST(StrMarkup, URLEncode)
{
    const string text = "a b+c~";
    // The modes that write a blank as '+' also escape a real '+' as %2B, since otherwise the two
    // could not be told apart when decoding. The modes that write %20 are free to keep the '+',
    // and several do.
    struct {
        NStr::EUrlEncode mode;
        string           out;
    } cases[] = {
        { NStr::eUrlEnc_FormKeepMarks, "a+b%2Bc%7E" },
        { NStr::eUrlEnc_FormAlnum,     "a+b%2Bc%7E" },
        { NStr::eUrlEnc_AllPercent,    "a%20b%2Bc%7E" },
        { NStr::eUrlEnc_FormPath,      "a+b%2Bc%7E" },
        { NStr::eUrlEnc_SchemePart,    "a%20b+c%7E" },
        { NStr::eUrlEnc_UserInfoPart,  "a%20b+c~" },
        { NStr::eUrlEnc_HostPart,      "a%20b%2Bc%7E" },
        { NStr::eUrlEnc_PathPart,      "a%20b+c~" },
        { NStr::eUrlEnc_ArgNamePart,   "a%20b%2Bc~" },
        { NStr::eUrlEnc_ArgValuePart,  "a%20b%2Bc~" },
        { NStr::eUrlEnc_FragmentPart,  "a%20b+c~" },
        { NStr::eUrlEnc_CookieSafe,    "a+b%2Bc%7E" },
        { NStr::eUrlEnc_Verbatim,      "a b+c~" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::URLEncode(text, c.mode)) << c.mode;
    }

    // what each mode keeps of the marks
    const string marks = "!$&'()*+,-./:;=?@_~%";
    struct {
        NStr::EUrlEncode mode;
        const char*      kept;
    } kept[] = {
        { NStr::eUrlEnc_FormKeepMarks, "!$'()*,-._" },
        { NStr::eUrlEnc_FormAlnum,     "" },
        { NStr::eUrlEnc_FormPath,      "./_" },
        { NStr::eUrlEnc_SchemePart,    "+-." },
        { NStr::eUrlEnc_UserInfoPart,  "!$&'()*+,-.;=_~" },
        { NStr::eUrlEnc_HostPart,      "-." },
        { NStr::eUrlEnc_PathPart,      "!$&'()*+,-./:;=@_~" },
        { NStr::eUrlEnc_ArgNamePart,   "!$'()-./:?@_~" },
        { NStr::eUrlEnc_FragmentPart,  "!$&'()*+,-./:;=?@_~" },
        { NStr::eUrlEnc_CookieSafe,    "!$'()*-._" },
    };
    for (const auto& k : kept) {
        string expected;
        // The expected text is built mark by mark: a mark in the kept list is copied and any other
        // becomes a percent escape. The loop does not visit the string's terminator, which strchr
        // would find in every list.
        for (char c : marks) {
            if (strchr(k.kept, c)) {
                expected += c;
            } else {
                // Four bytes hold the percent sign, two hex digits and the terminator.
                char esc[4];
                // The cast keeps a high byte from being widened to a negative int, which would
                // print more than two digits.
                snprintf(esc, sizeof(esc), "%%%02X", (unsigned char) c);
                expected += esc;
            }
        }
        EXPECT_EQ(expected, NStr::URLEncode(marks, k.mode)) << k.mode;
    }

    // The hyphen is escaped in this mode although the dot and the underscore are kept.
    EXPECT_EQ("%2D", NStr::URLEncode("-", NStr::eUrlEnc_FormPath));
    EXPECT_EQ("%00%7F%80%FF", NStr::URLEncode(Bytes("\0\x7f\x80\xff", 4)));
    EXPECT_EQ("", NStr::URLEncode(""));
    EXPECT_EQ("Az09", NStr::URLEncode("Az09", NStr::eUrlEnc_AllPercent));
    // a mode value outside the enumeration escapes, never reads past a table
    EXPECT_EQ("a%20%2F", NStr::URLEncode("a /", NStr::EUrlEncode(40)));
}

TEST(StrMarkup, URLDecode)
{
    // The two result columns differ when a '+' occurs: form decoding turns it into a blank and
    // strict decoding keeps it. Malformed escapes are copied as they stand. In "%%41" the first
    // percent sign is literal, and %41 after it still becomes A.
    struct {
        string in;
        string form;
        string strict;
    } cases[] = {
        { "a+b%41%4",   "a bA%4",  "a+bA%4" },
        { "%zz",        "%zz",     "%zz" },
        { "%%41",       "%A",      "%A" },
        { "%4a%4A",     "JJ",      "JJ" },
        { "%41",        "A",       "A" },
        { "%",          "%",       "%" },
        { "%00x",       Bytes("\0x", 2), Bytes("\0x", 2) },
        { "",           "",        "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.form, NStr::URLDecode(c.in)) << c.in;
        EXPECT_EQ(c.strict, NStr::URLDecode(c.in, NStr::eUrlDec_Strict)) << c.in;
        string s = c.in;
        NStr::URLDecodeInPlace(s);
        EXPECT_EQ(c.form, s) << c.in;
        // The call above has changed s in place, so it is reloaded before the strict run.
        s = c.in;
        NStr::URLDecodeInPlace(s, NStr::eUrlDec_Strict);
        EXPECT_EQ(c.strict, s) << c.in;
    }

    string all;
    for (int c = 0;  c < 256;  ++c) all += char(c);
    // The modes are walked by number, which relies on eUrlEnc_Verbatim being the highest value. A
    // mode added after it would not be covered here.
    for (int mode = 0;  mode <= NStr::eUrlEnc_Verbatim;  ++mode) {
        const auto m = NStr::EUrlEncode(mode);
        // modes that write a blank as '+' need the form decoding
        const auto d = NStr::URLEncode(" ", m) == "+" ? NStr::eUrlDec_Form
                                                      : NStr::eUrlDec_Strict;
        // This mode escapes nothing, so there is no encoding for the decoder to undo.
        if (m == NStr::eUrlEnc_Verbatim) continue;
        EXPECT_EQ(all, NStr::URLDecode(NStr::URLEncode(all, m), d)) << mode;
    }
}

TEST(StrMarkup, NeedsURLEncoding)
{
    EXPECT_FALSE(NStr::NeedsURLEncoding(""));
    EXPECT_FALSE(NStr::NeedsURLEncoding("abc-._"));
    EXPECT_TRUE(NStr::NeedsURLEncoding("a b"));                 // '+' differs too
    EXPECT_TRUE(NStr::NeedsURLEncoding("a%b"));
    // The same hyphen passes in the default mode, as "abc-._" shows, so the answer depends on the
    // mode's own kept set.
    EXPECT_TRUE(NStr::NeedsURLEncoding("a-b", NStr::eUrlEnc_FormPath));
    EXPECT_FALSE(NStr::NeedsURLEncoding("a b%", NStr::eUrlEnc_Verbatim));
    EXPECT_FALSE(NStr::NeedsURLEncoding("/a:b", NStr::eUrlEnc_PathPart));
    EXPECT_TRUE(NStr::NeedsURLEncoding("/a b", NStr::eUrlEnc_PathPart));
}

TEST(StrMarkup, IsIPAddress)
{
    // The IPv4 rows ask for exactly four numbers of at most 255, with no sign, blank or trailing
    // dot. The IPv6 rows allow four hex digits in a group, one "::" and eight groups, which is why
    // "a:b" fails without a "::". A zone after a percent sign and an IPv4 tail after ::ffff: are
    // accepted.
    struct {
        string text;
        bool   ip;
    } cases[] = {
        { "1.2.3.4", true }, { "255.255.255.255", true }, { "0.0.0.0", true },
        { "1.2.3.256", false }, { "1.2.3", false }, { "1.2.3.4.", false },
        { " 1.2.3.4", false }, { "1.2.3.4 ", false }, { "1..2.3", false },
        { "1.2.3.+4", false }, { "1.2.3.99999999999999999999", false },
        { "", false }, { "a.b.c.d", false },
        { Bytes("1.2.3.4\0", 8), false },                      // zero byte inside
        { "::1", true }, { "fe80::1%eth0", true }, { "1::2::3", false },
        { "12345::1", false }, { "::ffff:10.0.0.1", true },
        { "::FFFF:10.0.0.1", true }, { "::ffff:", false }, { "::ffff:1.2.3", false },
        { "a:b", false }, { "1:@:2", false }, { "1:2:3:4:5:6:7:8", true },
        { "1:2:3:4:5:6:7:8:9", false }, { "::g", false }, { "ABCD::ef01", true },
    };
    for (const auto& c : cases) {
        // The view is built with an explicit size so that the row with a trailing zero byte is
        // judged on all of its 8 bytes.
        EXPECT_EQ(c.ip, NStr::IsIPAddress(CTempStringEx(c.text.data(), c.text.size())))
            << NStr::PrintableString(c.text);
        EXPECT_EQ(c.ip, NStr::IsIPAddress(c.text)) << NStr::PrintableString(c.text);
    }
    // a view into a longer text is judged on its own bytes
    EXPECT_TRUE(NStr::IsIPAddress(CTempStringEx("1.2.3.45", 7)));
    // Text far longer than an address is refused without an exception.
    EXPECT_FALSE(NStr::IsIPAddress(string(300, '1')));
}

TEST(StrMarkup, EncoderAdaptors)
{
    const CStringEncoder_Url enc(NStr::eUrlEnc_AllPercent);
    const CStringDecoder_Url dec(NStr::eUrlDec_Strict);
    // The calls go through the base interfaces, so they test the overrides that a caller holding
    // only the interface would reach.
    const IStringEncoder& ienc = enc;
    const IStringDecoder& idec = dec;
    EXPECT_EQ("a%20b", ienc.Encode("a b", IStringEncoder::eName));
    EXPECT_EQ("a+b c", idec.Decode("a+b%20c", IStringDecoder::eValue));
    // A decoder built without a mode uses form decoding, so here the '+' becomes a blank, unlike
    // in the strict one above.
    EXPECT_EQ("a b", CStringDecoder_Url().Decode("a+b", IStringDecoder::eName));

    CEncodedString plain("abc");
    // IsEncoded tells whether encoding changed the text. "abc" needs no escapes, so its encoded
    // form is the original.
    EXPECT_FALSE(plain.IsEncoded());
    EXPECT_EQ("abc", plain.GetEncodedString());

    CEncodedString s("a b&c");
    EXPECT_TRUE(s.IsEncoded());
    EXPECT_EQ("a b&c", s.GetOriginalString());
    EXPECT_EQ("a+b%26c", s.GetEncodedString());

    // The copy is taken before s changes and must keep its own encoded text when s moves on to
    // "xyz".
    CEncodedString copy(s);
    s.SetString("xyz");
    EXPECT_FALSE(s.IsEncoded());
    EXPECT_EQ("a+b%26c", copy.GetEncodedString());
    s = copy;
    EXPECT_EQ("a+b%26c", s.GetEncodedString());
    // the string may be set from its own text
    s.SetString(s.GetOriginalString(), NStr::eUrlEnc_AllPercent);
    EXPECT_EQ("a b&c", s.GetOriginalString());
    // Setting the string again with another mode encodes it afresh: the blank is now %20, where
    // the default mode gave '+'.
    EXPECT_EQ("a%20b%26c", s.GetEncodedString());
}

} // namespace
