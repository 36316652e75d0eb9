// Machine and process information, sleeping, memory advice, and the
// resource limits with their exit report (in forked children).

#include <corelib/vorn_system.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vorntime.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vorn;

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the sanitizer and Clang answers through __has_feature; both lead to the
// same name.
#  define VORN_TEST_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define VORN_TEST_ASAN 1
#  endif
#endif
#if defined(__SANITIZE_THREAD__)
#  define VORN_TEST_TSAN 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define VORN_TEST_TSAN 1
#  endif
#endif

// The thread sanitizer runs threads of its own and cannot live under
// address-space or CPU limits
#ifdef VORN_TEST_TSAN
#  define VORN_SKIP_UNDER_TSAN() GTEST_SKIP() << "not under the thread sanitizer"
#else
// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in the test
// body, ahead of the work to be skipped.
#  define VORN_SKIP_UNDER_TSAN() (void) 0
#endif

TEST(SystemInfo, Basics)
{
    EXPECT_GE(GetCpuCount(), 1u);
    unsigned long page = GetVirtualMemoryPageSize();
    EXPECT_EQ((unsigned long) sysconf(_SC_PAGESIZE), page);
    EXPECT_EQ(page, GetVirtualMemoryAllocationGranularity());
    EXPECT_GT(GetPhysicalMemorySize(), 0u);

    std::uint64_t total = 0, resident = 0;
    EXPECT_TRUE(GetMemoryUsage(&total, &resident, 0));
    EXPECT_GT(total, 0u);
    EXPECT_EQ(0u, total % page);

    double user = -1, sys = -1;
    EXPECT_TRUE(GetCurrentProcessTimes(&user, &sys));
    EXPECT_GE(user, 0.0);
    EXPECT_GE(sys, 0.0);
    EXPECT_TRUE(GetCurrentProcessTimes(0, 0));

    int soft = 0, hard = 0;
    int before = GetProcessFDCount(&soft, &hard);
    EXPECT_GE(before, 3);
    // One more descriptor must raise the count by exactly one, so nothing else in the process may
    // open or close any in between.
    int fd = dup(0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(before + 1, GetProcessFDCount());
    close(fd);
    struct rlimit rl;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &rl));
    // The limit may be RLIM_INFINITY or otherwise too large for an int, in which case INT_MAX is
    // expected.
    EXPECT_EQ(rl.rlim_cur > INT_MAX ? INT_MAX : (int) rl.rlim_cur, soft);

    EXPECT_FALSE(IsSuppressedDebugSystemMessageBox());
    EXPECT_FALSE(GetProcessUserName().empty());
}

TEST(SystemInfo, ThreadCount)
{
    VORN_SKIP_UNDER_TSAN();
    int base = GetProcessThreadCount();
    ASSERT_GE(base, 1);
    std::atomic<bool> stop(false);
    std::thread t([&] { while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    // Does not leave the test on failure: the thread must still be stopped and joined, as
    // destroying a joinable std::thread ends the program.
    EXPECT_EQ(base + 1, GetProcessThreadCount());
    stop = true;
    t.join();
}

TEST(SystemInfo, SingleThreadedChildCountsOne)
{
    VORN_SKIP_UNDER_TSAN();
    // A forked child has just the thread that called fork, whatever the parent was running. The
    // result travels in the exit code.
    EXPECT_EXIT({ _exit(GetProcessThreadCount() == 1 ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}

TEST(SystemAdvise, NullAndBadAdvice)
{
    vorn_test::CDiagCapture capture;
    EXPECT_FALSE(MemoryAdvise(0, 10, eAdviseSequential));
    EXPECT_EQ(CVornError::eBadAddress, CVornError::GetLast()->Code());
    capture.ExpectOne(eDiag_Error, 105, 11, "Memory address is not specified");

    size_t page = GetVirtualMemoryPageSize();
    void* p = mmap(0, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, p);
    EXPECT_TRUE(MemoryAdvise(p, page, eAdviseSequential));
    EXPECT_TRUE(MemoryAdvise(p, page, eAdviseDontFork));
    // An unknown advice value fails without posting a message, so the count stays at the one from
    // the null address.
    EXPECT_FALSE(MemoryAdvise(p, page, (EMemoryAdvise) 9));
    EXPECT_EQ(1u, capture.Posted().size());
    // a misaligned address is refused by the system
    EXPECT_FALSE(MemoryAdvise((char*) p + 1, 1, eAdviseNormal));
    EXPECT_EQ(EINVAL, CVornError::GetLast()->Native());
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(13, capture.Posted()[1].err_subcode);
    munmap(p, page);
}

// A real handler is needed even though it does nothing: the default action of SIGUSR1 ends the
// process, and an ignored signal would not interrupt a sleep.
static void s_Nothing(int) {}

TEST(SystemSleep, ResumeOrInterrupt)
{
    struct sigaction sa = {}, old;
    sa.sa_handler = s_Nothing;
    ASSERT_EQ(0, sigaction(SIGUSR1, &sa, &old));
    pthread_t self = pthread_self();
    for (EInterruptOnSignal mode : { eInterruptSleep, eResumeSleep }) {
        // The signal arrives about 30 ms into a 300 ms sleep. An interrupted sleep ends well
        // before 250 ms; a resumed one has to use up the remaining time, with 5 ms of tolerance.
        std::thread poke([self] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pthread_kill(self, SIGUSR1);
        });
        auto start = std::chrono::steady_clock::now();
        SleepMilliSec(300, mode);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start).count();
        poke.join();
        if (mode == eInterruptSleep)
            EXPECT_LT(ms, 250) << "interrupted sleep";
        else
            EXPECT_GE(ms, 295) << "resumed sleep";
    }
    sigaction(SIGUSR1, &old, 0);
}

TEST(SystemLimits, SettersInChild)
{
    // The second argument is added to the first for the hard limit: 60 + 5 = 65. Repeating 60 with
    // 9 leaves it at 65, not 69. Failed checks in a child do not reach the parent, so they are
    // folded into its exit code.
    vorn_test::FreshProcessDeathTests();
    // a fresh process: 0 equals the stored limit and installs nothing
    EXPECT_EXIT({
        bool ok = SetMemoryLimit(0);
        struct rlimit rl;
        getrlimit(RLIMIT_AS, &rl);
        ok = ok && rl.rlim_cur == RLIM_INFINITY;
        ok = ok && SetCpuTimeLimit(60u, 5u);
        getrlimit(RLIMIT_CPU, &rl);
        ok = ok && rl.rlim_cur == 60 && rl.rlim_max == 65;
        ok = ok && SetCpuTimeLimit(60u, 9u);   // same seconds: nothing done
        getrlimit(RLIMIT_CPU, &rl);
        ok = ok && rl.rlim_max == 65;
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// Writes to stderr because EXPECT_EXIT matches its pattern against the child's stderr. The
// parameter is printed as a C string, so it must point to one.
static void s_Report(ELimitsExitCode code, std::uint64_t limit, const CTime&,
                     void* param)
{
    fprintf(stderr, "report code=%d limit=%llu param=%s\n", (int) code,
            (unsigned long long) limit, (const char*) param);
}

static void s_OtherReport(ELimitsExitCode, std::uint64_t, const CTime&, void*)
{
    fprintf(stderr, "the second handler\n");
}

// The limit counts processor time, so the loop has to compute rather than sleep; volatile keeps
// the increments from being optimized away.
static void s_BurnCpu(void)
{
    volatile unsigned long x = 0;
    for (;;) ++x;
}

TEST(SystemLimits, CpuLimitReport)
{
    VORN_SKIP_UNDER_TSAN();
    vorn_test::FreshProcessDeathTests();
    // The soft limit is 1 second and the hard one 6, which leaves time to write the report and
    // exit with 255 instead of being killed.
    EXPECT_EXIT({
        SetCpuTimeLimit(1u, 5u);
        s_BurnCpu();
    }, ::testing::ExitedWithCode(255),
       "CPU time limit exceeded \\(1 sec\\)(.|\n)*user CPU time(.|\n)*"
       "Program's time: (.|\n)*start limit - (.|\n)*termination - (.|\n)*"
       "execution   - 00:00:0[0-9]");
    // a handler replaces the report; a later setter's handler is ignored
    EXPECT_EXIT({
        SetCpuTimeLimit(1u, 5u, s_Report, (void*) "P");
        SetMemoryLimitSoft(1u << 30, s_OtherReport, 0);
        s_BurnCpu();
    }, ::testing::ExitedWithCode(255), "report code=2 limit=1 param=P");
}

TEST(SystemLimits, NormalExitWritesNoReport)
{
    vorn_test::FreshProcessDeathTests();
    // exit() runs the registered exit handlers, which _exit() would skip, and the pattern demands
    // an empty stderr. Any call of s_OtherReport would therefore fail the test.
    EXPECT_EXIT({
        SetCpuTimeLimit(100u, 5u, s_OtherReport, 0);
        exit(3);
    }, ::testing::ExitedWithCode(3), "^$");
}

#if !defined(VORN_TEST_ASAN)
// The address-space limit cannot coexist with the sanitizer's shadow memory
TEST(SystemLimits, MemoryLimitReport)
{
    VORN_SKIP_UNDER_TSAN();
    vorn_test::FreshProcessDeathTests();
    // The limit is 512 * 1048576 = 536870912 bytes. The blocks are kept and take 64 MiB each, so
    // the eighth at the latest cannot fit beside the program itself. Exit code 7 marks a refused
    // limit.
    EXPECT_EXIT({
        if (!SetMemoryLimit(512u << 20))
            _exit(7);
        std::vector<char*> blocks;
        for (;;)
            blocks.push_back(new char[64u << 20]);
    }, ::testing::ExitedWithCode(255),
       "Memory heap limit exceeded in allocating memory by operator new "
       "\\(536870912 bytes\\)(.|\n)*Program's time: (.|\n)*execution   - ");
    // The heap limit sets both the soft and hard values of RLIMIT_DATA, here 900 MiB, while the
    // hard memory limit appears as the maximum of RLIMIT_AS.
    EXPECT_EXIT({
        bool ok = SetMemoryLimitHard(1u << 30) && SetHeapLimit(900u << 20);
        struct rlimit rl;
        getrlimit(RLIMIT_DATA, &rl);
        ok = ok && rl.rlim_cur == (900u << 20) && rl.rlim_max == (900u << 20);
        getrlimit(RLIMIT_AS, &rl);
        ok = ok && rl.rlim_max == (1u << 30);
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}
#endif
