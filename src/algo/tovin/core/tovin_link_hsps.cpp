// Sum-statistics linking of the HSPs of one subject: chains of HSPs in a
// consistent order on both sequences share the e-value of their summed
// normalized scores.
#include <algo/tovin/core/tovin_link_hsps.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace vorn {

namespace {

enum { kSmallGaps = 0, kLargeGaps = 1 };

int s_Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Divides e and caps the quotient at INT32_MAX; a zero or negative divisor yields the cap without
// dividing.
double s_Bounded(double e, double divisor)
{
    if (divisor <= 0.0)
        return static_cast<double>(INT32_MAX);
    e /= divisor;
    return e > INT32_MAX ? static_cast<double>(INT32_MAX) : e;
}

// Working record of one HSP for even-gap linking. The two-element arrays are indexed by kSmallGaps
// and kLargeGaps, and describe the best chain that starts at this HSP and runs to the right.
struct TovinLinkNode {
    TovinHSP* hsp;
    int32_t   group;  ///< the context, or its query for a translated query
    // Index in nodes of the next member to the right, or -1 at the end of the chain.
    int32_t   link[2];
    int32_t   count[2];
    // Sum of score minus cutoff over the chain. It selects the best chain, while norm_sum feeds
    // the e-value.
    int32_t   score_sum[2];
    double    norm_sum[2];
    int32_t   method;
    Boolean   in_set;
    Boolean   set_head;
    int32_t   q_start_trim, q_end_trim, s_start_trim, s_end_trim;
};

/// One pass of the chain dynamic programming over the remaining nodes of a
/// group, in list order (right to left on the sequences).  After the first
/// pass only nodes whose partner was taken or changed are recomputed: the
/// sums of the others cannot change, as removing nodes only lowers sums.
void s_Chains(std::vector<TovinLinkNode>& nodes, const std::vector<int32_t>& remaining,
              const int32_t cutoff[2], bool small_gaps, int32_t window,
              Tovin_KarlinBlk* const* kbp, bool first_pass, const std::vector<bool>& taken,
              std::vector<uint8_t>& changed)
{
    // Possible partners stand earlier in remaining, so their sums and changed bits are settled for
    // this pass before h is reached.
    for (size_t k = 0; k < remaining.size(); ++k) {
        TovinLinkNode& h = nodes[remaining[k]];
        const Tovin_KarlinBlk* kb = kbp[h.hsp->context];
        const double norm = h.hsp->score * kb->lambda - kb->log_k;
        for (int m = small_gaps ? kSmallGaps : kLargeGaps; m <= kLargeGaps; ++m) {
            const uint8_t bit = static_cast<uint8_t>(1 << m);
            const int32_t old_link = h.link[m];
            // Without a partner, or with an untouched one, the old values still hold. Clearing the
            // bit keeps a mark from the previous pass from forcing nodes further left to be
            // recomputed.
            if (!first_pass
                && (old_link < 0 || (!taken[old_link] && !(changed[old_link] & bit)))) {
                changed[remaining[k]] &= static_cast<uint8_t>(~bit);
                continue;
            }
            const int32_t old_count = h.count[m], old_sum = h.score_sum[m];
            h.link[m] = -1;
            h.count[m] = 1;
            // Taking the cutoff off each member makes a weak HSP useless to a chain. With a cutoff
            // of 40, scores 60 and 45 sum to 20 + 5 = 25, while an HSP scoring 38 takes no partner
            // and, at -2, is not chosen as one.
            h.score_sum[m] = h.hsp->score - cutoff[m];
            h.norm_sum[m] = norm;
            if (h.hsp->score > cutoff[m]) {
                int32_t best = -1, best_sum = 0;
                // From the nearest node on, so that the nearest wins equal sums.
                for (size_t j = k; j-- > 0;) {
                    const TovinLinkNode& h2 = nodes[remaining[j]];
                    bool fits;
                    // The partner must start after h ends on both sequences, and for small gaps
                    // within window of that end: with an end of 95 and a window of 50, starts from
                    // 96 to 145 fit.
                    if (m == kSmallGaps)
                        fits = h.q_end_trim < h2.q_start_trim
                               && h2.q_start_trim <= h.q_end_trim + window
                               && h.s_end_trim < h2.s_start_trim
                               && h2.s_start_trim <= h.s_end_trim + window;
                    else
                        fits = h2.q_start_trim > h.q_end_trim && h2.s_start_trim > h.s_end_trim;
                    if (fits && h2.score_sum[m] > best_sum) {
                        best = remaining[j];
                        best_sum = h2.score_sum[m];
                    }
                }
                if (best >= 0) {
                    const TovinLinkNode& p = nodes[best];
                    h.link[m] = best;
                    h.count[m] = p.count[m] + 1;
                    h.score_sum[m] += p.score_sum[m];
                    h.norm_sum[m] += p.norm_sum[m];
                }
            }
            // A changed partner marks this node as changed too, even if its own link, count and
            // sum look the same. This carries the change leftwards along the chain, and covers
            // norm_sum, which is not compared here.
            const bool differs = first_pass || h.link[m] != old_link
                                 || h.count[m] != old_count || h.score_sum[m] != old_sum
                                 || (h.link[m] >= 0 && (changed[h.link[m]] & bit));
            if (differs)
                changed[remaining[k]] |= bit;
            else
                changed[remaining[k]] &= static_cast<uint8_t>(~bit);
        }
    }
}

// Needs a non-empty remaining. On equal sums the later entry wins, which in this order does not
// lie further right on the query.
int32_t s_BestChain(const std::vector<TovinLinkNode>& nodes, const std::vector<int32_t>& remaining,
                    int m, int32_t cutoff)
{
    int32_t best = remaining.front();
    int32_t best_sum = -cutoff;
    for (int32_t i : remaining)
        if (nodes[i].score_sum[m] >= best_sum) {
            best = i;
            best_sum = nodes[i].score_sum[m];
        }
    return best;
}

// Greedy linking within one group and subject strand: s_Chains finds the best chains, the one with
// the lower e-value of the two gap classes is assigned to its members, these are removed, and the
// round repeats until no HSP is left.
void s_EvenGapLink(ETovinProgramType program, TovinHSPList* list,
                   const TovinQueryInfo* query_info, int32_t subject_length,
                   const TovinScoreBlk* sbp, const TovinLinkHSPParameters* lp, bool gapped)
{
    const bool translated_query = Tovin_QueryIsTranslated(program);
    const bool translated_subject = Tovin_SubjectIsTranslated(program);
    Tovin_KarlinBlk* const* kbp = gapped ? sbp->karlin_gapped : sbp->karlin_ungapped;
    // With gap_size 40 and overlap_size 9, window is 50 and trim_size is 5.
    const int32_t window = lp->gap_size + lp->overlap_size + 1;
    const int32_t trim_size = (lp->overlap_size + 1) / 2;
    const int32_t cutoff[2] = {lp->cutoff_small_gap, lp->cutoff_big_gap};
    // A zero small-gap cutoff switches that class off, and the loops over m then start at
    // kLargeGaps.
    const bool small_gaps = lp->cutoff_small_gap != 0;

    std::vector<TovinLinkNode> nodes(list->hsp_count);
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinLinkNode& n = nodes[i];
        n = TovinLinkNode();
        n.hsp = list->hsps[i];
        // With a translated query three consecutive contexts share a group, so HSPs of different
        // frames can be chained: contexts 0 to 2 form group 0, 3 to 5 group 1.
        n.group = translated_query ? n.hsp->context / 3 : n.hsp->context;
        const TovinHSPSegment& q = n.hsp->query;
        const TovinHSPSegment& s = n.hsp->subject;
        // Trimming both ends lets slightly overlapping HSPs count as consecutive. The limit of a
        // quarter per end leaves at least half of a short HSP: with trim_size 5, a length of 12
        // loses 3 at each end.
        const int32_t qt = std::min((q.end - q.offset) / 4, trim_size);
        const int32_t st = std::min((s.end - s.offset) / 4, trim_size);
        n.q_start_trim = q.offset + qt;
        n.q_end_trim = q.end - qt;
        n.s_start_trim = s.offset + st;
        n.s_end_trim = s.end - st;
    }
    // Reverse position order within each context and subject strand.
    std::vector<int32_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    // Descending query offsets put possible partners ahead of the nodes that link to them, as
    // s_Chains requires. Subject frames are compared when their signs differ, so the frames of one
    // strand stay mixed and sorted by position.
    std::stable_sort(order.begin(), order.end(), [&](int32_t ia, int32_t ib) {
        const TovinHSP* a = nodes[ia].hsp;
        const TovinHSP* b = nodes[ib].hsp;
        if (nodes[ia].group != nodes[ib].group)
            return nodes[ia].group < nodes[ib].group;
        if (s_Sign(a->subject.frame) != s_Sign(b->subject.frame))
            return a->subject.frame < b->subject.frame;
        if (a->query.offset != b->query.offset)
            return a->query.offset > b->query.offset;
        if (a->query.end != b->query.end)
            return a->query.end > b->query.end;
        if (a->subject.offset != b->subject.offset)
            return a->subject.offset > b->subject.offset;
        return a->subject.end > b->subject.end;
    });

    const int32_t s_len = translated_subject ? subject_length / 3 : subject_length;
    for (size_t g = 0; g < order.size();) {
        size_t end = g;
        const TovinLinkNode& first = nodes[order[g]];
        while (end < order.size() && nodes[order[end]].group == first.group
               && s_Sign(nodes[order[end]].hsp->subject.frame)
                      == s_Sign(first.hsp->subject.frame))
            ++end;
        std::vector<int32_t> remaining(order.begin() + g, order.begin() + end);
        g = end;
        const TovinContextInfo& ctx = query_info->context_array[first.hsp->context];
        const int32_t adjustment =
            translated_subject ? ctx.length_adjustment / 3 : ctx.length_adjustment;
        // The floor of 1 matters because the product of the two lengths goes into a logarithm.
        const int32_t eff_q = std::max(ctx.context_length - ctx.length_adjustment, 1);
        const int32_t eff_s = std::max(s_len - adjustment, 1);
        // Both are indexed by node rather than by position in remaining, so they stay valid when
        // entries are erased.
        std::vector<bool> taken(nodes.size(), false);
        std::vector<uint8_t> changed(nodes.size(), 0);
        // The loop ends because each round takes at least the chosen head.
        for (bool first_pass = true; !remaining.empty(); first_pass = false) {
            s_Chains(nodes, remaining, cutoff, small_gaps, window, kbp, first_pass, taken,
                     changed);
            double e[2] = {static_cast<double>(INT32_MAX), static_cast<double>(INT32_MAX)};
            int32_t head[2] = {-1, -1};
            for (int m = small_gaps ? kSmallGaps : kLargeGaps; m <= kLargeGaps; ++m) {
                const int32_t b = head[m] = s_BestChain(nodes, remaining, m, cutoff[m]);
                const TovinLinkNode& h = nodes[b];
                const double divisor = TOVIN_GapDecayDivisor(lp->gap_decay_rate, h.count[m]);
                const int16_t count = static_cast<int16_t>(h.count[m]);
                if (m == kSmallGaps) {
                    e[m] = TOVIN_SmallGapSumE(window, count, h.norm_sum[m], eff_q, eff_s,
                                              ctx.eff_searchsp, divisor);
                    // A lone HSP has no gap to classify, so its e-value is left undivided. With
                    // gap_prob 0.5, a chain of two has its e-value doubled in either class.
                    if (h.count[m] > 1)
                        e[m] = s_Bounded(e[m], lp->gap_prob);
                } else {
                    e[m] = TOVIN_LargeGapSumE(count, h.norm_sum[m], eff_q, eff_s,
                                              ctx.eff_searchsp, divisor);
                    if (h.count[m] > 1)
                        e[m] = s_Bounded(e[m], 1.0 - lp->gap_prob);
                }
            }
            // Small gaps win a tie. The test of small_gaps comes first because head[kSmallGaps] is
            // -1 when that class is off.
            const int m = small_gaps && e[kSmallGaps] <= e[kLargeGaps] ? kSmallGaps : kLargeGaps;
            const int32_t members = nodes[head[m]].count[m];
            nodes[head[m]].set_head = true;
            // The links lead to nodes still available, since s_Chains has just renewed those whose
            // partner was taken.
            for (int32_t i = head[m]; i >= 0; i = nodes[i].link[m]) {
                nodes[i].in_set = members > 1;
                nodes[i].method = m;
                nodes[i].hsp->evalue = e[m];
                if (members > 1)
                    nodes[i].hsp->num = members;
                taken[i] = true;
            }
            // remove_if keeps the relative order, on which the next pass of s_Chains depends.
            remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                           [&](int32_t i) { return taken[i]; }),
                            remaining.end());
        }
    }
}

// ---- uneven gaps ---------------------------------------------------------

struct TovinLinkedSet {
    // One HSP as a member of a doubly linked set kept in query order; an unlinked HSP is a set of
    // one.
    TovinHSP*   hsp;
    int32_t     query_group;
    TovinLinkedSet* next;
    TovinLinkedSet* prev;
    // Total for the whole set, repeated in each member, so it can be read from the head without a
    // walk.
    double      norm_sum;
};

// Sets are compared and merged by their first member, so a member found by position is first
// traced back to it.
TovinLinkedSet* s_Head(TovinLinkedSet* s)
{
    while (s->prev)
        s = s->prev;
    return s;
}

int32_t s_Members(const TovinLinkedSet* head)
{
    int32_t n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

/// Members of two sets merged by query offset, the second's first on ties.
std::vector<TovinLinkedSet*> s_Merged(TovinLinkedSet* n, TovinLinkedSet* v)
{
    // Both arguments must be heads. The links are read but not altered, so a rejected combination
    // leaves the two sets as they were.
    std::vector<TovinLinkedSet*> out;
    while (n || v) {
        if (v && (!n || v->hsp->query.offset <= n->hsp->query.offset)) {
            out.push_back(v);
            v = v->next;
        } else {
            out.push_back(n);
            n = n->next;
        }
    }
    return out;
}

// Checks neighbours in query order: start and end must both advance on both sequences, with a
// bounded overlap and gap. With overlap 9 and q_gap 40, a member ending at 100 on the query allows
// the next one to start from 91 to 140, provided it also starts later and ends past 100.
bool s_Admissible(const std::vector<TovinLinkedSet*>& m, int32_t q_gap, int32_t s_gap,
                  int32_t overlap)
{
    for (size_t i = 1; i < m.size(); ++i) {
        const TovinHSPSegment& kq = m[i - 1]->hsp->query;
        const TovinHSPSegment& ks = m[i - 1]->hsp->subject;
        const TovinHSPSegment& jq = m[i]->hsp->query;
        const TovinHSPSegment& js = m[i]->hsp->subject;
        if (!(kq.end >= jq.offset - q_gap && kq.offset < jq.offset
              && jq.offset + overlap >= kq.end && kq.end < jq.end
              && js.offset + overlap >= ks.end && ks.end >= js.offset - s_gap
              && ks.offset < js.offset && ks.end < js.end))
            return false;
    }
    return true;
}

// Greedy merging that visits HSPs from the highest normalized score down. A set repeatedly absorbs
// the neighbouring set that gives the lowest joint e-value, until no merge improves on both sides.
void s_UnevenGapLink(ETovinProgramType program, TovinHSPList* list,
                     const TovinQueryInfo* query_info, int32_t subject_length,
                     const TovinScoreBlk* sbp, const TovinLinkHSPParameters* lp, bool gapped)
{
    const bool translated_subject = Tovin_SubjectIsTranslated(program);
    const int32_t s_len = translated_subject ? subject_length / 3 : subject_length;
    // The e-values computed here for single HSPs are what a merge has to beat, and they stand as
    // the result when the list has fewer than two HSPs.
    Tovin_HSPListAdjustOddTovinnScores(list, gapped, sbp);
    Tovin_HSPListGetEvalues(program, query_info, s_len, list, gapped, false, sbp,
                            lp->gap_decay_rate, 1.0);
    if (list->hsp_count < 2)
        return;
    const bool tovinx = program == eProgTovinx;
    // The longest_intron limit applies to the query for eProgTovinx and to the subject otherwise;
    // the other sequence gets gap_size.
    const int32_t q_gap = tovinx ? lp->longest_intron : lp->gap_size;
    const int32_t s_gap = tovinx ? lp->gap_size : lp->longest_intron;
    Tovin_KarlinBlk* const* kbp = gapped ? sbp->karlin_gapped : sbp->karlin_ungapped;

    // Sized once, since both sorted lists and the prev and next links point into it; growing it
    // would leave them dangling.
    std::vector<TovinLinkedSet> sets(list->hsp_count);
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* h = list->hsps[i];
        const Tovin_KarlinBlk* kb = kbp[h->context];
        sets[i] = {h, tovinx ? h->context / 3 : h->context, nullptr, nullptr,
                   h->score * kb->lambda - kb->log_k};
    }
    std::vector<TovinLinkedSet*> by_score, by_offset;
    for (TovinLinkedSet& s : sets) {
        by_score.push_back(&s);
        by_offset.push_back(&s);
    }
    // Sorted once: merging later changes norm_sum, but not the order in which HSPs are visited.
    std::stable_sort(by_score.begin(), by_score.end(), [](TovinLinkedSet* a, TovinLinkedSet* b) {
        if (a->norm_sum != b->norm_sum)
            return a->norm_sum > b->norm_sum;
        return ScoreCompareHSPs(&a->hsp, &b->hsp) < 0;
    });
    std::stable_sort(by_offset.begin(), by_offset.end(), [](TovinLinkedSet* a, TovinLinkedSet* b) {
        if (a->query_group != b->query_group)
            return a->query_group < b->query_group;
        if (a->hsp->query.offset != b->hsp->query.offset)
            return a->hsp->query.offset < b->hsp->query.offset;
        return a->hsp->subject.offset < b->hsp->subject.offset;
    });
    // Per position, the largest query end from the start of its group on.
    std::vector<int32_t> max_end(by_offset.size());
    // Query ends of 50, 200 and 120 in one group give 50, 200 and 200.
    for (size_t i = 0; i < by_offset.size(); ++i)
        max_end[i] = i > 0 && by_offset[i - 1]->query_group == by_offset[i]->query_group
                         ? std::max(max_end[i - 1], by_offset[i]->hsp->query.end)
                         : by_offset[i]->hsp->query.end;

    for (TovinLinkedSet* visit : by_score) {
        if (visit->prev || visit->next)
            continue;  // already taken into a set
        TovinLinkedSet* n = visit;
        // After a merge the search starts again, because the larger set can reach neighbours that
        // were out of range before.
        for (;;) {
            // The last member also has the furthest query end, because s_Admissible demands
            // increasing ends.
            TovinLinkedSet* last = n;
            while (last->next)
                last = last->next;
            const TovinContextInfo& ctx = query_info->context_array[n->hsp->context];
            const int32_t left = n->hsp->query.offset - q_gap;
            const int32_t right = last->hsp->query.end + q_gap;
            const int32_t n_count = s_Members(n);
            double best_e = n->hsp->evalue;
            TovinLinkedSet* winner = nullptr;
            for (size_t i = 0; i < by_offset.size(); ++i) {
                TovinLinkedSet* c = by_offset[i];
                // While the running maximum is below left, no HSP of the group up to this position
                // reaches the search range.
                if (c->query_group != n->query_group || max_end[i] < left)
                    continue;
                // Offsets ascend within a group, so the following ones start too far right as
                // well.
                if (c->hsp->query.offset >= right)
                    break;
                if (c->prev && c->prev->hsp->query.end >= left)
                    continue;  // its set is reached through that predecessor
                TovinLinkedSet* v = s_Head(c);
                // Rules out the set itself and sets on the other subject strand.
                if (v == n || v->query_group != n->query_group
                    || s_Sign(v->hsp->subject.frame) != s_Sign(n->hsp->subject.frame))
                    continue;
                if (!s_Admissible(s_Merged(n, v), q_gap, s_gap, lp->overlap_size))
                    continue;
                const int32_t count = n_count + s_Members(v);
                const double e = TOVIN_UnevenGapSumE(
                    lp->overlap_size + lp->gap_size + 1, lp->overlap_size + lp->longest_intron + 1,
                    static_cast<int16_t>(count),
                    std::max(ctx.context_length - ctx.length_adjustment, 1),
                    std::max(s_len - ctx.length_adjustment, 1), ctx.eff_searchsp,
                    n->norm_sum + v->norm_sum, TOVIN_GapDecayDivisor(lp->gap_decay_rate, count));
                // The joint e-value must be strictly lower than that of both sets. If n has 1e-3
                // and v has 1e-6, a joint 1e-5 is refused, since it would make v worse.
                if (e < best_e && e < v->hsp->evalue) {
                    best_e = e;
                    winner = v;
                }
            }
            if (!winner)
                break;
            // The merged order is collected before the links are rewritten, because s_Merged walks
            // the old next pointers.
            const std::vector<TovinLinkedSet*> merged = s_Merged(n, winner);
            const double norm = n->norm_sum + winner->norm_sum;
            for (size_t i = 0; i < merged.size(); ++i) {
                merged[i]->prev = i > 0 ? merged[i - 1] : nullptr;
                merged[i]->next = i + 1 < merged.size() ? merged[i + 1] : nullptr;
                // Each member receives the totals, so later rounds can compare and extend the set
                // from its head alone.
                merged[i]->norm_sum = norm;
                merged[i]->hsp->evalue = best_e;
                merged[i]->hsp->num = static_cast<int32_t>(merged.size());
            }
            // The winner may supply the new first member, and n has to remain the head for
            // s_Members and s_Merged.
            n = merged.front();
        }
    }
}

}  // namespace

// Picks the linking method from longest_intron, then sorts the list and records its lowest
// e-value. A null or empty list returns 0 at once; without score block, query info or parameters
// no linking is done and the e-values already in the HSPs are used.
int32_t TOVIN_LinkHsps(ETovinProgramType program, TovinHSPList* hsp_list,
                       const TovinQueryInfo* query_info, int32_t subject_length,
                       const TovinScoreBlk* sbp, const TovinLinkHSPParameters* link_hsp_params,
                       Boolean gapped_calculation)
{
    if (!hsp_list || hsp_list->hsp_count == 0)
        return 0;
    // Both methods write num just for sets of two or more, so unlinked HSPs rely on this reset.
    for (int32_t i = 0; i < hsp_list->hsp_count; ++i)
        hsp_list->hsps[i]->num = 1;
    if (sbp && query_info && link_hsp_params) {
        if (link_hsp_params->longest_intron <= 0)
            s_EvenGapLink(program, hsp_list, query_info, subject_length, sbp, link_hsp_params,
                          gapped_calculation);
        else
            s_UnevenGapLink(program, hsp_list, query_info, subject_length, sbp,
                            link_hsp_params, gapped_calculation);
    }
    Tovin_HSPListSortByScore(hsp_list);
    // The starting value doubles as a ceiling, so best_evalue does not exceed INT32_MAX.
    hsp_list->best_evalue = static_cast<double>(INT32_MAX);
    for (int32_t i = 0; i < hsp_list->hsp_count; ++i)
        hsp_list->best_evalue = std::min(hsp_list->best_evalue, hsp_list->hsps[i]->evalue);
    return 0;
}

}  // namespace vorn
