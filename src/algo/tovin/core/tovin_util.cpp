/*
 * Supplies the engine's basic storage helpers: memory copies, linked lists, growable arrays,
 * genetic code tables and a progress record. Dynamic storage comes from the malloc family, and the
 * releasing functions for lists, arrays and progress return null for the caller to store back. The
 * array types share the static templates that do the growing and freeing. Genetic codes are kept
 * in a sorted array or in a process-wide list, which works only between GenCodeSingletonInit and
 * GenCodeSingletonFini.
 */
#include <algo/tovin/core/tovin_util.hpp>
#include "tovin_util_private.hpp"
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_message.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vorn {

// One entry for each codon, 4 * 4 * 4 = 64. Tables are copied at this size, so a caller must
// supply at least 64 bytes.
enum { kGenCodeTableSize = 64 };

// Null means either nothing to copy or no memory; a caller that must tell them apart has to test
// its arguments first.
void* TovinMemDup(const void* source, size_t size)
{
    if (!source || size == 0)
        return nullptr;
    void* copy = malloc(size);
    if (copy)
        memcpy(copy, source, size);
    return copy;
}

char* TovinMemDupStr(const char* text)
{
    return text ? static_cast<char*>(TovinMemDup(text, strlen(text) + 1)) : nullptr;
}

// Walks to the last node and links the zeroed new one there, so an append takes time linear in the
// list's length. With a null list the node stands alone.
ListNode* ListNodeNew(ListNode* list)
{
    ListNode* node = static_cast<ListNode*>(calloc(1, sizeof *node));
    if (node && list) {
        while (list->next_node)
            list = list->next_node;
        list->next_node = node;
    }
    return node;
}

ListNode* ListNodeAdd(ListNode** head)
{
    if (!head)
        return ListNodeNew(nullptr);
    ListNode* node = ListNodeNew(*head);
    if (node && !*head)
        *head = node;
    return node;
}

ListNode* ListNodeAddPointer(ListNode** head, uint8_t kind, void* pointer)
{
    ListNode* node = ListNodeAdd(head);
    if (node) {
        node->node_kind = kind;
        node->payload = pointer;
    }
    return node;
}

ListNode* ListNodeCopyStr(ListNode** head, uint8_t kind, const char* text)
{
    if (!text)
        return nullptr;
    char* copy = static_cast<char*>(TovinMemDup(text, strlen(text) + 1));
    if (!copy)
        return nullptr;
    // The list takes over the copy once a node holds it; without a node nothing else points to it.
    ListNode* node = ListNodeAddPointer(head, kind, copy);
    if (!node)
        free(copy);
    return node;
}

// Leaves the payloads alone, for lists that do not own them; ListNodeFreeData suits payloads from
// malloc, such as those of ListNodeCopyStr.
ListNode* ListNodeFree(ListNode* head)
{
    while (head) {
        ListNode* next = head->next_node;
        free(head);
        head = next;
    }
    return nullptr;
}

ListNode* ListNodeFreeData(ListNode* head)
{
    while (head) {
        ListNode* next = head->next_node;
        free(head->payload);
        free(head);
        head = next;
    }
    return nullptr;
}

template <class TArray, class TValue>
static TArray* s_DynArrayNew(uint32_t capacity)
{
    TArray* a = static_cast<TArray*>(calloc(1, sizeof(TArray)));
    if (!a)
        return nullptr;
    // A capacity of 0 still allocates one entry, since calloc may return null for a zero size and
    // that would look like a failure. The recorded capacity stays 0, so the first append grows the
    // array to 8.
    a->entries = static_cast<TValue*>(calloc(capacity ? capacity : 1, sizeof(TValue)));
    if (!a->entries) {
        free(a);
        return nullptr;
    }
    a->entries_allocated = capacity;
    return a;
}

template <class TArray> static TArray* s_DynArrayFree(TArray* a)
{
    if (a) {
        free(a->entries);
        free(a);
    }
    return nullptr;
}

// Doubles the room when the array is full, so a capacity of 30 becomes 60, then 120. realloc moves
// the entries as bytes, so TValue must be trivially copyable.
template <class TArray, class TValue> static int s_DynArrayAppend(TArray* a, TValue value)
{
    if (!a)
        return kTovinStatusInvalidArgument;
    if (a->entries_used >= a->entries_allocated) {
        uint32_t room = a->entries_allocated ? 2 * a->entries_allocated : 8;
        // The result goes to a separate pointer so that a failed realloc leaves the old entries
        // and counts in use.
        void* grown = realloc(a->entries, room * sizeof(TValue));
        if (!grown)
            return kTovinStatusOutOfMemory;
        a->entries = static_cast<TValue*>(grown);
        a->entries_allocated = room;
    }
    a->entries[a->entries_used++] = value;
    return 0;
}

DynamicUint4Array* DynamicUint4ArrayNewEx(uint32_t capacity)
{
    return s_DynArrayNew<DynamicUint4Array, uint32_t>(capacity);
}
DynamicUint4Array* DynamicUint4ArrayNew(void) { return DynamicUint4ArrayNewEx(8); }
DynamicUint4Array* DynamicUint4ArrayFree(DynamicUint4Array* a) { return s_DynArrayFree(a); }
int DynamicUint4Array_Append(DynamicUint4Array* a, uint32_t v) { return s_DynArrayAppend(a, v); }

DynamicInt4Array* DynamicInt4ArrayNew(void) { return s_DynArrayNew<DynamicInt4Array, int32_t>(8); }
DynamicInt4Array* DynamicInt4ArrayFree(DynamicInt4Array* a) { return s_DynArrayFree(a); }
int DynamicInt4Array_Append(DynamicInt4Array* a, int32_t v) { return s_DynArrayAppend(a, v); }

// Replaces the contents of dst. Its room may grow, to the capacity of src, but does not shrink; on
// failure dst keeps its old contents.
int DynamicUint4Array_Copy(DynamicUint4Array* dst, const DynamicUint4Array* src)
{
    if (!dst || !src)
        return kTovinStatusInvalidArgument;
    if (dst->entries_allocated < src->entries_allocated) {
        void* grown = realloc(dst->entries, src->entries_allocated * sizeof(uint32_t));
        if (!grown)
            return kTovinStatusOutOfMemory;
        dst->entries = static_cast<uint32_t*>(grown);
        dst->entries_allocated = src->entries_allocated;
    }
    if (src->entries_used)
        memcpy(dst->entries, src->entries, src->entries_used * sizeof(uint32_t));
    dst->entries_used = src->entries_used;
    return 0;
}

DynamicUint4Array* DynamicUint4Array_Dup(const DynamicUint4Array* src)
{
    if (!src)
        return nullptr;
    DynamicUint4Array* copy = DynamicUint4ArrayNewEx(src->entries_allocated);
    if (copy && DynamicUint4Array_Copy(copy, src) != 0)
        copy = DynamicUint4ArrayFree(copy);
    return copy;
}

Boolean DynamicUint4Array_AreEqual(const DynamicUint4Array* a, const DynamicUint4Array* b)
{
    if (!a || !b || a->entries_used != b->entries_used)
        return false;
    return a->entries_used == 0
        || memcmp(a->entries, b->entries, a->entries_used * sizeof(uint32_t)) == 0;
}

DynamicSGenCodeNodeArray* DynamicSGenCodeNodeArrayNew(void)
{
    return s_DynArrayNew<DynamicSGenCodeNodeArray, SGenCodeNode>(30);
}

DynamicSGenCodeNodeArray* DynamicSGenCodeNodeArrayFree(DynamicSGenCodeNodeArray* a)
{
    if (a)
        for (uint32_t i = 0; i < a->entries_used; ++i)
            free(a->entries[i].gen_code_table);
    return s_DynArrayFree(a);
}

// Binary search for the first id not below the one sought, which relies on Append keeping the
// entries sorted. With ids 1, 4, 11 and id 4, mid 1 sets hi to 1, mid 0 sets lo to 1, and entry 1
// matches.
const uint8_t* DynamicSGenCodeNodeArray_Find(const DynamicSGenCodeNodeArray* a, uint32_t id)
{
    if (!a)
        return nullptr;
    uint32_t lo = 0, hi = a->entries_used;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (a->entries[mid].gen_code_id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return (lo < a->entries_used && a->entries[lo].gen_code_id == id)
        ? a->entries[lo].gen_code_table : nullptr;
}

int DynamicSGenCodeNodeArray_Append(DynamicSGenCodeNodeArray* a, uint32_t id,
                                    const uint8_t* table)
{
    if (!a || !table)
        return kTovinStatusInvalidArgument;
    if (DynamicSGenCodeNodeArray_Find(a, id))
        return 0;
    uint8_t* copy = static_cast<uint8_t*>(TovinMemDup(table, kGenCodeTableSize));
    if (!copy)
        return kTovinStatusOutOfMemory;
    SGenCodeNode node = {id, copy};
    int status = s_DynArrayAppend(a, node);
    if (status != 0) {
        free(copy);
        return status;
    }
    uint32_t n = a->entries_used;
    // Sorting is needed only if the new id is below its predecessor: 11 after 1, 4 is in place, 4
    // after 1, 11 is not.
    if (n > 1 && a->entries[n - 2].gen_code_id > id)
        std::sort(a->entries, a->entries + n, [](const SGenCodeNode& x, const SGenCodeNode& y) {
            return x.gen_code_id < y.gen_code_id;
        });
    return 0;
}

// The registry is read without a lock by every search while options objects
// add codes to it, so an entry never moves or changes once it is published:
// additions prepend a node with a release store and lookups walk the list.
namespace {
struct SGenCodeEntry {
    uint32_t       id;
    uint8_t*       table;
    SGenCodeEntry* next;
};
std::atomic<bool>           s_GenCodeReady{false};
std::atomic<SGenCodeEntry*> s_GenCodeHead{nullptr};

const SGenCodeEntry* s_FindGenCode(const SGenCodeEntry* e, uint32_t id)
{
    for (; e; e = e->next)
        if (e->id == id)
            return e;
    return nullptr;
}
}  // namespace

int GenCodeSingletonInit(void)
{
    s_GenCodeReady.store(true, std::memory_order_release);
    return 0;
}

// Clears the flag first so that new calls turn away, then detaches the whole list before freeing
// it. Tables returned by GenCodeSingletonFind die here, so no search may still be using one.
void GenCodeSingletonFini(void)
{
    s_GenCodeReady.store(false, std::memory_order_release);
    SGenCodeEntry* e = s_GenCodeHead.exchange(nullptr, std::memory_order_acq_rel);
    while (e) {
        SGenCodeEntry* next = e->next;
        free(e->table);
        free(e);
        e = next;
    }
}

int GenCodeSingletonAdd(uint32_t id, const uint8_t* table)
{
    if (!s_GenCodeReady.load(std::memory_order_acquire) || !table)
        return kTovinStatusInvalidArgument;
    SGenCodeEntry* head = s_GenCodeHead.load(std::memory_order_acquire);
    if (s_FindGenCode(head, id))
        return 0;
    SGenCodeEntry* node = static_cast<SGenCodeEntry*>(malloc(sizeof *node));
    uint8_t* copy = static_cast<uint8_t*>(TovinMemDup(table, kGenCodeTableSize));
    if (!node || !copy) {
        free(node);
        free(copy);
        return kTovinStatusOutOfMemory;
    }
    node->id = id;
    node->table = copy;
    node->next = head;
    // A failed exchange stores the current head in node->next, so the next try links to it without
    // a separate load. Release order on success makes the node's fields visible to a reader that
    // acquires the head.
    while (!s_GenCodeHead.compare_exchange_weak(node->next, node, std::memory_order_release,
                                                std::memory_order_acquire)) {
        // Another adder won: it may have published the same code.
        if (s_FindGenCode(node->next, id)) {
            free(copy);
            free(node);
            return 0;
        }
    }
    return 0;
}

const uint8_t* GenCodeSingletonFind(uint32_t id)
{
    if (!s_GenCodeReady.load(std::memory_order_acquire))
        return nullptr;
    const SGenCodeEntry* e = s_FindGenCode(s_GenCodeHead.load(std::memory_order_acquire), id);
    return e ? e->table : nullptr;
}

const uint8_t* GenCodeStandardTable(void)
{
    // Codons in TCAG order, as the registry's tables.
    static const struct SStandard {
        uint8_t table[kGenCodeTableSize];
        SStandard()
        {
            // An index is 16 * first + 4 * second + third, with T, C, A, G as 0 to 3: ATG gives 32
            // + 0 + 3 = 35, the M. The letters are converted once, when the static object is first
            // reached.
            static const char kResidues[] =
                "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
            for (int i = 0; i < kGenCodeTableSize; ++i)
                table[i] = AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(kResidues[i])];
        }
    } kStandard;
    return kStandard.table;
}

// Never returns null, even before GenCodeSingletonInit. An unregistered id is replaced without any
// notice to the caller.
const uint8_t* Tovin_GenCodeOrStandard(uint32_t id)
{
    if (const uint8_t* table = GenCodeSingletonFind(id))
        return table;
    if (const uint8_t* table = GenCodeSingletonFind(1))
        return table;
    return GenCodeStandardTable();
}

STovinProgress* STovinProgressNew(void* user_data)
{
    STovinProgress* p = static_cast<STovinProgress*>(calloc(1, sizeof *p));
    if (p)
        p->user_data = user_data;
    return p;
}

STovinProgress* STovinProgressFree(STovinProgress* progress)
{
    free(progress);
    return nullptr;
}

// Sets the stage to 1, unlike the 0 of a new record, and keeps user_data.
void STovinProgressReset(STovinProgress* progress)
{
    if (progress)
        progress->stage = 1;
}

}  // namespace vorn
