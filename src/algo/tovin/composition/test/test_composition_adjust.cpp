#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/compo_pvalues.hpp>
#include <algo/tovin/composition/matrix_adjust.hpp>
#include <util/tables/score_matrices.hpp>

#include <gtest/gtest.h>

#include "compo_internal.hpp"
#include "compo_test_util.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using compo_test::kCodes20;

namespace {

const int kX = 21, kStop = 25, kU = 24, kC = 3, kO = 26, kW = 20;
const double kLambda = 0.3176;

std::vector<uint8_t> Codes(const std::string& letters)
{
    static const char kStd[] = "-ABCDEFGHIKLMNPQRSTVWXYZU*OJ";
    std::vector<uint8_t> out;
    for (char c : letters)
        out.push_back(static_cast<uint8_t>(strchr(kStd, c) - kStd));
    return out;
}

// The lambda routine the caller would supply, replaced by a fixed answer;
// it also checks the distribution it is given.
double g_lambda_answer = 0;
double g_probability_total = 0;
double FixedLambda(double* probs, int lo, int hi, double)
{
    g_probability_total = 0;
    for (int s = lo; s <= hi; ++s)
        g_probability_total += probs[s - lo];
    return g_lambda_answer;
}

// Exact lambda of the score distribution, by bisection.
double BisectLambda(double* probs, int lo, int hi, double)
{
    auto f = [&](double l) {
        double t = 0;
        for (int s = lo; s <= hi; ++s)
            if (probs[s - lo] > 0)  // 0 * inf would be no number
                t += probs[s - lo] * std::exp(l * s);
        return t - 1.0;
    };
    return compo_test::Bisect(f, 1e-6, 5.0);
}

// BLOSUM62 matrix information at lambda kLambda, built from the joint
// probabilities: ratios q_ij / (p_i p_j) on the standard residues.
struct SInfoFixture : ::testing::Test {
    Tovin_MatrixInfo* info = nullptr;
    int32_t**         matrix = nullptr;
    const double*     bg = nullptr;

    void SetUp() override
    {
        info = Tovin_MatrixInfoNew(28, 28, 0);
        ASSERT_NE(info, nullptr);
        info->matrix_name = strdup("BLOSUM62");
        info->ungapped_lambda = kLambda;
        double** j = Qmv_DenseMatrixNew(20, 20);
        double r[20], c[20];
        ASSERT_EQ(Tovin_GetJointProbsForMatrix(j, r, c, "BLOSUM62"), 0);
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                info->start_freq_ratios[kCodes20[a]][kCodes20[b]] = j[a][b] / (r[a] * c[b]);
        Qmv_DenseMatrixFree(&j);
        ASSERT_EQ(Tovin_Int4MatrixFromFreq(info->start_matrix, 28, info->start_freq_ratios,
                                           kLambda),
                  0);
        for (int k = 0; k < 28; ++k)
            info->start_matrix[kStop][k] = info->start_matrix[k][kStop] = -4;
        info->start_matrix[kStop][kStop] = 1;
        matrix = Qmv_Int4MatrixNew(28, 28);
        bg = Tovin_GetMatrixBackgroundFreq("BLOSUM62");
    }
    void TearDown() override
    {
        Tovin_MatrixInfoFree(&info);
        Qmv_Int4MatrixFree(&matrix);
    }
    // 28-letter probabilities of the background.
    std::vector<double> Background28() const
    {
        std::vector<double> p(28, 0.0);
        for (int a = 0; a < 20; ++a)
            p[kCodes20[a]] = bg[a];
        return p;
    }
};

}  // namespace

TEST(Composition, CountsStandardResiduesWithSelenocysteineAsCysteine)
{
    Tovin_AaComposition comp;
    auto xs = Codes("XXXXX");
    Tovin_ReadAaComposition(&comp, 28, xs.data(), 5);
    EXPECT_EQ(comp.num_true_aa, 0);
    auto uc = Codes("UUCC");
    Tovin_ReadAaComposition(&comp, 28, uc.data(), 4);
    EXPECT_EQ(comp.num_true_aa, 4);
    EXPECT_DOUBLE_EQ(comp.prob[kC], 1.0);
    EXPECT_EQ(comp.prob[kU], 0.0);
    auto mixed = Codes("AAWB*X-");
    Tovin_ReadAaComposition(&comp, 28, mixed.data(), 7);
    EXPECT_EQ(comp.num_true_aa, 3);
    EXPECT_DOUBLE_EQ(comp.prob[1], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(comp.prob[kW], 1.0 / 3.0);
    EXPECT_EQ(comp.prob[2], 0.0);
}

TEST(Composition, RangeStopsTwentyResiduesShortOfStopCodons)
{
    std::vector<uint8_t> plain(100, 1);
    int left, right;
    Tovin_GetCompositionRange(&left, &right, plain.data(), 100, 30, 60);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 100);

    std::vector<uint8_t> stops(100, 1);
    stops[5] = stops[29] = stops[90] = kStop;
    struct { int start, finish, left, right; } cases[] = {
        {30, 60, 30, 70},    // stop right before start; 90 - 20
        {40, 60, 40, 70},    // 29 + 21 = 50 would pass start
        {60, 65, 50, 70},    // 29 + 21
        {0, 100, 0, 100},    // the whole sequence
        {-3, 95, -3, 100},   // no stop at or after 95: to the end
        {10, 85, 10, 85},    // 5 + 21 passes start; 90 - 20 falls short of finish
    };
    for (const auto& c : cases) {
        Tovin_GetCompositionRange(&left, &right, stops.data(), 100, c.start, c.finish);
        EXPECT_EQ(left, c.left) << c.start << "-" << c.finish;
        EXPECT_EQ(right, c.right) << c.start << "-" << c.finish;
    }
}

TEST(Composition, FrequencyRatioConversions)
{
    double** m = Qmv_DenseMatrixNew(2, 2);
    m[0][0] = std::exp(2.0);
    m[0][1] = 0.0;
    m[1][0] = 1.0;
    m[1][1] = std::exp(-1.0);
    Tovin_FreqRatioToScore(m, 2, 2, 0.5);
    EXPECT_DOUBLE_EQ(m[0][0], 4.0);
    EXPECT_EQ(m[0][1], -32768.0);
    EXPECT_EQ(m[1][0], 0.0);
    EXPECT_DOUBLE_EQ(m[1][1], -2.0);
    m[0][0] = 6;
    m[0][1] = 6;
    double rp[2] = {2, 0}, cp[2] = {3, 1};
    Tovin_CalcFreqRatios(m, 2, rp, cp);
    EXPECT_DOUBLE_EQ(m[0][0], 1.0);
    EXPECT_DOUBLE_EQ(m[0][1], 3.0);
    EXPECT_DOUBLE_EQ(m[1][1], -2.0);   // zero row probability: unchanged
    Qmv_DenseMatrixFree(&m);

    // Halves round away from zero; huge negatives saturate.
    double** d = Qmv_DenseMatrixNew(1, 5);
    d[0][0] = 0.5;
    d[0][1] = -2.5;
    d[0][2] = 1.49;
    d[0][3] = -3e9;
    d[0][4] = -0.5;
    int32_t** out = Qmv_Int4MatrixNew(1, 5);
    s_RoundScores(out, 1, 5, d);
    EXPECT_EQ(out[0][0], 1);
    EXPECT_EQ(out[0][1], -3);
    EXPECT_EQ(out[0][2], 1);
    EXPECT_EQ(out[0][3], INT_MIN);
    EXPECT_EQ(out[0][4], -1);
    Qmv_DenseMatrixFree(&d);
    Qmv_Int4MatrixFree(&out);

    // As std::round next to every half and at the edges of the int range.
    std::vector<double> values = {0.49999999999999994, -0.49999999999999994, 2147483646.5,
                                  2147483646.9999998, -2147483647.5, -2147483648.0, -0.0};
    for (double k : {0.0, 1.0, 2.0, 7.0, 123456.0, -1.0, -2.0, -7.0, -123456.0})
        for (double h : {-0.5, 0.5})
            values.insert(values.end(), {k + h, std::nextafter(k + h, 0.0),
                                         std::nextafter(k + h, k + 2 * h)});
    double** halves = Qmv_DenseMatrixNew(1, static_cast<int>(values.size()));
    int32_t** rounded = Qmv_Int4MatrixNew(1, static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), halves[0]);
    s_RoundScores(rounded, 1, static_cast<int>(values.size()), halves);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(rounded[0][i], static_cast<int32_t>(std::round(values[i]))) << values[i];
    Qmv_DenseMatrixFree(&halves);
    Qmv_Int4MatrixFree(&rounded);

    double** r = Qmv_DenseMatrixNew(2, 2);
    r[0][0] = std::exp(1.2);
    r[0][1] = 0.0;
    r[1][0] = std::exp(-0.9);
    r[1][1] = 1.0;
    int32_t** m2 = Qmv_Int4MatrixNew(2, 2);
    ASSERT_EQ(Tovin_Int4MatrixFromFreq(m2, 2, r, 0.5), 0);
    EXPECT_EQ(m2[0][0], 2);
    EXPECT_EQ(m2[0][1], -32768);
    EXPECT_EQ(m2[1][0], -2);
    EXPECT_EQ(m2[1][1], 0);
    Qmv_DenseMatrixFree(&r);
    Qmv_Int4MatrixFree(&m2);
}

TEST(Composition, RoundingPairsWithACellOutsideTheIntsStayCellByCell)
{
    // Rows are rounded two cells at a time; a pair with a cell that is no
    // number or does not fit an int goes cell by cell, and an odd row ends
    // with a single cell.
    const double nan = std::nan("");
    const struct { double v; int32_t want; } cells[] = {
        {nan, -32768},         {2.5, 3},
        {3e9, INT_MAX},        {-1.5, -2},
        {-2147483648.0, INT_MIN}, {0.5, 1},
        {2147483647.0, INT_MAX},  {-0.49, 0},
        {-2147483648.5, INT_MIN}, {7.49, 7},
        {-7.5, -8}};
    const int n = static_cast<int>(sizeof cells / sizeof cells[0]);
    double** d = Qmv_DenseMatrixNew(1, n);
    int32_t** out = Qmv_Int4MatrixNew(1, n);
    for (int i = 0; i < n; ++i)
        d[0][i] = cells[i].v;
    s_RoundScores(out, 1, n, d);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(out[0][i], cells[i].want) << i << " " << cells[i].v;
    Qmv_DenseMatrixFree(&d);
    Qmv_Int4MatrixFree(&out);
}

// Rows of every length up to three four-cell steps and a tail, with a cell
// that must go alone (no number, past the ints) at every place of a step:
// each cell as std::round, or saturated, whichever path took it.
TEST(Composition, RoundingRowsOfAnyLengthMatchTheCellByCellRounding)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> whole(-40000, 40000);
    const double nudges[] = {-0.5, 0.5, 0.4999999999999999, -0.4999999999999999, 0.25, 0.0};
    std::uniform_int_distribution<int> nudge(0, 5);
    for (int n = 1; n <= 15; ++n) {
        for (int odd = -1; odd < n; ++odd) {
            std::vector<double> row(n);
            for (double& v : row)
                v = whole(rng) + nudges[nudge(rng)];
            if (odd >= 0)
                row[odd] = odd % 2 ? std::nan("") : 3e9;
            double** d = Qmv_DenseMatrixNew(1, n);
            int32_t** out = Qmv_Int4MatrixNew(1, n);
            std::copy(row.begin(), row.end(), d[0]);
            s_RoundScores(out, 1, n, d);
            for (int i = 0; i < n; ++i) {
                const int32_t want = std::isnan(row[i]) ? -32768
                                     : row[i] >= 2147483647.0
                                         ? INT_MAX
                                         : static_cast<int32_t>(std::round(row[i]));
                EXPECT_EQ(out[0][i], want) << n << " " << odd << " " << i << " " << row[i];
            }
            Qmv_DenseMatrixFree(&d);
            Qmv_Int4MatrixFree(&out);
        }
    }
}

// A profile row by vector steps is the scalar one score for score: the
// quotients, the missing score where a ratio is 0, X and O the expected
// score, U as C and the stop column kept, halves, large values and cells
// that are no number included.
TEST(Composition, ScaledProfileRowStepwiseMatchesTheScalarRow)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> any(-9.0, 3.0);
    double prob[kTovinCompoAlphsize] = {};
    for (int j = 0; j < kTovinCompoAlphsize; ++j)
        prob[j] = Tovin_TrueAaIndex(j) >= 0 ? 0.05 : 0.0;
    for (int trial = 0; trial < 200; ++trial) {
        double logs[kTovinCompoAlphsize], ratios[kTovinCompoAlphsize];
        int32_t start[kTovinCompoAlphsize];
        for (int j = 0; j < kTovinCompoAlphsize; ++j) {
            logs[j] = trial % 10 == 0 ? 0.5 * (j - 14) : any(rng);
            ratios[j] = (j + trial) % 9 == 4 ? 0.0 : std::exp(logs[j]);
            start[j] = 100 + j;
        }
        if (trial % 7 == 3)  // a quotient that is no number
            logs[trial % kTovinCompoAlphsize] = std::nan("");
        for (double lambda : {0.3176 / 32, 1.0, 1e-9}) {
            int32_t fast[kTovinCompoAlphsize + 1], slow[kTovinCompoAlphsize + 1];
            fast[kTovinCompoAlphsize] = slow[kTovinCompoAlphsize] = 7;
            Tovin_ScaledProfileRow(fast, logs, ratios, start, prob, lambda);
            Tovin_ScaledProfileRow(slow, logs, ratios, start, prob, lambda, true);
            for (int j = 0; j <= kTovinCompoAlphsize; ++j)
                ASSERT_EQ(fast[j], slow[j]) << trial << " " << lambda << " " << j;
            EXPECT_EQ(slow[kTovinCompoStopCode], start[kTovinCompoStopCode]);
            EXPECT_EQ(slow[24], slow[3]);   // U as C
            EXPECT_EQ(slow[26], slow[kTovinCompoXCode]);  // O as X
            EXPECT_LE(slow[kTovinCompoXCode], -1);
        }
    }
}

// Quotients where a rounding by the rest after truncation could slip: just
// short of a half, just short of an int below a power of two (the sum
// crosses into the next binade), halves of either sign, and the edges of
// the ints, where the row is made by the scalar steps.
TEST(Composition, ScaledProfileRowRoundsTheHardQuotientsAsTheScalarRow)
{
    const double below = -HUGE_VAL, above = HUGE_VAL;
    const double cases[] = {
        std::nextafter(0.5, below),     std::nextafter(-0.5, above),
        std::nextafter(2.5, below),     std::nextafter(-2.5, above),
        0.5,                            -0.5,
        1.5,                            -1.5,
        std::nextafter(1.0, below),     std::nextafter(-1.0, above),
        std::nextafter(2.0, below),     std::nextafter(-2.0, above),
        std::nextafter(1024.0, below),  std::nextafter(-1024.0, above),
        std::nextafter(1023.5, below),  1023.5,
        std::nextafter(4194304.0, below), std::nextafter(4194303.5, below),
        8388607.5,                      -8388607.5,
        1073741823.5,                   std::nextafter(1073741824.0, below),
        2147483646.5,                   2147483647.4,
        2147483647.5,                   -2147483647.5,
        -2147483648.0,                  -2147483648.4,
        -2147483648.6,                  4503599627370495.5,
        1e300,                          0.0,
    };
    double prob[kTovinCompoAlphsize] = {};
    for (int j = 0; j < kTovinCompoAlphsize; ++j)
        prob[j] = Tovin_TrueAaIndex(j) >= 0 ? 0.05 : 0.0;
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    // Each case in every lane in turn, the rest of the row harmless.
    for (int c = 0; c < n; ++c) {
        for (int lane = 0; lane < kTovinCompoAlphsize; ++lane) {
            double logs[kTovinCompoAlphsize], ratios[kTovinCompoAlphsize];
            int32_t start[kTovinCompoAlphsize];
            for (int j = 0; j < kTovinCompoAlphsize; ++j) {
                logs[j] = j == lane ? cases[c] : -1.25 + 0.5 * (j % 5);
                ratios[j] = 1.0;
                start[j] = j;
            }
            int32_t fast[kTovinCompoAlphsize], slow[kTovinCompoAlphsize];
            Tovin_ScaledProfileRow(fast, logs, ratios, start, prob, 1.0);
            Tovin_ScaledProfileRow(slow, logs, ratios, start, prob, 1.0, true);
            for (int j = 0; j < kTovinCompoAlphsize; ++j)
                ASSERT_EQ(fast[j], slow[j]) << c << " " << cases[c] << " " << lane << " " << j;
        }
    }
}

// The vector steps give the scalar quotients bit for bit, the missing score
// wherever a ratio is 0 (either sign), for every row length and tail.
TEST(Composition, LogsOverLambdaStepwiseMatchTheScalarQuotients)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> any(-9.0, 3.0);
    for (int cols = 0; cols <= 30; ++cols) {
        std::vector<double> logs(cols), ratios(cols), fast(cols + 1, 7.0), slow(cols + 1, 7.0);
        for (int j = 0; j < cols; ++j) {
            logs[j] = any(rng);
            ratios[j] = j % 5 == 2 ? 0.0 : j % 7 == 3 ? -0.0 : std::exp(logs[j]);
        }
        for (double lambda : {0.3176, 1.0 / 3.0, 0.0047}) {
            Tovin_LogsOverLambda(fast.data(), logs.data(), ratios.data(), cols, lambda);
            Tovin_LogsOverLambda(slow.data(), logs.data(), ratios.data(), cols, lambda, true);
            for (int j = 0; j < cols; ++j) {
                EXPECT_EQ(fast[j], slow[j]) << cols << " " << j;
                EXPECT_EQ(slow[j], ratios[j] == 0.0 ? -32768.0 : logs[j] / lambda);
            }
            EXPECT_EQ(fast[cols], 7.0);  // nothing past the row
        }
    }
}

TEST(Composition, MatrixInfoLastRowsHoldTheMissingScore)
{
    Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(5, 28, 1);
    ASSERT_NE(info, nullptr);
    for (int j = 0; j < 28; ++j) {
        EXPECT_EQ(info->start_matrix[5][j], -32768);
        EXPECT_EQ(info->start_freq_ratios[5][j], -32768.0);
    }
    EXPECT_EQ(info->matrix_name, nullptr);
    Tovin_MatrixInfoFree(&info);
    EXPECT_EQ(info, nullptr);
    Tovin_MatrixInfoFree(&info);
}

TEST_F(SInfoFixture, RescalingCapsTheLambdaRatio)
{
    std::vector<double> p = Background28();
    struct { double ratio; int pvalue; double used; } cases[] = {
        {0.3, 0, 0.5}, {0.8, 0, 0.8}, {1.2, 0, 1.0}, {1.2, 1, 1.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        g_lambda_answer = c.ratio * kLambda;
        double ratio = 0;
        ASSERT_EQ(Tovin_CompositionBasedStats(matrix, &ratio, info, p.data(), p.data(),
                                              FixedLambda, c.pvalue),
                  0);
        EXPECT_NEAR(g_probability_total, 1.0, 1e-12);
        EXPECT_DOUBLE_EQ(ratio, c.used);
        double corrected = kLambda / c.used;
        for (int a : kCodes20) {
            double row_mean = 0;
            for (int b : kCodes20) {
                double s = std::log(info->start_freq_ratios[a][b]) / corrected;
                EXPECT_EQ(matrix[a][b], static_cast<int>(std::round(s)));
                row_mean += s * p[b];
            }
            EXPECT_EQ(matrix[a][kX], static_cast<int>(std::round(std::min(row_mean, -1.0))));
            EXPECT_LE(matrix[kX][a], -1);
            EXPECT_EQ(matrix[a][kU], matrix[a][kC]);
            EXPECT_EQ(matrix[kO][a], matrix[kX][a]);
        }
        for (int k = 0; k < 28; ++k) {
            EXPECT_EQ(matrix[kStop][k], info->start_matrix[kStop][k]);
            EXPECT_EQ(matrix[k][kStop], info->start_matrix[k][kStop]);
        }
    }
}

TEST_F(SInfoFixture, LambdaThatIsNotANumberLeavesTheMatrixAlone)
{
    std::vector<double> p = Background28();
    for (int k = 0; k < 28; ++k)
        for (int l = 0; l < 28; ++l)
            matrix[k][l] = 7;
    g_lambda_answer = NAN;
    double ratio = 0;
    ASSERT_EQ(Tovin_CompositionBasedStats(matrix, &ratio, info, p.data(), p.data(), FixedLambda,
                                          0),
              0);
    EXPECT_EQ(ratio, 1.0);
    EXPECT_EQ(matrix[1][1], 7);
}

TEST(Composition, PositionBasedRowsTakeSubjectProbabilitiesOnly)
{
    // Three profile rows with ratios of the A, W and C rows of BLOSUM62.
    Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(3, 28, 1);
    info->ungapped_lambda = kLambda;
    double** j = Qmv_DenseMatrixNew(20, 20);
    double r[20], c[20];
    Tovin_GetJointProbsForMatrix(j, r, c, "BLOSUM62");
    const int rows20[3] = {0, 17, 4};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 20; ++b)
            info->start_freq_ratios[i][kCodes20[b]] = j[rows20[i]][b] / (r[rows20[i]] * c[b]);
    Qmv_DenseMatrixFree(&j);
    Tovin_Int4MatrixFromFreq(info->start_matrix, 3, info->start_freq_ratios, kLambda);
    for (int i = 0; i < 3; ++i)
        info->start_matrix[i][kStop] = -4 - i;
    std::vector<double> subject(28, 0.0);
    subject[1] = 0.5;
    subject[kW] = 0.5;
    int32_t** m = Qmv_Int4MatrixNew(4, 28);
    g_lambda_answer = 0.7 * kLambda;
    double ratio = 0;
    ASSERT_EQ(Tovin_CompositionBasedStats(m, &ratio, info, nullptr, subject.data(), FixedLambda,
                                          0),
              0);
    EXPECT_NEAR(g_probability_total, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(ratio, 0.7);
    for (int i = 0; i < 3; ++i) {
        double mean = 0;
        for (int b : kCodes20) {
            double s = std::log(info->start_freq_ratios[i][b]) * 0.7 / kLambda;
            EXPECT_EQ(m[i][b], static_cast<int>(std::round(s)));
            mean += s * subject[b];
        }
        EXPECT_EQ(m[i][kX], static_cast<int>(std::round(std::min(mean, -1.0))));
        EXPECT_EQ(m[i][kO], m[i][kX]);
        EXPECT_EQ(m[i][kU], m[i][kC]);
        EXPECT_EQ(m[i][kStop], -4 - i);
    }
    Qmv_Int4MatrixFree(&m);
    Tovin_MatrixInfoFree(&info);
}

TEST(Composition, StartMatrixLambdaIsTheReferenceThatKeepsItsOwnComposition)
{
    // Profile rows of the A, W and C rows of BLOSUM62, rounded at a lambda a
    // little off the one their integer scores have, as the profile's stored
    // lambda is.
    const int rows = 3;
    Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(rows, 28, 1);
    ASSERT_NE(info, nullptr);
    double** j = Qmv_DenseMatrixNew(20, 20);
    double r[20], c[20];
    ASSERT_EQ(Tovin_GetJointProbsForMatrix(j, r, c, "BLOSUM62"), 0);
    const int rows20[rows] = {0, 17, 4};
    for (int i = 0; i < rows; ++i)
        for (int b = 0; b < 20; ++b)
            info->start_freq_ratios[i][kCodes20[b]] = j[rows20[i]][b] / (r[rows20[i]] * c[b]);
    Qmv_DenseMatrixFree(&j);
    for (int i = 0; i < rows; ++i)
        for (int b : kCodes20)
            info->start_matrix[i][b] =
                static_cast<int32_t>(std::round(std::log(info->start_freq_ratios[i][b])
                                                / (kLambda / 32)));
    std::vector<double> subject(28, 0.0);
    for (int k = 0; k < 20; ++k)
        subject[kCodes20[k]] = c[k];

    // Independently: every row alike, each column by the subject.
    std::vector<std::vector<double>> scores(rows, std::vector<double>(20));
    std::vector<double> row_p(rows, 1.0 / rows), col_p(c, c + 20);
    for (int i = 0; i < rows; ++i)
        for (int b = 0; b < 20; ++b)
            scores[i][b] = info->start_matrix[i][kCodes20[b]];
    const double expected = compo_test::LambdaByBisection(scores, row_p, col_p);

    double own = 0;
    ASSERT_EQ(Tovin_StartMatrixLambda(&own, info, nullptr, subject.data(), BisectLambda,
                                      kLambda / 32),
              0);
    EXPECT_NEAR(own, expected, 1e-9 * expected);

    // Measured against its own lambda, a subject of the composition the
    // lambda was taken under keeps a ratio of one and the scores; against a
    // reference 1% low the ratio is capped at one and the scores are
    // stretched away from zero by 1%, which lifts every chance alignment.
    int32_t** m = Qmv_Int4MatrixNew(rows + 1, 28);
    const struct { double reference; bool keeps; } cases[] = {{own, true}, {own * 0.99, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reference);
        info->ungapped_lambda = k.reference;
        double ratio = 0;
        ASSERT_EQ(Tovin_CompositionBasedStats(m, &ratio, info, nullptr, subject.data(),
                                              BisectLambda, 0),
                  0);
        EXPECT_NEAR(ratio, 1.0, 1e-9);
        // Of the 60 scores, rounding alone moves a few.
        int moved = 0;
        for (int i = 0; i < rows; ++i)
            for (int b : kCodes20) {
                const int was = info->start_matrix[i][b], now = m[i][b];
                moved += now != was;
                if (!k.keeps) {
                    EXPECT_TRUE(was > 0 ? now >= was : now <= was) << i << " " << b;
                }
            }
        if (k.keeps)
            EXPECT_LE(moved, 6);
        else
            EXPECT_GE(moved, 30);
    }
    Qmv_Int4MatrixFree(&m);
    Tovin_MatrixInfoFree(&info);
}

TEST(Composition, PositionBasedRowsFromKeptLogsAreTheSame)
{
    // Irregular ratios, some of them zero (the missing score), over more
    // rows than the profile fills.
    const int rows = 40, filled = 36;
    Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(rows, 28, 1);
    ASSERT_NE(info, nullptr);
    info->ungapped_lambda = kLambda;
    uint32_t seed = 12345;
    for (int i = 0; i < filled; ++i)
        for (int b = 0; b < 28; ++b) {
            seed = seed * 1103515245u + 12345u;
            const int r = static_cast<int>((seed >> 8) % 1000);
            info->start_freq_ratios[i][b] = r < 60 ? 0.0 : std::exp((r - 500) / 97.0);
        }
    Tovin_Int4MatrixFromFreq(info->start_matrix, rows, info->start_freq_ratios, kLambda);
    std::vector<double> subject(28, 0.0);
    for (int k = 0; k < 20; ++k)
        subject[kCodes20[k]] = (k + 1) / 210.0;
    int32_t** plain = Qmv_Int4MatrixNew(rows + 1, 28);
    int32_t** kept = Qmv_Int4MatrixNew(rows + 1, 28);
    const struct { double ratio; int pvalue; } cases[] = {{0.3, 0}, {0.77, 0}, {1.3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        g_lambda_answer = c.ratio * kLambda;
        Qmv_DenseMatrixFree(&info->start_log_ratios);
        double plain_ratio = 0, kept_ratio = 0;
        ASSERT_EQ(Tovin_CompositionBasedStats(plain, &plain_ratio, info, nullptr, subject.data(),
                                              FixedLambda, c.pvalue),
                  0);
        ASSERT_EQ(Tovin_MatrixInfoKeepLogRatios(info), 0);
        ASSERT_EQ(Tovin_CompositionBasedStats(kept, &kept_ratio, info, nullptr, subject.data(),
                                              FixedLambda, c.pvalue),
                  0);
        EXPECT_EQ(kept_ratio, plain_ratio);
        for (int i = 0; i < rows; ++i)
            for (int b = 0; b < 28; ++b)
                ASSERT_EQ(kept[i][b], plain[i][b]) << i << " " << b;
    }
    Qmv_Int4MatrixFree(&plain);
    Qmv_Int4MatrixFree(&kept);
    Tovin_MatrixInfoFree(&info);
}

std::vector<double> g_distribution;
double KeepDistribution(double* probs, int lo, int hi, double)
{
    g_distribution.assign(probs, probs + (hi - lo + 1));
    return 0.3;
}

// The start lambda reads the same distribution, bit for bit, from the bins
// and from the bins' lanes (by vector steps and by scalar ones) as from the
// matrix, scores below the kept range (the missing score) included, over a
// wide range (a cell or two a bin, most groups padded) and a narrow one
// (many a bin, whose order tells in the sums); a range too wide for the
// bins makes none.
TEST(Composition, StartBinsGiveTheStartLambdaItsDistribution)
{
    const int rows = 50;
    for (const auto& range : {std::make_pair(-700, 900), std::make_pair(-3, 4)}) {
        SCOPED_TRACE(range.first);
        Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(rows, 28, 1);
        ASSERT_NE(info, nullptr);
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> score(range.first, range.second);
        for (int i = 0; i < rows; ++i)
            for (int b = 0; b < 28; ++b)
                info->start_matrix[i][b] = (i + b) % 11 == 3 ? -32768 : score(rng);
        Tovin_MatrixInfoKeepScoreRange(info);
        std::vector<uint16_t> bins(rows * 20);
        ASSERT_TRUE(Tovin_MakeStartBins(info, bins.data()));
        std::vector<uint8_t> lane_letters;
        std::vector<int32_t> groups;
        Tovin_MakeStartBinLanes(info, bins.data(), &lane_letters, &groups);
        std::vector<double> subject(28, 0.0);
        for (int k = 0; k < 20; ++k)
            subject[kCodes20[k]] = (2 * k + 1) / 400.0;
        double lambda = 0;
        ASSERT_EQ(Tovin_StartMatrixLambda(&lambda, info, nullptr, subject.data(),
                                          KeepDistribution, 0.3),
                  0);
        const std::vector<double> plain = g_distribution;
        for (const bool in_lanes : {false, true}) {
            SCOPED_TRACE(in_lanes);
            info->start_bins = bins.data();
            info->start_lane_letters = in_lanes ? lane_letters.data() : nullptr;
            info->start_lane_groups = in_lanes ? groups.data() : nullptr;
            ASSERT_EQ(Tovin_StartMatrixLambda(&lambda, info, nullptr, subject.data(),
                                              KeepDistribution, 0.3),
                      0);
            ASSERT_EQ(g_distribution.size(), plain.size());
            for (size_t v = 0; v < plain.size(); ++v)
                ASSERT_EQ(std::memcmp(&g_distribution[v], &plain[v], sizeof(double)), 0) << v;
        }
        // The lanes' letters are the residues' places in code order.
        std::vector<int> codes(kCodes20, kCodes20 + 20);
        std::sort(codes.begin(), codes.end());
        double share[21] = {};
        for (int k = 0; k < 20; ++k)
            share[k] = subject[codes[k]] / rows;
        std::vector<double> scalar(plain.size() + 1, -1.0);
        Tovin_SumStartBinLanes(scalar.data(), share, lane_letters.data(), groups.data(),
                               Tovin_StartLaneGroups(info), true);
        for (size_t v = 0; v < plain.size(); ++v)
            ASSERT_EQ(std::memcmp(&scalar[v], &plain[v], sizeof(double)), 0) << v;
        info->start_bins = nullptr;
        info->start_lane_letters = nullptr;
        info->start_lane_groups = nullptr;
        info->start_matrix[0][1] = info->start_low + 70000;
        Tovin_MatrixInfoKeepScoreRange(info);
        EXPECT_FALSE(Tovin_MakeStartBins(info, bins.data()));
        Tovin_MatrixInfoFree(&info);
    }
}

namespace {

// A position-based info of random ratios (some of them zero), their start
// scores and their logs, for rows made as they are read.
Tovin_MatrixInfo* DeferredRowsInfo(int rows, unsigned seed)
{
    Tovin_MatrixInfo* info = Tovin_MatrixInfoNew(rows, 28, 1);
    if (!info)
        return nullptr;
    info->ungapped_lambda = kLambda;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(0, 999);
    for (int i = 0; i < rows; ++i)
        for (int b = 0; b < 28; ++b) {
            const int r = any(rng);
            info->start_freq_ratios[i][b] = r < 60 ? 0.0 : std::exp((r - 500) / 97.0);
        }
    for (int i = 0; i < rows; ++i)
        for (int b = 0; b < 28; ++b) {
            const double r = info->start_freq_ratios[i][b];
            info->start_matrix[i][b] =
                r == 0.0 ? -32768 : static_cast<int32_t>(std::round(std::log(r) / kLambda));
        }
    if (Tovin_MatrixInfoKeepLogRatios(info) != 0)
        Tovin_MatrixInfoFree(&info);
    return info;
}

std::vector<double> DeferredRowsSubject()
{
    std::vector<double> subject(28, 0.0);
    for (int k = 0; k < 20; ++k)
        subject[kCodes20[k]] = (k + 1) / 210.0;
    return subject;
}

}  // namespace

// Rows left to be made as they are read are the rows made at once: none
// before a read, a run around the row read, all of them on demand, none
// outside the matrix; a lambda that is not a number leaves them as they were.
TEST(Composition, DeferredProfileRowsAreTheRowsMadeAtOnce)
{
    const int rows = 60;
    Tovin_MatrixInfo* info = DeferredRowsInfo(rows, 3);
    ASSERT_NE(info, nullptr);
    const std::vector<double> subject = DeferredRowsSubject();
    const int32_t kPoison = 12345;
    int32_t** eager = Qmv_Int4MatrixNew(rows + 1, 28);
    int32_t** lazy = Qmv_Int4MatrixNew(rows + 1, 28);
    for (int i = 0; i <= rows; ++i)
        for (int b = 0; b < 28; ++b)
            lazy[i][b] = kPoison;
    auto same_rows = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            for (int b = 0; b < 28; ++b)
                if (lazy[i][b] != eager[i][b])
                    return false;
        return true;
    };
    g_lambda_answer = 0.77 * kLambda;
    double eager_ratio = 0, lazy_ratio = 0;
    ASSERT_EQ(Tovin_CompositionBasedStats(eager, &eager_ratio, info, nullptr, subject.data(),
                                          FixedLambda, 0),
              0);
    Tovin_DeferredRows deferred{};
    Tovin_DeferredRowsReset(&deferred);
    info->deferred_rows = &deferred;
    ASSERT_EQ(Tovin_CompositionBasedStats(lazy, &lazy_ratio, info, nullptr, subject.data(),
                                          FixedLambda, 0),
              0);
    EXPECT_EQ(lazy_ratio, eager_ratio);
    EXPECT_EQ(lazy[30][1], kPoison);
    EXPECT_EQ(deferred.made_begin, deferred.made_end);

    // The matrix rescaled at once and the rows left to be made, at `lambda`.
    auto rescale_both = [&](double lambda) {
        g_lambda_answer = lambda;
        info->deferred_rows = nullptr;
        ASSERT_EQ(Tovin_CompositionBasedStats(eager, &eager_ratio, info, nullptr,
                                              subject.data(), FixedLambda, 0),
                  0);
        info->deferred_rows = &deferred;
        ASSERT_EQ(Tovin_CompositionBasedStats(lazy, &lazy_ratio, info, nullptr, subject.data(),
                                              FixedLambda, 0),
                  0);
    };

    Tovin_DeferredRowsMake(&deferred, 30);
    EXPECT_LE(deferred.made_begin, 30);
    EXPECT_GT(deferred.made_end, 30);
    EXPECT_TRUE(same_rows(deferred.made_begin, deferred.made_end));
    EXPECT_EQ(lazy[0][1], kPoison);
    for (int far : {-1, rows, rows + 5}) {
        Tovin_DeferredRowsMake(&deferred, far);
        EXPECT_EQ(lazy[rows][1], kPoison) << far;
    }
    Tovin_DeferredRowsMake(&deferred, 0);
    Tovin_DeferredRowsMake(&deferred, rows - 1);
    EXPECT_EQ(deferred.made_begin, 0);
    EXPECT_EQ(deferred.made_end, rows);
    EXPECT_TRUE(same_rows(0, rows));

    // A new rescaling starts again; all its rows on demand.
    rescale_both(0.5 * kLambda);
    Tovin_DeferredRowsMake(&deferred, 10);
    Tovin_DeferredRowsMakeAll(&deferred);
    EXPECT_TRUE(same_rows(0, rows));
    EXPECT_EQ(lazy[rows][1], kPoison);

    g_lambda_answer = NAN;
    ASSERT_EQ(Tovin_CompositionBasedStats(lazy, &lazy_ratio, info, nullptr, subject.data(),
                                          FixedLambda, 0),
              0);
    EXPECT_EQ(deferred.made_begin, 0);
    EXPECT_EQ(deferred.made_end, rows);
    EXPECT_TRUE(same_rows(0, rows));

    // For a subject without X or O the rows are the same in every other
    // cell; a rescaling that keeps the matrix for a subject with them makes
    // the rows made so far whole, and those made after.
    deferred.expected_unread = true;
    rescale_both(0.6 * kLambda);
    Tovin_DeferredRowsMake(&deferred, 20);
    for (int i = deferred.made_begin; i < deferred.made_end; ++i) {
        for (int b = 0; b < 28; ++b) {
            if (b == 21 || b == 26)
                continue;
            ASSERT_EQ(lazy[i][b], eager[i][b]) << i << " " << b;
        }
    }
    g_lambda_answer = NAN;
    deferred.expected_unread = false;
    ASSERT_EQ(Tovin_CompositionBasedStats(lazy, &lazy_ratio, info, nullptr, subject.data(),
                                          FixedLambda, 0),
              0);
    EXPECT_TRUE(same_rows(deferred.made_begin, deferred.made_end));
    Tovin_DeferredRowsMakeAll(&deferred);
    EXPECT_TRUE(same_rows(0, rows));

    Qmv_Int4MatrixFree(&eager);
    Qmv_Int4MatrixFree(&lazy);
    Tovin_MatrixInfoFree(&info);
}

// A copy left to be made as it is read: only the rows read are copies of
// the source until a rescaling, whose rows are then made instead, copied
// ones included; a lambda that is not a number keeps the copies coming, and
// a rescaling of every row at once leaves none to be copied over it.
TEST(Composition, DeferredCopiesAreReadUntilARescaling)
{
    const int rows = 40;
    Tovin_MatrixInfo* info = DeferredRowsInfo(rows, 5);
    ASSERT_NE(info, nullptr);
    const std::vector<double> subject = DeferredRowsSubject();
    int32_t** source = Qmv_Int4MatrixNew(rows, 28);
    for (int i = 0; i < rows; ++i)
        for (int b = 0; b < 28; ++b)
            source[i][b] = (i * 37 + b * 11) % 500 - 250;
    const int32_t kPoison = 12345;
    int32_t** eager = Qmv_Int4MatrixNew(rows, 28);
    int32_t** lazy = Qmv_Int4MatrixNew(rows, 28);
    for (int i = 0; i < rows; ++i)
        for (int b = 0; b < 28; ++b)
            lazy[i][b] = kPoison;
    auto row_is = [](int32_t* const* m, const int32_t* const* from, int i) {
        return std::equal(m[i], m[i] + 28, from[i]);
    };
    Tovin_DeferredRows deferred{};
    Tovin_DeferredRowsCopy(&deferred, lazy, source, rows);
    info->deferred_rows = &deferred;
    Tovin_DeferredRowsMake(&deferred, 12);
    EXPECT_TRUE(row_is(lazy, source, 12));
    EXPECT_EQ(lazy[rows - 1][0], kPoison);

    double ratio = 0.0;
    g_lambda_answer = NAN;
    ASSERT_EQ(Tovin_CompositionBasedStats(lazy, &ratio, info, nullptr, subject.data(),
                                          FixedLambda, 0),
              0);
    Tovin_DeferredRowsMake(&deferred, rows - 1);
    EXPECT_TRUE(row_is(lazy, source, rows - 1));

    // The matrix rescaled at once and the rows made (from a fresh copy when
    // asked) are alike.
    auto rescaled_alike = [&](bool copy_again) {
        info->deferred_rows = nullptr;
        ASSERT_EQ(Tovin_CompositionBasedStats(eager, &ratio, info, nullptr, subject.data(),
                                              FixedLambda, 0),
                  0);
        info->deferred_rows = &deferred;
        if (copy_again)
            Tovin_DeferredRowsCopy(&deferred, lazy, source, rows);
        ASSERT_EQ(Tovin_CompositionBasedStats(lazy, &ratio, info, nullptr, subject.data(),
                                              FixedLambda, 0),
                  0);
        Tovin_DeferredRowsMakeAll(&deferred);
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(row_is(lazy, eager, i)) << i;
    };
    g_lambda_answer = 0.7 * kLambda;
    rescaled_alike(false);
    // Without the logs every row is rescaled at once.
    Qmv_DenseMatrixFree(&info->start_log_ratios);
    rescaled_alike(true);

    Qmv_Int4MatrixFree(&source);
    Qmv_Int4MatrixFree(&eager);
    Qmv_Int4MatrixFree(&lazy);
    Tovin_MatrixInfoFree(&info);
}

namespace {

struct SAdjustFixture : SInfoFixture {
    Tovin_CompositionWorkspace* ws = nullptr;
    void SetUp() override
    {
        SInfoFixture::SetUp();
        ws = Tovin_CompositionWorkspaceNew();
        ASSERT_EQ(Tovin_CompositionWorkspaceInit(ws, "BLOSUM62"), 0);
    }
    void TearDown() override
    {
        Tovin_CompositionWorkspaceFree(&ws);
        SInfoFixture::TearDown();
    }
    static Tovin_AaComposition Read(const std::vector<uint8_t>& s)
    {
        Tovin_AaComposition c;
        Tovin_ReadAaComposition(&c, 28, s.data(), static_cast<int>(s.size()));
        return c;
    }
    void ExpectSaneMatrix()
    {
        for (int a : kCodes20)
            for (int b : kCodes20) {
                EXPECT_GT(matrix[a][b], -200) << a << "," << b;
                EXPECT_LT(matrix[a][b], 200) << a << "," << b;
            }
    }
};

std::vector<uint8_t> EqualParts(int copies)
{
    std::vector<uint8_t> s;
    for (int k = 0; k < copies; ++k)
        for (int a : kCodes20)
            s.push_back(static_cast<uint8_t>(a));
    return s;
}

}  // namespace

TEST_F(SAdjustFixture, NothingCountedMeansNoAdjustment)
{
    auto xs = Read(Codes("XXXX"));
    auto ok = Read(EqualParts(1));
    matrix[1][1] = 99;
    int rule = -5;
    double ratio = 0, pvalue = 0;
    EXPECT_EQ(Tovin_AdjustScores(matrix, &xs, 4, &ok, 20, info, 1, 20, ws, &rule, BisectLambda,
                                 &pvalue, 0, &ratio),
              1);
    EXPECT_EQ(matrix[1][1], 99);
}

TEST_F(SAdjustFixture, UnknownRuleIsAnErrorNotAnExit)
{
    auto q = Read(EqualParts(3));
    int rule = 0;
    double ratio = 0, pvalue = 0;
    // Mode 0 chooses "no adjustment", which the matrix adjustment does not know.
    EXPECT_EQ(Tovin_AdjustScores(matrix, &q, 60, &q, 60, info, 0, 20, ws, &rule, BisectLambda,
                                 &pvalue, 0, &ratio),
              kTovinCompoUnknownRule);
    EXPECT_EQ(rule, eTovinRuleNone);
    EXPECT_EQ(Tovin_CompositionMatrixAdj(matrix, 28, 7, 60, 60, q.prob, q.prob, 20, 0.44, ws,
                                         info),
              kTovinCompoUnknownRule);
}

TEST_F(SAdjustFixture, FullAdjustmentMatchesSmoothedCompositionsAndTheEntropyTarget)
{
    // A query of one residue type against the 20 residues in equal parts.
    std::vector<uint8_t> ws_only(100, kW);
    auto q = Read(ws_only);
    auto s = Read(EqualParts(5));
    int rule = -5;
    double ratio = 0, pvalue = 0;
    ASSERT_EQ(Tovin_AdjustScores(matrix, &q, 100, &s, 100, info, 3, 20, ws, &rule, BisectLambda,
                                 &pvalue, 0, &ratio),
              0);
    EXPECT_EQ(rule, eTovinRuleFixedEntropy);
    EXPECT_EQ(ratio, 1.0);
    ExpectSaneMatrix();
    // Row and column sums of the optimised frequencies: the compositions
    // with 20 pseudocounts of the background.
    const double w = 20.0 / 120.0;
    double re = 0;
    for (int a = 0; a < 20; ++a) {
        double want_row = (1 - w) * (a == 17 ? 1.0 : 0.0) + w * bg[a];
        double want_col = (1 - w) * 0.05 + w * bg[a];
        double row = 0, col = 0;
        for (int b = 0; b < 20; ++b) {
            row += ws->target_freqs[a][b];
            col += ws->target_freqs[b][a];
        }
        EXPECT_NEAR(row, want_row, 1e-7);
        EXPECT_NEAR(col, want_col, 1e-7);
    }
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            double ra = (1 - w) * (a == 17 ? 1.0 : 0.0) + w * bg[a];
            double cb = (1 - w) * 0.05 + w * bg[b];
            re += ws->target_freqs[a][b] * std::log(ws->target_freqs[a][b] / (ra * cb));
        }
    EXPECT_NEAR(re, 0.44, 1e-7);
    for (int k = 0; k < 28; ++k)
        EXPECT_EQ(matrix[kStop][k], info->start_matrix[kStop][k]);
}

TEST_F(SAdjustFixture, ExtremeCompositionsStayFinite)
{
    // The same single residue on both sides, and equal parts on both.
    std::vector<uint8_t> ws_only(300, kW), cs_only(300, kC);
    struct { std::vector<uint8_t> q, s; } pairs[] = {
        {ws_only, ws_only}, {ws_only, cs_only}, {EqualParts(10), EqualParts(10)}};
    for (int mode = 1; mode <= 3; ++mode) {
        for (const auto& pq : pairs) {
            auto q = Read(pq.q);
            auto s = Read(pq.s);
            int rule = -5;
            double ratio = 0, pvalue = -1;
            int status = Tovin_AdjustScores(matrix, &q, 300, &s, 300, info, mode, 20, ws, &rule,
                                            BisectLambda, &pvalue, 1, &ratio);
            EXPECT_EQ(status, 0) << mode;
            EXPECT_TRUE(std::isfinite(ratio));
            EXPECT_GE(ratio, 0.5);
            EXPECT_TRUE(pvalue > 0.0 && pvalue <= 1.0);
            ExpectSaneMatrix();
        }
    }
}

TEST_F(SAdjustFixture, CompositionPvalueUsesTheBlosum62Lambda)
{
    std::vector<uint8_t> biased = Codes("LLLLLLLLLLAAAAAKKKKKEEEEEWWCC");
    auto q = Read(biased);
    auto s = Read(EqualParts(2));
    std::vector<std::vector<double>> b62(20, std::vector<double>(20));
    static const char kLetters[] = "ARNDCQEGHILKMFPSTWYV";
    std::vector<double> P(20), Q(20);
    for (int a = 0; a < 20; ++a) {
        P[a] = q.prob[kCodes20[a]];
        Q[a] = s.prob[kCodes20[a]];
        for (int b = 0; b < 20; ++b)
            b62[a][b] = VORNSM_GetScore(&VORNSM_Blosum62, kLetters[a], kLetters[b]);
    }
    double lambda = compo_test::LambdaByBisection(b62, P, Q);
    int rule = -5;
    double ratio = 0, pvalue = -1;
    ASSERT_EQ(Tovin_AdjustScores(matrix, &q, 29, &s, 40, info, 1, 20, ws, &rule, BisectLambda,
                                 &pvalue, 1, &ratio),
              0);
    EXPECT_EQ(rule, eTovinRuleScaleOldMatrix);
    EXPECT_NEAR(pvalue, Tovin_CompositionPvalue(lambda), 1e-6);
    EXPECT_GT(ratio, 0.5);
}
