/*
 * Stores scored alignments (HSPs) per subject and gathers those lists into hit lists, both bounded
 * in size. The comparators at the top define each order, and the sorts, heaps and merges below
 * depend on them. A list first grows by appending; once full it becomes a heap with the worst
 * member at the root, so a better newcomer replaces the root. Any sort ends that heap mode.
 * E-values must be set before lists are reaped by e-value or filed into a hit list. The reap,
 * purge and merge functions free what they drop, so ownership moves with the pointers.
 */
#include <algo/tovin/core/tovin_hits.hpp>
#include "tovin_hits_private.hpp"
#include <algo/tovin/core/tovin_phi.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vorn {

// ----- orders ---------------------------------------------------------------


/// Compares two slots: a null member sorts after a present one, two nulls are
/// equal, and present members are ordered by `keys`.
template <class T, class TKeys>
static int s_SlotCompare(const void* v1, const void* v2, TKeys keys)
{
    // The arguments are addresses of array slots, as a qsort callback gets them, so one
    // dereference yields the stored pointer.
    const T* a = *static_cast<T* const*>(v1);
    const T* b = *static_cast<T* const*>(v2);
    // Null slots count as the greatest value, so an ascending sort gathers them at the end of the
    // array. In a heap they would sit at the root and be replaced first.
    if (!a || !b)
        return (!a && !b) ? 0 : (!a ? 1 : -1);
    return keys(a, b);
}

// Three-way ascending compare. It avoids subtraction, which could overflow for integers; callers
// swap the arguments to get descending order.
template <class T>
static int s_Asc(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Best first: higher score, then lower subject offset, higher subject end, lower query offset,
// higher query end. Scores 50 and 40 give s_Asc(40, 50) = -1, so the 50 comes first. Only HSPs
// equal in all five values tie, which keeps results independent of input order.
int ScoreCompareHSPs(const void* v1, const void* v2)
{
    return s_SlotCompare<TovinHSP>(v1, v2, [](const TovinHSP* h1, const TovinHSP* h2) {
        int r;
        if ((r = s_Asc(h2->score, h1->score))
            || (r = s_Asc(h1->subject.offset, h2->subject.offset))
            || (r = s_Asc(h2->subject.end, h1->subject.end))
            || (r = s_Asc(h1->query.offset, h2->query.offset)))
            return r;
        return s_Asc(h2->query.end, h1->query.end);
    });
}

// Below this bound e-values are treated as equal and a later key decides the order.
static const double kEvalueTieBelow = 1.0e-180;

// Example: 1e-200 and 1e-190 both lie below the bound and tie, while 1e-200 against 1e-170 still
// gives -1. All values below the bound form one class ahead of the rest, so the order stays
// consistent for sorting.
static int s_EvalueOrder(double e1, double e2)
{
    if (e1 < kEvalueTieBelow && e2 < kEvalueTieBelow)
        return 0;
    return s_Asc(e1, e2);
}

// Lower e-value first, with ties settled by the score order. The slot addresses are captured
// because ScoreCompareHSPs takes slots, not HSP pointers.
int s_EvalueCompareHSPs(const void* v1, const void* v2)
{
    return s_SlotCompare<TovinHSP>(v1, v2, [v1, v2](const TovinHSP* h1, const TovinHSP* h2) {
        const int r = s_EvalueOrder(h1->evalue, h2->evalue);
        return r ? r : ScoreCompareHSPs(v1, v2);
    });
}

// Brings HSPs of one context with the same start point next to each other, the higher score first
// and then the longer one. The end point purge relies on this: it compares neighbours only and
// keeps the first of them.
static int s_QueryStartCompareHSPs(const void* v1, const void* v2)
{
    return s_SlotCompare<TovinHSP>(v1, v2, [](const TovinHSP* h1, const TovinHSP* h2) {
        int r;
        if ((r = s_Asc(h1->context, h2->context))
            || (r = s_Asc(h1->query.offset, h2->query.offset))
            || (r = s_Asc(h1->subject.offset, h2->subject.offset))
            || (r = s_Asc(h2->score, h1->score)) || (r = s_Asc(h2->query.end, h1->query.end)))
            return r;
        return s_Asc(h2->subject.end, h1->subject.end);
    });
}

// Counterpart for end points: equal ends become neighbours, the higher score first. On equal
// scores the one with the larger start, thus the shorter, leads.
static int s_QueryEndCompareHSPs(const void* v1, const void* v2)
{
    return s_SlotCompare<TovinHSP>(v1, v2, [](const TovinHSP* h1, const TovinHSP* h2) {
        int r;
        if ((r = s_Asc(h1->context, h2->context)) || (r = s_Asc(h1->query.end, h2->query.end))
            || (r = s_Asc(h1->subject.end, h2->subject.end))
            || (r = s_Asc(h2->score, h1->score))
            || (r = s_Asc(h2->query.offset, h1->query.offset)))
            return r;
        return s_Asc(h2->subject.offset, h1->subject.offset);
    });
}

// Order by subject id, used to walk two hit lists in step when they are merged.
static int s_OidCompareHSPLists(const void* v1, const void* v2)
{
    return s_SlotCompare<TovinHSPList>(v1, v2, [](const TovinHSPList* l1, const TovinHSPList* l2) {
        return s_Asc(l1->oid, l2->oid);
    });
}

// Better lists first: lower best e-value, then higher top score, then higher oid. It reads
// best_evalue and hsps[0] as they are, so both must be up to date and the list sorted best first
// before the call.
int s_EvalueCompareHSPLists(const void* v1, const void* v2)
{
    return s_SlotCompare<TovinHSPList>(v1, v2, [](const TovinHSPList* l1, const TovinHSPList* l2) {
        const bool e1 = l1->hsp_count == 0, e2 = l2->hsp_count == 0;
        // Empty lists go behind the filled ones and tie with each other, so hsps[0] is read only
        // when it exists. The trimming in Tovin_HitListSortByEvalue depends on this.
        if (e1 || e2)
            return e1 == e2 ? 0 : (e1 ? 1 : -1);
        int r;
        if ((r = s_EvalueOrder(l1->best_evalue, l2->best_evalue)))
            return r;
        const TovinHSP* h1 = l1->hsps[0];
        const TovinHSP* h2 = l2->hsps[0];
        if (h1 && h2 && (r = s_Asc(h2->score, h1->score)))
            return r;
        return s_Asc(l2->oid, l1->oid);
    });
}

// Swapping the arguments reverses the whole order, so null slots and empty lists come first here.
int s_EvalueCompareHSPListsReverse(const void* v1, const void* v2)
{
    return s_EvalueCompareHSPLists(v2, v1);
}


// ----- heaps ----------------------------------------------------------------

template <class T>
static void s_HeapSiftDown(T** heap, int32_t n, int32_t i, TSlotCompare compare)
{
    // The last node with a child is n / 2 - 1: with n = 5 that is node 1, whose children are 3 and
    // 4. The loop ends below it.
    while (i <= n / 2 - 1) {
        int32_t child = 2 * i + 1;
        // Picks the greater child, which in these orders is the worse one. The root therefore
        // holds the worst member, the one to evict next.
        if (child + 1 < n && compare(&heap[child], &heap[child + 1]) < 0)
            ++child;
        if (compare(&heap[i], &heap[child]) >= 0)
            break;
        std::swap(heap[i], heap[child]);
        i = child;
    }
}

template <class T>
static void s_HeapBuild(T** heap, int32_t n, TSlotCompare compare)
{
    // Builds from the last parent up to the root, so both subtrees of a node are already heaps
    // when it is sifted down.
    if (n < 2)
        return;
    for (int32_t i = n / 2 - 1; i >= 0; --i)
        s_HeapSiftDown(heap, n, i, compare);
}

// ----- HSP lists --------------------------------------------------------------

static const int32_t kInitialHSPCapacity = 100;

// A bound of zero or less means no bound. The array starts with at most 100 slots and grows on
// demand: hsp_max 30 gives 30 slots, hsp_max 0 gives 100 slots and a limit of INT32_MAX.
TovinHSPList* Tovin_HSPListNew(int32_t hsp_max)
{
    TovinHSPList* list = static_cast<TovinHSPList*>(calloc(1, sizeof *list));
    if (!list)
        return nullptr;
    list->hsp_max = hsp_max > 0 ? hsp_max : INT32_MAX;
    list->capacity = std::min(list->hsp_max, kInitialHSPCapacity);
    list->hsps = static_cast<TovinHSP**>(calloc(list->capacity, sizeof(TovinHSP*)));
    // hsp_count is still 0 here, so the free touches no slots and only releases the list itself.
    if (!list->hsps)
        return Tovin_HSPListFree(list);
    return list;
}

// Frees the HSPs, the array and the list. The null result lets callers clear their pointer in the
// same statement.
TovinHSPList* Tovin_HSPListFree(TovinHSPList* list)
{
    if (list) {
        for (int32_t i = 0; i < list->hsp_count; ++i)
            Tovin_HSPFree(list->hsps[i]);
        free(list->hsps);
        free(list);
    }
    return nullptr;
}

// A null list is reported as not empty, so a true result also means that the list exists.
Boolean Tovin_HSPList_IsEmpty(const TovinHSPList* list)
{
    return list && list->hsp_count == 0;
}

// Copies the list with its own HSP records but shared edit scripts, so the copy and the source
// must not both release those scripts. Capacity shrinks to the current count; an empty source
// gives a copy with no array. Null slots stay null.
TovinHSPList* TovinHSPListDup(const TovinHSPList* list)
{
    if (!list)
        return nullptr;
    TovinHSPList* copy = static_cast<TovinHSPList*>(TovinMemDup(list, sizeof *list));
    if (!copy)
        return nullptr;
    copy->hsps = nullptr;
    copy->capacity = list->hsp_count;
    if (list->hsp_count) {
        copy->hsps = static_cast<TovinHSP**>(calloc(list->hsp_count, sizeof(TovinHSP*)));
        if (!copy->hsps) {
            free(copy);
            return nullptr;
        }
        for (int32_t i = 0; i < list->hsp_count; ++i) {
            if (!list->hsps[i])
                continue;
            // Field copies: scripts and references stay shared with the source.
            copy->hsps[i] = static_cast<TovinHSP*>(TovinMemDup(list->hsps[i], sizeof(TovinHSP)));
            if (!copy->hsps[i]) {
                // Uses plain free, not Tovin_HSPFree, because the scripts inside these copies
                // still belong to the source.
                for (int32_t k = 0; k < i; ++k)
                    free(copy->hsps[k]);
                free(copy->hsps);
                free(copy);
                return nullptr;
            }
        }
    }
    return copy;
}

// Exchanges the whole contents, arrays and bounds included, while both list addresses stay valid
// for whoever holds them.
void Tovin_HSPListSwap(TovinHSPList* list1, TovinHSPList* list2)
{
    std::swap(*list1, *list2);
}

// Takes over `hsp` unless the list is null: it is stored or freed, even when -1 is returned. There
// are three stages: append while slots remain, double the array up to hsp_max, then keep only the
// best by score in a heap. The caller must not touch `hsp` afterwards.
int32_t Tovin_HSPListSaveHSP(TovinHSPList* list, TovinHSP* hsp)
{
    if (!list)
        return 0;
    if (list->hsp_count < list->capacity) {
        // An append breaks the heap order: heap mode is re-entered when full.
        list->fixed_capacity = false;
        list->hsps[list->hsp_count++] = hsp;
        return 0;
    }
    int32_t status = 0;
    if (!list->fixed_capacity) {
        // Doubles in 64 bits so a large capacity can't overflow before it is cut to hsp_max. With
        // hsp_max 350 the capacities run 100, 200, 350.
        const int32_t new_capacity =
            static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(list->capacity),
                                                   list->hsp_max));
        if (new_capacity > list->capacity) {
            void* grown = realloc(list->hsps, new_capacity * sizeof(TovinHSP*));
            if (grown) {
                list->hsps = static_cast<TovinHSP**>(grown);
                list->capacity = new_capacity;
                list->hsps[list->hsp_count++] = hsp;
                return 0;
            }
            // A failed realloc leaves the old array intact. The list carries on at its present
            // size in heap mode, and since the flag is then set, later saves don't try to grow
            // again.
            status = -1;
        }
        // The heap is built only now, once, when the list is full and can't grow. Plain appends
        // before this point need no order.
        list->fixed_capacity = true;
        s_HeapBuild(list->hsps, list->hsp_count, ScoreCompareHSPs);
    }
    if (list->hsp_count == 0) {  // a list without room keeps nothing
        Tovin_HSPFree(hsp);
        return status;
    }
    // The root is the worst kept HSP. With kept scores 80, 60 and 50, a new 40 is freed, while a
    // new 70 replaces the 50 and is sifted to its place. An exact tie replaces the root.
    if (ScoreCompareHSPs(&hsp, &list->hsps[0]) > 0) {
        Tovin_HSPFree(hsp);
    } else {
        Tovin_HSPFree(list->hsps[0]);
        list->hsps[0] = hsp;
        s_HeapSiftDown(list->hsps, list->hsp_count, 0, ScoreCompareHSPs);
    }
    return status;
}

// Equal neighbours count as sorted, so ties never cause a needless sort.
static bool s_IsSorted(const TovinHSPList* list, TSlotCompare compare)
{
    for (int32_t i = 0; i + 1 < list->hsp_count; ++i)
        if (compare(&list->hsps[i], &list->hsps[i + 1]) > 0)
            return false;
    return true;
}

Boolean Tovin_HSPListIsSortedByScore(const TovinHSPList* list)
{
    return !list || s_IsSorted(list, ScoreCompareHSPs);
}

// Shared body of the two sorts. The check for an already sorted list costs one linear pass and
// skips the sort when nothing would move.
static void s_SortList(TovinHSPList* list, TSlotCompare compare)
{
    if (!list || list->hsp_count < 2)
        return;
    if (!s_IsSorted(list, compare))
        s_Sort(list->hsps, list->hsp_count, compare);
    list->fixed_capacity = false;  // sorted, so no longer a heap
}

void Tovin_HSPListSortByScore(TovinHSPList* list)
{
    s_SortList(list, ScoreCompareHSPs);
}

void Tovin_HSPListSortByEvalue(TovinHSPList* list)
{
    s_SortList(list, s_EvalueCompareHSPs);
}

// Null when there is no block array or when every context lacks a block.
static const Tovin_KarlinBlk* s_FirstKarlinBlk(Tovin_KarlinBlk* const* kbp, int32_t count)
{
    for (int32_t i = 0; kbp && i < count; ++i)
        if (kbp[i])
            return kbp[i];
    return nullptr;
}

// Sets the e-value of each HSP from its score and keeps best_evalue as the lowest one. With a
// Gumbel block the lengths enter the statistics directly; otherwise the effective search space of
// the context is used. A null or empty list is left alone, including its best_evalue.
int32_t Tovin_HSPListGetEvalues(ETovinProgramType program, const TovinQueryInfo* query_info,
                                int32_t subject_length, TovinHSPList* list, Boolean gapped,
                                Boolean rps_prelim, const TovinScoreBlk* sbp,
                                double gap_decay_rate, double scaling_factor)
{
    if (!list || list->hsp_count == 0)
        return 0;
    Tovin_KarlinBlk* const* blocks = gapped ? sbp->karlin_gapped : sbp->karlin_ungapped;
    // In the preliminary RPS case one block, the first present, serves every HSP whatever its
    // context.
    const Tovin_KarlinBlk* first = rps_prelim
        ? s_FirstKarlinBlk(blocks, sbp->number_of_contexts) : nullptr;
    // The divisor corrects for gap decay: with 0.5, a raw value of 0.01 becomes 0.02. A decay rate
    // of 0 turns the correction off.
    const double divisor = gap_decay_rate == 0.0 ? 1.0 : TOVIN_GapDecayDivisor(gap_decay_rate, 1);
    const bool swap_lengths = Tovin_ProgramIsRpsTovin(program);
    list->best_evalue = static_cast<double>(INT32_MAX);
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const Tovin_KarlinBlk* kbp = rps_prelim ? first : blocks[hsp->context];
        // Without a block the HSP keeps its old e-value and does not count towards best_evalue.
        if (!kbp)
            continue;
        // Scores may be scaled up by scaling_factor, so lambda is scaled down to match: lambda
        // 0.32 with factor 32 becomes 0.01, and a score of 3200 weighs as 100 did. A copy is
        // changed because the block is shared by other HSPs.
        Tovin_KarlinBlk scaled = *kbp;
        scaled.lambda /= scaling_factor;
        const TovinContextInfo& ctx = query_info->context_array[hsp->context];
        double e;
        if (sbp->gumbel) {
            int32_t q_len = ctx.context_length, s_len = subject_length;
            // In an RPS search the query and the subject trade roles, so the lengths do too.
            if (swap_lengths)
                std::swap(q_len, s_len);
            e = TOVIN_SpougeStoE(hsp->score, &scaled, sbp->gumbel, q_len, s_len);
        } else {
            e = TOVIN_KarlinStoE_simple(hsp->score, &scaled, ctx.eff_searchsp);
        }
        hsp->evalue = e / divisor;
        list->best_evalue = std::min(list->best_evalue, hsp->evalue);
    }
    return 0;
}

// Every HSP must be non-null and its context must have a block, as neither is checked. A null list
// returns 1.
int32_t Tovin_HSPListGetBitScores(TovinHSPList* list, Boolean gapped, const TovinScoreBlk* sbp)
{
    if (!list)
        return 1;
    Tovin_KarlinBlk* const* blocks = gapped ? sbp->karlin_gapped : sbp->karlin_ungapped;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const Tovin_KarlinBlk* kbp = blocks[hsp->context];
        // The bits are (lambda * S - ln K) / ln 2. With lambda 0.267, log_k -3.19 and score 100
        // this is (26.7 + 3.19) / 0.693, about 43.1.
        hsp->bit_score = (hsp->score * kbp->lambda - kbp->log_k) / M_LN2;
    }
    return 0;
}

// Pattern searches take the gapped block of context 0 for all HSPs, whatever their own context.
void Tovin_HSPListPHIGetBitScores(TovinHSPList* list, TovinScoreBlk* sbp)
{
    if (!list)
        return;
    const Tovin_KarlinBlk* kbp = sbp->karlin_gapped[0];
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const double ls = kbp->lambda * hsp->score;
        // Example: with lambda * S = 20 and pattern_c 0.5 this is (20 + 0.693 - 3.045) / 0.693,
        // about 25.5 bits. pattern_c must be positive for the logarithm.
        hsp->bit_score = (ls - log(kbp->pattern_c) - log(1.0 + ls)) / M_LN2;
    }
}

// Computes pattern search e-values from the ungapped block of context 0, while the bit scores
// above use the gapped one. If a needed input is missing it returns without a sign and all
// e-values stay as they were.
void Tovin_HSPListPHIGetEvalues(TovinHSPList* list, const TovinScoreBlk* sbp,
                                const TovinQueryInfo* query_info,
                                const SPHIPatternSearchBlk* pattern_blk)
{
    if (!list || list->hsp_count == 0 || !sbp || !sbp->karlin_ungapped
        || !sbp->karlin_ungapped[0] || !query_info || !pattern_blk)
        return;
    const Tovin_KarlinBlk* kbp = sbp->karlin_ungapped[0];
    // The expected number of chance hits grows with the pattern's occurrences in the database
    // times those in the query.
    const double occurrences = static_cast<double>(pattern_blk->num_db_occurrences)
        * PhiTovinGetEffectiveNumberOfPatterns(query_info);
    double best = static_cast<double>(INT32_MAX);
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        if (!hsp)
            continue;
        const double ls = kbp->lambda * hsp->score;
        // Example: 1000 occurrences, pattern_c 0.5 and ls 20 give 500 * 21 * exp(-20), about
        // 2.2e-5.
        hsp->evalue = occurrences * kbp->pattern_c * (1.0 + ls) * exp(-ls);
        best = std::min(best, hsp->evalue);
    }
    list->best_evalue = best;
}

/// Frees the HSPs a predicate rejects, keeping the others in order.
template <class TPredicate>
static int32_t s_Reap(TovinHSPList* list, TPredicate drop)
{
    // Compacts in place: `kept` never passes i, so no unread slot is overwritten. Each slot is
    // cleared before it may be refilled, so the tail holds nulls rather than freed pointers.
    // best_evalue is not refreshed; Tovin_HitListUpdate computes it anew. If a heap loses members
    // here, the next save finds room, appends and leaves heap mode.
    int32_t kept = 0;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        list->hsps[i] = nullptr;
        if (hsp && drop(hsp))
            Tovin_HSPFree(hsp);
        else if (hsp)
            list->hsps[kept++] = hsp;
    }
    list->hsp_count = kept;
    return 0;
}

int32_t Tovin_HSPListReapByEvalue(TovinHSPList* list, const TovinHitSavingOptions* options)
{
    if (!list)
        return 0;
    const double cutoff = options->expect_value;
    // An HSP exactly at the cutoff is kept.
    return s_Reap(list, [cutoff](const TovinHSP* h) { return h->evalue > cutoff; });
}

int32_t Tovin_HSPListReapByRawScore(TovinHSPList* list, const TovinHitSavingOptions* options)
{
    if (!list)
        return 0;
    const int32_t cutoff = options->cutoff_score;
    // A score equal to the cutoff is kept.
    return s_Reap(list, [cutoff](const TovinHSP* h) { return h->score < cutoff; });
}

// A percentage of 0 switches the filter off. Coverage is measured against the length of the HSP's
// own context, not the whole query.
int32_t Tovin_HSPListReapByQueryCoverage(TovinHSPList* list,
                                         const TovinHitSavingOptions* options,
                                         const TovinQueryInfo* query_info,
                                         ETovinProgramType /*program*/)
{
    if (!list || !options || options->query_cov_hsp_perc == 0)
        return 0;
    const double min_cov = options->query_cov_hsp_perc;
    return s_Reap(list, [&](const TovinHSP* h) {
        return Tovin_HSPQueryCoverageTest(h, min_cov,
                                          query_info->context_array[h->context].context_length);
    });
}

// Keeps the leading entries in their present order, so the list must be sorted best first for the
// best to survive. A limit of 3 on five HSPs frees slots 3 and 4. A limit of 0 means no limit.
int32_t Tovin_TrimHSPListByMaxHsps(TovinHSPList* list, const TovinHitSavingOptions* options)
{
    if (!list || !options || options->max_hsps_per_subject == 0
        || options->max_hsps_per_subject >= list->hsp_count)
        return 0;
    for (int32_t i = options->max_hsps_per_subject; i < list->hsp_count; ++i)
        list->hsps[i] = Tovin_HSPFree(list->hsps[i]);
    list->hsp_count = options->max_hsps_per_subject;
    return 0;
}

// The predicate rejects nothing; s_Reap itself closes the gaps that null slots leave.
int32_t Tovin_HSPListPurgeNullHSPs(TovinHSPList* list)
{
    if (!list)
        return 0;
    return s_Reap(list, [](const TovinHSP*) { return false; });
}

/// Cuts an HSP at the point (q_point, s_point) of its alignment, keeping the
/// part after it or the part before it.  The score is left as it was.
static void s_HSPTrimEditScript(TovinHSP* hsp, int32_t q_point, int32_t s_point,
                                bool keep_after)
{
    // Distances from the HSP's start to the cut point on each side. The walk below stops at the
    // first place where both are covered.
    const int32_t q_need = q_point - hsp->query.offset, s_need = s_point - hsp->subject.offset;
    GapEditScript* es = hsp->edit_script;
    if (!es) {  // a diagonal: both sides move together
        // The larger distance wins so that both sides reach the point. With query 10..50, subject
        // 110..150 and the point (30, 130), d is 20: the tail becomes 30..50 and 130..150, the
        // head 10..30 and 110..130.
        const int32_t d = std::max({q_need, s_need, 0});
        if (keep_after) {
            hsp->query.offset += d;
            hsp->subject.offset += d;
        } else {
            hsp->query.end = hsp->query.offset + d;
            hsp->subject.end = hsp->subject.offset + d;
        }
        return;
    }
    int32_t qc = 0, sc = 0;
    for (int32_t i = 0; i < es->run_count; ++i) {
        const int32_t len = es->lengths[i];
        int32_t used = 0;
        bool reached = false;
        // An aligned run advances both sides one position at a time, so the cut may fall inside
        // it.
        if (es->kinds[i] == eGapOpAligned) {
            while (used < len && !reached) {
                ++used;
                ++qc;
                ++sc;
                reached = qc >= q_need && sc >= s_need;
            }
        } else {
            // A gap run advances one side only and is consumed whole, so a cut never splits a gap.
            // A gap in the query moves the subject.
            used = len;
            (es->kinds[i] == eGapOpGapInQuery ? sc : qc) += len;
            reached = qc >= q_need && sc >= s_need;
        }
        if (!reached)
            continue;
        // Drops the consumed runs from the front. For runs of 30 aligned, 2 gap and 20 aligned
        // with a cut after 20, `rest` is 10, the first run stays with length 10 and both offsets
        // move by 20.
        if (keep_after) {
            const int32_t rest = len - used;
            int32_t first = rest > 0 ? i : i + 1;
            if (first < es->run_count) {
                const int32_t n = es->run_count - first;
                // The source and target ranges overlap, hence memmove.
                memmove(es->kinds, es->kinds + first, n * sizeof(EGapOpType));
                memmove(es->lengths, es->lengths + first, n * sizeof(int32_t));
                if (rest > 0)
                    es->lengths[0] = rest;
                es->run_count = n;
            }
            hsp->query.offset += qc;
            hsp->subject.offset += sc;
            // The gapped start may lie in the part cut away, so it is raised to the new offset at
            // least.
            hsp->query.gapped_start = std::max(hsp->query.gapped_start, hsp->query.offset);
            hsp->subject.gapped_start = std::max(hsp->subject.gapped_start, hsp->subject.offset);
        } else {
            // The run holding the cut becomes the last one, shortened to its used part, and the
            // ends are counted from the unchanged offsets.
            es->lengths[i] = used;
            es->run_count = i + 1;
            hsp->query.end = hsp->query.offset + qc;
            hsp->subject.end = hsp->subject.offset + sc;
        }
        return;
    }
}

/// One pass of the common-end-point purge over hsps[0, range); returns the
/// new range.  Removed HSPs (trimmed ones, or null) go behind the range.
template <class TSame, class TTrim>
static int32_t s_PurgeCommon(TovinHSP** hsps, int32_t range, bool trim, TSame same,
                             TTrim beyond)
{
    int32_t i = 0;
    while (i + 1 < range) {
        TovinHSP* cur = hsps[i];
        TovinHSP* next = hsps[i + 1];
        // Only neighbours are compared, so the array must be sorted to make matching HSPs
        // adjacent. Contexts must match as well, since offsets of different contexts are
        // unrelated.
        if (!cur || !next || cur->context != next->context || !same(cur, next)) {
            ++i;
            continue;
        }
        TovinHSP* removed = nullptr;
        // `beyond` cuts `next` down to the part outside `cur` and returns true, or returns false
        // when nothing sticks out. In the latter case, or without trimming, `next` is freed.
        if (trim && beyond(cur, next))
            removed = next;  // already cut by `beyond`
        else
            Tovin_HSPFree(next);
        // Closes the gap and parks the removed HSP in the last slot of the old range. With range 5
        // and i = 1, slots 3 and 4 move to 2 and 3, and slot 4 takes the removed one. The index i
        // stays, so the next neighbour is tested against the same `cur`.
        memmove(hsps + i + 1, hsps + i + 2, (range - i - 2) * sizeof(TovinHSP*));
        hsps[range - 1] = removed;
        --range;
    }
    return range;
}

// Among HSPs of a context that share a start or an end point, keeps the first in sort order, which
// has the highest score. When trimming, the result is the count of untouched HSPs while hsp_count
// stays: slots from the result up to hsp_count hold trimmed HSPs with outdated scores, or null,
// and the caller has to handle them. Otherwise the list is compacted and the result is its new
// count.
int32_t Tovin_HSPListPurgeHSPsWithCommonEndpoints(ETovinProgramType program,
                                                  TovinHSPList* list, Boolean purge)
{
    if (!list)
        return 0;
    if (Tovin_ProgramIsPhiTovin(program) || list->hsp_count == 0)
        return list->hsp_count;
    // Trimming instead of deleting applies to this one program, and only when the caller did not
    // ask for a plain purge.
    const bool trim = program == eProgTovinn && !purge;
    TovinHSP** hsps = list->hsps;
    int32_t range = list->hsp_count;
    // The sorts below order by position, so any heap order by score is lost.
    list->fixed_capacity = false;

    s_Sort(hsps, range, s_QueryStartCompareHSPs);
    range = s_PurgeCommon(
        hsps, range, trim,
        [](const TovinHSP* a, const TovinHSP* b) {
            return a->query.offset == b->query.offset && a->subject.offset == b->subject.offset;
        },
        [](const TovinHSP* cur, TovinHSP* next) {
            // Same start: if `next` ends later, its part after the end of `cur` survives. With
            // `cur` at query 10..50 and an ungapped `next` at 10..70, `next` becomes 50..70.
            if (next->query.end <= cur->query.end)
                return false;
            s_HSPTrimEditScript(next, cur->query.end, cur->subject.end, true);
            return true;
        });

    // Only the reduced range takes part, so what the first pass parked behind it stays in place.
    s_Sort(hsps, range, s_QueryEndCompareHSPs);
    range = s_PurgeCommon(
        hsps, range, trim,
        [](const TovinHSP* a, const TovinHSP* b) {
            return a->query.end == b->query.end && a->subject.end == b->subject.end;
        },
        [](const TovinHSP* cur, TovinHSP* next) {
            // Same end: if `next` starts earlier, its part before the start of `cur` survives.
            // With `cur` at 40..90 and an ungapped `next` at 20..90, `next` becomes 20..40.
            if (next->query.offset >= cur->query.offset)
                return false;
            s_HSPTrimEditScript(next, cur->query.offset, cur->subject.offset, false);
            return true;
        });

    if (trim)
        return range;
    Tovin_HSPListPurgeNullHSPs(list);
    return list->hsp_count;
}

/// Moves the source's HSPs into the destination, keeping the best
/// `new_count` of both in score order; the source is left empty.
static void s_HSPListsCombineByScore(TovinHSPList* src, TovinHSPList* dst, int32_t new_count)
{
    // Both lists fit, so the pointers are simply appended and sorted. `new_count` must not exceed
    // the destination's capacity; s_PrepareCombine sees to that.
    if (src->hsp_count + dst->hsp_count <= new_count) {
        for (int32_t i = 0; i < src->hsp_count; ++i)
            if (src->hsps[i])
                dst->hsps[dst->hsp_count++] = src->hsps[i];
        src->hsp_count = 0;
        s_Sort(dst->hsps, dst->hsp_count, ScoreCompareHSPs);
        dst->fixed_capacity = false;
        return;
    }
    s_Sort(src->hsps, src->hsp_count, ScoreCompareHSPs);
    s_Sort(dst->hsps, dst->hsp_count, ScoreCompareHSPs);
    // The merge needs its own array, since writing into the destination would overwrite entries
    // not yet read. It gets the destination's capacity so that field stays true after the swap.
    TovinHSP** merged = static_cast<TovinHSP**>(calloc(dst->capacity, sizeof(TovinHSP*)));
    if (!merged) {
        // Without room for a merge keep the destination as it is.
        for (int32_t i = 0; i < src->hsp_count; ++i)
            src->hsps[i] = Tovin_HSPFree(src->hsps[i]);
        src->hsp_count = 0;
        return;
    }
    int32_t si = 0, di = 0, n = 0;
    while (n < new_count && (si < src->hsp_count || di < dst->hsp_count)) {
        // On a tie the destination's HSP goes first. With destination 90, 50, source 70, 60 and
        // new_count 3, the result is 90, 70, 60 and the 50 is freed.
        bool take_dst = si >= src->hsp_count
            || (di < dst->hsp_count && ScoreCompareHSPs(&dst->hsps[di], &src->hsps[si]) <= 0);
        merged[n++] = take_dst ? dst->hsps[di++] : src->hsps[si++];
    }
    for (; si < src->hsp_count; ++si)
        Tovin_HSPFree(src->hsps[si]);
    for (; di < dst->hsp_count; ++di)
        Tovin_HSPFree(dst->hsps[di]);
    free(dst->hsps);
    dst->hsps = merged;
    dst->hsp_count = n;
    dst->fixed_capacity = false;
    src->hsp_count = 0;
}

/// Grows the destination towards `new_count` when `consider` allows it;
/// returns the count the destination can hold.
static int32_t s_PrepareCombine(TovinHSPList* dst, int32_t new_count, bool consider,
                                int32_t hsp_num_max)
{
    if (consider && dst->capacity != hsp_num_max) {
        // Asks for twice the need, up to the maximum, so repeated merges don't reallocate each
        // time: new_count 150 with a maximum of 200 gives 200.
        const int32_t capacity = static_cast<int32_t>(
            std::min<int64_t>(hsp_num_max, 2 * static_cast<int64_t>(new_count)));
        if (capacity > dst->capacity) {
            void* grown = realloc(dst->hsps, capacity * sizeof(TovinHSP*));
            if (grown) {
                dst->hsps = static_cast<TovinHSP**>(grown);
                dst->capacity = capacity;
            }
        }
    }
    // If growing failed, the count falls to what the present array holds and the merge keeps just
    // the best of them.
    return std::min(new_count, dst->capacity);
}

// Joins two lists without comparing positions. With no combined list yet, the source list itself
// becomes the combined one. Otherwise its HSPs move over, the rest is freed and the caller's
// pointer is cleared. An empty source is left as it is and still belongs to the caller.
int32_t Tovin_HSPListAppend(TovinHSPList** old_list_ptr, TovinHSPList** combined_list_ptr,
                            int32_t hsp_num_max)
{
    TovinHSPList* src = *old_list_ptr;
    if (!src || src->hsp_count == 0)
        return 0;
    if (!*combined_list_ptr) {
        *combined_list_ptr = src;
        *old_list_ptr = nullptr;
        return 0;
    }
    TovinHSPList* dst = *combined_list_ptr;
    const int32_t new_count = static_cast<int32_t>(
        std::min<int64_t>(hsp_num_max, static_cast<int64_t>(src->hsp_count) + dst->hsp_count));
    s_HSPListsCombineByScore(
        src, dst, s_PrepareCombine(dst, new_count, dst->capacity < new_count, hsp_num_max));
    *old_list_ptr = Tovin_HSPListFree(src);
    return 0;
}

// Both bounds count as inside, so HSPs that merely touch qualify.
static bool s_Inside(int32_t x, int32_t lo, int32_t hi)
{
    return x >= lo && x <= hi;
}

// Joins the HSPs of two overlapping chunks, fusing pairs that continue each other across the
// split. A negative contexts_per_query means the subject was split and only split_points[0] is
// used; otherwise split_points has one entry per context of a query. Ownership works as in
// Tovin_HSPListAppend.
int32_t Tovin_HSPListsMerge(TovinHSPList** hsp_list_ptr, TovinHSPList** combined_list_ptr,
                            int32_t hsp_num_max, int32_t* split_points,
                            int32_t contexts_per_query, int32_t chunk_overlap_size,
                            Boolean allow_gap, Boolean short_reads)
{
    TovinHSPList* src = *hsp_list_ptr;
    if (!src || src->hsp_count == 0)
        return 0;
    if (!*combined_list_ptr) {
        *combined_list_ptr = src;
        *hsp_list_ptr = nullptr;
        return 0;
    }
    TovinHSPList* dst = *combined_list_ptr;
    const bool subject_split = contexts_per_query < 0;
    // On the minus strand of a split query the coordinates run the other way, so the two lists
    // swap their early and late roles.
    auto minus = [&](const TovinHSP* h) { return !subject_split && h->query.frame < 0; };
    // Candidate tests: a destination HSP reaching past the split point, a
    // source HSP starting inside the overlap.
    auto candidate = [&](const TovinHSP* h, bool is_dst) {
        if (subject_split)
            return is_dst ? h->subject.end > split_points[0]
                          : h->subject.offset < split_points[0] + chunk_overlap_size;
        const int32_t off = split_points[h->context % contexts_per_query];
        // A negative entry marks a context without a split, whose HSPs are never candidates.
        if (off < 0)
            return false;
        const bool late_side = is_dst != (h->query.frame < 0);
        // With a split at 1000 and an overlap of 100, a plus strand destination HSP ending at 1050
        // and a source HSP starting at 1020 both qualify; a source HSP starting at 1100 does not.
        return late_side ? h->query.end > off : h->query.offset < off + chunk_overlap_size;
    };
    // Moves candidates to the front, so the pair loop below visits only those. Null slots end up
    // behind them.
    auto front = [&](TovinHSPList* l, bool is_dst) {
        TovinHSP** mid = std::stable_partition(l->hsps, l->hsps + l->hsp_count, [&](TovinHSP* h) {
            return h && candidate(h, is_dst);
        });
        return static_cast<int32_t>(mid - l->hsps);
    };
    const int32_t qd = front(dst, true), qs = front(src, false);
    for (int32_t i = 0; i < qd; ++i) {
        TovinHSP* d = dst->hsps[i];
        for (int32_t j = 0; j < qs; ++j) {
            TovinHSP* s = src->hsps[j];
            // A slot is null once its HSP was fused into an earlier destination HSP, so a source
            // HSP is used at most once.
            if (!s || s->context != d->context)
                continue;
            // For short reads a source candidate in the same context counts as a repeat: it is
            // dropped and the destination stays unchanged.
            if (short_reads) {
                src->hsps[j] = Tovin_HSPFree(s);
                continue;
            }
            const TovinHSP* early = minus(d) ? s : d;
            const TovinHSP* late = minus(d) ? d : s;
            // The diagonal where the early HSP ends must lie near the one where the late HSP
            // starts. An end at (500, 1500) is diagonal -1000 and a start at (480, 1485) is -1005;
            // they differ by 5, within the 9 allowed.
            const int32_t end_diag = early->query.end - early->subject.end;
            const int32_t start_diag = late->query.offset - late->subject.offset;
            if (std::abs(end_diag - start_diag) > 9)
                continue;
            // Without gaps both HSPs must start on exactly the same diagonal.
            if (!allow_gap
                && d->query.offset - d->subject.offset != s->query.offset - s->subject.offset)
                continue;
            if (d->subject.frame != s->subject.frame)
                continue;
            // At least one end of the source HSP must lie within the destination on both query and
            // subject; nearness in diagonal alone could join distant pieces.
            const bool start_in = s_Inside(s->query.offset, d->query.offset, d->query.end)
                && s_Inside(s->subject.offset, d->subject.offset, d->subject.end);
            const bool end_in = s_Inside(s->query.end, d->query.offset, d->query.end)
                && s_Inside(s->subject.end, d->subject.offset, d->subject.end);
            if (!start_in && !end_in)
                continue;
            // Taken before the extents change, because the score estimate needs the two original
            // lengths.
            const int32_t spans = (d->query.end - d->query.offset)
                + (s->query.end - s->query.offset);
            d->query.offset = std::min(d->query.offset, s->query.offset);
            d->query.end = std::max(d->query.end, s->query.end);
            d->subject.offset = std::min(d->subject.offset, s->subject.offset);
            d->subject.end = std::max(d->subject.end, s->subject.end);
            // The gapped start comes from the better HSP, so this test must run before d->score is
            // updated.
            if (s->score > d->score) {
                d->query.gapped_start = s->query.gapped_start;
                d->subject.gapped_start = s->subject.gapped_start;
            }
            // Estimates the joint score from the mean score per position. HSPs at 0..100 with
            // score 110 and 80..180 with score 90 give 200 / 200 = 1.0, times the merged length
            // 180 = 180. The result never falls below either score.
            const double scaled = spans > 0
                ? static_cast<double>(d->score + s->score) / spans * (d->query.end - d->query.offset)
                : 0.0;
            d->score = std::max(std::max(d->score, s->score), static_cast<int32_t>(scaled));
            src->hsps[j] = Tovin_HSPFree(s);
        }
    }
    Tovin_HSPListPurgeNullHSPs(src);
    if (src->hsp_count) {
        const int32_t new_count = static_cast<int32_t>(std::min<int64_t>(
            hsp_num_max, static_cast<int64_t>(src->hsp_count) + dst->hsp_count));
        s_HSPListsCombineByScore(
            src, dst, s_PrepareCombine(dst, new_count, new_count >= dst->capacity - 1,
                                       hsp_num_max));
    }
    *hsp_list_ptr = Tovin_HSPListFree(src);
    return 0;
}

// Shifts the subject side only, as when positions within a chunk become positions in the whole
// sequence. Slots must not be null.
void Tovin_HSPListAdjustOffsets(TovinHSPList* list, int32_t offset)
{
    if (!list || offset == 0)
        return;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* h = list->hsps[i];
        h->subject.offset += offset;
        h->subject.end += offset;
        h->subject.gapped_start += offset;
    }
}

void Tovin_HSPListAdjustOddTovinnScores(TovinHSPList* list, Boolean gapped,
                                        const TovinScoreBlk* sbp)
{
    if (!list || !gapped || list->hsp_count == 0 || !sbp || !sbp->round_scores_down)
        return;
    // Clears the lowest bit, so 37 becomes 36 and 36 stays. Scores that differed may now tie and
    // be ordered by position, hence the sort that follows.
    for (int32_t i = 0; i < list->hsp_count; ++i)
        list->hsps[i]->score &= ~1;
    Tovin_HSPListSortByScore(list);
}

// Rescores ungapped HSPs against the unpacked subject, then drops those that fail the rescoring or
// the hit criteria. Null or empty lists return 0, missing inputs -1. If it stops inside the loop,
// the list is still compacted and sorted, but the HSPs not reached keep their old values.
int32_t Tovin_HSPListReevaluateUngapped(ETovinProgramType program, TovinHSPList* hsp_list,
                                        const TOVIN_SequenceBlk* query_blk,
                                        TOVIN_SequenceBlk* subject_blk,
                                        const TovinInitialWordParameters* word_params,
                                        const TovinHitSavingParameters* hit_params,
                                        const TovinQueryInfo* query_info,
                                        const TovinScoreBlk* sbp,
                                        const TovinScoringParameters* score_params,
                                        const TovinSeqSrc* seq_src,
                                        const uint8_t* gen_code_string)
{
    if (!hsp_list || hsp_list->hsp_count == 0)
        return 0;
    if (!query_blk || !subject_blk || !word_params || !hit_params || !query_info || !sbp
        || !score_params)
        return -1;
    const bool translated = Tovin_SubjectIsTranslated(program);
    const bool nucleotide = Tovin_SubjectIsNucleotide(program);
    if (seq_src && nucleotide) {
        // The search read the subject packed; the ambiguity codes are in the
        // unpacked form only.  The source refills the caller's block.
        TovinSeqSrcGetSeqArg arg{};
        arg.ordinal_id = subject_blk->ordinal_id;
        arg.seq_blk = subject_blk;
        // The block is released first because the same block is filled again in the new encoding.
        TovinSeqSrcReleaseSequence(seq_src, &arg);
        arg.residue_encoding = translated ? eTovinEncodingVorn4na : eTovinEncodingNucleotide;
        const int got = TovinSeqSrcGetSequence(seq_src, &arg);
        // An excluded subject is not an error: its HSPs are dropped and the call succeeds.
        if (got == kTovinSeqSrcExcluded) {
            for (int32_t i = 0; i < hsp_list->hsp_count; ++i)
                hsp_list->hsps[i] = Tovin_HSPFree(hsp_list->hsps[i]);
            hsp_list->hsp_count = 0;
            return 0;
        }
        if (got < 0)
            return got;
    }
    TovinTargetTranslation* target = nullptr;
    const uint8_t* subject = nullptr;
    if (translated) {
        if (!gen_code_string
            || TovinTargetTranslationNew(subject_blk, gen_code_string, program, false, &target))
            return -1;
    } else {
        subject = subject_blk->sequence_start ? subject_blk->sequence_start + 1
                                              : subject_blk->sequence;
    }
    // Identities are counted on the unmasked query when there is one, while the rescoring below
    // reads the ordinary sequence.
    const uint8_t* unmasked =
        query_blk->sequence_nomask ? query_blk->sequence_nomask : query_blk->sequence;
    int32_t status = 0;
    for (int32_t i = 0; i < hsp_list->hsp_count && !status; ++i) {
        TovinHSP* hsp = hsp_list->hsps[i];
        if (!hsp)
            continue;
        const uint8_t* s = translated ? Tovin_HSPGetTargetTranslation(target, hsp, nullptr)
                                      : subject;
        if (!s) {
            status = -1;
            break;
        }
        const int32_t offset = query_info->context_array[hsp->context].query_offset;
        // Runs before the identity count, since the count must describe the HSP as rescoring
        // leaves it. A dropped HSP skips the count.
        bool drop = nucleotide
            && Tovin_HSPReevaluateWithAmbiguitiesUngapped(hsp, query_blk->sequence + offset, s,
                                                          word_params, sbp, translated);
        if (!drop) {
            int32_t length = 0;
            Tovin_HSPGetNumIdentitiesAndPositives(unmasked + offset, s, hsp,
                                                  score_params->options, &length, sbp);
            drop = Tovin_HSPTest(hsp, hit_params->options, length);
        }
        if (drop)
            hsp_list->hsps[i] = Tovin_HSPFree(hsp);
    }
    TovinTargetTranslationFree(target);
    Tovin_HSPListPurgeNullHSPs(hsp_list);
    // Rescoring may have changed the order by score, so it is restored.
    Tovin_HSPListSortByScore(hsp_list);
    Tovin_HSPListAdjustOddTovinnScores(hsp_list, false, sbp);
    return status;
}

// ----- hit lists --------------------------------------------------------------

TovinHitList* Tovin_HitListNew(int32_t list_max)
{
    // The slot array is allocated by the first update. low_score starts at the maximum and
    // worst_evalue at 0, so the first list filed sets both through min and max.
    TovinHitList* hl = static_cast<TovinHitList*>(calloc(1, sizeof *hl));
    if (hl) {
        hl->list_max = list_max;
        hl->low_score = INT32_MAX;
    }
    return hl;
}

// Empties the hit list but keeps the record itself. With capacity back at 0, the next update
// allocates a new array.
int16_t Tovin_HitListHSPListsFree(TovinHitList* hl)
{
    if (!hl)
        return 0;
    for (int32_t i = 0; i < hl->list_count; ++i)
        Tovin_HSPListFree(hl->lists[i]);
    free(hl->lists);
    hl->lists = nullptr;
    hl->list_count = 0;
    hl->capacity = 0;
    return 0;
}

TovinHitList* Tovin_HitListFree(TovinHitList* hl)
{
    if (hl) {
        Tovin_HitListHSPListsFree(hl);
        free(hl);
    }
    return nullptr;
}

// Scans all HSPs, so the list need not be sorted. An empty list yields INT32_MAX, worse than any
// useful e-value.
static double s_BestEvalue(const TovinHSPList* list)
{
    double best = static_cast<double>(INT32_MAX);
    for (int32_t i = 0; i < list->hsp_count; ++i)
        if (list->hsps[i])
            best = std::min(best, list->hsps[i]->evalue);
    return best;
}

// Reads the first HSP only, so it is the top score just when the list is sorted best first. Empty
// lists give 0.
static int32_t s_TopScore(const TovinHSPList* list)
{
    return list->hsp_count && list->hsps[0] ? list->hsps[0]->score : 0;
}

// Files a list and takes it over: it is stored or freed. Only on the out of memory status does it
// stay with the caller. Until list_max is reached lists are appended; after that the hit list is a
// heap with the worst list at the root.
int16_t Tovin_HitListUpdate(TovinHitList* hl, TovinHSPList* list)
{
    if (!hl || !list)
        return 0;
    list->best_evalue = s_BestEvalue(list);
    if (hl->list_count < hl->list_max) {
        if (hl->list_count == hl->capacity) {
            // With list_max 500 the capacities run 100, 200, 400, 500.
            const int32_t capacity = hl->capacity == 0
                ? std::min(100, hl->list_max)
                : std::min<int32_t>(static_cast<int32_t>(
                                        std::min<int64_t>(2LL * hl->list_count, INT32_MAX)),
                                    hl->list_max);
            void* grown = realloc(hl->lists, capacity * sizeof(TovinHSPList*));
            if (!grown)
                return kTovinStatusOutOfMemory;
            hl->lists = static_cast<TovinHSPList**>(grown);
            hl->capacity = capacity;
        }
        hl->lists[hl->list_count++] = list;
        // While filling, these track the worst e-value and the lowest leading score over all
        // lists, which lets later lists be rejected without building a heap.
        hl->worst_evalue = std::max(hl->worst_evalue, list->best_evalue);
        hl->low_score = std::min(hl->low_score, s_TopScore(list));
        return 0;
    }
    // Needed before s_TopScore and the heap order, both of which read hsps[0] as the best HSP.
    Tovin_HSPListSortByEvalue(list);
    const int order = s_EvalueOrder(list->best_evalue, hl->worst_evalue);
    // With a worst e-value of 1e-3, a list at 1e-2 is dropped here. On a tie the score decides,
    // and an equal score still gets in.
    if (order > 0 || (order == 0 && s_TopScore(list) < hl->low_score)) {
        Tovin_HSPListFree(list);
        return 0;
    }
    if (hl->list_count == 0) {  // a hit list that keeps no subjects
        Tovin_HSPListFree(list);
        return 0;
    }
    // The heap is built on the first replacement only. Each stored list is sorted first because
    // the list order compares their first HSPs.
    if (!hl->is_heap) {
        for (int32_t i = 0; i < hl->list_count; ++i)
            Tovin_HSPListSortByEvalue(hl->lists[i]);
        s_HeapBuild(hl->lists, hl->list_count, s_EvalueCompareHSPLists);
        hl->is_heap = true;
    }
    Tovin_HSPListFree(hl->lists[0]);
    hl->lists[0] = list;
    s_HeapSiftDown(hl->lists, hl->list_count, 0, s_EvalueCompareHSPLists);
    // From now on the limits come from the new root alone. With two slots at 1e-5 and 1e-3, a list
    // at 1e-4 replaces the latter and the limit becomes 1e-4.
    hl->worst_evalue = hl->lists[0]->best_evalue;
    hl->low_score = s_TopScore(hl->lists[0]);
    return 0;
}

// Closes gaps left by null slots, keeping the order of the others; the capacity is unchanged.
int16_t Tovin_HitListPurgeNullHSPLists(TovinHitList* hl)
{
    if (!hl)
        return 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < hl->list_count; ++i) {
        TovinHSPList* l = hl->lists[i];
        hl->lists[i] = nullptr;
        if (l)
            hl->lists[kept++] = l;
    }
    hl->list_count = kept;
    return 0;
}

// Sorts best first and frees the empty lists. It relies on best_evalue and on the first HSP of
// each list being current.
int16_t Tovin_HitListSortByEvalue(TovinHitList* hl)
{
    if (!hl)
        return 0;
    s_Sort(hl->lists, hl->list_count, s_EvalueCompareHSPLists);
    hl->is_heap = false;
    int32_t n = 0;
    // Null and empty lists sort last, so the first one found marks where the useful part ends.
    while (n < hl->list_count && hl->lists[n] && hl->lists[n]->hsp_count > 0)
        ++n;
    for (int32_t i = n; i < hl->list_count; ++i)
        hl->lists[i] = Tovin_HSPListFree(hl->lists[i]);
    hl->list_count = n;
    return 0;
}

// Merges two hit lists by subject. With no combined list yet, the source becomes it. If the new
// hit list can't be allocated, both inputs stay untouched; otherwise both are used up and both
// pointers updated. Neither input may contain null slots, because a null reads as an exhausted
// side.
int16_t Tovin_HitListMerge(TovinHitList** old_list_ptr, TovinHitList** combined_list_ptr,
                           int32_t contexts_per_query, int32_t* split_offsets,
                           int32_t chunk_overlap_size, Boolean allow_gap)
{
    TovinHitList* src = *old_list_ptr;
    if (!src)
        return 0;
    if (!*combined_list_ptr) {
        *combined_list_ptr = src;
        *old_list_ptr = nullptr;
        return 0;
    }
    TovinHitList* dst = *combined_list_ptr;
    TovinHitList* merged = Tovin_HitListNew(src->list_max);
    if (!merged)
        return kTovinStatusOutOfMemory;
    bool query_split = false;
    // Any positive offset means the query was split, so HSPs may have to be fused across the
    // split. A negative contexts_per_query skips the loop and leads to plain appending.
    for (int32_t i = 0; i < contexts_per_query; ++i)
        query_split |= split_offsets[i] > 0;
    // The walk below works like a merge sort and needs both sides in ascending oid. Source oids 3,
    // 7 and destination oids 5, 7 give 3, then 5, then one joined list for 7.
    s_Sort(src->lists, src->list_count, s_OidCompareHSPLists);
    s_Sort(dst->lists, dst->list_count, s_OidCompareHSPLists);
    int32_t i = 0, j = 0;
    while (i < src->list_count || j < dst->list_count) {
        TovinHSPList* s = i < src->list_count ? src->lists[i] : nullptr;
        TovinHSPList* d = j < dst->list_count ? dst->lists[j] : nullptr;
        if (s && (!d || s->oid < d->oid)) {
            Tovin_HitListUpdate(merged, s);
            ++i;
        } else if (d && (!s || d->oid < s->oid)) {
            Tovin_HitListUpdate(merged, d);
            ++j;
        } else {
            // `s` and `d` are local copies, so the call clears `s` when it uses the source up and
            // leaves the old array slots alone.
            if (query_split)
                Tovin_HSPListsMerge(&s, &d, d->hsp_max, split_offsets, contexts_per_query,
                                    chunk_overlap_size, allow_gap, false);
            else
                Tovin_HSPListAppend(&s, &d, d->hsp_max);
            Tovin_HSPListFree(s);  // an empty source is left to the caller
            // The merged hit list has its own bound, so this may free `d` or evict a worse
            // subject.
            Tovin_HitListUpdate(merged, d);
            ++i;
            ++j;
        }
    }
    // Only the arrays and records are freed. The HSP lists now belong to `merged` or are gone, and
    // Tovin_HitListFree would release them a second time.
    free(src->lists);
    free(src);
    free(dst->lists);
    free(dst);
    *old_list_ptr = nullptr;
    *combined_list_ptr = merged;
    return 0;
}

}  // namespace vorn
