// Initial hit lists and the diagonal bookkeeping of the word finders.
#include <algo/tovin/core/tovin_extend.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vorn {

// The table below allocates up to 2^30 of these, so one word apiece already comes to 4 GiB.
static_assert(sizeof(DiagStruct) == 4, "a diagonal entry is one 32-bit word");

// Zeroed memory gives a list with no hits and growth_failed unset. The caller gets a complete list
// or null.
TovinInitHitList* TOVIN_InitHitListNew(void)
{
    TovinInitHitList* list = static_cast<TovinInitHitList*>(calloc(1, sizeof(TovinInitHitList)));
    if (!list)
        return nullptr;
    list->hits_array =
        static_cast<TovinSeedHit*>(calloc(kInitHitListCapacity, sizeof(TovinSeedHit)));
    if (!list->hits_array) {
        free(list);
        return nullptr;
    }
    list->hit_capacity = kInitHitListCapacity;
    return list;
}

// Frees the ungapped records of the hits but keeps the array and its capacity, so a list reused
// for window after window need not allocate again.
void TovinInitHitListReset(TovinInitHitList* list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->hit_count; ++i)
        sfree(list->hits_array[i].ungapped);
    list->hit_count = 0;
}

// Hands src's array to dst without copying the hits. The two must be different lists, since dst's
// hits and array are freed first. The emptied src stays usable: its next save starts from
// kInitHitListCapacity.
void TovinInitHitListMove(TovinInitHitList* dst, TovinInitHitList* src)
{
    TovinInitHitListReset(dst);
    free(dst->hits_array);
    *dst = *src;
    // Both headers now hold the same array; clearing src keeps it from being freed twice.
    src->hit_count = 0;
    src->hit_capacity = 0;
    src->hits_array = nullptr;
}

TovinInitHitList* TOVIN_InitHitListFree(TovinInitHitList* list)
{
    if (!list)
        return nullptr;
    TovinInitHitListReset(list);
    free(list->hits_array);
    free(list);
    return nullptr;
}

// On success the list owns ungapped_data, and TovinInitHitListReset later frees it; on failure it
// stays with the caller.
Boolean TOVIN_SaveInitialHit(TovinInitHitList* list, int32_t q_off, int32_t s_off,
                             TovinUngappedHit* ungapped_data)
{
    if (list->hit_count >= list->hit_capacity) {
        // After one failed growth, a full list turns hits away at once instead of trying realloc
        // again.
        if (list->growth_failed)
            return false;
        int32_t capacity = list->hit_capacity > 0 ? 2 * list->hit_capacity
                                                  : static_cast<int32_t>(kInitHitListCapacity);
        // The result goes to its own pointer because a failed realloc leaves the old array valid,
        // with its hits still owned by the list.
        TovinSeedHit* grown = static_cast<TovinSeedHit*>(
            realloc(list->hits_array, capacity * sizeof(TovinSeedHit)));
        if (!grown) {
            list->growth_failed = true;
            return false;
        }
        list->hits_array = grown;
        list->hit_capacity = capacity;
    }
    TovinSeedHit& hit = list->hits_array[list->hit_count++];
    hit.seed_q = q_off;
    hit.seed_s = s_off;
    hit.ungapped = ungapped_data;
    return true;
}

// Stores an ungapped alignment with its seed: q_off and s_off place the seed, while q_start and
// s_start place the beginning of the alignment.
Boolean TovinSaveInitHsp(TovinInitHitList* list, int32_t q_start, int32_t s_start,
                         int32_t q_off, int32_t s_off, int32_t length, int32_t score)
{
    TovinUngappedHit* ungapped =
        static_cast<TovinUngappedHit*>(malloc(sizeof(TovinUngappedHit)));
    if (!ungapped)
        return false;
    ungapped->query_begin = q_start;
    ungapped->subject_begin = s_start;
    ungapped->span = length;
    ungapped->ungapped_score = score;
    if (!TOVIN_SaveInitialHit(list, q_off, s_off, ungapped)) {
        free(ungapped);
        return false;
    }
    return true;
}

// Strict weak order: hits with an alignment first, then by score, subject
// start, span and query start.
static bool s_HitBefore(const TovinSeedHit& a, const TovinSeedHit& b)
{
    const TovinUngappedHit* x = a.ungapped;
    const TovinUngappedHit* y = b.ungapped;
    // Two hits without an alignment compare as equal, which a strict order requires.
    if (!x || !y)
        return x && !y;
    if (x->ungapped_score != y->ungapped_score)
        return x->ungapped_score > y->ungapped_score;
    if (x->subject_begin != y->subject_begin)
        return x->subject_begin < y->subject_begin;
    // Scores and spans go from high to low, starts from low to high: at equal score and subject
    // start, span 30 comes before span 20.
    if (x->span != y->span)
        return x->span > y->span;
    return x->query_begin < y->query_begin;
}

void Tovin_InitHitListSortByScore(TovinInitHitList* list)
{
    // std::sort is not stable, so hits that agree in these four values may end up in either order.
    if (list && list->hit_count > 1)
        std::sort(list->hits_array, list->hits_array + list->hit_count, s_HitBefore);
}

Boolean Tovin_InitHitListIsSortedByScore(const TovinInitHitList* list)
{
    if (!list || list->hit_count < 2)
        return true;
    // Asking whether a hit belongs before its predecessor lets equal neighbours pass as sorted.
    for (int32_t i = 1; i < list->hit_count; ++i)
        if (s_HitBefore(list->hits_array[i], list->hits_array[i - 1]))
            return false;
    return true;
}

// ---- diagonal bookkeeping ------------------------------------------------

static DiagonalTable* s_DiagonalTableFree(DiagonalTable* diag)
{
    if (diag) {
        free(diag->entries);
        free(diag->hit_lengths);
        free(diag);
    }
    return nullptr;
}

static DiagonalHash* s_DiagonalHashFree(DiagonalHash* hash)
{
    if (hash) {
        free(hash->bucket_heads);
        free(hash->chain_entries);
        free(hash);
    }
    return nullptr;
}

// Half-built objects can be passed too: the header was zeroed, so a part that was not made is null
// and is skipped.
Tovin_ExtendWord* TovinExtendWordFree(Tovin_ExtendWord* ewp)
{
    if (!ewp)
        return nullptr;
    s_DiagonalTableFree(ewp->diagonals);
    s_DiagonalHashFree(ewp->diagonal_hash);
    free(ewp);
    return nullptr;
}

// Builds the hash for container_type 1 and the table for other values. Returns 0, or -1 with
// *ewp_out null and everything made so far released.
int32_t TovinExtendWordNew(uint32_t query_length, const TovinInitialWordParameters* word_params,
                           Tovin_ExtendWord** ewp_out)
{
    *ewp_out = nullptr;
    if (!word_params || !word_params->options)
        return -1;
    Tovin_ExtendWord* ewp = static_cast<Tovin_ExtendWord*>(calloc(1, sizeof(Tovin_ExtendWord)));
    if (!ewp)
        return -1;
    const int32_t window = word_params->options->window_size;
    if (word_params->container_type == 1) {
        DiagonalHash* hash = static_cast<DiagonalHash*>(calloc(1, sizeof(DiagonalHash)));
        ewp->diagonal_hash = hash;
        if (!hash)
            return TovinExtendWordFree(ewp), -1;
        hash->bucket_total = kDiagHashBuckets;
        // Cells are counted from 1, so the zeroed bucket heads refer to no cell in use.
        hash->next_free = 1;
        hash->chain_capacity = kDiagHashChainInit;
        hash->bucket_heads = static_cast<uint32_t*>(calloc(kDiagHashBuckets, sizeof(uint32_t)));
        hash->chain_entries =
            static_cast<DiagHashCell*>(calloc(kDiagHashChainInit, sizeof(DiagHashCell)));
        if (!hash->bucket_heads || !hash->chain_entries)
            return TovinExtendWordFree(ewp), -1;
        hash->position_shift = window;
        hash->window_size = window;
    } else {
        DiagonalTable* diag = static_cast<DiagonalTable*>(calloc(1, sizeof(DiagonalTable)));
        ewp->diagonals = diag;
        if (!diag)
            return TovinExtendWordFree(ewp), -1;
        // The size is the lowest power of two that covers query length plus window, which lets
        // size_mask replace a remainder: 300 + 40 is 340, giving size 512 and mask 511. The sum is
        // 64-bit so that it cannot overflow.
        const int64_t wanted = static_cast<int64_t>(query_length) + std::max(window, 0);
        int64_t size = 1;
        while (size < wanted)
            size <<= 1;
        // 2^30 is the largest power of two that an int32_t can hold.
        if (size > (int64_t(1) << 30))
            return TovinExtendWordFree(ewp), -1;
        diag->size = static_cast<int32_t>(size);
        diag->size_mask = diag->size - 1;
        diag->position_shift = window;
        diag->window_size = window;
        diag->two_hit = window > 0;
        // A profile search's table spans the whole database, megabytes
        // cleared for every search that its rings mostly leave unread.
        if (!Tovin_ProgramIsRpsTovin(word_params->options->program_number)
            && TovinDiagonalTableReady(diag) != 0)
            return TovinExtendWordFree(ewp), -1;
    }
    *ewp_out = ewp;
    return 0;
}

// Allocates the arrays on the first call and does nothing on later ones. TovinExtendWordNew leaves
// this out for profile searches, so there it must run before the entries are used.
int32_t TovinDiagonalTableReady(DiagonalTable* diag)
{
    if (diag->entries)
        return 0;
    // Zeroed entries act as those of an earlier subject, whatever the shift.
    diag->entries = static_cast<DiagStruct*>(calloc(diag->size, sizeof(DiagStruct)));
    if (diag->two_hit && diag->entries)
        diag->hit_lengths = static_cast<uint8_t*>(calloc(diag->size, 1));
    if (diag->entries && (diag->hit_lengths || !diag->two_hit))
        return 0;
    // A non-null entries is the sign of a ready table, so it goes back to null and a later call
    // tries again.
    free(diag->entries);
    diag->entries = nullptr;
    return -1;
}

namespace {

/// Whether the next subject's shift stays in 32 bits; when not, the
/// diagonals start over as at the shift limit.
bool s_ShiftFits(int32_t shift, int32_t subject_length, int32_t window)
{
    // With shift 1,000,000, a subject of 2,147,000,000 and window 40 the sum is 2,148,000,040,
    // above the 32-bit limit of 2,147,483,647.
    const int64_t next = int64_t(shift) + subject_length + window;
    return next >= 0 && next <= INT32_MAX;
}

}  // namespace

// Meant to run after a subject: moving the shift past it makes its entries out of date without
// clearing them. With window 40 and a subject of 350, shift 40 becomes 430.
int32_t Tovin_ExtendWordExit(Tovin_ExtendWord* ewp, int32_t subject_length)
{
    if (!ewp)
        return -1;
    if (DiagonalTable* diag = ewp->diagonals) {
        if (diag->position_shift >= kDiagonalShiftLimit
            || !s_ShiftFits(diag->position_shift, subject_length, diag->window_size)) {
            diag->position_shift = diag->window_size;
            // A profile table that was not made ready has null entries and nothing to clear.
            for (int32_t i = 0; diag->entries && i < diag->size; ++i) {
                diag->entries[i].extended_flag = 0;
                diag->entries[i].last_position = -diag->window_size;
            }
            if (diag->hit_lengths)
                memset(diag->hit_lengths, 0, diag->size);
        } else {
            diag->position_shift += subject_length + diag->window_size;
        }
    } else if (DiagonalHash* hash = ewp->diagonal_hash) {
        if (hash->position_shift >= kDiagonalShiftLimit
            || !s_ShiftFits(hash->position_shift, subject_length, hash->window_size)) {
            // Zeroing the heads cuts off the old chains, so the cells themselves need no clearing.
            hash->next_free = 1;
            hash->position_shift = hash->window_size;
            memset(hash->bucket_heads, 0, hash->bucket_total * sizeof(uint32_t));
        } else {
            hash->position_shift += subject_length + hash->window_size;
        }
    }
    return 0;
}

}  // namespace vorn
