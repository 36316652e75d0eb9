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

/// The editable form of a Seq-entry handle; every edit is an undoable
/// command of the scope's current transaction.
class CSeq_entry_EditHandle : public CSeq_entry_Handle
{
public:
    CSeq_entry_EditHandle(void) {}
    /// Refused unless the entry's top-level entry is in editing mode.
    explicit CSeq_entry_EditHandle(const CSeq_entry_Handle& h);

    CBioseq_set_EditHandle GetParentBioseq_set(void) const;
    CBioseq_EditHandle SetSeq(void) const;
    CBioseq_set_EditHandle SetSet(void) const;

    /// Out of the parent set, or out of the scope for a top-level entry.
    void Remove(void) const;
    /// Leaves the entry empty: neither a bioseq nor a set.
    void SelectNone(void) const;
};

} // namespace objects
} // namespace vorn

#endif
