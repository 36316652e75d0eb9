// Target frequencies from weighted residue frequencies and pseudocounts,
// their conversion to scores, and the diagnostics of PSSM construction.
#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/matrix_adjust.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_math.hpp>
#include "tovin_psi_tables.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>
#include <cstring>
#include <strings.h>

namespace vorn {

// Serves both as the smallest background probability worth dividing by and as the tolerance when a
// profile's frequencies are summed.
static const double kPosEpsilon = 1e-4;
// Marks a column that says too little for an entropy-based pseudocount. Callers test for values at
// or above it and switch to fixed numbers.
static const double kPseudoMax = 1000000.0;
// Size of the table of expected distinct residues, and so the limit on how many observations a
// column can be credited with.
enum { kMaxIndObservations = 400 };

// Row pointers into one unzeroed block, laid out as the dense matrices'
// (the block is row 0), so that their frees release it.
template <class T>
static T** s_UnsetRows(uint32_t ncols, uint32_t nrows)
{
    // At least one row pointer is made even for zero columns, because the block can only be found
    // again through row 0. The product is taken in size_t so that large dimensions do not wrap at
    // 32 bits.
    const size_t n = ncols ? ncols : 1, total = size_t(ncols) * nrows;
    T** rows = static_cast<T**>(malloc(n * sizeof(T*)));
    T* block = rows ? static_cast<T*>(malloc((total ? total : 1) * sizeof(T))) : nullptr;
    if (!block) {
        free(rows);
        return nullptr;
    }
    for (size_t c = 0; c < n; ++c)
        rows[c] = block + c * nrows;
    return rows;
}

// With zeroed false the three matrices hold garbage until written, so such a caller must fill a
// cell before reading it. The pseudocounts are zeroed either way. Both kinds are released by the
// same free function, which is why s_UnsetRows copies the dense matrices' layout.
_PSIInternalPssmData* _PSIInternalPssmDataNew(uint32_t ncols, uint32_t nrows, bool zeroed)
{
    _PSIInternalPssmData* d = static_cast<_PSIInternalPssmData*>(calloc(1, sizeof *d));
    if (!d)
        return nullptr;
    d->num_columns = ncols;
    d->num_rows = nrows;
    // Rows in one block each: a rescoring makes one of these per profile.
    if (zeroed) {
        d->score_rows = Qmv_Int4MatrixNew(static_cast<int>(ncols), static_cast<int>(nrows));
        d->scaled_rows = Qmv_Int4MatrixNew(static_cast<int>(ncols), static_cast<int>(nrows));
        d->target_freqs = Qmv_DenseMatrixNew(static_cast<int>(ncols), static_cast<int>(nrows));
    } else {
        d->score_rows = s_UnsetRows<int>(ncols, nrows);
        d->scaled_rows = s_UnsetRows<int>(ncols, nrows);
        d->target_freqs = s_UnsetRows<double>(ncols, nrows);
    }
    d->column_pseudocounts = static_cast<double*>(calloc(ncols ? ncols : 1, sizeof(double)));
    if (!d->score_rows || !d->scaled_rows || !d->target_freqs || !d->column_pseudocounts)
        return _PSIInternalPssmDataFree(d);
    return d;
}

_PSIInternalPssmData* _PSIInternalPssmDataFree(_PSIInternalPssmData* d)
{
    if (d) {
        Qmv_Int4MatrixFree(&d->score_rows);
        Qmv_Int4MatrixFree(&d->scaled_rows);
        Qmv_DenseMatrixFree(&d->target_freqs);
        free(d->column_pseudocounts);
        free(d);
    }
    return nullptr;
}

/// The multiplier of BLOSUM62's published ratios for `name`, or 0 for a
/// matrix whose ratios are not held.
static double s_RatiosMultiplier(const char* name)
{
    if (!name)
        return 0.0;
    static const struct { const char* name; double multiplier; } kBlosum62Names[] = {
        {"BLOSUM62", 1.0}, {"BLOSUM62_20", 1.0}, {"BLOSUM62_20A", 0.9666},
        {"BLOSUM62_20B", 0.9344}};
    double multiplier = 0.0;
    for (const auto& n : kBlosum62Names)
        if (strcasecmp(name, n.name) == 0)
            multiplier = n.multiplier;
    return multiplier;
}

// Returns null both for a matrix without ratios and for lack of memory, so callers cannot tell the
// two apart from the result alone. The caller frees the table.
_PSIMatrixFrequencyRatios* _PSIMatrixFrequencyRatiosNew(const char* name)
{
    // Only BLOSUM62's published ratios are held; other names have none.
    const double multiplier = s_RatiosMultiplier(name);
    if (multiplier == 0.0)
        return nullptr;
    _PSIMatrixFrequencyRatios* r =
        static_cast<_PSIMatrixFrequencyRatios*>(calloc(1, sizeof *r));
    if (!r)
        return nullptr;
    // The number of score units per bit: the fallback in the score conversion multiplies base-2
    // logarithms by it, so a ratio of 2 gives a score of 2 before scaling.
    r->bit_scale = 2;
    if (!(r->ratios = _PSIAllocate<double>(kPSIAlphabetSize, kPSIAlphabetSize)))
        return _PSIMatrixFrequencyRatiosFree(r);
    TovinPsiFillBlosum62Ratios(r->ratios, multiplier);
    return r;
}

_PSIMatrixFrequencyRatios* _PSIMatrixFrequencyRatiosFree(_PSIMatrixFrequencyRatios* r)
{
    if (r) {
        _PSIDeallocate(r->ratios, kPSIAlphabetSize);
        free(r);
    }
    return nullptr;
}

// Derives a pseudocount from how far the column departs from the background. A strongly conserved
// column has high relative entropy and gets a small pseudocount, so its own frequencies dominate.
// A column close to the background gets a large one.
static double s_EntropyPseudocount(const double* freqs, const double* background,
                                   double observations)
{
    // The observed frequencies are first smoothed with 5.5 background counts, so a column with few
    // observations is pulled towards the background. kTovinPsiOrder20 maps the 20 background
    // positions to residue codes in freqs.
    double a[20], total = 0.0;
    for (int k = 0; k < 20; ++k)
        total += (a[k] = observations * freqs[kTovinPsiOrder20[k]] + 5.5 * background[k]);
    double relative_entropy = 0.0;
    for (int k = 0; k < 20; ++k) {
        const double ak = total > 0.0 ? a[k] / total : 0.0;
        if (ak > kPosEpsilon && background[k] > 0.0)
            relative_entropy += ak * log(ak / background[k]);
    }
    // A relative entropy of 1 gives b = 0.0457 and a pseudocount of 500 * 0.0457 / 0.9543, about
    // 23.9. Below roughly 0.021, b reaches 0.9999 and the formula is abandoned before 1 - b gets
    // too close to zero.
    if (relative_entropy >= kPosEpsilon) {
        const double b = 0.0457 / pow(relative_entropy, 0.8);
        if (b < 0.9999)
            return 500.0 * b / (1.0 - b);
    }
    return kPseudoMax;
}

// Independent observations of a column from the distinct residues of its block.
static double s_Observations(const _PSISequenceWeights* w, const _PSIAlignedBlock* blocks,
                             uint32_t c, uint32_t len, const double* expected)
{
    // A column whose extents do not lie inside the query has no block to count, so it gets zero
    // observations.
    const SSeqRange& e = blocks->extents[c];
    if (!(e.left >= 0 && e.right < static_cast<int>(len)))
        return 0.0;
    // Half the block's columns, rounded up and at least one. Extents 0 to 4 span five columns and
    // give (4 - 0 + 2) / 2 = 3.
    const int v = std::max(1, (e.right - e.left + 2) / 2);
    int remaining = v;
    double sum = 0.0;
    // Walks the histogram from the highest count of distinct residues down, so the average covers
    // the most varied half of the block. With v = 3, one column in bin 6 and four in bin 4, it
    // takes 6 + 4 + 4 and averages 4.67.
    for (int bin = kPSIHistogramBins - 1; bin >= 0 && remaining > 0; --bin) {
        const int take = std::min<int>(remaining, w->distinct_histogram[c][bin]);
        sum += static_cast<double>(bin) * take;
        remaining -= take;
    }
    const double average = sum / v;
    // Observations may not exceed the number of participants less one, whatever the diversity
    // suggests.
    const double cap = w->participants[c] > 0 ? w->participants[c] - 1.0 : 0.0;
    // Inverts the expected-count table by linear interpolation. An average midway between
    // expected[4] and expected[5] gives 5 - 0.5 = 4.5. The divisor is positive because the
    // previous entry did not exceed the average while this one does.
    for (int n = 1; n < kMaxIndObservations; ++n)
        if (expected[n] > average) {
            const double obs = n - (expected[n] - average) / (expected[n] - expected[n - 1]);
            return std::max(0.0, std::min(obs, cap));
        }
    // The average is beyond the whole table, so its last index is used, still subject to the cap.
    return std::min(cap, kMaxIndObservations - 1.0);
}

// target(j) = (pseudo p(j) g(j) + obs f(j)) / (pseudo + obs), g(j) = sum r(j,k) f(k).
static int s_ColumnTargets(const double* f, uint8_t query_residue, double pseudo, double obs,
                           const double* probs, const TovinScoreBlk* sbp,
                           const _PSIMatrixFrequencyRatios* ratios, double* target)
{
    const uint32_t rows = kPSIAlphabetSize;
    for (uint32_t j = 0; j < rows; ++j) {
        // Columns where the query is X get all-zero targets, which the score conversion later
        // recognises as "nothing observed". Leaving here also keeps their zero pseudocount and
        // zero observations away from the denominator check below.
        if (query_residue == kPSIResidueX || probs[j] <= kPosEpsilon) {
            target[j] = 0.0;
            continue;
        }
        double g = 0.0;
        // Residue pairs that the score matrix marks with kScoreMin have no meaningful ratio and
        // are left out of the sum.
        for (uint32_t k = 0; k < rows; ++k)
            if (sbp->score_matrix->scores[j][k] != kScoreMin)
                g += ratios->ratios[j][k] * f[k];
        const double denominator = pseudo + obs;
        // A zero sum of weights would put NaN into every score of the column.
        if (!(denominator > 0.0))
            return PSIERR_UNKNOWN;
        target[j] = (pseudo * probs[j] * g + obs * f[j]) / denominator;
    }
    return PSI_SUCCESS;
}

// Works column by column: estimates the observations, chooses a pseudocount, then mixes both into
// target frequencies. The observations and pseudocounts are also stored, because the diagnostics
// need them later. It stops at the first bad column, leaving the later ones unfilled.
int _PSIComputeFreqRatios(const _PSIMsa* msa, _PSISequenceWeights* w, const TovinScoreBlk* sbp,
                          const _PSIAlignedBlock* blocks, int pseudo_count,
                          Boolean /*nsg_compatibility_mode*/, _PSIInternalPssmData* data)
{
    if (!msa || !w || !sbp || !blocks || !data || !sbp->score_matrix)
        return PSIERR_BADPARAM;
    const double* background = Tovin_GetMatrixBackgroundFreq(sbp->name);
    _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew(sbp->name);
    if (!background || !ratios) {
        _PSIMatrixFrequencyRatiosFree(ratios);
        return PSIERR_NOFREQRATIOS;
    }
    // expected[n] is the number of distinct residues to expect in n independent draws from the
    // background. With 20 equally likely residues it would be 1 for n = 1 and 20 - 20 * 0.95^2 =
    // 1.95 for n = 2. It rises towards 20, which s_Observations relies on.
    double expected[kMaxIndObservations];
    expected[0] = 0.0;
    for (int n = 1; n < kMaxIndObservations; ++n) {
        double e = 20.0;
        for (int k = 0; k < 20; ++k)
            e -= pow(1.0 - background[k], n);
        expected[n] = e;
    }
    const uint32_t len = msa->dimensions->query_length;
    int status = PSI_SUCCESS;
    for (uint32_t c = 0; c < len && status == PSI_SUCCESS; ++c) {
        const uint8_t q = msa->query[c];
        double obs = 0.0, pseudo = 0.0;
        if (q != kPSIResidueX) {
            obs = w->observations[c] = s_Observations(w, blocks, c, len, expected);
            // A pseudo_count of zero asks for the entropy-based value, and a nonzero one is used
            // for every column that is not X.
            pseudo = pseudo_count ? pseudo_count
                                  : s_EntropyPseudocount(w->column_weights[c], background, obs);
            // With observations at zero the pseudocount cancels out of the target formula, so the
            // column rests on the pseudocount term alone. Only the local obs changes: the weights
            // record keeps the estimate for the diagnostics.
            if (pseudo >= kPseudoMax) {
                pseudo = 30.0;
                obs = 0.0;
            }
        } else {
            w->observations[c] = 0.0;
        }
        data->column_pseudocounts[c] = pseudo;
        status = s_ColumnTargets(w->column_weights[c], q, pseudo, obs, w->background, sbp,
                                 ratios, data->target_freqs[c]);
    }
    _PSIMatrixFrequencyRatiosFree(ratios);
    return status;
}

// Checks everything the frequency step later reads without testing. A null msa is acceptable when
// there are no sequences, and unaligned cells may carry no data.
int _PSIValidateCdMSA(const PSICdMsa* cd, uint32_t alphabet_size)
{
    if (!cd || !cd->query || !cd->dimensions || (!cd->msa && cd->dimensions->num_seqs))
        return PSIERR_BADPARAM;
    const uint32_t len = cd->dimensions->query_length;
    for (uint32_t c = 0; c < len; ++c)
        if (cd->query[c] == kPSIGap)
            return PSIERR_GAPINQUERY;
    for (uint32_t s = 0; s < cd->dimensions->num_seqs; ++s) {
        if (!cd->msa[s])
            return PSIERR_BADPARAM;
        for (uint32_t c = 0; c < len; ++c) {
            const PSICdMsaCell& cell = cd->msa[s][c];
            if (!cell.aligned)
                continue;
            // The negated comparisons here and below are deliberate in effect: NaN fails them, so
            // a NaN observation count, frequency or sum is reported as a bad profile.
            if (!cell.data || !cell.data->weighted_freqs || alphabet_size == 0
                || !(cell.data->observations >= kPosEpsilon))
                return PSIERR_BADPROFILE;
            double sum = 0.0;
            for (uint32_t r = 0; r < alphabet_size; ++r) {
                const double f = cell.data->weighted_freqs[r];
                if (!(f >= 0.0))
                    return PSIERR_BADPROFILE;
                sum += f;
            }
            if (!(fabs(sum - 1.0) <= kPosEpsilon))
                return PSIERR_BADPROFILE;
        }
    }
    return PSI_SUCCESS;
}

int _PSIComputeFrequenciesFromCDs(const PSICdMsa* cd, const TovinScoreBlk* sbp,
                                  const ZEVOvezoOptions* options, _PSISequenceWeights* w)
{
    if (!cd || !sbp || !options || !w)
        return PSIERR_BADPARAM;
    const uint32_t len = cd->dimensions->query_length, asize = sbp->alphabet_size;
    double* sums = static_cast<double*>(calloc(asize, sizeof(double)));
    if (!sums)
        return PSIERR_OUTOFMEM;
    for (uint32_t c = 0; c < len; ++c) {
        std::fill(sums, sums + asize, 0.0);
        double total = 0.0;
        for (uint32_t s = 0; s < cd->dimensions->num_seqs; ++s) {
            const PSICdMsaCell& cell = cd->msa[s][c];
            if (!cell.aligned)
                continue;
            for (uint32_t r = 0; r < asize; ++r)
                sums[r] += cell.data->weighted_freqs[r] * cell.data->observations;
            total += cell.data->observations;
        }
        const uint8_t q = cd->query[c];
        // A query residue that no aligned domain shows is counted as one extra observation, so it
        // does not end with zero weight. With a total of 4 it gets 1 / 5, and the other residues
        // shrink to match.
        if (q != kPSIResidueX && q < asize && total > 0.0 && sums[q] == 0.0) {
            sums[q] = 1.0;
            total += 1.0;
        }
        // A column that no domain covers has a total of zero. Its weights are left as they were,
        // which avoids a division by zero, and it records zero observations.
        if (total > 0.0)
            for (uint32_t r = 0; r < asize; ++r)
                w->column_weights[c][r] = sums[r] / total;
        // The cap applies to the stored count only. The weights above were already divided by the
        // uncapped total, so they keep their proportions.
        w->observations[c] = std::min(total, static_cast<double>(kMaxIndObservations));
    }
    free(sums);
    return PSI_SUCCESS;
}

// Counterpart of _PSIComputeFreqRatios for domain profiles. Observations come ready from
// _PSIComputeFrequenciesFromCDs, which must run first. The pseudocounts are not stored, as the
// domain diagnostics do not read them.
int _PSIComputeFreqRatiosFromCDs(const PSICdMsa* cd, _PSISequenceWeights* w,
                                 const TovinScoreBlk* sbp, int pseudo_count,
                                 _PSIInternalPssmData* data)
{
    if (!cd || !w || !sbp || !data || pseudo_count < 0 || !sbp->score_matrix)
        return PSIERR_BADPARAM;
    const double* background = Tovin_GetMatrixBackgroundFreq(sbp->name);
    _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew(sbp->name);
    if (!background || !ratios) {
        _PSIMatrixFrequencyRatiosFree(ratios);
        return PSIERR_OUTOFMEM;
    }
    int status = PSI_SUCCESS;
    for (uint32_t c = 0; c < cd->dimensions->query_length && status == PSI_SUCCESS; ++c) {
        const uint8_t q = cd->query[c];
        double obs = 0.0, pseudo = 0.0;
        if (q != kPSIResidueX) {
            // One observation is taken off, and the floor at zero covers uncovered columns and
            // totals below one.
            obs = std::max(0.0, w->observations[c] - 1.0);
            pseudo = pseudo_count ? pseudo_count
                                  : s_EntropyPseudocount(w->column_weights[c], background, obs);
            if (pseudo >= kPseudoMax) {
                pseudo = 30.0;
                obs = 0.0;
            }
        }
        status = s_ColumnTargets(w->column_weights[c], q, pseudo, obs, w->background, sbp,
                                 ratios, data->target_freqs[c]);
    }
    _PSIMatrixFrequencyRatiosFree(ratios);
    return status;
}

// Rounds a score at scale 200, kept far inside the int range.
static int s_ScaledScore(double x)
{
    return _PSIClampedNint(x);
}

// Two doubles side by side; plain scalar code where the target has no such
// registers.  Each lane does exactly the scalar division.
typedef double TPsiDoubles __attribute__((vector_size(16)));

void _PSIDivideEach(double* out, const double* num, const double* den, int n)
{
    // With n = 5 the pairs 0-1 and 2-3 are divided here and element 4 by the scalar loop. Copying
    // with memcpy lets the arrays start at any double, without the 16-byte alignment that the
    // vector type would otherwise demand.
    int j = 0;
    for (; j + 2 <= n; j += 2) {
        TPsiDoubles a, b;
        memcpy(&a, num + j, sizeof a);
        memcpy(&b, den + j, sizeof b);
        const TPsiDoubles q = a / b;
        memcpy(out + j, &q, sizeof q);
    }
    for (; j < n; ++j)
        out[j] = num[j] / den[j];
}

// Scores each cell as log(target / background) / lambda, at the scale kPSIScaleFactor. With lambda
// 0.3466 a quotient of 2 scores 2 before scaling. Ordinary cells get only their scaled score here,
// so score_rows is incomplete until a scaling step has run. The optional logs and quotients
// receive the intermediate values by column.
int _PSIConvertFreqRatiosToPSSM(_PSIInternalPssmData* data, const uint8_t* query,
                                const TovinScoreBlk* sbp, const double* std_probs, double** logs,
                                double** quotients)
{
    if (!data || !query || !sbp || !std_probs || !sbp->score_matrix || !sbp->karlin_ideal)
        return PSIERR_BADPARAM;
    const double lambda = sbp->karlin_ideal->lambda;
    if (!(lambda > 0.0))
        return PSIERR_BADPARAM;
    int** matrix = sbp->score_matrix->scores;
    _PSIMatrixFrequencyRatios* ratios = nullptr;
    int status = PSI_SUCCESS;
    const int n = static_cast<int>(data->num_rows);
    // A column's quotients are taken a row of them at a time, the divisions
    // two at once; each is the scalar loop's double.
    std::vector<double> quotient;
    // Per letter: a probability large enough to divide by, and whether the
    // letter is one (X or stop) that may take the matrix's score instead.
    std::vector<uint8_t> usable, special;
    try {
        quotient.resize(n);
        usable.resize(n);
        special.resize(n);
    } catch (const std::bad_alloc&) {
        return PSIERR_OUTOFMEM;
    }
    // These flags depend only on the letter, so they are worked out once instead of again in each
    // column.
    for (int j = 0; j < n; ++j) {
        usable[j] = std_probs[j] > kPosEpsilon;
        special[j] = j == kPSIResidueX || j == kPSIStop;
    }
    for (uint32_t c = 0; c < data->num_columns; ++c) {
        const uint8_t q = query[c];
        const int* matrix_row = matrix[q];
        // Matrix scores stand in for X and stop only if the query residue's row has a real score
        // against X.
        const bool special_from_matrix = matrix_row[kPSIResidueX] != kScoreMin;
        int* scaled_row = data->scaled_rows[c];
        int* score_row = data->score_rows[c];
        double* log_row = logs ? logs[c] : nullptr;
        // Divided straight into the caller's row when it wants them: the
        // loop below only reads them.
        double* quotient_row = quotients ? quotients[c] : quotient.data();
        // Letters with a zero background yield infinity or NaN here. That does no harm to the
        // scores because the loop checks usable before it looks at the quotient.
        _PSIDivideEach(quotient_row, data->target_freqs[c], std_probs, n);
        bool all_zero = true;
        for (int j = 0; j < n; ++j) {
            const bool observed = usable[j] && quotient_row[j] != 0.0;
            // Updated before the special case below, so X and stop also count as evidence when
            // their quotients are usable and nonzero.
            all_zero = all_zero && !observed;
            if (special[j] && special_from_matrix) {
                scaled_row[j] = matrix_row[j] * kPSIScaleFactor;
                score_row[j] = matrix_row[j];
            } else if (observed) {
                const double l = log(quotient_row[j]);
                // Logarithms are stored for cells scored this way only. The other cells of the
                // caller's row are left untouched.
                if (log_row)
                    log_row[j] = l;
                scaled_row[j] = s_ScaledScore(l / lambda * kPSIScaleFactor);
            } else {
                scaled_row[j] = kScoreMin;
            }
        }
        if (!all_zero)
            continue;
        // Nothing observed: the column is the matrix's row of the query residue.
        if (!ratios && !(ratios = _PSIMatrixFrequencyRatiosNew(sbp->name))) {
            status = PSIERR_NOFREQRATIOS;
            break;
        }
        // Replaces the whole row, including any X and stop scores set above. Scaled scores come
        // from the ratios instead of the rounded matrix scores, which keeps their finer
        // resolution. A ratio of 2 with two units per bit gives 2 * kPSIScaleFactor.
        for (uint32_t j = 0; j < data->num_rows; ++j) {
            data->score_rows[c][j] = matrix[q][j];
            const double r = ratios->ratios[q][j];
            data->scaled_rows[c][j] =
                r != 0.0 ? s_ScaledScore(log(r) * ratios->bit_scale * kPSIScaleFactor / M_LN2)
                         : kScoreMin;
        }
    }
    _PSIMatrixFrequencyRatiosFree(ratios);
    return status;
}

// Hands the converted rows to the composition scaling code through a search-items record, which
// only borrows the pointers. It expects _PSIConvertFreqRatiosToPSSM to have filled scaled_rows.
// The integer scores are replaced only on success, and the scaling's own status is returned
// otherwise.
int _OMBRAXScaleMatrix(const uint8_t* query, _PSIInternalPssmData* data, TovinScoreBlk* sbp,
                       double scaling_factor, bool with_k)
{
    if (!query || !data || !sbp)
        return PSIERR_BADPARAM;
    // The scaling reads no ratio table, only needs the matrix to have one;
    // its work rows, written whole before they are read, are the thread's
    // from one profile to the next.
    if (s_RatiosMultiplier(sbp->name) == 0.0)
        return PSIERR_NOFREQRATIOS;
    const uint32_t n = data->num_columns;
    static thread_local std::vector<int> work_cells;
    static thread_local std::vector<int*> work_rows;
    try {
        const size_t cells = size_t(n) * kPSIAlphabetSize;
        // The buffer grows but never shrinks, so a shorter profile reuses it as it is. Growing may
        // move the cells and leave the old row pointers dangling, so they are cleared and the next
        // block rebuilds them.
        if (work_cells.size() < cells) {
            work_cells.resize(cells);
            work_rows.clear();
        }
        if (work_rows.size() < n) {
            work_rows.resize(n);
            for (uint32_t c = 0; c < n; ++c)
                work_rows[c] = work_cells.data() + size_t(c) * kPSIAlphabetSize;
        }
    } catch (const std::bad_alloc&) {
        return PSIERR_OUTOFMEM;
    }
    // Value-initialised so that fields not set below are zero or null.
    Kappa_posSearchItems pos{};
    pos.scaled_matrix = work_rows.data();
    pos.private_matrix = data->scaled_rows;
    pos.column_freqs = data->target_freqs;
    pos.num_positions = static_cast<int32_t>(n);
    Kappa_compactSearchItems* compact =
        Kappa_compactSearchItemsNew(query, static_cast<int32_t>(n), sbp);
    int status = PSIERR_OUTOFMEM;
    if (compact) {
        status = Kappa_ombraxScaling(&pos, compact, true, sbp, scaling_factor, with_k);
        if (status == 0)
            _PSICopyMatrix_int(data->score_rows, data->scaled_rows, n, data->num_rows);
    }
    Kappa_compactSearchItemsFree(compact);
    return status;
}

// Gives each column's relative entropy in bits, the sum of t * log2(t / p). A column fixed on one
// residue with background 0.05 has log2(20), about 4.32 bits. The caller frees the array, and null
// means a missing argument or no memory.
double* _PSICalculateInformationContentFromFreqRatios(double** target_freqs,
                                                      const double* std_probs, uint32_t ncols,
                                                      uint32_t nrows)
{
    if (!target_freqs || !std_probs)
        return nullptr;
    double* out = static_cast<double*>(calloc(ncols ? ncols : 1, sizeof(double)));
    if (!out)
        return nullptr;
    for (uint32_t c = 0; c < ncols; ++c)
        for (uint32_t j = 0; j < nrows; ++j) {
            if (std_probs[j] <= kPosEpsilon)
                continue;
            const double t = target_freqs[c][j], q = t / std_probs[j];
            // Tiny quotients are skipped, which keeps the logarithm away from zero. Their terms
            // would contribute almost nothing.
            if (q > kPosEpsilon)
                out[c] += t * log(q) / M_LN2;
        }
    return out;
}

// Does the same for a plain score matrix by recovering the frequencies implied by its scores: with
// x = lambda * score the target is p * exp(x), and x / ln 2 is its log ratio in bits. Lambda must
// therefore belong to this matrix's scale.
double* _PSICalculateInformationContentFromScoreMatrix(int** score_matrix,
                                                       const double* std_probs,
                                                       const uint8_t* query,
                                                       uint32_t query_length,
                                                       uint32_t alphabet_size, double lambda)
{
    if (!score_matrix || !std_probs || !query)
        return nullptr;
    double* out = static_cast<double*>(calloc(query_length ? query_length : 1, sizeof(double)));
    if (!out)
        return nullptr;
    for (uint32_t c = 0; c < query_length; ++c)
        for (uint32_t j = 0; j < alphabet_size; ++j) {
            if (std_probs[j] <= kPosEpsilon)
                continue;
            const double x = lambda * score_matrix[query[c]][j];
            out[c] += std_probs[j] * exp(x) * x / M_LN2;
        }
    return out;
}

// A null sequence counts as length zero.
uint32_t _PSISequenceLengthWithoutX(const uint8_t* sequence, uint32_t length)
{
    uint32_t n = 0;
    for (uint32_t i = 0; sequence && i < length; ++i)
        n += sequence[i] != kPSIResidueX ? 1 : 0;
    return n;
}

// Saves the fields that both kinds of run can supply. Null pointers in d mark what was not
// requested. The one way to fail is the temporary array for the information content.
static bool s_SaveCommon(const _PSISequenceWeights* w, const _PSIInternalPssmData* data,
                         PSIDiagnosticsResponse* d)
{
    const uint32_t len = d->query_length, asize = d->alphabet_size;
    if (d->information_content) {
        double* ic = _PSICalculateInformationContentFromFreqRatios(data->target_freqs,
                                                                   w->background, len, asize);
        if (!ic)
            return false;
        memcpy(d->information_content, ic, len * sizeof(double));
        free(ic);
    }
    for (uint32_t c = 0; c < len; ++c) {
        for (uint32_t r = 0; r < asize; ++r) {
            if (d->weighted_residue_freqs)
                d->weighted_residue_freqs[c][r] = w->column_weights[c][r];
            if (d->frequency_ratios)
                d->frequency_ratios[c][r] = data->target_freqs[c][r];
        }
        if (d->independent_observations)
            d->independent_observations[c] = w->observations[c];
    }
    return true;
}

int _PSISaveDiagnostics(const _PSIMsa* msa, const _PSIAlignedBlock* blocks,
                        const _PSISequenceWeights* w, const _PSIInternalPssmData* data,
                        PSIDiagnosticsResponse* d)
{
    if (!msa || !blocks || !w || !data || !d)
        return PSIERR_BADPARAM;
    // The response must have been made for this query length, as its columns are indexed alongside
    // those of the alignment. The alphabet is limited because the residue loops index tables of
    // kPSIAlphabetSize entries.
    if (d->query_length != msa->dimensions->query_length || d->alphabet_size > kPSIAlphabetSize)
        return PSIERR_BADPARAM;
    if (!s_SaveCommon(w, data, d))
        return PSIERR_OUTOFMEM;
    for (uint32_t c = 0; c < d->query_length; ++c) {
        if (d->residue_freqs)
            for (uint32_t r = 0; r < d->alphabet_size && r < msa->alphabet_size; ++r)
                d->residue_freqs[c][r] = msa->residue_counts[c][r];
        if (d->gapless_column_weights) {
            double v = 0.0;
            // The ratio stays zero for columns with fewer than two matching sequences, an X query,
            // an empty block or no pseudocount. The last two tests also guard the divisions.
            if (msa->num_matching_seqs[c] >= 2 && msa->query[c] != kPSIResidueX
                && blocks->sizes[c] > 0 && data->column_pseudocounts[c] > 0.0)
                v = (w->column_sigma[c] / blocks->sizes[c] - 1.0) * w->gapless_weights[c]
                    / data->column_pseudocounts[c];
            d->gapless_column_weights[c] = v;
        }
        if (d->sigma)
            d->sigma[c] = w->column_sigma[c];
        if (d->interval_sizes)
            d->interval_sizes[c] = blocks->sizes[c];
        if (d->num_matching_seqs)
            d->num_matching_seqs[c] = msa->num_matching_seqs[c];
    }
    return PSI_SUCCESS;
}

// Domain profiles have no residue counts, blocks or sigma to report, so only the common fields are
// written. Others that were requested stay as they were allocated.
int _PSISaveCDDiagnostics(const PSICdMsa* cd, const _PSISequenceWeights* w,
                          const _PSIInternalPssmData* data, PSIDiagnosticsResponse* d)
{
    if (!cd || !w || !data || !d)
        return PSIERR_BADPARAM;
    if (d->query_length != cd->dimensions->query_length || d->alphabet_size > kPSIAlphabetSize)
        return PSIERR_BADPARAM;
    return s_SaveCommon(w, data, d) ? PSI_SUCCESS : PSIERR_OUTOFMEM;
}

}  // namespace vorn
