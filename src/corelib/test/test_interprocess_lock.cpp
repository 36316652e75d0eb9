// Named locks between processes (forked children) and between the threads
// of one process; every wait bounded.

#include <corelib/interprocess_lock.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vornfile.hpp>

#include "child_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn;
using vorn_test::CTempDirTest;
using vorn_test::CSignalPipe;
typedef CInterProcessLockException E;

template <class TFunc>
static int s_LockError(TFunc func)
{
    try {
        func();
    } catch (const CInterProcessLockException& e) {
        return e.GetErrCode();
    }
    return -1;
}

static long s_MsSince(std::chrono::steady_clock::time_point t)
{
    return (long) std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t).count();
}

class IPLock : public CTempDirTest
{
protected:
    // A child that holds `name` until told, or at most `hold_ms`
    pid_t HoldInChild(const std::string& name, CSignalPipe& locked,
                      CSignalPipe& release, int hold_ms)
    {
        return vorn_test::StartChild([&, name, hold_ms] {
            CInterProcessLock lock(name);
            lock.Lock();
            locked.Notify();
            release.Wait(hold_ms);
            lock.Unlock();
            return 0;
        });
    }
};

TEST_F(IPLock, Names)
{
    EXPECT_EQ("/var/tmp/plain", CInterProcessLock("plain").GetSystemName());
    EXPECT_EQ(Path("x"), CInterProcessLock(Path("x")).GetSystemName());
    for (const std::string& bad : { std::string(""), std::string("a/b"),
                                    "/" + std::string(5000, 'n') }) {
        try {
            CInterProcessLock lock(bad);
            ADD_FAILURE() << "accepted '" << bad.substr(0, 10) << "'";
        } catch (const CInterProcessLockException& e) {
            EXPECT_EQ(E::eBadLockName, e.GetErrCode());
            EXPECT_STREQ("eInvalid", e.GetErrCodeString());
        }
    }
    EXPECT_EQ(E::eCreateError,
              s_LockError([&] { CInterProcessLock(Path("no/dir/l")).Lock(); }));
}

TEST_F(IPLock, CountsAndSecondObjects)
{
    std::string name = Path("l");
    CInterProcessLock a(name), b(name);
    a.Lock();
    a.Lock();
    EXPECT_TRUE(a.TryLock());   // a third level
    EXPECT_EQ(E::eMultipleLocks, s_LockError([&] { b.Lock(); }));
    EXPECT_FALSE(b.TryLock());
    a.Unlock();
    a.Unlock();
    EXPECT_EQ(1, vorn_test::RunInChild([&] { return CInterProcessLock(name).TryLock() ? 0 : 1; }));
    a.Unlock();
    EXPECT_EQ(0, vorn_test::RunInChild([&] { return CInterProcessLock(name).TryLock() ? 0 : 1; }));
    EXPECT_EQ(E::eNotLocked, s_LockError([&] { a.Unlock(); }));

    // Remove while held twice: one level goes, the file goes, the lock stays
    a.Lock();
    a.Lock();
    a.Remove();
    EXPECT_FALSE(CFile(name).Exists());
    EXPECT_EQ(E::eMultipleLocks, s_LockError([&] { b.Lock(); }));
    a.Unlock();
    {
        CInterProcessLockGuard guard(b);
        EXPECT_FALSE(a.TryLock());
    }
    EXPECT_TRUE(a.TryLock());
}

TEST_F(IPLock, TimeoutsAgainstAnotherProcess)
{
    std::string name = Path("t");
    CSignalPipe locked, release;
    pid_t child = HoldInChild(name, locked, release, 5000);
    ASSERT_TRUE(locked.Wait());
    CInterProcessLock lock(name);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(E::eLockTimeout,
              s_LockError([&] { lock.Lock(CTimeout(0, 300000)); }));
    EXPECT_GE(s_MsSince(start), 290);
    // too short a time-out for a step: one try, a lock error
    EXPECT_EQ(E::eLockError, s_LockError([&] { lock.Lock(CTimeout(0, 3000)); }));
    EXPECT_EQ(E::eLockError, s_LockError([&] { lock.Lock(CTimeout(0, 300000),
                                                          CTimeout(0, 0)); }));
    EXPECT_FALSE(lock.TryLock());
    release.Notify();
    EXPECT_EQ(0, vorn_test::WaitChild(child));
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST_F(IPLock, SuccessOnTheFinalTryIsKept)
{
    std::string name = Path("f");
    CSignalPipe locked, release;
    pid_t child = HoldInChild(name, locked, release, 500);
    ASSERT_TRUE(locked.Wait());
    // tries at 0 and at 1000 ms only; the holder lets go at about 500 ms
    CInterProcessLock lock(name);
    EXPECT_EQ(-1, s_LockError([&] { lock.Lock(CTimeout(1, 0), CTimeout(1, 0)); }));
    EXPECT_EQ(1, vorn_test::RunInChild([&] { return CInterProcessLock(name).TryLock() ? 0 : 1; }));
    lock.Unlock();
    EXPECT_EQ(0, vorn_test::WaitChild(child));
}

TEST_F(IPLock, UnlimitedWaitSleepsAndLeavesOtherLocksFree)
{
    std::string n1 = Path("n1"), n2 = Path("n2");
    CSignalPipe locked, release;
    pid_t child = HoldInChild(n2, locked, release, 3000);
    ASSERT_TRUE(locked.Wait());

    CInterProcessLock l1(n1);
    l1.Lock();
    std::atomic<bool> got(false);
    std::thread waiter([&] {
        CInterProcessLock l2(n2);
        l2.Lock();                       // without limit
        got = true;
        l2.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // the waiting thread neither blocks other locks of the process ...
    auto start = std::chrono::steady_clock::now();
    l1.Unlock();
    EXPECT_LT(s_MsSince(start), 500);
    EXPECT_TRUE(l1.TryLock());
    l1.Unlock();
    // ... nor burns a core
    double user0, sys0, user1, sys1;
    GetCurrentProcessTimes(&user0, &sys0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    GetCurrentProcessTimes(&user1, &sys1);
    EXPECT_LT((user1 - user0) + (sys1 - sys0), 0.2);
    EXPECT_FALSE(got);
    // a second object of the name is refused at once while it waits
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(E::eMultipleLocks, s_LockError([&] { CInterProcessLock(n2).Lock(CTimeout(1, 0)); }));
    EXPECT_LT(s_MsSince(start), 500);

    release.Notify();
    EXPECT_EQ(0, vorn_test::WaitChild(child));
    waiter.join();
    EXPECT_TRUE(got);
}

TEST_F(IPLock, CrossedWaitsResolve)
{
    // This process holds A and waits without limit for B; the child holds
    // B and wants A.  Another thread here lets A go, so both finish.
    std::string a = Path("A"), b = Path("B");
    CSignalPipe child_has_b, parent_has_a;
    pid_t child = vorn_test::StartChild([&] {
        CInterProcessLock lb(b);
        lb.Lock();
        child_has_b.Notify();
        parent_has_a.Wait();
        CInterProcessLock la(a);
        la.Lock(CTimeout(4, 0));
        la.Unlock();
        lb.Unlock();
        return 0;
    });
    ASSERT_TRUE(child_has_b.Wait());
    CInterProcessLock la(a);
    la.Lock();
    parent_has_a.Notify();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        la.Unlock();
    });
    CInterProcessLock lb(b);
    auto start = std::chrono::steady_clock::now();
    lb.Lock();
    EXPECT_LT(s_MsSince(start), 3000);
    lb.Unlock();
    releaser.join();
    EXPECT_EQ(0, vorn_test::WaitChild(child));
}
