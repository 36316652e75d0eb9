#ifndef OBJECTS_SCOREMAT___PSSM__HPP
#define OBJECTS_SCOREMAT___PSSM__HPP

/// @file Pssm.hpp
/// A position-specific score matrix, with its statistics read and set
/// through the final data.

#include <objects/scoremat/Pssm_.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <util/sequtil/sequtil_pos.hpp>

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

    /// The length of the query Bioseq; 0 when there is none or it has no
    /// length.
    TSeqPos GetQueryLength(void) const;
    /// The query's residues in the standard amino-acid encoding; empty when
    /// there is no query Bioseq or it holds no data.
    void GetQuerySequenceData(CVORNstdaa& query) const;

private:
    CPssm(const CPssm&) = delete;
    CPssm& operator=(const CPssm&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
