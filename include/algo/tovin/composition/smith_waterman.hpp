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

}  // namespace vorn

#endif
