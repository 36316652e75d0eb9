#include <algo/tovin/composition/smith_waterman.hpp>

#include <cstdlib>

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

static bool s_IsForbidden(const Tovin_ForbiddenRanges* r, int row, int col)
{
    const int32_t* p = r->ranges[row];
    for (int k = 0, n = r->num_forbidden[row]; k < n; ++k)
        if (p[2 * k] <= col && col <= p[2 * k + 1])
            return true;
    return false;
}

namespace {
struct SCell {
    int h;
    int e;
};
}  // namespace

// One row of the affine recurrence over columns j = first, first + step, ...
// (count of them); returns true when `best` reached `stop_at`.  Forbidden
// cells lose their diagonal term.
template <bool kForbid>
static bool s_Row(SCell* cells, int count, int first, int step, const int32_t* row,
                  const uint8_t* subject, int gap_open, int gap_extend, int open_extend,
                  const Tovin_ForbiddenRanges* ranges, int qpos, int* best, int* best_q,
                  int* best_s, int stop_at)
{
    int f = -gap_open, h_left = 0, diag = 0;
    for (int k = 0, j = first; k < count; ++k, j += step) {
        SCell& c = cells[k];
        int e = c.h - open_extend;
        c.e = e > c.e - gap_extend ? e : c.e - gap_extend;
        int ff = h_left - open_extend;
        f = ff > f - gap_extend ? ff : f - gap_extend;
        int d = (kForbid && s_IsForbidden(ranges, qpos, j)) ? 0 : diag + row[subject[j]];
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

int Tovin_SmithWatermanScoreOnly(int* score_out, int* match_end_out, int* query_end_out,
                                 const uint8_t* subject, int subject_length,
                                 const uint8_t* query, int query_length, int32_t** matrix,
                                 int gap_open, int gap_extend, int position_based,
                                 const Tovin_ForbiddenRanges* ranges)
{
    SCell* cells = static_cast<SCell*>(malloc((subject_length > 0 ? subject_length : 1)
                                              * sizeof(SCell)));
    if (!cells)
        return -1;
    for (int j = 0; j < subject_length; ++j)
        cells[j] = {0, -gap_open};
    const int oe = gap_open + gap_extend;
    const bool forbid = ranges && !ranges->is_empty;
    int best = 0, bq = 0, bs = 0;
    const int never = 0x7fffffff;
    for (int i = 0; i < query_length; ++i) {
        const int32_t* row = position_based ? matrix[i] : matrix[query[i]];
        if (forbid)
            s_Row<true>(cells, subject_length, 0, 1, row, subject, gap_open, gap_extend, oe,
                        ranges, i, &best, &bq, &bs, never);
        else
            s_Row<false>(cells, subject_length, 0, 1, row, subject, gap_open, gap_extend, oe,
                         ranges, i, &best, &bq, &bs, never);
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
    SCell* cells = static_cast<SCell*>(malloc(ncols * sizeof(SCell)));
    if (!cells)
        return -1;
    for (int k = 0; k < ncols; ++k)
        cells[k] = {0, -gap_open};
    const int oe = gap_open + gap_extend;
    const bool forbid = ranges && !ranges->is_empty;
    int best = 0, bq = 0, bs = 0;
    for (int i = query_end; i >= 0; --i) {
        const int32_t* row = position_based ? matrix[i] : matrix[query[i]];
        bool done = forbid ? s_Row<true>(cells, ncols, match_end, -1, row, subject, gap_open,
                                         gap_extend, oe, ranges, i, &best, &bq, &bs, score)
                           : s_Row<false>(cells, ncols, match_end, -1, row, subject, gap_open,
                                          gap_extend, oe, ranges, i, &best, &bq, &bs, score);
        if (done)
            break;
    }
    free(cells);
    *score_out = best;
    *match_start_out = bs;
    *query_start_out = bq;
    return 0;
}

}  // namespace vorn
