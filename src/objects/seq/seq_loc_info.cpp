// Masked query regions.

#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vorn {
namespace objects {

// Keeps query regions as intervals tagged with a frame, and converts, tests and clips lists of
// them. The frame is validated on construction and on each SetFrame, and its sign alone yields the
// strand that ConvertToCPacked_seqint and HasNegativeStrandMasks rely on.
CSeqLocInfo::CSeqLocInfo(CSeq_interval* interval, int frame)
    : m_Interval(interval), m_Frame(eFrameNotSet)
{
    SetFrame(frame);
}

void CSeqLocInfo::SetFrame(int frame)
{
    // One unsigned comparison covers both ends of -3..3: -3 becomes 0 and 3 becomes 6, while -4
    // becomes -1, which wraps to a huge value and is rejected.
    if (unsigned(frame + 3) > 6u) {
        throw std::out_of_range("CSeqLocInfo::SetFrame: input " + std::to_string(frame)
                                + " out of range");
    }
    m_Frame = frame;
}

ENa_strand CSeqLocInfo::GetStrand(void) const
{
    // Any strand set on the interval itself is ignored; frame 0 gives unknown.
    if (m_Frame > 0) {
        return eNa_strand_plus;
    }
    return m_Frame < 0 ? eNa_strand_minus : eNa_strand_unknown;
}

bool CSeqLocInfo::operator==(const CSeqLocInfo& other) const
{
    if (this == &other) {
        return true;
    }
    if (m_Frame != other.m_Frame) {
        return false;
    }
    const CSeq_interval& a = GetInterval();
    const CSeq_interval& b = other.GetInterval();
    // Any comparison result other than a definite match counts as unequal. Strands stored on the
    // intervals are not compared.
    if (a.GetId().Compare(b.GetId()) != CSeq_id::eSeqIdMatch_Yes) {
        return false;
    }
    return a.GetFrom() == b.GetFrom() && a.GetTo() == b.GetTo();
}

CRef<CPacked_seqint> TMaskedQueryRegions::ConvertToCPacked_seqint(void) const
{
    CRef<CPacked_seqint> packed(new CPacked_seqint);
    for (const CRef<CSeqLocInfo>& region : *this) {
        const CSeq_interval& itv = region->GetInterval();
        packed->AddInterval(itv.GetId(), itv.GetFrom(), itv.GetTo(), region->GetStrand());
    }
    // No regions yields a null reference, not an empty object, so callers must test the result
    // before using it.
    if (packed->Get().empty()) {
        return CRef<CPacked_seqint>();
    }
    return packed;
}

bool TMaskedQueryRegions::HasNegativeStrandMasks(void) const
{
    for (const CRef<CSeqLocInfo>& region : *this) {
        if (region->GetStrand() == eNa_strand_minus) {
            return true;
        }
    }
    return false;
}

TMaskedQueryRegions
TMaskedQueryRegions::RestrictToSeqInt(const CSeq_interval& location) const
{
    TMaskedQueryRegions result;
    const TSeqPos loc_from = location.GetFrom();
    const TSeqPos loc_to = location.GetTo();
    for (const CRef<CSeqLocInfo>& region : *this) {
        const CSeq_interval& itv = region->GetInterval();
        // the region is closed, the location half open
        const TSeqPos new_from = std::max(itv.GetFrom(), loc_from);
        const TSeqPos new_to = std::min(TSeqPos(itv.GetTo() + 1), loc_to);
        // Drops regions without overlap. Region 10..19 against a location starting at 20 gives 20
        // and 20, so it is skipped.
        if (new_from >= new_to) {
            continue;
        }
        CRef<CSeq_interval> part(new CSeq_interval);
        part->SetId(const_cast<CSeq_id&>(itv.GetId()));
        part->SetFrom(new_from);
        part->SetTo(new_to);
        // An unset strand stays unset in the clipped part.
        if (itv.IsSetStrand()) {
            part->SetStrand(itv.GetStrand());
        }
        result.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(part.GetPointer(), region->GetFrame())));
    }
    return result;
}

} // namespace objects
} // namespace vorn
