// The engine's lock must exclude for every kind of lock it accepts, and
// say so when a try does not get it.

#include <algo/tovin/api/engine_lock.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

TEST(EngineLock, TryActionsReportAHeldLock)
{
    MT_LOCK lock = Tovin_CMT_LOCKInit();
    ASSERT_NE(nullptr, lock);
    // A read lock is held in the second round, and it must turn away readers as well as writers.
    for (EMT_Lock hold : {eMT_WriteLock, eMT_ReadLock}) {
        ASSERT_EQ(1, MT_LOCK_Do(lock, hold));
        // -1 is no valid answer, so a try that never ran cannot pass for a refused one.
        int tried[2] = {-1, -1};
        // The tries come from another thread, since the question is whether one thread's hold
        // shuts out a different one.
        std::thread other([&] {
            tried[0] = MT_LOCK_Do(lock, eMT_TryWriteLock);
            tried[1] = MT_LOCK_Do(lock, eMT_TryReadLock);
        });
        other.join();
        EXPECT_EQ(0, tried[0]) << hold;
        EXPECT_EQ(0, tried[1]) << hold;
        EXPECT_EQ(1, MT_LOCK_Do(lock, eMT_Release));
    }
    // On a free lock both kinds of try succeed, and each is released before the next.
    for (EMT_Lock attempt : {eMT_TryWriteLock, eMT_TryReadLock}) {
        EXPECT_EQ(1, MT_LOCK_Do(lock, attempt));
        EXPECT_EQ(1, MT_LOCK_Do(lock, eMT_Release));
    }
    EXPECT_EQ(nullptr, MT_LOCK_Delete(lock));
}

// The counter is not atomic. If two read locks could be held together, increments would get lost
// and the sum would fall short of 4 * 20000.
TEST(EngineLock, ReadLocksExcludeEachOther)
{
    MT_LOCK lock = Tovin_CMT_LOCKInit();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                MT_LOCK_Do(lock, i % 2 ? eMT_ReadLock : eMT_WriteLock);
                ++counter;
                MT_LOCK_Do(lock, eMT_Release);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(80000, counter);
    // With a second reference, the first delete gives the lock back and only the last one returns
    // null.
    MT_LOCK_AddRef(lock);
    EXPECT_EQ(lock, MT_LOCK_Delete(lock));
    EXPECT_EQ(nullptr, MT_LOCK_Delete(lock));
}
