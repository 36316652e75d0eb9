/*
 * Dispatches sequence database calls through a table of function pointers that a caller-supplied
 * constructor fills in. Each accessor passes the table's DataStructure to the matching slot, so
 * the functions here know nothing of how sequences are stored. Beside the table live two helpers
 * for its callers: an iterator holding a chunk of ids, and a growable list of ranges to fetch.
 * That list is filled first and then built once, because building changes what its counter means.
 */
#include <algo/tovin/core/tovin_seqsrc.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

// Slots start null. Four have a defined behaviour when left empty: SetNumberOfThreads,
// GetMinSeqLen, GetSupportsPartialFetching and SetSeqRange. The other data accessors call their
// slot unchecked, so an implementation has to fill each one that its callers use. InitErrorStr is
// released with free and must come from the malloc family.
struct TovinSeqSrc {
    TovinSeqSrcConstructor  NewFnPtr;
    TovinSeqSrcDestructor   DeleteFnPtr;
    TovinSeqSrcCopier       CopyFnPtr;
    SetInt4FnPtr            SetNumberOfThreads;
    GetInt4FnPtr            GetNumSeqs;
    GetInt4FnPtr            GetNumSeqsStats;
    GetInt4FnPtr            GetMaxSeqLen;
    GetInt4FnPtr            GetMinSeqLen;
    GetInt4FnPtr            GetAvgSeqLen;
    GetInt8FnPtr            GetTotLen;
    GetInt8FnPtr            GetTotLenStats;
    GetStrFnPtr             GetName;
    GetBoolFnPtr            GetIsProt;
    GetBoolFnPtr            GetSupportsPartialFetching;
    SetSeqRangeFnPtr        SetSeqRange;
    GetSeqBlkFnPtr          GetSequence;
    GetInt4FnPtr            GetSeqLen;
    ReleaseSeqBlkFnPtr      ReleaseSequence;
    AdvanceIteratorFnPtr    IterNext;
    ResetChunkIteratorFnPtr ResetChunkIterator;
    void*                   DataStructure;
    char*                   InitErrorStr;
};

TovinSeqSrc* TovinSeqSrcNew(const TovinSeqSrcNewInfo* info)
{
    if (!info)
        return nullptr;
    TovinSeqSrc* src = static_cast<TovinSeqSrc*>(calloc(1, sizeof(TovinSeqSrc)));
    if (!src)
        return nullptr;
    if (!info->constructor) {
        free(src);
        return nullptr;
    }
    src->NewFnPtr = info->constructor;
    // The constructor receives the zeroed table with only NewFnPtr set, and its return value goes
    // to the caller unchanged.
    return src->NewFnPtr(src, info->ctor_argument);
}

// Frees the error text before the destructor runs and the table after it, so a destructor must
// touch neither; its job is what DataStructure refers to.
TovinSeqSrc* TovinSeqSrcFree(TovinSeqSrc* seq_src)
{
    if (!seq_src)
        return nullptr;
    free(seq_src->InitErrorStr);
    TovinSeqSrc* result = seq_src->DeleteFnPtr ? seq_src->DeleteFnPtr(seq_src) : nullptr;
    free(seq_src);
    return result;
}

TovinSeqSrc* TovinSeqSrcCopy(const TovinSeqSrc* seq_src)
{
    if (!seq_src)
        return nullptr;
    // This is a shallow copy: until CopyFnPtr runs, both tables hold the same DataStructure
    // pointer. Without a copier they go on sharing it.
    TovinSeqSrc* copy = static_cast<TovinSeqSrc*>(TovinMemDup(seq_src, sizeof(TovinSeqSrc)));
    if (!copy)
        return nullptr;
    // Each table owns its own error text, so both may be freed.
    if (seq_src->InitErrorStr && !(copy->InitErrorStr = TovinMemDupStr(seq_src->InitErrorStr))) {
        // Plain free rather than TovinSeqSrcFree, whose destructor call would act on the
        // DataStructure still in use by the original.
        free(copy);
        return nullptr;
    }
    return copy->CopyFnPtr ? copy->CopyFnPtr(copy) : copy;
}

// The caller owns the returned text and must free it. Null means no source, no recorded error or a
// failed duplication.
char* TovinSeqSrcGetInitError(const TovinSeqSrc* seq_src)
{
    return (seq_src && seq_src->InitErrorStr) ? TovinMemDupStr(seq_src->InitErrorStr) : nullptr;
}

void TovinSeqSrcSetNumberOfThreads(TovinSeqSrc* s, int nthreads)
{
    if (s && s->SetNumberOfThreads)
        s->SetNumberOfThreads(s->DataStructure, nthreads);
}

// From here on the accessors dereference `s` without a check, so callers must hold a constructed
// source.
int TovinSeqSrcGetNumSeqs(const TovinSeqSrc* s) { return s->GetNumSeqs(s->DataStructure, nullptr); }
int TovinSeqSrcGetNumSeqsStats(const TovinSeqSrc* s)
{
    return s->GetNumSeqsStats(s->DataStructure, nullptr);
}
int TovinSeqSrcGetMaxSeqLen(const TovinSeqSrc* s) { return s->GetMaxSeqLen(s->DataStructure, nullptr); }
int TovinSeqSrcGetMinSeqLen(const TovinSeqSrc* s)
{
    // A source that cannot tell its shortest length reports 10, which TOVIN_GapAlignSetUp may then
    // use as its subject length.
    return s->GetMinSeqLen ? s->GetMinSeqLen(s->DataStructure, nullptr) : 10;
}
int TovinSeqSrcGetAvgSeqLen(const TovinSeqSrc* s) { return s->GetAvgSeqLen(s->DataStructure, nullptr); }
int64_t TovinSeqSrcGetTotLen(const TovinSeqSrc* s) { return s->GetTotLen(s->DataStructure, nullptr); }
int64_t TovinSeqSrcGetTotLenStats(const TovinSeqSrc* s)
{
    return s->GetTotLenStats(s->DataStructure, nullptr);
}
const char* TovinSeqSrcGetName(const TovinSeqSrc* s) { return s->GetName(s->DataStructure, nullptr); }
Boolean TovinSeqSrcGetIsProt(const TovinSeqSrc* s) { return s->GetIsProt(s->DataStructure, nullptr); }
Boolean TovinSeqSrcGetSupportsPartialFetching(const TovinSeqSrc* s)
{
    return s->GetSupportsPartialFetching
        ? s->GetSupportsPartialFetching(s->DataStructure, nullptr) : false;
}
void TovinSeqSrcSetSeqRanges(const TovinSeqSrc* s, TovinSeqSrcSetRangesArg* arg)
{
    if (s->SetSeqRange)
        s->SetSeqRange(s->DataStructure, arg);
}
int TovinSeqSrcGetSequence(const TovinSeqSrc* s, TovinSeqSrcGetSeqArg* arg)
{
    return s->GetSequence(s->DataStructure, arg);
}
// `oid` is passed on as an untyped pointer; TOVIN_GetSubjectTotals hands in the address of an int.
int TovinSeqSrcGetSeqLen(const TovinSeqSrc* s, void* oid) { return s->GetSeqLen(s->DataStructure, oid); }
void TovinSeqSrcReleaseSequence(const TovinSeqSrc* s, TovinSeqSrcGetSeqArg* arg)
{
    s->ReleaseSequence(s->DataStructure, arg);
}
int TovinSeqSrcIteratorNext(const TovinSeqSrc* s, TovinSeqSrcIterator* itr)
{
    return s->IterNext(s->DataStructure, itr);
}
void TovinSeqSrcResetChunkIterator(TovinSeqSrc* s) { s->ResetChunkIterator(s->DataStructure); }

// A chunk size of 0 selects the default, so oid_list has room for at least one id unless that
// default is itself 0. A failed second allocation frees the first, so callers get a complete
// iterator or null.
TovinSeqSrcIterator* TovinSeqSrcIteratorNewEx(unsigned int chunk_sz)
{
    if (chunk_sz == 0)
        chunk_sz = kTovinSeqSrcDefaultChunkSize;
    TovinSeqSrcIterator* itr = static_cast<TovinSeqSrcIterator*>(calloc(1, sizeof *itr));
    if (!itr)
        return nullptr;
    itr->oid_list = static_cast<int*>(calloc(chunk_sz, sizeof(int)));
    if (!itr->oid_list) {
        free(itr);
        return nullptr;
    }
    itr->chunk_sz = chunk_sz;
    // Position -1 marks an iterator that has not yet delivered an id, as 0 would be a real index
    // into oid_list.
    itr->current_pos = -1;
    itr->itr_type = 0;
    return itr;
}

TovinSeqSrcIterator* TovinSeqSrcIteratorNew(void)
{
    return TovinSeqSrcIteratorNewEx(kTovinSeqSrcDefaultChunkSize);
}

TovinSeqSrcIterator* TovinSeqSrcIteratorFree(TovinSeqSrcIterator* itr)
{
    if (itr) {
        free(itr->oid_list);
        free(itr);
    }
    return nullptr;
}

// Used twice: to widen each added range on both sides, and as the largest gap bridged when ranges
// are merged.
enum { kRangeMargin = 1024 };

TovinSeqSrcSetRangesArg* TovinSeqSrcSetRangesArgNew(int num_ranges)
{
    if (num_ranges <= 0)
        num_ranges = 1;
    TovinSeqSrcSetRangesArg* arg = static_cast<TovinSeqSrcSetRangesArg*>(calloc(1, sizeof *arg));
    if (!arg)
        return nullptr;
    // max_ranges counts ranges while the buffer holds ints, two for each range.
    arg->range_values = static_cast<int*>(calloc(2 * num_ranges, sizeof(int)));
    if (!arg->range_values) {
        free(arg);
        return nullptr;
    }
    arg->max_ranges = num_ranges;
    return arg;
}

int16_t TovinSeqSrcSetRangesArgAddRange(TovinSeqSrcSetRangesArg* arg, int begin, int end)
{
    if (!arg)
        return 1;
    if (arg->num_values + 1 >= arg->max_ranges) {
        // Two ints a range make 4 * max_ranges ints room for twice the ranges. The result goes to
        // a temporary first, so on failure the old buffer and its contents remain owned by `arg`.
        int* grown = static_cast<int*>(realloc(arg->range_values, 4 * arg->max_ranges * sizeof(int)));
        if (!grown)
            return 1;
        arg->range_values = grown;
        arg->max_ranges *= 2;
    }
    // Stores start and end side by side: adding 2000 to 3000 stores 976 and 4024. A start below
    // the margin is clamped to 0; the end is not clamped to any sequence length.
    arg->range_values[arg->num_values++] = begin < kRangeMargin ? 0 : begin - kRangeMargin;
    arg->range_values[arg->num_values++] = end + kRangeMargin;
    return 0;
}

void TovinSeqSrcSetRangesArgBuild(TovinSeqSrcSetRangesArg* arg)
{
    if (!arg)
        return;
    // Turns the counter from ints into ranges. Hence this runs once, after the last
    // TovinSeqSrcSetRangesArgAddRange, which would otherwise write at a wrong index. The early
    // return for fewer than two ranges comes after the halving, so the unit is the same on each
    // path.
    arg->num_values /= 2;
    if (arg->num_values < 2)
        return;
    struct SPair { int start, end; };
    // Views the int array as start and end pairs so that sorting moves both values together.
    SPair* pairs = reinterpret_cast<SPair*>(arg->range_values);
    std::sort(pairs, pairs + arg->num_values,
              [](const SPair& a, const SPair& b) { return a.start < b.start; });
    int kept = 0;
    for (int i = 1; i < arg->num_values; ++i) {
        // The stored ranges are already widened, so fairly distant requests still join: 2000 to
        // 3000 and 6000 to 7000 are stored as 976..4024 and 4976..8024, and 4976 is not past 4024
        // + 1024, which leaves 976..8024. Merging in place works because `kept` stays below `i`.
        if (pairs[i].start > pairs[kept].end + kRangeMargin)
            pairs[++kept] = pairs[i];
        else
            pairs[kept].end = std::max(pairs[kept].end, pairs[i].end);
    }
    arg->num_values = kept + 1;
}

TovinSeqSrcSetRangesArg* TovinSeqSrcSetRangesArgFree(TovinSeqSrcSetRangesArg* arg)
{
    if (arg) {
        free(arg->range_values);
        free(arg);
    }
    return nullptr;
}

// Generates a getter and a setter for one slot. A null source reads as null and ignores writes.
// The setter simply overwrites, so a previous InitErrorStr or DataStructure is not released by it.
#define TOVIN_SEQSRC_SLOT(type, name)                                            \
    type _TovinSeqSrcImpl_Get##name(const TovinSeqSrc* seq_src)                  \
    {                                                                            \
        return seq_src ? seq_src->name : nullptr;                                \
    }                                                                            \
    void _TovinSeqSrcImpl_Set##name(TovinSeqSrc* seq_src, type value)            \
    {                                                                            \
        if (seq_src)                                                             \
            seq_src->name = value;                                               \
    }
// The struct is defined in this source file, so implementations reach its slots through these
// functions; a new field needs its own line here, with a pointer type because the getter can
// return nullptr.
TOVIN_SEQSRC_SLOT(TovinSeqSrcConstructor, NewFnPtr)
TOVIN_SEQSRC_SLOT(TovinSeqSrcDestructor, DeleteFnPtr)
TOVIN_SEQSRC_SLOT(TovinSeqSrcCopier, CopyFnPtr)
TOVIN_SEQSRC_SLOT(SetInt4FnPtr, SetNumberOfThreads)
TOVIN_SEQSRC_SLOT(GetInt4FnPtr, GetNumSeqs)
TOVIN_SEQSRC_SLOT(GetInt4FnPtr, GetNumSeqsStats)
TOVIN_SEQSRC_SLOT(GetInt4FnPtr, GetMaxSeqLen)
TOVIN_SEQSRC_SLOT(GetInt4FnPtr, GetMinSeqLen)
TOVIN_SEQSRC_SLOT(GetInt4FnPtr, GetAvgSeqLen)
TOVIN_SEQSRC_SLOT(GetInt8FnPtr, GetTotLen)
TOVIN_SEQSRC_SLOT(GetInt8FnPtr, GetTotLenStats)
TOVIN_SEQSRC_SLOT(GetStrFnPtr, GetName)
TOVIN_SEQSRC_SLOT(GetBoolFnPtr, GetIsProt)
TOVIN_SEQSRC_SLOT(GetBoolFnPtr, GetSupportsPartialFetching)
TOVIN_SEQSRC_SLOT(SetSeqRangeFnPtr, SetSeqRange)
TOVIN_SEQSRC_SLOT(GetSeqBlkFnPtr, GetSequence)
TOVIN_SEQSRC_SLOT(GetInt4FnPtr, GetSeqLen)
TOVIN_SEQSRC_SLOT(ReleaseSeqBlkFnPtr, ReleaseSequence)
TOVIN_SEQSRC_SLOT(AdvanceIteratorFnPtr, IterNext)
TOVIN_SEQSRC_SLOT(ResetChunkIteratorFnPtr, ResetChunkIterator)
TOVIN_SEQSRC_SLOT(void*, DataStructure)
TOVIN_SEQSRC_SLOT(char*, InitErrorStr)
#undef TOVIN_SEQSRC_SLOT

}  // namespace vorn
