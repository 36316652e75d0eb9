// The X-drop pass with traceback sixteen or thirty-two columns at a time in
// 16-bit lanes.
//
// It computes what the 32-bit passes compute, in saturating arithmetic.  A
// lane's value either equals the 32-bit one or both lie below every
// threshold they are compared with (the floor, and the floor less a gap's
// opening): a saturated value only rises to -32768 plus a row score and a
// block's gap shifts, and every rise after that is taken back before the
// value meets a threshold.  Dead cells leave minus infinity behind, as in
// the 32-bit passes, so nothing climbs from one row to the next.  The lanes
// hold that while the gaps and the X-drop stay far from the range's end, no
// row scores more than kRowMax, and the best score leaves room above it for
// a row and a block of gaps; the pass gives up (-1) as soon as one fails.
#include "tovin_gapalign_private.hpp"

#include <algo/tovin/core/tovin_gapalign.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "tovin_util_private.hpp"

namespace vorn {

#if defined(__x86_64__) || defined(__i386__)

namespace {

/// Letters of a protein score row.
const int32_t kLetters = 28;
/// Highest row score the lanes take.
const int32_t kRowMax = 2048;
const int16_t kNeg16 = INT16_MIN;
/// How many rows ahead a row's scores are asked for.
const int32_t kAhead = 4;
/// Rows past the best cell's row that still keep their traceback states.
/// Most rows after the final best are walked only to see that it stays, so
/// the rows past this many go without states; should the best move on
/// among them after all, they are made again with states from the scores
/// kept at the first of them.
const int32_t kStatesPastBest = 16;
static_assert(kStatesPastBest >= 1, "the first row keeps its states");

#define TOVIN_SHORT_AVX2 __attribute__((target("avx2")))

/// Lanes moved up by one; lane 0 takes the top lane of `fill`.
TOVIN_SHORT_AVX2 inline __m256i s_Up1(__m256i v, __m256i fill)
{
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, fill, 0x03), 14);
}
/// Lane 15 in every lane.
TOVIN_SHORT_AVX2 inline __m256i s_Top(__m256i v)
{
    const __m256i word15 = _mm256_set1_epi16(0x0f0e);
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xff), word15);
}
/// Running maximum from lane 0 up, started from `carry` (all lanes alike):
/// within each half first, then the low half's top into the high half.
TOVIN_SHORT_AVX2 inline __m256i s_ScanMax(__m256i v, __m256i carry, __m256i neg)
{
    v = _mm256_max_epi16(v, _mm256_alignr_epi8(v, neg, 14));
    v = _mm256_max_epi16(v, _mm256_alignr_epi8(v, neg, 12));
    v = _mm256_max_epi16(v, _mm256_alignr_epi8(v, neg, 8));
    const __m256i word7 = _mm256_set1_epi16(0x0f0e);
    v = _mm256_max_epi16(
        v, _mm256_shuffle_epi8(_mm256_permute2x128_si256(v, neg, 0x02), word7));
    return _mm256_max_epi16(v, carry);
}

/// A score row as two byte tables for the shuffles: letters 0-15 and 16-31,
/// each with the low bytes in its low half and the high bytes in its high
/// half.  False when a score exceeds kRowMax (in every lane of `row_max`).
struct SRowTables16 {
    __m256i low, high;
};
TOVIN_SHORT_AVX2 inline bool s_MakeRowTables(const int32_t* row, __m256i row_max,
                                             SRowTables16* t)
{
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16));
    const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 20));
    // Letters 0-3 and 8-11, 4-7 and 12-15 in the halves; then 16-23, 20-27.
    const __m256i w0 = _mm256_packs_epi32(v0, v1), w1 = _mm256_packs_epi32(v2, v3);
    const __m256i too_high = _mm256_cmpgt_epi16(_mm256_max_epi16(w0, w1), row_max);
    if (!_mm256_testz_si256(too_high, too_high))
        return false;
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                           0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    // The split halves' runs of four bytes put in letter order; letters
    // 28-31, never read, repeat 20-23.
    t->low = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(w0, split),
                                         _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    t->high = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(w1, split),
                                          _mm256_setr_epi32(0, 1, 5, 4, 2, 3, 7, 6));
    return true;
}
/// The row's score of each of 16 residues (below 32).
TOVIN_SHORT_AVX2 inline __m256i s_RowScores(const SRowTables16& t, const uint8_t* residues)
{
    const __m256i r = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(residues)));
    const __m256i bytes = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.low, r),
                                             _mm256_shuffle_epi8(t.high, r),
                                             _mm256_slli_epi16(r, 3));
    const __m256i halves = _mm256_permute4x64_epi64(bytes, 0xd8);
    return _mm256_unpacklo_epi8(halves, _mm256_srli_si256(halves, 8));
}

/// The pass's constants.
struct SConsts16 {
    static const int32_t kLanes = 16;
    __m256i neg, row_max, lanes, shift, row_gap_less, step, goe, ge, xdrop, ext_less, aligned,
        subject_gap, vertical, horizontal;
};

/// What a row's pass carries from one block of sixteen columns to the next.
struct SRowPass16 {
    __m256i g_carry, g_top, s_carry, floor;
    /// Without states: the row's highest scores, for a rise seen at its end.
    __m256i s_peak;
    int32_t row_best_b;
};

/// Living lanes of the row's blocks at H + b0 (the high bit of a lane's two):
/// a cell lives where its stored score is above minus infinity, the one
/// value whose magnitude keeps the sign bit.
TOVIN_SHORT_AVX2 inline unsigned s_Living(const int16_t* H, int32_t b0)
{
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(H + b0));
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_abs_epi16(h))) & 0xaaaaaaaau;
}

/// Columns b0 to b0 + 15 of a row, the scores of the row above read from
/// `above` (one column back for the diagonal) and written to H; without
/// kFull the lanes from `limit` on are left out, without kStates no
/// traceback states are written and the best is held: a row that rises
/// above it is made again with states, so its lanes only note the rise.
/// `neg` is k.neg passed by value: the stores to H and E might otherwise
/// alias the constants and have it read again in every block.
template <bool kFull, bool kStates>
TOVIN_SHORT_AVX2 __attribute__((always_inline)) inline void s_Block16(
    SRowPass16& p, const SConsts16& k, const __m256i neg, const SRowTables16& row, int32_t b0,
    int32_t limit, const int16_t* above, int16_t* H, int16_t* E, const uint8_t* columns,
    uint8_t* states)
{
    __m256i valid = neg;
    if (!kFull)
        valid = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(limit - b0)), k.lanes);
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(E + b0));
    const __m256i diagonal =
        _mm256_adds_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + b0 - 1)),
                          s_RowScores(row, columns + b0));
    const __m256i d = _mm256_max_epi16(diagonal, e);
    // The row gap in the block's own frame: g = d + j * ge - goe for lane j.
    __m256i g = _mm256_adds_epi16(d, k.shift);
    if (!kFull)
        g = _mm256_blendv_epi8(neg, g, valid);
    const __m256i g_scan = s_ScanMax(g, p.g_carry, neg);
    const __m256i row_gap = _mm256_subs_epi16(s_Up1(g_scan, p.g_carry), k.row_gap_less);
    p.g_top = s_Top(g_scan);
    p.g_carry = _mm256_subs_epi16(p.g_top, k.step);
    __m256i s = _mm256_max_epi16(d, row_gap);
    if (!kFull)
        s = _mm256_blendv_epi8(neg, s, valid);
    __m256i dead;
    if (!kStates) {
        p.s_peak = _mm256_max_epi16(p.s_peak, s);
        // Kept in one register: left to itself the compiler copies it at
        // every block.
        asm("" : "+x"(p.s_peak));
        dead = _mm256_cmpgt_epi16(p.floor, s);
    } else if (const __m256i new_best = _mm256_cmpgt_epi16(s, p.s_carry);
               __builtin_expect(!_mm256_testz_si256(new_best, new_best), 0)) {
        // A new best in these lanes: each lane's floor follows the best of
        // the lanes before it.
        const __m256i s_scan = s_ScanMax(s, p.s_carry, neg);
        const __m256i before = s_Up1(s_scan, p.s_carry);
        dead = _mm256_cmpgt_epi16(_mm256_subs_epi16(before, k.xdrop), s);
        const unsigned raised = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpgt_epi16(s, before)));
        p.row_best_b = b0 + (31 - __builtin_clz(raised)) / 2;
        p.s_carry = s_Top(s_scan);
        p.floor = _mm256_subs_epi16(p.s_carry, k.xdrop);
    } else {
        dead = _mm256_cmpgt_epi16(p.floor, s);
    }
    const __m256i e_open = _mm256_subs_epi16(s, k.goe), e_carried = _mm256_subs_epi16(e, k.ge);
    if (kStates) {
        __m256i op =
            _mm256_blendv_epi8(k.aligned, k.subject_gap, _mm256_cmpgt_epi16(e, diagonal));
        op = _mm256_andnot_si256(_mm256_cmpgt_epi16(row_gap, d), op);  // in query: 0
        // A gap carried on rather than opened: x - ge >= s - goe.  Where the
        // next row's column gap is on a path its better half is exact, so the
        // saturated sums decide as the 32-bit ones.
        op = _mm256_or_si256(
            op, _mm256_andnot_si256(_mm256_cmpgt_epi16(e_open, e_carried), k.vertical));
        op = _mm256_or_si256(
            op, _mm256_and_si256(_mm256_cmpgt_epi16(_mm256_adds_epi16(row_gap, k.ext_less), s),
                                 k.horizontal));
        const __m256i op_bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(op, op), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states), _mm256_castsi256_si128(op_bytes));
    }
    // Dead cells and the lanes left out store minus infinity, which no
    // living cell reaches (its floor lies above -x_drop).
    if (kFull)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0), _mm256_blendv_epi8(s, neg, dead));
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b0),
                            _mm256_blendv_epi8(neg, s, _mm256_andnot_si256(dead, valid)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b0), _mm256_max_epi16(e_open, e_carried));
}

/// A row's blocks from first_b to the band's end b_size (the last one cut
/// at `limit`); the last block's start, first_b - 16 for none.
template <bool kStates>
TOVIN_SHORT_AVX2 __attribute__((always_inline)) inline int32_t s_RowBlocks(
    SRowPass16& p, const SConsts16& k, const __m256i neg, const SRowTables16& row,
    int32_t first_b, int32_t b_size, int32_t limit, const int16_t* above, int16_t* H, int16_t* E,
    const uint8_t* columns, uint8_t* states)
{
    // A block's lanes past the band read minus infinity above them, so
    // they hold the row gap the band's end carries on (or die), as the
    // cells past it would; only the first row and the last column stop
    // the lanes.
    int32_t b0 = first_b;
    for (const int32_t stop = std::min(b_size, limit - 15); b0 < stop; b0 += 16)
        s_Block16<true, kStates>(p, k, neg, row, b0, limit, above, H, E, columns,
                                 states + (b0 - first_b));
    if (b0 >= b_size)
        return b0 - 16;
    s_Block16<false, kStates>(p, k, neg, row, b0, limit, above, H, E, columns,
                              states + (b0 - first_b));
    return b0;
}

/// Columns filled + 1 to `to` (at most N) read from B, read from its end
/// with kReversed, into `columns`, and the lanes past the last column
/// given residue 0 once it is read; `filled` may pass `to`.  False at a
/// residue the row tables lack.  One residue at a time: B may end at a fence
/// short of N (a translated window), and nothing past the fence is readable.
template <bool kReversed>
TOVIN_SHORT_AVX2 inline bool s_ReadColumns(const uint8_t* B, int32_t N, int32_t to,
                                           int32_t& filled, uint8_t* columns)
{
    int32_t c = filled;
    if (c >= to)
        return true;
    for (; c < to; ++c) {
        const uint8_t residue = kReversed ? B[N - c - 1] : B[c + 1];
        if (residue >= kLetters)
            return false;
        columns[c + 1] = residue;
    }
    filled = c;
    if (c == N)
        memset(columns + N + 1, 0, 32);
    return true;
}

/// The next row's band from a row's blocks (its first column row_first_b,
/// its last block at last_b0, its lanes ending at block_end): from the
/// first living cell to the last, or on past the blocks while the row gap
/// stays above `floor`, then a dead column.  False when no cell lives.
template <bool kStates>
TOVIN_SHORT_AVX2 __attribute__((always_inline)) inline bool s_NextBand(
    const SRowPass16& p, const __m256i neg, int32_t row_first_b, int32_t last_b0,
    int32_t block_end, int32_t N, int32_t floor, int32_t goe, int32_t gap_extend, int16_t* H,
    int16_t* E, uint8_t* states, int32_t& first_b, int32_t& b_size)
{
    // The living cells' ends, from the blocks' ends inwards.
    int32_t b = row_first_b;
    unsigned living = 0;
    for (; b <= last_b0 && !(living = s_Living(H, b)); b += 16) {
    }
    if (!living)
        return false;
    first_b = b + __builtin_ctz(living) / 2;
    for (b = last_b0; !(living = s_Living(H, b)); b -= 16) {
    }
    const int32_t last_alive = b + (31 - __builtin_clz(living)) / 2;
    if (last_alive < block_end - 1) {
        b_size = last_alive + 1;
    } else {
        // The row gap past the last block, back in columns: its maximum
        // holds d(c) - goe + (c - last_b0) * ge.
        b_size = block_end;
        const int32_t top = static_cast<int16_t>(_mm256_extract_epi16(p.g_top, 0));
        int32_t row_gap = top - (b_size - 1 - last_b0) * gap_extend;
        while (row_gap >= floor && b_size <= N) {
            H[b_size] = static_cast<int16_t>(row_gap);
            E[b_size] = static_cast<int16_t>(row_gap - goe);
            if (kStates)
                states[b_size - row_first_b] = eGapOpGapInQuery | kStateHorizontalExt;
            row_gap -= gap_extend;
            ++b_size;
        }
    }
    if (b_size <= N) {  // a dead column ends the band, and the next row's lanes past it
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(H + b_size), neg);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(E + b_size), neg);
        if (kStates)
            states[b_size - row_first_b] = 0;
        ++b_size;
    }
    return true;
}

/// Row a + kAhead fetched ahead, made first if it lies past `made`, the
/// last row known to be made.
template <class TMakeRow, class TRowOf, class TMadeTo>
TOVIN_SHORT_AVX2 __attribute__((always_inline)) inline void s_RowAhead(
    int32_t a, int32_t M, int32_t& made, TMakeRow& make_row, TRowOf& row_of, TMadeTo& made_to)
{
    if (a + kAhead <= made) {
        __builtin_prefetch(row_of(a + kAhead));
    } else if (a + kAhead <= M) {
        __builtin_prefetch(make_row(a + kAhead));
        made = made_to();
    }
}

/// Where a walk of rows without states stands.
struct SWalk {
    int32_t a, first_b, b_size, filled;
    int16_t *above, *H;
};

/// The rows from w.a on without states while the best stays (the walk's
/// own function, so that its state stays in registers): 1 at a row that
/// rises above the best (w.a), 0 when no cell lives or the rows end, -1 to
/// give up.
template <bool kReversed, class TMakeRow, class TRowOf, class TMadeTo>
TOVIN_SHORT_AVX2 __attribute__((noinline)) int32_t s_WalkHeldBest(
    SWalk& w, int32_t M, int32_t N, TMakeRow make_row, TRowOf row_of, TMadeTo made_to,
    const uint8_t* B, uint8_t* columns, int16_t* E, const SConsts16& k, int32_t best,
    int32_t x_drop, int32_t goe, int32_t gap_extend)
{
    int32_t a = w.a, first_b = w.first_b, b_size = w.b_size, filled = w.filled;
    // A walk starts past the first row: the lanes run to the last column.
    const int32_t limit = N + 1;
    int16_t* above = w.above;
    int16_t* H = w.H;
    const __m256i s_carry = _mm256_set1_epi16(static_cast<int16_t>(best));
    const __m256i floor = _mm256_set1_epi16(static_cast<int16_t>(best - x_drop));
    const __m256i neg = k.neg;
    int32_t rose = 0;
    // The rows from a to `made` are made: only those past it are asked for.
    int32_t made = made_to();
    for (;;) {
        s_RowAhead(a, M, made, make_row, row_of, made_to);
        SRowTables16 row;
        if (!s_MakeRowTables(row_of(a), k.row_max, &row)
            || !s_ReadColumns<kReversed>(B, N, std::min(b_size + 16, N), filled, columns))
            return -1;
        SRowPass16 p;
        p.g_carry = neg;
        p.g_top = neg;
        p.s_carry = s_carry;
        p.floor = floor;
        p.s_peak = neg;
        p.row_best_b = -1;
        H[first_b - 1] = kNeg16;
        const int32_t row_first_b = first_b;
        const int32_t last_b0 = s_RowBlocks<false>(p, k, neg, row, first_b, b_size, limit, above,
                                                   H, E, columns, nullptr);
        const int32_t block_end = std::min(last_b0 + 16, limit);
        const __m256i risen = _mm256_cmpgt_epi16(p.s_peak, s_carry);
        if (!_mm256_testz_si256(risen, risen)) {
            rose = 1;
            break;
        }
        if (!s_NextBand<false>(p, neg, row_first_b, last_b0, block_end, N, best - x_drop, goe,
                               gap_extend, H, E, nullptr, first_b, b_size))
            break;
        std::swap(above, H);
        if (++a > M)
            break;
    }
    w = SWalk{a, first_b, b_size, filled, above, H};
    return rose;
}

/// Where the rows with states stand.
struct SStatesRun {
    int32_t a, first_b, b_size, limit, filled, best, best_a, best_b;
    /// Rows up to this keep states whatever.
    int32_t states_until;
    int16_t *above, *H;
    GapStateChunk* chunk;
};

/// The rows with states from r.a on, in a function of their own as the
/// walk has: 1 at the row the walk without states takes over (r.a), 0 when
/// no cell lives, the rows end or room for states fails (edit_block
/// failed), -1 to give up.
template <bool kReversed, class TMakeRow, class TRowOf, class TMadeTo>
TOVIN_SHORT_AVX2 __attribute__((noinline)) int32_t s_StatesRows(
    SStatesRun& r, int32_t M, int32_t N, TMakeRow make_row, TRowOf row_of, TMadeTo made_to,
    const uint8_t* B, uint8_t* columns, int16_t* E, const SConsts16& k, SRowTables& tables,
    TovinGapAlignStruct* ga, GapPrelimEditBlock* edit_block, int32_t extra, int32_t best_limit,
    int32_t x_drop, int32_t goe, int32_t gap_extend)
{
    int32_t a = r.a, first_b = r.first_b, b_size = r.b_size, limit = r.limit, filled = r.filled;
    int32_t best = r.best, best_a = r.best_a, best_b = r.best_b;
    const int32_t states_until = r.states_until;
    int16_t* above = r.above;
    int16_t* H = r.H;
    GapStateChunk* chunk = r.chunk;
    int32_t ended = 0;
    // The rows up to `made` are made: only those past it are asked for.
    int32_t made = made_to();
    for (; a <= M; ++a) {
        if (best > best_limit)
            return -1;
        if (a > states_until && a - best_a > kStatesPastBest) {
            ended = 1;
            break;
        }
        s_RowAhead(a, M, made, make_row, row_of, made_to);
        SRowTables16 row;
        if (!s_MakeRowTables(row_of(a), k.row_max, &row))
            return -1;
        // The columns to the band's end and a vector's overrun past it.
        if (!s_ReadColumns<kReversed>(B, N, std::min(b_size + 16, N), filled, columns))
            return -1;

        const int32_t row_first_b = first_b, row_end = b_size;
        // The last row's chunk while it has room to spare (twice the row's).
        const int32_t want = b_size + extra - first_b + 16;
        if (!chunk || chunk->capacity - chunk->used <= 2 * want)
            chunk = s_GapStateGetChunk(ga, want);
        if (!tables.Reserve(a) || !chunk) {
            edit_block->failed = true;
            break;
        }
        uint8_t* const states = chunk->states + chunk->used;
        tables.rows[a] = states;
        tables.starts[a] = first_b;

        SRowPass16 p;
        p.g_carry = k.neg;
        p.g_top = k.neg;
        p.s_carry = _mm256_set1_epi16(static_cast<int16_t>(best));
        p.floor = _mm256_set1_epi16(static_cast<int16_t>(best - x_drop));
        p.row_best_b = -1;
        // The next row's first lane may take its diagonal from this row's
        // column before the band.
        H[first_b - 1] = kNeg16;
        const int32_t last_b0 = s_RowBlocks<true>(p, k, k.neg, row, first_b, b_size, limit, above,
                                                  H, E, columns, states);
        const int32_t block_end = std::min(last_b0 + 16, limit);
        limit = N + 1;
        if (p.row_best_b >= 0) {
            best = static_cast<int16_t>(_mm256_extract_epi16(p.s_carry, 0));
            best_a = a;
            best_b = p.row_best_b;
        }
        if (!s_NextBand<true>(p, k.neg, row_first_b, last_b0, block_end, N, best - x_drop, goe,
                              gap_extend, H, E, states, first_b, b_size)) {
            chunk->used += 1;
            break;
        }
        chunk->used += std::max(row_end, b_size) - row_first_b + 1;
        std::swap(above, H);
    }
    r = SStatesRun{a, first_b, b_size, limit, filled, best, best_a, best_b, states_until,
                   above, H, chunk};
    return ended;
}

/// The 16-lane pass's constants.
TOVIN_SHORT_AVX2 inline void s_MakeConsts(SConsts16* k, int32_t goe, int32_t gap_extend,
                                          int32_t x_drop)
{
    k->neg = _mm256_set1_epi16(kNeg16);
    k->row_max = _mm256_set1_epi16(kRowMax);
    k->lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i v_ge = _mm256_set1_epi16(static_cast<int16_t>(gap_extend));
    k->shift = _mm256_sub_epi16(_mm256_mullo_epi16(k->lanes, v_ge),
                                _mm256_set1_epi16(static_cast<int16_t>(goe)));
    k->row_gap_less = _mm256_sub_epi16(_mm256_mullo_epi16(k->lanes, v_ge), v_ge);
    k->step = _mm256_set1_epi16(static_cast<int16_t>(16 * gap_extend));
    k->goe = _mm256_set1_epi16(static_cast<int16_t>(goe));
    k->ge = v_ge;
    k->xdrop = _mm256_set1_epi16(static_cast<int16_t>(x_drop));
    k->ext_less = _mm256_set1_epi16(static_cast<int16_t>(goe - gap_extend + 1));
    k->aligned = _mm256_set1_epi16(eGapOpAligned);
    k->subject_gap = _mm256_set1_epi16(eGapOpGapInSubject);
    k->vertical = _mm256_set1_epi16(kStateVerticalExt);
    k->horizontal = _mm256_set1_epi16(kStateHorizontalExt);
    // Kept as values: made afresh at each use they cost more than a reload.
    for (__m256i* v : {&k->neg, &k->row_max, &k->lanes, &k->aligned, &k->subject_gap,
                       &k->vertical, &k->horizontal})
        asm("" : "+x"(*v));
}

// The same pass thirty-two columns at a time in 512-bit registers.  Each
// half of a block is worked as a block of sixteen would be, in its own
// frame for the row gap and with the carry a block of sixteen hands the
// next, so that every lane, saturated ones too, holds what the sixteen
// lanes hold; lane moves, the row's lookup and lane masks are the wide
// registers' own.

#define TOVIN_SHORT_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// GCC 12's own 512-bit intrinsics start from a deliberately undefined
// register, which its flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

/// The upper half's lanes.
const __mmask32 kHigh16 = 0xffff0000u;

/// Lanes moved up by one within each half; the halves' first lanes take
/// lanes 7 and 23 of `fill`.
TOVIN_SHORT_AVX512 inline __m512i s_HalvesUp1(__m512i v, __m512i fill)
{
    return _mm512_alignr_epi8(v, _mm512_mask_alignr_epi32(fill, 0xf0f0, v, v, 12), 14);
}
/// Lanes moved up by one; lane 0 takes lane 7 of `fill`.
TOVIN_SHORT_AVX512 inline __m512i s_Up1x32(__m512i v, __m512i fill)
{
    return _mm512_alignr_epi8(v, _mm512_mask_alignr_epi32(fill, 0xfff0, v, v, 12), 14);
}
/// Running maximum from each half's lane 0 up, from minus infinity.
TOVIN_SHORT_AVX512 inline __m512i s_HalvesScanMax(__m512i v, __m512i neg)
{
    v = _mm512_max_epi16(v, _mm512_alignr_epi8(v, neg, 14));
    v = _mm512_max_epi16(v, _mm512_alignr_epi8(v, neg, 12));
    v = _mm512_max_epi16(v, _mm512_alignr_epi8(v, neg, 8));
    const __m512i word7 = _mm512_set1_epi16(0x0f0e);
    return _mm512_max_epi16(
        v, _mm512_shuffle_epi8(_mm512_mask_alignr_epi32(neg, 0xf0f0, v, v, 12), word7));
}

/// A score row in one register, a letter a lane (letters 28-31 score 0:
/// only lanes past the band, whose diagonal is dead, meet them).
struct SRowTable32 {
    __m512i scores;
};
TOVIN_SHORT_AVX512 inline bool s_MakeRowTable32(const int32_t* row, __m512i row_max,
                                               SRowTable32* t)
{
    const __m512i v0 = _mm512_loadu_si512(row);
    const __m512i v1 = _mm512_maskz_loadu_epi32(0x0fff, row + 16);
    // The packs interleave the two by quarters: put back in letter order.
    const __m512i w = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                               _mm512_packs_epi32(v0, v1));
    if (_mm512_cmpgt_epi16_mask(w, row_max))
        return false;
    t->scores = w;
    return true;
}
/// The row's score of each of 32 residues.
TOVIN_SHORT_AVX512 inline __m512i s_RowScores32(const SRowTable32& t, const uint8_t* residues)
{
    const __m512i r = _mm512_cvtepu8_epi16(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(residues)));
    return _mm512_permutexvar_epi16(r, t.scores);
}

/// The pass's constants; `shift` and `row_gap_less` repeat in each half.
struct SConsts32 {
    static const int32_t kLanes = 32;
    __m512i neg, row_max, shift, row_gap_less, step, goe, ge, xdrop, ext_less, lane15, lane31;
    __m256i aligned, subject_gap, vertical, horizontal;
};

struct SRowPass32 {
    __m512i g_carry, g_top, s_carry, floor;
    __m512i s_peak;
    int32_t row_best_b;
};

/// Living lanes of the row's 32 cells at H + b0.
TOVIN_SHORT_AVX512 inline uint32_t s_Living32(const int16_t* H, int32_t b0, __m512i neg)
{
    return _mm512_cmpneq_epi16_mask(_mm512_loadu_si512(H + b0), neg);
}

/// Columns b0 to b0 + 31 of a row, as s_Block16 makes two blocks of sixteen.
template <bool kFull, bool kStates>
TOVIN_SHORT_AVX512 __attribute__((always_inline)) inline void s_Block32(
    SRowPass32& p, const SConsts32& k, const __m512i neg, const SRowTable32& row, int32_t b0,
    int32_t limit, const int16_t* above, int16_t* H, int16_t* E, const uint8_t* columns,
    uint8_t* states)
{
    __mmask32 valid = ~0u;
    if (!kFull)
        valid = (1u << (limit - b0)) - 1;
    const __m512i e = _mm512_loadu_si512(E + b0);
    const __m512i diagonal =
        _mm512_adds_epi16(_mm512_loadu_si512(above + b0 - 1), s_RowScores32(row, columns + b0));
    const __m512i d = _mm512_max_epi16(diagonal, e);
    __m512i g = _mm512_adds_epi16(d, k.shift);
    if (!kFull)
        g = _mm512_mask_mov_epi16(neg, valid, g);
    const __m512i g_inner = s_HalvesScanMax(g, neg);
    // The upper half's carry is what the lower half hands on.
    const __m512i low_scan = _mm512_max_epi16(g_inner, p.g_carry);
    const __m512i carry = _mm512_mask_subs_epi16(
        p.g_carry, kHigh16, _mm512_permutexvar_epi16(k.lane15, low_scan), k.step);
    const __m512i g_scan = _mm512_max_epi16(g_inner, carry);
    const __m512i row_gap = _mm512_subs_epi16(s_HalvesUp1(g_scan, carry), k.row_gap_less);
    p.g_top = _mm512_permutexvar_epi16(k.lane31, g_scan);
    p.g_carry = _mm512_subs_epi16(p.g_top, k.step);
    __m512i s = _mm512_max_epi16(d, row_gap);
    if (!kFull)
        s = _mm512_mask_mov_epi16(neg, valid, s);
    __mmask32 dead;
    if (!kStates) {
        p.s_peak = _mm512_max_epi16(p.s_peak, s);
        dead = _mm512_cmpgt_epi16_mask(p.floor, s);
    } else if (const __mmask32 new_best = _mm512_cmpgt_epi16_mask(s, p.s_carry);
               __builtin_expect(new_best != 0, 0)) {
        __m512i s_scan = s_HalvesScanMax(s, neg);
        s_scan = _mm512_mask_max_epi16(s_scan, kHigh16, s_scan,
                                       _mm512_permutexvar_epi16(k.lane15, s_scan));
        s_scan = _mm512_max_epi16(s_scan, p.s_carry);
        const __m512i before = s_Up1x32(s_scan, p.s_carry);
        dead = _mm512_cmpgt_epi16_mask(_mm512_subs_epi16(before, k.xdrop), s);
        const uint32_t raised = _mm512_cmpgt_epi16_mask(s, before);
        p.row_best_b = b0 + 31 - __builtin_clz(raised);
        p.s_carry = _mm512_permutexvar_epi16(k.lane31, s_scan);
        p.floor = _mm512_subs_epi16(p.s_carry, k.xdrop);
    } else {
        dead = _mm512_cmpgt_epi16_mask(p.floor, s);
    }
    const __m512i e_open = _mm512_subs_epi16(s, k.goe), e_carried = _mm512_subs_epi16(e, k.ge);
    if (kStates) {
        __m256i op = _mm256_mask_blend_epi8(_mm512_cmpgt_epi16_mask(e, diagonal), k.aligned,
                                            k.subject_gap);
        op = _mm256_maskz_mov_epi8(~_mm512_cmpgt_epi16_mask(row_gap, d), op);  // in query: 0
        op = _mm256_mask_add_epi8(op, ~_mm512_cmpgt_epi16_mask(e_open, e_carried), op,
                                  k.vertical);
        op = _mm256_mask_add_epi8(
            op, _mm512_cmpgt_epi16_mask(_mm512_adds_epi16(row_gap, k.ext_less), s), op,
            k.horizontal);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(states), op);
    }
    _mm512_storeu_si512(H + b0, _mm512_mask_mov_epi16(neg, valid & ~dead, s));
    _mm512_storeu_si512(E + b0, _mm512_max_epi16(e_open, e_carried));
}

/// A row's blocks of 32 from first_b to the band's end b_size (the last one
/// cut at `limit`); the last block's start, first_b - 32 for none.
template <bool kStates>
TOVIN_SHORT_AVX512 __attribute__((always_inline)) inline int32_t s_RowBlocks32(
    SRowPass32& p, const SConsts32& k, const __m512i neg, const SRowTable32& row,
    int32_t first_b, int32_t b_size, int32_t limit, const int16_t* above, int16_t* H, int16_t* E,
    const uint8_t* columns, uint8_t* states)
{
    int32_t b0 = first_b;
    for (const int32_t stop = std::min(b_size, limit - 31); b0 < stop; b0 += 32)
        s_Block32<true, kStates>(p, k, neg, row, b0, limit, above, H, E, columns,
                                 states + (b0 - first_b));
    if (b0 >= b_size)
        return b0 - 32;
    s_Block32<false, kStates>(p, k, neg, row, b0, limit, above, H, E, columns,
                              states + (b0 - first_b));
    return b0;
}

/// s_NextBand over blocks of 32: the row gap at the last block's top lane
/// is in the frame of its upper half.
template <bool kStates>
TOVIN_SHORT_AVX512 __attribute__((always_inline)) inline bool s_NextBand32(
    const SRowPass32& p, const __m512i neg, int32_t row_first_b, int32_t last_b0,
    int32_t block_end, int32_t N, int32_t floor, int32_t goe, int32_t gap_extend, int16_t* H,
    int16_t* E, uint8_t* states, int32_t& first_b, int32_t& b_size)
{
    int32_t b = row_first_b;
    uint32_t living = 0;
    for (; b <= last_b0 && !(living = s_Living32(H, b, neg)); b += 32) {
    }
    if (!living)
        return false;
    first_b = b + __builtin_ctz(living);
    for (b = last_b0; !(living = s_Living32(H, b, neg)); b -= 32) {
    }
    const int32_t last_alive = b + 31 - __builtin_clz(living);
    if (last_alive < block_end - 1) {
        b_size = last_alive + 1;
    } else {
        b_size = block_end;
        const int32_t top = static_cast<int16_t>(_mm512_cvtsi512_si32(p.g_top));
        int32_t row_gap = top - (b_size - 1 - (last_b0 + 16)) * gap_extend;
        while (row_gap >= floor && b_size <= N) {
            H[b_size] = static_cast<int16_t>(row_gap);
            E[b_size] = static_cast<int16_t>(row_gap - goe);
            if (kStates)
                states[b_size - row_first_b] = eGapOpGapInQuery | kStateHorizontalExt;
            row_gap -= gap_extend;
            ++b_size;
        }
    }
    if (b_size <= N) {
        _mm512_storeu_si512(H + b_size, neg);
        _mm512_storeu_si512(E + b_size, neg);
        if (kStates)
            states[b_size - row_first_b] = 0;
        ++b_size;
    }
    return true;
}

/// s_WalkHeldBest in blocks of 32.
template <bool kReversed, class TMakeRow, class TRowOf, class TMadeTo>
TOVIN_SHORT_AVX512 __attribute__((noinline)) int32_t s_WalkHeldBest(
    SWalk& w, int32_t M, int32_t N, TMakeRow make_row, TRowOf row_of, TMadeTo made_to,
    const uint8_t* B, uint8_t* columns, int16_t* E, const SConsts32& k, int32_t best,
    int32_t x_drop, int32_t goe, int32_t gap_extend)
{
    int32_t a = w.a, first_b = w.first_b, b_size = w.b_size, filled = w.filled;
    const int32_t limit = N + 1;
    int16_t* above = w.above;
    int16_t* H = w.H;
    const __m512i s_carry = _mm512_set1_epi16(static_cast<int16_t>(best));
    const __m512i floor = _mm512_set1_epi16(static_cast<int16_t>(best - x_drop));
    const __m512i neg = k.neg;
    int32_t rose = 0;
    int32_t made = made_to();
    for (;;) {
        s_RowAhead(a, M, made, make_row, row_of, made_to);
        SRowTable32 row;
        // The columns as far as the sixteen lanes read them, so that a residue
        // the tables lack gives up where they do: the lanes past those lie
        // past the band, where the diagonal is dead whatever the residue.
        if (!s_MakeRowTable32(row_of(a), k.row_max, &row)
            || !s_ReadColumns<kReversed>(B, N, std::min(b_size + 16, N), filled, columns))
            return -1;
        SRowPass32 p;
        p.g_carry = neg;
        p.g_top = neg;
        p.s_carry = s_carry;
        p.floor = floor;
        p.s_peak = neg;
        p.row_best_b = -1;
        H[first_b - 1] = kNeg16;
        const int32_t row_first_b = first_b;
        const int32_t last_b0 = s_RowBlocks32<false>(p, k, neg, row, first_b, b_size, limit,
                                                     above, H, E, columns, nullptr);
        const int32_t block_end = std::min(last_b0 + 32, limit);
        if (_mm512_cmpgt_epi16_mask(p.s_peak, s_carry)) {
            rose = 1;
            break;
        }
        if (!s_NextBand32<false>(p, neg, row_first_b, last_b0, block_end, N, best - x_drop, goe,
                                 gap_extend, H, E, nullptr, first_b, b_size))
            break;
        std::swap(above, H);
        if (++a > M)
            break;
    }
    w = SWalk{a, first_b, b_size, filled, above, H};
    return rose;
}

/// s_StatesRows in blocks of 32.
template <bool kReversed, class TMakeRow, class TRowOf, class TMadeTo>
TOVIN_SHORT_AVX512 __attribute__((noinline)) int32_t s_StatesRows(
    SStatesRun& r, int32_t M, int32_t N, TMakeRow make_row, TRowOf row_of, TMadeTo made_to,
    const uint8_t* B, uint8_t* columns, int16_t* E, const SConsts32& k, SRowTables& tables,
    TovinGapAlignStruct* ga, GapPrelimEditBlock* edit_block, int32_t extra, int32_t best_limit,
    int32_t x_drop, int32_t goe, int32_t gap_extend)
{
    int32_t a = r.a, first_b = r.first_b, b_size = r.b_size, limit = r.limit, filled = r.filled;
    int32_t best = r.best, best_a = r.best_a, best_b = r.best_b;
    const int32_t states_until = r.states_until;
    int16_t* above = r.above;
    int16_t* H = r.H;
    GapStateChunk* chunk = r.chunk;
    int32_t ended = 0;
    int32_t made = made_to();
    for (; a <= M; ++a) {
        if (best > best_limit)
            return -1;
        if (a > states_until && a - best_a > kStatesPastBest) {
            ended = 1;
            break;
        }
        s_RowAhead(a, M, made, make_row, row_of, made_to);
        SRowTable32 row;
        if (!s_MakeRowTable32(row_of(a), k.row_max, &row))
            return -1;
        // As far as the sixteen lanes read, as in the walk.
        if (!s_ReadColumns<kReversed>(B, N, std::min(b_size + 16, N), filled, columns))
            return -1;

        const int32_t row_first_b = first_b, row_end = b_size;
        const int32_t want = b_size + extra - first_b + 32;
        if (!chunk || chunk->capacity - chunk->used <= 2 * want)
            chunk = s_GapStateGetChunk(ga, want);
        if (!tables.Reserve(a) || !chunk) {
            edit_block->failed = true;
            break;
        }
        uint8_t* const states = chunk->states + chunk->used;
        tables.rows[a] = states;
        tables.starts[a] = first_b;

        SRowPass32 p;
        p.g_carry = k.neg;
        p.g_top = k.neg;
        p.s_carry = _mm512_set1_epi16(static_cast<int16_t>(best));
        p.floor = _mm512_set1_epi16(static_cast<int16_t>(best - x_drop));
        p.row_best_b = -1;
        H[first_b - 1] = kNeg16;
        const int32_t last_b0 = s_RowBlocks32<true>(p, k, k.neg, row, first_b, b_size, limit,
                                                    above, H, E, columns, states);
        const int32_t block_end = std::min(last_b0 + 32, limit);
        limit = N + 1;
        if (p.row_best_b >= 0) {
            best = static_cast<int16_t>(_mm512_cvtsi512_si32(p.s_carry));
            best_a = a;
            best_b = p.row_best_b;
        }
        if (!s_NextBand32<true>(p, k.neg, row_first_b, last_b0, block_end, N, best - x_drop,
                                goe, gap_extend, H, E, states, first_b, b_size)) {
            chunk->used += 1;
            break;
        }
        chunk->used += std::max(row_end, b_size) - row_first_b + 1;
        std::swap(above, H);
    }
    r = SStatesRun{a, first_b, b_size, limit, filled, best, best_a, best_b, states_until,
                   above, H, chunk};
    return ended;
}

TOVIN_SHORT_AVX512 void s_MakeConsts(SConsts32* k, int32_t goe, int32_t gap_extend,
                                     int32_t x_drop)
{
    k->neg = _mm512_set1_epi16(kNeg16);
    k->row_max = _mm512_set1_epi16(kRowMax);
    const __m512i lanes = _mm512_set_epi16(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                           15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i v_ge = _mm512_set1_epi16(static_cast<int16_t>(gap_extend));
    k->shift = _mm512_sub_epi16(_mm512_mullo_epi16(lanes, v_ge),
                                _mm512_set1_epi16(static_cast<int16_t>(goe)));
    k->row_gap_less = _mm512_sub_epi16(_mm512_mullo_epi16(lanes, v_ge), v_ge);
    k->step = _mm512_set1_epi16(static_cast<int16_t>(16 * gap_extend));
    k->goe = _mm512_set1_epi16(static_cast<int16_t>(goe));
    k->ge = v_ge;
    k->xdrop = _mm512_set1_epi16(static_cast<int16_t>(x_drop));
    k->ext_less = _mm512_set1_epi16(static_cast<int16_t>(goe - gap_extend + 1));
    k->lane15 = _mm512_set1_epi16(15);
    k->lane31 = _mm512_set1_epi16(31);
    k->aligned = _mm256_set1_epi8(eGapOpAligned);
    k->subject_gap = _mm256_set1_epi8(eGapOpGapInSubject);
    k->vertical = _mm256_set1_epi8(kStateVerticalExt);
    k->horizontal = _mm256_set1_epi8(kStateHorizontalExt);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/// `make_row` makes row a's scores and returns them; `row_of` returns those
/// of a row made before (made rows stay made); once row 1 is made, `made_to`
/// returns the last row, at most M, up to which all are made.  The columns
/// are read from B, from its end with kReversed.
template <class TConsts, bool kReversed, class TMakeRow, class TRowOf, class TMadeTo>
TOVIN_SHORT_AVX2 int32_t s_ShortPass(int32_t M, int32_t N, TMakeRow make_row, TRowOf row_of,
                                     TMadeTo made_to, const uint8_t* B, int32_t* a_offset,
                                     int32_t* b_offset,
                                     GapPrelimEditBlock* edit_block, TovinGapAlignStruct* ga,
                                     int32_t goe, int32_t gap_extend, int32_t x_drop)
{
    const int32_t extra = x_drop / gap_extend + 3;
    const int32_t best_limit = INT16_MAX - kRowMax - 16 * gap_extend - goe;
    SRowTables tables;
    // Row a + kAhead is made at row a, so the rows up to kAhead are made here.
    for (int32_t a = 1; a <= std::min(kAhead, M); ++a)
        __builtin_prefetch(make_row(a));
    if (!s_XDropSetUp(ga, extra, &tables)) {
        edit_block->failed = true;
        return 0;
    }
    // The scores of two rows, the one above and the one made (swapped at
    // each row's end), each led by a cell for column -1, and the column
    // gaps, in the band's room for 4 (N + 33) 16-bit cells.
    int16_t* const cells = reinterpret_cast<int16_t*>(ga->band_cells);
    int16_t* above = cells + 1;
    int16_t* const E = above + N + TConsts::kLanes + 1;
    int16_t* H = E + N + TConsts::kLanes + 2;
    uint8_t* const columns = ga->band_columns;
    columns[0] = 0;
    above[-1] = kNeg16;
    above[0] = 0;
    E[0] = static_cast<int16_t>(-goe);
    int32_t b_size = 1, first_b = 0, filled = 0, best = 0, best_a = 0, best_b = 0;
    GapStateChunk* chunk = nullptr;
    for (int32_t score = -goe; b_size <= N && score >= -x_drop; ++b_size, score -= gap_extend) {
        above[b_size] = static_cast<int16_t>(score);
        E[b_size] = static_cast<int16_t>(score - goe);
    }
    {
        GapStateChunk* c = s_GapStateGetChunk(ga, b_size + extra);
        if (!c) {
            edit_block->failed = true;
            return 0;
        }
        tables.rows[0] = c->states + c->used;
        tables.starts[0] = 0;
        memset(tables.rows[0], 0, b_size);
        c->used += b_size + 1;
    }

    TConsts k;
    s_MakeConsts(&k, goe, gap_extend, x_drop);

    // The lanes past the first row's band: their cells lie outside it.
    const int32_t limit = b_size;
    SStatesRun st{1, first_b, b_size, limit, filled, best, best_a, best_b, 0, above, H, chunk};
    for (;;) {
        const int32_t ran = s_StatesRows<kReversed>(st, M, N, make_row, row_of, made_to, B,
                                                    columns, E, k, tables, ga, edit_block, extra,
                                                    best_limit, x_drop, goe, gap_extend);
        if (ran < 0)
            return -1;
        if (ran == 0)
            break;
        // The rows without states, walked in a loop of their own: the
        // scores and column gaps they start from (the row above's band
        // and a vector past it) are kept for the walk back should the
        // best move on among them.
        const int32_t kept_row = st.a, kept_first_b = st.first_b, kept_b_size = st.b_size;
        const int32_t kept_cells = st.b_size + TConsts::kLanes + 1 - st.first_b;
        GapStateChunk* c = s_GapStateGetChunk(ga, 4 * kept_cells);
        if (!c) {
            edit_block->failed = true;
            break;
        }
        uint8_t* const kept = c->states + c->used;
        c->used += 4 * kept_cells;
        memcpy(kept, st.above + kept_first_b - 1, 2 * kept_cells);
        memcpy(kept + 2 * kept_cells, E + kept_first_b, 2 * kept_cells - 2);
        SWalk w{st.a, st.first_b, st.b_size, st.filled, st.above, st.H};
        const int32_t walked = s_WalkHeldBest<kReversed>(w, M, N, make_row, row_of, made_to, B,
                                                         columns, E, k, st.best, x_drop, goe,
                                                         gap_extend);
        if (walked < 0)
            return -1;
        if (walked == 0)
            break;
        // Back to the first row without states, and states from there to
        // the row that rose.
        st.filled = w.filled;
        st.above = w.above;
        st.H = w.H;
        memcpy(st.above + kept_first_b - 1, kept, 2 * kept_cells);
        memcpy(E + kept_first_b, kept + 2 * kept_cells, 2 * kept_cells - 2);
        st.first_b = kept_first_b;
        st.b_size = kept_b_size;
        st.states_until = w.a;
        st.a = kept_row;
    }
    best_a = st.best_a;
    best_b = st.best_b;
    best = st.best;
    *a_offset = best_a;
    *b_offset = best_b;
    if (!edit_block->failed)
        s_TraceStates(tables, best_a, best_b, edit_block);
    return best;
}

}  // namespace

int32_t s_ShortLaneAlignEx(const uint8_t* A, const uint8_t* B, int32_t M, int32_t N,
                           int32_t* a_offset, int32_t* b_offset, GapPrelimEditBlock* edit_block,
                           TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                           int32_t query_offset, bool reverse)
{
    const int32_t gap_open = score_params->gap_open, gap_extend = score_params->gap_extend;
    if (M <= 0 || N <= 0 || ga->scalar_only || ga->score_block->alphabet_size != kLetters
        || gap_open < 0 || gap_extend <= 0 || gap_open > INT16_MAX || gap_extend > INT16_MAX
        || !Tovin_CpuHasAvx2())
        return -1;
    const int32_t goe = gap_open + gap_extend;
    const int32_t x_drop = std::max(ga->x_drop, goe);
    // Far from the range's low end: what saturates stays below the floors.
    if (static_cast<int64_t>(x_drop) + goe + 32 * static_cast<int64_t>(gap_extend) + kRowMax
            > INT16_MAX / 2
        || !s_BandReserve(ga, N))
        return -1;
    int32_t* const* pssm = ga->uses_pssm ? ga->score_block->pssm->matrix->scores : nullptr;
    int32_t* const* matrix =
        ga->score_block->score_matrix ? ga->score_block->score_matrix->scores : nullptr;
    const bool wide = !ga->eight_lanes_only && Tovin_CpuHasAvx512Lanes();
    auto pass = [&](auto reversed, auto make_row, auto row_of, auto made_to) {
        constexpr bool kReversed = decltype(reversed)::value;
        if (wide)
            return s_ShortPass<SConsts32, kReversed>(M, N, make_row, row_of, made_to, B, a_offset,
                                                     b_offset, edit_block, ga, goe, gap_extend,
                                                     x_drop);
        return s_ShortPass<SConsts16, kReversed>(M, N, make_row, row_of, made_to, B, a_offset,
                                                 b_offset, edit_block, ga, goe, gap_extend,
                                                 x_drop);
    };
    if (pssm) {
        // A profile's rows may be made only as they are first asked for.
        Tovin_DeferredRows* deferred = ga->deferred_rows;
        if (reverse)
            return pass(
                std::true_type(),
                [=](int32_t a) {
                    s_RowReady(deferred, M - a);
                    return pssm[M - a];
                },
                [=](int32_t a) { return pssm[M - a]; },
                [=] {
                    return !deferred || deferred->made_begin <= 0 ? M
                                                                  : M - deferred->made_begin;
                });
        return pass(
            std::false_type(),
            [=](int32_t a) {
                s_RowReady(deferred, query_offset + a);
                return pssm[query_offset + a];
            },
            [=](int32_t a) { return pssm[query_offset + a]; },
            [=] { return deferred ? std::min(M, deferred->made_end - 1 - query_offset) : M; });
    }
    const auto reversed_row = [=](int32_t a) { return matrix[A[M - a]]; };
    const auto row = [=](int32_t a) { return matrix[A[a]]; };
    const auto all_made = [=] { return M; };
    if (reverse)
        return pass(std::true_type(), reversed_row, reversed_row, all_made);
    return pass(std::false_type(), row, row, all_made);
}

#else

int32_t s_ShortLaneAlignEx(const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t*, int32_t*,
                           GapPrelimEditBlock*, TovinGapAlignStruct*,
                           const TovinScoringParameters*, int32_t, bool)
{
    return -1;
}

#endif

}  // namespace vorn
