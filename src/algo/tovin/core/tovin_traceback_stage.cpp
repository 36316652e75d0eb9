// The traceback stage: the general driver spreads the subjects over OpenMP
// threads, the profile driver realigns each hit profile rescaled to its
// query, and the final filters shape the result set.
#include <algo/tovin/core/tovin_traceback.hpp>
#include <algo/tovin/core/tovin_phi_align.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_redo_alignment.hpp>
#include <algo/tovin/core/tovin_rps_rescale.hpp>
#include "tovin_util_private.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace vorn {

namespace {

// The mere presence of the variable counts; its value is not read, so setting it to 0 disables the
// threads as well.
bool s_OpenMPDisabled()
{
    return getenv("VORN_TOVIN_DISABLE_OPENMP") != nullptr;
}

/// A subject fetched for the traceback, released on every way out.
class CFetchedSubject {
public:
    // Only notes what to fetch; nothing is read before Fetch. The source is borrowed and must
    // outlive the object.
    CFetchedSubject(const TovinSeqSrc* src, int32_t oid, int encoding) : m_Src(src)
    {
        m_Arg.ordinal_id = oid;
        m_Arg.residue_encoding = encoding;
    }
    ~CFetchedSubject() { Release(); }
    // May be called again on the same object, as the retry after a fence does: the earlier block
    // is released first, so pointers into it become invalid. A true reset_ranges asks for the
    // subject without the ranges set before.
    bool Fetch(bool reset_ranges)
    {
        Release();
        m_Arg.reset_ranges = reset_ranges;
        m_Status = TovinSeqSrcGetSequence(m_Src, &m_Arg);
        // A status that is not negative is not enough; a block must have been delivered too.
        m_Fetched = m_Status >= 0 && m_Arg.seq_blk;
        return m_Fetched;
    }
    /// The source could not read the sequence (not merely left it out).
    bool Failed() const { return m_Status == kTovinSeqSrcError; }
    TOVIN_SequenceBlk* Block() const { return m_Arg.seq_blk; }

private:
    void Release()
    {
        // The sequence goes back to the source before its block is freed, and only after a
        // successful fetch. The block itself is freed either way, since a failed fetch may have
        // left one behind.
        if (m_Fetched)
            TovinSeqSrcReleaseSequence(m_Src, &m_Arg);
        m_Arg.seq_blk = TovinSequenceBlkFree(m_Arg.seq_blk);
        m_Fetched = false;
    }
    const TovinSeqSrc*   m_Src;
    TovinSeqSrcGetSeqArg m_Arg{};
    bool                 m_Fetched = false;
    int                  m_Status = 0;
};

/// The score rows of one profile at a time lent to the workspace's score
/// block, with the Karlin block and the PSSM flag they change; all given
/// back on every way out, since the rows belong to the caller or to the
/// mapped profile file.
class CProfileRowsLent {
public:
    CProfileRowsLent(TovinGapAlignStruct* ga, int32_t** rows, int32_t num_rows,
                     int32_t columns)
        : m_Workspace(ga), m_WasPssm(ga->uses_pssm)
    {
        TovinScoreBlk* sbp = ga->score_block;
        // If the first gapped Karlin block is missing or the rows cannot be attached, nothing has
        // been changed, Ok() is false and the destructor has nothing to undo.
        if (!sbp->karlin_gapped || !sbp->karlin_gapped[0]
            || !RPSPsiMatrixAttach(sbp, rows, num_rows, columns))
            return;
        m_Attached = true;
        // A copy by value, because the profile loop overwrites k and log_k in the block itself.
        m_SavedKbp = *sbp->karlin_gapped[0];
        ga->uses_pssm = true;
    }
    ~CProfileRowsLent()
    {
        if (!m_Attached)
            return;
        TovinScoreBlk* sbp = m_Workspace->score_block;
        *sbp->karlin_gapped[0] = m_SavedKbp;
        m_Workspace->uses_pssm = m_WasPssm;
        // The detach takes the row pointers out before the record is freed, so the lent rows
        // survive.
        RPSPsiMatrixDetach(sbp);
    }
    // A copy would restore and detach a second time, hence none is allowed.
    CProfileRowsLent(const CProfileRowsLent&) = delete;
    CProfileRowsLent& operator=(const CProfileRowsLent&) = delete;
    bool Ok() const { return m_Attached; }
    const Tovin_KarlinBlk& SavedKbp() const { return m_SavedKbp; }

private:
    TovinGapAlignStruct* m_Workspace;
    Boolean              m_WasPssm;
    bool                 m_Attached = false;
    Tovin_KarlinBlk      m_SavedKbp{};
};

/// HSP lists held by the stage, freed with it unless handed on.
struct SOwnedLists {
    // A list is handed on by setting its slot to null; whatever is left in the slots is freed at
    // the end.
    std::vector<TovinHSPList*> lists;
    SOwnedLists() = default;
    SOwnedLists(const SOwnedLists&) = delete;
    SOwnedLists& operator=(const SOwnedLists&) = delete;
    ~SOwnedLists()
    {
        for (TovinHSPList* l : lists)
            Tovin_HSPListFree(l);
    }
};

/// The per-list records of the profile road, freed on every way out.
struct SProfileRoadRecords {
    // Together with one_query this is refilled for each list by Tovin_GetOneQueryStructs, which
    // receives both by address and can reuse what is there.
    TovinQueryInfo*      one_info = nullptr;
    TOVIN_SequenceBlk*   one_query = nullptr;
    TovinQueryInfo*      profile_info = nullptr;
    TovinRedoStartCache* start_cache = nullptr;
    SProfileRoadRecords() = default;
    SProfileRoadRecords(const SProfileRoadRecords&) = delete;
    SProfileRoadRecords& operator=(const SProfileRoadRecords&) = delete;
    ~SProfileRoadRecords()
    {
        TovinRedoStartCacheFree(start_cache);
        TovinQueryInfoFree(profile_info);
        TovinQueryInfoFree(one_info);
        TovinSequenceBlkFree(one_query);
    }
};

/// The status and stop flag the batch loop's threads share.
struct SSharedState {
    int16_t status = 0;
    bool    stop = false;
    void Fail(int16_t s)
    {
#ifdef _OPENMP
#pragma omp critical(retval)
#endif
        {
            // The first failure is the one reported; later ones only find the stop flag already
            // set.
            if (!status)
                status = s;
            stop = true;
        }
    }
    // Uses the same named critical section as Fail, so a thread cannot read the flag while another
    // is writing it.
    bool Stopped()
    {
        bool s;
#ifdef _OPENMP
#pragma omp critical(retval)
#endif
        s = stop;
        return s;
    }
};

/// A translated subject without its own genetic code takes the database's.
void s_GiveGeneticCode(TOVIN_SequenceBlk* subject, const TovinDatabaseOptions* db_options)
{
    // A block with its own code keeps it, which also makes a second call on the same block
    // harmless. Without database options code 1 is used.
    if (subject->gen_code_string)
        return;
    const uint32_t code = db_options ? static_cast<uint32_t>(db_options->genetic_code) : 1u;
#ifdef _OPENMP
#pragma omp critical(tback_gen_code)
#endif
    subject->gen_code_string = Tovin_GenCodeOrStandard(code);
}

/// The pattern road: every HSP is realigned on its two pattern
/// occurrences; those below the lowest cutoff are dropped and the rest get
/// pattern statistics.
void s_PatternTraceback(TovinHSPList* list, const TOVIN_SequenceBlk* query,
                        const TovinQueryInfo* query_info, const TOVIN_SequenceBlk* subject,
                        SThreadLocalData* tld, SPHIPatternSearchBlk* pattern_blk)
{
    TovinGapAlignStruct* ga = tld->workspace;
    const SPHIQueryInfo* occurrences = query_info->pattern_hits;
    const TovinContextInfo& ctx = query_info->context_array[0];
    const uint8_t* q = query->sequence + ctx.query_offset;
    // One cutoff serves all HSPs here, the lowest of the thread's, rather than one per context.
    const int32_t cutoff = tld->hit_saving->cutoff_score_min;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        if (!hsp)
            continue;
        const SPHIOccurrenceRef* ref = hsp->pattern_ref;
        // The HSP refers to its pattern occurrence in the query by index; one without a reference,
        // or with an index out of range, cannot be realigned and is dropped.
        const bool known = ref && occurrences && ref->occurrence_index >= 0
            && ref->occurrence_index < occurrences->num_occurrences;
        // The order of the conditions matters: the alignment runs only for a known occurrence, and
        // best_score is read only after the alignment has succeeded.
        if (!known
            || PHIGappedAlignmentWithTraceback(
                   q, subject->sequence, ga, tld->scoring,
                   occurrences->occurrences[ref->occurrence_index].offset,
                   hsp->subject.gapped_start, ctx.context_length, subject->length,
                   occurrences->occurrences[ref->occurrence_index].length,
                   ref->occurrence_length, pattern_blk)
            || ga->best_score < cutoff) {
            ga->script = GapEditScriptDelete(ga->script);
            list->hsps[i] = Tovin_HSPFree(hsp);
            continue;
        }
        Tovin_HSPUpdateWithTraceback(ga, hsp);
    }
    // The nulls must go before the sort and the endpoint purge. E-values are set next because the
    // reaping reads them, and bit scores are computed only for what remains.
    Tovin_HSPListPurgeNullHSPs(list);
    Tovin_HSPListSortByScore(list);
    Tovin_HSPListPurgeHSPsWithCommonEndpoints(eProgPhiTovinp, list, true);
    Tovin_HSPListPHIGetEvalues(list, tld->workspace->score_block, query_info, pattern_blk);
    Tovin_HSPListReapByEvalue(list, tld->hit_saving->options);
    Tovin_HSPListPHIGetBitScores(list, tld->workspace->score_block);
}

/// One subject's lists realigned by one thread into its own results.
void s_TracebackOneBatch(ETovinProgramType program, TovinHSPStreamResultBatch* batch,
                         TOVIN_SequenceBlk* query, SThreadLocalData* tld,
                         const TovinDatabaseOptions* db_options,
                         SPHIPatternSearchBlk* pattern_blk, TInterruptFnPtr interrupt,
                         STovinProgress* progress, SSharedState* shared)
{
    if (batch->list_count == 0)
        return;
    // Each batch that has lists asks the callback before any work is done, so an interrupt takes
    // effect between subjects and not inside one.
    if (interrupt && interrupt(progress)) {
        Tovin_HSPStreamResultBatchReset(batch);
        shared->Fail(kTovinStatusInterrupted);
        return;
    }
    // A batch skipped here keeps its lists, and they are freed with the batch array.
    if (shared->Stopped())
        return;
    const TovinScoringParameters* scoring = tld->scoring;
    const bool gapped = !scoring->options || scoring->options->gapped_calculation;
    TovinScoreBlk* sbp = tld->workspace->score_block;
    const int32_t hitlist_size = tld->hit_saving->options->hitlist_size;
    const bool translated = Tovin_SubjectIsTranslated(program);

    // The lists of a batch belong to one subject, so the first list's oid stands for all of them.
    CFetchedSubject subject(tld->seq_src_copy, batch->lists[0]->oid,
                            Tovin_TracebackGetEncoding(program));
    if (gapped) {
        // The ranges must be set before the fetch that is meant to use them.
        if (TovinSeqSrcGetSupportsPartialFetching(tld->seq_src_copy))
            TOVIN_SetupPartialFetching(program, tld->seq_src_copy,
                                       const_cast<const TovinHSPList**>(batch->lists),
                                       batch->list_count);
        // A subject that cannot be fetched loses its hits, but the other batches go on and no
        // status is set.
        if (!subject.Fetch(false)) {
            Tovin_HSPStreamResultBatchReset(batch);
            return;
        }
        if (translated)
            s_GiveGeneticCode(subject.Block(), db_options);
        // The update goes into this thread's own copies of the query info, hit-saving and length
        // parameters, so threads working on other subjects do not overwrite each other's values.
        if (TovinSeqSrcGetTotLen(tld->seq_src_copy) == 0) {
            // Subjects given as sequences: the statistics follow each one.
            const int16_t status = TOVIN_OneSubjectUpdateParameters(
                program, subject.Block()->length, scoring->options, tld->query_info_copy, sbp,
                tld->hit_saving, nullptr, tld->eff_lengths);
            if (status) {
                shared->Fail(status);
                return;
            }
        }
    }
    for (int32_t i = 0; i < batch->list_count; ++i) {
        TovinHSPList* list = batch->lists[i];
        if (!list)
            continue;
        int16_t status = 0;
        if (Tovin_ProgramIsPhiTovin(program)) {
            if (!subject.Block())
                continue;
            s_PatternTraceback(list, query, tld->query_info_copy, subject.Block(), tld,
                               pattern_blk);
        } else if (gapped) {
            // False means a first attempt. If the flag comes back true, the list has been
            // restored, and passing the same variable again tells the second call that it now has
            // the whole subject.
            Boolean fence = false;
            status = Tovin_TracebackFromHSPList(
                program, list, query, tld->query_info_copy, subject.Block(), tld->workspace, sbp,
                scoring, tld->extension->options, tld->hit_saving,
                subject.Block()->gen_code_string, &fence);
            if (!status && fence) {
                // The partial subject was too short: fetch it whole and retry.
                if (!subject.Fetch(true)) {
                    batch->lists[i] = Tovin_HSPListFree(list);
                    continue;
                }
                // The second fetch delivered a new block, so the genetic code has to be given once
                // more.
                if (translated)
                    s_GiveGeneticCode(subject.Block(), db_options);
                status = Tovin_TracebackFromHSPList(
                    program, list, query, tld->query_info_copy, subject.Block(), tld->workspace,
                    sbp, scoring, tld->extension->options, tld->hit_saving,
                    subject.Block()->gen_code_string, &fence);
            }
        } else {
            // An ungapped search needs no realignment and no sequence, only bit scores.
            Tovin_HSPListGetBitScores(list, false, sbp);
        }
        // The lists not yet handled stay in the batch and are freed with it; those already
        // inserted remain in the thread's results.
        if (status) {
            shared->Fail(status);
            return;
        }
        // An insert status of 0 means the results took the list, so its slot is cleared to avoid a
        // double free. An empty or refused list is freed at once.
        if (list->hsp_count > 0
            && Tovin_HSPResultsInsertHSPList(tld->thread_results, list, hitlist_size) == 0)
            batch->lists[i] = nullptr;  // the results own it now
        else
            batch->lists[i] = Tovin_HSPListFree(list);
    }
}

// Reads the whole stream into batches first, so that the loop over subjects can be shared out by
// index. Each thread writes to its own results, which are merged after the loop. After a failure
// the results collected so far are still merged and returned along with the status.
int16_t s_GeneralTraceback(ETovinProgramType program, TovinHSPStream* stream,
                           TOVIN_SequenceBlk* query, SThreadLocalDataArray* thread_data,
                           const TovinDatabaseOptions* db_options,
                           SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
                           TInterruptFnPtr interrupt, STovinProgress* progress)
{
    TovinHSPStreamResultsBatchArray* batches = nullptr;
    int16_t status = TovinHSPStreamToHSPStreamResultsBatch(stream, &batches);
    if (status)
        return status;
    // More threads than batches would stay idle: 3 batches and 8 threads give 3. An empty stream
    // still keeps one thread, whose empty results the merge needs.
    uint32_t threads = std::min<uint32_t>(batches->batch_count, thread_data->thread_count);
    if (threads == 0 || s_OpenMPDisabled())
        threads = 1;
    // Must come before the loop: the thread number indexes this array, and the merge visits
    // whatever records are left in it.
    SThreadLocalDataArrayTrim(thread_data, threads);

    SSharedState shared;
    const int32_t batch_count = batches->batch_count;
#ifdef _OPENMP
#pragma omp parallel for num_threads(threads) schedule(guided, 1)
#endif
    for (int32_t b = 0; b < batch_count; ++b) {
#ifdef _OPENMP
        SThreadLocalData* tld = thread_data->threads[omp_get_thread_num()];
#else
        SThreadLocalData* tld = thread_data->threads[0];
#endif
        // Nothing may leave a parallel region: a batch without memory stops
        // the others.
        const int16_t failed = Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
            s_TracebackOneBatch(program, batches->batches[b], query, tld, db_options,
                                pattern_blk, interrupt, progress, &shared);
            return int16_t(0);
        });
        if (failed)
            shared.Fail(failed);
    }
    status = shared.status;
    // The lists worth keeping have moved to the threads' results by now, so freeing the batches
    // releases only the rest.
    TovinHSPStreamResultsBatchArrayFree(batches);
    *results = SThreadLocalDataArrayConsolidateResults(thread_data);
    // The merge returns null without a status of its own; an earlier error is not overwritten.
    if (!*results && !status)
        status = kTovinStatusOutOfMemory;
    TovinHSPStreamTBackClose(stream, *results);
    return status;
}

/// Copies the first gapped Karlin block of the queries into the empty
/// slots the profile statistics read.
int16_t s_FillKarlinSlots(TovinScoreBlk* sbp, const TovinQueryInfo* query_info)
{
    // Takes the first block found among the query's contexts. If there is none, nothing is filled
    // and 0 is returned; CProfileRowsLent then refuses to attach.
    const Tovin_KarlinBlk* first = nullptr;
    for (int32_t c = query_info->first_context; c <= query_info->last_context && !first; ++c)
        if (c < sbp->number_of_contexts && sbp->karlin_gapped[c])
            first = sbp->karlin_gapped[c];
    if (!first)
        return 0;
    const Tovin_KarlinBlk copy = *first;
    Tovin_KarlinBlk** arrays[] = {sbp->karlin_gapped, sbp->karlin_gap_psi, sbp->karlin_psi};
    for (Tovin_KarlinBlk** blocks : arrays) {
        if (!blocks)
            continue;
        // At most six slots, one for each frame of a translated query, and no more than the arrays
        // hold. A slot already in use keeps its block.
        for (int32_t c = 0; c < 6 && c < sbp->number_of_contexts; ++c) {
            if (blocks[c])
                continue;
            if (!(blocks[c] = Tovin_KarlinBlkNew()))
                return kTovinStatusOutOfMemory;
            *blocks[c] = copy;
        }
    }
    return 0;
}

/// The profile road: every list pairs one user query with one profile,
/// whose rows are rescaled to the query and attached for the realignment.
/// The profile is the query side of the alignment, the user query the
/// subject, as in the preliminary stage that found the HSPs.
/// Where a profile's frequencies are converted into the rescoring's rows.
struct SProfileRatios {
    const int32_t* freq_rows;
    // Profile p begins at row starts[p]; the same table serves the score rows and the frequency
    // rows.
    const int32_t* starts;
    int32_t        columns;
    int32_t        profile_length;
    // Lent by the caller, with at least profile_length rows of kRPSProfileRowSize cells.
    double**       freq;
    int32_t*       freq_oid;  // the profile whose frequencies the rows hold
    // The file's mapping, whose pages go once a profile's are read, or
    // null: a rescoring search reads most profiles' frequencies once, and
    // they were most of its resident memory.
    const void*    file;
    size_t         file_size;
};

/// The frequencies of profile `key` in the rows, checked: the rescoring
/// asks for them only when it has to make the profile's start matrix, and
/// the lists come profile by profile, so that each profile's are converted
/// once.  False when a row is not a distribution.
bool s_FillProfileRatios(void* context, int64_t key)
{
    const SProfileRatios& r = *static_cast<const SProfileRatios*>(context);
    const int32_t oid = static_cast<int32_t>(key);
    // The rows still hold this profile from an earlier list, so neither the file nor the check is
    // needed again.
    if (oid == *r.freq_oid)
        return true;
    bool distributions = true;
    for (int32_t p = 0; p < r.profile_length && distributions; ++p) {
        // The index is computed in size_t because row number times columns can exceed 32 bits in a
        // large profile file.
        const int32_t* in = r.freq_rows
            ? r.freq_rows + (static_cast<size_t>(r.starts[oid]) + p) * r.columns
            : nullptr;
        distributions = !in || !TovinRPSFreqRowCheck(in, r.columns, nullptr);
        // The file stores frequencies as integers in units of 1e-9, so 250000000 becomes 0.25.
        // Cells beyond the file's columns are set to 0, as is the whole row when there is no
        // frequency file; that also clears what a previous profile left.
        for (int32_t c = 0; c < kRPSProfileRowSize; ++c)
            r.freq[p][c] = in && c < r.columns ? in[c] / 1.0e9 : 0.0;
    }
    // This comes after the loop because the values have been copied by then; nothing below reads
    // the mapped rows again.
    if (r.freq_rows && r.file)
        TovinRPSDropFilePages(r.file, r.file_size,
                              r.freq_rows + static_cast<size_t>(r.starts[oid]) * r.columns,
                              static_cast<size_t>(r.profile_length) * r.columns
                                  * sizeof(int32_t),
                              true);
    // The value -1 matches no profile, since negative oids are skipped before the rescoring, so
    // the next request fills the rows again.
    if (!distributions) {
        *r.freq_oid = -1;  // the rows hold part of it
        return false;
    }
    *r.freq_oid = oid;
    return true;
}

// Reads all lists from the stream, realigns each against its profile and inserts the survivors
// into the results. It works on one thread's data and changes the score block while it runs. An
// error or interrupt ends the loop, but lists finished before it are still inserted.
int16_t s_ProfileTraceback(ETovinProgramType program, TovinHSPStream* stream,
                           TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
                           SThreadLocalData* tld, const ZEVOvezoOptions* psi_options,
                           const TovinRPSInfo* rps_info, TovinHSPResults* results,
                           TInterruptFnPtr interrupt, STovinProgress* progress)
{
    if (!rps_info || !rps_info->profile_header)
        return -1;
    const TovinRPSProfileHeader* header = rps_info->profile_header;
    const int32_t profile_count = header->num_profiles;
    const int32_t* starts = TovinRPSProfileStarts(header);
    const int32_t columns = header->magic_number == kRPSMagic26 ? 26 : kRPSProfileRowSize;
    // The rows are read in place: a header that points outside the file
    // stops the stage before any row is touched.
    if (profile_count < 0
        || (rps_info->profile_size
            && !TovinRPSProfilesFitFile(header, columns, rps_info->profile_size))
        || TovinRPSCompanionFilesCheck(rps_info, columns))
        return -1;
    // The rows follow the start table, which has profile_count + 1 entries, the last one closing
    // the last profile. The cast only fits the row pointer type.
    int32_t* first_row = const_cast<int32_t*>(starts + profile_count + 1);
    // Row pointers for one profile at a time, laid out for each list: a
    // table of the whole database's rows was megabytes made on every call.
    int32_t longest = 0;
    // Each profile has one row more than its length, the row that ends it. Starts of 0, 101 and
    // 152 mean lengths of 100 and 50.
    for (int32_t p = 0; p < profile_count; ++p)
        longest = std::max(longest, starts[p + 1] - starts[p] - 1);
    // The extra entry holds the closing row and also keeps the table from being empty when there
    // are no profiles.
    std::vector<int32_t*> rows(static_cast<size_t>(longest) + 1);

    TovinGapAlignStruct* ga = tld->workspace;
    TovinScoreBlk* sbp = ga->score_block;
    const TovinExtensionOptions* ext_options = tld->extension->options;
    const bool cbs = ext_options && ext_options->composition_based_stats > 0;
    const bool translated = program == eProgRpsTtovinn;
    // Has to run before the rows are lent, since that step needs a gapped Karlin block in the
    // first slot.
    int16_t status = s_FillKarlinSlots(sbp, query_info);
    if (status)
        return status;
    // The table is attached while its pointers are still null; the loop fills it or puts another
    // one in its place before each alignment.
    CProfileRowsLent lent(ga, rows.data(), longest + 1, columns);
    if (!lent.Ok())
        return -1;
    const Tovin_KarlinBlk saved_kbp = lent.SavedKbp();

    // A local copy, so that the division below does not alter the thread's own parameters.
    TovinScoringParameters scoring = *tld->scoring;
    const double scale = scoring.scale_factor > 0 ? scoring.scale_factor : 1.0;
    // With a scale of 32 a gap opening cost of 352 becomes 11. The divisor is at least 1, so a
    // scale below 1 cannot lead to a division by zero.
    if (cbs) {
        // The rescoring works in unscaled units.
        const int divisor = std::max(1, static_cast<int>(scale));
        scoring.gap_open /= divisor;
        scoring.gap_extend /= divisor;
        scoring.shift_pen /= divisor;
    }
    const int32_t hitlist_size = tld->hit_saving->options->hitlist_size;
    const double* karlin_k = rps_info->aux_info.karlin_k;
    // Skips two integers and a table of profile_count + 1 entries: with 3 profiles the rows begin
    // at integer 6. Without a frequency file the pointer is null and the frequencies are read as
    // 0.
    const int32_t* freq_rows = rps_info->freq_ratios_header
        ? reinterpret_cast<const int32_t*>(rps_info->freq_ratios_header) + 2 + profile_count + 1
        : nullptr;
    // The rescoring's rows and frequencies are kept for the longest profile
    // and reused by every list, and by the thread's later batches: zeroing
    // them anew costs more than many a batch's rescoring.  The rows stay
    // zero: the rescoring builds its own matrices and leaves the attached
    // rows as it found them.  A profile's frequencies are written whole
    // before they are read.  They are one block from calloc, whose fresh
    // pages are zero unwritten, so a search touches only the rows of the
    // profiles it rescores; the frequencies follow the scores.
    struct SFree {
        void operator()(void* p) const { free(p); }
    };
    static thread_local std::unique_ptr<void, SFree> cbs_block;
    static thread_local std::vector<int32_t*> cbs_rows;
    static thread_local std::vector<double*> cbs_freq_rows;
    static_assert(kRPSProfileRowSize * sizeof(int32_t) % sizeof(double) == 0,
                  "the frequencies follow the scores aligned");
    // The block is replaced only when a longer profile turns up than this thread has met before;
    // shorter ones use its first rows.
    if (cbs && longest > 0 && cbs_rows.size() < static_cast<size_t>(longest)) {
        // The row tables are emptied before the old block is freed. If the allocation then fails,
        // no pointer into freed memory is left and the next call builds everything again.
        cbs_rows.clear();
        cbs_freq_rows.clear();
        cbs_block.reset();
        const size_t cells = static_cast<size_t>(longest) * kRPSProfileRowSize;
        cbs_block.reset(calloc(cells, sizeof(int32_t) + sizeof(double)));
        if (!cbs_block)
            throw std::bad_alloc();
        int32_t* const cbs_scores = static_cast<int32_t*>(cbs_block.get());
        // The first cells of the block are the scores and the rest the frequencies. The assertion
        // above makes a score row a whole number of doubles, so the second part is aligned for any
        // length.
        double* const cbs_freq = reinterpret_cast<double*>(cbs_scores + cells);
        cbs_rows.resize(longest);
        cbs_freq_rows.resize(longest);
        for (int32_t p = 0; p < longest; ++p) {
            cbs_rows[p] = cbs_scores + static_cast<size_t>(p) * kRPSProfileRowSize;
            cbs_freq_rows[p] = cbs_freq + static_cast<size_t>(p) * kRPSProfileRowSize;
        }
    }

    SProfileRoadRecords records;
    TovinQueryInfo*& one_info = records.one_info;
    TOVIN_SequenceBlk*& one_query = records.one_query;
    TovinQueryInfo* profile_info = records.profile_info = TovinQueryInfoNew(eProgRpsTovin, 1);
    if (!profile_info)
        status = kTovinStatusOutOfMemory;
    // With rescoring, the lists of one profile are taken one after the
    // other so that its start matrix is made once; the results go in in
    // stream order all the same.
    SOwnedLists read;
    std::vector<TovinHSPList*>& lists = read.lists;
    // The stream is emptied before the first realignment, because the lists have to be sorted by
    // profile.
    for (TovinHSPList* l = nullptr; TovinHSPStreamRead(stream, &l) == kTovinHSPStreamSuccess;)
        if (l) {
            // If the vector cannot grow, nobody owns the list yet, so it is freed here before the
            // exception goes on.
            try {
                lists.push_back(l);
            } catch (...) {
                Tovin_HSPListFree(l);
                throw;
            }
        }
    std::vector<size_t> order(lists.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The indices are sorted, not the lists. Oids 5, 2, 5 are worked on in the order 1, 0, 2, and
    // the stable sort leaves the two lists of profile 5 in stream order.
    if (cbs)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return lists[a]->oid < lists[b]->oid; });
    SOwnedLists found;
    std::vector<TovinHSPList*>& kept = found.lists;
    // One slot per list at its stream position; a slot stays null when its list is dropped.
    kept.assign(lists.size(), nullptr);
    TovinRedoStartCache* start_cache = records.start_cache =
        cbs ? TovinRedoStartCacheNew(rps_info->start_store) : nullptr;
    int32_t freq_oid = -1;  // the profile whose frequencies the rows hold
    if (cbs && !start_cache)
        status = kTovinStatusOutOfMemory;
    for (size_t n = 0; n < order.size() && !status; ++n) {
        TovinHSPList* list = lists[order[n]];
        // The list leaves its owner here, so every exit from this pass must either free it or put
        // it into kept.
        lists[order[n]] = nullptr;
        if (interrupt && interrupt(progress)) {
            Tovin_HSPListFree(list);
            status = kTovinStatusInterrupted;
            break;
        }
        if (Tovin_GetOneQueryStructs(&one_info, &one_query, query_info, query,
                                     list->query_index)) {
            Tovin_HSPListFree(list);
            status = -1;
            break;
        }
        const int32_t oid = list->oid;
        // An oid from outside the profile file would index past the start table; the list is
        // dropped without an error.
        if (oid < 0 || oid >= profile_count) {
            Tovin_HSPListFree(list);
            continue;
        }
        CFetchedSubject profile(tld->seq_src_copy, oid, eTovinEncodingProtein);
        if (!profile.Fetch(false)) {
            Tovin_HSPListFree(list);
            // A read error ends the stage, while a profile the source merely left out only costs
            // this list.
            if (profile.Failed()) {
                status = -1;
                break;
            }
            continue;
        }
        const int32_t profile_length = starts[oid + 1] - starts[oid] - 1;
        if (profile_length <= 0 || profile.Block()->length != profile_length) {
            // The source and the profile file describe different databases.
            Tovin_HSPListFree(list);
            continue;
        }
        int32_t** profile_rows = rows.data();
        if (!cbs)
            for (int32_t r = 0; r <= profile_length; ++r)  // and the row that ends it
                rows[r] = first_row + (static_cast<size_t>(starts[oid]) + r) * columns;
        int32_t** own_rows = nullptr;
        double** freq = nullptr;
        // Only a protein query without rescoring gets rescaled rows of its own. A translated query
        // aligns against the file's rows as they are, and the rescoring starts from the zeroed
        // rows kept by the thread.
        if (!cbs && !translated) {
            own_rows = RPSRescalePssm(one_query->length, one_query->sequence, profile_length,
                                      profile_rows, sbp, scale);
            // A profile that cannot be rescaled loses its list, and the loop goes on.
            if (!own_rows) {
                Tovin_HSPListFree(list);
                continue;
            }
            profile_rows = own_rows;
        } else if (cbs) {
            profile_rows = cbs_rows.data();
            freq = cbs_freq_rows.data();
        }
        sbp->pssm->matrix->scores = profile_rows;
        // Except for a translated query without rescoring, K is 1.2 times the profile's own value,
        // or the saved one if the file has none: 0.041 gives 0.0492. log_k must change with it, as
        // readers may use either.
        if (!(translated && !cbs)) {
            const double k = 1.2 * (karlin_k ? karlin_k[oid] : saved_kbp.k);
            sbp->karlin_gapped[0]->k = k;
            sbp->karlin_gapped[0]->log_k = log(k);
        }
        TOVIN_SequenceBlk* consensus = profile.Block();
        if (!cbs) {
            // The profile's sequence is passed as the query and the user query as the subject. The
            // null fence pointer means there is no retry, and the sides are swapped back inside
            // the call.
            status = Tovin_TracebackFromHSPList(program, list, consensus, one_info, one_query, ga,
                                                sbp, &scoring, ext_options, tld->hit_saving,
                                                nullptr, nullptr);
        } else {
            // Set anew for each list, because both the profile length and the query's statistics
            // can differ from the previous one.
            profile_info->context_array[0].query_offset = 0;
            profile_info->context_array[0].context_length = consensus->length;
            profile_info->context_array[0].is_valid = true;
            profile_info->max_length = consensus->length;
            // The statistics are those of the user query's search.
            profile_info->context_array[0].eff_searchsp = one_info->context_array[0].eff_searchsp;
            profile_info->context_array[0].length_adjustment =
                one_info->context_array[0].length_adjustment;
            sbp->pssm->frequency_ratios = freq;
            const int32_t query_index = list->query_index;
            // The profile info has a single query, so the list must claim index 0 during the
            // rescoring. The real index is put back afterwards, since the results are filed under
            // it.
            list->query_index = 0;
            // The file is named only if its pages may be dropped; a null there keeps
            // s_FillProfileRatios from releasing them.
            SProfileRatios ratios{freq_rows, starts, columns, profile_length, freq, &freq_oid,
                                  rps_info->pages_droppable ? rps_info->freq_ratios_header
                                                            : nullptr,
                                  rps_info->freq_ratios_size};
            status = Tovin_RedoAlignmentCoreCached(program, consensus, profile_info, sbp,
                                                   one_query, list, &scoring, tld->extension,
                                                   tld->hit_saving, psi_options, start_cache,
                                                   oid, s_FillProfileRatios, &ratios);
            list->query_index = query_index;
            sbp->pssm->frequency_ratios = nullptr;
            // The rescoring leaves the profile on the query side, so the swap that
            // Tovin_TracebackFromHSPList does itself is made here.
            if (!status)
                s_RPSSwapQueryAndSubject(program, list);
        }
        // The score block must stop pointing at the rescaled rows before they are freed on the
        // next line.
        sbp->pssm->matrix->scores = rows.data();
        _PSIDeallocate(own_rows, profile_length);
        if (!status && list->hsp_count > 0)
            kept[order[n]] = list;
        else
            Tovin_HSPListFree(list);
    }
    // Goes through the slots in stream order, whatever order the profiles were worked on. An
    // accepted list is nulled here; a refused one stays and is freed by its owner.
    for (TovinHSPList*& list : kept) {
        if (list && Tovin_HSPResultsInsertHSPList(results, list, hitlist_size) != 0)
            continue;  // freed with the rest
        list = nullptr;
    }
    TovinHSPStreamTBackClose(stream, results);
    Tovin_HSPResultsSortByEvalue(results);
    return status;
}

/// The filters every driver's result set passes before it is returned.
void s_FinalFilters(ETovinProgramType program, TovinHSPResults* results,
                    const TovinQueryInfo* query_info, const TOVIN_SequenceBlk* query,
                    const TovinSeqSrc* seq_src, const TovinHitSavingOptions* hit_options)
{
    if (!results || !hit_options)
        return;
    // Mask levels are percentages, so a value of 101 or more switches the filter off.
    if (hit_options->mask_level < 101)
        Tovin_HSPResultsApplyMasklevel(results, query_info, hit_options->mask_level,
                                       query->length);
    // Subjects given as sequences have no total length, and their order is left as it is.
    if (seq_src && TovinSeqSrcGetTotLen(seq_src) > 0)
        Tovin_HSPResultsSortByEvalue(results);
    const bool by_coverage = hit_options->query_cov_hsp_perc > 0;
    const bool by_count = hit_options->max_hsps_per_subject > 0;
    for (int32_t q = 0; q < results->num_queries; ++q) {
        TovinHitList* hl = results->hit_lists[q];
        if (!hl)
            continue;
        for (int32_t i = 0; (by_coverage || by_count) && i < hl->list_count; ++i) {
            // The count limit comes first, so the coverage test sees only the HSPs that the limit
            // left.
            if (by_count)
                Tovin_TrimHSPListByMaxHsps(hl->lists[i], hit_options);
            if (by_coverage)
                Tovin_HSPListReapByQueryCoverage(hl->lists[i], hit_options, query_info, program);
        }
        // Lists are removed from the end, which are the last ones in E-value order when the
        // results were sorted above. With 520 lists and a limit of 500, twenty are freed; a limit
        // of 0 or less keeps all.
        if (hit_options->hitlist_size > 0)
            while (hl->list_count > hit_options->hitlist_size) {
                --hl->list_count;
                hl->lists[hl->list_count] = Tovin_HSPListFree(hl->lists[hl->list_count]);
            }
    }
}

}  // namespace

SZevOvezoScoreMatrix* RPSPsiMatrixAttach(TovinScoreBlk* sbp, int32_t** rows, int32_t num_rows,
                                         int32_t alphabet_size)
{
    // A score block that already has a matrix is refused, since replacing it would lose the
    // owner's pointer.
    if (!sbp || sbp->pssm)
        return nullptr;
    SZevOvezoScoreMatrix* pssm =
        static_cast<SZevOvezoScoreMatrix*>(calloc(1, sizeof(SZevOvezoScoreMatrix)));
    if (!pssm)
        return nullptr;
    pssm->matrix = static_cast<STovinScoreMatrix*>(calloc(1, sizeof(STovinScoreMatrix)));
    pssm->karlin = Tovin_KarlinBlkNew();
    if (!pssm->matrix || !pssm->karlin) {
        free(pssm->matrix);
        Tovin_KarlinBlkFree(pssm->karlin);
        free(pssm);
        return nullptr;
    }
    // The record describes the rows for their readers (the rescaling reads
    // the row length) but does not own them: the detach takes them back.
    pssm->matrix->scores = rows;
    // The matrix counts positions as columns and letters as rows, the other way round from the
    // profile file, so the two arguments cross over.
    pssm->matrix->ncols = num_rows;
    pssm->matrix->nrows = alphabet_size;
    // Stored as the last step, so a failed attach leaves the score block unchanged.
    sbp->pssm = pssm;
    return pssm;
}

void RPSPsiMatrixDetach(TovinScoreBlk* sbp)
{
    if (!sbp || !sbp->pssm)
        return;
    if (sbp->pssm->matrix) {
        // With the rows and the column count cleared, the free below finds nothing of the lender's
        // to release. The frequency rows are taken out for the same reason.
        sbp->pssm->matrix->scores = nullptr;
        sbp->pssm->matrix->ncols = 0;
    }
    sbp->pssm->frequency_ratios = nullptr;
    sbp->pssm = SZevOvezoScoreMatrixFree(sbp->pssm);
}

// Tells the source which parts of the subject the HSPs touch. It reports no errors: if memory runs
// out or a range is refused, it returns without setting any ranges.
void TOVIN_SetupPartialFetching(ETovinProgramType program, TovinSeqSrc* seq_src,
                                const TovinHSPList** hsp_lists, int32_t num_hsplists)
{
    if (!seq_src || !hsp_lists || num_hsplists <= 0 || !hsp_lists[0])
        return;
    int32_t num_hsps = 0;
    for (int32_t i = 0; i < num_hsplists; ++i)
        num_hsps += hsp_lists[i] ? hsp_lists[i]->hsp_count : 0;
    // One more than the number of HSPs, so the request is not for zero ranges when the lists are
    // empty.
    TovinSeqSrcSetRangesArg* arg = TovinSeqSrcSetRangesArgNew(num_hsps + 1);
    if (!arg)
        return;
    const int32_t oid = hsp_lists[0]->oid;
    arg->ordinal_id = oid;
    const bool translated = Tovin_SubjectIsTranslated(program);
    int32_t length = 0;
    if (translated) {
        int32_t o = oid;
        // The length is needed only to mirror ranges of the reverse strand, so other programs skip
        // the call.
        length = TovinSeqSrcGetSeqLen(seq_src, &o);
    }
    for (int32_t i = 0; i < num_hsplists; ++i) {
        const TovinHSPList* list = hsp_lists[i];
        for (int32_t j = 0; list && j < list->hsp_count; ++j) {
            const TovinHSP* hsp = list->hsps[j];
            int32_t begin = hsp->subject.offset, end = hsp->subject.end;
            if (translated) {
                // Residues become bases with a margin of two codons on each side: 10 to 20 gives
                // 24 to 66. On a reverse frame of a 300-base subject this is mirrored to 234 to
                // 276. Ranges near an end can reach outside the sequence and are passed on
                // unclipped.
                begin = begin * 3 - 6;
                end = end * 3 + 6;
                if (hsp->subject.frame < 0) {
                    const int32_t b = length - end;
                    end = length - begin;
                    begin = b;
                }
            }
            if (TovinSeqSrcSetRangesArgAddRange(arg, begin, end)) {
                TovinSeqSrcSetRangesArgFree(arg);
                return;
            }
        }
    }
    TovinSeqSrcSetRangesArgBuild(arg);
    TovinSeqSrcSetSeqRanges(seq_src, arg);
    TovinSeqSrcSetRangesArgFree(arg);
}

// Chooses one of three ways: profile programs, rescoring or Smith-Waterman through
// Tovin_RedoAlignmentCore_MT, and the general threaded driver for the rest. The final filters then
// run on the result of any of them. On -1 or an interrupt no results are handed out, but after
// other failures *results may hold a partial set that the caller must free.
static int16_t s_ComputeTracebackMT(
    ETovinProgramType program, TovinHSPStream* hsp_stream, TOVIN_SequenceBlk* query,
    TovinQueryInfo* query_info, SThreadLocalDataArray* thread_data,
    const TovinDatabaseOptions* db_options, const ZEVOvezoOptions* psi_options,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk,
    TovinHSPResults** results, TInterruptFnPtr interrupt, STovinProgress* progress)
{
    if (!hsp_stream || !results || !query_info || !query || !thread_data
        || thread_data->thread_count == 0)
        return -1;
    *results = nullptr;
    // The realignment uses the final drop-off, so each thread's workspace is switched to it before
    // any driver starts.
    for (uint32_t i = 0; i < thread_data->thread_count; ++i)
        thread_data->threads[i]->workspace->x_drop =
            thread_data->threads[i]->extension->gap_x_dropoff_final;
    if (progress)
        progress->stage = eTovinStageTraceback;

    SThreadLocalData* first = thread_data->threads[0];
    const TovinExtensionOptions* ext_options = first->extension->options;
    const TovinHitSavingOptions* hit_options = first->hit_saving->options;
    const TovinSeqSrc* seq_src = first->seq_src_copy;
    int16_t status = 0;
    TovinHSPResults* out = nullptr;
    if (Tovin_ProgramIsRpsTovin(program)) {
        // The profile driver uses the first thread's data only, however many threads were set up.
        if (seq_src && (out = Tovin_HSPResultsNew(query_info->query_count)))
            status = s_ProfileTraceback(program, hsp_stream, query, query_info, first,
                                        psi_options, rps_info, out, interrupt, progress);
        else
            status = kTovinStatusOutOfMemory;
    } else if (ext_options
               && (ext_options->composition_based_stats > 0
                   || ext_options->eTbackExt == eTbackSmithWaterman)) {
        if ((out = Tovin_HSPResultsNew(query_info->query_count)))
            status = Tovin_RedoAlignmentCore_MT(
                program, s_OpenMPDisabled() ? 1 : std::max<uint32_t>(1, thread_data->thread_count),
                query, query_info,
                first->workspace->score_block, nullptr, seq_src,
                db_options ? db_options->genetic_code : 1, nullptr, hsp_stream, first->scoring,
                first->extension, first->hit_saving, psi_options, out);
        else
            status = kTovinStatusOutOfMemory;
    } else {
        // The pattern realignment needs both the compiled pattern and its occurrences in the
        // query, so it is refused before the stream is read.
        if (Tovin_ProgramIsPhiTovin(program) && (!pattern_blk || !query_info->pattern_hits))
            return -1;
        status = s_GeneralTraceback(program, hsp_stream, query, thread_data, db_options,
                                    pattern_blk, &out, interrupt, progress);
        // The general driver trims the thread array but keeps at least one record, so thread 0's
        // options and sequence source are still there for the filters.
        hit_options = thread_data->threads[0]->hit_saving->options;
    }

    if (status == kTovinStatusInterrupted) {
        // An interrupted search returns nothing, not even the subjects already finished.
        Tovin_HSPResultsFree(out);
        return status;
    }
    s_FinalFilters(program, out, query_info, query, seq_src, hit_options);
    *results = out;
    return status;
}

int16_t TOVIN_ComputeTraceback_MT(
    ETovinProgramType program, TovinHSPStream* hsp_stream, TOVIN_SequenceBlk* query,
    TovinQueryInfo* query_info, SThreadLocalDataArray* thread_data,
    const TovinDatabaseOptions* db_options, const ZEVOvezoOptions* psi_options,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk,
    TovinHSPResults** results, TInterruptFnPtr interrupt, STovinProgress* progress)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_ComputeTracebackMT(program, hsp_stream, query, query_info, thread_data,
                                    db_options, psi_options, rps_info, pattern_blk, results,
                                    interrupt, progress);
    });
}

// Single-threaded form for callers with parameters of their own. Only the options inside those
// parameters and the score block of gap_align are used; the working values are set up anew, so
// changes made directly to the parameter structs have no effect. Unlike s_RunTracebackSearch it
// does not call TovinHSPStreamClose.
int16_t TOVIN_ComputeTraceback(
    ETovinProgramType program, TovinHSPStream* hsp_stream, TOVIN_SequenceBlk* query,
    TovinQueryInfo* query_info, const TovinSeqSrc* seq_src, TovinGapAlignStruct* gap_align,
    TovinScoringParameters* score_params, const TovinExtensionParameters* ext_params,
    TovinHitSavingParameters* hit_params, TovinEffectiveLengthsParameters* eff_len_params,
    const TovinDatabaseOptions* db_options, const ZEVOvezoOptions* psi_options,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    TInterruptFnPtr interrupt, STovinProgress* progress)
{
    if (!gap_align || !score_params || !ext_params || !hit_params || !eff_len_params)
        return -1;
    SThreadLocalDataArray* data = SThreadLocalDataArrayNew(1);
    if (!data)
        return kTovinStatusOutOfMemory;
    int16_t status = SThreadLocalDataArraySetup(
        data, program, score_params->options, eff_len_params->options, ext_params->options,
        hit_params->options, query_info, gap_align->score_block, seq_src);
    if (!status)
        status = TOVIN_ComputeTraceback_MT(program, hsp_stream, query, query_info, data,
                                           db_options, psi_options, rps_info, pattern_blk,
                                           results, interrupt, progress);
    // Frees the working data but not the score block, which SThreadLocalDataFree detaches first
    // and which stays with gap_align.
    SThreadLocalDataArrayFree(data);
    return status;
}

static int16_t s_RunTracebackSearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const TovinDatabaseOptions* db_options,
    const ZEVOvezoOptions* psi_options, TovinScoreBlk* sbp, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    TInterruptFnPtr interrupt, STovinProgress* progress, size_t num_threads)
{
    // A thread count of 0 is taken as 1, since the traceback refuses an array without threads.
    SThreadLocalDataArray* data =
        SThreadLocalDataArrayNew(static_cast<uint32_t>(num_threads ? num_threads : 1));
    if (!data)
        return kTovinStatusOutOfMemory;
    int16_t status = SThreadLocalDataArraySetup(data, program, score_options, eff_len_options,
                                                ext_options, hit_options, query_info, sbp,
                                                seq_src);
    if (!status) {
        // The stream is closed before anything reads from it, and only once the setup has
        // succeeded; after a failed setup it is left as it was.
        TovinHSPStreamClose(hsp_stream);
        status = TOVIN_ComputeTraceback_MT(program, hsp_stream, query, query_info, data,
                                           db_options, psi_options, rps_info, pattern_blk,
                                           results, interrupt, progress);
    }
    SThreadLocalDataArrayFree(data);
    return status;
}

int16_t Tovin_RunTracebackSearchWithInterrupt(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const TovinDatabaseOptions* db_options,
    const ZEVOvezoOptions* psi_options, TovinScoreBlk* sbp, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    TInterruptFnPtr interrupt, STovinProgress* progress, size_t num_threads)
{
    // The whole run, including the set-up of the thread data, goes through the memory guard, with
    // the out-of-memory status as the value for a failed allocation.
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_RunTracebackSearch(program, query, query_info, seq_src, score_options,
                                    ext_options, hit_options, eff_len_options, db_options,
                                    psi_options, sbp, hsp_stream, rps_info, pattern_blk, results,
                                    interrupt, progress, num_threads);
    });
}

int16_t Tovin_RunTracebackSearch(
    ETovinProgramType program, TOVIN_SequenceBlk* query, TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, const TovinScoringOptions* score_options,
    const TovinExtensionOptions* ext_options, const TovinHitSavingOptions* hit_options,
    const TovinEffectiveLengthsOptions* eff_len_options, const TovinDatabaseOptions* db_options,
    const ZEVOvezoOptions* psi_options, TovinScoreBlk* sbp, TovinHSPStream* hsp_stream,
    const TovinRPSInfo* rps_info, SPHIPatternSearchBlk* pattern_blk, TovinHSPResults** results,
    size_t num_threads)
{
    // The two nulls stand for the interrupt callback and its progress record, so this form cannot
    // be stopped early.
    return Tovin_RunTracebackSearchWithInterrupt(
        program, query, query_info, seq_src, score_options, ext_options, hit_options,
        eff_len_options, db_options, psi_options, sbp, hsp_stream, rps_info, pattern_blk,
        results, nullptr, nullptr, num_threads);
}

}  // namespace vorn
