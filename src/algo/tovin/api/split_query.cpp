/*
 * Cuts a concatenated set of queries into overlapping chunks that can be searched one by one, and
 * records how positions in a chunk map back to the whole queries. The splitter's constructor
 * settles the chunk count and length from the program, the environment and the total query length.
 * Split then fills one shared record in a fixed order (ranges, queries, contexts, chunk factories,
 * context offsets), where later steps read what earlier ones stored. A single chunk bypasses those
 * steps and reuses the input factory. The closing functions prepare a chunk's search, with a
 * search space computed from the full query and a separate copy of the subject source.
 */
#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/effsearchspace_calc.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/query_source.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/core/tovin_parameters.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn {
namespace tovin {

// A set, non-blank variable as a signed 32-bit number widened with its
// sign; a bad text raises the string conversion's error.
static bool s_LengthFromEnvironment(const char* name, size_t* length)
{
    const char* text = getenv(name);
    if (!text || NStr::IsBlank(text))
        return false;
    *length = static_cast<size_t>(static_cast<int64_t>(NStr::StringToInt(text)));
    return true;
}

static size_t s_DefaultChunkSize(EProgram program)
{
    switch (program) {
    case eTovinn:        return 1000000;
    case eTovinx:
    // 10002 is 3 * 3334, so this default passes the divisibility test in SplitQuery_GetChunkSize.
    case eTTovinx:       return 10002;
    case eTTovinn:       return 20000;
    case eDiziradoz:
    case eDiscDiziradoz:
    case eMapper:        return 5000000;
    // A length of 1 is below the default overlaps of 100 and 297, so SplitQuery_CalculateNumChunks
    // falls back to one chunk spanning the whole input.
    case eSweelor:       return 1;
    default:             return 10000;
    }
}

// The environment value wins over the program's default, and the check below applies to both.
// Throws CTovinException when a translated query would get a length that is not a multiple of 3.
size_t SplitQuery_GetChunkSize(EProgram program)
{
    size_t size = 0;
    if (!s_LengthFromEnvironment("CHUNK_SIZE", &size))
        size = s_DefaultChunkSize(program);
    // A chunk must hold whole codons: a step that is not a multiple of 3 would shift the reading
    // frames from one chunk to the next, and the frame and offset rules further down would no
    // longer hold.
    const ETovinProgramType type = EProgramToETovinProgramType(program);
    if (Tovin_QueryIsTranslated(type) && !Tovin_SubjectIsPssm(type) && size % 3 != 0)
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Split query chunk size must be divisible by 3");
    return size;
}

// Counted in letters of the untranslated query. The translated default of 297 is 3 * 99, so it
// divides evenly into the 99 residues used for translated context lengths.
size_t SplitQuery_GetOverlapChunkSize(ETovinProgramType program)
{
    size_t size = 0;
    if (s_LengthFromEnvironment("OVERLAP_CHUNK_SIZE", &size))
        return size;
    return Tovin_QueryIsTranslated(program) ? 297 : 100;
}

// Decides by program type and query count alone; the two length arguments are ignored, and short
// input is caught later in SplitQuery_CalculateNumChunks.
bool SplitQuery_ShouldSplit(ETovinProgramType program, size_t /*chunk_size*/,
                            size_t /*concatenated_query_length*/, size_t num_queries)
{
    if (program == eProgMapping || Tovin_SubjectIsPssm(program))
        return false;
    if (program == eProgTovinx && num_queries > 1)
        return false;
    return !Tovin_ProgramIsPhiTovin(program);
}

// The chunk size is both input and output: it comes in as the wanted length and goes out as the
// length to cut with. When splitting is ruled out by program type it is left as it was; in the
// other single-chunk cases it becomes the full length.
uint32_t SplitQuery_CalculateNumChunks(ETovinProgramType program, size_t* chunk_size,
                                       size_t concatenated_query_length, size_t num_queries)
{
    if (!SplitQuery_ShouldSplit(program, *chunk_size, concatenated_query_length, num_queries))
        return 1;
    const size_t overlap = SplitQuery_GetOverlapChunkSize(program);
    const bool translated = Tovin_QueryIsTranslated(program);
    if (translated)
        *chunk_size -= *chunk_size % 3;
    // This test must come before the division: the sizes are unsigned, so a chunk no longer than
    // the overlap would make the divisor zero or wrap it to a huge number.
    if (overlap >= *chunk_size) {
        *chunk_size = concatenated_query_length;
        return 1;
    }
    // Each chunk advances by its length less the overlap. For 25000 letters, chunk size 10000 and
    // overlap 100 this gives 25000 / 9900 = 2. An empty input gives 0 and is handled as one chunk.
    const uint32_t num_chunks =
        static_cast<uint32_t>(concatenated_query_length / (*chunk_size - overlap));
    if (num_chunks <= 1) {
        *chunk_size = concatenated_query_length;
        return 1;
    }
    // The length stays a multiple of 3 here instead of being evened out, so the last chunk takes
    // the remainder. With 25000 letters, size 10002 and overlap 297, the two chunks cover 0 to
    // 10002 and 9705 to 25000.
    if (translated)
        return num_chunks;
    *chunk_size = (concatenated_query_length + (num_chunks - 1) * overlap) / num_chunks;
    // Makes up for the fraction dropped by the division, so the last chunk is not left with the
    // excess. Continuing the example of 25000 letters, (25000 + 100) / 2 = 12550 becomes 12551,
    // and the chunks have 12551 and 12549 letters.
    if (*chunk_size - overlap > num_chunks)
        ++*chunk_size;
    return num_chunks;
}

using namespace objects;

namespace {

// Offset of a context that a chunk does not search.
const int kOffsetFiller = std::numeric_limits<int32_t>::max();

// The per-chunk query information and the translation between chunks, which
// the offsets of every chunk context are computed from.
class CChunkOffsetCalculator
{
public:
    CChunkOffsetCalculator(const CSplitQueryBlk& record,
                           std::vector<CRef<IQueryFactory>>& factories,
                           const CTovinOptions* options, const TovinQueryInfo* whole,
                           size_t overlap)
        : m_Translator(record, &factories, options), m_Whole(whole), m_Overlap(overlap)
    {
        // Builds the local query data of each chunk, in chunk order, so that the index in
        // m_ChunkInfo is the chunk number.
        for (CRef<IQueryFactory>& f : factories)
            m_ChunkInfo.push_back(f->MakeLocalQueryData(options)->GetQueryInfo());
    }

    const TovinQueryInfo& Info(size_t chunk) const { return *m_ChunkInfo[chunk]; }
    const CContextTranslator& Translator(void) const { return m_Translator; }

    /// False when the context is not searched by the chunk.
    bool Locate(size_t chunk, int ctx, int& absolute, int& starting) const
    {
        // Both outputs are written even when the result is false, and may then hold
        // kInvalidContext; they must not be used as indices in that case.
        absolute = m_Translator.GetAbsoluteContext(chunk, ctx);
        starting = m_Translator.GetStartingChunk(chunk, ctx);
        return absolute != kInvalidContext && starting != kInvalidContext;
    }

    bool IsMinus(size_t chunk, int ctx) const { return Info(chunk).context_array[ctx].reading_frame < 0; }

    // Start of the chunk's piece within the whole context, found by adding up how far each earlier
    // chunk advanced. It is 0 in the chunk where the context starts. With pieces of 12551 and
    // 12549 letters and an overlap of 100, chunk 1 gets 12551 - 100 = 12451.
    int PlusOffset(size_t chunk, int absolute, int starting) const
    {
        size_t sum = 0;
        for (int d = starting + 1; d <= static_cast<int>(chunk); ++d)
            sum += x_Len(d - 1, absolute) - x_Shared(d, absolute);
        return static_cast<int>(sum);
    }

    // Minus-strand positions count from the end of the query, so the offset is what remains after
    // the chunk's piece. With a whole length of 25000 and pieces of 12551 and 12549, chunk 0 gets
    // 25000 - 12551 = 12449 and chunk 1 gets 12449 - (12549 - 100) = 0.
    int MinusOffset(size_t chunk, int absolute, int starting) const
    {
        size_t sum = 0;
        for (int d = starting; d <= static_cast<int>(chunk); ++d)
            sum += x_Len(d, absolute) - x_Shared(d, absolute);
        const size_t whole = static_cast<size_t>(m_Whole->context_array[absolute].context_length);
        return static_cast<int>(whole - sum);
    }

private:
    // Length of the context's piece in a chunk, or 0 if the chunk number is negative or the
    // context is absent. The zero lets the sums above look one chunk back without a special case
    // for the first chunk.
    size_t x_Len(int chunk, int absolute) const
    {
        if (chunk < 0)
            return 0;
        const int ctx = m_Translator.GetContextInChunk(static_cast<size_t>(chunk), absolute);
        if (ctx == kInvalidContext)
            return 0;
        return static_cast<size_t>(Info(static_cast<size_t>(chunk)).context_array[ctx].context_length);
    }
    // What chunk d shares with the chunk before it.
    size_t x_Shared(int d, int absolute) const
    {
        // The configured overlap is only an upper limit, because a query may begin or end inside
        // the shared stretch. If chunk 0 holds just the first 51 letters of a query and chunk 1
        // holds them too, they share 51, not 100, and the plus offset in chunk 1 is 51 - 51 = 0.
        return std::min({m_Overlap, x_Len(d - 1, absolute), x_Len(d, absolute)});
    }

    CContextTranslator                 m_Translator;
    // Pointers that are not owned here; they are valid only while the chunks' query data exists.
    std::vector<const TovinQueryInfo*> m_ChunkInfo;
    const TovinQueryInfo*              m_Whole;
    // Must be in the same unit as the context lengths: letters for untranslated queries, residues
    // for translated ones.
    size_t                             m_Overlap;
};

// Minus-strand frame of the whole query that a chunk's frame k stands for,
// when the chunk ends inside the query: its frames count from its own end.
int s_MinusFrameOfWholeQuery(int k, size_t length_mod3)
{
    // The tables are indexed by k - 3, so k must be 3, 4 or 5. For a query of 25000 letters (25000
    // % 3 = 1) and a chunk ending at 10002, 14998 letters follow the chunk; 14998 % 3 = 1, so the
    // chunk's frame 3 lines up with frame 4 of the whole, 4 with 5, and 5 wraps round to 3.
    static const int kShift1[] = {4, 5, 3};
    static const int kShift2[] = {5, 3, 4};
    if (length_mod3 == 1)
        return kShift1[k - 3];
    if (length_mod3 == 2)
        return kShift2[k - 3];
    return k;
}

}  // namespace

CQuerySplitter::CQuerySplitter(CRef<IQueryFactory> query_factory, const CTovinOptions* options)
    : m_InputFactory(query_factory), m_SearchOptions(options), m_ChunkCount(0),
      m_TotalLength(0), m_ChunkLength(0)
{
    // The order matters: the chunk count needs the total length, which needs the local query data,
    // and the count calculation may rewrite m_ChunkLength.
    m_ChunkLength = SplitQuery_GetChunkSize(options->GetProgram());
    m_WholeQueryData = m_InputFactory->MakeLocalQueryData(options);
    m_TotalLength = m_WholeQueryData->GetSumOfSequenceLengths();
    m_ChunkCount = SplitQuery_CalculateNumChunks(options->GetProgramType(), &m_ChunkLength,
                                                 m_TotalLength,
                                                 m_WholeQueryData->GetNumQueries());
    // An ungapped search is kept in one chunk, whatever count was calculated above.
    if (!options->GetGappedMode())
        m_ChunkCount = 1;
    // Only the chunks are made from them; a search of one chunk, every
    // batch of a profile search, has no use for them.
    if (m_ChunkCount > 1)
        x_ExtractCScopesAndMasks();
}

CQuerySplitter::~CQuerySplitter(void) = default;

// Chunk queries are built from scopes and masks that only a CObjMgr_QueryFactory can supply here.
// With any other factory the count drops to 1, which makes Split pass the input factory through
// unchanged.
void CQuerySplitter::x_ExtractCScopesAndMasks(void)
{
    const size_t kNumQueries = m_WholeQueryData->GetNumQueries();
    CObjMgr_QueryFactory* objmgr = dynamic_cast<CObjMgr_QueryFactory*>(m_InputFactory.GetPointer());
    if (!objmgr) {
        m_ChunkCount = 1;
        m_QueryMasks.assign(kNumQueries, TMaskedQueryRegions());
        return;
    }
    m_QueryScopes = objmgr->ExtractScopes();
    m_QueryMasks = objmgr->ExtractUserSpecifiedMasks();
    // Pads with empty mask sets so that there is an entry for every query index, as
    // x_ComputeQueryIndicesForChunks indexes this vector without a range check.
    m_QueryMasks.resize(std::max(m_QueryMasks.size(), kNumQueries));
}

// Does the work on the first call and returns the same record afterwards, so the factories are not
// appended twice.
CRef<CSplitQueryBlk> CQuerySplitter::Split(void)
{
    if (m_SplitRecord.NotEmpty())
        return m_SplitRecord;
    m_SplitRecord.Reset(new CSplitQueryBlk(m_ChunkCount, m_SearchOptions->GetGappedMode()));
    // No bounds, queries, contexts or offsets are recorded for a single chunk; callers get just
    // the record and the original factory.
    if (m_ChunkCount == 1) {
        m_ChunkFactories.push_back(m_InputFactory);
        return m_SplitRecord;
    }
    x_ComputeChunkRanges();
    x_ComputeQueryIndicesForChunks();
    x_ComputeQueryContextsForChunks();
    // The factories wrap the query vectors filled by x_ComputeQueryIndicesForChunks and are needed
    // by the offset step below, so this loop has to stay between the two.
    for (uint32_t c = 0; c < m_ChunkCount; ++c)
        m_ChunkFactories.push_back(
            CRef<IQueryFactory>(new CObjMgr_QueryFactory(*m_ChunkQueries[c])));
    x_ComputeContextOffsetsForChunks();
    return m_SplitRecord;
}

// Splits on demand, so callers need not call Split first. The count is final once the constructor
// is done, which is why the number can be checked before splitting; a bad one raises
// std::out_of_range.
CRef<IQueryFactory> CQuerySplitter::GetQueryFactoryForChunk(uint32_t chunk_num)
{
    if (chunk_num >= m_ChunkCount)
        throw std::out_of_range("Invalid query chunk number: " + std::to_string(chunk_num)
                                + " out of " + std::to_string(m_ChunkCount));
    if (m_SplitRecord.Empty())
        Split();
    return m_ChunkFactories[chunk_num];
}

// Lays out half-open ranges over the concatenated queries, each starting one overlap before the
// previous one ends. With length 12551, overlap 100 and a total of 25000, the ranges are 0 to
// 12551 and 12451 to 25000.
void CQuerySplitter::x_ComputeChunkRanges(void)
{
    const ETovinProgramType program = m_SearchOptions->GetProgramType();
    const size_t overlap = SplitQuery_GetOverlapChunkSize(program);
    size_t start = 0;
    for (uint32_t i = 0; i < m_ChunkCount; ++i) {
        size_t end = start + m_ChunkLength;
        // The last chunk is stretched or cut to end exactly at the total length, so rounding in
        // the chunk length neither loses letters nor runs past the end.
        if (!(end < m_TotalLength && i + 1 < m_ChunkCount))
            end = m_TotalLength;
        m_SplitRecord->SetChunkBounds(i, CRange<uint32_t>(static_cast<uint32_t>(start),
                                                          static_cast<uint32_t>(end)));
        start += m_ChunkLength - overlap;
        if (start > m_TotalLength || end == m_TotalLength)
            break;
    }
    // Recorded in residues for translated queries, for example 297 / 3 = 99, and in letters
    // otherwise.
    m_SplitRecord->SetChunkOverlapSize(Tovin_QueryIsTranslated(program) ? overlap / 3
                                                                         : overlap);
}

// Finds which queries each chunk touches and builds the matching pieces. Query ranges are laid end
// to end in the same concatenated coordinates as the chunk bounds, so x_ComputeChunkRanges must
// have run.
void CQuerySplitter::x_ComputeQueryIndicesForChunks(void)
{
    const ETovinProgramType program = m_SearchOptions->GetProgramType();
    const ENa_strand strand_option = m_SearchOptions->GetStrandOption();
    const size_t kNumQueries = m_WholeQueryData->GetNumQueries();
    std::vector<CRange<size_t>> query_ranges;
    size_t end = 0;
    for (size_t q = 0; q < kNumQueries; ++q) {
        const size_t start = end;
        end += m_WholeQueryData->GetSeqLength(q);
        query_ranges.push_back(CRange<size_t>(start, end));
    }
    m_ChunkQueries.assign(m_ChunkCount, CRef<CTovinQueryVector>());
    for (uint32_t c = 0; c < m_ChunkCount; ++c) {
        const CRange<uint32_t> bounds = m_SplitRecord->GetChunkBounds(c);
        const size_t cf = bounds.GetFrom(), ct = bounds.GetToOpen();
        for (size_t q = 0; q < kNumQueries; ++q) {
            const size_t qf = query_ranges[q].GetFrom(), qt = query_ranges[q].GetToOpen();
            // The strict comparison skips queries that merely touch the chunk's edge, and queries
            // of zero length.
            if (!(std::max(cf, qf) < std::min(ct, qt)))
                continue;
            m_SplitRecord->AddQueryToChunk(c, static_cast<int>(q));
            if (m_ChunkQueries[c].Empty())
                m_ChunkQueries[c].Reset(new CTovinQueryVector);
            CConstRef<CSeq_loc> whole = m_WholeQueryData->GetSeq_loc(q);
            CRef<CSeq_interval> piece(new CSeq_interval);
            // Converts from concatenated to query coordinates. The piece starts at 0 when the
            // query begins inside the chunk.
            piece->SetFrom(static_cast<TSeqPos>(cf > qf ? cf - qf : 0));
            // The interval's end is inclusive, hence the - 1. For a chunk from 12451 to 25000 and
            // a query from 12500 to 20000, the piece runs from 0 to 7499.
            piece->SetTo(static_cast<TSeqPos>(std::min(ct, qt) - qf - 1));
            piece->SetId().Assign(*whole->GetId());
            piece->SetStrand(TovinSetup_GetStrand(*whole, program, strand_option));
            // User masks are clipped to the piece, so the chunk's query carries only the part that
            // falls inside it.
            const TMaskedQueryRegions masks = m_QueryMasks[q].RestrictToSeqInt(*piece);
            CRef<CSeq_loc> loc(new CSeq_loc);
            loc->SetInt(*piece);
            m_ChunkQueries[c]->AddQuery(CRef<CTovinSearchQuery>(
                new CTovinSearchQuery(*loc, *m_QueryScopes.at(q), masks, 1)));
        }
    }
}

// Lists, for every query piece in a chunk, the whole-query context that each of its contexts
// stands for. Strands that are not searched still get an entry, kInvalidContext, so that positions
// in the list keep matching the chunk's context numbers.
void CQuerySplitter::x_ComputeQueryContextsForChunks(void)
{
    const ETovinProgramType program = m_SearchOptions->GetProgramType();
    const ENa_strand strand_option = m_SearchOptions->GetStrandOption();
    const int n = static_cast<int>(GetNumberOfContexts(program));
    const bool translated = Tovin_QueryIsTranslated(program);
    std::unique_ptr<CQueryDataPerChunk> per_chunk;
    if (translated)
        per_chunk.reset(new CQueryDataPerChunk(*m_SplitRecord, program, m_WholeQueryData));
    for (uint32_t c = 0; c < m_ChunkCount; ++c) {
        for (size_t qi : m_SplitRecord->GetQueryIndices(c)) {
            const int q = static_cast<int>(qi);
            const ENa_strand s =
                TovinSetup_GetStrand(*m_WholeQueryData->GetSeq_loc(qi), program, strand_option);
            if (translated) {
                // In the chunk where the query ends, the minus frames count from the true end and
                // need no shift; in earlier chunks they are remapped by the query length modulo 3.
                const bool last = per_chunk->GetLastChunk(q) == static_cast<int>(c);
                const size_t length_mod3 = per_chunk->GetQueryLength(q) % 3;
                for (int k = 0; k < n; ++k) {
                    int ctx;
                    // Frames 0 to 2 are the plus strand and 3 to 5 the minus strand. For query 1
                    // with n = 6 and a length of 25000, frame 3 of a chunk before the last becomes
                    // 6 * 1 + 4 = 10.
                    if (k <= 2)
                        ctx = s == eNa_strand_minus ? kInvalidContext : n * q + k;
                    else if (s == eNa_strand_plus)
                        ctx = kInvalidContext;
                    else
                        ctx = n * q + (last ? k : s_MinusFrameOfWholeQuery(k, length_mod3));
                    m_SplitRecord->AddContextToChunk(c, ctx);
                }
            } else if (n == 2) {
                m_SplitRecord->AddContextToChunk(
                    c, s == eNa_strand_minus ? kInvalidContext : n * q);
                m_SplitRecord->AddContextToChunk(
                    c, s == eNa_strand_plus ? kInvalidContext : n * q + 1);
            } else {
                m_SplitRecord->AddContextToChunk(c, n * q);
            }
        }
    }
}

void CQuerySplitter::x_ComputeContextOffsetsForChunks(void)
{
    if (Tovin_QueryIsTranslated(m_SearchOptions->GetProgramType()))
        x_ComputeContextOffsets_TranslatedQueries();
    else
        x_ComputeContextOffsets_NonTranslatedQueries();
}

// Adds one offset per chunk context, in context order. The calculator reads the chunk factories
// and the recorded contexts, so both must be complete.
void CQuerySplitter::x_ComputeContextOffsets_NonTranslatedQueries(void)
{
    const ETovinProgramType program = m_SearchOptions->GetProgramType();
    CChunkOffsetCalculator calc(*m_SplitRecord, m_ChunkFactories, m_SearchOptions,
                                m_WholeQueryData->GetQueryInfo(),
                                SplitQuery_GetOverlapChunkSize(program));
    for (uint32_t c = 0; c < m_ChunkCount; ++c) {
        const TovinQueryInfo& info = calc.Info(c);
        // Contexts before the first one in use get the filler, so that an offset's place in the
        // list equals its context number.
        for (int k = 0; k < info.first_context; ++k)
            m_SplitRecord->AddContextOffsetToChunk(c, kOffsetFiller);
        for (int k = info.first_context; k <= info.last_context; ++k) {
            int absolute = 0, starting = 0;
            int offset = kOffsetFiller;
            if (calc.Locate(c, k, absolute, starting))
                offset = calc.IsMinus(c, k) ? calc.MinusOffset(c, absolute, starting)
                                            : calc.PlusOffset(c, absolute, starting);
            m_SplitRecord->AddContextOffsetToChunk(c, offset);
        }
    }
}

// Works in residues. Offsets are summed for the first frame of each strand only, and the other two
// frames are derived from the frame before, so the contexts must be visited in ascending order.
void CQuerySplitter::x_ComputeContextOffsets_TranslatedQueries(void)
{
    const ETovinProgramType program = m_SearchOptions->GetProgramType();
    // Translated context lengths are in residues, so the overlap is divided by 3 to match.
    CChunkOffsetCalculator calc(*m_SplitRecord, m_ChunkFactories, m_SearchOptions,
                                m_WholeQueryData->GetQueryInfo(),
                                SplitQuery_GetOverlapChunkSize(program) / 3);
    CQueryDataPerChunk per_chunk(*m_SplitRecord, program, m_WholeQueryData);
    for (uint32_t c = 0; c < m_ChunkCount; ++c) {
        const TovinQueryInfo& info = calc.Info(c);
        int previous = kOffsetFiller;
        for (int k = 0; k < info.first_context; ++k)
            m_SplitRecord->AddContextOffsetToChunk(c, previous);
        for (int k = info.first_context; k <= info.last_context; ++k) {
            int absolute = 0, starting = 0;
            int offset = kOffsetFiller;
            if (calc.Locate(c, k, absolute, starting)) {
                // Plus frames 1 and 2 reuse frame 0's offset, since their own lengths can be one
                // residue shorter. For a chunk of 10002 letters frame 0 has 3334 residues and
                // gives 3334 - 99 = 3235, which is right for all three; frame 1 has 3333 and would
                // give 3234.
                const int r = k % 6;
                const bool minus = calc.IsMinus(c, k);
                const size_t length_mod3 = per_chunk.GetQueryLength(c, k) % 3;
                // In the query's last chunk the minus frames start at the query's own end, so the
                // offset is 0. Elsewhere the frame that wraps round to whole-query frame 3 starts
                // one residue later. With 25000 letters and a chunk ending at 10002, frames 3, 4
                // and 5 get 4999, 4999 and 5000.
                if (minus && r >= 3 && per_chunk.GetLastChunk(c, k) == static_cast<int>(c))
                    offset = 0;
                else if (!minus)
                    offset = r == 0 ? calc.PlusOffset(c, absolute, starting) : previous;
                else if (r == 3)
                    offset = calc.MinusOffset(c, absolute, starting);
                else if (r == 4)
                    offset = length_mod3 == 2 ? previous + 1 : previous;
                else
                    offset = length_mod3 == 1 ? previous + 1 : previous;
            }
            m_SplitRecord->AddContextOffsetToChunk(c, offset);
            previous = offset;
        }
    }
}

// Prints the pieces grouped by whole query, then by chunk. Before Split, or with a single chunk,
// there are no chunk queries, so just the header and a blank line per query come out.
std::ostream& operator<<(std::ostream& out, const CQuerySplitter& rhs)
{
    out << std::endl
        << "; This is read by x_ReadQueryBoundsPerChunk" << std::endl
        << "; Format: query start, query end, strand" << std::endl;
    const size_t kNumQueries = rhs.m_WholeQueryData->GetNumQueries();
    for (size_t i = 0; i < kNumQueries; ++i) {
        const CSeq_id& id = *rhs.m_WholeQueryData->GetSeq_loc(i)->GetId();
        for (size_t c = 0; c < rhs.m_ChunkQueries.size(); ++c) {
            const CRef<CTovinQueryVector>& queries = rhs.m_ChunkQueries[c];
            if (queries.Empty())
                continue;
            for (size_t j = 0; j < queries->Size(); ++j) {
                CConstRef<CSeq_loc> loc = queries->GetSeqLoc(j);
                if (loc->GetId()->Compare(id) != CSeq_id::eSeqIdMatch_Yes)
                    continue;
                // The stop position is inclusive, so adding 1 prints a half-open end: a piece from
                // 0 to 7499 appears as 0, 7500.
                out << "Chunk" << c << "Query" << i << " = "
                    << loc->GetStart(eExtreme_Positional) << ", "
                    << loc->GetStop(eExtreme_Positional) + 1 << ", "
                    << static_cast<int>(loc->GetStrand()) << std::endl;
            }
        }
        out << std::endl;
    }
    return out;
}

// Computes the search space from the full query and stores it in the options, so that chunk
// searches using these options are scored against the full query's size and not the chunk's. A
// value that is already set is kept.
void SplitQuery_SetEffectiveSearchSpace(CRef<CTovinOptions> options,
                                        CRef<IQueryFactory> full_query_fact,
                                        CRef<SInternalData> full_data)
{
    if (options->GetEffectiveSearchSpace() != 0)
        return;
    TovinSeqSrc* seq_src = full_data->m_SubjectSource->GetPointer();
    // Totals meant for statistics take precedence; the source's actual totals are used when those
    // are zero or negative.
    int64_t db_length = TovinSeqSrcGetTotLenStats(seq_src);
    if (db_length <= 0)
        db_length = TovinSeqSrcGetTotLen(seq_src);
    int num_seqs = TovinSeqSrcGetNumSeqsStats(seq_src);
    if (num_seqs <= 0)
        num_seqs = TovinSeqSrcGetNumSeqs(seq_src);
    CEffectiveSearchSpaceCalculator calc(full_query_fact, *options, num_seqs, db_length,
                                         full_data->m_ScoringBlock->GetPointer());
    std::vector<Int8> spaces;
    // Starts at 0 and not at the first context in use, so the vector is indexed directly by
    // whole-query context number.
    for (int c = 0; c <= calc.GetQueryInfo()->last_context; ++c)
        spaces.push_back(calc.GetEffSearchSpaceForContext(static_cast<size_t>(c)));
    options->SetEffectiveSearchSpace(spaces);
}

// Sets up the internal data for searching one chunk. The chunk gets its own copy of the subject
// source, so its iteration does not move the position of the full search's source.
CRef<SInternalData> SplitQuery_CreateChunkData(CRef<IQueryFactory> qf,
                                               CRef<CTovinOptions> options,
                                               CRef<SInternalData> full_data,
                                               size_t num_threads)
{
    // Held from the start, so that a failing setup does not leak the copy.
    CRef<CStructWrapper<TovinSeqSrc>> seq_src(new CStructWrapper<TovinSeqSrc>(
        TovinSeqSrcCopy(full_data->m_SubjectSource->GetPointer()), TovinSeqSrcFree));
    CRef<SInternalData> chunk_data =
        TovinSetupPreliminarySearchEx(qf, options, CConstRef<objects::CPssmWithParameters>(),
                                      seq_src->GetPointer(), num_threads)
            ->m_Internal;
    // Rewinds the copy after setup has used it, so the chunk's search begins at the first subject
    // chunk.
    TovinSeqSrcResetChunkIterator(seq_src->GetPointer());
    // Hands the reference to the result, which keeps the copy alive after this function returns.
    chunk_data->m_SubjectSource = seq_src;
    // Without progress data in the full search, neither the callback nor the progress is carried
    // over. Otherwise the chunk gets its own progress object that shares the caller's user_data
    // pointer.
    if (STovinProgress* progress = full_data->m_Progress->Get()) {
        chunk_data->m_InterruptCallback = full_data->m_InterruptCallback;
        chunk_data->m_Progress.Reset(
            new CSTovinProgress(STovinProgressNew(progress->user_data)));
    }
    return chunk_data;
}

}  // namespace tovin
}  // namespace vorn
