/*
 * Feeds hand-built block streams to CQmvZipReader and CQmvZipBtRdr and checks both the bytes that
 * come out and how each stream ends. The helpers build the framing: a four-byte mark, then blocks
 * of two big-endian 32-bit counts (compressed size, then inflated size) followed by the compressed
 * bytes. Damaged, oversized, cut and unmarked inputs are made by altering those pieces, so a
 * change of the framing has to be made in the helpers first.
 */
#include <util/compress/reader_zlib.hpp>

#include "../../../../corelib/test/diag_test_util.hpp"

#include <corelib/stream_utils.hpp>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Shifts of 24, 16, 8 and 0 put the most significant byte first, so 5 becomes 00 00 00 05.
std::string s_BE4(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char(v >> (24 - 8 * i));
    return s;
}

// The default ~0u stands for the true size of data; any other value goes into the second count as
// it is, which lets a test announce a false size.
std::string s_Block(const std::string& data, std::uint32_t announced = ~0u)
{
    CZipCompression z;
    std::string out(z.EstimateCompressionBufferSize(data.size()), '\0');
    size_t n = 0;
    EXPECT_TRUE(z.CompressBuffer(data.data(), data.size(), &out[0], out.size(), &n));
    out.resize(n);
    return s_BE4(std::uint32_t(n)) + s_BE4(announced == ~0u ? std::uint32_t(data.size())
                                                           : announced) + out;
}

// The explicit length keeps the final zero byte, at which a plain C string constructor would stop.
const std::string kMark("ZIP\0", 4);

// Everything the reader gives, with the status that ended it.
std::pair<std::string, ERW_Result> s_ReadAll(CQmvZipReader& r, size_t chunk = 100)
{
    std::string out;
    std::vector<char> buf(chunk);
    for (;;) {
        size_t n = 0;
        ERW_Result rv = r.Read(buf.data(), chunk, &n);
        // The bytes are taken before the status is looked at, so data delivered together with an
        // end or an error still count.
        out.append(buf.data(), n);
        if (rv != eRW_Success) return {out, rv};
        if (n == 0) return {out, eRW_Eof};
    }
}

} // namespace

TEST(QmvZipReader, BlocksAndEnds)
{
    vorn_test::CDiagCapture cap;
    struct SCase { std::string stream; CQmvZipReader::EHeader h; std::string out; ERW_Result end; };
    std::string big(5000, 'q');
    // In the damaged cases 1048577 is one byte more than 1 MiB, a cut at 5 falls inside the second
    // count, and a cut at 12 leaves both counts but just four bytes of data.
    const SCase cases[] = {
        { kMark + s_Block("hello"), CQmvZipReader::eHeaderRequired, "hello", eRW_Eof },
        { s_Block("ab") + s_Block("cd"), CQmvZipReader::eHeaderNone, "abcd", eRW_Eof },
        { "ZIQ plain", CQmvZipReader::eHeaderCheck, "ZIQ plain", eRW_Eof },
        { kMark + s_BE4(1048577) + s_BE4(5), CQmvZipReader::eHeaderCheck, "", eRW_Error },
        { kMark + s_Block("hello").substr(0, 5), CQmvZipReader::eHeaderCheck, "", eRW_Error },
        { kMark + s_Block("hello").substr(0, 12), CQmvZipReader::eHeaderCheck, "", eRW_Error },
        // a block that inflates past its announced length is damaged
        { kMark + s_Block(big, 100), CQmvZipReader::eHeaderCheck, "", eRW_Error },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.out);
        CQmvZipReader r(new CStringReader(c.stream), 1, c.h);
        auto res = s_ReadAll(r);
        EXPECT_EQ(c.out, res.first);
        EXPECT_EQ(c.end, res.second);
    }
    CQmvZipReader req(new CStringReader("plain"), 1, CQmvZipReader::eHeaderRequired);
    char buf[8];
    EXPECT_THROW(req.Read(buf, 8), CCompressionException);
}

TEST(QmvZipReader, SmallFirstReadAndPending)
{
    CQmvZipReader r(new CStringReader("ABCDEF"), 1, CQmvZipReader::eHeaderCheck);
    char buf[8];
    size_t n = 0;
    ASSERT_EQ(eRW_Success, r.Read(buf, 2, &n));
    // A successful read may give less than was asked for: 2 bytes requested, 1 delivered. The next
    // read has to go on at B with nothing lost.
    EXPECT_EQ("A", std::string(buf, n));
    ASSERT_EQ(eRW_Success, r.Read(buf, 8, &n));
    EXPECT_EQ("BCDEF", std::string(buf, n));

    CQmvZipReader z(new CStringReader(kMark + s_Block("0123456789")), 1);
    ASSERT_EQ(eRW_Success, z.Read(buf, 3, &n));
    size_t pending = 0;
    z.PendingCount(&pending);
    // The block inflates to 10 bytes and 3 were read, so 7 are ready without touching the source.
    EXPECT_EQ(7u, pending);

    CDynamicCharArray a;
    char* p = a.Alloc(10000);
    // The request for 10000 is rounded up to 16384, and the smaller request after it must get the
    // same memory back.
    EXPECT_EQ(16384u, a.GetSize());
    EXPECT_EQ(p, a.Alloc(100));
}

TEST(QmvZipBtRdr, FramedAndPlainByteSources)
{
    std::string framed = kMark + s_Block("framed data");
    CRef<CMemoryChunk> c1(new CMemoryChunk(framed.data(), framed.size(), CRef<CMemoryChunk>()));
    CQmvZipBtRdr r(CMemoryByteSource(c1).Open().Release());
    char buf[64];
    size_t n = r.Read(buf, sizeof(buf));
    EXPECT_EQ("framed data", std::string(buf, n));
    EXPECT_THROW(r.Read(buf, sizeof(buf)), CCompressionException);   // past the last block

    std::string plain = "plain bytes";
    CRef<CMemoryChunk> c2(new CMemoryChunk(plain.data(), plain.size(), CRef<CMemoryChunk>()));
    CQmvZipBtRdr p(CMemoryByteSource(c2).Open().Release());
    // The refused 3-byte read must not lose input: the loop below still gets the text from its
    // first byte.
    EXPECT_THROW(p.Read(buf, 3), CCompressionException);
    std::string got;
    while ((n = p.Read(buf, sizeof(buf))) > 0) got.append(buf, n);
    EXPECT_EQ(plain, got);
}
