/*
 * Numeric helpers for small-argument exponentials and logs, integration, integer gcd, rounding,
 * powers, factorials, log-gamma and error functions. Most are pure functions. Log-gamma backs the
 * factorial routines wherever their exact table ends, and positive infinity is the common answer
 * for a pole or a failed integration. The one piece of mutable state is the table behind lnfact,
 * which grows on demand under a lock and is read without it once an entry is final.
 */
#include <algo/tovin/core/tovin_math.hpp>

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <limits>
#include <mutex>

namespace vorn {

static const double kPosInf = std::numeric_limits<double>::infinity();

double TOVIN_Expm1(double x)
{
    double absx = fabs(x);
    // Near zero exp(x) is close to 1, so subtracting 1 would cancel the leading digits; the series
    // avoids that.
    if (absx > 0.33)
        return exp(x) - 1.0;
    if (absx < 1.0e-16)
        return x;
    // Taylor sum x^k / k!, k = 1..13, by Horner's rule.
    double sum = 1.0;
    for (int k = 13; k >= 2; --k)
        sum = 1.0 + sum * x / k;
    return x * sum;
}

double TOVIN_Log1p(double x)
{
    // The same cancellation arises in x + 1.0, so small x uses x - x^2/2 + x^3/3 - ...
    if (fabs(x) >= 0.2)
        return log(x + 1.0);
    double sum = 0.0, y = x;
    const double kEps = ldexp(1.0, -52);
    // Each pass adds an odd term and subtracts an even one, with y holding the current power of x.
    // Below 0.2 the powers drop under kEps by the 23rd term, so the cap is not what normally ends
    // the loop.
    for (int i = 1; i <= 500; i += 2) {
        sum += y / i;
        if (fabs(y) < kEps)
            break;
        y *= x;
        sum -= y / (i + 1);
        if (fabs(y) < kEps)
            break;
        y *= x;
    }
    return sum;
}

enum { kRombergMaxLevel = 20 };

// Romberg integration of f from p to q: trapezoid estimates on ever finer grids are extrapolated
// towards zero step width. eps is a relative tolerance, epsit (held to 1..3) sets how many
// agreeing checks are wanted, and itmin is the lowest level that may return. An infinite sample is
// returned at once as the result, and running out of levels gives positive infinity.
double TOVIN_RombergIntegrate(FTovinRombergFunc f, void* user_data, double p, double q,
                              double eps, int epsit, int itmin)
{
    double romb[kRombergMaxLevel];
    epsit = epsit < 1 ? 1 : (epsit > 3 ? 3 : epsit);
    itmin = itmin < 1 ? 1 : (itmin > kRombergMaxLevel - 1 ? kRombergMaxLevel - 1 : itmin);
    double h = q - p;
    double fp = f(p, user_data), fq = f(q, user_data);
    if (fabs(fp) > DBL_MAX)
        return fp;
    if (fabs(fq) > DBL_MAX)
        return fq;
    romb[0] = 0.5 * h * (fp + fq);
    // Checks start just early enough to fit epsit of them in by level itmin: with itmin 4 and
    // epsit 2 they begin at level 3.
    int epsck = itmin - epsit;
    int n = 1, npts = 1;
    for (int i = 1; i < kRombergMaxLevel; ++i, npts *= 2, h *= 0.5) {
        double sum = 0.0;
        // Only the midpoints of the current intervals are new; the older samples are already
        // contained in romb[i - 1].
        double x = p + 0.5 * h;
        for (int k = 0; k < npts; ++k, x += h) {
            double y = f(x, user_data);
            if (fabs(y) > DBL_MAX)
                return y;
            sum += y;
        }
        // romb[i - 1] is still the plain trapezoid value, as extrapolation overwrites only lower
        // slots. For x^2 over 0..1, romb[0] = 0.5 and the midpoint gives romb[1] = 0.375;
        // extrapolating yields (4 * 0.375 - 0.5) / 3 = 1/3.
        romb[i] = 0.5 * (romb[i - 1] + h * sum);
        // Extrapolate backwards through the stored estimates.
        double z = 1.0;
        for (int j = i - 1; j >= 0; --j) {
            z *= 4.0;
            romb[j] = (z * romb[j + 1] - romb[j]) / (z - 1.0);
        }
        if (i > epsck) {
            if (fabs(romb[0] - romb[1]) > eps * fabs(romb[0])) {
                // A disagreement restarts the run, so an early chance match does not count later.
                n = 0;
            } else {
                ++n;
                if (i >= itmin && n >= epsit)
                    return romb[0];
            }
        }
    }
    return kPosInf;
}

int32_t TOVIN_Gcd(int32_t a, int32_t b)
{
    b = b < 0 ? -b : b;
    if (b > a) {
        int32_t c = a;
        a = b;
        b = c;
    }
    while (b != 0) {
        int32_t c = a % b;
        a = b;
        b = c;
    }
    return a;
}

// Divides the three values in place by their common divisor and returns it: 12, 18, 30 become 2,
// 3, 5 with result 6. If all are zero the divisor is 0, and the g > 1 test prevents a division by
// it.
int32_t TOVIN_Gdb3(int32_t* a, int32_t* b, int32_t* c)
{
    int32_t g = (*b == 0) ? *c : TOVIN_Gcd(*b, *c);
    g = TOVIN_Gcd(*a, g);
    if (g > 1) {
        *a /= g;
        *b /= g;
        *c /= g;
    }
    return g;
}

int64_t TOVIN_Nint(double x)
{
    // Values beyond the 64-bit range (and NaN) have no nearest integer: clamp.
    if (!(x > -9.2e18))
        return x != x ? 0 : INT64_MIN;
    if (x > 9.2e18)
        return INT64_MAX;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int64_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}

double TOVIN_Powi(double x, int32_t n)
{
    if (n == 0)
        return 1.0;
    if (x == 0.0)
        return n < 0 ? kPosInf : 0.0;
    // Widened first, since negating the smallest 32-bit value would overflow.
    int64_t m = n;
    if (m < 0) {
        m = -m;
        x = 1.0 / x;
    }
    double y = 1.0;
    // Square and multiply over the bits of m: for 3^5, bits 101 select 3 and 81, giving 243.
    while (m > 0) {
        if (m & 1)
            y *= x;
        m >>= 1;
        x *= x;
    }
    return y;
}

static const double s_GammaCoeff[11] = {
    4.694580336184385e+04, -1.560605207784446e+05, 2.065049568014106e+05,
    -1.388934775095388e+05, 5.031796415085709e+04, -9.601592329182778e+03,
    8.785855930895250e+02, -3.155153906098611e+01, 2.908143421162229e-01,
    -2.319827630494973e-04, 1.251639670050933e-10};

// Log of the absolute value of gamma. The coefficient sum serves x >= 1, and the other ranges are
// mapped onto it by one further call.
static double s_LnGamma(double x)
{
    if (x >= 1.0) {
        double y = x - 1.0;
        double sum = 1.0;
        for (int k = 0; k < 11; ++k)
            sum += s_GammaCoeff[k] / (y + k + 1);
        if (sum <= 0.0)
            return kPosInf;
        double tmp = y + 11.5;
        return (y + 0.5) * log(tmp) - tmp + 0.9189385332046727 + log(sum);
    }
    if (x >= 0.0) {
        if (x == 0.0)
            return kPosInf;
        // Uses gamma(x) = gamma(x + 1) / x to move into the main range.
        return s_LnGamma(x + 1.0) - log(x);
    }
    double s = fabs(sin(M_PI * x));
    // sin(M_PI * x) is rarely exactly zero at a negative integer because M_PI is rounded, so poles
    // are also caught by the integer test and a small tolerance.
    if (s == 0.0 || (x < -0.1 && (x == floor(x) || s < 4.440892098500626e-16)))
        return kPosInf;
    // Reflection formula, with ln(pi) as the constant; at x = -0.5 the sine is 1 and the result is
    // about 1.2655.
    return 1.1447298858494002 - log(s) - s_LnGamma(1.0 - x);
}

static const double s_Factorial[35] = {
    1., 1., 2., 6., 24., 120., 720., 5040., 40320., 362880., 3628800., 39916800.,
    479001600., 6227020800., 87178291200., 1307674368000., 20922789888000.,
    355687428096000., 6402373705728000., 121645100408832000.,
    2432902008176640000., 51090942171709440000., 1124000727777607680000.,
    25852016738884976640000., 620448401733239439360000.,
    15511210043330985984000000., 403291461126605635584000000.,
    10888869450418352160768000000., 304888344611713860501504000000.,
    8841761993739701954543616000000., 265252859812191058636308480000000.,
    8222838654177922817725562880000000., 263130836933693530167218012160000000.,
    8683317618811886495518194401280000000., 295232799039604140847618609643520000000.};

double TOVIN_LnGammaInt(int32_t n)
{
    // gamma(n) is (n - 1)!, hence the index shifted by one. Zero and negative n fall through to
    // the pole handling and yield infinity.
    if (n >= 2 && n <= 34)
        return log(s_Factorial[n - 1]);
    return s_LnGamma(n);
}

double TOVIN_Factorial(int32_t n)
{
    if (n < 0)
        return 0.0;
    if (n <= 34)
        return s_Factorial[n];
    return exp(s_LnGamma(n + 1.0));
}

double TOVIN_LnFactorial(double x)
{
    return x <= 0.0 ? 0.0 : s_LnGamma(x + 1.0);
}

double TOVIN_Erf(double x)  { return erf(x); }
double TOVIN_ErfC(double x) { return erfc(x); }

// The platform's functions are accurate to double precision; only the
// cut-offs of our own evaluator are applied on top.
static double s_ErfCore(double x, bool complement)
{
    if (x < 0.0) {
        if (!complement)
            return -s_ErfCore(-x, false);
        // Below -0.5 the complement comes from erfc(-x); nearer zero it is 1 + erf(-x). Both
        // negate x, so the recursion is one level deep.
        return x < -0.5 ? 2.0 - s_ErfCore(-x, true) : 1.0 + s_ErfCore(-x, false);
    }
    if (x < 0.5) {
        // For tiny x the two factors add up to 2/sqrt(pi), the slope of erf at zero.
        double e = (x < 1e-10) ? 1.125 * x + 0.0033791670955125737 * x : erf(x);
        return complement ? 1.0 - e : e;
    }
    if (complement)
        return x >= 28.0 ? 0.0 : erfc(x);
    return x >= 5.8 ? 1.0 : 1.0 - erfc(x);
}

double Erf(double x)  { return s_ErfCore(x, false); }
double ErfC(double x) { return s_ErfCore(x, true); }

namespace {
std::mutex           s_LnFactLock;
// Starts at 2 because entries 0 and 1 are ln(1) = 0, which static zero initialisation already
// provides.
std::atomic<int>     s_LnFactMade{2};  // entries below it are final
long double          s_LnFactSum = 0.0L;  // ln((made - 1)!)
double               s_LnFactValues[kTovinLnFactorialSize];
}  // namespace

// Returns ln(n!), filling the table up to n on first need; n must lie in 0..kTovinLnFactorialSize
// - 1. A first request for 4 stores ln 2, ln 6 and ln 24, and leaves the count at 5.
double STovinLnFactorialTable::operator[](int n) const
{
    if (n >= s_LnFactMade.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(s_LnFactLock);
        // Read again under the lock, as another thread may have extended the table while this one
        // waited.
        int made = s_LnFactMade.load(std::memory_order_relaxed);
        // Summing logs keeps every entry within a few ulps of ln(n!).
        for (; made <= n && made < kTovinLnFactorialSize; ++made) {
            s_LnFactSum += logl(static_cast<long double>(made));
            s_LnFactValues[made] = static_cast<double>(s_LnFactSum);
        }
        // Published only after the values are written; the release pairs with the acquire load
        // above, so a reader that sees the new count also sees the entries.
        s_LnFactMade.store(made, std::memory_order_release);
    }
    return s_LnFactValues[n];
}

const STovinLnFactorialTable lnfact{};

}  // namespace vorn
