/*
 * Collects the HSP lists that a search stream yields into one hit list per query, then trims,
 * orders, masks or splits them. The stream readers drain the stream, and
 * Tovin_HSPResultsInsertHSPList files each list under its query_index, creating that query's hit
 * list on first use. The limit, sort and masklevel functions then rework those hit lists in place,
 * while the pattern split builds new results from copies. Lists and HSPs have one owner at a time,
 * so code that moves HSPs first nulls the old slots and zeroes hsp_count before freeing or
 * refilling the containers.
 */
#include <algo/tovin/core/tovin_hspstream.hpp>
#include "tovin_hits_private.hpp"
#include <algo/tovin/core/tovin_itree.hpp>

#include <algorithm>
#include "tovin_util_private.hpp"
#include <vector>

namespace vorn {

TovinHSPResults* Tovin_HSPResultsNew(int32_t num_queries)
{
    // Zeroed memory lets Tovin_HSPResultsFree run on a half-built object when the second
    // allocation fails.
    TovinHSPResults* r = static_cast<TovinHSPResults*>(calloc(1, sizeof *r));
    if (!r)
        return nullptr;
    r->num_queries = num_queries;
    // At least one slot is requested because calloc of zero elements may return null, which the
    // check below would take for a failure. Slots start null, and a null slot means the query has
    // no hits yet.
    r->hit_lists = static_cast<TovinHitList**>(
        calloc(num_queries > 0 ? num_queries : 1, sizeof(TovinHitList*)));
    if (!r->hit_lists)
        return Tovin_HSPResultsFree(r);
    return r;
}

// Frees the hit lists, the slot array and the object. It accepts null and always returns null, so
// callers can free and clear, or free and return, in one expression.
TovinHSPResults* Tovin_HSPResultsFree(TovinHSPResults* r)
{
    if (r) {
        // The array is null when this is called from a failed Tovin_HSPResultsNew, although
        // num_queries is already set.
        if (r->hit_lists)
            for (int32_t i = 0; i < r->num_queries; ++i)
                Tovin_HitListFree(r->hit_lists[i]);
        free(r->hit_lists);
        free(r);
    }
    return nullptr;
}

// Files a list under its query. Ownership depends on the outcome: a non-empty list that gets 0
// back is no longer the caller's, even if the hit list refused it, whereas a null or empty list
// also yields 0 but is left untouched. After any nonzero return the caller still holds the list.
int16_t Tovin_HSPResultsInsertHSPList(TovinHSPResults* r, TovinHSPList* list,
                                      int32_t hitlist_size)
{
    if (!list || list->hsp_count == 0)
        return 0;
    if (list->query_index < 0 || list->query_index >= r->num_queries)
        return -1;  // no such query: the list stays with the caller
    // A reference to the slot, so a hit list created on the next line is stored in the results at
    // once. hitlist_size matters only on that first insertion; later calls for the same query
    // reuse the existing hit list.
    TovinHitList*& hl = r->hit_lists[list->query_index];
    if (!hl && !(hl = Tovin_HitListNew(hitlist_size)))
        return kTovinStatusOutOfMemory;
    // A list the hit list cannot take in would be lost to everyone.
    if (Tovin_HitListUpdate(hl, list))
        Tovin_HSPListFree(list);
    return 0;
}

/// Every list the stream still holds, filed per query.
static TovinHSPResults* s_ResultsFromStream(TovinHSPStream* stream, int32_t num_queries,
                                            int32_t hitlist_size)
{
    TovinHSPResults* r = Tovin_HSPResultsNew(num_queries);
    if (!r)
        return nullptr;
    TovinHSPList* list = nullptr;
    while (TovinHSPStreamRead(stream, &list) == kTovinHSPStreamSuccess) {
        // These lists are freed here because the insert function would leave them with its caller,
        // and the next read overwrites the only pointer to them.
        if (list->query_index < 0 || list->query_index >= num_queries
            || list->hsp_count == 0) {
            Tovin_HSPListFree(list);
            continue;
        }
        Tovin_HSPResultsInsertHSPList(r, list, hitlist_size);
    }
    return r;
}

// Drains the stream without any HSP limit. It consumes hit_param, so the caller must not use or
// free it afterwards.
TovinHSPResults* Tovin_HSPResultsFromHSPStream(TovinHSPStream* stream, size_t num_queries,
                                               STovinHitsParameters* hit_param)
{
    // The size has to be read before hit_param is freed below. Without parameters, hit lists are
    // created with a size of 500.
    const int32_t size = hit_param ? hit_param->prelim_hitlist_size : 500;
    TovinHSPResults* r = s_ResultsFromStream(stream, static_cast<int32_t>(num_queries), size);
    STovinHitsParametersFree(hit_param);
    return r;
}

// Orders lists by ascending HSP count. Subtracting two comparisons gives -1, 0 or 1 with no risk
// of integer overflow.
static int s_HspCountCompareHSPLists(const void* v1, const void* v2)
{
    const TovinHSPList* l1 = *static_cast<TovinHSPList* const*>(v1);
    const TovinHSPList* l2 = *static_cast<TovinHSPList* const*>(v2);
    return (l1->hsp_count > l2->hsp_count) - (l1->hsp_count < l2->hsp_count);
}

// Limits HSPs per query by giving each subject list a share and passing what short lists leave
// unused on to longer ones. Here removed_hsps is a single flag for the whole result, unlike the
// per-query array of the Ex variant.
TovinHSPResults* Tovin_HSPResultsFromHSPStreamWithLimit(TovinHSPStream* stream,
                                                        uint32_t num_queries,
                                                        STovinHitsParameters* hit_param,
                                                        uint32_t max_num_hsps,
                                                        Boolean* removed_hsps)
{
    if (removed_hsps)
        *removed_hsps = false;
    TovinHSPResults* r = Tovin_HSPResultsFromHSPStream(stream, num_queries, hit_param);
    if (!r || max_num_hsps == 0)
        return r;
    for (int32_t q = 0; q < r->num_queries; ++q) {
        TovinHitList* hl = r->hit_lists[q];
        if (!hl || hl->list_count == 0)
            continue;
        // Shortest lists go first so that their unused share is known before the longer lists are
        // cut.
        s_Sort(hl->lists, hl->list_count, s_HspCountCompareHSPLists);
        hl->is_heap = false;
        // The minimum of 1 keeps at least one HSP in every non-empty list, so a query with more
        // lists than max_num_hsps can end up above the limit.
        const int64_t share = std::max<int64_t>(max_num_hsps / hl->list_count, 1);
        int64_t allowance = 0, kept = 0;
        for (int32_t i = 0; i < hl->list_count; ++i) {
            TovinHSPList* l = hl->lists[i];
            allowance += share;
            // With a limit of 10 and lists of 1, 4 and 9 HSPs, the share is 3. The first list
            // keeps 1, the second has room for 6 - 1 = 5 and keeps 4, and the third has room for 9
            // - 5 = 4 and loses 5.
            const int64_t room = allowance - kept;
            if (l->hsp_count > room) {
                // The list's own order decides which HSPs go: the first ones up to room stay and
                // the tail is freed.
                for (int64_t k = room; k < l->hsp_count; ++k)
                    l->hsps[k] = Tovin_HSPFree(l->hsps[k]);
                l->hsp_count = static_cast<int32_t>(room);
                if (removed_hsps)
                    *removed_hsps = true;
            }
            kept += l->hsp_count;
        }
    }
    return r;
}

// An HSP taken out of its list, with the oid of that list, so that it can be regrouped by subject
// after the original lists are gone.
struct SHspRef {
    TovinHSP* hsp;
    int32_t   oid;
};

// Keeps the best max_num_hsps HSPs of each query by e-value, whichever subject they belong to, so
// a subject can vanish entirely. Queries over the limit have their hit list taken apart and
// rebuilt; the others are left as they were. removed_hsps, if given, must have one element per
// query, and it is not written when max_num_hsps is 0 or no results could be built.
static TovinHSPResults* s_ResultsFromStreamWithLimit(TovinHSPStream* stream,
                                                     uint32_t num_queries,
                                                     STovinHitsParameters* hit_param,
                                                     uint32_t max_num_hsps,
                                                     Boolean* removed_hsps)
{
    TovinHSPResults* r = Tovin_HSPResultsFromHSPStream(stream, num_queries, hit_param);
    if (!r || max_num_hsps == 0)
        return r;
    for (int32_t q = 0; q < r->num_queries; ++q) {
        if (removed_hsps)
            removed_hsps[q] = false;
        TovinHitList* hl = r->hit_lists[q];
        if (!hl)
            continue;
        int64_t total = 0;
        for (int32_t i = 0; i < hl->list_count; ++i)
            total += hl->lists[i]->hsp_count;
        if (total <= max_num_hsps)
            continue;
        if (removed_hsps)
            removed_hsps[q] = true;
        std::vector<SHspRef> refs;
        refs.reserve(total);
        for (int32_t i = 0; i < hl->list_count; ++i) {
            TovinHSPList* l = hl->lists[i];
            for (int32_t k = 0; k < l->hsp_count; ++k) {
                refs.push_back({l->hsps[k], l->oid});
                // The HSP now belongs to refs. Clearing the slot and the count keeps the release
                // of the old hit list below from freeing it.
                l->hsps[k] = nullptr;
            }
            l->hsp_count = 0;
        }
        // Saved before the hit list is freed, so the rebuilt one gets the same size limit.
        const int32_t list_max = hl->list_max;
        // Storing the null result empties the slot, which makes the insert function create a new
        // hit list for this query.
        r->hit_lists[q] = Tovin_HitListFree(hl);
        // The comparison function takes pointers to HSP pointers, hence the addresses of the
        // members.
        std::stable_sort(refs.begin(), refs.end(), [](const SHspRef& a, const SHspRef& b) {
            return s_EvalueCompareHSPs(&a.hsp, &b.hsp) < 0;
        });
        // total exceeded the limit, so refs is longer than max_num_hsps and everything past it is
        // the worst by e-value. Those HSPs must be freed before resize drops the last pointers to
        // them.
        for (size_t k = max_num_hsps; k < refs.size(); ++k)
            Tovin_HSPFree(refs[k].hsp);
        refs.resize(max_num_hsps);
        // Brings HSPs of one subject together. Stability matters here: within an oid the e-value
        // order from the first sort is kept.
        std::stable_sort(refs.begin(), refs.end(),
                         [](const SHspRef& a, const SHspRef& b) { return a.oid < b.oid; });
        // Each pass turns one run of equal oids into a list. For oids 3, 3, 7 the first pass
        // covers k = 0 up to end = 2 and the second covers the last entry; the inner loop over k
        // moves on to the next run.
        for (size_t k = 0; k < refs.size();) {
            size_t end = k;
            while (end < refs.size() && refs[end].oid == refs[k].oid)
                ++end;
            TovinHSPList* l = Tovin_HSPListNew(static_cast<int32_t>(end - k));
            if (!l) {
                // Without a list to hold them, the remaining HSPs have no owner and are freed. The
                // subjects already inserted stay in the result.
                for (; k < refs.size(); ++k)
                    Tovin_HSPFree(refs[k].hsp);
                break;
            }
            l->oid = refs[k].oid;
            l->query_index = q;
            for (; k < end; ++k)
                Tovin_HSPListSaveHSP(l, refs[k].hsp);
            Tovin_HSPResultsInsertHSPList(r, l, list_max);
        }
    }
    return r;
}

// The vectors in the worker can throw on allocation, so it runs inside the memory guard, which is
// handed null as its result value.
TovinHSPResults* Tovin_HSPResultsFromHSPStreamWithLimitEx(TovinHSPStream* stream,
                                                          uint32_t num_queries,
                                                          STovinHitsParameters* hit_param,
                                                          uint32_t max_num_hsps,
                                                          Boolean* removed_hsps)
{
    return Tovin_GuardMemory(static_cast<TovinHSPResults*>(nullptr), [&] {
        return s_ResultsFromStreamWithLimit(stream, num_queries, hit_param, max_num_hsps,
                                            removed_hsps);
    });
}

/// Sorts each hit list's HSP lists and frees the empty ones (they sort last).
static int16_t s_SortAndDropEmpty(TovinHSPResults* r, TSlotCompare compare)
{
    if (!r)
        return 0;
    for (int32_t q = 0; q < r->num_queries; ++q) {
        TovinHitList* hl = r->hit_lists[q];
        if (!hl)
            continue;
        s_Sort(hl->lists, hl->list_count, compare);
        hl->is_heap = false;
        // Freed lists leave null gaps in the array, which the purge below removes.
        for (int32_t i = 0; i < hl->list_count; ++i)
            if (hl->lists[i] && hl->lists[i]->hsp_count == 0)
                hl->lists[i] = Tovin_HSPListFree(hl->lists[i]);
        Tovin_HitListPurgeNullHSPLists(hl);
    }
    return 0;
}

int16_t Tovin_HSPResultsSortByEvalue(TovinHSPResults* r)
{
    return s_SortAndDropEmpty(r, s_EvalueCompareHSPLists);
}

int16_t Tovin_HSPResultsReverseSort(TovinHSPResults* r)
{
    return s_SortAndDropEmpty(r, s_EvalueCompareHSPListsReverse);
}

// Flips the present order of each hit list without comparing anything, so it gives a meaningful
// ranking only if the lists were sorted before.
int16_t Tovin_HSPResultsReverseOrder(TovinHSPResults* r)
{
    if (!r)
        return 0;
    for (int32_t q = 0; q < r->num_queries; ++q)
        if (TovinHitList* hl = r->hit_lists[q]) {
            std::reverse(hl->lists, hl->lists + hl->list_count);
            hl->is_heap = false;
        }
    return 0;
}

// Greedy masking per query: HSPs from all subjects are visited from highest to lowest score, and
// one is dropped if the tree of already kept HSPs masks it at masklevel. Null results or query
// info count as nothing to do and return 0.
static int16_t s_ApplyMasklevel(TovinHSPResults* r, const TovinQueryInfo* qi,
                                int32_t masklevel, int32_t query_length)
{
    if (!r || !qi)
        return 0;
    TovinIntervalTree* tree = Tovin_IntervalTreeInit(0, query_length + 1, 0, 0);
    if (!tree)
        return kTovinStatusOutOfMemory;
    // Remembers the list each HSP came from, since survivors go back to the same list.
    struct SRef {
        TovinHSPList* list;
        TovinHSP*     hsp;
    };
    for (int32_t q = 0; q < r->num_queries; ++q) {
        TovinHitList* hl = r->hit_lists[q];
        if (!hl)
            continue;
        std::vector<SRef> refs;
        for (int32_t i = 0; i < hl->list_count; ++i) {
            TovinHSPList* l = hl->lists[i];
            for (int32_t k = 0; k < l->hsp_count; ++k) {
                if (l->hsps[k])
                    refs.push_back({l, l->hsps[k]});
                // Detaches the HSP, so until it is saved back or freed, refs holds the only
                // pointer this function uses for it.
                l->hsps[k] = nullptr;
            }
            l->hsp_count = 0;
            l->fixed_capacity = false;
        }
        std::stable_sort(refs.begin(), refs.end(),
                         [](const SRef& a, const SRef& b) { return a.hsp->score > b.hsp->score; });
        // One tree serves all queries, so it is emptied to keep the HSPs of one query from masking
        // those of the next.
        Tovin_IntervalTreeReset(tree);
        // Each list gets back at most what it held, within its own capacity,
        // so saving never frees an HSP the tree points at.
        for (const SRef& ref : refs) {
            if (TovinIntervalTreeMasksHSP(tree, ref.hsp, qi, 0, masklevel)) {
                Tovin_HSPFree(ref.hsp);
                continue;
            }
            // Only survivors enter the tree, so a dropped HSP never masks another one.
            TovinIntervalTreeAddHSP(ref.hsp, tree, qi, eTreeQueryStrandBlind);
            // The first HSP returned to a list is its highest scoring survivor, and its e-value
            // replaces a best_evalue that may have come from a dropped HSP.
            if (ref.list->hsp_count == 0)
                ref.list->best_evalue = ref.hsp->evalue;
            Tovin_HSPListSaveHSP(ref.list, ref.hsp);
        }
        for (int32_t i = 0; i < hl->list_count; ++i) {
            if (hl->lists[i]->hsp_count)
                Tovin_HSPListSortByScore(hl->lists[i]);
            else
                hl->lists[i] = Tovin_HSPListFree(hl->lists[i]);
        }
        Tovin_HitListPurgeNullHSPLists(hl);
    }
    Tovin_IntervalTreeFree(tree);
    return 0;
}

int16_t Tovin_HSPResultsApplyMasklevel(TovinHSPResults* r, const TovinQueryInfo* qi,
                                       int32_t masklevel, int32_t query_length)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_ApplyMasklevel(r, qi, masklevel, query_length);
    });
}

/// The copy of an HSP a pattern split files: statistics and alignment, not
/// the positives or the mapping record.
static TovinHSP* s_PatternCopy(const TovinHSP* h)
{
    TovinHSP* c = Tovin_HSPNew();
    if (!c)
        return nullptr;
    c->query = h->query;
    c->subject = h->subject;
    c->context = h->context;
    c->score = h->score;
    c->num = h->num;
    c->evalue = h->evalue;
    c->num_ident = h->num_ident;
    c->bit_score = h->bit_score;
    c->comp_adjustment_method = h->comp_adjustment_method;
    // The edit script and pattern reference are duplicated rather than shared, so copy and source
    // can be freed independently. If either duplication fails, the partial copy is released.
    if ((h->edit_script && !(c->edit_script = GapEditScriptDup(h->edit_script)))
        || (h->pattern_ref
            && !(c->pattern_ref = static_cast<SPHIOccurrenceRef*>(
                     TovinMemDup(h->pattern_ref, sizeof(SPHIOccurrenceRef))))))
        return Tovin_HSPFree(c);
    return c;
}

// Sorts the HSPs of the first query into one result set per pattern occurrence. The source stays
// unchanged because only copies are filed. The returned array has num_occurrences entries, and an
// entry stays null if no HSP matched that occurrence.
static TovinHSPResults** s_PatternSplit(const TovinHSPResults* results,
                                        const SPHIQueryInfo* pattern_info)
{
    if (!pattern_info || pattern_info->num_occurrences == 0)
        return nullptr;
    const int32_t n = pattern_info->num_occurrences;
    TovinHSPResults** out = static_cast<TovinHSPResults**>(calloc(n, sizeof(TovinHSPResults*)));
    if (!out || !results || !results->hit_lists || !results->hit_lists[0])
        return out;
    const TovinHitList* hl = results->hit_lists[0];
    // Holds, for the source list being read, the list under construction for each occurrence.
    std::vector<TovinHSPList*> per(n, nullptr);
    for (int32_t i = 0; i < hl->list_count; ++i) {
        const TovinHSPList* l = hl->lists[i];
        for (int32_t k = 0; k < l->hsp_count; ++k) {
            const TovinHSP* h = l->hsps[k];
            // An HSP without a pattern reference gets -1 and is skipped, as is an index beyond the
            // array; with n = 3 only 0, 1 and 2 are accepted.
            const int32_t occ = h && h->pattern_ref ? h->pattern_ref->occurrence_index : -1;
            if (occ < 0 || occ >= n)
                continue;
            TovinHSP* c = s_PatternCopy(h);
            if (!c)
                continue;
            // Created on the first matching HSP, so occurrences that a subject does not hit get no
            // empty list.
            if (!per[occ] && (per[occ] = Tovin_HSPListNew(0)))
                per[occ]->oid = l->oid;
            if (per[occ])
                Tovin_HSPListSaveHSP(per[occ], c);
            else
                Tovin_HSPFree(c);
        }
        // Handing over the lists after each source list keeps subjects apart, and clearing per
        // makes the next subject start new lists.
        for (int32_t p = 0; p < n; ++p) {
            if (!per[p])
                continue;
            // Each result set is for a single query. The new lists' query_index is not set here,
            // and the insert function files them by that field.
            if (!out[p])
                out[p] = Tovin_HSPResultsNew(1);
            if (out[p])
                Tovin_HSPResultsInsertHSPList(out[p], per[p], hl->list_max);
            else
                Tovin_HSPListFree(per[p]);
            per[p] = nullptr;
        }
    }
    // Entries that are still null are fine here, as the sort returns at once for null results.
    for (int32_t p = 0; p < n; ++p)
        Tovin_HSPResultsSortByEvalue(out[p]);
    return out;
}

TovinHSPResults** PHITovin_HSPResultsSplit(const TovinHSPResults* results,
                                           const SPHIQueryInfo* pattern_info)
{
    return Tovin_GuardMemory(static_cast<TovinHSPResults**>(nullptr), [&] {
        return s_PatternSplit(results, pattern_info);
    });
}

}  // namespace vorn
