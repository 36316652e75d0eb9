// Greedy X-drop extension of nucleotide seeds: by increasing number of
// differences, the furthest point of every diagonal; exact-match runs are
// crossed in one slide, so work follows the differences, not the lengths.
#include <algo/tovin/core/tovin_greedy.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// Offsets into seq2 are zero or more, so a negative value marks a dead point. kDead is -2 so that
// the step of one residue added to it still gives -1, which the range checks reject.
enum { kPoolCells = 1000000, kDead = -2, kFenceByte = 201 };
// An empty band has its low far above its high, so no diagonal lies inside it. The values also
// lose every min or max against a real band, and moving them by one diagonal cannot overflow.
const int32_t kBandEmptyLow = 100000000, kBandEmptyHigh = -100000000;

// Euclid's algorithm; a zero b returns a unchanged, so a zero gap opening cost leaves the common
// divisor of the other two costs as it was.
int32_t s_Gcd(int32_t a, int32_t b)
{
    while (b) {
        const int32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/// The two sequences of one extension, read forwards or from their ends.
struct SGreedySeqs {
    // Neither pointer is owned. In reverse both point at the start of the stretch to be read, and
    // index 0 of the walk is its last residue, at len - 1.
    const uint8_t* s1;
    int32_t        len1;
    const uint8_t* s2;
    int32_t        len2;
    bool           reverse;
    int32_t        rem;  // 4: one base a byte, else packed from this base

    uint8_t b1(int32_t i) const { return s1[reverse ? len1 - 1 - i : i]; }
    uint8_t b2(int32_t j) const
    {
        const int32_t idx = reverse ? len2 - 1 - j : j;
        if (rem == 4)
            return s2[idx];
        // Packed bases sit four to a byte, the first in the top two bits. Reading forwards, rem
        // skips the bases of the first byte that precede the start: with rem 2, j = 3 gives p = 5,
        // which is byte 1, shift 4. In reverse the stretch starts on a byte boundary, so nothing
        // is added.
        const int32_t p = idx + (reverse ? 0 : rem);
        return static_cast<uint8_t>((s2[p >> 2] >> (6 - 2 * (p & 3))) & 3);
    }
    /// Slides from (i, j) over exact matches; the fence flag is set when a
    /// one-base-a-byte subject stops on a fence.
    int32_t slide(int32_t i, int32_t j, Boolean* fence_hit) const
    {
        // n counts the matched residues, and both range checks come first so that no byte past
        // either end is read.
        int32_t n = 0;
        while (i + n < len1 && j + n < len2) {
            const uint8_t a = b1(i + n);
            // A seq1 code above 3 ends the run even if seq2 holds the same code, so such residues
            // cost a difference like any mismatch.
            if (a > 3 || a != b2(j + n))
                break;
            ++n;
        }
        // The flag is set here and not cleared, so a fence met on one diagonal stays reported for
        // the whole extension, even if that diagonal is dropped later.
        if (rem == 4 && fence_hit && j + n < len2 && b2(j + n) == kFenceByte)
            *fence_hit = true;
        return n;
    }
};

/// Cells for one row of the walk with traceback.
TovinGreedyCell* s_MQSpaceTake(MQSpace** space, int32_t n)
{
    // First fit over the chained chunks; last remembers the tail so that a new chunk can be linked
    // there. Chunks are not moved or resized, which keeps the row pointers handed out earlier
    // valid while the chain grows. The cells come back uninitialised.
    MQSpace* last = nullptr;
    for (MQSpace* s = *space; s; last = s, s = s->next)
        if (s->capacity - s->used >= n) {
            TovinGreedyCell* out = s->cells + s->used;
            s->used += n;
            return out;
        }
    // The new chunk holds at least n cells, so one allocation is enough for any row width.
    MQSpace* grown = MQSpaceNew(n);
    if (!grown)
        return nullptr;
    if (last)
        last->next = grown;
    else
        *space = grown;
    grown->used = n;
    return grown->cells;
}

void s_MQSpaceReset(MQSpace* space)
{
    // Rewinds the chunks without freeing them, so the next extension reuses the memory. Rows taken
    // before this point must no longer be in use.
    for (; space; space = space->next)
        space->used = 0;
}

/// Rounds a / b up for b > 0.
inline int32_t s_CeilDiv(int64_t a, int64_t b)
{
    // Integer division truncates towards zero, so the two signs need different forms: 7 / 2 gives
    // (7 + 1) / 2 = 4, and -7 / 2 gives -(7 / 2) = -3.
    return static_cast<int32_t>(a >= 0 ? (a + b - 1) / b : -((-a) / b));
}

}  // namespace

MQSpace* MQSpaceNew(int32_t num_cells)
{
    // calloc leaves next null and used zero, so the chunk is a complete one-element chain.
    MQSpace* s = static_cast<MQSpace*>(calloc(1, sizeof(MQSpace)));
    if (!s)
        return nullptr;
    // Small requests are raised to kPoolCells, so a request for 0 cells, as made for a new
    // workspace, yields a chunk of the standard size.
    s->capacity = std::max<int32_t>(num_cells, kPoolCells);
    s->cells = static_cast<TovinGreedyCell*>(malloc(s->capacity * sizeof(TovinGreedyCell)));
    if (!s->cells) {
        free(s);
        return nullptr;
    }
    return s;
}

void MQSpaceFree(MQSpace* space)
{
    while (space) {
        // The link is read before the chunk holding it is freed.
        MQSpace* next = space->next;
        free(space->cells);
        free(space);
        space = next;
    }
}

// ---- memory ---------------------------------------------------------------

GreedyAlignMem* s_GreedyAlignMemFree(GreedyAlignMem* mem)
{
    // Also takes a half-built workspace: the structure is zeroed when allocated, so members not
    // reached yet are null and free ignores them. The null result lets a caller free and return in
    // one expression.
    if (!mem)
        return nullptr;
    if (mem->last_offsets) {
        free(mem->last_offsets[0]);
        free(mem->last_offsets[1]);
        free(mem->last_offsets);
    }
    free(mem->max_score);
    if (mem->affine_offsets) {
        // Rows 1 and up point into the block that row 0 owns, so freeing row 0 releases them all.
        free(mem->affine_offsets[0]);
        free(mem->affine_offsets);
    }
    free(mem->diag_bounds);
    MQSpaceFree(mem->pool);
    free(mem);
    return nullptr;
}

GreedyAlignMem* s_GreedyAlignMemAlloc(const TovinScoringParameters* score_params,
                                      const TovinExtensionParameters* ext_params,
                                      int32_t max_dist, int32_t x_drop)
{
    // At least one difference must fit, and the costs decide which of the two layouts is built, so
    // both are needed. Callers get null on failure and own the result otherwise.
    if (!score_params || max_dist < 1)
        return nullptr;
    int32_t reward = score_params->reward, penalty = score_params->penalty;
    int32_t open = score_params->gap_open, extend = score_params->gap_extend;
    if (x_drop == 0 && ext_params)
        x_drop = std::max(ext_params->gap_x_dropoff, ext_params->gap_x_dropoff_final);
    GreedyAlignMem* mem = static_cast<GreedyAlignMem*>(calloc(1, sizeof(GreedyAlignMem)));
    if (!mem)
        return nullptr;
    mem->max_dist = max_dist;
    // The drop-off is stored before the doubling below. When a caller passes it back to build a
    // larger workspace, it is therefore doubled once and not twice.
    mem->x_drop = x_drop;
    // Half a match has to be an integer in the sums below, so an odd reward doubles all costs
    // together, which leaves their ratios alone.
    if (reward % 2) {
        reward *= 2;
        penalty *= 2;
        open *= 2;
        extend *= 2;
        x_drop *= 2;
    }
    // The start diagonal is max_dist + 2 and one difference moves at most one diagonal, so indices
    // 2 to 2 * max_dist + 2 are reachable. The rest is margin for neighbours at k - 1 and k + 1.
    const int32_t row = 2 * max_dist + 6;
    bool ok = true;
    if (open == 0 && extend == 0) {
        const int32_t op = reward - penalty;
        // The same figure as the history in TOVIN_GreedyAlign. With reward 1, penalty -3 and
        // drop-off 10, doubling gives 2, -6 and 20, op is 8, and the history is (20 + 1) / 8 + 1 =
        // 3.
        const int32_t history = (x_drop + reward / 2) / std::max(op, 1) + 1;
        mem->last_offsets = static_cast<int32_t**>(calloc(max_dist + 2, sizeof(int32_t*)));
        // Linear costs look back one distance, so two rows suffice for a score-only run. The chain
        // stops at the first failed allocation, and what was made by then is freed at the end.
        ok = mem->last_offsets
            && (mem->last_offsets[0] = static_cast<int32_t*>(malloc(row * sizeof(int32_t))))
            && (mem->last_offsets[1] = static_cast<int32_t*>(malloc(row * sizeof(int32_t))))
            && (mem->max_score =
                    static_cast<int32_t*>(calloc(max_dist + 1 + history, sizeof(int32_t))));
        mem->max_score_size = max_dist + 1 + history;
    } else {
        // Costs are measured against half a reward for each residue covered: a mismatch covers two
        // residues and loses a full reward, a gap residue covers one and loses half. Dividing by
        // the common divisor shrinks the number of distances to walk. Reward 2, penalty -4,
        // opening 4 and extension 1 give 6, 4 and 2, with divisor 2, hence 3, 2 and 1.
        int32_t m = reward - penalty, o = open, e = extend + reward / 2;
        const int32_t g = s_Gcd(s_Gcd(m, o), e);
        m /= g;
        o /= g;
        e /= g;
        const int32_t history = (x_drop + reward / 2) / g + 1;
        // The farthest a row looks back: o + e to open a gap, m for a mismatch. With 3, 2 and 1
        // that is 3, so four rows, the current one included, serve a score-only run.
        const int32_t p = std::max(o + e, m);
        const int32_t rows = std::max(max_dist * e, p) + 2;
        mem->max_score =
            static_cast<int32_t*>(calloc(max_dist * e + 1 + history, sizeof(int32_t)));
        mem->max_score_size = max_dist * e + 1 + history;
        mem->affine_offsets =
            static_cast<TovinGreedyCell**>(calloc(rows, sizeof(TovinGreedyCell*)));
        // Two numbers for every distance from -p to max_dist * e; the negative ones stand for
        // empty rows before the start.
        mem->diag_bounds =
            static_cast<int32_t*>(calloc(2 * (p + max_dist * e + 1), sizeof(int32_t)));
        ok = mem->max_score && mem->affine_offsets && mem->diag_bounds
            && (mem->affine_offsets[0] = static_cast<TovinGreedyCell*>(
                    malloc(static_cast<size_t>(row) * (p + 1) * sizeof(TovinGreedyCell))));
        // Rows 0 to p are slices of one block, so they need one allocation and one free.
        if (ok)
            for (int32_t i = 1; i <= p; ++i)
                mem->affine_offsets[i] = mem->affine_offsets[0] + static_cast<size_t>(i) * row;
    }
    if (ok)
        ok = (mem->pool = MQSpaceNew(0)) != nullptr;
    // The failure path hands the partial workspace to the free function, which returns null.
    return ok ? mem : s_GreedyAlignMemFree(mem);
}

// ---- linear costs ---------------------------------------------------------

int32_t TOVIN_GreedyAlign(const uint8_t* seq1, int32_t len1, const uint8_t* seq2, int32_t len2,
                          Boolean reverse, int32_t xdrop_threshold, int32_t match_cost,
                          int32_t mismatch_cost, int32_t* seq1_align_len,
                          int32_t* seq2_align_len, GreedyAlignMem* mem,
                          GapPrelimEditBlock* edit_block, uint8_t rem, Boolean* fence_hit,
                          GreedySeed* seed)
{
    const SGreedySeqs q{seq1, len1, seq2, len2, reverse != 0, rem};
    // Scores are kept in half-match units, so odd match costs stay exact.
    const int64_t half = match_cost;  // one residue of a match, doubled
    const int64_t op = 2 * static_cast<int64_t>(match_cost + mismatch_cost);
    const int64_t xdrop = 2 * static_cast<int64_t>(xdrop_threshold);
    const int32_t max_dist = mem->max_dist;
    // Diagonal k stands for i - j = k - origin, so a residue of seq1 against a gap raises k by one
    // and a residue of seq2 against a gap lowers it by one.
    const int32_t origin = max_dist + 2;
    const int32_t width = 2 * max_dist + 6;
    // A drop-off larger than the memory was sized for keeps a shorter
    // history rather than write past it.
    const int32_t history =
        std::min(static_cast<int32_t>((xdrop + half) / std::max<int64_t>(op, 1)) + 1,
                 mem->max_score_size - max_dist - 1);
    // Memory laid out for affine costs has no last_offsets, and a score array too small for one
    // history entry cannot be indexed; both are refused with -1.
    if (!mem->last_offsets || history < 1)
        return -1;

    int32_t index = q.slide(0, 0, fence_hit);
    *seq1_align_len = *seq2_align_len = index;
    *seed = {0, 0, index};
    // With one sequence used up by exact matches, no difference can improve the score, so the
    // distance is 0 and the walk is skipped.
    if (index == len1 || index == len2) {
        if (edit_block && index > 0)
            GapPrelimEditBlockAdd(edit_block, eGapOpAligned, index);
        return 0;
    }
    // Traceback rows come from the pool, so those of the previous extension are given back first.
    if (edit_block)
        s_MQSpaceReset(mem->pool);

    // Running best score by distance, with `history` zero entries before;
    // the memory holds it, so a score-only extension allocates nothing.
    int32_t* best = mem->max_score;
    // The entry of distance d is stored at history + d. Reading best[d] therefore gives the best
    // score history distances earlier, or zero while d is below history.
    std::fill(best, best + history, 0);
    int64_t best_score = 2 * half * index;
    best[history] = static_cast<int32_t>(best_score);
    int32_t best_dist = 0;

    // Rows of seq2 offsets per distance: all of them with traceback,
    // else two alternating ones.
    std::vector<int32_t*> rows;
    // A row is width integers. Without traceback, distance d overwrites the row of d - 2. With it,
    // a cell of three offsets serves as three integers, so max_dist 3 gives width 12 and takes 14
    // / 3 = 4 cells.
    auto row_for = [&](int32_t d) -> int32_t* {
        if (!edit_block)
            return mem->last_offsets[d & 1];
        TovinGreedyCell* cells = s_MQSpaceTake(&mem->pool, (width + 2) / 3);
        return reinterpret_cast<int32_t*>(cells);
    };
    std::vector<std::pair<int32_t, int32_t>> bands;  // live band per distance
    int32_t* prev = row_for(0);
    if (!prev)
        return -1;
    prev[origin] = index;
    int32_t low = origin, high = origin;
    if (edit_block) {
        rows.push_back(prev);
        bands.emplace_back(low, high);
    }
    // The smallest diagonal that reached the end of seq1 and the largest that reached the end of
    // seq2. These start values lie outside the row and so limit nothing yet.
    int32_t end1_diag = width, end2_diag = -1;  // band limits set by sequence ends

    int32_t d = 1;
    for (;; ++d) {
        // The rows and the score array are sized for max_dist, so the walk gives up here.
        // TOVIN_GreedyGappedAlignment takes a negative result as the signal to retry with larger
        // memory.
        if (d > max_dist)
            return -1;
        // A point survives if half * (i + j) - op * d is at least ref - xdrop, solved here for i +
        // j and rounded up. With match 1, mismatch 3 and drop-off 10, half is 1, op 8, xdrop 20
        // and history 3. At d = 4, ref is the best score of distance 1; if that is 40, i + j must
        // reach 32 + 40 - 20 = 52.
        const int64_t ref = best[d];  // the best score history distances ago
        const int32_t bound = static_cast<int32_t>(std::max<int64_t>(
            0, s_CeilDiv(op * d + ref - xdrop, half)));
        int32_t* cur = row_for(d);
        if (!cur)
            return -1;
        if (edit_block)
            rows.push_back(cur);
        // The band grows by one diagonal on each side, then loses those at or beyond a diagonal
        // that ran into a sequence end, since going further there would need residues that do not
        // exist.
        const int32_t from = std::max(low - 1, end2_diag + 1);
        const int32_t to = std::min(high + 1, end1_diag - 1);
        // Rows are reused and not cleared, so anything outside the live band of the previous
        // distance is stale and must read as dead.
        auto prev_at = [&](int32_t k) { return k >= low && k <= high ? prev[k] : kDead; };
        int32_t new_low = width, new_high = -1;
        int64_t far_sum = -1;
        int32_t far_i = 0, far_j = 0;
        for (int32_t k = from; k <= to; ++k) {
            // Mismatch, seq2 residue against a gap, seq1 residue against one;
            // a dead source gives a negative offset.
            int32_t j = std::max({prev_at(k) + 1, prev_at(k + 1) + 1, prev_at(k - 1)});
            // Offsets of seq2 are stored; the seq1 offset follows from the diagonal.
            int32_t i = j + k - origin;
            // The test comes before the slide, so a point must pass the drop-off on the strength
            // of its differences alone. A step from a sequence end can overshoot by one, which the
            // length checks catch.
            if (j < 0 || i < 0 || i > len1 || j > len2 || i + j < bound) {
                cur[k] = kDead;
                continue;
            }
            const int32_t run = q.slide(i, j, fence_hit);
            // The longest exact run met is kept for choosing a later start point; among equal
            // lengths the first one found stays.
            if (run > seed->match_len)
                *seed = {i, j, run};
            i += run;
            j += run;
            cur[k] = j;
            new_low = std::min(new_low, k);
            new_high = std::max(new_high, k);
            if (i + j > far_sum) {
                far_sum = i + j;
                far_i = i;
                far_j = j;
            }
            // This narrows the next distance and not the current row, whose limits were fixed
            // before the loop.
            if (i == len1)
                end1_diag = std::min(end1_diag, k);
            if (j == len2)
                end2_diag = std::max(end2_diag, k);
        }
        // With no live point on any diagonal, no greater distance has a source to continue from.
        if (new_low > new_high)
            break;
        const int64_t score = half * far_sum - op * d;
        // On equal scores the larger distance wins, which means the longer alignment, because the
        // extra differences were paid for by extra matches.
        if (score >= best_score) {
            best_score = score;
            best_dist = d;
            *seq1_align_len = far_i;
            *seq2_align_len = far_j;
        }
        // The running best is stored, not the score of this distance, so the reference for the
        // drop-off does not fall as d grows.
        best[history + d] = static_cast<int32_t>(best_score);
        // Dead cells at the band's edges are not read again.
        low = new_low;
        high = new_high;
        if (edit_block)
            bands.emplace_back(low, high);
        prev = cur;
    }

    if (edit_block && best_dist > 0 && !(fence_hit && *fence_hit)) {
        // The walk back starts on the diagonal of the best end point and takes one difference per
        // step, adding runs from the far end towards the start.
        int32_t k = origin + *seq1_align_len - *seq2_align_len;
        int32_t j = *seq2_align_len;
        for (int32_t dd = best_dist; dd > 0; --dd) {
            const int32_t* p = rows[dd - 1];
            const auto band = bands[dd - 1];
            auto at = [&](int32_t kk) {
                return kk >= band.first && kk <= band.second ? p[kk] : kDead;
            };
            const int32_t a = at(k - 1), b = at(k), c = at(k + 1);
            // Undoes the three-way maximum of the forward pass. That pass compared a with b + 1
            // and c + 1, so a was the source exactly when it exceeds both b and c. The diagonal k
            // - 1 keeps j, and the slide began at offset a.
            if (a > b && a > c) {
                GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j - a);
                GapPrelimEditBlockAdd(edit_block, eGapOpGapInSubject, 1);
                j = a;
                --k;
            } else if (c >= b) {
                GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j - c - 1);
                GapPrelimEditBlockAdd(edit_block, eGapOpGapInQuery, 1);
                j = c;
                ++k;
            } else {
                // The mismatching residue is counted in the aligned run along with the slide after
                // it.
                GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j - b);
                j = b;
            }
        }
        // What is left is the initial slide from the origin, before the first difference.
        GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j);
    }
    return best_dist;
}

// ---- affine costs ---------------------------------------------------------

int32_t TOVIN_AffineGreedyAlign(const uint8_t* seq1, int32_t len1, const uint8_t* seq2,
                                int32_t len2, Boolean reverse, int32_t xdrop_threshold,
                                int32_t match_cost, int32_t mismatch_cost,
                                int32_t in_gap_open, int32_t in_gap_extend,
                                int32_t* seq1_align_len, int32_t* seq2_align_len,
                                GreedyAlignMem* mem, GapPrelimEditBlock* edit_block,
                                uint8_t rem, Boolean* fence_hit, GreedySeed* seed)
{
    // The same scaling as in s_GreedyAlignMemAlloc, so that half a match is whole. The returned
    // score is then doubled as well, and the caller has to halve it.
    if (match_cost % 2) {
        match_cost *= 2;
        mismatch_cost *= 2;
        in_gap_open *= 2;
        in_gap_extend *= 2;
        xdrop_threshold *= 2;
    }
    // Without gap costs the linear walk does the job; its result is a number of differences and
    // not a score.
    if (in_gap_open == 0 && in_gap_extend == 0)
        return TOVIN_GreedyAlign(seq1, len1, seq2, len2, reverse, xdrop_threshold, match_cost,
                                 mismatch_cost, seq1_align_len, seq2_align_len, mem, edit_block,
                                 rem, fence_hit, seed);
    const SGreedySeqs q{seq1, len1, seq2, len2, reverse != 0, rem};
    const int32_t half = match_cost / 2;
    // These reduced costs must come out as they did when the memory was allocated, because p + 1
    // decides how many rows there are and which one a distance uses.
    int32_t m = mismatch_cost + match_cost, o = in_gap_open, e = in_gap_extend + half;
    const int32_t g = s_Gcd(s_Gcd(m, o), e);
    m /= g;
    o /= g;
    e /= g;
    const int32_t oe = o + e;
    const int32_t p = std::max(oe, m);
    const int32_t max_dist = mem->max_dist;
    const int32_t origin = max_dist + 2;
    const int32_t width = 2 * max_dist + 6;
    const int32_t last_distance = max_dist * e;
    const int32_t history =
        std::min((xdrop_threshold + half) / g + 1, mem->max_score_size - last_distance - 1);
    if (!mem->affine_offsets || history < 1)
        return -1;

    const int32_t index = q.slide(0, 0, fence_hit);
    *seq1_align_len = *seq2_align_len = index;
    *seed = {0, 0, index};
    if (index == len1 || index == len2) {
        if (edit_block && index > 0)
            GapPrelimEditBlockAdd(edit_block, eGapOpAligned, index);
        return index * match_cost;
    }
    if (edit_block)
        s_MQSpaceReset(mem->pool);

    // Per distance its band, from P distances before the first (empty);
    // the memory holds the bands and the score history, so a score-only
    // extension allocates nothing.
    int32_t* bounds = mem->diag_bounds;
    // Entries for distances -p to -1 are marked empty, so the first rows can look back up to p
    // distances without a special case.
    for (int32_t dd = -p; dd < 0; ++dd) {
        bounds[2 * (dd + p)] = kBandEmptyLow;
        bounds[2 * (dd + p) + 1] = kBandEmptyHigh;
    }
    auto set_band = [&](int32_t dd, int32_t lo, int32_t hi) {
        bounds[2 * (dd + p)] = lo;
        bounds[2 * (dd + p) + 1] = hi;
    };
    auto band = [&](int32_t dd) {
        return dd < -p ? std::make_pair(kBandEmptyLow, kBandEmptyHigh)
                       : std::make_pair(bounds[2 * (dd + p)], bounds[2 * (dd + p) + 1]);
    };
    std::vector<TovinGreedyCell*> traced;  // every row, with traceback
    // Score-only rows form a ring of p + 1, enough for the current distance and the p before it.
    // The index is not valid for negative distances.
    auto row = [&](int32_t dd) {
        return edit_block ? traced[dd] : mem->affine_offsets[dd % (p + 1)];
    };
    // The band is checked before the row is fetched. That keeps negative distances, whose bands
    // are empty, away from row, and hides stale cells outside the band.
    auto cell = [&](int32_t dd, int32_t k) -> const TovinGreedyCell* {
        const auto b = band(dd);
        return k >= b.first && k <= b.second ? &row(dd)[k] : nullptr;
    };
    auto a_at = [&](int32_t dd, int32_t k) {
        const TovinGreedyCell* c = cell(dd, k);
        return c ? c->match_off : static_cast<int32_t>(kDead);
    };
    auto g1_at = [&](int32_t dd, int32_t k) {
        const TovinGreedyCell* c = cell(dd, k);
        return c ? c->delete_off : static_cast<int32_t>(kDead);
    };
    auto g2_at = [&](int32_t dd, int32_t k) {
        const TovinGreedyCell* c = cell(dd, k);
        return c ? c->insert_off : static_cast<int32_t>(kDead);
    };
    // With traceback the fixed rows serve distances 0 to p and the pool the rest. Rows are
    // appended, so this must be called once per distance, in increasing order, for traced[dd] to
    // be the row of dd.
    auto new_row = [&](int32_t dd) -> TovinGreedyCell* {
        if (!edit_block)
            return mem->affine_offsets[dd % (p + 1)];
        TovinGreedyCell* r = dd <= p ? mem->affine_offsets[dd] : s_MQSpaceTake(&mem->pool, width);
        if (r)
            traced.push_back(r);
        return r;
    };

    TovinGreedyCell* r0 = new_row(0);
    if (!r0)
        return -1;
    // At distance 0 one point is live, reached by matches alone, so neither gap state exists
    // there.
    r0[origin] = {kDead, index, kDead};
    set_band(0, origin, origin);
    int32_t* best = mem->max_score;
    std::fill(best, best + history, 0);
    int64_t best_score = static_cast<int64_t>(2) * half * index;
    best[history] = static_cast<int32_t>(best_score);
    int32_t best_dist = 0, last_live = 0;
    int32_t end1_diag = width, end2_diag = -1;

    for (int32_t d = 1;; ++d) {
        // A row draws on the p distances before it. With p = 3 and the last live row at 10,
        // distance 14 could use rows 11 to 13, all empty, so the walk ends.
        if (d - 1 - last_live >= p)
            break;  // nothing reachable is left
        if (d > last_distance)
            return -1;
        TovinGreedyCell* cur = new_row(d);
        if (!cur)
            return -1;
        // A mismatch stays on its diagonal and a gap step shifts by one, so the gap sources widen
        // the band while the mismatch source does not. Clamping to 1 and width - 2 keeps k - 1 and
        // k + 1 inside the row.
        const auto bm = band(d - m), be = band(d - e), boe = band(d - oe);
        int32_t lo = std::min(bm.first, std::min(be.first, boe.first) - 1);
        int32_t hi = std::max(bm.second, std::max(be.second, boe.second) + 1);
        lo = std::max(lo, std::max(end2_diag + 1, 1));
        hi = std::min(hi, std::min(end1_diag - 1, width - 2));
        const int64_t ref = best[d];
        const int32_t bound =
            static_cast<int32_t>(std::max<int64_t>(0, s_CeilDiv(int64_t(g) * d + ref
                                                                    - xdrop_threshold,
                                                                half)));
        // Tells whether an offset is live, within both sequences and not beyond the drop-off. The
        // bound has the form used for linear costs, with g as the price of one unit of distance.
        auto usable = [&](int32_t off, int32_t k) {
            const int32_t i = off + k - origin;
            return off >= 0 && i >= 0 && i <= len1 && off <= len2 && i + off >= bound;
        };
        int32_t live_lo = width, live_hi = -1;
        int64_t far_sum = -1;
        int32_t far_i = 0, far_j = 0;
        set_band(d, lo, hi);
        for (int32_t k = lo; k <= hi; ++k) {
            // g2 is a gap using seq2 residues, opened from an aligned point at d - oe or extended
            // from the same state at d - e. It arrives from k + 1 and moves one residue on; a dead
            // source must stay at kDead, hence the test before adding.
            int32_t g2 = std::max(a_at(d - oe, k + 1), g2_at(d - e, k + 1));
            g2 = g2 >= 0 ? g2 + 1 : kDead;
            // g1 uses a seq1 residue, so it comes from k - 1 and the seq2 offset does not change.
            int32_t g1 = std::max(a_at(d - oe, k - 1), g1_at(d - e, k - 1));
            if (!usable(g1, k))
                g1 = kDead;
            if (!usable(g2, k))
                g2 = kDead;
            // Closing a gap is free, so an aligned point may start where a gap ends at the same
            // distance. A mismatch replaces it when am + 1 lies further; on am + 1 equal to the
            // gap's offset the gap stays, and the walk back follows the same rule.
            int32_t a = std::max(g1, g2);
            const int32_t am = a_at(d - m, k);
            if (am >= 0 && am >= a)
                a = am + 1;
            if (!usable(a, k))
                a = kDead;
            if (a >= 0) {
                const int32_t i0 = a + k - origin;
                const int32_t run = q.slide(i0, a, fence_hit);
                if (run > seed->match_len)
                    *seed = {i0, a, run};
                a += run;
                const int32_t i = a + k - origin;
                if (i + a > far_sum) {
                    far_sum = i + a;
                    far_i = i;
                    far_j = a;
                }
                if (i == len1)
                    end1_diag = std::min(end1_diag, k);
                if (a == len2)
                    end2_diag = std::max(end2_diag, k);
            }
            // The gap offsets are stored as they were before the slide, because extending a gap
            // continues from its own end and not from the matches after it.
            cur[k] = {g2, a, g1};
            if (a >= 0 || g1 >= 0 || g2 >= 0) {
                live_lo = std::min(live_lo, k);
                live_hi = std::max(live_hi, k);
            }
        }
        // The band shrinks to the live cells, so later rows do not search its dead edges. Dead
        // cells inside it hold kDead.
        if (live_lo <= live_hi) {
            set_band(d, live_lo, live_hi);
            last_live = d;
        } else {
            set_band(d, kBandEmptyLow, kBandEmptyHigh);
        }
        if (far_sum >= 0) {
            const int64_t score = far_sum * half - int64_t(g) * d;
            if (score >= best_score) {
                best_score = score;
                best_dist = d;
                *seq1_align_len = far_i;
                *seq2_align_len = far_j;
            }
        }
        // Written for distances without a live point too, since later rows read the entry as their
        // drop-off reference.
        best[history + d] = static_cast<int32_t>(best_score);
    }

    if (edit_block && best_dist > 0 && !(fence_hit && *fence_hit)) {
        // The state says whether j is the end of an aligned run or of either gap kind. Entering a
        // gap state spends no distance; the cost is subtracted when the gap residue is taken.
        enum { kA, kG1, kG2 } state = kA;
        int32_t d = best_dist, k = origin + *seq1_align_len - *seq2_align_len;
        int32_t j = *seq2_align_len;
        while (d > 0) {
            if (state == kA) {
                const int32_t am = a_at(d - m, k), g1 = g1_at(d, k), g2 = g2_at(d, k);
                // The comparisons repeat the forward choice: am at least as large as both gap
                // offsets means a mismatch was used. Its residue and the slide after it go into
                // one aligned run.
                if (am >= 0 && am >= g1 && am >= g2) {
                    GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j - am);
                    j = am;
                    d -= m;
                } else if (g1 > g2) {
                    GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j - g1);
                    j = g1;
                    state = kG1;
                } else {
                    GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j - g2);
                    j = g2;
                    state = kG2;
                }
            } else if (state == kG1) {
                GapPrelimEditBlockAdd(edit_block, eGapOpGapInSubject, 1);
                // The gap's source is the larger of extending and opening, and ties extend. The
                // matching cost is subtracted, so d lands on the row that supplied the value.
                const bool extend = g1_at(d - e, k - 1) >= a_at(d - oe, k - 1);
                d -= extend ? e : oe;
                --k;
                state = extend ? kG1 : kA;
            } else {
                GapPrelimEditBlockAdd(edit_block, eGapOpGapInQuery, 1);
                // The gap used a seq2 residue, so j goes back by one to the offset of the source
                // cell; for the other kind of gap j stays.
                --j;
                const bool extend = g2_at(d - e, k + 1) >= a_at(d - oe, k + 1);
                d -= extend ? e : oe;
                ++k;
                state = extend ? kG2 : kA;
            }
        }
        // Distance 0 is reached in the aligned state, with the initial slide still to be added.
        GapPrelimEditBlockAdd(edit_block, eGapOpAligned, j);
    }
    return static_cast<int32_t>(best_score);
}

// ---- both ways from a seed -------------------------------------------------

namespace {

/// Residues of the subject, packed or one a byte.
struct SSubjectBases {
    const uint8_t* seq;
    bool           packed;
    uint8_t operator[](int32_t pos) const
    {
        // Positions here count from the start of the whole subject, so no rem is needed as it is
        // in SGreedySeqs.
        return packed ? static_cast<uint8_t>((seq[pos >> 2] >> (6 - 2 * (pos & 3))) & 3)
                      : seq[pos];
    }
};

/// Drops empty runs, joins neighbours of one kind, and turns a gap run
/// followed by a gap of the other kind into aligned residues plus the
/// longer gap's excess.
void s_GreedyMergeRuns(GapEditScript* script)
{
    // Works in place: n is the write index and does not overtake i, and the current run is copied
    // to locals before anything is written over it.
    int32_t n = 0;
    for (int32_t i = 0; i < script->run_count; ++i) {
        EGapOpType kind = script->kinds[i];
        int32_t len = script->lengths[i];
        if (len == 0)
            continue;
        if (n > 0 && script->kinds[n - 1] == kind) {
            script->lengths[n - 1] += len;
            continue;
        }
        // Opposite gaps use residues of both sequences, so their common length can be paired.
        // Aligned 10, gap in query 3, gap in subject 5 gives both = 3: the aligned run becomes 13
        // and a gap in subject of 2 remains.
        if (n > 0 && kind != eGapOpAligned && script->kinds[n - 1] != eGapOpAligned) {
            const int32_t both = std::min(len, script->lengths[n - 1]);
            const int32_t rest_prev = script->lengths[n - 1] - both;
            const EGapOpType prev_kind = script->kinds[n - 1];
            --n;
            if (n > 0 && script->kinds[n - 1] == eGapOpAligned) {
                script->lengths[n - 1] += both;
            } else {
                // With no aligned run in front, the slot of the removed gap takes the paired
                // residues.
                script->kinds[n] = eGapOpAligned;
                script->lengths[n++] = both;
            }
            if (rest_prev > 0) {
                kind = prev_kind;
                len = rest_prev;
            } else {
                len -= both;
            }
            // Equal gaps cancel out, and a following aligned run then joins the one just extended.
            if (len == 0)
                continue;
        }
        script->kinds[n] = kind;
        script->lengths[n++] = len;
    }
    script->run_count = n;
}

inline int32_t s_QueryUse(const GapEditScript* es, int32_t i)
{
    return es->kinds[i] == eGapOpGapInQuery ? 0 : es->lengths[i];
}

inline int32_t s_SubjectUse(const GapEditScript* es, int32_t i)
{
    return es->kinds[i] == eGapOpGapInSubject ? 0 : es->lengths[i];
}

/// Takes `b` residues of both sequences from the runs next to run r (before
/// it when step is -1, after it when +1): the farthest run reached keeps the
/// smaller overshoot aligned, the neighbour of r becomes the gap of the
/// overshoots' difference, the runs between empty, and r grows by b.
void s_GreedyWidenRun(GapEditScript* es, int32_t r, int32_t b, int32_t step)
{
    int32_t cq = 0, cs = 0, t = r;
    // Stops inside the script as long as b is no more than either sequence has on that side, which
    // the caller's room limit ensures. Aligned 20, gap in query 2, aligned 15, widened backwards
    // by 5, goes two runs back: oq = 15 and os = 17 leave aligned 15, gap in query 2, aligned 20.
    do {
        t += step;
        cq += s_QueryUse(es, t);
        cs += s_SubjectUse(es, t);
    } while (cq < b || cs < b);
    const int32_t oq = cq - b, os = cs - b;
    // Emptied runs stay in the array, which keeps run indices stable for the caller until the next
    // merge drops them.
    for (int32_t k = r + step; k != t; k += step)
        es->lengths[k] = 0;
    es->kinds[t] = eGapOpAligned;
    es->lengths[t] = std::min(oq, os);
    es->kinds[r + step] = oq >= os ? eGapOpGapInSubject : eGapOpGapInQuery;
    es->lengths[r + step] = std::abs(oq - os);
    es->lengths[r] += b;
}

/// Aligned runs of 12 or more grow over exact matches next to them.
void s_GreedyWidenLongRuns(GapEditScript* es, const uint8_t* query, SSubjectBases subject,
                           int32_t q_start, int32_t s_start)
{
    const int32_t n = es->run_count;
    std::vector<int32_t> qpos(n + 1), spos(n + 1);
    for (int32_t r = 0; r < n; ++r) {
        if (es->kinds[r] != eGapOpAligned || es->lengths[r] < 12)
            continue;
        // Positions are rebuilt for each long run, because widening an earlier one moves the
        // boundaries after it.
        qpos[0] = q_start;
        spos[0] = s_start;
        for (int32_t i = 0; i < n; ++i) {
            qpos[i + 1] = qpos[i] + s_QueryUse(es, i);
            spos[i + 1] = spos[i] + s_SubjectUse(es, i);
        }
        // Widening backwards keeps where the run ends.
        const int32_t qe = qpos[r] + es->lengths[r], se = spos[r] + es->lengths[r];
        if (r > 0) {
            // The comparison follows the diagonal of the run itself, even through residues that
            // other runs hold now, and stays within the alignment.
            const int32_t room = std::min(qpos[r] - q_start, spos[r] - s_start);
            int32_t b = 0;
            while (b < room && query[qpos[r] - 1 - b] == subject[spos[r] - 1 - b])
                ++b;
            if (b > 0)
                s_GreedyWidenRun(es, r, b, -1);
        }
        if (r + 1 < n) {
            // The total use of each sequence is unchanged by widening, so qpos[n] and spos[n]
            // still mark the end of the alignment after the backward step.
            const int32_t room = std::min(qpos[n] - qe, spos[n] - se);
            int32_t f = 0;
            while (f < room && query[qe + f] == subject[se + f])
                ++f;
            if (f > 0)
                s_GreedyWidenRun(es, r, f, +1);
        }
    }
}

/// Long runs widened over exact matches, then short detours (gap, aligned
/// run, opposite gap) made plain aligned runs when the identities allow.
void s_GreedyTidyScript(GapEditScript* script, const uint8_t* query, SSubjectBases subject,
                        int32_t q_start, int32_t s_start)
{
    // Widening expects runs already joined and leaves empty ones behind, hence a merge before and
    // after it. The detour pass leaves empty gaps too, hence the last one.
    s_GreedyMergeRuns(script);
    s_GreedyWidenLongRuns(script, query, subject, q_start, s_start);
    s_GreedyMergeRuns(script);
    int32_t q = q_start, s = s_start;
    int32_t mid_q = 0, mid_s = 0;  // start of run i - 1
    for (int32_t i = 0; i < script->run_count; ++i) {
        const EGapOpType kind = script->kinds[i];
        // Reshaping a detour keeps where its last run ends, so positions
        // advance by the lengths as they were.
        const int32_t len = script->lengths[i];
        // A first gap already reduced to zero by the previous detour does not count as a detour
        // again.
        if (i >= 2 && kind != eGapOpAligned && script->kinds[i - 1] == eGapOpAligned
            && script->kinds[i - 2] != eGapOpAligned && script->kinds[i - 2] != kind
            && script->lengths[i - 2] > 0) {
            int32_t& g1 = script->lengths[i - 2];
            int32_t& mid = script->lengths[i - 1];
            int32_t& g2 = script->lengths[i];
            const int32_t sum = g1 + mid + g2;
            // Two single gaps around one aligned residue become two aligned residues without
            // looking at the bases.
            if (sum == 3) {
                g1 = g2 = 0;
                mid = 2;
            } else if (sum < 12) {
                // The shorter gap is traded for m more aligned residues. Gap in subject 2, aligned
                // 5 with 5 identities, gap in query 3 has sum 10 and m = 2. It becomes aligned 7
                // and gap in query 1 if the shifted diagonal has at least 5 - 2 = 3 identities.
                const int32_t m = std::min(g1, g2);
                int32_t first = 0, second = 0;
                for (int32_t t = 0; t < mid; ++t)
                    first += query[mid_q + t] == subject[mid_s + t];
                // Without the shorter gap the middle run starts m residues
                // earlier on the sequence the first gap consumed.
                const bool first_in_subject = script->kinds[i - 2] == eGapOpGapInSubject;
                const int32_t sq = first_in_subject ? mid_q - m : mid_q;
                const int32_t ss = first_in_subject ? mid_s : mid_s - m;
                for (int32_t t = 0; t < mid + m; ++t)
                    second += query[sq + t] == subject[ss + t];
                if (second >= first - m) {
                    g1 -= m;
                    g2 -= m;
                    mid += m;
                }
            }
        }
        if (i + 1 < script->run_count && script->kinds[i + 1] == eGapOpAligned) {
            // The next run starts where this one ends.
            mid_q = q + (kind != eGapOpGapInQuery ? len : 0);
            mid_s = s + (kind != eGapOpGapInSubject ? len : 0);
        }
        if (kind != eGapOpGapInQuery)
            q += len;
        if (kind != eGapOpGapInSubject)
            s += len;
    }
    s_GreedyMergeRuns(script);
}

/// The middle of a run of exact matches limited to the alignment.
struct SRunMiddle {
    int32_t usable;
    int32_t q, s;
};

}  // namespace

int32_t TOVIN_GreedyGappedAlignment(const uint8_t* query, const uint8_t* subject,
                                    int32_t query_length, int32_t subject_length,
                                    TovinGapAlignStruct* ga,
                                    const TovinScoringParameters* score_params, int32_t q_off,
                                    int32_t s_off, Boolean compressed_subject,
                                    Boolean do_traceback, Boolean* fence_hit)
{
    if (!ga || !score_params)
        return -1;
    // A workspace made for another method has no greedy memory yet.
    if (!ga->greedy_mem
        && !(ga->greedy_mem = s_GreedyAlignMemAlloc(
                 score_params, nullptr, std::min(subject_length / 2 + 1, 1000),
                 std::max(ga->x_drop, 1))))
        return -1;
    const int32_t reward = score_params->reward, penalty = score_params->penalty;
    const int32_t open = score_params->gap_open, extend = score_params->gap_extend;
    const bool affine = open != 0 || extend != 0;
    // Null blocks put the aligners in score-only mode, where they keep few rows and trace nothing.
    GapPrelimEditBlock* fwd = do_traceback ? ga->forward_block : nullptr;
    GapPrelimEditBlock* rev = do_traceback ? ga->reverse_block : nullptr;
    if (do_traceback) {
        GapPrelimEditBlockReset(fwd);
        GapPrelimEditBlockReset(rev);
    }
    auto run = [&](bool reverse, int32_t* ext_q, int32_t* ext_s, GreedySeed* seed,
                   GapPrelimEditBlock* block) {
        // The residue at the start point belongs to the forward extension; the reverse one begins
        // just before it and covers the first q_off and s_off residues.
        const uint8_t* s1 = reverse ? query : query + q_off;
        const int32_t len1 = reverse ? q_off : query_length - q_off;
        const int32_t len2 = reverse ? s_off : subject_length - s_off;
        const uint8_t* s2 = subject;
        uint8_t rem = 4;
        if (compressed_subject) {
            // For s_off = 10 the forward walk starts at byte 2 with rem 2. The reverse walk reads
            // from the subject's first byte, so its rem is 0.
            rem = reverse ? 0 : static_cast<uint8_t>(s_off % 4);
            s2 = reverse ? subject : subject + s_off / 4;
        } else if (!reverse) {
            s2 = subject + s_off;
        }
        // Memory laid out for the other kind of gap costs is made again.
        if (affine ? !ga->greedy_mem->affine_offsets : !ga->greedy_mem->last_offsets) {
            // The new workspace is made before the old one is freed, so a failed allocation leaves
            // the caller's structure valid.
            GreedyAlignMem* fresh = s_GreedyAlignMemAlloc(
                score_params, nullptr, ga->greedy_mem->max_dist, ga->greedy_mem->x_drop);
            if (!fresh)
                return -1;
            s_GreedyAlignMemFree(ga->greedy_mem);
            ga->greedy_mem = fresh;
        }
        for (;;) {
            if (block)
                GapPrelimEditBlockReset(block);
            GreedyAlignMem* mem = ga->greedy_mem;
            // The aligners take the mismatch as a positive cost, hence the changed sign. Each
            // attempt sets the lengths and the seed afresh, so nothing of a failed one remains in
            // them.
            const int32_t result =
                affine ? TOVIN_AffineGreedyAlign(s1, len1, s2, len2, reverse, ga->x_drop, reward,
                                                 -penalty, open, extend, ext_q, ext_s, mem,
                                                 block, rem, fence_hit, seed)
                       : TOVIN_GreedyAlign(s1, len1, s2, len2, reverse, ga->x_drop, reward,
                                           -penalty, ext_q, ext_s, mem, block, rem, fence_hit,
                                           seed);
            if (result >= 0)
                return result;
            // Too many differences for the memory: twice the distance, up
            // to a bound no extension of these sequences can need.
            if (mem->max_dist > 4 * (len1 + len2) + 1000)
                return -1;
            GreedyAlignMem* grown =
                s_GreedyAlignMemAlloc(score_params, nullptr, 2 * mem->max_dist, mem->x_drop);
            if (!grown)
                return -1;
            s_GreedyAlignMemFree(mem);
            ga->greedy_mem = grown;
        }
    };
    int32_t rq = 0, rs = 0, lq = 0, ls = 0;
    GreedySeed right_seed{}, left_seed{};
    const int32_t right = run(false, &rq, &rs, &right_seed, fwd);
    if (right < 0)
        return -1;
    // Both extensions share one fence flag, so a fence met on the right also keeps the left one
    // from being traced.
    const int32_t left = run(true, &lq, &ls, &left_seed, rev);
    if (left < 0)
        return -1;
    int32_t score;
    // The two aligners return different things. Affine results are scores, doubled when the reward
    // is odd. Linear results are numbers of differences: with reward 1, penalty -3, 100 residues
    // covered in both sequences together and 2 differences, the score is 50 - 2 * 4 = 42.
    if (affine) {
        score = left + right;
        if (reward % 2)
            score /= 2;
    } else {
        score = reward * (rq + rs + lq + ls) / 2 - (left + right) * (reward - penalty);
    }
    // Begins are inclusive and ends exclusive, in coordinates of the whole sequences.
    ga->q_begin = q_off - lq;
    ga->q_end = q_off + rq;
    ga->s_begin = s_off - ls;
    ga->s_end = s_off + rs;
    ga->best_score = score;

    if (!do_traceback) {
        // A later traceback starts in the middle of the longest exact run
        // inside the alignment.
        SRunMiddle r{0, q_off, s_off}, l{0, q_off, s_off};
        if (right_seed.match_len > 0) {
            // The longest run may lie beyond the chosen end, as the walk goes on after the best
            // score. Cutting it to the alignment can leave zero or less, and then it is not
            // picked.
            r.usable = std::min({right_seed.match_len, rq - right_seed.q_start,
                                 rs - right_seed.s_start});
            r.q = q_off + right_seed.q_start + r.usable / 2;
            r.s = s_off + right_seed.s_start + r.usable / 2;
        }
        if (left_seed.match_len > 0) {
            l.usable = std::min({left_seed.match_len, lq - left_seed.q_start,
                                 ls - left_seed.s_start});
            // Reverse offset p stands for position q_off - 1 - p. With q_off 100, a run starting
            // at offset 20 and 30 usable residues, the middle is 100 - 20 - 15 - 1 = 64.
            l.q = q_off - left_seed.q_start - l.usable / 2 - 1;
            l.s = s_off - left_seed.s_start - l.usable / 2 - 1;
        }
        const SRunMiddle& pick = r.usable > l.usable ? r : l.usable > 0 ? l : r;
        // Without a usable run on either side the start point itself is kept.
        ga->seed_q = pick.usable > 0 ? pick.q : q_off;
        ga->seed_s = pick.usable > 0 ? pick.s : s_off;
        return 0;
    }
    // The reverse block was filled from the left end of the alignment towards the start point, the
    // forward block from the right end back to it.
    GapEditScript* script = Tovin_PrelimEditBlockToGapEditScript(rev, fwd);
    if (script)
        s_GreedyTidyScript(script, query, SSubjectBases{subject, compressed_subject != 0},
                           ga->q_begin, ga->s_begin);
    // The structure owns its script, so the previous one is released before being replaced.
    GapEditScriptDelete(ga->script);
    ga->script = script;
    ga->seed_q = q_off;
    ga->seed_s = s_off;
    return 0;
}

}  // namespace vorn
