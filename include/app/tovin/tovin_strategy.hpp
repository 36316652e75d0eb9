/*
 * Carries a saved search strategy between the command line and the program's arguments object: one
 * call reads a strategy in, the other takes queries, options and an optional PSSM for saving.
 */
#ifndef APP_TOVIN___TOVIN_STRATEGY__HPP
#define APP_TOVIN___TOVIN_STRATEGY__HPP

// Reading and writing saved search strategies from the command line.

#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/tovininput/tovin_args.hpp>
#include <corelib/vornobj.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

namespace vorn {
class CArgs;

namespace tovin {

// Must run before CheckOutputsSpareInputs, which takes the database and queries of a recovered
// strategy from the same arguments object.
bool RecoverSearchStrategy(const CArgs& args, CTovinAppArgs* cmdline_args);

void SaveSearchStrategy(const CArgs& args, CTovinAppArgs* cmdline_args,
                        CRef<IQueryFactory> queries, CRef<CTovinOptionsHandle> opts_hndl,
                        CRef<objects::CPssmWithParameters> pssm =
                            CRef<objects::CPssmWithParameters>(),
                        unsigned int num_iters = 0);

}  // namespace tovin
}  // namespace vorn

#endif
