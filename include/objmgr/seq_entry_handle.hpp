#ifndef OBJMGR___SEQ_ENTRY_HANDLE__HPP
#define OBJMGR___SEQ_ENTRY_HANDLE__HPP

/// @file seq_entry_handle.hpp
/// The handle of one Seq-entry in a scope.

#include <objmgr/tse_handle.hpp>
#include <objmgr/blob_id.hpp>
#include <objmgr/impl/bio_object_id.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqset/Bioseq_set.hpp>

namespace vorn {
namespace objects {

class CSeq_entry_ScopeInfo;
class CSeq_entry_Info;
class CBioseq_Handle;
class CBioseq_set_Handle;
class CSeq_descr;
class CSeq_id;
class CSeq_id_Handle;

class CSeq_entry_Handle
{
public:
    typedef CSeq_descr TDescr;
    typedef CBioseq_set_Base::EClass TClass;

    CSeq_entry_Handle(void);
    CSeq_entry_Handle(const CSeq_entry_Info& info, const CTSE_Handle& tse);
    explicit CSeq_entry_Handle(const CTSE_Handle& tse);
    CSeq_entry_Handle(const CSeq_entry_Handle& h);
    CSeq_entry_Handle& operator=(const CSeq_entry_Handle& h);
    ~CSeq_entry_Handle(void);

    explicit operator bool(void) const;
    bool IsRemoved(void) const;
    void Reset(void);
    CSeq_entry::E_Choice Which(void) const;
    CScope& GetScope(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const;
    const CSeq_entry_Info& x_GetInfo(void) const;
    CSeq_entry_ScopeInfo& x_GetScopeInfo(void) const;
    CConstRef<CSeq_entry> GetCompleteSeq_entry(void) const;
    CConstRef<CSeq_entry> GetSeq_entryCore(void) const;
    const CBioObjectId& GetBioObjectId(void) const;
    bool IsSetDescr(void) const;
    const TDescr& GetDescr(void) const;

    // navigation
    bool HasParentEntry(void) const;
    CSeq_entry_Handle GetParentEntry(void) const;
    CBioseq_set_Handle GetParentBioseq_set(void) const;
    CSeq_entry_Handle GetTopLevelEntry(void) const;
    CBioseq_Handle GetSeq(void) const;
    CBioseq_set_Handle GetSet(void) const;
    /// Looks the id up in the whole entry of this one, not only below it.
    CBioseq_Handle GetBioseqHandle(const CSeq_id& id) const;
    CBioseq_Handle GetBioseqHandle(const CSeq_id_Handle& id) const;
    CSeq_entry_Handle GetSingleSubEntry(void) const;

    CBlobIdKey GetBlobId(void) const;
    int GetBlobVersion(void) const;

    bool operator==(const CSeq_entry_Handle& h) const { return m_Info == h.m_Info; }
    bool operator!=(const CSeq_entry_Handle& h) const { return m_Info != h.m_Info; }

private:
    CSeq_entry_ScopeInfo* m_Info;
};

class CBioseq_EditHandle;
class CBioseq_set_EditHandle;
class CSeq_annot_EditHandle;
class CSeq_annot_Handle;
class CSeq_annot;
class CSeq_annot_Info;
class CBioseq;
class CBioseq_Info;
class CBioseq_set;
class CBioseq_set_Info;
class CSeq_entry;
class CSeqdesc;

/// The editable form of a Seq-entry handle; every edit is an undoable
/// command of the scope's current transaction.
class CSeq_entry_EditHandle : public CSeq_entry_Handle
{
public:
    CSeq_entry_EditHandle(void) {}
    /// Refused unless the entry's top-level entry is in editing mode.
    explicit CSeq_entry_EditHandle(const CSeq_entry_Handle& h);
    /// For an entry already in editing mode.
    CSeq_entry_EditHandle(CSeq_entry_Info& info, const CTSE_Handle& tse);

    CSeq_entry_Info& x_GetInfo(void) const;
    CSeq_entry_EditHandle GetParentEntry(void) const;
    CBioseq_set_EditHandle GetParentBioseq_set(void) const;
    CSeq_entry_EditHandle GetSingleSubEntry(void) const;
    CBioseq_EditHandle SetSeq(void) const;
    CBioseq_set_EditHandle SetSet(void) const;
    void UpdateAnnotations(void) const;

    // descriptors of the content
    void SetDescr(TDescr& v) const;
    /// Direct access, recorded nowhere: refused while a transaction is
    /// active or the entry has an edit saver.
    TDescr& SetDescr(void) const;
    void ResetDescr(void) const;
    void AddDescr(TDescr& v) const;
    bool AddSeqdesc(CSeqdesc& d) const;
    CRef<CSeqdesc> RemoveSeqdesc(const CSeqdesc& d) const;
    /// Moves the source's descriptors after this entry's own.
    void TakeAllDescr(const CSeq_entry_EditHandle& src) const;

    void x_RealSetDescr(TDescr& v) const;
    void x_RealResetDescr(void) const;
    bool x_RealAddSeqdesc(CSeqdesc& d) const;
    CRef<CSeqdesc> x_RealRemoveSeqdesc(const CSeqdesc& d) const;
    void x_RealAddSeq_descr(TDescr& v) const;

    // the content; the entry must be empty
    CBioseq_EditHandle SelectSeq(CBioseq& seq) const;
    CBioseq_EditHandle SelectSeq(CRef<CBioseq_Info> info) const;
    CBioseq_EditHandle SelectSeq(const CBioseq_EditHandle& seq) const;
    CBioseq_EditHandle CopySeq(const CBioseq_Handle& seq) const;
    CBioseq_EditHandle TakeSeq(const CBioseq_EditHandle& seq) const;
    CBioseq_set_EditHandle SelectSet(CBioseq_set& set) const;
    CBioseq_set_EditHandle SelectSet(CRef<CBioseq_set_Info> info) const;
    CBioseq_set_EditHandle SelectSet(const CBioseq_set_EditHandle& set) const;
    CBioseq_set_EditHandle SelectSet(TClass set_class) const;
    CBioseq_set_EditHandle CopySet(const CBioseq_set_Handle& set) const;
    CBioseq_set_EditHandle TakeSet(const CBioseq_set_EditHandle& set) const;
    /// Leaves the entry empty: neither a bioseq nor a set.
    void SelectNone(void) const;

    // members of the set this entry holds
    CBioseq_EditHandle AttachBioseq(CBioseq& seq, int index = -1) const;
    CBioseq_EditHandle CopyBioseq(const CBioseq_Handle& seq, int index = -1) const;
    CBioseq_EditHandle TakeBioseq(const CBioseq_EditHandle& seq, int index = -1) const;
    CSeq_entry_EditHandle AttachEntry(CSeq_entry& entry, int index = -1) const;
    CSeq_entry_EditHandle AttachEntry(const CSeq_entry_EditHandle& entry, int index = -1) const;
    CSeq_entry_EditHandle CopyEntry(const CSeq_entry_Handle& entry, int index = -1) const;
    CSeq_entry_EditHandle TakeEntry(const CSeq_entry_EditHandle& entry, int index = -1) const;

    // annotations
    CSeq_annot_EditHandle AttachAnnot(CSeq_annot& annot) const;
    CSeq_annot_EditHandle AttachAnnot(CRef<CSeq_annot_Info> info) const;
    CSeq_annot_EditHandle AttachAnnot(const CSeq_annot_EditHandle& annot) const;
    CSeq_annot_EditHandle CopyAnnot(const CSeq_annot_Handle& annot) const;
    CSeq_annot_EditHandle TakeAnnot(const CSeq_annot_EditHandle& annot) const;
    /// Moves the source's own annotations here, one transaction each.
    void TakeAllAnnots(const CSeq_entry_EditHandle& src) const;

    // the tree around the entry
    /// Out of the parent set, or out of the scope for a top-level entry.
    void Remove(void) const;
    CBioseq_set_EditHandle ConvertSeqToSet(TClass set_class = TClass(0)) const;
    void CollapseSet(void) const;
    CBioseq_EditHandle ConvertSetToSeq(void) const;
};

} // namespace objects
} // namespace vorn

#endif
