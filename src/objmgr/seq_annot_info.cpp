#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>

namespace vorn {
namespace objects {

CSeq_annot_Info::CSeq_annot_Info(CSeq_annot& annot, int chunk_id)
    : m_Object(&annot), m_ChunkId(chunk_id)
{
}

CSeq_annot_Info::CSeq_annot_Info(const CSeq_annot_Info& info,
                                 TObjectCopyMap* copy_map)
    : TParent(info, copy_map), m_ChunkId(info.m_ChunkId)
{
    m_Object.Reset(new CSeq_annot);
    m_Object->Assign(*info.m_Object);
}

CSeq_annot_Info::~CSeq_annot_Info(void)
{
}

const CBioseq_Base_Info& CSeq_annot_Info::GetParentBioseq_Base_Info(void) const
{
    return static_cast<const CBioseq_Base_Info&>(GetBaseParent_Info());
}

const CSeq_entry_Info& CSeq_annot_Info::GetParentSeq_entry_Info(void) const
{
    return GetParentBioseq_Base_Info().GetParentSeq_entry_Info();
}

void CSeq_annot_Info::x_ParentAttach(CBioseq_Base_Info& parent)
{
    x_BaseParentAttach(parent);
}

void CSeq_annot_Info::x_ParentDetach(CBioseq_Base_Info& parent)
{
    x_BaseParentDetach(parent);
}

void CSeq_annot_Info::x_DSAttachContents(CDataSource& ds)
{
    TParent::x_DSAttachContents(ds);
    ds.x_Map(m_Object.GetPointer(), this);
}

void CSeq_annot_Info::x_DSDetachContents(CDataSource& ds)
{
    ds.x_Unmap(m_Object.GetPointer(), this);
    TParent::x_DSDetachContents(ds);
}

void CSeq_annot_Info::x_TSEAttachContents(CTSE_Info& tse)
{
    TParent::x_TSEAttachContents(tse);
    SetBioObjectId(tse.x_RegisterBioObject(*this));
}

void CSeq_annot_Info::x_TSEDetachContents(CTSE_Info& tse)
{
    TParent::x_TSEDetachContents(tse);
}

void CSeq_annot_Info::UpdateAnnotIndex(void) const
{
    if (HasTSE_Info()) {
        GetTSE_Info().UpdateAnnotIndex();
    }
}

} // namespace objects
} // namespace vorn
