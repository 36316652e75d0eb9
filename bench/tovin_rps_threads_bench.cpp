// Where the processor time of the profile search goes as threads are added:
// the synthetic profile database of tovin_rps_bench, its queries searched
// on T threads, for each thread count asked.  Prints per count the wall
// time, the slowest and mean thread, and the processor time summed over the
// threads split into the preliminary stage and the rest, against one
// thread's, so that extra work (contention, repeated set-up) shows apart
// from waiting.
//
//   tovin_rps_threads_bench [repeats [mode [count...]]]
//
// Each count runs four ways in turn, repeat after repeat: the queries dealt
// in fixed shares by residues (longest first), each thread a whole search
// of its share, with every search laying out its own lookup table ("own"),
// all sharing one laid out once for the database as the program does for
// its batches ("shared"), and sharing besides one store of start matrices
// ("store"); and the same sharing with the queries taken by the threads in
// small pieces, longest first, from a shared counter ("pieces").
#include "machine_scaling.hpp"
#include "rps_world.hpp"

#include <algo/tovin/core/tovin_redo_alignment.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

enum EWay { eOwn, eShared, eStore, ePieces, eWays };
const char* const kWayNames[eWays] = {"own", "shared", "store", "pieces"};

SRound s_Round(const SRpsWorld& w, const CRpsWorldDb& db, unsigned threads, int mode, EWay way)
{
    std::unique_ptr<TovinRedoStartStore, decltype(&TovinRedoStartStoreFree)> store(
        TovinRedoStartStoreNew(size_t(256) << 20), TovinRedoStartStoreFree);
    TovinRPSInfo info = *db.Info();
    if (way >= eStore)
        info.start_store = store.get();
    const RPSLookupTable* prepared = way == eOwn ? nullptr : db.Prepared();
    std::vector<SRpsSearchRun> runs(threads);
    size_t piece_hits = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (way == ePieces) {
        piece_hits = RpsWorldSearchPieces(w, &info, RpsWorldPieces(w, kRpsPieceResidues),
                                          threads, mode, prepared, &runs)
                         .hits.size();
    } else {
        const std::vector<std::vector<int>> shares = RpsWorldShares(w, threads);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                runs[t] = RpsWorldSearch(w, &info, shares[t], mode, nullptr, prepared);
            });
        for (auto& th : pool)
            th.join();
    }
    SRound r;
    r.hits = piece_hits;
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
    std::printf("threads way     wall s  slowest  mean    cpu s   prelim  rest    cpu/1   hits\n");
    double one_cpu[eWays] = {0, 0, 0, 0};
    for (unsigned threads : counts) {
        SRound best[eWays];
        for (int r = 0; r < repeat; ++r)
            for (int way = 0; way < eWays; ++way) {
                const SRound round = s_Round(w, db, threads, mode, static_cast<EWay>(way));
                if (r == 0 || round.cpu < best[way].cpu)
                    best[way] = round;
            }
        for (int way = 0; way < eWays; ++way) {
            const SRound& b = best[way];
            if (threads == 1)
                one_cpu[way] = b.cpu;
            std::printf("%7u %-7s %6.2f  %7.2f  %6.2f  %6.2f  %6.2f  %6.2f  %6.3f  %zu\n", threads,
                        kWayNames[way], b.wall, b.slowest, b.mean, b.cpu,
                        b.prelim_cpu, b.cpu - b.prelim_cpu,
                        one_cpu[way] > 0 ? b.cpu / one_cpu[way] : 0.0, b.hits);
        }
        if (threads > 1) {
            // What the cpu/1 column would read for work that shares nothing.
            const bench::SMachineScaling machine = bench::MeasureMachineScaling(threads, repeat);
            std::printf("%7u machine: an arithmetic loop alone on each thread, cpu/1 %.3f"
                        " (slowest thread %.3f)\n", threads, machine.PerThread(),
                        machine.one > 0 ? machine.slowest / machine.one : 0.0);
        }
        std::fflush(stdout);
    }
    return 0;
}
