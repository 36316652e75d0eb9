// HSPs, bounded HSP lists and hit lists: ownership, identity and coverage
// tests, the heap bounds, the orders, purging, appending and merging.
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vorn;

// Tests the HSP, HSP list and hit list functions of the core library on small hand-made alignments
// whose results can be worked out on paper. The static helpers build an HSP, an edit script or a
// one-HSP list. Ownership then moves upward: a script goes into an HSP, an HSP into a list by
// saving it, and a list into a hit list by updating it, so freeing the outermost object is enough.
// The expected values fix return codes, the order of entries and which object survives when a
// bound is reached.
static TovinHSP* s_Hsp(int score, int q_off, int q_end, int s_off, int s_end, int context = 0,
                       double evalue = 1.0)
{
    TovinHSP* h = nullptr;
    // The start offsets are passed a second time as the gapped starts, so gapped_start equals
    // offset on both sides. The null script leaves tests that need one to attach it afterwards.
    EXPECT_EQ(Tovin_HSPInit(q_off, q_end, s_off, s_end, q_off, s_off, context, 0, 0, score,
                            nullptr, &h), 0);
    h->evalue = evalue;
    return h;
}

// The caller owns the returned script until it is stored in an HSP's edit_script or handed to
// Tovin_HSPInit. Runs are pairs of operation and length, in alignment order.
static GapEditScript* s_Script(std::vector<std::pair<EGapOpType, int>> runs)
{
    GapEditScript* es = GapEditScriptNew(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        es->kinds[i] = runs[i].first;
        es->lengths[i] = runs[i].second;
    }
    return es;
}

// Reads the slots in their stored order, so a comparison checks the order as well as the content.
// An empty slot shows up as -1 instead of being dereferenced.
static std::vector<int> s_Scores(const TovinHSPList* l)
{
    std::vector<int> v;
    for (int i = 0; i < l->hsp_count; ++i)
        v.push_back(l->hsps[i] ? l->hsps[i]->score : -1);
    return v;
}

TEST(Hsp, InitTakesTheScriptAndCloneCopiesEverything)
{
    GapEditScript* es = s_Script({{eGapOpAligned, 5}, {eGapOpGapInQuery, 2}, {eGapOpAligned, 3}});
    TovinHSP* h = nullptr;
    // The script is passed by address so that the call can take it over and clear the caller's
    // pointer; es must not be freed here afterwards.
    EXPECT_EQ(Tovin_HSPInit(0, 8, 0, 10, 2, 2, 1, 0, 0, 40, &es, &h), 0);
    EXPECT_EQ(es, nullptr);
    EXPECT_EQ(h->num, 1);
    EXPECT_EQ(Tovin_HSPInit(0, 1, 0, 1, 0, 0, 0, 0, 0, 1, nullptr, nullptr), -1);

    // The optional parts are filled in by hand so that the clone has nested data to copy. calloc
    // leaves the right overhang null, which makes the clone handle one present and one absent
    // side.
    h->mapping_info = TovinHSPMappingInfoNew();
    h->mapping_info->edits = static_cast<JumperEditsBlock*>(calloc(1, sizeof(JumperEditsBlock)));
    h->mapping_info->edits->edits = static_cast<JumperEdit*>(calloc(2, sizeof(JumperEdit)));
    h->mapping_info->edits->num_edits = 2;
    h->mapping_info->edits->edits[1].query_pos = 7;
    h->mapping_info->subject_overhangs =
        static_cast<SequenceOverhangs*>(calloc(1, sizeof(SequenceOverhangs)));
    h->mapping_info->subject_overhangs->left = static_cast<uint8_t*>(calloc(3, 1));
    h->mapping_info->subject_overhangs->left_len = 3;
    h->pattern_ref = static_cast<SPHIOccurrenceRef*>(calloc(1, sizeof(SPHIOccurrenceRef)));
    h->pattern_ref->occurrence_index = 4;

    TovinHSP* c = Tovin_HSPClone(h);
    // The original is freed before the clone is looked at, so a pointer shared between the two
    // would be read after its release. Only a deep copy at every level passes the checks below.
    h = Tovin_HSPFree(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->score, 40);
    EXPECT_EQ(c->edit_script->run_count, 3);
    EXPECT_EQ(c->edit_script->lengths[1], 2);
    EXPECT_EQ(c->mapping_info->edits->edits[1].query_pos, 7);
    EXPECT_EQ(c->mapping_info->subject_overhangs->left_len, 3);
    EXPECT_EQ(c->mapping_info->subject_overhangs->right, nullptr);
    EXPECT_EQ(c->pattern_ref->occurrence_index, 4);
    EXPECT_EQ(Tovin_HSPFree(c), nullptr);
    EXPECT_EQ(Tovin_HSPClone(nullptr), nullptr);
}

TEST(Hsp, IdentitiesPositivesAndLengths)
{
    const uint8_t q[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t s[] = {1, 2, 9, 4, 5, 6, 7, 8, 9, 10, 11};
    // Without an edit script the two ranges must be equally long. Here they span 10 and 11
    // residues, so the call returns -1.
    TovinHSP* h = s_Hsp(10, 0, 10, 0, 11);
    h->num_ident = 77;
    EXPECT_EQ(Tovin_HSPGetNumIdentities(q, s, h, nullptr, nullptr), -1);
    EXPECT_EQ(h->num_ident, 77);  // untouched on failure
    EXPECT_EQ(Tovin_HSPGetNumIdentities(nullptr, s, h, nullptr, nullptr), -1);

    // Shortening the subject range to 10 makes the lengths agree. Only the third pair, 3 against
    // 9, differs, which leaves 9 identities over 10 columns.
    h->subject.end = 10;
    int len = 0;
    EXPECT_EQ(Tovin_HSPGetNumIdentities(q, s, h, nullptr, &len), 0);
    EXPECT_EQ(h->num_ident, 9);
    EXPECT_EQ(len, 10);

    // 3 aligned, 1 subject residue against a gap, 4 aligned, 2 query residues against gaps.
    h->edit_script = s_Script({{eGapOpAligned, 3}, {eGapOpGapInQuery, 1}, {eGapOpAligned, 4},
                               {eGapOpGapInSubject, 2}});
    // The ranges must match what the script consumes: 3 + 4 + 2 = 9 query residues and 3 + 1 + 4 =
    // 8 subject residues.
    h->query.end = 9;
    h->subject.end = 8;
    EXPECT_EQ(Tovin_HSPGetNumIdentities(q, s, h, nullptr, &len), 0);
    EXPECT_EQ(len, 10);
    // q 0..2 vs s 0..2: 1,2 equal; q 3..6 vs s 4..7: 4/5, 5/6, 6/7, 7/8: none.
    EXPECT_EQ(h->num_ident, 2);
    int length, gaps, opens;
    // The length counts columns: 9 query residues plus the one subject residue that stands against
    // a gap. The gap runs of 1 and 2 add up to 3 gap columns in 2 openings.
    Tovin_HSPCalcLengthAndGaps(h, &length, &gaps, &opens);
    EXPECT_EQ(length, 9 + 1);
    EXPECT_EQ(gaps, 3);
    EXPECT_EQ(opens, 2);

    TovinHitSavingOptions opts{};
    EXPECT_FALSE(Tovin_HSPTest(h, &opts, 1000));  // 0 % and length 0 never fail
    // True means that the HSP fails the test. With 2 identities, 10 columns give exactly 20
    // percent, which passes, while 11 columns give about 18 percent, which fails.
    opts.percent_identity = 20;
    EXPECT_FALSE(Tovin_HSPTest(h, &opts, 10));
    EXPECT_TRUE(Tovin_HSPTest(h, &opts, 11));
    opts.percent_identity = 0;
    opts.min_hit_length = 11;
    // This call counts identities and length from the sequences itself. The alignment has 10
    // columns, one short of the minimum of 11, so it is rejected.
    EXPECT_TRUE(Tovin_HSPTestIdentityAndLength(eProgTovinp, h, q, s, nullptr, &opts));
    Tovin_HSPFree(h);
}

TEST(Hsp, CoverageOffsetsAndLimits)
{
    TovinHSP* h = s_Hsp(10, 1, 50, 0, 49);
    // 49 of 50 residues are 98 percent, and the function reports half a percent more. Full
    // coverage below stays at exactly 100, and a query length of 0 gives 0 instead of a division
    // by zero.
    EXPECT_DOUBLE_EQ(Tovin_HSPGetQueryCoverage(h, 50), 98.5);
    h->query.offset = 0;
    EXPECT_DOUBLE_EQ(Tovin_HSPGetQueryCoverage(h, 50), 100.0);
    EXPECT_EQ(Tovin_HSPGetQueryCoverage(h, 0), 0.0);
    EXPECT_FALSE(Tovin_HSPQueryCoverageTest(h, 100, 50));
    // True again means failure: 50 residues of a 100-residue query lie below the required 60
    // percent.
    EXPECT_TRUE(Tovin_HSPQueryCoverageTest(h, 60, 100));

    int qs, qe, ss, se;
    // The adjusted offsets are one-based and inclusive: the half-open query range 0 to 50 becomes
    // 1 to 50.
    Tovin_HSPGetAdjustedOffsets(eProgTovinp, h, 50, 60, &qs, &qe, &ss, &se);
    EXPECT_EQ(std::vector<int>({qs, qe, ss, se}), std::vector<int>({1, 50, 1, 49}));
    // A translated subject in frame -1: offset 0, end 10 on 100 bases.
    h->edit_script = s_Script({{eGapOpAligned, 10}});
    h->subject = {-1, 0, 10, 0};
    // Ten codons cover thirty bases, 99 down to 70, so on a minus frame the reported start is
    // larger than the end.
    Tovin_HSPGetAdjustedOffsets(eProgTtovinn, h, 50, 100, &qs, &qe, &ss, &se);
    EXPECT_EQ(ss, 99);
    EXPECT_EQ(se, 70);
    // Opposite strands of a nucleotide search: the subject range is reversed.
    h->query = {1, 10, 20, 10};
    h->subject = {-1, 30, 40, 30};
    // The query range is counted from the other end, 100 - 20 + 1 = 81 to 100 - 10 = 90. The
    // subject keeps its own coordinates and runs from 40 down to 30 + 1 = 31.
    Tovin_HSPGetAdjustedOffsets(eProgTovinn, h, 100, 200, &qs, &qe, &ss, &se);
    EXPECT_EQ(std::vector<int>({qs, qe, ss, se}), std::vector<int>({81, 90, 40, 31}));

    Tovin_HSPAdjustSubjectOffset(h, 0);
    EXPECT_EQ(h->subject.offset, 30);
    // All three subject positions must move together; a gapped start left at 30 would lie outside
    // the shifted range 35 to 45.
    Tovin_HSPAdjustSubjectOffset(h, 5);
    EXPECT_EQ(std::vector<int>({h->subject.offset, h->subject.end, h->subject.gapped_start}),
              std::vector<int>({35, 45, 35}));
    Tovin_HSPFree(h);

    TovinHitSavingOptions hit{};
    // Zero and negative limits both mean no limit. The comma expression stores v before the
    // address of the options is passed on.
    for (int v : {0, -4})
        EXPECT_EQ(TovinHspNumMax(true, (hit.hsp_num_max = v, &hit)), INT32_MAX);
    hit.hsp_num_max = 7;
    EXPECT_EQ(TovinHspNumMax(false, &hit), 7);
}

TEST(Hsp, PreliminaryHitListSizes)
{
    // With composition-based statistics the size is doubled and 50 is added, gapped or not: 2 *
    // 500 + 50 = 1050 and 2 * 3 + 50 = 56. A gapped search without them turns 500 into 550 and 3
    // into 10, and a plain ungapped one keeps the size. The first size near the limit is chosen so
    // that 2 * 1073741799 + 50 is 2147483648, one more than INT32_MAX.
    struct {
        int hitlist, cbs;
        bool gapped;
        int want;
    } cases[] = {{500, 0, true, 550}, {500, 2, true, 1050}, {500, 0, false, 500},
                 {3, 0, true, 10}, {3, 1, false, 56},
                 // near the 32-bit limit the size stays at the limit
                 {1073741799, 2, true, INT32_MAX}, {INT32_MAX, 0, true, INT32_MAX},
                 {INT32_MAX, 0, false, INT32_MAX}};
    for (auto& c : cases) {
        TovinHitSavingOptions hit{};
        hit.hitlist_size = c.hitlist;
        TovinExtensionOptions ext{};
        ext.composition_based_stats = c.cbs;
        TovinScoringOptions sc{};
        sc.gapped_calculation = c.gapped;
        STovinHitsParameters* p = nullptr;
        ASSERT_EQ(STovinHitsParametersNew(&hit, &ext, &sc, &p), 0);
        EXPECT_EQ(p->prelim_hitlist_size, c.want) << c.hitlist;
        // hsp_num_max is 0 in the zeroed options, so it comes out as unlimited.
        EXPECT_EQ(p->hsp_num_max, INT32_MAX);
        // The copy has to carry the computed size, and it is a separate object that needs its own
        // free.
        STovinHitsParameters* d = STovinHitsParametersDup(p);
        EXPECT_EQ(d->prelim_hitlist_size, c.want);
        STovinHitsParametersFree(d);
        STovinHitsParametersFree(p);
        // Missing hit options give the error code 1, not the -1 that the HSP functions return.
        EXPECT_EQ(STovinHitsParametersNew(nullptr, &ext, &sc, &p), 1);
    }
}

TEST(HspList, BoundedInsertionKeepsTheBest)
{
    // The fourth insertion meets a full list, so the worst score, 10, has to make room for 40.
    TovinHSPList* l = Tovin_HSPListNew(3);
    for (int s : {10, 20, 30, 40})
        EXPECT_EQ(Tovin_HSPListSaveHSP(l, s_Hsp(s, 0, 10, 0, 10)), 0);
    EXPECT_TRUE(l->fixed_capacity);
    // A bounded list only keeps its worst entry at the root and promises no order for the rest, so
    // it is sorted before the scores are compared.
    Tovin_HSPListSortByScore(l);
    EXPECT_EQ(s_Scores(l), std::vector<int>({40, 30, 20}));
    TovinHSP* same = s_Hsp(20, 0, 10, 0, 10);
    Tovin_HSPListSaveHSP(l, same);  // equal to the root: replaces it
    Tovin_HSPListSaveHSP(l, s_Hsp(15, 0, 10, 0, 10));  // worse: freed
    Tovin_HSPListSortByScore(l);
    EXPECT_EQ(s_Scores(l), std::vector<int>({40, 30, 20}));
    // The scores alone would look the same if the newcomer had been refused, so the pointer is
    // compared to prove that the old 20 was replaced.
    EXPECT_EQ(l->hsps[2], same);
    // After the sort the list is plain again; a better HSP still finds the worst.
    Tovin_HSPListSaveHSP(l, s_Hsp(35, 0, 10, 0, 10));
    Tovin_HSPListSortByScore(l);
    EXPECT_EQ(s_Scores(l), std::vector<int>({40, 35, 30}));
    Tovin_HSPListFree(l);

    l = Tovin_HSPListNew(250);
    // Storage starts at 100 slots although the limit is 250. The 101st HSP doubles it to 200, and
    // the next growth stops at the limit instead of reaching 400.
    EXPECT_EQ(l->capacity, 100);
    for (int i = 0; i < 101; ++i)
        Tovin_HSPListSaveHSP(l, s_Hsp(i, 0, 10, i, i + 10));
    EXPECT_EQ(l->capacity, 200);
    for (int i = 101; i < 300; ++i)
        Tovin_HSPListSaveHSP(l, s_Hsp(i, 0, 10, i, i + 10));
    EXPECT_EQ(l->capacity, 250);
    EXPECT_TRUE(l->fixed_capacity);
    Tovin_HSPListSortByScore(l);
    EXPECT_EQ(l->hsps[0]->score, 299);
    // Scores 0 to 299 were offered and 250 places exist, so 299 down to 50 remain.
    EXPECT_EQ(l->hsps[249]->score, 50);
    Tovin_HSPListFree(l);

    TovinHSPList* unbounded = Tovin_HSPListNew(0);
    EXPECT_EQ(unbounded->hsp_max, INT32_MAX);
    EXPECT_TRUE(Tovin_HSPList_IsEmpty(unbounded));
    // A null list is not reported as empty, so a false result does not prove that there is a list
    // to read.
    EXPECT_FALSE(Tovin_HSPList_IsEmpty(nullptr));
    Tovin_HSPListFree(unbounded);
}

TEST(HspList, EvalueOrderTiesTinyEvalues)
{
    TovinHSPList* l = Tovin_HSPListNew(10);
    // The e-values 1e-200 and 1e-190 are both so small that they count as equal, and the higher
    // score, 70, goes first. A strict comparison would put 50 ahead. The score of 90 does not help
    // the HSP at 1e-5, because the score only breaks ties.
    Tovin_HSPListSaveHSP(l, s_Hsp(50, 0, 10, 0, 10, 0, 1e-200));
    Tovin_HSPListSaveHSP(l, s_Hsp(70, 0, 10, 0, 10, 0, 1e-190));
    Tovin_HSPListSaveHSP(l, s_Hsp(90, 0, 10, 0, 10, 0, 1e-5));
    Tovin_HSPListSortByEvalue(l);
    EXPECT_EQ(s_Scores(l), std::vector<int>({70, 50, 90}));
    Tovin_HSPListFree(l);
}

TEST(HspList, StatisticsAndReaping)
{
    TovinScoreBlk sbp{};
    Tovin_KarlinBlk kbp{0.3, 0.1, log(0.1), 0.5, 0};
    // The blocks and contexts live on the stack and are only lent to sbp and qi, so neither may be
    // passed to its free function. Context 0 has no block on purpose.
    Tovin_KarlinBlk* blocks[2] = {nullptr, &kbp};
    sbp.karlin_gapped = blocks;
    sbp.number_of_contexts = 2;
    TovinContextInfo ctx[2] = {};
    ctx[1].eff_searchsp = 1000000;
    ctx[1].context_length = 100;
    TovinQueryInfo qi{};
    qi.context_array = ctx;
    TovinHSPList* l = Tovin_HSPListNew(0);
    for (int s : {30, 60})
        Tovin_HSPListSaveHSP(l, s_Hsp(s, 0, 50, 0, 50, 1));
    ASSERT_EQ(Tovin_HSPListGetEvalues(eProgTovinp, &qi, 200, l, true, false, &sbp, 0, 1.0), 0);
    // The expected value is search space * K * exp(-lambda * score): 1e6 * 0.1 * exp(-18), about
    // 0.0015. Such small numbers are compared as a ratio, which makes the tolerance relative.
    EXPECT_NEAR(l->hsps[1]->evalue / (1e6 * 0.1 * exp(-0.3 * 60)), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(l->best_evalue, l->hsps[1]->evalue);
    EXPECT_EQ(kbp.lambda, 0.3);
    // The first present block serves every context of a profile prelim pass;
    // a scaled score block divides lambda.
    l->hsps[0]->context = 0;
    // The scale of 2 halves lambda from 0.3 to 0.15 for this call, so score 60 now gets 1e5 *
    // exp(-9), about 12.3.
    ASSERT_EQ(Tovin_HSPListGetEvalues(eProgRpsTovin, &qi, 200, l, true, true, &sbp, 0, 2.0), 0);
    EXPECT_NEAR(l->hsps[1]->evalue / (1e6 * 0.1 * exp(-0.15 * 60)), 1.0, 1e-12);
    // The context is put back first, because context 0 has no block of its own for the bit score.
    l->hsps[0]->context = 1;
    Tovin_HSPListGetBitScores(l, true, &sbp);
    // The bit score is (9 + 2.303) / 0.693, about 16.3. It uses the full lambda of 0.3, so the
    // scaled call above must not have left a changed value in the block.
    EXPECT_DOUBLE_EQ(l->hsps[0]->bit_score, (30 * 0.3 - log(0.1)) / log(2.0));

    TovinHitSavingOptions opts{};
    opts.expect_value = 1.0;
    // The e-values are computed again without scaling; the scaled pass left score 60 at about
    // 12.3, which would fail the limit of 1. Now score 30 gets about 12.3 and goes, and score 60
    // gets about 0.0015 and stays.
    Tovin_HSPListGetEvalues(eProgTovinp, &qi, 200, l, true, false, &sbp, 0, 1.0);
    Tovin_HSPListReapByEvalue(l, &opts);
    EXPECT_EQ(s_Scores(l), std::vector<int>({60}));
    opts.cutoff_score = 61;
    Tovin_HSPListReapByRawScore(l, &opts);
    EXPECT_EQ(l->hsp_count, 0);
    EXPECT_EQ(Tovin_HSPListReapByRawScore(nullptr, &opts), 0);

    // The emptied list is used again. The query ranges span 50, 40, 30 and 20 of 100 residues, so
    // a minimum of 35 percent keeps the first two.
    for (int s : {5, 4, 3, 2})
        Tovin_HSPListSaveHSP(l, s_Hsp(s, 0, 10 * s, 0, 10, 1));
    opts.query_cov_hsp_perc = 35;  // query length 100
    Tovin_HSPListReapByQueryCoverage(l, &opts, &qi, eProgTovinp);
    EXPECT_EQ(s_Scores(l), std::vector<int>({5, 4}));
    opts.max_hsps_per_subject = 1;
    Tovin_TrimHSPListByMaxHsps(l, &opts);
    EXPECT_EQ(s_Scores(l), std::vector<int>({5}));
    Tovin_HSPListFree(l);
}

TEST(HspList, CommonEndpointsArePurgedOrTrimmed)
{
    // Same start; the higher score ends at 100, the other at 150.
    auto make = [](int first_score, int second_score) {
        TovinHSPList* l = Tovin_HSPListNew(0);
        TovinHSP* a = s_Hsp(first_score, 10, 100, 10, 100);
        a->edit_script = s_Script({{eGapOpAligned, 90}});
        TovinHSP* b = s_Hsp(second_score, 10, 150, 10, 150);
        b->edit_script = s_Script({{eGapOpAligned, 140}});
        Tovin_HSPListSaveHSP(l, b);
        Tovin_HSPListSaveHSP(l, a);
        return l;
    };
    TovinHSPList* l = make(80, 60);
    // The return value counts the HSP left whole. The cut remainder sits behind it in slot 1 and
    // is included in hsp_count.
    EXPECT_EQ(Tovin_HSPListPurgeHSPsWithCommonEndpoints(eProgTovinn, l, false), 1);
    EXPECT_EQ(l->hsp_count, 2);
    EXPECT_EQ(l->hsps[0]->score, 80);
    ASSERT_NE(l->hsps[1], nullptr);
    // The loser keeps only the part after the winner's end at 100. Of its 140 aligned columns the
    // first 90 are dropped, which leaves 50.
    EXPECT_EQ(l->hsps[1]->query.offset, 100);
    EXPECT_EQ(l->hsps[1]->subject.offset, 100);
    EXPECT_EQ(l->hsps[1]->edit_script->lengths[0], 50);
    Tovin_HSPListFree(l);

    l = make(60, 80);  // the longer one scores higher: the shorter goes
    EXPECT_EQ(Tovin_HSPListPurgeHSPsWithCommonEndpoints(eProgTovinn, l, false), 1);
    EXPECT_EQ(l->hsps[0]->score, 80);
    // The shorter HSP lies wholly inside the winner, so no remainder is left and its slot is null.
    // Code that walks the slots after a trim has to allow for that.
    EXPECT_EQ(l->hsps[1], nullptr);
    Tovin_HSPListFree(l);

    l = make(80, 60);  // outside trimming mode the duplicate is freed
    // The last argument is false here too; it is the program that makes this call free the
    // duplicate instead of trimming it.
    EXPECT_EQ(Tovin_HSPListPurgeHSPsWithCommonEndpoints(eProgTovinp, l, false), 1);
    EXPECT_EQ(l->hsp_count, 1);
    Tovin_HSPListFree(l);

    // Common ends in trimming mode: the longer one is cut to end where the other starts.
    l = Tovin_HSPListNew(0);
    TovinHSP* a = s_Hsp(80, 50, 100, 50, 100);
    a->edit_script = s_Script({{eGapOpAligned, 50}});
    TovinHSP* b = s_Hsp(60, 20, 100, 15, 100);
    // The script spans 10 + 70 = 80 query and 10 + 5 + 70 = 85 subject residues, matching the two
    // ranges. After the first run the position is 30 and 25, after the gap 30 and 30, so 20 more
    // pairs reach 50 on both sides. The last run is therefore cut from 70 to 20.
    b->edit_script = s_Script({{eGapOpAligned, 10}, {eGapOpGapInQuery, 5}, {eGapOpAligned, 70}});
    Tovin_HSPListSaveHSP(l, a);
    Tovin_HSPListSaveHSP(l, b);
    EXPECT_EQ(Tovin_HSPListPurgeHSPsWithCommonEndpoints(eProgTovinn, l, false), 1);
    ASSERT_NE(l->hsps[1], nullptr);
    EXPECT_EQ(l->hsps[1]->query.end, 50);
    EXPECT_EQ(l->hsps[1]->subject.end, 50);
    EXPECT_EQ(l->hsps[1]->edit_script->run_count, 3);
    EXPECT_EQ(l->hsps[1]->edit_script->lengths[2], 20);
    Tovin_HSPListFree(l);
}

TEST(HspList, AppendAndMergeOfChunks)
{
    TovinHSPList* src = Tovin_HSPListNew(0);
    TovinHSPList* dst = nullptr;
    Tovin_HSPListSaveHSP(src, s_Hsp(30, 0, 10, 0, 10));
    EXPECT_EQ(Tovin_HSPListAppend(&src, &dst, 10), 0);
    EXPECT_EQ(src, nullptr);  // an absent destination takes the list itself
    src = Tovin_HSPListNew(0);
    for (int s : {10, 50, 20})
        Tovin_HSPListSaveHSP(src, s_Hsp(s, 20, 30, s, s + 10));
    // Four HSPs compete for three places, so the 10 is dropped. A source with content is used up
    // by the call and its pointer cleared.
    Tovin_HSPListAppend(&src, &dst, 3);
    EXPECT_EQ(src, nullptr);
    EXPECT_EQ(s_Scores(dst), std::vector<int>({50, 30, 20}));
    TovinHSPList* empty = Tovin_HSPListNew(0);
    Tovin_HSPListAppend(&empty, &dst, 3);
    // An empty source is not taken over, so the caller still owns it and has to free it.
    EXPECT_NE(empty, nullptr);  // left in place
    Tovin_HSPListFree(empty);
    Tovin_HSPListFree(dst);

    // A subject split at 100 with an overlap of 20: two halves of one HSP join.
    dst = Tovin_HSPListNew(0);
    src = Tovin_HSPListNew(0);
    Tovin_HSPListSaveHSP(dst, s_Hsp(40, 0, 110, 0, 110));
    // This HSP lies far from the split and must pass through the merge unchanged as the second
    // entry.
    Tovin_HSPListSaveHSP(dst, s_Hsp(25, 200, 230, 10, 40));
    Tovin_HSPListSaveHSP(src, s_Hsp(60, 100, 180, 100, 180));
    int split[1] = {100};
    EXPECT_EQ(Tovin_HSPListsMerge(&src, &dst, 100, split, -1, 20, false, false), 0);
    EXPECT_EQ(src, nullptr);
    ASSERT_EQ(dst->hsp_count, 2);
    // The order after the merge is not assumed; the joined HSP is recognised by its query start of
    // 0.
    TovinHSP* joined = dst->hsps[0]->query.offset == 0 ? dst->hsps[0] : dst->hsps[1];
    EXPECT_EQ(joined->query.end, 180);
    EXPECT_EQ(joined->subject.end, 180);
    EXPECT_EQ(joined->query.gapped_start, 100);  // from the better half
    // The scores are added and scaled by the joined length over the sum of both lengths, 180 /
    // (110 + 80), so the overlap is not credited twice. Integer division gives 94.
    EXPECT_EQ(joined->score, (40 + 60) * 180 / 190);
    Tovin_HSPListFree(dst);
}

// The e-value is set only on the HSP, never on the list itself, so the hit list tests depend on
// best_evalue being derived from the content.
static TovinHSPList* s_List(int oid, double best_evalue, int score)
{
    TovinHSPList* l = Tovin_HSPListNew(0);
    l->oid = oid;
    Tovin_HSPListSaveHSP(l, s_Hsp(score, 0, 10, 0, 10, 0, best_evalue));
    return l;
}

TEST(HitList, BoundedByBestEvalue)
{
    TovinHitList* hl = Tovin_HitListNew(2);
    // An empty hit list starts at the largest possible score, so the first list added lowers it.
    EXPECT_EQ(hl->low_score, INT32_MAX);
    Tovin_HitListUpdate(hl, s_List(1, 0.01, 50));
    Tovin_HitListUpdate(hl, s_List(2, 0.5, 30));
    EXPECT_EQ(hl->worst_evalue, 0.5);
    EXPECT_EQ(hl->low_score, 30);
    Tovin_HitListUpdate(hl, s_List(3, 0.5, 30));  // ties the worst: enters
    Tovin_HitListUpdate(hl, s_List(4, 0.6, 90));  // worse: freed
    // Subject 3 has taken the place of subject 2, and the higher score of subject 4 did not help
    // it, since the e-value is compared first.
    ASSERT_EQ(hl->list_count, 2);
    EXPECT_TRUE(hl->is_heap);
    Tovin_HitListSortByEvalue(hl);
    EXPECT_EQ(hl->lists[0]->oid, 1);
    EXPECT_EQ(hl->lists[1]->oid, 3);
    Tovin_HitListFree(hl);

    hl = Tovin_HitListNew(10);
    // The e-values fall from 0.4 for subject 0 to 0.1 for subject 3, so insertion order is the
    // reverse of the sorted order.
    for (int i = 0; i < 4; ++i)
        Tovin_HitListUpdate(hl, s_List(i, 0.1 * (4 - i), 10));
    // Emptying a list by hand takes both steps: the slot gets the null that the free returns, and
    // hsp_count goes to 0 to match. The sort then drops the two empty lists and puts subject 3
    // (0.1) before subject 1 (0.3).
    hl->lists[0]->hsps[0] = Tovin_HSPFree(hl->lists[0]->hsps[0]);
    hl->lists[0]->hsp_count = 0;
    hl->lists[2]->hsps[0] = Tovin_HSPFree(hl->lists[2]->hsps[0]);
    hl->lists[2]->hsp_count = 0;
    Tovin_HitListSortByEvalue(hl);
    ASSERT_EQ(hl->list_count, 2);
    EXPECT_EQ(hl->lists[0]->oid, 3);
    EXPECT_EQ(hl->lists[1]->oid, 1);
    Tovin_HitListFree(hl);
    EXPECT_EQ(Tovin_HitListFree(nullptr), nullptr);
}

TEST(HitList, MergeWalksSubjectsInOrder)
{
    TovinHitList* a = Tovin_HitListNew(10);
    TovinHitList* b = Tovin_HitListNew(10);
    // Subject 5 is added before 2, so the input is not in subject order. Both sides hold subject
    // 5, and the merged list has one entry each for 2, 5 and 9.
    Tovin_HitListUpdate(a, s_List(5, 0.1, 20));
    Tovin_HitListUpdate(a, s_List(2, 0.1, 20));
    Tovin_HitListUpdate(b, s_List(5, 0.01, 40));
    Tovin_HitListUpdate(b, s_List(9, 0.1, 20));
    int offsets[1] = {0};
    EXPECT_EQ(Tovin_HitListMerge(&a, &b, 1, offsets, 0, false), 0);
    EXPECT_EQ(a, nullptr);
    ASSERT_EQ(b->list_count, 3);
    int hsps_of_5 = 0;
    for (int i = 0; i < b->list_count; ++i)
        if (b->lists[i]->oid == 5)
            hsps_of_5 = b->lists[i]->hsp_count;
    // The two HSPs have equal coordinates and still stay separate entries under the one subject.
    EXPECT_EQ(hsps_of_5, 2);
    Tovin_HitListFree(b);
}

// Holds the scoring set-up for re-evaluating nucleotide HSPs. hit.cutoffs points to the member of
// the same object and the destructor frees sbp, so an instance must not be copied: the copy would
// point into the original and free the block twice.
struct SNuclScoring {
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetNucleotide, 1);
    TovinScoringParameters score{};
    TovinGappedCutoffs cutoff{};
    TovinHitSavingParameters hit{};
    SNuclScoring(int reward, int penalty, int gap_open, int gap_extend)
    {
        sbp->reward = reward;
        sbp->penalty = penalty;
        // The matrix is built from reward and penalty, so both must be set in the block before
        // this call.
        EXPECT_EQ(TovinScoreBlkNuclMatrixCreate(sbp), 0);
        score.reward = reward;
        score.penalty = penalty;
        score.gap_open = gap_open;
        score.gap_extend = gap_extend;
        hit.cutoffs = &cutoff;
    }
    ~SNuclScoring() { TovinScoreBlkFree(sbp); }
};

TEST(Hsp, GappedReevaluationWithAmbiguities)
{
    // Non-affine 1/-2 scoring: doubled scores, a gap of one costs 5.
    SNuclScoring nucl(1, -2, 0, 0);
    std::vector<uint8_t> q(10, 0), s(10, 0);
    for (int i = 0; i < 10; ++i)
        q[i] = s[i] = i % 4;
    std::vector<uint8_t> qq = q, ss = s;
    qq.insert(qq.end(), q.begin(), q.end());
    ss.insert(ss.end(), s.begin(), s.end());
    // The extra subject letter goes between the two copies of the ten-letter block, exactly where
    // the script below has its gap run.
    ss.insert(ss.begin() + 10, 3);
    TovinHSP* h = s_Hsp(0, 0, 20, 0, 21);
    h->edit_script = s_Script({{eGapOpAligned, 10}, {eGapOpGapInQuery, 1}, {eGapOpAligned, 10}});
    EXPECT_FALSE(Tovin_HSPReevaluateWithAmbiguitiesGapped(h, qq.data(), 20, ss.data(), 21,
                                                          &nucl.hit, &nucl.score, nucl.sbp));
    // In doubled units each run of ten matches gives 20 and the gap takes 5. Halving 35 gives 17,
    // because the division drops the remainder.
    EXPECT_EQ(h->score, (2 * 10 - 5 + 2 * 10) / 2);
    EXPECT_EQ(h->edit_script->run_count, 3);
    Tovin_HSPFree(h);

    // Leading ambiguity codes lose the start; exact flanks outside the HSP
    // are taken in again, one reward each.
    SNuclScoring affine(1, -3, 5, 2);
    affine.cutoff.cutoff_score = 10;
    std::vector<uint8_t> query(30), subject(30);
    for (int i = 0; i < 30; ++i)
        query[i] = subject[i] = (i * 7) % 4;
    for (int i = 10; i < 14; ++i)
        query[i] = 14;  // N: ambiguous, scores below 0 against a base
    ASSERT_LT(affine.sbp->score_matrix->scores[14][0], 0);
    // Positions 8 and 9 match and give 2, then the four ambiguous columns pull the sum below zero,
    // so the best stretch begins anew at 14. From there to 30 are 16 matches at one point each.
    h = s_Hsp(0, 8, 28, 8, 28);
    h->edit_script = s_Script({{eGapOpAligned, 20}});
    EXPECT_FALSE(Tovin_HSPReevaluateWithAmbiguitiesGapped(h, query.data(), 30, subject.data(),
                                                          30, &affine.hit, &affine.score,
                                                          affine.sbp));
    EXPECT_EQ(h->query.offset, 14);
    EXPECT_EQ(h->query.end, 30);  // 28 plus two exact bases after it
    EXPECT_EQ(h->subject.offset, 14);
    EXPECT_EQ(h->score, 16);
    ASSERT_EQ(h->edit_script->run_count, 1);
    EXPECT_EQ(h->edit_script->lengths[0], 16);

    affine.cutoff.cutoff_score = 17;  // now below the cutoff: delete
    // The successful call rewrote the ranges and the script, so all of them are set back before
    // the same alignment is scored against the higher cutoff.
    h->query = {0, 8, 28, 8};
    h->subject = {0, 8, 28, 8};
    h->edit_script->lengths[0] = 20;
    EXPECT_TRUE(Tovin_HSPReevaluateWithAmbiguitiesGapped(h, query.data(), 30, subject.data(),
                                                         30, &affine.hit, &affine.score,
                                                         affine.sbp));
    GapEditScriptDelete(h->edit_script);
    // The pointer must be cleared after the delete, or Tovin_HSPFree would release the script
    // again. An HSP without a script is reported for deletion.
    h->edit_script = nullptr;
    EXPECT_TRUE(Tovin_HSPReevaluateWithAmbiguitiesGapped(h, query.data(), 30, subject.data(),
                                                         30, &affine.hit, &affine.score,
                                                         affine.sbp));
    Tovin_HSPFree(h);
}

TEST(HspList, UngappedReevaluationOfAnExcludedOrUntranslatableSubject)
{
    // A source that refuses the subject when it is fetched again with its
    // ambiguities: the list is emptied, which is no failure.
    TovinSeqSrcNewInfo info = {[](TovinSeqSrc* src, void*) -> TovinSeqSrc* {
                                   _TovinSeqSrcImpl_SetGetSequence(
                                       src, [](void*, TovinSeqSrcGetSeqArg*) {
                                           return static_cast<int>(kTovinSeqSrcExcluded);
                                       });
                                   _TovinSeqSrcImpl_SetReleaseSequence(
                                       src, [](void*, TovinSeqSrcGetSeqArg*) {});
                                   return src;
                               },
                               nullptr};
    TovinSeqSrc* src = TovinSeqSrcNew(&info);
    ASSERT_NE(src, nullptr);
    TOVIN_SequenceBlk query = {}, subject = {};
    TovinInitialWordParameters word = {};
    TovinHitSavingParameters hit = {};
    TovinScoringParameters scoring = {};
    TovinScoreBlk sbp = {};
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinn, 1);
    TovinHSPList* list = Tovin_HSPListNew(0);
    Tovin_HSPListSaveHSP(list, s_Hsp(40, 0, 20, 5, 25));
    Tovin_HSPListSaveHSP(list, s_Hsp(30, 30, 45, 40, 55));
    // Both HSPs are removed although the call returns 0, so callers have to look at hsp_count as
    // well as the status.
    EXPECT_EQ(Tovin_HSPListReevaluateUngapped(eProgTovinn, list, &query, &subject, &word, &hit,
                                              qi, &sbp, &scoring, src, nullptr),
              0);
    EXPECT_EQ(list->hsp_count, 0);

    // A translated subject cannot be read without its genetic code.
    Tovin_HSPListSaveHSP(list, s_Hsp(40, 0, 20, 5, 25));
    // Here the call fails before it changes the list: the status is -1 and the HSP stays in place,
    // still owned by the list.
    EXPECT_EQ(Tovin_HSPListReevaluateUngapped(eProgTtovinn, list, &query, &subject, &word, &hit,
                                              qi, &sbp, &scoring, nullptr, nullptr),
              -1);
    EXPECT_EQ(list->hsp_count, 1);
    Tovin_HSPListFree(list);
    TovinQueryInfoFree(qi);
    TovinSeqSrcFree(src);
}
