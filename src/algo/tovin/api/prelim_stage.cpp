/*
 * Runs the preliminary stage of a search and can turn its hits into Std_seg lists. Each
 * constructor has x_Init build the engine records into m_StageData and then adds the subject
 * source. Run searches the whole query at once or, when the query is split, chunk by chunk through
 * x_RunChunks. Either way the engine is called by CPrelimSearchRunner, on the calling thread or in
 * one CPrelimSearchThread per worker, and the hits end up in the stage's hit stream. Run has to
 * come before the hits are read, and failures of the engine or of the database reader leave it as
 * exceptions.
 */
#include <algo/tovin/api/prelim_stage.hpp>
#include <algo/tovin/api/engine_lock.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/split_query_blk.hpp>
#include <algo/tovin/api/tovin_dbindex.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_seqalign.hpp>
#include <algo/tovin/core/tovin_engine.hpp>
#include <corelib/vornthr.hpp>

#include "tovin_aux_priv.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

/// Ends the stage on the reader's failure, which says more than the
/// engine's status, or on the status.
void s_ThrowOnFailure(int16_t status, const SInternalData& data)
{
    // Asked even when status is 0, so a reader failure that the engine did not return still ends
    // the stage.
    SeqDbTovinSeqSrcRethrowError(data.m_SubjectSource.GetObject().GetPointer());
    if (status != 0)
        VORN_THROW(CTovinException, eCoreTovinError, TovinErrorCode2String(status));
}

/// One engine run of the preliminary stage over one set of records.
class CPrelimSearchRunner : public CObject
{
public:
    // Keeps a reference and a plain pointer and owns neither, so the records and the snapshot must
    // outlive the runner.
    CPrelimSearchRunner(SInternalData& internal_data, const CTovinOptionsMemento* opts_memento)
        : m_RunData(internal_data), m_OptionsSnapshot(opts_memento)
    {
    }

    // Returns the engine's status and does not throw on it. The caller passes it to
    // s_ThrowOnFailure, or a worker thread hands it back as its exit value.
    int16_t operator()(void)
    {
        STovinProgressReset(m_RunData.m_Progress->Get());
        TovinScoreBlk* sbp = m_RunData.m_ScoringBlock.GetObject().GetPointer();
        LookupTableWrap* lut = m_RunData.m_LookupWrap.GetObject().GetPointer();
        TovinDiagnostics* diagnostics = m_RunData.m_EngineDiagnostics.GetObject().GetPointer();
        TovinHSPStream* stream = m_RunData.m_HitStream.GetObject().GetPointer();
        const TovinSeqSrc* seqsrc = m_RunData.m_SubjectSource.GetObject().GetPointer();
        const CTovinOptionsMemento& o = *m_OptionsSnapshot;
        return Tovin_RunPreliminarySearchWithInterrupt(
            o.m_ProgramType, m_RunData.m_QueryBlock, m_RunData.m_QueryInfoBlock, seqsrc,
            o.m_ScoringOpts, sbp, lut, o.m_InitWordOpts, o.m_ExtnOpts, o.m_HitSaveOpts,
            o.m_EffLenOpts, o.m_PsiOpts, o.m_DbOpts, stream, diagnostics,
            m_RunData.m_InterruptCallback, m_RunData.m_Progress->Get());
    }

private:
    SInternalData&              m_RunData;
    const CTovinOptionsMemento* m_OptionsSnapshot;
};

/// One worker of a multi-threaded stage: the shared records, with its own
/// sequence source, query information and progress record.
class CPrelimSearchThread : public CThread
{
public:
    // The records are copied member by member first, so the lookup table, score block, hit stream
    // and diagnostics remain the shared ones. The members a worker must have to itself are then
    // replaced, which happens on the launching thread before any worker runs.
    CPrelimSearchThread(SInternalData& internal_data, const CTovinOptionsMemento* opts_memento)
        : m_ThreadData(internal_data), m_OptionsSnapshot(opts_memento)
    {
        // The copy belongs to this worker and is released by TovinSeqSrcFree through its wrapper.
        m_ThreadData.m_SubjectSource.Reset(new CStructWrapper<TovinSeqSrc>(
            TovinSeqSrcCopy(internal_data.m_SubjectSource->GetPointer()), TovinSeqSrcFree));
        // This is a plain pointer without a wrapper, so the duplicate has to be freed by hand in
        // the destructor.
        m_ThreadData.m_QueryInfoBlock = TovinQueryInfoDup(internal_data.m_QueryInfoBlock);
        // The new progress record carries the same user_data, so an interrupt callback finds the
        // same caller's data whichever worker calls it.
        if (internal_data.m_Progress && internal_data.m_Progress->Get())
            m_ThreadData.m_Progress.Reset(
                new CSTovinProgress(STovinProgressNew(internal_data.m_Progress->Get()->user_data)));
    }

protected:
    // Frees the duplicate made in the constructor, not the query information of the shared
    // records.
    ~CPrelimSearchThread(void) override { TovinQueryInfoFree(m_ThreadData.m_QueryInfoBlock); }

    void* Main(void) override
    {
        const intptr_t status = CPrelimSearchRunner(m_ThreadData, m_OptionsSnapshot)();
        // The status travels inside the pointer value itself. Nothing is allocated, and
        // x_LaunchMultiThreadedSearch casts it back after the join.
        return reinterpret_cast<void*>(status);
    }

private:
    SInternalData               m_ThreadData;
    const CTovinOptionsMemento* m_OptionsSnapshot;
};

/// The options' effective-length settings as they were when it was made,
/// put back when it goes: what a search writes there does not outlast it.
class CEffLengthsKept
{
public:
    // The snapshot is held for the whole life of this object because the destructor reaches the
    // effective-length record through it.
    explicit CEffLengthsKept(CTovinOptions& options) : m_Memento(options.CreateSnapshot())
    {
        const TovinEffectiveLengthsOptions* record = m_Memento->m_EffLenOpts;
        if (!record)
            return;
        // The structure copy takes only the address of the search space array, so the values
        // themselves are saved separately below.
        m_Saved = *record;
        if (record->num_searchsp > 0 && record->searchsp)
            m_SearchSpaces.assign(record->searchsp, record->searchsp + record->num_searchsp);
    }
    ~CEffLengthsKept()
    {
        TovinEffectiveLengthsOptions* record = m_Memento->m_EffLenOpts;
        if (!record)
            return;
        // The array needs replacing if it is no longer the saved one or has become too short. With
        // 3 saved values and a count of 1 now, 1 < 3 leads to a fresh array of 3. The std::max
        // keeps a negative count from turning into a huge size_t.
        if (record->searchsp != m_Saved.searchsp
            || static_cast<size_t>(std::max(record->num_searchsp, 0)) < m_SearchSpaces.size()) {
            sfree(record->searchsp);
            if (!m_SearchSpaces.empty())
                record->searchsp =
                    static_cast<int64_t*>(calloc(m_SearchSpaces.size(), sizeof(int64_t)));
        }
        if (record->searchsp)
            std::copy(m_SearchSpaces.begin(), m_SearchSpaces.end(), record->searchsp);
        record->db_length = m_Saved.db_length;
        record->dbseq_num = m_Saved.dbseq_num;
        // If there is no array, for example because calloc failed, the count becomes 0 so that it
        // never promises entries that are not there.
        record->num_searchsp = record->searchsp ? m_Saved.num_searchsp : 0;
    }
    // A copy would put the same settings back a second time when it is destroyed.
    CEffLengthsKept(const CEffLengthsKept&) = delete;
    CEffLengthsKept& operator=(const CEffLengthsKept&) = delete;

private:
    std::unique_ptr<CTovinOptionsMemento> m_Memento;
    TovinEffectiveLengthsOptions          m_Saved{};
    std::vector<int64_t>                  m_SearchSpaces;
};

}  // namespace

// Remembers the address of dbinfo as well as the source made from it, because x_BuildStdSegList
// later makes its database adapter from that description.
CTovinPrelimSearch::CTovinPrelimSearch(CRef<IQueryFactory> query_factory,
                                       CRef<CTovinOptions> options,
                                       const CSearchDatabase& dbinfo)
    : m_Factory(query_factory), m_StageData(new SInternalData), m_SearchOptions(options),
      m_DatabaseDesc(&dbinfo)
{
    TovinSeqSrc* seqsrc = CSetupFactory::CreateTovinSeqSrc(dbinfo);
    // The holder takes ownership before the setup starts, so the source is freed even if x_Init
    // throws.
    CRef<CStructWrapper<TovinSeqSrc>> holder(
        new CStructWrapper<TovinSeqSrc>(seqsrc, TovinSeqSrcFree));
    x_Init(query_factory, options, CConstRef<CPssmWithParameters>(), seqsrc, 1);
    // Must follow x_Init, which replaces m_StageData as a whole and would discard a source stored
    // earlier.
    m_StageData->m_SubjectSource = holder;
}

CTovinPrelimSearch::CTovinPrelimSearch(CRef<IQueryFactory> query_factory,
                                       CRef<CTovinOptions> options, CRef<CLocalDbAdapter> db,
                                       size_t num_threads)
    : m_Factory(query_factory), m_StageData(new SInternalData), m_SearchOptions(options),
      m_DatabaseDesc(nullptr)
{
    TovinSeqSrc* seqsrc = db.GetObject().MakeSeqSrc();
    x_Init(query_factory, options, CConstRef<CPssmWithParameters>(), seqsrc, num_threads);
    // The wrapper gets no free function, so it does not release the source it points to; the
    // adapter that made the source is kept in m_LocalDb.
    m_StageData->m_SubjectSource.Reset(new CStructWrapper<TovinSeqSrc>(seqsrc, nullptr));
    m_LocalDb = db;
    // Has to come after x_Init, as the call replaces the diagnostics and adds a lock to the hit
    // stream inside the finished stage data.
    if (num_threads > 1)
        SetNumberOfThreads(num_threads);
}

// The source stays the caller's: the wrapper has no free function, so the caller must keep it
// alive for as long as this object uses it. No database description or adapter is stored here, and
// without one x_BuildStdSegList returns false.
CTovinPrelimSearch::CTovinPrelimSearch(CRef<IQueryFactory> query_factory,
                                       CRef<CTovinOptions> options, TovinSeqSrc* seqsrc,
                                       CConstRef<CPssmWithParameters> pssm)
    : m_Factory(query_factory), m_StageData(new SInternalData), m_SearchOptions(options),
      m_DatabaseDesc(nullptr)
{
    x_Init(query_factory, options, pssm, seqsrc, 1);
    m_StageData->m_SubjectSource.Reset(new CStructWrapper<TovinSeqSrc>(seqsrc, nullptr));
}

void CTovinPrelimSearch::x_Init(CRef<IQueryFactory> query_factory, CRef<CTovinOptions> options,
                                CConstRef<CPssmWithParameters> pssm, TovinSeqSrc* seqsrc,
                                size_t num_threads)
{
    CRef<STovinSetupData> setup =
        TovinSetupPreliminarySearchEx(query_factory, options, pssm, seqsrc, num_threads);
    // Drops the empty records made in the constructor's initializer list, so anything put into
    // m_StageData before this point is lost.
    m_StageData = setup->m_Internal;
    // Masks are appended to what the list already holds, whereas the messages below overwrite
    // theirs.
    m_QueryMaskList.insert(m_QueryMaskList.end(), setup->m_MaskedRegions.begin(),
                           setup->m_MaskedRegions.end());
    m_StageMessages = setup->m_SetupMessages;
}

int CTovinPrelimSearch::CheckInternalData(void)
{
    return TovinScoreBlkCheck(m_StageData.GetObject().m_ScoringBlock.GetObject().GetPointer());
}

void CTovinPrelimSearch::SetNumberOfThreads(size_t nthreads)
{
    const bool was_mt = IsMultiThreaded();
    CThreadable::SetNumberOfThreads(nthreads);
    // Only a change between one thread and several needs new records. Going from 4 to 8 threads
    // returns here, while going from 1 to 4 continues.
    if (was_mt == IsMultiThreaded())
        return;
    TovinDiagnostics* diagnostics = IsMultiThreaded()
                                        ? CSetupFactory::CreateDiagnosticsStructureMT()
                                        : CSetupFactory::CreateDiagnosticsStructure();
    m_StageData->m_EngineDiagnostics.Reset(
        new CStructWrapper<TovinDiagnostics>(diagnostics, Tovin_DiagnosticsFree));
    // The workers share a single hit stream, so it needs a lock before any of them writes to it.
    if (IsMultiThreaded())
        TovinHSPStreamRegisterMTLock(m_StageData->m_HitStream.GetObject().GetPointer(),
                                     Tovin_CMT_LOCKInit());
}

namespace {

/// Whether a chunk's failure is one of the two the batch outlives: every
/// context of the chunk rejected, or no ungapped statistics for it.
bool s_ChunkCanBeSkipped(const CTovinException& e)
{
    // The cases are told apart by the message text, because both arrive as the same exception
    // type. If the wording changes where the message is made, such a failure ends the whole batch.
    const std::string& msg = e.GetMsg();
    return msg.find("search cannot proceed due to errors in all contexts/frames of query "
                    "sequences")
               != std::string::npos
           || msg.find(kTovinErrMsg_CantCalculateUngappedKAParams) != std::string::npos;
}

}  // namespace

CRef<SInternalData> CTovinPrelimSearch::Run(void)
{
    TovinSeqSrc* seqsrc = m_StageData->m_SubjectSource.GetObject().GetPointer();
    // An empty database is not treated as a failure: the warning is added to each entry of the
    // messages and the search still goes ahead.
    if (TovinSeqSrcGetNumSeqs(seqsrc) == 0) {
        CRef<CSearchMessage> warning(new CSearchMessage(
            eSeverityWarning, -1, "GI or TI list filtering resulted in an empty database."));
        for (TQueryMessages& query_messages : m_StageMessages)
            query_messages.push_back(warning);
    }
    // Puts the source's chunk iterator back to its start, so that a repeated Run does not continue
    // where an earlier one stopped.
    TovinSeqSrcResetChunkIterator(seqsrc);

    // Must be created before the next call, which sets the effective search space in the options;
    // the earlier settings return when Run ends, also by an exception.
    CEffLengthsKept eff_lengths(*m_SearchOptions);
    SplitQuery_SetEffectiveSearchSpace(m_SearchOptions, m_Factory, m_StageData);
    std::unique_ptr<CTovinOptionsMemento> memento(m_SearchOptions->CreateSnapshot());

    CRef<CQuerySplitter> splitter(new CQuerySplitter(m_Factory, m_SearchOptions.GetPointer()));
    // For a split query each chunk runs on records of its own, and the indexed search below is
    // done per chunk inside x_RunChunks instead.
    if (splitter->IsSplit()) {
        x_RunChunks(*splitter, memento.get());
        return m_StageData;
    }

    // The threading mode is set before the index search is started, and both come before the
    // engine run.
    GetDbIndexSetUsingThreadsFn()(IsMultiThreaded());
    GetDbIndexRunSearchFn()(m_StageData->m_QueryBlock, memento->m_LutOpts,
                            memento->m_InitWordOpts);
    if (IsMultiThreaded()) {
        x_LaunchMultiThreadedSearch(*m_StageData);
    } else {
        s_ThrowOnFailure(CPrelimSearchRunner(*m_StageData, memento.get())(), *m_StageData);
    }
    return m_StageData;
}

// Searches the chunks one after another and merges the hits of each into the stage's stream. A
// chunk that fails in one of the ways s_ChunkCanBeSkipped knows costs only a warning; any other
// exception ends the loop.
void CTovinPrelimSearch::x_RunChunks(CQuerySplitter& splitter, CTovinOptionsMemento* memento)
{
    CRef<CSplitQueryBlk> split_blk = splitter.Split();
    for (uint32_t i = 0; i < splitter.GetChunkCount(); ++i) {
        try {
            CRef<IQueryFactory> chunk_factory = splitter.GetQueryFactoryForChunk(i);
            // The chunk gets its own records, including a hit stream, so its hits stay apart from
            // the others until they are merged.
            CRef<SInternalData> chunk_data = SplitQuery_CreateChunkData(
                chunk_factory, m_SearchOptions, m_StageData, m_ThreadCount);
            // The setup stops early, without a score block, when the
            // chunk has no ungapped statistics.
            if (chunk_data->m_ScoringBlock.Empty())
                VORN_THROW(CTovinException, eCoreTovinError,
                           kTovinErrMsg_CantCalculateUngappedKAParams);
            CRef<ILocalQueryData> chunk_query_data =
                chunk_factory->MakeLocalQueryData(m_SearchOptions.GetPointer());
            GetDbIndexSetUsingThreadsFn()(IsMultiThreaded());
            // The index search gets the chunk's own sequence block, but the lookup and word
            // options of the whole search.
            GetDbIndexRunSearchFn()(chunk_query_data->GetSequenceBlk(), memento->m_LutOpts,
                                    memento->m_InitWordOpts);
            if (IsMultiThreaded()) {
                x_LaunchMultiThreadedSearch(*chunk_data);
            } else {
                s_ThrowOnFailure(CPrelimSearchRunner(*chunk_data, memento)(), *chunk_data);
            }
            TovinHSPStream* chunk_stream = chunk_data->m_HitStream->GetPointer();
            // The split block and the chunk number go along with the hits, since the chunk was
            // searched as a query of its own and its hits have to be placed in the full query.
            if (TovinHSPStreamMerge(split_blk->GetCStruct(), i, chunk_stream,
                                    m_StageData->m_HitStream->GetPointer())
                != 0)
                VORN_THROW(CTovinException, eCoreTovinError,
                           "The hits of query chunk " + std::to_string(i)
                               + " could not be merged");
            chunk_query_data->FlushSequenceData();
        } catch (const CTovinException& e) {
            // The bare throw passes on the original exception object, with its own type and
            // message.
            if (!s_ChunkCanBeSkipped(e))
                throw;
            // The other chunks still count, but the chunk's queries must
            // say that part of them was not searched.
            CRef<CSearchMessage> warning(new CSearchMessage(
                eSeverityWarning, -1,
                "Query chunk " + std::to_string(i) + " was not searched: " + e.GetMsg()));
            // Only queries with a part in this chunk get the warning. The bounds test leaves out
            // an index that has no message list.
            for (size_t q : split_blk->GetQueryIndices(i))
                if (q < m_StageMessages.size())
                    m_StageMessages[q].push_back(warning);
        }
    }
    // The chunks ran on their own query blocks, so the stage data may still lack one for the full
    // query; it is filled in here for whoever uses the stage data next.
    if (!m_StageData->m_QueryBlock) {
        CRef<ILocalQueryData> query_data =
            m_Factory->MakeLocalQueryData(m_SearchOptions.GetPointer());
        TovinScoreBlk* sbp = CSetupFactory::CreateScoreBlock(memento, query_data, nullptr,
                                                             m_StageMessages, nullptr, nullptr);
        // The score block is not kept. The query block is taken only after the call that made it,
        // which was given the same query data.
        TovinScoreBlkFree(sbp);
        m_StageData->m_QueryBlock = query_data->GetSequenceBlk();
    }
}

// Runs one worker per thread over the given records and waits for all of them. Failure is reported
// by an exception, so the returned 0 carries no information.
int CTovinPrelimSearch::x_LaunchMultiThreadedSearch(SInternalData& internal_data)
{
    // The workers hold only a plain pointer to this snapshot; it stays valid because they are all
    // joined before the function returns.
    std::unique_ptr<CTovinOptionsMemento> memento(m_SearchOptions->CreateSnapshot());
    TovinSeqSrc* seqsrc = m_StageData->m_SubjectSource.GetObject().GetPointer();
    TovinSeqSrcSetNumberOfThreads(seqsrc, static_cast<int>(m_ThreadCount));
    std::vector<CRef<CPrelimSearchThread>> threads;
    threads.reserve(m_ThreadCount);
    // All workers are built before the first one starts, so each copies the shared records while
    // no search is changing them.
    for (size_t i = 0; i < m_ThreadCount; ++i)
        threads.push_back(CRef<CPrelimSearchThread>(
            new CPrelimSearchThread(internal_data, memento.get())));
    GetDbIndexSetNumThreadsFn()(m_ThreadCount);
    for (auto& thread : threads)
        thread->Run();
    intptr_t status = 0;
    for (auto& thread : threads) {
        void* exit_data = nullptr;
        thread->Join(&exit_data);
        // A later failure replaces an earlier one in join order: exit values of 0, 3, 0 and 5
        // leave a status of 5. The loop does not stop at a failure, since the remaining threads
        // must still be joined.
        if (reinterpret_cast<intptr_t>(exit_data) != 0)
            status = reinterpret_cast<intptr_t>(exit_data);
    }
    // Done before the status is examined, so the source's thread count is put back even when the
    // next call throws.
    TovinSeqSrcSetNumberOfThreads(seqsrc, 0);
    s_ThrowOnFailure(static_cast<int16_t>(status), *m_StageData);
    return 0;
}

// Collects the hits of the stream into one result set per query, sorted by E-value. The caller
// owns the returned results; x_BuildStdSegList hands them to a CTovinHSPResults.
TovinHSPResults* CTovinPrelimSearch::ComputeTovinHSPResults(TovinHSPStream* stream,
                                                            Uint4 max_num_hsps, bool* rm_hsps,
                                                            std::vector<bool>* rm_hsps_info) const
{
    std::unique_ptr<CTovinOptionsMemento> memento(m_SearchOptions->CreateSnapshot());
    const uint32_t num_queries =
        static_cast<uint32_t>(m_StageData->m_QueryInfoBlock->query_count);
    STovinHitsParameters* hit_params = nullptr;
    STovinHitsParametersNew(memento->m_HitSaveOpts, memento->m_ExtnOpts, memento->m_ScoringOpts,
                            &hit_params);
    // The trailing parentheses set every flag to false, so a query the engine does not mark counts
    // as untouched. With no queries, one element is still allocated.
    std::unique_ptr<Boolean[]> removed(new Boolean[num_queries ? num_queries : 1]());
    TovinHSPResults* retval = Tovin_HSPResultsFromHSPStreamWithLimitEx(
        stream, num_queries, hit_params, max_num_hsps, removed.get());
    if (rm_hsps_info) {
        // Sets the vector to one entry per query whatever it held before, so the caller need not
        // size it.
        rm_hsps_info->assign(num_queries, false);
        for (uint32_t q = 0; q < num_queries; ++q)
            (*rm_hsps_info)[q] = removed[q];
    }
    if (rm_hsps) {
        *rm_hsps = false;
        if (rm_hsps_info)
            for (bool r : *rm_hsps_info)
                *rm_hsps = *rm_hsps || r;
    }
    Tovin_HSPResultsSortByEvalue(retval);
    return retval;
}

static void s_FixNumIdent(TovinHSPList* hsp_list, bool gapped_calculation)
{
    if (!gapped_calculation)
        return;
    // In a gapped search the identity count of each hit is overwritten with -1; an ungapped search
    // returns above and keeps its counts.
    for (int i = 0; i < hsp_list->hsp_count; ++i)
        hsp_list->hsps[i]->num_ident = -1;
}

static void s_GetBitScores(TovinHitList* hit_list, bool gapped_calculation,
                           const TovinScoreBlk* sbp)
{
    for (int i = 0; i < hit_list->list_count; ++i) {
        TovinHSPList* hsp_list = hit_list->lists[i];
        // A hit list can have empty slots, which are passed over.
        if (!hsp_list)
            continue;
        Tovin_HSPListGetBitScores(hsp_list, gapped_calculation, sbp);
        s_FixNumIdent(hsp_list, gapped_calculation);
    }
}

// Converts the hits of a finished run into one list per query. It returns false when the stream,
// the database adapter or the results are not there, and in those cases l is left as it was.
bool CTovinPrelimSearch::x_BuildStdSegList(std::vector<std::list<CRef<CStd_seg>>>& l)
{
    if (!m_StageData->m_HitStream)
        return false;
    // When a database description was given, a new adapter is made from it on each call and takes
    // the place of the previous one.
    if (m_DatabaseDesc)
        m_LocalDb.Reset(new CLocalDbAdapter(*m_DatabaseDesc));
    if (!m_LocalDb)
        return false;
    TovinHSPStream* stream = m_StageData->m_HitStream->GetPointer();
    if (!stream)
        return false;
    const ITovinSeqInfoSrc* seqinfo_src = m_LocalDb->MakeSeqInfoSrc();
    const ETovinProgramType program = stream->program;
    CTovinHSPResults results(ComputeTovinHSPResults(stream));
    if (!results.Get())
        return false;
    CRef<ILocalQueryData> query_data = m_Factory->MakeLocalQueryData(&*m_SearchOptions);
    // Entry i belongs to query i. A query without a hit list is skipped below but keeps its place,
    // so later queries do not move up.
    l.resize(static_cast<size_t>(results->num_queries));
    const bool gapped = m_SearchOptions->GetGappedMode();
    for (int i = 0; i < results->num_queries; ++i) {
        CConstRef<CSeq_loc> query_loc = query_data->GetSeq_loc(static_cast<size_t>(i));
        const unsigned int query_length =
            static_cast<unsigned int>(query_data->GetSeqLength(static_cast<size_t>(i)));
        TovinHitList* hit_list = results->hit_lists[i];
        if (!hit_list)
            continue;
        // Bit scores have to be filled in before the conversion that follows, which is given the
        // same hit list.
        s_GetBitScores(hit_list, gapped, m_StageData->m_ScoringBlock->GetPointer());
        TOVINPrelminSearchHitListToStdSeg(program, hit_list, *query_loc, query_length,
                                          seqinfo_src, l[static_cast<size_t>(i)]);
    }
    return true;
}

bool CTovinPrelimSearch::Run(std::vector<std::list<CRef<CStd_seg>>>& l)
{
    // The returned records can be ignored because they are m_StageData, which the next call reads.
    // A failed search throws here, so a false result means only that the lists could not be built.
    Run();
    return x_BuildStdSegList(l);
}

}  // namespace tovin
}  // namespace vorn
