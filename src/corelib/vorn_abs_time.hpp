#ifndef CORELIB___VORN_ABS_TIME__HPP
#define CORELIB___VORN_ABS_TIME__HPP

// Absolute end times of waits: a point in time plus a relative span, in
// 64 bits, saturating instead of wrapping into the past.

#include <ctime>
#include <limits>

namespace vorn {
namespace impl {

/// `sec`.`nsec` (nsec below one second) plus `add_sec`.`add_nsec` (any
/// nanoseconds).  False, with the latest representable time in `out`,
/// when the sum does not fit.
inline bool AddToTime(time_t sec, long nsec, unsigned int add_sec,
                      unsigned int add_nsec, timespec& out)
{
    long long n = (long long) nsec + add_nsec;
    long long carry = (long long) add_sec + n / 1000000000;
    const time_t kMax = std::numeric_limits<time_t>::max();
    if (sec > kMax - carry) {
        out.tv_sec  = kMax;
        out.tv_nsec = 999999999;
        return false;
    }
    out.tv_sec  = sec + (time_t) carry;
    out.tv_nsec = (long) (n % 1000000000);
    return true;
}

} // namespace impl
} // namespace vorn

#endif // CORELIB___VORN_ABS_TIME__HPP
