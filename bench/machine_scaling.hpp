// What the machine itself gives as threads are added: a loop of arithmetic
// that reads no memory and shares nothing, timed on one thread and then on
// several at once.  On a virtual machine the cores of the guest may share
// the host's cores or clock down together, so even such a loop costs more
// processor time per thread when all of them are busy; the search cannot
// scale better than that.
#ifndef BENCH_MACHINE_SCALING_HPP
#define BENCH_MACHINE_SCALING_HPP

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <time.h>

namespace bench {

struct SMachineScaling {
    double one = 0;       // processor seconds of the loop on one thread
    double mean = 0;      // mean processor seconds per thread, all at once
    double slowest = 0;   // the slowest thread's
    double PerThread() const { return one > 0 ? mean / one : 0; }
};

inline double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

/// Processor seconds of `steps` steps of the loop on the calling thread.
inline double ArithmeticLoopSeconds(int64_t steps)
{
    const double c0 = ThreadCpuSeconds();
    double sum = 0;
    uint32_t h = 1;
    for (int64_t i = 0; i < steps; ++i) {
        sum += std::log(1.0001 + 1e-9 * static_cast<double>(i));
        h = h * 1664525u + 1013904223u;
        sum += (h >> 20) & 1;
    }
    const double seconds = ThreadCpuSeconds() - c0;
    // Kept live without printing.
    volatile double sink = sum;
    (void)sink;
    return seconds;
}

/// The loop alone (best of `repeat`), then on `threads` threads at once.
inline SMachineScaling MeasureMachineScaling(unsigned threads, int repeat,
                                             int64_t steps = 40000000)
{
    SMachineScaling m;
    for (int r = 0; r < repeat; ++r) {
        const double s = ArithmeticLoopSeconds(steps);
        m.one = r == 0 ? s : std::min(m.one, s);
    }
    for (int r = 0; r < repeat; ++r) {
        std::vector<double> seconds(threads);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] { seconds[t] = ArithmeticLoopSeconds(steps); });
        for (std::thread& th : pool)
            th.join();
        double mean = 0, slowest = 0;
        for (double s : seconds) {
            mean += s / threads;
            slowest = std::max(slowest, s);
        }
        if (r == 0 || mean < m.mean) {
            m.mean = mean;
            m.slowest = slowest;
        }
    }
    return m;
}

}  // namespace bench

#endif
