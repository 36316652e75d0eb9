#ifndef OBJMGR_IMPL___SEQ_ANNOT_INFO__HPP
#define OBJMGR_IMPL___SEQ_ANNOT_INFO__HPP

/// @file seq_annot_info.hpp
/// The node of one Seq-annot.

#include <objmgr/impl/tse_info_object.hpp>
#include <objects/seq/Seq_annot.hpp>

namespace vorn {
namespace objects {

class CBioseq_Base_Info;
class CSeq_entry_Info;

class CSeq_annot_Info : public CTSE_Info_Object
{
    typedef CTSE_Info_Object TParent;
public:
    explicit CSeq_annot_Info(CSeq_annot& annot, int chunk_id = 0);
    CSeq_annot_Info(const CSeq_annot_Info& info, TObjectCopyMap* copy_map);
    virtual ~CSeq_annot_Info(void);

    const CSeq_annot& x_GetObject(void) const { return *m_Object; }
    int GetChunkId(void) const { return m_ChunkId; }

    const CBioseq_Base_Info& GetParentBioseq_Base_Info(void) const;
    const CSeq_entry_Info& GetParentSeq_entry_Info(void) const;

    void x_ParentAttach(CBioseq_Base_Info& parent);
    void x_ParentDetach(CBioseq_Base_Info& parent);

    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;

    void UpdateAnnotIndex(void) const;

private:
    CRef<CSeq_annot> m_Object;
    int              m_ChunkId;
};

} // namespace objects
} // namespace vorn

#endif
