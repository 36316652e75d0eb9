// Seeding and ungapped extension of queries against a generated profile
// database, next to an exhaustive ungapped scan of every diagonal of every
// query against every profile as the baseline.  Prints query residues per
// second of both, their ratio, and the share of planted families each finds.
#include "rps_fixture.hpp"

#include <algo/tovin/core/tovin_ungapped.hpp>
#include <util/tables/score_matrices.hpp>

#include <chrono>
#include <cstdio>
#include <random>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

const int kProfiles = 5000;
const int kQueries = 200;
const int kWordThreshold = 11;
const int kWindow = 40;
const int kXDrop = 16;
const int kCutoff = 41;

double s_Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best ungapped segment of a query against one profile, over all diagonals.
int32_t s_BestSegment(int32_t* const* rows, int32_t start, int32_t length,
                      const std::vector<uint8_t>& query)
{
    const int32_t n = static_cast<int32_t>(query.size());
    int32_t best = 0;
    for (int32_t d = -(n - 1); d < length; ++d) {
        int32_t run = 0;
        int32_t q = std::max(0, d), s = q - d;
        for (; q < length && s < n; ++q, ++s) {
            run += rows[start + q][query[s]];
            if (run < 0)
                run = 0;
            if (run > best)
                best = run;
        }
    }
    return best;
}

}  // namespace

int main()
{
    std::mt19937 rng(12345);
    const VORNSM_PackedMatrix* blosum = VORNSM_GetStandardMatrix("BLOSUM62");
    if (!blosum)
        return 1;

    // Profiles: the score-matrix rows of a random family sequence.
    SRpsFixture fx;
    fx.word_threshold = kWordThreshold;
    std::vector<std::vector<uint8_t>> families;
    for (int i = 0; i < kProfiles; ++i) {
        std::vector<uint8_t> fam = RandomLetters(rng, 100 + rng() % 301, 1, 22);
        TProfile p;
        for (uint8_t c : fam) {
            TRow row(28);
            for (int k = 0; k < 28; ++k)
                row[k] = (k == 0 || k > 25) ? -4 : VORNSM_GetScore(blosum, c, k);
            p.push_back(row);
        }
        families.push_back(fam);
        fx.profiles.push_back(p);
    }
    auto t0 = std::chrono::steady_clock::now();
    CRpsFixtureDb db(fx);
    std::printf("database: %d profiles written and mapped in %.1f s\n", kProfiles, s_Seconds(t0));

    // Queries: random residues around a stretch of a family mutated at 20%.
    std::vector<std::vector<uint8_t>> queries;
    std::vector<int> planted;
    int64_t residues = 0;
    for (int i = 0; i < kQueries; ++i) {
        std::vector<uint8_t> q = RandomLetters(rng, 100 + rng() % 901, 1, 22);
        int fam = rng() % kProfiles;
        int len = std::min<int>(80, families[fam].size());
        int at = rng() % (q.size() - len + 1);
        for (int k = 0; k < len; ++k)
            q[at + k] = (rng() % 5 == 0) ? static_cast<uint8_t>(1 + rng() % 22) : families[fam][k];
        queries.push_back(q);
        planted.push_back(fam);
        residues += q.size();
    }

    LookupTableOptions lut_options;
    memset(&lut_options, 0, sizeof lut_options);
    lut_options.lut_type = eRPSLookupTable;
    LookupTableWrap* wrap = nullptr;
    if (LookupTableWrapInit(nullptr, &lut_options, nullptr, nullptr, nullptr, &wrap, db.Info(),
                            nullptr) != 0)
        return 1;
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(wrap->table);
    const int32_t* starts = lut->profile_starts;
    const int32_t db_length = starts[lut->profile_count];

    TovinInitialWordOptions options;
    memset(&options, 0, sizeof options);
    options.window_size = kWindow;
    options.program_number = eProgRpsTovin;
    TovinUngappedCutoffs cutoffs{kXDrop, kXDrop, kCutoff, 0};
    TovinInitialWordParameters params;
    memset(&params, 0, sizeof params);
    params.options = &options;
    params.cutoffs = &cutoffs;
    Tovin_ExtendWord* ewp = nullptr;
    TovinExtendWordNew(db_length + lut->profile_count, &params, &ewp);
    TOVIN_SequenceBlk dbq;
    memset(&dbq, 0, sizeof dbq);
    dbq.length = db_length;
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinUngappedStats stats;
    memset(&stats, 0, sizeof stats);

    int seeded_found = 0;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kQueries; ++i) {
        TOVIN_SequenceBlk subject = SequenceOver(queries[i]);
        TovinInitHitListReset(hits);
        TovinRPSWordFinder(&subject, &dbq, nullptr, wrap, lut->score_rows, &params, ewp, nullptr,
                           0, hits, &stats);
        const int fam = planted[i];
        for (int h = 0; h < hits->hit_count; ++h) {
            const int32_t q = hits->hits_array[h].ungapped->query_begin;
            if (q >= starts[fam] && q < starts[fam + 1]) {
                ++seeded_found;
                break;
            }
        }
    }
    const double seeded = s_Seconds(t0);

    // The exhaustive baseline on a slice of the queries: it is slow.
    const int baseline_queries = 10;
    int baseline_found = 0, baseline_residues = 0;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < baseline_queries; ++i) {
        baseline_residues += queries[i].size();
        for (int p = 0; p < lut->profile_count; ++p) {
            int32_t best = s_BestSegment(lut->score_rows, starts[p], starts[p + 1] - starts[p] - 1,
                                         queries[i]);
            if (p == planted[i] && best >= kCutoff)
                ++baseline_found;
        }
    }
    const double baseline = s_Seconds(t0);
    int seeded_first = 0;
    for (int i = 0; i < baseline_queries; ++i) {
        TOVIN_SequenceBlk subject = SequenceOver(queries[i]);
        TovinInitHitListReset(hits);
        TovinRPSWordFinder(&subject, &dbq, nullptr, wrap, lut->score_rows, &params, ewp, nullptr,
                           0, hits, &stats);
        for (int h = 0; h < hits->hit_count; ++h) {
            const int32_t q = hits->hits_array[h].ungapped->query_begin;
            if (q >= starts[planted[i]] && q < starts[planted[i] + 1]) {
                ++seeded_first;
                break;
            }
        }
    }

    const double seeded_rate = residues / seeded;
    const double baseline_rate = baseline_residues / baseline;
    std::printf("seeded (scan + ungapped extension): %.0f query residues/s, %.1f queries/s,"
                " seed hits %lld, extensions %d, kept %d\n",
                seeded_rate, kQueries / seeded, static_cast<long long>(stats.seed_hits),
                stats.ungapped_tried, stats.ungapped_kept);
    std::printf("baseline (exhaustive ungapped, %d queries): %.0f query residues/s\n",
                baseline_queries, baseline_rate);
    std::printf("ratio seeded / baseline: %.1f\n", seeded_rate / baseline_rate);
    std::printf("planted families found: seeded %d of %d; on the baseline's %d queries seeded %d,"
                " baseline %d\n",
                seeded_found, kQueries, baseline_queries, seeded_first, baseline_found);

    TOVIN_InitHitListFree(hits);
    TovinExtendWordFree(ewp);
    LookupTableWrapFree(wrap);
    return 0;
}
