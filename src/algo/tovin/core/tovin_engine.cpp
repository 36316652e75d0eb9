// The preliminary search stage: the profile road, where the concatenated
// profiles are the query side and every user query in turn is the subject,
// the ordinary road of protein searches and the read-mapping road.
#include <algo/tovin/core/tovin_engine.hpp>
#include <algo/tovin/core/tovin_jumper.hpp>
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include "tovin_engine_private.hpp"

#include <algorithm>
#include "tovin_util_private.hpp"
#include <climits>
#include <cstdlib>
#include <vector>

namespace vorn {

namespace {

/// Gives the score block the profile rows for the profile road and takes
/// them back on every way out.
class CProfileRowsAttached {
public:
    // The score block may not have a profile matrix yet. In that case one is made here and
    // m_OwnPssm records that the destructor must free it. The rows passed in are only lent to the
    // matrix, which holds them as long as this object lives.
    CProfileRowsAttached(TovinGapAlignStruct* ga, int32_t** rows) : m_Ga(ga)
    {
        TovinScoreBlk* sbp = ga->score_block;
        if (!sbp->pssm) {
            sbp->pssm = SZevOvezoScoreMatrixNew(0);
            m_OwnPssm = true;
        }
        if (sbp->pssm) {
            m_Saved = sbp->pssm->matrix->scores;
            sbp->pssm->matrix->scores = rows;
        }
        // The flag is switched on even when no matrix could be made, so Ok() has to be asked
        // before anything is scored. The destructor puts the earlier value back in both cases.
        m_WasPssm = ga->uses_pssm;
        ga->uses_pssm = true;
    }
    ~CProfileRowsAttached()
    {
        TovinScoreBlk* sbp = m_Ga->score_block;
        if (sbp->pssm) {
            // The earlier rows go back before the matrix is freed, so the free meets the matrix's
            // own rows and not the borrowed ones that belong to the lookup table.
            sbp->pssm->matrix->scores = m_Saved;
            if (m_OwnPssm)
                sbp->pssm = SZevOvezoScoreMatrixFree(sbp->pssm);
        }
        m_Ga->uses_pssm = m_WasPssm;
    }
    bool Ok() const { return m_Ga->score_block->pssm != nullptr; }

private:
    TovinGapAlignStruct* m_Ga;
    // Rows the matrix held before the swap; null when there was no matrix to swap them in.
    int32_t**            m_Saved = nullptr;
    bool                 m_OwnPssm = false;
    Boolean              m_WasPssm = false;
};

/// Longest stretch of a user query (or of one of its frames) searched at
/// once against the profiles, and the overlap of two stretches, so the
/// diagonal table and the offsets stay bounded.
enum { kProfileWindow = 5000000, kProfileOverlap = 100 };

/// What the profile road's search of one user query works with.
struct SProfileRoad {
    // None of the pointers in this struct is owned by it. The engine fills it once per search and
    // itself frees what it made for it, after the last query.
    TOVIN_SequenceBlk*                profiles;  // the query side: rows, no residues
    const TovinQueryInfo*             profile_info;
    const LookupTableWrap*            wrap;
    // The table inside wrap, already cast to its RPS type. Its score_rows drive the word finder
    // directly and reach the gapped scoring through the score block.
    const RPSLookupTable*             lut;
    TovinGapAlignStruct*              ga;
    const TovinScoringParameters*     score_params;
    const TovinInitialWordParameters* word_params;
    const TovinExtensionParameters*   ext_params;
    const TovinHitSavingParameters*   hit_params;
    // May be null, so each use tests it before reaching for a counter block.
    TovinDiagnostics*                 diagnostics;
    // Shared working memory. The seed list in it is emptied for each window searched singly, so
    // the seeds of one window must be scored before the next window is searched.
    TovinEngineAux*                   aux;
    bool                              gapped;
};

/// Scores the seeds of one stretch of a user query against the profiles.
int16_t s_ScoreProfileSeeds(const SProfileRoad& r, ETovinProgramType program,
                            TOVIN_SequenceBlk* window, TovinInitHitList* seeds,
                            TovinHSPList** list)
{
    *list = nullptr;
    // No seeds is a normal result: the status is 0 and the list stays null, so callers must test
    // the list as well as the status.
    if (seeds->hit_count == 0)
        return 0;
    int16_t status = 0;
    if (r.gapped) {
        // The roles are swapped here: the profiles go in as the query and the stretch of the user
        // query as the subject. Query offsets in the HSPs therefore count profile rows.
        status = r.aux->gapped_score(program, r.profiles, r.profile_info, window, r.ga,
                                     r.score_params, r.ext_params, r.hit_params, seeds, list,
                                     r.diagnostics ? r.diagnostics->gapped_counts : nullptr,
                                     nullptr);
        if (!status && *list) {
            // HSPs that share an end point are purged before the sort, so only the survivors are
            // ordered and the list leaves here sorted by score.
            Tovin_HSPListPurgeHSPsWithCommonEndpoints(program, *list, true);
            Tovin_HSPListSortByScore(*list);
        }
    } else {
        status = TOVIN_GetUngappedHSPList(seeds, r.profile_info, window, r.hit_params->options,
                                          list);
    }
    // A failed scoring may have left a partial list behind. It is freed here, so a nonzero status
    // comes with no list to clean up.
    if (status)
        *list = Tovin_HSPListFree(*list);
    return status;
}

/// Seeds and scores of one stretch of a user query against the profiles.
int16_t s_SearchProfileWindow(const SProfileRoad& r, ETovinProgramType program,
                              TOVIN_SequenceBlk* window, TovinHSPList** list)
{
    *list = nullptr;
    TovinEngineAux& aux = *r.aux;
    // The word finder is handed the same list for window after window. Without the reset, seeds of
    // the previous window would be scored against this one, with offsets that mean another place.
    TovinInitHitListReset(aux.seeds);
    const int16_t status = aux.find_words(
        window, r.profiles, r.profile_info, r.wrap, r.lut->score_rows, r.word_params,
        aux.word_state, aux.hit_buffer.data(), static_cast<int32_t>(aux.hit_buffer.size()),
        aux.seeds, r.diagnostics ? r.diagnostics->ungapped_counts : nullptr);
    if (status)
        return status;
    return s_ScoreProfileSeeds(r, program, window, aux.seeds, list);
}

/// One user query, or one of its frames, stretch by stretch; the HSPs come
/// back merged in its coordinates.  `found`, when given, holds the seeds of
/// the first stretch, found with those of other queries.
int16_t s_SearchProfileWindows(const SProfileRoad& r, ETovinProgramType program,
                               TOVIN_SequenceBlk* subject, TovinInitHitList* found,
                               TovinHSPList** result)
{
    *result = nullptr;
    const int32_t hsp_max = TovinHspNumMax(r.gapped, r.hit_params->options);
    // A shallow copy that shares the residues with the subject. Only the start and the length are
    // changed for each stretch, so offsets found in it count from the start of the stretch.
    TOVIN_SequenceBlk window = *subject;
    TovinHSPList* merged = nullptr;
    int16_t status = 0;
    for (int32_t start = 0; !status;) {
        // For 12,000,000 residues the stretches are 0 to 5,000,000, then 4,999,900 to 9,999,900,
        // then 9,999,800 to 12,000,000. Each one after the first begins 100 residues before the
        // end of the one before it.
        const int32_t end = std::min(subject->length, start + kProfileWindow);
        window.sequence = subject->sequence + start;
        window.length = end - start;
        TovinHSPList* list = nullptr;
        // Seeds found beforehand replace the word finder for the first stretch only; later
        // stretches are seeded here. The batch search passes such seeds just for queries that fit
        // into one stretch, so for them this loop runs once.
        status = found && start == 0 ? s_ScoreProfileSeeds(r, program, &window, found, &list)
                                     : s_SearchProfileWindow(r, program, &window, &list);
        if (!status && list && list->hsp_count > 0) {
            // Shifts the HSPs from window to subject coordinates. This must come before the merge,
            // which compares them with HSPs of earlier stretches that are already shifted.
            Tovin_HSPListAdjustOffsets(list, start);
            int32_t split = start;
            if (Tovin_HSPListsMerge(&list, &merged, hsp_max, &split, -1,
                                    start == 0 ? 0 : kProfileOverlap, r.gapped, false))
                status = 1;
        }
        Tovin_HSPListFree(list);
        // The end is tested before the step back by the overlap. Otherwise the last stretch would
        // be followed by one starting 100 residues before the end, again and again.
        if (end >= subject->length)
            break;
        start = end - kProfileOverlap;
    }
    // A failure in a late stretch discards the HSPs of the earlier ones too, so the caller gets
    // either the whole query's result or none.
    if (status)
        merged = Tovin_HSPListFree(merged);
    *result = merged;
    return status;
}

/// E-values (when the profiles carry finite-size corrections) and the
/// preliminary cut of one user query's list, which is then handed out.
int16_t s_FinishProfileList(const SProfileRoad& r, ETovinProgramType program,
                            int32_t subject_length, TovinHSPList* list, TovinHSPList** result)
{
    const TovinScoreBlk* sbp = r.ga->score_block;
    int16_t status = 0;
    // E-values come before the cut because the cut may compare them with the preliminary
    // threshold. If they fail, the cut is skipped and the hand-out below frees the list.
    if (sbp->gumbel)
        status = static_cast<int16_t>(Tovin_HSPListGetEvalues(
            program, r.profile_info, subject_length, list, r.gapped, true, sbp, 0.0,
            sbp->scale_factor));
    if (!status)
        TOVIN_ReapPrelim(list, sbp, r.hit_params);
    return TOVIN_HandOutSubjectList(list, status, r.diagnostics, result);
}

/// Searches one user query (the subject) against the profiles; `found` as
/// for s_SearchProfileWindows.
int16_t s_SearchOneQuery(const SProfileRoad& r, ETovinProgramType program,
                         TOVIN_SequenceBlk* subject, TovinInitHitList* found,
                         TovinHSPList** result)
{
    *result = nullptr;
    TovinHSPList* list = nullptr;
    const int16_t status = s_SearchProfileWindows(r, program, subject, found, &list);
    // A null list with status 0 means that no stretch gave an HSP. There is nothing to evaluate or
    // cut then, and the result stays null.
    if (status || !list)
        return status;
    return s_FinishProfileList(r, program, subject->length, list, result);
}

/// Searches the six frames of one translated user query against the
/// profiles; the frames' HSPs make one list.
int16_t s_SearchOneTranslatedQuery(const SProfileRoad& r, const TovinQueryInfo* frames_info,
                                   TOVIN_SequenceBlk* query, TovinHSPList** result)
{
    const ETovinProgramType program = eProgRpsTtovinn;
    *result = nullptr;
    const int32_t hsp_max = TovinHspNumMax(r.gapped, r.hit_params->options);
    TovinHSPList* combined = nullptr;
    int32_t frame_length = 0;
    int16_t status = 0;
    // The contexts of the one-query info are the frames, all lying in a single residue buffer. The
    // loop ends at the first frame that fails.
    for (int c = 0; c <= frames_info->last_context && !status; ++c) {
        const TovinContextInfo& ctx = frames_info->context_array[c];
        // A frame can be invalid or empty, for instance when the query is too short to fill it; it
        // is passed over without an error.
        if (!ctx.is_valid || ctx.context_length <= 0)
            continue;
        TOVIN_SequenceBlk frame = *query;
        // query_offset is where the frame starts in the shared buffer, so the search sees the
        // frame as a sequence of its own that begins at offset 0.
        frame.sequence = query->sequence + ctx.query_offset;
        frame.length = frame_length = ctx.context_length;
        frame.seq_frame = ctx.reading_frame;
        // The copy points into memory that the query owns. Clearing the ownership flags keeps a
        // free of the copy from releasing the query's buffers.
        frame.sequence_allocated = frame.sequence_start_allocated = false;
        frame.oof_sequence_allocated = frame.nomask_allocated = false;
        frame.lcase_mask_allocated = frame.seq_ranges_allocated = false;
        frame.seq_ranges = nullptr;
        frame.num_seq_ranges = 0;
        TovinHSPList* list = nullptr;
        status = s_SearchProfileWindows(r, program, &frame, nullptr, &list);
        // Frames are appended and not merged as stretches are, since the offsets of each frame
        // count from its own start and do not continue those of the frame before. The append keeps
        // the joint list within hsp_max.
        if (!status && list && Tovin_HSPListAppend(&list, &combined, hsp_max))
            status = 1;
        Tovin_HSPListFree(list);
    }
    if (status || !combined || combined->hsp_count == 0) {
        Tovin_HSPListFree(combined);
        return status;
    }
    return s_FinishProfileList(r, program, frame_length, combined, result);
}

/// Hands one user query's list to the stream, unless the search is
/// interrupted.
int16_t s_WriteProfileList(int query_index, TovinHSPList* list, TovinHSPStream* stream,
                           TInterruptFnPtr interrupt, STovinProgress* progress)
{
    // The interrupt is asked before the test for a null list, so a run of queries without hits can
    // still be stopped. The list is owned here by then and is freed on the way out.
    if (interrupt && interrupt(progress)) {
        Tovin_HSPListFree(list);
        return kTovinStatusInterrupted;
    }
    if (!list)
        return 0;
    // The HSPs were found with the profiles as the query, so the list is told here which user
    // query it belongs to. This has to be set before the stream takes the list.
    list->query_index = query_index;
    return static_cast<int16_t>(TovinHSPStreamWrite(stream, &list));
}

/// The user queries of one batch and their seeds.
struct SProfileBatch {
    // The slots are refilled by batch after batch and released only by the destructor. A slot may
    // also hold a query that was fetched but left out of the batch because it is too long.
    TovinQueryInfo*    infos[kRPSBatchSize] = {};
    TOVIN_SequenceBlk* seqs[kRPSBatchSize] = {};
    TovinInitHitList*  seeds[kRPSBatchSize] = {};

    SProfileBatch() = default;
    // Copying is forbidden because two copies would free the same queries and seed lists.
    SProfileBatch(const SProfileBatch&) = delete;
    SProfileBatch& operator=(const SProfileBatch&) = delete;
    ~SProfileBatch()
    {
        for (int j = 0; j < kRPSBatchSize; ++j) {
            TovinQueryInfoFree(infos[j]);
            TovinSequenceBlkFree(seqs[j]);
            TOVIN_InitHitListFree(seeds[j]);
        }
    }
};

/// Searches `n` user queries from `first` on, none longer than a stretch:
/// the seeds of all of them bucket by bucket, then each query's scores, its
/// list handed to the stream in query order as one by one.
int16_t s_SearchProfileBatch(const SProfileRoad& r, ETovinProgramType program,
                             SProfileBatch& batch, int n, int first, TovinHSPStream* stream,
                             TInterruptFnPtr interrupt, STovinProgress* progress)
{
    for (int j = 0; j < n; ++j) {
        // Seed lists are made when a slot is first used and then kept for later batches, so a
        // search with few queries makes only as many as it needs. The reset empties what the
        // previous batch left.
        if (!batch.seeds[j] && !(batch.seeds[j] = TOVIN_InitHitListNew()))
            return kTovinStatusOutOfMemory;
        TovinInitHitListReset(batch.seeds[j]);
    }
    // One pass over the lookup table serves all n queries, with the seeds of query j gathered in
    // batch.seeds[j]. The scoring below takes them from there and does not call the single-query
    // word finder.
    int16_t status = TovinRPSBatchWordFinder(
        batch.seqs, n, r.profiles, r.wrap, r.lut->score_rows, r.word_params,
        r.aux->word_state, batch.seeds, r.diagnostics ? r.diagnostics->ungapped_counts : nullptr);
    // Stops at the first failure or interruption. Lists written before that stay in the stream,
    // and the queries after it are not scored.
    for (int j = 0; !status && j < n; ++j) {
        TovinHSPList* list = nullptr;
        status = s_SearchOneQuery(r, program, batch.seqs[j], batch.seeds[j], &list);
        if (!status)
            status = s_WriteProfileList(first + j, list, stream, interrupt, progress);
        else
            Tovin_HSPListFree(list);
    }
    return status;
}

// ---------------------------------------------------------------------------
// The read-mapping road

/// Subject windows of a mapping search.
const int32_t kMapperWindow = 5000000;

/// Writes the part of a window's merged HSPs that later windows cannot
/// change; HSPs ending near the window's end stay behind for merging.  Each
/// HSP reaches the stream once.
int16_t s_MapperWriteSubjectChunk(TovinHSPList* frame_list, int32_t window_end,
                                  int32_t longest_intron, TovinHSPStream* stream)
{
    if (!frame_list || frame_list->hsp_count == 0)
        return 0;
    std::stable_sort(frame_list->hsps, frame_list->hsps + frame_list->hsp_count,
                     [](const TovinHSP* a, const TovinHSP* b) {
                         // Null entries sort before all others, and two nulls count as equal,
                         // which keeps this the strict ordering the sort requires.
                         if (!a || !b)
                             return a == nullptr && b != nullptr;
                         return a->subject.end < b->subject.end;
                     });
    // With a window end of 5,000,000 and a longest intron of 500,000 this is 4,499,999. An HSP
    // ending at 4,499,998 is written now, while one ending at 4,499,999 or later stays, as it may
    // still be joined to something in the next window.
    const int32_t keep_from = window_end - longest_intron - 1;
    TovinHSPList* early = Tovin_HSPListNew(frame_list->hsp_max);
    if (!early)
        return kTovinStatusOutOfMemory;
    early->oid = frame_list->oid;
    // The HSPs that stay are moved to the front of the same array. The write position never passes
    // the read position, so no unread entry is overwritten, and null entries drop out.
    int32_t kept = 0;
    for (int32_t i = 0; i < frame_list->hsp_count; ++i) {
        TovinHSP* h = frame_list->hsps[i];
        if (!h)
            continue;
        if (h->subject.end >= keep_from)
            frame_list->hsps[kept++] = h;
        else if (Tovin_HSPListSaveHSP(early, h)) {
            Tovin_HSPListFree(early);
            return kTovinStatusOutOfMemory;
        }
    }
    frame_list->hsp_count = kept;
    if (early->hsp_count == 0) {
        Tovin_HSPListFree(early);
        return 0;
    }
    return TovinHSPStreamWrite(stream, &early) ? static_cast<int16_t>(-1) : 0;
}

/// Maps the reads onto one subject, window by window.
int16_t s_MapOneSubject(TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
                        TOVIN_SequenceBlk* subject, LookupTableWrap* wrap, TovinEngineAux& aux,
                        TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                        const TovinHitSavingParameters* hit_params, TovinHSPStream* stream,
                        TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
                        STovinProgress* progress, TovinHSPList** result)
{
    *result = nullptr;
    const TovinHitSavingOptions* hit_options = hit_params->options;
    // Reads of 50 bases give an overlap of 75 and reads of 109 give 163, the fraction being cut
    // off. From 110 bases on the overlap is 100.
    const int32_t overlap = query_info->max_length < 110
        ? static_cast<int32_t>(1.5 * query_info->max_length)
        : 100;
    // Set in the environment, this sends finished HSPs to the stream during the subject, which
    // keeps the merged list small on long sequences. Otherwise the whole subject's list is written
    // at once by the caller.
    const bool write_chunks = getenv("MAPPER_WRITE_SUBJECT_CHUNK") != nullptr;
    const int32_t hsp_max = TovinHspNumMax(true, hit_options);
    TovinHSPList* frame_list = nullptr;
    int16_t status = 0;
    for (int32_t start = 0; start < subject->length && !status;) {
        const int32_t length = std::min(kMapperWindow, subject->length - start);
        const bool last = start + length >= subject->length;
        TOVIN_SequenceBlk window = *subject;
        // Four bases share a byte, so the base offset is divided by 4 and must be a multiple of 4.
        // With an overlap of 75 the second window would start at 4,999,925; rounding down gives
        // 4,999,924, which is byte 1,249,981.
        window.sequence = subject->sequence + start / 4;
        window.length = length;
        window.seq_ranges = nullptr;
        window.num_seq_ranges = 0;
        TovinInitHitListReset(aux.seeds);
        TovinHSPList* list = nullptr;
        status = aux.map_reads(&window, query, query_info, wrap, score_params, hit_params,
                               aux.hit_buffer.data(), aux.read_word_hits,
                               static_cast<int32_t>(aux.hit_buffer.size()), ga, aux.seeds,
                               &list, diagnostics ? diagnostics->ungapped_counts : nullptr,
                               diagnostics ? diagnostics->gapped_counts : nullptr);
        if (!status && list && list->hsp_count > 0) {
            list->oid = subject->ordinal_id;
            // Asked only after a window that gave HSPs; the caller asks again after each subject
            // it has mapped. On an interruption the merged list is freed by the hand-out at the
            // end.
            if (interrupt && interrupt(progress)) {
                status = kTovinStatusInterrupted;
            } else {
                // Window offsets become subject offsets first, since both the merge and the chunk
                // writer compare them with positions in the whole subject.
                Tovin_HSPListAdjustOffsets(list, start);
                int32_t split = start;
                Tovin_HSPListsMerge(&list, &frame_list, hsp_max, &split, -1,
                                    start == 0 ? 0 : overlap, true, true);
                if (frame_list)
                    frame_list->oid = subject->ordinal_id;
                // After the last window nothing is held back for merging, so that window skips the
                // chunk writer and the remaining HSPs leave through the result.
                if (write_chunks && !last)
                    status = s_MapperWriteSubjectChunk(frame_list, start + length,
                                                       hit_options->longest_intron, stream);
            }
        }
        Tovin_HSPListFree(list);
        if (last)
            break;
        // Windows start on a packed byte.
        start = (start + length - overlap) & ~3;
    }
    return TOVIN_HandOutSubjectList(frame_list, status, diagnostics, result);
}

/// The preliminary stage of a read-mapping search: every subject of the
/// source is mapped and its HSPs go to the mapper writer of the stream.
int16_t s_MapperRoad(TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
                     const TovinSeqSrc* seq_src, TovinGapAlignStruct* gap_align,
                     const TovinScoringParameters* score_params, LookupTableWrap* lookup_wrap,
                     const TovinHitSavingParameters* hit_params, TovinHSPStream* stream,
                     TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
                     STovinProgress* progress)
{
    TovinEngineAux aux;
    aux.map_reads =
        lookup_wrap->indexed_db_reader ? ShortRead_IndexedWordFinder : JumperNaWordFinder;
    const bool many_reads = query_info->query_count > 1000;
    // The per-read word hits are made only above 1000 queries. Because null is normal below that,
    // the test for a failed allocation further down also looks at many_reads.
    if (many_reads)
        aux.read_word_hits = MapperWordHitsNew(query, query_info);
    const int num_seqs = TovinSeqSrcGetNumSeqs(seq_src);
    // The iterator is asked for chunks of about a hundredth of the source: 5000 sequences give
    // chunks of 50, and fewer than 100 give chunks of 1.
    TovinSeqSrcIterator* itr = TovinSeqSrcIteratorNewEx(num_seqs < 100 ? 1 : num_seqs / 100);
    // No word parameters are passed, so no extension state is made; mapping needs only the seed
    // list and the hit buffer.
    int16_t status = aux.Init(query->length, nullptr, lookup_wrap);
    if (!status && (!itr || (many_reads && !aux.read_word_hits)))
        status = kTovinStatusOutOfMemory;
    const bool anchor = getenv("MAPPER_ANCHOR") != nullptr;
    if (progress)
        progress->stage = 1;
    int volume = 0;  // the index's volume of the last subject
    while (!status) {
        const int oid = TovinSeqSrcIteratorNext(seq_src, itr);
        if (oid == kTovinSeqSrcIterEnd)
            break;
        if (oid == kTovinSeqSrcError) {
            status = 300;
            break;
        }
        // With an indexed database, subjects the index rules out are skipped before their sequence
        // is loaded. The check also gets the volume variable, which the closing call after the
        // loop needs.
        if (lookup_wrap->index_oid_check && lookup_wrap->index_oid_check(oid, &volume) == 0)
            continue;
        TovinSeqSrcGetSeqArg arg{};
        arg.ordinal_id = oid;
        arg.residue_encoding = eTovinEncodingProtein;  // the stored form: packed bases
        arg.check_oid_exclusion = true;
        // A subject that cannot be loaded is passed over and the search goes on; only an error of
        // the iterator ends it.
        if (TovinSeqSrcGetSequence(seq_src, &arg) < 0 || !arg.seq_blk)
            continue;
        TOVIN_SequenceBlk* subject = arg.seq_blk;
        if (subject->length > 0) {
            TovinHSPList* list = nullptr;
            status = s_MapOneSubject(query, query_info, subject, lookup_wrap, aux, gap_align,
                                     score_params, hit_params, stream, diagnostics, interrupt,
                                     progress, &list);
            if (!status && list) {
                status = TovinHSPStreamWrite(stream, &list) ? static_cast<int16_t>(-1) : 0;
                // The anchored search runs only for subjects whose mapped HSPs were just written.
                // It reads the subject's bases, so it must come before the sequence is released.
                if (!status && anchor)
                    DoAnchoredSearch(query, subject, 12, query_info, gap_align, score_params,
                                     hit_params, stream);
            }
            Tovin_HSPListFree(list);
        }
        TovinSeqSrcReleaseSequence(seq_src, &arg);
        if (!status && interrupt && interrupt(progress))
            status = kTovinStatusInterrupted;
    }
    // Reached on every way out of the loop, errors and interruptions included, so the index can
    // close the volume it was last working on.
    if (lookup_wrap->index_search_end)
        lookup_wrap->index_search_end(volume);
    TovinSeqSrcIteratorFree(itr);
    return status;
}

/// The raw cutoffs of the search, in unscaled units, for the diagnostics.
void s_FillRawCutoffs(TovinDiagnostics* diagnostics, const TovinScoreBlk* sbp,
                      const TovinInitialWordParameters* word_params,
                      const TovinExtensionParameters* ext_params,
                      const TovinHitSavingParameters* hit_params)
{
    if (!diagnostics || !diagnostics->raw_cutoffs)
        return;
    // A factor below 1, such as 0.5, becomes 0 as an integer and is replaced by 1, which avoids a
    // division by zero. With a factor of 32 a scaled cutoff of 1280 is reported as 40.
    const int scale = static_cast<int>(sbp->scale_factor) > 0 ? static_cast<int>(sbp->scale_factor)
                                                              : 1;
    TovinRawCutoffs* c = diagnostics->raw_cutoffs;
    c->ungapped_xdrop = word_params->x_dropoff_max / scale;
    c->ungapped_score_cutoff = word_params->cutoff_score_min / scale;
    c->gapped_xdrop = ext_params->gap_x_dropoff / scale;
    c->final_gapped_xdrop = ext_params->gap_x_dropoff_final / scale;
    c->gapped_score_cutoff = hit_params->cutoff_score_min / scale;
}

/// The ordinary road: database sequences are the subjects of the
/// concatenated queries; each kind of subject has its own road.
int16_t s_OrdinaryRoad(ETovinProgramType program, TOVIN_SequenceBlk* query,
                       const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                       TovinGapAlignStruct* gap_align, TovinScoringParameters* score_params,
                       LookupTableWrap* lookup_wrap, const TovinInitialWordOptions* word_options,
                       TovinExtensionParameters* ext_params, TovinHitSavingParameters* hit_params,
                       TovinEffectiveLengthsParameters* eff_len_params,
                       const TovinDatabaseOptions* db_options, TovinHSPStream* hsp_stream,
                       TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
                       STovinProgress* progress)
{
    const bool protein = program == eProgTovinp || program == eProgZevOvezo;
    TovinInitialWordParameters* word_params = nullptr;
    int16_t status = TovinInitialWordParametersNew(
        program, word_options, hit_params, lookup_wrap, gap_align->score_block, query_info,
        static_cast<uint32_t>(TovinSeqSrcGetAvgSeqLen(seq_src)), &word_params);
    if (status)
        return status;
    if (progress)
        progress->stage = eTovinStagePreliminary;
    const bool gapped = score_params->options && score_params->options->gapped_calculation;
    TovinLinkHSPParametersUpdate(word_params, hit_params, gapped);
    // Serves as the mark for "not searched yet". It stays when the protein road does not apply,
    // and that road returns the same value when it declines, so one test sends both cases to the
    // general road. Any other failure of the protein road is returned as it is, without a second
    // search.
    status = kTovinStatusNotSupported;
    if (protein && lookup_wrap->kind == eLookupAa)
        status = TOVIN_ProteinRoadEngine(program, query, query_info, seq_src, gap_align,
                                         score_params, lookup_wrap, word_params, ext_params,
                                         hit_params, eff_len_params, hsp_stream, diagnostics,
                                         interrupt, progress);
    // The protein road declines before it searches anything.
    if (status == kTovinStatusNotSupported)
        status = TOVIN_OrdinaryRoadEngine(program, query, query_info, seq_src, gap_align,
                                          score_params, lookup_wrap, word_params, ext_params,
                                          hit_params, eff_len_params, db_options, hsp_stream,
                                          diagnostics, interrupt, progress);
    if (!status)
        s_FillRawCutoffs(diagnostics, gap_align->score_block, word_params, ext_params, hit_params);
    // Both roads only borrow the word parameters, so they are freed here whether the search
    // succeeded or not.
    TovinInitialWordParametersFree(word_params);
    return status;
}

}  // namespace

TovinEngineAux::~TovinEngineAux()
{
    TovinExtendWordFree(word_state);
    TOVIN_InitHitListFree(seeds);
    MapperWordHitsFree(read_word_hits);
}

int16_t TovinEngineAux::Init(int32_t query_length, const TovinInitialWordParameters* word_params,
                             const LookupTableWrap* lookup_wrap)
{
    // Read mapping passes null here and gets no extension state. If a later step fails, what was
    // already made stays in the object and is freed by its destructor. Call this once per object,
    // since it stores new pointers over the old ones.
    if (word_params) {
        const int16_t status =
            static_cast<int16_t>(TovinExtendWordNew(query_length, word_params, &word_state));
        if (status)
            return status;
    }
    seeds = TOVIN_InitHitListNew();
    if (!seeds)
        return kTovinStatusOutOfMemory;
    // The lookup table decides how many hits one scan may return. The buffer gets that size, and
    // the word finders are told the same number as their limit.
    hit_buffer.Resize(GetOffsetArraySize(lookup_wrap));
    return 0;
}

void TOVIN_ReapPrelim(TovinHSPList* list, const TovinScoreBlk* sbp,
                      const TovinHitSavingParameters* hit_params)
{
    // With only a matrix to go by, the cut is made on raw scores and the E-values are not looked
    // at.
    if (sbp->matrix_only) {
        Tovin_HSPListReapByRawScore(list, hit_params->options);
        return;
    }
    // An HSP whose E-value equals the threshold is kept. Removed ones leave null slots, which the
    // purge then closes up, so later code sees an unbroken list.
    for (int32_t i = 0; i < list->hsp_count; ++i)
        if (list->hsps[i] && list->hsps[i]->evalue > hit_params->prelim_evalue)
            list->hsps[i] = Tovin_HSPFree(list->hsps[i]);
    Tovin_HSPListPurgeNullHSPs(list);
}

bool CRoadSubject::Fetch(int32_t oid)
{
    // The previous subject is given back first, so one object can walk through a whole database
    // while holding a single sequence at a time.
    Release();
    m_Arg.ordinal_id = oid;
    m_Arg.residue_encoding = m_Encoding;
    m_Fetched = TovinSeqSrcGetSequence(m_Src, &m_Arg) >= 0 && m_Arg.seq_blk;
    if (!m_Fetched) {
        // A failed fetch may still have left a block in the argument. It is freed here so that the
        // next fetch does not start from it.
        m_Arg.seq_blk = TovinSequenceBlkFree(m_Arg.seq_blk);
        return false;
    }
    m_Arg.seq_blk->ordinal_id = oid;
    return true;
}

void CRoadSubject::Release()
{
    // The source gets its sequence back while the block still exists, and only then is the block
    // freed. The flag keeps a sequence that was never fetched, or was already returned, from being
    // given back.
    if (m_Fetched)
        TovinSeqSrcReleaseSequence(m_Src, &m_Arg);
    m_Arg.seq_blk = TovinSequenceBlkFree(m_Arg.seq_blk);
    m_Fetched = false;
}

bool TOVIN_NextSubject(const TovinSeqSrc* seq_src, TovinSeqSrcIterator* itr,
                       const LookupTableWrap* wrap, int* volume, CRoadSubject* subject,
                       int16_t* status)
{
    for (;;) {
        const int oid = TovinSeqSrcIteratorNext(seq_src, itr);
        // The end of the source also returns false but leaves the status alone. Callers must set
        // it to 0 beforehand and read it afterwards to tell the end from an error.
        if (oid == kTovinSeqSrcIterEnd)
            return false;
        if (oid == kTovinSeqSrcError) {
            *status = kTovinStatusSeqSrcError;
            return false;
        }
        if (wrap->index_oid_check && !wrap->index_oid_check(oid, volume))
            continue;
        if (subject->Fetch(oid))
            return true;
    }
}

int16_t TOVIN_HandOutSubjectList(TovinHSPList* list, int16_t status,
                                 TovinDiagnostics* diagnostics, TovinHSPList** result)
{
    // This function owns the list from the call on. An empty or failed list is freed and the
    // result is not touched, so callers set it to null first. An empty list with status 0 is a
    // success without hits.
    if (status || !list || list->hsp_count == 0) {
        Tovin_HSPListFree(list);
        return status;
    }
    if (diagnostics && diagnostics->gapped_counts) {
        // Only subjects that still have HSPs after the cuts are counted, together with the number
        // of HSPs they kept.
        ++diagnostics->gapped_counts->subjects_passed;
        diagnostics->gapped_counts->gapped_kept += list->hsp_count;
    }
    *result = list;
    return 0;
}

static int16_t s_PreliminarySearchEngine(
    ETovinProgramType program, TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, TovinGapAlignStruct* gap_align,
    TovinScoringParameters* score_params, LookupTableWrap* lookup_wrap,
    const TovinInitialWordOptions* word_options, TovinExtensionParameters* ext_params,
    TovinHitSavingParameters* hit_params, TovinEffectiveLengthsParameters* eff_len_params,
    const void* psi_options, const TovinDatabaseOptions* db_options,
    TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
    STovinProgress* progress)
{
    (void)psi_options;
    // Read mapping runs without a score block: its scores are match and
    // mismatch counts.
    if (Tovin_ProgramIsMapping(program) && ext_params && ext_params->options
        && ext_params->options->ePrelimGapExt == ePrelimGapJumper) {
        // This check leaves out the score block, which is why the mapping branch has to come
        // before the general check below that demands one.
        if (!query || !query_info || !seq_src || !gap_align || !score_params || !lookup_wrap
            || !hit_params || !hit_params->options || !hsp_stream)
            return 1;
        return s_MapperRoad(query, query_info, seq_src, gap_align, score_params, lookup_wrap,
                            hit_params, hsp_stream, diagnostics, interrupt, progress);
    }
    if (!query || !query_info || !seq_src || !gap_align || !gap_align->score_block
        || !score_params || !lookup_wrap || !word_options || !ext_params || !hit_params
        || !hsp_stream)
        return 1;
    if (!Tovin_ProgramIsRpsTovin(program))
        return s_OrdinaryRoad(program, query, query_info, seq_src, gap_align, score_params,
                              lookup_wrap, word_options, ext_params, hit_params, eff_len_params,
                              db_options, hsp_stream, diagnostics, interrupt, progress);
    if (lookup_wrap->kind != eLookupRps)
        return kTovinStatusNotSupported;
    const bool translated = program == eProgRpsTtovinn;
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(lookup_wrap->table);

    const int64_t profile_count = TovinSeqSrcGetNumSeqs(seq_src);
    const int64_t total = TovinSeqSrcGetTotLen(seq_src);
    // The profiles are laid end to end with one extra position each, so 1000 profiles of 250,000
    // rows in total take 251,000 positions. The sum is formed in 64 bits and tested before it is
    // narrowed to the 32-bit length below.
    if (profile_count + total > INT_MAX)
        return -3;

    TovinInitialWordParameters* word_params = nullptr;
    int16_t status = TovinInitialWordParametersNew(
        program, word_options, hit_params, lookup_wrap, gap_align->score_block, query_info,
        static_cast<uint32_t>(TovinSeqSrcGetAvgSeqLen(seq_src)), &word_params);
    if (status)
        return status;
    if (progress)
        progress->stage = 1;

    // The profiles play the query: a block with a length and no residues,
    // the profile rows standing in for them.
    TOVIN_SequenceBlk profiles{};
    profiles.length = static_cast<int32_t>(profile_count + total);
    TovinEngineAux aux;
    aux.find_words = TovinRPSWordFinder;
    aux.gapped_score = TOVIN_GetGappedScore;
    TovinQueryInfo* profile_info = TovinQueryInfoNew(eProgRpsTovin, lut->profile_count);
    status = aux.Init(profiles.length, word_params, lookup_wrap);
    // Both allocations are tested after the fact, so a failure of either still runs through the
    // common cleanup at the end.
    if (!status && !profile_info)
        status = kTovinStatusOutOfMemory;
    if (!status) {
        OffsetArrayToContextOffsets(profile_info, lut->profile_starts, eProgTovinp);
        // The rows stay attached until the end of this block, which covers all scoring below. They
        // are taken back before the raw cutoffs are filled in.
        CProfileRowsAttached attached(gap_align, lut->score_rows);
        if (!attached.Ok())
            status = kTovinStatusOutOfMemory;
        const SProfileRoad road = {&profiles, profile_info, lookup_wrap, lut, gap_align,
                                   score_params, word_params, ext_params, hit_params,
                                   diagnostics, &aux,
                                   score_params->options
                                       && score_params->options->gapped_calculation};
        TovinQueryInfo* one_info = nullptr;
        TOVIN_SequenceBlk* one_seq = nullptr;
        SProfileBatch batch;
        // Queries go to the stream in their input order. Say queries 0 to 2 are short and 3 is too
        // long: the first turn searches 0 to 2 as a batch, the next finds n at 0 and searches 3
        // alone, and batching resumes at 4.
        for (int i = 0; !status && i < query_info->query_count;) {
            // Queries of one stretch are searched kRPSBatchSize at a time.
            int n = 0;
            while (!translated && n < kRPSBatchSize && i + n < query_info->query_count) {
                if (Tovin_GetOneQueryStructs(&batch.infos[n], &batch.seqs[n], query_info, query,
                                             i + n)) {
                    status = -1;
                    break;
                }
                // A query of exactly 5,000,000 residues still fits. A longer one must not join,
                // because seeds from a batch are used for its first stretch only. It stays in its
                // slot uncounted, and the next turn fetches it again.
                if (batch.seqs[n]->length > kProfileWindow)
                    break;
                // The number in the whole search, not in the batch, since the word finder picks
                // its cutoffs by it.
                batch.seqs[n]->ordinal_id = i + n;
                ++n;
            }
            // The break above leaves only the filling loop. This one ends the search before a
            // half-filled batch is run, and the cleanup below still takes place.
            if (status)
                break;
            if (n > 0) {
                status = s_SearchProfileBatch(road, program, batch, n, i, hsp_stream, interrupt,
                                              progress);
                i += n;
                continue;
            }
            // The same two structures are reused for each query searched alone and are freed once
            // after the loop.
            if (Tovin_GetOneQueryStructs(&one_info, &one_seq, query_info, query, i)) {
                status = -1;
                break;
            }
            one_seq->ordinal_id = i;  // the word finder's cutoffs are per query
            TovinHSPList* list = nullptr;
            status = translated ? s_SearchOneTranslatedQuery(road, one_info, one_seq, &list)
                                : s_SearchOneQuery(road, program, one_seq, nullptr, &list);
            if (!status)
                status = s_WriteProfileList(i, list, hsp_stream, interrupt, progress);
            else
                Tovin_HSPListFree(list);
            ++i;
        }
        TovinQueryInfoFree(one_info);
        TovinSequenceBlkFree(one_seq);
    }

    if (!status)
        s_FillRawCutoffs(diagnostics, gap_align->score_block, word_params, ext_params, hit_params);
    TovinQueryInfoFree(profile_info);
    TovinInitialWordParametersFree(word_params);
    return status;
}

int16_t TOVIN_PreliminarySearchEngine(
    ETovinProgramType program, TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
    const TovinSeqSrc* seq_src, TovinGapAlignStruct* gap_align,
    TovinScoringParameters* score_params, LookupTableWrap* lookup_wrap,
    const TovinInitialWordOptions* word_options, TovinExtensionParameters* ext_params,
    TovinHitSavingParameters* hit_params, TovinEffectiveLengthsParameters* eff_len_params,
    const void* psi_options, const TovinDatabaseOptions* db_options,
    TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
    STovinProgress* progress)
{
    // The search runs as a lambda within the memory guard, which is given the out-of-memory status
    // to return when an allocation throws, so callers see a status code and not an exception.
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_PreliminarySearchEngine(program, query, query_info, seq_src, gap_align,
                                         score_params, lookup_wrap, word_options, ext_params,
                                         hit_params, eff_len_params, psi_options, db_options,
                                         hsp_stream, diagnostics, interrupt, progress);
    });
}

}  // namespace vorn
