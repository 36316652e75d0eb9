#include <corelib/request_control.hpp>

#include <cerrno>
#include <ctime>

namespace vorn {

const char* CRequestRateControlException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eNumRequestsMax:         return "eNumRequestsMax";
    case eNumRequestsPerPeriod:   return "eNumRequestsPerPeriod";
    case eMinTimeBetweenRequests: return "eMinTimeBetweenRequests";
    default:                      return CCoreException::GetErrCodeString();
    }
}

static double s_Seconds(const CTimeSpan& ts)
{
    return (double) ts.GetCompleteSeconds()
        + (double) ts.GetNanoSecondsAfterSecond() / 1e9;
}

static CTimeSpan s_Span(double seconds)
{
    if (seconds <= 0) {
        return CTimeSpan(0, 0);
    }
    std::int64_t sec = (std::int64_t) seconds;
    return CTimeSpan(sec, (std::int64_t) ((seconds - (double) sec) * 1e9));
}

CRequestRateControl::CRequestRateControl(unsigned int num_requests_allowed,
                                         CTimeSpan per_period,
                                         CTimeSpan min_time_between,
                                         EThrottleAction throttle_action,
                                         EThrottleMode throttle_mode)
{
    Reset(num_requests_allowed, per_period, min_time_between,
          throttle_action, throttle_mode);
}

void CRequestRateControl::Reset(unsigned int num_requests_allowed,
                                CTimeSpan per_period,
                                CTimeSpan min_time_between,
                                EThrottleAction throttle_action,
                                EThrottleMode throttle_mode)
{
    m_NumRequestsAllowed = num_requests_allowed;
    m_PerPeriod = s_Seconds(per_period);
    m_MinTimeBetweenRequests = s_Seconds(min_time_between);
    m_ThrottleAction = throttle_action == eThrottleDefault ? eThrottleSleep
                                                           : throttle_action;
    m_Mode = throttle_mode;
    m_NumRequests = 0;
    m_LastApproved = -1;
    m_TimeLine.clear();
    m_StopWatch.Restart();
}

bool CRequestRateControl::x_Approved(double now)
{
    if (m_PerPeriod > 0) {
        m_TimeLine.push_back(now);
    }
    m_LastApproved = now;
    ++m_NumRequests;
    return true;
}

bool CRequestRateControl::x_Approve(EThrottleAction action, CTimeSpan* sleeptime)
{
    if (sleeptime) {
        *sleeptime = CTimeSpan(0, 0);
    }
    if (m_NumRequestsAllowed == kNoRequestLimit) {
        return true;
    }
    if (action == eThrottleDefault) {
        action = m_ThrottleAction;
    }
    if ((m_NumRequestsAllowed == 0
         ||  (m_PerPeriod <= 0  &&  m_MinTimeBetweenRequests <= 0))
        &&  m_NumRequests >= m_NumRequestsAllowed) {
        switch (action) {
        case eThrottleFail:
            return false;
        case eThrottleSleep:
            if ( !sleeptime ) {
                return false;
            }
            // nothing to wait for
            // fall through
        case eThrottleThrow:
            VORN_THROW(CRequestRateControlException, eNumRequestsMax,
                       "CRequestRateControl::Approve(): "
                       "Maximum number of requests exceeded");
        default:
            break;
        }
    }
    if (m_Mode == eModeDiscrete  &&  m_PerPeriod > 0
        &&  m_MinTimeBetweenRequests <= 0
        &&  m_NumRequests < m_NumRequestsAllowed) {
        if (m_TimeLine.empty()) {
            double now = x_Now();
            m_TimeLine.push_back(now);
            m_LastApproved = now;
        }
        ++m_NumRequests;
        return true;
    }

    double now = x_Now();
    double wait = 0;
    bool limited = false;
    if (m_PerPeriod > 0) {
        if (m_Mode == eModeContinuous) {
            while ( !m_TimeLine.empty()  &&  now - m_TimeLine.front() >= m_PerPeriod ) {
                m_TimeLine.pop_front();
            }
            m_NumRequests = (unsigned int) m_TimeLine.size();
        } else if ( !m_TimeLine.empty()  &&  now - m_TimeLine.front() > m_PerPeriod ) {
            m_TimeLine.clear();
            m_NumRequests = 0;
            m_LastApproved = -1;
        }
        if (m_NumRequests >= m_NumRequestsAllowed) {
            switch (action) {
            case eThrottleFail:
                return false;
            case eThrottleThrow:
                VORN_THROW(CRequestRateControlException, eNumRequestsPerPeriod,
                           "CRequestRateControl::Approve(): "
                           "Maximum number of requests per period exceeded");
            case eThrottleSleep:
                wait = m_TimeLine.front() + m_PerPeriod - now;
                if (m_MinTimeBetweenRequests > 0  &&  m_LastApproved >= 0
                    &&  now - m_LastApproved < m_MinTimeBetweenRequests) {
                    double w2 = m_LastApproved + m_MinTimeBetweenRequests - now;
                    if (w2 > wait) {
                        wait = w2;
                    }
                }
                limited = true;
                break;
            default:
                break;
            }
        }
    }
    if ( !limited  &&  m_MinTimeBetweenRequests > 0  &&  m_LastApproved >= 0
         &&  now - m_LastApproved < m_MinTimeBetweenRequests) {
        switch (action) {
        case eThrottleFail:
            return false;
        case eThrottleThrow:
            VORN_THROW(CRequestRateControlException, eMinTimeBetweenRequests,
                       "CRequestRateControl::Approve(): "
                       "The time between two consecutive requests is too short");
        case eThrottleSleep:
            wait = m_LastApproved + m_MinTimeBetweenRequests - now;
            if (wait < 0) {
                wait = 0;
            }
            break;
        default:
            break;
        }
    }
    if (wait <= 0) {
        return x_Approved(now);
    }
    if (sleeptime) {
        *sleeptime = s_Span(wait);
        return false;
    }
    Sleep(s_Span(wait));
    return x_Approved(x_Now());
}

void CRequestRateControl::Sleep(CTimeSpan sleep_time)
{
    std::int64_t sec = sleep_time.GetCompleteSeconds();
    std::int64_t nsec = sleep_time.GetNanoSecondsAfterSecond();
    if (sec < 0  ||  (sec == 0  &&  nsec <= 0)) {
        return;
    }
    struct timespec req;
    if ((unsigned long long) sec > 18446744073709ULL) {
        req.tv_sec = (time_t) sec;
        req.tv_nsec = 0;
    } else {
        // whole microseconds, rounded up
        unsigned long long usec = (unsigned long long) sec * 1000000ULL
            + (unsigned long long) nsec / 1000 + (nsec % 1000 ? 1 : 0);
        req.tv_sec = (time_t) (usec / 1000000);
        req.tv_nsec = (long) (usec % 1000000) * 1000;
    }
    struct timespec rem;
    while (nanosleep(&req, &rem) != 0  &&  errno == EINTR) {
        req = rem;
    }
}

} // namespace vorn
