/*
 * Allocates row-pointer matrices over one contiguous block and supplies the small dense linear
 * algebra that works on them. The factorisation overwrites a matrix with its triangular factor,
 * which the solver then takes, so they are called in that order. Both touch only the lower
 * triangle and thus also work on the packed triangular matrices made here.
 */
#include <algo/tovin/composition/compo_linalg.hpp>

#include <cmath>
#include <cstdlib>

namespace vorn {

// Row pointers into one block; the block is row 0, so freeing needs only
// the pointer array.
template <class T>
static T** s_BlockMatrixNew(int nrows, size_t total, const size_t* row_starts_of, int ncols)
{
    // A matrix of no rows still gets one row pointer, because freeing goes through row 0.
    if (nrows <= 0)
        nrows = 1;
    T** rows = static_cast<T**>(calloc(static_cast<size_t>(nrows), sizeof(T*)));
    if (!rows)
        return nullptr;
    T* block = static_cast<T*>(calloc(total ? total : 1, sizeof(T)));
    if (!block) {
        free(rows);
        return nullptr;
    }
    for (int i = 0; i < nrows; ++i)
        rows[i] = block + (row_starts_of ? row_starts_of[i]
                                         : static_cast<size_t>(i) * static_cast<size_t>(ncols));
    return rows;
}

template <class T>
static void s_BlockMatrixFree(T*** mat)
{
    if (!mat || !*mat)
        return;
    // Row 0 must still point at the start of the block, so callers may not exchange row pointers.
    free((*mat)[0]);
    free(*mat);
    *mat = nullptr;
}

double** Qmv_DenseMatrixNew(int nrows, int ncols)
{
    if (nrows < 0 || ncols < 0)
        return nullptr;
    return s_BlockMatrixNew<double>(nrows, static_cast<size_t>(nrows) * ncols, nullptr, ncols);
}

void Qmv_DenseMatrixFree(double*** mat) { s_BlockMatrixFree(mat); }

double** Qmv_LtriangMatrixNew(int n)
{
    if (n < 0)
        return nullptr;
    size_t* starts = static_cast<size_t*>(calloc(n > 0 ? n : 1, sizeof(size_t)));
    if (!starts)
        return nullptr;
    // Row i holds i + 1 entries and starts after i(i + 1) / 2 of them: row 3 starts at 6, and four
    // rows take 10 in all. The offsets are needed only while the row pointers are set.
    for (int i = 0; i < n; ++i)
        starts[i] = static_cast<size_t>(i) * (i + 1) / 2;
    double** m = s_BlockMatrixNew<double>(n, static_cast<size_t>(n) * (n + 1) / 2,
                                          n > 0 ? starts : nullptr, 0);
    free(starts);
    return m;
}

void Qmv_LtriangMatrixFree(double*** mat) { s_BlockMatrixFree(mat); }

int32_t** Qmv_Int4MatrixNew(int nrows, int ncols)
{
    if (nrows < 0 || ncols < 0)
        return nullptr;
    return s_BlockMatrixNew<int32_t>(nrows, static_cast<size_t>(nrows) * ncols, nullptr, ncols);
}

void Qmv_Int4MatrixFree(int32_t*** mat) { s_BlockMatrixFree(mat); }

// Cholesky factorisation in place: A becomes L with A = L L^T. A must be symmetric positive
// definite; otherwise a square root is taken of a negative number or a division by zero follows.
void Qmv_FactorLtriangPosDef(double** A, int n)
{
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            double t = A[i][j];
            for (int k = 0; k < j; ++k)
                t -= A[i][k] * A[j][k];
            // Row j < i is already finished here, so its diagonal is the factor's and not A's.
            A[i][j] = t / A[j][j];
        }
        double t = A[i][i];
        for (int k = 0; k < i; ++k)
            t -= A[i][k] * A[i][k];
        A[i][i] = std::sqrt(t);
    }
}

// Solves L L^T z = x and leaves z in x, with L from Qmv_FactorLtriangPosDef. The first loop solves
// for L, the second for its transpose.
void Qmv_SolveLtriangPosDef(double* x, int n, double** L)
{
    for (int i = 0; i < n; ++i) {
        double t = x[i];
        for (int k = 0; k < i; ++k)
            t -= L[i][k] * x[k];
        x[i] = t / L[i][i];
    }
    // Once x[i] is final, its share is taken from the earlier entries. This way the transpose is
    // applied while L is read along its rows.
    for (int i = n - 1; i >= 0; --i) {
        x[i] /= L[i][i];
        for (int k = 0; k < i; ++k)
            x[k] -= L[i][k] * x[i];
    }
}

// Keeps the largest magnitude apart and sums squares relative to it, so that large or tiny entries
// do not overflow or vanish when squared. For 3 and 4: scale 3 with sum 1, then scale 4 with sum
// 1.5625, and 4 * 1.25 = 5.
double Qmv_EuclideanNorm(const double* v, int n)
{
    double scale = 0.0, ssq = 1.0;
    for (int i = 0; i < n; ++i) {
        if (v[i] == 0.0)
            continue;
        double a = std::fabs(v[i]);
        if (a > scale) {
            double r = scale / a;
            ssq = 1.0 + ssq * r * r;
            scale = a;
        } else {
            double r = a / scale;
            ssq += r * r;
        }
    }
    return scale * std::sqrt(ssq);
}

void Qmv_AddVectors(double* y, int n, double alpha, const double* x)
{
    for (int i = 0; i < n; ++i)
        y[i] += alpha * x[i];
}

// Longest step, at most max_step, that keeps x + t * step from crossing zero. An entry of 2 with
// step -4 limits t to 0.5; entries moving away from zero give a negative t and set no limit.
double Qmv_StepBound(const double* x, int n, const double* step, double max_step)
{
    double bound = max_step;
    for (int i = 0; i < n; ++i) {
        double t = -x[i] / step[i];
        if (t >= 0.0 && t < bound)
            bound = t;
    }
    return bound;
}

}  // namespace vorn
