#ifndef ALGO_TOVIN_COMPOSITION___COMPO_TABLES__HPP
#define ALGO_TOVIN_COMPOSITION___COMPO_TABLES__HPP

/// Generated numeric tables of the composition library (compo_tables_data.cpp).

namespace vorn {

struct STovinJointProbTable {
    const char*   name;
    const double (*joint)[20];   ///< 20 x 20, sums to 1
    const double* background;    ///< row sums of `joint`
};

enum { kTovinNumJointProbTables = 8, kTovinCompoLambdaCdfSize = 565 };

extern const STovinJointProbTable kTovinJointProbTables[kTovinNumJointProbTables];

/// Cumulative probability of lambda = 0.034 + 0.001 i.
extern const double kTovinCompoLambdaCdf[kTovinCompoLambdaCdfSize];

}  // namespace vorn

#endif
