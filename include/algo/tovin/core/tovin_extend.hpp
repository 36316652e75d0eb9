#ifndef ALGO_TOVIN_CORE___TOVIN_EXTEND__HPP
#define ALGO_TOVIN_CORE___TOVIN_EXTEND__HPP

/// Initial hits saved by the word finders and the diagonal table that
/// remembers the last hit and extension on every diagonal.

#include <algo/tovin/core/tovin_parameters.hpp>

namespace vorn {

struct TovinUngappedHit {
    int32_t query_begin;
    int32_t subject_begin;
    int32_t span;
    int32_t ungapped_score;
};

struct TovinSeedHit {
    int32_t           seed_q;
    int32_t           seed_s;
    TovinUngappedHit* ungapped;
};

struct TovinInitHitList {
    int32_t       hit_count;
    int32_t       hit_capacity;
    TovinSeedHit* hits_array;
    Boolean       growth_failed;
};

/// Per diagonal: bits 0..30 the last position, bit 31 the extended flag.
struct DiagStruct {
    int32_t  last_position : 31;
    uint32_t extended_flag : 1;
};

/// The profile searches make `entries` and `hit_lengths` on first use (most
/// of their queries go through the word finder's rings): null until then,
/// and a table not yet made reads as cleared.
struct DiagonalTable {
    DiagStruct* entries;
    uint8_t*    hit_lengths;
    int32_t     size;
    int32_t     size_mask;
    int32_t     position_shift;
    int32_t     window_size;
    Boolean     two_hit;
};

struct DiagHashCell {
    int32_t  diag;
    int32_t  level : 31;
    uint32_t hit_saved : 1;
    int32_t  hit_len;
    uint32_t next;
};

struct DiagonalHash {
    int32_t       bucket_total;
    uint32_t      next_free;
    uint32_t      chain_capacity;
    uint32_t*     bucket_heads;
    DiagHashCell* chain_entries;
    int32_t       position_shift;
    int32_t       window_size;
};

struct Tovin_ExtendWord {
    DiagonalTable* diagonals;
    DiagonalHash*  diagonal_hash;
};

enum { kInitHitListCapacity = 100, kDiagHashBuckets = 512, kDiagHashChainInit = 256 };

/// Shift beyond which the diagonal table is cleared instead of shifted.
enum { kDiagonalShiftLimit = 536870911 };

TovinInitHitList* TOVIN_InitHitListNew(void);
void TovinInitHitListReset(TovinInitHitList* list);
void TovinInitHitListMove(TovinInitHitList* dst, TovinInitHitList* src);
TovinInitHitList* TOVIN_InitHitListFree(TovinInitHitList* list);
Boolean TOVIN_SaveInitialHit(TovinInitHitList* list, int32_t q_off, int32_t s_off,
                             TovinUngappedHit* ungapped_data);
Boolean TovinSaveInitHsp(TovinInitHitList* list, int32_t q_start, int32_t s_start,
                         int32_t q_off, int32_t s_off, int32_t length, int32_t score);
void Tovin_InitHitListSortByScore(TovinInitHitList* list);
Boolean Tovin_InitHitListIsSortedByScore(const TovinInitHitList* list);

/// 0, or -1 when out of memory (*ewp_out is then null).
int32_t TovinExtendWordNew(uint32_t query_length, const TovinInitialWordParameters* word_params,
                           Tovin_ExtendWord** ewp_out);
/// Makes a table's entries and hit lengths if they are not made yet: 0, or
/// -1 when out of memory.
int32_t TovinDiagonalTableReady(DiagonalTable* diag);
int32_t Tovin_ExtendWordExit(Tovin_ExtendWord* ewp, int32_t subject_length);
Tovin_ExtendWord* TovinExtendWordFree(Tovin_ExtendWord* ewp);

}  // namespace vorn

#endif
