// Edits through edit handles as undoable commands of scope transactions:
// commit, rollback and nesting, what the edit saver hears, and the scope's
// structural edits the commands run.

#include "test_data_loader.hpp"
#include "edit_fixture.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/scope_transaction.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_transaction_impl.hpp>
#include <objmgr/impl/seq_entry_edit_commands.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <serial/objostr.hpp>
#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Checks that edits made through edit handles can be kept or undone as a group. A transaction test
// typically notes the entry's text, edits inside a CScopeTransaction, closes it and compares the
// text, the scope's answers and the calls the recording saver heard. Taking the saver's record
// empties it, so a Take before the edits discards what the setup reported. CPostCatcher collects
// diagnostics while it lives, and CFailingUndo is a command whose undo throws. The remaining tests
// call the scope's implementation directly for its handle checks, for moving annotations and for
// collecting sequences, and race id edits with resolving threads.
class CPostCatcher : public CDiagHandler
{
public:
    // The old handler is taken over and kept for the destructor, and this object is installed
    // without being handed over, since it is a local of the test.
    CPostCatcher(void) : m_Old(GetDiagHandler(true)) { SetDiagHandler(this, false); }
    ~CPostCatcher(void) { SetDiagHandler(m_Old, true); }
    void Post(const SDiagMessage& mess) override
    {
        // Both vectors grow under one lock, so m_Posts[i] and m_Severities[i] belong to the same
        // message.
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Posts.push_back(std::string(mess.m_Text, mess.m_TextLength));
        m_Severities.push_back(mess.m_Severity);
    }
    std::vector<std::string> m_Posts;
    std::vector<EDiagSev>    m_Severities;

private:
    CDiagHandler* m_Old;
    std::mutex    m_Mutex;
};

// A command whose undo fails, to see the rollback go on past it.
class CFailingUndo : public CVoidEditCommand
{
public:
    // Joins the transaction without changing anything. The CRef made from this requires an object
    // created with new, as the test does.
    void Do(IScopeTransaction_Impl& tr) override { tr.AddCommand(CRef<IEditCommand>(this)); }
    void Undo(void) override
    {
        VORN_THROW(CObjMgrException, eOtherError, "undo failed");
    }
};

} // namespace

// An edit with no transaction open gets one of its own, which has begun, run the command and
// committed by the time RemoveId returns. The saver therefore hears all three steps for one call.
TEST(ScopeTransactions, CommandWithoutTransactionCommitsAtOnce)
{
    SEditable ed;
    CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
    ed.saver->Take();
    EXPECT_TRUE(nuc.RemoveId(Id("gi|11")));
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
    EXPECT_FALSE(ed.scope->GetBioseqHandle(Id("gi|11")));
    EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{
        "BeginTransaction", "RemoveId(lcl|nuc,gi|11) Do", "CommitTransaction"}));
    // nothing to do records and reports nothing
    EXPECT_FALSE(nuc.RemoveId(Id("gi|11")));
    EXPECT_TRUE(ed.saver->Take().empty());
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
}

// A guard that goes out of scope without Commit rolls back: the reset ids are added again one at a
// time, and the handle held from before is the one the scope finds.
TEST(ScopeTransactions, GuardWithoutCommitRollsBack)
{
    SEditable ed;
    std::string before = ed.Text();
    CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
    ed.saver->Take();
    {
        CScopeTransaction tr = ed.scope->GetTransaction();
        nuc.ResetId();
        EXPECT_FALSE(nuc.IsSetId());
        EXPECT_TRUE(ed.Impl().IsTransactionActive());
        // The scope's id lookup follows the edit at once, not at commit.
        EXPECT_FALSE(ed.scope->GetBioseqHandle(Id("lcl|nuc")));
    }
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
    EXPECT_EQ(ed.Text(), before);
    EXPECT_EQ(ed.scope->GetBioseqHandle(Id("gi|11")), nuc);
    // the ids come back in id-handle order, one report each
    EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{
        "BeginTransaction", "ResetIds(gi|11,lcl|nuc) Do", "AddId(gi|11,gi|11) Undo",
        "AddId(gi|11,lcl|nuc) Undo", "RollbackTransaction"}));
    // the loader's entry never changed
    EXPECT_EQ(AsText(*ed.loader.loader->GetDataSource()->GetTSE_LoadLock(
                  CTestDataLoader::BlobKey(1))->GetCompleteSeq_entry()), ed.loaded_text);
}

// An inner commit settles nothing by itself; it passes its commands to the outer transaction as
// one entry. A lone command is passed bare, while two, or none at all, arrive wrapped in a
// CMultEditCommand, which is why the empty case still leaves one entry.
TEST(ScopeTransactions, NestedCommitHandsCommandsToParent)
{
    struct SCase {
        int commands;
        bool group;
    } cases[] = { {0, true}, {1, false}, {2, true} };
    for (const auto& c : cases) {
        SEditable ed;
        std::string before = ed.Text();
        CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
        CScopeTransaction outer = ed.scope->GetTransaction();
        // Must be taken before the inner transaction opens, because GetTransaction then gives the
        // inner one.
        IScopeTransaction_Impl& outer_impl = ed.Impl().GetTransaction();
        {
            CScopeTransaction inner = ed.scope->GetTransaction();
            EXPECT_NE(&ed.Impl().GetTransaction(), &outer_impl);
            // removed ids come back at the end: the last removed first
            if (c.commands > 0) {
                nuc.RemoveId(Id("lcl|nuc"));
            }
            if (c.commands > 1) {
                // Undo adds gi|11 first and lcl|nuc behind it, so the ids end in the order they
                // started and the texts can be compared.
                nuc.RemoveId(Id("gi|11"));
            }
            inner.Commit();
        }
        ASSERT_EQ(&ed.Impl().GetTransaction(), &outer_impl);
        const auto& commands =
            dynamic_cast<CScopeTransaction_Impl&>(outer_impl).GetCommands();
        ASSERT_EQ(commands.size(), 1u) << c.commands;
        auto* group = dynamic_cast<CMultEditCommand*>(commands.front().GetPointer());
        EXPECT_EQ(group != 0, c.group) << c.commands;
        if (group) {
            EXPECT_EQ(group->GetCommands().size(), size_t(c.commands));
        }
        outer.RollBack();
        EXPECT_EQ(ed.Text(), before) << c.commands;
        EXPECT_FALSE(ed.Impl().IsTransactionActive());
    }
}

// Edits are reported as they are made, even in the inner transaction, but begin and commit only
// for the outermost one.
TEST(ScopeTransactions, SaverHearsTopLevelOnly)
{
    SEditable ed;
    CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
    ed.saver->Take();
    CScopeTransaction outer = ed.scope->GetTransaction();
    {
        CScopeTransaction inner = ed.scope->GetTransaction();
        nuc.RemoveId(Id("lcl|nuc"));
        nuc.RemoveId(Id("gi|11"));
        inner.Commit();
    }
    // The first name is the sequence after the edit: with lcl|nuc gone it is called gi|11, and
    // with both gone noid.
    EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{
        "BeginTransaction", "RemoveId(gi|11,lcl|nuc) Do", "RemoveId(noid,gi|11) Do"}));
    outer.Commit();
    EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{"CommitTransaction"}));
    EXPECT_TRUE(nuc.GetId().empty());
    // a finished transaction has nothing left to do
    outer.RollBack();
    EXPECT_TRUE(nuc.GetId().empty());
    EXPECT_TRUE(ed.saver->Take().empty());
}

// Transactions must be closed from the inside out. Commit on the outer one throws while the inner
// is open, and since it then remains unfinished, its destructor tries to roll back and is refused
// in turn.
TEST(ScopeTransactions, ClosingOuterWhileInnerOpenIsRefused)
{
    SEditable ed;
    std::string before = ed.Text();
    CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
    CPostCatcher posts;
    // Heap guards let the test destroy the outer one first, an order that nested blocks cannot
    // produce.
    std::unique_ptr<CScopeTransaction> outer(new CScopeTransaction(*ed.scope));
    nuc.RemoveId(Id("lcl|nuc"));
    std::unique_ptr<CScopeTransaction> inner(new CScopeTransaction(*ed.scope));
    nuc.RemoveId(Id("gi|11"));
    try {
        outer->Commit();
        ADD_FAILURE() << "committed";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eTransaction);
        EXPECT_EQ(e.GetMsg(), "This Transaction is not a top level transaction");
    }
    // the guard's end posts the refusal and does not end the program
    outer.reset();
    ASSERT_EQ(posts.m_Posts.size(), 1u);
    // A find result of 0 means that the post begins with this text.
    EXPECT_EQ(posts.m_Posts[0].find("Exception cought in ~CScopeTransaction() : "), 0u);
    EXPECT_NE(posts.m_Posts[0].find("This Transaction is not a top level transaction"),
              std::string::npos);
    EXPECT_LT(posts.m_Severities[0], eDiag_Fatal);
    // the inner one still works; the outer one, kept by it, rolls back last
    inner.reset();
    EXPECT_EQ(ed.Text(), before);
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
    EXPECT_EQ(posts.m_Posts.size(), 1u);
}

// Undo runs backwards: gi|11 returns, the failing command throws, lcl|nuc returns all the same,
// and only then does the exception reach the caller of RollBack.
TEST(ScopeTransactions, RollbackGoesOnPastFailingUndo)
{
    SEditable ed;
    std::string before = ed.Text();
    CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
    ed.saver->Take();
    CScopeTransaction tr = ed.scope->GetTransaction();
    nuc.RemoveId(Id("lcl|nuc"));
    // Runs inside the open transaction, so the command lands between the two id removals.
    CCommandProcessor(ed.Impl()).run(new CFailingUndo);
    nuc.RemoveId(Id("gi|11"));
    try {
        tr.RollBack();
        ADD_FAILURE() << "rolled back";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(e.GetMsg(), "undo failed");
    }
    // both edits are undone, the saver told and the transaction finished
    EXPECT_EQ(ed.Text(), before);
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
    // Only the last report is compared: the rollback is announced after the edits have been
    // undone.
    EXPECT_EQ(ed.saver->Take().back(), "RollbackTransaction");
}

// Drives the transaction object by hand, without the guard. A saver joins once however often it is
// added, null is ignored, and a commit needs every scope of the transaction to have it as the
// current one.
TEST(ScopeTransactions, SaverJoinsOnceAndOtherScopesMustAgree)
{
    SEditable ed;
    CRef<CScope_Impl> impl(&ed.Impl());
    CRef<CScopeTransaction_Impl> tr(new CScopeTransaction_Impl(*impl, nullptr));
    CRecordingSaver saver;
    tr->AddEditSaver(&saver);
    tr->AddEditSaver(&saver);
    tr->AddEditSaver(nullptr);
    EXPECT_EQ(saver.Take(), (std::vector<std::string>{"BeginTransaction"}));

    // the scope was never told this one is current
    EXPECT_FALSE(tr->x_CanCommitRollBack());
    impl->SetActiveTransaction(tr.GetPointer());
    EXPECT_TRUE(tr->x_CanCommitRollBack());
    CRef<CScope> other(new CScope(*CObjectManager::GetInstance()));
    // Joining the transaction does not make it current in the other scope, and that gap makes the
    // next Commit throw.
    tr->AddScope(other->GetImpl());
    EXPECT_FALSE(other->GetImpl().IsTransactionActive());
    EXPECT_THROW(tr->Commit(), CObjMgrException);
    // The refusal comes before the saver is told, and the same transaction can still commit once
    // the scopes agree.
    EXPECT_TRUE(saver.Take().empty());
    other->GetImpl().SetActiveTransaction(tr.GetPointer());
    tr->Commit();
    EXPECT_EQ(saver.Take(), (std::vector<std::string>{"CommitTransaction"}));
    EXPECT_FALSE(impl->IsTransactionActive());
    EXPECT_FALSE(other->GetImpl().IsTransactionActive());

    // a transaction that lacks the scope may not replace its current one
    CRef<CScopeTransaction_Impl> a(new CScopeTransaction_Impl(*impl, nullptr));
    // This one knows only the other scope, so impl has to refuse it while a is current.
    CRef<CScopeTransaction_Impl> b(new CScopeTransaction_Impl(other->GetImpl(), nullptr));
    impl->SetActiveTransaction(a.GetPointer());
    try {
        impl->SetActiveTransaction(b.GetPointer());
        ADD_FAILURE() << "replaced";
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), CObjMgrException::eModifyDataError);
        EXPECT_EQ(e.GetMsg(),
                  "CScope_Impl::AttachToTransaction: already attached to another transaction");
    }
    EXPECT_EQ(&impl->GetTransaction(), a.GetPointer());
    a->Commit();
    other->GetImpl().SetActiveTransaction(b.GetPointer());
    b->Commit();
    EXPECT_FALSE(impl->IsTransactionActive());
    EXPECT_FALSE(other->GetImpl().IsTransactionActive());
}

TEST(ScopeTransactions, ProcessorCannotBeDeleted)
{
    SEditable ed(false);
    CCommandProcessor* p = new CCommandProcessor(ed.Impl());
    EXPECT_THROW(delete p, std::runtime_error);
    // the refused delete left the storage alone: free it as the class's
    // own operator new took it
#if defined(__GNUC__)  &&  !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
    ::operator delete(p);
#if defined(__GNUC__)  &&  !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// Undoing a removal attaches the entry at its old index, 1, and revives the handles to the entry
// and its sequence, so the saver sees Remove answered by Attach with the same position.
TEST(ScopeEditCommands, RemoveEntryFromSetAndBack)
{
    SEditable ed;
    std::string before = ed.Text();
    CBioseq_EditHandle prot = ed.Seq("lcl|prot");
    CSeq_entry_EditHandle entry(prot.GetParentEntry());
    ed.saver->Take();
    {
        CScopeTransaction tr = ed.scope->GetTransaction();
        entry.Remove();
        EXPECT_TRUE(entry.IsRemoved());
        EXPECT_FALSE(ed.scope->GetBioseqHandle(Id("lcl|prot")));
        EXPECT_EQ(ed.top.GetSet().GetCompleteBioseq_set()->GetSeq_set().size(), 1u);
    }
    EXPECT_EQ(ed.Text(), before);
    EXPECT_TRUE(entry);
    EXPECT_EQ(ed.top.GetSet().GetSeq_entry_Index(entry), 1);
    EXPECT_EQ(ed.scope->GetBioseqHandle(Id("lcl|prot")), prot);
    EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{
        "BeginTransaction", "Remove(set,entry,1) Do", "Attach(set,entry,1) Undo",
        "RollbackTransaction"}));
}

// Runs once with an entry that holds a sequence and once with the top entry that holds the set; in
// both rounds the undo must bring back content that equals the handle taken before.
TEST(ScopeEditCommands, SelectNoneAndBack)
{
    for (bool of_set : {false, true}) {
        SEditable ed;
        std::string before = ed.Text();
        CSeq_entry_EditHandle entry =
            of_set ? ed.top : CSeq_entry_EditHandle(ed.Seq("lcl|nuc").GetParentEntry());
        // Only the handle that fits the entry's kind is filled; the other stays null and is not
        // compared.
        CBioseq_Handle content_seq = of_set ? CBioseq_Handle() : entry.GetSeq();
        CBioseq_set_Handle content_set = of_set ? entry.GetSet() : CBioseq_set_Handle();
        ed.saver->Take();
        {
            CScopeTransaction tr = ed.scope->GetTransaction();
            entry.SelectNone();
            EXPECT_EQ(entry.Which(), CSeq_entry::e_not_set);
            EXPECT_FALSE(ed.scope->GetBioseqHandle(Id("lcl|nuc")));
            // an empty entry has nothing to drop
            entry.SelectNone();
            const auto& commands = dynamic_cast<CScopeTransaction_Impl&>(
                ed.Impl().GetTransaction()).GetCommands();
            EXPECT_EQ(commands.size(), 1u);
        }
        EXPECT_EQ(ed.Text(), before) << of_set;
        if (of_set) {
            EXPECT_EQ(entry.GetSet(), content_set);
        }
        else {
            EXPECT_EQ(entry.GetSeq(), content_seq);
        }
        const char* what = of_set ? "set" : "gi|11";
        EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{
            "BeginTransaction", std::string("Detach(entry,") + what + ") Do",
            std::string("Attach(entry,") + what + ") Undo", "RollbackTransaction"}));
    }
}

// A removed top-level entry is not revived by rollback the way an entry in a set is: its sequences
// resolve again with the old text, but the handle stays removed. Code holding such a handle has to
// resolve afresh.
TEST(ScopeEditCommands, RemoveTopLevelEntryAndBack)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CSeq_entry> entry = ReadEntry(kNucProt);
    std::string before = AsText(*entry);
    CSeq_entry_EditHandle top = scope->GetEditHandle(scope->AddTopLevelSeqEntry(*entry));
    CBioseq_EditHandle other = scope->GetEditHandle(scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"other\" }, inst { repr raw, mol aa, length 1 } }"))
        .GetSeq());
    {
        CScopeTransaction tr = scope->GetTransaction();
        // One edit before the removal and one after it show that the rollback continues on both
        // sides.
        other.RemoveId(Id("lcl|other"));
        top.Remove();
        EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|nuc")));
        other.AddId(Id("lcl|again"));
    }
    // the rollback passes the removal and undoes the edits around it
    CBioseq_Handle back = scope->GetBioseqHandle(Id("gi|11"));
    ASSERT_TRUE(back);
    EXPECT_EQ(AsText(*back.GetTopLevelEntry().GetCompleteSeq_entry()), before);
    EXPECT_TRUE(top.IsRemoved());
    EXPECT_EQ(scope->GetBioseqHandle(Id("lcl|other")), other);
    EXPECT_FALSE(scope->GetBioseqHandle(Id("lcl|again")));
    EXPECT_FALSE(scope->GetImpl().IsTransactionActive());
}

// The two endings differ only in the last report; the rollback brings no undo report for
// RemoveTSE.
TEST(ScopeEditCommands, RemoveTopLevelEntryReportsToSaver)
{
    for (bool commit : {false, true}) {
        SEditable ed;
        ed.saver->Take();
        {
            CScopeTransaction tr = ed.scope->GetTransaction();
            ed.top.Remove();
            EXPECT_TRUE(ed.top.IsRemoved());
            if (commit) {
                tr.Commit();
            }
        }
        EXPECT_EQ(ed.saver->Take(), (std::vector<std::string>{
            "BeginTransaction", "RemoveTSE Do",
            commit ? "CommitTransaction" : "RollbackTransaction"}));
        // The id resolves again after a commit as well as after a rollback.
        EXPECT_TRUE(ed.scope->GetBioseqHandle(Id("lcl|nuc")));
    }
}

// Each call breaks one precondition: the target must not be null, and what is attached must have
// been removed first. The handles made here are all still attached, which trips the second check
// whenever the target is valid.
TEST(ScopeEdits, HandleChecks)
{
    SEditable ed(false);
    CSeq_entry_EditHandle nuc_entry(ed.Seq("lcl|nuc").GetParentEntry());
    CSeq_annot_EditHandle annot(*CSeq_annot_CI(ed.top, CSeq_annot_CI::eSearchEntryOnly));
    CBioseq_set_EditHandle set = ed.top.SetSet();
    CScope_Impl& impl = ed.Impl();
    struct SCase {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { impl.AttachAnnot(CSeq_entry_EditHandle(), annot); },
         "CScope_Impl::AttachAnnot: null entry handle"},
        {[&] { impl.AttachAnnot(ed.top, annot); },
         "CScope_Impl::AttachAnnot: annot handle is not removed"},
        {[&] { impl.AttachEntry(CBioseq_set_EditHandle(), nuc_entry, 0); },
         "CScope_Impl::AttachEntry: null seqset handle"},
        {[&] { impl.AttachEntry(set, nuc_entry, 0); },
         "CScope_Impl::AttachEntry: entry handle is not removed"},
        {[&] { impl.SelectSeq(CSeq_entry_EditHandle(), ed.Seq("lcl|nuc")); },
         "CScope_Impl::SelectSeq: null entry handle"},
        {[&] { impl.SelectSeq(nuc_entry, ed.Seq("lcl|nuc")); },
         "CScope_Impl::SelectSeq: seq handle is not removed"},
        {[&] { impl.SelectSet(CSeq_entry_EditHandle(), set); },
         "CScope_Impl::SelectSet: null entry handle"},
        {[&] { impl.SelectSet(nuc_entry, set); },
         "CScope_Impl::SelectSet: seqset handle is not removed"},
    };
    std::string before = ed.Text();
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        }
        catch (const CObjMgrException& e) {
            EXPECT_EQ(e.GetErrCode(), CObjMgrException::eInvalidHandle);
            EXPECT_EQ(e.GetMsg(), c.message);
        }
    }
    EXPECT_EQ(ed.Text(), before);
}

// The way through the checks: an annotation is removed first, and attaching it revives the old
// handle, which equals the returned one.
TEST(ScopeEdits, AnnotRemovedAndAttachedBack)
{
    SEditable ed(false);
    std::string before = ed.Text();
    CSeq_annot_EditHandle annot(*CSeq_annot_CI(ed.top, CSeq_annot_CI::eSearchEntryOnly));
    ed.Impl().RemoveAnnot(annot);
    EXPECT_TRUE(annot.IsRemoved());
    // Without this, a removal that did nothing would pass the final comparison.
    EXPECT_NE(ed.Text(), before);
    CSeq_annot_EditHandle back = ed.Impl().AttachAnnot(ed.top, annot);
    EXPECT_EQ(back, annot);
    EXPECT_TRUE(annot);
    EXPECT_EQ(ed.Text(), before);
}

// An unset filter lets both sequences through, a molecule type only its own, and a null entry
// yields an empty list rather than an exception.
TEST(ScopeEdits, PopulateBioseqHandles)
{
    SEditable ed(false);
    struct SCase {
        CSeq_inst::EMol filter;
        size_t count;
    } cases[] = {
        {CSeq_inst::eMol_not_set, 2}, {CSeq_inst::eMol_aa, 1}, {CSeq_inst::eMol_rna, 0}};
    for (const auto& c : cases) {
        std::vector<CBioseq_Handle> handles;
        ed.Impl().x_PopulateBioseq_HandleSet(ed.top, handles, c.filter, 0);
        EXPECT_EQ(handles.size(), c.count) << int(c.filter);
    }
    std::vector<CBioseq_Handle> none;
    ed.Impl().x_PopulateBioseq_HandleSet(CSeq_entry_Handle(), none, CSeq_inst::eMol_not_set, 0);
    EXPECT_TRUE(none.empty());
}

// The id edits hold the scope's configuration lock for writing while other
// threads resolve the same ids.
TEST(ScopeEdits, IdEditsRaceWithResolvers)
{
    SEditable ed(false);
    CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
    std::atomic<bool> stop(false);
    std::atomic<int> found(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                // Null is a correct answer here, as the id is missing between RemoveId and AddId;
                // a handle that is found must still give the full length.
                CBioseq_Handle bh = ed.scope->GetBioseqHandle(Id("gi|11"));
                if (bh) {
                    ++found;
                    EXPECT_EQ(bh.GetBioseqLength(), 6u);
                }
                ed.scope->GetBioseqHandle(Id("lcl|nuc"));
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        nuc.RemoveId(Id("gi|11"));
        nuc.AddId(Id("gi|11"));
        // Rounds 0, 50, 100 and 150 also drop all ids and let the guard put them back.
        if (i % 50 == 0) {
            CScopeTransaction tr = ed.scope->GetTransaction();
            nuc.ResetId();
        }
    }
    // The resolvers loop until this is set, so it has to come before the joins.
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(ed.scope->GetBioseqHandle(Id("gi|11")), nuc);
    EXPECT_EQ(ed.scope->GetBioseqHandle(Id("lcl|nuc")), nuc);
}
