// Chains of a read's mapped HSPs on one subject, and the surgery the mapper
// applies to single mapped HSPs: rescoring from the edits, cutting an end,
// and extending an end over a short gap against its subject overhang.
#include "tovin_jumper_private.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {

// ---------------------------------------------------------------------------
// Records

HSPContainer* HSPContainerNew(TovinHSP** hsp)
{
    if (!hsp)
        return nullptr;
    HSPContainer* c = static_cast<HSPContainer*>(calloc(1, sizeof(HSPContainer)));
    if (!c)
        return nullptr;
    // Ownership moves into the container and the caller's pointer is cleared. If the allocation
    // above fails, the pointer is left alone and the caller still owns the HSP.
    c->hsp = *hsp;
    *hsp = nullptr;
    return c;
}

// Frees everything from this container onward, HSPs included. To free a single container, cut its
// next pointer first, as s_RemoveContainer does.
HSPContainer* HSPContainerFree(HSPContainer* list)
{
    while (list) {
        HSPContainer* next = list->next;
        Tovin_HSPFree(list->hsp);
        free(list);
        list = next;
    }
    return nullptr;
}

// Deep copy in the same order, all or nothing: if one clone fails, the part already built is freed
// and null returned. Null also comes back for an empty list.
HSPContainer* HSPContainerDup(const HSPContainer* list)
{
    if (!list || !list->hsp)
        return nullptr;
    HSPContainer* head = nullptr;
    HSPContainer** tail = &head;
    for (; list; list = list->next) {
        TovinHSP* copy = Tovin_HSPClone(list->hsp);
        HSPContainer* c = copy ? HSPContainerNew(&copy) : nullptr;
        if (!c) {
            // Copy is still set here only when the container could not be made; HSPContainerNew
            // clears it on success.
            Tovin_HSPFree(copy);
            return HSPContainerFree(head);
        }
        *tail = c;
        tail = &c->next;
    }
    return head;
}

// Zeroed apart from the context and adapter, which starts at -1 so that an unset value differs
// from position 0.
HSPChain* HSPChainNew(int32_t context)
{
    HSPChain* c = static_cast<HSPChain*>(calloc(1, sizeof(HSPChain)));
    if (c) {
        c->context = context;
        c->adapter = -1;
    }
    return c;
}

HSPChain* HSPChainFree(HSPChain* list)
{
    while (list) {
        HSPChain* next = list->next;
        // The mate may outlive this chain, so its link back is cleared. The test leaves a mate
        // alone that has meanwhile been paired with another chain.
        if (list->pair && list->pair->pair == list)
            list->pair->pair = nullptr;
        HSPContainerFree(list->hsps);
        free(list);
        list = next;
    }
    return nullptr;
}

// The clone gets its own HSPs but neither next nor pair, so it belongs to no list and can be freed
// without touching the source's mate.
HSPChain* CloneChain(const HSPChain* chain)
{
    if (!chain)
        return nullptr;
    HSPChain* c = HSPChainNew(chain->context);
    if (!c)
        return nullptr;
    // A null copy of a non-empty list means failure, so the half-built clone is dropped instead of
    // being returned without HSPs.
    if (chain->hsps && !(c->hsps = HSPContainerDup(chain->hsps)))
        return HSPChainFree(c);
    c->oid = chain->oid;
    c->score = chain->score;
    c->adapter = chain->adapter;
    c->polya = chain->polya;
    return c;
}

TovinMappingResults* Tovin_MappingResultsNew(void)
{
    return static_cast<TovinMappingResults*>(calloc(1, sizeof(TovinMappingResults)));
}

// Accepts null and results whose chain_lists was never allocated, and frees each query's whole
// list of chains.
int Tovin_MappingResultsFree(TovinMappingResults* results)
{
    if (results) {
        for (int32_t i = 0; results->chain_lists && i < results->num_queries; ++i)
            HSPChainFree(results->chain_lists[i]);
        free(results->chain_lists);
        free(results);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Single HSPs

static inline bool s_IsDeletion(const JumperEdit& e)
{
    return e.query_base == JUMPER_GAP_BASE;
}

// An edit with gaps on both sides counts as a deletion, which keeps the three kinds disjoint: each
// edit is exactly one of them.
static inline bool s_IsInsertion(const JumperEdit& e)
{
    return e.subject_base == JUMPER_GAP_BASE && e.query_base != JUMPER_GAP_BASE;
}

static inline bool s_IsMismatch(const JumperEdit& e)
{
    return !s_IsDeletion(e) && !s_IsInsertion(e);
}

// Needs no sequences: read bases between edits are matches worth 1 each, so the edits must be in
// read order. For a read span of 0 to 20 with one mismatch at 5 and a penalty of -4, the score is
// 5 - 4 + 14 = 15 with 19 identities. Updates score and num_ident in the HSP.
int32_t s_HSPScoreFromEdits(TovinHSP* hsp, int32_t penalty, int32_t gap_open,
                            int32_t gap_extend)
{
    if (!hsp)
        return 0;
    const JumperEditsBlock* edits = hsp->mapping_info ? hsp->mapping_info->edits : nullptr;
    int32_t p = hsp->query.offset;
    int32_t score = 0, ident = 0;
    enum { kNone, kDel, kIns, kMis } prev = kNone;
    for (int32_t i = 0; edits && i < edits->num_edits; ++i) {
        const JumperEdit& e = edits->edits[i];
        // An edit at or before the current position adds no matches, as happens between adjacent
        // edits.
        const int32_t m = std::max(0, e.query_pos - p);
        score += m;
        ident += m;
        if (s_IsDeletion(e)) {
            // A gap is opened only after matches or an edit of another kind; further bases of the
            // same gap pay the extension alone. After ten matches, two deletions at one position
            // cost one gap_open and two gap_extend.
            score += gap_extend + (m > 0 || (prev != kNone && prev != kDel) ? gap_open : 0);
            // A deletion uses no read base, so the next edit may have the same query_pos; the
            // other two kinds advance by one.
            p = e.query_pos;
            prev = kDel;
        } else if (s_IsInsertion(e)) {
            score += gap_extend + (m > 0 || (prev != kNone && prev != kIns) ? gap_open : 0);
            p = e.query_pos + 1;
            prev = kIns;
        } else {
            score += penalty;
            p = e.query_pos + 1;
            prev = kMis;
        }
    }
    // The bases after the last edit are matches. Without an edits block this covers the whole read
    // span.
    const int32_t tail = std::max(0, hsp->query.end - p);
    score += tail;
    ident += tail;
    hsp->score = score;
    hsp->num_ident = ident;
    return score;
}

// Cuts count bases of the read or the subject off one end, and the other sequence loses whatever
// was aligned to them. Walks the script's runs inward, then brings coordinates, edits and score
// into line. A count above the HSP's length leaves it empty. Edge codes and overhangs are not
// updated, so the caller must see to them.
int s_HSPTrim(TovinHSP* hsp, int32_t count, Boolean query_bases, Boolean from_start,
              int32_t penalty, int32_t gap_open, int32_t gap_extend)
{
    if (!hsp || !hsp->edit_script || count <= 0)
        return -1;
    GapEditScript* s = hsp->edit_script;
    JumperEditsBlock* edits = hsp->mapping_info ? hsp->mapping_info->edits : nullptr;
    // Only aligned runs and gaps of this kind use up the count. With runs of 3 aligned, 2 gap in
    // query and 10 aligned, cutting 4 read bases from the start takes 3, the whole gap and 1 more:
    // 4 read bases and 6 subject bases.
    const EGapOpType counted = query_bases ? eGapOpGapInSubject : eGapOpGapInQuery;
    int32_t remaining = count, cq = 0, cs = 0;
    int32_t removed_runs = 0;
    // Edits of the removed part, taken from the same end.
    int32_t edits_gone = 0;
    const int32_t n_edits = edits ? edits->num_edits : 0;
    // Indexes from the end being cut, so edits_gone can count upward in both directions.
    auto edit_at = [&](int32_t k) -> const JumperEdit& {
        return edits->edits[from_start ? k : n_edits - 1 - k];
    };
    int32_t q = from_start ? hsp->query.offset : hsp->query.end;
    for (int32_t r = 0; r < s->run_count && remaining > 0; ++r) {
        const int32_t idx = from_start ? r : s->run_count - 1 - r;
        int32_t& len = s->lengths[idx];
        const EGapOpType kind = s->kinds[idx];
        int32_t take;
        if (kind == eGapOpAligned) {
            take = std::min(len, remaining);
            remaining -= take;
            cq += take;
            cs += take;
            // Removed aligned bases cover [lo, hi) on the read, and the mismatches inside go with
            // them. Gap edits stop this loop, since they are counted with their own run below.
            const int32_t lo = from_start ? q : q - take, hi = from_start ? q + take : q;
            while (edits_gone < n_edits && s_IsMismatch(edit_at(edits_gone))
                   && edit_at(edits_gone).query_pos >= lo && edit_at(edits_gone).query_pos < hi)
                ++edits_gone;
            q = from_start ? hi : lo;
        } else {
            const bool on_query = kind == eGapOpGapInSubject;
            if (kind == counted) {
                take = std::min(len, remaining);
                remaining -= take;
            } else {
                // A gap in the sequence being counted consumes nothing of the count, so it is
                // dropped whole when the cut has to go past it.
                take = len;
            }
            (on_query ? cq : cs) += take;
            if (on_query)
                q += from_start ? take : -take;
            // Relies on the edits holding one entry per gap base, while the script holds one run
            // per gap.
            edits_gone = std::min(n_edits, edits_gone + take);
        }
        len -= take;
        if (len > 0)
            break;
        ++removed_runs;
    }
    if (removed_runs > 0) {
        const int32_t left = s->run_count - removed_runs;
        // A cut at the start must move the remaining runs down; at the end, lowering run_count is
        // enough.
        if (from_start && left > 0) {
            memmove(s->kinds, s->kinds + removed_runs, left * sizeof(EGapOpType));
            memmove(s->lengths, s->lengths + removed_runs, left * sizeof(int32_t));
        }
        s->run_count = left;
    }
    if (from_start) {
        hsp->query.offset += cq;
        hsp->subject.offset += cs;
        // The gapped start may have been in the removed part, so it is raised to the new offset
        // where needed.
        hsp->query.gapped_start = std::max(hsp->query.gapped_start, hsp->query.offset);
        hsp->subject.gapped_start = std::max(hsp->subject.gapped_start, hsp->subject.offset);
    } else {
        hsp->query.end -= cq;
        hsp->subject.end -= cs;
    }
    if (edits && edits_gone > 0) {
        if (from_start)
            memmove(edits->edits, edits->edits + edits_gone,
                    (n_edits - edits_gone) * sizeof(JumperEdit));
        edits->num_edits = n_edits - edits_gone;
    }
    // Must come after both the coordinates and the edits have been updated, because the score is
    // counted from them.
    s_HSPScoreFromEdits(hsp, penalty, gap_open, gap_extend);
    return 0;
}

// Aligns read bases query_from to query_to with a stretch of the overhang, both inclusive, and
// joins the piece to one end of the HSP. The read range must touch that end, as the coordinates
// are moved by the lengths only. Returns -1 if the ranges do not fit or a step fails, and 0
// without change when both are empty.
int s_HSPExtendIntoOverhang(TovinHSP* hsp, const uint8_t* query, int32_t query_from,
                            int32_t query_to, int32_t overhang_from, int32_t overhang_to,
                            const SMapperScores& scores, Boolean left)
{
    if (!hsp || !query || !hsp->mapping_info || !hsp->mapping_info->subject_overhangs)
        return -1;
    const SequenceOverhangs* o = hsp->mapping_info->subject_overhangs;
    const uint8_t* ov = left ? o->left : o->right;
    const int32_t ov_len = left ? o->left_len : o->right_len;
    // A range whose end is one below its start is empty and allowed: the bases on the other side
    // then become one gap.
    const int32_t lq = query_to - query_from + 1, ls = overhang_to - overhang_from + 1;
    if (!ov || lq < 0 || ls < 0 || overhang_from < 0 || overhang_to >= ov_len)
        return -1;
    if (lq == 0 && ls == 0)
        return 0;
    // JumperFindEdits is given the subject packed four bases to a byte, first base highest, while
    // the overhang holds one per byte. Base 5 goes to byte 1, shifted left by 4. The extra byte
    // keeps the buffer non-empty.
    std::vector<uint8_t> packed(ov_len / 4 + 1, 0);
    for (int32_t k = 0; k < ov_len; ++k)
        packed[k / 4] |= static_cast<uint8_t>((ov[k] & 3) << (2 * (3 - k % 4)));
    static const JumperJump kLonger[] = {{1, 1, 2, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}};
    static const JumperJump kShorter[] = {{1, 1, 2, 0}, {0, 1, 1, 0}, {1, 1, 0, 0}};
    // With equal lengths no gap is needed; otherwise the chosen table has a step that advances
    // only the longer side.
    const JumperJump* table = lq == ls ? jumper_ungapped : lq > ls ? kLonger : kShorter;
    TovinGapAlignStruct tmp{};
    tmp.jumper_mem = JumperGapAlignNew(2 * std::max(1, lq + ls));
    if (!tmp.jumper_mem)
        return -1;
    JumperPrelimEditBlock* block = tmp.jumper_mem->right_prelim_block;
    int32_t qe = 0, se = 0, ident = 0;
    int status = 0;
    // The score of this extension is discarded, since the whole HSP is rescored at the end. Only
    // the operations in the block and the lengths reached are used.
    if (lq > 0 && ls > 0)
        JumperExtendRightWithTraceback(query + query_from, ov + overhang_from, lq, ls,
                                       JumperScores{1, 0, 0, 0}, 20, 20, table, &qe, &se, block,
                                       &ident, false);
    // The piece must cover both ranges completely. If the extension stops at 2 of 3 read bases and
    // 2 of 2 overhang bases, one insertion is added.
    for (int32_t k = qe; k < lq && !status; ++k)
        status = JumperPrelimEditBlockAdd(block, JUMPER_OP_INSERTION);
    for (int32_t k = se; k < ls && !status; ++k)
        status = JumperPrelimEditBlockAdd(block, JUMPER_OP_DELETION);
    GapEditScript* piece = status ? nullptr : JumperPrelimEditBlockToGapEditScript(nullptr, block);
    // Query positions are those of the full read, so the new edits fit in with the HSP's own;
    // subject positions count within the overhang, matching the packed copy.
    tmp.q_begin = query_from;
    tmp.s_begin = overhang_from;
    tmp.q_end = query_from + lq;
    tmp.s_end = overhang_from + ls;
    JumperEditsBlock* piece_edits = piece ? JumperFindEdits(query, packed.data(), &tmp) : nullptr;
    JumperGapAlignFree(tmp.jumper_mem);
    if (!piece || !piece_edits) {
        GapEditScriptDelete(piece);
        JumperEditsBlockFree(piece_edits);
        return -1;
    }
    TovinHSPMappingInfo* info = hsp->mapping_info;
    // An HSP without edits gets an empty block, so that there is something to combine the piece
    // with.
    if (!info->edits && !(info->edits = JumperEditsBlockNew(0))) {
        GapEditScriptDelete(piece);
        JumperEditsBlockFree(piece_edits);
        return -1;
    }
    bool ok;
    if (left) {
        // Runs and edits must stay in read order: on the left the piece comes first and the HSP's
        // part is appended, on the right it is the reverse.
        ok = GapEditScriptCombine(&piece, &hsp->edit_script)
            && JumperEditsBlockCombine(&piece_edits, &info->edits);
        if (ok) {
            hsp->edit_script = piece;
            info->edits = piece_edits;
            // The HSP holds these now; clearing the locals keeps the deletes below from freeing
            // them.
            piece = nullptr;
            piece_edits = nullptr;
            hsp->query.offset -= lq;
            hsp->subject.offset -= ls;
        }
    } else {
        ok = GapEditScriptCombine(&hsp->edit_script, &piece)
            && JumperEditsBlockCombine(&info->edits, &piece_edits);
        if (ok) {
            hsp->query.end += lq;
            hsp->subject.end += ls;
        }
    }
    GapEditScriptDelete(piece);
    JumperEditsBlockFree(piece_edits);
    if (!ok)
        return -1;
    s_HSPScoreFromEdits(hsp, scores.penalty, scores.gap_open, scores.gap_extend);
    return 0;
}

// ---------------------------------------------------------------------------
// Chains

static inline uint8_t s_LeftEdge(const TovinHSP* h)
{
    // An HSP without mapping info has no splice flag, so s_ChainScore treats its inner ends as
    // having no signal.
    return h->mapping_info ? h->mapping_info->left_edge : 0;
}

static inline uint8_t s_RightEdge(const TovinHSP* h)
{
    return h->mapping_info ? h->mapping_info->right_edge : 0;
}

// Adds no_splice_signal for each HSP end that stops short of the read's end without a splice flag,
// outer ends included. Two HSPs scoring 40 and 50 that cover the read, with an unmarked junction
// and a value of -2, give 90 - 2 - 2 = 86. An empty chain returns -1 and is not changed.
int32_t s_ChainScore(HSPChain* chain, const SMapperScores& scores, int32_t query_length)
{
    if (!chain || !chain->hsps)
        return -1;
    int32_t score = 0;
    for (const HSPContainer* c = chain->hsps; c; c = c->next) {
        const TovinHSP* h = c->hsp;
        score += h->score;
        if (h->query.offset > 0 && !(s_LeftEdge(h) & kMapperEdgeSplice))
            score += scores.no_splice_signal;
        if (h->query.end < query_length && !(s_RightEdge(h) & kMapperEdgeSplice))
            score += scores.no_splice_signal;
    }
    chain->score = score;
    return score;
}

// A negative max_edit_distance switches the distance test off, leaving only the score test.
Boolean s_ChainPassesCutoffs(const HSPChain* chain, int32_t cutoff_score,
                             int32_t max_edit_distance)
{
    if (!chain || chain->score < cutoff_score)
        return false;
    if (max_edit_distance < 0)
        return true;
    int32_t length = 0, ident = 0;
    for (const HSPContainer* c = chain->hsps; c; c = c->next) {
        // The longer span is taken so that gaps on either sequence count. With 50 read bases, 52
        // subject bases and 49 identities, the distance is 3: one mismatch and two deletions.
        // Introns between HSPs are not included.
        length += std::max(c->hsp->query.end - c->hsp->query.offset,
                           c->hsp->subject.end - c->hsp->subject.offset);
        ident += c->hsp->num_ident;
    }
    return length - ident <= max_edit_distance;
}

// Compares only the first HSP's frame and subject start along with score and subject, so chains
// that differ further along can still count as the same.
static bool s_SamePlace(const HSPChain* a, const HSPChain* b)
{
    return a->score == b->score && a->oid == b->oid && a->hsps && b->hsps
        && a->hsps->hsp->query.frame == b->hsps->hsp->query.frame
        && a->hsps->hsp->subject.offset == b->hsps->hsp->subject.offset;
}

// Empties source into dest, which must already be sorted by falling score. Chains below min_score
// and, on request, duplicates are freed; all others change lists without being copied.
int s_ChainListMerge(HSPChain** dest, HSPChain** source, int32_t min_score,
                     Boolean drop_duplicates)
{
    if (!dest)
        return -1;
    HSPChain* src = source ? *source : nullptr;
    if (source)
        *source = nullptr;
    while (src) {
        HSPChain* chain = src;
        src = src->next;
        // Detached before anything else, because HSPChainFree would otherwise free the rest of the
        // source list too.
        chain->next = nullptr;
        if (chain->score < min_score) {
            HSPChainFree(chain);
            continue;
        }
        HSPChain** link = dest;
        bool duplicate = false;
        // Passing equal scores puts a new chain behind the older ones, and it also means that each
        // possible duplicate, which must have the same score, has been compared by then.
        while (*link && (*link)->score >= chain->score) {
            if (drop_duplicates && s_SamePlace(*link, chain))
                duplicate = true;
            link = &(*link)->next;
        }
        if (duplicate) {
            HSPChainFree(chain);
            continue;
        }
        chain->next = *link;
        *link = chain;
    }
    return 0;
}

// Relies on the falling order that s_ChainListMerge keeps. With scores 60, 57 and 50 and a margin
// of 5 the limit is 55, so the third chain and all after it are freed. The best chain stays in any
// case.
int s_ChainListPrune(HSPChain** list, int32_t margin)
{
    if (!list)
        return -1;
    if (!*list)
        return 0;
    const int32_t limit = (*list)->score - margin;
    HSPChain* keep = *list;
    while (keep->next && keep->next->score >= limit)
        keep = keep->next;
    HSPChainFree(keep->next);
    keep->next = nullptr;
    return 0;
}

/// Unlinks and frees the container after *link (or at it).
static void s_RemoveContainer(HSPChain* chain, HSPContainer** link)
{
    HSPContainer* gone = *link;
    // Only the HSP's own score is subtracted; splice penalties in the chain's score stay until
    // s_ChainScore runs again. Afterwards *link is the following container, so a loop using it
    // must not advance.
    chain->score -= gone->hsp->score;
    *link = gone->next;
    gone->next = nullptr;
    HSPContainerFree(gone);
}

// Position is the first subject base not allowed. With HSPs at 100-150 and 300-340, a position of
// 320 cuts 20 bases off the second and 300 removes it. The chain may end up empty, which still
// returns 0.
int s_ChainTrimSubjectEnd(HSPChain* chain, int32_t position, const SMapperScores& scores)
{
    if (!chain || position <= 0)
        return -1;
    for (HSPContainer** link = &chain->hsps; *link;) {
        if ((*link)->hsp->subject.offset >= position)
            s_RemoveContainer(chain, link);
        else
            link = &(*link)->next;
    }
    HSPContainer* prev = nullptr;
    // Only the last HSP is cut, which relies on the chain being in subject order.
    HSPContainer** last = &chain->hsps;
    if (!*last)
        return 0;
    while ((*last)->next) {
        prev = *last;
        last = &(*last)->next;
    }
    TovinHSP* h = (*last)->hsp;
    if (h->subject.end > position) {
        const int32_t before = h->score;
        s_HSPTrim(h, h->subject.end - position, false, false, scores.penalty, scores.gap_open,
                  scores.gap_extend);
        // Applies the change in the HSP's score as a difference, which leaves the other parts of
        // the chain's score as they were.
        chain->score += h->score - before;
        // Both flags described the old end and no longer hold at the new one.
        if (h->mapping_info)
            h->mapping_info->right_edge &= static_cast<uint8_t>(~(kMapperEdgeOuter | kMapperEdgeSplice));
        // After the cut the last HSP may reach no further on the read than the one before it, and
        // then it adds nothing to the chain.
        if (prev && h->query.end <= prev->hsp->query.end)
            s_RemoveContainer(chain, last);
    }
    return 0;
}

// Works from the other end, but returns -1 when no HSP is left, where s_ChainTrimSubjectEnd
// returns 0.
int s_ChainTrimSubjectStart(HSPChain* chain, int32_t position, const SMapperScores& scores)
{
    if (!chain)
        return -1;
    while (chain->hsps && chain->hsps->hsp->subject.end < position)
        s_RemoveContainer(chain, &chain->hsps);
    if (!chain->hsps)
        return -1;
    TovinHSP* h = chain->hsps->hsp;
    if (h->subject.offset < position) {
        const int32_t before = h->score;
        s_HSPTrim(h, position - h->subject.offset, false, true, scores.penalty, scores.gap_open,
                  scores.gap_extend);
        chain->score += h->score - before;
        if (h->mapping_info)
            h->mapping_info->left_edge &= static_cast<uint8_t>(~(kMapperEdgeOuter | kMapperEdgeSplice));
        // If the next HSP starts on the read no later than the shortened first one, the first has
        // no bases of its own left at that end and is dropped.
        if (chain->hsps->next && chain->hsps->next->hsp->query.offset <= h->query.offset)
            s_RemoveContainer(chain, &chain->hsps);
    }
    return 0;
}

}  // namespace vorn
