#ifndef CORELIB_TEST___TEST_TIME_TZ__HPP
#define CORELIB_TEST___TEST_TIME_TZ__HPP

// Shared helpers of the time tests: a scoped time zone and a check of the
// code and message of a CTimeException.

#include <corelib/vorntime.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

/// Sets TZ for its lifetime and restores the previous value.
class CScopedTZ
{
public:
    explicit CScopedTZ(const char* tz)
    {
        const char* old = getenv("TZ");
        m_HadOld = old != nullptr;
        if (m_HadOld) {
            m_Old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~CScopedTZ()
    {
        if (m_HadOld) {
            setenv("TZ", m_Old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
private:
    bool        m_HadOld;
    std::string m_Old;
};

/// `stmt` must throw CTimeException with `code` and exactly `msg`.
#define EXPECT_TIME_ERROR(stmt, code, msg)                                   \
    do {                                                                     \
        try {                                                                \
            stmt;                                                            \
            ADD_FAILURE() << "no exception from: " #stmt;                    \
        }                                                                    \
        catch (const vorn::CTimeException& e_) {                            \
            EXPECT_EQ(vorn::CTimeException::code, e_.GetErrCode()) << #stmt; \
            EXPECT_EQ(std::string(msg), e_.GetMsg()) << #stmt;               \
        }                                                                    \
    } while (0)

#endif // CORELIB_TEST___TEST_TIME_TZ__HPP
