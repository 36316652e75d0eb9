// Integers, doubles, pointers and booleans written as text.

#include <corelib/vornstr.hpp>
#include <corelib/vornerror.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>

using namespace vorn;

namespace {

// Each row calls the converter while the table is being built, so a failure shows the two strings
// but not the row. In bases other than 10 a negative number is written as its two's complement
// bits and the sign and comma flags have no effect, so -1 in base 16 is FFFFFFFF with or without
// them. For -8 as Int8 in base 8 the low three bits are clear, hence the final 0, and the single
// top bit gives the leading 1. The LongToString row expects a 64-bit long.
TEST(NumToString, Integers)
{
    // The minimum has no positive counterpart in Int8, so a conversion that simply negates its
    // argument would overflow on this value.
    const Int8 kMin8 = std::numeric_limits<Int8>::min();
    const Uint8 kMaxU8 = std::numeric_limits<Uint8>::max();
    struct {
        string actual;
        string expected;
    } cases[] = {
        { NStr::Int8ToString(kMin8),                       "-9223372036854775808" },
        { NStr::Int8ToString(kMin8, NStr::fN2S_Commas),    "-9,223,372,036,854,775,808" },
        { NStr::Int8ToString(std::numeric_limits<Int8>::max()), "9223372036854775807" },
        { NStr::IntToString(0, NStr::fN2S_Sign),           "+0" },
        { NStr::IntToString(-5, NStr::fN2S_Sign),          "-5" },
        { NStr::IntToString(255, 0, 16),                   "FF" },
        { NStr::IntToString(35, 0, 36),                    "Z" },
        { NStr::IntToString(-1, 0, 2),                     string(32, '1') },
        { NStr::IntToString(-1, 0, 16),                    "FFFFFFFF" },
        { NStr::IntToString(-1, NStr::fN2S_Sign | NStr::fN2S_Commas, 16), "FFFFFFFF" },
        { NStr::IntToString(INT_MIN),                      "-2147483648" },
        { NStr::IntToString(4294967295u),                  "-1" },
        { NStr::UIntToString(4294967295u),                 "4294967295" },
        { NStr::UIntToString(-1),                          "4294967295" },
        { NStr::UIntToString(7u, NStr::fN2S_Sign),         "+7" },
        { NStr::LongToString(-1, 0, 16),                   "FFFFFFFFFFFFFFFF" },
        { NStr::Int8ToString(-1, 0, 16),                   "FFFFFFFFFFFFFFFF" },
        { NStr::Int8ToString(-8, 0, 8),                    "1777777777777777777770" },
        { NStr::UInt8ToString(kMaxU8, NStr::fN2S_Commas),  "18,446,744,073,709,551,615" },
        { NStr::UInt8ToString(kMaxU8, 0, 36),              "3W5E11264SGSF" },
        { NStr::UInt8ToString(4294967296ull),              "4294967296" },
        { NStr::UInt8ToString(1000000000ull * 5),          "5000000000" },
        { NStr::UInt8ToString(4294967295ull),              "4294967295" },
        { NStr::IntToString(1234567, NStr::fN2S_Commas),   "1,234,567" },
        { NStr::IntToString(123, NStr::fN2S_Commas),       "123" },
        { NStr::IntToString(-1234, NStr::fN2S_Commas),     "-1,234" },
        { NStr::ULongToString(0),                          "0" },
        { NStr::SizetToString(1000000, NStr::fN2S_Commas), "1,000,000" },
        { NStr::SizetToString(255, 0, 16),                 "FF" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

// std::to_string serves as the reference. A number just above a chunk boundary shows whether the
// lower chunk keeps its leading zeros: 1000000002 must not lose the zeros between the 1 and the 2.
TEST(NumToString, ChunkedDecimalMatchesPlain)
{
    // Values around the 32-bit and nine-digit chunk boundaries.
    for (Uint8 base : {Uint8(1000000000), Uint8(4294967295u), Uint8(999999999999999999ull),
                       Uint8(10000000000000000000ull)}) {
        // The loop covers six values, from base - 3 to base + 2. The second base therefore crosses
        // 2^32, running from 4294967292 to 4294967297, and even the largest base stays below the
        // Uint8 maximum, so v does not wrap.
        for (Uint8 v = base - 3;  v != base + 3;  ++v) {
            EXPECT_EQ(NStr::UInt8ToString(v), std::to_string(v));
        }
    }
}

TEST(NumToString, BadBaseLeavesStringAndSetsErrno)
{
    // 1 and 37 lie just outside the accepted range; bases 2 and 36 both work in the Integers
    // table.
    for (int base : {1, 37, 0, -2}) {
        string s = "keep";
        // Cleared first, so that the EINVAL checked below can only come from the call.
        errno = 0;
        NStr::IntToString(s, 10, 0, base);
        EXPECT_EQ(s, "keep") << base;
        EXPECT_EQ(errno, EINVAL) << base;
        EXPECT_EQ(CVornError::GetLast()->Code(), EINVAL);
        // The form that returns a string has no old value to keep, so it reports a bad base with
        // an empty result.
        EXPECT_EQ(NStr::Int8ToString(1, 0, base), "");
    }
    // Starts from an error value to show that a successful conversion resets errno to 0 instead of
    // leaving it alone.
    errno = EINVAL;
    EXPECT_EQ(NStr::IntToString(1), "1");
    EXPECT_EQ(errno, 0);
}

// The buffer form returns the number of characters written, and the checks build their strings
// from that count, not from a terminator. Only the Posix rows fix a spelling for infinity and NaN,
// and Posix also shortens zero to "0" whatever the precision, while keeping the minus of -0.0.
TEST(NumToString, DoubleBufferForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        double value;
        unsigned int precision;
        int flags;
        const char* expected;
    } cases[] = {
        { 0.5,  2, 0,                    "0.50" },
        { 0.5,  2, NStr::fN2S_Scientific, "5.00e-01" },
        { 0.5,  2, NStr::fN2S_General,   "0.5" },
        { 0.5,  2, NStr::fN2S_Fixed,     "0.50" },
        { 0.0,  5, NStr::fN2S_Posix,     "0" },
        { -0.0, 5, NStr::fN2S_Posix,     "-0" },
        { inf,  5, NStr::fN2S_Posix,     "INF" },
        { -inf, 5, NStr::fN2S_Posix,     "-INF" },
        { nan,  5, NStr::fN2S_Posix,     "NaN" },
    };
    for (const auto& c : cases) {
        // Larger than the longest fixed text, which is 619 characters, so no row is cut by the
        // buffer.
        char buf[700];
        errno = EINVAL;
        size_t n = NStr::DoubleToString(c.value, c.precision, buf, sizeof(buf), c.flags);
        EXPECT_EQ(string(buf, n), c.expected) << c.value << " " << c.precision;
        EXPECT_EQ(errno, 0);
    }
    // The precision is limited to 308.
    char big[700];
    // After the limit, 308 decimals remain: the digits 25 and 306 zeros. The exponent follows them
    // and is not part of the precision.
    size_t n = NStr::DoubleToString(1.25, 1000, big, sizeof(big), NStr::fN2S_Scientific);
    EXPECT_EQ(string(big, n), "1.25" + string(306, '0') + "e+00");
    // The copy is cut to the buffer.
    char small[3];
    // The whole text would be "0.50". The result is the count copied, 3, not the length that was
    // needed, and the text fills the buffer, so a caller can't expect a terminator here.
    EXPECT_EQ(NStr::DoubleToString(0.5, 2, small, sizeof(small)), 3u);
    EXPECT_EQ(string(small, 3), "0.5");
}

// The size adds up as one sign, 309 digits before the point, the point and 308 decimals: 1 + 309 +
// 1 + 308 = 619.
TEST(NumToString, DoubleLargestFixedIsWhole)
{
    // "%.308f" of the largest magnitude is 619 characters; none is lost.
    string s = NStr::DoubleToString(-1.7976931348623157e308, 308);
    EXPECT_EQ(s.size(), 619u);
    EXPECT_EQ(s.substr(0, 5), "-1797");
    EXPECT_EQ(s.substr(s.size() - 3), "000");
}

// A precision of -1 means that none was given. Without flags it then selects general notation,
// whereas a real precision selects fixed notation, so 0.1 gives "0.1" for -1 and "0.100" for 3.
TEST(NumToString, DoubleStringForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double value;
        int precision;
        int flags;
        const char* expected;
    } cases[] = {
        { 0.1,  -1, 0,                     "0.1" },       // general notation
        { 0.1,  -1, NStr::fN2S_Fixed,      "0.100000" },
        { 0.1,  -1, NStr::fN2S_Scientific, "1.000000e-01" },
        { 0.1,  -1, NStr::fN2S_General,    "0.1" },
        { 0.1,   3, 0,                     "0.100" },     // fixed with a precision
        { 1e20, -1, 0,                     "1e+20" },
        { 0.0,  -1, NStr::fN2S_Posix,      "0" },
        { -0.0, -1, NStr::fN2S_Posix,      "-0" },
        { inf,  -1, NStr::fN2S_Posix,      "INF" },
        { 2.5,  -1, NStr::fN2S_Posix,      "2.5" },
        { 2.5,   2, NStr::fN2S_Posix,      "2.50" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NStr::DoubleToString(c.value, c.precision, c.flags), c.expected)
            << c.value << " " << c.precision << " " << c.flags;
        // The old content shows that the form with an output string replaces it and does not
        // append.
        string s = "old";
        NStr::DoubleToString(s, c.value, c.precision, c.flags);
        EXPECT_EQ(s, c.expected);
    }
}

// The digits come without a point and without trailing zeros, and exp is the decimal exponent of
// the first digit. With precision 3, 9.9999 rounds up to 10.0, which leaves the digit "1" and
// raises exp from 0 to 1. At most 15 digits are produced even when 17 are asked for. A negative
// number carries its minus in sign only; negative zero is the exception, with "-0" in the digits
// as well.
TEST(NumToString, Ecvt)
{
    struct {
        double value;
        unsigned int precision;
        const char* digits;
        int exp;
        int sign;
    } cases[] = {
        { 9.9999,     3, "1",        1,  1 },
        { 123.456,   17, "123456",   2,  1 },
        { -0.001,    17, "1",       -3, -1 },
        { 0.3,       17, "3",       -1,  1 },
        { 1e-5,      17, "1",       -5,  1 },
        { 1e100,     15, "1",      100,  1 },
        { 1e-300,    15, "1",     -300,  1 },
        { 1.5,        1, "2",        0,  1 },
        { 1.25,       2, "13",       0,  1 },   // half up below precision 9
        { 2.0/3,      5, "66667",   -1,  1 },
        { 2.0/3,     17, "666666666666667", -1, 1 },
        { 123456789.6, 9, "12345679", 8,  1 },  // precision 9 rounds as well
        { 1.7976931348623157e308, 17, "179769313486232", 308, 1 },
        { 4.9406564584124654e-324, 17, "494065645841247", -324, 1 },
        { 0.0,       17, "0",        0,  0 },
        { -0.0,      17, "-0",       0, -1 },
        { 5.0,        0, "",         0,  0 },
    };
    for (const auto& c : cases) {
        char buf[32];
        // Neither 99 is an expected result, so both outputs must be written in every row, also for
        // zero and for precision 0.
        int exp = 99, sign = 99;
        size_t n = NStr::DoubleToString_Ecvt(c.value, c.precision, buf, sizeof(buf),
                                             &exp, &sign);
        EXPECT_EQ(string(buf, n), c.digits) << c.value << " " << c.precision;
        EXPECT_EQ(exp, c.exp) << c.value;
        EXPECT_EQ(sign, c.sign) << c.value;
    }
    char tiny[2];
    int exp, sign;
    // The 15 digits of 2/3 do not fit into two characters. Unlike DoubleToString with a buffer,
    // this function throws and does not cut the text.
    EXPECT_THROW(NStr::DoubleToString_Ecvt(2.0/3, 17, tiny, sizeof(tiny), &exp, &sign),
                 CStringException);
    // The same buffer and precision succeed here because 0.5 needs only the digit "5": the digits
    // produced count, not the precision asked for.
    EXPECT_EQ(NStr::DoubleToString_Ecvt(0.5, 17, tiny, sizeof(tiny), &exp, &sign), 1u);
}

// Exponent notation starts when the decimal exponent reaches the precision: at precision 5, 12345
// has exponent 4 and stays plain, while 123450 has exponent 5 and becomes 1.2345e+05. Small
// numbers switch too, with 0.001 still plain and 1e-5 not. Precision 0 gives an empty text without
// an error.
TEST(NumToString, Posix)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double value;
        unsigned int precision;
        const char* expected;
    } cases[] = {
        { 123.456, 17, "123.456" },
        { 1e20,    17, "1e+20" },
        { 1e-5,    17, "1e-05" },
        { 0.001,   17, "0.001" },
        { -0.001,  17, "-0.001" },
        { 100,     17, "100" },
        { 1234567,  5, "1.2346e+06" },
        { 1e100,   15, "1e+100" },
        { 1e-100,  15, "1e-100" },
        { 0.0,     17, "0" },
        { -0.0,    17, "-0" },
        { 0.5,     17, "0.5" },
        { 12345,    5, "12345" },
        { 123450,   5, "1.2345e+05" },
        { 1.5,      0, "" },
        { 0.1 + 0.2, 17, "0.3" },           // 15 significant digits at most
        { 1.7976931348623157e308, 17, "1.79769313486232e+308" },
        { inf,     17, "INF" },
        { -inf,    17, "-INF" },
    };
    for (const auto& c : cases) {
        char buf[64];
        errno = EINVAL;
        size_t n = NStr::DoubleToStringPosix(c.value, c.precision, buf, sizeof(buf));
        EXPECT_EQ(string(buf, n), c.expected) << c.value << " " << c.precision;
        EXPECT_EQ(errno, 0);
    }
    char buf[24];
    // The buffer must hold precision + 8 characters, however short the result is. "1e-05" has
    // five, yet precision 17 asks for 25 and fails with 24, while precision 16 asks for exactly 24
    // and passes below.
    EXPECT_THROW(NStr::DoubleToStringPosix(1e-5, 17, buf, 17 + 7), CStringException);
    // EXPECT_THROW discards the exception, so the call is repeated to look at its message and
    // code.
    try {
        NStr::DoubleToStringPosix(1e-5, 17, buf, 17 + 7);
    } catch (const CStringException& e) {
        EXPECT_EQ(e.GetMsg(), "Destination buffer too small");
        EXPECT_EQ(e.GetErrCode(), CStringException::eConvert);
    }
    EXPECT_NO_THROW(NStr::DoubleToStringPosix(1e-5, 16, buf, 16 + 8));
}

// The text of a pointer depends on the platform, so only the way back to the same address is
// checked.
TEST(NumToString, PtrBoolFormat)
{
    int x = 0;
    string s = NStr::PtrToString(&x);
    EXPECT_FALSE(s.empty());
    EXPECT_EQ(NStr::StringToPtr(s), static_cast<void*>(&x));
    EXPECT_EQ(NStr::BoolToString(true), "true");
    EXPECT_EQ(NStr::BoolToString(false), "false");
}

// FormatVarargs takes a va_list, so this wrapper turns a plain argument list into one. The result
// is kept in s because va_end has to run before the function returns.
string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    string s = NStr::FormatVarargs(format, args);
    va_end(args);
    return s;
}

TEST(NumToString, FormatVarargs)
{
    EXPECT_EQ(Format("%d-%s", 5, "x"), "5-x");
    EXPECT_EQ(Format(""), "");
    // A long result shows that the length is not bound to a small fixed buffer. The temporary
    // string lives until the end of the full expression, so its c_str() stays valid during the
    // call.
    EXPECT_EQ(Format("%s", string(5000, 'a').c_str()).size(), 5000u);
}

// The function returns the position after the last character written, so the difference to buf is
// the length. With true the number is padded with zeros to the given width, 42 becoming 00042;
// with false the leading zeros are left out, but a zero still yields one digit.
TEST(NumToString, AppendInt2Str)
{
    char buf[16];
    EXPECT_EQ(s_vorn_append_int2str(buf, 42, 5, true) - buf, 5);
    EXPECT_EQ(string(buf, 5), "00042");
    EXPECT_EQ(s_vorn_append_int2str(buf, 42, 5, false) - buf, 2);
    EXPECT_EQ(string(buf, 2), "42");
    EXPECT_EQ(s_vorn_append_int2str(buf, 0, 3, false) - buf, 1);
    EXPECT_EQ(buf[0], '0');
    // The largest 32-bit value needs all ten digits, so the width passed must be at least 10 here.
    EXPECT_EQ(s_vorn_append_int2str(buf, 4294967295u, 10, false) - buf, 10);
    EXPECT_EQ(string(buf, 10), "4294967295");
}

} // namespace
