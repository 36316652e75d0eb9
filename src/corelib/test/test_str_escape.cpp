// C-style escaping, sanitizing and the parsing of escapes and quoted text.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>

#include <gtest/gtest.h>

#include <cerrno>

using namespace vorn;

namespace {

// The explicit length keeps zero bytes, which a string built from a bare literal would end at.
// Splitting literals, as in "\x01" "a", stops the compiler from reading the a as another hex
// digit.
string Bytes(const char* s, size_t n) { return string(s, n); }

// Runs f and returns the position of the CStringException eFormat it must
// throw, checking its message too.
template <class F>
size_t FormatErrorPos(F f, const string& message)
{
    // The code and message are checked here, and the position is handed back for the caller to
    // compare. An exception of another type is not caught and fails the test by itself.
    try {
        f();
    } catch (const CStringException& e) {
        EXPECT_EQ(CStringException::eFormat, e.GetErrCode());
        EXPECT_EQ(message, e.GetMsg());
        return e.GetPos();
    }
    ADD_FAILURE() << "no exception for " << message;
    // npos matches none of the small positions the callers expect, so the caller's own check fails
    // as well.
    return NStr::npos;
}

TEST(StrEscape, PrintableString)
{
    // Octal escapes are written short unless the next character could be read as part of them.
    // Byte 1 before 'a' gives \1a, but before '7' it gives \0017, since \17 would read back as
    // byte 15. Byte 0x1b is octal 33, and it becomes \033 before a '0'. The newline-continued mode
    // adds a backslash and a real line break after \n, a pair that ParseEscapes drops again.
    struct {
        string in;
        int    mode;
        string out;
    } cases[] = {
        { "",                    0, "" },
        { "plain text",          0, "plain text" },
        { Bytes("\x01" "a", 2),  0, "\\1a" },
        { Bytes("\x01" "7", 2),  0, "\\0017" },      // digit must not be swallowed
        { Bytes("\x01" "8", 2),  0, "\\18" },        // 8 is not octal
        { "\x1b",                0, "\\33" },
        { "\x1b" "0",            0, "\\0330" },
        { "\x7f",                0, "\\177" },       // 64 and up: three digits
        { "\xc8",                0, "\\310" },
        { Bytes("\0", 1),        0, "\\0" },
        { "\x01",                NStr::fPrintable_FullOctal, "\\001" },
        { "\x0e",                NStr::fPrintable_FullOctal, "\\016" },
        { "\a\b\t\v\f\r",        0, "\\a\\b\\t\\v\\f\\r" },
        { "a\nb",                0, "a\\nb" },
        { "a\nb",                NStr::fPrintable_NewlineContinued, "a\\n\\\nb" },
        { "\"'\\",               0, "\\\"\\'\\\\" },
        { "a&b",                 0, "a&b" },
        { "x\xc8y",              NStr::fPrintable_OctalHighBytes, "x\\310y" },
        // a plain start is kept in front of the first escape
        { "title \"quoted\"",    0, "title \\\"quoted\\\"" },
        { Bytes("name\x01" "7 end", 10), 0, "name\\0017 end" },
        { "tail\n",              0, "tail\\n" },
    };
    for (const auto& c : cases) {
        // The input is printed in its escaped form, so control bytes stay readable in a failure
        // report.
        EXPECT_EQ(c.out, NStr::PrintableString(c.in, c.mode)) << NStr::PrintableString(c.in);
    }
}

TEST(StrEscape, JavaScriptAndCEncode)
{
    // The ampersand sets this apart from PrintableString, which leaves "a&b" as it is.
    EXPECT_EQ("a\\&b", NStr::JavaScriptEncode("a&b"));
    EXPECT_EQ("plain text", NStr::JavaScriptEncode("plain text"));
    EXPECT_EQ("a b \\&c", NStr::JavaScriptEncode("a b &c"));
    EXPECT_EQ("\\\"\\'\\\\\\n", NStr::JavaScriptEncode("\"'\\\n"));
    EXPECT_EQ("\"\"", NStr::CEncode("", NStr::eWithQuotes));
    EXPECT_EQ("\"a\\tb\"", NStr::CEncode("a\tb"));
    EXPECT_EQ("a\\tb", NStr::CEncode("a\tb", NStr::eWithoutQuotes));
    // A quoting value outside the enumeration returns the text untouched: the tab stays a real tab
    // and no quotes are added.
    EXPECT_EQ("a\tb", NStr::CEncode("a\tb", NStr::EQuoted(7)));
}

TEST(StrEscape, Sanitize)
{
    const int kLead  = NStr::fSanitize_KeepLeadingSpaces;
    const int kTrail = NStr::fSanitize_KeepTrailingSpaces;
    const int kAll   = NStr::fSanitize_KeepAllSpaces;
    // A rejected byte turns into a blank, then runs of blanks shrink to one and the ends are
    // trimmed. "a1b2" with digits accepted becomes " 1 2" and then "1 2". Reject turns the class
    // around, and Remove drops the byte, so "12" is left. Keeping the leading blanks without
    // fSanitize_KeepAllSpaces still leaves just one of them.
    struct {
        string in;
        int    flags;
        string out;
    } cases[] = {
        { "a\tb",          0, "a b" },
        { "a   b",         0, "a b" },
        { "a   b",         kAll, "a   b" },
        { "  ab  ",        0, "ab" },
        { "  ab  ",        kLead, " ab" },
        { "  ab  ",        kTrail, "ab " },
        { "  ab  ",        kLead | kTrail | kAll, "  ab  " },
        { "   ",           0, "" },
        { "   ",           kLead, "" },
        { "   ",           kLead | kTrail, " " },
        { "   ",           kLead | kTrail | kAll, "   " },
        { "",              kLead | kTrail, "" },
        { "a1b2",          NStr::fSanitize_Digit, "1 2" },
        { "a1b2",          NStr::fSanitize_Digit | NStr::fSanitize_Remove, "12" },
        { "a1b2",          NStr::fSanitize_Digit | NStr::fSanitize_Reject, "a b" },
        { "x\x01\x02y",    0, "x y" },           // each rejected byte is a blank
        { "x\x01\x02y",    kAll, "x  y" },
        { "x\x01y",        NStr::fSanitize_Cntrl, "\x01" },
        { "a,b;c",         NStr::fSanitize_Punct, ", ;" },
        { "ab12",          NStr::fSanitize_Alnum, "ab12" },
        { "ab12",          NStr::fSanitize_Alpha, "ab" },
        { "a\xe9z",        0, "a z" },           // high bytes are not printable
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::Sanitize(c.in, c.flags))
            << NStr::PrintableString(c.in) << " flags " << c.flags;
    }
}

TEST(StrEscape, ParseEscapes)
{
    // Values above a byte wrap by default: octal 777 is 511 and becomes 255, and hex 141 is 321
    // and becomes 65, the letter A. Octal stops after three digits, so "\1012" is A followed by a
    // 2. An unknown letter after the backslash stands for itself.
    struct {
        string in;
        string out;
    } cases[] = {
        { "plain",        "plain" },
        { "\\x41",        "A" },
        { "\\x4a\\x4A",   "JJ" },
        { "\\101",        "A" },
        { "\\1012",       "A2" },            // at most three octal digits
        { "\\0",          Bytes("\0", 1) },
        { "\\08",         Bytes("\0" "8", 2) },
        { "\\777",        "\xff" },          // kept modulo 256
        { "\\q\\?\\\"\\\\", "q?\"\\" },
        { "\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v" },
        { "a\\\nb",       "ab" },            // continued line
        { "\\x141",       "A" },             // truncated by default
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, NStr::ParseEscapes(c.in)) << c.in;
    }

    EXPECT_EQ(3u, FormatErrorPos([] { NStr::ParseEscapes("ab\\"); },
                                 "Unterminated escape sequence"));
    // The position is where the first hex digit should be: 2 is the end of this text, and in the
    // next case 3 is the g.
    EXPECT_EQ(2u, FormatErrorPos([] { NStr::ParseEscapes("\\x"); },
                                 "\\x followed by no hexadecimal digits"));
    EXPECT_EQ(3u, FormatErrorPos([] { NStr::ParseEscapes("a\\xg"); },
                                 "\\x followed by no hexadecimal digits"));
    // more than 32 bits: the number conversion's own report
    EXPECT_THROW(NStr::ParseEscapes("\\x123456789"), CStringException);
}

TEST(StrEscape, ParseEscapesRangeModes)
{
    // Truncating reads the hex digits 141 as one number and keeps its low byte, 0x41. The
    // two-digit mode stops after 14 and leaves the 1 as ordinary text.
    EXPECT_EQ("A", NStr::ParseEscapes("\\x141", NStr::eEscRange_Truncate));
    EXPECT_EQ("\x14" "1", NStr::ParseEscapes("\\x141", NStr::eEscRange_TwoHexDigits));
    EXPECT_EQ("x#y", NStr::ParseEscapes("x\\x141y", NStr::eEscRange_Substitute, '#'));
    // Position 3 is the first hex digit, after the a, the backslash and the x.
    EXPECT_EQ(3u, FormatErrorPos(
                  [] { NStr::ParseEscapes("a\\x141", NStr::eEscRange_Throw); },
                  "Escape sequence '141' is out of range [0-255]"));
    EXPECT_EQ(3u, FormatErrorPos(
                  [] { NStr::ParseEscapes("a\\x141", NStr::EEscSeqRange(9)); },
                  "Wrong set of flags"));
    // in range, an unknown mode value does no harm
    EXPECT_EQ("A", NStr::ParseEscapes("\\x41", NStr::EEscSeqRange(9)));

    errno = 0;
    // One value out of range empties the whole result, including the valid text on both sides of
    // it.
    EXPECT_EQ("", NStr::ParseEscapes("ok\\x141ok", NStr::eEscRange_SetErrno));
    EXPECT_EQ(ERANGE, errno);
    EXPECT_EQ(ERANGE, CVornError::GetLast()->Code());
    // the walk goes on after a range failure, so later faults still throw
    EXPECT_THROW(NStr::ParseEscapes("\\x141\\", NStr::eEscRange_SetErrno),
                 CStringException);
    // In this mode a successful parse sets errno to 0, which the stale EINVAL makes visible.
    errno = EINVAL;
    EXPECT_EQ("A", NStr::ParseEscapes("\\x41", NStr::eEscRange_SetErrno));
    EXPECT_EQ(0, errno);
    errno = EINVAL;
    NStr::ParseEscapes("\\x41", NStr::eEscRange_Truncate);
    EXPECT_EQ(EINVAL, errno);   // other modes leave errno alone
}

TEST(StrEscape, CParse)
{
    // Literals that touch are joined, as in C source.
    EXPECT_EQ("abcd", NStr::CParse("\"ab\"\"cd\""));
    EXPECT_EQ("a\"b", NStr::CParse("\"a\\\"b\""));
    EXPECT_EQ("", NStr::CParse("\"\""));
    // Without quotes the text needs no enclosing pair and goes straight to escape parsing.
    EXPECT_EQ("a\tb", NStr::CParse("a\\tb", NStr::eWithoutQuotes));

    const string kEnclose = "The source string must start and finish with a double quote";
    EXPECT_EQ(0u, FormatErrorPos([] { NStr::CParse("abc"); }, kEnclose));
    // A lone quote is both the first and the last character, yet it does not count as an enclosing
    // pair.
    EXPECT_EQ(0u, FormatErrorPos([] { NStr::CParse("\""); }, kEnclose));
    EXPECT_EQ(0u, FormatErrorPos([] { NStr::CParse("\"ab"); }, kEnclose));
    // Literals have to touch. Even one blank between them is an error, reported at 5, the quote
    // after the blank.
    EXPECT_EQ(5u, FormatErrorPos([] { NStr::CParse("\"ab\" \"cd\""); },
                                 "Quoted string format error"));
    // the final quote is escaped
    EXPECT_EQ(4u, FormatErrorPos([] { NStr::CParse("\"a\\\""); },
                                 "Unterminated quoted string"));
    // the final quote opens a literal that is never closed
    EXPECT_EQ(5u, FormatErrorPos([] { NStr::CParse("\"ab\"\""); },
                                 "Unterminated quoted string"));
    // positions inside a segment count from the segment
    EXPECT_EQ(2u, FormatErrorPos([] { NStr::CParse("\"ok\"\"\\x\""); },
                                 "\\x followed by no hexadecimal digits"));
}

TEST(StrEscape, ParseQuoted)
{
    size_t n = 0;
    // The count covers the consumed source, not the result: both quotes and the backslash make 7
    // bytes for the four characters of "it's". The text after the closing quote is ignored.
    EXPECT_EQ("it's", NStr::ParseQuoted("'it\\'s' and more", &n));
    EXPECT_EQ(7u, n);
    // The other kind of quote is an ordinary character inside the literal.
    EXPECT_EQ("a'b", NStr::ParseQuoted("\"a'b\"", &n));
    EXPECT_EQ(5u, n);
    EXPECT_EQ("", NStr::ParseQuoted("''x"));
    EXPECT_EQ("\n", NStr::ParseQuoted("\"\\n\"", nullptr));

    const string kStart = "The source string must start with a quote";
    EXPECT_EQ(0u, FormatErrorPos([] { NStr::ParseQuoted(""); }, kStart));
    EXPECT_EQ(0u, FormatErrorPos([] { NStr::ParseQuoted("x'a'"); }, kStart));
    // The closing quote must be of the same kind as the opening one, so the scan runs to the end
    // and reports 4, the length of the text. An escaped quote does not close the literal either.
    EXPECT_EQ(4u, FormatErrorPos([] { NStr::ParseQuoted("'ab\""); },
                                 "Unterminated quoted string"));
    EXPECT_EQ(4u, FormatErrorPos([] { NStr::ParseQuoted("'a\\'"); },
                                 "Unterminated quoted string"));
}

// What is escaped reads back as it was.
TEST(StrEscape, RoundTrip)
{
    // The byte values 0 to 7 are each followed here by an octal digit, '7' down to '0'. That is
    // where an escape written too short would swallow its neighbour.
    string all;
    for (int c = 0;  c < 256;  ++c) {
        all += char(c);
        all += char(c ^ '7');
    }
    for (int mode : { 0, int(NStr::fPrintable_FullOctal),
                      int(NStr::fPrintable_OctalHighBytes),
                      int(NStr::fPrintable_NewlineContinued) }) {
        EXPECT_EQ(all, NStr::ParseEscapes(NStr::PrintableString(all, mode))) << mode;
    }
    EXPECT_EQ(all, NStr::CParse(NStr::CEncode(all)));
    // The extra \& reads back because an unknown escape yields the character itself.
    EXPECT_EQ(all, NStr::ParseEscapes(NStr::JavaScriptEncode(all)));
}

} // namespace
