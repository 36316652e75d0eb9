/*
 * Drives CRWStreambuf through in-memory readers and writers and checks how it buffers, flushes,
 * seeks, reports errors and gives up its objects. The test reader and writer log the size of each
 * request, so the tests see not only the data but also how it was cut into calls. Their public
 * fields are set by a test to limit, refuse or throw at a chosen moment. CDiagCapture collects the
 * posted messages, where the subcode tells the place of the failure. Readers and writers that the
 * buffer does not own are declared before it, because its destructor still writes pending output
 * and pushes back unread input.
 */
#include <corelib/rwstreambuf.hpp>
#include <corelib/stream_utils.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorndiag.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using std::string;

namespace {

using vorn_test::CDiagCapture;

// Chooses what a test object throws: a standard exception, a toolkit exception, or an int that
// only a catch-all can handle. With eNoThrow, s_Throw simply returns, so the methods below call it
// without a check.
enum EThrow { eNoThrow, eThrowStd, eThrowCore, eThrowOther };

void s_Throw(EThrow how)
{
    switch (how) {
    case eThrowStd:   throw std::runtime_error("boom");
    case eThrowCore:  VORN_THROW(CCoreException, eCore, "core boom");
    case eThrowOther: throw 42;
    default:          break;
    }
}

// Serves m_Data piece by piece from m_Pos. The fields below shape the sizes, the end of data, the
// failures and what happens to a pushed-back block.
class CTestReader : public IReader
{
public:
    explicit CTestReader(const string& data = string()) : m_Data(data) {}
    ~CTestReader() override
    {
        // Tests that let the buffer delete the object point m_Deleted at a counter of their own,
        // which can still be read after the object is gone.
        ++*m_Deleted;
        // Frees the block kept by Pushback(). It was handed over as void*, so it needs the cast
        // back to char* before delete[].
        delete[] static_cast<char*>(m_Block);
    }

    ERW_Result Read(void* buf, size_t count, size_t* bytes_read) override
    {
        // Logged before a possible throw, so failed requests are counted as well.
        m_Asks.push_back(count);
        // With m_ThrowAfter at 1 the first read works and lowers it to 0, and the second throws.
        // It then stays at 0, so later reads throw too. The default of -1 only moves further away
        // from 0.
        if (m_ThrowAfter == 0) {
            s_Throw(m_Throw);
        }
        --m_ThrowAfter;
        // The smallest of the request, the chunk limit and the remaining data. With 20000 bytes
        // and a limit of 7000, three large reads give 7000, 7000 and 6000.
        size_t n = std::min(std::min(count, m_MaxChunk), m_Data.size() - m_Pos);
        memcpy(buf, m_Data.data() + m_Pos, n);
        m_Pos += n;
        if (bytes_read) *bytes_read = n;
        // End of data can come along with the last bytes or, by default, only with the next read
        // that finds nothing.
        if (m_Pos == m_Data.size()  &&  m_EofWithData) {
            return eRW_Eof;
        }
        // A request for zero bytes is a success and not an end of data.
        return n  ||  !count ? eRW_Success : eRW_Eof;
    }
    ERW_Result PendingCount(size_t* count) override
    {
        // The count is filled in whatever the result is, so a test can tell whether the buffer
        // wrongly uses it after a failure.
        s_Throw(m_PendingThrow);
        *count = m_Pending;
        return m_PendingResult;
    }
    ERW_Result Pushback(const void* buf, size_t count, void* del_ptr) override
    {
        s_Throw(m_PushbackThrow);
        // On refusal the block is left alone, so it still belongs to the caller.
        if (m_PushbackResult != eRW_Success) {
            return m_PushbackResult;
        }
        // The data must be copied first: buf may point into the very block that is freed next.
        m_Pushed.assign(static_cast<const char*>(buf), count);
        // Both ways of owning the block are covered: freeing it during the call, or keeping it
        // until the reader is destroyed.
        if (m_FreeBlockAtOnce) {
            delete[] static_cast<char*>(del_ptr);
        } else {
            m_Block = del_ptr;
        }
        m_GotBlock = del_ptr != 0;
        return eRW_Success;
    }

    string              m_Data;
    size_t              m_Pos = 0;
    size_t              m_MaxChunk = SIZE_MAX;
    bool                m_EofWithData = false;
    std::vector<size_t> m_Asks;
    EThrow              m_Throw = eNoThrow;
    int                 m_ThrowAfter = -1;   // reads before the throw
    EThrow              m_PendingThrow = eNoThrow;
    ERW_Result          m_PendingResult = eRW_NotImplemented;
    size_t              m_Pending = 0;
    ERW_Result          m_PushbackResult = eRW_NotImplemented;
    EThrow              m_PushbackThrow = eNoThrow;
    bool                m_FreeBlockAtOnce = false;
    string              m_Pushed;
    bool                m_GotBlock = false;
    void*               m_Block = 0;
    int                 m_OwnDeleted = 0;
    int*                m_Deleted = &m_OwnDeleted;
};

// Collects what it accepts in m_Out and logs the size of each offer in m_Writes, whether or not
// all of it is taken.
class CTestWriter : public IWriter
{
public:
    ~CTestWriter() override { ++*m_Deleted; }

    ERW_Result Write(const void* buf, size_t count, size_t* bytes_written) override
    {
        m_Writes.push_back(count);
        // Throws before taking anything, so a failed write leaves m_Out unchanged.
        s_Throw(m_Throw);
        // A limit of 4 makes longer writes short; a limit of 0 reports success while taking
        // nothing.
        size_t n = std::min(count, m_MaxTake);
        m_Out.append(static_cast<const char*>(buf), n);
        if (bytes_written) *bytes_written = n;
        return m_WriteResult;
    }
    ERW_Result Flush(void) override
    {
        ++m_Flushes;
        s_Throw(m_FlushThrow);
        return m_FlushResult;
    }

    string              m_Out;
    std::vector<size_t> m_Writes;
    size_t              m_MaxTake = SIZE_MAX;
    ERW_Result          m_WriteResult = eRW_Success;
    EThrow              m_Throw = eNoThrow;
    int                 m_Flushes = 0;
    ERW_Result          m_FlushResult = eRW_Success;
    EThrow              m_FlushThrow = eNoThrow;
    int                 m_OwnDeleted = 0;
    int*                m_Deleted = &m_OwnDeleted;
};

// A reader and writer in one object, used to check that shared ownership leads to exactly one
// deletion. It has no data and claims to accept all output.
class CTestReaderWriter : public IReaderWriter
{
public:
    explicit CTestReaderWriter(int* deleted) : m_Deleted(deleted) {}
    ~CTestReaderWriter() override { ++*m_Deleted; }
    ERW_Result Read(void*, size_t, size_t* n) override { *n = 0; return eRW_Eof; }
    ERW_Result PendingCount(size_t*) override { return eRW_NotImplemented; }
    ERW_Result Write(const void*, size_t c, size_t* n) override { *n = c; return eRW_Success; }
    ERW_Result Flush(void) override { return eRW_Success; }
    int* m_Deleted;
};

// The pattern repeats after 23 letters, which does not fit the buffer sizes. Since 4096 = 178 * 23
// + 2, data displaced by one buffer is off by two letters and does not compare equal.
string s_Data(size_t n)
{
    string s;
    for (size_t i = 0;  i < n;  ++i) {
        s += char('a' + i % 23);
    }
    return s;
}

// The value a stream buffer returns for a seek it cannot do.
const std::streampos kBadPos = std::streampos(std::streamoff(-1));

// Moving by 0 from the current position reports the position and changes nothing.
std::streampos s_Tell(CRWStreambuf& sb, std::ios_base::openmode which)
{
    return sb.pubseekoff(0, std::ios_base::cur, which);
}

} // namespace


TEST(RWStreambuf, ResultNames)
{
    EXPECT_STREQ("eRW_NotImplemented", g_RW_ResultToString(eRW_NotImplemented));
    EXPECT_STREQ("eRW_Success", g_RW_ResultToString(eRW_Success));
    EXPECT_STREQ("eRW_Timeout", g_RW_ResultToString(eRW_Timeout));
    EXPECT_STREQ("eRW_Error",   g_RW_ResultToString(eRW_Error));
    EXPECT_STREQ("eRW_Eof",     g_RW_ResultToString(eRW_Eof));
}


TEST(RWStreambuf, ReaderOnlyDefaults)
{
    CTestReader r(s_Data(10000));
    CRWStreambuf sb(&r, 0);
    char buf[3];
    // Three bytes are wanted but a full area of 4096 is requested; the other 4093 stay buffered.
    EXPECT_EQ(3, sb.sgetn(buf, 3));
    ASSERT_EQ(1u, r.m_Asks.size());
    EXPECT_EQ(4096u, r.m_Asks[0]);
    EXPECT_EQ(4093, sb.in_avail());
    EXPECT_EQ(-1, sb.pubsync());          // no writer
    EXPECT_EQ(0, sb.sputn("x", 1));
}


TEST(RWStreambuf, ReaderWriterDefaults)
{
    CTestReader r(s_Data(10000));
    CTestWriter w;
    CRWStreambuf sb(&r, &w);
    // Reading comes before any output, so there is nothing pending that this read would have to
    // flush.
    EXPECT_EQ('a', sb.sgetc());
    EXPECT_EQ(4096u, r.m_Asks.at(0));

    // Output is gathered up to the 4096-byte put area
    string data = s_Data(4096);
    EXPECT_EQ(4095, sb.sputn(data.data(), 4095));
    EXPECT_EQ(1, sb.sputn(data.data() + 4095, 1));
    EXPECT_TRUE(w.m_Writes.empty());
    // The area holds exactly 4096 characters, and filling it does not write. Only character 4097
    // pushes the full block out, and "z" waits for the sync.
    EXPECT_EQ(1, sb.sputn("z", 1));
    ASSERT_EQ(1u, w.m_Writes.size());
    EXPECT_EQ(4096u, w.m_Writes[0]);
    EXPECT_EQ(0, sb.pubsync());
    EXPECT_EQ(data + "z", w.m_Out);
}


// One object serving as both reader and writer is deleted only if both flags are set. A single
// flag leaves it to the caller.
TEST(RWStreambuf, ReaderWriterOwnership)
{
    struct { int flags; int deleted; } cases[] = {
        { CRWStreambuf::fOwnsReader | CRWStreambuf::fOwnsWriter, 1 },
        { CRWStreambuf::fOwnsReader, 0 },
        { CRWStreambuf::fOwnsWriter, 0 },
        { 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        int deleted = 0;
        CTestReaderWriter* rw = new CTestReaderWriter(&deleted);
        {
            CRWStreambuf sb(rw, 0, 0, c.flags);
        }
        EXPECT_EQ(c.deleted, deleted);
        // Not owned in full, so the test itself must free it.
        if ( !deleted ) {
            delete rw;
        }
    }
    // The same through the two-pointer constructor
    int deleted = 0;
    CTestReaderWriter* rw = new CTestReaderWriter(&deleted);
    {
        // The same object comes in through two pointers and must be recognised as one, or it would
        // be deleted twice.
        CRWStreambuf sb(rw, rw, 0, 0,
                        CRWStreambuf::fOwnsReader | CRWStreambuf::fOwnsWriter);
    }
    EXPECT_EQ(1, deleted);

    // Separate objects go by their own flag
    int r_deleted = 0, w_deleted = 0;
    CTestReader* r = new CTestReader;
    CTestWriter* w = new CTestWriter;
    r->m_Deleted = &r_deleted;
    w->m_Deleted = &w_deleted;
    {
        CRWStreambuf sb(r, w, 0, 0, CRWStreambuf::fOwnsWriter);
    }
    EXPECT_EQ(0, r_deleted);
    EXPECT_EQ(1, w_deleted);
    // Only the writer was owned, so the reader is still alive here.
    delete r;
}


// With size 1 each character goes to the reader or writer on its own, yet the output position
// still advances to 2.
TEST(RWStreambuf, OneCharBuffer)
{
    CTestReader r("abc");
    CTestWriter w;
    CRWStreambuf sb(&r, &w, 1);
    EXPECT_EQ('a', sb.sbumpc());
    EXPECT_EQ(1u, r.m_Asks.at(0));
    EXPECT_EQ('b', sb.sbumpc());
    EXPECT_EQ(1u, r.m_Asks.at(1));

    EXPECT_EQ('x', sb.sputc('x'));
    EXPECT_EQ('y', sb.sputc('y'));
    EXPECT_EQ((std::vector<size_t>{ 1, 1 }), w.m_Writes);
    EXPECT_EQ("xy", w.m_Out);
    EXPECT_EQ(2, s_Tell(sb, std::ios_base::out));
}


TEST(RWStreambuf, CallerBufferSplit)
{
    // Declared before the buffer that uses it, so the memory outlives that buffer. The 5 bytes are
    // split into 2 for reading and 3 for writing.
    char area[5];
    CTestReader r(s_Data(100));
    CTestWriter w;
    CRWStreambuf sb(&r, &w, sizeof(area), area);
    EXPECT_EQ('a', sb.sgetc());
    EXPECT_EQ(2u, r.m_Asks.at(0));        // read area: the smaller half
    EXPECT_EQ(2, sb.in_avail());

    EXPECT_EQ(2, sb.sputn("ab", 2));
    EXPECT_EQ(1, sb.sputn("c", 1));
    EXPECT_TRUE(w.m_Writes.empty());      // write area: 3 bytes
    // The fourth character finds the 3-byte write area full, so "abc" goes out and "d" waits for
    // the sync.
    EXPECT_EQ('d', sb.sputc('d'));
    EXPECT_EQ((std::vector<size_t>{ 3 }), w.m_Writes);
    EXPECT_EQ(0, sb.pubsync());
    EXPECT_EQ("abcd", w.m_Out);
}


TEST(RWStreambuf, PartialReads)
{
    CTestReader r(s_Data(10));
    r.m_EofWithData = true;
    CRWStreambuf sb(&r, 0);
    char buf[100];
    EXPECT_EQ(10, sb.sgetn(buf, 100));
    // The 10 bytes came together with the end of data, so the request for 100 stops there without
    // a second read.
    EXPECT_EQ(1u, r.m_Asks.size());
    EXPECT_EQ(s_Data(10), string(buf, 10));
    // The end is not remembered: a later call goes to the reader again, which may have new data by
    // then.
    EXPECT_EQ(0, sb.sgetn(buf, 100));     // asks again
    EXPECT_EQ(2u, r.m_Asks.size());

    // Small reads are served from one read-ahead
    CTestReader r2(s_Data(100));
    CRWStreambuf sb2(&r2, 0);
    EXPECT_EQ(3, sb2.sgetn(buf, 3));
    EXPECT_EQ(4096u, r2.m_Asks.at(0));
    EXPECT_EQ(97, sb2.in_avail());
    EXPECT_EQ(97, sb2.sgetn(buf, 97));
    EXPECT_EQ(1u, r2.m_Asks.size());

    // Large reads go straight into the caller's memory, in chunks
    CTestReader r3(s_Data(20000));
    r3.m_MaxChunk = 7000;
    CRWStreambuf sb3(&r3, 0);
    string big(20000, '\0');
    EXPECT_EQ(20000, sb3.sgetn(&big[0], 20000));
    // Each request is for what is still missing: 20000, then 13000 and 6000 after two chunks of
    // 7000.
    EXPECT_EQ((std::vector<size_t>{ 20000, 13000, 6000 }), r3.m_Asks);
    EXPECT_TRUE(big == s_Data(20000));
    // Bytes that went around the buffer count towards the position too.
    EXPECT_EQ(20000, s_Tell(sb3, std::ios_base::in));
}


TEST(RWStreambuf, BufferedWriteAndSync)
{
    CTestWriter w;
    CRWStreambuf sb(0, &w);
    EXPECT_EQ(10, sb.sputn("0123456789", 10));
    EXPECT_TRUE(w.m_Writes.empty());
    // The position includes characters still waiting in the buffer, so the sync below must not
    // change it.
    EXPECT_EQ(10, s_Tell(sb, std::ios_base::out));
    EXPECT_EQ(0, sb.pubsync());
    EXPECT_EQ((std::vector<size_t>{ 10 }), w.m_Writes);
    EXPECT_EQ(1, w.m_Flushes);
    EXPECT_EQ(10, s_Tell(sb, std::ios_base::out));
    // Input and output have separate positions, so asking for both at once has no answer.
    EXPECT_EQ(kBadPos, s_Tell(sb, std::ios_base::in | std::ios_base::out));

    // A write as large as the put area goes to the writer directly
    string big = s_Data(5000);
    EXPECT_EQ(3, sb.sputn("abc", 3));
    EXPECT_EQ(5000, sb.sputn(big.data(), 5000));
    // The 3 pending characters go out before the 5000 direct ones; otherwise the output would be
    // out of order.
    EXPECT_EQ((std::vector<size_t>{ 10, 3, 5000 }), w.m_Writes);
    EXPECT_EQ("0123456789abc" + big, w.m_Out);
}


TEST(RWStreambuf, ShortWrites)
{
    CTestWriter w;
    w.m_MaxTake = 4;
    CRWStreambuf sb(0, &w);
    EXPECT_EQ(10, sb.sputn("0123456789", 10));
    EXPECT_EQ(0, sb.pubsync());
    EXPECT_EQ("0123456789", w.m_Out);
    // The writer takes 4 at a time, so the rest is offered again: 10, then 6, then 2.
    EXPECT_EQ((std::vector<size_t>{ 10, 6, 2 }), w.m_Writes);
}


// A writer that reports success but takes nothing must be treated as a failure, since repeating
// the call could go on forever. The data stays in the buffer, so the position remains 10.
TEST(RWStreambuf, WriterTakesNothing)
{
    CTestWriter w;
    w.m_MaxTake = 0;
    {
        CRWStreambuf sb(0, &w);
        EXPECT_EQ(10, sb.sputn("0123456789", 10));
        EXPECT_EQ(-1, sb.pubsync());
        size_t writes = w.m_Writes.size();
        EXPECT_EQ(1u, writes);
        EXPECT_EQ(10, s_Tell(sb, std::ios_base::out));
        // After a failure the put area still takes what fits
        string big = s_Data(5000);
        CTestWriter w2;
        w2.m_MaxTake = 0;
        CRWStreambuf sb2(0, &w2);
        // None of the 5000 bytes can be written, so only the 4096 that fit into the put area are
        // accepted.
        EXPECT_EQ(4096, sb2.sputn(big.data(), 5000));
    }
    // Destruction does not retry the failed output
    EXPECT_EQ(1u, w.m_Writes.size());
}


// A flush that times out or is not implemented does not fail the sync; an error or end of data
// does. The data reaches the writer in all cases, because it is written before the flush.
TEST(RWStreambuf, FlushResults)
{
    struct { ERW_Result flush; int sync; } cases[] = {
        { eRW_Success, 0 }, { eRW_Timeout, 0 }, { eRW_NotImplemented, 0 },
        { eRW_Error, -1 }, { eRW_Eof, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(g_RW_ResultToString(c.flush));
        CTestWriter w;
        w.m_FlushResult = c.flush;
        CRWStreambuf sb(0, &w);
        sb.sputn("ab", 2);
        EXPECT_EQ(c.sync, sb.pubsync());
        EXPECT_EQ("ab", w.m_Out);
    }
}


// By default pending output is sent before the reader is asked, as a request must go out before
// its reply can come. fNoFlushOnRead turns this off.
TEST(RWStreambuf, FlushBeforeRead)
{
    for (bool no_flush : { false, true }) {
        SCOPED_TRACE(no_flush);
        CTestReader r("in");
        CTestWriter w;
        CRWStreambuf sb(&r, &w, 0, 0, no_flush ? CRWStreambuf::fNoFlushOnRead : 0);
        sb.sputn("out", 3);
        EXPECT_EQ('i', sb.sgetc());
        // Checked while the buffer still exists, since its destructor would send the output in
        // both cases.
        EXPECT_EQ(no_flush ? "" : "out", w.m_Out);
    }
}


TEST(RWStreambuf, Seek)
{
    CTestReader r(s_Data(10000));
    CRWStreambuf sb(&r, 0);
    char buf[5];
    EXPECT_EQ(0, s_Tell(sb, std::ios_base::in));
    EXPECT_EQ(5, sb.sgetn(buf, 5));
    EXPECT_EQ(5, s_Tell(sb, std::ios_base::in));
    // Position 5 is where the buffer already stands, so this succeeds without moving. Going back,
    // even by one, is refused, as is seeking from the end.
    EXPECT_EQ(5, sb.pubseekoff(5, std::ios_base::beg, std::ios_base::in));
    EXPECT_EQ(kBadPos, sb.pubseekoff(4, std::ios_base::beg, std::ios_base::in));
    EXPECT_EQ(kBadPos, sb.pubseekoff(-1, std::ios_base::cur, std::ios_base::in));
    EXPECT_EQ(kBadPos, sb.pubseekoff(0, std::ios_base::end, std::ios_base::in));
    EXPECT_EQ(kBadPos, sb.pubseekoff(1, std::ios_base::cur, std::ios_base::out));
    // The unread data survived the seeks to the current position
    EXPECT_EQ(1u, r.m_Asks.size());
    EXPECT_EQ(s_Data(10).substr(5, 1)[0], sb.sgetc());

    // Forward moves skip
    EXPECT_EQ(5000, sb.pubseekoff(4995, std::ios_base::cur, std::ios_base::in));
    EXPECT_EQ(s_Data(5001)[5000], sb.sgetc());
    EXPECT_EQ(9000, sb.pubseekoff(9000, std::ios_base::beg, std::ios_base::in));
    EXPECT_EQ(kBadPos, sb.pubseekoff(2000, std::ios_base::cur, std::ios_base::in));
}


TEST(RWStreambuf, PendingCount)
{
    struct { ERW_Result result; std::streamsize avail; } cases[] = {
        { eRW_NotImplemented, 0 }, { eRW_Success, 7 }, { eRW_Error, -1 },
        { eRW_Eof, -1 }, { eRW_Timeout, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(g_RW_ResultToString(c.result));
        CTestReader r;
        r.m_PendingResult = c.result;
        // The 7 is offered with every result, but may be used only on success. Not implemented
        // means 0, unknown; the other results mean -1.
        r.m_Pending = 7;
        CRWStreambuf sb(&r, 0);
        // Nothing has been read yet, so in_avail() has no buffered data to count and must ask the
        // reader.
        EXPECT_EQ(c.avail, sb.in_avail());
    }
    CRWStreambuf none(0, new CTestWriter, 0, 0, CRWStreambuf::fOwnsWriter);
    EXPECT_EQ(-1, none.in_avail());
}


// The first read delivers 5 bytes and the second throws. If the exception is held back, the 5
// bytes are returned; if it is passed on, the count is lost to the caller. Reporting and passing
// are independent of each other.
TEST(RWStreambuf, ReadExceptionPolicy)
{
    const char kSite[] = "[CRWStreambuf::xsgetn(): IReader::Read()]";
    struct { int flags; bool posted; bool thrown; } cases[] = {
        { 0, false, false },
        { CRWStreambuf::fReportExceptions, true, false },
        { CRWStreambuf::fPassExceptions, false, true },
        { CRWStreambuf::fReportExceptions | CRWStreambuf::fPassExceptions, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CDiagCapture capture(eDiag_Info);
        CTestReader r(s_Data(100));
        r.m_MaxChunk = 5;
        r.m_Throw = eThrowStd;
        r.m_ThrowAfter = 1;
        CRWStreambuf sb(&r, 0, 0, 0, c.flags);
        char buf[10];
        // Overwritten only if sgetn() returns, so -1 cannot be mistaken for a real count.
        std::streamsize n = -1;
        bool thrown = false;
        try {
            n = sb.sgetn(buf, 10);
        } catch (const std::runtime_error& e) {
            thrown = true;
            EXPECT_STREQ("boom", e.what());
        }
        EXPECT_EQ(c.thrown, thrown);
        if ( !thrown ) {
            EXPECT_EQ(5, n);               // what came before the throw
        }
        ASSERT_EQ(c.posted ? 1u : 0u, capture.Posted().size());
        if (c.posted) {
            const auto& p = capture.Posted()[0];
            EXPECT_EQ(eDiag_Error, p.severity);
            EXPECT_EQ(112, p.err_code);
            EXPECT_EQ(11, p.err_subcode);
            EXPECT_EQ(string(kSite) + " Exception: boom", p.text);
        }
    }
}


TEST(RWStreambuf, ExceptionSitesAndForms)
{
    // Names the calls into the reader or writer from which an exception can come. Each has its own
    // subcode, even where two share the same text.
    enum ECall { eUnderflow, eShowmanyc, eOverflowWrite, eOverflowWrite1,
                 eOverflowFlush, eXsputnPending, eXsputnDirect };
    struct {
        ECall call; EThrow how; int subcode; const char* text;
    } cases[] = {
        { eUnderflow, eThrowStd, 10,
          "[CRWStreambuf::underflow(): IReader::Read()] Exception: boom" },
        { eUnderflow, eThrowOther, 10,
          "[CRWStreambuf::underflow(): IReader::Read()] Unknown exception" },
        { eShowmanyc, eThrowStd, 12,
          "[CRWStreambuf::showmanyc(): IReader::PendingCount()] Exception: boom" },
        { eOverflowWrite, eThrowStd, 5,
          "[CRWStreambuf::overflow(): IWriter::Write()] Exception: boom" },
        { eOverflowWrite1, eThrowOther, 6,
          "[CRWStreambuf::overflow(): IWriter::Write(1)] Unknown exception" },
        { eOverflowFlush, eThrowStd, 7,
          "[CRWStreambuf::overflow(): IWriter::Flush()] Exception: boom" },
        { eXsputnPending, eThrowStd, 8,
          "[CRWStreambuf::xsputn(): IWriter::Write()] Exception: boom" },
        { eXsputnDirect, eThrowStd, 9,
          "[CRWStreambuf::xsputn(): IWriter::Write()] Exception: boom" },
    };
    string big = s_Data(5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CDiagCapture capture(eDiag_Info);
        CTestReader r("data");
        CTestWriter w;
        {
            // A buffer of size 1 is what leads to the separate one-character write path; the other
            // cases use the default size.
            CRWStreambuf sb(&r, &w, c.call == eOverflowWrite1 ? 1 : 0, 0,
                            CRWStreambuf::fReportExceptions
                            | CRWStreambuf::fNoFlushOnRead);
            switch (c.call) {
            case eUnderflow:
                r.m_Throw = c.how;
                r.m_ThrowAfter = 0;
                EXPECT_EQ(EOF, sb.sgetc());
                break;
            case eShowmanyc:
                r.m_PendingThrow = c.how;
                EXPECT_EQ(-1, sb.in_avail());
                break;
            case eOverflowWrite:
                // The writer must start throwing only after this text is buffered, so that the
                // sync is the call that fails.
                sb.sputn("abc", 3);
                w.m_Throw = c.how;
                EXPECT_EQ(-1, sb.pubsync());
                // Switched off again before the scope ends, so that anything the destructor still
                // calls meets a working writer.
                w.m_Throw = eNoThrow;
                break;
            case eOverflowWrite1:
                w.m_Throw = c.how;
                EXPECT_EQ(EOF, sb.sputc('x'));
                w.m_Throw = eNoThrow;
                break;
            case eOverflowFlush:
                // Nothing is pending here, so the failure comes from Flush() itself, which a sync
                // calls even with an empty put area.
                w.m_FlushThrow = c.how;
                EXPECT_EQ(-1, sb.pubsync());
                w.m_FlushThrow = eNoThrow;
                break;
            case eXsputnPending:
                // With "abc" waiting, the large write must first send the old data, and this is
                // where it fails. The next case has nothing waiting and fails in the direct write.
                sb.sputn("abc", 3);
                w.m_Throw = c.how;
                sb.sputn(big.data(), big.size());
                w.m_Throw = eNoThrow;
                break;
            case eXsputnDirect:
                w.m_Throw = c.how;
                sb.sputn(big.data(), big.size());
                w.m_Throw = eNoThrow;
                break;
            }
            // One call may post more than once; only the first message is checked.
            ASSERT_LE(1u, capture.Posted().size());
            EXPECT_EQ(112, capture.Posted()[0].err_code);
            EXPECT_EQ(c.subcode, capture.Posted()[0].err_subcode);
            EXPECT_EQ(c.text, capture.Posted()[0].text);
        }
    }
}


TEST(RWStreambuf, ToolkitExceptionGoesToReporter)
{
    CDiagCapture capture(eDiag_Info);
    CTestReader r("x");
    r.m_Throw = eThrowCore;
    r.m_ThrowAfter = 0;
    CRWStreambuf sb(&r, 0, 0, 0, CRWStreambuf::fReportExceptions);
    EXPECT_EQ(EOF, sb.sgetc());
    // (the exception itself may post a trace of its throw first)
    ASSERT_FALSE(capture.Posted().empty());
    // The last message is used because a trace of the throw may come before it. The text is
    // matched in parts, since a toolkit exception brings its own formatting.
    const auto& p = capture.Posted().back();
    EXPECT_EQ(eDiag_Error, p.severity);
    EXPECT_EQ(112, p.err_code);
    EXPECT_EQ(10, p.err_subcode);
    EXPECT_NE(string::npos, p.text.find("CRWStreambuf::underflow(): IReader::Read()"));
    EXPECT_NE(string::npos, p.text.find("core boom"));
}


TEST(RWStreambuf, UnreadDataAtDestruction)
{
    // Pushback not implemented: lost silently
    {
        CDiagCapture capture(eDiag_Info);
        CTestReader r(s_Data(100));
        {
            CRWStreambuf sb(&r, 0);
            sb.sgetc();
        }
        EXPECT_TRUE(capture.Posted().empty());
    }
    // Given back with the buffer when the reader takes it
    {
        CTestReader r(s_Data(100));
        r.m_PushbackResult = eRW_Success;
        {
            CRWStreambuf sb(&r, 0);
            char buf[30];
            sb.sgetn(buf, 30);
        }
        // 30 of the 100 bytes were consumed, so exactly the other 70 are given back.
        EXPECT_EQ(s_Data(100).substr(30), r.m_Pushed);
        // The block changed hands too, and the reader now frees it in its own destructor.
        EXPECT_TRUE(r.m_GotBlock);
    }
    // Refused: an error is posted
    {
        CDiagCapture capture(eDiag_Info);
        CTestReader r(s_Data(100));
        r.m_PushbackResult = eRW_Error;
        {
            CRWStreambuf sb(&r, 0);
            sb.sgetc();
        }
        // A reader that refuses the data is reported, unlike one that does not support pushback at
        // all.
        ASSERT_EQ(1u, capture.Posted().size());
        EXPECT_EQ(eDiag_Error, capture.Posted()[0].severity);
        EXPECT_EQ(112, capture.Posted()[0].err_code);
        EXPECT_EQ(13, capture.Posted()[0].err_subcode);
        EXPECT_EQ("CRWStreambuf::~CRWStreambuf(): Read data pending",
                  capture.Posted()[0].text);
    }
}


// A destructor must not let exceptions out, so even with fPassExceptions both are posted instead.
// The output is handled first (subcode 2), then the unread input (subcode 14), and the first
// failure does not prevent the second step.
TEST(RWStreambuf, ExceptionsInDestructor)
{
    CDiagCapture capture(eDiag_Info);
    CTestReader r(s_Data(100));
    r.m_PushbackThrow = eThrowOther;
    CTestWriter w;
    {
        CRWStreambuf sb(&r, &w, 0, 0,
                        CRWStreambuf::fPassExceptions | CRWStreambuf::fNoFlushOnRead);
        sb.sgetc();
        sb.sputn("abc", 3);
        // Set last, so that the only write to fail is the one made by the destructor.
        w.m_Throw = eThrowStd;
    }
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(2, capture.Posted()[0].err_subcode);
    EXPECT_EQ("[Exception in ~CRWStreambuf() [IGNORED]] Exception: boom",
              capture.Posted()[0].text);
    EXPECT_EQ(14, capture.Posted()[1].err_subcode);
    EXPECT_EQ("[Exception in ~CRWStreambuf() [IGNORED]] Unknown exception",
              capture.Posted()[1].text);
}


// Neither side can be saved: the writer takes nothing and the reader has no pushback. Both losses
// are posted, output first. Here a missing pushback is an error, while the destructor passes over
// it silently.
TEST(RWStreambuf, SetbufWithPendingData)
{
    CDiagCapture capture(eDiag_Info);
    CTestReader r(s_Data(100));
    CTestWriter w;
    w.m_MaxTake = 0;
    CRWStreambuf sb(&r, &w);
    sb.sgetc();
    sb.sputn("abc", 3);
    sb.pubsetbuf(0, 64);
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(4, capture.Posted()[0].err_subcode);
    EXPECT_EQ("CRWStreambuf::setbuf(): Write data pending", capture.Posted()[0].text);
    EXPECT_EQ(3, capture.Posted()[1].err_subcode);
    EXPECT_EQ("CRWStreambuf::setbuf(): Read data pending", capture.Posted()[1].text);

    // The new buffer works: read area 32 bytes
    r.m_Asks.clear();
    EXPECT_EQ(EOF, sb.sgetc());            // the reader gave all 100 before
    // The 64 bytes are shared between reading and writing, which leaves 32 for each.
    EXPECT_EQ(32u, r.m_Asks.at(0));
}


TEST(RWStreambuf, SetbufReaderFreesBlockAtOnce)
{
    // The reader frees the shared buffer during the push back; the pending
    // output held in the same buffer must already be out.
    CTestReader r(s_Data(100));
    r.m_PushbackResult = eRW_Success;
    r.m_FreeBlockAtOnce = true;
    CTestWriter w;
    CRWStreambuf sb(&r, &w, 0, 0, CRWStreambuf::fNoFlushOnRead);
    sb.sgetc();
    sb.sputn("pending", 7);
    sb.pubsetbuf(0, 64);
    EXPECT_EQ("pending", w.m_Out);
    // sgetc() only looked at the first character, so all 100 bytes are unread and come back.
    EXPECT_EQ(s_Data(100), r.m_Pushed);
}


TEST(RWStreambuf, StreamsOverIt)
{
    CStringReader* reader = new CStringReader("line one\nline two\n");
    CRWStreambuf sb(reader, 0, 0, 0, CRWStreambuf::fOwnsReader);
    std::istream is(&sb);
    string line;
    std::getline(is, line);
    EXPECT_EQ("line one", line);
    std::getline(is, line);
    EXPECT_EQ("line two", line);
    // Both lines ended with a delimiter, so the third call finds no characters at all and fails.
    EXPECT_FALSE(std::getline(is, line));
    EXPECT_TRUE(is.eof());

    // Must outlive the buffer below, whose destructor still sends output here through the writer
    // it owns.
    std::ostringstream target;
    CStreamWriter* writer = new CStreamWriter(target);
    {
        CRWStreambuf osb(0, writer, 0, 0, CRWStreambuf::fOwnsWriter);
        std::ostream os(&osb);
        os << "value=" << 42 << std::flush;
        EXPECT_EQ("value=42", target.str());
        os << " more";
    }
    // " more" was never flushed by the stream; the buffer's destructor delivered it before
    // deleting the writer.
    EXPECT_EQ("value=42 more", target.str());
}
