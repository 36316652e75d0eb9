/*
 * Engine code sees TovinSeqSrc as an opaque type and works through the public TovinSeqSrc calls,
 * while an implementation fills its slots with the _TovinSeqSrcImpl_ setters. A source starts from
 * a constructor and its argument, and the callbacks then receive an untyped data pointer. Ordinal
 * ids tie the parts together: the iterator supplies them in chunks, and the range and fetch
 * arguments name a sequence by them. Ranges are therefore set before the fetch they are meant to
 * narrow, and a fetched block goes back through the release call.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_SEQSRC__HPP
#define ALGO_TOVIN_CORE___TOVIN_SEQSRC__HPP

/// The sequence source: a callback table through which the engine reaches a
/// database or a set of sequences, with its chunked iterator and range lists.

#include <algo/tovin/core/tovin_encoding.hpp>

namespace vorn {

struct TovinSeqSrc;

// itr_type decides which id field describes the current chunk, so code that consumes a chunk must
// test it before reading oid_list or oid_range. current_pos is signed and chunk_sz unsigned:
// comparing them directly converts current_pos, and a negative position would turn into a very
// large one.
struct TovinSeqSrcIterator {
    int          itr_type;  // 0 list of oids, 1 range
    int*         oid_list;
    int          oid_range[2];
    int          current_pos;
    unsigned int chunk_sz;
};

// The same record type serves fetch and release, so ordinal_id and seq_blk should still describe
// the fetched sequence when it is released.
struct TovinSeqSrcGetSeqArg {
    int                ordinal_id;
    int                residue_encoding;
    Boolean            reset_ranges;
    Boolean            check_oid_exclusion;
    TOVIN_SequenceBlk* seq_blk;
};

struct TovinSeqSrcSetRangesArg {
    int  ordinal_id;
    int  max_ranges;
    int  num_values;
    int* range_values;
};

// At 1024 ids to a chunk, 2500 ids take three chunks: 1024, 1024 and 452.
enum { kTovinSeqSrcDefaultChunkSize = 1024 };
// The codes are negative, which keeps them apart from ordinal ids counted from zero. End, error
// and exclusion have distinct values, so a caller can tell a finished iteration from a failure.
enum { kTovinSeqSrcIterEnd = -1, kTovinSeqSrcError = -2, kTovinSeqSrcExcluded = -3 };

typedef TovinSeqSrc* (*TovinSeqSrcConstructor)(TovinSeqSrc* seqsrc, void* ctor_argument);
typedef TovinSeqSrc* (*TovinSeqSrcDestructor)(TovinSeqSrc* seqsrc);
typedef TovinSeqSrc* (*TovinSeqSrcCopier)(TovinSeqSrc* seqsrc);
typedef void (*SetInt4FnPtr)(void* data, int value);
// The untyped arg lets one signature serve both the plain counters and GetSeqLen, whose public
// call passes an oid pointer.
typedef int (*GetInt4FnPtr)(void* data, void* arg);
// Int8 means eight bytes, not eight bits. Total lengths need the width: 3,000,000 sequences
// averaging 1,000 residues give 3,000,000,000, above the 32-bit limit of 2,147,483,647.
typedef int64_t (*GetInt8FnPtr)(void* data, void* arg);
typedef const char* (*GetStrFnPtr)(void* data, void* arg);
typedef Boolean (*GetBoolFnPtr)(void* data, void* arg);
typedef void (*SetSeqRangeFnPtr)(void* data, TovinSeqSrcSetRangesArg* arg);
typedef int (*GetSeqBlkFnPtr)(void* data, TovinSeqSrcGetSeqArg* arg);
typedef void (*ReleaseSeqBlkFnPtr)(void* data, TovinSeqSrcGetSeqArg* arg);
typedef int (*AdvanceIteratorFnPtr)(void* data, TovinSeqSrcIterator* itr);
typedef void (*ResetChunkIteratorFnPtr)(void* data);

struct TovinSeqSrcNewInfo {
    TovinSeqSrcConstructor constructor;
    void*                  ctor_argument;
};

TovinSeqSrc* TovinSeqSrcNew(const TovinSeqSrcNewInfo* info);
TovinSeqSrc* TovinSeqSrcFree(TovinSeqSrc* seq_src);
TovinSeqSrc* TovinSeqSrcCopy(const TovinSeqSrc* seq_src);
char* TovinSeqSrcGetInitError(const TovinSeqSrc* seq_src);

void TovinSeqSrcSetNumberOfThreads(TovinSeqSrc* seq_src, int nthreads);
int TovinSeqSrcGetNumSeqs(const TovinSeqSrc* seq_src);
int TovinSeqSrcGetNumSeqsStats(const TovinSeqSrc* seq_src);
int TovinSeqSrcGetMaxSeqLen(const TovinSeqSrc* seq_src);
int TovinSeqSrcGetMinSeqLen(const TovinSeqSrc* seq_src);
int TovinSeqSrcGetAvgSeqLen(const TovinSeqSrc* seq_src);
int64_t TovinSeqSrcGetTotLen(const TovinSeqSrc* seq_src);
int64_t TovinSeqSrcGetTotLenStats(const TovinSeqSrc* seq_src);
const char* TovinSeqSrcGetName(const TovinSeqSrc* seq_src);
Boolean TovinSeqSrcGetIsProt(const TovinSeqSrc* seq_src);
Boolean TovinSeqSrcGetSupportsPartialFetching(const TovinSeqSrc* seq_src);
// A const source does not promise unchanged state here, since the callback behind the slot
// receives a non-const data pointer.
void TovinSeqSrcSetSeqRanges(const TovinSeqSrc* seq_src, TovinSeqSrcSetRangesArg* arg);
int TovinSeqSrcGetSequence(const TovinSeqSrc* seq_src, TovinSeqSrcGetSeqArg* arg);
int TovinSeqSrcGetSeqLen(const TovinSeqSrc* seq_src, void* oid);
void TovinSeqSrcReleaseSequence(const TovinSeqSrc* seq_src, TovinSeqSrcGetSeqArg* arg);
int TovinSeqSrcIteratorNext(const TovinSeqSrc* seq_src, TovinSeqSrcIterator* itr);
void TovinSeqSrcResetChunkIterator(TovinSeqSrc* seq_src);

TovinSeqSrcIterator* TovinSeqSrcIteratorNew(void);
TovinSeqSrcIterator* TovinSeqSrcIteratorNewEx(unsigned int chunk_sz);
TovinSeqSrcIterator* TovinSeqSrcIteratorFree(TovinSeqSrcIterator* itr);

// Call order is New, AddRange for the wanted intervals, Build, then TovinSeqSrcSetSeqRanges.
// AddRange returns a status, whereas Build returns nothing.
TovinSeqSrcSetRangesArg* TovinSeqSrcSetRangesArgNew(int num_ranges);
int16_t TovinSeqSrcSetRangesArgAddRange(TovinSeqSrcSetRangesArg* arg, int begin, int end);
void TovinSeqSrcSetRangesArgBuild(TovinSeqSrcSetRangesArg* arg);
TovinSeqSrcSetRangesArg* TovinSeqSrcSetRangesArgFree(TovinSeqSrcSetRangesArg* arg);

// Implementation side: one getter and one setter per slot.
#define TOVIN_SEQSRC_SLOT(type, name)                                   \
    type _TovinSeqSrcImpl_Get##name(const TovinSeqSrc* seq_src);        \
    void _TovinSeqSrcImpl_Set##name(TovinSeqSrc* seq_src, type value);
// The macro pastes Get or Set before the slot name, so names double up: slot GetNumSeqs yields
// _TovinSeqSrcImpl_GetGetNumSeqs and _TovinSeqSrcImpl_SetGetNumSeqs.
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

#endif
