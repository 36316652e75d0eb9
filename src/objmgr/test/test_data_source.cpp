// Data sources: entry locks, load locks, the cache of unlocked entries,
// resolution, and the entry tree's Bioseq index.

#include "test_data_loader.hpp"

#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Builds a one-Bioseq entry with the three residues MKV. Two calls with equal ids give two
// separate entries, which the conflict tests below depend on. The state goes in through the
// constructor, the version is set afterwards.
CRef<CTSE_Info> s_Tse(const std::string& ids, int state = 0, int version = 0)
{
    CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(SeqText(ids, "MKV")), state));
    tse->SetBlobVersion(version);
    return tse;
}

}

TEST(TSELock, CopiesAssignmentsAndTheLastRelease)
{
    CRef<CDataSource> ds(new CDataSource);
    CTSE_Lock lock1 = ds->AddTSE(s_Tse("local str \"a\""));
    // A plain pointer does not count as a lock, so the count can still be read after the last lock
    // is gone. The entry stays alive because this data source has no loader and keeps it.
    const CTSE_Info* tse = lock1.GetPointer();
    EXPECT_EQ(tse->x_GetLockCount(), 1);
    {
        CTSE_Lock lock2 = lock1;
        EXPECT_EQ(tse->x_GetLockCount(), 2);
        // Both sides already hold the same entry: one lock is given up and one is taken, so the
        // count stays at 2. The self-assignment that follows must not lose its lock either.
        lock2 = lock1;
        CTSE_Lock& same = lock1;
        lock1 = same;
        EXPECT_EQ(tse->x_GetLockCount(), 2);
        lock2 = CTSE_Lock();
        EXPECT_EQ(tse->x_GetLockCount(), 1);
    }
    CTSE_Lock first;
    // The answer is false while lock1 already holds the entry. Both locks are reset before the
    // count is expected to be 0.
    EXPECT_FALSE(first.x_Lock(tse));
    first.Reset();
    lock1.Reset();
    EXPECT_EQ(tse->x_GetLockCount(), 0);
    // a data source without loader keeps its unlocked entries
    EXPECT_TRUE(ds->FindTSE_Lock(tse->x_GetObject(), CTSE_LockSet()));
}

TEST(TSELock, LockSetPutRemoveDropAndBestEntries)
{
    CRef<CDataSource> ds(new CDataSource);
    // The entries differ in state (0, 4, 32) and version (0, 3, 5), the two values by which the
    // table below ranks them.
    CTSE_Lock live = ds->AddTSE(s_Tse("local str \"a\"", 0, 3));
    CTSE_Lock newer = ds->AddTSE(s_Tse("local str \"a2\"", 0, 5));
    CTSE_Lock dead = ds->AddTSE(s_Tse("local str \"b\"", 4));
    CTSE_Lock nodata = ds->AddTSE(s_Tse("local str \"c\"", 32));

    CTSE_LockSet set;
    // PutLock moves the lock into the set, so the caller's variable ends up empty when the set did
    // not have the entry yet.
    CTSE_Lock copy = live;
    set.PutLock(copy);
    EXPECT_FALSE(copy);
    CTSE_Lock again = live;
    set.PutLock(again);
    EXPECT_TRUE(again);   // the older lock comes back to the caller
    again.Reset();
    // What remains is the lock in live and the one in the set. The count went from 1 to 2 with
    // copy, stayed at 2 when that moved into the set, rose to 3 with again and fell back to 2 on
    // its reset.
    EXPECT_EQ(live->x_GetLockCount(), 2);
    EXPECT_FALSE(set.RemoveLock(dead.GetPointer()));

    // State decides first: 0 beats 4 and 32, and 4 beats 32. Between two entries of state 0 the
    // higher version wins, 5 over 3.
    struct SCase {
        std::vector<const CTSE_Lock*> locks;
        std::vector<const CTSE_Lock*> best;
    } cases[] = {
        { { &live, &dead, &nodata }, { &live } },
        { { &dead, &nodata }, { &dead } },
        { { &live, &newer }, { &newer } },
    };
    for (const SCase& c : cases) {
        CTSE_LockSet s;
        for (auto l : c.locks) {
            // AddLock copies, unlike PutLock, so the locks named in the table stay valid for the
            // following rows.
            s.AddLock(*l);
        }
        CTSE_LockSet::TTSE_LockSetSorted best = s.GetBestTSEs();
        ASSERT_EQ(best.size(), c.best.size());
        EXPECT_EQ(*best.begin(), *c.best.front());
    }
    // Equal in state and version to live, both 0 and 3, so neither wins and the set returns the
    // two of them. Choosing between them is left to the caller.
    CTSE_Lock tie = ds->AddTSE(s_Tse("local str \"d\"", 0, 3));
    CTSE_LockSet ties;
    ties.AddLock(live);
    ties.AddLock(tie);
    EXPECT_EQ(ties.GetBestTSEs().size(), 2u);

    // The set's own lock raises the count by one, and Drop has to give it back.
    Int8 before = dead->x_GetLockCount();
    CTSE_LockSet dropped;
    dropped.AddLock(dead);
    dropped.Drop();
    EXPECT_EQ(dead->x_GetLockCount(), before);
}

TEST(DataSource, BlobIdsOfAddedEntries)
{
    CRef<CDataSource> ds(new CDataSource);
    CRef<CTSE_Info> t1 = s_Tse("local str \"a\"");
    CRef<CTSE_Info> t2 = s_Tse("local str \"b\"");
    ds->AddTSE(t1);
    ds->AddTSE(t2);
    // An entry added without a blob id gets one made from its own address, so two entries that
    // exist at the same time cannot collide.
    EXPECT_EQ(t1->GetBlobId().ToString(), NStr::PtrToString(t1.GetPointer()));
    EXPECT_FALSE(t1->GetBlobId() == t2->GetBlobId());

    CRef<CTSE_Info> t3 = s_Tse("local str \"c\"");
    // Giving t3 the id of t1 is what forces the conflict, since ids made from addresses would
    // differ.
    t3->x_SetBlobId(t1->GetBlobId());
    try {
        ds->AddTSE(t3);
        FAIL() << "duplicate accepted";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eFindConflict);
        EXPECT_EQ(e.GetMsg(), "Duplicated Blob-id");
    }
    // The refused entry stays unattached, and the one that had the id first keeps its data source.
    EXPECT_FALSE(t3->HasDataSource());
    EXPECT_TRUE(t1->HasDataSource());
}

TEST(DataSource, DropTSEAndStaticEntries)
{
    CRef<CDataSource> ds(new CDataSource);
    CRef<CTSE_Info> tse = s_Tse("local str \"a\"");
    CTSE_Lock lock = ds->AddTSE(tse);
    // A locked entry is not dropped. After the release the first call removes it and the second
    // finds nothing to remove. The reference in tse keeps the object alive, so it can still be
    // passed in.
    EXPECT_FALSE(ds->DropTSE(*tse));
    lock.Reset();
    EXPECT_TRUE(ds->DropTSE(*tse));
    EXPECT_FALSE(ds->DropTSE(*tse));

    CRef<CTSE_Info> st_tse = s_Tse("local str \"s\"");
    // The returned lock is given up at once, so that no lock of the caller stands in the way of
    // the drop.
    ds->AddStaticTSE(st_tse).Reset();
    EXPECT_TRUE(ds->DropStaticTSE(*st_tse));
}

TEST(DataSource, ResolutionAmongStaticEntries)
{
    CRef<CDataSource> ds(new CDataSource);
    // The entry with state 4 is added first and still loses to the one with state 0, so the order
    // of adding does not decide.
    ds->AddStaticTSE(s_Tse("local str \"x\"", 4));
    ds->AddStaticTSE(s_Tse("local str \"x\"", 0));
    SSeqMatch_DS m = ds->x_GetSeqMatch(Id("lcl|x"), CTSE_LockSet());
    ASSERT_TRUE(m);
    EXPECT_EQ(m.m_TSE_Lock->GetBlobState(), 0);

    // The same state and the same version leave a tie, which is reported as a conflict instead of
    // being settled arbitrarily.
    ds->AddStaticTSE(s_Tse("local str \"y\"", 0, 1));
    ds->AddStaticTSE(s_Tse("local str \"y\"", 0, 1));
    try {
        ds->x_GetSeqMatch(Id("lcl|y"), CTSE_LockSet());
        FAIL() << "no conflict";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eFindConflict);
        EXPECT_EQ(e.GetMsg(), "Multiple seq-id matches found for lcl|y");
    }
    // an entry neither the caller's set nor the static set holds is ignored
    CTSE_Lock loose = ds->AddTSE(s_Tse("local str \"z\""));
    EXPECT_FALSE(ds->x_GetSeqMatch(Id("lcl|z"), CTSE_LockSet()));
    // Adding the entry to the caller's set is the one thing that changes between the failed and
    // the successful lookup.
    CTSE_LockSet history;
    history.AddLock(loose);
    EXPECT_TRUE(ds->x_GetSeqMatch(Id("lcl|z"), history));
    EXPECT_TRUE(ds->GetMatches(Id("lcl|z"), CTSE_LockSet()).empty());
    EXPECT_EQ(ds->GetMatches(Id("lcl|z"), history).size(), 1u);

    // the id questions without a loader
    EXPECT_EQ(ds->GetSequenceLength(Id("lcl|none")), kInvalidSeqPos);
    EXPECT_EQ(ds->GetTaxId(Id("lcl|none")), -1);
    EXPECT_EQ(ds->GetSequenceState(Id("lcl|none")), 160);
    EXPECT_FALSE(ds->GetSequenceHash(Id("lcl|none")).found);
    // Two static entries contain this id, but the one with state 0 wins, so the length of MKV
    // comes back without a conflict.
    EXPECT_EQ(ds->GetSequenceLength(Id("lcl|x")), 3u);
}

TEST(DataSource, LoadLocksAndTheCacheOfUnlockedEntries)
{
    CRef<CTestDataLoader> loader(new CTestDataLoader("ds_cache"));
    // Registers the blobs with the loader; nothing is in the data source until GetRecords asks for
    // them.
    for (int i = 0; i < 12; ++i) {
        loader->AddBlob(i, SeqText("local str \"c" + std::to_string(i) + "\"", "MK"));
    }
    // Building the data source ties it to the loader, so it must exist before GetRecords is
    // called: the loaded entries end up in it without being passed along.
    CRef<CDataSource> ds(new CDataSource(*loader));
    EXPECT_EQ(ds->x_GetUnlockedCacheLimit(), 10u);
    // This variant returns an empty lock for a blob that is not loaded, whereas GetTSE_LoadLock
    // further down creates an entry for it.
    EXPECT_FALSE(ds->GetTSE_LoadLockIfLoaded(CTestDataLoader::BlobKey(0)));

    // The locks of each pass end with the loop body, so entry i becomes unlocked before entry i +
    // 1 is loaded. Eleven is the smallest count that overflows the limit of 10: releasing entry 10
    // pushes out entry 0, the oldest.
    for (int i = 0; i < 11; ++i) {
        CDataLoader::TTSE_LockSet locks =
            loader->GetRecords(Id("lcl|c" + std::to_string(i)), CDataLoader::eLoadBlob);
        ASSERT_EQ(locks.size(), 1u);
    }
    // ten stay cached, the first released was dropped
    EXPECT_EQ(ds->x_GetUnlockedCacheSize(), 10u);
    EXPECT_EQ(loader->m_Drops.load(), 1);
    EXPECT_FALSE(ds->GetTSE_LoadLockIfLoaded(CTestDataLoader::BlobKey(0)));
    {
        // Locking a cached entry takes it out of the cache, 10 down to 9. When the lock ends, the
        // entry goes back in, and nothing has to be dropped for it.
        CTSE_LoadLock cached = ds->GetTSE_LoadLockIfLoaded(CTestDataLoader::BlobKey(5));
        ASSERT_TRUE(cached);
        EXPECT_TRUE(cached.IsLoaded());
        EXPECT_EQ(ds->x_GetUnlockedCacheSize(), 9u);
    }
    EXPECT_EQ(ds->x_GetUnlockedCacheSize(), 10u);

    // the same blob twice gives the same entry
    CTSE_LoadLock l1 = ds->GetTSE_LoadLock(CTestDataLoader::BlobKey(100));
    // Copies share the guard: resetting l1 must not release it while l2 is still there.
    CTSE_LoadLock l2 = l1;
    EXPECT_FALSE(l1.IsLoaded());
    EXPECT_TRUE(l1.x_HoldsLoadGuard());
    l1.Reset();
    EXPECT_TRUE(l2.x_HoldsLoadGuard());
    l2.Reset();
    // Giving up without loading does not mark the blob as loaded. The next request starts over,
    // unloaded and with the guard.
    CTSE_LoadLock l3 = ds->GetTSE_LoadLock(CTestDataLoader::BlobKey(100));
    EXPECT_FALSE(l3.IsLoaded());
    EXPECT_TRUE(l3.x_HoldsLoadGuard());
}

TEST(DataSource, LoaderAskingForASmallerCacheGetsIt)
{
    CRef<CTestDataLoader> small(new CTestDataLoader("ds_small"));
    // The loader's wish is set before its data source is built. The smaller of the wish and the
    // built-in 10 applies: 3 stays 3, and 1000 becomes 10.
    small->SetCacheLimit(3);
    CRef<CDataSource> ds(new CDataSource(*small));
    EXPECT_EQ(ds->x_GetUnlockedCacheLimit(), 3u);
    CRef<CTestDataLoader> big(new CTestDataLoader("ds_big"));
    big->SetCacheLimit(1000);
    CRef<CDataSource> ds2(new CDataSource(*big));
    EXPECT_EQ(ds2->x_GetUnlockedCacheLimit(), 10u);
}

// A data source dropping everything forgets entries others still lock;
// their last release afterwards touches nothing of it, and using the
// data source through them fails plainly.
TEST(DataSource, ForgottenEntriesOutliveTheirDataSource)
{
    CRef<CTestDataLoader> loader(new CTestDataLoader("ds_forget"));
    loader->AddBlob(1, SeqText("local str \"f\"", "MK"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    CDataLoader::TTSE_LockSet locks = loader->GetRecords(Id("lcl|f"), CDataLoader::eLoadBlob);
    ASSERT_EQ(locks.size(), 1u);
    // Keeps the entry locked on its own, so that clearing the set does not release it and
    // DropAllTSEs meets an entry in use.
    CTSE_Lock held = *locks.begin();
    locks.clear();
    ds->DropAllTSEs();
    EXPECT_FALSE(held->HasDataSource());
    // The detached entry throws instead of handing out a pointer to a data source that may be
    // gone.
    EXPECT_THROW(held->GetDataSource(), CObjMgrException);
    // The order matters: the entry's last lock is released after the references to the data source
    // and the loader have been given up.
    ds.Reset();
    loader.Reset();
    held.Reset();
}

TEST(DataSource, LastReleasesRacingTheDestructionOfTheirDataSource)
{
    // Which thread comes first varies from run to run, so the race is repeated many times. There
    // is no expectation to check: the test passes if no round crashes or hangs.
    for (int round = 0; round < 200; ++round) {
        CRef<CTestDataLoader> loader(new CTestDataLoader("ds_race"));
        loader->AddBlob(1, SeqText("local str \"r\"", "MK"));
        CRef<CDataSource> ds(new CDataSource(*loader));
        CDataLoader::TTSE_LockSet locks =
            loader->GetRecords(Id("lcl|r"), CDataLoader::eLoadBlob);
        CTSE_Lock held = *locks.begin();
        // Leaves held as the last lock, so the reset in the other thread is the final release and
        // runs into the data source's teardown.
        locks.clear();
        std::thread releaser([&held]() { held.Reset(); });
        ds.Reset();
        loader.Reset();
        // The thread refers to held by reference, so it must be finished before held goes out of
        // scope at the end of the round.
        releaser.join();
    }
}

// A Bioseq whose ids collide with another's takes back the ids it put in.
TEST(TSEInfo, DuplicateIdWithdrawsThePartialInsertion)
{
    CRef<CSeq_entry> entry = ReadEntry(
        "Seq-entry ::= set { seq-set { "
        "seq { id { local str \"A\" }, inst { repr raw, mol aa, length 1 } }, "
        "seq { id { local str \"B\", local str \"A\" }, inst { repr raw, mol aa, length 1 } } } }");
    // Built empty and filled in a second step, because an exception from the constructor would
    // leave no object whose index could be examined afterwards.
    CRef<CTSE_Info> tse(new CTSE_Info);
    try {
        tse->SetSeq_entry(*entry);
        FAIL() << "duplicate accepted";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eAddDataError);
        EXPECT_EQ(e.GetMsg(), "duplicate Bioseq id lcl|A present in\n  seq1: lcl|A\n"
                  "  seq2: lcl|B | lcl|A");
    }
    // B went in before the collision on A and has to come out again, while A still leads to the
    // first Bioseq.
    EXPECT_FALSE(tse->FindBioseq(Id("lcl|B")));
    EXPECT_TRUE(tse->FindBioseq(Id("lcl|A")));
}

TEST(BioseqInfo, LengthOfEveryRepresentation)
{
    // In the delta row the literal gives 10 and the interval 14 - 5 + 1 = 10, together 20. In the
    // row expecting 3, the reversed interval 9 to 3 adds nothing, and the equiv adds its members,
    // 1 point and 2 points. The whole reference to "o" fails because that Bioseq is not in the
    // entry. In the error rows the length is unused.
    struct SCase {
        const char* inst;
        TSeqPos length;
        const char* error;
    } cases[] = {
        { "repr raw, mol aa, length 1000", 1000, 0 },
        { "repr delta, mol dna, ext delta { literal { length 10 }, "
          "loc int { from 5, to 14, id local str \"o\" } }", 20, 0 },
        { "repr seg, mol dna, ext seg { int { from 9, to 3, id local str \"o\" }, "
          "equiv { pnt { point 1, id local str \"o\" }, packed-pnt { id local str \"o\", "
          "points { 1, 2 } } } }", 3, 0 },
        { "repr seg, mol dna, ext seg { whole local str \"o\" }", 0,
          "CBioseq_Info::x_CalcBioseqLength: failed: external whole reference" },
        { "repr virtual, mol dna", 0,
          "CBioseq_Info::x_CalcBioseqLength: failed: Seq-inst.ext is not set" },
        { "repr seg, mol dna, ext seg { whole local str \"self\" }", 0,
          "CBioseq_Info::x_CalcBioseqLength: failed: whole reference cycle at lcl|self" },
    };
    for (const SCase& c : cases) {
        // Building the entry succeeds for the faulty rows too, as the length is worked out when it
        // is asked for. That is why this line stands outside the try block.
        CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(
            std::string("Seq-entry ::= seq { id { local str \"self\" }, inst { ") + c.inst +
            " } }"), 0));
        CConstRef<CBioseq_Info> seq = tse->FindBioseq(Id("lcl|self"));
        ASSERT_TRUE(seq);
        if (!c.error) {
            EXPECT_EQ(seq->GetBioseqLength(), c.length) << c.inst;
            continue;
        }
        try {
            seq->GetBioseqLength();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << c.inst;
        }
        catch (CObjMgrException& e) {
            EXPECT_EQ(e.GetErrCode(), CObjMgrException::eOtherError);
            EXPECT_EQ(e.GetMsg(), c.error);
        }
    }
}

TEST(BioseqInfo, WholeReferencesThroughAnotherBioseq)
{
    // Here the cycle takes two steps: m refers to p1, which is fine with length 7, then to p2,
    // which leads back to m. The check must therefore remember the whole chain, not just the
    // Bioseq it started from.
    CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(
        "Seq-entry ::= set { seq-set { "
        "seq { id { local str \"m\" }, inst { repr seg, mol dna, ext seg { "
        "whole local str \"p1\", whole local str \"p2\" } } }, "
        "seq { id { local str \"p1\" }, inst { repr raw, mol dna, length 7 } }, "
        "seq { id { local str \"p2\" }, inst { repr seg, mol dna, ext seg { "
        "whole local str \"m\" } } } } }"), 0));
    try {
        tse->FindBioseq(Id("lcl|m"))->GetBioseqLength();
        FAIL() << "the cycle m -> p2 -> m went unnoticed";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetMsg(), "CBioseq_Info::x_CalcBioseqLength: failed: "
                  "whole reference cycle at lcl|m");
    }
    // The failed calculation for m does not spoil the members it passed through.
    EXPECT_EQ(tse->FindBioseq(Id("lcl|p1"))->GetBioseqLength(), 7u);
}

TEST(BioseqInfo, DerivedProperties)
{
    // A policy descriptor counts when its value is one of the known strings: AllowFarFeatures
    // gives 2 and OnlyNearFeatures gives 1. The third row has an integer as the value, which is
    // ignored and gives 0, as does having no descriptor. A local id alone gives class 0.
    struct SCase {
        const char* ids;
        const char* descr;
        int seq_class;
        int policy;
    } cases[] = {
        { "local str \"a\", other { accession \"NM_1\" }, velbrin { accession \"X1\" }", "", 2, 0 },
        { "tpg { accession \"T1\" }", "descr { user { type str \"FeatureFetchPolicy\", "
          "data { { label str \"Policy\", data str \"AllowFarFeatures\" } } } }, ", 3, 2 },
        { "local str \"b\"", "descr { user { type str \"FeatureFetchPolicy\", "
          "data { { label str \"Policy\", data int 1 } } } }, ", 0, 0 },
        { "embl { accession \"E1\" }", "descr { user { type str \"FeatureFetchPolicy\", "
          "data { { label str \"Policy\", data str \"OnlyNearFeatures\" } } } }, ", 1, 1 },
    };
    for (const SCase& c : cases) {
        CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(
            std::string("Seq-entry ::= seq { id { ") + c.ids + " }, " + c.descr +
            "inst { repr raw, mol aa, length 2 } }"), 0));
        const CBioseq_Info& seq = tse->GetSeq();
        EXPECT_EQ(seq.GetSequenceClass(), c.seq_class) << c.ids;
        EXPECT_EQ(seq.GetFeatureFetchPolicy(), c.policy) << c.ids;
        // Asked a second time, so that an answer kept from the first call has to agree with it.
        EXPECT_EQ(seq.GetFeatureFetchPolicy(), c.policy) << c.ids;
        EXPECT_TRUE(seq.IsAa());
        EXPECT_FALSE(seq.IsNa());
        // The text sets no topology: the getter answers with the default, linear, while an unset
        // strand is reported as not set.
        EXPECT_EQ(seq.GetInst_Topology(), CSeq_inst::eTopology_linear);
        EXPECT_EQ(seq.GetInst_Repr(), CSeq_inst::eRepr_raw);
        EXPECT_FALSE(seq.IsSetInst_Strand());
    }
}

// Blob ids of one class order by value and are equal by value; ids of two
// classes are never equal and order by their classes, the same way whichever
// is asked; a key orders as its id.
TEST(BlobId, OrderWithinAndAcrossClasses)
{
    // The third id is a separate object with the value of the first, so equality by address would
    // fail here.
    const CBlobIdInt one(1), two(2), another_one(1);
    const CBlobIdPtr pointer(&one);
    EXPECT_TRUE(one < two);
    EXPECT_FALSE(two < one);
    EXPECT_FALSE(one < another_one);
    EXPECT_TRUE(one == another_one);
    EXPECT_FALSE(one == two);
    EXPECT_FALSE(one == pointer);
    EXPECT_FALSE(pointer == one);
    // Exactly one of the two comparisons must be true. Which class comes first is left open.
    EXPECT_NE(one < pointer, pointer < one);
    const CBlobIdKey low(new CBlobIdInt(3)), high(new CBlobIdInt(4));
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_TRUE(low != high);
    // The two keys hold different id objects, so this compares what they point to, not the
    // pointers.
    EXPECT_TRUE(low == CBlobIdKey(new CBlobIdInt(3)));
}
