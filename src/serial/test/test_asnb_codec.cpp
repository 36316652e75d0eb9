// Octet-level pieces of the binary encoding against byte vectors worked
// out by hand: lengths, long tag numbers, integer contents, REAL text,
// identifier names.

#include "asnb_codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace vorn;
using namespace vorn::asnb;

namespace {

// Checks the octet encoders, the integer decoders and the tag names against tables worked out by
// hand. Each encoder fills a buffer of the caller and returns the number of octets or characters
// used; for octets, Hex turns that part into text to compare with the table. The integer round
// trip decodes the same buffer again, while the limits test uses Unhex to feed the decoders
// contents that the encoders need not produce.
std::string Hex(const Uint1* p, size_t n)
{
    std::string s;
    // Four characters hold a space, two digits and the terminating null. The first octet gets no
    // space, so 82 and 01 become "82 01".
    char b[4];
    for (size_t i = 0;  i < n;  ++i) {
        std::snprintf(b, sizeof(b), i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string Unhex(const std::string& hex, std::vector<Uint1>& out)
{
    out.clear();
    // Each step covers two digits and a separator. For "01 2C", of size 5, i takes 0 and 3; the
    // test on i + 1 admits the last pair, which has no separator, and yields nothing for empty
    // text.
    for (size_t i = 0;  i + 1 < hex.size();  i += 3) {
        out.push_back(Uint1(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return hex;
}

} // namespace

TEST(AsnbCodec, Lengths)
{
    // Lengths up to 127 take one octet. From 128 on, the first octet is 80 plus the number of
    // length octets that follow, so 256 becomes 82 01 00.
    struct { Uint8 length; const char* octets; } cases[] = {
        {0, "00"}, {127, "7F"}, {128, "81 80"}, {255, "81 FF"},
        {256, "82 01 00"}, {65535, "82 FF FF"}, {65536, "83 01 00 00"},
        {16777215, "83 FF FF FF"}, {16777216, "84 01 00 00 00"},
        {0x0100000000ULL, "85 01 00 00 00 00"},
        {0xFFFFFFFFFFFFFFFFULL, "88 FF FF FF FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        // The longest form is one count octet and eight length octets.
        Uint1 buf[9];
        size_t n = EncodeLength(c.length, buf);
        EXPECT_EQ(Hex(buf, n), c.octets) << c.length;
    }
}

TEST(AsnbCodec, LongTagNumbers)
{
    // the octets after the first one (class | constructed | 1F)
    struct { Int4 tag; const char* octets; } cases[] = {
        {31, "1F"}, {127, "7F"}, {128, "81 00"}, {200, "81 48"},
        {16384, "81 80 00"}, {2147483647, "87 FF FF FF 7F"},
    };
    for (const auto& c : cases) {
        // Each octet carries seven bits of the number, highest group first, with the top bit set
        // on every octet but the last: 200 is 1 * 128 + 72, hence 81 48. Five octets suffice for a
        // positive Int4.
        Uint1 buf[5];
        size_t n = EncodeLongTagNumber(c.tag, buf);
        EXPECT_EQ(Hex(buf, n), c.octets) << c.tag;
    }
}

TEST(AsnbCodec, IntegerContentsRoundTrip)
{
    // Contents are the shortest two's complement form. 128 needs a leading 00 because 80 alone
    // means -128, and -129 needs FF 7F because 7F alone means 127.
    struct { Int8 value; const char* octets; } signedCases[] = {
        {0, "00"}, {5, "05"}, {127, "7F"}, {128, "00 80"}, {300, "01 2C"},
        {-1, "FF"}, {-128, "80"}, {-129, "FF 7F"}, {32767, "7F FF"},
        {-32768, "80 00"}, {2147483647, "7F FF FF FF"},
        {-2147483647LL - 1, "80 00 00 00"},
        {INT64_MAX, "7F FF FF FF FF FF FF FF"},
        {INT64_MIN, "80 00 00 00 00 00 00 00"},
    };
    for (const auto& c : signedCases) {
        Uint1 buf[9];
        size_t n = EncodeSigned(c.value, buf);
        EXPECT_EQ(Hex(buf, n), c.octets) << c.value;
        Int8 back = 0;
        ASSERT_EQ(DecodeSigned(buf, n, 8, back), eDecodeOk);
        EXPECT_EQ(back, c.value);
    }
    struct { Uint8 value; const char* octets; } unsignedCases[] = {
        {0, "00"}, {255, "00 FF"}, {0xFFFFFFFFULL, "00 FF FF FF FF"},
        {0x7FFFFFFFFFFFFFFFULL, "7F FF FF FF FF FF FF FF"},
        {0xFFFFFFFFFFFFFFFFULL, "00 FF FF FF FF FF FF FF FF"},
    };
    for (const auto& c : unsignedCases) {
        // An unsigned value with its top bit set gets a leading 00 to stay positive, so the
        // largest one needs nine octets.
        Uint1 buf[9];
        size_t n = EncodeUnsigned(c.value, buf);
        EXPECT_EQ(Hex(buf, n), c.octets) << c.value;
        Uint8 back = 0;
        ASSERT_EQ(DecodeUnsigned(buf, n, 8, back), eDecodeOk);
        EXPECT_EQ(back, c.value);
    }
}

TEST(AsnbCodec, IntegerDecodingLimits)
{
    // Signed results are stored as Uint8 so that one table serves both decoders. At width 4, 00 80
    // 00 00 00 is 2147483648, which fits the unsigned target but overflows the signed one. The
    // unsigned decoder takes a lone FF as 255, yet reports overflow for 80 00 00 00, where the top
    // bit is set and the width is already full.
    struct {
        const char* octets; size_t width; bool isSigned;
        EDecodeResult result; Uint8 value;
    } cases[] = {
        // sign extension beyond the target's width
        {"00 00 00 00 05", 4, true,  eDecodeOk, 5},
        {"FF FF FF FF FB", 4, true,  eDecodeOk, Uint8(Int8(-5))},
        {"01 00 00 00 00", 4, true,  eDecodeOverflow, 0},
        {"00 80 00 00 00", 4, true,  eDecodeOverflow, 0},
        {"FF 7F FF FF FF", 4, true,  eDecodeOverflow, 0},
        {"00 80 00 00 00", 4, false, eDecodeOk, 0x80000000ULL},
        {"80 00 00 00",    4, false, eDecodeOverflow, 0},
        {"01 00 00 00 00", 4, false, eDecodeOverflow, 0},
        {"FF",             4, false, eDecodeOk, 255},
        {"FF",             4, true,  eDecodeOk, Uint8(Int8(-1))},
        {"00 FF FF FF FF FF FF FF FF", 8, false, eDecodeOk, ~Uint8(0)},
        {"",               4, true,  eDecodeZeroLength, 0},
        {"",               8, false, eDecodeZeroLength, 0},
    };
    for (const auto& c : cases) {
        std::vector<Uint1> v;
        Unhex(c.octets, v);
        v.push_back(0);  // keeps data() valid for the empty case
        if (c.isSigned) {
            Int8 got = 0;
            // The size less one leaves out the padding octet, so the empty case really passes
            // length 0.
            EXPECT_EQ(DecodeSigned(v.data(), v.size() - 1, c.width, got), c.result)
                << c.octets;
            // The value column counts only on success; its 0 in failing rows says nothing about
            // what the decoder leaves in the output.
            if (c.result == eDecodeOk) {
                EXPECT_EQ(Uint8(got), c.value) << c.octets;
            }
        } else {
            Uint8 got = 0;
            EXPECT_EQ(DecodeUnsigned(v.data(), v.size() - 1, c.width, got), c.result)
                << c.octets;
            if (c.result == eDecodeOk) {
                EXPECT_EQ(got, c.value) << c.octets;
            }
        }
    }
}

TEST(AsnbCodec, RealText)
{
    // The third computed as a float is asked for 6 digits, since more would show the float's
    // rounding error.
    struct { double value; int digits; const char* text; } cases[] = {
        {1.5, 15, "1.5"}, {0, 15, "0"}, {100, 15, "100"}, {1e20, 15, "1e+20"},
        {-2.25, 15, "-2.25"}, {0.1, 15, "0.1"}, {1e-5, 15, "1e-05"},
        {1.0 / 3, 15, "0.333333333333333"}, {double(1.0f / 3), 6, "0.333333"},
    };
    // Both settings of the flag must give the same text, including the exponent form with a sign
    // and two digits.
    for (bool fast : {true, false}) {
        for (const auto& c : cases) {
            char buf[80];
            size_t n = FormatReal(c.value, c.digits, fast, buf);
            EXPECT_EQ(std::string(buf, n), c.text) << c.value << " fast " << fast;
        }
    }
}

TEST(AsnbCodec, TagNames)
{
    // The top two bits give the class, the next one the constructed flag and the low five the
    // number: A1 is 10 1 00001, context-specific, constructed, number 1.
    struct { Uint1 byte; const char* text; } cases[] = {
        {0x30, "constructed/Sequence (48)"},
        {0xA1, "contextspecific/constructed/1 (161)"},
        {0x5E, "application/30 (94)"},
        {0x1F, "unknown (31)"},
        {0xC3, "private/3 (195)"},
        {0x0C, "UTF8String (12)"},
        {0x1A, "VisibleString (26)"},
        {0x0B, "unknown (11)"},
        {0x00, "None (0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TagToString(c.byte), c.text);
    }
}
