/*
 * Reads and edits the rows of an alignment segment in which each row is a sequence location of its
 * own. The loc list, the optional ids list and dim are stored separately and can disagree;
 * CheckNumRows compares them, while the row methods guard their own indexing. The position getters
 * share x_RowLoc for that, and the editors test the row first and then change the loc list or the
 * location it holds in place. Problems are raised as CSeqalignException.
 */
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <corelib/vornstr.hpp>

#include <utility>

namespace vorn {
namespace objects {

// Returns dim once both lists agree with it. The ids are optional and compared only when set: dim
// 2 with two locations and no ids passes, dim 2 with three ids throws.
CStd_seg::TDim CStd_seg::CheckNumRows(void) const
{
    const TDim dim = GetDim();
    if (GetLoc().size() != size_t(dim)) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "CStd_seg::CheckNumRows(): loc.size is inconsistent with dim");
    }
    if (IsSetIds()  &&  GetIds().size() != size_t(dim)) {
        VORN_THROW(CSeqalignException, eInvalidAlignment,
                   "CStd_seg::CheckNumRows(): ids.size is inconsistent with dim");
    }
    return dim;
}

// The flag changes nothing: a full test and a quick one both compare row counts, and positions are
// not looked at.
void CStd_seg::Validate(bool /*full_test*/) const
{
    CheckNumRows();
}

const CSeq_loc& CStd_seg::x_RowLoc(TDim row, const char* op) const
{
    // An entry present in the loc list is returned without consulting dim. For a missing one the
    // error tells a bad argument from a bad segment: with dim 3 and two locations, row 3 gives
    // eInvalidRowNumber but row 2 gives eInvalidAlignment.
    if (row >= 0  &&  size_t(row) < GetLoc().size()) {
        return *GetLoc()[row];
    }
    if (row < 0  ||  row >= GetDim()) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   string("CStd_seg::") + op + "(): Invalid row number");
    }
    VORN_THROW(CSeqalignException, eInvalidAlignment,
               string("CStd_seg::") + op + "(): loc.size is inconsistent with dim");
}

TSignedSeqPos CStd_seg::GetSeqStart(TDim row) const
{
    const CSeq_loc& loc = x_RowLoc(row, "GetSeqStart");
    // The result is signed so that -1 can stand for a row that is not an interval. That includes a
    // point, although it has a position.
    return loc.IsInt() ? TSignedSeqPos(loc.GetInt().GetFrom()) : -1;
}

TSignedSeqPos CStd_seg::GetSeqStop(TDim row) const
{
    const CSeq_loc& loc = x_RowLoc(row, "GetSeqStop");
    return loc.IsInt() ? TSignedSeqPos(loc.GetInt().GetTo()) : -1;
}

CRange<TSignedSeqPos> CStd_seg::GetSeqRange(TDim row) const
{
    const CSeq_loc& loc = x_RowLoc(row, "GetSeqRange");
    if ( !loc.IsInt() ) {
        return CRange<TSignedSeqPos>(-1, 0);
    }
    return CRange<TSignedSeqPos>(TSignedSeqPos(loc.GetInt().GetFrom()),
                                 TSignedSeqPos(loc.GetInt().GetTo()) + 1);
}

void CStd_seg::SwapRows(TDim row1, TDim row2)
{
    // The loc list is what gets indexed, so its size is the bound here, not dim. Both rows are
    // tested before anything moves, so a throw leaves the segment unchanged.
    const size_t rows = GetLoc().size();
    if (row1 < 0  ||  size_t(row1) >= rows  ||  row2 < 0  ||  size_t(row2) >= rows) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CStd_seg::SwapRows(): Invalid row number");
    }
    std::swap(SetLoc()[row1], SetLoc()[row2]);
    if (IsSetIds()) {
        TIds& ids = SetIds();
        // an ids list shorter than loc is left for CheckNumRows to report
        if (size_t(row1) < ids.size()  &&  size_t(row2) < ids.size()) {
            std::swap(ids[row1], ids[row2]);
        }
    }
}

void CStd_seg::OffsetRow(TDim row, TSignedSeqPos offset)
{
    // A zero offset returns before the row is checked, so it is accepted with any row number.
    if (offset == 0) {
        return;
    }
    if (row < 0  ||  size_t(row) >= GetLoc().size()) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CStd_seg::OffsetRow(): Invalid row number");
    }
    CSeq_loc& loc = *SetLoc()[row];
    // Widened before negating, because the lowest 32-bit offset has no positive counterpart in its
    // own type.
    const Int8 least = -Int8(offset);
    switch (loc.Which()) {
    case CSeq_loc::e_Int:
        // Testing the start is enough, as the stop of an ordered interval is not below it. With
        // offset -5 a start of 3 throws and a start of 5 moves to 0; the test comes before either
        // end is written.
        if (offset < 0  &&  Int8(loc.GetInt().GetFrom()) < least) {
            VORN_THROW(CSeqalignException, eOutOfRange,
                       "Negative offset greater than seq position");
        }
        loc.SetInt().SetFrom() += offset;
        loc.SetInt().SetTo() += offset;
        break;
    case CSeq_loc::e_Pnt:
        if (offset < 0  &&  Int8(loc.GetPnt().GetPoint()) < least) {
            VORN_THROW(CSeqalignException, eOutOfRange,
                       "Negative offset greater than seq position");
        }
        loc.SetPnt().SetPoint() += offset;
        break;
    case CSeq_loc::e_Empty:
        break;
    default:
        VORN_THROW(CSeqalignException, eUnsupported,
                   "CStd_seg::OffsetRow only supports pnt and int source seq-locs");
    }
}

void CStd_seg::RemapToLoc(TDim row, const CSeq_loc& dst_loc, bool ignore_strand)
{
    // A whole-sequence target leaves positions as they are, so the call ends here, before the row
    // number is looked at.
    if (dst_loc.IsWhole()) {
        return;
    }
    if ( !dst_loc.IsInt() ) {
        VORN_THROW(CSeqalignException, eUnsupported,
                   "CStd_seg::RemapToLoc only supports int target seq-locs");
    }
    if (row < 0  ||  row >= GetDim()  ||  size_t(row) >= GetLoc().size()) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CStd_seg::RemapToLoc(): Invalid row number");
    }
    const CSeq_interval& dst = dst_loc.GetInt();
    CSeq_loc& loc = *SetLoc()[row];
    // Row positions count from 0 within the target, so the last usable one is length - 1. A target
    // of 1000..1099 has length 100: a row stopping at 99 fits, one stopping at 100 throws. Signed
    // 64-bit arithmetic keeps the subtraction from wrapping.
    const Int8 length = Int8(dst.GetTo()) - Int8(dst.GetFrom()) + 1;
    if (loc.IsInt()  ||  loc.IsPnt()) {
        const TSeqPos stop = loc.GetStop(eExtreme_Positional);
        if (Int8(stop) >= length) {
            VORN_THROW(CSeqalignException, eOutOfRange,
                       "CStd_seg::RemapToLoc(): Target Seq-loc is not long enough to "
                       "cover the Std-seg's seq-loc! Maximum row seq pos is " +
                       NStr::UIntToString(stop) + ". The total seq-loc len is only " +
                       NStr::Int8ToString(length) + ", it should be at least " +
                       NStr::UInt8ToString(Uint8(stop) + 1) + " (= max seq pos + 1).");
        }
    }
    // On a minus target offset 0 is its highest position, so a row that is
    // not itself minus is read from the target's other end.
    const bool dst_minus = dst.IsSetStrand()  &&  dst.GetStrand() == eNa_strand_minus;
    switch (loc.Which()) {
    case CSeq_loc::e_Int: {
        CSeq_interval& itv = loc.SetInt();
        const bool row_minus = itv.IsSetStrand()  &&  itv.GetStrand() == eNa_strand_minus;
        if (dst_minus  &&  !row_minus) {
            // The old start is saved because SetFrom overwrites it before the new stop is
            // computed. Mirroring also swaps the ends: on a minus target 100..199 a row at 10..19
            // becomes 180..189, since 199 - 19 = 180 and 199 - 10 = 189.
            const TSeqPos from = itv.GetFrom();
            itv.SetFrom(dst.GetTo() - itv.GetTo());
            itv.SetTo(dst.GetTo() - from);
        } else {
            itv.SetFrom() += dst.GetFrom();
            itv.SetTo() += dst.GetFrom();
        }
        // The row's own strand picked the branch above, so it may be replaced only now.
        if ( !ignore_strand ) {
            itv.SetStrand(dst.GetStrand());
        }
        break;
    }
    case CSeq_loc::e_Pnt: {
        CSeq_point& pnt = loc.SetPnt();
        const bool row_minus = pnt.IsSetStrand()  &&  pnt.GetStrand() == eNa_strand_minus;
        if (dst_minus  &&  !row_minus) {
            // A point needs no swap of ends: on a minus target 100..199, point 10 becomes 189.
            pnt.SetPoint(dst.GetTo() - pnt.GetPoint());
        } else {
            pnt.SetPoint() += dst.GetFrom();
        }
        if ( !ignore_strand ) {
            pnt.SetStrand(dst.GetStrand());
        }
        break;
    }
    // An empty location has no position to move, so it is accepted unchanged.
    case CSeq_loc::e_Empty:
        break;
    default:
        VORN_THROW(CSeqalignException, eUnsupported,
                   "CStd_seg::RemapToLoc only supports pnt and int source seq-locs");
    }
}

CRef<CSeq_loc> CStd_seg::CreateRowSeq_loc(TDim row) const
{
    if (row < 0  ||  row >= GetDim()  ||  size_t(row) >= GetLoc().size()) {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "Invalid row number in CreateRowSeq_interval(): " +
                   NStr::IntToString(row));
    }
    // The row is assigned into a new object, so the caller can edit the result without changing
    // the segment's row.
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->Assign(*GetLoc()[row]);
    return loc;
}

} // namespace objects
} // namespace vorn
