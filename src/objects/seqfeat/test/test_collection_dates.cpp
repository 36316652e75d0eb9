// Collection dates: reading, judging and fixing, at fixed clocks.

#include <objects/seqfeat/SubSource.hpp>
#include <objects/general/Date_std.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <ctime>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Pins down the date functions of CSubSource with tables of input and expected result. s_At turns
// a calendar day into a time_t, and the two clock functions built on it stand in for the current
// time, either passed by address or called for a value. Answers about future dates and two-digit
// years therefore do not depend on the day the tests run. The tests go from single checks of day,
// time and token to the calls that combine them, which flag a date or rewrite it as DD-Mmm-YYYY,
// Mmm-YYYY, YYYY or a range of these.
time_t s_At(int year, int month, int day)
{
    // Zeroing the struct leaves tm_isdst at 0, so mktime takes the fields as standard time. Where
    // summer time applies the result is an hour off local noon, too little to move it to another
    // day.
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so June 2010 is stored as 110 and 5.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return mktime(&t);
}

time_t s_Clock2010(void) { return s_At(2010, 6, 15); }
// Late enough in its century to turn "Dec 95" into 2095, where the 2010 clock gives 1995.
time_t s_Clock2096(void) { return s_At(2096, 1, 1); }

// Uses the overload without an ambiguity flag, which returns an empty string both for text it
// cannot read and for text with more than one reading.
std::string s_Fix(const std::string& text)
{
    return CSubSource::FixDateFormat(text, &s_Clock2010);
}

} // namespace

TEST(CollectionDates, DayValueOkForMonth)
{
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 has one. The year
    // limits seen in the 1 January rows (1537 and 3001 refused) do not hold back 29 February,
    // which passes for the years 4 and -4.
    struct { int day, month, year; bool ok; } cases[] = {
        {29, 2, 1900, false}, {29, 2, 2000, true}, {29, 2, 4, true}, {29, 2, 2001, false},
        {1, 1, 1537, false}, {1, 1, 1538, true}, {1, 1, 3001, false}, {31, 4, 2001, false},
        {31, 12, 2001, true}, {0, 1, 2001, false}, {1, 13, 2001, false}, {1, 0, 2001, false},
        {29, 2, -4, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::IsDayValueOkForMonth(c.day, c.month, c.year), c.ok)
            << c.day << "/" << c.month << "/" << c.year;
    }
}

TEST(CollectionDates, IsoForms)
{
    // A date with a time needs a zone to count as ISO; lacking only that, it is fixable instead.
    // Other faults, such as hour 24, a one-digit month or a one-digit offset hour, make it
    // neither. Outer blanks are tolerated.
    struct { const char* text; bool iso, fixable; } cases[] = {
        {"2001-02-28", true, false}, {"2001-02-29", false, false}, {"2001-13", false, false},
        {"1066-02", true, false}, {" 2001-05 ", true, false},
        {"2001-05-06T12:30:00Z", true, false}, {"2001-05-06T12:30+05:00", true, false},
        {"2001-05-06T12:30", false, true}, {"2001-05-06T24:00Z", false, false},
        {"2001-05-06T12:30+5:00", false, false}, {"2001-5-06", false, false},
        {"2001-05-06T12:3x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::IsISOFormatDate(c.text), c.iso) << c.text;
        EXPECT_EQ(CSubSource::x_IsFixableIsoDate(c.text), c.fixable) << c.text;
    }
    // Fixing drops the time and keeps the day, as the time has no zone to make it exact.
    EXPECT_EQ(CSubSource::FixDateFormat("2001-05-06T12:30", &s_Clock2010), "2001-05-06");

    int h = -1, m = -1, s = -1;
    // The offset is subtracted field by field: 12 - 5 gives hour 7 and 30 - 10 gives minute 20.
    EXPECT_TRUE(CSubSource::IsISOFormatTime("12:30:15+05:10", h, m, s, true));
    EXPECT_EQ(h, 7);
    EXPECT_EQ(m, 20);
    EXPECT_EQ(s, 15);
    // the offset is taken off without wrapping round
    EXPECT_TRUE(CSubSource::IsISOFormatTime("01:05+02:10", h, m, s, true));
    // 1 - 2 and 5 - 10 stay negative, so a caller must not take the results for a clock time
    // within 0-23 and 0-59.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(m, -5);
    // With the last argument true a time lacking a zone is refused; with false even a bare hour
    // will do.
    EXPECT_FALSE(CSubSource::IsISOFormatTime("12:30", h, m, s, true));
    EXPECT_TRUE(CSubSource::IsISOFormatTime("12", h, m, s, false));
    EXPECT_FALSE(CSubSource::IsISOFormatTime("12:30:60Z", h, m, s, true));

    CRef<CDate> date = CSubSource::GetDateFromISODate("2001-05-06");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->GetStd().GetYear(), 2001);
    EXPECT_EQ(date->GetStd().GetMonth(), 5);
    EXPECT_EQ(date->GetStd().GetDay(), 6);
    // Text that cannot be read gives a null reference here, unlike DateFromCollectionDate, which
    // throws. A year alone is also refused.
    EXPECT_FALSE(CSubSource::GetDateFromISODate("20x1-05"));
    EXPECT_FALSE(CSubSource::GetDateFromISODate("2001"));
}

TEST(CollectionDates, DateFromCollectionDate)
{
    CRef<CDate> date = CSubSource::DateFromCollectionDate("5-jun-2001");
    EXPECT_EQ(date->GetStd().GetYear(), 2001);
    EXPECT_EQ(date->GetStd().GetMonth(), 6);
    EXPECT_EQ(date->GetStd().GetDay(), 5);
    // Parts absent from the text stay unset in the result, so callers must ask IsSetDay or
    // IsSetMonth before reading them.
    date = CSubSource::DateFromCollectionDate(" June-2001 ");
    EXPECT_EQ(date->GetStd().GetMonth(), 6);
    EXPECT_FALSE(date->GetStd().IsSetDay());
    date = CSubSource::DateFromCollectionDate("1999");
    EXPECT_FALSE(date->GetStd().IsSetMonth());

    // The exact message is part of the contract: day 31 of April exceeds the month's maximum,
    // whereas day 0 is reported as an invalid value.
    struct { const char* text; const char* message; } errors[] = {
        {"  ", "collection-date string is blank"},
        {"1699", "collection-date year is out of range"},
        {"2100", "collection-date year is out of range"},
        {"31-Apr-2001", "collection-date day is greater than monthly maximum"},
        {"-2001", "collection-date string is improperly formatted"},
        {"5--2001", "collection-date string is improperly formatted"},
        {"x-Jun-2001", "collection-date string is improperly formatted"},
        {"Jun-", "collection-date string is improperly formatted"},
        {"0-Jun-2001", "collection-date string has invalid day value"},
        {"Jux-2001", "collection-date string has invalid month"},
    };
    for (const auto& e : errors) {
        try {
            CSubSource::DateFromCollectionDate(e.text);
            // Reached only when nothing was thrown; without it an accepted bad date would pass
            // unnoticed.
            ADD_FAILURE() << e.text << " was read";
        } catch (const CException& ex) {
            EXPECT_EQ(ex.GetMsg(), e.message) << e.text;
        }
    }
}

TEST(CollectionDates, AfterTimeAndProblems)
{
    CRef<CDate> date = CSubSource::DateFromCollectionDate("Jun-2010");
    // a month of its own year is never after a day of that month
    EXPECT_FALSE(CSubSource::IsCollectionDateAfterTime(*date, s_Clock2010()));
    // One day past the clock's 15 June is enough, now that the day is known.
    date = CSubSource::DateFromCollectionDate("16-Jun-2010");
    EXPECT_TRUE(CSubSource::IsCollectionDateAfterTime(*date, s_Clock2010()));
    EXPECT_TRUE(CSubSource::IsCollectionDateAfterTime(*date, CTime(s_Clock2010())));

    bool bad = false;
    // The later end decides for a range: 2011 lies after the 2010 clock although 2001 does not.
    EXPECT_TRUE(CSubSource::IsCollectionDateAfterTime("2001/2011", s_Clock2010(), bad));
    EXPECT_FALSE(bad);
    // False is also the answer for a badly formed range, so the result means something only while
    // the flag is false.
    EXPECT_FALSE(CSubSource::IsCollectionDateAfterTime("2001/2002/2003", s_Clock2010(), bad));
    EXPECT_TRUE(bad);
    // An unreadable month raises an exception instead of setting the flag, so a caller has to be
    // ready for both.
    EXPECT_THROW(CSubSource::IsCollectionDateAfterTime("Jux-2001", s_Clock2010(), bad),
                 CException);

    // The expected values are 0 for no problem, 1 for a bad format, 2 for a future date and 4 for
    // a range out of order. "5-Jun-2001" can be read but still gives 1, since the day needs two
    // digits, and one such end spoils a whole range.
    struct { const char* text; int flags; } cases[] = {
        {"5-Jun-2001", 1}, {"05-Jun-2001", 0}, {"2002/2001", 4}, {"2001/05-Jun-2001", 0},
        {"2011", 2}, {"2001/2011", 2}, {"2001/2002/2003", 1}, {"", 1}, {"2001-06-05", 0},
        {"05-Jun-2001/5-Jun-2002", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::CheckDateFormat(c.text, &s_Clock2010), c.flags) << c.text;
    }
    EXPECT_EQ(CSubSource::GetCollectionDateProblem("5-Jun-2001", &s_Clock2010),
              "Collection_date format is not in DD-Mmm-YYYY format");
    EXPECT_EQ(CSubSource::GetCollectionDateProblem("2011", &s_Clock2010),
              "Collection_date is in the future");
    EXPECT_EQ(CSubSource::GetCollectionDateProblem("2002/2001", &s_Clock2010),
              "Collection_dates are out of order");
    EXPECT_EQ(CSubSource::GetCollectionDateProblem("2001", &s_Clock2010), "");

    bool future = false;
    // The flag comes in with whatever the calls above left in it, so the call has to write false
    // itself.
    CSubSource::IsCorrectDateFormat("2001/2011", bad, future, &s_Clock2010);
    EXPECT_FALSE(bad);
    EXPECT_TRUE(future);
    CSubSource::IsCorrectDateFormat("5-Jun-2001", bad, future, &s_Clock2010);
    EXPECT_TRUE(bad);
}

TEST(CollectionDates, Tokens)
{
    // The parentheses in V({...}) keep the commas of the list from splitting the arguments of the
    // macro.
    typedef std::vector<std::string> V;
    EXPECT_EQ(CSubSource::x_GetDateTokens("12Jan2001"), V({"12", "Jan", "2001"}));
    // Only two pieces, so the suffix stays apart. "5th June 2001" splits into four, and joining
    // "5" and "th" leaves three.
    EXPECT_EQ(CSubSource::x_GetDateTokens("1st"), V({"1", "st"}));
    // only with four tokens or more does a suffix join its number
    EXPECT_EQ(CSubSource::x_GetDateTokens("5th June 2001"), V({"5th", "June", "2001"}));
    EXPECT_EQ(CSubSource::x_GetDateTokens("5 th June, 2001"), V({"5th", "June", "2001"}));
    EXPECT_EQ(CSubSource::x_GetDateTokens(" ,. "), V());
}

TEST(CollectionDates, Fixes)
{
    // A number above 12 settles which one is the day, so "25/12/2001" is fixed and "12/05/2001" is
    // not. A one-digit number cannot be the year: "Jun 5 01" is day 5 of 2001, but "Jun 05 1" is
    // day 1 of 2005.
    struct { const char* text; const char* fixed; } cases[] = {
        {"June 5, 2001", "05-Jun-2001"}, {"5th June 2001", "05-Jun-2001"},
        {"1st Jan 2001", "01-Jan-2001"}, {"third of", ""}, {"25/12/2001", "25-Dec-2001"},
        {"12/05/2001", ""}, {"Dec 01", "Dec-2001"}, {"Dec 95", "Dec-1995"},
        {"2001-2002", "2001/2002"}, {"Jan 2001 to Mar 2001", "Jan-2001/Mar-2001"},
        {"2001", "2001"}, {"95", ""}, {"2001 2002", ""}, {"25/12/01", ""},
        {"31 Feb 2001", ""}, {"Jun 5 01", "05-Jun-2001"}, {"Jun 05 1", "01-Jun-2005"},
        {"Jan Feb 2001", ""}, {"12 2001", "Dec-2001"}, {"13 2001", ""},
        {"2001-05-06", "2001-05-06"}, {"1699", ""}, {"1 2 3 4", ""},
        {"June-2001/May-2002", "Jun-2001/May-2002"}, {"xyz", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s_Fix(c.text), c.fixed) << c.text;
    }
    bool ambiguous = false;
    // This overload returns a reading where the short one gives an empty string, and reports the
    // doubt through the flag.
    EXPECT_EQ(CSubSource::FixDateFormat("25/12/01", true, ambiguous, &s_Clock2010),
              "25-Dec-2001");
    EXPECT_TRUE(ambiguous);
    // With false the first number is taken as the day, giving 12 May.
    EXPECT_EQ(CSubSource::FixDateFormat("12/05/2001", false, ambiguous, &s_Clock2010),
              "12-May-2001");
    EXPECT_TRUE(ambiguous);
    // the pivot of two-digit years follows the clock
    EXPECT_EQ(CSubSource::FixDateFormat("Dec 95", &s_Clock2096), "Dec-2095");
    EXPECT_EQ(CSubSource::x_ParseDateRangeWithDelimiter("2001/2002/2003", "/", &s_Clock2010),
              "");
}

TEST(CollectionDates, DetectFormat)
{
    // Ambiguous covers more than two numbers that could both be the month: "5 June 2001" and
    // "25/2001" are reported so as well.
    struct { const char* text; bool ambiguous, day_first; } cases[] = {
        {"25/12/2001", false, true}, {"12/25/2001", false, false}, {"05/06/2001", true, false},
        {"5 June 2001", true, false}, {"2001/12/25", false, false}, {"25/2001", true, false},
    };
    for (const auto& c : cases) {
        // Fresh flags for each row, so no answer carries over from the row before.
        bool ambiguous = false, day_first = false;
        CSubSource::DetectDateFormat(c.text, ambiguous, day_first);
        EXPECT_EQ(ambiguous, c.ambiguous) << c.text;
        EXPECT_EQ(day_first, c.day_first) << c.text;
    }
}
