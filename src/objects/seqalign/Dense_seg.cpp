#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

[[noreturn]] void s_Throw(const CDiagCompileInfo& info, CSeqalignException::EErrCode code,
                          const string& message)
{
    throw CSeqalignException(info, 0, code, message);
}

} // namespace

void CDense_seg::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    Tparent::Assign(source, how);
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
    const size_t cells = size_t(Int8(GetDim()) * numseg);
    if (GetStarts().size() != cells) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): starts.size is inconsistent with dim * numseg");
    }
    if (GetLens().size() != size_t(numseg)) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): lens.size is inconsistent with numseg");
    }
    if ( !GetStrands().empty()  &&  GetStrands().size() != cells ) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                "CDense_seg::CheckNumSegs(): strands.size is inconsistent with dim * numseg");
    }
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
    const CDense_seg::TNumseg numseg = ds.CheckNumSegs();
    if (row < 0  ||  row >= dim) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidRowNumber,
                string("CDense_seg::") + op + "(): Invalid row number");
    }
    const CDense_seg::TStarts& starts = ds.GetStarts();
    for (CDense_seg::TNumseg i = 0;  i < numseg;  ++i) {
        const CDense_seg::TNumseg seg = forwards ? i : numseg - 1 - i;
        if (starts[size_t(seg) * dim + row] >= 0) {
            return seg;
        }
    }
    s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
            string("CDense_seg::") + op + "(): Row is empty");
}

bool s_IsMinus(const CDense_seg& ds, CDense_seg::TDim row)
{
    return !ds.GetStrands().empty()  &&  ds.GetStrands()[row] == eNa_strand_minus;
}

} // namespace

// A minus row runs from high to low positions in alignment order.
TSeqPos CDense_seg::GetSeqStart(TDim row) const
{
    const TNumseg seg = s_FirstAligned(*this, row, !s_IsMinus(*this, row), "GetSeqStart");
    return TSeqPos(GetStarts()[size_t(seg) * GetDim() + row]);
}

TSeqPos CDense_seg::GetSeqStop(TDim row) const
{
    const TNumseg seg = s_FirstAligned(*this, row, s_IsMinus(*this, row), "GetSeqStop");
    return TSeqPos(GetStarts()[size_t(seg) * GetDim() + row]) + GetLens()[seg] - 1;
}

CDense_seg::TNumseg CDense_seg::x_FindSegment(TDim row, TSignedSeqPos pos) const
{
    const TDim dim = GetDim();
    const TNumseg numseg = GetNumseg();
    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    for (TNumseg seg = 0;  seg < numseg;  ++seg) {
        const TSignedSeqPos start = starts[size_t(seg) * dim + row];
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
    CRef<CSeq_interval> interval(new CSeq_interval);
    interval->SetId().Assign(GetSeq_id(row));

    const TStarts& starts = GetStarts();
    const TLens& lens = GetLens();
    const bool strands = IsSetStrands();
    const TNumseg numseg = GetNumseg();
    Int8 from = -1;
    Int8 to = 0;
    TSeqPos plus = 0;
    TSeqPos minus = 0;
    for (TNumseg seg = 0;  seg < numseg;  ++seg) {
        const size_t cell = size_t(seg) * dim + row;
        const TSignedSeqPos start = starts[cell];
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
        const ENa_strand strand = strands ? GetStrands()[cell] : eNa_strand_plus;
        if (strand == eNa_strand_minus  ||  strand == eNa_strand_both_rev) {
            minus += lens[seg];
        } else {
            plus += lens[seg];
        }
    }
    if (from < 0  ||  to == 0) {
        s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eOutOfRange,
                "Can not convert row to seq-interval - invalid from/to value");
    }
    interval->SetFrom(TSeqPos(from));
    interval->SetTo(TSeqPos(to - 1));
    if (strands) {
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
        const Int8 width = widths ? m_Widths[row] : 1;
        Int8 least = -1;
        for (TNumseg i = 0;  i < numseg;  ++i) {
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
            least = start + Int8(lens[seg]) * width;
        }
        if (least == -1) {
            s_Throw(DIAG_COMPILE_INFO, CSeqalignException::eInvalidAlignment,
                    "CDense_seg::Validate(): Row " + NStr::IntToString(row) + " is empty.");
        }
    }
}

} // namespace objects
} // namespace vorn
