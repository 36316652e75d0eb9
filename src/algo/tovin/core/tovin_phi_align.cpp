// Pattern-hit alignments: occurrences in the subject become initial hits,
// each pair of occurrences is extended score-only to both sides, and the
// traceback aligns the occurrences position by position along the pattern.
#include <algo/tovin/core/tovin_phi_align.hpp>

#include "tovin_phi_private.hpp"

#include <algorithm>
#include <vector>

namespace vorn {

// Turns each occurrence of the pattern in the subject into an initial hit for PHIGetGappedScore.
// Nothing is extended here, so each hit is saved with a null ungapped alignment and the result is
// 0 whatever was found.
int16_t PHITovinWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo*, const LookupTableWrap* lookup_wrap, int32_t**,
                           const TovinInitialWordParameters*, Tovin_ExtendWord*,
                           TovinOffsetPair* offset_pairs, int32_t max_hits,
                           TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats)
{
    int32_t offset = 0, total = 0;
    while (offset < subject->length) {
        // The scan gets the address of offset and resumes from it, so a subject with many
        // occurrences is handled in batches bounded by max_hits. The loop ends once offset reaches
        // the subject length.
        const int32_t n =
            PHITovinScanSubject(lookup_wrap, query, subject, &offset, offset_pairs, max_hits);
        // Each batch reuses offset_pairs, so its entries must be saved before the next scan. Both
        // members are subject positions, the first and last residue of the occurrence, and not a
        // query/subject pair.
        for (int32_t i = 0; i < n; ++i)
            TOVIN_SaveInitialHit(init_hitlist, offset_pairs[i].q_off, offset_pairs[i].s_off,
                                 nullptr);
        total += n;
    }
    Tovin_UngappedStatsUpdate(ungapped_stats, total, 0, 0);
    return 0;
}

// Extends every pairing of a query occurrence with a subject hit to the left and right and saves
// those whose two extension scores together reach cutoff_score_min. The pattern residues
// themselves add nothing to the score. Returns -1 on missing input or failed allocation; HSPs
// saved before such a failure stay in the list.
int16_t PHIGetGappedScore(ETovinProgramType, const TOVIN_SequenceBlk* query,
                          const TovinQueryInfo* query_info, const TOVIN_SequenceBlk* subject,
                          TovinGapAlignStruct* gap_align,
                          const TovinScoringParameters* score_params,
                          const TovinExtensionParameters*,
                          const TovinHitSavingParameters* hit_params,
                          TovinInitHitList* init_hitlist, TovinHSPList** hsp_list_ptr,
                          TovinGappedStats* gapped_stats)
{
    if (!query || !subject || !gap_align || !score_params || !hit_params || !init_hitlist
        || !hsp_list_ptr)
        return -1;
    // With no hits this returns before a list is created, so *hsp_list_ptr keeps the value the
    // caller gave it, which may be null.
    if (init_hitlist->hit_count == 0)
        return 0;
    // A null query_info ends in the same -1 as a missing pattern, which is why context_array can
    // be read further down without another check.
    const SPHIQueryInfo* pattern = query_info ? query_info->pattern_hits : nullptr;
    if (!pattern)
        return -1;
    // A list supplied by the caller is extended; otherwise a new one is created and handed back
    // through hsp_list_ptr.
    TovinHSPList* list = *hsp_list_ptr;
    if (!list && !(list = *hsp_list_ptr = Tovin_HSPListNew(
                       TovinHspNumMax(true, hit_params->options))))
        return -1;
    const int32_t q_len = query->length, s_len = subject->length;
    const uint8_t* q_seq = query->sequence;
    const uint8_t* s_seq = subject->sequence;
    for (int32_t i = 0; i < pattern->num_occurrences; ++i) {
        const int32_t qo = pattern->occurrences[i].offset;
        const int32_t ql = pattern->occurrences[i].length;
        for (int32_t h = 0; h < init_hitlist->hit_count; ++h) {
            const TovinSeedHit& hit = init_hitlist->hits_array[h];
            // The hit holds inclusive subject positions in both fields: seed_q 20 and seed_s 23
            // give so = 20 and sl = 4.
            const int32_t so = hit.seed_q, sl = hit.seed_s - hit.seed_q + 1;
            if (gapped_stats)
                ++gapped_stats->gapped_tried;
            int32_t q_out = 0, s_out = 0, score = 0;
            // If the occurrence starts at position 0 in either sequence there is nothing to pair
            // on the left, so the alignment begins at the occurrence and the left score stays 0.
            int32_t q_begin = qo, s_begin = so;
            if (qo > 0 && so > 0) {
                score = Tovin_SemiGappedAlign(q_seq, s_seq, qo, so, &q_out, &s_out, true,
                                              nullptr, gap_align, score_params, qo, false, true,
                                              nullptr);
                q_begin = qo - q_out;
                s_begin = so - s_out;
            }
            // The right extension is given a pointer to the last pattern residue, while the
            // lengths count only what follows it. With qo = 10, ql = 4 and q_len = 50, q_last is
            // 13 and 36 residues remain; if q_out comes back as 5, the exclusive end is 19.
            const int32_t q_last = qo + ql - 1, s_last = so + sl - 1;
            int32_t q_end = qo + ql, s_end = so + sl;
            if (q_last < q_len && s_last < s_len) {
                score += Tovin_SemiGappedAlign(q_seq + q_last, s_seq + s_last, q_len - q_last - 1,
                                               s_len - s_last - 1, &q_out, &s_out, true, nullptr,
                                               gap_align, score_params, q_last, false, false,
                                               nullptr);
                q_end = q_last + q_out + 1;
                s_end = s_last + s_out + 1;
            }
            // The cutoff is tested before any HSP is allocated, so a rejected pair has nothing to
            // release.
            if (score < hit_params->cutoff_score_min)
                continue;
            TovinHSP* hsp = nullptr;
            const int16_t q_frame = query_info->context_array[0].reading_frame;
            if (Tovin_HSPInit(q_begin, q_end, s_begin, s_end, qo, so, 0, q_frame,
                              subject->seq_frame, score, &gap_align->script, &hsp))
                return -1;
            hsp->pattern_ref =
                static_cast<SPHIOccurrenceRef*>(calloc(1, sizeof(SPHIOccurrenceRef)));
            if (!hsp->pattern_ref) {
                Tovin_HSPFree(hsp);
                return -1;
            }
            // The index refers to the query occurrence while the length is that of the subject
            // occurrence; the two lengths can differ when the pattern has variable parts.
            hsp->pattern_ref->occurrence_index = i;
            hsp->pattern_ref->occurrence_length = sl;
            Tovin_HSPListSaveHSP(list, hsp);
            if (gapped_stats)
                ++gapped_stats->gapped_kept;
        }
    }
    Tovin_HSPListSortByScore(list);
    return 0;
}

namespace {

/// Global alignment of two stretches matched by wildcard runs, with affine
/// gaps on a band of diagonals; its operations are appended to `block`.
/// An aligned pair wins ties over gaps, a gap in the query over one in the
/// subject.
int16_t s_PHIAlignWildcardRuns(const uint8_t* q, int32_t lq, const uint8_t* s, int32_t ls,
                               int32_t** matrix, int32_t gap_open, int32_t gap_extend,
                               GapPrelimEditBlock* block)
{
    if (ls == 0)
        return lq ? GapPrelimEditBlockAdd(block, eGapOpGapInSubject, lq) : 0;
    if (lq == 0)
        return GapPrelimEditBlockAdd(block, eGapOpGapInQuery, ls);
    // The band must hold diagonal 0, where the path starts, and diagonal ls - lq, where it ends;
    // beyond that it reaches up to 5 diagonals to each side, limited by the stretch lengths. For
    // lq = 3 and ls = 10 it runs from -3 to 7, for lq = 10 and ls = 2 from -8 to 2.
    const int32_t lo = std::min({0, ls - lq, std::max(-lq, -5)});
    const int32_t hi = std::max(std::min(ls, 5), ls - lq);
    const int32_t cols = ls + 1;
    const int32_t kNone = kMinusInfinity;
    // Three states: 0 aligned pair, 1 gap in the query (subject residue
    // against nothing), 2 gap in the subject.
    std::vector<int32_t> v[3];
    // Cells outside the band are never written, so this initial kNone is what marks them as
    // unreachable to their neighbours.
    for (auto& a : v)
        a.assign(static_cast<size_t>(lq + 1) * cols, kNone);
    auto at = [cols](int32_t i, int32_t j) { return static_cast<size_t>(i) * cols + j; };
    // The first residue of a gap costs open and each further one gap_extend. With gap_open 11 and
    // gap_extend 1, a gap of three costs 12 + 1 + 1 = 14.
    const int32_t open = gap_open + gap_extend;
    v[0][at(0, 0)] = 0;
    // Row by row, left to right, so the three predecessors of a cell, diagonal, left and above,
    // are final when it is computed.
    for (int32_t i = 0; i <= lq; ++i)
        for (int32_t j = 0; j <= ls; ++j) {
            const int32_t d = j - i;
            if ((i == 0 && j == 0) || d < lo || d > hi)
                continue;
            const size_t c = at(i, j);
            if (i > 0 && j > 0) {
                const size_t p = at(i - 1, j - 1);
                const int32_t prev = std::max({v[0][p], v[1][p], v[2][p]});
                if (prev > kNone)
                    v[0][c] = prev + matrix[q[i - 1]][s[j - 1]];
            }
            if (j > 0) {
                const size_t p = at(i, j - 1);
                const int32_t from = std::max({v[0][p] - open, v[1][p] - gap_extend,
                                               v[2][p] - open});
                // Reachability is tested on the predecessor itself because from has already had a
                // cost subtracted and would no longer equal kNone. A gap may directly follow a gap
                // on the other side, at the full opening cost.
                if (std::max({v[0][p], v[1][p], v[2][p]}) > kNone)
                    v[1][c] = from;
            }
            if (i > 0) {
                const size_t p = at(i - 1, j);
                const int32_t from = std::max({v[0][p] - open, v[2][p] - gap_extend,
                                               v[1][p] - open});
                if (std::max({v[0][p], v[1][p], v[2][p]}) > kNone)
                    v[2][c] = from;
            }
        }
    // Traceback from the end cell, preferring the aligned pair, then a gap
    // in the query.
    auto pick = [&](size_t c) {
        // The strict comparisons leave ties with the lower state number, which gives the aligned
        // pair first choice.
        int state = 0;
        if (v[1][c] > v[state][c])
            state = 1;
        if (v[2][c] > v[state][c])
            state = 2;
        return state;
    };
    std::vector<EGapOpType> ops;
    int32_t i = lq, j = ls;
    int state = pick(at(i, j));
    while (i > 0 || j > 0) {
        const size_t c = at(i, j);
        // State 0 is reachable only with both i and j above 0, apart from the start cell where the
        // loop stops, so both indices can be decremented. An aligned pair can follow any state,
        // hence the new pick.
        if (state == 0) {
            ops.push_back(eGapOpAligned);
            --i;
            --j;
            state = pick(at(i, j));
        } else if (state == 1) {
            ops.push_back(eGapOpGapInQuery);
            const size_t p = at(i, j - 1);
            --j;
            // Which state the gap came from: extension first when it holds.
            if (v[1][p] - gap_extend == v[1][c] && v[1][p] > kNone)
                state = 1;
            else
                state = v[0][p] - open == v[1][c] ? 0 : 2;
        } else {
            ops.push_back(eGapOpGapInSubject);
            const size_t p = at(i - 1, j);
            --i;
            // Mirrors the gap in the query: staying in the gap is tried first, then opening from
            // an aligned pair, and what remains is opening from a gap in the query. The kNone test
            // keeps an unreachable cell from being taken as an extension.
            if (v[2][p] - gap_extend == v[2][c] && v[2][p] > kNone)
                state = 2;
            else
                state = v[0][p] - open == v[2][c] ? 0 : 1;
        }
    }
    // The traceback collected operations from the end to the start, so they are appended in
    // reverse to put the block in sequence order.
    for (auto op = ops.rbegin(); op != ops.rend(); ++op)
        if (int16_t status = GapPrelimEditBlockAdd(block, *op, 1))
            return status;
    return 0;
}

/// Position kinds of one alternative of an expanded pattern: true for a
/// wildcard position.
typedef std::vector<bool> TAlternative;

// The masks form a table with one row of stride words per residue code, where a set bit means the
// residue is accepted at that pattern position. A position is a wildcard only if its bit is set in
// every row; one missing residue makes it a residue position.
bool s_AdmitsAll(const int32_t* masks, int stride, int word, int bit)
{
    for (int r = 0; r < kPHIAlphabetSize; ++r)
        if (!(masks[r * stride + word] & (1 << bit)))
            return false;
    return true;
}

/// The alternative of a one-word pattern an occurrence matches: its end is
/// the end mark the final scan state reaches, its start one past the end
/// mark before it.
TAlternative s_PHIOneWordAlternative(const uint8_t* seq, int32_t len,
                                     const SPHIPatternSearchBlk* blk)
{
    // Each set bit of match marks the last position of an alternative, so 2 * match + 1 marks the
    // starts: bit 0 and the bit after every end. For match 10100 in binary, the alternatives
    // occupy bits 0 to 2 and 3 to 4, and the starts include bits 0 and 3.
    const uint32_t match = static_cast<uint32_t>(blk->one_word->match_mask);
    uint32_t s = 0;
    // A bit survives only while the residues read so far fit the pattern up to that position.
    // Starts are injected at every residue, so only the state after the last one tells which
    // alternative ends where the occurrence ends.
    for (int32_t i = 0; i < len; ++i)
        s = ((s << 1) | (2 * match + 1))
            & static_cast<uint32_t>(blk->one_word->position_masks[seq[i]]);
    int32_t q = 0, h = -1;
    _PHIGetRightOneBits(static_cast<int32_t>(s), static_cast<int32_t>(match), &q, &h);
    TAlternative alt;
    // With match 10100 and a final state that reaches bit 4, h is 2 and q is 4, so the alternative
    // consists of positions 3 and 4.
    for (int32_t j = h + 1; j <= q; ++j)
        alt.push_back(s_AdmitsAll(blk->one_word->position_masks, 1, 0, j));
    return alt;
}

// Same scan as s_PHIOneWordAlternative for a pattern spread over several words, using helpers that
// carry shifted bits from word to word. Positions are numbered across all words, so g is split
// into a word index and a bit within that word.
TAlternative s_PHIMultiWordAlternative(const uint8_t* seq, int32_t len,
                                       const SPHIPatternSearchBlk* blk)
{
    const SPHIMultiWordItems* mw = blk->multi_word;
    const int n = mw->num_words;
    int32_t starts[kPHIMaxWords], state[kPHIMaxWords] = {0}, ends[kPHIMaxWords];
    std::copy(mw->word_match_masks, mw->word_match_masks + n, starts);
    // Shifting the end marks by one with a 1 carried in gives the start marks, the counterpart of
    // 2 * match + 1.
    _PHIPatternWordsLeftShift(starts, 1, n);
    for (int32_t i = 0; i < len; ++i) {
        // The carry here is 0 because the start bits come from the following OR. The shift has to
        // precede the AND, so that each residue is tested against the position after the one just
        // matched.
        _PHIPatternWordsLeftShift(state, 0, n);
        _PHIPatternWordsBitwiseOr(state, starts, n);
        _PHIPatternWordsBitwiseAnd(state, state, mw->word_letter_masks[seq[i]], n);
    }
    _PHIPatternWordsBitwiseAnd(ends, state, mw->word_match_masks, n);
    int first, previous;
    PHIMultiWordEnds(ends, mw->word_match_masks, n, &first, &previous);
    TAlternative alt;
    for (int g = previous + 1; g <= first; ++g)
        alt.push_back(s_AdmitsAll(&mw->word_letter_masks[0][0], kPHIMaxWords,
                                  g / kPHIBitsPerWord, g % kPHIBitsPerWord));
    return alt;
}

/// Aligns two stretches: equal lengths pair up, others go through the
/// banded wildcard alignment.
struct SOccurrenceAligner {
    const uint8_t*      q;
    const uint8_t*      s;
    int32_t**           matrix;
    int32_t             gap_open, gap_extend;
    GapPrelimEditBlock* block;
    // These are offsets from q and s, which point at the start of each occurrence. After Runs(3,
    // 3) and Runs(2, 4) they are 5 and 7.
    int32_t             qc = 0, sc = 0;  ///< residues consumed on each side
    int16_t             status = 0;

    // Consumes lq query and ls subject residues and appends their operations to block. The first
    // failure stays in status and turns later calls into no-ops, so callers can check it once at
    // the end. Equal lengths are paired without gaps and without looking at scores.
    void Runs(int32_t lq, int32_t ls)
    {
        if (status || (lq == 0 && ls == 0))
            return;
        if (lq == ls)
            status = GapPrelimEditBlockAdd(block, eGapOpAligned, lq);
        else
            status = s_PHIAlignWildcardRuns(q + qc, lq, s + sc, ls, matrix, gap_open,
                                            gap_extend, block);
        qc += lq;
        sc += ls;
    }
};

// Walks two alternatives of the same pattern in parallel, which may differ in how many wildcards
// they have. Residue positions are paired one to one and each wildcard run is aligned with the run
// opposite. A query alternative with two wildcards between residues and a subject one with four
// yield Runs(1, 1), Runs(2, 4), Runs(1, 1).
void s_AlignAlternatives(const TAlternative& qa, const TAlternative& sa,
                         SOccurrenceAligner& al)
{
    size_t iq = 0, is = 0;
    while ((iq < qa.size() || is < sa.size()) && al.status == 0) {
        const bool q_res = iq < qa.size() && !qa[iq];
        const bool s_res = is < sa.size() && !sa[is];
        if (q_res && s_res) {
            al.Runs(1, 1);
            ++iq;
            ++is;
            continue;
        }
        // At least one side is not at a residue position here. If the other side is, its run
        // length is 0 and the whole wildcard run becomes a gap.
        int32_t lq = 0, ls = 0;
        while (iq + lq < qa.size() && qa[iq + lq])
            ++lq;
        while (is + ls < sa.size() && sa[is + ls])
            ++ls;
        // Neither index would move any more, so the loop has to stop; the caller aligns the
        // unconsumed rest as one run.
        if (lq == 0 && ls == 0)
            break;  // one side has residue positions the other lacks
        al.Runs(lq, ls);
        iq += lq;
        is += ls;
    }
}

/// Start and end (exclusive, relative to the occurrence) of every segment
/// in the first placement of all segments over an occurrence that ends
/// exactly at its end; false when there is none.
bool s_PHISegmentedOccurrencePath(const uint8_t* seq, int32_t len, SPHIPatternSearchBlk* blk,
                                  std::vector<int32_t>* starts, std::vector<int32_t>* ends)
{
    // Placements grow breadth first, one segment per round, and a partial placement that cannot be
    // continued drops out. The masks of each segment are loaded into blk->one_word for the search,
    // so that member is overwritten and holds the last segment tried afterwards. On false, starts
    // and ends are left untouched.
    const SPHIMultiWordItems* mw = blk->multi_word;
    const SPHISegmentItems* seg = mw->segments;
    const int k_count = mw->num_words;
    if (k_count < 2 || !seg)
        return false;
    // Each placement: the segment starts and ends so far.
    std::vector<std::vector<int32_t>> placements(1);
    // A placement is a flat list of start and end pairs, so back() is the end of the latest
    // segment. The first segment is taken to begin at the start of the occurrence without a
    // search.
    placements[0] = {0, std::min(seg->segment_length[0], len)};
    std::vector<int32_t> hits(2 * kPHIMaxHits);
    SPHIOneWordItems* one = blk->one_word;
    for (int k = 1; k < k_count; ++k) {
        one->match_mask = mw->word_match_masks[k];
        std::copy(mw->segment_masks[k], mw->segment_masks[k] + kPHIAlphabetSize,
                  one->position_masks);
        std::vector<std::vector<int32_t>> next;
        for (const auto& p : placements) {
            const int32_t from = p.back();
            // The window covers the segment plus the largest spacing allowed before it, but never
            // goes past the occurrence.
            const int32_t wlen =
                std::min(len - from, seg->segment_length[k] + seg->segment_spacing[k - 1]);
            if (wlen <= 0)
                continue;
            const int32_t found = _PHITovinFindHitsShort(hits.data(), seq + from, wlen, blk);
            // found counts integers, not hits: each hit takes two entries, its inclusive end and
            // then its start, both relative to from. With from = 4 and the entries 6 and 3, the
            // segment is stored as start 7 and exclusive end 11.
            for (int32_t h = 0; h + 1 < found; h += 2) {
                // Bounds the partial placements kept per segment to kPHIMaxHits; hits beyond that
                // are dropped.
                if (2 * static_cast<int32_t>(next.size()) >= 2 * kPHIMaxHits)
                    break;
                std::vector<int32_t> c = p;
                c.push_back(from + hits[h + 1]);
                c.push_back(from + hits[h] + 1);
                next.push_back(std::move(c));
            }
        }
        if (next.empty())
            return false;
        placements.swap(next);
    }
    // Only a placement that uses up the whole occurrence counts, and the first one in search order
    // is taken.
    for (const auto& p : placements)
        if (p.back() == len) {
            starts->clear();
            ends->clear();
            for (size_t i = 0; i < p.size(); i += 2) {
                starts->push_back(p[i]);
                ends->push_back(p[i + 1]);
            }
            return true;
        }
    return false;
}

/// Walks the unexpanded positions of a segmented pattern over both
/// placements.
void s_AlignSegmented(const SPHIPatternSearchBlk* blk, const std::vector<int32_t> place[2][2],
                      SOccurrenceAligner& al)
{
    const SPHIMultiWordItems* mw = blk->multi_word;
    const int32_t n = mw->segments->num_positions;
    // Both sides hold one entry per segment of the same pattern, so the size of the query side
    // serves for both.
    const int32_t last = static_cast<int32_t>(place[0][0].size()) - 1;
    // Wildcards and spacers are only counted here and aligned together when the next residue
    // position arrives, so neighbouring ones form a single run on each side.
    int32_t pending[2] = {0, 0};
    int32_t g[2] = {0, 0};
    // Moves each side to its next segment once the residues consumed plus those pending reach the
    // end of the current one. It runs after every position, so g already names the segment behind
    // a spacer when that spacer is read.
    auto advance = [&]() {
        const int32_t used[2] = {al.qc + pending[0], al.sc + pending[1]};
        for (int side = 0; side < 2; ++side)
            while (g[side] < last && used[side] >= place[side][1][g[side]])
                ++g[side];
    };
    for (int32_t i = 0; i < n && al.status == 0; ++i) {
        const int32_t v = mw->positions[i];
        if (v == kPHIAnyResidue) {
            ++pending[0];
            ++pending[1];
        } else if (v < 0) {
            // The spacer takes the length it really has on each side. If segment 0 ends at 4 on
            // both sides and segment 1 starts at 7 in the query and 5 in the subject, 3 and 1
            // residues become pending, and the difference ends up as a gap.
            for (int side = 0; side < 2; ++side)
                if (g[side] > 0)
                    pending[side] += place[side][0][g[side]] - place[side][1][g[side] - 1];
        } else {
            al.Runs(pending[0], pending[1]);
            pending[0] = pending[1] = 0;
            al.Runs(1, 1);
        }
        advance();
    }
    al.Runs(pending[0], pending[1]);
}

}  // namespace

// Builds the alignment in three parts: the left extension goes to reverse_block, the operations
// for the pattern are appended behind it, and the right extension goes to forward_block. The best
// score is the sum of the two extensions, as in PHIGetGappedScore; the pattern stretch gives
// operations but no score.
int16_t PHIGappedAlignmentWithTraceback(const uint8_t* query, const uint8_t* subject,
                                        TovinGapAlignStruct* gap_align,
                                        const TovinScoringParameters* score_params,
                                        int32_t q_start, int32_t s_start, int32_t query_length,
                                        int32_t subject_length, int32_t q_pat_length,
                                        int32_t s_pat_length,
                                        SPHIPatternSearchBlk* pattern_blk)
{
    if (!score_params || !pattern_blk || !gap_align)
        return -1;
    GapPrelimEditBlock* pattern_ops = GapPrelimEditBlockNew();
    if (!pattern_ops)
        return -1;
    // Both blocks are reused between calls, so operations left from an earlier alignment would
    // otherwise end up in this script.
    GapPrelimEditBlockReset(gap_align->forward_block);
    GapPrelimEditBlockReset(gap_align->reverse_block);

    int32_t q_out = 0, s_out = 0;
    int32_t score = Tovin_SemiGappedAlign(query, subject, q_start, s_start, &q_out, &s_out, false,
                                          gap_align->reverse_block, gap_align, score_params,
                                          q_start, false, true, nullptr);
    // q_out and s_out are overwritten by the right extension, so the begin coordinates have to be
    // taken now.
    gap_align->q_begin = q_start - q_out;
    gap_align->s_begin = s_start - s_out;

    SOccurrenceAligner al{query + q_start, subject + s_start,
                          gap_align->score_block->score_matrix->scores, score_params->gap_open,
                          score_params->gap_extend, pattern_ops};
    if (pattern_blk->pattern_kind == ePHIPatternSegments) {
        std::vector<int32_t> place[2][2];
        // Both searches work through pattern_blk->one_word, one after the other. Each loads its
        // own segment masks, so the second does not depend on what the first left there.
        const bool placed =
            s_PHISegmentedOccurrencePath(query + q_start, q_pat_length, pattern_blk,
                                         &place[0][0], &place[0][1])
            && s_PHISegmentedOccurrencePath(subject + s_start, s_pat_length, pattern_blk,
                                            &place[1][0], &place[1][1]);
        if (placed)
            s_AlignSegmented(pattern_blk, place, al);
        else  // no placement: the two stretches are aligned as a whole
            al.Runs(q_pat_length, s_pat_length);
    } else {
        const bool one = pattern_blk->pattern_kind == ePHIPatternFitsWord;
        TAlternative qa = one ? s_PHIOneWordAlternative(query + q_start, q_pat_length, pattern_blk)
                              : s_PHIMultiWordAlternative(query + q_start, q_pat_length,
                                                          pattern_blk);
        TAlternative sa = one ? s_PHIOneWordAlternative(subject + s_start, s_pat_length,
                                                        pattern_blk)
                              : s_PHIMultiWordAlternative(subject + s_start, s_pat_length,
                                                          pattern_blk);
        s_AlignAlternatives(qa, sa, al);
    }
    // Whatever the pattern walk left of the occurrences is aligned as a run.
    al.Runs(q_pat_length - al.qc, s_pat_length - al.sc);
    int16_t status = al.status;
    // The pattern operations must be in reverse_block before the script is built from the two
    // blocks. The temporary block is released on success and failure alike, as nothing returns
    // between its creation and this point except the failed allocation itself.
    if (status == 0)
        status = GapPrelimEditBlockAppend(gap_align->reverse_block, pattern_ops);
    GapPrelimEditBlockFree(pattern_ops);

    const int32_t q_last = q_start + q_pat_length - 1, s_last = s_start + s_pat_length - 1;
    if (q_last < query_length && s_last < subject_length) {
        score += Tovin_SemiGappedAlign(query + q_last, subject + s_last,
                                       query_length - q_last - 1, subject_length - s_last - 1,
                                       &q_out, &s_out, false, gap_align->forward_block,
                                       gap_align, score_params, q_last, false, false, nullptr);
        gap_align->q_end = q_last + q_out + 1;
        gap_align->s_end = s_last + s_out + 1;
    } else {
        gap_align->q_end = q_last;
        gap_align->s_end = s_last;
    }
    // The script of an earlier alignment belongs to gap_align and is deleted before its pointer is
    // replaced.
    GapEditScriptDelete(gap_align->script);
    gap_align->script =
        Tovin_PrelimEditBlockToGapEditScript(gap_align->reverse_block, gap_align->forward_block);
    gap_align->best_score = score;
    // Coordinates, script and score are set even when the pattern part failed, so only the return
    // value tells a caller that the script is incomplete.
    return status ? -1 : 0;
}

}  // namespace vorn
