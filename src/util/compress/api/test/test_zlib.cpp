/*
 * Checks the zlib, gzip and bzip2 wrappers through whole buffers, C++ streams and files, with good
 * input and with input that is cut, altered or followed by junk. The helpers make repeatable test
 * data, compress it, and feed it back through a stream buffer that hands over a chosen number of
 * bytes at a time, so that headers and trailers fall across read boundaries. Several tests alter
 * bytes at fixed distances from the end of a gzip member and so depend on its trailer being four
 * bytes of CRC and four of length. The file tests work under TMPDIR or /tmp and remove what they
 * created as their last step.
 */
#include <util/compress/stream_util.hpp>

#include "../../../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <sys/stat.h>

using namespace vorn;

namespace {

// A fixed seed and wrapping unsigned arithmetic give the same text on every run; whole lines are
// added until n is reached, then the excess is cut off.
std::string s_Text(size_t n)
{
    std::string s;
    unsigned x = 1;
    while (s.size() < n) {
        x = x * 1103515245 + 12345;
        s += "line " + std::to_string(x % 1000) + " of some repetitive text\n";
    }
    s.resize(n);
    return s;
}

// Takes bits 23 to 30 of the state, because the low bits of such a generator repeat after short
// periods and would make the data compressible.
std::string s_Random(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 7;
    for (char& c : s) { x = x * 1103515245 + 12345; c = char(x >> 23); }
    return s;
}

// The destination is exactly as large as the estimate, so each call also checks that the estimate
// was big enough.
std::string s_Compress(const std::string& data, ICompression::TFlags flags)
{
    CZipCompression z;
    z.SetFlags(flags);
    std::string out(z.EstimateCompressionBufferSize(data.size()), '\0');
    size_t n = 0;
    EXPECT_TRUE(z.CompressBuffer(data.data(), data.size(), &out[0], out.size(), &n));
    out.resize(n);
    return out;
}

// Decompressed through a stream reading the source a few bytes at a time.
class COneByteBuf : public std::streambuf
{
public:
    // The source is copied, so a temporary string may be passed.
    explicit COneByteBuf(const std::string& s, size_t step = 1) : m_S(s), m_Step(step) {}
protected:
    // Each refill exposes the next m_Step bytes of m_S as the get area without copying; the last
    // piece may be shorter. With step 7 and 10 bytes the reader sees 7, then 3, then the end.
    int_type underflow() override
    {
        if (m_Pos >= m_S.size()) return traits_type::eof();
        size_t n = std::min(m_Step, m_S.size() - m_Pos);
        char* p = const_cast<char*>(m_S.data()) + m_Pos;
        setg(p, p, p + n);
        m_Pos += n;
        // The conversion keeps a 0xFF byte from looking like the end-of-file value.
        return traits_type::to_int_type(*p);
    }
private:
    std::string m_S;
    size_t m_Step, m_Pos = 0;
};

// What a decompressing stream yields, and whether it ended cleanly.
std::pair<std::string, bool> s_StreamDecompress(const std::string& data,
                                                CCompressStream::EMethod method,
                                                size_t step = 1 << 20,
                                                ICompression::TFlags flags
                                                = CCompressStream::fMethodDefault)
{
    COneByteBuf src(data, step);
    std::istream in(&src);
    CDecompressIStream z(in, method, flags);
    std::string out;
    char buf[1000];
    // A short last read sets failbit although it delivered data, so the loop goes by gcount and
    // not by the stream state.
    while (z.read(buf, sizeof(buf)), z.gcount() > 0) {
        out.append(buf, size_t(z.gcount()));
    }
    // Reaching the end normally sets eofbit and failbit; badbit alone tells that decompression
    // failed.
    return {out, !z.bad()};
}

std::string s_StreamCompress(const std::string& data, CCompressStream::EMethod method)
{
    std::ostringstream out;
    {
        // The inner scope destroys the compressing stream before the result is taken from out.
        CCompressOStream z(out, method);
        z.write(data.data(), data.size());
        z.Finalize();
        EXPECT_TRUE(z.good());
    }
    return out.str();
}

} // namespace

TEST(ZipBuffer, RoundTripsAndHeader)
{
    std::string data = s_Text(100000);
    // With no flags the format is zlib; with fGZipAll the same data go through the gzip header and
    // trailer code.
    for (ICompression::TFlags f : {0u, unsigned(ICompression::fGZipAll)}) {
        std::string z = s_Compress(data, f);
        CZipCompression d;
        d.SetFlags(f);
        std::string out(data.size(), '\0');
        size_t n = 0;
        ASSERT_TRUE(d.DecompressBuffer(z.data(), z.size(), &out[0], out.size(), &n));
        EXPECT_EQ(data, out.substr(0, n));
    }
    std::string gz = s_Compress("hello", ICompression::fWriteGZipFormat);
    // The ten bytes are the two magic bytes, method 8, no flags, a zero time in four bytes, a zero
    // byte and 3.
    EXPECT_EQ(std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10), gz.substr(0, 10));
    // The trailer is the last 8 bytes, so the CRC starts 8 from the end and the length 4 from the
    // end, both low byte first.
    EXPECT_EQ(0x3610a686u, CCompressionUtil::GetUI4(gz.data() + gz.size() - 8));   // crc32("hello")
    EXPECT_EQ(5u, CCompressionUtil::GetUI4(gz.data() + gz.size() - 4));

    CZipCompression::SFileInfo info;
    info.name = "a.txt";
    info.mtime = 1;
    char hdr[64];
    size_t len = CZipCompression::WriteGZipHeader(hdr, sizeof(hdr), &info);
    // Flag 8 announces a name, and time 1 is stored as 01 00 00 00. The length is 10 + 5 + 1 for
    // the closing zero, which makes 16. The literal is split because the a of the name would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(std::string("\x1f\x8b\x08\x08\x01\0\0\0\0\x03" "a.txt\0", 16), std::string(hdr, len));
    CZipCompression::SFileInfo back;
    EXPECT_EQ(len, CZipCompression::CheckGZipHeader(hdr, len, &back));
    EXPECT_EQ("a.txt", back.name);
    // Bit 0x20 is one of the reserved flag bits, and a header with such a bit set is refused as a
    // whole.
    hdr[3] |= 0x20;
    EXPECT_EQ(0u, CZipCompression::CheckGZipHeader(hdr, len));
}

TEST(ZipBuffer, EstimateLeavesRoomForTheTrailer)
{
    // incompressible data: the estimate must hold header, data and trailer
    for (size_t n : {1u, 100u, 65536u}) {
        std::string data = s_Random(n);
        CZipCompression z;
        z.SetFlags(ICompression::fWriteGZipFormat);
        std::string out(z.EstimateCompressionBufferSize(n), '\0');
        size_t len = 0;
        EXPECT_TRUE(z.CompressBuffer(data.data(), n, &out[0], out.size(), &len)) << n;
    }
}

TEST(ZipBuffer, BadArgumentsAndSmallDestinations)
{
    vorn_test::CDiagCapture cap;
    CZipCompression z;
    char out[64];
    size_t n;
    // Without fEmptyDataAllowed an empty source is an argument error, and -2 is zlib's
    // Z_STREAM_ERROR.
    EXPECT_FALSE(z.CompressBuffer("", 0, out, sizeof(out), &n));
    EXPECT_EQ(-2, z.GetErrorCode());
    EXPECT_EQ("bad argument", z.GetErrorDescription());
    z.SetFlags(ICompression::fEmptyDataAllowed);
    EXPECT_TRUE(z.CompressBuffer("", 0, out, sizeof(out), &n));
    // Even empty data make a stream with a header and an end, so the output is not empty.
    EXPECT_GT(n, 0u);
    z.SetFlags(ICompression::fWriteGZipFormat);
    // Nine bytes are one short of the fixed gzip header.
    EXPECT_FALSE(z.CompressBuffer("abc", 3, out, 9, &n));
    EXPECT_EQ("Cannot write gzip header", z.GetErrorDescription());
    // Fifteen bytes leave five after the header, too few for the data and the 8-byte trailer
    // together.
    EXPECT_FALSE(z.CompressBuffer("abc", 3, out, 15, &n));
    ASSERT_FALSE(cap.Posted().empty());
    EXPECT_EQ(210, cap.Posted()[0].err_code);
}

TEST(ZipBuffer, HostileGZipInput)
{
    vorn_test::CDiagCapture cap;
    std::string a = s_Compress("first member ", ICompression::fWriteGZipFormat);
    std::string b = s_Compress("second", ICompression::fWriteGZipFormat);
    CZipCompression d;
    d.SetFlags(ICompression::fGZipAll);
    char out[256];
    size_t n = 0;

    struct SCase { std::string data; bool ok; std::string result; };
    std::string bad_crc = a;
    // The CRC takes bytes 8 to 5 from the end and the length bytes 4 to 1, so 6 from the end hits
    // the CRC and the change to the last byte below hits the length.
    bad_crc[bad_crc.size() - 6] ^= 1;
    std::string bad_len = a;
    bad_len[bad_len.size() - 1] ^= 1;
    const SCase cases[] = {
        { a + b, true, "first member second" },
        { a + "trailing junk", true, "first member " },
        { bad_crc, false, "" },
        { bad_len, false, "" },
        { a.substr(0, a.size() - 8), false, "" },     // no trailer
        { a.substr(0, a.size() - 3), false, "" },     // cut trailer
        { a.substr(0, a.size() / 2), false, "" },     // cut data
        { "\x1f\x8b garbage that is not deflate data", false, "" },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.result + "/" + std::to_string(c.data.size()));
        // One decompressor serves all the cases, so a failed call must leave it fit for the next
        // one.
        bool ok = d.DecompressBuffer(c.data.data(), c.data.size(), out, sizeof(out), &n);
        EXPECT_EQ(c.ok, ok);
        if (ok) {
            EXPECT_EQ(c.result, std::string(out, n));
        }
    }
    // a member that inflates past the destination fails
    std::string big = s_Compress(s_Text(10000), ICompression::fGZipAll);
    // The 10000 bytes of text cannot fit into the 256 bytes of out.
    EXPECT_FALSE(d.DecompressBuffer(big.data(), big.size(), out, sizeof(out), &n));

    // without the concatenation flag only the first member
    d.SetFlags(ICompression::fCheckGZipHeader);
    std::string two = a + b;
    // The second member is left unread here, and that is no error.
    ASSERT_TRUE(d.DecompressBuffer(two.data(), two.size(), out, sizeof(out), &n));
    EXPECT_EQ("first member ", std::string(out, n));

    // transparent reading of plain text
    d.SetFlags(ICompression::fTransparentRead);
    ASSERT_TRUE(d.DecompressBuffer("plain text", 10, out, sizeof(out), &n));
    EXPECT_EQ("plain text", std::string(out, n));
}

TEST(ZipStream, RoundTripsThroughStreams)
{
    std::string data = s_Text(300000);
    for (auto method : {CCompressStream::eZip, CCompressStream::eGZipFile,
                        CCompressStream::eBZip2, CCompressStream::eNone}) {
        SCOPED_TRACE(int(method));
        std::string z = s_StreamCompress(data, method);
        // Steps of 7 and 1 are shorter than the gzip header and trailer, so both arrive in pieces
        // and have to be gathered.
        for (size_t step : {size_t(1) << 20, size_t(7), size_t(1)}) {
            if (step == 1  &&  method == CCompressStream::eBZip2) continue;   // slow
            auto r = s_StreamDecompress(z, method, step);
            EXPECT_TRUE(r.second);
            EXPECT_EQ(data.size(), r.first.size());
            EXPECT_TRUE(data == r.first);
        }
    }
    // nothing written: nothing out
    EXPECT_EQ("", s_StreamCompress("", CCompressStream::eGZipFile));
    // gzip defaults also read zlib data
    auto r = s_StreamDecompress(s_StreamCompress("zlib data", CCompressStream::eZip),
                                CCompressStream::eGZipFile);
    EXPECT_EQ("zlib data", r.first);
}

TEST(ZipStream, HostileInputEndsInAnError)
{
    vorn_test::CDiagCapture cap;
    std::string data = s_Text(50000);
    std::string gz = s_StreamCompress(data, CCompressStream::eGZipFile);
    std::string bz = s_StreamCompress(data, CCompressStream::eBZip2);
    std::string bad_crc = gz;
    // Seven from the end is the second byte of the stored CRC, so the data inflate fully and the
    // fault shows only at the trailer.
    bad_crc[bad_crc.size() - 7] ^= 0x40;
    struct SCase { const char* what; std::string data; CCompressStream::EMethod m; };
    const SCase cases[] = {
        { "gzip cut in the data", gz.substr(0, gz.size() / 2), CCompressStream::eGZipFile },
        { "gzip without trailer", gz.substr(0, gz.size() - 8), CCompressStream::eGZipFile },
        { "gzip cut trailer", gz.substr(0, gz.size() - 2), CCompressStream::eGZipFile },
        { "gzip wrong CRC", bad_crc, CCompressStream::eGZipFile },
        { "gzip header only", gz.substr(0, 10), CCompressStream::eGZipFile },
        { "not compressed", "plain text, not compressed", CCompressStream::eGZipFile },
        { "bzip2 cut short", bz.substr(0, bz.size() / 2), CCompressStream::eBZip2 },
        { "bzip2 last bytes missing", bz.substr(0, bz.size() - 4), CCompressStream::eBZip2 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole input at once and three bytes at a time have to end in the same way.
        for (size_t step : {size_t(1) << 20, size_t(3)}) {
            auto r = s_StreamDecompress(c.data, c.m, step);
            EXPECT_FALSE(r.second && r.first == data);
            EXPECT_FALSE(r.second);
        }
    }
    // concatenated members and trailing junk
    std::string two = s_StreamCompress("one ", CCompressStream::eGZipFile)
        + s_StreamCompress("two", CCompressStream::eGZipFile);
    // Five bytes at a time make the border between the members and the start of the junk fall
    // inside reads.
    auto r = s_StreamDecompress(two + "junk", CCompressStream::eGZipConcatenated, 5);
    EXPECT_EQ("one two", r.first);
    EXPECT_TRUE(r.second);
}

TEST(ZipStream, TransparentReadOfShortPlainText)
{
    // found by fuzzing: plain text too short for a header check stays in
    // the cache and is passed through at the end
    for (std::string text : {std::string("abc"), std::string("\x1f\x8b" "ab"), std::string(5000, 'p')}) {
        auto r = s_StreamDecompress(text, CCompressStream::eGZipFile, 1 << 20,
                                    ICompression::fTransparentRead);
        EXPECT_TRUE(r.second);
        EXPECT_EQ(text, r.first);
    }
}

TEST(ZipStream, MethodsAndStates)
{
    std::istringstream in("x");
    // An unsupported method leaves a stream in the bad state, while a value outside the
    // enumeration throws from the constructor.
    CDecompressIStream none(in, CCompressStream::eUnsupported);
    EXPECT_TRUE(none.bad());
    EXPECT_THROW(CDecompressIStream(in, CCompressStream::EMethod(6)), CCompressionException);
    std::istringstream in2("abc");
    CDecompressIStream t(in2, CCompressStream::eNone);
    char buf[4];
    // A read of zero bytes must consume nothing: the next one still gets all three.
    EXPECT_EQ(0u, t.Read(buf, 0));
    EXPECT_EQ(3u, t.Read(buf, 4));
}

TEST(Compression, UtilAndLevels)
{
    unsigned char b[4];
    CCompressionUtil::StoreUI4(b, 4294967295ul);
    EXPECT_EQ(0xFFFFFFFFu, CCompressionUtil::GetUI4(b));
    // One more than the largest 32-bit value is refused and not cut to zero. The literal needs an
    // unsigned long of 64 bits.
    EXPECT_THROW(CCompressionUtil::StoreUI4(b, 4294967296ul), CCoreException);
    EXPECT_THROW(CCompressionUtil::StoreUI4(0, 1), CCoreException);
    CCompressionUtil::StoreUI2(b, 0x1234);
    // The low byte comes first, whatever the byte order of the machine.
    EXPECT_EQ(0x34, b[0]);
    EXPECT_EQ(0x12, b[1]);
    EXPECT_THROW(CCompressionUtil::StoreUI2(b, 0x10000), CCoreException);

    // The value -1 is zlib's own code for its default level.
    EXPECT_EQ(-1, CZipCompression().GetLevel());
    EXPECT_EQ(8, CBZip2Compression().GetLevel());
    // Level 0 is raised to 1, the lowest block size bzip2 accepts.
    EXPECT_EQ(1, CBZip2Compression(0).GetLevel());
    // The libraries' own version texts parse ("1.0.8, 13-Jul-2019" included)
    EXPECT_EQ("zlib", CZipCompression().GetVersion().GetName());
    EXPECT_LE(1, CZipCompression().GetVersion().GetMajor());
    EXPECT_EQ("bzip2", CBZip2Compression().GetVersion().GetName());
    EXPECT_LE(0, CBZip2Compression().GetVersion().GetMinor());

    CTransparentProcessor p;
    p.Init();
    // A second Init without an End between them is refused.
    EXPECT_THROW(p.Init(), CCompressionException);
}

TEST(Compression, Files)
{
    const char* dir = getenv("TMPDIR");
    // The process id keeps test runs going on at the same time from sharing files; an unset or
    // empty TMPDIR falls back to /tmp.
    std::string base = std::string(dir && *dir ? dir : "/tmp") + "/vorn_zfile_"
        + std::to_string(getpid());
    std::string src = base + "_data.txt", gz = base + ".gz", back = base + "_back";
    std::string data = s_Text(70000);
    // The temporary stream is closed at the end of this statement, so the data are in the file
    // before CompressFile opens it.
    std::ofstream(src, std::ios::binary) << data;

    CZipCompression z;
    ASSERT_TRUE(z.CompressFile(src, gz));
    ASSERT_TRUE(z.DecompressFile(gz, back));
    std::ifstream bi(back, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string got((std::istreambuf_iterator<char>(bi)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(data == got);
    {
        CZipCompressionFile f(gz, CCompressionFile::eReadMode);
        CZipCompression::SFileInfo info;
        std::ifstream raw(gz, std::ios::binary);
        char hdr[64];
        raw.read(hdr, sizeof(hdr));
        // A header longer than 10 bytes shows that optional fields were written; the check below
        // finds the source's name there, without its directory.
        ASSERT_GT(CZipCompression::CheckGZipHeader(hdr, 64, &info), 10u);
        EXPECT_EQ(std::string("vorn_zfile_") + std::to_string(getpid()) + "_data.txt", info.name);
        char c;
        EXPECT_THROW(f.Write(&c, 1), CCompressionException);
    }

    CBZip2Compression b;
    // The bzip2 output replaces the gzip file made above, so the name gz no longer tells the
    // format.
    ASSERT_TRUE(b.CompressFile(src, gz));
    ASSERT_TRUE(b.DecompressFile(gz, back));
    vorn_test::CDiagCapture cap;
    EXPECT_FALSE(b.DecompressFile(src, back));   // not bzip2
    EXPECT_THROW(CZipCompressionFile("/nonexistent/dir/x.gz", CCompressionFile::eWriteMode),
                 CCompressionException);
    for (const std::string& f : {src, gz, back}) unlink(f.c_str());
}

TEST(Compression, DecompressIntoDirAndMemberScan)
{
    const char* dir = getenv("TMPDIR");
    std::string base = std::string(dir && *dir ? dir : "/tmp") + "/vorn_zdir_"
        + std::to_string(getpid());
    mkdir(base.c_str(), 0700);
    std::string src = base + "/x.txt", gz = base + "/x.txt.gz", out = base + "/out";
    mkdir(out.c_str(), 0700);
    std::ofstream(src, std::ios::binary) << "payload";
    CZipCompression z;
    ASSERT_TRUE(z.CompressFile(src, gz));
    // The result has to appear in out as x.txt, the archive's name without .gz.
    ASSERT_TRUE(z.DecompressFileIntoDir(gz, out));
    std::ifstream back(out + "/x.txt", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ("payload", got);

    // Records each reported pair, the member's offset in the compressed file and the count of
    // uncompressed bytes before it, and lets the scan go on.
    struct SHandler : IChunkHandler {
        std::vector<std::pair<std::uint64_t, std::uint64_t> > at;
        EAction OnChunk(std::uint64_t raw, std::uint64_t data) override
        {
            at.push_back({raw, data});
            return eContinue;
        }
    };
    std::string one = s_Compress("first", ICompression::fWriteGZipFormat);
    std::string two = one + s_Compress("second!", ICompression::fWriteGZipFormat);
    std::istringstream in(two);
    SHandler h;
    g_GZip_ScanForChunks(in, h);
    ASSERT_EQ(2u, h.at.size());
    EXPECT_EQ(0u, h.at[0].first);
    // The second member starts where the first one ends, after the 5 data bytes of "first".
    EXPECT_EQ(one.size(), h.at[1].first);
    EXPECT_EQ(5u, h.at[1].second);
    std::istringstream junk(one + "not gzip");
    SHandler h2;
    // The scan throws on bytes that start no member, whereas DecompressBuffer ignores them after a
    // complete one.
    EXPECT_THROW(g_GZip_ScanForChunks(junk, h2), CCompressionException);
    std::string cmd = "rm -rf '" + base + "'";
    EXPECT_EQ(0, system(cmd.c_str()));
}

TEST(BZip2Buffer, RoundTripAndErrors)
{
    vorn_test::CDiagCapture cap;
    std::string data = s_Text(20000);
    CBZip2Compression b;
    // The 1000 spare bytes leave room for bzip2's own overhead should the data not shrink.
    std::string out(data.size() + 1000, '\0');
    size_t n = 0;
    ASSERT_TRUE(b.CompressBuffer(data.data(), data.size(), &out[0], out.size(), &n));
    std::string z = out.substr(0, n);
    std::string back(data.size(), '\0');
    ASSERT_TRUE(b.DecompressBuffer(z.data(), z.size(), &back[0], back.size(), &n));
    EXPECT_EQ(data, back.substr(0, n));
    // Half the stream, then a destination of 100 bytes, then data without the bzip2 signature:
    // each must fail, and the last one gives -5, bzip2's code for a wrong signature.
    EXPECT_FALSE(b.DecompressBuffer(z.data(), z.size() / 2, &back[0], back.size(), &n));
    EXPECT_FALSE(b.DecompressBuffer(z.data(), z.size(), &back[0], 100, &n));
    EXPECT_FALSE(b.DecompressBuffer("plain", 5, &back[0], back.size(), &n));
    EXPECT_EQ(-5, b.GetErrorCode());
    b.SetFlags(ICompression::fTransparentRead);
    // The input that just failed is copied unchanged once fTransparentRead is set, by the same
    // object.
    ASSERT_TRUE(b.DecompressBuffer("plain", 5, &back[0], back.size(), &n));
    EXPECT_EQ("plain", back.substr(0, n));
}
