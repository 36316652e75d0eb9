// Primal-dual Newton method for the target frequencies closest to a set of
// joint probabilities under row-sum, column-sum and (optionally)
// relative-entropy constraints.

#include <algo/tovin/composition/compo_linalg.hpp>

#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

// Newton system of one call, allocated once.
struct SReNewtonSystem {
    // Side of the frequency table; the flat arrays hold n * n cells, row by row.
    int      n;
    // Nonzero adds the entropy constraint as the last row of the system.
    int      constrain_re;
    double** W;         // lower triangle, 2n rows
    // Inverse of the diagonal Hessian, x / (1 - z_re) for each cell.
    double*  Dinv;      // n * n
    // Gradient of the relative entropy; filled and read only when that constraint is on.
    double*  grad_re;   // n * n
};

}  // namespace

static void s_NewtonSystemFree(SReNewtonSystem* s)
{
    Qmv_LtriangMatrixFree(&s->W);
    free(s->Dinv);
    free(s->grad_re);
    s->Dinv = s->grad_re = nullptr;
}

static int s_NewtonSystemInit(SReNewtonSystem* s, int n, int constrain_re)
{
    s->n = n;
    s->constrain_re = constrain_re;
    s->W = Qmv_LtriangMatrixNew(2 * n);
    s->Dinv = static_cast<double*>(calloc(static_cast<size_t>(n) * n, sizeof(double)));
    s->grad_re = static_cast<double*>(calloc(static_cast<size_t>(n) * n, sizeof(double)));
    // The struct starts zeroed and each field is assigned before this test, so a partial failure
    // can be released in one call.
    if (!s->W || !s->Dinv || !s->grad_re) {
        s_NewtonSystemFree(s);
        return -1;
    }
    return 0;
}

// y = alpha y + beta A x over the 2n - 1 sum constraints: the column sums,
// then the row sums of rows 1 .. n - 1 (row 0 is implied).
static void s_MultiplyByA(double* y, int n, const double* x, double alpha, double beta)
{
    // For n = 20 there are 39 sums: columns at 0 to 19 and rows 1 to 19 at 20 to 38. Row 0 is
    // dropped because the column sums already fix the total, and keeping it would make the system
    // singular.
    int m = 2 * n - 1;
    for (int c = 0; c < m; ++c)
        y[c] = alpha == 0.0 ? 0.0 : alpha * y[c];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double v = beta * x[i * n + j];
            y[j] += v;
            if (i > 0)
                y[n + i - 1] += v;
        }
    }
}

// r += A^T z.
static void s_AddATz(double* r, int n, const double* z)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            r[i * n + j] += z[j] + (i > 0 ? z[n + i - 1] : 0.0);
}

// Forms A Dinv A^T for the active constraints and factors it in place, so W must be rebuilt before
// each solve.
static void s_FormAndFactor(SReNewtonSystem* s, const double* x, double z_re)
{
    const int n = s->n;
    const int m = 2 * n - 1;
    double** W = s->W;
    double scale = s->constrain_re ? 1.0 / (1.0 - z_re) : 1.0;
    for (int k = 0; k < n * n; ++k)
        s->Dinv[k] = x[k] * scale;
    int dim = s->constrain_re ? m + 1 : m;
    for (int r = 0; r < dim; ++r)
        for (int c = 0; c <= r; ++c)
            W[r][c] = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double d = s->Dinv[i * n + j];
            W[j][j] += d;
            if (i > 0) {
                W[n + i - 1][n + i - 1] += d;
                // Cell (i, j) lies in both row i and column j, which couples those two
                // constraints.
                W[n + i - 1][j] += d;
            }
        }
    }
    if (s->constrain_re) {
        double diag = 0.0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                int k = i * n + j;
                double v = s->Dinv[k] * s->grad_re[k];
                W[m][j] += v;
                if (i > 0)
                    W[m][n + i - 1] += v;
                diag += v * s->grad_re[k];
            }
        }
        W[m][m] = diag;
    }
    Qmv_FactorLtriangPosDef(W, dim);
}

// Returns 0 when converged, 1 when not and -1 for n <= 0 or lack of memory. The entries of q and
// the sums must be positive, since their logarithms are taken. After a 1, x holds the last iterate
// and is not a solution.
int Tovin_OptimizeTargetFrequencies(double* x, int n, int* iterations_out, const double* q,
                                    const double* row_sums, const double* col_sums,
                                    int constrain_re, double relative_entropy,
                                    double tolerance, int max_iterations)
{
    if (iterations_out)
        *iterations_out = 0;
    if (n <= 0)
        return -1;
    const int nn = n * n;
    const int m = 2 * n - 1;
    const int nz = constrain_re ? m + 1 : m;

    SReNewtonSystem sys = {};
    double* buf = nullptr;
    if (s_NewtonSystemInit(&sys, n, constrain_re) != 0)
        return -1;
    // resid_x, dx, scores, grad_obj: n*n each; resid_z, z, dz: 2n each
    buf = static_cast<double*>(calloc(4 * static_cast<size_t>(nn) + 6 * n, sizeof(double)));
    if (!buf) {
        s_NewtonSystemFree(&sys);
        return -1;
    }
    double* resid_x = buf;
    double* dx = resid_x + nn;
    double* scores = dx + nn;
    double* grad_obj = scores + nn;
    double* resid_z = grad_obj + nn;
    double* z = resid_z + 2 * n;
    double* dz = z + 2 * n;

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            scores[i * n + j] = std::log(q[i * n + j] / (row_sums[i] * col_sums[j]));
    // Starting from q puts the objective at its minimum, so the first steps are driven by the
    // constraints alone. The multipliers z start at zero from calloc.
    for (int k = 0; k < nn; ++k)
        x[k] = q[k];

    int status = 1;
    int its = 0;
    if (max_iterations >= 0) {
        for (;; ++its) {
            double re = 0.0;
            for (int k = 0; k < nn; ++k) {
                double h = std::log(x[k] / q[k]);
                grad_obj[k] = 1.0 + h;
                if (constrain_re) {
                    sys.grad_re[k] = h + scores[k] + 1.0;
                    re += x[k] * (h + scores[k]);
                }
            }
            const double z_re = constrain_re ? z[m] : 0.0;
            // Dual residual: the gradient of the Lagrangian with its sign turned, completed by A^T
            // z below.
            for (int k = 0; k < nn; ++k)
                resid_x[k] = constrain_re ? z_re * sys.grad_re[k] - grad_obj[k] : -grad_obj[k];
            s_AddATz(resid_x, n, z);

            for (int j = 0; j < n; ++j)
                resid_z[j] = col_sums[j];
            for (int i = 1; i < n; ++i)
                resid_z[n + i - 1] = row_sums[i];
            s_MultiplyByA(resid_z, n, x, 1.0, -1.0);
            if (constrain_re)
                resid_z[m] = relative_entropy - re;

            double nx = Qmv_EuclideanNorm(resid_x, nn);
            double nzn = Qmv_EuclideanNorm(resid_z, nz);
            double norm = std::sqrt(nx * nx + nzn * nzn);
            if (norm <= tolerance) {
                // With z_re at 1 or more the factor 1 - z_re is no longer positive, so the
                // stationary point found is not a minimum.
                status = (constrain_re && z_re >= 1.0) ? 1 : 0;
                break;
            }
            // A singular system leaves non-finite values that can never
            // pass the test above: give up at once.
            if (!std::isfinite(norm) || its > max_iterations) {
                status = 1;
                break;
            }

            s_FormAndFactor(&sys, x, z_re);

            // Block elimination: a trial dx is folded into the constraint residual so that only
            // the small system in dz, at most 2n unknowns, has to be solved.
            for (int k = 0; k < nn; ++k)
                dx[k] = sys.Dinv[k] * resid_x[k];
            s_MultiplyByA(resid_z, n, dx, 1.0, -1.0);
            if (constrain_re) {
                double t = 0.0;
                for (int k = 0; k < nn; ++k)
                    t += sys.grad_re[k] * dx[k];
                resid_z[m] -= t;
            }
            for (int c = 0; c < nz; ++c)
                dz[c] = resid_z[c];
            Qmv_SolveLtriangPosDef(dz, nz, sys.W);
            // Back substitution: resid_x takes in the multiplier step, and the final dx follows
            // from the diagonal alone.
            if (constrain_re)
                Qmv_AddVectors(resid_x, nn, dz[m], sys.grad_re);
            s_AddATz(resid_x, n, dz);
            for (int k = 0; k < nn; ++k)
                dx[k] = sys.Dinv[k] * resid_x[k];

            // x has to stay positive for the logarithms of the next pass. A bound of 1 / 0.95
            // gives alpha = 1, a full Newton step, and a smaller bound is shortened by 5 percent.
            double alpha = 0.95 * Qmv_StepBound(x, nn, dx, 1.0 / 0.95);
            Qmv_AddVectors(x, nn, alpha, dx);
            Qmv_AddVectors(z, nz, alpha, dz);
        }
    }
    if (iterations_out)
        *iterations_out = its;
    free(buf);
    s_NewtonSystemFree(&sys);
    return status;
}

}  // namespace vorn
