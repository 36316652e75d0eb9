// Score block, Karlin statistics, gapped tables, e-values and length adjustment.
// Expected numbers come from the published tables or were worked out from the
// formulas separately (by hand or a short independent script), never from this code.
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_math.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <util/tables/score_matrices.hpp>

#include "na_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;

// Rounds to the number of decimals that the table prints.
static double s_Round(double x, int decimals)
{
    // s_Round(0.31762, 4) gives 3176.2, then 3176, then 3176 / 10000. Dividing two exact integers
    // yields the double nearest to 0.3176, which is also what the literal means, so callers can
    // compare with plain equality.
    double f = pow(10.0, decimals);
    return std::round(x * f) / f;
}

// Builds a distribution from scores and their probabilities; the caller frees it. The storage
// spans at least -1 to 1, while observed_min and observed_max are the lowest and highest scores of
// the map, which must not be empty. The probabilities are taken as they are, so they should
// already sum to 1.
static Tovin_ScoreFreq* s_Dist(const std::map<int, double>& p)
{
    int lo = std::min(-1, p.begin()->first), hi = std::max(1, p.rbegin()->first);
    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(lo, hi);
    double mean = 0;
    for (auto& kv : p) {
        // prob is indexed by the score itself, negative ones included.
        sfp->prob[kv.first] = kv.second;
        mean += kv.first * kv.second;
    }
    sfp->observed_min = p.begin()->first;
    sfp->observed_max = p.rbegin()->first;
    sfp->mean_score = mean;
    return sfp;
}

TEST(KarlinUngapped, ClosedFormDistribution)
{
    // With x = e^lambda, 0.75 / x + 0.25 x = 1 has the roots 1 and 3, so lambda is ln 3. H is
    // lambda times the mean score under the tilted weights, ln 3 * (0.25 * 3 - 0.75 / 3) = 0.5 ln
    // 3. K for steps of one is (0.75 - 0.25)^2 / 0.75 = 1/3.
    Tovin_ScoreFreq* sfp = s_Dist({{-1, 0.75}, {1, 0.25}});
    Tovin_KarlinBlk kbp = {};
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&kbp, sfp), 0);
    EXPECT_NEAR(kbp.lambda, log(3.0), 1e-6);
    EXPECT_NEAR(kbp.h, 0.5 * log(3.0), 1e-6);
    EXPECT_NEAR(kbp.k, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(kbp.log_k, log(kbp.k), 1e-15);
    Tovin_ScoreFreqFree(sfp);

    sfp = s_Dist({{-1, 0.25}, {1, 0.75}});  // non-negative mean
    // The mean here is +0.5, so no positive lambda exists. The solver answers -1, and the block
    // calculation returns 1 with lambda, K and H set to -1 and log K infinite; other tests look
    // for these same failure values.
    EXPECT_EQ(Tovin_KarlinLambdaNR(sfp, 0.5), -1.0);
    EXPECT_EQ(Tovin_KarlinBlkUngappedCalc(&kbp, sfp), 1);
    EXPECT_EQ(kbp.lambda, -1.0);
    EXPECT_EQ(kbp.k, -1.0);
    EXPECT_EQ(kbp.h, -1.0);
    EXPECT_TRUE(std::isinf(kbp.log_k));
    Tovin_ScoreFreqFree(sfp);
    EXPECT_EQ(Tovin_KarlinBlkUngappedCalc(nullptr, nullptr), 1);
}

TEST(KarlinUngapped, DistributionInKeptStorageIsTheNewOnes)
{
    // The same bounds as a new record, every probability zero even where
    // the storage held an earlier distribution, and the same refusals.
    std::vector<double> storage(40, 0.25);
    // A range on one side of zero is widened in storage, 2..7 to -1..7 and -9..-2 to -9..1, while
    // the observed bounds stay as asked. A bound of 40000 on either side is refused.
    const struct { int low, high; bool made; } cases[] = {
        {-3, 5, true}, {2, 7, true}, {-9, -2, true}, {-1, 1, true},
        {-40000, 3, false}, {-3, 40000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
        Tovin_ScoreFreq kept;
        Tovin_ScoreFreq* in = Tovin_ScoreFreqInStorage(&kept, &storage, c.low, c.high);
        Tovin_ScoreFreq* fresh = Tovin_ScoreFreqNew(std::min(c.low, -1), std::max(c.high, 1));
        ASSERT_EQ(in != nullptr, c.made);
        ASSERT_EQ(fresh != nullptr, c.made);
        // Both ways refused the range, so there is no record to compare or to free.
        if (!c.made)
            continue;
        // The record returned is the caller's own, with its probabilities in the caller's vector,
        // so it is not freed; the record in fresh is.
        EXPECT_EQ(in, &kept);
        EXPECT_EQ(kept.score_min, fresh->score_min);
        EXPECT_EQ(kept.score_max, fresh->score_max);
        EXPECT_EQ(kept.observed_min, c.low);
        EXPECT_EQ(kept.observed_max, c.high);
        EXPECT_EQ(kept.mean_score, 0.0);
        for (int v = kept.score_min; v <= kept.score_max; ++v)
            EXPECT_EQ(kept.prob[v], 0.0) << v;
        for (int v = kept.score_min; v <= kept.score_max; ++v)
            kept.prob[v] = 0.5;  // dirty for the next case
        Tovin_ScoreFreqFree(fresh);
    }
}

TEST(KarlinUngapped, LambdaAndHAloneAgreeWithTheFullBlock)
{
    // K is left as it was where its series always ends, and computed, with
    // its failure, where the series might give up.
    // A loss of 3000 against a thousand small gains: wide and slow to end,
    // so the series gives up.
    std::map<int, double> dense = {{-3000, 0.3}};
    // A thousand gains of 0.0007 each make up the remaining 0.7. Their average is 500.5, so the
    // mean is -900 + 350.35 = -549.65 and lambda exists although the series for K does not end in
    // time.
    for (int v = 1; v <= 1000; ++v)
        dense[v] = 0.7 / 1000;
    // k_computed tells whether the lambda and H calculation also works out K for this shape.
    // status is what both calculations must return.
    struct SCase { std::map<int, double> p; bool k_computed; int16_t status; };
    const SCase cases[] = {
        {{{-1, 0.75}, {1, 0.25}}, false, 0},                       // closed form
        {{{-4, 0.3}, {-1, 0.4}, {2, 0.2}, {6, 0.1}}, false, 0},     // a short series
        {{{-1, 0.25}, {1, 0.75}}, false, 1},                       // no lambda
        {{{-3500, 0.01}, {-1, 0.5}, {1, 0.49}}, false, 0},          // wide, a closed form
        {{{-100, 0.5}, {-3, 0.2}, {50, 0.3}}, true, 0},             // wide, ends early
        {dense, true, 1},
    };
    for (const auto& c : cases) {
        Tovin_ScoreFreq* sfp = s_Dist(c.p);
        Tovin_KarlinBlk full = {}, alone = {};
        // A mark that no calculation here produces, so a K left alone can be told from one that
        // was written.
        alone.k = 7.0;
        alone.log_k = log(7.0);
        const std::string where =
            std::to_string(c.p.begin()->first) + ".." + std::to_string(c.p.rbegin()->first);
        EXPECT_EQ(Tovin_KarlinBlkUngappedCalc(&full, sfp), c.status) << where;
        EXPECT_EQ(Tovin_KarlinBlkLambdaHCalc(&alone, sfp), c.status) << where;
        // Compared exactly: the shorter calculation has to reach the very same lambda and H.
        EXPECT_EQ(alone.lambda, full.lambda) << where;
        EXPECT_EQ(alone.h, full.h) << where;
        // A failure writes its marks into K and log K too, so a failing case is compared with the
        // full block even where K would otherwise have been left alone.
        if (c.k_computed || c.status) {
            EXPECT_EQ(alone.k, full.k) << where;
            EXPECT_EQ(alone.log_k, full.log_k) << where;
        } else {
            EXPECT_EQ(alone.k, 7.0) << where;
            EXPECT_EQ(alone.log_k, log(7.0)) << where;
        }
        Tovin_ScoreFreqFree(sfp);
    }
    EXPECT_EQ(Tovin_KarlinBlkLambdaHCalc(nullptr, nullptr), 1);
}

TEST(KarlinUngapped, CommonDivisorGivesTheSameKAsTheReducedScores)
{
    // Independent values (script): lambda 0.41466448064788, K 0.16465594607882,
    // H 0.32142735209072 for the reduced distribution.
    struct { std::map<int, double> p; double lambda; } cases[] = {
        {{{-2, .5}, {-1, .2}, {1, .2}, {3, .1}}, 0.41466448064788275},
        {{{-4, .5}, {-2, .2}, {2, .2}, {6, .1}}, 0.20733224032394137},
        {{{-6, .5}, {-3, .2}, {3, .2}, {9, .1}}, 0.41466448064788275 / 3},
    };
    // Multiplying the scores by d divides lambda by d and leaves K and H as they are: twice the
    // scores turn 0.41466 into 0.20733. The lambda tolerance is relative, so the smaller values
    // are held just as tightly.
    for (auto& c : cases) {
        Tovin_ScoreFreq* sfp = s_Dist(c.p);
        Tovin_KarlinBlk kbp = {};
        ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&kbp, sfp), 0);
        EXPECT_NEAR(kbp.lambda, c.lambda, 1e-5 * c.lambda);
        EXPECT_NEAR(kbp.k, 0.16465594607882356, 1e-6);
        EXPECT_NEAR(kbp.h, 0.3214273520907206, 1e-5);
        Tovin_ScoreFreqFree(sfp);
    }
    // Two-valued even scores: the same K as the one-step case.
    Tovin_ScoreFreq* sfp = s_Dist({{-2, 0.75}, {2, 0.25}});
    Tovin_KarlinBlk kbp = {};
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&kbp, sfp), 0);
    EXPECT_NEAR(kbp.lambda, log(3.0) / 2, 1e-6);
    EXPECT_NEAR(kbp.k, 1.0 / 3.0, 1e-6);
    Tovin_ScoreFreqFree(sfp);
}

// The solver as one plain loop over the lattice, testing for 0 at each
// score: the unrolled and split loops must give its lambda to the bit.
static double s_PlainLambda(const Tovin_ScoreFreq* sfp, double initial, int d)
{
    // Solves for x = e^(-lambda d), which lies between 0 and 1. observed_min must be a multiple of
    // d, or the loop would step over score 0 and never subtract the 1 of the equation.
    const int low = sfp->observed_min, high = sfp->observed_max;
    const double* P = sfp->prob;
    // A start outside the open interval is replaced by 0.5: an initial lambda of -1 gives e =
    // 2.718 and is replaced, while 3 gives 0.0498 and is kept.
    double x = exp(-initial);
    if (!(x > 0.0 && x < 1.0))
        x = 0.5;
    // a and b enclose the root. fold holds the previous function value, so the loop can tell
    // whether a Newton step made enough progress.
    double a = 0.0, b = 1.0, fold = 4.0;
    bool newton = false;
    // At most twenty steps; after that the current x is used as it stands.
    for (int k = 0; k < 20; ++k) {
        double f = 0.0, g = 0.0;
        for (int s = low; s <= high; s += d) {
            // Horner's scheme for the polynomial and its slope together. g has to be updated first
            // because it needs f from before this coefficient. The result is x^(high / d) times
            // (sum of P[s] e^(lambda s) - 1), so its zero is the lambda wanted.
            g = g * x + f;
            f = f * x + (s == 0 ? P[s] - 1.0 : P[s]);
        }
        // Near 0 the polynomial tends to the probability of the highest score, which is positive.
        // With a negative mean it is negative just below the unwanted root at 1. A positive value
        // therefore moves the lower end up and a negative one the upper end down; an exact zero is
        // the root itself.
        if (f > 0.0)
            a = x;
        else if (f < 0.0)
            b = x;
        else
            break;
        // The allowed width shrinks with a near 0 and with 1 - b near 1, so a very large or very
        // small lambda is not accepted from a bracket that is too coarse for it.
        if (b - a < 2.0 * a * (1.0 - b) * 1e-5) {
            x = (a + b) / 2.0;
            break;
        }
        // Bisects when the last Newton step left more than nine tenths of the value, or when the
        // slope is not negative. At the wanted root the curve falls, so a rising slope would send
        // Newton's method towards the root at 1.
        if ((newton && fabs(f) > 0.9 * fabs(fold)) || g >= 0.0) {
            x = (a + b) / 2.0;
            newton = false;
        } else {
            // A Newton step is taken only when it lands strictly inside the bracket; otherwise the
            // midpoint is used, and the next pass does not judge that step as a Newton one.
            const double y = x - f / g;
            if (y <= a || y >= b) {
                x = (a + b) / 2.0;
                newton = false;
            } else {
                newton = true;
                x = y;
                // The loop ends with x already moved, once the step is small relative to x and to
                // 1 - x.
                if (fabs(f / g) < 1e-5 * x * (1.0 - x))
                    break;
            }
        }
        fold = f;
    }
    // Undoes x = e^(-lambda d). For scores -2 and 2 with 0.75 and 0.25 the step is 2 and x tends
    // to 1/3, giving ln 3 / 2.
    return -log(x) / d;
}

TEST(KarlinUngapped, LambdaSolverIsThePlainLoopToTheBit)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Ranges on both sides of 0 that are and are not multiples of the
    // unrolling, zeros inside and scores on a lattice of span 2 and 3.
    struct { int low, high, d; double zeros; } shapes[] = {
        {-1, 1, 1, 0.0},   {-2, 1, 1, 0.0},   {-1, 3, 1, 0.0},  {-4, 4, 1, 0.0},
        {-5, 7, 1, 0.0},   {-11, 9, 1, 0.3},  {-37, 61, 1, 0.5}, {-128, 300, 1, 0.2},
        {-6, 4, 2, 0.0},   {-12, 18, 3, 0.2}, {-40, 22, 2, 0.4},
    };
    for (const auto& sh : shapes)
        for (int trial = 0; trial < 20; ++trial) {
            std::map<int, double> p;
            for (int s = sh.low; s <= sh.high; s += sh.d) {
                // Both ends always carry weight, so the range is exactly the one listed. With a
                // step above 1 the score next to the lowest does too: -12 and -9 keep the common
                // divisor at 3, where -12 with multiples of 6 alone would raise it to 6.
                const bool end = s == sh.low || s == sh.high || (sh.d > 1 && s == sh.low + sh.d);
                // Losses are drawn up to four times heavier than gains, which tilts the mean below
                // zero. The 0.001 keeps a chosen score from ending up with no weight.
                if (end || u(rng) >= sh.zeros)
                    p[s] = u(rng) * (s < 0 ? 4.0 : 1.0) + 1e-3;
            }
            double total = 0.0, mean = 0.0;
            for (auto& kv : p)
                total += kv.second;
            for (auto& kv : p) {
                kv.second /= total;
                mean += kv.first * kv.second;
            }
            // Without a negative mean there is no lambda to compare, so the draw is dropped.
            if (!(mean < 0.0))
                continue;
            Tovin_ScoreFreq* sfp = s_Dist(p);
            // The starts include one far too small, one far too large and one that is not a
            // possible lambda, so different paths through bisection and Newton steps are compared.
            for (double initial : {0.5, 0.05, 3.0, -1.0}) {
                const double want = s_PlainLambda(sfp, initial, sh.d);
                const double got = Tovin_KarlinLambdaNR(sfp, initial);
                // Comparing the bytes is stricter than ==, which takes 0.0 and -0.0 for equal.
                EXPECT_EQ(memcmp(&want, &got, sizeof want), 0)
                    << sh.low << ".." << sh.high << " step " << sh.d << " trial " << trial
                    << " from " << initial << ": " << want << " vs " << got;
            }
            Tovin_ScoreFreqFree(sfp);
        }
}

// A score block filled from a built-in matrix; the caller frees it. The name is upper-cased here,
// so tests may give it in lower case. The status is checked with EXPECT, as gtest's ASSERT macros
// cannot be used in a function that returns a value.
static TovinScoreBlk* s_ProteinBlock(const char* name, int contexts = 1)
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, contexts);
    sbp->name = TOVIN_StrToUpper(name);
    EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0) << name;
    return sbp;
}

TEST(KarlinUngapped, StandardCompositionMatchesTheTablesUngappedRows)
{
    // lambda (4 places), K, H as the gapped-statistics tables print their row 0.
    struct { const char* name; double lambda; int ld; double k; int kd; double h; int hd; } rows[] = {
        {"BLOSUM80", 0.343, 3, 0.177, 3, 0.6568, 4}, {"BLOSUM62", 0.3176, 4, 0.134, 3, 0.4012, 4},
        {"BLOSUM50", 0.2318, 4, 0.112, 3, 0.3362, 4}, {"BLOSUM45", 0.2291, 4, 0.0926, 4, 0.2514, 4},
        {"PAM250", 0.2252, 4, 0.0870, 4, 0.2223, 4}, {"BLOSUM90", 0.3346, 4, 0.19, 2, 0.7547, 4},
        {"PAM30", 0.34, 2, 0.283, 3, 1.754, 3}, {"PAM70", 0.3345, 4, 0.229, 3, 1.029, 3},
        {"IDENTITY", 0.28768, 5, 0.282, 3, 1.69, 2},
    };
    // BLOSUM45 and PAM250 print K 0.0924 and 0.0868, the values of a fully
    // converged series; the series as the engine sums it (stopping at a term of
    // 1e-4) gives 0.0926437 and 0.0869761 (checked with an independent script).
    for (auto& r : rows) {
        TovinScoreBlk* sbp = s_ProteinBlock(r.name);
        // The ideal block takes the standard composition on both sides, so no query is needed.
        ASSERT_EQ(Tovin_ScoreBlkKbpIdealCalc(sbp), 0);
        const Tovin_KarlinBlk* k = sbp->karlin_ideal;
        // Each value is rounded to the places its table prints and then compared exactly: a lambda
        // of 0.31762 counts as 0.3176.
        EXPECT_EQ(s_Round(k->lambda, r.ld), r.lambda) << r.name << " " << k->lambda;
        EXPECT_EQ(s_Round(k->k, r.kd), r.k) << r.name << " " << k->k;
        EXPECT_EQ(s_Round(k->h, r.hd), r.h) << r.name << " " << k->h;
        // The separate table of ungapped lambdas has to agree with the computed value as well.
        EXPECT_NEAR(s_GetUngappedLambda(r.name), k->lambda, 5e-4);
        TovinScoreBlkFree(sbp);
    }
}

// The K series as the plain double loop over every score of the range: the
// engine convolves over the non-zero scores only and must give the same bits.
static double s_DenseSeriesK(const Tovin_ScoreFreq* sfp, double lambda, double H)
{
    const int low = sfp->observed_min, high = sfp->observed_max;
    // Finds the step of the score lattice. Starting from -low makes low itself a multiple of d,
    // and so each score low + i that has weight: for -4, -2, 2 and 6 the offsets 2, 6 and 10 bring
    // 4 down to 2.
    int d = -low;
    for (int i = 1; i <= high - low; ++i)
        if (sfp->prob[low + i] != 0.0)
            d = TOVIN_Gcd(d, i);
    // The range in lattice steps: -4 to 6 with d = 2 becomes -2 to 3, so R is 5.
    const int lo = low / d, hi = high / d, R = hi - lo;
    const double r = exp(-lambda * d), F = H / (lambda * d);
    // n letters can reach n * R + 1 different totals, so room for 100 * R + 1 covers the longest
    // series this loop makes.
    std::vector<double> base(R + 1), cur(static_cast<size_t>(R) * 100 + 1, 0.0), next(cur.size());
    for (int k = 0; k <= R; ++k)
        base[k] = sfp->prob[low + k * d];
    // Before the first letter the total is 0 with certainty.
    cur[0] = 1.0;
    double sum = 0.0;
    for (int n = 1; n <= 100; ++n) {
        // The two buffers are swapped on each pass, so next still holds an older distribution; the
        // part about to be used must be cleared before it is added to.
        std::fill(next.begin(), next.begin() + n * R + 1, 0.0);
        // cur[i] is the probability that n - 1 letters total (n - 1) * lo + i steps. Adding one
        // more letter spreads it over R + 1 cells. The order of the additions matters, since the
        // result is compared to the last bit.
        for (int i = 0; i < (n - 1) * R + 1; ++i) {
            if (cur[i] == 0.0)
                continue;
            for (int k = 0; k <= R; ++k)
                next[i + k] += cur[i] * base[k];
        }
        cur.swap(next);
        double term = 0.0;
        for (int i = 0; i <= n * R; ++i) {
            // Cell i stands for a total of n * lo + i. A negative total t is weighted by r^(-t),
            // which is e^(lambda d t), and the others by 1. For -1 with 0.75 and 1 with 0.25 the
            // first term is 0.75 / 3 + 0.25 = 0.5.
            const int t = n * lo + i;
            term += t < 0 ? cur[i] * pow(r, -t) : cur[i];
        }
        term /= n;
        sum += term;
        // The term that ends the series is still part of the sum. Another limit, or testing before
        // adding, would change K in its later digits and break the exact comparison.
        if (term <= 1e-4)
            break;
    }
    // With F = H / (lambda d), K is exp(-2 sum) / (F (1 - e^(-lambda d))). The minus sign in front
    // cancels the negative result of expm1, which keeps its precision when lambda d is small.
    return -exp(-2.0 * sum) / (F * TOVIN_Expm1(-lambda * d));
}

// Only distributions that reach the series (scaled range beyond -1..1).
static void s_ExpectSeriesK(const Tovin_ScoreFreq* sfp, const std::string& what)
{
    Tovin_KarlinBlk kbp = {};
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&kbp, sfp), 0) << what;
    // The engine's own lambda and H go into the reference, so a difference here can only come from
    // K.
    EXPECT_EQ(kbp.k, s_DenseSeriesK(sfp, kbp.lambda, kbp.h)) << what;
}

TEST(KarlinUngapped, SeriesOverNonZeroScoresMatchesTheFullConvolution)
{
    const char* names[] = {"BLOSUM45", "BLOSUM50", "BLOSUM62", "BLOSUM80", "BLOSUM90",
                           "PAM30",    "PAM70",    "PAM250",   "IDENTITY"};
    const char* query = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ";
    for (const char* name : names) {
        TovinScoreBlk* sbp = s_ProteinBlock(name);
        Tovin_ResFreq* std_freq = Tovin_ResFreqNew(sbp);
        Tovin_ResFreq* query_freq = Tovin_ResFreqNew(sbp);
        Tovin_ResFreqStdComp(sbp, std_freq);
        // The loop below adds to these entries, so they have to start at zero.
        for (int i = 0; i < 28; ++i)
            query_freq->prob[i] = 0.0;
        // Each occurrence adds one part of the query length, so the entries are the letters'
        // shares of the query.
        for (const char* p = query; *p; ++p)
            query_freq->prob[AMINOACID_TO_VORNSTDAA[static_cast<int>(*p)]] += 1.0 / strlen(query);
        Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(sbp->loscore, sbp->hiscore);
        TOVIN_ComputeScoreProbabilities(sbp, sfp, std_freq, std_freq);
        s_ExpectSeriesK(sfp, name);
        // The same record is filled again, now with the query's composition against the standard
        // one.
        TOVIN_ComputeScoreProbabilities(sbp, sfp, query_freq, std_freq);
        s_ExpectSeriesK(sfp, std::string(name) + " query");
        Tovin_ScoreFreqFree(sfp);
        Tovin_ResFreqFree(query_freq);
        Tovin_ResFreqFree(std_freq);
        TovinScoreBlkFree(sbp);
    }

    // Random distributions: dense and narrow, sparse and wide, with a common
    // divisor of the scores.
    struct { int lo_min, lo_max, hi_max; double density; int divisor; } shapes[] = {
        {-30, -2, 20, 1.0, 1}, {-30, -2, 20, 0.4, 1}, {-300, -50, 40, 0.05, 1},
        {-20, -2, 12, 0.6, 2}, {-20, -2, 12, 0.6, 3},
    };
    std::mt19937 rng(20240611);
    for (auto& shape : shapes)
        for (int c = 0; c < 40; ++c) {
            const int lo = std::uniform_int_distribution<int>(shape.lo_min, shape.lo_max)(rng);
            const int hi = std::uniform_int_distribution<int>(2, shape.hi_max)(rng);
            std::map<int, double> p;
            double mean;
            do {
                p.clear();
                // The two ends always get a weight; scores are multiplied by the divisor only when
                // stored.
                for (int s = lo; s <= hi; ++s)
                    if (s == lo || s == hi || std::uniform_real_distribution<>(0, 1)(rng) < shape.density)
                        p[s * shape.divisor] = std::uniform_real_distribution<>(0.01, 1.0)(rng);
                // The extra weight usually settles the sign but not always. For hi = 20 and lo =
                // -2 it adds -80 to the weighted sum, while gains in a dense draw could reach 210,
                // so the loop draws again until the mean is negative.
                p[lo * shape.divisor] += 2.0 * hi;  // a negative mean
                double total = 0.0;
                mean = 0.0;
                for (auto& kv : p)
                    total += kv.second;
                // Normalises each weight and adds its share to the mean in the same expression.
                for (auto& kv : p)
                    mean += kv.first * (kv.second /= total);
            } while (mean >= 0.0);
            Tovin_ScoreFreq* sfp = s_Dist(p);
            s_ExpectSeriesK(sfp, "range " + std::to_string(lo) + ".." + std::to_string(hi)
                                     + " divisor " + std::to_string(shape.divisor));
            Tovin_ScoreFreqFree(sfp);
        }
}

TEST(ScoreBlock, StandardMatrixFill)
{
    TovinScoreBlk* sbp = s_ProteinBlock("blosum62");
    int** s = sbp->score_matrix->scores;
    // Code 0 scores kScoreMin against everything, itself included. Codes 24 and 26 have no scores
    // of their own and repeat those of 3 and 21.
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(s[0][i], kScoreMin);
        EXPECT_EQ(s[i][0], kScoreMin);
        if (i) {
            EXPECT_EQ(s[24][i], s[3][i]);
            EXPECT_EQ(s[i][26], s[i][21]);
        }
    }
    EXPECT_EQ(s[1][1], 4);     // A A
    EXPECT_EQ(s[20][20], 11);  // W W
    EXPECT_EQ(s[27][11], 3);   // J L
    EXPECT_EQ(sbp->loscore, -4);
    EXPECT_EQ(sbp->hiscore, 11);
    // The same letter is added six times. Repeats are not merged, so the occupied count reaches 6,
    // and the list has grown to a size of 10 by then. Lower-case x is stored as code 21.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TOVIN_ScoreSetAmbigRes(sbp, 'x'), 0);
    EXPECT_EQ(sbp->ambig_size, 10);
    EXPECT_EQ(sbp->ambig_occupy, 6);
    EXPECT_EQ(sbp->ambiguous_residues[0], 21);
    TovinScoreBlkFree(sbp);

    TovinScoreBlk* unknown = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    unknown->name = TOVIN_StrToUpper("BLOSUM100");
    // With no path function to find a file, a name that is not built in ends in -1.
    EXPECT_EQ(Tovin_ScoreBlkMatrixFill(unknown, nullptr), -1);
    TovinScoreBlkFree(unknown);

    // The two X are left out of both the count and the total, so A gets 2 / 2 = 1.0 and not 2 / 4.
    const uint8_t seq[] = {1, 21, 21, 1};
    double prob[28];
    Tovin_FillResidueProbability(seq, 4, prob);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(prob[i], i == 1 ? 1.0 : 0.0);
    // The array belongs to the caller and is released with free.
    double* std_prob = TOVIN_GetStandardAaProbabilities();
    double sum = 0;
    for (int i = 0; i < 28; ++i)
        sum += std_prob[i];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(std_prob[1], 78.05 / 1000.0, 1e-12);  // the weights sum to 1000
    free(std_prob);
}

// Every cell of each built-in matrix as the packed table gives it (U and O
// score as C and X, the gap letter nothing), filled again and in turn: a kept
// fill serves only its own matrix.
TEST(ScoreBlock, StandardMatricesFilledInTurnAreTheTables)
{
    for (const char* name : {"BLOSUM62", "PAM30", "BLOSUM62", "BLOSUM45", "BLOSUM50", "BLOSUM80",
                             "BLOSUM90", "PAM70", "PAM250", "IDENTITY", "PAM30"}) {
        SCOPED_TRACE(name);
        TovinScoreBlk* sbp = s_ProteinBlock(name);
        const VORNSM_PackedMatrix* table = VORNSM_GetStandardMatrix(name);
        ASSERT_NE(table, nullptr);
        // Sends codes 24 and 26 to the letters whose scores they share. Index 0 never reaches the
        // table, because the comparison below expects kScoreMin there.
        auto as = [](int code) { return code == 24 ? 3 : code == 26 ? 21 : code; };
        int** s = sbp->score_matrix->scores;
        for (int i = 0; i < sbp->alphabet_size; ++i)
            for (int j = 0; j < sbp->alphabet_size; ++j)
                ASSERT_EQ(s[i][j], i && j ? VORNSM_GetScore(table, as(i), as(j)) : kScoreMin)
                    << i << " " << j;
        TovinScoreBlkFree(sbp);
    }
}

TEST(ScoreBlock, NucleotideMatrixFromRewardAndPenalty)
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetNucleotide, 2);
    sbp->reward = 1;
    sbp->penalty = -3;
    ASSERT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
    int** s = sbp->score_matrix->scores;
    EXPECT_EQ(s[0][0], 1);
    EXPECT_EQ(s[3][3], 1);
    EXPECT_EQ(s[0][1], -3);
    EXPECT_EQ(s[0][4], -1);   // A R: round((-3 + 1) / 2)
    EXPECT_EQ(s[0][14], -2);  // A N: round(-8 / 4)
    // Y is C or T, and neither matches A, so the average of two mismatches stays at -3.
    EXPECT_EQ(s[0][5], -3);   // A Y
    EXPECT_EQ(s[15][0], kNuclGapScore);
    EXPECT_EQ(s[7][15], kNuclGapScore);
    EXPECT_EQ(sbp->loscore, -3);
    EXPECT_EQ(sbp->hiscore, 1);
    TovinScoreBlkFree(sbp);
}

// Matrix files in a private temporary directory.
class MatrixFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/tovin_matrix_XXXXXX";
        // mkdtemp writes the final name over the X letters, so the template has to be a writable
        // array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // The trailing slash lets a file name be appended directly, here and in Write.
        s_Dir = std::string(tmpl) + "/";
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the files recorded by Write go first. A file
        // made in some other way would keep the directory from being removed.
        for (const std::string& f : m_Files)
            unlink((s_Dir + f).c_str());
        rmdir(s_Dir.c_str());
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test reads it.
        std::ofstream(s_Dir + name) << text;
        m_Files.push_back(name);
    }
    // Loads a named file through the matrix fill and returns its status. With out given, the
    // caller receives the block and must free it whatever the status; otherwise the block is freed
    // here.
    int16_t Read(const std::string& name, bool protein, TovinScoreBlk** out = nullptr)
    {
        TovinScoreBlk* sbp = TovinScoreBlkNew(protein ? kTovinAlphabetProtein
                                                      : kTovinAlphabetNucleotide, 1);
        sbp->name = strdup(name.c_str());
        // Asks the fill to take the matrix from a file, which it finds through s_Path and the
        // block's name.
        sbp->read_in_matrix = true;
        int16_t status = Tovin_ScoreBlkMatrixFill(sbp, s_Path);
        if (out)
            *out = sbp;
        else
            TovinScoreBlkFree(sbp);
        return status;
    }
    // Passed as a plain function pointer, so it has to be static, and so does the directory it
    // reads. The text is a fresh copy on each call.
    static char* s_Path(const char*, Boolean) { return strdup(s_Dir.c_str()); }
    static std::string s_Dir;
    std::vector<std::string> m_Files;
};
std::string MatrixFiles::s_Dir;

TEST_F(MatrixFiles, ProteinFiles)
{
    // A half is rounded away from zero, 2.5 to 3 and -2.5 to -3. NA in either case means no score
    // and becomes kScoreMin.
    Write("GOOD", "# my matrix\n   A  R  X\nA 2.5 -2.5 NA\nR -2.5 7 0\nX na 0 -1\n");
    TovinScoreBlk* sbp = nullptr;
    ASSERT_EQ(Read("GOOD", true, &sbp), 0);
    int** s = sbp->score_matrix->scores;
    EXPECT_EQ(s[1][1], 3);
    EXPECT_EQ(s[1][16], -3);
    EXPECT_EQ(s[1][21], kScoreMin);
    EXPECT_EQ(s[26][16], s[21][16]);  // O follows X
    EXPECT_EQ(s[16][16], 7);
    // The comment is kept without its # but with the space after it.
    EXPECT_STREQ(static_cast<char*>(sbp->comment_list->payload), " my matrix");
    // The lowest score is -3 although some cells hold kScoreMin: cells without a score do not
    // widen the range.
    EXPECT_EQ(sbp->hiscore, 7);
    EXPECT_EQ(sbp->loscore, -3);
    TovinScoreBlkFree(sbp);

    std::string wide = " ";
    // A header of 33 columns.
    for (int i = 0; i < 33; ++i)
        wide += " A";
    std::string long_token(512, '1');
    // Each text breaks one rule: a score that is too large, a single column or row, more values
    // than columns, a value that is no number, too many columns, an overlong token, a last line
    // without its newline, and no matrix at all. Each is refused with 2, while a missing file
    // gives -1.
    struct { const char* name; std::string text; } bad[] = {
        {"BIG", "  A R\nA 40000 1\nR 1 1\n"},
        {"ONEHDR", "  A\nA 1\nR 1\n"},
        {"ONEROW", "  A R\nA 1 1\n"},
        {"MANYVALS", "  A R\nA 1 1 1\nR 1 1\n"},
        {"NOTNUM", "  A R\nA 1 x\nR 1 1\n"},
        {"WIDE", wide + "\nA 1\nR 1\n"},
        {"LONGTOK", "  A R\nA " + long_token + " 1\nR 1 1\n"},
        {"NONL", "  A R\nA 1 1\nR 1 1"},
        {"EMPTY", "# only a comment\n"},
    };
    for (auto& b : bad) {
        Write(b.name, b.text);
        EXPECT_EQ(Read(b.name, true), 2) << b.name;
    }
    EXPECT_EQ(Read("MISSING", true), -1);
}

TEST_F(MatrixFiles, NucleotideFiles)
{
    const std::string body = "   A  C  G  T\nA  1 -2 -2 -2\nC -2  1 -2 -2\nG -2 -2  1 -2\nT -2 -2 -2  1\n";
    // For nucleotides the comment line is not just text: it gives the base frequencies from which
    // the matrix's lambda is solved.
    Write("NUC", "# FREQS A 0.25 C 0.25 G 0.25 T 0.25\n" + body);
    TovinScoreBlk* sbp = nullptr;
    ASSERT_EQ(Read("NUC", false, &sbp), 0);
    // Independent: lambda solves 0.25 e^l + 0.75 e^{-2l} = 1; with x = e^l,
    // (x - 1)(x^2 - 3x - 3) = 0, so l = ln((3 + sqrt 21) / 2).  The bisection stops within 1e-5.
    EXPECT_NEAR(sbp->score_matrix->lambda, log((3 + sqrt(21.0)) / 2), 1e-5);
    EXPECT_EQ(sbp->score_matrix->scores[2][3], -2);
    EXPECT_EQ(sbp->score_matrix->scores[15][2], kNuclGapScore);
    TovinScoreBlkFree(sbp);

    // Three frequencies are refused even though they add up to 1; a base has to be named for each
    // of the four. The two cases after it have one matrix row, and a letter without its number.
    Write("NUC3", "# FREQS A 0.25 C 0.25 G 0.5\n" + body);
    EXPECT_EQ(Read("NUC3", false), 2);
    Write("NUCROWS", "# FREQS A 0.25 C 0.25 G 0.25 T 0.25\n   A  C  G  T\nA  1 -2 -2 -2\n");
    EXPECT_EQ(Read("NUCROWS", false), 2);
    Write("NUCFREQ", "# FREQS A 0.25 C\n" + body);
    EXPECT_EQ(Read("NUCFREQ", false), 2);
}

// The score distribution as the plain double loop over every pair of letters
// makes it, normalised the same way: letters of no weight are skipped by the
// engine and must leave the same bits.
TEST(KarlinUngapped, ScoreDistributionAsTheLoopOverEveryPair)
{
    const char* names[] = {"BLOSUM62", "PAM30"};
    // The standard composition, a query without several letters, and two
    // letters alone.
    const std::string queries[] = {"", "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEK",
                                   "WWWWC"};
    for (const char* name : names) {
        TovinScoreBlk* sbp = s_ProteinBlock(name);
        Tovin_ResFreq* std_freq = Tovin_ResFreqNew(sbp);
        Tovin_ResFreqStdComp(sbp, std_freq);
        for (const std::string& q : queries) {
            SCOPED_TRACE(std::string(name) + " " + q);
            Tovin_ResFreq* freq = Tovin_ResFreqNew(sbp);
            // The empty entry stands for the standard composition; the others are counted letter
            // by letter, so WWWWC gives W about 0.8 and C about 0.2.
            if (q.empty()) {
                Tovin_ResFreqStdComp(sbp, freq);
            } else {
                for (int i = 0; i < 28; ++i)
                    freq->prob[i] = 0.0;
                for (char c : q)
                    freq->prob[AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]] += 1.0 / q.size();
            }
            Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(sbp->loscore, sbp->hiscore);
            ASSERT_EQ(TOVIN_ComputeScoreProbabilities(sbp, sfp, freq, std_freq), 0);
            std::vector<double> want(sbp->hiscore - sbp->loscore + 1, 0.0);
            for (int i = 0; i < 28; ++i)
                for (int j = 0; j < 28; ++j) {
                    const int score = sbp->score_matrix->scores[i][j];
                    // Cells outside the block's score range, such as the kScoreMin of code 0, must
                    // not be used as an index and add nothing.
                    if (score >= sbp->loscore && score <= sbp->hiscore)
                        want[score - sbp->loscore] += freq->prob[i] * std_freq->prob[j];
                }
            double total = 0.0, mean = 0.0;
            for (double p : want)
                total += p;
            int low = INT_MAX, high = INT_MIN;
            for (int s = sbp->loscore; s <= sbp->hiscore; ++s)
                if (want[s - sbp->loscore] > 0.0) {
                    low = std::min(low, s);
                    high = s;
                }
            for (int s = low; s <= high; ++s) {
                // Each probability is divided before it enters the mean, in ascending order of
                // score. Another order could round differently, and the mean is compared exactly.
                want[s - sbp->loscore] /= total;
                mean += s * want[s - sbp->loscore];
            }
            EXPECT_EQ(sfp->observed_min, low);
            EXPECT_EQ(sfp->observed_max, high);
            EXPECT_EQ(sfp->mean_score, mean);
            // Goes over the full range, so scores outside the observed part are checked to be zero
            // as well.
            for (int s = sbp->loscore; s <= sbp->hiscore; ++s)
                EXPECT_EQ(sfp->prob[s], want[s - sbp->loscore]) << "score " << s;
            Tovin_ScoreFreqFree(sfp);
            Tovin_ResFreqFree(freq);
        }
        Tovin_ResFreqFree(std_freq);
        TovinScoreBlkFree(sbp);
    }
}

// The ideal block kept from one score block serves another only where the
// matrix is the same: one changed score gives the block of its own
// distribution, and changing it back gives the first block again.
TEST(KarlinUngapped, IdealBlockKeptForTheSameMatrixOnly)
{
    const int a = AMINOACID_TO_VORNSTDAA[static_cast<int>('A')];
    const int w = AMINOACID_TO_VORNSTDAA[static_cast<int>('W')];
    TovinScoreBlk* plain = s_ProteinBlock("BLOSUM62");
    ASSERT_EQ(Tovin_ScoreBlkKbpIdealCalc(plain), 0);
    // A copy of the values, to be compared after other blocks have been calculated.
    const Tovin_KarlinBlk first = *plain->karlin_ideal;
    TovinScoreBlk* changed = s_ProteinBlock("BLOSUM62");
    const int was = changed->score_matrix->scores[a][w];
    // Both cells are changed to keep the matrix symmetric. In BLOSUM62 this pair goes from -3 to
    // -1, which is still inside the block's lowest and highest scores, so those need no update.
    changed->score_matrix->scores[a][w] = changed->score_matrix->scores[w][a] = was + 2;
    ASSERT_EQ(Tovin_ScoreBlkKbpIdealCalc(changed), 0);
    // Copied, since the same block is calculated again further down.
    const Tovin_KarlinBlk second = *changed->karlin_ideal;
    // The changed matrix's block made from its distribution directly.
    Tovin_ResFreq* std_freq = Tovin_ResFreqNew(changed);
    Tovin_ResFreqStdComp(changed, std_freq);
    Tovin_ScoreFreq* sfp = Tovin_ScoreFreqNew(changed->loscore, changed->hiscore);
    TOVIN_ComputeScoreProbabilities(changed, sfp, std_freq, std_freq);
    Tovin_KarlinBlk direct = {};
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&direct, sfp), 0);
    EXPECT_EQ(second.lambda, direct.lambda);
    EXPECT_EQ(second.k, direct.k);
    EXPECT_EQ(second.h, direct.h);
    // Shows that the changed score really matters; without a difference, a block wrongly reused
    // would go unnoticed.
    EXPECT_NE(second.lambda, first.lambda);
    EXPECT_NE(second.k, first.k);
    // With the old score back, the results must equal the first ones exactly, although another
    // matrix was handled in between.
    changed->score_matrix->scores[a][w] = changed->score_matrix->scores[w][a] = was;
    ASSERT_EQ(Tovin_ScoreBlkKbpIdealCalc(changed), 0);
    EXPECT_EQ(changed->karlin_ideal->lambda, first.lambda);
    EXPECT_EQ(changed->karlin_ideal->k, first.k);
    EXPECT_EQ(changed->karlin_ideal->log_k, first.log_k);
    EXPECT_EQ(changed->karlin_ideal->h, first.h);
    Tovin_ScoreFreqFree(sfp);
    Tovin_ResFreqFree(std_freq);
    TovinScoreBlkFree(changed);
    TovinScoreBlkFree(plain);
}

TEST(KarlinUngapped, PerContextBlocks)
{
    // Context 0 an ordinary protein, context 1 all X.
    const char* q = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ";
    // A zero byte stands before, between and after the contexts.
    std::vector<uint8_t> buf;
    buf.push_back(0);
    for (const char* p = q; *p; ++p)
        buf.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(*p)]);
    buf.push_back(0);
    // The leading zero is not counted, as the calculation is given buf.data() + 1. After 66
    // letters the buffer holds 68 bytes, so the second context starts at offset 67: 66 letters and
    // one separator.
    const int off1 = static_cast<int>(buf.size()) - 1;
    for (int i = 0; i < 10; ++i)
        buf.push_back(21);
    buf.push_back(0);
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, 2);
    qi->context_array[0].query_offset = 0;
    qi->context_array[0].context_length = static_cast<int>(strlen(q));
    qi->context_array[1].query_offset = off1;
    qi->context_array[1].context_length = 10;
    TovinScoreBlk* sbp = s_ProteinBlock("BLOSUM62", 2);
    // With X declared ambiguous, the second context has no letter left to count and cannot have a
    // distribution.
    TOVIN_ScoreSetAmbigRes(sbp, 'X');
    Tovin_Message* msgs = nullptr;
    // The call succeeds as long as a context is usable. The failed one is marked invalid, has no
    // block and leaves one warning with its index.
    ASSERT_EQ(Tovin_ScoreBlkKbpUngappedCalc(eProgRpsTovin, sbp, buf.data() + 1, qi, &msgs), 0);
    EXPECT_TRUE(qi->context_array[0].is_valid);
    EXPECT_FALSE(qi->context_array[1].is_valid);
    ASSERT_NE(msgs, nullptr);
    EXPECT_EQ(msgs->context_index, 1);
    EXPECT_EQ(msgs->level, eSeverityWarning);
    EXPECT_STREQ(msgs->text, kTovinErrMsg_CantCalculateUngappedKAParams);
    EXPECT_EQ(msgs->next_message, nullptr);
    // The ungapped blocks are the same array as the standard ones, not a second set.
    EXPECT_EQ(sbp->karlin_ungapped, sbp->karlin_std);
    EXPECT_GT(sbp->karlin_std[0]->lambda, 0.2);
    EXPECT_LT(sbp->karlin_std[0]->lambda, 0.45);
    EXPECT_EQ(sbp->karlin_std[1], nullptr);
    EXPECT_EQ(TovinScoreBlkCheck(sbp), 0);
    Tovin_MessageFree(msgs);
    TovinScoreBlkFree(sbp);
    TovinQueryInfoFree(qi);
}

// A context's distribution comes from its composition over the letters
// it counts: ambiguous residues and bytes outside the alphabet count for
// nothing, in every context of the batch.
TEST(KarlinUngapped, QueryCompositionCountsOnlyTheAlphabetsPlainLetters)
{
    const std::string queries[] = {"MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEK",
                                   "WWXWWCXXC", "ACDEFGHIKLMNPQRSTVWYBZUO*"};
    std::vector<uint8_t> buf(1, 0);
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, 3);
    for (int c = 0; c < 3; ++c) {
        // The offset counts from the byte after the leading zero, which is where the calculation's
        // pointer starts.
        qi->context_array[c].query_offset = static_cast<int>(buf.size()) - 1;
        // The length takes in the two bytes added after the letters, so both are really offered to
        // the count.
        qi->context_array[c].context_length = static_cast<int>(queries[c].size()) + 2;
        for (char ch : queries[c])
            buf.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(ch)]);
        buf.push_back(200);  // past every letter
        buf.push_back(28);
        buf.push_back(0);
    }
    TovinScoreBlk* sbp = s_ProteinBlock("BLOSUM62", 3);
    TOVIN_ScoreSetAmbigRes(sbp, 'X');
    // Only the distributions are compared here, so K need not be worked out.
    sbp->ungapped_k_deferred = true;
    Tovin_Message* msgs = nullptr;
    ASSERT_EQ(Tovin_ScoreBlkKbpUngappedCalc(eProgRpsTovin, sbp, buf.data() + 1, qi, &msgs), 0);
    Tovin_MessageFree(msgs);
    Tovin_ResFreq* std_freq = Tovin_ResFreqNew(sbp);
    Tovin_ResFreqStdComp(sbp, std_freq);
    const uint8_t x = AMINOACID_TO_VORNSTDAA[static_cast<int>('X')];
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(queries[c]);
        std::vector<int> counts(28, 0);
        int total = 0;
        for (char ch : queries[c]) {
            const uint8_t letter = AMINOACID_TO_VORNSTDAA[static_cast<int>(ch)];
            // Only X was declared ambiguous, so B, Z, U, O and the stop sign still count.
            // WWXWWCXXC leaves six letters, W with 4/6 and C with 2/6.
            if (letter != x) {
                ++counts[letter];
                ++total;
            }
        }
        Tovin_ResFreq* freq = Tovin_ResFreqNew(sbp);
        for (int i = 0; i < 28; ++i)
            freq->prob[i] = double(counts[i]) / total;
        Tovin_ScoreFreq* want = Tovin_ScoreFreqNew(sbp->loscore, sbp->hiscore);
        ASSERT_EQ(TOVIN_ComputeScoreProbabilities(sbp, want, freq, std_freq), 0);
        const Tovin_ScoreFreq* got = sbp->score_freqs[c];
        ASSERT_NE(got, nullptr);
        // Exact, as both distributions should come from the same counts by the same steps.
        EXPECT_EQ(got->mean_score, want->mean_score);
        for (int s = sbp->loscore; s <= sbp->hiscore; ++s)
            EXPECT_EQ(got->prob[s], want->prob[s]) << "score " << s;
        Tovin_ScoreFreqFree(want);
        Tovin_ResFreqFree(freq);
    }
    Tovin_ResFreqFree(std_freq);
    TovinScoreBlkFree(sbp);
    TovinQueryInfoFree(qi);
}

// The block's ungapped statistics made from one query context.
static void s_MakeUngapped(TovinScoreBlk* sbp, const std::string& query)
{
    // Lays the query out as one context between zero bytes, with its offset counted from the first
    // letter. Calling this again on the same block makes its statistics anew from another query.
    std::vector<uint8_t> buf(1, 0);
    for (char c : query)
        buf.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]);
    buf.push_back(0);
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, 1);
    qi->context_array[0].context_length = static_cast<int>(query.size());
    Tovin_Message* msgs = nullptr;
    EXPECT_EQ(Tovin_ScoreBlkKbpUngappedCalc(eProgRpsTovin, sbp, buf.data() + 1, qi, &msgs), 0);
    Tovin_MessageFree(msgs);
    TovinQueryInfoFree(qi);
}

// The ungapped blocks of one query context under `matrix`, with its K
// deferred or made at once.
static TovinScoreBlk* s_QueryBlock(const char* matrix, const std::string& query, bool deferred)
{
    TovinScoreBlk* sbp = s_ProteinBlock(matrix);
    // The flag has to be set before the statistics are made, because that is when K is either
    // computed or left out.
    sbp->ungapped_k_deferred = deferred;
    s_MakeUngapped(sbp, query);
    return sbp;
}

// The gap trigger made from part of the K series is the one the whole
// series gives, for offsets that put the value on, just beside, near and
// far from every integer, where the bounds must not decide too early (the
// near ones are decided by the sharper bound of the tilted sums).
TEST(KarlinUngapped, GapTriggerAsTheWholeSeriesGivesIt)
{
    std::mt19937 rng(7);
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    std::vector<std::string> queries = {"MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEK",
                                        std::string(40, 'L') + "KKKKEEEEWC"};
    // Random queries of three lengths, whose compositions scatter less as they get longer.
    for (int length : {30, 120, 600}) {
        std::string q;
        for (int i = 0; i < length; ++i)
            q += letters[rng() % letters.size()];
        queries.push_back(q);
    }
    int early = 0, cases = 0;
    for (const char* matrix : {"BLOSUM62", "BLOSUM45", "PAM30"}) {
        for (const std::string& q : queries) {
            SCOPED_TRACE(std::string(matrix) + " " + q);
            TovinScoreBlk* sbp = s_QueryBlock(matrix, q, false);
            // K is made at once in this block, as the expected triggers need it.
            const Tovin_KarlinBlk kbp = *sbp->karlin_std[0];
            ASSERT_GT(kbp.k, 0.0);
            for (int m = 1; m <= 120; m += 7) {
                // The offset at which (offset + ln K) / lambda is exactly m. A delta then moves
                // that quotient to m + delta: -0.3 truncates to m - 1 and 0.3 to m. At the
                // smallest deltas the rounding of the arithmetic decides, and both ways have to
                // round alike.
                const double exact = m * kbp.lambda - kbp.log_k;
                for (double delta : {-0.3, -0.1, -0.03, -0.01, -1e-3, -1e-6, -1e-12, 0.0, 1e-12,
                                     1e-6, 1e-3, 0.01, 0.03, 0.1, 0.3}) {
                    const double offset = exact + delta * kbp.lambda;
                    const int64_t want =
                        static_cast<int64_t>((offset + kbp.log_k) / kbp.lambda);
                    int64_t got = -1;
                    // The call is given the distribution, lambda and H but not K, so it has to get
                    // what it needs of K from the series.
                    ASSERT_EQ(Tovin_KarlinGapTrigger(sbp->score_freqs[0], kbp.lambda, kbp.h,
                                                     offset, &got),
                              0);
                    EXPECT_EQ(got, want) << "offset " << offset;
                    ++cases;
                    // Counts the offsets farthest from an integer, the two deltas of 0.3 out of
                    // fifteen.
                    early += std::fabs(delta) >= 0.3;
                }
            }
            TovinScoreBlkFree(sbp);
        }
    }
    EXPECT_GT(cases, early);
}

// The same over random distributions of many shapes: wide and narrow
// ranges, more weight below zero than above and the reverse, means near
// zero and far below, scores on a lattice of span 2 or 3, and zeros inside
// the range; the offsets put the value on, beside and between the integers.
TEST(KarlinUngapped, GapTriggerOfRandomDistributionsAsTheWholeSeriesGivesIt)
{
    std::mt19937 rng(11);
    int cases = 0;
    for (int round = 0; round < 60; ++round) {
        // Of each five rounds, three have step 1, one has step 2 and one step 3.
        const int span = round % 5 == 3 ? 2 : round % 5 == 4 ? 3 : 1;
        // The lowest score is between -2 and -10 and the highest between 2 and 17, before
        // multiplying by the step.
        const int lo = -static_cast<int>(2 + rng() % 9), hi = static_cast<int>(2 + rng() % 16);
        std::map<int, double> p;
        double total = 0.0;
        for (int s = lo; s <= hi; ++s) {
            if (s != lo && s != hi && rng() % 4 == 0)
                continue;  // a gap in the range
            // Falling with the score, so that the mean is mostly below zero;
            // the slowest falls make series of a hundred terms.
            const double w =
                std::exp(-(0.1 + 0.05 * (round % 9)) * s) * (0.2 + (rng() % 1000) / 1000.0);
            p[s * span] = w;
            total += w;
        }
        for (auto& kv : p)
            kv.second /= total;
        Tovin_ScoreFreq* sfp = s_Dist(p);
        SCOPED_TRACE("round " + std::to_string(round));
        Tovin_KarlinBlk kbp{};
        // Rounds with a mean of zero or above, or whose K series gives up, have no trigger to
        // compare. The distribution is still freed before moving on.
        if (sfp->mean_score >= 0.0 || Tovin_KarlinBlkUngappedCalc(&kbp, sfp) != 0) {
            Tovin_ScoreFreqFree(sfp);
            continue;
        }
        // Nine values of m, from 1 to 89, with eight deltas make 72 cases a round.
        for (int m = 1; m <= 90; m += 11) {
            const double exact = m * kbp.lambda - kbp.log_k;
            for (double delta : {-0.2, -1e-3, -1e-9, 0.0, 1e-9, 1e-3, 0.2, 0.5}) {
                const double offset = exact + delta * kbp.lambda;
                int64_t got = -1;
                ASSERT_EQ(Tovin_KarlinGapTrigger(sfp, kbp.lambda, kbp.h, offset, &got), 0);
                EXPECT_EQ(got, static_cast<int64_t>((offset + kbp.log_k) / kbp.lambda))
                    << "offset " << offset;
                ++cases;
            }
        }
        Tovin_ScoreFreqFree(sfp);
    }
    // Demands more than 40 rounds' worth of cases, so the test cannot pass by skipping most of the
    // 60.
    EXPECT_GT(cases, 40 * 9 * 8);
}

// Triggers made before are those of the same distribution, lambda, H and
// offset only: distributions a little apart, asked in turn, keep their own.
TEST(KarlinUngapped, GapTriggersOfNearDistributionsAreTheirOwn)
{
    std::map<int, double> p = {{-4, 0.05}, {-3, 0.1}, {-2, 0.2}, {-1, 0.3}, {0, 0.15},
                               {1, 0.1},   {2, 0.05}, {3, 0.03}, {5, 0.015}, {8, 0.005}};
    std::map<int, double> q = p;
    // Moves 0.01 from score -1 to score 8. The sum stays 1 and the mean goes from -0.795 to
    // -0.705, so both distributions have a lambda.
    q[-1] -= 0.01;
    q[8] += 0.01;
    Tovin_ScoreFreq* a = s_Dist(p);
    Tovin_ScoreFreq* b = s_Dist(q);
    Tovin_KarlinBlk ka{}, kb{};
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&ka, a), 0);
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&kb, b), 0);
    int differ = 0;
    // The later rounds ask for the same triggers again, when remembered answers may be used.
    for (int round = 0; round < 3; ++round) {
        // Two offsets a thousandth apart check that a near offset is not taken for the same one.
        for (double offset : {5.0, 15.25, 15.25 + 1e-3, 30.0}) {
            for (auto [sfp, kbp] : {std::make_pair(a, &ka), std::make_pair(b, &kb)}) {
                int64_t got = -1;
                ASSERT_EQ(Tovin_KarlinGapTrigger(sfp, kbp->lambda, kbp->h, offset, &got), 0);
                EXPECT_EQ(got, static_cast<int64_t>((offset + kbp->log_k) / kbp->lambda))
                    << round << " " << offset;
            }
            int64_t ta = 0, tb = 0;
            Tovin_KarlinGapTrigger(a, ka.lambda, ka.h, offset, &ta);
            Tovin_KarlinGapTrigger(b, kb.lambda, kb.h, offset, &tb);
            differ += ta != tb;
        }
    }
    // At least one offset must give the two distributions different triggers; otherwise mixing
    // them up could not be seen.
    EXPECT_GT(differ, 0);
    Tovin_ScoreFreqFree(a);
    Tovin_ScoreFreqFree(b);
}

// A block's gap triggers, kept for the searches of further profile volumes,
// are those the K series gives for the offset asked, and follow the block
// when its frequencies are made again from another query.
TEST(KarlinUngapped, KeptGapTriggersFollowTheBlock)
{
    const std::string first = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEK";
    const std::string second = std::string(40, 'W') + "CCCCHHHHMMMMYYYY";
    TovinScoreBlk* sbp = s_QueryBlock("BLOSUM62", first, true);
    // Works the trigger out from the block's present distribution. The block is looked up on each
    // call, because it is made again later in the test.
    auto fresh = [&](double offset) {
        const Tovin_KarlinBlk& kbp = *sbp->karlin_std[0];
        int64_t t = -1;
        EXPECT_EQ(Tovin_KarlinGapTrigger(sbp->score_freqs[0], kbp.lambda, kbp.h, offset, &t), 0);
        return t;
    };
    // Asks the block itself, which may answer from what it has kept.
    auto kept = [&](double offset) {
        int64_t t = -1;
        EXPECT_EQ(Tovin_ScoreBlkGapTrigger(sbp, 0, offset, &t), 0);
        return t;
    };
    // 22 and 40 bits in natural units, multiplied by ln 2: about 15.25 and 27.73.
    const double low = 22 * 0.6931471805599453, high = 40 * 0.6931471805599453;
    const int64_t first_low = fresh(low);
    // The two offsets must lead to different triggers, or an answer kept for one and given for the
    // other would pass.
    ASSERT_NE(first_low, fresh(high));
    // The second round asks again for offsets the block has already answered, now after the other
    // offset came in between.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(first_low, kept(low)) << round;
        EXPECT_EQ(fresh(high), kept(high)) << round;
    }
    int64_t unused = 0;
    EXPECT_NE(Tovin_ScoreBlkGapTrigger(sbp, 1, low, &unused), 0);  // no such context

    s_MakeUngapped(sbp, second);
    // Confirms that the new query changes the trigger, so an old kept value would be caught by the
    // next check.
    ASSERT_NE(first_low, fresh(low));
    EXPECT_EQ(fresh(low), kept(low));
    TovinScoreBlkFree(sbp);
}

// A deferred K is left NaN beside the same lambda and H, and the block's
// kept distribution makes the K the search would have made at once.
TEST(KarlinUngapped, DeferredKIsMadeFromTheKeptDistribution)
{
    const std::string q = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ";
    TovinScoreBlk* now = s_QueryBlock("BLOSUM62", q, false);
    TovinScoreBlk* later = s_QueryBlock("BLOSUM62", q, true);
    const Tovin_KarlinBlk& a = *now->karlin_std[0];
    // A copy, so completing K below leaves the deferred block untouched, while a still refers to
    // the other block and needs it alive.
    Tovin_KarlinBlk b = *later->karlin_std[0];
    EXPECT_TRUE(std::isnan(b.k));
    EXPECT_TRUE(std::isnan(b.log_k));
    EXPECT_TRUE(std::isnan(later->karlin_psi[0]->k));
    EXPECT_EQ(b.lambda, a.lambda);
    EXPECT_EQ(b.h, a.h);
    // The distribution kept in the block is enough to make K later, without the query.
    ASSERT_EQ(Tovin_KarlinBlkUngappedCalc(&b, later->score_freqs[0]), 0);
    EXPECT_EQ(b.k, a.k);
    EXPECT_EQ(b.log_k, a.log_k);
    EXPECT_EQ(b.lambda, a.lambda);
    // The ideal block is made in full either way.
    EXPECT_EQ(later->karlin_ideal->k, now->karlin_ideal->k);
    TovinScoreBlkFree(now);
    TovinScoreBlkFree(later);
}

// A 20-letter matrix whose common pairs score 1 to 3 and whose W row falls
// evenly from -1 to `low`: lambda exists, but the K series would convolve
// ranges of thousands for a hundred steps.
static std::string s_WideMatrix(int low)
{
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    std::string text = " ";
    for (char c : letters)
        text += std::string(" ") + c;
    text += "\n";
    for (size_t i = 0; i < letters.size(); ++i) {
        text += letters[i];
        for (size_t j = 0; j < letters.size(); ++j) {
            int s = 1 + static_cast<int>((i + j) % 3);
            // In the W row and column the score falls with the position of the other letter. With
            // low at -3500 it is -1 against A, at position 0, and -1 - 3499 * 19 / 19 = -3500
            // against V, at position 19. The product is taken before the division, so the steps
            // stay even. Other pairs score 1 to 3.
            if (letters[i] == 'W' || letters[j] == 'W') {
                const size_t other = letters[i] == 'W' ? j : i;
                s = (letters[i] == letters[j]) ? low : -1 - (-low - 1) * static_cast<int>(other) / 19;
            }
            text += " " + std::to_string(s);
        }
        text += "\n";
    }
    return text;
}

TEST_F(MatrixFiles, WideScoreRangesFinishQuickly)
{
    // The rare W W pair keeps the mean negative while the common pairs score
    // positive; the same bytes are in the matrix-file fuzz corpus.
    Write("THREE", " A L W\nA 3 -2 1\nL 1 2 -1\nW -1 1 -1771\n");
    Write("WIDE3500", s_WideMatrix(-3500));
    Write("WIDE7000", s_WideMatrix(-7000));
    Write("WIDE14000", s_WideMatrix(-14000));
    // Each query ends in a single W, so the very low scores are rare but still part of the
    // distribution. computed tells whether the series for K is expected to end.
    struct { const char* name; const char* query; bool computed; } cases[] = {
        {"THREE", "ALALALALALALALALALALALALALALALALALALALALALALALALAW", true},
        {"WIDE3500", "ARNDCQEGHILKMFPSTYVARNDCQEGHILKMFPSTYVARNDCQEGHILKMFPSTYVW", false},
        {"WIDE7000", "ARNDCQEGHILKMFPSTYVARNDCQEGHILKMFPSTYVARNDCQEGHILKMFPSTYVW", false},
        {"WIDE14000", "ARNDCQEGHILKMFPSTYVARNDCQEGHILKMFPSTYVARNDCQEGHILKMFPSTYVW", false},
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
    const double limit = 10.0;  // sanitizer builds run the same work several times slower
#else
    // The limit for optimised builds without a sanitizer, in seconds.
    const double limit = 1.0;
#endif
    for (auto& c : cases) {
        TovinScoreBlk* sbp = nullptr;
        ASSERT_EQ(Read(c.name, true, &sbp), 0) << c.name;
        std::vector<uint8_t> buf(1, 0);
        for (const char* p = c.query; *p; ++p)
            buf.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(*p)]);
        buf.push_back(0);
        TovinQueryInfo* qi = TovinQueryInfoNew(eProgTovinp, 1);
        qi->context_array[0].context_length = static_cast<int>(strlen(c.query));
        Tovin_Message* msgs = nullptr;
        // Only the statistics are timed; reading the file and laying out the query are done
        // before.
        const auto start = std::chrono::steady_clock::now();
        const int16_t status = Tovin_ScoreBlkKbpUngappedCalc(eProgTovinp, sbp, buf.data() + 1, qi,
                                                             &msgs);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, limit) << c.name;
        if (c.computed) {
            EXPECT_EQ(status, 0) << c.name;
            EXPECT_TRUE(qi->context_array[0].is_valid);
            EXPECT_EQ(msgs, nullptr);
            EXPECT_GT(sbp->karlin_std[0]->k, 0.0);
            EXPECT_GT(sbp->karlin_ideal->k, 0.0);
        } else {
            // The series gives up: the failure values, and the context is dropped with the warning.
            EXPECT_EQ(status, 1) << c.name;
            // The ideal block fails along with the context's own, since it is made from the same
            // wide matrix.
            EXPECT_EQ(sbp->karlin_ideal->lambda, -1.0);
            EXPECT_EQ(sbp->karlin_ideal->k, -1.0);
            EXPECT_EQ(sbp->karlin_ideal->h, -1.0);
            EXPECT_TRUE(std::isinf(sbp->karlin_ideal->log_k));
            EXPECT_FALSE(qi->context_array[0].is_valid);
            EXPECT_EQ(sbp->karlin_std[0], nullptr);
            ASSERT_NE(msgs, nullptr);
            EXPECT_EQ(msgs->level, eSeverityWarning);
            EXPECT_STREQ(msgs->text, kTovinErrMsg_CantCalculateUngappedKAParams);
        }
        Tovin_MessageFree(msgs);
        TovinQueryInfoFree(qi);
        TovinScoreBlkFree(sbp);
    }
}

static std::vector<std::string> s_Texts(const Tovin_Message* m)
{
    // Copies the texts in chain order, so they stay usable after the messages are freed. A null
    // chain gives an empty list.
    std::vector<std::string> v;
    for (; m; m = m->next_message)
        v.push_back(m->text);
    return v;
}

TEST(GappedTables, ProteinLookupsAndMessages)
{
    // The second row gives the name in lower case, which the lookup has to accept.
    struct { const char* m; int open, ext; double lambda, k, h; } rows[] = {
        {"BLOSUM62", 11, 1, 0.267, 0.041, 0.14}, {"blosum62", 9, 2, 0.279, 0.058, 0.19},
        {"BLOSUM62", 6, 2, 0.201, 0.012, 0.061}, {"BLOSUM80", 10, 1, 0.299, 0.071, 0.27},
        {"PAM30", 9, 1, 0.294, 0.11, 0.61}, {"BLOSUM45", 14, 2, 0.195, 0.032, 0.1},
        {"PAM250", 14, 2, 0.182, 0.024, 0.073}, {"IDENTITY", 15, 2, 0.2835, 0.255, 1.49},
    };
    for (auto& r : rows) {
        Tovin_KarlinBlk kbp = {};
        ASSERT_EQ(Tovin_KarlinBlkGappedCalc(&kbp, r.open, r.ext, r.m, nullptr), 0) << r.m;
        EXPECT_EQ(kbp.lambda, r.lambda);
        EXPECT_EQ(kbp.k, r.k);
        EXPECT_EQ(kbp.h, r.h);
        EXPECT_DOUBLE_EQ(kbp.log_k, log(r.k));
    }
    // With the last argument true IDENTITY is not found, and with false it is. The status tells
    // the failures apart: 1 for an unknown matrix, 2 for unknown gap costs, -1 for no name. A null
    // block is fine here and only asks whether the row exists.
    EXPECT_EQ(Tovin_KarlinBlkGappedLoadFromTables(nullptr, 15, 2, "IDENTITY", true), 1);
    EXPECT_EQ(Tovin_KarlinBlkGappedLoadFromTables(nullptr, 15, 2, "IDENTITY", false), 0);
    EXPECT_EQ(Tovin_KarlinBlkGappedLoadFromTables(nullptr, 11, 1, nullptr, false), -1);
    // A pair the table has no row for is refused.
    EXPECT_EQ(Tovin_KarlinBlkGappedLoadFromTables(nullptr, 9, 2, "BLOSUM80", false), 2);

    Tovin_Message* msgs = nullptr;
    // Filled with known values to show that a refused lookup does not write lambda.
    Tovin_KarlinBlk untouched = {1, 2, 3, 4, 5};
    EXPECT_EQ(Tovin_KarlinBlkGappedCalc(&untouched, 11, 3, "BLOSUM62", &msgs), 2);
    EXPECT_EQ(untouched.lambda, 1);
    std::vector<std::string> t = s_Texts(msgs);
    // One refusal and then one message for each of the twelve rows of BLOSUM62, in table order.
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(t[0], "Gap existence and extension values of 11 and 3 not supported for BLOSUM62");
    EXPECT_EQ(t[1], "Gap existence and extension values of 32767 and 32767 are supported");
    EXPECT_EQ(t[10], "Gap existence and extension values of 11 and 1 are supported");
    // The counts are taken over the whole chain, so it has to be emptied before the next failing
    // call.
    msgs = Tovin_MessageFree(msgs);

    EXPECT_EQ(Tovin_KarlinBlkGappedCalc(nullptr, 11, 1, "BLOSUM100", &msgs), 1);
    t = s_Texts(msgs);
    // The refusal followed by the nine matrices.
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0], "BLOSUM100 is not a supported matrix");
    EXPECT_EQ(t[1], "BLOSUM80 is a supported matrix");
    EXPECT_EQ(t[9], "IDENTITY is a supported matrix");
    EXPECT_EQ(msgs->level, eSeverityError);
    msgs = Tovin_MessageFree(msgs);

    // With true as the second argument the list leaves out IDENTITY. The text is the caller's to
    // free.
    char* text = TOVIN_PrintMatrixMessage("FOO", true);
    EXPECT_EQ(std::string(text), "FOO is not a supported matrix, supported matrices are:\n"
              "BLOSUM80 \nBLOSUM62 \nBLOSUM50 \nBLOSUM45 \nPAM250 \nBLOSUM90 \nPAM30 \nPAM70 \n");
    free(text);
    text = TOVIN_PrintAllowedValues("PAM30", 3, 3);
    EXPECT_EQ(std::string(text), "Gap existence and extension values of 3 and 3 not supported "
              "for PAM30\nsupported values are:\n32767, 32767\n9, 1\n");
    free(text);

    int32_t open = 0, ext = 0;
    EXPECT_EQ(TOVIN_GetProteinGapExistenceExtendParams("BLOSUM45", &open, &ext), 0);
    // Checks both numbers at once: 14 * 100 + 2.
    EXPECT_EQ(open * 100 + ext, 1402);
    EXPECT_EQ(TOVIN_GetProteinGapExistenceExtendParams("nothing", &open, &ext), -1);
}

TEST(GappedTables, LongMatrixNamesAreNeverCut)
{
    // The name is the user's: the texts grow to hold it whole.
    std::string name(3000, 'Q');
    char* text = TOVIN_PrintMatrixMessage(name.c_str(), false);
    EXPECT_NE(std::string(text).find(name + " is not a supported matrix"), std::string::npos);
    // The end of the list must be there too, so the long name has not pushed the rest of the text
    // out.
    EXPECT_NE(std::string(text).find("IDENTITY \n"), std::string::npos);
    free(text);
    text = TOVIN_PrintAllowedValues(name.c_str(), 11, 3);
    EXPECT_NE(std::string(text).find("supported for " + name + "\n"), std::string::npos);
    free(text);
    Tovin_Message* msgs = nullptr;
    EXPECT_EQ(Tovin_KarlinBlkGappedCalc(nullptr, 11, 1, name.c_str(), &msgs), 1);
    EXPECT_EQ(std::string(msgs->text), name + " is not a supported matrix");
    Tovin_MessageFree(msgs);
}

TEST(GappedTables, AlphaBetaAndGumbel)
{
    // Marks that no table row here has, so values left unset are noticed.
    double alpha = -7, beta = -7;
    TOVIN_GetAlphaBeta("BLOSUM62", &alpha, &beta, true, 11, 1, nullptr);
    EXPECT_EQ(alpha, 1.9);
    EXPECT_EQ(beta, -30);
    TOVIN_GetAlphaBeta("BLOSUM62", &alpha, &beta, true, 0, 0, nullptr);  // default row
    EXPECT_EQ(alpha, 1.9);
    TOVIN_GetAlphaBeta("PAM30", &alpha, &beta, true, 9, 1, nullptr);
    EXPECT_EQ(alpha, 0.48);
    EXPECT_EQ(beta, -6);
    TOVIN_GetAlphaBeta("PAM30", &alpha, &beta, true, 3, 3, nullptr);  // no row: unchanged
    EXPECT_EQ(alpha, 0.48);
    // With gapping off the costs play no part, and the matrix's ungapped values come back.
    TOVIN_GetAlphaBeta("BLOSUM62", &alpha, &beta, false, 11, 1, nullptr);
    EXPECT_EQ(alpha, 0.7916);
    EXPECT_EQ(beta, -3.2);
    Tovin_KarlinBlk kbp = {0.3, 0.1, log(0.1), 0.6, 0};
    // An unknown matrix without gaps falls back to the block given: alpha is lambda / H = 0.3 /
    // 0.6 = 0.5, and beta is 0.
    TOVIN_GetAlphaBeta("FOO", &alpha, &beta, false, 11, 1, &kbp);
    EXPECT_DOUBLE_EQ(alpha, 0.5);
    EXPECT_EQ(beta, 0);

    Tovin_GumbelBlk g = {};
    ASSERT_EQ(Tovin_GumbelBlkCalc(&g, 11, 1, "BLOSUM62", nullptr), 0);
    EXPECT_TRUE(g.is_filled);
    EXPECT_EQ(g.lambda, 0.267);
    EXPECT_EQ(g.c_constant, 0.66972);
    // Opening and extension together, 11 + 1. The three intercepts below are each twice this sum
    // times the ungapped value less the gapped one.
    EXPECT_EQ(g.gap_cost_sum, 12);
    EXPECT_NEAR(g.b_intercept, 2 * 12 * (0.7916 - 1.9), 1e-12);         // -26.6016
    EXPECT_NEAR(g.beta_intercept, 2 * 12 * (4.96466 - 42.6028), 1e-10);  // -903.32016
    EXPECT_NEAR(g.tau_intercept, 2 * 12 * (4.96466 - 43.6362), 1e-10);   // -928.11696
    Tovin_Message* msgs = nullptr;
    EXPECT_EQ(Tovin_GumbelBlkCalc(&g, 1, 1, "PAM70", &msgs), 2);
    // The refusal and the two rows of PAM70.
    EXPECT_EQ(s_Texts(msgs).size(), 3u);
    Tovin_MessageFree(msgs);
}

TEST(GappedTables, Nucleotide)
{
    Tovin_KarlinBlk ungapped = {1.37, 0.71, log(0.71), 1.31, 0};
    Tovin_KarlinBlk kbp = {};
    // Starts as true, so the first call has to clear it.
    Boolean round_down = true;
    ASSERT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, 2, 1, 1, -2, &ungapped, &round_down, nullptr), 0);
    EXPECT_EQ(kbp.lambda, 1.29);
    EXPECT_EQ(kbp.k, 0.49);
    EXPECT_FALSE(round_down);
    // Zero for both costs selects a row of its own and does not mean that gaps are free.
    ASSERT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, 0, 0, 1, -2, &ungapped, &round_down, nullptr), 0);
    EXPECT_EQ(kbp.lambda, 1.28);
    // 2/-4 reduces to 1/-2: costs doubled, lambda halved.
    ASSERT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, 4, 4, 2, -4, &ungapped, &round_down, nullptr), 0);
    // Costs 4/4 become 2/2, whose row holds 1.33. Halving that for the doubled scores gives 0.665,
    // while K does not depend on the scale and stays at 0.62.
    EXPECT_DOUBLE_EQ(kbp.lambda, 1.33 / 2);
    EXPECT_EQ(kbp.k, 0.62);
    // 2/-3: 1/1 lies below the most lenient 6/4; 7/5 above it gives the ungapped block.
    Tovin_Message* msgs = nullptr;
    EXPECT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, 1, 1, 2, -3, &ungapped, &round_down, &msgs), 1);
    // The rounding flag is set for these scores even though the costs are refused.
    EXPECT_TRUE(round_down);
    ASSERT_NE(msgs, nullptr);
    EXPECT_EQ(std::string(msgs->text).find(
              "Gap existence and extension values 1 and 1 are not supported for substitution "
              "scores 2 and -3\n4 and 4 are supported existence and extension values\n2 and 4"), 0u);
    EXPECT_NE(std::string(msgs->text).find("Any values more stringent than 6 and 4 are supported\n"),
              std::string::npos);
    msgs = Tovin_MessageFree(msgs);
    ASSERT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, 7, 5, 2, -3, &ungapped, &round_down, nullptr), 0);
    EXPECT_EQ(kbp.lambda, 1.37);
    // Unknown substitution scores give -1, while known scores with unsupported costs give 1.
    EXPECT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, 2, 2, 3, -7, &ungapped, &round_down, &msgs), -1);
    EXPECT_STREQ(msgs->text, "Substitution scores 3 and -7 are not supported");
    Tovin_MessageFree(msgs);
    // 4/-6 is supported because it reduces to 2/-3.
    EXPECT_TRUE(TOVIN_CheckRewardPenaltyScores(4, -6));
    EXPECT_FALSE(TOVIN_CheckRewardPenaltyScores(3, -7));

    double alpha, beta;
    EXPECT_EQ(Tovin_GetNuclAlphaBeta(2, -3, 4, 2, &ungapped, true, &alpha, &beta), 0);
    EXPECT_EQ(alpha, 0.9);
    EXPECT_EQ(beta, -3);
    Tovin_GetNuclAlphaBeta(2, -3, 4, 2, &ungapped, false, &alpha, &beta);
    // Without gaps alpha comes from the block as lambda / H, and beta is a fixed value for these
    // scores.
    EXPECT_DOUBLE_EQ(alpha, 1.37 / 1.31);
    EXPECT_EQ(beta, -2);
    int32_t open = 1, ext = 1;
    EXPECT_EQ(TOVIN_GetNucleotideGapExistenceExtendParams(2, -3, &open, &ext), 0);
    // Costs of 1/1 are too low for these scores and are raised to the most lenient pair, 6 and 4,
    // read here as 64.
    EXPECT_EQ(open * 10 + ext, 64);
    // 5/2 has a row of its own and is left as it is, although it lies below 6/4.
    open = 5, ext = 2;
    TOVIN_GetNucleotideGapExistenceExtendParams(2, -3, &open, &ext);
    EXPECT_EQ(open * 10 + ext, 52);
}

TEST(GappedTables, PublishedNucleotideTablesAreKept)
{
    // open, extend, lambda, K, H, alpha, beta as the published tables print them.
    struct { int reward, penalty; double v[7]; } rows[] = {
        {1, -2, {0, 0, 1.28, 0.46, 0.85, 1.5, -2}},   {1, -2, {2, 2, 1.33, 0.62, 1.1, 1.2, 0}},
        {1, -2, {1, 2, 1.3, 0.52, 0.93, 1.4, -2}},    {1, -2, {0, 2, 1.19, 0.34, 0.66, 1.8, -3}},
        {1, -2, {3, 1, 1.32, 0.57, 1, 1.3, -1}},      {1, -2, {2, 1, 1.29, 0.49, 0.92, 1.4, -1}},
        {1, -2, {1, 1, 1.14, 0.26, 0.52, 2.2, -5}},   {2, -3, {0, 0, 0.55, 0.21, 0.46, 1.2, -5}},
        {2, -3, {4, 4, 0.63, 0.42, 0.84, 0.75, -2}},  {2, -3, {2, 4, 0.615, 0.37, 0.72, 0.85, -3}},
        {2, -3, {0, 4, 0.55, 0.21, 0.46, 1.2, -5}},   {2, -3, {3, 3, 0.615, 0.37, 0.68, 0.9, -3}},
        {2, -3, {6, 2, 0.63, 0.42, 0.84, 0.75, -2}},  {2, -3, {5, 2, 0.625, 0.41, 0.78, 0.8, -2}},
        {2, -3, {4, 2, 0.61, 0.35, 0.68, 0.9, -3}},   {2, -3, {2, 2, 0.515, 0.14, 0.33, 1.55, -9}},
    };
    // Filled with nines, which none of the rows contain, so a fall back to the ungapped block
    // would be seen at once.
    const Tovin_KarlinBlk ungapped = {9, 9, log(9.0), 9, 0};
    for (auto& r : rows) {
        // The costs are kept as doubles beside the statistics and turned back into whole numbers
        // here.
        const int open = static_cast<int>(r.v[0]), extend = static_cast<int>(r.v[1]);
        Tovin_KarlinBlk kbp = {};
        ASSERT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, open, extend, r.reward, r.penalty, &ungapped,
                                                nullptr, nullptr), 0);
        EXPECT_EQ(kbp.lambda, r.v[2]) << r.reward << "/" << r.penalty << " " << open << "/" << extend;
        EXPECT_EQ(kbp.k, r.v[3]);
        EXPECT_EQ(kbp.h, r.v[4]);
        double alpha = 0, beta = 0;
        Tovin_GetNuclAlphaBeta(r.reward, r.penalty, open, extend, &ungapped, true, &alpha, &beta);
        EXPECT_EQ(alpha, r.v[5]);
        EXPECT_EQ(beta, r.v[6]);
    }
}

// The supported pairs with their rows, most lenient costs and what the
// engine's default costs 5/2 become for them.
struct SNuclPair {
    int reward, penalty;
    // True if the pair also has a row for zero opening and zero extension cost.
    bool linear;
    std::vector<std::pair<int, int>> affine;
    std::pair<int, int> lenient, from_default;
};
// The last two columns differ where 5/2 can be kept. For 2/-3 it has its own row, and for 1/-2 it
// is no lower than the lenient 2/2. For 2/-5 it has no row and its extension is below 4, so it
// becomes 4/4.
static const SNuclPair kNuclPairs[] = {
    {1, -5, true, {{3, 3}}, {3, 3}, {3, 3}},
    {1, -4, true, {{1, 2}, {0, 2}, {2, 1}, {1, 1}}, {2, 2}, {5, 2}},
    {2, -7, true, {{2, 4}, {0, 4}, {4, 2}, {2, 2}}, {4, 4}, {4, 4}},
    {1, -3, true, {{2, 2}, {1, 2}, {0, 2}, {2, 1}, {1, 1}}, {2, 2}, {5, 2}},
    {2, -5, true, {{2, 4}, {0, 4}, {4, 2}, {2, 2}}, {4, 4}, {4, 4}},
    {1, -2, true, {{2, 2}, {1, 2}, {0, 2}, {3, 1}, {2, 1}, {1, 1}}, {2, 2}, {5, 2}},
    {2, -3, true, {{4, 4}, {2, 4}, {0, 4}, {3, 3}, {6, 2}, {5, 2}, {4, 2}, {2, 2}}, {6, 4}, {5, 2}},
    {3, -4, false, {{6, 3}, {5, 3}, {4, 3}, {6, 2}, {5, 2}, {4, 2}}, {6, 3}, {5, 2}},
    {1, -1, false, {{3, 2}, {2, 2}, {1, 2}, {0, 2}, {4, 1}, {3, 1}, {2, 1}}, {4, 2}, {5, 2}},
    {3, -2, false, {{5, 5}}, {5, 5}, {5, 5}},
    {4, -5, true, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}, {12, 8}, {12, 8}},
    {5, -4, false, {{10, 6}, {8, 6}}, {25, 10}, {25, 10}},
};

// Exact ungapped block of a pair at equal base frequencies.
static Tovin_KarlinBlk s_UngappedNucl(int reward, int penalty)
{
    // With equal base frequencies two bases agree with probability 0.25 and differ with 0.75.
    Tovin_ScoreFreq* sfp = s_Dist({{penalty, 0.75}, {reward, 0.25}});
    Tovin_KarlinBlk kbp = {};
    EXPECT_EQ(Tovin_KarlinBlkUngappedCalc(&kbp, sfp), 0);
    Tovin_ScoreFreqFree(sfp);
    return kbp;
}

TEST(GappedTables, EveryNucleotidePairHasItsRows)
{
    const Tovin_KarlinBlk sentinel = {9, 9, log(9.0), 9, 0};
    for (const SNuclPair& p : kNuclPairs) {
        const std::string pair = std::to_string(p.reward) + "/" + std::to_string(p.penalty);
        EXPECT_TRUE(TOVIN_CheckRewardPenaltyScores(p.reward, p.penalty)) << pair;
        // Every listed row comes from the table, never from the ungapped block,
        // and lies below the ungapped system it gaps.
        const Tovin_KarlinBlk exact = s_UngappedNucl(p.reward, p.penalty);
        std::vector<std::pair<int, int>> rows = p.affine;
        // The row for zero costs is checked with the others, but is kept out of p.affine because
        // the refusal message built below does not list it.
        if (p.linear)
            rows.insert(rows.begin(), {0, 0});
        for (auto& costs : rows) {
            Tovin_KarlinBlk kbp = {};
            ASSERT_EQ(Tovin_KarlinBlkNuclGappedCalc(&kbp, costs.first, costs.second, p.reward,
                                                    p.penalty, &sentinel, nullptr, nullptr), 0)
                << pair;
            EXPECT_GT(kbp.lambda, 0.5 * exact.lambda) << pair << " " << costs.first << "/" << costs.second;
            // The upper limit is one percent above the exact ungapped value, to leave room for the
            // rounding of the printed tables.
            EXPECT_LT(kbp.lambda, 1.01 * exact.lambda) << pair << " " << costs.first << "/" << costs.second;
            EXPECT_GT(kbp.k, 0.0);
            EXPECT_LT(kbp.k, 1.0);
            EXPECT_GT(kbp.h, 0.0);
            EXPECT_DOUBLE_EQ(kbp.log_k, log(kbp.k));
            // beta starts at 1, so a call that leaves it unset fails the check that it is not
            // positive.
            double alpha = 0, beta = 1;
            Tovin_GetNuclAlphaBeta(p.reward, p.penalty, costs.first, costs.second, &sentinel, true,
                                   &alpha, &beta);
            // The printed numbers are rounded, so the relation holds only to about two percent:
            // for 1/-2 without costs, 1.28 / 0.85 is 1.506 against an alpha of 1.5.
            EXPECT_NEAR(alpha, kbp.lambda / kbp.h, 0.02 * alpha) << pair;  // H is lambda / alpha
            EXPECT_LE(beta, 0.0);
        }
        // Costs neither in the table nor as lenient as the most lenient pair.
        Tovin_Message* msgs = nullptr;
        EXPECT_EQ(Tovin_KarlinBlkNuclGappedCalc(nullptr, 0, 1, p.reward, p.penalty, &sentinel,
                                                nullptr, &msgs), 1) << pair;
        std::string want = "Gap existence and extension values 0 and 1 are not supported for "
                           "substitution scores " + std::to_string(p.reward) + " and "
                           + std::to_string(p.penalty) + "\n";
        // The expected text lists the rows in table order, then the most lenient pair in the same
        // wording, and ends with the rule for costs above it.
        for (auto& costs : p.affine)
            want += std::to_string(costs.first) + " and " + std::to_string(costs.second)
                    + " are supported existence and extension values\n";
        const std::string lenient = std::to_string(p.lenient.first) + " and "
                                    + std::to_string(p.lenient.second);
        want += lenient + " are supported existence and extension values\n";
        want += "Any values more stringent than " + lenient + " are supported\n";
        ASSERT_NE(msgs, nullptr);
        EXPECT_EQ(msgs->text, want);
        EXPECT_EQ(msgs->next_message, nullptr);
        Tovin_MessageFree(msgs);
    }
}

// The score block of a tovinn search over two strands of one query.
static int16_t s_NuclSetUp(int reward, int penalty, int open, int extend, Tovin_Message** msgs,
                           TovinScoreBlk** sbp)
{
    // The seed is fixed on each call, so each setup sees the same 300 bases and differs only in
    // its scores and costs.
    std::mt19937 rng(7);
    tovin_test::SNaQuery q({tovin_test::RandomDna(rng, 300)});
    TovinScoringOptions* sc = nullptr;
    TovinScoringOptionsNew(eProgTovinn, &sc);
    sc->reward = static_cast<int16_t>(reward);
    sc->penalty = static_cast<int16_t>(penalty);
    sc->gap_open = open;
    sc->gap_extend = extend;
    // The block and the messages go to the caller, who frees them whatever the status.
    const int16_t status = TovinSetup_ScoreBlkInit(q.blk, q.info, sc, eProgTovinn, sbp, msgs, 1.0,
                                                   nullptr);
    TovinScoringOptionsFree(sc);
    return status;
}

TEST(SearchSetup, EveryNucleotidePairSetsUpWithItsDefaultGapCosts)
{
    for (const SNuclPair& p : kNuclPairs) {
        const std::string pair = std::to_string(p.reward) + "/" + std::to_string(p.penalty);
        // The engine's default costs go in and are changed in place where the pair does not
        // support them.
        int32_t open = 5, extend = 2;
        ASSERT_EQ(TOVIN_GetNucleotideGapExistenceExtendParams(p.reward, p.penalty, &open, &extend), 0);
        EXPECT_EQ(std::make_pair(open, extend), p.from_default) << pair;
        std::vector<std::pair<int, int>> defaults = {{open, extend}};
        if (p.linear)
            defaults.push_back({0, 0});  // greedy extension
        for (auto& costs : defaults) {
            TovinScoreBlk* sbp = nullptr;
            Tovin_Message* msgs = nullptr;
            EXPECT_EQ(s_NuclSetUp(p.reward, p.penalty, costs.first, costs.second, &msgs, &sbp), 0)
                << pair << " " << costs.first << "/" << costs.second << ": "
                << (msgs ? msgs->text : "");
            EXPECT_EQ(msgs, nullptr);
            ASSERT_NE(sbp, nullptr);
            ASSERT_EQ(sbp->karlin_gapped, sbp->karlin_gap_std);
            // One context for each strand of the query, and both need gapped statistics.
            for (int c = 0; c < 2; ++c) {
                ASSERT_NE(sbp->karlin_gap_std[c], nullptr) << pair;
                EXPECT_GT(sbp->karlin_gap_std[c]->lambda, 0.0);
                EXPECT_GT(sbp->karlin_gap_std[c]->k, 0.0);
            }
            Tovin_MessageFree(msgs);
            TovinScoreBlkFree(sbp);
        }
    }
}

TEST(SearchSetup, UnsupportedNucleotideScoresAndGapCostsAreRefused)
{
    // Unsupported scores give -1 and unsupported costs 1. The text for 3/-2 names 5 and 5 twice,
    // since that pair is both its one table row and its most lenient costs.
    struct { int reward, penalty, open, extend; int16_t status; const char* text; } cases[] = {
        {1, -6, 5, 2, -1, "Substitution scores 1 and -6 are not supported"},
        {8, -6, 5, 2, -1, "Substitution scores 4 and -3 are not supported"},  // reduced
        {3, -2, 4, 4, 1, "Gap existence and extension values 4 and 4 are not supported for "
                         "substitution scores 3 and -2\n5 and 5 are supported existence and "
                         "extension values\n5 and 5 are supported existence and extension "
                         "values\nAny values more stringent than 5 and 5 are supported\n"},
    };
    for (auto& c : cases) {
        TovinScoreBlk* sbp = nullptr;
        Tovin_Message* msgs = nullptr;
        EXPECT_EQ(s_NuclSetUp(c.reward, c.penalty, c.open, c.extend, &msgs, &sbp), c.status);
        ASSERT_NE(msgs, nullptr);
        EXPECT_STREQ(msgs->text, c.text);
        EXPECT_EQ(msgs->level, eSeverityError);
        Tovin_MessageFree(msgs);
        TovinScoreBlkFree(sbp);
    }
}

TEST(EValues, ConversionsAndCutoffs)
{
    const Tovin_KarlinBlk b62 = {0.267, 0.041, log(0.041), 0.14, 0};
    // A probability of 1 would need an infinite e-value, so the largest int stands in for it;
    // anything above 1 gives the smallest.
    EXPECT_EQ(TOVIN_KarlinPtoE(1), 2147483647);
    EXPECT_EQ(TOVIN_KarlinPtoE(1.5), -2147483648.0);
    // The e-value is -ln(1 - p), so one half gives ln 2, and the next line turns it back.
    EXPECT_NEAR(TOVIN_KarlinPtoE(0.5), log(2.0), 1e-15);
    EXPECT_NEAR(TOVIN_KarlinEtoP(log(2.0)), 0.5, 1e-15);
    // The divisor is (1 - d) d^(n - 1), here 0.5 * 0.5^2.
    EXPECT_NEAR(TOVIN_GapDecayDivisor(0.5, 3), 0.125, 1e-15);
    // 1e6 exp(-0.267 * 40) * 0.041
    EXPECT_NEAR(TOVIN_KarlinStoE_simple(40, &b62, 1000000), 1e6 * exp(-10.68) * 0.041, 1e-12);
    // A negative lambda marks a block without statistics. The e-value is then -1, and the cutoff
    // calculation returns 1.
    const Tovin_KarlinBlk bad = {-1, 0.1, 0, 0.1, 0};
    EXPECT_EQ(TOVIN_KarlinStoE_simple(40, &bad, 100), -1);

    int S = 0;
    double E = 10;
    ASSERT_EQ(TOVIN_Cutoffs(&S, &E, &b62, 1000000, false, 0), 0);
    EXPECT_EQ(S, 32);  // ceil(ln(1e6 * 0.041 / 10) / 0.267) = ceil(31.156)
    EXPECT_EQ(E, 10);
    // A score already stricter than the e-value asks for is kept, and the e-value is lowered to
    // match it: 41000 * exp(-267) is about 4.53e-112.
    S = 1000;
    ASSERT_EQ(TOVIN_Cutoffs(&S, &E, &b62, 1000000, false, 0), 0);
    EXPECT_EQ(S, 1000);
    EXPECT_NEAR(E / 4.530615313291945e-112, 1.0, 1e-12);
    S = 0;
    E = 10;
    ASSERT_EQ(TOVIN_Cutoffs(&S, &E, &b62, 1000000, true, 0.5), 0);
    EXPECT_EQ(S, 34);  // e-value halved by the decay: ceil(ln(8200) / 0.267) = ceil(33.75)
    EXPECT_EQ(TOVIN_Cutoffs(&S, &E, &bad, 100, false, 0), 1);
    S = 1;
    E = 10;  // an unknown (zero) search space keeps S and gives e-value 0
    ASSERT_EQ(TOVIN_Cutoffs(&S, &E, &b62, 0, false, 0), 0);
    EXPECT_EQ(S, 1);
    EXPECT_EQ(E, 0);
}

TEST(EValues, FiniteSizeCorrection)
{
    Tovin_GumbelBlk g = {};
    ASSERT_EQ(Tovin_GumbelBlkLoadFromTables(&g, 11, 1, "BLOSUM62"), 0);
    const Tovin_KarlinBlk b62 = {0.267, 0.041, log(0.041), 0.14, 0};
    // Independent evaluation of the same formulas (script with the library erfc).
    struct { int y, m, n; int64_t db; double e; } cases[] = {
        {50, 300, 250, 0, 0.0028285895220640732},
        {50, 300, 250, 1000000, 11.314358088256293},
        {30, 100, 5000, 0, 4.715292728007322},
        {80, 1000, 1000, 20000000, 0.33293301365482425},
    };
    for (auto& c : cases) {
        g.database_length = c.db;
        EXPECT_NEAR(TOVIN_SpougeStoE(c.y, &b62, &g, c.m, c.n) / c.e, 1.0, 1e-12) << c.y;
    }
    // For an e-value of 10 the first case gives 50, where the table above has 11.3. The result is
    // thus the whole score just on the lenient side, not the next one up.
    struct { double e0; int m, n; int64_t db; int s; } inverse[] = {
        {10, 300, 250, 1000000, 50}, {0.001, 300, 250, 1000000, 82}, {10, 100, 5000, 0, 27},
    };
    for (auto& c : inverse) {
        g.database_length = c.db;
        EXPECT_EQ(TOVIN_SpougeEtoS(c.e0, &b62, &g, c.m, c.n), c.s) << c.e0;
    }
    Tovin_GumbelBlk g30 = {};
    // Another matrix, with its own table row, to show that the formula is not tied to BLOSUM62.
    ASSERT_EQ(Tovin_GumbelBlkLoadFromTables(&g30, 9, 1, "PAM30"), 0);
    g30.database_length = 500000;
    const Tovin_KarlinBlk p30 = {0.294, 0.11, log(0.11), 0.61, 0};
    EXPECT_NEAR(TOVIN_SpougeStoE(40, &p30, &g30, 200, 300) / 76.62629712403438, 1.0, 1e-12);
}

TEST(LengthAdjustment, SeveralMatricesAndGapCosts)
{
    // Independently: the largest integer l with alpha/lambda (ln K + ln((m - l)(n - N l))) + beta >= l.
    struct { double k, alpha, lambda, beta; int m; int64_t n; int N; int want; } cases[] = {
        {0.041, 1.9, 0.267, -30, 300, 100000000, 100000, 114},  // BLOSUM62 11/1
        {0.082, 1.1, 0.297, -10, 250, 5000000, 20000, 56},       // BLOSUM62 11/2
        {0.11, 0.48, 0.294, -6, 120, 30000000, 80000, 25},       // PAM30 9/1
        {0.032, 1.9, 0.195, -36, 500, 200000000, 400000, 169},   // BLOSUM45 14/2
    };
    for (auto& c : cases) {
        int32_t adj = -1;
        EXPECT_EQ(TOVIN_ComputeLengthAdjustment(c.k, log(c.k), c.alpha / c.lambda, c.beta, c.m,
                                                c.n, c.N, &adj), 0);
        EXPECT_EQ(adj, c.want) << c.m;
    }
    int32_t adj = -1;
    // Here even a length of zero fails: 7.116 * ln(0.041 * 10 * 100) - 30 is about -3.6. The call
    // reports 1 and sets the adjustment to 0.
    EXPECT_EQ(TOVIN_ComputeLengthAdjustment(0.041, log(0.041), 1.9 / 0.267, -30, 10, 100, 1, &adj), 1);
    EXPECT_EQ(adj, 0);
}

TEST(SumStatistics, PValuesAndEValues)
{
    EXPECT_EQ(s_SumPValue(2, -4), 1.0);
    EXPECT_NEAR(s_SumPValue(2, 5), 0.01684486749771367, 1e-15);  // 2 exp(ln 5 - 5 - 2 ln 2)
    // Scores between the ends of the table are read from it, with linear interpolation: 0.25 lies
    // halfway between the entries for 0 and 0.5 and gives 0.4315.
    EXPECT_NEAR(s_SumPValue(2, 0), 0.4836, 1e-12);
    EXPECT_NEAR(s_SumPValue(2, 0.25), 0.5 * 0.3794 + 0.5 * 0.4836, 1e-12);
    EXPECT_NEAR(s_SumPValue(3, 11 - 0.5), 0.0002542, 1e-12);
    EXPECT_NEAR(s_SumPValue(4, -7.5), 0.9915, 1e-12);
    // For a single segment the closed form 1 - exp(-exp(-s)) applies; a count of zero gives
    // probability 0.
    EXPECT_NEAR(s_SumPValue(1, 2.0), 1 - exp(-exp(-2.0)), 1e-15);
    EXPECT_EQ(s_SumPValue(0, 2.0), 0.0);
    EXPECT_EQ(s_SumPValue(6, -100), 1.0);
    // r >= 5: the double integral, against an independent fine Simpson rule of the
    // same integrand; the Romberg routine works to a relative accuracy of 0.002.
    struct { int r; double s, p; } integrals[] = {
        {5, 10.0, 0.0002993077529221683}, {5, 2.0, 0.04797264403477825},
        {8, 5.0, 0.0011950042408563853}};
    for (auto& c : integrals)
        EXPECT_NEAR(s_SumPValue(c.r, c.s) / c.p, 1.0, 0.004) << c.r << " " << c.s;

    // A divisor of zero cannot be applied, so the largest int is returned in place of an e-value.
    EXPECT_EQ(TOVIN_SmallGapSumE(4, 2, 20, 100, 100, 1000000, 0), 2147483647);
    // With one segment the e-value is the search space times exp(-score). The divisor of 0.5 in
    // the next check doubles it.
    EXPECT_NEAR(TOVIN_SmallGapSumE(4, 1, 20, 100, 100, 1000000, 1), 1e6 * exp(-20.0), 1e-12);
    EXPECT_NEAR(TOVIN_LargeGapSumE(1, 20, 100, 100, 1000000, 0.5), 2e6 * exp(-20.0), 1e-12);
    // Two HSPs, large gaps: s = 30 - 2 ln(1e4) + ln 2 = 12.2726...; closed form p.
    const double s = 30 - 2 * log(1e4) + log(2.0);
    const double p = 2 * exp(log(s) - s - 2 * log(2.0));
    // log1p keeps the precision for a small p. The factor 100 is the search space of 1000000 over
    // the pair's 100 * 100.
    EXPECT_NEAR(TOVIN_LargeGapSumE(2, 30, 100, 100, 1000000, 1), -log1p(-p) * 100, 1e-12);
}

TEST(SumStatistics, UnevenGapsTakeStartingPointsCountLengthsSpaceScoreDivisor)
{
    // One HSP: the search space times exp(-score).
    EXPECT_NEAR(TOVIN_UnevenGapSumE(4, 6, 1, 100, 200, 1000000, 20, 1), 1e6 * exp(-20.0), 1e-15);
    // Two HSPs: s = 30 - ln(100 * 200) - (ln 4 + ln 6) - ln 2 = 16.2253..., in
    // the closed form; p to e, scaled to the pair and halved by the divisor.
    const double s = 30 - log(2e4) - (log(4.0) + log(6.0)) - log(2.0);
    const double p = 2 * exp(log(s) - s - 2 * log(2.0));
    // The scale is 1000000 / 20000 = 50, and dividing by 0.5 doubles it to 100.
    EXPECT_NEAR(TOVIN_UnevenGapSumE(4, 6, 2, 100, 200, 1000000, 30, 0.5),
                -log1p(-p) * (1e6 / 2e4) / 0.5, 1e-15);
    // The same call against a plain number, so a slip shared by the formula above and the engine
    // would still be noticed.
    EXPECT_NEAR(TOVIN_UnevenGapSumE(4, 6, 2, 100, 200, 1000000, 30, 0.5), 7.28785931e-5, 1e-12);
    EXPECT_EQ(TOVIN_UnevenGapSumE(4, 6, 2, 100, 200, 1000000, 30, 0), 2147483647);
}
