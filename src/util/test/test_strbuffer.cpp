/*
 * Tests the input buffer over a reader and over caller memory, and the output buffer over a
 * stream. CTrickleReader returns its text in short pieces, which puts refills at awkward places,
 * and s_Big supplies text whose letters follow from their offsets, so lost or repeated bytes show
 * up in a comparison. ReadLine and the line end scan are each compared with a slow, plain loop.
 * Output is compared after Flush, since text may stay in the buffer until then.
 */
#include <util/strbuffer.hpp>
#include <util/util_exception.hpp>

#include "../../corelib/test/diag_test_util.hpp"
#include "eol_scan.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

using namespace vorn;

namespace {

// Hands out a text a few bytes per Read; optionally fails at the end.
class CTrickleReader : public CByteSourceReader
{
public:
    CTrickleReader(std::string data, size_t step, bool fault_at_end = false)
        : m_Data(std::move(data)), m_Step(step), m_Fault(fault_at_end) {}
    // Returns the smallest of the room offered, the step and what is left. A result of 0 can mean
    // the end of the text or a fault; EndOfData tells the two apart.
    size_t Read(char* buf, size_t len) override
    {
        size_t n = std::min({len, m_Step, m_Data.size() - m_Pos});
        memcpy(buf, m_Data.data() + m_Pos, n);
        m_Pos += n;
        return n;
    }
    // With the fault flag set the end is not reported even when the text is used up, so the buffer
    // sees an empty read without an end of data and treats it as a read error.
    bool EndOfData() const override { return !m_Fault  &&  m_Pos == m_Data.size(); }
    // Reports success without moving m_Pos, so bytes handed back are not delivered a second time.
    bool Pushback(const char*, size_t) override { return true; }
private:
    std::string m_Data;
    size_t      m_Step;
    size_t      m_Pos = 0;
    bool        m_Fault;
};

// The test flips the flag on the same thread that reads the buffer, so a plain bool is enough.
class CFlag : public ICanceled
{
public:
    bool IsCanceled() const override { return m_Set; }
    bool m_Set = false;
};

// The letter at offset i is 'a' + i % 26; offset 100, for example, holds 'w' because 100 % 26 is
// 22.
std::string s_Big(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

} // namespace

TEST(IStreamBuffer, EndOfInputWithAndWithoutNoEOF)
{
    CRef<CTrickleReader> r(new CTrickleReader("ab", 1));
    CIStreamBuffer b;
    b.Open(*r);
    EXPECT_EQ('a', b.GetChar());
    EXPECT_EQ('b', b.GetChar());
    // At the end of input these three calls answer by value: a zero character, false, and the
    // unchanged position. GetChar has no such answer to give and throws.
    EXPECT_EQ('\0', b.PeekCharNoEOF());
    EXPECT_FALSE(b.TryToFillBuffer());
    const char* pos = b.GetCurrentPos();
    EXPECT_EQ(pos, b.FillBuffer(pos, true));
    EXPECT_THROW(b.GetChar(), CEofException);
    EXPECT_STREQ("end of file", b.GetError());

    // caller memory never reads
    CIStreamBuffer m("xy", 2);
    // Peek offsets count from the current position, so 1 is the last of the two bytes and 2 is
    // already past the end.
    EXPECT_EQ('y', m.PeekChar(1));
    EXPECT_EQ('\0', m.PeekCharNoEOF(2));
    EXPECT_THROW(m.PeekChar(2), CEofException);
}

TEST(IStreamBuffer, ReadFaultAndCancel)
{
    CRef<CTrickleReader> r(new CTrickleReader("a", 1, true));
    CIStreamBuffer b;
    b.Open(*r);
    b.GetChar();
    try {
        // The reader is empty but does not admit to the end of data, so the error must be eRead
        // and not the end-of-file exception.
        b.GetChar();
        FAIL();
    } catch (CIOException& e) {
        EXPECT_EQ(CIOException::eRead, e.GetErrCode());
        EXPECT_STREQ("read fault", b.GetError());
    }

    CRef<CFlag> flag(new CFlag);
    CRef<CTrickleReader> r2(new CTrickleReader("abc", 1));
    CIStreamBuffer c;
    c.Open(*r2);
    c.SetCanceledCallback(flag.GetPointer());
    EXPECT_EQ('a', c.GetChar());
    // The reader still holds "bc", so the exception that follows comes from the flag and not from
    // the end of input.
    flag->m_Set = true;
    EXPECT_THROW(c.GetChar(), CIOException);
    EXPECT_STREQ("canceled", c.GetError());
}

TEST(IStreamBuffer, LargeInputThroughSmallReadsKeepsEveryByte)
{
    std::string data = s_Big(100000);
    CRef<CTrickleReader> r(new CTrickleReader(data, 777));
    CIStreamBuffer b;
    b.Open(*r);
    std::string got;
    b.GetChars(got, 50000);
    EXPECT_EQ(data.substr(0, 50000), got);
    EXPECT_EQ(50000, b.GetStreamPosAsInt8());
    b.FindChar('z');
    // FindChar stops on the character, not behind it. Offset 50000 holds 'c', so the next 'z' is
    // at 50023.
    EXPECT_EQ(data.find('z', 50000), (size_t) b.GetStreamPosAsInt8());
    EXPECT_EQ(3u, b.PeekFindChar('c', 10));   // "zab c"
    // A failed search returns the limit it was given, which a caller must tell apart from a match.
    EXPECT_EQ(10u, b.PeekFindChar('#', 10));
}

TEST(IStreamBuffer, LockKeepsDataAndCapsTheWindow)
{
    std::string data = s_Big(40000);
    CRef<CTrickleReader> r(new CTrickleReader(data, 1000));
    CIStreamBuffer b;
    b.Open(*r);
    b.GetChars(100);
    // The returned mark is what ResetBufferLock needs to go back to offset 100. The lock of 10000
    // covers the 9000 bytes read next, so these must still be in memory at the rewind.
    size_t mark = b.SetBufferLock(10000);
    b.GetChars(9000);               // far past the first window
    b.ResetBufferLock(mark);
    EXPECT_EQ(100, b.GetStreamPosAsInt8());
    EXPECT_EQ(data[100], b.GetChar());

    b.SetBufferLock(100);
    try {
        // Offset 30101 lies within the 40000 bytes of input, so the failure is due to the locked
        // window and not to the end of the data.
        b.PeekChar(30000);   // beyond the grown window
        FAIL();
    } catch (CIOException& e) {
        EXPECT_EQ(CIOException::eOverflow, e.GetErrCode());
        EXPECT_EQ("Locked buffer overflow", e.GetMsg());
    }
}

TEST(IStreamBuffer, Numbers)
{
    // For accepted text, value is the parsed number and rest is what the parser must leave unread.
    // Both are unused when ok is false.
    struct SCase { const char* text; int kind; bool ok; long long value; const char* rest; };
    // kind: 4 GetInt4, 5 GetUint4, 8 GetInt8, 9 GetUint8
    const SCase cases[] = {
        { "-2147483648", 4, true, INT_MIN, "" },
        { "2147483647 ", 4, true, INT_MAX, " " },
        { "2147483648", 4, false, 0, 0 },
        { "  +5", 4, true, 5, "" },
        { "12abc", 4, true, 12, "abc" },
        { "-5", 5, false, 0, 0 },
        { "4294967295", 5, true, 4294967295LL, "" },
        { "4294967296", 5, false, 0, 0 },
        { "-9223372036854775808", 8, true, LLONG_MIN, "" },
        { "9223372036854775808", 8, false, 0, 0 },
        { "x", 8, false, 0, 0 },
        { "18446744073709551616", 9, false, 0, 0 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CIStreamBuffer b(c.text, strlen(c.text));
        try {
            long long v = 0;
            switch (c.kind) {
            case 4: v = b.GetInt4(); break;
            case 5: v = b.GetUint4(); break;
            case 8: v = b.GetInt8(); break;
            // The cast loses nothing that is compared, since the one row of this kind must fail.
            // The largest unsigned value does not fit the value field and is checked after the
            // loop.
            case 9: v = (long long) b.GetUint8(); break;
            }
            EXPECT_TRUE(c.ok);
            EXPECT_EQ(c.value, v);
            // Everything from the cursor to the end of the text is taken, which shows that parsing
            // stops at the first character that is no digit: "12abc" gives 12 and leaves "abc".
            std::string rest(b.GetCurrentPos(), c.text + strlen(c.text));
            EXPECT_EQ(c.rest, rest);
        } catch (CUtilException& e) {
            EXPECT_FALSE(c.ok);
            // Text without a number, a sign that is not allowed and a value out of range all give
            // this same code.
            EXPECT_EQ(CUtilException::eWrongData, e.GetErrCode());
        }
    }
    CIStreamBuffer u("18446744073709551615", 20);
    EXPECT_EQ(18446744073709551615ULL, u.GetUint8());
    CIStreamBuffer bad("?", 1);
    EXPECT_THROW(bad.GetInt4(), CUtilException);
    EXPECT_STREQ("bad number", bad.GetError());
}

TEST(IStreamBuffer, LineEndsAndReadLine)
{
    CIStreamBuffer b("\n\r\r", 3);
    b.GetChar();
    b.SkipEndOfLine('\r');          // CR then LF: pair, consumed
    EXPECT_EQ(2u, b.GetLine());
    EXPECT_EQ('\r', b.GetChar());
    b.SkipEndOfLine('\r');          // CR CR: not a pair
    EXPECT_EQ(3u, b.GetLine());
    EXPECT_EQ('\r', b.PeekChar());

    const char text[] = "ab\r\ncd";
    // The length 6 leaves out the terminating zero of the array.
    CIStreamBuffer r(text, 6);
    char line[16];
    // CR LF is stored as a single '\n', so four input bytes become three.
    EXPECT_EQ(3u, r.ReadLine(line, sizeof(line)));
    EXPECT_EQ("ab\n", std::string(line, 3));
    // The last line has no line end in the input, and none is added.
    EXPECT_EQ(2u, r.ReadLine(line, sizeof(line)));
    EXPECT_EQ("cd", std::string(line, 2));
    EXPECT_EQ(0u, r.ReadLine(line, 0));
}

// What ReadLine stores, one character at a time
static std::vector<std::string> s_LinesOneByOne(const std::string& in, size_t size)
{
    std::vector<std::string> lines;
    size_t i = 0;
    for (;;) {
        std::string line;
        // A full line is cut and its remainder starts the next entry. With size 2, "ab\n" gives
        // "ab" and then "\n".
        while (line.size() < size  &&  i < in.size()) {
            char c = in[i++];
            if (c == '\n'  ||  c == '\r') {
                line += '\n';
                // A pair is CR LF or LF CR; two equal characters are two line ends. So "\r\r\n"
                // yields two lines, the second one ended by the pair.
                if (i < in.size()  &&  in[i] == (c == '\n' ? '\r' : '\n')) {
                    ++i;
                }
                break;
            }
            line += c;
        }
        // A blank input line still holds its '\n', so for a non-zero size an empty string means
        // that the input is used up.
        if (line.empty()) {
            return lines;
        }
        lines.push_back(line);
    }
}

TEST(IStreamBuffer, ReadLineAcrossRefillsAndWindowEnds)
{
    // Line ends just before, on and after the end of the first window, a
    // line longer than the window, and mixed line ends in every pairing
    std::string text = std::string(4095, 'a') + "\r\n" + std::string(10, 'b')
        + "\n\r" + std::string(9000, 'c') + "\r\r\n\n\n\r\rx\r";
    // A fixed start value makes the text the same in each run; the unsigned arithmetic below wraps
    // by definition.
    unsigned x = 7;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245 + 12345;
        // The index runs from 0 to 4, and 4 picks the terminating zero of the literal. Zero bytes
        // thus enter the text and must pass through as ordinary characters.
        text += "ab\r\n"[(x >> 16) % 5];
    }
    // A step of 1 splits each CR LF pair between two reads, while 100000 delivers as much as the
    // buffer asks for. The sizes below range from a single character to more than the longest
    // line.
    for (size_t step : {1, 3, 4095, 4096, 5000, 100000}) {
        for (size_t size : {1, 2, 7, 4096, 20000}) {
            SCOPED_TRACE("step " + std::to_string(step) + " size " + std::to_string(size));
            CRef<CTrickleReader> r(new CTrickleReader(text, step));
            CIStreamBuffer b;
            b.Open(*r);
            std::vector<char> buf(size);
            std::vector<std::string> got;
            size_t n;
            while ((n = b.ReadLine(buf.data(), size)) > 0) {
                got.emplace_back(buf.data(), n);
            }
            EXPECT_EQ(s_LinesOneByOne(text, size), got);
            // ReadLine leaves the line counter alone, however many lines it returned.
            EXPECT_EQ(1u, b.GetLine());
        }
    }
}

TEST(EolScan, VectorScanAgreesWithTheReference)
{
    // every length up to a few vectors, a line end at every place, from
    // every alignment
    std::string text(80, 'q');
    // 'q' is the filler itself, so that round plants nothing at this place and the scan has to go
    // on to the later CR or to the end.
    for (char eol : {'\n', '\r', 'q'}) {
        for (size_t at = 0; at < 64; ++at) {
            std::string t = text;
            t[at] = eol;
            // The highest index is 63 + 9 = 72, inside the 80 characters.
            t[at + 9] = '\r';   // a later line end must not win
            // Seventeen consecutive starts cover each remainder modulo 16, whatever the address of
            // the string. Starts beyond the planted line end check that nothing before the range
            // is reported.
            for (size_t from = 0; from < 17; ++from) {
                for (size_t len = 0; from + len <= t.size(); ++len) {
                    const char* pos = t.data() + from;
                    const char* end = pos + len;
                    // A range without a line end, the empty one included, must return its end.
                    const char* expect = end;
                    for (const char* p = pos; p < end; ++p) {
                        if (*p == '\n'  ||  *p == '\r') {
                            expect = p;
                            break;
                        }
                    }
                    ASSERT_EQ(expect, FindEol(pos, end)) << at << ' ' << from << ' ' << len;
                    ASSERT_EQ(expect, FindEolScalar(pos, end)) << at << ' ' << from << ' ' << len;
                }
            }
        }
    }
}

TEST(IStreamBuffer, PositionsInCallerMemory)
{
    CIStreamBuffer b("abcdef", 6);
    b.SetStreamPos(4);
    EXPECT_EQ('e', b.GetChar());
    EXPECT_THROW(b.SetStreamPos(7), CIOException);
    // The refused seek has left the position at 5, behind 'e'; three back is offset 2, which holds
    // 'c'.
    EXPECT_TRUE(b.TrySetCurrentPos(b.GetCurrentPos() - 3));
    EXPECT_EQ('c', b.GetChar());

    std::string data = s_Big(10000);
    CRef<CTrickleReader> r(new CTrickleReader(data, 5000));
    CIStreamBuffer c;
    c.Open(*r);
    const char* start = c.GetCurrentPos();
    c.GetChars(6000);               // compacts
    // Once the data has moved, the old pointer no longer stands for the first byte, so the call
    // must refuse it rather than seek to other data.
    EXPECT_FALSE(c.TrySetCurrentPos(start));
}

TEST(IStreamBuffer, SubSourceSeesEveryConsumedByteOnce)
{
    std::string data = s_Big(30000);
    CRef<CTrickleReader> r(new CTrickleReader(data, 999));
    CIStreamBuffer b;
    b.Open(*r);
    b.GetChars(10);
    b.StartSubSource();
    b.GetChars(5);
    b.StartSubSource();              // nested
    b.GetChars(20000);
    // The inner source ends first. It spans offsets 15 to 20015; the outer one began at 10 and
    // takes 7 more bytes, 5 + 20000 + 7 = 20012 in all.
    CRef<CByteSource> inner = b.EndSubSource();
    b.GetChars(7);
    CRef<CByteSource> outer = b.EndSubSource();
    auto all = [](CByteSource& s) {
        std::string out; char buf[4096]; size_t n;
        CRef<CByteSourceReader> rd = s.Open();
        while ((n = rd->Read(buf, sizeof(buf))) > 0) out.append(buf, n);
        return out;
    };
    EXPECT_EQ(data.substr(15, 20000), all(*inner));
    EXPECT_EQ(data.substr(10, 20012), all(*outer));
}

TEST(IStreamBuffer, CloseOnReaderThatCannotPushBack)
{
    CRef<CMemoryChunk> chunk(new CMemoryChunk("abc", 3, CRef<CMemoryChunk>()));
    CRef<CByteSourceReader> r = CMemoryByteSource(chunk).Open();
    CIStreamBuffer b;
    b.Open(*r);
    b.GetChar();
    vorn_test::CDiagCapture cap;
    // "bc" is still unread and the reader will not take it back. Close reports this as a
    // diagnostic instead of throwing, and still resets the line counter.
    b.Close();
    cap.ExpectOne(eDiag_Error, 206, 1, "CByteSourceReader::Pushback");
    EXPECT_EQ(1u, b.GetLine());
}


/////////////////////////////////////////////////////////////////////////////

TEST(OStreamBuffer, BackLimitKeepsTheTail)
{
    std::ostringstream out;
    COStreamBuffer b(out);
    b.SetBackLimit(80);
    std::string data = s_Big(5000);
    b.Write(data.data(), data.size());
    // The buffer may hold back the last 80 bytes so that they can still be edited; the rest of a
    // full 4096 must have reached the stream, in order.
    EXPECT_GE(out.str().size(), 4096u - 80);
    EXPECT_EQ(data.substr(0, out.str().size()), out.str());
    b.Flush();
    EXPECT_EQ(data, out.str());
    EXPECT_EQ(5000, b.GetStreamPosAsInt8());

    // a back limit above the capacity grows the buffer instead of looping
    std::ostringstream out2;
    COStreamBuffer g(out2);
    g.SetBackLimit(100000);
    g.Write(data.data(), data.size());
    g.Flush();
    EXPECT_EQ(data, out2.str());
}

TEST(OStreamBuffer, PutEolAtWordEnd)
{
    // len is the longest line wanted, and after is the length of what follows the inserted line
    // end.
    struct SCase { const char* line; size_t len; const char* expect; size_t after; };
    // The first row breaks before the space at index 9 and keeps the space, leaving 5 characters.
    // The second has no word end and is cut at 10. In the third the break moves back to 8 so that
    // the doubled quote stays in one piece, leaving 2 + 10 = 12.
    const SCase cases[] = {
        { "aaaa bbbb cccc", 10, "aaaa bbbb\n cccc", 5 },
        { "abcdefghijklmnopqrst", 10, "abcdefghij\nklmnopqrst", 10 },
        { "abcdefgh\"\"ijklmnopqr", 10, "abcdefgh\n\"\"ijklmnopqr", 12 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::ostringstream out;
        COStreamBuffer b(out);
        b.PutString(c.line);
        b.PutEolAtWordEnd(c.len);
        EXPECT_EQ(c.after, b.GetCurrentLineLength());
        EXPECT_EQ(2u, b.GetLine());
        b.Flush();
        EXPECT_EQ(c.expect, out.str());
    }
    std::ostringstream out;
    COStreamBuffer off(out);
    off.SetUseEol(false);
    off.PutString("aaaa bbbb cccc");
    off.PutEolAtWordEnd(10);
    off.Flush();
    EXPECT_EQ("aaaa bbbb cccc", out.str());
}

TEST(OStreamBuffer, PutEolAtWordEndAfterIntermediateFlush)
{
    std::ostringstream out;
    COStreamBuffer b(out);
    // The line end is inserted into text that is still in the buffer. The 80 bytes kept back cover
    // the 14 of the last line; without them its start could already be in the stream.
    b.SetBackLimit(80);
    std::string filler(4090, 'x');
    b.PutString(filler.data(), filler.size());
    b.PutEol(false);
    b.PutString("aaaa bbbb cccc");   // forces a flush that keeps 80 bytes
    b.PutEolAtWordEnd(10);
    b.Flush();
    EXPECT_EQ(filler + "\naaaa bbbb\n cccc", out.str());
}

TEST(OStreamBuffer, Integers)
{
    std::ostringstream out;
    COStreamBuffer b(out);
    // The magnitude of this value does not fit a signed 64-bit integer, so plain negation would
    // overflow.
    b.PutInt8(INT64_MIN);    b.PutChar(' ');
    b.PutUint8(UINT64_MAX);  b.PutChar(' ');
    b.PutUint8(10000000000ULL); b.PutChar(' ');
    b.PutInt4(INT_MIN);      b.PutChar(' ');
    b.PutUint4(0);           b.PutChar(' ');
    b.PutInt4(-7);
    // The numbers take 20 + 20 + 11 + 11 + 1 + 2 = 65 characters and the spaces 5.
    EXPECT_EQ(70u, b.GetCurrentLineLength());
    b.Flush();
    EXPECT_EQ("-9223372036854775808 18446744073709551615 10000000000 "
              "-2147483648 0 -7", out.str());
}

TEST(OStreamBuffer, FailedStream)
{
    std::ostringstream out;
    {
        COStreamBuffer b(out);
        b.PutString("abc");
        out.setstate(std::ios::badbit);
        b.Close();                       // writes nothing, resets
        EXPECT_EQ(1u, b.GetLine());
        EXPECT_EQ(0, b.GetStreamPosAsInt8());
    }
    // Checked after the block, so that the destructor has also run on the failed stream without
    // writing the text.
    EXPECT_EQ("", out.str());

    std::ostringstream out2;
    COStreamBuffer b2(out2);
    b2.PutString("abc");
    out2.setstate(std::ios::failbit);
    // Flush clears the state for the write and gives it back afterwards
    b2.Flush();
    EXPECT_EQ("abc", out2.str());
    EXPECT_TRUE(out2.fail());
}

TEST(OStreamBuffer, CopiesAReader)
{
    std::string data = s_Big(20000);
    CRef<CTrickleReader> r(new CTrickleReader(data, 3000));
    std::ostringstream out;
    COStreamBuffer b(out);
    b.Write(*r);
    b.Flush();
    EXPECT_EQ(data, out.str());
    CRef<CTrickleReader> bad(new CTrickleReader("xy", 1, true));
    // The reader ends in a fault after "xy", so the copy must throw instead of taking the short
    // text as complete.
    EXPECT_THROW(b.Write(*bad), CIOException);
}
