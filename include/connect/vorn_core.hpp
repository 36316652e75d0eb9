#ifndef CONNECT___VORN_CORE__HPP
#define CONNECT___VORN_CORE__HPP

/// Lock, log and registry handles of the connection core, and the
/// process-wide core objects every connection module reports through.
///
/// The handles are small reference-counted records whose behaviour comes
/// from host-supplied callbacks, so the core runs with or without the class
/// layer above it.  MT_LOCK is self-contained: code that needs only a lock
/// (e.g. the search engine) uses the MT_LOCK_ functions and nothing else.

#include <cstddef>
#include <cstdint>

namespace vorn {

// ---------------------------------------------------------------------------
// MT_LOCK
// ---------------------------------------------------------------------------

/// Lock actions passed to a lock handler.
enum EMT_Lock {
    eMT_WriteLock    = 0,  ///< exclusive, waiting as needed
    eMT_ReadLock     = 1,  ///< shared, waiting as needed
    eMT_Release      = 2,  ///< release either of the above
    eMT_TryWriteLock = 3,  ///< exclusive only if possible at once
    eMT_TryReadLock  = 4   ///< shared only if possible at once
};

/// Nonzero on success, 0 on failure (busy for try actions, unknown action).
typedef int  (*FMtLockHandler)(void* data, EMT_Lock how);
/// Runs once when the last reference to the lock goes.
typedef void (*FMtLockCleanup)(void* data);

struct MT_LOCK_tag {
    uint32_t       count;
    void*          data;
    FMtLockHandler handler;
    FMtLockCleanup cleanup;
    uint32_t       magic;
};
typedef MT_LOCK_tag* MT_LOCK;

/// New lock with count 1, or none when memory runs out.
MT_LOCK MT_LOCK_Create(void* data, FMtLockHandler handler, FMtLockCleanup cleanup);
/// Adds a reference; none and the default lock come back unchanged.
MT_LOCK MT_LOCK_AddRef(MT_LOCK lk);
/// Drops a reference: the lock while references remain, none once destroyed.
MT_LOCK MT_LOCK_Delete(MT_LOCK lk);
/// The handler's result, or -1 for a lock without handler (lk must not be none).
int     MT_LOCK_DoInternal(MT_LOCK lk, EMT_Lock how);

/// Lock action that treats a missing lock as "no locking" (result -1).
inline int MT_LOCK_Do(MT_LOCK lk, EMT_Lock how)
{
    return lk ? MT_LOCK_DoInternal(lk, how) : -1;
}

/// The statically initialised, never counted default lock: one process-wide
/// recursive mutex, where read and write are the same exclusive hold.
extern MT_LOCK_tag g_CORE_MT_Lock_default;

// ---------------------------------------------------------------------------
// LOG
// ---------------------------------------------------------------------------

enum ELOG_Severity {
    eSev_Trace = 0,
    eSev_Note,
    eSev_Warning,
    eSev_Error,
    eSev_Critical,
    eSev_Fatal
};

/// One log record.  A dynamic record's text is freed (free()) by
/// LOG_WriteInternal after the handler ran.
struct SLOG_Message {
    int           dynamic;
    const char*   message;
    ELOG_Severity level;
    const char*   module;
    const char*   func;
    const char*   file;
    int           line;
    const void*   raw_data;
    size_t        raw_size;
    int           err_code;
    int           err_subcode;
};

/// Writes the record; must not keep the pointer.
typedef void (*FLogHandler)(void* data, const SLOG_Message* mess);
typedef void (*FLogCleanup)(void* data);

struct LOG_tag {
    uint32_t    count;
    void*       data;
    FLogHandler handler;
    FLogCleanup cleanup;
    MT_LOCK     lock;
    uint32_t    magic;
};
typedef LOG_tag* LOG;

/// Text of a level ("TRACE" .. "FATAL"), none for other values.
const char* LOG_LevelStr(ELOG_Severity level);

LOG  LOG_Create(void* data, FLogHandler handler, FLogCleanup cleanup, MT_LOCK lock);
/// Runs the old cleanup (if any), then installs the new data and callbacks.
LOG  LOG_Reset(LOG lg, void* data, FLogHandler handler, FLogCleanup cleanup);
LOG  LOG_AddRef(LOG lg);
/// The log while references remain, none once destroyed.
LOG  LOG_Delete(LOG lg);
/// Passes the record to the handler; a FATAL record then ends the process
/// (status 255, output flushed, no exit handlers), even with no log.
void LOG_WriteInternal(LOG lg, const SLOG_Message* mess);
void LOG_Write(LOG lg, int code, int subcode, ELOG_Severity level,
               const char* module, const char* func, const char* file, int line,
               const char* message, const void* raw_data, size_t raw_size);

// ---------------------------------------------------------------------------
// REG
// ---------------------------------------------------------------------------

enum EREG_Storage {
    eREG_Volatile = 0,  ///< in memory only
    eREG_Durable  = 1   ///< to be saved with the registry
};

/// Overwrites value (terminated, at most size bytes) only when the entry exists.
typedef void (*FRegGetter)(void* data, const char* section, const char* name,
                           char* value, size_t value_size);
/// A missing value removes the entry; nonzero on success.
typedef int  (*FRegSetter)(void* data, const char* section, const char* name,
                           const char* value, EREG_Storage storage);
typedef void (*FRegCleanup)(void* data);

struct REG_tag {
    uint32_t    count;
    void*       data;
    FRegGetter  getter;
    FRegSetter  setter;
    FRegCleanup cleanup;
    MT_LOCK     lock;
    uint32_t    magic;
};
typedef REG_tag* REG;

REG   REG_Create(void* data, FRegGetter getter, FRegSetter setter,
                 FRegCleanup cleanup, MT_LOCK lock);
void  REG_Reset(REG rg, void* data, FRegGetter getter, FRegSetter setter,
                FRegCleanup cleanup, int do_cleanup);
REG   REG_AddRef(REG rg);
REG   REG_Delete(REG rg);
/// The stored value when found, else the default (truncated to size-1);
/// none when the buffer is none or its size is 0.
char* REG_Get(REG rg, const char* section, const char* name,
              char* value, size_t value_size, const char* def_value);
int   REG_Set(REG rg, const char* section, const char* name,
              const char* value, EREG_Storage storage);

// ---------------------------------------------------------------------------
// Core objects
// ---------------------------------------------------------------------------

/// Which core objects were installed (g_CORE_Set bits).
enum ECORE_Set {
    eCORE_SetSSL = 1,
    eCORE_SetLOG = 2,
    eCORE_SetREG = 4,
    eCORE_SetLOCK = 8
};

/// Kinds of request id the request-id hook is asked for.
enum ERequestIdKind {
    eRequestId_Hit     = 1,
    eRequestId_Session = 2
};

typedef const char* (*FCORE_GetAppName)(void);
/// Returns a newly allocated (malloc) text, or none.
typedef char*       (*FCORE_GetRequestID)(ERequestIdKind kind);
typedef const char* (*FCORE_GetRequestDtab)(void);

extern MT_LOCK              g_CORE_MT_Lock;
extern LOG                  g_CORE_Log;
extern REG                  g_CORE_Registry;
extern unsigned int         g_CORE_Set;
extern FCORE_GetAppName     g_CORE_GetAppName;
extern FCORE_GetRequestID   g_CORE_GetRequestID;
extern FCORE_GetRequestDtab g_CORE_GetRequestDtab;
extern uint32_t             g_VORN_ConnectRandomSeed;

/// The value mixed into the connection library's random seed (process id).
uint32_t g_VORN_ConnectSrandAddend(void);

/// Replaces the core lock without locking; call before other threads use
/// the core.  The previous lock is deleted when it differs.
void    CORE_SetLOCK(MT_LOCK lk);
MT_LOCK CORE_GetLOCK(void);
/// Installs the core log, taking over the caller's reference.
void    CORE_SetLOG(LOG lg);
LOG     CORE_GetLOG(void);
/// Installs the core registry, taking over the caller's reference.
void    CORE_SetREG(REG rg);
REG     CORE_GetREG(void);

/// REG_Get / REG_Set on the core registry under the core lock (read).
char* g_CORE_RegistryGET(const char* section, const char* name,
                         char* value, size_t value_size, const char* def_value);
int   g_CORE_RegistrySET(const char* section, const char* name,
                         const char* value, EREG_Storage storage);

/// Core lock shorthands; a missing core lock means no locking.
inline void CORE_LOCK_WRITE() { MT_LOCK_Do(g_CORE_MT_Lock, eMT_WriteLock); }
inline void CORE_LOCK_READ()  { MT_LOCK_Do(g_CORE_MT_Lock, eMT_ReadLock);  }
inline void CORE_UNLOCK()     { MT_LOCK_Do(g_CORE_MT_Lock, eMT_Release);   }

}  // namespace vorn

#endif  // CONNECT___VORN_CORE__HPP
