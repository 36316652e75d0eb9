/*
 * The queries of a batch are laid end to end in one buffer, and a TovinQueryInfo records where
 * each context, a strand or frame of a query, lies in it. Lookups turn a context number or buffer
 * offset into a query index, so that hits found in the joined buffer can be assigned to their
 * query. For pattern-hit searches the same record also points to the pattern's occurrences. When a
 * batch is too long for one pass, SSplitQueryBlk records which queries, contexts and offsets go to
 * each chunk and how far chunks overlap.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_QUERYINFO__HPP
#define ALGO_TOVIN_CORE___TOVIN_QUERYINFO__HPP

/// Layout of the concatenated queries: contexts, offsets, frames, search spaces;
/// and the record of a query batch split into chunks.

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_util.hpp>

namespace vorn {

/// One pattern occurrence of a pattern-hit search (filled by the pattern search).
struct SPHIPatternOccurrence {
    // Offset 10 with length 4 covers positions 10 to 13; the subject hits of the pattern search
    // store that inclusive end instead of a length.
    int offset;
    int length;
};

// `num_occurrences` entries are in use out of `capacity` allocated, so it must not exceed
// `capacity`. Struct assignment would share both `occurrences` and `pattern_text` between two
// objects.
struct SPHIQueryInfo {
    int                    num_occurrences;
    SPHIPatternOccurrence* occurrences;
    int                    capacity;
    double                 probability;
    char*                  pattern_text;
};

SPHIQueryInfo* SPHIQueryInfoNew(void);
SPHIQueryInfo* SPHIQueryInfoFree(SPHIQueryInfo* info);
SPHIQueryInfo* SPHIQueryInfoCopy(const SPHIQueryInfo* info);

struct TovinContextInfo {
    int32_t  query_offset;
    int32_t  context_length;
    // A product of query and database lengths, hence 64 bits: 1,000 by 3,000,000 is already beyond
    // int32_t.
    int64_t  eff_searchsp;
    int32_t  length_adjustment;
    int32_t  query_index;
    // Signed, since frames of the minus strand are negative.
    int8_t   reading_frame;
    Boolean  is_valid;
    uint32_t mapper_flags;
};

struct TovinQueryInfo {
    int32_t           first_context;
    int32_t           last_context;
    int32_t           query_count;
    TovinContextInfo* context_array;
    // Unsigned, while context lengths are signed; in a mixed comparison a negative length would
    // turn into a huge value.
    uint32_t          max_length;
    uint32_t          shortest_context;
    SPHIQueryInfo*    pattern_hits;
};

TovinQueryInfo* TovinQueryInfoNew(ETovinProgramType program, int num_queries);
TovinQueryInfo* TovinQueryInfoFree(TovinQueryInfo* info);
TovinQueryInfo* TovinQueryInfoDup(const TovinQueryInfo* info);
// With nothing but the program to go by, this needs a fixed number of contexts per query, so
// unusable contexts keep their slot and are marked by `is_valid`. At six per query, context 13
// belongs to query 2.
int Tovin_GetQueryIndexFromContext(int context, ETovinProgramType program);
// Searching by bisection relies on contexts standing in ascending order of `query_offset`.
int BSearchContextInfo(int32_t offset, const TovinQueryInfo* info);
int Tovin_GetQueryIndexFromQueryOffset(int offset, ETovinProgramType program,
                                       const TovinQueryInfo* info);
int32_t TovinQueryInfoGetQueryLength(const TovinQueryInfo* info, ETovinProgramType program,
                                     int query_index);
int64_t TovinQueryInfoGetEffSearchSpace(const TovinQueryInfo* info, ETovinProgramType program,
                                        int query_index);
// The value is stored per context but addressed by query, so the program is needed to find the
// contexts concerned.
void TovinQueryInfoSetEffSearchSpace(TovinQueryInfo* info, ETovinProgramType program,
                                     int query_index, int64_t value);
uint32_t QueryInfo_GetSeqBufLen(const TovinQueryInfo* info);
int32_t* ContextOffsetsToOffsetArray(const TovinQueryInfo* info);
void OffsetArrayToContextOffsets(TovinQueryInfo* info, const int32_t* offsets,
                                 ETovinProgramType program);
int Tovin_GetOneQueryStructs(TovinQueryInfo** one_info_ptr, TOVIN_SequenceBlk** one_seq_ptr,
                             const TovinQueryInfo* info, const TOVIN_SequenceBlk* seq,
                             int query_index);

// The three maps and `chunk_bounds` are indexed by chunk, below `chunk_count`. `gapped_merge` is
// given at creation and has no setter.
struct SSplitQueryBlk {
    uint32_t            chunk_count;
    DynamicUint4Array** chunk_query_map;
    DynamicInt4Array**  chunk_ctx_map;
    DynamicUint4Array** chunk_offset_map;
    SSeqRange*          chunk_bounds;
    uint64_t            overlap_residues;
    Boolean             gapped_merge;
};

SSplitQueryBlk* SplitQueryBlkNew(uint32_t num_chunks, Boolean gapped_merge);
SSplitQueryBlk* SplitQueryBlkFree(SSplitQueryBlk* blk);
Boolean SplitQueryBlk_AllowGap(const SSplitQueryBlk* blk);
int16_t SplitQueryBlk_SetChunkBounds(SSplitQueryBlk* blk, uint32_t chunk, int start, int end);
int16_t SplitQueryBlk_GetChunkBounds(const SSplitQueryBlk* blk, uint32_t chunk, int* start,
                                     int* end);
int16_t SplitQueryBlk_AddQueryToChunk(SSplitQueryBlk* blk, uint32_t query_index,
                                      uint32_t chunk);
int16_t SplitQueryBlk_AddContextToChunk(SSplitQueryBlk* blk, int32_t context, uint32_t chunk);
int16_t SplitQueryBlk_AddContextOffsetToChunk(SSplitQueryBlk* blk, uint32_t offset,
                                              uint32_t chunk);
int16_t SplitQueryBlk_GetNumQueriesForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                            size_t* count);
// Gives no count; that comes from SplitQueryBlk_GetNumQueriesForChunk, whereas the context getter
// returns its own.
int16_t SplitQueryBlk_GetQueryIndicesForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                              uint32_t** indices);
int16_t SplitQueryBlk_GetQueryContextsForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                               int32_t** contexts, uint32_t* count);
int16_t SplitQueryBlk_GetContextOffsetsForChunk(const SSplitQueryBlk* blk, uint32_t chunk,
                                                uint32_t** offsets);
int16_t SplitQueryBlk_SetChunkOverlapSize(SSplitQueryBlk* blk, size_t size);
size_t SplitQueryBlk_GetChunkOverlapSize(const SSplitQueryBlk* blk);

}  // namespace vorn

#endif
