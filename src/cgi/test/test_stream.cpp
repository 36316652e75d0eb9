// The CGI output stream: pass-through, blocking, chunk framing, tee.

#include <cgi/cgi_stream.hpp>

#include "cgi_params.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {

// Sets the default chunk size for one scope. The destructor resets the parameter instead of
// restoring an earlier value, so these scopes are not meant to nest. Declare one ahead of the
// wrapper whose chunks it should size.
class ChunkSizeScope
{
public:
    explicit ChunkSizeScope(Uint8 size) { TCGI_ChunkSize::SetDefault(size); }
    ~ChunkSizeScope(void) { TCGI_ChunkSize::ResetDefault(); }
};

// Takes `limit` bytes, then fails every write.
class CFailingBuf : public std::streambuf
{
public:
    explicit CFailingBuf(size_t limit) : m_Limit(limit) {}
    std::string m_Data;
protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // The comparison comes first because size_t is unsigned: with the limit below the stored
        // size, the subtraction would wrap to a huge number.
        size_t room = m_Limit > m_Data.size() ? m_Limit - m_Data.size() : 0;
        size_t take = std::min(room, size_t(n));
        m_Data.append(s, take);
        // A count below n is how a stream buffer reports a failed write; std::ostream::write then
        // sets badbit.
        return std::streamsize(take);
    }
    int_type overflow(int_type c) override
    {
        // Here eof means there is no character to store, and a result other than eof reports
        // success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
        char ch = char(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
private:
    size_t m_Limit;
};

// The caller passes the size as hex text, so the expected framing does not rest on a conversion
// made here: "1000" is 4096, "710" is 1808 (7 * 256 + 16) and "64" is 100.
std::string Chunk(const std::string& size_line, size_t n, char fill)
{
    return size_line + "\r\n" + std::string(n, fill) + "\r\n";
}

} // namespace

TEST(CgiStream, NormalModePassesBytesThrough)
{
    std::ostringstream target;
    CCgiStreamWrapper out(target);
    out << "abc";
    EXPECT_EQ("abc", target.str());   // no buffer of its own
    EXPECT_EQ(CCgiStreamWrapper::eStreamMode_Normal, out.GetWriterMode());
}

TEST(CgiStream, ChunkFramingCases)
{
    // In the first case 10000 bytes fill two chunks of 4096 and leave 1808 pending, so only two
    // chunks may be visible before the finish.
    struct SCase {
        const char* name;
        Uint8 chunk_size;
        std::vector<std::string> writes;
        std::string expected_before_finish;
    } cases[] = {
        { "collected into 4096-byte chunks", 4096, { std::string(10000, 'x') },
          Chunk("1000", 4096, 'x') + Chunk("1000", 4096, 'x') },
        { "size 0: every write a chunk, empty writes none", 0,
          { "Hello", "" }, "5\r\nHello\r\n" },
        { "small writes collected", 4096, { "He", "llo" }, "" },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkSizeScope scope(c.chunk_size);
        std::ostringstream target;
        CCgiStreamWrapper out(target);
        out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
        for (const std::string& w : c.writes) {
            out.write(w.data(), std::streamsize(w.size()));
        }
        // Compared while the wrapper is still alive, because its destructor also writes pending
        // bytes.
        EXPECT_EQ(c.expected_before_finish, target.str());
    }
}

TEST(CgiStream, FinishWritesPendingChunkLastChunkAndTrailers)
{
    {
        ChunkSizeScope scope(4096);
        std::ostringstream target;
        CCgiStreamWrapper out(target);
        out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
        out << std::string(10000, 'y');
        // Listed with X-Sum first but expected with a-first first. The order ignores letter case,
        // since in plain ASCII order "X" would come before "a".
        CCgiStreamWrapper::TTrailer trailers{ { "X-Sum", "abc" }, { "a-first", "1" } };
        out.FinishChunkedTransfer(&trailers);
        EXPECT_EQ(Chunk("1000", 4096, 'y') + Chunk("1000", 4096, 'y') + Chunk("710", 1808, 'y')
                  + "0\r\na-first: 1\r\nX-Sum: abc\r\n\r\n", target.str());
        EXPECT_EQ(CCgiStreamWrapper::eStreamMode_Normal, out.GetWriterMode());
    }
    // Second part, with the chunk size left at its default: five bytes stay pending until the
    // finish, and a null trailer pointer leaves just the empty line after the last chunk.
    std::ostringstream target;
    CCgiStreamWrapper out(target);
    out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
    out << "Hello";
    out.FinishChunkedTransfer(nullptr);
    EXPECT_EQ("5\r\nHello\r\n0\r\n\r\n", target.str());
}

TEST(CgiStream, FinishOutsideChunkedModeDoesNothing)
{
    std::ostringstream target;
    CCgiStreamWrapper out(target);
    out.FinishChunkedTransfer(nullptr);
    EXPECT_EQ("", target.str());
}

TEST(CgiStream, AbortAndDestructionLeaveTheBodyUnfinished)
{
    {
        std::ostringstream target;
        CCgiStreamWrapper out(target);
        out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
        out << std::string(100, 'z');
        out.AbortChunkedTransfer();
        // The pending 100 bytes go out as a proper chunk, but no "0" chunk follows, so a client
        // can tell that the body was cut off.
        EXPECT_EQ(Chunk("64", 100, 'z'), target.str());
        EXPECT_EQ(CCgiStreamWrapper::eStreamMode_Block, out.GetWriterMode());
        out << "more";
        EXPECT_EQ(Chunk("64", 100, 'z'), target.str());
    }
    // Declared outside the inner block so that it outlives the wrapper and shows what the
    // destructor wrote.
    std::ostringstream target;
    {
        CCgiStreamWrapper out(target);
        out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
        out << std::string(100, 'z');
    }
    EXPECT_EQ(Chunk("64", 100, 'z'), target.str());
}

TEST(CgiStream, BlockedWritesAreDroppedAndReportedOnce)
{
    struct SCase {
        bool chunked_first;
        int subcode;
        const char* text;
    } cases[] = {
        { true, 16, "CCgiStreamWrapperWriter::Write() -- attempt to write data after "
                    "finishing chunked transfer." },
        { false, 15, "CCgiStreamWrapperWriter::Write() -- attempt to write data after "
                     "sending headers on HEAD request." },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.subcode);
        CDiagCapture capture;
        std::ostringstream target;
        CCgiStreamWrapper out(target);
        if (c.chunked_first) {
            out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
            out.FinishChunkedTransfer(nullptr);
        }
        // Taken after the optional finish, so the later comparison covers just the two dropped
        // writes.
        const std::string before = target.str();
        out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Block);
        out << "dropped";
        out << "again";
        out.flush();
        // The wrapper stays good while the target turns bad: the drop is signalled on the target
        // only.
        EXPECT_TRUE(out.good());
        EXPECT_EQ(before, target.str());
        EXPECT_TRUE(target.bad());
        capture.ExpectOne(eDiag_Error, 502, c.subcode, c.text);
    }
}

TEST(CgiStream, FailingTargetMakesTheWrapperBad)
{
    {
        CFailingBuf buf(3);
        std::ostream target(&buf);
        CCgiStreamWrapper out(target);
        out << "abcdef";
        EXPECT_TRUE(out.bad());
    }
    // A failure inside a large chunked write: only the chunks fully
    // written before it count.
    ChunkSizeScope scope(10);
    CFailingBuf buf(20);
    std::ostream target(&buf);
    CCgiStreamWrapper out(target);
    out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
    out.write(std::string(35, 'q').data(), 35);
    EXPECT_TRUE(out.bad());
    // The first chunk whole, the second cut short, no third attempted.
    EXPECT_EQ(Chunk("A", 10, 'q') + "A\r\nqq", buf.m_Data);
}

TEST(CgiStream, CacheStreamReceivesACopy)
{
    std::ostringstream target, cache;
    CCgiStreamWrapper out(target);
    out << "head|";
    // Attached after "head|" was written, so the copy lacks that part; what follows is copied with
    // its chunk framing.
    out.SetCacheStream(cache);
    out.SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
    out << "body";
    out.FinishChunkedTransfer(nullptr);
    EXPECT_EQ("head|4\r\nbody\r\n0\r\n\r\n", target.str());
    EXPECT_EQ("4\r\nbody\r\n0\r\n\r\n", cache.str());
}
