/// @file vorntime.cpp
/// Calendar time, zones, formats, time spans, timeouts, deadlines, smart
/// strings, the stopwatch and the fast local time.

#include <corelib/vorntime.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornthr.hpp>

#include "vorn_abs_time.hpp"

#include <sched.h>
#include <sys/time.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace vorn {

/// Serialises every use of the system time library and its zone globals.
DEFINE_STATIC_FAST_MUTEX(s_ClockLibMutex);
/// Held while a daylight adjustment computes its result; always taken
/// before s_ClockLibMutex, never after it.
DEFINE_STATIC_FAST_MUTEX(s_DaylightFixMutex);
/// Guards the cached fields of CFastLocalTime; never held together with
/// s_ClockLibMutex.
DEFINE_STATIC_FAST_MUTEX(s_FastLocalTimeMutex);

// Indexed by month number minus one. Printing with 'B', parsing with 'B' and the name conversions
// read this table, so the order and spelling are part of the accepted input.
static const char* const kMonthFull[12] = {
    "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"
};
// Same order as the full names. MonthNameToNum chooses between the two tables by length alone, so
// each entry here must stay exactly three characters long.
static const char* const kMonthAbbr[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
};
// Sunday is entry 0, matching the numbers DayOfWeek returns and the ones DayOfWeekNameToNum gives
// back.
static const char* const kWeekdayFull[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday",
    "Thursday", "Friday", "Saturday"
};
static const char* const kWeekdayAbbr[7] = {
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"
};
// February has its common-year length here. Go through s_DaysInMonth, which adds the leap day,
// rather than reading the table directly.
static const int kDaysInMonth[12] = {
    31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31
};

// 1583 is the first full year of the Gregorian calendar. The leap-year rule and day-number
// formulas below apply that calendar throughout, so earlier years are refused rather than computed
// by the wrong rules.
static const int  kMinYear = 1583;
/// The year field holds 12 bits.
static const int  kMaxYear = 4095;
// Nanosecond fields of a valid CTime run from 0 to this value minus one; a full second must be
// carried into the seconds.
static const long kNanoSecondsPerSecond = 1000000000L;

/// Symbols of the time format, in the order the parser knows them.
static const char kFormatSymbols[] = "yYMbBDdhHmsSlrgGzZwWpPo";


/////////////////////////////////////////////////////////////////////////////
// Per-thread default formats

namespace {
// Tells which of the three thread-local formats is meant, so that the get and set helpers are
// written once for times, spans and stopwatches.
enum EFormatSlot {
    eSlot_Time,
    eSlot_Span,
    eSlot_StopWatch
};
}

// Each thread has its own default formats, so changing one needs no lock and does not affect what
// other threads print or parse.
static CStaticTls<CTimeFormat> s_TlsFormatTime;
static CStaticTls<CTimeFormat> s_TlsFormatSpan;
static CStaticTls<CTimeFormat> s_TlsFormatStopWatch;

// Maps a slot number to its storage. eSlot_Time is served by the default branch, so a new slot
// without a case of its own would silently share the time format.
static CStaticTls<CTimeFormat>& s_TlsFormatSlot(EFormatSlot slot)
{
    switch (slot) {
    case eSlot_Span:      return s_TlsFormatSpan;
    case eSlot_StopWatch: return s_TlsFormatStopWatch;
    default:              return s_TlsFormatTime;
    }
}

// Handed to the slot together with each stored pointer. The formats are created with new in
// s_SetTlsFormat, so delete is the matching release.
static void s_TlsFormatCleanup(CTimeFormat* fmt, void* /* data */)
{
    delete fmt;
}

/// The calling thread's format of `slot`, or null when it has set none.
static const CTimeFormat* s_GetTlsFormat(EFormatSlot slot)
{
    return s_TlsFormatSlot(slot).GetValue();
}

/// Store a copy; the slot deletes the previous one.
static void s_SetTlsFormat(EFormatSlot slot, const CTimeFormat& fmt)
{
    // The slot owns a heap copy, so the caller's format object may go away right after the call.
    s_TlsFormatSlot(slot).SetValue(new CTimeFormat(fmt), s_TlsFormatCleanup);
}


/////////////////////////////////////////////////////////////////////////////
// CTimeException

const char* CTimeException::GetErrCodeString(void) const
{
    // Codes that belong to the base exception are passed on to it, so a name comes back for
    // inherited codes too.
    switch (GetErrCode()) {
    case eArgument: return "eArgument";
    case eConvert:  return "eConvert";
    case eInvalid:  return "eInvalid";
    case eFormat:   return "eFormat";
    default:        return CCoreException::GetErrCodeString();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Helpers

namespace {
// The values index kNames in s_ThrowRange; a field added or moved here needs the same change
// there.
enum ERangeField {
    eField_Year, eField_Month, eField_Day, eField_Hour,
    eField_Minute, eField_Second, eField_NanoSecond
};
}

// Single place for the wording of range errors. It does not return, so code after a failed check
// may rely on the value being in range.
[[noreturn]] static void s_ThrowRange(ERangeField field, long long value)
{
    static const char* const kNames[] = {
        "Year value '", "Month value '", "Day value '", "Hour value '",
        "Minute value '", "Second value '", "Nanosecond value '"
    };
    VORN_THROW_FMT(CTimeException, eArgument,
                   kNames[field] << value << "' is out of range");
}

// Both limits are included. The value is taken as long long so that a caller can check a wide
// result before narrowing it into the smaller time fields.
static inline void s_CheckRange(ERangeField field, long long value,
                                long long lo, long long hi)
{
    if (value < lo  ||  value > hi) {
        s_ThrowRange(field, value);
    }
}

[[noreturn]] static void s_ThrowEmptyDate(void)
{
    VORN_THROW(CTimeException, eArgument, "The date is empty");
}

// Gregorian rule: 2024 and 2000 are leap years, while 1900 is not because it divides by 100 but
// not by 400.
static inline bool s_IsLeap(int year)
{
    return (year % 4 == 0  &&  year % 100 != 0)  ||  year % 400 == 0;
}

/// Month length; `month` must be 1..12.
static inline int s_DaysInMonth(int year, int month)
{
    // The month is used as an index without a test, so callers must have checked it first; a month
    // of 0 would read before the table.
    int n = kDaysInMonth[month - 1];
    return (month == 2  &&  s_IsLeap(year)) ? n + 1 : n;
}

/// Julian day number of a date.
static unsigned int s_Date2Number(int year, int month, int day)
{
    unsigned int d = (unsigned int) day;
    unsigned int m = (unsigned int) month;
    unsigned int y = (unsigned int) year;
    // The year is counted from March, which puts the leap day at its very end. January and
    // February become months 10 and 11 of the year before, so month lengths no longer depend on
    // leap years.
    if (m < 3) {
        y -= 1;
        m += 9;
    } else {
        m -= 3;
    }
    // Whole centuries, years within the century and months are turned into days by integer
    // division. For 1 January 1900 the year is 1899 and the month 10, giving 657436 + 36159 + 306
    // + 1 + 1721119 = 2415021.
    unsigned int c  = y / 100;
    unsigned int ya = y % 100;
    return (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + d + 1721119;
}

// Refuses an empty date here, since its zero fields would otherwise yield a meaningless number.
// The day arithmetic and differences that call this form get that check from it.
static unsigned int s_Date2Number(const CTime& date)
{
    if (date.IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    return s_Date2Number(date.Year(), date.Month(), date.Day());
}

/// The date of a day number with the time of day, zone and precision of
/// `src`.  64-bit so that far-off results are reported, not wrapped.
static CTime s_DateFromNumber(std::int64_t number, const CTime& src)
{
    // Inverse of s_Date2Number: strips the base, then peels off centuries, years and months that
    // start in March. Number 2415021 gives c = 18, a = 99, t = 307, m = 10 and d = 1, so the date
    // before the month shift is 1899, month 10, day 1.
    std::int64_t j = number - 1721119;
    std::int64_t x = 4 * j - 1;
    std::int64_t c = x / 146097;
    x = (x - 146097 * c) / 4 * 4;
    std::int64_t a = (x + 3) / 1461;
    std::int64_t t = (x + 3 - 1461 * a + 4) / 4;
    std::int64_t m = (5 * t - 3) / 153;
    std::int64_t d = (5 * t - 3 - 153 * m + 5) / 5;
    std::int64_t y = 100 * c + a;
    // Turns the March-based month back into a calendar month. Months 10 and 11 are January and
    // February of the following year, hence the year step; 1899 with month 10 becomes January
    // 1900.
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        ++y;
    }
    // Must come before the casts to int below, as a far-off day count can give a year that int
    // cannot hold.
    s_CheckRange(eField_Year, y, kMinYear, kMaxYear);
    // The result is a newly built time, so its adjTimeDiff starts at 0 and any daylight correction
    // recorded in `src` is not carried over.
    return CTime((int) y, (int) m, (int) d, src.Hour(), src.Minute(),
                 src.Second(), src.NanoSecond(), src.GetTimeZone(),
                 src.GetTimeZonePrecision());
}

// Text for error messages. It reads the fields as they are and performs no validation, because it
// is called for times that have just failed IsValid.
static string s_DumpTimeFields(const CTime& t)
{
    string out("[year=");
    out += NStr::IntToString(t.Year());
    out += ", month=";   out += NStr::IntToString(t.Month());
    out += ", day=";     out += NStr::IntToString(t.Day());
    out += ", hour=";    out += NStr::IntToString(t.Hour());
    out += ", min=";     out += NStr::IntToString(t.Minute());
    out += ", sec=";     out += NStr::IntToString(t.Second());
    out += ", nanosec="; out += NStr::LongToString(t.NanoSecond());
    out += ", tz=";
    out += t.GetTimeZone() == CTime::eZoneUniversal ? "UTC" : "Local";
    out += "]";
    return out;
}

/// Append `value` in decimal, zero-padded to at least `width` digits.
static void s_AppendNum(string& out, unsigned long long value, int width = 0)
{
    // The largest 64-bit value has 20 decimal digits, so 24 characters hold any input. Digits are
    // written from the end of the buffer backwards.
    char buf[24];
    char* p = buf + sizeof(buf);
    // The body runs at least once so that zero is written as one digit instead of nothing.
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value);
    int len = int(buf + sizeof(buf) - p);
    for ( ;  len < width;  ++len) {
        out += '0';
    }
    out.append(p, buf + sizeof(buf) - p);
}

/// Nine digits of a nanosecond count without trailing zeros, at least one.
static void s_AppendFraction(string& out, long long nanosec)
{
    // All nine digits are produced first so that leading zeros survive; only then are trailing
    // ones cut. 250000000 gives 25, 5000 gives 000005 and 0 gives a single 0.
    char buf[9];
    unsigned long long v = (unsigned long long) nanosec;
    for (int i = 8;  i >= 0;  --i) {
        buf[i] = char('0' + v % 10);
        v /= 10;
    }
    int len = 9;
    while (len > 1  &&  buf[len - 1] == '0') {
        --len;
    }
    out.append(buf, len);
}

// The cast matters: isspace is undefined for negative arguments, which a plain char above 127 can
// be.
static inline bool s_IsSpace(char c)
{
    return isspace((unsigned char) c) != 0;
}

static inline bool s_IsDigit(char c)
{
    return c >= '0'  &&  c <= '9';
}

// The length test comes first, so the comparison never looks past `end`, even when the input stops
// in the middle of a word.
static bool s_StartsWithNocase(const char* s, const char* end, const char* word)
{
    size_t n = strlen(word);
    if ((size_t)(end - s) < n) {
        return false;
    }
    return NStr::EqualNocase(CTempString(s, n), CTempString(word, n));
}


/////////////////////////////////////////////////////////////////////////////
// CTime: construction and fields

void CTime::x_ZeroFields(void)
{
    // Clears the zone, precision and adjTimeDiff as well as the date and time, so each constructor
    // that calls this has to set the zone and precision afterwards.
    memset(&m_Data, 0, sizeof(m_Data));
}

CTime::CTime(EInitMode mode, ETimeZone tz, ETimeZonePrecision prec)
{
    x_ZeroFields();
    // The zone has to be in place before the clock is read, since x_SetTime looks at it to choose
    // between local and universal fields.
    m_Data.tz     = tz;
    m_Data.tzprec = prec;
    if (mode == eInitCurrent) {
        x_SetTimeMTSafe();
    }
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second,
             long nanosecond, ETimeZone tz, ETimeZonePrecision prec)
{
    x_ZeroFields();
    // Each argument is checked before it is stored, because a field narrower than int could
    // otherwise cut an oversized value down to a plausible one. Seconds go up to 61 to admit leap
    // seconds.
    s_CheckRange(eField_Year,       year,       kMinYear, kMaxYear);
    s_CheckRange(eField_Month,      month,      1, 12);
    s_CheckRange(eField_Day,        day,        1, 31);
    s_CheckRange(eField_Hour,       hour,       0, 23);
    s_CheckRange(eField_Minute,     minute,     0, 59);
    s_CheckRange(eField_Second,     second,     0, 61);
    s_CheckRange(eField_NanoSecond, nanosecond, 0, kNanoSecondsPerSecond - 1);
    m_Data.year    = year;
    m_Data.month   = month;
    m_Data.day     = day;
    m_Data.hour    = hour;
    m_Data.min     = minute;
    m_Data.sec     = second;
    m_Data.nanosec = (std::int32_t) nanosecond;
    m_Data.tz      = tz;
    m_Data.tzprec  = prec;
    // The separate checks accept any day up to 31; this one also knows the month, so 30 February
    // is rejected here.
    if ( !IsValid() ) {
        VORN_THROW(CTimeException, eInvalid,
                   "Invalid time " + s_DumpTimeFields(*this));
    }
}

CTime::CTime(int year, int yearDayNumber, ETimeZone tz, ETimeZonePrecision prec)
{
    x_ZeroFields();
    m_Data.tz     = tz;
    m_Data.tzprec = prec;
    // The day is found by plain calendar arithmetic on a scratch time: day 60 of 2024 is 1 January
    // plus 59 days, which is 29 February. With no precision and daylight ignored, the hour cannot
    // shift the date.
    CTime t(year, 1, 1, 0, 0, 0, 0, eZoneLocal, ePrecNone);
    t.AddDay(yearDayNumber - 1, eDaylightIgnore);
    m_Data.year  = t.m_Data.year;
    m_Data.month = t.m_Data.month;
    m_Data.day   = t.m_Data.day;
}

CTime::CTime(time_t t, ETimeZonePrecision prec)
{
    x_ZeroFields();
    // A time_t counts from a moment in UTC, so the result is universal; use ToTime or GetLocalTime
    // for local fields. The fraction is zero.
    m_Data.tz     = eZoneUniversal;
    m_Data.tzprec = prec;
    x_SetTimeMTSafe(&t);
}

CTime::CTime(const struct tm& t, ETimeZonePrecision prec)
{
    x_ZeroFields();
    m_Data.tz     = eZoneLocal;
    m_Data.tzprec = prec;
    // SetTimeTM validates the fields and rejects impossible dates; only the precision chosen above
    // is not touched by it.
    SetTimeTM(t);
}

CTime::CTime(const string& str, const CTimeFormat& fmt,
             ETimeZone tz, ETimeZonePrecision prec)
{
    x_ZeroFields();
    m_Data.tz     = tz;
    m_Data.tzprec = prec;
    // An empty format stands for the calling thread's default. The zone given to the constructor
    // is a starting value, which zone symbols in the format can replace during parsing.
    if (fmt.IsEmpty()) {
        x_Init(str, GetFormat(), eOnErrThrow);
    } else {
        x_Init(str, fmt, eOnErrThrow);
    }
}

// Looks at the date and time fields only. Zone and precision are ignored, so a cleared time that
// still has its zone counts as empty.
bool CTime::IsEmpty(void) const
{
    return !m_Data.year  &&  !m_Data.month  &&  !m_Data.day  &&
           !m_Data.hour  &&  !m_Data.min    &&  !m_Data.sec  &&
           !m_Data.nanosec;
}

void CTime::x_AdjustDay(void)
{
    // With the month still unset there is no length to compare with, and the lookup would use
    // index -1.
    if (m_Data.month < 1  ||  m_Data.month > 12) {
        return;
    }
    // Pulls a day past the end of the month back to its last day: 31 January moved to February
    // becomes the 28th, or the 29th in a leap year.
    unsigned int n = (unsigned int) s_DaysInMonth(Year(), Month());
    if (m_Data.day > n) {
        m_Data.day = n;
    }
}

// A date field set on its own can still leave an impossible date.
static void s_CheckDateSet(const CTime& t, const char* field, int value)
{
    // Setting one date field on an empty time ends here, because the remaining date fields are
    // still zero and the result is not a valid date.
    if ( !t.IsValid() ) {
        VORN_THROW_FMT(CTimeException, eInvalid,
                       "Unable to set " << field << " number '" << value << "'");
    }
}

void CTime::SetYear(int year)
{
    s_CheckRange(eField_Year, year, kMinYear, kMaxYear);
    // The day is adjusted before validity is tested, so going from 29 February 2024 to 2023 gives
    // 28 February instead of an error.
    m_Data.year = year;
    x_AdjustDay();
    s_CheckDateSet(*this, "year", year);
}

void CTime::SetMonth(int month)
{
    s_CheckRange(eField_Month, month, 1, 12);
    m_Data.month = month;
    x_AdjustDay();
    s_CheckDateSet(*this, "month", month);
}

void CTime::SetDay(int day)
{
    s_CheckRange(eField_Day, day, 1, 31);
    // A day beyond the length of the current month is lowered to its last day, so SetDay(31) in
    // April stores 30.
    m_Data.day = day;
    x_AdjustDay();
    s_CheckDateSet(*this, "day", day);
}

// Only the range matters here: unlike a day, an hour's limit does not depend on other fields, so
// no second check follows.
void CTime::SetHour(int hour)
{
    s_CheckRange(eField_Hour, hour, 0, 23);
    m_Data.hour = hour;
}

void CTime::SetMinute(int minute)
{
    s_CheckRange(eField_Minute, minute, 0, 59);
    m_Data.min = minute;
}

void CTime::SetSecond(int second)
{
    s_CheckRange(eField_Second, second, 0, 61);
    m_Data.sec = second;
}

void CTime::SetNanoSecond(long nanosecond)
{
    s_CheckRange(eField_NanoSecond, nanosecond, 0, kNanoSecondsPerSecond - 1);
    m_Data.nanosec = (std::int32_t) nanosecond;
}

// Replaces the whole fraction, so microseconds already present are lost: 5 stores 5000000
// nanoseconds. The test is done on milliseconds, before multiplying, and an error reports the
// value in nanoseconds.
void CTime::SetMilliSecond(long millisecond)
{
    if (millisecond < 0  ||  millisecond > 999) {
        s_ThrowRange(eField_NanoSecond, (long long) millisecond * 1000000);
    }
    m_Data.nanosec = (std::int32_t)(millisecond * 1000000);
}

// Like SetMilliSecond, this overwrites the full fraction; 250000 stores 250000000 nanoseconds.
void CTime::SetMicroSecond(long microsecond)
{
    if (microsecond < 0  ||  microsecond > 999999) {
        s_ThrowRange(eField_NanoSecond, (long long) microsecond * 1000);
    }
    m_Data.nanosec = (std::int32_t)(microsecond * 1000);
}

// Keeps the zone and precision. The parser depends on this: it clears the time first and still
// needs the zone that its constructor chose.
CTime& CTime::Clear(void)
{
    m_Data.year = m_Data.month = m_Data.day = 0;
    m_Data.hour = m_Data.min = m_Data.sec = 0;
    m_Data.nanosec     = 0;
    m_Data.adjTimeDiff = 0;
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// CTime: calendar queries

bool CTime::IsValid(void) const
{
    // A completely empty time counts as valid. An empty date with a time of day beside it does
    // not, which is how a time without a date gets caught.
    if (IsEmptyDate()  &&  !m_Data.month  &&  !m_Data.day) {
        return !m_Data.hour  &&  !m_Data.min  &&  !m_Data.sec  &&
               !m_Data.nanosec;
    }
    if ( !m_Data.tz ) {
        return false;
    }
    if (Year() < kMinYear) {
        return false;
    }
    if (Month() < 1  ||  Month() > 12) {
        return false;
    }
    // Comes after the month test on purpose, since s_DaysInMonth indexes its table with the month.
    if (Day() < 1  ||  Day() > s_DaysInMonth(Year(), Month())) {
        return false;
    }
    return Hour() <= 23  &&  Minute() <= 59  &&  Second() <= 61  &&
           m_Data.nanosec >= 0  &&  m_Data.nanosec < kNanoSecondsPerSecond;
}

bool CTime::IsLeap(void) const
{
    return s_IsLeap(Year());
}

// The empty check also protects the table lookup, which needs a month from 1 to 12.
int CTime::DaysInMonth(void) const
{
    if (IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    return s_DaysInMonth(Year(), Month());
}

int CTime::DayOfWeek(void) const
{
    if (IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    int y = Year();
    int m = Month();
    // January and February count as the end of the previous year, so that a leap day affects only
    // the dates after it.
    if (m < 3) {
        --y;
    }
    // Each year moves the weekday by one and each leap day by one more. The string is a lookup
    // table indexed by the month number, whose character codes are added as plain numbers. The
    // remainder is 0 for Sunday up to 6 for Saturday.
    return (y + y / 4 - y / 100 + y / 400 + "-bed=pen+mad."[m] + Day()) % 7;
}

// Counts from 1, so 1 January gives 1 and 31 December gives 365 or 366. An empty date is rejected
// by the second conversion.
int CTime::YearDayNumber(void) const
{
    unsigned int first = s_Date2Number(Year(), 1, 1);
    return int(s_Date2Number(*this) - first + 1);
}

int CTime::YearWeekNumber(EDayOfWeek first_day_of_week) const
{
    if (IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    int first = (int) first_day_of_week;
    if (first < 0  ||  first > 6) {
        VORN_THROW_FMT(CTimeException, eArgument,
                       "Day of week with value " << first << " is incorrect");
    }
    // Number of days since the current week began, 0 to 6. Adding 7 before the second remainder
    // keeps it non-negative when the week starts later than the weekday number, such as Sunday
    // with weeks from Monday: -1 becomes 6.
    int w  = ((DayOfWeek() - first) % 7 + 7) % 7;
    int yd = YearDayNumber() - 1;
    // The week began before 1 January, so the date lies in the first, possibly short, week.
    if (yd < w) {
        return 1;
    }
    // Adds one when the days since 1 January include one more week start than whole weeks. With
    // weeks from Sunday, 7 January 2024 has yd = 6 and w = 0, giving 0 + 1 + 1 = 2, while Saturday
    // the 6th is still week 1.
    return yd / 7 + 1 + (yd % 7 >= w ? 1 : 0);
}

int CTime::MonthWeekNumber(EDayOfWeek first_day_of_week) const
{
    // Runs before the first of the month is built, so that an empty date or a bad weekday is
    // reported by YearWeekNumber. The week holding the first of the month is week 1, however short
    // it is.
    int week = YearWeekNumber(first_day_of_week);
    CTime first(Year(), Month(), 1);
    return week - first.YearWeekNumber(first_day_of_week) + 1;
}


/////////////////////////////////////////////////////////////////////////////
// CTime: names

string CTime::MonthNumToName(int month, ENameFormat fmt)
{
    // An unknown month throws, unlike DayOfWeekNumToName below, which answers an unknown day with
    // an empty string.
    if (month < 1  ||  month > 12) {
        VORN_THROW_FMT(CTimeException, eArgument,
                       "Invalid month number " << month);
    }
    return fmt == eNameFull ? kMonthFull[month - 1] : kMonthAbbr[month - 1];
}

int CTime::MonthNameToNum(const string& month)
{
    // Three letters select the short names. May is the same in both tables, so it is found either
    // way; other abbreviations such as Sept match neither.
    const char* const* names = month.size() == 3 ? kMonthAbbr : kMonthFull;
    for (int i = 0;  i < 12;  ++i) {
        if (NStr::EqualNocase(month, names[i])) {
            return i + 1;
        }
    }
    VORN_THROW(CTimeException, eArgument, "Invalid month name '" + month + "'");
}

string CTime::DayOfWeekNumToName(int day, ENameFormat fmt)
{
    // Out-of-range days are not an error here; callers get an empty string and have to test for
    // it.
    if (day < 0  ||  day > 6) {
        return string();
    }
    return fmt == eNameFull ? kWeekdayFull[day] : kWeekdayAbbr[day];
}

int CTime::DayOfWeekNameToNum(const string& day)
{
    // Same choice by length as for months. The result is 0 for Sunday, so it can be compared
    // directly with DayOfWeek.
    const char* const* names = day.size() == 3 ? kWeekdayAbbr : kWeekdayFull;
    for (int i = 0;  i < 7;  ++i) {
        if (NStr::EqualNocase(day, names[i])) {
            return i;
        }
    }
    VORN_THROW(CTimeException, eArgument,
               "Invalid day of week name '" + day + "'");
}


/////////////////////////////////////////////////////////////////////////////
// CTime: arithmetic
//
// Every public step restores the time it started from when it throws, so a
// failed addition never leaves a half-moved value behind.

bool CTime::x_NeedAdjustTime(void) const
{
    // Daylight rules matter only for local time, and a precision of ePrecNone turns the correction
    // off even there.
    return GetTimeZone() == eZoneLocal  &&  GetTimeZonePrecision() != ePrecNone;
}

CTime& CTime::x_AddDays(std::int64_t days)
{
    // Zero days leave the object wholly untouched. Any other count replaces it with a new time,
    // which also resets adjTimeDiff to 0.
    if (days) {
        *this = s_DateFromNumber((std::int64_t) s_Date2Number(*this) + days, *this);
    }
    return *this;
}

// `add` on a date (an empty one is an error), unless the amount is zero;
// whatever it throws, the time is left as it was.
template <class TAdd>
static CTime& s_AddAllOrNothing(CTime& t, bool nonzero, TAdd add)
{
    // The empty check precedes the zero test, so adding nothing to an empty date still throws.
    if (t.IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    if ( !nonzero ) {
        return t;
    }
    // This copy serves twice: it is the value to restore on failure, and it is handed to `add` as
    // the starting point against which a daylight change is measured.
    CTime prev(t);
    try {
        add(prev);
    }
    catch (...) {
        t = prev;
        throw;
    }
    return t;
}

CTime& CTime::AddMonth(int months, EDaylight adl)
{
    return s_AddAllOrNothing(*this, months != 0, [&](const CTime& prev) {
        // Months are counted from 0 in 64 bits so that no int amount overflows. November 2023
        // minus 14 gives k = -4 in year 2023, which the lines below turn into year 2022 and k = 8,
        // September.
        std::int64_t k = (std::int64_t) Month() - 1 + months;
        std::int64_t year = Year() + k / 12;
        k %= 12;
        if (k < 0) {
            --year;
            k += 12;
        }
        // Has to precede the store, as the year field could not hold an out-of-range value to be
        // checked later.
        s_CheckRange(eField_Year, year, kMinYear, kMaxYear);
        m_Data.year  = (unsigned int) year;
        m_Data.month = (unsigned int)(k + 1);
        // The target month may be shorter: 31 January plus one month is the last day of February.
        // Going back one month then gives the 28th or 29th, not the 31st.
        x_AdjustDay();
        if (adl == eDaylightAdjust  &&  x_NeedAdjustTime()) {
            x_AdjustTime(prev, true);
        }
    });
}

CTime& CTime::AddDay(int days, EDaylight adl)
{
    return s_AddAllOrNothing(*this, days != 0, [&](const CTime& prev) {
        // The time of day stays as it is in this step; only the daylight step after it may move
        // the hour.
        x_AddDays(days);
        if (adl == eDaylightAdjust  &&  prev.x_NeedAdjustTime()) {
            x_AdjustTime(prev, true);
        }
    });
}

// `value` (a field, 0 <= value < base) plus `delta`, brought back into
// range; `carry` gets what spills into the next larger field.
static std::int64_t s_AddWithCarry(std::int64_t value, std::int64_t delta,
                                   std::int64_t base, std::int64_t& carry)
{
    // Division truncates towards zero, so one correction in either direction is enough. With value
    // 10, delta -75 and base 60, carry starts at -1 and r at -5, ending as 55 with carry -2.
    carry = delta / base;
    std::int64_t r = delta % base + value;
    if (r >= base) {
        r -= base;
        ++carry;
    } else if (r < 0) {
        r += base;
        --carry;
    }
    return r;
}

// Form for int amounts; the work is in x_AddHours, which takes 64 bits because the carry from a
// large number of minutes may not fit an int.
CTime& CTime::x_AddHour(int hours, EDaylight adl, bool shift_time)
{
    return x_AddHours(hours, adl, shift_time);
}

// `shift_time` is passed through to the daylight step. It is false when that step itself calls
// back here, which keeps the correction from being applied a second time.
CTime& CTime::x_AddHours(std::int64_t hours, EDaylight adl, bool shift_time)
{
    return s_AddAllOrNothing(*this, hours != 0, [&](const CTime& prev) {
        std::int64_t carry;
        std::int64_t h = s_AddWithCarry(Hour(), hours, 24, carry);
        m_Data.hour = (unsigned int) h;
        x_AddDays(carry);
        if (adl == eDaylightAdjust  &&  prev.x_NeedAdjustTime()) {
            x_AdjustTime(prev, shift_time);
        }
    });
}

CTime& CTime::AddMinute(int minutes, EDaylight adl)
{
    return x_AddMinutes(minutes, adl);
}

CTime& CTime::x_AddMinutes(std::int64_t minutes, EDaylight adl)
{
    return s_AddAllOrNothing(*this, minutes != 0, [&](const CTime& prev) {
        std::int64_t carry;
        std::int64_t m = s_AddWithCarry(Minute(), minutes, 60, carry);
        m_Data.min = (unsigned int) m;
        // The hour carry ignores daylight because the whole move is corrected once, below, against
        // the original time. Correcting at both levels would count the same change twice.
        x_AddHours(carry, eDaylightIgnore, true);
        if (adl == eDaylightAdjust  &&  prev.x_NeedAdjustTime()) {
            x_AdjustTime(prev, true);
        }
    });
}

CTime& CTime::AddSecond(TSeconds seconds, EDaylight adl)
{
    return s_AddAllOrNothing(*this, seconds != 0, [&](const CTime&) {
        std::int64_t carry;
        std::int64_t s = s_AddWithCarry(Second(), seconds, 60, carry);
        m_Data.sec = (unsigned int) s;
        // Daylight handling is left to the minute step. A move that stays within the same minute
        // has a carry of 0, so x_AddMinutes returns at once and no zone lookup takes place.
        x_AddMinutes(carry, adl);
    });
}

CTime& CTime::AddNanoSecond(long nanoseconds)
{
    return s_AddAllOrNothing(*this, nanoseconds != 0, [&](const CTime&) {
        std::int64_t carry;
        // Negative amounts borrow a second: -1 added to a fraction of 0 gives 999999999 with a
        // carry of -1.
        std::int64_t r = s_AddWithCarry(m_Data.nanosec, nanoseconds,
                                        kNanoSecondsPerSecond, carry);
        m_Data.nanosec = (std::int32_t) r;
        AddSecond(carry, eDaylightAdjust);
    });
}

CTime& CTime::AddTimeSpan(const CTimeSpan& timespan)
{
    // Tested before anything else, so an empty span is accepted even on an empty date.
    if (timespan.IsEmpty()) {
        return *this;
    }
    // The addition takes two steps, each of which protects only itself. This outer copy undoes the
    // first one if the second throws.
    CTime prev(*this);
    try {
        AddSecond(timespan.GetCompleteSeconds(), eDaylightAdjust);
        AddNanoSecond((long) timespan.GetNanoSecondsAfterSecond());
    }
    catch (...) {
        *this = prev;
        throw;
    }
    return *this;
}

// Clears every field below the chosen unit without any daylight correction and without moving to a
// later time. A fraction of 1234567 cut to milliseconds becomes 1000000.
CTime& CTime::Truncate(ERoundPrecision precision)
{
    switch (precision) {
    case eRoundToDay:
        m_Data.hour = 0;
        m_Data.min = 0;
        m_Data.sec = 0;
        m_Data.nanosec = 0;
        break;
    case eRoundToHour:
        m_Data.min = 0;
        m_Data.sec = 0;
        m_Data.nanosec = 0;
        break;
    case eRoundToMinute:
        m_Data.sec = 0;
        m_Data.nanosec = 0;
        break;
    case eRoundToSecond:
        m_Data.nanosec = 0;
        break;
    case eRoundToMilli:
        m_Data.nanosec = m_Data.nanosec / 1000000 * 1000000;
        break;
    case eRoundToMicro:
        m_Data.nanosec = m_Data.nanosec / 1000 * 1000;
        break;
    default:
        break;
    }
    return *this;
}

CTime& CTime::Round(ERoundPrecision precision, EDaylight adl)
{
    // An empty date is returned unchanged, because the additions below would throw on it.
    if (IsEmptyDate()) {
        return *this;
    }
    if ((int) precision < 0  ||  (int) precision > 5) {
        VORN_THROW(CTimeException, eArgument,
                   "Rounding precision is out of range");
    }
    CTime prev(*this);
    try {
        // Only the next smaller field decides, halves going up: 10:29:59 rounded to the hour stays
        // at 10 and 10:30 goes to 11. The addition leaves the smaller fields alone; Truncate at
        // the end clears them.
        switch (precision) {
        case eRoundToDay:
            if (Hour() > 11) {
                AddDay(1, adl);
            }
            break;
        case eRoundToHour:
            if (Minute() > 29) {
                x_AddHour(1, adl, true);
            }
            break;
        case eRoundToMinute:
            if (Second() > 29) {
                AddMinute(1, adl);
            }
            break;
        case eRoundToSecond:
            if (m_Data.nanosec > 499999999) {
                m_Data.nanosec = 0;
                AddSecond(1, adl);
            }
            break;
        case eRoundToMilli:
            // Adds half a unit and cuts. 1500000 becomes 2000000, while 999500000 and above reach
            // a full second, which the carry after the switch takes care of.
            m_Data.nanosec = (m_Data.nanosec + 500000) / 1000000 * 1000000;
            break;
        case eRoundToMicro:
            m_Data.nanosec = (m_Data.nanosec + 500) / 1000 * 1000;
            break;
        }
        if (m_Data.nanosec == kNanoSecondsPerSecond) {
            // Cleared first: a record holding a full second is not valid.
            m_Data.nanosec = 0;
            AddSecond(1, adl);
        }
        Truncate(precision);
    }
    catch (...) {
        *this = prev;
        throw;
    }
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// CTime: differences and comparison

int CTime::DiffWholeDays(const CTime& t) const
{
    // Compares the stored dates without converting zones. The subtraction is unsigned, and the
    // conversion to int turns an earlier date into a negative count.
    return int(s_Date2Number(*this) - s_Date2Number(t));
}

TSeconds CTime::DiffSecond(const CTime& t) const
{
    const CTime* p1 = this;
    const CTime* p2 = &t;
    CTime u1, u2;
    // Fields of different zones cannot be subtracted, so both sides go to universal time. Within
    // one zone they are used as they stand, which for two local times gives the distance on the
    // clock face.
    if (GetTimeZone() != t.GetTimeZone()) {
        u1 = GetUniversalTime();
        u2 = t.GetUniversalTime();
        p1 = &u1;
        p2 = &u2;
    }
    TSeconds dd = p1->DiffWholeDays(*p2);
    TSeconds dh = p1->Hour()   - p2->Hour();
    TSeconds dm = p1->Minute() - p2->Minute();
    TSeconds ds = p1->Second() - p2->Second();
    // Differences of single fields may be negative; the sum is still right. From 23:59:50 to
    // 00:00:10 on the next day: dd = 1, dh = -23, dm = -59 and ds = -40 give 20 seconds. Fractions
    // are not considered.
    return ((dd * 24 + dh) * 60 + dm) * 60 + ds;
}

CTimeSpan CTime::DiffTimeSpan(const CTime& t) const
{
    TSeconds     s  = DiffSecond(t);
    // The second and nanosecond differences may have opposite signs. The CTimeSpan constructor
    // reconciles them: 2 seconds and -300000000 become 1 second and 700000000.
    std::int64_t dn = (std::int64_t) NanoSecond() - t.NanoSecond();
    return CTimeSpan(s + dn / kNanoSecondsPerSecond, dn % kNanoSecondsPerSecond);
}

/// -1, 0 or 1: `a` against `b` field by field, no zone conversion.
static int s_CompareFields(const CTime& a, const CTime& b)
{
    // The fields are ordered from year down to nanosecond, so the first one that differs decides
    // the result.
    const long av[7] = { a.Year(), a.Month(), a.Day(), a.Hour(),
                         a.Minute(), a.Second(), a.NanoSecond() };
    const long bv[7] = { b.Year(), b.Month(), b.Day(), b.Hour(),
                         b.Minute(), b.Second(), b.NanoSecond() };
    for (int i = 0;  i < 7;  ++i) {
        if (av[i] != bv[i]) {
            return av[i] < bv[i] ? -1 : 1;
        }
    }
    return 0;
}

bool CTime::operator== (const CTime& t) const
{
    // The other time is converted on a copy, leaving the argument alone. An empty date is not
    // converted because ToTime would throw on it. With different zones the conversion takes
    // s_ClockLibMutex, so the caller must not hold it.
    CTime tmp(t);
    if ( !tmp.IsEmptyDate() ) {
        tmp.ToTime(GetTimeZone());
    }
    return s_CompareFields(*this, tmp) == 0;
}

bool CTime::operator< (const CTime& t) const
{
    // Same preparation as in operator==, so the ordering and equality agree with each other on
    // what is compared.
    CTime tmp(t);
    if ( !tmp.IsEmptyDate() ) {
        tmp.ToTime(GetTimeZone());
    }
    return s_CompareFields(*this, tmp) < 0;
}

bool CTime::operator> (const CTime& t) const
{
    CTime tmp(t);
    if ( !tmp.IsEmptyDate() ) {
        tmp.ToTime(GetTimeZone());
    }
    return s_CompareFields(*this, tmp) > 0;
}


/////////////////////////////////////////////////////////////////////////////
// CTime: clock and system conversions

void CTime::GetCurrentTimeT(time_t* sec, long* nanosec)
{
    struct timeval tp;
    // A clock value of -1 is treated as failure too, because the functions of this library use -1
    // to report a time that could not be computed.
    if (gettimeofday(&tp, 0) != 0  ||  tp.tv_sec == (time_t)(-1)) {
        if (sec) {
            *sec = (time_t)(-1);
        }
        VORN_THROW(CTimeException, eConvert, "Unable to get time value");
    }
    if (sec) {
        *sec = tp.tv_sec;
    }
    // The clock has microsecond resolution, so the last three digits are zero. Either output may
    // be null if it is not wanted.
    if (nanosec) {
        *nanosec = (long) tp.tv_usec * 1000;
    }
}

/// Broken-down fields of `ct`, as mktime/timegm take them.
static struct tm s_FieldsToTM(const CTime& ct)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_sec   = ct.Second();
    t.tm_min   = ct.Minute();
    t.tm_hour  = ct.Hour();
    t.tm_mday  = ct.Day();
    t.tm_mon   = ct.Month() - 1;
    t.tm_year  = ct.Year() - 1900;
    // A negative flag makes mktime find out for itself whether daylight time applies on that date.
    // A 0 or 1 would force an answer and shift the result by the difference.
    t.tm_isdst = -1;
    return t;
}

/// The caller holds s_ClockLibMutex.
static time_t s_GetTimeT(const CTime& ct)
{
    // A local copy is needed because both functions may rewrite the structure. timegm reads the
    // fields as UTC and mktime as local time, so the zone of `ct` picks the function.
    struct tm t = s_FieldsToTM(ct);
    return ct.GetTimeZone() == CTime::eZoneUniversal ? timegm(&t) : mktime(&t);
}

/// The caller holds s_ClockLibMutex.
static bool s_IsDST(const CTime& ct)
{
    // Asks about the local zone at the moment `ct` stands for, also when `ct` is universal. A
    // moment that cannot be converted counts as not daylight.
    time_t timer = s_GetTimeT(ct);
    if (timer == (time_t)(-1)) {
        return false;
    }
    struct tm t;
    if ( !localtime_r(&timer, &t) ) {
        return false;
    }
    return t.tm_isdst > 0;
}

// Callers must hold s_ClockLibMutex, as x_SetTimeMTSafe and CFastLocalTime::x_Tuneup do. A null
// pointer means the current time with its fraction; a given value has no fraction. The zone must
// already be set.
void CTime::x_SetTime(const time_t* value)
{
    time_t timer;
    long   ns = 0;
    if (value) {
        timer = *value;
    } else {
        GetCurrentTimeT(&timer, &ns);
    }
    struct tm t;
    struct tm* res = GetTimeZone() == eZoneLocal ? localtime_r(&timer, &t)
                                                 : gmtime_r(&timer, &t);
    if ( !res ) {
        VORN_THROW(CTimeException, eConvert, "Unable to convert time value");
    }
    // Everything is checked before the first store, so a value that is refused leaves the time as
    // it was.
    s_CheckRange(eField_Year, (long long) t.tm_year + 1900, kMinYear, kMaxYear);
    s_CheckRange(eField_NanoSecond, ns, 0, kNanoSecondsPerSecond - 1);
    m_Data.year        = t.tm_year + 1900;
    m_Data.month       = t.tm_mon + 1;
    m_Data.day         = t.tm_mday;
    m_Data.hour        = t.tm_hour;
    m_Data.min         = t.tm_min;
    m_Data.sec         = t.tm_sec;
    m_Data.nanosec     = (std::int32_t) ns;
    m_Data.adjTimeDiff = 0;
}

// Entry point for callers that do not hold the clock mutex. x_SetTime itself must not be given the
// lock again, which is why the two are separate.
void CTime::x_SetTimeMTSafe(const time_t* value)
{
    CFastMutexGuard LOCK(s_ClockLibMutex);
    x_SetTime(value);
}

// Returns whole seconds, or -1 if the system cannot convert the fields; callers here test for it.
// Takes s_ClockLibMutex, so code already holding that mutex uses s_GetTimeT instead.
time_t CTime::GetTimeT(void) const
{
    if (IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    CFastMutexGuard LOCK(s_ClockLibMutex);
    return s_GetTimeT(*this);
}

bool CTime::IsDST(void) const
{
    if (IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    CFastMutexGuard LOCK(s_ClockLibMutex);
    return s_IsDST(*this);
}

CTime& CTime::ToTime(ETimeZone tz)
{
    if (IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    if (GetTimeZone() == tz) {
        return *this;
    }
    // GetTimeT locks and unlocks the mutex itself, so it has to finish before the lock is taken
    // below.
    time_t timer = GetTimeT();
    // When the conversion fails, the time keeps its old fields and its old zone together, so it
    // still describes the same moment. The caller can tell by looking at the zone.
    if (timer == (time_t)(-1)) {
        return *this;
    }
    CFastMutexGuard LOCK(s_ClockLibMutex);
    struct tm t;
    struct tm* res = tz == eZoneLocal ? localtime_r(&timer, &t)
                                      : gmtime_r(&timer, &t);
    if ( !res ) {
        return *this;
    }
    // A result beyond the representable years would be stored truncated.
    s_CheckRange(eField_Year, (long long) t.tm_year + 1900, kMinYear, kMaxYear);
    // The fraction is left alone, as the conversion works in whole seconds and a change of zone
    // does not affect it.
    m_Data.year  = t.tm_year + 1900;
    m_Data.month = t.tm_mon + 1;
    m_Data.day   = t.tm_mday;
    m_Data.hour  = t.tm_hour;
    m_Data.min   = t.tm_min;
    m_Data.sec   = t.tm_sec;
    m_Data.tz    = tz;
    return *this;
}

static CTime s_CopyInZone(const CTime& time, CTime::ETimeZone tz)
{
    if (time.IsEmptyDate()) {
        s_ThrowEmptyDate();
    }
    // Works on a copy, so the getters built on this can be const. A time already in the requested
    // zone comes back as it is, without touching the system library.
    CTime t(time);
    if (t.GetTimeZone() != tz) {
        t.ToTime(tz);
    }
    return t;
}

CTime CTime::GetLocalTime(void) const
{
    return s_CopyInZone(*this, eZoneLocal);
}

CTime CTime::GetUniversalTime(void) const
{
    return s_CopyInZone(*this, eZoneUniversal);
}

struct tm CTime::GetTimeTM(void) const
{
    // The structure holds local time whatever the zone of this object. The fraction is lost, the
    // day of the year is not computed and is set to -1, and the weekday needs no conversion since
    // both sides count from Sunday as 0.
    CTime lt = GetLocalTime();
    struct tm t = s_FieldsToTM(lt);
    t.tm_wday  = lt.DayOfWeek();
    t.tm_yday  = -1;
    t.tm_isdst = -1;
    return t;
}

CTime& CTime::SetTimeTM(const struct tm& t)
{
    // The year is widened before 1900 is added, and the month before 1, so extreme values are
    // reported instead of overflowing. Weekday, day of year and the daylight flag of the structure
    // are not used.
    s_CheckRange(eField_Year,   (long long) t.tm_year + 1900, kMinYear, kMaxYear);
    s_CheckRange(eField_Month,  (long long) t.tm_mon + 1, 1, 12);
    s_CheckRange(eField_Day,    t.tm_mday, 1, 31);
    s_CheckRange(eField_Hour,   t.tm_hour, 0, 23);
    s_CheckRange(eField_Minute, t.tm_min,  0, 59);
    s_CheckRange(eField_Second, t.tm_sec,  0, 61);
    m_Data.year        = t.tm_year + 1900;
    m_Data.month       = t.tm_mon + 1;
    m_Data.day         = t.tm_mday;
    m_Data.hour        = t.tm_hour;
    m_Data.min         = t.tm_min;
    m_Data.sec         = t.tm_sec;
    m_Data.nanosec     = 0;
    m_Data.adjTimeDiff = 0;
    m_Data.tz          = eZoneLocal;
    if ( !IsValid() ) {
        VORN_THROW(CTimeException, eInvalid,
                   "Invalid time " + s_DumpTimeFields(*this));
    }
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// CTime: zone offset and name

TSeconds CTime::TimeZoneOffset(void) const
{
    // Takes the same moment in both zones and subtracts the fields. The day must be included
    // because the dates can differ: 02:00 on the 2nd against 21:00 UTC on the 1st gives 24 + 2 -
    // 21 = 5 hours, or 18000. East of UTC is positive.
    CTime l = GetLocalTime();
    CTime u = GetUniversalTime();
    TSeconds dd = l.DiffWholeDays(u);
    return ((dd * 24 + l.Hour() - u.Hour()) * 60 + l.Minute() - u.Minute()) * 60
           + l.Second() - u.Second();
}

string CTime::TimeZoneOffsetStr(void) const
{
    // The text has hours and minutes only, two digits each: 19800 seconds are 330 minutes, printed
    // as +0530.
    TSeconds m = TimeZoneOffset() / 60;
    string out;
    if (m > 0) {
        out += '+';
    } else {
        out += '-';
        m = -m;
    }
    s_AppendNum(out, (unsigned long long)(m / 60), 2);
    s_AppendNum(out, (unsigned long long)(m % 60), 2);
    return out;
}

string CTime::TimeZoneName(void) const
{
    // Fetched before the lock below for the same reason as in ToTime. A moment that cannot be
    // converted gives an empty name.
    time_t timer = GetTimeT();
    if (timer == (time_t)(-1)) {
        return string();
    }
    CFastMutexGuard LOCK(s_ClockLibMutex);
    struct tm t;
    if ( !localtime_r(&timer, &t) ) {
        return string();
    }
    // tzname is global data of the system library, so it is read while the mutex is held. Entry 0
    // is the standard name and entry 1 the daylight one; an unknown state uses the standard name.
    return t.tm_isdst <= 0 ? tzname[0] : tzname[1];
}


/////////////////////////////////////////////////////////////////////////////
// CTime: daylight adjustment

CTime& CTime::x_AdjustTime(const CTime& from, bool shift_time)
{
    // Decides whether a move was large enough to be worth a zone lookup. With ePrecDay, going from
    // 23:00 to 01:00 crosses a day and triggers it, while 01:00 to 05:00 on one day does not.
    // ePrecNone never triggers it.
    if (GetTimeZone() != eZoneLocal) {
        return *this;
    }
    bool adjust = false;
    switch (GetTimeZonePrecision()) {
    case ePrecMinute:
        adjust = Minute() != from.Minute()  ||  Hour()  != from.Hour()  ||
                 Day()    != from.Day()     ||  Month() != from.Month();
        break;
    case ePrecHour:
        adjust = Hour() != from.Hour()  ||  Day() != from.Day()  ||
                 Month() != from.Month();
        break;
    case ePrecDay:
        adjust = Day() != from.Day()  ||  Month() != from.Month();
        break;
    case ePrecMonth:
        adjust = Month() != from.Month();
        break;
    default:
        break;
    }
    if (adjust) {
        x_AdjustTimeImmediately(from, shift_time);
    }
    return *this;
}

// Turns a move made on the clock face into one of real elapsed time. Noon at UTC+1 plus 24 hours
// is first noon at UTC+2, only 23 hours later. Here diff is 3600, so the time becomes 13:00. With
// `shift_time` false no new offset is computed.
CTime& CTime::x_AdjustTimeImmediately(const CTime& from, bool shift_time)
{
    // Moving by 4 hours around the conversion keeps it clear of the
    // gap or overlap at the change itself.
    const int kShift = 4;

    CTime    t;
    int      sign = 0;
    TSeconds diff = 0;
    {{
        // The block limits the lock: x_AddHour further down leads back into this function, which
        // takes the same mutex again. TimeZoneOffset and GetTimeT take s_ClockLibMutex inside it,
        // in the required order.
        CFastMutexGuard LOCK(s_DaylightFixMutex);
        if (shift_time) {
            // The detour goes in the direction of the move, so it leads away from the change just
            // crossed.
            sign = *this > from ? 1 : -1;
            diff = TimeZoneOffset() - from.TimeZoneOffset();
            // No difference means both times share an offset. A difference equal to the recorded
            // one has been applied already, and applying it again would move the time by another
            // hour.
            if (diff == 0  ||  diff == m_Data.adjTimeDiff) {
                return *this;
            }
        } else if (m_Data.adjTimeDiff == 0) {
            return *this;
        }
        time_t timer = GetTimeT();
        if (timer == (time_t)(-1)) {
            return *this;
        }
        // Built as universal time from seconds, with precision off so that no correction can start
        // while the value is incomplete. The real precision is put back after the conversion.
        t = CTime(timer + (time_t) diff + sign * kShift * 3600, ePrecNone);
        if (from.GetTimeZone() == eZoneLocal) {
            t.ToTime(eZoneLocal);
        }
        t.m_Data.tzprec = GetTimeZonePrecision();
    }}
    // The conversion works in whole seconds; the fraction is this time's.
    t.m_Data.nanosec = m_Data.nanosec;
    if (shift_time) {
        // Undoes the detour. Passing false for the shift makes the nested call stop early, since
        // adjTimeDiff of the new time is still 0.
        t.x_AddHour(-kShift * sign, eDaylightAdjust, false);
        // Recorded after the hours are moved, because a step across midnight rebuilds the time and
        // would clear it.
        t.m_Data.adjTimeDiff = (int) diff;
    }
    *this = t;
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// CTime: database forms

TDBTimeU CTime::GetTimeDBU(void) const
{
    CTime t = GetLocalTime();
    TDBTimeU dbt;
    // Days since 1 January 1900 in local time, that date itself being 0, and minutes since
    // midnight: 13:05 gives 785. Seconds and fraction are dropped.
    dbt.days    = (std::uint16_t)(s_Date2Number(t) - s_Date2Number(1900, 1, 1));
    dbt.minutes = (std::uint16_t)(t.Hour() * 60 + t.Minute());
    return dbt;
}

TDBTimeI CTime::GetTimeDBI(void) const
{
    CTime t = GetLocalTime();
    TDBTimeI dbt;
    dbt.days  = (std::int32_t)(s_Date2Number(t) - s_Date2Number(1900, 1, 1));
    // Ticks are 1/300 of a second since midnight. 00:00:01.5 gives 300 + 150 = 450. The fraction
    // is multiplied in 64 bits before dividing, as 999999999 times 300 does not fit 32 bits. A
    // tick that is not complete is cut off.
    dbt.ticks = (std::int32_t)((t.Hour() * 3600 + t.Minute() * 60 + t.Second()) * 300
                               + (std::int64_t) t.NanoSecond() * 300 / kNanoSecondsPerSecond);
    return dbt;
}

CTime& CTime::SetTimeDBU(const TDBTimeU& t)
{
    // The base is local, because GetTimeDBU writes local fields. The arithmetic runs on a separate
    // time and the result goes to this object's own zone last, so a failed step leaves the object
    // unchanged.
    CTime dt(1900, 1, 1, 0, 0, 0, 0, eZoneLocal, GetTimeZonePrecision());
    dt.AddDay(t.days, eDaylightAdjust);
    dt.AddMinute(t.minutes, eDaylightAdjust);
    dt.ToTime(GetTimeZone());
    *this = dt;
    return *this;
}

CTime& CTime::SetTimeDBI(const TDBTimeI& t)
{
    CTime dt(1900, 1, 1, 0, 0, 0, 0, eZoneLocal, GetTimeZonePrecision());
    dt.AddDay(t.days, eDaylightAdjust);
    // Whole seconds and remaining ticks are added separately. For 450 ticks that is 1 second and
    // then 150 times 1000000000 / 300 = 500000000 nanoseconds. Multiplying first keeps precision
    // that dividing first would lose.
    dt.AddSecond(t.ticks / 300, eDaylightAdjust);
    dt.AddNanoSecond((long)((std::int64_t)(t.ticks % 300) * kNanoSecondsPerSecond / 300));
    dt.ToTime(GetTimeZone());
    *this = dt;
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// CTimeFormat

CTimeFormat::CTimeFormat(const char* fmt, TFlags flags)
    : m_Flags(fDefault)
{
    SetFormat(fmt, flags);
}

CTimeFormat::CTimeFormat(const string& fmt, TFlags flags)
    : m_Flags(fDefault)
{
    SetFormat(fmt, flags);
}

void CTimeFormat::SetFormat(const string& fmt, TFlags flags)
{
    // Both conflicts are tested before anything is stored, so a failing call leaves the previous
    // format and flags in place.
    if ((flags & fFormat_Simple)  &&  (flags & fFormat_Vorn)) {
        VORN_THROW(CTimeException, eArgument,
                   "Incompatible flags specified together: "
                   "fFormat_Simple | fFormat_Vorn");
    }
    if ((flags & fMatch_Strict)  &&  (flags & fMatch_Weak)) {
        VORN_THROW(CTimeException, eArgument,
                   "Incompatible flags specified together: "
                   "fMatch_Strict | fMatch_Weak");
    }
    // Fills in whatever the caller left open, simple syntax and strict matching, so that a stored
    // format has exactly one syntax flag and one matching flag.
    if ( !(flags & (fFormat_Simple | fFormat_Vorn)) ) {
        flags |= fFormat_Simple;
    }
    if ( !(flags & (fMatch_Strict | fMatch_Weak)) ) {
        flags |= fMatch_Strict;
    }
    m_Str   = fmt;
    m_Flags = flags;
}

CTimeFormat CTimeFormat::GetPredefined(EPredefined fmt, TFlags flags)
{
    // The second column is the same format in dollar syntax. The order of the rows has to follow
    // the EPredefined values, which index them.
    static const char* const kFormats[6][2] = {
        { "Y",           "$Y" },
        { "Y-M",         "$Y-$M" },
        { "Y-M-D",       "$Y-$M-$D" },
        { "Y-M-DTh:m",   "$Y-$M-$DT$h:$m" },
        { "Y-M-DTh:m:s", "$Y-$M-$DT$h:$m:$s" },
        { "Y-M-DTh:m:G", "$Y-$M-$DT$h:$m:$G" }
    };
    int i = (int) fmt;
    if (i < 0  ||  i > 5) {
        VORN_THROW_FMT(CTimeException, eArgument,
                       "Predefined format value " << i << " is out of range");
    }
    return CTimeFormat(kFormats[i][(flags & fFormat_Vorn) ? 1 : 0], flags);
}


/////////////////////////////////////////////////////////////////////////////
// CTime: formats, parsing and printing

void CTime::SetFormat(const CTimeFormat& fmt)
{
    s_SetTlsFormat(eSlot_Time, fmt);
}

CTimeFormat CTime::GetFormat(void)
{
    // A thread that has set no format gets the built-in one. The copy returned stays valid when
    // the thread changes its format later.
    if (const CTimeFormat* fmt = s_GetTlsFormat(eSlot_Time)) {
        return *fmt;
    }
    return CTimeFormat("M/D/Y h:m:s");
}

bool CTime::ValidateString(const string& str, const CTimeFormat& fmt)
{
    // Parses into a scratch time and throws the result away. An empty string passes, because the
    // parser takes it as an empty time.
    CTime t(eInitEmpty, eZoneLocal, ePrecNone);
    return t.x_Init(str, fmt.IsEmpty() ? GetFormat() : fmt, eOnErrReturn);
}

bool CTime::x_Init(const string& str, const CTimeFormat& fmt,
                   EErrAction err_action)
{
    // Errors come out of x_Parse as exceptions in both modes; the return mode merely turns those
    // derived from CException into false.
    if (err_action == eOnErrThrow) {
        x_Parse(str, fmt);
        return true;
    }
    try {
        x_Parse(str, fmt);
    }
    catch (CException&) {
        return false;
    }
    return true;
}

/// Up to `max_digits` decimal digits at `s`, converted; no digit at all
/// fails in the conversion.
static int s_ReadNumber(const char*& s, const char* end, size_t max_digits)
{
    // Stops after `max_digits`, so adjacent fields such as 20240131 can be split by their widths.
    // At most nine digits are ever requested here, which fits an int.
    const char* start = s;
    while (s < end  &&  (size_t)(s - start) < max_digits  &&  s_IsDigit(*s)) {
        ++s;
    }
    return NStr::StringToInt(CTempString(start, s - start));
}

/// Up to two digits; none gives 0.
static int s_ReadOffsetPart(const char*& s, const char* end)
{
    int v = 0;
    for (int n = 0;  n < 2  &&  s < end  &&  s_IsDigit(*s);  ++n, ++s) {
        v = v * 10 + (*s - '0');
    }
    return v;
}

// Walks the format with f and the text with s. A mismatch leaves the loop with both where they
// stopped, and the code after it decides from those positions what went wrong. Values that depend
// on other fields, such as AM/PM, weekday and zone offset, are only noted and applied at the end.
void CTime::x_Parse(const string& str, const CTimeFormat& format)
{
    Clear();
    if (str.empty()) {
        return;
    }
    const string&      fmt   = format.GetString();
    CTimeFormat::TFlags flags = format.GetFlags();
    const bool is_simple = (flags & CTimeFormat::fFormat_Vorn) == 0;
    const bool any_space = (flags & CTimeFormat::fMatch_AnySpaces) != 0;

    const char* s     = str.data();
    const char* s_end = s + str.size();
    const char* f     = fmt.data();
    const char* f_end = f + fmt.size();

    enum EAmPm { eNone, eAM, ePM };
    // Set by white space in the format and cleared when the text supplies its own. One space in
    // the format matches a run of any length.
    bool is_space_pending = false;
    bool is_escape        = false;
    int  weekday          = -1;
    EAmPm ampm            = eNone;
    bool is_12hour        = false;
    // A stored zero does not reveal whether a field was given, so these flags record it for
    // filling in the missing parts later.
    bool has_year = false, has_month = false, has_day = false, has_time = false;
    bool has_offset       = false;
    TSeconds offset       = 0;
    bool colon_wanted     = false;

    for ( ;  f < f_end;  ++f) {
        char fc = *f;
        bool is_field = false;

        if ( !is_escape ) {
            if (s_IsSpace(fc)) {
                is_space_pending = true;
                continue;
            }
            // With this flag, white space in the text is skipped before any symbol, whether or not
            // the format has some there.
            if (any_space) {
                while (s < s_end  &&  s_IsSpace(*s)) {
                    ++s;
                }
            } else if (s < s_end  &&  s_IsSpace(*s)) {
                if ( !is_space_pending ) {
                    break;
                }
                while (s < s_end  &&  s_IsSpace(*s)) {
                    ++s;
                }
                is_space_pending = false;
            } else if (is_space_pending) {
                break;
            }
            if (is_simple) {
                // The test of fc itself is needed because strchr finds the terminating zero of the
                // symbol list as well.
                is_field = fc  &&  strchr(kFormatSymbols, fc) != 0;
            } else if (fc == '$') {
                is_escape = true;
                continue;
            }
        } else {
            is_escape = false;
            // After a dollar sign each character is a field, except a second dollar sign, which
            // stands for itself.
            is_field  = fc != '$';
        }

        if ( !is_field ) {
            if (s < s_end  &&  *s == fc) {
                ++s;
                continue;
            }
            break;
        }

        // A field
        if ( !fc  ||  !strchr(kFormatSymbols, fc) ) {
            // Only the dollar syntax gets here.
            s_ReadNumber(s, s_end, 2);
            VORN_THROW(CTimeException, eFormat,
                       "Format '" + fmt + "' has incorrect format symbol '"
                       + string(1, fc) + "'");
        }

        // Inside the switch, break leaves only the switch. This flag carries the mismatch out to
        // the loop.
        bool mismatch = false;
        switch (fc) {
        case 'b':
        case 'B': {
            const char* const* names = fc == 'b' ? kMonthAbbr : kMonthFull;
            // Names are compared without regard to case. If none fits, neither the text position
            // nor the month changes.
            for (int i = 0;  i < 12;  ++i) {
                if (s_StartsWithNocase(s, s_end, names[i])) {
                    s += strlen(names[i]);
                    m_Data.month = i + 1;
                    break;
                }
            }
            has_month = true;
            continue;
        }
        case 'w':
        case 'W': {
            const char* const* names = fc == 'w' ? kWeekdayAbbr : kWeekdayFull;
            for (int i = 0;  i < 7;  ++i) {
                if (s_StartsWithNocase(s, s_end, names[i])) {
                    s += strlen(names[i]);
                    // Kept until the date is complete, because the weekday may be written before
                    // the day it belongs to.
                    weekday = i;
                    break;
                }
            }
            continue;
        }
        // A zone name or the letter Z marks the time as universal. Without either, nothing is
        // consumed and the time is taken as local, even if the constructor asked for another zone.
        case 'Z':
            if (s_StartsWithNocase(s, s_end, "UTC")  ||
                s_StartsWithNocase(s, s_end, "GMT")) {
                s += 3;
                m_Data.tz = eZoneUniversal;
            } else if (s < s_end  &&  *s == 'Z') {
                ++s;
                m_Data.tz = eZoneUniversal;
            } else {
                m_Data.tz = eZoneLocal;
            }
            continue;
        case 'o':
            colon_wanted = true;
            // fall through
        case 'z': {
            // The fields are read as written and marked universal at once. They become true
            // universal values when the offset is subtracted at the end of parsing.
            m_Data.tz = eZoneUniversal;
            if (s_StartsWithNocase(s, s_end, "UTC")  ||
                s_StartsWithNocase(s, s_end, "GMT")) {
                s += 3;
            }
            while (s < s_end  &&  s_IsSpace(*s)) {
                ++s;
            }
            int sign = 1;
            if (s < s_end  &&  (*s == '+'  ||  *s == '-')) {
                sign = *s == '-' ? -1 : 1;
                ++s;
            }
            // One or two digits of hours, then optional minutes: +0530 gives 5 and 30, and a lone
            // +5 gives 5 and 0. Ending the text after the hours is accepted for both symbols.
            int hours   = s_ReadOffsetPart(s, s_end);
            int minutes = 0;
            if (s < s_end) {
                if (colon_wanted) {
                    if (*s != ':') {
                        mismatch = true;
                        break;
                    }
                    ++s;
                }
                if (s < s_end) {
                    minutes = s_ReadOffsetPart(s, s_end);
                }
            }
            // In seconds, positive east of UTC: +0530 gives 19800 and -03 gives -10800.
            offset     = (TSeconds) sign * (hours * 60 + minutes) * 60;
            has_offset = true;
            continue;
        }
        case 'p':
        case 'P':
            if (s_StartsWithNocase(s, s_end, "AM")) {
                // Only noted here, since the hour may come later in the format than the AM or PM
                // mark.
                ampm = eAM;
                s += 2;
            } else if (s_StartsWithNocase(s, s_end, "PM")) {
                ampm = ePM;
                s += 2;
            }
            colon_wanted = false;
            continue;
        default:
            break;
        }
        if (mismatch) {
            break;
        }

        // Numbers
        size_t max_digits = 2;
        switch (fc) {
        case 'Y': max_digits = 4; break;
        case 'S': max_digits = 9; break;
        case 'l': max_digits = 3; break;
        case 'r': max_digits = 6; break;
        default:  break;
        }
        int value = s_ReadNumber(s, s_end, max_digits);
        switch (fc) {
        case 'Y':
            s_CheckRange(eField_Year, value, kMinYear, kMaxYear);
            m_Data.year = value;
            has_year = true;
            break;
        case 'y':
            // Two digits are split at 50: 49 means 2049 and 50 means 1950.
            m_Data.year = value < 50 ? 2000 + value : 1900 + value;
            has_year = true;
            break;
        case 'M':
            s_CheckRange(eField_Month, value, 1, 12);
            m_Data.month = value;
            has_month = true;
            break;
        case 'D':
        case 'd':
            s_CheckRange(eField_Day, value, 1, 31);
            m_Data.day = value;
            has_day = true;
            break;
        case 'h':
            s_CheckRange(eField_Hour, value, 0, 23);
            m_Data.hour = value;
            has_time = true;
            break;
        case 'H':
            s_CheckRange(eField_Hour, value, 0, 12);
            // Twelve becomes 0, so that 12 AM is midnight, and PM can simply add 12 later: 12 PM
            // gives 12 and 1 PM gives 13.
            m_Data.hour = value % 12;
            is_12hour = true;
            has_time = true;
            break;
        case 'm':
            s_CheckRange(eField_Minute, value, 0, 59);
            m_Data.min = value;
            has_time = true;
            break;
        case 's':
            s_CheckRange(eField_Second, value, 0, 61);
            m_Data.sec = value;
            has_time = true;
            break;
        case 'S':
            // The digits are a count of nanoseconds, not a decimal fraction: 5 means five
            // nanoseconds. The symbols 'l' and 'r' count milliseconds and microseconds in the same
            // way.
            m_Data.nanosec = value;
            has_time = true;
            break;
        case 'l':
            m_Data.nanosec = value * 1000000;
            has_time = true;
            break;
        case 'r':
            m_Data.nanosec = value * 1000;
            has_time = true;
            break;
        case 'g':
        case 'G':
            s_CheckRange(eField_Second, value, 0, 61);
            m_Data.sec = value;
            has_time = true;
            // Here the digits are a true fraction, so missing places are filled with zeros: 7.25
            // reads 25 and multiplies by ten seven times, giving 250000000. Digits after the ninth
            // are skipped without rounding. A point without digits is an error.
            if (s < s_end  &&  *s == '.') {
                ++s;
                const char* start = s;
                int frac = s_ReadNumber(s, s_end, 9);
                for (size_t n = s - start;  n < 9;  ++n) {
                    frac *= 10;
                }
                m_Data.nanosec = frac;
                while (s < s_end  &&  s_IsDigit(*s)) {
                    ++s;
                }
            }
            break;
        default:
            break;
        }
        colon_wanted = false;
    }

    // AM needs no work because 12 was already stored as 0. The mark has no effect on an hour read
    // with the 24-hour symbol.
    if (is_12hour  &&  ampm == ePM) {
        m_Data.hour = m_Data.hour + 12;
    }

    // Trailing white space
    if (any_space  ||  is_space_pending) {
        while (s < s_end  &&  s_IsSpace(*s)) {
            ++s;
        }
    }

    // Both at their ends means a full match. Text left over is allowed by fMatch_PartialFormat and
    // format left over by fMatch_PartialTime. If both are left, the match broke in the middle, and
    // that is an error under any flags.
    bool fmt_done = f == f_end;
    bool str_done = s == s_end;
    if ( !fmt_done  ||  !str_done ) {
        bool partial_time   = (flags & CTimeFormat::fMatch_PartialTime) != 0;
        bool partial_format = (flags & CTimeFormat::fMatch_PartialFormat) != 0;
        const char* what = 0;
        if (fmt_done) {
            if ( !partial_format ) what = "' is too long for time format '";
        } else if (str_done) {
            if ( !partial_time )   what = "' is too short for time format '";
        } else if ( !partial_time ) {
            what = "' is too short for time format '";
        } else if ( !partial_format ) {
            what = "' is too long for time format '";
        } else {
            what = "' does not match time format '";
        }
        if (what) {
            VORN_THROW(CTimeException, eFormat,
                       "Time string '" + str + what + fmt + "'");
        }
    }

    // Complete a partial time from today's local date.
    bool need_today =
        (has_time  &&  !has_year  &&  !has_month  &&  !has_day)  ||
        (has_day   &&  !has_year  &&  !has_month)                 ||
        (has_month &&  !has_year);
    // The second condition covers a bare year and a year with a month; both get their missing
    // parts from constants, not from today.
    if (need_today  ||  (has_year  &&  !has_day  &&  !has_time)) {
        CTime today(eInitEmpty, eZoneLocal, ePrecNone);
        // With a zone offset, today is not looked up. The missing parts then stay zero, and a text
        // lacking the year ends in an error further down.
        if (need_today  &&  !has_offset) {
            today.x_SetTimeMTSafe();
        }
        if ( !has_year  &&  !has_month ) {
            if ( !has_day ) {
                // time only
                m_Data.year  = today.m_Data.year;
                m_Data.month = today.m_Data.month;
                m_Data.day   = today.m_Data.day;
            } else {
                m_Data.year  = today.m_Data.year;
                m_Data.month = today.m_Data.month;
            }
        } else if ( !has_year ) {
            // month, with or without day
            if ( !has_day  &&  !has_time ) {
                m_Data.year = today.m_Data.year;
                m_Data.day  = 1;
            } else if (has_day) {
                m_Data.year = today.m_Data.year;
            }
        } else if ( !has_month ) {
            // year only
            if ( !has_time ) {
                m_Data.month = 1;
                m_Data.day   = 1;
            }
        } else {
            // year and month
            m_Data.day = 1;
        }
    }

    // Tested before the offset is applied, as the weekday in the text belongs to the date as it
    // was written there.
    if (weekday != -1  &&  DayOfWeek() != weekday) {
        VORN_THROW_FMT(CTimeException, eConvert,
                       "Invalid day of week " << weekday);
    }
    if ( !IsValid() ) {
        VORN_THROW(CTimeException, eConvert,
                   "Unable to convert string '" + str + "' to CTime");
    }
    // Must be last, because the addition needs a complete date. 12:00 with an offset of +0530
    // becomes 06:30 universal, and the date may change with it.
    if (has_offset) {
        AddSecond(-offset, eDaylightIgnore);
    }
}

string CTime::AsString(const CTimeFormat& format, TSeconds out_tz) const
{
    // An invalid time throws, while an empty one counts as valid and prints as an empty string
    // whatever the format is.
    if ( !IsValid() ) {
        VORN_THROW(CTimeException, eInvalid,
                   "Invalid time " + s_DumpTimeFields(*this));
    }
    if (IsEmpty()) {
        return string();
    }
    // The per-thread format is fetched before the clock mutex is taken.
    const CTimeFormat fmt = format.IsEmpty() ? GetFormat() : format;

    CFastMutexGuard LOCK(s_ClockLibMutex);
    // `timezone` is a global of the system library, in seconds west of UTC without daylight time,
    // so zones to the east are negative. It is read under the mutex because conversions elsewhere
    // can rewrite it.
    TSeconds sys_tz = (TSeconds) timezone;
    const CTime* t = this;
    CTime shifted;
    // A universal time is shifted from UTC, not from the system zone.
    TSeconds own_tz = GetTimeZone() == eZoneUniversal ? 0 : sys_tz;
    // -1 means no target zone. Otherwise `out_tz` follows the same westward convention: a
    // universal time printed for UTC+1 has out_tz = -3600, and 0 + 3600 seconds are added.
    if (out_tz != -1  &&  out_tz != own_tz) {
        shifted = *this;
        if (shifted.x_NeedAdjustTime()) {
            // The daylight adjustment takes the clock mutex itself.
            LOCK.Release();
            shifted.AddSecond(own_tz - out_tz, eDaylightAdjust);
            LOCK.Guard(s_ClockLibMutex);
            // Read again, as another thread may have changed it while the lock was released.
            sys_tz = (TSeconds) timezone;
        } else {
            // Possible with the lock held, because a time that needs no adjustment never reaches
            // the code that takes the clock mutex.
            shifted.AddSecond(own_tz - out_tz, eDaylightAdjust);
        }
        t = &shifted;
    }

    const char* zone_word = (fmt.GetFlags() & CTimeFormat::fPrint_UtcName)
                            ? "UTC" : "GMT";
    const bool is_universal = GetTimeZone() == eZoneUniversal;
    const bool is_simple = (fmt.GetFlags() & CTimeFormat::fFormat_Vorn) == 0;
    const string& fs = fmt.GetString();

    string out;
    out.reserve(64);
    for (size_t i = 0;  i < fs.size();  ++i) {
        char c = fs[i];
        if ( !is_simple ) {
            if (c != '$') {
                out += c;
                continue;
            }
            // A dollar sign at the very end has no symbol and is dropped. A symbol unknown to the
            // switch prints as itself, so a doubled dollar sign gives one.
            if (++i == fs.size()) {
                break;
            }
            c = fs[i];
        }
        switch (c) {
        case 'y': s_AppendNum(out, t->Year() % 100, 2);       break;
        case 'Y': s_AppendNum(out, t->Year(), 4);             break;
        case 'M': s_AppendNum(out, t->Month(), 2);            break;
        case 'b': out += kMonthAbbr[t->Month() - 1];          break;
        case 'B': out += kMonthFull[t->Month() - 1];          break;
        case 'D': s_AppendNum(out, t->Day(), 2);              break;
        case 'd': s_AppendNum(out, t->Day());                 break;
        case 'h': s_AppendNum(out, t->Hour(), 2);             break;
        // Maps 0..23 to 12, 1..11, 12, 1..11: hour 0 gives 12, hour 13 gives 1.
        case 'H': s_AppendNum(out, (t->Hour() + 11) % 12 + 1, 2); break;
        case 'm': s_AppendNum(out, t->Minute(), 2);           break;
        case 's': s_AppendNum(out, t->Second(), 2);           break;
        case 'S': s_AppendNum(out, t->NanoSecond(), 9);       break;
        case 'l': s_AppendNum(out, t->NanoSecond() / 1000000, 3); break;
        case 'r': s_AppendNum(out, t->NanoSecond() / 1000, 6);    break;
        // 'g' and 'G' differ only in padding the seconds to two digits. Both print at least one
        // decimal, so 5 seconds come out as 5.0 or 05.0.
        case 'g':
            s_AppendNum(out, t->Second());
            out += '.';
            s_AppendFraction(out, t->NanoSecond());
            break;
        case 'G':
            s_AppendNum(out, t->Second(), 2);
            out += '.';
            s_AppendFraction(out, t->NanoSecond());
            break;
        case 'w': out += kWeekdayAbbr[t->DayOfWeek()];        break;
        case 'W': out += kWeekdayFull[t->DayOfWeek()];        break;
        case 'p': out += t->Hour() < 12 ? "am" : "pm";        break;
        case 'P': out += t->Hour() < 12 ? "AM" : "PM";        break;
        // Only universal times get a name here; a local time prints nothing for this symbol.
        case 'Z':
            if (is_universal) {
                out += zone_word;
            }
            break;
        case 'z':
        case 'o': {
            if (c == 'z') {
                out += zone_word;
            }
            if (is_universal) {
                break;
            }
            TSeconds tz_value = out_tz != -1 ? out_tz : sys_tz;
            // Daylight time lies one hour further east, so it lowers the westward value: -3600
            // becomes -7200, printed as +0200. s_IsDST needs the clock mutex, which is why it is
            // still held while printing.
            if (s_IsDST(*this)) {
                tz_value -= 3600;
            }
            out += tz_value <= 0 ? '+' : '-';
            TSeconds a = tz_value < 0 ? -tz_value : tz_value;
            s_AppendNum(out, (unsigned long long)(a / 3600), 2);
            if (c == 'o') {
                out += ':';
            }
            // Minutes of the offset; any odd seconds are not shown.
            s_AppendNum(out, (unsigned long long)((a / 60) % 60), 2);
            break;
        }
        default:
            out += c;
            break;
        }
    }
    return out;
}


/////////////////////////////////////////////////////////////////////////////
// CTimeSpan

static const char kSpanLetters[] = "-dhHmMsSnNgG";

CTimeSpan::CTimeSpan(std::int64_t days, std::int64_t hours,
                     std::int64_t minutes, std::int64_t seconds,
                     std::int64_t nanoseconds)
{
    // The parts may have any size and mixed signs, as they are summed first: 1 day and -1 second
    // give 86399. Nanoseconds beyond a second are carried over.
    m_Sec = ((days * 24 + hours) * 60 + minutes) * 60 + seconds
            + nanoseconds / kNanoSecondsPerSecond;
    m_NanoSec = nanoseconds % kNanoSecondsPerSecond;
    x_Normalize();
}

CTimeSpan::CTimeSpan(const string& str, const CTimeFormat& fmt)
    : m_Sec(0), m_NanoSec(0)
{
    if (fmt.IsEmpty()) {
        // GetFormat is avoided because its fallback differs. Its 'n' reads digits as a nanosecond
        // count, so 1.5 would mean five nanoseconds, while 'G' reads them as a fraction and gives
        // 500000000.
        const CTimeFormat* tls = s_GetTlsFormat(eSlot_Span);
        x_Init(str, tls ? *tls : CTimeFormat("-G"));
    } else {
        x_Init(str, fmt);
    }
}

CTimeSpan& CTimeSpan::operator= (const string& str)
{
    // Same default as in the constructor from a string, so assigning and constructing from one
    // text give equal spans.
    const CTimeFormat* tls = s_GetTlsFormat(eSlot_Span);
    x_Init(str, tls ? *tls : CTimeFormat("-G"));
    return *this;
}

void CTimeSpan::x_Normalize(void)
{
    // Rule for every span: seconds and nanoseconds never have opposite signs, and the nanoseconds
    // stay below a full second. 2 and -300000000 become 1 and 700000000. Printing and IsNegative
    // style tests can then treat the parts alike.
    m_Sec     += m_NanoSec / kNanoSecondsPerSecond;
    m_NanoSec %= kNanoSecondsPerSecond;
    if (m_Sec > 0  &&  m_NanoSec < 0) {
        --m_Sec;
        m_NanoSec += kNanoSecondsPerSecond;
    } else if (m_Sec < 0  &&  m_NanoSec > 0) {
        ++m_Sec;
        m_NanoSec -= kNanoSecondsPerSecond;
    }
}

void CTimeSpan::Set(double seconds)
{
    // NaN fails both tests of the range and must not reach the cast.
    if ( !(seconds >= -9223372036854775808.0  &&
           seconds <   9223372036854775808.0) ) {
        VORN_THROW(CTimeException, eConvert,
                   "Value " + NStr::DoubleToString(seconds) +
                   " is too big to convert to CTimeSpan");
    }
    // The cast cuts towards zero, so the rest has the sign of the whole: -1.5 gives -1 and
    // -500000000. The upper limit above is excluded because that value is one more than 64 bits
    // can hold; the lower limit fits exactly.
    m_Sec     = (std::int64_t) seconds;
    m_NanoSec = (std::int64_t)((seconds - (double) m_Sec) * 1e9);
    x_Normalize();
}

void CTimeSpan::SetFormat(const CTimeFormat& fmt)
{
    s_SetTlsFormat(eSlot_Span, fmt);
}

CTimeFormat CTimeSpan::GetFormat(void)
{
    // Printing default for spans: sign, total seconds and all nine decimals, as in 1.500000000.
    if (const CTimeFormat* fmt = s_GetTlsFormat(eSlot_Span)) {
        return *fmt;
    }
    return CTimeFormat("-S.n");
}

string CTimeSpan::AsString(const CTimeFormat& format) const
{
    const CTimeFormat fmt = format.IsEmpty() ? GetFormat() : format;
    const string& fs = fmt.GetString();
    const bool is_simple = (fmt.GetFlags() & CTimeFormat::fFormat_Vorn) == 0;
    // The sign appears only where the format has a '-' symbol. All numbers are printed as
    // magnitudes, so a format without that symbol shows the size alone.
    const bool negative  = IsNegative();
    // Magnitudes in unsigned arithmetic: the most negative count has one.
    const unsigned long long sec =
        m_Sec < 0 ? 0ULL - (unsigned long long) m_Sec : (unsigned long long) m_Sec;
    const unsigned long long ns =
        m_NanoSec < 0 ? (unsigned long long)(-m_NanoSec) : (unsigned long long) m_NanoSec;

    string out;
    out.reserve(64);
    for (size_t i = 0;  i < fs.size();  ++i) {
        char c = fs[i];
        if ( !is_simple ) {
            if (c != '$') {
                out += c;
                continue;
            }
            if (++i == fs.size()) {
                break;
            }
            c = fs[i];
        }
        // Capital letters give totals and small ones what remains below the next larger unit. For
        // 90061 seconds, 'H' gives 25 while 'd', 'h', 'm' and 's' give 1, 01, 01 and 01.
        switch (c) {
        case '-':
            if (negative) {
                out += '-';
            }
            break;
        case 'd': s_AppendNum(out, sec / 86400);           break;
        case 'H': s_AppendNum(out, sec / 3600);            break;
        case 'M': s_AppendNum(out, sec / 60);              break;
        case 'S': s_AppendNum(out, sec);                   break;
        case 'h': s_AppendNum(out, (sec / 3600) % 24, 2);  break;
        case 'm': s_AppendNum(out, (sec / 60) % 60, 2);    break;
        case 's': s_AppendNum(out, sec % 60, 2);           break;
        case 'n': s_AppendNum(out, ns, 9);                 break;
        case 'G':
            s_AppendNum(out, sec);
            out += '.';
            s_AppendFraction(out, (long long) ns);
            break;
        case 'g':
            s_AppendNum(out, sec % 60);
            out += '.';
            s_AppendFraction(out, (long long) ns);
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

/// Up to `max_digits` decimal digits at `s`, converted; an empty run fails
/// in the conversion.
static std::int64_t s_ReadSpanNumber(const char*& s, const char* end,
                                     size_t max_digits)
{
    // Same scheme as s_ReadNumber, but 64-bit, since span totals may have ten digits.
    const char* start = s;
    while (s < end  &&  (size_t)(s - start) < max_digits  &&  s_IsDigit(*s)) {
        ++s;
    }
    return NStr::StringToInt8(CTempString(start, s - start));
}

void CTimeSpan::x_Init(const string& str, const CTimeFormat& format)
{
    // Starts from zero because several symbols add to the seconds instead of setting them.
    Clear();
    if (str.empty()) {
        return;
    }
    const string&       fmt   = format.GetString();
    CTimeFormat::TFlags flags = format.GetFlags();
    const bool is_simple = (flags & CTimeFormat::fFormat_Vorn) == 0;

    const char* s     = str.data();
    const char* s_end = s + str.size();
    bool negative = false;

    for (size_t i = 0;  i < fmt.size();  ++i) {
        char fc = fmt[i];
        bool is_letter;
        if (is_simple) {
            is_letter = fc  &&  strchr(kSpanLetters, fc) != 0;
        } else if (fc == '$') {
            if (++i == fmt.size()) {
                break;
            }
            fc = fmt[i];
            is_letter = fc != '$';
        } else {
            is_letter = false;
        }

        // Literal characters must match exactly, white space included; there is no skipping of
        // spaces as in the time parser.
        if ( !is_letter ) {
            if (s < s_end  &&  *s == fc) {
                ++s;
                continue;
            }
            // With this flag a literal that is not found ends the parse and keeps what was read up
            // to there.
            if (flags & CTimeFormat::fMatch_PartialTime) {
                break;
            }
            VORN_THROW(CTimeException, eFormat,
                       "Time string '" + str +
                       "' is too short for time format '" + fmt + "'");
        }
        if ( !fc  ||  fc == 'N'  ||  !strchr(kSpanLetters, fc) ) {
            VORN_THROW(CTimeException, eFormat,
                       "Format '" + fmt + "' has incorrect format symbol '"
                       + string(1, fc) + "'");
        }
        // The minus sign is optional in the text. It is remembered and applied to the finished
        // sum, so it covers all fields and not just the first.
        if (fc == '-') {
            if (s < s_end  &&  *s == '-') {
                ++s;
                negative = true;
            }
            continue;
        }
        std::int64_t n = s_ReadSpanNumber(s, s_end, 10);
        // Capital letters set the total and discard seconds gathered before them, while small
        // letters add. A format such as d h:m:s therefore builds up one sum. Ten digits of days
        // are below 10^15 seconds, far from overflow.
        switch (fc) {
        case 'd': m_Sec += n * 86400;  break;
        case 'H': m_Sec  = n * 3600;   break;
        case 'M': m_Sec  = n * 60;     break;
        case 'S': m_Sec  = n;          break;
        case 'h': m_Sec += n * 3600;   break;
        case 'm': m_Sec += n * 60;     break;
        case 's': m_Sec += n;          break;
        case 'n': m_NanoSec = n;       break;
        case 'G':
        case 'g':
            if (fc == 'G') {
                m_Sec = n;
            } else {
                m_Sec += n;
            }
            // A decimal fraction as in the time parser: 1.5 reads 5 and scales it to 500000000,
            // and digits past the ninth are ignored.
            if (s < s_end  &&  *s == '.') {
                ++s;
                const char* start = s;
                std::int64_t frac = s_ReadSpanNumber(s, s_end, 9);
                for (size_t k = s - start;  k < 9;  ++k) {
                    frac *= 10;
                }
                m_NanoSec = frac;
                while (s < s_end  &&  s_IsDigit(*s)) {
                    ++s;
                }
            }
            break;
        default:
            break;
        }
    }
    if (s != s_end  &&  !(flags & CTimeFormat::fMatch_PartialFormat)) {
        VORN_THROW(CTimeException, eFormat,
                   "Time string '" + str +
                   "' is too long for time format '" + fmt + "'");
    }
    // Both parts are negated together, which keeps their signs equal.
    if (negative) {
        m_Sec     = -m_Sec;
        m_NanoSec = -m_NanoSec;
    }
    // Needed because 'n' accepts ten digits, which can be several seconds: 2500000000 becomes 2
    // seconds and 500000000.
    x_Normalize();
}


/////////////////////////////////////////////////////////////////////////////
// CTimeSpan: smart strings

namespace {
// One row per unit, ordered from large to small. Single-unit precision flags of AsSmartString
// correspond to these positions by bit number, so rows cannot be reordered on their own.
struct SUnitInfo {
    const char*  name;
    const char*  short_name;
    std::int64_t length;      ///< seconds up to index 5, else nanoseconds
};
// A year is 365.2425 days, the Gregorian average, and a month is one twelfth of it. Smart strings
// with these units are thus approximate against real calendar dates.
const SUnitInfo kUnits[9] = {
    { "year",        "y",  31556952 },
    { "month",       "mo", 2629746 },
    { "day",         "d",  86400 },
    { "hour",        "h",  3600 },
    { "minute",      "m",  60 },
    { "second",      "s",  1 },
    { "millisecond", "ms", 1000000 },
    { "microsecond", "us", 1000 },
    { "nanosecond",  "ns", 1 }
};
const int kUnit_Second = 5;
}

static void s_AppendUnit(string& out, unsigned long long value, int unit,
                         bool is_short, bool plural = false)
{
    // Units are separated by a space. Short names follow the number directly, as in 1h 5m, while
    // full names get a space and a plural, also for zero.
    if ( !out.empty() ) {
        out += ' ';
    }
    s_AppendNum(out, value);
    if (is_short) {
        out += kUnits[unit].short_name;
    } else {
        out += ' ';
        out += kUnits[unit].name;
        if (plural  ||  value != 1) {
            out += 's';
        }
    }
}

/// Years, months, days, hours, minutes and seconds of a second count.
static void s_Decompose(std::int64_t sec, std::int64_t v[6])
{
    // Years and months are removed from the count before the rest is split. 90061 seconds give no
    // years or months and then 1 day, 1 hour, 1 minute and 1 second. Expects a non-negative count.
    v[0] = sec / 31556952;
    sec %= 31556952;
    v[1] = sec / 2629746;
    sec %= 2629746;
    v[2] = sec / 86400;
    v[3] = (sec % 86400) / 3600;
    v[4] = (sec % 3600) / 60;
    v[5] = sec % 60;
}

string CTimeSpan::AsSmartString(TSmartStringFlags flags) const
{
    if (IsNegative()) {
        VORN_THROW(CTimeException, eArgument,
                   "Negative CTimeSpan cannot be converted to smart string");
    }
    unsigned int prec = flags & fSS_PrecisionMask;
    if ( !prec ) {
        // Clearing the lowest set bit leaves something only if more than one bit was set, so this
        // catches two precisions given together.
        flags |= fSS_Smart;
    } else if (prec & (prec - 1)) {
        VORN_THROW(CTimeException, eArgument,
                   "Only one precision flag can be specified");
    }
    if ((flags & fSS_Trunc)  &&  (flags & fSS_Round)) {
        VORN_THROW(CTimeException, eArgument,
                   "Incompatible flags specified together: fSS_Trunc | fSS_Round");
    }
    if ((flags & fSS_SkipZero)  &&  (flags & fSS_NoSkipZero)) {
        VORN_THROW(CTimeException, eArgument,
                   "Incompatible flags specified together: "
                   "fSS_SkipZero | fSS_NoSkipZero");
    }
    // Defaults are filled in only after the conflict tests, so a default can never clash with what
    // the caller passed.
    if ( !(flags & (fSS_Trunc | fSS_Round)) ) {
        flags |= fSS_Trunc;
    }
    // Follows the precision step on purpose: giving no precision selects smart mode, so
    // fSS_NoSkipZero without a precision is refused as well.
    if ((flags & fSS_Smart)  &&  (flags & fSS_NoSkipZero)) {
        VORN_THROW(CTimeException, eArgument,
                   "Incompatible flags specified together: "
                   "fSS_Smart | fSS_NoSkipZero");
    }
    if ((flags & fSS_Short)  &&  (flags & fSS_Full)) {
        VORN_THROW(CTimeException, eArgument,
                   "Incompatible flags specified together: fSS_Short | fSS_Full");
    }
    if ( !(flags & (fSS_Smart | fSS_NoSkipZero)) ) {
        flags |= fSS_SkipZero;
    }
    if ( !(flags & (fSS_Short | fSS_Full)) ) {
        flags |= fSS_Full;
    }
    if (flags & fSS_Smart) {
        // From one minute up the text uses two neighbouring units; below that it is one unit with
        // a short fraction.
        return m_Sec < 60 ? x_AsSmartString_Smart_Small(flags)
                          : x_AsSmartString_Smart_Big(flags);
    }
    return x_AsSmartString_Precision(flags);
}

string CTimeSpan::x_AsSmartString_Smart_Big(TSmartStringFlags flags) const
{
    CTimeSpan span(*this);
    // Adds about half of the smaller unit that will be printed, so the cut that follows rounds. 1
    // hour 30 minutes 45 seconds is 5445; adding 30 gives 5475, printed as 1 hour 31 minutes.
    // Splitting happens afterwards, so a carry into a larger unit comes out right.
    if (flags & fSS_Round) {
        std::int64_t sec = span.m_Sec;
        if (sec > 31556951) {
            span.m_Sec += 15 * 86400;
        } else if (sec > 2629745) {
            span.m_Sec += 12 * 3600;
        } else if (sec > 86399) {
            span.m_Sec += 30 * 60;
        } else if (sec > 3599) {
            span.m_Sec += 30;
        } else {
            span.m_NanoSec += 500000000;
        }
        span.x_Normalize();
    }
    std::int64_t v[6];
    s_Decompose(span.m_Sec, v);
    // Falls back to seconds if no larger unit is present.
    int first = kUnit_Second;
    for (int i = 0;  i < kUnit_Second;  ++i) {
        if (v[i]) {
            first = i;
            break;
        }
    }
    bool is_short = (flags & fSS_Short) != 0;
    string out;
    s_AppendUnit(out, v[first], first, is_short);
    // The second unit is the direct neighbour and is left out when zero: 1 hour 0 minutes 5
    // seconds prints as 1 hour, not with the seconds.
    if (first < kUnit_Second  &&  v[first + 1]) {
        s_AppendUnit(out, v[first + 1], first + 1, is_short);
    }
    return out;
}

string CTimeSpan::x_AsSmartString_Smart_Small(TSmartStringFlags flags) const
{
    bool is_short = (flags & fSS_Short) != 0;
    std::int64_t ms = m_NanoSec / 1000000;
    std::int64_t us = (m_NanoSec / 1000) % 1000;
    std::int64_t ns = m_NanoSec % 1000;

    int unit;
    std::int64_t i, f;
    // Picks the largest non-zero unit as `i` and the thousandths of it as `f`. 1.237 seconds give
    // i = 1 and f = 237.
    if (m_Sec) {
        unit = kUnit_Second;      i = m_Sec; f = ms;
    } else if (ms) {
        unit = kUnit_Second + 1;  i = ms;    f = us;
    } else if (us) {
        unit = kUnit_Second + 2;  i = us;    f = ns;
    } else if (ns) {
        unit = kUnit_Second + 3;  i = ns;    f = 0;
    } else {
        return is_short ? "0s" : "0 seconds";
    }
    // The result shows about three digits, so the width of the whole part decides how many
    // decimals remain: two, one or none.
    int len = i < 10 ? 1 : (i < 100 ? 2 : 3);
    if (flags & fSS_Round) {
        // Half of the last decimal shown, in thousandths. 1.237 seconds become 237 + 5 = 242 and
        // print as 1.24; 12.96 seconds become 960 + 50 = 1010, which passes 999 and prints as 13
        // seconds.
        f += len == 1 ? 5 : (len == 2 ? 50 : 500);
        if (f > 999) {
            ++i;
            // The carry may reach the next unit: 59.96 seconds turn into 1 minute, and below it
            // 999.6 milliseconds into 1 second.
            if (unit == kUnit_Second  &&  i == 60) {
                return is_short ? "1m" : "1 minute";
            }
            if (unit > kUnit_Second  &&  i == 1000) {
                --unit;
                i = 1;
            }
            string out;
            s_AppendUnit(out, (unsigned long long) i, unit, is_short);
            return out;
        }
    }
    string out;
    s_AppendNum(out, (unsigned long long) i);
    bool has_fraction = false;
    if (f  &&  len < 3) {
        // The decimals are padded to a fixed width so that 1.05 does not come out as 1.5. A
        // fraction too small to show leaves the number whole.
        int frac = int(len == 1 ? f / 10 : f / 100);
        if (frac) {
            out += '.';
            s_AppendNum(out, (unsigned long long) frac, len == 1 ? 2 : 1);
            has_fraction = true;
        }
    }
    if (is_short) {
        out += kUnits[unit].short_name;
    } else {
        out += ' ';
        out += kUnits[unit].name;
        // A value with decimals takes the plural even when its whole part is 1, as in 1.24
        // seconds.
        if (has_fraction  ||  i != 1) {
            out += 's';
        }
    }
    return out;
}

string CTimeSpan::x_AsSmartString_Precision(TSmartStringFlags flags) const
{
    unsigned int prec = flags & fSS_PrecisionMask;
    // Finds the number of the single precision bit; the caller has ensured that there is one. Bits
    // 0 to 8 name the smallest unit to print, and higher bits say how many levels of units to
    // print, 9 meaning one.
    int p = 0;
    while ( !(prec & (1u << p)) ) {
        ++p;
    }
    const bool is_level = p > 8;
    const bool is_short = (flags & fSS_Short) != 0;

    CTimeSpan span(*this);
    if (flags & fSS_Round) {
        int r = p;
        bool add = true;
        if (is_level) {
            std::int64_t sec = span.m_Sec;
            // Index of the largest unit present, which is where level counting begins.
            int h;
            if      (sec > 31556951) h = 0;
            else if (sec > 2629745)  h = 1;
            else if (sec > 86399)    h = 2;
            else if (sec > 3599)     h = 3;
            else if (sec > 59)       h = 4;
            else if (sec > 0)        h = 5;
            else {
                // Below one second a level rounds only a whole number of
                // microseconds, and then by half a millisecond.
                h = -1;
                add = false;
                if (span.m_NanoSec % 1000 == 0) {
                    span.m_NanoSec += 500000;
                }
            }
            // Index of the last unit the level count reaches. For 5445 seconds with two levels, h
            // = 3 and p = 10 give r = 4, minutes, so half a minute is added.
            r = h + (p - 8) - 1;
        }
        if (add) {
            // Half of each unit from years to minutes; the table below continues with seconds,
            // milliseconds and microseconds. Nanoseconds have no smaller part, so nothing is added
            // for them.
            static const std::int64_t kHalfSec[5] = {
                15778476, 1314873, 43200, 1800, 30
            };
            static const std::int64_t kHalfNano[3] = { 500000000, 500000, 500 };
            if (r >= 0  &&  r <= 4) {
                span.m_Sec += kHalfSec[r];
            } else if (r >= 5  &&  r <= 7) {
                span.m_NanoSec += kHalfNano[r - 5];
            }
        }
        span.x_Normalize();
    }

    // Values and their unit indices
    std::int64_t v[7];
    int          unit[7];
    s_Decompose(span.m_Sec, v);
    int count = 6;
    for (int k = 0;  k < 6;  ++k) {
        unit[k] = k;
    }
    // Below seconds there is only one further value, the whole fraction expressed in the chosen
    // unit: 250000000 nanoseconds with millisecond precision give 250.
    if (p >= 6  &&  p <= 8) {
        v[6]    = span.m_NanoSec / kUnits[p].length;
        unit[6] = p;
        count   = 7;
    }

    string out;
    // In level mode `c` counts the positions used, starting at 9 so that it compares directly with
    // p. Otherwise it is the unit index itself, set anew on each pass.
    int c = is_level ? 9 : 0;
    for (int k = 0;  k < count;  ++k) {
        if ( !is_level ) {
            c = unit[k];
        }
        if (c > p) {
            break;
        }
        if ( !v[k] ) {
            // Zeros before the first printed unit are passed over, and in level mode they do not
            // use up a level.
            if (out.empty()) {
                if ( !is_level  &&  c == p ) {
                    break;
                }
                if ( !is_level ) {
                    ++c;
                }
                continue;
            }
            // A skipped zero after the first unit does use up a level: two levels of 1 hour 0
            // minutes 5 seconds print only 1 hour.
            if (flags & fSS_SkipZero) {
                ++c;
                continue;
            }
            // fSS_NoSkipZero: only between printed non-zero units.
            bool more = false;
            // Looks ahead for a non-zero unit within the precision. With one, the zero is printed,
            // as in 1 hour 0 minutes 5 seconds; without one, all that follows is zero and the text
            // ends.
            for (int j = k + 1, cj = c + 1;  j < count;  ++j, ++cj) {
                int cc = is_level ? cj : unit[j];
                if (cc > p) {
                    break;
                }
                if (v[j]) {
                    more = true;
                    break;
                }
            }
            if ( !more ) {
                break;
            }
        }
        s_AppendUnit(out, (unsigned long long) v[k], unit[k], is_short);
        ++c;
    }
    // Nothing reached the precision, so a zero is printed in the requested unit, such as 0 minutes
    // for 20 seconds cut to minutes. From seconds down, the zero is given in seconds.
    if (out.empty()) {
        if (p <= 4) {
            out = is_short ? string("0") + kUnits[p].short_name
                           : string("0 ") + kUnits[p].name + "s";
        } else {
            out = is_short ? "0s" : "0 seconds";
        }
    }
    return out;
}

CTimeSpan& CTimeSpan::AssignFromSmartString(const string& str)
{
    Clear();
    if (str.empty()) {
        return *this;
    }
    const char* const start = str.data();
    const char* const end   = start + str.size();
    const char* s = start;
    // Marks the units already seen, by their position in kUnits.
    bool given[9] = { false, false, false, false, false, false, false, false, false };

    // Positions in messages count from 0 at the start of the text.
    auto pos_text = [&](const char* p) {
        return "string '" + str + "' (pos = "
               + NStr::SizetToString((size_t)(p - start)) + ")";
    };

    for (;;) {
        // A number
        while (s < end  &&  s_IsSpace(*s)) {
            ++s;
        }
        if (s == end) {
            break;
        }
        std::uint64_t num = 0;
        std::uint64_t frac = 0;
        int           frac_digits = 0;
        if (s_IsDigit(*s)) {
            const char* p = s;
            while (s < end  &&  s_IsDigit(*s)) {
                ++s;
            }
            // The limit keeps the later multiplication in range: ten digits of years are about 3.2
            // times 10^17 seconds, below the 64-bit limit.
            if (s - p > 10) {
                VORN_THROW(CTimeException, eConvert,
                           "Too long numeric value '" + string(p, s) + "': "
                           + pos_text(p));
            }
            num = NStr::StringToUInt8(CTempString(p, s - p));
        } else if (*s != '.') {
            VORN_THROW(CTimeException, eConvert,
                       "Unexpected symbol: " + pos_text(s));
        }
        if (s < end  &&  *s == '.') {
            ++s;
            if (s < end  &&  s_IsDigit(*s)) {
                const char* p = s;
                while (s < end  &&  s_IsDigit(*s)) {
                    ++s;
                }
                // Nine digits are the most a nanosecond can express, and they keep the scaling
                // below free of overflow and of a zero factor.
                if (s - p > 9) {
                    VORN_THROW(CTimeException, eConvert,
                               "Too long fractional part '" + string(p, s) + "': "
                               + pos_text(p));
                }
                frac        = NStr::StringToUInt8(CTempString(p, s - p));
                frac_digits = int(s - p);
            }
        }

        // A unit
        while (s < end  &&  s_IsSpace(*s)) {
            ++s;
        }
        if (s == end  ||  !isalpha((unsigned char) *s)) {
            VORN_THROW(CTimeException, eConvert,
                       "Time specifier expected: " + pos_text(s));
        }
        const char* word_pos = s;
        string word;
        while (s < end  &&  isalpha((unsigned char) *s)) {
            ++s;
        }
        word.assign(word_pos, s);
        // Lower case is used for comparison, so Hours and HOURS work; messages show the lowered
        // word too.
        NStr::ToLower(word);
        int u = -1;
        for (int i = 0;  i < 9;  ++i) {
            const string name(kUnits[i].name);
            // Whole words are compared, which keeps m, mo and ms apart. The plural is accepted for
            // full names only.
            if (word == name  ||  word == name + "s"  ||
                word == kUnits[i].short_name) {
                u = i;
                break;
            }
        }
        if (u < 0) {
            VORN_THROW(CTimeException, eConvert,
                       "Unknown time specifier '" + word + "': "
                       + pos_text(word_pos));
        }
        if (given[u]) {
            VORN_THROW(CTimeException, eConvert,
                       string("Time component for '") + kUnits[u].name
                       + "s' already exists: " + pos_text(word_pos));
        }
        given[u] = true;

        std::uint64_t pow10 = 1;
        for (int k = 0;  k < frac_digits;  ++k) {
            pow10 *= 10;
        }
        if (u <= kUnit_Second) {
            m_Sec += (std::int64_t)(num * (std::uint64_t) kUnits[u].length);
            if (frac) {
                if (u < kUnit_Second) {
                    // Fractions of a minute or more are worked out in whole seconds: 1.5 hours add
                    // 5 times 3600 / 10 = 1800. Whatever is below a second is cut off.
                    m_Sec += (std::int64_t)(frac * (std::uint64_t) kUnits[u].length / pow10);
                } else {
                    // For 1.25 seconds frac is 25 and pow10 is 100, so 25 times 10000000 gives
                    // 250000000 nanoseconds exactly.
                    m_NanoSec += (std::int64_t)(frac * (1000000000ULL / pow10));
                }
            }
        } else {
            m_NanoSec += (std::int64_t)(num * (std::uint64_t) kUnits[u].length);
            if (frac) {
                if (u == 8) {
                    // There is nothing smaller to hold the fraction, so it is rounded by its first
                    // decimal: 0.5 counts as 1 and 0.4 as 0.
                    m_NanoSec += frac * 10 / pow10 >= 5 ? 1 : 0;
                } else {
                    m_NanoSec += (std::int64_t)(frac * ((std::uint64_t) kUnits[u].length / pow10));
                }
            }
        }
        // A fraction of a second already says what the smaller units would say, so they are marked
        // as given and 1.5s 20ms is refused.
        if (frac  &&  u >= kUnit_Second) {
            given[6] = given[7] = given[8] = true;
        }
    }
    // Sub-second units may add up to more than a second: 1500ms becomes 1 second and 500000000
    // nanoseconds.
    x_Normalize();
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// CTimeout

static const char* s_TimeoutKindName(int type)
{
    switch (type) {
    case CTimeout::eDefault:  return "eDefault";
    case CTimeout::eInfinity: return "eInfinity";
    default:                  return "";
    }
}

void CTimeout::x_CheckFinite(void) const
{
    // Every getter that yields a number calls this first, because the stored seconds mean nothing
    // for a default or infinite timeout.
    if (m_Type != eFinite) {
        VORN_THROW(CTimeException, eConvert,
                   string("Cannot convert from ") + s_TimeoutKindName(m_Type)
                   + " timeout value");
    }
}

bool CTimeout::IsZero(void) const
{
    // Whether a default timeout is zero is not known here, so asking is an error. An infinite one
    // is simply not zero.
    if (m_Type == eDefault) {
        VORN_THROW(CTimeException, eInvalid,
                   "IsZero() cannot be used with eDefault timeout");
    }
    return m_Type == eFinite  &&  m_Sec == 0  &&  m_NanoSec == 0;
}

// Zero is stored as an ordinary finite value, so the rest of the class has three kinds to handle.
// Default and infinity leave the old numbers in place, and for that reason the kind must be tested
// before they are read. eFinite without a value is refused.
void CTimeout::Set(EType type)
{
    switch (type) {
    case eDefault:
    case eInfinity:
        m_Type = type;
        break;
    case eZero:
        m_Type    = eFinite;
        m_Sec     = 0;
        m_NanoSec = 0;
        break;
    default:
        VORN_THROW_FMT(CTimeException, eArgument,
                       "Incorrect type value " << (int) type);
    }
}

void CTimeout::Set(unsigned int sec, unsigned int usec)
{
    m_Type    = eFinite;
    // Microseconds of a second or more are carried: 2500000 adds 2 seconds and leaves 500000000
    // nanoseconds.
    m_Sec     = sec + usec / 1000000;
    m_NanoSec = (usec % 1000000) * 1000;
}

void CTimeout::SetNano(unsigned int sec, unsigned int nanosec)
{
    m_Type    = eFinite;
    // Same carry as in Set, keeping the stored nanoseconds below one second, which the comparisons
    // rely on.
    m_Sec     = sec + nanosec / 1000000000U;
    m_NanoSec = nanosec % 1000000000U;
}

void CTimeout::Set(double sec)
{
    if (sec < 0) {
        VORN_THROW(CTimeException, eArgument,
                   "Cannot set negative value " + NStr::DoubleToString(sec));
    }
    // NaN fails the comparisons above and must not reach the cast.
    if ( !(sec <= 4294967295.0) ) {
        VORN_THROW(CTimeException, eArgument,
                   "Timeout value " + NStr::DoubleToString(sec) + " too big");
    }
    m_Type = eFinite;
    m_Sec  = (unsigned int) sec;
    double ns = (sec - (double) m_Sec) * 1e9;
    // The cap keeps the field below a full second if floating-point error brings the fraction up
    // to it.
    m_NanoSec = ns >= 999999999.0 ? 999999999U : (unsigned int) ns;
}

void CTimeout::Set(const CTimeSpan& ts)
{
    // A normalised span has no parts of opposite sign, so testing each for being negative finds
    // every negative span.
    if (ts.GetCompleteSeconds() < 0  ||  ts.GetNanoSecondsAfterSecond() < 0) {
        VORN_THROW(CTimeException, eArgument,
                   "Cannot convert from negative CTimeSpan(" + ts.AsString() + ")");
    }
    if (ts.GetCompleteSeconds() > 4294967295LL) {
        VORN_THROW(CTimeException, eArgument,
                   "CTimeSpan value (" + ts.AsString() + ") too big");
    }
    m_Type    = eFinite;
    m_Sec     = (unsigned int) ts.GetCompleteSeconds();
    m_NanoSec = (unsigned int) ts.GetNanoSecondsAfterSecond();
}

unsigned long long CTimeout::GetAsMilliSeconds(void) const
{
    x_CheckFinite();
    // Widened before multiplying, since large second counts times 1000 exceed 32 bits. Parts of a
    // millisecond are cut, so 999999 nanoseconds give 0.
    return (unsigned long long) m_Sec * 1000 + m_NanoSec / 1000000;
}

double CTimeout::GetAsDouble(void) const
{
    x_CheckFinite();
    return m_Sec + double(m_NanoSec) / 1e9;
}

CTimeSpan CTimeout::GetAsTimeSpan(void) const
{
    x_CheckFinite();
    return CTimeSpan((std::int64_t) m_Sec, (std::int64_t) m_NanoSec);
}

// Either pointer may be null. Nanoseconds are cut to whole microseconds; GetNano returns them in
// full.
void CTimeout::Get(unsigned int* sec, unsigned int* usec) const
{
    x_CheckFinite();
    if (sec) {
        *sec = m_Sec;
    }
    if (usec) {
        *usec = m_NanoSec / 1000;
    }
}

void CTimeout::GetNano(unsigned int* sec, unsigned int* nanosec) const
{
    x_CheckFinite();
    if (sec) {
        *sec = m_Sec;
    }
    if (nanosec) {
        *nanosec = m_NanoSec;
    }
}

[[noreturn]] static void s_ThrowCompareDefault(void)
{
    VORN_THROW(CTimeException, eArgument,
               "Unable to compare with eDefault timeout");
}

/// -1, 0 or 1 for two finite timeouts.
static inline int s_CompareFinite(unsigned int s1, unsigned int n1,
                                  unsigned int s2, unsigned int n2)
{
    // Seconds decide first and nanoseconds only on a tie, which is correct because nanoseconds are
    // kept below one second.
    if (s1 != s2) {
        return s1 < s2 ? -1 : 1;
    }
    if (n1 != n2) {
        return n1 < n2 ? -1 : 1;
    }
    return 0;
}

bool CTimeout::operator== (const CTimeout& t) const
{
    // Packs the two kinds into one number so that each combination is a case of its own; this
    // works as long as the kinds are below 4. Any pair with a default timeout falls to the last
    // branch and throws.
    switch (m_Type * 4 + t.m_Type) {
    case eFinite * 4 + eFinite:
        return s_CompareFinite(m_Sec, m_NanoSec, t.m_Sec, t.m_NanoSec) == 0;
    case eFinite * 4 + eInfinity:
    case eInfinity * 4 + eFinite:
        return false;
    case eInfinity * 4 + eInfinity:
        return true;
    default:
        s_ThrowCompareDefault();
    }
}

// Infinity is larger than any finite value and not less than itself. Default timeouts have no
// known length and throw.
bool CTimeout::operator< (const CTimeout& t) const
{
    switch (m_Type * 4 + t.m_Type) {
    case eFinite * 4 + eFinite:
        return s_CompareFinite(m_Sec, m_NanoSec, t.m_Sec, t.m_NanoSec) < 0;
    case eFinite * 4 + eInfinity:
        return true;
    case eInfinity * 4 + eFinite:
    case eInfinity * 4 + eInfinity:
        return false;
    default:
        s_ThrowCompareDefault();
    }
}

bool CTimeout::operator> (const CTimeout& t) const
{
    switch (m_Type * 4 + t.m_Type) {
    case eFinite * 4 + eFinite:
        return s_CompareFinite(m_Sec, m_NanoSec, t.m_Sec, t.m_NanoSec) > 0;
    case eInfinity * 4 + eFinite:
        return true;
    case eFinite * 4 + eInfinity:
    case eInfinity * 4 + eInfinity:
        return false;
    default:
        s_ThrowCompareDefault();
    }
}

// Allows more than operator> does: infinity is at least as long as a default timeout, and a
// default one is at least zero. Both hold whatever length the default stands for; other
// comparisons with it throw.
bool CTimeout::operator>= (const CTimeout& t) const
{
    switch (m_Type * 4 + t.m_Type) {
    case eFinite * 4 + eFinite:
        return s_CompareFinite(m_Sec, m_NanoSec, t.m_Sec, t.m_NanoSec) >= 0;
    case eFinite * 4 + eInfinity:
        return false;
    case eInfinity * 4 + eFinite:
    case eInfinity * 4 + eInfinity:
    case eInfinity * 4 + eDefault:
        return true;
    case eDefault * 4 + eFinite:
        if (t.IsZero()) {
            return true;
        }
        s_ThrowCompareDefault();
    default:
        s_ThrowCompareDefault();
    }
}

// Mirror image of operator>=: a default timeout is at most infinity, and zero is at most a default
// one. IsZero can be called here as this side is known to be finite.
bool CTimeout::operator<= (const CTimeout& t) const
{
    switch (m_Type * 4 + t.m_Type) {
    case eFinite * 4 + eFinite:
        return s_CompareFinite(m_Sec, m_NanoSec, t.m_Sec, t.m_NanoSec) <= 0;
    case eFinite * 4 + eInfinity:
    case eInfinity * 4 + eInfinity:
    case eDefault * 4 + eInfinity:
        return true;
    case eInfinity * 4 + eFinite:
        return false;
    case eFinite * 4 + eDefault:
        if (IsZero()) {
            return true;
        }
        s_ThrowCompareDefault();
    default:
        s_ThrowCompareDefault();
    }
}


/////////////////////////////////////////////////////////////////////////////
// CDeadline

CDeadline::CDeadline(unsigned int rel_seconds, unsigned int rel_nanoseconds)
    : m_Seconds(0), m_Nanoseconds(0), m_Infinite(false)
{
    // The current time must be stored first, as x_Add moves the stored moment. Zero for both
    // arguments gives the present moment, which GetRemainingTime makes use of.
    x_Now();
    x_Add(rel_seconds, rel_nanoseconds);
}

CDeadline::CDeadline(const CTimeout& timeout)
    : m_Seconds(0), m_Nanoseconds(0), m_Infinite(false)
{
    // An infinite timeout needs no clock; only the flag is set, and the zero time beside it must
    // not be read.
    if (timeout.IsInfinite()) {
        m_Infinite = true;
    } else if (timeout.IsFinite()) {
        x_Now();
        unsigned int sec, usec;
        timeout.Get(&sec, &usec);
        x_Add(sec, usec * 1000);
    }
    // A default timeout leaves a deadline at the epoch: already passed.
}

void CDeadline::x_Now(void)
{
    struct timeval tp;
    if (gettimeofday(&tp, 0) != 0) {
        VORN_THROW(CTimeException, eInvalid,
                   "Cannot get current deadline time value");
    }
    m_Seconds     = tp.tv_sec;
    m_Nanoseconds = (unsigned int) tp.tv_usec * 1000;
}

void CDeadline::x_Add(unsigned int seconds, unsigned int nanoseconds)
{
    // Returning early for an infinite deadline keeps it infinite whatever is added.
    if (m_Infinite  ||  (!seconds  &&  !nanoseconds)) {
        return;
    }
    timespec end;
    if ( !impl::AddToTime(m_Seconds, (long) m_Nanoseconds, seconds, nanoseconds, end) ) {
        m_Infinite = true;   // beyond any representable time
        return;
    }
    m_Seconds     = end.tv_sec;
    m_Nanoseconds = (unsigned int) end.tv_nsec;
}

void CDeadline::GetExpirationTime(time_t* sec, unsigned int* nanosec) const
{
    // An infinite deadline has no moment to report, so callers should test for it before asking.
    // Null pointers are skipped.
    if (m_Infinite) {
        VORN_THROW(CTimeException, eConvert,
                   "Cannot convert from eInfinity deadline value");
    }
    if (sec) {
        *sec = m_Seconds;
    }
    if (nanosec) {
        *nanosec = m_Nanoseconds;
    }
}

CNanoTimeout CDeadline::GetRemainingTime(void) const
{
    if (m_Infinite) {
        VORN_THROW(CTimeException, eConvert,
                   "Cannot convert from eInfinity deadline value");
    }
    CDeadline now(0, 0);
    // A deadline reached exactly now counts as passed. Answering with zero here also keeps the
    // subtraction below from going negative.
    if (m_Seconds < now.m_Seconds  ||
        (m_Seconds == now.m_Seconds  &&  m_Nanoseconds <= now.m_Nanoseconds)) {
        return CNanoTimeout(0, 0);
    }
    time_t       sec = m_Seconds - now.m_Seconds;
    unsigned int ns;
    // Borrows a second when the fraction is smaller: 10 s 200 ms minus 8 s 700 ms goes from 2 to 1
    // second and leaves 500 ms.
    if (m_Nanoseconds < now.m_Nanoseconds) {
        --sec;
        ns = m_Nanoseconds + 1000000000U - now.m_Nanoseconds;
    } else {
        ns = m_Nanoseconds - now.m_Nanoseconds;
    }
    if (sec > (time_t) UINT_MAX) {   // more than a timeout can say
        return CNanoTimeout(UINT_MAX, 999999999);
    }
    return CNanoTimeout((unsigned int) sec, ns);
}

bool CDeadline::operator< (const CDeadline& right_hand_operand) const
{
    // Any finite deadline comes before an infinite one. Two infinite ones have no order and throw,
    // so sorting a list with several of them is not possible through this operator.
    if ( !m_Infinite ) {
        if (right_hand_operand.m_Infinite) {
            return true;
        }
        if (m_Seconds != right_hand_operand.m_Seconds) {
            return m_Seconds < right_hand_operand.m_Seconds;
        }
        return m_Nanoseconds < right_hand_operand.m_Nanoseconds;
    }
    if ( !right_hand_operand.m_Infinite ) {
        return false;
    }
    VORN_THROW(CTimeException, eInvalid,
               "Cannot compare two eInfinity deadline values");
}


/////////////////////////////////////////////////////////////////////////////
// CStopWatch

double CStopWatch::GetTimeMark(void)
{
    struct timeval t;
    if (gettimeofday(&t, 0) != 0) {
        return 0;
    }
    // Seconds since the epoch as a floating-point number with microseconds. A failing clock gives
    // 0 instead of an exception.
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double CStopWatch::Elapsed(void) const
{
    if (m_State == eStop) {
        return m_Total;
    }
    double diff = GetTimeMark() - m_Start;
    // Adds the current run to the time gathered earlier without changing the watch. If the system
    // clock was set back, the difference is ignored, so the result does not fall below the earlier
    // total.
    return diff > 0 ? m_Total + diff : m_Total;
}

string CStopWatch::AsString(const CTimeFormat& fmt) const
{
    double e = Elapsed();
    // Converted to a span because the printing, including the choice of symbols, is done there.
    CTimeSpan ts(e < 0 ? 0.0 : e);
    return ts.AsString(fmt.IsEmpty() ? GetFormat() : fmt);
}

void CStopWatch::SetFormat(const CTimeFormat& fmt)
{
    s_SetTlsFormat(eSlot_StopWatch, fmt);
}

CTimeFormat CStopWatch::GetFormat(void)
{
    if (const CTimeFormat* fmt = s_GetTlsFormat(eSlot_StopWatch)) {
        return *fmt;
    }
    // Without a format of its own the thread prints total seconds and nine decimals; there is no
    // sign symbol, as elapsed time is not negative.
    return CTimeFormat("S.n");
}


/////////////////////////////////////////////////////////////////////////////
// CFastLocalTime
//
// The tuning word is the only atomic.  Fields read outside the two mutexes
// (the last tune-up time and the cached zone values) are accessed with
// relaxed atomic loads and stores so that those reads are well defined.

template <class T>
static inline T s_Load(const T& v)
{
    // Relaxed order protects each value from being torn but says nothing about the order between
    // fields, so a reader may see a new zone value beside an older tune-up time.
    return __atomic_load_n(&v, __ATOMIC_RELAXED);
}

template <class T>
static inline void s_Store(T& v, T value)
{
    __atomic_store_n(&v, value, __ATOMIC_RELAXED);
}

CFastLocalTime::CFastLocalTime(unsigned int sec_after_hour)
    : m_SecAfterHour(sec_after_hour),
      m_LocalTime(CTime::eInitEmpty, CTime::eZoneLocal, CTime::ePrecHour),
      m_TunedTime(CTime::eInitEmpty, CTime::eZoneLocal, CTime::ePrecHour),
      m_LastTuneupTime(0),
      m_LastSysTime(0),
      m_Timezone(0),
      m_Daylight(0),
      m_IsTuneup(0)
{
    // The zone globals are read under the clock mutex like everywhere else. A zero in
    // m_LastTuneupTime means that no local time has been computed yet, and the first request will
    // do it.
    CFastMutexGuard LOCK(s_ClockLibMutex);
    m_Timezone = (int) timezone;
    m_Daylight = daylight;
}

bool CFastLocalTime::x_Tuneup(time_t timer, long nanosec)
{
    // The exchange lets exactly one thread in: it sees 0 and goes on, and others see 1 and return
    // false without waiting. Only the winner touches m_TunedTime, so that field needs no lock of
    // its own.
    if (__atomic_exchange_n(&m_IsTuneup, (std::int64_t) 1, __ATOMIC_ACQ_REL)) {
        return false;
    }
    try {
        CFastMutexGuard LOCK(s_ClockLibMutex);
        // The slow system conversion goes into a separate object, so readers can keep using
        // m_LocalTime meanwhile. The result is copied across under the other mutex once the clock
        // mutex has been released.
        m_TunedTime.x_SetTime(&timer);
        m_TunedTime.SetNanoSecond(nanosec);
        s_Store(m_Timezone, (int) timezone);
        s_Store(m_Daylight, (int) daylight);
    }
    catch (...) {
        // Left set, the word would keep every later caller waiting.
        __atomic_store_n(&m_IsTuneup, (std::int64_t) 0, __ATOMIC_RELEASE);
        throw;
    }
    {{
        CFastMutexGuard LOCK(s_FastLocalTimeMutex);
        m_LocalTime = m_TunedTime;
        __atomic_store_n(&m_IsTuneup, (std::int64_t) 0, __ATOMIC_RELEASE);
        s_Store(m_LastTuneupTime, timer);
        // Later requests add the seconds passed since this moment to m_LocalTime, so the two must
        // change together under the mutex.
        m_LastSysTime = timer;
    }}
    return true;
}

void CFastLocalTime::Tuneup(void)
{
    // Avoids reading the clock when another thread is already at work; its result will do.
    if (__atomic_load_n(&m_IsTuneup, __ATOMIC_ACQUIRE)) {
        return;
    }
    time_t timer;
    long   ns;
    CTime::GetCurrentTimeT(&timer, &ns);
    x_Tuneup(timer, ns);
}

// Usually answers by moving a cached local time forward, which is far cheaper than a zone
// conversion. A real conversion runs when one is due, and a thread that loses the race for it goes
// on with the cached value.
CTime CFastLocalTime::GetLocalTime(void)
{
    time_t timer;
    long   ns;
    CTime::GetCurrentTimeT(&timer, &ns);
    for (;;) {
        if ( !__atomic_load_n(&m_IsTuneup, __ATOMIC_ACQUIRE) ) {
            int tz, dl;
            {{
                CFastMutexGuard LOCK(s_ClockLibMutex);
                tz = (int) timezone;
                dl = daylight;
            }}
            time_t last = s_Load(m_LastTuneupTime);
            // Due if never done, if a new hour has begun and more than m_SecAfterHour seconds of
            // it have passed, or if the zone data changed. With m_SecAfterHour at 5, the cache is
            // still used 3 seconds into the hour and renewed from the sixth.
            bool due = !last  ||
                (timer / 3600 != last / 3600  &&
                 (unsigned int)(timer % 3600) > m_SecAfterHour)  ||
                tz != s_Load(m_Timezone)  ||  dl != s_Load(m_Daylight);
            if (due  &&  x_Tuneup(timer, ns)) {
                // Copied under the mutex: another thread may already be
                // advancing it.
                CFastMutexGuard LOCK(s_FastLocalTimeMutex);
                return m_LocalTime;
            }
        }
        {{
            CFastMutexGuard LOCK(s_FastLocalTimeMutex);
            // Zero means there is no base to move forward yet, and the loop has to go round again.
            if (m_LastTuneupTime) {
                // Ignoring daylight keeps this addition away from the clock mutex, which must not
                // be taken while this one is held. The step may be negative if another thread has
                // stored a later second; the addition handles that.
                m_LocalTime.AddSecond(timer - m_LastSysTime, CTime::eDaylightIgnore);
                m_LocalTime.SetNanoSecond(ns);
                m_LastSysTime = timer;
                return m_LocalTime;
            }
        }}
        // Another thread is doing the first tune-up.
        sched_yield();
        // The clock is read again because time has passed while waiting.
        CTime::GetCurrentTimeT(&timer, &ns);
    }
}

int CFastLocalTime::GetLocalTimezone(void)
{
    time_t timer;
    long   ns;
    CTime::GetCurrentTimeT(&timer, &ns);
    // During a tune-up the cached zone is returned at once; this function does not wait for the
    // new one.
    if (__atomic_load_n(&m_IsTuneup, __ATOMIC_ACQUIRE)) {
        return s_Load(m_Timezone);
    }
    int tz, dl;
    {{
        CFastMutexGuard LOCK(s_ClockLibMutex);
        tz = (int) timezone;
        dl = daylight;
    }}
    time_t last = s_Load(m_LastTuneupTime);
    // The opposite of the `due` test in GetLocalTime: as long as the cache is current, its zone
    // value can be used without a conversion.
    if (last  &&
        (timer / 3600 == last / 3600  ||
         (unsigned int)(timer % 3600) <= m_SecAfterHour)  &&
        tz == s_Load(m_Timezone)  &&  dl == s_Load(m_Daylight)) {
        return s_Load(m_Timezone);
    }
    // The result is not needed: if another thread got there first, the cached value is returned
    // all the same.
    x_Tuneup(timer, ns);
    return s_Load(m_Timezone);
}


// One clock shared by both functions below, so a tune-up requested through one is seen by callers
// of the other.
static CSafeStatic<CFastLocalTime> s_FastLocalTime;

// Returns a copy, so callers may change it without affecting the shared clock.
CTime GetFastLocalTime(void)
{
    return s_FastLocalTime->GetLocalTime();
}

// Lets a program do the costly conversion at a moment of its own choosing, so that the next
// GetFastLocalTime is less likely to have to.
void TuneupFastLocalTime(void)
{
    s_FastLocalTime->Tuneup();
}

} // namespace vorn
