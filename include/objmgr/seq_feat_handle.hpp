#ifndef OBJMGR___SEQ_FEAT_HANDLE__HPP
#define OBJMGR___SEQ_FEAT_HANDLE__HPP

/// @file seq_feat_handle.hpp
/// The handle of one feature of a loaded Seq-annot: a stored feature, a
/// feature-table row or a packed variation record.

#include <objmgr/seq_annot_handle.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <corelib/range.hpp>
#include <corelib/tempstr.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAnnotObject_Info;
class CCreatedFeat_Ref;
class CScope;
class CSeq_annot_SNP_Info;
class CSeq_loc;
struct SSNP_Info;

class CSeq_feat_Handle : public ISeq_feat
{
public:
    typedef CRange<TSeqPos> TRange;
    enum { kNoAnnotObjectInfo = int(0x80000000u) };

    CSeq_feat_Handle(void);
    CSeq_feat_Handle(const CSeq_annot_Handle& annot, int slot);
    CSeq_feat_Handle(CScope& scope, CAnnotObject_Info* info);
    CSeq_feat_Handle(const CSeq_annot_Handle& annot, const SSNP_Info& snp_info,
                     CCreatedFeat_Ref& created_ref);
    CSeq_feat_Handle(const CSeq_feat_Handle& h);
    CSeq_feat_Handle& operator=(const CSeq_feat_Handle& h);
    virtual ~CSeq_feat_Handle(void);

    // the feature-access interface
    const CGene_ref* GetGeneXref(void) const override;
    const CProt_ref* GetProtXref(void) const override;
    CConstRef<CDbtag> GetNamedDbxref(const CTempString& db) const override;
    const std::string& GetNamedQual(const CTempString& qual_name) const override;

    // answered for the mapped feature by a derived class
    virtual CConstRef<CSeq_feat> GetSeq_feat(void) const;
    virtual TRange GetRange(void) const;
    virtual CSeq_id_Handle GetLocationId(void) const;
    virtual CSeq_id_Handle GetProductId(void) const;
    virtual TRange GetProductTotalRange(void) const;
    virtual bool IsSetPartial(void) const;
    virtual bool GetPartial(void) const;
    virtual const CSeq_loc& GetProduct(void) const;
    virtual const CSeq_loc& GetLocation(void) const;

    void Reset(void);
    explicit operator bool(void) const;
    bool operator!(void) const { return !bool(*this); }

    const CSeq_annot_Handle& GetAnnot(void) const { return m_AnnotHandle; }
    CScope& GetScope(void) const { return m_AnnotHandle.GetScope(); }
    int x_GetFeatSlot(void) const { return m_FeatSlot; }

    // kinds
    bool IsTableSNP(void) const;
    bool IsSortedTableFeat(void) const;
    bool IsPlainFeat(void) const;
    bool IsTableFeat(void) const;
    bool IsRemoved(void) const;

    // records
    const CAnnotObject_Info& x_GetAnnotObject_InfoAny(void) const;
    const CAnnotObject_Info& x_GetAnnotObject_Info(void) const;
    const CSeq_annot_SNP_Info& x_GetSNP_annot_Info(void) const;
    const SSNP_Info& x_GetSNP_InfoAny(void) const;
    const SSNP_Info& x_GetSNP_Info(void) const;
    const CSeq_feat& x_GetPlainSeq_feat(void) const;

    // the feature
    CConstRef<CSeq_feat> GetPlainSeq_feat(void) const;
    CConstRef<CSeq_feat> GetOriginalSeq_feat(void) const;
    bool IsSetData(void) const;
    const CSeqFeatData& GetData(void) const;
    bool IsSetExcept_text(void) const;
    const std::string& GetExcept_text(void) const;
    bool IsSetPseudo(void) const;
    bool GetPseudo(void) const;

    Uint1 GetFeatType(void) const;
    Uint2 GetFeatSubtype(void) const;

    // packed variation records
    const CSeq_id& GetSNPSeq_id(void) const;
    int GetSNPGi(void) const;
    const std::string& GetSNPComment(void) const;
    size_t GetSNPAllelesCount(void) const;
    const std::string& GetSNPAllele(size_t index) const;
    const std::string& GetSNPExtra(void) const;
    int GetSNPQualityCodeWhich(void) const;
    const std::string& GetSNPQualityCodeStr(void) const;
    void GetSNPQualityCodeOs(std::vector<char>& os) const;

protected:
    friend class CCreatedFeat_Ref;
    friend class CMappedFeat;

    CSeq_annot_Handle              m_AnnotHandle;
    int                            m_FeatSlot;
    mutable CConstRef<CSeq_feat>   m_CachedTableFeat;
    CRef<CCreatedFeat_Ref>         m_FeatBuilder;
};

} // namespace objects
} // namespace vorn

#endif
