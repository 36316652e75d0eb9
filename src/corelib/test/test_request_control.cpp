// Request status texts and the request rate control, on a clock the test
// sets.

#include <corelib/request_control.hpp>
#include <corelib/request_status.hpp>

#include <gtest/gtest.h>

#include <chrono>

using namespace vorn;

namespace {

// Puts the rate control on hand-set time: x_Now() is a virtual of the base class, and this
// override returns m_Now, so a test moves the clock by assigning to that field. The inherited
// constructors let limits be given just as for the real class.
class CClockedControl : public CRequestRateControl
{
public:
    using CRequestRateControl::CRequestRateControl;
    double m_Now = 0;
protected:
    double x_Now(void) const override { return m_Now; }
};

// The unnamed namespace keeps this alias apart from the CRC of the request context tests, which
// names another class.
typedef CRequestRateControl CRC;

} // namespace

TEST(RequestStatus, Texts)
{
    EXPECT_EQ("OK", CRequestStatus::GetStdStatusMessage(CRequestStatus::e200_Ok));
    EXPECT_EQ("Partial Content Broken Connection",
              CRequestStatus::GetStdStatusMessage(CRequestStatus::ECode(299)));
    EXPECT_EQ("HTTP Version Not Supported",
              CRequestStatus::GetStdStatusMessage(CRequestStatus::ECode(505)));
    // The cast lets a test pass numbers that have no enumerator. 306 and 418 lie inside the usual
    // ranges, 0 and 600 outside them, and both kinds get the same fallback text.
    for (int code : { 306, 418, 0, 600 }) {
        EXPECT_EQ("Unknown HTTP status code",
                  CRequestStatus::GetStdStatusMessage(CRequestStatus::ECode(code)));
    }
}

TEST(RequestRateControl, AbsoluteLimits)
{
    CClockedControl unlimited(CRC::kNoRequestLimit, CTimeSpan(0, 0), CTimeSpan(0, 0),
                              CRC::eThrottleFail);
    for (int i = 0;  i < 100;  ++i) {
        EXPECT_TRUE(unlimited.Approve());
    }
    // A limit of 0 counts as the absolute maximum even though a period is given, which is why the
    // error code below is eNumRequestsMax and not the per-period one.
    CClockedControl none(0, CTimeSpan(1, 0), CTimeSpan(0, 0), CRC::eThrottleFail);
    EXPECT_FALSE(none.Approve());
    EXPECT_FALSE(none.Approve(CRC::eThrottleSleep));   // nothing to wait for
    try {
        none.Approve(CRC::eThrottleThrow);
        ADD_FAILURE() << "no exception";
    } catch (const CRequestRateControlException& e) {
        EXPECT_EQ(CRequestRateControlException::eNumRequestsMax, e.GetErrCode());
        EXPECT_EQ("CRequestRateControl::Approve(): Maximum number of requests exceeded",
                  e.GetMsg());
    }
    // No finite wait would ever help here, so ApproveTime() throws instead of returning a span.
    EXPECT_THROW(none.ApproveTime(), CRequestRateControlException);
    CClockedControl three(3, CTimeSpan(0, 0), CTimeSpan(0, 0), CRC::eThrottleFail);
    EXPECT_TRUE(three.Approve() && three.Approve() && three.Approve());
    EXPECT_FALSE(three.Approve());
}

TEST(RequestRateControl, Periods)
{
    // 2 per 10 s, fail
    struct SStep {
        double t;
        bool   passes;
    };
    // The period opens with the request at 0 s and is used up at 1 s. At 11 s its 10 s are over,
    // so the count starts again and 12 s is the second request of the new period.
    const SStep discrete[] = {
        { 0, true }, { 1, true }, { 2, false },
        { 11, true },              // a new period
        { 12, true },
    };
    // At 10.5 s the window reaches back to 0.5 s and holds only the 1 s request. The refused try
    // at 2 s must not count, or 10.5 s would fail as well.
    const SStep continuous[] = {
        { 0, true }, { 1, true }, { 2, false },
        { 10.5, true },            // the 0 s request left the sliding window
        { 10.7, false },           // the 1 s one is still inside
    };
    CClockedControl disc(2, CTimeSpan(10, 0), CTimeSpan(0, 0), CRC::eThrottleFail,
                         CRC::eModeDiscrete);
    CClockedControl cont(2, CTimeSpan(10, 0), CTimeSpan(0, 0), CRC::eThrottleFail,
                         CRC::eModeContinuous);
    for (const SStep& s : discrete) {
        disc.m_Now = s.t;
        EXPECT_EQ(s.passes, disc.Approve()) << "discrete at " << s.t;
    }
    for (const SStep& s : continuous) {
        cont.m_Now = s.t;
        EXPECT_EQ(s.passes, cont.Approve()) << "continuous at " << s.t;
    }
    cont.m_Now = 10.8;
    try {
        // The action given here overrides the eThrottleFail of the constructor for this one call.
        cont.Approve(CRC::eThrottleThrow);
        ADD_FAILURE() << "no exception";
    } catch (const CRequestRateControlException& e) {
        EXPECT_EQ(CRequestRateControlException::eNumRequestsPerPeriod, e.GetErrCode());
    }
    // the wait is until the oldest request leaves the window (at 11 s)
    CTimeSpan wait = cont.ApproveTime();
    EXPECT_NEAR(0.2, wait.GetCompleteSeconds() + wait.GetNanoSecondsAfterSecond() / 1e9,
                1e-6);
}

TEST(RequestRateControl, MinimumDistance)
{
    // Ten requests in total and no period, so only the distance of 1 s can refuse anything below.
    CClockedControl c(10, CTimeSpan(0, 0), CTimeSpan(1, 0), CRC::eThrottleFail);
    EXPECT_TRUE(c.Approve());
    c.m_Now = 0.25;
    EXPECT_FALSE(c.Approve());
    CTimeSpan wait = c.ApproveTime();
    EXPECT_NEAR(0.75, wait.GetCompleteSeconds() + wait.GetNanoSecondsAfterSecond() / 1e9,
                1e-6);
    EXPECT_THROW(c.Approve(CRC::eThrottleThrow), CRequestRateControlException);
    // The distance runs from the last approved request at 0 s, not from the refused tries at 0.25
    // s, and exactly 1 s is enough.
    c.m_Now = 1.0;
    EXPECT_TRUE(c.Approve());

    // the real clock: the sleeping action waits and then passes
    CRequestRateControl real(10, CTimeSpan(0, 0), CTimeSpan(0, 100000000),
                             CRC::eThrottleSleep);
    // The first request has no predecessor to keep away from; the clock is read after it so that
    // only the second one's wait is measured.
    EXPECT_TRUE(real.Approve());
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(real.Approve());
    double slept = std::chrono::duration<double>(std::chrono::steady_clock::now()
                                                 - start).count();
    // The lower bound is half of the 0.1 s distance, since part of that may pass before the start
    // is read; the upper one leaves room for a busy machine.
    EXPECT_GT(slept, 0.05);
    EXPECT_LT(slept, 2.0);
}

TEST(RequestRateControl, Sleep)
{
    // Zero, negative and tiny spans must all return at once; a negative span must not turn into a
    // long wait.
    auto start = std::chrono::steady_clock::now();
    CRequestRateControl::Sleep(CTimeSpan(0, 0));
    CRequestRateControl::Sleep(CTimeSpan(-5, 0));
    CRequestRateControl::Sleep(CTimeSpan(0, 1));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now()
                                            - start).count(), 0.5);
}
