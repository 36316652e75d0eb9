// The mixer on one query with many hits, as the query-anchored views merge
// them; a plain main, since one merge is the measurement.  The baseline, timed
// in the same run, is the least any merge does: every aligned run of every
// hit gathered once and put in query order.

#include <objtools/alnmgr/alnmix.hpp>

#include "bench_timing.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// A gapped hit of the query on its own subject: runs of aligned residues
// with gaps in either row between them.
CRef<CDense_seg> s_Hit(std::mt19937& rng, int subject, TSeqPos query_len)
{
    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(2);
    ds->SetIds().emplace_back(new CSeq_id("lcl|query"));
    ds->SetIds().emplace_back(new CSeq_id("lcl|subject" + std::to_string(subject)));
    std::uniform_int_distribution<TSeqPos> from(0, query_len / 2);
    std::uniform_int_distribution<TSeqPos> run(5, 40), gap(1, 6), kind(0, 2);
    TSeqPos q = from(rng), s = std::uniform_int_distribution<TSeqPos>(0, 200)(rng);
    int numseg = 0;
    while (q < query_len - 50) {
        const TSeqPos len = run(rng);
        ds->SetStarts().push_back(Int4(q));
        ds->SetStarts().push_back(Int4(s));
        ds->SetLens().push_back(len);
        q += len;
        s += len;
        ++numseg;
        const TSeqPos g = gap(rng);
        switch (kind(rng)) {
        case 0:
            ds->SetStarts().push_back(Int4(q));
            ds->SetStarts().push_back(-1);
            q += g;
            break;
        case 1:
            ds->SetStarts().push_back(-1);
            ds->SetStarts().push_back(Int4(s));
            s += g;
            break;
        default:
            continue;
        }
        ds->SetLens().push_back(g);
        ++numseg;
        if (numseg > 30) {
            break;
        }
    }
    ds->SetNumseg(numseg);
    return ds;
}

} // namespace

int main(int argc, char** argv)
{
    const int hits = argc > 1 ? std::atoi(argv[1]) : 500;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::mt19937 rng(43);
    std::vector<CRef<CDense_seg>> inputs;
    for (int i = 0;  i < hits;  ++i) {
        inputs.push_back(s_Hit(rng, i, 1000));
    }
    const int flags = CAlnMixMerger::fFillUnalignedRegions | CAlnMixMerger::fQuerySeqMergeOnly |
        CAlnMixMerger::fFewestGaps;
    size_t segs = 0;
    const double mix_s = bench::BestSeconds(rounds, [&] {
        CAlnMix mix;
        for (const auto& ds : inputs) {
            mix.Add(*ds, CAlnMix::fKeepInputRows);
        }
        mix.Merge(flags);
        segs = mix.GetDenseg().GetLens().size();
    });
    size_t runs = 0;
    const double base_s = bench::BestSeconds(rounds, [&] {
        struct SRun { Int4 qstart, sstart; TSeqPos len; size_t hit; };
        std::vector<SRun> all;
        for (size_t h = 0;  h < inputs.size();  ++h) {
            const CDense_seg& ds = *inputs[h];
            const auto& starts = ds.GetStarts();
            for (int seg = 0;  seg < ds.GetNumseg();  ++seg) {
                if (starts[2 * seg] >= 0  &&  starts[2 * seg + 1] >= 0) {
                    all.push_back({starts[2 * seg], starts[2 * seg + 1], ds.GetLens()[seg], h});
                }
            }
        }
        std::sort(all.begin(), all.end(), [](const SRun& a, const SRun& b) {
            return a.qstart != b.qstart ? a.qstart < b.qstart : a.hit < b.hit;
        });
        runs = all.size();
    });
    std::printf("%d hits: %zu merged segments, best of %d: %.1f ms\n", hits, segs, rounds,
                mix_s * 1e3);
    std::printf("baseline (%zu aligned runs gathered and ordered): %.3f ms; mixer / baseline "
                "%.0f\n", runs, base_s * 1e3, mix_s / base_s);
    return 0;
}
