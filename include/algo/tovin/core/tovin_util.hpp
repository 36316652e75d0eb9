#ifndef ALGO_TOVIN_CORE___TOVIN_UTIL__HPP
#define ALGO_TOVIN_CORE___TOVIN_UTIL__HPP

/// Small building blocks of the engine: memory duplicates, linked lists,
/// growable arrays, the genetic-code registry and the progress record.

#include <algo/tovin/core/tovin_def.hpp>

namespace vorn {

void* TovinMemDup(const void* source, size_t size);
/// A newly allocated copy of a text, or null.
char* TovinMemDupStr(const char* text);

struct ListNode {
    uint8_t   node_kind;
    void*     payload;
    ListNode* next_node;
};

ListNode* ListNodeNew(ListNode* list);
ListNode* ListNodeAdd(ListNode** head);
ListNode* ListNodeAddPointer(ListNode** head, uint8_t kind, void* pointer);
ListNode* ListNodeCopyStr(ListNode** head, uint8_t kind, const char* text);
ListNode* ListNodeFree(ListNode* head);
ListNode* ListNodeFreeData(ListNode* head);

struct DynamicUint4Array {
    uint32_t  entries_used;
    uint32_t  entries_allocated;
    uint32_t* entries;
};

struct DynamicInt4Array {
    uint32_t entries_used;
    uint32_t entries_allocated;
    int32_t* entries;
};

DynamicUint4Array* DynamicUint4ArrayNewEx(uint32_t capacity);
DynamicUint4Array* DynamicUint4ArrayNew(void);
DynamicUint4Array* DynamicUint4ArrayFree(DynamicUint4Array* array);
int DynamicUint4Array_Append(DynamicUint4Array* array, uint32_t value);
int DynamicUint4Array_Copy(DynamicUint4Array* destination, const DynamicUint4Array* source);
DynamicUint4Array* DynamicUint4Array_Dup(const DynamicUint4Array* source);
Boolean DynamicUint4Array_AreEqual(const DynamicUint4Array* a, const DynamicUint4Array* b);

DynamicInt4Array* DynamicInt4ArrayNew(void);
DynamicInt4Array* DynamicInt4ArrayFree(DynamicInt4Array* array);
int DynamicInt4Array_Append(DynamicInt4Array* array, int32_t value);

struct SGenCodeNode {
    uint32_t gen_code_id;
    uint8_t* gen_code_table;
};

struct DynamicSGenCodeNodeArray {
    uint32_t      entries_used;
    uint32_t      entries_allocated;
    SGenCodeNode* entries;
};

DynamicSGenCodeNodeArray* DynamicSGenCodeNodeArrayNew(void);
DynamicSGenCodeNodeArray* DynamicSGenCodeNodeArrayFree(DynamicSGenCodeNodeArray* array);
const uint8_t* DynamicSGenCodeNodeArray_Find(const DynamicSGenCodeNodeArray* array,
                                              uint32_t id);
int DynamicSGenCodeNodeArray_Append(DynamicSGenCodeNodeArray* array, uint32_t id,
                                    const uint8_t* table);

/// The process-wide registry.  Lookups take no lock and may run beside an
/// addition; the search layers serialise creation, additions and release.
int GenCodeSingletonInit(void);
void GenCodeSingletonFini(void);
int GenCodeSingletonAdd(uint32_t id, const uint8_t* table);
const uint8_t* GenCodeSingletonFind(uint32_t id);

/// The standard code (id 1) as the registry holds it, made without the
/// genetic-code data objects.
const uint8_t* GenCodeStandardTable(void);

struct STovinProgress {
    int   stage;
    void* user_data;
};

STovinProgress* STovinProgressNew(void* user_data);
STovinProgress* STovinProgressFree(STovinProgress* progress);
void STovinProgressReset(STovinProgress* progress);

}  // namespace vorn

#endif
