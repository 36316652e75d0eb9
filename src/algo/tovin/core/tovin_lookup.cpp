// The lookup table wrapper and the small routines the table builders share.
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include "tovin_util_private.hpp"

#include <cstring>

namespace vorn {

// Builds, shares, sizes and frees the wrapper that pairs a lookup table with its kind, and
// supplies the word-indexing and arithmetic helpers for table builders. The public entry points
// run s_WrapInitMT, which allocates an empty wrapper, dispatches on the requested type and stores
// the finished table in it. The wrapper's kind decides how the untyped table pointer is cast
// later, so kind and table must change together. Failures after allocation free the wrapper and
// null the caller's pointer. Query words reach the direct and hashed backbones through one shared
// range walker, which differs only in the callback it is given.
static int16_t s_WrapInit(TOVIN_SequenceBlk* query, const LookupTableOptions* lookup_options,
                          const QuerySetUpOptions* query_options,
                          TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                          LookupTableWrap** lookup_wrap_ptr, const TovinRPSInfo* rps_info,
                          Tovin_Message** error_msgs_ptr)
{
    return LookupTableWrapInit_MT(query, lookup_options, query_options, lookup_segments, sbp,
                                  lookup_wrap_ptr, rps_info, error_msgs_ptr, nullptr, 1);
}

// Takes the same route as LookupTableWrapInit_MT, but with no sequence source and one thread. The
// out-of-memory constant is cast to int16_t so that it has the type the lambda returns.
int16_t LookupTableWrapInit(TOVIN_SequenceBlk* query, const LookupTableOptions* lookup_options,
                            const QuerySetUpOptions* query_options,
                            TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                            LookupTableWrap** lookup_wrap_ptr, const TovinRPSInfo* rps_info,
                            Tovin_Message** error_msgs_ptr)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_WrapInit(query, lookup_options, query_options, lookup_segments, sbp,
                          lookup_wrap_ptr, rps_info, error_msgs_ptr);
    });
}

// ---- nucleotide tables ----------------------------------------------------

static bool s_IsNaKind(int kind)
{
    return kind == eLookupMQ || kind == eLookupSmallNa || kind == eLookupNa
        || kind == eLookupNaHash;
}

// The caller must have checked s_IsNaKind and a non-null table first, because the default branch
// casts whatever is left to the hashed layout.
static int32_t s_NaMaxOffsetsPerWord(const LookupTableWrap* wrap)
{
    switch (wrap->kind) {
    case eLookupMQ:
        return static_cast<const TovinMQLookupTable*>(wrap->table)->max_offsets_per_word;
    case eLookupSmallNa:
        return static_cast<const TovinSmallNaLookupTable*>(wrap->table)->max_offsets_per_word;
    case eLookupNa:
        return static_cast<const TovinNaLookupTable*>(wrap->table)->max_offsets_per_word;
    default:
        return static_cast<const TovinNaHashLookupTable*>(wrap->table)->max_offsets_per_word;
    }
}

// Dispatches on the layout that was actually built, which can differ from the one the options
// asked for. Kinds without a nucleotide table here, such as eLookupIndexedMQ, fall to the default
// and just have the pointer cleared.
static void s_NaLookupTableDestruct(LookupTableWrap* wrap)
{
    switch (wrap->kind) {
    case eLookupMQ:
        TovinMQLookupTableDestruct(static_cast<TovinMQLookupTable*>(wrap->table));
        break;
    case eLookupSmallNa:
        TovinSmallNaLookupTableDestruct(static_cast<TovinSmallNaLookupTable*>(wrap->table));
        break;
    case eLookupNa:
        TovinNaLookupTableDestruct(static_cast<TovinNaLookupTable*>(wrap->table));
        break;
    case eLookupNaHash:
        TovinNaHashLookupTableDestruct(static_cast<TovinNaHashLookupTable*>(wrap->table));
        break;
    default:
        break;
    }
    wrap->table = nullptr;
}

/// Chooses the layout from the query's size, records it in the wrapper and
/// builds it with its scanner and extension.  A small table whose offsets
/// do not fit falls back to the standard one.
static int16_t s_NaLookupTableInit(LookupTableWrap* wrap, TOVIN_SequenceBlk* query,
                                   const LookupTableOptions* options,
                                   const QuerySetUpOptions* query_options,
                                   const TovinSeqLoc* segments, TovinSeqSrc* seq_src,
                                   uint32_t num_threads)
{
    if (!query)
        return kTovinStatusInvalidArgument;
    // The chooser needs two facts about the query: roughly how many words will be stored and the
    // largest offset a cell must hold. It also returns the word width that is handed to the
    // constructors, except the hashed one.
    int32_t max_offset = 0, width = 0;
    const int32_t entries = static_cast<int32_t>(EstimateNumTableEntries(segments, &max_offset));
    wrap->kind = TovinChooseNaLookupTable(options, entries, max_offset, &width);
    int32_t status = 0;
    switch (wrap->kind) {
    case eLookupMQ: {
        TovinMQLookupTable* t = nullptr;
        status = TovinMQLookupTableNew(query, segments, &t, options, query_options, entries,
                                       width, seq_src);
        // The pointer is stored before the status is looked at, here and in the other cases, so
        // that on failure s_Fail can release whatever the constructor left through the wrapper.
        wrap->table = t;
        break;
    }
    case eLookupSmallNa: {
        TovinSmallNaLookupTable* t = nullptr;
        status = TovinSmallNaLookupTableNew(query, segments, &t, options, query_options, width);
        wrap->table = t;
        // Just -1 leads to the fallback. Success and other errors leave the switch here with the
        // small kind kept.
        if (status != -1)
            break;
        // The kind has to change before the standard table is stored, since the destructor and
        // GetOffsetArraySize cast the table by it.
        wrap->kind = eLookupNa;
    }
        [[fallthrough]];
    case eLookupNa: {
        TovinNaLookupTable* t = nullptr;
        status = TovinNaLookupTableNew(query, segments, &t, options, query_options, width);
        wrap->table = t;
        break;
    }
    default: {
        TovinNaHashLookupTable* t = nullptr;
        status = TovinNaHashLookupTableNew(query, segments, &t, options, query_options, seq_src,
                                           num_threads);
        wrap->table = t;
        break;
    }
    }
    if (status)
        return static_cast<int16_t>(status);
    // Both choosers receive the whole wrapper, so they run once its kind is final and its table is
    // complete.
    TovinChooseNucleotideScanSubject(wrap);
    TovinChooseNaExtend(wrap);
    return 0;
}

// Common exit for failures after the wrapper exists. LookupTableWrapFree returns null, so the
// assignment both releases the wrapper with its partial table and leaves the caller nothing to
// free. The status comes back unchanged, which lets callers return the call directly; the message
// is optional.
static int16_t s_Fail(LookupTableWrap** lookup_wrap_ptr, Tovin_Message** error_msgs_ptr,
                      int16_t status, const char* text)
{
    *lookup_wrap_ptr = LookupTableWrapFree(*lookup_wrap_ptr);
    if (error_msgs_ptr)
        Tovin_MessageWrite(error_msgs_ptr, eSeverityError, kTovinMessageNoContext, text);
    return status;
}

// Tables built from the query's own words and patterns.
static int16_t s_InitQueryTable(LookupTableWrap* wrap, TOVIN_SequenceBlk* query,
                                const LookupTableOptions* lookup_options,
                                TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                                LookupTableWrap** lookup_wrap_ptr,
                                Tovin_Message** error_msgs_ptr)
{
    // Pattern kinds come before the query check because they are built from the pattern string and
    // do not use the query here. The constructor gets the message list itself, so a failure frees
    // the wrapper without adding another message.
    if (wrap->kind == eLookupPhi || wrap->kind == eLookupPhiNa) {
        SPHIPatternSearchBlk* blk = nullptr;
        int16_t status = SPHIPatternSearchBlkNew(lookup_options->phi_pattern,
                                                 wrap->kind == eLookupPhiNa, sbp, &blk,
                                                 error_msgs_ptr);
        wrap->table = blk;
        if (status)
            *lookup_wrap_ptr = LookupTableWrapFree(wrap);
        return status;
    }
    // Both protein layouts read the query and the scores, and the code below dereferences them
    // without further checks.
    if (!query || !sbp)
        return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kTovinStatusInvalidArgument,
                      "No query or score block given for the protein lookup table");
    if (wrap->kind == eLookupCompressedAa) {
        TovinCompressedAaLookupTable* lut = nullptr;
        int32_t status = TovinCompressedAaLookupTableNew(query, lookup_segments, &lut,
                                                         lookup_options, sbp);
        wrap->table = lut;
        if (status)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kTovinStatusInvalidArgument,
                          "The compressed-alphabet lookup table cannot be built for this "
                          "matrix and word size");
    } else {
        TovinAaLookupTable* lut = nullptr;
        int32_t status = TovinAaLookupTableNew(lookup_options, &lut);
        wrap->table = lut;
        // Each stage runs only if the one before it returned 0: create, index the query, finalize.
        // A failed creation therefore never reaches the lut dereference, and one status test at
        // the end covers all three.
        if (status == 0) {
            lut->pssm_based = sbp->pssm != nullptr;
            // With a position-specific matrix its scores are used in place of the general score
            // matrix. The pssm_based flag must agree with this choice, so both follow from the
            // same pointer.
            int32_t** rows = sbp->pssm ? sbp->pssm->matrix->scores : sbp->score_matrix->scores;
            status = TovinAaLookupIndexQuery(lut, rows, query, lookup_segments, 0);
        }
        // The flag passed to the finalizer depends on the query length: 65533 letters give true,
        // 65534 give false.
        if (status == 0)
            status = TovinAaLookupFinalize(lut, query->length <= 65533);
        if (status)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kTovinStatusOutOfMemory,
                          "The protein lookup table cannot be built");
    }
    TovinChooseProteinScanSubject(wrap);
    return 0;
}

// An empty wrapper of the kind, handed out through *lookup_wrap_ptr.
static LookupTableWrap* s_NewWrap(LookupTableWrap** lookup_wrap_ptr, ELookupTableType kind)
{
    // Zeroed memory makes the table pointer null, so a wrapper freed before its table is built
    // carries no stray pointer. If the allocation fails, the caller's pointer is set to null as
    // well.
    LookupTableWrap* wrap = static_cast<LookupTableWrap*>(calloc(1, sizeof(LookupTableWrap)));
    *lookup_wrap_ptr = wrap;
    if (wrap)
        wrap->kind = kind;
    return wrap;
}

// The query letters the profiles' alphabet lacks.
static void s_MaskForProfiles(TOVIN_SequenceBlk* query, const RPSLookupTable* lut)
{
    // A null query is accepted and skipped. The limit of 27 also keeps the letter count well
    // within the uint8_t cast.
    if (lut->alphabet_letters <= 27 && query)
        Tovin_MaskUnsupportedAA(query, static_cast<uint8_t>(lut->alphabet_letters));
}

// On success the caller owns the wrapper and releases it with LookupTableWrapFree. A rejected
// argument returns before *lookup_wrap_ptr is written, while later failures leave it null.
static int16_t s_WrapInitMT(TOVIN_SequenceBlk* query,
                            const LookupTableOptions* lookup_options,
                            const QuerySetUpOptions* query_options,
                            TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                            LookupTableWrap** lookup_wrap_ptr, const TovinRPSInfo* rps_info,
                            Tovin_Message** error_msgs_ptr, TovinSeqSrc* seq_src,
                            uint32_t num_threads)
{
    // Done before the argument check, so even an invalid-argument return leaves a null message
    // list and not a stale pointer.
    if (error_msgs_ptr)
        *error_msgs_ptr = nullptr;
    if (!lookup_wrap_ptr || !lookup_options)
        return kTovinStatusInvalidArgument;
    // The kind starts as the requested type. For nucleotide types s_NaLookupTableInit replaces it
    // with the layout it chose, so eLookupMixedMQ is a request and not a final kind.
    LookupTableWrap* wrap =
        s_NewWrap(lookup_wrap_ptr, static_cast<ELookupTableType>(lookup_options->lut_type));
    if (!wrap)
        return kTovinStatusOutOfMemory;

    switch (lookup_options->lut_type) {
    case eLookupRps: {
        if (!rps_info)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kTovinStatusInvalidArgument,
                          "No profile database files given for the profile lookup table");
        RPSLookupTable* lut = nullptr;
        int status = RPSLookupTableNew(rps_info, &lut);
        wrap->table = lut;
        // A table over a file with a bad header has unset cells: searching
        // it would read garbage, so the wrapper is not handed out.
        if (status == -1)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, -1,
                          "The profile lookup file is corrupt or built for another architecture");
        if (status == -2)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, -2,
                          "The profile file is corrupt or built for another architecture");
        if (status == kRPSFreqRatiosTooShort)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kRPSFreqRatiosTooShort,
                          "The frequency ratios file (.freq) is too short for the profiles");
        if (status == kRPSKarlinKTooFew)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kRPSKarlinKTooFew,
                          "The profile description file (.aux) has fewer Karlin K values "
                          "than there are profiles");
        // The specific codes were handled above, so every other non-zero status is reported as
        // lack of memory.
        if (status != 0)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kTovinStatusOutOfMemory,
                          "Out of memory building the profile lookup table");
        // Must follow the status checks, as it reads the alphabet size from the finished table.
        s_MaskForProfiles(query, lut);
        return 0;
    }
    // No table is built for this kind: the wrapper is handed out with a null table, and
    // GetOffsetArraySize then gives its base size.
    case eLookupIndexedMQ:
        return 0;
    case eLookupMQ:
    case eLookupSmallNa:
    case eLookupNa:
    case eLookupMixedMQ:
    case eLookupNaHash: {
        const int16_t status = s_NaLookupTableInit(wrap, query, lookup_options, query_options,
                                                   lookup_segments, seq_src, num_threads);
        if (status)
            return s_Fail(lookup_wrap_ptr, error_msgs_ptr, status,
                          "The nucleotide lookup table could not be built");
        return 0;
    }
    case eLookupAa:
    case eLookupCompressedAa:
    case eLookupPhi:
    case eLookupPhiNa:
        return s_InitQueryTable(wrap, query, lookup_options, lookup_segments, sbp,
                                lookup_wrap_ptr, error_msgs_ptr);
    default:
        return 0;
    }
}

int16_t LookupTableWrapInit_MT(TOVIN_SequenceBlk* query,
                               const LookupTableOptions* lookup_options,
                               const QuerySetUpOptions* query_options,
                               TovinSeqLoc* lookup_segments, TovinScoreBlk* sbp,
                               LookupTableWrap** lookup_wrap_ptr, const TovinRPSInfo* rps_info,
                               Tovin_Message** error_msgs_ptr, TovinSeqSrc* seq_src,
                               uint32_t num_threads)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_WrapInitMT(query, lookup_options, query_options, lookup_segments, sbp,
                            lookup_wrap_ptr, rps_info, error_msgs_ptr, seq_src, num_threads);
    });
}

// Makes a profile wrapper from an already prepared table instead of reading the profile files
// again. The wrapper gets its own RPSLookupTable object, which LookupTableWrapFree destroys like a
// built one. Masking is repeated here because it depends on the query and not on the table.
int16_t RPSLookupTableWrapShare(TOVIN_SequenceBlk* query, const RPSLookupTable* prepared,
                                LookupTableWrap** lookup_wrap_ptr,
                                Tovin_Message** error_msgs_ptr)
{
    if (error_msgs_ptr)
        *error_msgs_ptr = nullptr;
    if (!lookup_wrap_ptr || !prepared)
        return kTovinStatusInvalidArgument;
    LookupTableWrap* wrap = s_NewWrap(lookup_wrap_ptr, eLookupRps);
    if (!wrap)
        return kTovinStatusOutOfMemory;
    RPSLookupTable* lut = nullptr;
    const int status = RPSLookupTableShare(prepared, &lut);
    wrap->table = lut;
    if (status != 0)
        return s_Fail(lookup_wrap_ptr, error_msgs_ptr, kTovinStatusOutOfMemory,
                      "Out of memory building the profile lookup table");
    s_MaskForProfiles(query, lut);
    return 0;
}

// Picks the destructor by kind, since the table pointer carries no type of its own. It returns
// null so that callers can clear their pointer in the same statement, and a null wrapper is
// accepted.
LookupTableWrap* LookupTableWrapFree(LookupTableWrap* lookup_wrap)
{
    if (!lookup_wrap)
        return nullptr;
    if (lookup_wrap->kind == eLookupRps)
        RPSLookupTableDestruct(static_cast<RPSLookupTable*>(lookup_wrap->table));
    else if (lookup_wrap->kind == eLookupAa)
        TovinAaLookupTableDestruct(static_cast<TovinAaLookupTable*>(lookup_wrap->table));
    else if (lookup_wrap->kind == eLookupCompressedAa)
        TovinCompressedAaLookupTableDestruct(
            static_cast<TovinCompressedAaLookupTable*>(lookup_wrap->table));
    else if (lookup_wrap->kind == eLookupPhi || lookup_wrap->kind == eLookupPhiNa)
        SPHIPatternSearchBlkFree(static_cast<SPHIPatternSearchBlk*>(lookup_wrap->table));
    else
        s_NaLookupTableDestruct(lookup_wrap);
    free(lookup_wrap);
    return nullptr;
}

// Gives a base of 4096 entries plus the longest cell or chain of the table. A longest cell of 10
// yields 4106; a null wrapper, a null table or another kind yields 4096.
int GetOffsetArraySize(const LookupTableWrap* lookup_wrap)
{
    // The profile table sorts its hits into its own buckets; a protein table
    // needs room for its longest cell on top.
    if (lookup_wrap && lookup_wrap->kind == eLookupAa && lookup_wrap->table)
        return static_cast<const TovinAaLookupTable*>(lookup_wrap->table)->largest_cell + 4096;
    if (lookup_wrap && lookup_wrap->kind == eLookupCompressedAa && lookup_wrap->table)
        return static_cast<const TovinCompressedAaLookupTable*>(lookup_wrap->table)
                   ->largest_cell + 4096;
    if (lookup_wrap && lookup_wrap->table && s_IsNaKind(lookup_wrap->kind))
        return s_NaMaxOffsetsPerWord(lookup_wrap) + 4096;
    return 4096;
}

// ---- word-hit lists -----------------------------------------------------

enum { kWordHitListInit = 8, kWordHitHeader = 2 };

// Appends a query position to the cell of a word. A cell is one malloc'd array: entry 0 holds its
// capacity in integers, entry 1 the number of hits, and the hits start at entry 2. Returns -1 when
// memory runs out.
int TovinLookupAddWordHit(int32_t** backbone, int32_t word_length, int32_t bits_per_letter,
                          const uint8_t* word, int32_t query_pos)
{
    // Letters are packed with the first one highest. With 2 bits per letter, the word 1, 2, 3
    // becomes 1, then 6, then 27. Each letter must fit its bits, or it would spill into its
    // neighbour, and the backbone must cover every packed value.
    int32_t index = 0;
    for (int32_t i = 0; i < word_length; ++i)
        index = (index << bits_per_letter) | word[i];
    int32_t* list = backbone[index];
    if (!list) {
        list = static_cast<int32_t*>(malloc(kWordHitListInit * sizeof(int32_t)));
        if (!list)
            return -1;
        list[0] = kWordHitListInit;
        list[1] = 0;
        backbone[index] = list;
    } else if (list[1] + kWordHitHeader == list[0]) {
        // The capacity doubles. A list of 8 is full at 6 hits and grows to 2 * 6 + 4 = 16, which
        // is full at 14 hits and grows to 32.
        int32_t new_size = 2 * list[1] + 4;
        int32_t* grown = static_cast<int32_t*>(realloc(list, new_size * sizeof(int32_t)));
        // A failed realloc leaves the old block intact, and the backbone still points to it, so
        // the earlier hits remain valid and can be freed.
        if (!grown)
            return -1;
        list = grown;
        list[0] = new_size;
        // The block may have moved, so the backbone must be pointed at the new address.
        backbone[index] = list;
    }
    list[kWordHitHeader + list[1]++] = query_pos;
    return 0;
}

// Calls add(word_start) for every word of lut_word_length letters in the
// ranges that holds no letter outside the alphabet; stops on a non-zero
// answer.
template <class TAdd>
static int s_WalkExactWords(int32_t word_length, int32_t bits_per_letter,
                            int32_t lut_word_length, const TOVIN_SequenceBlk* query,
                            const TovinSeqLoc* locations, TAdd add)
{
    const uint8_t* seq = query->sequence;
    // Has every bit set above the letter bits. With 2 bits per letter, any value of 4 or more
    // counts as outside the alphabet.
    const int invalid = ~((1 << bits_per_letter) - 1);
    for (const TovinSeqLoc* loc = locations; loc; loc = loc->next_loc) {
        int32_t from = loc->seq_range->left;
        int32_t to = loc->seq_range->right;
        // Ranges are inclusive at both ends. One too short for a full word of word_length is
        // skipped, even if a shorter lookup word would fit in it.
        if (to - from + 1 < word_length)
            continue;
        // The smallest position, counted one past the word's end, at which a complete word is
        // available. For a range starting at 10 and words of 4 it is 14, for the word at 10 to 13.
        int32_t first_allowed_end = from + lut_word_length;
        for (int32_t r = from; r <= to; ++r) {
            // The word ending just before r is reported before letter r is tested, because r is
            // not part of it. If letter 12 is invalid with words of 4, the bound moves to 17, so
            // the next word covers 13 to 16.
            if (r >= first_allowed_end) {
                int status = add(r - lut_word_length);
                if (status)
                    return status;
            }
            if (seq[r] & invalid)
                first_allowed_end = r + lut_word_length + 1;
        }
        // The loop reports a word one step after its last letter, so the word ending exactly at
        // the range's right end is still due. An invalid letter within that word has moved the
        // bound past to + 1 and suppresses it.
        if (to + 1 >= first_allowed_end) {
            int status = add(to + 1 - lut_word_length);
            if (status)
                return status;
        }
    }
    return 0;
}

// Stores the zero-based start of each word in its direct backbone cell. The walk ends at the first
// failed allocation and returns its -1, with the hits added so far left in place.
int TovinLookupIndexQueryExactMatches(int32_t** backbone, int32_t word_length,
                                      int32_t bits_per_letter, int32_t lut_word_length,
                                      const TOVIN_SequenceBlk* query,
                                      const TovinSeqLoc* locations)
{
    return s_WalkExactWords(word_length, bits_per_letter, lut_word_length, query, locations,
                            [&](int32_t start) {
                                return TovinLookupAddWordHit(backbone, lut_word_length,
                                                             bits_per_letter,
                                                             query->sequence + start, start);
                            });
}

// ---- chained cells of hashed tables ------------------------------------

BackboneCell* BackboneCellNew(uint32_t word, int32_t offset)
{
    BackboneCell* cell = static_cast<BackboneCell*>(calloc(1, sizeof(BackboneCell)));
    if (cell)
        BackboneCellInit(cell, word, offset);
    return cell;
}

// Leaves next_cell untouched. The first cell of a bucket lives in the backbone array and must
// already be zeroed, while BackboneCellNew gets its null link from calloc.
int32_t BackboneCellInit(BackboneCell* cell, uint32_t word, int32_t offset)
{
    if (!cell)
        return -1;
    cell->packed_word = static_cast<int32_t>(word);
    cell->chain_head = offset;
    cell->offset_count = 1;
    return 0;
}

// Frees the given cell along with its chain, so it suits cells from BackboneCellNew and not an
// element inside a backbone array. The link is read before the cell is released.
int32_t BackboneCellFree(BackboneCell* cell)
{
    while (cell) {
        BackboneCell* next = cell->next_cell;
        free(cell);
        cell = next;
    }
    return 0;
}

// Threads the positions of equal words through the offsets array, with one cell per distinct word
// and collisions chained behind the bucket. The backbone must start with zero counts, and offsets
// needs an entry for the largest word start plus one.
int TovinHashLookupIndexQueryExactMatches(BackboneCell* backbone, int32_t* offsets,
                                          int32_t word_length, int32_t bits_per_letter,
                                          int32_t lut_word_length,
                                          const TOVIN_SequenceBlk* query,
                                          const TovinSeqLoc* locations,
                                          TovinLookupHashFunction hash_function,
                                          uint32_t hash_bits, const uint32_t* presence_bits)
{
    return s_WalkExactWords(
        word_length, bits_per_letter, lut_word_length, query, locations, [&](int32_t start) {
            uint32_t word = 0;
            for (int32_t i = 0; i < lut_word_length; ++i)
                word = (word << bits_per_letter) | query->sequence[start + i];
            // The optional filter has one bit per packed word: word 37 is bit 5 of element 1.
            // Returning 0 for an absent word skips it and lets the walk go on.
            if (presence_bits && !(presence_bits[word >> 5] & (1u << (word & 31))))
                return 0;
            BackboneCell* cell = backbone + hash_function(word, hash_bits);
            // Positions are shifted by one so that 0 can end a chain. For a word at 3 and then at
            // 9, offsets[4] is 0 and offsets[10] is 4, with the chain head at 10, so the newest
            // position comes first.
            const int32_t value = start + 1;
            if (cell->offset_count == 0) {
                BackboneCellInit(cell, word, value);
                offsets[value] = 0;
                return 0;
            }
            // Leaves the loop with cell at the end of the chain when no cell holds the word, which
            // is where the new one is attached.
            for (;;) {
                if (cell->packed_word == static_cast<int32_t>(word)) {
                    offsets[value] = cell->chain_head;
                    cell->chain_head = value;
                    cell->offset_count++;
                    return 0;
                }
                if (!cell->next_cell)
                    break;
                cell = cell->next_cell;
            }
            cell->next_cell = BackboneCellNew(word, value);
            // On failure the link stays null, so the existing chain is still well formed and the
            // walk stops with -1.
            if (!cell->next_cell)
                return -1;
            offsets[value] = 0;
            return 0;
        });
}

// Adds right minus left for each range, one less than its letters. Ranges 10 to 20 and 30 to 35
// give 15, with a largest offset of 35. An empty list gives 0 for both, and the output pointer may
// be null.
uint32_t EstimateNumTableEntries(const TovinSeqLoc* locations, int32_t* max_offset_out)
{
    uint32_t total = 0;
    int32_t max_offset = 0;
    for (const TovinSeqLoc* loc = locations; loc; loc = loc->next_loc) {
        total += static_cast<uint32_t>(loc->seq_range->right - loc->seq_range->left);
        if (loc->seq_range->right > max_offset)
            max_offset = loc->seq_range->right;
    }
    if (max_offset_out)
        *max_offset_out = max_offset;
    return total;
}

// Raises x to the power n by repeated squaring. For 3 to the 5th, the result takes 3, x goes to 9
// and then 81, and 3 * 81 gives 243. An exponent of zero or less yields 1, and the result must fit
// in int32_t.
int32_t iexp(int32_t x, int32_t n)
{
    int32_t result = 1;
    while (n > 0) {
        if (n & 1)
            result *= x;
        n >>= 1;
        if (n > 0)  // squaring past the last bit could overflow
            x *= x;
    }
    return result;
}

// Rounds the base-2 logarithm down by counting shifts: 1000 gives 9. Both 0 and 1 give 0, and a
// negative value gives 63 because it is shifted as unsigned.
int32_t ilog2(int64_t x)
{
    int32_t lg = 0;
    uint64_t v = static_cast<uint64_t>(x);
    while (v > 1) {
        v >>= 1;
        ++lg;
    }
    return lg;
}

// Writes a cyclic sequence holding every n-letter word over k letters once. The output needs room
// for k to the power n bytes; n = 2 and k = 2 give 0, 0, 1, 1. The wrap-around letters are not
// repeated at the end. A null alphabet writes the raw indices.
void debruijn(int32_t n, int32_t k, uint8_t* output, const uint8_t* alphabet)
{
    if (n <= 0 || k <= 0 || !output)
        return;
    // One extra element because the word is indexed from 1. Zeroing makes the smallest word the
    // starting point, and if the allocation fails the output is left unwritten.
    int32_t* a = static_cast<int32_t*>(calloc(n + 1, sizeof(int32_t)));
    if (!a)
        return;
    // Lyndon words in lexicographic order; those whose length divides n
    // concatenate to the sequence.
    int32_t p = 1;
    for (;;) {
        if (n % p == 0)
            for (int32_t j = 1; j <= p; ++j) {
                uint8_t letter = static_cast<uint8_t>(a[j]);
                *output++ = alphabet ? alphabet[letter] : letter;
            }
        // Finds the last letter that can still be raised. When all of them are k - 1, the final
        // word has been handled and i reaches 0.
        int32_t i = n;
        while (i > 0 && a[i] == k - 1)
            --i;
        if (i == 0)
            break;
        // After the raise, the prefix of length i is repeated to fill all n places, and i becomes
        // the length of the next Lyndon word. With n = 2 and k = 2, the word 0, 1 turns into 1, 1
        // with length 1.
        a[i]++;
        for (int32_t j = i + 1; j <= n; ++j)
            a[j] = a[j - i];
        p = i;
    }
    free(a);
}

}  // namespace vorn
