#ifndef CORELIB___VORNTIME__HPP
#define CORELIB___VORNTIME__HPP

/// @file vorntime.hpp
/// Calendar time, time formats, time spans, timeouts and deadlines, the
/// stopwatch and the cached fast local time.
///
/// CTime does its own Gregorian arithmetic (valid from 1583 to 4095); only
/// conversions between local and universal time, the clock and the zone
/// names go through the system time library, always under one process-wide
/// mutex, because that library keeps shared zone state.

#include <corelib/vornexpt.hpp>

#include <cstdint>
#include <ctime>
#include <string>

namespace vorn {

class CTimeSpan;
class CFastLocalTime;

/// Signed count of seconds.
typedef std::int64_t TSeconds;


/////////////////////////////////////////////////////////////////////////////
// CTimeException

class CTimeException : public CCoreException
{
public:
    enum EErrCode {
        eArgument,  ///< a value out of range, an empty date, a bad name or flag
        eConvert,   ///< the clock or a text could not be converted
        eInvalid,   ///< the fields together do not form a valid time
        eFormat     ///< a text does not fit its format, or a bad format
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CTimeException, CCoreException);
};


/////////////////////////////////////////////////////////////////////////////
// CTimeFormat: a format string with its flags, for both parsing and printing

class CTimeFormat
{
public:
    enum EFlags {
        fFormat_Simple       = 0x1,    ///< every symbol letter is a field
        fFormat_Vorn         = 0x2,    ///< only "$" + letter is a field
        fMatch_Strict        = 0x20,   ///< format and text both used up
        fMatch_PartialTime   = 0x40,   ///< the text may end before the format
        fMatch_PartialFormat = 0x80,   ///< the format may end before the text
        fMatch_Weak          = fMatch_PartialTime | fMatch_PartialFormat,
        fMatch_AnySpaces     = 0x100,  ///< white space in the text is skipped
        fPrint_UtcName       = 0x200,  ///< print "UTC" instead of "GMT"
        fDefault             = 0
    };
    typedef unsigned int TFlags;

    enum EPredefined {
        ePredef_Year         = 0,
        ePredef_YearMonth    = 1,
        ePredef_Date         = 2,
        ePredef_DateHourMin  = 3,
        ePredef_DateTimeSec  = 4,
        ePredef_DateTimeFrac = 5
    };

    /// The empty format, which stands for the per-thread default.
    CTimeFormat(void) : m_Flags(fDefault) {}
    CTimeFormat(const char* fmt, TFlags flags = fDefault);
    CTimeFormat(const string& fmt, TFlags flags = fDefault);

    /// Throws eArgument for incompatible flags; the format is then unchanged.
    void SetFormat(const string& fmt, TFlags flags = fDefault);
    void SetFormat(const char* fmt, TFlags flags = fDefault)
        { SetFormat(string(fmt ? fmt : ""), flags); }

    const string& GetString(void) const { return m_Str; }
    TFlags        GetFlags(void)  const { return m_Flags; }
    bool          IsEmpty(void)   const { return m_Str.empty(); }

    static CTimeFormat GetPredefined(EPredefined fmt, TFlags flags = fDefault);

private:
    string m_Str;
    TFlags m_Flags;
};


/////////////////////////////////////////////////////////////////////////////
// Database time forms; both count from 1 January 1900, in local time.

struct TDBTimeU {
    std::uint16_t days;     ///< days since 1 January 1900
    std::uint16_t minutes;  ///< minutes since midnight
};

struct TDBTimeI {
    std::int32_t days;      ///< days since 1 January 1900
    std::int32_t ticks;     ///< time of day in 1/300 second
};


/////////////////////////////////////////////////////////////////////////////
// CTime: calendar date and time of day, local or universal

class CTime
{
public:
    enum EInitMode {
        eInitCurrent = 0,   ///< read the clock
        eInitEmpty   = 1    ///< no date at all
    };
    enum ETimeZone {
        eZoneLocal     = 1,
        eZoneUniversal = 2
    };
    /// Which changes of a local time the daylight adjustment reacts to.
    enum ETimeZonePrecision {
        ePrecNone   = 0,
        ePrecMinute = 1,
        ePrecHour   = 2,
        ePrecDay    = 3,
        ePrecMonth  = 4
    };
    enum EDaylight {
        eDaylightIgnore = 0,
        eDaylightAdjust = 1
    };
    enum ENameFormat {
        eNameFull  = 0,
        eNameShort = 1
    };
    enum EDayOfWeek : int {
        eDowSunday = 0, eDowMonday, eDowTuesday, eDowWednesday,
        eDowThursday, eDowFriday, eDowSaturday
    };
    enum ERoundPrecision : int {
        eRoundToDay    = 0,
        eRoundToHour   = 1,
        eRoundToMinute = 2,
        eRoundToSecond = 3,
        eRoundToMilli  = 4,
        eRoundToMicro  = 5
    };
    enum EErrAction {
        eOnErrThrow  = 0,
        eOnErrReturn = 1
    };

    // Construction

    CTime(EInitMode mode = eInitEmpty, ETimeZone tz = eZoneLocal,
          ETimeZonePrecision prec = ePrecNone);
    CTime(int year, int month, int day,
          int hour = 0, int minute = 0, int second = 0, long nanosecond = 0,
          ETimeZone tz = eZoneLocal, ETimeZonePrecision prec = ePrecNone);
    /// Day `yearDayNumber` of `year` (1 = 1 January), 00:00:00.
    CTime(int year, int yearDayNumber,
          ETimeZone tz = eZoneLocal, ETimeZonePrecision prec = ePrecNone);
    /// The universal time of `t`.
    explicit CTime(time_t t, ETimeZonePrecision prec = ePrecNone);
    /// A local time from broken-down fields.
    explicit CTime(const struct tm& t, ETimeZonePrecision prec = ePrecNone);
    /// Parse `str` by `fmt` (an empty format means GetFormat()).
    explicit CTime(const string& str, const CTimeFormat& fmt = CTimeFormat(),
                   ETimeZone tz = eZoneLocal, ETimeZonePrecision prec = ePrecNone);

    // Fields

    int  Year(void)        const { return m_Data.year; }
    int  Month(void)       const { return m_Data.month; }
    int  Day(void)         const { return m_Data.day; }
    int  Hour(void)        const { return m_Data.hour; }
    int  Minute(void)      const { return m_Data.min; }
    int  Second(void)      const { return m_Data.sec; }
    long NanoSecond(void)  const { return (long) m_Data.nanosec; }
    long MilliSecond(void) const { return (long) m_Data.nanosec / 1000000; }
    long MicroSecond(void) const { return (long) m_Data.nanosec / 1000; }
    ETimeZone GetTimeZone(void) const { return (ETimeZone) m_Data.tz; }
    ETimeZonePrecision GetTimeZonePrecision(void) const
        { return (ETimeZonePrecision) m_Data.tzprec; }

    bool IsEmpty(void) const;
    bool IsEmptyDate(void) const { return m_Data.year == 0; }

    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    void SetHour(int hour);
    void SetMinute(int minute);
    void SetSecond(int second);
    void SetNanoSecond(long nanosecond);
    void SetMilliSecond(long millisecond);
    void SetMicroSecond(long microsecond);

    CTime& SetTimeTM(const struct tm& t);
    CTime& SetTimeDBU(const TDBTimeU& t);
    CTime& SetTimeDBI(const TDBTimeI& t);

    /// Zero the date and time; zone and precision stay.
    CTime& Clear(void);

    // Calendar queries

    bool IsValid(void) const;
    bool IsLeap(void) const;
    int  DaysInMonth(void) const;
    int  DayOfWeek(void) const;
    int  YearDayNumber(void) const;
    int  YearWeekNumber(EDayOfWeek first_day_of_week = eDowSunday) const;
    int  MonthWeekNumber(EDayOfWeek first_day_of_week = eDowSunday) const;
    bool IsDST(void) const;

    // Names

    static string MonthNumToName(int month, ENameFormat fmt = eNameFull);
    static int    MonthNameToNum(const string& month);
    static string DayOfWeekNumToName(int day, ENameFormat fmt = eNameFull);
    static int    DayOfWeekNameToNum(const string& day);

    // Formats (the default one is per thread)

    static void        SetFormat(const CTimeFormat& fmt);
    static CTimeFormat GetFormat(void);
    /// Whether `str` parses by `fmt`; never throws for a parse failure.
    static bool ValidateString(const string& str,
                               const CTimeFormat& fmt = CTimeFormat());
    /// `out_tz`: seconds west of Greenwich to print in, -1 for the system zone.
    string AsString(const CTimeFormat& fmt = CTimeFormat(),
                    TSeconds out_tz = -1) const;
    operator string(void) const { return AsString(); }

    // System conversions

    /// Read the clock; `nanosec` may be null.
    static void GetCurrentTimeT(time_t* sec, long* nanosec = 0);

    time_t    GetTimeT(void) const;
    struct tm GetTimeTM(void) const;
    TDBTimeU  GetTimeDBU(void) const;
    TDBTimeI  GetTimeDBI(void) const;

    CTime& ToTime(ETimeZone tz);
    CTime& ToLocalTime(void)     { return ToTime(eZoneLocal); }
    CTime& ToUniversalTime(void) { return ToTime(eZoneUniversal); }
    CTime  GetLocalTime(void) const;
    CTime  GetUniversalTime(void) const;

    /// Seconds east of Greenwich of this time's instant.
    TSeconds TimeZoneOffset(void) const;
    string   TimeZoneOffsetStr(void) const;
    string   TimeZoneName(void) const;

    // Arithmetic

    CTime& AddMonth (int months,  EDaylight adl = eDaylightAdjust);
    CTime& AddDay   (int days,    EDaylight adl = eDaylightAdjust);
    CTime& AddHour  (int hours,   EDaylight adl = eDaylightAdjust)
        { return x_AddHour(hours, adl, true); }
    CTime& AddMinute(int minutes, EDaylight adl = eDaylightAdjust);
    CTime& AddSecond(TSeconds seconds, EDaylight adl = eDaylightAdjust);
    CTime& AddNanoSecond(long nanoseconds);
    CTime& AddTimeSpan(const CTimeSpan& timespan);

    CTime& Round(ERoundPrecision precision = eRoundToDay,
                 EDaylight adl = eDaylightAdjust);
    CTime& Truncate(ERoundPrecision precision = eRoundToDay);

    // Differences and comparison

    int       DiffWholeDays(const CTime& t) const;
    TSeconds  DiffSecond(const CTime& t) const;
    CTimeSpan DiffTimeSpan(const CTime& t) const;

    bool operator== (const CTime& t) const;
    bool operator!= (const CTime& t) const { return !(*this == t); }
    bool operator<  (const CTime& t) const;
    bool operator>  (const CTime& t) const;
    bool operator<= (const CTime& t) const { return !(*this > t); }
    bool operator>= (const CTime& t) const { return !(*this < t); }

private:
    friend class CFastLocalTime;

    bool   x_Init(const string& str, const CTimeFormat& fmt,
                  EErrAction err_action = eOnErrThrow);
    void   x_Parse(const string& str, const CTimeFormat& fmt);
    void   x_SetTime(const time_t* t = 0);
    void   x_SetTimeMTSafe(const time_t* t = 0);
    void   x_AdjustDay(void);
    CTime& x_AddHour(int hours, EDaylight adl, bool shift_time);
    CTime& x_AddDays(std::int64_t days);
    CTime& x_AddHours(std::int64_t hours, EDaylight adl, bool shift_time);
    CTime& x_AddMinutes(std::int64_t minutes, EDaylight adl);
    CTime& x_AdjustTime(const CTime& from, bool shift_time);
    CTime& x_AdjustTimeImmediately(const CTime& from, bool shift_time);
    bool   x_NeedAdjustTime(void) const;
    void   x_ZeroFields(void);

    struct STimeData {
        unsigned int  year    : 12;
        unsigned int  month   :  4;
        unsigned int  day     :  5;
        unsigned int  hour    :  5;
        unsigned int  min     :  6;
        unsigned int  sec     :  6;
        /// Zone-offset difference applied by the last daylight adjustment.
        int           adjTimeDiff : 18;
        unsigned int  tz      :  3;
        unsigned int  tzprec  :  4;
        std::int32_t  nanosec;
    } m_Data;
};


/////////////////////////////////////////////////////////////////////////////
// CTimeSpan: a signed interval of seconds and nanoseconds

class CTimeSpan
{
public:
    CTimeSpan(void) : m_Sec(0), m_NanoSec(0) {}
    CTimeSpan(std::int64_t seconds, std::int64_t nanoseconds)
        : m_Sec(seconds), m_NanoSec(nanoseconds) { x_Normalize(); }
    CTimeSpan(std::int64_t days, std::int64_t hours, std::int64_t minutes,
              std::int64_t seconds, std::int64_t nanoseconds);
    explicit CTimeSpan(double seconds) : m_Sec(0), m_NanoSec(0) { Set(seconds); }
    /// Parse; an empty format means the thread's span format, else "-G".
    explicit CTimeSpan(const string& str, const CTimeFormat& fmt = CTimeFormat());

    CTimeSpan& operator= (const string& str);

    void Clear(void) { m_Sec = 0; m_NanoSec = 0; }
    void Set(std::int64_t seconds, std::int64_t nanoseconds)
        { m_Sec = seconds; m_NanoSec = nanoseconds; x_Normalize(); }
    void Set(double seconds);

    std::int64_t GetCompleteSeconds(void) const { return m_Sec; }
    std::int64_t GetNanoSecondsAfterSecond(void) const { return m_NanoSec; }
    double GetAsDouble(void) const { return double(m_Sec) + double(m_NanoSec) / 1e9; }
    bool   IsEmpty(void) const { return m_Sec == 0  &&  m_NanoSec == 0; }
    bool   IsNegative(void) const { return m_Sec < 0  ||  m_NanoSec < 0; }

    /// Printed by `fmt`; an empty format means GetFormat().
    string AsString(const CTimeFormat& fmt = CTimeFormat()) const;
    operator string(void) const { return AsString(); }

    static void        SetFormat(const CTimeFormat& fmt);
    static CTimeFormat GetFormat(void);

    // Smart strings ('1 hour 30 minutes', '1h 30m', '12.5 seconds')

    enum ESmartStringFlags {
        fSS_Year        = 1 << 0,
        fSS_Month       = 1 << 1,
        fSS_Day         = 1 << 2,
        fSS_Hour        = 1 << 3,
        fSS_Minute      = 1 << 4,
        fSS_Second      = 1 << 5,
        fSS_Millisecond = 1 << 6,
        fSS_Microsecond = 1 << 7,
        fSS_Nanosecond  = 1 << 8,
        fSS_Precision1  = 1 << 9,
        fSS_Precision2  = 1 << 10,
        fSS_Precision3  = 1 << 11,
        fSS_Precision4  = 1 << 12,
        fSS_Precision5  = 1 << 13,
        fSS_Precision6  = 1 << 14,
        fSS_Precision7  = 1 << 15,
        fSS_Smart       = 1 << 16,
        fSS_PrecisionMask = 0x1FFFF,
        fSS_Round       = 1 << 20,
        fSS_Trunc       = 1 << 21,
        fSS_NoSkipZero  = 1 << 22,
        fSS_SkipZero    = 1 << 23,
        fSS_Short       = 1 << 24,
        fSS_Full        = 1 << 25,
        fSS_Default     = 0
    };
    typedef unsigned int TSmartStringFlags;

    string     AsSmartString(TSmartStringFlags flags = fSS_Default) const;
    CTimeSpan& AssignFromSmartString(const string& str);

    // Value operations

    CTimeSpan operator- (void) const { CTimeSpan t; t.m_Sec = -m_Sec; t.m_NanoSec = -m_NanoSec; return t; }
    CTimeSpan& operator+= (const CTimeSpan& t)
        { m_Sec += t.m_Sec; m_NanoSec += t.m_NanoSec; x_Normalize(); return *this; }
    CTimeSpan& operator-= (const CTimeSpan& t)
        { m_Sec -= t.m_Sec; m_NanoSec -= t.m_NanoSec; x_Normalize(); return *this; }
    CTimeSpan operator+ (const CTimeSpan& t) const { CTimeSpan r(*this); r += t; return r; }
    CTimeSpan operator- (const CTimeSpan& t) const { CTimeSpan r(*this); r -= t; return r; }

    bool operator== (const CTimeSpan& t) const
        { return m_Sec == t.m_Sec  &&  m_NanoSec == t.m_NanoSec; }
    bool operator!= (const CTimeSpan& t) const { return !(*this == t); }
    bool operator<  (const CTimeSpan& t) const
        { return m_Sec < t.m_Sec  ||  (m_Sec == t.m_Sec  &&  m_NanoSec < t.m_NanoSec); }
    bool operator>  (const CTimeSpan& t) const { return t < *this; }
    bool operator<= (const CTimeSpan& t) const { return !(t < *this); }
    bool operator>= (const CTimeSpan& t) const { return !(*this < t); }

private:
    void   x_Init(const string& str, const CTimeFormat& fmt);
    void   x_Normalize(void);
    string x_AsSmartString_Smart_Big(TSmartStringFlags flags) const;
    string x_AsSmartString_Smart_Small(TSmartStringFlags flags) const;
    string x_AsSmartString_Precision(TSmartStringFlags flags) const;

    std::int64_t m_Sec;
    std::int64_t m_NanoSec;
};


/////////////////////////////////////////////////////////////////////////////
// CTimeout: a relative waiting time, finite, default or infinite

class CTimeout
{
public:
    enum EType : int {
        eFinite   = 0,  ///< the seconds and nanoseconds hold the time
        eDefault  = 1,  ///< the receiver applies its own default
        eInfinity = 2,  ///< wait without limit
        eZero     = 3   ///< only an argument of Set(): a finite zero
    };

    CTimeout(void) : m_Type(eDefault), m_Sec(0), m_NanoSec(0) {}
    CTimeout(EType type) : m_Type(eDefault), m_Sec(0), m_NanoSec(0) { Set(type); }
    CTimeout(unsigned int sec, unsigned int usec)
        : m_Type(eDefault), m_Sec(0), m_NanoSec(0) { Set(sec, usec); }
    explicit CTimeout(double sec)
        : m_Type(eDefault), m_Sec(0), m_NanoSec(0) { Set(sec); }
    explicit CTimeout(const CTimeSpan& ts)
        : m_Type(eDefault), m_Sec(0), m_NanoSec(0) { Set(ts); }

    bool IsDefault(void)  const { return m_Type == eDefault; }
    bool IsInfinite(void) const { return m_Type == eInfinity; }
    bool IsFinite(void)   const { return m_Type == eFinite; }
    /// Throws for a default timeout.
    bool IsZero(void) const;

    void Set(EType type);
    /// Seconds and microseconds.
    void Set(unsigned int sec, unsigned int usec);
    void SetNano(unsigned int sec, unsigned int nanosec);
    void Set(double sec);
    void Set(const CTimeSpan& ts);

    // Finite only
    unsigned long long GetAsMilliSeconds(void) const;
    double    GetAsDouble(void) const;
    CTimeSpan GetAsTimeSpan(void) const;
    void Get(unsigned int* sec, unsigned int* usec) const;
    void GetNano(unsigned int* sec, unsigned int* nanosec) const;

    bool operator== (const CTimeout& t) const;
    bool operator<  (const CTimeout& t) const;
    bool operator>  (const CTimeout& t) const;
    bool operator>= (const CTimeout& t) const;
    bool operator<= (const CTimeout& t) const;

private:
    void x_CheckFinite(void) const;

    EType        m_Type;
    unsigned int m_Sec;
    unsigned int m_NanoSec;
};


/// The finite timeout of seconds and nanoseconds.
class CNanoTimeout : public CTimeout
{
public:
    CNanoTimeout(unsigned int seconds, unsigned int nanoseconds)
        { SetNano(seconds, nanoseconds); }
};


/////////////////////////////////////////////////////////////////////////////
// CDeadline: an absolute point of the real-time clock, or infinity

class CDeadline
{
public:
    /// Now plus this much.
    explicit CDeadline(unsigned int rel_seconds, unsigned int rel_nanoseconds = 0);
    CDeadline(const CTimeout& timeout);

    bool IsInfinite(void) const { return m_Infinite; }

    /// Absolute expiry; throws for an infinite deadline.  Either may be null.
    void GetExpirationTime(time_t* sec, unsigned int* nanosec) const;
    /// Time left, 0 when passed; throws for an infinite deadline.
    CNanoTimeout GetRemainingTime(void) const;

    bool operator< (const CDeadline& right_hand_operand) const;

private:
    void x_Now(void);
    void x_Add(unsigned int seconds, unsigned int nanoseconds);

    time_t       m_Seconds;
    unsigned int m_Nanoseconds;
    bool         m_Infinite;
};


/////////////////////////////////////////////////////////////////////////////
// CStopWatch: elapsed wall-clock time in seconds

class CStopWatch
{
public:
    explicit CStopWatch(bool start = false)
        : m_Start(0), m_Total(0), m_State(eStop)
        { if (start) Start(); }

    /// Seconds since the epoch; 0 when the clock cannot be read.
    static double GetTimeMark(void);

    void Start(void)
        { if (m_State == eStop) { m_Start = GetTimeMark(); m_State = eStart; } }
    void Restart(void)
        { m_Start = GetTimeMark(); m_Total = 0; m_State = eStart; }
    /// A clock that went backwards adds nothing.
    double Elapsed(void) const;

    string AsString(const CTimeFormat& fmt = CTimeFormat()) const;
    operator string(void) const { return AsString(); }

    static void        SetFormat(const CTimeFormat& fmt);
    static CTimeFormat GetFormat(void);

private:
    enum EState { eStart = 0, eStop = 1 };

    double m_Start;
    double m_Total;
    int    m_State;
};


/////////////////////////////////////////////////////////////////////////////
// CFastLocalTime: the current local time without a full zone conversion on
// every call; converts afresh only after an hour boundary or a zone change.

class CFastLocalTime
{
public:
    /// `sec_after_hour`: how far into a new hour the next tune-up waits.
    CFastLocalTime(unsigned int sec_after_hour = 5);

    CTime GetLocalTime(void);
    /// Seconds west of UTC, as the system zone variable holds it.
    int   GetLocalTimezone(void);
    void  Tuneup(void);

private:
    bool x_Tuneup(time_t timer, long nanosec);

    unsigned int m_SecAfterHour;
    CTime        m_LocalTime;
    CTime        m_TunedTime;
    time_t       m_LastTuneupTime;
    time_t       m_LastSysTime;
    int          m_Timezone;
    int          m_Daylight;
    std::int64_t m_IsTuneup;  ///< changed atomically only

    CFastLocalTime(const CFastLocalTime&) = delete;
    CFastLocalTime& operator=(const CFastLocalTime&) = delete;
};

/// The local time of the process-wide CFastLocalTime.
CTime GetFastLocalTime(void);
void  TuneupFastLocalTime(void);

} // namespace vorn

#endif // CORELIB___VORNTIME__HPP
