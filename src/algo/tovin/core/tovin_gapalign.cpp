#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_greedy.hpp>
#include "tovin_gapalign_private.hpp"
#include <algo/tovin/core/tovin_jumper.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vorn {

static const int32_t kInitialDPCells = 1000;

int16_t TOVIN_GapAlignStructNew(const TovinScoringParameters* score_params,
                                const TovinExtensionParameters* ext_params,
                                uint32_t max_subject_length, TovinScoreBlk* sbp,
                                TovinGapAlignStruct** gap_align_ptr)
{
    if (!score_params || !ext_params || !sbp || !gap_align_ptr)
        return -1;
    *gap_align_ptr = nullptr;
    TovinGapAlignStruct* ga = static_cast<TovinGapAlignStruct*>(calloc(1, sizeof *ga));
    if (!ga)
        return -1;
    ga->score_block = sbp;
    ga->x_drop = ext_params->gap_x_dropoff;
    const TovinExtensionOptions* opts = ext_params->options;
    const int method = opts ? opts->ePrelimGapExt : ePrelimGapDynProg;
    if (opts) {
        ga->mismatch_limit = opts->max_mismatches;
        ga->mismatch_window = opts->mismatch_window;
    }
    bool ok = true;
    if (method == ePrelimGapJumper) {
        ga->jumper_mem = JumperGapAlignNew(200);
        ok = ga->jumper_mem != nullptr;
        if (ext_params->gap_x_dropoff == 0)
            ga->x_drop = std::max(score_params->gap_open + score_params->gap_extend,
                                  -static_cast<int32_t>(score_params->penalty));
    } else if (method == ePrelimGapDynProg) {
        ga->dp_cells = static_cast<GapDPCell*>(malloc(kInitialDPCells * sizeof(GapDPCell)));
        ok = ga->dp_cells != nullptr;
        ga->dp_cells_capacity = ok ? kInitialDPCells : 0;
    } else {
        uint32_t len = std::min<uint32_t>(max_subject_length, 5000000u);
        ga->greedy_mem = s_GreedyAlignMemAlloc(score_params, ext_params,
                                               std::min<int32_t>(len / 2 + 1, 1000), 0);
        ok = ga->greedy_mem != nullptr;
    }
    if (ok) {
        ga->uses_pssm = sbp->pssm != nullptr;
        ga->forward_block = GapPrelimEditBlockNew();
        ga->reverse_block = GapPrelimEditBlockNew();
        ok = ga->forward_block && ga->reverse_block;
    }
    if (!ok) {
        TOVIN_GapAlignStructFree(ga);
        return -1;
    }
    *gap_align_ptr = ga;
    return 0;
}

GapStateChunk* GapStateFree(GapStateChunk* chunk)
{
    while (chunk) {
        GapStateChunk* next = chunk->next;
        free(chunk->states);
        free(chunk);
        chunk = next;
    }
    return nullptr;
}

TovinGapAlignStruct* TOVIN_GapAlignStructFree(TovinGapAlignStruct* ga)
{
    if (ga) {
        GapEditScriptDelete(ga->script);
        GapPrelimEditBlockFree(ga->forward_block);
        GapPrelimEditBlockFree(ga->reverse_block);
        s_GreedyAlignMemFree(ga->greedy_mem);
        GapStateFree(ga->state_chunks);
        free(ga->dp_cells);
        JumperGapAlignFree(ga->jumper_mem);
        free(ga);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Traceback state store

static const int32_t kMinStateChunk = 2097152;

GapStateChunk* s_GapStateGetChunk(TovinGapAlignStruct* ga, int32_t length)
{
    length += length / 3;
    const int32_t size = std::max(length, kMinStateChunk);
    GapStateChunk** link = &ga->state_chunks;
    for (GapStateChunk* c = ga->state_chunks; c; link = &c->next, c = c->next) {
        if (c->capacity - c->used > length)
            return c;
        if (c->used == 0) {
            uint8_t* buf = static_cast<uint8_t*>(malloc(size));
            if (!buf)
                return nullptr;
            free(c->states);
            c->states = buf;
            c->capacity = size;
            return c;
        }
    }
    GapStateChunk* c = static_cast<GapStateChunk*>(calloc(1, sizeof *c));
    if (!c)
        return nullptr;
    if (!(c->states = static_cast<uint8_t*>(malloc(size)))) {
        free(c);
        return nullptr;
    }
    c->capacity = size;
    *link = c;
    return c;
}

// ---------------------------------------------------------------------------
// X-drop dynamic programming

enum {
    kStateHorizontalExt = 0x10,  // the row gap carried on was an extension
    kStateVerticalExt = 0x40     // the column gap kept was an extension
};

bool s_GrowDPCells(TovinGapAlignStruct* ga, int64_t needed, int64_t wanted, bool keep)
{
    if (ga->dp_cells_capacity >= needed)
        return true;
    const int64_t cells = std::max<int64_t>(wanted, 2 * static_cast<int64_t>(ga->dp_cells_capacity));
    if (cells > INT32_MAX / static_cast<int64_t>(sizeof(GapDPCell)))
        return false;
    GapDPCell* grown;
    if (keep) {
        grown = static_cast<GapDPCell*>(realloc(ga->dp_cells, cells * sizeof(GapDPCell)));
    } else {
        free(ga->dp_cells);
        ga->dp_cells = nullptr;
        ga->dp_cells_capacity = 0;
        grown = static_cast<GapDPCell*>(malloc(cells * sizeof(GapDPCell)));
    }
    if (!grown)
        return false;
    ga->dp_cells = grown;
    ga->dp_cells_capacity = static_cast<int32_t>(cells);
    return true;
}

bool s_XDropSetUp(TovinGapAlignStruct* ga, int32_t extra, SRowTables* tables)
{
    if (!s_GrowDPCells(ga, extra, static_cast<int64_t>(extra) + 100, false))
        return false;
    if (tables) {
        for (GapStateChunk* c = ga->state_chunks; c; c = c->next)
            c->used = 0;
        if (!tables->Reserve(0))
            return false;
    }
    return true;
}

/// The band pass shared by the score-only and the traceback forms.  The
/// inner loop touches only the contiguous DP cells, the row's score vector
/// and, with traceback, one state byte per cell.
/// `row_of(a)` gives the score vector of row a, `column_of(b)` the residue
/// of column b (1-based); `x_drop_in` is the drop-off before raising.
template <bool kTraceback, class TRowOf, class TColumnOf>
static int32_t s_XDropCore(int32_t M, int32_t N, TRowOf row_of, TColumnOf column_of,
                           int32_t* a_offset, int32_t* b_offset, GapPrelimEditBlock* edit_block,
                           TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                           int32_t x_drop_in, Boolean* fence_hit)
{
    *a_offset = 0;
    *b_offset = 0;
    if (M <= 0 || N <= 0)
        return 0;
    const int32_t gap_open = score_params->gap_open;
    const int32_t gap_extend = score_params->gap_extend;
    const int32_t goe = gap_open + gap_extend;
    const int32_t x_drop = std::max(x_drop_in, goe);
    const int32_t extra = gap_extend > 0 ? x_drop / gap_extend + 3 : N + 3;

    auto failed = [&]() {
        if (kTraceback)
            edit_block->failed = true;
        return 0;
    };
    SRowTables tables;
    if (!s_XDropSetUp(ga, extra, kTraceback ? &tables : nullptr))
        return failed();

    GapDPCell* cells = ga->dp_cells;
    cells[0].score = 0;
    cells[0].gap_score = -goe;
    int32_t b_size = 1;
    for (int32_t score = -goe; b_size <= N && score >= -x_drop; ++b_size, score -= gap_extend) {
        cells[b_size].score = score;
        cells[b_size].gap_score = score - goe;
    }
    if (kTraceback) {
        GapStateChunk* chunk = s_GapStateGetChunk(ga, b_size + extra);
        if (!chunk)
            return failed();
        tables.rows[0] = chunk->states + chunk->used;
        tables.starts[0] = 0;
        memset(tables.rows[0], 0, b_size);
        chunk->used += b_size + 1;
    }

    int32_t best = 0, best_a = 0, best_b = 0, first_b = 0;
    int32_t limit = N;                 // last column the band may reach
    int32_t fence_col = INT32_MAX;     // column of a fence seen in B
    for (int32_t a = 1; a <= M; ++a) {
        const int32_t* row = row_of(a);

        uint8_t* states = nullptr;
        GapStateChunk* chunk = nullptr;
        const int32_t row_first_b = first_b;
        if (kTraceback) {
            const int32_t want = (gap_extend > 0 ? b_size + extra : N + 3) - first_b;
            if (!tables.Reserve(a) || !(chunk = s_GapStateGetChunk(ga, want))) {
                edit_block->failed = true;
                break;
            }
            states = chunk->states + chunk->used;
            tables.rows[a] = states;
            tables.starts[a] = first_b;
        }

        int32_t score = kMinusInfinity, row_gap = kMinusInfinity;
        int32_t last_b = first_b;
        int32_t b = first_b;
        for (; b < b_size; ++b) {
            if (kTraceback && b == fence_col) {
                if (fence_hit) {
                    *fence_hit = true;
                    *a_offset = best_a;
                    *b_offset = best_b;
                    return best;
                }
                limit = b - 1;  // nothing at or beyond the fence is reachable
                break;
            }
            GapDPCell& cell = cells[b];
            int32_t next_score = kMinusInfinity;
            if (b < limit) {
                const uint8_t residue = column_of(b + 1);
                if (kTraceback && residue == kTovinFenceByte)
                    fence_col = b + 1;
                else
                    next_score = cell.score + row[residue];
            }
            uint8_t op = eGapOpAligned;
            if (cell.gap_score > score) {
                score = cell.gap_score;
                op = eGapOpGapInSubject;
            }
            if (row_gap > score) {
                score = row_gap;
                op = eGapOpGapInQuery;
            }
            if (best - score > x_drop) {
                if (b == first_b)
                    ++first_b;
                else
                    cell.score = kMinusInfinity;
            } else {
                last_b = b;
                if (score > best) {
                    best = score;
                    best_a = a;
                    best_b = b;
                }
                const int32_t open = score - goe;
                if (kTraceback) {
                    if (cell.gap_score - gap_extend >= open)
                        op |= kStateVerticalExt;
                    if (row_gap - gap_extend >= open)
                        op |= kStateHorizontalExt;
                }
                row_gap = std::max(open, row_gap - gap_extend);
                cell.gap_score = std::max(open, cell.gap_score - gap_extend);
                cell.score = score;
            }
            if (kTraceback)
                states[b - row_first_b] = op;
            score = next_score;
        }
        if (b < b_size)  // cut at a fence
            b_size = b;

        if (first_b >= b_size) {
            if (kTraceback)
                chunk->used += 1;
            break;
        }
        if (last_b + extra + 3 >= ga->dp_cells_capacity) {
            if (!s_GrowDPCells(ga, static_cast<int64_t>(last_b) + extra + 4,
                               static_cast<int64_t>(last_b) + extra + 100, true)) {
                if (kTraceback)
                    edit_block->failed = true;
                break;
            }
            cells = ga->dp_cells;
        }
        if (last_b < b_size - 1) {
            b_size = last_b + 1;
        } else {
            while (row_gap >= best - x_drop && b_size <= limit) {
                cells[b_size].score = row_gap;
                cells[b_size].gap_score = row_gap - goe;
                if (kTraceback)
                    states[b_size - row_first_b] = eGapOpGapInQuery | kStateHorizontalExt;
                row_gap -= gap_extend;
                ++b_size;
            }
        }
        if (b_size <= limit) {
            cells[b_size].score = kMinusInfinity;
            cells[b_size].gap_score = kMinusInfinity;
            if (kTraceback)
                states[b_size - row_first_b] = 0;
            ++b_size;
        }
        if (kTraceback)
            chunk->used += std::max(b, b_size) - row_first_b + 1;
    }

    *a_offset = best_a;
    *b_offset = best_b;
    if (kTraceback && !edit_block->failed) {
        int32_t a = best_a, b = best_b;
        uint8_t op = eGapOpAligned;
        while (a > 0 || b > 0) {
            const uint8_t state = tables.rows[a][b - tables.starts[a]];
            if (!((op == eGapOpGapInQuery && (state & kStateHorizontalExt))
                  || (op == eGapOpGapInSubject && (state & kStateVerticalExt))))
                op = state & 7;
            if (op == eGapOpGapInQuery) {
                --b;
            } else if (op == eGapOpGapInSubject) {
                --a;
            } else {
                --a;
                --b;
            }
            if (GapPrelimEditBlockAdd(edit_block, static_cast<EGapOpType>(op), 1))
                break;
        }
    }
    return best;
}

template <bool kReverse, bool kTraceback>
static int32_t s_XDropAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                            int32_t* a_offset, int32_t* b_offset,
                            GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                            const TovinScoringParameters* score_params, int32_t query_offset,
                            bool pssm_from_end, Boolean* fence_hit)
{
    int32_t* const* pssm = ga->uses_pssm ? ga->score_block->pssm->matrix->scores : nullptr;
    int32_t* const* matrix = ga->score_block->score_matrix ? ga->score_block->score_matrix->scores
                                                           : nullptr;
    auto row_of = [=](int32_t a) -> const int32_t* {
        if (pssm)
            return pssm[pssm_from_end ? M - a : query_offset + a];
        return matrix[kReverse ? A[M - a] : A[a]];
    };
    auto column_of = [=](int32_t b) { return kReverse ? B[N - b] : B[b]; };
    return s_XDropCore<kTraceback>(M, N, row_of, column_of, a_offset, b_offset, edit_block, ga,
                                   score_params, ga->x_drop, fence_hit);
}

/// Base at a position of a subject packed four to a byte, the first
/// position of a byte in its top two bits; negative positions lie before
/// the start byte.
static inline uint8_t s_PackedBase(const uint8_t* packed, int64_t position)
{
    const int64_t byte = position >= 0 ? position / 4 : -((-position + 3) / 4);
    const int64_t in_byte = position - 4 * byte;
    return (packed[byte] >> (6 - 2 * in_byte)) & 3;
}

int32_t s_PackedSubjectGappedAlign(const uint8_t* A, const uint8_t* B, int32_t query_length,
                                   int32_t subject_length, int32_t* query_offset,
                                   int32_t* subject_offset, TovinGapAlignStruct* ga,
                                   const TovinScoringParameters* score_params, Boolean reverse,
                                   int32_t x_drop)
{
    int32_t* const* matrix = ga->score_block->score_matrix->scores;
    // Rows walk the subject, columns the query, both from the start pair on
    // (forwards) or from the pair before it (backwards).
    auto forward_row = [=](int32_t k) -> const int32_t* { return matrix[s_PackedBase(B, k - 1)]; };
    auto forward_column = [=](int32_t c) { return A[c - 1]; };
    auto reverse_row = [=](int32_t k) -> const int32_t* { return matrix[s_PackedBase(B, -k)]; };
    auto reverse_column = [=](int32_t c) { return A[-c]; };
    return reverse
        ? s_XDropCore<false>(subject_length, query_length, reverse_row, reverse_column,
                             subject_offset, query_offset, nullptr, ga, score_params, x_drop,
                             nullptr)
        : s_XDropCore<false>(subject_length, query_length, forward_row, forward_column,
                             subject_offset, query_offset, nullptr, ga, score_params, x_drop,
                             nullptr);
}

/// Score-only extension with gaps on a lattice only: horizontal gaps in
/// rows whose index is a multiple of 10, vertical gaps in such columns.
template <bool kReverse>
static int32_t s_Lattice(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                         int32_t* a_offset, int32_t* b_offset, TovinGapAlignStruct* ga,
                         const TovinScoringParameters* score_params, int32_t query_offset)
{
    static const int32_t kLattice = 10;
    *a_offset = 0;
    *b_offset = 0;
    if (M <= 0 || N <= 0)
        return 0;
    const int32_t gap_extend = score_params->gap_extend;
    const int32_t goe = score_params->gap_open + gap_extend;
    const int32_t x_drop = std::max(ga->x_drop, goe);
    const int32_t extra = gap_extend > 0 ? x_drop / gap_extend + 3 : N + 3;
    if (!s_GrowDPCells(ga, extra, static_cast<int64_t>(extra) + 100, false))
        return 0;
    int32_t** matrix = ga->uses_pssm ? ga->score_block->pssm->matrix->scores
                                     : ga->score_block->score_matrix->scores;
    GapDPCell* cells = ga->dp_cells;
    cells[0].score = 0;
    cells[0].gap_score = -goe;
    int32_t b_size = 1;
    for (int32_t score = -goe; b_size <= N && score >= -x_drop; ++b_size, score -= gap_extend) {
        cells[b_size].score = score;
        cells[b_size].gap_score = score - goe;
    }
    int32_t best = 0, best_a = 0, best_b = 0, first_b = 0;
    for (int32_t a = 1; a <= M; ++a) {
        const int32_t* row = ga->uses_pssm ? matrix[kReverse ? M - a : query_offset + a]
                                           : matrix[kReverse ? A[M - a] : A[a]];
        const bool gap_row = a % kLattice == 0;
        int32_t score = kMinusInfinity, row_gap = kMinusInfinity, last_b = first_b;
        for (int32_t b = first_b; b < b_size; ++b) {
            GapDPCell& cell = cells[b];
            const int32_t next_score =
                b < N ? cell.score + row[kReverse ? B[N - b - 1] : B[b + 1]] : kMinusInfinity;
            const bool gap_col = b % kLattice == 0;
            if (gap_col)
                score = std::max(score, cell.gap_score);
            if (gap_row)
                score = std::max(score, row_gap);
            if (best - score > x_drop) {
                if (b == first_b)
                    ++first_b;
                else
                    cell.score = kMinusInfinity;
            } else {
                last_b = b;
                if (score > best) {
                    best = score;
                    best_a = a;
                    best_b = b;
                }
                if (gap_row)
                    row_gap = std::max(score - goe, row_gap - gap_extend);
                if (gap_col)
                    cell.gap_score = std::max(score - goe, cell.gap_score - gap_extend);
                cell.score = score;
            }
            score = next_score;
        }
        if (first_b >= b_size)
            break;
        if (last_b + extra + 3 >= ga->dp_cells_capacity) {
            if (!s_GrowDPCells(ga, static_cast<int64_t>(last_b) + extra + 4,
                               static_cast<int64_t>(last_b) + extra + 100, true))
                break;
            cells = ga->dp_cells;
        }
        if (last_b < b_size - 1) {
            b_size = last_b + 1;
        } else {
            // Ordinary rows carry the diagonal into the next column instead.
            int32_t carry = gap_row ? row_gap : score;
            while (carry >= best - x_drop && b_size <= N) {
                cells[b_size].score = carry;
                cells[b_size].gap_score = carry - goe;
                carry -= gap_extend;
                ++b_size;
            }
        }
        if (b_size <= N) {
            cells[b_size].score = kMinusInfinity;
            cells[b_size].gap_score = kMinusInfinity;
            ++b_size;
        }
    }
    *a_offset = best_a;
    *b_offset = best_b;
    return best;
}

int32_t s_LatticeGappedAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                             int32_t* a_offset, int32_t* b_offset, TovinGapAlignStruct* ga,
                             const TovinScoringParameters* score_params, int32_t query_offset,
                             Boolean reverse_sequence)
{
    return reverse_sequence
        ? s_Lattice<true>(A, B, M, N, a_offset, b_offset, ga, score_params, query_offset)
        : s_Lattice<false>(A, B, M, N, a_offset, b_offset, ga, score_params, query_offset);
}

int32_t ALIGN_EX(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N, int32_t* a_offset,
                 int32_t* b_offset, GapPrelimEditBlock* edit_block,
                 TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                 int32_t query_offset, Boolean reversed, Boolean reverse_sequence,
                 Boolean* fence_hit)
{
    const bool from_end = reversed || reverse_sequence;
    return reverse_sequence
        ? s_XDropAlign<true, true>(A, B, M, N, a_offset, b_offset, edit_block, ga, score_params,
                                   query_offset, from_end, fence_hit)
        : s_XDropAlign<false, true>(A, B, M, N, a_offset, b_offset, edit_block, ga,
                                    score_params, query_offset, from_end, fence_hit);
}

int32_t Tovin_SemiGappedAlign(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                              int32_t* a_offset, int32_t* b_offset, Boolean score_only,
                              GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                              const TovinScoringParameters* score_params, int32_t query_offset,
                              Boolean reversed, Boolean reverse_sequence, Boolean* fence_hit)
{
    if (!score_only)
        return ALIGN_EX(A, B, M, N, a_offset, b_offset, edit_block, ga, score_params,
                        query_offset, reversed, reverse_sequence, fence_hit);
    const bool from_end = reversed || reverse_sequence;
    return reverse_sequence
        ? s_XDropAlign<true, false>(A, B, M, N, a_offset, b_offset, nullptr, ga, score_params,
                                    query_offset, from_end, nullptr)
        : s_XDropAlign<false, false>(A, B, M, N, a_offset, b_offset, nullptr, ga, score_params,
                                     query_offset, from_end, nullptr);
}

}  // namespace vorn
