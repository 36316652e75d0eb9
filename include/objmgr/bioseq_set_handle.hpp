#ifndef OBJMGR___BIOSEQ_SET_HANDLE__HPP
#define OBJMGR___BIOSEQ_SET_HANDLE__HPP

/// @file bioseq_set_handle.hpp
/// The read-only handle of one Bioseq-set in a scope.

#include <objmgr/tse_handle.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/bio_object_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>

namespace vorn {
namespace objects {

class CBioseq_set_Info;
class CTSE_Handle;
class CSeq_entry_Handle;
class CSeq_descr;
class CObject_id;
class CDbtag;
class CDate;

class CBioseq_set_Handle
{
public:
    typedef CBioseq_set_Base::EClass TClass;
    typedef CBioseq_set_Base::TId TId;
    typedef CBioseq_set_Base::TColl TColl;
    typedef CBioseq_set_Base::TLevel TLevel;
    typedef CBioseq_set_Base::TRelease TRelease;
    typedef CBioseq_set_Base::TDate TDate;
    typedef CSeq_descr TDescr;
    typedef int TComplexityTable[25];

    CBioseq_set_Handle(void) {}
    CBioseq_set_Handle(const CBioseq_set_Info& info, const CTSE_Handle& tse);
    explicit CBioseq_set_Handle(const CScopeInfo_Ref<CBioseq_set_ScopeInfo>& ref)
        : m_Info(ref) {}

    void Reset(void) { m_Info.Reset(); }
    explicit operator bool(void) const { return m_Info && m_Info->IsAttached(); }
    bool IsRemoved(void) const { return m_Info && !m_Info->IsAttached(); }
    bool operator==(const CBioseq_set_Handle& h) const { return m_Info == h.m_Info; }
    bool operator!=(const CBioseq_set_Handle& h) const { return m_Info != h.m_Info; }

    const CBioseq_set_Info& x_GetInfo(void) const;
    CBioseq_set_ScopeInfo& x_GetScopeInfo(void) const { return *m_Info.GetNonNullPointer(); }
    const CTSE_Handle& GetTSE_Handle(void) const;
    CScope& GetScope(void) const { return GetTSE_Handle().GetScope(); }
    const CBioObjectId& GetBioObjectId(void) const;

    CConstRef<CBioseq_set> GetCompleteBioseq_set(void) const;
    CConstRef<CBioseq_set> GetBioseq_setCore(void) const;
    bool IsEmptySeq_set(void) const;

    bool IsSetId(void) const;
    bool CanGetId(void) const;
    const TId& GetId(void) const;
    bool IsSetColl(void) const;
    bool CanGetColl(void) const;
    const TColl& GetColl(void) const;
    bool IsSetLevel(void) const;
    bool CanGetLevel(void) const;
    TLevel GetLevel(void) const;
    bool IsSetClass(void) const;
    bool CanGetClass(void) const;
    TClass GetClass(void) const;
    bool IsSetRelease(void) const;
    bool CanGetRelease(void) const;
    const TRelease& GetRelease(void) const;
    bool IsSetDate(void) const;
    bool CanGetDate(void) const;
    const TDate& GetDate(void) const;
    bool IsSetDescr(void) const;
    bool CanGetDescr(void) const;
    const TDescr& GetDescr(void) const;
    bool HasAnnots(void) const;

    CSeq_entry_Handle GetParentEntry(void) const;
    CBioseq_set_Handle GetParentBioseq_set(void) const;
    CSeq_entry_Handle GetTopLevelEntry(void) const;
    int GetSeq_entry_Index(const CSeq_entry_Handle& entry) const;

    /// Levels of the set classes, by class value; "other" takes the last.
    static const TComplexityTable& sx_GetComplexityTable(void);
    /// The nearest entry, this set's own included, whose set has the level
    /// of the class; see the walk in the source.
    CSeq_entry_Handle GetComplexityLevel(TClass cls) const;
    /// The same, empty unless the set found has exactly the class.
    CSeq_entry_Handle GetExactComplexityLevel(TClass cls) const;

private:
    const CBioseq_set& x_GetObject(void) const;

    static const TComplexityTable sm_ComplexityTable;

    CScopeInfo_Ref<CBioseq_set_ScopeInfo> m_Info;
};

class CSeq_entry_EditHandle;
class CSeq_entry_Info;
class CSeq_entry;
class CBioseq;
class CBioseq_Handle;
class CBioseq_EditHandle;
class CSeq_annot;
class CSeq_annot_Handle;
class CSeq_annot_EditHandle;
class CSeqdesc;

/// The editable form of a Bioseq-set handle; every edit is an undoable
/// command of the scope's current transaction.
class CBioseq_set_EditHandle : public CBioseq_set_Handle
{
public:
    enum ERemoveMode {
        eRemoveWithEntry = 0,
        eKeepEmptyEntry  = 1
    };

    CBioseq_set_EditHandle(void) {}
    /// Refused unless the set's top-level entry is in editing mode.
    explicit CBioseq_set_EditHandle(const CBioseq_set_Handle& h);
    /// For a set of an entry already in editing mode.
    CBioseq_set_EditHandle(CBioseq_set_Info& info, const CTSE_Handle& tse);

    CBioseq_set_Info& x_GetInfo(void) const;
    CSeq_entry_EditHandle GetParentEntry(void) const;

    void SetId(TId& id) const;
    void ResetId(void) const;
    void SetColl(TColl& coll) const;
    void ResetColl(void) const;
    void SetLevel(TLevel level) const;
    void ResetLevel(void) const;
    void SetClass(TClass cls) const;
    void ResetClass(void) const;
    void SetRelease(TRelease& release) const;
    void ResetRelease(void) const;
    void SetDate(TDate& date) const;
    void ResetDate(void) const;
    void SetDescr(TDescr& v) const;
    /// Direct access, recorded nowhere: refused while a transaction is
    /// active or the entry has an edit saver.
    TDescr& SetDescr(void) const;
    void ResetDescr(void) const;
    void AddSeq_descr(TDescr& v) const;
    bool AddSeqdesc(CSeqdesc& d) const;
    CRef<CSeqdesc> RemoveSeqdesc(const CSeqdesc& d) const;

    void x_RealSetId(TId& id) const;
    void x_RealResetId(void) const;
    void x_RealSetColl(TColl& coll) const;
    void x_RealResetColl(void) const;
    void x_RealSetLevel(TLevel level) const;
    void x_RealResetLevel(void) const;
    void x_RealSetClass(TClass cls) const;
    void x_RealResetClass(void) const;
    void x_RealSetRelease(TRelease& release) const;
    void x_RealResetRelease(void) const;
    void x_RealSetDate(TDate& date) const;
    void x_RealResetDate(void) const;
    void x_RealSetDescr(TDescr& v) const;
    void x_RealResetDescr(void) const;
    bool x_RealAddSeqdesc(CSeqdesc& d) const;
    CRef<CSeqdesc> x_RealRemoveSeqdesc(const CSeqdesc& d) const;
    void x_RealAddSeq_descr(TDescr& v) const;

    // child entries; a negative index or one past the end appends
    CSeq_entry_EditHandle AttachEntry(CRef<CSeq_entry_Info> entry, int index = -1) const;
    CSeq_entry_EditHandle AttachEntry(CSeq_entry& entry, int index = -1) const;
    CSeq_entry_EditHandle AttachEntry(const CSeq_entry_EditHandle& entry, int index = -1) const;
    CSeq_entry_EditHandle AddNewEntry(int index) const;
    CSeq_entry_EditHandle CopyEntry(const CSeq_entry_Handle& entry, int index = -1) const;
    CSeq_entry_EditHandle TakeEntry(const CSeq_entry_EditHandle& entry, int index = -1) const;
    CBioseq_EditHandle AttachBioseq(CBioseq& seq, int index = -1) const;
    CBioseq_EditHandle CopyBioseq(const CBioseq_Handle& seq, int index = -1) const;
    CBioseq_EditHandle TakeBioseq(const CBioseq_EditHandle& seq, int index = -1) const;

    // annotations live on the entry that holds the set
    CSeq_annot_EditHandle AttachAnnot(CSeq_annot& annot) const;
    CSeq_annot_EditHandle CopyAnnot(const CSeq_annot_Handle& annot) const;
    CSeq_annot_EditHandle TakeAnnot(const CSeq_annot_EditHandle& annot) const;

    void Remove(ERemoveMode mode = eRemoveWithEntry) const;
    void x_Detach(void) const;
};

} // namespace objects
} // namespace vorn

#endif
