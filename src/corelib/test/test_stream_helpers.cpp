/*
 * Checks the stream helpers against exact results: text, byte counts and the stream state left
 * behind. Most tests walk a table of inputs, feed them through in-memory streams and compare what
 * comes out. s_ReadLines turns a run of VornGetline calls into a list of records, so a whole
 * sequence can be checked at once. CFailingBuf stands in for a source that breaks off, which shows
 * what the helpers keep and whether they throw. Fresh streams are built for the repeated
 * comparisons, because reading uses up a stream and leaves state bits set.
 */
#include <corelib/vornstre.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorndiag.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vorn;
using std::string;

namespace {

const std::ios::iostate kGood = std::ios::goodbit;
const std::ios::iostate kEof  = std::ios::eofbit;
const std::ios::iostate kFail = std::ios::failbit;

// What one VornGetline call left behind: the line, the reported count of consumed characters, and
// the stream state right after the call.
struct SLine {
    string                  text;
    std::string::size_type  count;
    std::ios::iostate       state;
};

// Reads lines until the stream fails and returns what each call gave.
template <class TDelim>
std::vector<SLine> s_ReadLines(const string& input, TDelim delim, size_t max_calls = 10)
{
    std::istringstream is(input);
    std::vector<SLine> lines;
    // The cap ends the loop even if a call never sets failbit, so a broken helper gives a failed
    // size check instead of a hang.
    for (size_t i = 0;  i < max_calls;  ++i) {
        SLine line;
        // A marker value no test input can produce. If 12345 is still there after the call, the
        // count was not written.
        line.count = 12345;
        VornGetline(is, line.text, delim, &line.count);
        // The state is not cleared between calls. A last line that sets eofbit therefore makes the
        // next call start on a stream that is not good.
        line.state = is.rdstate();
        lines.push_back(line);
        // The failing call has already been stored, so expected lists end with an entry that
        // contains kFail.
        if (is.fail()) {
            break;
        }
    }
    return lines;
}

// Streams that fail with badbit after delivering some bytes
class CFailingBuf : public std::streambuf
{
public:
    CFailingBuf(const string& data) : m_Data(data)
    {
        // All of the data forms the get area, so underflow() is reached only after the last byte
        // has been delivered.
        setg(&m_Data[0], &m_Data[0], &m_Data[0] + m_Data.size());
    }
protected:
    // Standard input functions catch this and set badbit; they let it out only if the stream's
    // exception mask contains badbit.
    int_type underflow() override { throw std::runtime_error("disk gone"); }
private:
    // The get area points into this copy, so the string must not be changed or reallocated while
    // the buffer is in use.
    string m_Data;
};

using vorn_test::CDiagCapture;

} // namespace


// With a set of delimiters, the count covers the text and the delimiters consumed with it:
// "abc\r\n" gives 3 + 2 = 5. The two characters go together only in the order of the set. For
// "\r\n", the input "abc\n\rdef" ends one line at \n (count 4), then an empty line at \r (count
// 1). A repeated \r also ends a second, empty line. With an empty set nothing ends a line, and the
// whole input comes back.
TEST(StreamGetline, DelimiterSet)
{
    struct {
        const char*        input;
        const char*        delims;
        std::vector<SLine> expected;
    } cases[] = {
        { "abc\r\ndef", "\r\n", { {"abc", 5, kGood}, {"def", 3, kEof},
                                  {"", 12345, kEof | kFail} } },
        { "abc\r\n", "\r\n", { {"abc", 5, kGood}, {"", 0, kEof | kFail} } },
        { "abc\n\rdef", "\r\n", { {"abc", 4, kGood}, {"", 1, kGood}, {"def", 3, kEof},
                                  {"", 12345, kEof | kFail} } },
        { "abc\n\r", "\n\r", { {"abc", 5, kGood}, {"", 0, kEof | kFail} } },
        { "a\r\rb", "\r\n", { {"a", 2, kGood}, {"", 1, kGood}, {"b", 1, kEof},
                              {"", 12345, kEof | kFail} } },
        { "x\ny", "", { {"x\ny", 3, kEof}, {"", 12345, kEof | kFail} } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(string(c.input)));
        // Passing a string selects the set form; a char argument would select the single-delimiter
        // form.
        std::vector<SLine> got = s_ReadLines(c.input, string(c.delims));
        // This must be fatal, since the loop below indexes both vectors by the size of one.
        ASSERT_EQ(c.expected.size(), got.size());
        for (size_t i = 0;  i < got.size();  ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.expected[i].text,  got[i].text);
            EXPECT_EQ(c.expected[i].count, got[i].count);
            EXPECT_EQ(c.expected[i].state, got[i].state);
        }
    }
}


TEST(StreamGetline, SingleDelimiter)
{
    std::vector<SLine> got = s_ReadLines("a\n", '\n');
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("a", got[0].text);
    EXPECT_EQ(2u, got[0].count);
    EXPECT_EQ(kGood, got[0].state);
    // Exhausted on entry: empty, eof+fail, and the count is 1
    EXPECT_EQ("", got[1].text);
    // The set form reports 0 in the same situation, see the "abc\r\n" case in DelimiterSet.
    // Callers that add up counts must allow for this difference.
    EXPECT_EQ(1u, got[1].count);
    EXPECT_EQ(kEof | kFail, got[1].state);

    got = s_ReadLines("one\ntwo", '\n');
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ("two", got[1].text);
    EXPECT_EQ(3u, got[1].count);
    EXPECT_EQ(kEof, got[1].state);     // last line without delimiter
    EXPECT_EQ(12345u, got[2].count);   // not good on entry: untouched

    // Lines longer than the 1024-byte chunk arrive whole
    string longline(5000, 'x');
    got = s_ReadLines(longline + "\nz", '\n');
    EXPECT_EQ(longline, got[0].text);
    // 5000 characters plus the consumed delimiter.
    EXPECT_EQ(5001u, got[0].count);
    EXPECT_EQ(kGood, got[0].state);
    EXPECT_EQ("z", got[1].text);

    // The delimiter compares as a byte, also above 127
    got = s_ReadLines("ab\xFF" "cd", '\xFF');
    // The literal is split after \xFF because a hex escape would otherwise take the c and d as
    // further digits.
    EXPECT_EQ("ab", got[0].text);
    EXPECT_EQ(3u, got[0].count);
    EXPECT_EQ("cd", got[1].text);
}


// Data is still waiting, but eofbit is set before the call. All three forms must clear the string,
// add failbit and leave the count alone, so neither old text nor a false count looks like a line.
TEST(StreamGetline, NotGoodOnEntry)
{
    for (int form = 0;  form < 3;  ++form) {
        SCOPED_TRACE(form);
        std::istringstream is("data\n");
        is.setstate(std::ios::eofbit);
        string s = "stale";
        std::string::size_type count = 77;
        if (form == 0) {
            VornGetline(is, s, '\n', &count);
        } else if (form == 1) {
            VornGetline(is, s, string("\r\n"), &count);
        } else {
            VornGetlineEOL(is, s, &count);
        }
        EXPECT_EQ("", s);
        EXPECT_EQ(77u, count);
        EXPECT_EQ(kEof | kFail, is.rdstate());
    }
}


// The blank must come through although skipws is on, and both flags must still be set afterwards.
// An implementation that changes the flags while reading has to restore them.
TEST(StreamGetline, SetFormKeepsFormatFlags)
{
    std::istringstream is("ab cd\n");
    is.setf(std::ios::skipws | std::ios::hex);
    string s;
    VornGetline(is, s, string("\n"));
    EXPECT_EQ("ab cd", s);
    EXPECT_TRUE(is.flags() & std::ios::skipws);
    EXPECT_TRUE(is.flags() & std::ios::hex);
}


// By default the buffer's exception is turned into badbit and the text read so far is kept. Form 0
// is the single delimiter, form 1 the set.
TEST(StreamGetline, FailingBuffer)
{
    for (int form = 0;  form < 2;  ++form) {
        SCOPED_TRACE(form);
        CFailingBuf sb("abc");
        std::istream is(&sb);
        string s;
        if (form == 0) {
            EXPECT_NO_THROW(VornGetline(is, s, '\n'));
        } else {
            EXPECT_NO_THROW(VornGetline(is, s, string("\n")));
        }
        EXPECT_TRUE(is.bad());
        EXPECT_EQ("abc", s);

        // The buffer's own exception only when the mask asks for badbit
        CFailingBuf sb2("xy");
        std::istream is2(&sb2);
        is2.exceptions(std::ios::badbit);
        if (form == 0) {
            // The single-delimiter form is held only to some std::exception, while the set form
            // must let the buffer's own std::runtime_error through.
            EXPECT_THROW(VornGetline(is2, s, '\n'), std::exception);
        } else {
            EXPECT_THROW(VornGetline(is2, s, string("\n")), std::runtime_error);
        }
        EXPECT_TRUE(is2.bad());
    }
}


// Only \n ends a line here, so input with \r\n keeps its \r at the end of the text.
TEST(StreamGetline, EolIsLineFeed)
{
    std::istringstream is("x\r\ny\n");
    string s;
    VornGetlineEOL(is, s);
    EXPECT_EQ("x\r", s);
    VornGetlineEOL(is, s);
    EXPECT_EQ("y", s);
    EXPECT_STREQ("\n", Endl());
}


TEST(StreamCopy, Basic)
{
    std::istringstream in("hello world");
    std::ostringstream out;
    EXPECT_TRUE(VornStreamCopy(out, in));
    EXPECT_EQ("hello world", out.str());

    std::istringstream empty("");
    std::ostringstream out2;
    // An empty source counts as success. A plain out << in.rdbuf() sets failbit when it inserts
    // nothing, so this case needs its own handling.
    EXPECT_TRUE(VornStreamCopy(out2, empty));
    EXPECT_EQ("", out2.str());

    std::istringstream in3("x");
    std::ostringstream out3;
    // eofbit alone does not make fail() true, yet the copy must be refused: the output has to be
    // good, not just free of failure.
    out3.setstate(std::ios::eofbit);
    EXPECT_FALSE(VornStreamCopy(out3, in3));
}


TEST(StreamCopy, ThrowOnFailure)
{
    std::istringstream in("x");
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    try {
        VornStreamCopyThrow(out, in);
        // Reached only if the call above did not throw; FAIL() then ends the test.
        FAIL() << "no exception";
    } catch (const CCoreException& e) {
        EXPECT_EQ(CCoreException::eCore, e.GetErrCode());
        EXPECT_EQ("VornStreamCopy() failed", e.GetMsg());
    }

    std::istringstream in2("y");
    std::ostringstream out2;
    EXPECT_NO_THROW(VornStreamCopyThrow(out2, in2));
    EXPECT_EQ("y", out2.str());

    // An exception during the copy is posted, then the copy fails
    CDiagCapture capture(eDiag_Info);
    CFailingBuf sb("data");
    std::istream in3(&sb);
    std::ostringstream out3;
    // The standard insertion from a stream buffer catches what the source throws and rethrows it
    // only if the output's mask contains failbit. The mask therefore lets "disk gone" get out of
    // such an insertion, to be posted with its text.
    out3.exceptions(std::ios::failbit);
    EXPECT_THROW(VornStreamCopyThrow(out3, in3), CCoreException);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Error, capture.Posted()[0].severity);
    EXPECT_EQ("[VornStreamCopy()] Exception: disk gone", capture.Posted()[0].text);
}


TEST(StreamToString, PositionAndPadding)
{
    string s("ab");
    std::istringstream is("xyz");
    // The third argument is the position where the data goes. "ab" has 2 characters, so 3 zero
    // bytes fill the gap up to 5 and "xyz" follows, 8 in all. The result counts only the 3 bytes
    // read, not the padding.
    EXPECT_EQ(3u, VornStreamToString(&s, is, 5));
    // The length is given because the literal contains zero bytes and would otherwise be cut at
    // the first.
    EXPECT_EQ(string("ab\0\0\0xyz", 8), s);
    EXPECT_EQ(kEof, is.rdstate());

    // Existing content beyond the position is replaced
    string t("0123456789");
    std::istringstream is2("AB");
    EXPECT_EQ(2u, VornStreamToString(&t, is2, 3));
    EXPECT_EQ("012AB", t);

    string e("ab");
    std::istringstream empty("");
    // Reading nothing returns 0 and sets failbit, but the string is still padded to the position.
    EXPECT_EQ(0u, VornStreamToString(&e, empty, 5));
    EXPECT_EQ(string("ab\0\0\0", 5), e);
    EXPECT_TRUE(empty.fail());

    // Not good on entry: cut to the position
    string f("abcdef");
    std::istringstream bad("xyz");
    bad.setstate(std::ios::eofbit);
    EXPECT_EQ(0u, VornStreamToString(&f, bad, 2));
    EXPECT_EQ("ab", f);
    EXPECT_TRUE(bad.fail());
}


TEST(StreamToString, LargeAndCountOnly)
{
    // Spans several doubling chunks
    string data;
    for (size_t i = 0;  i < 3000000;  ++i) {
        data += char('a' + i % 26);
    }
    std::istringstream is(data);
    string s;
    EXPECT_EQ(data.size(), VornStreamToString(&s, is));
    // Compared as a plain bool, so that a mismatch does not print two strings of 3 million
    // characters.
    EXPECT_TRUE(s == data);
    EXPECT_EQ(kEof, is.rdstate());

    std::istringstream is2(data);
    // With a null string the data is only counted and read to its end; the position 17 does not
    // enter the result.
    EXPECT_EQ(data.size(), VornStreamToString(0, is2, 17));
    EXPECT_EQ(kEof, is2.rdstate());
}


TEST(StreamToString, AbnormalEnd)
{
    // One full first chunk, then the buffer fails
    string chunk(5120, 'p');
    CFailingBuf sb(chunk);
    std::istream is(&sb);
    string s;
    // The result is 0 although 5120 bytes were stored, so after an abnormal end the stream state
    // and the string tell more than the count.
    EXPECT_EQ(0u, VornStreamToString(&s, is));
    EXPECT_TRUE(is.bad());
    EXPECT_TRUE(s == chunk);      // what was read stays

    // With exceptions enabled the exception passes, the string is cut
    CFailingBuf sb2(chunk);
    std::istream is2(&sb2);
    is2.exceptions(std::ios::badbit);
    string s2("q");
    EXPECT_THROW(VornStreamToString(&s2, is2, 1), std::exception);
    // The string ends at 1 + 5120 characters: no unused buffer space may remain at its end when
    // the exception leaves.
    EXPECT_TRUE(s2 == "q" + chunk);
}


TEST(StreamCompare, Binary)
{
    // Every byte counts, and so does the length. The last row guards the end test: \xFF held in a
    // signed char becomes -1, the usual value of EOF, and could be taken for the end of "ab".
    struct { const char* a; const char* b; bool equal; } cases[] = {
        { "abc", "abcd", false },
        { "abcd", "abc", false },
        { "", "", true },
        { "abc", "abc", true },
        { "abc", "abd", false },
        { "ab\xFF", "ab", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.a) + "|" + c.b);
        std::istringstream a(c.a), b(c.b);
        EXPECT_EQ(c.equal, VornStreamCompare(a, b));
    }
}


// Skipped characters are dropped on both sides before comparing: under eCompareText_SkipEol
// "a\r\nb" and "ab\n" both become "ab". eCompareText_SkipSpace drops line ends as well as blanks
// and tabs. The mode value 7 skips nothing, so "a\nb" equals only itself.
TEST(StreamCompare, Text)
{
    struct {
        const char* a; const char* b; ECompareTextMode mode; bool equal;
    } cases[] = {
        { "a b\tc", "abc", eCompareText_SkipSpace, true },
        { "a b\tc", "abc", eCompareText_SkipEol,   false },
        { "a\r\nb", "ab\n", eCompareText_SkipEol,  true },
        { "abc", "abc\n", eCompareText_SkipEol,    true },
        { "abc\n\n\n", "abc", eCompareText_SkipEol, true },
        { "abc", "abd", eCompareText_SkipSpace,    false },
        { "abc", "ab", eCompareText_SkipSpace,     false },
        { "", "\n \r", eCompareText_SkipSpace,     true },
        { "a\nb", "ab", ECompareTextMode(7),       false },
        { "a\nb", "a\nb", ECompareTextMode(7),     true },
    };
    // The answer must not depend on the size argument. The tiny sizes are there to make skipped
    // runs cross a refill, and 0 has to be accepted too.
    for (std::streamsize size : { 0, 1, 2, 4096 }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(string(c.a) + "|" + c.b)
                         + " size " + std::to_string(size));
            std::istringstream a(c.a), b(c.b);
            EXPECT_EQ(c.equal, VornStreamCompareText(a, b, c.mode, size));
            // The first comparison has read from a, so the string form needs a new stream.
            std::istringstream a2(c.a);
            EXPECT_EQ(c.equal, VornStreamCompareText(a2, string(c.b), c.mode, size));
        }
    }
}


TEST(StreamCompare, TextZeroByteEndsSide)
{
    // Text has no zero bytes: one ends that side like the end of data
    std::istringstream a(string("ab\0x", 4));
    EXPECT_TRUE(VornStreamCompareText(a, string("ab"), eCompareText_SkipEol));
    std::istringstream b(string("ab\0x", 4));
    // The x after the zero byte is never compared, so this side is just "ab" and differs from
    // "abx".
    EXPECT_FALSE(VornStreamCompareText(b, string("abx"), eCompareText_SkipEol));
}


TEST(OstrstreamToString, ContentNotConsumed)
{
    CVornOstrstream out;
    EXPECT_EQ("", string(CVornOstrstreamToString(out)));
    std::ostringstream dst0;
    dst0 << CVornOstrstreamToString(out);
    EXPECT_EQ("", dst0.str());

    out << "value " << 42;
    EXPECT_EQ("value 42", string(CVornOstrstreamToString(out)));
    // Converting a second time gives the same text, so the conversion must not move the read
    // position or reset the stream.
    EXPECT_EQ("value 42", string(CVornOstrstreamToString(out)));

    std::ostringstream dst;
    dst << "[" << CVornOstrstreamToString(out) << "]";
    EXPECT_EQ("[value 42]", dst.str());

    out << string(100000, 'z');
    // The new output is added to the 8 characters of "value 42", hence 100008.
    EXPECT_EQ(100008u, string(CVornOstrstreamToString(out)).size());
}


TEST(StreamConverters, Case)
{
    // The explicit length keeps the zero byte inside the string; the string converters must go
    // past it and still convert the z.
    string s("aB\0z", 4);
    std::ostringstream o1, o2, o3, o4;
    o1 << CUpcaseStringConverter(s);
    o2 << CLocaseStringConverter(s);
    o3 << CUpcaseCharPtrConverter("aBc1");
    o4 << CLocaseCharPtrConverter("aBc1");
    EXPECT_EQ(string("AB\0Z", 4), o1.str());
    EXPECT_EQ(string("ab\0z", 4), o2.str());
    EXPECT_EQ("ABC1", o3.str());
    EXPECT_EQ("abc1", o4.str());
}


TEST(StreamConverters, PrintableChar)
{
    // Characters with a named escape use it; other unprintable ones become \x and two upper-case
    // hex digits.
    struct { char c; const char* expected; } cases[] = {
        { '\0', "\\0" }, { '\a', "\\a" }, { '\b', "\\b" }, { '\t', "\\t" },
        { '\n', "\\n" }, { '\v', "\\v" }, { '\f', "\\f" }, { '\r', "\\r" },
        { '"', "\\\"" }, { '\'', "\\'" }, { '\\', "\\\\" },
        { 'A', "A" }, { ' ', " " }, { '\x01', "\\x01" }, { '\xFF', "\\xFF" },
        { '\x7F', "\\x7F" }, { '\x1B', "\\x1B" },
    };
    for (const auto& c : cases) {
        // The cast makes the failure message show 255 for \xFF and not a negative number where
        // char is signed.
        EXPECT_EQ(c.expected, Printable(c.c)) << int((unsigned char) c.c);
    }
}


// Text uses octal escapes, kept as short as the next character allows. Byte 1 before "7" must be
// written \001, because \17 would read back as the single byte 15. Before "8" or "A", which are no
// octal digits, \1 is enough, and \200 already has the full three digits. An escaped neighbour
// starts with a backslash, so it needs no padding either.
TEST(StreamConverters, PrintableText)
{
    struct { string in; const char* expected; } cases[] = {
        { string("\x01" "7"), "\\0017" },
        { string("\x01" "A"), "\\1A" },
        { string("\x01" "8"), "\\18" },
        { string("a\0", 2), "a\\0" },
        { string("\x1B"), "\\33" },
        { string("\x80"), "\\200" },
        { string("\x80" "0"), "\\2000" },
        { string("\x01\x02"), "\\1\\2" },
        { string("\x01\n"), "\\1\\n" },
        { string("\"q'\\\t"), "\\\"q\\'\\\\\\t" },
        { string(""), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::ostringstream o;
        o << CPrintableStringConverter(c.in);
        EXPECT_EQ(c.expected, o.str());
    }
    std::ostringstream o;
    o << CPrintableCharPtrConverter("\x01" "7x\x02");
    EXPECT_EQ("\\0017x\\2", o.str());
}
