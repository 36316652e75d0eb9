// The profile road from words to results on a small profile database:
// word hits, the gapped extension over the profile rows, the profile
// collector and the result set, with the planted family found at its place.
#include "rps_fixture.hpp"

#include <algo/tovin/core/tovin_hspstream.hpp>
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include <algo/tovin/core/tovin_ungapped.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace vorn;
using namespace vorn::tovin_test;

// Calls each stage by hand, handing the word hits to the gapped extension and its list to the
// stream, so a failure points to one stage. The profiles take the query side throughout and the
// user's query is the subject.
TEST(ProfileRoad, PlantedFamilyIsFoundAtItsPlace)
{
    std::mt19937 rng(2026);
    // Elements of a braced list are evaluated left to right, so the generator is drawn in a fixed
    // order and the families are the same in every run.
    std::vector<std::vector<uint8_t>> families = {RandomLetters(rng, 80), RandomLetters(rng, 120),
                                                  RandomLetters(rng, 100)};
    SRpsFixture fx;
    fx.word_threshold = 15;
    for (auto& f : families)
        fx.profiles.push_back(ConsensusProfile(f));
    CRpsFixtureDb db(fx);

    LookupTableOptions lut_options{};
    lut_options.lut_type = eLookupRps;
    LookupTableWrap* wrap = nullptr;
    ASSERT_EQ(LookupTableWrapInit(nullptr, &lut_options, nullptr, nullptr, nullptr, &wrap,
                                  db.Info(), nullptr), 0);
    const RPSLookupTable* lut = static_cast<RPSLookupTable*>(wrap->table);
    // The end offset of the last profile, which is the length of all profiles laid end to end.
    const int32_t total = lut->profile_starts[lut->profile_count];

    // The user query: family 1 from 20 to 100 with a few substitutions and
    // one inserted residue, between unrelated residues.
    std::vector<uint8_t> query = RandomLetters(rng, 40);
    const int planted_at = query.size();
    for (int i = 20; i < 100; ++i) {
        // Changes positions 34, 51, 68 and 85. The expression never gives back the old letter: 5
        // becomes 6, and 20 wraps round to 1.
        query.push_back(i % 17 == 0 ? static_cast<uint8_t>(1 + (families[1][i] % 20))
                                    : families[1][i]);
        // The extra residue splits the planted stretch over two diagonals, so the extension must
        // open a gap to cover it all.
        if (i == 60)
            query.push_back(23);
    }
    // 40 + 80 + 1 = 121: the 80 family residues plus the inserted one, after 40 unrelated ones.
    const int planted_end = query.size();
    auto tail = RandomLetters(rng, 40);
    query.insert(query.end(), tail.begin(), tail.end());

    TovinInitialWordOptions word_opts{};
    word_opts.window_size = 40;
    word_opts.program_number = eProgRpsTovin;
    TovinInitialWordParameters word{};
    word.options = &word_opts;
    TovinUngappedCutoffs ungapped{};
    ungapped.x_dropoff = 16;
    ungapped.cutoff_score = 40;
    word.cutoffs = &ungapped;
    Tovin_ExtendWord* ewp = nullptr;
    // Sized by the concatenated profiles, because they stand on the query side of the word search.
    ASSERT_EQ(TovinExtendWordNew(total, &word, &ewp), 0);
    TOVIN_SequenceBlk profiles{};  // the concatenated profiles: rows, no residues
    profiles.length = total;
    TOVIN_SequenceBlk subject = SequenceOver(query);
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinUngappedStats ustats{};
    ASSERT_EQ(TovinRPSWordFinder(&subject, &profiles, nullptr, wrap, lut->score_rows, &word, ewp,
                                 nullptr, 0, hits, &ustats), 0);
    // The gapped stage starts from these hits and would have nothing to extend without them.
    ASSERT_GT(hits->hit_count, 0);

    // Contexts are the profiles; the score block borrows the table's rows.
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, lut->profile_count);
    for (int p = 0; p < lut->profile_count; ++p) {
        // The offsets come from the table, so a position in the concatenated profiles can be
        // traced to its profile and to a column within it.
        qi->context_array[p].query_offset = lut->profile_starts[p];
        qi->context_array[p].context_length = families[p].size();
        qi->context_array[p].query_index = p;
    }
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    sbp->pssm = SZevOvezoScoreMatrixNew(0);
    // Kept so that the matrix gets its own rows back before the score block is freed.
    int32_t** own_rows = sbp->pssm->matrix->scores;
    sbp->pssm->matrix->scores = lut->score_rows;
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    ext.options = &ext_opts;
    ext.gap_x_dropoff = 60;
    TovinScoringOptions score_opts{};
    TovinScoringParameters score{};
    score.options = &score_opts;
    score.gap_open = 11;
    score.gap_extend = 1;
    TovinGappedCutoffs cutoff{100, 100};
    TovinHitSavingOptions hit_opts{};
    TovinHitSavingParameters hit{};
    hit.options = &hit_opts;
    hit.cutoffs = &cutoff;
    TovinGapAlignStruct* ga = nullptr;
    // The user's query is the subject here, so its length is the one passed.
    ASSERT_EQ(TOVIN_GapAlignStructNew(&score, &ext, query.size(), sbp, &ga), 0);
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgRpsTovin, &profiles, qi, &subject, ga, &score, &ext, &hit,
                                   hits, &list, nullptr, nullptr), 0);
    ASSERT_NE(list, nullptr);
    // The extension must leave the borrowed row pointer as it found it.
    EXPECT_EQ(sbp->pssm->matrix->scores, lut->score_rows);

    // Through the stream with the profile collector into the result set.
    hit_opts.hitlist_size = 10;
    hit_opts.program_number = eProgRpsTovin;
    TovinHSPWriterInfo* info =
        TovinHSPCollectorInfoNew(TovinHSPCollectorParamsNew(&hit_opts, 0, true));
    TovinHSPStream* stream =
        TovinHSPStreamNew(eProgRpsTovin, &ext_opts, false, 1, TovinHSPWriterNew(&info, qi, nullptr));
    // The stream was created for a single user query, so the list belongs to index 0 whichever
    // profile it matched.
    list->query_index = 0;
    // The list is passed by address and the test neither reads nor frees it afterwards.
    ASSERT_EQ(TovinHSPStreamWrite(stream, &list), 0);
    STovinHitsParameters* hp = nullptr;
    STovinHitsParametersNew(&hit_opts, &ext_opts, &score_opts, &hp);
    TovinHSPResults* results = Tovin_HSPResultsFromHSPStream(stream, 1, hp);
    ASSERT_NE(results->hit_lists[0], nullptr);
    ASSERT_EQ(results->hit_lists[0]->list_count, 1);
    const TovinHSPList* found = results->hit_lists[0]->lists[0];
    EXPECT_EQ(found->oid, 1);  // the profile's ordinal
    ASSERT_EQ(found->hsp_count, 1);
    const TovinHSP* h = found->hsps[0];
    // The context now refers to the user's query, while the profile is named by oid alone.
    EXPECT_EQ(h->context, 0);
    EXPECT_NEAR(h->query.offset, 20, 2);
    EXPECT_NEAR(h->query.end, 100, 2);
    // The subject range, 40 to 121, is one longer than the 80 profile columns because of the
    // inserted residue.
    EXPECT_NEAR(h->subject.offset, planted_at, 2);
    EXPECT_NEAR(h->subject.end, planted_end, 2);
    // An exact score over the rows of profile 1 with the same gap costs: the heuristic path must
    // reach the optimum, not merely overlap the right region.
    EXPECT_EQ(h->score, SmithWatermanScore(lut->score_rows, lut->profile_starts[1],
                                               families[1].size(), query, 11, 1));

    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TOVIN_GapAlignStructFree(ga);
    // Must come before the score block is freed, or it would go down holding the lookup table's
    // rows and lose its own.
    sbp->pssm->matrix->scores = own_rows;
    TovinScoreBlkFree(sbp);
    TovinQueryInfoFree(qi);
    TOVIN_InitHitListFree(hits);
    TovinExtendWordFree(ewp);
    // Freed last, since lut and the borrowed rows belong to it.
    LookupTableWrapFree(wrap);
}
