// A scope's record of an entry while it is edited: the editable copy it
// switches to, the entry it stands in for, and removing and adding back
// objects with the records of what they held kept.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Catches diagnostic messages for the lifetime of one object, so a test can check what was posted.
// The handler found at construction is put back by the destructor, so nested catchers have to be
// destroyed in the reverse order of their construction.
class CPostCatcher : public CDiagHandler
{
public:
    CPostCatcher(void) : m_Old(GetDiagHandler(true)) { SetDiagHandler(this, false); }
    ~CPostCatcher(void) { SetDiagHandler(m_Old, true); }
    void Post(const SDiagMessage& mess) override
    {
        // A message can be posted from whichever thread runs the code under test, so the list is
        // locked here and in Take.
        std::lock_guard<std::mutex> guard(m_Mutex);
        // The text is copied by its length and so does not depend on a terminating zero.
        m_Posts.push_back(std::string(mess.m_Text, mess.m_TextLength));
    }
    std::vector<std::string> Take(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        std::vector<std::string> ret;
        // Swapping empties the list, so each call returns only what was posted since the previous
        // one. A check made after a later step therefore does not see the messages of earlier
        // steps.
        ret.swap(m_Posts);
        return ret;
    }

private:
    CDiagHandler*            m_Old;
    std::mutex               m_Mutex;
    std::vector<std::string> m_Posts;
};

// Gives only the "seq { ... }" part without the "Seq-entry ::=" header, so the text can be used
// for an entry of its own or repeated inside a "seq-set".
std::string Seq(const std::string& id)
{
    return "seq { id { local str \"" + id + "\" }, inst { repr raw, mol aa, length 3 } }";
}

// A Bioseq with two ids and one feature table on it.
std::string AnnotatedSeq(const std::string& id, int gi)
{
    // This text has its own header and so cannot be nested in a set. AnnotatedSeq("A", 11) is
    // found as lcl|A and as gi|11, and its one region feature covers positions 0 to 1 under the
    // local id.
    return "Seq-entry ::= seq { id { local str \"" + id + "\", gi " + std::to_string(gi) +
        " }, inst { repr raw, mol aa, length 3, seq-data iupacaa \"MKV\" }, "
        "annot { { data ftable { { data region \"r\", location int { from 0, to 1, "
        "id local str \"" + id + "\" } } } } } }";
}

// Gives the entry the handle's record stands for at the moment of the call. Comparing the
// addresses from two calls shows whether the scope has switched to another copy; the reference by
// itself keeps nothing locked.
const CTSE_Info& EntryOf(const CBioseq_Handle& bh)
{
    return bh.GetTSE_Handle().x_GetTSE_Info();
}

} // namespace

// Two records of one data source claim the same third entry as replaced. The claim belongs to the
// first record that makes it, and only that record can withdraw it.
TEST(TSEScopeEditing, ReplacedEntriesAreRecordedOnce)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle one = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + Seq("A")));
    CSeq_entry_Handle two = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + Seq("B")));
    CSeq_entry_Handle three = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + Seq("C")));
    CTSE_ScopeInfo& first = one.GetTSE_Handle().x_GetScopeInfo();
    CTSE_ScopeInfo& third = three.GetTSE_Handle().x_GetScopeInfo();
    const CTSE_Info& old_tse = two.x_GetInfo().GetTSE_Info();
    CDataSource_ScopeInfo& ds = first.GetDSInfo();
    // The set of replaced blob ids is asked of the data source, so the two claims can only clash
    // if both records share one.
    ASSERT_EQ(&ds, &third.GetDSInfo());

    first.ReplaceTSE(old_tse);
    EXPECT_TRUE(ds.TSEIsReplaced(old_tse.GetBlobId()));
    EXPECT_TRUE(bool(first.m_ReplacedTSE));

    CPostCatcher posts;
    // The second claim is refused without an exception: a message is posted and the third record
    // stays without a replaced entry.
    third.ReplaceTSE(old_tse);
    EXPECT_FALSE(third.m_ReplacedTSE);
    EXPECT_EQ(std::vector<std::string>{"CTSE_ScopeInfo::ReplaceTSE(" + old_tse.GetDescription() +
                                       "): already replaced"},
              posts.Take());
    third.RestoreReplacedTSE();   // nothing recorded, nothing withdrawn
    EXPECT_TRUE(ds.TSEIsReplaced(old_tse.GetBlobId()));

    // replacing again withdraws the earlier record first
    first.ReplaceTSE(old_tse);
    // An "already replaced" message here would mean that the record's own earlier claim was still
    // in place when it made the new one.
    EXPECT_TRUE(posts.Take().empty());
    first.RestoreReplacedTSE();
    // One restore is enough after two calls of ReplaceTSE on the same record, so claims do not
    // nest.
    EXPECT_FALSE(ds.TSEIsReplaced(old_tse.GetBlobId()));
    EXPECT_FALSE(first.m_ReplacedTSE);

    // leaving the history withdraws it too
    first.ReplaceTSE(old_tse);
    scope->RemoveFromHistory(one.GetTSE_Handle());
    EXPECT_FALSE(ds.TSEIsReplaced(old_tse.GetBlobId()));
}

// Emptying an entry detaches the records below it but leaves the record of the entry itself
// attached. Handles taken earlier then report their object as removed.
TEST(TSEScopeEditing, ResetEntryKeepsTheRecordsOfItsContent)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= set { seq-set { " + Seq("A") + ", " + Seq("B") + " } }"));
    // Only A is resolved before the reset, so it is A's handle that shows what happens to a record
    // already in use.
    CBioseq_Handle a = scope->GetBioseqHandle(Id("lcl|A"));
    ASSERT_TRUE(a);
    CTSE_ScopeInfo& tse = top.GetTSE_Handle().x_GetScopeInfo();
    // The two locks taken here keep the records of the entry and its set at hand, so that their
    // state can still be asked after the content is gone.
    CScopeInfo_Ref<CSeq_entry_ScopeInfo> entry = tse.GetScopeLock(top.GetTSE_Handle(),
                                                                  top.x_GetInfo());
    CScopeInfo_Ref<CBioseq_set_ScopeInfo> set =
        tse.GetScopeLock(top.GetTSE_Handle(), top.x_GetInfo().GetSet());

    tse.ResetEntry(*entry);
    EXPECT_EQ(CSeq_entry::e_not_set, top.x_GetInfo().Which());
    EXPECT_FALSE(set->IsAttached());
    EXPECT_TRUE(a.IsRemoved());
    EXPECT_FALSE(top.x_GetInfo().GetTSE_Info().FindBioseq(Id("lcl|A")));
    EXPECT_FALSE(tse.ContainsBioseq(Id("lcl|A")));
    // the emptied entry itself stays in the scope
    EXPECT_TRUE(entry->IsAttached());

    // an empty entry has nothing to reset
    tse.ResetEntry(*entry);
    EXPECT_EQ(CSeq_entry::e_not_set, top.x_GetInfo().Which());
}

// Follows one entry of a loader through editing: the scope's record stays the same object while
// the entry beneath it is exchanged for a copy, and the loader's entry remains for other scopes.
// Dropping the copy from the history ends the exchange.
TEST(TSEScopeEditing, LoaderEntryMadeEditableIsCopiedOnceIntoOneCompanion)
{
    SLoader l;
    l.loader->AddBlob(1, AnnotatedSeq("A", 11));
    l.loader->AddBlob(2, AnnotatedSeq("B", 12));
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddDataLoader(l.loader->GetName());
    // A second scope on the same loader serves as the outside observer; it never asks for an edit
    // handle.
    CRef<CScope> other(new CScope(*CObjectManager::GetInstance()));
    other->AddDataLoader(l.loader->GetName());

    CBioseq_Handle a = scope->GetBioseqHandle(Id("lcl|A"));
    ASSERT_TRUE(a);
    CTSE_Handle tse = a.GetTSE_Handle();
    // The loaded entry, its Bioseq and its data source are noted before the switch, because
    // afterwards the same handles lead to the copy.
    const CTSE_Info& loaded = EntryOf(a);
    const CBioseq_Info& loaded_seq = a.x_GetInfo();
    CTSE_ScopeInfo& record = tse.x_GetScopeInfo();
    ASSERT_FALSE(tse.CanBeEdited());
    ASSERT_TRUE(record.CanBeUnloaded());
    CDataSource_ScopeInfo& loader_ds = record.GetDSInfo();

    // The handle returned equals the one passed in, since the record is kept and only the entry
    // behind it changes.
    EXPECT_EQ(tse, scope->GetImpl().GetEditHandle(tse));
    // the handles taken before name the copy now
    EXPECT_TRUE(tse.CanBeEdited());
    EXPECT_TRUE(a.GetTSE_Handle().CanBeEdited());
    const CTSE_Info& copy = EntryOf(a);
    EXPECT_NE(&loaded, &copy);
    EXPECT_NE(&loaded_seq, &a.x_GetInfo());
    EXPECT_EQ(&copy, &a.x_GetInfo().GetTSE_Info());
    // The copy keeps the blob id of the loaded entry, and the loader's data source marks that id
    // as replaced.
    EXPECT_EQ(loaded.GetBlobId(), copy.GetBlobId());
    EXPECT_FALSE(record.CanBeUnloaded());
    EXPECT_NE(&loader_ds, &record.GetDSInfo());
    EXPECT_TRUE(loader_ds.TSEIsReplaced(loaded.GetBlobId()));

    // the loader's entry is untouched and still what other scopes see
    EXPECT_EQ(&loaded, &loaded_seq.GetTSE_Info());
    EXPECT_EQ(&loaded_seq, loaded.FindBioseq(Id("lcl|A")).GetPointer());
    CBioseq_Handle in_other = other->GetBioseqHandle(Id("gi|11"));
    ASSERT_TRUE(in_other);
    EXPECT_EQ(&loaded, &EntryOf(in_other));
    EXPECT_FALSE(in_other.GetTSE_Handle().CanBeEdited());
    // Still one load after both scopes have used the blob: the copy was made from the loaded
    // entry, and the other scope shares what was loaded.
    EXPECT_EQ(1, l.loader->m_Loads.load());

    // resolution in this scope finds the copy, under every id
    for (const char* id : {"lcl|A", "gi|11"}) {
        CBioseq_Handle again = scope->GetBioseqHandle(Id(id));
        EXPECT_EQ(a, again) << id;
        EXPECT_EQ(&copy, &EntryOf(again)) << id;
    }
    // The two ids are lcl|A and gi|11, given by the text of the blob.
    EXPECT_EQ(2u, scope->GetIds(Id("gi|11")).size());

    // an editable entry is not copied again
    scope->GetImpl().GetEditHandle(tse);
    EXPECT_EQ(&copy, &EntryOf(a));

    // a second entry of the loader goes into the same companion
    CBioseq_Handle b = scope->GetBioseqHandle(Id("lcl|B"));
    ASSERT_TRUE(b);
    scope->GetImpl().GetEditHandle(b.GetTSE_Handle());
    EXPECT_EQ(&record.GetDSInfo(), &b.GetTSE_Handle().x_GetScopeInfo().GetDSInfo());

    // the history still holds the copy; removing it brings the loader's back
    scope->ResetHistory();
    a.Reset();
    b.Reset();
    tse.Reset();
    scope->ResetHistory();
    CBioseq_Handle reloaded = scope->GetBioseqHandle(Id("lcl|A"));
    ASSERT_TRUE(reloaded);
    // The handle in_other is still alive in the other scope, so the address of the loader's entry
    // can be compared here.
    EXPECT_EQ(&loaded, &EntryOf(reloaded));
    EXPECT_FALSE(reloaded.GetTSE_Handle().CanBeEdited());
}

// An entry added as a shared, constant object cannot be edited in place, so it is copied as well.
// Unlike a loader's entry, the original then leaves its data source.
TEST(TSEScopeEditing, SharedEntryMadeEditableLeavesItsSourceBehind)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CConstRef<CSeq_entry> shared(ReadEntry(AnnotatedSeq("S", 21)));
    // Dereferencing a CConstRef gives a const object, which is what makes this entry start as not
    // editable.
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*shared);
    CTSE_Handle tse = top.GetTSE_Handle();
    ASSERT_FALSE(tse.CanBeEdited());
    // These two references keep the source and the original entry alive, so both can be examined
    // after the scope has let them go.
    CRef<CDataSource_ScopeInfo> shared_ds(&tse.x_GetScopeInfo().GetDSInfo());
    CConstRef<CTSE_Info> added(&tse.x_GetTSE_Info());

    scope->GetImpl().GetEditHandle(tse);
    EXPECT_TRUE(tse.CanBeEdited());
    // the entry added is dropped from its source, which the copy does not
    // keep locked
    EXPECT_FALSE(added->HasDataSource());
    EXPECT_TRUE(shared_ds->GetTSE_InfoMap().empty());
    // the copy has its own objects; the shared entry stays as it was
    EXPECT_NE(shared.GetPointer(), top.x_GetInfo().GetCompleteSeq_entry().GetPointer());
    EXPECT_TRUE(shared->IsSeq());
    // Finding the Bioseq by its gi leads to the same top entry handle, so the handle taken before
    // the copy and the look-up agree.
    EXPECT_EQ(top, scope->GetBioseqHandle(Id("gi|21")).GetSeq_entry_Handle());
}

// Compares the two ways to an edit handle: the converting constructor accepts an annotation only
// if its entry is already editable, while GetEditHandle makes the entry editable first. The second
// half checks that removal blocks both until the annotation is added back.
TEST(TSEScopeEditing, AnnotEditHandleNeedsAnEditableEntry)
{
    SLoader l;
    l.loader->AddBlob(1, AnnotatedSeq("A", 11));
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddDataLoader(l.loader->GetName());
    CBioseq_Handle a = scope->GetBioseqHandle(Id("lcl|A"));
    CSeq_annot_CI it(a);
    ASSERT_TRUE(it);
    CSeq_annot_Handle annot = *it;

    try {
        CSeq_annot_EditHandle refused(annot);
        ADD_FAILURE() << "an entry of a loader is not in editing mode";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eInvalidHandle, e.GetErrCode());
        EXPECT_EQ("object is not in editing mode", e.GetMsg());
    }
    // A null handle fails with a different exception type than a valid handle whose entry is not
    // editable.
    EXPECT_THROW(CSeq_annot_Handle().GetEditHandle(), CCoreException);

    // Asking for one annotation switches its whole entry to the copy, so the Bioseq handle taken
    // earlier moves along with it.
    CSeq_annot_EditHandle edit = annot.GetEditHandle();
    EXPECT_TRUE(annot.GetTSE_Handle().CanBeEdited());
    EXPECT_TRUE(edit == annot);
    EXPECT_EQ(&EntryOf(a), &edit.x_GetInfo().GetTSE_Info());
    EXPECT_TRUE(edit.IsFtable());
    EXPECT_EQ(a.GetSeq_entry_Handle(), edit.GetParentEntry());
    // now the converting constructor accepts it
    EXPECT_TRUE(CSeq_annot_EditHandle(annot) == annot);

    // a removed annotation has no parent and no edit handle
    CTSE_ScopeInfo& record = a.GetTSE_Handle().x_GetScopeInfo();
    // Both records are locked before the removal, because AddAnnot needs the same two records to
    // put the annotation back in its place.
    CScopeInfo_Ref<CSeq_annot_ScopeInfo> annot_info =
        record.GetScopeLock(a.GetTSE_Handle(), annot.x_GetInfo());
    CScopeInfo_Ref<CSeq_entry_ScopeInfo> entry_info =
        record.GetScopeLock(a.GetTSE_Handle(), a.GetSeq_entry_Handle().x_GetInfo());
    record.RemoveAnnot(*annot_info);
    EXPECT_TRUE(annot.IsRemoved());
    EXPECT_FALSE(annot.GetParentEntry());
    try {
        annot.GetEditHandle();
        ADD_FAILURE() << "a removed annotation has no edit handle";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eInvalidHandle, e.GetErrCode());
        EXPECT_EQ("CScope_Impl::GetEditHandle: null h handle", e.GetMsg());
    }
    // A new iterator is made here, since the one above was filled before the removal.
    EXPECT_FALSE(CSeq_annot_CI(a));

    // added back, the same handle works again
    record.AddAnnot(*entry_info, *annot_info);
    EXPECT_FALSE(annot.IsRemoved());
    EXPECT_EQ(a.GetSeq_entry_Handle(), annot.GetParentEntry());
    EXPECT_TRUE(annot.GetEditHandle() == annot);
    // nothing is saved for an annotation in place
    EXPECT_THROW(record.x_RestoreAdded(*entry_info, *annot_info), CCoreException);
}

// Putting a removed set back revives the records that are still held by a handle. Records nobody
// holds are dropped, although their Bioseqs return to the entry.
TEST(TSEScopeEditing, SelectingARemovedSetBringsBackTheHandlesOfItsSubtree)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= set { seq-set { " + Seq("A") + ", " + Seq("B") + " } }"));
    CBioseq_Handle a = scope->GetBioseqHandle(Id("lcl|A"));
    CBioseq_Handle b = scope->GetBioseqHandle(Id("lcl|B"));
    ASSERT_TRUE(a && b);
    CTSE_ScopeInfo& tse = top.GetTSE_Handle().x_GetScopeInfo();
    CScopeInfo_Ref<CSeq_entry_ScopeInfo> entry = tse.GetScopeLock(top.GetTSE_Handle(),
                                                                  top.x_GetInfo());
    CScopeInfo_Ref<CBioseq_set_ScopeInfo> set =
        tse.GetScopeLock(top.GetTSE_Handle(), top.x_GetInfo().GetSet());
    // This reference keeps B's record in memory so its state can be read later, but it is no
    // handle and so does not count as use of the record.
    CConstRef<CBioseq_ScopeInfo> b_info(&b.x_GetScopeInfo());
    b.Reset();   // no handle holds B's record any more

    tse.ResetEntry(*entry);
    ASSERT_TRUE(a.IsRemoved());
    EXPECT_FALSE(tse.HasResolvedBioseq(Id("lcl|A")));

    tse.SelectSet(*entry, *set);
    EXPECT_EQ(CSeq_entry::e_Set, top.x_GetInfo().Which());
    EXPECT_TRUE(set->IsAttached());
    EXPECT_FALSE(a.IsRemoved());
    EXPECT_TRUE(tse.HasResolvedBioseq(Id("lcl|A")));
    EXPECT_EQ(a, scope->GetBioseqHandle(Id("lcl|A")));
    EXPECT_EQ(top.GetTSE_Handle(), a.GetTSE_Handle());
    // B's record was dropped with the saved list
    EXPECT_FALSE(b_info->IsAttached());
    EXPECT_FALSE(tse.HasResolvedBioseq(Id("lcl|B")));
    // The Bioseq itself is back in the entry; what was lost is only the scope's record of it, so B
    // counts as not yet resolved.
    EXPECT_TRUE(top.x_GetInfo().GetTSE_Info().FindBioseq(Id("lcl|B")));
}

// Readers resolve ids while the main thread turns the same entries into copies one by one. A
// look-up has to succeed before, during and after the switch, with the same number of ids.
TEST(TSEScopeEditing, EditsWhileOtherThreadsResolve)
{
    const int kEntries = 8;
    SLoader l;
    for (int i = 0; i < kEntries; ++i) {
        // Entry i becomes blob i + 1 with the ids lcl|E<i> and gi|100+i, so the gis run from 100
        // to 107.
        l.loader->AddBlob(i + 1, AnnotatedSeq("E" + std::to_string(i), 100 + i));
    }
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddDataLoader(l.loader->GetName());

    std::atomic<bool> done(false);
    std::atomic<int> failures(0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&, t]() {
            // The loop goes on until the edits are finished and at least 200 rounds are made, so a
            // thread that starts late still does its share of look-ups.
            for (int n = 0; !done.load() || n < 200; ++n) {
                // Each thread starts at another entry, which spreads the look-ups over all eight;
                // with t = 3 and n = 6 the index is 9 % 8 = 1.
                int i = (n + t) % kEntries;
                CBioseq_Handle h = scope->GetBioseqHandle(Id("gi|" + std::to_string(100 + i)));
                if (!h || scope->GetIds(Id("lcl|E" + std::to_string(i))).size() != 2 ||
                    !scope->GetSynonyms(Id("lcl|E" + std::to_string(i)))) {
                    // Readers only count failures, and the main thread checks the count after the
                    // joins.
                    ++failures;
                }
            }
        });
    }
    for (int i = 0; i < kEntries; ++i) {
        CBioseq_Handle h = scope->GetBioseqHandle(Id("lcl|E" + std::to_string(i)));
        ASSERT_TRUE(h);
        scope->GetImpl().GetEditHandle(h.GetTSE_Handle());
    }
    done = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(0, failures.load());
    // Eight loads for eight blobs: neither the racing look-ups nor the copying made the loader
    // fetch a blob twice.
    EXPECT_EQ(kEntries, l.loader->m_Loads.load());
    for (int i = 0; i < kEntries; ++i) {
        CBioseq_Handle h = scope->GetBioseqHandle(Id("gi|" + std::to_string(100 + i)));
        ASSERT_TRUE(h);
        EXPECT_TRUE(h.GetTSE_Handle().CanBeEdited());
    }
}
