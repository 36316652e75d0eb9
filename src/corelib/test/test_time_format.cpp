// Time formats: flags, predefined formats, the per-thread default format,
// parsing and printing.

#include "test_time_tz.hpp"

#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace vorn;
using std::string;

namespace {

// Builds the text from the accessors and not from AsString, so the parsing tests don't depend on
// the printing code. Only a universal time gets the " UTC" suffix, so a wrong zone shows up as a
// string mismatch too.
string Fields(const CTime& t)
{
    // A four-digit year with a zone suffix, such as "2024-12-25 10:20:30.123456789 UTC", takes 33
    // characters plus the terminator.
    char buf[64];
    // "%09ld" needs NanoSecond() to return long. The zero padding keeps the scale visible: 123000
    // ns appears as .000123000.
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%09ld%s",
             t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second(),
             t.NanoSecond(),
             t.GetTimeZone() == CTime::eZoneUniversal ? " UTC" : "");
    return buf;
}

// The flags go into the format, and no zone is passed to CTime. Tests that need a zone argument
// call the constructor directly.
CTime Parse(const string& str, const string& fmt,
            CTimeFormat::TFlags flags = CTimeFormat::fDefault)
{
    return CTime(str, CTimeFormat(fmt, flags));
}

} // namespace


TEST(TimeFormat, Flags)
{
    // Flags of 0 are filled in with the simple syntax and strict matching. Below,
    // fMatch_PartialTime counts as a matching choice and suppresses the strict default, while
    // fMatch_AnySpaces alone does not.
    CTimeFormat f("Y", 0);
    EXPECT_EQ(CTimeFormat::fFormat_Simple | CTimeFormat::fMatch_Strict, f.GetFlags());
    EXPECT_EQ("Y", f.GetString());
    CTimeFormat w("Y", CTimeFormat::fFormat_Vorn | CTimeFormat::fMatch_PartialTime);
    EXPECT_EQ(CTimeFormat::fFormat_Vorn | CTimeFormat::fMatch_PartialTime, w.GetFlags());
    EXPECT_EQ(CTimeFormat::fFormat_Simple | CTimeFormat::fMatch_Strict |
              CTimeFormat::fMatch_AnySpaces,
              CTimeFormat("Y", CTimeFormat::fMatch_AnySpaces).GetFlags());

    // 0x3 sets both syntax bits. 0x60 and the later 0xA0 share bit 0x20 and differ in 0x40 and
    // 0x80, yet report the same conflict, so either of those bits next to 0x20 is enough to fail.
    EXPECT_TIME_ERROR(CTimeFormat("Y", 0x3), eArgument,
        "Incompatible flags specified together: fFormat_Simple | fFormat_Vorn");
    EXPECT_TIME_ERROR(CTimeFormat("Y", 0x60), eArgument,
        "Incompatible flags specified together: fMatch_Strict | fMatch_Weak");
    // A failed SetFormat leaves the format as it was.
    EXPECT_TIME_ERROR(f.SetFormat("M", 0xA0), eArgument,
        "Incompatible flags specified together: fMatch_Strict | fMatch_Weak");
    // The flags must be checked before the new string is stored, or this would read "M".
    EXPECT_EQ("Y", f.GetString());

    // A default-constructed format keeps flags 0, unlike one built from a string with flags 0,
    // which receives the defaults.
    EXPECT_TRUE(CTimeFormat().IsEmpty());
    EXPECT_EQ(0u, CTimeFormat().GetFlags());
}

TEST(TimeFormat, Predefined)
{
    // The syntax flag decides how the same predefined value is spelled. In the dollar form only
    // marked letters are symbols; in the simple form the T between date and time is printed as it
    // stands because it is no symbol.
    CTimeFormat v = CTimeFormat::GetPredefined(CTimeFormat::ePredef_DateTimeSec,
                                               CTimeFormat::fFormat_Vorn);
    EXPECT_EQ("$Y-$M-$DT$h:$m:$s", v.GetString());
    EXPECT_EQ(CTimeFormat::fFormat_Vorn | CTimeFormat::fMatch_Strict, v.GetFlags());
    EXPECT_EQ("Y-M-DTh:m:s",
              CTimeFormat::GetPredefined(CTimeFormat::ePredef_DateTimeSec).GetString());
    EXPECT_EQ("Y", CTimeFormat::GetPredefined(CTimeFormat::ePredef_Year).GetString());
    EXPECT_EQ("$Y-$M-$DT$h:$m:$G",
              CTimeFormat::GetPredefined(CTimeFormat::ePredef_DateTimeFrac,
                                         CTimeFormat::fFormat_Vorn).GetString());
    // 700000000 ns prints as ".7", because the fraction symbol drops trailing zeros.
    CTime t(2024, 2, 3, 4, 5, 6, 700000000);
    EXPECT_EQ("2024-02-03T04:05:06.7",
              t.AsString(CTimeFormat::GetPredefined(CTimeFormat::ePredef_DateTimeFrac)));
}

TEST(TimeFormat, DefaultFormatPerThread)
{
    CTime t(2024, 1, 2, 13, 5, 9);
    EXPECT_EQ("01/02/2024 13:05:09", t.AsString());
    EXPECT_EQ("M/D/Y h:m:s", CTime::GetFormat().GetString());
    EXPECT_EQ(CTimeFormat::fFormat_Simple | CTimeFormat::fMatch_Strict,
              CTime::GetFormat().GetFlags());

    string other_before, other_after;
    // The lambda writes both strings by reference, so they may be read only after join().
    std::thread th([&] {
        CTime::SetFormat(CTimeFormat("Y.M.D"));
        other_before = CTime(2024, 1, 2).AsString();
        // Parsing without an explicit format uses the same per-thread default as printing, so this
        // dotted date is accepted only in this thread.
        other_after  = CTime("2025.03.04").AsString();
    });
    th.join();
    EXPECT_EQ("2024.01.02", other_before);
    EXPECT_EQ("2025.03.04", other_after);
    // This thread still has the built-in default.
    EXPECT_EQ("01/02/2024 13:05:09", t.AsString());

    CTime::SetFormat(CTimeFormat("h:m Y"));
    EXPECT_EQ("13:05 2024", t.AsString());
    // Puts the built-in format back. Later tests on this thread print and parse with the default,
    // among them the round trip in ParseDates and the one-argument ValidateString call.
    CTime::SetFormat(CTimeFormat("M/D/Y h:m:s"));
    EXPECT_EQ("01/02/2024 13:05:09", string(t));
}

TEST(TimeFormat, PrintSymbols)
{
    CTimeFormat::TFlags utc = CTimeFormat::fPrint_UtcName;
    // 90120000 ns is 0.09012 s. That gives S nine digits (090120000), l the milliseconds (090), r
    // the microseconds (090120), and g and G the seconds with trailing zeros cut, where G also
    // pads the seconds to two digits.
    CTime t(2024, 3, 5, 14, 7, 8, 90120000);
    // Each row pairs a format with its exact output. Characters that are not symbols, such as the
    // brackets, x and Q, are copied through.
    struct { const char* fmt; const char* expect; } cases[] = {
        { "y Y M b B",     "24 2024 03 Mar March" },
        { "D d h H m s",   "05 5 14 02 07 08" },
        { "S l r",         "090120000 090 090120" },
        { "g G",           "8.09012 08.09012" },
        { "w W p P",       "Tue Tuesday pm PM" },
        { "Z",             "" },      // a local time prints no zone word
        { "[x] - Q",       "[x] - Q" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expect, t.AsString(CTimeFormat(c.fmt))) << c.fmt;
    }
    // On the 12-hour clock both hour 0 and hour 12 print as 12, so only the am/pm symbol tells
    // them apart.
    CTime am(2024, 3, 5, 0, 0, 0, 0);
    EXPECT_EQ("12 am AM", am.AsString(CTimeFormat("H p P")));
    EXPECT_EQ("12 pm", CTime(2024, 3, 5, 12).AsString(CTimeFormat("H p")));
    // At least one fraction digit stays, so a whole second prints as "30.0" and not "30".
    EXPECT_EQ("30.5", CTime(2024, 1, 1, 0, 0, 30, 500000000).AsString(CTimeFormat("G")));
    EXPECT_EQ("30.0", CTime(2024, 1, 1, 0, 0, 30).AsString(CTimeFormat("G")));
    // 1583 is the lowest year accepted; ParseDates shows 1582 being rejected.
    EXPECT_EQ("1583", CTime(1583, 1, 1).AsString(CTimeFormat("Y")));

    // A universal time prints a zone name and no offset. The name is GMT unless fPrint_UtcName is
    // set, and "o", which prints the offset alone, yields nothing.
    CTime u(2024, 3, 5, 14, 7, 8, 0, CTime::eZoneUniversal);
    EXPECT_EQ("GMT", u.AsString(CTimeFormat("Z")));
    EXPECT_EQ("UTC", u.AsString(CTimeFormat("Z", utc)));
    EXPECT_EQ("GMT", u.AsString(CTimeFormat("z")));
    EXPECT_EQ("", u.AsString(CTimeFormat("o")));
}

TEST(TimeFormat, PrintZones)
{
    CScopedTZ tz("America/New_York");
    // New York is five hours behind UTC on this date and four in July, so the offset must come
    // from the printed date. 10:30 here is 15:30 UTC, hence 16:30 in UTC+1 below. Zone arguments
    // count seconds west of UTC, so UTC+1 is -3600. Likewise 18:30 is 23:30 UTC, which six hours
    // further east becomes 05:30 on the next day.
    CTime winter(2024, 1, 15, 10, 30);
    CTime summer(2024, 7, 15, 10, 30);
    EXPECT_EQ("GMT-0500", winter.AsString(CTimeFormat("z")));
    EXPECT_EQ("UTC-0400", summer.AsString(CTimeFormat("z", CTimeFormat::fPrint_UtcName)));
    EXPECT_EQ("-05:00", winter.AsString(CTimeFormat("o")));
    EXPECT_EQ("10:30-04:00", summer.AsString(CTimeFormat("h:mo")));

    // The zone argument equal to the system's is the same as -1.
    EXPECT_EQ(winter.AsString(CTimeFormat("h:m")),
              winter.AsString(CTimeFormat("h:m"), (TSeconds) timezone));
    // Printed in UTC+1; the offset shown is the zone argument's.
    EXPECT_EQ("16:30 GMT+0100", winter.AsString(CTimeFormat("h:m z"), -3600));
    // The shift also moves the date.
    EXPECT_EQ("2024-01-16 05:30", CTime(2024, 1, 15, 18, 30)
              .AsString(CTimeFormat("Y-M-D h:m"), -6 * 3600));
    // A local time with a precision shifts with the daylight adjustment,
    // which takes the clock mutex itself: this must not deadlock.
    CTime prec(2024, 1, 15, 10, 30, 0, 0, CTime::eZoneLocal, CTime::ePrecHour);
    EXPECT_EQ("16:30", prec.AsString(CTimeFormat("h:m"), -3600));

    // A universal time is shifted from UTC, whatever the system zone.
    CTime u(2024, 1, 15, 10, 30, 0, 0, CTime::eZoneUniversal);
    // Positive means west, so five hours are subtracted: 10:30 UTC becomes 05:30. An argument of 0
    // is UTC itself, and -1 asks for no conversion.
    EXPECT_EQ("05:30", u.AsString(CTimeFormat("h:m"), 5 * 3600));
    EXPECT_EQ("10:30", u.AsString(CTimeFormat("h:m"), 0));
    EXPECT_EQ("10:30", u.AsString(CTimeFormat("h:m"), -1));
}

TEST(TimeFormat, PrintEmptyAndInvalid)
{
    EXPECT_EQ("", CTime().AsString(CTimeFormat("Y-M-D")));
    CTime t;
    // Setting one field of an empty time makes it neither empty nor valid. The empty time prints
    // as "", but this one must throw.
    t.SetHour(5);
    EXPECT_TIME_ERROR(t.AsString(), eInvalid,
        "Invalid time [year=0, month=0, day=0, hour=5, min=0, sec=0, "
        "nanosec=0, tz=Local]");
}

TEST(TimeFormat, DollarSyntax)
{
    CTimeFormat::TFlags v = CTimeFormat::fFormat_Vorn;
    CTime t(2024, 3, 5, 14, 7, 8);
    // "$$" stands for one dollar sign, both when printing and when parsing. A lone "$" at the end
    // of the format prints nothing.
    EXPECT_EQ("2024$", t.AsString(CTimeFormat("$Y$$", v)));
    EXPECT_EQ("Y=2024 T", t.AsString(CTimeFormat("Y=$Y $T", v)));
    EXPECT_EQ("2024", t.AsString(CTimeFormat("$Y$", v)));
    EXPECT_EQ("2024-01-01 00:00:00.000000000", Fields(Parse("2024$", "$Y$$", v)));
    // The first Y has no dollar sign, so it must match a literal Y in the text; only "$Y" reads
    // the year.
    EXPECT_EQ("2024-03-05 00:00:00.000000000", Fields(Parse("Y2024-03-05", "Y$Y-$M-$D", v)));

    // Printing lets the unknown symbol "$T" through as a plain T, but parsing rejects it as a
    // format error.
    EXPECT_TIME_ERROR(Parse("2024 12", "$Y $T", v), eFormat,
                      "Format '$Y $T' has incorrect format symbol 'T'");
    // Without digits the number read before the check fails first.
    EXPECT_THROW(Parse("2024 x", "$Y $T", v), CStringException);
}

TEST(TimeFormat, ParseDates)
{
    // Day 29 passes the range check for a single field in either year. In 2023 the date as a whole
    // is impossible, so the failure is eConvert and not the eArgument raised for out-of-range
    // fields.
    EXPECT_EQ("2024-02-29 00:00:00.000000000", Fields(Parse("2024-02-29", "Y-M-D")));
    EXPECT_TIME_ERROR(Parse("2023-02-29", "Y-M-D"), eConvert,
                      "Unable to convert string '2023-02-29' to CTime");
    // A month or day missing after a year becomes 1.
    EXPECT_EQ("2024-01-01 00:00:00.000000000", Fields(Parse("2024", "Y")));
    EXPECT_EQ("2024-05-01 00:00:00.000000000", Fields(Parse("2024-5", "Y-M")));
    // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950.
    EXPECT_EQ("2049-01-01 00:00:00.000000000", Fields(Parse("49", "y")));
    EXPECT_EQ("1950-01-01 00:00:00.000000000", Fields(Parse("50", "y")));
    EXPECT_EQ("2024-03-05 14:07:08.000000000",
              Fields(Parse("Tue, 05 Mar 2024 14:07:08", "w, D b Y h:m:s")));
    // Month and weekday names match regardless of case.
    EXPECT_EQ("2024-03-05 00:00:00.000000000",
              Fields(Parse("tuesday march 5 2024", "W B d Y")));
    // Without separators each number stops at its symbol's width: four digits for Y, two each for
    // M, D, h, m and s, and nine for S, which uses all 23 digits.
    EXPECT_EQ("2024-12-25 10:20:30.123456789",
              Fields(Parse("20241225102030123456789", "YMDhmsS")));
    EXPECT_EQ("2024-12-25 10:20:30.123000000", Fields(Parse("2024-12-25 10:20:30.123", "Y-M-D h:m:s.l")));
    EXPECT_EQ("2024-12-25 10:20:30.000123000", Fields(Parse("2024-12-25 10:20:30.000123", "Y-M-D h:m:s.r")));
    // Round trip of the default format.
    CTime t(2024, 1, 2, 13, 5, 9);
    // Holds because t has whole seconds; the default format carries no fraction.
    EXPECT_TRUE(CTime(t.AsString()) == t);

    EXPECT_TIME_ERROR(Parse("1582-12-31", "Y-M-D"), eArgument, "Year value '1582' is out of range");
    EXPECT_TIME_ERROR(Parse("2024-13-01", "Y-M-D"), eArgument, "Month value '13' is out of range");
    EXPECT_TIME_ERROR(Parse("2024-01-00", "Y-M-D"), eArgument, "Day value '0' is out of range");
    EXPECT_TIME_ERROR(Parse("24:00", "h:m"), eArgument, "Hour value '24' is out of range");
    EXPECT_TIME_ERROR(Parse("10:60", "h:m"), eArgument, "Minute value '60' is out of range");
    EXPECT_TIME_ERROR(Parse("10:10:62", "h:m:s"), eArgument, "Second value '62' is out of range");
    // Text without digits fails in the number conversion, which throws a different exception type
    // from the range checks.
    EXPECT_THROW(Parse("2024-xx-01", "Y-M-D"), CStringException);

    // A month name that does not match leaves the month 0.
    EXPECT_TIME_ERROR(Parse("Xyz 2024", "b Y"), eFormat,
                      "Time string 'Xyz 2024' is too short for time format 'b Y'");
    // The unmatched name is left unread. Here the format is used up, so the text counts as too
    // long. In the case above, both format and text remain, and strict matching reports too short
    // first.
    EXPECT_TIME_ERROR(Parse("Xyz", "b"), eFormat,
                      "Time string 'Xyz' is too long for time format 'b'");

    // 2024-01-06 is a Saturday, so a weekday name is checked against the date and not just
    // skipped. A weekday alone has no date to be checked against and is not completed from today.
    EXPECT_TIME_ERROR(Parse("Mon 2024-01-06", "w Y-M-D"), eConvert, "Invalid day of week 1");
    EXPECT_TIME_ERROR(Parse("Mon", "w"), eArgument, "The date is empty");
}

TEST(TimeFormat, ParseTimeFractionsAndClock)
{
    // Fraction digits are scaled by their position, so ".5" is 500000000 ns. The fraction may be
    // absent, and a tenth digit is accepted but not kept.
    EXPECT_EQ(500000000, Parse("2024-01-01 10:20:30.5", "Y-M-D h:m:G").NanoSecond());
    EXPECT_EQ(0, Parse("2024-01-01 10:20:30", "Y-M-D h:m:G").NanoSecond());
    EXPECT_EQ(123456789, Parse("2024-01-01 10:20:30.1234567891", "Y-M-D h:m:g").NanoSecond());
    EXPECT_EQ(30, Parse("2024-01-01 10:20:30.000000001", "Y-M-D h:m:G").Second());
    EXPECT_EQ(1, Parse("2024-01-01 10:20:30.000000001", "Y-M-D h:m:G").NanoSecond());

    // With H the am/pm mark decides the hour: 12 AM becomes 0, 12 PM stays 12, and 01 pm becomes
    // 13. H rejects 13 even though h would take it.
    EXPECT_EQ("2024-01-01 00:30:00.000000000", Fields(Parse("2024-01-01 12:30 AM", "Y-M-D H:m P")));
    EXPECT_EQ("2024-01-01 12:30:00.000000000", Fields(Parse("2024-01-01 12:30 PM", "Y-M-D H:m P")));
    EXPECT_EQ("2024-01-01 13:30:00.000000000", Fields(Parse("2024-01-01 01:30 pm", "Y-M-D H:m p")));
    EXPECT_TIME_ERROR(Parse("2024-01-01 13:00 PM", "Y-M-D H:m P"), eArgument,
                      "Hour value '13' is out of range");
}

TEST(TimeFormat, ParseZones)
{
    // The offset is subtracted and the result is marked universal: 10:00 at +02:00 is 08:00 UTC.
    CTime z = Parse("2024-01-01 10:00 GMT+0200", "Y-M-D h:m z");
    EXPECT_EQ("2024-01-01 08:00:00.000000000 UTC", Fields(z));
    CTime o = Parse("2024-01-01 10:00 GMT+02:00", "Y-M-D h:m o");
    EXPECT_EQ("2024-01-01 08:00:00.000000000 UTC", Fields(o));
    // A negative offset adds, so 10:00 at -05:30 is 15:30 UTC. The GMT or UTC prefix is optional,
    // and so are the offset's minutes.
    EXPECT_EQ("2024-01-01 15:30:00.000000000 UTC",
              Fields(Parse("2024-01-01 10:00 -0530", "Y-M-D h:m z")));
    EXPECT_EQ("2024-01-01 07:00:00.000000000 UTC",
              Fields(Parse("2024-01-01 10:00 UTC+03", "Y-M-D h:m z")));
    EXPECT_EQ("2024-01-01 07:00:00.000000000 UTC",
              Fields(Parse("2024-01-01 10:00 +03:", "Y-M-D h:m o")));
    // "o" needs the colon.
    EXPECT_TIME_ERROR(Parse("2024-01-01 10:00 +0200", "Y-M-D h:m o"), eFormat,
        "Time string '2024-01-01 10:00 +0200' is too short for time format 'Y-M-D h:m o'");

    EXPECT_EQ(CTime::eZoneUniversal, Parse("2024-01-01 Z", "Y-M-D Z").GetTimeZone());
    EXPECT_EQ(CTime::eZoneUniversal, Parse("2024-01-01 utc", "Y-M-D Z").GetTimeZone());
    EXPECT_EQ(CTime::eZoneUniversal,
              CTime("2024-01-01", CTimeFormat("Y-M-D"), CTime::eZoneUniversal).GetTimeZone());
    // A Z in the format overrides the zone argument. With no zone word in the text the result is
    // local, which mirrors a local time printing nothing for Z.
    EXPECT_EQ(CTime::eZoneLocal,
              CTime("2024-01-01 ", CTimeFormat("Y-M-D Z"), CTime::eZoneUniversal).GetTimeZone());
    EXPECT_TIME_ERROR(Parse("2024-01-01 x", "Y-M-D Z"), eFormat,
        "Time string '2024-01-01 x' is too long for time format 'Y-M-D Z'");

    // With an offset, a time without a date is not completed from today.
    EXPECT_TIME_ERROR(Parse("10:00 +0100", "h:m z"), eConvert,
                      "Unable to convert string '10:00 +0100' to CTime");
}

TEST(TimeFormat, ParseSpaces)
{
    EXPECT_TIME_ERROR(Parse("2024-01-01 ", "Y-M-D"), eFormat,
        "Time string '2024-01-01 ' is too long for time format 'Y-M-D'");
    EXPECT_EQ("2024-01-01 00:00:00.000000000",
              Fields(Parse("2024-01-01 ", "Y-M-D", CTimeFormat::fMatch_AnySpaces)));
    // Even without fMatch_AnySpaces, a run of spaces in the format matches any run of blanks in
    // the text, tabs included. At least one is required: "20245" stops at the 5 where "Y M" wants
    // a space.
    EXPECT_EQ("2024-05-01 00:00:00.000000000", Fields(Parse("2024   5", "Y M")));
    EXPECT_EQ("2024-05-01 00:00:00.000000000", Fields(Parse("2024\t5", "Y   M")));
    EXPECT_TIME_ERROR(Parse("20245", "Y M"), eFormat,
        "Time string '20245' is too short for time format 'Y M'");
}

TEST(TimeFormat, ParsePartial)
{
    CTimeFormat::TFlags pt = CTimeFormat::fMatch_PartialTime;
    CTimeFormat::TFlags pf = CTimeFormat::fMatch_PartialFormat;
    // fMatch_PartialTime lets the text end before the format does; fMatch_PartialFormat lets the
    // format end before the text.
    EXPECT_EQ("2024-01-01 00:00:00.000000000", Fields(Parse("2024-01-01", "Y-M-D h:m", pt)));
    EXPECT_TIME_ERROR(Parse("2024-01-01", "Y-M-D h:m"), eFormat,
        "Time string '2024-01-01' is too short for time format 'Y-M-D h:m'");
    EXPECT_EQ("2024-01-01 00:00:00.000000000", Fields(Parse("2024-01-01 10:00", "Y-M-D", pf)));
    EXPECT_TIME_ERROR(Parse("2024-01-01 10:00", "Y-M-D"), eFormat,
        "Time string '2024-01-01 10:00' is too long for time format 'Y-M-D'");
    // Both left over.
    EXPECT_TIME_ERROR(Parse("2024/01", "Y-M"), eFormat,
        "Time string '2024/01' is too short for time format 'Y-M'");
    // Matching stops at the slash with both sides unfinished. Strict matching reports too short
    // first. Allowing a short text moves the failure to too long, and allowing both still fails,
    // because partial matching does not excuse a mismatch in the middle.
    EXPECT_TIME_ERROR(Parse("2024/01", "Y-M", pt), eFormat,
        "Time string '2024/01' is too long for time format 'Y-M'");
    EXPECT_TIME_ERROR(Parse("2024/01", "Y-M", pt | pf), eFormat,
        "Time string '2024/01' does not match time format 'Y-M'");
    // fMatch_Weak allows both kinds of remainder: an unread D here, which falls back to 1, and
    // trailing text in the next check.
    EXPECT_EQ("2024-01-01 00:00:00.000000000",
              Fields(Parse("2024-01", "Y-M D", CTimeFormat::fMatch_Weak)));
    EXPECT_EQ("2024-01-01 00:00:00.000000000",
              Fields(Parse("2024-01-01 xyz", "Y-M-D", CTimeFormat::fMatch_Weak)));
    // Longer numbers are split: the surplus stays for the next item.
    EXPECT_EQ("2024-12-01 00:00:00.000000000", Fields(Parse("202412", "YM")));
}

TEST(TimeFormat, ParseCompletion)
{
    // Missing date parts come from the current date, so the clock is read before and after
    // parsing. Accepting either reading keeps the checks valid if midnight passes in between.
    CTime before(CTime::eInitCurrent);
    CTime timeonly = Parse("10:20", "h:m");
    // Day 15 exists in every month, so the completed date is valid whenever the test runs.
    CTime dayonly  = Parse("15", "D");
    CTime monthday = Parse("02-03", "M-D");
    CTime month    = Parse("7", "M");
    CTime after(CTime::eInitCurrent);

    auto today_is = [&](int y, int m, int d) {
        return (y == before.Year() && m == before.Month() && d == before.Day()) ||
               (y == after.Year()  && m == after.Month()  && d == after.Day());
    };
    EXPECT_TRUE(today_is(timeonly.Year(), timeonly.Month(), timeonly.Day())) << Fields(timeonly);
    EXPECT_EQ(10, timeonly.Hour());
    EXPECT_EQ(20, timeonly.Minute());
    EXPECT_EQ(15, dayonly.Day());
    EXPECT_TRUE(dayonly.Month() == before.Month() || dayonly.Month() == after.Month());
    EXPECT_TRUE(monthday.Year() == before.Year() || monthday.Year() == after.Year());
    EXPECT_EQ(2, monthday.Month());
    EXPECT_EQ(3, monthday.Day());
    EXPECT_EQ(7, month.Month());
    // A month alone takes day 1 and not today's day.
    EXPECT_EQ(1, month.Day());

    // Year and time without month: left as read, so not valid.
    EXPECT_TIME_ERROR(Parse("2024 10:00", "Y h:m"), eConvert,
                      "Unable to convert string '2024 10:00' to CTime");
    // Nothing present: the empty time.
    EXPECT_TRUE(Parse("", "Y-M-D").IsEmpty());
    // The text matches, but only a literal was read and no field was set, so nothing is completed
    // from today.
    EXPECT_TRUE(Parse("-", "-").IsEmpty());
}

TEST(TimeFormat, ValidateString)
{
    CTimeFormat ymd("Y-M-D");
    EXPECT_TRUE(CTime::ValidateString("2024-02-29", ymd));
    EXPECT_TRUE(CTime::ValidateString("01/02/2024 13:05:09"));
    // The causes differ: an impossible date, a field out of range, non-digits, text too short or
    // too long. Parsing throws various exceptions for these, but ValidateString must turn each
    // into false.
    const char* bad[] = {
        "2023-02-29", "2024-13-01", "2024-xx-01", "2024-01", "2024-01-01x",
        "x", "1582-01-01",
    };
    for (const char* s : bad) {
        EXPECT_FALSE(CTime::ValidateString(s, ymd)) << s;
    }
    // Weekday conflicts, a weekday without a date and an unknown format symbol also give false
    // instead of an exception.
    EXPECT_FALSE(CTime::ValidateString("Mon 2024-01-06", CTimeFormat("w Y-M-D")));
    EXPECT_FALSE(CTime::ValidateString("Mon", CTimeFormat("w")));
    EXPECT_FALSE(CTime::ValidateString("2024 1", CTimeFormat("$Y $T", CTimeFormat::fFormat_Vorn)));
    EXPECT_FALSE(CTime::ValidateString("2024", CTimeFormat()));
}
