// Diagonals of a pairwise alignment and their differences.

#include <objtools/alnmgr/align_range_coll.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

const char* CAlignRangeCollException::GetErrCodeString(void) const
{
    return "CAlignRangeCollection - operation resulted in invalid state.";
}

// The ranges must touch on the first sequence with b behind this one. On the second sequence b
// starts where this ends if direct, but ends where this starts if reversed: a reversed range with
// second start 10 is continued by one whose second end is 10.
bool CAlignRange::IsContinuedBy(const CAlignRange& b) const
{
    if (IsDirect() != b.IsDirect()  ||  FirstEnd() != b.firstStart) {
        return false;
    }
    return IsDirect() ? SecondEnd() == b.secondStart : b.SecondEnd() == secondStart;
}

namespace {

// Tries both orders, so callers need not know which range comes first.
bool s_Continue(const CAlignRange& a, const CAlignRange& b)
{
    return a.IsContinuedBy(b)  ||  b.IsContinuedBy(a);
}

// Looks at the first sequence alone. The ends are exclusive, so ranges that merely touch do not
// overlap.
bool s_Overlap(const CAlignRange& a, const CAlignRange& b)
{
    return a.firstStart < b.FirstEnd()  &&  b.firstStart < a.FirstEnd();
}

// into covers both on the first sequence.
void s_Merge(CAlignRange& into, const CAlignRange& other)
{
    // Right only for ranges that s_Continue accepts, since the lengths are simply added. The lower
    // second start serves both directions: in a reversed pair the later piece has the lower one.
    into.firstStart = std::min(into.firstStart, other.firstStart);
    into.secondStart = std::min(into.secondStart, other.secondStart);
    into.length += other.length;
}

} // namespace

// Adds a range and records in m_Flags what has been seen. A sorted collection joins the range with
// touching neighbours on the same diagonal, unless fAbuttingOk asks for them to stay separate. An
// unsorted one just appends, checks nothing and marks the state unchecked.
void CAlignRangeCollection::insert(const CAlignRange& range)
{
    m_Flags |= range.IsDirect() ? fSeenDirect : fSeenReversed;
    if ( !(m_Flags & fKeepSorted) ) {
        m_Ranges.push_back(range);
        m_Flags |= fStateUnchecked;
        return;
    }
    auto pos = std::lower_bound(m_Ranges.begin(), m_Ranges.end(), range,
                                [](const CAlignRange& a, const CAlignRange& b) {
                                    return a.firstStart < b.firstStart;
                                });
    // Points to the stored range that has absorbed the new one; while it is null, the range still
    // has to be inserted.
    CAlignRange* merged = 0;
    if (pos != m_Ranges.begin()) {
        CAlignRange& prev = *std::prev(pos);
        if (s_Continue(prev, range)) {
            if (m_Flags & fAbuttingOk) {
                m_Flags |= fSeenAbutting;
            } else {
                s_Merge(prev, range);
                merged = &prev;
            }
        } else if (s_Overlap(prev, range)) {
            m_Flags |= fSeenOverlap;
        }
    }
    if (pos != m_Ranges.end()) {
        // After a merge to the left, the grown range is what may now reach pos. With 0..5 and
        // 10..15 on one diagonal, inserting 5..10 first makes 0..10, which then absorbs 10..15,
        // and pos is erased.
        const CAlignRange& probe = merged ? *merged : range;
        if (s_Continue(probe, *pos)) {
            if (m_Flags & fAbuttingOk) {
                m_Flags |= fSeenAbutting;
            } else if (merged) {
                s_Merge(*merged, *pos);
                m_Ranges.erase(pos);
                pos = m_Ranges.end();
            } else {
                s_Merge(*pos, range);
                merged = &*pos;
            }
        } else if (s_Overlap(probe, *pos)) {
            m_Flags |= fSeenOverlap;
        }
    }
    if ( !merged ) {
        m_Ranges.insert(pos, range);
    }
    // The seen flags are not cleared by insert, so a forbidden state is reported again by later
    // sorted inserts. The range is already stored when the exception is thrown.
    const bool invalid =
        ((m_Flags & fSeenDirect)  &&  (m_Flags & fSeenReversed)  &&  !(m_Flags & fMixedDirOk))  ||
        ((m_Flags & fSeenOverlap)  &&  !(m_Flags & fOverlapOk))  ||
        ((m_Flags & fSeenAbutting)  &&  !(m_Flags & fAbuttingOk));
    if (invalid) {
        m_Flags |= fStateInvalid;
        VORN_THROW(CAlignRangeCollException, eInvalidState,
                   "CAlignRangeCollection - operation resulted in invalid state.");
    }
}

// Ranges are kept sorted and may mix directions, but overlaps on the first sequence are not
// allowed and make insert throw. The index starts dirty because nothing has been indexed yet.
CDiagRangeCollection::CDiagRangeCollection(int firstWidth, int secondWidth)
    : CAlignRangeCollection(fKeepSorted | fMixedDirOk), m_IndexDirty(true),
      m_FirstWidth(firstWidth), m_SecondWidth(secondWidth)
{
}

namespace {

// Drops n units at the low end of the first sequence. In a reversed range that end pairs with the
// high end of the second, so secondStart stays: first 0, second 100, length 10, cut by 3 with
// widths 1, becomes first 3, second 100, length 7.
void s_CutFirstFront(CAlignRange& r, std::int32_t n, int w1, int w2)
{
    r.firstStart += std::uint32_t(n * w1);
    r.length -= n;
    if (r.IsDirect()) {
        r.secondStart += std::uint32_t(n * w2);
    }
}

// The high end of the first sequence pairs with the low end of a reversed second, so there
// secondStart moves up instead.
void s_CutFirstBack(CAlignRange& r, std::int32_t n, int w2)
{
    r.length -= n;
    if ( !r.IsDirect() ) {
        r.secondStart += std::uint32_t(n * w2);
    }
}

void s_CutSecondFront(CAlignRange& r, std::int32_t n, int w1, int w2)
{
    r.secondStart += std::uint32_t(n * w2);
    r.length -= n;
    if (r.IsDirect()) {
        r.firstStart += std::uint32_t(n * w1);
    }
}

void s_CutSecondBack(CAlignRange& r, std::int32_t n, int w1)
{
    r.length -= n;
    if ( !r.IsDirect() ) {
        r.firstStart += std::uint32_t(n * w1);
    }
}

// The index holds the addresses of the ranges, so it must be rebuilt whenever the collection
// behind it changes.
template <class TIndex>
void s_BuildIndex(const CAlignRangeCollection::TRanges& ranges, TIndex& index)
{
    index.clear();
    for (const CAlignRange& r : ranges) {
        index.emplace(r.secondStart, &r);
    }
}

} // namespace

// Despite the parameter's name, what goes into difference is the part of subtrahend that this
// collection does not cover. The first pass removes what is covered on the first sequence, the
// second pass what is covered on the second. Results are added to whatever difference already
// holds.
void CDiagRangeCollection::Diff(const CAlignRangeCollection& subtrahend,
                                CAlignRangeCollection& difference)
{
    if (m_Ranges.empty()) {
        for (const CAlignRange& r : subtrahend.GetRanges()) {
            difference.insert(r);
        }
        return;
    }
    CAlignRangeCollection first_pass(fKeepSorted);
    // One iterator serves the whole pass and moves only forward, so subtrahend must be ordered by
    // first start.
    TRanges::const_iterator r_it = m_Ranges.begin();
    for (const CAlignRange& r : subtrahend.GetRanges()) {
        x_Diff(r, first_pass, r_it);
    }
    s_BuildIndex(m_Ranges, m_SecondIndex);
    // Cleared before s_it is taken; otherwise x_DiffSecond would rebuild the index and restart the
    // iterator.
    m_IndexDirty = false;
    TSecondIndex pass_index;
    s_BuildIndex(first_pass.GetRanges(), pass_index);
    TSecondIndex::const_iterator s_it = m_SecondIndex.begin();
    for (const auto& entry : pass_index) {
        x_DiffSecond(*entry.second, difference, s_it);
    }
}

void CDiagRangeCollection::x_Diff(const CAlignRange& range, CAlignRangeCollection& result,
                                  TRanges::const_iterator& r_it)
{
    CAlignRange r = range;
    // Finds the first range that ends beyond r's start. Searching by end works because sorted
    // ranges without overlap also have ascending ends.
    r_it = std::upper_bound(r_it, m_Ranges.cend(), r.firstStart,
                            [](std::uint32_t pos, const CAlignRange& c) {
                                return pos < c.FirstEnd();
                            });
    if (r_it == m_Ranges.cend()) {
        if (r.length != 0) {
            result.insert(r);
        }
        return;
    }
    for (;;) {
        const CAlignRange& c = *r_it;
        if (r.firstStart < c.firstStart) {
            // k is how far r reaches into or past c, in 64 bits so that it can be negative. For r
            // 0..20 and c 5..10, k is 15 and before keeps 0..5; the cut below then leaves 10..20
            // for the next c.
            const std::int64_t k = std::int64_t(r.FirstEnd()) - c.firstStart;
            if (k < 1) {
                if (r.length != 0) {
                    result.insert(r);
                }
                return;
            }
            CAlignRange before = r;
            s_CutFirstBack(before, std::int32_t(k / m_FirstWidth), m_SecondWidth);
            if (before.length != 0) {
                result.insert(before);
            }
        }
        s_CutFirstFront(r, std::int32_t((std::int64_t(c.FirstEnd()) - r.firstStart) /
                                        m_FirstWidth),
                        m_FirstWidth, m_SecondWidth);
        // The cut may exceed what is left, taking length to zero or below: r 5..8 inside c 0..10
        // is cut by 5. r_it stays on c, as the next range may start inside it too.
        if (r.length < 1) {
            return;
        }
        ++r_it;
        if (r_it == m_Ranges.cend()) {
            result.insert(r);
            return;
        }
    }
}

// Does the work of x_Diff on the second sequence, walking the index by second start. Successive
// calls must pass ranges in ascending second start, which Diff ensures by going through
// pass_index.
void CDiagRangeCollection::x_DiffSecond(const CAlignRange& range,
                                        CAlignRangeCollection& result,
                                        TSecondIndex::const_iterator& r_it)
{
    if (m_IndexDirty) {
        s_BuildIndex(m_Ranges, m_SecondIndex);
        m_IndexDirty = false;
        r_it = m_SecondIndex.begin();
    }
    CAlignRange r = range;
    while (r_it != m_SecondIndex.cend()  &&  r_it->second->SecondEnd() <= r.secondStart) {
        ++r_it;
    }
    if (r_it == m_SecondIndex.cend()) {
        if (r.length != 0) {
            result.insert(r);
        }
        return;
    }
    for (;;) {
        const CAlignRange& c = *r_it->second;
        if (r.secondStart < c.secondStart) {
            const std::int64_t k = std::int64_t(r.SecondEnd()) - c.secondStart;
            if (k < 1) {
                if (r.length != 0) {
                    result.insert(r);
                }
                return;
            }
            // For a reversed range the part before c lies at the high end of the first sequence.
            // With first 0..10, second 100..110 and c at 104..106, k is 6 and before becomes first
            // 6..10, second 100..104; the cut below leaves first 0..4, second 106..110.
            CAlignRange before = r;
            s_CutSecondBack(before, std::int32_t(k / m_SecondWidth), m_FirstWidth);
            if (before.length != 0) {
                result.insert(before);
            }
        }
        s_CutSecondFront(r, std::int32_t((std::int64_t(c.SecondEnd()) - r.secondStart) /
                                         m_SecondWidth),
                         m_FirstWidth, m_SecondWidth);
        if (r.length < 1) {
            return;
        }
        ++r_it;
        if (r_it == m_SecondIndex.cend()) {
            result.insert(r);
            return;
        }
    }
}

} // namespace objects
} // namespace vorn
