// The mixer on one query with many hits, as the query-anchored views merge
// them; a plain main, since one merge is the measurement.

#include <objtools/alnmgr/alnmix.hpp>

#include <chrono>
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
    double best = 1e9;
    size_t segs = 0;
    for (int r = 0;  r < rounds;  ++r) {
        const auto start = std::chrono::steady_clock::now();
        CAlnMix mix;
        for (const auto& ds : inputs) {
            mix.Add(*ds, CAlnMix::fKeepInputRows);
        }
        mix.Merge(flags);
        const double ms = std::chrono::duration<double, std::milli>(
            std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
        segs = mix.GetDenseg().GetLens().size();
    }
    std::printf("%d hits: %zu merged segments, best of %d: %.1f ms\n", hits, segs, rounds,
                best);
    return 0;
}
