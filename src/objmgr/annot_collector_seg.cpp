// The annotation collector's level 0 of a bioseq, its walk over segments,
// and the passes that bring objects found on segments back to the master.

#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorndiag.hpp>

#include <limits>

namespace vorn {
namespace objects {

namespace {

const int kErrCodeCollector = 1208;

// Linear scan that stops at the first reference segment. The overloads that take a CHandleRangeMap
// use it to pass over a bioseq without references before they build a selector or an iterator for
// it.
bool s_HasRefSegments(const CSeqMap& smap)
{
    for (size_t i = 0; i < smap.x_GetSegmentsCount(); ++i) {
        if (smap.x_GetSegment(i).m_Type == CSeqMap::eSegRef) {
            return true;
        }
    }
    return false;
}

/// The strand on the other side of a reversed segment; an unset strand
/// stays unset, unlike a conversion's reversal.
ENa_strand s_Opposite(ENa_strand strand)
{
    switch (strand) {
    case eNa_strand_plus: return eNa_strand_minus;
    case eNa_strand_minus: return eNa_strand_plus;
    case eNa_strand_both: return eNa_strand_both_rev;
    case eNa_strand_both_rev: return eNa_strand_both;
    default: return strand;
    }
}

} // namespace

// Objects found here already lie in master coordinates, so the searches run with a null
// conversion. The set of TSEs depends on the selector: the locked ones when a limit object is set,
// the master's own when external annotations are excluded, and otherwise whatever the scope
// reports for this bioseq.
void CAnnot_Collector::x_SearchMaster(const CBioseq_Handle& bh,
                                      const CSeq_id_Handle& master_id,
                                      const CHandleRange& master_hr)
{
    bool check_adaptive = x_CheckAdaptive(bh);
    const CTSE_Handle& master_tse = bh.GetTSE_Handle();
    if (x_GetSelector().GetLimitObjectType() != SAnnotSelector::eLimitKind_None) {
        for (const auto& tse : m_LockedTSEs) {
            // Must be set before the search of this TSE, because x_AddObjectMapping copies the
            // member into the reference it stores.
            m_FoundInOtherTSE = !(tse.second == master_tse);
            x_SearchTSEIds(tse.second, bh, master_id, master_hr, 0, check_adaptive);
            if (x_NoMoreObjects()) {
                break;
            }
        }
        return;
    }
    m_FoundInOtherTSE = false;
    if (x_GetSelector().GetExcludeExternal()) {
        x_SearchTSEIds(master_tse, bh, master_id, master_hr, 0, check_adaptive);
        return;
    }
    CScope_Impl::TTSE_LockMatchSet tses;
    if (x_GetSelector().GetNamedAnnotAccessions()) {
        GetScope().GetImpl().GetTSESetWithAnnots(bh, tses, x_GetSelector());
    }
    else {
        GetScope().GetImpl().GetTSESetWithAnnots(bh, tses);
    }
    for (const auto& tse_id : tses) {
        m_FoundInOtherTSE = !(tse_id.first == master_tse);
        // This is the one branch that registers the TSE with the master's, and it does so before
        // searching it.
        master_tse.AddUsedTSE(tse_id.first);
        x_SearchTSE(tse_id.first, tse_id.second, master_hr, 0, check_adaptive);
        if (x_NoMoreObjects()) {
            break;
        }
    }
}

SSeqMapSelector CAnnot_Collector::x_SegmentSelector(int level, const CBioseq_Handle& bh) const
{
    const SAnnotSelector& sel = x_GetSelector();
    // The two values differ in a single bit, 32, which is set for every unresolved mode other than
    // eUnresolved_Fail. The adaptive flags are ORed on top.
    SSeqMapSelector::TFlags flags =
        sel.GetUnresolvedFlag() == SAnnotSelector::eUnresolved_Fail ? 28 : 60;
    // An exact search leaves out both adaptive flags, whatever the selector asks for.
    if (!x_IsExact()) {
        if (sel.GetAdaptiveDepthFlags() & SAnnotSelector::fAdaptiveDepth_Policy) {
            flags |= SSeqMapSelector::fHonourFeaturePolicy;
        }
        if (sel.GetAdaptiveDepthFlags() & SAnnotSelector::fAdaptiveDepth_SeqClass) {
            flags |= SSeqMapSelector::fMatchSequenceClass;
        }
    }
    // Levels count from 1 here: level 1 gives a depth argument of 0. Level 0 must not be passed,
    // since -1 converted to size_t becomes the largest value instead of a small depth.
    SSeqMapSelector smsel(flags, size_t(level - 1));
    if (sel.GetResolveMethod() == SAnnotSelector::eSegmentSearch_SameEntry) {
        smsel.SetLimitTSE(bh.GetTopLevelEntry());
    }
    return smsel;
}

// A segment whose id cannot be resolved still passes when the selector asks to search unresolved
// ids and also names a limit object. Both conditions are needed, and the selector is consulted
// only after CanResolveId fails.
bool CAnnot_Collector::x_IsResolvable(const CSeqMap_CI& seg, const CBioseq_Handle& bh)
{
    return CanResolveId(seg.GetQuorbelid(), bh) ||
           (x_GetSelector().GetUnresolvedFlag() == SAnnotSelector::eUnresolved_Search &&
            x_GetSelector().GetLimitObjectType() != SAnnotSelector::eLimitKind_None);
}

// Clips the master ranges to the segment and translates them to the referenced sequence, keeping
// each range's strand or flipping it. Returns false when nothing overlaps; ref_loc then still has
// an entry for the id, but an empty one, so callers must test the result.
bool CAnnot_Collector::x_RefRanges(const CSeqMap_CI& seg, const CHandleRange& master_hr,
                                   CHandleRangeMap& ref_loc) const
{
    TSeqPos pos = seg.GetPosition();
    TSeqPos len = seg.GetLength();
    TSeqPos ref_pos = seg.GetRefPosition();
    bool reversed = seg.GetRefMinusStrand();
    // Forward, a position p maps to p + shift; reversed, it maps to shift - p. The forward shift
    // may wrap below zero when ref_pos is less than pos, but the unsigned addition later wraps it
    // back. With pos 100, len 50 and ref_pos 10, the reversed shift is 159, so 100 maps to 59 and
    // 149 maps to 10.
    TSeqPos shift = reversed ? pos + len - 1 + ref_pos : ref_pos - pos;
    CHandleRange& hr = ref_loc.AddRanges(seg.GetQuorbelid());
    for (const auto& r_strand : master_hr) {
        TSeqPos u = std::max(r_strand.first.GetFrom(), pos);
        TSeqPos v = std::min(r_strand.first.GetToOpen(), pos + len);
        // Ends are exclusive, so a range that merely touches the segment is dropped: segment 100
        // to 150 against range 150 to 160 gives u = v = 150.
        if (!(u < v)) {
            continue;
        }
        if (!reversed) {
            hr.AddRange(TRange(u + shift, v + shift), r_strand.second, false, false);
        }
        else {
            // Reversal swaps the ends, and the added 1 keeps the upper end exclusive. With shift
            // 159, the master range 110 to 120 becomes 40 to 50; the forward branch with the same
            // segment would give 20 to 30.
            hr.AddRange(TRange(shift + 1 - v, shift + 1 - u),
                        s_Opposite(r_strand.second), false, false);
        }
    }
    return !hr.Empty();
}

// Returns true once a resolvable segment has been handed to x_SearchMapped, whether or not that
// found an object. The handle range must not be empty, since its first element is dereferenced to
// bound the walk.
bool CAnnot_Collector::x_SearchSegments(const CBioseq_Handle& bh,
                                        const CSeq_id_Handle& master_id,
                                        const CHandleRange& master_hr,
                                        CSeq_loc& master_loc_empty, int level)
{
    SSeqMapSelector smsel = x_SegmentSelector(level, bh);
    TRange range = master_hr.begin()->first;
    bool has_searched = false;
    for (CSeqMap_CI seg(bh, smsel, range); seg && seg.GetPosition() < range.GetToOpen();
         ++seg) {
        if (!x_IsResolvable(seg, bh)) {
            continue;
        }
        x_SearchMapped(seg, master_loc_empty, master_id, master_hr);
        if (x_NoMoreObjects()) {
            return true;
        }
        has_searched = true;
    }
    return has_searched;
}

// Does the same walk for every id of a location, resolving each id to its bioseq first. An id that
// does not resolve throws under eUnresolved_Fail and is skipped in other modes. Reaching the
// object limit ends the walk for the remaining ids too.
bool CAnnot_Collector::x_SearchSegments(const CHandleRangeMap& master_loc, int level)
{
    bool has_searched = false;
    for (const auto& id_hr : master_loc) {
        CBioseq_Handle bh = x_GetBioseqHandle(id_hr.first, false);
        if (!bh) {
            if (x_GetSelector().GetUnresolvedFlag() == SAnnotSelector::eUnresolved_Fail) {
                VORN_THROW(CAnnotException, eFindFailed, "Cannot resolve master id");
            }
            continue;
        }
        if ((x_GetSelector().GetAdaptiveDepthFlags() & SAnnotSelector::fAdaptiveDepth_Policy) &&
            bh.GetFeatureFetchPolicy() == 1) {
            continue;
        }
        if (!s_HasRefSegments(bh.GetSeqMap())) {
            continue;
        }
        // An empty location naming this master id, made once per id and shared by the conversions
        // of all its segments.
        CRef<CSeq_loc> loc_empty(new CSeq_loc);
        loc_empty->SetEmpty().Assign(*id_hr.first.GetSeqId());
        SSeqMapSelector smsel = x_SegmentSelector(level, bh);
        TRange range = id_hr.second.GetOverlappingRange(3);
        for (CSeqMap_CI seg(bh, smsel, range);
             seg && seg.GetPosition() < range.GetToOpen(); ++seg) {
            if (!x_IsResolvable(seg, bh)) {
                continue;
            }
            x_SearchMapped(seg, *loc_empty, id_hr.first, id_hr.second);
            if (x_NoMoreObjects()) {
                return true;
            }
            has_searched = true;
        }
    }
    return has_searched;
}

// Searches one segment's referenced sequence, after applying the time and segment limits. The
// result of x_SearchLoc is passed on; false also covers a segment outside the master ranges and a
// segment limit that does not throw.
bool CAnnot_Collector::x_SearchMapped(const CSeqMap_CI& seg, CSeq_loc& master_loc_empty,
                                      const CSeq_id_Handle& master_id,
                                      const CHandleRange& master_hr)
{
    // The limits are for searches that have found nothing, as their messages say. This test must
    // therefore come before them, so that a collected object, a pending mapping or an applied
    // feature policy lifts them first.
    if (seg.FeaturePolicyApplied() || !m_AnnotRefs.empty() || m_MappingSet) {
        x_LiftLimits();
    }
    if (m_SearchTimer.m_Running &&
        m_SearchTimer.Elapsed() > double(x_GetSelector().GetMaxSearchTime())) {
        VORN_THROW(CAnnotSearchLimitException, eTimeLimitExceded,
                   "CAnnot_Collector: search time limit exceeded, no annotations found");
    }
    // The value ~0u means no limit. The segment that brings the counter to zero is itself not
    // searched: starting from 3, two segments go through and the third triggers the action. The
    // counter then stays at zero, so later calls trigger it again unless the limit is lifted.
    // Segments are counted before the overlap test, so those outside the master ranges use up the
    // allowance too.
    if (m_SegmentsLeft != ~0u) {
        if (m_SegmentsLeft) {
            --m_SegmentsLeft;
        }
        if (!m_SegmentsLeft) {
            static const char kMessage[] =
                "CAnnot_Collector: search segments limit exceeded, no annotations found";
            switch (m_SegmentsAction) {
            case SAnnotSelector::eSegmentCap_Throw:
                VORN_THROW(CAnnotSearchLimitException, eSegmentsLimitExceded, kMessage);
            case SAnnotSelector::eSegmentCap_Post:
                ERR_POST_XX(kErrCodeCollector, 2, Error << kMessage);
                return false;
            default:
                return false;
            }
        }
    }
    CHandleRangeMap ref_loc;
    if (!x_RefRanges(seg, master_hr, ref_loc)) {
        return false;
    }
    const CTSE_Handle& seg_tse = seg.GetTSE_Handle();
    // Without mapping the conversion is null, so objects are searched for and reported in the
    // coordinates of the referenced sequence.
    if (x_GetSelector().GetNoMapping()) {
        return x_SearchLoc(ref_loc, 0, &seg_tse);
    }
    CRef<CSeq_loc_Conversion> cvt(
        new CSeq_loc_Conversion(master_loc_empty, master_id, seg, seg.GetQuorbelid(),
                                m_Scope.GetScopeOrNull()));
    return x_SearchLoc(ref_loc, cvt.GetPointer(), &seg_tse);
}

// Counterpart of x_SearchMapped that records the segment's conversion instead of searching. It
// touches neither the timer nor the segment counter, and a segment with no overlap adds nothing to
// the set.
void CAnnot_Collector::x_CollectMapped(const CSeqMap_CI& seg, CSeq_loc& master_loc_empty,
                                       const CSeq_id_Handle& master_id,
                                       const CHandleRange& master_hr,
                                       CSeq_loc_Conversion_Set& cvt_set)
{
    CHandleRangeMap ref_loc;
    if (!x_RefRanges(seg, master_hr, ref_loc)) {
        return;
    }
    CRef<CSeq_loc_Conversion> cvt(
        new CSeq_loc_Conversion(master_loc_empty, master_id, seg, seg.GetQuorbelid(),
                                m_Scope.GetScopeOrNull()));
    cvt_set.Add(*cvt, CSeq_loc_Conversion_Set::kAllIndexes);
}

// Gathers the conversions of a whole level into one set, of the kind x_AddPostMappingsCvt applies.
// There is no early stop on the object limit, as no objects are added here.
void CAnnot_Collector::x_CollectSegments(const CBioseq_Handle& bh,
                                         const CSeq_id_Handle& master_id,
                                         const CHandleRange& master_hr,
                                         CSeq_loc& master_loc_empty, int level,
                                         CSeq_loc_Conversion_Set& cvt_set)
{
    SSeqMapSelector smsel = x_SegmentSelector(level, bh);
    TRange range = master_hr.begin()->first;
    for (CSeqMap_CI seg(bh, smsel, range); seg && seg.GetPosition() < range.GetToOpen();
         ++seg) {
        if (!x_IsResolvable(seg, bh)) {
            continue;
        }
        x_CollectMapped(seg, master_loc_empty, master_id, master_hr, cvt_set);
    }
}

void CAnnot_Collector::x_CollectSegments(const CHandleRangeMap& master_loc, int level,
                                         CSeq_loc_Conversion_Set& cvt_set)
{
    for (const auto& id_hr : master_loc) {
        CBioseq_Handle bh = x_GetBioseqHandle(id_hr.first, false);
        if (!bh) {
            if (x_GetSelector().GetUnresolvedFlag() == SAnnotSelector::eUnresolved_Fail) {
                VORN_THROW(CAnnotException, eFindFailed, "Cannot resolve master id");
            }
            continue;
        }
        if (!s_HasRefSegments(bh.GetSeqMap())) {
            continue;
        }
        CRef<CSeq_loc> loc_empty(new CSeq_loc);
        loc_empty->SetEmpty().Assign(*id_hr.first.GetSeqId());
        SSeqMapSelector smsel = x_SegmentSelector(level, bh);
        TRange range = id_hr.second.GetOverlappingRange(3);
        for (CSeqMap_CI seg(bh, smsel, range);
             seg && seg.GetPosition() < range.GetToOpen(); ++seg) {
            if (!x_IsResolvable(seg, bh)) {
                continue;
            }
            x_CollectMapped(seg, *loc_empty, id_hr.first, id_hr.second, cvt_set);
        }
    }
}

// Parks an object until a post-mapping pass. The same object met through several segments shares
// one entry, whose conversion set gathers a piece from each. An object that arrives only with a
// null conversion keeps a null set, which x_AddPostMappings reads as needing no conversion.
void CAnnot_Collector::x_AddObjectMapping(CAnnotObject_Ref& ref, CSeq_loc_Conversion* cvt,
                                          unsigned int loc_index)
{
    if (cvt) {
        ref.ResetLocation();
    }
    if (!m_MappingSet) {
        m_MappingSet.reset(new TAnnotMappingSet);
    }
    // The map stores a copy of ref as its key, so the flag and the location reset must be in place
    // before the lookup and insertion; later changes to ref would not reach the entry.
    ref.GetMappingInfo().SetFromOtherTSE(m_FoundInOtherTSE);
    TAnnotMappingSet::iterator it = m_MappingSet->find(ref);
    if (it == m_MappingSet->end()) {
        it = m_MappingSet->insert(TAnnotMappingSet::value_type(
            ref, CRef<CSeq_loc_Conversion_Set>())).first;
    }
    if (cvt) {
        if (!it->second) {
            it->second.Reset(new CSeq_loc_Conversion_Set(m_Scope));
        }
        // The caller's conversion serves the whole search of its segment and is released
        // afterwards, so the entry takes its own copy.
        CRef<CSeq_loc_Conversion> copy(new CSeq_loc_Conversion(*cvt));
        it->second->Add(*copy, loc_index);
    }
}

// Converts parked objects with their own conversion sets and adds them to the results. Entries
// that cannot be finished yet stay in the map, which is released only when it becomes empty, so a
// non-null m_MappingSet afterwards means there is work left.
void CAnnot_Collector::x_AddPostMappings(void)
{
    if (!m_MappingSet) {
        return;
    }
    ELocationType loctype = x_GetSelector().GetFeatProduct() ? eLocType_Product
                                                             : eLocType_Location;
    for (TAnnotMappingSet::iterator it = m_MappingSet->begin(); it != m_MappingSet->end();) {
        if (it->second) {
            // Map keys are const, so the conversion works on a copy. An entry that is kept
            // therefore still holds its unconverted reference for a later pass.
            CAnnotObject_Ref ref = it->first;
            it->second->Convert(ref, loctype);
            // Only part of the object was mapped and some of it lies on a foreign id, so
            // conversions from another level may still complete it.
            if (it->second->IsPartial() && it->second->HasForeignId()) {
                ++it;
                continue;
            }
            // An object whose converted range is empty has no place on the master and is dropped.
            // Alignments are exempt from this range test.
            if (ref.IsAlign() || ref.GetMappingInfo().GetTotalRange().NotEmpty()) {
                x_AddObject(ref);
            }
        }
        else {
            CAnnotObject_Ref ref = it->first;
            x_AddObject(ref);
        }
        // The loop header has no increment: erase returns the next entry, and the branch that
        // keeps an entry advances by itself.
        it = m_MappingSet->erase(it);
    }
    if (m_MappingSet->empty()) {
        m_MappingSet.reset();
    }
}

// Applies one shared conversion set to every parked object, ignoring the sets stored in the
// entries. Unlike x_AddPostMappings it leaves nothing pending: the map is released at the end,
// including objects that mapped to an empty range and were not added.
void CAnnot_Collector::x_AddPostMappingsCvt(CSeq_loc_Conversion_Set& cvt_set)
{
    if (!m_MappingSet) {
        return;
    }
    ELocationType loctype = x_GetSelector().GetFeatProduct() ? eLocType_Product
                                                             : eLocType_Location;
    for (const auto& entry : *m_MappingSet) {
        CAnnotObject_Ref ref = entry.first;
        cvt_set.Convert(ref, loctype);
        if (ref.IsAlign() || ref.GetMappingInfo().GetTotalRange().NotEmpty()) {
            x_AddObject(ref);
        }
    }
    m_MappingSet.reset();
}

} // namespace objects
} // namespace vorn
