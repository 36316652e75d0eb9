#ifndef CORELIB_TEST___LOCK_TEST_UTIL__HPP
#define CORELIB_TEST___LOCK_TEST_UTIL__HPP

// Shared by the lock tests: timing and the validation failures of misuse.

#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace vorn_test {

typedef std::chrono::steady_clock TClock;

inline double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The message of the validation failure raised by `func`, "" if none.
inline std::string Failure(const std::function<void()>& func)
{
    try {
        func();
    }
    catch (vorn::CCoreException& ex) {
        EXPECT_EQ(vorn::CCoreException::eCore, ex.GetErrCode());
        EXPECT_EQ(vorn::eDiag_Error, ex.GetSeverity());
        return ex.GetMsg();
    }
    return std::string();
}

} // namespace vorn_test

#endif
