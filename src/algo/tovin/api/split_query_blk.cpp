#include <algo/tovin/api/split_query_blk.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace vorn {
namespace tovin {

const int kInvalidContext = -1;

namespace {

void s_Check(int status, const char* what)
{
    if (status != 0)
        throw std::runtime_error(what);
}

template <class T>
void s_PrintVector(std::ostream& out, const std::vector<T>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        out << (i ? ", " : "") << v[i];
}

// The engine's lists end with the all-bits-set entry.
std::vector<size_t> s_Terminated(uint32_t* list)
{
    std::vector<size_t> out;
    for (const uint32_t* p = list; *p != UINT32_MAX; ++p)
        out.push_back(*p);
    free(list);
    return out;
}

}  // namespace

CSplitQueryBlk::CSplitQueryBlk(uint32_t num_chunks, bool gapped_merge)
    : m_SplitQueryBlk(SplitQueryBlkNew(num_chunks, gapped_merge))
{
    if (!m_SplitQueryBlk)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "SplitQueryBlkNew");
}

CSplitQueryBlk::~CSplitQueryBlk(void)
{
    m_SplitQueryBlk = SplitQueryBlkFree(m_SplitQueryBlk);
}

size_t CSplitQueryBlk::GetNumChunks(void) const
{
    return m_SplitQueryBlk->chunk_count;
}

size_t CSplitQueryBlk::GetNumQueriesForChunk(size_t chunk_num) const
{
    size_t count = 0;
    s_Check(SplitQueryBlk_GetNumQueriesForChunk(m_SplitQueryBlk,
                                                static_cast<uint32_t>(chunk_num), &count),
            "SplitQueryBlk_GetNumQueriesForChunk");
    return count;
}

std::vector<size_t> CSplitQueryBlk::GetQueryIndices(size_t chunk_num) const
{
    uint32_t* list = nullptr;
    s_Check(SplitQueryBlk_GetQueryIndicesForChunk(m_SplitQueryBlk,
                                                  static_cast<uint32_t>(chunk_num), &list),
            "SplitQueryBlk_GetQueryIndicesForChunk");
    return s_Terminated(list);
}

std::vector<int> CSplitQueryBlk::GetQueryContexts(size_t chunk_num) const
{
    int32_t* list = nullptr;
    uint32_t count = 0;
    s_Check(SplitQueryBlk_GetQueryContextsForChunk(
                m_SplitQueryBlk, static_cast<uint32_t>(chunk_num), &list, &count),
            "SplitQueryBlk_GetQueryContextsForChunk");
    std::vector<int> out(list, list + count);
    free(list);
    return out;
}

std::vector<size_t> CSplitQueryBlk::GetContextOffsets(size_t chunk_num) const
{
    uint32_t* list = nullptr;
    s_Check(SplitQueryBlk_GetContextOffsetsForChunk(m_SplitQueryBlk,
                                                    static_cast<uint32_t>(chunk_num), &list),
            "SplitQueryBlk_GetContextOffsetsForChunk");
    return s_Terminated(list);
}

void CSplitQueryBlk::AddQueryToChunk(size_t chunk_num, int query_index)
{
    s_Check(SplitQueryBlk_AddQueryToChunk(m_SplitQueryBlk, static_cast<uint32_t>(query_index),
                                          static_cast<uint32_t>(chunk_num)),
            "Failed to add query to SplitQueryBlk");
}

void CSplitQueryBlk::AddContextToChunk(size_t chunk_num, int context_index)
{
    s_Check(SplitQueryBlk_AddContextToChunk(m_SplitQueryBlk, context_index,
                                            static_cast<uint32_t>(chunk_num)),
            "Failed to add context to SplitQueryBlk");
}

void CSplitQueryBlk::AddContextOffsetToChunk(size_t chunk_num, int context_offset)
{
    s_Check(SplitQueryBlk_AddContextOffsetToChunk(m_SplitQueryBlk,
                                                  static_cast<uint32_t>(context_offset),
                                                  static_cast<uint32_t>(chunk_num)),
            "Failed to add context offset to SplitQueryBlk");
}

CRange<uint32_t> CSplitQueryBlk::GetChunkBounds(size_t chunk_num) const
{
    int start = 0, end = 0;
    s_Check(SplitQueryBlk_GetChunkBounds(m_SplitQueryBlk, static_cast<uint32_t>(chunk_num),
                                         &start, &end),
            "SplitQueryBlk_GetChunkBounds");
    return CRange<uint32_t>(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
}

void CSplitQueryBlk::SetChunkBounds(size_t chunk_num, const CRange<uint32_t>& chunk_boundaries)
{
    s_Check(SplitQueryBlk_SetChunkBounds(m_SplitQueryBlk, static_cast<uint32_t>(chunk_num),
                                         static_cast<int>(chunk_boundaries.GetFrom()),
                                         static_cast<int>(chunk_boundaries.GetToOpen())),
            "SplitQueryBlk_SetChunkBounds");
}

void CSplitQueryBlk::SetChunkOverlapSize(size_t size)
{
    s_Check(SplitQueryBlk_SetChunkOverlapSize(m_SplitQueryBlk, size),
            "Failed to set chunk overlap size in SplitQueryBlk");
}

size_t CSplitQueryBlk::GetChunkOverlapSize(void) const
{
    const size_t size = SplitQueryBlk_GetChunkOverlapSize(m_SplitQueryBlk);
    if (size == 0)
        ERR_POST(Error << "Query-splitting Chunk overlap size was not set");
    return size;
}

std::ostream& operator<<(std::ostream& out, const CSplitQueryBlk& rhs)
{
    const size_t kNumChunks = rhs.GetNumChunks();
    out << std::endl << "NumChunks = " << kNumChunks << std::endl;
    for (size_t c = 0; c < kNumChunks; ++c) {
        out << "Chunk" << c << "Queries = ";
        s_PrintVector(out, rhs.GetQueryIndices(c));
        out << std::endl;
    }
    out << std::endl;
    for (size_t c = 0; c < kNumChunks; ++c) {
        out << "Chunk" << c << "Contexts = ";
        s_PrintVector(out, rhs.GetQueryContexts(c));
        out << std::endl;
    }
    out << std::endl;
    for (size_t c = 0; c < kNumChunks; ++c) {
        out << "Chunk" << c << "ContextOffsets = ";
        s_PrintVector(out, rhs.GetContextOffsets(c));
        out << std::endl;
    }
    return out;
}

CContextTranslator::CContextTranslator(const CSplitQueryBlk& sqb,
                                       std::vector<CRef<IQueryFactory>>* query_chunk_factories,
                                       const CTovinOptions* options)
{
    const size_t kNumChunks = sqb.GetNumChunks();
    m_ChunkContexts.reserve(kNumChunks);
    for (size_t c = 0; c < kNumChunks; ++c)
        m_ChunkContexts.push_back(sqb.GetQueryContexts(c));
    if (!query_chunk_factories || !options)
        return;
    m_ChunkStartingChunks.resize(kNumChunks);
    m_ChunkAbsoluteContexts.resize(kNumChunks);
    for (size_t c = 0; c < kNumChunks; ++c) {
        CRef<IQueryFactory> factory = query_chunk_factories->at(c);
        const TovinQueryInfo* info = factory->MakeLocalQueryData(options)->GetQueryInfo();
        for (int k = info->first_context; k <= info->last_context; ++k) {
            m_ChunkStartingChunks[c].push_back(GetStartingChunk(c, k));
            m_ChunkAbsoluteContexts[c].push_back(GetAbsoluteContext(c, k));
        }
    }
}

int CContextTranslator::GetAbsoluteContext(size_t chunk_num, int context_in_chunk) const
{
    return m_ChunkContexts.at(chunk_num).at(static_cast<size_t>(context_in_chunk));
}

int CContextTranslator::GetContextInChunk(size_t chunk_num, int absolute_context) const
{
    const std::vector<int>& row = m_ChunkContexts.at(chunk_num);
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] == absolute_context)
            return static_cast<int>(i);
    return kInvalidContext;
}

int CContextTranslator::GetStartingChunk(size_t curr_chunk, int context_in_chunk) const
{
    const int absolute = GetAbsoluteContext(curr_chunk, context_in_chunk);
    if (absolute == kInvalidContext)
        return kInvalidContext;
    int result = static_cast<int>(curr_chunk);
    for (int d = static_cast<int>(curr_chunk) - 1; d >= 0; --d) {
        if (GetContextInChunk(static_cast<size_t>(d), absolute) == kInvalidContext)
            break;
        result = d;
    }
    return result;
}

std::ostream& operator<<(std::ostream& out, const CContextTranslator& rhs)
{
    if (rhs.m_ChunkStartingChunks.empty() || rhs.m_ChunkStartingChunks.front().empty()
        || rhs.m_ChunkAbsoluteContexts.empty() || rhs.m_ChunkAbsoluteContexts.front().empty())
        return out;
    const size_t kNumChunks = rhs.m_ChunkContexts.size();
    out << std::endl << "NumChunks = " << kNumChunks << std::endl;
    for (size_t c = 0; c < kNumChunks; ++c) {
        out << "Chunk" << c << "StartingChunks = ";
        s_PrintVector(out, rhs.m_ChunkStartingChunks[c]);
        out << std::endl;
    }
    out << std::endl;
    for (size_t c = 0; c < kNumChunks; ++c) {
        out << "Chunk" << c << "AbsoluteContexts = ";
        s_PrintVector(out, rhs.m_ChunkAbsoluteContexts[c]);
        out << std::endl;
    }
    out << std::endl;
    return out;
}

CQueryDataPerChunk::CQueryDataPerChunk(const CSplitQueryBlk& sqb, ETovinProgramType program,
                                       CRef<ILocalQueryData> local_query_data)
    : m_ProgramType(program)
{
    std::set<size_t> all;
    const size_t kNumChunks = sqb.GetNumChunks();
    m_ChunkQueryIndices.reserve(kNumChunks);
    for (size_t c = 0; c < kNumChunks; ++c) {
        m_ChunkQueryIndices.push_back(sqb.GetQueryIndices(c));
        all.insert(m_ChunkQueryIndices.back().begin(), m_ChunkQueryIndices.back().end());
    }
    for (size_t q : all)
        m_QueryLengths.push_back(local_query_data->GetSeqLength(q));
    m_LastChunkCache.assign(m_QueryLengths.size(), -1);
}

int CQueryDataPerChunk::x_ContextInChunkToQueryIndex(int context_in_chunk) const
{
    return Tovin_GetQueryIndexFromContext(context_in_chunk, m_ProgramType);
}

size_t CQueryDataPerChunk::GetQueryLength(int global_query_index) const
{
    return m_QueryLengths.at(static_cast<size_t>(global_query_index));
}

size_t CQueryDataPerChunk::GetQueryLength(size_t chunk_num, int context_in_chunk) const
{
    const size_t pos = static_cast<size_t>(x_ContextInChunkToQueryIndex(context_in_chunk));
    return GetQueryLength(static_cast<int>(m_ChunkQueryIndices.at(chunk_num).at(pos)));
}

int CQueryDataPerChunk::GetLastChunk(int global_query_index)
{
    const size_t q = static_cast<size_t>(global_query_index);
    if (q < m_LastChunkCache.size() && m_LastChunkCache[q] != -1)
        return m_LastChunkCache[q];
    int last = -1;
    for (size_t c = 0; c < m_ChunkQueryIndices.size(); ++c) {
        const std::vector<size_t>& row = m_ChunkQueryIndices[c];
        if (std::find(row.begin(), row.end(), q) != row.end())
            last = static_cast<int>(c);
        else if (last != -1)
            break;
    }
    if (last != -1 && q < m_LastChunkCache.size())
        m_LastChunkCache[q] = last;
    return last;
}

int CQueryDataPerChunk::GetLastChunk(size_t chunk_num, int context_in_chunk)
{
    const size_t pos = static_cast<size_t>(x_ContextInChunkToQueryIndex(context_in_chunk));
    return GetLastChunk(static_cast<int>(m_ChunkQueryIndices.at(chunk_num).at(pos)));
}

}  // namespace tovin
}  // namespace vorn
