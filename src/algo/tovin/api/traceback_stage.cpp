/*
 * Runs the traceback stage of a search: it takes the hit stream left by an earlier stage and turns
 * it into final alignments. One constructor adopts a finished set of internal data, while the
 * other builds that data from a query factory, options, a sequence source and a hit stream through
 * x_Init. Both Run and RunSimple go through x_RunEngine, which calls the core engine and turns its
 * failures into exceptions. Run then converts the raw results into a result set, whereas RunSimple
 * hands them back as they are. The options snapshot is shared state: x_RunEngine may change its
 * hit list size, and Run puts it back.
 */
#include <algo/tovin/api/traceback_stage.hpp>
#include <algo/tovin/api/pssm_score_setup.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_seqalign.hpp>
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_traceback.hpp>
#include <corelib/vornenv.hpp>

#include "tovin_aux_priv.hpp"

#include <memory>

namespace vorn {
namespace tovin {

using namespace objects;

CTovinTracebackSearch::CTovinTracebackSearch(CRef<IQueryFactory> qf,
                                             CRef<SInternalData> internal_data,
                                             CRef<CTovinOptions> opts,
                                             CRef<ITovinSeqInfoSrc> seqinfo_src,
                                             TSearchMessages& search_msgs)
    : m_Factory(qf), m_SearchOptions(opts), m_StageData(internal_data),
      m_OptionsSnapshot(opts.GetObject().CreateSnapshot()), m_StageMessages(search_msgs),
      m_SubjectInfo(seqinfo_src), m_ResultKind(ePerQuery)
{
    // For a PHI program, the seed hits counted by the earlier stage become the number of pattern
    // occurrences in the database, which x_RunEngine later copies into the pattern block. Without
    // diagnostics or ungapped counts, no scan info is set here.
    if (Tovin_ProgramIsPhiTovin(m_SearchOptions->GetProgramType()) && m_StageData) {
        const TovinDiagnostics* diagnostics =
            m_StageData->m_EngineDiagnostics.GetObject().GetPointer();
        if (diagnostics && diagnostics->ungapped_counts) {
            CRef<SDatabaseScanData> scan(new SDatabaseScanData);
            scan->m_PatternHitsInDb =
                static_cast<int32_t>(diagnostics->ungapped_counts->seed_hits);
            SetDBScanInfo(scan);
        }
    }
}

// The snapshot starts out null because x_Init creates it only after the options have been
// validated.
CTovinTracebackSearch::CTovinTracebackSearch(CRef<IQueryFactory> qf, CRef<CTovinOptions> opts,
                                             TovinSeqSrc* seqsrc,
                                             CRef<ITovinSeqInfoSrc> seqinfo_src,
                                             CRef<CStructWrapper<TovinHSPStream>> hsp_stream,
                                             CConstRef<CPssmWithParameters> pssm)
    : m_Factory(qf), m_SearchOptions(opts), m_StageData(new SInternalData),
      m_OptionsSnapshot(nullptr), m_SubjectInfo(seqinfo_src), m_ResultKind(ePerQuery)
{
    // The name doubles as the database name from which x_Init loads the profile structures of an
    // RPS search, so a nameless source is rejected before any setup.
    const char* name = TovinSeqSrcGetName(seqsrc);
    if (!name)
        VORN_THROW(CTovinException, eNotSupported, "TovinSeqSrc does not provide a name");
    x_Init(qf, opts, pssm, name, hsp_stream);
    // The null deleter means the wrapper only borrows the source: the caller keeps ownership and
    // must keep it alive until the traceback has run.
    m_StageData->m_SubjectSource.Reset(new CStructWrapper<TovinSeqSrc>(seqsrc, nullptr));
    m_StageData->m_InterruptCallback = nullptr;
    m_StageData->m_Progress.Reset(new CSTovinProgress(nullptr));
}

CTovinTracebackSearch::~CTovinTracebackSearch(void)
{
    delete m_OptionsSnapshot;
}

// Fills m_StageData in dependency order: query blocks, then profile data, then the score block,
// which needs both, and last the lookup table, which needs the score block.
void CTovinTracebackSearch::x_Init(CRef<IQueryFactory> qf, CRef<CTovinOptions> opts,
                                   CConstRef<CPssmWithParameters> pssm,
                                   const std::string& dbname,
                                   CRef<CStructWrapper<TovinHSPStream>> hsp_stream)
{
    opts.GetObject().Validate();
    CRef<ILocalQueryData> query_data = qf.GetObject().MakeLocalQueryData(&*opts);
    SInternalData& internal = *m_StageData;
    internal.m_QueryBlock = query_data->GetSequenceBlk();
    internal.m_QueryInfoBlock = query_data->GetQueryInfo();
    query_data->GetMessages(m_StageMessages);
    if (Tovin_ProgramIsRpsTovin(opts->GetProgramType()))
        internal.m_ProfileData = CSetupFactory::CreateRpsStructures(dbname, opts);

    m_OptionsSnapshot = opts->CreateSnapshot();
    const bool is_phi = Tovin_ProgramIsPhiTovin(m_OptionsSnapshot->m_ProgramType);
    // Stays null unless the program is PHI, as only then is its address passed to be filled in for
    // the lookup table below.
    TovinSeqLoc* segments = nullptr;
    TovinScoreBlk* sbp = CSetupFactory::CreateScoreBlock(
        m_OptionsSnapshot, query_data, is_phi ? &segments : nullptr, m_StageMessages, nullptr,
        internal.m_ProfileData.GetPointerOrNull());
    internal.m_ScoringBlock.Reset(new CStructWrapper<TovinScoreBlk>(sbp, TovinScoreBlkFree));
    CRef<CTovinSeqLocWrap> lookup_segments(new CTovinSeqLocWrap(segments));
    // A supplied PSSM has to go into the score block before the lookup table is built from that
    // same block.
    if (pssm)
        ZevOvezoSetupScoreBlock(sbp, pssm, m_StageMessages, opts);
    // Only PHI needs a lookup table at this stage, because x_RunEngine takes the pattern block out
    // of it.
    if (is_phi) {
        LookupTableWrap* lut = CSetupFactory::CreateLookupTable(
            query_data, m_OptionsSnapshot, sbp, lookup_segments, nullptr, nullptr, 1);
        internal.m_LookupWrap.Reset(new CStructWrapper<LookupTableWrap>(lut, LookupTableWrapFree));
    }
    internal.m_EngineDiagnostics.Reset(new CStructWrapper<TovinDiagnostics>(
        CSetupFactory::CreateDiagnosticsStructure(), Tovin_DiagnosticsFree));
    internal.m_HitStream = hsp_stream;
}

// Returns raw results that the caller must free. The hit list size is stored in saved_hitlist_size
// before it can be altered, so that the caller can restore it.
TovinHSPResults* CTovinTracebackSearch::x_RunEngine(int* saved_hitlist_size)
{
    SInternalData& internal = m_StageData.GetObject();
    const CTovinOptionsMemento& o = *m_OptionsSnapshot;
    SPHIPatternSearchBlk* pattern_blk = nullptr;
    if (Tovin_ProgramIsPhiTovin(o.m_ProgramType)) {
        // For PHI programs the generic table pointer holds the pattern block, so this cast is
        // valid only under the program check above. The scan info must already be set, since its
        // count is read here.
        pattern_blk = static_cast<SPHIPatternSearchBlk*>(
            internal.m_LookupWrap.GetObject()->table);
        pattern_blk->num_db_occurrences = m_ScanData.GetObject().m_PatternHitsInDb;
    } else {
        // The lookup table is done with: free it before the traceback's
        // own allocations.
        internal.m_LookupWrap.Reset();
    }

    *saved_hitlist_size = o.m_HitSaveOpts->hitlist_size;
    // This program runs the traceback with the preliminary hit list size. If the options ask for
    // 500 hits and the derived preliminary size is 1000, the engine sees 1000 and
    // saved_hitlist_size keeps 500.
    if (o.m_ProgramType == eProgZevOvezo) {
        STovinHitsParameters* hit_params = nullptr;
        STovinHitsParametersNew(o.m_HitSaveOpts, o.m_ExtnOpts, o.m_ScoringOpts, &hit_params);
        o.m_HitSaveOpts->hitlist_size = hit_params->prelim_hitlist_size;
        STovinHitsParametersFree(hit_params);
    }

    // Waiting OpenMP workers sleep instead of spinning while the traceback
    // runs; the previous value comes back when this goes.
    std::unique_ptr<CAutoEnvironmentVariable> omp_wait;
    if (m_ThreadCount > 1)
        omp_wait.reset(new CAutoEnvironmentVariable("OMP_WAIT_POLICY", "passive"));

    CSTovinProgress& progress = internal.m_Progress.GetObject();
    TovinHSPStream* stream = internal.m_HitStream.GetObject().GetPointer();
    TovinScoreBlk* sbp = internal.m_ScoringBlock.GetObject().GetPointer();
    const TovinSeqSrc* seqsrc = internal.m_SubjectSource.GetObject().GetPointer();
    // Stays null when no profile data was loaded, which also skips the frequency check after a
    // failure.
    const TovinRPSInfo* rps_info =
        internal.m_ProfileData ? (*internal.m_ProfileData)() : nullptr;

    TovinHSPResults* results = nullptr;
    const int16_t status = Tovin_RunTracebackSearchWithInterrupt(
        o.m_ProgramType, internal.m_QueryBlock, internal.m_QueryInfoBlock, seqsrc,
        o.m_ScoringOpts, o.m_ExtnOpts, o.m_HitSaveOpts, o.m_EffLenOpts, o.m_DbOpts, o.m_PsiOpts,
        sbp, stream, rps_info, pattern_blk, &results, internal.m_InterruptCallback,
        progress.Get(), m_ThreadCount);
    // Errors go from most to least specific: a stored reader error, then a bad profile, then the
    // general exception. The partial results are freed first because any of these steps may throw.
    // An interrupted run skips the profile check, as its status says nothing about the
    // frequencies.
    if (status != 0) {
        Tovin_HSPResultsFree(results);
        // A reader's failure says more than the engine's status.
        SeqDbTovinSeqSrcRethrowError(seqsrc);
        // The rescoring fails on a profile whose frequencies are not
        // distributions; the rows are read only now, to say which.
        if (status != kTovinStatusInterrupted && rps_info && rps_info->freq_ratios_header)
            for (int32_t p = 0; p < rps_info->profile_header->num_profiles; ++p)
                internal.m_ProfileData->CheckFrequencies(p);
        VORN_THROW(CTovinException, eCoreTovinError, "Traceback failed");
    }
    // A reader error can be pending even when the engine reports success, so it is checked again.
    // The results are still a bare pointer here and would leak if the exception left without
    // freeing them.
    try {
        SeqDbTovinSeqSrcRethrowError(seqsrc);
    } catch (...) {
        Tovin_HSPResultsFree(results);
        throw;
    }
    return results;
}

TovinHSPResults* CTovinTracebackSearch::RunSimple(void)
{
    int saved_hitlist_size = 0;
    return x_RunEngine(&saved_hitlist_size);
}

CRef<CSearchResultSet> CTovinTracebackSearch::Run(void)
{
    int saved_hitlist_size = 0;
    // The wrapper takes the raw results at once, so they are released even if a later conversion
    // step throws.
    CTovinHSPResults results(x_RunEngine(&saved_hitlist_size));
    // Undoes the change made for eProgZevOvezo; otherwise a second run would derive its
    // preliminary size from an already adjusted value.
    m_OptionsSnapshot->m_HitSaveOpts->hitlist_size = saved_hitlist_size;

    CRef<ILocalQueryData> query_data =
        m_Factory.GetObject().MakeLocalQueryData(&*m_SearchOptions);
    // Filled during the alignment conversion and then passed on to the result set.
    std::vector<TSeqLocInfoVector> subj_masks;
    const ETovinProgramType program = m_OptionsSnapshot->m_ProgramType;
    TSeqAlignVector aligns = LocalTovinResults2SeqAlign(
        results.Get(), *query_data, m_SubjectInfo.GetObject(), program,
        m_SearchOptions->GetGappedMode(), m_SearchOptions->GetOutOfFrameMode(), subj_masks,
        m_ResultKind);

    std::vector<CConstRef<CSeq_id>> query_ids;
    query_ids.reserve(aligns.size());
    // Ids are gathered in query index order, so that each lines up with its query's alignments.
    for (size_t q = 0; q < query_data->GetNumQueries(); ++q)
        query_ids.push_back(CConstRef<CSeq_id>(query_data->GetSeq_loc(q)->GetId()));

    return TovinBuildSearchResultSet(query_ids, m_StageData->m_ScoringBlock->GetPointer(),
                                     m_StageData->m_QueryInfoBlock, program, aligns,
                                     m_StageMessages, subj_masks, nullptr, m_ResultKind);
}

}  // namespace tovin
}  // namespace vorn
