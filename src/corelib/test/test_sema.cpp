/*
 * Covers the counting semaphore, the calculation of end times for its timed waits, and the
 * condition variable with both mutex kinds. Semaphore counts are checked by draining the units
 * without waiting, which also empties the semaphore for the next step. Condition-variable misuse
 * is compared by error code, and ownership of a recursive mutex is probed from a second thread.
 * Where threads must meet, the tests use atomic flags or a predicate guarded by the waiters'
 * mutex, so the results do not hang on exact timing.
 */
#include <corelib/vornmtx.hpp>
#include <corelib/vorntime.hpp>

#include "lock_test_util.hpp"
#include "vorn_abs_time.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <limits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

using vorn_test::Failure;
using vorn_test::SecondsSince;
using vorn_test::TClock;

// The code of the condition-variable exception raised by `func`, -1 if none.
int CondFailure(const std::function<void()>& func)
{
    try {
        func();
    }
    catch (CConditionVariableException& ex) {
        // Checked here once for every failure that the tests provoke through this helper.
        // Exceptions of other types are not caught and reach the caller.
        EXPECT_EQ(eDiag_Error, ex.GetSeverity());
        return ex.GetErrCode();
    }
    return -1;
}

// Units left in `sem`, taken without waiting.
unsigned int Drain(CSemaphore& sem)
{
    unsigned int n = 0;
    // Each success takes one unit for good, so the loop ends and leaves the count at 0. The number
    // is exact only while no other thread posts or waits.
    while (sem.TryWait()) {
        ++n;
    }
    return n;
}

const CDeadline kForever = CDeadline(CTimeout(CTimeout::eInfinity));

} // namespace


TEST(Semaphore, ConstructionChecksCounts)
{
    // A maximum of zero is refused even though the initial count does not exceed it.
    EXPECT_EQ("CSemaphore::CSemaphore() - max_count passed zero",
              Failure([] { CSemaphore sem(0, 0); }));
    EXPECT_EQ("CSemaphore::CSemaphore() - init_count greater than max_count",
              Failure([] { CSemaphore sem(2, 1); }));
    CSemaphore sem(3, 5);
    // Three units come out, not five: the maximum only limits later posts.
    EXPECT_EQ(3u, Drain(sem));
}

TEST(Semaphore, TakeWithoutWaiting)
{
    CSemaphore sem(1, 1);
    TClock::time_point start = TClock::now();
    // Takes the only unit, so each try after it must fail at once, however the zero timeout is
    // expressed.
    EXPECT_TRUE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait(0, 0));
    EXPECT_FALSE(sem.TryWait(CTimeout(CTimeout::eZero)));
    EXPECT_LT(SecondsSince(start), 0.5);
    // A default timeout is refused by the conversion.
    EXPECT_THROW(sem.TryWait(CTimeout()), CTimeException);
}

TEST(Semaphore, PostBeyondMaximumIsRefusedWhole)
{
    CSemaphore sem(1, 2);
    // 1 + 2 would exceed the maximum of 2. The request is refused whole and the count stays at 1,
    // so the Post(1) below still fits.
    EXPECT_EQ("CSemaphore::Post() - attempt to exceed max_count",
              Failure([&] { sem.Post(2); }));
    sem.Post(0);
    sem.Post(1);
    EXPECT_EQ("CSemaphore::Post() - attempt to exceed max_count",
              Failure([&] { sem.Post(1); }));
    sem.Post(0);                                // nothing, even when full
    EXPECT_EQ(2u, Drain(sem));

    // The sum would wrap around 32 bits.
    CSemaphore big(1, UINT_MAX);
    // 1 + UINT_MAX wraps around to 0, which a plain comparison of the sum with the maximum would
    // accept. The count must still be 1 afterwards.
    EXPECT_EQ("CSemaphore::Post() - attempt to exceed max_count",
              Failure([&] { big.Post(UINT_MAX); }));
    EXPECT_EQ(1u, Drain(big));
}

TEST(Semaphore, TimedWaitExpiresOrIsServed)
{
    CSemaphore sem(0, 1);
    TClock::time_point start = TClock::now();
    // The two-number form takes nanoseconds and CTimeout takes microseconds, so both waits last
    // 0.05 s.
    EXPECT_FALSE(sem.TryWait(0, 50000000));
    EXPECT_GE(SecondsSince(start), 0.045);
    start = TClock::now();
    EXPECT_FALSE(sem.TryWait(CTimeout(0, 50000)));
    EXPECT_GE(SecondsSince(start), 0.045);

    // Huge timeouts: the end time is clamped instead of wrapping into the
    // past, so these wait for the post rather than failing at once.
    struct STimed {
        // Lets lambdas of different types share one table; the untimed Wait() returns nothing, so
        // its entry reports true itself.
        std::function<bool(void)> wait;
    } cases[] = {
        { [&] { return sem.TryWait(UINT_MAX, 999999999); } },
        { [&] { return sem.TryWait(30, 0); } },
        { [&] { return sem.TryWait(CTimeout(CTimeout::eInfinity)); } },
        { [&] { sem.Wait(); return true; } },
    };
    for (size_t i = 0;  i < sizeof(cases) / sizeof(cases[0]);  ++i) {
        std::atomic<bool> result(false);
        std::thread waiter([&] { result = cases[i].wait(); });
        // The post may come before or after the waiter starts to wait, and it must be served in
        // both cases.
        sem.Post(1);
        waiter.join();
        EXPECT_TRUE(result.load()) << "case " << i;
        // The waiter has consumed the unit, so the semaphore, whose maximum is 1, can take the
        // post of the next case.
        EXPECT_EQ(0u, Drain(sem)) << "case " << i;
    }
}

// Timed waits compute their end in 64 bits: after the largest 32-bit time
// (January 2038) the end must still lie in the future.
TEST(Semaphore, EndTimeAfter2038)
{
    // Carries are the point here. In the third row 500000000 + 999999999 nanoseconds give one
    // extra second and 499999999; in the fourth 999999999 + 4000000000 give 4 seconds and
    // 999999999. The last row exceeds time_t, so the end is clamped to the largest value and the
    // function returns false.
    struct {
        time_t sec; long nsec; unsigned int add_sec, add_nsec;
        time_t want_sec; long want_nsec; bool fits;
    } cases[] = {
        { 0x80000000LL, 0, 1, 0,                 0x80000001LL, 0, true },
        { 0x7FFFFFFFLL, 999999999, 0, 1,         0x80000000LL, 0, true },
        { 0x7FFFFFFFLL, 500000000, UINT_MAX, 999999999,
          0x7FFFFFFFLL + UINT_MAX + 1, 499999999, true },
        { 1000, 999999999, 0, 4000000000u,       1004, 999999999, true },
        { std::numeric_limits<time_t>::max() - 1, 0, 2, 0,
          std::numeric_limits<time_t>::max(), 999999999, false },
    };
    for (size_t i = 0;  i < sizeof(cases) / sizeof(cases[0]);  ++i) {
        timespec end;
        EXPECT_EQ(cases[i].fits,
                  impl::AddToTime(cases[i].sec, cases[i].nsec, cases[i].add_sec,
                                  cases[i].add_nsec, end)) << i;
        // The end time is compared even where the sum does not fit, because the clamped value must
        // be filled in then too.
        EXPECT_EQ(cases[i].want_sec, end.tv_sec) << i;
        EXPECT_EQ(cases[i].want_nsec, end.tv_nsec) << i;
    }
}

TEST(Semaphore, PostWakesOneWaiterPerUnit)
{
    CSemaphore sem(0, 10);
    std::atomic<int> done(0);
    std::vector<std::thread> waiters;
    for (int i = 0;  i < 3;  ++i) {
        waiters.emplace_back([&] {
            sem.Wait();
            ++done;
        });
    }
    // Two units for three waiters: two get through and the third stays blocked until the second
    // post.
    sem.Post(2);
    while (done < 2) {
        std::this_thread::yield();
    }
    // Each unit was taken exactly once.
    EXPECT_FALSE(sem.TryWait());
    EXPECT_EQ(2, done.load());
    sem.Post(1);
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(3, done.load());
    EXPECT_EQ(0u, Drain(sem));
}

TEST(Semaphore, ProducersAndConsumers)
{
    CSemaphore sem(0, 4);
    // `space` counts free slots and `sem` filled ones. Taking a slot before posting keeps `sem`
    // within its maximum of 4, beyond which Post would throw.
    CSemaphore space(4, 4);
    std::atomic<int> consumed(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 4;  ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0;  i < 500;  ++i) {
                // Threads 0 and 2 produce, 1 and 3 consume, 500 rounds each, which makes 1000
                // units in total.
                if (t % 2 == 0) {
                    space.Wait();
                    sem.Post(1);
                } else {
                    // The limit turns a lost unit into a wrong final count instead of a test that
                    // never ends.
                    if ( !sem.TryWait(30, 0) ) {
                        return;
                    }
                    ++consumed;
                    space.Post(1);
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(1000, consumed.load());
    EXPECT_EQ(0u, Drain(sem));
    // All slots are free again, so each unit produced was also consumed and its slot returned.
    EXPECT_EQ(4u, Drain(space));
}


TEST(ConditionVariable, ErrCodeStrings)
{
    EXPECT_TRUE(CConditionVariable::IsSupported());
    struct {
        CConditionVariableException::EErrCode code;
        const char*                           text;
    } cases[] = {
        { CConditionVariableException::eInvalidValue,   "eInvalidValue"   },
        { CConditionVariableException::eMutexLockCount, "eMutexLockCount" },
        { CConditionVariableException::eMutexOwner,     "eMutexOwner"     },
        { CConditionVariableException::eMutexDifferent, "eMutexDifferent" },
        { CConditionVariableException::eUnsupported,    "eUnsupported"    },
    };
    for (const auto& c : cases) {
        CConditionVariableException ex(DIAG_COMPILE_INFO, 0, c.code, "x");
        EXPECT_STREQ(c.text, ex.GetErrCodeString());
        EXPECT_STREQ("CConditionVariableException", ex.GetType());
    }
}

TEST(ConditionVariable, RecursiveMutexMustBeHeldOnce)
{
    CConditionVariable cond;
    CMutex mutex;
    mutex.Lock();
    // The second level is what the wait must reject, because giving up one level would leave the
    // mutex locked for everybody else.
    mutex.Lock();
    EXPECT_EQ(CConditionVariableException::eMutexLockCount,
              CondFailure([&] {
                  cond.WaitForSignal(mutex, CDeadline(0, 0));
              }));
    // Still held twice.
    mutex.Unlock();
    bool other = true;
    // Tried from another thread, since the owner of a recursive mutex would simply get one more
    // level.
    std::thread([&] { other = mutex.TryLock(); }).join();
    EXPECT_FALSE(other);
    mutex.Unlock();

    // Held once, but by somebody else.
    std::atomic<bool> held(false), release(false);
    std::thread owner([&] {
        mutex.Lock();
        held = true;
        while ( !release ) {
            std::this_thread::yield();
        }
        mutex.Unlock();
    });
    while ( !held ) {
        std::this_thread::yield();
    }
    // A foreign owner shows up as an exception of the mutex and not of the condition variable, so
    // CondFailure would not catch it.
    EXPECT_THROW(cond.WaitForSignal(mutex, CDeadline(0, 0)), CMutexException);
    release = true;
    owner.join();
}

TEST(ConditionVariable, ExpiredDeadlineReturnsPromptlyWithMutexHeld)
{
    CConditionVariable cond;
    CMutex mutex;
    CFastMutex fast;
    TClock::time_point start = TClock::now();

    mutex.Lock();
    EXPECT_FALSE(cond.WaitForSignal(mutex, CDeadline(0, 0)));
    // Held exactly once by this thread again.
    bool other = true;
    std::thread([&] { other = mutex.TryLock(); }).join();
    EXPECT_FALSE(other);
    mutex.Unlock();
    // Locks and unlocks in the same thread, because the mutex belongs to the thread that took it.
    // Success shows that one Unlock was enough and the wait added no extra level.
    std::thread([&] {
        other = mutex.TryLock();
        if (other) {
            mutex.Unlock();
        }
    }).join();
    EXPECT_TRUE(other);

    fast.Lock();
    EXPECT_FALSE(cond.WaitForSignal(fast, CDeadline(0, 0)));
    EXPECT_FALSE(cond.WaitForSignal(fast, CDeadline(0, 20000000)));
    // The fast mutex is not recursive, so a failed try even from this thread shows that it is held
    // again after both waits.
    EXPECT_FALSE(fast.TryLock());
    fast.Unlock();
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(ConditionVariable, SignalsWakeWaiters)
{
    CConditionVariable cond;
    CMutex mutex;
    CFastMutex fast;
    int ready = 0;                 // guarded by the mutex of its waiters
    std::atomic<int> woken(0);

    // SignalSome with a fast mutex.
    std::thread waiter([&] {
        CFastMutexGuard guard(fast);
        // The condition is tested in a loop, since a wait may return without `ready` having been
        // set.
        while (ready == 0) {
            if ( !cond.WaitForSignal(fast, CDeadline(30, 0)) ) {
                // Leaves without counting itself, so a lost signal fails the check on `woken`
                // instead of blocking the join forever.
                return;
            }
        }
        ++woken;
    });
    {
        CFastMutexGuard guard(fast);
        // Set under the waiter's mutex: the waiter either sees 1 before it waits or is already
        // waiting when the signal comes, so the signal cannot be missed.
        ready = 1;
    }
    cond.SignalSome();
    waiter.join();
    EXPECT_EQ(1, woken.load());

    // SignalAll with a recursive mutex.
    ready = 0;
    woken = 0;
    std::vector<std::thread> waiters;
    for (int i = 0;  i < 3;  ++i) {
        waiters.emplace_back([&] {
            CMutexGuard guard(mutex);
            while (ready == 0) {
                // The result can be ignored because this deadline never expires; `ready` alone
                // decides when the loop ends.
                cond.WaitForSignal(mutex, kForever);
            }
            ++woken;
        });
    }
    {
        CMutexGuard guard(mutex);
        ready = 1;
    }
    // One call has to release all three waiters, since no further signal follows.
    cond.SignalAll();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(3, woken.load());
}

TEST(ConditionVariable, DifferentMutexesAreDetected)
{
    CConditionVariable cond;
    CFastMutex mutex_a;
    CFastMutex mutex_b;
    bool done = false;             // guarded by mutex_a
    std::atomic<bool> started(false);
    // -2 means that the waiter has not reported yet; CondFailure itself gives -1 when nothing was
    // thrown.
    std::atomic<int> waiter_failure(-2);

    std::thread waiter([&] {
        waiter_failure = CondFailure([&] {
            CFastMutexGuard guard(mutex_a);
            // Set while mutex_a is held, so once the flag is seen, getting mutex_a means that the
            // waiter has let go of it inside its wait.
            started = true;
            while ( !done ) {
                cond.WaitForSignal(mutex_a, CDeadline(30, 0));
            }
        });
    });
    while ( !started ) {
        std::this_thread::yield();
    }
    // The waiter releases mutex_a only inside its wait.
    mutex_a.Lock();
    mutex_a.Unlock();

    mutex_b.Lock();
    // Waits with a second mutex while the waiter is still attached to the first, which is the
    // mismatch to be detected.
    int main_failure = CondFailure([&] {
        cond.WaitForSignal(mutex_b, CDeadline(0, 0));
    });
    mutex_b.Unlock();
    {
        CFastMutexGuard guard(mutex_a);
        done = true;
    }
    // Wakes the waiter, which finds `done` set and leaves, unless an exception has already ended
    // its loop.
    cond.SignalAll();
    waiter.join();
    // Either thread may be the one that notices the mismatch, so one report from either side is
    // enough.
    EXPECT_TRUE(main_failure == CConditionVariableException::eMutexDifferent
                ||  waiter_failure == CConditionVariableException::eMutexDifferent)
        << main_failure << " " << waiter_failure;

    // Once the waiters are gone, another mutex is fine.
    mutex_b.Lock();
    // Reaching the deadline with a plain false shows that the condition variable is no longer tied
    // to mutex_a.
    EXPECT_FALSE(cond.WaitForSignal(mutex_b, CDeadline(0, 0)));
    mutex_b.Unlock();
}
