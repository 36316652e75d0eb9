/*
 * Keeps the ranges that a location covers on one sequence, in the order added, with running totals
 * for quick overlap tests. The limiting constructor, AddRanges and MergeRange all feed AddRange,
 * which updates the totals. Those totals have two meanings: normally they are the plus and minus
 * strand extents, but once ranges on one strand step back over the origin, m_IsCircular is set and
 * they hold the lap before and the lap after it. Code that reads them must know which meaning
 * applies.
 */
#include <objmgr/impl/handle_range.hpp>

namespace vorn {
namespace objects {

namespace {

typedef CHandleRange::TRange TRange;

bool s_IsReverse(ENa_strand s)
{
    return s == eNa_strand_minus || s == eNa_strand_both_rev;
}

// Strands that count for both sides.
bool s_IsBothSides(ENa_strand s)
{
    return s == eNa_strand_unknown || s == eNa_strand_both || s == eNa_strand_both_rev;
}

} // namespace

CHandleRange::CHandleRange(void)
    : m_IsCircular(false), m_IsSingleStrand(true),
      m_MoreBefore(false), m_MoreAfter(false)
{
}

// Keeps only the parts inside limit. Replaying them through AddRange works out the totals and the
// circular state afresh: plus ranges [80, 100) and [0, 20) limited to [0, 50) leave just [0, 20),
// which is not circular.
CHandleRange::CHandleRange(const CHandleRange& src, const TRange& limit)
    : CHandleRange()
{
    for (const TRangeWithStrand& r : src.m_Ranges) {
        TRange piece = x_Intersection(r.first, limit);
        if (piece.NotEmpty()) {
            AddRange(piece, r.second);
        }
    }
}

bool CHandleRange::x_FirstIsReverse(void) const
{
    return !m_Ranges.empty() && s_IsReverse(m_Ranges.front().second);
}

void CHandleRange::AddRange(TRange range, ENa_strand strand,
                            bool more_before, bool more_after)
{
    // Flags are still recorded once strands are mixed, but GetOverlappingRange applies them only
    // to single-strand locations.
    if (m_Ranges.empty() || !m_IsSingleStrand) {
        if (more_before) m_MoreBefore = true;
        if (more_after) m_MoreAfter = true;
    }
    else {
        ENa_strand first = m_Ranges.front().second;
        if (strand != first) {
            // The totals hold laps at this point, so they are joined and filed again by strand.
            // Plus ranges [80, 100) and [0, 20) followed by a minus range give a plus total of [0,
            // 100).
            if (m_IsCircular) {
                // back to one linear lap on each side
                TRange all = m_TotalRanges_plus;
                all.CombineWith(m_TotalRanges_minus);
                if (first == eNa_strand_minus) {
                    m_TotalRanges_plus = TRange::GetEmpty();
                    m_TotalRanges_minus = all;
                }
                else {
                    m_TotalRanges_plus = all;
                    m_TotalRanges_minus = s_IsBothSides(first) ? all : TRange::GetEmpty();
                }
                m_IsCircular = false;
            }
            m_IsSingleStrand = false;
        }
        else if (!m_IsCircular) {
            // An empty range has no position to compare with, so the last range that has one is
            // used.
            TRanges::const_reverse_iterator last = m_Ranges.rbegin();
            while (last != m_Ranges.rend() && last->first.Empty()) {
                ++last;
            }
            bool wrap = false;
            if (last != m_Ranges.rend()) {
                // Ranges are expected to start further right on plus and further left on minus; a
                // step the other way means the origin was crossed. Plus [80, 100) followed by [0,
                // 20) wraps because 0 < 80, while equal starts do not.
                wrap = strand == eNa_strand_minus
                    ? last->first.GetFrom() < range.GetFrom()
                    : range.GetFrom() < last->first.GetFrom();
            }
            if (wrap) {
                m_IsCircular = true;
                // From here on the plus total is the lap before the origin, whatever the strand.
                // Minus-strand ranges were gathered in the minus total, so they move over before
                // it is cleared for the second lap.
                if (m_TotalRanges_minus.NotEmpty()) {
                    m_TotalRanges_plus.CombineWith(m_TotalRanges_minus);
                }
                m_TotalRanges_minus = TRange::GetEmpty();
            }
            else if (more_after) {
                // An earlier range already precedes this one, so only the far side can still be
                // open.
                m_MoreAfter = true;
            }
        }
    }
    m_Ranges.emplace_back(range, strand);
    // An empty range stays in the list, where its strand still counts for GetStrandsFlag, but it
    // must not widen the totals.
    if (range.Empty()) {
        return;
    }
    if (!m_IsCircular && strand != eNa_strand_minus) {
        m_TotalRanges_plus.CombineWith(range);
        if (s_IsBothSides(strand)) {
            m_TotalRanges_minus.CombineWith(range);
        }
    }
    else {
        // after a wrap every range belongs to the lap past the origin
        m_TotalRanges_minus.CombineWith(range);
    }
}

// Ranges are replayed in their stored order because wrap detection depends on it. hr must be
// another object, since AddRange appends to the list being walked.
void CHandleRange::AddRanges(const CHandleRange& hr)
{
    for (const TRangeWithStrand& r : hr.m_Ranges) {
        AddRange(r.first, r.second);
    }
}

// The strand is ignored and the result stored as unknown. Ranges that overlap or abut are
// absorbed: [10, 20) and [20, 30) become [10, 30). The totals need no shrinking, as the merged
// range covers all that it replaces.
void CHandleRange::MergeRange(TRange range, ENa_strand /*strand*/)
{
    for (TRanges::iterator it = m_Ranges.begin(); it != m_Ranges.end(); ) {
        const TRange& r = it->first;
        if (r.NotEmpty() &&
            (x_Intersecting(r, range) || r.GetFrom() == range.GetToOpen() ||
             r.GetToOpen() == range.GetFrom())) {
            range.CombineWith(r);
            it = m_Ranges.erase(it);
        }
        else {
            ++it;
        }
    }
    AddRange(range, eNa_strand_unknown);
}

// Returns 1 for plus, 2 for minus, 3 for both and 0 when nothing was added. Totals of a circular
// location say nothing about strands, so there the first range's strand decides.
unsigned int CHandleRange::GetStrandsFlag(void) const
{
    if (m_Ranges.empty()) {
        return 0;
    }
    ENa_strand first = m_Ranges.front().second;
    unsigned int ret = 0;
    if ((!m_IsCircular && m_TotalRanges_plus.NotEmpty()) || first != eNa_strand_minus) {
        ret |= 1;
    }
    if ((!m_IsCircular && m_TotalRanges_minus.NotEmpty()) || s_IsBothSides(first) ||
        first == eNa_strand_minus) {
        ret |= 2;
    }
    return ret;
}

TSeqPos CHandleRange::GetLeft(void) const
{
    // Left can exceed right here: plus ranges [80, 100) and [0, 20) give 80 as left and 19 as
    // right.
    if (m_IsCircular) {
        return x_FirstIsReverse() ? m_TotalRanges_minus.GetFrom()
                                  : m_TotalRanges_plus.GetFrom();
    }
    TSeqPos a = m_TotalRanges_plus.GetFrom(), b = m_TotalRanges_minus.GetFrom();
    return a < b ? a : b;
}

TSeqPos CHandleRange::GetRight(void) const
{
    if (m_IsCircular) {
        return x_FirstIsReverse() ? m_TotalRanges_plus.GetTo()
                                  : m_TotalRanges_minus.GetTo();
    }
    // An empty total has no last position and must stay out of the comparison.
    if (m_TotalRanges_minus.Empty()) {
        return m_TotalRanges_plus.GetTo();
    }
    if (m_TotalRanges_plus.Empty()) {
        return m_TotalRanges_minus.GetTo();
    }
    TSeqPos a = m_TotalRanges_plus.GetTo(), b = m_TotalRanges_minus.GetTo();
    return a < b ? b : a;
}

TRange CHandleRange::GetOverlappingRange(unsigned int flags) const
{
    // A location across the origin has no single linear extent, so the whole sequence is returned
    // if its side was asked for.
    if (m_IsCircular) {
        unsigned int side = x_FirstIsReverse() ? 2 : 1;
        return (flags & side) ? TRange::GetWhole() : TRange::GetEmpty();
    }
    TRange ret;
    if (flags & 1) {
        ret = m_TotalRanges_plus;
    }
    if (flags & 2) {
        ret.CombineWith(m_TotalRanges_minus);
    }
    // Open ends stretch the result to the edge of the sequence. An empty range with both flags, as
    // CHandleRangeMap adds for segments between two pieces, becomes the whole sequence when flags
    // include its strand.
    if (m_IsSingleStrand && (m_MoreBefore || m_MoreAfter) && !m_Ranges.empty()) {
        ENa_strand first = m_Ranges.front().second;
        bool extend_back, extend_forward;
        if (first == eNa_strand_minus) {
            // on the minus strand "before" lies to the right
            if (!(flags & 2)) {
                return ret;
            }
            extend_back = m_MoreAfter;
            extend_forward = m_MoreBefore;
        }
        else {
            if (!s_IsBothSides(first) && !(flags & 1)) {
                return ret;
            }
            extend_back = m_MoreBefore;
            extend_forward = m_MoreAfter;
        }
        if (extend_back) {
            ret.SetFrom(TRange::GetWholeFrom());
        }
        if (extend_forward) {
            ret.SetToOpen(TRange::GetWholeToOpen());
        }
    }
    return ret;
}

// Strands and open ends play no part here, and gaps are bridged: ranges [0, 10) and [50, 60)
// queried with [5, 55) give [5, 55).
TRange CHandleRange::GetOverlappingRange(const TRange& range) const
{
    TRange ret;
    if (range.Empty()) {
        return ret;
    }
    for (const TRangeWithStrand& r : m_Ranges) {
        ret.CombineWith(x_Intersection(r.first, range));
    }
    return ret;
}

// Meaningful only for a circular location. With the origin included, plus ranges [80, 100) and [0,
// 20) give 80 to the end here, and the start to 20 from GetCircularRangeEnd. On a reverse strand
// the opposite edges are opened.
TRange CHandleRange::GetCircularRangeStart(bool include_origin) const
{
    if (!include_origin) {
        return m_TotalRanges_plus;
    }
    if (x_FirstIsReverse()) {
        return TRange(TRange::GetWholeFrom(), m_TotalRanges_plus.GetToOpen());
    }
    return TRange(m_TotalRanges_plus.GetFrom(), TRange::GetWholeToOpen());
}

TRange CHandleRange::GetCircularRangeEnd(bool include_origin) const
{
    if (!include_origin) {
        return m_TotalRanges_minus;
    }
    if (x_FirstIsReverse()) {
        return TRange(m_TotalRanges_minus.GetFrom(), TRange::GetWholeToOpen());
    }
    return TRange(TRange::GetWholeFrom(), m_TotalRanges_minus.GetToOpen());
}

bool CHandleRange::HasGaps(void) const
{
    // Only the number of ranges counts, so two that abut are also reported as a gap.
    return m_Ranges.size() > 1 || m_MoreBefore || m_MoreAfter;
}

bool CHandleRange::IntersectingWithTotalRange(const CHandleRange& hr) const
{
    // Laps cannot be compared strand by strand, so a circular location on either side yields true.
    // The answer means that an overlap is possible, not that there is one.
    if (m_IsCircular || hr.m_IsCircular) {
        return true;
    }
    return x_Intersecting(m_TotalRanges_plus, hr.m_TotalRanges_plus) ||
        x_Intersecting(m_TotalRanges_minus, hr.m_TotalRanges_minus);
}

bool CHandleRange::IntersectingWithSubranges(const CHandleRange& hr) const
{
    for (const TRangeWithStrand& a : m_Ranges) {
        for (const TRangeWithStrand& b : hr.m_Ranges) {
            if (x_Intersecting(a.first, b.first) &&
                x_IntersectingStrands(a.second, b.second)) {
                return true;
            }
        }
    }
    return false;
}

bool CHandleRange::IntersectingWith(const TRange& range, ENa_strand strand) const
{
    if (range.Empty()) {
        return false;
    }
    for (const TRangeWithStrand& r : m_Ranges) {
        if (x_Intersecting(r.first, range) && x_IntersectingStrands(r.second, strand)) {
            return true;
        }
    }
    return false;
}

bool CHandleRange::IntersectingWith_NoStrand(const CHandleRange& hr) const
{
    // Rejects distant locations before comparing every pair. The value 3 asks for both strands,
    // and a circular location then yields the whole sequence, so it is not rejected by mistake.
    if (!x_Intersecting(GetOverlappingRange(3), hr.GetOverlappingRange(3))) {
        return false;
    }
    for (const TRangeWithStrand& a : m_Ranges) {
        for (const TRangeWithStrand& b : hr.m_Ranges) {
            if (x_Intersecting(a.first, b.first)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace objects
} // namespace vorn
