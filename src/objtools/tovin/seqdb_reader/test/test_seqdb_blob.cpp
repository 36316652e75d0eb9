// Blob encodings against hand-worked bytes, its bounds and its two modes.

#include "seqdb_test_util.hpp"

#include <objtools/tovin/seqdb_reader/seqdbblob.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using namespace std::string_literals;

namespace {

// Checks the blob's encodings from both sides: what a write leaves in the buffer is compared with
// bytes given in tables, then read back, so a mistake shared by writer and reader still shows.
// Calls without an offset work at a read or write cursor, while calls given an offset leave that
// cursor alone. Failing reads go through ReaderError, which hands back the exception's code and
// message, and the cursor is checked again after them.
std::string s_Bytes(const CTovinDbBlob& blob)
{
    return std::string(blob.Str().data(), blob.Str().size());
}

const std::string kEnd = "CTovinDbBlob::x_ReadRaw: hit end of data";

}  // namespace

// The integer is stored as sign and magnitude, high bits first. The last byte holds six bits plus
// the sign bit 0x40, and the bytes before it hold seven bits under a set top bit. So 200 = 3 * 64
// + 8 gives 83 08, and -300, with 300 = 4 * 64 + 44, gives 84 6c.
TEST(TovinDbBlob, VarIntBytes)
{
    const struct {
        Int8        value;
        std::string bytes;
    } cases[] = {
        {0, "\x00"s},
        {63, "\x3f"s},
        {64, "\x81\x00"s},
        {200, "\x83\x08"s},
        {-1, "\x41"s},
        {-64, "\x81\x40"s},
        {-300, "\x84\x6c"s},
        {8191, "\xff\x3f"s},
        {8192, "\x81\x80\x00"s},
        {2147483647, "\x8f\xff\xff\xff\x3f"s},
        {-8191, "\xff\x7f"s},
        {std::numeric_limits<Int8>::max(), ""s},
        {std::numeric_limits<Int8>::min() + 1, ""s},
    };
    // The table stops at min() + 1 because the magnitude of min() itself does not fit an Int8.
    for (const auto& c : cases) {
        CTovinDbBlob blob;
        const int end = blob.WriteVarInt(c.value);
        // Extreme values: the round trip alone.
        if (!c.bytes.empty()) {
            EXPECT_EQ(c.bytes, s_Bytes(blob)) << c.value;
        }
        EXPECT_EQ(CTovinDbBlob::VarIntSize(c.value), blob.Size()) << c.value;
        EXPECT_EQ(blob.Size(), end);
        EXPECT_EQ(c.value, blob.ReadVarInt()) << c.value;
        EXPECT_EQ(blob.Size(), blob.GetReadOffset());
        // The explicit-offset form answers the offset after the integer.
        CTovinDbBlob at;
        EXPECT_EQ(3 + CTovinDbBlob::VarIntSize(c.value), at.WriteVarInt(c.value, 3)) << c.value;
        EXPECT_EQ(c.value, at.ReadVarInt(3));
        // A write at a given offset does not count as an append, so the next plain write would
        // still start at 0.
        EXPECT_EQ(0, at.GetWriteOffset());
    }
    // The first pair needs make_pair because the braced ones carry no type from which the list
    // could be deduced.
    for (auto s : {std::make_pair(63, 1), {64, 2}, {-8191, 2}, {8192, 3}})
        EXPECT_EQ(s.second, CTovinDbBlob::VarIntSize(s.first)) << s.first;

    // A clear top bit makes 0x7f the last byte: sign bit set, 63 in the low six bits.
    CTovinDbBlob seven(CTempString("\x7f", 1), false);
    EXPECT_EQ(-63, seven.ReadVarInt());
    // The set top bit of 0x81 promises another byte that is not there, and the read cursor must
    // not have moved when the read throws.
    CTovinDbBlob cut(CTempString("\x81", 1), false);
    EXPECT_EQ("CTovinDbBlob::ReadVarInt: eof while reading integer.",
              ReaderError([&] { cut.ReadVarInt(); }).second);
    EXPECT_EQ(0, cut.GetReadOffset());
}

TEST(TovinDbBlob, FixedWidthAndBounds)
{
    CTovinDbBlob empty;
    EXPECT_EQ(0, empty.Size());
    EXPECT_TRUE(empty.Str().empty());
    EXPECT_NE(nullptr, empty.Str().data());
    EXPECT_EQ(kEnd, ReaderError([&] { empty.ReadInt1(); }).second);
    EXPECT_EQ(kEnd, ReaderError([&] { empty.ReadInt8(); }).second);
    EXPECT_NE(nullptr, empty.ReadRaw(0));

    // The length is passed because the bytes start with NULs, which would end a plain literal at
    // once.
    const std::string bytes("\x00\x00\x01\x02\xff\xfe\x80", 7);
    CTovinDbBlob blob(bytes, false);
    EXPECT_EQ(258, blob.ReadInt4());
    EXPECT_EQ(-2, blob.ReadInt2());
    EXPECT_EQ(-128, blob.ReadInt1());
    EXPECT_EQ(7, blob.GetReadOffset());
    EXPECT_EQ(kEnd, ReaderError([&] { blob.ReadInt1(); }).second);
    EXPECT_EQ(7, blob.GetReadOffset());
    EXPECT_EQ(kEnd, ReaderError([&] { blob.ReadInt4(-1); }).second);
    // Three bytes remain from offset 4: too few for four, enough for the two-byte read below.
    EXPECT_EQ(kEnd, ReaderError([&] { blob.ReadInt4(4); }).second);
    EXPECT_EQ(-2, blob.ReadInt2(4));

    CTovinDbBlob le, be;
    le.WriteInt4_LE(258);
    be.WriteInt4(258);
    EXPECT_EQ(std::string("\x02\x01\x00\x00", 4), s_Bytes(le));
    EXPECT_EQ(std::string("\x00\x00\x01\x02", 4), s_Bytes(be));
    be.WriteInt8(-2);
    EXPECT_EQ(-2, be.ReadInt8(4));
}

TEST(TovinDbBlob, WritesAtOffsetsAndCopyOnWrite)
{
    CTovinDbBlob blob;
    // Writing past the end fills the gap with zeros, here ten of them, and leaves the write cursor
    // at 0.
    blob.WriteRaw("abc", 3, 10);
    EXPECT_EQ(std::string(10, '\0') + "abc", s_Bytes(blob));
    EXPECT_EQ(0, blob.GetWriteOffset());

    CTovinDbBlob five(CTempString("12345"), true);
    five.WriteRaw("x", 1, 2);
    EXPECT_EQ("12x45", s_Bytes(five));

    // Writing into referred bytes copies them first and lets the lifetime go.
    const std::string span = "referred";
    CRef<CObject> life(new CObject);
    CTovinDbBlob ref;
    ref.ReferTo(span, life);
    // The blob now holds a second reference, which keeps the owner of the bytes alive while the
    // blob points into them.
    EXPECT_FALSE(life->ReferencedOnlyOnce());
    ref.WriteInt1('R', 0);
    EXPECT_EQ("Referred", s_Bytes(ref));
    EXPECT_EQ("referred", span);
    EXPECT_TRUE(life->ReferencedOnlyOnce());

    // Re-pointing keeps the cursors.
    const std::string longer(40, 'z');
    CTovinDbBlob cursor(CTempString(longer.data(), 32), false);
    // Reading all 32 bytes puts the cursor at the old end, so 8 of the 40 new bytes lie ahead of
    // it.
    cursor.ReadRaw(32);
    cursor.ReferTo(longer);
    EXPECT_EQ(32, cursor.GetReadOffset());
    EXPECT_EQ(40, cursor.Size());
}

TEST(TovinDbBlob, StringsAndPadding)
{
    // The literals are split after \x03 because a, b and c are hex digits and would be taken into
    // the escape.
    const struct {
        CTovinDbBlob::EStringFormat fmt;
        std::string                 bytes;
    } strings[] = {
        {CTovinDbBlob::eStringLengthVar, std::string("\x03" "abc", 4)},
        {CTovinDbBlob::eStringLength4, std::string("\x00\x00\x00\x03" "abc", 7)},
        {CTovinDbBlob::eStringNulTerminated, std::string("abc\x00", 4)},
        {CTovinDbBlob::eStringRaw, "abc"},
    };
    for (const auto& c : strings) {
        CTovinDbBlob blob;
        EXPECT_EQ(static_cast<int>(c.bytes.size()), blob.WriteString("abc", c.fmt)) << c.fmt;
        EXPECT_EQ(c.bytes, s_Bytes(blob)) << c.fmt;
        const CTempString back = blob.ReadString(c.fmt);
        // The raw format stores neither length nor terminator, so reading it back gives an empty
        // string and does not advance.
        EXPECT_EQ(c.fmt == CTovinDbBlob::eStringRaw ? "" : "abc", std::string(back)) << c.fmt;
        EXPECT_EQ(c.fmt == CTovinDbBlob::eStringRaw ? 0 : blob.Size(), blob.GetReadOffset());
    }
    CTovinDbBlob open(CTempString("abc"), false);
    EXPECT_EQ("CTovinDbBlob::ReadString: Unterminated string.",
              ReaderError([&] { open.ReadString(CTovinDbBlob::eStringNulTerminated); }).second);

    // Padding runs to the next multiple of 8. From 13 that is 3 bytes; at 16 ePadHash adds
    // nothing, but ePadHashNul must still write its NUL and so fills a further 8.
    const struct {
        int                    cursor;
        CTovinDbBlob::EPadding fmt;
        std::string            pad;
    } pads[] = {
        {13, CTovinDbBlob::ePadHash, "###"},
        {13, CTovinDbBlob::ePadHashNul, std::string("##\0", 3)},
        {16, CTovinDbBlob::ePadHash, ""},
        {16, CTovinDbBlob::ePadHashNul, std::string("#######\0", 8)},
    };
    for (const auto& c : pads) {
        CTovinDbBlob blob;
        blob.WriteRaw(std::string(static_cast<size_t>(c.cursor), 'x').data(), c.cursor);
        blob.WritePadBytes(8, c.fmt);
        EXPECT_EQ(c.pad, s_Bytes(blob).substr(static_cast<size_t>(c.cursor))) << c.cursor;
    }
    const std::string good = std::string(13, 'x') + "###", bad = std::string(13, 'x') + "##x";
    CTovinDbBlob skip(good, false);
    skip.SeekRead(13);
    skip.SkipPadBytes(8, CTovinDbBlob::ePadHash);
    EXPECT_EQ(16, skip.GetReadOffset());
    CTovinDbBlob wrong(bad, false);
    wrong.SeekRead(13);
    const auto err = ReaderError([&] { wrong.SkipPadBytes(8, CTovinDbBlob::ePadHash); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_EQ(0u, err.second.find("Validation failed: [tmp[i] == '#'] at ")) << err.second;
}
