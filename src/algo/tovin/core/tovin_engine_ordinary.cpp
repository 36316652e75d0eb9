// The preliminary stage's ordinary road for every subject kind the protein
// road does not take: nucleotide subjects, translated queries and subjects,
// pattern searches, ungapped and linked searches.
#include "tovin_engine_private.hpp"
#include "tovin_util_private.hpp"
#include <algo/tovin/core/tovin_jumper.hpp>
#include <algo/tovin/core/tovin_link_hsps.hpp>
#include <algo/tovin/core/tovin_na_lookup.hpp>
#include <algo/tovin/core/tovin_phi_align.hpp>
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_smith_waterman.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vorn {

namespace {

/// Longest stretch of a subject searched at once, and the overlap of two
/// stretches, so the diagonal table and the offsets stay bounded.
enum { kWindow = 5000000, kOverlap = 100 };

/// The indexed finder takes a writable wrapper; the engine owns it.
int16_t s_IndexedFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                        const TovinQueryInfo* info, const LookupTableWrap* wrap,
                        int32_t** matrix, const TovinInitialWordParameters* word_params,
                        Tovin_ExtendWord* ewp, TovinOffsetPair* pairs, int32_t max_hits,
                        TovinInitHitList* seeds, TovinUngappedStats* stats)
{
    // The cast undoes only the const that storing the wrapper in SRoad added;
    // TOVIN_OrdinaryRoadEngine received it as a writable pointer.
    return MQ_IndexedWordFinder(subject, query, info, const_cast<LookupTableWrap*>(wrap), matrix,
                                word_params, ewp, pairs, max_hits, seeds, stats);
}

/// The gapped routines without a fence or without counters.
int16_t s_SmithWatermanScore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                             const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                             TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                             const TovinExtensionParameters* ext_params,
                             const TovinHitSavingParameters* hit_params, TovinInitHitList* seeds,
                             TovinHSPList** list, TovinGappedStats*, Boolean*)
{
    // The two unnamed parameters, counters and fence, are dropped here, so the routine fits the
    // TovinGappedScoreType slot and s_GappedStep can call every method the same way.
    return TOVIN_SmithWatermanGetGappedScore(program, query, query_info, subject, ga,
                                             score_params, ext_params, hit_params, seeds, list);
}

int16_t s_PatternScore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                       const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                       TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                       const TovinExtensionParameters* ext_params,
                       const TovinHitSavingParameters* hit_params, TovinInitHitList* seeds,
                       TovinHSPList** list, TovinGappedStats* counts, Boolean*)
{
    return PHIGetGappedScore(program, query, query_info, subject, ga, score_params, ext_params,
                             hit_params, seeds, list, counts);
}

/// The plug-ins of the search, from the table kind and the preliminary
/// gapped method.
void s_ChoosePlugins(LookupTableWrap* wrap, const TovinExtensionParameters* ext_params,
                     TovinEngineAux* aux)
{
    const int kind = wrap->kind;
    const bool pattern = kind == eLookupPhi || kind == eLookupPhiNa;
    // Smith-Waterman needs no seeds, so this branch returns with find_words still null.
    // s_SearchFrame takes the null as a sign to run the gapped step on each window without looking
    // for words first.
    if (ext_params->options && ext_params->options->ePrelimGapExt == ePrelimGapSmithWaterman) {
        aux->gapped_score = pattern ? s_PatternScore : s_SmithWatermanScore;
        return;
    }
    if (pattern) {
        aux->find_words = PHITovinWordFinder;
        aux->gapped_score = s_PatternScore;
        return;
    }
    // Besides being the default, this exact function pointer is what s_OutOfFrame compares
    // against. Putting a wrapper in the slot would silently turn off the move to mixed-frame
    // positions.
    aux->gapped_score = TOVIN_GetGappedScore;
    if (kind == eLookupAa || kind == eLookupCompressedAa) {
        TovinChooseProteinScanSubject(wrap);
        aux->find_words = TovinAaWordFinder;
    } else if (kind == eLookupRps) {
        aux->find_words = TovinRPSWordFinder;
    } else {
        // The scan and extension routines are chosen for tables that are scanned directly; the
        // indexed kind skips both choosers.
        if (kind != eLookupIndexedMQ) {
            TovinChooseNucleotideScanSubject(wrap);
            TovinChooseNaExtend(wrap);
        }
        aux->find_words = wrap->indexed_db_reader ? s_IndexedFinder : TovinNaWordFinder;
    }
}

/// The shortest subject worth searching.
int32_t s_MinSubjectLength(ETovinProgramType program, const LookupTableWrap* wrap)
{
    if (!Tovin_SubjectIsTranslated(program))
        return 1;
    // The third frame starts two bases in, so 3 * word_size + 2 bases is the length from which all
    // three frames of a strand hold a whole word. A word size of 3 gives 11: two skipped bases and
    // nine for the word.
    if (wrap->kind == eLookupAa)
        return 3 * static_cast<const TovinAaLookupTable*>(wrap->table)->word_size + 2;
    if (wrap->kind == eLookupCompressedAa)
        return 3 * static_cast<const TovinCompressedAaLookupTable*>(wrap->table)->word_size + 2;
    // The same formula with a single residue: 3 * 1 + 2 leaves one whole codon in each frame.
    return 5;
}

/// Everything the per-subject search needs besides the subject.
struct SRoad {
    ETovinProgramType                 program;
    TOVIN_SequenceBlk*                query;
    const TovinQueryInfo*             query_info;
    const LookupTableWrap*            wrap;
    TovinGapAlignStruct*              ga;
    const TovinScoringParameters*     score_params;
    const TovinInitialWordParameters* word_params;
    const TovinExtensionParameters*   ext_params;
    const TovinHitSavingParameters*   hit_params;
    // Its copy operations are deleted, so an SRoad cannot be copied either and is passed by
    // reference; the seeds and the hit buffer in it are reused from window to window.
    TovinEngineAux                    aux;
    TovinDiagnostics*                 diagnostics;
    TInterruptFnPtr                   interrupt;
    STovinProgress*                   progress;
    bool                              gapped;
    // True only for untranslated nucleotide subjects, whose data s_SearchFrame addresses as four
    // bases to a byte.
    bool                              nucleotide_subject;
    // Set by s_SearchSubject before the frames are searched, because s_MixedFrameOrigin and
    // s_GappedStep depend on it. It stays 0 when subjects are not translated.
    int32_t                           na_length;  // of the translated subject searched
    // Written at the end of the search of a subject and read by s_SubjectStatistics, also when
    // s_RescoreUngapped calls it later for that same subject.
    int32_t                           search_length;  // the subject length of its statistics
};

int32_t** s_Matrix(const TovinGapAlignStruct* ga)
{
    // A position-specific matrix, when the score block has one, takes precedence over the general
    // score matrix.
    const TovinScoreBlk* sbp = ga->score_block;
    return sbp->pssm ? sbp->pssm->matrix->scores : sbp->score_matrix->scores;
}

/// Where frame position 0 of a translated subject lies in the mixed-frame
/// sequence: codon starts along the strand, the minus strand after the plus
/// strand and one separator.
int32_t s_MixedFrameOrigin(const TOVIN_SequenceBlk* subject, int32_t na_length)
{
    // With 300 bases, frame 2 starts at 1, frame -1 at 301 and frame -3 at 303.
    return (subject->seq_frame < 0 ? na_length + 1 : 0) + std::abs(subject->seq_frame) - 1;
}

/// Moves the seeds of an out-of-frame search from frame positions to
/// mixed-frame ones: for a translated subject the window's positions (it
/// starts at frame position `window_start`) become positions of the whole
/// mixed-frame subject; for a translated query they count from the
/// strand's first context after the three leading zeros.
void s_SeedsToMixedFrame(ETovinProgramType program, const TovinQueryInfo* query_info,
                         const TOVIN_SequenceBlk* subject, TovinInitHitList* seeds,
                         int32_t na_length, int32_t window_start)
{
    static const int32_t kLead = 3;
    const TovinContextInfo* ctxs = query_info->context_array;
    const bool translated_query = program == eProgTovinx;
    // The window start is in residues, hence the factor 3. With 300 bases, frame -1 and a window
    // starting at residue 20, the origin is 301 + 60 = 361, and a seed at window residue 10 lands
    // on 391.
    const int32_t origin = s_MixedFrameOrigin(subject, na_length) + 3 * window_start;
    for (int32_t i = 0; i < seeds->hit_count; ++i) {
        TovinSeedHit& hit = seeds->hits_array[i];
        if (translated_query) {
            // The context must be looked up before seed_q is overwritten, since the search works
            // on the old concatenated position. For context 4, c - c % 3 is 3, the first context
            // of its strand, and c % 3 is 1, the shift of the frame within that strand.
            const int c = BSearchContextInfo(hit.seed_q, query_info);
            const int32_t origin = ctxs[c - c % 3].query_offset + kLead + c % 3;
            const int32_t from = ctxs[c].query_offset;
            hit.seed_q = origin + 3 * (hit.seed_q - from);
            // The ungapped extension is optional. When present, its start has to move by the same
            // rule as the seed, or the two would lie in different coordinates.
            if (hit.ungapped)
                hit.ungapped->query_begin = origin + 3 * (hit.ungapped->query_begin - from);
        } else {
            hit.seed_s = origin + 3 * hit.seed_s;
            if (hit.ungapped)
                hit.ungapped->subject_begin = origin + 3 * hit.ungapped->subject_begin;
        }
    }
}

/// Out-of-frame gapping: the dynamic programming over mixed frames.
bool s_OutOfFrame(const SRoad& r)
{
    // Smith-Waterman and pattern searches give false here even with is_ooframe set, so their
    // positions stay in frame units.
    return r.aux.gapped_score == TOVIN_GetGappedScore && r.score_params->options->is_ooframe;
}

/// The window's gapped step: scores of the seeds, or of the whole subject
/// for the methods without seeds.  The window starts at `window_start` of
/// the frame.
int16_t s_GappedStep(SRoad& r, TOVIN_SequenceBlk* subject, int32_t window_start,
                     TovinHSPList** list)
{
    if (!r.aux.gapped_score)
        return 1;
    // A shallow copy: it shares the residues with the caller's block, while the change of length
    // below stays local to this call.
    TOVIN_SequenceBlk mixed = *subject;
    if (s_OutOfFrame(r)) {
        // The seeds are rewritten in place, so this may run only once for each filling of the
        // list. s_SearchFrame resets the list before each window.
        s_SeedsToMixedFrame(r.program, r.query_info, subject, r.aux.seeds, r.na_length,
                            window_start);
        Tovin_InitHitListSortByScore(r.aux.seeds);
        // The mixed-frame subject spans the nucleotide sequence.
        if (Tovin_SubjectIsTranslated(r.program))
            mixed.length = r.na_length;
    }
    const int16_t status = r.aux.gapped_score(
        r.program, r.query, r.query_info, &mixed, r.ga, r.score_params, r.ext_params,
        r.hit_params, r.aux.seeds, list,
        r.diagnostics ? r.diagnostics->gapped_counts : nullptr, nullptr);
    // Sorting comes last because the steps before it may remove HSPs and change scores.
    if (!status && *list) {
        Tovin_HSPListPurgeHSPsWithCommonEndpoints(r.program, *list, true);
        Tovin_HSPListAdjustOddTovinnScores(*list, true, r.ga->score_block);
        Tovin_HSPListSortByScore(*list);
    }
    return status;
}

/// Searches one frame (or the whole untranslated subject) window by
/// window; the HSPs are merged in subject coordinates into *frame_list.
int16_t s_SearchFrame(SRoad& r, TOVIN_SequenceBlk* subject, std::vector<SSeqRange> ranges,
                      TovinHSPList** frame_list)
{
    // The same cap is used in s_SearchSubject when the frames are joined, so no single frame is
    // cut harder than the whole subject.
    const int32_t hsp_max = TovinHspNumMax(r.gapped, r.hit_params->options);
    // The loop below points the caller's block at one window after another; the original start and
    // length are kept here to be put back at the end.
    uint8_t* const residues = subject->sequence;
    const int32_t length = subject->length;
    // Out of frame, a translated subject's HSPs come back in bases of the
    // whole mixed-frame subject; windows are merged in those units.
    const bool mixed_frame = r.gapped && s_OutOfFrame(r) && Tovin_SubjectIsTranslated(r.program);
    std::vector<SSeqRange> window_ranges;
    int16_t status = 0;
    size_t range = 0;
    int32_t start = ranges.empty() ? 0 : ranges[0].left;
    // Tells the merge whether this window shares residues with the one before it. The first window
    // of a range does not; a continuation of a long range does.
    bool starts_range = true;
    while (!status && range < ranges.size()) {
        int32_t end;
        size_t next_range = range;
        int32_t next_start;
        bool next_starts_range;
        // A range that fits in one window is finished here, otherwise it is cut. A range of 0 to
        // 12,000,000 becomes 0 to 5,000,000, then 4,999,900 to 9,999,900, then 9,999,800 to
        // 12,000,000. The overlap lets a hit across a cut be found whole or joined by the merge.
        if (ranges[range].right <= start + static_cast<int32_t>(kWindow)) {
            end = ranges[range].right;
            next_range = range + 1;
            // The 0 is a mere filler: after the last range the loop ends before next_start is
            // used.
            next_start = next_range < ranges.size() ? ranges[next_range].left : 0;
            next_starts_range = true;
        } else {
            end = start + kWindow;
            next_start = end - kOverlap;
            next_starts_range = false;
        }
        // Packed bases: the window's data begins on a byte.
        const int32_t base = r.nucleotide_subject ? start & ~3 : start;
        // Rounding down can bring up to three bases in front of the window. A start of 10 gives
        // base 8, which is byte 2 of the data, and the range then begins at 2, so the extra bases
        // lie outside the ranges to be searched.
        window_ranges.clear();
        // Ranges are clipped to the window and counted from base, because the block handed to the
        // finder starts there. If nothing is left, the window is skipped.
        for (const SSeqRange& s : ranges) {
            const int32_t left = std::max(s.left, start), right = std::min(s.right, end);
            if (left < right)
                window_ranges.push_back(SSeqRange{left - base, right - base});
        }
        if (!window_ranges.empty()) {
            subject->sequence = residues + (r.nucleotide_subject ? base / 4 : base);
            subject->length = end - base;
            // This points into a local vector, so it is valid only while this function runs. The
            // function does not restore it; a caller that goes on using the block must put back
            // its own ranges, as s_SearchSubject does.
            subject->seq_ranges = window_ranges.data();
            subject->num_seq_ranges = static_cast<int>(window_ranges.size());
            TovinEngineAux& aux = r.aux;
            // The list is shared by all windows and subjects; seeds left from the previous window
            // would be read with the wrong base.
            TovinInitHitListReset(aux.seeds);
            bool go_on = true;
            if (aux.find_words) {
                status = aux.find_words(
                    subject, r.query, r.query_info, r.wrap, s_Matrix(r.ga), r.word_params,
                    aux.word_state, aux.hit_buffer.data(),
                    static_cast<int32_t>(aux.hit_buffer.size()), aux.seeds,
                    r.diagnostics ? r.diagnostics->ungapped_counts : nullptr);
                // Without a seed there is nothing to extend, so the scoring step is skipped. When
                // there is no word finder, go_on keeps its initial true.
                go_on = !status && aux.seeds->hit_count > 0;
            }
            TovinHSPList* list = nullptr;
            if (go_on)
                status = r.gapped ? s_GappedStep(r, subject, base, &list)
                                  : TOVIN_GetUngappedHSPList(aux.seeds, r.query_info, subject,
                                                             r.hit_params->options, &list);
            if (!status && list && list->hsp_count > 0) {
                list->oid = subject->ordinal_id;
                // The interrupt is asked only for windows that yielded HSPs. On a stop the
                // window's list is not merged; it is freed below, and the nonzero status makes the
                // callers drop what was gathered before.
                if (r.interrupt && r.interrupt(r.progress)) {
                    TovinInitHitListReset(aux.seeds);
                    status = kTovinStatusInterrupted;
                } else {
                    // The merge needs both lists in the same coordinates and the split point in
                    // those units too. Out of frame, the seeds already carried the window start
                    // into the scores, so only split and overlap are converted: base 4,999,900 in
                    // frame 1 gives 14,999,700, and the overlap becomes 300. Otherwise the HSPs
                    // still count from the window and are moved by base first.
                    int32_t split = base, overlap = kOverlap;
                    if (mixed_frame) {
                        split = s_MixedFrameOrigin(subject, r.na_length) + 3 * base;
                        overlap = 3 * kOverlap;
                    } else {
                        Tovin_HSPListAdjustOffsets(list, base);
                    }
                    // An overlap of 0 marks a window that opens a new range, which has no residues
                    // in common with its predecessor.
                    if (Tovin_HSPListsMerge(&list, frame_list, hsp_max, &split, -1,
                                            starts_range ? 0 : overlap, r.gapped, false))
                        status = 1;
                }
            }
            // The merge received the address of the pointer, so what is freed is whatever it left
            // there; the same call covers lists that were empty, failed or interrupted.
            Tovin_HSPListFree(list);
        }
        if (next_range >= ranges.size() && next_starts_range)
            break;
        range = next_range;
        start = next_start;
        starts_range = next_starts_range;
    }
    // Done on failure as well, since the loop leaves through here whatever the status.
    subject->sequence = residues;
    subject->length = length;
    return status;
}

/// The subject's searchable ranges, the whole subject when it has none.
std::vector<SSeqRange> s_Ranges(const TOVIN_SequenceBlk* subject, int32_t length)
{
    // The ranges are copied, because s_SearchFrame redirects seq_ranges of the block while it
    // walks over them.
    std::vector<SSeqRange> out;
    for (int i = 0; i < subject->num_seq_ranges; ++i)
        out.push_back(subject->seq_ranges[i]);
    if (out.empty())
        out.push_back(SSeqRange{0, length});
    return out;
}

/// Ranges of the nucleotide subject in the protein coordinates of one
/// strand (the minus strand runs backwards).
std::vector<SSeqRange> s_ProteinRanges(const std::vector<SSeqRange>& na, int32_t na_length,
                                       bool minus, int32_t protein_length)
{
    std::vector<SSeqRange> out;
    // For 300 bases and the range 30 to 90, the plus strand gives 10 to 30 and the minus strand
    // 100 - 30 = 70 to 100 - 10 = 90.
    const int32_t length = na_length / 3;
    for (const SSeqRange& s : na) {
        SSeqRange p = minus ? SSeqRange{length - s.right / 3, length - s.left / 3}
                            : SSeqRange{s.left / 3, s.right / 3};
        // The division ignores the frame's shift, so a range may reach past the frame's end: 300
        // bases give 100 here, while frame 3 holds only 99 residues. Ranges that become empty are
        // left out.
        p.left = std::max(0, p.left);
        p.right = std::min(protein_length, p.right);
        if (p.left < p.right)
            out.push_back(p);
    }
    // Mirroring turns the order round; reversing gives the window loop ascending ranges again,
    // provided the input was ascending.
    if (minus)
        std::reverse(out.begin(), out.end());
    return out;
}

/// Links the subject's HSPs or gives them e-values, then drops those the
/// preliminary cut does not keep.
int16_t s_SubjectStatistics(const SRoad& r, TovinHSPList* list)
{
    const ETovinProgramType program = r.program;
    const TovinScoreBlk* sbp = r.ga->score_block;
    int16_t status = 0;
    // Linking takes the place of the plain e-value computation. Pattern and mapping programs
    // without linking get neither and go straight to the cut.
    if (r.hit_params->link_hsp_params)
        status = static_cast<int16_t>(TOVIN_LinkHsps(program, list, r.query_info,
                                                     r.search_length, sbp,
                                                     r.hit_params->link_hsp_params, r.gapped));
    else if (!Tovin_ProgramIsPhiTovin(program) && !Tovin_ProgramIsMapping(program))
        status = static_cast<int16_t>(Tovin_HSPListGetEvalues(
            program, r.query_info, r.search_length, list, r.gapped, false, sbp, 0.0, 1.0));
    // The cut works on the results of the step above, so it is left out when that step failed. The
    // list stays with the caller either way.
    if (!status)
        TOVIN_ReapPrelim(list, sbp, r.hit_params);
    return status;
}

/// Frames, windows and statistics of one subject.
int16_t s_SearchSubject(SRoad& r, TOVIN_SequenceBlk* subject, TovinHSPList** result)
{
    *result = nullptr;
    const ETovinProgramType program = r.program;
    const bool translated = Tovin_SubjectIsTranslated(program);
    const std::vector<SSeqRange> na_ranges = s_Ranges(subject, subject->length);
    TovinHSPList* subject_list = nullptr;
    const int32_t hsp_max = TovinHspNumMax(r.gapped, r.hit_params->options);
    int32_t search_length = subject->length;
    int16_t status = 0;

    if (!translated) {
        // s_SearchFrame leaves seq_ranges pointing into its own vector, which is gone on return;
        // the subject's own ranges must therefore be saved here and put back.
        SSeqRange* const saved = subject->seq_ranges;
        const int saved_count = subject->num_seq_ranges;
        subject->seq_frame = r.nucleotide_subject ? 1 : 0;
        status = s_SearchFrame(r, subject, na_ranges, &subject_list);
        subject->seq_ranges = saved;
        subject->num_seq_ranges = saved_count;
    } else {
        uint8_t* buffer = nullptr;
        int* offsets = nullptr;
        uint8_t* mixed = nullptr;
        const bool out_of_frame = r.score_params->options->is_ooframe;
        // The mixed-frame sequence is asked for only in out-of-frame searches; otherwise mixed
        // stays null. Any failure is reported as lack of memory.
        if (TOVIN_GetAllTranslations(subject->sequence, eTovinEncodingVorn4na, subject->length,
                                     subject->gen_code_string, &buffer, &offsets,
                                     out_of_frame ? &mixed : nullptr))
            return kTovinStatusOutOfMemory;
        r.na_length = subject->length;
        // The frames are searched through a copy, so the subject's own sequence, length and ranges
        // stay untouched for later steps.
        TOVIN_SequenceBlk frame_blk = *subject;
        frame_blk.oof_sequence = mixed;
        // The copy only borrows the buffers, which are freed after the loop; the cleared flags
        // keep them from being counted as its own.
        frame_blk.oof_sequence_allocated = false;
        for (int c = 0; c < 6 && !status; ++c) {
            TovinHSPList* frame_list = nullptr;
            // Contexts 0, 1, 2 become frames 1, 2, 3, and contexts 3, 4, 5 become -1, -2, -3.
            frame_blk.seq_frame = static_cast<int16_t>(c < 3 ? c + 1 : 2 - c);
            // Each frame is preceded by one separator byte, which is skipped here and left out of
            // the length. Offsets 0 and 101 mean 100 residues starting at byte 1.
            frame_blk.sequence = buffer + offsets[c] + 1;
            frame_blk.length = offsets[c + 1] - offsets[c] - 1;
            frame_blk.sequence_allocated = false;
            frame_blk.seq_ranges_allocated = false;
            // Overwritten by each frame, so after a full pass the statistics use the length of
            // frame -3, in residues: 99 for 300 bases.
            search_length = frame_blk.length;
            status = s_SearchFrame(r, &frame_blk,
                                   s_ProteinRanges(na_ranges, subject->length, c >= 3,
                                                   frame_blk.length),
                                   &frame_list);
            if (!status && Tovin_HSPListAppend(&frame_list, &subject_list, hsp_max))
                status = 1;
            Tovin_HSPListFree(frame_list);
            if (!status && r.interrupt && r.interrupt(r.progress))
                status = kTovinStatusInterrupted;
        }
        free(buffer);
        free(offsets);
        free(mixed);
    }
    // Translated subjects were already asked about after each frame; this is the matching check
    // for the others.
    if (!status && !translated && r.interrupt && r.interrupt(r.progress))
        status = kTovinStatusInterrupted;
    // Has to be stored before s_SubjectStatistics, which reads it from the road.
    r.search_length = search_length;
    // A subject without HSPs is no failure: the status is 0 and *result stays null, which the
    // subject loop checks for.
    if (status || !subject_list || subject_list->hsp_count == 0) {
        Tovin_HSPListFree(subject_list);
        return status;
    }
    status = s_SubjectStatistics(r, subject_list);
    return TOVIN_HandOutSubjectList(subject_list, status, r.diagnostics, result);
}

/// An ungapped list once more after its HSPs were re-scored on the subject
/// with its ambiguities: statistics, cuts and bit scores.
int16_t s_RescoreUngapped(SRoad& r, const TovinSeqSrc* seq_src, TOVIN_SequenceBlk* subject,
                          TovinHSPList* list)
{
    const TovinScoreBlk* sbp = r.ga->score_block;
    // New scores make the old e-values and links stale, so the statistics are run again, on the
    // search_length that s_SearchSubject left for this subject. Coverage is judged after that, and
    // bit scores are computed only for HSPs that are left.
    int16_t status = static_cast<int16_t>(Tovin_HSPListReevaluateUngapped(
        r.program, list, r.query, subject, r.word_params, r.hit_params, r.query_info, sbp,
        r.score_params, seq_src, subject->gen_code_string));
    if (!status)
        status = s_SubjectStatistics(r, list);
    if (!status) {
        Tovin_HSPListReapByQueryCoverage(list, r.hit_params->options, r.query_info, r.program);
        Tovin_HSPListGetBitScores(list, false, sbp);
    }
    return status;
}

}  // namespace

void Tovin_HSPListShiftPackedStart(TovinHSPList* list, bool translated, int32_t subject_length,
                                   int32_t b)
{
    // With b of 0 the data already starts on the first base and nothing moves. For translated
    // subjects b must not exceed 3, the number of rows in the frame table below.
    if (!list || b <= 0)
        return;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* h = list->hsps[i];
        if (!h)
            continue;
        if (!translated) {
            // An HSP that starts beyond the b leading bases simply slides. One that starts within
            // them loses its front on both sequences: with b = 2, subject 0 to 20 and query offset
            // 5, c is 2, the subject becomes 0 to 18 and the query starts at 7, so both lengths
            // still agree.
            if (h->subject.offset > b) {
                h->subject.offset -= b;
                h->subject.gapped_start -= b;
                h->subject.end -= b;
            } else {
                const int32_t c = b - h->subject.offset;
                h->query.offset += c;
                h->subject.offset = 0;
                h->subject.gapped_start = std::max(0, h->subject.gapped_start - b);
                // The gapped start must not lie in front of the new query offset, so it follows by
                // the same amount when the trimming has passed it.
                if (h->query.gapped_start < h->query.offset)
                    h->query.gapped_start += c;
                h->subject.end -= b;
            }
            continue;
        }
        const int16_t frame = h->subject.frame;
        // Minus frames count from the far end of the subject, so dropping leading bases changes
        // neither frame nor offset; only the end can be affected. For frame -1, end 100 gives 302;
        // with a subject_length of 302 and b = 1 that exceeds 301, and one residue is taken off
        // both ends.
        if (frame < 0) {
            if (3 * h->subject.end - frame + 1 > subject_length - b) {
                --h->query.end;
                --h->subject.end;
            }
            continue;
        }
        // Row b - 1, column frame - 1. Frame f starts at base f - 1, so after the shift it starts
        // at f - 1 - b, plus 3 when that is negative. Frame 1 with b = 1 gives -1, then 2, which
        // is frame 3.
        static const int16_t kRenumber[3][3] = {{3, 1, 2}, {2, 3, 1}, {1, 2, 3}};
        h->subject.frame = kRenumber[b - 1][frame - 1];
        // True exactly where that start went negative and 3 was added: the first codon is then
        // lost and residue numbers fall by one. Frame 3 with b = 2 starts at 0, becomes frame 1
        // and keeps its numbers.
        const bool moves = b == 3 || frame == 1 || (b == 2 && frame == 2);
        if (!moves)
            continue;
        // An HSP at residue 0 loses that residue, so the query start moves up instead of the
        // subject start going below zero. Subject 0 to 50 becomes 0 to 49 with the query one
        // further on; 10 to 50 becomes 9 to 49 with the query unchanged.
        if (h->subject.offset == 0)
            ++h->query.offset;
        else
            --h->subject.offset;
        --h->subject.end;
        --h->subject.gapped_start;
    }
}

int16_t TOVIN_OrdinaryRoadEngine(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                 const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                                 TovinGapAlignStruct* ga, TovinScoringParameters* score_params,
                                 LookupTableWrap* wrap, TovinInitialWordParameters* word_params,
                                 TovinExtensionParameters* ext_params,
                                 TovinHitSavingParameters* hit_params,
                                 TovinEffectiveLengthsParameters* eff_len_params,
                                 const TovinDatabaseOptions* db_options,
                                 TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics,
                                 TInterruptFnPtr interrupt, STovinProgress* progress)
{
    SRoad r{};
    r.program = program;
    r.query = query;
    r.query_info = query_info;
    r.wrap = wrap;
    r.ga = ga;
    r.score_params = score_params;
    r.word_params = word_params;
    r.ext_params = ext_params;
    r.hit_params = hit_params;
    r.diagnostics = diagnostics;
    r.interrupt = interrupt;
    r.progress = progress;
    r.gapped = score_params->options && score_params->options->gapped_calculation;
    s_ChoosePlugins(wrap, ext_params, &r.aux);
    r.nucleotide_subject = Tovin_SubjectIsNucleotide(program) && !Tovin_SubjectIsTranslated(program);
    const bool translated = Tovin_SubjectIsTranslated(program);
    const int32_t min_length = s_MinSubjectLength(program, wrap);
    // A subject without a code of its own is read with the database's.
    const uint8_t* gen_code =
        translated ? Tovin_GenCodeOrStandard(db_options ? db_options->genetic_code : 1) : nullptr;
    // Untranslated nucleotide subjects are fetched with the protein encoding too; s_SearchFrame
    // then reads their data as packed bases.
    const int encoding = translated ? eTovinEncodingVorn4na : eTovinEncodingProtein;

    int16_t status = r.aux.Init(query->length, word_params, wrap);
    const int32_t num_seqs = TovinSeqSrcGetNumSeqs(seq_src);
    // The iterator's argument is a hundredth of the number of sequences, 25 for 2,500, and never
    // less than 1.
    TovinSeqSrcIterator* itr = TovinSeqSrcIteratorNewEx(num_seqs < 100 ? 1 : num_seqs / 100);
    if (!status && !itr)
        status = kTovinStatusOutOfMemory;
    // A total length of 0 means there is no database size to base the statistics on, so the
    // parameters are worked out anew from each subject's length.
    const bool per_subject_stats = TovinSeqSrcGetTotLen(seq_src) == 0;
    const bool link_cutoffs = hit_params->link_hsp_params && !r.gapped
        && !Tovin_ProgramIsNucleotide(program);
    // The update for single subjects needs a writable query info. It is the same object that
    // r.query_info points to, so the search sees the new values.
    TovinQueryInfo* info = const_cast<TovinQueryInfo*>(query_info);
    int volume = 0;  // the index's volume of the last subject

    {  // the last subject goes back before the index hears of the end
        CRoadSubject fetched(seq_src, encoding);
        while (!status && TOVIN_NextSubject(seq_src, itr, wrap, &volume, &fetched, &status)) {
            TOVIN_SequenceBlk* subject = fetched.Block();
            TovinHSPList* list = nullptr;
            if (subject->length >= min_length) {
                const int32_t length = translated ? subject->length / 3 : subject->length;
                // The parameters are updated before the linking cutoffs, which take the same word
                // and hit parameters and must not be overwritten by the update. The cutoffs get
                // the length in residues, a third of the bases for a translated subject.
                if (per_subject_stats)
                    status = TOVIN_OneSubjectUpdateParameters(program, subject->length,
                                                              score_params->options, info,
                                                              ga->score_block, hit_params,
                                                              word_params, eff_len_params);
                if (!status && link_cutoffs)
                    CalculateLinkHSPCutoffs(program, query_info, ga->score_block,
                                            hit_params->link_hsp_params, word_params,
                                            TovinSeqSrcGetTotLen(seq_src), length);
                if (translated && !subject->gen_code_string)
                    subject->gen_code_string = gen_code;
                if (!status)
                    status = s_SearchSubject(r, subject, &list);
            }
            if (!status && list && !r.gapped) {
                // The shift must come before the re-scoring, which reads the subject at the HSPs'
                // positions.
                Tovin_HSPListShiftPackedStart(list, translated, subject->length,
                                              subject->bases_offset);
                status = s_RescoreUngapped(r, seq_src, subject, list);
            }
            if (!status && list && list->hsp_count > 0) {
                // The bars are raised after each written list, so the following subjects are
                // already held to them.
                status = static_cast<int16_t>(TovinHSPStreamWrite(hsp_stream, &list));
                TOVIN_RaiseLowScores(hsp_stream, hit_params, query_info->query_count);
            }
            // Frees what the stream did not take, and also lists left over from a failed step or
            // emptied by the cuts.
            Tovin_HSPListFree(list);
            if (!status && interrupt && interrupt(progress))
                status = kTovinStatusInterrupted;
        }
    }
    // Told the volume that TOVIN_NextSubject last recorded. The call is made on errors and
    // interrupts too.
    if (wrap->index_search_end)
        wrap->index_search_end(volume);
    TovinSeqSrcIteratorFree(itr);
    return status;
}

}  // namespace vorn
