#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "tovin_util_private.hpp"

namespace vorn {

enum { kLambdaIterMax = 20, kKSeriesIterMax = 100, kFirstBoundedTerm = 4 };
static const double kLambdaAccuracy = 1e-5;
static const double kKSumLimit = 1e-4;
// Work of the whole K series: entries cleared, products and powers (at
// kPowWork each).  The standard matrices need under two million; a matrix
// file with a range of thousands and many distinct scores would need hours,
// so the series gives up at this bound (about a tenth of a second).
static const int64_t kKSeriesWorkMax = 20000000;
static const int64_t kPowWork = 20;
// Entries of each list of the K series that a thread keeps between calls
// (2 MB a list).
static const size_t kKSeriesKeptMax = size_t(1) << 18;

static bool s_ValidRange(int lo, int hi) { return lo >= kScoreMin && hi <= kScoreMax; }

Tovin_ScoreFreq* Tovin_ScoreFreqNew(int32_t score_min, int32_t score_max)
{
    if (score_min >= 0 || score_max < 1 || !s_ValidRange(score_min, score_max))
        return nullptr;
    Tovin_ScoreFreq* sfp = static_cast<Tovin_ScoreFreq*>(calloc(1, sizeof *sfp));
    if (!sfp)
        return nullptr;
    sfp->prob_storage = static_cast<double*>(calloc(score_max - score_min + 1, sizeof(double)));
    if (!sfp->prob_storage)
        return Tovin_ScoreFreqFree(sfp);
    sfp->prob = sfp->prob_storage - score_min;
    sfp->score_min = score_min;
    sfp->score_max = score_max;
    return sfp;
}

Tovin_ScoreFreq* Tovin_ScoreFreqInStorage(Tovin_ScoreFreq* sfp, std::vector<double>* storage,
                                          int32_t low, int32_t high)
{
    const int32_t score_min = std::min(low, -1), score_max = std::max(high, 1);
    if (!s_ValidRange(score_min, score_max))
        return nullptr;
    try {
        storage->assign(size_t(score_max - score_min) + 1, 0.0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    *sfp = Tovin_ScoreFreq{};
    sfp->score_min = score_min;
    sfp->score_max = score_max;
    sfp->observed_min = low;
    sfp->observed_max = high;
    sfp->prob_storage = storage->data();
    sfp->prob = storage->data() - score_min;
    return sfp;
}

Tovin_ScoreFreq* Tovin_ScoreFreqFree(Tovin_ScoreFreq* sfp)
{
    if (sfp) {
        free(sfp->prob_storage);
        free(sfp);
    }
    return nullptr;
}

Tovin_KarlinBlk* Tovin_KarlinBlkNew(void)
{
    return static_cast<Tovin_KarlinBlk*>(calloc(1, sizeof(Tovin_KarlinBlk)));
}

Tovin_KarlinBlk* Tovin_KarlinBlkFree(Tovin_KarlinBlk* kbp)
{
    free(kbp);
    return nullptr;
}

int16_t Tovin_KarlinBlkCopy(Tovin_KarlinBlk* to, const Tovin_KarlinBlk* from)
{
    if (!to || !from)
        return -1;
    *to = *from;
    return 0;
}

// The observed range, and the sums made probabilities with their mean.
static void s_ScoreProbabilitiesNormalize(Tovin_ScoreFreq* sfp)
{
    double total = 0.0;
    sfp->observed_min = sfp->observed_max = kScoreMin;
    bool any = false;
    for (int s = sfp->score_min; s <= sfp->score_max; ++s) {
        if (sfp->prob[s] > 0.0) {
            if (!any)
                sfp->observed_min = s;
            sfp->observed_max = s;
            any = true;
        }
        total += sfp->prob[s];
    }
    sfp->mean_score = 0.0;
    if (fabs(total) > 1e-4) {
        for (int s = sfp->observed_min; s <= sfp->observed_max; ++s) {
            sfp->prob[s] /= total;
            sfp->mean_score += s * sfp->prob[s];
        }
    }
}

int16_t TOVIN_ComputeScoreProbabilities(const TovinScoreBlk* sbp, Tovin_ScoreFreq* sfp,
                                        const Tovin_ResFreq* rfp1, const Tovin_ResFreq* rfp2)
{
    if (!sbp || !sfp || !rfp1 || !rfp2)
        return 1;
    if (sbp->loscore < sfp->score_min || sbp->hiscore > sfp->score_max)
        return 1;
    for (int s = sfp->score_min; s <= sfp->score_max; ++s)
        sfp->prob[s] = 0.0;
    const int start = sbp->alphabet_start, end = sbp->alphabet_start + sbp->alphabet_size;
    int** m = sbp->score_matrix->scores;
    // Letters of probability 0 add exact zeros: only the others are walked,
    // in the same order, their probabilities copied out where the sums'
    // stores cannot reach them (the same products, fewer loads).
    enum { kListedMax = 64 };
    int cols[kListedMax];
    double col_prob[kListedMax];
    int num_cols = 0;
    const bool listed = end - start <= kListedMax;
    for (int j = start; listed && j < end; ++j)
        if (rfp2->prob[j] != 0.0) {
            col_prob[num_cols] = rfp2->prob[j];
            cols[num_cols++] = j;
        }
    const int low = sbp->loscore, high = sfp->score_max;
    double* const prob = sfp->prob;
    for (int i = start; i < end; ++i) {
        const double pi = rfp1->prob[i];
        if (pi == 0.0)
            continue;
        const int* row = m[i];
        if (listed) {
            for (int c = 0; c < num_cols; ++c) {
                const int s = row[cols[c]];
                if (s >= low && s <= high)
                    prob[s] += pi * col_prob[c];
            }
        } else {
            for (int j = start; j < end; ++j) {
                const int s = row[j];
                if (s >= low && s <= high)
                    prob[s] += pi * rfp2->prob[j];
            }
        }
    }
    s_ScoreProbabilitiesNormalize(sfp);
    return 0;
}

// Greatest common divisor of the scores that occur (the lattice span).
static int s_ScoreDivisor(const Tovin_ScoreFreq* sfp)
{
    const int low = sfp->observed_min, high = sfp->observed_max;
    if (low == -1)
        return 1;
    int d = -low;
    for (int i = 1; i <= high - low && d > 1; ++i)
        if (sfp->prob[low + i] != 0.0)
            d = TOVIN_Gcd(d, i);
    return d;
}

static bool s_SolverUsable(const Tovin_ScoreFreq* sfp)
{
    return sfp->mean_score < 0.0 && sfp->observed_min < 0 && sfp->observed_max > 0
        && s_ValidRange(sfp->observed_min, sfp->observed_max);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOVIN_HAS_AVX2 1
#endif

// n steps of the solver's Horner scheme over c[0], c[stride], ...: the
// polynomial in f and its derivative in g, each step the operations of the
// plain loop in their order.
__attribute__((always_inline)) static inline void s_HornerBody(const double* c, int n,
                                                               int stride, double x, double* f,
                                                               double* g)
{
    double fv = *f, gv = *g;
    if (stride == 1) {
#pragma GCC unroll 8
        for (int k = 0; k < n; ++k) {
            gv = gv * x + fv;
            fv = fv * x + c[k];
        }
    } else {
        for (int k = 0; k < n; ++k) {
            gv = gv * x + fv;
            fv = fv * x + c[static_cast<ptrdiff_t>(k) * stride];
        }
    }
    *f = fv;
    *g = gv;
}

#ifdef TOVIN_HAS_AVX2
// The same steps in three-operand instructions, which need no copies of x
// (no fused multiply-add: each operation rounds as above).
__attribute__((target("avx2"))) static void s_HornerStepsAvx2(const double* c, int n,
                                                              int stride, double x, double* f,
                                                              double* g)
{
    s_HornerBody(c, n, stride, x, f, g);
}
#endif

static void s_HornerSteps(const double* c, int n, int stride, double x, double* f, double* g)
{
#ifdef TOVIN_HAS_AVX2
    if (Tovin_CpuHasAvx2())
        return s_HornerStepsAvx2(c, n, stride, x, f, g);
#endif
    s_HornerBody(c, n, stride, x, f, g);
}

double Tovin_KarlinLambdaNR(const Tovin_ScoreFreq* sfp, double initial)
{
    if (!sfp || !s_SolverUsable(sfp))
        return -1.0;
    const int low = sfp->observed_min, high = sfp->observed_max;
    const int d = s_ScoreDivisor(sfp);
    const double* P = sfp->prob;
    double x = exp(-initial);
    if (!(x > 0.0 && x < 1.0))
        x = 0.5;
    // 0 lies on the lattice (d divides low): the scores below it, the one
    // at it and those above are walked apart, with no test in the loops.
    const int num_below = -low / d, num_above = high / d;
    const double at_zero = P[0] - 1.0;
    double a = 0.0, b = 1.0, fold = 4.0;
    bool newton = false;
    for (int k = 0; k < kLambdaIterMax; ++k) {
        double f = 0.0, g = 0.0;
        s_HornerSteps(P + low, num_below, d, x, &f, &g);
        g = g * x + f;
        f = f * x + at_zero;
        s_HornerSteps(P + d, num_above, d, x, &f, &g);
        if (f > 0.0)
            a = x;
        else if (f < 0.0)
            b = x;
        else
            break;
        if (b - a < 2.0 * a * (1.0 - b) * kLambdaAccuracy) {
            x = (a + b) / 2.0;
            break;
        }
        if ((newton && fabs(f) > 0.9 * fabs(fold)) || g >= 0.0) {
            x = (a + b) / 2.0;
            newton = false;
        } else {
            const double y = x - f / g;
            if (y <= a || y >= b) {
                x = (a + b) / 2.0;
                newton = false;
            } else {
                newton = true;
                x = y;
                if (fabs(f / g) < kLambdaAccuracy * x * (1.0 - x))
                    break;
            }
        }
        fold = f;
    }
    return -log(x) / d;
}

static double s_CalcH(const Tovin_ScoreFreq* sfp, double lambda)
{
    const int low = sfp->observed_min, high = sfp->observed_max;
    if (!(low < 0 && high > 0) || !s_ValidRange(low, high))
        return -1.0;
    const double e = exp(-lambda);
    double S = low * sfp->prob[low];
    for (int s = low + 1; s <= high; ++s)
        S = S * e + s * sfp->prob[s];
    const double E = TOVIN_Powi(e, high);
    return E > 0.0 ? lambda * S / E : lambda * exp(lambda * high + log(S));
}

// Two doubles side by side; plain scalar code where the target has no such
// registers.  Each lane does exactly the scalar operations.
typedef double TDoublePair __attribute__((vector_size(16)));

static inline TDoublePair s_LoadPair(const double* from)
{
    TDoublePair v;
    memcpy(&v, from, sizeof v);
    return v;
}

static inline void s_StorePair(double* to, TDoublePair v) { memcpy(to, &v, sizeof v); }

// to[i] = from[i - at[num_base - 1]] * p[num_base - 1] + ... + from[i - at[0]] * p[0]
// for i in [0, n), added in that order (largest offset first) from 0: the
// order in which the scattering double loop adds them.  `from` is readable
// from -at[num_base - 1] to n - at[0] + kConvolveSlack, zero where the
// distribution is, and `to` writable to n + kConvolveSlack: what the
// sums past n get is not to be read.
enum { kConvolveSlack = 8 };
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four doubles side by side.  Multiplications and additions stay apart (no
// fused form is enabled), so each lane rounds as the scalar code does.
typedef double TDoubleQuad __attribute__((vector_size(32)));

__attribute__((target("avx2"))) static inline TDoubleQuad s_LoadQuad(const double* from)
{
    TDoubleQuad v;
    memcpy(&v, from, sizeof v);
    return v;
}

__attribute__((target("avx2"))) static inline void s_StoreQuad(double* to, TDoubleQuad v)
{
    memcpy(to, &v, sizeof v);
}

// Outputs i to i + 4 Q - 1 of s_Convolve.  The sums are named registers only
// when every loop over them is unrolled: in an array they stayed in memory.
template <int Q>
__attribute__((target("avx2"), always_inline)) static inline void s_ConvolveBlockAvx2(
    double* __restrict to, int64_t i, const double* __restrict from, const int* at,
    const double* p, int num_base)
{
    TDoubleQuad s[Q];
#pragma GCC unroll 16
    for (int q = 0; q < Q; ++q)
        s[q] = TDoubleQuad{0.0, 0.0, 0.0, 0.0};
    for (int b = num_base - 1; b >= 0; --b) {
        const double* f = from + i - at[b];
        const TDoubleQuad w = {p[b], p[b], p[b], p[b]};
#pragma GCC unroll 16
        for (int q = 0; q < Q; ++q)
            s[q] += s_LoadQuad(f + 4 * q) * w;
    }
#pragma GCC unroll 16
    for (int q = 0; q < Q; ++q)
        s_StoreQuad(to + i + 4 * q, s[q]);
}

// s_Convolve, its last block of eight rounded up.
__attribute__((target("avx2"))) static void s_ConvolveAvx2(double* __restrict to, int64_t n,
                                                           const double* __restrict from,
                                                           const int* at, const double* p,
                                                           int num_base)
{
    int64_t i = 0;
    for (; i + 48 <= n; i += 48)
        s_ConvolveBlockAvx2<12>(to, i, from, at, p, num_base);
    if (i + 32 <= n) {
        s_ConvolveBlockAvx2<8>(to, i, from, at, p, num_base);
        i += 32;
    }
    if (i + 16 <= n) {
        s_ConvolveBlockAvx2<4>(to, i, from, at, p, num_base);
        i += 16;
    }
    for (; i < n; i += 8)
        s_ConvolveBlockAvx2<2>(to, i, from, at, p, num_base);
}

// s_ConvolveAvx2 with each product fused into its sum, two base scores a
// pass: the sums are rounded otherwise, for a series run only to bound its
// sum.
template <int Q>
__attribute__((target("avx2,fma"), always_inline)) static inline void s_ConvolveBlockFused(
    double* __restrict to, int64_t i, const double* __restrict from, const int* at,
    const double* p, int num_base)
{
    __m256d s[Q];
#pragma GCC unroll 16
    for (int q = 0; q < Q; ++q)
        s[q] = _mm256_setzero_pd();
    int b = num_base - 1;
    for (; b >= 1; b -= 2) {
        const double *f = from + i - at[b], *g = from + i - at[b - 1];
        const __m256d v = _mm256_set1_pd(p[b]), w = _mm256_set1_pd(p[b - 1]);
#pragma GCC unroll 16
        for (int q = 0; q < Q; ++q)
            s[q] = _mm256_fmadd_pd(_mm256_loadu_pd(g + 4 * q), w,
                                   _mm256_fmadd_pd(_mm256_loadu_pd(f + 4 * q), v, s[q]));
    }
    if (b == 0) {
        const __m256d v = _mm256_set1_pd(p[0]);
#pragma GCC unroll 16
        for (int q = 0; q < Q; ++q)
            s[q] = _mm256_fmadd_pd(_mm256_loadu_pd(from + i - at[0] + 4 * q), v, s[q]);
    }
#pragma GCC unroll 16
    for (int q = 0; q < Q; ++q)
        _mm256_storeu_pd(to + i + 4 * q, s[q]);
}

__attribute__((target("avx2,fma"))) static void s_ConvolveFused(double* __restrict to, int64_t n,
                                                                const double* __restrict from,
                                                                const int* at, const double* p,
                                                                int num_base)
{
    // Blocks of 48 sums, then of 16, then of 8 (the last rounded up).
    int64_t i = 0;
    for (; i + 48 <= n; i += 48)
        s_ConvolveBlockFused<12>(to, i, from, at, p, num_base);
    for (; i + 16 <= n; i += 16)
        s_ConvolveBlockFused<4>(to, i, from, at, p, num_base);
    for (; i < n; i += 8)
        s_ConvolveBlockFused<2>(to, i, from, at, p, num_base);
}

__attribute__((always_inline)) static inline bool s_HasFma()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

#endif

static void s_Convolve(double* __restrict to, int64_t n, const double* __restrict from,
                       const int* at, const double* p, int num_base)
{
#ifdef TOVIN_HAS_AVX2
    if (Tovin_CpuHasAvx2())
        return s_ConvolveAvx2(to, n, from, at, p, num_base);
#endif
    int64_t i = 0;
    // Sixteen sums at once, in named registers (an array of them stays in
    // memory), enough to hide the latency of the additions: the series'
    // dearest loop.
    for (; i + 16 <= n; i += 16) {
        TDoublePair s0 = {0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0,
                    s7 = s0;
        for (int b = num_base - 1; b >= 0; --b) {
            const double* f = from + i - at[b];
            const TDoublePair w = {p[b], p[b]};
            s0 += s_LoadPair(f) * w;
            s1 += s_LoadPair(f + 2) * w;
            s2 += s_LoadPair(f + 4) * w;
            s3 += s_LoadPair(f + 6) * w;
            s4 += s_LoadPair(f + 8) * w;
            s5 += s_LoadPair(f + 10) * w;
            s6 += s_LoadPair(f + 12) * w;
            s7 += s_LoadPair(f + 14) * w;
        }
        s_StorePair(to + i, s0);
        s_StorePair(to + i + 2, s1);
        s_StorePair(to + i + 4, s2);
        s_StorePair(to + i + 6, s3);
        s_StorePair(to + i + 8, s4);
        s_StorePair(to + i + 10, s5);
        s_StorePair(to + i + 12, s6);
        s_StorePair(to + i + 14, s7);
    }
    for (; i < n; ++i) {
        double sum = 0.0;
        for (int b = num_base - 1; b >= 0; --b)
            sum += from[i - at[b]] * p[b];
        to[i] = sum;
    }
}

// True when the K series of `sfp` cannot reach its work bound: its work
// counted with every entry of every list not zero and every base score
// present, as s_CalcK counts it, for all its terms.  Only such a series
// always ends with a K.
static bool s_KSeriesWithinBound(const Tovin_ScoreFreq* sfp)
{
    const int low = sfp->observed_min, high = sfp->observed_max;
    const int d = (low >= -1) ? -low : s_ScoreDivisor(sfp);
    const int64_t hi = high / d, lo = low / d;
    if (lo == -1 || hi == 1)
        return true;  // a closed form
    // The sum over n = 1..N of (n R + 1) + ((n - 1) R + 1) (R + 1) grows
    // with N: the whole of it decides.
    const int64_t R = hi - lo, N = kKSeriesIterMax;
    const int64_t work = kPowWork * N * -lo + R * (N * (N + 1) / 2) + N
                         + (R + 1) * (R * (N * (N - 1) / 2) + N);
    return work <= kKSeriesWorkMax;
}

// `sum` plus the values from `begin` to `end`, added one by one in that order.
static double s_AddInOrder(double sum, const double* begin, const double* end)
{
    const double* v = begin;
    for (; v + 4 <= end; v += 4) {
        sum += v[0];
        sum += v[1];
        sum += v[2];
        sum += v[3];
    }
    for (; v < end; ++v)
        sum += *v;
    return sum;
}

// `sum` plus v[i] * w[-i] for i from 0 to n - 1, added one by one in that
// order.
static double s_AddWeightedInOrder(double sum, const double* v, const double* w, size_t n)
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        sum += v[i] * w[-static_cast<ptrdiff_t>(i)];
        sum += v[i + 1] * w[-static_cast<ptrdiff_t>(i + 1)];
        sum += v[i + 2] * w[-static_cast<ptrdiff_t>(i + 2)];
        sum += v[i + 3] * w[-static_cast<ptrdiff_t>(i + 3)];
    }
    for (; i < n; ++i)
        sum += v[i] * w[-static_cast<ptrdiff_t>(i)];
    return sum;
}

// A gap trigger to decide from the K series before it ends: the value is
// trunc((offset + log K) / lambda).  Each term n of the series is at most
// rho^n / n, where rho bounds E[exp(theta X)] for some theta in [0, lambda]
// (min(1, exp(lambda x)) <= exp(theta x)), so the terms still to come add
// at most rho^(n+1) / ((n+1) (1 - rho)) to the sum: K lies between the K of
// the partial sum and that of the partial sum and this tail.
// A sharper bound of the same terms, from the distribution of the n-th sum
// at hand: with the steps tilted by theta (rho the moment there), term
// n + k is at most rho^(n+k) / (n+k) times the largest correlation of that
// tilted distribution with w(x) = min(exp(-theta x), exp((lambda - theta) x))
// over all shifts (the k further steps only average the shifts), and that
// correlation is at most 1.  Past term 2n, the product of the 2-norms of
// that tilted distribution and of its correlation bounds it too
// (Cauchy-Schwarz; the sums of more steps have no larger a norm), which
// falls about as fast as the terms.
// The terms n + 1 to 2n themselves come from the sums of n and fewer scores
// at hand (s_TermsAhead), so the bounds above are needed only past 2n.
// From below: f(x) = min(1, exp(lambda x)) has f(a + b) >= f(a) f(b), so
// (m + k) times term m + k is at least m term m times k term k; the series
// surely adds each such term whose predecessors all exceed its limit.
struct SKTrigger {
    double  offset = 0.0;
    double  rho = 1.0;
    double  theta = 0.0;  // where rho was found; 0 for none
    bool    decided = false;
    int64_t value = 0;
    // Set by the series when it made the powers of r by products, not as
    // the plain series makes them: its K is not that series' then.
    bool    relaxed = false;
};

// min over theta in [0, lambda] of sum_s P(s) exp(theta s), as near as one
// Newton step on its slope from the middle comes (it is convex and flat at
// its minimum, and any theta bounds: a closer one saved no terms), a
// little above for its rounding.
static double s_MomentBound(const Tovin_ScoreFreq* sfp, double lambda, double* theta)
{
    // The weights of a narrow range as powers of one exp: their rounding
    // stays far inside the margin below.
    const bool narrow = sfp->observed_max - sfp->observed_min <= 64;
    // The moment and its first two derivatives.
    auto moments = [sfp, narrow](double theta, double* m1, double* m2) {
        double m = 0.0, d1 = 0.0, d2 = 0.0;
        const double step = exp(theta);
        double w = narrow ? exp(theta * sfp->observed_min) : 0.0;
        for (int s = sfp->observed_min; s <= sfp->observed_max; ++s, w *= step) {
            if (!narrow) {
                if (sfp->prob[s] == 0.0)
                    continue;
                w = exp(theta * s);
            }
            const double pw = sfp->prob[s] * w;
            m += pw;
            d1 += s * pw;
            d2 += static_cast<double>(s) * s * pw;
        }
        *m1 = d1;
        *m2 = d2;
        return m;
    };
    double t = 0.5 * lambda, best_t = t, best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 2; ++i) {
        double d1 = 0.0, d2 = 0.0;
        const double m = moments(t, &d1, &d2);
        if (m < best) {
            best = m;
            best_t = t;
        }
        if (!(d2 > 0.0))
            break;
        t = std::min(lambda, std::max(0.0, t - d1 / d2));
    }
    *theta = best_t;
    return best * (1.0 + 1e-12);
}

// The largest correlation over all shifts of
// q(t) = cur[t - t0] exp(theta d t), t = t0 + first .. t0 + last, with
// w(z) = a^z for z >= 0 and b^-z below (a = exp(-theta d),
// b = exp(-(lambda - theta) d)); `scratch` holds last - first + 2 entries.
// Past the ends the correlation only falls, so the shifts that put z = 0 on
// first .. last + 1 give the largest.  `norms` gets the product of the
// 2-norms of q and of the correlation over all shifts (past the ends it
// falls geometrically, at a and b).
static double s_TiltedPeak(const double* cur, int64_t t0, int64_t first, int64_t last,
                           double theta_d, double a, double b, double* q, double* right,
                           double* norms)
{
    *norms = std::numeric_limits<double>::infinity();
    // Weights that overflow or vanish would lose the bound: none then.
    if (!(theta_d * static_cast<double>(t0 + first) > -600.0
          && theta_d * static_cast<double>(t0 + last + 1) < 600.0))
        return std::numeric_limits<double>::infinity();
    const double step = exp(theta_d);
    double e = exp(theta_d * static_cast<double>(t0 + first));
    // right[j]: the entries below j, weighted b^(j - i).
    double r = 0.0;
    right[0] = 0.0;
    for (int64_t i = first; i <= last; ++i) {
        q[i - first] = cur[i] * e;
        e *= step;
        r = b * (r + q[i - first]);
        right[i - first + 1] = r;
    }
    // The entries from j on, weighted a^(i - j), from the top down.
    const double top = right[last - first + 1];
    double left = 0.0, peak = top, q_squares = 0.0;
    double squares = top * top / (1.0 - b * b);
    for (int64_t i = last; i >= first; --i) {
        left = q[i - first] + a * left;
        const double at = left + right[i - first];
        peak = std::max(peak, at);
        squares += at * at;
        q_squares += q[i - first] * q[i - first];
    }
    squares += left * left * (a * a / (1.0 - a * a));
    *norms = sqrt(q_squares * squares);
    return peak;
}

// sum of x[i] y[i] for i in [0, n), in any order (the bounds' margins hold
// any rounding of these sums).
static double s_DotAnyOrder(const double* x, const double* y, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += x[i] * y[i];
        s1 += x[i + 1] * y[i + 1];
        s2 += x[i + 2] * y[i + 2];
        s3 += x[i + 3] * y[i + 3];
    }
    for (; i < n; ++i)
        s0 += x[i] * y[i];
    return (s0 + s1) + (s2 + s3);
}

// n times the terms 2n - 1 and 2n of the series (see SKTrigger), from the
// sums of n scores (`cur`, entries 0 to nR) and of n - 1 (`prev`, 0 to
// (n - 1)R), L = -lo: with f(x) = min(1, r^-x), m times term m is
// E f(S_m), and S_(n+j) is S_n plus an independent S_j, so
// E f(S_(n+j)) = sum_s P_j(s) g(s) with g(s) = E f(S_n + s).  g is made for
// every shift at once, from the top: g[k] is h[2nL - k] with h[i] the sum
// over entries e >= i of cur[e], plus those below i weighted r^(i - e).
// `g` holds 2nL + 1 entries.  `carried` holds the mass of prev's entries
// above (2n - 1)L, and gets that of cur's above (2n + 1)L for the next n.
// The rounding differs from the series' only far inside the bounds' margins.
static void s_TermsAhead(const double* cur, const double* prev, int n, int R, int L, double r,
                         double* g, double* carried, double* ahead)
{
    // h[i] for i <= 2nL only; past the entries it falls by r a step.
    const int top = n * R, at = 2 * n * L, made = std::min(at, top + 1);
    double* h = g + at;  // h[i] is h[-i]
    double below = 0.0;
    for (int i = 0; i < made; ++i) {
        h[-i] = below;
        below = r * (below + cur[i]);
    }
    h[-made] = below;
    for (int i = made + 1; i <= at; ++i)
        h[-i] = h[-(i - 1)] * r;
    double above = 0.0;
    int i = top;
    for (; i > at + L; --i)
        above += cur[i];
    const double prev_above = *carried;
    *carried = above;
    for (; i > at; --i)
        above += cur[i];
    const double cur_above = above;
    for (; i >= made; --i)
        above += cur[i];
    h[-made] += above;
    for (i = made - 1; i >= 0; --i) {
        above += cur[i];
        h[-i] += above;
    }
    // An entry e of P_j is the sum j lo + e; with the n sums it reaches 0
    // from the entry (n + j) L - e of cur on, which is g[(n - j) L + e].
    // The entries past the split count whole (g[at] is h[0]).
    const auto ahead_of = [&](const double* p, int j, double whole) {
        const int from = (n - j) * L, split = std::min(at - from, j * R);
        return s_DotAnyOrder(p, g + from, split + 1) + whole * g[at];
    };
    ahead[0] = n > 1 ? ahead_of(prev, n - 1, prev_above) : 0.0;
    ahead[1] = ahead_of(cur, n, cur_above);
}

static double s_CalcK(const Tovin_ScoreFreq* sfp, double lambda, double H,
                      SKTrigger* trigger = nullptr)
{
    if (!(lambda > 0.0 && H > 0.0 && sfp->mean_score < 0.0))
        return -1.0;
    const int low = sfp->observed_min, high = sfp->observed_max;
    const int d = (low >= -1) ? -low : s_ScoreDivisor(sfp);
    const int hi = high / d, lo = low / d;
    const double* P = sfp->prob;
    const double r = exp(-lambda * d);
    const double F = H / (lambda * d);
    if (lo == -1 && hi == 1)
        return (P[-d] - P[d]) * (P[-d] - P[d]) / P[-d];
    if (lo == -1)
        return (1.0 - r) * (sfp->mean_score / d) * (sfp->mean_score / d) / F;
    if (hi == 1)
        return (1.0 - r) * F;

    // Distributions of sums of n scores, in units of d.  The base distribution
    // is that of the scaled scores: P(low + k d), k = 0..R; only its non-zero
    // entries take part, as a wide score range is mostly zeros.
    const int R = hi - lo;
    // Kept by the thread too, as the lists below are.
    static thread_local std::vector<int> base_at;
    static thread_local std::vector<double> base_p;
    base_at.clear();
    base_p.clear();
    for (int k = 0; k <= R; ++k)
        if (P[low + k * d] != 0.0) {
            base_at.push_back(k);
            base_p.push_back(P[low + k * d]);
        }
    const int num_base = static_cast<int>(base_at.size());
    const size_t size = static_cast<size_t>(R) * kKSeriesIterMax + 1;
    // A series that cannot reach the work bound needs no count of it: its
    // lists are walked whole, as dense ones are, with no list of the
    // entries that are not zero.
    const bool counted = !s_KSeriesWithinBound(sfp);
    // Where the series is run only to bound the trigger, the powers of r are
    // products, each within j roundings of pow's, and the convolution fuses
    // its products into its sums (both far inside the bounds' margins); a
    // series that ends undecided is run again the plain way.
    const bool relaxed = trigger && trigger->rho < 1.0 && !counted;
    if (relaxed)
        trigger->relaxed = true;
    // Every list is kept by the thread and reused: each K of a rescoring
    // run would otherwise map and fault in megabytes afresh.  Only the part
    // the series reaches is touched, and it is written before it is read.
    // Very wide ranges get storage of their own, not kept.
    // The two lists of sums have R zeros on each side, so that the
    // convolution reads without bounds tests.
    const size_t guarded_size = size + 2 * static_cast<size_t>(R) + kConvolveSlack;
    static thread_local std::vector<double> kept_cur, kept_next, kept_rpow, kept_spare;
    static thread_local std::vector<int32_t> kept_nonzero;
    std::unique_ptr<double[]> cur_store, next_store, rpow_store, spare_store;
    std::unique_ptr<int32_t[]> nonzero_store;
    double *cur, *next, *rpow, *spare;  // rpow: r^j, -1 until needed
    int32_t* nonzero;
    if (size <= kKSeriesKeptMax) {
        if (kept_cur.size() < guarded_size) {
            kept_cur.resize(guarded_size);
            kept_next.resize(guarded_size);
        }
        if (kept_rpow.size() < size) {
            kept_rpow.resize(size);
            kept_spare.resize(size + 1);
        }
        if (counted && kept_nonzero.size() < size)
            kept_nonzero.resize(size);
        cur = kept_cur.data() + R;
        next = kept_next.data() + R;
        rpow = kept_rpow.data();
        spare = kept_spare.data();
        nonzero = kept_nonzero.data();
    } else {
        cur_store.reset(new (std::nothrow) double[guarded_size]());
        next_store.reset(new (std::nothrow) double[guarded_size]());
        nonzero_store.reset(new (std::nothrow) int32_t[counted ? size : 1]);
        rpow_store.reset(new (std::nothrow) double[size]);
        spare_store.reset(new (std::nothrow) double[size + 1]);
        if (!cur_store || !next_store || !nonzero_store || !rpow_store || !spare_store)
            return -1.0;
        cur = cur_store.get() + R;
        next = next_store.get() + R;
        nonzero = nonzero_store.get();
        rpow = rpow_store.get();
        spare = spare_store.get();
    }
    std::fill(cur - R, cur + 1 + R, 0.0);
    std::fill(next - R, next, 0.0);
    cur[0] = 1.0;  // the certain sum 0
    if (counted)
        nonzero[0] = 0;
    int64_t num_nonzero = 1;  // the entries of cur that are not zero, ascending
    int64_t first = 0, last = 0;  // the first and last of them
    size_t num_rpow = 0;
    size_t num_powers = 0;  // r^1 to r^num_powers made, where the work is not counted
    int64_t work = 0;
    double sum = 0.0, rho_power = 1.0;
    // sum over m <= n of rho^m / m, and over all m (-log(1 - rho)): their
    // difference bounds the terms to come more closely than the geometric
    // tail does.
    double rho_partial = 0.0;
    const double rho_total = trigger && trigger->rho < 1.0 ? -log1p(-trigger->rho) : 0.0;
    const double c = -(F * TOVIN_Expm1(-lambda * d));
    const double log_c = trigger ? log(c) : 0.0;
    // n times term n, for the terms to come from below (see SKTrigger).
    double whole_term[kKSeriesIterMax + 1];
    // n times term n as far as 2n, from s_TermsAhead; rho^2n and the sum of
    // rho^m / m over m <= 2n.
    double known[kKSeriesIterMax + 1];
    double rho_power_known = 1.0, rho_partial_known = 0.0, carried_mass = 0.0;
    // The last bound of the tilted terms past twice its n (see s_TiltedPeak).
    double last_far_share = 1.0;
    static thread_local std::vector<double> kept_ahead;
    if (trigger && trigger->rho < 1.0) {
        const size_t ahead_size = 2 * size + 2;
        if (kept_ahead.size() < ahead_size)
            kept_ahead.resize(ahead_size);
    }
    bool done = false;
    // The last share of the sharper bound (see SKTrigger), and the n it was
    // made at; it falls slowly.
    double last_share = 0.0;
    int share_n = 1;
    for (int n = 1; n <= kKSeriesIterMax && !done; ++n) {
        const size_t width = static_cast<size_t>(n) * R + 1;
        work += static_cast<int64_t>(width) + num_nonzero * num_base;
        if (counted && work > kKSeriesWorkMax)
            break;
        // Largest offset first: each sum then receives its products in the
        // order of increasing source entry, the order of the plain double loop.
        // Where the non-zero entries lie close together, the whole span is
        // walked: the zeros between add exact zeros, so the sums are the same.
        const bool dense = num_nonzero > 0 && (!counted || last - first + 1 <= 2 * num_nonzero);
        if (dense) {
            // Sums first + base_at[0] to last + base_at[num_base - 1]; the
            // others stay zero.
            const int at0 = base_at[0];
            const int64_t from = first + at0, count = last - first + 1 + base_at[num_base - 1] - at0;
            // The convolution writes every sum it spans (and some past them);
            // only the rest is cleared.
#ifdef TOVIN_HAS_AVX2
            if (relaxed && s_HasFma())
                s_ConvolveFused(next + from, count, cur + from, base_at.data(), base_p.data(),
                                num_base);
            else
#endif
                s_Convolve(next + from, count, cur + from, base_at.data(), base_p.data(),
                           num_base);
            std::fill(next, next + from, 0.0);
            std::fill(next + from + count, next + width + R, 0.0);
        } else {
            std::fill(next, next + width + R, 0.0);
            for (int b = num_base - 1; b >= 0; --b) {
                double* to = next + base_at[b];
                const double p = base_p[b];
                for (int64_t j = 0; j < num_nonzero; ++j)
                    to[nonzero[j]] += cur[nonzero[j]] * p;
            }
        }
        std::swap(cur, next);
        // Entry i holds the sum t = n lo + i.
        for (; num_rpow <= static_cast<size_t>(-n * lo); ++num_rpow)
            rpow[num_rpow] = -1.0;
        double term = 0.0;
        // Sums below 0 (entries below `split`) are weighted by r^-t; the
        // others count whole, and adding a zero leaves the term as it was.
        const size_t split = std::min(width, static_cast<size_t>(-n * lo));
        if (counted) {
            num_nonzero = 0;
            for (size_t i = 0; i < split; ++i) {
                const double v = cur[i];
                if (v == 0.0)
                    continue;
                nonzero[num_nonzero++] = static_cast<int32_t>(i);
                double& power = rpow[split - i];
                if (power < 0.0) {
                    power = pow(r, static_cast<int>(split - i));
                    work += kPowWork;
                }
                term += v * power;
            }
            for (size_t i = split; i < width; ++i) {
                const double v = cur[i];
                nonzero[num_nonzero] = static_cast<int32_t>(i);
                num_nonzero += v != 0.0;
                term += v;
            }
            if (num_nonzero) {
                first = nonzero[0];
                last = nonzero[num_nonzero - 1];
            }
        } else {
            // Every power up to split made: a zero entry adds an exact zero.
            for (; num_powers < split; ++num_powers)
                rpow[num_powers + 1] = relaxed ? (num_powers ? rpow[num_powers] * r : r)
                                               : pow(r, static_cast<int>(num_powers + 1));
            term = s_AddWeightedInOrder(term, cur, rpow + split, split);
            term = s_AddInOrder(term, cur + split, cur + width);
            first = 0;
            last = static_cast<int64_t>(width) - 1;
            while (first <= last && cur[first] == 0.0)
                ++first;
            while (last >= first && cur[last] == 0.0)
                --last;
            num_nonzero = last - first + 1;  // enough to tell none from some
        }
        whole_term[n] = term;
        term /= n;
        sum += term;
        done = term <= kKSumLimit || n == kKSeriesIterMax;
        // The bounds below take the series past n; a term this near the
        // limit may not have let the plain series on.
        if (relaxed && !done && !(term * (1.0 - 1e-6) > kKSumLimit))
            break;
        if (trigger && !done && trigger->rho < 1.0) {
            rho_power *= trigger->rho;  // rho^n
            rho_partial += rho_power / n;
            // The difference loses to rounding only far below the margin.
            const double tail =
                std::max(0.0, std::min(rho_power * trigger->rho / ((n + 1) * (1.0 - trigger->rho)),
                                       rho_total - rho_partial));
            // The terms up to 2n, nearly as the series will make them: a term
            // surely above the limit lets the next in, one surely at or below
            // it is the last.
            known[n] = whole_term[n];
            const int reach = std::min(2 * n, static_cast<int>(kKSeriesIterMax));
            if (!counted && 2 * n - 1 <= kKSeriesIterMax) {
                double ahead[2];
                s_TermsAhead(cur, next, n, R, -lo, r, kept_ahead.data(), &carried_mass, ahead);
                if (n > 1)
                    known[2 * n - 1] = ahead[0];
                if (2 * n <= kKSeriesIterMax)
                    known[2 * n] = ahead[1];
            }
            for (int m = 2 * n - 1; m <= 2 * n; ++m) {
                rho_power_known *= trigger->rho;
                rho_partial_known += rho_power_known / m;
            }
            // The first terms leave far too much to come to decide.
            if (n < kFirstBoundedTerm)
                continue;
            const int num_known = counted ? n : reach;
            double known_low = sum, known_high = sum;
            bool running = true, ends = false;
            for (int m = n + 1; m <= num_known; ++m) {
                const double t = known[m] / m;
                known_high += t * (1.0 + 1e-6);
                if (running)
                    known_low += t * (1.0 - 1e-6);
                if (m == kKSeriesIterMax || t * (1.0 + 1e-6) <= kKSumLimit) {
                    ends = true;  // no later term is added
                    break;
                }
                running = running && t * (1.0 - 1e-6) > kKSumLimit;
            }
            // Past them, from below as above (f(a + b) >= f(a) f(b)).
            if (running && !ends) {
                double more = 0.0, from[kKSeriesIterMax + 1];
                const int k0 = num_known;
                for (int m = k0 + 1; m <= kKSeriesIterMax; ++m) {
                    const int k = m - k0;
                    from[m] = known[k0] * (k <= k0 ? known[k] : from[k]);
                    const double least = from[m] / m * (1.0 - 1e-6);
                    more += least;
                    if (!(least > kKSumLimit) || least < 1e-2 * more)
                        break;
                }
                known_low += more * (1.0 - 1e-6);
            }
            const double after_known =
                ends ? 0.0
                     : std::max(0.0, std::min(rho_power_known * trigger->rho
                                                  / ((2 * n + 1) * (1.0 - trigger->rho)),
                                              rho_total - rho_partial_known));
            const double lower_sum = std::max(sum, known_low - 1e-12);
            const double high_v = (trigger->offset - 2.0 * lower_sum - log_c) / lambda;
            const double high_t = high_v + 1e-9 * (1.0 + fabs(high_v));
            // Margins for the rounding of the terms, the sums and the logs.
            // `share` bounds the tilted terms to come (1 always does), `far`
            // those past 2n.
            const auto decided_within = [&](double upper_sum) {
                const double low_v = (trigger->offset - 2.0 * upper_sum - log_c) / lambda;
                const double low_t = low_v - 1e-9 * (1.0 + fabs(low_v));
                return std::isfinite(low_t) && std::isfinite(high_t) && fabs(low_t) < 1e15
                       && fabs(high_t) < 1e15
                       && static_cast<int64_t>(low_t) == static_cast<int64_t>(high_t);
            };
            const auto decided_with = [&](double share, double far) {
                return decided_within(
                    std::min(sum + tail * share * (1.0 + 1e-6),
                             known_high + after_known * std::min(share, far) * (1.0 + 1e-6))
                    + 1e-12);
            };
            bool decided = decided_with(last_share > 0.0 ? last_share : 1.0, last_far_share);
            // The sharper bounds cost about a term's pass: they are made only
            // where the known terms with nothing past them would decide, and
            // once made, where the last ones scaled down by the square root
            // of the terms since would (they fall more slowly than that).
            const double since = last_share > 0.0 ? sqrt(static_cast<double>(share_n) / n) : 0.0;
            if (!decided && trigger->theta > 0.0 && trigger->theta < lambda && num_nonzero > 0
                && static_cast<size_t>(last - first) + 2 <= size
                && (last_share > 0.0
                        ? decided_with(last_share * since, last_far_share * since)
                        : decided_within(std::max(lower_sum, known_high) + 1e-12))) {
                // next is rewritten before the next term reads it.
                double norms = 0.0;
                const double peak = s_TiltedPeak(
                    cur, static_cast<int64_t>(n) * lo, first, last,
                    trigger->theta * d, exp(-trigger->theta * d),
                    exp(-(lambda - trigger->theta) * d), next, spare, &norms);
                const double share = peak * (1.0 + 1e-6) / rho_power;
                // Past 2n: by Cauchy-Schwarz, as the sums of more than n tilted
                // steps have no larger a norm than those of n.
                const double far = norms * (1.0 + 1e-6) / rho_power / rho_power;
                if (std::isfinite(share) && share < 1.0) {
                    if (std::isfinite(far))
                        last_far_share = std::min(1.0, far);
                    decided = decided_with(share, last_far_share);
                    last_share = share;
                    share_n = n;
                }
            }
            if (decided) {
                trigger->decided = true;
                trigger->value = static_cast<int64_t>(high_t);
                return exp(-2.0 * sum) / c;  // an upper bound of K, not read
            }
        }
    }
    if (!done)
        return -1.0;  // the work bound was reached
    return -exp(-2.0 * sum) / (F * TOVIN_Expm1(-lambda * d));
}

static void s_KarlinFailure(Tovin_KarlinBlk* kbp)
{
    kbp->lambda = kbp->k = kbp->h = -1.0;
    kbp->log_k = std::numeric_limits<double>::infinity();
}

// Lambda and H of `sfp`, and K unless `k_unread` and its series always ends
// (then K and its log are left as they were).  A failure of any of them is
// the block's.
static int16_t s_KarlinBlkCalc(Tovin_KarlinBlk* kbp, const Tovin_ScoreFreq* sfp, bool k_unread)
{
    if (!kbp || !sfp)
        return 1;
    const double lambda = Tovin_KarlinLambdaNR(sfp, 0.5);
    if (lambda < 0.0)
        return s_KarlinFailure(kbp), 1;
    const double h = s_CalcH(sfp, lambda);
    if (h < 0.0)
        return s_KarlinFailure(kbp), 1;
    // s_CalcK's own refusals are failures too.
    if (!(k_unread && lambda > 0.0 && h > 0.0 && sfp->mean_score < 0.0
          && s_KSeriesWithinBound(sfp))) {
        const double k = s_CalcK(sfp, lambda, h);
        if (k < 0.0)
            return s_KarlinFailure(kbp), 1;
        kbp->k = k;
        kbp->log_k = log(k);
    }
    kbp->lambda = lambda;
    kbp->h = h;
    return 0;
}

int16_t Tovin_KarlinBlkLambdaHCalc(Tovin_KarlinBlk* kbp, const Tovin_ScoreFreq* sfp)
{
    return s_KarlinBlkCalc(kbp, sfp, true);
}

static int16_t s_GapTriggerMade(const Tovin_ScoreFreq* sfp, double lambda, double h,
                                double offset, int64_t* trigger)
{
    SKTrigger t;
    t.offset = offset;
    const int low = sfp->observed_min, high = sfp->observed_max;
    const int d = (low >= -1) ? -low : s_ScoreDivisor(sfp);
    // Only a series that always ends may stop early: one that may give up
    // has no K to bound.
    if (lambda > 0.0 && h > 0.0 && sfp->mean_score < 0.0 && low / d != -1 && high / d != 1
        && s_KSeriesWithinBound(sfp))
        t.rho = s_MomentBound(sfp, lambda, &t.theta);
    double k = s_CalcK(sfp, lambda, h, &t);
    if (t.decided) {
        *trigger = t.value;
        return 0;
    }
    if (t.relaxed)
        k = s_CalcK(sfp, lambda, h);
    if (k < 0.0)
        return 1;
    *trigger = static_cast<int64_t>((offset + log(k)) / lambda);
    return 0;
}

namespace {

// Gap triggers made in this process, by all they are made from: queries of
// one composition (repeats in a database of proteins are common) have one
// distribution, so its trigger is the one made before.  One entry a slot,
// the last made wins.  The slots are plain and zero until written, so a run
// touches the pages of the slots it uses and nothing walks them at exit; the
// keys live as long as the process.
struct SGapTriggerSlot {
    double* key;  // `size` values, null while the slot is empty
    size_t  size;
    int64_t trigger;
};
enum { kGapTriggerSlots = 1024 };
std::mutex      s_GapTriggerLock;
SGapTriggerSlot s_GapTriggerSlots[kGapTriggerSlots];

}  // namespace

// lambda, h, the offset, the mean, the range and the probabilities, bit for bit.
static void s_GapTriggerKey(const Tovin_ScoreFreq* sfp, double lambda, double h, double offset,
                            std::vector<double>* key)
{
    key->assign({lambda, h, offset, sfp->mean_score, static_cast<double>(sfp->observed_min),
                 static_cast<double>(sfp->observed_max)});
    key->insert(key->end(), sfp->prob + sfp->observed_min, sfp->prob + sfp->observed_max + 1);
}

static size_t s_KeySlot(const std::vector<double>& key)
{
    uint64_t hash = 1469598103934665603ull;
    for (double v : key) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
        hash ^= hash >> 29;
    }
    return static_cast<size_t>(hash % kGapTriggerSlots);
}

int16_t Tovin_KarlinGapTrigger(const Tovin_ScoreFreq* sfp, double lambda, double h,
                               double offset, int64_t* trigger)
{
    if (!sfp || !trigger)
        return 1;
    const bool keyed = sfp->prob && sfp->observed_min <= sfp->observed_max
                       && sfp->observed_min >= sfp->score_min
                       && sfp->observed_max <= sfp->score_max;
    if (!keyed)
        return s_GapTriggerMade(sfp, lambda, h, offset, trigger);
    static thread_local std::vector<double> key;
    s_GapTriggerKey(sfp, lambda, h, offset, &key);
    SGapTriggerSlot& slot = s_GapTriggerSlots[s_KeySlot(key)];
    {
        std::lock_guard<std::mutex> hold(s_GapTriggerLock);
        if (slot.key && slot.size == key.size() && std::equal(key.begin(), key.end(), slot.key)) {
            *trigger = slot.trigger;
            return 0;
        }
    }
    const int16_t status = s_GapTriggerMade(sfp, lambda, h, offset, trigger);
    if (status == 0) {
        std::unique_ptr<double[]> fresh(new double[key.size()]);
        std::copy(key.begin(), key.end(), fresh.get());
        std::lock_guard<std::mutex> hold(s_GapTriggerLock);
        double* old = slot.key;
        slot.key = fresh.release();
        slot.size = key.size();
        slot.trigger = *trigger;
        fresh.reset(old);
    }
    return status;
}

struct TovinGapTriggers {
    struct SKept {
        bool    known = false;
        double  offset = 0.0, lambda = 0.0, h = 0.0;
        int64_t trigger = 0;
    };
    std::mutex         lock;  // the searches of a block's threads share it
    std::vector<SKept> kept;
};

TovinGapTriggers* Tovin_GapTriggersFree(TovinGapTriggers* triggers)
{
    delete triggers;
    return nullptr;
}

int16_t Tovin_ScoreBlkGapTrigger(const TovinScoreBlk* sbp, int c, double offset,
                                 int64_t* trigger)
{
    if (!sbp || !trigger || c < 0 || c >= sbp->number_of_contexts || !sbp->score_freqs
        || !sbp->karlin_std || !sbp->karlin_std[c])
        return 1;
    const Tovin_KarlinBlk* kbp = sbp->karlin_std[c];
    TovinGapTriggers* triggers = sbp->gap_triggers;
    if (triggers) {
        std::lock_guard<std::mutex> hold(triggers->lock);
        const TovinGapTriggers::SKept& k = triggers->kept[c];
        if (k.known && k.offset == offset && k.lambda == kbp->lambda && k.h == kbp->h) {
            *trigger = k.trigger;
            return 0;
        }
    }
    const int16_t status =
        Tovin_KarlinGapTrigger(sbp->score_freqs[c], kbp->lambda, kbp->h, offset, trigger);
    if (status == 0 && triggers) {
        std::lock_guard<std::mutex> hold(triggers->lock);
        triggers->kept[c] = {true, offset, kbp->lambda, kbp->h, *trigger};
    }
    return status;
}

int16_t Tovin_KarlinBlkUngappedCalc(Tovin_KarlinBlk* kbp, const Tovin_ScoreFreq* sfp)
{
    return s_KarlinBlkCalc(kbp, sfp, false);
}

namespace {

// What the ideal block is made of: the alphabet, the score range and the
// matrix over the alphabet (the standard composition follows from the
// alphabet).
struct SIdealInputs {
    int              header[6];
    std::vector<int> scores;  // row by row

    explicit SIdealInputs(const TovinScoreBlk* sbp)
        : header{sbp->alphabet_id, sbp->protein_alphabet, sbp->alphabet_start,
                 sbp->alphabet_size, sbp->loscore, sbp->hiscore}
    {
    }
    bool RowsAre(const TovinScoreBlk* sbp) const
    {
        const int start = sbp->alphabet_start, size = sbp->alphabet_size;
        for (int i = 0; i < size; ++i)
            if (memcmp(scores.data() + static_cast<size_t>(i) * size,
                       sbp->score_matrix->scores[start + i] + start, size * sizeof(int)))
                return false;
        return true;
    }
    void TakeRows(const TovinScoreBlk* sbp)
    {
        const int start = sbp->alphabet_start, size = sbp->alphabet_size;
        for (int i = 0; i < size; ++i)
            scores.insert(scores.end(), sbp->score_matrix->scores[start + i] + start,
                          sbp->score_matrix->scores[start + i] + start + size);
    }
};

}  // namespace

// The ideal block, made once per process for each matrix: every batch of a
// run asks for the ideal block of the same matrix, whose K series costs as
// much as a query's.  The same inputs make the same distribution, so a kept
// block is the one the series would give.
int16_t Tovin_ScoreBlkKbpIdealCalc(TovinScoreBlk* sbp)
{
    if (!sbp)
        return 1;
    if (!sbp->karlin_ideal)
        sbp->karlin_ideal = Tovin_KarlinBlkNew();
    const bool keyed = sbp->karlin_ideal && sbp->score_matrix && sbp->score_matrix->scores
                       && sbp->alphabet_size > 0;
    struct SKept {
        SIdealInputs    inputs;
        Tovin_KarlinBlk block;
    };
    static std::mutex lock;
    static std::vector<SKept> kept;
    enum { kKeptMax = 64 };  // a few matrices; a run's own never leave
    if (keyed) {
        const SIdealInputs inputs(sbp);
        std::lock_guard<std::mutex> guard(lock);
        for (const SKept& k : kept)
            if (!memcmp(k.inputs.header, inputs.header, sizeof inputs.header)
                && k.inputs.RowsAre(sbp)) {
                Tovin_KarlinBlk* kbp = sbp->karlin_ideal;
                kbp->lambda = k.block.lambda;
                kbp->k = k.block.k;
                kbp->log_k = k.block.log_k;
                kbp->h = k.block.h;
                return 0;
            }
    }
    Tovin_ResFreq* stdrfp = Tovin_ResFreqNew(sbp);
    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(sbp->loscore, sbp->hiscore);
    if (stdrfp && sfp && sbp->karlin_ideal) {
        Tovin_ResFreqStdComp(sbp, stdrfp);
        TOVIN_ComputeScoreProbabilities(sbp, sfp, stdrfp, stdrfp);
        if (Tovin_KarlinBlkUngappedCalc(sbp->karlin_ideal, sfp) == 0 && keyed) {
            try {
                SKept k{SIdealInputs(sbp), *sbp->karlin_ideal};
                k.inputs.TakeRows(sbp);
                std::lock_guard<std::mutex> guard(lock);
                if (kept.size() < kKeptMax)
                    kept.push_back(std::move(k));
            } catch (const std::bad_alloc&) {
            }
        }
    }
    Tovin_ScoreFreqFree(sfp);
    Tovin_ResFreqFree(stdrfp);
    return 0;
}

// TOVIN_ComputeScoreProbabilities against one background for a batch's
// contexts: each row's scores in range and their letters' probabilities are
// listed once, in the column order the sums are made in, so every sum gets
// the same products in the same order.
class CScoreSums
{
public:
    CScoreSums(const TovinScoreBlk* sbp, const Tovin_ResFreq* background)
        : m_Start(sbp->alphabet_start), m_Low(sbp->loscore), m_High(sbp->hiscore),
          m_RowStart(size_t(sbp->alphabet_size) + 1, 0)
    {
        int** m = sbp->score_matrix->scores;
        for (int i = 0; i < sbp->alphabet_size; ++i) {
            const int* row = m[m_Start + i];
            for (int j = m_Start; j < m_Start + sbp->alphabet_size; ++j) {
                const double q = background->prob[j];
                if (q != 0.0 && row[j] >= m_Low && row[j] <= m_High)
                    m_Pairs.push_back(SPair{q, row[j]});
            }
            m_RowStart[i + 1] = m_Pairs.size();
        }
    }

    void Fill(Tovin_ScoreFreq* sfp, const Tovin_ResFreq* rfp) const
    {
        for (int s = sfp->score_min; s <= sfp->score_max; ++s)
            sfp->prob[s] = 0.0;
        double* const prob = sfp->prob;
        const SPair* pairs = m_Pairs.data();
        for (size_t i = 0; i + 1 < m_RowStart.size(); ++i) {
            const double pi = rfp->prob[m_Start + int(i)];
            if (pi == 0.0)
                continue;
            for (size_t k = m_RowStart[i]; k < m_RowStart[i + 1]; ++k)
                prob[pairs[k].score] += pi * pairs[k].prob;
        }
        s_ScoreProbabilitiesNormalize(sfp);
    }

    // Whether `sfp` covers the same score range the list was made for.
    bool Fits(const Tovin_ScoreFreq* sfp) const
    {
        return sfp->score_min == m_Low && sfp->score_max == m_High;
    }

private:
    struct SPair {
        double prob;
        int    score;
    };
    int m_Start, m_Low, m_High;
    std::vector<size_t> m_RowStart;
    std::vector<SPair>  m_Pairs;
};

// Composition of a batch's contexts; ambiguous residues do not count.
class CQueryComposition
{
public:
    explicit CQueryComposition(const TovinScoreBlk* sbp)
        : m_Start(sbp->alphabet_start), m_Size(sbp->alphabet_size), m_Bin(256),
          m_Whole(size_t(sbp->alphabet_size) + 1)
    {
        // Each byte's letter, or the last bin for what is not counted: the
        // counts are those of a test per residue, found by one lookup.
        const unsigned letters = static_cast<unsigned>(m_Size);
        const bool nucleotide = sbp->alphabet_id == kTovinAlphabetNucleotide;
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned c = static_cast<unsigned>((nucleotide ? b % 16 : b) - m_Start);
            m_Bin[b] = c < letters ? c : letters;
        }
        for (int i = 0; i < sbp->ambig_occupy; ++i) {
            const int c = sbp->ambiguous_residues[i] - m_Start;
            if (c >= 0 && c < m_Size)
                for (unsigned b = 0; b < 256; ++b)
                    if (m_Bin[b] == unsigned(c))
                        m_Bin[b] = letters;
        }
    }

    void Fill(const uint8_t* seq, int length, Tovin_ResFreq* rfp)
    {
        std::fill(m_Whole.begin(), m_Whole.end(), 0u);
        const uint32_t* bin = m_Bin.data();
        uint32_t* whole = m_Whole.data();
        for (int i = 0; i < length; ++i)
            ++whole[bin[seq[i]]];
        // Whole counts are exact in doubles, so is their sum.
        double total = 0.0;
        for (int i = 0; i < m_Size; ++i)
            total += double(whole[i]);
        for (int i = 0; i < m_Size; ++i)
            rfp->prob[m_Start + i] = total > 0.0 ? double(whole[i]) / total : 0.0;
    }

private:
    int m_Start, m_Size;
    std::vector<uint32_t> m_Bin;
    std::vector<uint32_t> m_Whole;
};

int16_t Tovin_ScoreBlkKbpUngappedCalc(ETovinProgramType program, TovinScoreBlk* sbp,
                                      const uint8_t* query, TovinQueryInfo* query_info,
                                      Tovin_Message** messages)
{
    if (!sbp || !query || !query_info)
        return 1;
    int16_t status = Tovin_ScoreBlkKbpIdealCalc(sbp);
    if (status)
        return status;
    const bool capped = program == eProgTovinx || program == eProgTtovinx
                        || program == eProgRpsTtovinn;
    const bool translated = Tovin_QueryIsTranslated(program);
    Tovin_ResFreq* stdrfp = Tovin_ResFreqNew(sbp);
    Tovin_ResFreq* rfp = Tovin_ResFreqNew(sbp);
    if (!stdrfp || !rfp) {
        Tovin_ResFreqFree(stdrfp);
        Tovin_ResFreqFree(rfp);
        return kTovinStatusOutOfMemory;
    }
    Tovin_ResFreqStdComp(sbp, stdrfp);
    // New frequencies, new triggers.
    sbp->gap_triggers = Tovin_GapTriggersFree(sbp->gap_triggers);
    if (sbp->ungapped_k_deferred && sbp->number_of_contexts > 0) {
        try {
            sbp->gap_triggers = new TovinGapTriggers;
            sbp->gap_triggers->kept.resize(size_t(sbp->number_of_contexts));
        } catch (const std::bad_alloc&) {
            sbp->gap_triggers = Tovin_GapTriggersFree(sbp->gap_triggers);
        }
    }
    bool computed = false;
    CQueryComposition composition(sbp);
    const CScoreSums sums(sbp, stdrfp);
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        TovinContextInfo& ctx = query_info->context_array[c];
        if (!ctx.is_valid || c >= sbp->number_of_contexts)
            continue;
        composition.Fill(query + ctx.query_offset, ctx.context_length, rfp);
        Tovin_ScoreFreqFree(sbp->score_freqs[c]);
        sbp->score_freqs[c] = Tovin_ScoreFreqNew(sbp->loscore, sbp->hiscore);
        Tovin_KarlinBlkFree(sbp->karlin_std[c]);
        sbp->karlin_std[c] = Tovin_KarlinBlkNew();
        Tovin_KarlinBlkFree(sbp->karlin_psi[c]);
        sbp->karlin_psi[c] = Tovin_KarlinBlkNew();
        bool ok = sbp->score_freqs[c] && sbp->karlin_std[c] && sbp->karlin_psi[c];
        if (ok) {
            if (sums.Fits(sbp->score_freqs[c]))
                sums.Fill(sbp->score_freqs[c], rfp);
            else
                TOVIN_ComputeScoreProbabilities(sbp, sbp->score_freqs[c], rfp, stdrfp);
            if (sbp->ungapped_k_deferred) {
                Tovin_KarlinBlk* kbp = sbp->karlin_std[c];
                kbp->k = kbp->log_k = std::numeric_limits<double>::quiet_NaN();
                ok = Tovin_KarlinBlkLambdaHCalc(kbp, sbp->score_freqs[c]) == 0;
            } else {
                ok = Tovin_KarlinBlkUngappedCalc(sbp->karlin_std[c], sbp->score_freqs[c]) == 0;
            }
        }
        if (!ok) {
            ctx.is_valid = false;
            sbp->score_freqs[c] = Tovin_ScoreFreqFree(sbp->score_freqs[c]);
            sbp->karlin_std[c] = Tovin_KarlinBlkFree(sbp->karlin_std[c]);
            sbp->karlin_psi[c] = Tovin_KarlinBlkFree(sbp->karlin_psi[c]);
            if (!translated)
                Tovin_MessageWrite(messages, eSeverityWarning, c,
                                   kTovinErrMsg_CantCalculateUngappedKAParams);
            continue;
        }
        // The same frequencies give the same block: the K series is the
        // dearest part of a search's set-up, so it is run once per context.
        Tovin_KarlinBlkCopy(sbp->karlin_psi[c], sbp->karlin_std[c]);
        if (capped && sbp->karlin_ideal && sbp->karlin_std[c]->lambda >= sbp->karlin_ideal->lambda)
            Tovin_KarlinBlkCopy(sbp->karlin_std[c], sbp->karlin_ideal);
        computed = true;
    }
    Tovin_ResFreqFree(stdrfp);
    Tovin_ResFreqFree(rfp);
    if (!computed && translated)
        Tovin_MessageWrite(messages, eSeverityWarning, kTovinMessageNoContext,
                           kTovinErrMsg_CantCalculateUngappedKAParams);
    sbp->karlin_ungapped = Tovin_QueryIsPssm(program) ? sbp->karlin_psi : sbp->karlin_std;
    return computed ? 0 : 1;
}

}  // namespace vorn
