#ifndef ALGO_TOVIN_API___SPLIT_QUERY_BLK__HPP
#define ALGO_TOVIN_API___SPLIT_QUERY_BLK__HPP

/// @file split_query_blk.hpp
/// What a cut of the query batch into chunks records: per chunk its bounds,
/// queries, contexts and context offsets, for the engine to carry each
/// chunk's hits back into whole-query coordinates.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <corelib/range.hpp>
#include <corelib/vornobj.hpp>

#include <cstdint>
#include <ostream>
#include <vector>

namespace vorn {
namespace tovin {

class CTovinOptions;

/// Marks a context that a chunk does not search.
extern const int kInvalidContext;

/// Owns the engine's split-query record; a failed engine call throws
/// std::runtime_error naming it.
class CSplitQueryBlk : public CObject
{
public:
    /// Throws CTovinSystemException (eOutOfMemory) when the record cannot
    /// be made, also for 0 chunks.
    CSplitQueryBlk(uint32_t num_chunks, bool gapped_merge);
    ~CSplitQueryBlk(void) override;
    CSplitQueryBlk(const CSplitQueryBlk&) = delete;
    CSplitQueryBlk& operator=(const CSplitQueryBlk&) = delete;

    size_t GetNumChunks(void) const;
    size_t GetNumQueriesForChunk(size_t chunk_num) const;
    std::vector<size_t> GetQueryIndices(size_t chunk_num) const;
    std::vector<int> GetQueryContexts(size_t chunk_num) const;
    std::vector<size_t> GetContextOffsets(size_t chunk_num) const;

    void AddQueryToChunk(size_t chunk_num, int query_index);
    void AddContextToChunk(size_t chunk_num, int context_index);
    void AddContextOffsetToChunk(size_t chunk_num, int context_offset);

    /// [start, end) in concatenated query coordinates.
    CRange<uint32_t> GetChunkBounds(size_t chunk_num) const;
    void SetChunkBounds(size_t chunk_num, const CRange<uint32_t>& chunk_boundaries);

    void SetChunkOverlapSize(size_t size);
    /// An overlap never set is reported and answered with 0.
    size_t GetChunkOverlapSize(void) const;

    /// Still owned by this object.
    SSplitQueryBlk* GetCStruct(void) { return m_SplitQueryBlk; }

private:
    SSplitQueryBlk* m_SplitQueryBlk;
};

std::ostream& operator<<(std::ostream& out, const CSplitQueryBlk& rhs);

/// Maps between a chunk's own context numbers and the whole query's.
class CContextTranslator
{
public:
    /// With the chunk factories and the options it also tabulates, for the
    /// listing, every chunk context's starting chunk and absolute context.
    CContextTranslator(const CSplitQueryBlk& sqb,
                       std::vector<CRef<IQueryFactory>>* query_chunk_factories = nullptr,
                       const CTovinOptions* options = nullptr);

    /// `context_in_chunk` must lie within the chunk's list.
    int GetAbsoluteContext(size_t chunk_num, int context_in_chunk) const;
    /// The first position of `absolute_context` in the chunk, or
    /// kInvalidContext.
    int GetContextInChunk(size_t chunk_num, int absolute_context) const;
    /// The first chunk of the unbroken run of chunks, ending at `chunk_num`,
    /// that hold the same absolute context.
    int GetStartingChunk(size_t curr_chunk, int context_in_chunk) const;

    friend std::ostream& operator<<(std::ostream& out, const CContextTranslator& rhs);

private:
    std::vector<std::vector<int>> m_ChunkContexts;
    std::vector<std::vector<int>> m_ChunkStartingChunks;
    std::vector<std::vector<int>> m_ChunkAbsoluteContexts;
};

/// Which queries each chunk holds, their lengths, and the last chunk that
/// holds each query.
class CQueryDataPerChunk
{
public:
    CQueryDataPerChunk(const CSplitQueryBlk& sqb, ETovinProgramType program,
                       CRef<ILocalQueryData> local_query_data);

    size_t GetQueryLength(int global_query_index) const;
    size_t GetQueryLength(size_t chunk_num, int context_in_chunk) const;
    /// -1 for a query that no chunk holds.
    int GetLastChunk(int global_query_index);
    int GetLastChunk(size_t chunk_num, int context_in_chunk);

private:
    /// The query's position in the chunk's own list.
    int x_ContextInChunkToQueryIndex(int context_in_chunk) const;

    ETovinProgramType                m_ProgramType;
    std::vector<std::vector<size_t>> m_ChunkQueryIndices;
    std::vector<size_t>              m_QueryLengths;
    std::vector<int>                 m_LastChunkCache;
};

}  // namespace tovin
}  // namespace vorn

#endif
