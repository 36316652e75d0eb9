#ifndef ALGO_TOVIN_COMPOSITION___COMPO_HEAP__HPP
#define ALGO_TOVIN_COMPOSITION___COMPO_HEAP__HPP

/// Bounded collection of the best subjects of one query during rescoring.
/// Appends without ordering work until full, then keeps a binary heap with
/// the worst record at slot 1.  Records within the e-value cutoff are always
/// kept.

#include <cstdint>

namespace vorn {

struct TovinCompo_HeapRecord {
    double  evalue;
    int32_t score;
    int32_t subject_index;
    void*   alignments;   ///< owned by the heap while inside
};

struct TovinCompo_Heap {
    int32_t                num_records;
    int32_t                capacity;
    int32_t                hit_limit;
    double                 evalue_cutoff;
    double                 worst_evalue;
    TovinCompo_HeapRecord* unsorted;   ///< 1-based, before the first conversion
    TovinCompo_HeapRecord* heap;       ///< 1-based heap, worst at slot 1
};

int   TovinCompo_HeapInitialize(TovinCompo_Heap* heap, int hit_limit, double evalue_cutoff);
/// Frees the arrays; the records' lists are not freed.
void  TovinCompo_HeapRelease(TovinCompo_Heap* heap);
bool  TovinCompo_HeapWouldInsert(TovinCompo_Heap* heap, double evalue, int score,
                                 int subject_index);
/// 0, or -1 when memory runs out (the collection is unchanged).  The list
/// that left or did not enter goes to `discarded_out`.
int   TovinCompo_HeapInsert(TovinCompo_Heap* heap, void* alignments, double evalue, int score,
                            int subject_index, void** discarded_out);
bool  TovinCompo_HeapFilledToCutoff(const TovinCompo_Heap* heap);
/// The worst record's list, or null when empty.
void* TovinCompo_HeapPop(TovinCompo_Heap* heap);
/// True when no list with this best e-value can enter any of the heaps.
bool  TovinCompo_EarlyTermination(double evalue, TovinCompo_Heap* heaps, int num_queries);

}  // namespace vorn

#endif
