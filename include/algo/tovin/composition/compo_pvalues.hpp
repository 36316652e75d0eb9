#ifndef ALGO_TOVIN_COMPOSITION___COMPO_PVALUES__HPP
#define ALGO_TOVIN_COMPOSITION___COMPO_PVALUES__HPP

/// P-values of how unusual a pair of compositions is, summarised by the
/// lambda of the BLOSUM62 scores under the two compositions.

namespace vorn {

double Tovin_CompositionPvalue(double lambda);
/// Combines a composition p-value with an alignment p-value.
double Tovin_Overall_P_Value(double p_composition, double p_alignment);

}  // namespace vorn

#endif
