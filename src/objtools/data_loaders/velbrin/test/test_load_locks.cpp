/*
 * Checks the typed load locks and setters that a reader request offers on top of the info caches.
 * Values go in through a request result and come back through load locks, with their expiration
 * compared to the request's start time. Some answers are derived from others already stored, such
 * as an accession from a list of ids. The blob test also passes through the data source, where a
 * second request result finds what the first one stored.
 */
#include "request_fixture.hpp"
#include "diag_test_util.hpp"

#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objmgr/annot_selector.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using vorn::objects::testing::CTestRequestResult;
using vorn_test::CDiagCapture;

namespace {

struct LoadLockTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle("gi|12");
    CSeq_id_Handle acc = CSeq_id_Handle::GetHandle("NM_000001.2");
};

} // namespace

TEST_F(LoadLockTest, SettersStoreNegativeAnswersBriefly)
{
    CTestRequestResult r(*dispatcher, *manager, *ds);
    // Expected expirations are offsets from the request's own time, so the test does not depend on
    // how long it runs.
    VBL::TExpirationTime start = r.GetRequestTime();
    CDataLoader::SGiFound gi;
    gi.found = true;
    gi.gi = 12;
    CDataLoader::SGiFound other = gi;
    other.gi = 13;
    CDataLoader::SHashFound no_hash;
    // The rows share one request and run in order; the second gi relies on the first being stored.
    // A false result does not mean that nothing was kept: the negative answers return false, yet
    // their items expire at start + 5, against start + 7200 for regular ones.
    struct {
        const char* what;
        bool result;
        VBL::TExpirationTime expires;   // after the start
        std::function<bool()> set;
        std::function<VBL::TExpirationTime()> expiration;
    } cases[] = {
        {"empty ids", false, 5, [&] { return r.SetLoadedSeqIds(id, CFixedSeq_ids()); },
         [&] { return r.GetLoadLockSeqIds(id).GetExpirationTime(); }},
        {"gi", true, 7200, [&] { return r.SetLoadedGi(acc, gi); },
         [&] { return r.GetLoadLockGi(acc).GetExpirationTime(); }},
        {"second gi", false, 7200, [&] { return r.SetLoadedGi(acc, other); },
         [&] { return r.GetLoadLockGi(acc).GetExpirationTime(); }},
        {"empty label", false, 5, [&] { return r.SetLoadedLabel(acc, ""); },
         [&] { return r.GetLoadLockLabel(acc).GetExpirationTime(); }},
        {"no taxid", false, 5, [&] { return r.SetLoadedTaxId(acc, -1); },
         [&] { return r.GetLoadLockTaxId(acc).GetExpirationTime(); }},
        {"no length", false, 5, [&] { return r.SetLoadedLength(acc, 4294967295u); },
         [&] { return r.GetLoadLockLength(acc).GetExpirationTime(); }},
        {"no hash", false, 5, [&] { return r.SetLoadedHash(acc, no_hash); },
         [&] { return r.GetLoadLockHash(acc).GetExpirationTime(); }},
        {"state not found", false, 5, [&] { return r.SetLoadedBlobState(CBlob_id(1, 1), 0x80); },
         [&] { return r.GetLoadLockBlobState(CBlob_id(1, 1)).GetExpirationTime(); }},
        {"version", true, 7200, [&] { return r.SetLoadedBlobVersion(CBlob_id(1, 1), 3); },
         [&] { return r.GetLoadLockBlobVersion(CBlob_id(1, 1)).GetExpirationTime(); }},
    };
    for (const auto& c : cases) {
        // The setter has to run before the expiration is read, because the second function looks
        // at the item which the first one fills.
        EXPECT_EQ(c.set(), c.result) << c.what;
        EXPECT_EQ(c.expiration(), start + c.expires) << c.what;
    }
    // The second gi, 13, had the same expiration as the first, so it was not later and 12 stayed.
    EXPECT_EQ(r.GetLoadLockGi(acc).GetData().gi, 12);
    // A regular answer after a short one replaces it.
    EXPECT_TRUE(r.SetLoadedSeqIds(id, CFixedSeq_ids({id, acc}, 0)));
    EXPECT_EQ(r.GetLoadLockSeqIds(id).GetData().size(), 2u);
}

TEST_F(LoadLockTest, QueriesAndDerivedItems)
{
    CTestRequestResult r(*dispatcher, *manager, *ds);
    CSeq_id_Handle fresh = CSeq_id_Handle::GetHandle("gi|99");
    // Asking for ids that are not loaded leaves no item behind, which the index size of 0
    // confirms.
    EXPECT_FALSE(r.GetLoadedSeqIds(fresh));
    EXPECT_EQ(manager->m_SeqIdsCache.GetIndexSize(), 0u);
    // With eAlreadyLoaded a missing item gives an empty lock instead of starting a load.
    EXPECT_FALSE(CLoadLockBlobState(r, CBlob_id(5, 5), eAlreadyLoaded));

    // True means the type still has to be loaded. Once it is stored, the same call returns false.
    EXPECT_TRUE(r.MarkLoadingType(fresh));
    CDataLoader::STypeFound type;
    type.found = true;
    r.SetLoadedType(fresh, type);
    EXPECT_FALSE(r.MarkLoadingType(fresh));

    // One list of ids also answers the gi and accession questions, because both can be picked out
    // of it. The label is not filled in until it is derived explicitly below.
    r.SetLoadedSeqIds(id, CFixedSeq_ids({id, acc}, 0));
    EXPECT_TRUE(r.IsLoadedGi(id));
    EXPECT_TRUE(r.IsLoadedAcc(id));
    EXPECT_FALSE(r.IsLoadedLabel(id));
    CLoadLockAcc acc_lock(r, id);
    EXPECT_TRUE(acc_lock.IsLoaded());
    // The accession was derived, so this request has no load to do. It also takes over the
    // expiration of the ids, so it cannot outlive its source.
    EXPECT_FALSE(acc_lock.IsLocked());
    EXPECT_EQ(acc_lock.GetData().accession, acc);
    EXPECT_EQ(acc_lock.GetExpirationTime(), r.GetLoadLockSeqIds(id).GetExpirationTime());

    CLoadLockSeqIds ids(r, id);
    EXPECT_TRUE(r.SetLoadedLabelFromSeqIds(id, ids));
    EXPECT_TRUE(r.IsLoadedLabel(id));
    // The label is already there, so repeating the derivation from the same ids stores nothing.
    EXPECT_FALSE(r.SetLoadedLabelFromSeqIds(id, ids));

    SAnnotSelector sel;
    // Added in reverse order on purpose: the key lists the names sorted, so the same set of
    // accessions gives the same key however it was built.
    sel.IncludeNamedAnnotAccession("NA000002.1");
    sel.IncludeNamedAnnotAccession("NA000001.1");
    EXPECT_EQ(CReaderRequestResult::s_KeyBlobIds(id, nullptr).second, "");
    EXPECT_EQ(CReaderRequestResult::s_KeyBlobIds(id, &sel).second, "NA000001.1,NA000002.1,");
    // Stored under the key with an empty annotation part, so a request with a selector does not
    // find it.
    r.SetLoadedBlobIds(id, nullptr, CFixedBlob_ids(0));
    EXPECT_TRUE(r.IsLoadedBlobIds(id, nullptr));
    EXPECT_FALSE(r.IsLoadedBlobIds(id, &sel));

    CDataLoader::SGiFound zero_gi;
    zero_gi.found = true;
    r.SetLoadedGi(acc, zero_gi);
    CLoadLockGi zero(r, acc);
    // A gi that was found but is zero is enough to record that the sequence has no ids.
    EXPECT_TRUE(r.SetLoadedSeqIdsFromZeroGi(acc, zero));
    EXPECT_FALSE(r.GetLoadLockSeqIds(acc).GetData().IsFound());
}

TEST_F(LoadLockTest, BlobLocksAndTheSetter)
{
    CTestRequestResult r(*dispatcher, *manager, *ds);
    CBlob_id blob(4, 9);
    {
        CLoadLockBlob lock(r, blob);
        // Nothing has been loaded, so there is no entry to lock yet, and -1 stands for an unknown
        // version and for no selected chunk.
        EXPECT_FALSE(lock.GetTSE_LoadLock());
        EXPECT_FALSE(lock.IsLoadedChunk());
        EXPECT_EQ(lock.GetKnownBlobVersion(), -1);
        EXPECT_FALSE(lock.NeedsDelayedMainChunk());
        EXPECT_EQ(lock.GetSelectedChunkId(), -1);
    }
    {
        // Abandoned loads are reported once.
        CDiagCapture capture;
        {
            // The setter ends with this block without having stored anything, and that posts the
            // message. The capture must therefore be opened before it.
            CLoadLockSetter setter(r, blob);
            EXPECT_FALSE(setter.IsLoaded());
        }
        ASSERT_EQ(capture.Posted().size(), 1u);
        EXPECT_EQ(capture.Posted()[0].text, "Incomplete loading");
    }
    // The version is recorded first, and the blob lock below still reports 7 once the blob is
    // marked as absent.
    EXPECT_TRUE(r.SetLoadedBlobVersion(blob, 7));
    EXPECT_TRUE(r.SetNoBlob(blob, 0x20));
    // The blob is already loaded, so a second attempt changes nothing and says so.
    EXPECT_FALSE(r.SetNoBlob(blob, 0x20));
    CLoadLockBlob loaded(r, blob);
    EXPECT_TRUE(loaded.IsLoadedChunk());
    EXPECT_EQ(loaded.GetKnownBlobVersion(), 7);
    // Masked, so that other state bits do not matter to the check.
    EXPECT_EQ(loaded.GetTSE_LoadLock()->GetBlobState() & 0x20, 0x20);
    // The request keeps one lock for the blob, however many lock objects were made for it.
    EXPECT_EQ(r.GetTSE_LockSet().size(), 1u);

    // A new request finds the blob loaded through the data source.
    CTestRequestResult next(*dispatcher, *manager, *ds);
    CLoadLockBlob again(next, blob);
    EXPECT_TRUE(again.IsLoaded());
    // The second request has a lock set of its own, filled although it loaded nothing itself.
    EXPECT_EQ(next.GetTSE_LockSet().size(), 1u);
    // An older version does not replace the entry's known one.
    CBlob_id other(4, 10);
    EXPECT_TRUE(next.SetNoBlob(other, 0));
    CTestRequestResult third(*dispatcher, *manager, *ds);
    EXPECT_TRUE(third.SetLoadedBlobVersion(other, 5));
    EXPECT_EQ(CLoadLockBlob(third, other).GetKnownBlobVersion(), 5);
}
