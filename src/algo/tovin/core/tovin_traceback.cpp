// Traceback of the HSPs of one subject: realignment, de-duplication,
// hit-saving tests and final statistics.
#include <algo/tovin/core/tovin_traceback.hpp>
#include <algo/tovin/core/tovin_itree.hpp>
#include <algo/tovin/core/tovin_prelim_gapped.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vorn {

int Tovin_TracebackGetEncoding(ETovinProgramType program)
{
    if (Tovin_SubjectIsTranslated(program))
        return eTovinEncodingVorn4na;
    if (Tovin_ProgramIsNucleotide(program) || Tovin_ProgramIsMapping(program))
        return eTovinEncodingNucleotide;
    return eTovinEncodingProtein;
}

void s_RPSSwapQueryAndSubject(ETovinProgramType program, TovinHSPList* list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        if (!hsp)
            continue;
        std::swap(hsp->query, hsp->subject);
        if (GapEditScript* es = hsp->edit_script)
            for (int32_t k = 0; k < es->run_count; ++k) {
                if (es->kinds[k] == eGapOpGapInQuery)
                    es->kinds[k] = eGapOpGapInSubject;
                else if (es->kinds[k] == eGapOpGapInSubject)
                    es->kinds[k] = eGapOpGapInQuery;
            }
        if (program == eProgRpsTtovinn)
            hsp->context = TOVIN_FrameToContext(hsp->query.frame, program);
    }
    Tovin_HSPListSortByScore(list);
}

namespace {

/// The complexity-adjusted score of an alignment: its score corrected by
/// how far the composition of the aligned query residues is from the
/// background; below 0 it is 0.
int32_t s_ComplexityAdjustedScore(const TovinHSP* hsp, const GapEditScript* es,
                                  const uint8_t* query, const TovinScoreBlk* sbp, int32_t score)
{
    int32_t counts[32] = {0};
    int32_t pos = hsp->query.offset;
    for (int32_t k = 0; k < es->run_count; ++k) {
        if (es->kinds[k] == eGapOpAligned) {
            for (int32_t n = 0; n < es->lengths[k]; ++n)
                ++counts[query[pos + n] & 31];
            pos += es->lengths[k];
        } else if (es->kinds[k] == eGapOpGapInSubject) {
            pos += es->lengths[k];
        }
    }
    const double* p = sbp->score_matrix->background;
    double N = 0, A = 0, B = 0;
    for (int c = 0; c < sbp->alphabet_size && c < 32; ++c) {
        if (counts[c] <= 0 || p[c] <= 0.0 || log(p[c]) == 0.0)
            continue;
        const double n = counts[c];
        N += n;
        A += n * log(n);
        B += n * log(p[c]);
    }
    const double adjusted = N > 0 ? (B - (A - N * log(N))) / sbp->score_matrix->lambda + score
                                        + 0.999
                                  : score + 0.999;
    return adjusted < 0 ? 0 : static_cast<int32_t>(adjusted);
}

/// Owned working state of one call, released on every way out.
struct STracebackState {
    TovinIntervalTree* tree = nullptr;
    TovinQueryInfo*    own_info = nullptr;
    TovinHSPList*      saved = nullptr;
    ~STracebackState()
    {
        Tovin_IntervalTreeFree(tree);
        TovinQueryInfoFree(own_info);
        Tovin_HSPListFree(saved);
    }
};

}  // namespace

int16_t Tovin_TracebackFromHSPList(ETovinProgramType program, TovinHSPList* list,
                                   const TOVIN_SequenceBlk* query_blk,
                                   const TovinQueryInfo* query_info,
                                   const TOVIN_SequenceBlk* subject_blk,
                                   TovinGapAlignStruct* ga, const TovinScoreBlk* sbp,
                                   const TovinScoringParameters* score_params,
                                   const TovinExtensionOptions* ext_options,
                                   const TovinHitSavingParameters* hit_params,
                                   const uint8_t* gen_code_string, Boolean* fence_hit)
{
    if (!list || list->hsp_count == 0)
        return 0;
    if (!query_blk || !query_info || !subject_blk || !ga || !sbp || !score_params || !hit_params
        || !hit_params->options)
        return -1;
    const bool rps = Tovin_ProgramIsRpsTovin(program);
    const bool translated_subject = Tovin_SubjectIsTranslated(program) && program != eProgRpsTtovinn;
    if (translated_subject && !gen_code_string)
        return -1;
    const int method = ext_options ? ext_options->eTbackExt : eDynProgTbck;
    // Translated and out-of-frame alignment, the greedy and Smith-Waterman
    // methods and sum-statistics linking are not part of this build.
    if (Tovin_SubjectIsTranslated(program) || program == eProgRpsTtovinn
        || (score_params->options && score_params->options->is_ooframe) || method != eDynProgTbck
        || hit_params->link_hsp_params)
        return kTovinStatusNotSupported;

    STracebackState st;
    if (fence_hit) {
        // A retry with the whole subject keeps the flag; the list must be
        // given back untouched when a fence ends the walk.
        if (!(st.saved = TovinHSPListDup(list)))
            return kTovinStatusOutOfMemory;
        *fence_hit = false;
    }
    const TovinQueryInfo* qi = query_info;
    if (rps) {
        // The query block is one profile: a single context spans it.
        if (!(st.own_info = TovinQueryInfoNew(eProgRpsTovin, 1)))
            return kTovinStatusOutOfMemory;
        st.own_info->context_array[0].query_offset = 0;
        st.own_info->context_array[0].context_length = query_blk->length;
        st.own_info->context_array[0].is_valid = true;
        st.own_info->max_length = query_blk->length;
        qi = st.own_info;
    }
    st.tree = Tovin_IntervalTreeInit(0, query_blk->length + 1, 0, subject_blk->length + 1);
    if (!st.tree)
        return kTovinStatusOutOfMemory;

    const TovinHitSavingOptions* hit_options = hit_params->options;
    const TovinScoringOptions* score_options = score_params->options;
    const bool nucleotide = program == eProgTovinn || program == eProgMapping;
    const int32_t min_diag = hit_options->min_diag_separation;
    const uint8_t* subject = subject_blk->sequence;
    bool fenced = false;

    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        if (!hsp)
            continue;
        if (rps)
            hsp->context = 0;
        const TovinContextInfo& ctx = qi->context_array[hsp->context];
        const uint8_t* query = query_blk->sequence + ctx.query_offset;
        const int32_t query_length = ctx.context_length;

        if (!(rps && program == eProgRpsTovin)
            && TovinIntervalTreeContainsHSP(st.tree, hsp, qi, min_diag)) {
            list->hsps[i] = Tovin_HSPFree(hsp);
            continue;
        }
        int32_t q_start = 0, s_start = 0;
        if (hsp->query.gapped_start == 0 && hsp->subject.gapped_start == 0) {
            if (!TovinGetOffsetsForGappedAlignment(query, subject, sbp, hsp, &q_start, &s_start)) {
                list->hsps[i] = Tovin_HSPFree(hsp);
                continue;
            }
            hsp->query.gapped_start = q_start;
            hsp->subject.gapped_start = s_start;
        } else {
            if (nucleotide)
                TovinGetStartForGappedAlignmentNucl(query, subject, hsp);
            q_start = hsp->query.gapped_start;
            s_start = hsp->subject.gapped_start;
        }
        int32_t s_window = subject_blk->length, start_shift = 0;
        AdjustSubjectRange(&s_start, &s_window, q_start, query_length, &start_shift);
        const uint8_t* s_seq = subject + start_shift;

        const int32_t cutoff_index = rps ? list->query_index : hsp->context;
        const int32_t cutoff = hit_params->cutoffs ? hit_params->cutoffs[cutoff_index].cutoff_score
                                                   : hit_params->cutoff_score_min;
        int32_t status = TOVIN_GappedAlignmentWithTraceback(program, query, s_seq, ga,
                                                            score_params, q_start, s_start,
                                                            query_length, s_window, fence_hit);
        if (status)
            return static_cast<int16_t>(status);
        if (fence_hit && *fence_hit) {
            fenced = true;
            break;
        }
        if (sbp->complexity_adjusted && sbp->score_matrix && sbp->score_matrix->background
            && ga->script) {
            TovinHSP probe = *hsp;
            probe.query.offset = ga->q_begin;
            ga->best_score = s_ComplexityAdjustedScore(&probe, ga->script, query, sbp,
                                                       ga->best_score);
        }
        if (ga->best_score < cutoff) {
            ga->script = GapEditScriptDelete(ga->script);
            list->hsps[i] = Tovin_HSPFree(hsp);
            continue;
        }
        Tovin_HSPUpdateWithTraceback(ga, hsp);
        int32_t align_length = 0;
        Tovin_HSPGetNumIdentitiesAndPositives(query, s_seq, hsp, score_options, &align_length,
                                              sbp);
        if (Tovin_HSPTest(hsp, hit_options, align_length)) {
            list->hsps[i] = Tovin_HSPFree(hsp);
            continue;
        }
        Tovin_HSPAdjustSubjectOffset(hsp, start_shift);
        if ((status = TovinIntervalTreeAddHSP(hsp, st.tree, qi, eTreeQueryAndSubject)))
            return static_cast<int16_t>(status);
    }

    if (fenced) {
        // The realigned HSPs are dropped; the caller retries with the whole
        // subject from the list as it came.
        Tovin_HSPListSwap(list, st.saved);
        ga->script = GapEditScriptDelete(ga->script);
        return 0;
    }

    Tovin_HSPListPurgeNullHSPs(list);
    const int32_t changed = Tovin_HSPListPurgeHSPsWithCommonEndpoints(program, list, false);
    for (int32_t i = changed; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const TovinContextInfo& ctx = qi->context_array[hsp->context];
        const uint8_t* query = query_blk->sequence + ctx.query_offset;
        const uint8_t* unmasked = query_blk->sequence_nomask
            ? query_blk->sequence_nomask + ctx.query_offset : query;
        const bool drop =
            (nucleotide
             && Tovin_HSPReevaluateWithAmbiguitiesGapped(hsp, query, ctx.context_length, subject,
                                                         subject_blk->length, hit_params,
                                                         score_params, sbp))
            || Tovin_HSPTestIdentityAndLength(program, hsp, unmasked, subject, score_options,
                                              hit_options);
        if (drop)
            list->hsps[i] = Tovin_HSPFree(hsp);
    }
    Tovin_HSPListPurgeNullHSPs(list);
    if (program == eProgTovinn)
        Tovin_HSPListPurgeHSPsWithCommonEndpoints(program, list, true);

    // Realigned HSPs may now lie inside better ones: keep the best of each.
    Tovin_HSPListSortByScore(list);
    Tovin_IntervalTreeReset(st.tree);
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        if (TovinIntervalTreeContainsHSP(st.tree, hsp, qi, min_diag)) {
            list->hsps[i] = Tovin_HSPFree(hsp);
        } else if (int32_t status = TovinIntervalTreeAddHSP(hsp, st.tree, qi,
                                                            eTreeQueryAndSubject)) {
            return static_cast<int16_t>(status);
        }
    }
    Tovin_HSPListPurgeNullHSPs(list);

    const double scale = score_params->scale_factor > 0 ? score_params->scale_factor : 1.0;
    const bool gapped = !score_options || score_options->gapped_calculation;
    int32_t subject_length = subject_blk->length;
    ETovinProgramType stats_program = program;
    if (rps) {
        s_RPSSwapQueryAndSubject(program, list);
        // From here the user query is the query and the profile the subject:
        // the lengths are in place, not to be exchanged once more.
        subject_length = query_blk->length;
        stats_program = eProgTovinp;
    }
    Tovin_HSPListAdjustOddTovinnScores(list, gapped, sbp);
    Tovin_HSPListGetEvalues(stats_program, query_info, subject_length, list, gapped, false, sbp,
                            0.0, rps ? scale : 1.0);
    Tovin_HSPListReapByEvalue(list, hit_options);
    if (scale != 1.0)
        for (int32_t i = 0; i < list->hsp_count; ++i)
            list->hsps[i]->score =
                static_cast<int32_t>((list->hsps[i]->score + scale / 2) / scale);
    Tovin_HSPListSortByScore(list);
    Tovin_HSPListGetBitScores(list, gapped, sbp);
    return 0;
}

}  // namespace vorn
