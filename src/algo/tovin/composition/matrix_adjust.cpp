/*
 * Builds integer score matrices fitted to the residue make-up of a pair of sequences. A workspace
 * is allocated and then filled by matrix name from a table of joint probabilities. One function
 * picks the rule, and the adjustment turns rule and workspace into a relative-entropy target,
 * blends the observed probabilities with the background, optimises target frequencies over the
 * true residues and widens them to the caller's alphabet before rounding. The workspace must be
 * initialised before an adjustment, which reads its joint probabilities and backgrounds and
 * overwrites its target frequencies.
 */
#include <algo/tovin/composition/matrix_adjust.hpp>
#include <algo/tovin/composition/compo_linalg.hpp>

#include "compo_internal.hpp"
#include "compo_tables.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vorn {

enum { kN = kTovinCompoTrueAlphsize };

// Ambiguity codes and the residues they stand for.
enum { kB = 2, kZ = 23, kJ = 27, kD = 4, kN_ = 13, kE = 5, kQ = 15, kI = 9, kL = 11 };

// Passed to the optimiser: the combined norm of all residuals that counts as converged, and the
// limit on Newton steps.
static const double kOptimizeTolerance = 1e-8;
static const int    kOptimizeMaxIterations = 2000;
// Lambda must meet both tolerances, one on its position and one on the residual of the equation it
// solves.
static const double kLambdaTolerance = 1e-7;
static const double kFunctionTolerance = 1e-5;
static const int    kLambdaMaxIterations = 100;
// Thresholds of the conditional rule choice.
static const int    kBiasMinLength = 50;
// A sequence counts as biased when its two commonest residues together exceed this share.
static const double kBiasTopTwo = 0.4;
static const double kDistanceThreshold = 0.16;
static const double kLengthRatio = 3.0;
static const double kAngleDegrees = 70.0;

// The comparison ignores case. A null name and an unknown one both give null, so callers need a
// single test.
static const STovinJointProbTable* s_FindTable(const char* name)
{
    if (!name)
        return nullptr;
    for (const STovinJointProbTable& t : kTovinJointProbTables)
        if (strcasecmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

bool Tovin_FrequencyDataIsAvailable(const char* matrix_name)
{
    return s_FindTable(matrix_name) != nullptr;
}

// The format must hold exactly one %s and no other conversion.
static void s_NotSupported(const char* format, const char* name)
{
    fprintf(stderr, format, name ? name : "(null)");
}

const double* Tovin_GetMatrixBackgroundFreq(const char* matrix_name)
{
    const STovinJointProbTable* t = s_FindTable(matrix_name);
    if (!t) {
        s_NotSupported("matrix %s is not supported for RE based adjustment\n", matrix_name);
        return nullptr;
    }
    return t->background;
}

// Copies the joint table and derives both marginals from it, so that they agree with the joint
// values by construction and not merely with the stored background. On an unknown name nothing is
// written.
int Tovin_GetJointProbsForMatrix(double** joint, double* row_sums, double* col_sums,
                                 const char* matrix_name)
{
    const STovinJointProbTable* t = s_FindTable(matrix_name);
    if (!t) {
        s_NotSupported("matrix %s is not supported for RE based adjustment\n", matrix_name);
        return -1;
    }
    for (int i = 0; i < kN; ++i)
        row_sums[i] = col_sums[i] = 0.0;
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            joint[i][j] = t->joint[i][j];
            row_sums[i] += joint[i][j];
            col_sums[j] += joint[i][j];
        }
    }
    return 0;
}

// Zeroed memory matters here: if one of the four allocations fails, the others are either valid or
// null when the workspace is torn down again.
Tovin_CompositionWorkspace* Tovin_CompositionWorkspaceNew()
{
    Tovin_CompositionWorkspace* w =
        static_cast<Tovin_CompositionWorkspace*>(calloc(1, sizeof(Tovin_CompositionWorkspace)));
    if (!w)
        return nullptr;
    w->joint_probs = Qmv_DenseMatrixNew(kN, kN);
    w->target_freqs = Qmv_DenseMatrixNew(kN, kN);
    w->row_background = static_cast<double*>(calloc(kN, sizeof(double)));
    w->col_background = static_cast<double*>(calloc(kN, sizeof(double)));
    // The free function also clears w, so the return below hands back null after a partial
    // failure.
    if (!w->joint_probs || !w->target_freqs || !w->row_background || !w->col_background)
        Tovin_CompositionWorkspaceFree(&w);
    return w;
}

int Tovin_CompositionWorkspaceInit(Tovin_CompositionWorkspace* w, const char* matrix_name)
{
    if (Tovin_GetJointProbsForMatrix(w->joint_probs, w->row_background, w->col_background,
                                     matrix_name) != 0) {
        s_NotSupported("Matrix %s not currently supported for RE based adjustment\n",
                       matrix_name);
        return -1;
    }
    return 0;
}

void Tovin_CompositionWorkspaceFree(Tovin_CompositionWorkspace** w)
{
    if (!w || !*w)
        return;
    Qmv_DenseMatrixFree(&(*w)->joint_probs);
    Qmv_DenseMatrixFree(&(*w)->target_freqs);
    free((*w)->row_background);
    free((*w)->col_background);
    free(*w);
    *w = nullptr;
}

// Normalises the probabilities and mixes in the background in place. The shorter the sequence, the
// larger the background's share.
void Tovin_ApplyPseudocounts(double* probs20, int number_of_observations,
                             const double* background20, int pseudocounts)
{
    double sum = 0.0;
    for (int i = 0; i < kN; ++i)
        sum += probs20[i];
    // With no observations at all the division is harmless and the result is just w times the
    // background.
    if (sum == 0.0)
        sum = 1.0;
    // With 20 pseudocounts, 80 observations give w = 0.2 and 20 observations give w = 0.5.
    double w = static_cast<double>(pseudocounts) / (number_of_observations + pseudocounts);
    for (int i = 0; i < kN; ++i)
        probs20[i] = (1.0 - w) * probs20[i] / sum + w * background20[i];
}

// Square root of the Jensen-Shannon divergence in nats, so it is symmetric in A and B. Equal
// distributions give 0, and two without a common residue give sqrt(ln 2), about 0.83.
double Tovin_GetRelativeEntropy(const double* A, const double* B)
{
    double value = 0.0;
    for (int i = 0; i < kN; ++i) {
        double m = (A[i] + B[i]) / 2.0;
        if (m > 0.0) {
            if (A[i] > 0.0)
                value += A[i] * std::log(A[i] / m) / 2.0;
            if (B[i] > 0.0)
                value += B[i] * std::log(B[i] / m) / 2.0;
        }
    }
    // Rounding can leave a tiny negative sum for near-equal inputs, whose square root would be
    // NaN.
    return value < 0.0 ? 0.0 : std::sqrt(value);
}

// Finds the positive lambda at which the sum of p q exp(lambda s) equals 1. Failure is reported as
// lambda -1, and in the normal case by an iteration count equal to max_iterations, which is what
// callers test.
void Tovin_CalcLambdaFullPrecision(double* lambda_out, int* iterations_out,
                                   const double* const* scores, int alphsize,
                                   const double* row_prob, const double* col_prob,
                                   double lambda_tolerance, double function_tolerance,
                                   int max_iterations)
{
    // Letters of zero probability are left out of the maximum, so that max_score is a score that
    // can occur and the exponents M - s below are never negative.
    double max_score = kTovinCompoScoreMin, mean = 0.0;
    for (int i = 0; i < alphsize; ++i) {
        if (row_prob[i] == 0.0)
            continue;
        for (int j = 0; j < alphsize; ++j) {
            if (col_prob[j] == 0.0)
                continue;
            if (scores[i][j] > max_score)
                max_score = scores[i][j];
            mean += row_prob[i] * col_prob[j] * scores[i][j];
        }
    }
    // A positive root exists only if some score is positive and the expected score is negative.
    if (max_score <= 0.0 || mean >= 0.0) {
        *lambda_out = -1.0;
        *iterations_out = max_iterations;
        return;
    }
    if (max_iterations <= 0) {
        *lambda_out = -1.0;
        *iterations_out = 0;
        return;
    }
    // Solve sum p q x^(M - s) - x^M = 0 for x = exp(-lambda) in (0, 1):
    // safeguarded Newton inside a shrinking bracket.
    double x = 0.367879441171, a = 0.0, b = 1.0, f_prev = 4.0;
    bool newton = false;
    int k;
    for (k = 0; k < max_iterations; ++k) {
        double xm = std::pow(x, max_score);
        double f = -xm, df = -max_score * xm / x;
        for (int i = 0; i < alphsize; ++i) {
            if (row_prob[i] == 0.0)
                continue;
            for (int j = 0; j < alphsize; ++j) {
                if (col_prob[j] == 0.0)
                    continue;
                double w = row_prob[i] * col_prob[j];
                double e = max_score - scores[i][j];
                // A score equal to the maximum gives the constant term w, which adds nothing to
                // the derivative.
                if (e == 0.0) {
                    f += w;
                } else {
                    double t = std::pow(x, e);
                    f += w * t;
                    df += e * w * t / x;
                }
            }
        }
        // The function is positive near 0 and negative just below 1, so its sign tells which end
        // of the bracket x replaces.
        if (f > 0.0)
            a = x;
        else if (f < 0.0)
            b = x;
        else
            break;
        // The bracket width is judged relative to a and 1 - b, which tightens the test as the root
        // nears either end of (0, 1).
        if (2.0 * a * (1.0 - b) * lambda_tolerance >= b - a
            && std::fabs(f / xm) <= function_tolerance) {
            x = (a + b) / 2.0;
            break;
        }
        // Once a Newton step has been taken, a residual that shrank by less than a tenth forces a
        // bisection. So does a slope that is not negative, because the function falls through the
        // wanted root.
        if ((newton && std::fabs(f) > 0.9 * std::fabs(f_prev)) || df >= 0.0) {
            x = (a + b) / 2.0;
        } else {
            double step = f / df;
            double xn = x - step;
            // A Newton step that leaves the bracket could land on the trivial root x = 1, where
            // lambda is 0.
            if (xn <= a || xn >= b) {
                x = (a + b) / 2.0;
            } else {
                if (std::fabs(step) <= lambda_tolerance * xn * (1.0 - xn)
                    && std::fabs(f / xm) <= function_tolerance) {
                    x = xn;
                    break;
                }
                newton = true;
                x = xn;
            }
        }
        f_prev = f;
    }
    if (k >= max_iterations) {
        *lambda_out = -1.0;
        *iterations_out = max_iterations;
    } else {
        *lambda_out = -std::log(x);
        *iterations_out = k;
    }
}

// Relative entropy in nats of the target frequencies p q exp(lambda s) implied by the scores.
// Lambda must belong to these scores and probabilities, or those frequencies do not sum to 1.
double Tovin_MatrixEntropy(const double* const* scores, int alphsize, const double* row_prob,
                           const double* col_prob, double lambda)
{
    double h = 0.0;
    for (int i = 0; i < alphsize; ++i)
        for (int j = 0; j < alphsize; ++j) {
            double ls = lambda * scores[i][j];
            h += std::exp(ls) * ls * row_prob[i] * col_prob[j];
        }
    return h;
}

// Mutual information of the joint table against its own row and column sums. Empty cells are
// skipped because their logarithm is undefined while their contribution tends to 0.
double Tovin_TargetFreqEntropy(const double* const* t)
{
    double r[kN] = {}, c[kN] = {};
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
            r[i] += t[i][j];
            c[j] += t[i][j];
        }
    double h = 0.0;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            if (t[i][j] > 0.0)
                h += t[i][j] * std::log(t[i][j] / r[i] / c[j]);
    return h;
}

// Entropy the old target frequencies would have under new residue probabilities: scores are
// derived from the old table, then lambda is solved anew for the new context. Returns 0 on
// success, 1 if no lambda was found and -1 if memory ran out; entropy_out is set only on 0.
int Tovin_EntropyOldFreqNewContext(double* entropy_out, double* lambda_out, int* iterations_out,
                                   const double* const* target_freq20, const double* row_prob,
                                   const double* col_prob)
{
    double** scores = Qmv_DenseMatrixNew(kN, kN);
    if (!scores)
        return -1;
    double r[kN] = {}, c[kN] = {};
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
            scores[i][j] = target_freq20[i][j];
            r[i] += scores[i][j];
            c[j] += scores[i][j];
        }
    Tovin_CalcFreqRatios(scores, kN, r, c);
    Tovin_FreqRatioToScore(scores, kN, kN, 1.0);
    Tovin_CalcLambdaFullPrecision(lambda_out, iterations_out, scores, kN, row_prob, col_prob,
                                  kLambdaTolerance, kFunctionTolerance, kLambdaMaxIterations);
    int status = 1;
    if (*iterations_out < kLambdaMaxIterations) {
        *entropy_out = Tovin_MatrixEntropy(scores, kN, row_prob, col_prob, *lambda_out);
        status = 0;
    }
    Qmv_DenseMatrixFree(&scores);
    return status;
}

// Spreads the residue table over the larger alphabet, scaled by s so that the true residue cells
// sum to 1. Ambiguity cells repeat the mass of their residues, so the whole matrix sums to more
// than 1.
void Tovin_TrueAaToStdTargetFreqs(double** std_freq, int std_alphsize,
                                  const double* const* freq20)
{
    double s = 0.0;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            s += freq20[i][j];
    for (int A = 0; A < std_alphsize; ++A) {
        int a = Tovin_TrueAaIndex(A);
        double* row = std_freq[A];
        for (int B = 0; B < std_alphsize; ++B) {
            int b = Tovin_TrueAaIndex(B);
            row[B] = a >= 0 && b >= 0 ? freq20[a][b] / s : 0.0;
        }
        // Rows of letters that are not true residues stay zero here; the ambiguity rows among them
        // are filled by the last loop.
        if (a < 0)
            continue;
        row[kB] = row[kD] + row[kN_];
        row[kZ] = row[kE] + row[kQ];
        if (std_alphsize == 28)
            row[kJ] = row[kI] + row[kL];
    }
    // Runs after the rows are complete, because the D, N, E and Q rows must already hold their
    // ambiguity columns. The B-B cell thus becomes the sum of the four D and N cells.
    for (int B = 0; B < std_alphsize; ++B) {
        std_freq[kB][B] = std_freq[kD][B] + std_freq[kN_][B];
        std_freq[kZ][B] = std_freq[kE][B] + std_freq[kQ][B];
        if (std_alphsize == 28)
            std_freq[kJ][B] = std_freq[kI][B] + std_freq[kL][B];
    }
}

// Sum of the two largest entries.
static double s_TopTwo(const double* p)
{
    double first = 0.0, second = 0.0;
    for (int i = 0; i < kN; ++i) {
        if (p[i] > first) {
            second = first;
            first = p[i];
        } else if (p[i] > second) {
            // A tie with the largest lands here, so 0.2, 0.3, 0.3 gives 0.6.
            second = p[i];
        }
    }
    return first + second;
}

// Three modes map straight to a rule. Any other mode compares the two compositions with each other
// and with the matrix background.
int Tovin_ChooseMatrixAdjustRule(int length1, int length2, const double* probs1,
                                 const double* probs2, const char* matrix_name, int mode)
{
    switch (mode) {
    case eTovinCompoOff:
        return eTovinRuleNone;
    case eTovinCompoStatistics:
        return eTovinRuleScaleOldMatrix;
    case eTovinCompoUnconditionalAdjust:
        return eTovinRuleFixedEntropy;
    default:
        break;
    }
    const double* background = Tovin_GetMatrixBackgroundFreq(matrix_name);
    if (!background)   // no data to adjust towards: rescale instead
        return eTovinRuleScaleOldMatrix;
    double d1 = Tovin_GetRelativeEntropy(probs2, background);
    double d2 = Tovin_GetRelativeEntropy(probs1, background);
    double d3 = Tovin_GetRelativeEntropy(probs2, probs1);
    // Law of cosines in the triangle of the two compositions and the background; this is the angle
    // at the background corner, opposite d3.
    double angle = std::acos((d1 * d1 + d2 * d2 - d3 * d3) / (2.0 * d1 * d2));
    if ((length1 > kBiasMinLength && s_TopTwo(probs1) > kBiasTopTwo)
        || (length2 > kBiasMinLength && s_TopTwo(probs2) > kBiasTopTwo))
        return eTovinRuleFixedEntropy;
    int longer = length1 > length2 ? length1 : length2;
    int shorter = length1 > length2 ? length2 : length1;
    // Only distant compositions of very unequal length can lead to rescaling. Lengths 400 and 100
    // pass the ratio test, while 300 and 100 do not, since the comparison is strict.
    if (d3 > kDistanceThreshold && longer > kLengthRatio * shorter)
        return angle * 180.0 / 3.1415926543 > kAngleDegrees ? eTovinRuleScaleOldMatrix
                                                            : eTovinRuleFixedEntropy;
    return eTovinRuleFixedEntropy;
}

// 28-letter probabilities of 20-letter ones; the ambiguity codes take the
// sums of the residues they stand for.
static void s_ScatterProbs(double* probs28, int alphsize, const double* probs20)
{
    for (int c = 0; c < alphsize; ++c) {
        int k = Tovin_TrueAaIndex(c);
        probs28[c] = k >= 0 ? probs20[k] : 0.0;
    }
    probs28[kB] = probs28[kD] + probs28[kN_];
    probs28[kZ] = probs28[kE] + probs28[kQ];
    if (alphsize == 28)
        probs28[kJ] = probs28[kI] + probs28[kL];
}

// Returns 0 on success, a negative value for bad arguments or lack of memory, and a positive one
// when the optimiser does not converge. The caller's matrix is written only after the optimiser
// has succeeded.
int Tovin_CompositionMatrixAdj(int32_t** matrix, int alphsize, int rule, int length1,
                               int length2, const double* row_probs28,
                               const double* col_probs28, int pseudocounts,
                               double specified_re, Tovin_CompositionWorkspace* workspace,
                               const Tovin_MatrixInfo* matrix_info)
{
    // The B and Z columns are written unconditionally further on, so the alphabet must reach at
    // least index kZ.
    if (!workspace || alphsize <= kZ || alphsize > kTovinCompoAlphsize)
        return -1;
    double row20[kN], col20[kN];
    Tovin_GatherTrueAaProbs(row20, row_probs28);
    Tovin_GatherTrueAaProbs(col20, col_probs28);

    double target_re;
    switch (rule) {
    case eTovinRuleUnconstrained:
        target_re = 0.0;
        break;
    case eTovinRuleOldEntropyNewContext: {
        double lambda;
        int its;
        int status = Tovin_EntropyOldFreqNewContext(&target_re, &lambda, &its,
                                                    workspace->joint_probs, row20, col20);
        if (status < 0)
            return status;
        // Without a usable lambda the target becomes 0, which switches the entropy constraint off
        // in the optimiser call.
        if (status > 0)
            target_re = 0.0;
        break;
    }
    case eTovinRuleOldEntropyOldContext:
        target_re = Tovin_TargetFreqEntropy(workspace->joint_probs);
        break;
    case eTovinRuleFixedEntropy:
        target_re = specified_re;
        break;
    default:
        // A caller's mistake must not take the whole process down.
        fprintf(stderr,
                "Unknown flag for setting relative entropyin composition matrix adjustment");
        return kTovinCompoUnknownRule;
    }

    // Blending follows the choice of target, so an entropy computed for the new context reflects
    // the observed probabilities alone.
    Tovin_ApplyPseudocounts(row20, length1, workspace->row_background, pseudocounts);
    Tovin_ApplyPseudocounts(col20, length2, workspace->col_background, pseudocounts);

    int its;
    // The optimiser indexes flat n by n arrays, so this relies on each dense matrix keeping its
    // rows in one contiguous block.
    int status = Tovin_OptimizeTargetFrequencies(
        workspace->target_freqs[0], kN, &its, workspace->joint_probs[0], row20, col20,
        target_re > 0.0, target_re, kOptimizeTolerance, kOptimizeMaxIterations);
    if (status != 0)
        return status;

    double** scores = Qmv_DenseMatrixNew(alphsize, alphsize);
    if (!scores)
        return -1;
    double row28[kTovinCompoAlphsize] = {}, col28[kTovinCompoAlphsize] = {};
    Tovin_TrueAaToStdTargetFreqs(scores, alphsize, workspace->target_freqs);
    // The widened probabilities must come from the blended ones, the same marginals the target
    // frequencies were fitted to.
    s_ScatterProbs(row28, alphsize, row20);
    s_ScatterProbs(col28, alphsize, col20);
    Tovin_CalcFreqRatios(scores, alphsize, row28, col28);
    Tovin_FreqRatioToScore(scores, alphsize, alphsize, matrix_info->ungapped_lambda);
    s_FillAmbiguityScores(scores, alphsize, row28, col28);
    s_RoundScores(matrix, alphsize, alphsize, scores);
    Qmv_DenseMatrixFree(&scores);
    // Stop codes take no part in the optimisation, so their row and column come from the starting
    // matrix.
    for (int i = 0; i < alphsize; ++i) {
        matrix[kTovinCompoStopCode][i] = matrix_info->start_matrix[kTovinCompoStopCode][i];
        matrix[i][kTovinCompoStopCode] = matrix_info->start_matrix[i][kTovinCompoStopCode];
    }
    return 0;
}

}  // namespace vorn
