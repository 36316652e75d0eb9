// Rescaling of position-specific matrices to a target lambda and their
// Karlin parameters against the standard composition.
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_math.hpp>
#include <algo/tovin/composition/compo_linalg.hpp>

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include "tovin_util_private.hpp"
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vorn {

const uint8_t trueCharPositions[20] = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 22};

enum { kMaxScoreRange = 9999, kBisectionSteps = 10 };
/// Bound on the outward moves of the bracket search: a matrix whose lambda
/// never crosses the target must not keep the search going.
enum { kMaxBracketMoves = 30 };

Kappa_posSearchItems* Kappa_posSearchItemsNew(int32_t query_length, const char* matrix_name,
                                              int** private_matrix, double** column_freqs)
{
    if (query_length < 0)
        return nullptr;
    _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew(matrix_name);
    if (!ratios)
        return nullptr;
    Kappa_posSearchItems* p = static_cast<Kappa_posSearchItems*>(calloc(1, sizeof *p));
    if (!p) {
        _PSIMatrixFrequencyRatiosFree(ratios);
        return nullptr;
    }
    p->matrix_ratios = ratios;
    p->num_positions = query_length;
    p->private_matrix = private_matrix;
    p->column_freqs = column_freqs;
    if (!(p->scaled_matrix = Qmv_Int4MatrixNew(query_length, kPSIAlphabetSize)))
        return Kappa_posSearchItemsFree(p);
    return p;
}

Kappa_posSearchItems* Kappa_posSearchItemsFree(Kappa_posSearchItems* p)
{
    if (p) {
        Qmv_Int4MatrixFree(&p->scaled_matrix);
        _PSIMatrixFrequencyRatiosFree(p->matrix_ratios);
        free(p);
    }
    return nullptr;
}

Kappa_compactSearchItems* Kappa_compactSearchItemsNew(const uint8_t* query, int32_t query_length,
                                                      TovinScoreBlk* sbp)
{
    if (!query || !sbp || !sbp->score_matrix || !sbp->karlin_ideal)
        return nullptr;
    Kappa_compactSearchItems* c = static_cast<Kappa_compactSearchItems*>(calloc(1, sizeof *c));
    if (!c)
        return nullptr;
    if (!(c->background_prob = TOVIN_GetStandardAaProbabilities()))
        return Kappa_compactSearchItemsFree(c);
    c->query_codes = query;
    c->query_len = query_length;
    c->letters = kPSIAlphabetSize;
    c->substitution_matrix = sbp->score_matrix->scores;
    c->karlin_std = sbp->karlin_std;
    c->karlin_psi = sbp->karlin_psi;
    c->karlin_gap_std = sbp->karlin_gap_std;
    c->karlin_gap_psi = sbp->karlin_gap_psi;
    c->ideal_lambda = sbp->karlin_ideal->lambda;
    c->ideal_k = sbp->karlin_ideal->k;
    return c;
}

Kappa_compactSearchItems* Kappa_compactSearchItemsFree(Kappa_compactSearchItems* c)
{
    if (c) {
        free(c->background_prob);
        free(c);
    }
    return nullptr;
}

// A distribution over [low, high]; the record's own bounds straddle 0 as the
// Karlin routines need, the observed bounds are the real ones.
static Tovin_ScoreFreq* s_ScoreFreqNew(int low, int high)
{
    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(std::min(low, -1), std::max(high, 1));
    if (sfp) {
        sfp->observed_min = low;
        sfp->observed_max = high;
    }
    return sfp;
}

Tovin_ScoreFreq* _PSIComputeScoreProbabilities(int** pssm, const uint8_t* query,
                                               uint32_t query_length, const double* std_probs,
                                               const TovinScoreBlk* sbp)
{
    if (!pssm || !query || !std_probs || !sbp)
        return nullptr;
    int low = kScoreMax, high = kScoreMin;
    for (uint32_t c = 0; c < query_length; ++c) {
        if (query[c] == kPSIResidueX)
            continue;
        for (uint8_t r : trueCharPositions) {
            const int s = pssm[c][r];
            if (s >= kScoreMin + 1 && s <= kScoreMax - 1) {
                low = std::min(low, s);
                high = std::max(high, s);
            }
        }
    }
    const uint32_t residues = _PSISequenceLengthWithoutX(query, query_length);
    if (residues == 0 || low > high)
        return nullptr;
    Tovin_ScoreFreq* sfp = s_ScoreFreqNew(low, high);
    if (!sfp)
        return nullptr;
    // Each residue's share, divided once rather than for every column.
    double share[20];
    for (int i = 0; i < 20; ++i)
        share[i] = std_probs[trueCharPositions[i]] / residues;
    for (uint32_t c = 0; c < query_length; ++c) {
        if (query[c] == kPSIResidueX)
            continue;
        for (int i = 0; i < 20; ++i) {
            const int s = pssm[c][trueCharPositions[i]];
            if (s >= kScoreMin + 1 && s <= kScoreMax - 1)
                sfp->prob[s] += share[i];
        }
    }
    sfp->mean_score = 0.0;
    for (int s = low; s <= high; ++s)
        sfp->mean_score += s * sfp->prob[s];
    return sfp;
}

int _PSIUpdateLambdaK(int** pssm, const uint8_t* query, uint32_t query_length,
                      const double* std_probs, TovinScoreBlk* sbp, bool with_k)
{
    if (!sbp || !sbp->karlin_psi || !sbp->karlin_gap_psi || !sbp->karlin_ideal
        || !sbp->karlin_gap_std || !sbp->karlin_gap_std[0])
        return PSIERR_BADPARAM;
    if (!sbp->karlin_psi[0] && !(sbp->karlin_psi[0] = Tovin_KarlinBlkNew()))
        return PSIERR_OUTOFMEM;
    if (!sbp->karlin_gap_psi[0]) {
        // Its lambda and H are those of the standard gapped block.
        if (!(sbp->karlin_gap_psi[0] = Tovin_KarlinBlkNew()))
            return PSIERR_OUTOFMEM;
        Tovin_KarlinBlkCopy(sbp->karlin_gap_psi[0], sbp->karlin_gap_std[0]);
    }
    Tovin_KarlinBlk* psi = sbp->karlin_psi[0];
    Tovin_ScoreFreq* sfp = _PSIComputeScoreProbabilities(pssm, query, query_length, std_probs, sbp);
    const int16_t status = !sfp     ? 1
                           : with_k ? Tovin_KarlinBlkUngappedCalc(psi, sfp)
                                    : Tovin_KarlinBlkLambdaHCalc(psi, sfp);
    Tovin_ScoreFreqFree(sfp);
    if (status != 0) {
        // No valid statistics: the callers see a lambda that is not positive.
        psi->lambda = psi->k = psi->h = -1.0;
        return PSI_SUCCESS;
    }
    Tovin_KarlinBlk* gap = sbp->karlin_gap_psi[0];
    if (with_k && sbp->karlin_ideal->k > 0.0 && sbp->karlin_gap_std[0]->k > 0.0) {
        gap->k = psi->k * sbp->karlin_gap_std[0]->k / sbp->karlin_ideal->k;
        gap->log_k = log(gap->k);
    }
    return PSI_SUCCESS;
}

// The bracket and bisection search for the factor that brings `lambda_of`
// to the target.  Returns 0, or -5 when a pass that is not above the target
// finds no positive lambda (or the bracket cannot be closed).
template <class TLambda>
static int s_FindFactor(double target, TLambda lambda_of, double* factor_out)
{
    double factor = 1.0, low = 1.0, high = 1.0;
    double lambda = lambda_of(factor);
    const bool up = lambda > target;
    if (!up && !(lambda > 0.0))
        return PSIERR_POSITIVEAVGSCORE;
    if (up) {
        factor = high = 1.05;
    } else {
        factor = low = 0.95;
    }
    for (int moves = 0;; ++moves) {
        lambda = lambda_of(factor);
        if (!(lambda > target) && !(lambda > 0.0))
            return PSIERR_POSITIVEAVGSCORE;
        if ((lambda > target) != up)
            break;
        if (moves == kMaxBracketMoves)
            return PSIERR_POSITIVEAVGSCORE;
        if (up)
            factor = high = 2.0 * high - 1.0;
        else
            factor = low = 2.0 * low - 1.0;
    }
    for (int i = 0; i < kBisectionSteps; ++i) {
        factor = (low + high) / 2.0;
        lambda = lambda_of(factor);
        if (lambda > target)
            low = factor;
        else
            high = factor;
    }
    *factor_out = factor;
    return PSI_SUCCESS;
}

// A distribution as s_ScoreFreqNew makes it, in storage kept from one pass
// to the next.
class CPassFreq {
public:
    Tovin_ScoreFreq* Reset(int low, int high)
    {
        return Tovin_ScoreFreqInStorage(&m_Freq, &m_Storage, low, high);
    }

private:
    std::vector<double> m_Storage;
    Tovin_ScoreFreq     m_Freq{};
};

// Two doubles and two ints side by side; plain scalar code where the target
// has no such registers.
typedef double TOmbraxDoubles __attribute__((vector_size(16)));
typedef int32_t TOmbraxInts __attribute__((vector_size(8)));

class COmbraxPasses;
static const Tovin_ScoreFreq* s_OmbraxScoreProbabilities(const COmbraxPasses& passes,
                                                         double factor, CPassFreq* scratch,
                                                         bool* too_wide);

// The rescaling of the scaling passes, trunc(s * factor / divisor) clamped
// to +-1e9, and the distribution of the rescaled scores.  A pass rescales
// two scores at once through a product with factor / divisor, which is off
// the division by far less than 1e-9 while the scores stay under 1e5: where
// the product's truncation is the same 1e-9 below and above, it is the
// division's; elsewhere (and in rows with a missing score) the division
// itself decides.  So every score is the division's, bit for bit.
class COmbraxPasses {
public:
    // `scores`: position by position, the residues in trueCharPositions' order.
    COmbraxPasses(const int* scores, int32_t positions, double divisor, const double* probs)
        : m_Scores(scores), m_Cells(size_t(positions > 0 ? positions : 0) * 20),
          m_Positions(positions), m_Divisor(divisor), m_Inverse(1.0 / divisor),
          m_Values(new double[m_Cells]), m_RowMissing(m_Cells / 20)
    {
        // A missing score is below every other: it leaves the highest as it
        // is, the lowest as it is where the row reads it as the top.
        int low = kScoreMax, high = kScoreMin;
        for (size_t row = 0; row < m_Cells; row += 20) {
            const int* s = scores + row;
            int missing = 0;
            for (int i = 0; i < 20; ++i) {
                m_Values[row + i] = s[i];
                missing += s[i] == kScoreMin;
                low = std::min(low, s[i] == kScoreMin ? kScoreMax : s[i]);
                high = std::max(high, s[i]);
            }
            m_RowMissing[row / 20] = missing != 0;
            m_Any |= missing != 20;
        }
        if (m_Any) {
            m_Low = low;
            m_High = high;
        }
        for (int i = 0; i < 20; ++i)
            m_Share[i] = positions > 0 ? probs[trueCharPositions[i]] / positions : 0.0;
    }

    double Inverse() const { return m_Inverse; }
    int Exact(int s, double factor) const
    {
        return static_cast<int>(std::max(-1e9, std::min(1e9, s * factor / m_Divisor)));
    }

    friend const Tovin_ScoreFreq* s_OmbraxScoreProbabilities(const COmbraxPasses& passes,
                                                             double factor, CPassFreq* scratch,
                                                             bool* too_wide);
    friend class COmbraxSides;

private:
    void ScanBounds(double factor, int* low, int* high) const
    {
        *low = kScoreMax;
        *high = kScoreMin;
        for (size_t k = 0; k < m_Cells; ++k) {
            if (m_Scores[k] == kScoreMin)
                continue;
            const int v = Exact(m_Scores[k], factor);
            if (v != kScoreMin) {
                *low = std::min(*low, v);
                *high = std::max(*high, v);
            }
        }
    }

    const int* m_Scores;
    size_t m_Cells;
    int32_t m_Positions;
    double m_Divisor, m_Inverse;
    std::unique_ptr<double[]> m_Values;  // the scores as doubles
    std::vector<uint8_t> m_RowMissing;   // a row with a missing score
    double m_Share[20];
    bool m_Any = false;
    int m_Low = kScoreMax, m_High = kScoreMin;
};

// The mean score of prob[low..high] for a pass's distribution, whose solver
// reads only the mean's sign.  Four sums side by side are within
// (n + 1) * 2^-53 of the sum of |s * prob[s]| from the exact mean, as the
// plain sum in order is: when they are well clear of that, their sign is the
// plain sum's, and otherwise the plain sum is taken.
static double s_MeanOfSureSign(const double* prob, int low, int high)
{
    double sum[4] = {0.0, 0.0, 0.0, 0.0}, size[4] = {0.0, 0.0, 0.0, 0.0};
    int s = low;
    for (; s + 3 <= high; s += 4)
        for (int k = 0; k < 4; ++k) {
            const double t = (s + k) * prob[s + k];
            sum[k] += t;
            size[k] += std::fabs(t);
        }
    for (; s <= high; ++s) {
        const double t = s * prob[s];
        sum[0] += t;
        size[0] += std::fabs(t);
    }
    const double estimate = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    const double magnitude = (size[0] + size[1]) + (size[2] + size[3]);
    const double terms = double(high - low) + 1.0;
    if (std::fabs(estimate) > 4.0 * (terms + 2.0) * DBL_EPSILON * magnitude)
        return estimate;
    double mean = 0.0;
    for (int v = low; v <= high; ++v)
        mean += v * prob[v];
    return mean;
}

// Null when there is no score or the rescaled scores span more than the
// distribution may hold (then `too_wide` is set).  Each cell's share is
// added in the order of the cells, as a plain pass over them adds it.
static const Tovin_ScoreFreq* s_OmbraxScoreProbabilities(const COmbraxPasses& passes,
                                                         double factor, CPassFreq* scratch,
                                                         bool* too_wide)
{
    if (passes.m_Positions <= 0 || !passes.m_Any)
        return nullptr;
    // The rescaling is monotone: the extremes come from the extreme
    // scores, unless one lands on the mark of a missing score.
    int low = passes.Exact(passes.m_Low, factor), high = passes.Exact(passes.m_High, factor);
    if (low == kScoreMin || high == kScoreMin)
        passes.ScanBounds(factor, &low, &high);
    if (low > high)
        return nullptr;
    if (high - low > kMaxScoreRange) {
        *too_wide = true;
        return nullptr;
    }
    Tovin_ScoreFreq* sfp = scratch->Reset(low, high);
    if (!sfp)
        return nullptr;
    double* prob = sfp->prob;
    const double product = factor * passes.m_Inverse;
    const bool near =
        std::max(std::fabs(double(passes.m_Low)), std::fabs(double(passes.m_High))) * product < 1e5;
    const TOmbraxDoubles by = {product, product}, margin = {1e-9, 1e-9};
    const TOmbraxInts missing = {kScoreMin, kScoreMin};
    for (size_t row = 0; row < passes.m_Cells; row += 20) {
        if (!near || passes.m_RowMissing[row / 20]) {
            for (int i = 0; i < 20; ++i) {
                const int s = passes.m_Scores[row + i];
                const int v = s == kScoreMin ? kScoreMin : passes.Exact(s, factor);
                if (v != kScoreMin)
                    prob[v] += passes.m_Share[i];
            }
            continue;
        }
        // The row's bins first, then its shares added in order; one test
        // for the whole row tells whether any cell needs the division.
        int bins[20], odd[20];
        TOmbraxInts any = {0, 0};
        for (int i = 0; i < 20; i += 2) {
            TOmbraxDoubles x;
            memcpy(&x, &passes.m_Values[row + i], sizeof x);
            const TOmbraxDoubles q = x * by;
            const TOmbraxInts below = __builtin_convertvector(q - margin, TOmbraxInts);
            const TOmbraxInts above = __builtin_convertvector(q + margin, TOmbraxInts);
            const TOmbraxInts o = (below != above) | (below == missing);
            any |= o;
            memcpy(&bins[i], &below, sizeof below);
            memcpy(&odd[i], &o, sizeof o);
        }
        if (any[0] | any[1]) {
            // Only the marked cells divide; a test per cell mispredicts.
            uint32_t marked = 0;
            for (int i = 0; i < 20; ++i)
                marked |= uint32_t(odd[i] != 0) << i;
            for (; marked; marked &= marked - 1) {
                const int i = __builtin_ctz(marked);
                bins[i] = passes.Exact(passes.m_Scores[row + i], factor);
            }
            for (int i = 0; i < 20; ++i)
                if (bins[i] != kScoreMin)
                    prob[bins[i]] += passes.m_Share[i];
            continue;
        }
        for (int i = 0; i < 20; ++i)
            prob[bins[i]] += passes.m_Share[i];
    }
    sfp->mean_score = s_MeanOfSureSign(prob, low, high);
    return sfp;
}

#if defined(__x86_64__) && defined(__GNUC__)
// COmbraxSides' sums of the pass of `factor` four scores at a time: each
// bin as the two-lane sums find it, each term the same product, the terms
// added in four sums instead of two.  The order moves the sums by a few
// units in the last place, far below the slack the sides are told with.
__attribute__((target("avx2"))) static void s_BoundSumsAvx2(
    const double* values, const double* weights, size_t n, const COmbraxPasses& passes,
    double factor, const double* above, const double* below, double* sum_above_out,
    double* sum_below_out)
{
    const double product = factor * passes.Inverse();
    const __m256d by = _mm256_set1_pd(product), margin = _mm256_set1_pd(1e-9);
    const __m128i missing = _mm_set1_epi32(kScoreMin);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m256d sum_above = zero, sum_below = zero;
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d q = _mm256_mul_pd(_mm256_loadu_pd(values + k), by);
        __m128i bins = _mm256_cvttpd_epi32(_mm256_sub_pd(q, margin));
        const __m128i high = _mm256_cvttpd_epi32(_mm256_add_pd(q, margin));
        const __m128i sure = _mm_andnot_si128(_mm_cmpeq_epi32(bins, missing),
                                              _mm_cmpeq_epi32(bins, high));
        if (_mm_movemask_ps(_mm_castsi128_ps(sure)) != 0xF) {
            int lanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), bins);
            const int odd = ~_mm_movemask_ps(_mm_castsi128_ps(sure)) & 0xF;
            for (int i = 0; i < 4; ++i)
                if (odd >> i & 1)
                    lanes[i] = passes.Exact(static_cast<int>(values[k + i]), factor);
            bins = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
        }
        const __m256d w = _mm256_loadu_pd(weights + k);
        const __m256d up = _mm256_mask_i32gather_pd(zero, above, bins, all, sizeof(double));
        const __m256d down = _mm256_mask_i32gather_pd(zero, below, bins, all, sizeof(double));
        sum_above = _mm256_add_pd(sum_above, _mm256_mul_pd(w, up));
        sum_below = _mm256_add_pd(sum_below, _mm256_mul_pd(w, down));
    }
    double a[4], b[4];
    _mm256_storeu_pd(a, sum_above);
    _mm256_storeu_pd(b, sum_below);
    double total_above = (a[0] + a[1]) + (a[2] + a[3]);
    double total_below = (b[0] + b[1]) + (b[2] + b[3]);
    for (; k < n; ++k) {
        const double q = values[k] * product;
        int bin = static_cast<int>(q - 1e-9);
        if (bin != static_cast<int>(q + 1e-9) || bin == kScoreMin)
            bin = passes.Exact(static_cast<int>(values[k]), factor);
        total_above += weights[k] * above[bin];
        total_below += weights[k] * below[bin];
    }
    *sum_above_out = total_above;
    *sum_below_out = total_below;
}
#endif

// Which side of the target a pass's lambda lies on, told from the profile's
// distinct scores where it is sure, so that most passes need neither the
// histogram nor the solver.  The lambda is the root of sum p(v) e^(lambda v)
// = 1, below which the sum is under 1 and above which it is over (the sum is
// convex and under 1 from 0 on where the mean is negative).  The solver
// stops on a bracket of x = e^-lambda narrower than 2e-5 x (1 - x) about the
// root, or after a Newton step shorter than 1e-5 x (1 - x), so its lambda is
// within 1e-5 of the root, relatively (the largest seen over the benchmark's
// profiles is 0.998e-5).  So the sums at the target times 1 +- kMargin tell
// the solver's side, unless they are within kSumSlack of 1: the rounding of
// the weights, powers and sums here is below 1e-11 of them.
class COmbraxSides {
public:
    COmbraxSides(const COmbraxPasses& passes, double target)
        : m_Passes(passes), m_Above(target * (1.0 + kMargin)), m_Below(target * (1.0 - kMargin))
    {
        if (!passes.m_Any || passes.m_Positions <= 0
            || int64_t(passes.m_High) - passes.m_Low > kMaxDistinctRange)
            return;
        // The weights gathered by score, with the scores a cell adds to
        // marked, then moved down in place to the present scores alone: the
        // marks are walked instead of the whole range.
        const size_t range = size_t(passes.m_High - passes.m_Low) + 1;
        m_Weights.assign(range, 0.0);
        std::vector<uint64_t> marked((range + 63) / 64, 0);
        double* weight = m_Weights.data();
        for (size_t row = 0; row < passes.m_Cells; row += 20) {
            const int* scores = passes.m_Scores + row;
            for (int i = 0; i < 20; ++i)
                if (scores[i] != kScoreMin) {
                    const size_t at = size_t(scores[i] - passes.m_Low);
                    weight[at] += passes.m_Share[i];
                    marked[at >> 6] |= uint64_t(1) << (at & 63);
                }
        }
        size_t marks = 0;
        for (uint64_t word : marked)
            marks += size_t(__builtin_popcountll(word));
        // A mark of no weight (a share of 0) is no present score.  Every
        // marked entry written and the count moved on only past a present
        // one; one entry to spare for the write past the last.
        m_Values.resize(marks + 1);
        size_t n = 0;
        for (size_t at = 0; at < marked.size(); ++at)
            for (uint64_t word = marked[at]; word; word &= word - 1) {
                const size_t i = at * 64 + size_t(__builtin_ctzll(word));
                const double w = weight[i];
                m_Values[n] = double(passes.m_Low + int(i));
                weight[n] = w;
                n += w != 0.0;
            }
        m_Values.resize(n);
        m_Weights.resize(n);
        // A score of no weight adds a zero to sums that are never -0: the
        // sums over the present scores alone, in the same order, are the same.
        for (size_t k = 0; k < n; ++k) {
            const double w = m_Weights[k], s = m_Values[k];
            m_Moment += w * s;
            m_Size += w * std::fabs(s);
            m_Positive += s > 0.0 ? w : 0.0;
            m_Negative += s < 0.0 ? w : 0.0;
        }
        m_Bins.resize(n);
    }

    // A lambda on the solver's side of the target (-1 where it finds none),
    // or 0 when the side is not sure.
    double Bound(double factor)
    {
        const COmbraxPasses& p = m_Passes;
        if (m_Values.empty())
            return 0.0;
        const int low = p.Exact(p.m_Low, factor), high = p.Exact(p.m_High, factor);
        if (low <= kScoreMin || high >= kScoreMax || low > high || high - low > kMaxScoreRange)
            return 0.0;
        if (low >= 0 || high <= 0)
            return -1.0;
        const double product = factor * p.m_Inverse;
        if (std::max(std::fabs(double(p.m_Low)), std::fabs(double(p.m_High))) * product >= 1e5)
            return 0.0;
        // The mean's sign from the scores' moment: truncation moves each
        // rescaled score toward 0 by less than 1.
        const double slack = kSumSlack * (m_Size * product + m_Positive + m_Negative);
        const double moment = m_Moment * product;
        if (moment - m_Positive > slack)
            return -1.0;
        if (!(moment + m_Negative < -slack))
            return 0.0;
        if (low < m_From || high > m_To)
            Powers(low, high);
        const double* above = m_AbovePowers.data() - m_From;
        const double* below = m_BelowPowers.data() - m_From;
        double sum_above = 0.0, sum_below = 0.0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (Tovin_CpuHasAvx2())
            s_BoundSumsAvx2(m_Values.data(), m_Weights.data(), m_Values.size(), p, factor,
                            above, below, &sum_above, &sum_below);
        else
#endif
            Sums(factor, above, below, &sum_above, &sum_below);
        if (sum_above < 1.0 - kSumSlack)
            return m_Above;
        if (sum_below > 1.0 + kSumSlack)
            return m_Below;
        return 0.0;
    }

private:
    // Sum over the distinct scores of their weights times the powers at
    // their bins in the pass of `factor`.
    void Sums(double factor, const double* above, const double* below, double* sum_above_out,
              double* sum_below_out)
    {
        const COmbraxPasses& p = m_Passes;
        const double product = factor * p.m_Inverse;
        // The pass's bins as its histogram finds them: the product's, two at
        // a time, where it is sure, else the division's.
        const size_t n = m_Values.size();
        int* bins = m_Bins.data();
        const TOmbraxDoubles by = {product, product}, margin = {1e-9, 1e-9};
        const TOmbraxInts missing = {kScoreMin, kScoreMin};
        size_t k = 0;
        for (; k + 2 <= n; k += 2) {
            TOmbraxDoubles x;
            memcpy(&x, &m_Values[k], sizeof x);
            const TOmbraxDoubles q = x * by;
            const TOmbraxInts below = __builtin_convertvector(q - margin, TOmbraxInts);
            const TOmbraxInts above = __builtin_convertvector(q + margin, TOmbraxInts);
            const TOmbraxInts odd = (below != above) | (below == missing);
            memcpy(&bins[k], &below, sizeof below);
            // Rare but for scores whose quotient is a whole number.
            if (odd[0] | odd[1])
                for (int i = 0; i < 2; ++i)
                    if (odd[i])
                        bins[k + i] = p.Exact(static_cast<int>(m_Values[k + i]), factor);
        }
        for (; k < n; ++k) {
            const double q = m_Values[k] * product;
            bins[k] = static_cast<int>(q - 1e-9);
            if (bins[k] != static_cast<int>(q + 1e-9) || bins[k] == kScoreMin)
                bins[k] = p.Exact(static_cast<int>(m_Values[k]), factor);
        }
        // No bin is the mark: every one lies in [low, high].
        double sum_above[2] = {0.0, 0.0}, sum_below[2] = {0.0, 0.0};
        for (k = 0; k + 2 <= n; k += 2) {
            sum_above[0] += m_Weights[k] * above[bins[k]];
            sum_below[0] += m_Weights[k] * below[bins[k]];
            sum_above[1] += m_Weights[k + 1] * above[bins[k + 1]];
            sum_below[1] += m_Weights[k + 1] * below[bins[k + 1]];
        }
        for (; k < n; ++k) {
            sum_above[0] += m_Weights[k] * above[bins[k]];
            sum_below[0] += m_Weights[k] * below[bins[k]];
        }
        *sum_above_out = sum_above[0] + sum_above[1];
        *sum_below_out = sum_below[0] + sum_below[1];
    }

    // e^(lambda v) at both lambdas for v around [low, high] (which holds 0),
    // each entry its neighbour's toward 0 times e^(+-lambda): within 1e-11
    // of the exact power over such a span, and zero or infinite only where
    // the power is beyond a double's range.
    void Powers(int low, int high)
    {
        const int slack = (high - low) / 4 + 2;
        m_From = std::max(kScoreMin + 1, low - slack);
        m_To = std::min(kScoreMax - 1, high + slack);
        const size_t n = size_t(m_To - m_From) + 1;
        m_AbovePowers.resize(n);
        m_BelowPowers.resize(n);
        double* above = m_AbovePowers.data() - m_From;
        double* below = m_BelowPowers.data() - m_From;
        above[0] = below[0] = 1.0;
        const double up_above = std::exp(m_Above), up_below = std::exp(m_Below);
        const double down_above = std::exp(-m_Above), down_below = std::exp(-m_Below);
        for (int v = 1; v <= m_To; ++v) {
            above[v] = above[v - 1] * up_above;
            below[v] = below[v - 1] * up_below;
        }
        for (int v = -1; v >= m_From; --v) {
            above[v] = above[v + 1] * down_above;
            below[v] = below[v + 1] * down_below;
        }
    }

    static constexpr double kMargin = 3e-5;
    static constexpr double kSumSlack = 1e-9;
    // Wider score ranges than this (far wider than a profile's) are left to
    // the histograms.
    static constexpr int64_t kMaxDistinctRange = int64_t(1) << 20;

    const COmbraxPasses& m_Passes;
    double m_Above, m_Below;
    std::vector<double> m_Values;    // the distinct scores, ascending
    std::vector<double> m_Weights;   // the shares of their cells
    std::vector<int> m_Bins;         // their bins in the pass
    // Sums over them of w s, w |s|, and w where s > 0 and where s < 0.
    double m_Moment = 0.0, m_Size = 0.0, m_Positive = 0.0, m_Negative = 0.0;
    int m_From = 1, m_To = 0;        // the span of the powers
    std::vector<double> m_AbovePowers, m_BelowPowers;
};

typedef int64_t TOmbraxMasks __attribute__((vector_size(16)));

#if defined(__x86_64__) && defined(__GNUC__)
// s_RescaleRows four cells at a time: each lane the same operations.
template <bool kDivide>
__attribute__((target("avx2"))) static void s_RescaleRowsAvx2(int** out, int** in,
                                                              uint32_t ncols, double a, double b)
{
    static_assert(kPSIAlphabetSize % 4 == 0, "a row is groups of four cells");
    const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b);
    const __m256d high = _mm256_set1_pd(1e9), low = _mm256_set1_pd(-1e9);
    const __m256d half = _mm256_set1_pd(0.5), sign = _mm256_set1_pd(-0.0);
    const __m128i missing = _mm_set1_epi32(kScoreMin);
    for (uint32_t c = 0; c < ncols; ++c) {
        const int* from = in[c];
        int* to = out[c];
        for (int r = 0; r < kPSIAlphabetSize; r += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + r));
            const __m256d x = _mm256_cvtepi32_pd(s);
            const __m256d y = kDivide ? _mm256_div_pd(_mm256_mul_pd(x, va), vb)
                                      : _mm256_mul_pd(_mm256_mul_pd(x, va), vb);
            // y < 1e9 or 1e9 (NaN too), then -1e9 < that or -1e9.
            __m256d m = _mm256_blendv_pd(high, y, _mm256_cmp_pd(y, high, _CMP_LT_OQ));
            m = _mm256_blendv_pd(low, m, _mm256_cmp_pd(low, m, _CMP_LT_OQ));
            const __m256d t = _mm256_add_pd(m, _mm256_or_pd(_mm256_and_pd(m, sign), half));
            const __m128i v = _mm256_cvttpd_epi32(t);
            const __m128i w = _mm_blendv_epi8(v, missing, _mm_cmpeq_epi32(s, missing));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + r), w);
        }
    }
}
#endif

// out[c][r] = in[c][r] * a / b (kDivide) or in[c][r] * a * b, rounded by
// _PSIClampedNint; a missing score stays missing.  Two cells at a time, each
// lane the scalar operations, so `out` may be `in`.
template <bool kDivide>
static void s_RescaleRows(int** out, int** in, uint32_t ncols, double a, double b)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (Tovin_CpuHasAvx2()) {
        s_RescaleRowsAvx2<kDivide>(out, in, ncols, a, b);
        return;
    }
#endif
    static_assert(kPSIAlphabetSize % 2 == 0, "a row is pairs of cells");
    const TOmbraxDoubles va = {a, a}, vb = {b, b};
    const TOmbraxDoubles high = {1e9, 1e9}, low = {-1e9, -1e9}, half = {0.5, 0.5};
    const TOmbraxMasks sign = {INT64_MIN, INT64_MIN};
    const TOmbraxInts missing = {kScoreMin, kScoreMin};
    for (uint32_t c = 0; c < ncols; ++c) {
        // The rows read once: a store through one could be the other's.
        const int* from = in[c];
        int* to = out[c];
        for (int r = 0; r < kPSIAlphabetSize; r += 2) {
            TOmbraxInts s;
            memcpy(&s, from + r, sizeof s);
            const TOmbraxDoubles x = __builtin_convertvector(s, TOmbraxDoubles);
            const TOmbraxDoubles y = kDivide ? x * va / vb : x * va * vb;
            // std::min(1e9, y), then std::max(-1e9, ...): NaN goes to 1e9.
            const TOmbraxMasks below = y < high;
            TOmbraxMasks m = (reinterpret_cast<TOmbraxMasks>(y) & below)
                             | (reinterpret_cast<TOmbraxMasks>(high) & ~below);
            const TOmbraxMasks above = low < reinterpret_cast<TOmbraxDoubles>(m);
            m = (m & above) | (reinterpret_cast<TOmbraxMasks>(low) & ~above);
            const TOmbraxMasks h = (m & sign) | reinterpret_cast<TOmbraxMasks>(half);
            const TOmbraxDoubles t = reinterpret_cast<TOmbraxDoubles>(m)
                                     + reinterpret_cast<TOmbraxDoubles>(h);
            const TOmbraxInts v = __builtin_convertvector(t, TOmbraxInts);
            const TOmbraxInts keep = s == missing;
            const TOmbraxInts w = (missing & keep) | (v & ~keep);
            memcpy(to + r, &w, sizeof w);
        }
    }
}

static int s_OmbraxScaling(Kappa_posSearchItems* pos, Kappa_compactSearchItems* compact,
                           Boolean position_search, TovinScoreBlk* sbp, double f, bool with_k)
{
    if (!pos || !compact || !sbp || !pos->private_matrix || !(f > 0.0))
        return PSIERR_BADPARAM;
    const uint32_t n = static_cast<uint32_t>(pos->num_positions);
    int** work = pos->scaled_matrix;
    int** priv = pos->private_matrix;
    double factor = 1.0;
    if (position_search) {
        const double target = compact->ideal_lambda / f;
        const double guess = sbp->karlin_psi && sbp->karlin_psi[0] && sbp->karlin_psi[0]->lambda > 0.0
                           ? sbp->karlin_psi[0]->lambda / f : target;
        bool too_wide = false;
        // The passes read only the standard residues' scores: gathered once
        // into one block, they are walked in order by every pass.
        std::vector<int> scores(size_t(n) * 20);
        for (uint32_t c = 0; c < n; ++c)
            for (int i = 0; i < 20; ++i)
                scores[size_t(c) * 20 + i] = priv[c][trueCharPositions[i]];
        const COmbraxPasses passes(scores.data(), pos->num_positions, kPSIScaleFactor / f,
                                   compact->background_prob);
        CPassFreq scratch;
        COmbraxSides sides(passes, target);
        auto lambda_of = [&](double fac) {
            const double bound = sides.Bound(fac);
            if (bound != 0.0)
                return bound;
            const Tovin_ScoreFreq* sfp =
                s_OmbraxScoreProbabilities(passes, fac, &scratch, &too_wide);
            return sfp ? Tovin_KarlinLambdaNR(sfp, guess) : -1.0;
        };
        const int status = s_FindFactor(target, lambda_of, &factor);
        if (too_wide)
            return 1;
        if (status)
            return status;
    }
    s_RescaleRows<true>(work, priv, n, factor, kPSIScaleFactor);
    const int status = _PSIUpdateLambdaK(work, compact->query_codes,
                                         static_cast<uint32_t>(compact->query_len),
                                         compact->background_prob, sbp, with_k);
    if (status)
        return status;
    s_RescaleRows<false>(priv, priv, n, factor, f / kPSIScaleFactor);
    return 0;
}

int Kappa_ombraxScaling(Kappa_posSearchItems* pos, Kappa_compactSearchItems* compact,
                        Boolean position_search, TovinScoreBlk* sbp, double f, bool with_k)
{
    return Tovin_GuardMemory(int(PSIERR_OUTOFMEM), [&] {
        return s_OmbraxScaling(pos, compact, position_search, sbp, f, with_k);
    });
}

int _PSIScaleMatrix(const uint8_t* query, const double* std_probs, _PSIInternalPssmData* data,
                    TovinScoreBlk* sbp)
{
    if (!query || !std_probs || !data || !sbp || !sbp->karlin_ideal)
        return PSIERR_BADPARAM;
    const double target = sbp->karlin_ideal->lambda;
    // The passes need only lambda; the full statistics (with the costly K
    // series) are computed once, for the matrix of the last pass.
    auto lambda_of = [&](double factor) {
        s_RescaleRows<true>(data->score_rows, data->scaled_rows, data->num_columns, factor,
                            kPSIScaleFactor);
        Tovin_ScoreFreq* sfp = _PSIComputeScoreProbabilities(data->score_rows, query,
                                                             data->num_columns, std_probs, sbp);
        const double lambda = sfp ? Tovin_KarlinLambdaNR(sfp, 0.5) : -1.0;
        Tovin_ScoreFreqFree(sfp);
        return lambda;
    };
    double factor = 1.0;
    const int status = s_FindFactor(target, lambda_of, &factor);
    if (status)
        return status;
    return _PSIUpdateLambdaK(data->score_rows, query, data->num_columns, std_probs, sbp);
}

}  // namespace vorn
