// Where the processor time of the profile search goes as threads are added:
// the synthetic profile database of tovin_rps_bench, its queries dealt to T
// threads by residues (longest first), each thread a whole search of its
// share, for each thread count asked.  Prints per count the wall time, the
// slowest and mean thread, and the processor time summed over the threads
// split into the preliminary stage and the rest, against one thread's, so
// that extra work (contention, repeated set-up) shows apart from waiting.
//
//   tovin_rps_threads_bench [repeats [mode [count...]]]
//
// Each count runs twice in turn, repeat after repeat: every search laying
// out its own lookup table, and all sharing one laid out once for the
// database, as the program does for its batches.
#include "rps_world.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

struct SRound {
    double wall = 0, slowest = 0, mean = 0, prelim_cpu = 0, cpu = 0;
    size_t hits = 0;
};

SRound s_Round(const SRpsWorld& w, const CRpsWorldDb& db, unsigned threads, int mode,
               bool shared)
{
    const std::vector<std::vector<int>> shares = RpsWorldShares(w, threads);
    std::vector<SRpsSearchRun> runs(threads);
    std::vector<std::thread> pool;
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            runs[t] = RpsWorldSearch(w, db.Info(), shares[t], mode, nullptr,
                                     shared ? db.Prepared() : nullptr);
        });
    for (auto& th : pool)
        th.join();
    SRound r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const SRpsSearchRun& run : runs) {
        r.slowest = std::max(r.slowest, run.total);
        r.mean += run.total / threads;
        r.prelim_cpu += run.prelim_cpu;
        r.cpu += run.cpu;
        r.hits += run.hits.size();
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeat = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    const int mode = argc > 2 ? std::atoi(argv[2]) : 1;
    std::vector<unsigned> counts;
    for (int a = 3; a < argc; ++a)
        counts.push_back(static_cast<unsigned>(std::max(1, std::atoi(argv[a]))));
    if (counts.empty())
        counts = {1, 2, 4, 8, std::max(1u, std::thread::hardware_concurrency())};
    SRpsWorld w;
    BuildRpsWorld(w);
    const CRpsWorldDb db(w);
    std::printf("threads table   wall s  slowest  mean    cpu s   prelim  rest    cpu/1   hits\n");
    double one_cpu[2] = {0, 0};
    for (unsigned threads : counts) {
        SRound best[2];
        for (int r = 0; r < repeat; ++r)
            for (int shared = 0; shared < 2; ++shared) {
                const SRound round = s_Round(w, db, threads, mode, shared);
                if (r == 0 || round.cpu < best[shared].cpu)
                    best[shared] = round;
            }
        for (int shared = 0; shared < 2; ++shared) {
            const SRound& b = best[shared];
            if (threads == 1)
                one_cpu[shared] = b.cpu;
            std::printf("%7u %-7s %6.2f  %7.2f  %6.2f  %6.2f  %6.2f  %6.2f  %6.3f  %zu\n", threads,
                        shared ? "shared" : "own", b.wall, b.slowest, b.mean, b.cpu,
                        b.prelim_cpu, b.cpu - b.prelim_cpu,
                        one_cpu[shared] > 0 ? b.cpu / one_cpu[shared] : 0.0, b.hits);
        }
        std::fflush(stdout);
    }
    return 0;
}
