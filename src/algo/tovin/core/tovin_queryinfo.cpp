/*
 * Keeps the table that lays several queries, each with a fixed number of contexts (strands or
 * frames), end to end in one sequence buffer, one separator position after each non-empty context.
 * A context's place in the table gives its query and frame; its offset and length give its place
 * in the buffer, and searches, length sums and offset arrays work from these. A single query can
 * be cut out as a view of that buffer. A second group records which queries, contexts and offsets
 * fall in each chunk of a split query. Free functions return null, so a constructor that fails
 * halfway can clean up and return in one statement.
 */
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_message.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

SPHIQueryInfo* SPHIQueryInfoNew(void)
{
    return static_cast<SPHIQueryInfo*>(calloc(1, sizeof(SPHIQueryInfo)));
}

SPHIQueryInfo* SPHIQueryInfoFree(SPHIQueryInfo* info)
{
    if (info) {
        free(info->occurrences);
        free(info->pattern_text);
        free(info);
    }
    return nullptr;
}

// Deep copy. A null input and a failed allocation both return null, so a caller that must tell
// them apart has to test the input first.
SPHIQueryInfo* SPHIQueryInfoCopy(const SPHIQueryInfo* info)
{
    if (!info)
        return nullptr;
    SPHIQueryInfo* copy = SPHIQueryInfoNew();
    if (!copy)
        return nullptr;
    *copy = *info;
    // Both pointers still name the original's arrays after the struct assignment. They are cleared
    // before anything can fail, or the clean-up below would free memory the original owns.
    copy->occurrences = nullptr;
    copy->pattern_text = nullptr;
    if (info->capacity > 0 && info->occurrences) {
        // Copies the whole capacity, not just the entries in use, so that the capacity field taken
        // over from the original stays true of the new array.
        copy->occurrences = static_cast<SPHIPatternOccurrence*>(
            TovinMemDup(info->occurrences, info->capacity * sizeof(SPHIPatternOccurrence)));
        if (!copy->occurrences)
            return SPHIQueryInfoFree(copy);
    }
    if (info->pattern_text && !(copy->pattern_text = TovinMemDupStr(info->pattern_text)))
        return SPHIQueryInfoFree(copy);
    return copy;
}

// Inverse of the table's layout, by integer division: one context per query for proteins, six for
// translated queries, two otherwise. Translated context 13 gives 13 / 6 = query 2; nucleotide
// context 5 gives 5 / 2 = query 2.
int Tovin_GetQueryIndexFromContext(int context, ETovinProgramType program)
{
    if (program == eProgPsiTtovinn || Tovin_QueryIsProtein(program))
        return context;
    if (Tovin_QueryIsTranslated(program))
        return context / 6;
    return context / 2;
}

// Both values follow from the index and the program alone, so they can be set again whenever a
// table is rebuilt.
static void s_SetContextIdentity(TovinContextInfo* ctx, int index, ETovinProgramType program)
{
    ctx->query_index = Tovin_GetQueryIndexFromContext(index, program);
    ctx->reading_frame = TOVIN_ContextToFrame(program, index);
}

// Makes a table with identities set and every context marked valid, but with offsets and lengths
// still zero: the caller fills those in before any offset search.
TovinQueryInfo* TovinQueryInfoNew(ETovinProgramType program, int num_queries)
{
    if (num_queries <= 0)
        return nullptr;
    TovinQueryInfo* info = static_cast<TovinQueryInfo*>(calloc(1, sizeof(TovinQueryInfo)));
    if (!info)
        return nullptr;
    const unsigned int per_query = TOVIN_GetNumberOfContexts(program);
    info->query_count = num_queries;
    info->last_context = static_cast<int32_t>(per_query * num_queries) - 1;
    // A program with no contexts gives last_context = -1. The array then stays null and the loop
    // below does not run.
    if (info->last_context >= 0) {
        info->context_array = static_cast<TovinContextInfo*>(
            calloc(info->last_context + 1, sizeof(TovinContextInfo)));
        if (!info->context_array)
            return TovinQueryInfoFree(info);
    }
    for (int i = 0; i <= info->last_context; ++i) {
        s_SetContextIdentity(&info->context_array[i], i, program);
        info->context_array[i].is_valid = true;
    }
    return info;
}

TovinQueryInfo* TovinQueryInfoFree(TovinQueryInfo* info)
{
    if (info) {
        free(info->context_array);
        SPHIQueryInfoFree(info->pattern_hits);
        free(info);
    }
    return nullptr;
}

// Deep copy, the pattern hits included; freeing either one leaves the other whole.
TovinQueryInfo* TovinQueryInfoDup(const TovinQueryInfo* info)
{
    if (!info)
        return nullptr;
    TovinQueryInfo* copy = static_cast<TovinQueryInfo*>(TovinMemDup(info, sizeof *info));
    if (!copy)
        return nullptr;
    // Cleared at once for the same reason as in SPHIQueryInfoCopy: until they are duplicated,
    // these are the original's.
    copy->context_array = nullptr;
    copy->pattern_hits = nullptr;
    if (info->context_array && info->last_context >= 0) {
        copy->context_array = static_cast<TovinContextInfo*>(TovinMemDup(
            info->context_array, (info->last_context + 1) * sizeof(TovinContextInfo)));
        if (!copy->context_array)
            return TovinQueryInfoFree(copy);
    }
    if (info->pattern_hits && !(copy->pattern_hits = SPHIQueryInfoCopy(info->pattern_hits)))
        return TovinQueryInfoFree(copy);
    return copy;
}

// Finds the last context that starts at or before the offset. The separator after a context
// therefore counts as that context's, and of contexts sharing an offset the last one wins. Context
// 0 is returned without a test, so an offset before it also gives 0.
int BSearchContextInfo(int32_t offset, const TovinQueryInfo* info)
{
    int32_t lo = 0, hi = info->last_context + 1;
    // The range can be narrowed by division only when contexts are counted from 0 and none is
    // empty, since each then takes its length plus one position.
    if (info->shortest_context > 0 && info->max_length > 0 && info->first_context == 0) {
        const uint32_t uoff = static_cast<uint32_t>(offset);
        // With lengths 10, 20 and 15 the offsets are 0, 11 and 32. For offset 33, lo = 33 / 21 = 1
        // and hi = min(3, 33 / 11 + 1) = 3; one step, at context 2, ends the search.
        lo = static_cast<int32_t>(std::min<uint32_t>(info->last_context,
                                                      uoff / (info->max_length + 1)));
        hi = static_cast<int32_t>(std::min<uint32_t>(
            hi, uoff / (info->shortest_context + 1) + 1));
    }
    // Context hi starts after the offset or is one past the table, while lo is the best candidate
    // so far. The loop stops when they are neighbours.
    while (lo < hi - 1) {
        int32_t mid = (lo + hi) / 2;
        if (info->context_array[mid].query_offset <= offset)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

int Tovin_GetQueryIndexFromQueryOffset(int offset, ETovinProgramType program,
                                       const TovinQueryInfo* info)
{
    return Tovin_GetQueryIndexFromContext(BSearchContextInfo(offset, info), program);
}

int32_t TovinQueryInfoGetQueryLength(const TovinQueryInfo* info, ETovinProgramType program,
                                     int query_index)
{
    const TovinContextInfo* ctx = info->context_array;
    // The three frames of a strand hold two codons' starts fewer than the strand has bases, so
    // their protein lengths plus 2 give the length in bases: 100 bases make frames of 33, 33 and
    // 32, and 98 + 2 = 100.
    if (Tovin_QueryIsTranslated(program)) {
        int c = 6 * query_index;
        // An empty first frame means this strand was left out; the other strand's three frames
        // give the same length.
        if (ctx[c].context_length == 0)
            c += 3;
        return ctx[c].context_length + ctx[c + 1].context_length + ctx[c + 2].context_length + 2;
    }
    const unsigned int per_query = TOVIN_GetNumberOfContexts(program);
    const int c = query_index * static_cast<int>(per_query);
    int32_t length = ctx[c].context_length;
    // The mapping flag is masked off so that mapping searches take this path too. When the first
    // strand is empty, the second supplies the length.
    if ((program & ~static_cast<uint32_t>(kProgMapping)) == eProgTovinn && length <= 0)
        length = ctx[c + 1].context_length;
    return length;
}

// First and one-past-last context of a query.
static void s_QueryContexts(ETovinProgramType program, int query_index, int* first, int* end)
{
    int per_query = static_cast<int>(TOVIN_GetNumberOfContexts(program));
    // Treats a program without a context count as having one context per query, so that the range
    // is not empty.
    if (per_query == 0)
        per_query = 1;
    *first = query_index * per_query;
    *end = *first + per_query;
}

// Returns the first nonzero value among the query's contexts, since some may have none set; 0
// means that no context has one.
int64_t TovinQueryInfoGetEffSearchSpace(const TovinQueryInfo* info, ETovinProgramType program,
                                        int query_index)
{
    int first, end;
    s_QueryContexts(program, query_index, &first, &end);
    for (int c = first; c < end && c <= info->last_context; ++c)
        if (info->context_array[c].eff_searchsp != 0)
            return info->context_array[c].eff_searchsp;
    return 0;
}

// Writes the value to each context of the query, empty ones included, so that the getter finds it
// at the first. Contexts past the table's end are skipped.
void TovinQueryInfoSetEffSearchSpace(TovinQueryInfo* info, ETovinProgramType program,
                                     int query_index, int64_t value)
{
    int first, end;
    s_QueryContexts(program, query_index, &first, &end);
    for (int c = first; c < end && c <= info->last_context; ++c)
        info->context_array[c].eff_searchsp = value;
}

// Counts the separators as well: one before the first context and one after each non-empty one.
// Lengths 10, 20 and 15 put the last context at 32, giving 32 + 15 + 2 = 49, which is 45 residues
// and 4 separators. An empty last context adds none of its own.
uint32_t QueryInfo_GetSeqBufLen(const TovinQueryInfo* info)
{
    const TovinContextInfo& last = info->context_array[info->last_context];
    return last.query_offset + last.context_length + 1 + (last.context_length ? 1 : 0);
}

// Returns one entry more than there are contexts, the last being where a further context would
// start. The caller frees the array; null means that memory ran out.
int32_t* ContextOffsetsToOffsetArray(const TovinQueryInfo* info)
{
    const int n = info->last_context + 1;
    int32_t* offsets = static_cast<int32_t*>(calloc(n + 1, sizeof(int32_t)));
    if (!offsets)
        return nullptr;
    for (int i = 0; i < n; ++i)
        offsets[i] = info->context_array[i].query_offset;
    const TovinContextInfo& last = info->context_array[n - 1];
    // An empty last context repeats its own offset, because OffsetArrayToContextOffsets reads two
    // equal neighbours as length 0.
    offsets[n] = last.context_length == 0 ? last.query_offset
                                          : last.query_offset + last.context_length + 1;
    return offsets;
}

// Needs last_context set beforehand and one offset more than there are contexts. Leaves is_valid
// as it was, which in an array allocated here is zero.
void OffsetArrayToContextOffsets(TovinQueryInfo* info, const int32_t* offsets,
                                 ETovinProgramType program)
{
    const int n = info->last_context + 1;
    if (!info->context_array) {
        info->context_array = static_cast<TovinContextInfo*>(calloc(n, sizeof(TovinContextInfo)));
        if (!info->context_array)
            return;
    }
    for (int i = 0; i < n; ++i) {
        TovinContextInfo* ctx = &info->context_array[i];
        ctx->query_offset = offsets[i];
        // The 1 taken off is the separator. Offsets 0, 11, 11, 32 give lengths 10, 0 and 20;
        // without the equality test the empty context would get -1.
        ctx->context_length = (offsets[i + 1] == offsets[i]) ? 0 : offsets[i + 1] - offsets[i] - 1;
        s_SetContextIdentity(ctx, i, program);
    }
}

// Structures passed in are reused, and a reused table must have room for one query's contexts. The
// outputs are written only once both structures exist, so a failure leaves the caller's pointers
// unchanged.
int Tovin_GetOneQueryStructs(TovinQueryInfo** one_info_ptr, TOVIN_SequenceBlk** one_seq_ptr,
                             const TovinQueryInfo* info, const TOVIN_SequenceBlk* seq,
                             int query_index)
{
    if (!one_info_ptr || !one_seq_ptr || !info || !seq || query_index < 0
        || query_index >= info->query_count)
        return -1;
    // Contexts per query, recovered without the program: 3 queries of 2 contexts have last_context
    // 5, and 5 / 3 + 1 = 2.
    const int n = info->last_context / info->query_count + 1;
    const int first = query_index * n;
    const int32_t shift = info->context_array[first].query_offset;

    TovinQueryInfo* one = *one_info_ptr;
    if (!one) {
        one = static_cast<TovinQueryInfo*>(calloc(1, sizeof(TovinQueryInfo)));
        if (!one)
            return -1;
        one->context_array = static_cast<TovinContextInfo*>(calloc(n, sizeof(TovinContextInfo)));
        if (!one->context_array) {
            free(one);
            return -1;
        }
    }
    TOVIN_SequenceBlk* one_seq = *one_seq_ptr;
    if (!one_seq && TovinSeqBlkNew(&one_seq) != 0) {
        // Only a table allocated in this call is freed; the caller's own is left alone.
        if (!*one_info_ptr)
            TovinQueryInfoFree(one);
        return -1;
    }
    *one_info_ptr = one;
    *one_seq_ptr = one_seq;

    one->query_count = 1;
    one->last_context = n - 1;
    memcpy(one->context_array, info->context_array + first, n * sizeof(TovinContextInfo));
    // Offsets move back by as much as the sequence pointer below moves forward, so each context
    // still meets its own residues.
    for (int i = 0; i < n; ++i)
        one->context_array[i].query_offset -= shift;

    // Overwrites a reused block without freeing anything, so it must not be the sole owner of a
    // buffer.
    memset(one_seq, 0, sizeof *one_seq);
    one_seq->sequence = seq->sequence + shift;
    // Runs to the last residue of the query's last context: separators between its contexts are
    // counted, the one after it is not.
    one_seq->length = one->context_array[n - 1].query_offset
                      + one->context_array[n - 1].context_length;
    one_seq->ordinal_id = query_index;
    // The residues belong to the original block, which must outlive this view.
    one_seq->sequence_allocated = false;
    return 0;
}

SSplitQueryBlk* SplitQueryBlkNew(uint32_t num_chunks, Boolean gapped_merge)
{
    if (num_chunks == 0)
        return nullptr;
    SSplitQueryBlk* blk = static_cast<SSplitQueryBlk*>(calloc(1, sizeof(SSplitQueryBlk)));
    if (!blk)
        return nullptr;
    blk->gapped_merge = gapped_merge;
    // Set before the arrays are made, because SplitQueryBlkFree walks this many chunks even when
    // the block is only partly built.
    blk->chunk_count = num_chunks;
    blk->chunk_query_map =
        static_cast<DynamicUint4Array**>(calloc(num_chunks, sizeof(DynamicUint4Array*)));
    blk->chunk_ctx_map =
        static_cast<DynamicInt4Array**>(calloc(num_chunks, sizeof(DynamicInt4Array*)));
    blk->chunk_offset_map =
        static_cast<DynamicUint4Array**>(calloc(num_chunks, sizeof(DynamicUint4Array*)));
    blk->chunk_bounds = static_cast<SSeqRange*>(calloc(num_chunks, sizeof(SSeqRange)));
    if (!blk->chunk_query_map || !blk->chunk_ctx_map || !blk->chunk_offset_map
        || !blk->chunk_bounds)
        return SplitQueryBlkFree(blk);
    for (uint32_t i = 0; i < num_chunks; ++i) {
        blk->chunk_query_map[i] = DynamicUint4ArrayNew();
        blk->chunk_ctx_map[i] = DynamicInt4ArrayNew();
        blk->chunk_offset_map[i] = DynamicUint4ArrayNew();
        if (!blk->chunk_query_map[i] || !blk->chunk_ctx_map[i] || !blk->chunk_offset_map[i])
            return SplitQueryBlkFree(blk);
    }
    return blk;
}

SSplitQueryBlk* SplitQueryBlkFree(SSplitQueryBlk* blk)
{
    if (!blk)
        return nullptr;
    // The map arrays are tested one by one since construction may have failed before any of them
    // was made; their entries may then be null as well.
    for (uint32_t i = 0; i < blk->chunk_count; ++i) {
        if (blk->chunk_query_map)
            DynamicUint4ArrayFree(blk->chunk_query_map[i]);
        if (blk->chunk_ctx_map)
            DynamicInt4ArrayFree(blk->chunk_ctx_map[i]);
        if (blk->chunk_offset_map)
            DynamicUint4ArrayFree(blk->chunk_offset_map[i]);
    }
    free(blk->chunk_query_map);
    free(blk->chunk_ctx_map);
    free(blk->chunk_offset_map);
    free(blk->chunk_bounds);
    free(blk);
    return nullptr;
}

Boolean SplitQueryBlk_AllowGap(const SSplitQueryBlk* blk)
{
    return blk ? blk->gapped_merge : false;
}

// Shared test of the chunk functions. The index is unsigned, so a negative number passed by a
// caller turns into a large one and is refused.
static bool s_BadChunk(const SSplitQueryBlk* blk, uint32_t chunk)
{
    return !blk || chunk >= blk->chunk_count;
}

// Stores the bounds as given; their order and any overlap with neighbouring chunks are not
// checked.
int16_t SplitQueryBlk_SetChunkBounds(SSplitQueryBlk* blk, uint32_t chunk, int start, int end)
{
    if (s_BadChunk(blk, chunk))
        return -1;
    blk->chunk_bounds[chunk].left = start;
    blk->chunk_bounds[chunk].right = end;
    return 0;
}

int16_t SplitQueryBlk_GetChunkBounds(const SSplitQueryBlk* blk, uint32_t chunk, int* start,
                                     int* end)
{
    if (s_BadChunk(blk, chunk) || !start || !end)
        return -1;
    *start = blk->chunk_bounds[chunk].left;
    *end = blk->chunk_bounds[chunk].right;
    return 0;
}

// Reports any failed append as out of memory, keeping -1 for bad arguments.
static int16_t s_AppendStatus(int status)
{
    return status == 0 ? 0 : kTovinStatusOutOfMemory;
}

// Appends without looking for duplicates, so a query added twice is listed and counted twice.
int16_t SplitQueryBlk_AddQueryToChunk(SSplitQueryBlk* blk, uint32_t query_index, uint32_t chunk)
{
    if (s_BadChunk(blk, chunk))
        return -1;
    return s_AppendStatus(DynamicUint4Array_Append(blk->chunk_query_map[chunk], query_index));
}

int16_t SplitQueryBlk_AddContextToChunk(SSplitQueryBlk* blk, int32_t context, uint32_t chunk)
{
    if (s_BadChunk(blk, chunk))
        return -1;
    return s_AppendStatus(DynamicInt4Array_Append(blk->chunk_ctx_map[chunk], context));
}

// Offsets and contexts go into separate lists, and nothing here matches them up: a caller that
// pairs them by position must add both in the same order.
int16_t SplitQueryBlk_AddContextOffsetToChunk(SSplitQueryBlk* blk, uint32_t offset,
                                              uint32_t chunk)
{
    if (s_BadChunk(blk, chunk))
        return -1;
    return s_AppendStatus(DynamicUint4Array_Append(blk->chunk_offset_map[chunk], offset));
}

int16_t SplitQueryBlk_GetNumQueriesForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                            size_t* count)
{
    if (s_BadChunk(blk, chunk) || !count)
        return -1;
    *count = blk->chunk_query_map[chunk]->entries_used;
    return 0;
}

// Copy of a map with the all-bits-set terminator.
static int16_t s_CopyTerminated(const DynamicUint4Array* map, uint32_t** out)
{
    *out = static_cast<uint32_t*>(malloc((map->entries_used + 1) * sizeof(uint32_t)));
    // -2 tells a failed allocation from the -1 of a bad argument; the output is then null.
    if (!*out)
        return -2;
    if (map->entries_used)
        memcpy(*out, map->entries, map->entries_used * sizeof(uint32_t));
    (*out)[map->entries_used] = UINT32_MAX;
    return 0;
}

// The caller frees the array. No count is returned: entries 3 and 7 come back as 3, 7, UINT32_MAX,
// and an empty chunk as the terminator alone.
int16_t SplitQueryBlk_GetQueryIndicesForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                              uint32_t** indices)
{
    if (s_BadChunk(blk, chunk) || !indices)
        return -1;
    *indices = nullptr;
    return s_CopyTerminated(blk->chunk_query_map[chunk], indices);
}

int16_t SplitQueryBlk_GetContextOffsetsForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                                uint32_t** offsets)
{
    if (s_BadChunk(blk, chunk) || !offsets)
        return -1;
    *offsets = nullptr;
    return s_CopyTerminated(blk->chunk_offset_map[chunk], offsets);
}

// Unlike the two getters above, returns a count and no terminator. The spare slot keeps the
// allocation from being of size zero for an empty chunk; it is never written and must not be read.
int16_t SplitQueryBlk_GetQueryContextsForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                               int32_t** contexts, uint32_t* count)
{
    if (s_BadChunk(blk, chunk) || !contexts || !count)
        return -1;
    *contexts = nullptr;
    *count = 0;
    const DynamicInt4Array* map = blk->chunk_ctx_map[chunk];
    *contexts = static_cast<int32_t*>(malloc((map->entries_used + 1) * sizeof(int32_t)));
    if (!*contexts)
        return -2;
    if (map->entries_used)
        memcpy(*contexts, map->entries, map->entries_used * sizeof(int32_t));
    *count = map->entries_used;
    return 0;
}

int16_t SplitQueryBlk_SetChunkOverlapSize(SSplitQueryBlk* blk, size_t size)
{
    if (!blk)
        return -1;
    blk->overlap_residues = size;
    return 0;
}

// A null block gives the largest size_t rather than 0, which is a valid overlap.
size_t SplitQueryBlk_GetChunkOverlapSize(const SSplitQueryBlk* blk)
{
    return blk ? static_cast<size_t>(blk->overlap_residues) : static_cast<size_t>(-1);
}

}  // namespace vorn
