/*
 * Exercises the info cache from one thread and from several. A request asks the cache for a lock
 * on a key's item; the first to ask becomes its loader and keeps the load mutex until it stores a
 * value or its requestor ends, and other requests then wait for the value or take over. Request
 * times are small integers handed to the requestor, so expiry follows from arithmetic and not from
 * a clock. The fixture supplies one manager that a test's requestors share, while the caches are
 * made in the tests. Bodies in which a thread could block run through RunBounded.
 */
#include <objtools/data_loaders/velbrin/info_manager.hpp>

#include "bounded.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::VBL;
using vorn::objects::testing::RunBounded;

namespace {

typedef CInfoCache<int, int> TCache;

// Carries a fixed request time, so a test can act as an earlier or later request without waiting.
class CTestRequestor : public CInfoRequestor
{
public:
    CTestRequestor(CInfoManager& manager, TExpirationTime time)
        : CInfoRequestor(manager), m_Time(time) {}
    TExpirationTime GetRequestTime(void) const override { return m_Time; }
    // Both lifetimes count from the request time: a request at 10 stores a regular value until 110
    // and a short one until 15.
    TExpirationTime GetNewExpirationTime(EExpirationType type) const override
    { return m_Time + (type == eExpiration_Regular ? 100 : 5); }
private:
    TExpirationTime m_Time;
};


void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Looks under the cache's own mutex and does not use GetLoadLock, which would add a missing item
// and so change the answer.
bool Indexed(TCache& cache, int key)
{
    CMutexGuard guard(cache.GetCacheMutex());
    return cache.FindInfo(key) != nullptr;
}

struct CacheTest : public ::testing::Test
{
    CRef<CInfoManager> manager{new CInfoManager};
};

} // namespace

TEST_F(CacheTest, NewItemsAreUnloadedAndTheRequestorLoadsThem)
{
    TCache cache;
    CTestRequestor req(*manager, 10);
    // The first request for a key makes the item and comes back as its loader, so the lock is
    // unloaded but holds the mutex.
    TCache::TInfoLock lock = cache.GetLoadLock(req, 1);
    EXPECT_FALSE(lock.IsLoaded());
    EXPECT_TRUE(lock.IsLocked());
    // Zero is the expiration of an item that has had no value stored yet.
    EXPECT_EQ(lock.GetExpirationTime(), 0u);

    // Asking again gives the same lock, still the loader.
    TCache::TInfoLock again = cache.GetLoadLock(req, 1);
    EXPECT_EQ(&again.GetInfo(), &lock.GetInfo());
    EXPECT_TRUE(again.IsLocked());

    // The 50 is an absolute time, not a lifetime. Storing ends the load at once, although the lock
    // and its requestor live on.
    EXPECT_TRUE(lock.SetLoadedFor(42, 50));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.IsLoaded());
    EXPECT_EQ(lock.GetData(), 42);
    // The mutex released by the store went back to the manager, which keeps it for another load.
    EXPECT_EQ(manager->GetSpareLoadMutexCount(), 1u);
}

TEST_F(CacheTest, OnlyALaterExpirationReplacesTheValue)
{
    TCache cache;
    CTestRequestor req(*manager, 10);
    // The rows run in order on one item, so each starts from what the rows before it left: 40 is
    // refused against 50, then 60 is later than 50 and replaces value 1 with 4.
    struct { int value; TExpirationTime time; bool taken; int stored; } steps[] = {
        {1, 50, true, 1},
        {2, 50, false, 1},   // equal time: the first value stays
        {3, 40, false, 1},
        {4, 60, true, 4},
    };
    // The first store already gives up the load mutex, so the later rows also show that a store
    // through this lock does not need it.
    TCache::TInfoLock lock = cache.GetLoadLock(req, 7);
    for (const auto& s : steps) {
        EXPECT_EQ(lock.SetLoadedFor(s.value, s.time), s.taken) << s.value;
        EXPECT_EQ(lock.GetData(), s.stored) << s.value;
    }
    EXPECT_EQ(lock.GetExpirationTime(), 60u);

    // A store that is refused still ends the requestor's load.
    TCache::TInfoLock fresh = cache.GetLoadLock(req, 8);
    ASSERT_TRUE(fresh.IsLocked());
    // A new item's expiration is 0, and 0 is not later than 0, so nothing is stored. The mutex
    // must still be released, or others would wait for a load that is over.
    EXPECT_FALSE(fresh.SetLoadedFor(5, 0));
    EXPECT_FALSE(fresh.IsLocked());

    // The cache's own store takes no load lock and follows the same rule.
    CTestRequestor later(*manager, 20);
    // Both stores come from a request at 20 and so expire at 120. The second is equal, not later,
    // and 90 stays.
    EXPECT_TRUE(cache.SetLoaded(later, 9, 90, eExpiration_Regular));
    EXPECT_FALSE(cache.SetLoaded(later, 9, 91, eExpiration_Regular));
    EXPECT_TRUE(cache.GetLoadLock(later, 9).IsLoaded());
    EXPECT_EQ(cache.GetLoadLock(later, 9).GetData(), 90);
}

TEST_F(CacheTest, ExpiredItemsAreReloadedPerRequestTime)
{
    TCache cache;
    {
        CTestRequestor old(*manager, 10);
        TCache::TInfoLock lock = cache.GetLoadLock(old, 1);
        lock.SetLoaded(5, eExpiration_Short);   // expires at 15
    }
    // The value expires at 10 + 5 = 15. A request at exactly 15 may still use it, one at 16 must
    // reload.
    CTestRequestor early(*manager, 15), late(*manager, 16);
    TCache::TInfoLock seen = cache.GetLoadLock(early, 1);
    EXPECT_TRUE(seen.IsLoaded());
    EXPECT_FALSE(seen.IsLocked());
    TCache::TInfoLock expired = cache.GetLoadLock(late, 1);
    // Being loaded is judged against the requestor's time, so the same item is loaded for one lock
    // and expired for the other at the same moment.
    EXPECT_FALSE(expired.IsLoaded());
    EXPECT_TRUE(expired.IsLocked());
    EXPECT_EQ(expired.GetData(), 5);   // the old value stays readable
    EXPECT_TRUE(expired.SetLoaded(6, eExpiration_Regular));
    // Both locks refer to one item. The new value, good until 116, is therefore seen through a
    // lock taken before it was stored.
    EXPECT_EQ(seen.GetData(), 6);
}

TEST_F(CacheTest, NoWaitGivesAnUnloadedLockWithoutTheMutex)
{
    TCache cache;
    CTestRequestor loader(*manager, 10);
    TCache::TInfoLock held = cache.GetLoadLock(loader, 1);
    ASSERT_TRUE(held.IsLocked());
    RunBounded([&] {
        CTestRequestor other(*manager, 10);
        // With held still loading, the request returns at once instead of waiting. Its caller gets
        // neither a value nor the load mutex and has to cope with both being absent.
        TCache::TInfoLock lock = cache.GetLoadLock(other, 1, eWaitNotAllowed);
        EXPECT_FALSE(lock.IsLoaded());
        EXPECT_FALSE(lock.IsLocked());
    });
}

TEST_F(CacheTest, OneRequestLoadsWhileTheOthersWaitForItsValue)
{
    TCache cache;
    // The first counter takes requests that found no value, the second those that ended up reading
    // 33.
    std::atomic<int> loads(0), loaded_reads(0);
    RunBounded([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                CTestRequestor req(*manager, 10);
                TCache::TInfoLock lock = cache.GetLoadLock(req, 3);
                if (!lock.IsLoaded()) {
                    ASSERT_TRUE(lock.IsLocked());
                    ++loads;
                    // Keeps the mutex long enough for the other threads to reach GetLoadLock and
                    // wait there. Without the pause they might find the value already stored, and
                    // the waiting would go untested.
                    Pause(50);
                    lock.SetLoaded(33, eExpiration_Regular);
                }
                if (lock.IsLoaded() && lock.GetData() == 33) {
                    ++loaded_reads;
                }
            });
        }
        for (auto& t : threads) t.join();
    });
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(loaded_reads.load(), 8);
}

TEST_F(CacheTest, AWaiterTakesOverWhenTheLoaderEndsWithoutStoring)
{
    TCache cache;
    std::atomic<bool> waiter_started(false);
    RunBounded([&] {
        // Held by pointer so that the test can end the loader at a chosen moment, while the waiter
        // is blocked.
        std::unique_ptr<CTestRequestor> loader(new CTestRequestor(*manager, 10));
        TCache::TInfoLock held = cache.GetLoadLock(*loader, 1);
        ASSERT_TRUE(held.IsLocked());
        std::thread waiter([&] {
            CTestRequestor req(*manager, 10);
            // Set before the call that blocks, so it proves just that the thread is running. The
            // main thread's further pause gives it time to get into GetLoadLock.
            waiter_started = true;
            TCache::TInfoLock lock = cache.GetLoadLock(req, 1);
            EXPECT_FALSE(lock.IsLoaded());
            // Without this the item would load unguarded from now on.
            EXPECT_TRUE(lock.IsLocked());
            Pause(20);
            {
                // A third request probes whether the waiter really has the mutex: had it gone on
                // without one, this request would become a loader itself.
                CTestRequestor third(*manager, 10);
                TCache::TInfoLock other = cache.GetLoadLock(third, 1, eWaitNotAllowed);
                EXPECT_FALSE(other.IsLocked());
            }
            lock.SetLoaded(1, eExpiration_Regular);
        });
        while (!waiter_started) Pause(1);
        Pause(30);
        // The lock object goes first, but it is the end of the requestor that gives up the load.
        held = TCache::TInfoLock();
        loader.reset();   // ends without storing: releases the load lock
        waiter.join();
    });
    CTestRequestor after(*manager, 10);
    EXPECT_TRUE(cache.GetLoadLock(after, 1).IsLoaded());
}

TEST_F(CacheTest, AnotherRequestorOfTheSameThreadIsAWaitCycle)
{
    TCache cache;
    RunBounded([&] {
        CTestRequestor first(*manager, 10), second(*manager, 10);
        TCache::TInfoLock held = cache.GetLoadLock(first, 1);
        ASSERT_TRUE(held.IsLocked());
        // The mutex belongs to the first requestor and not to the thread, so waiting here would
        // mean the thread waiting for itself. The cache notices and returns a lock that is neither
        // loaded nor locked.
        TCache::TInfoLock lock = cache.GetLoadLock(second, 1);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_FALSE(lock.IsLoaded());
    });
}

TEST_F(CacheTest, ADetectedWaitCycleGoesOnWithoutTheMutex)
{
    TCache cache;
    RunBounded([&] {
        CTestRequestor a(*manager, 10);
        TCache::TInfoLock ax = cache.GetLoadLock(a, 1);   // A loads X
        ASSERT_TRUE(ax.IsLocked());
        // Stage 1 means B holds Y, stage 2 that A is about to ask for it. Both loads must be held
        // before either side asks for the other's, or no cycle forms.
        std::atomic<int> stage(0);
        std::thread b_thread([&] {
            CTestRequestor b(*manager, 10);
            TCache::TInfoLock by = cache.GetLoadLock(b, 2);   // B loads Y
            ASSERT_TRUE(by.IsLocked());
            stage = 1;
            while (stage < 2) Pause(1);
            Pause(50);   // let A block on Y
            // A already waits for Y, so B's request for X is the one that would close the cycle,
            // and it is the one let through without the mutex.
            TCache::TInfoLock bx = cache.GetLoadLock(b, 1);   // A waits for B: no wait
            EXPECT_FALSE(bx.IsLocked());
            EXPECT_FALSE(bx.IsLoaded());
            by.SetLoaded(2, eExpiration_Regular);
        });
        while (stage < 1) Pause(1);
        stage = 2;
        // Blocks until B stores Y, then finds it loaded and has nothing to load.
        TCache::TInfoLock ay = cache.GetLoadLock(a, 2);
        EXPECT_TRUE(ay.IsLoaded());
        EXPECT_FALSE(ay.IsLocked());
        b_thread.join();
    });
}

TEST_F(CacheTest, UnusedItemsQueueUpToTheLimit)
{
    TCache none(0), ten(10);
    {
        CTestRequestor req(*manager, 10);
        // The temporary lock is gone after this statement, yet the item stays indexed: the
        // requestor keeps it in use until the block ends.
        none.GetLoadLock(req, 1);
        EXPECT_TRUE(Indexed(none, 1));
    }
    EXPECT_FALSE(Indexed(none, 1));

    for (int key = 1; key <= 10; ++key) {
        // A requestor per key, ended on each pass, puts the items into the queue in the order 1 to
        // 10.
        CTestRequestor req(*manager, 10);
        ten.GetLoadLock(req, key);
    }
    EXPECT_EQ(ten.GetGCQueueSize(), 10u);
    {
        // A used item leaves the queue and, released, goes to its back.
        CTestRequestor req(*manager, 10);
        ten.GetLoadLock(req, 1);
        EXPECT_EQ(ten.GetGCQueueSize(), 9u);
    }
    {
        CTestRequestor req(*manager, 10);
        ten.GetLoadLock(req, 11);
    }
    // The 11th cuts the queue to 9: the two oldest, 2 and 3, are forgotten.
    EXPECT_EQ(ten.GetGCQueueSize(), 9u);
    // Before the cut the queue was 2 to 10, then 1, then 11, which is 11 items. Left are 4 to 10,
    // 1 and 11.
    EXPECT_TRUE(Indexed(ten, 1));
    EXPECT_FALSE(Indexed(ten, 2));
    EXPECT_FALSE(Indexed(ten, 3));
    EXPECT_TRUE(Indexed(ten, 4));
    EXPECT_TRUE(Indexed(ten, 11));

    // A lower limit takes effect at once, without waiting for the next release. No item is in use
    // here, so the index empties along with the queue.
    ten.SetMaxGCQueueSize(0);
    EXPECT_EQ(ten.GetGCQueueSize(), 0u);
    EXPECT_EQ(ten.GetIndexSize(), 0u);
}

TEST_F(CacheTest, ForgottenItemsComeBackUnloaded)
{
    // With no queue the item is forgotten as soon as its requestor ends.
    TCache cache(0);
    {
        CTestRequestor req(*manager, 10);
        TCache::TInfoLock lock = cache.GetLoadLock(req, 1);
        lock.SetLoaded(1, eExpiration_Regular);
    }
    CTestRequestor req(*manager, 10);
    // The stored value was good until 110, so a request at 10 finding nothing shows that the item
    // was dropped, not that it expired.
    EXPECT_FALSE(cache.GetLoadLock(req, 1).IsLoaded());
}

TEST_F(CacheTest, ConcurrentRequestsOverManyKeys)
{
    // Fewer unused items are kept than there are keys, so items can be forgotten and loaded again
    // while the threads run.
    TCache cache(16);
    std::atomic<int> loads(0);
    RunBounded([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 200; ++round) {
                    CTestRequestor req(*manager, 10);
                    for (int k = 0; k < 4; ++k) {
                        // Round 1 of thread 2 starts at key 9 and takes 9 to 12. As 7 and 40 share
                        // no factor, 200 rounds bring a single thread to all 40 keys.
                        int key = (round * 7 + t + k) % 40;
                        TCache::TInfoLock lock = cache.GetLoadLock(req, key);
                        // A lock may come back neither loaded nor locked, as the wait cycle tests
                        // show. Such a pass neither stores nor checks a value.
                        if (!lock.IsLoaded() && lock.IsLocked()) {
                            ++loads;
                            lock.SetLoaded(key, eExpiration_Regular);
                        }
                        if (lock.IsLoaded()) {
                            EXPECT_EQ(lock.GetData(), key);
                        }
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
    });
    // A lower bound, since each key needs one load and a forgotten one needs another.
    EXPECT_GE(loads.load(), 40);
}
