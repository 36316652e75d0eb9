/*
 * Exercises the mutexes, the spin lock and the guards: static initialisation, ownership and
 * recursion, error reports and counting under contention. The recursive SSystemMutex is built on a
 * fast mutex, m_FastMutex, and adds m_Count and m_Owner, which the tests read directly to follow
 * each lock and unlock. Misuse through a direct call throws, while the destructors of CGuard and
 * CMutex turn the same errors into diagnostics, read back through CDiagCapture. RunInThread
 * performs a step on a second thread and joins it, so results can be read right afterwards.
 */
#include <corelib/vornmtx.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vorn;

// Static mutexes defined *after* an object whose constructor uses them: in
// one translation unit dynamic initialisation runs in definition order, so
// this only works when the mutexes are complete from static data.
namespace {
extern SSystemFastMutex s_LateFastMutex;
extern SSystemMutex     s_LateMutex;

// Locks both mutexes from a constructor and leaves the verdict in ok for a test to read once main
// is running.
struct SEarlyUser {
    bool ok = false;
    SEarlyUser()
    {
        s_LateFastMutex.Lock();
        // The fast mutex is not recursive, so this must fail while the lock is held. Success would
        // mean that Lock had no effect.
        bool busy = !s_LateFastMutex.TryLock();
        s_LateFastMutex.Unlock();
        s_LateMutex.Lock();
        // A second lock by the same thread hangs unless recursion already works at this point.
        s_LateMutex.Lock();
        s_LateMutex.Unlock();
        s_LateMutex.Unlock();
        ok = busy;
    }
};
// Has to stay above the two definitions. Placed below them, it would also pass with mutexes that
// need a constructor to run.
SEarlyUser s_EarlyUser;

DEFINE_CLASS_STATIC_FAST_MUTEX(s_LateFastMutex);
DEFINE_CLASS_STATIC_MUTEX(s_LateMutex);

// An exception leaving func would end the whole process through std::terminate, so callers catch
// what they expect inside func.
template <class TFunc>
void RunInThread(TFunc func)
{
    std::thread t(func);
    t.join();
}

// Turns the outcome of a call into text that a test can compare. Wrong initialisation or
// destruction is reported as CCoreException, not CMutexException, and the fixed strings for the
// other outcomes match none of the expected messages, so a missing throw fails the comparison.
std::string CoreMessage(const std::function<void()>& func)
{
    try {
        func();
    }
    catch (CMutexException&) {
        return "CMutexException";
    }
    catch (CCoreException& ex) {
        EXPECT_EQ(CCoreException::eCore, ex.GetErrCode());
        EXPECT_EQ(eDiag_Error, ex.GetSeverity());
        return ex.GetMsg();
    }
    return "no exception";
}
} // namespace


TEST(Mutex, StaticMutexWorksBeforeConstructors)
{
    EXPECT_TRUE(s_EarlyUser.ok);
    DEFINE_STATIC_MUTEX(s_Local);
    CMutexGuard guard(s_Local);
    EXPECT_EQ(1, s_Local.m_Count.load());
}

TEST(Mutex, UninitializedMutexThrows)
{
    SSystemFastMutex fast;
    // Zeroed storage stands for a mutex on which no initialiser has run; the operations listed
    // below must report that instead of using it.
    std::memset((void*)&fast, 0, sizeof(fast));
    SSystemMutex rec;
    std::memset((void*)&rec, 0, sizeof(rec));

    // Destroy takes the initialised state away again, so later use gives the same error as a mutex
    // that was never set up.
    SSystemFastMutex destroyed;
    destroyed.InitializeDynamic();
    destroyed.Destroy();

    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"fast Lock",        [&] { fast.Lock(); }},
        {"fast TryLock",     [&] { fast.TryLock(); }},
        {"fast Unlock",      [&] { fast.Unlock(); }},
        {"fast bookkeeping", [&] { fast.Lock(SSystemFastMutex::eLockBookkeeping); }},
        {"recursive Lock",   [&] { rec.Lock(); }},
        {"recursive TryLock",[&] { rec.TryLock(); }},
        {"recursive Unlock", [&] { rec.Unlock(); }},
        {"destroyed Lock",   [&] { destroyed.Lock(); }},
        {"destroyed Unlock", [&] { destroyed.Unlock(); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        try {
            op.second();
            // Reached when the operation did not throw; the trace set above names which one it
            // was.
            ADD_FAILURE() << "no exception";
        }
        catch (CMutexException& ex) {
            EXPECT_EQ(CMutexException::eUninitialized, ex.GetErrCode());
            EXPECT_STREQ("eUninitialized", ex.GetErrCodeString());
            EXPECT_STREQ("CMutexException", ex.GetType());
            EXPECT_EQ("Mutex uninitialized", ex.GetMsg());
            EXPECT_EQ(eDiag_Error, ex.GetSeverity());
        }
    }
    // The refused calls must not have touched the recursion count.
    EXPECT_EQ(0, rec.m_Count.load());
}

TEST(Mutex, InitializationChecks)
{
    SSystemFastMutex m;
    // InitializeStatic examines the marker and accepts just the unset value, so a local object
    // needs it assigned first.
    m.m_Magic = kMutexMagicUnset;
    m.InitializeStatic();
    EXPECT_TRUE(m.IsInitialized());
    EXPECT_EQ("Double initialization of mutex",
              CoreMessage([&] { m.InitializeStatic(); }));
    m.Destroy();
    EXPECT_FALSE(m.IsInitialized());
    EXPECT_EQ("Destruction of uninitialized mutex",
              CoreMessage([&] { m.Destroy(); }));

    // A marker that is neither unset nor initialised gets a message of its own, distinct from
    // double initialisation, and the refused call leaves the value as it was.
    m.m_Magic = 12345;
    EXPECT_EQ("SSystemFastMutex::m_Magic contains invalid value",
              CoreMessage([&] { m.InitializeStatic(); }));
    EXPECT_EQ(12345, m.m_Magic);
    // A dynamic initialisation does not look at the old marker.
    m.InitializeDynamic();
    EXPECT_TRUE(m.IsInitialized());
    m.Destroy();
}

TEST(Mutex, FastMutexIsNotRecursive)
{
    CFastMutex m;
    m.Lock();
    // TryLock is used because a second Lock by the owning thread would wait for itself.
    EXPECT_FALSE(m.TryLock());
    // Starts as the opposite of the expected result, so a thread body that did not run would be
    // noticed.
    bool other = true;
    RunInThread([&] { other = m.TryLock(); });
    EXPECT_FALSE(other);
    m.Unlock();
    RunInThread([&] {
        other = m.TryLock();
        // The thread that got the lock also gives it back, before it ends.
        if (other) m.Unlock();
    });
    EXPECT_TRUE(other);
}

TEST(Mutex, RecursiveLockCountAndOwner)
{
    CMutex cm;
    SSystemMutex& m = cm;
    // Asks from another thread whether the mutex is free. The calling thread cannot ask for
    // itself, since as owner its own TryLock would succeed. A lock obtained here is released at
    // once, so the count is left undisturbed.
    auto other_try = [&] {
        bool got = true;
        RunInThread([&] {
            got = m.TryLock();
            if (got) m.Unlock();
        });
        return got;
    };
    m.Lock();
    m.Lock();
    // A successful TryLock by the owner adds a level just as Lock does, and needs its own Unlock.
    EXPECT_TRUE(m.TryLock());
    EXPECT_EQ(3, m.m_Count.load());

    // A foreign unlock is refused and changes nothing.
    std::string foreign;
    RunInThread([&] {
        try {
            m.Unlock();
        }
        catch (CMutexException& ex) {
            EXPECT_EQ(CMutexException::eOwner, ex.GetErrCode());
            foreign = ex.GetMsg();
        }
    });
    EXPECT_EQ("Mutex is not owned by current thread", foreign);
    EXPECT_EQ(3, m.m_Count.load());

    // The count goes 3, 2, 1, 0. Before each unlock the mutex is still closed to others; only the
    // last one opens it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(other_try()) << i;
        m.Unlock();
    }
    EXPECT_TRUE(other_try());
    // With the count at zero nobody owns the mutex, so one unlock too many is refused as an
    // ownership error and the count does not drop below zero.
    try {
        m.Unlock();
        ADD_FAILURE() << "fourth unlock accepted";
    }
    catch (CMutexException& ex) {
        EXPECT_EQ(CMutexException::eOwner, ex.GetErrCode());
        EXPECT_STREQ("eOwner", ex.GetErrCodeString());
    }
}

// The owner field is cleared by the final unlock, so a former owner can
// never find its own identifier there, whatever it reads of the other
// threads' stores.
TEST(Mutex, FinalUnlockClearsTheOwner)
{
    CMutex cm;
    SSystemMutex& m = cm;
    m.Lock();
    m.Lock();
    m.Unlock();
    // One level is still held, so the inner unlock must leave the owner in place.
    EXPECT_TRUE(pthread_equal(pthread_self(), m.m_Owner.load()));
    m.Unlock();
    // A value-initialised pthread_t marks a mutex without an owner.
    EXPECT_TRUE(pthread_equal(pthread_t(), m.m_Owner.load()));
    EXPECT_FALSE(m.x_IsOwnedBy(pthread_self()));
    ASSERT_TRUE(m.TryLock());
    m.Unlock();
    EXPECT_TRUE(pthread_equal(pthread_t(), m.m_Owner.load()));

    // Also while a condition wait has handed the mutex back.
    m.Lock();
    // Clears count and owner while the system mutex stays held. The matching bookkeeping lock must
    // restore them before the real unlock, which would otherwise be refused for want of an owner.
    m.Unlock(SSystemFastMutex::eLockBookkeeping);
    EXPECT_TRUE(pthread_equal(pthread_t(), m.m_Owner.load()));
    m.Lock(SSystemFastMutex::eLockBookkeeping);
    m.Unlock();
}

TEST(Mutex, DestroyLockedRecursiveMutexFails)
{
    SSystemMutex m;
    m.InitializeDynamic();
    m.Lock();
    // The refusal comes before any state changes: the mutex stays initialised, and the lock and
    // unlock calls below show that it still works.
    EXPECT_EQ("Destruction of locked mutex", CoreMessage([&] { m.Destroy(); }));
    EXPECT_TRUE(m.IsInitialized());
    m.Unlock();
    m.Lock();
    m.Unlock();
    m.Destroy();
    EXPECT_FALSE(m.IsInitialized());
}

TEST(Mutex, BookkeepingLeavesSystemMutexAlone)
{
    CMutex cm;
    SSystemMutex& m = cm;
    // In this mode only the count and the owner are recorded, as if the system mutex had been
    // taken elsewhere.
    m.Lock(SSystemFastMutex::eLockBookkeeping);
    EXPECT_EQ(1, m.m_Count.load());
    EXPECT_TRUE(m.x_IsOwnedBy(pthread_self()));
    // The system mutex itself is still free.
    ASSERT_TRUE(m.m_FastMutex.TryLock());
    m.m_FastMutex.Unlock();
    m.Unlock(SSystemFastMutex::eLockBookkeeping);
    EXPECT_EQ(0, m.m_Count.load());

    // Around a real lock: the bookkeeping records hand-over of ownership.
    m.Lock();
    m.Unlock(SSystemFastMutex::eLockBookkeeping);
    EXPECT_EQ(0, m.m_Count.load());
    // The same thread may ask here, because the inner mutex is not recursive and refuses even the
    // thread that locked it.
    EXPECT_FALSE(m.m_FastMutex.TryLock());   // still held at system level
    m.Lock(SSystemFastMutex::eLockBookkeeping);
    m.Unlock();
    ASSERT_TRUE(m.m_FastMutex.TryLock());
    m.m_FastMutex.Unlock();
}

TEST(Mutex, ErrCodeStrings)
{
    const std::pair<CMutexException::EErrCode, const char*> cases[] = {
        {CMutexException::eLock, "eLock"},
        {CMutexException::eUnlock, "eUnlock"},
        {CMutexException::eTryLock, "eTryLock"},
        {CMutexException::eOwner, "eOwner"},
        {CMutexException::eUninitialized, "eUninitialized"},
    };
    for (const auto& c : cases) {
        CMutexException ex(DIAG_COMPILE_INFO, 0, c.first, "x");
        EXPECT_STREQ(c.second, ex.GetErrCodeString());
    }
    // A value outside the named codes falls back to "eInvalid", so the lookup returns a usable
    // string for any number.
    CMutexException other(DIAG_COMPILE_INFO, 0,
                          CMutexException::EErrCode(17), "x");
    EXPECT_STREQ("eInvalid", other.GetErrCodeString());
}

TEST(Mutex, ContentionKeepsCountsExact)
{
    const int kThreads = 4, kIter = 20000;
    CFastMutex fast;
    CMutex rec;
    CSpinLock spin;
    // Plain variables on purpose: each is protected by its own lock alone, so a lock that let two
    // threads in could lose increments and end below 4 * 20000 = 80000.
    long n_fast = 0, n_rec = 0, n_spin = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIter; ++i) {
                { CFastMutexGuard g(fast); ++n_fast; }
                {
                    CMutexGuard g(rec);
                    CMutexGuard g2(rec);   // recursion inside contention
                    ++n_rec;
                }
                { CSpinGuard g(spin); ++n_spin; }
            }
        });
    }
    // Joining first makes the final values complete and visible to this thread.
    for (auto& t : threads) t.join();
    EXPECT_EQ(kThreads * kIter, n_fast);
    EXPECT_EQ(kThreads * kIter, n_rec);
    EXPECT_EQ(kThreads * kIter, n_spin);
}

TEST(SpinLock, TryLockAndForeignUnlock)
{
    CSpinLock spin;
    EXPECT_TRUE(spin.TryLock());
    EXPECT_FALSE(spin.TryLock());
    // The spin lock records no owner, so another thread may release it, unlike the recursive
    // mutex, which refuses a foreign unlock.
    RunInThread([&] { spin.Unlock(); });
    EXPECT_TRUE(spin.TryLock());
    spin.Unlock();
    spin.Lock();
    std::atomic<bool> got(false);
    std::thread waiter([&] { spin.Lock(); got = true; spin.Unlock(); });
    // This thread still holds the lock, so the flag must be false however far the waiter has got;
    // the check does not depend on timing.
    EXPECT_FALSE(got.load());
    spin.Unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
}


namespace {

using vorn_test::CDiagCapture;
using vorn_test::FindPost;
using vorn_test::SCaptured;

// Stands in for a mutex inside CGuard, counting calls and failing on demand, so that guard
// behaviour can be tested without real locking.
struct SFakeResource {
    int  locks = 0, unlocks = 0;
    bool fail_lock = false;
    int  fail_unlock = 0;   // 0 none, 1 std::exception, 2 CException
    void Lock()
    {
        // Throws before counting, so locks holds successful calls only.
        if (fail_lock) throw std::runtime_error("lock failed");
        ++locks;
    }
    void Unlock()
    {
        // Counts before it may throw, so failed attempts are included in unlocks.
        ++unlocks;
        if (fail_unlock == 1) throw std::runtime_error("unlock failed");
        // Raises the library's own ownership error without needing a mutex in that state.
        if (fail_unlock == 2) SSystemMutex::ThrowNotOwned();
    }
};
} // namespace

TEST(Guard, LockFailureLeavesGuardEmpty)
{
    SFakeResource r;
    r.fail_lock = true;
    {
        EXPECT_THROW(CGuard<SFakeResource> g(r), std::runtime_error);
    }
    CGuard<SFakeResource> g;
    EXPECT_THROW(g.Guard(r), std::runtime_error);
    // The guard must not remember a resource it failed to lock, or its destructor would unlock
    // something that was never held.
    EXPECT_EQ(nullptr, g.GetResource());
    EXPECT_EQ(0, r.unlocks);
}

TEST(Guard, ReleaseAndSwitch)
{
    SFakeResource a, b;
    {
        CGuard<SFakeResource> g(a);
        EXPECT_EQ(&a, g.GetResource());
        // Moving to another resource releases the one held so far, so each resource is locked and
        // unlocked once.
        g.Guard(b);
        EXPECT_EQ(1, a.unlocks);
        EXPECT_EQ(1, b.locks);
        g.Release();
        EXPECT_EQ(1, b.unlocks);
        // A released guard is empty: neither this call nor the destructor may unlock b again, and
        // the count stays at 1.
        g.Release();
    }
    EXPECT_EQ(1, a.unlocks);
    EXPECT_EQ(1, b.unlocks);
}

TEST(Guard, FailedReleaseIsReportedNotThrown)
{
    const struct { int mode; const char* tail; } cases[] = {
        {1, "unlock failed"},
        {2, "Mutex is not owned by current thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SFakeResource r;
        std::vector<SCaptured> posts;
        {
            CDiagCapture capture;
            {
                CGuard<SFakeResource> g(r);
                // The failure happens in the guard's destructor at the end of this block. An
                // exception leaving it would end the process, so the error has to become a post
                // instead.
                r.fail_unlock = c.mode;
            }
            // The posts are copied out because the capture ends with this block.
            posts = capture.Posts();
        }
        EXPECT_EQ(1, r.unlocks);
        const SCaptured* post =
            FindPost(posts, "CGuard::~CGuard(): error on release: ");
        ASSERT_NE(nullptr, post);
        EXPECT_EQ(eDiag_Error, post->severity);
        EXPECT_NE(std::string::npos, post->text.find(c.tail));
    }

    // A real misuse: the guarded recursive mutex is released by hand first.
    CMutex m;
    CDiagCapture capture;
    {
        CMutexGuard g(m);
        // The count is now zero, so the guard's own unlock is one too many and fails with the
        // ownership error.
        static_cast<SSystemMutex&>(m).Unlock();
    }
    auto posts = capture.Posts();
    const SCaptured* post =
        FindPost(posts, "CGuard::~CGuard(): error on release: ");
    ASSERT_NE(nullptr, post);
    EXPECT_NE(std::string::npos,
              post->text.find("Mutex is not owned by current thread"));
}

TEST(Mutex, DestroyedLockedMutexIsReportedNotThrown)
{
    // Declared outside the inner block so that it is still active when the mutex destructor
    // reports.
    CDiagCapture capture;
    {
        CMutex m;
        // Never unlocked: the destructor finds the mutex locked, and the refusal it gets appears
        // as a post with its own prefix.
        m.Lock();
    }
    auto posts = capture.Posts();
    const SCaptured* post = FindPost(posts, "CMutex::~CMutex(): ");
    ASSERT_NE(nullptr, post);
    EXPECT_EQ(eDiag_Error, post->severity);
    EXPECT_NE(std::string::npos,
              post->text.find("Destruction of locked mutex"));
}
