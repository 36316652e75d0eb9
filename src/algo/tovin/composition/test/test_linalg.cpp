/*
 * Tests the dense and triangular matrix helpers, the vector routines, and the optimizer that fits
 * a table of joint probabilities to given row and column sums. The linear algebra is checked
 * against small systems worked by hand. The optimizer is checked against properties of its result:
 * an input that already fits stays put, an independent scaling loop reaches the same table, and a
 * requested relative entropy is met. Two local helpers build the starting table and sum its rows
 * and columns.
 */
#include <algo/tovin/composition/compo_linalg.hpp>

#include <gtest/gtest.h>

#include "compo_test_util.hpp"

#include <cmath>
#include <vector>

using namespace vorn;

TEST(CompoLinalg, MatricesAreOneBlockAndFreeClearsThePointer)
{
    double** d = Qmv_DenseMatrixNew(3, 4);
    ASSERT_NE(d, nullptr);
    // Two full rows of 4 entries precede row 2, so contiguous storage puts it 8 past the start.
    EXPECT_EQ(d[2], d[0] + 8);
    double** l = Qmv_LtriangMatrixNew(4);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l[3], l[0] + 6);   // rows of 1, 2, 3 entries before it
    int32_t** m = Qmv_Int4MatrixNew(2, 5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[1], m[0] + 5);
    // The free functions take the address of the pointer so that they can null the caller's copy.
    Qmv_DenseMatrixFree(&d);
    Qmv_LtriangMatrixFree(&l);
    Qmv_Int4MatrixFree(&m);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(m, nullptr);
    Qmv_DenseMatrixFree(&d);   // null is fine
    Qmv_DenseMatrixFree(nullptr);
}

TEST(CompoLinalg, CholeskySolvesASymmetricPositiveDefiniteSystem)
{
    // A = [[4 2 -2] [2 10 4] [-2 4 9]] = L L^T with L = [[2] [1 3] [-1 5/3 sqrt(9-1-25/9)]]
    double** A = Qmv_LtriangMatrixNew(3);
    A[0][0] = 4;
    A[1][0] = 2;  A[1][1] = 10;
    A[2][0] = -2; A[2][1] = 4; A[2][2] = 9;
    // Only the lower triangle is stored, and the factor L overwrites it in place, so the original
    // A is gone afterwards.
    Qmv_FactorLtriangPosDef(A, 3);
    EXPECT_DOUBLE_EQ(A[0][0], 2.0);
    EXPECT_DOUBLE_EQ(A[1][0], 1.0);
    EXPECT_DOUBLE_EQ(A[1][1], 3.0);
    EXPECT_DOUBLE_EQ(A[2][0], -1.0);
    // The entry is (4 - (-1)(1)) / 3 = 5/3: the product of the earlier columns is subtracted, then
    // the pivot divides.
    EXPECT_DOUBLE_EQ(A[2][1], 5.0 / 3.0);
    EXPECT_NEAR(A[2][2], std::sqrt(9.0 - 1.0 - 25.0 / 9.0), 1e-14);
    // x = (1, -1, 2): b = A x = (4 - 2 - 4, 2 - 10 + 8, -2 - 4 + 18)
    double x[3] = {-2, 0, 12};
    Qmv_SolveLtriangPosDef(x, 3, A);
    EXPECT_NEAR(x[0], 1.0, 1e-13);
    EXPECT_NEAR(x[1], -1.0, 1e-13);
    EXPECT_NEAR(x[2], 2.0, 1e-13);
    Qmv_LtriangMatrixFree(&A);
}

TEST(CompoLinalg, NormAddAndStepBound)
{
    // Squaring 3e200 would overflow a double and squaring 3e-200 would underflow to zero, so a
    // plain sum of squares fails on both vectors; the norm has to scale its terms.
    double big[2] = {3e200, 4e200};
    EXPECT_DOUBLE_EQ(Qmv_EuclideanNorm(big, 2), 5e200);
    double tiny[3] = {3e-200, 0.0, -4e-200};
    EXPECT_NEAR(Qmv_EuclideanNorm(tiny, 3), 5e-200, 1e-213);
    EXPECT_EQ(Qmv_EuclideanNorm(big, 0), 0.0);

    double y[2] = {1, 2}, v[2] = {10, -10};
    // Updates y in place with y + 0.5 v: 1 + 5 = 6 and 2 - 5 = -3.
    Qmv_AddVectors(y, 2, 0.5, v);
    EXPECT_DOUBLE_EQ(y[0], 6.0);
    EXPECT_DOUBLE_EQ(y[1], -3.0);

    // Only the second component heads for zero: it hits it at t = 0.25.
    double x[4] = {1.0, 1.0, 2.0, 0.5};
    // The second component reaches zero at 1.0 / 4.0 = 0.25 and the fourth at 0.5 / 1.0 = 0.5; the
    // smaller ratio is the bound, and the last argument caps it.
    double step[4] = {0.0, -4.0, 1.0, -1.0};
    EXPECT_DOUBLE_EQ(Qmv_StepBound(x, 4, step, 10.0), 0.25);
    EXPECT_DOUBLE_EQ(Qmv_StepBound(x, 1, step, 10.0), 10.0);   // zero step ignored
    double away[2] = {1.0, 3.0};
    EXPECT_DOUBLE_EQ(Qmv_StepBound(x, 2, away, 1.5), 1.5);    // pointing away
}

namespace {

// Joint probabilities of a small alphabet, not symmetric, summing to 1.
std::vector<double> SmallJoint(int n)
{
    std::vector<double> q(n * n);
    double s = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            s += q[i * n + j] = (i == j ? 4.0 : 1.0) + 0.1 * i + 0.05 * j;
    for (double& v : q)
        v /= s;
    return q;
}

void Sums(const std::vector<double>& x, int n, std::vector<double>& r, std::vector<double>& c)
{
    // Resetting to n zeros lets callers pass empty or previously used vectors.
    r.assign(n, 0.0);
    c.assign(n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            r[i] += x[i * n + j];
            c[j] += x[i * n + j];
        }
}

}  // namespace

TEST(TargetFrequencies, KeepsJointProbabilitiesThatAlreadyFit)
{
    const int n = 4;
    std::vector<double> q = SmallJoint(n), r, c, x(n * n);
    // Taking the targets from q itself makes q the optimum, so the optimizer has nothing to move.
    Sums(q, n, r, c);
    int its = -1;
    EXPECT_EQ(Tovin_OptimizeTargetFrequencies(x.data(), n, &its, q.data(), r.data(), c.data(),
                                              0, 0.0, 1e-10, 100),
              0);
    EXPECT_LE(its, 2);   // one step sets the multipliers
    for (int k = 0; k < n * n; ++k)
        EXPECT_NEAR(x[k], q[k], 1e-10);
}

TEST(TargetFrequencies, UnconstrainedOptimumIsTheScaledJointTable)
{
    // Without the entropy constraint the closest table has the form
    // q_ij a_i b_j: compare with a plain alternating scaling.
    const int n = 5;
    std::vector<double> q = SmallJoint(n);
    // Both sets of targets sum to 1, as they must, since each is the total of the same table.
    std::vector<double> rows = {0.6, 0.1, 0.1, 0.1, 0.1}, cols = {0.05, 0.05, 0.3, 0.3, 0.3};
    std::vector<double> x(n * n);
    int its = 0;
    ASSERT_EQ(Tovin_OptimizeTargetFrequencies(x.data(), n, &its, q.data(), rows.data(),
                                              cols.data(), 0, 0.0, 1e-12, 200),
              0);
    EXPECT_GT(its, 0);
    std::vector<double> a(n, 1.0), b(n, 1.0);
    // Each pass picks a to make the row sums exact for the current b, then b to make the column
    // sums exact for the new a. Repeating this settles on factors that satisfy both.
    for (int k = 0; k < 5000; ++k) {
        for (int i = 0; i < n; ++i) {
            double s = 0;
            for (int j = 0; j < n; ++j)
                s += q[i * n + j] * b[j];
            a[i] = rows[i] / s;
        }
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int i = 0; i < n; ++i)
                s += q[i * n + j] * a[i];
            b[j] = cols[j] / s;
        }
    }
    double total = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(x[i * n + j], q[i * n + j] * a[i] * b[j], 1e-10);
            EXPECT_GT(x[i * n + j], 0.0);
            total += x[i * n + j];
        }
    EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST(TargetFrequencies, MeetsAPrescribedRelativeEntropy)
{
    const int n = 4;
    std::vector<double> q = SmallJoint(n), r, c, x(n * n);
    std::vector<double> rows = {0.4, 0.3, 0.2, 0.1}, cols = {0.25, 0.25, 0.25, 0.25};
    const double target = 0.1;
    int its = 0;
    ASSERT_EQ(Tovin_OptimizeTargetFrequencies(x.data(), n, &its, q.data(), rows.data(),
                                              cols.data(), 1, target, 1e-10, 200),
              0);
    Sums(x, n, r, c);
    double re = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(r[i], rows[i], 1e-10);
        EXPECT_NEAR(c[i], cols[i], 1e-10);
        for (int j = 0; j < n; ++j)
            re += x[i * n + j] * std::log(x[i * n + j] / (rows[i] * cols[j]));
    }
    EXPECT_NEAR(re, target, 1e-9);
}

TEST(TargetFrequencies, InfeasibleOrExhaustedRunsEndWithStatusOne)
{
    const int n = 3;
    std::vector<double> q = SmallJoint(n), x(n * n);
    // A negative column sum: no positive table fits it.
    std::vector<double> rows = {0.3, 0.3, 0.4}, cols = {-0.1, 0.5, 0.6};
    int its = 0;
    EXPECT_EQ(Tovin_OptimizeTargetFrequencies(x.data(), n, &its, q.data(), rows.data(),
                                              cols.data(), 0, 0.0, 1e-10, 50),
              1);
    // The iteration count may pass the limit of 50 by one before the run gives up.
    EXPECT_LE(its, 51);
    for (double v : x)
        EXPECT_TRUE(std::isfinite(v));

    // These targets are feasible, so status 1 in the next two calls comes from the iteration limit
    // alone.
    std::vector<double> fit = {0.2, 0.3, 0.5};
    EXPECT_EQ(Tovin_OptimizeTargetFrequencies(x.data(), n, &its, q.data(), fit.data(),
                                              fit.data(), 0, 0.0, 1e-10, 0),
              1);
    EXPECT_EQ(its, 1);   // the limit was exceeded after one step
    EXPECT_EQ(Tovin_OptimizeTargetFrequencies(x.data(), n, &its, q.data(), fit.data(),
                                              fit.data(), 0, 0.0, 1e-10, -1),
              1);
    EXPECT_EQ(its, 0);
}
