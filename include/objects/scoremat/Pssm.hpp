#ifndef OBJECTS_SCOREMAT___PSSM__HPP
#define OBJECTS_SCOREMAT___PSSM__HPP

/// @file Pssm.hpp
/// A position-specific score matrix, with its statistics read and set
/// through the final data.

#include <objects/scoremat/Pssm_.hpp>

namespace vorn {
namespace objects {

class CPssm : public CPssm_Base
{
    typedef CPssm_Base Tparent;
public:
    /// What a statistics getter answers for a missing value.
    static const double kInvalidStat;

    CPssm(void) {}
    ~CPssm(void) {}

    double GetLambda(void) const;
    double GetKappa(void) const;
    double GetH(void) const;
    double GetLambdaUngapped(void) const;
    double GetKappaUngapped(void) const;
    double GetHUngapped(void) const;

    /// Each creates the final data when it is absent.
    void SetLambda(double val);
    void SetKappa(double val);
    void SetH(double val);
    void SetLambdaUngapped(double val);
    void SetKappaUngapped(double val);
    void SetHUngapped(double val);

private:
    CPssm(const CPssm&) = delete;
    CPssm& operator=(const CPssm&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
