/*
 * Turns the seed hits of one subject into scored HSPs. Hits are taken in list order: one that lies
 * inside an HSP found earlier is dropped by an interval tree lookup, and the rest are extended
 * left and right from a start point by a nucleotide, greedy, out-of-frame or protein routine,
 * chosen by program and options. Extensions that reach the cutoff go into the HSP list and the
 * tree, which must change together because the tree points at the list's HSPs. The gap-align
 * structure is shared scratch space, and profile rows are shifted in place during the scan and put
 * back at its end. A second entry point turns ungapped segments into HSPs without extending them.
 */
#include <algo/tovin/core/tovin_prelim_gapped.hpp>
#include "tovin_gapalign_private.hpp"
#include "tovin_hits_private.hpp"

#include <algo/tovin/core/tovin_greedy.hpp>
#include <algo/tovin/core/tovin_itree.hpp>

#include <algorithm>
#include <climits>
#include <vector>

namespace vorn {

// Odd, so that a window has a middle pair, which lies 5 before its last one.
static const int32_t kStartWindow = 11;

// Slides a window along the diagonal that starts at q_start and s_start, and returns the query
// position in the middle of the best-scoring window. On equal sums the earliest window stays. The
// caller finds the subject position by moving the same distance along the diagonal.
int32_t TovinGetStartForGappedAlignment(const uint8_t* query, const uint8_t* subject,
                                        const TovinScoreBlk* sbp, uint32_t q_start,
                                        uint32_t q_length, uint32_t s_start, uint32_t s_length)
{
    // A segment no longer than the window gives its middle without reading a residue: start 20 and
    // length 8 give 24.
    if (q_length <= static_cast<uint32_t>(kStartWindow))
        return q_start + q_length / 2;
    // With a profile, a pair is scored by query position and subject residue, so query is not read
    // and may be null. q_start then counts from wherever the row pointer currently stands.
    int32_t* const* rows = sbp->pssm ? sbp->pssm->matrix->scores : nullptr;
    int32_t* const* matrix = sbp->score_matrix ? sbp->score_matrix->scores : nullptr;
    auto pair = [&](uint32_t i) {
        const uint8_t s = subject[s_start + i];
        return rows ? rows[q_start + i][s] : matrix[query[q_start + i]][s];
    };
    // The window's pairs are kept, so that each pair's score (two
    // dependent loads from rows seldom in cache) is read once.
    int32_t window[16];
    // The pair that leaves is 11 back, so it must still be in the ring when it is subtracted. At i
    // = 16 slot 5 is subtracted before slot 0 is overwritten.
    static_assert(kStartWindow <= 16, "the window fits its ring");
    int32_t sum = 0;
    // The first window is read before any look at s_length, so the subject segment must hold at
    // least 11 residues here. The scan in this file passes one length for both sequences.
    for (uint32_t i = 0; i < static_cast<uint32_t>(kStartWindow); ++i)
        sum += window[i] = pair(i);
    int32_t best = sum;
    uint32_t best_end = kStartWindow - 1;
    const uint32_t stop = std::min(q_length, s_length);
    for (uint32_t i = kStartWindow; i < stop; ++i) {
        const int32_t score = pair(i);
        sum += score - window[(i - kStartWindow) % 16];
        window[i % 16] = score;
        if (sum > best) {
            best = sum;
            best_end = i;
        }
    }
    // With q_start 100 and the first window best, best_end is 10 and the result 105, the middle of
    // 100 to 110. When no window scores above zero the start of the segment is used.
    return best > 0 ? static_cast<int32_t>(q_start + best_end - 5) : static_cast<int32_t>(q_start);
}

// Cuts a long subject down to the stretch around the start point that the query can span, plus
// slack on both sides. For start 50000 in a subject of 100000, query offset 200 and query length
// 500, the shift is 46800, the new offset 3200 and the new length 6500. Callers must add the shift
// back to subject positions they get from the window.
void AdjustSubjectRange(int32_t* subject_offset_ptr, int32_t* subject_length_ptr,
                        int32_t query_offset, int32_t query_length, int32_t* start_shift)
{
    static const int32_t kMaxSubjectLength = 90000, kSlack = 3000;
    const int32_t s = *subject_offset_ptr;
    // Shorter subjects keep their offset and length, and a zero shift makes the later corrections
    // harmless.
    if (*subject_length_ptr < kMaxSubjectLength) {
        *start_shift = 0;
        return;
    }
    const int32_t max_left = query_offset + kSlack;
    if (s > max_left) {
        *start_shift = s - max_left;
        *subject_offset_ptr = max_left;
    } else {
        *start_shift = 0;
    }
    // The right edge is measured in the whole subject, so the shift is taken off after the
    // minimum. The sum is 64-bit because start plus query length can pass the 32-bit range.
    const int64_t right = static_cast<int64_t>(s) + query_length - query_offset + kSlack;
    *subject_length_ptr =
        static_cast<int32_t>(std::min<int64_t>(*subject_length_ptr, right) - *start_shift);
}

/// The interval tree of the HSPs the list holds.  The tree points at the
/// list's own HSPs, so whenever the bounded list drops one the tree is
/// indexed again from what the list still holds.
/// A subject's tree takes the nodes of the thread's last one: a tree is made
/// for every subject with a gapped extension.
class CFoundHSPs {
public:
    // The swap leaves the thread's spare null while this object holds the tree, so a second object
    // alive on the same thread cannot get the same nodes.
    CFoundHSPs(int32_t query_length, int32_t subject_length)
    {
        std::swap(m_Tree, s_Spare().tree);
        m_Tree = Tovin_IntervalTreeRestart(m_Tree, 0, query_length + 1, 0, subject_length + 1);
    }
    // Hands the tree back for the next subject, or frees it if another object has already filled
    // the spare. The parked tree may still point at HSPs of the old list, so it has to be
    // restarted before use, as the constructor does.
    ~CFoundHSPs()
    {
        TovinIntervalTree*& spare = s_Spare().tree;
        if (!spare)
            spare = m_Tree;
        else
            Tovin_IntervalTreeFree(m_Tree);
    }
    // False when no tree could be had; check it before calling the other methods.
    bool Ok() const { return m_Tree != nullptr; }

    bool Contains(const TovinHSP& probe, const TovinQueryInfo* qi, int32_t separation) const
    {
        return TovinIntervalTreeContainsHSP(m_Tree, &probe, qi, separation);
    }
    /// Saves the HSP in the list (which takes it) and indexes it.
    int32_t Keep(TovinHSPList* list, TovinHSP* hsp, const TovinQueryInfo* qi)
    {
        // A count that grew, say from 5 to 6, means the new HSP sits in the last slot, hsps[5],
        // and adding that one is enough. An unchanged count gives no such assurance about the
        // tree's pointers.
        const int32_t before = list->hsp_count;
        const int32_t saved = Tovin_HSPListSaveHSP(list, hsp);
        const int32_t indexed = list->hsp_count > before
            ? TovinIntervalTreeAddHSP(list->hsps[list->hsp_count - 1], m_Tree, qi,
                                      eTreeQueryAndSubject)
            : Rebuild(list, qi);  // a full list freed an HSP, maybe one the tree holds
        return saved || indexed ? kTovinStatusOutOfMemory : 0;
    }
    /// Empties the tree and indexes the given list again.
    int32_t Rebuild(const TovinHSPList* list, const TovinQueryInfo* qi)
    {
        // The reset comes first so that no pointer to a freed HSP remains when the list is
        // indexed. Null slots are passed over, and the first failed insertion ends the loop with
        // its status.
        Tovin_IntervalTreeReset(m_Tree);
        int32_t status = 0;
        for (int32_t i = 0; i < list->hsp_count && !status; ++i)
            if (list->hsps[i])
                status = TovinIntervalTreeAddHSP(list->hsps[i], m_Tree, qi, eTreeQueryAndSubject);
        return status;
    }

private:
    // Owns the parked tree between subjects and frees it when the thread ends.
    struct SSpare {
        TovinIntervalTree* tree = nullptr;
        ~SSpare() { Tovin_IntervalTreeFree(tree); }
    };
    static SSpare& s_Spare()
    {
        // One holder per thread, made on first use, so the reuse needs no lock.
        static thread_local SSpare spare;
        return spare;
    }

    TovinIntervalTree* m_Tree = nullptr;
};

/// Restores the profile rows moved to one profile, on every way out.
struct SProfileRows {
    // Address of the matrix's own row pointer, or null when there is nothing to move; MoveTo and
    // the destructor then do nothing.
    int32_t*** slot = nullptr;
    // The row pointer as it was found, from which each move is counted.
    int32_t** base = nullptr;
    explicit SProfileRows(TovinScoreBlk* sbp, bool profile_road)
    {
        if (profile_road && sbp->pssm) {
            slot = &sbp->pssm->matrix->scores;
            base = sbp->pssm->matrix->scores;
        }
    }
    // Makes row 0 the first row of a context, so that context-relative query positions index the
    // profile. The move is counted from base, so calls for successive contexts do not add up:
    // after MoveTo(300), row 5 is base[305].
    void MoveTo(int32_t first_row)
    {
        if (slot)
            *slot = base + first_row;
    }
    ~SProfileRows()
    {
        if (slot)
            *slot = base;
    }
};

/// The nucleotide extension of one hit over the packed subject: from a
/// point on a byte boundary, backwards and then forwards.  *hsp_out stays
/// null when the score misses the cutoff.
static int16_t s_NucleotideExtension(const TovinSeedHit& hit, int32_t seed_q, int32_t ug_q,
                                     int32_t ug_s, int32_t ug_len, const uint8_t* q_seq,
                                     int32_t q_len, const TOVIN_SequenceBlk* subject,
                                     TovinGapAlignStruct* ga,
                                     const TovinScoringParameters* score_params, int32_t cutoff,
                                     int context, int16_t query_frame, TovinHSP** hsp_out)
{
    *hsp_out = nullptr;
    int32_t q0 = hit.ungapped ? ug_q : seed_q, s0 = hit.ungapped ? ug_s : hit.seed_s;
    // A segment of 8 or more still holds the point three pairs in from its start; shorter ones are
    // started at their first pair.
    if (hit.ungapped && ug_len > 7) {
        q0 += 3;
        s0 += 3;
    }
    // The drop allowed is never more than the ungapped score, so a weak segment gets a smaller
    // search than the general limit would give.
    const int32_t x_drop = hit.ungapped ? std::min(ga->x_drop, hit.ungapped->ungapped_score)
                                        : ga->x_drop;
    const int32_t s_len = subject->length;
    // The step is 1 to 4, since the packed subject holds four bases a byte: s0 = 9 moves 3 to 12,
    // and s0 = 8 moves a whole byte to 12. The query moves equally, which keeps the diagonal.
    const int32_t step = 4 - s0 % 4;
    int32_t qp = q0 + step, sp = s0 + step;
    // Past the end of either sequence the start falls back one byte, to the boundary at or before
    // s0.
    if (qp >= q_len || sp >= s_len) {
        qp -= 4;
        sp -= 4;
    }
    // The step back can leave the query's start: q0 = 0 with a step of 2 gives -2. Such a hit
    // yields no HSP and no error.
    if (qp < 0 || sp < 0 || !q_seq)
        return 0;
    const uint8_t* packed = subject->sequence + sp / 4;
    int32_t dq = 0, ds = 0;
    // Both passes share the byte-aligned point. This one covers the qp and sp bases before it and
    // reports how far it got in dq and ds, which the forward pass overwrites, so the begins are
    // worked out in between.
    int32_t score = s_PackedSubjectGappedAlign(q_seq + qp, packed, qp, sp, &dq, &ds, ga,
                                               score_params, true, x_drop);
    const int32_t q_begin = qp - dq, s_begin = sp - ds;
    int32_t q_end = qp, s_end = sp;
    if (qp < q_len && sp < s_len) {
        score += s_PackedSubjectGappedAlign(q_seq + qp, packed, q_len - qp, s_len - sp, &dq, &ds,
                                            ga, score_params, false, x_drop);
        q_end = qp + dq;
        s_end = sp + ds;
    }
    ga->best_score = score;
    if (score < cutoff)
        return 0;
    // The HSP records q0 and s0 as its start point, not the byte-aligned point the extension used.
    return Tovin_HSPInit(q_begin, q_end, s_begin, s_end, q0, s0, context, query_frame,
                         subject->seq_frame, score, &ga->script, hsp_out);
}

/// The greedy extension of one hit over the packed subject, score-only,
/// from the middle of its ungapped segment; a kept HSP starts where the
/// extension's longest exact run lies.
static int16_t s_GreedyExtension(const TovinSeedHit& hit, int32_t seed_q, int32_t ug_q,
                                 int32_t ug_s, int32_t ug_len, const uint8_t* q_seq,
                                 int32_t q_len, const TOVIN_SequenceBlk* subject,
                                 TovinGapAlignStruct* ga,
                                 const TovinScoringParameters* score_params, int32_t cutoff,
                                 int context, int16_t query_frame, Boolean* fence_hit,
                                 TovinHSP** hsp_out)
{
    *hsp_out = nullptr;
    if (!q_seq)
        return 0;
    // Half the length is added on both sides, so the start stays on the segment's diagonal. A hit
    // without a segment starts at its seed.
    const int32_t q = hit.ungapped ? ug_q + ug_len / 2 : seed_q;
    const int32_t s = hit.ungapped ? ug_s + ug_len / 2 : hit.seed_s;
    const int32_t status =
        TOVIN_GreedyGappedAlignment(q_seq, subject->sequence, q_len, subject->length, ga,
                                    score_params, q, s, true, false, fence_hit);
    if (status)
        return static_cast<int16_t>(status);
    // No HSP will take the script of a rejected extension, so it is released here and the pointer
    // reset before the next hit uses the structure.
    if (ga->best_score < cutoff) {
        ga->script = GapEditScriptDelete(ga->script);
        return 0;
    }
    return Tovin_HSPInit(ga->q_begin, ga->q_end, ga->s_begin, ga->s_end, ga->seed_q, ga->seed_s,
                         context, query_frame, subject->seq_frame, ga->best_score, &ga->script,
                         hsp_out);
}

/// The out-of-frame extension of one hit: the protein against the
/// mixed-frame sequence (Seeds in mixed-frame positions: for a translated
/// subject counted over both strands, for a translated query from the
/// strand's first context), backwards from the hit and forwards from it.
/// *hsp_out stays null when the score misses the cutoff.
static int16_t s_OutOfFrameExtension(ETovinProgramType program, const TovinSeedHit& hit,
                                     const TOVIN_SequenceBlk* query,
                                     const TovinQueryInfo* query_info, int context,
                                     const TOVIN_SequenceBlk* subject, TovinGapAlignStruct* ga,
                                     const TovinScoringParameters* score_params,
                                     int32_t cutoff, TovinHSP** hsp_out)
{
    *hsp_out = nullptr;
    static const int32_t kLead = 3;  // zeros before a strand's mixed-frame residues
    const TovinContextInfo* ctxs = query_info->context_array;
    const bool translated_query = program == eProgTovinx;
    const uint8_t* q_seq;
    const uint8_t* s_seq;
    int32_t q, s = hit.seed_s, q_len, s_len;
    int16_t query_frame = ctxs[context].reading_frame;
    if (translated_query) {
        if (!query->oof_sequence)
            return 1;
        // A strand's three frames are neighbouring contexts, so contexts 3, 4 and 5 all give 3.
        // Positions are then counted from the start of that strand's mixed-frame sequence.
        const int first = context - context % 3;
        q_seq = query->oof_sequence + ctxs[first].query_offset + kLead;
        q = hit.seed_q - ctxs[first].query_offset - kLead;
        q_len = ctxs[first].context_length + ctxs[first + 1].context_length
            + ctxs[first + 2].context_length;  // codon starts of the strand
        s_seq = subject->sequence;
        s_len = subject->length;
    } else {
        if (!subject->oof_sequence || !query->sequence)
            return 1;
        q_seq = query->sequence + ctxs[context].query_offset;
        q = hit.seed_q - ctxs[context].query_offset;
        q_len = ctxs[context].context_length;
        s_seq = subject->oof_sequence + kLead;
        // A subject of n bases has n - 2 codon starts on a strand.
        s_len = subject->length - 2;
        // The minus strand follows the plus strand's length - 2 codon starts and three zeros, so
        // it begins length + 1 further on. Position and pointer move together: for length 100, hit
        // position 101 becomes 0.
        if (subject->seq_frame < 0) {
            s -= subject->length + 1;
            s_seq += subject->length + 1;
        }
    }
    // The position on whichever side is the protein: the subject for a translated query, otherwise
    // the query.
    const int32_t protein_q = translated_query ? s : q;
    int32_t score = 0, q_begin = q, s_begin = s, q_end = q, s_end = s;
    int32_t off_q = 0, off_s = 0;
    if (q > 0 && s > 0) {
        score = s_MixedFrameAlign(q_seq + q, s_seq + s, q, s, &off_q, &off_s, true, nullptr, ga,
                                  score_params, protein_q, true, translated_query);
        q_begin = q - off_q;
        s_begin = s - off_s;
    }
    // The pointers start one before the hit and the protein position drops by one with them, while
    // the lengths still count from the hit itself.
    if (q < q_len && s < s_len) {
        score += s_MixedFrameAlign(q_seq + q - 1, s_seq + s - 1, q_len - q, s_len - s, &off_q,
                                   &off_s, true, nullptr, ga, score_params, protein_q - 1, false,
                                   translated_query);
        // The ends move only if the pass advanced in both sequences; otherwise they stay at the
        // hit.
        if (off_q > 0 && off_s > 0) {
            q_end = q + off_q;
            s_end = s + off_s;
        }
    }
    ga->best_score = score;
    if (score < cutoff)
        return 0;
    // Frame shifts can make the alignment begin in another frame than the hit's context, so the
    // frame is taken from q_begin: 7 gives 2 on the plus strand and -2 on the minus strand.
    if (translated_query)
        query_frame = static_cast<int16_t>(ctxs[context].reading_frame > 0 ? q_begin % 3 + 1
                                                                           : -(q_begin % 3) - 1);
    return Tovin_HSPInit(q_begin, q_end, s_begin, s_end, q, s, context, query_frame,
                         subject->seq_frame, score, nullptr, hsp_out);
}

// Returns 0 on success, 1 for missing input, or the status of a failed step. The order of the hits
// matters, since an HSP from an early hit can make later ones needless. HSPs already in a list
// passed in count as found.
int16_t TOVIN_GetGappedScore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                             const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                             TovinGapAlignStruct* ga, const TovinScoringParameters* score_params,
                             const TovinExtensionParameters* ext_params,
                             const TovinHitSavingParameters* hit_params,
                             TovinInitHitList* init_hitlist, TovinHSPList** hsp_list_ptr,
                             TovinGappedStats* gapped_stats, Boolean* fence_hit)
{
    if (!query || !subject || !ga || !score_params || !ext_params || !init_hitlist
        || !hsp_list_ptr)
        return 1;
    // Leaves before a list is made, so the caller's pointer is unchanged when there are no hits.
    if (init_hitlist->hit_count == 0)
        return 0;
    const bool nucleotide = program == eProgTovinn || program == eProgPhiTovinn
        || program == eProgMapping;
    const bool out_of_frame = score_params->options && score_params->options->is_ooframe;
    const bool greedy = nucleotide && ext_params->options
        && ext_params->options->ePrelimGapExt == ePrelimGapGreedy;
    // The profile road's query block has no residues: its scores come from
    // the profile rows, and no pointer into the block may be formed.
    if (!query->sequence && !ga->uses_pssm)
        return 1;

    const bool profile_road = Tovin_ProgramIsRpsTovin(program);
    SProfileRows rows(ga->score_block, profile_road);
    // Out-of-frame subjects are indexed over both strands' mixed-frame positions.
    const int32_t s_range = out_of_frame && Tovin_SubjectIsTranslated(program)
        ? 2 * subject->length + 7 : subject->length;
    CFoundHSPs found(query->length, s_range);
    if (!found.Ok())
        return kTovinStatusOutOfMemory;
    TovinHSPList* list = *hsp_list_ptr;
    if (!list && !(list = Tovin_HSPListNew(0)))
        return kTovinStatusOutOfMemory;
    *hsp_list_ptr = list;
    if (list->hsp_count && found.Rebuild(list, query_info))
        return kTovinStatusOutOfMemory;

    // Queries none of whose hits reach their low-score bar are skipped.
    std::vector<uint8_t> strong;
    // The bar must be exceeded: with a bar of 30, a hit of 30 does not count and one of 31 does.
    // Hits without an ungapped segment cannot make their query strong. An empty vector means no
    // query is skipped.
    if (hit_params && hit_params->low_score) {
        strong.assign(query_info->query_count, 0);
        for (int32_t i = 0; i < init_hitlist->hit_count; ++i) {
            const TovinSeedHit& hit = init_hitlist->hits_array[i];
            const int ctx = BSearchContextInfo(hit.seed_q, query_info);
            const int q = query_info->context_array[ctx].query_index;
            if (hit.ungapped && hit.ungapped->ungapped_score > hit_params->low_score[q])
                strong[q] = 1;
        }
    }
    const int32_t min_diag = hit_params && hit_params->options
        ? hit_params->options->min_diag_separation : 0;
    int32_t cutoff_context_base = -1;
    // On the profile road cutoffs are stored by subject, not by query context. Translated subjects
    // have six entries each, so ordinal 2 with frame context 3 reads entry 15.
    if (profile_road)
        cutoff_context_base = Tovin_SubjectIsTranslated(program) || program == eProgRpsTtovinn
            ? subject->ordinal_id * 6 + TOVIN_FrameToContext(subject->seq_frame, program)
            : subject->ordinal_id;

    auto cutoff_of = [&](int context) {
        const int32_t c = profile_road ? cutoff_context_base : context;
        return hit_params && hit_params->cutoffs ? hit_params->cutoffs[c].cutoff_score : 0;
    };
    // The product is cut to a whole number: a cutoff of 45 gives 30.
    auto lattice_cutoff = [](int32_t cutoff) { return static_cast<int32_t>(cutoff * 0.68); };

    // The first hit of each query decides whether it starts on the lattice.
    std::vector<uint8_t> lattice(query_info->query_count, 0);
    // A query whose first hit scores below the lowered cutoff begins with the lattice alignment;
    // with a cutoff of 45, that is 29 or less. A first hit without a segment selects the full
    // alignment.
    if (hit_params && hit_params->restricted_align && !out_of_frame) {
        std::vector<uint8_t> seen(query_info->query_count, 0);
        for (int32_t i = 0; i < init_hitlist->hit_count; ++i) {
            const TovinSeedHit& hit = init_hitlist->hits_array[i];
            const int context = BSearchContextInfo(hit.seed_q, query_info);
            const int q = query_info->context_array[context].query_index;
            if (seen[q])
                continue;
            seen[q] = 1;
            lattice[q] = hit.ungapped
                && hit.ungapped->ungapped_score < lattice_cutoff(cutoff_of(context));
        }
    }

    int16_t status = 0;
    int32_t restart_at = -1, restarted_query = -1;
    for (int32_t i = 0; i < init_hitlist->hit_count && status == 0; ++i) {
        const TovinSeedHit& hit = init_hitlist->hits_array[i];
        const int context = BSearchContextInfo(hit.seed_q, query_info);
        const TovinContextInfo& ctx = query_info->context_array[context];
        const int query_index = ctx.query_index;
        if (!strong.empty() && !strong[query_index])
            continue;
        // After a restart, hits before restart_at were already handled for the other queries, so
        // only the restarted query is run over them. That query is off the lattice by then, so
        // another restart cannot happen before restart_at is reached.
        if (i < restart_at && query_index != restarted_query)
            continue;
        const uint8_t* q_seq = query->sequence ? query->sequence + ctx.query_offset : nullptr;
        const int32_t q_len = ctx.context_length;
        const int32_t s_len = subject->length;
        const int32_t seed_q = hit.seed_q - ctx.query_offset;

        TovinHSP probe{};
        probe.context = context;
        probe.subject.frame = subject->seq_frame;
        int32_t ug_q = seed_q, ug_s = hit.seed_s, ug_len = 0;
        if (hit.ungapped) {
            ug_q = hit.ungapped->query_begin - ctx.query_offset;
            ug_s = hit.ungapped->subject_begin;
            ug_len = hit.ungapped->span;
            probe.score = hit.ungapped->ungapped_score;
        } else {
            // A bare seed is probed as an empty box with the lowest possible score, so no stored
            // HSP scores below it.
            probe.score = INT32_MIN;
        }
        probe.query.offset = ug_q;
        probe.query.end = ug_q + ug_len;
        probe.subject.offset = ug_s;
        probe.subject.end = ug_s + ug_len;
        if (found.Contains(probe, query_info, min_diag))
            continue;

        const bool on_lattice = lattice[query_index];
        const int32_t full_cutoff = cutoff_of(context);
        const int32_t cutoff = on_lattice ? lattice_cutoff(full_cutoff) : full_cutoff;
        // Counts attempts, so a hit extended again after a restart is counted again.
        if (gapped_stats)
            ++gapped_stats->gapped_tried;

        if (nucleotide) {
            TovinHSP* hsp = nullptr;
            status = greedy
                ? s_GreedyExtension(hit, seed_q, ug_q, ug_s, ug_len, q_seq, q_len, subject, ga,
                                    score_params, cutoff, context, ctx.reading_frame, fence_hit,
                                    &hsp)
                : s_NucleotideExtension(hit, seed_q, ug_q, ug_s, ug_len, q_seq, q_len,
                                        subject, ga, score_params, cutoff, context,
                                        ctx.reading_frame, &hsp);
            if (status)
                return status;
            if (hsp) {
                status = static_cast<int16_t>(found.Keep(list, hsp, query_info));
            }
            continue;
        }

        // Must precede the start-point search and the extension, which both index the profile by
        // context-relative positions.
        rows.MoveTo(ctx.query_offset);
        if (out_of_frame) {
            TovinHSP* hsp = nullptr;
            if ((status = s_OutOfFrameExtension(program, hit, query, query_info, context, subject,
                                                ga, score_params, cutoff, &hsp)))
                return status;
            if (hsp)
                status = static_cast<int16_t>(found.Keep(list, hsp, query_info));
            continue;
        }
        int32_t q = seed_q, s = hit.seed_s;
        if (hit.ungapped) {
            q = TovinGetStartForGappedAlignment(q_seq, subject->sequence, ga->score_block, ug_q,
                                                ug_len, ug_s, ug_len);
            // Keeps the start on the segment's diagonal: ug_q 40, ug_s 100 and q 52 give s 112.
            s = ug_s + (q - ug_q);
        }
        int32_t s_off = s, s_window = s_len, shift = 0;
        AdjustSubjectRange(&s_off, &s_window, q, q_len, &shift);
        const uint8_t* s_seq = subject->sequence + shift;
        auto extend = [&](const uint8_t* a, const uint8_t* b, int32_t m, int32_t n, int32_t* ra,
                          int32_t* rb, bool reverse) {
            return on_lattice
                ? s_LatticeGappedAlign(a, b, m, n, ra, rb, ga, score_params, q, reverse)
                : Tovin_SemiGappedAlign(a, b, m, n, ra, rb, true, nullptr, ga, score_params, q,
                                        false, reverse, nullptr);
        };

        int32_t rows_done = 0, cols_done = 0;
        // The left pass includes the start pair, hence the + 1 in both lengths, and the right pass
        // begins after it, so the pair is scored once. With q = 20 and 15 rows done, q_begin is 6.
        int32_t score = extend(q_seq, s_seq, q + 1, s_off + 1, &rows_done, &cols_done, true);
        const int32_t q_begin = q + 1 - rows_done;
        const int32_t s_begin = s_off + 1 - cols_done + shift;
        int32_t q_end = q + 1, s_end = s + 1;
        if (q + 1 < q_len && s_off + 1 < s_window) {
            // On the profile road there may be no query residues, so null is passed on without
            // adding an offset to it.
            score += extend(q_seq ? q_seq + q : nullptr, s_seq + s_off, q_len - q - 1,
                            s_window - s_off - 1, &rows_done, &cols_done, false);
            q_end = q + 1 + rows_done;
            s_end = s_off + 1 + cols_done + shift;
        }
        ga->best_score = score;

        // With a full cutoff of 45, a lattice score of 38 triggers the redo, 50 is kept as it is
        // and 25 is dropped. Clearing the flag first limits each query to one restart, which is
        // why the loop ends.
        if (on_lattice && score >= cutoff && score < full_cutoff) {
            // Close but short on the lattice: redo this query in full, from
            // its first hit, keeping what the other queries found.
            lattice[query_index] = 0;
            for (int32_t k = 0; k < list->hsp_count; ++k)
                if (list->hsps[k]
                    && query_info->context_array[list->hsps[k]->context].query_index
                           == query_index)
                    list->hsps[k] = Tovin_HSPFree(list->hsps[k]);
            // The freed slots are closed up, and the tree is then rebuilt before any lookup,
            // because it still points at the freed HSPs.
            Tovin_HSPListPurgeNullHSPs(list);
            if ((status = static_cast<int16_t>(found.Rebuild(list, query_info))))
                break;
            restart_at = i;
            restarted_query = query_index;
            // The loop's increment brings this to 0, the first hit.
            i = -1;
            continue;
        }
        if (score < cutoff)
            continue;
        TovinHSP* hsp = nullptr;
        status = Tovin_HSPInit(q_begin, q_end, s_begin, s_end, q, s, context, ctx.reading_frame,
                               subject->seq_frame, score, &ga->script, &hsp);
        if (status)
            return status;
        status = static_cast<int16_t>(found.Keep(list, hsp, query_info));
    }
    return status;
}

// Makes one HSP from each hit that has an ungapped segment, with no extension and no cutoff test.
// It rewrites the hits' query positions in place, so the same hit list must not be passed again.
int16_t TOVIN_GetUngappedHSPList(TovinInitHitList* init_hitlist,
                                 const TovinQueryInfo* query_info, TOVIN_SequenceBlk* subject,
                                 const TovinHitSavingOptions* hit_options,
                                 TovinHSPList** hsp_list_ptr)
{
    // Without hits, an existing list is emptied but kept for reuse.
    if (!init_hitlist) {
        if (*hsp_list_ptr) {
            for (int32_t i = 0; i < (*hsp_list_ptr)->hsp_count; ++i)
                (*hsp_list_ptr)->hsps[i] = Tovin_HSPFree((*hsp_list_ptr)->hsps[i]);
            (*hsp_list_ptr)->hsp_count = 0;
        }
        return 0;
    }
    TovinHSPList* list = *hsp_list_ptr;
    for (int32_t i = 0; i < init_hitlist->hit_count; ++i) {
        TovinSeedHit& hit = init_hitlist->hits_array[i];
        if (!hit.ungapped)
            continue;
        // The list is made at the first hit that needs it.
        if (!list && !(list = Tovin_HSPListNew(TovinHspNumMax(false, hit_options))))
            return kTovinStatusOutOfMemory;
        // The lookup needs the position in the whole query block, so it must come before the
        // context's offset is subtracted.
        const int context = BSearchContextInfo(hit.seed_q, query_info);
        const TovinContextInfo& ctx = query_info->context_array[context];
        hit.seed_q -= ctx.query_offset;
        hit.ungapped->query_begin -= ctx.query_offset;
        const TovinUngappedHit& u = *hit.ungapped;
        TovinHSP* hsp = nullptr;
        // Ends are exclusive: a segment at 30 with span 12 becomes 30 to 42.
        if (Tovin_HSPInit(u.query_begin, u.query_begin + u.span, u.subject_begin,
                          u.subject_begin + u.span, hit.seed_q, hit.seed_s, context,
                          ctx.reading_frame, subject->seq_frame, u.ungapped_score, nullptr,
                          &hsp)) {
            *hsp_list_ptr = list;
            return kTovinStatusOutOfMemory;
        }
        Tovin_HSPListSaveHSP(list, hsp);
    }
    Tovin_HSPListSortByScore(list);
    *hsp_list_ptr = list;
    return 0;
}

}  // namespace vorn
