/*
 * Exercises the request result against a fresh dispatcher, manager and data source, checking its
 * ids, expiration times, nested timing and blob locks. The fixture rebuilds those three objects
 * for each test, so cached state passes only between results made inside one test. The timing
 * checks rest on real sleeps, with lower bounds set slightly under the time slept.
 */
#include "request_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace vorn;
using namespace vorn::objects;
using vorn::objects::testing::CTestRequestResult;

namespace {

struct RequestTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};
};

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

TEST_F(RequestTest, TheFirstRequestedIdStays)
{
    CSeq_id_Handle a = CSeq_id_Handle::GetHandle("lcl|a");
    CSeq_id_Handle b = CSeq_id_Handle::GetHandle("lcl|b");
    CTestRequestResult empty(*dispatcher, *manager, *ds);
    empty.SetRequestedId(a);
    empty.SetRequestedId(b);
    EXPECT_EQ(empty.GetRequestedId(), a);
    CTestRequestResult given(*dispatcher, *manager, *ds, b);
    given.SetRequestedId(a);
    EXPECT_EQ(given.GetRequestedId(), b);
}

TEST_F(RequestTest, ExpirationsCountFromTheStart)
{
    // Read before the result is built, so the comparison holds even if the clock ticks over to a
    // new second in between.
    VBL::TExpirationTime before = VBL::TExpirationTime(std::time(nullptr));
    CTestRequestResult result(*dispatcher, *manager, *ds);
    VBL::TExpirationTime start = result.GetRequestTime();
    EXPECT_GE(start, before);
    EXPECT_EQ(result.GetNewIdExpirationTime(VBL::eExpiration_Regular), start + 7200);
    EXPECT_EQ(result.GetNewExpirationTime(VBL::eExpiration_Short), start + 5);

    // What the request stores counts as loaded for it and its successors.
    VBL::CInfoLock<int> lock =
        manager->m_BlobStateCache.GetLoadLock(result, CBlob_id(4, 1));
    EXPECT_TRUE(lock.IsLocked());
    lock.SetLoaded(8, VBL::eExpiration_Short);
    // A second result on the same manager sees the state stored through the first, so it travels
    // by the manager's cache.
    CTestRequestResult next(*dispatcher, *manager, *ds);
    EXPECT_TRUE(manager->m_BlobStateCache.GetLoadLock(next, CBlob_id(4, 1)).IsLoaded());
}

TEST_F(RequestTest, NestedLevelsReportOnlyTheirOwnTime)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CReaderRequestResultRecursion outer(result);
    EXPECT_EQ(result.GetRecursionLevel(), 1);
    Pause(30);
    double first = outer.GetCurrentRequestTime();
    EXPECT_GE(first, 0.025);
    double nested;
    {
        CReaderRequestResultRecursion inner(result);
        EXPECT_EQ(result.GetRecursionLevel(), 2);
        Pause(60);
        nested = inner.GetCurrentRequestTime();
        EXPECT_GE(nested, 0.055);
    }
    EXPECT_EQ(result.GetRecursionLevel(), 1);
    Pause(20);
    // The parent's share excludes what the nested level reported.
    double second = outer.GetCurrentRequestTime();
    // About 110 ms have passed at the outer level (30 + 60 + 20), but only the last 20 or so are
    // new. Counting the nested 60 ms again would break the upper bound.
    EXPECT_GE(second, 0.015);
    EXPECT_LT(second, 0.055);

}

TEST_F(RequestTest, OneLockPerEntryAndSavingSkipsHeldOnes)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CTSE_LoadLock a = result.GetTSE_LoadLock(CBlob_id(1, 1));
    CTSE_LoadLock b = result.GetTSE_LoadLock(CBlob_id(1, 2));
    result.x_AddTSE_LoadLock(a);
    // Adding the same lock again leaves one member for that entry, so a, a, b give a set of two.
    result.x_AddTSE_LoadLock(a);
    result.x_AddTSE_LoadLock(b);
    EXPECT_EQ(result.GetTSE_LockSet().size(), 2u);

    CReaderRequestResult::TTSE_LockSet caller;
    CTSE_Lock held;
    held.x_Assign(a);
    caller.insert(held);
    // The caller already holds blob (1, 1), so only (1, 2) is added and its set grows from one to
    // two. The result keeps its own two locks until they are released.
    result.SaveLocksTo(caller);
    EXPECT_EQ(caller.size(), 2u);
    EXPECT_EQ(result.GetTSE_LockSet().size(), 2u);
    result.ReleaseLocks();
    EXPECT_TRUE(result.GetTSE_LockSet().empty());
    EXPECT_FALSE(result.GetBlobLoadLock(CBlob_id(1, 1)));
}
