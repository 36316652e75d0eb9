#ifndef ALGO_TOVIN_COMPOSITION___COMPO_INTERNAL__HPP
#define ALGO_TOVIN_COMPOSITION___COMPO_INTERNAL__HPP

/// Helpers shared by the composition sources.

#include <algo/tovin/composition/composition_adjust.hpp>

namespace vorn {

/// 20-letter index (order ARNDCQEGHILKMFPSTWYV) of a 28-letter code, or -1.
int  Tovin_TrueAaIndex(int code);
/// The 20-letter probabilities of 28-letter ones.
void Tovin_GatherTrueAaProbs(double* probs20, const double* probs28);
/// Completes the X, B, Z, J, U and O entries of a dense score matrix from
/// the standard residues' scores.
void s_FillAmbiguityScores(double** scores, int alphsize, const double* row_prob,
                           const double* col_prob);
/// Rounds to the nearest integer, halves away from zero.
void s_RoundScores(int32_t** matrix, int rows, int cols, double** doubles);
/// out[j] = logs[j] / lambda, or the missing score where ratios[j] is 0;
/// by vector steps unless `scalar_only`, which gives the same doubles.
void Tovin_LogsOverLambda(double* out, const double* logs, const double* ratios, int cols,
                          double lambda, bool scalar_only = false);

/// One row of a position-based matrix of kTovinCompoAlphsize columns at
/// `lambda`: the quotients of Tovin_LogsOverLambda, X and O the row's
/// expected score under `subject_prob`, U as C, rounded, and the stop
/// column of `start_row`; by vector steps unless `scalar_only`, which gives
/// the same scores.
void Tovin_ScaledProfileRow(int32_t* out, const double* logs, const double* ratios,
                            const int32_t* start_row, const double* subject_prob, double lambda,
                            bool scalar_only = false);

/// The sums of Tovin_MakeStartBinLanes's groups of bins over `share`
/// (kTovinCompoTrueAlphsize + 1 of them, the last zero for the padding),
/// each bin's in probs at its place; by vector steps unless `scalar_only`,
/// which gives the same doubles.
void Tovin_SumStartBinLanes(double* probs, const double* share, const uint8_t* letters,
                            const int32_t* groups, int n_groups, bool scalar_only = false);

}  // namespace vorn

#endif
