// Timeouts, deadlines, the stopwatch and the fast local time.

#include "test_time_tz.hpp"

#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using std::string;

namespace {

void ExpectNano(const CTimeout& t, unsigned int sec, unsigned int ns)
{
    // The outputs start at 99, so a getter that fails to write one of them cannot pass when zero
    // is expected.
    unsigned int s = 99, n = 99;
    t.GetNano(&s, &n);
    EXPECT_EQ(sec, s);
    EXPECT_EQ(ns, n);
}

} // namespace


TEST(Timeout, TypesAndSetters)
{
    // A new timeout is eDefault, which is a state of its own: it has no value and is not finite.
    CTimeout def;
    EXPECT_TRUE(def.IsDefault());
    EXPECT_FALSE(def.IsFinite());

    CTimeout t;
    t.Set(CTimeout::eZero);
    EXPECT_TRUE(t.IsZero());
    EXPECT_TRUE(t.IsFinite());
    // A finite timeout needs a value, so eFinite cannot be chosen by type alone. The message
    // prints the enumerator's number.
    EXPECT_TIME_ERROR(t.Set(CTimeout::eFinite), eArgument, "Incorrect type value 0");
    EXPECT_TIME_ERROR(t.Set(CTimeout::EType(7)), eArgument, "Incorrect type value 7");
    EXPECT_TRUE(t.IsZero());   // unchanged by the failures

    t.Set(CTimeout::eInfinity);
    EXPECT_TRUE(t.IsInfinite());
    EXPECT_FALSE(t.IsZero());

    // Set takes microseconds and SetNano nanoseconds, and both carry whole seconds: 2 s and
    // 1500000 us become 3 s and 500000000 ns.
    t.Set(2, 1500000);
    ExpectNano(t, 3, 500000000);
    t.SetNano(0, 2500000000U);
    ExpectNano(t, 2, 500000000);
    t.Set(1.5);
    ExpectNano(t, 1, 500000000);
    // Seconds are stored as unsigned int, so 4294967295 is the largest value accepted and one more
    // is refused.
    t.Set(4294967295.0);
    ExpectNano(t, 4294967295U, 0);
    EXPECT_TIME_ERROR(t.Set(-0.1), eArgument,
                      "Cannot set negative value " + NStr::DoubleToString(-0.1));
    EXPECT_TIME_ERROR(t.Set(4294967296.0), eArgument,
                      "Timeout value " + NStr::DoubleToString(4294967296.0) + " too big");
    EXPECT_THROW(t.Set(std::nan("")), CTimeException);
    // The negative, oversized and NaN values above must all leave the earlier value in place.
    ExpectNano(t, 4294967295U, 0);

    t.Set(CTimeSpan(7, 250));
    ExpectNano(t, 7, 250);
    EXPECT_TIME_ERROR(t.Set(CTimeSpan(-1, -500000000)), eArgument,
                      "Cannot convert from negative CTimeSpan(-1.500000000)");
    // Here the seconds are zero and only the nanoseconds are negative, so a check of the seconds
    // alone would let this span through.
    EXPECT_TIME_ERROR(t.Set(CTimeSpan(0, -1)), eArgument,
                      "Cannot convert from negative CTimeSpan(-0.000000001)");
    EXPECT_TIME_ERROR(t.Set(CTimeSpan(4294967296LL, 0)), eArgument,
                      "CTimeSpan value (4294967296.000000000) too big");

    // The second argument means nanoseconds for CNanoTimeout but microseconds for CTimeout, so 4
    // becomes 4000 ns in the line after next.
    CNanoTimeout nt(1, 1000000001U);
    ExpectNano(nt, 2, 1);
    ExpectNano(CTimeout(3, 4), 3, 4000);
    ExpectNano(CTimeout(0.25), 0, 250000000);
    EXPECT_TRUE(CTimeout(CTimeout::eInfinity).IsInfinite());
}

TEST(Timeout, Getters)
{
    CTimeout t;
    t.SetNano(1, 999999999U);
    // Smaller units are cut, not rounded: 1.999999999 s gives 1999 ms, and 999999 us below.
    EXPECT_EQ(1999u, t.GetAsMilliSeconds());
    unsigned int sec = 0, usec = 0;
    t.Get(&sec, &usec);
    EXPECT_EQ(1u, sec);
    EXPECT_EQ(999999u, usec);
    // Either output pointer may be null when the caller doesn't need that part.
    t.Get(0, 0);
    EXPECT_DOUBLE_EQ(1.999999999, t.GetAsDouble());
    CTimeSpan ts = t.GetAsTimeSpan();
    EXPECT_EQ(1, ts.GetCompleteSeconds());
    EXPECT_EQ(999999999, ts.GetNanoSecondsAfterSecond());

    // Neither eDefault nor eInfinity has a number behind it, so conversions throw eConvert. IsZero
    // throws eInvalid for eDefault only; for infinity it simply returns false.
    CTimeout def;
    EXPECT_TIME_ERROR(def.GetAsMilliSeconds(), eConvert, "Cannot convert from eDefault timeout value");
    EXPECT_TIME_ERROR(def.IsZero(), eInvalid, "IsZero() cannot be used with eDefault timeout");
    CTimeout inf(CTimeout::eInfinity);
    EXPECT_TIME_ERROR(inf.GetAsDouble(), eConvert, "Cannot convert from eInfinity timeout value");
    EXPECT_TIME_ERROR(inf.GetAsTimeSpan(), eConvert, "Cannot convert from eInfinity timeout value");
    EXPECT_TIME_ERROR(inf.Get(&sec, &usec), eConvert, "Cannot convert from eInfinity timeout value");
    EXPECT_TIME_ERROR(inf.GetNano(&sec, &usec), eConvert, "Cannot convert from eInfinity timeout value");
}

TEST(Timeout, Comparison)
{
    const CTimeout inf(CTimeout::eInfinity);
    const CTimeout def;
    const CTimeout zero(CTimeout::eZero);
    const CTimeout one(1, 0);
    // This timeout is one nanosecond longer than "one", which shows that comparisons use the full
    // resolution.
    const CTimeout one_ns(CNanoTimeout(1, 1));

    // Infinity equals itself and is greater than every finite timeout.
    EXPECT_TRUE(inf <= inf);
    EXPECT_FALSE(inf < inf);
    EXPECT_TRUE(inf == inf);
    EXPECT_TRUE(inf >= inf);
    EXPECT_FALSE(inf > inf);
    EXPECT_TRUE(one < inf);
    EXPECT_TRUE(one <= inf);
    EXPECT_FALSE(one >= inf);
    EXPECT_FALSE(one == inf);
    EXPECT_TRUE(inf > one);
    EXPECT_FALSE(inf <= one);

    EXPECT_TRUE(one < one_ns);
    EXPECT_TRUE(one_ns > one);
    EXPECT_TRUE(one <= one);
    // The values are equal because 1000000 us is carried into one second when the timeout is set.
    EXPECT_TRUE(one == CTimeout(0, 1000000));
    EXPECT_FALSE(one == one_ns);
    EXPECT_TRUE(zero < one);

    // The length of an eDefault timeout is unknown, so a comparison throws unless the answer is
    // the same for any length. It is at least zero and at most infinity, so def >= zero and def <=
    // inf hold, as do their mirrored forms. But def > zero would be wrong for a zero default, and
    // even def == def is refused.
    const char* kMsg = "Unable to compare with eDefault timeout";
    EXPECT_TIME_ERROR((void)(def == one), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(def == def), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(one == def), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(inf == def), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(def < inf), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(def > zero), eArgument, kMsg);
    EXPECT_TRUE(def >= zero);
    EXPECT_TIME_ERROR((void)(def >= one), eArgument, kMsg);
    EXPECT_TRUE(zero <= def);
    EXPECT_TIME_ERROR((void)(one <= def), eArgument, kMsg);
    EXPECT_TRUE(inf >= def);
    EXPECT_TRUE(def <= inf);
    EXPECT_TIME_ERROR((void)(def >= inf), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(inf <= def), eArgument, kMsg);
    EXPECT_TIME_ERROR((void)(def <= def), eArgument, kMsg);
}

TEST(Deadline, Basics)
{
    CDeadline inf{CTimeout(CTimeout::eInfinity)};
    EXPECT_TRUE(inf.IsInfinite());
    EXPECT_TIME_ERROR(inf.GetRemainingTime(), eConvert,
                      "Cannot convert from eInfinity deadline value");
    time_t sec = 0;
    unsigned int ns = 0;
    EXPECT_TIME_ERROR(inf.GetExpirationTime(&sec, &ns), eConvert,
                      "Cannot convert from eInfinity deadline value");

    // Braces are needed here: with parentheses this would declare a function. A default timeout
    // gives an expiration time of zero, so the deadline has already passed.
    CDeadline def{CTimeout()};
    EXPECT_FALSE(def.IsInfinite());
    def.GetExpirationTime(&sec, &ns);
    EXPECT_EQ(0, sec);
    EXPECT_EQ(0u, ns);
    ExpectNano(def.GetRemainingTime(), 0, 0);

    // Once a deadline is reached, the time left stays at zero. The parts are unsigned, so a
    // negative difference would turn into a huge wait.
    CDeadline now(0, 0);
    ExpectNano(now.GetRemainingTime(), 0, 0);

    CDeadline later(100, 0);
    CNanoTimeout left = later.GetRemainingTime();
    unsigned int ls = 0, lns = 0;
    left.GetNano(&ls, &lns);
    // Time passes between the two calls, so the time left may be a little under 100 s but never
    // over it.
    EXPECT_LE(ls, 100u);
    EXPECT_GE(ls, 98u);
    EXPECT_LT(lns, 1000000000u);

    // Each output may be null here too, so the seconds and the nanoseconds can be asked for
    // separately.
    later.GetExpirationTime(&sec, 0);
    EXPECT_LE(std::labs((long)(sec - time(0) - 100)), 2L);
    later.GetExpirationTime(0, &ns);
    EXPECT_EQ(0u, ns % 1000);   // microsecond clock

    // An infinite deadline sorts after every finite one, but two infinite ones have no order, and
    // comparing them throws.
    EXPECT_TRUE(now < later);
    EXPECT_FALSE(later < now);
    EXPECT_TRUE(later < inf);
    EXPECT_FALSE(inf < later);
    EXPECT_TIME_ERROR((void)(inf < inf), eInvalid,
                      "Cannot compare two eInfinity deadline values");

    // Sub-microsecond timeouts add nothing: the deadline takes whole
    // microseconds.
    CTimeout tiny;
    tiny.SetNano(0, 500);
    CDeadline d{tiny};
    d.GetExpirationTime(0, &ns);
    EXPECT_EQ(0u, ns % 1000);

    // Nanoseconds carry into the seconds.
    CDeadline carry(0, 1999999999U);
    // The extra 999999999 ns are added to the clock's own nanoseconds, so the sum can reach nearly
    // two seconds and must be carried again to stay below 1000000000.
    carry.GetExpirationTime(&sec, &ns);
    EXPECT_LT(ns, 1000000000u);
    EXPECT_GE(sec, time(0));
}


TEST(StopWatch, Basics)
{
    // A stopwatch doesn't run until it is started, so the elapsed time is exactly zero and can be
    // compared without a tolerance.
    CStopWatch sw;
    EXPECT_EQ(0.0, sw.Elapsed());
    EXPECT_EQ("0.000000000", sw.AsString());
    EXPECT_EQ("S.n", CStopWatch::GetFormat().GetString());

    sw.Restart();
    double a = sw.Elapsed();
    double b = sw.Elapsed();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(b, a);
    EXPECT_LT(b, 5.0);
    // If Start reset a running watch, the next reading could fall below b.
    sw.Start();   // running: no effect
    EXPECT_GE(sw.Elapsed(), b);

    CStopWatch running(true);
    EXPECT_GE(running.Elapsed(), 0.0);
    // The time mark is an absolute clock reading in seconds, not an interval.
    EXPECT_GT(CStopWatch::GetTimeMark(), 1.6e9);

    string other;
    // The default format belongs to a thread, as with time spans: "S" applies inside the lambda,
    // while the main thread still prints nine decimals.
    std::thread th([&] {
        CStopWatch::SetFormat(CTimeFormat("S"));
        other = CStopWatch().AsString();
    });
    th.join();
    EXPECT_EQ("0", other);
    EXPECT_EQ("0.000000000", CStopWatch().AsString());
    EXPECT_EQ("0.0", CStopWatch().AsString(CTimeFormat("G")));
}


TEST(FastLocalTime, TuneupAndCache)
{
    CScopedTZ tz("UTC");
    CFastLocalTime flt;
    CTime first = flt.GetLocalTime();
    CTime now(CTime::eInitCurrent);
    EXPECT_EQ(CTime::eZoneLocal, first.GetTimeZone());
    // The time carries hour precision for its time zone, which the caller can read from the
    // result.
    EXPECT_EQ(CTime::ePrecHour, first.GetTimeZonePrecision());
    // The two clocks are read one after the other, so a gap of up to 2 s is accepted.
    EXPECT_LE(std::labs((long) now.DiffSecond(first)), 2L);

    CTime second = flt.GetLocalTime();
    EXPECT_FALSE(second < first);
    EXPECT_LE(std::labs((long) CTime(CTime::eInitCurrent).DiffSecond(second)), 2L);
    EXPECT_EQ(0, flt.GetLocalTimezone());
}

TEST(FastLocalTime, ZoneChangeForcesTuneup)
{
    CScopedTZ utc("UTC");
    CFastLocalTime flt;
    CTime in_utc = flt.GetLocalTime();
    {
        CScopedTZ tokyo("Asia/Tokyo");
        // The object already holds state taken under UTC. It must notice the new zone and tune up
        // again, or this reading would still show UTC.
        CTime in_tokyo = flt.GetLocalTime();
        // Same instant, nine hours on the clock face.
        TSeconds diff = in_tokyo.DiffSecond(in_utc);
        EXPECT_GE(diff, 9 * 3600 - 2);
        EXPECT_LE(diff, 9 * 3600 + 2);
        // The zone is given in seconds west of UTC, so places to the east are negative: Tokyo is
        // -32400.
        EXPECT_EQ(-9 * 3600, flt.GetLocalTimezone());
    }
    // A fresh object is used to show that GetLocalTimezone works without an earlier GetLocalTime
    // call. New York gives 18000 in every season, so the value is the standard offset without
    // daylight saving.
    CFastLocalTime ny_flt;
    {
        CScopedTZ ny("America/New_York");
        EXPECT_EQ(5 * 3600, ny_flt.GetLocalTimezone());
    }
}

TEST(FastLocalTime, ConcurrentFirstUse)
{
    CScopedTZ tz("UTC");
    // Nothing calls this object before the threads start, so they compete for its first tune-up.
    CFastLocalTime flt;
    const int kThreads = 8;
    // The vector gets its full size first and each thread writes only its own element, so the
    // results need no lock.
    std::vector<CTime> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0;  i < kThreads;  ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            for (int k = 0;  k < 100;  ++k) {
                got[i] = flt.GetLocalTime();
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    CTime now(CTime::eInitCurrent);
    for (const CTime& t : got) {
        EXPECT_TRUE(t.IsValid());
        EXPECT_FALSE(t.IsEmpty());
        EXPECT_LE(std::labs((long) now.DiffSecond(t)), 2L);
    }
}

TEST(FastLocalTime, SharedInstance)
{
    CScopedTZ tz("UTC");
    // The shared instance outlives a single test, so it is tuned again after the zone is set and
    // before it is read.
    TuneupFastLocalTime();
    CTime t = GetFastLocalTime();
    EXPECT_LE(std::labs((long) CTime(CTime::eInitCurrent).DiffSecond(t)), 2L);
}


// Long spans are added in 64 bits: they neither wrap into the past nor lose
// the carry from the nanoseconds; beyond a timeout's range the time left
// is capped.
TEST(Deadline, LongSpansDoNotWrap)
{
    // A day of slack covers the running time of the test and any capping of the time left.
    const unsigned int kDay = 86400;
    // If the sum were kept in 32 bits, adding UINT_MAX seconds would be the same as subtracting
    // one, and the deadline would lie in the past. 0x80000000 would turn negative in a signed
    // 32-bit value. In the last row 2000000000 ns add 2 s, so 86402 s are set and at least 86401
    // must be left.
    struct {
        CDeadline deadline;
        unsigned int min_left;   // seconds at least left
    } cases[] = {
        { CDeadline(CTimeout(UINT_MAX, 999999)),  UINT_MAX - kDay },
        { CDeadline(UINT_MAX, 999999999),          UINT_MAX - kDay },
        { CDeadline(UINT_MAX - 1, 999999999),      UINT_MAX - kDay },
        { CDeadline(0x80000000u, 0),               0x80000000u - kDay },
        { CDeadline(kDay, 2000000000u),            kDay + 1 },
    };
    for (size_t i = 0;  i < sizeof(cases) / sizeof(cases[0]);  ++i) {
        // This has to stop the test, because asking an infinite deadline for its remaining time
        // throws.
        ASSERT_FALSE(cases[i].deadline.IsInfinite()) << i;
        unsigned int sec = 0, nsec = 0;
        cases[i].deadline.GetRemainingTime().Get(&sec, &nsec);
        EXPECT_GE(sec, cases[i].min_left) << i;
        EXPECT_TRUE(CDeadline(0, 0) < cases[i].deadline) << i;
    }
}
