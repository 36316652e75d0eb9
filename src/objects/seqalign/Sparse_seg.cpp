/*
 * Checks sparse alignments and reads ids, strands and extents from them. Row 0 is the master, the
 * first sequence of the pairwise alignments, and row k is the second sequence of pairwise
 * alignment k - 1. The extent methods all go through s_RowRange, which combines every pairwise
 * alignment for the master but reads a single one for another row. They look at the first and last
 * segments alone, so they depend on segments being in order, and they do not run Validate
 * themselves.
 */
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Sparse_align.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <limits>

namespace vorn {
namespace objects {

namespace {

void s_Assert(bool holds, const char* expression)
{
    if ( !holds ) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   string("Assertion failed: ") + expression);
    }
}

// Every other value, unknown included, counts as reverse.
bool s_IsForward(ENa_strand strand)
{
    return strand == eNa_strand_plus  ||  strand == eNa_strand_both;
}

} // namespace

CSparse_align::TNumseg CSparse_align::CheckNumSegs(void) const
{
    const TNumseg numseg = GetNumseg();
    // A negative count is raised to 0 before the cast, which would otherwise give a huge size; the
    // first check then rejects it.
    const size_t n = size_t(std::max(numseg, 0));
    s_Assert(numseg >= 0  &&  GetFirst_starts().size() == n,
             "GetFirst_starts().size() == numseg");
    s_Assert(GetSecond_starts().size() == n, "GetSecond_starts().size() == numseg");
    s_Assert(GetLens().size() == n, "GetLens().size() == numseg");
    // Optional arrays are held to the count just when they are set.
    s_Assert( !IsSetSecond_strands()  ||  GetSecond_strands().size() == n,
             "IsSetSecond_strands() ? GetSecond_strands().size() == numseg : true");
    s_Assert( !IsSetSeg_scores()  ||  GetSeg_scores().size() == n,
             "IsSetSeg_scores() ? GetSeg_scores().size() == numseg : true");
    return numseg;
}

void CSparse_align::Validate(bool /*full_test*/) const
{
    CheckNumSegs();
}

// Returns the rows including the master, so three pairwise alignments give 4.
CSparse_seg::TDim CSparse_seg::CheckNumRows(void) const
{
    const size_t dim = GetRows().size();
    s_Assert( !IsSetRow_scores()  ||  GetRow_scores().size() == dim,
             "IsSetRow_scores() ? GetRow_scores().size() == dim : true");
    // Checked before the cast, so that adding the master cannot overflow TDim.
    s_Assert(dim < size_t(std::numeric_limits<int>::max()), "dim < kMax_Int");
    return TDim(dim) + 1;
}

void CSparse_seg::Validate(bool full_test) const
{
    for (const CRef<CSparse_align>& row : GetRows()) {
        row->Validate(full_test);
    }
}

namespace {

/// The pairwise alignment of row k >= 1, or null.
const CSparse_align* s_Pairwise(const CSparse_seg& seg, CSparse_seg::TDim row)
{
    if (row < 1  ||  size_t(row) > seg.GetRows().size()) {
        return 0;
    }
    // The master has no entry of its own, so row 1 is at index 0.
    return seg.GetRows()[row - 1].GetPointer();
}

/// A pairwise alignment without segments has no positions to give.
void s_CheckHasSegments(const CSparse_align& align)
{
    // Calling front() or back() on an empty array is undefined, so the range helpers come here
    // first.
    if (align.GetFirst_starts().empty()  ||  align.GetSecond_starts().empty()  ||
        align.GetLens().empty()) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "CSparse_seg: a pairwise alignment has no segments");
    }
}

/// The master's first and last positions; 0 and 0 without rows.
TSeqRange s_MasterRange(const CSparse_seg& seg)
{
    if (seg.GetRows().empty()) {
        return TSeqRange(0, 1);
    }
    TSeqPos start = std::numeric_limits<TSeqPos>::max();
    TSeqPos stop = 0;
    for (const CRef<CSparse_align>& align : seg.GetRows()) {
        s_CheckHasSegments(*align);
        start = std::min(start, TSeqPos(align->GetFirst_starts().front()));
        // The stop is inclusive: a last start of 50 with length 20 gives 69, and the range
        // returned ends before 70.
        stop = std::max(stop, TSeqPos(align->GetFirst_starts().back()) +
                                  align->GetLens().back() - 1);
    }
    return TSeqRange(start, stop + 1);
}

TSeqRange s_SecondRange(const CSparse_align& align)
{
    s_CheckHasSegments(align);
    // The first segment's strand stands for the whole row; no strands means forward.
    const bool forward = !align.IsSetSecond_strands()  ||  align.GetSecond_strands().empty()  ||
        s_IsForward(align.GetSecond_strands().front());
    if (forward) {
        return TSeqRange(TSeqPos(align.GetSecond_starts().front()),
                         TSeqPos(align.GetSecond_starts().back()) + align.GetLens().back());
    }
    // On a reverse row the starts fall from segment to segment, so the last has the lowest. Starts
    // 80, 40 with lengths 10, 5 give 40..89.
    return TSeqRange(TSeqPos(align.GetSecond_starts().back()),
                     TSeqPos(align.GetSecond_starts().front()) + align.GetLens().front());
}

TSeqRange s_RowRange(const CSparse_seg& seg, CSparse_seg::TDim row, const char* message)
{
    if (row == 0) {
        return s_MasterRange(seg);
    }
    const CSparse_align* align = s_Pairwise(seg, row);
    if ( !align ) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber, message);
    }
    return s_SecondRange(*align);
}

} // namespace

const CSeq_id& CSparse_seg::GetSeq_id(TDim row) const
{
    // The master's id is read from the first pairwise alignment. With no rows, row 0 falls through
    // to the error below.
    if (row == 0  &&  !GetRows().empty()) {
        return GetRows().front()->GetFirst_id();
    }
    const CSparse_align* align = s_Pairwise(*this, row);
    if ( !align ) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CSparse_seg::GetSeq_id(): can not get seq-id for the row requested.");
    }
    return align->GetSecond_id();
}

ENa_strand CSparse_seg::GetSeqStrand(TDim row) const
{
    // The master is reported as plus even when there are no rows.
    if (row == 0) {
        return eNa_strand_plus;
    }
    const CSparse_align* align = s_Pairwise(*this, row);
    if ( !align ) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CSparse_seg::GetSeqStrand(): can not get strand for the row requested.");
    }
    if ( !align->IsSetSecond_strands()  ||  align->GetSecond_strands().empty() ) {
        return eNa_strand_plus;
    }
    return align->GetSecond_strands().front();
}

TSeqPos CSparse_seg::GetSeqStart(TDim row) const
{
    return s_RowRange(*this, row,
                      "CSparse_seg::GetSeqStart(): can not get seq start for the row requested.")
        .GetFrom();
}

// The stop is the last position itself, not one past it.
TSeqPos CSparse_seg::GetSeqStop(TDim row) const
{
    return s_RowRange(*this, row,
                      "CSparse_seg::GetSeqStop(): can not get seq stop for the row requested.")
        .GetTo();
}

TSeqRange CSparse_seg::GetSeqRange(TDim row) const
{
    return s_RowRange(*this, row,
                      "CSparse_seg::GetSeqRange(): can not get seq range for the row requested.");
}

} // namespace objects
} // namespace vorn
