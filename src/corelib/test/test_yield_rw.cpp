/*
 * Exercises CYieldingRWLock through the holders that AcquireLock() returns at once, granted or
 * still queued. The single-threaded tests issue requests, release them in a chosen order and
 * compare the resulting grant and release events, joined into one string, with the expected
 * sequence. Other tests cover the lifetime of listeners, reuse of holders, custom factories and
 * the diagnostics posted when a lock dies too early. The last test runs several threads against
 * one lock and counts forbidden overlaps.
 */
#include <corelib/vornmtx.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

// Writes "<name>+" on a grant and "<name>-" on a release into a shared log.
class CLogListener : public CObjectEx, public IRWLockHolder_Listener
{
public:
    CLogListener(std::vector<std::string>& log, const std::string& name)
        : m_Log(log), m_Name(name) {}

    void OnLockAcquired(CRWLockHolder* holder) override
    {
        // Logged before the callback runs, so that events the callback causes appear after this
        // grant in the log.
        m_Log.push_back(m_Name + "+");
        if (m_OnAcquired) {
            m_OnAcquired(holder);
        }
    }
    void OnLockReleased(CRWLockHolder*) override
    {
        m_Log.push_back(m_Name + "-");
    }

    std::function<void(CRWLockHolder*)> m_OnAcquired;

private:
    // Held by reference: the log must outlive each listener that can still be notified.
    std::vector<std::string>& m_Log;
    std::string               m_Name;
};

// Ties a lock to a shared log and keeps the listeners alive, because a holder does not do so
// itself. Listeners are stored in the order of the Acquire() calls, so listeners[1] belongs to the
// second request. Tests fill the members by position, which makes their order matter.
struct SRequests
{
    CYieldingRWLock&                 lock;
    std::vector<std::string>&        log;
    std::vector<CRef<CLogListener> > listeners;

    // A request whose listener logs under `name`.  The listener is attached
    // after the request, so an immediate grant is not logged.
    TRWLockHolderRef Acquire(ERWLockType type, const std::string& name)
    {
        TRWLockHolderRef holder = lock.AcquireLock(type);
        CRef<CLogListener> listener(new CLogListener(log, name));
        holder->AddListener(listener.GetPointer());
        listeners.push_back(listener);
        return holder;
    }
};

std::string Join(const std::vector<std::string>& log)
{
    std::string result;
    for (const std::string& entry : log) {
        // The separator goes in front of later entries only: "r1-" and "w1+" give "r1- w1+".
        result += result.empty() ? entry : " " + entry;
    }
    return result;
}

} // namespace


TEST(YieldingRWLock, GrantsInArrivalOrder)
{
    CYieldingRWLock lock;
    std::vector<std::string> log;
    SRequests req{lock, log, {}};

    TRWLockHolderRef r1 = req.Acquire(eReadLock, "r1");
    TRWLockHolderRef r2 = req.Acquire(eReadLock, "r2");
    EXPECT_TRUE(r1->IsLockAcquired());
    EXPECT_TRUE(r2->IsLockAcquired());
    TRWLockHolderRef w1 = req.Acquire(eWriteLock, "w1");
    TRWLockHolderRef r3 = req.Acquire(eReadLock, "r3");   // no overtaking
    TRWLockHolderRef r4 = req.Acquire(eReadLock, "r4");
    TRWLockHolderRef w2 = req.Acquire(eWriteLock, "w2");
    TRWLockHolderRef r5 = req.Acquire(eReadLock, "r5");
    // Walks over pointers so that no extra references to the holders are created.
    for (auto* h : {&w1, &r3, &r4, &w2, &r5}) {
        EXPECT_FALSE((*h)->IsLockAcquired());
    }

    // Two readers share the lock, so the first release must not let the writer in; only the second
    // one does.
    r1->ReleaseLock();
    EXPECT_EQ("r1-", Join(log));
    EXPECT_FALSE(w1->IsLockAcquired());
    r2->ReleaseLock();
    EXPECT_EQ("r1- r2- w1+", Join(log));
    EXPECT_TRUE(w1->IsLockAcquired());

    // A write release grants all consecutive readers, up to the next writer.
    log.clear();
    w1->ReleaseLock();
    EXPECT_EQ("w1- r3+ r4+", Join(log));
    EXPECT_TRUE(r3->IsLockAcquired());
    EXPECT_TRUE(r4->IsLockAcquired());
    EXPECT_FALSE(w2->IsLockAcquired());
    EXPECT_FALSE(r5->IsLockAcquired());

    log.clear();
    // The readers leave in reverse order. That must not matter: w2 is granted when the last of
    // them, here r3, is gone.
    r4->ReleaseLock();
    r3->ReleaseLock();
    w2->ReleaseLock();
    r5->ReleaseLock();
    EXPECT_EQ("r4- r3- w2+ w2- r5+ r5-", Join(log));

    // Releasing twice does nothing.
    log.clear();
    r5->ReleaseLock();
    w1->ReleaseLock();
    EXPECT_EQ("", Join(log));
    // A fresh writer gets the lock immediately only if the repeated releases above left its
    // bookkeeping at "free".
    TRWLockHolderRef w3 = lock.AcquireLock(eWriteLock);
    EXPECT_TRUE(w3->IsLockAcquired());
    w3->ReleaseLock();
}

// Requests made by one thread queue behind that thread's own write grant. All of them come from
// the test's only thread, so a blocking AcquireLock() would hang here instead of returning an
// ungranted holder.
TEST(YieldingRWLock, WriterDoesNotRecurse)
{
    CYieldingRWLock lock;
    TRWLockHolderRef w1 = lock.AcquireLock(eWriteLock);
    TRWLockHolderRef w2 = lock.AcquireLock(eWriteLock);
    TRWLockHolderRef r1 = lock.AcquireLock(eReadLock);
    EXPECT_TRUE(w1->IsLockAcquired());
    EXPECT_FALSE(w2->IsLockAcquired());
    EXPECT_FALSE(r1->IsLockAcquired());
    w1->ReleaseLock();
    EXPECT_TRUE(w2->IsLockAcquired());
    EXPECT_FALSE(r1->IsLockAcquired());
    w2->ReleaseLock();
    EXPECT_TRUE(r1->IsLockAcquired());
    r1->ReleaseLock();
}

TEST(YieldingRWLock, WithdrawnRequestGrantsNobody)
{
    CYieldingRWLock lock;
    std::vector<std::string> log;
    SRequests req{lock, log, {}};
    TRWLockHolderRef w1 = req.Acquire(eWriteLock, "w1");
    TRWLockHolderRef r1 = req.Acquire(eReadLock, "r1");
    TRWLockHolderRef w2 = req.Acquire(eWriteLock, "w2");

    // Releasing a request that still waits takes it out of the queue without any event. The
    // writers on both sides of it keep their state, and w2 is next in line once w1 is released.
    r1->ReleaseLock();
    EXPECT_EQ("", Join(log));
    EXPECT_FALSE(r1->IsLockAcquired());
    EXPECT_TRUE(w1->IsLockAcquired());
    EXPECT_FALSE(w2->IsLockAcquired());

    w1->ReleaseLock();
    EXPECT_EQ("w1- w2+", Join(log));
    // The withdrawn request stays out.
    r1->ReleaseLock();
    w2->ReleaseLock();
    EXPECT_FALSE(r1->IsLockAcquired());
    EXPECT_EQ("w1- w2+ w2-", Join(log));
}

TEST(YieldingRWLock, ListenersAreWeakAndRemovable)
{
    CYieldingRWLock lock;
    std::vector<std::string> log;
    TRWLockHolderRef w1 = lock.AcquireLock(eWriteLock);
    TRWLockHolderRef w2 = lock.AcquireLock(eWriteLock);
    {
        // The CRef in this block is the only owner, so the listener is gone before w2 is granted.
        // A holder that kept it alive would put "dead+" in the log.
        CRef<CLogListener> dead(new CLogListener(log, "dead"));
        w2->AddListener(dead.GetPointer());
    }
    CRef<CLogListener> removed(new CLogListener(log, "removed"));
    CRef<CLogListener> kept(new CLogListener(log, "kept"));
    w2->AddListener(removed.GetPointer());
    w2->AddListener(kept.GetPointer());
    // This listener is still alive through its CRef, so its absence from the log can only come
    // from the removal.
    w2->RemoveListener(removed.GetPointer());

    w1->ReleaseLock();
    EXPECT_TRUE(w2->IsLockAcquired());
    EXPECT_EQ("kept+", Join(log));
    w2->ReleaseLock();
    EXPECT_EQ("kept+ kept-", Join(log));
}

TEST(YieldingRWLock, ListenersMayUseTheLock)
{
    // Listeners run outside the spin locks: one that releases its own
    // grant at once hands the lock straight on.
    CYieldingRWLock lock;
    std::vector<std::string> log;
    SRequests req{lock, log, {}};
    TRWLockHolderRef w1 = req.Acquire(eWriteLock, "w1");
    TRWLockHolderRef w2 = req.Acquire(eWriteLock, "w2");
    TRWLockHolderRef w3 = req.Acquire(eWriteLock, "w3");
    TRWLockHolderRef r1;
    // Index 1 is the listener of w2. When w1 is released, w2 is granted and logged, then this
    // callback queues r1 and releases w2, which grants w3. The whole chain has run by the time
    // w1->ReleaseLock() returns.
    req.listeners[1]->m_OnAcquired = [&](CRWLockHolder* holder) {
        r1 = lock.AcquireLock(eReadLock);      // queues behind w3
        holder->ReleaseLock();
    };
    w1->ReleaseLock();
    EXPECT_EQ("w1- w2+ w2- w3+", Join(log));
    EXPECT_TRUE(w3->IsLockAcquired());
    // An ASSERT, since the lines below dereference r1 and it stays null if the callback never ran.
    ASSERT_TRUE(r1.NotNull());
    EXPECT_FALSE(r1->IsLockAcquired());
    w3->ReleaseLock();
    EXPECT_TRUE(r1->IsLockAcquired());
    r1->ReleaseLock();
}

TEST(YieldingRWLock, PoolRecyclesResetHolders)
{
    std::vector<std::string> log;
    // Kept only to compare addresses; it is not dereferenced after its lock is gone.
    CRWLockHolder* first = 0;
    // Lives until the end of the test, so a recycled holder that still knew this listener would
    // show up in the log as "old-" or "old+".
    CRef<CLogListener> listener(new CLogListener(log, "old"));
    {
        CYieldingRWLock lock;
        TRWLockHolderRef holder = lock.AcquireLock(eWriteLock);
        holder->AddListener(listener.GetPointer());
        first = holder.GetPointer();
        holder->ReleaseLock();
    }
    // Drops the "old-" written by the release above; what is checked at the end comes from the
    // second lock alone.
    log.clear();

    CYieldingRWLock lock;
    TRWLockHolderRef w1 = lock.AcquireLock(eWriteLock);
    TRWLockHolderRef w2 = lock.AcquireLock(eWriteLock);
    // The newest returned holder is reused first, reset.
    EXPECT_TRUE(w1.GetPointer() == first  ||  w2.GetPointer() == first);
    EXPECT_TRUE(w1->IsLockAcquired());
    EXPECT_FALSE(w2->IsLockAcquired());
    EXPECT_EQ(&lock, w2->GetRWLock());
    EXPECT_EQ(eWriteLock, w2->GetLockType());
    w1->ReleaseLock();
    w2->ReleaseLock();
    EXPECT_EQ("", Join(log));
}

TEST(YieldingRWLock, CustomFactoryGetsHoldersBack)
{
    struct SFactory : public IRWLockHolder_Factory {
        int created = 0, returned = 0;
        CRWLockHolder* CreateHolder(CYieldingRWLock* lock,
                                    ERWLockType typ) override
        {
            ++created;
            // Passing the factory to the holder is what brings it back to DeleteHolder() once its
            // last reference is dropped.
            CRWLockHolder* holder = new CRWLockHolder(this);
            holder->Init(lock, typ);
            return holder;
        }
        void DeleteHolder(CRWLockHolder* holder) override
        {
            ++returned;
            holder->Reset();
            delete holder;
        }
    } factory;
    {
        // The factory is declared outside this block because the lock and its holders still use it
        // while they are destroyed.
        CYieldingRWLock lock(&factory);
        TRWLockHolderRef r1 = lock.AcquireLock(eReadLock);
        TRWLockHolderRef r2 = lock.AcquireLock(eReadLock);
        EXPECT_EQ(&factory, r1->GetFactory());
        EXPECT_EQ(2, factory.created);
        r1->ReleaseLock();
        r2->ReleaseLock();
        // Dropping the last reference, not releasing the lock, returns the holder. Hence one
        // return here and the second when r2 leaves the block.
        r1.Reset();
        EXPECT_EQ(1, factory.returned);
    }
    EXPECT_EQ(2, factory.returned);

    // A factory that yields no holder must surface as an exception, not as a null reference.
    struct SNullFactory : public IRWLockHolder_Factory {
        CRWLockHolder* CreateHolder(CYieldingRWLock*, ERWLockType) override
        { return 0; }
        void DeleteHolder(CRWLockHolder*) override {}
    } null_factory;
    CYieldingRWLock lock(&null_factory);
    EXPECT_THROW(lock.AcquireLock(eReadLock), CCoreException);
}

TEST(YieldingRWLock, DestroyingWithHoldersIsReported)
{
    // Case 1 leaves just a granted writer behind; case 2 adds a reader queued after it and expects
    // the other subcode.
    struct {
        int  subcode;
        int  waiting;
        const char* text;
    } cases[] = {
        { 1, 0, "Destroying YieldingRWLock with unreleased locks" },
        { 2, 1, "Destroying YieldingRWLock with some locks waiting to acquire" },
    };
    for (const auto& c : cases) {
        vorn_test::CDiagCapture capture;
        // Declared outside the inner block so that the holders outlive the lock.
        TRWLockHolderRef granted, waiting;
        {
            CYieldingRWLock lock;
            granted = lock.AcquireLock(eWriteLock);
            if (c.waiting) {
                waiting = lock.AcquireLock(eReadLock);
            }
        }
        // Needed because the loop checks nothing when no post has the expected subcode.
        bool found = false;
        for (const auto& post : capture.Posted()) {
            if (post.err_subcode == c.subcode) {
                found = true;
                EXPECT_EQ(eDiag_Critical, post.severity);
                EXPECT_EQ(121, post.err_code);
                EXPECT_EQ(c.text, post.text);
            }
        }
        EXPECT_TRUE(found) << c.text;
        // The holders must not be released now; dropping them is fine.
    }
}

// Requests from many threads: grants must never overlap wrongly.
TEST(YieldingRWLock, ConcurrentRequests)
{
    CYieldingRWLock lock;
    std::atomic<int> readers(0), writers(0), overlaps(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 4;  ++t) {
        // `t` is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0;  i < 500;  ++i) {
                // Each thread writes on every fourth round, 125 times out of 500. The offset `t`
                // shifts the phase, so for the same `i` one thread writes while three read.
                ERWLockType type = (i + t) % 4 == 0 ? eWriteLock : eReadLock;
                TRWLockHolderRef holder = lock.AcquireLock(type);
                while ( !holder->IsLockAcquired() ) {
                    std::this_thread::yield();
                }
                if (type == eWriteLock) {
                    // Both sides raise their own counter before reading the other one. With
                    // sequentially consistent atomics, a reader and a writer inside together
                    // cannot both miss each other.
                    if (++writers != 1  ||  readers != 0) {
                        ++overlaps;
                    }
                    // Lowered before ReleaseLock(); otherwise the next holder could see a stale
                    // count and report a false overlap.
                    --writers;
                } else {
                    ++readers;
                    if (writers != 0) {
                        ++overlaps;
                    }
                    --readers;
                }
                holder->ReleaseLock();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, overlaps.load());
    // An immediate grant shows that the threads left neither a holder nor a queued request behind.
    TRWLockHolderRef w = lock.AcquireLock(eWriteLock);
    EXPECT_TRUE(w->IsLockAcquired());
    w->ReleaseLock();
}
