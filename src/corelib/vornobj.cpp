/*
 * Implements the counted base object, its allocation operators and the proxies behind weak
 * references. An allocation operator notes the block in per-thread state, the constructor claims
 * that note and encodes in the counter's state bits whether and how the object may be deleted, and
 * the release of the last reference reads those bits to choose between plain heap and pool.
 * Allocation and construction must therefore happen on the same thread, and a failed construction
 * must withdraw its note. A weak reference goes through a proxy that the object clears on
 * destruction, with one mutex guarding the link back to the object.
 */
#include <corelib/vornobj.hpp>
#include <corelib/vornmempool.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstack.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <utility>
#include <vector>

namespace vorn {

//////////////////////////////////////////////////////////////////////////////
// Parameters

VORN_PARAM_DECL(bool, VORN, ABORT_ON_NULL);
VORN_PARAM_DEF_EX(bool, VORN, ABORT_ON_NULL, false, fParam_NoThread,
                  VORN_ABORT_ON_NULL);
typedef VORN_PARAM_TYPE(VORN, ABORT_ON_NULL) TAbortOnNull;

VORN_PARAM_DECL(bool, VORN, ABORT_ON_COBJECT_THROW);
VORN_PARAM_DEF_EX(bool, VORN, ABORT_ON_COBJECT_THROW, false, fParam_NoThread,
                  VORN_ABORT_ON_COBJECT_THROW);
typedef VORN_PARAM_TYPE(VORN, ABORT_ON_COBJECT_THROW) TAbortOnCObjectThrow;

// A setting that cannot be read must not replace the failure being reported
// by another exception: it counts as off.
template <class TParam>
static bool s_IsSet(void)
{
    try {
        return TParam::GetDefault();
    }
    catch (...) {
        return false;
    }
}


//////////////////////////////////////////////////////////////////////////////
// CObjectException

const char* CObjectException::GetErrCodeString(void) const
{
    // Codes not listed are named by the base class, so a new code needs its own case here to be
    // reported under its own name.
    switch ( GetErrCode() ) {
    case eRefDelete:   return "eRefDelete";
    case eDeleted:     return "eDeleted";
    case eCorrupted:   return "eCorrupted";
    case eRefOverflow: return "eRefOverflow";
    case eNoRef:       return "eNoRef";
    case eRefUnref:    return "eRefUnref";
    case eHeapState:   return "eHeapState";
    default:           return CCoreException::GetErrCodeString();
    }
}

void CObjectException::x_InitErrCode(CException::EErrCode err_code)
{
    CCoreException::x_InitErrCode(err_code);
    // The base part is set up before the setting is consulted; with the setting on, the process
    // stops here instead of unwinding to a handler.
    if ( s_IsSet<TAbortOnCObjectThrow>() ) {
        Abort();
    }
}


//////////////////////////////////////////////////////////////////////////////
// Allocation record
//
// operator new cannot reach the object it allocates, so it leaves the
// block for the constructor, which claims it.  The CObject part need not
// start the block (it may follow other bases), so a constructor claims
// the block it lies in.  While allocations nest on one thread (an argument
// of a new-expression allocating another object), the unclaimed ones wait
// in a per-thread pending list.

static const CObject::TCount kMarkerPlainHeap = 0x3470add10b10ULL;
static const CObject::TCount kMarkerInPool    = 0x5490add20ec0ULL;
// Not the origin of a block: stored in s_LastNewType, it says that the unclaimed records are in
// the pending list and that the other two s_LastNew variables no longer describe a single block.
static const CObject::TCount kMarkerPending   = 1;

// Null means that this thread has no unclaimed allocation, which lets InitCounter finish at once.
// In pending mode it serves as a non-null flag and its address is not compared with anything.
static thread_local void*          s_LastNewPtr  = 0;
static thread_local std::size_t     s_LastNewSize = 0;
static thread_local CObject::TCount s_LastNewType = 0;

namespace {
struct SNewRecord
{
    void*           m_Ptr;
    std::size_t     m_Size;
    CObject::TCount m_Marker;

    // Takes any address inside the block, as the CObject part may sit behind other bases. For a
    // 64-byte block at 0x1000, 0x1010 is held (16 < 64) and 0x1040 is not (64 is past the end).
    // The start is compared first because a negative difference would turn into a huge unsigned
    // one. An empty record has size 0 and holds nothing.
    bool Holds(const void* obj) const
    {
        const char* p = static_cast<const char*>(obj);
        const char* start = static_cast<const char*>(m_Ptr);
        return p >= start  &&  std::size_t(p - start) < m_Size;
    }
};
}

typedef std::vector<SNewRecord> TPendingList;

DEFINE_STATIC_FAST_MUTEX(s_PendingKeyMutex);
static std::atomic<pthread_key_t> s_PendingKey(0);

// Registered as the key's destructor, so pthreads calls it at thread exit for a thread whose list
// is non-null.
static void s_FreePendingList(void* list)
{
    delete static_cast<TPendingList*>(list);
}

// Returns the calling thread's list, creating the shared key and the list on first use. The list
// belongs to the thread and is reused after it empties. Failure of either step is reported as
// bad_alloc, since callers are in the middle of an allocation.
static TPendingList* s_GetPendingList(void)
{
    pthread_key_t key = s_PendingKey.load(std::memory_order_acquire);
    if ( !key ) {
        CFastMutexGuard guard(s_PendingKeyMutex);
        // Another thread may have created the key while this one waited for the mutex; without the
        // second look each would make its own key and lists would be lost from view.
        key = s_PendingKey.load(std::memory_order_relaxed);
        if ( !key ) {
            // Key 0 serves as "not created yet", so it is never used.
            do {
                // If the system hands out key 0, it is kept allocated, so the next call has to
                // return a different one and the loop ends.
                if (pthread_key_create(&key, s_FreePendingList) != 0) {
                    throw std::bad_alloc();
                }
            } while (key == 0);
            pthread_setspecific(key, 0);
            s_PendingKey.store(key, std::memory_order_release);
        }
    }
    TPendingList* list = static_cast<TPendingList*>(pthread_getspecific(key));
    if ( !list ) {
        list = new TPendingList;
        // Until the list is attached to the key nothing else owns it, so it has to be deleted here
        // on failure.
        if (pthread_setspecific(key, list) != 0) {
            delete list;
            throw std::bad_alloc();
        }
    }
    return list;
}

/// Find, remove and return the record of the block holding `ptr` (or
/// starting at it, with `exact`) in the pending list; marker 0 when it is
/// not there.
static SNewRecord s_PopPending(const void* ptr, bool exact)
{
    // Looks the list up without creating it: a thread that never nested allocations has none, and
    // a search must not allocate or throw for that.
    pthread_key_t key = s_PendingKey.load(std::memory_order_acquire);
    TPendingList* list =
        key ? static_cast<TPendingList*>(pthread_getspecific(key)) : 0;
    if ( !list ) {
        return SNewRecord{0, 0, 0};
    }
    TPendingList::iterator it = list->begin();
    while (it != list->end()
           &&  (exact ? it->m_Ptr != ptr : !it->Holds(ptr))) {
        ++it;
    }
    if (it == list->end()) {
        return SNewRecord{0, 0, 0};
    }
    SNewRecord found = *it;
    // Moving the last record into the gap avoids shifting the rest. Order does not matter, because
    // live blocks do not overlap and at most one record can match.
    std::swap(*it, list->back());
    list->pop_back();
    // Keeps s_LastNewPtr non-null exactly while records remain. When the list empties it becomes
    // null, and the next s_RecordNew returns to the single-record variables, overwriting the
    // leftover kMarkerPending.
    s_LastNewPtr = list->empty() ? 0 : list->front().m_Ptr;
    return found;
}

// A lone allocation stays in three thread-local variables, without touching the list. For new
// A(new B), A's block P1 is noted there first; B's block P2 then finds it unclaimed, so the list
// becomes [P1, P2]. B's constructor takes out P2, A's takes out P1, and the state is empty again.
static void s_RecordNew(void* ptr, std::size_t size, CObject::TCount marker)
{
    if ( !s_LastNewPtr ) {
        s_LastNewPtr  = ptr;
        s_LastNewSize = size;
        s_LastNewType = marker;
        return;
    }
    TPendingList* list = s_GetPendingList();
    if (s_LastNewType != kMarkerPending) {
        list->push_back(SNewRecord{s_LastNewPtr, s_LastNewSize, s_LastNewType});
        // Set after the push has succeeded: if push_back throws, the earlier record is still
        // intact in the variables.
        s_LastNewType = kMarkerPending;
    }
    list->push_back(SNewRecord{ptr, size, marker});
}

/// Forget an allocation whose constructor failed.  Returns its marker, or
/// 0 when the constructor had already claimed it.
static CObject::TCount s_ForgetNew(void* ptr)
{
    if ( !s_LastNewPtr ) {
        return 0;
    }
    if (s_LastNewType == kMarkerPending) {
        // A delete operator receives the start of the block, so the match is exact here, unlike
        // the constructor's search by containment.
        return s_PopPending(ptr, true).m_Marker;
    }
    if (ptr == s_LastNewPtr) {
        // Clearing the pointer is enough to drop the record; the type is left in place and
        // returned as the marker.
        s_LastNewPtr = 0;
        return s_LastNewType;
    }
    return 0;
}

// The pool object this thread destroyed last since its latest pool-form
// allocation.  When a constructor fails after the CObject part had claimed
// the allocation, this is how the pool form of operator delete tells pool
// memory from the plain heap it falls back to.
static thread_local void* s_LastPoolObjectDestroyed = 0;
// The pool object this thread claimed last and the block it lies in, for
// the destructor to name the block when the CObject part does not start it.
static thread_local const void* s_LastPoolClaimObject = 0;
static thread_local void*       s_LastPoolClaimBlock  = 0;


//////////////////////////////////////////////////////////////////////////////
// Allocation fill mode

static int  s_AllocFillMode   = CObject::eFillUnset;
// Tells whether the environment supplied a recognised mode. SetAllocFillMode with an unknown name
// then leaves that mode alone.
static bool s_AllocFillFromEnv = false;

// Case is ignored. An unknown name gives eFillUnset, which the callers treat as "not recognised"
// and not as a mode to apply.
static CObject::EAllocFillMode s_ParseFillMode(const std::string& value)
{
    if (NStr::CompareNocase(value, "NONE") == 0) {
        return CObject::eFillNone;
    }
    if (NStr::CompareNocase(value, "ZERO") == 0) {
        return CObject::eFillZero;
    }
    if (NStr::CompareNocase(value, "PATTERN") == 0) {
        return CObject::eFillPattern;
    }
    return CObject::eFillUnset;
}

// A missing, empty or unknown value leaves zero filling in force. The result is stored, so the
// environment is not read again unless the mode is set back to eFillUnset.
static int s_DecideFillModeFromEnv(void)
{
    const char* value = getenv("VORN_MEMORY_FILL");
    int mode = CObject::eFillZero;
    if (value  &&  *value) {
        int parsed = s_ParseFillMode(value);
        s_AllocFillFromEnv = (parsed != CObject::eFillUnset);
        if (parsed != CObject::eFillUnset) {
            mode = parsed;
        }
    }
    s_AllocFillMode = mode;
    return mode;
}

static void s_FillNewMemory(void* ptr, std::size_t size)
{
    int mode = s_AllocFillMode;
    if (mode == CObject::eFillUnset) {
        mode = s_DecideFillModeFromEnv();
    }
    // With eFillNone neither branch applies and the memory keeps whatever it held.
    if (mode == CObject::eFillZero) {
        memset(ptr, 0, size);
    } else if (mode == CObject::eFillPattern) {
        memset(ptr, 0xAA, size);
    }
}

// Gives eFillUnset as long as no fill has read the environment and no setter has chosen a mode;
// asking does not trigger that decision.
CObject::EAllocFillMode CObject::GetAllocFillMode(void)
{
    return EAllocFillMode(s_AllocFillMode);
}

void CObject::SetAllocFillMode(EAllocFillMode mode)
{
    s_AllocFillMode = mode;
}

void CObject::SetAllocFillMode(const std::string& value)
{
    EAllocFillMode mode = s_ParseFillMode(value);
    if (mode != eFillUnset) {
        // A recognised name overrides the environment. An unknown one switches filling off unless
        // the environment had set a mode, whereas an unknown name in the environment itself means
        // zero filling.
        s_AllocFillMode = mode;
    } else if ( !s_AllocFillFromEnv ) {
        s_AllocFillMode = eFillNone;
    }
}


//////////////////////////////////////////////////////////////////////////////
// Allocation operators

// Alignment 0 stands for the heap's own (the forms without align_val_t).
static void* s_HeapAlloc(std::size_t size, std::size_t align)
{
    // Memory obtained with an explicit alignment must be released by the delete form with the same
    // alignment, which is why the value is carried through to s_HeapFree.
    return align ? ::operator new(size, std::align_val_t(align))
                 : ::operator new(size);
}

static void s_HeapFree(void* ptr, std::size_t align)
{
    if (align) {
        ::operator delete(ptr, std::align_val_t(align));
    } else {
        ::operator delete(ptr);
    }
}

static void* s_NewInHeap(std::size_t size, std::size_t align)
{
    // A request for 8 bytes gets a 24-byte block, but the record keeps the 8 asked for, so an
    // address past the requested part is not taken as lying in the object.
    void* ptr = s_HeapAlloc(std::max<std::size_t>(size, 24), align);
    try {
        s_RecordNew(ptr, size, kMarkerPlainHeap);
    }
    catch (...) {
        // No object exists yet and the caller will not see the pointer, so the block has to be
        // freed here before the exception goes on.
        s_HeapFree(ptr, align);
        throw;
    }
    return ptr;
}

// Kept out of line: inlined next to CObject::operator new the compiler
// sees a mismatch where both ends use the global allocator.
__attribute__((noinline))
static void s_DeleteFromHeap(void* ptr, std::size_t align)
{
    // After a normal destruction there is usually no record to find. If the constructor failed
    // before the CObject part claimed the block, the record must go, or a later object built at
    // the same address would claim it and be marked as deletable.
    s_ForgetNew(ptr);
    s_HeapFree(ptr, align);
}

static void* s_NewInPool(std::size_t size, std::size_t align,
                         CObjectMemoryPool* pool)
{
    // Forgets the earlier destroyed object, since its address may be handed out again and would
    // make a failed heap-fallback construction look like pool memory.
    s_LastPoolObjectDestroyed = 0;
    if (pool) {
        // An alignment of 0, from the forms without align_val_t, becomes that of max_align_t; a
        // stricter request is passed on unchanged.
        std::size_t pool_align = std::max(align, std::size_t(alignof(std::max_align_t)));
        // A null result means that the pool declined the request, and the object goes to the plain
        // heap with the plain-heap marker. Later deletion follows the marker, not the form of new
        // that was used.
        if (void* ptr = pool->Allocate(size, pool_align)) {
            try {
                s_RecordNew(ptr, size, kMarkerInPool);
            }
            catch (...) {
                pool->Deallocate(ptr);
                throw;
            }
            return ptr;
        }
    }
    return s_NewInHeap(size, align);
}

// Reached when a constructor fails.  The memory may come from the plain
// heap (the pool declined, or there was no pool), which must not be handed
// to the pool.
static void s_DeleteFromPool(void* ptr, std::size_t align, CObjectMemoryPool* pool)
{
    CObject::TCount marker = s_ForgetNew(ptr);
    // A non-zero marker means the constructor failed before the claim, and the record names the
    // origin. Zero means the CObject part was already built and destroyed; its destructor left the
    // block's address in s_LastPoolObjectDestroyed if it came from a pool.
    bool in_pool = marker != 0
        ? marker == kMarkerInPool
        : ptr == s_LastPoolObjectDestroyed;
    s_LastPoolObjectDestroyed = 0;
    if ( !in_pool ) {
        s_HeapFree(ptr, align);
    } else if (pool) {
        pool->Deallocate(ptr);
    }
}

void* CObject::operator new(std::size_t size)
{
    return s_NewInHeap(size, 0);
}

void* CObject::operator new(std::size_t size, std::align_val_t align)
{
    return s_NewInHeap(size, std::size_t(align));
}

// Array blocks are not recorded, so the elements' constructors find nothing to claim and do not
// become deletable by references: they are released together by delete[].
void* CObject::operator new[](std::size_t size)
{
    void* ptr = ::operator new[](size);
    s_FillNewMemory(ptr, size);
    return ptr;
}

void* CObject::operator new[](std::size_t size, std::align_val_t align)
{
    void* ptr = ::operator new[](size, align);
    s_FillNewMemory(ptr, size);
    return ptr;
}

void CObject::operator delete(void* ptr)
{
    s_DeleteFromHeap(ptr, 0);
}

void CObject::operator delete(void* ptr, std::align_val_t align)
{
    s_DeleteFromHeap(ptr, std::size_t(align));
}

void CObject::operator delete[](void* ptr)
{
    ::operator delete[](ptr);
}

void CObject::operator delete[](void* ptr, std::align_val_t align)
{
    ::operator delete[](ptr, align);
}

void* CObject::operator new(std::size_t size, void* place)
{
    // The fill runs before the constructor, so it wipes whatever was at place. No record is made,
    // and the new object is thus treated as owned by whoever provided the memory.
    s_FillNewMemory(place, size);
    return place;
}

// Called by the language when a constructor fails after placement new; the memory belongs to the
// caller, so there is nothing to free.
void CObject::operator delete(void* /*ptr*/, void* /*place*/)
{
}

void* CObject::operator new(std::size_t size, CObjectMemoryPool* pool)
{
    return s_NewInPool(size, 0, pool);
}

void* CObject::operator new(std::size_t size, std::align_val_t align,
                            CObjectMemoryPool* pool)
{
    return s_NewInPool(size, std::size_t(align), pool);
}

void CObject::operator delete(void* ptr, CObjectMemoryPool* pool)
{
    s_DeleteFromPool(ptr, 0, pool);
}

void CObject::operator delete(void* ptr, std::align_val_t align,
                              CObjectMemoryPool* pool)
{
    s_DeleteFromPool(ptr, std::size_t(align), pool);
}


//////////////////////////////////////////////////////////////////////////////
// Construction and destruction

static inline bool s_IsDeletedValue(CObject::TCount count)
{
    return count == CObject::kCounterDeleted  ||
        count == CObject::kCounterDeletedInPool;
}

CObject::CObject(void)
    : CDebugDumpable()
{
    InitCounter();
}

// The counter describes one particular object and its memory, so nothing is copied from the
// source: the copy starts with no references and finds its own origin.
CObject::CObject(const CObject& /*src*/)
    : CDebugDumpable()
{
    InitCounter();
}

// Sets the starting counter: no references, plus state bits that depend on the record claimed. A
// claimed record is removed, so that a second CObject in the same block, such as a member, is not
// marked as deletable too.
void CObject::InitCounter(void)
{
    void* last_ptr = s_LastNewPtr;
    if ( !last_ptr ) {
        // Relaxed order suffices, as no other thread can know of an object still being
        // constructed.
        m_Counter.store(kCounterValid, std::memory_order_relaxed);
        return;
    }
    SNewRecord record{last_ptr, s_LastNewSize, s_LastNewType};
    void* self = static_cast<void*>(this);
    if (s_LastNewType == kMarkerPending) {
        // Returns marker 0 if no pending block holds this object, for example a local created
        // while an outer allocation waits. It then falls through to the bare kCounterValid.
        record = s_PopPending(self, false);
    } else if (record.Holds(self)) {
        s_LastNewPtr = 0;
    } else {
        // Not in the block operator new was asked for (a local, a static,
        // or an object placed elsewhere): not deletable.
        m_Counter.store(kCounterValid, std::memory_order_relaxed);
        return;
    }

    TCount marker = record.m_Marker;
    TCount counter = kCounterValid;
    if (marker == kMarkerPlainHeap) {
        counter = kCounterValid | kCounterInPlainHeap | kCounterCanBeDeleted;
    } else if (marker == kMarkerInPool) {
        counter = kCounterValid | kCounterCanBeDeleted;
        // ~CObject sees just its own address, which may differ from the start of the block; this
        // pair lets it report the start to s_DeleteFromPool after a failed construction.
        s_LastPoolClaimObject = this;
        s_LastPoolClaimBlock  = record.m_Ptr;
    } else if (marker != 0) {
        ERR_POST_XX(109, 1, Critical
                    << "CObject::InitCounter: Bad s_LastNewType="
                    << marker << " at " << CStackTrace());
    }
    m_Counter.store(counter, std::memory_order_relaxed);
}

CObject::~CObject(void)
{
    TCount count = m_Counter.load();
    // With the state bits masked off, an unreferenced valid object leaves exactly kCounterValid.
    // Anything else is reported and not thrown, and destruction goes on.
    if ((count & ~kCounterStateMask) != kCounterValid) {
        if (count & kCounterValid) {
            ERR_POST_XX(109, 1, Critical
                        << "CObject::~CObject: Referenced CObject may not be deleted"
                        << CStackTrace());
        } else if ( s_IsDeletedValue(count) ) {
            ERR_POST_XX(109, 2, Critical
                        << "CObject::~CObject: CObject is already deleted"
                        << CStackTrace());
        } else {
            ERR_POST_XX(109, 3, Critical
                        << "CObject::~CObject: CObject is corrupted"
                        << CStackTrace());
        }
    }
    // Stale pointers find "already deleted" for as long as the memory is
    // not reused.
    if ((count & kCounterStateMask) == kCounterCanBeDeleted) {
        // The two deleted values differ so that the origin from a pool stays visible;
        // s_IsDeletedValue accepts both.
        m_Counter.store(kCounterDeletedInPool);
        s_LastPoolObjectDestroyed =
            this == s_LastPoolClaimObject ? s_LastPoolClaimBlock : this;
    } else {
        m_Counter.store(kCounterDeleted);
    }
}


//////////////////////////////////////////////////////////////////////////////
// Reference counting, out of line

void CObject::CheckReferenceOverflow(TCount count) const
{
    if (count & kCounterValid) {
        VORN_THROW(CObjectException, eRefOverflow,
                   "CObject::CheckReferenceOverflow: "
                   "CObject's reference counter overflow");
    } else if ( s_IsDeletedValue(count) ) {
        VORN_THROW(CObjectException, eDeleted,
                   "CObject::CheckReferenceOverflow: "
                   "CObject is already deleted");
    } else {
        VORN_THROW(CObjectException, eCorrupted,
                   "CObject::CheckReferenceOverflow: "
                   "CObject is corrupted");
    }
}

// Expects the counter value with the last reference already taken off. Deletion needs both the
// deletable bit and a reference count of zero in that value.
void CObject::RemoveLastReference(TCount count) const
{
    if ((count & kCounterCanBeDeleted)  &&
        (count & ~kCounterStateMask) == kCounterValid) {
        const_cast<CObject*>(this)->DeleteThis();
        return;
    }
    if ( !(count & kCounterCanBeDeleted)  &&  (count & kCounterValid) ) {
        // Not deleted by references: its owner destroys it.
        return;
    }
    // Puts the reference back before judging, since a deleted object's counter matches its special
    // value only without the decrement. The failure is reported and not thrown.
    TCount restored = m_Counter.fetch_add(kCounterStep) + kCounterStep;
    if (restored & kCounterValid) {
        ERR_POST_XX(109, 4, Critical
                    << "CObject::RemoveLastReference: CObject was referenced again"
                    << CStackTrace());
    } else if ( s_IsDeletedValue(restored) ) {
        ERR_POST_XX(109, 5, Critical
                    << "CObject::RemoveLastReference: CObject is already deleted"
                    << CStackTrace());
    } else {
        ERR_POST_XX(109, 6, Critical
                    << "CObject::RemoveLastReference: CObject is corrupted"
                    << CStackTrace());
    }
}

// The count is the value after the failed decrement. Adding the step restores the stored counter,
// and the same addition on count lets it be compared with the deleted values.
void CObject::x_ThrowReleaseFailed(TCount count) const
{
    m_Counter.fetch_add(kCounterStep);
    if ( s_IsDeletedValue(count + kCounterStep) ) {
        VORN_THROW(CObjectException, eCorrupted,
                   "CObject::ReleaseReference: CObject is already deleted");
    }
    VORN_THROW(CObjectException, eCorrupted,
               "CObject::ReleaseReference: CObject is corrupted");
}

// Changes nothing: it checks that the object is outside the control of references and throws if it
// was claimed from the heap or a pool. DoDeleteThisObject is the opposite check.
void CObject::DoNotDeleteThisObject(void)
{
    TCount count = m_Counter.load();
    if (count & kCounterValid) {
        if (count & kCounterCanBeDeleted) {
            VORN_THROW(CObjectException, eHeapState,
                       "CObject::DoNotDeleteThisObject: "
                       "CObject is allocated in heap");
        }
        return;
    }
    if ( s_IsDeletedValue(count) ) {
        VORN_THROW(CObjectException, eCorrupted,
                   "CObject::DoNotDeleteThisObject: "
                   "CObject is already deleted");
    }
    VORN_THROW(CObjectException, eCorrupted,
               "CObject::DoNotDeleteThisObject: CObject is corrupted");
}

void CObject::DoDeleteThisObject(void)
{
    TCount count = m_Counter.load();
    if (count & kCounterValid) {
        if ( !(count & kCounterCanBeDeleted) ) {
            VORN_THROW(CObjectException, eHeapState,
                       "CObject::DoDeleteThisObject: "
                       "CObject is not allocated in heap");
        }
        return;
    }
    if ( s_IsDeletedValue(count) ) {
        VORN_THROW(CObjectException, eCorrupted,
                   "CObject::DoDeleteThisObject: CObject is already deleted");
    }
    VORN_THROW(CObjectException, eCorrupted,
               "CObject::DoDeleteThisObject: CObject is corrupted");
}

void CObject::DeleteThis(void)
{
    TCount count = m_Counter.load();
    const TCount kPlainHeap =
        kCounterValid | kCounterInPlainHeap | kCounterCanBeDeleted;
    // All three bits have to be set for a plain delete. A pool object lacks kCounterInPlainHeap
    // and has to go back through the pool, because the global heap does not own its memory.
    if ((count & kPlainHeap) == kPlainHeap) {
        delete this;
    } else {
        CObjectMemoryPool::Delete(this);
    }
}

void CObject::DebugDump(CDebugDumpContext ddc, unsigned int /*depth*/) const
{
    ddc.SetFrame("CObject");
    ddc.Log("address", static_cast<const CDebugDumpable*>(this), 0);
}


//////////////////////////////////////////////////////////////////////////////
// Null pointers and incompatible types

static std::string s_TypeName(const std::type_info& type)
{
    const char* name = type.name();
    // Some C++ ABIs put '*' before names that must be compared by address; it is not part of the
    // type's name.
    if (*name == '*') {
        ++name;
    }
    return name;
}

void CObject::ThrowNullPointerException(void)
{
    if ( s_IsSet<TAbortOnNull>() ) {
        Abort();
    }
    CCoreException ex(DIAG_COMPILE_INFO, 0, CCoreException::eNullPtr,
                      "Attempt to access NULL pointer.", eDiag_Error);
    ex.SetSeverity(eDiag_Critical);
    throw ex;
}

void CObject::ThrowNullPointerException(const std::type_info& type)
{
    if ( s_IsSet<TAbortOnNull>() ) {
        Abort();
    }
    CCoreException ex(DIAG_COMPILE_INFO, 0, CCoreException::eNullPtr,
                      "Attempt to access NULL pointer: " + s_TypeName(type),
                      eDiag_Error);
    ex.SetSeverity(eDiag_Critical);
    throw ex;
}

void CObjectCounterLocker::ReportIncompatibleType(const std::type_info& type)
{
    VORN_THROW(CCoreException, eInvalidArg,
               "Type " + s_TypeName(type) + " must be derived from CObject");
}



//////////////////////////////////////////////////////////////////////////////
// Weak references

// One mutex for all proxies: it is held for a few instructions only.
DEFINE_STATIC_FAST_MUTEX(s_WeakProxyMutex);

// The CObject address stays null for now: the proxy is made inside CWeakObject's constructor, when
// the full type is not yet in place and dynamic_cast could not find it. GetPtrProxy fills it in
// later.
CPtrToObjectProxy::CPtrToObjectProxy(CWeakObject* ptr)
    : m_Ptr(0), m_WeakPtr(ptr)
{
}

CPtrToObjectProxy::~CPtrToObjectProxy(void)
{
}

// Both pointers are reset under the mutex, so a thread in GetLockedObject either finishes with the
// object before this or finds null afterwards.
void CPtrToObjectProxy::Clear(void)
{
    CFastMutexGuard guard(s_WeakProxyMutex);
    m_WeakPtr.store(0, std::memory_order_relaxed);
    m_Ptr = 0;
}

// Turns a weak reference into a counted one. On success the caller receives an added reference and
// must release it; null means that the object is gone or going.
CObject* CPtrToObjectProxy::GetLockedObject(void)
{
    // A quick exit without the mutex for dead objects. A non-null answer proves nothing yet, so it
    // is tested again under the lock.
    if ( !m_WeakPtr.load(std::memory_order_relaxed) ) {
        return 0;
    }
    CFastMutexGuard guard(s_WeakProxyMutex);
    CObject* object = m_Ptr;
    if ( !m_WeakPtr.load(std::memory_order_relaxed)  ||  !object ) {
        return 0;
    }
    // The destructor's Clear waits for this mutex, so the object is still
    // there; but its last reference may already be gone.
    TCount count = object->m_Counter.fetch_add(kCounterStep) + kCounterStep;
    // If the sum is kCounterValid plus one step, the count was zero before and the object is on
    // its way out, so it must not be revived. A missing valid bit means that it is already deleted
    // or corrupted. In both cases the step is taken back.
    if ((count & ~kCounterStateMask) == (kCounterValid | kCounterStep)  ||
        (count & kCounterValid) == 0) {
        object->m_Counter.fetch_sub(kCounterStep);
        return 0;
    }
    return object;
}

void CPtrToObjectProxy::ReportIncompatibleType(const std::type_info& type)
{
    VORN_THROW(CCoreException, eInvalidArg,
               "Type " + s_TypeName(type) + " must be derived from CWeakObject");
}


CWeakObject::CWeakObject(void)
    : m_SelfPtrProxy(new CPtrToObjectProxy(this))
{
}

// A copy is a separate object with its own lifetime, so it gets its own proxy; weak references to
// the source do not follow it.
CWeakObject::CWeakObject(const CWeakObject& /*src*/)
    : m_SelfPtrProxy(new CPtrToObjectProxy(this))
{
}

CWeakObject::~CWeakObject(void)
{
    // The proxy is never null here (the constructor throws instead), and a
    // destructor must not throw: a failure to lock is reported.
    if (CPtrToObjectProxy* proxy = m_SelfPtrProxy.GetPointerOrNull()) {
        try {
            proxy->Clear();
        }
        catch (std::exception& ex) {
            CGuard_Base::ReportException(ex);
        }
    }
}

// Returns the proxy for a new weak reference, finding the CObject part on the first call and
// keeping it in the proxy for later ones.
CPtrToObjectProxy* CWeakObject::GetPtrProxy(void) const
{
    CPtrToObjectProxy* proxy = m_SelfPtrProxy.GetPointerOrNull();
    if ( !proxy ) {
        CObject::ThrowNullPointerException();
    }
    CObject* object;
    {
        // The lock covers just the read of m_Ptr, so that the cast and a possible exception below
        // happen outside the shared mutex.
        CFastMutexGuard guard(s_WeakProxyMutex);
        object = proxy->m_Ptr;
    }
    if ( !object ) {
        object = dynamic_cast<CObject*>(const_cast<CWeakObject*>(this));
        if ( !object ) {
            CObjectCounterLocker::ReportIncompatibleType(typeid(*this));
        }
        CFastMutexGuard guard(s_WeakProxyMutex);
        // A proxy that has been cleared must stay cleared; storing the address there would leave
        // it pointing at an object that no longer vouches for it.
        if (proxy->m_WeakPtr.load(std::memory_order_relaxed)) {
            proxy->m_Ptr = object;
        }
    }
    // At least one counted reference must exist, because GetLockedObject treats a count of zero as
    // an object being destroyed and would return null.
    if ( !object->Referenced() ) {
        VORN_THROW(CObjectException, eNoRef,
                   "Weak referenced object must be managed by CRef");
    }
    return proxy;
}

void CWeakObject::CleanWeakRefs(void) const
{
    // Holders of the old proxy see null from here on, while the object lives on. The new proxy
    // starts without a CObject address, and the next GetPtrProxy finds it again.
    m_SelfPtrProxy->Clear();
    m_SelfPtrProxy.Reset(new CPtrToObjectProxy(const_cast<CWeakObject*>(this)));
}


CObjectEx::~CObjectEx(void)
{
}

} // namespace vorn
