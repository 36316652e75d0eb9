#ifndef ALGO_TOVIN_CORE___TOVIN_GREEDY__HPP
#define ALGO_TOVIN_CORE___TOVIN_GREEDY__HPP

/// Greedy X-drop gapped extension of nucleotide seeds: walks outward by
/// number of differences, keeping per diagonal only the furthest point.

#include <algo/tovin/core/tovin_gapalign.hpp>

namespace vorn {

/// The longest run of exact matches an extension met, from its start.
struct GreedySeed {
    int32_t q_start;
    int32_t s_start;
    int32_t match_len;
};

/// One cell of the affine walk: the seq2 offsets of the three end states.
struct TovinGreedyCell {
    int32_t insert_off;
    int32_t match_off;
    int32_t delete_off;
};

/// A chain of cell pools, reused across extensions.
struct MQSpace {
    TovinGreedyCell* cells;
    int32_t          capacity;
    int32_t          used;
    MQSpace*         next;
};

MQSpace* MQSpaceNew(int32_t num_cells);
void MQSpaceFree(MQSpace* space);

struct GreedyAlignMem {
    int32_t           max_dist;
    int32_t           x_drop;
    int32_t**         last_offsets;
    int32_t*          max_score;
    int32_t           max_score_size;
    TovinGreedyCell** affine_offsets;
    int32_t*          diag_bounds;
    MQSpace*          pool;
};

/// Memory for extensions of up to max_dist differences; x_drop 0 takes the
/// larger of the extension parameters' drop-offs.  Null when out of memory.
GreedyAlignMem* s_GreedyAlignMemAlloc(const TovinScoringParameters* score_params,
                                      const TovinExtensionParameters* ext_params,
                                      int32_t max_dist, int32_t x_drop);
GreedyAlignMem* s_GreedyAlignMemFree(GreedyAlignMem* mem);

/// Linear gap costs: the distance of the best extension, -1 when it would
/// pass max_dist.  seq2 is one base a byte (layout 4; 201 marks a fence) or
/// packed four a byte starting at base `layout` of its first byte.  With an
/// edit block the operations are appended from the far end back.
int32_t TOVIN_GreedyAlign(const uint8_t* seq1, int32_t len1, const uint8_t* seq2, int32_t len2,
                          Boolean reverse, int32_t xdrop_threshold, int32_t match_cost,
                          int32_t mismatch_cost, int32_t* seq1_align_len,
                          int32_t* seq2_align_len, GreedyAlignMem* aux_data,
                          GapPrelimEditBlock* edit_block, uint8_t rem, Boolean* fence_hit,
                          GreedySeed* seed);

/// Affine gap costs: the best score (doubled when match_cost is odd), -1
/// when max_dist would be passed.  Both gap costs 0 take the linear form.
int32_t TOVIN_AffineGreedyAlign(const uint8_t* seq1, int32_t len1, const uint8_t* seq2,
                                int32_t len2, Boolean reverse, int32_t xdrop_threshold,
                                int32_t match_cost, int32_t mismatch_cost,
                                int32_t in_gap_open, int32_t in_gap_extend,
                                int32_t* seq1_align_len, int32_t* seq2_align_len,
                                GreedyAlignMem* aux_data, GapPrelimEditBlock* edit_block,
                                uint8_t rem, Boolean* fence_hit, GreedySeed* seed);

/// Extends a seed both ways and scores it; score-only it records in the
/// workspace where a traceback should start, with traceback it leaves the
/// tidied script there.  0, or -1 when the greedy memory cannot grow.
int32_t TOVIN_GreedyGappedAlignment(const uint8_t* query, const uint8_t* subject,
                                    int32_t query_length, int32_t subject_length,
                                    TovinGapAlignStruct* gap_align,
                                    const TovinScoringParameters* score_params,
                                    int32_t q_off, int32_t s_off, Boolean compressed_subject,
                                    Boolean do_traceback, Boolean* fence_hit);

}  // namespace vorn

#endif
