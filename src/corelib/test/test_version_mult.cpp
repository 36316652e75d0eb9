// The check time-out multiplier is read once per process, so each case
// runs in a death-test child of its own.
#include <corelib/version.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

static void s_CheckMult(const char* value, double expected)
{
    if (value) setenv("VORN_CHECK_TIMEOUT_MULT", value, 1);
    else       unsetenv("VORN_CHECK_TIMEOUT_MULT");
    bool ok = VORN_GetCheckTimeoutMult() == expected;
    setenv("VORN_CHECK_TIMEOUT_MULT", "9", 1);
    ok = ok  &&  VORN_GetCheckTimeoutMult() == expected;   // kept
    _exit(ok ? 0 : 1);
}

TEST(CheckTimeoutMult, FirstAnswerKept)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct { const char* value; double expected; } cases[] = {
        {nullptr, 1.0}, {"0", 1.0}, {"-2", 1.0}, {"abc", 1.0}, {"2.5", 2.5},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(s_CheckMult(c.value, c.expected),
                    ::testing::ExitedWithCode(0), "") << (c.value ? c.value : "unset");
    }
}
