#ifndef ALGO_TOVIN_COMPOSITION___SMITH_WATERMAN__HPP
#define ALGO_TOVIN_COMPOSITION___SMITH_WATERMAN__HPP

/// Linear-space Smith-Waterman searches used to find all locally optimal
/// alignments of a window, with forbidden ranges that exclude the cells of
/// alignments already found.  A gap of length k costs gap_open + k gap_extend.

#include <cstdint>

namespace vorn {

struct Tovin_ForbiddenRanges {
    int32_t   is_empty;
    int32_t*  num_forbidden;   ///< per query position
    int32_t** ranges;          ///< per query position: (start, end) pairs, inclusive
    int32_t   capacity;        ///< query positions
};

int  Tovin_ForbiddenRangesInitialize(Tovin_ForbiddenRanges* ranges, int capacity);
void Tovin_ForbiddenRangesClear(Tovin_ForbiddenRanges* ranges);
/// Forbids subject positions [match_start, match_end] in query rows
/// [query_start, query_end).
int  Tovin_ForbiddenRangesPush(Tovin_ForbiddenRanges* ranges, int query_start, int query_end,
                               int match_start, int match_end);
void Tovin_ForbiddenRangesRelease(Tovin_ForbiddenRanges* ranges);

/// Best local score and its end point (inclusive coordinates).  The matrix
/// row of query position i is matrix[i] when position_based, else
/// matrix[query[i]].
int Tovin_SmithWatermanScoreOnly(int* score_out, int* match_end_out, int* query_end_out,
                                 const uint8_t* subject, int subject_length,
                                 const uint8_t* query, int query_length, int32_t** matrix,
                                 int gap_open, int gap_extend, int position_based,
                                 const Tovin_ForbiddenRanges* ranges);

/// Start point of an alignment reaching `score` that ends at
/// (query_end, match_end).
int Tovin_SmithWatermanFindStart(int* score_out, int* match_start_out, int* query_start_out,
                                 const uint8_t* subject, int subject_length,
                                 const uint8_t* query, int32_t** matrix, int gap_open,
                                 int gap_extend, int match_end, int query_end, int score,
                                 int position_based, const Tovin_ForbiddenRanges* ranges);

/// The whole table of one window's search, kept between its searches: a
/// window holds as many alignments as the cutoff lets through, and each one
/// found forbids only the cells of its own rectangle, so that the next
/// search recomputes the cells that depend on them instead of the window.
/// Its best score and end point are those `Tovin_SmithWatermanScoreOnly`
/// finds with the same forbidden cells.
struct Tovin_SmithWatermanTable;

/// The table of a window, filled, or null when it would hold more than
/// `max_cells` cells or memory runs out (the caller then searches the
/// window afresh each time).
Tovin_SmithWatermanTable* Tovin_SmithWatermanTableNew(const uint8_t* subject, int subject_length,
                                                      const uint8_t* query, int query_length,
                                                      int32_t** matrix, int gap_open,
                                                      int gap_extend, int position_based,
                                                      int64_t max_cells);
Tovin_SmithWatermanTable* Tovin_SmithWatermanTableFree(Tovin_SmithWatermanTable* table);
/// Best score and its end point (inclusive coordinates).
void Tovin_SmithWatermanTableBest(const Tovin_SmithWatermanTable* table, int* score_out,
                                  int* match_end_out, int* query_end_out);
/// Forbids subject positions [match_start, match_end] in query rows
/// [query_start, query_end), as `Tovin_ForbiddenRangesPush` does, and
/// brings the table up to date.
void Tovin_SmithWatermanTableForbid(Tovin_SmithWatermanTable* table, int query_start,
                                    int query_end, int match_start, int match_end);

}  // namespace vorn

#endif
