#ifndef ALGO_TOVIN_TOVININPUT___RPSTOVIN_ARGS__HPP
#define ALGO_TOVIN_TOVININPUT___RPSTOVIN_ARGS__HPP

/// @file rpstovin_args.hpp
/// The command line of the profile-database search program.

#include <algo/tovin/tovininput/tovin_args.hpp>

namespace vorn {

/// The thread option of the profile search: 0 means one thread per
/// database volume, and the count is not capped at the machine's CPUs.
class CRPSTovinMTArgs : public CMTArgs
{
public:
    CRPSTovinMTArgs(void) : CMTArgs(1) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
};

/// The option groups of the profile search, in declaration order.
class CRPSTovinAppArgs : public CTovinAppArgs
{
public:
    CRPSTovinAppArgs(void);

    /// `BATCH_SIZE` when set, else 10000 residues.
    int GetQueryBatchSize(void) const override;

protected:
    CRef<tovin::CTovinOptionsHandle>
    x_CreateOptionsHandle(tovin::EAPILocality locality, const CArgs& args) override;
};

}  // namespace vorn

#endif
