#include <algo/tovin/composition/smith_waterman.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace vorn {

int Tovin_ForbiddenRangesInitialize(Tovin_ForbiddenRanges* r, int capacity)
{
    r->is_empty = 1;
    r->capacity = capacity;
    r->num_forbidden = static_cast<int32_t*>(calloc(capacity > 0 ? capacity : 1, sizeof(int32_t)));
    r->ranges = static_cast<int32_t**>(calloc(capacity > 0 ? capacity : 1, sizeof(int32_t*)));
    if (!r->num_forbidden || !r->ranges) {
        Tovin_ForbiddenRangesRelease(r);
        return -1;
    }
    for (int f = 0; f < capacity; ++f) {
        r->ranges[f] = static_cast<int32_t*>(malloc(2 * sizeof(int32_t)));
        if (!r->ranges[f]) {
            Tovin_ForbiddenRangesRelease(r);
            return -1;
        }
    }
    return 0;
}

void Tovin_ForbiddenRangesClear(Tovin_ForbiddenRanges* r)
{
    for (int f = 0; f < r->capacity; ++f)
        r->num_forbidden[f] = 0;
    r->is_empty = 1;
}

int Tovin_ForbiddenRangesPush(Tovin_ForbiddenRanges* r, int query_start, int query_end,
                              int match_start, int match_end)
{
    if (query_start < 0)
        query_start = 0;
    if (query_end > r->capacity)
        query_end = r->capacity;
    for (int f = query_start; f < query_end; ++f) {
        int n = r->num_forbidden[f];
        if (n > 0) {
            void* p = realloc(r->ranges[f], 2 * (static_cast<size_t>(n) + 1) * sizeof(int32_t));
            if (!p)
                return -1;
            r->ranges[f] = static_cast<int32_t*>(p);
        }
        r->ranges[f][2 * n] = match_start;
        r->ranges[f][2 * n + 1] = match_end;
        r->num_forbidden[f] = n + 1;
    }
    r->is_empty = 0;
    return 0;
}

void Tovin_ForbiddenRangesRelease(Tovin_ForbiddenRanges* r)
{
    if (r->ranges) {
        for (int f = 0; f < r->capacity; ++f)
            free(r->ranges[f]);
    }
    free(r->ranges);
    free(r->num_forbidden);
    r->ranges = nullptr;
    r->num_forbidden = nullptr;
    r->capacity = 0;
    r->is_empty = 1;
}

namespace {
struct SCell {
    int h;
    int e;
};
}  // namespace

// A row's forbidden intervals as steps of its walk: delta[k] is the number
// of intervals that open at step k less those that closed just before it,
// so that a running sum above 0 marks a forbidden cell.  A row holds one
// interval per alignment found across it: testing each cell against every
// interval made a window's later searches ever slower.
static void s_RowDelta(const Tovin_ForbiddenRanges* r, int row, int count, int first, int step,
                       int32_t* delta)
{
    std::fill(delta, delta + count + 1, 0);
    const int32_t* p = r->ranges[row];
    for (int k = 0, n = r->num_forbidden[row]; k < n; ++k) {
        const int64_t a = p[2 * k], b = p[2 * k + 1];
        int64_t lo = step > 0 ? a - first : first - b;
        int64_t hi = step > 0 ? b - first : first - a;
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, count - 1);
        if (lo > hi)
            continue;
        ++delta[lo];
        --delta[hi + 1];
    }
}

// One row of the affine recurrence over columns j = first, first + step, ...
// (count of them); returns true when `best` reached `stop_at`.  Forbidden
// cells (those where the running sum of `delta` is above 0) lose their
// diagonal term.
template <bool kForbid>
static bool s_Row(SCell* cells, int count, int first, int step, const int32_t* row,
                  const uint8_t* subject, int gap_open, int gap_extend, int open_extend,
                  const int32_t* delta, int qpos, int* best, int* best_q, int* best_s,
                  int stop_at)
{
    int f = -gap_open, h_left = 0, diag = 0, depth = 0;
    for (int k = 0, j = first; k < count; ++k, j += step) {
        SCell& c = cells[k];
        int e = c.h - open_extend;
        c.e = e > c.e - gap_extend ? e : c.e - gap_extend;
        int ff = h_left - open_extend;
        f = ff > f - gap_extend ? ff : f - gap_extend;
        if (kForbid)
            depth += delta[k];
        int d = (kForbid && depth > 0) ? 0 : diag + row[subject[j]];
        int h = d > 0 ? d : 0;
        if (c.e > h)
            h = c.e;
        if (f > h)
            h = f;
        diag = c.h;
        c.h = h_left = h;
        if (h > *best) {
            *best = h;
            *best_q = qpos;
            *best_s = j;
            if (h >= stop_at)
                return true;
        }
    }
    return false;
}

// One row, with the forbidden test only where the row has intervals.
static bool s_AnyRow(SCell* cells, int count, int first, int step, const int32_t* row,
                     const uint8_t* subject, int gap_open, int gap_extend,
                     const Tovin_ForbiddenRanges* ranges, int32_t* delta, int qpos, int* best,
                     int* best_q, int* best_s, int stop_at)
{
    const int oe = gap_open + gap_extend;
    if (delta && qpos < ranges->capacity && ranges->num_forbidden[qpos] > 0) {
        s_RowDelta(ranges, qpos, count, first, step, delta);
        return s_Row<true>(cells, count, first, step, row, subject, gap_open, gap_extend, oe,
                           delta, qpos, best, best_q, best_s, stop_at);
    }
    return s_Row<false>(cells, count, first, step, row, subject, gap_open, gap_extend, oe,
                        nullptr, qpos, best, best_q, best_s, stop_at);
}

// The row of cells and, when some cells are forbidden, the row's steps
// after them: one block, freed with free().
static SCell* s_Cells(int count, int gap_open, bool forbid, int32_t** delta)
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
    const size_t bytes = n * sizeof(SCell) + (forbid ? (n + 1) * sizeof(int32_t) : 0);
    SCell* cells = static_cast<SCell*>(malloc(bytes));
    if (!cells)
        return nullptr;
    for (int k = 0; k < count; ++k)
        cells[k] = {0, -gap_open};
    *delta = forbid ? reinterpret_cast<int32_t*>(cells + n) : nullptr;
    return cells;
}

int Tovin_SmithWatermanScoreOnly(int* score_out, int* match_end_out, int* query_end_out,
                                 const uint8_t* subject, int subject_length,
                                 const uint8_t* query, int query_length, int32_t** matrix,
                                 int gap_open, int gap_extend, int position_based,
                                 const Tovin_ForbiddenRanges* ranges)
{
    const bool forbid = ranges && !ranges->is_empty;
    int32_t* delta = nullptr;
    SCell* cells = s_Cells(subject_length, gap_open, forbid, &delta);
    if (!cells)
        return -1;
    int best = 0, bq = 0, bs = 0;
    const int never = 0x7fffffff;
    for (int i = 0; i < query_length; ++i) {
        const int32_t* row = position_based ? matrix[i] : matrix[query[i]];
        s_AnyRow(cells, subject_length, 0, 1, row, subject, gap_open, gap_extend, ranges, delta,
                 i, &best, &bq, &bs, never);
    }
    free(cells);
    *score_out = best;
    *match_end_out = bs;
    *query_end_out = bq;
    return 0;
}

int Tovin_SmithWatermanFindStart(int* score_out, int* match_start_out, int* query_start_out,
                                 const uint8_t* subject, int subject_length,
                                 const uint8_t* query, int32_t** matrix, int gap_open,
                                 int gap_extend, int match_end, int query_end, int score,
                                 int position_based, const Tovin_ForbiddenRanges* ranges)
{
    (void)subject_length;
    *score_out = *match_start_out = *query_start_out = 0;
    if (query_end < 0 || match_end < 0)
        return 0;
    const int ncols = match_end + 1;
    const bool forbid = ranges && !ranges->is_empty;
    int32_t* delta = nullptr;
    SCell* cells = s_Cells(ncols, gap_open, forbid, &delta);
    if (!cells)
        return -1;
    int best = 0, bq = 0, bs = 0;
    for (int i = query_end; i >= 0; --i) {
        const int32_t* row = position_based ? matrix[i] : matrix[query[i]];
        if (s_AnyRow(cells, ncols, match_end, -1, row, subject, gap_open, gap_extend, ranges,
                     delta, i, &best, &bq, &bs, score))
            break;
    }
    free(cells);
    *score_out = best;
    *match_start_out = bs;
    *query_start_out = bq;
    return 0;
}

struct Tovin_SmithWatermanTable {
    int rows = 0, cols = 0;
    int gap_open = 0, gap_extend = 0;
    const uint8_t* subject = nullptr;
    // The matrix row of each query position.
    std::vector<const int32_t*> score_rows;
    // Row-major cells; forbidden cells lose their diagonal term.
    std::vector<int32_t> h, e, f;
    std::vector<uint8_t> forbidden;
    // Each row's largest H and the first column holding it (-1: none above 0).
    std::vector<int32_t> row_best, row_best_col;

    size_t At(int i, int j) const { return static_cast<size_t>(i) * cols + j; }
    void RowBest(int i)
    {
        int best = 0, col = -1;
        const int32_t* row = &h[At(i, 0)];
        for (int j = 0; j < cols; ++j)
            if (row[j] > best) {
                best = row[j];
                col = j;
            }
        row_best[i] = best;
        row_best_col[i] = col;
    }
    /// Row i from column `start` on.  Stops after `bound` at the first cell
    /// whose H and F are as they were; the columns whose H or E changed are
    /// [*lo, *hi] (empty: lo > hi).
    void Row(int i, int start, int bound, int* lo, int* hi)
    {
        const int oe = gap_open + gap_extend;
        const int32_t* score = score_rows[i];
        int h_left = start > 0 ? h[At(i, start - 1)] : 0;
        int f_left = start > 0 ? f[At(i, start - 1)] : -gap_open;
        *lo = INT_MAX;
        *hi = -1;
        bool best_changed = false;
        for (int j = start; j < cols; ++j) {
            const size_t at = At(i, j);
            const int up_h = i > 0 ? h[at - cols] : 0;
            const int up_e = i > 0 ? e[at - cols] : -gap_open;
            const int diag = i > 0 && j > 0 ? h[at - cols - 1] : 0;
            const int ee = up_h - oe > up_e - gap_extend ? up_h - oe : up_e - gap_extend;
            const int ff = h_left - oe > f_left - gap_extend ? h_left - oe : f_left - gap_extend;
            const int d = forbidden[at] ? 0 : diag + score[subject[j]];
            int hh = d > 0 ? d : 0;
            if (ee > hh)
                hh = ee;
            if (ff > hh)
                hh = ff;
            const bool he_changed = hh != h[at] || ee != e[at];
            const bool f_changed = ff != f[at];
            if (he_changed) {
                *lo = std::min(*lo, j);
                *hi = j;
                best_changed = best_changed || j == row_best_col[i];
            }
            h[at] = hh;
            e[at] = ee;
            f[at] = ff;
            h_left = hh;
            f_left = ff;
            if (j > bound && !he_changed && !f_changed)
                break;
        }
        // Values only fall when cells are forbidden: the row's best moves
        // only when its own cell fell.
        if (best_changed)
            RowBest(i);
    }
};

Tovin_SmithWatermanTable* Tovin_SmithWatermanTableNew(const uint8_t* subject, int subject_length,
                                                      const uint8_t* query, int query_length,
                                                      int32_t** matrix, int gap_open,
                                                      int gap_extend, int position_based,
                                                      int64_t max_cells)
{
    if (subject_length <= 0 || query_length <= 0
        || static_cast<int64_t>(subject_length) * query_length > max_cells)
        return nullptr;
    Tovin_SmithWatermanTable* t = new (std::nothrow) Tovin_SmithWatermanTable;
    if (!t)
        return nullptr;
    try {
        const size_t cells = static_cast<size_t>(subject_length) * query_length;
        t->rows = query_length;
        t->cols = subject_length;
        t->gap_open = gap_open;
        t->gap_extend = gap_extend;
        t->subject = subject;
        t->score_rows.resize(query_length);
        for (int i = 0; i < query_length; ++i)
            t->score_rows[i] = position_based ? matrix[i] : matrix[query[i]];
        t->h.resize(cells);
        t->e.resize(cells);
        t->f.resize(cells);
        t->forbidden.assign(cells, 0);
        t->row_best.resize(query_length);
        t->row_best_col.resize(query_length);
    } catch (const std::bad_alloc&) {
        delete t;
        return nullptr;
    }
    // A bound past the last column: the first pass computes every cell.
    for (int i = 0; i < query_length; ++i) {
        int lo, hi;
        t->row_best_col[i] = -1;
        t->Row(i, 0, subject_length, &lo, &hi);
        t->RowBest(i);
    }
    return t;
}

Tovin_SmithWatermanTable* Tovin_SmithWatermanTableFree(Tovin_SmithWatermanTable* table)
{
    delete table;
    return nullptr;
}

void Tovin_SmithWatermanTableBest(const Tovin_SmithWatermanTable* t, int* score_out,
                                  int* match_end_out, int* query_end_out)
{
    // The first cell in row-major order holding the largest score, as the
    // row-by-row search finds it.
    int best = 0, bq = 0, bs = 0;
    for (int i = 0; i < t->rows; ++i)
        if (t->row_best[i] > best) {
            best = t->row_best[i];
            bq = i;
            bs = t->row_best_col[i];
        }
    *score_out = best;
    *match_end_out = bs;
    *query_end_out = bq;
}

void Tovin_SmithWatermanTableForbid(Tovin_SmithWatermanTable* t, int query_start, int query_end,
                                    int match_start, int match_end)
{
    const int r0 = std::max(query_start, 0), r1 = std::min(query_end, t->rows);
    const int c0 = std::max(match_start, 0), c1 = std::min(match_end, t->cols - 1);
    if (r0 >= r1 || c0 > c1)
        return;
    for (int i = r0; i < r1; ++i)
        std::fill(&t->forbidden[t->At(i, c0)], &t->forbidden[t->At(i, c1)] + 1, 1);
    // A cell depends on the one above it, the one to its left and the one
    // above-left: changes spread right and down from the rectangle, and a
    // row's recomputation ends where it meets its old values again.
    int lo = INT_MAX, hi = -1;
    for (int i = r0; i < t->rows; ++i) {
        const bool in_rect = i < r1;
        if (!in_rect && lo > hi)
            break;
        const int start = std::min(in_rect ? c0 : INT_MAX, lo);
        const int bound = std::max(in_rect ? c1 : -1, hi + 1);
        t->Row(i, start, bound, &lo, &hi);
    }
}

}  // namespace vorn
