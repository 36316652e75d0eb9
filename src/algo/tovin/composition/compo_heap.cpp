/*
 * Keeps the best subject matches of a query, up to a hit limit and beyond it while the e-values
 * stay within a cutoff. Records first collect in a plain array; once their order matters, the same
 * memory becomes a binary heap with the worst record at index 1, and it stays a heap from then on.
 * Both forms count from 1. The heap stores the callers' alignment pointers and hands them back on
 * eviction and on popping, without freeing them.
 */
#include <algo/tovin/composition/compo_heap.hpp>

#include <algorithm>
#include <cstdlib>

namespace vorn {

static const int kInitialCapacity = 100;

// Orders by higher e-value, then lower score, then smaller subject index. With equal e-values and
// scores, subject 3 is worse than subject 7 and leaves first, which makes the outcome of ties
// definite.
static bool s_Worse(const TovinCompo_HeapRecord& a, const TovinCompo_HeapRecord& b)
{
    if (a.evalue != b.evalue)
        return a.evalue > b.evalue;
    if (a.score != b.score)
        return a.score < b.score;
    return a.subject_index < b.subject_index;
}

// Restores the order below `i` in a heap of records 1 to n, where the children of i are 2i and 2i
// + 1. Exchanging with the worse child keeps the worst record on top.
static void s_SiftDown(TovinCompo_HeapRecord* h, int n, int i)
{
    for (;;) {
        int child = 2 * i;
        if (child > n)
            return;
        if (child + 1 <= n && s_Worse(h[child + 1], h[child]))
            ++child;
        if (!s_Worse(h[child], h[i]))
            return;
        std::swap(h[i], h[child]);
        i = child;
    }
}

static void s_SiftUp(TovinCompo_HeapRecord* h, int i)
{
    while (i > 1 && s_Worse(h[i], h[i / 2])) {
        std::swap(h[i], h[i / 2]);
        i /= 2;
    }
}

// Moves the array over without copying, so exactly one of the two pointers can be set. Records
// past the middle have no children, hence the start at num_records / 2. With no array yet, both
// pointers stay null and the loop does not run.
static void s_ConvertToHeap(TovinCompo_Heap* heap)
{
    if (heap->heap)
        return;
    heap->heap = heap->unsorted;
    heap->unsorted = nullptr;
    for (int i = heap->num_records / 2; i >= 1; --i)
        s_SiftDown(heap->heap, heap->num_records, i);
}

// Room for one more record in the array in use.
static int s_Reserve(TovinCompo_Heap* heap, TovinCompo_HeapRecord** array)
{
    if (heap->num_records < heap->capacity)
        return 0;
    // A hit limit of 500 starts with 100 places and a limit of 10 with 10. Later growth is by half
    // or by 100, whichever is more: 100 becomes 200, and 300 becomes 450.
    const int grown = heap->capacity == 0
        ? std::max(1, std::min(heap->hit_limit, kInitialCapacity))
        : std::max(static_cast<int>(1.5 * heap->capacity), heap->capacity + 100);
    // One extra record, since index 0 is unused. On failure the old array and its records stay
    // valid, because the pointer is replaced only afterwards.
    void* p = realloc(*array, (static_cast<size_t>(grown) + 1) * sizeof(TovinCompo_HeapRecord));
    if (!p)
        return -1;
    *array = static_cast<TovinCompo_HeapRecord*>(p);
    heap->capacity = grown;
    return 0;
}

int TovinCompo_HeapInitialize(TovinCompo_Heap* heap, int hit_limit, double evalue_cutoff)
{
    heap->hit_limit = hit_limit;
    heap->evalue_cutoff = evalue_cutoff;
    heap->num_records = 0;
    heap->worst_evalue = 0.0;
    heap->heap = nullptr;
    // The array comes with the first record: most heaps of a profile
    // search's pairs are only asked whether a list could enter.
    heap->unsorted = nullptr;
    heap->capacity = 0;
    return 0;
}

void TovinCompo_HeapRelease(TovinCompo_Heap* heap)
{
    if (!heap)
        return;
    // Only the record arrays go. Alignments still held must be popped first, or their pointers are
    // lost.
    free(heap->heap);
    free(heap->unsorted);
    heap->heap = heap->unsorted = nullptr;
    heap->num_records = heap->capacity = 0;
}

bool TovinCompo_HeapWouldInsert(TovinCompo_Heap* heap, double evalue, int score,
                                int subject_index)
{
    // Answers from the counters alone. Only a candidate that ties with the worst e-value or
    // exceeds it, in a full heap, needs the full comparison and so the conversion.
    if (heap->num_records < heap->hit_limit || evalue <= heap->evalue_cutoff
        || evalue < heap->worst_evalue)
        return true;
    s_ConvertToHeap(heap);
    if (heap->num_records == 0)   // a hit limit of 0 keeps nothing
        return false;
    TovinCompo_HeapRecord rec = {evalue, score, subject_index, nullptr};
    return s_Worse(heap->heap[1], rec);
}

// Returns 0, or -1 when memory runs out, in which case the new record is not stored.
// `discarded_out` receives the alignments that lost their place, which may be the ones just
// offered, and the caller must dispose of them.
int TovinCompo_HeapInsert(TovinCompo_Heap* heap, void* alignments, double evalue, int score,
                          int subject_index, void** discarded_out)
{
    *discarded_out = nullptr;
    TovinCompo_HeapRecord rec = {evalue, score, subject_index, alignments};
    if (!heap->heap) {
        if (heap->num_records < heap->hit_limit) {
            if (s_Reserve(heap, &heap->unsorted) != 0)
                return -1;
            heap->unsorted[++heap->num_records] = rec;
            heap->worst_evalue = std::max(heap->worst_evalue, evalue);
            return 0;
        }
        s_ConvertToHeap(heap);
    }
    // Past the hit limit the heap grows only if the new record and the worst one are both within
    // the cutoff. With a limit of 2, a cutoff of 0.01 and a worst e-value of 0.5, a new 0.001
    // replaces the 0.5 instead of adding a third record.
    if (heap->num_records < heap->hit_limit
        || (evalue <= heap->evalue_cutoff && heap->worst_evalue <= heap->evalue_cutoff)) {
        if (s_Reserve(heap, &heap->heap) != 0)
            return -1;
        heap->heap[++heap->num_records] = rec;
        s_SiftUp(heap->heap, heap->num_records);
    } else if (heap->num_records > 0 && s_Worse(heap->heap[1], rec)) {
        *discarded_out = heap->heap[1].alignments;
        heap->heap[1] = rec;
        s_SiftDown(heap->heap, heap->num_records, 1);
    } else {
        *discarded_out = alignments;
    }
    if (heap->num_records > 0)
        heap->worst_evalue = heap->heap[1].evalue;
    return 0;
}

bool TovinCompo_HeapFilledToCutoff(const TovinCompo_Heap* heap)
{
    if (heap->num_records < heap->hit_limit)
        return false;
    return heap->evalue_cutoff >= heap->worst_evalue;
}

// Gives the worst record first, so popping until null yields the matches from worst to best. The
// last record fills the root and then sinks to its place.
void* TovinCompo_HeapPop(TovinCompo_Heap* heap)
{
    s_ConvertToHeap(heap);
    if (heap->num_records == 0)
        return nullptr;
    void* out = heap->heap[1].alignments;
    heap->heap[1] = heap->heap[heap->num_records];
    --heap->num_records;
    s_SiftDown(heap->heap, heap->num_records, 1);
    return out;
}

// True when no query could gain from going on: each heap is full with its worst record within the
// cutoff, and the e-value exceeds five times that cutoff, such as more than 0.01 for a cutoff of
// 0.002.
bool TovinCompo_EarlyTermination(double evalue, TovinCompo_Heap* heaps, int num_queries)
{
    for (int q = 0; q < num_queries; ++q) {
        if (!TovinCompo_HeapFilledToCutoff(&heaps[q]) || evalue <= 5.0 * heaps[q].evalue_cutoff)
            return false;
    }
    return true;
}

}  // namespace vorn
