/*
 * Builds what the preliminary stage of a search needs: score block, lookup table, hit stream with
 * its writer and pipe, diagnostics and, for profile searches, the opened profile database.
 * TovinSetupPreliminarySearchEx calls the CSetupFactory methods in a fixed order, because the
 * profile database changes the options, the options snapshot feeds the score block, and the lookup
 * table is built from that block. The raw engine structures go into owning wrappers as they are
 * made. Opened profile databases are cached for the whole process, and for a series of volumes the
 * query setup is carried over from one volume to the next.
 */
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/pssm_score_setup.hpp>
#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/engine_lock.hpp>
#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/path_lookup.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/api/tovin_dbindex.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_hspfilter.hpp>
#include <algo/tovin/core/tovin_jumper.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include "file_stamp.hpp"
#include "kept_readers.hpp"
#include "tovin_aux_priv.hpp"
#include "volume_series_queries.hpp"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

// Codes not listed here are left to the base class, so a new code needs its own case to get a
// name.
const char* CIndexedDbException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eIndexInitError:       return "eIndexInitError";
    case eInconsistentDatabase: return "inconsistent database";
    default:                    return CException::GetErrCodeString();
    }
}

namespace {

/// The files a profile database's record is read from: those of its first
/// volume, and the volume's sequence index, which gives the lengths.
std::vector<SFileStamp> s_StampsOf(const std::string& rps_dbname)
{
    const std::vector<std::string> paths = KeptProteinVolumePaths(rps_dbname, true);
    std::vector<SFileStamp> stamps;
    // An empty result tells CRpsInfoCache::Get that there is nothing to compare, and it then
    // leaves the cache alone.
    if (paths.empty())
        return stamps;
    for (const char* ext : {".pin", ".loo", ".rps", ".aux", ".freq", ".wcounts", ".obsr"})
        stamps.push_back(StampOfFile(paths.front() + ext));
    return stamps;
}

/// The profile databases already opened and checked, by name and the
/// files they open: a program searches one database batch after batch,
/// and each batch would otherwise map and check the files again and
/// build their lookup table anew.  Held to the end of the process.
class CRpsInfoCache
{
public:
    // Returns a cached record only if name, flags and all file stamps agree; a database rewritten
    // on disk is therefore opened again. Callers share the returned record with the cache and with
    // each other.
    CRef<CTovinRPSInfo> Get(const std::string& rps_dbname, int flags)
    {
        std::vector<SFileStamp> stamps;
        try {
            // Taken before the database is opened. If a file is replaced in between, the entry
            // carries the older stamps, fails the comparison next time and is reopened, so stale
            // data is not kept.
            stamps = s_StampsOf(rps_dbname);
        } catch (const CException&) {
            // The failure is not reported here: opening the record below meets the same problem
            // and gives the fuller message.
            stamps.clear();
        }
        // Without volume files the record's own opening says what is wrong.
        if (stamps.empty())
            return CRef<CTovinRPSInfo>(new CTovinRPSInfo(rps_dbname, flags));
        // The flags belong to the key because a database opened for composition-based statistics
        // is a different record from one opened without.
        const std::pair<std::string, int> key(rps_dbname, flags);
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            const auto found = m_Entries.find(key);
            if (found != m_Entries.end() && found->second.stamps == stamps)
                return found->second.info;
        }
        // Opened outside the lock: the volumes of one database open side by side.
        CRef<CTovinRPSInfo> info(new CTovinRPSInfo(rps_dbname, flags));
        // Two threads may have opened the same database meanwhile. The later one replaces the
        // entry, and the earlier record lives on as long as its caller holds a reference.
        std::lock_guard<std::mutex> guard(m_Lock);
        // A new key meeting 64 entries empties the whole map and then stands alone in it;
        // refreshing a key already present drops nothing else. Records still in use survive the
        // clearing through their references.
        if (m_Entries.size() >= kMaxEntries && m_Entries.find(key) == m_Entries.end())
            m_Entries.clear();
        m_Entries[key] = SEntry{stamps, info};
        return info;
    }

private:
    // Enough for the volumes of a large database; tests that make many
    // small ones do not keep them all mapped.
    static constexpr size_t kMaxEntries = 64;

    // The stamps describe the files as they were just before info was opened from them.
    struct SEntry {
        std::vector<SFileStamp> stamps;
        CRef<CTovinRPSInfo>     info;
    };
    // Guards m_Entries only. It is not held while files are stamped or opened.
    std::mutex                                    m_Lock;
    std::map<std::pair<std::string, int>, SEntry> m_Entries;
};

// Created at first use; the language guarantees that this happens once even when several threads
// arrive together.
CRpsInfoCache& s_RpsInfoCache(void)
{
    static CRpsInfoCache cache;
    return cache;
}

}  // namespace

// Opens the profile database and writes its matrix and gap costs into the options, over whatever
// the caller had set, because the profiles were built with those values. Call it before taking a
// snapshot of the options, or the snapshot keeps the old ones.
CRef<CTovinRPSInfo> CSetupFactory::CreateRpsStructures(const std::string& rps_dbname,
                                                       CRef<CTovinOptions> options)
{
    // Composition-based statistics need more of the database's files, so the choice has to be made
    // when it is opened.
    const int flags = options->GetCompositionBasedStats() != 0
                          ? CTovinRPSInfo::fRpsOpenSearchWithCbs
                          : CTovinRPSInfo::fRpsOpenSearch;
    CRef<CTovinRPSInfo> retval = s_RpsInfoCache().Get(rps_dbname, flags);
    options->SetMatrixName(retval->GetMatrixName());
    options->SetGapOpeningCost(retval->GetGapOpeningCost());
    options->SetGapExtensionCost(retval->GetGapExtensionCost());
    return retval;
}

/// The queries as one packed-interval location, for the mask conversion.
static void s_QueryIntervals(ILocalQueryData& query_data, CPacked_seqint& intervals)
{
    // Intervals are added in query order. A location that is neither an interval nor tied to a
    // single id adds none.
    for (size_t i = 0; i < query_data.GetNumQueries(); ++i) {
        CConstRef<CSeq_loc> loc = query_data.GetSeq_loc(i);
        if (loc->IsInt()) {
            // Shared, not copied: the conversion only reads the intervals.
            intervals.Set().push_back(
                CRef<CSeq_interval>(const_cast<CSeq_interval*>(&loc->GetInt())));
        } else if (const CSeq_id* id = loc->GetId()) {
            // A length that cannot be had counts as 0, so that the query still gets its interval
            // and the setup goes on.
            TSeqPos length = 0;
            try {
                length = static_cast<TSeqPos>(query_data.GetSeqLength(i));
            } catch (...) {
                length = 0;
            }
            intervals.AddInterval(*id, 0, length, eNa_strand_unknown);
        }
    }
}

// Runs the engine's main setup on the queries. On success the caller owns the returned block and
// the list in lookup_segments; on failure both are freed here before the throw.
TovinScoreBlk* CSetupFactory::CreateScoreBlock(const CTovinOptionsMemento* opts_memento,
                                               CRef<ILocalQueryData> query_data,
                                               TovinSeqLoc** lookup_segments,
                                               TSearchMessages& search_messages,
                                               TSeqLocInfoVector* masked_query_regions,
                                               const CTovinRPSInfo* rps_info)
{
    // Profile scores are stored scaled up, and the score block has to be on the same scale;
    // ordinary searches use 1.0.
    const double scale_factor = rps_info ? rps_info->GetScalingFactor() : 1.0;
    TOVIN_SequenceBlk* queries = query_data->GetSequenceBlk();
    TovinQueryInfo* query_info = query_data->GetQueryInfo();

    const TovinScoringOptions* scoring = opts_memento->m_ScoringOpts;
    if (scoring->matrix && NStr::EqualNocase(scoring->matrix, "identity")
        && opts_memento->m_ExtnOpts->composition_based_stats > 0) {
        // Written into the snapshot, so CreateHspWriter and CreateHspPipe, which read the same
        // snapshot later, see the statistics switched off too. The matrix name is compared without
        // regard to case.
        opts_memento->m_ExtnOpts->composition_based_stats = 0;
        CRef<CSearchMessage> warning(new CSearchMessage(
            eSeverityWarning, 0,
            "Composition-based statistics cannot be used with the IDENTITY "
            "matrix, resetting the composition-based statistics option to 0"));
        // Each query gets the same message object, since the reset affects them all.
        for (TQueryMessages& query_messages : search_messages)
            query_messages.push_back(warning);
    }

    TovinMaskLoc* engine_masks = nullptr;
    TovinScoreBlk* sbp = nullptr;
    Tovin_Message* engine_messages = nullptr;
    const int16_t status = TOVIN_MainSetUp(
        opts_memento->m_ProgramType, opts_memento->m_QueryOpts, scoring, queries, query_info,
        scale_factor, lookup_segments, &engine_masks, &sbp, &engine_messages, TovinFindMatrixPath);
    // The guards are set up straight after the call, so messages and masks are freed on each way
    // out, including the throw below.
    std::unique_ptr<Tovin_Message, Tovin_Message* (*)(Tovin_Message*)> messages_guard(
        engine_messages, Tovin_MessageFree);
    std::unique_ptr<TovinMaskLoc, TovinMaskLoc* (*)(TovinMaskLoc*)> masks_guard(
        engine_masks, TovinMaskLocFree);

    // Converted before the status is looked at, so that warnings reach the caller on success and
    // the error text can draw on them on failure.
    Tovin_Message2TSearchMessages(engine_messages, query_info, search_messages);
    // A nonzero status alone is not fatal: if the engine left a message below error level, the
    // setup continues with that warning. With no message at all the status counts as an error.
    if (status != 0 && (!engine_messages || engine_messages->level == eSeverityError)) {
        std::string text;
        if (search_messages.HasMessages())
            text = search_messages.ToString();
        else
            text = "TOVIN_MainSetUp failed (" + NStr::IntToString(status) + " error code)";
        // The caller never sees these pointers once the exception is thrown, so this is the last
        // chance to free them. Its list pointer is overwritten as well, so it does not keep a
        // freed address.
        TovinScoreBlkFree(sbp);
        if (lookup_segments)
            *lookup_segments = TovinSeqLocFree(*lookup_segments);
        VORN_THROW(CTovinException, eCoreTovinError, text);
    }

    // The conversion reads engine_masks, which the guard frees on return, so the regions have to
    // be filled in here.
    if (masked_query_regions) {
        CPacked_seqint intervals;
        s_QueryIntervals(*query_data, intervals);
        Tovin_GetSeqLocInfoVector(opts_memento->m_ProgramType, intervals, engine_masks,
                                  *masked_query_regions);
    }
    return sbp;
}

/// The engine's messages as one text, or the fallback naming the status.
static std::string s_EngineFailure(const Tovin_Message* engine_messages,
                                   const TovinQueryInfo* query_info, int16_t status,
                                   const char* step)
{
    // Without a usable message the text is made from the step and the status, for example
    // "LookupTableWrapInit failed (-1 error code)".
    TSearchMessages messages;
    Tovin_Message2TSearchMessages(engine_messages, query_info, messages);
    if (messages.HasMessages())
        return messages.ToString();
    return std::string(step) + " failed (" + NStr::IntToString(status) + " error code)";
}

// Builds the lookup table, or takes over a prepared one for profile searches, and adds the pattern
// data for PHI programs. The caller owns the result; a failed step frees the table and throws.
LookupTableWrap* CSetupFactory::CreateLookupTable(CRef<ILocalQueryData> query_data,
                                                  const CTovinOptionsMemento* opts_memento,
                                                  TovinScoreBlk* score_blk,
                                                  CRef<CTovinSeqLocWrap> lookup_segments,
                                                  const CTovinRPSInfo* rps_info,
                                                  TovinSeqSrc* seqsrc, size_t num_threads)
{
    TOVIN_SequenceBlk* queries = query_data->GetSequenceBlk();
    TovinQueryInfo* query_info = query_data->GetQueryInfo();
    LookupTableWrap* lut = nullptr;
    Tovin_Message* engine_messages = nullptr;
    // The guard holds the address of the pointer, not its value, because the engine fills it in
    // later. What it frees is whatever the pointer holds on leaving the function.
    std::unique_ptr<Tovin_Message*, void (*)(Tovin_Message**)> messages_guard(
        &engine_messages, [](Tovin_Message** m) { Tovin_MessageFree(*m); });

    int16_t status = 0;
    // When this returns true the profile record has dealt with the request itself and set lut and
    // status, so the full construction is skipped and the status check below covers both routes.
    const bool shared = rps_info && opts_memento->m_LutOpts->lut_type == eLookupRps
                        && rps_info->x_SharePreparedTable(queries, &lut, &engine_messages, &status);
    if (!shared)
        status = LookupTableWrapInit_MT(queries, opts_memento->m_LutOpts,
                                        opts_memento->m_QueryOpts, lookup_segments->m_Locations,
                                        score_blk, &lut, rps_info ? (*rps_info)() : nullptr,
                                        &engine_messages, seqsrc,
                                        static_cast<uint32_t>(num_threads));
    if (status != 0) {
        // The text is put together first, while the engine's messages and the query info it refers
        // to are still there.
        const std::string text =
            s_EngineFailure(engine_messages, query_info, status, "LookupTableWrapInit");
        LookupTableWrapFree(lut);
        VORN_THROW(CTovinException, eCoreTovinError, text);
    }
    if (Tovin_ProgramIsPhiTovin(opts_memento->m_ProgramType)) {
        // Has to follow the construction above, since it reads the pattern search data from the
        // finished table. The cast holds only for PHI programs, which the condition ensures.
        status = Tovin_SetPHIPatternInfo(opts_memento->m_ProgramType,
                                         static_cast<const SPHIPatternSearchBlk*>(lut->table),
                                         queries, lookup_segments->m_Locations, query_info,
                                         &engine_messages);
        if (status != 0) {
            const std::string text =
                s_EngineFailure(engine_messages, query_info, status, "Tovin_SetPHIPatternInfo");
            LookupTableWrapFree(lut);
            VORN_THROW(CTovinException, eCoreTovinError, text);
        }
    }
    // The function is looked up at call time, so it is the one in force after
    // TovinSetupPreliminarySearchEx has set up or cleared the index callbacks.
    if (seqsrc)
        GetDbIndexSetQueryInfoFn()(lut, lookup_segments);
    return lut;
}

/// The stage bits of the HSP filtering options.
enum {
    // Tested as bits, so a filter can be requested for the preliminary stage, the traceback stage
    // or both.
    fPrelimStage = eTovinStagePreliminary,
    fTracebackStage = eTovinStageTraceback
};

// Chooses how hits are collected in the preliminary stage. Filtering meant for the traceback stage
// is the task of CreateHspPipe.
TovinHSPWriter* CSetupFactory::CreateHspWriter(const CTovinOptionsMemento* opts_memento,
                                               TOVIN_SequenceBlk* query,
                                               TovinQueryInfo* query_info)
{
    const TovinHitSavingOptions* hit_options = opts_memento->m_HitSaveOpts;
    const TovinHSPFilteringOptions* filt = hit_options->hsp_filt_opt;
    const ETovinProgramType program = opts_memento->m_ProgramType;
    const int mode = opts_memento->m_ExtnOpts->composition_based_stats;
    const Boolean gapped = opts_memento->m_ScoringOpts->gapped_calculation;
    const bool mapping = Tovin_ProgramIsMapping(program);

    TovinHSPWriterInfo* writer_info = nullptr;
    // Mapping programs have a writer of their own and other programs use the collector; neither
    // applies best-hit or culling rules.
    auto plain = [&] {
        if (mapping)
            return TovinHSPMapperInfoNew(
                TovinHSPMapperParamsNew(hit_options, opts_memento->m_ScoringOpts, query_info));
        return TovinHSPCollectorInfoNew(TovinHSPCollectorParamsNew(hit_options, mode, gapped));
    };
    // A best-hit filter with a score edge of 0 is treated as no filter, and mapping ignores
    // filters altogether. When best-hit and culling are both set for this stage, best-hit wins, as
    // it is tested first.
    if (!filt || (filt->best_hit && filt->best_hit->score_edge == 0.0) || mapping) {
        writer_info = plain();
    } else if (filt->best_hit && (filt->best_hit_stage & fPrelimStage)) {
        TovinHSPBestHitParams* params =
            TovinHSPBestHitParamsNew(hit_options, filt->best_hit, mode, gapped);
        // The overhang is set to 0 for this stage only; the parameters made in CreateHspPipe keep
        // the value they were created with.
        params->overhang = 0;
        writer_info = TovinHSPBestHitInfoNew(params);
    } else if (filt->culling_opts && (filt->culling_stage & fPrelimStage)) {
        writer_info = TovinHSPCullingInfoNew(
            TovinHSPCullingParamsNew(hit_options, filt->culling_opts, mode, gapped));
    }
    return TovinHSPWriterNew(&writer_info, query_info, query);
}

// The stream takes the writer over: the setup code keeps no wrapper for the writer and frees only
// the stream.
TovinHSPStream* CSetupFactory::CreateHspStream(const CTovinOptionsMemento* opts_memento,
                                               size_t number_of_queries, TovinHSPWriter* writer)
{
    return TovinHSPStreamNew(opts_memento->m_ProgramType, opts_memento->m_ExtnOpts, true,
                             static_cast<int32_t>(number_of_queries), writer);
}

// Builds the filters run on the hits at the traceback stage. At most one is added, best-hit before
// culling, and with none requested the list stays empty.
TovinHSPPipe* CSetupFactory::CreateHspPipe(const CTovinOptionsMemento* opts_memento,
                                           TovinQueryInfo* query_info)
{
    TovinHSPPipeInfo* pipe_info = nullptr;
    const TovinHitSavingOptions* hit_options = opts_memento->m_HitSaveOpts;
    const TovinHSPFilteringOptions* filt = hit_options->hsp_filt_opt;
    const int mode = opts_memento->m_ExtnOpts->composition_based_stats;
    const Boolean gapped = opts_memento->m_ScoringOpts->gapped_calculation;
    if (filt) {
        if (filt->best_hit && (filt->best_hit_stage & fTracebackStage)) {
            TovinHSPPipeInfo_Add(&pipe_info,
                                 TovinHSPBestHitPipeInfoNew(TovinHSPBestHitParamsNew(
                                     hit_options, filt->best_hit, mode, gapped)));
        } else if (filt->culling_opts && (filt->culling_stage & fTracebackStage)) {
            TovinHSPPipeInfo_Add(&pipe_info,
                                 TovinHSPCullingPipeInfoNew(TovinHSPCullingParamsNew(
                                     hit_options, filt->culling_opts, mode, gapped)));
        }
    }
    return TovinHSPPipeNew(&pipe_info, query_info);
}

TovinDiagnostics* CSetupFactory::CreateDiagnosticsStructure(void)
{
    return Tovin_DiagnosticsInit();
}

// The lock lets several threads add their counts to one structure; the plain version is for a
// single thread.
TovinDiagnostics* CSetupFactory::CreateDiagnosticsStructureMT(void)
{
    return Tovin_DiagnosticsInitMT(Tovin_CMT_LOCKInit());
}

// Turns the init error kept inside a new source into an exception, so a source returned from here
// has none.
TovinSeqSrc* CSetupFactory::CreateTovinSeqSrc(CSeqDB* db, int filtering_algorithm,
                                              ESubjectMaskingType masking_type)
{
    TovinSeqSrc* retval = SeqDbTovinSeqSrcInit(db, filtering_algorithm, masking_type);
    if (char* error = TovinSeqSrcGetInitError(retval)) {
        // The error string belongs to the caller and came from malloc. It is copied before it and
        // the source are freed, as the exception needs the text afterwards.
        const std::string text(error);
        std::free(error);
        TovinSeqSrcFree(retval);
        VORN_THROW(CTovinException, eSeqSrcInit, text);
    }
    return retval;
}

TovinSeqSrc* CSetupFactory::CreateTovinSeqSrc(const CSearchDatabase& db)
{
    return CreateTovinSeqSrc(db.GetSeqDb().GetPointer(), db.GetFilteringAlgorithm(),
                             db.GetMaskType());
}

CRef<STovinSetupData>
TovinSetupPreliminarySearchEx(CRef<IQueryFactory> qf, CRef<CTovinOptions> options,
                              CConstRef<CPssmWithParameters> pssm, TovinSeqSrc* seqsrc,
                              size_t num_threads)
{
    // Prepares everything for the preliminary stage. What is made is stored in retval as it is
    // finished, so an exception part way frees the earlier pieces through their wrappers.
    CRef<STovinSetupData> retval(new STovinSetupData);
    retval->m_Internal.Reset(new SInternalData);
    SInternalData& internal = *retval->m_Internal;
    retval->m_Splitter.Reset(new CQuerySplitter(qf, options.GetPointer()));
    // A split query gets no lookup table here and has its sequence data dropped at the end,
    // because the work is then done chunk by chunk.
    const bool split = retval->m_Splitter->IsSplit();

    options->Validate();
    if (options->GetUseIndex()) {
        CSetupFactory::InitializeDiziradozDbIndex(options);
        // The callbacks stay cleared while the queries are set up and are put back below, before
        // CreateLookupTable asks for them.
        ClearDbIndexCallbacks();
    }

    CRef<ILocalQueryData> query_data = qf->MakeLocalQueryData(&*options);
    internal.m_QueryBlock = query_data->GetSequenceBlk();
    internal.m_QueryInfoBlock = query_data->GetQueryInfo();
    {
        TSearchMessages messages;
        query_data->GetMessages(messages);
        // Gives each query its slot before merging, even if it has no message.
        retval->m_SetupMessages.resize(query_data->GetNumQueries());
        retval->m_SetupMessages.Combine(messages);
    }

    if (Tovin_ProgramIsRpsTovin(options->GetProgramType())) {
        // The source's name is the only link to the profile database, so a profile search needs a
        // source. This step changes the options and therefore precedes the matrix check and the
        // snapshot below.
        const char* name = seqsrc ? TovinSeqSrcGetName(seqsrc) : nullptr;
        internal.m_ProfileData = CSetupFactory::CreateRpsStructures(name ? name : "", options);
    }

    // Setup is carried over only for unsplit profile searches without a PSSM. A split query has no
    // table of its own here, and a PSSM would rewrite the shared score block. For other factories
    // the cast gives null and nothing is kept.
    CVolumeSeriesQueryFactory* series =
        !split && !pssm && internal.m_ProfileData
            ? dynamic_cast<CVolumeSeriesQueryFactory*>(qf.GetPointer())
            : nullptr;
    CRef<CVolumeSeriesQueryFactory::SKept> kept;
    if (series)
        kept = series->GetKept();
    const char* matrix = options->GetMatrixName();
    // The kept score block is good only for the same options object, the same query block and
    // equal matrix, gap costs and scale. If the last volume had a gap opening cost of 11 and this
    // one has 10, all of it is set up anew.
    if (kept
        && (kept->options != options.GetPointer() || kept->query_block != internal.m_QueryBlock
            || kept->matrix != (matrix ? matrix : "")
            || kept->gap_open != options->GetGapOpeningCost()
            || kept->gap_extend != options->GetGapExtensionCost()
            || kept->scale != internal.m_ProfileData->GetScalingFactor())) {
        // Set up from the queries as they were before the first masked them.
        kept.Reset();
        series->Forget();
        query_data = qf->MakeLocalQueryData(&*options);
        internal.m_QueryBlock = query_data->GetSequenceBlk();
        internal.m_QueryInfoBlock = query_data->GetQueryInfo();
        TSearchMessages messages;
        query_data->GetMessages(messages);
        // Started again from nothing, since the messages of the discarded query data would
        // otherwise appear twice.
        retval->m_SetupMessages = TSearchMessages();
        retval->m_SetupMessages.resize(query_data->GetNumQueries());
        retval->m_SetupMessages.Combine(messages);
    }

    // Taken after the profile database has set its matrix and gap costs. All the engine structures
    // below are built from this one snapshot.
    std::unique_ptr<CTovinOptionsMemento> memento(options->CreateSnapshot());
    TovinScoreBlk* sbp = nullptr;
    CRef<CTovinSeqLocWrap> lookup_segments;
    if (kept) {
        retval->m_SetupMessages = kept->messages;
        retval->m_MaskedRegions = kept->masked_regions;
        lookup_segments = kept->lookup_segments;
        // The block is shared by reference with the earlier volumes, so it must not be changed
        // from here on.
        internal.m_ScoringBlock = kept->score_block;
        sbp = internal.m_ScoringBlock->GetPointer();
    } else {
        TovinSeqLoc* segments = nullptr;
        try {
            sbp = CSetupFactory::CreateScoreBlock(memento.get(), query_data, &segments,
                                                  retval->m_SetupMessages,
                                                  &retval->m_MaskedRegions,
                                                  internal.m_ProfileData.GetPointerOrNull());
        } catch (const CTovinException& e) {
            // Returns without lookup table, hit stream or diagnostics when no ungapped statistics
            // could be computed for the queries. The reason is in m_SetupMessages, and the caller
            // has to check for the missing parts before searching.
            if (e.GetMsg() == kTovinErrMsg_CantCalculateUngappedKAParams)
                return retval;
            VORN_THROW_EX(&e, CTovinException, eCoreTovinError, e.GetMsg(), eDiag_Error);
        }
        // From here the wrappers own the segments and the score block, so later throws need no
        // cleaning up by hand.
        lookup_segments.Reset(new CTovinSeqLocWrap(segments));
        internal.m_ScoringBlock.Reset(new CStructWrapper<TovinScoreBlk>(sbp, TovinScoreBlkFree));
        if (series) {
            // Records the values compared above together with the results, for the next volume of
            // the series. The messages are stored as they stand now, before the lookup table and
            // later steps can add any.
            kept.Reset(new CVolumeSeriesQueryFactory::SKept);
            kept->options = options.GetPointer();
            kept->query_block = internal.m_QueryBlock;
            kept->matrix = matrix ? matrix : "";
            kept->gap_open = options->GetGapOpeningCost();
            kept->gap_extend = options->GetGapExtensionCost();
            kept->scale = internal.m_ProfileData->GetScalingFactor();
            kept->score_block = internal.m_ScoringBlock;
            kept->lookup_segments = lookup_segments;
            kept->masked_regions = retval->m_MaskedRegions;
            kept->messages = retval->m_SetupMessages;
            series->Keep(kept);
        }
    }
    // Has to come before CreateLookupTable, which passes the finished table to the index through
    // these callbacks.
    if (options->GetUseIndex())
        SetUpDbIndexCallbacks();

    // Changes the score block in place to use the PSSM's scores, so it must run before the lookup
    // table is built from that block. A PSSM describes one query, hence the check.
    if (pssm) {
        if (query_data->GetNumQueries() > 1)
            VORN_THROW(CTovinException, eNotSupported,
                       "Multiple queries cannot be specified with a PSSM");
        ZevOvezoSetupScoreBlock(sbp, pssm, retval->m_SetupMessages, options);
    }

    if (!split) {
        LookupTableWrap* lut = CSetupFactory::CreateLookupTable(
            query_data, memento.get(), sbp, lookup_segments,
            internal.m_ProfileData.GetPointerOrNull(), seqsrc, num_threads);
        internal.m_LookupWrap.Reset(new CStructWrapper<LookupTableWrap>(lut, LookupTableWrapFree));
    }

    // Thread counts of 0 and 1 both mean a single thread and need no lock, here or for the stream
    // below.
    TovinDiagnostics* diagnostics = num_threads < 2
                                        ? CSetupFactory::CreateDiagnosticsStructure()
                                        : CSetupFactory::CreateDiagnosticsStructureMT();
    internal.m_EngineDiagnostics.Reset(
        new CStructWrapper<TovinDiagnostics>(diagnostics, Tovin_DiagnosticsFree));

    // The writer goes into the stream and the pipe is registered with it, so the single wrapper
    // around the stream looks after all three.
    TovinHSPWriter* writer = CSetupFactory::CreateHspWriter(memento.get(), internal.m_QueryBlock,
                                                            query_data->GetQueryInfo());
    TovinHSPStream* stream =
        CSetupFactory::CreateHspStream(memento.get(), query_data->GetNumQueries(), writer);
    if (num_threads > 1)
        TovinHSPStreamRegisterMTLock(stream, Tovin_CMT_LOCKInit());
    TovinHSPStreamRegisterPipe(stream, CSetupFactory::CreateHspPipe(memento.get(),
                                                                    query_data->GetQueryInfo()),
                               eTovinStageTraceback);
    internal.m_HitStream.Reset(new CStructWrapper<TovinHSPStream>(stream, TovinHSPStreamFree));

    {
        TSearchMessages messages;
        query_data->GetMessages(messages);
        retval->m_SetupMessages.Combine(messages);
    }
    if (split) {
        // The block pointer was borrowed from the query data and must not outlive the flush, so it
        // is cleared right after.
        query_data->FlushSequenceData();
        internal.m_QueryBlock = nullptr;
    }
    internal.m_InterruptCallback = nullptr;
    internal.m_Progress.Reset(new CSTovinProgress(nullptr));
    return retval;
}

CRef<STovinSetupData> TovinSetupPreliminarySearch(CRef<IQueryFactory> qf,
                                                  CRef<CTovinOptions> options,
                                                  size_t num_threads)
{
    // With no source given, CreateLookupTable leaves out the index callback, and there is no name
    // from which to open a profile database. Profile searches therefore go through
    // TovinSetupPreliminarySearchEx.
    return TovinSetupPreliminarySearchEx(qf, options, CConstRef<CPssmWithParameters>(), nullptr,
                                         num_threads);
}

}  // namespace tovin
}  // namespace vorn
