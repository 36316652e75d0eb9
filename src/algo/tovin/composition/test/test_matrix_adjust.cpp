#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/matrix_adjust.hpp>
#include <util/tables/score_matrices.hpp>

#include <gtest/gtest.h>

#include "compo_test_util.hpp"

#include <cmath>
#include <vector>

using namespace vorn;
using compo_test::LambdaByBisection;

namespace {

std::vector<std::vector<double>> Joint(const char* name)
{
    double** j = Qmv_DenseMatrixNew(20, 20);
    double r[20], c[20];
    EXPECT_EQ(Tovin_GetJointProbsForMatrix(j, r, c, name), 0);
    std::vector<std::vector<double>> out(20, std::vector<double>(20));
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            out[a][b] = j[a][b];
    Qmv_DenseMatrixFree(&j);
    return out;
}

std::vector<const double*> Rows(const std::vector<std::vector<double>>& m)
{
    std::vector<const double*> rows;
    for (const auto& r : m)
        rows.push_back(r.data());
    return rows;
}

}  // namespace

TEST(JointProbabilities, TablesAreDistributionsWithTheirBackground)
{
    const char* names[] = {"BLOSUM62", "BLOSUM80", "BLOSUM50", "BLOSUM90",
                           "BLOSUM45", "PAM30",    "PAM70",    "PAM250"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Tovin_FrequencyDataIsAvailable(name));
        auto j = Joint(name);
        const double* bg = Tovin_GetMatrixBackgroundFreq(name);
        ASSERT_NE(bg, nullptr);
        double total = 0;
        for (int a = 0; a < 20; ++a) {
            double row = 0;
            for (int b = 0; b < 20; ++b) {
                EXPECT_GT(j[a][b], 0.0);
                EXPECT_NEAR(j[a][b], j[b][a], 1e-12);
                row += j[a][b];
            }
            EXPECT_NEAR(row, bg[a], 1e-9);
            total += row;
        }
        EXPECT_NEAR(total, 1.0, 1e-9);
    }
}

TEST(JointProbabilities, KnownValues)
{
    // The BLOSUM62 and BLOSUM80 tables are target frequencies published to
    // 4 decimals: half a unit of the last decimal.  PAM30 is rebuilt from
    // its integer scores and comes within 1.6e-5 (0.03%); the PAM
    // background is the Dayhoff frequencies, given to 6 decimals.
    struct { const char* name; bool background; double value, tolerance; } cases[] = {
        {"BLOSUM62", false, 0.0214976, 5e-5}, {"BLOSUM62", true, 0.0742162, 5e-5},
        {"BLOSUM80", false, 0.0251908, 5e-5}, {"PAM30", false, 0.0591278, 2e-5},
        {"PAM30", true, 0.0871268, 1e-6},     {"PAM70", true, 0.0871268, 1e-6},
        {"PAM250", true, 0.0871268, 1e-6},
    };
    for (const auto& c : cases) {
        double got = c.background ? Tovin_GetMatrixBackgroundFreq(c.name)[0]
                                  : Joint(c.name)[0][0];
        EXPECT_NEAR(got, c.value, c.tolerance) << c.name << (c.background ? " background" : "");
    }
}

TEST(JointProbabilities, LogOddsGiveTheMatrixScores)
{
    // Scaled by the matrix's own lambda for the table's background, the
    // log-odds of each table round to the published integer score in most
    // cells (rounding of the 4-decimal tables moves some by one or two); a
    // table read in the wrong letter order is far off.
    const char kLetters[] = "ARNDCQEGHILKMFPSTWYV";
    for (const char* name : {"BLOSUM62", "BLOSUM80", "BLOSUM50", "BLOSUM90", "BLOSUM45",
                             "PAM30", "PAM70", "PAM250"}) {
        SCOPED_TRACE(name);
        const VORNSM_PackedMatrix* matrix = VORNSM_GetStandardMatrix(name);
        ASSERT_NE(matrix, nullptr);
        auto j = Joint(name);
        std::vector<double> bg(Tovin_GetMatrixBackgroundFreq(name),
                               Tovin_GetMatrixBackgroundFreq(name) + 20);
        std::vector<std::vector<double>> scores(20, std::vector<double>(20));
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                scores[a][b] = VORNSM_GetScore(matrix, kLetters[a], kLetters[b]);
        const double lambda = LambdaByBisection(scores, bg, bg);
        int equal = 0;
        for (int a = 0; a < 20; ++a) {
            for (int b = 0; b < 20; ++b) {
                double s = std::log(j[a][b] / (bg[a] * bg[b])) / lambda;
                EXPECT_LE(std::fabs(std::round(s) - scores[a][b]), 2.0)
                    << kLetters[a] << kLetters[b];
                equal += std::round(s) == scores[a][b];
            }
        }
        EXPECT_GE(equal, 320);
    }
}

TEST(JointProbabilities, NamesAreFoundWithoutRegardToCase)
{
    EXPECT_TRUE(Tovin_FrequencyDataIsAvailable("blosum62"));
    EXPECT_TRUE(Tovin_FrequencyDataIsAvailable("Pam250"));
    EXPECT_FALSE(Tovin_FrequencyDataIsAvailable("BLOSUM62_20"));
    EXPECT_FALSE(Tovin_FrequencyDataIsAvailable(nullptr));
    EXPECT_EQ(Tovin_GetMatrixBackgroundFreq("IDENTITY"), nullptr);
    double** j = Qmv_DenseMatrixNew(20, 20);
    double r[20], c[20];
    EXPECT_EQ(Tovin_GetJointProbsForMatrix(j, r, c, "BLOSUM62_20"), -1);
    Qmv_DenseMatrixFree(&j);
    Tovin_CompositionWorkspace* w = Tovin_CompositionWorkspaceNew();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->row_background[0], 0.0);
    EXPECT_EQ(Tovin_CompositionWorkspaceInit(w, "PAM120"), -1);
    EXPECT_EQ(Tovin_CompositionWorkspaceInit(w, "blosum80"), 0);
    EXPECT_GT(w->row_background[0], 0.0);
    Tovin_CompositionWorkspaceFree(&w);
    EXPECT_EQ(w, nullptr);
    Tovin_CompositionWorkspaceFree(&w);
}

TEST(LambdaFullPrecision, MatchesHandAndBisectionValues)
{
    // Scores +1 / -2 under uniform probabilities: 0.5 e^l + 0.5 e^-2l = 1,
    // whose root is e^l = golden ratio.
    std::vector<std::vector<double>> s2 = {{1, -2}, {-2, 1}};
    auto r2 = Rows(s2);
    double half[2] = {0.5, 0.5};
    double lambda;
    int its;
    Tovin_CalcLambdaFullPrecision(&lambda, &its, r2.data(), 2, half, half, 1e-10, 1e-10, 100);
    EXPECT_NEAR(lambda, std::log((1 + std::sqrt(5.0)) / 2), 1e-9);
    EXPECT_LT(its, 100);
    // no slack left for the entropy: H = sum p q e^(l s) l s
    double h = Tovin_MatrixEntropy(r2.data(), 2, half, half, lambda);
    double phi = (1 + std::sqrt(5.0)) / 2;
    EXPECT_NEAR(h, 0.5 * phi * lambda + 0.5 / (phi * phi) * (-2 * lambda), 1e-9);

    // BLOSUM62 scores, compositions near and far from the background.
    std::vector<std::vector<double>> b62(20, std::vector<double>(20));
    auto j = Joint("BLOSUM62");
    const double* bg = Tovin_GetMatrixBackgroundFreq("BLOSUM62");
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            b62[a][b] = std::round(2.0 / std::log(2.0) * std::log(j[a][b] / (bg[a] * bg[b])));
    auto rows = Rows(b62);
    std::vector<double> bgv(bg, bg + 20), equal(20, 0.05), only_w(20, 0.0);
    only_w[17] = 1.0;
    struct { const std::vector<double>* p; const std::vector<double>* q; } pairs[] = {
        {&bgv, &bgv}, {&equal, &equal}, {&only_w, &bgv}, {&equal, &bgv}};
    for (const auto& pq : pairs) {
        Tovin_CalcLambdaFullPrecision(&lambda, &its, rows.data(), 20, pq.p->data(),
                                      pq.q->data(), 1e-7, 1e-5, 100);
        ASSERT_LT(its, 100);
        EXPECT_NEAR(lambda, LambdaByBisection(b62, *pq.p, *pq.q), 1e-5);
    }
}

TEST(LambdaFullPrecision, NoPositiveScoreOrNoNegativeMeanHasNoLambda)
{
    std::vector<std::vector<double>> neg = {{0, -1}, {-1, -2}}, pos = {{3, -1}, {-1, 3}};
    auto rn = Rows(neg), rp = Rows(pos);
    double half[2] = {0.5, 0.5};
    double lambda = 0;
    int its = 0;
    Tovin_CalcLambdaFullPrecision(&lambda, &its, rn.data(), 2, half, half, 1e-7, 1e-5, 77);
    EXPECT_EQ(lambda, -1.0);
    EXPECT_EQ(its, 77);
    Tovin_CalcLambdaFullPrecision(&lambda, &its, rp.data(), 2, half, half, 1e-7, 1e-5, 77);
    EXPECT_EQ(lambda, -1.0);
    EXPECT_EQ(its, 77);
    std::vector<std::vector<double>> ok = {{1, -2}, {-2, 1}};
    auto ro = Rows(ok);
    Tovin_CalcLambdaFullPrecision(&lambda, &its, ro.data(), 2, half, half, 1e-7, 1e-5, 0);
    EXPECT_EQ(lambda, -1.0);
    EXPECT_EQ(its, 0);
}

TEST(RelativeEntropy, EntropiesOfOwnAndNewContexts)
{
    auto j = Joint("BLOSUM62");
    auto rows = Rows(j);
    const double* bg = Tovin_GetMatrixBackgroundFreq("BLOSUM62");
    // In its own context the natural-log scores have lambda 1, and the
    // entropy is that of the table.
    double h, lambda;
    int its;
    ASSERT_EQ(Tovin_EntropyOldFreqNewContext(&h, &lambda, &its, rows.data(), bg, bg), 0);
    EXPECT_NEAR(lambda, 1.0, 1e-6);
    double direct = 0;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            direct += j[a][b] * std::log(j[a][b] / (bg[a] * bg[b]));
    EXPECT_NEAR(Tovin_TargetFreqEntropy(rows.data()), direct, 1e-9);
    EXPECT_NEAR(h, direct, 1e-5);

    // An independent table has no entropy.
    std::vector<std::vector<double>> ind(20, std::vector<double>(20));
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            ind[a][b] = bg[a] * bg[b];
    auto ri = Rows(ind);
    EXPECT_NEAR(Tovin_TargetFreqEntropy(ri.data()), 0.0, 1e-12);

    // Distances: equal vectors 0; disjoint point masses sqrt(ln 2).
    double a[20] = {}, b[20] = {};
    a[0] = 1.0;
    b[1] = 1.0;
    EXPECT_EQ(Tovin_GetRelativeEntropy(a, a), 0.0);
    EXPECT_NEAR(Tovin_GetRelativeEntropy(a, b), std::sqrt(std::log(2.0)), 1e-12);
}

TEST(Pseudocounts, MixTowardsTheBackground)
{
    const double* bg = Tovin_GetMatrixBackgroundFreq("BLOSUM62");
    double p[20] = {};
    Tovin_ApplyPseudocounts(p, 0, bg, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_DOUBLE_EQ(p[i], bg[i]);
    double q[20] = {};
    q[17] = 2.0;   // unnormalised: divided by its sum
    Tovin_ApplyPseudocounts(q, 80, bg, 20);
    EXPECT_NEAR(q[17], 0.8 + 0.2 * bg[17], 1e-15);
    EXPECT_NEAR(q[0], 0.2 * bg[0], 1e-15);
}

TEST(TargetFrequencyExpansion, AmbiguityCodesSumTheirResidues)
{
    std::vector<std::vector<double>> f(20, std::vector<double>(20));
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            f[a][b] = 1.0 + a + 2.0 * b;   // any positive table; normalised inside
    double total = 0;
    for (auto& r : f)
        for (double v : r)
            total += v;
    auto rows = Rows(f);
    double** s = Qmv_DenseMatrixNew(28, 28);
    Tovin_TrueAaToStdTargetFreqs(s, 28, rows.data());
    const int A = 1, D = 4, N = 13, B = 2, Z = 23, E = 5, Q = 15, J = 27, I = 9, L = 11, X = 21;
    // 20-letter indices: A 0, N 2, D 3, Q 5, E 6, I 9, L 10
    EXPECT_DOUBLE_EQ(s[A][D], f[0][3] / total);
    EXPECT_DOUBLE_EQ(s[A][B], (f[0][3] + f[0][2]) / total);
    EXPECT_DOUBLE_EQ(s[Z][A], (f[6][0] + f[5][0]) / total);
    EXPECT_DOUBLE_EQ(s[J][J], s[I][I] + s[I][L] + s[L][I] + s[L][L]);
    EXPECT_DOUBLE_EQ(s[B][B], s[D][D] + s[D][N] + s[N][D] + s[N][N]);
    EXPECT_DOUBLE_EQ(s[Z][E], s[E][E] + s[Q][E]);
    EXPECT_EQ(s[X][A], 0.0);
    EXPECT_EQ(s[A][X], 0.0);
    double sum20 = 0;
    for (int a : compo_test::kCodes20)
        for (int b : compo_test::kCodes20)
            sum20 += s[a][b];
    EXPECT_NEAR(sum20, 1.0, 1e-12);
    Qmv_DenseMatrixFree(&s);
}

TEST(MatrixAdjustRule, ModesAndTheConditionalTest)
{
    const double* bg = Tovin_GetMatrixBackgroundFreq("BLOSUM62");
    double first_half[20] = {}, second_half[20] = {};
    double s1 = 0, s2 = 0;
    for (int i = 0; i < 10; ++i)
        s1 += bg[i];
    for (int i = 10; i < 20; ++i)
        s2 += bg[i];
    for (int i = 0; i < 10; ++i)
        first_half[i] = bg[i] / s1;
    for (int i = 10; i < 20; ++i)
        second_half[i] = bg[i] / s2;
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(10, 40, first_half, second_half, "BLOSUM62", 0),
              eTovinRuleNone);
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(10, 40, first_half, second_half, "BLOSUM62", 1),
              eTovinRuleScaleOldMatrix);
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(10, 40, first_half, second_half, "BLOSUM62", 3),
              eTovinRuleFixedEntropy);
    // Disjoint halves of the background lie on opposite sides of it (an
    // angle far above 70 degrees) and far apart: with lengths more than
    // threefold apart the old matrix is only rescaled.
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(10, 40, first_half, second_half, "BLOSUM62", 2),
              eTovinRuleScaleOldMatrix);
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(20, 40, first_half, second_half, "BLOSUM62", 2),
              eTovinRuleFixedEntropy);
    // A sequence of more than 50 residues of two kinds is biased.
    double two[20] = {};
    two[0] = two[1] = 0.5;
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(60, 600, two, second_half, "BLOSUM62", 2),
              eTovinRuleFixedEntropy);
    EXPECT_EQ(Tovin_ChooseMatrixAdjustRule(40, 600, two, second_half, "BLOSUM62", 2),
              eTovinRuleScaleOldMatrix);
}

TEST(TargetFrequencies, CompositionsFarFromTheBackground)
{
    // Smoothed compositions of 300 residues: one residue type on both
    // sides, and the 20 residues in equal parts.  An entropy of 0.44 cannot
    // be had for the first: frequencies shrink until they underflow, and the
    // run ends there with status 1 (the caller then rescales instead), never
    // with a non-number in the frequencies; the second converges.
    Tovin_CompositionWorkspace* w = Tovin_CompositionWorkspaceNew();
    ASSERT_EQ(Tovin_CompositionWorkspaceInit(w, "BLOSUM62"), 0);
    for (int equal = 0; equal <= 1; ++equal) {
        SCOPED_TRACE(equal);
        double r[20], c[20];
        for (int i = 0; i < 20; ++i)
            r[i] = c[i] = equal ? 0.05 : (i == 17 ? 1.0 : 0.0);
        Tovin_ApplyPseudocounts(r, 300, w->row_background, 20);
        Tovin_ApplyPseudocounts(c, 300, w->col_background, 20);
        int its = 0;
        int status = Tovin_OptimizeTargetFrequencies(w->target_freqs[0], 20, &its,
                                                     w->joint_probs[0], r, c, 1, 0.44, 1e-8, 2000);
        EXPECT_EQ(status, equal ? 0 : 1);
        EXPECT_LE(its, 2001);
        EXPECT_LT(its, 2001);
        for (int i = 0; i < 20; ++i) {
            double row = 0;
            for (int j = 0; j < 20; ++j) {
                double x = w->target_freqs[i][j];
                EXPECT_TRUE(x >= 0.0 && std::isfinite(x));   // some underflow to 0
                row += x;
            }
            if (equal) {
                EXPECT_NEAR(row, r[i], 1e-8);
            }
        }
    }
    Tovin_CompositionWorkspaceFree(&w);
}
