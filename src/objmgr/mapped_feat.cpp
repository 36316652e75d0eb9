/*
 * Presents a feature together with the mapping through which it was found. m_MappingInfoPtr tells
 * which mapping applies: the object's own m_MappingInfoObj after construction, assignment or
 * Reset, or the one inside a search result after Set. Getters fall back to the original feature
 * unless the mapping changes the part asked for, and obtain mapped objects from m_MappedFeat. A
 * mapping concerns either the location or the product, so they check which before using it.
 */
#include <objmgr/mapped_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace objects {

namespace {

CSeq_id_Handle s_Handle(const CSeq_id* id)
{
    // A null id becomes an empty handle, so the id getters need no check of their own.
    return id ? CSeq_id_Handle::GetHandle(*id) : CSeq_id_Handle();
}

} // namespace

CMappedFeat::CMappedFeat(void)
    : m_MappingInfoPtr(&m_MappingInfoObj)
{
}

CMappedFeat::CMappedFeat(const CSeq_feat_Handle& feat)
    : CSeq_feat_Handle(feat),
      m_MappingInfoPtr(&m_MappingInfoObj)
{
}

// The contents of the source's mapping are copied and the pointer aims at the new object's own
// member. Copying the pointer would tie this object to the source or to a search result that may
// vanish first.
CMappedFeat::CMappedFeat(const CMappedFeat& feat)
    : CSeq_feat_Handle(feat),
      m_MappingInfoPtr(&m_MappingInfoObj),
      m_MappingInfoObj(*feat.m_MappingInfoPtr)
{
    m_MappedFeat.ShareRefsFrom(feat.m_MappedFeat);
}

CMappedFeat& CMappedFeat::operator=(const CMappedFeat& feat)
{
    if (this != &feat) {
        CSeq_feat_Handle::operator=(feat);
        m_MappingInfoObj = *feat.m_MappingInfoPtr;
        m_MappingInfoPtr = &m_MappingInfoObj;
        m_MappedFeat.ShareRefsFrom(feat.m_MappedFeat);
    }
    return *this;
}

CMappedFeat::~CMappedFeat(void)
{
}

CMappedFeat& CMappedFeat::Set(CAnnot_Collector& collector, const CAnnotObject_Ref& ref)
{
    m_AnnotHandle = ref.GetSeq_annot_Handle();
    m_CachedTableFeat.Reset();
    int slot = ref.GetAnnotIndex();
    if (ref.GetRefKind() == CAnnotObject_Ref::eRefKind_SNP ||
        ref.GetRefKind() == CAnnotObject_Ref::eRefKind_TableRow) {
        // The top bit tells SNP and table row indexes from plain ones: 5 becomes 0x80000005, which
        // is negative as an int.
        slot = int(Uint4(slot) | 0x80000000u);
    }
    m_FeatSlot = slot;
    // A plain object needs no builder, and one left from an earlier Set must go. Other kinds take
    // theirs from the collector.
    if (ref.GetRefKind() == CAnnotObject_Ref::eRefKind_Object) {
        m_FeatBuilder.Reset();
    }
    else {
        m_FeatBuilder.Reset(&collector.x_GetCreatedOriginal());
    }
    // Borrowed, not copied: ref must stay alive until the next Set, Reset or assignment. To keep a
    // result longer, copy the CMappedFeat.
    m_MappingInfoPtr = &ref.GetMappingInfo();
    m_MappedFeat.ResetRefs();
    return *this;
}

void CMappedFeat::Reset(void)
{
    CSeq_feat_Handle::Reset();
    m_MappingInfoObj.Reset();
    // Back to the own member, so nothing borrowed by Set is used any more.
    m_MappingInfoPtr = &m_MappingInfoObj;
    m_MappedFeat.ResetRefs();
}

CConstRef<CSeq_feat> CMappedFeat::GetSeq_feat(void) const
{
    if (!x_IsMapped()) {
        return GetOriginalSeq_feat();
    }
    return m_MappedFeat.GetMappedFeature(*m_MappingInfoPtr, *this);
}

const CSeq_feat& CMappedFeat::GetMappedFeature(void) const
{
    return *GetSeq_feat();
}

const CSeq_feat& CMappedFeat::GetOriginalFeature(void) const
{
    return *GetOriginalSeq_feat();
}

CConstRef<CSeq_loc> CMappedFeat::GetMappedLocation(void) const
{
    return CConstRef<CSeq_loc>(m_MappedFeat.GetMappedLocation(*m_MappingInfoPtr, *this));
}

const CSeq_loc& CMappedFeat::GetLocation(void) const
{
    // A mapping through the product leaves the location as it was.
    if (!x_IsMapped() || m_MappingInfoPtr->IsProduct()) {
        return GetOriginalSeq_feat()->GetLocation();
    }
    return *GetMappedLocation();
}

const CSeq_loc& CMappedFeat::GetProduct(void) const
{
    if (!x_IsMappedProduct()) {
        return GetOriginalSeq_feat()->GetProduct();
    }
    return *GetMappedLocation();
}

CSeq_id_Handle CMappedFeat::GetLocationId(void) const
{
    if (!x_IsMapped() || m_MappingInfoPtr->IsProduct()) {
        return CSeq_feat_Handle::GetLocationId();
    }
    return s_Handle(m_MappingInfoPtr->GetLocationId());
}

CSeq_id_Handle CMappedFeat::GetProductId(void) const
{
    if (!x_IsMappedProduct()) {
        return CSeq_feat_Handle::GetProductId();
    }
    return s_Handle(m_MappingInfoPtr->GetProductId());
}

CMappedFeat::TRange CMappedFeat::GetRange(void) const
{
    if (!x_IsMapped() || m_MappingInfoPtr->IsProduct()) {
        return CSeq_feat_Handle::GetRange();
    }
    // Taken from the mapping's total, so no mapped location has to be built.
    return m_MappingInfoPtr->GetTotalRange();
}

CMappedFeat::TRange CMappedFeat::GetProductTotalRange(void) const
{
    if (!x_IsMappedProduct()) {
        return CSeq_feat_Handle::GetProductTotalRange();
    }
    return m_MappingInfoPtr->GetTotalRange();
}

bool CMappedFeat::IsSetPartial(void) const
{
    if (!x_IsMapped()) {
        return CSeq_feat_Handle::IsSetPartial();
    }
    // Same test as in GetPartial, so a mapped feature never reports the flag as set with the value
    // false.
    return m_MappingInfoPtr->IsPartial();
}

bool CMappedFeat::GetPartial(void) const
{
    if (!x_IsMapped()) {
        return CSeq_feat_Handle::GetPartial();
    }
    return m_MappingInfoPtr->IsPartial();
}

} // namespace objects
} // namespace vorn
