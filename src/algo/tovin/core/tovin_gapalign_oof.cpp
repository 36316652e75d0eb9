// Gapped alignment of a protein against the three interleaved reading frames
// of a nucleotide sequence, so that an alignment may change frame.  Columns
// are mixed-frame positions: a step of 3 is an in-frame codon, steps of 1, 2,
// 4 and 5 are frame shifts.
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_def.hpp>

#include "tovin_gapalign_private.hpp"

#include <algorithm>

namespace vorn {

namespace {

const int32_t kCodon = 3;

enum {
    kOofStepMask = 0x07,
    kOofGapState = 0x08,       // a gap gave the cell its score
    kOofVerticalExt = 0x10,    // the vertical gap value kept continues an earlier one
    kOofHorizontalExt = 0x40,  // the horizontal gap value carried on continues an earlier one
    kOofVertical = eGapOpGapInQuery,     // a protein residue against a gap
    kOofHorizontal = eGapOpGapInSubject  // a codon against a gap in the protein
};

inline int32_t s_Floor(int32_t v) { return v < kMinusInfinity ? kMinusInfinity : v; }

template <bool kTraceback>
int32_t s_MixedFrameCore(const uint8_t* P, const uint8_t* X, int32_t M, int32_t N,
                         int32_t* best_row, int32_t* best_column,
                         GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                         const TovinScoringParameters* score_params, int32_t query_offset,
                         bool reversed)
{
    *best_row = 0;
    *best_column = reversed ? 0 : -2;
    if (M <= 0 || N <= 0)
        return 0;
    const int32_t gap_open = score_params->gap_open;
    const int32_t gap_extend = score_params->gap_extend;
    const int32_t goe = gap_open + gap_extend;
    const int32_t shift_pen = score_params->shift_pen;
    const int32_t x_drop = std::max(ga->x_drop, goe);
    const int32_t extra = gap_extend > 0 ? kCodon * (x_drop / gap_extend) + 15 : N + 5;
    // Forwards column j holds the codon at X[j - 2], so j runs to N + 2;
    // backwards it holds X[-j].
    const int32_t limit = reversed ? N : N + 2;
    // Forwards no codon may start before the start point (columns 1 and 2):
    // it would overlap the left part's last codon.
    const int32_t first_codon_column = reversed ? 1 : kCodon;

    int32_t* const* pssm = ga->uses_pssm ? ga->score_block->pssm->matrix->scores : nullptr;
    int32_t* const* matrix =
        ga->score_block->score_matrix ? ga->score_block->score_matrix->scores : nullptr;
    Tovin_DeferredRows* const deferred = pssm ? ga->deferred_rows : nullptr;
    auto row_of = [=](int32_t i) -> const int32_t* {
        if (pssm) {
            s_RowReady(deferred, reversed ? M - i : query_offset + i);
            return pssm[reversed ? M - i : query_offset + i];
        }
        return matrix[reversed ? P[-i] : P[i]];
    };
    auto column_of = [=](int32_t j) { return reversed ? X[-j] : X[j - 2]; };

    auto failed = [&]() {
        if (kTraceback)
            edit_block->failed = true;
        return 0;
    };
    SRowTables tables;
    if (!s_XDropSetUp(ga, extra, kTraceback ? &tables : nullptr))
        return failed();

    // Row 0: leading gaps of whole codons only.
    GapDPCell* cells = ga->dp_cells;
    cells[0].score = 0;
    cells[0].gap_score = -goe;
    int32_t b_end = 1;  // one past the last live cell of the row above
    for (int32_t j = 1; j <= limit && j < extra; ++j) {
        if (j % kCodon) {
            cells[j].score = cells[j].gap_score = kMinusInfinity;
            continue;
        }
        const int32_t score = -(gap_open + (j / kCodon) * gap_extend);
        if (score < -x_drop)
            break;
        cells[j].score = score;
        cells[j].gap_score = score - goe;
        b_end = j + 1;
    }
    if (kTraceback) {
        GapStateChunk* chunk = s_GapStateGetChunk(ga, b_end + 1);
        if (!chunk)
            return failed();
        tables.rows[0] = chunk->states + chunk->used;
        tables.starts[0] = 0;
        std::fill(tables.rows[0], tables.rows[0] + b_end, static_cast<uint8_t>(kOofHorizontal));
        chunk->used += b_end + 1;
    }

    int32_t best = 0, best_i = 0, best_j = 0, first_j = 0;
    for (int32_t i = 1; i <= M; ++i) {
        // Room for the diagonal reach (5 columns) and the gaps that can
        // still run on past it.
        const int64_t room = gap_extend > 0 ? static_cast<int64_t>(b_end) + extra
                                            : static_cast<int64_t>(limit) + 1;
        if (!s_GrowDPCells(ga, room + 6, room + 100, true))
            return failed();
        cells = ga->dp_cells;
        const int32_t row_last = static_cast<int32_t>(std::min<int64_t>(limit, room));

        uint8_t* states = nullptr;
        GapStateChunk* chunk = nullptr;
        const int32_t row_first = first_j;
        if (kTraceback) {
            if (!tables.Reserve(i)
                || !(chunk = s_GapStateGetChunk(ga, row_last - row_first + 2))) {
                edit_block->failed = true;
                break;
            }
            states = chunk->states + chunk->used;
            tables.rows[i] = states;
            tables.starts[i] = row_first;
        }

        const int32_t* row = row_of(i);
        const int32_t diag_last = std::min(b_end + 4, row_last);
        // Scores of the row above at j - 1 .. j - 5.
        int32_t p1 = kMinusInfinity, p2 = kMinusInfinity, p3 = kMinusInfinity,
                p4 = kMinusInfinity, p5 = kMinusInfinity;
        int32_t h[kCodon] = {kMinusInfinity, kMinusInfinity, kMinusInfinity};
        int32_t last_live = -1;
        int32_t j = first_j;
        for (int r = j % kCodon; j <= row_last; ++j, r = r == kCodon - 1 ? 0 : r + 1) {
            if (j > diag_last && std::max(h[0], std::max(h[1], h[2])) < best - x_drop)
                break;
            GapDPCell& cell = cells[j];
            const int32_t above = j < b_end ? cell.score : kMinusInfinity;
            const int32_t vertical = j < b_end ? cell.gap_score : kMinusInfinity;

            int32_t score = kMinusInfinity;
            uint8_t op = eGapOpAligned;
            if (j >= first_codon_column && j <= diag_last) {
                int32_t shifted = p1;
                uint8_t shift_step = 1;
                if (p4 > shifted) { shifted = p4; shift_step = 4; }
                if (p2 > shifted) { shifted = p2; shift_step = 2; }
                if (p5 > shifted) { shifted = p5; shift_step = 5; }
                shifted -= shift_pen;
                int32_t from = p3;
                if (shifted > from) {
                    from = shifted;
                    op = shift_step;
                }
                if (from > kMinusInfinity)
                    score = from + row[column_of(j)];
            }
            p5 = p4;
            p4 = p3;
            p3 = p2;
            p2 = p1;
            p1 = above;

            // The diagonal wins ties with the gaps, the horizontal gap with
            // the vertical one.
            int32_t gap = vertical;
            uint8_t gap_op = kOofVertical;
            if (h[r] >= gap) {
                gap = h[r];
                gap_op = kOofHorizontal;
            }
            if (gap > score) {
                score = gap;
                op = gap_op | kOofGapState;
            }
            if (best - score > x_drop) {
                if (j == first_j)
                    ++first_j;
                score = kMinusInfinity;
            } else {
                last_live = j;
                if (score > best) {
                    best = score;
                    best_i = i;
                    best_j = j;
                }
            }
            const int32_t open = score - goe;
            const int32_t v_ext = vertical - gap_extend, h_ext = h[r] - gap_extend;
            if (kTraceback) {
                if (v_ext >= open)
                    op |= kOofVerticalExt;
                if (h_ext >= open)
                    op |= kOofHorizontalExt;
                states[j - row_first] = op;
            }
            cell.gap_score = s_Floor(std::max(open, v_ext));
            h[r] = s_Floor(std::max(open, h_ext));
            cell.score = score;
        }
        if (kTraceback)
            chunk->used += j - row_first + 1;
        if (last_live < first_j)
            break;
        b_end = last_live + 1;  // cells from here on are read as dead
    }

    *best_row = best_i;
    *best_column = reversed ? best_j : best_j - 2;
    if (kTraceback && !edit_block->failed) {
        int32_t i = best_i, j = best_j;
        uint8_t op = eGapOpAligned;
        while (i > 0 || j > 0) {
            const int32_t at = j - tables.starts[i];
            if (at < 0 || j < 0) {  // never on a consistent path
                edit_block->failed = true;
                break;
            }
            const uint8_t state = tables.rows[i][at];
            if (!((op == kOofVertical && (state & kOofVerticalExt))
                  || (op == kOofHorizontal && (state & kOofHorizontalExt))))
                op = state & kOofStepMask;
            if (op == kOofVertical) {
                --i;
            } else if (op == kOofHorizontal) {
                j -= kCodon;
            } else {
                --i;
                j -= op;
            }
            if (GapPrelimEditBlockAdd(edit_block, static_cast<EGapOpType>(op), 1))
                break;
        }
    }
    return best;
}

/// Emits one element of the alignment in script form: the frame shift that
/// brings it `jump` positions after the previous element, then the element.
int16_t s_EmitElement(GapPrelimEditBlock* out, uint8_t kind, int32_t jump)
{
    int16_t status = 0;
    if (kind != kOofVertical) {
        // Jumps of 6 or 7 only arise where two frame shifts meet at the
        // start point: the whole codon between them is a codon gap.
        while (jump >= 2 * kCodon && !status) {
            status = GapPrelimEditBlockAdd(out, static_cast<EGapOpType>(kOofHorizontal), 1);
            jump -= kCodon;
        }
        if (jump != kCodon && jump > 0 && !status)
            status = GapPrelimEditBlockAdd(out, static_cast<EGapOpType>(jump), 1);
    }
    const bool gap = kind == kOofVertical || kind == kOofHorizontal;
    if (!status)
        status = GapPrelimEditBlockAdd(out, gap ? static_cast<EGapOpType>(kind) : eGapOpAligned, 1);
    return status;
}

int32_t s_Advance(int32_t kind) { return kind == kOofHorizontal ? kCodon : kind; }

}  // namespace

int32_t s_MixedFrameGappedAlign(const uint8_t* P, const uint8_t* X, int32_t M, int32_t N,
                                int32_t* best_row, int32_t* best_column, Boolean score_only,
                                GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                                const TovinScoringParameters* score_params,
                                int32_t query_offset, Boolean reversed)
{
    if (score_only || !edit_block)
        return s_MixedFrameCore<false>(P, X, M, N, best_row, best_column, nullptr, ga,
                                       score_params, query_offset, reversed);
    return s_MixedFrameCore<true>(P, X, M, N, best_row, best_column, edit_block, ga,
                                  score_params, query_offset, reversed);
}

int32_t s_MixedFrameAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                          int32_t* a_offset, int32_t* b_offset, Boolean score_only,
                          GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                          const TovinScoringParameters* score_params, int32_t query_offset,
                          Boolean reversed, Boolean switch_sequences)
{
    if (switch_sequences)
        return s_MixedFrameGappedAlign(B, A, N, M, b_offset, a_offset, score_only, edit_block,
                                       ga, score_params, query_offset, reversed);
    return s_MixedFrameGappedAlign(A, B, M, N, a_offset, b_offset, score_only, edit_block, ga,
                                   score_params, query_offset, reversed);
}

int32_t s_OutOfFrameGappedAlignmentWithTraceback(ETovinProgramType program,
                                                 const uint8_t* query, const uint8_t* subject,
                                                 TovinGapAlignStruct* ga,
                                                 const TovinScoringParameters* score_params,
                                                 int32_t q_off, int32_t s_off,
                                                 int32_t query_length, int32_t subject_length,
                                                 Boolean* fence_hit)
{
    // The translated query is the mixed-frame side of the translated-query
    // program; otherwise the subject is.
    const bool swap = program == eProgTovinx;
    const int32_t q_limit = swap ? query_length - 2 : query_length;
    const int32_t s_limit = swap ? subject_length : subject_length - 2;
    GapPrelimEditBlock* R = ga->reverse_block;
    GapPrelimEditBlock* F = ga->forward_block;

    int32_t off_q = 0, off_s = 0;
    const int32_t score_left =
        s_MixedFrameAlign(query + q_off, subject + s_off, q_off, s_off, &off_q, &off_s, false,
                          R, ga, score_params, q_off, true, swap);
    ga->q_begin = q_off - off_q;
    ga->s_begin = s_off - off_s;
    int32_t score_right = 0;
    ga->q_end = q_off;
    ga->s_end = s_off;
    if (!(fence_hit && *fence_hit) && q_off < q_limit && s_off < s_limit) {
        score_right = s_MixedFrameAlign(query + q_off - 1, subject + s_off - 1, q_limit - q_off,
                                        s_limit - s_off, &off_q, &off_s, false, F, ga,
                                        score_params, q_off - 1, false, swap);
        if (F->pair_count > 0) {
            ga->q_end = q_off + off_q;
            ga->s_end = s_off + off_s;
        }
    }
    if (R->failed || F->failed)
        return kTovinStatusOutOfMemory;

    // Rebuild the script from the elements' mixed-frame positions, left to
    // right: each codon carries the frame shift that leads to it from the
    // element before it, so the runs add up to the aligned lengths.
    const int32_t nuc_begin = swap ? ga->q_begin : ga->s_begin;
    const int32_t nuc_start = swap ? q_off : s_off;
    GapPrelimEditBlock* out = GapPrelimEditBlockNew();
    if (!out)
        return kTovinStatusOutOfMemory;
    int16_t status = 0;
    bool any_codon = false;
    // The first codon follows a virtual one in frame with it, so an
    // alignment starting on a frame shift keeps that shift.
    int32_t prev = nuc_begin - kCodon;
    auto element = [&](int32_t kind, int32_t position) {
        if (status)
            return;
        status = s_EmitElement(out, static_cast<uint8_t>(kind), position - prev);
        if (kind != kOofVertical) {
            prev = position;
            any_codon = true;
        }
    };
    // Left part: each step leads from its element to the next one right.
    int32_t position = nuc_begin;
    for (int32_t p = 0; p < R->pair_count; ++p)
        for (int32_t u = 0; u < R->pairs[p].count; ++u) {
            element(R->pairs[p].kind, position);
            position += s_Advance(R->pairs[p].kind);
        }
    // Right part, traced from its end: each step leads to its element from
    // the one before, starting from the codon before the start point.
    position = nuc_start - kCodon;
    for (int32_t p = F->pair_count - 1; p >= 0; --p)
        for (int32_t u = 0; u < F->pairs[p].count; ++u) {
            position += s_Advance(F->pairs[p].kind);
            element(F->pairs[p].kind, position);
        }
    if (F->pair_count == 0) {
        // Without a right part the alignment ends at the left part's last codon.
        (swap ? ga->q_end : ga->s_end) = any_codon ? prev + 1 : nuc_begin;
    }

    if (!status && out->pair_count > 0) {
        if ((ga->script = GapEditScriptNew(out->pair_count))) {
            for (int32_t p = 0; p < out->pair_count; ++p) {
                ga->script->kinds[p] = out->pairs[p].kind;
                ga->script->lengths[p] = out->pairs[p].count;
            }
        } else {
            status = kTovinStatusOutOfMemory;
        }
    }
    GapPrelimEditBlockFree(out);
    if (status)
        return kTovinStatusOutOfMemory;
    ga->best_score = score_left + score_right;
    return 0;
}

}  // namespace vorn
