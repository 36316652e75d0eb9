// Splice junctions between consecutive exons of a chain: the boundary moves
// to a donor and acceptor signal, pieces on one diagonal are merged, short
// read gaps are filled from the subject overhangs.
#include "tovin_jumper_private.hpp"

#include <algorithm>
#include <cstdlib>

namespace vorn {

namespace {

// The donor is the two subject bases right after exon A, the acceptor the two right before exon B,
// each as one code from D().
struct SSignal {
    uint8_t donor;
    uint8_t acceptor;
};

// The first base is the higher digit: GT is 2 * 4 + 3 = 11 and AG is 0 * 4 + 2 = 2. Edge bytes
// hold their two bases in the same form, so they can be compared directly.
constexpr uint8_t D(char a, char b)
{
    auto code = [](char c) { return c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : 3; };
    return static_cast<uint8_t>(code(a) * 4 + code(b));
}

/// Signals for exons overlapping on the read, in the order tried.
const SSignal kOverlapSignals[] = {
    {D('G', 'T'), D('A', 'G')}, {D('C', 'T'), D('A', 'C')}, {D('G', 'C'), D('A', 'G')},
    {D('C', 'T'), D('G', 'C')}, {D('A', 'T'), D('A', 'C')}, {D('G', 'T'), D('A', 'T')},
    {D('G', 'T'), D('T', 'G')}, {D('C', 'A'), D('A', 'C')}, {D('G', 'T'), D('G', 'G')},
    {D('C', 'C'), D('A', 'C')}, {D('G', 'T'), D('A', 'A')}, {D('T', 'T'), D('A', 'C')},
    {D('G', 'A'), D('A', 'G')}, {D('C', 'T'), D('T', 'C')}, {D('T', 'T'), D('A', 'G')},
    {D('C', 'T'), D('A', 'A')}, {D('A', 'T'), D('A', 'G')}, {D('C', 'T'), D('A', 'T')},
    {D('G', 'G'), D('A', 'G')}, {D('C', 'T'), D('C', 'C')}, {D('A', 'T'), D('A', 'T')},
    {D('A', 'T'), D('A', 'A')}, {D('T', 'T'), D('A', 'T')}};

/// Signals for exons separated by unaligned read bases.
const SSignal kGapSignals[] = {{D('G', 'T'), D('A', 'G')}, {D('C', 'T'), D('A', 'C')}};

// Gives a reference into mapping_info, which must exist; s_ChainFindSpliceSites checks this before
// any helper here runs.
inline uint8_t& s_Right(TovinHSP* h)
{
    return h->mapping_info->right_edge;
}

inline uint8_t& s_Left(TovinHSP* h)
{
    return h->mapping_info->left_edge;
}

inline int32_t s_NumEdits(const TovinHSP* h)
{
    return h->mapping_info->edits ? h->mapping_info->edits->num_edits : 0;
}

inline const JumperEdit& s_Edit(const TovinHSP* h, int32_t i)
{
    return h->mapping_info->edits->edits[i];
}

// Two known bases replace the whole byte, flags included. If either is unknown or ambiguous, the
// old code stays and only the splice flag is dropped.
inline void s_SetCode(uint8_t& edge, int32_t first, int32_t second)
{
    if (first >= 0 && first <= 3 && second >= 0 && second <= 3)
        edge = static_cast<uint8_t>(first * 4 + second);
    else
        edge &= static_cast<uint8_t>(~kMapperEdgeSplice);
}

/// Cuts A's end past its last edit, noting the subject bases now after it.
void s_CutPastLastEdit(TovinHSP* a, const uint8_t* read)
{
    const JumperEdit e = s_Edit(a, s_NumEdits(a) - 1);
    const int32_t x = e.query_pos, end = a->query.end;
    // After the last edit the read equals the subject, so read bases can stand for the subject
    // bases just cut off. From the old end on nothing is known, hence -1.
    auto base = [&](int32_t pos) { return pos < end ? read[pos] : -1; };
    if (e.query_base == JUMPER_GAP_BASE) {
        // Counted in subject bases, since the deleted base is not on the read. With end 50 and the
        // deletion at 47, three aligned bases and the deleted one go, and the edge becomes the
        // deleted base followed by read[47].
        s_HSPTrim(a, end - x + 1, false, false, -4, -4, -4);
        s_SetCode(s_Right(a), e.subject_base, base(x));
    } else if (e.subject_base == JUMPER_GAP_BASE) {
        // The inserted base has no subject partner, so the subject continues with the bases
        // aligned to x + 1 and x + 2.
        s_HSPTrim(a, end - x, true, false, -4, -4, -4);
        s_SetCode(s_Right(a), base(x + 1), base(x + 2));
    } else {
        s_HSPTrim(a, end - x, true, false, -4, -4, -4);
        s_SetCode(s_Right(a), e.subject_base, base(x + 1));
    }
}

/// Cuts B's start past its first edit, noting the subject bases now before it.
void s_CutPastFirstEdit(TovinHSP* b, const uint8_t* read)
{
    // Taken by value, because trimming at the start moves the edits down and a reference would
    // then show another edit.
    const JumperEdit e = s_Edit(b, 0);
    const int32_t x = e.query_pos, start = b->query.offset;
    auto base = [&](int32_t pos) { return pos >= start ? read[pos] : -1; };
    if (e.query_base == JUMPER_GAP_BASE) {
        s_HSPTrim(b, x - start + 1, false, true, -4, -4, -4);
        s_SetCode(s_Left(b), base(x - 1), e.subject_base);
    } else if (e.subject_base == JUMPER_GAP_BASE) {
        s_HSPTrim(b, x - start + 1, true, true, -4, -4, -4);
        s_SetCode(s_Left(b), base(x - 2), base(x - 1));
    } else {
        // With start 10 and a mismatch at 12, three bases go and B starts at 13. The two subject
        // bases before it are then read[11], which matched, and the edit's subject base.
        s_HSPTrim(b, x - start + 1, true, true, -4, -4, -4);
        s_SetCode(s_Left(b), base(x - 1), e.subject_base);
    }
}

void s_ClearSplice(TovinHSP* a, TovinHSP* b)
{
    s_Right(a) &= static_cast<uint8_t>(~kMapperEdgeSplice);
    s_Left(b) &= static_cast<uint8_t>(~kMapperEdgeSplice);
}

// Overwrites both bytes completely, so any other flag on these two edges is lost, whereas
// s_ClearSplice removes only the splice flag and keeps the bases.
void s_SetSplice(TovinHSP* a, TovinHSP* b, const SSignal& sig)
{
    s_Right(a) = static_cast<uint8_t>(sig.donor | kMapperEdgeSplice);
    s_Left(b) = static_cast<uint8_t>(sig.acceptor | kMapperEdgeSplice);
}

/// Moves a junction of exons that overlap on the read to a signal.
void s_ResolveOverlap(TovinHSP* a, TovinHSP* b, const uint8_t* read)
{
    int32_t p = b->query.offset, e = a->query.end;
    // Edits inside the shared read range [p, e) show which exon fits it worse.
    int32_t na = 0, nb = 0;
    for (int32_t i = 0; i < s_NumEdits(a); ++i)
        na += s_Edit(a, i).query_pos >= p;
    for (int32_t i = 0; i < s_NumEdits(b); ++i)
        nb += s_Edit(b, i).query_pos < e;
    const bool b_edit_at_end = s_NumEdits(b) > 0 && s_Edit(b, 0).query_pos == e;
    // The exon with more edits in the overlap gives them up one at a time. Each cut also shortens
    // the overlap, so the other exon's bases take over there. The loop stops when the exon is down
    // to one base or less.
    if (na > nb) {
        while (s_NumEdits(a) > 0 && s_Edit(a, s_NumEdits(a) - 1).query_pos >= p
               && a->query.end > a->query.offset + 1)
            s_CutPastLastEdit(a, read);
    } else if (nb > na) {
        while (s_NumEdits(b) > 0 && s_Edit(b, 0).query_pos < e
               && b->query.end > b->query.offset + 1)
            s_CutPastFirstEdit(b, read);
    }
    // The cuts have moved the boundaries, so the overlap and the edits in it are determined again.
    p = b->query.offset;
    e = a->query.end;
    int32_t left_in_overlap = 0;
    for (int32_t i = 0; i < s_NumEdits(a); ++i)
        left_in_overlap += s_Edit(a, i).query_pos >= p;
    for (int32_t i = 0; i < s_NumEdits(b); ++i)
        left_in_overlap += s_Edit(b, i).query_pos < e;
    // The search below takes the shared read bases for the subject bases of both exons, which
    // fails if edits remain there. A tie with edits on both sides gives no reason to prefer one
    // exon. In these cases the junction stays unmarked.
    if ((na == nb && na > 0) || left_in_overlap > 0 || (na == 0 && b_edit_at_end)) {
        s_ClearSplice(a, b);
        return;
    }
    // The cuts may have pulled the exons apart; their edges then keep what the cuts noted. The
    // limit of 1000 shared bases matches the array, which has room for four more.
    if (p > e || e - p > 1000)
        return;
    // S: two bases before B, the shared read bases, two bases after A.
    const int32_t n = e - p + 4;
    uint8_t S[1004];
    S[0] = (s_Left(b) >> 2) & 3;
    S[1] = s_Left(b) & 3;
    for (int32_t k = p; k < e; ++k)
        S[k - p + 2] = read[k];
    S[n - 2] = (s_Right(a) >> 2) & 3;
    S[n - 1] = s_Right(a) & 3;
    for (const SSignal& sig : kOverlapSignals) {
        // K shared bases go to A and the rest to B. With p 40, e 43 and k 1, both meet at 41: S[1]
        // and S[2] are the two bases before B, S[3] and S[4] the two after A. An earlier signal in
        // the table wins over a later one at any position.
        for (int32_t k = 0; k <= e - p; ++k) {
            if (S[k] * 4 + S[k + 1] != sig.acceptor || S[k + 2] * 4 + S[k + 3] != sig.donor)
                continue;
            const int32_t cut_a = e - (p + k);
            GapEditScript* as = a->edit_script;
            GapEditScript* bs = b->edit_script;
            // Both cuts must stay inside one aligned run and leave at least one base of it, so
            // that shortening the run is enough and no run has to be removed.
            if (!as || !bs || as->kinds[as->run_count - 1] != eGapOpAligned
                || as->lengths[as->run_count - 1] <= cut_a || bs->kinds[0] != eGapOpAligned
                || bs->lengths[0] <= k)
                continue;
            a->query.end -= cut_a;
            a->subject.end -= cut_a;
            a->edit_script->lengths[a->edit_script->run_count - 1] -= cut_a;
            // Each base given up was a match, since the overlap has no edits left; score and
            // identities therefore drop by one per base and the edits need no change.
            a->score -= cut_a;
            a->num_ident -= cut_a;
            b->query.offset += k;
            b->subject.offset += k;
            b->edit_script->lengths[0] -= k;
            b->score -= k;
            b->num_ident -= k;
            s_SetSplice(a, b, sig);
            return;
        }
    }
    s_ClearSplice(a, b);
}

/// A and B on one diagonal, 0 or 1 read base apart: one HSP, or null.
TovinHSP* s_MergeOnDiagonal(const TovinHSP* a, const TovinHSP* b, const uint8_t* read,
                            const SMapperScores& sc)
{
    const int32_t gap = b->query.offset - a->query.end;
    // Works on copies, so a failure leaves A and B as they were; the caller frees the originals
    // only after success.
    TovinHSP* m = Tovin_HSPClone(a);
    GapEditScript* bs = GapEditScriptDup(b->edit_script);
    JumperEditsBlock* be = b->mapping_info->edits ? JumperEditsBlockDup(b->mapping_info->edits)
                                                  : JumperEditsBlockNew(0);
    bool ok = m && bs && be && m->edit_script;
    if (ok && !m->mapping_info->edits)
        ok = (m->mapping_info->edits = JumperEditsBlockNew(0)) != nullptr;
    // The single read base between the exons needs its own aligned run and edit, or script and
    // edits would not cover the new read span.
    if (ok && gap == 1) {
        GapEditScript* one = GapEditScriptNew(1);
        JumperEditsBlock* oe = JumperEditsBlockNew(1);
        ok = one && oe;
        if (ok) {
            one->kinds[0] = eGapOpAligned;
            one->lengths[0] = 1;
            const int32_t pos = a->query.end;
            oe->edits[oe->num_edits++] = {pos, read[pos], read[pos]};
            ok = GapEditScriptCombine(&m->edit_script, &one)
                && JumperEditsBlockCombine(&m->mapping_info->edits, &oe);
        }
        GapEditScriptDelete(one);
        JumperEditsBlockFree(oe);
    }
    // B's part goes on last, after the filler base, to keep runs and edits in read order.
    ok = ok && GapEditScriptCombine(&m->edit_script, &bs)
        && JumperEditsBlockCombine(&m->mapping_info->edits, &be);
    GapEditScriptDelete(bs);
    JumperEditsBlockFree(be);
    if (!ok)
        return Tovin_HSPFree(m);
    m->query.end = b->query.end;
    m->subject.end = b->subject.end;
    s_HSPScoreFromEdits(m, sc.penalty, sc.gap_open, sc.gap_extend);
    TovinHSPMappingInfo* mi = m->mapping_info;
    // The clone brought A's left edge and overhangs, so only the right side has to come from B.
    mi->right_edge = b->mapping_info->right_edge;
    SequenceOverhangs* mo = mi->subject_overhangs;
    const SequenceOverhangs* bo = b->mapping_info->subject_overhangs;
    if (mo) {
        free(mo->right);
        mo->right = nullptr;
        mo->right_len = 0;
        if (bo && bo->right_len > 0) {
            // Copied, not shared, because B is freed together with its overhangs after the merge.
            mo->right = static_cast<uint8_t*>(malloc(bo->right_len));
            if (!mo->right)
                return Tovin_HSPFree(m);
            std::copy(bo->right, bo->right + bo->right_len, mo->right);
            mo->right_len = bo->right_len;
        }
    }
    return m;
}

inline const SequenceOverhangs* s_Ov(const TovinHSP* h)
{
    return h->mapping_info->subject_overhangs;
}

/// Places a junction across unaligned read bases with a gap signal.
void s_ResolveGap(TovinHSP* a, TovinHSP* b, const uint8_t* read, const SMapperScores& sc)
{
    const int32_t e = a->query.end, p = b->query.offset, g = p - e;
    const SequenceOverhangs* ao = s_Ov(a);
    const SequenceOverhangs* bo = s_Ov(b);
    // Both overhangs must be at least as long as the read gap, as either exon may have to take all
    // of its bases.
    if (!ao || !bo || ao->right_len < g || bo->left_len < g) {
        s_ClearSplice(a, b);
        return;
    }
    const int32_t L = bo->left_len, R = ao->right_len;
    // Donor at A's end, acceptor searched in B's left overhang.
    for (int32_t u = 0; u <= 3 && a->query.end - a->query.offset > u; ++u) {
        for (const SSignal& sig : kGapSignals) {
            int32_t d0, d1;
            if (u == 0) {
                if (R < 2)
                    continue;
                d0 = ao->right[0];
                d1 = ao->right[1];
            } else if (u == 1) {
                d0 = read[e - 1];
                d1 = ao->right[0];
            } else {
                d0 = read[e - u];
                d1 = read[e - u + 1];
            }
            if (d0 * 4 + d1 != sig.donor)
                continue;
            // An acceptor at i leaves left[i + 2] to left[L - 1] for B's extension. With L 30, g 4
            // and u 0, i is 23 or 24: at 24 four overhang bases face the four read bases, at 23
            // there are five and one becomes a deletion.
            const int32_t M = L - g - u - 3;
            const int32_t lo = std::max(M - 1, L - g + u - 3);
            const int32_t hi = std::min({M + 1, L, L - g + u - 1});
            for (int32_t i = std::max(lo, 0); i <= hi && i + 1 < L; ++i) {
                if (bo->left[i] * 4 + bo->left[i + 1] != sig.acceptor)
                    continue;
                if (u > 0)
                    s_HSPTrim(a, u, true, false, sc.penalty, sc.gap_open, sc.gap_extend);
                if (s_HSPExtendIntoOverhang(b, read, e - u, p - 1, i + 2, L - 1, sc, true) == 0)
                    s_SetSplice(a, b, sig);
                // The first match settles the junction even if the extension failed; the edges are
                // then not marked as spliced.
                return;
            }
        }
    }
    // Acceptor at B's start, donor searched in A's right overhang.
    for (int32_t v = 0; v <= 3 && b->query.end - b->query.offset > v; ++v) {
        if (v >= 3 && s_NumEdits(b) > 0 && s_Edit(b, 0).query_pos == 0)
            break;
        for (const SSignal& sig : kGapSignals) {
            // The acceptor is read as if B started v bases later, so bases that B would give up
            // come from the read and the others from its left overhang.
            int32_t a0, a1;
            if (v == 0) {
                if (L < 2)
                    continue;
                a0 = bo->left[L - 2];
                a1 = bo->left[L - 1];
            } else if (v == 1) {
                a0 = bo->left[L - 1];
                a1 = read[p];
            } else {
                a0 = read[p + v - 2];
                a1 = read[p + v - 1];
            }
            if (a0 * 4 + a1 != sig.acceptor)
                continue;
            // A has to take the g unaligned bases and the v bases cut from B. With g 4 and v 1
            // that is five read bases against four, five or six overhang bases, so one inserted or
            // deleted base is accepted.
            const int32_t w = g + v;
            for (int32_t j = std::max(w, 1) - 1; j <= std::min(w + 1, R) && j + 1 < R; ++j) {
                if (j < w - 1 || ao->right[j] * 4 + ao->right[j + 1] != sig.donor)
                    continue;
                if (v > 0)
                    s_HSPTrim(b, v, true, true, sc.penalty, sc.gap_open, sc.gap_extend);
                // The extension runs up to the base before the donor. Together with the trim above
                // it makes A end exactly where B now starts on the read.
                if (s_HSPExtendIntoOverhang(a, read, e, p + v - 1, 0, j - 1, sc, false) == 0)
                    s_SetSplice(a, b, sig);
                return;
            }
        }
    }
    s_ClearSplice(a, b);
}

bool s_HasMappingInfo(const TovinHSP* h)
{
    return h && h->mapping_info;
}

}  // namespace

// Goes through neighbouring HSPs in read order, chooses a treatment by how they lie on the read
// and subject, then removes those out of order and rescores the chain. Edits the chains in place;
// returns -1 only when the query or its info is missing.
int s_ChainFindSpliceSites(HSPChain* list, const uint8_t* query,
                           const TovinQueryInfo* query_info, const SMapperScores& sc)
{
    if (!query || !query_info)
        return -1;
    for (HSPChain* chain = list; chain; chain = chain->next) {
        if (!chain->hsps)
            continue;
        const TovinContextInfo& ctx = query_info->context_array[chain->hsps->hsp->context];
        const uint8_t* read = query + ctx.query_offset;
        const int32_t read_length = ctx.context_length;
        int32_t count = 0;
        for (HSPContainer* c = chain->hsps; c; c = c->next)
            ++count;
        for (HSPContainer* c = chain->hsps; c && c->next;) {
            TovinHSP* a = c->hsp;
            TovinHSP* b = c->next->hsp;
            if (!s_HasMappingInfo(a) || !s_HasMappingInfo(b)) {
                c = c->next;
                continue;
            }
            const int32_t e = a->query.end, p = b->query.offset;
            // Also covers exons that just touch, where no base is shared and only the bases in the
            // two edges are tested.
            if (a->query.offset < p && p <= e) {
                s_ResolveOverlap(a, b, read);
            } else {
                const int32_t g = p - e;
                const int32_t sg = b->subject.offset - a->subject.end;
                // The same short distance on both sequences means one diagonal and no intron, so
                // the HSPs are joined instead of being given a junction.
                if (g >= 1 && g < 10 && sg == g) {
                    // A gap of 2 to 9 is first filled from A's right overhang; if that works, A
                    // ends where B starts and the distance below is 0. If not, the distance is
                    // still above 1 and no merge follows. A gap of 1 goes to the merge directly.
                    if (g > 1)
                        s_HSPExtendIntoOverhang(a, read, e, p - 1, 0, sg - 1, sc, false);
                    const int32_t rg = b->query.offset - a->query.end;
                    const int32_t rs = b->subject.offset - a->subject.end;
                    if (rg == rs && (rg == 0 || rg == 1)) {
                        if (TovinHSP* m = s_MergeOnDiagonal(a, b, read, sc)) {
                            Tovin_HSPFree(c->hsp);
                            c->hsp = m;
                            HSPContainer* gone = c->next;
                            c->next = gone->next;
                            gone->next = nullptr;
                            HSPContainerFree(gone);
                            // C stays in place, so the merged HSP is compared with its new
                            // neighbour.
                            continue;  // the merged HSP with the one after B
                        }
                    }
                } else if (g >= 1) {
                    // Unequal distances, or a read gap of ten or more, are treated as a junction
                    // with unaligned read bases in between.
                    s_ResolveGap(a, b, read, sc);
                }
            }
            c = c->next;
        }
        // HSPs out of order on the read or the subject: the weaker goes.
        for (HSPContainer* c = chain->hsps; c && c->next;) {
            TovinHSP* a = c->hsp;
            TovinHSP* b = c->next->hsp;
            if (b->query.offset > a->query.offset && b->subject.offset > a->subject.offset) {
                c = c->next;
                continue;
            }
            HSPContainer* gone = c->next;
            // On a tie the earlier HSP stays. C does not move on, so the survivor is checked
            // against the next HSP as well.
            if (a->score >= b->score) {
                c->next = gone->next;
            } else {
                // Swaps the HSPs between the containers, so that freeing the second container
                // frees the weaker HSP in both cases.
                c->hsp = b;
                gone->hsp = a;
                c->next = gone->next;
            }
            gone->next = nullptr;
            HSPContainerFree(gone);
        }
        // Count was taken before any merge or removal, so a chain reduced to one HSP is rescored
        // too. One that began with a single HSP had nothing changed and keeps its score.
        if (count >= 2)
            s_ChainScore(chain, sc, read_length);
    }
    return 0;
}

}  // namespace vorn
