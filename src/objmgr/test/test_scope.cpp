// Scopes over added entries and a loader: resolution, conflicts,
// synonyms, id questions, history.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Exercises a scope the way its callers do: entries or loaders are added, ids are looked up, and
// the handles are judged by validity, sequence length and state. Entries are parsed from text, and
// sequences that claim one id get different lengths, so the length tells which of them was chosen.
// Each test builds its own scope and therefore starts with an empty id cache. The loaders count
// their calls, which shows what the cache answered. Later tests drop or edit data and check that
// old handles and cached answers follow.
const char* const kQueryIds = "gi 100, ddbj { accession \"AB000001\", version 1 }, local str \"q1\"";

}

TEST(Scope, AddedEntryResolvesUnderEachOfItsIds)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = ReadEntry(SeqText(kQueryIds, "MKLV"));
    // The entry is not const here, which picks the overload for editable data; tests that want
    // shared, read-only data pass a const reference.
    CSeq_entry_Handle seh = scope->AddTopLevelSeqEntry(*entry);
    ASSERT_TRUE(seh);
    EXPECT_EQ(seh.Which(), CSeq_entry::e_Seq);

    CBioseq_Handle by_gi = scope->GetBioseqHandle(Id("gi|100"));
    CBioseq_Handle by_acc = scope->GetBioseqHandle(Id("dbj|AB000001.1"));
    CBioseq_Handle by_local = scope->GetBioseqHandle(Id("lcl|q1"));
    ASSERT_TRUE(by_gi);
    // Handles compare by the sequence they stand for, so three different ids give equal handles.
    EXPECT_EQ(by_gi, by_acc);
    EXPECT_EQ(by_gi, by_local);
    EXPECT_EQ(by_gi.GetBioseqLength(), 4u);
    // Equal handles may still differ in the id they report: each keeps the one it was asked for.
    EXPECT_EQ(by_local.GetSeq_id_Handle(), Id("lcl|q1"));
    // Comparing addresses proves that both handles lead to one entry record and not to two equal
    // copies.
    EXPECT_EQ(&by_gi.GetTSE_Handle().x_GetTSE_Info(), &seh.GetTSE_Handle().x_GetTSE_Info());

    // An unknown id is no error. The handle is empty, and its state tells why.
    CBioseq_Handle missing = scope->GetBioseqHandle(Id("lcl|nothing"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.GetState(), CDataLoader::fBlobState_NoData);
}

TEST(Scope, AddingTwiceAndFindingByObject)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = ReadEntry(SeqText(kQueryIds, "MKLV"));
    CSeq_entry_Handle first = scope->AddTopLevelSeqEntry(*entry);
    // By default a second addition of the same object throws; eExist_ReturnExisting below turns
    // the same case into a lookup of the first handle.
    try {
        scope->AddTopLevelSeqEntry(*entry);
        FAIL() << "added twice";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eAddDataError);
        EXPECT_EQ(e.GetMsg(), "Seq-entry already added to the scope");
    }
    EXPECT_EQ(scope->AddTopLevelSeqEntry(*entry, CScope::kPriority_Default,
                                         CScope::eExist_ReturnExisting), first);
    EXPECT_EQ(scope->GetSeq_entryHandle(*entry), first);
    // The Bioseq inside the entry can itself serve as the key, without naming an id.
    EXPECT_TRUE(scope->GetBioseqHandle(entry->GetSeq()));

    CRef<CSeq_entry> other = ReadEntry(SeqText("local str \"other\"", "MM"));
    // The flag decides between an empty handle and an exception for an object the scope has never
    // seen; the exception is the default.
    EXPECT_FALSE(scope->GetSeq_entryHandle(*other, CScope::eMissing_ReturnNull));
    EXPECT_THROW(scope->GetSeq_entryHandle(*other), CObjMgrException);
    EXPECT_FALSE(scope->GetBioseqHandle(other->GetSeq(), CScope::eMissing_ReturnNull));
}

TEST(Scope, TSE_HandleOfAnEntryNotInTheScopeIsEmptyWhenAsked)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> other = ReadEntry(SeqText("local str \"other\"", "MM"));
    // The same choice of flag applies when the entry record is asked for instead of the entry.
    CTSE_Handle tse = scope->GetTSE_Handle(*other, CScope::eMissing_ReturnNull);
    EXPECT_FALSE(tse);
    EXPECT_THROW(scope->GetTSE_Handle(*other), CObjMgrException);
}

TEST(Scope, AddBioseqAndRemoveItAgain)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = ReadEntry(SeqText("local str \"lone\"", "MKV"));
    // Only the Bioseq is handed to the scope; the entry it was parsed in is never added.
    CRef<CBioseq> seq(&entry->SetSeq());
    CBioseq_Handle bh = scope->AddBioseq(*seq);
    ASSERT_TRUE(bh);
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|lone")));
    scope->RemoveBioseq(bh);
    // The handle object outlives the removal and reports it. The lookup that succeeded a moment
    // ago must fail now, so the cached answer has to go along with the data.
    EXPECT_TRUE(bh.IsRemoved());
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|lone")));
}

// A shared Bioseq added after a failed lookup must be found: the failure
// may not stay cached.
TEST(Scope, SharedBioseqClearsAnEarlierFailure)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // This miss is what fills the cache; without it the test would prove nothing about stale
    // failures.
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|late")));
    CRef<CSeq_entry> entry = ReadEntry(SeqText("local str \"late\"", "MKV"));
    // The const reference selects the overload for shared data.
    const CBioseq& seq = entry->GetSeq();
    scope->AddBioseq(seq);
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|late")));
}

TEST(Scope, StackScopeWorksThroughItsHeapTwin)
{
    // Declared outside the block so that it outlives the scope on the stack.
    CBioseq_Handle bh;
    {
        CScope scope(*CObjectManager::GetInstance());
        CRef<CSeq_entry> entry = ReadEntry(SeqText(kQueryIds, "MKLV"));
        scope.AddTopLevelSeqEntry(*entry);
        bh = scope.GetBioseqHandle(Id("gi|100"));
        // The heap scope made from a stack scope is a different object. Handles depend on that
        // one, which is why bh still answers after the block has closed.
        CHeapScope heap(&scope);
        EXPECT_NE(heap.GetScopeOrNull(), &scope);
    }
    ASSERT_TRUE(bh);
    EXPECT_EQ(bh.GetBioseqLength(), 4u);
}

// Two entries claiming one id in two data sources: the better priority
// wins; at one priority the editable entry wins over the read-only one.
TEST(Scope, PrioritiesOfTwoEntriesClaimingOneId)
{
    // A lower number is the better priority. Length 4 stands for the editable entry and 6 for the
    // read-only one, so the row 5, 1, 6 says that the read-only entry wins with priority 1 against
    // 5.
    struct SCase {
        int edit_pri, const_pri;
        TSeqPos length;
    } cases[] = {
        { 5, 5, 4 },
        { 1, 5, 4 },
        { 5, 1, 6 },
    };
    for (const SCase& c : cases) {
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        CRef<CSeq_entry> e1 = ReadEntry(SeqText("local str \"dup\"", "AAAA"));
        CRef<CSeq_entry> e2 = ReadEntry(SeqText("local str \"dup\"", "CCCCCC"));
        scope->AddTopLevelSeqEntry(*e1, c.edit_pri);
        // The cast only chooses the read-only overload; e2 itself is not a const object.
        scope->AddTopLevelSeqEntry(const_cast<const CSeq_entry&>(*e2), c.const_pri);
        CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|dup"));
        ASSERT_TRUE(bh) << c.edit_pri << " " << c.const_pri;
        EXPECT_EQ(bh.GetBioseqLength(), c.length) << c.edit_pri << " " << c.const_pri;
    }
}

TEST(Scope, TwoLoadersAtOnePriorityConflict)
{
    // Both loaders get priority 5, and neither holds editable data, so nothing breaks the tie and
    // the scope returns an empty handle rather than pick one.
    SLoader l1(false, 5), l2(false, 5);
    l1.loader->AddBlob(1, SeqText("local str \"dup\"", "AAAA"));
    l2.loader->AddBlob(1, SeqText("local str \"dup\"", "CCCCCC"));
    CRef<CScope> scope(new CScope(*l1.om));
    scope->AddDataLoader(l1.loader->GetName());
    scope->AddDataLoader(l2.loader->GetName());
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|dup"));
    EXPECT_FALSE(bh);
    // The state is a set of bits, so the conflict is tested with a mask and not by equality.
    EXPECT_TRUE(bh.GetState() & CDataLoader::fBlobState_Conflict);

    // at different priorities the better one wins and the other is not asked
    SLoader l3(false, 1), l4(false, 2);
    l3.loader->AddBlob(1, SeqText("local str \"dup\"", "AAAA"));
    l4.loader->AddBlob(1, SeqText("local str \"dup\"", "CCCCCC"));
    CRef<CScope> scope2(new CScope(*l3.om));
    // The worse loader goes in first, so the order of adding cannot explain the result.
    scope2->AddDataLoader(l4.loader->GetName());
    scope2->AddDataLoader(l3.loader->GetName());
    CBioseq_Handle bh2 = scope2->GetBioseqHandle(Id("lcl|dup"));
    ASSERT_TRUE(bh2);
    EXPECT_EQ(bh2.GetBioseqLength(), 4u);
    // The search ends at priority 1 once the id is found there; the loader at 2 sees no request at
    // all.
    EXPECT_EQ(l4.loader->m_GetRecordsCalls.load(), 0);
}

// Within one data source of the scope the entry the scope met first wins.
TEST(Scope, TwoSharedEntriesInOneSourceFirstMetWins)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> e1 = ReadEntry(SeqText("local str \"dup\"", "AAAA"));
    CRef<CSeq_entry> e2 = ReadEntry(SeqText("local str \"dup\"", "CCCCCC"));
    scope->AddTopLevelSeqEntry(const_cast<const CSeq_entry&>(*e1));
    scope->AddTopLevelSeqEntry(const_cast<const CSeq_entry&>(*e2));
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|dup"));
    ASSERT_TRUE(bh);
    EXPECT_EQ(bh.GetBioseqLength(), 4u);
}

TEST(Scope, EditableEntryWinsOverLoaderAtOnePriority)
{
    SLoader l(false, 7);
    l.loader->AddBlob(1, SeqText("local str \"both\"", "AAAAAAAA"));
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());
    CRef<CSeq_entry> mine = ReadEntry(SeqText("local str \"both\"", "MM"));
    // Loader and entry share priority 7. Length 2 means the editable entry won; the loader's
    // sequence has 8 residues.
    scope->AddTopLevelSeqEntry(*mine, 7);
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|both"));
    ASSERT_TRUE(bh);
    EXPECT_EQ(bh.GetBioseqLength(), 2u);
}

TEST(Scope, GetFlagsOfTheLookup)
{
    SLoader l;
    l.loader->AddBlob(1, SeqText("local str \"db1\"", "MKLVVV"));
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());

    // These two modes must run before the plain lookup, because they may only report what is
    // already there. They must not start a load, nor leave behind a failure that would block the
    // plain lookup that follows.
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|db1"), CScope::eGetBioseq_ResolvedOnly));
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|db1"), CScope::eGetBioseq_LoadedOnly));
    EXPECT_EQ(l.loader->m_Loads.load(), 0);
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|db1"));
    ASSERT_TRUE(bh);
    EXPECT_EQ(l.loader->m_Loads.load(), 1);
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|db1"), CScope::eGetBioseq_ResolvedOnly));

    // a failed search is cached: the loader is not asked again
    int calls = l.loader->m_GetRecordsCalls.load();
    // Two lookups of the same unknown id raise the call count by one: the second is answered from
    // the cache.
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|absent")));
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|absent")));
    EXPECT_EQ(l.loader->m_GetRecordsCalls.load(), calls + 1);
}

TEST(Scope, BlobStateFailureGivesNotFoundWithTheState)
{
    SLoader l;
    // The loader fails with the state 16 | 32, which is 48. The scope turns that failure into an
    // empty handle and passes the state on unchanged.
    l.loader->SetFailure(Id("lcl|withdrawn"), CTestDataLoader::eBlobState, 16 | 32);
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|withdrawn"));
    EXPECT_FALSE(bh);
    EXPECT_EQ(bh.GetState(), 16 | 32);
}

TEST(Scope, SynonymsListEachIdOnce)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = ReadEntry(SeqText(kQueryIds, "MKLV"));
    scope->AddTopLevelSeqEntry(*entry);
    CConstRef<CSynonymsSet> syn = scope->GetSynonyms(Id("lcl|q1"));
    ASSERT_TRUE(syn);
    EXPECT_TRUE(syn->ContainsSynonym(Id("gi|100")));
    EXPECT_TRUE(syn->ContainsSynonym(Id("lcl|q1")));
    EXPECT_TRUE(syn->ContainsSynonym(Id("dbj|AB000001.1")));
    // A std::set drops duplicates, so equal sizes mean that no id was listed twice.
    std::set<CSeq_id_Handle> unique(syn->begin(), syn->end());
    EXPECT_EQ(unique.size(), syn->size());
    // Asking by another id of the same sequence returns the very same set object, not an equal
    // copy.
    EXPECT_EQ(scope->GetSynonyms(Id("gi|100")), syn);
    CConstRef<CSynonymsSet> none = scope->GetSynonyms(Id("lcl|nothing"));
    // An unknown id gives an empty set, not a null reference.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(Scope, ResetDataAndHistoryDropsQueriesKeepsLoaders)
{
    SLoader l;
    l.loader->AddBlob(1, SeqText("local str \"db1\"", "MKLVVV"));
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());
    CRef<CSeq_entry> query = ReadEntry(SeqText(kQueryIds, "MKLV"));
    scope->AddTopLevelSeqEntry(*query);
    // These lookups fill the id cache first, so that the size of 0 after the reset means
    // something.
    ASSERT_TRUE(scope->GetBioseqHandle(Id("lcl|q1")));
    ASSERT_TRUE(scope->GetBioseqHandle(Id("lcl|db1")));

    scope->ResetDataAndHistory();
    EXPECT_EQ(scope->GetImpl().x_GetIdCacheSize(), 0u);
    // The added query is gone for good, while the loader stays attached and can supply "db1"
    // again.
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|q1")));
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|db1")));
    // the same entry object may come back in the next batch
    EXPECT_TRUE(scope->AddTopLevelSeqEntry(*query));
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|q1")));

    scope->ResetDataAndHistory();
    // The second reset finds nothing left to drop and must cope with that.
    scope->ResetDataAndHistory();
}

TEST(Scope, RemoveFromHistoryInvalidatesTheHandle)
{
    SLoader l;
    l.loader->AddBlob(1, SeqText("local str \"db1\"", "MKLVVV"));
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|db1"));
    ASSERT_TRUE(bh);
    // Taken before the removal, to show that a handle already given out turns invalid.
    CTSE_Handle tse = bh.GetTSE_Handle();
    EXPECT_TRUE(tse.IsValid());
    scope->RemoveFromHistory(bh);
    EXPECT_FALSE(tse.IsValid());
    CBioseq_Handle again = scope->GetBioseqHandle(Id("lcl|db1"));
    EXPECT_TRUE(again);
    // The loader supplies the entry once more, but under a new record, so the old handle does not
    // come back to life.
    EXPECT_NE(again, bh);
}

TEST(Scope, ResetHistoryActionsOnALockedEntry)
{
    SLoader l;
    l.loader->AddBlob(1, SeqText("local str \"db1\"", "MKLVVV"));
    l.loader->AddBlob(2, SeqText("local str \"db2\"", "MKL"));
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());
    // Keeping this handle locks the entry of "db1" for the rest of the test.
    CBioseq_Handle held = scope->GetBioseqHandle(Id("lcl|db1"));
    scope->GetBioseqHandle(Id("lcl|db2"));   // used and let go

    scope->ResetHistory(CScope::eLocked_Keep);
    EXPECT_TRUE(held.GetTSE_Handle().IsValid());

    // Looked up again so that an unlocked entry stands beside the locked one when the throwing
    // reset runs.
    scope->GetBioseqHandle(Id("lcl|db2"));
    size_t cached = scope->GetImpl().x_GetIdCacheSize();
    EXPECT_GT(cached, 0u);
    try {
        scope->ResetHistory(CScope::eLocked_Throw);
        FAIL() << "no throw";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eLockedData);
        EXPECT_EQ(e.GetMsg(), "Cannot remove TSE from scope's history because it's locked");
    }
    // whatever left the history is no longer named by the caches
    SSeqMatch_Scope match;
    // ResolvedOnly looks at the cache without loading anything. Either nothing is found or the
    // record is still attached; a detached record here would mean that the cache names an entry
    // the history has dropped.
    CRef<CBioseq_ScopeInfo> info = scope->GetImpl().x_FindBioseq_Info(
        Id("lcl|db2"), CScope::eGetBioseq_ResolvedOnly, match);
    EXPECT_TRUE(!info || info->IsAttached());

    // This action overrides the lock, so the handle is still held but no longer valid.
    scope->ResetHistory(CScope::eLocked_Remove);
    EXPECT_FALSE(held.GetTSE_Handle().IsValid());
}

TEST(Scope, RemoveDataLoaderWithALockedEntry)
{
    SLoader l;
    l.loader->AddBlob(1, SeqText("local str \"db1\"", "MKLVVV"));
    CRef<CScope> scope(new CScope(*l.om));
    scope->AddDataLoader(l.loader->GetName());
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|db1"));
    // The handle bh locks an entry of this loader. eLocked_Keep therefore refuses and leaves the
    // loader usable, as the next lookup shows.
    EXPECT_THROW(scope->RemoveDataLoader(l.loader->GetName(), CScope::eLocked_Keep),
                 CObjMgrException);
    EXPECT_TRUE(scope->GetBioseqHandle(Id("lcl|db1")));
    scope->RemoveDataLoader(l.loader->GetName(), CScope::eLocked_Remove);
    EXPECT_FALSE(bh.GetTSE_Handle().IsValid());
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|db1")));
    // The loader is no longer part of the scope, so removing it by name a second time is an error.
    EXPECT_THROW(scope->RemoveDataLoader(l.loader->GetName()), CObjMgrException);
}

TEST(Scope, DefaultsAndScopesAdded)
{
    // The flag registers the loader as a default one, so AddDefaults() finds it without a name.
    SLoader l(true);
    l.loader->AddBlob(1, SeqText("local str \"dflt\"", "MKLVVV"));
    CRef<CScope> base(new CScope(*l.om));
    base->AddDefaults();
    EXPECT_TRUE(base->GetBioseqHandle(Id("lcl|dflt")));
    CRef<CSeq_entry> query = ReadEntry(SeqText(kQueryIds, "MKLV"));
    base->AddTopLevelSeqEntry(*query);

    CRef<CScope> copy(new CScope(*l.om));
    // Brings over both what base got from its defaults and the query entry added by hand.
    copy->AddScope(*base);
    CBioseq_Handle in_copy = copy->GetBioseqHandle(Id("lcl|q1"));
    ASSERT_TRUE(in_copy);
    // private entries are copied, loader entries shared
    EXPECT_NE(&in_copy.x_GetInfo(), &base->GetBioseqHandle(Id("lcl|q1")).x_GetInfo());
    EXPECT_EQ(&copy->GetBioseqHandle(Id("lcl|dflt")).x_GetInfo(),
              &base->GetBioseqHandle(Id("lcl|dflt")).x_GetInfo());
}

TEST(Scope, HandleFromTSEFindsTheBioseqOfThatEntry)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> e1 = ReadEntry(SeqText("local str \"x1\"", "AAAA"));
    CSeq_entry_Handle seh = scope->AddTopLevelSeqEntry(*e1);
    CBioseq_Handle bh = scope->GetBioseqHandleFromTSE(Id("lcl|x1"), seh.GetTSE_Handle());
    ASSERT_TRUE(bh);
    // The lookup is limited to the given entry, so an id that it does not contain gives an empty
    // handle.
    EXPECT_FALSE(scope->GetBioseqHandleFromTSE(Id("lcl|x2"), seh.GetTSE_Handle()));
    EXPECT_TRUE(scope->IsSameBioseq(Id("lcl|x1"), Id("lcl|x1"), CScope::eGetBioseq_ResolvedOnly));
    // Two unknown ids both resolve to nothing, and that must not count as being the same sequence.
    EXPECT_FALSE(scope->IsSameBioseq(Id("lcl|y1"), Id("lcl|y2"), CScope::eGetBioseq_LoadIfNeeded));
}

TEST(Scope, HandleByLocation)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // The master has no length of its own; it is put together from the two parts, 4 + 6 = 10. The
    // second part carries gi 77 as well, which the master's segments do not mention.
    CRef<CSeq_entry> segset = ReadEntry(
        "Seq-entry ::= set { class segset, seq-set { "
        "seq { id { local str \"master\" }, inst { repr seg, mol dna, ext seg { "
        "whole local str \"part1\", whole local str \"part2\" } } }, "
        "set { class parts, seq-set { "
        "seq { id { local str \"part1\" }, inst { repr raw, mol dna, length 4 } }, "
        "seq { id { local str \"part2\", gi 77 }, inst { repr raw, mol dna, length 6 } } } } } }");
    scope->AddTopLevelSeqEntry(*segset);
    CRef<CSeq_entry> other = ReadEntry(SeqText("local str \"other\"", "ACGT", "dna"));
    scope->AddTopLevelSeqEntry(*other);
    auto loc = [](const std::string& text) {
        CRef<CSeq_loc> l(new CSeq_loc);
        // The stream reads straight from the caller's string, so the whole parse has to finish
        // inside this call.
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
        in->Read(l.GetPointer(), l->GetThisTypeInfo());
        return l;
    };
    // The two intervals, 0 to 3 and 0 to 5, name different parts, so neither part can be the
    // answer; the scope returns the segmented master that joins them.
    CBioseq_Handle master = scope->GetBioseqHandle(*loc(
        "Seq-loc ::= mix { int { from 0, to 3, id local str \"part1\" }, "
        "int { from 0, to 5, id local str \"part2\" } }"));
    ASSERT_TRUE(master);
    EXPECT_EQ(master.GetBioseqLength(), 10u);
    // a part named by a synonym the master's map does not use
    EXPECT_EQ(scope->GetBioseqHandle(*loc(
        "Seq-loc ::= mix { int { from 0, to 3, id local str \"part1\" }, "
        "int { from 0, to 5, id gi 77 } }")), master);
    // With a single id in the location, the result is the same as a direct lookup of that id.
    EXPECT_EQ(scope->GetBioseqHandle(*loc("Seq-loc ::= whole local str \"other\"")),
              scope->GetBioseqHandle(Id("lcl|other")));
    // A location that names no id gives an empty handle instead of an exception.
    EXPECT_FALSE(scope->GetBioseqHandle(*loc("Seq-loc ::= null NULL")));
    try {
        // No master joins "other" and "part1", so several ids have no common answer and the call
        // throws.
        scope->GetBioseqHandle(*loc("Seq-loc ::= mix { whole local str \"other\", "
                                    "whole local str \"part1\" }"));
        FAIL() << "two unrelated sequences";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(e.GetMsg(),
                  "CScope_Impl::GetBioseqHandle: Seq-loc references multiple seq-ids");
    }
}

// The id edits keep the bioseq, the record's index and the id cache in
// step.
TEST(Scope, BioseqIdEdits)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = ReadEntry(SeqText("local str \"e1\", local str \"e2\", "
                                               "local str \"e3\"", "MKV"));
    scope->AddTopLevelSeqEntry(*entry);
    CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|e1"));
    // The handle gives only const access to the record, while the id edits are not const.
    CBioseq_ScopeInfo& info = const_cast<CBioseq_ScopeInfo&>(bh.x_GetScopeInfo());
    // Leaves a cached failure for "alias", which AddId has to clear for the later lookup to
    // succeed.
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|alias")));

    // The result tells whether anything changed: an id that the sequence already has gives false.
    EXPECT_FALSE(info.AddId(Id("lcl|e1")));
    EXPECT_TRUE(info.AddId(Id("lcl|alias")));
    EXPECT_TRUE(bh.GetTSE_Handle().x_GetScopeInfo().HasResolvedBioseq(Id("lcl|alias")));
    EXPECT_EQ(scope->GetBioseqHandle(Id("lcl|alias")), bh);

    EXPECT_TRUE(info.RemoveId(Id("lcl|e2")));
    EXPECT_FALSE(info.RemoveId(Id("lcl|e2")));
    // The remaining ids keep their order, and an added one goes to the end.
    EXPECT_EQ(info.IdString(), "lcl|e1 | lcl|e3 | lcl|alias");
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|e2")));

    info.ResetId();
    EXPECT_FALSE(info.GetIndexIds());
    // "e1" was resolved at the start of the test, so its cached answer must have gone together
    // with the ids.
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|e1")));
}
