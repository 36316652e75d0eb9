#ifndef ALGO_TOVIN_API___SPLIT_QUERY__HPP
#define ALGO_TOVIN_API___SPLIT_QUERY__HPP

/// @file split_query.hpp
/// Whether a query batch may be cut into overlapping chunks, and their
/// length and number.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/split_query_blk.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <objects/seq/seq_loc_info.hpp>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace vorn {
namespace tovin {

/// "CHUNK_SIZE" when set, else the program's default.
size_t SplitQuery_GetChunkSize(EProgram program);

/// "OVERLAP_CHUNK_SIZE" when set, else 297 for translated queries and 100
/// for the others.
size_t SplitQuery_GetOverlapChunkSize(ETovinProgramType program);

/// The two lengths are not used: only the program and the query count
/// decide.
bool SplitQuery_ShouldSplit(ETovinProgramType program, size_t chunk_size,
                            size_t concatenated_query_length, size_t num_queries);

/// The number of chunks; `chunk_size` may be rewritten.
uint32_t SplitQuery_CalculateNumChunks(ETovinProgramType program, size_t* chunk_size,
                                       size_t concatenated_query_length, size_t num_queries);

/// Cuts a query batch into overlapping chunks, each searched with its own
/// query factory; the split-query record lets the engine carry each chunk's
/// hits back into whole-query coordinates.
class CQuerySplitter : public CObject
{
public:
    /// `options` must outlive the splitter. Only a factory over the object
    /// manager can be cut; any other gives one chunk.
    CQuerySplitter(CRef<IQueryFactory> query_factory, const CTovinOptions* options);
    ~CQuerySplitter(void) override;
    CQuerySplitter(const CQuerySplitter&) = delete;
    CQuerySplitter& operator=(const CQuerySplitter&) = delete;

    uint32_t GetChunkCount(void) const { return m_ChunkCount; }
    bool     IsSplit(void) const { return m_ChunkCount > 1; }

    /// Cuts once; later calls return the same record.
    CRef<CSplitQueryBlk> Split(void);
    /// Cuts first when needed; std::out_of_range past the last chunk.
    CRef<IQueryFactory> GetQueryFactoryForChunk(uint32_t chunk_num);

    friend std::ostream& operator<<(std::ostream& out, const CQuerySplitter& rhs);

private:
    void x_ExtractCScopesAndMasks(void);
    void x_ComputeChunkRanges(void);
    void x_ComputeQueryIndicesForChunks(void);
    void x_ComputeQueryContextsForChunks(void);
    void x_ComputeContextOffsetsForChunks(void);
    void x_ComputeContextOffsets_TranslatedQueries(void);
    void x_ComputeContextOffsets_NonTranslatedQueries(void);

    CRef<IQueryFactory>                      m_InputFactory;
    const CTovinOptions*                     m_SearchOptions;
    uint32_t                                 m_ChunkCount;
    CRef<CSplitQueryBlk>                     m_SplitRecord;
    std::vector<CRef<IQueryFactory>>         m_ChunkFactories;
    CRef<ILocalQueryData>                    m_WholeQueryData;
    size_t                                   m_TotalLength;
    size_t                                   m_ChunkLength;
    std::vector<CRef<objects::CScope>>       m_QueryScopes;
    objects::TSeqLocInfoVector               m_QueryMasks;
    std::vector<CRef<CTovinQueryVector>>     m_ChunkQueries;
};

/// Fixes every context's effective search space from the whole query before
/// it is cut, so that each chunk is scored as part of the whole; options that
/// already hold one are left alone.
void SplitQuery_SetEffectiveSearchSpace(CRef<CTovinOptions> options,
                                        CRef<IQueryFactory> full_query_fact,
                                        CRef<SInternalData> full_data);

/// A chunk's search data, with its own copy of the whole query's sequence
/// source and, when the whole search reports progress, its own progress
/// record over the same user data.
CRef<SInternalData> SplitQuery_CreateChunkData(CRef<IQueryFactory> qf,
                                               CRef<CTovinOptions> options,
                                               CRef<SInternalData> full_data,
                                               size_t num_threads);

}  // namespace tovin
}  // namespace vorn

#endif
