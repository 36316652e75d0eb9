/*
 * Keeps singly linked lists of inclusive integer ranges, plus a per-context array of such lists.
 * Each node made here owns a separately allocated range, and both come from malloc or calloc, so
 * they go back through the matching free functions. Those return null, which lets a caller clear
 * its pointer in the same statement. The two functions that drop nodes gather the survivors in a
 * vector and rebuild the links and head from it, so node pointers saved before such a call may
 * dangle.
 */
#include <algo/tovin/core/tovin_seqloc.hpp>

#include <algorithm>
#include "tovin_util_private.hpp"
#include <vector>

namespace vorn {

TovinSeqLoc* TovinSeqLocNew(TovinSeqLoc** head, int left, int right)
{
    // calloc leaves next_loc null, which the walk in TovinSeqLocAppend needs to find the end. A
    // null `head` yields a detached node, which TovinSeqLocListDup depends on.
    TovinSeqLoc* node = static_cast<TovinSeqLoc*>(calloc(1, sizeof *node));
    if (!node)
        return nullptr;
    node->seq_range = static_cast<SSeqRange*>(malloc(sizeof(SSeqRange)));
    if (!node->seq_range) {
        free(node);
        return nullptr;
    }
    node->seq_range->left = left;
    node->seq_range->right = right;
    TovinSeqLocAppend(head, node);
    return node;
}

TovinSeqLoc* TovinSeqLocAppend(TovinSeqLoc** head, TovinSeqLoc* node)
{
    if (!head || !node)
        return node;
    // Moving the pointer-to-pointer lets an empty list and a tail share one write. A node that
    // already heads a chain brings the whole chain along.
    while (*head)
        head = &(*head)->next_loc;
    *head = node;
    return node;
}

TovinSeqLoc* TovinSeqLocNodeFree(TovinSeqLoc* node)
{
    if (node) {
        free(node->seq_range);
        free(node);
    }
    return nullptr;
}

TovinSeqLoc* TovinSeqLocFree(TovinSeqLoc* head)
{
    while (head) {
        TovinSeqLoc* next = head->next_loc;
        TovinSeqLocNodeFree(head);
        head = next;
    }
    return nullptr;
}

// `tail` points at the link to fill next, so copying stays linear. Null means either an empty
// input or a failed allocation, after which the partial copy has been freed.
TovinSeqLoc* TovinSeqLocListDup(const TovinSeqLoc* head)
{
    TovinSeqLoc* copy = nullptr;
    TovinSeqLoc** tail = &copy;
    for (; head; head = head->next_loc) {
        *tail = TovinSeqLocNew(nullptr, head->seq_range->left, head->seq_range->right);
        if (!*tail)
            return TovinSeqLocFree(copy);
        tail = &(*tail)->next_loc;
    }
    return copy;
}

void TovinSeqLocListReverse(TovinSeqLoc** head)
{
    if (!head)
        return;
    TovinSeqLoc* reversed = nullptr;
    TovinSeqLoc* node = *head;
    while (node) {
        TovinSeqLoc* next = node->next_loc;
        node->next_loc = reversed;
        reversed = node;
        node = next;
    }
    *head = reversed;
}

// Mirrors coordinates, not node order: with length 100, [10,19] becomes [80,89]. An ascending list
// therefore comes out descending.
void TovinSeqLocReverse(TovinSeqLoc* head, int length)
{
    for (; head; head = head->next_loc) {
        int left = head->seq_range->left;
        head->seq_range->left = length - 1 - head->seq_range->right;
        head->seq_range->right = length - 1 - left;
    }
}

// Relinks `nodes` in order and stores the new head.
static void s_Relink(TovinSeqLoc** head, std::vector<TovinSeqLoc*>& nodes)
{
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i]->next_loc = nodes[i + 1];
    if (!nodes.empty())
        nodes.back()->next_loc = nullptr;
    *head = nodes.empty() ? nullptr : nodes.front();
}

// Room in `a` and `b` (when given) for every node of the list.
static bool s_Reserve(const TovinSeqLoc* head, std::vector<TovinSeqLoc*>* a,
                      std::vector<TovinSeqLoc*>* b)
{
    size_t count = 0;
    for (const TovinSeqLoc* n = head; n; n = n->next_loc)
        ++count;
    // After success, push_back cannot reallocate for this many nodes, so callers may free and
    // change nodes without an exception halfway.
    return Tovin_GuardMemory(false, [&] {
        a->reserve(count);
        if (b)
            b->reserve(count);
        return true;
    });
}

void TovinSeqLocCombine(TovinSeqLoc** head, int link)
{
    if (!head || !*head)
        return;
    // Out of memory leaves the list as it was: everything is reserved
    // before a node changes.
    std::vector<TovinSeqLoc*> nodes, kept;
    if (!s_Reserve(*head, &nodes, &kept))
        return;
    for (TovinSeqLoc* n = *head; n; n = n->next_loc)
        nodes.push_back(n);
    std::stable_sort(nodes.begin(), nodes.end(), [](TovinSeqLoc* a, TovinSeqLoc* b) {
        return a->seq_range->left < b->seq_range->left;
    });
    kept.push_back(nodes[0]);
    for (size_t i = 1; i < nodes.size(); ++i) {
        SSeqRange* cur = kept.back()->seq_range;
        SSeqRange* next = nodes[i]->seq_range;
        // With link 5, [0,10] and [14,20] merge into [0,20] because 14 < 15, while a range
        // starting at 15 stays apart. The max matters when the next range lies inside the current
        // one.
        if (next->left < cur->right + link) {
            cur->right = std::max(cur->right, next->right);
            TovinSeqLocNodeFree(nodes[i]);
        } else {
            kept.push_back(nodes[i]);
        }
    }
    s_Relink(head, kept);
}

// Clips to from..to and shifts so that `from` becomes 0: for 10 and 50, [5,20] becomes [0,10],
// while [60,70] becomes left 50, right 40 and is freed. With `from` 0, a `to` of 0 or less means
// no restriction.
void TovinSeqLoc_RestrictToInterval(TovinSeqLoc** head, int from, int to)
{
    if (!head)
        return;
    int to2 = std::max(to, 0);
    if (from == 0 && to2 == 0)
        return;
    std::vector<TovinSeqLoc*> kept;
    if (!s_Reserve(*head, &kept, nullptr))
        return;
    for (TovinSeqLoc* n = *head; n;) {
        TovinSeqLoc* next = n->next_loc;
        SSeqRange* r = n->seq_range;
        r->left = std::max(r->left - from, 0);
        r->right = std::min(r->right, to2) - from;
        if (r->right < r->left)
            TovinSeqLocNodeFree(n);
        else
            kept.push_back(n);
        n = next;
    }
    s_Relink(head, kept);
}

SSeqRange SSeqRangeNew(int left, int right)
{
    SSeqRange r = {left, right};
    return r;
}

// Needs disjoint ranges in ascending order. The search finds the last range starting at or before
// `position`, then steps on if that range ends too early: in [0,10], [20,30], [40,50], position 15
// gives 1 and position 60 gives 2, the last index.
int SSeqRangeArrayLessThanOrEqual(const SSeqRange* ranges, int count, int position)
{
    if (!ranges || count <= 0)
        return -1;
    int lo = 0, hi = count;
    while (lo + 1 < hi) {
        int mid = lo + (hi - lo) / 2;
        if (ranges[mid].left > position)
            hi = mid;
        else
            lo = mid;
    }
    if (ranges[lo].right < position && lo + 1 < count)
        return lo + 1;
    return lo;
}

TovinMaskLoc* TovinMaskLocNew(int total)
{
    TovinMaskLoc* mask = static_cast<TovinMaskLoc*>(calloc(1, sizeof *mask));
    if (!mask)
        return nullptr;
    // A total of 0 or less yields a valid empty mask with no array, and total_size 0 keeps the
    // loops below off it.
    if (total > 0) {
        mask->context_masks = static_cast<TovinSeqLoc**>(calloc(total, sizeof(TovinSeqLoc*)));
        if (!mask->context_masks) {
            free(mask);
            return nullptr;
        }
        mask->total_size = total;
    }
    return mask;
}

TovinMaskLoc* TovinMaskLocDup(const TovinMaskLoc* mask)
{
    if (!mask)
        return nullptr;
    TovinMaskLoc* copy = TovinMaskLocNew(mask->total_size);
    if (!copy)
        return nullptr;
    for (int i = 0; i < mask->total_size; ++i) {
        if (!mask->context_masks[i])
            continue;
        copy->context_masks[i] = TovinSeqLocListDup(mask->context_masks[i]);
        // The source list is not empty here, so a null copy can only mean a failed allocation.
        if (!copy->context_masks[i])
            return TovinMaskLocFree(copy);
    }
    return copy;
}

TovinMaskLoc* TovinMaskLocFree(TovinMaskLoc* mask)
{
    if (mask) {
        for (int i = 0; i < mask->total_size; ++i)
            TovinSeqLocFree(mask->context_masks[i]);
        free(mask->context_masks);
        free(mask);
    }
    return nullptr;
}

}  // namespace vorn
