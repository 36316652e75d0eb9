// The profile search through both stages against a generated profile
// database, next to an exhaustive gapped Smith-Waterman of the same queries
// against every profile (rescaled to each query as the traceback does) as
// the baseline.  Prints the preliminary stage's query residues per second,
// the whole search's queries per second in one thread and on all cores, the
// ratio to the baseline and the planted families each finds at the same
// e-value.
#include "rps_fixture.hpp"
#include "search_fixture.hpp"

#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_rps_rescale.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

const int kProfiles = 5000;
const int kQueries = 200;
const int kMembers = 4;            // family sequences behind each profile
const int kMemberChange = 30;      // percent of residues changed in each member
const double kScale = 100.0;       // profile scores are stored at this scale
double kWordThreshold = 13;        // unscaled; the ".loo" words reach it times the scale
const int kQueryChange = 25;       // percent of the planted stretch mutated
const double kEvalue = 1e-3;

double s_Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct SWorld {
    std::vector<std::vector<uint8_t>> families;  // the profiles' consensus sequences
    std::vector<double> karlin_k;
    std::vector<std::vector<uint8_t>> queries;
    std::vector<int> planted;                    // family planted in each query
    SRpsFixture fx;
};

void s_Build(SWorld& w)
{
    std::mt19937 rng(12345);
    TovinScoreBlk* blosum = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    blosum->name = strdup("BLOSUM62");
    Tovin_ScoreBlkMatrixFill(blosum, nullptr);
    w.fx.scaling_factor = kScale;
    w.fx.word_threshold = static_cast<int32_t>(kWordThreshold * kScale);
    for (int i = 0; i < kProfiles; ++i) {
        std::vector<uint8_t> fam = RandomLetters(rng, 100 + rng() % 301, 1, 20);
        std::vector<std::vector<uint8_t>> members{fam};
        for (int m = 1; m < kMembers; ++m)
            members.push_back(Substituted(rng, fam, kMemberChange));
        w.fx.profiles.push_back(FamilyProfile(members, blosum->score_matrix->scores, kScale));
        w.families.push_back(fam);
        w.karlin_k.push_back(0.04);
    }
    w.fx.karlin_k = w.karlin_k;
    // Queries of 100 to 1,000 residues, each holding a mutated stretch of
    // 60 to 200 residues of one family with indels.
    for (int i = 0; i < kQueries; ++i) {
        const int fam = rng() % kProfiles;
        const int flen = w.families[fam].size();
        const int len = std::min(flen, 60 + static_cast<int>(rng() % 141));
        const int from = rng() % (flen - len + 1);
        const int total = 100 + rng() % 901;
        const int flank = std::max(5, (total - len) / 2);
        SPlantedStretch p;
        w.queries.push_back(PlantStretch(rng, w.families[fam], from, from + len, kQueryChange,
                                         2, &p, flank));
        w.planted.push_back(fam);
    }
    TovinScoreBlkFree(blosum);
}

/// One complete profile search of a range of queries; the found flags of
/// the planted families are set at the end.
struct SRun {
    double prelim = 0, traceback = 0;
    int64_t residues = 0, seed_hits = 0, extensions = 0, gapped = 0;
    int16_t status = 0;
};

SRun s_Search(const SWorld& w, const TovinRPSInfo* info, int first, int last,
              std::vector<char>* found, int compo_mode = 0)
{
    SRun run;
    std::vector<std::vector<uint8_t>> queries(w.queries.begin() + first,
                                              w.queries.begin() + last);
    for (const auto& q : queries)
        run.residues += q.size();
    CMemorySequences profiles(w.families);
    TovinSeqSrc* src = profiles.NewSource();
    SQueryBatch batch(eProgRpsTovin, queries);
    SSearch s(eProgRpsTovin);
    s.lookup->threshold = kWordThreshold;
    s.hit_saving->expect_value = kEvalue;
    s.extension->composition_based_stats = compo_mode;
    s.SetUp(batch, info, kScale);
    TovinHSPStream* stream = s.NewStream(batch);
    TovinDiagnostics* diagnostics = Tovin_DiagnosticsInit();
    auto t0 = std::chrono::steady_clock::now();
    run.status = s.Preliminary(batch, src, stream, nullptr, nullptr, diagnostics);
    run.prelim = s_Seconds(t0);
    run.seed_hits = diagnostics->ungapped_counts->seed_hits;
    run.extensions = diagnostics->ungapped_counts->ungapped_tried;
    run.gapped = diagnostics->gapped_counts->gapped_tried;
    Tovin_DiagnosticsFree(diagnostics);
    TovinHSPResults* results = nullptr;
    t0 = std::chrono::steady_clock::now();
    if (!run.status)
        run.status = s.Traceback(batch, src, stream, info, &results, 1);
    run.traceback = s_Seconds(t0);
    for (int i = 0; results && i < results->num_queries; ++i) {
        const TovinHitList* hl = results->hit_lists[i];
        for (int k = 0; hl && k < hl->list_count; ++k)
            if (hl->lists[k]->oid == w.planted[first + i] && hl->lists[k]->hsp_count
                && hl->lists[k]->hsps[0]->evalue <= kEvalue)
                (*found)[first + i] = 1;
    }
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
    return run;
}

/// The best local alignment score of profile rows against a query: the
/// plain affine-gap recurrence in one pass over 32-bit cells.
int32_t s_SmithWaterman(int32_t* const* rows, int length, const std::vector<uint8_t>& seq,
                        int32_t go, int32_t ge, std::vector<int32_t>& H, std::vector<int32_t>& E)
{
    const int N = static_cast<int>(seq.size());
    const int32_t kNeg = -(1 << 29), goe = go + ge;
    H.assign(N + 1, 0);
    E.assign(N + 1, kNeg);
    int32_t best = 0;
    const uint8_t* s = seq.data();
    for (int i = 0; i < length; ++i) {
        const int32_t* r = rows[i];
        int32_t diag = 0, f = kNeg, left = 0;
        for (int j = 1; j <= N; ++j) {
            const int32_t e = std::max(E[j] - ge, H[j] - goe);
            f = std::max(f - ge, left - goe);
            const int32_t h = std::max(std::max(0, diag + r[s[j - 1]]), std::max(e, f));
            diag = H[j];
            H[j] = h;
            E[j] = e;
            left = h;
            best = std::max(best, h);
        }
    }
    return best;
}

/// Exhaustive gapped Smith-Waterman of one query against every profile,
/// each rescaled to the query, scored and given an e-value as the traceback
/// gives them; true when the planted family reaches the e-value.
bool s_Baseline(const SWorld& w, const TovinRPSInfo* info, int qi, int64_t* cells)
{
    SQueryBatch batch(eProgRpsTovin, {w.queries[qi]});
    SSearch s(eProgRpsTovin);
    s.SetUp(batch, info, kScale);
    const int32_t* starts = TovinRPSProfileStarts(info->profile_header);
    int32_t* first_row = const_cast<int32_t*>(starts + kProfiles + 1);
    const std::vector<uint8_t>& q = w.queries[qi];
    const int go = s.scoring->gap_open * kScale, ge = s.scoring->gap_extend * kScale;
    Tovin_KarlinBlk* kbp = s.sbp->karlin_gapped[0];
    const Tovin_KarlinBlk saved = *kbp;
    bool found = false;
    std::vector<int32_t*> rows;
    std::vector<int32_t> H, E;
    for (int p = 0; p < kProfiles; ++p) {
        const int len = starts[p + 1] - starts[p] - 1;
        rows.resize(len);
        for (int r = 0; r < len; ++r)
            rows[r] = first_row + static_cast<size_t>(starts[p] + r) * 28;
        int** rescaled = RPSRescalePssm(q.size(), q.data(), len, rows.data(), s.sbp, kScale);
        if (!rescaled)
            continue;
        const int32_t score = s_SmithWaterman(rescaled, len, q, go, ge, H, E);
        _PSIDeallocate(rescaled, len);
        *cells += static_cast<int64_t>(len) * q.size();
        TovinHSPList* list = Tovin_HSPListNew(1);
        TovinHSP* hsp = nullptr;
        Tovin_HSPInit(0, 1, 0, 1, 0, 0, 0, 0, 0, static_cast<int32_t>(score), nullptr, &hsp);
        Tovin_HSPListSaveHSP(list, hsp);
        kbp->k = 1.2 * w.karlin_k[p];
        kbp->log_k = log(kbp->k);
        Tovin_HSPListGetEvalues(eProgTovinp, batch.info, len, list, true, false, s.sbp, 0.0,
                                kScale);
        if (p == w.planted[qi] && hsp->evalue <= kEvalue)
            found = true;
        Tovin_HSPListFree(list);
    }
    *kbp = saved;
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    // Optional: the thread count of the all-core run (0 skips it) and the
    // number of queries the baseline runs on (0 skips it).
    const unsigned cores = argc > 1 ? std::atoi(argv[1]) : std::thread::hardware_concurrency();
    const int baseline_queries = argc > 2 ? std::atoi(argv[2]) : 20;
    if (argc > 3)
        kWordThreshold = std::atof(argv[3]);
    SWorld w;
    auto t0 = std::chrono::steady_clock::now();
    s_Build(w);
    CRpsFixtureDb db(w.fx);
    TovinRPSInfo info = *db.Info();
    info.aux_info.karlin_k = w.karlin_k.data();
    info.aux_info.karlin_k_count = static_cast<int32_t>(w.karlin_k.size());
    info.aux_info.scale_factor = kScale;
    int64_t db_residues = 0;
    for (const auto& f : w.families)
        db_residues += f.size();
    std::printf("database: %d profiles, %lld residues, scale %.0f, word threshold %.0f;"
                " written and mapped in %.1f s\n",
                kProfiles, static_cast<long long>(db_residues), kScale, kWordThreshold,
                s_Seconds(t0));

    // One thread, all queries in one batch.
    std::vector<char> found(kQueries, 0);
    t0 = std::chrono::steady_clock::now();
    SRun one = s_Search(w, &info, 0, kQueries, &found);
    const double one_total = s_Seconds(t0);
    if (one.status) {
        std::printf("search failed with status %d\n", one.status);
        return 1;
    }
    int seeded_found = 0;
    for (char f : found)
        seeded_found += f;

    std::printf("preliminary stage, 1 thread: %.0f query residues/s (%.2f s)\n",
                one.residues / one.prelim, one.prelim);
    std::printf("seed hits %.1f per query residue, ungapped extensions %lld, gapped %lld\n",
                static_cast<double>(one.seed_hits) / one.residues,
                static_cast<long long>(one.extensions), static_cast<long long>(one.gapped));
    std::printf("traceback stage, 1 thread: %.2f s; planted families found at e-value %g:"
                " %d of %d\n", one.traceback, kEvalue, seeded_found, kQueries);
    std::printf("whole search, 1 thread: %.1f queries/s (%.2f s)\n", kQueries / one_total,
                one_total);

    // The same search with composition-based statistics (mode 1).
    std::vector<char> found_cbs(kQueries, 0);
    t0 = std::chrono::steady_clock::now();
    SRun cbs = s_Search(w, &info, 0, kQueries, &found_cbs, 1);
    const double cbs_total = s_Seconds(t0);
    if (cbs.status) {
        std::printf("search with composition-based statistics failed with status %d\n",
                    cbs.status);
        return 1;
    }
    int cbs_found = 0;
    for (char f : found_cbs)
        cbs_found += f;
    std::printf("whole search with composition-based statistics (mode 1), 1 thread: %.1f"
                " queries/s (%.2f s, traceback %.2f s); cost ratio over the search without:"
                " %.2f (traceback alone %.2f); planted families found: %d of %d\n",
                kQueries / cbs_total, cbs_total, cbs.traceback, cbs_total / one_total,
                cbs.traceback / one.traceback, cbs_found, kQueries);

    // All cores: the queries dealt to threads, each a whole search.
    std::vector<char> found_mt(kQueries, 0);
    std::vector<SRun> runs(cores);
    std::vector<std::thread> threads;
    t0 = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < cores; ++t) {
        const int first = kQueries * t / cores, last = kQueries * (t + 1) / cores;
        threads.emplace_back([&, t, first, last] {
            runs[t] = s_Search(w, &info, first, last, &found_mt);
        });
    }
    for (auto& th : threads)
        th.join();
    const double mt_total = s_Seconds(t0);
    double mt_prelim = 0;
    for (const SRun& r : runs)
        mt_prelim = std::max(mt_prelim, r.prelim);
    if (cores > 0) {
        std::printf("preliminary stage, %u threads: %.0f query residues/s (slowest thread %.2f s)\n",
                    cores, one.residues / mt_prelim, mt_prelim);
        std::printf("whole search, %u threads: %.1f queries/s (%.2f s)\n", cores,
                    kQueries / mt_total, mt_total);
    }

    // The exhaustive baseline on the first queries, scaled to all of them.
    int baseline_found = 0, seeded_on_slice = 0;
    int64_t cells = 0;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < baseline_queries; ++i) {
        baseline_found += s_Baseline(w, &info, i, &cells);
        seeded_on_slice += found[i];
    }
    const double baseline = s_Seconds(t0);
    if (baseline_queries <= 0)
        return 0;
    const double baseline_per_query = baseline / baseline_queries;
    std::printf("baseline (exhaustive gapped Smith-Waterman against every profile, measured on"
                " %d queries and scaled to %d): %.3f queries/s, %.0f cells/s\n",
                baseline_queries, kQueries, 1.0 / baseline_per_query, cells / baseline);
    std::printf("ratio whole search / baseline, 1 thread: %.1f\n",
                baseline_per_query / (one_total / kQueries));
    std::printf("planted families found at e-value %g: seeded %d of %d (threads: %d);"
                " on the baseline's %d queries seeded %d, baseline %d, recall %.0f%%\n",
                kEvalue, seeded_found, kQueries,
                static_cast<int>(std::count(found_mt.begin(), found_mt.end(), 1)),
                baseline_queries, seeded_on_slice, baseline_found,
                baseline_found ? 100.0 * seeded_on_slice / baseline_found : 100.0);
    return 0;
}
