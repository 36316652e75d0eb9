// The entry and set edit handles: each edit undone by a rollback back to
// the entry before it, the saver's reports, and the refusals.

#include "edit_fixture.hpp"

#include <objmgr/scope_transaction.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objmgr/seq_vector.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

CRef<CSeqdesc> Title(const std::string& text)
{
    CRef<CSeqdesc> d(new CSeqdesc);
    d->SetTitle(text);
    return d;
}

// Returns a fresh list with a fresh title on each call, so no descriptor object is shared between
// an entry and the test's other lists.
CRef<CSeq_descr> Descr(const std::string& text)
{
    CRef<CSeq_descr> descr(new CSeq_descr);
    descr->Set().push_back(Title(text));
    return descr;
}

// An entry without a list and one with an empty list both give an empty vector; tests that need
// the difference ask IsSetDescr. The descriptors have to be titles, as GetTitle is called on them
// unchecked.
std::vector<std::string> Titles(const CSeq_entry_Handle& h)
{
    std::vector<std::string> ret;
    if (h.IsSetDescr()) {
        for (const auto& d : h.GetDescr().Get()) {
            ret.push_back(d->GetTitle());
        }
    }
    return ret;
}

// Searches the entry itself and not the entries below it. There must be at least one annotation,
// because the iterator is dereferenced without a test.
CSeq_annot_EditHandle FirstAnnot(const CSeq_entry_Handle& h)
{
    return CSeq_annot_CI(h, CSeq_annot_CI::eSearchEntryOnly)->GetEditHandle();
}

// Checks both the code and the exact message. A call that does not throw is recorded as a failure
// and the test goes on; an exception of an unrelated type is not caught here.
void ExpectError(const std::function<void()>& call, int code, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << message;
    }
    catch (const CObjMgrException& e) {
        EXPECT_EQ(e.GetErrCode(), code) << message;
        EXPECT_EQ(e.GetMsg(), message);
    }
}

} // namespace

// Each edit inside a guard that is dropped: the entry is as before, and
// the saver heard the edit and its undo.
TEST(EntryEditHandle, EditsRollBackWithReports)
{
    // The log of a row lists what the saver hears between the begin and the rollback, which the
    // loop adds. Undo reports come in reverse order of the edits. The kind of undo depends on the
    // state before: a class that was set is set back, while a level or release that was not set is
    // reset.
    struct SCase {
        const char* name;
        std::function<void(SEditable&)> edit;
        std::vector<std::string> log;
    } cases[] = {
        {"SetDescr", [](SEditable& ed) { ed.top.SetDescr(*Descr("new")); },
         {"SetDescr(set) Do", "SetDescr(set) Undo"}},
        {"ResetDescr", [](SEditable& ed) { ed.top.ResetDescr(); },
         {"ResetDescr(set) Do", "SetDescr(set) Undo"}},
        {"AddDescr", [](SEditable& ed) { ed.top.AddDescr(*Descr("more")); },
         {"AddSeq_descr(set) Do", "SetDescr(set) Undo"}},
        {"AddSeqdesc on a bioseq entry",
         [](SEditable& ed) {
             // The edit goes through the entry handle, but the saver hears of it under the
             // Bioseq's id, gi|11.
             CSeq_entry_EditHandle(ed.Seq("lcl|nuc").GetParentEntry()).AddSeqdesc(*Title("t"));
         },
         {"AddSeqdesc(gi|11) Do", "RemoveSeqdesc(gi|11) Undo"}},
        {"RemoveSeqdesc",
         [](SEditable& ed) {
             // Removal goes by object, so the descriptor is taken from the entry's own list; an
             // equal copy would not be found.
             EXPECT_TRUE(ed.top.RemoveSeqdesc(*ed.top.GetDescr().Get().front()));
         },
         {"RemoveSeqdesc(set) Do", "AddSeqdesc(set) Undo"}},
        {"SetClass", [](SEditable& ed) { ed.top.SetSet().SetClass(CBioseq_set::eClass_pop_set); },
         {"BioseqSetClassSet(set) Do", "BioseqSetClassSet(set) Undo"}},
        {"SetLevel on a set without one", [](SEditable& ed) { ed.top.SetSet().SetLevel(3); },
         {"BioseqSetLevelSet(set) Do", "BioseqSetLevelReset(set) Undo"}},
        {"SetRelease",
         [](SEditable& ed) {
             std::string r("r1");
             ed.top.SetSet().SetRelease(r);
         },
         {"BioseqSetReleaseSet(set) Do", "BioseqSetReleaseReset(set) Undo"}},
        {"AddNewEntry at the front",
         [](SEditable& ed) {
             // The new entry takes index 0 and shifts the others, so its undo has to remove index
             // 0 again.
             CSeq_entry_EditHandle e = ed.top.SetSet().AddNewEntry(0);
             EXPECT_EQ(ed.top.GetSet().GetSeq_entry_Index(e), 0);
         },
         {"Attach(set,entry,0) Do", "Remove(set,entry,0) Undo"}},
        {"Remove a bioseq keeping its entry",
         [](SEditable& ed) {
             CBioseq_EditHandle prot = ed.Seq("lcl|prot");
             prot.Remove(CBioseq_EditHandle::eRemoveKeepEntry);
             // The emptied entry still counts as a member, so the set keeps its size of 2. The
             // next row removes the entry as well, which adds a second step to the log.
             EXPECT_EQ(ed.top.GetSet().GetCompleteBioseq_set()->GetSeq_set().size(), 2u);
         },
         {"Detach(entry,lcl|prot) Do", "Attach(entry,lcl|prot) Undo"}},
        {"Remove a bioseq with its entry",
         [](SEditable& ed) { ed.Seq("lcl|prot").Remove(); },
         {"Detach(entry,lcl|prot) Do", "Remove(set,entry,1) Do", "Attach(set,entry,1) Undo",
          "Attach(entry,lcl|prot) Undo"}},
        {"Remove an annotation",
         [](SEditable& ed) { FirstAnnot(ed.top).Remove(); },
         {"RemoveAnnot(entry,annot) Do", "AttachAnnot(entry,annot) Undo"}},
        {"AttachAnnot",
         [](SEditable& ed) {
             CRef<CSeq_annot> annot(new CSeq_annot);
             // Selects an empty feature table, since an annotation needs one of its data variants
             // to be complete.
             annot->SetData().SetFtable();
             ed.top.AttachAnnot(*annot);
         },
         {"AttachAnnot(entry,annot) Do", "RemoveAnnot(entry,annot) Undo"}},
        {"SetInst_Length", [](SEditable& ed) { ed.Seq("lcl|nuc").SetInst_Length(10); },
         {"SetInst_Length(gi|11) Do", "SetInst_Length(gi|11) Undo"}},
        {"SetInst_Topology where none was set",
         [](SEditable& ed) {
             ed.Seq("lcl|nuc").SetInst_Topology(CSeq_inst::eTopology_circular);
         },
         {"SetInst_Topology(gi|11) Do", "ResetInst_Topology(gi|11) Undo"}},
        {"SetInst_Seq_data",
         [](SEditable& ed) {
             CRef<CSeq_data> data(new CSeq_data);
             data->SetIupacna().Set("CCCCCC");
             CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
             nuc.SetInst_Seq_data(*data);
             std::string seq;
             // Reads through a sequence vector inside the transaction, to see that the new
             // residues are served and not the ones from before the edit.
             nuc.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac).GetSeqData(0, 6, seq);
             EXPECT_EQ(seq, "CCCCCC");
         },
         {"SetInst_Seq_data(gi|11) Do", "SetInst_Seq_data(gi|11) Undo"}},
        {"RemoveSeqdesc of a bioseq's only descriptor",
         [](SEditable& ed) {
             CBioseq_EditHandle nuc = ed.Seq("lcl|nuc");
             nuc.RemoveSeqdesc(*nuc.GetDescr().Get().front());
             // Taking out the last descriptor unsets the list altogether instead of leaving an
             // empty one, so the undo has to bring the list back too.
             EXPECT_FALSE(nuc.IsSetDescr());
         },
         {"RemoveSeqdesc(gi|11) Do", "AddSeqdesc(gi|11) Undo"}},
        {"ConvertSeqToSet",
         [](SEditable& ed) {
             CSeq_entry_EditHandle e(ed.Seq("lcl|prot").GetParentEntry());
             // One call made of five smaller edits: the Bioseq is detached, a set takes its place
             // and gets its class, a new entry is appended to it (index -1), and the Bioseq goes
             // in there. The rollback undoes the five one by one from the last to the first.
             CBioseq_set_EditHandle set = e.ConvertSeqToSet(CBioseq_set::eClass_parts);
             EXPECT_EQ(set.GetClass(), CBioseq_set::eClass_parts);
             EXPECT_EQ(e.GetSingleSubEntry().GetSeq(), ed.Seq("lcl|prot"));
         },
         {"Detach(entry,lcl|prot) Do", "Attach(entry,set) Do", "BioseqSetClassSet(set) Do",
          "Attach(set,entry,-1) Do", "Attach(entry,lcl|prot) Do",
          "Detach(entry,lcl|prot) Undo", "Remove(set,entry,-1) Undo",
          "BioseqSetClassReset(set) Undo", "Detach(entry,set) Undo",
          "Attach(entry,lcl|prot) Undo"}},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, so that no edit or report of one row reaches the next.
        SEditable ed;
        std::string before = ed.Text();
        // Take also empties the log, which drops whatever was reported during the setup.
        ed.saver->Take();
        {
            // Nothing commits this transaction, so leaving the block rolls the edit back.
            CScopeTransaction tr = ed.scope->GetTransaction();
            c.edit(ed);
            // an empty member entry cannot be written; it differs all the same
            std::string during;
            try {
                during = ed.Text();
            }
            catch (const CException&) {
                during = "unwritable";
            }
            // Makes sure the edit did something; otherwise the comparison after the rollback would
            // pass for an edit without effect.
            EXPECT_NE(during, before) << c.name;
        }
        EXPECT_EQ(ed.Text(), before) << c.name;
        std::vector<std::string> log = c.log;
        log.insert(log.begin(), "BeginTransaction");
        log.push_back("RollbackTransaction");
        EXPECT_EQ(ed.saver->Take(), log) << c.name;
    }
}

TEST(EntryEditHandle, NothingToDoRecordsNothing)
{
    SEditable ed;
    CSeq_entry_EditHandle prot(ed.Seq("lcl|prot").GetParentEntry());
    // The very object already in the list, so adding it again is declined.
    CRef<CSeqdesc> listed = ed.top.GetDescr().Get().front();
    ed.saver->Take();
    EXPECT_FALSE(ed.top.AddSeqdesc(*listed));
    // A new object with the same text as the listed title. It is not found, because descriptors
    // are matched by identity.
    EXPECT_FALSE(ed.top.RemoveSeqdesc(*Title("set")));
    // There is no descriptor list to reset on this entry, and no level on the set below.
    prot.ResetDescr();
    ed.top.SetSet().ResetLevel();
    // An empty log means that not even a BeginTransaction was reported: a call with nothing to do
    // must not open a transaction and leave it behind.
    EXPECT_TRUE(ed.saver->Take().empty());
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
}

TEST(EntryEditHandle, AddDescrUndoDropsTheAddedDescriptors)
{
    // Runs without a saver, so the undo is judged by the entry's content alone.
    SEditable ed(false);
    const CSeq_descr* list = &ed.top.GetDescr();
    {
        CScopeTransaction tr = ed.scope->GetTransaction();
        ed.top.AddDescr(*Descr("more"));
        EXPECT_EQ(Titles(ed.top), (std::vector<std::string>{"set", "more"}));
        // A second addition in the same transaction: the rollback has to take off both, back to
        // the single title "set".
        ed.top.AddDescr(*Descr("most"));
    }
    EXPECT_EQ(Titles(ed.top), (std::vector<std::string>{"set"}));
    // with no list before, the undo leaves none
    CSeq_entry_EditHandle prot(ed.Seq("lcl|prot").GetParentEntry());
    {
        CScopeTransaction tr = ed.scope->GetTransaction();
        prot.AddDescr(*Descr("p"));
    }
    // Titles could not tell an empty list from none, so the flag itself is checked.
    EXPECT_FALSE(prot.IsSetDescr());
    EXPECT_NE(list, nullptr);
}

TEST(EntryEditHandle, DirectDescrAccessOnlyWithoutTransactionOrSaver)
{
    const char* entry_message = "TDescr& CSeq_entry_EditHandle::SetDescr(): method can not "
        "be called if a transaction is required";
    const char* set_message = "TDescr& CBioseq_set_EditHandle::SetDescr(): method can not "
        "be called if a transaction is required";
    {
        // With a saver attached the refusal comes even without an open transaction. A plain
        // reference would let the caller change the list with no report and no undo.
        SEditable ed;
        ExpectError([&] { ed.top.SetDescr(); }, CObjMgrException::eTransaction, entry_message);
        ExpectError([&] { ed.top.SetSet().SetDescr(); }, CObjMgrException::eTransaction,
                    set_message);
        ExpectError([&] { ed.Seq("lcl|nuc").SetDescr(); }, CObjMgrException::eTransaction,
                    "TDescr& CBioseq_EditHandle::SetDescr(): method can not be called if a "
                    "transaction is required");
    }
    // Now without a saver: the open transaction alone is enough for the refusal.
    SEditable ed(false);
    {
        CScopeTransaction tr = ed.scope->GetTransaction();
        ExpectError([&] { ed.top.SetDescr(); }, CObjMgrException::eTransaction, entry_message);
        ExpectError([&] { ed.top.SetSet().SetDescr(); }, CObjMgrException::eTransaction,
                    set_message);
    }
    // With neither a saver nor a transaction the call hands out the live list, and what is pushed
    // there shows up in the entry directly.
    ed.top.SetDescr().Set().push_back(Title("direct"));
    EXPECT_EQ(Titles(ed.top), (std::vector<std::string>{"set", "direct"}));
}

TEST(EntryEditHandle, SourceThatIsTheTargetIsRefused)
{
    SEditable ed(false);
    // The three refusals must come before anything is moved; taking from oneself could otherwise
    // lose or double the content.
    std::string before = ed.Text();
    ExpectError([&] { ed.top.TakeAllDescr(ed.top); }, CObjMgrException::eModifyDataError,
                "CSeq_entry_EditHandle::TakeAllDescr: the source is the target");
    // The getter gives a const list while AddDescr wants a modifiable one, so the cast is needed
    // to pass the entry its own list.
    ExpectError([&] { ed.top.AddDescr(const_cast<CSeq_descr&>(ed.top.GetDescr())); },
                CObjMgrException::eModifyDataError,
                "CSeq_entry_EditHandle::AddDescr: the source is the entry's own list");
    ExpectError([&] { ed.top.TakeAllAnnots(ed.top); }, CObjMgrException::eModifyDataError,
                "CSeq_entry_EditHandle::TakeAllAnnots: the source is the target");
    EXPECT_EQ(ed.Text(), before);
}

TEST(EntryEditHandle, MovesBetweenEntries)
{
    SEditable ed(false);
    CSeq_entry_EditHandle nuc(ed.Seq("lcl|nuc").GetParentEntry());
    CSeq_entry_EditHandle prot(ed.Seq("lcl|prot").GetParentEntry());
    // descriptors follow the target's own
    nuc.TakeAllDescr(ed.top);
    // The moved title comes after the one already there, and the source ends up without a list.
    EXPECT_EQ(Titles(nuc), (std::vector<std::string>{"nuc", "set"}));
    EXPECT_FALSE(ed.top.IsSetDescr());
    // an annotation moves, its handle stays the same one
    CSeq_annot_EditHandle annot = FirstAnnot(ed.top);
    // Equal handles mean that the annotation itself was moved and not copied, so a handle obtained
    // earlier now reports the new parent.
    EXPECT_EQ(prot.TakeAnnot(annot), annot);
    EXPECT_EQ(annot.GetParentEntry(), prot);
    // a bioseq taken leaves its entry in place, empty
    CBioseq_EditHandle p = ed.Seq("lcl|prot");
    CBioseq_EditHandle taken = ed.top.TakeBioseq(p, 0);
    EXPECT_EQ(taken, p);
    EXPECT_EQ(prot.Which(), CSeq_entry::e_not_set);
    EXPECT_TRUE(prot);
    // Two members before, plus the entry created at index 0 for the Bioseq. The old entry stays in
    // the set although it is empty.
    EXPECT_EQ(ed.top.GetSet().GetCompleteBioseq_set()->GetSeq_set().size(), 3u);
    // The handle p follows the Bioseq, so its parent is now the new entry and no longer prot.
    EXPECT_EQ(ed.top.GetSet().GetSeq_entry_Index(p.GetParentEntry()), 0);
}

TEST(EntryEditHandle, ShapeChangesAndTheirRefusals)
{
    SEditable ed(false);
    CSeq_entry_EditHandle nuc(ed.Seq("lcl|nuc").GetParentEntry());
    ExpectError([&] { ed.top.ConvertSeqToSet(); }, CObjMgrException::eModifyDataError,
                "CSeq_entry_EditHandle::ConvertSeqToSet: Seq-entry is not in 'seq' state");
    // a set of one bioseq becomes the bioseq, with both levels' descriptors
    CBioseq_set_EditHandle wrapped = nuc.ConvertSeqToSet();
    // No class was passed, so none is set, in contrast to the conversion with eClass_parts above.
    EXPECT_FALSE(wrapped.IsSetClass());
    CBioseq_EditHandle seq = nuc.ConvertSetToSeq();
    EXPECT_EQ(seq, ed.Seq("lcl|nuc"));
    EXPECT_EQ(nuc.GetSeq(), seq);
    // The title must appear once after the round trip through the set, neither lost nor doubled.
    EXPECT_EQ(Titles(nuc), (std::vector<std::string>{"nuc"}));

    CSeq_entry_EditHandle prot(ed.Seq("lcl|prot").GetParentEntry());
    // Puts an inner entry below prot, whose content is then varied: emptied, it blocks the
    // collapse; filled with a set, it blocks the conversion to a Bioseq but allows the collapse.
    prot.ConvertSeqToSet();
    CSeq_entry_EditHandle inner = prot.GetSingleSubEntry();
    inner.SelectNone();
    ExpectError([&] { prot.CollapseSet(); }, CObjMgrException::eModifyDataError,
                "CSeq_entry_EditHandle::CollapseSet: sub entry should be non-empty");
    inner.SelectSet(CBioseq_set::eClass_not_set);
    ExpectError([&] { prot.ConvertSetToSeq(); }, CObjMgrException::eModifyDataError,
                "CSeq_entry_EditHandle::ConvertSetToSeq: sub entry should contain Bioseq");
    // Taken before the collapse, to show that the inner set itself moves up into prot and its
    // handle stays valid.
    CBioseq_set_Handle inner_set = inner.GetSet();
    prot.CollapseSet();
    EXPECT_EQ(prot.GetSet(), inner_set);
}

TEST(EntryEditHandle, SecondAnnotRemovalIsRefused)
{
    SEditable ed(false);
    CSeq_annot_EditHandle annot = FirstAnnot(ed.top);
    annot.Remove();
    // The text after the first removal is the reference: the second call must leave it as it is.
    std::string after = ed.Text();
    ExpectError([&] { annot.Remove(); }, CObjMgrException::eInvalidHandle,
                "CSeq_annot_EditHandle::Remove: annotation is removed already");
    EXPECT_EQ(ed.Text(), after);
    // A refused call must not leave a transaction open behind its exception.
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
}
