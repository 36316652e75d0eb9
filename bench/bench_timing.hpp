// Timing shared by the benchmarks: the best of a few runs, in seconds.
#ifndef BENCH_BENCH_TIMING_HPP
#define BENCH_BENCH_TIMING_HPP

#include <chrono>

namespace bench {

template <class F>
double BestSeconds(int runs, F f)
{
    typedef std::chrono::steady_clock TClock;
    double best = 1e30;
    for (int run = 0;  run < runs;  ++run) {
        TClock::time_point t = TClock::now();
        f();
        double s = std::chrono::duration<double>(TClock::now() - t).count();
        best = s < best ? s : best;
    }
    return best;
}

} // namespace bench

#endif
