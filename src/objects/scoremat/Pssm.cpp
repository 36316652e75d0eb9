// The statistics of a matrix, kept in its final data.

#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

// Gives a matrix its statistics and its query sequence. The six statistics live in the final data:
// the getters fall back to this constant when the final data or the single value is unset, and the
// setters create the final data on first use. The query methods read the Bioseq of the query and
// answer with 0 or an empty result when there is none to read.
const double CPssm::kInvalidStat = 0.0;

double CPssm::GetLambda(void) const
{
    // Both checks must come first, since either level may be unset; after SetKappa(0.3) alone the
    // final data exists but lambda is still missing, and the result is 0.0. A stored 0.0 gives the
    // same answer.
    return IsSetFinalData() && GetFinalData().IsSetLambda() ? GetFinalData().GetLambda()
                                                            : kInvalidStat;
}

double CPssm::GetKappa(void) const
{
    return IsSetFinalData() && GetFinalData().IsSetKappa() ? GetFinalData().GetKappa()
                                                           : kInvalidStat;
}

double CPssm::GetH(void) const
{
    return IsSetFinalData() && GetFinalData().IsSetH() ? GetFinalData().GetH() : kInvalidStat;
}

double CPssm::GetLambdaUngapped(void) const
{
    return IsSetFinalData() && GetFinalData().IsSetLambdaUngapped()
               ? GetFinalData().GetLambdaUngapped()
               : kInvalidStat;
}

double CPssm::GetKappaUngapped(void) const
{
    return IsSetFinalData() && GetFinalData().IsSetKappaUngapped()
               ? GetFinalData().GetKappaUngapped()
               : kInvalidStat;
}

double CPssm::GetHUngapped(void) const
{
    return IsSetFinalData() && GetFinalData().IsSetHUngapped() ? GetFinalData().GetHUngapped()
                                                               : kInvalidStat;
}

void CPssm::SetLambda(double val)
{
    SetFinalData().SetLambda(val);
}

void CPssm::SetKappa(double val)
{
    SetFinalData().SetKappa(val);
}

void CPssm::SetH(double val)
{
    SetFinalData().SetH(val);
}

void CPssm::SetLambdaUngapped(double val)
{
    SetFinalData().SetLambdaUngapped(val);
}

void CPssm::SetKappaUngapped(double val)
{
    SetFinalData().SetKappaUngapped(val);
}

void CPssm::SetHUngapped(double val)
{
    SetFinalData().SetHUngapped(val);
}

TSeqPos CPssm::GetQueryLength(void) const
{
    if ( !IsSetQuery()  ||  !GetQuery().IsSeq() ) {
        return 0;
    }
    const CSeq_inst& inst = GetQuery().GetSeq().GetInst();
    return inst.IsSetLength() ? inst.GetLength() : 0;
}

void CPssm::GetQuerySequenceData(CVORNstdaa& query) const
{
    std::vector<char>& out = query.Set();
    // Cleared before the early returns, so a caller never gets back residues from an earlier use.
    out.clear();
    if ( !IsSetQuery()  ||  !GetQuery().IsSeq() ) {
        return;
    }
    const CSeq_inst& inst = GetQuery().GetSeq().GetInst();
    if ( !inst.IsSetSeq_data() ) {
        return;
    }
    out.reserve(GetQueryLength());
    const CSeq_data& data = inst.GetSeq_data();
    // Codes already in this alphabet are copied as they are; other encodings go through the
    // conversion below, so IUPACaa MKV becomes 12, 10, 19.
    if (data.IsVornstdaa()) {
        const std::vector<char>& in = data.GetVornstdaa().Get();
        out.insert(out.end(), in.begin(), in.end());
        return;
    }
    CSeq_data converted;
    CSeqportUtil::Convert(data, &converted, CSeq_data::e_Vornstdaa);
    const std::vector<char>& in = converted.GetVornstdaa().Get();
    out.insert(out.end(), in.begin(), in.end());
}

} // namespace objects
} // namespace vorn
