// Many threads over one scope and one loader.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Puts a loader under load from sixteen threads, first by asking it directly for one blob and then
// through a scope that readers and writers share. SFixture registers the loader with 24 blobs and
// takes it back at the end. Blob i answers to the local id db plus i and to gi 1000 + i and is 10
// + i letters long, so a thread can tell the right answer from i alone. Worker threads report
// through atomic counters, which are compared after the joins.
const int kThreads = 16;
const int kBlobs = 24;

// The letters repeat from i = 20 on, but no two blobs share a length: s_Letters(2) is twelve D and
// s_Letters(22) is thirty-two D.
std::string s_Letters(int i)
{
    return std::string(size_t(10 + i), "ACDEFGHIKLMNPQRSTVWY"[i % 20]);
}

struct SFixture {
    CRef<CObjectManager> om;
    CRef<CTestDataLoader> loader;
    std::string name;
    explicit SFixture(const std::string& loader_name)
        : om(CObjectManager::GetInstance()), loader(new CTestDataLoader(loader_name)),
          name(loader_name)
    {
        for (int i = 0; i < kBlobs; ++i) {
            loader->AddBlob(i, SeqText("local str \"db" + std::to_string(i) + "\", gi " +
                                       std::to_string(1000 + i), s_Letters(i)));
        }
        loader->SetDelay(200);
        om->AcquireDataLoader(*loader);
    }
    ~SFixture(void)
    {
        // Handles and scopes a test declares after the fixture are destroyed before this runs, so
        // the fixture's own reference is dropped last, just ahead of the revoke.
        loader.Reset();
        om->RevokeDataLoader(name);
    }
};

CSeq_id_Handle s_DbId(int i)
{
    return Id("lcl|db" + std::to_string(i));
}

}

// Concurrent load locks on one blob load it once; the others wait and
// find it loaded.
TEST(ScopeThreads, ConcurrentLoadLocksLoadOneBlobOnce)
{
    SFixture f("threads_loadlock");
    CDataSource& ds = *f.loader->GetDataSource();
    std::vector<std::thread> threads;
    std::atomic<int> loaded_seen(0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&]() {
            // The lock set is a local of the thread, so the blob stays locked while IsLoaded is
            // asked.
            CDataLoader::TTSE_LockSet locks = f.loader->GetRecords(s_DbId(3),
                                                                   CDataLoader::eLoadBlob);
            if (locks.size() == 1 && (*locks.begin())->IsLoaded()) {
                ++loaded_seen;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(f.loader->m_Loads.load(), 1);
    EXPECT_EQ(loaded_seen.load(), kThreads);
    CTSE_LoadLock again = ds.GetTSE_LoadLockIfLoaded(CTestDataLoader::BlobKey(3));
    EXPECT_TRUE(again);
}

// Readers resolve, take handles one by one and in bulk and ask id
// questions while writers add and remove entries and reset the history.
// Every answer matches what one thread alone would see.
TEST(ScopeThreads, ReadersAndWritersOverOneScope)
{
    SFixture f("threads_scope");
    CRef<CScope> scope(new CScope(*f.om));
    scope->AddDataLoader(f.name);

    std::atomic<int> errors(0);
    std::atomic<int> done(0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto check = [&](bool ok) {
        if (!ok) {
            ++errors;
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t changes with the loop and is copied; the other captures are references, which hold
        // because the threads are joined before those variables go away.
        threads.emplace_back([&, t]() {
            try {
                for (int iter = 0; iter < 60 && std::chrono::steady_clock::now() < deadline;
                     ++iter) {
                    // Neighbouring threads start on neighbouring blobs, and sixty full rounds lead
                    // a reader past all 24 blobs at least twice.
                    int i = (t + iter) % kBlobs;
                    // Threads 3, 7, 11 and 15 write; the other twelve read.
                    if (t % 4 == 3) {
                        // a writer: its own entry comes and goes
                        std::string own = "lcl|own" + std::to_string(t);
                        CRef<CSeq_entry> entry = ReadEntry(
                            SeqText("local str \"own" + std::to_string(t) + "\"", "MKV"));
                        CSeq_entry_Handle seh = scope->AddTopLevelSeqEntry(*entry);
                        CBioseq_Handle bh = scope->GetBioseqHandle(Id(own));
                        check(bh && bh.GetBioseqLength() == 3);
                        scope->RemoveTopLevelSeqEntry(seh.GetTSE_Handle());
                        // The id resolved a moment ago, so an answer the scope failed to drop on
                        // removal would show here.
                        check(!scope->GetBioseqHandle(Id(own)));
                        if (iter % 10 == 0) {
                            scope->ResetHistory(CScope::eLocked_Keep);
                        }
                        continue;
                    }
                    CBioseq_Handle same = scope->GetBioseqHandle(s_DbId(0));
                    check(same && same.GetBioseqLength() == 10);
                    CBioseq_Handle bh = scope->GetBioseqHandle(Id("gi|" +
                                                                  std::to_string(1000 + i)));
                    check(bh && bh.GetBioseqLength() == TSeqPos(10 + i));
                    check(scope->GetSequenceLength(s_DbId(i)) == TSeqPos(10 + i));
                    check(scope->GetGi(s_DbId(i)) == 1000 + i);
                    CConstRef<CSynonymsSet> syn = scope->GetSynonyms(s_DbId(i));
                    check(syn && syn->ContainsSynonym(s_DbId(i)));
                    CScope::TSeq_id_Handles ids;
                    for (int k = 0; k < 5; ++k) {
                        // The step of five wraps round: i = 20 asks for blobs 20, 1, 6, 11 and 16,
                        // and the five always differ.
                        ids.push_back(s_DbId((i + k * 5) % kBlobs));
                    }
                    // An unknown id in the last place must give a null handle and kInvalidSeqPos
                    // there, without shifting the answers before it.
                    ids.push_back(Id("lcl|absent"));
                    CScope::TBioseqHandles handles = scope->GetBioseqHandles(ids);
                    for (int k = 0; k < 5; ++k) {
                        check(handles[k] &&
                              handles[k].GetBioseqLength() ==
                              TSeqPos(10 + (i + k * 5) % kBlobs));
                    }
                    check(!handles[5]);
                    CScope::TSequenceLengths lengths = scope->GetSequenceLengths(ids);
                    for (int k = 0; k < 5; ++k) {
                        check(lengths[k] == TSeqPos(10 + (i + k * 5) % kBlobs));
                    }
                    check(lengths[5] == kInvalidSeqPos);
                }
            }
            catch (std::exception& e) {
                // An exception that left the thread function would end the whole program, so it
                // becomes a failure here.
                ADD_FAILURE() << "thread " << t << ": " << e.what();
                ++errors;
            }
            ++done;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(done.load(), kThreads);
    EXPECT_EQ(errors.load(), 0);
    // Loops cut short by the deadline fail here instead of passing with fewer rounds.
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
    // every blob was loaded, none twice while it stayed in the scope
    EXPECT_GE(f.loader->m_Loads.load(), kBlobs);
}
