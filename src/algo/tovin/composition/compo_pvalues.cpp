#include <algo/tovin/composition/compo_pvalues.hpp>

#include "compo_tables.hpp"

#include <cmath>

namespace vorn {

static const double kLambdaStart = 0.034;
static const double kLambdaStep = 0.001;
// Entries below this index are never read: smaller lambdas share its value.
static const int kFirstUsed = 35;

double Tovin_CompositionPvalue(double lambda)
{
    double x = (lambda - kLambdaStart) / kLambdaStep;
    const int last = kTovinCompoLambdaCdfSize - 1;
    if (!(x >= kFirstUsed))   // also a lambda that is not a number
        return kTovinCompoLambdaCdf[kFirstUsed];
    if (x > last)
        return 1.0;
    int i = static_cast<int>(x);
    if (i == last)
        return kTovinCompoLambdaCdf[last];
    double t = x - i;
    return (1.0 - t) * kTovinCompoLambdaCdf[i] + t * kTovinCompoLambdaCdf[i + 1];
}

double Tovin_Overall_P_Value(double p_composition, double p_alignment)
{
    double p = p_composition * p_alignment;
    return p > 0.0 ? p * (1.0 - std::log(p)) : p;
}

}  // namespace vorn
