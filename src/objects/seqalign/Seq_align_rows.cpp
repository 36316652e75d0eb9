// The rows of an alignment, whatever its segment form.

#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>

namespace vorn {
namespace objects {

namespace {

// Answers questions about one row of an alignment, such as its id, strand, extent and location,
// and checks or edits rows. The row methods switch on the segment form and hand the work to that
// form's class, or loop over the parts where the form is a list; a discontinuous alignment applies
// the same operation to its members. A form that a method has no case for ends in s_Unsupported(),
// which throws, so no return value is needed after those switches. Ranges are half-open, while
// GetSeqStop() gives the last base itself. The FindExt() overloads share one search by type
// string.
[[noreturn]] void s_Unsupported(const char* op, const char* tail = " currently does not handle this type of alignment.")
{
    VORN_THROW(CSeqalignException, eUnsupported, string("CSeq_align::") + op + tail);
}

// Differs from the default tail only in lacking the full stop, so the methods that pass it give a
// message without one.
const char* const kNoFullStop = " currently does not handle this type of alignment";

} // namespace

// For the list forms the parts are searched in order and the first id found for the row is
// returned; a part without ids or too short for the row is passed over. Ids are not compared
// between parts.
const CSeq_id& CSeq_align::GetSeq_id(TDim row) const
{
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag:
        for (const CRef<CDense_diag>& diag : segs.GetDendiag()) {
            if (diag->IsSetIds()  &&  row >= 0  &&  size_t(row) < diag->GetIds().size()) {
                return *diag->GetIds()[row];
            }
        }
        break;
    case TSegs::e_Denseg:
        return segs.GetDenseg().GetSeq_id(row);
    case TSegs::e_Std:
        for (const CRef<CStd_seg>& seg : segs.GetStd()) {
            // A negative row fits no segment, so the search ends at once and the exception at the
            // bottom is thrown.
            if (row < 0) {
                break;
            }
            // An explicit id is preferred to the one in the location. If the location yields no id
            // either, the next segment is tried.
            if (seg->IsSetIds()  &&  size_t(row) < seg->GetIds().size()) {
                return *seg->GetIds()[row];
            }
            if (seg->IsSetLoc()  &&  size_t(row) < seg->GetLoc().size()) {
                if (const CSeq_id* id = seg->GetLoc()[row]->GetId()) {
                    return *id;
                }
            }
        }
        break;
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& align : segs.GetDisc().Get()) {
            // The exception serves as the answer that this member lacks the row. Only
            // CSeqalignException is caught, so errors of other kinds still reach the caller.
            try {
                return align->GetSeq_id(row);
            } catch (const CSeqalignException&) {
                // the next member may have the row
            }
        }
        break;
    case TSegs::e_Spliced: {
        const CSpliced_seg& spliced = segs.GetSpliced();
        if (row == 0  &&  spliced.IsSetProduct_id()) {
            return spliced.GetProduct_id();
        }
        if (row == 1  &&  spliced.IsSetGenomic_id()) {
            return spliced.GetGenomic_id();
        }
        break;
    }
    case TSegs::e_Sparse:
        return segs.GetSparse().GetSeq_id(row);
    default:
        s_Unsupported("GetSeq_id()");
    }
    VORN_THROW(CSeqalignException, eInvalidRowNumber,
               "CSeq_align::GetSeq_id(): can not get seq-id for the row requested.");
}

// In the list forms the first part speaks for the whole row. Later parts are not looked at, so a
// row that changes strand is reported by the strand it has in its first part.
ENa_strand CSeq_align::GetSeqStrand(TDim row) const
{
    // an empty list or a missing location has no strand to give
    auto no_row = []() {
        VORN_THROW(CSeqalignException, eInvalidRowNumber,
                   "CSeq_align::GetSeqStrand(): Invalid row number");
    };
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag:
        if (segs.GetDendiag().empty()) {
            no_row();
        }
        return segs.GetDendiag().front()->GetSeqStrand(row);
    case TSegs::e_Denseg:
        return segs.GetDenseg().GetSeqStrand(row);
    case TSegs::e_Std: {
        // The order matters: front() needs a list that is not empty, and the sign has to be tested
        // before the row is cast to size_t.
        if (segs.GetStd().empty()  ||  row < 0  ||
            size_t(row) >= segs.GetStd().front()->GetLoc().size()) {
            no_row();
        }
        return segs.GetStd().front()->GetLoc()[row]->GetStrand();
    }
    case TSegs::e_Disc:
        if (segs.GetDisc().Get().empty()) {
            no_row();
        }
        return segs.GetDisc().Get().front()->GetSeqStrand(row);
    case TSegs::e_Spliced:
        return segs.GetSpliced().GetSeqStrand(row);
    case TSegs::e_Sparse:
        return segs.GetSparse().GetSeqStrand(row);
    default:
        s_Unsupported("GetSeqStrand()");
    }
}

namespace {

// Finds the span of a row over all segments and makes sure its pieces lie on one sequence.
// Locations that are neither an interval nor a point add no range and no id to compare; if the row
// has nothing else, it is reported as empty.
TSeqRange s_StdRange(const CSeq_align& align, CSeq_align::TDim row)
{
    const CSeq_align::TSegs::TStd& segs = align.GetSegs().GetStd();
    auto fail = [](CSeqalignException::EErrCode code, const char* what) {
        throw CSeqalignException(DIAG_COMPILE_INFO, 0, code,
                                 string("CSeq_align::GetSeqRange(): ") + what);
    };
    if (segs.empty()) {
        fail(CSeqalignException::eInvalidAlignment, "Row is empty");
    }
    TSeqRange range;
    CConstRef<CSeq_id> reference;
    for (const CRef<CStd_seg>& seg : segs) {
        const CStd_seg::TLoc& locs = seg->GetLoc();
        if (row >= 0  &&  size_t(row) < locs.size()) {
            const CSeq_loc& loc = *locs[row];
            TSeqRange piece;
            const CSeq_id* id = 0;
            if (loc.IsInt()) {
                // Location ends are inclusive and the range is half-open, hence the + 1: an
                // interval 10..19 becomes 10 up to 20, and a point at 7 becomes 7 up to 8.
                piece = TSeqRange(loc.GetInt().GetFrom(), loc.GetInt().GetTo() + 1);
                id = &loc.GetInt().GetId();
            } else if (loc.IsPnt()) {
                piece = TSeqRange(loc.GetPnt().GetPoint(), loc.GetPnt().GetPoint() + 1);
                id = &loc.GetPnt().GetId();
            }
            if (id) {
                // The first id found sets the sequence for the row, held as a separate copy. Later
                // ids must compare as a definite yes; any other answer counts as a different
                // sequence and throws.
                if ( !reference ) {
                    CRef<CSeq_id> copy(new CSeq_id);
                    copy->Assign(*id);
                    reference = copy;
                } else if (reference->Compare(*id) != CSeq_id::eSeqIdMatch_Yes) {
                    fail(CSeqalignException::eInvalidRowNumber,
                         "Row seqids not consistent. Cannot determine range.");
                }
                range.CombineWith(piece);
            }
        }
        // The location was read above under its own bounds test, so testing here is early enough.
        // One segment too short for the row fails the call, even if earlier segments had it.
        if (row < 0  ||  locs.size() <= size_t(row)) {
            fail(CSeqalignException::eInvalidRowNumber, "Invalid row number");
        }
        // Without a dim on the alignment there is nothing to compare against, so the number of
        // locations is left unchecked.
        if (align.IsSetDim()  &&  locs.size() != size_t(align.GetDim())) {
            fail(CSeqalignException::eInvalidAlignment, "loc.size is inconsistent with dim");
        }
    }
    if (range.Empty()) {
        fail(CSeqalignException::eInvalidAlignment, "Row is empty");
    }
    return range;
}

/// Counts agreeing across the parts; a first count of 0 is taken over.
template <class TList, class TCount>
CSeq_align::TDim s_CommonRows(const TList& list, TCount count, const char* kind)
{
    // An empty list leaves this at 0. Counts of 0, 2, 2 pass and give 2, while 2, 0 throws because
    // only a leading 0 is replaced.
    CSeq_align::TDim rows = 0;
    for (const auto& item : list) {
        const CSeq_align::TDim these = count(*item);
        if (rows == 0) {
            rows = these;
        } else if (these != rows) {
            VORN_THROW(CSeqalignException, eInvalidAlignment,
                       string("CSeq_align::CheckNumRows(): Number of rows is not the same "
                              "for each ") + kind + " seg.");
        }
    }
    return rows;
}

} // namespace

// Gives the span from the lowest to the highest position of the row, including what lies between
// the parts: pieces at 10..19 and 50..59 give 10 up to 60. A discontinuous member that throws ends
// the whole call, unlike in GetSeq_id().
CRange<TSeqPos> CSeq_align::GetSeqRange(TDim row) const
{
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag: {
        TSeqRange range;
        for (const CRef<CDense_diag>& diag : segs.GetDendiag()) {
            // The row is tested against both dim and the actual number of starts, since the two
            // are stored apart and the index needs a real entry.
            if (row < 0  ||  row >= diag->GetDim()  ||
                size_t(row) >= diag->GetStarts().size()) {
                VORN_THROW(CSeqalignException, eInvalidRowNumber,
                           "CDense_diag::GetSeqStart(): Invalid row number");
            }
            const TSeqPos start = diag->GetStarts()[row];
            range.CombineWith(TSeqRange(start, start + diag->GetLen()));
        }
        return range;
    }
    case TSegs::e_Denseg:
        // The Dense-seg's stop is its last base, so 1 is added to get the open end.
        return TSeqRange(segs.GetDenseg().GetSeqStart(row), segs.GetDenseg().GetSeqStop(row) + 1);
    case TSegs::e_Std:
        return s_StdRange(*this, row);
    case TSegs::e_Disc: {
        TSeqRange range;
        for (const CRef<CSeq_align>& align : segs.GetDisc().Get()) {
            range.CombineWith(align->GetSeqRange(row));
        }
        return range;
    }
    case TSegs::e_Spliced:
        return segs.GetSpliced().GetSeqRange(row);
    case TSegs::e_Sparse:
        return segs.GetSparse().GetSeqRange(row);
    default:
        s_Unsupported("GetSeqRange()");
    }
}

// The list forms go through GetSeqRange() and so throw under the same conditions; the others are
// asked directly without building a range.
TSeqPos CSeq_align::GetSeqStart(TDim row) const
{
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Denseg:
        return segs.GetDenseg().GetSeqStart(row);
    case TSegs::e_Spliced:
        return segs.GetSpliced().GetSeqStart(row);
    case TSegs::e_Sparse:
        return segs.GetSparse().GetSeqStart(row);
    case TSegs::e_Dendiag:
    case TSegs::e_Std:
    case TSegs::e_Disc:
        return GetSeqRange(row).GetFrom();
    default:
        s_Unsupported("GetSeqStart()");
    }
}

// Inclusive, unlike the end of GetSeqRange(): a span of 10 up to 60 gives 59, and the length is
// stop - start + 1.
TSeqPos CSeq_align::GetSeqStop(TDim row) const
{
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Denseg:
        return segs.GetDenseg().GetSeqStop(row);
    case TSegs::e_Spliced:
        return segs.GetSpliced().GetSeqStop(row);
    case TSegs::e_Sparse:
        return segs.GetSparse().GetSeqStop(row);
    case TSegs::e_Dendiag:
    case TSegs::e_Std:
    case TSegs::e_Disc:
        return GetSeqRange(row).GetTo();
    default:
        s_Unsupported("GetSeqStop()");
    }
}

// In the list forms the parts must agree on the number of rows, or this throws; an empty list
// gives 0.
CSeq_align::TDim CSeq_align::CheckNumRows(void) const
{
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag:
        return s_CommonRows(segs.GetDendiag(),
                            [](const CDense_diag& d) { return d.CheckNumRows(); }, "dendiag");
    case TSegs::e_Denseg:
        return segs.GetDenseg().CheckNumRows();
    case TSegs::e_Std:
        return s_CommonRows(segs.GetStd(),
                            [](const CStd_seg& s) { return s.CheckNumRows(); }, "std");
    case TSegs::e_Disc:
        return s_CommonRows(segs.GetDisc().Get(),
                            [](const CSeq_align& a) { return a.CheckNumRows(); }, "disc");
    case TSegs::e_Spliced:
        // Fixed by the form: row 0 is the product and row 1 the genomic sequence.
        return 2;
    case TSegs::e_Sparse:
        return segs.GetSparse().CheckNumRows();
    default:
        s_Unsupported("CheckNumRows()", kNoFullStop);
    }
}

// The full_test flag goes to the forms whose own check takes it. Dense-diags and standard segments
// get the same check whatever its value.
void CSeq_align::Validate(bool full_test) const
{
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag:
        for (const CRef<CDense_diag>& diag : segs.GetDendiag()) {
            diag->Validate();
        }
        break;
    case TSegs::e_Denseg:
        segs.GetDenseg().Validate(full_test);
        break;
    case TSegs::e_Std:
        // The count itself is dropped; the call is made for the exception it throws when the
        // segments disagree.
        CheckNumRows();
        break;
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& align : segs.GetDisc().Get()) {
            align->Validate(full_test);
        }
        break;
    case TSegs::e_Spliced:
        segs.GetSpliced().Validate(full_test);
        break;
    case TSegs::e_Sparse:
        segs.GetSparse().Validate(full_test);
        break;
    default:
        s_Unsupported("Validate()", kNoFullStop);
    }
}

// Edits the alignment in place. Forms without a case here, such as a Spliced-seg whose rows have
// fixed roles, throw.
void CSeq_align::SwapRows(TDim row1, TDim row2)
{
    TSegs& segs = SetSegs();
    switch (segs.Which()) {
    case TSegs::e_Denseg:
        segs.SetDenseg().SwapRows(row1, row2);
        break;
    case TSegs::e_Std:
        for (const CRef<CStd_seg>& seg : segs.SetStd()) {
            seg->SwapRows(row1, row2);
        }
        break;
    case TSegs::e_Disc:
        // Leads back to this method for each member, by way of CSeq_align_set::SwapRows().
        segs.SetDisc().SwapRows(row1, row2);
        break;
    default:
        s_Unsupported("SwapRows", " currently only handles dense-seg alignments");
    }
}

// Members are swapped in order, and one of a form that cannot be swapped ends the loop with its
// exception.
void CSeq_align_set::SwapRows(int row1, int row2)
{
    for (const CRef<CSeq_align>& align : Set()) {
        align->SwapRows(row1, row2);
    }
}

// Shifts the positions of one row by a signed amount, in place and in each part of the list forms.
void CSeq_align::OffsetRow(TDim row, TSignedSeqPos offset)
{
    // Returns before the form or the row is looked at, so a zero offset is accepted even where
    // another value would throw.
    if (offset == 0) {
        return;
    }
    TSegs& segs = SetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag:
        for (const CRef<CDense_diag>& diag : segs.SetDendiag()) {
            diag->OffsetRow(row, offset);
        }
        break;
    case TSegs::e_Denseg: {
        CDense_seg& ds = segs.SetDenseg();
        // the Dense-seg's own shift trusts its caller with the row
        if (row < 0  ||  row >= ds.GetDim()) {
            VORN_THROW(CSeqalignException, eInvalidRowNumber,
                       "CSeq_align::OffsetRow(): Invalid row number");
        }
        ds.OffsetRow(row, offset);
        break;
    }
    case TSegs::e_Std:
        for (const CRef<CStd_seg>& seg : segs.SetStd()) {
            seg->OffsetRow(row, offset);
        }
        break;
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& align : segs.SetDisc().Set()) {
            align->OffsetRow(row, offset);
        }
        break;
    default:
        s_Unsupported("OffsetRow()", kNoFullStop);
    }
}

void CSeq_align::Reverse(void)
{
    // The form is tested through the read accessor first, so an alignment of another form is
    // refused before SetSegs() is called.
    if ( !GetSegs().IsDenseg() ) {
        s_Unsupported("Reverse()", " currently only handles dense-seg alignments");
    }
    SetSegs().SetDenseg().Reverse();
}

// The kind of location follows the form: one interval for a Dense-seg, packed intervals for
// Dense-diags and exons, and a mix for standard segments and discontinuous members. Parts keep
// their order, one entry each, and are not merged here. An empty list returns a new location with
// no kind chosen.
CRef<CSeq_loc> CSeq_align::CreateRowSeq_loc(TDim row) const
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    const TSegs& segs = GetSegs();
    switch (segs.Which()) {
    case TSegs::e_Dendiag:
        for (const CRef<CDense_diag>& diag : segs.GetDendiag()) {
            // SetPacked_int() is called on each pass, and the loop relies on getting back the list
            // already begun, so that the intervals accumulate.
            loc->SetPacked_int().Set().push_back(diag->CreateRowSeq_interval(row));
        }
        break;
    case TSegs::e_Denseg:
        loc->SetInt(*segs.GetDenseg().CreateRowSeq_interval(row));
        break;
    case TSegs::e_Std:
        for (const CRef<CStd_seg>& seg : segs.GetStd()) {
            loc->SetMix().Set().push_back(seg->CreateRowSeq_loc(row));
        }
        break;
    case TSegs::e_Disc:
        for (const CRef<CSeq_align>& align : segs.GetDisc().Get()) {
            // Each member gives a location of its own, so a discontinuous member nested in another
            // becomes a mix inside the mix.
            loc->SetMix().Set().push_back(align->CreateRowSeq_loc(row));
        }
        break;
    case TSegs::e_Spliced: {
        if (row > 1) {
            VORN_THROW(CSeqalignException, eInvalidRowNumber,
                       "CSeq_align::CreateRowSeq_loc() - row number must be 0 or 1 "
                       "for spliced-segs.");
        }
        const CSpliced_seg& spliced = segs.GetSpliced();
        for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
            loc->SetPacked_int().Set().push_back(exon->CreateRowSeq_interval(row, spliced));
        }
        break;
    }
    default:
        s_Unsupported("CreateRowSeq_loc()");
    }
    return loc;
}

namespace {

// A template, so that one search serves both the const and the modifiable list, with the return
// type taken from what the list's elements hand out. The first match wins.
template <class TList>
auto s_FindExt(TList& ext, const std::string& ext_type) -> decltype(ext.front().GetPointer())
{
    for (auto& user : ext) {
        // The tests run in this order because the type may be unset or hold something other than a
        // string; GetStr() is reached only for a string. An object whose type is a number
        // therefore does not match.
        if (user->IsSetType()  &&  user->GetType().IsStr()  &&
            user->GetType().GetStr() == ext_type) {
            return user.GetPointer();
        }
    }
    return 0;
}

} // namespace

// Gives a null reference both when the alignment has no ext and when no object has the type, so
// the caller must test the result.
CConstRef<CUser_object> CSeq_align::FindExt(const std::string& ext_type) const
{
    return CConstRef<CUser_object>(IsSetExt() ? s_FindExt(GetExt(), ext_type) : 0);
}

// IsSetExt() is asked first so that a mere lookup does not call SetExt() on an alignment without
// one. The result refers to the object in the list, not to a copy, so changes made through it are
// changes to the alignment.
CRef<CUser_object> CSeq_align::FindExt(const std::string& ext_type)
{
    return CRef<CUser_object>(IsSetExt() ? s_FindExt(SetExt(), ext_type) : 0);
}

} // namespace objects
} // namespace vorn
