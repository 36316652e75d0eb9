// Features, alignments and graphs of an editable annotation: adds, moves,
// removals and replacements with their rollbacks and reports.

#include "edit_fixture.hpp"

#include <objmgr/scope_transaction.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/seq_align_handle.hpp>
#include <objmgr/seq_graph_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqres/Real_graph.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/general/Object_id.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Takes the first annotation found on the entry itself, without descending into child entries. The
// iterator is not checked, so the entry must have one. In these tests it is a feature table whose
// feature 0 is the region "r".
CSeq_annot_EditHandle FirstAnnot(const CSeq_entry_Handle& h)
{
    return CSeq_annot_CI(h, CSeq_annot_CI::eSearchEntryOnly)->GetEditHandle();
}

// Builds a minimal feature. The region name is what the tests use to tell features apart, and the
// location is the whole of the local sequence "nuc" that the fixture holds.
CRef<CSeq_feat> Region(const std::string& name)
{
    CRef<CSeq_feat> feat(new CSeq_feat);
    feat->SetData().SetRegion(name);
    feat->SetLocation().SetWhole().SetLocal().SetStr("nuc");
    return feat;
}

// Builds a graph with a single point: Numval 1 agrees with the one value pushed, and 0.5 lies
// between the minimum 0 and the maximum 1.
CRef<CSeq_graph> Graph(void)
{
    CRef<CSeq_graph> graph(new CSeq_graph);
    graph->SetLoc().SetWhole().SetLocal().SetStr("nuc");
    graph->SetNumval(1);
    graph->SetGraph().SetReal().SetMax(1);
    graph->SetGraph().SetReal().SetMin(0);
    graph->SetGraph().SetReal().SetAxis(0);
    graph->SetGraph().SetReal().SetValues().push_back(0.5);
    return graph;
}

CRef<CSeq_align> Align(void)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    // Called for its effect: it selects the segment kind and leaves the list empty.
    align->SetSegs().SetDisc();
    return align;
}

// a new empty annotation on the top entry
CSeq_annot_EditHandle NewAnnot(SEditable& ed)
{
    // No data is set, so the annotation has no kind yet. The first object added decides it, after
    // which objects of another kind are refused.
    CRef<CSeq_annot> annot(new CSeq_annot);
    return ed.top.AttachAnnot(*annot);
}

// The template argument names the exception type to catch; one of an unrelated type leaves the
// helper and fails the test. The message must match in full. A call that does not throw is
// recorded as a failure, and the test goes on.
template<class TException = CObjMgrException>
void ExpectError(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << message;
    }
    catch (const TException& e) {
        EXPECT_EQ(e.GetMsg(), message);
    }
}

} // namespace

TEST(AnnotEditHandle, FeatureEditsRollBackWithReports)
{
    // The log of a case lists just the reports between the start and the rollback; the loop adds
    // those two. Undo lines mirror the Do lines in reverse order.
    struct SCase {
        const char* name;
        std::function<void(SEditable&)> edit;
        std::vector<std::string> log;
    } cases[] = {
        {"AddFeat", [](SEditable& ed) { FirstAnnot(ed.top).AddFeat(*Region("new")); },
         {"AddFeat Do", "RemoveFeat Undo"}},
        {"Remove",
         [](SEditable& ed) { CSeq_feat_EditHandle(FirstAnnot(ed.top), 0).Remove(); },
         {"RemoveFeat Do", "AddFeat Undo"}},
        {"Replace",
         [](SEditable& ed) { CSeq_feat_EditHandle(FirstAnnot(ed.top), 0).Replace(*Region("x")); },
         {"ReplaceFeat Do", "ReplaceFeat Undo"}},
        {"Replace a removed feature",
         [](SEditable& ed) {
             CSeq_feat_EditHandle feat(FirstAnnot(ed.top), 0);
             feat.Remove();
             // Filling an emptied slot is reported as AddFeat, not ReplaceFeat. The rollback
             // therefore first removes "back" and then adds the original feature again.
             feat.Replace(*Region("back"));
             EXPECT_FALSE(feat.IsRemoved());
         },
         {"RemoveFeat Do", "AddFeat Do", "RemoveFeat Undo", "AddFeat Undo"}},
        {"AddGraph to a new annotation",
         [](SEditable& ed) {
             // The annotation is created in the same transaction, so the rollback has to take out
             // the graph before the annotation that holds it.
             CSeq_graph_Handle g = NewAnnot(ed).AddGraph(*Graph());
             EXPECT_EQ(g.x_GetIndex(), 0);
             EXPECT_TRUE(g.GetAnnot().IsGraph());
         },
         {"AttachAnnot(entry,annot) Do", "AddGraph Do", "RemoveGraph Undo",
          "RemoveAnnot(entry,annot) Undo"}},
    };
    for (const auto& c : cases) {
        // Each case starts from its own fixture, so one case's edits cannot affect the next.
        SEditable ed;
        std::string before = ed.Text();
        // Drops whatever the setup logged, so that the comparison below starts at
        // BeginTransaction.
        ed.saver->Take();
        {
            // Nothing commits, so the end of this block destroys the transaction and rolls the
            // edit back. The text and the log have to be compared after that point.
            CScopeTransaction tr = ed.scope->GetTransaction();
            c.edit(ed);
        }
        EXPECT_EQ(ed.Text(), before) << c.name;
        std::vector<std::string> log = c.log;
        log.insert(log.begin(), "BeginTransaction");
        log.push_back("RollbackTransaction");
        EXPECT_EQ(ed.saver->Take(), log) << c.name;
    }
}

TEST(AnnotEditHandle, ReadHandleEditsThroughItsEditHandle)
{
    SEditable ed(false);
    CSeq_feat_Handle read = *CSeq_annot_ftable_CI(FirstAnnot(ed.top));
    read.Replace(*Region("new"));
    // The handle was taken before the edit, yet it shows the new data: it refers to a slot in the
    // annotation, not to a snapshot.
    EXPECT_EQ(read.GetData().GetRegion(), "new");
    read.Remove();
    EXPECT_TRUE(read.IsRemoved());
    // The table holds one feature, so once that is removed the iterator has nothing to visit.
    EXPECT_FALSE(CSeq_annot_ftable_CI(FirstAnnot(ed.top)));
    // the same slot is filled again
    read.Replace(*Region("back"));
    EXPECT_FALSE(read.IsRemoved());
    EXPECT_EQ(read.GetData().GetRegion(), "back");

    // a feature of an entry that is not being edited is left alone
    CScope plain(*ed.loader.om);
    // A second scope on the same loader sees the entry as loaded, outside the edits made through
    // the fixture's scope.
    plain.AddDataLoader(ed.loader.loader->GetName());
    CSeq_entry_Handle entry = plain.GetBioseqHandle(Id("lcl|nuc")).GetTopLevelEntry();
    CSeq_feat_Handle loaded =
        *CSeq_annot_ftable_CI(*CSeq_annot_CI(entry, CSeq_annot_CI::eSearchEntryOnly));
    ExpectError([&] { loaded.Remove(); }, "object is not in editing mode");
    ExpectError([&] { loaded.Replace(*Region("x")); }, "object is not in editing mode");
    // Both refusals must come before a change is made: the feature still reads "r" here, while the
    // edited entry's feature reads "back".
    EXPECT_FALSE(loaded.IsRemoved());
    EXPECT_EQ(loaded.GetData().GetRegion(), "r");
}

TEST(AnnotEditHandle, RemovedRecordsKeepTheirIndex)
{
    SEditable ed(false);
    CSeq_annot_EditHandle annot = NewAnnot(ed);
    CSeq_align_Handle first = annot.AddAlign(*Align());
    {
        CScopeTransaction tr = ed.scope->GetTransaction();
        // The first alignment has index 0 and this one gets 1. The end of the block rolls it back.
        CSeq_align_Handle second = annot.AddAlign(*Align());
        EXPECT_EQ(second.x_GetIndex(), 1);
    }
    // Slot 1 outlasts the rollback as a removed record, so a handle to it can be made and asked
    // for its state, though not for its data.
    CSeq_align_Handle gone(annot, 1);
    EXPECT_TRUE(gone.IsRemoved());
    ExpectError([&] { gone.GetSeq_align(); }, "CSeq_align_Handle: removed");
    // The freed index is not given out again: with 0 in use and 1 removed, the next alignment gets
    // 2. Old handles thus never point at a different object.
    EXPECT_EQ(annot.AddAlign(*Align()).x_GetIndex(), 2);
    // an index the annotation never gave is refused, not read
    CSeq_graph_Handle wild(annot, 99);
    // Making the handle did not fail; the index is checked when the handle is used.
    ExpectError([&] { wild.IsRemoved(); },
                "CSeq_annot_Info: annotation object index 99 out of range");
    ExpectError([&] { wild.Remove(); },
                "CSeq_annot_Info: annotation object index 99 out of range");
    // The alignments have fixed the annotation's kind, so a feature is refused.
    ExpectError([&] { annot.AddFeat(*Region("r")); },
                "Cannot add Seq-feat: Seq-annot is not ftable");
    // Refused edits must not leave a transaction open behind them.
    EXPECT_FALSE(ed.Impl().IsTransactionActive());
    EXPECT_TRUE(first);
}

TEST(AnnotEditHandle, TakesMoveTheSameObject)
{
    SEditable ed(false);
    CSeq_annot_EditHandle a = NewAnnot(ed);
    CSeq_annot_EditHandle b = NewAnnot(ed);
    CRef<CSeq_graph> graph = Graph();
    CSeq_graph_Handle g = a.AddGraph(*graph);
    CSeq_graph_Handle moved = b.TakeGraph(g);
    // Pointers are compared, not contents: the graph given to AddGraph is stored as it is, and a
    // take hands on that same object.
    EXPECT_EQ(moved.GetSeq_graph().GetPointer(), graph.GetPointer());
    EXPECT_TRUE(g.IsRemoved());
    // into a feature table the add fails and the source keeps its graph
    CSeq_graph_Handle back = a.TakeGraph(moved);
    // The graph is in the first annotation again, the source for the failing take below.
    EXPECT_FALSE(back.IsRemoved());
    ExpectError([&] { FirstAnnot(ed.top).TakeGraph(back); },
                "Cannot add Seq-graph: Seq-annot is not graph");
    // The refusal must not cost the source its graph: the handle is still live and refers to the
    // same object.
    EXPECT_FALSE(back.IsRemoved());
    EXPECT_EQ(back.GetSeq_graph().GetPointer(), graph.GetPointer());
}

TEST(AnnotEditHandle, TakeAllAnnots)
{
    SEditable ed(false);
    CSeq_annot_EditHandle src = FirstAnnot(ed.top);
    src.AddFeat(*Region("second"));
    src.AddFeat(*Region("third"));
    // Leaves a gap: slot 0 is "r", slot 1 is removed and slot 2 is "third".
    CSeq_feat_EditHandle(src, 1).Remove();
    CRef<CSeq_annot> table(new CSeq_annot);
    // Selecting the feature table gives the empty target a kind, which the take needs to match the
    // source's.
    table->SetData().SetFtable();
    CSeq_annot_EditHandle dst = ed.top.AttachAnnot(*table);
    dst.TakeAllAnnots(src);
    std::vector<std::string> names;
    for (CSeq_annot_ftable_CI it(dst); it; ++it) {
        names.push_back(it->GetData().GetRegion());
    }
    // The gap is not carried over; the two live features arrive in their old order.
    EXPECT_EQ(names, (std::vector<std::string>{"r", "third"}));
    EXPECT_FALSE(CSeq_annot_ftable_CI(src));
    // The fresh annotation has no kind, which counts as different from a feature table. This
    // refusal uses another exception type, hence the template argument.
    ExpectError<CAnnotException>([&] { NewAnnot(ed).TakeAllAnnots(dst); },
                                 "different Seq-annot types");
    // Taking from itself is refused up front, not treated as having no effect.
    ExpectError([&] { dst.TakeAllAnnots(dst); },
                "CSeq_annot_EditHandle::TakeAllAnnots: the source is the target");
}

TEST(AnnotEditHandle, FeatureChangesInPlace)
{
    SEditable ed(false);
    CSeq_feat_EditHandle feat(FirstAnnot(ed.top), 0);
    feat.AddQualifier("note", "n1");
    feat.AddDbxref("db", 7);
    feat.AddExceptText("a");
    feat.AddExceptText("b");
    // The text has gathered both "a" and "b"; removing "a" must leave exactly "b", with no
    // separator behind.
    feat.RemoveExceptText("a");
    feat.SetGeneXref().SetLocus("g");
    feat.SetFeatId(5);
    // The feature is fetched once, after all the changes, and each value is read from that one
    // object.
    CConstRef<CSeq_feat> f = feat.GetSeq_feat();
    EXPECT_EQ(f->GetQual().front()->GetVal(), "n1");
    EXPECT_EQ(f->GetExcept_text(), "b");
    EXPECT_EQ(f->GetGeneXref()->GetLocus(), "g");
    EXPECT_EQ(f->GetId().GetLocal().GetId(), 5);
    // the loader's own entry keeps its feature as it was
    EXPECT_EQ(AsText(*ed.loader.loader->GetDataSource()->GetTSE_LoadLock(
                  CTestDataLoader::BlobKey(1))->GetCompleteSeq_entry()), ed.loaded_text);
    ExpectError<CAnnotException>([&] { feat.RemoveFeatXref("none"); },
                                 "CSeq_feat_EditHandle::RemoveFeatId: Feat-id not found");
    // a removed feature is no stored feature to change
    feat.Remove();
    // The handle still exists after Remove, but there is no live feature behind it. Changes in
    // place are refused here, unlike Replace, which may fill the slot again.
    ExpectError([&] { feat.AddQualifier("note", "n2"); },
                "CSeq_feat_EditHandle::AddQualifier: not plain Seq-feat");
    ExpectError([&] { feat.AddFeatId(6); },
                "CSeq_feat_EditHandle::AddFeatId: not plain Seq-feat");
    ExpectError([&] { feat.Update(); },
                "CSeq_feat_Handle::Update: handle is SNP table or Seq-table");
}

TEST(AnnotEditHandle, ReorderFtable)
{
    SEditable ed(false);
    CSeq_annot_EditHandle annot = FirstAnnot(ed.top);
    annot.AddFeat(*Region("second"));
    annot.AddFeat(*Region("third"));
    // A second feature table supplies a feature that does not belong to the annotation being
    // reordered.
    CRef<CSeq_annot> other_data(new CSeq_annot);
    other_data->SetData().SetFtable();
    CSeq_annot_EditHandle other = ed.top.AttachAnnot(*other_data);
    CSeq_feat_EditHandle foreign = other.AddFeat(*Region("foreign"));
    // Reads the order of the table in the complete annotation, which is what reordering changes.
    // Handles made from an index do not follow that order.
    auto names = [&] {
        std::vector<std::string> ret;
        for (const auto& f : annot.GetCompleteSeq_annot()->GetData().GetFtable()) {
            ret.push_back(f->GetData().GetRegion());
        }
        return ret;
    };
    // The table starts as r, second, third with indexes 0, 1, 2. The unlisted "second" moves to
    // the front, the listed 2 and 0 follow in the order given, and the foreign feature is ignored:
    // second, third, r.
    annot.ReorderFtable({CSeq_feat_Handle(annot, 2), foreign, CSeq_feat_Handle(annot, 0)});
    EXPECT_EQ(names(), (std::vector<std::string>{"second", "third", "r"}));
    // the indexes stay with their features
    EXPECT_EQ(CSeq_feat_Handle(annot, 0).GetData().GetRegion(), "r");
    // With an empty list every feature is unlisted, so the order stays as it was.
    annot.ReorderFtable(std::vector<CSeq_feat_Handle>());
    EXPECT_EQ(names(), (std::vector<std::string>{"second", "third", "r"}));
    // The kind is checked even when the list is empty, so an annotation without data is refused.
    ExpectError([&] { NewAnnot(ed).ReorderFtable(std::vector<CSeq_feat_Handle>()); },
                "ReorderFtable: Seq-annot annot is not ftable");
}
