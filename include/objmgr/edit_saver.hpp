/*
 * Declares the calls by which edits of an entry reach whoever stores its data. An implementation
 * receives one call per operation, with a handle that names the edited object, then the value or
 * position involved, and last the mode that separates doing from undoing. Three further calls mark
 * the start and the two possible ends of a transaction. The operations run from single sequences
 * through sets and the entry tree down to features, alignments and graphs, and all are pure
 * virtual, so a concrete saver must answer each one.
 */
#ifndef OBJMGR___EDIT_SAVER__HPP
#define OBJMGR___EDIT_SAVER__HPP

/// @file edit_saver.hpp
/// The interface through which edits of an entry are reported to the party
/// that stores the entry's data.

#include <corelib/vornobj.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objmgr/impl/bio_object_id.hpp>
#include <objects/seq/seq_id_handle.hpp>

#include <set>
#include <string>

namespace vorn {
namespace objects {

// Declarations are enough because these classes appear here only as references; an implementation
// must include their headers. CSeq_inst is included in full above because its nested types are
// used.
class CBioseq_Handle;
class CBioseq_set_Handle;
class CSeq_entry_Handle;
class CSeq_annot_Handle;
class CSeq_feat_Handle;
class CSeq_align_Handle;
class CSeq_graph_Handle;
class CTSE_Handle;
class CSeq_descr;
class CSeqdesc;
class CObject_id;
class CDbtag;
class CDate;
class CInt_fuzz;
class CSeq_ext;
class CSeq_hist;
class CSeq_data;
class CSeq_feat;
class CSeq_align;
class CSeq_graph;

/// The order of the operations is the slot order the commands rely on;
/// every report ends with the call mode.
class IEditSaver : public CObject
{
public:
    // No operation gives the mode a default, so a caller has to state it each time.
    enum ECallMode {
        eDo   = 0,
        eUndo = 1
    };
    // A set, so ids are sorted and unique and their order in the sequence is lost.
    // CDataLoader::TIds has the same name but is a vector.
    typedef std::set<CSeq_id_Handle> TIds;

    virtual ~IEditSaver(void) {}

    // The three transaction calls take no call mode and no handle, so a transaction is not tied to
    // one entry by its arguments.
    virtual void BeginTransaction(void) = 0;
    virtual void CommitTransaction(void) = 0;
    virtual void RollbackTransaction(void) = 0;

    // bioseq
    virtual void AddSeq_descr(const CBioseq_Handle&, const CSeq_descr&, ECallMode) = 0;
    // The same name serves sequences and sets, told apart by the first argument. A class that
    // overrides just one overload hides the other from calls made through that class.
    virtual void SetDescr(const CBioseq_Handle&, const CSeq_descr&, ECallMode) = 0;
    virtual void ResetDescr(const CBioseq_Handle&, ECallMode) = 0;
    virtual void AddSeqdesc(const CBioseq_Handle&, const CSeqdesc&, ECallMode) = 0;
    // The descriptor itself is passed, not an index, so the receiver has to find the stored one by
    // matching it.
    virtual void RemoveSeqdesc(const CBioseq_Handle&, const CSeqdesc&, ECallMode) = 0;
    // Covers the whole instance, while the calls below carry one field each; a new length can thus
    // be reported without sending the sequence data.
    virtual void SetInst(const CBioseq_Handle&, const CSeq_inst&, ECallMode) = 0;
    virtual void SetInst_Repr(const CBioseq_Handle&, CSeq_inst::TRepr, ECallMode) = 0;
    virtual void SetInst_Mol(const CBioseq_Handle&, CSeq_inst::TMol, ECallMode) = 0;
    virtual void SetInst_Length(const CBioseq_Handle&, TSeqPos, ECallMode) = 0;
    virtual void SetInst_Fuzz(const CBioseq_Handle&, const CInt_fuzz&, ECallMode) = 0;
    virtual void SetInst_Topology(const CBioseq_Handle&, CSeq_inst::TTopology, ECallMode) = 0;
    virtual void SetInst_Strand(const CBioseq_Handle&, CSeq_inst::TStrand, ECallMode) = 0;
    virtual void SetInst_Ext(const CBioseq_Handle&, const CSeq_ext&, ECallMode) = 0;
    virtual void SetInst_Hist(const CBioseq_Handle&, const CSeq_hist&, ECallMode) = 0;
    virtual void SetInst_Seq_data(const CBioseq_Handle&, const CSeq_data&, ECallMode) = 0;
    // The Reset calls for the instance carry no old value. After SetInst_Length with 100,
    // ResetInst_Length names only the sequence, so a receiver that needs the 100 must have kept
    // it.
    virtual void ResetInst(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Repr(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Mol(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Length(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Fuzz(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Topology(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Strand(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Ext(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Hist(const CBioseq_Handle&, ECallMode) = 0;
    virtual void ResetInst_Seq_data(const CBioseq_Handle&, ECallMode) = 0;
    virtual void AddId(const CBioseq_Handle&, const CSeq_id_Handle&, ECallMode) = 0;
    virtual void RemoveId(const CBioseq_Handle&, const CSeq_id_Handle&, ECallMode) = 0;
    // Unlike the resets above, this one lists what it concerns, so the receiver need not remember
    // the ids.
    virtual void ResetIds(const CBioseq_Handle&, const TIds&, ECallMode) = 0;

    // bioseq-set
    virtual void AddSeq_descr(const CBioseq_set_Handle&, const CSeq_descr&, ECallMode) = 0;
    virtual void SetDescr(const CBioseq_set_Handle&, const CSeq_descr&, ECallMode) = 0;
    virtual void ResetDescr(const CBioseq_set_Handle&, ECallMode) = 0;
    virtual void AddSeqdesc(const CBioseq_set_Handle&, const CSeqdesc&, ECallMode) = 0;
    virtual void RemoveSeqdesc(const CBioseq_set_Handle&, const CSeqdesc&, ECallMode) = 0;
    virtual void BioseqSetIdSet(const CBioseq_set_Handle&, const CObject_id&, ECallMode) = 0;
    virtual void BioseqSetCollSet(const CBioseq_set_Handle&, const CDbtag&, ECallMode) = 0;
    // Level and class are both plain ints, so the compiler cannot catch one passed in place of the
    // other; the method name alone tells them apart.
    virtual void BioseqSetLevelSet(const CBioseq_set_Handle&, int, ECallMode) = 0;
    virtual void BioseqSetClassSet(const CBioseq_set_Handle&, int, ECallMode) = 0;
    virtual void BioseqSetReleaseSet(const CBioseq_set_Handle&, const std::string&,
                                     ECallMode) = 0;
    virtual void BioseqSetDateSet(const CBioseq_set_Handle&, const CDate&, ECallMode) = 0;
    // As with sequences, the resets of set fields name the set and the field but not the value
    // that was there.
    virtual void BioseqSetIdReset(const CBioseq_set_Handle&, ECallMode) = 0;
    virtual void BioseqSetCollReset(const CBioseq_set_Handle&, ECallMode) = 0;
    virtual void BioseqSetLevelReset(const CBioseq_set_Handle&, ECallMode) = 0;
    virtual void BioseqSetClassReset(const CBioseq_set_Handle&, ECallMode) = 0;
    virtual void BioseqSetReleaseReset(const CBioseq_set_Handle&, ECallMode) = 0;
    virtual void BioseqSetDateReset(const CBioseq_set_Handle&, ECallMode) = 0;

    // entry contents
    virtual void Attach(const CBioObjectId& old_id, const CSeq_entry_Handle& entry,
                        const CBioseq_Handle& seq, ECallMode) = 0;
    // Differs from the overload above only in the kind of content, a set in place of a sequence;
    // both also pass an id for the object.
    virtual void Attach(const CBioObjectId& old_id, const CSeq_entry_Handle& entry,
                        const CBioseq_set_Handle& set, ECallMode) = 0;
    // Takes no CBioObjectId, unlike the matching Attach, so a receiver that tracks objects by id
    // must get it from the handles.
    virtual void Detach(const CSeq_entry_Handle& entry, const CBioseq_Handle& seq,
                        ECallMode) = 0;
    virtual void Detach(const CSeq_entry_Handle& entry, const CBioseq_set_Handle& set,
                        ECallMode) = 0;
    virtual void AttachAnnot(const CSeq_entry_Handle& entry, const CSeq_annot_Handle& annot,
                             ECallMode) = 0;
    virtual void RemoveAnnot(const CSeq_entry_Handle& entry, const CSeq_annot_Handle& annot,
                             ECallMode) = 0;
    // This Attach adds a child entry to a set, where the two above fill an entry with content. The
    // index gives the place among the children.
    virtual void Attach(const CBioseq_set_Handle& parent, const CSeq_entry_Handle& entry,
                        int index, ECallMode) = 0;
    // Carries the index as well, so a child removed from place 2 can be put back at 2 rather than
    // at the end.
    virtual void Remove(const CBioseq_set_Handle& parent, const CSeq_entry_Handle& entry,
                        int index, ECallMode) = 0;

    // annotation objects
    virtual void ReplaceFeat(const CSeq_feat_Handle&, const CSeq_feat&, ECallMode) = 0;
    // The Replace calls name the object by its own handle and pass one value, not an old and new
    // pair.
    virtual void ReplaceAlign(const CSeq_align_Handle&, const CSeq_align&, ECallMode) = 0;
    virtual void ReplaceGraph(const CSeq_graph_Handle&, const CSeq_graph&, ECallMode) = 0;
    virtual void AddFeat(const CSeq_annot_Handle&, const CSeq_feat&, ECallMode) = 0;
    virtual void AddAlign(const CSeq_annot_Handle&, const CSeq_align&, ECallMode) = 0;
    virtual void AddGraph(const CSeq_annot_Handle&, const CSeq_graph&, ECallMode) = 0;
    // Add and Remove name the annotation that holds the object, not the object's own handle, so a
    // removal has to be matched by content.
    virtual void RemoveFeat(const CSeq_annot_Handle&, const CSeq_feat&, ECallMode) = 0;
    virtual void RemoveAlign(const CSeq_annot_Handle&, const CSeq_align&, ECallMode) = 0;
    virtual void RemoveGraph(const CSeq_annot_Handle&, const CSeq_graph&, ECallMode) = 0;

    virtual void RemoveTSE(const CTSE_Handle& tse, ECallMode) = 0;
};

} // namespace objects
} // namespace vorn

#endif
