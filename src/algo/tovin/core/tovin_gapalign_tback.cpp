// One HSP realigned with traceback: the start point, the alignment both
// ways from it, and the copy of the result into the HSP.
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_message.hpp>

#include "tovin_gapalign_private.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {

static const int32_t kWindow = 11;

// Picks the pair a gapped alignment starts from: the last pair of the best-scoring 11-letter
// window on the HSP's first diagonal, else a pair near its end. When no window tried scores above
// zero it returns false and leaves both outputs as they were.
Boolean TovinGetOffsetsForGappedAlignment(const uint8_t* query, const uint8_t* subject,
                                          const TovinScoreBlk* sbp, TovinHSP* hsp,
                                          int32_t* q_retval, int32_t* s_retval)
{
    const int32_t q_start = hsp->query.offset, s_start = hsp->subject.offset;
    const int32_t q_length = hsp->query.end - q_start;
    const int32_t s_length = hsp->subject.end - s_start;
    if (q_length <= kWindow) {
        *q_retval = q_start + q_length / 2;
        *s_retval = s_start + q_length / 2;
        return true;
    }
    // With a PSSM the score comes from the row of the query position, so the query letters are not
    // read; otherwise the letter pair is looked up in the matrix.
    int32_t* const* rows = sbp->pssm ? sbp->pssm->matrix->scores : nullptr;
    int32_t* const* matrix = sbp->score_matrix ? sbp->score_matrix->scores : nullptr;
    auto pair = [&](int32_t q, int32_t s) {
        return rows ? rows[q][subject[s]] : matrix[query[q]][subject[s]];
    };
    int32_t sum = 0;
    for (int32_t i = 0; i < kWindow; ++i)
        sum += pair(q_start + i, s_start + i);
    int32_t best = sum, best_end = q_start + kWindow - 1;
    const int32_t stop = std::min(q_length, s_length);
    for (int32_t i = kWindow; i < stop; ++i) {
        // Sliding the window adds the entering pair and takes off the one that left, so a step
        // costs two lookups however wide the window is.
        sum += pair(q_start + i, s_start + i) - pair(q_start + i - kWindow, s_start + i - kWindow);
        // The strict test keeps the earliest of equally good windows.
        if (sum > best) {
            best = sum;
            best_end = q_start + i;
        }
    }
    // best_end is a query position; the shift between the two starts carries it to the subject.
    // With starts 100 and 250, a window ending at 130 gives the pair 130, 280.
    if (best > 0) {
        *q_retval = best_end;
        *s_retval = best_end + s_start - q_start;
        return true;
    }
    // The HSP may have moved off its first diagonal: try the window at its ends.
    const int32_t q_end = hsp->query.end, s_end = hsp->subject.end;
    sum = 0;
    for (int32_t i = 1; i <= kWindow; ++i)
        sum += pair(q_end - i, s_end - i);
    if (sum > 0) {
        *q_retval = q_end - 5;
        *s_retval = s_end - 5;
        return true;
    }
    return false;
}

// Moves the HSP's start point to the middle of a run of identical letters on the same diagonal,
// unless enough matches already surround it. If the diagonal has no match, the start stays where
// it is.
void TovinGetStartForGappedAlignmentNucl(const uint8_t* query, const uint8_t* subject,
                                         TovinHSP* hsp)
{
    static const int32_t kKeepRun = 12, kGoodRun = 16;
    const int32_t q_start = hsp->query.gapped_start, s_start = hsp->subject.gapped_start;
    int32_t matches = 0;
    for (int32_t q = q_start, s = s_start; q < hsp->query.end && query[q] == subject[s]; ++q, ++s)
        if (++matches == kKeepRun)
            return;
    // The count carries over from the walk to the right, so matches on both sides of the start add
    // up towards kKeepRun.
    for (int32_t q = q_start, s = s_start; q >= 0 && s >= 0 && query[q] == subject[s]; --q, --s)
        if (++matches == kKeepRun)
            return;

    const int32_t diag = s_start - q_start;
    // Both ranges are clipped in query coordinates. With diag 30, query 10 to 90 and subject 45 to
    // 115, the scan covers 15 up to but not including 85.
    const int32_t first = std::max(hsp->query.offset, hsp->subject.offset - diag);
    const int32_t last = std::min(hsp->query.end, hsp->subject.end - diag);
    int32_t run = 0, best_run = 0, best_after = -1;
    for (int32_t q = first; q < last; ++q) {
        if (query[q] == subject[q + diag]) {
            if (++run == kGoodRun) {
                // The run covers q - 15 to q, so q - 7 is near its middle. The first run this long
                // ends the search, even if a longer one follows.
                hsp->query.gapped_start = q - 7;
                hsp->subject.gapped_start = q - 7 + diag;
                return;
            }
        } else {
            if (run > best_run) {
                best_run = run;
                best_after = q;
            }
            run = 0;
        }
    }
    // A run that reaches the end of the range meets no mismatch to close it, so it is compared
    // here.
    if (run > best_run) {
        best_run = run;
        best_after = last;
    }
    if (best_run > 0) {
        // best_after is one past the run: ten matches at 50 to 59 give 60 - 5 = 55.
        hsp->query.gapped_start = best_after - best_run / 2;
        hsp->subject.gapped_start = best_after - best_run / 2 + diag;
    }
}

// Aligns left from the start pair, then right, and joins both paths into ga->script. The left part
// owns the start pair and the right part begins after it, so the pair is scored once. Returns 0,
// -1 for missing arguments, or the out-of-memory status.
int32_t TOVIN_GappedAlignmentWithTraceback(ETovinProgramType program, const uint8_t* query,
                                           const uint8_t* subject, TovinGapAlignStruct* ga,
                                           const TovinScoringParameters* score_params,
                                           int32_t q_off, int32_t s_off, int32_t query_length,
                                           int32_t subject_length, Boolean* fence_hit)
{
    if (!ga || !score_params)
        return -1;
    GapPrelimEditBlockReset(ga->reverse_block);
    GapPrelimEditBlockReset(ga->forward_block);
    // The old script goes first and the pointer becomes null, so an early return cannot leave a
    // script from another HSP here.
    ga->script = GapEditScriptDelete(ga->script);
    if (score_params->options && score_params->options->is_ooframe)
        return s_OutOfFrameGappedAlignmentWithTraceback(program, query, subject, ga,
                                                        score_params, q_off, s_off,
                                                        query_length, subject_length, fence_hit);

    int32_t rows = 0, cols = 0;
    int32_t score_left = s_ShortLaneAlignEx(query, subject, q_off + 1, s_off + 1, &rows, &cols,
                                            ga->reverse_block, ga, score_params, q_off, true);
    if (score_left < 0)
        score_left = ALIGN_EX(query, subject, q_off + 1, s_off + 1, &rows, &cols,
                              ga->reverse_block, ga, score_params, q_off, false, true, fence_hit);
    // rows and cols count the letters used, the start pair included: q_off 40 with 41 rows begins
    // at 0.
    ga->q_begin = q_off - rows + 1;
    ga->s_begin = s_off - cols + 1;

    int32_t score_right = 0;
    // Without a right part the alignment ends just after the start pair.
    ga->q_end = q_off + 1;
    ga->s_end = s_off + 1;
    // A fence hit on the left skips the right part, since the result is incomplete anyway.
    if (!(fence_hit && *fence_hit) && q_off < query_length && s_off < subject_length) {
        const uint8_t* q = query ? query + q_off : nullptr;
        // Letters left after the start pair: a query of 100 with q_off 40 has 59, and using them
        // all puts q_end at 40 + 59 + 1 = 100.
        const int32_t M = query_length - q_off - 1, N = subject_length - s_off - 1;
        score_right = s_ShortLaneAlignEx(q, subject + s_off, M, N, &rows, &cols,
                                         ga->forward_block, ga, score_params, q_off, false);
        if (score_right < 0)
            score_right = ALIGN_EX(q, subject + s_off, M, N, &rows, &cols, ga->forward_block, ga,
                                   score_params, q_off, false, false, fence_hit);
        ga->q_end = q_off + rows + 1;
        ga->s_end = s_off + cols + 1;
    }

    // A block that could not grow no longer describes the path.
    if (ga->reverse_block->failed || ga->forward_block->failed)
        return kTovinStatusOutOfMemory;
    GapEditScript* script =
        Tovin_PrelimEditBlockToGapEditScript(ga->reverse_block, ga->forward_block);
    ga->script = script;
    if (script) {
        // Zero-cost gaps can put a gap at either end of the best path: an
        // alignment starts and ends with aligned pairs.
        const int32_t gap_cost = score_params->gap_open;
        const int32_t gap_ext = score_params->gap_extend;
        int32_t first = 0;
        while (first < script->run_count && script->kinds[first] != eGapOpAligned) {
            const int32_t n = script->lengths[first];
            // A gap in the query uses up subject letters, so dropping it moves the subject's
            // bound; the other kind moves the query's.
            if (script->kinds[first] == eGapOpGapInQuery)
                ga->s_begin += n;
            else
                ga->q_begin += n;
            // The gap's cost was charged to the score, so removing it gives the cost back: open 0,
            // extend 2 and a run of 3 return 6.
            score_left += gap_cost + n * gap_ext;
            ++first;
        }
        if (first) {
            // Both arrays keep their base pointers, as they share one allocation that is freed
            // through kinds; the runs move down inside each.
            memmove(script->kinds, script->kinds + first,
                    (script->run_count - first) * sizeof *script->kinds);
            memmove(script->lengths, script->lengths + first,
                    (script->run_count - first) * sizeof *script->lengths);
            script->run_count -= first;
        }
        while (script->run_count > 0 && script->kinds[script->run_count - 1] != eGapOpAligned) {
            const int32_t n = script->lengths[script->run_count - 1];
            if (script->kinds[script->run_count - 1] == eGapOpGapInQuery)
                ga->s_end -= n;
            else
                ga->q_end -= n;
            score_right += gap_cost + n * gap_ext;
            --script->run_count;
        }
    }
    ga->best_score = score_left + score_right;
    return 0;
}

int32_t Tovin_HSPUpdateWithTraceback(TovinGapAlignStruct* ga, TovinHSP* hsp)
{
    if (!ga || !hsp)
        return -1;
    hsp->score = ga->best_score;
    hsp->query.offset = ga->q_begin;
    hsp->query.end = ga->q_end;
    hsp->subject.offset = ga->s_begin;
    hsp->subject.end = ga->s_end;
    // Ownership of the script passes to the HSP. Clearing ga->script matters because the next
    // traceback deletes whatever it finds there. Without a new script the HSP keeps the one it
    // had.
    if (ga->script) {
        GapEditScriptDelete(hsp->edit_script);
        hsp->edit_script = ga->script;
        ga->script = nullptr;
    }
    return 0;
}

}  // namespace vorn
