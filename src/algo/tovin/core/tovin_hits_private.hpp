#ifndef ALGO_TOVIN_CORE___TOVIN_HITS_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_HITS_PRIVATE__HPP

/// Orders of HSPs and HSP lists shared by the list, result and stream modules.

#include <algo/tovin/core/tovin_hits.hpp>

#include <algorithm>

namespace vorn {

typedef int (*TSlotCompare)(const void*, const void*);

/// Subjects a query keeps in the preliminary stage for a final hit-list size.
int32_t s_PrelimHitlistSize(int32_t hitlist_size, bool comp_based_stats, bool gapped);

int s_EvalueCompareHSPs(const void* v1, const void* v2);
int s_EvalueCompareHSPLists(const void* v1, const void* v2);
int s_EvalueCompareHSPListsReverse(const void* v1, const void* v2);

/// Sorts an array of pointers by a slot comparator; equal members keep
/// their order, so every sort is reproducible.
template <class T, class TCompare>
inline void s_Sort(T** array, int32_t count, TCompare compare)
{
    if (count > 1)
        std::stable_sort(array, array + count,
                         [compare](T* const& a, T* const& b) { return compare(&a, &b) < 0; });
}

}  // namespace vorn

#endif
