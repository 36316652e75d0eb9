/*
 * Creates, copies, measures, trims and shifts single HSPs, the aligned query and subject segments
 * with an optional edit script, and derives limits on how many of them are kept. Offsets are
 * zero-based and half-open, relative to the sequence pointers passed in; runs of an edit script
 * are walked from the segment start to find which letters pair up. An HSP owns its edit script,
 * pattern reference and mapping data, so cloning copies them deeply and freeing releases them
 * together. Identity counts are stored in the HSP before the percentage test reads them. The
 * Boolean functions return true when an HSP fails and should be dropped.
 */
#include <algo/tovin/core/tovin_hits.hpp>
#include "tovin_hits_private.hpp"
#include <algo/tovin/core/tovin_jumper.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vorn {

// Memory comes back zeroed, so the owned pointers start out null and Tovin_HSPFree can be called
// on an HSP that is only partly filled in.
TovinHSP* Tovin_HSPNew(void)
{
    return static_cast<TovinHSP*>(calloc(1, sizeof(TovinHSP)));
}

// On success the edit script moves into the new HSP and the caller's pointer is cleared, so only
// one owner remains. If allocation fails, *edit_block is left as it was and still belongs to the
// caller.
int16_t Tovin_HSPInit(int32_t query_start, int32_t query_end, int32_t subject_start,
                      int32_t subject_end, int32_t query_gapped_start,
                      int32_t subject_gapped_start, int32_t query_context, int16_t query_frame,
                      int16_t subject_frame, int32_t score, GapEditScript** edit_block,
                      TovinHSP** ret_hsp)
{
    if (!ret_hsp)
        return -1;
    TovinHSP* hsp = Tovin_HSPNew();
    *ret_hsp = hsp;
    if (!hsp)
        return kTovinStatusOutOfMemory;
    hsp->query.offset = query_start;
    hsp->query.end = query_end;
    hsp->query.gapped_start = query_gapped_start;
    hsp->query.frame = query_frame;
    hsp->subject.offset = subject_start;
    hsp->subject.end = subject_end;
    hsp->subject.gapped_start = subject_gapped_start;
    hsp->subject.frame = subject_frame;
    hsp->context = query_context;
    hsp->score = score;
    hsp->num = 1;
    if (edit_block && *edit_block) {
        hsp->edit_script = *edit_block;
        *edit_block = nullptr;
    }
    return 0;
}

TovinHSPMappingInfo* TovinHSPMappingInfoNew(void)
{
    return static_cast<TovinHSPMappingInfo*>(calloc(1, sizeof(TovinHSPMappingInfo)));
}

// Returns null so that a caller can free and report failure in one statement, as
// s_MappingInfoClone does.
TovinHSPMappingInfo* TovinHSPMappingInfoFree(TovinHSPMappingInfo* info)
{
    if (info) {
        JumperEditsBlockFree(info->edits);
        SequenceOverhangsFree(info->subject_overhangs);
        free(info);
    }
    return nullptr;
}

TovinHSP* Tovin_HSPFree(TovinHSP* hsp)
{
    if (hsp) {
        GapEditScriptDelete(hsp->edit_script);
        free(hsp->pattern_ref);
        TovinHSPMappingInfoFree(hsp->mapping_info);
        free(hsp);
    }
    return nullptr;
}

// An absent or empty source counts as success with *to left null; false means only that the copy
// could not be allocated.
static bool s_DupBytes(uint8_t** to, const uint8_t* from, int32_t length)
{
    *to = nullptr;
    if (!from || length <= 0)
        return true;
    *to = static_cast<uint8_t*>(TovinMemDup(from, length));
    return *to != nullptr;
}

// Makes a deep copy, or returns null after releasing whatever had already been copied.
static TovinHSPMappingInfo* s_MappingInfoClone(const TovinHSPMappingInfo* from)
{
    TovinHSPMappingInfo* info = TovinHSPMappingInfoNew();
    if (!info)
        return nullptr;
    info->left_edge = from->left_edge;
    info->right_edge = from->right_edge;
    if (from->edits && !(info->edits = JumperEditsBlockDup(from->edits)))
        return TovinHSPMappingInfoFree(info);
    if (const SequenceOverhangs* o = from->subject_overhangs) {
        SequenceOverhangs* c = static_cast<SequenceOverhangs*>(calloc(1, sizeof *c));
        // Attached before its buffers are filled, so that a failure in either copy below lets
        // TovinHSPMappingInfoFree release the half-built overhangs too.
        info->subject_overhangs = c;
        if (!c || !s_DupBytes(&c->left, o->left, o->left_len)
            || !s_DupBytes(&c->right, o->right, o->right_len))
            return TovinHSPMappingInfoFree(info);
        c->left_len = o->left_len;
        c->right_len = o->right_len;
    }
    return info;
}

// Returns an independent deep copy; null comes back for a null input and for a failed allocation
// alike.
TovinHSP* Tovin_HSPClone(const TovinHSP* hsp)
{
    if (!hsp)
        return nullptr;
    TovinHSP* c = Tovin_HSPNew();
    if (!c)
        return nullptr;
    *c = *hsp;
    // After the struct assignment these three pointers still refer to the source's data. They must
    // be cleared before the first step that can fail, or Tovin_HSPFree(c) would release memory
    // owned by the source.
    c->edit_script = nullptr;
    c->pattern_ref = nullptr;
    c->mapping_info = nullptr;
    if (hsp->edit_script && !(c->edit_script = GapEditScriptDup(hsp->edit_script)))
        return Tovin_HSPFree(c);
    if (hsp->pattern_ref
        && !(c->pattern_ref = static_cast<SPHIOccurrenceRef*>(
                 TovinMemDup(hsp->pattern_ref, sizeof(SPHIOccurrenceRef)))))
        return Tovin_HSPFree(c);
    if (hsp->mapping_info && !(c->mapping_info = s_MappingInfoClone(hsp->mapping_info)))
        return Tovin_HSPFree(c);
    return c;
}

// Missing options, or a limit of zero or less, mean no limit, expressed as INT32_MAX.
int32_t TovinHspNumMax(Boolean /*gapped*/, const TovinHitSavingOptions* options)
{
    return options && options->hsp_num_max > 0 ? options->hsp_num_max : INT32_MAX;
}

// Widens the final size so that subjects whose rank changes later are still present. With
// composition-based statistics 500 becomes 1050; gapped, 500 becomes 550, while 10 becomes only 20
// because doubling is the smaller choice. Ungapped sizes pass unchanged. The result is never below
// 10, so an ungapped 3 gives 10.
int32_t s_PrelimHitlistSize(int32_t size, bool comp_based_stats, bool gapped)
{
    // In 64 bits: a size near the 32-bit limit stays at the limit.
    int64_t prelim = size;
    if (comp_based_stats)
        prelim = 2 * prelim + 50;
    else if (gapped)
        prelim = std::min(prelim + 50, 2 * prelim);
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(prelim, 10), INT32_MAX));
}

// Returns 1 for a missing argument and 2 for a failed allocation. Whenever retval itself is given,
// *retval is null on failure.
int16_t STovinHitsParametersNew(const TovinHitSavingOptions* hit_options,
                                const TovinExtensionOptions* ext_options,
                                const TovinScoringOptions* scoring_options,
                                STovinHitsParameters** retval)
{
    if (!retval)
        return 1;
    *retval = nullptr;
    if (!hit_options || !ext_options || !scoring_options)
        return 1;
    STovinHitsParameters* p = static_cast<STovinHitsParameters*>(calloc(1, sizeof *p));
    if (!p)
        return 2;
    p->prelim_hitlist_size = s_PrelimHitlistSize(hit_options->hitlist_size,
                                                 ext_options->composition_based_stats != 0,
                                                 scoring_options->gapped_calculation);
    p->hsp_num_max = TovinHspNumMax(scoring_options->gapped_calculation, hit_options);
    *retval = p;
    return 0;
}

STovinHitsParameters* STovinHitsParametersDup(const STovinHitsParameters* params)
{
    return params ? static_cast<STovinHitsParameters*>(TovinMemDup(params, sizeof *params))
                  : nullptr;
}

STovinHitsParameters* STovinHitsParametersFree(STovinHitsParameters* params)
{
    free(params);
    return nullptr;
}

// Counts pattern occurrences that are far enough apart to be treated as separate. One is counted
// when twice its distance from the last counted one exceeds the length adjustment of context 0.
// With an adjustment of 10 and offsets 0, 4, 6 and 12, offset 4 is skipped (8 is not above 10),
// then 6 and 12 are counted (12 each time), giving 3. The loop relies on offsets in ascending
// order.
int32_t PhiTovinGetEffectiveNumberOfPatterns(const TovinQueryInfo* query_info)
{
    const SPHIQueryInfo* hits = query_info ? query_info->pattern_hits : nullptr;
    if (!hits)
        return 0;
    if (hits->num_occurrences < 2)
        return hits->num_occurrences;
    const int32_t min_length = query_info->context_array[0].length_adjustment;
    int32_t count = 1;
    int32_t last = hits->occurrences[0].offset;
    for (int i = 1; i < hits->num_occurrences; ++i) {
        if (2 * (hits->occurrences[i].offset - last) > min_length) {
            ++count;
            // The reference moves only when an occurrence is counted, so a chain of closely spaced
            // ones is measured from its first member and not from its neighbour.
            last = hits->occurrences[i].offset;
        }
    }
    return count;
}

// ----- identities ----------------------------------------------------------

static bool s_OutOfFrameProteinIsQuery(ETovinProgramType program)
{
    return program == eProgTtovinn || program == eProgRpsTtovinn;
}

// Walks the script with a protein index that moves one residue at a time and a second index that
// moves in nucleotide units, three per residue. The side called n holds a translated letter at
// each nucleotide position, which is why letters can be compared directly after a frame shift.
// Without a script the pairing is unknown and -1 is returned.
static int32_t s_CountOutOfFrame(const uint8_t* query, const uint8_t* subject,
                                 const TovinHSP* hsp, ETovinProgramType program,
                                 int32_t* ident, int32_t* length)
{
    const bool prot_query = s_OutOfFrameProteinIsQuery(program);
    const uint8_t* p = prot_query ? query + hsp->query.offset : subject + hsp->subject.offset;
    const uint8_t* n = prot_query ? subject + hsp->subject.offset : query + hsp->query.offset;
    const GapEditScript* es = hsp->edit_script;
    if (!es)
        return -1;
    int64_t pi = 0, ni = 0;
    for (int32_t i = 0; i < es->run_count; ++i) {
        const int32_t count = es->lengths[i];
        switch (es->kinds[i]) {
        case eGapOpAligned:
            for (int32_t k = 0; k < count; ++k, ++pi, ni += 3)
                *ident += p[pi] == n[ni];
            *length += count;
            break;
        case eGapOpGapInQuery:  // protein only
            pi += count;
            *length += count;
            break;
        case eGapOpGapInSubject:  // nucleotide, one codon at a time
            ni += 3 * static_cast<int64_t>(count);
            *length += count;
            break;
        case eGapOpShiftMinus2:
        case eGapOpShiftMinus1:
        case eGapOpShiftPlus1:
        case eGapOpShiftPlus2:
            // The step is taken from the enumerator's numeric value, kind minus 3, so the enum's
            // numbering is part of this calculation; a value of 4 moves one nucleotide forward.
            // Frame shifts add nothing to the alignment length.
            ni += (static_cast<int64_t>(es->kinds[i]) - 3) * count;
            break;
        default:
            pi += count;
            ni += 3 * static_cast<int64_t>(count);
            break;
        }
    }
    return 0;
}

/// Identities and (with a protein score block) positives of an in-frame HSP.
static int32_t s_CountInFrame(const uint8_t* query, const uint8_t* subject, const TovinHSP* hsp,
                              const TovinScoreBlk* sbp, int32_t* ident, int32_t* positives,
                              int32_t* length)
{
    const uint8_t* q = query + hsp->query.offset;
    const uint8_t* s = subject + hsp->subject.offset;
    int32_t* const* matrix = sbp && sbp->protein_alphabet && sbp->score_matrix
        ? sbp->score_matrix->scores : nullptr;
    // Counts identical pairs and non-identical pairs with a positive matrix score separately, so
    // no pair lands in both; the caller adds the two to get the stored positives.
    auto compare = [&](int64_t qi, int64_t si, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            const uint8_t a = q[qi + k], b = s[si + k];
            if (a == b)
                ++*ident;
            else if (matrix && matrix[a][b] > 0)
                ++*positives;
        }
    };
    const GapEditScript* es = hsp->edit_script;
    if (!es) {
        const int32_t q_len = hsp->query.end - hsp->query.offset;
        // Without a script the letters pair one to one, which is only possible when both spans
        // have the same length.
        if (q_len != hsp->subject.end - hsp->subject.offset)
            return -1;
        compare(0, 0, q_len);
        *length = q_len;
        return 0;
    }
    int64_t qi = 0, si = 0;
    for (int32_t i = 0; i < es->run_count; ++i) {
        const int32_t count = es->lengths[i];
        if (es->kinds[i] == eGapOpAligned) {
            compare(qi, si, count);
            qi += count;
            si += count;
        } else if (es->kinds[i] == eGapOpGapInQuery) {
            si += count;
        } else if (es->kinds[i] == eGapOpGapInSubject) {
            qi += count;
        } else {
            // Other operations consume both sequences and add to the length, but their letters are
            // not compared.
            qi += count;
            si += count;
        }
        *length += count;
    }
    return 0;
}

// Counts into local variables first and writes to the HSP only once the walk succeeded, so a
// failure leaves its earlier counts in place. The positives are replaced only when a protein score
// block is given, and they include the identities.
int32_t Tovin_HSPGetNumIdentitiesAndPositives(const uint8_t* query, const uint8_t* subject,
                                              TovinHSP* hsp,
                                              const TovinScoringOptions* score_options,
                                              int32_t* align_length_ptr,
                                              const TovinScoreBlk* sbp)
{
    if (!query || !subject || !hsp)
        return -1;
    int32_t ident = 0, positives = 0, length = 0, status;
    if (score_options && score_options->is_ooframe)
        status = s_CountOutOfFrame(query, subject, hsp, score_options->program_number, &ident,
                                   &length);
    else
        status = s_CountInFrame(query, subject, hsp, sbp, &ident, &positives, &length);
    if (status)
        return status;
    hsp->num_ident = ident;
    if (sbp && sbp->protein_alphabet)
        hsp->num_positives = ident + positives;
    if (align_length_ptr)
        *align_length_ptr = length;
    return 0;
}

int32_t Tovin_HSPGetNumIdentities(const uint8_t* query, const uint8_t* subject, TovinHSP* hsp,
                                  const TovinScoringOptions* score_options,
                                  int32_t* align_length_ptr)
{
    // With a null score block, num_positives in the HSP keeps its previous value.
    return Tovin_HSPGetNumIdentitiesAndPositives(query, subject, hsp, score_options,
                                                 align_length_ptr, nullptr);
}

// Compares by cross-multiplying, which avoids dividing by a zero length. At 90 percent over 50
// columns, 44 identities fail (4500 > 4400) and 45 pass, since equality is accepted. The HSP's
// num_ident must already belong to the same alignment as align_length.
Boolean Tovin_HSPTest(const TovinHSP* hsp, const TovinHitSavingOptions* hit_options,
                      int32_t align_length)
{
    return static_cast<double>(align_length) * hit_options->percent_identity
               > static_cast<double>(hsp->num_ident) * 100.0
        || align_length < hit_options->min_hit_length;
}

// Recounts the identities as a side effect: num_ident in the HSP is overwritten before the test
// reads it.
Boolean Tovin_HSPTestIdentityAndLength(ETovinProgramType /*program*/, TovinHSP* hsp,
                                       const uint8_t* query, const uint8_t* subject,
                                       const TovinScoringOptions* score_options,
                                       const TovinHitSavingOptions* hit_options)
{
    int32_t length = 0;
    Tovin_HSPGetNumIdentities(query, subject, hsp, score_options, &length);
    return Tovin_HSPTest(hsp, hit_options, length);
}

// Gives the percentage of the query spanned by the HSP, or 0 for an empty query. Values under 99
// are raised by half a point: 50 of 200 letters gives 25.5. At 99 and above nothing is added, so a
// nearly complete match is not lifted to 100.
double Tovin_HSPGetQueryCoverage(const TovinHSP* hsp, int32_t query_length)
{
    if (query_length <= 0)
        return 0.0;
    double pct = 100.0 * (hsp->query.end - hsp->query.offset) / query_length;
    if (pct < 99)
        pct += 0.5;
    return pct;
}

// The minimum is compared with the raised percentage, so a true coverage of 25 still passes a
// minimum of 25.5.
Boolean Tovin_HSPQueryCoverageTest(const TovinHSP* hsp, double min_query_coverage_pct,
                                   int32_t query_length)
{
    return min_query_coverage_pct > Tovin_HSPGetQueryCoverage(hsp, query_length);
}

// Without a script the longer span serves as the length and no gaps are reported. With one,
// residues opposite a gap in the subject already lie in the query span, so only gaps in the query
// lengthen it. A query span of 100 with a 3-letter gap in the query and a 2-letter gap in the
// subject gives length 103, 5 gap letters and 2 openings.
void Tovin_HSPCalcLengthAndGaps(const TovinHSP* hsp, int32_t* length_out, int32_t* gaps_out,
                                int32_t* gap_opens_out)
{
    const int32_t q_span = hsp->query.end - hsp->query.offset;
    const int32_t s_span = hsp->subject.end - hsp->subject.offset;
    int32_t length = std::max(q_span, s_span), gaps = 0, opens = 0;
    if (const GapEditScript* es = hsp->edit_script) {
        length = q_span;
        for (int32_t i = 0; i < es->run_count; ++i) {
            if (es->kinds[i] == eGapOpGapInQuery) {
                length += es->lengths[i];
                gaps += es->lengths[i];
                ++opens;
            } else if (es->kinds[i] == eGapOpGapInSubject) {
                gaps += es->lengths[i];
                ++opens;
            }
        }
    }
    *length_out = length;
    *gaps_out = gaps;
    *gap_opens_out = opens;
}

// Converts a segment to coordinates on its untranslated sequence. Frame 0 counts from 1; the
// translated cases count from 0 with both ends included. Codons 0 to 10 in frame 1 give 0 to 29;
// in frame -1 of a 100-letter sequence they give 99 down to 70, so start exceeds end on the minus
// strand.
static void s_TranslatedRange(const TovinHSPSegment& seg, int32_t length, int32_t* start,
                              int32_t* end)
{
    const int32_t f = seg.frame, o = seg.offset, e = seg.end;
    if (f == 0) {
        *start = o + 1;
        *end = e;
    } else if (f > 0) {
        *start = 3 * o + f - 1;
        *end = 3 * e + f - 2;
    } else {
        *start = length + f - 3 * o;
        *end = length + f - 3 * e + 1;
    }
}

// An HSP without an edit script gets its plain offsets, counted from 1, whatever its frames. For
// nucleotide searches with differing frames the query range is mirrored onto the other strand and
// the subject range is given in descending order: query 10 to 30 of 100 becomes 71 to 90.
void Tovin_HSPGetAdjustedOffsets(ETovinProgramType program, const TovinHSP* hsp,
                                 int32_t query_length, int32_t subject_length,
                                 int32_t* q_start, int32_t* q_end, int32_t* s_start,
                                 int32_t* s_end)
{
    if (!hsp->edit_script) {
        *q_start = hsp->query.offset + 1;
        *q_end = hsp->query.end;
        *s_start = hsp->subject.offset + 1;
        *s_end = hsp->subject.end;
        return;
    }
    if (Tovin_QueryIsTranslated(program) || Tovin_SubjectIsTranslated(program)) {
        s_TranslatedRange(hsp->query, query_length, q_start, q_end);
        s_TranslatedRange(hsp->subject, subject_length, s_start, s_end);
    } else if (hsp->query.frame == hsp->subject.frame) {
        *q_start = hsp->query.offset + 1;
        *q_end = hsp->query.end;
        *s_start = hsp->subject.offset + 1;
        *s_end = hsp->subject.end;
    } else {
        *q_start = query_length - hsp->query.end + 1;
        *q_end = query_length - hsp->query.offset;
        *s_start = hsp->subject.end;
        *s_end = hsp->subject.offset + 1;
    }
}

// Rescores an ungapped HSP letter by letter and trims it to its best-scoring stretch. With scores
// 1, 1, -3, 1, 1, 1 and a cutoff of 3, the sum falls below zero at the third letter, the earlier
// best of 2 is discarded, and the last three letters win with 3, so a query offset of 10 becomes
// 13 and the end 16. On failure the score is still updated but the offsets are not.
Boolean Tovin_HSPReevaluateWithAmbiguitiesUngapped(TovinHSP* hsp, const uint8_t* query_start,
                                                   const uint8_t* subject_start,
                                                   const TovinInitialWordParameters* word_params,
                                                   const TovinScoreBlk* sbp, Boolean translated)
{
    int32_t* const* matrix = sbp->score_matrix->scores;
    // For nucleotides only the low four bits of a query byte select the matrix row; translated
    // searches use the whole byte.
    const uint8_t mask = translated ? 0xFF : 0x0F;
    const int32_t cutoff = word_params->cutoffs[hsp->context].cutoff_score;
    const uint8_t* q = query_start + hsp->query.offset;
    const uint8_t* s = subject_start + hsp->subject.offset;
    const int32_t length = hsp->query.end - hsp->query.offset;
    int32_t sum = 0, best = 0, start = 0, best_start = 0, best_end = 0;
    for (int32_t i = 0; i < length; ++i) {
        sum += matrix[q[i] & mask][s[i]];
        if (sum < 0) {
            sum = 0;
            start = i + 1;
            // A stretch that already reached the cutoff is kept across the reset and gives way
            // only to a strictly higher one. A weaker stretch is forgotten.
            if (best < cutoff) {
                best = 0;
                best_start = best_end = start;
            }
        } else if (sum > best) {
            best = sum;
            best_end = i + 1;
            best_start = start;
        }
    }
    hsp->score = best;
    if (best < cutoff)
        return true;
    const int32_t q0 = hsp->query.offset, s0 = hsp->subject.offset;
    hsp->query.offset = q0 + best_start;
    hsp->query.end = q0 + best_end;
    hsp->subject.offset = s0 + best_start;
    hsp->subject.end = s0 + best_end;
    return false;
}

/// A point of an edit script: operation index, residues consumed within it,
/// and the query and subject positions reached (relative to the HSP start).
struct SScriptPoint {
    int32_t op = 0, in_op = 0, q = 0, s = 0;
};

// Rescores a gapped HSP along its existing script, keeps the best-scoring stretch, grows it over
// exact matches at both ends, and cuts the script to fit. The alignment path itself is not
// recomputed. True means the HSP has no script, no usable stretch, or a final score below the
// cutoff; in those cases its offsets and script are unchanged, though the score may have been
// rewritten.
Boolean Tovin_HSPReevaluateWithAmbiguitiesGapped(TovinHSP* hsp, const uint8_t* query_start,
                                                 int32_t query_length,
                                                 const uint8_t* subject_start,
                                                 int32_t subject_length,
                                                 const TovinHitSavingParameters* hit_params,
                                                 const TovinScoringParameters* score_params,
                                                 const TovinScoreBlk* sbp)
{
    GapEditScript* es = hsp->edit_script;
    if (!es)
        return true;
    int32_t gap_open = score_params->gap_open, gap_extend = score_params->gap_extend, factor = 1;
    if (gap_open == 0 && gap_extend == 0) {  // non-affine: scaled to stay integral
        // The cost per gap letter is half of reward minus twice the penalty, which is fractional
        // for an odd reward. Reward 1 and penalty -2 give 2.5, so the scores are doubled and the
        // cost becomes 5; the best sum is divided by the factor again after the walk.
        factor = score_params->reward % 2 == 1 ? 2 : 1;
        gap_extend = ((score_params->reward - 2 * score_params->penalty) * factor) / 2;
    }
    const int32_t cutoff = hit_params->cutoffs[hsp->context].cutoff_score;
    int32_t* const* matrix = sbp->score_matrix->scores;
    const uint8_t* q = query_start + hsp->query.offset;
    const uint8_t* s = subject_start + hsp->subject.offset;

    int64_t sum = 0, best = 0;
    SScriptPoint at, start, best_start, best_end;
    bool have_best = false;
    // Begins a new candidate stretch at p, just past the operation or letter that took the sum
    // below zero.
    auto restart = [&](const SScriptPoint& p) {
        sum = 0;
        start = p;
        if (best < cutoff) {
            best = 0;
            have_best = false;
        }
    };
    for (int32_t i = 0; i < es->run_count; ++i) {
        const int32_t len = es->lengths[i];
        at.op = i;
        if (es->kinds[i] == eGapOpAligned) {
            for (int32_t k = 0; k < len; ++k) {
                sum += factor * matrix[q[at.q] & 0x0F][s[at.s]];
                ++at.q;
                ++at.s;
                at.in_op = k + 1;
                if (sum < 0) {
                    restart(at);
                } else if (sum > best) {
                    // The best end is recorded only inside aligned runs, so a kept stretch never
                    // finishes with a gap.
                    best = sum;
                    best_start = start;
                    best_end = at;
                    have_best = true;
                }
            }
        } else {
            // A gap is charged as a whole: opening once plus extension per letter. Opening 5,
            // extension 2 and length 3 cost 11.
            sum -= gap_open + static_cast<int64_t>(gap_extend) * len;
            (es->kinds[i] == eGapOpGapInQuery ? at.s : at.q) += len;
            at.in_op = len;
            if (sum < 0)
                restart(at);
        }
    }
    int32_t score = static_cast<int32_t>(best / factor);
    if (!have_best) {
        hsp->score = score;
        return true;
    }
    // A start at the end of an operation is the start of the next one.
    if (best_start.in_op == es->lengths[best_start.op]) {
        // A following operation exists, because a best end is recorded only after another aligned
        // letter has been read beyond this start.
        ++best_start.op;
        best_start.in_op = 0;
    }
    const int32_t reward = score_params->reward;
    int32_t grow_left = 0, grow_right = 0;
    // Grows left over identical letters with codes below 4, adding one reward per match. Bytes are
    // compared unmasked here, so a query letter with higher bits set stops the growth even though
    // scoring masked those bits off.
    for (;;) {
        const int64_t qp = hsp->query.offset + best_start.q - grow_left - 1;
        const int64_t sp = hsp->subject.offset + best_start.s - grow_left - 1;
        if (qp < 0 || sp < 0 || query_start[qp] != subject_start[sp] || query_start[qp] >= 4)
            break;
        ++grow_left;
        score += reward;
    }
    // The same growth to the right, bounded by the sequence lengths because it may pass the HSP's
    // former end.
    for (;;) {
        const int64_t qp = hsp->query.offset + best_end.q + grow_right;
        const int64_t sp = hsp->subject.offset + best_end.s + grow_right;
        if (qp >= query_length || sp >= subject_length || query_start[qp] != subject_start[sp]
            || query_start[qp] >= 4)
            break;
        ++grow_right;
        score += reward;
    }
    hsp->score = score;
    if (score < cutoff)
        return true;
    // The old offsets are saved first because the best points are relative to them. This update
    // must also come after both growth loops, which still read the old offsets.
    const int32_t q0 = hsp->query.offset, s0 = hsp->subject.offset;
    hsp->query.offset = q0 + best_start.q - grow_left;
    hsp->subject.offset = s0 + best_start.s - grow_left;
    hsp->query.end = q0 + best_end.q + grow_right;
    hsp->subject.end = s0 + best_end.s + grow_right;
    // Cut the script to the segment's operations.
    const int32_t first = best_start.op, last = best_end.op;
    const int32_t n = last - first + 1;
    // in_op counts from the start of its operation, so a stretch within one run must subtract
    // where it began. Runs of 10, 2 and 20, cut from 4 letters into the first to 15 letters into
    // the third, become 6, 2 and 15. Cut from 4 to 15 within a single run, the length is 11.
    int32_t last_len = best_end.in_op - (first == last ? best_start.in_op : 0);
    int32_t first_len = first == last ? last_len : es->lengths[first] - best_start.in_op;
    // Source and destination overlap within the same arrays, so memmove is needed. The script is
    // shortened in place without reallocating.
    memmove(es->kinds, es->kinds + first, n * sizeof(EGapOpType));
    memmove(es->lengths, es->lengths + first, n * sizeof(int32_t));
    es->run_count = n;
    es->lengths[0] = first_len;
    es->lengths[n - 1] = (n == 1 ? first_len : last_len);
    // The grown matches are added to the outer runs; when only one run is left, both additions go
    // to that same entry.
    es->lengths[0] += grow_left;
    es->lengths[n - 1] += grow_right;
    return false;
}

// Moves the subject side back to full-sequence coordinates, undoing the shift that
// Tovin_HSPGetPartialSubjectTranslation reports. Zero or negative shifts change nothing, and the
// query side is untouched.
void Tovin_HSPAdjustSubjectOffset(TovinHSP* hsp, int32_t start_shift)
{
    if (start_shift <= 0)
        return;
    hsp->subject.offset += start_shift;
    hsp->subject.end += start_shift;
    hsp->subject.gapped_start += start_shift;
}

}  // namespace vorn

namespace vorn {

// Returns the subject's translation in the HSP's frame, translating on demand and caching one
// buffer per frame in target. In partial mode only a window around the HSP is translated, and it
// is replaced when a later HSP reaches outside it. The buffer stays owned by target, and a later
// call for the same frame may move or overwrite it. Null means missing input, an unsupported frame
// or a failed allocation.
const uint8_t* Tovin_HSPGetTargetTranslation(TovinTargetTranslation* target,
                                             const TovinHSP* hsp, int32_t* translated_length)
{
    if (!target || !hsp || !target->translations || !target->frame_ranges
        || !target->subject_blk || !target->subject_blk->sequence || !target->gen_code_string)
        return nullptr;
    const int context = TOVIN_FrameToContext(hsp->subject.frame, target->program_number);
    if (context < 0 || context >= target->num_frames || context >= 6)
        return nullptr;
    const TOVIN_SequenceBlk* blk = target->subject_blk;
    const int32_t length = blk->length;
    int* range = target->frame_ranges + 2 * context;
    uint8_t*& buffer = target->translations[context];
    // A negative subject offset requests the whole frame even in partial mode.
    const bool whole = !target->partial || hsp->subject.offset < 0;
    // A cached range counts as complete when it starts at 0 and ends within three residues of
    // length / 3, since a shifted frame can yield fewer codons.
    const bool have_all = buffer && range[0] == 0 && range[1] >= length / 3 - 3;
    if (!(buffer && (!target->partial || have_all))) {
        int32_t start = 0, end = length;
        if (!whole) {
            // The margin is 33 codons on each side. Both terms are multiples of three, so the
            // window stays in frame: offset 100 gives start 201, which is residue 67.
            start = std::max(0, 3 * hsp->subject.offset - 99);
            end = std::min(3 * hsp->subject.end + 99, length);
            // A tail of fewer than 22 nucleotides is taken in, so that the window ends at the real
            // sequence end and gets no fence there.
            if (length - end < 22)
                end = length;
        }
        if (!buffer || start / 3 < range[0] || end / 3 > range[1]) {
            const int32_t window = end - start;
            if (!buffer || range[1] - range[0] < window / 3) {
                // Three bytes beyond the residues leave room for the boundary bytes before and
                // after them. If growth fails, the old buffer and its range are still intact in
                // target.
                uint8_t* grown = static_cast<uint8_t*>(realloc(buffer, window / 3 + 3));
                if (!grown)
                    return nullptr;
                buffer = grown;
            }
            // A minus frame's coordinates run along the reverse complement:
            // its window [start, end) is the plus strand's mirror stretch.
            const uint8_t* nt = blk->sequence + (hsp->subject.frame > 0 ? start : length - end);
            uint8_t* rev = nullptr;
            if (hsp->subject.frame < 0 && GetReverseNuclSequence(nt, window, &rev) != 0)
                return nullptr;
            const int n = TOVIN_GetTranslation(nt, rev, window, hsp->subject.frame, buffer,
                                               target->gen_code_string);
            free(rev);
            range[0] = start / 3;
            range[1] = start / 3 + n;
            // A window's cut ends are fences: an alignment reaching one is
            // redone over the whole frame.  The sequence's own ends are not.
            if (!whole) {
                if (start > 0)
                    buffer[0] = kTovinFenceByte;
                if (end < length)
                    buffer[n + 1] = kTovinFenceByte;
            }
        }
    }
    // This is the end position in full-frame coordinates, not the number of residues in the
    // window.
    if (translated_length)
        *translated_length = range[1];
    // Residues begin at buffer[1], so the pointer is biased to accept full-frame positions
    // directly. With range[0] at 67, index 67 reads buffer[1]. Only positions around the cached
    // window may be read.
    return buffer - range[0] + 1;
}

// Translates the neighbourhood of one HSP and moves the HSP's subject coordinates into that
// window. The previous buffer is freed first, which invalidates an earlier *subject_ptr into it.
// On failure the outputs are null or zero and the HSP is unchanged. The caller must keep
// *start_shift_ptr to restore the coordinates afterwards.
void Tovin_HSPGetPartialSubjectTranslation(TOVIN_SequenceBlk* subject_blk, TovinHSP* hsp,
                                           Boolean is_ooframe, const uint8_t* gen_code_string,
                                           uint8_t** translation_buffer_ptr,
                                           uint8_t** subject_ptr, int32_t* subject_length_ptr,
                                           int32_t* start_shift_ptr)
{
    *subject_ptr = nullptr;
    *subject_length_ptr = 0;
    *start_shift_ptr = 0;
    free(*translation_buffer_ptr);
    *translation_buffer_ptr = nullptr;
    if (!subject_blk || !subject_blk->sequence || !hsp || !gen_code_string)
        return;
    // 700 codons of margin on each side of the alignment.
    static const int32_t kMargin = 2100;
    const int32_t length = subject_blk->length;
    // Out-of-frame subject offsets are already in nucleotides, whereas in-frame ones count
    // residues.
    const int32_t scale = is_ooframe ? 1 : 3;
    const int32_t start = std::max(0, scale * hsp->subject.offset - kMargin);
    const int32_t end = std::min(scale * hsp->subject.end + kMargin, length);
    if (end <= start)
        return;
    // Minus-frame coordinates run along the reverse complement.
    const int16_t frame = hsp->subject.frame;
    const uint8_t* nt = subject_blk->sequence + (frame > 0 ? start : length - end);
    uint8_t* frames = nullptr;
    uint8_t* mixed = nullptr;
    int32_t translated = 0;
    if (Tovin_GetPartialTranslation(nt, end - start, frame, gen_code_string, &frames,
                                    &translated, is_ooframe ? &mixed : nullptr))
        return;
    // In out-of-frame mode the mixed-frame sequence is what the caller receives, so the per-frame
    // buffer is released here.
    if (is_ooframe) {
        free(frames);
        frames = mixed;
    }
    // The shift uses the same units as the subject offsets. An in-frame offset of 1000 starts the
    // window at nucleotide 900, so the shift is 300 and the offset becomes 700; an out-of-frame
    // offset of 3000 has the same start but shifts by 900.
    const int32_t shift = is_ooframe ? start : start / 3;
    hsp->subject.offset -= shift;
    hsp->subject.end -= shift;
    hsp->subject.gapped_start -= shift;
    *translation_buffer_ptr = frames;
    *subject_ptr = frames + (is_ooframe ? 3 : 1);
    *subject_length_ptr = translated;
    *start_shift_ptr = shift;
}

}  // namespace vorn
