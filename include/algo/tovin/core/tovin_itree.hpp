#ifndef ALGO_TOVIN_CORE___TOVIN_ITREE__HPP
#define ALGO_TOVIN_CORE___TOVIN_ITREE__HPP

/// Interval tree of the HSPs of one subject (or query), indexed by query
/// range and optionally by subject range below it: containment, common end
/// points and mask-level coverage.  The tree does not own the HSPs.

#include <algo/tovin/core/tovin_queryinfo.hpp>

namespace vorn {

struct TovinHSP;

/// Internal nodes cover a range and have no HSP; leaves hold one HSP and
/// keep its query strand offset in `left`.  Node number 0 (the root) also
/// means "none" in the link fields.
struct IntervalNode {
    int32_t         range_begin;
    int32_t         range_end;
    int32_t         left;
    int32_t         right;
    int32_t         mid;
    const TovinHSP* hsp;
};

struct TovinIntervalTree {
    IntervalNode* nodes;
    int32_t       node_capacity;
    int32_t       node_count;
    int32_t       s_min;
    int32_t       s_max;
};

enum ETreeIndexMode {
    eTreeQueryOnly = 0,
    eTreeQueryAndSubject = 1,
    eTreeQueryStrandBlind = 2
};

TovinIntervalTree* Tovin_IntervalTreeInit(int32_t q_start, int32_t q_end, int32_t s_start,
                                          int32_t s_end);
void Tovin_IntervalTreeReset(TovinIntervalTree* tree);
/// `tree` emptied and given new ranges, as Tovin_IntervalTreeInit would make
/// it but in the nodes it has; a new tree when `tree` is null.
TovinIntervalTree* Tovin_IntervalTreeRestart(TovinIntervalTree* tree, int32_t q_start,
                                             int32_t q_end, int32_t s_start, int32_t s_end);
TovinIntervalTree* Tovin_IntervalTreeFree(TovinIntervalTree* tree);
/// 0 (also when the HSP is found redundant and left out), or 50 when the
/// node array cannot grow.
int32_t TovinIntervalTreeAddHSP(const TovinHSP* hsp, TovinIntervalTree* tree,
                                const TovinQueryInfo* query_info, ETreeIndexMode index_method);
Boolean TovinIntervalTreeContainsHSP(const TovinIntervalTree* tree, const TovinHSP* hsp,
                                     const TovinQueryInfo* query_info,
                                     int32_t min_diag_separation);
Boolean TovinIntervalTreeMasksHSP(const TovinIntervalTree* tree, const TovinHSP* hsp,
                                  const TovinQueryInfo* query_info, int32_t node_index,
                                  int32_t masklevel);
int32_t TovinIntervalTreeNumRedundant(const TovinIntervalTree* tree, const TovinHSP* hsp,
                                      const TovinQueryInfo* query_info);

}  // namespace vorn

#endif
