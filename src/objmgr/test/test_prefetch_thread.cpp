// The prefetch thread of a data source and its tokens: how far ahead the
// thread runs, tokens released while it waits, and stopping it.

#include "test_data_loader.hpp"

#include <objmgr/impl/prefetch_thread.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

typedef CPrefetchTokenOld_Impl::TIds TIds;

// true once the condition holds, false after ten seconds
bool s_WaitFor(const std::function<bool()>& cond)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// gives the thread time to run ahead if it wrongly would
void s_Settle(void)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// blobs 1..n, each one Bioseq "lcl|sN"
struct SPrefetchFixture : public ::testing::Test
{
    void SetUp(void) override
    {
        for (int i = 1; i <= 4; ++i) {
            std::string name = "s" + std::to_string(i);
            loader.loader->AddBlob(i, SeqText("local str \"" + name + "\"", "MKV"));
            ids.push_back(Id("lcl|" + name));
        }
        scope.Reset(new CScope(*loader.om));
        scope->AddDataLoader(loader.loader->GetName());
    }
    CRef<CPrefetchTokenOld_Impl> Token(const TIds& token_ids, unsigned depth)
    {
        CRef<CPrefetchTokenOld_Impl> token(new CPrefetchTokenOld_Impl(token_ids, depth));
        token->AddTokenReference();
        return token;
    }
    int Loads(void) const { return loader.loader->m_Loads.load(); }

    SLoader loader;
    TIds ids;
    CRef<CScope> scope;
};

}

TEST_F(SPrefetchFixture, DepthOneRunsOneEntryAheadOfTheClient)
{
    CRef<CPrefetchTokenOld_Impl> token = Token(ids, 1);
    token->x_InitPrefetch(*scope);
    ASSERT_TRUE(s_WaitFor([&] { return Loads() == 1; }));
    s_Settle();
    EXPECT_EQ(Loads(), 1);
    for (int taken = 1; taken <= 4; ++taken) {
        ASSERT_TRUE(token->IsValid());
        CBioseq_Handle bh = token->NextBioseqHandle(*scope);
        ASSERT_TRUE(bh);
        EXPECT_TRUE(bh.IsSynonym(ids[taken - 1]));
        int expected = taken < 4 ? taken + 1 : 4;
        EXPECT_TRUE(s_WaitFor([&] { return Loads() == expected; })) << taken;
        // lets the thread put the entry into its slot: a slot the client
        // passes before that costs the token its look-ahead
        s_Settle();
        EXPECT_EQ(Loads(), expected) << taken;
    }
    EXPECT_FALSE(token->IsValid());
    token->RemoveTokenReference();
}

TEST(PrefetchThread, IdsOfOneEntryAreAllResolvedAhead)
{
    SLoader loader;
    loader.loader->AddBlob(1, "Seq-entry ::= set { seq-set { " +
                           SeqText("local str \"a\"", "MKV").substr(14) + ", " +
                           SeqText("local str \"b\"", "MKV").substr(14) + ", " +
                           SeqText("local str \"c\"", "MKV").substr(14) + " } }");
    CRef<CScope> scope(new CScope(*loader.om));
    scope->AddDataLoader(loader.loader->GetName());
    TIds ids{Id("lcl|a"), Id("lcl|b"), Id("lcl|c")};
    CRef<CPrefetchTokenOld_Impl> token(new CPrefetchTokenOld_Impl(ids, 2));
    token->AddTokenReference();
    token->x_InitPrefetch(*scope);
    // every id costs the thread one call; the one entry it holds does not
    // use up the depth
    EXPECT_TRUE(s_WaitFor([&] { return loader.loader->m_GetRecordsCalls.load() == 3; }));
    EXPECT_EQ(loader.loader->m_Loads.load(), 1);
    int before = loader.loader->m_GetRecordsCalls.load();
    for (const auto& id : ids) {
        CBioseq_Handle bh = token->NextBioseqHandle(*scope);
        ASSERT_TRUE(bh);
        EXPECT_TRUE(bh.IsSynonym(id));
    }
    // the handles come from the entry the thread loaded
    EXPECT_EQ(loader.loader->m_Loads.load(), 1);
    EXPECT_GE(loader.loader->m_GetRecordsCalls.load(), before);
    token->RemoveTokenReference();
}

TEST_F(SPrefetchFixture, AClientAheadOfTheThreadResolvesThroughTheScope)
{
    loader.loader->SetDelay(20000);
    CRef<CPrefetchTokenOld_Impl> token = Token(ids, 4);
    token->x_InitPrefetch(*scope);
    for (const auto& id : ids) {
        ASSERT_TRUE(token->IsValid());
        CBioseq_Handle bh = token->NextBioseqHandle(*scope);
        ASSERT_TRUE(bh);
        EXPECT_TRUE(bh.IsSynonym(id));
    }
    token->RemoveTokenReference();
    // every blob was loaded once, by whichever side came first
    EXPECT_EQ(Loads(), 4);
}

TEST_F(SPrefetchFixture, ReleasingAWaitedTokenLetsTheThreadTakeTheNext)
{
    CRef<CPrefetchTokenOld_Impl> first = Token(TIds{ids[0], ids[1]}, 1);
    CRef<CPrefetchTokenOld_Impl> second = Token(TIds{ids[2]}, 1);
    first->x_InitPrefetch(*scope);
    second->x_InitPrefetch(*scope);
    ASSERT_TRUE(s_WaitFor([&] { return Loads() == 1; }));
    s_Settle();
    EXPECT_EQ(Loads(), 1);
    first->RemoveTokenReference();
    EXPECT_TRUE(first->IsEmpty());
    EXPECT_FALSE(first->IsValid());
    // ids[1] is skipped with the first token; ids[2] comes next
    ASSERT_TRUE(s_WaitFor([&] { return Loads() == 2; }));
    CBioseq_Handle bh = second->NextBioseqHandle(*scope);
    ASSERT_TRUE(bh);
    EXPECT_TRUE(bh.IsSynonym(ids[2]));
    EXPECT_EQ(Loads(), 2);
    second->RemoveTokenReference();
}

TEST_F(SPrefetchFixture, ANonLockingTokenKeepsNoEntries)
{
    CRef<CPrefetchTokenOld_Impl> token = Token(ids, 1);
    token->x_SetNon_locking();
    token->x_InitPrefetch(*scope);
    // depth 1 does not hold the thread back: nothing is kept
    ASSERT_TRUE(s_WaitFor([&] { return Loads() == 4; }));
    CDataSource* ds = scope->GetImpl().GetFirstLoaderSource();
    ASSERT_TRUE(ds);
    EXPECT_TRUE(s_WaitFor([&] { return ds->x_GetUnlockedCacheSize() == 4; }));
    for (const auto& id : ids) {
        CBioseq_Handle bh = token->NextBioseqHandle(*scope);
        ASSERT_TRUE(bh);
        EXPECT_TRUE(bh.IsSynonym(id));
    }
    token->RemoveTokenReference();
}

// Ids that hold nothing, unknown or failing in the loader, give their
// look-ahead back: with depth 1 the entries after them are still fetched
// ahead, and a failure is kept in the token, not the end of the thread.
TEST_F(SPrefetchFixture, IdsThatHoldNothingKeepTheLookAhead)
{
    loader.loader->SetFailure(Id("lcl|bad"), CTestDataLoader::eNotFound);
    CRef<CPrefetchTokenOld_Impl> token =
        Token(TIds{Id("lcl|bad"), Id("lcl|none1"), Id("lcl|none2"), ids[0]}, 1);
    token->x_InitPrefetch(*scope);
    ASSERT_TRUE(s_WaitFor([&] { return Loads() == 1; }));
    EXPECT_NE(token->GetLastFailure().find("lcl|bad"), std::string::npos)
        << token->GetLastFailure();
    EXPECT_NE(token->GetLastFailure().find("test: not found"), std::string::npos);

    // the same thread serves the next token once this one is let go
    CRef<CPrefetchTokenOld_Impl> next = Token(TIds{ids[1], ids[2]}, 2);
    next->x_InitPrefetch(*scope);
    token->RemoveTokenReference();
    ASSERT_TRUE(s_WaitFor([&] { return Loads() == 3; }));
    EXPECT_EQ("", next->GetLastFailure());
    for (const auto& id : TIds{ids[1], ids[2]}) {
        CBioseq_Handle bh = next->NextBioseqHandle(*scope);
        ASSERT_TRUE(bh);
        EXPECT_TRUE(bh.IsSynonym(id));
    }
    EXPECT_EQ(Loads(), 3);
    next->RemoveTokenReference();
}

// A slot the client passes before the thread fills it gives its unit back.
TEST_F(SPrefetchFixture, ASlotThePassedClientSkipsKeepsTheLookAhead)
{
    loader.loader->SetDelay(50 * 1000);
    CRef<CPrefetchTokenOld_Impl> token = Token(ids, 1);
    token->x_InitPrefetch(*scope);
    ASSERT_TRUE(s_WaitFor([&] { return loader.loader->m_GetRecordsCalls.load() >= 1; }));
    // the client takes the first id while the thread still loads it
    CBioseq_Handle bh = token->NextBioseqHandle(*scope);
    ASSERT_TRUE(bh);
    // the second entry is fetched without the client asking for it
    EXPECT_TRUE(s_WaitFor([&] { return Loads() == 2; }));
    token->RemoveTokenReference();
}

// The data source stops its thread when it goes: idle, or waiting for a
// client that holds its token without taking ids.
TEST(PrefetchThread, TheDataSourceStopsItsThread)
{
    for (bool waiting : {false, true}) {
        CRef<CTestDataLoader> loader(new CTestDataLoader("prefetch_stop"));
        loader->AddBlob(1, SeqText("local str \"p1\"", "MKV"));
        loader->AddBlob(2, SeqText("local str \"p2\"", "MKV"));
        CRef<CDataSource> ds(new CDataSource(*loader));
        CRef<CPrefetchTokenOld_Impl> token(
            new CPrefetchTokenOld_Impl(TIds{Id("lcl|p1"), Id("lcl|p2")}, 1));
        token->AddTokenReference();
        ds->Prefetch(*token);
        ASSERT_TRUE(s_WaitFor([&] { return loader->m_Loads.load() == 1; }));
        // the thread's load lock, which holds the data source, is gone
        s_Settle();
        if (!waiting) {
            token->RemoveTokenReference();
        }
        int threads = CThread::GetThreadsCount();
        auto start = std::chrono::steady_clock::now();
        ds.Reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
            << waiting;
        EXPECT_TRUE(s_WaitFor([&] { return CThread::GetThreadsCount() == threads - 1; }))
            << waiting;
        EXPECT_EQ(loader->m_Loads.load(), 1) << waiting;
        if (waiting) {
            token->RemoveTokenReference();
        }
    }
}

// The client lets go of the data source while the thread is inside a load:
// the entry's load lock then holds the last reference, and the data source
// must outlive the resolve that lets go of it.
TEST(PrefetchThread, ADataSourceLeftToTheThreadGoesAfterItsResolve)
{
    CRef<CTestDataLoader> loader(new CTestDataLoader("prefetch_last"));
    loader->AddBlob(1, SeqText("local str \"q1\"", "MKV"));
    loader->SetDelay(200000);
    CRef<CDataSource> ds(new CDataSource(*loader));
    CRef<CPrefetchTokenOld_Impl> token(new CPrefetchTokenOld_Impl(TIds{Id("lcl|q1")}, 1));
    token->AddTokenReference();
    int threads = CThread::GetThreadsCount();
    ds->Prefetch(*token);
    ASSERT_TRUE(s_WaitFor([&] { return loader->m_Loads.load() == 1; }));
    ds.Reset();
    EXPECT_TRUE(s_WaitFor([&] { return CThread::GetThreadsCount() == threads; }));
    token->RemoveTokenReference();
}
