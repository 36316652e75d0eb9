// Location index: ranges per sequence, their totals and flags, and the
// per-sequence map built from locations.

#include <objmgr/impl/handle_range_map.hpp>

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the index that stores a location as ranges per sequence, from single range lists up to
// maps over several sequences and the segment table of a master sequence. Ranges are added in the
// order of the location, and that order decides whether a list is circular and which pieces extend
// beyond their ends. Maps are filled from locations, optionally after a segment table has been
// set, and are then queried for entries, totals and intersections. Range objects have an open end
// while interval locations have a closed one, so 10-19 in a location is 10, 20 in an expectation.
typedef CHandleRange::TRange TRange;
// The open end of the whole range; in expectations it means "up to the end of the sequence,
// however long".
const TSeqPos kMax = TRange::GetWholeToOpen();

// One call of AddRange. The end is open: {10, 20} covers positions 10 to 19.
struct SAdd {
    TSeqPos from, to_open;
    ENa_strand strand;
};

// The ranges to add and the totals expected afterwards. In strands, bit 1 stands for plus and bit
// 2 for minus, so 3 is both. right is the last position covered, one less than the open end.
struct SRangeCase {
    const char* name;
    std::vector<SAdd> adds;
    TRange plus, minus;
    bool circular, single_strand;
    unsigned int strands;
    TSeqPos left, right;
    TRange overlap;
};

// Adds strictly in the given order. Sorting the input would change results, because a wrap is
// recognised by a start that goes against the strand's direction.
CHandleRange s_Build(const std::vector<SAdd>& adds)
{
    CHandleRange hr;
    for (const SAdd& a : adds) {
        hr.AddRange(TRange(a.from, a.to_open), a.strand);
    }
    return hr;
}

TEST(HandleRange, TotalsFlagsAndEnds)
{
    const TRange E = TRange::GetEmpty();
    // In the first row 10-20 is followed by 5-8 on plus. The smaller start means a wrap, so the
    // plus total keeps the part before the origin and the minus total is used for the part after
    // it. Left is then 10, right is 7 and the overlap is the whole sequence. When a minus range
    // follows, the wrap is given up: the plus parts merge to 5-20 and the minus total is free for
    // 30-40.
    const SRangeCase cases[] = {
        {"plus wraps on a smaller start", {{10, 20, eNa_strand_plus}, {5, 8, eNa_strand_plus}},
         TRange(10, 20), TRange(5, 8), true, true, 1, 10, 7, TRange::GetWhole()},
        {"plus ascending stays linear", {{5, 8, eNa_strand_plus}, {10, 20, eNa_strand_plus}},
         TRange(5, 20), E, false, true, 1, 5, 19, TRange(5, 20)},
        {"minus descending stays linear", {{10, 20, eNa_strand_minus}, {5, 8, eNa_strand_minus}},
         E, TRange(5, 20), false, true, 2, 5, 19, TRange(5, 20)},
        {"minus wraps on a larger start", {{5, 8, eNa_strand_minus}, {10, 20, eNa_strand_minus}},
         TRange(5, 8), TRange(10, 20), true, true, 2, 10, 7, TRange::GetWhole()},
        {"unknown counts for both sides", {{3, 9, eNa_strand_unknown}},
         TRange(3, 9), TRange(3, 9), false, true, 3, 3, 8, TRange(3, 9)},
        {"plus then minus is mixed", {{3, 9, eNa_strand_plus}, {20, 30, eNa_strand_minus}},
         TRange(3, 9), TRange(20, 30), false, false, 3, 3, 29, TRange(3, 30)},
        {"another strand undoes a wrap",
         {{10, 20, eNa_strand_plus}, {5, 8, eNa_strand_plus}, {30, 40, eNa_strand_minus}},
         TRange(5, 20), TRange(30, 40), false, false, 3, 5, 39, TRange(5, 40)},
        {"an empty range changes no total", {{7, 9, eNa_strand_plus}, {kMax, kMax, eNa_strand_plus}},
         TRange(7, 9), E, false, true, 1, 7, 8, TRange(7, 9)},
    };
    for (const SRangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHandleRange hr = s_Build(c.adds);
        EXPECT_EQ(hr.GetTotalRange_plus(), c.plus);
        EXPECT_EQ(hr.GetTotalRange_minus(), c.minus);
        EXPECT_EQ(hr.IsCircular(), c.circular);
        EXPECT_EQ(hr.IsSingleStrand(), c.single_strand);
        EXPECT_EQ(hr.GetStrandsFlag(), c.strands);
        EXPECT_EQ(hr.GetLeft(), c.left);
        EXPECT_EQ(hr.GetRight(), c.right);
        // The argument 3 asks for both strands.
        EXPECT_EQ(hr.GetOverlappingRange(3), c.overlap);
        // Every added range stays in the list, even the empty one that changes no total.
        EXPECT_EQ(hr.GetRanges().size(), c.adds.size());
    }
}

TEST(HandleRange, CircularPiecesAndSides)
{
    CHandleRange plus = s_Build({{10, 20, eNa_strand_plus}, {5, 8, eNa_strand_plus}});
    // With true the piece before the origin is stretched to the end of the sequence and the piece
    // after it starts at 0; with false the piece keeps its own bounds, 10-20.
    EXPECT_EQ(plus.GetCircularRangeStart(true), TRange(10, kMax));
    EXPECT_EQ(plus.GetCircularRangeEnd(true), TRange(0, 8));
    EXPECT_EQ(plus.GetCircularRangeStart(false), TRange(10, 20));
    // The minus total holds the wrapped piece 5-8 here, but the location is on plus only, so a
    // query for minus must come back empty.
    EXPECT_EQ(plus.GetOverlappingRange(2), TRange::GetEmpty());

    CHandleRange minus = s_Build({{5, 8, eNa_strand_minus}, {10, 20, eNa_strand_minus}});
    // On minus the walk goes downwards: it starts at 5-8, runs to 0 and re-enters from the high
    // end down to 10.
    EXPECT_EQ(minus.GetCircularRangeStart(true), TRange(0, 8));
    EXPECT_EQ(minus.GetCircularRangeEnd(true), TRange(10, kMax));
    EXPECT_EQ(minus.GetOverlappingRange(1), TRange::GetEmpty());
    EXPECT_EQ(minus.GetOverlappingRange(2), TRange::GetWhole());
    // a circular side meets anything by its totals
    CHandleRange far = s_Build({{1000, 2000, eNa_strand_plus}});
    // By totals a circular location covers everything, so 1000-2000 meets it. IntersectingWith
    // compares the listed ranges, 10-20 and 5-8, and finds no common position.
    EXPECT_TRUE(plus.IntersectingWithTotalRange(far));
    EXPECT_FALSE(plus.IntersectingWith(far));
}

TEST(HandleRange, MoreFlagsExtendOneStrandOnly)
{
    // Before and after follow the strand's direction, not the coordinates. More before a plus
    // range 10-20 extends it down to 0, and more before a minus range extends it up to the end.
    // Unknown runs like plus and both_rev like minus, yet both answer for either strand flag. A
    // query for the opposite strand gives the empty range, whatever the flags say.
    struct {
        ENa_strand strand;
        bool before, after;
        unsigned int flags;
        TRange expected;
    } cases[] = {
        {eNa_strand_plus, true, false, 3, TRange(0, 20)},
        {eNa_strand_plus, false, true, 3, TRange(10, kMax)},
        {eNa_strand_plus, true, true, 2, TRange::GetEmpty()},
        {eNa_strand_minus, true, false, 3, TRange(10, kMax)},
        {eNa_strand_minus, false, true, 3, TRange(0, 20)},
        {eNa_strand_minus, true, true, 1, TRange::GetEmpty()},
        {eNa_strand_unknown, true, false, 2, TRange(0, 20)},
        {eNa_strand_both_rev, false, true, 1, TRange(10, kMax)},
    };
    for (const auto& c : cases) {
        // Makes a readable key for the failing row: its last two digits are before and after, so a
        // row with only before set ends in 10.
        SCOPED_TRACE(int(c.strand) * 100 + c.before * 10 + c.after);
        CHandleRange hr;
        hr.AddRange(TRange(10, 20), c.strand, c.before, c.after);
        // Either flag alone is enough to count as a gap, and each row sets at least one.
        EXPECT_TRUE(hr.HasGaps());
        EXPECT_EQ(hr.GetOverlappingRange(c.flags), c.expected);
    }
    // mixed strands: the flags no longer extend the totals
    CHandleRange mixed;
    mixed.AddRange(TRange(10, 20), eNa_strand_plus, true, true);
    mixed.AddRange(TRange(30, 40), eNa_strand_minus);
    // Just the union of 10-20 and 30-40; with the flags in effect it would reach down to 0 and up
    // to the end.
    EXPECT_EQ(mixed.GetOverlappingRange(3), TRange(10, 40));

    CHandleRange single;
    single.AddRange(TRange(10, 20), eNa_strand_plus);
    EXPECT_FALSE(single.HasGaps());
}

TEST(HandleRange, MergeClipAndSubranges)
{
    CHandleRange hr = s_Build({{0, 10, eNa_strand_plus}, {30, 40, eNa_strand_plus}});
    // 10-20 shares no position with 0-10 but touches it, and touching is enough to merge. The
    // merged range is taken out of its place and put at the end of the list, so 30-40 moves to the
    // front. Its strand becomes unknown although both parts were on plus.
    hr.MergeRange(TRange(10, 20), eNa_strand_plus);
    ASSERT_EQ(hr.GetRanges().size(), 2u);
    EXPECT_EQ(hr.GetRanges()[0].first, TRange(30, 40));
    EXPECT_EQ(hr.GetRanges()[1].first, TRange(0, 20));
    EXPECT_EQ(hr.GetRanges()[1].second, eNa_strand_unknown);

    // a range joining two listed ones swallows both
    CHandleRange two = s_Build({{0, 10, eNa_strand_plus}, {20, 30, eNa_strand_plus}});
    two.MergeRange(TRange(10, 20), eNa_strand_plus);
    ASSERT_EQ(two.GetRanges().size(), 1u);
    EXPECT_EQ(two.GetRanges()[0].first, TRange(0, 30));

    // The constructor with a range copies and clips: 0-10 becomes 5-10, 20-30 becomes 20-25, and
    // 50-60 lies outside and is dropped. The remaining two are still on different strands.
    CHandleRange clipped(s_Build({{0, 10, eNa_strand_plus}, {20, 30, eNa_strand_minus},
                                  {50, 60, eNa_strand_plus}}),
                         TRange(5, 25));
    ASSERT_EQ(clipped.GetRanges().size(), 2u);
    EXPECT_EQ(clipped.GetRanges()[0].first, TRange(5, 10));
    EXPECT_EQ(clipped.GetRanges()[1].first, TRange(20, 25));
    EXPECT_FALSE(clipped.IsSingleStrand());

    // After the merge the list is 30-40 and 0-20. Clipped to 5-35 this leaves 30-35 and 5-20, and
    // the answer is the span around them, including the uncovered 20-30.
    EXPECT_EQ(hr.GetOverlappingRange(TRange(5, 35)), TRange(5, 35));
    EXPECT_EQ(hr.GetOverlappingRange(TRange::GetEmpty()), TRange::GetEmpty());
}

TEST(HandleRange, StrandsMeet)
{
    // Unknown meets any strand in either argument; otherwise the strands must be equal. "Both" is
    // no wildcard here, so plus against both is false.
    struct {
        ENa_strand a, b;
        bool meet;
    } cases[] = {
        {eNa_strand_plus, eNa_strand_both, false},
        {eNa_strand_unknown, eNa_strand_minus, true},
        {eNa_strand_minus, eNa_strand_unknown, true},
        {eNa_strand_plus, eNa_strand_plus, true},
        {eNa_strand_plus, eNa_strand_minus, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHandleRange::x_IntersectingStrands(c.a, c.b), c.meet)
            << int(c.a) << " " << int(c.b);
    }
    CHandleRange p = s_Build({{0, 10, eNa_strand_plus}});
    CHandleRange m = s_Build({{5, 15, eNa_strand_minus}});
    // The two share positions 5 to 9, so only the strands keep them apart.
    EXPECT_FALSE(p.IntersectingWith(m));
    EXPECT_TRUE(p.IntersectingWith_NoStrand(m));
    EXPECT_TRUE(p.IntersectingWith(TRange(9, 12), eNa_strand_unknown));
    // The end is open: 0-10 stops at position 9, so 10-12 misses it while 9-12 above meets it.
    EXPECT_FALSE(p.IntersectingWith(TRange(10, 12), eNa_strand_plus));
    EXPECT_FALSE(p.IntersectingWith(TRange::GetEmpty(), eNa_strand_plus));
}

// Both ends belong to the interval, as usual for Seq-loc, unlike the open end of TRange.
CRef<CSeq_loc> s_Interval(const char* id, TSeqPos from, TSeqPos to,
                          ENa_strand strand = eNa_strand_plus)
{
    CRef<CSeq_id> seq_id(new CSeq_id(id));
    return CRef<CSeq_loc>(new CSeq_loc(*seq_id, from, to, strand));
}

// The parts keep their order, which matters: adding the location sets the flags of a piece by what
// comes before and after it.
CRef<CSeq_loc> s_Mix(std::vector<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    for (CRef<CSeq_loc>& p : parts) {
        loc->SetMix().Set().push_back(p);
    }
    return loc;
}

CSeq_id_Handle s_Handle(const char* id)
{
    return CSeq_id_Handle::GetHandle(CSeq_id(id));
}

TEST(HandleRangeMap, PiecesOnTwoSequences)
{
    CRef<CSeq_loc> loc = s_Mix({s_Interval("lcl|A", 10, 19), s_Interval("lcl|B", 5, 9)});
    CHandleRangeMap joined;
    // The location goes on from A to B, so A gets "more after" and B "more before". On plus this
    // stretches A from 10 to the end and B from 0 to its own end, 10.
    joined.AddLocation(*loc, CHandleRangeMap::eNoTransSplicing);
    const CHandleRange& a = joined.find(s_Handle("lcl|A"))->second;
    const CHandleRange& b = joined.find(s_Handle("lcl|B"))->second;
    EXPECT_TRUE(a.IsMoreAfter());
    EXPECT_FALSE(a.IsMoreBefore());
    EXPECT_TRUE(b.IsMoreBefore());
    EXPECT_EQ(a.GetOverlappingRange(3), TRange(10, kMax));
    EXPECT_EQ(b.GetOverlappingRange(3), TRange(0, 10));

    CHandleRangeMap spliced;
    // Trans-spliced pieces are independent of each other, so no flags are set and no range is
    // stretched.
    spliced.AddLocation(*loc, CHandleRangeMap::eTransSplicing);
    for (const auto& entry : spliced) {
        EXPECT_FALSE(entry.second.IsMoreBefore());
        EXPECT_FALSE(entry.second.IsMoreAfter());
    }

    // a copy keeps the entries, not the segment table
    CRef<CMasterSeqSegments> segs(new CMasterSeqSegments);
    // The table is set first, so that its absence in the copy says something; a new map would have
    // none anyway.
    joined.SetMasterSeq(segs);
    CHandleRangeMap copy(joined);
    EXPECT_EQ(copy.GetMap().size(), 2u);
    EXPECT_FALSE(copy.GetMasterSeq());
}

TEST(HandleRangeMap, SegmentsBetweenPiecesCoverTheirSequences)
{
    const char* ids[] = {"lcl|S0", "lcl|S1", "lcl|S2", "lcl|S3", "lcl|S4"};
    // Segments between two pieces are filled in only if the walk over the segments agrees with the
    // strand. On plus segments a plus location must go up and a minus location down; on minus
    // segments a minus location goes up. Going from 3 to 0 on plus contradicts this and adds
    // nothing.
    struct {
        const char* name;
        bool minus_segments;
        ENa_strand strand;
        int first, last;
        bool linked;
    } cases[] = {
        {"forward on plus", false, eNa_strand_plus, 0, 3, true},
        {"backward on minus", false, eNa_strand_minus, 3, 0, true},
        {"backward on plus", false, eNa_strand_plus, 3, 0, false},
        {"forward on minus segments, minus strand", true, eNa_strand_minus, 0, 3, true},
        {"neighbours", false, eNa_strand_plus, 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRef<CMasterSeqSegments> segs(new CMasterSeqSegments);
        for (const char* id : ids) {
            // The position in the table is the order of adding, so S0 gets index 0 and S4 index 4.
            segs->AddSegment(s_Handle(id), c.minus_segments);
        }
        CHandleRangeMap rmap;
        // The table must be in place before the location is added, because the segments in between
        // are entered at that moment.
        rmap.SetMasterSeq(segs);
        CRef<CSeq_loc> loc = s_Mix({s_Interval(ids[c.first], 10, 19, c.strand),
                                    s_Interval(ids[c.last], 5, 9, c.strand)});
        rmap.AddLocation(*loc, CHandleRangeMap::eNoTransSplicing);
        int lo = std::min(c.first, c.last), hi = std::max(c.first, c.last);
        // Looks strictly between the two pieces: for 0 and 3 these are S1 and S2. For neighbours
        // the loop does not run, and the count below is the only check.
        for (int seg = lo + 1; seg < hi; ++seg) {
            CHandleRangeMap::const_iterator it = rmap.find(s_Handle(ids[seg]));
            ASSERT_EQ(it != rmap.end(), c.linked) << seg;
            if (c.linked) {
                EXPECT_EQ(it->second.GetOverlappingRange(3), TRange::GetWhole()) << seg;
            }
        }
        // Linked pieces 0 and 3 give 3 - 0 + 1 = 4 entries, so S4 beyond the last piece must not
        // appear. Unlinked ones leave just the two pieces.
        EXPECT_EQ(rmap.GetMap().size(), c.linked ? size_t(hi - lo + 1) : 2u);
    }
}

TEST(HandleRangeMap, LocationChoices)
{
    CRef<CSeq_id> id(new CSeq_id("lcl|A"));
    CSeq_loc whole;
    whole.SetWhole(*id);
    // A null location names no sequence and leaves no entry. An empty one does name a sequence, so
    // it gets an entry, whose total is the empty range.
    CSeq_loc null_loc;
    null_loc.SetNull();
    CSeq_loc empty;
    empty.SetEmpty(*id);
    CSeq_loc pnt(*id, 7, eNa_strand_minus);
    // Several points are totalled as one span: 3 and 9 give 3 up to the open end 10.
    CSeq_loc pnts(*id, CSeq_loc::TPoints{3, 9}, eNa_strand_plus);
    struct {
        const char* name;
        const CSeq_loc* loc;
        size_t entries;
        TRange total;
    } cases[] = {
        {"whole", &whole, 1, TRange::GetWhole()},
        {"null", &null_loc, 0, TRange()},
        {"empty", &empty, 1, TRange::GetEmpty()},
        {"point", &pnt, 1, TRange(7, 8)},
        {"packed points", &pnts, 1, TRange(3, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHandleRangeMap rmap;
        rmap.AddLocation(*c.loc);
        ASSERT_EQ(rmap.GetMap().size(), c.entries);
        // Without entries begin() must not be dereferenced, so the total in the "null" row is not
        // looked at.
        if (c.entries) {
            EXPECT_EQ(rmap.begin()->second.GetOverlappingRange(3), c.total);
        }
    }

    // An interval with id and start but no end. Adding it must throw and not take some default for
    // the missing value.
    CSeq_loc unset_to;
    unset_to.SetInt().SetId(*id);
    unset_to.SetInt().SetFrom(4);
    CHandleRangeMap rmap;
    EXPECT_THROW(rmap.AddLocation(unset_to), CUnassignedMember);
}

TEST(HandleRangeMap, Intersections)
{
    CHandleRangeMap a, b;
    // Trans-splicing keeps the ranges as written. Joined pieces would be stretched to the sequence
    // ends and meet far more than 10-19 and 100-109.
    a.AddLocation(*s_Mix({s_Interval("lcl|A", 10, 19), s_Interval("lcl|B", 100, 109)}),
                  CHandleRangeMap::eTransSplicing);
    b.AddLocation(*s_Interval("lcl|B", 105, 200));
    EXPECT_TRUE(a.IntersectingWithMap(b));
    EXPECT_TRUE(b.IntersectingWithMap(a));
    // Both ends are closed: 0-10 shares position 10 with the piece on A, and 0-9 just misses it.
    EXPECT_TRUE(a.IntersectingWithLoc(*s_Interval("lcl|A", 0, 10)));
    EXPECT_FALSE(a.IntersectingWithLoc(*s_Interval("lcl|A", 0, 9)));
    EXPECT_FALSE(a.IntersectingWithLoc(*s_Interval("lcl|A", 10, 19, eNa_strand_minus)));
    EXPECT_FALSE(a.IntersectingWithLoc(*s_Interval("lcl|C", 10, 19)));

    CHandleRangeMap c;
    c.AddLocation(*s_Interval("lcl|B", 50, 60, eNa_strand_minus));
    EXPECT_FALSE(a.IntersectingWithMap(c));
    CHandleRangeMap d;
    // Overlaps the piece on B at 108 and 109 but lies on the other strand. The comparison of
    // totals ignores strands and says yes, the exact one says no.
    d.AddLocation(*s_Interval("lcl|B", 108, 120, eNa_strand_minus));
    EXPECT_TRUE(a.TotalRangeIntersectingWith(d));
    EXPECT_FALSE(a.IntersectingWithMap(d));
}

TEST(MasterSeqSegments, IdsAndSynonyms)
{
    CMasterSeqSegments segs;
    EXPECT_EQ(segs.AddSegment(s_Handle("lcl|S0"), false), 0);
    EXPECT_EQ(segs.AddSegment(s_Handle("lcl|S1"), true), 1);
    // The known S1 inside the list decides: the other ids become further names of segment 1,
    // whether they stand before or after it.
    segs.AddSegmentIds({s_Handle("lcl|X"), s_Handle("lcl|S1"), s_Handle("lcl|Y")});
    EXPECT_EQ(segs.FindSeg(s_Handle("lcl|X")), 1);
    EXPECT_EQ(segs.FindSeg(s_Handle("lcl|Y")), 1);
    // No id of this list belongs to a segment, so nothing is added and a lookup gives -1.
    segs.AddSegmentIds({s_Handle("lcl|P"), s_Handle("lcl|Q")});
    EXPECT_EQ(segs.FindSeg(s_Handle("lcl|P")), -1);
    std::list<CRef<CSeq_id>> ids{CRef<CSeq_id>(new CSeq_id("lcl|Z"))};
    // This form names the segment by index and needs no known id in the list.
    segs.AddSegmentIds(0, ids);
    EXPECT_EQ(segs.FindSeg(s_Handle("lcl|Z")), 0);
    // Further ids are names, not segments; the count is still that of the AddSegment calls.
    EXPECT_EQ(segs.GetSegmentCount(), 2);
    EXPECT_TRUE(segs.GetMinusStrand(1));
    EXPECT_EQ(segs.GetHandle(0), s_Handle("lcl|S0"));
}

} // namespace
