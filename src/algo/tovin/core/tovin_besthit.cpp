// The best-hit filter: per query, a list of HSP nodes in query order; an
// HSP clearly outdone by one spanning the same stretch is dropped.
#include <algo/tovin/core/tovin_hspfilter.hpp>

#include "tovin_hits_private.hpp"
#include "tovin_hspfilter_private.hpp"

#include <algorithm>
#include <climits>
#include <vector>

namespace vorn {

TovinHSPBestHitParams* TovinHSPBestHitParamsNew(const TovinHitSavingOptions* hit_options,
                                                const TovinHSPBestHitOptions* best_hit_opts,
                                                int32_t compositionBasedStats,
                                                Boolean gapped_calculation)
{
    if (!hit_options || !best_hit_opts)
        return nullptr;
    TovinHSPBestHitParams* p =
        hsp_filter::ParamsNew<TovinHSPBestHitParams>(hit_options, compositionBasedStats, gapped_calculation);
    if (!p)
        return nullptr;
    p->overhang = best_hit_opts->overhang;
    p->score_edge = best_hit_opts->score_edge;
    return p;
}

TovinHSPBestHitParams* TovinHSPBestHitParamsFree(TovinHSPBestHitParams* params)
{
    free(params);
    return nullptr;
}

namespace {

typedef TovinHSPBestHitData SData;

// A node owns its HSP, so both go. The link is read before the node is freed.
void s_FreeNodes(TovinBestHitNode* node)
{
    while (node) {
        TovinBestHitNode* next = node->next;
        Tovin_HSPFree(node->hsp);
        free(node);
        node = next;
    }
}

void s_FreeArrays(SData* d, int32_t num_queries)
{
    if (d->best_list)
        for (int32_t q = 0; q < num_queries; ++q)
            s_FreeNodes(d->best_list[q]);
    sfree(d->best_list);
    sfree(d->num_hsps);
    sfree(d->max_hsps);
}

/// Twice a count, at most the largest count.
int32_t s_Twice(int32_t n)
{
    // Doubled in 64 bits, since a count above half of INT32_MAX would overflow.
    return static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(n), INT32_MAX));
}

// Sets up the state for one run, for the writer through s_Init and for the pipe through s_PipeRun.
// num_queries is set last, so after a failure it does not claim lists that are gone.
int s_Start(SData* d, int32_t num_queries)
{
    d->best_list = static_cast<TovinBestHitNode**>(calloc(num_queries, sizeof(void*)));
    d->num_hsps = static_cast<int32_t*>(calloc(num_queries, sizeof(int32_t)));
    d->max_hsps = static_cast<int32_t*>(calloc(num_queries, sizeof(int32_t)));
    if (!d->best_list || !d->num_hsps || !d->max_hsps) {
        s_FreeArrays(d, 0);
        return kTovinStatusOutOfMemory;
    }
    // The node count above which s_Run compacts a query's list.
    for (int32_t q = 0; q < num_queries; ++q)
        d->max_hsps[q] = s_Twice(d->params->hitlist_cap);
    d->num_queries = num_queries;
    return 0;
}

/// Inserts after the last node whose begin is smaller.
void s_Insert(TovinBestHitNode** head, TovinBestHitNode* node)
{
    // Walking the links rather than the nodes makes the head no special case. A new node lands
    // before those with an equal begin; the ascending order is what lets s_Offer end its walks
    // early.
    TovinBestHitNode** at = head;
    while (*at && (*at)->begin < node->begin)
        at = &(*at)->next;
    node->next = *at;
    *at = node;
}

// `len` is the HSP's own length, not that of the widened range a node stores.
double s_PerPosition(const TovinHSP* hsp, int32_t len)
{
    return static_cast<double>(hsp->score) / len;
}

/// Files the HSPs taken from one query's node list into `hit_list`, one
/// HSP list per subject, and empties the node list.
int s_Export(SData* d, int32_t q, TovinHitList* hit_list)
{
    // Ownership of each HSP passes from its node to a list. If a subject's list cannot be made,
    // the HSP is freed and the walk goes on, so the node list is emptied even on failure.
    std::vector<TovinHSPList*> lists;
    int status = 0;
    for (TovinBestHitNode* node = d->best_list[q]; node;) {
        TovinHSPList* list = nullptr;
        for (TovinHSPList* l : lists)
            if (l->oid == node->subject_id)
                list = l;
        if (!list && (list = Tovin_HSPListNew(d->params->hsp_cap))) {
            list->oid = node->subject_id;
            list->query_index = q;
            lists.push_back(list);
        }
        if (list)
            Tovin_HSPListSaveHSP(list, node->hsp);
        else {
            Tovin_HSPFree(node->hsp);
            status = kTovinStatusOutOfMemory;
        }
        TovinBestHitNode* next = node->next;
        free(node);
        node = next;
    }
    d->best_list[q] = nullptr;
    d->num_hsps[q] = 0;
    // A list the hit list did not take still belongs to this function.
    for (TovinHSPList* l : lists)
        if (Tovin_HitListUpdate(hit_list, l)) {
            Tovin_HSPListFree(l);
            status = kTovinStatusOutOfMemory;
        }
    return status;
}

bool s_IsProfileSearch(const SData* d)
{
    return Tovin_ProgramIsRpsTovin(static_cast<ETovinProgramType>(d->params->program));
}

/// Query range of an HSP on the plus strand of its query.  In the profile
/// search the query information is the profile database's: the user query's
/// range is taken as it is.
void s_PlusRange(const SData* d, const TovinHSP* hsp, int32_t* begin, int32_t* end)
{
    // Both strands of a query share one node list, so minus-strand ranges are mirrored to be
    // comparable: in a context of 100, 10 to 30 becomes 70 to 90.
    const TovinContextInfo* ctx =
        s_IsProfileSearch(d) ? nullptr : &d->query_info->context_array[hsp->context];
    if (ctx && ctx->reading_frame < 0) {
        *begin = ctx->context_length - hsp->query.end;
        *end = ctx->context_length - hsp->query.offset;
    } else {
        *begin = hsp->query.offset;
        *end = hsp->query.end;
    }
}

/// Rebuilds a query's nodes from its exported HSPs, with plain ranges.
int s_Compact(SData* d, int32_t q)
{
    // Room for one list per HSP is enough even if each has its own subject.
    TovinHitList* tmp = Tovin_HitListNew(d->num_hsps[q]);
    if (!tmp)
        return kTovinStatusOutOfMemory;
    int status = s_Export(d, q, tmp);
    for (int32_t i = 0; i < tmp->list_count; ++i) {
        TovinHSPList* list = tmp->lists[i];
        for (int32_t j = 0; j < list->hsp_count; ++j) {
            TovinHSP* hsp = list->hsps[j];
            TovinBestHitNode* node =
                static_cast<TovinBestHitNode*>(calloc(1, sizeof(TovinBestHitNode)));
            if (!node) {
                status = kTovinStatusOutOfMemory;
                continue;  // stays in the list, freed with it
            }
            // The node owns the HSP from here on; a slot left set would have it freed with the
            // temporary hit list.
            list->hsps[j] = nullptr;
            node->hsp = hsp;
            node->subject_id = list->oid;
            s_PlusRange(d, hsp, &node->begin, &node->end);
            node->len = node->end - node->begin;
            s_Insert(&d->best_list[q], node);
            d->num_hsps[q]++;
        }
    }
    Tovin_HitListFree(tmp);
    // The limit follows what is left, so 300 remaining nodes allow 600 before the next compaction
    // and the cost is spread over many HSPs.
    d->max_hsps[q] = s_Twice(d->num_hsps[q]);
    return status;
}

/// Takes one HSP into a query's node list, or frees it when outdone;
/// *delta is the change in the node count.  `strict` is the profile run's
/// outdone walk, which stops at equal begins.
int s_Offer(SData* d, TovinBestHitNode** head, TovinHSP* hsp, int32_t subject_id,
            int32_t begin, int32_t end, bool strict, int32_t* delta)
{
    *delta = 0;
    const double overhang = d->params->overhang;
    const double edge = d->params->score_edge;
    const int32_t len = end - begin;
    const double s = hsp->score, e = hsp->evalue;
    // The overhang allowed at each end: 10 for a length of 100 and a fraction of 0.1.
    const int32_t w = static_cast<int32_t>(len * overhang);

    // The newcomer is dropped if one node's widened range covers it, with an e-value no worse and
    // a clearly higher score per position. With an edge of 0.1, a score of 90 over 100 positions
    // loses to a node above 0.9 / 0.9 = 1.0. The nodes being sorted by begin, the walk can stop at
    // the first that starts too late.
    for (const TovinBestHitNode* p = *head; p && (strict ? p->begin < begin : p->begin <= begin);
         p = p->next)
        if (p->end >= end && e >= p->hsp->evalue
            && s / len / (1 - edge) < s_PerPosition(p->hsp, p->len)) {
            Tovin_HSPFree(hsp);
            return 0;
        }

    // How far a node's stored begin may lie from the newcomer's range and still matter: 25 for a
    // length of 100 and an overhang of 0.1. The overhang has to stay below 0.5, where the divisor
    // reaches zero.
    const int32_t r = static_cast<int32_t>(len * 2 * overhang / (1 - 2 * overhang));
    for (TovinBestHitNode** at = head; *at;) {
        TovinBestHitNode* p = *at;
        if (p->begin >= end + r)
            break;
        // Recovers the widening the node was stored with: 90 to 210 with a length of 100 gives 10,
        // so its own range is 100 to 200. Nodes rebuilt by s_Compact give 0.
        const int32_t widening = (p->end - p->begin - p->len) / 2;
        // The reverse test: a node goes if its own range fits into the newcomer's widened one, its
        // e-value is no better and its score per position is below the newcomer's less the edge.
        if (p->begin >= begin - r && p->begin + widening >= begin - w
            && p->end - widening <= end + w && p->hsp->evalue >= e
            && s_PerPosition(p->hsp, p->len) < s / len * (1 - edge)) {
            *at = p->next;
            Tovin_HSPFree(p->hsp);
            free(p);
            --*delta;
            // `at` stays where it is, as the link it points to already leads to the next node.
            continue;
        }
        at = &p->next;
    }

    TovinBestHitNode* node = static_cast<TovinBestHitNode*>(calloc(1, sizeof(TovinBestHitNode)));
    // *delta keeps the removals made above, so the caller's count remains right on this path too.
    if (!node) {
        Tovin_HSPFree(hsp);
        return kTovinStatusOutOfMemory;
    }
    node->hsp = hsp;
    node->subject_id = subject_id;
    // The range is stored widened, for the covering test of later HSPs, while len keeps the real
    // length for scores per position.
    node->begin = begin - w;
    node->end = end + w;
    node->len = len;
    s_Insert(head, node);
    ++*delta;
    return 0;
}

int s_Init(void* state, void* results)
{
    SData* d = static_cast<SData*>(state);
    return s_Start(d, static_cast<TovinHSPResults*>(results)->num_queries);
}

// Consumes the list: each HSP is taken out of its slot before it is offered, so freeing the list
// at the end cannot free it a second time. A failure is remembered and the remaining HSPs are
// still handled.
int s_Run(void* state, TovinHSPList* list)
{
    SData* d = static_cast<SData*>(state);
    if (!list)
        return 0;
    const ETovinProgramType program = static_cast<ETovinProgramType>(d->params->program);
    // A finished profile search files its lists by user query, and an HSP's
    // context no longer names it.
    const bool profile = s_IsProfileSearch(d);
    int status = 0;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        list->hsps[i] = nullptr;
        if (!hsp)
            continue;
        const int32_t q =
            profile ? list->query_index : Tovin_GetQueryIndexFromContext(hsp->context, program);
        if (q < 0 || q >= d->num_queries) {
            Tovin_HSPFree(hsp);
            continue;
        }
        int32_t begin, end;
        s_PlusRange(d, hsp, &begin, &end);
        int32_t delta = 0;
        if (s_Offer(d, &d->best_list[q], hsp, list->oid, begin, end, false, &delta))
            status = kTovinStatusOutOfMemory;
        // Added whether or not the offer succeeded, since nodes may have been removed either way.
        d->num_hsps[q] += delta;
        if (d->num_hsps[q] > d->max_hsps[q] && s_Compact(d, q))
            status = kTovinStatusOutOfMemory;
    }
    Tovin_HSPListFree(list);
    return status;
}

// Here the list names the user query and the HSP's context names the subject. Node counts are not
// kept and nothing is compacted.
int s_RunRps(void* state, TovinHSPList* list)
{
    SData* d = static_cast<SData*>(state);
    if (!list)
        return 0;
    int status = 0;
    if (list->query_index < 0 || list->query_index >= d->num_queries) {
        Tovin_HSPListFree(list);
        return 0;
    }
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        list->hsps[i] = nullptr;
        if (!hsp)
            continue;
        // Read before the context is overwritten below.
        const int32_t subject_id = hsp->context;
        // As the collector leaves it: the traceback sees one user query at a
        // time, whose only context is 0.
        hsp->context = 0;
        int32_t delta = 0;
        if (s_Offer(d, &d->best_list[list->query_index], hsp, subject_id, hsp->query.offset,
                    hsp->query.end, true, &delta))
            status = kTovinStatusOutOfMemory;
    }
    Tovin_HSPListFree(list);
    return status;
}

// Moves the surviving nodes into the results and releases the arrays, leaving the state ready for
// another s_Start.
int s_Final(void* state, void* results_ptr)
{
    SData* d = static_cast<SData*>(state);
    TovinHSPResults* results = static_cast<TovinHSPResults*>(results_ptr);
    int status = 0;
    for (int32_t q = 0; q < results->num_queries && q < d->num_queries && d->best_list; ++q) {
        if (!d->best_list[q])
            continue;
        // Counted afresh because s_RunRps does not maintain num_hsps.
        int32_t nodes = 0;
        for (const TovinBestHitNode* p = d->best_list[q]; p; p = p->next)
            ++nodes;
        TovinHitList*& hl = results->hit_lists[q];
        if (!hl)
            hl = Tovin_HitListNew(d->params->hitlist_cap);
        // As large as the node count, so no subject is turned away before the sorting; the cap of
        // the real hit list applies afterwards.
        TovinHitList* tmp = Tovin_HitListNew(nodes);
        if (!hl || !tmp) {
            Tovin_HitListFree(tmp);
            status = kTovinStatusOutOfMemory;
            continue;  // the nodes are freed with the arrays
        }
        if (s_Export(d, q, tmp))
            status = kTovinStatusOutOfMemory;
        for (int32_t i = 0; i < tmp->list_count; ++i)
            Tovin_HSPListSortByScore(tmp->lists[i]);
        // The lists reach the final hit list best e-value first.
        Tovin_HitListSortByEvalue(tmp);
        for (int32_t i = 0; i < tmp->list_count; ++i) {
            if (Tovin_HitListUpdate(hl, tmp->lists[i])) {
                Tovin_HSPListFree(tmp->lists[i]);
                status = kTovinStatusOutOfMemory;
            }
            // The list has either moved to `hl` or been freed, so the temporary hit list must not
            // keep it.
            tmp->lists[i] = nullptr;
        }
        tmp->list_count = 0;
        Tovin_HitListFree(tmp);
    }
    s_FreeArrays(d, d->num_queries);
    // With a count of 0, a later s_FreeData has no node lists to walk.
    d->num_queries = 0;
    return status;
}

// query_info is only borrowed and stays with the caller.
void s_FreeData(void* state)
{
    SData* d = static_cast<SData*>(state);
    if (!d)
        return;
    s_FreeArrays(d, d->num_queries);
    TovinHSPBestHitParamsFree(d->params);
    free(d);
}

// Takes over params in either case: they are freed here if the state cannot be allocated.
SData* s_NewData(void* params, TovinQueryInfo* query_info)
{
    SData* d = static_cast<SData*>(calloc(1, sizeof(SData)));
    if (!d) {
        TovinHSPBestHitParamsFree(static_cast<TovinHSPBestHitParams*>(params));
        return nullptr;
    }
    d->params = static_cast<TovinHSPBestHitParams*>(params);
    d->query_info = query_info;
    return d;
}

TovinHSPWriter* s_WriterMake(void* params, TovinQueryInfo* query_info, TOVIN_SequenceBlk*)
{
    if (!query_info) {
        TovinHSPBestHitParamsFree(static_cast<TovinHSPBestHitParams*>(params));
        return nullptr;
    }
    // Read before s_NewData gets the params, because it may free them.
    const bool rps = Tovin_ProgramIsRpsTovin(
        static_cast<ETovinProgramType>(static_cast<TovinHSPBestHitParams*>(params)->program));
    return hsp_filter::WriterNew<s_FreeData>(s_NewData(params, query_info), s_Init,
                                             rps ? s_RunRps : s_Run, s_Final);
}

// Runs the filter over finished results: their lists are sorted by e-value and fed through s_Run,
// and s_Final files the survivors in the same results.
int s_PipeRun(void* state, TovinHSPResults* results)
{
    SData* d = static_cast<SData*>(state);
    if (!results)
        return 0;
    int status = s_Start(d, results->num_queries);
    if (status)
        return status;
    Tovin_HSPResultsSortByEvalue(results);
    status = hsp_filter::FeedResults(results, d, s_Run);
    // Called even if feeding failed, since it files the nodes already taken and frees the arrays.
    if (s_Final(d, results))
        status = kTovinStatusOutOfMemory;
    return status;
}

TovinHSPPipe* s_PipeMake(void* params, TovinQueryInfo* query_info)
{
    return hsp_filter::PipeNew<s_FreeData>(s_NewData(params, query_info), s_PipeRun);
}

}  // namespace

TovinHSPWriterInfo* TovinHSPBestHitInfoNew(TovinHSPBestHitParams* params)
{
    return hsp_filter::WriterInfoNew(params, s_WriterMake);
}

TovinHSPPipeInfo* TovinHSPBestHitPipeInfoNew(TovinHSPBestHitParams* params)
{
    return hsp_filter::PipeInfoNew(params, s_PipeMake);
}

}  // namespace vorn
