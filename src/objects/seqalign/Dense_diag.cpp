/*
 * Checks and reads a single ungapped alignment block, in which every row has one id and one start
 * and the rows share one length. CheckNumRows compares ids and starts with dim; Validate adds the
 * strands to that test, and OffsetRow relies on it before it indexes. GetSeqStrand and
 * CreateRowSeq_interval test the row against the array sizes themselves.
 */
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

CDense_diag::TDim CDense_diag::CheckNumRows(void) const
{
    const TDim dim = GetDim();
    if (GetIds().size() != size_t(dim)  ||  GetStarts().size() != size_t(dim)) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "CDense_diag::CheckNumRows() dim is not consistent with ids.size & starts.size");
    }
    return dim;
}

void CDense_diag::Validate(void) const
{
    const TDim dim = CheckNumRows();
    // Strands are optional, so an empty list passes; a list that has entries needs one for each
    // row.
    if ( !GetStrands().empty()  &&  GetStrands().size() != size_t(dim) ) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "strands.size inconsistent with dim");
    }
}

void CDense_diag::OffsetRow(TDim row, TSignedSeqPos offset)
{
    if (offset == 0) {
        return;
    }
    const TDim dim = CheckNumRows();
    if (row < 0  ||  row >= dim) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber, "row > dim");
    }
    TSeqPos& start = SetStarts()[row];
    // Both sides are widened to Int8, so negating the lowest 32-bit offset cannot overflow. A
    // start of 5 takes -5 and becomes 0, while -6 throws before the start changes.
    if (offset < 0  &&  Int8(start) < -Int8(offset)) {
        VORN_THROW(CSeqalignException, eOutOfRange,
                   "Negative offset greater than seq position");
    }
    start += offset;
}

ENa_strand CDense_diag::GetSeqStrand(TDim row) const
{
    if (row < 0  ||  row >= GetDim()) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CDense_diag::GetSeqStrand(): Invalid row number");
    }
    if ( !IsSetStrands()  ||  size_t(row) >= GetStrands().size() ) {
        VORN_THROW(CSeqalignException, eInvalidInputData,
                   "CDense_diag::GetSeqStrand(): Strand doesn't exist for this row.");
    }
    return GetStrands()[row];
}

CRef<CSeq_interval> CDense_diag::CreateRowSeq_interval(TDim row) const
{
    if (row < 0  ||  row >= GetDim()  ||  size_t(row) >= GetIds().size()  ||
        size_t(row) >= GetStarts().size()) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "Invalid row number in CreateRowSeq_interval(): " +
                   NStr::IntToString(row));
    }
    CRef<CSeq_interval> interval(new CSeq_interval);
    interval->SetId().Assign(*GetIds()[row]);
    interval->SetFrom(GetStarts()[row]);
    // The interval end is inclusive: start 10 with length 5 gives 10 to 14.
    interval->SetTo(GetStarts()[row] + GetLen() - 1);
    if (IsSetStrands()  &&  size_t(row) < GetStrands().size()) {
        interval->SetStrand(GetStrands()[row]);
    }
    return interval;
}

} // namespace objects
} // namespace vorn
