#ifndef ALGO_TOVIN_CORE___TOVIN_RPS_RESCALE__HPP
#define ALGO_TOVIN_CORE___TOVIN_RPS_RESCALE__HPP

/// Rescaling of a stored database profile to the residue composition of one
/// query, used by the traceback of the profile search.

#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {

enum {
    /// Scores per profile row (one per vornstdaa code).
    kRPSProfileRowSize = 28,
    /// Distinct scores the rescaling's score distribution can hold.
    kRPSScoreRangeMax = 65535
};

/// Rescales `num_columns` profile rows (each `kRPSProfileRowSize` scores) so
/// that their ungapped lambda against the query's composition equals the
/// ungapped lambda of the block's matrix divided by `scaling_factor`.
/// Scores equal to kScoreMin and those of code X are copied unchanged; codes
/// from the row count of the block's attached PSSM (28 when none is attached)
/// up to 27 become kScoreMin.
///
/// Returns a new matrix of `num_columns` rows of `kRPSProfileRowSize` scores,
/// released with `_PSIDeallocate(matrix, num_columns)`; null when lambda
/// cannot be computed, when a profile score lies outside the distribution's
/// kRPSScoreRangeMax scores (kScoreMin exclusive to kScoreMax), or when a
/// rescaled score would.
int** RPSRescalePssm(int32_t query_length, const uint8_t* query, int32_t num_columns,
                     const int* const* profile_rows, const TovinScoreBlk* sbp,
                     double scaling_factor);

}  // namespace vorn

#endif
