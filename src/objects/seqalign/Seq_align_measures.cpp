// Lengths, gaps, frameshifts and spreads of an alignment.

#include <objects/seqalign/Seq_align.hpp>
#include "seq_align_distance.hpp"
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>

#include <algorithm>
#include <limits>

namespace vorn {
namespace objects {

namespace {

// Measures an alignment in its several segment forms: length, gaps, frameshifts, aligned bases,
// and the shortest and longest exon, intron or gap. The length, gap and frameshift methods are
// thin wrappers that turn their argument into a range collection, the whole range meaning no
// restriction, and pass it to one static worker per measure. Each worker switches on the segment
// form and walks the members of a discontinuous alignment in order. For a Dense-seg the
// restriction goes by row 0. The spread methods start from the reversed pair (kNoLength, 0) and
// return it unchanged when there was nothing to measure.
typedef CRangeCollection<TSeqPos> TRanges;
typedef CSeq_align::TSegs TSegs;

// Seeds the minimum of a spread so that the first real length replaces it. A spread that still has
// its first above its second holds no measurement.
const TSeqPos kNoLength = std::numeric_limits<TSeqPos>::max();

// Being [[noreturn]], it can end a switch branch or a guard with no return value after it.
[[noreturn]] void s_Unsupported(const std::string& message)
{
    VORN_THROW(CSeqalignException, eUnsupported, message);
}

// Looks at the first range only, which is enough for the collection that s_Whole() builds. Callers
// use the answer to skip position tests, so that segments without a row-0 position still count
// when there is no restriction.
bool s_IsWhole(const TRanges& ranges)
{
    return !ranges.empty()  &&  ranges[0].IsWhole();
}

/// How much of from..to_open lies inside the ranges.
TSeqPos s_Overlap(const TRanges& ranges, Int8 from, Int8 to_open)
{
    TSeqPos total = 0;
    for (const TSeqRange& r : ranges) {
        // Int8 lets positions below 0 or past the TSeqPos limit compare without wrapping. With
        // from 15, to_open 30 and a range of 10 up to 20, lo is 15 and hi is 20, so 5 is added; a
        // range that misses the stretch gives lo >= hi and adds nothing.
        const Int8 lo = std::max<Int8>(from, r.GetFrom());
        const Int8 hi = std::min<Int8>(to_open, r.GetToOpen());
        if (lo < hi) {
            total += TSeqPos(hi - lo);
        }
    }
    return total;
}

// Treats the position as a stretch one base long, so a range whose open end is 20 does not contain
// position 20.
bool s_Inside(const TRanges& ranges, Int8 pos)
{
    return s_Overlap(ranges, pos, pos + 1) > 0;
}

// Adds the lengths as they stand, so bases covered by two ranges of the list count twice.
TSeqPos s_TotalLength(const std::list<TSeqRange>& ranges)
{
    TSeqPos total = 0;
    for (const TSeqRange& r : ranges) {
        total += r.GetLength();
    }
    return total;
}

// Applies one length to both ends: from (kNoLength, 0), a length of 7 gives (7, 7) and a later 3
// gives (3, 7).
void s_Update(CSeq_align::TLengthRange& spread, TSeqPos length)
{
    spread.first = std::min(spread.first, length);
    spread.second = std::max(spread.second, length);
}

/// A Dense-seg cell's start; the grid is assumed checked by the caller.
TSignedSeqPos s_Start(const CDense_seg& ds, size_t seg, size_t row)
{
    // Starts are stored segment by segment with dim entries each: with a dim of 2, segment 3 on
    // row 1 is entry 3 * 2 + 1 = 7. A value of -1 marks a gap.
    return ds.GetStarts()[seg * size_t(ds.GetDim()) + row];
}

bool s_AnyGap(const CDense_seg& ds, size_t seg)
{
    for (size_t row = 0;  row < size_t(ds.GetDim());  ++row) {
        if (s_Start(ds, seg, row) == -1) {
            return true;
        }
    }
    return false;
}

/// The row-0 position at which a segment gapped on row 0 sits: the end of
/// the previous segment's row 0; -1 when that is not known.
Int8 s_GapPosition(const CDense_seg& ds, size_t seg)
{
    // Only the segment directly before is consulted, so the first segment and the second of two
    // adjacent row-0 gaps have no position. A previous segment starting at 100 with length 20
    // gives 120.
    if (seg == 0  ||  s_Start(ds, seg - 1, 0) == -1) {
        return -1;
    }
    return Int8(s_Start(ds, seg - 1, 0)) + ds.GetLens()[seg - 1];
}

/// The part of a segment's row-0 extent inside the ranges.
TSeqPos s_RowZeroOverlap(const CDense_seg& ds, size_t seg, const TRanges& ranges)
{
    // The caller must have ruled out a row-0 start of -1, or the extent would run from -1 and
    // cover positions the segment does not have.
    const Int8 start = s_Start(ds, seg, 0);
    return s_Overlap(ranges, start, start + ds.GetLens()[seg]);
}

// With ungapped set, Dense-seg and standard segments that have a gap on some row are left out
// whole, while a Spliced-seg has its row-0 insertions subtracted. An empty collection and the
// segment forms without a case give 0 rather than an exception.
size_t s_GetAlignmentLength(const CSeq_align& align, const TRanges& ranges, bool ungapped)
{
    if (ranges.empty()) {
        return 0;
    }
    const bool whole = s_IsWhole(ranges);
    const TSegs& segs = align.GetSegs();
    size_t length = 0;
    switch (segs.Which()) {
    case TSegs::e_Denseg: {
        const CDense_seg& ds = segs.GetDenseg();
        ds.CheckNumSegs();
        for (size_t seg = 0;  seg < ds.GetLens().size();  ++seg) {
            if (ungapped  &&  s_AnyGap(ds, seg)) {
                continue;
            }
            // Unrestricted, a segment counts in full even when row 0 is gapped. Within ranges only
            // its row-0 bases can be placed, so a gap there adds nothing. A segment of length 20
            // starting at 90, with a range of 100 up to 200, adds 10.
            if (whole) {
                length += ds.GetLens()[seg];
            } else if (ds.GetDim() > 0  &&  s_Start(ds, seg, 0) != -1) {
                length += s_RowZeroOverlap(ds, seg, ranges);
            }
        }
        break;
    }
    case TSegs::e_Std: {
        if ( !whole ) {
            s_Unsupported("Can't calculate alignment length within a range for standard "
                          "seg representation");
        }
        // Each row has its own running total, and the shortest is the answer: totals of 300 and
        // 100 give 100.
        std::vector<size_t> totals;
        bool sized = false;
        for (const CRef<CStd_seg>& seg : segs.GetStd()) {
            if (ungapped  &&  std::any_of(seg->GetLoc().begin(), seg->GetLoc().end(),
                                          [](const CRef<CSeq_loc>& l) { return l->IsEmpty(); })) {
                continue;
            }
            for (size_t i = 0;  i < seg->GetLoc().size();  ++i) {
                const CSeq_loc& loc = *seg->GetLoc()[i];
                if (loc.IsEmpty()) {
                    continue;
                }
                // The first location that is not empty fixes the number of totals, and segments
                // read later must have the same dim. This happens once because another assign()
                // would wipe the sums gathered so far.
                if ( !sized ) {
                    totals.assign(size_t(std::max(seg->GetDim(), 0)), 0);
                    sized = true;
                } else if (totals.size() != size_t(seg->GetDim())) {
                    VORN_THROW(CException, eUnknown,
                               "invalid std-seg: inconsistent number of locs");
                }
                // a location beyond dim has no total of its own
                if (i >= totals.size()) {
                    continue;
                }
                // A location made of several intervals adds the length of each one, not the span
                // from the first to the last.
                for (CSeq_loc_CI it(loc);  it;  ++it) {
                    totals[i] += it.GetRange().GetLength();
                }
            }
        }
        // The totals stay empty when each segment was skipped or had only empty locations, and
        // min_element() would then return an end iterator that must not be read.
        length = totals.empty() ? 0 : *std::min_element(totals.begin(), totals.end());
        break;
    }
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            // The members get the same ranges, and the space between two members adds nothing.
            length += s_GetAlignmentLength(*member, ranges, ungapped);
        }
        break;
    case TSegs::e_Spliced: {
        const CSpliced_seg& spliced = segs.GetSpliced();
        for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
            // The row-0 extent is the base. Taking off the row-0 insertions leaves the columns
            // where both rows have a base; adding the row-1 insertions brings in the columns that
            // row 0 lacks. An extent of 100 with 6 inserted on row 0 and 3 on row 1 gives 94
            // ungapped and 103 with gaps.
            const TSeqRange range = exon->GetRowSeq_range(0, true);
            length += s_Overlap(ranges, range.GetFrom(), range.GetToOpen());
            if (ungapped) {
                length -= s_TotalLength(exon->GetRowSeq_insertions(0, spliced, ranges));
            } else {
                length += s_TotalLength(exon->GetRowSeq_insertions(1, spliced, ranges));
            }
        }
        break;
    }
    default:
        break;
    }
    return length;
}

// One walk serves two measures: with total set the gap lengths are added up, otherwise each gap
// counts as one. A negative row takes gaps on any row. Neighbouring gapped Dense-seg segments are
// not joined, so they count as separate openings.
TSeqPos s_GetGapCount(const CSeq_align& align, CSeq_align::TDim row, const TRanges& ranges,
                      bool total)
{
    if (ranges.empty()) {
        return 0;
    }
    const bool whole = s_IsWhole(ranges);
    const TSegs& segs = align.GetSegs();
    const char* const unsupported =
        "CSeq_align::GetGapCount() currently does not handle this type of alignment.";
    TSeqPos count = 0;
    // A length of 0 must not count as an opening; it comes up when a gapped segment has no row-0
    // bases inside the ranges.
    auto add = [&](TSeqPos length) { count += total ? length : (length != 0 ? 1 : 0); };
    switch (segs.Which()) {
    case TSegs::e_Denseg: {
        const CDense_seg& ds = segs.GetDenseg();
        ds.CheckNumSegs();
        const size_t dim = size_t(std::max(ds.GetDim(), 0));
        for (size_t seg = 0;  seg < ds.GetLens().size();  ++seg) {
            bool gapped = false;
            // The search stops at the first matching row, so a segment gapped on several rows
            // counts once.
            for (size_t r = 0;  r < dim  &&  !gapped;  ++r) {
                gapped = s_Start(ds, seg, r) == -1  &&  (row < 0  ||  size_t(row) == r);
            }
            if ( !gapped ) {
                continue;
            }
            const TSeqPos len = ds.GetLens()[seg];
            if (whole) {
                add(len);
            } else if (s_Start(ds, seg, 0) != -1) {
                add(s_RowZeroOverlap(ds, seg, ranges));
            } else {
                // With no row-0 bases to measure, the gap counts in full or not at all, depending
                // on whether the point where it sits is inside the ranges. One of unknown position
                // is left out.
                const Int8 pos = s_GapPosition(ds, seg);
                if (pos >= 0  &&  s_Inside(ranges, pos)) {
                    add(len);
                }
            }
        }
        break;
    }
    case TSegs::e_Std:
        // Only the number of gapped segments is available here, with no choice of row, total
        // length or restriction. The guard stands before the loop, so such requests throw even for
        // an empty list.
        if (row >= 0  ||  total  ||  !whole) {
            s_Unsupported(unsupported);
        }
        for (const CRef<CStd_seg>& seg : segs.GetStd()) {
            if (std::any_of(seg->GetLoc().begin(), seg->GetLoc().end(),
                            [](const CRef<CSeq_loc>& l) { return l->IsEmpty(); })) {
                ++count;
            }
        }
        break;
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            count += s_GetGapCount(*member, row, ranges, total);
        }
        break;
    case TSegs::e_Spliced: {
        const CSpliced_seg& spliced = segs.GetSpliced();
        for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
            for (int r = 0;  r < 2;  ++r) {
                // Bases inserted on one row are a gap on the other, so asking for row 0 counts the
                // insertions on row 1. A negative row skips neither.
                if (r == row) {
                    continue;
                }
                for (const TSeqRange& ins : exon->GetRowSeq_insertions(r, spliced, ranges)) {
                    count += total ? ins.GetLength() : 1;
                }
            }
        }
        break;
    }
    default:
        s_Unsupported(unsupported);
    }
    return count;
}

/// The length inside the ranges of the inclusive stretch from..to.
TSeqPos s_StretchOverlap(const TRanges& ranges, Int8 from, Int8 to)
{
    // Neighbours that touch or overlap give a stretch such as 21..20, which counts as length 0.
    return to < from ? 0 : s_Overlap(ranges, from, to + 1);
}

TSeqPos s_GetNumFrameshifts(const CSeq_align& align, CSeq_align::TDim row, const TRanges& ranges)
{
    if (ranges.empty()) {
        return 0;
    }
    const bool whole = s_IsWhole(ranges);
    const TSegs& segs = align.GetSegs();
    // Signed because the Spliced-seg branch can take a count back; the result is held at 0 or
    // above before it becomes unsigned. A length counts as a frameshift when it is not a multiple
    // of 3, so 4 counts and 6 does not.
    Int8 count = 0;
    switch (segs.Which()) {
    case TSegs::e_Denseg: {
        const CDense_seg& ds = segs.GetDenseg();
        ds.CheckNumSegs();
        const size_t dim = size_t(std::max(ds.GetDim(), 0));
        for (size_t seg = 0;  seg < ds.GetLens().size();  ++seg) {
            bool counted = false;
            for (size_t j = 0;  j < dim  &&  !counted;  ++j) {
                counted = (row < 0  ||  size_t(row) != j)  &&  s_Start(ds, seg, j) == -1;
            }
            if ( !counted ) {
                continue;
            }
            const TSeqPos len = ds.GetLens()[seg];
            if (whole) {
                count += len % 3 != 0;
            } else if (s_Start(ds, seg, 0) != -1) {
                // A segment partly inside the ranges is judged by the part inside: a length of 6
                // with 4 bases inside leaves 4 % 3 = 1 and counts.
                count += s_RowZeroOverlap(ds, seg, ranges) % 3 != 0;
            } else {
                const Int8 pos = s_GapPosition(ds, seg);
                count += pos >= 0  &&  s_Inside(ranges, pos)  &&  len % 3 != 0;
            }
        }
        break;
    }
    case TSegs::e_Disc: {
        const CSeq_align* previous = 0;
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            count += member->GetNumFrameshifts(row);
            if (previous) {
                for (int x = 0;  x < 2;  ++x) {
                    if (row >= 0  &&  row != x) {
                        continue;
                    }
                    // The starts decide which member lies first, since on a minus-strand row the
                    // later member can have the lower positions. Members at 0..99 and 104..200
                    // leave 100..103, and that length of 4 adds one frameshift.
                    const Int8 prev_start = previous->GetSeqStart(x);
                    const Int8 cur_start = member->GetSeqStart(x);
                    const TSeqPos gap = cur_start < prev_start
                        ? s_StretchOverlap(ranges, Int8(member->GetSeqStop(x)) + 1, prev_start - 1)
                        : s_StretchOverlap(ranges, Int8(previous->GetSeqStop(x)) + 1, cur_start - 1);
                    count += gap % 3 != 0;
                }
            }
            previous = member.GetPointer();
        }
        break;
    }
    case TSegs::e_Spliced: {
        const CSpliced_seg& spliced = segs.GetSpliced();
        const bool minus[2] = {
            spliced.IsSetProduct_strand()  &&  spliced.GetProduct_strand() == eNa_strand_minus,
            spliced.IsSetGenomic_strand()  &&  spliced.GetGenomic_strand() == eNa_strand_minus,
        };
        // Holds, per row, the length of an insertion at the end of the previous exon, so that one
        // at the start of the next exon can be joined to it. Multiples of 3 are passed over before
        // they are recorded.
        TSeqPos carry[2] = {0, 0};
        const CSpliced_exon* previous = 0;
        for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
            TSeqPos trailing[2] = {0, 0};
            for (int x = 0;  x < 2;  ++x) {
                if (x == row) {
                    continue;
                }
                const TSeqRange range = exon->GetRowSeq_range(x, true);
                TSeqPos start = range.GetFrom();
                TSeqPos end = range.GetTo();
                // Start and end follow the direction of the alignment, so on the minus strand an
                // exon starts at its highest position.
                if (minus[x]) {
                    std::swap(start, end);
                }
                for (const TSeqRange& ins : exon->GetRowSeq_insertions(x, spliced, ranges)) {
                    const TSeqPos len = ins.GetLength();
                    if (len == 0  ||  len % 3 == 0) {
                        continue;
                    }
                    bool handled = false;
                    // An insertion that covers the exon's last base is remembered for the next
                    // exon, and is still counted here unless it also continues a carry.
                    if (ins.GetFrom() <= end  &&  end < ins.GetToOpen()) {
                        trailing[x] = len;
                    }
                    // Continues an insertion left by the previous exon, so it is not counted a
                    // second time. If the joined length is a multiple of 3, the earlier count is
                    // taken back: a carry of 1 and a length of 2 make 3 and lower the count by
                    // one, while lengths 1 and 1 make 2 and leave it.
                    if (ins.GetFrom() <= start  &&  start < ins.GetToOpen()  &&  carry[x] != 0) {
                        carry[x] += len;
                        if (carry[x] % 3 == 0) {
                            --count;
                        }
                        handled = true;
                    }
                    if ( !handled ) {
                        ++count;
                    }
                }
            }
            if (previous  &&  row != 0) {
                const Int8 prev_end = previous->GetProduct_end().AsSeqPos();
                const Int8 prev_start = previous->GetProduct_start().AsSeqPos();
                const Int8 cur_start = exon->GetProduct_start().AsSeqPos();
                const Int8 cur_end = exon->GetProduct_end().AsSeqPos();
                // On a minus-strand product the later exon has the lower positions, so the stretch
                // runs from its end up to the previous start. Plus-strand exons at 0..29 and
                // 35..60 leave 30..34, which is 5 bases.
                const TSeqPos between = minus[0]
                    ? s_StretchOverlap(ranges, cur_end + 1, prev_start - 1)
                    : s_StretchOverlap(ranges, prev_end + 1, cur_start - 1);
                count += (between + carry[0]) % 3 != 0;
            }
            // Replaced rather than added to, since an insertion joins only the exon directly after
            // it. This has to follow the tests above, which still read the old values.
            carry[0] = trailing[0];
            carry[1] = trailing[1];
            previous = exon.GetPointer();
        }
        break;
    }
    default:
        s_Unsupported("CSeq_align::GetNumFrameshifts() currently does not handle this type "
                      "of alignment.");
    }
    return TSeqPos(std::max<Int8>(count, 0));
}

TRanges s_Whole(void)
{
    return TRanges(TSeqRange::GetWhole());
}

} // namespace

// The flag is inverted on the way because the worker asks whether to leave gaps out.
size_t CSeq_align::GetAlignLength(bool include_gaps) const
{
    return s_GetAlignmentLength(*this, s_Whole(), !include_gaps);
}

size_t CSeq_align::GetAlignLengthWithinRange(const TSeqRange& range, bool include_gaps) const
{
    return s_GetAlignmentLength(*this, TRanges(range), !include_gaps);
}

// An empty collection gives 0, not the unrestricted length.
size_t CSeq_align::GetAlignLengthWithinRanges(const TRanges& ranges, bool include_gaps) const
{
    return s_GetAlignmentLength(*this, ranges, !include_gaps);
}

TSeqPos CSeq_align::GetTotalGapCount(TDim row) const
{
    return s_GetGapCount(*this, row, s_Whole(), true);
}

TSeqPos CSeq_align::GetTotalGapCountWithinRange(const TSeqRange& range, TDim row) const
{
    return s_GetGapCount(*this, row, TRanges(range), true);
}

TSeqPos CSeq_align::GetTotalGapCountWithinRanges(const TRanges& ranges, TDim row) const
{
    return s_GetGapCount(*this, row, ranges, true);
}

// Gaps of 5 and 2 bases give 2 here, and 7 from GetTotalGapCount().
TSeqPos CSeq_align::GetNumGapOpenings(TDim row) const
{
    return s_GetGapCount(*this, row, s_Whole(), false);
}

TSeqPos CSeq_align::GetNumGapOpeningsWithinRange(const TSeqRange& range, TDim row) const
{
    return s_GetGapCount(*this, row, TRanges(range), false);
}

TSeqPos CSeq_align::GetNumGapOpeningsWithinRanges(const TRanges& ranges, TDim row) const
{
    return s_GetGapCount(*this, row, ranges, false);
}

TSeqPos CSeq_align::GetNumFrameshifts(TDim row) const
{
    return s_GetNumFrameshifts(*this, row, s_Whole());
}

TSeqPos CSeq_align::GetNumFrameshiftsWithinRange(const TSeqRange& range, TDim row) const
{
    return s_GetNumFrameshifts(*this, row, TRanges(range));
}

TSeqPos CSeq_align::GetNumFrameshiftsWithinRanges(const TRanges& ranges, TDim row) const
{
    return s_GetNumFrameshifts(*this, row, ranges);
}

CRangeCollection<TSeqPos> CSeq_align::GetAlignedBases(TDim row) const
{
    TRanges bases;
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Denseg: {
        const CDense_seg& ds = segs.GetDenseg();
        ds.CheckNumSegs();
        // The row becomes an index into the starts, and s_Start() does not check it.
        if (row < 0  ||  row >= ds.GetDim()) {
            VORN_THROW(CSeqalignException, eInvalidRowNumber,
                       "CSeq_align::GetAlignedBases(): Invalid row number");
        }
        for (size_t seg = 0;  seg < ds.GetLens().size();  ++seg) {
            if ( !s_AnyGap(ds, seg) ) {
                // s_AnyGap() has ruled out -1 on this row, so the cast to unsigned keeps the
                // value.
                const TSeqPos start = TSeqPos(s_Start(ds, seg, size_t(row)));
                bases.Add(TSeqRange(start, start + ds.GetLens()[seg]));
            }
        }
        break;
    }
    case TSegs::e_Spliced: {
        const CSpliced_seg& spliced = segs.GetSpliced();
        for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
            bases.Add(exon->GetRowSeq_range(row, true));
            // The exon goes in whole and its insertions come out afterwards: 100..149 with an
            // insertion at 120..122 leaves 100..119 and 123..149.
            TRanges inserted;
            for (const TSeqRange& ins : exon->GetRowSeq_insertions(row, spliced)) {
                inserted.Add(ins);
            }
            bases.Remove(inserted);
        }
        break;
    }
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            for (const TSeqRange& r : member->GetAlignedBases(row)) {
                bases.Add(r);
            }
        }
        break;
    default:
        s_Unsupported("CSeq_align::GetInsertedRanges() currently does not handle this type "
                      "of alignment.");
    }
    return bases;
}

CSeq_align::TLengthRange CSeq_align::ExonLengthRange(void) const
{
    if ( !GetSegs().IsSpliced() ) {
        s_Unsupported("Requested exon lengths for a non-spliced alignment.");
    }
    TLengthRange spread(kNoLength, 0);
    for (const CRef<CSpliced_exon>& exon : GetSegs().GetSpliced().GetExons()) {
        // Both genomic ends are inclusive, hence the + 1: an exon at 100..149 is 50 long.
        s_Update(spread, exon->GetGenomic_end() - exon->GetGenomic_start() + 1);
    }
    return spread;
}

// Measures the genomic stretch between successive exons in list order. With fewer than two exons
// the spread keeps its starting pair.
CSeq_align::TLengthRange CSeq_align::IntronLengthRange(void) const
{
    if ( !GetSegs().IsSpliced() ) {
        s_Unsupported("Requested exon lengths for a non-spliced alignment.");
    }
    TLengthRange spread(kNoLength, 0);
    const CSpliced_seg::TExons& exons = GetSegs().GetSpliced().GetExons();
    if (exons.size() < 2) {
        return spread;
    }
    const bool minus = GetSeqStrand(1) == eNa_strand_minus;
    const CSpliced_exon* previous = exons.front().GetPointer();
    for (auto it = std::next(exons.begin());  it != exons.end();  ++it) {
        const CSpliced_exon& exon = **it;
        // Passes over an exon on the wrong side of the previous one for the strand. The previous
        // exon is then kept, so the next one is measured against the last exon accepted.
        if ((exon.GetGenomic_end() < previous->GetGenomic_start()) != minus) {
            continue;
        }
        // Plus-strand exons at 100..199 and 300..399 give 300 - 200 = 100. Int8 keeps an overlap
        // negative instead of letting it wrap to a huge length.
        const Int8 length = minus
            ? Int8(previous->GetGenomic_start()) - (Int8(exon.GetGenomic_end()) + 1)
            : Int8(exon.GetGenomic_start()) - (Int8(previous->GetGenomic_end()) + 1);
        if (length > 0) {
            s_Update(spread, TSeqPos(length));
        } else {
            // Exons that touch or overlap bring the minimum to 0 and leave the maximum alone.
            spread.first = 0;
        }
        previous = &exon;
    }
    return spread;
}

CSeq_align::TLengthRange CSeq_align::GapLengthRange(void) const
{
    TLengthRange spread(kNoLength, 0);
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Denseg: {
        const CDense_seg& ds = segs.GetDenseg();
        ds.CheckNumSegs();
        for (size_t seg = 0;  seg < ds.GetLens().size();  ++seg) {
            if (s_AnyGap(ds, seg)) {
                s_Update(spread, ds.GetLens()[seg]);
            }
        }
        break;
    }
    case TSegs::e_Spliced: {
        const CSpliced_seg& spliced = segs.GetSpliced();
        for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
            for (int r = 0;  r < 2;  ++r) {
                for (const TSeqRange& ins : exon->GetRowSeq_insertions(r, spliced)) {
                    s_Update(spread, ins.GetLength());
                }
            }
        }
        break;
    }
    case TSegs::e_Disc: {
        // Throws when the members disagree on their number of rows, before any of them is
        // measured.
        const TDim rows = CheckNumRows();
        std::vector<TSeqRange> previous;
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            // A member without gaps returns (kNoLength, 0), which alters neither end of the
            // spread.
            const TLengthRange own = member->GapLengthRange();
            spread.first = std::min(spread.first, own.first);
            spread.second = std::max(spread.second, own.second);
            std::vector<TSeqRange> current;
            for (TDim r = 0;  r < rows;  ++r) {
                current.push_back(member->GetSeqRange(r));
            }
            // No distance is taken for the first member, as there are no previous ranges yet. A
            // distance of 0 is left out, or it would pull the minimum to 0 where there is no gap.
            for (size_t r = 0;  r < previous.size()  &&  r < current.size();  ++r) {
                const TSeqPos distance = s_RangeDistance(current[r], previous[r]);
                if (distance != 0) {
                    s_Update(spread, distance);
                }
            }
            previous.swap(current);
        }
        break;
    }
    default:
        s_Unsupported("Can't get gap lengths for this type of alignment.");
    }
    return spread;
}

// Compares the extents of the two rows, gaps included: 1000 on row 0 and 4500 on row 1 give 4.5.
// An empty row 0 returns 0.0 to avoid a division by zero.
double CSeq_align::AlignLengthRatio(void) const
{
    const TSeqRange row0 = GetSeqRange(0);
    if (row0.Empty()) {
        return 0.0;
    }
    return double(GetSeqRange(1).GetLength()) / double(row0.GetLength());
}

} // namespace objects
} // namespace vorn
