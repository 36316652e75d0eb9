/*
 * Pins down how CRWLock and CFastRWLock handle recursion, exclusion, timeouts and queueing. Most
 * cases hold the lock on the test thread and probe it from a short-lived second thread, because an
 * owner's own tries can succeed through recursion. Where a test needs a blocked writer, it polls
 * until a new reader is refused instead of sleeping for a guessed time. Both locks also go through
 * one stress routine that receives the locking as two callables, so they are held to the same
 * invariant.
 */
#include <corelib/vornmtx.hpp>
#include <corelib/vorntime.hpp>

#include "lock_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

using vorn_test::Failure;
using vorn_test::SecondsSince;
using vorn_test::TClock;

// The join comes before the read of `result`, so the plain variable needs no further
// synchronisation. The result type must be default-constructible and assignable. A lock that
// `func` takes and does not release stays taken after the thread has ended, which some tests rely
// on.
template <class TFunc>
auto InThread(TFunc func) -> decltype(func())
{
    decltype(func()) result{};
    std::thread t([&] { result = func(); });
    t.join();
    return result;
}

// Spin until a writer is queued on a writers-first lock: a fresh reader
// is then refused.
void WaitForQueuedWriter(CRWLock& lock)
{
    for (;;) {
        // Each probe needs a new thread: the caller already holds a read lock and would be let in
        // by recursion. That same read lock keeps the writer from getting in, so a refusal means
        // it is queued and not that it owns the lock.
        bool got = InThread([&] {
            bool ok = lock.TryReadLock();
            if (ok) {
                // A successful probe must give its read lock back, or the awaited writer could
                // never acquire the lock.
                lock.Unlock();
            }
            return ok;
        });
        if ( !got ) {
            return;
        }
        std::this_thread::yield();
    }
}

} // namespace


TEST(RWLock, WriterRecursionNeedsOneUnlockPerLevel)
{
    CRWLock lock;
    lock.WriteLock();
    lock.WriteLock();
    lock.ReadLock();
    // With the writer inside, its own reads and tries, timed or not, each add one more level.
    EXPECT_TRUE(lock.TryReadLock());
    EXPECT_TRUE(lock.TryWriteLock());
    EXPECT_TRUE(lock.TryReadLock(CTimeout(1, 0)));
    EXPECT_TRUE(lock.TryWriteLock(CTimeout(1, 0)));
    // Seven levels: two WriteLock calls, one ReadLock and four successful tries. The probe runs
    // before each Unlock, so even the last remaining level must still keep other threads out.
    for (int level = 7;  level > 0;  --level) {
        EXPECT_FALSE(InThread([&] { return lock.TryReadLock(); }))
            << "levels left " << level;
        lock.Unlock();
    }
    EXPECT_TRUE(InThread([&] {
        bool ok = lock.TryWriteLock();
        if (ok) {
            // The probing thread has to release what it took, so that the Unlock below meets a
            // lock nobody holds.
            lock.Unlock();
        }
        return ok;
    }));
    EXPECT_EQ("CRWLock::Unlock() - RWLock is not locked",
              Failure([&] { lock.Unlock(); }));
}

TEST(RWLock, ReadersShareWritersExclude)
{
    CRWLock lock;
    lock.ReadLock();
    EXPECT_TRUE(lock.TryReadLock());            // own recursion
    // The thread ends without unlocking, so its read lock stays counted and this thread releases
    // it further down.
    EXPECT_TRUE(InThread([&] { return lock.TryReadLock(); }));
    EXPECT_FALSE(lock.TryWriteLock());          // a reader cannot upgrade
    EXPECT_FALSE(InThread([&] { return lock.TryWriteLock(); }));
    // Three read locks: two here, one taken by the finished thread.
    lock.Unlock();
    lock.Unlock();
    // Two of the three read locks are gone; the one left must still stop a writer.
    EXPECT_FALSE(lock.TryWriteLock());
    lock.Unlock();
    EXPECT_TRUE(lock.TryWriteLock());
    EXPECT_FALSE(InThread([&] { return lock.TryReadLock(); }));
    lock.Unlock();
}

TEST(RWLock, MisuseIsRefusedAndLeavesStateIntact)
{
    {
        CRWLock lock;
        lock.WriteLock();
        // The message is produced in the second thread and carried back as the result of InThread.
        EXPECT_EQ("CRWLock::Unlock() - RWLock is locked by another thread",
                  InThread([&] { return Failure([&] { lock.Unlock(); }); }));
        // The rejected Unlock must not have dropped the write lock, so a foreign reader is still
        // refused.
        EXPECT_FALSE(InThread([&] { return lock.TryReadLock(); }));
        lock.Unlock();
    }
    {
        // With recorded readers the lock can tell that the caller itself holds a read lock. It
        // then throws, where waiting would mean waiting for the caller's own release.
        CRWLock lock(CRWLock::fRecordReaders);
        lock.ReadLock();
        EXPECT_EQ("CRWLock::WriteLock() - attempt to set W-after-R lock",
                  Failure([&] { lock.WriteLock(); }));
        EXPECT_EQ("CRWLock::TryWriteLock() - attempt to set W-after-R lock",
                  Failure([&] { lock.TryWriteLock(CTimeout(0, 1000)); }));
        // The read lock is still held, and only once.
        EXPECT_FALSE(InThread([&] { return lock.TryWriteLock(); }));
        lock.Unlock();
        // A single Unlock was enough to free the lock, so neither rejected write request left a
        // count behind.
        EXPECT_TRUE(lock.TryWriteLock());
        lock.Unlock();
    }
    {
        // Writers-first implies reader recording.
        CRWLock lock(CRWLock::fWritersFirst);
        lock.ReadLock();
        EXPECT_EQ("CRWLock::WriteLock() - attempt to set W-after-R lock",
                  Failure([&] { lock.WriteLock(); }));
        lock.Unlock();
    }
}

TEST(RWLock, WritersFirstQueuesNewReadersButNotHolders)
{
    CRWLock lock(CRWLock::fWritersFirst);
    lock.ReadLock();

    std::vector<std::string> order;
    CFastMutex order_mutex;
    auto note = [&](const char* what) {
        CFastMutexGuard guard(order_mutex);
        order.push_back(what);
    };

    // Blocks in WriteLock at first, because the test thread holds a read lock.
    std::thread writer([&] {
        lock.WriteLock();
        note("writer");
        lock.Unlock();
    });
    WaitForQueuedWriter(lock);

    // A holder's own recursion must not deadlock against the writer.
    EXPECT_TRUE(lock.TryReadLock());
    lock.ReadLock();
    EXPECT_TRUE(lock.TryReadLock(CTimeout(0, 1000)));

    std::atomic<bool> reader_started(false);
    std::thread reader([&] {
        // The flag only says that the reader is about to call ReadLock. The expected order does
        // not depend on more: whether the reader arrives before or after the last Unlock below,
        // the writer is queued ahead of it.
        reader_started = true;
        lock.ReadLock();
        note("reader");
        lock.Unlock();
    });
    while ( !reader_started ) {
        std::this_thread::yield();
    }
    // Four read locks are held here: the first ReadLock, the plain try, the second ReadLock and
    // the timed try. The writer can enter only after the fourth Unlock.
    for (int i = 0;  i < 4;  ++i) {
        lock.Unlock();
    }
    writer.join();
    reader.join();
    ASSERT_EQ(2u, order.size());
    EXPECT_EQ("writer", order[0]);
    EXPECT_EQ("reader", order[1]);
}

TEST(RWLock, TimedTries)
{
    CRWLock lock;
    std::thread holder;
    std::atomic<bool> held(false), release(false);
    // Keeps the write lock until `release` is set, so every try before that runs into a lock owned
    // by another thread.
    holder = std::thread([&] {
        lock.WriteLock();
        held = true;
        while ( !release ) {
            std::this_thread::yield();
        }
        lock.Unlock();
    });
    while ( !held ) {
        std::this_thread::yield();
    }

    TClock::time_point start = TClock::now();
    EXPECT_FALSE(lock.TryReadLock(CTimeout(CTimeout::eZero)));
    EXPECT_FALSE(lock.TryWriteLock(CTimeout(CTimeout::eZero)));
    EXPECT_LT(SecondsSince(start), 0.5);

    start = TClock::now();
    // 50000 microseconds are 0.05 s. The lower bound of 0.045 s leaves a little room for clock
    // differences while still catching a try that returns early.
    EXPECT_FALSE(lock.TryReadLock(CTimeout(0, 50000)));
    EXPECT_GE(SecondsSince(start), 0.045);
    start = TClock::now();
    EXPECT_FALSE(lock.TryWriteLock(CTimeout(0, 50000)));
    EXPECT_GE(SecondsSince(start), 0.045);

    // A default timeout means nothing here and is refused.
    EXPECT_THROW(lock.TryReadLock(CTimeout()), CTimeException);
    EXPECT_THROW(lock.TryWriteLock(CTimeout()), CTimeException);

    // Infinite waits as long as needed; a finite one succeeds when the
    // lock is freed in time.
    std::atomic<int> got(0);
    std::thread reader([&] {
        if (lock.TryReadLock(CTimeout(CTimeout::eInfinity))) {
            ++got;
            lock.Unlock();
        }
    });
    std::thread writer([&] {
        if (lock.TryWriteLock(CTimeout(30, 0))) {
            ++got;
            lock.Unlock();
        }
    });
    // The two threads may or may not be waiting already; either way both tries must succeed once
    // the holder lets go, which makes `got` 2.
    release = true;
    holder.join();
    reader.join();
    writer.join();
    EXPECT_EQ(2, got.load());
    EXPECT_TRUE(lock.TryWriteLock());
    lock.Unlock();
}

TEST(RWLock, TimedOutWriterLetsQueuedReadersIn)
{
    CRWLock lock(CRWLock::fWritersFirst);
    lock.ReadLock();

    // Starts as true so that the false expected later can only come from the writer's timed-out
    // try.
    std::atomic<bool> writer_result(true);
    std::thread writer([&] {
        writer_result = lock.TryWriteLock(CTimeout(0, 200000));
    });
    WaitForQueuedWriter(lock);

    // This reader queues behind the writer; when the writer gives up it
    // must be let in although the first reader still holds the lock.
    std::atomic<bool> reader_result(false);
    std::thread reader([&] {
        // The 20 s limit is well above the 10 s checked below, so a reader woken only by its own
        // timeout would fail the test.
        reader_result = lock.TryReadLock(CTimeout(20, 0));
        if (reader_result) {
            lock.Unlock();
        }
    });
    writer.join();
    // Taken after the writer has finished, so the measured time is only what the reader still
    // needs once the writer has given up.
    TClock::time_point start = TClock::now();
    reader.join();
    EXPECT_FALSE(writer_result.load());
    EXPECT_TRUE(reader_result.load());
    EXPECT_LT(SecondsSince(start), 10.0);

    // The waiting-writer count is back to 0: fresh readers pass.
    EXPECT_TRUE(InThread([&] {
        bool ok = lock.TryReadLock();
        if (ok) {
            lock.Unlock();
        }
        return ok;
    }));
    lock.Unlock();
    // With the first reader gone as well, a write lock must be available, which shows that no read
    // count was left over.
    EXPECT_TRUE(lock.TryWriteLock());
    lock.Unlock();
}

TEST(RWLock, GuardsReleaseOnScopeExit)
{
    CRWLock lock;
    {
        CReadLockGuard r1(lock);
        // The second guard nests a read lock on the same thread, and each guard gives back one
        // level at the end of the scope.
        TReadLockGuard r2(lock);
        EXPECT_FALSE(InThread([&] { return lock.TryWriteLock(); }));
    }
    {
        CWriteLockGuard w(lock);
        EXPECT_FALSE(InThread([&] { return lock.TryReadLock(); }));
    }
    EXPECT_TRUE(lock.TryWriteLock());
    lock.Unlock();
}

namespace {
// Six threads, every third a writer: writers keep two counters equal under
// `write`, readers must never see them differ under `read`.
template <class TWrite, class TRead>
void ExpectNoTornReads(TWrite write, TRead read)
{
    // Plain variables on purpose: only the lock under test keeps them consistent between threads.
    long a = 0, b = 0;
    std::atomic<int> torn(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 6;  ++t) {
        // `t` is captured by value because the loop changes it while the threads run. The rest can
        // be captured by reference, since all threads are joined before the function returns.
        threads.emplace_back([&, t] {
            for (int i = 0;  i < 2000;  ++i) {
                // True for threads 0 and 3, so two writers with 2000 rounds each bring the
                // counters to 4000. A lower total would mean lost increments.
                if (t % 3 == 0) {
                    write([&] { ++a; ++b; });
                } else {
                    read([&] {
                        if (a != b) {
                            ++torn;
                        }
                    });
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(4000, a);
    EXPECT_EQ(a, b);
}
}

TEST(RWLock, ConcurrentReadersAndWriters)
{
    for (CRWLock::TFlags flags : {0, int(CRWLock::fWritersFirst)}) {
        SCOPED_TRACE(flags);
        CRWLock lock(flags);
        ExpectNoTornReads(
            [&](const std::function<void()>& body) {
                CWriteLockGuard guard(lock);
                body();
            },
            [&](const std::function<void()>& body) {
                CReadLockGuard guard(lock);
                // Nested on purpose: with fWritersFirst a writer may queue up between the two
                // guards, and the second must still be granted or both threads would wait forever.
                CReadLockGuard again(lock);
                body();
            });
    }
}


TEST(FastRWLock, WriterWaitsForReadersAndBlocksNewOnes)
{
    CFastRWLock lock;
    lock.ReadLock();
    lock.ReadLock();

    // Handshake between the threads: 0 means the writer is not in, 1 that it holds the lock, 2
    // that it may leave, 3 that it is about to unlock.
    std::atomic<int> stage(0);
    std::thread writer([&] {
        lock.WriteLock();
        stage = 1;
        // Newcomers must wait on the write mutex until this release.
        while (stage != 2) {
            std::this_thread::yield();
        }
        // Set before WriteUnlock, so a reader admitted after the writer must see 3.
        stage = 3;
        lock.WriteUnlock();
    });
    std::this_thread::yield();
    EXPECT_EQ(0, stage.load());
    lock.ReadUnlock();
    // One of the two read locks remains, and that is enough to keep the writer out.
    EXPECT_EQ(0, stage.load());
    lock.ReadUnlock();
    while (stage != 1) {
        std::this_thread::yield();
    }

    // A reader that got in during the write lock could record 1 or 2 instead of 3; -1 means that
    // it has not run.
    std::atomic<int> seen_by_reader(-1);
    std::thread reader([&] {
        CFastReadGuard guard(lock);
        seen_by_reader = stage.load();
    });
    stage = 2;
    writer.join();
    reader.join();
    EXPECT_EQ(3, seen_by_reader.load());
}

TEST(FastRWLock, ConcurrentReadersAndWriters)
{
    CFastRWLock lock;
    ExpectNoTornReads(
        [&](const std::function<void()>& body) {
            CFastWriteGuard guard(lock);
            body();
        },
        [&](const std::function<void()>& body) {
            CFastReadGuard guard(lock);
            body();
        });
}
