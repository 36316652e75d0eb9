// The preliminary stage's ordinary road for protein subjects.
#include "tovin_engine_private.hpp"
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include <algo/tovin/core/tovin_setup.hpp>

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

/// Longest stretch of a subject searched at once, and the overlap of two
/// stretches, so the diagonal table and the offsets stay bounded.
enum { kSubjectWindow = 5000000, kWindowOverlap = 100 };

/// Seeds, extension and gapped scores of one subject, window by window;
/// the HSPs come back in subject coordinates with their e-values.
int16_t s_SearchProteinSubject(ETovinProgramType program, TOVIN_SequenceBlk* query,
                               const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                               const LookupTableWrap* wrap, TovinGapAlignStruct* ga,
                               const TovinScoringParameters* score_params,
                               const TovinInitialWordParameters* word_params,
                               const TovinExtensionParameters* ext_params,
                               const TovinHitSavingParameters* hit_params, TovinEngineAux& aux,
                               TovinDiagnostics* diagnostics, TInterruptFnPtr interrupt,
                               STovinProgress* progress, TovinHSPList** result)
{
    *result = nullptr;
    const TovinScoreBlk* sbp = ga->score_block;
    int32_t** matrix = sbp->pssm ? sbp->pssm->matrix->scores : sbp->score_matrix->scores;
    const int32_t hsp_max = TovinHspNumMax(true, hit_params->options);
    // The block is narrowed to one window at a time below, so its own residues, length and ranges
    // are kept aside and put back before returning.
    uint8_t* const residues = subject->sequence;
    const int32_t length = subject->length;
    // A subject without searchable ranges is searched whole; one longer
    // than a window is searched window by window over all its residues.
    SSeqRange* const ranges = subject->seq_ranges;
    const int32_t range_count = subject->num_seq_ranges;
    const bool own_ranges = range_count == 0 || length > kSubjectWindow;
    SSeqRange window_range{};
    TovinHSPList* combined = nullptr;
    int16_t status = 0;
    // For 12,000,000 residues the windows are 0 to 5,000,000, 4,999,900 to 9,999,900 and 9,999,800
    // to 12,000,000, end excluded. A failed step ends the loop through status.
    for (int32_t start = 0; start < length && !status;) {
        const int32_t end = std::min(length, start + static_cast<int32_t>(kSubjectWindow));
        subject->sequence = residues + start;
        subject->length = end - start;
        if (own_ranges) {
            window_range.left = 0;
            window_range.right = end - start;
            subject->seq_ranges = &window_range;
            subject->num_seq_ranges = 1;
        }
        // Seeds of the previous window have offsets relative to that window, so they must be gone
        // before the word finder adds new ones.
        TovinInitHitListReset(aux.seeds);
        status = aux.find_words(subject, query, query_info, wrap, matrix, word_params,
                                aux.word_state, aux.hit_buffer.data(),
                                static_cast<int32_t>(aux.hit_buffer.size()), aux.seeds,
                                diagnostics ? diagnostics->ungapped_counts : nullptr);
        TovinHSPList* list = nullptr;
        if (!status && aux.seeds->hit_count > 0) {
            status = aux.gapped_score(program, query, query_info, subject, ga, score_params,
                                      ext_params, hit_params, aux.seeds, &list,
                                          diagnostics ? diagnostics->gapped_counts : nullptr,
                                          nullptr);
            if (!status && list) {
                Tovin_HSPListPurgeHSPsWithCommonEndpoints(program, list, true);
                Tovin_HSPListSortByScore(list);
            }
        }
        if (!status && list && list->hsp_count > 0) {
            list->oid = subject->ordinal_id;
            // An interrupt drops this window's list and, through status, also the HSPs already
            // combined from earlier windows.
            if (interrupt && interrupt(progress)) {
                status = kTovinStatusInterrupted;
            } else {
                // Offsets become subject offsets before the merge: in the window starting at
                // 4,999,900, offset 150 becomes 5,000,050.
                Tovin_HSPListAdjustOffsets(list, start);
                // Overlapping windows may find an HSP twice; the traceback
                // keeps one of HSPs that contain each other.
                if (Tovin_HSPListAppend(&list, &combined, hsp_max))
                    status = 1;
            }
        }
        // Releases what is left in list when the window gave no HSPs, failed or was interrupted.
        Tovin_HSPListFree(list);
        // Without this exit, start would fall back to 100 before the end and the last window would
        // be searched again without end.
        if (end == length)
            break;
        start = end - kWindowOverlap;
    }
    // This is needed after a failure too: seq_ranges may point at window_range, which is gone once
    // this call returns.
    subject->sequence = residues;
    subject->length = length;
    subject->seq_ranges = ranges;
    subject->num_seq_ranges = range_count;
    if (status || !combined || combined->hsp_count == 0) {
        Tovin_HSPListFree(combined);
        return status;
    }
    // The e-values are computed once, on the merged list and with the length of the full subject,
    // not that of a window.
    status = static_cast<int16_t>(Tovin_HSPListGetEvalues(
        program, query_info, length, combined, true, false, sbp, 0.0, 1.0));
    if (!status)
        TOVIN_ReapPrelim(combined, sbp, hit_params);
    return TOVIN_HandOutSubjectList(combined, status, diagnostics, result);
}

}  // namespace

/// Raises the per-query low-score bars from the hit lists that are full.
void TOVIN_RaiseLowScores(const TovinHSPStream* stream, const TovinHitSavingParameters* hit_params,
                          int32_t query_count)
{
    if (!hit_params->low_score || !stream->results)
        return;
    for (int32_t q = 0; q < query_count && q < stream->results->num_queries; ++q) {
        const TovinHitList* hl = stream->results->hit_lists[q];
        // A bar is raised but not lowered, and the product is cut to an integer: a low_score of 81
        // with low_score_perc 0.5 gives 40, which replaces 30 but leaves 45. The array is reached
        // through a pointer, so the caller sees the change although hit_params is const.
        if (hl && hl->is_heap)
            hit_params->low_score[q] = std::max(
                hit_params->low_score[q],
                static_cast<int>(hl->low_score * hit_params->options->low_score_perc));
    }
}

// Searches the subjects of seq_src one after another and writes their HSP lists to hsp_stream. The
// scratch memory in aux is set up once and shared by the subjects, and the first non-zero status
// ends the search.
int16_t TOVIN_ProteinRoadEngine(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                                TovinGapAlignStruct* ga, TovinScoringParameters* score_params,
                                LookupTableWrap* wrap, TovinInitialWordParameters* word_params,
                                TovinExtensionParameters* ext_params,
                                TovinHitSavingParameters* hit_params,
                                TovinEffectiveLengthsParameters* eff_len_params,
                                TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics,
                                TInterruptFnPtr interrupt, STovinProgress* progress)
{
    const bool gapped = score_params->options && score_params->options->gapped_calculation;
    // Cases this road does not handle are turned away before anything is allocated, so this return
    // has nothing to release.
    if (wrap->kind != eLookupAa || !gapped || hit_params->link_hsp_params
        || Tovin_SubjectIsTranslated(program) || !query->sequence)
        return kTovinStatusNotSupported;
    const int32_t num_seqs = TovinSeqSrcGetNumSeqs(seq_src);
    // The size asked for is a hundredth of the subject count, but at least 1: 25,000 subjects give
    // 250, and 99 give 1.
    TovinSeqSrcIterator* itr = TovinSeqSrcIteratorNewEx(num_seqs < 100 ? 1 : num_seqs / 100);
    TovinEngineAux aux;
    aux.find_words = TovinAaWordFinder;
    aux.gapped_score = TOVIN_GetGappedScore;
    int16_t status = aux.Init(query->length, word_params, wrap);
    if (!status && !itr)
        status = kTovinStatusOutOfMemory;
    // Subjects given as sequences carry their own statistics.
    const bool per_subject_stats = TovinSeqSrcGetTotLen(seq_src) == 0;
    TovinQueryInfo* info = const_cast<TovinQueryInfo*>(query_info);
    int volume = 0;  // the index's volume of the last subject

    {  // the last subject goes back before the index hears of the end
        CRoadSubject subject(seq_src, eTovinEncodingProtein);
        while (!status && TOVIN_NextSubject(seq_src, itr, wrap, &volume, &subject, &status)) {
            TOVIN_SequenceBlk* blk = subject.Block();
            // An empty subject is passed over before the parameter update could be given a length
            // of zero.
            if (blk->length < 1)
                continue;
            // This has to precede the search, which reads the same hit and word parameters that
            // are handed to the update.
            if (per_subject_stats
                && (status = TOVIN_OneSubjectUpdateParameters(
                        program, blk->length, score_params->options, info, ga->score_block,
                        hit_params, word_params, eff_len_params)))
                break;
            TovinHSPList* list = nullptr;
            status = s_SearchProteinSubject(program, query, query_info, blk, wrap, ga, score_params,
                                            word_params, ext_params, hit_params, aux, diagnostics,
                                            interrupt, progress, &list);
            if (!status && list) {
                // The write comes before the bars are raised, so that the stream's hit lists can
                // already count this subject when the next one's bar is set.
                status = static_cast<int16_t>(TovinHSPStreamWrite(hsp_stream, &list));
                TOVIN_RaiseLowScores(hsp_stream, hit_params, query_info->query_count);
            }
            Tovin_HSPListFree(list);
            // The check inside s_SearchProteinSubject is reached only by windows with HSPs; this
            // one also covers subjects that gave none.
            if (!status && interrupt && interrupt(progress))
                status = kTovinStatusInterrupted;
        }
    }
    // This runs after a failure or an interrupt as well, with the volume last set by
    // TOVIN_NextSubject, or 0 if none was set.
    if (wrap->index_search_end)
        wrap->index_search_end(volume);
    TovinSeqSrcIteratorFree(itr);
    return status;
}

}  // namespace vorn
