#ifndef ALGO_TOVIN_CORE___TOVIN_GAPALIGN__HPP
#define ALGO_TOVIN_CORE___TOVIN_GAPALIGN__HPP

/// The per-thread gapped alignment workspace and the X-drop dynamic
/// programming that extends an alignment from a seed in one direction.

#include <algo/tovin/core/tovin_gapinfo.hpp>
#include <algo/tovin/core/tovin_parameters.hpp>

namespace vorn {

/// Minus infinity of every dynamic programming: a cell holding it is dead.
enum { kMinusInfinity = -1073741824 };

struct GapDPCell {
    int32_t score;
    int32_t gap_score;
};

struct GapStateChunk {
    int32_t        capacity;
    int32_t        used;
    uint8_t*       states;
    GapStateChunk* next;
};

/// Memory of the greedy and of the read mapper's aligners, made here and
/// filled by those aligners.
struct GreedyAlignMem;
struct JumperGapAlign;
struct Tovin_DeferredRows;

struct TovinGapAlignStruct {
    Boolean             uses_pssm;
    GapStateChunk*      state_chunks;
    GapEditScript*      script;
    GapPrelimEditBlock* forward_block;
    GapPrelimEditBlock* reverse_block;
    GreedyAlignMem*     greedy_mem;
    GapDPCell*          dp_cells;
    int32_t             dp_cells_capacity;
    TovinScoreBlk*      score_block;
    int32_t             x_drop;
    int32_t             mismatch_limit;
    int32_t             mismatch_window;
    int32_t             q_begin;
    int32_t             q_end;
    int32_t             s_begin;
    int32_t             s_end;
    int32_t             seed_q;
    int32_t             seed_s;
    int32_t             best_score;
    JumperGapAlign*     jumper_mem;
    /// The vector pass's band: scores, then column gaps, band_capacity
    /// each; and the columns' residues in walking order.
    int32_t*            band_cells;
    int32_t             band_capacity;
    uint8_t*            band_columns;
    int32_t             band_columns_capacity;
    /// Keeps the X-drop passes scalar (the vector passes' reference).
    Boolean             scalar_only;
    /// Keeps the vector X-drop passes to a 256-bit register's lanes (eight
    /// of 32 bits, sixteen of 16) where the CPU has twice as many, so that
    /// both widths stay held to the scalar one.
    Boolean             eight_lanes_only;
    /// Keeps the vector X-drop passes to 32-bit scores where 16-bit ones
    /// would do, so that both stay held to the scalar one.
    Boolean             wide_scores_only;
    /// Null, or the rows of the PSSM made only as the passes reach them.
    Tovin_DeferredRows* deferred_rows;
};

int16_t TOVIN_GapAlignStructNew(const TovinScoringParameters* score_params,
                                const TovinExtensionParameters* ext_params,
                                uint32_t max_subject_length, TovinScoreBlk* sbp,
                                TovinGapAlignStruct** gap_align);
TovinGapAlignStruct* TOVIN_GapAlignStructFree(TovinGapAlignStruct* gap_align);
GapStateChunk* GapStateFree(GapStateChunk* chunk);

/// Score of the best extension of A (rows) against B (columns) from the
/// corner (0,0).  Sequences are passed one residue before the first one to
/// extend over; with reverse_sequence they are read backwards from A[M-1]
/// and B[N-1].  Without score_only this is ALIGN_EX.
int32_t Tovin_SemiGappedAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                              int32_t* a_offset, int32_t* b_offset, Boolean score_only,
                              GapPrelimEditBlock* edit_block, TovinGapAlignStruct* gap_align,
                              const TovinScoringParameters* score_params, int32_t query_offset,
                              Boolean reversed, Boolean reverse_sequence, Boolean* fence_hit);

/// The extension with traceback: its operations are appended to edit_block,
/// from the best cell back to the corner.  A fence byte in B ends the row;
/// with fence_hit given it ends the extension without traceback.  When
/// memory runs out the block is marked failed.
int32_t ALIGN_EX(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N, int32_t* a_offset,
                 int32_t* b_offset, GapPrelimEditBlock* edit_block,
                 TovinGapAlignStruct* gap_align, const TovinScoringParameters* score_params,
                 int32_t query_offset, Boolean reversed, Boolean reverse_sequence,
                 Boolean* fence_hit);

struct TovinHSP;

/// Start point from which a protein HSP is realigned: the last pair of its
/// best window of 11 pairs on the diagonal of its start, or 5 before its
/// ends when only the window ending there scores.  False when no window of
/// the HSP has a positive score.
Boolean TovinGetOffsetsForGappedAlignment(const uint8_t* query, const uint8_t* subject,
                                          const TovinScoreBlk* sbp, TovinHSP* hsp,
                                          int32_t* q_retval, int32_t* s_retval);

/// Moves a nucleotide HSP's gapped start onto its diagonal's best run of
/// identities unless the start already lies in a run of 12.
void TovinGetStartForGappedAlignmentNucl(const uint8_t* query, const uint8_t* subject,
                                         TovinHSP* hsp);

/// Aligns with traceback both ways from the start pair (q_off, s_off), which
/// belongs to the left part (with out-of-frame scoring, to the right part:
/// the mixed-frame side is counted in codon starts, its end one past the
/// last codon's start).  The offsets, score and edit script are left in
/// the workspace.  0; -1 without a workspace; 50 when the traceback ran out
/// of memory (no script is left).  A hit fence leaves the
/// alignment without its right part; the caller sees the flag and discards it.
int32_t TOVIN_GappedAlignmentWithTraceback(ETovinProgramType program, const uint8_t* query,
                                           const uint8_t* subject,
                                           TovinGapAlignStruct* gap_align,
                                           const TovinScoringParameters* score_params,
                                           int32_t q_off, int32_t s_off, int32_t query_length,
                                           int32_t subject_length, Boolean* fence_hit);

/// Copies the workspace's score and offsets into the HSP and moves its edit
/// script there (an HSP keeps its old script when there is no new one).
/// 0, or -1 when either is null.
int32_t Tovin_HSPUpdateWithTraceback(TovinGapAlignStruct* gap_align, TovinHSP* hsp);

}  // namespace vorn

#endif
