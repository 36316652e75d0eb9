// Traceback of the HSPs of one subject: realignment, de-duplication,
// hit-saving tests and final statistics.
#include <algo/tovin/core/tovin_traceback.hpp>
#include <algo/tovin/core/tovin_itree.hpp>
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include <algo/tovin/core/tovin_greedy.hpp>
#include <algo/tovin/core/tovin_link_hsps.hpp>
#include <algo/tovin/core/tovin_smith_waterman.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vorn {

// The order of the tests decides: a program with a translated subject gets its encoding before the
// nucleotide and mapping tests are reached.
int Tovin_TracebackGetEncoding(ETovinProgramType program)
{
    if (Tovin_SubjectIsTranslated(program))
        return eTovinEncodingVorn4na;
    if (Tovin_ProgramIsNucleotide(program) || Tovin_ProgramIsMapping(program))
        return eTovinEncodingNucleotide;
    return eTovinEncodingProtein;
}

// Exchanges the two sides of every HSP in place. A second call would swap them back, so each
// profile path must run it exactly once.
void s_RPSSwapQueryAndSubject(ETovinProgramType program, TovinHSPList* list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        if (!hsp)
            continue;
        std::swap(hsp->query, hsp->subject);
        // A gap in one sequence is a gap in the other once the sides are exchanged, so the two gap
        // kinds trade places and aligned runs stay as they are.
        if (GapEditScript* es = hsp->edit_script)
            for (int32_t k = 0; k < es->run_count; ++k) {
                if (es->kinds[k] == eGapOpGapInQuery)
                    es->kinds[k] = eGapOpGapInSubject;
                else if (es->kinds[k] == eGapOpGapInSubject)
                    es->kinds[k] = eGapOpGapInQuery;
            }
        // The context is derived from the query's frame, which is only in place after the swap.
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
    // The residue code is masked with 31 below, so it cannot index outside these 32 counters.
    int32_t counts[32] = {0};
    int32_t pos = hsp->query.offset;
    for (int32_t k = 0; k < es->run_count; ++k) {
        if (es->kinds[k] == eGapOpAligned) {
            for (int32_t n = 0; n < es->lengths[k]; ++n)
                ++counts[query[pos + n] & 31];
            pos += es->lengths[k];
        } else if (es->kinds[k] == eGapOpGapInSubject) {
            // A gap in the subject uses up query residues without counting them. A gap in the
            // query uses none, so pos stays put.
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
    // A - N log N is the sum of n log(n/N), so the correction is minus the divergence from the
    // background, divided by lambda. Ten equal residues with background 0.05, lambda 0.3 and score
    // 150 give 150 - 99.86 + 0.999 = 51.14, cut to 51. With nothing counted the score is
    // unchanged.
    const double adjusted = N > 0 ? (B - (A - N * log(N))) / sbp->score_matrix->lambda + score
                                        + 0.999
                                  : score + 0.999;
    return adjusted < 0 ? 0 : static_cast<int32_t>(adjusted);
}

/// Owned working state of one call, released on every way out.
struct STracebackState {
    TovinIntervalTree*      tree = nullptr;
    // Filled only for the profile programs; otherwise the caller's query info is used and this
    // stays null.
    TovinQueryInfo*         own_info = nullptr;
    // The list as it came, kept only if the caller passes fence_hit. After a fence it holds the
    // discarded realigned HSPs instead.
    TovinHSPList*           saved = nullptr;
    TovinTargetTranslation* target = nullptr;
    TovinHSP**              seeds = nullptr;  // the all-alignments method's old HSPs
    int32_t                 seed_count = 0;
    ~STracebackState()
    {
        Tovin_IntervalTreeFree(tree);
        TovinQueryInfoFree(own_info);
        Tovin_HSPListFree(saved);
        TovinTargetTranslationFree(target);
        for (int32_t i = 0; i < seed_count; ++i)
            Tovin_HSPFree(seeds[i]);
        free(seeds);
    }
};

/// Residues and length of one side of an alignment.
struct SSide {
    // Borrowed from a sequence block or from the translation. Null means that no residues could be
    // had for the HSP.
    const uint8_t* seq = nullptr;
    int32_t        length = 0;
};

// Zeros before each strand's mixed-frame residues.
const int32_t kMixedLead = 3;

}  // namespace

// Changes the list in place. The first pass realigns each HSP and drops what fails the cutoff or
// the hit-saving test, the second re-evaluates and removes contained HSPs, and the last part sets
// E-values, unscaled scores and bit scores. On entry a true *fence_hit marks a retry with the
// whole subject; on return true means the list was restored and must be tried again. An empty list
// returns 0, missing input -1.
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
    const bool rps_translated = program == eProgRpsTtovinn;
    // The translated profile search is left out because its frames already lie translated and
    // concatenated in the subject block.
    const bool translated_subject = Tovin_SubjectIsTranslated(program) && !rps_translated;
    if (translated_subject && !gen_code_string)
        return -1;
    const TovinHitSavingOptions* hit_options = hit_params->options;
    const TovinScoringOptions* score_options = score_params->options;
    const int method = ext_options ? ext_options->eTbackExt : eTbackDynProg;
    const bool sw_all = method == eTbackSmithWatermanAll;
    const bool greedy = method == eTbackGreedy;
    const bool oof = score_options && score_options->is_ooframe;
    const bool oof_query = oof && program == eProgTovinx;
    const bool oof_subject = oof && translated_subject;
    if (oof_query && !query_blk->oof_sequence)
        return -1;

    STracebackState st;
    bool retry = false;
    if (fence_hit) {
        // A retry with the whole subject keeps the flag; the list must be
        // given back untouched when a fence ends the walk.
        retry = *fence_hit;
        // A copy is needed because the walk below frees and rewrites the HSPs where they are.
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
    if (translated_subject) {
        TOVIN_SequenceBlk* subject = const_cast<TOVIN_SequenceBlk*>(subject_blk);
        if (TovinTargetTranslationNew(subject, gen_code_string, program, oof, &st.target))
            return kTovinStatusOutOfMemory;
        if (oof_subject && !subject->oof_sequence)
            return kTovinStatusOutOfMemory;
    }
    // The tree works in the HSPs' own subject coordinates. A translated subject of 300 bases needs
    // 100 residues, while out-of-frame alignments count in bases and need all 300.
    const int32_t tree_subject = translated_subject && !oof ? subject_blk->length / 3
                                                            : subject_blk->length;
    st.tree = Tovin_IntervalTreeInit(0, query_blk->length + 1, 0, tree_subject + 1);
    if (!st.tree)
        return kTovinStatusOutOfMemory;
    if (sw_all) {
        // The old HSPs only seed the search for every local alignment.
        st.seeds = list->hsps;
        st.seed_count = list->hsp_count;
        list->hsps = static_cast<TovinHSP**>(calloc(std::max(1, list->capacity),
                                                    sizeof(TovinHSP*)));
        list->hsp_count = 0;
        // Handing the old array back and clearing the seeds leaves one owner; otherwise both the
        // state and the list would free the same HSPs.
        if (!list->hsps) {
            list->hsps = st.seeds;
            list->hsp_count = st.seed_count;
            st.seeds = nullptr;
            st.seed_count = 0;
            return kTovinStatusOutOfMemory;
        }
    }

    // The residues the HSP's query side is aligned over.
    auto query_of = [&](const TovinHSP* hsp) {
        SSide q;
        const TovinContextInfo* ctxs = qi->context_array;
        if (oof_query) {
            // The mixed-frame sequence of the strand, from its first frame.
            const int first = hsp->context - hsp->context % 3;
            q.seq = query_blk->oof_sequence + ctxs[first].query_offset + kMixedLead;
            // A strand of 100 bases has frames of 33, 33 and 32 residues; with the 2 added this
            // gives 100 again, the length of the mixed-frame sequence.
            q.length = ctxs[first].context_length + ctxs[first + 1].context_length
                + ctxs[first + 2].context_length + 2;
        } else {
            q.seq = query_blk->sequence + ctxs[hsp->context].query_offset;
            q.length = ctxs[hsp->context].context_length;
        }
        return q;
    };
    // The residues the HSP's subject side is aligned over, indexed by its
    // subject coordinates.
    auto subject_of = [&](const TovinHSP* hsp) {
        SSide s;
        if (oof_subject) {
            // The reverse strand follows the forward one after length + 1 entries: with 300 bases
            // it starts at 3 + 301 = 304.
            s.seq = subject_blk->oof_sequence + kMixedLead
                + (hsp->subject.frame < 0 ? subject_blk->length + 1 : 0);
            s.length = subject_blk->length;
        } else if (translated_subject) {
            // The request for the whole frame is made through a copy, so that the HSP keeps its
            // real offset.
            TovinHSP probe = *hsp;
            if (retry)
                probe.subject.offset = -1;  // the whole frame
            s.seq = Tovin_HSPGetTargetTranslation(st.target, &probe, &s.length);
        } else if (rps_translated) {
            // The user query's frames, concatenated in the subject block.
            const int ctx = TOVIN_FrameToContext(hsp->subject.frame, program);
            // A frame without a context leaves seq null, and the walk then drops the HSP.
            if (ctx >= 0 && ctx < static_cast<int>(query_info->last_context) + 1) {
                s.seq = subject_blk->sequence + query_info->context_array[ctx].query_offset;
                s.length = query_info->context_array[ctx].context_length;
            }
        } else {
            s.seq = subject_blk->sequence;
            s.length = subject_blk->length;
        }
        return s;
    };

    const bool nucleotide = program == eProgTovinn || program == eProgMapping;
    const bool windowed = !translated_subject && !rps_translated && !sw_all;
    const int32_t min_diag = hit_options->min_diag_separation;
    int32_t last_frame_length = subject_blk->length;
    bool fenced = false;

    TovinHSP** walk = sw_all ? st.seeds : list->hsps;
    const int32_t walk_count = sw_all ? st.seed_count : list->hsp_count;
    for (int32_t i = 0; i < walk_count; ++i) {
        TovinHSP* hsp = walk[i];
        if (!hsp)
            continue;
        if (rps)
            hsp->context = 0;
        const SSide q = query_of(hsp);

        // An HSP that lies within an alignment already in the tree is dropped before the costly
        // realignment, so the order of the list decides which one stays. Profile searches with a
        // protein query skip this test.
        if (!(rps && !rps_translated)
            && TovinIntervalTreeContainsHSP(st.tree, hsp, qi, min_diag)) {
            walk[i] = Tovin_HSPFree(hsp);
            continue;
        }
        const SSide subj = subject_of(hsp);
        if (!subj.seq) {
            if (translated_subject)
                return kTovinStatusOutOfMemory;
            walk[i] = Tovin_HSPFree(hsp);
            continue;
        }
        if (translated_subject)
            last_frame_length = subj.length;

        int32_t q_start = 0, s_start = 0;
        if (oof) {
            q_start = hsp->query.gapped_start;
            s_start = hsp->subject.gapped_start;
            // The out-of-frame path takes the stored start point as it is and clears the begins
            // left by the previous alignment.
            ga->q_begin = ga->s_begin = 0;
        } else if (hsp->query.gapped_start != 0 || hsp->subject.gapped_start != 0) {
            if (nucleotide)
                TovinGetStartForGappedAlignmentNucl(q.seq, subj.seq, hsp);
            q_start = hsp->query.gapped_start;
            s_start = hsp->subject.gapped_start;
        } else {
            // Both starts at 0 mean that no start point is known, so one is looked for; an HSP
            // without any is dropped.
            if (!TovinGetOffsetsForGappedAlignment(q.seq, subj.seq, sbp, hsp, &q_start,
                                                   &s_start)) {
                walk[i] = Tovin_HSPFree(hsp);
                continue;
            }
            hsp->query.gapped_start = q_start;
            hsp->subject.gapped_start = s_start;
        }
        int32_t s_window = subj.length, start_shift = 0;
        if (windowed) {
            // From here s_start counts from the window: with a shift of 49000, subject position
            // 50000 becomes 1000. Tovin_HSPAdjustSubjectOffset adds the shift back after the
            // tests.
            AdjustSubjectRange(&s_start, &s_window, q_start, q.length, &start_shift);
            hsp->subject.gapped_start = s_start;
        }
        const uint8_t* s_seq = subj.seq + start_shift;

        int32_t cutoff_index = hsp->context;
        // Cutoffs are stored per user query, or per query and frame: query 2 with frame context 4
        // reads entry 2 * 6 + 4 = 16.
        if (rps)
            cutoff_index = rps_translated
                ? list->query_index * 6 + TOVIN_FrameToContext(hsp->subject.frame, program)
                : list->query_index;
        const int32_t cutoff = hit_params->cutoffs ? hit_params->cutoffs[cutoff_index].cutoff_score
                                                   : hit_params->cutoff_score_min;
        int32_t status = 0;
        if (sw_all) {
            SmithWatermanScoreWithTraceback(program, q.seq, q.length, s_seq, s_window, hsp, list,
                                            score_params, hit_params, ga, start_shift, cutoff);
            // The alignments found were added to the list by the call itself. The lowest possible
            // score makes the cutoff test below discard the seed.
            ga->best_score = INT_MIN;
        } else if (greedy) {
            status = TOVIN_GreedyGappedAlignment(q.seq, s_seq, q.length, s_window, ga,
                                                 score_params, q_start, s_start, false, true,
                                                 fence_hit);
        } else {
            status = TOVIN_GappedAlignmentWithTraceback(program, q.seq, s_seq, ga, score_params,
                                                        q_start, s_start, q.length, s_window,
                                                        fence_hit);
        }
        if (status)
            return static_cast<int16_t>(status);
        if (fence_hit && *fence_hit) {
            fenced = true;
            break;
        }
        if (sbp->complexity_adjusted && sbp->score_matrix && sbp->score_matrix->background
            && ga->script) {
            // The HSP still has its old coordinates, so the probe carries the new query begin that
            // belongs to the script.
            TovinHSP probe = *hsp;
            probe.query.offset = ga->q_begin;
            ga->best_score = s_ComplexityAdjustedScore(&probe, ga->script, q.seq, sbp,
                                                       ga->best_score);
        }
        if (ga->best_score < cutoff) {
            ga->script = GapEditScriptDelete(ga->script);
            walk[i] = Tovin_HSPFree(hsp);
            continue;
        }
        Tovin_HSPUpdateWithTraceback(ga, hsp);
        // Greedy alignments are not tested here; the second pass takes all of them from index 0.
        if (!greedy) {
            int32_t align_length = 0;
            Tovin_HSPGetNumIdentitiesAndPositives(q.seq, s_seq, hsp, score_options,
                                                  &align_length, sbp);
            if (Tovin_HSPTest(hsp, hit_options, align_length)) {
                walk[i] = Tovin_HSPFree(hsp);
                continue;
            }
        }
        // The shift must follow the identity count, which reads the window, and precede the tree,
        // which holds whole-subject coordinates.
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
    // The second pass starts at the returned index, so HSPs before it are not evaluated again,
    // except after a greedy alignment.
    int32_t changed = Tovin_HSPListPurgeHSPsWithCommonEndpoints(program, list, false);
    if (greedy)
        changed = 0;
    for (int32_t i = changed; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const SSide q = query_of(hsp);
        const SSide subj = subject_of(hsp);
        if (!subj.seq) {
            list->hsps[i] = Tovin_HSPFree(hsp);
            continue;
        }
        // Identity is counted on the unmasked query where there is one, so that masked residues
        // can match. The mixed-frame query has no such copy here.
        const uint8_t* unmasked = q.seq;
        if (query_blk->sequence_nomask && !oof_query)
            unmasked = query_blk->sequence_nomask + qi->context_array[hsp->context].query_offset;
        const bool drop =
            (nucleotide
             && Tovin_HSPReevaluateWithAmbiguitiesGapped(hsp, q.seq, q.length, subj.seq,
                                                         subj.length, hit_params, score_params,
                                                         sbp))
            || Tovin_HSPTestIdentityAndLength(program, hsp, unmasked, subj.seq, score_options,
                                              hit_options);
        if (drop)
            list->hsps[i] = Tovin_HSPFree(hsp);
    }
    Tovin_HSPListPurgeNullHSPs(list);
    if (program == eProgTovinn)
        Tovin_HSPListPurgeHSPsWithCommonEndpoints(program, list, true);

    // Realigned HSPs may now lie inside better ones: keep the best of each.
    Tovin_HSPListSortByScore(list);
    // The tree still describes the HSPs as they were before the purges and the re-evaluation, so
    // it is rebuilt from the sorted list.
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
    int32_t subject_length = translated_subject
        ? (oof ? subject_blk->length / 3 : last_frame_length) : subject_blk->length;
    ETovinProgramType stats_program = program;
    if (rps) {
        s_RPSSwapQueryAndSubject(program, list);
        // From here the user query is the query and the profile the subject:
        // the lengths are in place, not to be exchanged once more.
        subject_length = query_blk->length;
        stats_program = rps_translated ? eProgTovinx : eProgTovinp;
    }
    if (hit_params->link_hsp_params) {
        TOVIN_LinkHsps(stats_program, list, query_info, subject_length, sbp,
                       hit_params->link_hsp_params, gapped);
    } else {
        Tovin_HSPListAdjustOddTovinnScores(list, gapped, sbp);
        // Only a profile search passes its scale on, because its scores are still scaled at this
        // point.
        Tovin_HSPListGetEvalues(stats_program, query_info, subject_length, list, gapped, false,
                                sbp, 0.0, rps ? scale : 1.0);
    }
    Tovin_HSPListReapByEvalue(list, hit_options);
    // Scores are brought back to plain units with rounding: 1000 at scale 32 is (1000 + 16) / 32 =
    // 31.75, cut to 31. This has to wait until the E-values are made from the scaled scores, and
    // come before the bit scores.
    if (scale != 1.0)
        for (int32_t i = 0; i < list->hsp_count; ++i)
            list->hsps[i]->score =
                static_cast<int32_t>((list->hsps[i]->score + scale / 2) / scale);
    // Rounding can turn different scores into ties, 1000 and 1001 both becoming 31, so the order
    // is made anew.
    Tovin_HSPListSortByScore(list);
    Tovin_HSPListGetBitScores(list, gapped, sbp);
    return 0;
}

}  // namespace vorn
