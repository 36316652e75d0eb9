// Sum-statistics linking: single HSPs, linked pairs, strands, the two
// gap methods and their probabilities, and the uneven-gap linker.
#include <algo/tovin/core/tovin_link_hsps.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace vorn;

namespace {

const double kLambda = 0.267, kK = 0.041;

/// One protein query of 300 residues, gapped Karlin values, and the link
/// parameters of a gapped protein search.
struct SLinking {
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    TovinQueryInfo* info = TovinQueryInfoNew(eProgTovinp, 1);
    TovinLinkHSPParameters lp{0.5, 40, 9, 0.5, 20, 30, 0};
    int32_t subject_length = 400;

    SLinking()
    {
        Tovin_KarlinBlk* kb = Tovin_KarlinBlkNew();
        kb->lambda = kLambda;
        kb->k = kK;
        kb->log_k = std::log(kK);
        sbp->karlin_gap_std[0] = kb;
        sbp->karlin_gapped = sbp->karlin_gap_std;
        // Plain Karlin e-values for the single HSPs.
        free(sbp->gumbel);
        sbp->gumbel = nullptr;
        info->context_array[0].context_length = 300;
        info->context_array[0].eff_searchsp = 300LL * 400;
    }
    ~SLinking()
    {
        TovinQueryInfoFree(info);
        TovinScoreBlkFree(sbp);
    }

    struct SSpec {
        int q_off, q_end, s_off, s_end, score, s_frame;
    };
    TovinHSPList* List(const std::vector<SSpec>& specs)
    {
        TovinHSPList* list = Tovin_HSPListNew(0);
        for (const SSpec& s : specs) {
            TovinHSP* h = nullptr;
            Tovin_HSPInit(s.q_off, s.q_end, s.s_off, s.s_end, s.q_off, s.s_off, 0, 0,
                          static_cast<int16_t>(s.s_frame), s.score, nullptr, &h);
            Tovin_HSPListSaveHSP(list, h);
        }
        return list;
    }
    TovinHSPList* Link(const std::vector<SSpec>& specs)
    {
        TovinHSPList* list = List(specs);
        EXPECT_EQ(TOVIN_LinkHsps(eProgTovinp, list, info, subject_length, sbp, &lp, true), 0);
        return list;
    }
    double Norm(int score) const { return score * kLambda - std::log(kK); }
    double Small(int count, double norm) const
    {
        return TOVIN_SmallGapSumE(lp.gap_size + lp.overlap_size + 1, count, norm, 300, 400,
                                  300LL * 400, TOVIN_GapDecayDivisor(lp.gap_decay_rate, count));
    }
    double Large(int count, double norm) const
    {
        return TOVIN_LargeGapSumE(count, norm, 300, 400, 300LL * 400,
                                  TOVIN_GapDecayDivisor(lp.gap_decay_rate, count));
    }
};

/// Sums of normalized scores may be added in either order.
void s_ExpectSameEvalue(double got, double expected)
{
    EXPECT_NEAR(got, expected, 1e-9 * expected);
}

}  // namespace

TEST(LinkHsps, SingleHspTakesTheBetterFormulaWithoutGapProbability)
{
    SLinking l;
    TovinHSPList* list = l.Link({{10, 60, 10, 60, 50, 0}});
    const double expected = std::min(l.Small(1, l.Norm(50)), l.Large(1, l.Norm(50)));
    EXPECT_DOUBLE_EQ(list->hsps[0]->evalue, expected);
    EXPECT_EQ(list->hsps[0]->num, 1);
    EXPECT_DOUBLE_EQ(list->best_evalue, expected);
    Tovin_HSPListFree(list);

    l.lp.cutoff_small_gap = 0;  // the small-gap method is off
    list = l.Link({{10, 60, 10, 60, 50, 0}});
    EXPECT_DOUBLE_EQ(list->hsps[0]->evalue, l.Large(1, l.Norm(50)));
    Tovin_HSPListFree(list);
}

TEST(LinkHsps, NeighbouringHspsFormOneSet)
{
    // The second starts 10 positions after the first ends on both
    // sequences: a small gap.
    SLinking l;
    TovinHSPList* list = l.Link({{10, 60, 20, 70, 50, 0}, {70, 120, 80, 130, 45, 0}});
    const double norm = l.Norm(50) + l.Norm(45);
    const double small = l.Small(2, norm) / l.lp.gap_prob;
    const double large = l.Large(2, norm) / (1 - l.lp.gap_prob);
    ASSERT_EQ(list->hsp_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list->hsps[i]->num, 2);
        s_ExpectSameEvalue(list->hsps[i]->evalue, std::min(small, large));
    }
    EXPECT_EQ(list->hsps[0]->score, 50);  // sorted by score
    Tovin_HSPListFree(list);

    // A gap probability of 0 rules out small-gap chains of two or more.
    l.lp.gap_prob = 0;
    list = l.Link({{10, 60, 20, 70, 50, 0}, {70, 120, 80, 130, 45, 0}});
    s_ExpectSameEvalue(list->hsps[0]->evalue, l.Large(2, norm));
    EXPECT_EQ(list->hsps[0]->num, 2);
    Tovin_HSPListFree(list);
}

TEST(LinkHsps, UnlinkableHspsStayAlone)
{
    const struct {
        const char* what;
        std::vector<SLinking::SSpec> hsps;
    } cases[] = {
        {"subject frames of opposite sign", {{10, 60, 20, 70, 50, 1}, {70, 120, 80, 130, 45, -1}}},
        {"out of order on the subject", {{10, 60, 200, 250, 50, 0}, {70, 120, 80, 130, 45, 0}}},
        {"the second below both cutoffs",
         {{10, 60, 20, 70, 50, 0}, {70, 120, 80, 130, 15, 0}}},
    };
    for (const auto& c : cases) {
        SLinking l;
        TovinHSPList* list = l.Link(c.hsps);
        for (int i = 0; i < list->hsp_count; ++i)
            EXPECT_EQ(list->hsps[i]->num, 1) << c.what;
        Tovin_HSPListFree(list);
    }
}

TEST(LinkHsps, LargeGapsLinkDistantHsps)
{
    // 150 positions apart: too far for the small-gap window, still in order.
    SLinking l;
    TovinHSPList* list = l.Link({{10, 60, 20, 70, 60, 0}, {210, 260, 220, 270, 55, 0}});
    const double large = l.Large(2, l.Norm(60) + l.Norm(55)) / (1 - l.lp.gap_prob);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list->hsps[i]->num, 2);
        s_ExpectSameEvalue(list->hsps[i]->evalue, large);
    }
    Tovin_HSPListFree(list);
}

TEST(LinkHsps, UnevenGapsJoinOnlyWhenTheSumIsBetter)
{
    SLinking l;
    l.lp.longest_intron = 100;
    // Two strong HSPs in order: joined, with the combined e-value.
    TovinHSPList* list = l.Link({{10, 60, 20, 70, 60, 0}, {70, 120, 90, 140, 55, 0}});
    ASSERT_EQ(list->hsp_count, 2);
    EXPECT_EQ(list->hsps[0]->num, 2);
    EXPECT_EQ(list->hsps[1]->num, 2);
    EXPECT_DOUBLE_EQ(list->hsps[0]->evalue, list->hsps[1]->evalue);
    const double single = 300.0 * 400 * std::exp(-kLambda * 60 + std::log(kK))
                          / TOVIN_GapDecayDivisor(l.lp.gap_decay_rate, 1);
    EXPECT_LT(list->hsps[0]->evalue, single);
    Tovin_HSPListFree(list);
    // A very strong HSP and a weak neighbour: the sum is not better than
    // the strong one alone, so each keeps its own e-value.
    list = l.Link({{10, 60, 20, 70, 200, 0}, {70, 120, 90, 140, 8, 0}});
    EXPECT_EQ(list->hsps[0]->num, 1);
    EXPECT_EQ(list->hsps[1]->num, 1);
    EXPECT_DOUBLE_EQ(list->hsps[0]->evalue, 300.0 * 400 * std::exp(-kLambda * 200 + std::log(kK))
                                                / TOVIN_GapDecayDivisor(l.lp.gap_decay_rate, 1));
    EXPECT_LT(list->hsps[0]->evalue, list->hsps[1]->evalue);
    Tovin_HSPListFree(list);
}
