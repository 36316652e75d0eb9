/*
 * Solves for a length adjustment by bracketed iteration, and computes e-values for chains of
 * linked HSPs. The three SumE functions turn a chain's summed normalized score into an adjusted
 * score s, and differ in how they charge for the gaps between members. They hand s to s_SumEValue,
 * which for two or more HSPs gets a p-value from s_SumPValue and scales it to the search space.
 * That p-value comes from a closed form, a table or a nested Romberg integration, depending on r
 * and s. The two integrands share their state through one SInnerArgs.
 */
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vorn {

// Solves ell = alpha_d_lambda * (logK + ln((m - ell)(n - N * ell))) + beta by fixed-point steps
// kept inside a shrinking bracket. Returns 0 on convergence and 1 otherwise; *length_adjustment is
// written either way, without convergence as the truncated lower bound.
int32_t TOVIN_ComputeLengthAdjustment(double K, double logK, double alpha_d_lambda,
                                      double beta, int32_t query_length, int64_t db_length,
                                      int32_t db_num_seqs, int32_t* length_adjustment)
{
    enum { kMaxIterations = 20 };
    const double m = query_length, n = static_cast<double>(db_length), N = db_num_seqs;
    // Negative when K * m * n is below max(m, n) even at ell = 0, which leaves nothing to adjust.
    const double c = m * n - std::max(m, n) / K;
    if (c < 0) {
        *length_adjustment = 0;
        return 1;
    }
    double ell_min = 0, ell_max, ell_next = 0;
    {
        const double a = N, mb = m * N + n;
        // Smaller root of N * ell^2 - (m * N + n) * ell + c = 0, up to which K * (m - ell) * (n -
        // N * ell) >= max(m, n) holds, so log(ss) stays defined. This form avoids subtracting two
        // nearly equal numbers. With m = 100, n = 1000, N = 1 and K = 0.1, c is 90000 and ell_max
        // about 89.
        ell_max = 2 * c / (mb + sqrt(mb * mb - 4 * a * c));
    }
    bool converged = false;
    for (int i = 1; i <= kMaxIterations; ++i) {
        const double ell = ell_next;
        const double ss = (m - ell) * (n - N * ell);
        const double ell_bar = alpha_d_lambda * (logK + log(ss)) + beta;
        if (ell_bar >= ell) {
            ell_min = ell;
            if (ell_bar - ell_min <= 1.0) {
                converged = true;
                break;
            }
            if (ell_min == ell_max)
                break;
        } else {
            ell_max = ell;
        }
        // The new estimate is used while it lies in the bracket; otherwise the first round tries
        // the upper end and later rounds bisect.
        if (ell_min <= ell_bar && ell_bar <= ell_max)
            ell_next = ell_bar;
        else
            ell_next = (i == 1) ? ell_max : (ell_min + ell_max) / 2;
    }
    if (!converged) {
        *length_adjustment = static_cast<int32_t>(ell_min);
        return 1;
    }
    *length_adjustment = static_cast<int32_t>(ell_min);
    // Truncation can lose almost one unit, so the next integer is taken if it is within ell_max
    // and still satisfies the inequality.
    const double ceil_min = ceil(ell_min);
    if (ceil_min <= ell_max) {
        const double ss = (m - ceil_min) * (n - N * ceil_min);
        if (alpha_d_lambda * (logK + log(ss)) + beta >= ceil_min)
            *length_adjustment = static_cast<int32_t>(ceil_min);
    }
    return 0;
}

namespace {

struct SInnerArgs {
    double adj1;   // (r - 2) ln r - ln Gamma(r - 1) - ln Gamma(r)
    double x;      // outer variable
    int    r;
    double r_inv;
};

// Evaluates y^(r-2) * exp(adj1 - x - exp(y - x/r)), adding logarithms first so that large factors
// cancel before exp.
double s_InnerIntegrand(double y, void* vp)
{
    const SInnerArgs* a = static_cast<SInnerArgs*>(vp);
    const double d = y - a->x * a->r_inv;
    if (d > 700.0)  // exp overflows
        return 0.0;
    const double e = exp(d);
    if (a->r == 2)
        return exp(a->adj1 - a->x - e);
    // Avoids log(0); for r > 2 the factor y^(r-2) is zero here.
    if (y == 0.0)
        return 0.0;
    return exp((a->r - 2) * log(y) + a->adj1 - a->x - e);
}

// Stores x in the shared arguments before integrating over y, because the inner integrand reads it
// there. Beyond y = x/r + 3 the factor exp(-exp(y - x/r)) is below exp(-20), so the range is cut
// there.
double s_OuterIntegrand(double x, void* vp)
{
    SInnerArgs* a = static_cast<SInnerArgs*>(vp);
    a->x = x;
    const double upper = x > 0 ? x * a->r_inv + 3.0 : 3.0;
    return TOVIN_RombergIntegrate(s_InnerIntegrand, a, 0.0, upper, 0.002, 0, 1);
}

// P-values for r = 2 in steps of 0.5 in s, running backwards from s = 5 at index 0 to s = -4 at
// the last index. The other two tables use the same layout, and their lengths must match count in
// s_SumPValue.
const double kTab2[] = {0.01669, 0.0249, 0.03683, 0.0539, 0.07794, 0.1111, 0.1559,
                        0.2146, 0.289, 0.3794, 0.4836, 0.5965, 0.7092, 0.8114,
                        0.8931, 0.949, 0.9806, 0.9944, 0.9989};
const double kTab3[] = {0.0001682, 0.0002542, 0.0003829, 0.0005745, 0.0008587, 0.001278,
                        0.001893, 0.002789, 0.004088, 0.005958, 0.008627, 0.0124,
                        0.0177, 0.02505, 0.03514, 0.0488, 0.06704, 0.09103,
                        0.122, 0.1612, 0.2097, 0.2682, 0.3368, 0.4145,
                        0.4994, 0.5881, 0.6765, 0.7596, 0.8326, 0.8922,
                        0.9367, 0.9667, 0.9846, 0.9939, 0.998};
const double kTab4[] = {2.658e-07, 4.064e-07, 6.203e-07, 9.45e-07, 1.437e-06, 2.181e-06,
                        3.302e-06, 4.99e-06, 7.524e-06, 1.132e-05, 1.698e-05, 2.541e-05,
                        3.791e-05, 5.641e-05, 8.368e-05, 0.0001237, 0.0001823, 0.0002677,
                        0.0003915, 0.0005704, 0.0008275, 0.001195, 0.001718, 0.002457,
                        0.003494, 0.004942, 0.006948, 0.009702, 0.01346, 0.01853,
                        0.02532, 0.03431, 0.04607, 0.06128, 0.08068, 0.1051,
                        0.1352, 0.1719, 0.2157, 0.2669, 0.3254, 0.3906,
                        0.4612, 0.5355, 0.611, 0.6849, 0.7544, 0.8168,
                        0.8699, 0.9127, 0.9451, 0.9679, 0.9827, 0.9915, 0.9963};

}  // namespace

double s_SumPValue(int32_t r, double s)
{
    // 1 - exp(-exp(-s)), through expm1 so that tiny results at large s keep their precision.
    if (r == 1)
        return -TOVIN_Expm1(-exp(-s));
    if (r < 1)
        return 0.0;
    if (r <= 4) {
        if (s >= r * r + r - 1)
            return r * exp((r - 1) * log(s) - s - 2.0 * TOVIN_LnGammaInt(r + 1));
        if (s <= -2.0 * r)
            return 1.0;
        const double* tab = r == 2 ? kTab2 : (r == 3 ? kTab3 : kTab4);
        const int count = r == 2 ? 19 : (r == 3 ? 35 : 55);
        // Half-unit steps above s = -2r. The two returns above keep g between 0 and count - 1, so
        // k - 1 is not negative. For r = 2 and s = 0.25, g = 8.5 and k = 10, giving (0.3794 +
        // 0.4836) / 2 = 0.4315.
        const double g = 4.0 * r + 2.0 * s;
        const int i = static_cast<int>(g);
        const double f = g - i;
        const int k = (count - 1) - i;
        return f * tab[k - 1] + (1.0 - f) * tab[k];
    }
    double threshold;
    if (r <= 7)
        threshold = -2.3 * r;
    else if (r <= 14)
        threshold = -2.5 * r;
    else if (r <= 26)
        threshold = -3.0 * r;
    else if (r <= 50)
        threshold = -3.4 * r;
    else if (r <= 100)
        threshold = -4.0 * r;
    else
        threshold = -r * (r - 1.0) - 4.0 * sqrt(static_cast<double>(r));
    if (s <= threshold)
        return 1.0;
    const double mode = r * (1.0 - log(static_cast<double>(r))) - 0.5;
    const double sqrt_r = sqrt(static_cast<double>(r));
    if (s <= mode - 4.0 * sqrt_r)
        return 1.0;
    int itmin;
    double t;
    // The upper limit t stands in for infinity; for s left of the mode it is measured from the
    // mode, so that the peak is covered.
    if (s >= mode) {
        t = s + 6.0 * sqrt_r;
        itmin = 1;
    } else {
        t = mode + 6.0 * sqrt_r;
        itmin = 2;
    }
    SInnerArgs args;
    args.r = r;
    args.r_inv = 1.0 / r;
    args.adj1 = (r - 2) * log(static_cast<double>(r)) - TOVIN_LnGammaInt(r - 1)
                - TOVIN_LnGammaInt(r);
    args.x = 0;
    double d;
    // Left of the mode a result under 0.4 is implausibly small, so the integration is repeated
    // with itmin 3 and then 4. From the mode on it runs once.
    do {
        d = TOVIN_RombergIntegrate(s_OuterIntegrand, &args, s, t, 0.002, 0, itmin);
        if (std::isinf(d))
            return d;
    } while (s < mode && d < 0.4 && itmin++ < 4);
    return std::min(d, 1.0);
}

// e-value of a chain: the single-HSP form for one HSP, else the p-value of the
// adjusted score `s` scaled from the pair's lengths to the search space.
static double s_SumEValue(int16_t num, double xsum, double s, double pair, int64_t searchsp_eff,
                          double weight_divisor)
{
    const double e = (num == 1) ? searchsp_eff * exp(-xsum)
                                : TOVIN_KarlinPtoE(s_SumPValue(num, s)) * (searchsp_eff / pair);
    if (weight_divisor == 0.0)
        return INT32_MAX;
    return std::min(static_cast<double>(INT32_MAX), e / weight_divisor);
}

// One window serves both sequences, hence the factor 2: num = 3 and start_points = 50 subtract 4
// ln 50, about 15.6.
double TOVIN_SmallGapSumE(int32_t start_points, int16_t num, double xsum,
                          int32_t query_length, int32_t subject_length,
                          int64_t searchsp_eff, double weight_divisor)
{
    const double pair = static_cast<double>(query_length) * subject_length;
    const double s = xsum - log(pair) - 2.0 * (num - 1) * log(static_cast<double>(start_points))
                     - TOVIN_LnFactorial(num);
    return s_SumEValue(num, xsum, s, pair, searchsp_eff, weight_divisor);
}

// As TOVIN_SmallGapSumE, but with a separate window for the query and the subject; equal windows
// give the same s.
double TOVIN_UnevenGapSumE(int32_t query_start_points, int32_t subject_start_points,
                           int16_t num, int32_t query_length, int32_t subject_length,
                           int64_t searchsp_eff, double xsum, double weight_divisor)
{
    const double pair = static_cast<double>(query_length) * subject_length;
    const double s = xsum - log(pair)
                     - (num - 1) * (log(static_cast<double>(query_start_points))
                                    + log(static_cast<double>(subject_start_points)))
                     - TOVIN_LnFactorial(num);
    return s_SumEValue(num, xsum, s, pair, searchsp_eff, weight_divisor);
}

// Without a window, ln(pair) is charged once per HSP and ln(num!) is added back.
double TOVIN_LargeGapSumE(int16_t num, double xsum, int32_t query_length,
                          int32_t subject_length, int64_t searchsp_eff, double weight_divisor)
{
    const double pair = static_cast<double>(query_length) * subject_length;
    const double s = xsum - num * log(pair) + TOVIN_LnFactorial(num);
    return s_SumEValue(num, xsum, s, pair, searchsp_eff, weight_divisor);
}

}  // namespace vorn
