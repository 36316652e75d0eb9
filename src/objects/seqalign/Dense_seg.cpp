/*
 * Checks, queries and edits a gapped multi-row alignment kept as a flat grid: the start of a row
 * in a segment is at seg * dim + row, -1 marks a gap, strands share that layout, and lens holds
 * one length per segment. A start is the lowest position of its segment on either strand. The
 * Check methods compare array sizes with dim and numseg, and many other methods call them before
 * they index. Edits change the arrays in place or fill a new object, and those that add or drop
 * segments set numseg to the new number of lens.
 */
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

namespace vorn {
namespace objects {

namespace {

// Declared noreturn so that functions such as s_FirstAligned and x_FindSegment can end in a
// failure without a return value after it.
[[noreturn]] void s_Throw(const CDiagCompileInfo& info, CSeqalignException::EErrCode code,
                          const string& message)
{
    throw CSeqalignException(info, 0, code, message);
}

} // namespace

void CDense_seg::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    Tparent::Assign(source, how);
    // The widths and their flag are carried over separately from the parent's copy, and only when
    // the source really is a CDense_seg; for a source of another type this step does nothing.
    if (const CDense_seg* other = dynamic_cast<const CDense_seg*>(&source)) {
        if (other != this) {
            m_Widths = other->m_Widths;
            m_WidthsSet = other->m_WidthsSet;
        }
    }
}

CDense_seg::TDim CDense_seg::CheckNumRows(void) const
{
    const TDim dim = GetDim();
    if (size_t(dim) != GetIds().size()) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumRows() ids.size is inconsistent with dim");
    }
    return dim;
}

CDense_seg::TNumseg CDense_seg::CheckNumSegs(void) const
{
    const TNumseg numseg = GetNumseg();
    // Multiplied as Int8, so a large dim times a large numseg does not overflow a 32-bit product.
    // With dim 2 and numseg 3 the grid must hold 6 starts.
    const size_t cells = size_t(Int8(GetDim()) * numseg);
    if (GetStarts().size() != cells) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): starts.size is inconsistent with dim * numseg");
    }
    if (GetLens().size() != size_t(numseg)) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): lens.size is inconsistent with numseg");
    }
    // Strands may be absent, but if there are some they must fill the whole grid, since they are
    // indexed with the same cell numbers as the starts.
    if ( !GetStrands().empty()  &&  GetStrands().size() != cells ) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): strands.size is inconsistent with dim * numseg");
    }
    // Widths go by row, not by cell, so their number is compared with dim alone.
    if ( !m_Widths.empty()  &&  m_Widths.size() != size_t(GetDim()) ) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): widths.size is inconsistent with dim");
    }
    return numseg;
}

const CSeq_id& CDense_seg::GetSeq_id(TDim row) const
{
    // measured against the ids, not against dim
    if ( !IsSetIds()  ||  row < 0  ||  size_t(row) >= GetIds().size() ) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                "CDense_seg::GetSeq_id(): can not get seq-id for the row requested.");
    }
    return *GetIds()[row];
}

// Gives one strand for the whole row, read from its cell in segment 0; later segments are not
// looked at. An alignment without strands counts as plus.
ENa_strand CDense_seg::GetSeqStrand(TDim row) const
{
    if (GetStrands().empty()) {
        return eNa_strand_plus;
    }
    const TDim dim = CheckNumRows();
    if (GetStrands().size() < size_t(dim)) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "Invalid strands size");
    }
    if (row < 0  ||  row >= dim) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                "CDense_seg::GetSeqStrand(): Invalid row number");
    }
    return GetStrands()[row];
}

namespace {

/// The first segment, scanning forwards or backwards, in which the row is
/// aligned; `op` names the asking operation in the failures.
CDense_seg::TNumseg s_FirstAligned(const CDense_seg& ds, CDense_seg::TDim row,
                                   bool forwards, const char* op)
{
    const CDense_seg::TDim dim = ds.GetDim();
    // This check comes before the scan because it proves that seg * dim + row lies inside the
    // starts for each segment and valid row.
    const CDense_seg::TNumseg numseg = ds.CheckNumSegs();
    if (row < 0  ||  row >= dim) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                string("CDense_seg::") + op + "(): Invalid row number");
    }
    const CDense_seg::TStarts& starts = ds.GetStarts();
    for (CDense_seg::TNumseg i = 0;  i < numseg;  ++i) {
        // Backwards, i still counts up and the segment is mirrored: with 4 segments, i = 0 looks
        // at segment 3 and i = 3 at segment 0.
        const CDense_seg::TNumseg seg = forwards ? i : numseg - 1 - i;
        if (starts[size_t(seg) * dim + row] >= 0) {
            return seg;
        }
    }
    s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
            string("CDense_seg::") + op + "(): Row is empty");
}

// Asked before the sizes are checked, so it stays inside the strands.
bool s_IsMinus(const CDense_seg& ds, CDense_seg::TDim row)
{
    // The cell of segment 0 speaks for the row. Without strands the size test fails and the row
    // counts as not minus.
    return row >= 0  &&  size_t(row) < ds.GetStrands().size()  &&
        ds.GetStrands()[row] == eNa_strand_minus;
}

} // namespace

// A minus row runs from high to low positions in alignment order.
TSeqPos CDense_seg::GetSeqStart(TDim row) const
{
    // The lowest position is in the first aligned segment of a plus row but in the last one of a
    // minus row. A minus row with starts 30, 20 and lengths 10, 10 therefore starts at 20.
    const TNumseg seg = s_FirstAligned(*this, row, !s_IsMinus(*this, row), "GetSeqStart");
    return TSeqPos(GetStarts()[size_t(seg) * GetDim() + row]);
}

TSeqPos CDense_seg::GetSeqStop(TDim row) const
{
    // Scans from the opposite end to GetSeqStart. For the minus row with starts 30, 20 and lengths
    // 10, 10 it finds segment 0, and the inclusive stop is 30 + 10 - 1 = 39.
    const TNumseg seg = s_FirstAligned(*this, row, s_IsMinus(*this, row), "GetSeqStop");
    return TSeqPos(GetStarts()[size_t(seg) * GetDim() + row]) + GetLens()[seg] - 1;
}

// Linear search for the segment of the row that covers pos. It checks neither the row nor the
// array sizes, so callers must have done that; ExtractSlice does so through its own row test and
// GetSeqStart. A position that lies between two aligned segments of the row belongs to neither and
// ends in the throw.
CDense_seg::TNumseg CDense_seg::x_FindSegment(TDim row, TSignedSeqPos pos) const
{
    const TDim dim = GetDim();
    const TNumseg numseg = GetNumseg();
    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    for (TNumseg seg = 0;  seg < numseg;  ++seg) {
        const TSignedSeqPos start = starts[size_t(seg) * dim + row];
        // The range is half open: start 20 with length 10 covers 20 to 29. The gap test comes
        // first, so that -1 is not taken for a position.
        if (start != -1  &&  start <= pos  &&  pos < start + TSignedSeqPos(lens[seg])) {
            return seg;
        }
    }
    s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
            "CDense_seg::x_FindSegment(): Can't find a segment containing position " +
            NStr::IntToString(pos));
}

CRef<CSeq_interval> CDense_seg::CreateRowSeq_interval(TDim row) const
{
    const TDim dim = GetDim();
    if (row < 0  ||  row >= dim) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                "Invalid row number in CreateRowSeq_interval(): " +
                NStr::IntToString(row));
    }
    // the arrays come from outside; they are walked only once they fit
    CheckNumSegs();
    CRef<CSeq_interval> interval(new CSeq_interval);
    interval->SetId().Assign(GetSeq_id(row));

    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    const bool strands = IsSetStrands();
    const TNumseg numseg = GetNumseg();
    // -1 means that no aligned segment has been seen yet. Int8 leaves room for start + length,
    // which can pass the signed 32-bit limit.
    Int8 from = -1;
    Int8 to = 0;
    TSeqPos plus = 0;
    TSeqPos minus = 0;
    for (TNumseg seg = 0;  seg < numseg;  ++seg) {
        const size_t cell = size_t(seg) * dim + row;
        const TSignedSeqPos start = starts[cell];
        // The lowest start and highest end are gathered over the whole row, so the result does not
        // depend on the strand or on the order of the segments.
        if (start < 0) {
            continue;
        }
        if (from < 0  ||  start < from) {
            from = start;
        }
        const Int8 end = Int8(start) + lens[seg];
        if (end > to) {
            to = end;
        }
        // Lengths are summed by direction, so a row whose strand varies between segments is judged
        // by how many positions run each way, not by its first cell.
        const ENa_strand strand = strands ? GetStrands()[cell] : eNa_strand_plus;
        if (strand == eNa_strand_minus  ||  strand == eNa_strand_both_rev) {
            minus += lens[seg];
        } else {
            plus += lens[seg];
        }
    }
    // Reached when the row is a gap in every segment, and also when its aligned segments all have
    // length 0 at position 0, where to - 1 would wrap around.
    if (from < 0  ||  to == 0) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                "Can not convert row to seq-interval - invalid from/to value");
    }
    interval->SetFrom(TSeqPos(from));
    // The variable holds the position after the end, while the interval wants the last one: start
    // 20 with length 10 makes it 30, and 29 is stored.
    interval->SetTo(TSeqPos(to - 1));
    if (strands) {
        // One direction has to outweigh the other clearly. Plus 20 against minus 10 gives plus, 5
        // against 20 gives minus, and 10 against 15 gives both. Int8 keeps the doubling from
        // overflowing.
        if (Int8(plus) >= 2 * Int8(minus)) {
            interval->SetStrand(eNa_strand_plus);
        } else if (2 * Int8(plus) < Int8(minus)) {
            interval->SetStrand(eNa_strand_minus);
        } else {
            interval->SetStrand(eNa_strand_both);
        }
    }
    return interval;
}

// The size checks run in either mode. The full test then walks each row from low to high positions
// and requires that no aligned segment begins before the previous one ended; skipped positions
// between segments are allowed.
void CDense_seg::Validate(bool full_test) const
{
    const TDim dim = CheckNumRows();
    const TNumseg numseg = CheckNumSegs();
    if ( !full_test  ||  numseg == 0  ||  dim == 0 ) {
        return;
    }
    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    const bool widths = m_Widths.size() == size_t(dim);
    for (TDim row = 0;  row < dim;  ++row) {
        const bool minus = s_IsMinus(*this, row);
        // A width scales how far a segment reaches on its row: length 10 with width 3 spans 30
        // positions. Without widths the factor is 1.
        const Int8 width = widths ? m_Widths[row] : 1;
        Int8 least = -1;
        for (TNumseg i = 0;  i < numseg;  ++i) {
            // Minus rows are read from the last segment to the first, so their starts are expected
            // to rise just like those of plus rows.
            const TNumseg seg = minus ? numseg - 1 - i : i;
            const TSignedSeqPos start = starts[size_t(seg) * dim + row];
            if (start < 0) {
                continue;
            }
            if (start < least) {
                s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                        "CDense_seg::Validate(): Starts are not consistent! Row=" +
                        NStr::IntToString(row) + " Seg=" + NStr::IntToString(seg) +
                        " MinStart=" + NStr::Int8ToString(least) +
                        " Start=" + NStr::IntToString(start));
            }
            // The next aligned start must not be lower than this. After start 0 with length 10 the
            // bound is 10, so 10 passes, 12 passes and 9 throws.
            least = start + Int8(lens[seg]) * width;
        }
        // The bound keeps its initial -1 when each segment was skipped as a gap, so it also serves
        // to detect an empty row.
        if (least == -1) {
            s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                    "CDense_seg::Validate(): Row " + NStr::IntToString(row) + " is empty.");
        }
    }
}

namespace {

/// Keeps the segments for which keep(seg) is true, in order.
template <class TKeep>
void s_KeepSegments(CDense_seg& ds, TKeep keep)
{
    // A negative dim is clamped to 0, because as a size_t it would turn into a huge row count.
    const size_t dim = size_t(std::max(ds.GetDim(), 0));
    const size_t numseg = ds.GetLens().size();
    const bool strands = ds.IsSetStrands()  &&  !ds.GetStrands().empty();
    CDense_seg::TStarts starts;
    CDense_seg::TLens lens;
    CDense_seg::TStrands strs;
    for (size_t seg = 0;  seg < numseg;  ++seg) {
        if ( !keep(seg) ) {
            continue;
        }
        lens.push_back(ds.GetLens()[seg]);
        for (size_t row = 0;  row < dim;  ++row) {
            starts.push_back(ds.GetStarts()[seg * dim + row]);
            if (strands) {
                strs.push_back(ds.GetStrands()[seg * dim + row]);
            }
        }
    }
    // The new arrays are swapped in after the loop has ended, so keep is called with the old
    // segment numbers and may still read the old contents.
    ds.SetStarts().swap(starts);
    ds.SetLens().swap(lens);
    // Strands that are unset or empty are left untouched instead of being replaced by an empty
    // list.
    if (strands) {
        ds.SetStrands().swap(strs);
    }
    ds.SetNumseg(CDense_seg::TNumseg(ds.GetLens().size()));
}

// Number of rows with a position in the segment: 0 is a pure gap, and 1 means that one row faces
// gaps alone. The starts must already be known to cover the segment.
size_t s_CountAligned(const CDense_seg& ds, size_t seg)
{
    const size_t dim = size_t(ds.GetDim());
    size_t aligned = 0;
    for (size_t row = 0;  row < dim;  ++row) {
        if (ds.GetStarts()[seg * dim + row] != -1) {
            ++aligned;
        }
    }
    return aligned;
}

/// A new Dense-seg of the same dim on copies of the source's ids.
CRef<CDense_seg> s_WithCopiedIds(const CDense_seg& src)
{
    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(src.GetDim());
    for (const CRef<CSeq_id>& src_id : src.GetIds()) {
        // Each id is a new object, not a shared reference, so changing an id of the result leaves
        // the source alone. Segments are left for the caller to fill in.
        CRef<CSeq_id> id(new CSeq_id);
        id->Assign(*src_id);
        ds->SetIds().push_back(id);
    }
    return ds;
}

} // namespace

// Cuts leading and trailing segments that align fewer than two rows; such segments in the interior
// stay. With aligned counts 1, 2, 1, 3, 1 the segments 1 to 3 remain.
void CDense_seg::TrimEndGaps(void)
{
    const TDim dim = GetDim();
    const size_t numseg = GetLens().size();
    if (dim <= 0  ||  GetStarts().size() < numseg * size_t(dim)) {
        return;
    }
    size_t first = numseg;
    for (size_t seg = 0;  seg < numseg;  ++seg) {
        if (s_CountAligned(*this, seg) >= 2) {
            first = seg;
            break;
        }
    }
    // Nothing aligned: left as it is rather than cut from both ends.
    if (first == numseg) {
        return;
    }
    size_t last = first;
    // The comparison uses the value before the decrement, so the body sees numseg - 1 down to
    // first and the unsigned index does not wrap inside it.
    for (size_t seg = numseg;  seg-- > first; ) {
        if (s_CountAligned(*this, seg) >= 2) {
            last = seg;
            break;
        }
    }
    if (first == 0  &&  last + 1 == numseg) {
        return;
    }
    s_KeepSegments(*this, [first, last](size_t seg) { return first <= seg  &&  seg <= last; });
}

// A bubble sort over neighbouring segments that both contain gaps, by the lowest row aligned in
// each. Segments without a gap do not move and so act as barriers. With two rows, a segment
// aligned on row 1 alone followed by one aligned on row 0 alone changes places with it.
void CDense_seg::OrderAdjacentGaps(void)
{
    const TDim dim = GetDim();
    const size_t numseg = GetLens().size();
    if (dim <= 0  ||  numseg < 2  ||  GetStarts().size() < numseg * size_t(dim)) {
        return;
    }
    TStarts& starts = SetStarts();
    TLens& lens = SetLens();
    TStrands& strands = SetStrands();
    const size_t d = size_t(dim);
    // the lowest aligned row of a segment, dim + 1 for a pure gap one, and
    // whether it holds a gap
    auto first_aligned = [&](size_t seg, bool& gapped) {
        size_t first = d + 1;
        gapped = false;
        for (size_t row = 0;  row < d;  ++row) {
            if (starts[seg * d + row] == -1) {
                gapped = true;
            } else if (first == d + 1) {
                first = row;
            }
        }
        return first;
    };
    for (bool swapped = true;  swapped; ) {
        swapped = false;
        for (size_t i = 0;  i + 1 < numseg;  ++i) {
            bool gap_a = false;
            bool gap_b = false;
            const size_t a = first_aligned(i, gap_a);
            const size_t b = first_aligned(i + 1, gap_b);
            // Equal keys are not swapped. Each swap thus removes one pair that was out of order,
            // which is what makes the outer loop end. A pure gap segment has the highest key and
            // drifts behind its gapped neighbours.
            if ( !gap_a  ||  !gap_b  ||  b >= a ) {
                continue;
            }
            std::swap_ranges(starts.begin() + i * d, starts.begin() + (i + 1) * d,
                             starts.begin() + (i + 1) * d);
            // Strands move along only if they reach to the end of the second segment; this also
            // covers the case where there are none.
            if (strands.size() >= (i + 2) * d) {
                std::swap_ranges(strands.begin() + i * d, strands.begin() + (i + 1) * d,
                                 strands.begin() + (i + 1) * d);
            }
            std::swap(lens[i], lens[i + 1]);
            swapped = true;
        }
    }
    // The strands were reached through SetStrands above even if there were none, so an empty list
    // is reset rather than left behind as a set field.
    if (strands.empty()) {
        ResetStrands();
    }
}

void CDense_seg::SwapRows(TDim row1, TDim row2)
{
    const TDim dim = GetDim();
    if (row1 < 0  ||  row1 >= dim  ||  row2 < 0  ||  row2 >= dim) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                "Row numbers supplied to CDense_seg::SwapRows must be in the range [0, dim)");
    }
    if (row1 == row2) {
        return;
    }
    // The id moves together with its column of starts and strands below; moving one without the
    // others would attach positions to the wrong sequence.
    std::swap(SetIds()[row1], SetIds()[row2]);
    const size_t d = size_t(dim);
    TStarts& starts = SetStarts();
    // Steps by whole segments: cell is the first cell of a segment, and the bound stops before an
    // incomplete one at the end.
    for (size_t cell = 0;  cell + d <= starts.size();  cell += d) {
        std::swap(starts[cell + row1], starts[cell + row2]);
    }
    if (IsSetStrands()) {
        TStrands& strands = SetStrands();
        for (size_t cell = 0;  cell + d <= strands.size();  cell += d) {
            std::swap(strands[cell + row1], strands[cell + row2]);
        }
    }
}

// Shifts the aligned starts of one row and leaves its gaps at -1. A negative offset is checked
// against the whole row before the first start changes, so a failure leaves the starts as they
// were. The row must lie in [0, dim).
void CDense_seg::OffsetRow(TDim row, TSignedSeqPos offset)
{
    if (offset == 0) {
        return;
    }
    const size_t d = size_t(GetDim());
    TStarts& starts = SetStarts();
    if (offset < 0) {
        // unsigned, so a gap (-1) never fails
        const Uint4 least = Uint4(-Int8(offset));
        for (size_t cell = size_t(row);  cell < starts.size();  cell += d) {
            if (Uint4(starts[cell]) < least) {
                s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                        "Negative offset greater than seq position");
            }
        }
    }
    for (size_t cell = size_t(row);  cell < starts.size();  cell += d) {
        if (starts[cell] >= 0) {
            starts[cell] += offset;
        }
    }
}

// Turns the alignment around: strands are flipped and the segments put in opposite order, while
// the rows keep their places inside a segment. The start values themselves stay valid, because a
// start is the lowest position on both strands.
void CDense_seg::Reverse(void)
{
    if (IsSetStrands()) {
        for (ENa_strand& strand : SetStrands()) {
            if (strand == eNa_strand_plus) {
                strand = eNa_strand_minus;
            } else if (strand == eNa_strand_minus) {
                strand = eNa_strand_plus;
            }
        }
    } else {
        // Without strands the rows count as plus, so after the reversal each cell has to say minus
        // explicitly.
        SetStrands().assign(GetStarts().size(), eNa_strand_minus);
    }
    TLens& lens = SetLens();
    std::reverse(lens.begin(), lens.end());
    const size_t d = size_t(std::max(GetDim(), 0));
    TStarts& starts = SetStarts();
    const size_t numseg = size_t(std::max(GetNumseg(), 0));
    if (d == 0  ||  starts.size() < numseg * d) {
        return;
    }
    // Swaps whole segments from both ends towards the middle. With 4 segments the pairs are 0 and
    // 3, then 1 and 2; with 3 the middle one stays in place.
    for (size_t lo = 0, hi = numseg;  hi-- > lo + 1;  ++lo) {
        std::swap_ranges(starts.begin() + lo * d, starts.begin() + (lo + 1) * d,
                         starts.begin() + hi * d);
    }
}

// Joins neighbouring segments that continue each other in every row. The first pass marks the
// joins by comparing original neighbours, so a run of several collapses into one; the second
// builds the new arrays. Arrays that are too short for the number of lens are left as they are.
void CDense_seg::Compact(void)
{
    const size_t d = size_t(std::max(GetDim(), 0));
    const size_t numseg = GetLens().size();
    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    const bool with_strands = IsSetStrands()  &&  !GetStrands().empty();
    if (numseg < 2  ||  starts.size() < numseg * d  ||
        (with_strands  &&  GetStrands().size() < numseg * d)) {
        return;
    }
    const TStrands& strands = GetStrands();
    // merges[i]: segment i continues segment i - 1 in every row
    std::vector<bool> merges(numseg, false);
    bool any = false;
    for (size_t i = 0;  i + 1 < numseg;  ++i) {
        bool merge = true;
        for (size_t row = 0;  row < d  &&  merge;  ++row) {
            const size_t a = i * d + row;
            const size_t b = a + d;
            if (with_strands  &&  strands[a] != strands[b]) {
                merge = false;
            } else if (starts[a] == -1  ||  starts[b] == -1) {
                // A gap continues only a gap. If one side is aligned and the other is not, the
                // segment boundary carries information and must stay.
                merge = starts[a] == starts[b];
            } else if (with_strands  &&  strands[a] == eNa_strand_minus) {
                // On a minus row the following segment lies below this one: start 10 is continued
                // by start 5 with length 5, which ends right before 10.
                merge = Int8(starts[b]) == Int8(starts[a]) - Int8(lens[i + 1]);
            } else {
                // On a plus row the following segment begins where this one ends: start 0 with
                // length 10 is continued by start 10.
                merge = Int8(starts[b]) == Int8(starts[a]) + Int8(lens[i]);
            }
        }
        merges[i + 1] = merge;
        any = any  ||  merge;
    }
    if ( !any ) {
        return;
    }
    TStarts new_starts;
    TLens new_lens;
    TStrands new_strands;
    for (size_t seg = 0;  seg < numseg;  ++seg) {
        if (merges[seg]) {
            // The first segment is not marked as a join, so there is already an entry here to
            // extend.
            new_lens.back() += lens[seg];
            if (with_strands) {
                const size_t base = new_starts.size() - d;
                for (size_t row = 0;  row < d;  ++row) {
                    if (strands[seg * d + row] == eNa_strand_minus) {
                        // The joined segment must begin at the lowest position, which on a minus
                        // row comes from the later part. Starts 10 and 5 with lengths 10 and 5
                        // become start 5 with length 15. Plus rows keep the start already written.
                        new_starts[base + row] = starts[seg * d + row];
                    }
                }
            }
            continue;
        }
        new_lens.push_back(lens[seg]);
        new_starts.insert(new_starts.end(), starts.begin() + seg * d,
                          starts.begin() + (seg + 1) * d);
        if (with_strands) {
            new_strands.insert(new_strands.end(), strands.begin() + seg * d,
                               strands.begin() + (seg + 1) * d);
        }
    }
    // Starts and lens are references into this object, so the swap has to wait until the loop has
    // read everything from them.
    SetStarts().swap(new_starts);
    SetLens().swap(new_lens);
    if (with_strands) {
        SetStrands().swap(new_strands);
    }
    SetNumseg(TNumseg(GetLens().size()));
}

void CDense_seg::RemovePureGapSegs(void)
{
    const TDim dim = CheckNumRows();
    CheckNumSegs();
    if (dim <= 0) {
        // With no rows there is nothing that could be aligned, so the segments are dropped
        // altogether.
        s_KeepSegments(*this, [](size_t) { return false; });
        return;
    }
    std::vector<bool> keep(GetLens().size());
    bool any = false;
    // The decision is made for the whole alignment first; if there is nothing to drop, the arrays
    // are not rebuilt.
    for (size_t seg = 0;  seg < keep.size();  ++seg) {
        keep[seg] = s_CountAligned(*this, seg) > 0;
        any = any  ||  !keep[seg];
    }
    if (any) {
        s_KeepSegments(*this, [&keep](size_t seg) { return keep[seg]; });
    }
}

// Builds an alignment of the listed rows in the order given; a row listed twice appears twice.
// Segments in which the chosen rows are all gaps are not removed here, which is the work of
// RemovePureGapSegs.
CRef<CDense_seg> CDense_seg::ExtractRows(const std::vector<int>& rows) const
{
    const TDim dim = CheckNumRows();
    const TNumseg numseg = CheckNumSegs();
    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(TDim(rows.size()));
    ds->SetNumseg(numseg);
    for (int row : rows) {
        if (row < 0  ||  row >= dim) {
            s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                    "CDense_seg::ExtractRows(): Invalid row number (" +
                    NStr::IntToString(row) + ")");
        }
        CRef<CSeq_id> id(new CSeq_id);
        id->Assign(*GetIds()[row]);
        ds->SetIds().push_back(id);
    }
    const bool strands = IsSetStrands()  &&  !GetStrands().empty();
    TStarts& starts = ds->SetStarts();
    TLens& lens = ds->SetLens();
    starts.reserve(rows.size() * size_t(numseg));
    for (size_t seg = 0;  seg < size_t(numseg);  ++seg) {
        lens.push_back(GetLens()[seg]);
        for (int row : rows) {
            starts.push_back(GetStarts()[seg * dim + row]);
        }
        if (strands) {
            for (int row : rows) {
                ds->SetStrands().push_back(GetStrands()[seg * dim + row]);
            }
        }
    }
    // A boundary may have existed only because of a row left out. If the chosen rows run 0 to 9
    // and then 10 to 14, the two segments become one.
    ds->Compact();
    return ds;
}

// Cuts out the columns between two positions of one row, both inclusive and given in either order.
// Both ends must fall on aligned positions of that row, or x_FindSegment throws.
CRef<CDense_seg> CDense_seg::ExtractSlice(TDim row, TSeqPos from, TSeqPos to) const
{
    const TDim dim = GetDim();
    if (row < 0  ||  row >= dim) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                "CDense_seg::ExtractSlice(): Invalid row number (" +
                NStr::IntToString(row) + ")");
    }
    if (to < from) {
        std::swap(from, to);
    }
    // Besides testing the range, this call checks the array sizes, which the indexing further down
    // depends on.
    if (from < GetSeqStart(row)) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                "CDense_seg::ExtractSlice(): start position (" +
                NStr::UIntToString(from) + ") off end of alignment");
    }
    if (GetSeqStop(row) < to) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                "CDense_seg::ExtractSlice(): stop position (" +
                NStr::UIntToString(to) + ") off end of alignment");
    }
    CRef<CDense_seg> ds = s_WithCopiedIds(*this);
    // Must be set before the loop, which counts the segments up from here.
    ds->SetNumseg(0);

    const size_t d = size_t(dim);
    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    TNumseg f = x_FindSegment(row, TSignedSeqPos(from));
    TNumseg t = x_FindSegment(row, TSignedSeqPos(to));
    // Columns to cut at the two ends. With starts 0, 10 and lengths 10, 10, the slice 3 to 14 cuts
    // 3 from the first segment and 10 + 10 - 1 - 14 = 5 from the second, leaving lengths 7 and 5.
    TSeqPos head = from - TSeqPos(starts[f * d + row]);
    TSeqPos tail = TSeqPos(starts[t * d + row]) + lens[t] - 1 - to;
    const bool strands = IsSetStrands()  &&  !GetStrands().empty();
    // on a minus row the segment holding `to` comes first
    if (strands  &&  GetStrands()[row] == eNa_strand_minus) {
        std::swap(f, t);
        std::swap(head, tail);
    }
    for (TNumseg seg = f;  seg <= t;  ++seg) {
        TSeqPos len = lens[seg];
        for (size_t r = 0;  r < d;  ++r) {
            const size_t cell = size_t(seg) * d + r;
            TSignedSeqPos start = starts[cell];
            if (start != -1) {
                const ENa_strand strand = strands ? GetStrands()[cell] : eNa_strand_plus;
                // Cutting columns on the left removes the low positions of a plus row, so its
                // start moves up. A minus row loses its high positions there and keeps its start.
                if (seg == f  &&  (!strands  ||  strand == eNa_strand_plus)) {
                    start += TSignedSeqPos(head);
                }
                // The mirror case: cutting on the right removes the low positions of a minus row,
                // while a plus row just gets shorter.
                if (seg == t  &&  strands  &&  strand == eNa_strand_minus) {
                    start += TSignedSeqPos(tail);
                }
            }
            ds->SetStarts().push_back(start);
            if (strands) {
                ds->SetStrands().push_back(GetStrands()[cell]);
            }
        }
        // Two separate tests, because both cuts apply when the slice lies in one segment: start 0,
        // length 20 and slice 3 to 14 give 20 - 3 - 5 = 12.
        if (seg == f) {
            len -= head;
        }
        if (seg == t) {
            len -= tail;
        }
        ds->SetLens().push_back(len);
        ++ds->SetNumseg();
    }
    return ds;
}

// Copies the alignment and inserts a segment for each stretch that a row skips between two of its
// aligned segments, with gaps in the other rows. Unaligned ends are not added. The result has a
// strand in each cell, even if the source had none.
CRef<CDense_seg> CDense_seg::FillUnaligned(void) const
{
    const TDim dim = CheckNumRows();
    const TNumseg numseg = CheckNumSegs();
    const size_t d = size_t(dim);
    CRef<CDense_seg> ds = s_WithCopiedIds(*this);
    std::vector<bool> minus(d, false);
    if (IsSetStrands()  &&  !GetStrands().empty()) {
        for (size_t row = 0;  row < d;  ++row) {
            minus[row] = GetStrands()[row] == eNa_strand_minus;
        }
    }
    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    TStarts& out_starts = ds->SetStarts();
    TLens& out_lens = ds->SetLens();
    // The boundary each row has reached: the position after the last aligned one on a plus row,
    // the lowest position so far on a minus row. -1 means not aligned yet, so nothing is inserted
    // before the first segment.
    std::vector<Int8> next(d, -1);
    for (size_t seg = 0;  seg < size_t(numseg);  ++seg) {
        const Int8 len = lens[seg];
        for (size_t row = 0;  row < d;  ++row) {
            const Int8 pos = starts[seg * d + row];
            if (pos < 0) {
                continue;
            }
            if (next[row] >= 0) {
                // Plus row: after reaching 10, a start of 15 skips 5. Minus row: after reaching
                // 20, start 5 with length 10 covers 5 to 14 and also skips 5. A negative result
                // means that the segments overlap.
                const Int8 skipped = minus[row] ? next[row] - pos - len : pos - next[row];
                if (skipped < 0) {
                    s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                            "CDense_seg::AddUnalignedSegments(): Illegal overlap at Row " +
                            NStr::UIntToString(unsigned(row)) + " Segment " +
                            NStr::UIntToString(unsigned(seg)) + ".");
                }
                if (skipped > 0) {
                    out_lens.push_back(TSeqPos(skipped));
                    for (size_t r = 0;  r < d;  ++r) {
                        // The inserted piece starts at its own lowest position: 10 in the plus
                        // example, 5 + 10 = 15 in the minus one. If several rows skip before the
                        // same segment, each gets a separate piece, lower rows first.
                        out_starts.push_back(r != row ? -1 : TSignedSeqPos(
                            minus[row] ? pos + len : next[row]));
                    }
                }
            }
            next[row] = minus[row] ? pos : pos + len;
        }
        out_lens.push_back(lens[seg]);
        out_starts.insert(out_starts.end(), starts.begin() + seg * d,
                          starts.begin() + (seg + 1) * d);
    }
    ds->SetNumseg(TNumseg(out_lens.size()));
    TStrands& strands = ds->SetStrands();
    strands.reserve(out_starts.size());
    // The strand of a row is taken from segment 0 of the source and repeated through the output,
    // since inserted segments have no source cell to copy from.
    for (size_t seg = 0;  seg < out_lens.size();  ++seg) {
        for (size_t row = 0;  row < d;  ++row) {
            strands.push_back(minus[row] ? eNa_strand_minus : eNa_strand_plus);
        }
    }
    return ds;
}

// Builds a two-row alignment from operation letters with optional counts, such as M10I2D3. Equal
// neighbouring operations are collected into one run, and flush writes each run as a segment. On a
// minus row the given start is the highest position, and the row runs down from it. The ids are
// not set here.
void CDense_seg::FromTranscript(TSeqPos start0, ENa_strand strand0,
                                TSeqPos start1, ENa_strand strand1,
                                const std::string& transcript)
{
    for (ENa_strand strand : {strand0, strand1}) {
        if (strand != eNa_strand_plus  &&  strand != eNa_strand_minus) {
            s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidInputData,
                    "Unknown strand");
        }
    }
    SetDim(2);
    SetStarts().clear();
    SetLens().clear();
    SetStrands().clear();
    SetNumseg(0);
    if (transcript.empty()) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidInputData,
                "Empty transcript");
    }
    const TSeqPos starts[2] = {start0, start1};
    const ENa_strand strands[2] = {strand0, strand1};
    TSeqPos consumed[2] = {0, 0};
    // the run being collected: 'M' (match or replacement), 'I' or 'D'
    char kind = 0;
    TSeqPos run = 0;
    auto flush = [&]() {
        if (kind == 0) {
            return;
        }
        const bool advances[2] = {kind != 'I', kind != 'D'};
        for (int row = 0;  row < 2;  ++row) {
            TSignedSeqPos start = -1;
            if (advances[row]) {
                // For a minus row the run is laid below what was consumed: from 99, a run of 10
                // starts at 99 + 1 - 10 = 90, and a following run of 5 starts at 99 + 1 - 15 = 85.
                start = strands[row] == eNa_strand_plus
                    ? TSignedSeqPos(starts[row] + consumed[row])
                    : TSignedSeqPos(starts[row] + 1 - (consumed[row] + run));
                consumed[row] += run;
            }
            SetStarts().push_back(start);
            SetStrands().push_back(strands[row]);
        }
        SetLens().push_back(run);
        SetNumseg(TNumseg(GetLens().size()));
        kind = 0;
        run = 0;
    };
    auto unknown = []() {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidInputData,
                "Unknown or unsupported transcript symbol");
    };
    auto corrupt = []() {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidInputData,
                "Alignment transcript corrupt");
    };
    for (size_t i = 0;  i < transcript.size(); ) {
        const unsigned char c = static_cast<unsigned char>(transcript[i]);
        // Counts are read together with their letter, so a character that is not a letter here
        // means a bad first symbol or a broken tail.
        if ( !std::isalpha(c) ) {
            if (i == 0) {
                unknown();
            }
            corrupt();
        }
        if (c != 'M'  &&  c != 'R'  &&  c != 'I'  &&  c != 'D') {
            unknown();
        }
        // Replacements count as matches, so M3R1M2 becomes a single segment of length 6.
        const char this_kind = c == 'R' ? 'M' : char(c);
        ++i;
        // A letter without digits stands for one position, which makes MMM the same as M3.
        Uint8 count = 1;
        if (i < transcript.size()  &&  std::isdigit(static_cast<unsigned char>(transcript[i]))) {
            count = 0;
            while (i < transcript.size()  &&
                   std::isdigit(static_cast<unsigned char>(transcript[i]))) {
                count = count * 10 + Uint8(transcript[i] - '0');
                // a count beyond any sequence length is not a transcript
                if (count > std::numeric_limits<Uint4>::max()) {
                    corrupt();
                }
                ++i;
            }
        }
        // The finished run must be written before the kind changes, because flush reads the old
        // kind and length.
        if (this_kind != kind) {
            flush();
            kind = this_kind;
        }
        // The sum is formed in 64 bits, since two counts that each fit could wrap the 32-bit run.
        if (Uint8(run) + count > std::numeric_limits<Uint4>::max()) {
            corrupt();
        }
        run += TSeqPos(count);
    }
    // The last run has no later letter to trigger its writing. Without this call the alignment
    // would lose its final segment.
    flush();
}

// Treats the positions of the row as offsets along the location and replaces them with positions
// on the sequence it refers to. Segments that cross from one part of the location to the next are
// split in all rows. A whole location changes nothing.
void CDense_seg::RemapToLoc(TDim row, const CSeq_loc& loc, bool ignore_strand)
{
    if (loc.IsWhole()) {
        return;
    }
    const TSeqPos stop = GetSeqStop(row);
    struct SPart {
        TSeqPos from;
        TSeqPos len;
        // The total length of the parts before this one, so a part covers the offsets from here up
        // to offset + len.
        Uint8 offset;
        bool minus;
    };
    std::vector<SPart> parts;
    Uint8 total = 0;
    for (CSeq_loc_CI it = loc.begin();  it;  ++it) {
        const CSeq_loc_CI::TRange range = it.GetRange();
        SPart part{range.GetFrom(), range.GetLength(), total,
                   it.IsSetStrand()  &&  it.GetStrand() == eNa_strand_minus};
        total += part.len;
        parts.push_back(part);
    }
    // The last position of the row needs an offset in the location, so stop 99 requires a total of
    // 100. Passing this test also proves that there is at least one part, which parts.front()
    // below relies on.
    if (total < Uint8(stop) + 1) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                "CDense_seg::RemapToLoc(): Seq-loc is not long enough to cover the alignment! "
                "Maximum row seq pos is " + NStr::UIntToString(stop) +
                ". The total seq-loc len is only " + NStr::UInt8ToString(total) +
                ", it should be at least " + NStr::UInt8ToString(Uint8(stop) + 1) +
                " (= max seq pos + 1).");
    }
    const TDim dim = CheckNumRows();
    CheckNumSegs();
    const size_t d = size_t(dim);
    const bool with_strands = IsSetStrands()  &&  !GetStrands().empty();
    const bool row_minus = with_strands  &&  GetStrands()[row] == eNa_strand_minus;
    const bool loc_minus = parts.front().minus;
    // Tells whether the row runs in the same direction as the location; without strands the row is
    // plus. The same question is answered for the other rows below, where it decides which piece
    // of a split keeps the old start.
    const bool agree = row_minus == loc_minus;
    std::vector<bool> other_agrees(d);
    for (size_t r = 0;  r < d;  ++r) {
        other_agrees[r] = (with_strands  &&  GetStrands()[r] == eNa_strand_minus) == loc_minus;
    }

    TStarts& starts = SetStarts();
    TLens& lens = SetLens();
    // The current part, shared by the lambdas below. It moves forward alone, so the segments must
    // be mapped in an order in which their offsets rise; the two loops at the end choose that
    // order.
    size_t k = 0;
    auto check_part = [&](CSeqalignException::EErrCode code) {
        if (k >= parts.size()) {
            s_Throw(DIAG_COMPILE_INFO, code, "CDense_seg::RemapToLoc(): Internal error");
        }
        // Strands are compared when a segment enters a part; parts passed over on the way are not
        // tested.
        if (parts[k].minus != loc_minus) {
            s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidInputData,
                    "CDense_seg::RemapToLoc(): The strand should be the same accross the input seq-loc");
        }
    };
    // Maps the segment at index seg, splitting it at part boundaries; gives
    // the number of pieces it became.
    auto map_segment = [&](size_t seg) -> size_t {
        const TSignedSeqPos s = starts[seg * d + row];
        if (s == -1) {
            return 1;
        }
        const Uint8 n = lens[seg];
        // A row running against the location is measured from the far end: total 20, position 5
        // and length 12 give offset 20 - 5 - 12 = 3.
        Uint8 first = agree ? Uint8(s) : total - Uint8(s) - n;
        while (k < parts.size()  &&  first >= parts[k].offset + parts[k].len) {
            ++k;
        }
        check_part(CSeqalignException::eInvalidInputData);
        starts[seg * d + row] = TSignedSeqPos(parts[k].from + (first - parts[k].offset));
        size_t pieces = 1;
        // the piece still to be placed: at index cur, with its length
        size_t cur = seg;
        Uint8 left = n;
        while (first + left > parts[k].offset + parts[k].len) {
            // Parts 100 to 109 and 200 to 209 with a segment at 5 of length 10: the kept piece has
            // length 10 - 5 = 5 and starts at 105, and the remaining 5 start at 200.
            const Uint8 keep = parts[k].offset + parts[k].len - first;
            const Uint8 rest = left - keep;
            ++k;
            check_part(CSeqalignException::eOutOfRange);
            const size_t kept = loc_minus ? cur + 1 : cur;
            // forwards the new piece follows; backwards it takes the index
            const size_t ins = loc_minus ? cur : cur + 1;
            starts.insert(starts.begin() + ins * d, starts.begin() + cur * d,
                          starts.begin() + (cur + 1) * d);
            lens.insert(lens.begin() + ins, TSeqPos(rest));
            if (with_strands) {
                TStrands& strands = SetStrands();
                strands.insert(strands.begin() + ins * d, strands.begin(), strands.begin() + d);
            }
            lens[kept] = TSeqPos(keep);
            for (size_t r = 0;  r < d;  ++r) {
                TSignedSeqPos& q_kept = starts[kept * d + r];
                TSignedSeqPos& q_new = starts[ins * d + r];
                if (r == size_t(row)) {
                    q_new = TSignedSeqPos(parts[k].from);
                } else if (q_kept != -1) {
                    // The other rows stay on their own sequences and just share out their
                    // positions. If such a row runs with the location, the new piece begins after
                    // the kept one: start 50 with 5 kept gives 55. If it runs against it, the new
                    // piece holds the low positions and the kept one moves up by the rest.
                    if (other_agrees[r]) {
                        q_new = q_kept + TSignedSeqPos(keep);
                    } else {
                        q_kept = q_kept + TSignedSeqPos(rest);
                    }
                }
            }
            ++pieces;
            // The remainder becomes the piece to place and may itself cross the end of the next
            // part, so the loop can split one segment several times.
            cur = ins;
            first = parts[k].offset;
            left = rest;
        }
        return pieces;
    };
    if (loc_minus) {
        // On a minus location the mapping goes from the last segment to the first. Insertions
        // shift just the segments already mapped, so the falling index stays correct.
        for (size_t seg = lens.size();  seg-- > 0; ) {
            map_segment(seg);
        }
    } else {
        for (size_t seg = 0;  seg < lens.size(); ) {
            // Skips the pieces just created, which already hold mapped positions and must not be
            // mapped again.
            seg += map_segment(seg);
        }
    }
    SetNumseg(TNumseg(lens.size()));
    if ( !agree  &&  !ignore_strand ) {
        TStrands& strands = SetStrands();
        // Strands are needed as soon as one row is not plus, so the grid is filled with plus, the
        // meaning of absent strands, before the row gets its own.
        if (strands.empty()) {
            strands.assign(lens.size() * d, eNa_strand_plus);
        }
        for (size_t cell = size_t(row);  cell < strands.size();  cell += d) {
            strands[cell] = loc_minus ? eNa_strand_minus : eNa_strand_plus;
        }
    }
}

} // namespace objects
} // namespace vorn
