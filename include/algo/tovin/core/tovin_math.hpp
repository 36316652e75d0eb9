#ifndef ALGO_TOVIN_CORE___TOVIN_MATH__HPP
#define ALGO_TOVIN_CORE___TOVIN_MATH__HPP

/// Numerical routines shared by the statistics and the filters.

#include <algo/tovin/core/tovin_def.hpp>

namespace vorn {

typedef double (*FTovinRombergFunc)(double x, void* user_data);

double  TOVIN_Expm1(double x);
double  TOVIN_Log1p(double x);
double  TOVIN_RombergIntegrate(FTovinRombergFunc f, void* user_data, double p, double q,
                               double eps, int epsit, int itmin);
int32_t TOVIN_Gcd(int32_t a, int32_t b);
int32_t TOVIN_Gdb3(int32_t* a, int32_t* b, int32_t* c);
int64_t TOVIN_Nint(double x);
double  TOVIN_Powi(double x, int32_t n);
double  TOVIN_LnGammaInt(int32_t n);
double  TOVIN_Factorial(int32_t n);
double  TOVIN_LnFactorial(double x);
double  TOVIN_Erf(double x);
double  TOVIN_ErfC(double x);
double  Erf(double x);
double  ErfC(double x);

enum { kTovinLnFactorialSize = 10001 };

/// ln(n!) for n = 0..10000, each the running sum of log n up to it.  The
/// entries are made as far as they are first read (any thread), since the
/// readers want small n and the whole table costs ten thousand logarithms.
struct STovinLnFactorialTable {
    double operator[](int n) const;
};
extern const STovinLnFactorialTable lnfact;

}  // namespace vorn

#endif
