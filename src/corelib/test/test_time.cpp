// Calendar time: validity, calendar algorithms, names, arithmetic,
// rounding, comparison; zones, clock, system conversions and the daylight
// adjustment.

#include "test_time_tz.hpp"

#include <corelib/vorntime.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using std::string;

namespace {

/// "YYYY-MM-DD hh:mm:ss.nnnnnnnnn" of the fields, without any conversion.
string Fields(const CTime& t)
{
    char buf[64];
    // Prints the stored fields as they are, so a comparison also shows a wrong zone shift that
    // comparing instants would hide. The text has 29 characters for a four-digit year.
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%09ld",
             t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second(),
             t.NanoSecond());
    return buf;
}

} // namespace


TEST(Time, ExceptionClass)
{
    CTimeException e(DIAG_COMPILE_INFO, 0, CTimeException::eFormat, "x");
    EXPECT_STREQ("CTimeException", e.GetType());
    EXPECT_STREQ("eFormat", e.GetErrCodeString());
    EXPECT_STREQ("eArgument",
                 CTimeException(DIAG_COMPILE_INFO, 0, CTimeException::eArgument, "")
                 .GetErrCodeString());
    EXPECT_EQ(eDiag_Error, e.GetSeverity());
}

// An empty time counts as valid, yet anything that needs a calendar date refuses it. Operations
// that would change nothing, such as rounding it or adding a zero span, are accepted and leave it
// empty.
TEST(Time, EmptyTime)
{
    CTime t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.IsEmptyDate());
    EXPECT_TRUE(t.IsValid());
    EXPECT_TIME_ERROR(t.DayOfWeek(),   eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.DaysInMonth(), eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.AddDay(1),     eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.AddSecond(1),  eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.YearWeekNumber(), eArgument, "The date is empty");
    t.Round(CTime::eRoundToHour);
    EXPECT_TRUE(t.IsEmpty());
    t.AddTimeSpan(CTimeSpan());
    EXPECT_TRUE(t.IsEmpty());
    // One second is enough to make the span count, and then the missing date matters.
    EXPECT_TIME_ERROR(t.AddTimeSpan(CTimeSpan(1, 0)), eArgument, "The date is empty");

    // A time of day without a date is not valid.
    t.SetHour(5);
    // The hour alone makes the time non-empty, while the date is still missing.
    EXPECT_FALSE(t.IsEmpty());
    EXPECT_FALSE(t.IsValid());
}

TEST(Time, DayNumbersAndWeekdays)
{
    // Weekdays count from Sunday as 0, so 6 is a Saturday. The distance to 1900 is 100 years of
    // 365 days plus 24 leap days, 1904 to 1996, which makes 36524; 1900 itself is not a leap year.
    CTime y2000(2000, 1, 1);
    EXPECT_EQ(6, y2000.DayOfWeek());
    // 2451545 - 2415021
    EXPECT_EQ(36524, y2000.DiffWholeDays(CTime(1900, 1, 1)));
    // The result is signed: it is this date minus the argument.
    EXPECT_EQ(-36524, CTime(1900, 1, 1).DiffWholeDays(y2000));

    // The first and last rows use the first and last years that are accepted. Day 60 is 1 March in
    // 1900 (31 + 28 + 1) but 29 February in 2000 (31 + 29), so a wrong century rule shows up here.
    struct { int y, m, d, dow, yday; } cases[] = {
        { 1583,  1,  1, 6,   1 },
        { 1900,  3,  1, 4,  60 },
        { 2000,  2, 29, 2,  60 },
        { 2000, 12, 31, 0, 366 },
        { 2023,  1,  1, 0,   1 },
        { 2024,  7,  4, 4, 186 },
        { 4095, 12, 31, 6, 365 },
    };
    for (const auto& c : cases) {
        CTime t(c.y, c.m, c.d);
        EXPECT_EQ(c.dow, t.DayOfWeek()) << Fields(t);
        EXPECT_EQ(c.yday, t.YearDayNumber()) << Fields(t);
    }
}

TEST(Time, Validity)
{
    // Day 29 is within the range of the day field, so this fails only when the date is checked as
    // a whole, with eInvalid and not eArgument. The message lists every field and the zone.
    EXPECT_TIME_ERROR(CTime(1900, 2, 29), eInvalid,
        "Invalid time [year=1900, month=2, day=29, hour=0, min=0, sec=0, "
        "nanosec=0, tz=Local]");
    EXPECT_TIME_ERROR(CTime(2023, 4, 31, 1, 2, 3, 4, CTime::eZoneUniversal),
        eInvalid,
        "Invalid time [year=2023, month=4, day=31, hour=1, min=2, sec=3, "
        "nanosec=4, tz=UTC]");
    // 2000 is a leap year because it divides by 400; 1900 and 2100 divide only by 100 and are not.
    EXPECT_TRUE(CTime(2000, 2, 29).IsValid());
    EXPECT_TRUE(CTime(2004, 2, 29).IsValid());
    // Seconds go up to 61, as in the C library's struct tm, to leave room for leap seconds.
    EXPECT_TRUE(CTime(2024, 6, 30, 23, 59, 61).IsValid());
    EXPECT_TRUE(CTime(2000, 1, 1).IsLeap());
    EXPECT_FALSE(CTime(1900, 1, 1).IsLeap());
    EXPECT_EQ(29, CTime(2024, 2, 1).DaysInMonth());
    EXPECT_EQ(28, CTime(2100, 2, 1).DaysInMonth());
    EXPECT_EQ(30, CTime(2024, 11, 5).DaysInMonth());
}

// Each field is first checked by itself, and the message names the field and the value. The rows
// use the first value beyond a limit, such as year 1582 below 1583 or second 62 above 61.
TEST(Time, FieldRangeErrors)
{
    EXPECT_TIME_ERROR(CTime(1582, 12, 31), eArgument, "Year value '1582' is out of range");
    // The year field holds 12 bits: later years are refused, not truncated.
    EXPECT_TIME_ERROR(CTime(4096, 1, 1),  eArgument, "Year value '4096' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 13, 1), eArgument, "Month value '13' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 0, 1),  eArgument, "Month value '0' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 1, 32), eArgument, "Day value '32' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 1, 1, 24), eArgument, "Hour value '24' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 1, 1, -1), eArgument, "Hour value '-1' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 1, 1, 0, 60), eArgument, "Minute value '60' is out of range");
    EXPECT_TIME_ERROR(CTime(2024, 1, 1, 0, 0, 62), eArgument, "Second value '62' is out of range");
    // The largest nanosecond value is 999999999; a full second is not carried over but refused.
    EXPECT_TIME_ERROR(CTime(2024, 1, 1, 0, 0, 0, 1000000000L), eArgument,
                      "Nanosecond value '1000000000' is out of range");
    // The first failing field in constructor order is reported.
    EXPECT_TIME_ERROR(CTime(1000, 13, 40), eArgument, "Year value '1000' is out of range");
}

TEST(Time, Setters)
{
    CTime t(2024, 4, 15, 10, 20, 30, 5);
    // A setter fits the day to the month, so April gets 30. The constructor, given 31 April,
    // throws instead.
    t.SetDay(31);
    EXPECT_EQ(30, t.Day());

    CTime jan(2023, 1, 31);
    // Changing the month or the year can also leave a day that does not exist, and the day is then
    // lowered to the last one of the month.
    jan.SetMonth(2);
    EXPECT_EQ("2023-02-28 00:00:00.000000000", Fields(jan));

    CTime leap(2024, 2, 29);
    leap.SetYear(2023);
    EXPECT_EQ("2023-02-28 00:00:00.000000000", Fields(leap));

    // Range errors change nothing.
    const string before = Fields(t);
    EXPECT_TIME_ERROR(t.SetHour(24),   eArgument, "Hour value '24' is out of range");
    EXPECT_TIME_ERROR(t.SetMinute(-1), eArgument, "Minute value '-1' is out of range");
    EXPECT_TIME_ERROR(t.SetSecond(62), eArgument, "Second value '62' is out of range");
    EXPECT_TIME_ERROR(t.SetYear(1582), eArgument, "Year value '1582' is out of range");
    EXPECT_TIME_ERROR(t.SetMonth(0),   eArgument, "Month value '0' is out of range");
    EXPECT_TIME_ERROR(t.SetDay(0),     eArgument, "Day value '0' is out of range");
    // The value is turned into nanoseconds before it is checked, so 1000 milliseconds are reported
    // as 1000000000 nanoseconds, and -1 microsecond below as -1000.
    EXPECT_TIME_ERROR(t.SetMilliSecond(1000), eArgument,
                      "Nanosecond value '1000000000' is out of range");
    EXPECT_TIME_ERROR(t.SetMicroSecond(-1), eArgument,
                      "Nanosecond value '-1000' is out of range");
    EXPECT_TIME_ERROR(t.SetNanoSecond(1000000000L), eArgument,
                      "Nanosecond value '1000000000' is out of range");
    // Compares all fields at once after the whole row of failures, so a single partial change
    // would show.
    EXPECT_EQ(before, Fields(t));

    // Replaces the whole part below the second: the 5 nanoseconds set at the start are gone, and
    // the result is exactly 123000000.
    t.SetMilliSecond(123);
    EXPECT_EQ(123000000, t.NanoSecond());
    EXPECT_EQ(123, t.MilliSecond());
    // Likewise replaces the 123 milliseconds: 456789 microseconds are 456789000 nanoseconds.
    t.SetMicroSecond(456789);
    EXPECT_EQ(456789000, t.NanoSecond());
    EXPECT_EQ(456789, t.MicroSecond());

    // A date field set on an empty time does not make a valid time.
    CTime e;
    // The year is in range, so this is not a range error; the date is still incomplete without its
    // month and day.
    EXPECT_TIME_ERROR(e.SetYear(2024), eInvalid, "Unable to set year number '2024'");

    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(CTime::eZoneLocal, t.GetTimeZone());
}

TEST(Time, YearDayConstructor)
{
    // Day 60 of a year is 31 + 29 in 2024, so 29 February, but in 2023 January and February have
    // only 59 days and it falls on 1 March.
    EXPECT_EQ("2024-02-29 00:00:00.000000000", Fields(CTime(2024, 60)));
    EXPECT_EQ("2023-03-01 00:00:00.000000000", Fields(CTime(2023, 60)));
    // Day 366 exists only in a leap year.
    EXPECT_EQ("2024-12-31 00:00:00.000000000", Fields(CTime(2024, 366)));
    // The zone as third argument picks the form with a day number over the one with month and day.
    CTime u(2024, 1, CTime::eZoneUniversal, CTime::ePrecDay);
    EXPECT_EQ(CTime::eZoneUniversal, u.GetTimeZone());
    EXPECT_EQ(CTime::ePrecDay, u.GetTimeZonePrecision());
}

TEST(Time, WeekNumbers)
{
    // The results fit this count: one plus the number of week-starting days from 1 January up to
    // the date. 1 January 2023 is itself a Sunday, so it is in week 2 when weeks start on Sunday
    // and in week 1 when they start on Monday.
    EXPECT_EQ(2,  CTime(2023, 1, 1).YearWeekNumber(CTime::eDowSunday));
    EXPECT_EQ(1,  CTime(2023, 1, 1).YearWeekNumber(CTime::eDowMonday));
    EXPECT_EQ(1,  CTime(2024, 1, 6).YearWeekNumber(CTime::eDowSunday));
    EXPECT_EQ(2,  CTime(2024, 1, 7).YearWeekNumber(CTime::eDowSunday));
    // 2024 has 52 Sundays, from 7 January to 29 December, which gives week 53 for its last day.
    EXPECT_EQ(53, CTime(2024, 12, 31).YearWeekNumber(CTime::eDowSunday));
    // March 2024 begins on a Friday.
    EXPECT_EQ(1, CTime(2024, 3, 2).MonthWeekNumber(CTime::eDowSunday));
    EXPECT_EQ(2, CTime(2024, 3, 3).MonthWeekNumber(CTime::eDowSunday));
    // The same count within the month: the Sundays are 3, 10, 17, 24 and 31 March, so the 31st is
    // in week 6.
    EXPECT_EQ(6, CTime(2024, 3, 31).MonthWeekNumber(CTime::eDowSunday));
    // The cast makes a value beyond Saturday, 6, which must be refused rather than used in the
    // count.
    EXPECT_TIME_ERROR(CTime(2024, 1, 1).YearWeekNumber(CTime::EDayOfWeek(7)),
                      eArgument, "Day of week with value 7 is incorrect");
    EXPECT_TIME_ERROR(CTime(2024, 1, 1).MonthWeekNumber(CTime::EDayOfWeek(9)),
                      eArgument, "Day of week with value 9 is incorrect");
}

TEST(Time, Names)
{
    // Months are numbered from 1, unlike weekdays, which start at 0.
    EXPECT_EQ("January", CTime::MonthNumToName(1));
    EXPECT_EQ("Dec", CTime::MonthNumToName(12, CTime::eNameShort));
    EXPECT_TIME_ERROR(CTime::MonthNumToName(0), eArgument, "Invalid month number 0");
    EXPECT_TIME_ERROR(CTime::MonthNumToName(13), eArgument, "Invalid month number 13");
    // Names are matched without regard to case, in the full or the three-letter form.
    EXPECT_EQ(5, CTime::MonthNameToNum("may"));
    EXPECT_EQ(9, CTime::MonthNameToNum("SEPTEMBER"));
    EXPECT_EQ(2, CTime::MonthNameToNum("fEb"));
    // Other shortened forms are not accepted: "Sept" is neither the full name nor "Sep".
    EXPECT_TIME_ERROR(CTime::MonthNameToNum("Sept"), eArgument, "Invalid month name 'Sept'");
    EXPECT_TIME_ERROR(CTime::MonthNameToNum(""), eArgument, "Invalid month name ''");

    EXPECT_EQ("Saturday", CTime::DayOfWeekNumToName(6));
    EXPECT_EQ("Sun", CTime::DayOfWeekNumToName(0, CTime::eNameShort));
    // An unknown weekday number gives an empty string, whereas an unknown month number throws.
    EXPECT_EQ("", CTime::DayOfWeekNumToName(7));
    EXPECT_EQ("", CTime::DayOfWeekNumToName(-1));
    EXPECT_EQ(1, CTime::DayOfWeekNameToNum("MON"));
    EXPECT_EQ(3, CTime::DayOfWeekNameToNum("wednesday"));
    EXPECT_TIME_ERROR(CTime::DayOfWeekNameToNum("Thurs"), eArgument,
                      "Invalid day of week name 'Thurs'");
}

TEST(Time, AddMonth)
{
    // The day is kept if the target month has it and otherwise lowered to its last day. Going 13
    // months back from March 2024 passes January twice: 12 months lead to March 2023 and one more
    // to February.
    struct { int y, m, d, n; const char* expect; } cases[] = {
        { 2024, 1, 31,   1, "2024-02-29" },
        { 2023, 1, 31,   1, "2023-02-28" },
        { 2024, 1, 15,  -1, "2023-12-15" },
        { 2024, 3, 15, -13, "2023-02-15" },
        { 2024, 3, 31,  -1, "2024-02-29" },
        { 2024, 12, 1,   1, "2025-01-01" },
        { 2024, 5, 10,  24, "2026-05-10" },
        { 2024, 5, 10, -24, "2022-05-10" },
    };
    for (const auto& c : cases) {
        // The odd time of day is there to show that a month step leaves it alone, down to the
        // nanosecond.
        CTime t(c.y, c.m, c.d, 7, 8, 9, 10);
        t.AddMonth(c.n);
        EXPECT_EQ(string(c.expect) + " 07:08:09.000000010", Fields(t))
            << c.y << "-" << c.m << "-" << c.d << " + " << c.n;
    }
    // Out of the representable years: reported, and nothing changes.
    CTime t(1583, 2, 1);
    // Two months before February 1583 is December 1582, one year below the first one allowed.
    EXPECT_TIME_ERROR(t.AddMonth(-2), eArgument, "Year value '1582' is out of range");
    EXPECT_EQ("1583-02-01 00:00:00.000000000", Fields(t));
    CTime late(4095, 12, 1);
    EXPECT_TIME_ERROR(late.AddMonth(1), eArgument, "Year value '4096' is out of range");
    EXPECT_EQ("4095-12-01 00:00:00.000000000", Fields(late));
}

TEST(Time, AddDayHourMinuteSecond)
{
    CTime t(2024, 3, 1);
    t.AddDay(-1);
    EXPECT_EQ("2024-02-29 00:00:00.000000000", Fields(t));
    // 365 days after 29 February 2024 is 28 February 2025, so 366 lead to 1 March.
    t.AddDay(366);
    EXPECT_EQ("2025-03-01 00:00:00.000000000", Fields(t));

    // Universal time keeps the daylight adjustment out, so only the lower end of the year range
    // matters.
    CTime first(1583, 1, 1, 12, 0, 0, 0, CTime::eZoneUniversal);
    EXPECT_TIME_ERROR(first.AddDay(-1), eArgument, "Year value '1582' is out of range");
    EXPECT_EQ("1583-01-01 12:00:00.000000000", Fields(first));
    // A failing carry restores the whole time, not just the date.
    EXPECT_TIME_ERROR(first.AddHour(-13), eArgument, "Year value '1582' is out of range");
    EXPECT_EQ("1583-01-01 12:00:00.000000000", Fields(first));
    // Noon is 43200 seconds after midnight; one second more needs the day before, which is in
    // 1582.
    EXPECT_TIME_ERROR(first.AddSecond(-43201), eArgument, "Year value '1582' is out of range");
    EXPECT_EQ("1583-01-01 12:00:00.000000000", Fields(first));

    CTime h(2024, 1, 1, 0, 30);
    h.AddHour(-1);
    EXPECT_EQ("2023-12-31 23:30:00.000000000", Fields(h));
    // 49 hours are two days and one hour: 31 December 23:30 becomes 2 January 23:30 and then 3
    // January 00:30.
    h.AddHour(49);
    EXPECT_EQ("2024-01-03 00:30:00.000000000", Fields(h));
    h.AddMinute(-31);
    EXPECT_EQ("2024-01-02 23:59:00.000000000", Fields(h));
    h.AddMinute(61);
    EXPECT_EQ("2024-01-03 01:00:00.000000000", Fields(h));
    // One hour and one second back from 01:00:00 borrows through the second, the minute, the hour
    // and the day.
    h.AddSecond(-3601);
    EXPECT_EQ("2024-01-02 23:59:59.000000000", Fields(h));
    // 2024 has 366 days, so 365 days after 2 January 2024 is 1 January 2025.
    h.AddSecond(86400LL * 365);
    EXPECT_EQ("2025-01-01 23:59:59.000000000", Fields(h));
    // Whole years of seconds beyond the 32-bit minute carry still work.
    h.AddSecond(-86400LL * 365 * 400 - 86400LL * 97);
    // 400 years have 400 * 365 + 97 days, so the step lands on the same date in 1625. That is over
    // 12 billion seconds, hence the LL in the factors.
    EXPECT_EQ("1625-01-01 23:59:59.000000000", Fields(h));

    CTime n(2024, 1, 1);
    n.AddNanoSecond(-1);
    EXPECT_EQ("2023-12-31 23:59:59.999999999", Fields(n));
    n.AddNanoSecond(2);
    EXPECT_EQ("2024-01-01 00:00:00.000000001", Fields(n));
    // 2500000000 nanoseconds are two whole seconds to carry and 500000000 to add to the 1 already
    // there.
    n.AddNanoSecond(2500000000L);
    EXPECT_EQ("2024-01-01 00:00:02.500000001", Fields(n));

    CTime s(2024, 1, 1, 0, 0, 59, 600000000);
    // 59.6 + 0.5 seconds is 60.1, so the carry runs from the nanoseconds through the seconds into
    // the minute.
    s.AddTimeSpan(CTimeSpan(0, 500000000));
    EXPECT_EQ("2024-01-01 00:01:00.100000000", Fields(s));
    // Both parts of a negative span are negative: 61.2 seconds before 00:01:00.1 is 23:59:58.9 of
    // the day before.
    s.AddTimeSpan(CTimeSpan(-61, -200000000));
    EXPECT_EQ("2023-12-31 23:59:58.900000000", Fields(s));
}

TEST(Time, RoundAndTruncate)
{
    // A half rounds up, and what is rounded up can carry as far as the year. The rows come in
    // pairs around the limit, such as 11:59:59.999999999, which falls back to midnight, and 12:00,
    // which goes on to the next day.
    struct {
        CTime::ERoundPrecision prec;
        CTime in;
        const char* expect;
    } cases[] = {
        { CTime::eRoundToDay,    CTime(2024, 1, 1, 11, 59, 59, 999999999), "2024-01-01 00:00:00.000000000" },
        { CTime::eRoundToDay,    CTime(2024, 1, 1, 12),                    "2024-01-02 00:00:00.000000000" },
        { CTime::eRoundToHour,   CTime(2024, 1, 1, 23, 30),                "2024-01-02 00:00:00.000000000" },
        { CTime::eRoundToHour,   CTime(2024, 1, 1, 23, 29, 59),            "2024-01-01 23:00:00.000000000" },
        { CTime::eRoundToMinute, CTime(2024, 1, 1, 10, 59, 30),            "2024-01-01 11:00:00.000000000" },
        { CTime::eRoundToSecond, CTime(2024, 1, 1, 10, 0, 59, 500000000),  "2024-01-01 10:01:00.000000000" },
        { CTime::eRoundToSecond, CTime(2024, 1, 1, 10, 0, 5, 499999999),   "2024-01-01 10:00:05.000000000" },
        { CTime::eRoundToMilli,  CTime(2024, 1, 1, 10, 0, 5, 999999500),   "2024-01-01 10:00:06.000000000" },
        { CTime::eRoundToMilli,  CTime(2024, 1, 1, 10, 0, 5, 123499999),   "2024-01-01 10:00:05.123000000" },
        { CTime::eRoundToMicro,  CTime(2024, 12, 31, 23, 59, 59, 999999500), "2025-01-01 00:00:00.000000000" },
        { CTime::eRoundToMicro,  CTime(2024, 1, 1, 10, 0, 5, 123456499),   "2024-01-01 10:00:05.123456000" },
    };
    for (auto& c : cases) {
        // Works on a copy, so that the failure text can still show the input.
        CTime t(c.in);
        t.Round(c.prec);
        EXPECT_EQ(c.expect, Fields(t)) << Fields(c.in) << " prec " << c.prec;
    }
    CTime t(2024, 5, 6, 7, 8, 9, 123456789);
    // Truncate cuts without rounding: 123456789 nanoseconds become 123456000. It is called on a
    // copy, so each check starts from the same time.
    EXPECT_EQ("2024-05-06 07:08:09.123456000", Fields(CTime(t).Truncate(CTime::eRoundToMicro)));
    EXPECT_EQ("2024-05-06 07:08:09.123000000", Fields(CTime(t).Truncate(CTime::eRoundToMilli)));
    EXPECT_EQ("2024-05-06 07:08:00.000000000", Fields(CTime(t).Truncate(CTime::eRoundToMinute)));
    // Without an argument everything below the day is cut.
    EXPECT_EQ("2024-05-06 00:00:00.000000000", Fields(CTime(t).Truncate()));
    EXPECT_TIME_ERROR(t.Round(CTime::ERoundPrecision(6)), eArgument,
                      "Rounding precision is out of range");
}

TEST(Time, DifferencesAndComparison)
{
    CTime a(2024, 3, 1, 10, 0, 0, 900000000);
    CTime b(2024, 3, 1, 10, 0, 0, 100000000);
    // The two times differ only by 0.8 seconds, and DiffSecond counts no part of a second.
    EXPECT_EQ(0, a.DiffSecond(b));
    CTimeSpan d = a.DiffTimeSpan(b);
    EXPECT_EQ(0, d.GetCompleteSeconds());
    EXPECT_EQ(800000000, d.GetNanoSecondsAfterSecond());
    // With no whole second to carry the sign, it is the nanosecond part that is negative.
    d = b.DiffTimeSpan(a);
    EXPECT_EQ(0, d.GetCompleteSeconds());
    EXPECT_EQ(-800000000, d.GetNanoSecondsAfterSecond());

    CTime c(2024, 2, 28, 23, 0, 1);
    // From 28 February 23:00:01 one day leads to the 29th, and 11 hours less one second to 1 March
    // 10:00:00.
    EXPECT_EQ(86400 + 11 * 3600 - 1, a.DiffSecond(c));
    // Counts dates, not elapsed time: from 28 February to 1 March 2024 are two days, although only
    // about 35 hours have passed.
    EXPECT_EQ(2, a.DiffWholeDays(c));
    d = c.DiffTimeSpan(a);
    // The full difference is -125999.9 seconds, so both parts carry the minus sign.
    EXPECT_EQ(-(86400 + 11 * 3600 - 1), d.GetCompleteSeconds());
    EXPECT_EQ(-900000000, d.GetNanoSecondsAfterSecond());

    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a >= a);
    EXPECT_TRUE(a == CTime(a));
    EXPECT_FALSE(a < a);

    // Against an empty time: field by field, no conversion.
    CTime empty;
    EXPECT_TRUE(empty < a);
    EXPECT_TRUE(a > empty);
    // Two empty times are equal even when their zones differ.
    EXPECT_TRUE(empty == CTime(CTime::eInitEmpty, CTime::eZoneUniversal));
}


/////////////////////////////////////////////////////////////////////////////
// Zones and the system time library

TEST(TimeZone, EmptyDateConversions)
{
    // A zone shift depends on the date, so every conversion refuses an empty time, even one that
    // asks only for the offset.
    CTime t;
    EXPECT_TIME_ERROR(t.GetTimeT(),         eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.IsDST(),            eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.ToTime(CTime::eZoneUniversal), eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.GetLocalTime(),     eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.GetUniversalTime(), eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.TimeZoneOffset(),   eArgument, "The date is empty");
    EXPECT_TIME_ERROR(t.GetTimeDBU(),       eArgument, "The date is empty");
}

TEST(TimeZone, EpochAndConversions)
{
    CScopedTZ tz("America/New_York");
    // A time_t counts from the epoch in universal time, and the object made from it is in that
    // zone.
    CTime epoch(time_t(0), CTime::ePrecNone);
    EXPECT_EQ(CTime::eZoneUniversal, epoch.GetTimeZone());
    EXPECT_EQ("1970-01-01 00:00:00.000000000", Fields(epoch));
    EXPECT_EQ(0, epoch.GetTimeT());

    CTime local(epoch);
    // Changes the object in place; New York is five hours behind in winter, so the local date is
    // still in 1969.
    local.ToTime(CTime::eZoneLocal);
    EXPECT_EQ(CTime::eZoneLocal, local.GetTimeZone());
    EXPECT_EQ("1969-12-31 19:00:00.000000000", Fields(local));
    EXPECT_EQ(0, local.GetTimeT());
    // Times in different zones are compared as instants, so 19:00 local and midnight universal are
    // equal.
    EXPECT_TRUE(local == epoch);
    EXPECT_FALSE(local < epoch);
    EXPECT_EQ(0, local.DiffSecond(epoch));
    local.ToTime(CTime::eZoneUniversal);
    EXPECT_EQ(Fields(epoch), Fields(local));

    // Same zone: nothing at all changes.
    CTime n(2024, 7, 1, 12, 0, 0, 7, CTime::eZoneUniversal);
    n.ToTime(CTime::eZoneUniversal);
    EXPECT_EQ("2024-07-01 12:00:00.000000007", Fields(n));
    // Gives a converted copy: n stays universal, as checked below, and the 7 nanoseconds survive
    // the way there and back.
    CTime l = n.GetLocalTime();
    EXPECT_EQ("2024-07-01 08:00:00.000000007", Fields(l));
    EXPECT_EQ(CTime::eZoneUniversal, n.GetTimeZone());
    EXPECT_EQ(Fields(n), Fields(l.GetUniversalTime()));

    CTime now(CTime::eInitCurrent, CTime::eZoneUniversal);
    time_t sys = time(0);
    // The clock is read twice, so the two values may differ a little; two seconds are allowed.
    EXPECT_LE(std::abs((long)(now.GetTimeT() - sys)), 2L);
}

TEST(TimeZone, OffsetNameAndDST)
{
    {
        // Each block sets its own zone, and the times in it must be made and asked while that zone
        // is in force.
        CScopedTZ tz("UTC");
        CTime t(2024, 1, 15, 12);
        EXPECT_EQ(0, t.TimeZoneOffset());
        // A zero offset is written with a minus sign; only zones east of Greenwich get a plus.
        EXPECT_EQ("-0000", t.TimeZoneOffsetStr());
        EXPECT_FALSE(t.IsDST());
    }
    {
        CScopedTZ tz("Europe/Berlin");
        CTime winter(2024, 1, 15, 12);
        CTime summer(2024, 7, 15, 12);
        // The offset is in seconds and positive to the east, so Berlin has 3600 in winter and New
        // York -4 * 3600 in summer.
        EXPECT_EQ(3600, winter.TimeZoneOffset());
        EXPECT_EQ("+0100", winter.TimeZoneOffsetStr());
        EXPECT_EQ("+0200", summer.TimeZoneOffsetStr());
        EXPECT_EQ("CET", winter.TimeZoneName());
        EXPECT_EQ("CEST", summer.TimeZoneName());
        EXPECT_FALSE(winter.IsDST());
        EXPECT_TRUE(summer.IsDST());
        // A universal time is asked about the local rules at its instant.
        EXPECT_TRUE(CTime(2024, 7, 15, 12, 0, 0, 0, CTime::eZoneUniversal).IsDST());
    }
    {
        CScopedTZ tz("America/New_York");
        EXPECT_EQ("-0500", CTime(2024, 1, 15, 12).TimeZoneOffsetStr());
        EXPECT_EQ(-4 * 3600, CTime(2024, 7, 15, 12).TimeZoneOffset());
        EXPECT_EQ("EDT", CTime(2024, 7, 15, 12).TimeZoneName());
    }
    {
        CScopedTZ tz("Asia/Kolkata");
        // A zone that is not a whole number of hours away, 330 minutes, checks the minutes part of
        // the text.
        EXPECT_EQ("+0530", CTime(2024, 1, 15, 12).TimeZoneOffsetStr());
    }
}

TEST(TimeZone, TmConversions)
{
    CScopedTZ tz("Europe/Berlin");
    CTime u(2024, 7, 15, 10, 20, 30, 0, CTime::eZoneUniversal);
    struct tm t = u.GetTimeTM();
    // The fields follow struct tm: years count from 1900, so 2024 is 124, and months from 0, so
    // July is 6.
    EXPECT_EQ(124, t.tm_year);
    EXPECT_EQ(6, t.tm_mon);
    EXPECT_EQ(15, t.tm_mday);
    EXPECT_EQ(12, t.tm_hour);   // local time
    EXPECT_EQ(20, t.tm_min);
    EXPECT_EQ(30, t.tm_sec);
    EXPECT_EQ(1, t.tm_wday);
    // Day of the year and daylight flag are not worked out but set to -1. For the flag the C
    // library takes a negative value as unknown.
    EXPECT_EQ(-1, t.tm_yday);
    EXPECT_EQ(-1, t.tm_isdst);

    CTime back(CTime::eInitEmpty, CTime::eZoneUniversal, CTime::ePrecDay);
    // The fields of struct tm are taken as local time, so the zone changes from universal to
    // local, while the precision chosen at construction stays.
    back.SetTimeTM(t);
    EXPECT_EQ(CTime::eZoneLocal, back.GetTimeZone());
    EXPECT_EQ(CTime::ePrecDay, back.GetTimeZonePrecision());
    EXPECT_EQ("2024-07-15 12:20:30.000000000", Fields(back));
    // 12:20:30 in Berlin in summer is the same instant as 10:20:30 universal, so the round trip
    // loses nothing.
    EXPECT_TRUE(back == u);

    struct tm bad = t;
    // 1900 - 318 is 1582, just below the range; the message shows the converted year, not the raw
    // field. The same goes for month 12 below, reported as 13.
    bad.tm_year = -318;
    EXPECT_TIME_ERROR(back.SetTimeTM(bad), eArgument, "Year value '1582' is out of range");
    bad = t;
    bad.tm_mon = 12;
    EXPECT_TIME_ERROR(back.SetTimeTM(bad), eArgument, "Month value '13' is out of range");
    bad = t;
    bad.tm_mon = 1;
    // 30 is a possible day number, so this fails only when the date is checked as a whole.
    bad.tm_mday = 30;
    EXPECT_TIME_ERROR(back.SetTimeTM(bad), eInvalid,
        "Invalid time [year=2024, month=2, day=30, hour=12, min=20, sec=30, "
        "nanosec=0, tz=Local]");

    CTime from_tm(t);
    EXPECT_EQ(CTime::eZoneLocal, from_tm.GetTimeZone());
    EXPECT_EQ("2024-07-15 12:20:30.000000000", Fields(from_tm));
}

TEST(TimeZone, DatabaseForms)
{
    CScopedTZ tz("UTC");
    // The short form counts days from 1 January 1900 and minutes from midnight: 1:30:59 is minute
    // 90, and the seconds are dropped.
    TDBTimeU u = CTime(1900, 1, 2, 1, 30, 59).GetTimeDBU();
    EXPECT_EQ(1, u.days);
    EXPECT_EQ(90, u.minutes);
    // The long form counts time in ticks of 1/300 second, so 1.5 seconds are 450.
    TDBTimeI i = CTime(1900, 1, 1, 0, 0, 1, 500000000).GetTimeDBI();
    EXPECT_EQ(0, i.days);
    EXPECT_EQ(450, i.ticks);
    // 6 June 2079 is day 65535; the next one wraps to 0.
    EXPECT_EQ(65535, CTime(2079, 6, 6).GetTimeDBU().days);
    EXPECT_EQ(0, CTime(2079, 6, 7).GetTimeDBU().days);
    // The long form has a wider day field, so the same date keeps its true number, 65536.
    EXPECT_EQ(65536, CTime(2079, 6, 7).GetTimeDBI().days);

    CTime t;
    TDBTimeU su = { 1, 90 };
    t.SetTimeDBU(su);
    EXPECT_EQ("1900-01-02 01:30:00.000000000", Fields(t));
    // 3661 seconds are 01:01:01, and 150 more ticks are half a second.
    TDBTimeI si = { 45000, 300 * 3661 + 150 };
    t.SetTimeDBI(si);
    EXPECT_EQ("2023-03-17 01:01:01.500000000", Fields(t));
    // Reading the same form back must give the numbers that were set.
    EXPECT_EQ(45000, t.GetTimeDBI().days);
    EXPECT_EQ(300 * 3661 + 150, t.GetTimeDBI().ticks);
}

TEST(TimeZone, DaylightAdjustment)
{
    CScopedTZ tz("Europe/Berlin");   // UTC+1 to UTC+2 in the night to 31 March 2024
    CTime base(2024, 3, 30, 12, 0, 0, 250, CTime::eZoneLocal, CTime::ePrecDay);

    // With the adjustment, a day step moves by 24 elapsed hours. The clock went forward by one
    // hour that night, so noon is followed by 13:00, and the time_t values are exactly 86400
    // apart.
    CTime adj(base);
    adj.AddDay(1, CTime::eDaylightAdjust);
    EXPECT_EQ("2024-03-31 13:00:00.000000250", Fields(adj));
    EXPECT_EQ(86400, adj.GetTimeT() - base.GetTimeT());
    EXPECT_EQ(CTime::ePrecDay, adj.GetTimeZonePrecision());
    EXPECT_EQ(CTime::eZoneLocal, adj.GetTimeZone());

    CTime ign(base);
    // Without it only the calendar day moves and the clock still shows noon, 23 elapsed hours
    // later.
    ign.AddDay(1, CTime::eDaylightIgnore);
    EXPECT_EQ("2024-03-31 12:00:00.000000250", Fields(ign));

    // Precision none switches the adjustment off even when the call asks for it.
    CTime none(2024, 3, 30, 12, 0, 0, 0, CTime::eZoneLocal, CTime::ePrecNone);
    none.AddDay(1, CTime::eDaylightAdjust);
    EXPECT_EQ("2024-03-31 12:00:00.000000000", Fields(none));

    // A universal time is never adjusted.
    CTime utc(2024, 3, 30, 12, 0, 0, 0, CTime::eZoneUniversal, CTime::ePrecDay);
    utc.AddDay(1);
    EXPECT_EQ("2024-03-31 12:00:00.000000000", Fields(utc));

    // Precision hour: a move within the day that crosses an hour adjusts.
    CTime h(2024, 3, 31, 1, 30, 0, 0, CTime::eZoneLocal, CTime::ePrecHour);
    // 01:30 in winter time is 00:30 universal; two hours later it is 02:30 universal, which summer
    // time shows as 04:30.
    h.AddHour(2);
    EXPECT_EQ("2024-03-31 04:30:00.000000000", Fields(h));
    EXPECT_EQ(2 * 3600, h.DiffSecond(CTime(2024, 3, 31, 0, 30, 0, 0, CTime::eZoneUniversal)));

    // Precision month: a day step within the month does not adjust.
    CTime m(2024, 3, 30, 12, 0, 0, 0, CTime::eZoneLocal, CTime::ePrecMonth);
    // The change of clocks lies between the two days, but the month stays the same, so noon stays
    // noon.
    m.AddDay(1);
    EXPECT_EQ("2024-03-31 12:00:00.000000000", Fields(m));
}

TEST(TimeZone, DaylightAdjustmentFallBack)
{
    CScopedTZ tz("America/New_York");   // EDT to EST in the night to 3 November 2024
    CTime base(2024, 11, 2, 12, 0, 0, 0, CTime::eZoneLocal, CTime::ePrecDay);
    CTime t(base);
    // Noon in daylight time is 16:00 universal. 24 hours later that is 11:00, since the clock has
    // gone back by an hour.
    t.AddDay(1);
    EXPECT_EQ("2024-11-03 11:00:00.000000000", Fields(t));
    EXPECT_EQ(86400, t.GetTimeT() - base.GetTimeT());

    CTime m(2024, 10, 3, 12, 0, 0, 0, CTime::eZoneLocal, CTime::ePrecMonth);
    // This step does change the month, so with precision month the hour lost between the two
    // offsets is taken into account.
    m.AddMonth(1);
    EXPECT_EQ("2024-11-03 11:00:00.000000000", Fields(m));
}

TEST(TimeZone, ConcurrentConversionsAndAdjustments)
{
    // Daylight adjustments, conversions, printing and the fast local time
    // share the clock mutex; mixed use from several threads must neither
    // deadlock nor disturb the results.
    CScopedTZ tz("Europe/Berlin");
    std::vector<std::thread> threads;
    // One counter for each thread, all made before the first thread starts, so the vector never
    // moves and needs no lock.
    std::vector<int> failures(4, 0);
    for (int i = 0;  i < 4;  ++i) {
        // The index is copied, because the loop goes on changing it while the thread runs.
        threads.emplace_back([&failures, i] {
            for (int k = 0;  k < 200;  ++k) {
                CTime t(2024, 3, 30, 12, 0, 0, 0, CTime::eZoneLocal, CTime::ePrecDay);
                t.AddDay(1);
                // Noon plus one adjusted day is 13:00, as in the daylight test above; here four
                // threads work it out at the same time.
                if (t.Hour() != 13) ++failures[i];
                if (t.AsString(CTimeFormat("h:m z")) != "13:00 GMT+0200") ++failures[i];
                if (t.AsString(CTimeFormat("h:m"), -7200) != "14:00") ++failures[i];
                // 13:00 in Berlin summer time is 11:00 universal.
                if (t.GetUniversalTime().Hour() != 11) ++failures[i];
                // The result is not looked at; the call is here to compete with the conversions
                // for the mutex.
                GetFastLocalTime();
            }
        });
    }
    for (auto& th : threads) {
        // The counters are read only after every thread has been joined.
        th.join();
    }
    for (int f : failures) {
        EXPECT_EQ(0, f);
    }
}
