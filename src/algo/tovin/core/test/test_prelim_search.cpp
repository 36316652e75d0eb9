// The preliminary stage end to end on a small profile database: queries
// made from mutated family members find their family at its place, and a
// shuffled query finds nothing within the e-value threshold.
#include "rps_fixture.hpp"

#include <algo/tovin/core/tovin_engine.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

/// The profile database as the engine's sequence source sees it.
struct SProfileSource {
    // Divides the total in the average-length callback, so it must not be zero.
    int     count;
    // Residues over all profiles, with one position per profile already taken off the table's end
    // offset.
    int64_t total;
    int     longest;
};

// Fills in the source it is handed and returns the same pointer. Only counts and lengths are
// served; no callback that would fetch residues is installed here.
TovinSeqSrc* s_ProfileSourceNew(TovinSeqSrc* src, void* arg)
{
    // The source gets just this pointer and the callbacks cast it back, so the SProfileSource must
    // outlive the source.
    _TovinSeqSrcImpl_SetDataStructure(src, arg);
    _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) {
        return static_cast<SProfileSource*>(d)->count; });
    _TovinSeqSrcImpl_SetGetTotLen(src, [](void* d, void*) {
        return static_cast<SProfileSource*>(d)->total; });
    _TovinSeqSrcImpl_SetGetMaxSeqLen(src, [](void* d, void*) {
        return static_cast<SProfileSource*>(d)->longest; });
    // Integer division drops the fraction: a total of 430 over 4 profiles gives 107.
    _TovinSeqSrcImpl_SetGetAvgSeqLen(src, [](void* d, void*) {
        auto* s = static_cast<SProfileSource*>(d);
        return static_cast<int>(s->total / s->count); });
    return src;
}

/// Where a planted family member lies in a query.
struct SPlanted {
    // Index of the family, which is also the ordinal of its profile because both vectors are
    // filled in step.
    int family, from, to;       // family residues [from, to)
    // Half-open as well: q_end is one past the last planted residue.
    int q_begin, q_end;         // their place in the query
};

/// Unrelated residues, the family stretch with substitutions, one inserted
/// and one deleted residue, then unrelated residues again.
template <class TRng>
std::vector<uint8_t> s_PlantFamily(TRng& rng, const std::vector<uint8_t>& family, int from,
                                   int to, SPlanted* planted)
{
    std::vector<uint8_t> q = RandomLetters(rng, 35);
    planted->from = from;
    planted->to = to;
    planted->q_begin = q.size();
    // For the stretch 15 to 115 this gives ins = 15 + 33 = 48 and del = 15 + 66 = 81. One residue
    // is gained and one lost, so the planted stretch still has 100 residues, yet an alignment
    // along a single diagonal cannot cover all of it.
    const int ins = from + (to - from) / 3, del = from + 2 * (to - from) / 3;
    for (int i = from; i < to; ++i) {
        if (i == del)
            continue;
        // About one residue in eight is redrawn, and the draw may return the letter already there,
        // so the number of real differences is somewhat lower.
        q.push_back(rng() % 8 == 0 ? static_cast<uint8_t>(1 + rng() % 20) : family[i]);
        // The extra residue follows family[ins], which is itself kept.
        if (i == ins)
            q.push_back(static_cast<uint8_t>(1 + rng() % 20));
    }
    planted->q_end = q.size();
    auto tail = RandomLetters(rng, 30);
    q.insert(q.end(), tail.begin(), tail.end());
    return q;
}

}  // namespace

// Runs the engine twice over the same table, score block and gap structure: once to the end,
// checking what each query finds, and once interrupted, checking what survives. The fixed seed
// makes the random families and queries repeatable.
TEST(PreliminarySearch, ProfileRoadFindsPlantedFamiliesOnly)
{
    std::mt19937 rng(14);
    const std::vector<int> lengths = {90, 130, 110, 100};
    std::vector<std::vector<uint8_t>> families;
    SRpsFixture fx;
    fx.word_threshold = 8;
    for (int n : lengths) {
        families.push_back(RandomLetters(rng, n, 1, 20));
        // Profiles are added in family order, which is what lets the checks compare a list's oid
        // with a family index.
        fx.profiles.push_back(ConsensusProfile(families.back()));
    }
    CRpsFixtureDb db(fx);
    LookupTableOptions lut_options{};
    lut_options.lut_type = eLookupRps;
    LookupTableWrap* wrap = nullptr;
    ASSERT_EQ(LookupTableWrapInit(nullptr, &lut_options, nullptr, nullptr, nullptr, &wrap,
                                  db.Info(), nullptr), 0);
    const RPSLookupTable* lut = static_cast<RPSLookupTable*>(wrap->table);

    // Three queries: family 1 in part, a shuffle of that query, family 3 whole.
    SPlanted first{1, 0, 0, 0, 0}, third{3, 0, 0, 0, 0};
    std::vector<std::vector<uint8_t>> queries;
    queries.push_back(s_PlantFamily(rng, families[1], 15, 115, &first));
    // Copied before shuffling, so this query keeps the length and composition of the first and
    // loses only the order of its residues.
    queries.push_back(queries[0]);
    std::shuffle(queries[1].begin(), queries[1].end(), rng);
    queries.push_back(s_PlantFamily(rng, families[3], 0, lengths[3], &third));
    std::vector<uint8_t> buffer;
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        // Each query is followed by a zero byte that is not part of its length. With 35 + 100 + 30
        // = 165 residues per query, the offsets are 0, 166 and 332.
        qi->context_array[i].query_offset = buffer.size();
        qi->context_array[i].context_length = queries[i].size();
        qi->context_array[i].query_index = i;
        qi->max_length = std::max<uint32_t>(qi->max_length, queries[i].size());
        buffer.insert(buffer.end(), queries[i].begin(), queries[i].end());
        buffer.push_back(0);
    }
    // Made only after the last append, since growing the vector can move its storage.
    TOVIN_SequenceBlk query = SequenceOver(buffer);

    SProfileSource profiles_seen{lut->profile_count, lut->profile_starts[lut->profile_count]
                                                         - lut->profile_count,
                                 *std::max_element(lengths.begin(), lengths.end())};
    TovinSeqSrcNewInfo src_info = {s_ProfileSourceNew, &profiles_seen};
    TovinSeqSrc* src = TovinSeqSrcNew(&src_info);
    ASSERT_NE(src, nullptr);

    // Statistics for scores on the scale of these profiles.
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, queries.size());
    // These assignments share the pointer arrays, so the blocks stored in the loop below are
    // reached under both names.
    sbp->karlin_ungapped = sbp->karlin_std;
    sbp->karlin_gapped = sbp->karlin_gap_std;
    for (size_t i = 0; i < queries.size(); ++i) {
        // One block per query, the shuffled one included. The third value is the logarithm of the
        // second, so the two must be changed together.
        sbp->karlin_std[i] = Tovin_KarlinBlkNew();
        *sbp->karlin_std[i] = {0.3176, 0.134, log(0.134), 0.40, 0};
        sbp->karlin_gap_std[i] = Tovin_KarlinBlkNew();
        *sbp->karlin_gap_std[i] = {0.267, 0.041, log(0.041), 0.14, 0};
    }
    // The gap costs 11 and 1 are repeated in score.gap_open and score.gap_extend below; statistics
    // and alignment have to use the same pair.
    ASSERT_EQ(Tovin_GumbelBlkLoadFromTables(sbp->gumbel, 11, 1, "BLOSUM62"), 0);

    TovinInitialWordOptions word_opts{};
    word_opts.window_size = 40;
    word_opts.x_dropoff = 7;
    word_opts.gap_trigger = 5;
    word_opts.program_number = eProgRpsTovin;
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{&ext_opts, 60, 100};
    TovinScoringOptions score_opts{};
    score_opts.gapped_calculation = true;
    TovinScoringParameters score{};
    score.options = &score_opts;
    score.gap_open = 11;
    score.gap_extend = 1;
    score.scale_factor = 1.0;
    TovinHitSavingOptions hit_opts{};
    hit_opts.expect_value = 10;
    hit_opts.hitlist_size = 10;
    hit_opts.program_number = eProgRpsTovin;
    // One entry per profile, not per query. The parameters hold only a pointer to the vector's
    // data, so it must not be resized while they are in use.
    std::vector<TovinGappedCutoffs> cutoffs(lut->profile_count, TovinGappedCutoffs{15, 15});
    TovinHitSavingParameters hit{};
    hit.options = &hit_opts;
    hit.cutoffs = cutoffs.data();
    hit.cutoff_score_min = 15;
    // The reported e-values are checked against this bound, which is far stricter than the
    // expect_value of 10 in the options.
    hit.prelim_evalue = 1e-3;
    TovinGapAlignStruct* ga = nullptr;
    // Needs qi->max_length, so it comes after the loop that sets it to the longest query, 165
    // here.
    ASSERT_EQ(TOVIN_GapAlignStructNew(&score, &ext, qi->max_length, sbp, &ga), 0);

    TovinHSPWriterInfo* info =
        TovinHSPCollectorInfoNew(TovinHSPCollectorParamsNew(&hit_opts, 0, true));
    TovinHSPStream* stream = TovinHSPStreamNew(eProgRpsTovin, &ext_opts, false, queries.size(),
                                               TovinHSPWriterNew(&info, qi, nullptr));
    TovinDiagnostics* diag = Tovin_DiagnosticsInit();
    STovinProgress progress{};
    // This run passes no interrupt callback, so it has to return 0 and cover all three queries.
    ASSERT_EQ(TOVIN_PreliminarySearchEngine(eProgRpsTovin, &query, qi, src, ga, &score, wrap,
                                            &word_opts, &ext, &hit, nullptr, nullptr, nullptr,
                                            stream, diag, nullptr, &progress), 0);
    EXPECT_EQ(progress.stage, 1);
    // The second run uses the same ga, so rows left attached here would be carried into it.
    EXPECT_FALSE(ga->uses_pssm);  // the profile rows are detached again

    STovinHitsParameters* hp = nullptr;
    STovinHitsParametersNew(&hit_opts, &ext_opts, &score_opts, &hp);
    TovinHSPResults* results = Tovin_HSPResultsFromHSPStream(stream, queries.size(), hp);  // takes hp
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->hit_lists[1], nullptr);  // the shuffled query
    for (const SPlanted* p : {&first, &third}) {
        // The planted queries sit in slots 0 and 2, with the shuffled one between them.
        const TovinHitList* hits = results->hit_lists[p == &first ? 0 : 2];
        ASSERT_NE(hits, nullptr);
        // Exactly one list means that none of the other three families was reported for this
        // query.
        ASSERT_EQ(hits->list_count, 1);
        const TovinHSPList* found = hits->lists[0];
        EXPECT_EQ(found->oid, p->family);
        ASSERT_GE(found->hsp_count, 1);
        const TovinHSP* h = found->hsps[0];
        // The roles are swapped in the results: the query side holds profile positions and the
        // subject side positions in the user's query. For the first query the expected ranges are
        // 15 to 115 and 35 to 135. The slack of 3 allows for substitutions near the ends, which
        // can shorten the alignment or shift its edge.
        EXPECT_NEAR(h->query.offset, p->from, 3);
        EXPECT_NEAR(h->query.end, p->to, 3);
        EXPECT_NEAR(h->subject.offset, p->q_begin, 3);
        EXPECT_NEAR(h->subject.end, p->q_end, 3);
        EXPECT_LE(h->evalue, hit.prelim_evalue);
    }

    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);

    // Stopped after the second query: the first query's list stays in the
    // stream, the third query is not searched, the rows are detached.
    info = TovinHSPCollectorInfoNew(TovinHSPCollectorParamsNew(&hit_opts, 0, true));
    stream = TovinHSPStreamNew(eProgRpsTovin, &ext_opts, false, queries.size(),
                               TovinHSPWriterNew(&info, qi, nullptr));
    int calls = 0;
    STovinProgress counted{0, &calls};
    // Captures nothing, so it converts to a plain function pointer; the count travels through
    // user_data instead. It returns true on the second call only, and a third call would return
    // false, so the check that calls is 2 also shows that the engine did not ask again after being
    // told to stop.
    auto stop_at_second = [](STovinProgress* p) -> Boolean {
        return ++*static_cast<int*>(p->user_data) == 2;
    };
    EXPECT_EQ(TOVIN_PreliminarySearchEngine(eProgRpsTovin, &query, qi, src, ga, &score, wrap,
                                            &word_opts, &ext, &hit, nullptr, nullptr, nullptr,
                                            stream, diag, stop_at_second, &counted),
              kTovinStatusInterrupted);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(ga->uses_pssm);
    // The first hp was handed over with the first result set, so a new one is needed.
    STovinHitsParametersNew(&hit_opts, &ext_opts, &score_opts, &hp);
    results = Tovin_HSPResultsFromHSPStream(stream, queries.size(), hp);
    ASSERT_NE(results, nullptr);
    EXPECT_NE(results->hit_lists[0], nullptr);
    EXPECT_EQ(results->hit_lists[2], nullptr);
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    Tovin_DiagnosticsFree(diag);
    // Released before the score block it was created with.
    TOVIN_GapAlignStructFree(ga);
    TovinScoreBlkFree(sbp);
    TovinSeqSrcFree(src);
    TovinQueryInfoFree(qi);
    LookupTableWrapFree(wrap);
}
