#ifndef ALGO_TOVIN_API___REPEATS_FILTER__HPP
#define ALGO_TOVIN_API___REPEATS_FILTER__HPP

/// @file repeats_filter.hpp
/// Nucleotide queries masked where a search against a database of repeat
/// sequences hits them.

#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>

namespace vorn {
namespace tovin {

void Tovin_FindRepeatFilterLoc(TSeqLocVector& queries, const char* repeats_db);
/// Nothing happens without a nucleotide handle with repeat filtering on.
void Tovin_FindRepeatFilterLoc(TSeqLocVector& queries, const CTovinOptionsHandle* options);
void Tovin_FindRepeatFilterLoc(CTovinQueryVector& queries, const char* repeats_db);

}  // namespace tovin
}  // namespace vorn

#endif
