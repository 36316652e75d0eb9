#ifndef CORELIB___REQUEST_CONTROL__HPP
#define CORELIB___REQUEST_CONTROL__HPP

/// @file request_control.hpp
/// Whether an event may happen now: at most so many per period, and not
/// closer together than a minimum distance.

#include <corelib/vornexpt.hpp>
#include <corelib/vorntime.hpp>

#include <deque>

namespace vorn {

class CRequestRateControlException : public CCoreException
{
public:
    enum EErrCode : int {
        eNumRequestsMax,
        eNumRequestsPerPeriod,
        eMinTimeBetweenRequests
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CRequestRateControlException, CCoreException);
};

class CRequestRateControl
{
public:
    /// No limit at all.
    static const unsigned int kNoRequestLimit = 0xFFFFFFFFu;

    enum EThrottleAction {
        eThrottleSleep   = 0,   ///< wait until the request may pass
        eThrottleFail    = 1,   ///< answer false
        eThrottleThrow   = 2,   ///< throw CRequestRateControlException
        eThrottleDefault = 3    ///< the object's default action
    };
    enum EThrottleMode {
        eModeContinuous = 0,    ///< a request counts for one period after it
        eModeDiscrete   = 1     ///< fixed periods, counting starts again
    };

    CRequestRateControl(unsigned int    num_requests_allowed,
                        CTimeSpan       per_period       = CTimeSpan(1, 0),
                        CTimeSpan       min_time_between = CTimeSpan(0, 0),
                        EThrottleAction throttle_action  = eThrottleDefault,
                        EThrottleMode   throttle_mode    = eModeContinuous);
    virtual ~CRequestRateControl(void) {}

    void Reset(unsigned int    num_requests_allowed,
               CTimeSpan       per_period       = CTimeSpan(1, 0),
               CTimeSpan       min_time_between = CTimeSpan(0, 0),
               EThrottleAction throttle_action  = eThrottleDefault,
               EThrottleMode   throttle_mode    = eModeContinuous);

    /// May a request pass now?  Without `sleeptime` the sleeping action
    /// waits and approves; with it, nothing sleeps: false and the wait.
    bool Approve(EThrottleAction action = eThrottleDefault)
        { return x_Approve(action, 0); }
    /// The time to wait before a request would pass; 0 when it may now
    /// (and then it is counted).
    CTimeSpan ApproveTime(void)
    {
        CTimeSpan t;
        x_Approve(eThrottleSleep, &t);
        return t;
    }
    bool x_Approve(EThrottleAction action, CTimeSpan* sleeptime);

    static void Sleep(CTimeSpan sleep_time);

protected:
    /// Seconds since the last Reset.
    virtual double x_Now(void) const { return m_StopWatch.Elapsed(); }

private:
    bool x_Approved(double now);

    EThrottleMode      m_Mode;
    unsigned int       m_NumRequestsAllowed;
    double             m_PerPeriod;
    double             m_MinTimeBetweenRequests;
    EThrottleAction    m_ThrottleAction;
    CStopWatch         m_StopWatch;
    std::deque<double> m_TimeLine;
    double             m_LastApproved;
    unsigned int       m_NumRequests;
};

} // namespace vorn

#endif // CORELIB___REQUEST_CONTROL__HPP
