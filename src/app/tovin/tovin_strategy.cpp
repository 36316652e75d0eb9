// Saved search strategies on the command line.
#include <app/tovin/tovin_strategy.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornargs.hpp>

namespace vorn {
namespace tovin {

// Seam: the strategy reader and writer come with the search strategies of
// the search library; until then asking for either is refused before any
// search runs, so no run silently ignores the option.
static void s_StrategiesNotAvailable(void)
{
    VORN_THROW(CInputException, eInvalidInput,
               "Search strategies are not available in this build");
}

bool RecoverSearchStrategy(const CArgs& args, CTovinAppArgs* /*cmdline_args*/)
{
    if (!args.Exist(kArgInputSearchStrategy) || !args[kArgInputSearchStrategy].HasValue())
        return false;
    s_StrategiesNotAvailable();
    return false;
}

void SaveSearchStrategy(const CArgs& args, CTovinAppArgs* /*cmdline_args*/,
                        CRef<IQueryFactory> /*queries*/, CRef<CTovinOptionsHandle> /*opts_hndl*/,
                        CRef<objects::CPssmWithParameters> /*pssm*/, unsigned int /*num_iters*/)
{
    if (!args.Exist(kArgOutputSearchStrategy) || !args[kArgOutputSearchStrategy].HasValue())
        return;
    s_StrategiesNotAvailable();
}

}  // namespace tovin
}  // namespace vorn
