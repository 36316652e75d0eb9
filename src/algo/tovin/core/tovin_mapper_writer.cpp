// The mapper writer of the HSP stream: every subject's HSP list becomes
// chains per read (exons of spliced reads), mates are paired, and at the
// end the chain lists are pruned, marked for adapters and poly-A tails,
// filtered and handed over as the mapping results.
#include "tovin_jumper_private.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {

// Copies the options into a parameter object of its own, so the options need not outlive it.
// Without scoring options the reward, penalty and gap values stay 0 from calloc; without hit
// options the result is null.
TovinHSPMapperParams* TovinHSPMapperParamsNew(const TovinHitSavingOptions* hit_options,
                                              const TovinScoringOptions* scoring_options,
                                              const TovinQueryInfo* query_info)
{
    (void)query_info;
    if (!hit_options)
        return nullptr;
    TovinHSPMapperParams* p =
        static_cast<TovinHSPMapperParams*>(calloc(1, sizeof(TovinHSPMapperParams)));
    if (!p)
        return nullptr;
    p->program = hit_options->program_number;
    if (scoring_options) {
        p->reward = scoring_options->reward;
        p->penalty = scoring_options->penalty;
        // Gap costs are stored with their sign flipped, so later code can add them to a score just
        // as it adds the penalty.
        p->gap_open = -scoring_options->gap_open;
        p->gap_extend = -scoring_options->gap_extend;
    }
    p->no_splice_signal = -2;
    // Small requests are raised to 10; larger ones are kept as given.
    p->hitlist_size = std::max(hit_options->hitlist_size, 10);
    p->paired = hit_options->paired;
    p->splice = hit_options->splice;
    p->longest_intron = hit_options->longest_intron;
    p->cutoff_score = hit_options->cutoff_score;
    p->cutoff_score_coeffs[0] = hit_options->cutoff_score_coeffs[0];
    p->cutoff_score_coeffs[1] = hit_options->cutoff_score_coeffs[1];
    p->max_edit_distance = hit_options->max_edit_distance;
    return p;
}

int TovinHSPMapperParamsFree(TovinHSPMapperParams* params)
{
    free(params);
    return 0;
}

namespace {

// The writer's working state. It owns params and the chain lists, which s_MapperWriterFree
// releases; the query and its info are borrowed and must outlive the writer.
struct SMapperState {
    TovinHSPMapperParams* params;
    TOVIN_SequenceBlk*    query;
    TovinQueryInfo*       query_info;
    // One list per read, indexed by context / 2. It is null before initialization and again once
    // s_MapperWriterFinal has handed the lists over.
    HSPChain**            chain_lists;
    int32_t               num_queries;
    // Starts as the fixed cutoff and is replaced during the run when length coefficients are set,
    // so it can change from read to read.
    int32_t               cutoff;
};

SMapperScores s_Scores(const TovinHSPMapperParams* p)
{
    return SMapperScores{p->penalty, p->gap_open, p->gap_extend, p->no_splice_signal};
}

// Contexts come in pairs per read, even for plus and odd for minus, so the low bit gives the
// strand.
inline bool s_Minus(const HSPChain* c)
{
    return (c->context & 1) != 0;
}

// The chain must hold at least one HSP; this and both s_LastHSP versions dereference hsps without
// a check.
inline const TovinHSP* s_FirstHSP(const HSPChain* c)
{
    return c->hsps->hsp;
}

inline const TovinHSP* s_LastHSP(const HSPChain* c)
{
    const HSPContainer* h = c->hsps;
    while (h->next)
        h = h->next;
    return h->hsp;
}

inline TovinHSP* s_LastHSP(HSPChain* c)
{
    HSPContainer* h = c->hsps;
    while (h->next)
        h = h->next;
    return h->hsp;
}

// ----- orderings -------------------------------------------------------------

int s_CompareHSPsByContextScore(const TovinHSP* a, const TovinHSP* b)
{
    // Null entries sort to the front, where the main loop of s_MapperWriterRun steps over them one
    // at a time.
    if (!a || !b)
        return (a != nullptr) - (b != nullptr);
    if (a->context != b->context)
        return a->context < b->context ? -1 : 1;
    // Within a context the higher score comes first, so the entry limit in s_ChainContext cuts off
    // the weakest HSPs.
    return (a->score < b->score) - (a->score > b->score);
}

// Orders HSPs for the exon chaining in s_ChainContext, which links an HSP only to later ones and
// so needs ascending subject offsets within a context. The remaining keys put the better or longer
// of two HSPs with equal starts first, so that one is kept when duplicates are dropped.
int s_CompareHSPsForSplicing(const TovinHSP* a, const TovinHSP* b)
{
    if (!a || !b)
        return (a != nullptr) - (b != nullptr);
    if (a->context != b->context)
        return a->context < b->context ? -1 : 1;
    if (a->subject.offset != b->subject.offset)
        return a->subject.offset < b->subject.offset ? -1 : 1;
    if (a->query.offset != b->query.offset)
        return a->query.offset < b->query.offset ? -1 : 1;
    if (a->score != b->score)
        return a->score > b->score ? -1 : 1;
    if (a->query.end != b->query.end)
        return a->query.end > b->query.end ? -1 : 1;
    return (a->subject.end < b->subject.end) - (a->subject.end > b->subject.end);
}

// ----- chain building --------------------------------------------------------

struct SEntry {
    int32_t hsp;    // index in the subject's list
    int32_t score;  // chain score from here on
    int32_t next;   // next entry of the chain, -1 for none
};

/// The score two exons lose for sharing read bases: the smaller score when
/// one read range holds the other, else the overlap less 4 per edit inside
/// it (of the later, or of the earlier HSP, whichever loses less).
int32_t s_OverlapLoss(const TovinHSP* a, const TovinHSP* b)
{
    const int32_t o = a->query.offset, m = a->query.end;
    const int32_t t = b->query.offset, u = b->query.end;
    // Equal ranges count as containment, so two HSPs over the same read bases lose the smaller
    // score and gain nothing by being joined.
    if ((o <= t && u <= m) || (t <= o && m <= u))
        return std::min(a->score, b->score);
    const int32_t lo = std::max(o, t), hi = std::min(m, u);
    if (hi <= lo)
        return 0;
    auto edits_in = [lo, hi](const TovinHSP* h) {
        int32_t n = 0;
        const JumperEditsBlock* e = h->mapping_info ? h->mapping_info->edits : nullptr;
        for (int32_t i = 0; e && i < e->num_edits; ++i)
            n += e->edits[i].query_pos >= lo && e->edits[i].query_pos < hi;
        return n;
    };
    // For read ranges 0-50 and 40-90 the overlap is 10. One edit of the later HSP at read position
    // 45 gives 10 - 4 = 6, none in the earlier gives 10, and the loss is 6. Three edits inside
    // give -2, so the result can be negative and raise the joined score.
    const int32_t E = (hi - lo) - 4 * edits_in(b);
    const int32_t F = (hi - lo) - 4 * edits_in(a);
    return std::min(E, F);
}

/// Whether A may be joined to B across an intron, judged on copies.
bool s_JoinsAtSpliceSite(const TovinHSP* a, const TovinHSP* b, const SMapperState* st)
{
    // The trial runs on clones because the splice site search works on the HSPs of the chain it is
    // given, and the originals must stay unchanged for the other candidates. A failed allocation
    // anywhere simply counts as no join.
    HSPChain* trial = HSPChainNew(a->context);
    if (!trial)
        return false;
    TovinHSP* ca = Tovin_HSPClone(a);
    TovinHSP* cb = Tovin_HSPClone(b);
    trial->hsps = ca ? HSPContainerNew(&ca) : nullptr;
    if (trial->hsps)
        trial->hsps->next = cb ? HSPContainerNew(&cb) : nullptr;
    bool joins = false;
    if (trial->hsps && trial->hsps->next) {
        s_ChainFindSpliceSites(trial, st->query->sequence, st->query_info, s_Scores(st->params));
        // The first exon is the one still at the head.
        const TovinHSP* first = trial->hsps->hsp;
        joins = first->mapping_info && (first->mapping_info->right_edge & kMapperEdgeSplice);
    }
    // These calls are for clones that never reached a container. They rely on HSPContainerNew
    // clearing the pointer it takes over; otherwise the HSP would be freed twice.
    Tovin_HSPFree(ca);
    Tovin_HSPFree(cb);
    HSPChainFree(trial);
    return joins;
}

/// Builds the chains of one context's HSPs [from, to) of the list.
int s_ChainContext(SMapperState* st, TovinHSPList* list, int32_t from, int32_t to,
                   HSPChain** chains)
{
    const bool splice = st->params->splice;
    std::vector<SEntry> entries;
    entries.reserve(std::min(to - from, 1000));
    for (int32_t i = from; i < to; ++i) {
        const TovinHSP* h = list->hsps[i];
        if (!entries.empty()) {
            const TovinHSP* p = list->hsps[entries.back().hsp];
            // An HSP with the same subject offset and score as the last kept one is treated as a
            // duplicate. Only neighbours are compared, so this works through the sort order.
            if (p->subject.offset == h->subject.offset && p->score == h->score)
                continue;
        }
        // The limit applies only without splicing, where the list is sorted by score and the first
        // 1000 are the best. With splicing the order is by position, so a limit would discard
        // exons at random.
        if (!splice && static_cast<int32_t>(entries.size()) >= 1000)
            break;
        entries.push_back(SEntry{i, h->score, -1});
    }
    const int32_t n = static_cast<int32_t>(entries.size());
    if (n == 0)
        return 0;
    if (splice) {
        // Working from the last entry back means that each later entry already holds the best
        // chain score from there on, so one pass over the successors settles an entry.
        for (int32_t qi = n - 1; qi >= 0; --qi) {
            SEntry& q = entries[qi];
            const TovinHSP* a = list->hsps[q.hsp];
            const int32_t o = a->query.offset, m = a->query.end;
            for (int32_t ri = qi + 1; ri < n; ++ri) {
                const SEntry& r = entries[ri];
                const TovinHSP* b = list->hsps[r.hsp];
                const int32_t t = b->query.offset, u = b->query.end;
                const int32_t d = b->subject.offset - a->subject.end;
                // B must start and end later in the read than A, with fewer than 10 read bases
                // left between them, and the subject gap must be at least the read gap and shorter
                // than longest_intron. Read ranges 0-50 and 50-100 with subject ranges 1000-1050
                // and 3050-3100 give a read gap of 0 and d = 2000.
                if (!(o < t && m < u && t - m < 10 && d >= t - m && d < st->params->longest_intron))
                    continue;
                const int32_t overlap = std::max(m - t, 0);
                // Two HSPs that share three quarters or more of either one compete for the same
                // bases and are not treated as two exons. For 50-base HSPs an overlap of 38 is
                // refused and 37 is allowed.
                if (overlap >= 0.75 * (m - o) || overlap >= 0.75 * (u - t))
                    continue;
                const int32_t v = a->score + r.score - s_OverlapLoss(a, b);
                // This cheap test comes first because the splice site trial below allocates and
                // clones; a link that cannot improve the score never gets that far.
                if (v <= q.score)
                    continue;
                int32_t candidate;
                // A subject gap above 1 counts as an intron and needs a splice site. Otherwise the
                // join is accepted only when exactly one read base, and so one subject base, lies
                // between the HSPs, and it earns one extra point. A candidate of 0 loses to any
                // positive score.
                if (d > 1)
                    candidate = s_JoinsAtSpliceSite(a, b, st) ? v : 0;
                else
                    candidate = t - m == 1 ? v + 1 : 0;
                if (candidate > q.score) {
                    q.score = candidate;
                    q.next = ri;
                }
            }
        }
    }
    int32_t best = INT_MIN;
    for (const SEntry& e : entries)
        best = std::max(best, e.score);
    // Collects the starts of up to 40 chains that reach the best score. No two of them share an
    // entry, because each HSP can be owned by one chain only.
    std::vector<int32_t> picked;
    std::vector<char> used(n, 0);
    for (int32_t i = 0; i < n && picked.size() < 40; ++i) {
        if (entries[i].score != best)
            continue;
        // The whole chain is checked before anything is marked, so a rejected chain leaves no
        // marks that would block a later one.
        bool shares = false;
        for (int32_t k = i; k >= 0 && !shares; k = entries[k].next)
            shares = used[k] != 0;
        if (shares)
            continue;
        for (int32_t k = i; k >= 0; k = entries[k].next)
            used[k] = 1;
        picked.push_back(i);
    }
    HSPChain** tail = chains;
    while (*tail)
        tail = &(*tail)->next;
    for (size_t p = 0; p < picked.size(); ++p) {
        // The first chain is built even below the cutoff and left for the caller's merge to judge;
        // further chains of equal score must reach the cutoff here.
        if (p > 0 && best < st->cutoff)
            break;
        // The context is read now, because the HSP leaves the list as soon as its container is
        // made.
        HSPChain* chain = HSPChainNew(list->hsps[entries[picked[p]].hsp]->context);
        if (!chain)
            return -1;
        chain->oid = list->oid;
        chain->score = best;
        HSPContainer** link = &chain->hsps;
        for (int32_t k = picked[p]; k >= 0; k = entries[k].next) {
            // The slot is passed by address so that the container can take the HSP out of the
            // list. A slot still pointing to it would let the later Tovin_HSPListFree release an
            // HSP that the chain owns.
            TovinHSP** slot = &list->hsps[entries[k].hsp];
            if (!(*link = HSPContainerNew(slot))) {
                // Only the unfinished chain is freed. Chains already linked stay in the output,
                // where the caller merges them and later frees them.
                HSPChainFree(chain);
                return -1;
            }
            link = &(*link)->next;
        }
        *tail = chain;
        tail = &chain->next;
    }
    return 0;
}

// ----- mate pairing ----------------------------------------------------------

struct SPair {
    HSPChain* first;
    HSPChain* second;
    // The sum of both chain scores, less the bases by which a mate reaches beyond the fragment, or
    // less 1 for mates on the same strand.
    int32_t   score;
    // 0 for mates on opposite strands with a positive fragment, 1 for opposite strands with a
    // fragment of zero or less, 2 for the same strand. Lower values win ties in the sort.
    int32_t   kind;
    int32_t   fragment;
    int32_t   trim_first;   // subject position to trim the first mate's chain to, or -1
    int32_t   trim_second;
    bool      used;
};

// Scores two mates as a pair without changing either chain. Wanted trims are only noted, since
// most candidate pairs may never be used; s_PairMates applies them to the chosen ones.
SPair s_MakePair(HSPChain* s, HSPChain* d)
{
    SPair p{s, d, s->score + d->score, 0, 0, -1, -1, false};
    if (s_Minus(s) == s_Minus(d)) {
        p.kind = 2;
        p.score -= 1;
        return p;
    }
    HSPChain* P = s_Minus(s) ? d : s;
    HSPChain* M = s_Minus(s) ? s : d;
    const int32_t m_last_end = s_LastHSP(M)->subject.end;
    const int32_t p_first = s_FirstHSP(P)->subject.offset;
    // The fragment runs from the first base of the plus chain to the end of the minus chain. Plus
    // at 1000-1100 and minus at 1250-1350 give 350.
    p.fragment = m_last_end - p_first;
    if (p.fragment <= 0) {
        p.kind = 1;
        return p;
    }
    int32_t& trim_p = P == s ? p.trim_first : p.trim_second;
    int32_t& trim_m = M == s ? p.trim_first : p.trim_second;
    const int32_t p_last_end = s_LastHSP(P)->subject.end;
    // A mate that reaches past its partner's outer end loses a point per extra base and is marked
    // for trimming there. Plus at 1000-1100 with minus at 990-1090 has a fragment of 90, loses 10
    // on each side, and trims plus to 1090 and minus to 1000.
    if (m_last_end < p_last_end) {
        p.score -= p_last_end - m_last_end;
        trim_p = m_last_end;
    }
    const int32_t m_first = s_FirstHSP(M)->subject.offset;
    if (m_first < p_first) {
        p.score -= p_first - m_first;
        trim_m = p_first;
    }
    return p;
}

/// Removes chains for which drop(chain) holds.
template <class TDrop>
void s_RemoveChains(HSPChain** list, TDrop drop)
{
    while (*list) {
        if (drop(*list)) {
            HSPChain* gone = *list;
            *list = gone->next;
            // The link is cut first because HSPChainFree is also used on whole lists; without this
            // the chains that follow would be freed too.
            gone->next = nullptr;
            HSPChainFree(gone);
        } else {
            list = &(*list)->next;
        }
    }
}

void s_DropEmptyChains(HSPChain** list)
{
    s_RemoveChains(list, [](const HSPChain* c) { return c->hsps == nullptr; });
}

int s_PairMates(SMapperState* st, HSPChain** first_list, HSPChain** second_list)
{
    std::vector<SPair> pairs;
    pairs.reserve(40);
    bool have_reference = false;
    int32_t reference = 0;
    for (HSPChain* s = *first_list; s; s = s->next)
        for (HSPChain* d = *second_list; d; d = d->next) {
            SPair p = s_MakePair(s, d);
            // The score of the first pair looked at, that of the two list heads, becomes the
            // reference for the whole read, even if that pair is itself passed over below.
            if (!have_reference) {
                reference = p.score;
                have_reference = true;
            }
            if (p.kind != 2 && p.score < 0)
                continue;
            pairs.push_back(p);
        }
    // Better scores come first, then the lower kind, then the shorter fragment. The stable sort
    // keeps list order for full ties, so results are repeatable.
    std::stable_sort(pairs.begin(), pairs.end(), [](const SPair& a, const SPair& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.fragment < b.fragment;
    });
    for (SPair& p : pairs) {
        // Pairs are taken greedily from the best down, and a chain that already has a partner is
        // left alone.
        if (p.first->pair || p.second->pair)
            continue;
        // Pairs more than 5 points below the reference are not formed. Since the pairs are sorted,
        // the first one that fails ends the loop.
        if (p.score < reference - 5)
            break;
        p.first->pair = p.second;
        p.second->pair = p.first;
        p.first->pair_kind = p.second->pair_kind = static_cast<uint8_t>(p.kind);
        p.used = true;
    }
    // An unpaired chain may pair with a copy of an already paired mate.
    for (int side = 0; side < 2; ++side) {
        HSPChain** mine = side == 0 ? first_list : second_list;
        HSPChain** theirs = side == 0 ? second_list : first_list;
        for (HSPChain* c = *mine; c; c = c->next) {
            if (c->pair)
                continue;
            for (SPair& p : pairs) {
                HSPChain*& self = side == 0 ? p.first : p.second;
                HSPChain*& other = side == 0 ? p.second : p.first;
                // Only regular pairs of kind 0 qualify, and only when the wanted mate is already
                // taken; the score limit is the same as in the first round.
                if (self != c || p.kind != 0 || !other->pair || p.score < reference - 5)
                    continue;
                HSPChain* copy = CloneChain(other);
                if (!copy)
                    return -1;
                c->pair = copy;
                copy->pair = c;
                c->pair_kind = copy->pair_kind = 0;
                // The pair now refers to the copy, so the trimming loop below shortens the copy
                // and not the mate that belongs to another pair. This has to be done before the
                // merge, which receives the address of copy.
                other = copy;
                p.used = true;
                // INT_MIN stands for no score limit: the copy is needed as a partner whatever it
                // scores.
                s_ChainListMerge(theirs, &copy, INT_MIN, false);
                break;
            }
        }
    }
    const SMapperScores sc = s_Scores(st->params);
    // Trimming comes last because the copies made above must be taken from untrimmed chains;
    // another pairing may need a different trim position.
    for (const SPair& p : pairs) {
        if (!p.used || p.first->pair != p.second)
            continue;
        for (int side = 0; side < 2; ++side) {
            HSPChain* c = side == 0 ? p.first : p.second;
            const int32_t at = side == 0 ? p.trim_first : p.trim_second;
            if (at < 0)
                continue;
            // The plus chain can overhang only at its subject end and the minus chain only at its
            // start, so the strand alone decides which side is cut.
            if (s_Minus(c))
                s_ChainTrimSubjectStart(c, at, sc);
            else
                s_ChainTrimSubjectEnd(c, at, sc);
        }
    }
    // A trim can remove the last HSP of a chain, and s_FirstHSP and s_LastHSP would then
    // dereference null, so empty chains must go before anything else reads the lists.
    s_DropEmptyChains(first_list);
    s_DropEmptyChains(second_list);
    return 0;
}

// ----- the writer ------------------------------------------------------------

int s_MapperWriterInit(void* state, void* results)
{
    SMapperState* st = static_cast<SMapperState*>(state);
    const TovinHSPResults* r = static_cast<const TovinHSPResults*>(results);
    // A second call does nothing, so the lists built so far survive. s_MapperWriterRun relies on
    // this function when no one initialized the writer, and passes null results; the read count
    // then comes from the query info.
    if (!st || st->chain_lists)
        return 0;
    st->num_queries = r ? r->num_queries : st->query_info->query_count;
    // At least one slot is requested, because calloc may return null for zero elements and that
    // would look like a failure.
    st->chain_lists = static_cast<HSPChain**>(calloc(std::max(st->num_queries, 1),
                                                     sizeof(HSPChain*)));
    return st->chain_lists ? 0 : -1;
}

// Turns one subject's HSP list into chains and merges them into the per-read lists. It takes over
// the HSP list and frees it on success and on failure alike.
int s_MapperWriterRun(void* state, TovinHSPList* list)
{
    SMapperState* st = static_cast<SMapperState*>(state);
    if (!list)
        return 0;
    if (!st->chain_lists && s_MapperWriterInit(st, nullptr)) {
        Tovin_HSPListFree(list);
        return -1;
    }
    const TovinHSPMapperParams* params = st->params;
    const TovinQueryInfo* qi = st->query_info;
    // The two loops that find from and to need the HSPs grouped by ascending context. The order
    // within a context depends on whether exons will be chained.
    std::stable_sort(list->hsps, list->hsps + list->hsp_count,
                     [params](const TovinHSP* a, const TovinHSP* b) {
                         return (params->splice ? s_CompareHSPsForSplicing(a, b)
                                                : s_CompareHSPsByContextScore(a, b)) < 0;
                     });
    int status = 0;
    int32_t i = 0;
    const int32_t n = list->hsp_count;
    while (i < n && !status) {
        if (!list->hsps[i]) {
            ++i;
            continue;
        }
        // Contexts 2 * read and 2 * read + 1 are the two strands of one read.
        const int32_t read = list->hsps[i]->context / 2;
        // Both contexts of the next read must exist as well. For read 4 the pair uses contexts 8
        // to 11, so last_context must be at least 11.
        const bool paired = qi->context_array[2 * read].mapper_flags == 1
            && 2 * read + 3 <= qi->last_context;
        const int32_t reads = paired ? 2 : 1;
        HSPChain* mates[2] = {nullptr, nullptr};
        for (int32_t r = 0; r < reads && !status; ++r) {
            for (int32_t strand = 0; strand < 2 && !status; ++strand) {
                const int32_t ctx = 2 * (read + r) + strand;
                int32_t from = i;
                while (from < n && list->hsps[from] && list->hsps[from]->context < ctx)
                    ++from;
                int32_t to = from;
                while (to < n && list->hsps[to] && list->hsps[to]->context == ctx)
                    ++to;
                HSPChain* chains = nullptr;
                status = s_ChainContext(st, list, from, to, &chains);
                s_ChainListMerge(&mates[r], &chains, st->cutoff, false);
                // The HSP at i belongs to one of the contexts visited here, so i moves forward in
                // every round and the outer loop ends.
                i = std::max(i, to);
            }
        }
        const SMapperScores sc = s_Scores(params);
        // Splice sites are settled before pairing, since pairing compares the scores and subject
        // ends of the chains.
        if (!status && params->splice)
            for (int32_t r = 0; r < reads; ++r)
                s_ChainFindSpliceSites(mates[r], st->query->sequence, qi, sc);
        if (!status && paired && mates[0] && mates[1])
            status = s_PairMates(st, &mates[0], &mates[1]);
        // The cutoff grows linearly with the read length, in hundredths. With coefficients 1000
        // and 50 a read of 100 bases gets (50 * 100 + 1000) / 100 = 60. For a pair the length of
        // the first read is used for both mates.
        if (params->cutoff_score_coeffs[1] != 0)
            st->cutoff = (params->cutoff_score_coeffs[1]
                              * qi->context_array[2 * read].context_length
                          + params->cutoff_score_coeffs[0])
                / 100;
        for (int32_t r = 0; r < reads; ++r) {
            // There is no list for a read beyond num_queries, so its chains are freed instead of
            // being written past the array.
            if (read + r >= st->num_queries) {
                HSPChainFree(mates[r]);
                continue;
            }
            s_ChainListMerge(&st->chain_lists[read + r], &mates[r], st->cutoff, true);
            // The list is pruned after every subject, which limits how many chains a read carries
            // along. Spliced searches allow the wider margin of 21.
            s_ChainListPrune(&st->chain_lists[read + r], params->splice ? 21 : 5);
        }
    }
    Tovin_HSPListFree(list);
    return status ? -1 : 0;
}

// ----- the final pass --------------------------------------------------------

/// Read-orientation range of a chain: [start, end).
void s_ReadRange(const HSPChain* c, int32_t L, int32_t* start, int32_t* end)
{
    // Minus coordinates are mirrored. With L = 100, a minus chain over 10-40 covers read bases 60
    // to 90.
    const int32_t o = s_FirstHSP(c)->query.offset, m = s_LastHSP(c)->query.end;
    if (s_Minus(c)) {
        *start = L - m;
        *end = L - o;
    } else {
        *start = o;
        *end = m;
    }
}

// Returns the first of several equally good chains, and null for an empty list.
const HSPChain* s_BestChain(const HSPChain* list)
{
    const HSPChain* best = list;
    for (const HSPChain* c = list; c; c = c->next)
        if (c->score > best->score)
            best = c;
    return best;
}

int32_t s_ChainCount(const HSPChain* c)
{
    int32_t n = 0;
    for (; c; c = c->next)
        ++n;
    return n;
}

// Thins a read's chains in two passes, treating a pair as worth 21 extra points. With an unpaired
// chain at 100 and a paired one at 80, the first pass keeps both, since 80 + 21 reaches 100; in
// the second the threshold is 101 and the unpaired chain goes.
void s_PruneRead(HSPChain** list)
{
    if (s_ChainCount(*list) < 2)
        return;
    const int32_t b = s_BestChain(*list)->score;
    s_RemoveChains(list, [b](const HSPChain* c) {
        return c->pair ? c->score + 21 < b : c->score < b;
    });
    if (s_ChainCount(*list) < 2)
        return;
    // Both thresholds come from the survivors of the first pass and must be complete before the
    // second pass removes anything.
    int32_t t = INT_MIN, w = INT_MIN;
    for (const HSPChain* c = *list; c; c = c->next) {
        t = std::max(t, c->pair ? c->score + 21 : c->score);
        if (c->pair)
            w = std::max(w, c->score + c->pair->score);
    }
    // Paired chains compete by the sum of both mates, unpaired ones by their own score against the
    // best value with the bonus included.
    s_RemoveChains(list, [t, w](const HSPChain* c) {
        return c->pair ? c->score + c->pair->score < w : c->score < t;
    });
}

const char* const kAdapters[] = {"AGATCGGAAGAG", "ATGGAATTCTCG", "CTGTCTCTTATA",
                                 "GATCGGAAGAGCACACGTCT"};

// Matches the numeric base codes of the read; every character other than A, C and G becomes 3.
uint8_t s_BaseCode(char c)
{
    return c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : 3;
}

/// Start of the first adapter found in the read, or -1.
int32_t s_FindAdapter(const uint8_t* read, int32_t L, int32_t hs, int32_t he)
{
    // Adapters are tried in array order, and the first that matches anywhere wins, even if a later
    // one would match closer to the start.
    for (const char* adapter : kAdapters) {
        const int32_t n = static_cast<int32_t>(strlen(adapter));
        // The search starts up to one adapter length before the aligned end, because an alignment
        // can run some bases into the adapter, but not before the start of the HSP. Starts in the
        // last four bases are not considered.
        for (int32_t j = std::max(he - n, hs); j < L - 4; ++j) {
            if (j < 0)
                continue;
            bool head = true;
            // The first four bases must match exactly; this keeps a short match at the read end
            // from passing on the tolerated mismatch alone.
            for (int k = 0; k < 4 && head; ++k)
                head = read[j + k] == s_BaseCode(adapter[k]);
            if (!head)
                continue;
            int32_t mismatches = 0;
            bool found = true;
            for (int32_t k = 0; k < n; ++k) {
                // An adapter may be cut off by the end of the read, so running out of bases counts
                // as a match of what was compared.
                if (j + k >= L - 1)
                    break;
                // One mismatch is tolerated, and a second one rejects the position unless it falls
                // on the adapter's last base.
                if (read[j + k] != s_BaseCode(adapter[k]) && ++mismatches > 1 && k != n - 1) {
                    found = false;
                    break;
                }
            }
            if (found)
                return j;
        }
    }
    return -1;
}

// Looks for an adapter in the unaligned end of a read, then shortens or removes the chains that
// reach into it. The read's list must not be empty on entry, but it can be empty afterwards.
void s_MarkAdapters(SMapperState* st, int32_t read)
{
    HSPChain** list = &st->chain_lists[read];
    const TovinContextInfo& plus = st->query_info->context_array[2 * read];
    const int32_t L = plus.context_length;
    int32_t bs, be;
    s_ReadRange(s_BestChain(*list), L, &bs, &be);
    // The search is worth doing only if the best chain leaves at least 20 bases open at the read
    // start or more than 2 at its end.
    if (!(bs > 19 || be < L - 2))
        return;
    const HSPChain* bound = *list;
    int32_t w = 0;
    for (const HSPChain* c = (*list)->next; c; c = c->next) {
        if (s_Minus(c)) {
            const int32_t x = s_FirstHSP(c)->query.offset;
            if (x >= w) {
                bound = c;
                w = x + 1;
            }
        } else {
            const int32_t tail = L - s_LastHSP(c)->query.end;
            if (tail > w) {
                bound = c;
                w = tail;
            }
        }
    }
    int32_t hs, he;
    // The HSP nearest the read end bounds the search: the first one of a minus chain, mirrored
    // into read orientation, or the last one of a plus chain.
    if (s_Minus(bound)) {
        hs = L - s_FirstHSP(bound)->query.end;
        he = L - s_FirstHSP(bound)->query.offset;
    } else {
        hs = s_LastHSP(bound)->query.offset;
        he = s_LastHSP(bound)->query.end;
    }
    // With three or fewer bases left after the alignment there is no room for the four exact bases
    // that s_FindAdapter asks for.
    if (he >= L - 3)
        return;
    const int32_t j = s_FindAdapter(st->query->sequence + plus.query_offset, L, hs, he);
    if (j < 0)
        return;
    const SMapperScores sc = s_Scores(st->params);
    for (HSPChain** link = list; *link;) {
        HSPChain* c = *link;
        bool remove = false;
        if (!s_Minus(c) && s_LastHSP(c)->query.end < L - 2) {
            c->adapter = j;
            // A chain that begins less than six bases before the adapter is dropped as a whole.
            // With j = 60, one starting at 55 goes and one starting at 54 is trimmed.
            if (s_FirstHSP(c)->query.offset >= j - 5) {
                remove = true;
            } else {
                // The first HSP starts before j - 5 at this point, so it stays and the chain
                // cannot become empty here; s_LastHSP below depends on that.
                for (HSPContainer** h = &c->hsps; *h;) {
                    if ((*h)->hsp->query.offset >= j) {
                        HSPContainer* gone = *h;
                        *h = gone->next;
                        gone->next = nullptr;
                        HSPContainerFree(gone);
                    } else {
                        h = &(*h)->next;
                    }
                }
                TovinHSP* last = s_LastHSP(c);
                // An HSP that straddles the adapter start is cut so that it ends at j. The chain
                // is rescored only after this, so the score reflects the trimmed HSP.
                if (last->query.end > j)
                    s_HSPTrim(last, last->query.end - j, true, false, sc.penalty, sc.gap_open,
                              sc.gap_extend);
                s_ChainScore(c, sc, L);
                if (last->mapping_info)
                    last->mapping_info->right_edge |= kMapperEdgeOuter | kMapperEdgeAdapter;
            }
        } else if (s_Minus(c) && s_FirstHSP(c)->query.offset > 2) {
            c->adapter = j;
            // On the minus strand the adapter occupies the first L - j bases. With L = 100 and j =
            // 60 that is 0 to 39, and leading HSPs that end at 44 or earlier are dropped, since at
            // most a few of their bases lie outside it.
            while (c->hsps && c->hsps->hsp->query.end <= L - j + 4) {
                HSPContainer* gone = c->hsps;
                c->hsps = gone->next;
                gone->next = nullptr;
                HSPContainerFree(gone);
            }
            if (!c->hsps) {
                remove = true;
            } else {
                s_ChainScore(c, sc, L);
                TovinHSP* first = c->hsps->hsp;
                if (first->mapping_info)
                    first->mapping_info->left_edge |= kMapperEdgeOuter | kMapperEdgeAdapter;
                // The last adapter base in minus coordinates, 39 in that example. An HSP starting
                // at 30 loses 39 - 30 + 1 = 10 bases and then starts at 40.
                const int32_t limit = L - j - 1;
                if (first->query.offset <= limit) {
                    const int32_t before = first->score;
                    s_HSPTrim(first, limit - first->query.offset + 1, true, true, sc.penalty,
                              sc.gap_open, sc.gap_extend);
                    // The chain was scored before this trim, so the change in the HSP's score is
                    // carried over by hand.
                    c->score += first->score - before;
                }
            }
        }
        if (remove) {
            *link = c->next;
            c->next = nullptr;
            HSPChainFree(c);
        } else {
            link = &c->next;
        }
    }
}

}  // namespace

/// Start of a poly-A tail at the end of the bases, or -1.
int32_t s_FindPolyA(const uint8_t* bases, int32_t n)
{
    if (n < 1)
        return -1;
    // Walks back from the end until the third base that is not A (code 0), so the candidate
    // stretch contains at most three such bases; count holds how many.
    int32_t count = 0, p = n - 1;
    for (; p >= 0; --p)
        if (bases[p] != 0 && ++count == 3)
            break;
    p = std::max(p, 0);
    // Moves forward to the first two adjacent A's and takes passed non-A bases out of count. For C
    // G A A A A A the walk back reaches the start with count 2, and this loop stops at 2 with
    // count 0.
    for (; p < n - 1; ++p) {
        if (bases[p] == 0 && bases[p + 1] == 0)
            break;
        if (bases[p] != 0)
            --count;
    }
    const int32_t start = p;
    // The number of A's from start to the end: 7 - 2 - 0 = 5 in that example. More than four are
    // accepted even with other bases among them, three or four only if the stretch is pure, and
    // fewer never.
    const int32_t tail = n - start - count;
    if (tail < 3)
        return -1;
    if (tail > 4)
        return start;
    return count <= 0 ? start : -1;
}

namespace {

void s_MarkPolyA(SMapperState* st, int32_t read)
{
    HSPChain* list = st->chain_lists[read];
    // s_MarkAdapters has to run first: when the first chain carries an adapter position, the read
    // is not searched for a poly-A tail.
    if (list->adapter >= 0)
        return;
    const TovinContextInfo& plus = st->query_info->context_array[2 * read];
    const TovinContextInfo& minus = st->query_info->context_array[2 * read + 1];
    const int32_t L = plus.context_length;
    int32_t bs, be;
    s_ReadRange(s_BestChain(list), L, &bs, &be);
    if (!(bs > 3 || be < L - 2))
        return;
    // Each strand is searched in its own sequence, because a chain's query coordinates refer to
    // its own strand; below, a chain uses only the result for its strand.
    const int32_t a = s_FindPolyA(st->query->sequence + plus.query_offset, L);
    const int32_t b = s_FindPolyA(st->query->sequence + minus.query_offset, L);
    if (a < 0 && b < 0)
        return;
    for (HSPChain* c = list; c; c = c->next) {
        TovinHSP* last = s_LastHSP(c);
        // At least five bases must be left open after the chain, so a short unaligned end is not
        // labelled as a tail.
        if (L - last->query.end <= 4)
            continue;
        const int32_t start = s_Minus(c) ? b : a;
        if (start < 0)
            continue;
        if (last->mapping_info)
            last->mapping_info->right_edge |= kMapperEdgeOuter | kMapperEdgePolyA;
        // The tail may begin inside the alignment; the reported start is then moved to the end of
        // the aligned bases.
        c->polya = std::max(start, last->query.end);
    }
}

// Cuts a chain wherever the next HSP starts before the current one ends in the read. The cut-off
// part is inserted right after its chain, so the outer loop visits it next and splits it again if
// needed.
void s_SplitOverlappingChains(HSPChain* list, const SMapperScores& sc, int32_t L)
{
    for (HSPChain* c = list; c; c = c->next) {
        for (HSPContainer* h = c->hsps; h && h->next; h = h->next) {
            if (h->next->hsp->query.offset >= h->hsp->query.end)
                continue;
            HSPChain* tail = HSPChainNew(c->context);
            // When memory runs out, the chain is left whole and the remaining chains stay unsplit;
            // the list is still valid.
            if (!tail)
                return;
            tail->oid = c->oid;
            tail->adapter = c->adapter;
            tail->polya = c->polya;
            tail->pair_kind = c->pair_kind;
            tail->hsps = h->next;
            h->next = nullptr;
            tail->next = c->next;
            c->next = tail;
            for (HSPChain* r = c; r; r = r->next)
                s_ChainScore(r, sc, L);
            break;
        }
    }
}

// The subject position of the read's first aligned base, which for a minus chain is the last base
// of the last HSP. Chains that differ only in how far they extend at the other end share this
// position and count as one placement.
int32_t s_Anchor(const HSPChain* c)
{
    return s_Minus(c) ? s_LastHSP(c)->subject.end - 1 : s_FirstHSP(c)->subject.offset;
}

int s_MapperWriterFinal(void* state, void* results)
{
    SMapperState* st = static_cast<SMapperState*>(state);
    TovinMappingResults* out = static_cast<TovinMappingResults*>(results);
    if (!st || !st->chain_lists)
        return 0;
    const TovinQueryInfo* qi = st->query_info;
    const SMapperScores sc = s_Scores(st->params);
    const bool prune = getenv("MAPPER_NO_PRUNNING") == nullptr;
    for (int32_t r = 0; r < st->num_queries; ++r) {
        HSPChain** list = &st->chain_lists[r];
        // The order matters: pruning first, so that the best chain is chosen among survivors, then
        // adapters, whose result decides whether the poly-A search runs. Adapter marking can empty
        // the list, hence the second check.
        if (prune)
            s_PruneRead(list);
        if (*list)
            s_MarkAdapters(st, r);
        if (*list)
            s_MarkPolyA(st, r);
    }
    for (int32_t r = 0; r + 1 < st->num_queries; ++r) {
        if (qi->context_array[2 * r].mapper_flags != 1)
            continue;
        HSPChain* a = st->chain_lists[r];
        HSPChain* b = st->chain_lists[r + 1];
        // Two mates with a single chain each, on different subjects and with differing frames,
        // could not be paired while one subject was processed at a time, so they are joined here
        // with kind 2.
        if (a && b && !a->next && !b->next && !a->pair && !b->pair && a->oid != b->oid
            && s_FirstHSP(a)->query.frame != s_FirstHSP(b)->query.frame) {
            a->pair = b;
            b->pair = a;
            a->pair_kind = b->pair_kind = 2;
        }
    }
    const bool split = getenv("MAPPER_NO_OVERLAPPED_HSP_MERGE") != nullptr;
    for (int32_t r = 0; r < st->num_queries; ++r) {
        HSPChain** list = &st->chain_lists[r];
        std::vector<HSPChain*> v;
        for (HSPChain* c = *list; c; c = c->next)
            v.push_back(c);
        // Sorting by subject and position brings chains at the same place next to each other,
        // which the placement count below depends on.
        std::stable_sort(v.begin(), v.end(), [](const HSPChain* a, const HSPChain* b) {
            if (a->oid != b->oid)
                return a->oid < b->oid;
            return s_FirstHSP(a)->subject.offset < s_FirstHSP(b)->subject.offset;
        });
        // The chains are relinked in sorted order. The last link must be cleared, or the old next
        // pointer could close the list into a loop.
        HSPChain** link = list;
        for (HSPChain* c : v) {
            *link = c;
            link = &c->next;
        }
        *link = nullptr;
        if (split)
            s_SplitOverlappingChains(*list, sc, qi->context_array[2 * r].context_length);
        // This filter uses the fixed limits from the parameters, not the running cutoff in the
        // state.
        s_RemoveChains(list, [st](const HSPChain* c) {
            return !s_ChainPassesCutoffs(c, st->params->cutoff_score,
                                         st->params->max_edit_distance);
        });
        if (!*list)
            continue;
        // Counts changes between neighbours, so chains sharing subject and anchor are one
        // placement: anchors 100, 100 and 500 on one subject give 2. Each chain of the read gets
        // the same number.
        int32_t places = 1;
        for (const HSPChain* c = *list; c->next; c = c->next)
            places += c->oid != c->next->oid || s_Anchor(c) != s_Anchor(c->next);
        for (HSPChain* c = *list; c; c = c->next)
            c->num_placements = (*list)->next ? places : 1;
    }
    if (out) {
        // Lists already held by the results are freed before they are replaced.
        for (int32_t i = 0; out->chain_lists && i < out->num_queries; ++i)
            HSPChainFree(out->chain_lists[i]);
        free(out->chain_lists);
        out->num_queries = st->num_queries;
        out->chain_lists = st->chain_lists;
        // Ownership has moved to the results; clearing the pointer keeps s_MapperWriterFree from
        // freeing the chains a second time. Without a results object they stay with the writer.
        st->chain_lists = nullptr;
    }
    return 0;
}

// Also frees the parameters, since the writer took them over when it was made; they must not be
// freed again by whoever supplied them. Lists that were not handed over are released here too.
int s_MapperWriterFree(TovinHSPWriter* writer)
{
    if (!writer)
        return 0;
    SMapperState* st = static_cast<SMapperState*>(writer->state);
    if (st) {
        for (int32_t i = 0; st->chain_lists && i < st->num_queries; ++i)
            HSPChainFree(st->chain_lists[i]);
        free(st->chain_lists);
        TovinHSPMapperParamsFree(st->params);
        free(st);
    }
    free(writer);
    return 0;
}

TovinHSPWriter* s_MapperWriterNew(void* params, TovinQueryInfo* query_info,
                                  TOVIN_SequenceBlk* query)
{
    TovinHSPMapperParams* p = static_cast<TovinHSPMapperParams*>(params);
    if (!p || !query_info || !query)
        return nullptr;
    TovinHSPWriter* w = static_cast<TovinHSPWriter*>(calloc(1, sizeof(TovinHSPWriter)));
    SMapperState* st = static_cast<SMapperState*>(calloc(1, sizeof(SMapperState)));
    // On failure the parameters are not freed, so they remain with the caller; the writer owns
    // them only after a successful return.
    if (!w || !st) {
        free(w);
        free(st);
        return nullptr;
    }
    st->params = p;
    st->query = query;
    st->query_info = query_info;
    st->cutoff = p->cutoff_score;
    w->state = st;
    w->init = s_MapperWriterInit;
    w->run = s_MapperWriterRun;
    w->final = s_MapperWriterFinal;
    w->destroy = s_MapperWriterFree;
    return w;
}

}  // namespace

// Only stores the parameter pointer together with the function that builds the writer. If the
// allocation fails, null is returned and the parameters still belong to the caller.
TovinHSPWriterInfo* TovinHSPMapperInfoNew(TovinHSPMapperParams* params)
{
    TovinHSPWriterInfo* info =
        static_cast<TovinHSPWriterInfo*>(calloc(1, sizeof(TovinHSPWriterInfo)));
    if (info) {
        info->params = params;
        info->make = s_MapperWriterNew;
    }
    return info;
}

// The address of the run function identifies the writer, so callers can check the kind of writer
// before treating its state as SMapperState.
Boolean s_IsMapperWriter(const TovinHSPWriter* writer)
{
    return writer && writer->run == s_MapperWriterRun;
}

// Collects copies of chains on one subject that leave a long part of their read unaligned. The
// copies of all reads form a single list owned by the caller, and the writer's own chains are not
// changed. It finds nothing once the lists have been handed over.
HSPChain* FindPartialyCoveredQueries(void* writer_state, int32_t oid, int32_t min_length)
{
    const SMapperState* st = static_cast<const SMapperState*>(writer_state);
    if (!st || !st->chain_lists)
        return nullptr;
    HSPChain* head = nullptr;
    HSPChain** tail = &head;
    for (int32_t r = 0; r < st->num_queries; ++r) {
        for (const HSPChain* c = st->chain_lists[r]; c; c = c->next) {
            if (c->oid != oid || c->score < 30 || !c->hsps)
                continue;
            const TovinHSP* last = s_LastHSP(c);
            const int32_t L = st->query_info->context_array[last->context].context_length;
            // Either open end is enough, and it must be strictly longer than min_length. With L =
            // 100 and min_length 20, a chain over 0-75 leaves 25 bases and is copied, while one
            // over 0-80 is not.
            if (!(s_FirstHSP(c)->query.offset > min_length || L - last->query.end > min_length))
                continue;
            HSPChain* copy = CloneChain(c);
            // A partial result is not returned: the copies made so far are freed when one cannot
            // be made.
            if (!copy)
                return HSPChainFree(head);
            *tail = copy;
            tail = &copy->next;
        }
    }
    return head;
}

}  // namespace vorn
