#ifndef APP_TOVIN___TOVIN_PREFETCH__HPP
#define APP_TOVIN___TOVIN_PREFETCH__HPP

/// @file tovin_prefetch.hpp
/// The aligned database sequences of a batch, fetched before formatting.

#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/tovininput/tovin_args.hpp>
#include <objmgr/scope.hpp>

namespace vorn {
namespace tovin {

/// Loads every aligned subject range of the batch into the scope in one
/// request (PRE_FETCH_SEQS_LIMIT bounds or disables it).
void TovinFormatter_PreFetchSequenceData(const CSearchResultSet& results,
                                         CRef<objects::CScope> scope,
                                         CFormattingArgs::EOutputFormat format_type);

}  // namespace tovin
}  // namespace vorn

#endif
