#ifndef ALGO_TOVIN_API___SPLIT_QUERY__HPP
#define ALGO_TOVIN_API___SPLIT_QUERY__HPP

/// @file split_query.hpp
/// Whether a query batch may be cut into overlapping chunks, and their
/// length and number.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/core/tovin_def.hpp>

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace tovin {

/// "CHUNK_SIZE" when set, else the program's default.
size_t SplitQuery_GetChunkSize(EProgram program);

/// "OVERLAP_CHUNK_SIZE" when set, else 297 for translated queries and 100
/// for the others.
size_t SplitQuery_GetOverlapChunkSize(ETovinProgramType program);

/// The two lengths are not used: only the program and the query count
/// decide.
bool SplitQuery_ShouldSplit(ETovinProgramType program, size_t chunk_size,
                            size_t concatenated_query_length, size_t num_queries);

/// The number of chunks; `chunk_size` may be rewritten.
uint32_t SplitQuery_CalculateNumChunks(ETovinProgramType program, size_t* chunk_size,
                                       size_t concatenated_query_length, size_t num_queries);

}  // namespace tovin
}  // namespace vorn

#endif
