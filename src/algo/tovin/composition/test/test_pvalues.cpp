/*
 * Checks the composition p-value as a lookup in a cumulative table over lambda, linear between
 * grid points and constant beyond its ends, and the formula that joins two p-values into one.
 */
#include <algo/tovin/composition/compo_pvalues.hpp>

#include <gtest/gtest.h>

#include "compo_tables.hpp"

#include <cmath>

using namespace vorn;

TEST(CompositionPvalue, FixedPointsAndInterpolation)
{
    struct { int index; double p; } fixed[] = {
        {35, 1.122974e-06}, {100, 5.140719e-05}, {200, 0.002626385}, {300, 0.8642644},
        {400, 0.9995078},   {500, 0.9999907},    {563, 0.9999989},   {564, 0.9999992}};
    for (const auto& f : fixed) {
        EXPECT_DOUBLE_EQ(kTovinCompoLambdaCdf[f.index], f.p) << f.index;
        // exactly on a grid point (up to the rounding of lambda itself)
        EXPECT_NEAR(Tovin_CompositionPvalue(0.034 + 0.001 * f.index), f.p, 1e-9) << f.index;
    }
    // A cumulative distribution must not fall; equal neighbours are allowed.
    for (int i = 1; i < kTovinCompoLambdaCdfSize; ++i)
        EXPECT_LE(kTovinCompoLambdaCdf[i - 1], kTovinCompoLambdaCdf[i]) << i;

    EXPECT_DOUBLE_EQ(Tovin_CompositionPvalue(0.069), 1.122974e-06);
    EXPECT_DOUBLE_EQ(Tovin_CompositionPvalue(0.01), 1.122974e-06);   // below the table
    // Index 35 is 0.069 and index 36 is 0.070, so 0.0695 gives the mean of both entries.
    EXPECT_NEAR(Tovin_CompositionPvalue(0.0695),
                0.5 * (kTovinCompoLambdaCdf[35] + kTovinCompoLambdaCdf[36]), 1e-15);
    EXPECT_DOUBLE_EQ(Tovin_CompositionPvalue(0.6), 1.0);
    EXPECT_DOUBLE_EQ(Tovin_CompositionPvalue(NAN), 1.122974e-06);
}

TEST(CompositionPvalue, OverallCombination)
{
    // With p as the product, p (1 - ln p) is 1 at p = 1; at p = 0 the logarithm is infinite.
    EXPECT_DOUBLE_EQ(Tovin_Overall_P_Value(1.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(Tovin_Overall_P_Value(0.0, 0.5), 0.0);
    // p = 0.01: 0.01 (1 + ln 100)
    EXPECT_NEAR(Tovin_Overall_P_Value(0.1, 0.1), 0.01 * (1.0 + std::log(100.0)), 1e-15);
}
