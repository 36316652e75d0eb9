#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Date.hpp>
#include <objects/seq/Seq_descr.hpp>

namespace vorn {
namespace objects {

CBioseq_set_Handle::CBioseq_set_Handle(const CBioseq_set_Info& info, const CTSE_Handle& tse)
    : m_Info(tse.x_GetScopeInfo().GetScopeLock(tse, info))
{
}

const CBioseq_set_Info& CBioseq_set_Handle::x_GetInfo(void) const
{
    return static_cast<const CBioseq_set_Info&>(m_Info->GetObjectInfo_Base());
}

const CBioseq_set& CBioseq_set_Handle::x_GetObject(void) const
{
    return x_GetInfo().x_GetObject();
}

const CTSE_Handle& CBioseq_set_Handle::GetTSE_Handle(void) const
{
    return m_Info->GetTSE_Handle();
}

CBioseq_set_EditHandle::CBioseq_set_EditHandle(const CBioseq_set_Handle& h)
    : CBioseq_set_Handle(h)
{
    if (!h || !h.GetTSE_Handle().CanBeEdited()) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "object is not in editing mode");
    }
}

const CBioObjectId& CBioseq_set_Handle::GetBioObjectId(void) const
{
    return x_GetInfo().GetBioObjectId();
}

CConstRef<CBioseq_set> CBioseq_set_Handle::GetCompleteBioseq_set(void) const
{
    return x_GetInfo().GetCompleteBioseq_set();
}

CConstRef<CBioseq_set> CBioseq_set_Handle::GetBioseq_setCore(void) const
{
    return x_GetInfo().GetBioseq_setCore();
}

bool CBioseq_set_Handle::IsEmptySeq_set(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    if (info.x_NeedUpdate(CTSE_Info_Object::fUpdate_Bioseqs)) {
        return false;
    }
    if (!info.x_GetObject().IsSetSeq_set()) {
        return true;
    }
    return info.GetSeq_set().empty();
}

bool CBioseq_set_Handle::IsSetId(void) const { return x_GetObject().IsSetId(); }
bool CBioseq_set_Handle::CanGetId(void) const { return *this && IsSetId(); }
const CBioseq_set_Handle::TId& CBioseq_set_Handle::GetId(void) const { return x_GetObject().GetId(); }
bool CBioseq_set_Handle::IsSetColl(void) const { return x_GetObject().IsSetColl(); }
bool CBioseq_set_Handle::CanGetColl(void) const { return *this && IsSetColl(); }
const CBioseq_set_Handle::TColl& CBioseq_set_Handle::GetColl(void) const { return x_GetObject().GetColl(); }
bool CBioseq_set_Handle::IsSetLevel(void) const { return x_GetObject().IsSetLevel(); }
bool CBioseq_set_Handle::CanGetLevel(void) const { return *this && IsSetLevel(); }
CBioseq_set_Handle::TLevel CBioseq_set_Handle::GetLevel(void) const { return x_GetObject().GetLevel(); }
bool CBioseq_set_Handle::IsSetClass(void) const { return x_GetObject().IsSetClass(); }
bool CBioseq_set_Handle::CanGetClass(void) const { return bool(*this); }
CBioseq_set_Handle::TClass CBioseq_set_Handle::GetClass(void) const { return x_GetObject().GetClass(); }
bool CBioseq_set_Handle::IsSetRelease(void) const { return x_GetObject().IsSetRelease(); }
bool CBioseq_set_Handle::CanGetRelease(void) const { return *this && IsSetRelease(); }
const CBioseq_set_Handle::TRelease& CBioseq_set_Handle::GetRelease(void) const
{
    return x_GetObject().GetRelease();
}
bool CBioseq_set_Handle::IsSetDate(void) const { return x_GetObject().IsSetDate(); }
bool CBioseq_set_Handle::CanGetDate(void) const { return *this && IsSetDate(); }
const CBioseq_set_Handle::TDate& CBioseq_set_Handle::GetDate(void) const { return x_GetObject().GetDate(); }

bool CBioseq_set_Handle::IsSetDescr(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    return info.x_NeedUpdate(CTSE_Info_Object::fUpdate_Descr) || info.x_IsSetDescr();
}

bool CBioseq_set_Handle::CanGetDescr(void) const
{
    return *this && IsSetDescr();
}

const CBioseq_set_Handle::TDescr& CBioseq_set_Handle::GetDescr(void) const
{
    return x_GetInfo().GetDescr();
}

bool CBioseq_set_Handle::HasAnnots(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    return !info.GetAnnot().empty() || info.x_NeedUpdate(CTSE_Info_Object::fUpdate_Annot);
}

CSeq_entry_Handle CBioseq_set_Handle::GetParentEntry(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    if (!info.HasParent_Info()) {
        return CSeq_entry_Handle();
    }
    return CSeq_entry_Handle(info.GetParentSeq_entry_Info(), GetTSE_Handle());
}

CBioseq_set_Handle CBioseq_set_Handle::GetParentBioseq_set(void) const
{
    const CBioseq_set_Info& info = x_GetInfo();
    if (!info.HasParent_Info() || !info.GetParentSeq_entry_Info().HasParent_Info()) {
        return CBioseq_set_Handle();
    }
    return CBioseq_set_Handle(info.GetParentSeq_entry_Info().GetParentBioseq_set_Info(),
                              GetTSE_Handle());
}

CSeq_entry_Handle CBioseq_set_Handle::GetTopLevelEntry(void) const
{
    return GetTSE_Handle().GetTopLevelEntry();
}

int CBioseq_set_Handle::GetSeq_entry_Index(const CSeq_entry_Handle& entry) const
{
    return x_GetInfo().GetEntryIndex(entry.x_GetInfo());
}

// The classes after named-annot rank with the other collections of level
// 4; "other" stays last.
const CBioseq_set_Handle::TComplexityTable CBioseq_set_Handle::sm_ComplexityTable = {
    0,  // not-set
    3,  // nuc-prot
    2,  // segset
    2,  // conset
    1,  // parts
    1,  // gibb
    1,  // gi
    5,  // velbrin
    3,  // pir
    4,  // pub-set
    4,  // equiv
    3,  // swissprot
    3,  // pdb-entry
    4,  // mut-set
    4,  // pop-set
    4,  // phy-set
    4,  // eco-set
    4,  // gen-prod-set
    4,  // wgs-set
    0,  // named-annot
    4,  // named-annot-prod
    4,  // read-set
    4,  // paired-end-reads
    4,  // small-genome-set
    0   // other
};

const CBioseq_set_Handle::TComplexityTable& CBioseq_set_Handle::sx_GetComplexityTable(void)
{
    return sm_ComplexityTable;
}

namespace {

int s_Level(CBioseq_set_Handle::TClass cls)
{
    const CBioseq_set_Handle::TComplexityTable& table = CBioseq_set_Handle::sx_GetComplexityTable();
    const size_t last = sizeof(table) / sizeof(table[0]) - 1;
    size_t index = size_t(cls);
    return table[index < last ? index : last];
}

} // namespace

CSeq_entry_Handle CBioseq_set_Handle::GetComplexityLevel(TClass cls) const
{
    const int wanted = s_Level(cls);
    CSeq_entry_Handle current = GetParentEntry();
    CSeq_entry_Handle result = current;
    while (current) {
        int level = s_Level(current.GetSet().GetClass());
        if (level == wanted) {
            result = current;
            break;
        }
        if (level > wanted) {
            break;
        }
        result = current;
        current = current.GetParentEntry();
    }
    return result;
}

CSeq_entry_Handle CBioseq_set_Handle::GetExactComplexityLevel(TClass cls) const
{
    CSeq_entry_Handle found = GetComplexityLevel(cls);
    if (!found) {
        return found;
    }
    CBioseq_set_Handle set = found.GetSet();
    if (set.IsSetClass() && set.GetClass() == cls) {
        return found;
    }
    return CSeq_entry_Handle();
}

} // namespace objects
} // namespace vorn
