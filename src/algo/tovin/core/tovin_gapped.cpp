/*
 * Supplies the statistical parameters of gapped alignments and converts between scores and
 * E-values. Protein parameters are found by matrix name and then by gap costs; nucleotide ones by
 * reward and penalty in lowest terms, after which the rows are scaled back to the caller's scores.
 * The loaders copy a row into a Karlin or Gumbel block, and the conversion functions at the end
 * work from such filled blocks. Lookups report failure by status, and some also write messages
 * that list the supported values. The tables are constant, so the code keeps no state between
 * calls.
 */
#include <algo/tovin/core/tovin_stat.hpp>
#include "tovin_nucl_tables.hpp"
#include "tovin_text.hpp"
#include <algo/tovin/core/tovin_math.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <algorithm>
#include "tovin_util_private.hpp"
#include <vector>

namespace vorn {

namespace {

// Stands in the cost columns of a row that has no such cost. Row 0 of each protein table carries
// it for open and extend and holds the ungapped values.
enum { kUnused = 32767 };

// open, extend, decline, lambda, K, H, alpha, beta, C, alpha_v, sigma
struct SProteinRow {
    // Indexed by kOpen to kSigma, so the columns and that enum must keep the same order.
    double v[11];
};

// One matrix with its rows. default_row indexes the row used when the caller gives no gap costs,
// and has to follow if rows are inserted or moved.
struct SProteinTable {
    const char*        name;
    const SProteinRow* rows;
    int                num_rows;
    int                default_row;
};

const SProteinRow kBlosum80[] = {
    {{kUnused, kUnused, kUnused, 0.343, 0.177, 0.6568, 0.5222, -1.6, 0.564057, 1.91813, 1.91813}},
    {{10, 1, kUnused, 0.299, 0.071, 0.27, 1.1, -14, 0.60962, 13.8338, 14.5334}},
};
// Row 9, counted from the ungapped row as 0, is the default: open 11, extend 1.
const SProteinRow kBlosum62[] = {
    {{kUnused, kUnused, kUnused, 0.3176, 0.134, 0.4012, 0.7916, -3.2, 0.623757, 4.96466, 4.96466}},
    {{11, 2, kUnused, 0.297, 0.082, 0.27, 1.1, -10, 0.641766, 12.6738, 12.7576}},
    {{10, 2, kUnused, 0.291, 0.075, 0.23, 1.3, -15, 0.649362, 16.474, 16.6026}},
    {{9, 2, kUnused, 0.279, 0.058, 0.19, 1.5, -19, 0.659245, 22.7519, 22.95}},
    {{8, 2, kUnused, 0.264, 0.045, 0.15, 1.8, -26, 0.672692, 35.4838, 35.8213}},
    {{7, 2, kUnused, 0.239, 0.027, 0.1, 2.5, -46, 0.702056, 61.2383, 61.886}},
    {{6, 2, kUnused, 0.201, 0.012, 0.061, 3.3, -58, 0.740802, 140.417, 141.882}},
    {{13, 1, kUnused, 0.292, 0.071, 0.23, 1.2, -11, 0.647715, 19.5063, 19.8931}},
    {{12, 1, kUnused, 0.283, 0.059, 0.19, 1.5, -19, 0.656391, 27.8562, 28.4699}},
    {{11, 1, kUnused, 0.267, 0.041, 0.14, 1.9, -30, 0.66972, 42.6028, 43.6362}},
    {{10, 1, kUnused, 0.243, 0.024, 0.1, 2.5, -44, 0.693267, 83.1787, 85.0656}},
    {{9, 1, kUnused, 0.206, 0.01, 0.052, 4, -87, 0.731887, 210.333, 214.842}},
};
const SProteinRow kBlosum50[] = {
    {{kUnused, kUnused, kUnused, 0.2318, 0.112, 0.3362, 0.6895, -4, 0.609639, 5.38831, 5.38831}},
    {{13, 2, kUnused, 0.193, 0.035, 0.12, 1.6, -32, 0.660984, 42.0595, 42.4716}},
};
const SProteinRow kBlosum45[] = {
    {{kUnused, kUnused, kUnused, 0.2291, 0.0924, 0.2514, 0.9113, -5.7, 0.641318, 9.61106, 9.61106}},
    {{14, 2, kUnused, 0.195, 0.032, 0.1, 1.9, -36, 0.685753, 60.7362, 61.1023}},
};
const SProteinRow kPam250[] = {
    {{kUnused, kUnused, kUnused, 0.2252, 0.0868, 0.2223, 0.98, -5, 0.660059, 11.7543, 11.7543}},
    {{14, 2, kUnused, 0.182, 0.024, 0.073, 2.5, -53, 0.714103, 96.3151, 96.7568}},
};
const SProteinRow kBlosum90[] = {
    {{kUnused, kUnused, kUnused, 0.3346, 0.19, 0.7547, 0.4434, -1.4, 0.544178, 1.37776, 1.37776}},
    {{10, 1, kUnused, 0.29, 0.075, 0.28, 1.04, -15, 0.591366, 11.4839, 12.2698}},
};
const SProteinRow kPam30[] = {
    {{kUnused, kUnused, kUnused, 0.34, 0.283, 1.754, 0.1938, -0.3, 0.436164, 0.161818, 0.161818}},
    {{9, 1, kUnused, 0.294, 0.11, 0.61, 0.48, -6, 0.492716, 2.46392, 3.18615}},
};
const SProteinRow kPam70[] = {
    {{kUnused, kUnused, kUnused, 0.3345, 0.229, 1.029, 0.325, -0.7, 0.511296, 0.633439, 0.633439}},
    {{10, 1, kUnused, 0.291, 0.091, 0.41, 0.71, -9, 0.560723, 6.00297, 6.71657}},
};
const SProteinRow kIdentity[] = {
    {{kUnused, kUnused, kUnused, 0.28768, 0.282, 1.69, 0.1703, -0.3, 0.43828, 0.16804, 0.16804}},
    {{15, 2, kUnused, 0.2835, 0.255, 1.49, 0.19, -1, 0.44502, 0.24613, 0.22743}},
};

// Supplies two initialisers, the array and its length; it needs a real array, as sizeof on a
// pointer would give a wrong count.
#define VORN_ROWS(t) t, static_cast<int>(sizeof(t) / sizeof(t[0]))
const SProteinTable kProteinTables[] = {
    {"BLOSUM80", VORN_ROWS(kBlosum80), 1}, {"BLOSUM62", VORN_ROWS(kBlosum62), 9},
    {"BLOSUM50", VORN_ROWS(kBlosum50), 1}, {"BLOSUM45", VORN_ROWS(kBlosum45), 1},
    {"PAM250", VORN_ROWS(kPam250), 1},     {"BLOSUM90", VORN_ROWS(kBlosum90), 1},
    {"PAM30", VORN_ROWS(kPam30), 1},       {"PAM70", VORN_ROWS(kPam70), 1},
    {"IDENTITY", VORN_ROWS(kIdentity), 1},
};
// Standard-only lookups stop after this many entries, so a new standard table goes before IDENTITY
// and raises this number.
const int kNumStandardTables = 8;  // all but IDENTITY

enum { kOpen, kExtend, kDecline, kLambda, kK, kH, kAlpha, kBeta, kC, kAlphaV, kSigma };

// Ignores case in the name, which must not be null; the callers test that first. Returns null for
// an unknown matrix.
const SProteinTable* s_FindTable(const char* name, bool standard_only)
{
    const int n = standard_only ? kNumStandardTables : kNumStandardTables + 1;
    for (int i = 0; i < n; ++i)
        if (strcasecmp(name, kProteinTables[i].name) == 0)
            return &kProteinTables[i];
    return nullptr;
}

// Table costs are doubles, so they are rounded before the integer comparison. Returns -1 when the
// pair of costs is not listed.
int s_FindRow(const SProteinTable* t, int32_t open, int32_t extend)
{
    for (int i = 0; i < t->num_rows; ++i)
        if (TOVIN_Nint(t->rows[i].v[kOpen]) == open && TOVIN_Nint(t->rows[i].v[kExtend]) == extend)
            return i;
    return -1;
}

void s_Write(Tovin_Message** messages, const std::string& text)
{
    Tovin_MessageWrite(messages, eSeverityError, kTovinMessageNoContext, text.c_str());
}

// Nucleotide tables: the two published ones here, the others measured
// (tovin_nucl_tables_data.cpp).
struct SNuclTable {
    // Rows for one reward and penalty in lowest terms. With has_linear, row 0 is for zero gap
    // costs. Costs that reach both lenient values but have no row of their own are treated as
    // ungapped.
    int              reward, penalty;
    const SNuclRows* rows;
    bool             has_linear;
    int              lenient_open, lenient_extend;
    bool             round_down;
};

// Columns follow kNOpen to kNBeta: open, extend, lambda, K, H, alpha, beta. The zero-cost row has
// to come first, because the reader takes it off by position.
const SNuclRow kNucl1_2[] = {
    {{0, 0, 1.28, 0.46, 0.85, 1.5, -2}}, {{2, 2, 1.33, 0.62, 1.1, 1.2, 0}},
    {{1, 2, 1.3, 0.52, 0.93, 1.4, -2}},  {{0, 2, 1.19, 0.34, 0.66, 1.8, -3}},
    {{3, 1, 1.32, 0.57, 1, 1.3, -1}},    {{2, 1, 1.29, 0.49, 0.92, 1.4, -1}},
    {{1, 1, 1.14, 0.26, 0.52, 2.2, -5}},
};
const SNuclRow kNucl2_3[] = {
    {{0, 0, 0.55, 0.21, 0.46, 1.2, -5}},   {{4, 4, 0.63, 0.42, 0.84, 0.75, -2}},
    {{2, 4, 0.615, 0.37, 0.72, 0.85, -3}}, {{0, 4, 0.55, 0.21, 0.46, 1.2, -5}},
    {{3, 3, 0.615, 0.37, 0.68, 0.9, -3}},  {{6, 2, 0.63, 0.42, 0.84, 0.75, -2}},
    {{5, 2, 0.625, 0.41, 0.78, 0.8, -2}},  {{4, 2, 0.61, 0.35, 0.68, 0.9, -3}},
    {{2, 2, 0.515, 0.14, 0.33, 1.55, -9}},
};
// The row counts are written by hand and must change with the arrays above.
const SNuclRows kNuclRows1_2 = {kNucl1_2, 7};
const SNuclRows kNuclRows2_3 = {kNucl2_3, 9};

const SNuclTable kNuclTables[] = {
    {1, -5, &kNuclRows1_5, true, 3, 3, false},  {1, -4, &kNuclRows1_4, true, 2, 2, false},
    {2, -7, &kNuclRows2_7, true, 4, 4, true},   {1, -3, &kNuclRows1_3, true, 2, 2, false},
    {2, -5, &kNuclRows2_5, true, 4, 4, true},   {1, -2, &kNuclRows1_2, true, 2, 2, false},
    {2, -3, &kNuclRows2_3, true, 6, 4, true},   {3, -4, &kNuclRows3_4, false, 6, 3, true},
    {1, -1, &kNuclRows1_1, false, 4, 2, false}, {3, -2, &kNuclRows3_2, false, 5, 5, false},
    {4, -5, &kNuclRows4_5, true, 12, 8, false}, {5, -4, &kNuclRows5_4, false, 25, 10, false},
};

enum { kNOpen, kNExtend, kNLambda, kNK, kNH, kNAlpha, kNBeta };

// The rows of a scoring pair, scaled back by the pair's common divisor.
struct SNuclParams {
    // linear holds a value only if has_linear is set; the zero-cost row is kept apart so that
    // affine lists nothing but real gap costs.
    bool has_linear = false;
    SNuclRow linear;
    std::vector<SNuclRow> affine;
    int lenient_open = 0, lenient_extend = 0;
};

// Finds the table for the reduced scores and copies its rows into out, scaled to the caller's
// scores. Returns -1 when the pair has no table; the message then shows the reduced scores.
int16_t s_ReadNuclParameterRows(int32_t reward, int32_t penalty, SNuclParams* out,
                                Boolean* round_down, Tovin_Message** messages)
{
    const int32_t g = TOVIN_Gcd(reward, penalty);
    // A divisor of zero, from two zero scores, would break the division, so the scores are then
    // used as given. Scores 2 and -4 are looked up as 1 and -2.
    const int32_t r = g ? reward / g : reward, p = g ? penalty / g : penalty;
    if (round_down)
        *round_down = false;
    const SNuclTable* t = nullptr;
    for (const SNuclTable& cand : kNuclTables)
        if (cand.reward == r && cand.penalty == p)
            t = &cand;
    if (!t) {
        if (messages)
            s_Write(messages, TovinFormat("Substitution scores %d and %d are not supported", r, p));
        return -1;
    }
    // Set as soon as the table is known, so the caller gets it even if its gap costs are refused
    // later.
    if (round_down && t->round_down)
        *round_down = true;
    const SNuclRow* rows = t->rows->rows;
    int first = 0;
    if (t->has_linear) {
        out->has_linear = true;
        out->linear = rows[0];
        first = 1;
    }
    out->affine.assign(rows + first, rows + t->rows->num_rows);
    out->lenient_open = t->lenient_open;
    out->lenient_extend = t->lenient_extend;
    if (g > 1) {
        // Multiplying scores and gap costs by g leaves the alignments' ranking as it was, so
        // lambda shrinks by g to keep lambda times score the same; K and H do not change. For g =
        // 2 the 1, -2 row with costs 2, 2 and lambda 1.33 becomes costs 4, 4 and lambda 0.665.
        auto scale = [g](SNuclRow& row) {
            row.v[kNOpen] *= g;
            row.v[kNExtend] *= g;
            row.v[kNLambda] /= g;
            row.v[kNAlpha] /= g;
        };
        if (out->has_linear)
            scale(out->linear);
        for (SNuclRow& row : out->affine)
            scale(row);
        // The lenient limits are gap costs too and have to be in the caller's units before they
        // are compared.
        out->lenient_open *= g;
        out->lenient_extend *= g;
    }
    return 0;
}

/// The rows grow a vector: its failure is the engine's out-of-memory status.
int16_t s_GetNuclParameterRows(int32_t reward, int32_t penalty, SNuclParams* out,
                               Boolean* round_down, Tovin_Message** messages)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_ReadNuclParameterRows(reward, penalty, out, round_down, messages);
    });
}

// Zero costs mean the linear row if the table has one. The result points into params and is valid
// only as long as params lives and is not changed.
const SNuclRow* s_FindNuclRow(const SNuclParams& params, int32_t open, int32_t extend)
{
    if (open == 0 && extend == 0 && params.has_linear)
        return &params.linear;
    for (const SNuclRow& row : params.affine)
        if (row.v[kNOpen] == open && row.v[kNExtend] == extend)
            return &row;
    return nullptr;
}

void s_FillKarlin(Tovin_KarlinBlk* kbp, double lambda, double k, double h)
{
    kbp->lambda = lambda;
    kbp->k = k;
    // Kept beside k so that an E-value can add it inside the exponent instead of taking a
    // logarithm per score.
    kbp->log_k = log(k);
    kbp->h = h;
}

}  // namespace

// Returns 0 when found, -1 without a name, 1 for an unknown matrix and 2 for unlisted gap costs. A
// null kbp is allowed and turns the call into a plain check; on failure kbp is not touched.
int16_t Tovin_KarlinBlkGappedLoadFromTables(Tovin_KarlinBlk* kbp, int32_t gap_open,
                                            int32_t gap_extend, const char* matrix_name,
                                            Boolean standard_only)
{
    if (!matrix_name)
        return -1;
    const SProteinTable* t = s_FindTable(matrix_name, standard_only);
    if (!t)
        return 1;
    const int row = s_FindRow(t, gap_open, gap_extend);
    if (row < 0)
        return 2;
    if (kbp) {
        const double* v = t->rows[row].v;
        s_FillKarlin(kbp, v[kLambda], v[kK], v[kH]);
    }
    return 0;
}

// Turns the status of a table lookup into messages: 1 lists the matrices and 2 the gap costs of
// the matrix. Other values, such as 0 or the -1 of a missing name, write nothing.
static void s_WriteMatrixMessages(const char* matrix_name, int16_t status, int32_t gap_open,
                                  int32_t gap_extend, Tovin_Message** messages)
{
    if (!messages)
        return;
    if (status == 1) {
        s_Write(messages, TovinFormat("%s is not a supported matrix", matrix_name));
        for (const SProteinTable& t : kProteinTables)
            s_Write(messages, TovinFormat("%s is a supported matrix", t.name));
    } else if (status == 2) {
        s_Write(messages, TovinFormat("Gap existence and extension values of %ld and %ld not "
                                   "supported for %s", static_cast<long>(gap_open),
                                   static_cast<long>(gap_extend), matrix_name));
        const SProteinTable* t = s_FindTable(matrix_name, false);
        for (int i = 0; t && i < t->num_rows; ++i) {
            const double* v = t->rows[i].v;
            if (v[kDecline] == kUnused)
                s_Write(messages, TovinFormat("Gap existence and extension values of %ld and %ld "
                                           "are supported", static_cast<long>(v[kOpen]),
                                           static_cast<long>(v[kExtend])));
            else
                s_Write(messages, TovinFormat("Gap existence, extension and decline-to-align "
                                           "values of %ld, %ld and %ld are supported",
                                           static_cast<long>(v[kOpen]),
                                           static_cast<long>(v[kExtend]),
                                           static_cast<long>(v[kDecline])));
        }
    }
}

int16_t Tovin_KarlinBlkGappedCalc(Tovin_KarlinBlk* kbp, int32_t gap_open, int32_t gap_extend,
                                  const char* matrix_name, Tovin_Message** messages)
{
    // Non-standard tables are accepted here, so IDENTITY can be used.
    int16_t status = Tovin_KarlinBlkGappedLoadFromTables(kbp, gap_open, gap_extend,
                                                         matrix_name, false);
    s_WriteMatrixMessages(matrix_name, status, gap_open, gap_extend, messages);
    return status;
}

// Fills the block used by the length-corrected E-values, with the same status values as the Karlin
// loader. database_length is not set here, so it must come from elsewhere.
int16_t Tovin_GumbelBlkLoadFromTables(Tovin_GumbelBlk* gbp, int32_t gap_open,
                                      int32_t gap_extend, const char* matrix_name)
{
    if (!matrix_name)
        return -1;
    const SProteinTable* t = s_FindTable(matrix_name, false);
    if (!t)
        return 1;
    const int row = s_FindRow(t, gap_open, gap_extend);
    if (row < 0)
        return 2;
    if (gbp) {
        const double* v = t->rows[row].v;
        // The ungapped row is the reference against which the intercepts are measured.
        const double* u = t->rows[0].v;
        gbp->lambda = v[kLambda];
        gbp->c_constant = v[kC];
        gbp->a_slope = v[kAlpha];
        gbp->alpha_slope = v[kAlphaV];
        gbp->sigma_slope = v[kSigma];
        gbp->a_ungapped = u[kAlpha];
        gbp->alpha_ungapped = u[kAlphaV];
        gbp->gap_cost_sum = gap_open + gap_extend;
        // The intercepts correct the linear fits by the gap costs. For BLOSUM62 with 11 and 1 the
        // sum is 12, and b_intercept is 24 * (0.7916 - 1.9), about -26.6.
        gbp->b_intercept = 2.0 * gbp->gap_cost_sum * (gbp->a_ungapped - gbp->a_slope);
        gbp->beta_intercept = 2.0 * gbp->gap_cost_sum * (gbp->alpha_ungapped - gbp->alpha_slope);
        // The ungapped alpha serves for sigma as well: both columns hold the same number in row 0
        // of every table here.
        gbp->tau_intercept = 2.0 * gbp->gap_cost_sum * (gbp->alpha_ungapped - gbp->sigma_slope);
        gbp->is_filled = true;
    }
    return 0;
}

int16_t Tovin_GumbelBlkCalc(Tovin_GumbelBlk* gbp, int32_t gap_open, int32_t gap_extend,
                            const char* matrix_name, Tovin_Message** messages)
{
    int16_t status = Tovin_GumbelBlkLoadFromTables(gbp, gap_open, gap_extend, matrix_name);
    s_WriteMatrixMessages(matrix_name, status, gap_open, gap_extend, messages);
    return status;
}

char* TOVIN_PrintMatrixMessage(const char* matrix_name, Boolean standard_only)
{
    std::string text = TovinFormat("%s is not a supported matrix, supported matrices are:\n",
                                matrix_name ? matrix_name : "");
    // The list follows the same limit as s_FindTable, so it names IDENTITY only when that lookup
    // would accept it.
    const int n = standard_only ? kNumStandardTables : kNumStandardTables + 1;
    for (int i = 0; i < n; ++i)
        text += TovinFormat("%s \n", kProteinTables[i].name);
    return TovinDetach(text);
}

char* TOVIN_PrintAllowedValues(const char* matrix_name, int32_t gap_open, int32_t gap_extend)
{
    std::string text = TovinFormat("Gap existence and extension values of %ld and %ld not "
                                "supported for %s\nsupported values are:\n",
                                static_cast<long>(gap_open), static_cast<long>(gap_extend),
                                matrix_name ? matrix_name : "");
    // With an unknown or missing matrix the heading is returned with no values after it.
    const SProteinTable* t = matrix_name ? s_FindTable(matrix_name, false) : nullptr;
    for (int i = 0; t && i < t->num_rows; ++i) {
        const double* v = t->rows[i].v;
        if (v[kDecline] == kUnused)
            text += TovinFormat("%ld, %ld\n", static_cast<long>(v[kOpen]),
                             static_cast<long>(v[kExtend]));
        else
            text += TovinFormat("%ld, %ld, %ld\n", static_cast<long>(v[kOpen]),
                             static_cast<long>(v[kExtend]), static_cast<long>(v[kDecline]));
    }
    return TovinDetach(text);
}

// Looks up alpha and beta for a matrix. In a gapped search with an unknown matrix or unlisted
// costs both outputs keep their old values, so the caller should set them beforehand.
void TOVIN_GetAlphaBeta(const char* matrix_name, double* alpha, double* beta, Boolean gapped,
                        int32_t gap_open, int32_t gap_extend, const Tovin_KarlinBlk* kbp_ungapped)
{
    if (!alpha || !beta)
        return;
    const SProteinTable* t = matrix_name ? s_FindTable(matrix_name, false) : nullptr;
    if (gapped) {
        if (!t)
            return;
        int row = -1;
        // Zero for both costs asks for the default row: BLOSUM62 then gives alpha 1.9 and beta
        // -30.
        if (gap_open == 0 && gap_extend == 0) {
            row = t->default_row;
        } else {
            // Starts at 1 because row 0 holds ungapped values, which must not answer a gapped
            // request.
            for (int i = 1; i < t->num_rows && row < 0; ++i)
                if (t->rows[i].v[kOpen] == gap_open && t->rows[i].v[kExtend] == gap_extend)
                    row = i;
        }
        if (row >= 0) {
            *alpha = t->rows[row].v[kAlpha];
            *beta = t->rows[row].v[kBeta];
        }
        return;
    }
    // Ungapped values come from row 0; without a table alpha is estimated as lambda / H and beta
    // is taken as 0.
    if (t) {
        *alpha = t->rows[0].v[kAlpha];
        *beta = t->rows[0].v[kBeta];
    } else if (kbp_ungapped) {
        *alpha = kbp_ungapped->lambda / kbp_ungapped->h;
        *beta = 0.0;
    }
}

// A return of 0.0 means that the matrix is missing or unknown, since no table has a zero lambda.
double s_GetUngappedLambda(const char* matrix_name)
{
    const SProteinTable* t = matrix_name ? s_FindTable(matrix_name, false) : nullptr;
    return t ? t->rows[0].v[kLambda] : 0.0;
}

// Gives the costs of the default row, such as 11 and 1 for BLOSUM62. Returns -1, with nothing
// written, for an unknown matrix or a null output.
int16_t TOVIN_GetProteinGapExistenceExtendParams(const char* matrix_name, int32_t* gap_open,
                                                 int32_t* gap_extend)
{
    const SProteinTable* t = matrix_name ? s_FindTable(matrix_name, false) : nullptr;
    if (!t || !gap_open || !gap_extend)
        return -1;
    *gap_open = static_cast<int32_t>(t->rows[t->default_row].v[kOpen]);
    *gap_extend = static_cast<int32_t>(t->rows[t->default_row].v[kExtend]);
    return 0;
}

// Tries an exact row first, then the lenient limits, and otherwise refuses the gap costs with
// status 1. Unsupported scores or lack of memory return the status of the row lookup.
int16_t Tovin_KarlinBlkNuclGappedCalc(Tovin_KarlinBlk* kbp, int32_t gap_open,
                                      int32_t gap_extend, int32_t reward, int32_t penalty,
                                      const Tovin_KarlinBlk* kbp_ungap, Boolean* round_down,
                                      Tovin_Message** messages)
{
    SNuclParams params;
    int16_t status = s_GetNuclParameterRows(reward, penalty, &params, round_down, messages);
    if (status)
        return status;
    if (const SNuclRow* row = s_FindNuclRow(params, gap_open, gap_extend)) {
        if (kbp)
            s_FillKarlin(kbp, row->v[kNLambda], row->v[kNK], row->v[kNH]);
        return 0;
    }
    // Gaps this expensive are rare enough that the ungapped parameters serve. For scores 1 and -2,
    // costs 5 and 2 have no row but reach the limits of 2 and 2, while 1 and 3 fail on the opening
    // cost.
    if (gap_open >= params.lenient_open && gap_extend >= params.lenient_extend) {
        if (kbp && kbp_ungap)
            Tovin_KarlinBlkCopy(kbp, kbp_ungap);
        return 0;
    }
    if (messages) {
        std::string text = TovinFormat("Gap existence and extension values %ld and %ld are not "
                                    "supported for substitution scores %ld and %ld\n",
                                    static_cast<long>(gap_open), static_cast<long>(gap_extend),
                                    static_cast<long>(reward), static_cast<long>(penalty));
        // These are the scaled rows, so the costs listed are in the units the caller used.
        for (const SNuclRow& row : params.affine)
            text += TovinFormat("%ld and %ld are supported existence and extension values\n",
                             static_cast<long>(row.v[kNOpen]), static_cast<long>(row.v[kNExtend]));
        text += TovinFormat("%ld and %ld are supported existence and extension values\n",
                         static_cast<long>(params.lenient_open),
                         static_cast<long>(params.lenient_extend));
        text += TovinFormat("Any values more stringent than %ld and %ld are supported\n",
                         static_cast<long>(params.lenient_open),
                         static_cast<long>(params.lenient_extend));
        s_Write(messages, text);
    }
    return 1;
}

// Both outputs are written even when the status is not zero; they then hold the ungapped fallback,
// so the status has to be checked separately. alpha and beta must not be null.
int16_t Tovin_GetNuclAlphaBeta(int32_t reward, int32_t penalty, int32_t gap_open,
                               int32_t gap_extend, const Tovin_KarlinBlk* kbp,
                               Boolean gapped_calculation, double* alpha, double* beta)
{
    SNuclParams params;
    int16_t status = s_GetNuclParameterRows(reward, penalty, &params, nullptr, nullptr);
    const SNuclRow* row = nullptr;
    // Costs accepted only through the lenient limits have no row either and take the same fallback
    // as an ungapped search.
    if (status == 0 && gapped_calculation)
        row = s_FindNuclRow(params, gap_open, gap_extend);
    if (row) {
        *alpha = row->v[kNAlpha];
        *beta = row->v[kNBeta];
    } else {
        *alpha = kbp ? kbp->lambda / kbp->h : 0.0;
        *beta = ((reward == 1 && penalty == -1) || (reward == 2 && penalty == -3)) ? -2.0 : 0.0;
    }
    return status;
}

// Adjusts the caller's gap costs in place to a supported pair. Zero costs stay if the table has a
// linear row, and so does an exact row or a pair at or above the lenient limits.
int16_t TOVIN_GetNucleotideGapExistenceExtendParams(int32_t reward, int32_t penalty,
                                                    int32_t* gap_open, int32_t* gap_extend)
{
    if (!gap_open || !gap_extend)
        return -1;
    SNuclParams params;
    int16_t status = s_GetNuclParameterRows(reward, penalty, &params, nullptr, nullptr);
    if (status)
        return status;
    if (*gap_open == 0 && *gap_extend == 0 && params.has_linear)
        return 0;
    bool exact = false;
    for (const SNuclRow& row : params.affine)
        exact = exact || (row.v[kNOpen] == *gap_open && row.v[kNExtend] == *gap_extend);
    // Both costs are replaced even if one was high enough. For scores 1 and -2, costs 1 and 3
    // become 2 and 2, while the listed pair 0 and 2 stays.
    if (!exact && (*gap_open < params.lenient_open || *gap_extend < params.lenient_extend)) {
        *gap_open = params.lenient_open;
        *gap_extend = params.lenient_extend;
    }
    return 0;
}

// True only if the rows could be read, so running out of memory also gives false.
Boolean TOVIN_CheckRewardPenaltyScores(int32_t reward, int32_t penalty)
{
    SNuclParams params;
    return s_GetNuclParameterRows(reward, penalty, &params, nullptr, nullptr) == 0;
}

// Computes searchsp * K * exp(-lambda * S), with K moved into the exponent. A missing block or a
// negative parameter gives -1.0, which no real E-value can be. With lambda 0.267, K 0.041, a space
// of 1,000,000 and S 50 the result is about 0.065.
double TOVIN_KarlinStoE_simple(int32_t S, const Tovin_KarlinBlk* kbp, int64_t searchsp)
{
    if (!kbp || kbp->lambda < 0.0 || kbp->k < 0.0 || kbp->h < 0.0)
        return -1.0;
    return static_cast<double>(searchsp) * exp(-kbp->lambda * S + kbp->log_k);
}

// Inverts P = 1 - exp(-E), so 0.5 gives about 0.693. Values outside 0 to 1 return INT_MIN.
double TOVIN_KarlinPtoE(double p)
{
    if (p < 0.0 || p > 1.0)
        return INT_MIN;
    // The exact result would be infinite, so the largest int stands for it.
    if (p == 1.0)
        return INT_MAX;
    return -TOVIN_Log1p(-p);
}

// Chance of at least one hit when x are expected. Subtracting exp(-x) from 1 directly would lose a
// tiny x to rounding.
double TOVIN_KarlinEtoP(double x)
{
    return -TOVIN_Expm1(-x);
}

// Weight of a set of nsegs segments; over nsegs from 1 upwards the weights sum to 1 for a rate
// between 0 and 1. Rate 0.5 gives 0.5 for one segment and 0.125 for three.
double TOVIN_GapDecayDivisor(double decayrate, unsigned nsegs)
{
    return TOVIN_Powi(decayrate, static_cast<int32_t>(nsegs) - 1) * (1.0 - decayrate);
}

// Reconciles a score cutoff with an E-value cutoff, both read and written through the pointers.
// The stricter one wins: either S rises to meet E, or E is recomputed from S. Returns 1 if an
// argument is missing or the block is unfilled.
int16_t TOVIN_Cutoffs(int* S, double* E, const Tovin_KarlinBlk* kbp, int64_t searchsp,
                      Boolean dodecay, double gap_decay_rate)
{
    if (!S || !E || !kbp)
        return 1;
    if (kbp->lambda == -1.0 || kbp->k == -1.0 || kbp->h == -1.0)
        return 1;
    const bool decay = dodecay && gap_decay_rate > 0.0 && gap_decay_rate < 1.0;
    // Without a positive E-value this is the floor, so S ends up at 1 or more and E is computed
    // from it.
    int es = 1;
    double e = *E;
    if (e > 0.0) {
        // Here e is multiplied by the divisor and further down the value is divided by it, so the
        // two directions agree.
        if (decay)
            e *= TOVIN_GapDecayDivisor(gap_decay_rate, 1);
        if (kbp->lambda < 0.0 || kbp->k < 0.0 || kbp->h < 0.0)
            es = kScoreMin;
        else {
            // An empty search space gives -infinity: keep the score inside int.
            const double v = ceil(log(static_cast<double>(searchsp) * kbp->k
                                      / std::max(e, 1.0e-297)) / kbp->lambda);
            // Limits are tested on the double, since converting an out-of-range value to int is
            // undefined. With lambda 0.267, K 0.041, a space of 1,000,000 and E 10 the quotient is
            // about 31.2, rounded up to 32.
            es = v <= INT_MIN ? INT_MIN : (v >= INT_MAX ? INT_MAX : static_cast<int>(v));
        }
    }
    // In that example an S of 20 rises to 32 and E stays 10, while an S of 50 is kept and E drops
    // to about 0.065.
    if (es > *S) {
        *S = es;
        if (*E > 0.0)
            return 0;
    }
    double value = TOVIN_KarlinStoE_simple(*S, kbp, searchsp);
    if (decay)
        value /= TOVIN_GapDecayDivisor(gap_decay_rate, 1);
    *E = value;
    return 0;
}

// One over the square root of 2 pi, the factor of the normal density.
static const double kInvSqrt2Pi = 0.3989422804014327;

// E-value with a correction for finite lengths: the product m * n is replaced by the expected area
// in which an alignment of this score can still fit. kbp, gbp and n_ must be valid, as they are
// used unchecked.
double TOVIN_SpougeStoE(int32_t y_, const Tovin_KarlinBlk* kbp, const Tovin_GumbelBlk* gbp,
                        int32_t m_, int32_t n_)
{
    const double lambda = kbp->lambda, k = kbp->k;
    // Rescales the slopes when kbp has another lambda than the table row; with equal lambdas it is
    // 1. The intercepts are used as stored.
    const double r = lambda / gbp->lambda;
    // Scales the result from one subject up to the whole database; a database length of zero
    // leaves it for this pair alone.
    const double db_scale = gbp->database_length ? static_cast<double>(gbp->database_length) / n_
                                                 : 1.0;
    const double a = gbp->a_slope * r, alpha = gbp->alpha_slope * r, sigma = gbp->sigma_slope * r;
    const double b = gbp->b_intercept, beta = gbp->beta_intercept, tau = gbp->tau_intercept;
    const double y = y_, m = m_, n = n_;
    // Mean length that an alignment of score y takes up, by the linear fit.
    const double l = a * y + b;
    // The lower bound keeps the variance positive for the square root. For BLOSUM62 with 11 and 1
    // the fit at score 10 is about 426 - 903 = -477, and the bound of about 319 is used.
    const double v = std::max(2.0 * alpha / lambda, alpha * y + beta);
    const double sv = sqrt(v);
    const double um = (m - l) / sv, un = (n - l) / sv;
    // Normal probabilities that the alignment's length stays within m and within n.
    const double Pm = 0.5 * ErfC(-um / M_SQRT2), Pn = 0.5 * ErfC(-un / M_SQRT2);
    // Expected room left in the query when the length varies normally about l, with cases that do
    // not fit counted as zero; p2 is the same for the subject.
    const double p1 = (m - l) * Pm + sv * kInvSqrt2Pi * exp(-um * um / 2.0);
    const double p2 = (n - l) * Pn + sv * kInvSqrt2Pi * exp(-un * un / 2.0);
    const double c = std::max(2.0 * sigma / lambda, sigma * y + tau);
    // The covariance term is added because the lengths taken up in the two sequences vary
    // together.
    const double area = p1 * p2 + c * Pm * Pn;
    return area * k * exp(-lambda * y) * db_scale;
}

// Searches for the score that matches an E-value, relying on the E-value falling as the score
// rises. The result is the last score still above e0, or 0 if none tested was, so the next score
// up is the first to meet e0.
int32_t TOVIN_SpougeEtoS(double e0, const Tovin_KarlinBlk* kbp, const Tovin_GumbelBlk* gbp,
                         int32_t m, int32_t n)
{
    const double db = gbp->database_length ? static_cast<double>(gbp->database_length) : 1.0;
    const double first = log(db / e0) / kbp->lambda;
    // A first guess that ignores the lengths. Anything below 2 or too large, including the
    // infinity from an e0 of zero, starts at 2 instead.
    int32_t b = first >= 2.0 && first < INT32_MAX / 2 ? static_cast<int32_t>(first) : 2;
    int32_t a = 0;
    // Doubling stops well before the score range overflows.
    while (b < INT32_MAX / 4 && TOVIN_SpougeStoE(b, kbp, gbp, m, n) > e0) {
        // The old upper bound is known to be above e0, so it becomes the lower one and the range
        // to halve stays small.
        a = b;
        b *= 2;
    }
    // Halving keeps a on the side above e0 and b on the other, until they are neighbours.
    while (b - a > 1) {
        const int32_t c = a + (b - a) / 2;
        if (TOVIN_SpougeStoE(c, kbp, gbp, m, n) > e0)
            a = c;
        else
            b = c;
    }
    return a;
}

}  // namespace vorn
