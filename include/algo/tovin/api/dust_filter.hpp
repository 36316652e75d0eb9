#ifndef ALGO_TOVIN_API___DUST_FILTER__HPP
#define ALGO_TOVIN_API___DUST_FILTER__HPP

/// @file dust_filter.hpp
/// Nucleotide queries masked by symmetric DUST, merged with the masks they
/// carry.

#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>

namespace vorn {
namespace tovin {

void Tovin_FindDustFilterLoc(TSeqLocVector& queries, Uint4 level, Uint4 window, Uint4 linker);
/// Nothing happens without a handle or with DUST filtering off.
void Tovin_FindDustFilterLoc(TSeqLocVector& queries,
                             const CTovinNucleotideOptionsHandle* options);
/// A query's regions change only when a mask results.
void Tovin_FindDustFilterLoc(CTovinQueryVector& queries, Uint4 level, Uint4 window,
                             Uint4 linker);

}  // namespace tovin
}  // namespace vorn

#endif
