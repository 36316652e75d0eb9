#ifndef ALGO_TOVIN_COMPOSITION___MATRIX_ADJUST__HPP
#define ALGO_TOVIN_COMPOSITION___MATRIX_ADJUST__HPP

/// Compositional matrix adjustment: a score matrix whose target frequencies
/// match a pair of compositions while staying close to the standard
/// matrix's joint probabilities.

#include <algo/tovin/composition/composition_adjust.hpp>

namespace vorn {

/// Matrix adjustment rules.
enum ETovinMatrixAdjustRule {
    eTovinRuleNone = -1,
    eTovinRuleScaleOldMatrix = 0,
    eTovinRuleUnconstrained = 1,
    eTovinRuleOldEntropyNewContext = 2,
    eTovinRuleOldEntropyOldContext = 3,
    eTovinRuleFixedEntropy = 4
};

/// Status of an adjustment asked for with a rule it does not know.
enum { kTovinCompoUnknownRule = -2 };

struct Tovin_CompositionWorkspace {
    double** joint_probs;      ///< 20 x 20
    double** target_freqs;     ///< 20 x 20, the last optimised frequencies
    double*  row_background;   ///< 20
    double*  col_background;   ///< 20
};

Tovin_CompositionWorkspace* Tovin_CompositionWorkspaceNew();
int  Tovin_CompositionWorkspaceInit(Tovin_CompositionWorkspace* workspace,
                                    const char* matrix_name);
void Tovin_CompositionWorkspaceFree(Tovin_CompositionWorkspace** workspace);

bool          Tovin_FrequencyDataIsAvailable(const char* matrix_name);
const double* Tovin_GetMatrixBackgroundFreq(const char* matrix_name);
int           Tovin_GetJointProbsForMatrix(double** joint, double* row_sums, double* col_sums,
                                           const char* matrix_name);

int  Tovin_ChooseMatrixAdjustRule(int length1, int length2, const double* probs1,
                                  const double* probs2, const char* matrix_name, int mode);
/// 0 success, -1 out of memory, kTovinCompoUnknownRule, or the positive
/// status of a failed optimisation (the caller then rescales instead).
int  Tovin_CompositionMatrixAdj(int32_t** matrix, int alphsize, int rule, int length1,
                                int length2, const double* row_probs28,
                                const double* col_probs28, int pseudocounts,
                                double specified_re, Tovin_CompositionWorkspace* workspace,
                                const Tovin_MatrixInfo* matrix_info);

void   Tovin_ApplyPseudocounts(double* probs20, int number_of_observations,
                               const double* background20, int pseudocounts);
double Tovin_GetRelativeEntropy(const double* a20, const double* b20);
void   Tovin_CalcLambdaFullPrecision(double* lambda_out, int* iterations_out,
                                     const double* const* scores, int alphsize,
                                     const double* row_prob, const double* col_prob,
                                     double lambda_tolerance, double function_tolerance,
                                     int max_iterations);
double Tovin_MatrixEntropy(const double* const* scores, int alphsize, const double* row_prob,
                           const double* col_prob, double lambda);
double Tovin_TargetFreqEntropy(const double* const* target_freq20);
int    Tovin_EntropyOldFreqNewContext(double* entropy_out, double* lambda_out,
                                      int* iterations_out, const double* const* target_freq20,
                                      const double* row_prob, const double* col_prob);
void   Tovin_TrueAaToStdTargetFreqs(double** std_freq, int std_alphsize,
                                    const double* const* freq20);

}  // namespace vorn

#endif
