#ifndef ALGO_TOVIN_COMPOSITION___COMPO_LINALG__HPP
#define ALGO_TOVIN_COMPOSITION___COMPO_LINALG__HPP

/// Small dense linear algebra of the composition library and the
/// target-frequency optimiser built on it.  Every matrix is an array of row
/// pointers into one contiguous block, so a whole matrix can be copied or
/// cleared as one array (row 0 is the block).

#include <cstdint>

namespace vorn {

double**  Qmv_DenseMatrixNew(int nrows, int ncols);
void      Qmv_DenseMatrixFree(double*** mat);
/// Row i holds i + 1 entries.
double**  Qmv_LtriangMatrixNew(int n);
void      Qmv_LtriangMatrixFree(double*** mat);
int32_t** Qmv_Int4MatrixNew(int nrows, int ncols);
void      Qmv_Int4MatrixFree(int32_t*** mat);

/// In-place Cholesky factor of a symmetric positive definite matrix given by
/// its lower triangle.  Pivots are not checked.
void   Qmv_FactorLtriangPosDef(double** A, int n);
/// Solves L L^T x = b in place (x holds b on entry).
void   Qmv_SolveLtriangPosDef(double* x, int n, double** L);
/// Euclidean norm without overflow or underflow of the squares.
double Qmv_EuclideanNorm(const double* v, int n);
/// y += alpha x.
void   Qmv_AddVectors(double* y, int n, double alpha, const double* x);
/// Largest t <= max_step with x + t step still >= 0 componentwise.
double Qmv_StepBound(const double* x, int n, const double* step, double max_step);

/// Target frequencies x (n x n, row-major: x[i * n + j], i the query residue)
/// closest in relative entropy to q with the given row and column sums, and,
/// when constrain_re is set, the given relative entropy to those sums.
/// Returns 0 converged; 1 not converged within max_iterations, or converged
/// with the relative-entropy multiplier >= 1; -1 out of memory.
int Tovin_OptimizeTargetFrequencies(double* x, int n, int* iterations_out, const double* q,
                                    const double* row_sums, const double* col_sums,
                                    int constrain_re, double relative_entropy,
                                    double tolerance, int max_iterations);

}  // namespace vorn

#endif
