#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_greedy.hpp>
#include "tovin_gapalign_private.hpp"
#include <algo/tovin/core/tovin_jumper.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "tovin_util_private.hpp"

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
        free(ga->band_cells);
        free(ga->band_columns);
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

void s_TraceStates(const SRowTables& tables, int32_t a, int32_t b,
                          GapPrelimEditBlock* edit_block)
{
    uint8_t op = eGapOpAligned, run_op = eGapOpAligned;
    int32_t run = 0;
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
        if (op != run_op && run) {
            if (GapPrelimEditBlockAdd(edit_block, static_cast<EGapOpType>(run_op), run))
                return;
            run = 0;
        }
        run_op = op;
        ++run;
    }
    if (run)
        GapPrelimEditBlockAdd(edit_block, static_cast<EGapOpType>(run_op), run);
}

/// Whether the plain loop may run: it lets gaps fall below the floor
/// without a bound, which must stay clear of minus infinity's overflow, and
/// it opens the row gap from the diagonal alone, which needs gap_open >= 0.
static bool s_PlainGapsFit(int32_t M, int32_t N, int32_t gap_open, int32_t gap_extend)
{
    const int64_t goe = static_cast<int64_t>(gap_open) + gap_extend;
    return gap_open >= 0 && gap_extend >= 0
        && (static_cast<int64_t>(M) + 1) * goe + static_cast<int64_t>(N) * gap_extend < (1 << 29);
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
                           int32_t x_drop_in, Boolean* fence_hit, bool try_plain)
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

    // The plain loop does not look for fences: with traceback it first reads
    // the columns it is about to walk, never past a fence, and gives up (-1)
    // on meeting one, for the caller to run the general loop instead.
    const bool plain = try_plain && s_PlainGapsFit(M, N, gap_open, gap_extend);
    int32_t checked = 0;               // columns 1..checked hold no fence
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

        // A cell lives while its score stays within x_drop of the best so
        // far; `floor` is the lowest living score.
        int32_t floor = best - x_drop;
        int32_t score = kMinusInfinity, row_gap = kMinusInfinity;
        int32_t last_b = first_b;
        int32_t b = first_b;
        bool fenced = false;
        // Diagonal score from cell b into column b + 1; a fence there is
        // remembered for the next cell.
        auto diagonal = [&](int32_t b, int32_t* next) {
            *next = kMinusInfinity;
            if (b >= limit)
                return;
            const uint8_t residue = column_of(b + 1);
            if (kTraceback && residue == kTovinFenceByte)
                fence_col = b + 1;
            else
                *next = cells[b].score + row[residue];
        };
        // Cells that die before the first living one move the band's start;
        // the row gap is still closed there.
        for (; b < b_size; ++b) {
            if (kTraceback && b == fence_col) {
                fenced = true;
                break;
            }
            const int32_t gap = cells[b].gap_score;
            const int32_t s = std::max(score, gap);
            if (s >= floor)
                break;
            if (kTraceback)
                states[b - row_first_b] = gap > score ? eGapOpGapInSubject : eGapOpAligned;
            diagonal(b, &score);
        }
        first_b = b;
        // The plain loop stops short of column `limit`, which has no
        // successor; it runs only where no fence can be met.
        const int32_t plain_end = plain ? std::min(b_size, limit) : b;
        if (kTraceback)
            for (; checked < plain_end; ++checked)
                if (column_of(checked + 1) == kTovinFenceByte)
                    return -1;
        uint8_t* const column_states = kTraceback ? states - row_first_b : nullptr;
        for (; b < plain_end; ++b) {
            GapDPCell& cell = cells[b];
            const int32_t next_score = cell.score + row[column_of(b + 1)];
            const int32_t gap = cell.gap_score;
            const int32_t diagonal_or_gap = std::max(score, gap);
            const int32_t s = std::max(diagonal_or_gap, row_gap);
            const bool alive = s >= floor;
            if (kTraceback) {
                // A dead cell's state is never walked, whatever it holds.
                const int32_t open = s - goe;
                uint8_t op = gap > score ? eGapOpGapInSubject : eGapOpAligned;
                op = row_gap > diagonal_or_gap ? uint8_t{eGapOpGapInQuery} : op;
                op |= gap - gap_extend >= open ? kStateVerticalExt : 0;
                op |= row_gap - gap_extend >= open ? kStateHorizontalExt : 0;
                column_states[b] = op;
            }
            cell.score = alive ? s : kMinusInfinity;
            // A gap below the floor can never lift a cell above it again, so
            // dead cells may update the gaps like living ones; with
            // gap_open >= 0 the row gap's opening needs no row gap itself.
            cell.gap_score = std::max(s - goe, gap - gap_extend);
            row_gap = std::max(diagonal_or_gap - goe, row_gap - gap_extend);
            last_b = alive ? b : last_b;
            if (s > best) {
                best = s;
                best_a = a;
                best_b = b;
                floor = s - x_drop;
            }
            score = next_score;
        }
        for (; !fenced && b < b_size; ++b) {
            if (kTraceback && b == fence_col) {
                fenced = true;
                break;
            }
            GapDPCell& cell = cells[b];
            int32_t next_score;
            diagonal(b, &next_score);
            const int32_t gap = cell.gap_score;
            uint8_t op = eGapOpAligned;
            if (gap > score) {
                score = gap;
                op = eGapOpGapInSubject;
            }
            if (row_gap > score) {
                score = row_gap;
                op = eGapOpGapInQuery;
            }
            if (score >= floor) {
                last_b = b;
                if (score > best) {
                    best = score;
                    best_a = a;
                    best_b = b;
                    floor = score - x_drop;
                }
                const int32_t open = score - goe;
                if (kTraceback) {
                    if (gap - gap_extend >= open)
                        op |= kStateVerticalExt;
                    if (row_gap - gap_extend >= open)
                        op |= kStateHorizontalExt;
                }
                row_gap = std::max(open, row_gap - gap_extend);
                cell.gap_score = std::max(open, gap - gap_extend);
                cell.score = score;
            } else {
                cell.score = kMinusInfinity;
            }
            if (kTraceback)
                states[b - row_first_b] = op;
            score = next_score;
        }
        if (fenced) {
            if (fence_hit) {
                *fence_hit = true;
                *a_offset = best_a;
                *b_offset = best_b;
                return best;
            }
            limit = b - 1;  // nothing at or beyond the fence is reachable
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
    if (kTraceback && !edit_block->failed)
        s_TraceStates(tables, best_a, best_b, edit_block);
    return best;
}

// ---------------------------------------------------------------------------
// The X-drop pass eight columns at a time.  It keeps the plain loop's
// freedom (gaps below the floor may take any value below it), so the
// row gap is a running maximum: F(b) = max over c < b of
// (d(c) - goe + c * ge) - (b - 1) * ge, with d the better of the diagonal
// and the column gap, and a cell lives when its score reaches the best of
// the cells before it, less x_drop.  Both maxima are scans within the vector.

#if defined(__x86_64__) || defined(__i386__)
#define TOVIN_GAPALIGN_X86 1

bool s_BandReserve(TovinGapAlignStruct* ga, int32_t N)
{
    const int64_t cells = static_cast<int64_t>(N) + 33;
    if (cells > INT32_MAX / 2)
        return false;
    if (ga->band_capacity < cells) {
        const int64_t n = std::max<int64_t>(cells, 2 * static_cast<int64_t>(ga->band_capacity));
        if (n > INT32_MAX / 2)
            return false;
        int32_t* grown = static_cast<int32_t*>(calloc(2 * n, sizeof(int32_t)));
        if (!grown)
            return false;
        free(ga->band_cells);
        ga->band_cells = grown;
        ga->band_capacity = static_cast<int32_t>(n);
    }
    if (ga->band_columns_capacity < cells) {
        const int64_t n =
            std::max<int64_t>(cells, 2 * static_cast<int64_t>(ga->band_columns_capacity));
        // Twice over: the narrow pass keeps a second index of each column.
        uint8_t* grown = static_cast<uint8_t*>(calloc(2 * n, 1));
        if (!grown)
            return false;
        free(ga->band_columns);
        ga->band_columns = grown;
        ga->band_columns_capacity = static_cast<int32_t>(n);
    }
    return true;
}

#define TOVIN_AVX2 __attribute__((target("avx2")))

/// Lanes moved up by one, two or four; the lanes left free take `fill`.
TOVIN_AVX2 static inline __m256i s_Up1(__m256i v, __m256i fill)
{
    return _mm256_blend_epi32(_mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 12),
                              fill, 0x01);
}
TOVIN_AVX2 static inline __m256i s_Up2(__m256i v, __m256i fill)
{
    return _mm256_blend_epi32(_mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 8),
                              fill, 0x03);
}
TOVIN_AVX2 static inline __m256i s_Up4(__m256i v, __m256i fill)
{
    return _mm256_blend_epi32(_mm256_permute2x128_si256(v, v, 0x08), fill, 0x0f);
}
/// Running maximum from lane 0 up, started from `carry` (all lanes alike).
TOVIN_AVX2 static inline __m256i s_ScanMax(__m256i v, __m256i carry, __m256i neg)
{
    v = _mm256_max_epi32(v, s_Up1(v, neg));
    v = _mm256_max_epi32(v, s_Up2(v, neg));
    v = _mm256_max_epi32(v, s_Up4(v, neg));
    return _mm256_max_epi32(v, carry);
}
TOVIN_AVX2 static inline __m256i s_TopLane(__m256i v)
{
    return _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(7));
}

/// Letters of a protein score row, the only rows the vector pass reads.
static const int32_t kRowLetters = 28;

/// A score row in four registers: letters 0-7, 8-15, 16-23 and 20-27.
struct SRowBanks {
    __m256i low, middle, high, top;
};
TOVIN_AVX2 static inline SRowBanks s_RowBanks(const int32_t* row)
{
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 20))};
}
/// row[residue] in each lane (residues below 28), by permutes.
TOVIN_AVX2 static inline __m256i s_RowScores(const SRowBanks& r, __m256i residues)
{
    const __m256 bit8 = _mm256_castsi256_ps(_mm256_slli_epi32(residues, 28));
    const __m256 bit16 = _mm256_castsi256_ps(_mm256_slli_epi32(residues, 27));
    const __m256 low = _mm256_blendv_ps(
        _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(r.low, residues)),
        _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(r.middle, residues)), bit8);
    // Letters 24-27 sit in lanes 4-7 of the top bank.
    const __m256i top_index = _mm256_add_epi32(residues, _mm256_set1_epi32(4));
    const __m256 high = _mm256_blendv_ps(
        _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(r.high, residues)),
        _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(r.top, top_index)), bit8);
    return _mm256_castps_si256(_mm256_blendv_ps(low, high, bit16));
}

/// One state byte per lane, as the scalar pass writes them.
/// (The states fit a byte: each lane's low byte is its state.)
TOVIN_AVX2 static inline void s_StoreStates(uint8_t* to, __m256i states)
{
    const __m256i low_bytes = _mm256_setr_epi8(
        0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(states, low_bytes),
                                                      _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(bytes));
}

/// How many rows ahead of the band a row's scores are asked for: a
/// profile's rows are seldom in cache, each is read once per extension, and
/// a pass over a row takes far less than a read from memory.
static const int32_t kRowsAhead = 4;
/// Likewise for where a row is found (its pointer, or its residue), which a
/// row's read waits on first.
static const int32_t kSlotsAhead = 16;
static inline void s_PrefetchRow(const int32_t* row)
{
    const char* bytes = reinterpret_cast<const char*>(row);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + kRowLetters * sizeof(int32_t) - 1);
}

/// What the vector passes share around their lanes: the band's cells and
/// columns, the row-0 start, the state rows of the traceback and the band's
/// update at each row's end.  All scalar, so each pass inlines it.  The
/// cells are 32-bit, or 16-bit for the narrow pass, in the same memory.
template <bool kTraceback, class TCell = int32_t>
struct SVectorBand {
    static constexpr TCell kDead = sizeof(TCell) == 1 ? INT8_MIN
        : sizeof(TCell) == 2                         ? INT16_MIN
                                                     : kMinusInfinity;
    int32_t M, N, goe, gap_extend, x_drop, extra;
    TovinGapAlignStruct* ga;
    GapPrelimEditBlock* edit_block;
    // Score-only passes keep no state rows, and so no object whose address
    // is taken: the band's fields may then all stay in registers.
    struct SNoTables {
    };
    std::conditional_t<kTraceback, SRowTables, SNoTables> tables;
    TCell* H;
    TCell* E;
    uint8_t* columns;  // columns[b]: residue of column b (or its indices, see Fill)
    int32_t filled = 0;  // columns[1..filled] are set
    int32_t b_size = 1, first_b = 0, best = 0, best_a = 0, best_b = 0;
    // The row being computed: its first column, its end and its states.
    int32_t row_first_b = 0, row_end = 0;
    uint8_t* states = nullptr;
    GapStateChunk* chunk = nullptr;

    SVectorBand(int32_t M_, int32_t N_, int32_t goe_, int32_t gap_extend_, int32_t x_drop_,
                TovinGapAlignStruct* ga_, GapPrelimEditBlock* edit_block_)
        : M(M_), N(N_), goe(goe_), gap_extend(gap_extend_), x_drop(x_drop_),
          extra(gap_extend_ > 0 ? x_drop_ / gap_extend_ + 3 : N_ + 3), ga(ga_),
          edit_block(edit_block_), H(reinterpret_cast<TCell*>(ga_->band_cells)),
          E(H + ga_->band_capacity), columns(ga_->band_columns)
    {
    }

    /// Row a's scores, the row kRowsAhead on and the slot kSlotsAhead on
    /// asked for.
    template <class TRowOf, class TSlotOf>
    const int32_t* Row(TRowOf row_of, TSlotOf slot_of, int32_t a)
    {
        // Eight slots share a cache line, so every eighth row asks.
        if (a % 8 == 0 && a + kSlotsAhead <= M)
            __builtin_prefetch(slot_of(a + kSlotsAhead));
        if (a + kRowsAhead <= M)
            s_PrefetchRow(row_of(a + kRowsAhead));
        return row_of(a);
    }
    /// Row 0, and the first rows asked for; false when memory runs out.
    /// With kOwnRow0 the caller sets row 0's cells 1 to b_size - 1.
    template <bool kOwnRow0 = false, class TRowOf>
    bool Start(TRowOf row_of)
    {
        for (int32_t a = 1; a < std::min(kRowsAhead, M + 1); ++a)
            s_PrefetchRow(row_of(a));
        if constexpr (kTraceback)
            if (!s_XDropSetUp(ga, extra, &tables))
                return Fail();
        columns[0] = 0;
        H[0] = 0;
        E[0] = -goe;
        // Row 0's cell b scores -goe - (b - 1) * gap_extend, and lives while
        // that reaches -x_drop.
        const int32_t row0 = x_drop < goe ? 0
            : gap_extend > 0
            ? static_cast<int32_t>(std::min<int64_t>(
                  N, (static_cast<int64_t>(x_drop) - goe) / gap_extend + 1))
            : N;
        if (!kOwnRow0)
            for (int32_t b = 1, score = -goe; b <= row0; ++b, score -= gap_extend) {
                H[b] = static_cast<TCell>(score);
                E[b] = static_cast<TCell>(score - goe);
            }
        b_size = row0 + 1;
        if constexpr (kTraceback) {
            GapStateChunk* c = s_GapStateGetChunk(ga, b_size + extra);
            if (!c)
                return Fail();
            tables.rows[0] = c->states + c->used;
            tables.starts[0] = 0;
            memset(tables.rows[0], 0, b_size);
            c->used += b_size + 1;
        }
        return true;
    }
    bool Fail()
    {
        if (kTraceback)
            edit_block->failed = true;
        return false;
    }
    /// Columns read to the band's end and a vector's overrun of `lanes`
    /// past it; false on a residue the row lookup does not cover.  With
    /// kSplit each column is kept as the narrow pass's two shuffle indices
    /// (SplitLow, SplitHigh), the second ga->band_columns_capacity on;
    /// without kHigh only the first, for a pass that makes the second.
    template <bool kSplit = false, bool kHigh = true, class TColumnOf>
    bool Fill(TColumnOf column_of, int32_t lanes, int32_t ahead = 0)
    {
        if (filled >= std::min(b_size + lanes, N))
            return true;
        // Reading `ahead` columns more at once spares the calls between.
        const int32_t to = std::min(b_size + lanes + ahead, N);
        // Locals: a byte stored may alias the band's own fields.
        uint8_t* const low = columns;
        uint8_t* const high = columns + ga->band_columns_capacity;
        auto put = [&](int32_t b, uint8_t residue) {
            if (kSplit) {
                low[b] = SplitLow(residue);
                if (kHigh)
                    high[b] = SplitHigh(residue);
            } else {
                low[b] = residue;
            }
        };
        // Two columns a step; each is read only once the one before has
        // been seen not to be a fence.
        int32_t b = filled;
        for (; b + 1 < to; b += 2) {
            const uint8_t first = column_of(b + 1);
            if (first >= kRowLetters)
                return false;
            const uint8_t second = column_of(b + 2);
            if (second >= kRowLetters)
                return false;
            put(b + 1, first);
            put(b + 2, second);
        }
        if (b < to) {
            const uint8_t residue = column_of(b + 1);
            if (residue >= kRowLetters)
                return false;
            put(++b, residue);
        }
        filled = b;
        if (b == N) {  // the lanes past the last column read residue 0
            memset(low + N + 1, kSplit ? SplitLow(0) : 0, lanes);
            if (kSplit && kHigh)
                memset(high + N + 1, SplitHigh(0), lanes);
        }
        return true;
    }
    /// A residue's index into the narrow pass's tables of letters 0-15 and
    /// of 16-27: an index with its top bit set shuffles in zero.
    static constexpr uint8_t SplitLow(uint8_t residue) { return residue + 0x70; }
    static constexpr uint8_t SplitHigh(uint8_t residue)
    {
        return static_cast<uint8_t>(residue - 16);
    }
    /// Room for row a's states, `lanes` of them past the row for a
    /// vector's last lanes; false when memory runs out.
    bool BeginRow(int32_t a, int32_t lanes)
    {
        row_first_b = first_b;
        row_end = b_size;
        if constexpr (kTraceback) {
            const int32_t want = (gap_extend > 0 ? b_size + extra : N + 3) - first_b + lanes;
            if (!tables.Reserve(a))
                return Fail();
            // The last row's chunk, while it has the room the store would
            // ask of it, spares the search.
            if ((!chunk || chunk->capacity - chunk->used <= want + want / 3)
                && !(chunk = s_GapStateGetChunk(ga, want)))
                return Fail();
            states = chunk->states + chunk->used;
            tables.rows[a] = states;
            tables.starts[a] = first_b;
        }
        return true;
    }
    /// The band after row a: false when no cell lives.  `row_best_b` is the
    /// row's new best column (or -1) and `g_top` the row gap's running
    /// maximum at the band's end.
    bool EndRow(int32_t a, int32_t first_alive, int32_t last_alive, int32_t row_best_b,
                int32_t row_best, int32_t g_top)
    {
        if (row_best_b >= 0) {
            best = row_best;
            best_a = a;
            best_b = row_best_b;
        }
        if (first_alive < 0) {
            if (kTraceback)
                chunk->used += 1;
            return false;
        }
        first_b = first_alive;
        if (last_alive < b_size - 1) {
            b_size = last_alive + 1;
        } else {
            int32_t row_gap = g_top - (b_size - 1) * gap_extend;
            while (row_gap >= best - x_drop && b_size <= N) {
                H[b_size] = static_cast<TCell>(row_gap);
                E[b_size] = static_cast<TCell>(row_gap - goe);
                if (kTraceback)
                    states[b_size - row_first_b] = eGapOpGapInQuery | kStateHorizontalExt;
                row_gap -= gap_extend;
                ++b_size;
            }
        }
        if (b_size <= N) {
            H[b_size] = kDead;
            E[b_size] = kDead;
            if (kTraceback)
                states[b_size - row_first_b] = 0;
            ++b_size;
        }
        if (kTraceback)
            chunk->used += std::max(row_end, b_size) - row_first_b + 1;
        return true;
    }
    int32_t Finish(int32_t* a_offset, int32_t* b_offset)
    {
        *a_offset = best_a;
        *b_offset = best_b;
        if constexpr (kTraceback)
            if (!edit_block->failed)
                s_TraceStates(tables, best_a, best_b, edit_block);
        return best;
    }
};

/// What a row's pass carries from one block of columns to the next: the
/// scores' top lane (the narrow pass keeps the whole vector), and the
/// best and the row gap's running maximum in all lanes (the narrow pass
/// counts this one from the next block's start).
struct SRowPass {
    __m256i h_carry, g_carry, s_carry;
    int32_t first_alive, last_alive, row_best_b;
};

/// The vector pass's constants.
struct SPassConsts8 {
    __m256i vertical, horizontal, aligned, subject_gap, neg, lanes, goe, goe_and_one, ge, xdrop,
        open_less_ge;
};

/// Columns b0 to b0 + 7 of a row; with kFull all are inside the band,
/// which saves the lane masks.  `shift` is each lane's column times the
/// extension less the opening.
template <bool kTraceback, bool kFull>
TOVIN_AVX2 __attribute__((always_inline)) static inline void s_Block8(
    SRowPass& p, const SPassConsts8& k, const SRowBanks& rows, int32_t b0, int32_t b_size,
    __m256i shift, int32_t* H, int32_t* E, const uint8_t* columns, uint8_t* states)
{
    __m256i valid = k.neg;
    if (!kFull)
        valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(b_size),
                                   _mm256_add_epi32(_mm256_set1_epi32(b0), k.lanes));
    const __m256i h_prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H + b0));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(E + b0));
    const __m256i residues =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns + b0)));
    const __m256i diagonal =
        _mm256_add_epi32(s_Up1(h_prev, p.h_carry), s_RowScores(rows, residues));
    p.h_carry = s_TopLane(h_prev);
    const __m256i d = _mm256_max_epi32(diagonal, e);
    __m256i g = _mm256_add_epi32(d, shift);
    if (!kFull)
        g = _mm256_blendv_epi8(k.neg, g, valid);
    const __m256i g_scan = s_ScanMax(g, p.g_carry, k.neg);
    const __m256i row_gap = _mm256_sub_epi32(_mm256_sub_epi32(s_Up1(g_scan, p.g_carry), shift),
                                             k.open_less_ge);
    p.g_carry = s_TopLane(g_scan);
    __m256i s = _mm256_max_epi32(d, row_gap);
    if (!kFull)
        s = _mm256_blendv_epi8(k.neg, s, valid);
    const __m256i above = _mm256_cmpgt_epi32(s, p.s_carry);
    __m256i floor;
    if (kFull ? _mm256_testz_si256(above, above) : _mm256_testz_si256(above, valid)) {
        floor = _mm256_sub_epi32(p.s_carry, k.xdrop);
    } else {
        // A new best in these lanes: each lane's floor follows the best of
        // the lanes before it.
        const __m256i s_scan = s_ScanMax(s, p.s_carry, k.neg);
        const __m256i before = s_Up1(s_scan, p.s_carry);
        floor = _mm256_sub_epi32(before, k.xdrop);
        const int raised =
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(s, before)));
        p.row_best_b = b0 + 31 - __builtin_clz(static_cast<unsigned>(raised));
        p.s_carry = s_TopLane(s_scan);
    }
    const __m256i dead = _mm256_cmpgt_epi32(floor, s);
    if (kTraceback) {
        __m256i op = _mm256_blendv_epi8(k.aligned, k.subject_gap, _mm256_cmpgt_epi32(e, diagonal));
        op = _mm256_andnot_si256(_mm256_cmpgt_epi32(row_gap, d), op);  // in query: 0
        const __m256i open_less_one = _mm256_sub_epi32(s, k.goe_and_one);
        op = _mm256_or_si256(
            op, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(e, k.ge), open_less_one),
                                 k.vertical));
        op = _mm256_or_si256(
            op,
            _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(row_gap, k.ge), open_less_one),
                             k.horizontal));
        s_StoreStates(states, op);
    }
    int living;
    if (kFull) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(s, k.neg, dead));
        living = ~_mm256_movemask_ps(_mm256_castsi256_ps(dead)) & 0xff;
    } else {
        const __m256i alive = _mm256_andnot_si256(dead, valid);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(k.neg, s, alive));
        living = _mm256_movemask_ps(_mm256_castsi256_ps(alive));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b0),
                        _mm256_max_epi32(_mm256_sub_epi32(s, k.goe), _mm256_sub_epi32(e, k.ge)));
    if (living) {
        if (p.first_alive < 0)
            p.first_alive = b0 + __builtin_ctz(static_cast<unsigned>(living));
        p.last_alive = b0 + 31 - __builtin_clz(static_cast<unsigned>(living));
    }
}

/// The X-drop pass of s_XDropCore without fences, eight columns at a time;
/// -1 (nothing done) when a column holds a residue the lookup lacks.
template <bool kTraceback, class TRowOf, class TSlotOf, class TColumnOf>
TOVIN_AVX2 static int32_t s_XDropAvx2(int32_t M, int32_t N, TRowOf row_of, TSlotOf slot_of,
                                      TColumnOf column_of, int32_t* a_offset, int32_t* b_offset,
                                      GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                                      int32_t goe, int32_t gap_extend, int32_t x_drop)
{
    SVectorBand<kTraceback> band(M, N, goe, gap_extend, x_drop, ga, edit_block);
    if (!band.Start(row_of))
        return 0;
    int32_t* const H = band.H;
    int32_t* const E = band.E;
    SPassConsts8 k;
    k.vertical = _mm256_set1_epi32(kStateVerticalExt);
    k.horizontal = _mm256_set1_epi32(kStateHorizontalExt);
    k.aligned = _mm256_set1_epi32(eGapOpAligned);
    k.subject_gap = _mm256_set1_epi32(eGapOpGapInSubject);
    k.neg = _mm256_set1_epi32(kMinusInfinity);
    k.lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    k.goe = _mm256_set1_epi32(goe);
    k.goe_and_one = _mm256_set1_epi32(goe + 1);
    k.ge = _mm256_set1_epi32(gap_extend);
    k.xdrop = _mm256_set1_epi32(x_drop);
    k.open_less_ge = _mm256_set1_epi32(goe - gap_extend);
    const __m256i lane_gaps = _mm256_mullo_epi32(k.lanes, k.ge);
    const __m256i shift_step = _mm256_set1_epi32(8 * gap_extend);

    for (int32_t a = 1; a <= M; ++a) {
        const int32_t* row = band.Row(row_of, slot_of, a);
        if (!band.Fill(column_of, 8))
            return -1;
        const SRowBanks rows = s_RowBanks(row);
        if (!band.BeginRow(a, 8))
            break;
        const int32_t b_size = band.b_size, row_first_b = band.row_first_b;
        SRowPass p{k.neg, k.neg, _mm256_set1_epi32(band.best), -1, -1, -1};
        int32_t b0 = band.first_b;
        // c * ge - goe, with c the lane's column
        __m256i shift =
            _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(b0 * gap_extend), lane_gaps), k.goe);
        for (; b0 + 8 <= b_size; b0 += 8) {
            s_Block8<kTraceback, true>(p, k, rows, b0, b_size, shift, H, E, band.columns,
                                       kTraceback ? band.states + (b0 - row_first_b) : nullptr);
            shift = _mm256_add_epi32(shift, shift_step);
        }
        if (b0 < b_size)
            s_Block8<kTraceback, false>(p, k, rows, b0, b_size, shift, H, E, band.columns,
                                        kTraceback ? band.states + (b0 - row_first_b)
                                                   : nullptr);
        if (!band.EndRow(a, p.first_alive, p.last_alive, p.row_best_b,
                         _mm256_cvtsi256_si32(p.s_carry), _mm256_cvtsi256_si32(p.g_carry)))
            break;
    }
    return band.Finish(a_offset, b_offset);
}

// The X-drop pass in sixteen 16-bit lanes.  Lanes saturate: every cell
// that lives is computed exactly while the best stays below
// kNarrowBestLimit, the row scores at most kNarrowRowMax and the drop-off
// and gap costs small (s_NarrowFits), and what saturates lies below the
// floor.  Row scores below the lanes' range (or, looked up as bytes, below
// -128 with x_drop below 128) keep a diagonal below the floor whatever they
// are.  Each block counts its row gaps from its own first column, so no lane
// holds a column's whole gap cost.

/// The best score up to which the narrow pass runs; past it the pass gives
/// up for the 32-bit ones.
static const int32_t kNarrowBestLimit = 16384;
/// The highest row score of the narrow pass's 16-bit rows.
static const int32_t kNarrowRowMax = 4095;

/// Whether the narrow pass may run: rows looked up as bytes need a drop-off
/// below 128 (their scores at most 127), 16-bit ones the costs below.
static bool s_NarrowFits(bool byte_rows, int32_t goe, int32_t gap_extend, int32_t x_drop)
{
    if (byte_rows)
        return x_drop < 128;
    return x_drop <= 8191 && goe + 16 * static_cast<int64_t>(gap_extend) <= 8191;
}

/// Lanes moved up by k (1, 2, 4 or 8); the k lanes left free take the top
/// lanes of `fill`.
template <int k>
TOVIN_AVX2 static inline __m256i s_UpNarrow(__m256i v, __m256i fill)
{
    const __m256i low_in_high = _mm256_permute2x128_si256(v, fill, 0x03);
    if constexpr (k == 8)
        return low_in_high;
    else
        return _mm256_alignr_epi8(v, low_in_high, 16 - 2 * k);
}
/// Running maximum from lane 0 up, started from `carry` (all lanes alike):
/// within each half by moves that take in `neg` (one instruction each),
/// then the low half's top lane over the high half.
TOVIN_AVX2 static inline __m256i s_ScanMaxNarrow(__m256i v, __m256i carry, __m256i neg)
{
    v = _mm256_max_epi16(v, _mm256_alignr_epi8(v, neg, 14));
    v = _mm256_max_epi16(v, _mm256_alignr_epi8(v, neg, 12));
    v = _mm256_max_epi16(v, _mm256_alignr_epi8(v, neg, 8));
    const __m256i half_tops = _mm256_shuffle_epi8(v, _mm256_set1_epi16(0x0f0e));
    v = _mm256_max_epi16(v, _mm256_permute2x128_si256(half_tops, neg, 0x02));
    return _mm256_max_epi16(v, carry);
}
TOVIN_AVX2 static inline __m256i s_TopLaneNarrow(__m256i v)
{
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xff), _mm256_set1_epi16(0x0706));
}
TOVIN_AVX2 static inline __m256i s_AllNarrow(int32_t v)
{
    return _mm256_set1_epi16(static_cast<int16_t>(v));
}
TOVIN_AVX2 static inline int32_t s_LaneZeroNarrow(__m256i v)
{
    return static_cast<int16_t>(_mm256_cvtsi256_si32(v));
}

/// A score row for the byte shuffles: the scores (or with 16-bit rows
/// their low bytes) of letters 0-15 and 16-27, and with 16-bit rows the
/// high bytes too.
struct SNarrowRow {
    __m128i low, high, low_top, high_top;
};

/// A score row's letters 0-7, 8-15, 16-23, and 24-27 twice (from the last
/// eight the row has).
struct SRowEighths {
    __m256i r0, r1, r2, r3;
};
TOVIN_AVX2 static inline SRowEighths s_RowEighths(const int32_t* row)
{
    const SRowBanks banks = s_RowBanks(row);
    return {banks.low, banks.middle, banks.high,
            _mm256_permutevar8x32_epi32(banks.top, _mm256_setr_epi32(4, 5, 6, 7, 4, 5, 6, 7))};
}

/// Row scores of letters 0-15 and 16-27 (24-27 twice) in 16-bit lanes,
/// saturated.
TOVIN_AVX2 static inline void s_NarrowRowWords(const int32_t* row, __m256i* w0, __m256i* w1)
{
    const auto [r0, r1, r2, r3] = s_RowEighths(row);
    // The packs work within 128-bit halves; each permute puts the quarters
    // back in letter order.
    *w0 = _mm256_permute4x64_epi64(_mm256_packs_epi32(r0, r1), 0xd8);
    *w1 = _mm256_permute4x64_epi64(_mm256_packs_epi32(r2, r3), 0xd8);
}

/// Row a's tables.  `top` takes in the row's highest score as a saturated
/// word: the pass checks once, at its end, that every row fitted the
/// tables, as a row that did not only spoils a result it then discards.
template <bool kByteRows>
TOVIN_AVX2 static inline void s_NarrowRow(const int32_t* row, SNarrowRow* out, __m256i* top)
{
    if (kByteRows) {
        // As s_NarrowRowWords, but the quarters are put in order once, on
        // the bytes: the words hold letters 0-3 8-11 | 4-7 12-15 and 16-19
        // 24-27 | 20-23 24-27, so the bytes' groups of four come as 0 8 16
        // 24 | 4 12 20 24.
        const SRowEighths r = s_RowEighths(row);
        const __m256i w0 = _mm256_packs_epi32(r.r0, r.r1);
        const __m256i w1 = _mm256_packs_epi32(r.r2, r.r3);
        *top = _mm256_max_epi16(*top, _mm256_max_epi16(w0, w1));
        const __m256i bytes = _mm256_permutevar8x32_epi32(
            _mm256_packs_epi16(w0, w1), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        out->low = _mm256_castsi256_si128(bytes);
        out->high = _mm256_extracti128_si256(bytes, 1);
        return;
    }
    __m256i w0, w1;
    s_NarrowRowWords(row, &w0, &w1);
    *top = _mm256_max_epi16(*top, _mm256_max_epi16(w0, w1));
    // Each half's low bytes, then its high bytes; the permute gathers the
    // low bytes of both halves, then the high ones.
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                           0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i t0 = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(w0, split), 0xd8);
    const __m256i t1 = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(w1, split), 0xd8);
    out->low = _mm256_castsi256_si128(t0);
    out->low_top = _mm256_extracti128_si256(t0, 1);
    out->high = _mm256_castsi256_si128(t1);
    out->high_top = _mm256_extracti128_si256(t1, 1);
}

struct SPassConstsNarrow {
    __m256i neg, lanes, goe, ge, xdrop, reopen, shift, block_gaps, vertical, horizontal,
        aligned, subject_gap, goe_and_one;
};

/// What the narrow pass carries from one block of a row to the next: the
/// previous row's scores one column back (read before the block before
/// overwrites them), the row gap's running maximum counted from the block's
/// start, the best and the floor below it, all in all lanes.
struct SNarrowPass {
    __m256i h_back, g_carry, s_carry, floor;
    int32_t row_best_b;
};

/// Columns b0 to b0 + 15 of a row; with kFull all are inside the band.
template <bool kTraceback, bool kByteRows, bool kFull>
TOVIN_AVX2 __attribute__((always_inline)) static inline void s_BlockNarrow(
    SNarrowPass& p, const SPassConstsNarrow& k, const SNarrowRow& row, int32_t b0,
    int32_t b_size, int16_t* H, int16_t* E, const uint8_t* low_columns,
    const uint8_t* high_columns, uint8_t* states)
{
    __m256i valid = k.neg;
    if (!kFull)
        valid = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(b_size - b0)),
                                   k.lanes);
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(E + b0));
    // Residues 0-15 index the low tables, 16-27 the high ones.
    const __m128i low_index =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_columns + b0));
    const __m128i high_index =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_columns + b0));
    const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(row.low, low_index),
                                       _mm_shuffle_epi8(row.high, high_index));
    __m256i scores;
    if (kByteRows) {
        scores = _mm256_cvtepi8_epi16(bytes);
    } else {
        const __m128i top = _mm_or_si128(_mm_shuffle_epi8(row.low_top, low_index),
                                         _mm_shuffle_epi8(row.high_top, high_index));
        scores = _mm256_set_m128i(_mm_unpackhi_epi8(bytes, top), _mm_unpacklo_epi8(bytes, top));
    }
    const __m256i diagonal = _mm256_adds_epi16(p.h_back, scores);
    const __m256i d = _mm256_max_epi16(diagonal, e);
    __m256i g = _mm256_adds_epi16(d, k.shift);
    if (!kFull)
        g = _mm256_blendv_epi8(k.neg, g, valid);
    const __m256i g_scan = s_ScanMaxNarrow(g, p.g_carry, k.neg);
    const __m256i row_gap = _mm256_subs_epi16(s_UpNarrow<1>(g_scan, p.g_carry), k.reopen);
    p.g_carry = _mm256_subs_epi16(s_TopLaneNarrow(g_scan), k.block_gaps);
    __m256i s = _mm256_max_epi16(d, row_gap);
    if (!kFull)
        s = _mm256_blendv_epi8(k.neg, s, valid);
    const __m256i above = _mm256_cmpgt_epi16(s, p.s_carry);
    __m256i floor;
    if (kFull ? _mm256_testz_si256(above, above) : _mm256_testz_si256(above, valid)) {
        floor = p.floor;
    } else {
        const __m256i s_scan = s_ScanMaxNarrow(s, p.s_carry, k.neg);
        const __m256i before = s_UpNarrow<1>(s_scan, p.s_carry);
        floor = _mm256_subs_epi16(before, k.xdrop);
        // Two mask bits a lane.
        const unsigned raised =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(s, before)));
        p.row_best_b = b0 + (__builtin_clz(raised) ^ 31) / 2;
        p.s_carry = s_TopLaneNarrow(s_scan);
        p.floor = _mm256_subs_epi16(p.s_carry, k.xdrop);
    }
    if (kTraceback) {
        __m256i op =
            _mm256_blendv_epi8(k.aligned, k.subject_gap, _mm256_cmpgt_epi16(e, diagonal));
        op = _mm256_andnot_si256(_mm256_cmpgt_epi16(row_gap, d), op);  // in query: 0
        const __m256i open_less_one = _mm256_subs_epi16(s, k.goe_and_one);
        op = _mm256_or_si256(
            op, _mm256_and_si256(_mm256_cmpgt_epi16(_mm256_subs_epi16(e, k.ge), open_less_one),
                                 k.vertical));
        op = _mm256_or_si256(
            op,
            _mm256_and_si256(_mm256_cmpgt_epi16(_mm256_subs_epi16(row_gap, k.ge), open_less_one),
                             k.horizontal));
        const __m256i op_bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(op, op), 0xd8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states), _mm256_castsi256_si128(op_bytes));
    }
    const __m256i dead = _mm256_cmpgt_epi16(floor, s);
    // The next block's diagonal, before this block's store overwrites it.
    p.h_back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H + b0 + 15));
    // Dead cells and the lanes past the band store INT16_MIN, which no
    // living cell holds (s_LivingCells).
    if (kFull) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(s, k.neg, dead));
    } else {
        const __m256i alive = _mm256_andnot_si256(dead, valid);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(k.neg, s, alive));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b0),
                        _mm256_max_epi16(_mm256_subs_epi16(s, k.goe), _mm256_subs_epi16(e, k.ge)));
}

/// The lanes of 16 cells that live, two mask bits a lane.
TOVIN_AVX2 static inline unsigned s_LivingMask(const int16_t* H)
{
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H));
    return ~static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi16(h, s_AllNarrow(INT16_MIN))));
}
/// The first and the last living cell of a row just computed in blocks of
/// 16 from column first_b to the block at last_b0 (-1 when none lives):
/// each load reads what one block stored.
TOVIN_AVX2 static inline void s_LivingCells(const int16_t* H, int32_t first_b, int32_t last_b0,
                                            int32_t* first_alive, int32_t* last_alive)
{
    *first_alive = *last_alive = -1;
    int32_t b = first_b;
    unsigned m = 0;
    for (; b <= last_b0 && !(m = s_LivingMask(H + b)); b += 16) {
    }
    if (!m)
        return;
    *first_alive = b + __builtin_ctz(m) / 2;
    for (b = last_b0; !(m = s_LivingMask(H + b)); b -= 16) {
    }
    *last_alive = b + (__builtin_clz(m) ^ 31) / 2;
}

/// The pass of s_XDropCore without fences, sixteen 16-bit columns at a time
/// (where s_NarrowFits); -1 (for the 32-bit passes) on a residue the lookup
/// lacks, a row score that does not fit or a best reaching kNarrowBestLimit.
template <bool kTraceback, bool kByteRows, class TRowOf, class TSlotOf, class TColumnOf>
TOVIN_AVX2 static int32_t s_XDropAvx2Narrow(int32_t M, int32_t N, TRowOf row_of,
                                            TSlotOf slot_of, TColumnOf column_of,
                                            int32_t* a_offset, int32_t* b_offset,
                                            GapPrelimEditBlock* edit_block,
                                            TovinGapAlignStruct* ga, int32_t goe,
                                            int32_t gap_extend, int32_t x_drop)
{
    SVectorBand<kTraceback, int16_t> band(M, N, goe, gap_extend, x_drop, ga, edit_block);
    if (!band.template Start<true>(row_of))
        return 0;
    int16_t* const H = band.H;
    int16_t* const E = band.E;
    SPassConstsNarrow k;
    k.neg = s_AllNarrow(INT16_MIN);
    k.lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    k.goe = s_AllNarrow(goe);
    k.ge = s_AllNarrow(gap_extend);
    k.xdrop = s_AllNarrow(x_drop);
    // Row 0 from column 1: -goe - (b - 1) * ge, which s_NarrowFits keeps
    // within the lanes for the columns that live.
    const __m256i lane_gaps = _mm256_mullo_epi16(k.lanes, k.ge);
    for (int32_t b = 1; b < band.b_size; b += 16) {
        const __m256i h = _mm256_sub_epi16(s_AllNarrow(-goe - (b - 1) * gap_extend), lane_gaps);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b), h);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b), _mm256_sub_epi16(h, k.goe));
    }
    // Lane j's column counted from its block's first: j * ge - goe; the row
    // gap into lane j takes back that and the opening less one extension.
    k.shift = _mm256_sub_epi16(lane_gaps, k.goe);
    k.reopen = _mm256_add_epi16(k.shift, s_AllNarrow(goe - gap_extend));
    k.block_gaps = s_AllNarrow(16 * gap_extend);
    k.vertical = s_AllNarrow(kStateVerticalExt);
    k.horizontal = s_AllNarrow(kStateHorizontalExt);
    k.aligned = s_AllNarrow(eGapOpAligned);
    k.subject_gap = s_AllNarrow(eGapOpGapInSubject);
    k.goe_and_one = s_AllNarrow(goe + 1);
    using SBand = decltype(band);
    uint8_t* const low_columns = band.columns;
    uint8_t* const high_columns = band.columns + ga->band_columns_capacity;
    low_columns[0] = SBand::SplitLow(0);
    high_columns[0] = SBand::SplitHigh(0);

    // The best so far and the floor below it, carried from row to row.
    __m256i best = s_AllNarrow(0), floor = _mm256_subs_epi16(best, k.xdrop);
    __m256i row_top = k.neg;  // the highest row score met
    for (int32_t a = 1; a <= M; ++a) {
        if (band.best >= kNarrowBestLimit)
            return -1;
        const int32_t* scores = band.Row(row_of, slot_of, a);
        SNarrowRow row;
        if (!band.template Fill<true>(column_of, 16, 16))
            return -1;
        s_NarrowRow<kByteRows>(scores, &row, &row_top);
        if (!band.BeginRow(a, 16))
            break;
        const int32_t b_size = band.b_size, row_first_b = band.row_first_b;
        int32_t b0 = band.first_b;
        const __m256i h_first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H + b0));
        SNarrowPass p{s_UpNarrow<1>(h_first, k.neg), k.neg, best, floor, -1};
        // Each block reads the constants as memory operands (the empty asm
        // says they may have changed): held in registers they push the
        // row's tables and the carried vectors out to the stack instead.
        for (; b0 + 16 <= b_size; b0 += 16) {
            __asm__("" : "+m"(k));
            s_BlockNarrow<kTraceback, kByteRows, true>(
                p, k, row, b0, b_size, H, E, low_columns, high_columns,
                kTraceback ? band.states + (b0 - row_first_b) : nullptr);
        }
        if (b0 < b_size) {
            __asm__("" : "+m"(k));
            s_BlockNarrow<kTraceback, kByteRows, false>(
                p, k, row, b0, b_size, H, E, low_columns, high_columns,
                kTraceback ? band.states + (b0 - row_first_b) : nullptr);
            b0 += 16;
        }
        best = p.s_carry;
        floor = p.floor;
        int32_t first_alive, last_alive;
        s_LivingCells(H, band.first_b, b0 - 16, &first_alive, &last_alive);
        // The row gap's maximum, counted from column b0, back in whole columns.
        const int32_t g_top = s_LaneZeroNarrow(p.g_carry);
        if (!band.EndRow(a, first_alive, last_alive, p.row_best_b, s_LaneZeroNarrow(best),
                         g_top == INT16_MIN ? int32_t{kMinusInfinity} : g_top + b0 * gap_extend))
            break;
    }
    const __m256i over =
        _mm256_cmpgt_epi16(row_top, s_AllNarrow(kByteRows ? 127 : kNarrowRowMax));
    if (!_mm256_testz_si256(over, over))
        return -1;
    return band.Finish(a_offset, b_offset);
}

// The score-only pass on byte rows in 8-bit lanes, 32 columns at a time.
// Row a's scores are kept less f(a), the floor as the row starts (the best
// before it less x_drop): a living cell holds 0 or more, and every value
// below 0 is as good as dead, so saturation at -128 changes nothing that
// lives.  Each row's scores reach at most x_drop plus the highest row score
// R; the pass runs while that, and the row gap's lane offsets above it,
// stay within a byte (checked once, at the pass's end, as a row past them
// only spoils a result the pass then discards).  Moving from f(a-1) to f(a)
// is folded into row a's score table and into the column gaps as read.

/// The highest row score with which the byte pass stays exact, or -1.
static int32_t s_ByteRowLimit(int32_t goe, int32_t gap_extend, int32_t x_drop)
{
    if (x_drop > 127 || goe > 127 || gap_extend > 3)
        return -1;
    return 127 - x_drop - std::max(0, 31 * gap_extend - goe);
}

/// Bytes moved up by one; byte 0 takes the top byte of `fill`.
TOVIN_AVX2 static inline __m256i s_UpByte(__m256i v, __m256i fill)
{
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, fill, 0x03), 15);
}
/// Running maximum from byte 0 up, started from `carry` (all bytes alike).
TOVIN_AVX2 static inline __m256i s_ScanMaxByte(__m256i v, __m256i carry, __m256i neg)
{
    v = _mm256_max_epi8(v, _mm256_alignr_epi8(v, neg, 15));
    v = _mm256_max_epi8(v, _mm256_alignr_epi8(v, neg, 14));
    v = _mm256_max_epi8(v, _mm256_alignr_epi8(v, neg, 12));
    v = _mm256_max_epi8(v, _mm256_alignr_epi8(v, neg, 8));
    const __m256i half_tops = _mm256_shuffle_epi8(v, _mm256_set1_epi8(15));
    v = _mm256_max_epi8(v, _mm256_permute2x128_si256(half_tops, neg, 0x02));
    return _mm256_max_epi8(v, carry);
}
TOVIN_AVX2 static inline __m256i s_TopByte(__m256i v)
{
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xff), _mm256_set1_epi8(7));
}

struct SPassConstsByte {
    __m256i neg, goe, ge, xdrop, reopen, shift, block_gaps, lanes;
};

/// A row's score tables, each in both halves, less the row's floor move.
struct SByteRow {
    __m256i low, high;
};

/// Row a's score tables, letters 0-15 and 16-27, less `lift` (the same in
/// every byte), and their highest score taken into `top` (saturated words).
TOVIN_AVX2 static inline SByteRow s_ByteRowTables(const int32_t* row, __m256i lift, __m256i* top)
{
    // The words hold letters 0-3 8-11 | 4-7 12-15 and 16-19 24-27 | 20-23
    // 24-27, so the bytes' groups of four come as 0 8 16 24 | 4 12 20 24;
    // one permute puts each table in order in both halves.
    const SRowEighths r = s_RowEighths(row);
    const __m256i w0 = _mm256_packs_epi32(r.r0, r.r1);
    const __m256i w1 = _mm256_packs_epi32(r.r2, r.r3);
    *top = _mm256_max_epi16(*top, _mm256_max_epi16(w0, w1));
    const __m256i bytes = _mm256_subs_epi8(_mm256_packs_epi16(w0, w1), lift);
    return {_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5)),
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(2, 6, 3, 7, 2, 6, 3, 7))};
}

/// What the byte pass carries from one block of a row to the next, as
/// SNarrowPass, and the floor's move into this row.
struct SBytePass {
    __m256i h_back, g_carry, s_carry, floor, lift;
    int32_t row_best_b;
};

/// Columns b0 to b0 + 31 of a row; with kFull all are inside the band.
template <bool kFull>
TOVIN_AVX2 __attribute__((always_inline)) static inline void s_BlockByte(
    SBytePass& p, const SPassConstsByte& k, const SByteRow& row, int32_t b0, int32_t b_size,
    int8_t* H, int8_t* E, const uint8_t* columns)
{
    __m256i valid = k.neg;
    if (!kFull)
        valid = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<int8_t>(b_size - b0)), k.lanes);
    const __m256i e =
        _mm256_subs_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(E + b0)), p.lift);
    // k.neg's bytes (0x80) turn a column's first index into its second.
    const __m256i low_index =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + b0));
    const __m256i scores =
        _mm256_or_si256(_mm256_shuffle_epi8(row.low, low_index),
                        _mm256_shuffle_epi8(row.high, _mm256_xor_si256(low_index, k.neg)));
    // A dead cell above holds -128, and no table score reaches 128, so its
    // diagonal stays below 0, as good as dead.
    const __m256i diagonal = _mm256_adds_epi8(p.h_back, scores);
    const __m256i d = _mm256_max_epi8(diagonal, e);
    __m256i g = _mm256_adds_epi8(d, k.shift);
    if (!kFull)
        g = _mm256_blendv_epi8(k.neg, g, valid);
    const __m256i g_scan = s_ScanMaxByte(g, p.g_carry, k.neg);
    const __m256i row_gap = _mm256_subs_epi8(s_UpByte(g_scan, p.g_carry), k.reopen);
    p.g_carry = _mm256_subs_epi8(s_TopByte(g_scan), k.block_gaps);
    __m256i s = _mm256_max_epi8(d, row_gap);
    if (!kFull)
        s = _mm256_blendv_epi8(k.neg, s, valid);
    const __m256i above = _mm256_cmpgt_epi8(s, p.s_carry);
    __m256i floor;
    if (kFull ? _mm256_testz_si256(above, above) : _mm256_testz_si256(above, valid)) {
        floor = p.floor;
    } else {
        const __m256i s_scan = s_ScanMaxByte(s, p.s_carry, k.neg);
        const __m256i before = s_UpByte(s_scan, p.s_carry);
        floor = _mm256_subs_epi8(before, k.xdrop);
        const unsigned raised =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(s, before)));
        p.row_best_b = b0 + (__builtin_clz(raised) ^ 31);
        p.s_carry = s_TopByte(s_scan);
        p.floor = _mm256_subs_epi8(p.s_carry, k.xdrop);
    }
    const __m256i dead = _mm256_cmpgt_epi8(floor, s);
    p.h_back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H + b0 + 31));
    if (kFull) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(s, k.neg, dead));
    } else {
        const __m256i alive = _mm256_andnot_si256(dead, valid);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(k.neg, s, alive));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b0),
                        _mm256_max_epi8(_mm256_subs_epi8(s, k.goe), _mm256_subs_epi8(e, k.ge)));
}

/// How many columns past the band the byte pass reads at once: enough to
/// spare most calls, few enough that an extension that stops soon has read
/// little it never used.
static const int32_t kByteColumnsAhead = 8;

/// The living cells of 32, a bit each: a living cell holds 0 or more.
TOVIN_AVX2 static inline unsigned s_LivingBytes(const int8_t* H)
{
    return ~static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(H))));
}

/// The score-only pass of s_XDropCore without fences on byte rows, in
/// 8-bit lanes; -1 (for the 16-bit pass) on a residue the lookup lacks,
/// costs past s_ByteRowLimit or a row score past it.
template <class TRowOf, class TSlotOf, class TColumnOf>
TOVIN_AVX2 static int32_t s_XDropAvx2Bytes(int32_t M, int32_t N, TRowOf row_of,
                                           TSlotOf slot_of, TColumnOf column_of,
                                           int32_t* a_offset, int32_t* b_offset,
                                           TovinGapAlignStruct* ga, int32_t goe,
                                           int32_t gap_extend, int32_t x_drop)
{
    const int32_t row_limit = s_ByteRowLimit(goe, gap_extend, x_drop);
    if (row_limit < 0)
        return -1;
    SVectorBand<false, int8_t> band(M, N, goe, gap_extend, x_drop, ga, nullptr);
    if (!band.template Start<true>(row_of))
        return 0;
    int8_t* const H = band.H;
    int8_t* const E = band.E;
    SPassConstsByte k;
    k.neg = _mm256_set1_epi8(INT8_MIN);
    k.goe = _mm256_set1_epi8(static_cast<int8_t>(goe));
    k.ge = _mm256_set1_epi8(static_cast<int8_t>(gap_extend));
    k.xdrop = _mm256_set1_epi8(static_cast<int8_t>(x_drop));
    const __m256i lane_gaps = _mm256_setr_epi8(
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
        25, 26, 27, 28, 29, 30, 31);
    __m256i lane_ge = _mm256_setzero_si256();
    for (int32_t i = 0; i < gap_extend; ++i)
        lane_ge = _mm256_add_epi8(lane_ge, lane_gaps);
    // Row 0 less f(1) = -x_drop: x_drop - goe - (b - 1) * ge, 0 or more
    // for the columns that live (each block's first among them); the lanes
    // past the band take what they may, as the passes' stores leave them.
    H[0] = static_cast<int8_t>(x_drop);
    E[0] = static_cast<int8_t>(x_drop - goe);
    for (int32_t b = 1; b < band.b_size; b += 32) {
        const __m256i h = _mm256_subs_epi8(
            _mm256_set1_epi8(static_cast<int8_t>(x_drop - goe - (b - 1) * gap_extend)), lane_ge);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b), h);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b), _mm256_subs_epi8(h, k.goe));
    }
    k.shift = _mm256_sub_epi8(lane_ge, k.goe);
    k.reopen = _mm256_sub_epi8(lane_ge, k.ge);
    k.block_gaps = _mm256_set1_epi8(static_cast<int8_t>(32 * gap_extend));
    k.lanes = lane_gaps;
    using SBand = decltype(band);
    // Only the columns' first indices are kept.
    uint8_t* const columns = band.columns;
    columns[0] = SBand::SplitLow(0);
    static_assert(static_cast<uint8_t>(SBand::SplitLow(27) ^ 0x80) == SBand::SplitHigh(27)
                      && static_cast<uint8_t>(SBand::SplitLow(0) ^ 0x80) == SBand::SplitHigh(0),
                  "a column's second index is its first with the top bit flipped");

    int32_t row_floor = -x_drop;     // f(a); the best so far less x_drop
    __m256i lift = _mm256_setzero_si256();  // f(a) - f(a - 1)
    __m256i row_top = k.neg;
    for (int32_t a = 1; a <= M; ++a) {
        const int32_t* scores = band.Row(row_of, slot_of, a);
        // Only the band's own columns: the lanes past it are masked, and
        // whatever the buffer holds there is never used.  (Fill itself
        // sees to the subject's end.)
        if (band.b_size > band.filled
            && !band.template Fill<true, false>(column_of, 0, kByteColumnsAhead))
            return -1;
        const SByteRow row = s_ByteRowTables(scores, lift, &row_top);
        band.BeginRow(a, 32);
        const int32_t b_size = band.b_size;
        int32_t b0 = band.first_b;
        const __m256i h_first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H + b0));
        SBytePass p{s_UpByte(h_first, k.neg), k.neg, k.xdrop, _mm256_setzero_si256(), lift, -1};
        // Most bands hold one full block at most: the first is taken on
        // its own, without the setting up of a loop.
        if (b0 + 32 <= b_size) {
            __asm__("" : "+m"(k));
            s_BlockByte<true>(p, k, row, b0, b_size, H, E, columns);
            for (b0 += 32; b0 + 32 <= b_size; b0 += 32) {
                __asm__("" : "+m"(k));
                s_BlockByte<true>(p, k, row, b0, b_size, H, E, columns);
            }
        }
        if (b0 < b_size) {
            __asm__("" : "+m"(k));
            s_BlockByte<false>(p, k, row, b0, b_size, H, E, columns);
            b0 += 32;
        }
        // The next row's floor move is this row's best less x_drop.
        lift = p.floor;
        const int32_t row_best = static_cast<int8_t>(_mm256_cvtsi256_si32(p.s_carry));
        int32_t first_alive, last_alive;
        {
            // The row has at least one block.
            int32_t b = band.first_b;
            unsigned m = s_LivingBytes(H + b);
            while (!m && (b += 32) < b0)
                m = s_LivingBytes(H + b);
            // A row without a living cell has no new best either (a new
            // best lives), so nothing is left to note.
            if (!m)
                break;
            first_alive = b + __builtin_ctz(m);
            for (b = b0 - 32; !(m = s_LivingBytes(H + b)); b -= 32) {
            }
            last_alive = b + (__builtin_clz(m) ^ 31);
        }
        // A top lane saturated at -128 needs no minus infinity: past the
        // band's end, at most 32 columns on, it still gives a row gap below
        // 0, and the floor EndRow holds it to is 0 or more.
        const int32_t g_top = static_cast<int8_t>(_mm256_cvtsi256_si32(p.g_carry));
        // Rows seldom raise the best: a branch (the empty asm keeps it one)
        // costs them less than a choice made every row.
        if (p.row_best_b >= 0) {
            __asm__("");
            band.best_a = a;
            band.best_b = p.row_best_b;
        }
        if (first_alive < 0)  // b + ctz(m) above, b no less than first_b
            __builtin_unreachable();
        // EndRow reads the band's best in this row's terms.
        band.best = row_best;
        const bool more = band.EndRow(a, first_alive, last_alive, -1, row_best, g_top + b0 * gap_extend);
        row_floor += row_best - x_drop;
        if (!more)
            break;
    }
    const __m256i over =
        _mm256_cmpgt_epi16(row_top, _mm256_set1_epi16(static_cast<int16_t>(row_limit)));
    if (!_mm256_testz_si256(over, over))
        return -1;
    band.best = row_floor + x_drop;
    return band.Finish(a_offset, b_offset);
}

// The same pass sixteen columns at a time, with the lane moves, the row
// lookup and the lane masks of the 512-bit registers.

#define TOVIN_AVX512 __attribute__((target("avx512f")))

// GCC 12's own 512-bit intrinsics start from a deliberately undefined
// register, which its flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

static bool s_HasAvx512()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return has;
}

/// Lanes moved up by k; the k lanes left free take the top lanes of `fill`.
template <int k>
TOVIN_AVX512 static inline __m512i s_Up16(__m512i v, __m512i fill)
{
    return _mm512_alignr_epi32(v, fill, 16 - k);
}
/// Running maximum from lane 0 up, started from `carry` (all lanes alike).
TOVIN_AVX512 static inline __m512i s_ScanMax16(__m512i v, __m512i carry, __m512i neg)
{
    v = _mm512_max_epi32(v, s_Up16<1>(v, neg));
    v = _mm512_max_epi32(v, s_Up16<2>(v, neg));
    v = _mm512_max_epi32(v, s_Up16<4>(v, neg));
    v = _mm512_max_epi32(v, s_Up16<8>(v, neg));
    return _mm512_max_epi32(v, carry);
}
TOVIN_AVX512 static inline __m512i s_TopLane16(__m512i v)
{
    return _mm512_permutexvar_epi32(_mm512_set1_epi32(15), v);
}

template <bool kTraceback, class TRowOf, class TSlotOf, class TColumnOf>
TOVIN_AVX512 static int32_t s_XDropAvx512(int32_t M, int32_t N, TRowOf row_of, TSlotOf slot_of,
                                          TColumnOf column_of, int32_t* a_offset,
                                          int32_t* b_offset, GapPrelimEditBlock* edit_block,
                                          TovinGapAlignStruct* ga, int32_t goe,
                                          int32_t gap_extend, int32_t x_drop)
{
    SVectorBand<kTraceback> band(M, N, goe, gap_extend, x_drop, ga, edit_block);
    if (!band.Start(row_of))
        return 0;
    int32_t* const H = band.H;
    int32_t* const E = band.E;
    const __m512i v_vertical = _mm512_set1_epi32(kStateVerticalExt);
    const __m512i v_horizontal = _mm512_set1_epi32(kStateHorizontalExt);
    const __m512i v_aligned = _mm512_set1_epi32(eGapOpAligned);
    const __m512i v_subject_gap = _mm512_set1_epi32(eGapOpGapInSubject);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i neg = _mm512_set1_epi32(kMinusInfinity);
    const __m512i lanes =
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lane_gaps = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(gap_extend));
    const __m512i v_goe = _mm512_set1_epi32(goe);
    const __m512i v_ge = _mm512_set1_epi32(gap_extend);
    const __m512i v_xdrop = _mm512_set1_epi32(x_drop);
    const __m512i v_open_less_ge = _mm512_set1_epi32(goe - gap_extend);
    const __m512i v_sixteen = _mm512_set1_epi32(16);
    const __m512i shift_step = _mm512_set1_epi32(16 * gap_extend);

    for (int32_t a = 1; a <= M; ++a) {
        const int32_t* row = band.Row(row_of, slot_of, a);
        if (!band.Fill(column_of, 16))
            return -1;
        // Letters 0-15 and 16-27 (the masked load reads nothing past 27).
        const __m512i row_low = _mm512_loadu_si512(row);
        const __m512i row_high = _mm512_maskz_loadu_epi32(0x0fff, row + 16);
        if (!band.BeginRow(a, 16))
            break;
        const int32_t b_size = band.b_size, row_first_b = band.row_first_b;
        const __m512i size = _mm512_set1_epi32(b_size);
        __m512i h_carry = neg, g_carry = neg, s_carry = _mm512_set1_epi32(band.best);
        int32_t first_alive = -1, last_alive = -1, row_best_b = -1;
        // Each lane's column, and c * ge - goe, carried from block to block.
        __m512i b = _mm512_add_epi32(_mm512_set1_epi32(band.first_b), lanes);
        __m512i shift = _mm512_sub_epi32(
            _mm512_add_epi32(_mm512_set1_epi32(band.first_b * gap_extend), lane_gaps), v_goe);
        for (int32_t b0 = band.first_b; b0 < b_size;
             b0 += 16, b = _mm512_add_epi32(b, v_sixteen),
                     shift = _mm512_add_epi32(shift, shift_step)) {
            const __mmask16 valid = _mm512_cmpgt_epi32_mask(size, b);
            const __m512i h_prev = _mm512_loadu_si512(H + b0);
            const __m512i e = _mm512_loadu_si512(E + b0);
            const __m512i residues = _mm512_cvtepu8_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(band.columns + b0)));
            const __m512i diagonal =
                _mm512_add_epi32(s_Up16<1>(h_prev, h_carry),
                                 _mm512_permutex2var_epi32(row_low, residues, row_high));
            h_carry = h_prev;
            const __m512i d = _mm512_max_epi32(diagonal, e);
            const __m512i g = _mm512_mask_mov_epi32(neg, valid, _mm512_add_epi32(d, shift));
            const __m512i g_scan = s_ScanMax16(g, g_carry, neg);
            const __m512i row_gap = _mm512_sub_epi32(
                _mm512_sub_epi32(s_Up16<1>(g_scan, g_carry), shift), v_open_less_ge);
            g_carry = s_TopLane16(g_scan);
            const __m512i s = _mm512_mask_mov_epi32(neg, valid, _mm512_max_epi32(d, row_gap));
            __m512i floor;
            if (!_mm512_mask_cmpgt_epi32_mask(valid, s, s_carry)) {
                floor = _mm512_sub_epi32(s_carry, v_xdrop);
            } else {
                const __m512i s_scan = s_ScanMax16(s, s_carry, neg);
                const __m512i before = s_Up16<1>(s_scan, s_carry);
                floor = _mm512_sub_epi32(before, v_xdrop);
                const unsigned raised = _mm512_cmpgt_epi32_mask(s, before);
                row_best_b = b0 + 31 - __builtin_clz(raised);
                s_carry = s_TopLane16(s_scan);
            }
            const __mmask16 alive = _mm512_mask_cmpge_epi32_mask(valid, s, floor);
            if (kTraceback) {
                const __m512i open_less_one =
                    _mm512_sub_epi32(_mm512_sub_epi32(s, v_goe), _mm512_set1_epi32(1));
                __m512i op = _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(e, diagonal),
                                                     v_aligned, v_subject_gap);
                op = _mm512_mask_mov_epi32(op, _mm512_cmpgt_epi32_mask(row_gap, d), zero);
                op = _mm512_mask_or_epi32(
                    op, _mm512_cmpgt_epi32_mask(_mm512_sub_epi32(e, v_ge), open_less_one), op,
                    v_vertical);
                op = _mm512_mask_or_epi32(
                    op, _mm512_cmpgt_epi32_mask(_mm512_sub_epi32(row_gap, v_ge), open_less_one),
                    op, v_horizontal);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(band.states + (b0 - row_first_b)),
                                 _mm512_cvtepi32_epi8(op));
            }
            _mm512_storeu_si512(H + b0, _mm512_mask_mov_epi32(neg, alive, s));
            _mm512_storeu_si512(E + b0, _mm512_max_epi32(_mm512_sub_epi32(s, v_goe),
                                                         _mm512_sub_epi32(e, v_ge)));
            const unsigned living = alive;
            if (living) {
                if (first_alive < 0)
                    first_alive = b0 + __builtin_ctz(living);
                last_alive = b0 + 31 - __builtin_clz(living);
            }
        }
        if (!band.EndRow(a, first_alive, last_alive, row_best_b,
                         _mm512_cvtsi512_si32(s_carry), _mm512_cvtsi512_si32(g_carry)))
            break;
    }
    return band.Finish(a_offset, b_offset);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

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
    Tovin_DeferredRows* deferred = pssm ? ga->deferred_rows : nullptr;
    if (!kTraceback && deferred) {
        // The score-only passes read every row as it is.
        Tovin_DeferredRowsMakeAll(deferred);
        deferred = nullptr;
    }
    // Row a is profile row first_row + row_step * a: one multiply a row,
    // not a choice of direction.
    const int32_t first_row = pssm_from_end ? M : query_offset;
    const int32_t row_step = pssm_from_end ? -1 : 1;
    auto row_of = [=](int32_t a) -> const int32_t* {
        if (pssm) {
            const int32_t r = first_row + row_step * a;
            if (kTraceback)
                s_RowReady(deferred, r);
            return pssm[r];
        }
        return matrix[kReverse ? A[M - a] : A[a]];
    };
    auto column_of = [=](int32_t b) { return kReverse ? B[N - b] : B[b]; };
    // A fence may stand before the end of the declared columns, with nothing
    // readable beyond it: both fast passes read the columns in walking
    // order only as far as the band reaches, and give up at a fence.
#ifdef TOVIN_GAPALIGN_X86
    if (M > 0 && N > 0 && !ga->scalar_only
        && ga->score_block->alphabet_size == kRowLetters
        && s_PlainGapsFit(M, N, score_params->gap_open, score_params->gap_extend)
        && Tovin_CpuHasAvx2() && s_BandReserve(ga, N)) {
        const int32_t goe = score_params->gap_open + score_params->gap_extend;
        const int32_t x_drop = std::max(ga->x_drop, goe);
        // What row_of(a) reads first.
        auto slot_of = [=](int32_t a) -> const void* {
            if (pssm)
                return pssm + (first_row + row_step * a);
            return A + (kReverse ? M - a : a);
        };
        if (!ga->eight_lanes_only && !ga->wide_scores_only) {
            const int32_t ge = score_params->gap_extend;
            int32_t score = -1;
            if (!kTraceback && s_NarrowFits(true, goe, ge, x_drop)) {
                // The profile's rows without a choice of source each row, in
                // the direction of the columns (as every caller has them): the
                // commonest pass of all.
                int32_t* const* const from = pssm ? pssm + first_row : nullptr;
                auto profile_row = [=](int32_t a) -> const int32_t* {
                    return from[kReverse ? -a : a];
                };
                auto profile_slot = [=](int32_t a) -> const void* {
                    return from + (kReverse ? -a : a);
                };
                const bool in_order = pssm && pssm_from_end == kReverse;
                score = in_order
                    ? s_XDropAvx2Bytes(M, N, profile_row, profile_slot, column_of, a_offset,
                                       b_offset, ga, goe, ge, x_drop)
                    : s_XDropAvx2Bytes(M, N, row_of, slot_of, column_of, a_offset, b_offset, ga,
                                       goe, ge, x_drop);
                if (score < 0)
                    score = in_order
                        ? s_XDropAvx2Narrow<false, true>(M, N, profile_row, profile_slot,
                                                         column_of, a_offset, b_offset,
                                                         edit_block, ga, goe, ge, x_drop)
                        : s_XDropAvx2Narrow<false, true>(M, N, row_of, slot_of, column_of,
                                                         a_offset, b_offset, edit_block, ga, goe,
                                                         ge, x_drop);
            } else if (s_NarrowFits(false, goe, ge, x_drop))
                score = s_XDropAvx2Narrow<kTraceback, false>(M, N, row_of, slot_of, column_of,
                                                             a_offset, b_offset, edit_block, ga,
                                                             goe, ge, x_drop);
            if (score >= 0)
                return score;
        }
        const int32_t score = !ga->eight_lanes_only && s_HasAvx512()
            ? s_XDropAvx512<kTraceback>(M, N, row_of, slot_of, column_of, a_offset, b_offset,
                                        edit_block, ga, goe, score_params->gap_extend, x_drop)
            : s_XDropAvx2<kTraceback>(M, N, row_of, slot_of, column_of, a_offset, b_offset,
                                      edit_block, ga, goe, score_params->gap_extend, x_drop);
        if (score >= 0)
            return score;
    }
#endif
    const int32_t score = s_XDropCore<kTraceback>(M, N, row_of, column_of, a_offset, b_offset,
                                                  edit_block, ga, score_params, ga->x_drop,
                                                  fence_hit, true);
    if (!kTraceback || score >= 0)
        return score;
    return s_XDropCore<kTraceback>(M, N, row_of, column_of, a_offset, b_offset, edit_block, ga,
                                   score_params, ga->x_drop, fence_hit, false);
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
                             nullptr, true)
        : s_XDropCore<false>(subject_length, query_length, forward_row, forward_column,
                             subject_offset, query_offset, nullptr, ga, score_params, x_drop,
                             nullptr, true);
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
    if (ga->uses_pssm && ga->deferred_rows)
        Tovin_DeferredRowsMakeAll(ga->deferred_rows);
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

int32_t s_ByteLaneExtension(const int32_t* const* rows, const uint8_t* columns, int32_t M,
                            int32_t N, TovinGapAlignStruct* ga,
                            const TovinScoringParameters* score_params, int32_t* a_offset,
                            int32_t* b_offset)
{
#ifdef TOVIN_GAPALIGN_X86
    if (M > 0 && N > 0 && s_PlainGapsFit(M, N, score_params->gap_open, score_params->gap_extend)
        && Tovin_CpuHasAvx2() && s_BandReserve(ga, N)) {
        const int32_t goe = score_params->gap_open + score_params->gap_extend;
        auto row_of = [=](int32_t a) { return rows[a - 1]; };
        auto slot_of = [=](int32_t a) -> const void* { return rows + (a - 1); };
        auto column_of = [=](int32_t b) { return columns[b - 1]; };
        return s_XDropAvx2Bytes(M, N, row_of, slot_of, column_of, a_offset, b_offset, ga, goe,
                                score_params->gap_extend, std::max(ga->x_drop, goe));
    }
#else
    (void)rows, (void)columns, (void)M, (void)N, (void)ga, (void)score_params, (void)a_offset,
        (void)b_offset;
#endif
    return -1;
}

}  // namespace vorn
