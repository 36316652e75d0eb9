/*
 * Fits a score matrix to the composition of a sequence pair. Tovin_AdjustScores is the way in: it
 * can derive a composition p-value, then either optimises the matrix or scales the old one through
 * Tovin_CompositionBasedStats. Scaling finds the lambda of the start matrix under the given
 * compositions and rebuilds the scores from frequency ratios at a corrected lambda. For
 * position-based matrices, logarithms, score range and bins prepared once in Tovin_MatrixInfo save
 * work per subject, and rows can wait until they are asked for. Vector and scalar paths must give
 * the same scores.
 */
#include <algo/tovin/composition/composition_adjust.hpp>
#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/compo_pvalues.hpp>
#include <algo/tovin/composition/matrix_adjust.hpp>
#include <util/tables/score_matrices.hpp>

#include "compo_internal.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vorn {

// Codes of the 28-letter alphabet that get treatment of their own. J is the last code, so it
// exists only in a matrix of the full 28 letters.
enum { kBCode = 2, kCCode = 3, kZCode = 23, kUCode = 24, kOCode = 26, kJCode = 27 };

// Position of each code in the order ARNDCQEGHILKMFPSTWYV, or -1 for codes outside the 20 standard
// residues. Code 3, which is C, maps to 4. U has -1 here, so code that wants it counted must name
// it.
static const int kTrueIndex[kTovinCompoAlphsize] = {
    -1, 0, -1, 4, 3, 6, 13, 7, 8, 9, 11, 10, 12, 2,
    14, 5, 1, 15, 16, 19, 17, -1, 18, -1, -1, -1, -1, -1};

// The standard residues in the order in which every loop takes them.
static const int kTrueCodes[kTovinCompoTrueAlphsize] = {
    1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22};

// Relative entropy fixed for the adjustment reached from the dispatcher.
static const double kFixedReUserSpecified = 0.44;
// The missing score as a double, which s_RoundScore turns back into the same integer.
static const double kScoreMinD = kTovinCompoScoreMin;
// Lambda used for the composition p-value when its computation fails.
static const double kLambdaNotConverged = 0.034;

int Tovin_TrueAaIndex(int code)
{
    return code >= 0 && code < kTovinCompoAlphsize ? kTrueIndex[code] : -1;
}

static bool s_IsTrueAa(int code) { return Tovin_TrueAaIndex(code) >= 0; }

// Copies without normalising again. The index table reaches each of the 20 places once, so the
// target needs no clearing.
void Tovin_GatherTrueAaProbs(double* probs20, const double* probs28)
{
    for (int c = 0; c < kTovinCompoAlphsize; ++c)
        if (kTrueIndex[c] >= 0)
            probs20[kTrueIndex[c]] = probs28[c];
}

// Probabilities cover the standard residues, with U counted as C; X, B, Z and the other codes are
// left out of the total as well. For A, C, X, U the total is 3, A gets 1/3 and C gets 2/3. Without
// any counted residue the probabilities stay zero and nothing is divided.
void Tovin_ReadAaComposition(Tovin_AaComposition* composition, int alphsize,
                             const uint8_t* sequence, int length)
{
    double* prob = composition->prob;
    // Every residue counted, the standard ones (and U) kept: the counts'
    // doubles are the sums of ones the probabilities start from.
    int counts[256] = {};
    for (int i = 0; i < length; ++i)
        ++counts[sequence[i]];
    int count = 0;
    for (int c = 0; c < alphsize; ++c) {
        const int n = c < 256 && (s_IsTrueAa(c) || c == kUCode) ? counts[c] : 0;
        prob[c] = n;
        count += n;
    }
    composition->num_true_aa = count;
    // Comes after the total is taken, so U is in num_true_aa, and before the division, so that C's
    // probability includes it.
    if (alphsize > kUCode) {
        prob[kCCode] += prob[kUCode];
        prob[kUCode] = 0.0;
    }
    if (count > 0)
        for (int c = 0; c < alphsize; ++c)
            prob[c] /= count;
}

// Widens an aligned range to the nearest stop codes on both sides, or to the sequence ends, but
// keeps 20 residues clear of a stop. With a stop at 100, a start of 200 gives left = 121, while a
// start of 110 stays at 110. With a stop at 300, a finish of 250 gives right = 280. The right end
// is exclusive, hence 20 there and 21 on the left. The range never becomes smaller than the one
// given.
void Tovin_GetCompositionRange(int* left, int* right, const uint8_t* data, int length,
                               int start, int finish)
{
    if (start <= 0) {
        *left = start;
    } else {
        int s = start - 1;
        while (s >= 0 && data[s] != kTovinCompoStopCode)
            --s;
        *left = s >= 0 ? (s + 21 < start ? s + 21 : start) : 0;
    }
    if (finish >= length) {
        *right = finish;
    } else {
        int s = finish;
        while (s < length && data[s] != kTovinCompoStopCode)
            ++s;
        *right = s < length ? (s - 20 > finish ? s - 20 : finish) : length;
    }
}

// In place: each ratio becomes ln(ratio) / lambda, so a ratio of 2 at lambda 0.3 scores about
// 2.31. A zero ratio gets the missing score, since its logarithm would be minus infinity.
void Tovin_FreqRatioToScore(double** matrix, int rows, int cols, double lambda)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            matrix[i][j] = matrix[i][j] == 0.0 ? kScoreMinD : std::log(matrix[i][j]) / lambda;
}

// In place: divides joint probabilities by the product of the two letters' own. Rows and columns
// with zero probability keep their values, which avoids dividing by zero.
void Tovin_CalcFreqRatios(double** ratios, int alphsize, const double* row_prob,
                          const double* col_prob)
{
    for (int i = 0; i < alphsize; ++i)
        if (row_prob[i] > 0.0)
            for (int j = 0; j < alphsize; ++j)
                if (col_prob[j] > 0.0)
                    ratios[i][j] /= row_prob[i] * col_prob[j];
}

static int32_t s_RoundScore(double v)
{
    // Has to be the first test: NaN fails both range comparisons and would reach the cast, whose
    // result is undefined for it.
    if (std::isnan(v))
        return kTovinCompoScoreMin;
    if (v < -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    // Halves away from zero, as std::round, without its library call: the
    // rest after truncation is exact.
    const int32_t t = static_cast<int32_t>(v);
    // 2.5 truncates to 2 with a rest of 0.5 and becomes 3; -2.5 becomes -3; -2.4 has a rest of
    // -0.4 and stays -2.
    const double rest = v - static_cast<double>(t);
    return t + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0);
}

// Two doubles side by side; plain scalar code where the target has no such
// registers.  Each lane does exactly the scalar operations.
typedef double TCompoDoubles __attribute__((vector_size(16)));
// Comparing two TCompoDoubles gives this type, a 64-bit mask per lane.
typedef int64_t TCompoMasks __attribute__((vector_size(16)));
// Half the width of the others, since two doubles convert to two 32-bit integers.
typedef int32_t TCompoInts __attribute__((vector_size(8)));

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Says only that the AVX2 functions are compiled. They carry their own target attribute, so calls
// from ordinary code must first ask s_CompoHasAvx2.
#define TOVIN_COMPO_AVX2 1
// The first cells of s_RoundRow four at a time, where all four truncate to
// an int; returns how many it made.  The step of one is added in doubles,
// exactly, to the truncation made a double again: the scalar sum.
__attribute__((target("avx2"))) static int s_RoundRowAvx2(int32_t* out, const double* in, int n)
{
    const __m256d low = _mm256_set1_pd(-2147483648.0), high = _mm256_set1_pd(2147483647.0);
    const __m256d half = _mm256_set1_pd(0.5), minus_half = _mm256_set1_pd(-0.5);
    const __m256d one = _mm256_set1_pd(1.0);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m256d v = _mm256_loadu_pd(in + j);
        // Ordered comparisons: false for NaN.
        const __m256d inside =
            _mm256_and_pd(_mm256_cmp_pd(v, low, _CMP_GE_OQ), _mm256_cmp_pd(v, high, _CMP_LT_OQ));
        // One cell outside the range, or NaN, sends all four through the scalar function. The loop
        // then goes on, so the returned count still covers an unbroken run of cells.
        if (_mm256_movemask_pd(inside) != 0xF) {
            for (int k = j; k < j + 4; ++k)
                out[k] = s_RoundScore(in[k]);
            continue;
        }
        const __m256d t = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v));
        const __m256d rest = _mm256_sub_pd(v, t);
        const __m256d up = _mm256_and_pd(_mm256_cmp_pd(rest, half, _CMP_GE_OQ), one);
        const __m256d down = _mm256_and_pd(_mm256_cmp_pd(rest, minus_half, _CMP_LE_OQ), one);
        // Cannot leave the range of an int: a value below 2147483647 truncates to at most
        // 2147483646 before one is added, and at -2147483648 the rest is zero, so nothing is taken
        // off.
        const __m128i rounded = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(t, up), down));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), rounded);
    }
    return j;
}

static bool s_CompoHasAvx2()
{
    // The processor is asked once, on the first call; the language makes this initialisation safe
    // between threads.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// out[j] = s_RoundScore(in[j]), four or two at a time where they truncate to
// an int: the same truncation, rest and step as the scalar rounding.
static void s_RoundRow(int32_t* out, const double* in, int n)
{
    const TCompoDoubles low = {-2147483648.0, -2147483648.0};
    const TCompoDoubles high = {2147483647.0, 2147483647.0};
    const TCompoDoubles half = {0.5, 0.5}, minus_half = {-0.5, -0.5};
    int j = 0;
#ifdef TOVIN_COMPO_AVX2
    // The wide part stops at a multiple of four and the loops below finish the row. For 27 cells
    // that is 24 here, a pair, and one scalar cell.
    if (s_CompoHasAvx2())
        j = s_RoundRowAvx2(out, in, n);
#endif
    for (; j + 2 <= n; j += 2) {
        TCompoDoubles v;
        memcpy(&v, in + j, sizeof v);
        const TCompoMasks inside = (v >= low) & (v < high);  // false for NaN
        if (!(inside[0] & inside[1])) {
            out[j] = s_RoundScore(in[j]);
            out[j + 1] = s_RoundScore(in[j + 1]);
            continue;
        }
        const TCompoInts t = __builtin_convertvector(v, TCompoInts);
        const TCompoDoubles rest = v - __builtin_convertvector(t, TCompoDoubles);
        // The masks are -1 where true.
        const TCompoMasks r =
            __builtin_convertvector(t, TCompoMasks) - (rest >= half) + (rest <= minus_half);
        // Subtracting a true mask of -1 adds one and adding it takes one off, so the sum above
        // holds the rounded value in 64 bits before it is narrowed.
        const TCompoInts rounded = __builtin_convertvector(r, TCompoInts);
        memcpy(out + j, &rounded, sizeof rounded);
    }
    for (; j < n; ++j)
        out[j] = s_RoundScore(in[j]);
}

void s_RoundScores(int32_t** matrix, int rows, int cols, double** doubles)
{
    for (int i = 0; i < rows; ++i)
        s_RoundRow(matrix[i], doubles[i], cols);
}

// Converts one row at a time in a scratch copy, so freq_ratios keeps its values. Returns -1, with
// the matrix untouched, if the scratch row cannot be allocated.
int Tovin_Int4MatrixFromFreq(int32_t** matrix, int alphsize, double** freq_ratios,
                             double lambda)
{
    double** row = Qmv_DenseMatrixNew(1, alphsize);
    if (!row)
        return -1;
    for (int i = 0; i < alphsize; ++i) {
        memcpy(row[0], freq_ratios[i], sizeof(double) * alphsize);
        Tovin_FreqRatioToScore(row, 1, alphsize, lambda);
        for (int j = 0; j < alphsize; ++j)
            matrix[i][j] = s_RoundScore(row[0][j]);
    }
    Qmv_DenseMatrixFree(&row);
    return 0;
}

// The start arrays get one row more than `rows`, filled with the missing score. Logarithms, score
// range and bins are not prepared here; later calls add them. Null is returned for bad sizes and
// when memory runs out.
Tovin_MatrixInfo* Tovin_MatrixInfoNew(int rows, int cols, int position_based)
{
    if (rows < 0 || cols <= 0)
        return nullptr;
    // Zeroed memory matters: the pointers not yet set are null, so Tovin_MatrixInfoFree can clean
    // up a half-built object.
    Tovin_MatrixInfo* info = static_cast<Tovin_MatrixInfo*>(calloc(1, sizeof(Tovin_MatrixInfo)));
    if (!info)
        return nullptr;
    info->rows = rows;
    info->cols = cols;
    info->position_based = position_based;
    info->start_matrix = Qmv_Int4MatrixNew(rows + 1, cols);
    info->start_freq_ratios = Qmv_DenseMatrixNew(rows + 1, cols);
    if (!info->start_matrix || !info->start_freq_ratios) {
        Tovin_MatrixInfoFree(&info);
        return nullptr;
    }
    for (int j = 0; j < cols; ++j) {
        info->start_matrix[rows][j] = kTovinCompoScoreMin;
        info->start_freq_ratios[rows][j] = kScoreMinD;
    }
    return info;
}

// Accepts null and clears the caller's pointer. The matrix name goes to free(), so it must come
// from the malloc family. The bins, lane arrays and deferred rows that the object points to are
// not released here and remain their owner's business.
void Tovin_MatrixInfoFree(Tovin_MatrixInfo** info)
{
    if (!info || !*info)
        return;
    free((*info)->matrix_name);
    Qmv_Int4MatrixFree(&(*info)->start_matrix);
    Qmv_DenseMatrixFree(&(*info)->start_freq_ratios);
    Qmv_DenseMatrixFree(&(*info)->start_log_ratios);
    free(*info);
    *info = nullptr;
}

// Stores the logarithms of the start ratios, so that a later change of lambda costs a division per
// cell instead of a logarithm. A second call reuses the memory and refreshes the values, which is
// needed whenever the ratios change. A zero ratio is stored as 0.0, which is also the logarithm of
// 1, so readers must consult the ratio itself, as Tovin_LogsOverLambda does.
int Tovin_MatrixInfoKeepLogRatios(Tovin_MatrixInfo* info)
{
    if (!info->start_log_ratios
        && !(info->start_log_ratios = Qmv_DenseMatrixNew(info->rows, info->cols)))
        return -1;
    for (int i = 0; i < info->rows; ++i) {
        const double* r = info->start_freq_ratios[i];
        double* l = info->start_log_ratios[i];
        for (int j = 0; j < info->cols; ++j)
            l[j] = r[j] == 0.0 ? 0.0 : std::log(r[j]);
    }
    return 0;
}

// Mean over the standard residues of values[j * stride], never above -1.
// The standard residues are taken in ascending code order.
static double s_ExpectedScore(const double* values, int alphsize, int stride,
                              const double* probs)
{
    double s = 0.0;
    // The order is part of the result, because floating-point sums depend on it; the unrolled sums
    // for profile rows follow the same order.
    for (int j : kTrueCodes)
        if (j < alphsize)
            s += values[static_cast<size_t>(j) * stride] * probs[j];
    // A mean of -0.6 becomes -1 and one of -1.3 stays, so X cannot score better than -1.
    return s < -1.0 ? s : -1.0;
}

void s_FillAmbiguityScores(double** scores, int alphsize, const double* row_prob,
                           const double* col_prob)
{
    const int X = kTovinCompoXCode;
    // Columns are walked by this distance from row 0, which works only if the rows lie evenly
    // spaced in one block, as Qmv_DenseMatrixNew makes them.
    const int stride = static_cast<int>(scores[1] - scores[0]);
    double sum = 0.0;
    for (int i : kTrueCodes) {
        if (i >= alphsize)
            continue;
        double s = 0.0;
        for (int j : kTrueCodes)
            if (j < alphsize)
                s += scores[i][j] * col_prob[j];
        scores[i][X] = s < -1.0 ? s : -1.0;
        scores[X][i] = s_ExpectedScore(&scores[0][i], alphsize, stride, row_prob);
        // Takes the row's mean before the limit of -1, so the X against X entry is limited only
        // once, after the whole sum.
        sum += s * row_prob[i];
    }
    scores[X][X] = alphsize > 0 && sum < -1.0 ? sum : -1.0;
    const int ambiguous[3] = {kBCode, kZCode, kJCode};
    // Only the entries of these letters against X are computed; their scores against the other
    // letters stay as they are. Without 28 letters there is no J row to touch.
    for (int k = 0; k < (alphsize == 28 ? 3 : 2); ++k) {
        int r = ambiguous[k];
        scores[r][X] = s_ExpectedScore(scores[r], alphsize, 1, col_prob);
        scores[X][r] = s_ExpectedScore(&scores[0][r], alphsize, stride, row_prob);
    }
    // Comes after the X entries are done, so U's copy of C includes them. Copying the row first
    // and the column second gives U against U the score of C against C.
    memcpy(scores[kUCode], scores[kCCode], sizeof(double) * alphsize);
    for (int i = 0; i < alphsize; ++i)
        scores[i][kUCode] = scores[i][kCCode];
    // O takes X's finished row and column. The test keeps smaller matrices, which have no code 26,
    // from being written past their end.
    if (alphsize > 26) {
        memcpy(scores[kOCode], scores[X], sizeof(double) * alphsize);
        for (int i = 0; i < alphsize; ++i)
            scores[i][kOCode] = scores[i][X];
    }
}

// Both ends start at 0, so the range includes 0 even for a matrix of one sign. The missing score
// is kept out of the minimum: scores of -4, 11 and missing give -4 to 11. Otherwise the range, and
// the storage sized from it, would be enormous.
static void s_ScoreRange(int* min_out, int* max_out, int32_t** matrix, int rows)
{
    int lo = 0, hi = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j : kTrueCodes) {
            int v = matrix[i][j];
            if (v < lo && v >= kTovinCompoScoreMin + 1)
                lo = v;
            if (v > hi)
                hi = v;
        }
    }
    *min_out = lo;
    *max_out = hi;
}

// Saves scanning the matrix for each subject. It must be called again after start_matrix changes,
// and before the bins and lanes are made, since they number scores from this minimum.
void Tovin_MatrixInfoKeepScoreRange(Tovin_MatrixInfo* info)
{
    s_ScoreRange(&info->start_low, &info->start_high, info->start_matrix,
                 info->position_based ? info->rows : info->cols);
    info->start_range_kept = 1;
}

// Turns each standard-residue cell of a position-based start matrix into a bin number, 20 per row.
// With a range of -4 to 11, score -4 gets bin 0, score 11 gets bin 15, and anything below the
// range gets bin 16. `bins` must have room for rows * 20 entries. Returns false, writing nothing,
// when the matrix is not position-based or its range is not kept.
bool Tovin_MakeStartBins(const Tovin_MatrixInfo* info, uint16_t* bins)
{
    const int lo = info->start_low, hi = info->start_high;
    // The last condition makes each number, including the one for scores below the range, fit into
    // 16 bits.
    if (!info->position_based || !info->start_range_kept || hi - lo + 1 >= UINT16_MAX)
        return false;
    const uint16_t below = static_cast<uint16_t>(hi - lo + 1);
    for (int i = 0; i < info->rows; ++i)
        for (int k = 0; k < kTovinCompoTrueAlphsize; ++k) {
            const int v = info->start_matrix[i][kTrueCodes[k]];
            *bins++ = v >= lo ? static_cast<uint16_t>(v - lo) : below;
        }
    return true;
}

// The number of bins divided by the lanes, rounded up. At four lanes, 16 bins make (15 + 4) / 4 =
// 4 groups and 17 bins make 5.
int Tovin_StartLaneGroups(const Tovin_MatrixInfo* info)
{
    return (info->start_high - info->start_low + kTovinStartLanes) / kTovinStartLanes;
}

// Rearranges the bins so that several can be summed side by side. Each group has one bin per lane,
// and its letters are interleaved, one from each bin per step. In `groups` it takes the bin
// numbers followed by its number of steps. Putting bins of similar length together keeps the
// padding short. It needs the bins of Tovin_MakeStartBins and the same kept score range.
void Tovin_MakeStartBinLanes(const Tovin_MatrixInfo* info, const uint16_t* bins,
                             std::vector<uint8_t>* lane_letters, std::vector<int32_t>* groups)
{
    const int32_t n_bins = info->start_high - info->start_low + 1;
    const size_t cells = size_t(info->rows) * kTovinCompoTrueAlphsize;
    // Bin n_bins holds the scores below the range.
    std::vector<int32_t> length(size_t(n_bins) + 1, 0);
    for (size_t c = 0; c < cells; ++c)
        ++length[bins[c]];
    const int32_t longest = *std::max_element(length.begin(), length.begin() + n_bins);
    // Longest first, ties in bin order: counted out by length.
    std::vector<int32_t> from(size_t(longest) + 2, 0);
    // A counting sort: bins are tallied by how much shorter they are than the longest, one place
    // up, so the running sums give the first position for each length. Lengths 1, 3, 3 give the
    // order 1, 2, 0.
    for (int32_t b = 0; b < n_bins; ++b)
        ++from[longest - length[b] + 1];
    for (int32_t l = 1; l <= longest + 1; ++l)
        from[l] += from[l - 1];
    std::vector<int32_t> order(n_bins);
    for (int32_t b = 0; b < n_bins; ++b)
        order[from[longest - length[b]]++] = b;

    const int n_groups = Tovin_StartLaneGroups(info);
    groups->assign(size_t(n_groups) * (kTovinStartLanes + 1), 0);
    // Each bin's next place among the letters, kTovinStartLanes apart.
    std::vector<size_t> at(size_t(n_bins) + 1, 0);
    size_t placed = 0;
    for (int g = 0; g < n_groups; ++g) {
        int32_t* group = groups->data() + size_t(g) * (kTovinStartLanes + 1);
        for (int j = 0; j < kTovinStartLanes; ++j) {
            const int32_t k = g * kTovinStartLanes + j;
            // Lanes left over in the last group name the extra bin past the range. It gets no
            // letters below, so its sums consist of padding and come out zero.
            group[j] = k < n_bins ? order[k] : n_bins;
            at[group[j]] = placed + j;
        }
        // The group's first bin is its longest.
        group[kTovinStartLanes] = length[group[0]];
        placed += size_t(group[kTovinStartLanes]) * kTovinStartLanes;
    }
    // Everything starts as padding, letter 20, for which the share table holds zero. Bins shorter
    // than their group keep it in the steps they do not fill.
    lane_letters->assign(placed, static_cast<uint8_t>(kTovinCompoTrueAlphsize));
    uint8_t* out = lane_letters->data();
    // Cells are taken in their original order, so within a bin the shares are added just as the
    // plain loop adds them and the rounding errors agree.
    for (size_t c = 0; c < cells; c += kTovinCompoTrueAlphsize)
        for (int k = 0; k < kTovinCompoTrueAlphsize; ++k) {
            const uint16_t b = bins[c + k];
            if (b < n_bins) {
                out[at[b]] = static_cast<uint8_t>(k);
                at[b] += kTovinStartLanes;
            }
        }
}

#ifdef TOVIN_COMPO_AVX2
// A step's four letters widened straight from memory.
__attribute__((target("avx2"))) static inline __m128i s_FourLetters(const uint8_t* four)
{
    int32_t v;
    memcpy(&v, four, sizeof v);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

__attribute__((target("avx2"))) static void s_SumStartBinLanesAvx2(double* probs,
                                                                   const double* share,
                                                                   const uint8_t* letters,
                                                                   const int32_t* groups,
                                                                   int n_groups)
{
    static_assert(kTovinStartLanes == 4, "a group in a register");
    // The masked form: the plain one starts from an undefined register.
    const __m256d zero = _mm256_setzero_pd();
    // The gather loads a lane only if the mask's top bit is set; all ones load the four lanes.
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (int g = 0; g < n_groups; ++g, groups += kTovinStartLanes + 1) {
        const size_t steps = size_t(groups[kTovinStartLanes]);
        // Ten steps are done as eight in the unrolled loop and two one by one. Both pointers are
        // reached exactly, which is why the loops can test for inequality.
        const uint8_t* const fours = letters + (steps / 4) * 4 * kTovinStartLanes;
        const uint8_t* const end = letters + steps * kTovinStartLanes;
        __m256d sum = _mm256_setzero_pd();
        // Four steps at a time, then one.
        for (; letters != fours; letters += 4 * kTovinStartLanes) {
            sum = _mm256_add_pd(sum, _mm256_mask_i32gather_pd(zero, share, s_FourLetters(letters), all,
                                                              sizeof(double)));
            sum = _mm256_add_pd(sum, _mm256_mask_i32gather_pd(zero, share, s_FourLetters(letters + 4), all,
                                                              sizeof(double)));
            sum = _mm256_add_pd(sum, _mm256_mask_i32gather_pd(zero, share, s_FourLetters(letters + 8), all,
                                                              sizeof(double)));
            sum = _mm256_add_pd(sum, _mm256_mask_i32gather_pd(zero, share, s_FourLetters(letters + 12),
                                                              all, sizeof(double)));
        }
        for (; letters != end; letters += kTovinStartLanes)
            sum = _mm256_add_pd(sum, _mm256_mask_i32gather_pd(zero, share, s_FourLetters(letters), all,
                                                              sizeof(double)));
        // The four sums stored from the register, not through memory.
        const __m128d low = _mm256_castpd256_pd128(sum), high = _mm256_extractf128_pd(sum, 1);
        // Lanes of the last group that repeat the extra bin store zero to the same place, so their
        // order does not matter.
        _mm_storel_pd(probs + groups[0], low);
        _mm_storeh_pd(probs + groups[1], low);
        _mm_storel_pd(probs + groups[2], high);
        _mm_storeh_pd(probs + groups[3], high);
    }
}
#endif

void Tovin_SumStartBinLanes(double* probs, const double* share, const uint8_t* letters,
                            const int32_t* groups, int n_groups, bool scalar_only)
{
#ifdef TOVIN_COMPO_AVX2
    if (!scalar_only && s_CompoHasAvx2()) {
        s_SumStartBinLanesAvx2(probs, share, letters, groups, n_groups);
        return;
    }
#endif
    // A group of zero steps still stores its zeros. The groups name each bin of the range, so the
    // caller need not clear `probs` beforehand.
    for (int g = 0; g < n_groups; ++g, groups += kTovinStartLanes + 1) {
        const int32_t steps = groups[kTovinStartLanes];
        double sum[kTovinStartLanes] = {};
        for (int32_t t = 0; t < steps; ++t, letters += kTovinStartLanes)
            for (int j = 0; j < kTovinStartLanes; ++j)
                sum[j] += share[letters[j]];
        for (int j = 0; j < kTovinStartLanes; ++j)
            probs[groups[j]] = sum[j];
    }
}

// Sums the probability of each start matrix score under the two compositions and passes that
// distribution to calc_lambda. For a position-based matrix each row weighs 1 / rows and query_prob
// is not read. The position-based branches differ only in speed: lanes, then bins, then the matrix
// itself. Returns -1 if the storage cannot grow.
int Tovin_StartMatrixLambda(double* lambda_out, const Tovin_MatrixInfo* info,
                            const double* query_prob, const double* subject_prob,
                            FTovinCalcLambda calc_lambda, double lambda0)
{
    const int rows = info->position_based ? info->rows : info->cols;
    int32_t** start = info->start_matrix;
    int lo = info->start_low, hi = info->start_high;
    if (!info->start_range_kept)
        s_ScoreRange(&lo, &hi, start, rows);

    // Kept by the thread from one subject to the next; one more for the
    // scores below the range, which the bins count apart.
    const bool lanes = info->position_based && info->start_lane_letters
                       && info->start_lane_groups && info->start_range_kept;
    thread_local std::vector<double> storage;
    try {
        // The lanes write every bin: no zeros first.
        if (lanes)
            storage.resize(static_cast<size_t>(hi - lo) + 2);
        else
            storage.assign(static_cast<size_t>(hi - lo) + 2, 0.0);
    } catch (const std::bad_alloc&) {
        // Turned into a status, because callers test return values and do not expect an exception.
        return -1;
    }
    double* probs = storage.data();
    // Position-based, every row alike: each residue's share, divided once
    // rather than for every row (the same doubles, added in the same order);
    // the lanes' padding adds the zero past them.
    double share[kTovinCompoTrueAlphsize + 1] = {};
    if (info->position_based)
        for (int k = 0; k < kTovinCompoTrueAlphsize; ++k)
            share[k] = subject_prob[kTrueCodes[k]] / rows;
    if (lanes) {
        // Each bin's shares in the order of the cells, as below, four bins
        // side by side; the scores below the range are not read.
        probs[hi - lo + 1] = 0.0;
        Tovin_SumStartBinLanes(probs, share, info->start_lane_letters, info->start_lane_groups,
                               Tovin_StartLaneGroups(info));
    } else if (info->position_based && info->start_bins && info->start_range_kept) {
        // The same additions in the same order, from the bins.
        const uint16_t* bins = info->start_bins;
        for (int i = 0; i < rows; ++i, bins += kTovinCompoTrueAlphsize) {
#pragma GCC unroll 20
            // Scores below the range land in the extra last slot, which calc_lambda is not told
            // about, so this loop needs no branch.
            for (int k = 0; k < kTovinCompoTrueAlphsize; ++k)
                probs[bins[k]] += share[k];
        }
    } else if (info->position_based) {
        for (int i = 0; i < rows; ++i) {
            const int32_t* r = start[i];
            // Unrolled, the codes are constants: this runs for every pair.
#pragma GCC unroll 20
            for (int k = 0; k < kTovinCompoTrueAlphsize; ++k) {
                const int v = r[kTrueCodes[k]];
                // Skips missing scores, which would otherwise index before the start of the array.
                if (v >= lo)
                    probs[v - lo] += share[k];
            }
        }
    } else {
        for (int i = 0; i < rows; ++i)
            for (int j : kTrueCodes) {
                const int v = start[i][j];
                // Query rows run over all codes. The compositions from Tovin_ReadAaComposition are
                // zero outside the standard residues, so the other rows add nothing.
                if (v >= lo)
                    probs[v - lo] += query_prob[i] * subject_prob[j];
            }
    }
    *lambda_out = calc_lambda(probs, lo, hi, lambda0);
    return 0;
}

#ifdef TOVIN_COMPO_AVX2
// The first cells of Tovin_LogsOverLambda four at a time; returns how many.
__attribute__((target("avx2"))) static int s_LogsOverLambdaAvx2(double* out, const double* logs,
                                                               const double* ratios, int cols,
                                                               double lambda)
{
    const __m256d by = _mm256_set1_pd(lambda), zero = _mm256_setzero_pd();
    const __m256d missing = _mm256_set1_pd(kScoreMinD);
    int j = 0;
    for (; j + 4 <= cols; j += 4) {
        const __m256d none = _mm256_cmp_pd(_mm256_loadu_pd(ratios + j), zero, _CMP_EQ_OQ);
        const __m256d q = _mm256_div_pd(_mm256_loadu_pd(logs + j), by);
        // The quotient is computed for zero ratios too and then replaced here, so no lane needs a
        // branch.
        _mm256_storeu_pd(out + j, _mm256_blendv_pd(q, missing, none));
    }
    return j;
}
#endif

void Tovin_LogsOverLambda(double* out, const double* logs, const double* ratios, int cols,
                          double lambda, bool scalar_only)
{
    int j = 0;
    // The plain form against which the vector steps must agree, cell for cell.
    if (scalar_only) {
        for (; j < cols; ++j)
            out[j] = ratios[j] == 0.0 ? kScoreMinD : logs[j] / lambda;
        return;
    }
#ifdef TOVIN_COMPO_AVX2
    if (s_CompoHasAvx2())
        j = s_LogsOverLambdaAvx2(out, logs, ratios, cols, lambda);
#endif
    const TCompoDoubles by = {lambda, lambda}, zero = {0.0, 0.0};
    const TCompoDoubles missing = {kScoreMinD, kScoreMinD};
    for (; j + 2 <= cols; j += 2) {
        TCompoDoubles l, r;
        memcpy(&l, logs + j, sizeof l);
        memcpy(&r, ratios + j, sizeof r);
        // Selects bit by bit: where the ratio is zero the mask is all ones and takes the missing
        // score, elsewhere it keeps the quotient.
        const TCompoMasks none = r == zero;
        const TCompoMasks q = reinterpret_cast<TCompoMasks>(l / by);
        const TCompoMasks m = reinterpret_cast<TCompoMasks>(missing);
        const TCompoDoubles v = reinterpret_cast<TCompoDoubles>((q & ~none) | (m & none));
        memcpy(out + j, &v, sizeof v);
    }
    for (; j < cols; ++j)
        out[j] = ratios[j] == 0.0 ? kScoreMinD : logs[j] / lambda;
}

// X and O are the row's expected score (s_ExpectedScore of a whole row,
// unrolled), U is C.
static inline void s_FinishProfileRow(double* row, const double* subject_prob)
{
    double sum = 0.0;
#pragma GCC unroll 20
    for (int k = 0; k < kTovinCompoTrueAlphsize; ++k)
        sum += row[kTrueCodes[k]] * subject_prob[kTrueCodes[k]];
    // Same limit as s_ExpectedScore, so a profile row gets the same X whichever path makes it.
    const double x = sum < -1.0 ? sum : -1.0;
    row[kTovinCompoXCode] = x;
    row[kOCode] = x;
    row[kUCode] = row[kCCode];
}

#ifdef TOVIN_COMPO_AVX2
// The row in seven registers from the quotients to the rounding.  The
// products with the subject's probabilities are the scalar ones, added in
// the same order.  The rounding is the scalar one's: the truncation of the
// quotient plus its rest after truncation, a sum that is exact (the rest
// has the quotient's spacing, or twice it past a power of two), and lies
// past the next int exactly where the rest reaches a half.  A cell that
// leaves the ints, or is no number, makes the conversion's marker; the
// whole row is then made by the scalar steps.
// With kExpected false the cells of X and O are left as no score needs them.
template <bool kExpected = true>
__attribute__((target("avx2"), always_inline)) static inline void s_ScaledProfileRowAvx2(
    int32_t* out, const double* logs, const double* ratios, const int32_t* start_row,
    const double* subject_prob, double lambda)
{
    static_assert(kTovinCompoAlphsize == 28, "seven vectors");
    static_assert(kTovinCompoXCode == 21 && kUCode == 24 && kOCode == 26 && kCCode == 3,
                  "the lanes of X, U, O and C");
    const __m256d by = _mm256_set1_pd(lambda), zero = _mm256_setzero_pd();
    const __m256d missing = _mm256_set1_pd(kScoreMinD);
    __m256d q[7];
    double products[kTovinCompoAlphsize];
#pragma GCC unroll 7
    for (int j = 0; j < 7; ++j) {
        const __m256d none = _mm256_cmp_pd(_mm256_loadu_pd(ratios + 4 * j), zero, _CMP_EQ_OQ);
        q[j] = _mm256_blendv_pd(_mm256_div_pd(_mm256_loadu_pd(logs + 4 * j), by), missing, none);
        // When the expected score is not wanted, the products are neither stored nor read.
        if (kExpected)
            _mm256_storeu_pd(products + 4 * j,
                             _mm256_mul_pd(q[j], _mm256_loadu_pd(subject_prob + 4 * j)));
    }
    if (kExpected) {
        double sum = 0.0;
#pragma GCC unroll 20
        for (int k = 0; k < kTovinCompoTrueAlphsize; ++k)
            sum += products[kTrueCodes[k]];
        const __m256d x = _mm256_set1_pd(sum < -1.0 ? sum : -1.0);
        // Each vector holds four codes: X, code 21, is lane 1 of vector 5, and O, code 26, is lane
        // 2 of vector 6. Bit 1 and bit 2 of the masks pick them.
        q[5] = _mm256_blend_pd(q[5], x, 0x2);  // X
        q[6] = _mm256_blend_pd(q[6], x, 0x4);  // O
    }
    // C is lane 3 of the first vector. The permutation spreads it over the four lanes and the
    // blend takes lane 0, which is code 24.
    q[6] = _mm256_blend_pd(q[6], _mm256_permute4x64_pd(q[0], 0xff), 0x1);  // U as C
    __m128i least = _mm_set1_epi32(INT32_MAX);
#pragma GCC unroll 7
    for (int j = 0; j < 7; ++j) {
        const __m256d t = _mm256_round_pd(q[j], _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        // Adds the rest once more and truncates: 2.5 becomes 3.0 and gives 3, while -2.4 becomes
        // -2.8 and gives -2.
        const __m128i rounded =
            _mm256_cvttpd_epi32(_mm256_add_pd(q[j], _mm256_sub_pd(q[j], t)));
        least = _mm_min_epi32(least, rounded);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), rounded);
    }
    // The marker is the least int: one comparison for the row.
    const __m128i odd = _mm_cmpeq_epi32(least, _mm_set1_epi32(INT32_MIN));
    if (!_mm_testz_si128(odd, odd)) {
        // The last argument forces the scalar path, so this cannot call itself again. It rewrites
        // the whole row, including the cells already stored.
        Tovin_ScaledProfileRow(out, logs, ratios, start_row, subject_prob, lambda, true);
        return;
    }
    out[kTovinCompoStopCode] = start_row[kTovinCompoStopCode];
}
#endif

#ifdef TOVIN_COMPO_AVX2
// One row by the kernel, which is inlined only where the target allows.
template <bool kExpected>
__attribute__((target("avx2"), noinline)) static void s_ScaledProfileRowOneAvx2(
    int32_t* out, const double* logs, const double* ratios, const int32_t* start_row,
    const double* subject_prob, double lambda)
{
    s_ScaledProfileRowAvx2<kExpected>(out, logs, ratios, start_row, subject_prob, lambda);
}
#endif

// Header rules apply to a row of exactly 28 columns; `logs` must come from
// Tovin_MatrixInfoKeepLogRatios for the same ratios. The steps are quotients, then X, O and U,
// then rounding, then the stop column. X is averaged from unrounded scores, so rounding has to
// follow it.
void Tovin_ScaledProfileRow(int32_t* out, const double* logs, const double* ratios,
                            const int32_t* start_row, const double* subject_prob, double lambda,
                            bool scalar_only)
{
#ifdef TOVIN_COMPO_AVX2
    if (!scalar_only && s_CompoHasAvx2()) {
        s_ScaledProfileRowOneAvx2<true>(out, logs, ratios, start_row, subject_prob, lambda);
        return;
    }
#endif
    double row[kTovinCompoAlphsize];
    Tovin_LogsOverLambda(row, logs, ratios, kTovinCompoAlphsize, lambda, scalar_only);
    s_FinishProfileRow(row, subject_prob);
    if (scalar_only) {
        for (int k = 0; k < kTovinCompoAlphsize; ++k)
            out[k] = s_RoundScore(row[k]);
    } else {
        s_RoundRow(out, row, kTovinCompoAlphsize);
    }
    // Written last, over the rounded value: the stop column keeps its start scores and is not
    // rescaled.
    out[kTovinCompoStopCode] = start_row[kTovinCompoStopCode];
}

// Sets the made range to cover any row number, so Tovin_DeferredRowsMake returns at once. This is
// the state for a matrix that was written in full.
void Tovin_DeferredRowsReset(Tovin_DeferredRows* deferred)
{
    deferred->source = nullptr;
    deferred->made_begin = INT32_MIN;
    deferred->made_end = INT32_MAX;
    deferred->expected_left = false;
}

// Arranges for rows to be copied from `source` when asked for, with none made yet. Only pointers
// are kept, so both matrices must outlive the use of `deferred`.
void Tovin_DeferredRowsCopy(Tovin_DeferredRows* deferred, int32_t** matrix,
                            const int32_t* const* source, int32_t rows)
{
    deferred->matrix = matrix;
    deferred->source = source;
    deferred->rows = rows;
    deferred->made_begin = deferred->made_end = 0;
    deferred->expected_left = false;
}

#ifdef TOVIN_COMPO_AVX2
// The rows [from, to) of `d`, the kernel inlined: a call for every row
// cost about a tenth of the row.
template <bool kExpected>
__attribute__((target("avx2"))) static void s_ScaledProfileRowsAvx2(
    const Tovin_DeferredRows* d, int32_t from, int32_t to)
{
    const Tovin_MatrixInfo* info = d->info;
    int32_t* const* const matrix = d->matrix;
    const double* const* const logs = info->start_log_ratios;
    const double* const* const ratios = info->start_freq_ratios;
    const int32_t* const* const start = info->start_matrix;
    const double* const subject_prob = d->subject_prob;
    const double lambda = d->lambda;
    for (int32_t i = from; i < to; ++i)
        s_ScaledProfileRowAvx2<kExpected>(matrix[i], logs[i], ratios[i], start[i],
                                          subject_prob, lambda);
}
#endif

// Makes the rows from `from` up to, not including, `to`. It does not move the made range; the
// callers do that. A set `source` means plain copying, otherwise the rows are scaled from the
// start matrix data.
static void s_MakeDeferredRows(const Tovin_DeferredRows* d, int32_t from, int32_t to)
{
    if (d->source) {
        for (int32_t i = from; i < to; ++i)
            memcpy(d->matrix[i], d->source[i], kTovinCompoAlphsize * sizeof(int32_t));
        return;
    }
    const Tovin_MatrixInfo* info = d->info;
#ifdef TOVIN_COMPO_AVX2
    if (s_CompoHasAvx2()) {
        // The scalar rows below always hold X and O: more than is asked.
        if (d->expected_left)
            s_ScaledProfileRowsAvx2<false>(d, from, to);
        else
            s_ScaledProfileRowsAvx2<true>(d, from, to);
        return;
    }
#endif
    for (int32_t i = from; i < to; ++i)
        Tovin_ScaledProfileRow(d->matrix[i], info->start_log_ratios[i],
                               info->start_freq_ratios[i], info->start_matrix[i],
                               d->subject_prob, d->lambda);
}

// Makes sure that `row` is present. The finished rows form one unbroken range from made_begin to
// before made_end, which is what lets two numbers describe them. Rows outside the matrix are
// ignored.
void Tovin_DeferredRowsMake(Tovin_DeferredRows* d, int32_t row)
{
    // Rows come in runs along the band: a few at a time, outward.
    static const int32_t kRun = 16;
    if (row < 0 || row >= d->rows || (row >= d->made_begin && row < d->made_end))
        return;
    if (d->made_begin >= d->made_end) {
        // The first request makes rows on both sides: row 100 of 500 gives 92 to 107.
        d->made_begin = std::max(0, row - kRun / 2);
        d->made_end = std::min(d->rows, row + kRun / 2);
        s_MakeDeferredRows(d, d->made_begin, d->made_end);
    } else if (row >= d->made_end) {
        // With made_end at 108, row 110 extends the range to 124 and row 200 extends it to 201.
        // The rows in between are made as well, or the range would have a gap.
        const int32_t to = std::min(d->rows, std::max(row + 1, d->made_end + kRun));
        s_MakeDeferredRows(d, d->made_end, to);
        d->made_end = to;
    } else {
        // The same in the other direction: with made_begin at 92, row 80 moves it to 76, and row
        // 10 moves it to 10.
        const int32_t from = std::max(0, std::min(row, d->made_begin - kRun));
        s_MakeDeferredRows(d, from, d->made_begin);
        d->made_begin = from;
    }
}

void Tovin_DeferredRowsMakeAll(Tovin_DeferredRows* d)
{
    // Also catches the state left by Tovin_DeferredRowsReset, whose range reaches past both ends.
    if (d->made_begin <= 0 && d->made_end >= d->rows)
        return;
    if (d->made_begin >= d->made_end) {
        s_MakeDeferredRows(d, 0, d->rows);
    } else {
        // Only the parts before and after the finished range are made, so no row is computed
        // twice.
        s_MakeDeferredRows(d, 0, d->made_begin);
        s_MakeDeferredRows(d, d->made_end, d->rows);
    }
    d->made_begin = 0;
    d->made_end = d->rows;
}

// Scales the start matrix so that its lambda for this composition matches the standard one, and
// reports the ratio used. It returns 0 on success, which includes the case where no lambda exists
// and the matrix is left alone, and -1 when memory runs out. With deferred rows, success means
// only that the work has been set up.
int Tovin_CompositionBasedStats(int32_t** matrix, double* lambda_ratio_out,
                                const Tovin_MatrixInfo* info, const double* query_prob,
                                const double* subject_prob, FTovinCalcLambda calc_lambda,
                                int pvalue_adjustment)
{
    const int cols = info->cols;
    const int rows = info->position_based ? info->rows : cols;
    int32_t** start = info->start_matrix;
    double lambda = 0.0;
    if (Tovin_StartMatrixLambda(&lambda, info, query_prob, subject_prob, calc_lambda,
                                info->ungapped_lambda))
        return -1;

    // Compares the lambda found for this composition with the standard ungapped one; a ratio below
    // 1 means that the start scores are too generous for the pair.
    double ratio = lambda / info->ungapped_lambda;
    if (std::isnan(ratio)) {
        // The matrix stays as it is, and so must the statistics; rows made
        // without the X and O this subject reads are made again with them.
        Tovin_DeferredRows* d = info->deferred_rows;
        if (d && d->expected_left && !d->expected_unread) {
            d->expected_left = false;
            if (d->made_begin < d->made_end)
                s_MakeDeferredRows(d, d->made_begin, d->made_end);
        }
        *lambda_ratio_out = 1.0;
        return 0;
    }
    // Without the p-value adjustment a ratio of 1.3 is cut to 1, so scores can only shrink; with
    // it, 1.3 stands. The lower limit of 0.5 applies either way.
    if (!pvalue_adjustment && ratio > 1.0)
        ratio = 1.0;
    if (ratio < 0.5)
        ratio = 0.5;
    *lambda_ratio_out = ratio;
    // Dividing by a larger lambda lowers the scores: 0.32 at a ratio of 0.8 becomes 0.4, and a
    // frequency ratio of 2 then scores 1.73 instead of 2.17.
    const double corrected = info->ungapped_lambda / ratio;

    // The deferred kernel handles 28 columns and reads the kept logarithms, so any other matrix is
    // written at once further down.
    if (info->position_based && info->deferred_rows && cols == kTovinCompoAlphsize
        && info->start_log_ratios) {
        // The rows are made as the aligner reaches them.
        Tovin_DeferredRows* d = info->deferred_rows;
        d->matrix = matrix;
        d->info = info;
        d->source = nullptr;
        d->rows = rows;
        d->made_begin = d->made_end = 0;
        d->lambda = corrected;
        d->expected_left = d->expected_unread;
        // Copied by value because the rows are made after this function returns, when the caller
        // may have reused its array. The matrix and `info` are held by pointer and must stay
        // alive.
        memcpy(d->subject_prob, subject_prob, sizeof d->subject_prob);
        return 0;
    }
    if (info->position_based) {
        // Every row is written here: none is left to be made.
        if (info->deferred_rows)
            Tovin_DeferredRowsReset(info->deferred_rows);
        // A row of the usual alphabet on the stack: this runs for every subject.
        double stack_row[kTovinCompoAlphsize];
        double* stack_rows[1] = {stack_row};
        double** row = cols <= kTovinCompoAlphsize ? stack_rows : Qmv_DenseMatrixNew(1, cols);
        if (!row)
            return -1;
        for (int i = 0; i < rows; ++i) {
            const double* ratios = info->start_freq_ratios[i];
            if (cols == kTovinCompoAlphsize && info->start_log_ratios) {
                Tovin_ScaledProfileRow(matrix[i], info->start_log_ratios[i], ratios, start[i],
                                       subject_prob, corrected);
                continue;
            }
            if (const double* logs = info->start_log_ratios ? info->start_log_ratios[i] : nullptr) {
                // The same doubles as from the ratios themselves, two
                // divisions at once.
                Tovin_LogsOverLambda(row[0], logs, ratios, cols, corrected);
            } else {
                memcpy(row[0], ratios, sizeof(double) * cols);
                Tovin_FreqRatioToScore(row, 1, cols, corrected);
            }
            double x = s_ExpectedScore(row[0], cols, 1, subject_prob);
            row[0][kTovinCompoXCode] = x;
            // Matrices with fewer columns lack these codes. The X column above is written without
            // a test, so `cols` must be more than its code.
            if (cols > kOCode)
                row[0][kOCode] = x;
            if (cols > kUCode)
                row[0][kUCode] = row[0][kCCode];
            s_RoundRow(matrix[i], row[0], cols);
            if (cols > kTovinCompoStopCode)
                matrix[i][kTovinCompoStopCode] = start[i][kTovinCompoStopCode];
        }
        // Only a row wider than the stack buffer was allocated; the stack one must not reach
        // free().
        if (row != stack_rows)
            Qmv_DenseMatrixFree(&row);
        return 0;
    }

    double** scaled = Qmv_DenseMatrixNew(cols, cols);
    if (!scaled)
        return -1;
    // A single copy is enough because both matrices are contiguous and equally wide.
    memcpy(scaled[0], info->start_freq_ratios[0], sizeof(double) * cols * cols);
    Tovin_FreqRatioToScore(scaled, cols, cols, corrected);
    // Works on the unrounded scores, so the averages for X do not pick up rounding errors. It
    // replaces what the ratios gave for X, U and O.
    s_FillAmbiguityScores(scaled, cols, query_prob, subject_prob);
    s_RoundScores(matrix, cols, cols, scaled);
    Qmv_DenseMatrixFree(&scaled);
    // Stop scores are taken over unscaled, in the row as well as the column.
    if (cols > kTovinCompoStopCode) {
        for (int j = 0; j < cols; ++j) {
            matrix[kTovinCompoStopCode][j] = start[kTovinCompoStopCode][j];
            matrix[j][kTovinCompoStopCode] = start[j][kTovinCompoStopCode];
        }
    }
    return 0;
}

// BLOSUM62 in the 20-letter order, as doubles, for the composition p-value.
static const double* const* s_Blosum62Scores20()
{
    struct STable {
        double  v[20][20];
        double* rows[20];
        STable()
        {
            // Must be the same order as in kTrueIndex, since the table is combined with
            // probabilities from Tovin_GatherTrueAaProbs.
            static const char kLetters[] = "ARNDCQEGHILKMFPSTWYV";
            for (int i = 0; i < 20; ++i) {
                rows[i] = v[i];
                for (int j = 0; j < 20; ++j)
                    v[i][j] = VORNSM_GetScore(&VORNSM_Blosum62, kLetters[i], kLetters[j]);
            }
        }
    };
    static const STable table;
    return table.rows;
}

// Writes the adjusted scores to `matrix` and reports the rule and lambda ratio used. Returns 0 on
// success, a negative status on failure, and 1 when either sequence has no countable residue, in
// which case no output is written. `pvalue_out` is set only if composition_test_index is positive.
int Tovin_AdjustScores(int32_t** matrix, const Tovin_AaComposition* query_comp,
                       int query_length, const Tovin_AaComposition* subject_comp,
                       int subject_length, const Tovin_MatrixInfo* info, int mode,
                       int re_pseudocounts, Tovin_CompositionWorkspace* workspace,
                       int* rule_out, FTovinCalcLambda calc_lambda, double* pvalue_out,
                       int composition_test_index, double* lambda_ratio_out)
{
    if (query_comp->num_true_aa == 0 || subject_comp->num_true_aa == 0)
        return 1;
    // Position-based matrices go straight to scaling, whatever the mode; so do others when the
    // mode asks for statistics only.
    const bool adjust_matrix = !info->position_based && mode != eTovinCompoStatistics;
    double P[kTovinCompoTrueAlphsize] = {}, Q[kTovinCompoTrueAlphsize] = {};
    if (composition_test_index > 0 || adjust_matrix) {
        Tovin_GatherTrueAaProbs(P, query_comp->prob);
        Tovin_GatherTrueAaProbs(Q, subject_comp->prob);
    }
    if (composition_test_index > 0) {
        double lambda;
        int its;
        // The p-value rests on BLOSUM62 whichever matrix is being adjusted, so it depends only on
        // the two compositions.
        Tovin_CalcLambdaFullPrecision(&lambda, &its, s_Blosum62Scores20(), 20, P, Q, 1e-7, 1e-5,
                                      100);
        // Reaching the limit of 100 iterations counts as failure. The fallback equals the start of
        // the p-value table, so the lookup returns its lowest used entry.
        if (its >= 100)
            lambda = kLambdaNotConverged;
        *pvalue_out = Tovin_CompositionPvalue(lambda);
    }
    if (adjust_matrix) {
        int rule = Tovin_ChooseMatrixAdjustRule(query_length, subject_length, P, Q,
                                                info->matrix_name, mode);
        *rule_out = rule;
        if (rule != eTovinRuleScaleOldMatrix) {
            int status = Tovin_CompositionMatrixAdj(
                matrix, info->cols, rule, query_comp->num_true_aa, subject_comp->num_true_aa,
                query_comp->prob, subject_comp->prob, re_pseudocounts, kFixedReUserSpecified,
                workspace, info);
            *lambda_ratio_out = 1.0;
            // Zero is success and a negative value an error, and both end here. A positive status
            // means that the optimisation gave no usable matrix, so the call falls through to
            // scaling, which overwrites the rule and the ratio.
            if (status <= 0)
                return status;
        }
    }
    *rule_out = eTovinRuleScaleOldMatrix;
    // The last argument lifts the upper limit of 1 on the lambda ratio when a composition p-value
    // was computed as well.
    return Tovin_CompositionBasedStats(matrix, lambda_ratio_out, info, query_comp->prob,
                                       subject_comp->prob, calc_lambda,
                                       composition_test_index > 0);
}

}  // namespace vorn
