// Byte counts with unit letters, read and written.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>

#include <gtest/gtest.h>

#include <cerrno>

using namespace vorn;

namespace {

typedef NStr::TStringToNumFlags TFlags;

// One reading case. With err 0 the result must equal value, and pos is not looked at. Otherwise
// value is not looked at: the throwing mode must report pos, and the no-throw mode must return 0.
struct SSizeCase {
    const char* text;
    TFlags      flags;
    Uint8       value;
    int         err;        // 0, EINVAL or ERANGE
    size_t      pos;
};

// Runs one reading case in the throwing and the no-throw mode.
template <class TConv>
void CheckRead(const SSizeCase& c, const char* type, const char* detail,
               TConv conv)
{
    SCOPED_TRACE(string("text '") + c.text + "' flags "
                 + NStr::IntToString(c.flags, 0, 16));
    if (c.err == 0) {
        // A stale error is planted first, so the check below proves that a successful conversion
        // clears errno.
        errno = EINVAL;
        EXPECT_EQ(conv(c.text, c.flags), c.value);
        EXPECT_EQ(errno, 0);
        return;
    }
    // The expected message is built once and used for both modes, since the exception and the
    // stored error must carry the same text.
    string msg = string("Cannot convert string '") + c.text + "' to " + type;
    if (*detail) {
        msg += string(", ") + detail;
    }
    try {
        conv(c.text, c.flags);
        // Reached only when conv returned although the case expects an error.
        ADD_FAILURE() << "no exception";
    } catch (const CStringException& e) {
        EXPECT_EQ(e.GetErrCode(), CStringException::eConvert);
        EXPECT_EQ(e.GetMsg(), msg);
        EXPECT_EQ(e.GetPos(), c.pos);
    }
    // With fS2N_NoThrow the failure shows in three places: the result 0, errno, and the last
    // CVornError. A zero alone is ambiguous, because "0.0004K" also reads as 0.
    EXPECT_EQ(conv(c.text, c.flags | NStr::fS2N_NoThrow), 0u);
    EXPECT_EQ(errno, c.err);
    EXPECT_EQ(CVornError::GetLast()->Code(), c.err);
    EXPECT_EQ(CVornError::GetLast()->Extra(), msg);
}

TEST(DataSize, Read)
{
    const TFlags kBin    = NStr::fS2N_SizeBinary;
    const TFlags kCommas = NStr::fS2N_Commas;
    const TFlags kAny    = NStr::fS2N_LeadingAny;
    // Fractions are scaled by the unit and then rounded, halves upwards: "0.0005K" is 0.5 and
    // gives 1, "0.0004K" is 0.4 and gives 0. A comma must stand between digits of the whole part,
    // and the error position is that of the offending comma. "16EiB" is 2^64, one more than fits.
    // A range error's position can lie past the end of the text: "19E" has three characters but
    // reports 19.
    const SSizeCase cases[] = {
        { "1K",         0,       1000, 0, 0 },
        { "1K",         kBin,    1024, 0, 0 },
        { "1KiB",       0,       1024, 0, 0 },
        { "1kib",       0,       1024, 0, 0 },
        { "1Ki",        0,       0, EINVAL, 2 },     // "i" without "B"
        { "1.5K",       0,       1500, 0, 0 },
        { "1.5KB",      0,       1500, 0, 0 },
        { "1.5 kb",     0,       1500, 0, 0 },
        { "1.5",        0,       2, 0, 0 },
        { "1.4999",     0,       1, 0, 0 },
        { "2 G",        0,       2000000000, 0, 0 },
        { "2 G",        NStr::fS2N_SizeNoSpace, 0, EINVAL, 1 },
        { "2  G",       0,       0, EINVAL, 1 },
        { "100B",       0,       100, 0, 0 },
        { "100 b",      0,       100, 0, 0 },
        { "5.",         0,       0, EINVAL, 1 },
        { "-5",         0,       0, EINVAL, 0 },
        { "",           0,       0, EINVAL, 0 },
        { "K",          0,       0, EINVAL, 0 },
        { ".5",         0,       0, EINVAL, 0 },
        { "1X",         0,       0, EINVAL, 1 },
        { "1KX",        0,       0, EINVAL, 2 },
        { "1.5",        NStr::fS2N_SizeNoFraction, 0, EINVAL, 1 },
        { "1,0000K",    kCommas, 10000000, 0, 0 },  // groups are not counted
        { "1,000",      0,       0, EINVAL, 1 },
        { "1,,000",     kCommas, 0, EINVAL, 1 },
        { "1,000,",     kCommas, 0, EINVAL, 5 },
        { "1,.5",       kCommas, 0, EINVAL, 1 },
        { "1.5,3",      kCommas, 0, EINVAL, 3 },
        { ",5",         kCommas, 0, EINVAL, 0 },
        { "16E",        0,       16000000000000000000ull, 0, 0 },
        { "19E",        0,       0, ERANGE, 19 },
        { "16EiB",      0,       0, ERANGE, 19 },
        { "15.99EiB",   0,       18435214858663483146ull, 0, 0 },
        { "0.5KiB",     0,       512, 0, 0 },
        { "0.1K",       0,       100, 0, 0 },
        { "0.0004K",    0,       0, 0, 0 },
        { "0.0005K",    0,       1, 0, 0 },
        { "1.23456789G", 0,      1234567890, 0, 0 },
        { "0.1MiB",     0,       104858, 0, 0 },     // 104857.6, rounded
        { "18446744073709551615", 0, 18446744073709551615ull, 0, 0 },
        { "18446744073709551616", 0, 0, ERANGE, 19 },
        { "18446744073709551615.5", 0, 0, ERANGE, 20 },
        { "1K  ",       NStr::fS2N_TrailingSpaces, 1000, 0, 0 },
        { "1K x",       NStr::fS2N_TrailingSpaces, 0, EINVAL, 3 },
        { "1K x",       NStr::fS2N_TrailingAny, 1000, 0, 0 },
        { "  1K",       NStr::fS2N_LeadingSpaces, 1000, 0, 0 },
        { " x1K",       NStr::fS2N_LeadingSpaces, 0, EINVAL, 1 },
        { "ab1K",       kAny,    1000, 0, 0 },
        { "ab-1K",      kAny,    1000, 0, 0 },       // the sign is skipped too
        { "ab-1K",      kAny | NStr::fS2N_SignRequired, 0, EINVAL, 2 },
        { "ab+1K",      kAny | NStr::fS2N_SignRequired, 1000, 0, 0 },
        { "+1K",        NStr::fS2N_SignRequired, 1000, 0, 0 },
        { "1K",         NStr::fS2N_SignRequired, 0, EINVAL, 0 },
    };
    for (const auto& c : cases) {
        // The lambda picks the overload without a base, where a plain K is 1000 unless
        // fS2N_SizeBinary is set.
        CheckRead(c, "Uint8", "", [](const CTempString s, TFlags f)
                  { return NStr::StringToUInt8_DataSize(s, f); });
    }
}

TEST(DataSize, ReadRefusesOtherFlags)
{
    // The casts to int give the list one element type. The third entry includes fS2N_NoThrow, yet
    // an exception is still expected: a bad set of flags is reported by throwing in either mode.
    for (TFlags flags : {int(NStr::fS2N_ErrnoOnly), int(NStr::fS2N_PointOnly),
                         int(NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly), 0x2}) {
        try {
            NStr::StringToUInt8_DataSize("1K", flags);
            ADD_FAILURE() << flags;
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetErrCode(), CStringException::eConvert);
            EXPECT_EQ(e.GetMsg(), "Wrong set of flags");
            EXPECT_EQ(e.GetPos(), 0u);
        }
    }
}

TEST(DataSize, ReadOlderForm)
{
    // Passing a base selects the other overload, where K, M and G are powers of 1024 without any
    // flag, so "1GB" is 1073741824. The long K case is the largest that fits: 18014398509481983 *
    // 1024 is 2^64 - 1024.
    const SSizeCase cases[] = {
        { "1K",        0, 1024, 0, 0 },
        { "2m",        0, 2097152, 0, 0 },
        { "1GB",       0, 1073741824, 0, 0 },
        { "7",         0, 7, 0, 0 },
        { "18014398509481983K", 0, 18014398509481983ull * 1024, 0, 0 },
        { "12x",       0, 0, EINVAL, 2 },
        { "12Kx",      0, 0, EINVAL, 3 },
        { "12 ",       NStr::fS2N_TrailingSpaces, 12, 0, 0 },
        { "12K ",      NStr::fS2N_TrailingSpaces, 12288, 0, 0 },
        { " +5",       NStr::fS2N_LeadingSpaces | NStr::fS2N_SignRequired, 5, 0, 0 },
        { "5",         NStr::fS2N_SignRequired, 0, EINVAL, 0 },
        { "1,024K",    NStr::fS2N_Commas, 1048576, 0, 0 },
    };
    for (const auto& c : cases) {
        CheckRead(c, "Uint8", "", [](const CTempString s, TFlags f)
                  { return NStr::StringToUInt8_DataSize(s, f, 10); });
    }
    // Each number times its unit is exactly 2^64: 2^54 * 2^10, 2^44 * 2^20 and 2^34 * 2^30. The
    // number alone fits, so the multiplication is what fails, and the position is just past the
    // unit letter. The message then says "DataSize" and "overflow" instead of "Uint8".
    const SSizeCase overflow[] = {
        { "18014398509481984K", 0, 0, ERANGE, 18 },
        { "17592186044416M",    0, 0, ERANGE, 15 },
        { "17179869184G",       0, 0, ERANGE, 12 },
    };
    for (const auto& c : overflow) {
        CheckRead(c, "DataSize", "overflow", [](const CTempString s, TFlags f)
                  { return NStr::StringToUInt8_DataSize(s, f, 10); });
    }
    // The number part is converted on its own; its failures quote it.
    CheckRead(SSizeCase{ "abc", 0, 0, EINVAL, 0 }, "Uint8", "",
              [](const CTempString s, TFlags f)
              { return NStr::StringToUInt8_DataSize(s, f, 10); });
    EXPECT_EQ(NStr::StringToUInt8_DataSize("0x10", 0, 16), 16u);
    // The base applies to the digits and not to the unit: "10" in base 16 is 16, times 1024 is
    // 16384.
    EXPECT_EQ(NStr::StringToUInt8_DataSize("10k", 0, 16), 16u * 1024);
    EXPECT_EQ(NStr::StringToUInt8_DataSize("777", 0, 8), 511u);

    // These bases are refused by throwing, although fS2N_NoThrow is passed.
    for (int base : {1, 17, 0}) {
        try {
            NStr::StringToUInt8_DataSize("1", NStr::fS2N_NoThrow, base);
            ADD_FAILURE() << base;
        } catch (const CStringException& e) {
            EXPECT_EQ(e.GetMsg(), "Bad numeric base '" + NStr::IntToString(base) + "'");
            EXPECT_EQ(e.GetPos(), 0u);
        }
    }
}

TEST(DataSize, Write)
{
    const int kBin   = NStr::fN2S_SizeBinary;
    const int kWhole = NStr::fN2S_SizeWhole;
    // digits limits the significant digits, and rounding can push a value into the next unit:
    // 999499 is 999KB, but 999500 would round to 1000KB, four digits, so it becomes 1.00MB.
    // Likewise 1023 in binary needs four digits and turns into 1.00KiB when three are allowed.
    // With fN2S_SizeWhole there is no fraction, so 1572864 is 2MiB with three digits but exactly
    // 1536KiB with six.
    struct {
        Uint8 value;
        int   flags;
        unsigned int digits;
        const char* expected;
    } cases[] = {
        { 999,       0, 3, "999" },
        { 1000,      0, 3, "1.00KB" },
        { 999499,    0, 3, "999KB" },
        { 999500,    0, 3, "1.00MB" },
        { 9999,      0, 3, "10.0KB" },
        { 99999,     0, 3, "100KB" },
        { 1500,      0, 3, "1.50KB" },
        { 1500,      0, 1, "1.50KB" },      // at least three digits
        { 1500,      0, 5, "1.500KB" },     // three fraction digits per unit step
        { 0,         0, 3, "0" },
        { 18446744073709551615ull, 0, 3, "18.4EB" },
        { 1023,      kBin, 3, "1.00KiB" },
        { 1024,      kBin, 3, "1.00KiB" },
        { 1536,      kBin, 3, "1.50KiB" },
        { 1048575,   kBin, 3, "1.00MiB" },
        { 1048575,   kBin, 4, "1.000MiB" },
        { 1023,      kBin, 4, "1023" },
        { 18446744073709551615ull, kBin, 3, "16.0EiB" },
        { 18446744073709551615ull, kBin, 4, "16.00EiB" },
        { 512, NStr::fN2S_SizeByteMark | NStr::fN2S_SizeSpace, 3, "512 B" },
        { 512, NStr::fN2S_SizeByteMark, 3, "512B" },
        { 1500, NStr::fN2S_SizeSpace, 3, "1.50 KB" },
        { 1500, NStr::fN2S_SizeShortUnit, 3, "1.50K" },
        { 1536, kBin | NStr::fN2S_SizeShortUnit, 3, "1.50K" },
        { 5,    NStr::fN2S_Sign, 3, "+5" },
        { 123456789, kWhole | NStr::fN2S_Commas, 6, "123,457KB" },
        { 1234,      kWhole, 4, "1234" },
        { 1500,      kWhole, 3, "2KB" },
        { 999999,    kWhole, 3, "1MB" },
        { 1572864,   kBin | kWhole, 3, "2MiB" },
        { 1572864,   kBin | kWhole, 6, "1536KiB" },
        { 10,        kBin | kWhole, 3, "10" },
        { 1234567,   NStr::fN2S_Commas, 7, "1.234567MB" },
        { 1234567,   kWhole | NStr::fN2S_Commas, 7, "1,234,567" },
    };
    for (const auto& c : cases) {
        // Writing must clear errno too, so it starts from a stale error here.
        errno = EINVAL;
        EXPECT_EQ(NStr::UInt8ToString_DataSize(c.value, c.flags, c.digits), c.expected)
            << c.value << " flags " << c.flags << " digits " << c.digits;
        EXPECT_EQ(errno, 0);
    }
    // The form that writes into a string replaces the old content and doesn't append to it.
    string s = "old";
    NStr::UInt8ToString_DataSize(s, 2000);
    EXPECT_EQ(s, "2.00KB");

    try {
        // A flag that other number formatting may use is refused here with the same message as in
        // reading.
        NStr::UInt8ToString_DataSize(1, NStr::fN2S_Fixed);
        ADD_FAILURE() << "no exception";
    } catch (const CStringException& e) {
        EXPECT_EQ(e.GetMsg(), "Wrong set of flags");
        EXPECT_EQ(e.GetPos(), 0u);
    }
}

TEST(DataSize, WriteStaysWithinBudget)
{
    // Every value written with D digits has at most D of them (or 3 for
    // D < 3), and reads back close to the value.
    for (unsigned int D : {3u, 4u, 6u}) {
        for (int flags : {0, int(NStr::fN2S_SizeBinary)}) {
            // Runs through 1, 4, 13, 40 and so on, to cover many magnitudes in few steps. The last
            // value below 2^63 is 6078832729528464400, and its successor 18236498188585393201
            // still fits in 64 bits, so the loop ends without wrapping. Another factor or limit
            // would need that checked again.
            for (Uint8 v = 1;  v < (Uint8(1) << 63);  v = v * 3 + 1) {
                const string text = NStr::UInt8ToString_DataSize(v, flags, D);
                size_t ndigits = 0;
                for (char c : text) {
                    // Counts digits alone, so the decimal point and the unit letters don't use up
                    // the budget.
                    ndigits += (c >= '0'  &&  c <= '9');
                }
                EXPECT_LE(ndigits, std::max(D, 3u)) << v << " " << text;
                // No flags are needed for either form, because a binary text carries its own "KiB"
                // style unit.
                const Uint8 back = NStr::StringToUInt8_DataSize(text);
                // The subtraction is done in double because back may be below v, and an unsigned
                // difference would wrap to a huge number.
                const double rel = (double(back) - double(v)) / double(v);
                // Three digits are least exact near 1.00, where rounding moves the value by at
                // most 0.005, or 0.5 percent. The limit of 1 percent leaves room for that.
                EXPECT_LT(std::abs(rel), 0.01) << v << " " << text;
            }
        }
    }
}

} // namespace
