// Time spans: normalisation, doubles, formats; smart strings.

#include "test_time_tz.hpp"

#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

using namespace vorn;
using std::string;

namespace {

// Both parts are compared because a span keeps its sign in each of them: -1.5 s is held as -1
// second and -500000000 ns. Checking the seconds alone would miss a sign that lives only in the
// nanoseconds.
void ExpectSpan(const CTimeSpan& ts, std::int64_t sec, std::int64_t ns)
{
    EXPECT_EQ(sec, ts.GetCompleteSeconds());
    EXPECT_EQ(ns, ts.GetNanoSecondsAfterSecond());
}

// The double parameter makes even an integer literal such as Seconds(0) go through the constructor
// from double and not through an integer overload.
CTimeSpan Seconds(double v)
{
    return CTimeSpan(v);
}

} // namespace


TEST(TimeSpan, Normalisation)
{
    // Inputs are days, hours, minutes, seconds and nanoseconds, then the two expected parts. After
    // normalisation the parts never have opposite signs and the nanoseconds stay below one second
    // in size. For example, 5 s with -5500000000 ns totals -0.5 s, held as 0 and -500000000; 1 day
    // with -25 hours is 86400 - 90000 = -3600 s.
    struct { std::int64_t d, h, m, s, ns, esec, ens; } cases[] = {
        { 0, 0, 0,  1, -1,          0,  999999999 },
        { 0, 0, 0, -1,  1,          0, -999999999 },
        { 0, 0, 0,  0,  2500000000, 2,  500000000 },
        { 0, 0, 0,  0, -2500000000, -2, -500000000 },
        { 1, 1, 1,  1,  0,          90061, 0 },
        { 1, -25, 0, 0, 0,          -3600, 0 },
        { 0, 0, 0,  5, -5500000000, 0, -500000000 },
    };
    for (const auto& c : cases) {
        CTimeSpan ts(c.d, c.h, c.m, c.s, c.ns);
        EXPECT_EQ(c.esec, ts.GetCompleteSeconds()) << c.s << " " << c.ns;
        EXPECT_EQ(c.ens, ts.GetNanoSecondsAfterSecond()) << c.s << " " << c.ns;
    }
    // The constructor from seconds and nanoseconds follows the same sign rule: 3 s less 1 ns
    // borrows a second and gives 2 and 999999999.
    ExpectSpan(CTimeSpan(3, -1), 2, 999999999);
    ExpectSpan(CTimeSpan(-3, 1), -2, -999999999);
    ExpectSpan(CTimeSpan(0, -1), 0, -1);

    // With a = 1.6 s and b = 0.7 s, the sum has to carry (1300000000 ns becomes 1 s and 300000000
    // ns), and b - a = -0.9 s has zero seconds, so only its nanoseconds show that it is negative.
    CTimeSpan a(1, 600000000), b(0, 700000000);
    ExpectSpan(a + b, 2, 300000000);
    ExpectSpan(b - a, 0, -900000000);
    ExpectSpan(-a, -1, -600000000);
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(-a < b);
    EXPECT_TRUE(a >= a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(CTimeSpan(0, 0) == CTimeSpan());
    EXPECT_DOUBLE_EQ(1.6, a.GetAsDouble());
}

TEST(TimeSpan, FromDouble)
{
    // These inputs are exact in binary, so the expected nanoseconds need no tolerance.
    ExpectSpan(Seconds(-1.5), -1, -500000000);
    ExpectSpan(Seconds(1.25), 1, 250000000);
    ExpectSpan(Seconds(0), 0, 0);
    // The accepted range is not symmetric: -2^63 is a valid count of seconds, while +2^63 is one
    // more than INT64_MAX and must be refused before the cast. The expected messages format the
    // value with NStr::DoubleToString, so they don't depend on how many digits it prints.
    ExpectSpan(Seconds(-9223372036854775808.0), INT64_MIN, 0);
    EXPECT_TIME_ERROR(Seconds(9223372036854775808.0), eConvert,
        "Value " + NStr::DoubleToString(9223372036854775808.0) +
        " is too big to convert to CTimeSpan");
    EXPECT_TIME_ERROR(Seconds(-1e19), eConvert,
        "Value " + NStr::DoubleToString(-1e19) + " is too big to convert to CTimeSpan");
    // NaN is refused, not cast.
    EXPECT_THROW(Seconds(std::nan("")), CTimeException);

    // A failing Set must leave the span as it was, so the range check has to come before either
    // part is written.
    CTimeSpan ts(5, 5);
    EXPECT_THROW(ts.Set(1e300), CTimeException);
    ExpectSpan(ts, 5, 5);
}

TEST(TimeSpan, Print)
{
    // 90061 s is 86400 + 3600 + 60 + 1, which gives every unit a value of 1 and makes a mixed-up
    // unit easy to see in the totals.
    CTimeSpan ts(90061, 500000000);   // 1 day 1:01:01.5
    // Lower-case symbols print what remains after the larger units, upper-case ones the whole span
    // in that unit: h is 01 but H is 25, since the day counts as 24 hours. G and g do the same for
    // seconds with a fraction, 90061.5 and 1.5. A minus sign appears only for a negative span, and
    // letters that are not symbols, such as N and x, are copied through.
    struct { const char* fmt; const char* expect; } cases[] = {
        { "-S.n",        "90061.500000000" },
        { "d h:m:s",     "1 01:01:01" },
        { "H M S",       "25 1501 90061" },
        { "G g",         "90061.5 1.5" },
        { "N x",         "N x" },
        { "[-d]",        "[1]" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expect, ts.AsString(CTimeFormat(c.fmt))) << c.fmt;
    }
    // With this flag a symbol counts only after a dollar sign, so the plain 'd' in "d=" stays
    // text. A doubled dollar prints one, a lone dollar at the end prints nothing, and an unknown
    // symbol such as $x prints just its letter.
    CTimeFormat::TFlags v = CTimeFormat::fFormat_Vorn;
    EXPECT_EQ("d=1 $ 01", ts.AsString(CTimeFormat("d=$d $$ $h$", v)));
    EXPECT_EQ("x:1", ts.AsString(CTimeFormat("$x:$d", v)));

    EXPECT_EQ("90.500000000", Seconds(90.5).AsString());
    EXPECT_EQ("-1.500000000", Seconds(-1.5).AsString());
    // G drops trailing zeros from the fraction but keeps at least one digit, so whole seconds
    // print as 5.0, while n pads to nine digits.
    EXPECT_EQ("-1.5", Seconds(-1.5).AsString(CTimeFormat("-G")));
    EXPECT_EQ("5.0", CTimeSpan(5, 0).AsString(CTimeFormat("G")));
    EXPECT_EQ("5.25", Seconds(5.25).AsString(CTimeFormat("G")));
    EXPECT_EQ("0.000000001", CTimeSpan(0, 1).AsString(CTimeFormat("S.n")));
    // INT64_MIN has no positive counterpart in 64 bits, so code that prints a minus and then
    // negates the value would overflow here.
    EXPECT_EQ("-9223372036854775808.000000000", CTimeSpan(INT64_MIN, 0).AsString());
}

TEST(TimeSpan, Parse)
{
    // The two flags forgive opposite things: pt lets the input end before the format does, pf lets
    // the format end before the input does.
    CTimeFormat::TFlags pt = CTimeFormat::fMatch_PartialTime;
    CTimeFormat::TFlags pf = CTimeFormat::fMatch_PartialFormat;
    // The sign applies to the seconds and to the fraction alike, which keeps both parts of the
    // result negative.
    ExpectSpan(CTimeSpan("-1.5", CTimeFormat("-G")), -1, -500000000);
    ExpectSpan(CTimeSpan("-1.5"), -1, -500000000);
    ExpectSpan(CTimeSpan("1:02:03", CTimeFormat("h:m:s")), 3723, 0);
    ExpectSpan(CTimeSpan("1:02", CTimeFormat("h:m:s", pt)), 3720, 0);
    ExpectSpan(CTimeSpan("1:02:03x", CTimeFormat("h:m:s", pf)), 3723, 0);
    ExpectSpan(CTimeSpan("0.000000001", CTimeFormat("G")), 0, 1);
    // Digits after the ninth decimal are dropped, not rounded.
    ExpectSpan(CTimeSpan("3.1234567891", CTimeFormat("G")), 3, 123456789);
    ExpectSpan(CTimeSpan("", CTimeFormat("h:m:s")), 0, 0);
    // The order of symbols matters. An upper-case symbol sets the whole span and a lower-case one
    // adds to it, so "H d" gives 7200 + 432000 s, while in "d H" the 2 hours replace the 5 days
    // already read.
    ExpectSpan(CTimeSpan("2 5", CTimeFormat("H d")), 2 * 3600 + 5 * 86400, 0);
    ExpectSpan(CTimeSpan("5 2", CTimeFormat("d H")), 2 * 3600, 0);
    // M sets 60 s and g then adds 30.25 s, giving 90.25 s.
    ExpectSpan(CTimeSpan("1 30.25", CTimeFormat("M g")), 90, 250000000);
    // In an explicit format, n reads a plain count of nanoseconds, so "7.5" is 7 s and 5 ns. Use G
    // to read the digits as a fraction; parsing without a format also treats them as one.
    ExpectSpan(CTimeSpan("7.5", CTimeFormat("S.n")), 7, 5);
    // At most 10 digits per item: the rest is left for the next one.
    ExpectSpan(CTimeSpan("12345678901", CTimeFormat("Ss")), 1234567891LL, 0);
    // The leading minus covers everything that follows: -(2 * 60 + 30) is -150, not -120 + 30.
    ExpectSpan(CTimeSpan("-2:30", CTimeFormat("$-$m:$s", CTimeFormat::fFormat_Vorn)), -150, 0);

    EXPECT_TIME_ERROR(CTimeSpan("1:02", CTimeFormat("h:m:s")), eFormat,
        "Time string '1:02' is too short for time format 'h:m:s'");
    EXPECT_TIME_ERROR(CTimeSpan("1:02:03x", CTimeFormat("h:m:s")), eFormat,
        "Time string '1:02:03x' is too long for time format 'h:m:s'");
    // Partial time excuses only input that ends early. Here the 'x' fails to match the second
    // colon, so matching stops with text left over and the complaint is that the string is too
    // long.
    EXPECT_TIME_ERROR(CTimeSpan("1:02x03", CTimeFormat("h:m:s", pt)), eFormat,
        "Time string '1:02x03' is too long for time format 'h:m:s'");
    // Printing copies an unknown letter through, but parsing refuses it, since there is no value
    // to read for it. The message names the symbol without its dollar sign.
    EXPECT_TIME_ERROR(CTimeSpan("5", CTimeFormat("N")), eFormat,
        "Format 'N' has incorrect format symbol 'N'");
    EXPECT_TIME_ERROR(CTimeSpan("5", CTimeFormat("$q", CTimeFormat::fFormat_Vorn)), eFormat,
        "Format '$q' has incorrect format symbol 'q'");
    // A blank in the format is a literal, even with fMatch_AnySpaces.
    EXPECT_TIME_ERROR(CTimeSpan("1\t2", CTimeFormat("h m", CTimeFormat::fMatch_AnySpaces)),
        eFormat, "Time string '1\t2' is too short for time format 'h m'");
    // When a number is expected and no digit is there, the exception is the string library's, so a
    // caller that catches only CTimeException will not see it.
    EXPECT_THROW(CTimeSpan("x", CTimeFormat("S")), CStringException);

    CTimeSpan ts;
    // Assignment from a string uses the current default format, in which ".5" means half a second.
    ts = "2.5";
    ExpectSpan(ts, 2, 500000000);
}

TEST(TimeSpan, FormatPerThread)
{
    // The default format must still be in force on the main thread when the test starts.
    EXPECT_EQ("-S.n", CTimeSpan::GetFormat().GetString());
    string other;
    CTimeSpan parsed_other;
    // The format is set on a second thread so that the main thread's setting stays as it is, for
    // this test and for those after it.
    std::thread th([&] {
        // This one setting governs both directions on the thread: 3723 s prints as 01:02:03 and
        // "1:00:01" parses to 3601 s.
        CTimeSpan::SetFormat(CTimeFormat("h:m:s"));
        other = CTimeSpan(3723, 0).AsString();
        parsed_other = CTimeSpan("1:00:01");
    });
    // The thread writes its results through references, so they may be read only after the join.
    th.join();
    EXPECT_EQ("01:02:03", other);
    ExpectSpan(parsed_other, 3601, 0);
    EXPECT_EQ("3723.000000000", CTimeSpan(3723, 0).AsString());
    ExpectSpan(CTimeSpan("1.5"), 1, 500000000);
}


/////////////////////////////////////////////////////////////////////////////
// Smart strings

TEST(TimeSpanSmart, SmartMode)
{
    typedef CTimeSpan S;
    // Without a precision flag, a span under a minute is shown in one unit with up to three
    // significant digits, and a longer one in at most two neighbouring units. A zero second unit
    // is dropped, so 3601 s is "1 hour". Truncation is the default; fSS_Round can carry into the
    // next unit, as when 59.95 s becomes "1 minute". A month is 2629746 s, a twelfth of the year
    // of 31556952 s, so 16 days (1382400 s) pass half a month and round up.
    struct { double v; S::TSmartStringFlags flags; const char* expect; } cases[] = {
        { 0,        0,               "0 seconds" },
        { 0,        S::fSS_Short,    "0s" },
        { 1,        0,               "1 second" },
        { 1.05,     0,               "1.05 seconds" },
        { 1.5,      0,               "1.50 seconds" },
        { 12.345,   0,               "12.3 seconds" },
        { 12.345,   S::fSS_Short,    "12.3s" },
        { 0.5,      0,               "500 milliseconds" },
        { 0.0015,   0,               "1.50 milliseconds" },
        { 59.95,    S::fSS_Round,    "1 minute" },
        { 59.95,    S::fSS_Round | S::fSS_Short, "1m" },
        { 59.95,    0,               "59.9 seconds" },
        { 1.999,    S::fSS_Round,    "2 seconds" },
        { 0.9997,   S::fSS_Round,    "1 second" },
        { 0.0009997, S::fSS_Round,   "1 millisecond" },
        { 90,       0,               "1 minute 30 seconds" },
        { 3661,     0,               "1 hour 1 minute" },
        { 3601,     0,               "1 hour" },
        { 5399,     0,               "1 hour 29 minutes" },
        { 5399,     S::fSS_Round,    "1 hour 30 minutes" },
        { 5399,     S::fSS_Short,    "1h 29m" },
        { 90061,    0,               "1 day 1 hour" },
        { 31556952 + 2629746 * 2, 0, "1 year 2 months" },
        { 31556952 + 86400 * 16,  0, "1 year" },
        { 31556952 + 86400 * 16,  S::fSS_Round, "1 year 1 month" },
        { 31556952 - 1,           0, "11 months 30 days" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expect, Seconds(c.v).AsSmartString(c.flags)) << c.v;
    }
    // These spans are built from whole nanoseconds so that no binary fraction affects the last
    // digit. Truncating 1999 ns gives 1.99us and rounding gives 2us.
    EXPECT_EQ("2 nanoseconds", CTimeSpan(0, 2).AsSmartString());
    EXPECT_EQ("1 microsecond", CTimeSpan(0, 1000).AsSmartString());
    EXPECT_EQ("1.50 microseconds", CTimeSpan(0, 1500).AsSmartString());
    EXPECT_EQ("2us", CTimeSpan(0, 1999).AsSmartString(S::fSS_Round | S::fSS_Short));
    EXPECT_EQ("1.99us", CTimeSpan(0, 1999).AsSmartString(S::fSS_Short));
    // Nanoseconds are the smallest unit, so there is nothing below them to round and 999 does not
    // become a microsecond.
    EXPECT_EQ("999 nanoseconds", CTimeSpan(0, 999).AsSmartString(S::fSS_Round));
}

TEST(TimeSpanSmart, PrecisionMode)
{
    typedef CTimeSpan S;
    // A unit flag names the smallest unit shown; fSS_PrecisionN limits the number of units,
    // counted from the largest that is not zero. Skipped zeros still use up that number: 86401 s
    // at precision 2 covers days and hours, so the second is lost. fSS_NoSkipZero keeps zeros
    // between shown units, never those at the end. If nothing is left, the result is zero of the
    // smallest unit asked for, or "0 seconds" for a count. Below a second there is one component,
    // hence "1500 microseconds".
    struct { CTimeSpan ts; S::TSmartStringFlags flags; const char* expect; } cases[] = {
        { CTimeSpan(3661, 0),  S::fSS_Hour,   "1 hour" },
        { CTimeSpan(3661, 0),  S::fSS_Second, "1 hour 1 minute 1 second" },
        { CTimeSpan(3601, 0),  S::fSS_Second, "1 hour 1 second" },
        { CTimeSpan(3601, 0),  S::fSS_Second | S::fSS_NoSkipZero, "1 hour 0 minutes 1 second" },
        { CTimeSpan(3601, 0),  S::fSS_Second | S::fSS_NoSkipZero | S::fSS_Short, "1h 0m 1s" },
        { CTimeSpan(3600, 0),  S::fSS_Second | S::fSS_NoSkipZero, "1 hour" },
        { CTimeSpan(90061, 0), S::fSS_Precision2, "1 day 1 hour" },
        { CTimeSpan(90061, 0), S::fSS_Precision7, "1 day 1 hour 1 minute 1 second" },
        { CTimeSpan(86401, 0), S::fSS_Precision2, "1 day" },
        { CTimeSpan(86401, 0), S::fSS_Precision2 | S::fSS_NoSkipZero, "1 day" },
        { CTimeSpan(86401, 0), S::fSS_Precision3 | S::fSS_NoSkipZero, "1 day" },
        { CTimeSpan(86460, 0), S::fSS_Precision3 | S::fSS_NoSkipZero, "1 day 0 hours 1 minute" },
        { CTimeSpan(86460, 0), S::fSS_Precision3, "1 day 1 minute" },
        { CTimeSpan(30, 0),    S::fSS_Minute, "0 minutes" },
        { CTimeSpan(30, 0),    S::fSS_Minute | S::fSS_Short, "0m" },
        { CTimeSpan(0, 500000000), S::fSS_Second, "0 seconds" },
        { CTimeSpan(0, 500000000), S::fSS_Millisecond, "500 milliseconds" },
        { CTimeSpan(1, 1500000), S::fSS_Microsecond, "1 second 1500 microseconds" },
        { CTimeSpan(1, 1500000), S::fSS_Nanosecond | S::fSS_Short, "1s 1500000ns" },
        { CTimeSpan(0, 0),     S::fSS_Precision1, "0 seconds" },
        { CTimeSpan(0, 0),     S::fSS_Day, "0 days" },
        { CTimeSpan(89, 0),    S::fSS_Minute | S::fSS_Round, "1 minute" },
        { CTimeSpan(90, 0),    S::fSS_Minute | S::fSS_Round, "2 minutes" },
        { CTimeSpan(5399, 0),  S::fSS_Precision1 | S::fSS_Round, "1 hour" },
        { CTimeSpan(5400, 0),  S::fSS_Precision1 | S::fSS_Round, "2 hours" },
        { CTimeSpan(5399, 0),  S::fSS_Precision2 | S::fSS_Round, "1 hour 30 minutes" },
        { CTimeSpan(59, 600000000), S::fSS_Precision1 | S::fSS_Round, "1 minute" },
        { CTimeSpan(31556952, 0), S::fSS_Year, "1 year" },
        { CTimeSpan(2629746 * 3, 0), S::fSS_Month, "3 months" },
    };
    for (const auto& c : cases) {
        // The flags are combined bits, so a failure prints them in hex.
        EXPECT_EQ(c.expect, c.ts.AsSmartString(c.flags))
            << c.ts.GetCompleteSeconds() << "." << c.ts.GetNanoSecondsAfterSecond()
            << " flags " << std::hex << c.flags;
    }
}

TEST(TimeSpanSmart, FlagErrors)
{
    typedef CTimeSpan S;
    CTimeSpan ts(10, 0);
    // Smart strings have no notation for a sign, so negative spans are refused.
    EXPECT_TIME_ERROR(CTimeSpan(-1, 0).AsSmartString(), eArgument,
                      "Negative CTimeSpan cannot be converted to smart string");
    EXPECT_TIME_ERROR(ts.AsSmartString(S::fSS_Hour | S::fSS_Minute), eArgument,
                      "Only one precision flag can be specified");
    // fSS_Smart counts as a precision flag of its own and cannot be combined with another.
    EXPECT_TIME_ERROR(ts.AsSmartString(S::fSS_Smart | S::fSS_Precision2), eArgument,
                      "Only one precision flag can be specified");
    EXPECT_TIME_ERROR(ts.AsSmartString(S::fSS_Trunc | S::fSS_Round), eArgument,
                      "Incompatible flags specified together: fSS_Trunc | fSS_Round");
    // fSS_Hour takes the call out of smart mode; without it fSS_NoSkipZero would already be
    // refused, as the next check shows.
    EXPECT_TIME_ERROR(ts.AsSmartString(S::fSS_Hour | S::fSS_SkipZero | S::fSS_NoSkipZero),
                      eArgument,
                      "Incompatible flags specified together: fSS_SkipZero | fSS_NoSkipZero");
    // No precision flag means smart mode, which is why the message names fSS_Smart although the
    // caller did not pass it.
    EXPECT_TIME_ERROR(ts.AsSmartString(S::fSS_NoSkipZero), eArgument,
                      "Incompatible flags specified together: fSS_Smart | fSS_NoSkipZero");
    EXPECT_TIME_ERROR(ts.AsSmartString(S::fSS_Short | S::fSS_Full), eArgument,
                      "Incompatible flags specified together: fSS_Short | fSS_Full");
}

TEST(TimeSpanSmart, Read)
{
    // Each item is a number and a unit, with optional blanks and any letter case, and the items
    // may come in any order. Their values are added and then normalised: 1 day 2 hours 3 minutes 4
    // seconds is 86400 + 7200 + 180 + 4 = 93784 s. Amounts below a nanosecond are rounded, so
    // 0.5ns gives 1 and 0.4ns gives 0. Ten digits are allowed before the point, which exceeds 32
    // bits.
    struct { const char* text; std::int64_t sec, ns; } cases[] = {
        { "1h 30m",        5400, 0 },
        { "1.5 hours",     5400, 0 },
        { "1.5h",          5400, 0 },
        { "90s",           90, 0 },
        { "2 years 1 mo",  2 * 31556952 + 2629746, 0 },
        { "1.5s",          1, 500000000 },
        { "1S",            1, 0 },
        { " 5 s ",         5, 0 },
        { "",              0, 0 },
        { "   ",           0, 0 },
        { "0.5ns",         0, 1 },
        { "0.4ns",         0, 0 },
        { ".5 minutes",    30, 0 },
        { "5. seconds",    5, 0 },
        { "1 day 2 hours 3 minutes 4 seconds 5 milliseconds 6 microseconds 7 nanoseconds",
                           93784, 5006007 },
        { "1500ms",        1, 500000000 },
        { "1.5ms 3s",      3, 1500000 },
        { "0.0000001ms",   0, 0 },
        { "1MINUTE 1Second", 61, 0 },
        { "9999999999s",   9999999999LL, 0 },
        { "1.123456789s",  1, 123456789 },
    };
    for (const auto& c : cases) {
        // The span starts out non-zero to show that reading replaces the old value and does not
        // add to it, even for blank text.
        CTimeSpan ts(7, 7);
        ts.AssignFromSmartString(c.text);
        EXPECT_EQ(c.sec, ts.GetCompleteSeconds()) << c.text;
        EXPECT_EQ(c.ns, ts.GetNanoSecondsAfterSecond()) << c.text;
    }
}

TEST(TimeSpanSmart, ReadErrors)
{
    // Positions count from 0 and point at the offending token: the specifier for an unknown or
    // repeated unit, the first digit for a number that is too long. In "1s 2s" that is the second
    // 's', at 4. Messages quote the specifier in lower case but the text as given. A fraction of a
    // second takes the sub-second slot, so "1.5s 3ms" is a duplicate. The limits are ten digits
    // before the point and nine after it.
    const struct { const char* text; const char* message; } cases[] = {
        { "5",
          "Time specifier expected: string '5' (pos = 1)" },
        { "5 ",
          "Time specifier expected: string '5 ' (pos = 2)" },
        { "5 6s",
          "Time specifier expected: string '5 6s' (pos = 2)" },
        { "1min",
          "Unknown time specifier 'min': string '1min' (pos = 1)" },
        { "1 HR",
          "Unknown time specifier 'hr': string '1 HR' (pos = 2)" },
        { "1s 2s",
          "Time component for 'seconds' already exists: string '1s 2s' (pos = 4)" },
        { "1.5s 3ms",
          "Time component for 'milliseconds' already exists: string '1.5s 3ms' (pos = 6)" },
        { "-5s",
          "Unexpected symbol: string '-5s' (pos = 0)" },
        { "1s s",
          "Unexpected symbol: string '1s s' (pos = 3)" },
        { "12345678901s",
          "Too long numeric value '12345678901': string '12345678901s' (pos = 0)" },
        { "1.1234567890s",
          "Too long fractional part '1234567890': string '1.1234567890s' (pos = 2)" },
    };
    CTimeSpan ts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TIME_ERROR(ts.AssignFromSmartString(c.text), eConvert, c.message);
    }

    // What was read before the failing item stays, not normalised.
    EXPECT_THROW(ts.AssignFromSmartString("1s 1500ms 7"), CTimeException);
    // The 1500 ms are still held as 1500000000 ns because the carry into seconds comes only at the
    // end of a successful read. After an exception the span must be set again before use.
    ExpectSpan(ts, 1, 1500000000);
}

TEST(TimeSpanSmart, RoundTrip)
{
    typedef CTimeSpan S;
    const S::TSmartStringFlags flag_sets[] = {
        0, S::fSS_Short, S::fSS_Second, S::fSS_Nanosecond | S::fSS_Short,
        S::fSS_Precision3, S::fSS_Second | S::fSS_NoSkipZero,
    };
    const CTimeSpan spans[] = {
        CTimeSpan(0, 0), CTimeSpan(59, 0), CTimeSpan(3601, 0),
        CTimeSpan(90061, 0), CTimeSpan(31556952 * 3 + 86400 * 40 + 7, 0),
        CTimeSpan(0, 2), CTimeSpan(12, 345000000),
    };
    for (S::TSmartStringFlags f : flag_sets) {
        for (const CTimeSpan& ts : spans) {
            // The texts are compared, not the spans, because formatting may cut smaller units:
            // 90061 s becomes "1 day 1 hour", which reads back as 90000 s but prints the same
            // again.
            string text = ts.AsSmartString(f);
            // Texts with a decimal point, such as "12.3 seconds" for 12.345 s, are left out of the
            // comparison.
            if (text.find('.') != string::npos) {
                continue;
            }
            CTimeSpan back;
            back.AssignFromSmartString(text);
            EXPECT_EQ(text, back.AsSmartString(f)) << std::hex << f;
        }
    }
}
