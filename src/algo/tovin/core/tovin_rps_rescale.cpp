// Rescaling of a database profile to one query's residue composition.
#include <algo/tovin/core/tovin_rps_rescale.hpp>
#include <algo/tovin/core/tovin_math.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <algorithm>
#include <cmath>

namespace vorn {

// The distribution holds every score strictly above kScoreMin up to kScoreMax.
static_assert(kScoreMax - kScoreMin == kRPSScoreRangeMax, "score range and storage differ");

// Codes below this take part in the rescaling; the attached PSSM says how
// many columns the profile file stores.
static int s_RowCount(const TovinScoreBlk* sbp)
{
    const size_t n = sbp->pssm && sbp->pssm->matrix ? sbp->pssm->matrix->nrows
                                                    : size_t(kRPSProfileRowSize);
    return static_cast<int>(std::min(n, size_t(kRPSProfileRowSize)));
}

static inline bool s_Scaled(int code, int score) { return code != kPSIResidueX && score != kScoreMin; }

int** RPSRescalePssm(int32_t query_length, const uint8_t* query, int32_t num_columns,
                     const int* const* profile_rows, const TovinScoreBlk* sbp,
                     double scaling_factor)
{
    if ((!query && query_length > 0) || num_columns <= 0 || !profile_rows || !sbp
        || !(scaling_factor > 0.0))
        return nullptr;
    const double initial_lambda = s_GetUngappedLambda(sbp->name) / scaling_factor;
    if (!(initial_lambda > 0.0) || !std::isfinite(initial_lambda))
        return nullptr;
    const int nrows = s_RowCount(sbp);

    double res_prob[kRPSProfileRowSize];
    Tovin_FillResidueProbability(query, std::max(query_length, 0), res_prob);

    // 64-bit so that any stored 32-bit score is compared, not wrapped.
    int64_t low = 0, high = 0;
    for (int32_t c = 0; c < num_columns; ++c) {
        const int* row = profile_rows[c];
        for (int r = 0; r < nrows; ++r)
            if (s_Scaled(r, row[r])) {
                low = std::min<int64_t>(low, row[r]);
                high = std::max<int64_t>(high, row[r]);
            }
    }
    if (low <= kScoreMin || high > kScoreMax || high - low + 1 > kRPSScoreRangeMax)
        return nullptr;

    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(static_cast<int32_t>(std::min<int64_t>(low, -1)),
                                              static_cast<int32_t>(std::max<int64_t>(high, 1)));
    if (!sfp)
        return nullptr;
    double weight[kRPSProfileRowSize];
    for (int r = 0; r < kRPSProfileRowSize; ++r)
        weight[r] = res_prob[r] / num_columns;
    for (int32_t c = 0; c < num_columns; ++c) {
        const int* row = profile_rows[c];
        for (int r = 0; r < nrows; ++r)
            if (s_Scaled(r, row[r]))
                sfp->prob[row[r]] += weight[r];
    }
    sfp->observed_min = static_cast<int32_t>(low);
    sfp->observed_max = static_cast<int32_t>(high);
    sfp->mean_score = 0.0;
    for (int64_t s = low; s <= high; ++s)
        sfp->mean_score += s * sfp->prob[s];
    const double lambda = Tovin_KarlinLambdaNR(sfp, initial_lambda);
    Tovin_ScoreFreqFree(sfp);
    if (lambda == -1.0 || !(lambda > 0.0))
        return nullptr;

    // The ratio is positive, so the extremes bound every rescaled score; one
    // landing on kScoreMin would read as "no score".
    const double ratio = lambda / initial_lambda;
    if (TOVIN_Nint(ratio * low) <= kScoreMin || TOVIN_Nint(ratio * high) > kScoreMax)
        return nullptr;

    int** out = _PSIAllocate<int>(static_cast<uint32_t>(num_columns), kRPSProfileRowSize);
    if (!out)
        return nullptr;
    for (int32_t c = 0; c < num_columns; ++c) {
        const int* row = profile_rows[c];
        int* dst = out[c];
        int r = 0;
        for (; r < nrows; ++r)
            dst[r] = s_Scaled(r, row[r]) ? static_cast<int>(TOVIN_Nint(ratio * row[r])) : row[r];
        for (; r < kRPSProfileRowSize; ++r)
            dst[r] = kScoreMin;
    }
    return out;
}

}  // namespace vorn
