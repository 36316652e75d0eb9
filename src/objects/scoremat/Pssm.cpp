// The statistics of a matrix, kept in its final data.

#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>

namespace vorn {
namespace objects {

const double CPssm::kInvalidStat = 0.0;

double CPssm::GetLambda(void) const
{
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

} // namespace objects
} // namespace vorn
