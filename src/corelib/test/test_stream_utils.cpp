/*
 * Puts bytes back in front of what a std::istream will deliver next and checks the resulting byte
 * sequence, the stream state and whether the stream's buffer object was replaced. The helpers
 * produce predictable data, read it back and call x_Pushback; comparing s_Buf before and after
 * tells an in-place push from a newly stacked buffer. The later tests cover Readsome, which
 * returns what is at hand, and then the reader and writer adapters over streams and strings.
 * Several tests hand over heap blocks whose release shows up under a leak checker rather than in
 * an assertion.
 */
#include <corelib/stream_utils.hpp>
#include <corelib/rwstreambuf.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>

using namespace vorn;
using std::string;

namespace {

// The pattern repeats every 23 characters, so s_Data(25) ends in "wab". A shorter result is a
// prefix of a longer one with the same base, which lets tests compare partial reads. Data shifted
// by a multiple of 23 would look the same.
string s_Data(size_t n, char base = 'a')
{
    string s;
    for (size_t i = 0;  i < n;  ++i) {
        s += char(base + i % 23);
    }
    return s;
}

string s_Read(std::istream& is, size_t n)
{
    string s(n, '\0');
    // A read that hits the end sets failbit as well as eofbit, and gcount() then trims the string
    // to what really arrived.
    is.read(&s[0], (std::streamsize) n);
    s.resize((size_t) is.gcount());
    return s;
}

string s_ReadAll(std::istream& is)
{
    std::ostringstream os;
    char buf[777];
    // The comma operator drops the state returned by read() and lets gcount() decide, so the last
    // partial block is still written although that read has set failbit. The stream is left failed
    // at the end.
    while (is.read(buf, sizeof(buf)), is.gcount() > 0) {
        os.write(buf, is.gcount());
    }
    return os.str();
}

// Passes a null block, so no ownership moves. With ePushback_Borrowed the caller's string has to
// outlive the reading.
void s_Push(std::istream& is, const string& data,
            CStreamUtils::EPushback_How how = CStreamUtils::ePushback_Copied)
{
    CStreamUtils::x_Pushback(is, data.data(), (std::streamsize) data.size(), 0, how);
}

// The stream's current buffer (string streams hide rdbuf() with their own)
std::streambuf* s_Buf(std::istream& is)
{
    return is.rdbuf();
}

// The caller gives this block away; whoever takes it must release it with delete[]. There is no
// terminating zero.
char* s_Block(const string& data)
{
    char* block = new char[data.size()];
    memcpy(block, data.data(), data.size());
    return block;
}

// Hands out its data in chunks and does not know how much is available.
class CChunkBuf : public std::streambuf
{
public:
    CChunkBuf(const string& data, size_t chunk) : m_Data(data), m_Chunk(chunk) {}
    int m_Underflows = 0;
protected:
    int_type underflow() override
    {
        ++m_Underflows;
        // m_Pos counts bytes already exposed, not bytes read: 25 bytes in chunks of 10 are exposed
        // as 10, 10 and 5, and the next call reports the end.
        if (m_Pos >= m_Data.size()) {
            return traits_type::eof();
        }
        size_t n = std::min(m_Chunk, m_Data.size() - m_Pos);
        char* p = &m_Data[m_Pos];
        // The get area points straight into m_Data, so that string must not change while the
        // buffer is in use.
        setg(p, p, p + n);
        m_Pos += n;
        // Returns the first byte without consuming it; to_int_type keeps a 0xFF byte distinct from
        // eof().
        return traits_type::to_int_type(*p);
    }
    // Zero means "unknown", whereas -1 would tell callers that the input has ended.
    std::streamsize showmanyc() override { return 0; }
private:
    string m_Data;
    size_t m_Chunk;
    size_t m_Pos = 0;
};

} // namespace


TEST(StreamPushback, SameBytesAgain)
{
    string data = s_Data(100);
    std::istringstream is(data);
    string head = s_Read(is, 10);
    s_Push(is, head);
    EXPECT_EQ(data, s_ReadAll(is));
}


TEST(StreamPushback, NewerInFront)
{
    string data = s_Data(50);
    string a = s_Data(300, 'A'), b = s_Data(400, 'b');
    std::istringstream is(data);
    s_Push(is, a);
    std::streambuf* first = s_Buf(is);
    s_Push(is, b);
    // Nothing of the first 300 bytes has been read, so there is no consumed room for the next 400
    // and another buffer goes on top. The newest bytes come out first.
    EXPECT_NE((void*) first, (void*) s_Buf(is));
    EXPECT_EQ(b + a + data, s_ReadAll(is));
    EXPECT_TRUE(is.eof());
}


TEST(StreamPushback, ZeroBytesFreesBlock)
{
    std::istringstream is("abc");
    std::streambuf* sb = s_Buf(is);
    // With no bytes to push, the block must still be released and the current buffer stay as it
    // is. This is checked over the plain string buffer and again over a push-back buffer.
    CStreamUtils::x_Pushback(is, 0, 0, new char[16]);
    EXPECT_EQ((void*) sb, (void*) s_Buf(is));
    s_Push(is, "xyz");
    std::streambuf* pb = s_Buf(is);
    CStreamUtils::x_Pushback(is, 0, 0, new char[16]);
    EXPECT_EQ((void*) pb, (void*) s_Buf(is));
    EXPECT_EQ("xyzabc", s_ReadAll(is));
}


TEST(StreamPushback, CopiedIntoConsumedRoom)
{
    string data = s_Data(20);
    string first = s_Data(1000, 'A');
    std::istringstream is(data);
    s_Push(is, first);
    std::streambuf* pb = s_Buf(is);
    EXPECT_EQ(first.substr(0, 500), s_Read(is, 500));

    // 200 bytes fit the 500 already consumed: copied in place
    string small = s_Data(200, '0');
    s_Push(is, small);
    EXPECT_EQ((void*) pb, (void*) s_Buf(is));
    EXPECT_EQ(small + first.substr(500, 10), s_Read(is, 210));

    // 300 bytes without a block: a new buffer holding a copy
    string big = s_Data(300, 'k');
    string copy = big;
    s_Push(is, copy);
    // Overwriting the source after the push shows up in the final comparison if the buffer still
    // refers to it.
    copy.assign(300, '#');              // the caller's memory is free again
    EXPECT_NE((void*) pb, (void*) s_Buf(is));
    EXPECT_EQ(big + first.substr(510) + data, s_ReadAll(is));

    // A handed-over block up to 4096 bytes is copied in place and freed
    std::istringstream is2(data);
    s_Push(is2, first);
    s_Read(is2, 800);
    std::streambuf* pb2 = s_Buf(is2);
    string mid = s_Data(700, 'M');
    char* block = s_Block(mid);
    // The same pointer serves as data and as the block to free. With 800 bytes consumed, the 700
    // fit in place.
    CStreamUtils::x_Pushback(is2, block, 700, block);   // leaks unless freed
    EXPECT_EQ((void*) pb2, (void*) s_Buf(is2));
    EXPECT_EQ(mid + first.substr(800) + data, s_ReadAll(is2));
}


TEST(StreamPushback, CopiedPartlyIntoRoom)
{
    string data = s_Data(20);
    std::istringstream is(data);
    string first = s_Data(1000, 'A');
    s_Push(is, first);
    s_Read(is, 100);
    // 200 bytes, 100 of room: the tail goes in place, the head on top
    string push = s_Data(200, '0');
    s_Push(is, push);
    EXPECT_EQ(push + first.substr(100) + data, s_ReadAll(is));
}


TEST(StreamPushback, BorrowedMemoryIsNotWritten)
{
    const string borrowed("BORROWED");
    const string saved = borrowed;
    std::istringstream is("-tail");
    s_Push(is, borrowed, CStreamUtils::ePushback_Borrowed);
    EXPECT_EQ("BORR", s_Read(is, 4));
    // Four consumed bytes would give room for these two, but writing there would turn the caller's
    // string into "BOxyOWED".
    s_Push(is, "xy");
    EXPECT_EQ(saved, borrowed);
    EXPECT_EQ("xyOWED-tail", s_ReadAll(is));
}


TEST(StreamPushback, BorrowedStepBack)
{
    const string borrowed("BORROWED");
    std::istringstream is("-tail");
    s_Push(is, borrowed, CStreamUtils::ePushback_Borrowed);
    std::streambuf* pb = s_Buf(is);
    EXPECT_EQ("BORR", s_Read(is, 4));
    // Reading has stopped at offset 4, and the two bytes pushed are those at offsets 2 and 3 of
    // the same memory. Moving the read position back by two is enough, hence the unchanged buffer.
    CStreamUtils::x_Pushback(is, borrowed.data() + 2, 2, 0,
                             CStreamUtils::ePushback_Borrowed);
    EXPECT_EQ((void*) pb, (void*) s_Buf(is));
    EXPECT_EQ("RROWED-tail", s_ReadAll(is));
}


TEST(StreamPushback, Reread)
{
    string data = s_Data(10000);
    std::istringstream is(data);
    s_Push(is, "!");                  // installs a push-back buffer
    EXPECT_EQ("!", s_Read(is, 1));
    string got = s_Read(is, 100);     // read ahead in a 4096-byte block
    std::streambuf* pb = s_Buf(is);
    // The last 40 of the 100 bytes read are returned from a separate string, so their address
    // cannot identify them; the Reread mode is the caller's statement that they equal what was
    // just consumed. The next 50 bytes are these 40 plus 10 unread ones.
    CStreamUtils::x_Pushback(is, got.data() + 60, 40, 0,
                             CStreamUtils::ePushback_Reread);
    EXPECT_EQ((void*) pb, (void*) s_Buf(is));
    EXPECT_EQ(data.substr(60, 50), s_Read(is, 50));

    // More than the room: steps back over all of it, the rest on top
    std::istringstream is2(data);
    s_Push(is2, "12345");
    s_Read(is2, 3);
    // "123" matches the three consumed bytes and is stepped back over, which leaves "ab" to go on
    // top.
    string extra = "ab" "123";
    CStreamUtils::x_Pushback(is2, extra.data(), 5, 0,
                             CStreamUtils::ePushback_Reread);
    EXPECT_EQ("ab12345" + data, s_ReadAll(is2));
}


TEST(StreamPushback, TellAndSeek)
{
    string data = s_Data(200);
    std::istringstream is(data);
    s_Read(is, 100);
    s_Push(is, "12345");
    // The position underneath is 100, less the 5 pushed-back bytes still unread.
    EXPECT_EQ(95, is.tellg());

    // Relative moves fail and keep the pushed-back bytes
    is.seekg(-2, std::ios_base::cur);
    EXPECT_TRUE(is.fail());
    // While failbit is set, reads deliver nothing and tellg() returns -1, so the state has to be
    // cleared before checking that the bytes survived.
    is.clear();
    EXPECT_EQ("12345", s_Read(is, 5));
    EXPECT_EQ(100, is.tellg());

    // Absolute moves drop them
    s_Push(is, "12345");
    is.seekg(150);
    EXPECT_EQ(data.substr(150, 3), s_Read(is, 3));
    EXPECT_EQ(153, is.tellg());

    s_Push(is, string(500, 'z'));     // more than the position
    // The position is 153 and 500 bytes are pending, which would give a negative offset, so none
    // is reported.
    EXPECT_EQ(-1, is.tellg());
}


TEST(StreamPushback, ReadsOnThroughBlocks)
{
    // Data from below arrives through the push-back buffer in chunks
    CChunkBuf chunks(s_Data(20000), 1500);
    std::istream is(&chunks);
    s_Push(is, "head");
    EXPECT_EQ("head" + s_Data(20000), s_ReadAll(is));
}


TEST(StreamPushback, SetbufRefused)
{
    std::istringstream is("abc");
    s_Push(is, "x");
    try {
        // Called on the buffer itself, not through the stream, so the exception reaches the test
        // directly and the badbit seen below must have been set by the buffer's own code.
        s_Buf(is)->pubsetbuf(0, 10);
        FAIL() << "no exception";
    } catch (const CCoreException& e) {
        EXPECT_EQ(CCoreException::eCore, e.GetErrCode());
        EXPECT_EQ("CPushback_Streambuf::setbuf: not allowed", e.GetMsg());
    }
    EXPECT_EQ(std::ios::badbit, is.rdstate());
}


TEST(StreamPushback, OutputPassesThrough)
{
    std::stringstream ss;
    ss << "abc";
    s_Push(ss, "xy");
    // The push-back buffer is current here, so the output has to pass through it to the string
    // buffer without disturbing the unread "xy".
    ss << "DEF" << std::flush;
    EXPECT_TRUE(ss.good());
    EXPECT_EQ("xy", s_Read(ss, 2));
    EXPECT_EQ("abcDEF", s_ReadAll(ss));
}


TEST(StreamPushback, StreamWithoutBuffer)
{
    std::istream is(0);
    // A stream made with a null buffer starts with badbit set, so the successful read below means
    // that the push has also cleared the state.
    s_Push(is, "only");
    EXPECT_EQ("only", s_ReadAll(is));
    EXPECT_TRUE(is.eof());
}


TEST(StreamPushback, UnreadInputReturnsThroughReader)
{
    // A stream buffer over a reader of a stream gives its read-ahead back
    // on destruction, so the stream continues where its user stopped.
    string data = s_Data(10000);
    std::istringstream is(data);
    {
        CRWStreambuf sb(new CStreamReader(is), 0, 0, 0, CRWStreambuf::fOwnsReader);
        std::istream rs(&sb);
        EXPECT_EQ(data.substr(0, 10), s_Read(rs, 10));
    }
    {
        // The same with a reader not owned by the stream buffer
        CStreamReader r(is);
        // Declared after the reader, so it is destroyed first and can still return its read-ahead
        // through r.
        CRWStreambuf sb(&r, 0);
        std::istream rs(&sb);
        EXPECT_EQ(data.substr(10, 5), s_Read(rs, 5));
    }
    EXPECT_EQ(data.substr(15), s_ReadAll(is));
}


TEST(StreamReadsome, Basic)
{
    CChunkBuf chunks(s_Data(25), 10);
    std::istream is(&chunks);
    char buf[100];
    // Asks for 100 but gets the 10 bytes of one chunk. The 25 bytes then arrive as 3 + 7 and 1 +
    // 4, which puts the last four at offset 21.
    EXPECT_EQ(10, CStreamUtils::Readsome(is, buf, 100));
    EXPECT_EQ(s_Data(10), string(buf, 10));
    EXPECT_EQ(3, CStreamUtils::Readsome(is, buf, 3));
    EXPECT_EQ(7, CStreamUtils::Readsome(is, buf, 100));
    EXPECT_EQ(1, CStreamUtils::Readsome(is, buf, 1));
    EXPECT_EQ(4, CStreamUtils::Readsome(is, buf, 100));
    EXPECT_EQ(s_Data(25).substr(21), string(buf, 4));
    EXPECT_EQ(0, CStreamUtils::Readsome(is, buf, 100));
    // The end of input sets eofbit without failbit, unlike istream::read().
    EXPECT_EQ(std::ios::eofbit, is.rdstate());
    EXPECT_EQ(0, CStreamUtils::Readsome(is, buf, 0));
}


TEST(StreamReadsome, ExceptionMask)
{
    char buf[10];
    {
        std::istringstream is("");
        // Reaching the end must not throw under this mask, and the caller's mask must be in force
        // again afterwards.
        is.exceptions(std::ios::failbit | std::ios::badbit);
        EXPECT_EQ(0, CStreamUtils::Readsome(is, buf, 10));
        EXPECT_EQ(std::ios::eofbit, is.rdstate());
        EXPECT_EQ(std::ios::failbit | std::ios::badbit, is.exceptions());
    }
    {
        std::istringstream is("");
        is.exceptions(std::ios::eofbit);
        EXPECT_THROW(CStreamUtils::Readsome(is, buf, 10), std::ios_base::failure);
    }
}


TEST(StreamAdapters, StreamReader)
{
    std::istringstream is("abcdef");
    CStreamReader r(is);
    char buf[10];
    size_t n = 99;
    EXPECT_EQ(eRW_Success, r.Read(buf, 4, &n));
    EXPECT_EQ(4u, n);
    EXPECT_EQ("abcd", string(buf, 4));
    size_t pending = 0;
    EXPECT_EQ(eRW_Success, r.PendingCount(&pending));
    EXPECT_EQ(2u, pending);

    // Pushed-back data (not owned) is read again
    EXPECT_EQ(eRW_Success, r.Pushback("cd", 2));
    // The two returned bytes and the two pending ones make a short but successful read. The end is
    // reported by the next read, which finds nothing.
    EXPECT_EQ(eRW_Success, r.Read(buf, 10, &n));
    EXPECT_EQ("cdef", string(buf, n));

    EXPECT_EQ(eRW_Eof, r.Read(buf, 10, &n));
    EXPECT_EQ(0u, n);
    EXPECT_TRUE(is.eof());
    EXPECT_EQ(eRW_Eof, r.PendingCount(&pending));
    EXPECT_EQ(eRW_Error, r.Read(buf, 10));   // not good any more
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(eRW_Error, r.PendingCount(&pending));

    // Zero bytes on a good stream is the end
    std::istringstream is2("xyz");
    CStreamReader r2(is2);
    EXPECT_EQ(eRW_Eof, r2.Read(buf, 0, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(std::ios::eofbit, is2.rdstate());

    std::istream none(0);
    none.clear();
    CStreamReader r3(none);
    EXPECT_EQ(eRW_Error, r3.Read(buf, 1, &n));
    EXPECT_TRUE(none.bad());

    // Unknown availability (-1) arrives as the largest size
    struct CNoMore : std::streambuf {
        std::streamsize showmanyc() override { return -1; }
    } no_more;
    std::istream nm(&no_more);
    CStreamReader r4(nm);
    EXPECT_EQ(eRW_Success, r4.PendingCount(&pending));
    EXPECT_EQ(SIZE_MAX, pending);
}


TEST(StreamAdapters, OwningStreamReader)
{
    std::istringstream* is = new std::istringstream("abc");
    CStreamReader r(*is, true);
    // The bytes pushed and the block to free are unrelated here. With an owned stream the pushed
    // "zz" is not delivered: the read below gives "abc".
    EXPECT_EQ(eRW_Success, r.Pushback("zz", 2, new char[2]));  // freed
    char buf[4];
    size_t n = 0;
    EXPECT_EQ(eRW_Success, r.Read(buf, 4, &n));
    EXPECT_EQ("abc", string(buf, n));
}


TEST(StreamAdapters, StreamWriter)
{
    std::ostringstream os;
    CStreamWriter w(os);
    size_t n = 0;
    EXPECT_EQ(eRW_Success, w.Write("hello", 5, &n));
    EXPECT_EQ(5u, n);
    EXPECT_EQ(eRW_Success, w.Flush());
    EXPECT_EQ("hello", os.str());

    // eofbit alone is enough to make the stream not good; the write is then refused with a count
    // of zero and failbit is added.
    os.setstate(std::ios::eofbit);
    EXPECT_EQ(eRW_Error, w.Write("x", 1, &n));
    EXPECT_EQ(0u, n);
    EXPECT_TRUE(os.fail());
    EXPECT_EQ(eRW_Error, w.Flush());

    std::ostream none(0);
    none.clear();
    CStreamWriter w2(none);
    EXPECT_EQ(eRW_Error, w2.Write("x", 1));
    EXPECT_TRUE(none.bad());

    CStreamWriter* owner = new CStreamWriter(*new std::ostringstream, true);
    delete owner;   // deletes its stream
}


TEST(StreamAdapters, StringReader)
{
    CStringReader r("0123456789");
    char buf[4];
    size_t n = 0;
    size_t pending = 0;
    EXPECT_EQ(eRW_Success, r.Read(buf, 4, &n));
    EXPECT_EQ("0123", string(buf, n));
    EXPECT_EQ(eRW_Success, r.PendingCount(&pending));
    EXPECT_EQ(6u, pending);
    EXPECT_EQ(eRW_Success, r.Read(buf, 4, &n));
    EXPECT_EQ("4567", string(buf, n));
    // Fewer bytes than asked for is still a success; the end is reported once nothing remains.
    EXPECT_EQ(eRW_Success, r.Read(buf, 4, &n));
    EXPECT_EQ("89", string(buf, n));
    EXPECT_EQ(eRW_Eof, r.Read(buf, 4, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(eRW_Eof, r.PendingCount(&pending));
    // A zero-byte read succeeds even at the end, while CStreamReader answers it with eRW_Eof.
    EXPECT_EQ(eRW_Success, r.Read(buf, 0, &n));
    EXPECT_EQ(eRW_NotImplemented, r.Pushback("x", 1));

    CStringReader empty("");
    EXPECT_EQ(eRW_Eof, empty.Read(buf, 4, &n));
}


TEST(StreamAdapters, ExtractReaderContents)
{
    CStringReader r("data");
    string s("pre");
    // The end of the data is the normal result here, and the contents are appended to what the
    // string already holds.
    EXPECT_EQ(eRW_Eof, g_ExtractReaderContents(r, s));
    EXPECT_EQ("predata", s);

    string big = s_Data(100000);
    CStringReader r2(big);
    string s2;
    g_ExtractReaderContents(r2, s2);
    EXPECT_TRUE(s2 == big);

    // The existing text is far longer than the single byte appended, and must be kept whole.
    string long_prefix = s_Data(5000);
    CStringReader r3("x");
    string s3 = long_prefix;
    g_ExtractReaderContents(r3, s3);
    EXPECT_EQ(long_prefix + "x", s3);
}
