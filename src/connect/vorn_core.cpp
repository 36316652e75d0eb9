// Lock, log and registry handles and the core objects.

#include <connect/vorn_core.hpp>

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {

// Keeps reference-counted handles for a lock, a log and a registry, and the global slots through
// which the connection core uses them. Each LOG and REG holds its own reference to an MT_LOCK and
// takes that lock around count changes, resets and handler calls. A handle is destroyed in two
// steps: a reset runs its cleanup while the lock still exists, then the lock reference and the
// memory go. The registry calls that go through the slots take the core lock first and the
// registry's own lock inside it.
static const uint32_t kMtLockMagic = 0x7A96283F;
static const uint32_t kLogMagic    = 0x3FB97156;
static const uint32_t kRegMagic    = 0xA921BC08;

// ---------------------------------------------------------------------------
// MT_LOCK
// ---------------------------------------------------------------------------

static pthread_mutex_t s_CoreMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

// Returns 1 on success and 0 on failure or for an unknown operation. Reading and writing both take
// the same exclusive mutex, so readers do not run side by side. The mutex is recursive: a thread
// that already holds it may lock again, but must release as many times as it locked.
static int s_DefaultHandler(void* /*data*/, EMT_Lock how)
{
    switch (how) {
    case eMT_WriteLock:
    case eMT_ReadLock:
        return pthread_mutex_lock(&s_CoreMutex) == 0;
    case eMT_Release:
        return pthread_mutex_unlock(&s_CoreMutex) == 0;
    case eMT_TryWriteLock:
    case eMT_TryReadLock:
        return pthread_mutex_trylock(&s_CoreMutex) == 0;
    }
    return 0;
}

// This lock is static storage and must not reach free(). MT_LOCK_AddRef and MT_LOCK_Delete both
// return it untouched, so its count stays at 1 however often it is shared.
MT_LOCK_tag g_CORE_MT_Lock_default = {
    1, nullptr, s_DefaultHandler, nullptr, kMtLockMagic
};

// The new lock starts with one reference, which belongs to the caller. If the allocation fails the
// cleanup is not run, so the data still belongs to the caller.
MT_LOCK MT_LOCK_Create(void* data, FMtLockHandler handler, FMtLockCleanup cleanup)
{
    MT_LOCK lk = static_cast<MT_LOCK>(std::malloc(sizeof(*lk)));
    if (!lk)
        return nullptr;
    lk->count   = 1;
    lk->data    = data;
    lk->handler = handler;
    lk->cleanup = cleanup;
    lk->magic   = kMtLockMagic;
    return lk;
}

// The count is guarded by the very lock it counts, so the caller must already hold a valid
// reference. Null passes through, which lets LOG_Create and REG_Create accept a null lock.
MT_LOCK MT_LOCK_AddRef(MT_LOCK lk)
{
    if (!lk || lk == &g_CORE_MT_Lock_default)
        return lk;
    MT_LOCK_DoInternal(lk, eMT_WriteLock);
    lk->count++;
    MT_LOCK_DoInternal(lk, eMT_Release);
    return lk;
}

// Returns the lock while other references remain and null once it is gone. With a count of 2, left
// becomes 1 and the lock is returned; with a count of 1, left becomes 0 and it is cleaned up and
// freed.
MT_LOCK MT_LOCK_Delete(MT_LOCK lk)
{
    if (!lk || lk == &g_CORE_MT_Lock_default)
        return lk;
    if (lk->handler)
        lk->handler(lk->data, eMT_WriteLock);
    // The new count is copied while locked, because after the release another thread may change it
    // or free the lock.
    uint32_t left = --lk->count;
    if (lk->handler)
        lk->handler(lk->data, eMT_Release);
    if (left)
        return lk;
    // The cleanup must come after the release, since it may destroy the object that the handler
    // locks.
    if (lk->cleanup)
        lk->cleanup(lk->data);
    std::free(lk);
    return nullptr;
}

// Gives -1 when there is no handler, so that "nothing was locked" can be told from a failed
// operation, which the handlers here report as 0.
int MT_LOCK_DoInternal(MT_LOCK lk, EMT_Lock how)
{
    return lk->handler ? lk->handler(lk->data, how) : -1;
}

// ---------------------------------------------------------------------------
// Counting shared by LOG and REG: both keep their count under their own lock.
// ---------------------------------------------------------------------------

template <class THandle>
static THandle* s_AddRef(THandle* h)
{
    // The handle must not be null: its lock is read before anything else.
    MT_LOCK_Do(h->lock, eMT_WriteLock);
    h->count++;
    MT_LOCK_Do(h->lock, eMT_Release);
    return h;
}

/// Drops one reference unless it is the last; true when the caller must
/// destroy the handle.
template <class THandle>
static bool s_IsLastRef(THandle* h)
{
    MT_LOCK_Do(h->lock, eMT_WriteLock);
    // The last reference is left in the count, so the handle stays whole while the caller resets
    // it. A count of 2 drops to 1 and gives false; a count of 1 stays 1 and gives true, and s_Free
    // then takes it to 0.
    bool last = h->count <= 1;
    if (!last)
        h->count--;
    MT_LOCK_Do(h->lock, eMT_Release);
    return last;
}

// Call this only after s_IsLastRef returned true and the handle was reset. The magic is moved off
// its proper value before the memory goes, and the lock is given up last because the reset still
// needed it.
template <class THandle>
static void s_Free(THandle* h)
{
    h->count--;
    h->magic++;
    MT_LOCK_Delete(h->lock);
    std::free(h);
}

// ---------------------------------------------------------------------------
// LOG
// ---------------------------------------------------------------------------

const char* LOG_LevelStr(ELOG_Severity level)
{
    // The level is used as an index, so the order must follow the values of ELOG_Severity.
    static const char* const kStr[] = {
        "TRACE", "NOTE", "WARNING", "ERROR", "CRITICAL", "FATAL"
    };
    // The cast turns a negative level into a huge number, so one comparison rejects both ends of
    // the range. Level 6 is already past the table and gives null.
    unsigned int n = static_cast<unsigned int>(level);
    return n < sizeof(kStr) / sizeof(kStr[0]) ? kStr[n] : nullptr;
}

LOG LOG_Create(void* data, FLogHandler handler, FLogCleanup cleanup, MT_LOCK lock)
{
    LOG lg = static_cast<LOG>(std::malloc(sizeof(*lg)));
    if (!lg)
        return nullptr;
    lg->count   = 1;
    lg->data    = data;
    lg->handler = handler;
    lg->cleanup = cleanup;
    // The log takes its own reference, so the caller keeps the one it passed and must still
    // release it.
    lg->lock    = MT_LOCK_AddRef(lock);
    lg->magic   = kLogMagic;
    return lg;
}

// Count and lock are kept, so all holders of the handle see the new handler. The old cleanup runs
// under the write lock, before its data pointer is overwritten.
LOG LOG_Reset(LOG lg, void* data, FLogHandler handler, FLogCleanup cleanup)
{
    MT_LOCK_Do(lg->lock, eMT_WriteLock);
    if (lg->cleanup)
        lg->cleanup(lg->data);
    lg->data    = data;
    lg->handler = handler;
    lg->cleanup = cleanup;
    MT_LOCK_Do(lg->lock, eMT_Release);
    return lg;
}

LOG LOG_AddRef(LOG lg)
{
    return s_AddRef(lg);
}

// A non-null result means that others still hold the log, not that the call failed.
LOG LOG_Delete(LOG lg)
{
    if (!lg)
        return nullptr;
    if (!s_IsLastRef(lg))
        return lg;
    // Passing nulls runs the old cleanup and leaves none behind. It must precede s_Free, which
    // gives up the lock used here.
    LOG_Reset(lg, nullptr, nullptr, nullptr);
    s_Free(lg);
    return nullptr;
}

void LOG_WriteInternal(LOG lg, const SLOG_Message* mess)
{
    if (lg) {
        // A read lock is enough because the handle is not changed. With a true read-write lock
        // several threads may be in the handler at once, while LOG_Reset is kept out.
        MT_LOCK_Do(lg->lock, eMT_ReadLock);
        if (lg->handler)
            lg->handler(lg->data, mess);
        MT_LOCK_Do(lg->lock, eMT_Release);
        if (mess->dynamic && mess->message)
            std::free(const_cast<char*>(mess->message));
    }
    if (mess->level == eSev_Fatal) {
        // _exit() skips the atexit handlers and does not flush stdio buffers, so they are flushed
        // by hand first. This happens even when there is no log.
        std::fflush(nullptr);
        _exit(255);
    }
}

void LOG_Write(LOG lg, int code, int subcode, ELOG_Severity level,
               const char* module, const char* func, const char* file, int line,
               const char* message, const void* raw_data, size_t raw_size)
{
    SLOG_Message mess;
    mess.dynamic     = 0;
    mess.message     = message;
    mess.level       = level;
    mess.module      = module;
    mess.func        = func;
    mess.file        = file;
    mess.line        = line;
    mess.raw_data    = raw_data;
    mess.raw_size    = raw_size;
    mess.err_code    = code;
    mess.err_subcode = subcode;
    LOG_WriteInternal(lg, &mess);
}

// ---------------------------------------------------------------------------
// REG
// ---------------------------------------------------------------------------

REG REG_Create(void* data, FRegGetter getter, FRegSetter setter,
               FRegCleanup cleanup, MT_LOCK lock)
{
    REG rg = static_cast<REG>(std::malloc(sizeof(*rg)));
    if (!rg)
        return nullptr;
    rg->count   = 1;
    rg->data    = data;
    rg->getter  = getter;
    rg->setter  = setter;
    rg->cleanup = cleanup;
    rg->lock    = MT_LOCK_AddRef(lock);
    rg->magic   = kRegMagic;
    return rg;
}

// With do_cleanup set to zero the old cleanup is dropped without being called, and the old data is
// then the caller's to release.
void REG_Reset(REG rg, void* data, FRegGetter getter, FRegSetter setter,
               FRegCleanup cleanup, int do_cleanup)
{
    MT_LOCK_Do(rg->lock, eMT_WriteLock);
    if (do_cleanup && rg->cleanup)
        rg->cleanup(rg->data);
    rg->data    = data;
    rg->getter  = getter;
    rg->setter  = setter;
    rg->cleanup = cleanup;
    MT_LOCK_Do(rg->lock, eMT_Release);
}

REG REG_AddRef(REG rg)
{
    return s_AddRef(rg);
}

REG REG_Delete(REG rg)
{
    if (!rg)
        return nullptr;
    if (!s_IsLastRef(rg))
        return rg;
    REG_Reset(rg, nullptr, nullptr, nullptr, nullptr, 1);
    s_Free(rg);
    return nullptr;
}

char* REG_Get(REG rg, const char* section, const char* name,
              char* value, size_t value_size, const char* def_value)
{
    // Without a buffer there is nowhere to put even the default, so this is the one case that
    // returns null.
    if (!value || !value_size)
        return nullptr;
    size_t n = def_value ? std::strlen(def_value) : 0;
    // Cuts the default to fit with its terminator. For "abcdef" and a buffer of 4 bytes, n goes
    // from 6 to 3 and the buffer holds "abc".
    if (n >= value_size)
        n = value_size - 1;
    if (n)
        std::memcpy(value, def_value, n);
    value[n] = '\0';
    if (!rg)
        return value;
    MT_LOCK_Do(rg->lock, eMT_ReadLock);
    // The default is already in the buffer, so a getter that finds nothing must leave the buffer
    // alone.
    if (rg->getter)
        rg->getter(rg->data, section, name, value, value_size);
    MT_LOCK_Do(rg->lock, eMT_Release);
    return value;
}

// Zero stands for a missing registry and a missing setter as well as for a setter that failed.
int REG_Set(REG rg, const char* section, const char* name,
            const char* value, EREG_Storage storage)
{
    if (!rg)
        return 0;
    int result = 0;
    MT_LOCK_Do(rg->lock, eMT_ReadLock);
    if (rg->setter)
        result = rg->setter(rg->data, section, name, value, storage);
    MT_LOCK_Do(rg->lock, eMT_Release);
    return result;
}

// ---------------------------------------------------------------------------
// Core objects
// ---------------------------------------------------------------------------

MT_LOCK              g_CORE_MT_Lock          = &g_CORE_MT_Lock_default;
LOG                  g_CORE_Log              = nullptr;
REG                  g_CORE_Registry         = nullptr;
// Each CORE_Set* call turns on its bit. The initialisation code clears the bits of its own calls,
// so what remains marks handles set by others.
unsigned int         g_CORE_Set              = 0;
FCORE_GetAppName     g_CORE_GetAppName       = nullptr;
FCORE_GetRequestID   g_CORE_GetRequestID     = nullptr;
FCORE_GetRequestDtab g_CORE_GetRequestDtab   = nullptr;
uint32_t             g_VORN_ConnectRandomSeed = 0;

// The process ID is mixed into the seed so that processes started within the same second do not
// share it.
uint32_t g_VORN_ConnectSrandAddend(void)
{
    return static_cast<uint32_t>(getpid());
}

// Takes over the caller's reference. The swap itself runs under no lock, so it belongs where no
// other thread is using the core.
void CORE_SetLOCK(MT_LOCK lk)
{
    MT_LOCK old = g_CORE_MT_Lock;
    g_CORE_MT_Lock = lk;
    g_CORE_Set |= eCORE_SetLOCK;
    if (old && old != lk)
        MT_LOCK_Delete(old);
}

MT_LOCK CORE_GetLOCK(void)
{
    return g_CORE_MT_Lock;
}

/// Swaps a core handle under the core lock; the old one is released after.
template <class THandle>
static void s_SetCore(THandle*& slot, THandle* h, unsigned int bit,
                      THandle* (*del)(THandle*))
{
    CORE_LOCK_WRITE();
    THandle* old = slot;
    slot = h;
    g_CORE_Set |= bit;
    CORE_UNLOCK();
    // Installing the same handle again must not drop the reference that the slot still relies on.
    if (old && old != h)
        del(old);
}

void CORE_SetLOG(LOG lg)
{
    s_SetCore(g_CORE_Log, lg, eCORE_SetLOG, LOG_Delete);
}

// No reference is added, so the pointer is good only while the log stays installed or the caller
// holds a reference of its own.
LOG CORE_GetLOG(void)
{
    return g_CORE_Log;
}

void CORE_SetREG(REG rg)
{
    s_SetCore(g_CORE_Registry, rg, eCORE_SetREG, REG_Delete);
}

REG CORE_GetREG(void)
{
    return g_CORE_Registry;
}

char* g_CORE_RegistryGET(const char* section, const char* name,
                         char* value, size_t value_size, const char* def_value)
{
    // The core lock is held for the whole lookup, so CORE_SetREG cannot swap out and release the
    // registry in the middle of it.
    CORE_LOCK_READ();
    char* result = REG_Get(g_CORE_Registry, section, name, value, value_size, def_value);
    CORE_UNLOCK();
    return result;
}

int g_CORE_RegistrySET(const char* section, const char* name,
                       const char* value, EREG_Storage storage)
{
    CORE_LOCK_READ();
    int result = REG_Set(g_CORE_Registry, section, name, value, storage);
    CORE_UNLOCK();
    return result;
}

}  // namespace vorn
