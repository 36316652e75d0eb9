/*
 * Turns edit-saver callbacks into lines of text in m_Log, built from the operation's name, mostly
 * the names of the handles involved, and the word Do or Undo. Macros generate the overrides that
 * log a single handle, and the others are written out. A test runs an edit, calls Take and
 * compares the lines with literal strings, so a change of wording here breaks those comparisons.
 * The log has no lock, so edits and Take must not overlap between threads.
 */
#ifndef OBJMGR_TEST___RECORDING_SAVER__HPP
#define OBJMGR_TEST___RECORDING_SAVER__HPP

// An edit saver that logs every call with its arguments and mode, so that
// tests compare the log with the sequence of reports they expect.

#include <objmgr/edit_saver.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/impl/bioseq_info.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

// Handles are turned into text while the call runs and none is stored, so the recorder itself
// keeps no entry or annotation alive and its lines stay readable after a rollback.
class CRecordingSaver : public IEditSaver
{
public:
    // Lines stand in call order. Reading the vector directly leaves them in place, while Take
    // removes them.
    std::vector<std::string> m_Log;

    std::vector<std::string> Take(void)
    {
        // Swapping with an empty local leaves m_Log empty, so a second Take returns just what was
        // logged in between. Tests also use this to drop the lines their setup produced.
        std::vector<std::string> ret;
        ret.swap(m_Log);
        return ret;
    }

    // Two outcomes only: a mode other than eDo is written as Undo.
    static std::string Mode(ECallMode mode) { return mode == eDo ? "Do" : "Undo"; }
    // a bioseq is named by its first id as the bioseq record lists it; a
    // removed bioseq still has its record
    static std::string Name(const CBioseq_Handle& h)
    {
        // A handle without scope info is written as "-" here, before x_GetInfo is asked for a
        // record.
        if (!h.x_HasScopeInfo()) {
            return "-";
        }
        // The list is read at the moment of the call, so the name follows edits to the ids. A
        // record listing two ids is named by the first of them, and one with an empty list becomes
        // "noid".
        const auto& ids = h.x_GetInfo().GetId();
        return ids.empty() ? "noid" : ids.front().AsString();
    }
    // The || binds tighter than ?:, so a removed handle counts as named just like a valid one. A
    // report about an object already taken out therefore still says "set", and "-" is left for a
    // handle that is neither. The entry and annotation versions follow the same rule.
    static std::string Name(const CBioseq_set_Handle& h) { return h.IsRemoved() || h ? "set" : "-"; }
    static std::string Name(const CSeq_entry_Handle& h) { return h.IsRemoved() || h ? "entry" : "-"; }
    static std::string Name(const CSeq_annot_Handle& h) { return h.IsRemoved() || h ? "annot" : "-"; }

    // Puts one space between the call text and the mode, as in "RemoveFeat Undo". Expected strings
    // in tests must match this spacing.
    void x_Log(const std::string& what, ECallMode mode) { m_Log.push_back(what + " " + Mode(mode)); }

    // Transaction calls have no mode, so these three bypass x_Log and leave bare names. An edit
    // that is rolled back reads BeginTransaction, the Do lines, the Undo lines,
    // RollbackTransaction.
    void BeginTransaction(void) override { m_Log.push_back("BeginTransaction"); }
    void CommitTransaction(void) override { m_Log.push_back("CommitTransaction"); }
    void RollbackTransaction(void) override { m_Log.push_back("RollbackTransaction"); }

// Defines a bioseq and a set overload at once. #Op makes a literal of the name, which joins with
// "(" before the std::string is added, so AddSeqdesc on a set gives "AddSeqdesc(set) Do". Arg is a
// bare type: the parameter stays unnamed and the new value does not reach the log.
#define VORN_LOG_SEQ(Op, Arg)                                               \
    void Op(const CBioseq_Handle& h, Arg, ECallMode m) override             \
    { x_Log(#Op "(" + Name(h) + ")", m); }                                  \
    void Op(const CBioseq_set_Handle& h, Arg, ECallMode m) override         \
    { x_Log(#Op "(" + Name(h) + ")", m); }
// The forms ending in 0 are for callbacks that receive no value besides the handle and the mode.
#define VORN_LOG_SEQ0(Op)                                                   \
    void Op(const CBioseq_Handle& h, ECallMode m) override                  \
    { x_Log(#Op "(" + Name(h) + ")", m); }                                  \
    void Op(const CBioseq_set_Handle& h, ECallMode m) override              \
    { x_Log(#Op "(" + Name(h) + ")", m); }
// One overload only, for operations on sequence instance data, which a set does not have.
#define VORN_LOG_BIOSEQ(Op, Arg)                                            \
    void Op(const CBioseq_Handle& h, Arg, ECallMode m) override             \
    { x_Log(#Op "(" + Name(h) + ")", m); }
#define VORN_LOG_BIOSEQ0(Op)                                                \
    void Op(const CBioseq_Handle& h, ECallMode m) override                  \
    { x_Log(#Op "(" + Name(h) + ")", m); }
// The set's name is a fixed word, so these lines cannot tell one set from another.
#define VORN_LOG_SET(Op, Arg)                                               \
    void Op(const CBioseq_set_Handle& h, Arg, ECallMode m) override         \
    { x_Log(#Op "(" + Name(h) + ")", m); }
#define VORN_LOG_SET0(Op)                                                   \
    void Op(const CBioseq_set_Handle& h, ECallMode m) override              \
    { x_Log(#Op "(" + Name(h) + ")", m); }

    // Each use expands to whole override definitions. Because of override, a type that differs
    // from the interface's signature stops the build instead of creating an unrelated overload.
    VORN_LOG_SEQ(AddSeq_descr, const CSeq_descr&)
    VORN_LOG_SEQ(SetDescr, const CSeq_descr&)
    VORN_LOG_SEQ0(ResetDescr)
    VORN_LOG_SEQ(AddSeqdesc, const CSeqdesc&)
    VORN_LOG_SEQ(RemoveSeqdesc, const CSeqdesc&)
    VORN_LOG_BIOSEQ(SetInst, const CSeq_inst&)
    VORN_LOG_BIOSEQ(SetInst_Repr, CSeq_inst::TRepr)
    VORN_LOG_BIOSEQ(SetInst_Mol, CSeq_inst::TMol)
    VORN_LOG_BIOSEQ(SetInst_Length, TSeqPos)
    VORN_LOG_BIOSEQ(SetInst_Fuzz, const CInt_fuzz&)
    VORN_LOG_BIOSEQ(SetInst_Topology, CSeq_inst::TTopology)
    VORN_LOG_BIOSEQ(SetInst_Strand, CSeq_inst::TStrand)
    VORN_LOG_BIOSEQ(SetInst_Ext, const CSeq_ext&)
    VORN_LOG_BIOSEQ(SetInst_Hist, const CSeq_hist&)
    VORN_LOG_BIOSEQ(SetInst_Seq_data, const CSeq_data&)
    VORN_LOG_BIOSEQ0(ResetInst)
    VORN_LOG_BIOSEQ0(ResetInst_Repr)
    VORN_LOG_BIOSEQ0(ResetInst_Mol)
    VORN_LOG_BIOSEQ0(ResetInst_Length)
    VORN_LOG_BIOSEQ0(ResetInst_Fuzz)
    VORN_LOG_BIOSEQ0(ResetInst_Topology)
    VORN_LOG_BIOSEQ0(ResetInst_Strand)
    VORN_LOG_BIOSEQ0(ResetInst_Ext)
    VORN_LOG_BIOSEQ0(ResetInst_Hist)
    VORN_LOG_BIOSEQ0(ResetInst_Seq_data)
    VORN_LOG_SET(BioseqSetIdSet, const CObject_id&)
    VORN_LOG_SET(BioseqSetCollSet, const CDbtag&)
    VORN_LOG_SET(BioseqSetLevelSet, int)
    VORN_LOG_SET(BioseqSetClassSet, int)
    VORN_LOG_SET(BioseqSetReleaseSet, const std::string&)
    VORN_LOG_SET(BioseqSetDateSet, const CDate&)
    VORN_LOG_SET0(BioseqSetIdReset)
    VORN_LOG_SET0(BioseqSetCollReset)
    VORN_LOG_SET0(BioseqSetLevelReset)
    VORN_LOG_SET0(BioseqSetClassReset)
    VORN_LOG_SET0(BioseqSetReleaseReset)
    VORN_LOG_SET0(BioseqSetDateReset)

#undef VORN_LOG_SEQ
#undef VORN_LOG_SEQ0
#undef VORN_LOG_BIOSEQ
#undef VORN_LOG_BIOSEQ0
#undef VORN_LOG_SET
#undef VORN_LOG_SET0

    void AddId(const CBioseq_Handle& h, const CSeq_id_Handle& id, ECallMode m) override
    { x_Log("AddId(" + Name(h) + "," + id.AsString() + ")", m); }
    // The id is logged as passed, but the bioseq's name comes from its record as it stands during
    // the call. When the first id is the one concerned, the name depends on whether the record has
    // already changed.
    void RemoveId(const CBioseq_Handle& h, const CSeq_id_Handle& id, ECallMode m) override
    { x_Log("RemoveId(" + Name(h) + "," + id.AsString() + ")", m); }
    // Only the id list is logged; the bioseq is not named.
    void ResetIds(const CBioseq_Handle&, const TIds& ids, ECallMode m) override
    {
        std::string text;
        for (const auto& id : ids) {
            // The text is empty just before the first id, so commas fall between ids: a and b give
            // "ResetIds(a,b)", and an empty list gives "ResetIds()".
            text += (text.empty() ? "" : ",") + id.AsString();
        }
        x_Log("ResetIds(" + text + ")", m);
    }

    // The object id is left out of the line. A set attached to an entry reads "Attach(entry,set)
    // Do", while a bioseq shows its first id in the second place.
    void Attach(const CBioObjectId&, const CSeq_entry_Handle& e, const CBioseq_Handle& s,
                ECallMode m) override
    { x_Log("Attach(" + Name(e) + "," + Name(s) + ")", m); }
    void Attach(const CBioObjectId&, const CSeq_entry_Handle& e, const CBioseq_set_Handle& s,
                ECallMode m) override
    { x_Log("Attach(" + Name(e) + "," + Name(s) + ")", m); }
    void Detach(const CSeq_entry_Handle& e, const CBioseq_Handle& s, ECallMode m) override
    { x_Log("Detach(" + Name(e) + "," + Name(s) + ")", m); }
    void Detach(const CSeq_entry_Handle& e, const CBioseq_set_Handle& s, ECallMode m) override
    { x_Log("Detach(" + Name(e) + "," + Name(s) + ")", m); }
    void AttachAnnot(const CSeq_entry_Handle& e, const CSeq_annot_Handle& a,
                     ECallMode m) override
    { x_Log("AttachAnnot(" + Name(e) + "," + Name(a) + ")", m); }
    void RemoveAnnot(const CSeq_entry_Handle& e, const CSeq_annot_Handle& a,
                     ECallMode m) override
    { x_Log("RemoveAnnot(" + Name(e) + "," + Name(a) + ")", m); }
    // The index is printed as received, a negative one included, so a test can check the exact
    // position passed for both Attach and Remove.
    void Attach(const CBioseq_set_Handle& p, const CSeq_entry_Handle& e, int index,
                ECallMode m) override
    { x_Log("Attach(" + Name(p) + "," + Name(e) + "," + std::to_string(index) + ")", m); }
    void Remove(const CBioseq_set_Handle& p, const CSeq_entry_Handle& e, int index,
                ECallMode m) override
    { x_Log("Remove(" + Name(p) + "," + Name(e) + "," + std::to_string(index) + ")", m); }

    // From here on the lines hold no handle and no object. They prove which operation was
    // reported, in what order and mode, but not which feature, alignment or graph it touched.
    void ReplaceFeat(const CSeq_feat_Handle&, const CSeq_feat&, ECallMode m) override
    { x_Log("ReplaceFeat", m); }
    void ReplaceAlign(const CSeq_align_Handle&, const CSeq_align&, ECallMode m) override
    { x_Log("ReplaceAlign", m); }
    void ReplaceGraph(const CSeq_graph_Handle&, const CSeq_graph&, ECallMode m) override
    { x_Log("ReplaceGraph", m); }
    void AddFeat(const CSeq_annot_Handle&, const CSeq_feat&, ECallMode m) override
    { x_Log("AddFeat", m); }
    void AddAlign(const CSeq_annot_Handle&, const CSeq_align&, ECallMode m) override
    { x_Log("AddAlign", m); }
    void AddGraph(const CSeq_annot_Handle&, const CSeq_graph&, ECallMode m) override
    { x_Log("AddGraph", m); }
    void RemoveFeat(const CSeq_annot_Handle&, const CSeq_feat&, ECallMode m) override
    { x_Log("RemoveFeat", m); }
    void RemoveAlign(const CSeq_annot_Handle&, const CSeq_align&, ECallMode m) override
    { x_Log("RemoveAlign", m); }
    void RemoveGraph(const CSeq_annot_Handle&, const CSeq_graph&, ECallMode m) override
    { x_Log("RemoveGraph", m); }

    void RemoveTSE(const CTSE_Handle&, ECallMode m) override { x_Log("RemoveTSE", m); }
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
