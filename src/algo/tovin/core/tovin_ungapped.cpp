// Ungapped X-drop extension of seed hits and the profile word finder.
#include <algo/tovin/core/tovin_ungapped.hpp>
#include "tovin_ungapped_private.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace vorn {

namespace {

/// Asks for row q of rows laid out at a fixed stride.  The walks step to a
/// new row at every position, in rows far larger than the caches, and the
/// hardware does not see a walk of twenty rows coming; a prefetch never
/// faults, so q may lie outside the rows (the address is computed as an
/// integer for that reason).
template <class TValue>
inline void s_PrefetchRow(const TValue* rows, int32_t q, int32_t stride)
{
    __builtin_prefetch(reinterpret_cast<const void*>(
        reinterpret_cast<uintptr_t>(rows) + static_cast<intptr_t>(q) * stride * sizeof(TValue)));
}

/// How many rows ahead of a walk its rows are asked for.
enum { kRowsAhead = 16 };

/// Bytes of a block of rows, to be asked for ahead of their use; empty
/// where the rows are not laid out in one block.
struct SRowBytes {
    const char* begin = nullptr;
    const char* end = nullptr;
};

/// Score of a query-side position against a subject position, read from
/// position-specific rows.  The walks below take it as a template argument
/// so the loops stay free of indirect calls.
struct SPssmScore {
    static constexpr bool kPositionSpecific = true;
    int32_t* const* rows;
    const uint8_t*  subject;
    int32_t operator()(int32_t q, int32_t s) const { return rows[q][subject[s]]; }
    void    Prefetch(int32_t) const {}
    SRowBytes RowBytes(int32_t, int32_t) const { return SRowBytes{}; }
    SPssmScore Asking() const { return *this; }
};

/// The same score from rows laid out one after another at a fixed stride
/// (the profile database's): one load per position instead of two.  The
/// rows in 16 bits take half the memory for the walks.  Without
/// `kAskRows` the walks do not ask for their rows: the batch has asked
/// for them a bucket ahead, and the walks' own requests only took time.
template <typename TScore, bool kAskRows = true>
struct SStridedPssmScore {
    static constexpr bool kPositionSpecific = true;
    const TScore*  rows;
    int32_t        stride;
    const uint8_t* subject;
    /// Each subject position's letter plus the position times the stride,
    /// or null: the walks then read a step's score in one load, from the
    /// row of its diagonal, instead of moving a row pointer on each step.
    const int32_t* columns = nullptr;
    int32_t operator()(int32_t q, int32_t s) const
    {
        return rows[static_cast<intptr_t>(q) * stride + subject[s]];
    }
    void Prefetch(int32_t q) const
    {
        if (kAskRows)
            s_PrefetchRow(rows, q, stride);
    }
    /// The same score for walks that ask for their rows.
    SStridedPssmScore<TScore, true> Asking() const { return {rows, stride, subject}; }
    /// Rows q0 .. q1 - 1.
    SRowBytes RowBytes(int32_t q0, int32_t q1) const
    {
        return SRowBytes{reinterpret_cast<const char*>(rows + static_cast<intptr_t>(q0) * stride),
                         reinterpret_cast<const char*>(rows + static_cast<intptr_t>(q1) * stride)};
    }
};

/// Where a walk ended.
struct SXdropWalk {
    int32_t best;    ///< best running score; the start score when no step gained
    int32_t length;  ///< steps up to and including the last new best
    int32_t stop;    ///< index of the step that stopped the walk, n when none did
};

/// Raises `best` to `score`, and `length` to `next` with it, when the score
/// is higher.  A gain follows the data, so a jump on it is mispredicted at
/// about every gain; compilers turn the plain form back into that jump.
inline void s_KeepBest(int32_t score, int32_t next, int32_t* best, int32_t* length)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__("cmpl %[best], %[score]\n\t"
            "cmovg %[next], %[length]\n\t"
            "cmovg %[score], %[best]"
            : [length] "+r"(*length), [best] "+r"(*best)
            : [score] "r"(score), [next] "r"(next)
            : "cc");
#else
    if (score > *best) {
        *best = score;
        *length = next;
    }
#endif
}

/// Walks steps 0 .. n-1 from running score `start`; step k adds score_of(k).
/// A step that raises the best never stops the walk; any other stops it when
/// the drop from the best reaches `dropoff` or, with `stop_at_zero`, when the
/// running score is 0 or below.  (Blocks of eight or four steps in vector
/// lanes were measured slower: most walks stop within a few steps.)
template <class TGather>
inline SXdropWalk s_XdropWalk(const TGather& score_of, int32_t n, int32_t start, int32_t dropoff,
                              bool stop_at_zero)
{
    int32_t score = start, best = start, length = 0, k = 0;
    // The stop is tested after the best is kept: a gain leaves best - score
    // at 0, which stops nothing when the drop-off is positive, and leaves
    // the score above a start of 0 or more.
    if (dropoff > 0 && (!stop_at_zero || start >= 0)) {
        for (; k < n; ++k) {
            score += score_of(k);
            s_KeepBest(score, k + 1, &best, &length);
            if ((stop_at_zero && score <= 0) || best - score >= dropoff)
                break;
        }
        return SXdropWalk{best, length, k};
    }
    for (; k < n; ++k) {
        score += score_of(k);
        if (score > best) {
            best = score;
            length = k + 1;
        } else if ((stop_at_zero && score <= 0) || best - score >= dropoff) {
            break;
        }
    }
    return SXdropWalk{best, length, k};
}

using SExtension = STwoHitExtension;

}  // namespace

// Walks left from (q, s) inclusive; returns the best score and its length.
// Letter-indexed rows: the plain walk.
template <class TScore>
static int32_t s_AaExtendLeft(const TScore& score_of, int32_t q, int32_t s, int32_t dropoff,
                              int32_t start_score, int32_t* length)
{
    const SXdropWalk walk = s_XdropWalk(
        [&](int32_t k) { return score_of(q - k, s - k); }, std::min(q, s) + 1, start_score,
        dropoff, false);
    *length = walk.length;
    return walk.best;
}

// The same walk over position-specific rows, far larger than the caches:
// their rows are asked for ahead of the walk.  Kept out of line, as the right
// walk: inlined into the word finder, they slowed its loop over the seed hits.
//
// The walks read a copy of the score: read through the reference, its
// fields were loaded again at every step, as the compilers do not keep
// memory in registers across s_KeepBest's asm.
template <class TScore>
__attribute__((noinline)) static int32_t s_PssmExtendLeft(const TScore& score_ref, int32_t q, int32_t s, int32_t dropoff,
                                int32_t start_score, int32_t* length)
{
    const TScore score_of = score_ref;
    const SXdropWalk walk = s_XdropWalk(
        [&](int32_t k) {
            score_of.Prefetch(q - k - kRowsAhead);
            return score_of(q - k, s - k);
        },
        std::min(q, s) + 1, start_score, dropoff, false);
    *length = walk.length;
    return walk.best;
}

// The lifted extension's left part is one asm block that needs more
// registers than sanitizer builds leave free; those take the plain path.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VORN_LIFTED_BLOCK 1
#endif

#if defined(__x86_64__)
// One step of the batch's walks over 16-bit rows: the letter's score
// added, the best and the step that kept it moved without a jump, the walk
// left at the drop-off.  The best is kept less the drop-off, `floor`: one
// lea makes the score's, which both tests then read.  The step's column
// lies at `columns` + m plus `OFFSET` bytes, its score at the diagonal's
// row `base` plus the column; a gain keeps m in `BEST`, and `STOP` may
// leave for `EXIT` earlier than the drop-off.
// Both walks' operands: the step count, the running and floor scores, the
// two gains' positions and three scratch registers.
#define VORN_PAIR_OPERANDS                                                       \
    : [m] "+r"(m), [score] "+r"(score), [floor] "+r"(floor), [best_a] "+r"(best_a), \
      [best_b] "+r"(best_b), [column] "=&r"(column), [lowered] "=&r"(lowered)      \
    : [columns] "r"(columns), [base] "r"(base), [less] "r"(less)                   \
    : "cc", "memory"
// The step's score takes the column's register: one register less.
#define VORN_PAIR_GAIN(OFFSET, BEST)                                           \
            "movslq " OFFSET "(%[columns], %[m], 4), %[column]\n\t"          \
            "movswl (%[base], %[column], 2), %k[column]\n\t"                 \
            "addl %k[column], %k[score]\n\t"                                 \
            "leal (%[score], %[less]), %k[lowered]\n\t"                      \
            "cmpl %k[floor], %k[lowered]\n\t"                                \
            "cmovgq %[m], %[" BEST "]\n\t"                                   \
            "cmovgl %k[lowered], %k[floor]\n\t"
#define VORN_PAIR_STEP(OFFSET, BEST, STOP, EXIT)                               \
            VORN_PAIR_GAIN(OFFSET, BEST)                                       \
            STOP                                                               \
            "cmpl %k[floor], %k[score]\n\t"                                  \
            "jle " EXIT "\n\t"
// The left walk's loop, k and k - 1 a turn with m = k - 1 as the count,
// to its end at label 2 (see s_NarrowLeft).
#define VORN_LEFT_WALK                                                         \
            "testq %[m], %[m]\n\t"                                            \
            "jle 3f\n"                                                         \
            "1:\n\t"                                                          \
            VORN_PAIR_STEP("4", "best_a", "", "2f")                            \
            VORN_PAIR_STEP("0", "best_b", "", "2f")                            \
            "subq $2, %[m]\n\t"                                               \
            "jg 1b\n"                                                          \
            "3:\n\t"                                                          \
            "jl 2f\n\t"                                                       \
            VORN_PAIR_STEP("4", "best_a", "", "2f")                            \
            "2:"
#endif

#if defined(__x86_64__)
// The row of the diagonal through (q, s), as an integer: it may lie
// outside the rows, and only the walk's own reads are made.
static inline uintptr_t s_DiagonalRow(const SStridedPssmScore<int16_t, false>& score_of,
                                      int32_t q, int32_t s)
{
    return reinterpret_cast<uintptr_t>(score_of.rows)
           + static_cast<uintptr_t>(static_cast<intptr_t>(q - s) * score_of.stride
                                    * static_cast<intptr_t>(sizeof(int16_t)));
}
#endif

#if defined(__x86_64__)
// The batch's left walk over 16-bit rows, in assembly for the walks that
// keep their best without jumps and have the subject's columns: eleven
// instructions a step where the compilers give fourteen, and the step that
// gains keeps its count, from which the length follows.  `at` holds the
// columns from position s on; n >= 0 steps, a start of 0 or more and a
// positive drop-off.
__attribute__((always_inline)) static inline int32_t s_NarrowLeft(const int32_t* at,
                                                                  uintptr_t base, int32_t n,
                                                                  int32_t dropoff,
                                                                  int32_t start_score,
                                                                  int32_t* length)
{
    // Step j reads position s - j: k = n - j, two steps a turn, k and k - 1,
    // with m = k - 1 as the count: one step and one test of the count a
    // turn.  Each of the two keeps m at its own gains; the later gain is
    // the one of the lower k (best_a holds k - 1, best_b k).
    const int32_t* const columns = at - n;
    int64_t m = int64_t(n) - 1, best_a = n, best_b = int64_t(n) + 1;
    const int64_t less = -int64_t(dropoff);
    uint64_t score = uint32_t(start_score), floor = uint32_t(start_score - dropoff);
    uint64_t column, lowered;
    // The last step, of k = 1, is the first of a turn when n is odd.
    __asm__(VORN_LEFT_WALK
            VORN_PAIR_OPERANDS);
    const int64_t best_k = std::min(best_a + 1, best_b);
    *length = static_cast<int32_t>(n + 1 - best_k);
    return static_cast<int32_t>(floor) + dropoff;
}

// The right walk as the left one, from position s, whose columns `at`
// holds on; n of 0 or less takes no step.
__attribute__((always_inline)) static inline int32_t s_NarrowRight(const int32_t* at,
                                                                   uintptr_t base, int32_t s,
                                                                   int32_t n, int32_t dropoff,
                                                                   int32_t start_score,
                                                                   int32_t* length,
                                                                   int32_t* s_stop)
{
    // Step j reads position s + j: k = j - n, two steps a turn as in the
    // left walk, k - 1 and k with m = k + 1 as the count (best_a holds
    // k + 1, best_b k; the later gain is the one of the higher k).  A stop
    // in the second step, or the end, moves m on one: k = m - 1 then.
    const int32_t* const columns = at + n;
    int64_t m = 1 - int64_t(n), best_a = -int64_t(n), best_b = -int64_t(n) - 1;
    const int64_t less = -int64_t(dropoff);
    uint64_t score = uint32_t(start_score), floor = uint32_t(start_score - dropoff);
    uint64_t column, lowered;
    // While the floor is below 0 a walk stops where its score does, as the
    // floor lies below; from a floor of 0 on, which it never leaves, the
    // score stops at the floor before it reaches 0.  One test a step each:
    // the first steps test the floor instead, to go on with the others.
#define VORN_RIGHT_LOW(OFFSET, BEST, EXIT, HIGH)                              \
            VORN_PAIR_GAIN(OFFSET, BEST)                                       \
            "testl %k[score], %k[score]\n\t"                                 \
            "jle " EXIT "\n\t"                                               \
            "testl %k[floor], %k[floor]\n\t"                                 \
            "jns " HIGH "\n\t"
    __asm__("testl %k[floor], %k[floor]\n\t"
            "jns 10f\n\t"
            "testq %[m], %[m]\n\t"
            "jge 3f\n"
            "1:\n\t"
            VORN_RIGHT_LOW("-4", "best_a", "2f", "12f")
            VORN_RIGHT_LOW("0", "best_b", "7f", "13f")
            "addq $2, %[m]\n\t"
            "jl 1b\n"
            "3:\n\t"
            "testq %[m], %[m]\n\t"
            "jnz 2f\n\t"
            VORN_RIGHT_LOW("-4", "best_a", "2f", "7f")
            "7:\n\t"
            "addq $1, %[m]\n\t"
            "jmp 2f\n"
            "10:\n\t"
            "testq %[m], %[m]\n\t"
            "jge 14f\n"
            "11:\n\t"
            VORN_PAIR_STEP("-4", "best_a", "", "2f")
            "12:\n\t"
            VORN_PAIR_STEP("0", "best_b", "", "7b")
            "13:\n\t"
            "addq $2, %[m]\n\t"
            "jl 11b\n"
            "14:\n\t"
            "testq %[m], %[m]\n\t"
            "jnz 2f\n\t"
            VORN_PAIR_STEP("-4", "best_a", "", "2f")
            "jmp 7b\n"
            "2:"
            VORN_PAIR_OPERANDS);
#undef VORN_RIGHT_LOW
    const int64_t best_k = std::max(best_a - 1, best_b);
    *length = static_cast<int32_t>(n + 1 + best_k);
    *s_stop = s + n + static_cast<int32_t>(m - 1);
    return static_cast<int32_t>(floor) + dropoff;
}

#ifdef VORN_LIFTED_BLOCK
/// A bucket's constants for s_LiftedLeft, which reads them in place:
/// passed by value, each was copied to the frame again at every extension.
struct SLiftedRules {
    int64_t        lift;     ///< twice the window less twice the word
    int64_t        q_base;   ///< the bucket's first query position
    int64_t        stride2;  ///< bytes from a row to the next
    const int16_t* rows;
    const int32_t* columns;
    int64_t        less;     ///< less the drop-off
};

/// What the left part leaves for the rest of the extension.
struct SLiftedLeft {
    int64_t   best_k;  ///< the walk's length is lo + f + 1 - best_k, lo = min(q, s)
    int32_t   left;    ///< the walk's best
    int64_t   s;
    int64_t   q;
    int64_t   f;       ///< end of the word's best prefix
    uintptr_t base;    ///< the diagonal's row
};

// The left part of the batch's extension over 16-bit rows with a word of
// three, from what a lifted ring run leaves at the hit: its entry index,
// its lifted position (twice s plus the lift) and half its t, which is
// s less the earlier word's end.  One block from the run's exit to the
// walk's end (the walk is s_NarrowLeft's): around smaller blocks the
// compilers spilled, at every extension, values only the right walk and a
// seed read; those go to memory here once.  `short_of` is set when the
// walk does not reach the earlier word, that is when best_k passes
// lo + 1 - half (the length is then below s + f - s_left).
__attribute__((always_inline)) static inline SLiftedLeft s_LiftedLeft(
    uint32_t index32, uint32_t lifted, uint32_t half, const SLiftedRules& k, bool* short_of)
{
    SLiftedLeft out;
    const uint64_t index = index32;
    uint64_t columns = lifted, reach = half;
    int64_t less, m, best_a, best_b;
    uint64_t score, floor, column, lowered, base;
    // Before the walk best_a holds s and best_b q; m holds the word's f.
#define VORN_WORD_STEP(OFFSET, K, KEEP)                                        \
            "movslq " OFFSET "(%[columns]), %[column]\n\t"                 \
            "movswl (%[base], %[column], 2), %k[column]\n\t"               \
            "addl %k[column], %k[score]\n\t"                               \
            "movl $" K ", %k[lowered]\n\t"                                 \
            "cmpl %k[floor], %k[score]\n\t"                                \
            "cmovgl %k[lowered], %k[m]\n\t"                                \
            KEEP
    __asm__("movq %[k_less], %[less]\n\t"
            "movq %[columns], %[best_a]\n\t"
            "subq %[k_lift], %[best_a]\n\t"
            "sarq $1, %[best_a]\n\t"
            "leaq (%[best_a], %[index]), %[best_b]\n\t"
            "subq %[k_q_base], %[best_b]\n\t"
            "movzwl %w[best_b], %k[best_b]\n\t"
            "addq %[k_q_base], %[best_b]\n\t"
            "movq %[best_b], %[base]\n\t"
            "subq %[best_a], %[base]\n\t"
            "imulq %[k_stride2], %[base]\n\t"
            "addq %[k_rows], %[base]\n\t"
            "movq %[best_a], %[s_out]\n\t"
            "movq %[best_b], %[q_out]\n\t"
            "movq %[base], %[base_out]\n\t"
            "movq %[k_columns], %[columns]\n\t"
            "leaq (%[columns], %[best_a], 4), %[columns]\n\t"
            "xorl %k[score], %k[score]\n\t"
            "xorl %k[floor], %k[floor]\n\t"
            "xorl %k[m], %k[m]\n\t"
            VORN_WORD_STEP("0", "1", "cmovgl %k[score], %k[floor]\n\t")
            VORN_WORD_STEP("4", "2", "cmovgl %k[score], %k[floor]\n\t")
            VORN_WORD_STEP("8", "3", "")
            "movq %[m], %[f_out]\n\t"
            // lo = min(q, s); the bound is lo + 1 less half; the walk's
            // columns start at s - 1 - lo, its n = lo + f.
            "movq %[best_b], %[lowered]\n\t"
            "cmpq %[best_a], %[best_b]\n\t"
            "cmovgq %[best_a], %[lowered]\n\t"
            "negq %[reach]\n\t"
            "leaq 1(%[reach], %[lowered]), %[reach]\n\t"
            "notq %[lowered]\n\t"
            "leaq (%[columns], %[lowered], 4), %[columns]\n\t"
            "notq %[lowered]\n\t"
            "addq %[m], %[lowered]\n\t"
            "leaq -1(%[lowered]), %[m]\n\t"
            "movq %[lowered], %[best_a]\n\t"
            "leaq 1(%[lowered]), %[best_b]\n\t"
            "xorl %k[score], %k[score]\n\t"
            "movl %k[less], %k[floor]\n\t"
            VORN_LEFT_WALK
            "\n\t"
            // best_k in column, the best in floor, and the reach test.
            "leaq 1(%[best_a]), %[column]\n\t"
            "cmpq %[best_b], %[column]\n\t"
            "cmovgq %[best_b], %[column]\n\t"
            "subl %k[less], %k[floor]\n\t"
            "cmpq %[reach], %[column]"
            : "=@ccg"(*short_of), [m] "=&r"(m), [score] "=&r"(score), [floor] "=&r"(floor),
              [best_a] "=&r"(best_a), [best_b] "=&r"(best_b), [column] "=&r"(column), [lowered] "=&r"(lowered),
              [base] "=&r"(base), [columns] "+r"(columns), [reach] "+r"(reach),
              [s_out] "=m"(out.s), [q_out] "=m"(out.q), [f_out] "=m"(out.f),
              [base_out] "=m"(out.base), [less] "=&r"(less)
            : [index] "r"(index), [k_less] "m"(k.less), [k_lift] "m"(k.lift), [k_q_base] "m"(k.q_base),
              [k_stride2] "m"(k.stride2), [k_rows] "m"(k.rows), [k_columns] "m"(k.columns)
            : "cc", "memory");
#undef VORN_WORD_STEP
    out.best_k = static_cast<int64_t>(column);
    out.left = static_cast<int32_t>(floor);
    return out;
}

#endif
#undef VORN_LEFT_WALK
#undef VORN_PAIR_STEP
#undef VORN_PAIR_GAIN
#undef VORN_PAIR_OPERANDS
#endif

__attribute__((noinline)) static int32_t s_PssmExtendLeft(const SStridedPssmScore<int16_t, false>& score_of, int32_t q,
                                int32_t s, int32_t dropoff, int32_t start_score, int32_t* length)
{
#if defined(__x86_64__)
    const int32_t n = std::min(q, s) + 1;
    if (dropoff > 0 && start_score >= 0 && n > 0 && score_of.columns)
        return s_NarrowLeft(score_of.columns + s, s_DiagonalRow(score_of, q, s), n, dropoff,
                            start_score, length);
#endif
    return s_PssmExtendLeft<SStridedPssmScore<int16_t, false>>(score_of, q, s, dropoff,
                                                                start_score, length);
}

// Walks right from (q, s) for at most n positions starting at score `score`;
// returns the best and stores its length and where the walk stopped.
template <class TScore>
__attribute__((noinline)) static int32_t s_ExtendRight(const TScore& score_ref, int32_t q, int32_t s, int32_t n,
                             int32_t dropoff, int32_t score, int32_t* length, int32_t* s_stop)
{
    const TScore score_of = score_ref;
    for (int32_t k = 0; k < kRowsAhead && k < n; ++k)
        score_of.Prefetch(q + k);
    const auto step = [&](int32_t i) {
        score_of.Prefetch(q + i + kRowsAhead);
        return score_of(q + i, s + i);
    };
    const SXdropWalk walk = s_XdropWalk(step, n, score, dropoff, true);
    *length = walk.length;
    *s_stop = s + walk.stop;
    return walk.best;
}

// The batch's right walk over 16-bit rows.
__attribute__((noinline)) static int32_t s_ExtendRight(const SStridedPssmScore<int16_t, false>& score_of,
                                                       int32_t q, int32_t s, int32_t n,
                                                       int32_t dropoff, int32_t start_score,
                                                       int32_t* length, int32_t* s_stop)
{
#if defined(__x86_64__)
    if (dropoff > 0 && start_score >= 0 && n > 0 && score_of.columns)
        return s_NarrowRight(score_of.columns + s, s_DiagonalRow(score_of, q, s), s, n, dropoff,
                             start_score, length, s_stop);
#endif
    return s_ExtendRight<SStridedPssmScore<int16_t, false>>(score_of, q, s, n, dropoff,
                                                             start_score, length, s_stop);
}

// Each position's letter plus the position times the stride, into `to`.
static void s_SubjectColumns(const uint8_t* subject, int32_t length, int32_t stride, int32_t* to)
{
    for (int32_t x = 0, at = 0; x < length; ++x, at += stride)
        to[x] = subject[x] + at;
}

int32_t s_NarrowLeftWalk(const int16_t* rows, int32_t stride, const uint8_t* subject,
                         int32_t subject_length, int32_t q, int32_t s, int32_t dropoff,
                         int32_t start_score, int32_t* length, bool plain)
{
    std::vector<int32_t> columns(subject_length);
    s_SubjectColumns(subject, subject_length, stride, columns.data());
    const SStridedPssmScore<int16_t, false> score_of{rows, stride, subject, columns.data()};
    if (plain)
        return s_PssmExtendLeft<SStridedPssmScore<int16_t, false>>(score_of, q, s, dropoff,
                                                                    start_score, length);
    return s_PssmExtendLeft(score_of, q, s, dropoff, start_score, length);
}

int32_t s_NarrowRightWalk(const int16_t* rows, int32_t stride, const uint8_t* subject,
                          int32_t subject_length, int32_t q, int32_t s, int32_t n,
                          int32_t dropoff, int32_t score, int32_t* length, int32_t* s_stop,
                          bool plain)
{
    std::vector<int32_t> columns(subject_length);
    s_SubjectColumns(subject, subject_length, stride, columns.data());
    const SStridedPssmScore<int16_t, false> score_of{rows, stride, subject, columns.data()};
    if (plain)
        return s_ExtendRight<SStridedPssmScore<int16_t, false>>(score_of, q, s, n, dropoff,
                                                                 score, length, s_stop);
    return s_ExtendRight(score_of, q, s, n, dropoff, score, length, s_stop);
}

// The start of a two-hit extension whose word's best prefix ends f past s,
// from its left walk; false, with the extension done, when the walk did not
// reach the earlier hit's word at s_left, and the right walk is left out.
static inline bool s_LeftEnd(SExtension* ext, int32_t q, int32_t s, int32_t f, int32_t s_left,
                             int32_t left, int32_t left_length)
{
    ext->q_start = q + f - left_length;
    ext->s_start = s + f - left_length;
    if (left_length >= (s + f) - s_left)
        return true;
    ext->length = left_length;
    ext->score = std::max(left, 0);
    ext->right_extended = false;
    ext->s_end = s + f;
    return false;
}

// The hit at (q, s) pairs with an earlier hit whose word ends at s_left.
template <class TScore>
static SExtension s_AaExtendTwoHit(const TScore& score_of, int32_t q_length, int32_t s_length,
                                   int32_t q, int32_t s, int32_t s_left, int32_t word_length,
                                   int32_t dropoff)
{
    // The left walk's first rows load while the word is summed.
    for (int32_t k = 1; k <= kRowsAhead; ++k)
        score_of.Prefetch(q - k);
    int32_t sum = 0, top = 0, f = 0;
    for (int32_t i = 0; i < word_length; ++i) {
        sum += score_of(q + i, s + i);
        if (sum > top) {
            top = sum;
            f = i + 1;
        }
    }
    SExtension ext;
    int32_t left_length;
    const int32_t left =
        TScore::kPositionSpecific
            ? s_PssmExtendLeft(score_of, q + f - 1, s + f - 1, dropoff, 0, &left_length)
            : s_AaExtendLeft(score_of, q + f - 1, s + f - 1, dropoff, 0, &left_length);
    if (!s_LeftEnd(&ext, q, s, f, s_left, left, left_length))
        return ext;
    const int32_t n = std::min(q_length - (q + f), s_length - (s + f));
    int32_t right_length;
    ext.score = s_ExtendRight(score_of, q + f, s + f, n, dropoff, left, &right_length, &ext.s_end);
    ext.length = left_length + right_length;
    ext.right_extended = true;
    return ext;
}

// The batch's two-hit extension over 16-bit rows with the subject's
// columns: the word and both walks lie on the diagonal through (q, s), read
// from one row base in one frame.  Called at every extension, the walks'
// own frames and the word's row arithmetic cost as much as a walk of
// twelve steps; inlined into the batch's extension for the same reason.
// A `kWord` other than 0 is `word_length`, known to the caller: the word's
// sum then unrolls.  The caller then also vouches for a positive drop-off
// and the columns, tested once for all its hits.
template <int kWord = 0>
__attribute__((always_inline)) static inline SExtension s_AaExtendTwoHit(
    const SStridedPssmScore<int16_t, false>& score_of, int32_t q_length, int32_t s_length,
    int32_t q, int32_t s, int32_t s_left, int32_t word_length, int32_t dropoff)
{
#if defined(__x86_64__)
    if (kWord > 0 || (dropoff > 0 && score_of.columns)) {
        const uintptr_t base = s_DiagonalRow(score_of, q, s);
        const int32_t* const columns = score_of.columns;
        const auto score_at = [&](int32_t x) {
            return int32_t(*reinterpret_cast<const int16_t*>(
                base + static_cast<uintptr_t>(static_cast<intptr_t>(columns[x]) * 2)));
        };
        // The word's best prefix, kept without jumps: a gain follows the data.
        int32_t sum = 0, top = 0, f = 0;
        const auto add = [&](int32_t i) {
            sum += score_at(s + i);
            s_KeepBest(sum, i + 1, &top, &f);
        };
        if (kWord > 0) {
#pragma GCC unroll 8
            for (int32_t i = 0; i < kWord; ++i)
                add(i);
        } else {
            for (int32_t i = 0; i < word_length; ++i)
                add(i);
        }
        // The walks take no step where none is left, without a test here.
        SExtension ext;
        int32_t left_length;
        const int32_t left = s_NarrowLeft(columns + s + f - 1, base, std::min(q, s) + f,
                                          dropoff, 0, &left_length);
        if (!s_LeftEnd(&ext, q, s, f, s_left, left, left_length))
            return ext;
        const int32_t n = std::min(q_length - (q + f), s_length - (s + f));
        int32_t right_length;
        ext.score = s_NarrowRight(columns + s + f, base, s + f, n, dropoff, left,
                                  &right_length, &ext.s_end);
        ext.length = left_length + right_length;
        ext.right_extended = true;
        return ext;
    }
#endif
    return s_AaExtendTwoHit<SStridedPssmScore<int16_t, false>>(
        score_of, q_length, s_length, q, s, s_left, word_length, dropoff);
}

STwoHitExtension s_NarrowTwoHit(const int16_t* rows, int32_t stride, const uint8_t* subject,
                                int32_t subject_length, int32_t q_length, int32_t q, int32_t s,
                                int32_t s_left, int32_t word_length, int32_t dropoff, bool plain,
                                bool word_known)
{
    std::vector<int32_t> columns(subject_length);
    s_SubjectColumns(subject, subject_length, stride, columns.data());
    const SStridedPssmScore<int16_t, false> score_of{rows, stride, subject, columns.data()};
    if (plain)
        return s_AaExtendTwoHit<SStridedPssmScore<int16_t, false>>(
            score_of, q_length, subject_length, q, s, s_left, word_length, dropoff);
    if (word_known && word_length == 3 && dropoff > 0)
        return s_AaExtendTwoHit<3>(score_of, q_length, subject_length, q, s, s_left, 3,
                                   dropoff);
    return s_AaExtendTwoHit(score_of, q_length, subject_length, q, s, s_left, word_length,
                            dropoff);
}

template <class TScore>
static SExtension s_AaExtendOneHit(const TScore& score_of, int32_t q_length, int32_t s_length,
                                   int32_t q, int32_t s, int32_t word_length, int32_t dropoff)
{
    for (int32_t k = 1; k <= kRowsAhead; ++k)
        score_of.Prefetch(q - k);
    int32_t sum = 0, top = 0, start = 0, end = word_length - 1, current = 0;
    for (int32_t i = 0; i < word_length; ++i) {
        sum += score_of(q + i, s + i);
        if (sum > top) {
            top = sum;
            start = current;
            end = i;
        } else if (sum <= 0) {
            sum = 0;
            current = i + 1;
        }
    }
    SExtension ext;
    int32_t left_length, right_length;
    const int32_t left =
        TScore::kPositionSpecific
            ? s_PssmExtendLeft(score_of, q + start - 1, s + start - 1, dropoff, top, &left_length)
            : s_AaExtendLeft(score_of, q + start - 1, s + start - 1, dropoff, top, &left_length);
    const int32_t n = std::min(q_length - (q + end + 1), s_length - (s + end + 1));
    ext.score = s_ExtendRight(score_of, q + end + 1, s + end + 1, n, dropoff, left,
                              &right_length, &ext.s_end);
    ext.q_start = q + start - left_length;
    ext.s_start = s + start - left_length;
    ext.length = end - start + 1 + left_length + right_length;
    ext.right_extended = true;
    return ext;
}

namespace {

/// Score of a query letter against a subject letter from score-matrix rows.
struct SMatrixScore {
    static constexpr bool kPositionSpecific = false;
    int32_t* const* rows;
    const uint8_t*  query;
    const uint8_t*  subject;
    int32_t operator()(int32_t q, int32_t s) const { return rows[query[q]][subject[s]]; }
    void    Prefetch(int32_t) const {}
};

/// The diagonal rules of one subject: which hits are extended, where the
/// alignments go, and what the counters say.  Locals of the finder, kept
/// together so both finders share the rules.
template <class TScore>
struct SHitRules {
    const TScore&      score_of;
    DiagStruct*        entries;
    int32_t            word_length;
    int32_t            window;
    int32_t            shift;
    int32_t            mask;
    int32_t            q_length;
    int32_t            s_length;
    TovinInitHitList*  init_hitlist;
    int32_t            extended = 0;
    int32_t            saved = 0;

    void Save(const SExtension& ext, int32_t q, int32_t s, int32_t cutoff)
    {
        if (ext.score >= cutoff
            && TovinSaveInitHsp(init_hitlist, ext.q_start, ext.s_start, q, s, ext.length,
                                ext.score))
            ++saved;
    }

    // context_start: the first offset of the hit's context, or INT32_MIN when
    // every earlier hit may be a partner.
    void TwoHit(int32_t q, int32_t s, int32_t dropoff, int32_t cutoff, int32_t context_start)
    {
        DiagStruct& e = entries[(q - s) & mask];
        const int32_t s_shifted = s + shift;
        const DiagStruct old = e;
        const int32_t last = old.last_position;
        const bool flagged = old.extended_flag;
        const int32_t distance = s_shifted - last;
        const bool in_window = distance < window;
        const bool overlaps = distance < word_length;
        const bool elsewhere = int64_t(q) - distance < context_start;
        // Few hits are extended; the others only rewrite their entry, and
        // that is chosen without jumps: their outcomes follow the data and
        // would be mispredicted about every other hit.
        if (__builtin_expect(flagged || !in_window || overlaps || elsewhere, 1)) {
            const bool restart = flagged ? s_shifted >= last : !in_window || !overlaps;
            DiagStruct next;
            next.last_position = restart ? s_shifted : last;
            next.extended_flag = restart ? 0 : old.extended_flag;
            e = next;
            return;
        }
        const SExtension ext = s_AaExtendTwoHit(score_of, q_length, s_length, q, s,
                                              last - shift + word_length, word_length, dropoff);
        ++extended;
        Save(ext, q, s, cutoff);
        if (ext.right_extended) {
            e.last_position = ext.s_end - word_length + 1 + shift;
            e.extended_flag = 1;
        } else {
            e.last_position = s_shifted;
        }
    }

    void OneHit(int32_t q, int32_t s, int32_t dropoff, int32_t cutoff)
    {
        DiagStruct& e = entries[(s - q) & mask];
        if (s + shift < e.last_position)
            return;
        const SExtension ext =
            s_AaExtendOneHit(score_of, q_length, s_length, q, s, word_length, dropoff);
        ++extended;
        Save(ext, q, s, cutoff);
        e.last_position = ext.s_end - word_length + 1 + shift;
    }
};

template <class TScore>
SHitRules<TScore> s_Rules(const TScore& score_of, const Tovin_ExtendWord* ewp,
                          int32_t word_length, int32_t q_length, int32_t s_length,
                          TovinInitHitList* init_hitlist)
{
    const DiagonalTable* diag = ewp->diagonals;
    return SHitRules<TScore>{score_of,          diag->entries,     word_length,
                             diag->window_size, diag->position_shift, diag->size_mask,
                             q_length,          s_length,          init_hitlist};
}

// What every finder does after the last hit of a subject.
void s_FinishSubject(Tovin_ExtendWord* ewp, int32_t subject_length,
                     TovinUngappedStats* ungapped_stats, int32_t hits, int32_t extended,
                     int32_t saved, TovinInitHitList* init_hitlist)
{
    Tovin_ExtendWordExit(ewp, subject_length);
    Tovin_UngappedStatsUpdate(ungapped_stats, hits, extended, saved);
    Tovin_InitHitListSortByScore(init_hitlist);
}

}  // namespace

// Clears the ring's entries of bucket b's first diagonals, b * kRPSBucketSize
// on; the ring is a power of two of at least two buckets, so they never wrap.
template <class TEntry>
static void s_ClearRing(TEntry* ring, int32_t ring_size, int32_t b)
{
    memset(ring + ((b * kRPSBucketSize) & (ring_size - 1)), 0, kRPSBucketSize * sizeof(TEntry));
}

// Clears the entries of bucket 0's diagonals, 1 - length to
// kRPSBucketSize - 1, in a ring of at least kRPSBucketSize + length
// entries: each later bucket clears those it adds (s_ClearRing), and
// every other entry is cleared before a hit reads it.
template <class TEntry>
static void s_ClearRingStart(TEntry* ring, int32_t ring_size, int32_t length)
{
    const int32_t behind = std::max(length - 1, 0);
    memset(ring, 0, kRPSBucketSize * sizeof(TEntry));
    memset(ring + ring_size - behind, 0, behind * sizeof(TEntry));
}

static int s_RPSContext(const TOVIN_SequenceBlk* subject,
                        const TovinInitialWordParameters* word_params)
{
    const ETovinProgramType program = word_params->options->program_number;
    if (subject->seq_frame != 0 && program == eProgRpsTtovinn)
        return subject->ordinal_id * 6 + TOVIN_FrameToContext(subject->seq_frame, program);
    return subject->ordinal_id;
}

// Entries of the ring a subject's two-hit search would use: a bucket's
// hits reach kRPSBucketSize + length - 1 diagonals.  0 when the ring does
// not take the subject: one-hit searches, subjects too long for it, and
// those where two diagonals share an entry of the diagonal table (whose
// outcome the ring would not give).
static int32_t s_RingSize(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                          const Tovin_ExtendWord* ewp)
{
    int32_t ring_size = 1;
    while (ring_size < kRPSBucketSize + subject->length)
        ring_size <<= 1;
    const bool fits = ewp->diagonals->two_hit && ring_size <= kRPSRingSize
                      && int64_t(query->length) + subject->length <= ewp->diagonals->size;
    return fits ? ring_size : 0;
}

template <class TScore>
static int16_t s_RPSFindWords(const TScore& score_of, const TOVIN_SequenceBlk* subject,
                              const TOVIN_SequenceBlk* query, const LookupTableWrap* lookup_wrap,
                              const TovinInitialWordParameters* word_params,
                              Tovin_ExtendWord* ewp, TovinInitHitList* init_hitlist,
                              TovinUngappedStats* ungapped_stats)
{
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(lookup_wrap->table);
    const bool two_hit = ewp->diagonals->two_hit;
    const TovinUngappedCutoffs& cutoffs = word_params->cutoffs[s_RPSContext(subject, word_params)];
    const int32_t dropoff = cutoffs.x_dropoff;
    const int32_t cutoff = cutoffs.cutoff_score;
    const int32_t word_length = lut->word_size;
    auto rules =
        s_Rules(score_of, ewp, word_length, query->length, subject->length, init_hitlist);

    // The diagonal table is megabytes, swept once per subject with every
    // line from memory.  When one scan takes the whole subject, the hits go
    // through a ring of diagonals that stays in cache instead: a bucket's
    // hits reach kRPSBucketSize + length - 1 diagonals, the next bucket's
    // begin where these end, and each bucket clears the entries of the
    // diagonals it adds; a cleared entry acts as one of an earlier subject.
    // The table stays in use where its outcome differs: when two diagonals
    // of the subject share an entry of it, or hits of two scans meet.
    RPSLookupTable* const buckets_of = const_cast<RPSLookupTable*>(lut);
    const int32_t ring_size = s_RingSize(subject, query, ewp);
    const bool ring_fits = ring_size > 0;

    buckets_of->ring_mask = 0;
    int16_t status = 0;
    int32_t hits_total = 0;
    int32_t offset = 0;
    while (offset <= subject->length - word_length) {
        const bool first_scan = offset == 0;
        const int32_t found = TovinRPSScanSubject(lookup_wrap, subject, &offset);
        if (found < 0) {
            status = kTovinStatusOutOfMemory;
            break;
        }
        hits_total += found;
        const bool ring =
            ring_fits && first_scan && offset > subject->length - word_length;
        if (ring) {
            rules.entries = lut->diagonal_ring;
            rules.mask = buckets_of->ring_mask = ring_size - 1;
            memset(rules.entries, 0, ring_size * sizeof(DiagStruct));
        } else if (!rules.entries) {
            if (TovinDiagonalTableReady(ewp->diagonals) != 0) {
                status = kTovinStatusOutOfMemory;
                break;
            }
            rules.entries = ewp->diagonals->entries;
        }
        for (int32_t b = 0; b < lut->bucket_count; ++b) {
            if (ring && b > 0)
                s_ClearRing(rules.entries, ring_size, b);
            const RPSBucket& bucket = lut->buckets[b];
            for (int32_t i = 0; i < bucket.used; ++i) {
                const TovinOffsetPair& pair = bucket.pairs[i];
                if (two_hit)
                    rules.TwoHit(pair.q_off, pair.s_off, dropoff, cutoff, INT32_MIN);
                else
                    rules.OneHit(pair.q_off, pair.s_off, dropoff, cutoff);
            }
        }
    }
    s_FinishSubject(ewp, subject->length, ungapped_stats, hits_total, rules.extended,
                    rules.saved, init_hitlist);
    return status;
}

int16_t TovinRPSWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo*, const LookupTableWrap* lookup_wrap,
                           int32_t** matrix, const TovinInitialWordParameters* word_params,
                           Tovin_ExtendWord* ewp, TovinOffsetPair*, int32_t,
                           TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats)
{
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(lookup_wrap->table);
    if (matrix == lut->score_rows && lut->narrow_rows)
        return s_RPSFindWords(
            SStridedPssmScore<int16_t>{lut->narrow_rows, lut->alphabet_letters, subject->sequence},
            subject, query, lookup_wrap, word_params, ewp, init_hitlist, ungapped_stats);
    if (matrix == lut->score_rows)
        return s_RPSFindWords(
            SStridedPssmScore<int32_t>{matrix[0], lut->alphabet_letters, subject->sequence}, subject, query,
            lookup_wrap, word_params, ewp, init_hitlist, ungapped_stats);
    return s_RPSFindWords(SPssmScore{matrix, subject->sequence}, subject, query, lookup_wrap,
                          word_params, ewp, init_hitlist, ungapped_stats);
}

// A batch ring entry: the position of the diagonal's last hit, its subject
// offset plus the window, shifted up one bit over the flag of an extension
// that reached that far; a flagged entry keeps the position without the
// window, so that one test of the distance serves both kinds.  A cleared
// entry (0) lies a window behind every hit, as an entry of an earlier
// subject would.  The rules are TwoHit's.
enum { kRingFlag = 1 };
/// Subject length plus window below which an entry fits 16 bits.
enum { kNarrowRingReach = 1 << 15 };
static_assert(sizeof(DiagStruct) == sizeof(int32_t), "the rings' room holds entries of 32 bits");

// The batch's two-hit extension; only the one over 16-bit rows takes a
// word length known to the caller.
template <int kWord, class TScore>
__attribute__((always_inline)) static inline SExtension s_ExtendBatchHit(
    const TScore& score_of, int32_t q_length, int32_t s_length, int32_t q, int32_t s,
    int32_t s_left, int32_t word_length, int32_t dropoff)
{
    return s_AaExtendTwoHit(score_of, q_length, s_length, q, s, s_left, word_length, dropoff);
}

// Whether the batch's known word may skip the extension's own tests.
template <class TScore>
static bool s_WordMayBeKnown(const TScore&, int32_t)
{
    return true;
}

static bool s_WordMayBeKnown(const SStridedPssmScore<int16_t, false>& score_of, int32_t dropoff)
{
    return dropoff > 0 && score_of.columns;
}

template <int kWord>
__attribute__((always_inline)) static inline SExtension s_ExtendBatchHit(
    const SStridedPssmScore<int16_t, false>& score_of, int32_t q_length, int32_t s_length,
    int32_t q, int32_t s, int32_t s_left, int32_t word_length, int32_t dropoff)
{
    return s_AaExtendTwoHit<kWord>(score_of, q_length, s_length, q, s, s_left, word_length,
                                   dropoff);
}

// Extends the hit at (q, s) whose diagonal's entry is `entry`; returns the
// entry's new value.  Inlined into the bucket's loop, whose ring runs keep
// their own registers: the call's frame and spills cost at every extension.
// A `kWord` other than 0 is the rules' word length, known where the
// bucket's run is chosen.
template <int kWord, class TScore>
__attribute__((always_inline)) static inline int32_t s_BatchExtend(SHitRules<TScore>& r, const TScore& score_of,
                             int32_t q, int32_t s, int32_t entry, int32_t dropoff, int32_t cutoff)
{
    const int32_t w = kWord ? kWord : r.word_length;
    const int32_t last = (entry >> 1) - r.window;
    const SExtension ext = s_ExtendBatchHit<kWord>(score_of, r.q_length, r.s_length, q, s,
                                                   last + w, w, dropoff);
    ++r.extended;
    // Made before the seed is saved: after it, the paths of the two walks
    // had met, and the flag between them went through memory.
    const int32_t next = ext.right_extended ? ((ext.s_end - w + 1) << 1) | kRingFlag
                                            : (s + r.window) << 1;
    r.Save(ext, q, s, cutoff);
    return next;
}

// Hits `from` on of a bucket's `used` through a subject's ring, up to the
// first that is extended: its index, or `used`.  A hit is extended when its
// diagonal's last hit lies from a word to a window behind it and no
// extension reached it; otherwise its entry moves to it when the last hit
// lies a window behind (or, after an extension, when the extension ends
// before it), and stays as it is else.  That choice is made without jumps,
// and the loop leaves for the few extensions, so it keeps its values in
// registers.
//
// Both tests read twice the distance, (s + window) * 2 - entry: even for a
// plain entry, odd (one less) for a flagged one.  Less twice the word, and
// rotated right by one bit, it is below the span only when even and in
// range, so one test serves both kinds; and twice the window less one
// splits both kinds where distance >= window does.
template <class TEntry>
__attribute__((noinline)) static int32_t s_RingRunToExtension(TEntry* ring, int32_t mask,
                                                              const uint32_t* hits,
                                                              int32_t from, int32_t used,
                                                              int32_t word_length,
                                                              int32_t window)
{
    const uint32_t span = window > word_length ? static_cast<uint32_t>(window - word_length) : 0;
    const uint32_t ring_mask = static_cast<uint32_t>(mask);
    const int32_t restart_from = 2 * window - 1;
    int32_t i = from;
    for (; i < used; ++i) {
        const uint32_t h = hits[i];
        TEntry& e = ring[h & ring_mask];
        const int32_t entry = e;
        const int32_t at2 = (static_cast<int32_t>(h >> 16) + window) * 2;
        const int32_t distance2 = at2 - entry;
        const uint32_t t = static_cast<uint32_t>(distance2 - 2 * word_length);
        if (__builtin_expect(((t >> 1) | (t << 31)) < span, 0))
            break;
        e = static_cast<TEntry>(distance2 >= restart_from ? at2 : entry);
    }
    return i;
}

int32_t s_RingRunNarrowPlain(uint16_t* ring, int32_t mask, const uint32_t* hits, int32_t from,
                             int32_t used, int32_t word_length, int32_t window)
{
    return s_RingRunToExtension(ring, mask, hits, from, used, word_length, window);
}

#if defined(__x86_64__)
// Read once at start, so that the loops read a plain flag.
static const bool s_HasBmi2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") != 0;
}();
#endif

// The loop above is bound by its instructions, about three a cycle here;
// compilers give it some twenty a hit.  This one reads the hit's halves
// with one load each, builds twice the position less twice the word in one
// lea and keeps the entry's index for the store, four hits a turn: twelve
// (thirteen for other words than three).  With t = that less the entry
// (twice the distance less twice the word), the
// extension test is the rotated t below the span, and the restart test
// t >= 2 * window - 1 - 2 * word_length.  Inlined into the bucket's loop:
// its registers are its own, and the call at every extension took time.
//
// Its constants are made once for a bucket's hits (SRingRules): made at
// every run, they were made again after every extension.
struct SRingRules {
    int32_t  word_length;
    int32_t  window;
    uint32_t span;
    int64_t  lift;
    int32_t  restart;
    int32_t  word2;
    SRingRules(int32_t word, int32_t window_size)
        : word_length(word),
          window(window_size),
          span(window_size > word ? static_cast<uint32_t>(window_size - word) : 0),
          lift(2 * int64_t(window_size) - 2 * int64_t(word)),
          restart(2 * window_size - 1 - 2 * word),
          word2(2 * word)
    {
    }
};

/// Where a ring run stopped, as it had the hit (see s_NarrowRingRun).
struct SRingStop {
    uint32_t index;
    uint32_t entry;
    uint32_t lifted;
};

// The run's forms: any ring, or the batch's whole ring of 2^16 entries
// with BMI2 and a word of three, chosen once for a bucket's hits instead of
// after every extension; the last also over hits whose high half holds
// twice the position plus the rules' `lift` (kRingLifted3), which the
// range scan writes for it: one instruction less a hit.
enum ERingForm { kRingAny, kRingWhole3, kRingLifted3 };

//
// The hits from `p` up to `end`; `quad_end` is end - 3, or the first hit
// where there are fewer than four: from it on, the hits go one by one;
// `oct_end` is end - 7, or the first hit where there are fewer than eight,
// which go four at a time while four are left.  It
// returns the first hit extended, or `end`.  Pointers in and out, made once
// for a bucket: the indices cost their conversions at every extension.
// With `stop`, that hit's entry index, entry and twice its position plus
// the lift, as the run had them: the extension reads them instead of the
// hit and the entry again.
template <int kForm = kRingAny>
__attribute__((always_inline)) static inline const uint32_t* s_NarrowRingRun(
    uint16_t* ring, int32_t mask, const uint32_t* p, const uint32_t* const end,
    const uint32_t* const quad_end, const uint32_t* const oct_end, const SRingRules& rules,
    SRingStop* stop = nullptr)
{
#if defined(__x86_64__)
    const uint32_t span = rules.span;
    const int64_t lift = rules.lift;
    const int32_t restart = rules.restart;
    const int32_t word2 = rules.word2;
    const int32_t word_length = rules.word_length;
    uint64_t index, at, entry, rotated;
    // Eight hits a turn while eight are left, four while four are, then
    // one by one: the turn's own test costs less a hit.  A ring
    // of 2^16 entries takes the diagonal's low half as its index, and with
    // BMI2 the rotation is one instruction that leaves t as it is.  t takes
    // the place of the position, which is t plus the entry: the new entry,
    // the position plus twice the word, is one lea where the word is known
    // (NEXT).
#define VORN_RING_HIT(OFFSET, OUT, MASK, LIFT, ROTATE, NEXT)            \
            "movzwl " OFFSET "(%[p]), %k[index]\n\t"                    \
            "movzwl " OFFSET "+2(%[p]), %k[at]\n\t"                     \
            MASK                                                        \
            LIFT                                                        \
            "movzwl (%[ring], %[index], 2), %k[entry]\n\t"              \
            "subl %k[entry], %k[at]\n\t"                                \
            ROTATE                                                      \
            "cmpl %[span], %k[rotated]\n\t"                             \
            "jb " OUT "\n\t"                                            \
            NEXT                                                        \
            "cmpl %[restart], %k[at]\n\t"                               \
            "cmovll %k[entry], %k[rotated]\n\t"                         \
            "movw %w[rotated], (%[ring], %[index], 2)\n\t"
#define VORN_RING_RUN(MASK, LIFT, ROTATE, NEXT, INPUTS)                                             \
    __asm__("cmpq %[oct_end], %[p]\n\t"                                                      \
            "jae 8f\n"                                                                       \
            "1:\n\t"                                                                         \
            VORN_RING_HIT("0", "3f", MASK, LIFT, ROTATE, NEXT)                                   \
            VORN_RING_HIT("4", "5f", MASK, LIFT, ROTATE, NEXT)                                   \
            VORN_RING_HIT("8", "6f", MASK, LIFT, ROTATE, NEXT)                                   \
            VORN_RING_HIT("12", "7f", MASK, LIFT, ROTATE, NEXT)                                  \
            VORN_RING_HIT("16", "9f", MASK, LIFT, ROTATE, NEXT)                                  \
            VORN_RING_HIT("20", "10f", MASK, LIFT, ROTATE, NEXT)                                 \
            VORN_RING_HIT("24", "11f", MASK, LIFT, ROTATE, NEXT)                                 \
            VORN_RING_HIT("28", "12f", MASK, LIFT, ROTATE, NEXT)                                 \
            "addq $32, %[p]\n\t"                                                             \
            "cmpq %[oct_end], %[p]\n\t"                                                      \
            "jb 1b\n"                                                                        \
            "8:\n\t"                                                                         \
            "cmpq %[quad_end], %[p]\n\t"                                                     \
            "jae 4f\n\t"                                                                     \
            VORN_RING_HIT("0", "3f", MASK, LIFT, ROTATE, NEXT)                                   \
            VORN_RING_HIT("4", "5f", MASK, LIFT, ROTATE, NEXT)                                   \
            VORN_RING_HIT("8", "6f", MASK, LIFT, ROTATE, NEXT)                                   \
            VORN_RING_HIT("12", "7f", MASK, LIFT, ROTATE, NEXT)                                  \
            "addq $16, %[p]\n"                                                               \
            "4:\n\t"                                                                         \
            "cmpq %[end], %[p]\n\t"                                                          \
            "je 3f\n\t"                                                                      \
            VORN_RING_HIT("0", "3f", MASK, LIFT, ROTATE, NEXT)                                   \
            "addq $4, %[p]\n\t"                                                              \
            "jmp 4b\n"                                                                       \
            "5:\n\t"                                                                         \
            "addq $4, %[p]\n\t"                                                              \
            "jmp 3f\n"                                                                       \
            "6:\n\t"                                                                         \
            "addq $8, %[p]\n\t"                                                              \
            "jmp 3f\n"                                                                       \
            "7:\n\t"                                                                         \
            "addq $12, %[p]\n\t"                                                             \
            "jmp 3f\n"                                                                       \
            "9:\n\t"                                                                         \
            "addq $16, %[p]\n\t"                                                             \
            "jmp 3f\n"                                                                       \
            "10:\n\t"                                                                        \
            "addq $20, %[p]\n\t"                                                             \
            "jmp 3f\n"                                                                       \
            "11:\n\t"                                                                        \
            "addq $24, %[p]\n\t"                                                             \
            "jmp 3f\n"                                                                       \
            "12:\n\t"                                                                        \
            "addq $28, %[p]\n"                                                               \
            "3:"                                                                             \
            : [p] "+r"(p), [index] "=&r"(index), [at] "=&r"(at), [entry] "=&r"(entry),       \
              [rotated] "=&r"(rotated)                                                         \
            : [end] "rm"(end), [quad_end] "rm"(quad_end), [oct_end] "rm"(oct_end),          \
              [ring] "r"(ring), [span] "rm"(span), [restart] "rm"(restart) INPUTS             \
            : "cc", "memory")
// Each form's own inputs besides: an unused input took a register all the
// same, loaded again after every extension.
#define VORN_RING_IN_ALL , [mask] "r"(mask), [lift] "r"(lift), [word2] "rm"(word2)
#define VORN_RING_IN_LIFT , [lift] "r"(lift)
#define VORN_RING_IN_LIFT_WORD2 , [lift] "r"(lift), [word2] "rm"(word2)
#define VORN_RING_MASK "andl %[mask], %k[index]\n\t"
#define VORN_RING_RORX "rorxl $1, %k[at], %k[rotated]\n\t"
#define VORN_RING_ROR "movl %k[at], %k[rotated]\n\trorl $1, %k[rotated]\n\t"
#define VORN_RING_NEXT "leal (%[at], %[entry]), %k[rotated]\n\taddl %[word2], %k[rotated]\n\t"
#define VORN_RING_NEXT3 "leal 6(%[at], %[entry]), %k[rotated]\n\t"
#define VORN_RING_LIFT "leal (%[lift], %[at], 2), %k[at]\n\t"
    // The batch's whole rings with BMI2 and the search's word of three are
    // the runs that matter; the others take the general forms.
    if (kForm == kRingLifted3)
        VORN_RING_RUN("", "", VORN_RING_RORX, VORN_RING_NEXT3, );
    else if (kForm == kRingWhole3 || (mask == 0xFFFF && s_HasBmi2 && word_length == 3))
        VORN_RING_RUN("", VORN_RING_LIFT, VORN_RING_RORX, VORN_RING_NEXT3, VORN_RING_IN_LIFT);
    else if (mask == 0xFFFF && s_HasBmi2)
        VORN_RING_RUN("", VORN_RING_LIFT, VORN_RING_RORX, VORN_RING_NEXT, VORN_RING_IN_LIFT_WORD2);
    else if (mask == 0xFFFF)
        VORN_RING_RUN("", VORN_RING_LIFT, VORN_RING_ROR, VORN_RING_NEXT, VORN_RING_IN_LIFT_WORD2);
    else if (s_HasBmi2)
        VORN_RING_RUN(VORN_RING_MASK, VORN_RING_LIFT, VORN_RING_RORX, VORN_RING_NEXT, VORN_RING_IN_ALL);
    else
        VORN_RING_RUN(VORN_RING_MASK, VORN_RING_LIFT, VORN_RING_ROR, VORN_RING_NEXT, VORN_RING_IN_ALL);
#undef VORN_RING_LIFT
#undef VORN_RING_MASK
#undef VORN_RING_RORX
#undef VORN_RING_ROR
#undef VORN_RING_NEXT
#undef VORN_RING_NEXT3
#undef VORN_RING_RUN
#undef VORN_RING_IN_ALL
#undef VORN_RING_IN_LIFT
#undef VORN_RING_IN_LIFT_WORD2
#undef VORN_RING_HIT
    if (stop) {
        stop->index = static_cast<uint32_t>(index);
        stop->entry = static_cast<uint32_t>(entry);
        stop->lifted = static_cast<uint32_t>(at + entry);
    }
    return p;
#else
    const uint32_t* const at = p + s_RingRunToExtension(ring, mask, p, 0,
                                                        static_cast<int32_t>(end - p),
                                                        rules.word_length, rules.window);
    if (stop && at != end) {
        stop->index = *at & static_cast<uint32_t>(mask);
        stop->entry = ring[stop->index];
        stop->lifted = 2 * (*at >> 16) + static_cast<uint32_t>(rules.lift);
    }
    return at;
#endif
}

// The run over hits `from` .. `used` - 1 of `hits`, by index.
template <int kForm = kRingAny>
static int32_t s_NarrowRingRunAt(uint16_t* ring, int32_t mask, const uint32_t* hits,
                                 int32_t from, int32_t used, const SRingRules& rules)
{
    const uint32_t* const end = hits + used;
    return static_cast<int32_t>(
        s_NarrowRingRun<kForm>(ring, mask, hits + std::min(from, used), end,
                               used >= 4 ? end - 3 : hits, used >= 8 ? end - 7 : hits, rules)
        - hits);
}

int32_t s_RingRunNarrow(uint16_t* ring, int32_t mask, const uint32_t* hits, int32_t from,
                        int32_t used, int32_t word_length, int32_t window)
{
    return s_NarrowRingRunAt(ring, mask, hits, from, used, SRingRules(word_length, window));
}

int32_t s_RingRunLifted(uint16_t* ring, const uint32_t* hits, int32_t from, int32_t used,
                        int32_t window)
{
    const SRingRules rules(3, window);
#if defined(__x86_64__)
    if (s_HasBmi2 && window >= 3)
        return s_NarrowRingRunAt<kRingLifted3>(ring, 0xFFFF, hits, from, used, rules);
#endif
    std::vector<uint32_t> plain(hits, hits + used);
    for (uint32_t& h : plain)
        h = (((h >> 16) - static_cast<uint32_t>(rules.lift)) >> 1) << 16 | (h & 0xFFFF);
    return s_NarrowRingRunAt(ring, 0xFFFF, plain.data(), from, used, rules);
}

// The finder's loop for each kind of entry.
template <int kForm>
__attribute__((always_inline)) static inline const uint32_t* s_RingRun(
    uint16_t* ring, int32_t mask, const uint32_t* p, const uint32_t* end,
    const uint32_t* quad_end, const uint32_t* oct_end, const SRingRules& rules, SRingStop* stop)
{
    return s_NarrowRingRun<kForm>(ring, mask, p, end, quad_end, oct_end, rules, stop);
}

template <int kForm>
static const uint32_t* s_RingRun(int32_t* ring, int32_t mask, const uint32_t* p,
                                 const uint32_t* end, const uint32_t*, const uint32_t*,
                                 const SRingRules& rules, SRingStop*)
{
    return p + s_RingRunToExtension(ring, mask, p, 0, static_cast<int32_t>(end - p),
                                    rules.word_length, rules.window);
}

/// Rows still to be asked for, a cache line at a time.
struct SRowsAhead {
    enum { kLine = 64, kLinesPerExtension = 6 };
    const char* next = nullptr;
    const char* end = nullptr;
    void Some()
    {
        // Most calls have all their lines left: asked for without a test each.
        if (end - next >= kLine * kLinesPerExtension) {
#pragma GCC unroll 8
            for (int k = 0; k < kLinesPerExtension; ++k)
                __builtin_prefetch(next + k * kLine);
            next += kLine * kLinesPerExtension;
            return;
        }
        for (; next < end; next += kLine)
            __builtin_prefetch(next);
    }
    void Rest()
    {
        // As many lines at a time as an extension asks for, then the rest.
        for (; end - next >= kLine * kLinesPerExtension; next += kLine * kLinesPerExtension) {
#pragma GCC unroll 8
            for (int k = 0; k < kLinesPerExtension; ++k)
                __builtin_prefetch(next + k * kLine);
        }
        for (; next < end; next += kLine)
            __builtin_prefetch(next);
    }
};

#ifdef VORN_LIFTED_BLOCK
// The lifted extension's constants for bucket b; only 16-bit rows take it.
template <class TScore>
static SLiftedRules s_LiftedRulesOf(const TScore&, int64_t, int32_t, int32_t)
{
    return SLiftedRules{};
}

static SLiftedRules s_LiftedRulesOf(const SStridedPssmScore<int16_t, false>& score_of,
                                    int64_t lift, int32_t b, int32_t dropoff)
{
    return SLiftedRules{lift,           int64_t(b) * kRPSBucketSize, int64_t(score_of.stride) * 2,
                        score_of.rows, score_of.columns,            -int64_t(dropoff)};
}
#endif

#ifdef VORN_LIFTED_BLOCK
// s_BatchExtend for a lifted run's hit over 16-bit rows, the caller
// vouching for a positive drop-off and the columns: most extensions end at
// the left walk without a seed, and that path reads nothing else.
__attribute__((always_inline)) static inline int32_t s_LiftedExtend(
    SHitRules<SStridedPssmScore<int16_t, false>>& r,
    const SStridedPssmScore<int16_t, false>& score_of, const SRingStop& stop,
    const SLiftedRules& k, int32_t dropoff, int32_t cutoff)
{
    // The run's lifted position less the (even) entry is its t, twice
    // s - s_left; the restarted entry, (s + window) * 2, is the lifted
    // position plus six, the lift being twice the window less six.
    bool short_of;
    const SLiftedLeft w =
        s_LiftedLeft(stop.index, stop.lifted, (stop.lifted - stop.entry) >> 1, k, &short_of);
    ++r.extended;
    if (__builtin_expect(short_of, 1)) {
        const int32_t score = std::max(w.left, 0);
        if (__builtin_expect(score >= cutoff, 0)) {
            const int32_t s = static_cast<int32_t>(w.s), q = static_cast<int32_t>(w.q);
            const int32_t f = static_cast<int32_t>(w.f);
            const int32_t length = static_cast<int32_t>(std::min(q, s) + f + 1 - w.best_k);
            if (TovinSaveInitHsp(r.init_hitlist, q + f - length, s + f - length, q, s, length,
                                 score))
                ++r.saved;
        }
        return static_cast<int32_t>(stop.lifted) + 6;
    }
    const int32_t s = static_cast<int32_t>(w.s), q = static_cast<int32_t>(w.q);
    const int32_t f = static_cast<int32_t>(w.f);
    const int32_t left_length = static_cast<int32_t>(std::min(q, s) + f + 1 - w.best_k);
    SExtension ext;
    ext.q_start = q + f - left_length;
    ext.s_start = s + f - left_length;
    const int32_t n = std::min(r.q_length - (q + f), r.s_length - (s + f));
    int32_t right_length;
    ext.score = s_NarrowRight(score_of.columns + (w.s + w.f), w.base, s + f, n, dropoff,
                              w.left, &right_length, &ext.s_end);
    ext.length = left_length + right_length;
    ext.right_extended = true;
    const int32_t next = ((ext.s_end - 3 + 1) << 1) | kRingFlag;
    r.Save(ext, q, s, cutoff);
    return next;
}
#endif

// One subject's hits of bucket `b` through its ring; `ahead`'s rows are
// asked for a few lines after each extension, the rest after the last hit,
// so that the requests do not queue up behind one another.
template <int kForm, class TEntry, class TScore>
static void s_BatchBucketHits(SHitRules<TScore>& rules_in, TEntry* ring, int32_t mask,
                              const uint32_t* hits, int32_t used, int32_t b, int32_t dropoff,
                              int32_t cutoff, SRowsAhead* ahead)
{
    // Copies of the rules, the score and the rows still to be asked for,
    // kept in registers or the frame: through the references their fields
    // were loaded again after every extension, and each line asked for was
    // stored back.
    SHitRules<TScore> r = rules_in;
    const TScore score_of = r.score_of;
    const SRingRules rules(r.word_length, r.window);
    const uint32_t* const end = hits + used;
    // From them on fewer than four, or eight, hits are left.
    const uint32_t* const quad_end = used >= 4 ? end - 3 : hits;
    const uint32_t* const oct_end = used >= 8 ? end - 7 : hits;
    SRowsAhead rows_ahead = *ahead;
#ifdef VORN_LIFTED_BLOCK
    const SLiftedRules lifted_rules = s_LiftedRulesOf(score_of, rules.lift, b, dropoff);
#endif
    for (const uint32_t* p = hits;; ++p) {
        SRingStop stop;
        p = s_RingRun<kForm>(ring, mask, p, end, quad_end, oct_end, rules,
                             kForm == kRingLifted3 ? &stop : nullptr);
        if (p == end) {
            rows_ahead.Rest();
            *ahead = rows_ahead;
            rules_in.extended = r.extended;
            rules_in.saved = r.saved;
            return;
        }
#ifdef VORN_LIFTED_BLOCK
        if constexpr (kForm == kRingLifted3
                      && std::is_same<TScore, SStridedPssmScore<int16_t, false>>::value) {
            ring[stop.index] = static_cast<TEntry>(s_LiftedExtend(
                r, score_of, stop, lifted_rules, dropoff, cutoff));
            rows_ahead.Some();
            continue;
        }
#endif
        // The whole ring's forms index it by the low half as it is; the
        // range scan's form has the hit's fields from the run.
        uint32_t low, index;
        int32_t s, entry;
        if (kForm != kRingLifted3) {
            const uint32_t h = *p;
            s = static_cast<int32_t>(h >> 16);
            low = h & 0xFFFF;
            index = kForm == kRingAny ? h & mask : low;
            entry = ring[index];
        } else {
            s = (static_cast<int32_t>(stop.lifted) - static_cast<int32_t>(rules.lift)) >> 1;
            low = index = stop.index;
            entry = static_cast<int32_t>(stop.entry);
        }
        const int32_t q_base = b * kRPSBucketSize;
        const int32_t q = q_base + ((s + static_cast<int32_t>(low) - q_base) & 0xFFFF);
        ring[index] = static_cast<TEntry>(
            s_BatchExtend<kForm == kRingAny ? 0 : 3>(r, score_of, q, s, entry, dropoff, cutoff));
        rows_ahead.Some();
    }
}

// Several subjects at once: each is scanned into buckets of its own, then
// the buckets are walked in order and every subject's hits of a bucket go
// through its own ring, so the bucket's rows come from memory once for the
// batch and stay in cache while each subject's extensions read them.  Each
// subject meets its hits in the order a search of it alone would, with the
// diagonal offset it would have had, and saves the same seeds.  A subject
// that the ring does not take (see s_RPSFindWords) is searched alone in its
// turn; it reads the diagonal table, which the ring subjects leave as it is.
// With the table's cut hits, the subjects are scanned one range of buckets
// at a time, just before the range is walked, into the same few buckets:
// the hits are then written and read in cache instead of memory.
template <class TMakeScore>
static int16_t s_RPSBatchFindWords(const TMakeScore& make_score,
                                   const TOVIN_SequenceBlk* const* subjects, int32_t count,
                                   const TOVIN_SequenceBlk* query,
                                   const LookupTableWrap* lookup_wrap,
                                   const TovinInitialWordParameters* word_params,
                                   Tovin_ExtendWord* ewp, TovinInitHitList* const* init_hitlists,
                                   TovinUngappedStats* ungapped_stats)
{
    using TScore = decltype(make_score(subjects[0]));
    RPSLookupTable* const lut = static_cast<RPSLookupTable*>(lookup_wrap->table);
    if (count > kRPSBatchSize)
        return 1;
    if (RPSLookupTableBatchReady(lut))
        return kTovinStatusOutOfMemory;
    const int32_t word_length = lut->word_size;

    struct SMember {
        int32_t ring_size;
        int32_t dropoff;
        int32_t cutoff;
        int32_t hits;
        bool    narrow;
        bool    lifted;  // its range scans write the hits kRingLifted3 reads
        const TOVIN_SequenceBlk* subject;
    };
    const bool ranged = lut->range_hits != nullptr;
#if defined(__x86_64__)
    const bool whole3 = s_HasBmi2 && word_length == 3;
#else
    const bool whole3 = false;
#endif
    SMember members[kRPSBatchSize];
    TScore scores[kRPSBatchSize];
    std::vector<SHitRules<TScore>> rules;  // one small block per batch
    rules.reserve(count);
    // The rings hold this finder's own entries (see kRingFlag).
    char* ring = reinterpret_cast<char*>(lut->batch_rings);
    void* rings[kRPSBatchSize];
    for (int32_t j = 0; j < count; ++j) {
        const TOVIN_SequenceBlk* subject = subjects[j];
        const int32_t ring_size = s_RingSize(subject, query, ewp);
        // A window past the ring's size would overflow its entries.
        const bool ring_fits = ring_size > 0 && ewp->diagonals->window_size <= kRPSRingSize;
        const int32_t slot = static_cast<int32_t>(rules.size());
        RPSPackedBucket* buckets = lut->batch_buckets + slot * lut->bucket_count;
        int32_t found = 0;
        bool whole = true;
        // Scanned range by range, a subject's hits never fill the buckets,
        // however many, and the range scans count them: each diagonal meets
        // its hits in the order the capped scans of a search alone give, and
        // the seeds are sorted by their own fields.
        if (ring_fits && !ranged) {
            // The scan clears the buckets; a subject of no word leaves them so.
            int32_t offset = 0;
            found = TovinRPSScanSubjectPacked(lut, buckets, subject, &offset);
            if (found < 0)
                return kTovinStatusOutOfMemory;
            whole = offset > subject->length - word_length;
        }
        if (!ring_fits || !whole) {
            const int16_t status =
                s_RPSFindWords(make_score(subject).Asking(), subject, query, lookup_wrap,
                               word_params, ewp, init_hitlists[j], ungapped_stats);
            if (status)
                return status;
            continue;
        }
        const TovinUngappedCutoffs& cutoffs =
            word_params->cutoffs[s_RPSContext(subject, word_params)];
        // Entries of 16 bits, where they hold the subject's positions, take
        // half the cache.
        const bool narrow = subject->length + ewp->diagonals->window_size < kNarrowRingReach;
        // A ring of 16-bit entries spans every 16-bit diagonal, within the
        // room of one of 32-bit entries: the hits' low halves index it as
        // they are.
        const int32_t size = narrow ? int32_t(kRPSRingSize) : ring_size;
        scores[slot] = make_score(subject);
        // Twice a position plus the lift stays below twice the subject's
        // length plus window, within 16 bits for a narrow ring; a window of
        // at least the word keeps the lift from going negative.
        const bool lifted = ranged && narrow && whole3
                            && ewp->diagonals->window_size >= word_length
                            && s_WordMayBeKnown(scores[slot], cutoffs.x_dropoff);
        members[slot] = SMember{size,   cutoffs.x_dropoff, cutoffs.cutoff_score, found,
                                narrow, lifted,            subject};
        rules.push_back(s_Rules(scores[slot], ewp, word_length, query->length, subject->length,
                                init_hitlists[j]));
        rules.back().mask = size - 1;
        rings[slot] = ring;
        if (narrow) {
            s_ClearRingStart(reinterpret_cast<uint16_t*>(ring), size, subject->length);
            ring += size * sizeof(uint16_t);
        } else {
            s_ClearRingStart(reinterpret_cast<int32_t*>(ring), size, subject->length);
            ring += size * sizeof(int32_t);
        }
        // The offset moves on as after a search of this subject alone.
        Tovin_ExtendWordExit(ewp, subject->length);
    }
    lut->ring_mask = 0;

    const int32_t ring_count = static_cast<int32_t>(rules.size());
    const int32_t lift = 2 * ewp->diagonals->window_size - 2 * word_length;
    const int32_t per_range = ranged ? 1 << (kRPSRangeBits - kRPSBucketBits) : lut->bucket_count;
    for (int32_t b0 = 0; b0 < lut->bucket_count; b0 += per_range) {
        for (int32_t m = 0; ranged && m < ring_count; ++m) {
            const int32_t found = TovinRPSScanSubjectRange(
                lut, lut->batch_buckets + m * lut->bucket_count, members[m].subject,
                b0 / per_range, m + 1 < ring_count ? members[m + 1].subject : nullptr,
                members[m].lifted ? lift : -1);
            if (found < 0)
                return kTovinStatusOutOfMemory;
            members[m].hits += found;
        }
        const int32_t b_end = std::min(lut->bucket_count, b0 + per_range);
        for (int32_t b = b0; b < b_end; ++b) {
            for (int32_t m = 0; m < ring_count; ++m) {
                // A local copy: the rules in the vector would be read again
                // after every store to the ring, which might alias them.
                SHitRules<TScore> r = rules[m];
                const RPSPackedBucket& bucket =
                    lut->batch_buckets[m * lut->bucket_count + (ranged ? b - b0 : b)];
                // The next bucket's rows, a share for each subject: the
                // extensions' rows, spread over the whole bucket, came from
                // memory at the first subject that read them.
                SRowsAhead ahead;
                const int32_t next_q = (b + 1) * kRPSBucketSize;
                const int32_t next_rows = std::min<int32_t>(kRPSBucketSize, query->length - next_q);
                if (next_rows > 0) {
                    const SRowBytes share =
                        scores[m].RowBytes(next_q + next_rows * m / ring_count,
                                           next_q + next_rows * (m + 1) / ring_count);
                    ahead.next = share.begin;
                    ahead.end = share.end;
                }
                const auto walk = [&](auto* own, auto form) {
                    if (b > 0)
                        s_ClearRing(own, members[m].ring_size, b);
                    s_BatchBucketHits<decltype(form)::value>(r, own, r.mask, bucket.hits,
                                                             bucket.used, b, members[m].dropoff,
                                                             members[m].cutoff, &ahead);
                };
                using SAny = std::integral_constant<int, kRingAny>;
                if (members[m].lifted)
                    walk(static_cast<uint16_t*>(rings[m]),
                         std::integral_constant<int, kRingLifted3>{});
                else if (members[m].narrow && whole3 && r.mask == 0xFFFF
                    && s_WordMayBeKnown(scores[m], members[m].dropoff))
                    walk(static_cast<uint16_t*>(rings[m]),
                         std::integral_constant<int, kRingWhole3>{});
                else if (members[m].narrow)
                    walk(static_cast<uint16_t*>(rings[m]), SAny{});
                else
                    walk(static_cast<int32_t*>(rings[m]), SAny{});
                rules[m].extended = r.extended;
                rules[m].saved = r.saved;
            }
        }
    }
    for (int32_t m = 0; m < ring_count; ++m) {
        Tovin_UngappedStatsUpdate(ungapped_stats, members[m].hits, rules[m].extended,
                                  rules[m].saved);
        Tovin_InitHitListSortByScore(rules[m].init_hitlist);
    }
    return 0;
}

int16_t TovinRPSBatchWordFinder(const TOVIN_SequenceBlk* const* subjects, int32_t count,
                                const TOVIN_SequenceBlk* query,
                                const LookupTableWrap* lookup_wrap, int32_t** matrix,
                                const TovinInitialWordParameters* word_params,
                                Tovin_ExtendWord* ewp, TovinInitHitList* const* init_hitlists,
                                TovinUngappedStats* ungapped_stats)
{
    if (count <= 0)
        return 0;
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(lookup_wrap->table);
    const int32_t stride = lut->alphabet_letters;
    if (matrix == lut->score_rows && lut->narrow_rows) {
        // The subjects' columns, made once for all their walks.
        int32_t starts[kRPSBatchSize + 1] = {0};
        for (int32_t j = 0; j < count && j < kRPSBatchSize; ++j)
            starts[j + 1] = starts[j] + std::max(subjects[j]->length, 0);
        // Written whole below: not zeroed first.
        std::unique_ptr<int32_t[]> columns(
            new int32_t[starts[std::min<int32_t>(count, kRPSBatchSize)]]);
        for (int32_t j = 0; j < count && j < kRPSBatchSize; ++j)
            s_SubjectColumns(subjects[j]->sequence, subjects[j]->length, stride,
                             columns.get() + starts[j]);
        return s_RPSBatchFindWords(
            [&](const TOVIN_SequenceBlk* s) {
                const int32_t* own = nullptr;
                for (int32_t j = 0; j < count && j < kRPSBatchSize; ++j)
                    if (subjects[j] == s)
                        own = columns.get() + starts[j];
                return SStridedPssmScore<int16_t, false>{lut->narrow_rows, stride, s->sequence,
                                                         own};
            },
            subjects, count, query, lookup_wrap, word_params, ewp, init_hitlists,
            ungapped_stats);
    }
    if (matrix == lut->score_rows)
        return s_RPSBatchFindWords(
            [&](const TOVIN_SequenceBlk* s) {
                return SStridedPssmScore<int32_t, false>{matrix[0], stride, s->sequence};
            },
            subjects, count, query, lookup_wrap, word_params, ewp, init_hitlists,
            ungapped_stats);
    return s_RPSBatchFindWords(
        [&](const TOVIN_SequenceBlk* s) { return SPssmScore{matrix, s->sequence}; }, subjects,
        count, query, lookup_wrap, word_params, ewp, init_hitlists, ungapped_stats);
}

template <class TScore>
static void s_AaFindWords(const TScore& score_of, const TOVIN_SequenceBlk* subject,
                          const TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
                          const LookupTableWrap* lookup_wrap, TovinScanSubjectType scanner,
                          int32_t word_length, const TovinInitialWordParameters* word_params,
                          Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs, int32_t max_hits,
                          TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats)
{
    const bool two_hit = ewp->diagonals->two_hit;
    auto rules =
        s_Rules(score_of, ewp, word_length, query->length, subject->length, init_hitlist);
    // A subject without range list is searched whole.
    SSeqRange whole{0, subject->length};
    TOVIN_SequenceBlk ranged = *subject;
    if (ranged.num_seq_ranges <= 0 || !ranged.seq_ranges) {
        ranged.seq_ranges = &whole;
        ranged.num_seq_ranges = 1;
    }
    // A first range too short for a word is left to the scanner, which moves
    // on to the next range; no word is read past the end of a range.
    int32_t scan_range[3] = {0, ranged.seq_ranges[0].left,
                             ranged.seq_ranges[0].right - word_length};

    int32_t hits_total = 0;
    for (bool first = true; first || scan_range[1] <= scan_range[2]; first = false) {
        const int32_t found = scanner(lookup_wrap, &ranged, offset_pairs, max_hits, scan_range);
        hits_total += found;
        for (int32_t i = 0; i < found; ++i) {
            const int32_t q = offset_pairs[i].q_off;
            const int32_t s = offset_pairs[i].s_off;
            const int32_t context = BSearchContextInfo(q, query_info);
            const TovinUngappedCutoffs& cutoffs = word_params->cutoffs[context];
            if (two_hit)
                rules.TwoHit(q, s, cutoffs.x_dropoff, cutoffs.cutoff_score,
                             query_info->context_array[context].query_offset);
            else
                rules.OneHit(q, s, cutoffs.x_dropoff, cutoffs.cutoff_score);
        }
    }
    s_FinishSubject(ewp, subject->length, ungapped_stats, hits_total, rules.extended,
                    rules.saved, init_hitlist);
}

int16_t TovinAaWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                          const TovinQueryInfo* query_info, const LookupTableWrap* lookup_wrap,
                          int32_t** matrix, const TovinInitialWordParameters* word_params,
                          Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs, int32_t max_hits,
                          TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats)
{
    if (lookup_wrap->kind == eLookupCompressedAa) {
        const TovinCompressedAaLookupTable* clut =
            static_cast<const TovinCompressedAaLookupTable*>(lookup_wrap->table);
        s_AaFindWords(SMatrixScore{matrix, query->sequence, subject->sequence}, subject, query,
                      query_info, lookup_wrap, clut->scanner, clut->word_size, word_params, ewp,
                      offset_pairs, max_hits, init_hitlist, ungapped_stats);
        return 0;
    }
    if (lookup_wrap->kind != eLookupAa)
        return kTovinStatusNotSupported;
    const TovinAaLookupTable* lut = static_cast<const TovinAaLookupTable*>(lookup_wrap->table);
    if (lut->pssm_based)
        s_AaFindWords(SPssmScore{matrix, subject->sequence}, subject, query, query_info,
                      lookup_wrap, lut->scanner, lut->word_size, word_params, ewp, offset_pairs,
                      max_hits, init_hitlist, ungapped_stats);
    else
        s_AaFindWords(SMatrixScore{matrix, query->sequence, subject->sequence}, subject, query,
                      query_info, lookup_wrap, lut->scanner, lut->word_size, word_params, ewp,
                      offset_pairs, max_hits, init_hitlist, ungapped_stats);
    return 0;
}

}  // namespace vorn
