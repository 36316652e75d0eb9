/*
 * Presents a feature handle in the coordinates of a search by pairing the inherited handle with
 * mapping information. Set fills it from a collector's result, and the overridden getters can then
 * answer with mapped values, while GetOriginalFeature gives the feature as stored.
 */
#ifndef OBJMGR___MAPPED_FEAT__HPP
#define OBJMGR___MAPPED_FEAT__HPP

/// @file mapped_feat.hpp
/// A feature as a search found it: the feature handle answered in the
/// coordinates of the search.

#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/impl/annot_collector.hpp>

namespace vorn {
namespace objects {

class CMappedFeat : public CSeq_feat_Handle
{
public:
    CMappedFeat(void);
    CMappedFeat(const CSeq_feat_Handle& feat);
    CMappedFeat(const CMappedFeat& feat);
    CMappedFeat& operator=(const CMappedFeat& feat);
    ~CMappedFeat(void) override;

    CMappedFeat& Set(CAnnot_Collector& collector, const CAnnotObject_Ref& ref);
    void Reset(void);

    CConstRef<CSeq_feat> GetSeq_feat(void) const override;
    TRange GetRange(void) const override;
    CSeq_id_Handle GetLocationId(void) const override;
    CSeq_id_Handle GetProductId(void) const override;
    TRange GetProductTotalRange(void) const override;
    bool IsSetPartial(void) const override;
    bool GetPartial(void) const override;
    const CSeq_loc& GetProduct(void) const override;
    const CSeq_loc& GetLocation(void) const override;

    const CSeq_feat& GetMappedFeature(void) const;
    const CSeq_feat& GetOriginalFeature(void) const;
    CConstRef<CSeq_loc> GetMappedLocation(void) const;

    const CAnnotMapping_Info& x_GetMappingInfo(void) const { return *m_MappingInfoPtr; }

private:
    bool x_IsMapped(void) const { return m_MappingInfoPtr->IsMapped(); }
    // The mapping test comes first, so an unmapped feature answers false whatever its product flag
    // says.
    bool x_IsMappedProduct(void) const
    {
        return x_IsMapped() && m_MappingInfoPtr->IsProduct();
    }

    // If this points at the object's own m_MappingInfoObj, a memberwise copy would still point
    // into the source object, so copying has to redirect it.
    const CAnnotMapping_Info*  m_MappingInfoPtr;
    CAnnotMapping_Info         m_MappingInfoObj;
    // Mutable so that const getters can create the mapped feature on demand.
    mutable CCreatedFeat_Ref   m_MappedFeat;
};

} // namespace objects
} // namespace vorn

#endif
