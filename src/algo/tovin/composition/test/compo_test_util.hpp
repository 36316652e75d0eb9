#ifndef ALGO_TOVIN_COMPOSITION_TEST___COMPO_TEST_UTIL__HPP
#define ALGO_TOVIN_COMPOSITION_TEST___COMPO_TEST_UTIL__HPP

// Small independent computations the composition tests compare against.

#include <cmath>
#include <functional>
#include <vector>

namespace compo_test {

// Root of a decreasing-then-increasing f on (lo, hi) with f(lo) < 0 < f(hi),
// by plain bisection.
inline double Bisect(const std::function<double(double)>& f, double lo, double hi)
{
    for (int k = 0; k < 200; ++k) {
        double mid = 0.5 * (lo + hi);
        (f(mid) > 0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

// lambda > 0 with sum p_i q_j exp(lambda s_ij) = 1.
inline double LambdaByBisection(const std::vector<std::vector<double>>& s,
                                const std::vector<double>& p, const std::vector<double>& q)
{
    auto f = [&](double l) {
        double t = 0;
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = 0; j < q.size(); ++j)
                t += p[i] * q[j] * std::exp(l * s[i][j]);
        return t - 1.0;
    };
    return Bisect(f, 1e-9, 10.0);
}

// The 20-letter standard residues' engine codes, in the order ARNDCQEGHILKMFPSTWYV.
static const int kCodes20[20] = {1, 16, 13, 4, 3, 15, 5, 7, 8, 9, 11, 10, 12, 6, 14, 17, 18, 20,
                                 22, 19};

}  // namespace compo_test

#endif
