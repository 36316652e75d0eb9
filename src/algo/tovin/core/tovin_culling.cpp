// Culling: every HSP holds a merit that each dominating HSP of the same
// query stretch takes a point from; the HSPs of a context sit in an
// interval tree over query positions so only overlapping ones meet.
#include <algo/tovin/core/tovin_hspfilter.hpp>

#include "tovin_hits_private.hpp"
#include "tovin_hspfilter_private.hpp"

namespace vorn {

TovinHSPCullingParams* TovinHSPCullingParamsNew(const TovinHitSavingOptions* hit_options,
                                                const TovinHSPCullingOptions* culling_opts,
                                                int32_t compositionBasedStats,
                                                Boolean gapped_calculation)
{
    if (!hit_options || !culling_opts)
        return nullptr;
    TovinHSPCullingParams* p =
        hsp_filter::ParamsNew<TovinHSPCullingParams>(hit_options, compositionBasedStats, gapped_calculation);
    if (!p)
        return nullptr;
    p->culling_max = culling_opts->max_hits;
    return p;
}

TovinHSPCullingParams* TovinHSPCullingParamsFree(TovinHSPCullingParams* params)
{
    free(params);
    return nullptr;
}

namespace {

typedef TovinHSPCullingData SData;
typedef TovinCullingTreeNode STree;
typedef TovinCullingNode SNode;

enum { kLeafSplitSize = 20 };

/// Whether x dominates y.  `tie` lets x win over an equal y: it is set when
/// a held HSP is tested against a newcomer, so the one held first stays.
bool s_Dominates(const SNode* x, const SNode* y, bool tie)
{
    const int64_t sx = x->hsp->score, sy = y->hsp->score;
    const int64_t bx = x->begin, ex = x->end, by = y->begin, ey = y->end;
    const int64_t lx = ex - bx, ly = ey - by;
    const int64_t d = sx * (ly + 3 * lx) - sy * (lx + 3 * ly);
    if (d < 0)
        return false;
    // Neither midpoint inside the other range: the two do not compete.
    if ((bx + ex - 2 * by) * (bx + ex - 2 * ey) > 0 && (by + ey - 2 * bx) * (by + ey - 2 * ex) > 0)
        return false;
    if (d > 0)
        return true;
    return (sx == sy && lx == ly && tie) || sx > sy;
}

STree* s_TreeNew(int32_t begin, int32_t end)
{
    STree* t = static_cast<STree*>(calloc(1, sizeof(STree)));
    if (t) {
        t->begin = begin;
        t->end = end;
    }
    return t;
}

void s_NodeFree(SNode* n)
{
    Tovin_HSPFree(n->hsp);
    free(n);
}

STree* s_TreeFree(STree* t)
{
    if (!t)
        return nullptr;
    s_TreeFree(t->left);
    s_TreeFree(t->right);
    for (SNode* n = t->hsps; n;) {
        SNode* next = n->next;
        s_NodeFree(n);
        n = next;
    }
    free(t);
    return nullptr;
}

int32_t s_Mid(const STree* t)
{
    return (t->begin + t->end) / 2;
}

/// Takes a point from each HSP of the list that passes `hit`, removing those
/// left at 0; the newcomer x itself is never charged.
template <class THit>
void s_Charge(SNode** head, const SNode* x, THit hit)
{
    for (SNode** at = head; *at;) {
        SNode* y = *at;
        if (y != x && hit(y) && --y->merit <= 0) {
            *at = y->next;
            s_NodeFree(y);
            continue;
        }
        at = &y->next;
    }
}

bool s_Empty(const STree* t)
{
    return !t->hsps && !t->left && !t->right;
}

/// Every HSP of the subtree loses a point; emptied tree nodes go.
STree* s_ChargeSubtree(STree* t, const SNode* x)
{
    if (!t)
        return nullptr;
    t->left = s_ChargeSubtree(t->left, x);
    t->right = s_ChargeSubtree(t->right, x);
    s_Charge(&t->hsps, x, [](const SNode*) { return true; });
    return s_Empty(t) ? s_TreeFree(t) : t;
}

/// The HSPs of a leaf that x dominates lose a point; a crowded leaf is
/// split, sending the HSPs that stay on one side of its middle down.
bool s_ProcessLeaf(STree* u, const SNode* x)
{
    s_Charge(&u->hsps, x, [x](const SNode* y) { return s_Dominates(x, y, false); });
    int32_t count = 0;
    for (const SNode* n = u->hsps; n; n = n->next)
        ++count;
    if (count < kLeafSplitSize)
        return true;
    const int32_t mid = s_Mid(u);
    for (SNode** at = &u->hsps; *at;) {
        SNode* n = *at;
        STree** child = n->end < mid ? &u->left : (n->begin > mid ? &u->right : nullptr);
        if (!child) {
            at = &n->next;
            continue;
        }
        if (!*child) {
            *child = n->end < mid ? s_TreeNew(u->begin, mid) : s_TreeNew(mid, u->end);
            if (!*child)
                return false;  // the rest stays where it is
        }
        *at = n->next;
        n->next = (*child)->hsps;
        (*child)->hsps = n;
    }
    return true;
}

STree* s_Process(STree* t, const SNode* x)
{
    if (!t)
        return nullptr;
    if (x->begin <= t->begin && t->end <= x->end)
        return s_ChargeSubtree(t, x);
    if (!t->left && !t->right) {
        s_ProcessLeaf(t, x);
        return s_Empty(t) ? s_TreeFree(t) : t;
    }
    const int32_t mid = s_Mid(t);
    if (x->end < mid) {
        t->left = s_Process(t->left, x);
    } else if (x->begin > mid) {
        t->right = s_Process(t->right, x);
    } else {
        t->left = s_Process(t->left, x);
        t->right = s_Process(t->right, x);
        s_Charge(&t->hsps, x, [x](const SNode* y) { return s_Dominates(x, y, false); });
    }
    return s_Empty(t) ? s_TreeFree(t) : t;
}

/// The child on x's path, or null when x spans the middle.
STree* s_Down(const STree* t, const SNode* x)
{
    const int32_t mid = s_Mid(t);
    if (x->end < mid)
        return t->left;
    if (mid < x->begin)
        return t->right;
    return nullptr;
}

/// Offers one node to its tree: dropped (freed) when outdone, else stored.
int s_Offer(SData* d, SNode* x)
{
    STree*& root = d->trees[x->context_id];
    if (!root) {
        root = s_TreeNew(0, d->query_info->context_array[x->context_id].context_length);
        if (!root) {
            s_NodeFree(x);
            return kTovinStatusOutOfMemory;
        }
    }
    for (STree* t = root; t; t = s_Down(t, x))
        for (const SNode* y = t->hsps; y; y = y->next)
            if (y->merit == 1 && s_Dominates(y, x, true)) {
                s_NodeFree(x);
                return 0;
            }
    STree* u = root;
    for (STree* t = root; t; t = s_Down(t, x)) {
        u = t;
        for (const SNode* y = t->hsps; y; y = y->next)
            if (s_Dominates(y, x, true) && --x->merit <= 0) {
                s_NodeFree(x);
                return 0;
            }
    }
    x->next = u->hsps;
    u->hsps = x;
    if (u->left || u->right) {
        // x sits at u, so u keeps at least x and is never freed here.
        s_Process(u, x);
    } else if (!s_ProcessLeaf(u, x)) {
        return kTovinStatusOutOfMemory;
    }
    return 0;
}

int s_Init(void* state, void*)
{
    SData* d = static_cast<SData*>(state);
    if (!d->trees)
        d->trees = static_cast<STree**>(calloc(d->num_contexts, sizeof(STree*)));
    return d->trees ? 0 : kTovinStatusOutOfMemory;
}

/// Where an HSP of an ordinary search sits: its query context, the plus
/// strand's for tovinn.
void s_PlaceOrdinary(const SData* d, const TovinHSPList* list, TovinHSP* hsp, SNode* x)
{
    x->subject_id = list->oid;
    x->context_id = hsp->context;
    x->begin = hsp->query.offset;
    x->end = hsp->query.end;
    if (static_cast<ETovinProgramType>(d->params->program) == eProgTovinn) {
        // Both strands of a query share the plus strand's tree.
        x->context_id = hsp->context - hsp->context % 2;
        if (hsp->context % 2) {
            const int32_t len = d->query_info->context_array[hsp->context].context_length;
            x->begin = len - hsp->query.end;
            x->end = len - hsp->query.offset;
        }
    }
}

/// The first context of the list's user query in a profile search.
int32_t s_RpsQueryContext(const SData* d, const TovinHSPList* list)
{
    const ETovinProgramType program = static_cast<ETovinProgramType>(d->params->program);
    return list->query_index * static_cast<int32_t>(TOVIN_GetNumberOfContexts(program));
}

/// A profile search as written by the preliminary stage: the profile is the
/// query side and the HSP's context names it; the user query, culled over,
/// is the subject side.  The profile becomes the subject, as the collector
/// files it.
void s_PlaceRpsWritten(const SData* d, const TovinHSPList* list, TovinHSP* hsp, SNode* x)
{
    const bool translated = static_cast<ETovinProgramType>(d->params->program) == eProgRpsTtovinn;
    x->subject_id = hsp->context;
    x->context_id = s_RpsQueryContext(d, list)
        + (translated ? TOVIN_FrameToContext(hsp->subject.frame, eProgRpsTtovinn) : 0);
    x->begin = hsp->subject.offset;
    x->end = hsp->subject.end;
    hsp->context = 0;
}

/// A profile search after the traceback: the sides are swapped back and the
/// HSP's context counts within its own query.
void s_PlaceRpsFinished(const SData* d, const TovinHSPList* list, TovinHSP* hsp, SNode* x)
{
    x->subject_id = list->oid;
    x->context_id = s_RpsQueryContext(d, list) + hsp->context;
    x->begin = hsp->query.offset;
    x->end = hsp->query.end;
}

typedef void (*TPlace)(const SData*, const TovinHSPList*, TovinHSP*, SNode*);

template <TPlace Place>
int s_Run(void* state, TovinHSPList* list)
{
    SData* d = static_cast<SData*>(state);
    if (!list)
        return 0;
    int status = 0;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        list->hsps[i] = nullptr;
        if (!hsp)
            continue;
        SNode* x = static_cast<SNode*>(calloc(1, sizeof(SNode)));
        if (!x) {
            Tovin_HSPFree(hsp);
            status = kTovinStatusOutOfMemory;
            continue;
        }
        x->hsp = hsp;
        x->merit = d->params->culling_max;
        Place(d, list, hsp, x);
        if (x->context_id < 0 || x->context_id >= d->num_contexts) {
            // An HSP of no context this search knows.
            s_NodeFree(x);
            status = -1;
            continue;
        }
        if (s_Offer(d, x))
            status = kTovinStatusOutOfMemory;
    }
    Tovin_HSPListFree(list);
    return status;
}

/// The run for the HSPs of the writer's or the pipe's stage.
typedef int (*TRun)(void*, TovinHSPList*);
TRun s_RunFor(const void* params, bool written)
{
    const TovinHSPCullingParams* p = static_cast<const TovinHSPCullingParams*>(params);
    if (!p || !Tovin_ProgramIsRpsTovin(static_cast<ETovinProgramType>(p->program)))
        return s_Run<s_PlaceOrdinary>;
    return written ? s_Run<s_PlaceRpsWritten> : s_Run<s_PlaceRpsFinished>;
}

/// Moves the HSPs of a tree into the hit list (own list, then left, then
/// right subtree) and frees the tree.
int s_Collect(STree* t, TovinHitList* hl, int32_t query)
{
    if (!t)
        return 0;
    int status = 0;
    for (SNode* n = t->hsps; n;) {
        SNode* next = n->next;
        TovinHSPList* list = nullptr;
        for (int32_t i = 0; i < hl->list_count && !list; ++i)
            if (hl->lists[i]->oid == n->subject_id)
                list = hl->lists[i];
        if (!list) {
            if (hl->list_count == hl->capacity) {
                const int32_t capacity = std::max(100, 2 * hl->list_count);
                void* grown = realloc(hl->lists, capacity * sizeof(TovinHSPList*));
                if (grown) {
                    hl->lists = static_cast<TovinHSPList**>(grown);
                    hl->capacity = capacity;
                }
            }
            if (hl->list_count < hl->capacity && (list = Tovin_HSPListNew(0))) {
                list->oid = n->subject_id;
                list->query_index = query;
                hl->lists[hl->list_count++] = list;
            }
        }
        if (!list || Tovin_HSPListSaveHSP(list, n->hsp)) {
            Tovin_HSPFree(n->hsp);
            status = kTovinStatusOutOfMemory;
        }
        free(n);
        n = next;
    }
    t->hsps = nullptr;
    if (s_Collect(t->left, hl, query))
        status = kTovinStatusOutOfMemory;
    if (s_Collect(t->right, hl, query))
        status = kTovinStatusOutOfMemory;
    free(t);
    return status;
}

int s_Final(void* state, void* results_ptr)
{
    SData* d = static_cast<SData*>(state);
    TovinHSPResults* results = static_cast<TovinHSPResults*>(results_ptr);
    if (!d->trees)
        return 0;
    const ETovinProgramType program = static_cast<ETovinProgramType>(d->params->program);
    int status = 0;
    for (int32_t c = 0; c < d->num_contexts; ++c) {
        if (!d->trees[c])
            continue;
        const int32_t q = Tovin_GetQueryIndexFromContext(c, program);
        TovinHitList*& hl = results->hit_lists[q];
        if (!hl && !(hl = Tovin_HitListNew(d->params->hitlist_cap))) {
            d->trees[c] = s_TreeFree(d->trees[c]);
            status = kTovinStatusOutOfMemory;
            continue;
        }
        if (s_Collect(d->trees[c], hl, q))
            status = kTovinStatusOutOfMemory;
        d->trees[c] = nullptr;
    }
    for (int32_t q = 0; q < results->num_queries; ++q) {
        TovinHitList* hl = results->hit_lists[q];
        if (!hl)
            continue;
        hl->worst_evalue = 0;
        hl->low_score = INT32_MAX;
        for (int32_t i = 0; i < hl->list_count; ++i) {
            TovinHSPList* list = hl->lists[i];
            list->best_evalue = static_cast<double>(INT32_MAX);
            for (int32_t j = 0; j < list->hsp_count; ++j)
                list->best_evalue = std::min(list->best_evalue, list->hsps[j]->evalue);
            Tovin_HSPListSortByScore(list);
            hl->worst_evalue = std::max(hl->worst_evalue, list->best_evalue);
            if (list->hsp_count)
                hl->low_score = std::min(hl->low_score, list->hsps[0]->score);
        }
    }
    sfree(d->trees);
    return status;
}

void s_FreeData(void* state)
{
    SData* d = static_cast<SData*>(state);
    if (!d)
        return;
    if (d->trees)
        for (int32_t c = 0; c < d->num_contexts; ++c)
            s_TreeFree(d->trees[c]);
    free(d->trees);
    TovinHSPCullingParamsFree(d->params);
    free(d);
}

SData* s_NewData(void* params, TovinQueryInfo* query_info)
{
    SData* d = static_cast<SData*>(calloc(1, sizeof(SData)));
    if (!d) {
        TovinHSPCullingParamsFree(static_cast<TovinHSPCullingParams*>(params));
        return nullptr;
    }
    d->params = static_cast<TovinHSPCullingParams*>(params);
    d->query_info = query_info;
    d->num_contexts = query_info ? query_info->last_context + 1 : 0;
    return d;
}

TovinHSPWriter* s_WriterMake(void* params, TovinQueryInfo* query_info, TOVIN_SequenceBlk*)
{
    if (!query_info) {
        TovinHSPCullingParamsFree(static_cast<TovinHSPCullingParams*>(params));
        return nullptr;
    }
    TRun run = s_RunFor(params, true);
    return hsp_filter::WriterNew<s_FreeData>(s_NewData(params, query_info), s_Init, run,
                                             s_Final);
}

int s_PipeRun(void* state, TovinHSPResults* results)
{
    SData* d = static_cast<SData*>(state);
    if (!results || !d->query_info)
        return 0;
    int status = s_Init(d, results);
    if (status)
        return status;
    status = hsp_filter::FeedResults(results, d, s_RunFor(d->params, false));
    if (s_Final(d, results))
        status = kTovinStatusOutOfMemory;
    return status;
}

TovinHSPPipe* s_PipeMake(void* params, TovinQueryInfo* query_info)
{
    return hsp_filter::PipeNew<s_FreeData>(s_NewData(params, query_info), s_PipeRun);
}

}  // namespace

TovinHSPWriterInfo* TovinHSPCullingInfoNew(TovinHSPCullingParams* params)
{
    return hsp_filter::WriterInfoNew(params, s_WriterMake);
}

TovinHSPPipeInfo* TovinHSPCullingPipeInfoNew(TovinHSPCullingParams* params)
{
    return hsp_filter::PipeInfoNew(params, s_PipeMake);
}

}  // namespace vorn
