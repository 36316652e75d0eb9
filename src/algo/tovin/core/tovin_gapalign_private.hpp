#ifndef ALGO_TOVIN_CORE___TOVIN_GAPALIGN_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_GAPALIGN_PRIVATE__HPP

/// Extension variants used only inside the engine's gapped stages.

#include <algo/tovin/core/tovin_gapalign.hpp>

namespace vorn {

/// Score-only X-drop extension whose gaps lie on a lattice of every tenth
/// row and column; a cheap first look at weak queries.
int32_t s_LatticeGappedAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                             int32_t* a_offset, int32_t* b_offset, TovinGapAlignStruct* ga,
                             const TovinScoringParameters* score_params, int32_t query_offset,
                             Boolean reverse_sequence);

/// Score-only extension of a query (one residue a byte, columns) against a
/// subject packed four bases to a byte (rows), from a start pair whose
/// subject position is a multiple of 4: forwards A[0], B's first base on;
/// backwards from the pair before them.  The first output is the best query
/// offset, the second the best subject offset.
int32_t s_PackedSubjectGappedAlign(const uint8_t* A, const uint8_t* B, int32_t query_length,
                                   int32_t subject_length, int32_t* query_offset,
                                   int32_t* subject_offset, TovinGapAlignStruct* ga,
                                   const TovinScoringParameters* score_params, Boolean reverse,
                                   int32_t x_drop);

}  // namespace vorn

#endif
