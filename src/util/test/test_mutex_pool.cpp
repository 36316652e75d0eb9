/*
 * Exercises guards that borrow a mutex from a pool so that a slot is initialised once. A guard
 * tests true while there is work to do; the mutex returns to the free list once the slot holds a
 * value and stays lent to the slot otherwise. GetFreeCount makes this lending visible. The
 * threaded tests hold their threads at an atomic counter until the last one has arrived, so that
 * they contend for the slot together.
 */
#include <util/mutex_pool.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn;

namespace {
class CValue : public CObject
{
public:
    explicit CValue(int v) : m_V(v) {}
    int m_V;
};
typedef CInitMutex<CValue> TSlot;
} // namespace

TEST(InitMutexPool, OneThreadReusesOneMutex)
{
    CInitMutexPool pool;
    TSlot slots[10];
    for (TSlot& s : slots) {
        CInitGuard g(s, pool);
        ASSERT_TRUE(g);
        if (!s) {
            s = CRef<CValue>(new CValue(1));
        }
    }
    // The slots are filled one after another, and each guard gives its mutex back before the next
    // one asks, so ten slots need one mutex.
    EXPECT_EQ(1u, pool.GetFreeCount());

    // initialised: nothing to do, no lock taken
    CInitGuard done(slots[0], pool);
    EXPECT_FALSE(done);
    // forced: a mutex from the free list, locked
    {
        CInitGuard forced(slots[0], pool, CInitGuard::force);
        EXPECT_TRUE(forced);
        EXPECT_EQ(0u, pool.GetFreeCount());
    }
    EXPECT_EQ(1u, pool.GetFreeCount());
}

TEST(InitMutexPool, FailedInitialisationKeepsTheMutex)
{
    CInitMutexPool pool;
    TSlot slot;
    {
        CInitGuard g(slot, pool);
        EXPECT_TRUE(g);
        // initialisation fails: nothing stored
    }
    EXPECT_EQ(0u, pool.GetFreeCount());     // still lent to the slot
    {
        CInitGuard g(slot, pool);
        EXPECT_TRUE(g);
        EXPECT_EQ(0u, pool.GetFreeCount());
        slot.Reset(new CValue(2));
    }
    EXPECT_EQ(1u, pool.GetFreeCount());
    EXPECT_EQ(2, slot->m_V);
}

TEST(InitMutexPool, RacingThreadsInitialiseOnce)
{
    for (int round = 0; round < 20; ++round) {
        CInitMutexPool pool;
        TSlot slot;
        std::atomic<int> inits(0);
        std::atomic<int> ready(0);
        auto work = [&]() {
            ++ready;
            while (ready.load() < 4) {
                std::this_thread::yield();
            }
            CInitGuard g(slot, pool);
            // The slot has to be tested again under the guard: a thread that waited here finds it
            // already filled.
            if (!slot) {
                // The pause widens the window in which a second thread could slip in and push
                // inits above 1.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++inits;
                slot.Reset(new CValue(7));
            }
        };
        std::thread t[4] = { std::thread(work), std::thread(work),
                             std::thread(work), std::thread(work) };
        for (std::thread& x : t) x.join();
        EXPECT_EQ(1, inits.load());
        EXPECT_EQ(7, slot->m_V);
        EXPECT_LE(pool.GetFreeCount(), 1u);
    }
}

// Forced guards on one initialised slot exclude each other, however the
// guards come and go, and each unlocks a mutex it still counts.
TEST(InitMutexPool, ForcedGuardsOnOneSlotExcludeEachOther)
{
    CInitMutexPool pool;
    TSlot slot;
    slot.Reset(new CValue(1));
    std::atomic<int> inside(0);
    std::atomic<int> overlaps(0);
    std::atomic<int> ready(0);
    auto work = [&]() {
        ++ready;
        while (ready.load() < 6) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 2000; ++i) {
            CInitGuard g(slot, pool, CInitGuard::force);
            // The increment yields the new count, so 2 or more means another thread is still
            // between its own increment and decrement.
            if (++inside > 1) {
                ++overlaps;
            }
            std::this_thread::yield();
            --inside;
        }
    };
    std::thread t[6] = { std::thread(work), std::thread(work), std::thread(work),
                         std::thread(work), std::thread(work), std::thread(work) };
    for (std::thread& x : t) x.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(1, slot->m_V);
}
