// Overlap tests of two locations in eight senses, scored by how tightly
// they fit; circular sequences split a run of parts at the origin.

#include "sequence_priv.hpp"

#include <objects/seq/Seq_inst.hpp>

#include <algorithm>
#include <limits>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

// Marks an uncovered length with no finite value. Sums compare against it before adding, because
// any positive amount added to it would overflow.
const Int8 kUnbounded = std::numeric_limits<Int8>::max();

// The defaults describe a sequence that could not be looked up: linear, of unknown length. The
// hull code reads `length` only when `circular` is true.
struct STopologyInfo
{
    STopologyInfo(void) : circular(false), length(kInvalidSeqPos) {}
    bool    circular;
    TSeqPos length;
};

typedef std::map<CSeq_id_Handle, STopologyInfo> TTopologyMap;

/// Forward group first, reverse group second.
struct SStrandRanges
{
    // Indexed by the result of s_Group. The scans further down expect each list in ascending order
    // of start, which s_SortAll sets up.
    TRangeInfoList lists[2];
};
typedef std::map<CSeq_id_Handle, SStrandRanges> TRangesByStrand;

/// What one test shares between its steps.
struct SOverlapContext
{
    TSynMap       syns;
    // Cache keyed by the handle that stands for a sequence. An entry put in beforehand wins over
    // whatever the scope would report.
    TTopologyMap  topology;
    TOverlapFlags flags;
    CScope*       scope;
};

// A part with no strand set goes to the forward group.
int s_Group(const CSeq_loc_CI& it)
{
    return it.IsSetStrand() && s_IsReverse(it.GetStrand()) ? 1 : 0;
}

void s_SortAll(TRangesByStrand& ranges)
{
    for (auto& entry : ranges) {
        for (TRangeInfoList& list : entry.second.lists) {
            std::sort(list.begin(), list.end(), s_RangeLess);
        }
    }
}

// Unknown behaves like plus here: it pairs with plus, both or unknown, but not with minus. The
// test for "other" has to come first, since two equal "other" strands would otherwise pass as a
// match.
bool s_Test_Strands(ENa_strand s1, ENa_strand s2)
{
    if (s1 == eNa_strand_other || s2 == eNa_strand_other) {
        return false;
    }
    if (s1 == s2 || s1 == eNa_strand_both || s2 == eNa_strand_both) {
        return true;
    }
    return (s1 == eNa_strand_unknown && s2 != eNa_strand_minus) ||
        (s2 == eNa_strand_unknown && s1 != eNa_strand_minus);
}

// Failed lookups are cached too, so a handle is looked up in the scope at most once per test. The
// cache is read before the flags, so a circular length given by the caller takes effect without a
// scope.
STopologyInfo s_GetTopology(const CSeq_id_Handle& idh, SOverlapContext& ctx)
{
    TTopologyMap::const_iterator cached = ctx.topology.find(idh);
    if (cached != ctx.topology.end()) {
        return cached->second;
    }
    STopologyInfo info;
    if (ctx.scope) {
        CBioseq_Handle bh = ctx.scope->GetBioseqHandle(idh);
        if (bh) {
            info.circular = !(ctx.flags & fOvlIgnoreTopology) && bh.IsSetInst_Topology() &&
                bh.GetInst_Topology() == CSeq_inst::eTopology_circular;
            info.length = bh.GetBioseqLength();
        }
    }
    ctx.topology[idh] = info;
    return info;
}

// Keeps every non-empty part as its own range, unlike the hull version below. An id gets an entry
// only when it has a part, so a location without parts leaves the map empty.
void s_SeqLocToRangeInfoMapByStrand(const CSeq_loc& loc, TRangesByStrand& ranges,
                                    SOverlapContext& ctx)
{
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Positional);
         it; ++it) {
        ranges[s_GetSynHandle(it.GetSeq_id_Handle(), ctx.syns, ctx.scope)]
            .lists[s_Group(it)].push_back(s_PartRange(it, ctx.scope));
    }
    s_SortAll(ranges);
}

/// Hulls of the runs of consecutive parts; a run that steps back crosses
/// an origin and is split there.
void s_SeqLocToTotalRangesInfoMapByStrand(const CSeq_loc& loc, TRangesByStrand& ranges,
                                          SOverlapContext& ctx)
{
    CSeq_id_Handle key;
    int group = 0;
    bool started = false;
    TRangeInfo total, prev;
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
         it; ++it) {
        const CSeq_id_Handle k = s_GetSynHandle(it.GetSeq_id_Handle(), ctx.syns, ctx.scope);
        TRangeInfo r = it.GetRange();
        const int g = s_Group(it);
        const STopologyInfo topo = s_GetTopology(k, ctx);
        if (!started) {
            key = k;
            group = g;
            started = true;
        }
        // A change of sequence or strand group closes the current hull. Coming back later to the
        // same id and group opens a new hull and does not extend the old one.
        if (k != key || g != group) {
            ranges[key].lists[group].push_back(total);
            total = r;
            key = k;
            group = g;
        }
        else if (prev.NotEmpty() &&
                 (g == 0 ? r.GetFrom() < prev.GetFrom() : r.GetFrom() > prev.GetFrom())) {
            // Forward parts should ascend, so a lower start means the origin was passed. On a
            // circle of 1000, parts 900..949 then 10..59 give the hulls 900..999 and 0..59. On a
            // linear sequence the run is still split, but neither hull is stretched.
            if (g == 0) {
                if (topo.circular) {
                    total.SetToOpen(topo.length);
                }
                ranges[key].lists[group].push_back(total);
                if (topo.circular) {
                    r.SetFrom(0);
                }
            }
            else {
                // Mirror case: reverse parts descend in biological order, so a higher start is the
                // crossing. On a circle of 1000, 10..59 then 900..949 give 0..59 and 900..999.
                if (topo.circular) {
                    total.SetFrom(0);
                }
                ranges[key].lists[group].push_back(total);
                if (topo.circular) {
                    r.SetToOpen(topo.length);
                }
            }
            total = r;
        }
        else {
            total.CombineWith(r);
        }
        prev = r;
    }
    // The loop pushes a hull only when the next one begins, so the last one is still pending here.
    if (started && total.NotEmpty()) {
        ranges[key].lists[group].push_back(total);
    }
    // Hulls were pushed in biological order, so a forward run split at the origin has its high
    // hull before its low one.
    s_SortAll(ranges);
}

/// Positions of `a` that no range of `b` covers; unbounded when a range
/// left over still spans the whole sequence.
Int8 s_GetUncoveredLength(const TRangeInfoList& a, const TRangeInfoList& b)
{
    // `from` is the first position not yet accounted for. With a = [10,50) and b = [0,20),
    // [30,40), the first cover moves it to 20, the second adds the gap of 10 and moves it to 40,
    // and the tail adds 10, which makes 20.
    Int8 total = 0;
    for (const TRangeInfo& range : a) {
        TSeqPos from = range.GetFrom();
        const TSeqPos to_open = range.GetToOpen();
        bool gone = false;
        for (const TRangeInfo& cover : b) {
            // Ends the scan early, which is valid only because `b` is sorted by start.
            if (!(cover.GetFrom() < to_open)) {
                break;
            }
            if (cover.GetToOpen() <= from) {
                continue;
            }
            if (cover.GetFrom() > from) {
                total += cover.GetFrom() - from;
            }
            if (cover.GetToOpen() >= to_open) {
                gone = true;
                break;
            }
            from = cover.GetToOpen();
        }
        // Must precede the whole-sequence test: when one cover swallows a whole range, `from` is
        // still 0 and the result would wrongly become unbounded.
        if (gone) {
            continue;
        }
        if (from == 0 && to_open == kInvalidSeqPos) {
            return kUnbounded;
        }
        if (from < to_open) {
            total += to_open - from;
        }
    }
    return total;
}

// Strand groups are compared separately, so a reverse range never covers a forward one. An id that
// `b` lacks is measured against an empty list and counts in full.
Int8 s_GetUncoveredLength(const TRangesByStrand& a, const TRangesByStrand& b)
{
    Int8 total = 0;
    for (const auto& entry : a) {
        TRangesByStrand::const_iterator other = b.find(entry.first);
        for (int g = 0; g < 2; ++g) {
            Int8 part;
            if (other != b.end()) {
                part = s_GetUncoveredLength(entry.second.lists[g], other->second.lists[g]);
            }
            else {
                part = s_GetUncoveredLength(entry.second.lists[g], TRangeInfoList());
            }
            if (part == kUnbounded) {
                return kUnbounded;
            }
            total += part;
        }
    }
    return total;
}

// Size of the mismatch in both directions, 0 for identical coverage. [0,100) against [50,120)
// gives 50 + 20 = 70.
Int8 s_BothUncovered(const TRangesByStrand& x, const TRangesByStrand& y)
{
    const Int8 a = s_GetUncoveredLength(x, y);
    const Int8 b = s_GetUncoveredLength(y, x);
    return a == kUnbounded || b == kUnbounded ? kUnbounded : a + b;
}

// Ends are half-open, so ranges that merely touch, such as [0,10) and [10,20), do not meet.
bool s_Meet(const TRangeInfo& x, const TRangeInfo& y)
{
    return std::max(x.GetFrom(), y.GetFrom()) < std::min(x.GetToOpen(), y.GetToOpen());
}

// Compares hulls, so gaps between parts count as covered. With `within`, each hull of y must lie
// inside a single hull of x, and the score is what x has left over: [0,100) around [20,60) gives
// 40. Otherwise one meeting pair is enough and the score counts both sides. Returns -1 when the
// test fails.
Int8 s_Test_Extremes(const CSeq_loc& x_loc, const CSeq_loc& y_loc, bool within,
                     SOverlapContext& ctx)
{
    TRangesByStrand ex, ey;
    s_SeqLocToTotalRangesInfoMapByStrand(x_loc, ex, ctx);
    s_SeqLocToTotalRangesInfoMapByStrand(y_loc, ey, ctx);
    // An empty y lies within anything, so all of x is left over, but it can not meet anything.
    if (ey.empty()) {
        return within ? s_GetUncoveredLength(ex, ey) : -1;
    }
    bool met = false;
    for (const auto& entry : ey) {
        TRangesByStrand::const_iterator xs = ex.find(entry.first);
        // For `within`, a sequence of y that x lacks settles the matter; for a plain meeting,
        // another id may still match.
        if (xs == ex.end()) {
            if (within) {
                return -1;
            }
            continue;
        }
        for (int g = 0; g < 2; ++g) {
            const TRangeInfoList& xl = xs->second.lists[g];
            for (const TRangeInfo& y : entry.second.lists[g]) {
                if (!within && met) {
                    break;
                }
                bool held = false;
                for (const TRangeInfo& x : xl) {
                    if (s_Meet(x, y)) {
                        met = true;
                    }
                    if (within && x.GetFrom() <= y.GetFrom() && x.GetTo() >= y.GetTo()) {
                        held = true;
                        break;
                    }
                    if (!within && met) {
                        break;
                    }
                }
                if (within && !held) {
                    return -1;
                }
            }
        }
    }
    if (within) {
        return s_GetUncoveredLength(ex, ey);
    }
    return met ? s_BothUncovered(ex, ey) : -1;
}

// Works on the parts themselves, so a y part lying in a gap of x fails even when the hull of x
// spans it. One x part of the same strand group must hold the y part entirely.
Int8 s_Test_Subset(const CSeq_loc& x_loc, const CSeq_loc& y_loc, SOverlapContext& ctx)
{
    TRangesByStrand rx, ry;
    s_SeqLocToRangeInfoMapByStrand(x_loc, rx, ctx);
    s_SeqLocToRangeInfoMapByStrand(y_loc, ry, ctx);
    for (const auto& entry : ry) {
        TRangesByStrand::const_iterator xs = rx.find(entry.first);
        if (xs == rx.end()) {
            return -1;
        }
        for (int g = 0; g < 2; ++g) {
            for (const TRangeInfo& y : entry.second.lists[g]) {
                bool held = false;
                for (const TRangeInfo& x : xs->second.lists[g]) {
                    // Parts are sorted by start, so no later x part can begin early enough either.
                    if (x.GetFrom() > y.GetFrom()) {
                        break;
                    }
                    if (x.IsWhole() || x.GetTo() >= y.GetTo()) {
                        held = true;
                        break;
                    }
                }
                if (!held) {
                    return -1;
                }
            }
        }
    }
    // Both values are widened before subtracting, so the difference is taken in signed 64-bit
    // arithmetic.
    return Int8(GetCoverage(x_loc, ctx.scope)) - Int8(GetCoverage(y_loc, ctx.scope));
}

bool s_SameSeq(const CSeq_loc_CI& a, const CSeq_loc_CI& b, CScope* scope)
{
    return IsSameBioseq(a.GetSeq_id_Handle(), b.GetSeq_id_Handle(), scope,
                        CScope::eGetBioseq_LoadIfNeeded);
}

// A missing strand becomes unknown, which s_Test_Strands accepts against plus and refuses against
// minus.
ENa_strand s_PartStrand(const CSeq_loc_CI& it)
{
    return it.IsSetStrand() ? it.GetStrand() : eNa_strand_unknown;
}

/// Walks the parts of both side by side from `i` and `j`: inner
/// boundaries must coincide, the outer ends of the run may reach beyond.
bool s_Test_CheckIntervals(CSeq_loc_CI i, CSeq_loc_CI j, bool minus, CScope* scope,
                           bool single)
{
    while (i && j) {
        if (!single && !s_SameSeq(i, j, scope)) {
            return false;
        }
        if (!s_Test_Strands(s_PartStrand(i), s_PartStrand(j))) {
            return false;
        }
        // Only the last part of y may stop short of the x part; an earlier mismatch means that an
        // inner boundary differs.
        const bool j_last = j.GetPos() + 1 == j.GetSize();
        // On minus the biological end of a part is its lowest position, so the roles of from and
        // to swap.
        if (minus) {
            if (i.GetRange().GetFrom() != j.GetRange().GetFrom()) {
                return i.GetRange().GetFrom() < j.GetRange().GetFrom() && j_last;
            }
        }
        else if (i.GetRange().GetTo() != j.GetRange().GetTo()) {
            return i.GetRange().GetTo() > j.GetRange().GetTo() && j_last;
        }
        ++j;
        // Once y is used up the match stands, however many parts x still has; x running out first
        // is a failure.
        if (!j) {
            return true;
        }
        ++i;
        if (!i) {
            return false;
        }
        if (minus ? i.GetRange().GetTo() != j.GetRange().GetTo()
                  : i.GetRange().GetFrom() != j.GetRange().GetFrom()) {
            return false;
        }
    }
    return true;
}

// Tries every x part that contains the first part of y as the start of the run, because the first
// candidate may hold that part and still diverge later. The score is the difference in total
// length, and a location without parts never matches.
Int8 s_Test_IntervalMatch(const CSeq_loc& x_loc, const CSeq_loc& y_loc, bool single,
                          CScope* scope)
{
    CSeq_loc_CI xi(x_loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
    CSeq_loc_CI yi(y_loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
    if (!xi || !yi) {
        return -1;
    }
    const TSeqPos start = yi.GetRange().GetFrom(), stop = yi.GetRange().GetTo();
    const bool minus = s_PartStrand(yi) == eNa_strand_minus;
    for (; xi; ++xi) {
        if (!single && !s_SameSeq(xi, yi, scope)) {
            continue;
        }
        if (xi.GetRange().GetFrom() <= start && xi.GetRange().GetTo() >= stop &&
            s_Test_CheckIntervals(xi, yi, minus, scope, single)) {
            return Int8(GetLength(x_loc, scope)) - Int8(GetLength(y_loc, scope));
        }
    }
    return -1;
}

// Parts decide whether there is an overlap, hulls decide the score. For x 0..9, 90..99, a y of
// 40..49 fails because it falls in the gap, while 5..14 meets the first part and scores 90, the
// positions of 0..99 outside y.
Int8 s_Test_Interval(const CSeq_loc& x_loc, const CSeq_loc& y_loc, SOverlapContext& ctx)
{
    TRangesByStrand rx, ry;
    s_SeqLocToRangeInfoMapByStrand(x_loc, rx, ctx);
    s_SeqLocToRangeInfoMapByStrand(y_loc, ry, ctx);
    bool found = false;
    for (const auto& entry : rx) {
        TRangesByStrand::const_iterator ys = ry.find(entry.first);
        if (ys == ry.end()) {
            continue;
        }
        for (int g = 0; g < 2 && !found; ++g) {
            for (const TRangeInfo& x : entry.second.lists[g]) {
                for (const TRangeInfo& y : ys->second.lists[g]) {
                    if (s_Meet(x, y)) {
                        found = true;
                        break;
                    }
                }
                if (found) {
                    break;
                }
            }
        }
        if (found) {
            break;
        }
    }
    if (!found) {
        return -1;
    }
    TRangesByStrand ex, ey;
    s_SeqLocToTotalRangesInfoMapByStrand(x_loc, ex, ctx);
    s_SeqLocToTotalRangesInfoMapByStrand(y_loc, ey, ctx);
    return s_BothUncovered(ex, ey);
}

// Checks the arguments, prepares the shared context and dispatches. A result of -1 means no match;
// otherwise a lower score is a tighter fit.
Int8 s_TestForOverlapEx(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                        TOverlapFlags flags, TSeqPos circular_len, CScope* scope)
{
    // Zero is accepted as "no length given" and folded into the one value tested below.
    if (circular_len == 0) {
        circular_len = kInvalidSeqPos;
    }
    if (circular_len != kInvalidSeqPos && (flags & fOvlIgnoreTopology)) {
        VORN_THROW(CObjmgrUtilException, eBadSequenceType,
                   "Circular length can not be combined with no-topology flag.");
    }
    SOverlapContext ctx;
    ctx.flags = flags;
    ctx.scope = scope;

    const CSeq_id* id1 = loc1.GetId();
    const CSeq_id* id2 = loc2.GetId();
    // When both locations have a single id, one comparison here settles identity and the interval
    // tests can skip it for each part.
    const bool single = id1 && id2;
    if (single) {
        const CSeq_id_Handle h1 = CSeq_id_Handle::GetHandle(*id1);
        const CSeq_id_Handle h2 = CSeq_id_Handle::GetHandle(*id2);
        if (!IsSameBioseq(h1, h2, scope, CScope::eGetBioseq_LoadIfNeeded)) {
            return -1;
        }
        // Both ids are mapped to h1 so that the ranges of the two locations are filed under one
        // key. The topology entry below must use that same key to be found.
        ctx.syns[h1] = h1;
        if (h2 != h1) {
            ctx.syns[h2] = h1;
        }
        if (circular_len != kInvalidSeqPos) {
            STopologyInfo& topo = ctx.topology[h1];
            topo.circular = true;
            topo.length = circular_len;
        }
    }
    else {
        if (flags & fOvlRejectMultiSeq) {
            VORN_THROW(CObjmgrUtilException, eBadLocation,
                       "Multi-bioseq locations are disabled by the flags.");
        }
        if (circular_len != kInvalidSeqPos && type != eOverlapSecondSubset) {
            VORN_THROW(CObjmgrUtilException, eBadLocation,
                       "Circular bioseq length can not be specified for multi-bioseq "
                       "locations.");
        }
    }

    const ENa_strand s1 = GetStrand(loc1, nullptr);
    const ENa_strand s2 = GetStrand(loc2, nullptr);
    // A mismatch is final only for single-id locations with definite strands. With mixed strands
    // or several ids some parts may still agree, so the tests go on and compare strands per part
    // or per group.
    if (!s_Test_Strands(s1, s2)) {
        if (single && s1 != eNa_strand_other && s2 != eNa_strand_other) {
            return -1;
        }
        if (flags & fOvlRejectMultiStrand) {
            VORN_THROW(CObjmgrUtilException, eBadLocation,
                       "Multi-strand locations are disabled by the flags.");
        }
    }

    // The "First" variants reuse the "Second" tests with the locations swapped. The interval
    // matches take only the scope, as they use neither topology nor the shared maps.
    switch (type) {
    case eOverlapAnyExtremes:
        return s_Test_Extremes(loc1, loc2, false, ctx);
    case eOverlapSecondWithin:
        return s_Test_Extremes(loc1, loc2, true, ctx);
    case eOverlapFirstWithin:
        return s_Test_Extremes(loc2, loc1, true, ctx);
    case eOverlapSecondSubset:
        return s_Test_Subset(loc1, loc2, ctx);
    case eOverlapFirstSubset:
        return s_Test_Subset(loc2, loc1, ctx);
    case eOverlapSecondIntervals:
        return s_Test_IntervalMatch(loc1, loc2, single, scope);
    case eOverlapFirstIntervals:
        return s_Test_IntervalMatch(loc2, loc1, single, scope);
    case eOverlapAnyPair:
        return s_Test_Interval(loc1, loc2, ctx);
    default:
        return -1;
    }
}

} // namespace

Int8 TestForOverlap64(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                      TSeqPos circular_len, CScope* scope)
{
    return s_TestForOverlapEx(loc1, loc2, type, 0, circular_len, scope);
}

// Narrows the 64-bit score: anything too large, including an unbounded one, becomes the largest
// int, while -1 passes through unchanged.
int TestForOverlap(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                   TSeqPos circular_len, CScope* scope)
{
    const Int8 score = TestForOverlap64(loc1, loc2, type, circular_len, scope);
    return score > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : int(score);
}

// Takes no circular length, so topology comes from the scope unless the flags turn it off.
Int8 TestForOverlapEx(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                      CScope* scope, TOverlapFlags flags)
{
    return s_TestForOverlapEx(loc1, loc2, type, flags, kInvalidSeqPos, scope);
}

} // namespace sequence
} // namespace objects
} // namespace vorn
