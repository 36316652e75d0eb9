/*
 * Turns a location into a map from sequence id to the ranges covered there, and compares such maps
 * for overlap. AddLocation walks nested parts, and each piece ends up in the AddRange overload
 * that takes a handle and an SAddState, which remembers the previous piece. If trans-splicing is
 * ruled out, a change of id marks both sequences as continuing into each other, and
 * CMasterSeqSegments supplies the order from which segments in between are entered too. Pieces
 * must therefore arrive in location order with one state, and the master segments must be in place
 * beforehand.
 */
#include <objmgr/impl/handle_range_map.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_bond.hpp>

namespace vorn {
namespace objects {

namespace {

bool s_IsReverse(ENa_strand s)
{
    return s == eNa_strand_minus || s == eNa_strand_both_rev;
}

// Unknown counts as plus, so reversing it twice gives plus rather than unknown. Unlisted values
// come back unchanged.
ENa_strand s_Reverse(ENa_strand s)
{
    switch (s) {
    case eNa_strand_unknown:
    case eNa_strand_plus:     return eNa_strand_minus;
    case eNa_strand_minus:    return eNa_strand_plus;
    case eNa_strand_both:     return eNa_strand_both_rev;
    case eNa_strand_both_rev: return eNa_strand_both;
    default:                  return s;
    }
}

} // namespace

CMasterSeqSegments::CMasterSeqSegments(const CBioseq_Info& master)
{
    // Segments must exist before the loop, which attaches further ids to them by index.
    AddSegments(master.GetSeqMap());
    const CTSE_Info& tse = master.GetTSE_Info();
    for (int idx = 0; idx < GetSegmentCount(); ++idx) {
        CConstRef<CBioseq_Info> seq = tse.FindMatchingBioseq(GetHandle(idx));
        // A segment whose sequence is not found keeps just the id by which the master refers to
        // it.
        if (seq) {
            AddSegmentIds(idx, seq->GetId());
        }
    }
}

void CMasterSeqSegments::AddSegments(const CSeqMap& seq)
{
    SSeqMapSelector sel(SSeqMapSelector::fStopAtUnfollowedRef, 0);
    for (CSeqMap_CI it(CConstRef<CSeqMap>(&seq), 0, sel); it; ++it) {
        // Only references become segments. Gaps and literal data take no index, so segments with
        // consecutive indexes need not touch on the master.
        if (it.GetType() == CSeqMap::eSegRef) {
            AddSegment(it.GetQuorbelid(), it.GetRefMinusStrand());
        }
    }
}

// The index is the position in m_SegSet. CHandleRangeMap reads it as the order along the master,
// so segments have to be added in that order.
int CMasterSeqSegments::AddSegment(const CSeq_id_Handle& id, bool minus)
{
    int idx = int(m_SegSet.size());
    m_SegSet.emplace_back(id, minus);
    AddSegmentId(idx, id);
    return idx;
}

void CMasterSeqSegments::AddSegmentId(int idx, const CSeq_id_Handle& id)
{
    // An id seen before is moved to the new index, so a sequence used for two segments is found as
    // the later one.
    m_Id2Seg[id] = idx;
}

void CMasterSeqSegments::AddSegmentIds(int idx, const std::vector<CSeq_id_Handle>& ids)
{
    for (const CSeq_id_Handle& id : ids) {
        AddSegmentId(idx, id);
    }
}

void CMasterSeqSegments::AddSegmentIds(int idx, const std::list<CRef<CSeq_id>>& ids)
{
    for (const CRef<CSeq_id>& id : ids) {
        AddSegmentId(idx, CSeq_id_Handle::GetHandle(*id));
    }
}

// The first id already known picks the segment, and the whole list is then attached to it,
// including ids that pointed to another segment. If none is known, nothing changes.
void CMasterSeqSegments::AddSegmentIds(const std::vector<CSeq_id_Handle>& ids)
{
    for (const CSeq_id_Handle& id : ids) {
        int idx = FindSeg(id);
        if (idx >= 0) {
            AddSegmentIds(idx, ids);
            return;
        }
    }
}

void CMasterSeqSegments::AddSegmentIds(const std::list<CRef<CSeq_id>>& ids)
{
    std::vector<CSeq_id_Handle> handles;
    handles.reserve(ids.size());
    for (const CRef<CSeq_id>& id : ids) {
        handles.push_back(CSeq_id_Handle::GetHandle(*id));
    }
    AddSegmentIds(handles);
}

// Returns -1 for an id that belongs to no segment; callers must test for it before using the
// index.
int CMasterSeqSegments::FindSeg(const CSeq_id_Handle& id) const
{
    std::map<CSeq_id_Handle, int>::const_iterator it = m_Id2Seg.find(id);
    return it == m_Id2Seg.end() ? -1 : it->second;
}

void CHandleRangeMap::AddLocation(const CSeq_loc& loc, ETransSplicing mode)
{
    // One state serves the whole location, so pieces nested inside a mix are linked just like
    // those at the top level.
    SAddState state(mode);
    AddLocation(loc, state);
}

void CHandleRangeMap::AddLocation(const CSeq_loc& loc, SAddState& state)
{
    switch (loc.Which()) {
    case CSeq_loc::e_Empty:
        // Covers no positions, yet it creates an entry for the id and takes part in linking
        // neighbouring pieces.
        AddRange(loc.GetEmpty(), TRange::GetEmpty(), eNa_strand_unknown, state);
        break;
    case CSeq_loc::e_Whole:
        AddRange(loc.GetWhole(), TRange::GetWhole(), eNa_strand_unknown, state);
        break;
    case CSeq_loc::e_Int: {
        const CSeq_interval& i = loc.GetInt();
        AddRange(i.GetId(), i.GetFrom(), i.GetTo(),
                 i.IsSetStrand() ? i.GetStrand() : eNa_strand_unknown, state);
        break;
    }
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& i : loc.GetPacked_int().Get()) {
            AddRange(i->GetId(), i->GetFrom(), i->GetTo(),
                     i->IsSetStrand() ? i->GetStrand() : eNa_strand_unknown, state);
        }
        break;
    case CSeq_loc::e_Pnt: {
        const CSeq_point& p = loc.GetPnt();
        AddRange(p.GetId(), p.GetPoint(), p.GetPoint(),
                 p.IsSetStrand() ? p.GetStrand() : eNa_strand_unknown, state);
        break;
    }
    case CSeq_loc::e_Packed_pnt: {
        const CPacked_seqpnt& pp = loc.GetPacked_pnt();
        ENa_strand strand = pp.IsSetStrand() ? pp.GetStrand() : eNa_strand_unknown;
        CSeq_id_Handle id = CSeq_id_Handle::GetHandle(pp.GetId());
        // Each point is a range of its own: 5 and 9 give [5, 6) and [9, 10), leaving the positions
        // between them uncovered.
        for (TSeqPos p : pp.GetPoints()) {
            AddRange(id, TRange(p, p + 1), strand, state);
        }
        break;
    }
    case CSeq_loc::e_Mix:
        for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
            AddLocation(*part, state);
        }
        break;
    case CSeq_loc::e_Equiv:
        // Alternatives are added one after another like the parts of a mix, so the map covers the
        // union of them.
        for (const CRef<CSeq_loc>& part : loc.GetEquiv().Get()) {
            AddLocation(*part, state);
        }
        break;
    case CSeq_loc::e_Bond: {
        const CSeq_bond& bond = loc.GetBond();
        const CSeq_point& a = bond.GetA();
        AddRange(a.GetId(), a.GetPoint(), a.GetPoint(),
                 a.IsSetStrand() ? a.GetStrand() : eNa_strand_unknown, state);
        // The second point is optional. Only the bonded positions are covered, not the stretch
        // between them.
        if (bond.IsSetB()) {
            const CSeq_point& b = bond.GetB();
            AddRange(b.GetId(), b.GetPoint(), b.GetPoint(),
                     b.IsSetStrand() ? b.GetStrand() : eNa_strand_unknown, state);
        }
        break;
    }
    default:
        // null, feat and an unset location cover nothing
        break;
    }
}

void CHandleRangeMap::AddRange(const CSeq_id_Handle& id, const TRange& range,
                               ENa_strand strand, SAddState& state)
{
    // The entry is created even for an empty range. This reference is used again after further
    // insertions below, so TLocMap must keep references valid while it grows.
    CHandleRange& hr = m_LocMap[id];
    if (state.m_TransSplicing == eNoTransSplicing && state.m_PrevId && id &&
        id != state.m_PrevId) {
        // The location goes on beyond the ranges known for the previous id and began before those
        // of this one. GetOverlappingRange later widens both accordingly.
        m_LocMap[state.m_PrevId].SetMoreAfter();
        hr.SetMoreBefore();
        // Both indexes stay at -1 without a master, and e also when the previous id is no segment.
        // Then the two ids are linked but nothing is entered between them.
        int d = m_MasterSeq ? m_MasterSeq->FindSeg(state.m_PrevId) : -1;
        int e = d >= 0 ? m_MasterSeq->FindSeg(id) : -1;
        // Indexes that differ by one have no segment between them.
        if (e >= 0 && (e - d >= 2 || d - e >= 2)) {
            // A piece runs backwards through the master if exactly one of two things holds: it is
            // on a reverse strand, or its segment is placed reversed. A plus piece on a reversed
            // segment does so, a minus piece on the same segment does not. Both pieces must agree
            // with the direction from d to e.
            bool backwards = e < d;
            // linked only when both pieces run the same way through the master
            if (backwards == (s_IsReverse(state.m_PrevStrand) != m_MasterSeq->GetMinusStrand(d)) &&
                backwards == (m_MasterSeq->GetMinusStrand(e) != s_IsReverse(strand))) {
                int step = backwards ? -1 : 1;
                ENa_strand between = backwards ? s_Reverse(strand) : strand;
                // Both ends are left out: d = 1 and e = 4 visit segments 2 and 3, d = 4 and e = 1
                // visit 3 and 2. The empty range open on both sides marks a segment as crossed
                // without naming positions.
                for (int seg = d + step; seg != e; seg += step) {
                    m_LocMap[m_MasterSeq->GetHandle(seg)]
                        .AddRange(TRange::GetEmpty(), between, true, true);
                }
            }
        }
    }
    hr.AddRange(range, strand);
    // Stored only now, because the linking above needs the values of the previous piece.
    state.m_PrevId = id;
    state.m_PrevStrand = strand;
    state.m_PrevRange = range;
}

void CHandleRangeMap::AddRange(const CSeq_id_Handle& id, const TRange& range,
                               ENa_strand strand)
{
    // The fresh state knows no earlier piece, so ranges added through this overload are not linked
    // with each other.
    SAddState state;
    AddRange(id, range, strand, state);
}

void CHandleRangeMap::AddRange(const CSeq_id& id, const TRange& range,
                               ENa_strand strand, SAddState& state)
{
    AddRange(CSeq_id_Handle::GetHandle(id), range, strand, state);
}

void CHandleRangeMap::AddRange(const CSeq_id& id, const TRange& range, ENa_strand strand)
{
    SAddState state;
    AddRange(CSeq_id_Handle::GetHandle(id), range, strand, state);
}

void CHandleRangeMap::AddRange(const CSeq_id& id, TSeqPos from, TSeqPos to,
                               ENa_strand strand, SAddState& state)
{
    // Both ends are inclusive on input: 10 to 19 becomes [10, 20), and a point given as 10 to 10
    // becomes [10, 11).
    AddRange(CSeq_id_Handle::GetHandle(id), TRange(from, to + 1), strand, state);
}

void CHandleRangeMap::AddRange(const CSeq_id& id, TSeqPos from, TSeqPos to,
                               ENa_strand strand)
{
    SAddState state;
    AddRange(id, from, to, strand, state);
}

void CHandleRangeMap::AddRanges(const CSeq_id_Handle& id, const CHandleRange& hr)
{
    m_LocMap[id].AddRanges(hr);
}

namespace {

// Only ids present in both maps can overlap, so the smaller map is walked and the larger one
// searched. The smaller map's entry is passed first, so test must give the same answer with its
// arguments swapped.
template <class Test>
bool s_AnyCommonEntry(const CHandleRangeMap::TLocMap& a,
                      const CHandleRangeMap::TLocMap& b, Test test)
{
    const CHandleRangeMap::TLocMap& small = a.size() <= b.size() ? a : b;
    const CHandleRangeMap::TLocMap& large = a.size() <= b.size() ? b : a;
    for (const auto& entry : small) {
        CHandleRangeMap::TLocMap::const_iterator it = large.find(entry.first);
        if (it != large.end() && test(entry.second, it->second)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool CHandleRangeMap::IntersectingWithMap(const CHandleRangeMap& rmap) const
{
    return s_AnyCommonEntry(m_LocMap, rmap.m_LocMap,
        [](const CHandleRange& a, const CHandleRange& b) {
            return a.IntersectingWith(b);
        });
}

bool CHandleRangeMap::TotalRangeIntersectingWith(const CHandleRangeMap& rmap) const
{
    return s_AnyCommonEntry(m_LocMap, rmap.m_LocMap,
        [](const CHandleRange& a, const CHandleRange& b) {
            // Compares extents over both strands, gaps included. Ranges [0, 10) and [90, 100) in
            // one map therefore match [40, 50) in the other, although no single range overlaps.
            return CHandleRange::x_Intersecting(a.GetOverlappingRange(3), b.GetOverlappingRange(3));
        });
}

bool CHandleRangeMap::IntersectingWithLoc(const CSeq_loc& loc) const
{
    CHandleRangeMap rmap;
    // The temporary map is given no master segments, so a change of id opens the ends but enters
    // no segments in between.
    rmap.AddLocation(loc, eNoTransSplicing);
    return IntersectingWithMap(rmap);
}

} // namespace objects
} // namespace vorn
