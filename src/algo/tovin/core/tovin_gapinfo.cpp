/*
 * Stores the path of a gapped alignment in two forms: a growable block of operations filled during
 * traceback, and a fixed-size script of runs that an HSP keeps. Operations enter a block one by
 * one, with neighbours of the same kind merged, and a left and a right block are then joined into
 * one script. A block is reused after a reset, which keeps its memory. A failed growth marks the
 * block, and a marked block yields no script. The delete and free functions return null so that
 * callers can clear their pointer in the same statement.
 */
#include <algo/tovin/core/tovin_gapinfo.hpp>
#include <algo/tovin/core/tovin_message.hpp>

#include <climits>
#include <cstring>

namespace vorn {

// Returns a zeroed script, or null when run_count is not positive or memory runs out.
GapEditScript* GapEditScriptNew(int32_t run_count)
{
    if (run_count <= 0)
        return nullptr;
    GapEditScript* s = static_cast<GapEditScript*>(calloc(1, sizeof *s));
    if (!s)
        return nullptr;
    s->run_count = run_count;
    // The lengths follow the kinds in one block: a script is made per HSP.
    static_assert(sizeof(EGapOpType) == sizeof(int32_t), "the runs' arrays share a block");
    s->kinds = static_cast<EGapOpType*>(calloc(2 * size_t(run_count), sizeof(int32_t)));
    if (!s->kinds)
        return GapEditScriptDelete(s);
    // With three runs the block is 24 bytes and lengths starts at byte 12, so lengths must not be
    // freed or resized by itself.
    s->lengths = reinterpret_cast<int32_t*>(s->kinds + run_count);
    return s;
}

GapEditScript* GapEditScriptDelete(GapEditScript* script)
{
    if (script) {
        free(script->kinds);  // and the lengths with them
        free(script);
    }
    return nullptr;
}

GapEditScript* GapEditScriptDup(const GapEditScript* script)
{
    if (!script)
        return nullptr;
    GapEditScript* copy = GapEditScriptNew(script->run_count);
    if (!copy)
        return nullptr;
    // Two copies are needed: a script trimmed after its creation has its lengths further from its
    // kinds than the new script does.
    memcpy(copy->kinds, script->kinds, script->run_count * sizeof(EGapOpType));
    memcpy(copy->lengths, script->lengths, script->run_count * sizeof(int32_t));
    return copy;
}

int GapEditScriptPartialCopy(GapEditScript* dest, int offset, const GapEditScript* source,
                             int first, int last)
{
    if (!dest || !source || last - first >= dest->run_count)
        return -1;
    // Both first and last are copied: 2 to 4 moves three runs.
    for (int i = first; i <= last; ++i, ++offset) {
        dest->kinds[offset] = source->kinds[i];
        dest->lengths[offset] = source->lengths[i];
    }
    return 0;
}

static const int32_t kPrelimBlockInitialPairs = 200;

GapPrelimEditBlock* GapPrelimEditBlockNew(void)
{
    GapPrelimEditBlock* b = static_cast<GapPrelimEditBlock*>(calloc(1, sizeof *b));
    if (!b)
        return nullptr;
    b->pairs = static_cast<GapPrelimEditPair*>(
        malloc(kPrelimBlockInitialPairs * sizeof(GapPrelimEditPair)));
    // A block without room would fail its first operation; fail here instead.
    if (!b->pairs)
        return GapPrelimEditBlockFree(b);
    b->capacity = kPrelimBlockInitialPairs;
    b->last_kind = eGapOpNone;
    return b;
}

GapPrelimEditBlock* GapPrelimEditBlockFree(GapPrelimEditBlock* block)
{
    if (block) {
        free(block->pairs);
        free(block);
    }
    return nullptr;
}

void GapPrelimEditBlockReset(GapPrelimEditBlock* block)
{
    if (block) {
        block->pair_count = 0;
        // last_kind has to be cleared along with the count, or the next operation of that kind
        // would merge into a pair before the start of the array.
        block->last_kind = eGapOpNone;
        block->failed = false;
    }
}

// Adds an operation, or lengthens the last pair if the kind is the same: 5 aligned and then 3
// aligned become one pair of 8. A zero count is dropped before it can split a run.
int16_t GapPrelimEditBlockAdd(GapPrelimEditBlock* block, EGapOpType kind, int32_t count)
{
    if (count == 0)
        return 0;
    if (block->last_kind == kind) {
        block->pairs[block->pair_count - 1].count += count;
        return 0;
    }
    if (block->pair_count + 2 >= block->capacity) {
        // The size is worked out in 64 bits so that doubling cannot overflow before the limit
        // test. A block of 200 grows to 400 when its pair count is 198.
        const int64_t wanted = 2 * (static_cast<int64_t>(block->pair_count) + 2);
        void* grown = wanted > INT32_MAX
            ? nullptr
            : realloc(block->pairs, wanted * sizeof(GapPrelimEditPair));
        if (!grown) {
            // Dropping the operation would leave a script that no longer
            // walks the alignment; remember the loss instead.
            block->failed = true;
            return kTovinStatusOutOfMemory;
        }
        block->pairs = static_cast<GapPrelimEditPair*>(grown);
        block->capacity = static_cast<int32_t>(wanted);
    }
    block->pairs[block->pair_count].kind = kind;
    block->pairs[block->pair_count].count = count;
    ++block->pair_count;
    block->last_kind = kind;
    return 0;
}

// Goes through GapPrelimEditBlockAdd, so the pairs that meet at the seam merge if their kinds
// agree. A failed source marks dest as failed, but its pairs are still added before the status is
// returned.
int16_t GapPrelimEditBlockAppend(GapPrelimEditBlock* dest, const GapPrelimEditBlock* source)
{
    if (source->failed)
        dest->failed = true;
    for (int32_t i = 0; i < source->pair_count; ++i) {
        int16_t status = GapPrelimEditBlockAdd(dest, source->pairs[i].kind,
                                               source->pairs[i].count);
        if (status)
            return status;
    }
    return dest->failed ? kTovinStatusOutOfMemory : 0;
}

// Reads rev from front to back and fwd from back to front, so the last pair of both blocks lies at
// the start point. Aligned 10, gap 2, aligned 5 in rev and aligned 7, gap 1, aligned 4 in fwd give
// runs of 10, 2, 9, 1 and 7. Two empty blocks give null.
GapEditScript* Tovin_PrelimEditBlockToGapEditScript(const GapPrelimEditBlock* rev,
                                                    const GapPrelimEditBlock* fwd)
{
    if (!rev || !fwd || rev->failed || fwd->failed)
        return nullptr;
    // The runs that meet at the start point become one if their kinds agree, which needs one run
    // fewer.
    const bool joined = rev->pair_count > 0 && fwd->pair_count > 0
        && rev->pairs[rev->pair_count - 1].kind == fwd->pairs[fwd->pair_count - 1].kind;
    GapEditScript* script = GapEditScriptNew(rev->pair_count + fwd->pair_count - joined);
    if (!script)
        return nullptr;
    int32_t n = 0;
    for (int32_t i = 0; i < rev->pair_count; ++i, ++n) {
        script->kinds[n] = rev->pairs[i].kind;
        script->lengths[n] = rev->pairs[i].count;
    }
    int32_t i = fwd->pair_count - 1;
    if (joined) {
        script->lengths[n - 1] += fwd->pairs[i].count;
        --i;
    }
    for (; i >= 0; --i, ++n) {
        script->kinds[n] = fwd->pairs[i].kind;
        script->lengths[n] = fwd->pairs[i].count;
    }
    return script;
}

}  // namespace vorn
