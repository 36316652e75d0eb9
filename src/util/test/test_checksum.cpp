/*
 * Compares checksums and MD5 digests with published values, and then with each other when the same
 * bytes arrive by different routes. Repeatable data from s_Data lets a sum made in one call serve
 * as the reference for sums built from pieces, streams, files and a stream writer. The text forms
 * are checked down to letter case and line counts. Failed reads must leave a running sum as it
 * was, and a finished MD5 object must refuse more input.
 */
#include <util/checksum.hpp>
#include <util/md5.hpp>
#include <util/util_exception.hpp>

#include "util_test_files.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

namespace {
typedef CChecksum C;

// A linear congruential sequence gives the same bytes on each run. With 32-bit unsigned arithmetic
// the first step from 3 is 3310558080; shifted right by 21 that is 1578, whose low byte is 42, so
// the data starts with '*'.
std::string s_Data(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 3;
    for (char& c : s) { x = x * 1103515245 + 12345; c = char(x >> 21); }
    return s;
}
} // namespace

TEST(Checksum, PublishedCheckValues)
{
    // the standard check input "123456789"
    struct SCase { C::EMethod m; std::uint32_t value; };
    // The two reflected CRC-32 rows are bitwise complements: 0xCBF43926 inverted is 0x340BC6D9.
    // The raw form leaves out the final inversion.
    const SCase cases[] = {
        { C::eCRC32,             0x89A1897F },
        { C::eCRC32Reflected,    0xCBF43926 },
        { C::eCRC32ReflectedRaw, 0x340BC6D9 },
        { C::eAdler32,           0x091E01DE },
        { C::eCRC32Cksum,        0x377A6011 },
        { C::eCRC32C,            0xE3069283 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.m));
        C sum(c.m);
        sum.AddBytes("123456789", 9);
        EXPECT_EQ(c.value, sum.GetChecksum());
    }
    // With no method chosen there is no sum at all: its size is 0 and its text is empty.
    C none(C::eNone);
    EXPECT_EQ(0u, none.GetChecksumSize());
    EXPECT_EQ("", none.GetHexSum());
    // RFC 1950's example of Adler-32
    C adler(C::eAdler32);
    adler.AddBytes("Wikipedia", 9);
    EXPECT_EQ(0x11E60398u, adler.GetChecksum());
    // POSIX cksum of the empty input
    EXPECT_EQ(0xFFFFFFFFu, C(C::eCRC32Cksum).GetChecksum());
}

TEST(Checksum, PiecesAndAlignmentDoNotMatter)
{
    std::string data = s_Data(20000);
    for (C::EMethod m : {C::eCRC32, C::eCRC32Reflected, C::eCRC32ReflectedRaw, C::eMD5,
                         C::eAdler32, C::eCRC32Cksum, C::eCRC32C}) {
        SCOPED_TRACE(int(m));
        C whole(m);
        whole.AddBytes(data.data(), data.size());
        for (size_t step : {1u, 3u, 7u, 8u, 13u, 4096u}) {
            C parts(m);
            // The first byte goes in alone, so the later pieces start at offsets 1, 1 + step and
            // so on, away from word boundaries. The last piece is cut to what is left: with step
            // 4096 it starts at 16385 and has 3615 bytes.
            for (size_t i = 1; i < data.size(); i += step) {     // odd start
                if (i == 1) parts.AddBytes(data.data(), 1);
                parts.AddBytes(data.data() + i, std::min(step, data.size() - i));
            }
            // The text form is compared because the list includes MD5, whose 16 bytes do not fit
            // the 32-bit value.
            EXPECT_EQ(whole.GetHexSum(), parts.GetHexSum()) << step;
        }
    }
}

TEST(Checksum, HardwareCRC32CMatchesTheTable)
{
    std::string data = s_Data(1000);
    // Offsets 0 to 8 cover each alignment within an eight-byte word and the first one again. The
    // furthest byte read is at 507, well inside the 1000 bytes.
    for (size_t off = 0; off < 9; ++off) {
        for (size_t len : {0u, 1u, 5u, 8u, 17u, 500u}) {
            C hw(C::eCRC32C);
            hw.AddBytes(data.data() + off, len);
            // The reference function works on the bare register, so the caller supplies the
            // all-ones start and inverts the result. For length 0 this gives ~0xFFFFFFFF, which is
            // 0.
            EXPECT_EQ(~C::CRC32C_Reference(0xFFFFFFFFu, data.data() + off, len),
                      hw.GetChecksum());
        }
    }
}

TEST(Checksum, TextForms)
{
    C sum(C::eCRC32Reflected);
    sum.AddBytes("123456789", 9);
    EXPECT_EQ("CBF43926", sum.GetHexSum());
    std::ostringstream data;
    // WriteChecksumData prints the digits in lower case, while GetHexSum gives them in upper case.
    sum.WriteChecksumData(data);
    EXPECT_EQ("CRC32: cbf43926", data.str());

    C lines(C::eCRC32);
    lines.AddTextLine("abc");
    lines.AddTextLine("de");
    EXPECT_EQ(2u, lines.GetLineCount());
    // The count is 3 + 2: line ends are not counted as characters.
    EXPECT_EQ(5u, lines.GetCharCount());
    std::ostringstream full;
    lines.WriteChecksum(full);
    std::string text = full.str();
    EXPECT_EQ(0u, text.find("/* Original file checksum: lines: 2, chars: 5, CRC32: "));
    // The length leaves out the last character written, so the line is passed without its line
    // feed. One character less cuts into the line itself and it no longer matches.
    EXPECT_TRUE(lines.ValidChecksumLineLong(text.data(), text.size() - 1));
    EXPECT_FALSE(lines.ValidChecksumLineLong(text.data(), text.size() - 2));

    // lines fold their line feed but cksum counts only the bytes
    C ck(C::eCRC32Cksum);
    ck.AddTextLine("abc");
    C ref(C::eCRC32Cksum);
    ref.AddBytes("abc\n", 4);
    EXPECT_NE(ref.GetChecksum(), ck.GetChecksum());

    C restart(C::eAdler32);
    restart.AddBytes("x", 1);
    restart.Reset();
    EXPECT_EQ(C::eAdler32, restart.GetMethod());
    // Adler-32 starts from 1, not 0, so a reset that merely cleared the value would be wrong. The
    // method survives the reset.
    EXPECT_EQ(1u, restart.GetChecksum());
}

TEST(Checksum, StreamsAndFiles)
{
    std::string data = s_Data(30000);
    C direct(C::eCRC32);
    direct.AddBytes(data.data(), data.size());

    std::istringstream in(data);
    C s(C::eCRC32);
    s.AddStream(in);
    EXPECT_EQ(direct.GetChecksum(), s.GetChecksum());
    s.AddStream(in);                       // at end: nothing changes
    EXPECT_EQ(direct.GetChecksum(), s.GetChecksum());
    std::istringstream bad("x");
    // A stream that has already failed is an error, unlike the one above that has merely run out
    // of data.
    bad.setstate(std::ios::failbit);
    EXPECT_THROW(s.AddStream(bad), CChecksumException);

    vorn_test::CTempFile f(data);
    C fc(C::eCRC32);
    fc.AddFile(f.Name());
    EXPECT_EQ(direct.GetChecksum(), fc.GetChecksum());
    EXPECT_EQ(direct.GetChecksum(), ComputeFileCRC32(f.Name()));
    try {
        fc.AddFile("/nonexistent/file");
        FAIL();
    } catch (CChecksumException& e) {
        EXPECT_EQ(CChecksumException::eFileError, e.GetErrCode());
    }
    // The failed AddFile must not have touched the sum gathered before it.
    EXPECT_EQ(direct.GetChecksum(), fc.GetChecksum());

    CChecksumStreamWriter w(C::eCRC32);
    size_t n = 0;
    EXPECT_EQ(eRW_Success, w.Write(data.data(), data.size(), &n));
    EXPECT_EQ(data.size(), n);
    EXPECT_EQ(direct.GetChecksum(), w.GetChecksum().GetChecksum());
}

TEST(Checksum, PrintTablesStartsWithTheForwardTable)
{
    std::ostringstream out;
    C::PrintTables(out);
    std::string s = out.str();
    // A find result of 0 means the output begins with this text, which pins the layout as well as
    // the first table row.
    EXPECT_EQ(0u, s.find("static const TCRC32Table s_CRC32TableForward[8] = {\n  {\n"
                         "    0x00000000, 0x04c11db7, 0x09823b6e, 0x0d4326d9,\n"));
    EXPECT_NE(std::string::npos, s.find("s_CRC32CTableReverse[8]"));
}

TEST(MD5, PublishedVectors)
{
    // RFC 1321, appendix A.5
    struct SCase { std::string in; const char* digest; };
    // The last input has 80 digits, more than one 64-byte block, so it also checks the carry from
    // block to block.
    const SCase cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const SCase& c : cases) {
        CMD5 m;
        m.Update(c.in.data(), c.in.size());
        EXPECT_EQ(c.digest, m.GetHexSum()) << c.in;
    }
    // one- and two-block padding, split anywhere
    for (size_t len : {55u, 56u, 63u, 64u, 65u}) {
        std::string s = s_Data(len);
        CMD5 whole, parts;
        whole.Update(s.data(), s.size());
        for (size_t i = 0; i < len; i += 5) {
            parts.Update(s.data() + i, std::min<size_t>(5, len - i));
        }
        EXPECT_EQ(whole.GetHexSum(), parts.GetHexSum()) << len;
    }
    CMD5 done;
    unsigned char d1[16], d2[16];
    // Finalizing twice must give the same digest, so the second call may not pad and hash again.
    // Update is refused from then on.
    done.Finalize(d1);
    done.Finalize(d2);
    EXPECT_EQ(0, memcmp(d1, d2, 16));
    EXPECT_THROW(done.Update("x", 1), CUtilException);

    C sum(C::eMD5);
    sum.AddBytes("abc", 3);
    EXPECT_EQ(16u, sum.GetChecksumSize());
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", sum.GetHexSum());
}
