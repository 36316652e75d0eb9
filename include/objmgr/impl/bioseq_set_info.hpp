#ifndef OBJMGR_IMPL___BIOSEQ_SET_INFO__HPP
#define OBJMGR_IMPL___BIOSEQ_SET_INFO__HPP

/// @file bioseq_set_info.hpp
/// The node of one Bioseq-set: its member entries.

#include <objmgr/impl/bioseq_base_info.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CSeq_entry_Info;

class CBioseq_set_Info : public CBioseq_Base_Info
{
    typedef CBioseq_Base_Info TParent;
public:
    typedef std::vector<CRef<CSeq_entry_Info> > TSeq_set;
    typedef CBioseq_set::TClass TClass;

    explicit CBioseq_set_Info(CBioseq_set& seqset);
    CBioseq_set_Info(const CBioseq_set_Info& info, TObjectCopyMap* copy_map);
    virtual ~CBioseq_set_Info(void);

    const CBioseq_set& x_GetObject(void) const { return *m_Object; }
    const TSeq_set& GetSeq_set(void) const { return m_Seq_set; }
    bool IsSetClass(void) const { return m_Object->IsSetClass(); }
    TClass GetClass(void) const { return m_Object->GetClass(); }
    /// The integer id of the set, 0 when it has none.
    int x_GetBioseq_set_Id(void) const;

    CRef<CSeq_entry_Info> AddEntry(CSeq_entry& entry, int index = -1,
                                   bool set_uniqid = false);
    void AddEntry(CRef<CSeq_entry_Info> entry, int index = -1,
                  bool set_uniqid = false);
    void RemoveEntry(CRef<CSeq_entry_Info> entry);

    bool x_IsSetDescr(void) const override;
    const CSeq_descr& x_GetDescr(void) const override;
    TObjAnnot& x_SetObjAnnot(void) override;
    void x_ResetObjAnnot(void) override;

    void x_DSAttachContents(CDataSource& ds) override;
    void x_DSDetachContents(CDataSource& ds) override;
    void x_TSEAttachContents(CTSE_Info& tse) override;
    void x_TSEDetachContents(CTSE_Info& tse) override;
    void x_UpdateAnnotIndexContents(CTSE_Info& tse) override;
    void x_DoUpdate(TNeedUpdateFlags flags) override;

private:
    void x_SetObject(CBioseq_set& seqset);

    CRef<CBioseq_set> m_Object;
    TSeq_set          m_Seq_set;
    int               m_Bioseq_set_Id;
};

} // namespace objects
} // namespace vorn

#endif
