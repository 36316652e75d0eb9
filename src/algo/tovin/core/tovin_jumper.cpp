// The read mapper's alignment: a walk along read and subject that tries a
// short list of jumps at each difference instead of dynamic programming,
// and the records such an alignment is written into.
#include "tovin_jumper_private.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {

// ---------------------------------------------------------------------------
// Preliminary edit blocks

JumperPrelimEditBlock* s_JumperPrelimEditBlockNew(int32_t capacity)
{
    JumperPrelimEditBlock* b =
        static_cast<JumperPrelimEditBlock*>(calloc(1, sizeof(JumperPrelimEditBlock)));
    if (!b)
        return nullptr;
    // Calloc of zero elements may return null, which the check below would take for lack of
    // memory.
    capacity = std::max(capacity, 1);
    b->ops = static_cast<JumperOpType*>(calloc(capacity, sizeof(JumperOpType)));
    if (!b->ops) {
        free(b);
        return nullptr;
    }
    b->capacity = capacity;
    return b;
}

// Accepts null, so JumperGapAlignFree can clean up a workspace that was only partly allocated.
JumperPrelimEditBlock* s_JumperPrelimEditBlockFree(JumperPrelimEditBlock* block)
{
    if (block) {
        free(block->ops);
        free(block);
    }
    return nullptr;
}

static bool s_BlockGrow(JumperPrelimEditBlock* b)
{
    // Capacity 1 goes to 8 and 8 goes to 16. If realloc fails, ops and capacity are untouched and
    // the entries written so far survive.
    const int32_t capacity = std::max(2 * b->capacity, 8);
    void* grown = realloc(b->ops, capacity * sizeof(JumperOpType));
    if (!grown)
        return false;
    b->ops = static_cast<JumperOpType*>(grown);
    b->capacity = capacity;
    return true;
}

/// Appends without merging, as the extensions write their blocks.
static inline bool s_BlockPush(JumperPrelimEditBlock* b, JumperOpType op)
{
    // Room is made before the write, so on failure the block is left as it was.
    if (b->num_ops >= b->capacity && !s_BlockGrow(b))
        return false;
    b->ops[b->num_ops++] = op;
    return true;
}

/// Appends a match run, split where it would overflow 16 bits.
static inline bool s_BlockPushMatches(JumperPrelimEditBlock* b, int32_t run)
{
    while (run > 0) {
        // 70000 matches are written as 32767, 32767 and 4466. A run of 0 writes nothing, because
        // readers take just positive entries for matches.
        const int32_t piece = std::min(run, 32767);
        if (!s_BlockPush(b, static_cast<JumperOpType>(piece)))
            return false;
        run -= piece;
    }
    return true;
}

// Unlike s_BlockPush this joins a match run to the one before it: 3 after 4 leaves a single 7.
// Runs whose sum would pass 32767 stay apart, so readers must expect neighbouring match entries.
// Returns -1 for a null block or failed growth.
int JumperPrelimEditBlockAdd(JumperPrelimEditBlock* block, JumperOpType op)
{
    if (!block)
        return -1;
    if (block->num_ops >= block->capacity && !s_BlockGrow(block))
        return -1;
    if (op > 0 && block->num_ops > 0 && block->ops[block->num_ops - 1] > 0
        && block->ops[block->num_ops - 1] + op <= 32767) {
        block->ops[block->num_ops - 1] += op;
        return 0;
    }
    block->ops[block->num_ops++] = op;
    return 0;
}

// Holds the rule for what an operation consumes: a match run its length in both sequences, a
// mismatch one base of both, an insertion one query base, and the remaining code, a deletion, one
// subject base.
static inline void s_OpAdvance(JumperOpType op, int32_t* q, int32_t* s)
{
    if (op > 0) {
        *q += op;
        *s += op;
    } else if (op == JUMPER_OP_MISMATCH) {
        ++*q;
        ++*s;
    } else if (op == JUMPER_OP_INSERTION) {
        ++*q;
    } else {
        ++*s;
    }
}

// Here n counts operations, not bases, and is cut at the block's length. Both positions grow,
// whatever direction the block was written in.
void s_JumperPrelimEditBlockAdvance(const JumperPrelimEditBlock* block, int32_t n,
                                    int32_t* query_pos, int32_t* subject_pos)
{
    for (int32_t i = 0; i < n && i < block->num_ops; ++i)
        s_OpAdvance(block->ops[i], query_pos, subject_pos);
}

// Costs are added, so penalties have to come in as negative numbers. With match 1, open -5 and
// extend -2, the operations 10, insertion, insertion, 5 score 10 - 7 - 2 + 5 = 6.
int32_t s_JumperPrelimEditBlockScore(const JumperOpType* ops, int32_t count, int32_t match,
                                     int32_t mismatch, int32_t gap_open, int32_t gap_extend)
{
    int32_t score = 0;
    for (int32_t i = 0; i < count; ++i) {
        const JumperOpType op = ops[i];
        if (op > 0)
            score += match * op;
        else if (op == JUMPER_OP_MISMATCH)
            score += mismatch;
        else {
            // Opening is charged whenever the previous entry is not the same gap code, so an
            // insertion next to a deletion pays twice.
            if (i == 0 || ops[i - 1] != op)
                score += gap_open;
            score += gap_extend;
        }
    }
    return score;
}

// Cuts a weakly supported end. With min_tail 3, the operations 20, mismatch, 2 end in just 2
// matches, so these and the mismatch go; both positions move by 3, num_identical falls by 2, and
// the 20 remains.
void s_JumperPrelimEditBlockTrimEnd(JumperPrelimEditBlock* block, int32_t min_tail,
                                    int32_t* query_pos, int32_t* subject_pos,
                                    int32_t* num_identical, int direction)
{
    if (min_tail == 0 || !block || block->num_ops == 0)
        return;
    // Direction 1 is for positions that grew while the block was written, so trimming takes them
    // back; other values move them forward.
    const int32_t sign = direction == 1 ? -1 : 1;
    // A long match run may be spread over several entries, so these are summed.
    auto tail = [block]() {
        int32_t t = 0;
        for (int32_t i = block->num_ops - 1; i >= 0 && block->ops[i] > 0; --i)
            t += block->ops[i];
        return t;
    };
    auto drop_last = [&]() {
        const JumperOpType op = block->ops[--block->num_ops];
        int32_t dq = 0, ds = 0;
        s_OpAdvance(op, &dq, &ds);
        *query_pos += sign * dq;
        *subject_pos += sign * ds;
        if (op > 0)
            *num_identical -= op;
    };
    // Removes the short run, then the difference before it, and looks again, since the run now at
    // the end may be short as well. The first entry is left to the check below.
    while (block->num_ops > 1 && tail() < min_tail) {
        while (block->num_ops > 1 && block->ops[block->num_ops - 1] > 0)
            drop_last();
        if (block->num_ops > 1)
            drop_last();
    }
    // A lone difference has no matches to support it and goes. A lone match run stays, however
    // short.
    if (block->num_ops == 1 && block->ops[0] <= 0)
        drop_last();
}

// ---------------------------------------------------------------------------
// The workspace

namespace {

// Spreads a packed byte of four 2-bit bases over four bytes, with the base from the high bits in
// the lowest byte. Byte 0x1B holds 0, 1, 2, 3 and becomes 0x03020100, the value s_Load4 builds
// from read bytes 0, 1, 2, 3.
constexpr std::array<uint32_t, 256> s_MakeUnpackTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i)
        t[i] = ((i >> 6) & 3) + ((i >> 4) & 3) * 256 + ((i >> 2) & 3) * 65536
            + (i & 3) * 16777216;
    return t;
}

constexpr std::array<uint32_t, 256> kUnpackTable = s_MakeUnpackTable();

/// Four read bytes as the table compares them (memory order).
inline uint32_t s_Load4(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
        | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// Both blocks start empty with the given capacity. The caller owns the workspace and releases it
// with JumperGapAlignFree.
JumperGapAlign* JumperGapAlignNew(int32_t capacity)
{
    JumperGapAlign* j = static_cast<JumperGapAlign*>(calloc(1, sizeof(JumperGapAlign)));
    if (!j)
        return nullptr;
    j->left_prelim_block = s_JumperPrelimEditBlockNew(capacity);
    j->right_prelim_block = s_JumperPrelimEditBlockNew(capacity);
    j->table = static_cast<uint32_t*>(malloc(256 * sizeof(uint32_t)));
    // Calloc nulled the fields, so a half-built workspace can be freed. The call returns null,
    // which becomes the result here.
    if (!j->left_prelim_block || !j->right_prelim_block || !j->table)
        return JumperGapAlignFree(j);
    memcpy(j->table, kUnpackTable.data(), 256 * sizeof(uint32_t));
    return j;
}

JumperGapAlign* JumperGapAlignFree(JumperGapAlign* jumper)
{
    if (jumper) {
        s_JumperPrelimEditBlockFree(jumper->left_prelim_block);
        s_JumperPrelimEditBlockFree(jumper->right_prelim_block);
        free(jumper->table);
        free(jumper);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Conversions

/// Calls fn(op) for every operation in alignment order: the left block
/// backwards, then the right block.
template <class TFn>
static void s_ForEachOp(const JumperPrelimEditBlock* left, const JumperPrelimEditBlock* right,
                        TFn fn)
{
    // The left block was written walking away from the start, so its last entry is the first
    // operation of the alignment.
    if (left)
        for (int32_t i = left->num_ops - 1; i >= 0; --i)
            fn(left->ops[i]);
    if (right)
        for (int32_t i = 0; i < right->num_ops; ++i)
            fn(right->ops[i]);
}

static inline EGapOpType s_OpKind(JumperOpType op)
{
    // Matches and mismatches both count as aligned, so a mismatch does not end a run. This needs
    // the gap codes to be the negative ones.
    if (op >= 0)
        return eGapOpAligned;
    return op == JUMPER_OP_INSERTION ? eGapOpGapInSubject : eGapOpGapInQuery;
}

// Runs over the operations twice, first to count runs for the allocation and then to fill them.
// Left 5 with right 3, mismatch, insertion, insertion, 4 gives aligned 9, gap in subject 2,
// aligned 4. Null means no operations or no memory.
GapEditScript* JumperPrelimEditBlockToGapEditScript(const JumperPrelimEditBlock* left,
                                                    const JumperPrelimEditBlock* right)
{
    const int32_t total = (left ? left->num_ops : 0) + (right ? right->num_ops : 0);
    if (total == 0)
        return nullptr;
    int32_t runs = 0;
    // No operation maps to eGapOpNone, so the first one is sure to open a run.
    EGapOpType last = eGapOpNone;
    s_ForEachOp(left, right, [&](JumperOpType op) {
        const EGapOpType k = s_OpKind(op);
        if (k != last)
            ++runs;
        last = k;
    });
    GapEditScript* script = GapEditScriptNew(runs);
    if (!script)
        return nullptr;
    int32_t r = -1;
    last = eGapOpNone;
    s_ForEachOp(left, right, [&](JumperOpType op) {
        const EGapOpType k = s_OpKind(op);
        if (k != last) {
            ++r;
            script->kinds[r] = k;
            script->lengths[r] = 0;
            last = k;
        }
        // A match entry carries its length, while a mismatch or gap entry stands for one position.
        script->lengths[r] += op > 0 ? op : 1;
    });
    return script;
}

JumperEditsBlock* JumperEditsBlockNew(int32_t capacity)
{
    JumperEditsBlock* b = static_cast<JumperEditsBlock*>(calloc(1, sizeof(JumperEditsBlock)));
    if (!b)
        return nullptr;
    // With capacity 0 edits stays null, which is valid as long as num_edits is 0.
    if (capacity > 0) {
        b->edits = static_cast<JumperEdit*>(calloc(capacity, sizeof(JumperEdit)));
        if (!b->edits) {
            free(b);
            return nullptr;
        }
    }
    return b;
}

JumperEditsBlock* JumperEditsBlockFree(JumperEditsBlock* block)
{
    if (block) {
        free(block->edits);
        free(block);
    }
    return nullptr;
}

// A deep copy sized to the edits in use. Null comes back for a null block and for lack of memory
// alike.
JumperEditsBlock* JumperEditsBlockDup(const JumperEditsBlock* block)
{
    if (!block)
        return nullptr;
    JumperEditsBlock* c = JumperEditsBlockNew(block->num_edits);
    if (!c)
        return nullptr;
    if (block->num_edits > 0)
        memcpy(c->edits, block->edits, block->num_edits * sizeof(JumperEdit));
    c->num_edits = block->num_edits;
    return c;
}

// Replays the operations from q_begin and s_begin, so it must run while the blocks and those two
// positions belong to the same alignment. The read has one base per byte, the subject is packed.
JumperEditsBlock* JumperFindEdits(const uint8_t* query, const uint8_t* subject,
                                  const TovinGapAlignStruct* gap_align)
{
    const JumperGapAlign* jm = gap_align->jumper_mem;
    const JumperPrelimEditBlock* left = jm ? jm->left_prelim_block : nullptr;
    const JumperPrelimEditBlock* right = jm ? jm->right_prelim_block : nullptr;
    // An operation writes at most one edit, so their count is a sufficient capacity.
    JumperEditsBlock* edits =
        JumperEditsBlockNew((left ? left->num_ops : 0) + (right ? right->num_ops : 0));
    if (!edits)
        return nullptr;
    int32_t q = gap_align->q_begin;
    int32_t s = gap_align->s_begin;
    s_ForEachOp(left, right, [&](JumperOpType op) {
        if (op > 0) {
            q += op;
            s += op;
            return;
        }
        JumperEdit& e = edits->edits[edits->num_edits++];
        // Taken before the read index moves. For a deletion, which consumes no read base, it is
        // the position of the base that follows.
        e.query_pos = q;
        if (op == JUMPER_OP_MISMATCH) {
            e.query_base = query[q++];
            e.subject_base = s_PackedBase(subject, s++);
        } else if (op == JUMPER_OP_INSERTION) {
            e.query_base = query[q++];
            e.subject_base = JUMPER_GAP_BASE;
        } else {
            e.query_base = JUMPER_GAP_BASE;
            e.subject_base = s_PackedBase(subject, s++);
        }
    });
    return edits;
}

// Appends b to a and takes b over: it is freed and the caller's pointer set to null. Positions are
// copied unchanged, so both blocks must already use the same coordinates. A null b leaves a as the
// result.
JumperEditsBlock* JumperEditsBlockCombine(JumperEditsBlock** block_a,
                                          JumperEditsBlock** block_b)
{
    if (!block_a || !*block_a || !block_b)
        return nullptr;
    JumperEditsBlock* a = *block_a;
    JumperEditsBlock* b = *block_b;
    if (!b)
        return a;
    if (b->num_edits > 0) {
        void* grown = realloc(a->edits, (a->num_edits + b->num_edits) * sizeof(JumperEdit));
        // Nothing has been changed at this point, so the caller still owns both blocks.
        if (!grown)
            return nullptr;
        a->edits = static_cast<JumperEdit*>(grown);
        memcpy(a->edits + a->num_edits, b->edits, b->num_edits * sizeof(JumperEdit));
        a->num_edits += b->num_edits;
    }
    *block_b = JumperEditsBlockFree(b);
    return a;
}

// Appends script b to a, then frees b and clears the caller's pointer. Joining runs meet in one:
// aligned 10 followed by aligned 5, gap 2 gives aligned 15, gap 2.
GapEditScript* GapEditScriptCombine(GapEditScript** script_a, GapEditScript** script_b)
{
    if (!script_a || !*script_a || !script_b)
        return nullptr;
    GapEditScript* a = *script_a;
    GapEditScript* b = *script_b;
    if (!b)
        return a;
    // An upper bound, since joining at the seam saves one run.
    const int32_t n = a->run_count + b->run_count;
    // The kinds and the lengths share a block (kinds first), made anew.
    EGapOpType* kinds = static_cast<EGapOpType*>(malloc(2 * size_t(n) * sizeof(int32_t)));
    if (!kinds)
        return nullptr;
    int32_t* lengths = reinterpret_cast<int32_t*>(kinds + n);
    memcpy(kinds, a->kinds, a->run_count * sizeof(EGapOpType));
    memcpy(lengths, a->lengths, a->run_count * sizeof(int32_t));
    // The old lengths go with this call, as they lie in the same block, so they must have been
    // copied before.
    free(a->kinds);
    a->kinds = kinds;
    a->lengths = lengths;
    int32_t first = 0;
    if (a->run_count > 0 && b->run_count > 0 && a->kinds[a->run_count - 1] == b->kinds[0]) {
        a->lengths[a->run_count - 1] += b->lengths[0];
        first = 1;
    }
    // The run count of a grows as entries arrive, so it is also the index of the next free place.
    for (int32_t i = first; i < b->run_count; ++i) {
        a->kinds[a->run_count] = b->kinds[i];
        a->lengths[a->run_count] = b->lengths[i];
        ++a->run_count;
    }
    *script_b = GapEditScriptDelete(b);
    return a;
}

// ---------------------------------------------------------------------------
// Gap shifting

int s_JumperShiftGaps(TovinGapAlignStruct* gap_align, const uint8_t* query,
                      const uint8_t* subject, int32_t mismatch_score, int32_t* num_identical)
{
    // Moves gaps towards the right end as far as the bases allow, working on a merged copy of both
    // blocks. A gap passes matches that hold equally well before it, and changes places with a
    // mismatch. Score, identities and end positions in gap_align follow the changes, and the
    // result goes into the right block.
    JumperGapAlign* jm = gap_align->jumper_mem;
    if (!jm)
        return -1;
    JumperPrelimEditBlock* left = jm->left_prelim_block;
    JumperPrelimEditBlock* right = jm->right_prelim_block;
    std::vector<JumperOpType> ops;
    ops.reserve(left->num_ops + right->num_ops + 1);
    // The left and right blocks meet at the start of the extension, and a match run cut there is
    // joined again unless it would pass 16 bits.
    s_ForEachOp(left, right, [&](JumperOpType op) {
        if (op > 0 && !ops.empty() && ops.back() > 0 && ops.back() + op <= 32767)
            ops.back() = static_cast<JumperOpType>(ops.back() + op);
        else
            ops.push_back(op);
    });
    // Positions of operation i, from the alignment's start.
    auto position = [&](size_t i, int32_t* q, int32_t* s) {
        *q = gap_align->q_begin;
        *s = gap_align->s_begin;
        // Recomputed from the start on each call, because the operations ahead of i change as gaps
        // move.
        for (size_t k = 0; k < i; ++k)
            s_OpAdvance(ops[k], q, s);
    };
    size_t i = 0;
    while (i < ops.size()) {
        if (ops[i] >= 0) {
            ++i;
            continue;
        }
        const JumperOpType kind = ops[i];
        // From here on the current gap is the entries i to j, and both bounds travel with it.
        size_t j = i;
        while (j + 1 < ops.size() && ops[j + 1] == kind)
            ++j;
        size_t next = j + 1;  // where the walk resumes once this gap is settled
        while (j + 1 < ops.size()) {
            const size_t k = j + 1;
            const JumperOpType op = ops[k];
            if (op == kind) {
                j = k;
                continue;
            }
            if (op < 0) {
                // Opposite gaps side by side are one mismatch.
                ops[i] = JUMPER_OP_MISMATCH;
                ops.erase(ops.begin() + k);
                gap_align->best_score -= mismatch_score;
                next = k;
                break;
            }
            // The gap's first entry and the mismatch trade codes, which moves the gap one place to
            // the right: insertion, insertion, mismatch becomes mismatch, insertion, insertion.
            if (op == JUMPER_OP_MISMATCH) {
                ops[i] = JUMPER_OP_MISMATCH;
                ops[k] = kind;
                int32_t q, s;
                // With the gap gone from this place other bases face each other, and they may be
                // equal. The mismatch then turns into a match.
                position(i, &q, &s);
                if (query[q] == s_PackedBase(subject, s)) {
                    ops[i] = 1;
                    gap_align->best_score += 1 - mismatch_score;
                    ++*num_identical;
                }
                ++i;
                j = k;
                next = j + 1;
                continue;
            }
            int32_t q, s;
            position(i, &q, &s);
            // Counts how many bases from the gap's start match without the gap. That many matches
            // can move from behind it to before it.
            int32_t l = 0;
            while (l < op && query[q + l] == s_PackedBase(subject, s + l))
                ++l;
            if (l == 0) {
                next = k + 1;
                break;
            }
            // With 5, insertion, 3 and two movable matches the result is 7, insertion, 1. The
            // number of matches stays the same, so the score does too.
            if (i > 0 && ops[i - 1] > 0 && ops[i - 1] + l <= 32767) {
                ops[i - 1] = static_cast<JumperOpType>(ops[i - 1] + l);
            } else {
                // No match run stands before the gap, or it is full, so a new entry is made and
                // the gap's bounds shift by one.
                ops.insert(ops.begin() + i, static_cast<JumperOpType>(l));
                ++i;
                ++j;
            }
            const size_t run = j + 1;
            ops[run] = static_cast<JumperOpType>(ops[run] - l);
            // The gap has passed the whole run and may go on through whatever follows. If part of
            // the run is left, the gap is settled.
            if (ops[run] == 0) {
                ops.erase(ops.begin() + run);
                next = run;
                continue;
            }
            next = run + 1;
            break;
        }
        // Moves on by at least one entry, so the walk is sure to end.
        i = std::max(next, i + 1);
    }
    // A gap shifted to the very end joins nothing and is dropped, with the end of the sequence it
    // consumed moved back.
    while (!ops.empty() && ops.back() < 0) {
        if (ops.back() == JUMPER_OP_INSERTION)
            --gap_align->q_end;
        else
            --gap_align->s_end;
        gap_align->best_score -= mismatch_score;
        ops.pop_back();
    }
    // The right block alone is now in alignment order, and s_ForEachOp would put a filled left
    // block before it. If growing fails, both blocks are left empty.
    right->num_ops = 0;
    left->num_ops = 0;
    while (right->capacity < static_cast<int32_t>(ops.size()))
        if (!s_BlockGrow(right))
            return -1;
    std::copy(ops.begin(), ops.end(), right->ops);
    right->num_ops = static_cast<int32_t>(ops.size());
    return 0;
}

// ---------------------------------------------------------------------------
// Jump tables

const JumperJump jumper_default[] = {
    {1, 1, 9, 0},   {1, 0, 10, 0},  {0, 1, 10, 0}, {2, 0, 10, 0}, {0, 2, 10, 0},
    {3, 0, 13, 0},  {0, 3, 13, 0},  {2, 2, 12, 0}, {1, 0, 10, 2}, {0, 1, 10, 2},
    {2, 0, 10, 2},  {0, 2, 10, 2},  {3, 0, 13, 2}, {0, 3, 13, 2}, {1, 1, 0, 0}};
// Asks for shorter proof than the default table: a one-base gap with 6 matches behind it, then
// with 2. The last entry, with verify length 0, is the fallback of one mismatch.
const JumperJump jumper_edge[] = {
    {1, 0, 6, 0}, {0, 1, 6, 0}, {1, 0, 2, 0}, {0, 1, 2, 0}, {1, 1, 0, 0}};
// Holds just the terminator, so a difference is taken as one mismatch and no gap is tried.
const JumperJump jumper_ungapped[] = {{1, 1, 0, 0}};

// ---------------------------------------------------------------------------
// Extension

namespace {

enum EGapKind { eNoGap, eInsGap, eDelGap };

/// A walk in one direction: index k of either sequence is k bases from the
/// starting point in the walking direction.
template <bool kRight, bool kPacked>
struct SWalk {
    const uint8_t* query;
    const uint8_t* subject;
    int32_t        q0;
    int32_t        s0;
    // Counts the starting base, so index k is inside the read for 0 up to qn - 1.
    int32_t        qn;  // bases available from the starting point
    int32_t        sn;

    uint8_t R(int32_t k) const { return query[kRight ? q0 + k : q0 - k]; }
    int32_t SPos(int32_t k) const { return kRight ? s0 + k : s0 - k; }
    uint8_t S(int32_t k) const
    {
        return kPacked ? s_PackedBase(subject, SPos(k)) : subject[SPos(k)];
    }
    /// Four matching bases at once where the subject position starts a
    /// packed byte in the walking direction.
    bool Four(int32_t kq, int32_t ks) const
    {
        // Near the end of either sequence the walk goes base by base, which keeps the four-byte
        // load inside the read.
        if (!kPacked || kq + 4 >= qn || ks + 4 >= sn)
            return false;
        const int32_t s = SPos(ks);
        // Walking right, a packed byte starts at positions divisible by 4. Walking left it is
        // entered at its last base, such as 7 for the byte holding 4 to 7.
        if ((s & 3) != (kRight ? 0 : 3))
            return false;
        // Both sides are compared in memory order, so the left walk loads from three bases further
        // on, the lowest address of the four.
        const uint8_t* r = kRight ? query + q0 + kq : query + q0 - kq - 3;
        return s_Load4(r) == kUnpackTable[subject[s >> 2]];
    }
};

/// Whether the jump verifies after (kq, ks); *full tells whether its whole
/// verify length was checked (else the read ended inside it).
template <class TWalk>
bool s_Verify(const TWalk& w, const JumperJump& j, int32_t kq, int32_t ks, bool strict,
              int32_t read_limit, bool* full)
{
    const int32_t qi = kq + j.query_step;
    const int32_t si = ks + j.subject_step;
    *full = true;
    // The jump must land on a base of both sequences.
    if (qi >= read_limit || si >= w.sn)
        return false;
    // A strict check wants the whole verify length inside both sequences, so the read cannot end
    // within it.
    if (strict && (qi + j.verify_length > w.qn || si + j.verify_length > w.sn))
        return false;
    // An entry that allows mismatches wants as many exact matches right behind the jump. With {1,
    // 0, 10, 2} the first two bases must match, and the ten may hold two mismatches after that.
    for (int32_t t = 0; t < j.verify_mismatches; ++t)
        if (qi + t < w.qn && (si + t >= w.sn || w.R(qi + t) != w.S(si + t)))
            return false;
    // The subject must hold the full verify length even when the check is not strict; just the
    // read may run out.
    if (si + j.verify_length > w.sn)
        return false;
    int32_t mismatches = 0;
    for (int32_t t = 0; t < j.verify_length; ++t) {
        // The read ended with no objection so far. The jump is accepted, but *full tells the
        // caller that fewer bases were compared.
        if (qi + t >= w.qn) {
            *full = false;
            return true;
        }
        if (w.R(qi + t) != w.S(si + t) && ++mismatches > j.verify_mismatches)
            return false;
    }
    return true;
}

/// The first entry of the table that verifies, else its terminator.
template <class TWalk>
const JumperJump* s_ChooseJump(const TWalk& w, const JumperJump* table, int32_t kq, int32_t ks,
                               bool strict, int32_t read_limit, bool* full)
{
    // The order of the table is the order of preference, since the first entry that verifies wins.
    for (; table->verify_length != 0; ++table)
        if (s_Verify(w, *table, kq, ks, strict, read_limit, full))
            return table;
    *full = false;
    return table;
}

/// State of one extension.
struct SExtState {
    int32_t  score = 0;
    // Matches walked over but not yet in the block, the score or the identities. They are written
    // together by s_Flush.
    int32_t  pending = 0;
    int32_t  identities = 0;
    // Mismatches in the current cluster; the walks stop when it reaches max_mismatches.
    int32_t  mismatch_count = 0;
    // Recent positions as bits, newest lowest, with 1 for a mismatch. Gaps leave no bit.
    uint32_t mask = 0;
    // Kind of the last gap since matches were last flushed. Another of the same kind then pays
    // extension but no opening.
    EGapKind gap = eNoGap;
    bool     gap_taken = false;
    // Set when a block could not grow, which ends the walk.
    bool     failed = false;
};

// Shifting a 32-bit value by 32 is undefined in C++, hence the separate case.
inline uint32_t s_LowBits(int32_t n)
{
    return n >= 32 ? ~0u : (1u << n) - 1;
}

/// The pending matches become one run.
inline void s_Flush(SExtState& st, JumperPrelimEditBlock* block, int32_t match,
                    int32_t window)
{
    if (st.pending == 0)
        return;
    if (!s_BlockPushMatches(block, st.pending))
        st.failed = true;
    st.score += match * st.pending;
    st.identities += st.pending;
    st.gap = eNoGap;
    // Matches push older mismatches up and out of the mask, and a run of at least the window
    // clears it. The test against 32 keeps the shift defined.
    st.mask = st.pending < window && st.pending < 32 ? st.mask << st.pending : 0;
    st.pending = 0;
}

/// Applies a jump's own operations and costs.
template <class TWalk>
void s_ApplyJump(SExtState& st, const JumperJump& j, JumperPrelimEditBlock* block,
                 const JumperScores& sc, int32_t max_mismatches, int32_t kq, int32_t start,
                 int32_t* ungapped)
{
    // Equal steps mean mismatches, two of them for a {2, 2} entry. Unequal steps are a gap as long
    // as their difference.
    if (j.query_step == j.subject_step) {
        const int32_t n = j.query_step;
        st.score += sc.mismatch * n;
        for (int32_t t = 0; t < n; ++t)
            if (!s_BlockPush(block, JUMPER_OP_MISMATCH))
                st.failed = true;
        // With a limit of 5, a mismatch and then 3 matches leave mask 8, so the next mismatch is
        // the second of a cluster. After 5 matches the mask is 32, outside the low 5 bits, and the
        // count starts again at 1.
        const bool recent = (st.mask & s_LowBits(max_mismatches)) != 0;
        st.mismatch_count = recent ? st.mismatch_count + n : n;
        st.mask = (recent && n < 32 ? st.mask << n : 0) | s_LowBits(n);
        return;
    }
    const bool ins = j.query_step > j.subject_step;
    const int32_t d = ins ? j.query_step - j.subject_step : j.subject_step - j.query_step;
    const EGapKind kind = ins ? eInsGap : eDelGap;
    for (int32_t t = 0; t < d; ++t)
        if (!s_BlockPush(block, ins ? JUMPER_OP_INSERTION : JUMPER_OP_DELETION))
            st.failed = true;
    st.score += sc.gap_extend * d + (st.gap == kind ? 0 : sc.gap_open);
    st.gap = kind;
    // Recorded for the first gap alone: the read distance covered before it.
    if (!st.gap_taken) {
        st.gap_taken = true;
        if (ungapped)
            *ungapped = kq - start;
    }
}

/// The optimal walk of the full alignment; kq, ks start at `start`.
template <bool kRight>
int32_t s_ExtendOptimal(const SWalk<kRight, true>& w, int32_t start, int32_t initial_pending,
                        const JumperScores& sc, int32_t max_mismatches, int32_t window,
                        int32_t x_drop, int32_t* q_ext, int32_t* s_ext,
                        JumperPrelimEditBlock* block, int32_t* num_identical,
                        int32_t* ungapped)
{
    SExtState st;
    // Is 1 when the base at index 0 has no other walk to count it.
    st.pending = initial_pending;
    int32_t kq = start, ks = start;
    // A snapshot of the best point so far. The walk may go on past it through a loss, and what was
    // written after it is cut off at the end.
    int32_t best = 0, best_q = start, best_s = start, best_ops = block->num_ops;
    int32_t best_ident = 0;
    // A jump target must stay inside the read; on the left strictly after
    // its first base.
    const int32_t read_limit = kRight ? w.qn : w.qn - 1;
    auto mark_best = [&]() {
        best = st.score;
        best_q = kq;
        best_s = ks;
        best_ops = block->num_ops;
        best_ident = st.identities;
    };
    while (kq < w.qn && ks < w.sn && !st.failed) {
        // Too many mismatches close together; the best point marked earlier still stands.
        if (st.mismatch_count >= max_mismatches)
            break;
        // The quick way through long matches. If the four differ, the single comparison below
        // finds where.
        if (w.Four(kq, ks)) {
            kq += 4;
            ks += 4;
            st.pending += 4;
            continue;
        }
        if (w.R(kq) == w.S(ks)) {
            ++kq;
            ++ks;
            ++st.pending;
            continue;
        }
        bool full = false;
        const JumperJump* jump = s_ChooseJump(w, jumper_default, kq, ks, false, read_limit, &full);
        // Matches before the difference must enter the block before the jump's own operations, or
        // the order would be lost.
        s_Flush(st, block, sc.match, window);
        // With a best of 40 and an x_drop of 20, a score of 18 after the latest matches is a loss
        // of 22 and ends the walk.
        const int32_t drop = st.score >= best ? 0 : best - st.score;
        // Equal scores move the mark too, so the longer of two equal extensions is kept.
        if (st.score >= best)
            mark_best();
        if (drop > x_drop)
            break;
        s_ApplyJump<SWalk<kRight, true>>(st, *jump, block, sc, max_mismatches, kq, start,
                                         ungapped);
        kq += jump->query_step;
        ks += jump->subject_step;
        // The whole verify length is known to match, so it is booked without comparing again. If
        // mismatches were allowed or the read ran out, the main loop compares those bases itself.
        if (jump->verify_mismatches == 0 && full && jump->verify_length > 0) {
            st.pending = jump->verify_length;
            kq += jump->verify_length;
            ks += jump->verify_length;
            s_Flush(st, block, sc.match, window);
        }
        if (st.score >= best)
            mark_best();
    }
    // The right walk counts its last matches at one point each.
    s_Flush(st, block, kRight ? 1 : sc.match, window);
    kq = std::min(kq, w.qn);
    ks = std::min(ks, w.sn);
    if (st.score >= best && !st.failed)
        mark_best();
    // Drops operations written after the best point, so the block agrees with the lengths and the
    // score returned.
    block->num_ops = std::min(best_ops, block->num_ops);
    *num_identical += best_ident;
    *q_ext = best_q;
    *s_ext = best_s;
    if (ungapped && !st.gap_taken)
        *ungapped = best_q;
    return best;
}

}  // namespace

// Starts at index 1, one base past the offsets. A finished left walk has counted the base at the
// offsets; otherwise it is entered here as a match without being compared. Null input gives -1.
int32_t JumperExtendRightCompressedWithTracebackOptimal(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    int32_t query_length, int32_t subject_length, const JumperScores& scores,
    int32_t max_mismatches, int32_t mismatch_window, int32_t x_drop, int32_t* query_ext_len,
    int32_t* subject_ext_len, JumperPrelimEditBlock* edit_script, int32_t* num_identical,
    Boolean left_ext_done, int32_t* ungapped_ext_len)
{
    if (!query || !subject || !edit_script)
        return -1;
    SWalk<true, true> w{query, subject, query_offset, subject_offset,
                        query_length - query_offset, subject_length - subject_offset};
    return s_ExtendOptimal(w, 1, left_ext_done ? 0 : 1, scores, max_mismatches,
                           mismatch_window, x_drop, query_ext_len, subject_ext_len,
                           edit_script, num_identical, ungapped_ext_len);
}

// Index 0 is the base at the offsets itself and the walk runs down to position 0, which makes
// offset + 1 bases available in both sequences.
int32_t JumperExtendLeftCompressedWithTracebackOptimal(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    const JumperScores& scores, int32_t max_mismatches, int32_t mismatch_window, int32_t x_drop,
    int32_t* query_ext_len, int32_t* subject_ext_len, JumperPrelimEditBlock* edit_script,
    int32_t* num_identical, int32_t* ungapped_ext_len)
{
    if (!query || !subject || !edit_script)
        return -1;
    SWalk<false, true> w{query, subject, query_offset, subject_offset, query_offset + 1,
                         subject_offset + 1};
    return s_ExtendOptimal(w, 0, 0, scores, max_mismatches, mismatch_window, x_drop,
                           query_ext_len, subject_ext_len, edit_script, num_identical,
                           ungapped_ext_len);
}

namespace {

/// The walk of the plain traceback variants: to a sequence end or too many
/// mismatches, then the weak end trimmed; the score of the block.
template <bool kRight, bool kPacked>
int32_t s_ExtendTraceback(const SWalk<kRight, kPacked>& w, int32_t start, const JumperScores& sc,
                          int32_t max_mismatches, int32_t window, const JumperJump* table,
                          int32_t* query_ext_len, int32_t* subject_ext_len,
                          JumperPrelimEditBlock* block, int32_t* num_identical)
{
    SExtState st;
    int32_t kq = start, ks = start;
    while (kq < w.qn && ks < w.sn && !st.failed && st.mismatch_count < max_mismatches) {
        if (w.R(kq) == w.S(ks)) {
            ++kq;
            ++ks;
            ++st.pending;
            continue;
        }
        bool full = false;
        // The strict check with the full read length as limit: near an end, where the verify
        // length no longer fits, the choice falls to the terminator's single mismatch.
        const JumperJump* jump = s_ChooseJump(w, table, kq, ks, true, w.qn, &full);
        s_Flush(st, block, sc.match, window);
        s_ApplyJump<SWalk<kRight, kPacked>>(st, *jump, block, sc, max_mismatches, kq, start,
                                            nullptr);
        kq += jump->query_step;
        ks += jump->subject_step;
        // A strict check compared the full length, so there is no need to ask for it as the
        // optimal walk does. A jump proved this way also ends the mismatch cluster.
        if (jump->verify_length > 0 && jump->verify_mismatches == 0) {
            st.pending = jump->verify_length;
            kq += jump->verify_length;
            ks += jump->verify_length;
            s_Flush(st, block, sc.match, window);
            st.mismatch_count = 0;
        }
    }
    s_Flush(st, block, sc.match, window);
    kq = std::min(kq, w.qn);
    ks = std::min(ks, w.sn);
    // The last difference must be followed by at least as many matches as a mismatch costs. With a
    // penalty of -4, an end of 3 matches is cut together with its difference.
    s_JumperPrelimEditBlockTrimEnd(block, -sc.mismatch, &kq, &ks, &st.identities, 1);
    *query_ext_len = kq;
    *subject_ext_len = ks;
    *num_identical += st.identities;
    // Scored afresh because trimming may have removed operations. It covers the whole block,
    // including entries already there when the walk began.
    return s_JumperPrelimEditBlockScore(block->ops, block->num_ops, sc.match, sc.mismatch,
                                        sc.gap_open, sc.gap_extend);
}

/// The score-only walk with the default jumps.  Without runs the gaps cost
/// nothing and the best point ends the extension; with runs every gap pays
/// open plus extend per base, the walk goes to its end and the runs are
/// written in walking order.
template <bool kRight, bool kPacked>
int32_t s_ExtendScoreOnly(const SWalk<kRight, kPacked>& w, int32_t start, const JumperScores& sc,
                          int32_t max_mismatches, int32_t window, int32_t* query_ext_len,
                          int32_t* subject_ext_len, GapPrelimEditBlock* runs)
{
    // Matches since the last difference are counted in since_mismatch and enter the score when the
    // next difference comes.
    int32_t kq = start, ks = start, score = 0, best = 0, best_q = start, best_s = start;
    int32_t mismatch_count = 0, since_mismatch = 0;
    uint32_t mask = 0;
    auto matches = [&](int32_t n) {
        score += sc.match * n;
        mask = n < window && n < 32 ? mask << n : 0;
        if (runs)
            GapPrelimEditBlockAdd(runs, eGapOpAligned, n);
    };
    while (kq < w.qn && ks < w.sn && mismatch_count < max_mismatches) {
        if (w.R(kq) == w.S(ks)) {
            ++kq;
            ++ks;
            ++since_mismatch;
        } else {
            if (since_mismatch > 0)
                matches(since_mismatch);
            since_mismatch = 0;
            bool full = false;
            const JumperJump* jump =
                s_ChooseJump(w, jumper_default, kq, ks, true, w.qn, &full);
            if (jump->query_step == jump->subject_step) {
                const int32_t n = jump->query_step;
                score += sc.mismatch * n;
                const bool recent = (mask & s_LowBits(max_mismatches)) != 0;
                mismatch_count = recent ? mismatch_count + n : n;
                mask = (recent && n < 32 ? mask << n : 0) | s_LowBits(n);
                if (runs)
                    GapPrelimEditBlockAdd(runs, eGapOpAligned, n);
            } else {
                const bool ins = jump->query_step > jump->subject_step;
                const int32_t d = ins ? jump->query_step - jump->subject_step
                                      : jump->subject_step - jump->query_step;
                if (runs) {
                    score += sc.gap_open + sc.gap_extend * d;
                    GapPrelimEditBlockAdd(runs, ins ? eGapOpGapInSubject : eGapOpGapInQuery, d);
                }
            }
            kq += jump->query_step;
            ks += jump->subject_step;
            // These matches were checked by the jump and are booked directly, past since_mismatch.
            if (jump->verify_length > 0 && jump->verify_mismatches == 0) {
                kq += jump->verify_length;
                ks += jump->verify_length;
                matches(jump->verify_length);
                mismatch_count = 0;
            }
        }
        // The uncounted matches are added for the comparison alone. On a tie the longer extension
        // wins.
        if (!runs && score + sc.match * since_mismatch >= best) {
            best = score + sc.match * since_mismatch;
            best_q = std::min(kq, w.qn);
            best_s = std::min(ks, w.sn);
        }
    }
    if (since_mismatch > 0)
        matches(since_mismatch);
    // Lengths and score describe the end of the walk here, in step with the runs, which are not
    // cut back to a best point.
    if (runs) {
        *query_ext_len = std::min(kq, w.qn);
        *subject_ext_len = std::min(ks, w.sn);
        return score;
    }
    *query_ext_len = best_q;
    *subject_ext_len = best_s;
    return best;
}

}  // namespace

// Both sequences have one base per byte and start at index 0. With skip_first the first base is
// left out of the block and the score but still counted in the returned lengths.
int32_t JumperExtendRightWithTraceback(const uint8_t* query, const uint8_t* subject,
                                       int32_t query_length, int32_t subject_length,
                                       const JumperScores& sc, int32_t max_mismatches,
                                       int32_t window, const JumperJump* table,
                                       int32_t* query_ext_len, int32_t* subject_ext_len,
                                       JumperPrelimEditBlock* block, int32_t* num_identical,
                                       Boolean skip_first)
{
    if (!query || !subject || !block || !table)
        return -1;
    SWalk<true, false> w{query, subject, 0, 0, query_length, subject_length};
    return s_ExtendTraceback(w, skip_first ? 1 : 0, sc, max_mismatches, window, table,
                             query_ext_len, subject_ext_len, block, num_identical);
}

// The same walk on a packed subject, from the given offsets to the ends of both sequences. The
// base at the offsets is included.
int32_t JumperExtendRightCompressedWithTraceback(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    int32_t query_length, int32_t subject_length, const JumperScores& sc, int32_t max_mismatches,
    int32_t window, const JumperJump* table, int32_t* query_ext_len, int32_t* subject_ext_len,
    JumperPrelimEditBlock* block, int32_t* num_identical)
{
    if (!query || !subject || !block || !table)
        return -1;
    SWalk<true, true> w{query, subject, query_offset, subject_offset,
                        query_length - query_offset, subject_length - subject_offset};
    return s_ExtendTraceback(w, 0, sc, max_mismatches, window, table, query_ext_len,
                             subject_ext_len, block, num_identical);
}

// Writes operations in walking order, from the offsets down to the start, so they must be read
// backwards to follow the alignment.
int32_t JumperExtendLeftCompressedWithTraceback(
    const uint8_t* query, const uint8_t* subject, int32_t query_offset, int32_t subject_offset,
    const JumperScores& sc, int32_t max_mismatches, int32_t window, const JumperJump* table,
    int32_t* query_ext_len, int32_t* subject_ext_len, JumperPrelimEditBlock* block,
    int32_t* num_identical)
{
    if (!query || !subject || !block || !table)
        return -1;
    SWalk<false, true> w{query, subject, query_offset, subject_offset, query_offset + 1,
                         subject_offset + 1};
    return s_ExtendTraceback(w, 0, sc, max_mismatches, window, table, query_ext_len,
                             subject_ext_len, block, num_identical);
}

// Writes no operations and leaves gaps out of the score; the lengths returned lead to the
// best-scoring point. Null sequences give -1.
int32_t JumperExtendRightCompressed(const uint8_t* query, const uint8_t* subject,
                                    int32_t query_offset, int32_t subject_offset,
                                    int32_t query_length, int32_t subject_length,
                                    const JumperScores& sc, int32_t max_mismatches,
                                    int32_t window, int32_t* query_ext_len,
                                    int32_t* subject_ext_len)
{
    if (!query || !subject)
        return -1;
    SWalk<true, true> w{query, subject, query_offset, subject_offset,
                        query_length - query_offset, subject_length - subject_offset};
    return s_ExtendScoreOnly(w, 0, sc, max_mismatches, window, query_ext_len, subject_ext_len,
                             nullptr);
}

// The leftward counterpart. The base at the offsets counts, so extending a walk in both directions
// from the same offsets would count it twice.
int32_t JumperExtendLeftCompressed(const uint8_t* query, const uint8_t* subject,
                                   int32_t query_offset, int32_t subject_offset,
                                   const JumperScores& sc, int32_t max_mismatches,
                                   int32_t window, int32_t* query_ext_len,
                                   int32_t* subject_ext_len)
{
    if (!query || !subject)
        return -1;
    SWalk<false, true> w{query, subject, query_offset, subject_offset, query_offset + 1,
                         subject_offset + 1};
    return s_ExtendScoreOnly(w, 0, sc, max_mismatches, window, query_ext_len, subject_ext_len,
                             nullptr);
}

// For unpacked sequences. The runs are required here, and passing them is what makes the shared
// walk charge for gaps and go to its end.
int32_t JumperExtendRight(const uint8_t* query, const uint8_t* subject, int32_t query_length,
                          int32_t subject_length, const JumperScores& sc,
                          int32_t max_mismatches, int32_t window, int32_t* query_ext_len,
                          int32_t* subject_ext_len, GapPrelimEditBlock* runs)
{
    if (!query || !subject || !runs)
        return -1;
    SWalk<true, false> w{query, subject, 0, 0, query_length, subject_length};
    return s_ExtendScoreOnly(w, 0, sc, max_mismatches, window, query_ext_len, subject_ext_len,
                             runs);
}

// The runs come out from the offsets leftwards, the reverse of alignment order.
int32_t JumperExtendLeft(const uint8_t* query, const uint8_t* subject, int32_t query_offset,
                         int32_t subject_offset, const JumperScores& sc, int32_t max_mismatches,
                         int32_t window, int32_t* query_ext_len, int32_t* subject_ext_len,
                         GapPrelimEditBlock* runs)
{
    if (!query || !subject || !runs)
        return -1;
    SWalk<false, false> w{query, subject, query_offset, subject_offset, query_offset + 1,
                          subject_offset + 1};
    return s_ExtendScoreOnly(w, 0, sc, max_mismatches, window, query_ext_len, subject_ext_len,
                             runs);
}

// ---------------------------------------------------------------------------
// The full alignment around a seed

static bool s_EnsureBlocks(TovinGapAlignStruct* ga, int32_t capacity)
{
    // The workspace is made on first use and stays with the structure for later alignments.
    if (!ga->jumper_mem && !(ga->jumper_mem = JumperGapAlignNew(capacity)))
        return false;
    JumperGapAlign* jm = ga->jumper_mem;
    for (JumperPrelimEditBlock** b : {&jm->left_prelim_block, &jm->right_prelim_block}) {
        // A block that is too small is replaced, not grown, since its contents are dropped anyway.
        // The new one is made first, so a failure leaves the old pointer valid.
        if (!*b || (*b)->capacity < capacity) {
            JumperPrelimEditBlock* fresh = s_JumperPrelimEditBlockNew(capacity);
            if (!fresh)
                return false;
            s_JumperPrelimEditBlockFree(*b);
            *b = fresh;
        }
        (*b)->num_ops = 0;
    }
    return true;
}

// Joins a left and a right walk around a seed, leaving positions and score in ga and the
// operations in its two blocks. Returns 0, or -1 for null arguments or a failed allocation here.
int JumperGappedAlignmentCompressedWithTraceback(
    const uint8_t* query, const uint8_t* subject, int32_t query_length, int32_t subject_length,
    int32_t query_start, int32_t subject_start, TovinGapAlignStruct* ga,
    const TovinScoringParameters* score_params, int32_t* num_identical,
    int32_t* ungapped_ext_len)
{
    if (!query || !subject || !ga || !score_params || !num_identical)
        return -1;
    if (!s_EnsureBlocks(ga, 2 * std::max(1, std::min(query_length, subject_length))))
        return -1;
    JumperGapAlign* jm = ga->jumper_mem;
    // Gap costs arrive as positive parameters and change sign, because the walks add whatever they
    // are given.
    const JumperScores sc{score_params->reward, score_params->penalty, -score_params->gap_open,
                          -score_params->gap_extend};
    *num_identical = 0;
    int32_t ungapped = 0;
    const int32_t qs = query_start, ss = subject_start;
    // The walks start on a subject byte boundary, but never past either
    // sequence's last base.
    int32_t f = 4 - (ss % 4);
    f = std::max(0, std::min({f, query_length - 1 - qs, subject_length - 1 - ss}));
    const int32_t q0 = qs + f, s0 = ss + f;
    int32_t left_score = 0, right_score = 0, q_ext = 0, s_ext = 0;
    // At position 0 of either sequence there is nothing to extend to on the left.
    const bool left_done = qs > 0 && ss > 0;
    if (left_done) {
        left_score = JumperExtendLeftCompressedWithTracebackOptimal(
            query, subject, q0, s0, sc, ga->mismatch_limit, ga->mismatch_window, ga->x_drop,
            &q_ext, &s_ext, jm->left_prelim_block, num_identical, nullptr);
        // The extension counts the base at q0, hence the + 1: from q0 = 8 a length of 9 reaches
        // position 0.
        ga->q_begin = q0 - q_ext + 1;
        ga->s_begin = s0 - s_ext + 1;
    } else {
        ga->q_begin = qs;
        ga->s_begin = ss;
    }
    if (qs < query_length - 1 && ss < subject_length - 1) {
        right_score = JumperExtendRightCompressedWithTracebackOptimal(
            query, subject, q0, s0, query_length, subject_length, sc, ga->mismatch_limit,
            ga->mismatch_window, ga->x_drop, &q_ext, &s_ext, jm->right_prelim_block,
            num_identical, left_done, &ungapped);
        // The right lengths count from q0 as index 0, so their sum is the position after the last
        // aligned base.
        ga->q_end = q0 + q_ext;
        ga->s_end = s0 + s_ext;
    } else {
        ga->q_end = left_done ? q0 + 1 : qs;
        ga->s_end = left_done ? s0 + 1 : ss;
    }
    ga->best_score = left_score + right_score;
    // No left walk covered the f bases between the seed's start and q0. They are entered as
    // matches without comparison, which relies on the seed matching there.
    if (!left_done && f > 0) {
        if (JumperPrelimEditBlockAdd(jm->left_prelim_block, static_cast<JumperOpType>(f)))
            return -1;
        *num_identical += f;
        ga->best_score += sc.match * f;
    }
    // The right walk measured from q0; adding f makes the length count from the seed's start.
    if (ungapped != 0)
        ungapped += f;
    if (ungapped_ext_len)
        *ungapped_ext_len = ungapped;
    // Ambiguous read bases were charged as mismatches.
    for (int32_t q = ga->q_begin; q < ga->q_end; ++q)
        if (query[q] == 14)
            ga->best_score -= sc.mismatch;
    return 0;
}

Boolean JumperGoodAlign(const TovinGapAlignStruct* ga, const TovinHitSavingOptions* options,
                        int32_t num_identical, const TovinContextInfo* context)
{
    // The longer of the two spans, so gaps in either sequence lower the identity: 95 identical
    // bases over spans of 98 and 100 give 95 percent.
    const int32_t length = std::max(ga->q_end - ga->q_begin, ga->s_end - ga->s_begin);
    if (length <= 0)
        return false;
    const double identity = num_identical * 100.0 / length;
    if (options->percent_identity > identity)
        return false;
    // With splicing on, the identity test alone decides, and the score and edit limits below are
    // not applied.
    if (options->splice)
        return true;
    // A nonzero second coefficient makes the cutoff grow with the read, in hundredths:
    // coefficients 0 and 60 with a length of 150 give 9000 / 100 = 90.
    const int32_t cutoff = options->cutoff_score_coeffs[1] != 0
        ? (options->cutoff_score_coeffs[1] * context->context_length
           + options->cutoff_score_coeffs[0]) / 100
        : options->cutoff_score;
    if (cutoff > ga->best_score)
        return false;
    // Positions of the longer span that are not identical count as edits, mismatches and gaps
    // alike.
    return options->max_edit_distance >= length - num_identical;
}

}  // namespace vorn
