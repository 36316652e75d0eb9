#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/seq_entry_edit_commands.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objects/seq/Seq_descr.hpp>

namespace vorn {
namespace objects {

CConstRef<CSeq_entry> CSeq_entry_Handle::GetSeq_entryCore(void) const
{
    return x_GetInfo().GetSeq_entryCore();
}

const CBioObjectId& CSeq_entry_Handle::GetBioObjectId(void) const
{
    return x_GetInfo().GetBioObjectId();
}

bool CSeq_entry_Handle::IsSetDescr(void) const
{
    const CSeq_entry_Info& info = x_GetInfo();
    return info.Which() != CSeq_entry::e_not_set && info.x_GetBaseInfo().IsSetDescr();
}

const CSeq_entry_Handle::TDescr& CSeq_entry_Handle::GetDescr(void) const
{
    return x_GetInfo().x_GetBaseInfo().GetDescr();
}

bool CSeq_entry_Handle::HasParentEntry(void) const
{
    return *this && x_GetInfo().HasParent_Info();
}

CSeq_entry_Handle CSeq_entry_Handle::GetParentEntry(void) const
{
    const CSeq_entry_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CSeq_entry_Handle();
    }
    return CSeq_entry_Handle(info.GetParentBioseq_set_Info().GetParentSeq_entry_Info(),
                             GetTSE_Handle());
}

CBioseq_set_Handle CSeq_entry_Handle::GetParentBioseq_set(void) const
{
    const CSeq_entry_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CBioseq_set_Handle();
    }
    return CBioseq_set_Handle(info.GetParentBioseq_set_Info(), GetTSE_Handle());
}

CSeq_entry_Handle CSeq_entry_Handle::GetTopLevelEntry(void) const
{
    return GetTSE_Handle().GetTopLevelEntry();
}

CBioseq_Handle CSeq_entry_Handle::GetSeq(void) const
{
    const CTSE_Handle& tse = GetTSE_Handle();
    return tse.GetScope().GetImpl().GetBioseqHandle(x_GetInfo().GetSeq(), tse);
}

CBioseq_set_Handle CSeq_entry_Handle::GetSet(void) const
{
    return CBioseq_set_Handle(x_GetInfo().GetSet(), GetTSE_Handle());
}

CBioseq_Handle CSeq_entry_Handle::GetBioseqHandle(const CSeq_id& id) const
{
    return GetTSE_Handle().GetBioseqHandle(id);
}

CBioseq_Handle CSeq_entry_Handle::GetBioseqHandle(const CSeq_id_Handle& id) const
{
    return GetTSE_Handle().GetBioseqHandle(id);
}

CSeq_entry_Handle CSeq_entry_Handle::GetSingleSubEntry(void) const
{
    if (Which() != CSeq_entry::e_Set) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry is not Bioseq-set");
    }
    // the set's own entry list: its direct children
    const CBioseq_set_Info::TSeq_set& members = x_GetInfo().GetSet().GetSeq_set();
    if (members.empty()) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry is empty");
    }
    if (members.size() > 1) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry contains more than one sub entry");
    }
    return CSeq_entry_Handle(*members.front(), GetTSE_Handle());
}

CBlobIdKey CSeq_entry_Handle::GetBlobId(void) const
{
    return x_GetInfo().GetTSE_Info().GetBlobId();
}

int CSeq_entry_Handle::GetBlobVersion(void) const
{
    return x_GetInfo().GetTSE_Info().GetBlobVersion();
}

} // namespace objects
} // namespace vorn

namespace vorn {
namespace objects {

CBioseq_set_EditHandle CSeq_entry_EditHandle::GetParentBioseq_set(void) const
{
    CBioseq_set_Handle set = CSeq_entry_Handle::GetParentBioseq_set();
    return set ? CBioseq_set_EditHandle(set) : CBioseq_set_EditHandle();
}

CBioseq_EditHandle CSeq_entry_EditHandle::SetSeq(void) const
{
    return CBioseq_EditHandle(GetSeq());
}

CBioseq_set_EditHandle CSeq_entry_EditHandle::SetSet(void) const
{
    return CBioseq_set_EditHandle(GetSet());
}

void CSeq_entry_EditHandle::Remove(void) const
{
    CScope_Impl& scope = GetScope().GetImpl();
    CCommandProcessor processor(scope);
    if (HasParentEntry()) {
        processor.run(new CSeq_entry_Remove_EditCommand(*this, scope));
    }
    else {
        processor.run(new CRemoveTSE_EditCommand(*this, scope));
    }
}

void CSeq_entry_EditHandle::SelectNone(void) const
{
    CScope_Impl& scope = GetScope().GetImpl();
    CCommandProcessor processor(scope);
    processor.run(new CSeq_entry_SelectNone_EditCommand(*this, scope));
}

} // namespace objects
} // namespace vorn
