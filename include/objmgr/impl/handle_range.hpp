#ifndef OBJMGR_IMPL___HANDLE_RANGE__HPP
#define OBJMGR_IMPL___HANDLE_RANGE__HPP

/// @file handle_range.hpp
/// What one location covers on one sequence: its ranges with strands and a
/// total per strand side, so candidates are rejected before per-range work.

#include <objects/seqloc/seq_pos.hpp>
#include <objects/seqloc/Na_strand_.hpp>

#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CHandleRange
{
public:
    typedef CRange<TSeqPos> TRange;
    typedef std::pair<TRange, ENa_strand> TRangeWithStrand;
    typedef std::vector<TRangeWithStrand> TRanges;
    typedef TRanges::const_iterator const_iterator;

    CHandleRange(void);
    /// The ranges of src clipped to limit; the flags come from the adds.
    CHandleRange(const CHandleRange& src, const TRange& limit);

    bool Empty(void) const { return m_Ranges.empty(); }
    const_iterator begin(void) const { return m_Ranges.begin(); }
    const_iterator end(void) const { return m_Ranges.end(); }
    const TRanges& GetRanges(void) const { return m_Ranges; }
    const TRange& GetTotalRange_plus(void) const { return m_TotalRanges_plus; }
    const TRange& GetTotalRange_minus(void) const { return m_TotalRanges_minus; }
    bool IsCircular(void) const { return m_IsCircular; }
    bool IsSingleStrand(void) const { return m_IsSingleStrand; }
    bool IsMoreBefore(void) const { return m_MoreBefore; }
    bool IsMoreAfter(void) const { return m_MoreAfter; }
    void SetMoreBefore(void) { m_MoreBefore = true; }
    void SetMoreAfter(void) { m_MoreAfter = true; }

    void AddRange(TRange range, ENa_strand strand)
    { AddRange(range, strand, false, false); }
    void AddRange(TRange range, ENa_strand strand, bool more_before, bool more_after);
    void AddRanges(const CHandleRange& hr);
    /// Unites every listed range that meets or touches range into it and
    /// adds the union on the unknown strand.
    void MergeRange(TRange range, ENa_strand strand);

    /// Bit 1 plus side, bit 2 minus side.
    unsigned int GetStrandsFlag(void) const;
    TSeqPos GetLeft(void) const;
    TSeqPos GetRight(void) const;
    /// flags: bit 1 plus side, bit 2 minus side.
    TRange GetOverlappingRange(unsigned int flags = 3) const;
    TRange GetOverlappingRange(const TRange& range) const;
    TRange GetCircularRangeStart(bool include_origin = true) const;
    TRange GetCircularRangeEnd(bool include_origin = true) const;
    bool HasGaps(void) const;

    bool IntersectingWithTotalRange(const CHandleRange& hr) const;
    bool IntersectingWithSubranges(const CHandleRange& hr) const;
    bool IntersectingWith(const CHandleRange& hr) const
    { return IntersectingWithTotalRange(hr) && IntersectingWithSubranges(hr); }
    bool IntersectingWith(const TRange& range, ENa_strand strand) const;
    bool IntersectingWith_NoStrand(const CHandleRange& hr) const;

    static bool x_IntersectingStrands(ENa_strand a, ENa_strand b)
    { return a == eNa_strand_unknown || b == eNa_strand_unknown || a == b; }
    /// The common part of two ranges, or the empty range.
    static TRange x_Intersection(const TRange& a, const TRange& b)
    {
        TSeqPos from = a.GetFrom() < b.GetFrom() ? b.GetFrom() : a.GetFrom();
        TSeqPos to_open = b.GetToOpen() < a.GetToOpen() ? b.GetToOpen() : a.GetToOpen();
        return from < to_open ? TRange(from, to_open) : TRange();
    }
    static bool x_Intersecting(const TRange& a, const TRange& b)
    { return x_Intersection(a, b).NotEmpty(); }

private:
    bool x_FirstIsReverse(void) const;

    TRanges m_Ranges;
    TRange  m_TotalRanges_plus;
    TRange  m_TotalRanges_minus;
    bool    m_IsCircular;
    bool    m_IsSingleStrand;
    bool    m_MoreBefore;
    bool    m_MoreAfter;
};

} // namespace objects
} // namespace vorn

#endif
