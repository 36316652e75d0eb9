/*
 * Ranges are kept as singly linked lists, and a TovinMaskLoc holds an array of such lists, one per
 * context. Functions that may change which node comes first take the address of the head.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_SEQLOC__HPP
#define ALGO_TOVIN_CORE___TOVIN_SEQLOC__HPP

/// Range lists: masked stretches of queries and searchable stretches of subjects.

#include <algo/tovin/core/tovin_def.hpp>

namespace vorn {

struct SSeqRange {
    int left;
    int right;
};

struct TovinSeqLoc {
    TovinSeqLoc* next_loc;
    SSeqRange*   seq_range;
};

struct TovinMaskLoc {
    int           total_size;
    TovinSeqLoc** context_masks;
};

TovinSeqLoc* TovinSeqLocNew(TovinSeqLoc** head, int left, int right);
TovinSeqLoc* TovinSeqLocAppend(TovinSeqLoc** head, TovinSeqLoc* node);
// Releases one node, not the chain, so read `next_loc` beforehand.
TovinSeqLoc* TovinSeqLocNodeFree(TovinSeqLoc* node);
TovinSeqLoc* TovinSeqLocFree(TovinSeqLoc* head);
TovinSeqLoc* TovinSeqLocListDup(const TovinSeqLoc* head);
void TovinSeqLocListReverse(TovinSeqLoc** head);
// Works on coordinates, hence the length, whereas TovinSeqLocListReverse turns round the order of
// the nodes.
void TovinSeqLocReverse(TovinSeqLoc* head, int length);
void TovinSeqLocCombine(TovinSeqLoc** head, int link);
void TovinSeqLoc_RestrictToInterval(TovinSeqLoc** head, int from, int to);

SSeqRange SSeqRangeNew(int left, int right);
int SSeqRangeArrayLessThanOrEqual(const SSeqRange* ranges, int count, int position);

TovinMaskLoc* TovinMaskLocNew(int total);
TovinMaskLoc* TovinMaskLocDup(const TovinMaskLoc* mask);
TovinMaskLoc* TovinMaskLocFree(TovinMaskLoc* mask);

}  // namespace vorn

#endif
