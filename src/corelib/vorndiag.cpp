/*
 * Turns streamed text and exceptions into diagnostic records and hands them to an installed
 * handler, in one of two line formats. Text gathers in a per-thread CDiagBuffer; Flush builds an
 * SDiagMessage, PrintMessage prints it or holds it for a collect guard, and DiagHandler takes the
 * read lock, applies the rate limits and calls the handler. Process-wide settings live in
 * CDiagBuffer statics and CDiagContext, mostly changed under the write lock, while request state
 * hangs off each thread's data. Posts may come before static construction ends and during exit, so
 * shared objects are made on first need and several are never destroyed.
 */
#include <corelib/vorndiag.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstack.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornthr.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <shared_mutex>
#include <sstream>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "vorndiag_data.hpp"

#include <corelib/vorn_param.hpp>
#include <corelib/request_control.hpp>
#include <corelib/request_ctx.hpp>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Private helpers

// The settings the diagnostics read straight from the environment
static const char* s_GetEnv(const char* name)
{
    // The pointer belongs to the environment and may go stale after a setenv, so callers use or
    // copy the text at once. Null means that the variable is not set.
    return getenv(name);
}

// Unset and empty variables both give an empty string here; s_GetEnv is the one to call where the
// difference matters, as in s_GetLogConfigString.
static string s_GetEnvString(const char* name)
{
    const char* str = s_GetEnv(name);
    return str ? string(str) : string();
}

/////////////////////////////////////////////////////////////////////////////
// Named parameters of the diagnostics

VORN_PARAM_DEF_EX(bool, Diag, Old_Post_Format, true, fParam_NoThread,
                  DIAG_OLD_POST_FORMAT);
// When on, SetProperty also writes each ordinary property as a name=value extra record.
VORN_PARAM_DEF_EX(bool, Diag, AutoWrite_Context, false, fParam_NoThread,
                  DIAG_AUTOWRITE_CONTEXT);
// Read when a thread's data is constructed, so a change through UseSystemThreadId reaches threads
// whose data is made afterwards, while existing ones keep the number they have.
VORN_PARAM_DEF_EX(bool, Diag, Print_System_TID, false, fParam_NoThread,
                  DIAG_PRINT_SYSTEM_TID);
VORN_PARAM_DEF_EX(bool, Log, Truncate, false, fParam_NoThread, LOG_TRUNCATE);
VORN_PARAM_DEF_EX(bool, Log, NoCreate, false, fParam_NoThread, LOG_NOCREATE);
VORN_PARAM_DEF_EX(bool, Diag, UTC_Timestamp, false, fParam_NoThread,
                  DIAG_UTC_TIMESTAMP);
// Looked at when the default handler is made and at each SetDiagHandler call; turning it on later
// does not wrap a handler that is already installed.
VORN_PARAM_DEF_EX(bool, Diag, Tee_To_Stderr, false, fParam_NoThread,
                  DIAG_TEE_TO_STDERR);
VORN_PARAM_DEF_EX(long, Diag, Log_Size_Limit, 0, fParam_NoThread,
                  DIAG_LOG_SIZE_LIMIT);
// Cap on the records one thread holds for its collect guards. Beyond it the oldest are dropped but
// stay counted; 0 holds none.
VORN_PARAM_DEF_EX(size_t, Diag, Collect_Limit, 1000, fParam_NoThread,
                  DIAG_COLLECT_LIMIT);
VORN_PARAM_DEF_EX(string, Log, LogEnvironment, "", fParam_NoThread,
                  DIAG_LOG_ENVIRONMENT);
VORN_PARAM_DEF_EX(string, Log, LogRegistry, "", fParam_NoThread,
                  DIAG_LOG_REGISTRY);
// Session and hit ids each have two settings: GetDefaultSessionID and x_GetDefaultHitID try the
// Http_ one first and turn to the other when the first yields nothing.
VORN_PARAM_DEF_EX(string, Log, Http_Session_Id, "", fParam_NoThread, HTTP_VORN_SID);
VORN_PARAM_DEF_EX(string, Log, Session_Id, "", fParam_NoThread, VORN_LOG_SESSION_ID);
VORN_PARAM_DEF_EX(string, Log, Client_Ip, "", fParam_NoThread, VORN_LOG_CLIENT_IP);
VORN_PARAM_DEF_EX(string, Log, Http_Hit_Id, "", fParam_NoThread, HTTP_VORN_PHID);
VORN_PARAM_DEF_EX(string, Log, Hit_Id, "", fParam_NoThread, VORN_LOG_HIT_ID);
VORN_PARAM_DEF_EX(unsigned int, Diag, Max_Async_Queue_Size, 10000, fParam_NoThread,
                  DIAG_MAX_ASYNC_QUEUE_SIZE);
VORN_PARAM_DEF_EX(size_t, Diag, Async_Buffer_Size, 32768, fParam_NoThread,
                  DIAG_ASYNC_BUFFER_SIZE);
VORN_PARAM_DEF_EX(size_t, Diag, Async_Buffer_Max_Lines, 100, fParam_NoThread,
                  DIAG_ASYNC_BUFFER_MAX_LINES);
VORN_PARAM_DEF_EX(int, Diag, Async_Batch_Size, 10, fParam_NoThread,
                  DIAG_ASYNC_BATCH_SIZE);

VORN_PARAM_ENUM_ARRAY(EDiagSev, Diag, Tee_Min_Severity) = {
    { "Info", eDiag_Info }, { "Warning", eDiag_Warning }, { "Error", eDiag_Error },
    { "Critical", eDiag_Critical }, { "Fatal", eDiag_Fatal }, { "Trace", eDiag_Trace }
};
// CTeeDiagHandler copies this in its constructor, so a later change affects only tees made after
// it.
VORN_PARAM_ENUM_DEF_EX(EDiagSev, Diag, Tee_Min_Severity, eDiag_Error,
                       fParam_NoThread, DIAG_TEE_MIN_SEVERITY);

VORN_PARAM_ENUM_ARRAY(EDiagMergeLines, Diag, Merge_Lines) = {
    { "Default", eDiagMergeLines_Default }, { "Off", eDiagMergeLines_Off },
    { "On", eDiagMergeLines_On }
};
// Default leaves the joining of lines to each message's ePostFlag_MergeLines, Off forbids it and
// On forces it; x_OldWrite applies the choice.
VORN_PARAM_ENUM_DEF_EX(EDiagMergeLines, Diag, Merge_Lines, eDiagMergeLines_Default,
                       fParam_NoThread, DIAG_MERGE_LINES);

// Reads a parameter so that a misspelt setting acts as if it were absent: a CException on the way
// yields the default_value written in the definition above.
template <class TDesc>
typename TDesc::TValueType s_DiagParam(void)
{
    try {
        return CParam<TDesc>::GetDefault();
    }
    catch (const CException&) {
        // Text that does not convert must not throw out of a post
        return SParamStorage<typename TDesc::TValueType>::Ref(
            TDesc::sm_ParamDescription.default_value);
    }
}

// VORN_DIAG_PARAM(Diag, Merge_Lines) becomes s_DiagParam<SVornParamDesc_Diag_Merge_Lines>(), so
// both arguments must be spelled exactly as in the definition.
#define VORN_DIAG_PARAM(section, name) \
    s_DiagParam<SVornParamDesc_##section##_##name>()

static EDiagMergeLines s_GetMergeLines(void)
{
    return VORN_DIAG_PARAM(Diag, Merge_Lines);
}

static EDiagSev s_GetTeeMinSeverity(void)
{
    return VORN_DIAG_PARAM(Diag, Tee_Min_Severity);
}

static unsigned long long s_GetThreadNumber(void)
{
    return (unsigned long long) CThread::GetSelf();
}

static bool s_IsMainThread(void)
{
    return CThread::IsMain();
}

/////////////////////////////////////////////////////////////////////////////
// CDiagLock

// Re-entrant in every mode: each thread counts how deep it holds the
// state lock, so nested setters and posts from inside a handler do not
// deadlock.
// Statically initialised: usable before any constructor and after
// static destruction, when messages are still posted.
DEFINE_STATIC_MUTEX(s_DiagStateMutex);
// Separate from the state lock, so that posters who share the read side can still take turns at a
// stream. Do not wait for the write lock while holding it: the writer waits for the readers, and a
// reader may be waiting for this mutex.
DEFINE_STATIC_MUTEX(s_DiagStreamMutex);

// Not CRWLock: it reports broken internal states by throwing while it
// holds its own non-recursive mutex, and making or reporting that
// exception may post (parameters, safe statics), which would come back
// here and deadlock on that mutex.  The per-thread depths below give the
// re-entrance; they stay plain thread_local counters since CTls would
// allocate and post from inside this lock.
// Writers come first: posting threads hold the read side almost all the
// time, and a reader-first lock let a handler switch wait for a minute
// while three threads posted in a loop.  Reads are never taken twice by
// one thread (the depths below), which the writer-first kind requires.
class CDiagStateRWLock
{
public:
    CDiagStateRWLock(void)
    {
        pthread_rwlockattr_t attr;
        pthread_rwlockattr_init(&attr);
#ifdef __GLIBC__
        // A glibc extension; elsewhere the library's default preference applies, and the depth
        // counters still keep one thread from locking the shared side twice.
        pthread_rwlockattr_setkind_np(&attr,
                                      PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
#endif
        pthread_rwlock_init(&m_Lock, &attr);
        pthread_rwlockattr_destroy(&attr);
    }
    void lock(void)          { pthread_rwlock_wrlock(&m_Lock); }
    bool try_lock(void)      { return pthread_rwlock_trywrlock(&m_Lock) == 0; }
    void unlock(void)        { pthread_rwlock_unlock(&m_Lock); }
    void lock_shared(void)   { pthread_rwlock_rdlock(&m_Lock); }
    void unlock_shared(void) { pthread_rwlock_unlock(&m_Lock); }
private:
    pthread_rwlock_t m_Lock;
};

static CDiagStateRWLock& s_DiagStateRWLock(void)
{
    // Allocated once and not deleted, so the lock outlives static destruction; being a
    // function-local static, it is also there for the first static initialiser that posts.
    static CDiagStateRWLock* s_Lock = new CDiagStateRWLock;
    return *s_Lock;
}

// Says which of the two state locks is in force. CDiagLock reads it once, at construction, and
// keeps the answer in m_UsedRWLock, so a switch in mid-life cannot make a guard release the wrong
// lock.
static std::atomic<bool> s_DiagLockIsRW(true);
// Read holds of this thread. The real shared lock is taken for the first and given up with the
// last, and those in between just count. Under a write hold the shared lock is not taken at all.
static thread_local int  t_RWReadDepth  = 0;
static thread_local int  t_RWWriteDepth = 0;
// Read locks released to take the write lock; taken again on its release
static thread_local int  t_RWUpgradedReads = 0;

static void s_RWReadLock(void)
{
    // A thread that holds either side must not call lock_shared again: with a writer queued, the
    // writer-first kind would put it behind that writer, which itself waits for this thread.
    if (t_RWWriteDepth > 0  ||  t_RWReadDepth > 0) {
        ++t_RWReadDepth;
        return;
    }
    s_DiagStateRWLock().lock_shared();
    ++t_RWReadDepth;
}

// Upgrading is not atomic: between unlock_shared and lock another writer can run, so whatever was
// read under the earlier read hold must be read again. A thread that arrives with two read holds
// drops its one real shared lock, stores 2 in t_RWUpgradedReads and goes on with read depth 0 and
// write depth 1.
static void s_RWWriteLock(void)
{
    if (t_RWWriteDepth > 0) {
        ++t_RWWriteDepth;
        return;
    }
    if (t_RWReadDepth > 0) {
        // A reader asks for writing: give up the shared hold first
        s_DiagStateRWLock().unlock_shared();
        t_RWUpgradedReads = t_RWReadDepth;
        t_RWReadDepth = 0;
    }
    s_DiagStateRWLock().lock();
    ++t_RWWriteDepth;
}

// Calls must mirror the nesting of the lock calls, last taken first released, which the scoped
// CDiagLock gives.
static void s_RWUnlock(bool write)
{
    if (write) {
        if (--t_RWWriteDepth == 0) {
            s_DiagStateRWLock().unlock();
            // The way back from an upgrade: with 2 stored, the shared lock is taken once and the
            // depth returns to 2, so the two outer guards each find their hold again.
            if (t_RWUpgradedReads > 0) {
                s_DiagStateRWLock().lock_shared();
                t_RWReadDepth = t_RWUpgradedReads;
                t_RWUpgradedReads = 0;
            }
        }
    } else {
        // A read taken inside a write hold did not lock the shared side, hence the test of the
        // write depth: pthread_rwlock_unlock would release the write lock itself.
        if (--t_RWReadDepth == 0  &&  t_RWWriteDepth == 0) {
            s_DiagStateRWLock().unlock_shared();
        }
    }
}

// Post locks take the stream mutex whatever the mode. For the other two kinds the plain mutex
// makes no difference between reading and writing, so in mutex mode readers exclude each other
// too.
CDiagLock::CDiagLock(ELockType locktype)
    : m_UsedRWLock(false), m_LockType(locktype)
{
    if (locktype == eDiagLock_Post) {
        s_DiagStreamMutex.Lock();
        return;
    }
    if (s_DiagLockIsRW.load()) {
        m_UsedRWLock = true;
        if (locktype == eDiagLock_Read) {
            s_RWReadLock();
        } else {
            s_RWWriteLock();
        }
        return;
    }
    s_DiagStateMutex.Lock();
}

CDiagLock::~CDiagLock(void)
{
    if (m_UsedRWLock) {
        s_RWUnlock(m_LockType == eDiagLock_Write);
    } else if (m_LockType == eDiagLock_Post) {
        s_DiagStreamMutex.Unlock();
    } else {
        s_DiagStateMutex.Unlock();
    }
}

// Switches the kind of state lock. The lock being left is tried, not waited for: if it is held, a
// CCoreException goes out and the mode stays as it was. Asking for the mode already in force
// returns without touching a lock.
void g_Diag_Use_RWLock(bool use_rw_lock)
{
    if (use_rw_lock == s_DiagLockIsRW.load()) return;
    if (use_rw_lock) {
        if ( !s_DiagStateMutex.TryLock() ) {
            VORN_THROW(CCoreException, eCore,
                       "Cannot switch diagnostic to RW-lock - mutex is locked.");
        }
        s_DiagStateMutex.Unlock();
        s_DiagLockIsRW.store(true);
    } else {
        if ( !s_DiagStateRWLock().try_lock() ) {
            VORN_THROW(CCoreException, eCore,
                       "Cannot switch diagnostic to mutex - RW-lock is locked.");
        }
        s_DiagStateRWLock().unlock();
        s_DiagLockIsRW.store(false);
    }
}

/////////////////////////////////////////////////////////////////////////////
// Settings

const char* CDiagBuffer::sm_SeverityName[eDiagSevMax + 1] = {
    "Info", "Warning", "Error", "Critical", "Fatal", "Trace"
};

CDiagBuffer::TAtomicFlags CDiagBuffer::sm_TraceFlags(ePostFlag_Trace);
std::atomic<EDiagSev>     CDiagBuffer::sm_PostSeverity(eDiag_Error);
std::atomic<EDiagSev>     CDiagBuffer::sm_DieSeverity(eDiag_Fatal);
// While set, reaching the die severity neither ends the process in Flush nor carries a message
// past the level test in s_CheckLevel.
std::atomic<bool>         CDiagBuffer::sm_IgnoreToDie(false);
// Default here means that DIAG_TRACE has not been read yet; the first GetTraceEnabled or
// SetDiagTrace replaces it by Enable or Disable.
std::atomic<EDiagTrace>   CDiagBuffer::sm_TraceDefault(eDiagTrace_Default);
std::atomic<bool>         CDiagBuffer::sm_TraceEnabled(false);
// Unknown until DIAG_POST_LEVEL has been looked at or a change has been allowed or forbidden
// explicitly. Disabled makes SetDiagPostLevel leave the level alone.
EPostLevelChange CDiagBuffer::sm_PostSeverityChange  = ePostLevelChange_Unknown;

// Tells a merge flag set by SetMergeLinesBySetup from one chosen otherwise: a later change through
// the single-flag setters clears the mark, and UndoMergeLinesBySetup then leaves the flag alone.
static bool          s_MergeLinesSetBySetup = false;
static FAbortHandler s_UserAbortHandler     = 0;

CDiagBuffer::TAtomicFlags CDiagBuffer::sm_PostFlags(kDefaultPostFlags);

// Expands ePostFlag_Default into the process-wide post flags, keeps the other bits given, and
// drops the Default bit itself so that the result can be tested bit by bit. Flags without that bit
// pass through unchanged.
static TDiagPostFlags s_ResolveFlags(TDiagPostFlags flags)
{
    if (flags & ePostFlag_Default) {
        flags |= CDiagBuffer::s_GetPostFlags();
        flags &= ~ePostFlag_Default;
    }
    return flags;
}

// Orders severities with Trace below Info, although its enumerator is the highest. The sign
// counts, as with strcmp: Warning against Error is negative, and Trace against Info gives -1. A
// plain < would rank Trace above Fatal.
int CompareDiagPostLevel(EDiagSev sev1, EDiagSev sev2)
{
    if (sev1 == sev2) return 0;
    if (sev1 == eDiag_Trace) return -1;
    if (sev2 == eDiag_Trace) return 1;
    return sev1 - sev2;
}

// While the tallog severity is locked, a threshold above Warning is brought down to Warning: Error
// lets warnings through, and Info stays Info. It is applied to thresholds, not to the severity of
// a message.
EDiagSev AdjustTallogPrintableSeverity(EDiagSev sev)
{
    if ( !CDiagContext::sm_TallogSeverityLocked.load(std::memory_order_relaxed) ) {
        return sev;
    }
    return CompareDiagPostLevel(sev, eDiag_Warning) >= 0 ? eDiag_Warning : sev;
}

// The acquire load pairs with the release store in GetTraceEnabledFirstTime: a thread that sees
// the default decided also sees the matching sm_TraceEnabled, and the common road needs no lock.
bool CDiagBuffer::GetTraceEnabled(void)
{
    return sm_TraceDefault.load(std::memory_order_acquire) == eDiagTrace_Default
        ? GetTraceEnabledFirstTime() : sm_TraceEnabled.load(std::memory_order_relaxed);
}

// DIAG_TRACE turns tracing on when it holds any non-empty text, so even the value 0 enables it.
// sm_TraceEnabled is stored before sm_TraceDefault, whose change publishes it to readers that take
// no lock.
bool CDiagBuffer::GetTraceEnabledFirstTime(void)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    const char* str = s_GetEnv("DIAG_TRACE");
    bool on = str  &&  *str;
    sm_TraceEnabled.store(on, std::memory_order_relaxed);
    sm_TraceDefault.store(on ? eDiagTrace_Enable : eDiagTrace_Disable,
                          std::memory_order_release);
    return on;
}

// Decides once whether the post level may be changed. A DIAG_POST_LEVEL that can be read as a
// severity fixes the level and forbids further changes; a missing, empty or unrecognised value
// allows them. With DIAG_POST_LEVEL=Warning the level becomes Warning and the result is false.
bool CDiagBuffer::GetSeverityChangeEnabledFirstTime(void)
{
    if (sm_PostSeverityChange != ePostLevelChange_Unknown) {
        return sm_PostSeverityChange == ePostLevelChange_Enabled;
    }
    const char* str = s_GetEnv("DIAG_POST_LEVEL");
    EDiagSev sev;
    if (str  &&  *str  &&  CVornDiag::StrToSeverityLevel(str, sev)) {
        SetDiagFixedPostLevel(sev);
        return false;
    }
    sm_PostSeverityChange = ePostLevelChange_Enabled;
    return true;
}

// Trace depends on the trace switch and not on the post level; the other severities are ranked
// against the adjusted level. The die severity plays no part here, unlike in s_CheckLevel.
bool IsVisibleDiagPostLevel(EDiagSev sev)
{
    if (sev == eDiag_Trace) {
        return CDiagBuffer::GetTraceEnabled();
    }
    EDiagSev sev2 = AdjustTallogPrintableSeverity(CDiagBuffer::sm_PostSeverity);
    return CompareDiagPostLevel(sev, sev2) >= 0;
}

// The level test shared by every stage of the posting road.
static bool s_CheckLevel(EDiagSev sev, EDiagSev threshold, bool trace_on)
{
    // Trace has the highest raw value and would pass the >= tests below, so it must be refused
    // first when tracing is off.
    if (sev == eDiag_Trace  &&  !trace_on) return false;
    // A Trace threshold lets everything through; the raw comparison after it would let only Trace
    // itself pass.
    if (threshold == eDiag_Trace  &&  trace_on) return true;
    if (sev >= threshold) return true;
    // A message that is about to end the process is shown even under a higher threshold: with the
    // post level at Fatal and the die level at Critical, a Critical message passes.
    return sev >= CDiagBuffer::sm_DieSeverity  &&  !CDiagBuffer::sm_IgnoreToDie;
}

static bool s_CheckPostLevel(EDiagSev sev)
{
    return s_CheckLevel(sev,
                        AdjustTallogPrintableSeverity(CDiagBuffer::sm_PostSeverity),
                        CDiagBuffer::GetTraceEnabled());
}

void SetMergeLinesBySetup(void)
{
    // SetDiagPostFlag clears s_MergeLinesSetBySetup, so the mark has to be set after it. The call
    // takes the same lock again, which the lock's re-entrance allows.
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    SetDiagPostFlag(ePostFlag_MergeLines);
    s_MergeLinesSetBySetup = true;
}

void UndoMergeLinesBySetup(void)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    if (s_MergeLinesSetBySetup) {
        UnsetDiagPostFlag(ePostFlag_MergeLines);
    }
}

// ePostFlag_Default is refused: stored in the process-wide flags, it would refer to those flags
// themselves.
void SetDiagPostFlag(EDiagPostFlag flag)
{
    if (flag == ePostFlag_Default) return;
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagBuffer::s_GetPostFlags() |= flag;
    s_MergeLinesSetBySetup = false;
}

void UnsetDiagPostFlag(EDiagPostFlag flag)
{
    if (flag == ePostFlag_Default) return;
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagBuffer::s_GetPostFlags() &= ~flag;
    s_MergeLinesSetBySetup = false;
}

static const TDiagPostFlags kPostFlag_Bit26 = 0x4000000;

// Replaces a whole flag set and returns the previous one. With ePostFlag_Default in the argument
// the old bits are kept and the new ones added; without it the old set is dropped. Bit 0x4000000
// is cleared from whatever is stored.
static TDiagPostFlags s_SetAllFlags(CDiagBuffer::TAtomicFlags& target,
                                    TDiagPostFlags flags)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    TDiagPostFlags prev = target;
    if (flags & ePostFlag_Default) {
        flags |= prev;
        flags &= ~ePostFlag_Default;
    }
    target = flags & ~kPostFlag_Bit26;
    return prev;
}

TDiagPostFlags SetDiagPostAllFlags(TDiagPostFlags flags)
{
    return s_SetAllFlags(CDiagBuffer::s_GetPostFlags(), flags);
}

void SetDiagTraceFlag(EDiagPostFlag flag)
{
    if (flag == ePostFlag_Default) return;
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagBuffer::sm_TraceFlags |= flag;
    s_MergeLinesSetBySetup = false;
}

void UnsetDiagTraceFlag(EDiagPostFlag flag)
{
    if (flag == ePostFlag_Default) return;
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagBuffer::sm_TraceFlags &= ~flag;
    s_MergeLinesSetBySetup = false;
}

// Here ePostFlag_Default stands for the trace flags in force, not the post flags, because
// s_SetAllFlags takes the old bits from the target it is given.
TDiagPostFlags SetDiagTraceAllFlags(TDiagPostFlags flags)
{
    return s_SetAllFlags(CDiagBuffer::sm_TraceFlags, flags);
}

// The environment is consulted first, so that a later GetTraceEnabled cannot overwrite what is set
// here. A dflt other than Default replaces the stored default, and a how of Default then means
// that stored value: how Default with dflt Enable turns tracing on and makes that the default.
void SetDiagTrace(EDiagTrace how, EDiagTrace dflt)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    if (CDiagBuffer::sm_TraceDefault == eDiagTrace_Default) {
        CDiagBuffer::GetTraceEnabledFirstTime();
    }
    if (dflt != eDiagTrace_Default) {
        CDiagBuffer::sm_TraceDefault = dflt;
    }
    if (how == eDiagTrace_Default) {
        how = CDiagBuffer::sm_TraceDefault;
    }
    CDiagBuffer::sm_TraceEnabled = (how == eDiagTrace_Enable);
}

// Returns the level before the call, also when a fixed level makes the call do nothing. Trace is
// not stored as a level: it turns tracing on and the stored level becomes Info, so that every
// severity gets through. A value outside the range throws before anything is changed.
EDiagSev SetDiagPostLevel(EDiagSev post_sev)
{
    if (post_sev < eDiagSevMin  ||  post_sev > eDiagSevMax) {
        VORN_THROW(CCoreException, eInvalidArg,
                   "SetDiagPostLevel() -- Severity must be in the range "
                   "[eDiagSevMin..eDiagSevMax]");
    }
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    EDiagSev sev = CDiagBuffer::sm_PostSeverity;
    if (CDiagBuffer::sm_PostSeverityChange == ePostLevelChange_Disabled) {
        return sev;
    }
    if (post_sev == eDiag_Trace) {
        SetDiagTrace(eDiagTrace_Enable);
        post_sev = eDiag_Info;
    }
    CDiagBuffer::sm_PostSeverity = post_sev;
    return sev;
}

// The result tells whether changes were allowed before; it is false as well while the state is
// still Unknown.
bool DisableDiagPostLevelChange(bool disable_change)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    bool prev = CDiagBuffer::sm_PostSeverityChange == ePostLevelChange_Enabled;
    CDiagBuffer::sm_PostSeverityChange =
        disable_change ? ePostLevelChange_Disabled : ePostLevelChange_Enabled;
    return prev;
}

// The level has to be set first, since after DisableDiagPostLevelChange the setter would leave it
// untouched. A level that is already fixed stays as it is.
bool SetDiagFixedPostLevel(EDiagSev post_sev)
{
    SetDiagPostLevel(post_sev);
    return DisableDiagPostLevelChange(true);
}

// Stops at Fatal, unlike SetDiagPostLevel: Trace cannot be made deadly, and a Fatal message is at
// or above the die level whatever is chosen.
EDiagSev SetDiagDieLevel(EDiagSev die_sev)
{
    if (die_sev < eDiagSevMin  ||  die_sev > eDiag_Fatal) {
        VORN_THROW(CCoreException, eInvalidArg,
                   "SetDiagDieLevel() -- Severity must be in the range "
                   "[eDiagSevMin..eDiag_Fatal]");
    }
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    EDiagSev sev = CDiagBuffer::sm_DieSeverity;
    CDiagBuffer::sm_DieSeverity = die_sev;
    return sev;
}

EDiagSev GetDiagDieLevel(void)
{
    return CDiagBuffer::sm_DieSeverity;
}

bool IgnoreDiagDieLevel(bool ignore)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    bool prev = CDiagBuffer::sm_IgnoreToDie;
    CDiagBuffer::sm_IgnoreToDie = ignore;
    return prev;
}

/////////////////////////////////////////////////////////////////////////////
// Prefixes

void CDiagBuffer::UpdatePrefix(void)
{
    // Rebuilt from the list at each push and pop: A, B and C give A::B::C, and an empty list gives
    // an empty prefix.
    m_PostPrefix.clear();
    for (auto it = m_PrefixList.begin();  it != m_PrefixList.end();  ++it) {
        if (it != m_PrefixList.begin()) {
            m_PostPrefix += "::";
        }
        m_PostPrefix += *it;
    }
}

// Replaces the prefix of the calling thread and forgets the parts pushed before. A pop after it
// therefore finds nothing and leaves this text standing, while a push starts a new list and drops
// the text.
void SetDiagPostPrefix(const char* prefix)
{
    CDiagBuffer& buf = GetDiagBuffer();
    buf.m_PostPrefix = prefix ? prefix : "";
    buf.m_PrefixList.clear();
}

// The list belongs to this thread's buffer, so other threads keep their own prefixes. Null and
// empty text leave the list as it is.
void PushDiagPostPrefix(const char* prefix)
{
    if ( !prefix  ||  !*prefix ) return;
    CDiagBuffer& buf = GetDiagBuffer();
    buf.m_PrefixList.push_back(prefix);
    buf.UpdatePrefix();
}

void PopDiagPostPrefix(void)
{
    CDiagBuffer& buf = GetDiagBuffer();
    if ( !buf.m_PrefixList.empty() ) {
        buf.m_PrefixList.pop_back();
        buf.UpdatePrefix();
    }
}

CDiagAutoPrefix::CDiagAutoPrefix(const string& prefix)
{
    PushDiagPostPrefix(prefix.c_str());
}

CDiagAutoPrefix::CDiagAutoPrefix(const char* prefix)
{
    PushDiagPostPrefix(prefix);
}

CDiagAutoPrefix::~CDiagAutoPrefix(void)
{
    PopDiagPostPrefix();
}

/////////////////////////////////////////////////////////////////////////////
// Abort

void SetAbortHandler(FAbortHandler func)
{
    s_UserAbortHandler = func;
}

// Ends the process. A user handler runs first and need not return; if it does, DIAG_SILENT_ABORT
// beginning with N, n or 0 asks for ::abort, and any other value, or none, leads to a quiet exit
// with status 255.
void Abort(void)
{
    if (s_UserAbortHandler) {
        s_UserAbortHandler();
    }
    const char* value = s_GetEnv("DIAG_SILENT_ABORT");
    if (value  &&  (*value == 'N'  ||  *value == 'n'  ||  *value == '0')) {
        ::abort();
    }
    // _exit runs neither atexit functions nor static destructors and flushes no stdio buffers, so
    // pending output is pushed out by hand first; fflush(NULL) covers all C output streams.
    std::cout.flush();
    std::cerr.flush();
    fflush(NULL);
    ::_exit(255);
}

/////////////////////////////////////////////////////////////////////////////
// CDiagCompileInfo

struct CDiagCompileInfo::SOwned
{
    // One bit for each location text the object holds itself; a clear bit means that the matching
    // pointer in CDiagCompileInfo borrows text from elsewhere. The class and function names need
    // no bit, as they are kept only as strings here.
    enum {
        fFile   = 1,
        fModule = 2,
        fFunct  = 4
    };
    unsigned char m_Which = 0;   // which texts below are in use
    string        m_ClassName;
    string        m_FunctName;
    string        m_File;
    string        m_Module;
    string        m_CurrFunctName;
};

// The file goes in first because x_NeedModule looks at its extension: the module is kept for .cpp,
// .C, .c and .cxx files and dropped for others, such as headers.
CDiagCompileInfo::CDiagCompileInfo(const string& file, int line,
                                   const string& curr_funct, const string& module)
    : m_File(""), m_Module(""), m_CurrFunctName(0), m_Line(line),
      m_ModulePending(false), m_Parsed(false), m_ClassSet(false), m_Owned(0)
{
    SetFile(file);
    if ( !module.empty()  &&  x_NeedModule() ) {
        SetModule(module);
    }
    SetFunction(curr_funct);
}

// Names and owned texts are copied; borrowed ones (literals) stay borrowed.
void CDiagCompileInfo::x_CopyStrings(const CDiagCompileInfo& other)
{
    // other must own its texts, as the pointer is followed without a test. The file and module go
    // through their setters so that m_File and m_Module point into this object's strings and not
    // into those of other, which may be gone first.
    const SOwned& from = *other.m_Owned;
    SOwned& names = x_GetOwned();
    names.m_ClassName = from.m_ClassName;
    names.m_FunctName = from.m_FunctName;
    if (from.m_Which & SOwned::fFile)   SetFile(from.m_File);
    if (from.m_Which & SOwned::fModule) SetModule(from.m_Module);
    // Copied by hand because SetFunction would clear the function name copied above and reset the
    // parsed mark.
    if (from.m_Which & SOwned::fFunct) {
        SOwned& own = x_GetOwned();
        own.m_CurrFunctName = from.m_CurrFunctName;
        own.m_Which |= SOwned::fFunct;
        m_CurrFunctName = own.m_CurrFunctName.c_str();
    }
}

void CDiagCompileInfo::x_FreeOwned(void)
{
    delete m_Owned;
    m_Owned = 0;
}

// Made on first need, so a location built from literals alone costs no allocation until a name is
// asked for or a text replaced. It is const because the const getters parse through it.
CDiagCompileInfo::SOwned& CDiagCompileInfo::x_GetOwned(void) const
{
    if ( !m_Owned ) {
        m_Owned = new SOwned;
    }
    return *m_Owned;
}

// The full copy is made before the old texts are let go, so a failing allocation leaves this
// object as it was.
CDiagCompileInfo& CDiagCompileInfo::operator=(const CDiagCompileInfo& other)
{
    if (this != &other) {
        CDiagCompileInfo tmp(other);
        if (m_Owned) {
            x_FreeOwned();
        }
        m_File = tmp.m_File;
        m_Module = tmp.m_Module;
        m_Line = tmp.m_Line;
        m_CurrFunctName = tmp.m_CurrFunctName;
        m_ModulePending = tmp.m_ModulePending;
        m_Parsed = tmp.m_Parsed;
        m_ClassSet = tmp.m_ClassSet;
        // tmp's copies move over whole, so its pointers stay valid
        m_Owned = tmp.m_Owned;
        tmp.m_Owned = 0;
    }
    return *this;
}

bool CDiagCompileInfo::x_NeedModule(void) const
{
    // The last dot counts, so a.b.cpp is a source file, and a name without a dot is not.
    const char* dot = strrchr(m_File, '.');
    if ( !dot ) return false;
    ++dot;
    return strcmp(dot, "cpp") == 0  ||  strcmp(dot, "C") == 0
        ||  strcmp(dot, "c") == 0  ||  strcmp(dot, "cxx") == 0;
}

// The module given with a literal location counts only for a source file
// and only when the source file named one.
void CDiagCompileInfo::x_ResolveModule(void) const
{
    // Worked out at most once, while m_File is still the file given at construction. A module text
    // equal to the bare word VORN_MODULE counts as none given.
    m_ModulePending = false;
    if ( !x_NeedModule()  ||  strcmp(m_Module, "VORN_MODULE") == 0 ) {
        m_Module = "";
    }
}

void CDiagCompileInfo::SetFile(const string& file)
{
    // The module test belongs to the file given at construction
    if (m_ModulePending) {
        x_ResolveModule();
    }
    SOwned& own = x_GetOwned();
    own.m_File = file;
    own.m_Which |= SOwned::fFile;
    m_File = own.m_File.c_str();
}

// An explicit module is taken as it is: the pending test for source files is called off, so even a
// header keeps the module named here.
void CDiagCompileInfo::SetModule(const string& module)
{
    m_ModulePending = false;
    SOwned& own = x_GetOwned();
    own.m_Module = module;
    own.m_Which |= SOwned::fModule;
    m_Module = own.m_Module.c_str();
}

// Text without a closing parenthesis gets "()" added, since ParseCurrFunctName expects a
// signature: Run becomes Run(). Names parsed earlier are dropped, except a class that was given
// through SetClass.
void CDiagCompileInfo::SetFunction(const string& func)
{
    SOwned& own = x_GetOwned();
    own.m_CurrFunctName = func;
    if (own.m_CurrFunctName.find(')') == string::npos) {
        own.m_CurrFunctName += "()";
    }
    own.m_Which |= SOwned::fFunct;
    m_CurrFunctName = own.m_CurrFunctName.c_str();
    m_Parsed = false;
    own.m_FunctName.clear();
    if ( !m_ClassSet ) {
        own.m_ClassName.clear();
    }
}

// From here on the class given wins over a parsed one; parsing still fills in the function name.
void CDiagCompileInfo::SetClass(const string& cls)
{
    x_GetOwned().m_ClassName = cls;
    m_ClassSet = true;
}

// Parses on the first call and returns stored text afterwards. The reference is good until the
// location is changed or destroyed.
const string& CDiagCompileInfo::GetClass(void) const
{
    if ( !m_ClassSet  &&  !m_Parsed ) {
        ParseCurrFunctName();
    }
    return x_GetOwned().m_ClassName;
}

const string& CDiagCompileInfo::GetFunction(void) const
{
    if ( !m_Parsed ) {
        ParseCurrFunctName();
    }
    return x_GetOwned().m_FunctName;
}

// Position of the bracket `open` matching the `close` at `pos`, or npos.
static size_t s_FindMatching(const char* s, size_t pos, char open, char close)
{
    // pos must be at a closing bracket, which itself brings the depth to 1. In g<h<int>> the > at
    // 8 and the one at 7 raise it to 2, the < at 3 lowers it to 1 and the < at 1 to 0, so the
    // result is 1. Brackets of other kinds are not looked at.
    int depth = 0;
    for (size_t i = pos + 1;  i-- > 0; ) {
        if (s[i] == close) {
            ++depth;
        } else if (s[i] == open) {
            if (--depth == 0) {
                return i;
            }
        }
    }
    return string::npos;
}

// Search backwards for "::" ending before `end`, matching from last to
// first character, each at the nearest earlier position.
static size_t s_FindColons(const char* s, size_t end)
{
    // end itself is not examined. The result is the index of the first colon of the pair, so the
    // name after it starts two characters further on.
    size_t i = end;
    while (i > 0) {
        --i;
        if (s[i] != ':') continue;
        size_t j = i;
        while (j > 0) {
            --j;
            if (s[j] == ':') {
                return j;
            }
        }
        return string::npos;
    }
    return string::npos;
}

// Splits a signature into class and function, walking back from its end. In int ns::Foo::Bar(char)
// the opening bracket is at 16, the last :: at 11 and the space before the class at 3, which gives
// function Bar and class ns::Foo. Text that does not end in a closing parenthesis, for instance
// because of a trailing const, is left unparsed.
void CDiagCompileInfo::ParseCurrFunctName(void) const
{
    // Marked before the first test, so text that cannot be parsed is not tried again at each
    // getter call.
    m_Parsed = true;
    const char* s = m_CurrFunctName;
    if ( !s  ||  !*s ) return;
    size_t len = strlen(s);
    if (s[len - 1] != ')') return;
    size_t e = s_FindMatching(s, len - 1, '(', ')');
    if (e == string::npos  ||  e == 0) return;
    // Template arguments are stepped over, here after the function name and further down after the
    // class: f<int>() gives f, and Foo<int>::f() gives class Foo.
    if (s[e - 1] == '>') {
        size_t lt = s_FindMatching(s, e - 1, '<', '>');
        if (lt == string::npos) return;
        e = lt;
    }
    size_t p = s_FindColons(s, e);
    size_t start;
    if (p != string::npos) {
        start = p + 2;
    } else {
        // Without a :: the name starts after the last space before the bracket. Pointer and
        // reference marks stuck to it are skipped below, so char *name() gives name.
        start = 0;
        for (size_t i = e;  i-- > 0; ) {
            if (s[i] == ' ') { start = i + 1; break; }
        }
    }
    while (start < e  &&  (s[start] == '&'  ||  s[start] == '*')) ++start;
    x_GetOwned().m_FunctName.assign(s + start, e > start ? e - start : 0);
    if (p == string::npos  ||  m_ClassSet) return;

    size_t q = p;
    if (q > 0  &&  s[q - 1] == '>') {
        size_t lt = s_FindMatching(s, q - 1, '<', '>');
        if (lt == string::npos) return;
        q = lt;
    }
    size_t cstart = 0;
    for (size_t i = q;  i-- > 0; ) {
        if (s[i] == ' ') { cstart = i + 1; break; }
    }
    while (cstart < q  &&  (s[cstart] == '&'  ||  s[cstart] == '*')) ++cstart;
    x_GetOwned().m_ClassName.assign(s + cstart, q > cstart ? q - cstart : 0);
}

const char* g_DiagUnknownFunction(void)
{
    return "";
}

/////////////////////////////////////////////////////////////////////////////
// Thread data

// 0 ready, 1 uninitialized, 2 initializing, 3 deinitialized, 4 reinitializing
static std::atomic<int> s_ThreadDataState(1);
// Tells the thread that is setting up its data from others that merely find a setup under way;
// only the first of these is recursing.
static std::atomic<unsigned long long> s_ThreadDataInitThread(0);
// A raw key and thread_local rather than CStaticTls: this data is wanted
// by the very first post, before static construction, and by posts after
// the safe statics are gone; and CTls reports its own failures through
// the diagnostics, which would come back here while it is being created.
static thread_local CDiagContextThreadData* t_ThreadData = 0;
// Serves only the destructor that pthreads runs when a thread ends; the data itself is read
// through t_ThreadData. The main thread does not set the key and is cleaned up by atexit instead.
static pthread_key_t  s_ThreadDataKey;
static pthread_once_t s_ThreadDataKeyOnce = PTHREAD_ONCE_INIT;

static void s_ThreadDataTlsCleanup(void* data)
{
    CDiagContextThreadData::sx_ThreadDataTlsCleanup(
        static_cast<CDiagContextThreadData*>(data), false);
}

static void s_MainThreadDataCleanup(void)
{
    if (CDiagContextThreadData* data = t_ThreadData) {
        CDiagContextThreadData::sx_ThreadDataTlsCleanup(data, true);
    }
}

// The main thread's data is cleaned up at exit: its properties become
// process-wide ones unless those exist already.
void CDiagContextThreadData::sx_ThreadDataTlsCleanup(CDiagContextThreadData* data,
                                                     bool is_main)
{
    if (is_main) {
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        CDiagContextThreadData::TProperties* props =
            data->GetProperties(CDiagContextThreadData::eThreadProps_IfExists);
        CDiagContext& ctx = GetDiagContext();
        if (props) {
            for (const auto& prop : *props) {
                // An existing process-wide value wins. One with empty text counts as missing and
                // is replaced.
                if (ctx.GetProperty(prop.first,
                                    CDiagContext::ePropertyMode_Global).empty()) {
                    ctx.SetProperty(prop.first, prop.second,
                                    CDiagContext::ePropertyMode_Global);
                }
            }
        }
        // The stop record needs the new format and a finished setup. It has to go out while this
        // thread's data still exists, as the post works through it.
        if ( !CDiagContext::IsSetOldPostFormat()
             &&  CDiagContext::x_IsSetupDiagFinalized() ) {
            ctx.PrintStop();
        }
        s_ThreadDataState.store(3);
    }
    // Cleared before the delete, so a post made from the destructors would build new data and not
    // reach into the half-destroyed one.
    t_ThreadData = 0;
    delete data;
}

static void s_CreateThreadDataKey(void)
{
    pthread_key_create(&s_ThreadDataKey, s_ThreadDataTlsCleanup);
}

static unsigned long long s_SelfId(void)
{
    return (unsigned long long) pthread_self();
}

// Returns this thread's data, making it on the first call. The state goes from 1 to 2, or from 3
// to 4 when a post comes after the exit cleanup, and to 0 once the data stands. It is one state
// for the whole process while the data is per thread, so further threads normally pass through
// here with the state at 0.
CDiagContextThreadData& CDiagContextThreadData::GetThreadData(void)
{
    if (t_ThreadData) {
        return *t_ThreadData;
    }
    int state = s_ThreadDataState.load();
    if (state == 1  ||  state == 3) {
        if (s_ThreadDataState.compare_exchange_strong(state, state + 1)) {
            s_ThreadDataInitThread.store(s_SelfId());
        }
    } else if (state == 2  ||  state == 4) {
        // The same thread is back although its data is not stored yet, so building that data has
        // posted something. Going on would recurse without end, and the diagnostics cannot report
        // on themselves, hence the bare write to descriptor 2.
        if (s_ThreadDataInitThread.load() == s_SelfId()) {
            const char* text = state == 2
                ? "FATAL ERROR: inappropriate recursion initializing VORN "
                  "diagnostic framework.\n"
                : "FATAL ERROR: VORN diagnostic framework no longer "
                  "initialized.\n";
            ssize_t n = ::write(2, text, strlen(text));
            (void) n;
            ::abort();
        }
    }
    pthread_once(&s_ThreadDataKeyOnce, s_CreateThreadDataKey);
    CDiagContextThreadData* data = new CDiagContextThreadData;
    t_ThreadData = data;
    if (s_IsMainThread()) {
        // Registered once for the process. Data rebuilt after that cleanup has run gets no second
        // one, so posts still later in the exit find it in place.
        static std::atomic<bool> s_CleanupRegistered(false);
        if ( !s_CleanupRegistered.exchange(true) ) {
            atexit(s_MainThreadDataCleanup);
        }
    } else {
        pthread_setspecific(s_ThreadDataKey, data);
    }
    s_ThreadDataState.store(0);
    return *data;
}

// False before any data exists, while the first is being built, and again once the main thread's
// data has been cleaned up.
bool CDiagContextThreadData::IsInitialized(void)
{
    return s_ThreadDataState.load() == 0;
}

// Runs inside GetThreadData before t_ThreadData is set, so nothing called here may post or ask for
// the thread data. m_TID is settled here for as long as the data lives.
CDiagContextThreadData::CDiagContextThreadData(void)
    : m_Properties(0), m_DiagBuffer(new CDiagBuffer),
      m_TID(CDiagContext::IsUsingSystemThreadId()
            ? (TTID) pthread_self() : (TTID) s_GetThreadNumber()),
      m_ThreadPostNumber(0), m_RequestCtx(0), m_DefaultRequestCtx(0),
      m_CollectedMessages(0), m_CollectedCount(0)
{
}

// The request context goes back with owner -1, which lets SetRequestContext in another thread
// adopt it. Guards still on the list are taken off the process-wide count; otherwise every later
// post would go looking for a guard.
CDiagContextThreadData::~CDiagContextThreadData(void)
{
    if (m_RequestCtx) {
        m_RequestCtx->x_SetOwnerTID(-1);
        m_RequestCtx->RemoveReference();
    }
    if (m_DefaultRequestCtx) {
        m_DefaultRequestCtx->RemoveReference();
    }
    CDiagBuffer::sm_CollectGuards -= (int) m_CollectGuards.size();
    delete m_CollectedMessages;
    delete m_Properties;
    delete m_DiagBuffer;
}

// Makes the thread's default context on first use. Two references are taken on it, one for
// m_DefaultRequestCtx and one for m_RequestCtx, because the two are dropped separately.
CRequestContext& CDiagContextThreadData::GetRequestContext(void)
{
    if ( !m_RequestCtx ) {
        if ( !m_DefaultRequestCtx ) {
            m_DefaultRequestCtx =
                new CRequestContext(CRequestContext::fResetCountersOnStart);
            m_DefaultRequestCtx->AddReference();
            m_DefaultRequestCtx->SetAutoIncRequestIDOnPost(
                CRequestContext::GetDefaultAutoIncRequestIDOnPost());
        }
        m_RequestCtx = m_DefaultRequestCtx;
        m_RequestCtx->AddReference();
    }
    return *m_RequestCtx;
}

// Null brings back the default context, which is sure to exist after the GetRequestContext call at
// the top. A context belongs to one thread at a time: an unowned one, marked -1, is claimed, and
// one owned by another thread is used all the same, after a warning that is posted once.
void CDiagContextThreadData::SetRequestContext(CRequestContext* ctx)
{
    CRequestContext& cur = GetRequestContext();
    if (ctx == &cur) {
        return;
    }
    if ( !ctx ) {
        ctx = m_DefaultRequestCtx;
    }
    cur.x_SetOwnerTID(-1);
    long long owner = ctx->x_GetOwnerTID();
    if (owner == -1) {
        ctx->x_SetOwnerTID((long long) m_TID);
    } else if (owner != (long long) m_TID) {
        ERR_POST_XX_ONCE(107, 29, Error
                         << "Using the same CRequestContext in multiple threads "
                         "is unsafe!" << CStackTrace());
    }
    // The new reference is taken before the old one is dropped, with the pointer switched in
    // between, so m_RequestCtx does not name a released context at any point.
    ctx->AddReference();
    m_RequestCtx = ctx;
    cur.RemoveReference();
}

// Does not create a context: without one the state is Unset, and CDiagContext::GetAppState falls
// back on the process-wide state.
EDiagAppState CDiagContextThreadData::GetRequestAppState(void) const
{
    return m_RequestCtx ? m_RequestCtx->x_GetOwnAppState() : eAppState_Unset;
}

void CDiagContextThreadData::SetRequestAppState(EDiagAppState state)
{
    GetRequestContext().SetAppState(state);
}

// 0 stands for no request id, whether the context is missing or has none set. Like the state
// above, it is read without creating a context.
CDiagContextThreadData::TCount CDiagContextThreadData::GetRequestId(void) const
{
    return m_RequestCtx  &&  m_RequestCtx->IsSetRequestID()
        ? m_RequestCtx->GetRequestID() : 0;
}

void CDiagContextThreadData::SetRequestId(TCount id)
{
    GetRequestContext().SetRequestID(id);
}

CRequestContext& CDiagContext::GetRequestContext(void)
{
    return CDiagContextThreadData::GetThreadData().GetRequestContext();
}

void CDiagContext::SetRequestContext(CRequestContext* ctx)
{
    CDiagContextThreadData::GetThreadData().SetRequestContext(ctx);
}

CDiagContextThreadData::TProperties*
CDiagContextThreadData::GetProperties(EGetProperties flag)
{
    if ( !m_Properties  &&  flag == eThreadProps_Create ) {
        m_Properties = new TProperties;
    }
    return m_Properties;
}

// Advancing adds first and returns afterwards, so the first message of a thread is number 1;
// reading changes nothing.
CDiagContextThreadData::TCount
CDiagContextThreadData::GetThreadPostNumber(EPostNumberIncrement inc)
{
    return inc == ePostNumber_Advance ? ++m_ThreadPostNumber : m_ThreadPostNumber;
}

CDiagBuffer& GetDiagBuffer(void)
{
    return CDiagContextThreadData::GetThreadData().GetDiagBuffer();
}

/////////////////////////////////////////////////////////////////////////////
// CDiagContext

// One context per process, so its lazily made values have process-wide
// locks; they are never destroyed, as posts go on at exit.
DEFINE_STATIC_FAST_MUTEX(s_UidMutex);
DEFINE_STATIC_FAST_MUTEX(s_ApplicationNameMutex);
DEFINE_STATIC_FAST_MUTEX(s_SessionIdMutex);
DEFINE_STATIC_FAST_MUTEX(s_HitIdMutex);

// Values filled in on demand have small mutexes of their own: m_HostMutex for host, address and
// user name, and the file-level ones for uid, application name, session id and hit id.
// SetProperty, GetProperty and DeleteProperty guard m_Properties with CDiagLock instead.
struct SDiagContextImpl
{
    mutable CFastMutex m_HostMutex;

    // 0 means not made yet, which works because x_CreateUID sets the lowest bit. Being atomic, it
    // lets GetUID take its mutex for the first call only.
    mutable std::atomic<CDiagContext::TUID> m_Uid;
    mutable CEncodedString m_Host;
    string                 m_HostIp;
    CEncodedString         m_Username;
    mutable CEncodedString m_AppName;
    // Once true the name is final: SetAppName refuses a new one and GetAppName stops asking the
    // application.
    mutable std::atomic<bool> m_AppNameFrozen;
    mutable CEncodedString* m_DefaultSessionId;
    int                    m_ExitCode;
    bool                   m_ExitCodeSet;
    int                    m_ExitSignal;
    std::atomic<int>       m_GlobalAppState;
    std::map<string, string> m_Properties;
    // The early-message queue has its own lock: posters add to it after
    // leaving the handler, while another poster may still be inside it.
    std::atomic<std::list<SDiagMessage>*> m_Messages;
    size_t                 m_MaxMessages;   // under m_MessagesMutex
    CFastMutex             m_MessagesMutex;
    mutable string*        m_DefaultHitId;
    // Cleared when a new default hit id is set, so that the new value gets logged as well.
    mutable bool           m_HitIdLogged;
    CStopWatch             m_StopWatch;     // under s_UidMutex

    SDiagContextImpl(void)
        : m_Uid(0), m_AppNameFrozen(false), m_DefaultSessionId(0),
          m_ExitCode(0), m_ExitCodeSet(false), m_ExitSignal(0),
          m_GlobalAppState(eAppState_ProcessBegin), m_Messages(0),
          m_MaxMessages(100), m_DefaultHitId(0), m_HitIdLogged(false),
          m_StopWatch(true)
    {}
    ~SDiagContextImpl(void)
    {
        delete m_DefaultHitId;
        delete m_DefaultSessionId;
        delete m_Messages.load();
    }
};

std::atomic<CDiagContext::TPID> CDiagContext::sm_PID(0);
std::atomic<bool> CDiagContext::sm_TallogSeverityLocked(false);
static std::atomic<bool> s_DiagSetupFinished(false);
static std::atomic<CDiagContext::TCount> s_ProcessPostCount(0);

const char* CDiagContext::kProperty_UserName  = "user";
const char* CDiagContext::kProperty_HostName  = "host";
const char* CDiagContext::kProperty_HostIP    = "host_ip_addr";
const char* CDiagContext::kProperty_AppName   = "app_name";
const char* CDiagContext::kProperty_ExitSig   = "exit_signal";
const char* CDiagContext::kProperty_ExitCode  = "exit_code";
const char* CDiagContext::kProperty_AppState  = "app_state";
const char* CDiagContext::kProperty_ClientIP  = "client_ip";
const char* CDiagContext::kProperty_SessionID = "session_id";
const char* CDiagContext::kProperty_ReqStatus = "request_status";
const char* CDiagContext::kProperty_ReqTime   = "request_time";
const char* CDiagContext::kProperty_BytesRd   = "bytes_rd";
const char* CDiagContext::kProperty_BytesWr   = "bytes_wr";

CDiagContext& GetDiagContext(void)
{
    // Never destroyed: messages may be posted during static destruction
    static CDiagContext* s_Context = new CDiagContext;
    return *s_Context;
}

CDiagContext::CDiagContext(void)
    : m_Impl(new SDiagContextImpl)
{
}

CDiagContext::~CDiagContext(void)
{
    delete m_Impl;
}

// Cached, as each message asks for it. A forked child therefore shows its parent's number until
// UpdatePID runs.
CDiagContext::TPID CDiagContext::GetPID(void)
{
    TPID pid = sm_PID.load(std::memory_order_relaxed);
    if ( !pid ) {
        pid = (TPID) getpid();
        sm_PID.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// Returns false when the cached pid still matches. sm_PID is exchanged before the new uid is made,
// because x_CreateUID mixes in GetPID; the other way round the child's uid would carry the
// parent's pid. The record posted at the end ties the child to its parent by the old uid and pid.
bool CDiagContext::UpdatePID(void)
{
    TPID new_pid = (TPID) getpid();
    if (new_pid == sm_PID) {
        return false;
    }
    TPID old_pid = sm_PID.exchange(new_pid);
    CDiagContext& ctx = GetDiagContext();
    TUID old_uid;
    {{
        CFastMutexGuard guard(s_UidMutex);
        old_uid = ctx.m_Impl->m_Uid.load();
        ctx.m_Impl->m_Uid.store(ctx.x_CreateUID());
    }}
    ctx.Extra()
        .Print("action", "fork")
        .Print("parent_guid", ctx.GetStringUID(old_uid))
        .Print("parent_pid", NStr::UInt8ToString(old_pid))
        .Flush();
    return true;
}

// Packs 16 bits of a host-name hash, 16 bits of the pid and 32 bits of time. For host a, pid 1234
// and time 100 the hash is 212 * 1265 + 97 = 268277, hex 417F5, of which 17F5 stays; the pid is
// hex 04D2, the time part 100 * 16 + 1 = 1601, hex 641, and the uid 17F504D200000641.
CDiagContext::TUID CDiagContext::x_CreateUID(void) const
{
    long long pid = (long long) GetPID();
    long long t = (long long) time(0);
    string host = GetHost();
    // Wraps around on long host names: unsigned, so that is defined
    unsigned long long h = 212;
    for (char c : host) {
        // The step through signed char gives the same hash whether plain char is signed or
        // unsigned on the platform.
        h = h * 1265 + (unsigned long long) (long long) (signed char) c;
    }
    return (TUID) (((unsigned long long) (h & 0xFFFF) << 48)
                   | ((unsigned long long) (pid & 0xFFFF) << 32)
                   | ((unsigned long long) (t << 4) & 0xFFFFFFFFULL)
                   | 1);
}

// Checked again under the mutex, so two threads arriving together agree on one uid. x_CreateUID
// takes the host mutex while this one is held; code that holds the host mutex must therefore not
// ask for the uid.
CDiagContext::TUID CDiagContext::GetUID(void) const
{
    TUID uid = m_Impl->m_Uid.load();
    if (uid) {
        return uid;
    }
    CFastMutexGuard guard(s_UidMutex);
    uid = m_Impl->m_Uid.load();
    if ( !uid ) {
        uid = x_CreateUID();
        m_Impl->m_Uid.store(uid);
    }
    return uid;
}

// Keeps the host and pid halves and the lowest four bits and puts in the current time:
// 17F504D200000641 at time 101 becomes 17F504D200000651. The stored uid does not change, and 0
// means to start from it.
CDiagContext::TUID CDiagContext::UpdateUID(TUID uid) const
{
    if ( !uid ) {
        uid = GetUID();
    }
    long long t = (long long) time(0);
    return (TUID) (((unsigned long long) uid & 0xFFFFFFFF0000000FULL)
                   | ((unsigned long long) (t << 4) & 0xFFFFFFFFULL));
}

// buf needs room for 17 characters, sixteen hex digits and the terminator. Both halves are padded
// to eight digits, so zeros in the middle are kept.
void CDiagContext::GetStringUID(TUID uid, char* buf) const
{
    if ( !uid ) {
        uid = GetUID();
    }
    unsigned long long u = (unsigned long long) uid;
    snprintf(buf, 17, "%08X%08X", (unsigned) (u >> 32), (unsigned) (u & 0xFFFFFFFF));
}

string CDiagContext::GetStringUID(TUID uid) const
{
    char buf[17];
    GetStringUID(uid, buf);
    return string(buf);
}

string CDiagContext::GetUsername(void) const
{
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    return m_Impl->m_Username.GetOriginalString();
}

void CDiagContext::SetUsername(const string& username)
{
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    m_Impl->m_Username.SetString(username);
}

// Tries the name set or found earlier, then the host address, then uname and last SERVER_ADDR.
// What the last two give is kept in m_Host, so the system is not asked again; an address from
// SetHostIP is returned but not stored as a name.
string CDiagContext::GetHost(void) const
{
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    if ( !m_Impl->m_Host.GetOriginalString().empty() ) {
        return m_Impl->m_Host.GetOriginalString();
    }
    if ( !m_Impl->m_HostIp.empty() ) {
        return m_Impl->m_HostIp;
    }
    struct utsname buf;
    if (uname(&buf) >= 0) {
        m_Impl->m_Host.SetString(buf.nodename);
    } else {
        const char* servaddr = s_GetEnv("SERVER_ADDR");
        if (servaddr  &&  *servaddr) {
            m_Impl->m_Host.SetString(servaddr);
        }
    }
    return m_Impl->m_Host.GetOriginalString();
}

// GetHost is called between the two locked parts because it takes the same mutex. If another
// thread sets a name in that gap, the final read returns that one.
string CDiagContext::GetEncodedHost(void) const
{
    {{
        CFastMutexGuard guard(m_Impl->m_HostMutex);
        if ( !m_Impl->m_Host.GetOriginalString().empty() ) {
            return m_Impl->m_Host.GetEncodedString();
        }
        if ( !m_Impl->m_HostIp.empty() ) {
            return m_Impl->m_HostIp;
        }
    }}
    GetHost();
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    return m_Impl->m_Host.GetEncodedString();
}

// Reports what is stored and looks nothing up, so it may be empty where GetHost would find a name.
string CDiagContext::GetHostname(void) const
{
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    return m_Impl->m_Host.GetOriginalString();
}

string CDiagContext::GetEncodedHostname(void) const
{
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    return m_Impl->m_Host.GetEncodedString();
}

void CDiagContext::SetHostname(const string& hostname)
{
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    m_Impl->m_Host.SetString(hostname);
}

// A bad address clears the old one as well. The mutex is released before the error is posted,
// since writing the prefix of a post asks for the host under the same mutex.
void CDiagContext::SetHostIP(const string& ip)
{
    if ( !NStr::IsIPAddress(ip) ) {
        {{
            CFastMutexGuard guard(m_Impl->m_HostMutex);
            m_Impl->m_HostIp.clear();
        }}
        ERR_POST("Bad host IP value: " << ip);
        return;
    }
    CFastMutexGuard guard(m_Impl->m_HostMutex);
    m_Impl->m_HostIp = ip;
}

// The application's display name; without an application object the
// base name of the running executable, which does not change: read once.
static string s_GetProgramName(bool* have_app)
{
    {{
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        *have_app = CVornApplication::Instance() != 0;
        if (*have_app) {
            return CVornApplication::GetAppName(CVornApplication::eAppName_Display);
        }
    }}
    static const string* s_Name =
        new string(CVornApplication::GetAppName(CVornApplication::eAppName_Display));
    return *s_Name;
}

// Until an application object has supplied a non-empty name, each call asks again, so a name taken
// from the executable can still be replaced. The frozen mark is tested a second time under the
// mutex, so that a name set meanwhile through SetAppName is not overwritten.
string CDiagContext::GetAppName(void) const
{
    if ( !m_Impl->m_AppNameFrozen.load() ) {
        // Asked outside the name's mutex: the instance mutex comes first
        bool have_app = false;
        string name = s_GetProgramName(&have_app);
        CFastMutexGuard guard(s_ApplicationNameMutex);
        if ( !m_Impl->m_AppNameFrozen.load() ) {
            m_Impl->m_AppName.SetString(name);
            if (have_app  &&  !name.empty()) {
                m_Impl->m_AppNameFrozen.store(true);
            }
        }
    }
    CFastMutexGuard guard(s_ApplicationNameMutex);
    return m_Impl->m_AppName.GetOriginalString();
}

string CDiagContext::GetEncodedAppName(void) const
{
    if ( !m_Impl->m_AppNameFrozen.load() ) {
        GetAppName();
    }
    CFastMutexGuard guard(s_ApplicationNameMutex);
    return m_Impl->m_AppName.GetEncodedString();
}

// Works once: whatever is set here freezes the name, empty text included. The errors are posted
// with the mutex free, as a post in the new format reads the application name.
void CDiagContext::SetAppName(const string& app_name)
{
    if (m_Impl->m_AppNameFrozen.load()) {
        ERR_POST("Application name cannot be changed.");
        return;
    }
    bool encoded;
    {{
        CFastMutexGuard guard(s_ApplicationNameMutex);
        m_Impl->m_AppName.SetString(app_name);
        m_Impl->m_AppNameFrozen.store(true);
        encoded = m_Impl->m_AppName.IsEncoded();
    }}
    if (encoded) {
        ERR_POST("Illegal characters in application name: '" << app_name
                 << "', using URL-encode.");
    }
}

// Reads the file on the first call and keeps the text for good, so later changes to the file go
// unseen. The string is not freed, which keeps the returned reference good; the second load under
// the lock stops two threads from each making a copy.
static const string& s_ReadFirstLine(const char* path, std::atomic<string*>& cache)
{
    string* value = cache.load();
    if ( !value ) {
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        value = cache.load();
        if ( !value ) {
            value = new string(s_ReadString(path));
            cache.store(value);
        }
    }
    return *value;
}

const string& CDiagContext::GetHostRole(void)
{
    static std::atomic<string*> s_HostRole(0);
    return s_ReadFirstLine("/etc/vorn/role", s_HostRole);
}

const string& CDiagContext::GetHostLocation(void)
{
    static std::atomic<string*> s_HostLocation(0);
    return s_ReadFirstLine("/etc/vorn/location", s_HostLocation);
}

// The thread's request state hides the process-wide one, so while one thread is inside a request
// the others may still report the process state.
EDiagAppState CDiagContext::GetAppState(void) const
{
    EDiagAppState state =
        CDiagContextThreadData::GetThreadData().GetRequestAppState();
    return state != eAppState_Unset ? state : GetGlobalAppState();
}

EDiagAppState CDiagContext::GetGlobalAppState(void) const
{
    return (EDiagAppState) m_Impl->m_GlobalAppState.load();
}

void CDiagContext::SetGlobalAppState(EDiagAppState state)
{
    m_Impl->m_GlobalAppState.store(state);
}

// Process states are shared and also end this thread's request state, which would otherwise go on
// hiding them in GetAppState. Request states stay with the thread. Unset is not accepted and is
// reported as invalid.
void CDiagContext::SetAppState(EDiagAppState state)
{
    CDiagContextThreadData& data = CDiagContextThreadData::GetThreadData();
    switch (state) {
    case eAppState_ProcessBegin:
    case eAppState_ProcessRunning:
    case eAppState_ProcessEnd:
        data.SetRequestAppState(eAppState_Unset);
        SetGlobalAppState(state);
        break;
    case eAppState_RequestBegin:
    case eAppState_RequestRunning:
    case eAppState_RequestEnd:
        data.SetRequestAppState(state);
        break;
    default:
        ERR_POST_XX(107, 17, "Invalid EDiagAppState value");
    }
}

void CDiagContext::SetAppState(EDiagAppState state, EPropertyMode mode)
{
    switch (mode) {
    case ePropertyMode_Auto:
        SetAppState(state);
        break;
    case ePropertyMode_Global:
        SetGlobalAppState(state);
        break;
    case ePropertyMode_Thread:
        CDiagContextThreadData::GetThreadData().SetRequestAppState(state);
        break;
    }
}

bool CDiagContext::x_DiagAtApplicationLevel(void) const
{
    EDiagAppState state = GetAppState();
    return state == eAppState_ProcessBegin  ||  state == eAppState_ProcessRunning
        ||  state == eAppState_ProcessEnd;
}

// Indexed by EDiagAppState, so the order must follow the enumeration from Unset to RequestEnd.
static const char* const kAppStateStr[] = {
    "NS", "PB", "P", "PE", "RB", "R", "RE"
};

const char* s_AppStateToStr(EDiagAppState state)
{
    return (state >= eAppState_Unset  &&  state <= eAppState_RequestEnd)
        ? kAppStateStr[state] : kAppStateStr[0];
}

// NS cannot be read back, as the search starts after Unset. AB, A and AE are accepted as well for
// the three process states. Other text throws CException, which SetProperty catches, leaving the
// state as it was.
EDiagAppState s_StrToAppState(const string& state)
{
    for (int st = (int) eAppState_ProcessBegin;
         st <= (int) eAppState_RequestEnd;  ++st) {
        if (state == kAppStateStr[st]) {
            return (EDiagAppState) st;
        }
    }
    if (state == "AB") return eAppState_ProcessBegin;
    if (state == "A")  return eAppState_ProcessRunning;
    if (state == "AE") return eAppState_ProcessEnd;
    VORN_THROW(CException, eUnknown, "Invalid EDiagAppState value");
}

// The session id of requests that have none of their own.
string CDiagContext::GetDefaultSessionID(void) const
{
    // While the stored id is empty the settings are looked up again at each call; once there is
    // text it stays until SetDefaultSessionID.
    CFastMutexGuard guard(s_SessionIdMutex);
    if ( !m_Impl->m_DefaultSessionId ) {
        m_Impl->m_DefaultSessionId = new CEncodedString;
    }
    if (m_Impl->m_DefaultSessionId->GetOriginalString().empty()) {
        string value = VORN_DIAG_PARAM(Log, Http_Session_Id);
        if (value.empty()) {
            value = VORN_DIAG_PARAM(Log, Session_Id);
        }
        m_Impl->m_DefaultSessionId->SetString(value);
    }
    return m_Impl->m_DefaultSessionId->GetOriginalString();
}

void CDiagContext::SetDefaultSessionID(const string& session_id)
{
    CFastMutexGuard guard(s_SessionIdMutex);
    if ( !m_Impl->m_DefaultSessionId ) {
        m_Impl->m_DefaultSessionId = new CEncodedString;
    }
    m_Impl->m_DefaultSessionId->SetString(session_id);
}

string CDiagContext::GetSessionID(void) const
{
    return GetRequestContext().GetSessionID();
}

string CDiagContext::GetEncodedSessionID(void) const
{
    CRequestContext& rctx = GetRequestContext();
    if (rctx.IsSetSessionID()) {
        return rctx.GetEncodedSessionID();
    }
    // Called for its effect: it makes m_DefaultSessionId, which the return below follows without a
    // test.
    GetDefaultSessionID();
    CFastMutexGuard guard(s_SessionIdMutex);
    return m_Impl->m_DefaultSessionId->GetEncodedString();
}

static std::atomic<unsigned> s_HitIdCounter(0);

// Joins the 64-bit uid with a second half that has the thread id from bit 40, the request id in
// bits 16 to 39 and a counter in the low 16. Thread 2, request 5 and counter 1 give
// 0000020000050001 there. A default id fills the request bits with ones, and a missing request
// leaves them 0.
string CDiagContext::x_GetNextHitID(bool is_default) const
{
    unsigned long long uid = (unsigned long long) GetUID();
    CDiagContextThreadData& data = CDiagContextThreadData::GetThreadData();
    unsigned long long lo = (unsigned long long) data.GetTID() << 40;
    if (is_default) {
        lo |= 0xFFFFFF0000ULL;
    } else if (data.GetRequestId()) {
        lo |= (data.GetRequestId() << 16) & 0xFFFFFF0000ULL;
    }
    // Only 16 bits of the counter are used, so this part comes round again after 65536 ids.
    lo |= (unsigned long long) (++s_HitIdCounter & 0xFFFF);
    char buf[40];
    snprintf(buf, sizeof(buf), "%08X%08X%08X%08X",
             (unsigned) (uid >> 32), (unsigned) (uid & 0xFFFFFFFF),
             (unsigned) (lo >> 32), (unsigned) (lo & 0xFFFFFFFF));
    return buf;
}

string CDiagContext::GetNextHitID(void) const
{
    return x_GetNextHitID(false);
}

// True for empty text too, and x_GetDefaultHitID depends on it: an unset SGE_TASK_ID stays empty
// and suppresses the suffix, where text such as "none" is replaced by 1.
static bool s_AllDigits(const string& str)
{
    for (char c : str) {
        if (c < '0'  ||  c > '9') return false;
    }
    return true;
}

// Settles the process's hit id: the stored one, else Http_Hit_Id, else Hit_Id with the marks of a
// batch job added, else a new one if flag asks for it. The mutex is held to the end because
// x_LogHitID expects it.
string CDiagContext::x_GetDefaultHitID(EDefaultHitIDFlags flag) const
{
    CFastMutexGuard guard(s_HitIdMutex);
    if (m_Impl->m_DefaultHitId  &&  !m_Impl->m_DefaultHitId->empty()) {
        return *m_Impl->m_DefaultHitId;
    }
    if ( !m_Impl->m_DefaultHitId ) {
        m_Impl->m_DefaultHitId = new string;
    }
    string& hit_id = *m_Impl->m_DefaultHitId;
    // A client may send a list: the last one counts
    hit_id = CRequestContext::SelectLastHitID(VORN_DIAG_PARAM(Log, Http_Hit_Id));
    if (hit_id.empty()) {
        hit_id = CRequestContext::SelectLastHitID(VORN_DIAG_PARAM(Log, Hit_Id));
        if ( !hit_id.empty() ) {
            string job  = s_GetEnvString("JOB_ID");
            string task = s_GetEnvString("SGE_TASK_ID");
            if ( !s_AllDigits(task) ) {
                task = "1";
            }
            if ( !job.empty()  &&  !task.empty() ) {
                // Job 77 and task 3 turn the id H into H.00077.003. A job part that is already
                // there is not added twice, and the task part is then looked for only behind it.
                string j = ".000" + job;
                string k = ".00" + task;
                size_t pos = hit_id.find(j);
                if (pos == string::npos) {
                    hit_id += j + k;
                } else if (hit_id.find(k, pos + j.size()) == string::npos) {
                    hit_id += k;
                }
            }
        }
    }
    if (hit_id.empty()  &&  flag == eDefaultHitId_Generate) {
        hit_id = x_GetNextHitID(true);
    }
    x_LogHitID();
    return hit_id;
}

string CDiagContext::GetDefaultHitID(void) const
{
    return x_GetDefaultHitID(eDefaultHitId_Generate);
}

void CDiagContext::SetDefaultHitID(const string& hit_id)
{
    CFastMutexGuard guard(s_HitIdMutex);
    if ( !m_Impl->m_DefaultHitId ) {
        m_Impl->m_DefaultHitId = new string;
    }
    *m_Impl->m_DefaultHitId = hit_id;
    m_Impl->m_HitIdLogged = false;
    x_LogHitID();
}

bool CDiagContext::x_IsSetDefaultHitID(void) const
{
    CFastMutexGuard guard(s_HitIdMutex);
    return m_Impl->m_DefaultHitId  &&  !m_Impl->m_DefaultHitId->empty();
}

void CDiagContext::x_LogHitID_WithLock(void) const
{
    CFastMutexGuard guard(s_HitIdMutex);
    x_LogHitID();
}

// The caller holds the hit-id mutex.
void CDiagContext::x_LogHitID(void) const
{
    // During a request nothing is written and nothing marked as logged, so the next call made at
    // process level can still log the id.
    if (m_Impl->m_HitIdLogged  ||  !m_Impl->m_DefaultHitId
        ||  m_Impl->m_DefaultHitId->empty()  ||  !x_DiagAtApplicationLevel()) {
        return;
    }
    Extra().Print("vorn_phid", *m_Impl->m_DefaultHitId).Flush();
    m_Impl->m_HitIdLogged = true;
}

// Does nothing while the cached pid still matches. By the time the start record is written
// UpdatePID has renewed pid and uid, so the record carries the child's own.
void CDiagContext::UpdateOnFork(TForkFlags flags)
{
    if ( !UpdatePID() ) {
        return;
    }
    CDiagContext& ctx = GetDiagContext();
    if (flags & fFork_RestartTimer) {
        CFastMutexGuard guard(s_UidMutex);
        ctx.m_Impl->m_StopWatch.Restart();
    }
    if (flags & fFork_LogStart) {
        ctx.PrintStart(string());
    }
}

string CDiagContext::x_GetRunTime(void) const
{
    CFastMutexGuard guard(s_UidMutex);
    return m_Impl->m_StopWatch.AsString(CTimeFormat());
}

std::map<string, string> CDiagContext::x_GetGlobalProperties(void) const
{
    return m_Impl->m_Properties;
}

CDiagContextThreadData::TCount CDiagContextThreadData::IncRequestId(void)
{
    return GetRequestContext().SetRequestID();
}

unsigned long long GetDiagRequestId(void)
{
    return CDiagContextThreadData::GetThreadData().GetRequestId();
}

void SetDiagRequestId(unsigned long long id)
{
    CDiagContextThreadData::GetThreadData().SetRequestId(id);
}

// Names whose values belong to the process as a whole. In Auto mode GetProperty and DeleteProperty
// pass over the thread's properties for them.
bool IsGlobalProperty(const string& name)
{
    return name == CDiagContext::kProperty_UserName
        ||  name == CDiagContext::kProperty_HostName
        ||  name == CDiagContext::kProperty_HostIP
        ||  name == CDiagContext::kProperty_AppName
        ||  name == CDiagContext::kProperty_ExitCode
        ||  name == CDiagContext::kProperty_ExitSig;
}

static int s_StrToIntOrZero(const string& value)
{
    // Failures give 0, which is also what a bad value stands for
    return NStr::StringToInt(value, NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly
                             | NStr::fS2N_LeadingSpaces);
}

// Names the context knows go to their own setters, whatever the mode. Any other name goes into the
// process-wide map in Global mode and into this thread's map in Thread and Auto mode, which is
// also where an Auto read looks first.
void CDiagContext::SetProperty(const string& name, const string& value,
                               EPropertyMode mode)
{
    if (name == kProperty_UserName)  { SetUsername(value); return; }
    if (name == kProperty_HostName)  { SetHostname(value); return; }
    if (name == kProperty_HostIP)    { SetHostIP(value); return; }
    if (name == kProperty_AppName)   { SetAppName(value); return; }
    if (name == kProperty_ExitCode) {
        m_Impl->m_ExitCode = s_StrToIntOrZero(value);
        m_Impl->m_ExitCodeSet = true;
        return;
    }
    if (name == kProperty_ExitSig) {
        m_Impl->m_ExitSignal = s_StrToIntOrZero(value);
        return;
    }
    if (name == kProperty_AppState) {
        try {
            SetAppState(s_StrToAppState(value));
        }
        catch (const CException&) {
        }
        return;
    }
    // These act on the request context of the calling thread. request_time can be read through
    // GetProperty but not set: naming it here changes nothing.
    if (name == kProperty_ClientIP  ||  name == kProperty_SessionID
        ||  name == kProperty_ReqStatus  ||  name == kProperty_BytesRd
        ||  name == kProperty_BytesWr  ||  name == kProperty_ReqTime) {
        CRequestContext& rctx = GetRequestContext();
        if (name == kProperty_ClientIP) {
            rctx.SetClientIP(value);
        } else if (name == kProperty_SessionID) {
            rctx.SetSessionID(value);
        } else if (name == kProperty_ReqStatus) {
            if (value.empty()) {
                rctx.UnsetRequestStatus();
            } else {
                rctx.SetRequestStatus(NStr::StringToInt(value, NStr::fS2N_NoThrow));
            }
        } else if (name == kProperty_BytesRd) {
            rctx.SetBytesRd(NStr::StringToInt8(value, NStr::fS2N_NoThrow));
        } else if (name == kProperty_BytesWr) {
            rctx.SetBytesWr(NStr::StringToInt8(value, NStr::fS2N_NoThrow));
        }
        return;
    }
    if (mode == ePropertyMode_Global) {
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        m_Impl->m_Properties[name] = value;
    } else {
        (*CDiagContextThreadData::GetThreadData()
         .GetProperties(CDiagContextThreadData::eThreadProps_Create))[name] = value;
    }
    // Reached by ordinary names alone. The fixed ones have returned above, so auto-write does not
    // echo them.
    if (GetAutoWrite()) {
        CDiagLock lock(CDiagLock::eDiagLock_Read);
        PrintExtra(name + "=" + value);
    }
}

// Auto mode looks in the thread first and then in the process-wide map, while Thread mode stops at
// the thread. A name found nowhere gives an empty string, the same as one set to empty text.
string CDiagContext::GetProperty(const string& name, EPropertyMode mode) const
{
    if (name == kProperty_UserName)  return GetUsername();
    if (name == kProperty_HostName)  return GetHostname();
    if (name == kProperty_HostIP) {
        CFastMutexGuard guard(m_Impl->m_HostMutex);
        return m_Impl->m_HostIp;
    }
    if (name == kProperty_AppName)   return GetAppName();
    if (name == kProperty_ExitCode)  return NStr::IntToString(m_Impl->m_ExitCode);
    if (name == kProperty_ExitSig)   return NStr::IntToString(m_Impl->m_ExitSignal);
    if (name == kProperty_AppState)  return s_AppStateToStr(GetAppState());
    if (name == kProperty_SessionID) return GetSessionID();
    if (name == kProperty_ClientIP  ||  name == kProperty_ReqStatus
        ||  name == kProperty_ReqTime  ||  name == kProperty_BytesRd
        ||  name == kProperty_BytesWr) {
        CRequestContext& rctx = GetRequestContext();
        if (name == kProperty_ClientIP) {
            return rctx.IsSetClientIP() ? rctx.GetClientIP() : string();
        }
        if (name == kProperty_ReqStatus) {
            return rctx.IsSetRequestStatus()
                ? NStr::IntToString(rctx.GetRequestStatus()) : string();
        }
        if (name == kProperty_ReqTime) {
            return rctx.GetRequestTimer().AsString(CTimeFormat());
        }
        return NStr::Int8ToString(name == kProperty_BytesRd ? rctx.GetBytesRd()
                                                            : rctx.GetBytesWr());
    }
    if (mode == ePropertyMode_Thread
        ||  (mode == ePropertyMode_Auto  &&  !IsGlobalProperty(name))) {
        CDiagContextThreadData::TProperties* props =
            CDiagContextThreadData::GetThreadData()
            .GetProperties(CDiagContextThreadData::eThreadProps_IfExists);
        if (props) {
            auto it = props->find(name);
            if (it != props->end()) return it->second;
        }
        if (mode == ePropertyMode_Thread) return string();
    }
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    auto it = m_Impl->m_Properties.find(name);
    return it != m_Impl->m_Properties.end() ? it->second : string();
}

// Removes at most one value. If the thread has one, the process-wide value of the same name stays
// and shows through again in Auto mode.
void CDiagContext::DeleteProperty(const string& name, EPropertyMode mode)
{
    if (mode == ePropertyMode_Thread
        ||  (mode == ePropertyMode_Auto  &&  !IsGlobalProperty(name))) {
        CDiagContextThreadData::TProperties* props =
            CDiagContextThreadData::GetThreadData()
            .GetProperties(CDiagContextThreadData::eThreadProps_IfExists);
        if (props) {
            auto it = props->find(name);
            if (it != props->end()) {
                props->erase(it);
                return;
            }
        }
        if (mode == ePropertyMode_Thread) return;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    m_Impl->m_Properties.erase(name);
}

int CDiagContext::GetExitCode(void) const    { return m_Impl->m_ExitCode; }
bool CDiagContext::IsSetExitCode(void) const { return m_Impl->m_ExitCodeSet; }
int CDiagContext::GetExitSignal(void) const  { return m_Impl->m_ExitSignal; }

CDiagContext::TCount CDiagContext::GetProcessPostNumber(EPostNumberIncrement inc)
{
    return inc == ePostNumber_Advance ? ++s_ProcessPostCount : s_ProcessPostCount.load();
}

void CDiagContext::UseSystemThreadId(bool value)
{
    VORN_PARAM_TYPE(Diag, Print_System_TID)::SetDefault(value);
}
bool CDiagContext::IsUsingSystemThreadId(void)
{
    return VORN_DIAG_PARAM(Diag, Print_System_TID);
}
void CDiagContext::SetAutoWrite(bool value)
{
    VORN_PARAM_TYPE(Diag, AutoWrite_Context)::SetDefault(value);
}
bool CDiagContext::GetAutoWrite(void)
{
    return VORN_DIAG_PARAM(Diag, AutoWrite_Context);
}
void CDiagContext::SetOldPostFormat(bool value)
{
    VORN_PARAM_TYPE(Diag, Old_Post_Format)::SetDefault(value);
}
bool CDiagContext::IsSetOldPostFormat(void)
{
    return VORN_DIAG_PARAM(Diag, Old_Post_Format);
}
void CDiagContext::SetLogTruncate(bool value)
{
    VORN_PARAM_TYPE(Log, Truncate)::SetDefault(value);
}
bool CDiagContext::GetLogTruncate(void)
{
    return VORN_DIAG_PARAM(Log, Truncate);
}

void CDiagContext::SetDefaultClientIP(const string& client_ip)
{
    VORN_PARAM_TYPE(Log, Client_Ip)::SetDefault(client_ip);
}

string CDiagContext::GetDefaultClientIP(void)
{
    return VORN_DIAG_PARAM(Log, Client_Ip);
}

void CDiagContext::x_FinalizeSetupDiag(void)
{
    s_DiagSetupFinished.store(true);
}

bool CDiagContext::x_IsSetupDiagFinalized(void)
{
    return s_DiagSetupFinished.load();
}

// The word off, in any letter case, stands for no limit and is kept as kMax, for which
// ApproveMessage does not ask the rate control. Other text is read as a number.
std::istream& operator>>(std::istream& in, CLogRateLimit& lim)
{
    lim.Set(CLogRateLimit::kMax);
    string line;
    std::getline(in, line);
    if ( !NStr::EqualNocase(line, "off") ) {
        lim.Set(NStr::StringToUInt(line));
    }
    return in;
}

// Limit and period go in pairs, one for each kind of record: 50000 application log records in 10
// seconds, and 5000 in 1 second for errors and again for traces.
VORN_PARAM_DEF_EX(CLogRateLimit, Diag, Tallog_Rate_Limit, 50000, fParam_NoThread,
                  DIAG_TALLOG_RATE_LIMIT);
VORN_PARAM_DEF_EX(unsigned int, Diag, Tallog_Rate_Period, 10, fParam_NoThread,
                  DIAG_TALLOG_RATE_PERIOD);
VORN_PARAM_DEF_EX(CLogRateLimit, Diag, ErrLog_Rate_Limit, 5000, fParam_NoThread,
                  DIAG_ERRLOG_RATE_LIMIT);
VORN_PARAM_DEF_EX(unsigned int, Diag, ErrLog_Rate_Period, 1, fParam_NoThread,
                  DIAG_ERRLOG_RATE_PERIOD);
VORN_PARAM_DEF_EX(CLogRateLimit, Diag, TraceLog_Rate_Limit, 5000, fParam_NoThread,
                  DIAG_TRACELOG_RATE_LIMIT);
VORN_PARAM_DEF_EX(unsigned int, Diag, TraceLog_Rate_Period, 1, fParam_NoThread,
                  DIAG_TRACELOG_RATE_PERIOD);

DEFINE_STATIC_FAST_MUTEX(s_RateMutex);

namespace {
// The rate control of each kind, made on first need; under s_RateMutex
struct SLogRates
{
    CRequestRateControl* m_TallogRate = 0;
    CRequestRateControl* m_ErrorRate  = 0;
    CRequestRateControl* m_TraceRate  = 0;
    bool                 m_TallogSuspended = false;
    bool                 m_ErrorSuspended  = false;
    bool                 m_TraceSuspended  = false;
    // Kept beside the controls so that the notice about a refused message can quote the values in
    // force. Both arrays are indexed by ELogRate_Type, as is kLogRateWord.
    unsigned int         m_Limit[3] = { 0, 0, 0 };
    unsigned int         m_Period[3] = { 0, 0, 0 };

    // Returns the pointer by reference, so that s_ResetLogRate can store a new control through it.
    CRequestRateControl*& Rate(int type)
    {
        return type == CDiagContext::eLogRate_Tallog ? m_TallogRate
            : type == CDiagContext::eLogRate_Error ? m_ErrorRate : m_TraceRate;
    }
    bool& Suspended(int type)
    {
        return type == CDiagContext::eLogRate_Tallog ? m_TallogSuspended
            : type == CDiagContext::eLogRate_Error ? m_ErrorSuspended : m_TraceSuspended;
    }
};
}

static SLogRates& s_GetLogRates(void)
{
    static SLogRates* s_Rates = new SLogRates;   // posts go on at exit
    return *s_Rates;
}

static const char* const kLogRateWord[3] = { "tallog", "error", "trace" };

static unsigned int s_ReadLogRateLimit(CDiagContext::ELogRate_Type type)
{
    switch (type) {
    case CDiagContext::eLogRate_Tallog:
        return VORN_DIAG_PARAM(Diag, Tallog_Rate_Limit);
    case CDiagContext::eLogRate_Error:
        return VORN_DIAG_PARAM(Diag, ErrLog_Rate_Limit);
    default:
        return VORN_DIAG_PARAM(Diag, TraceLog_Rate_Limit);
    }
}

static unsigned int s_ReadLogRatePeriod(CDiagContext::ELogRate_Type type)
{
    switch (type) {
    case CDiagContext::eLogRate_Tallog:
        return VORN_DIAG_PARAM(Diag, Tallog_Rate_Period);
    case CDiagContext::eLogRate_Error:
        return VORN_DIAG_PARAM(Diag, ErrLog_Rate_Period);
    default:
        return VORN_DIAG_PARAM(Diag, TraceLog_Rate_Period);
    }
}

// Under s_RateMutex: the control of a kind from the given values.
static void s_ResetLogRate(int type, unsigned int limit, unsigned int period)
{
    // The suspended mark is cleared along with the new values, so the first refusal under them is
    // announced again. A control that exists is reset in place and not replaced.
    SLogRates& rates = s_GetLogRates();
    rates.m_Limit[type] = limit;
    rates.m_Period[type] = period;
    rates.Suspended(type) = false;
    CTimeSpan span((std::int64_t) period, 0);
    if ( !rates.Rate(type) ) {
        rates.Rate(type) = new CRequestRateControl(
            limit, span, CTimeSpan(0, 0), CRequestRateControl::eThrottleFail,
            CRequestRateControl::eModeDiscrete);
    } else {
        rates.Rate(type)->Reset(
            limit, span, CTimeSpan(0, 0), CRequestRateControl::eThrottleFail,
            CRequestRateControl::eModeDiscrete);
    }
}

// Needs s_RateMutex held. The parameters are read when a kind is first used; after that the
// control changes only through the setters and ResetLogRates.
static void s_InitLogRate(int type)
{
    if ( !s_GetLogRates().Rate(type) ) {
        CDiagContext::ELogRate_Type t = (CDiagContext::ELogRate_Type) type;
        s_ResetLogRate(type, s_ReadLogRateLimit(t), s_ReadLogRatePeriod(t));
    }
}

// Application log records count as tallog whatever their severity. Of the rest, Info and Trace
// share one budget, and Warning and above share the other.
CDiagContext::ELogRate_Type CDiagContext::x_GetLogRateType(const SDiagMessage& msg)
{
    TDiagPostFlags flags = msg.m_Flags;
    if (flags & ePostFlag_Default) {
        flags |= CDiagBuffer::sm_PostFlags.load(std::memory_order_relaxed);
    }
    if (flags & ePostFlag_ApplicationLog) {
        return eLogRate_Tallog;
    }
    return msg.m_Severity == eDiag_Info  ||  msg.m_Severity == eDiag_Trace
        ? eLogRate_Trace : eLogRate_Error;
}

// Besides the verdict it tells, through show_warning, whether this refusal is the first since a
// message of the kind was let through. A burst thus yields one notice: of three refusals in a row
// only the first sets it. show_warning may be null.
bool CDiagContext::ApproveMessage(SDiagMessage& msg, bool* show_warning)
{
    if (show_warning) {
        *show_warning = false;
    }
    int type = x_GetLogRateType(msg);
    CFastMutexGuard guard(s_RateMutex);
    s_InitLogRate(type);
    SLogRates& rates = s_GetLogRates();
    if (rates.m_Limit[type] == CLogRateLimit::kMax
        ||  rates.Rate(type)->x_Approve(CRequestRateControl::eThrottleDefault, 0)) {
        rates.Suspended(type) = false;
        return true;
    }
    if (show_warning) {
        *show_warning = !rates.Suspended(type);
    }
    rates.Suspended(type) = true;
    return false;
}

unsigned int CDiagContext::GetLogRate_Limit(ELogRate_Type type) const
{
    return s_ReadLogRateLimit(type);
}

unsigned int CDiagContext::GetLogRate_Period(ELogRate_Type type) const
{
    return s_ReadLogRatePeriod(type);
}

// Storing the parameter keeps GetLogRate_Limit and ResetLogRates in agreement with the new value;
// resetting the control is what makes it count for messages.
void CDiagContext::SetLogRate_Limit(ELogRate_Type type, unsigned int limit)
{
    CFastMutexGuard guard(s_RateMutex);
    switch (type) {
    case eLogRate_Tallog:
        VORN_PARAM_TYPE(Diag, Tallog_Rate_Limit)::SetDefault(limit);   break;
    case eLogRate_Error:
        VORN_PARAM_TYPE(Diag, ErrLog_Rate_Limit)::SetDefault(limit);   break;
    default:
        VORN_PARAM_TYPE(Diag, TraceLog_Rate_Limit)::SetDefault(limit); break;
    }
    s_ResetLogRate(type, limit, s_ReadLogRatePeriod(type));
}

void CDiagContext::SetLogRate_Period(ELogRate_Type type, unsigned int period)
{
    CFastMutexGuard guard(s_RateMutex);
    switch (type) {
    case eLogRate_Tallog:
        VORN_PARAM_TYPE(Diag, Tallog_Rate_Period)::SetDefault(period);   break;
    case eLogRate_Error:
        VORN_PARAM_TYPE(Diag, ErrLog_Rate_Period)::SetDefault(period);   break;
    default:
        VORN_PARAM_TYPE(Diag, TraceLog_Rate_Period)::SetDefault(period); break;
    }
    s_ResetLogRate(type, s_ReadLogRateLimit(type), period);
}

void CDiagContext::ResetLogRates(void)
{
    CFastMutexGuard guard(s_RateMutex);
    for (int type = 0;  type < 3;  ++type) {
        ELogRate_Type t = (ELogRate_Type) type;
        s_ResetLogRate(type, s_ReadLogRateLimit(t), s_ReadLogRatePeriod(t));
    }
}

// The limits shown by the notice of a refused message.
static void s_GetRateLimits(const SDiagMessage& msg, const char*& kind,
                            unsigned& limit, unsigned& period)
{
    // Runs after ApproveMessage has let go of the rate mutex, so the values quoted may already be
    // newer than those that refused the message.
    int type = CDiagContext::x_GetLogRateType(msg);
    CFastMutexGuard guard(s_RateMutex);
    s_InitLogRate(type);
    kind = kLogRateWord[type];
    limit = s_GetLogRates().m_Limit[type];
    period = s_GetLogRates().m_Period[type];
}

// Starts the keeping of early messages. If the queue exists, only the maximum changes, and
// messages beyond a lowered one are not thrown out.
void CDiagContext::InitMessages(size_t max_size)
{
    CFastMutexGuard guard(m_Impl->m_MessagesMutex);
    if ( !m_Impl->m_Messages.load() ) {
        m_Impl->m_Messages = new std::list<SDiagMessage>;
    }
    m_Impl->m_MaxMessages = max_size;
}

// A full queue refuses the new message and does not drop an old one, so the first messages of a
// run survive. The pointer is loaded again under the mutex because the queue may have been
// discarded since the first look.
void CDiagContext::PushMessage(const SDiagMessage& message)
{
    // The queue exists only while early messages are being kept
    if ( !m_Impl->m_Messages.load() ) return;
    CFastMutexGuard guard(m_Impl->m_MessagesMutex);
    std::list<SDiagMessage>* messages = m_Impl->m_Messages.load();
    if (messages  &&  messages->size() < m_Impl->m_MaxMessages) {
        messages->push_back(message);
    }
}

// Replays the kept messages to handler without using them up: the same list is put back at the
// end, so another handler can get them too, until DiscardMessages is called.
void CDiagContext::FlushMessages(CDiagHandler& handler)
{
    std::list<SDiagMessage>* messages = 0;
    {{
        CFastMutexGuard guard(m_Impl->m_MessagesMutex);
        messages = m_Impl->m_Messages.load();
        if ( !messages  ||  messages->empty() ) {
            return;
        }
        CTeeDiagHandler* tee = dynamic_cast<CTeeDiagHandler*>(&handler);
        if (tee  &&  !tee->GetOriginalHandler()) {
            return;     // the copies on standard error would come twice
        }
        // Taken out of reach while posting. The mutex can then be released, and a message posted
        // by the handler cannot grow the list being walked.
        m_Impl->m_Messages = 0;
    }}
    for (SDiagMessage& msg : *messages) {
        msg.m_SkipTee = true;
        handler.Post(msg);
        if (msg.m_Flags & ePostFlag_IsConsole) {
            handler.PostToConsole(msg);
        }
    }
    CFastMutexGuard guard(m_Impl->m_MessagesMutex);
    // Should InitMessages have made another queue in the meantime, that one is deleted and the
    // replayed list takes its place.
    delete m_Impl->m_Messages.exchange(messages);
}

// Ends the keeping of messages: PushMessage does nothing from here until InitMessages makes a new
// queue.
void CDiagContext::DiscardMessages(void)
{
    CFastMutexGuard guard(m_Impl->m_MessagesMutex);
    delete m_Impl->m_Messages.exchange(0);
}

/////////////////////////////////////////////////////////////////////////////
// SDiagMessage

// A moment as the log writes it.  Not yet CTime: the fast local clock is
// a safe static, gone at exit while posts go on, and CTime throws from
// inside the post.
static SDiagTime s_GetMessageTime(void)
{
    SDiagTime t;
    struct timeval tv;
    gettimeofday(&tv, 0);
    t.m_Sec  = tv.tv_sec;
    t.m_Usec = tv.tv_usec;
    // While the tallog severity is locked, local time is used even if the setting asks for UTC.
    t.m_Utc  = VORN_DIAG_PARAM(Diag, UTC_Timestamp)  &&  !CDiagContext::sm_TallogSeverityLocked;
    return t;
}

static string s_FormatTime(const SDiagTime& t)
{
    // The _r forms write into a local buffer, as several threads may format at once. Microseconds
    // are padded to six digits, so 42 prints as .000042, and UTC times end in GMT.
    time_t sec = (time_t) t.m_Sec;
    struct tm tm_buf;
    if (t.m_Utc) {
        gmtime_r(&sec, &tm_buf);
    } else {
        localtime_r(&sec, &tm_buf);
    }
    char buf[64];
    snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d.%06ld%s",
             tm_buf.tm_year + 1900, tm_buf.tm_mon + 1, tm_buf.tm_mday,
             tm_buf.tm_hour, tm_buf.tm_min, tm_buf.tm_sec, t.m_Usec,
             t.m_Utc ? "GMT" : "");
    return buf;
}

// Keeps the pointers it is given and copies no text, so the arguments must outlive the message;
// assigning it to another message is what gives the texts an owner. Each construction here
// advances the process and thread post numbers, whether or not the message is shown.
SDiagMessage::SDiagMessage(EDiagSev severity, const char* buf, size_t len,
                           const char* file, size_t line,
                           TDiagPostFlags flags, const char* prefix,
                           int err_code, int err_subcode,
                           const char* err_text, const char* module,
                           const char* nclass, const char* function)
    : m_Severity(severity), m_Text(buf), m_TextLength(len),
      m_File(file), m_Module(module), m_Class(nclass), m_Function(function),
      m_Line(line), m_ErrCode(err_code), m_ErrSubCode(err_subcode),
      m_Flags(flags), m_Prefix(prefix), m_ErrText(err_text),
      m_Pid(0), m_Tid(0), m_ProcessPostNumber(0), m_ThreadPostNumber(0),
      m_RequestId(0), m_Event(eEvent_Start), m_ExtraIsTyped(false),
      m_SkipTee(false), m_Data(0), m_Format(eFormat_Auto),
      m_AllowBadNames(false)
{
    CDiagContextThreadData& thr_data = CDiagContextThreadData::GetThreadData();
    m_Pid = CDiagContext::GetPID();
    m_Tid = thr_data.GetTID();
    EDiagAppState app_state = GetDiagContext().GetAppState();
    if (app_state == eAppState_RequestBegin  ||  app_state == eAppState_RequestRunning
        ||  app_state == eAppState_RequestEnd) {
        CRequestContext& rctx = thr_data.GetRequestContext();
        // The id is advanced before it is read below, so the message carries the new one.
        if (rctx.GetAutoIncRequestIDOnPost()) {
            rctx.SetRequestID();
        }
        m_RequestId = thr_data.GetRequestId();
    }
    m_ProcessPostNumber = CDiagContext::GetProcessPostNumber(ePostNumber_Advance);
    m_ThreadPostNumber = thr_data.GetThreadPostNumber(ePostNumber_Advance);
}

// For messages that are filled in afterwards. It takes no post numbers, so the copy constructor,
// which starts from here, leaves the counters alone.
SDiagMessage::SDiagMessage(EEmpty)
    : m_Severity(eDiag_Info), m_Text(0), m_TextLength(0), m_File(0),
      m_Module(0), m_Class(0), m_Function(0), m_Line(0), m_ErrCode(0),
      m_ErrSubCode(0), m_Flags(0), m_Prefix(0), m_ErrText(0),
      m_Pid(0), m_Tid(0), m_ProcessPostNumber(0), m_ThreadPostNumber(0),
      m_RequestId(0), m_Event(eEvent_Start), m_ExtraIsTyped(false),
      m_SkipTee(false), m_Data(0), m_Format(eFormat_Auto),
      m_AllowBadNames(false)
{
}

SDiagMessage::SDiagMessage(const SDiagMessage& message)
    : SDiagMessage(eEmpty)
{
    *this = message;
}

SDiagMessage::~SDiagMessage(void)
{
    delete m_Data;
}

static const char* s_OwnedOrNull(const string& str)
{
    return str.empty() ? 0 : str.c_str();
}

// Makes a copy that owns its texts. A source with m_Data is copied with the context saved in it.
// From a source that only borrows, a fresh copy saves the context of the calling thread, so such a
// message has to be copied by the thread that posts it.
SDiagMessage& SDiagMessage::operator=(const SDiagMessage& message)
{
    if (&message == this) {
        return *this;
    }
    m_Format = message.m_Format;
    m_AllowBadNames = message.m_AllowBadNames;
    if (message.m_Data) {
        if ( !m_Data ) m_Data = new SDiagMessageData;
        *m_Data = *message.m_Data;
    } else {
        x_SaveContextData();
        // Texts the source lacks must not survive from this record's past
        m_Data->m_Text.clear();
        m_Data->m_File.clear();
        m_Data->m_Module.clear();
        m_Data->m_Class.clear();
        m_Data->m_Function.clear();
        m_Data->m_Prefix.clear();
        m_Data->m_ErrText.clear();
        if (message.m_Text) {
            m_Data->m_Text.assign(message.m_Text, message.m_TextLength);
        }
        if (message.m_File)     m_Data->m_File     = message.m_File;
        if (message.m_Module)   m_Data->m_Module   = message.m_Module;
        if (message.m_Class)    m_Data->m_Class    = message.m_Class;
        if (message.m_Function) m_Data->m_Function = message.m_Function;
        if (message.m_Prefix)   m_Data->m_Prefix   = message.m_Prefix;
        if (message.m_ErrText)  m_Data->m_ErrText  = message.m_ErrText;
    }
    m_Severity   = message.m_Severity;
    m_Line       = message.m_Line;
    m_ErrCode    = message.m_ErrCode;
    m_ErrSubCode = message.m_ErrSubCode;
    m_Flags      = message.m_Flags;
    m_Pid        = message.m_Pid;
    m_Tid        = message.m_Tid;
    m_ProcessPostNumber = message.m_ProcessPostNumber;
    m_ThreadPostNumber  = message.m_ThreadPostNumber;
    m_RequestId  = message.m_RequestId;
    m_Event      = message.m_Event;
    m_ExtraIsTyped = message.m_ExtraIsTyped;
    m_ExtraPairs = message.m_ExtraPairs;

    // Done last, when the strings have their final contents, because the pointers aim into m_Data.
    // Empty texts become null, as in a message that had none.
    m_Text       = m_Data->m_Text.empty() ? 0 : m_Data->m_Text.data();
    m_TextLength = m_Data->m_Text.size();
    m_File       = s_OwnedOrNull(m_Data->m_File);
    m_Module     = s_OwnedOrNull(m_Data->m_Module);
    m_Class      = s_OwnedOrNull(m_Data->m_Class);
    m_Function   = s_OwnedOrNull(m_Data->m_Function);
    m_Prefix     = s_OwnedOrNull(m_Data->m_Prefix);
    m_ErrText    = s_OwnedOrNull(m_Data->m_ErrText);
    return *this;
}

// Fills only what is still empty, so a repeated call keeps the first time, uid and texts.
void SDiagMessage::x_InitData(void) const
{
    if ( !m_Data ) {
        m_Data = new SDiagMessageData;
    }
    if (m_Data->m_Text.empty()  &&  m_Text) {
        m_Data->m_Text.assign(m_Text, m_TextLength);
    }
    if (m_Data->m_File.empty()  &&  m_File)         m_Data->m_File = m_File;
    if (m_Data->m_Module.empty()  &&  m_Module)     m_Data->m_Module = m_Module;
    if (m_Data->m_Class.empty()  &&  m_Class)       m_Data->m_Class = m_Class;
    if (m_Data->m_Function.empty()  &&  m_Function) m_Data->m_Function = m_Function;
    if (m_Data->m_Prefix.empty()  &&  m_Prefix)     m_Data->m_Prefix = m_Prefix;
    if (m_Data->m_ErrText.empty()  &&  m_ErrText)   m_Data->m_ErrText = m_ErrText;
    if ( !m_Data->m_UID ) {
        m_Data->m_UID = GetDiagContext().GetUID();
    }
    if (m_Data->m_Time.IsEmpty()) {
        m_Data->m_Time = s_GetMessageTime();
    }
}

// The snapshot is taken once, and later calls return at the top. Without it a held message would
// show the host, state, client and session of the moment it is printed, not of the moment it was
// posted.
void SDiagMessage::x_SaveContextData(void) const
{
    if (m_Data) {
        return;
    }
    x_InitData();
    CDiagContext& dctx = GetDiagContext();
    m_Data->m_Host     = dctx.GetEncodedHost();
    m_Data->m_AppName  = dctx.GetEncodedAppName();
    m_Data->m_AppState = dctx.GetAppState();
    CRequestContext& rctx = CDiagContext::GetRequestContext();
    m_Data->m_Client   = rctx.IsSetClientIP() ? rctx.GetClientIP() : string();
    m_Data->m_Session  = rctx.GetEncodedSessionID();
}

// Like the getters after it, this answers from the snapshot if there is one and from live values
// otherwise. A message without m_Data therefore shows the time of the call.
string SDiagMessage::GetTimeString(void) const
{
    return s_FormatTime(m_Data ? m_Data->m_Time : s_GetMessageTime());
}

long long SDiagMessage::GetUID(void) const
{
    return m_Data ? m_Data->m_UID : GetDiagContext().GetUID();
}

string SDiagMessage::GetHost(void) const
{
    return m_Data ? m_Data->m_Host : GetDiagContext().GetEncodedHost();
}

string SDiagMessage::GetClient(void) const
{
    if (m_Data) {
        return m_Data->m_Client;
    }
    CRequestContext& rctx = CDiagContext::GetRequestContext();
    return rctx.IsSetClientIP() ? rctx.GetClientIP() : string();
}

string SDiagMessage::GetSession(void) const
{
    return m_Data ? m_Data->m_Session : GetDiagContext().GetEncodedSessionID();
}

string SDiagMessage::GetAppName(void) const
{
    return m_Data ? m_Data->m_AppName : GetDiagContext().GetEncodedAppName();
}

int SDiagMessage::GetAppState(void) const
{
    return m_Data ? (int) m_Data->m_AppState : (int) GetDiagContext().GetAppState();
}

const char* SDiagMessage::GetEventName(EEventType event)
{
    switch (event) {
    case eEvent_Start:        return "start";
    case eEvent_Stop:         return "stop";
    case eEvent_Extra:        return "extra";
    case eEvent_RequestStart: return "request-start";
    case eEvent_RequestStop:  return "request-stop";
    case eEvent_Perf:         return "perf";
    }
    return "";
}

// Keeps a record on one physical line in a way that can be undone: a newline becomes \v, while a
// \v or \377 already in the text gets a \377 in front. The five characters a \n b \v c turn into a
// \v b \377 \v c.
void SDiagMessage::s_EscapeNewlines(string& buf)
{
    if (buf.find_first_of("\n\v\377") == string::npos) {
        return;
    }
    string out;
    out.reserve(buf.size() + 8);
    for (char c : buf) {
        if (c == '\n') {
            out += '\v';
        } else if (c == '\v'  ||  c == '\377') {
            out += '\377';
            out += c;
        } else {
            out += c;
        }
    }
    buf.swap(out);
}

// Undoes s_EscapeNewlines in place, which works because the text can only shrink and dst does not
// overtake src. A \377 at the very end, or before an ordinary character, is kept as it is.
void SDiagMessage::s_UnescapeNewlines(string& buf)
{
    if (buf.find_first_of("\v\377") == string::npos) {
        return;
    }
    size_t dst = 0;
    for (size_t src = 0;  src < buf.size();  ++src, ++dst) {
        char c = buf[src];
        if (c == '\377'  &&  src + 1 < buf.size()
            &&  (buf[src + 1] == '\v'  ||  buf[src + 1] == '\377')) {
            c = buf[++src];
        } else if (c == '\v') {
            c = '\n';
        }
        buf[dst] = c;
    }
    buf.resize(dst);
}

// An explicit format on the message wins; Auto follows the process-wide setting at the time of
// writing.
bool SDiagMessage::IsFormatOld(void) const
{
    return m_Format == eFormat_Old
        ||  (m_Format == eFormat_Auto  &&  CDiagContext::IsSetOldPostFormat());
}

std::ostream& SDiagMessage::Write(std::ostream& os, TDiagWriteFlags flags) const
{
    return IsFormatOld() ? x_OldWrite(os, flags) : x_NewWrite(os, flags);
}

void SDiagMessage::Write(string& str, TDiagWriteFlags flags) const
{
    std::ostringstream os;
    Write(os, flags);
    str = os.str();
}

std::ostream& operator<<(std::ostream& os, const SDiagMessage& mess)
{
    return mess.Write(os);
}

// Without a module the directory of the file serves, in capitals: src/corelib/vorndiag.cpp gives
// CORELIB and lib/x.cpp gives LIB. A bare file name, a file directly under the root and the old
// format give an empty string.
string SDiagMessage::x_GetModule(void) const
{
    if (m_Module  &&  *m_Module) {
        return m_Module;
    }
    if (IsFormatOld()  ||  !m_File  ||  !*m_File) {
        return string();
    }
    string file = m_File;
    size_t last = file.rfind('/');
    if (last == string::npos  ||  last == 0) {
        return string();
    }
    size_t prev = file.rfind('/', last - 1);
    size_t start = prev == string::npos ? 0 : prev + 1;
    while (start < last  &&  file[start] == '/') ++start;
    string module = file.substr(start, last - start);
    for (char& c : module) c = (char) toupper((unsigned char) c);
    return module;
}

// Backslashes and colons are cut at as well, so a path with a drive letter also comes down to its
// base name.
static const char* s_ShortFileName(const char* file)
{
    const char* base = file;
    for (const char* p = file;  *p;  ++p) {
        if (*p == '/'  ||  *p == '\\'  ||  *p == ':') base = p + 1;
    }
    return base;
}

// A note shows just the first letter of its severity, Note[E] for Error. sev is used as an index
// without a range test, so it must be a valid severity.
static string s_SeverityText(EDiagSev sev, TDiagPostFlags flags)
{
    if (flags & ePostFlag_IsNote) {
        string text = "Note[";
        text += CDiagBuffer::sm_SeverityName[sev][0];
        text += ']';
        return text;
    }
    return CDiagBuffer::sm_SeverityName[sev];
}

static CDiagErrCodeInfo* s_ErrCodeInfo = 0;
static bool              s_CanDeleteErrCodeInfo = false;

// The explanation of the message's code, when a table is installed and
// `wanted` flags ask for it; the record takes the table's severity when
// ePostFlag_ErrCodeUseSeverity says so.
static bool s_FindErrCodeInfo(const SDiagMessage& mess, TDiagPostFlags flags,
                              TDiagPostFlags wanted,
                              SDiagErrCodeDescription& descr)
{
    if ((mess.m_ErrCode == 0  &&  mess.m_ErrSubCode == 0)  ||  !(flags & wanted)) {
        return false;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    if ( !s_ErrCodeInfo
         ||  !s_ErrCodeInfo->GetDescription(ErrCode(mess.m_ErrCode, mess.m_ErrSubCode),
                                            &descr) ) {
        return false;
    }
    // -1 means that the table names no severity. The change is made in the message itself, through
    // a const reference, so callers must do the lookup before they print the severity.
    if ((flags & ePostFlag_ErrCodeUseSeverity)  &&  descr.m_Severity != -1) {
        mess.m_Severity = (EDiagSev) descr.m_Severity;
    }
    return true;
}

// The message and the explanation on lines of their own.
static void s_AppendErrCodeInfo(string& out, const SDiagErrCodeDescription& descr,
                                TDiagPostFlags flags, bool message, const char* sep)
{
    // message is false when the caller puts this text into the line itself, as x_OldWrite does for
    // the inline form.
    if (message  &&  (flags & ePostFlag_ErrCodeMessage)  &&  !descr.m_Message.empty()) {
        out += '\n';
        out += descr.m_Message;
        out += sep;
    }
    if ((flags & ePostFlag_ErrCodeExplanation)  &&  !descr.m_Explanation.empty()) {
        out += '\n';
        out += descr.m_Explanation;
    }
}

// "[prefix] text", the prefix only where the flags ask for it.
static void s_AppendPrefixAndText(string& out, const SDiagMessage& mess,
                                  TDiagPostFlags flags)
{
    if (mess.m_Prefix  &&  *mess.m_Prefix  &&  (flags & ePostFlag_Prefix)) {
        out += '[';
        out += mess.m_Prefix;
        out += "] ";
    }
    if (mess.m_Text) {
        out.append(mess.m_Text, mess.m_TextLength);
    }
}

std::ostream& SDiagMessage::x_OldWrite(std::ostream& os, TDiagWriteFlags wflags) const
{
    TDiagPostFlags flags = s_ResolveFlags(m_Flags);
    // OmitInfoSeverity and InlineErrCodeMessage are taken from these process-wide flags, so
    // setting them on a single message has no effect here.
    TDiagPostFlags global = CDiagBuffer::s_GetPostFlags();
    string out;

    if (flags & ePostFlag_DateTime) {
        time_t now = time(0);
        struct tm tm_buf;
        localtime_r(&now, &tm_buf);
        char buf[32];
        strftime(buf, sizeof(buf), "%m/%d/%y %H:%M:%S ", &tm_buf);
        out += buf;
    }
    if (flags & ePostFlag_ThreadId) {
        out += "T" + NStr::UInt8ToString(s_GetThreadNumber()) + " ";
    }
    bool have_file = m_File  &&  *m_File;
    bool print_line = m_Line  &&  (flags & ePostFlag_Line);
    if (have_file  &&  (flags & ePostFlag_File)) {
        out += '"';
        out += (flags & ePostFlag_LongFileName) ? m_File : s_ShortFileName(m_File);
        out += '"';
        if (print_line) {
            out += ", line " + NStr::SizetToString(m_Line) + ": ";
        } else {
            out += ": ";
        }
    } else if (print_line) {
        out += "line " + NStr::SizetToString(m_Line) + ": ";
    }
    SDiagErrCodeDescription descr;
    // Comes before the severity is printed because the lookup may replace it.
    bool explained = s_FindErrCodeInfo(*this, flags,
        ePostFlag_ErrCodeMessage | ePostFlag_ErrCodeExplanation
        | ePostFlag_ErrCodeUseSeverity, descr);
    if (flags & ePostFlag_Severity) {
        if ( !(m_Severity == eDiag_Info  &&  (global & ePostFlag_OmitInfoSeverity)) ) {
            out += s_SeverityText(m_Severity, flags);
            out += ": ";
        }
    }
    if ((flags & ePostFlag_ErrorId)
        &&  (m_ErrCode  ||  m_ErrSubCode  ||  m_ErrText)) {
        out += '(';
        // A ready text wins over the numbers; x_Put passes one for exceptions, so they show
        // type::code where other messages show code.subcode.
        if (m_ErrText) {
            out += m_ErrText;
        } else {
            out += NStr::IntToString(m_ErrCode) + "." + NStr::IntToString(m_ErrSubCode);
        }
        out += ") ";
    }
    bool have_module = m_Module  &&  *m_Module;
    bool have_class  = m_Class  &&  *m_Class;
    bool have_func   = m_Function  &&  *m_Function;
    bool location = false;
    if ((flags & ePostFlag_Location)  &&  (have_module  ||  have_class  ||  have_func)) {
        location = true;
        if (have_module) {
            out += m_Module;
            if (have_class) {
                out += "::";
                out += m_Class;
            }
            // Without a function the location still ends in ::, so a module alone prints as MOD::.
            out += have_func ? string("::") + m_Function + "()" : string("::");
        } else if (have_class) {
            out += m_Class;
            out += have_func ? string("::") + m_Function + "()" : string("::");
        } else {
            out += m_Function;
            out += "()";
        }
        out += ' ';
    }
    bool inline_msg = explained  &&  (global & ePostFlag_InlineErrCodeMessage);
    if (inline_msg  &&  (flags & ePostFlag_ErrCodeMessage)  &&  !descr.m_Message.empty()) {
        out += "{" + descr.m_Message + "} - ";
    } else if (location) {
        out += "- ";
    }
    s_AppendPrefixAndText(out, *this, flags);
    if (explained) {
        s_AppendErrCodeInfo(out, descr, flags, !inline_msg, "");
    }
    // Off wins over the flag of the message, and On applies without it. The whole line is joined,
    // explanation included, with a semicolon for each newline; the final end of line comes later
    // and is not affected.
    EDiagMergeLines merge = s_GetMergeLines();
    if (merge != eDiagMergeLines_Off
        &&  (merge == eDiagMergeLines_On  ||  (flags & ePostFlag_MergeLines))) {
        for (char& c : out) {
            if (c == '\n') c = ';';
        }
    }
    os.write(out.data(), (std::streamsize) out.size());
    if ( !(wflags & fWrite_NoEndOfLine) ) {
        os << std::endl;
    }
    return os;
}

// width is a minimum: short values are padded with spaces on the right and longer ones are not
// cut, so what follows a long value shifts.
static void s_AppendPadded(string& out, const string& value, size_t width,
                           const char* when_empty)
{
    const string& text = value.empty() ? string(when_empty) : value;
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// Zeros go on the left: 42 with width 5 gives 00042, while 123456 is kept whole.
static void s_AppendNumber(string& out, unsigned long long value, int width)
{
    const string digits = NStr::UInt8ToString(value);
    if (width > 0  &&  digits.size() < size_t(width)) {
        out.append(size_t(width) - digits.size(), '0');
    }
    out += digits;
}

// Process 1234, thread 2 and request 5 in state R begin the line as 01234/002/0005/R, followed by
// uid, post numbers, time, host, client, session and application. An empty host, client, session
// or application is written as its UNK_ word, so its place in the line stays filled.
void CDiagContext::WriteStdPrefix(std::ostream& ostr, const SDiagMessage& msg) const
{
    string out;
    s_AppendNumber(out, msg.m_Pid, 5);
    out += '/';
    s_AppendNumber(out, msg.m_Tid, 3);
    out += '/';
    s_AppendNumber(out, msg.m_RequestId, 4);
    out += '/';
    s_AppendPadded(out, s_AppStateToStr((EDiagAppState) msg.GetAppState()), 2, "");
    out += ' ';
    out += GetStringUID(msg.GetUID());
    out += ' ';
    s_AppendNumber(out, msg.m_ProcessPostNumber, 4);
    out += '/';
    s_AppendNumber(out, msg.m_ThreadPostNumber, 4);
    out += ' ';
    out += msg.GetTimeString();
    out += ' ';
    s_AppendPadded(out, msg.GetHost(), 15, "UNK_HOST");
    out += ' ';
    s_AppendPadded(out, msg.GetClient(), 15, "UNK_CLIENT");
    out += ' ';
    s_AppendPadded(out, msg.GetSession(), 24, "UNK_SESSION");
    out += ' ';
    s_AppendPadded(out, msg.GetAppName(), 0, "UNK_APP");
    out += ' ';
    ostr.write(out.data(), (std::streamsize) out.size());
}

std::ostream& SDiagMessage::x_NewWrite(std::ostream& os, TDiagWriteFlags wflags) const
{
    TDiagPostFlags flags = s_ResolveFlags(m_Flags);
    std::ostringstream prefix;
    if ( !(wflags & fWrite_NoPrefix) ) {
        GetDiagContext().WriteStdPrefix(prefix, *this);
    }
    string out = prefix.str();
    SDiagErrCodeDescription descr;
    bool explained = s_FindErrCodeInfo(*this, flags, ePostFlag_ErrCodeUseSeverity,
                                       descr);

    bool applog = (flags & ePostFlag_ApplicationLog) != 0;
    if (applog) {
        // 13 is the length of request-start, the longest event name, so what follows lines up for
        // all events.
        s_AppendPadded(out, GetEventName(m_Event), 13, "");
    } else {
        out += s_SeverityText(m_Severity, flags);
        out += ':';
    }
    out += ' ';

    bool have_codes = m_ErrCode  ||  m_ErrSubCode  ||  m_ErrText;
    // UNK_MODULE appears only where there are codes but neither module nor file. A file without a
    // usable directory leaves the module text empty.
    if ((m_Module  &&  *m_Module)  ||  (m_File  &&  *m_File)  ||  have_codes) {
        if ((m_Module  &&  *m_Module)  ||  (m_File  &&  *m_File)) {
            out += x_GetModule();
        } else {
            out += "UNK_MODULE";
        }
        if (m_ErrText) {
            out += '(';
            out += m_ErrText;
            out += ')';
        } else if (m_ErrCode  ||  m_ErrSubCode) {
            out += '(' + NStr::IntToString(m_ErrCode) + "." + NStr::IntToString(m_ErrSubCode) + ')';
        }
        out += ' ';
    }
    if ( !applog ) {
        out += '"';
        if (m_File  &&  *m_File) {
            out += (flags & ePostFlag_LongFileName) ? m_File : s_ShortFileName(m_File);
        } else {
            out += "UNK_FILE";
        }
        out += "\", line " + NStr::SizetToString(m_Line) + ": ";
        bool have_class = m_Class  &&  *m_Class;
        bool have_func  = m_Function  &&  *m_Function;
        if ( !have_class  &&  !have_func ) {
            out += "UNK_FUNC ";
        } else {
            if (have_class) out += m_Class;
            out += "::";
            if (have_func) {
                out += m_Function;
                out += "() ";
            } else {
                out += ' ';
            }
        }
        if ( !(flags & ePostFlag_OmitSeparator) ) {
            out += "--- ";
        }
    }
    s_AppendPrefixAndText(out, *this, flags);
    if (applog  &&  !m_ExtraPairs.empty()) {
        if (m_Text  &&  m_TextLength) out += ' ';
        out += FormatExtraMessage();
    }
    if (explained) {
        s_AppendErrCodeInfo(out, descr, flags, true, " ");
    }
    // Runs over prefix, text and explanation alike and before the end of line is added, so the \n
    // below is the only newline of the record.
    s_EscapeNewlines(out);
    os.write(out.data(), (std::streamsize) out.size());
    if ( !(wflags & fWrite_NoEndOfLine) ) {
        os << '\n';
    }
    return os;
}

/////////////////////////////////////////////////////////////////////////////
// Handlers

CDiagHandler::~CDiagHandler(void)
{
}

static void s_WriteToCerr(const string& str)
{
    // A stream left in an error state would drop the text, hence the clear before the write.
    std::cerr.clear();
    std::cerr.write(str.data(), (std::streamsize) str.size());
    std::cerr.flush();
}

// Leaves out a message that Post puts on standard error anyway, which is so when the handler's log
// is STDERR and the severity is visible; it would appear twice otherwise.
void CDiagHandler::PostToConsole(const SDiagMessage& mess)
{
    if (GetLogName() == "STDERR"  &&  IsVisibleDiagPostLevel(mess.m_Severity)) {
        return;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Post);
    string str;
    mess.Write(str);
    s_WriteToCerr(str);
}

// This default and the two after it describe a handler that does all its writing inside Post: no
// asynchronous writing, no composed text and nothing to write later.
bool CDiagHandler::AllowAsyncWrite(const SDiagMessage& /*mess*/) const
{
    return false;
}

string CDiagHandler::ComposeMessage(const SDiagMessage& /*mess*/,
                                    EDiagFileType* /*file_type*/) const
{
    return string();
}

void CDiagHandler::WriteMessage(const char* /*buf*/, size_t /*len*/,
                                EDiagFileType /*file_type*/)
{
}

// For handlers that do not name themselves. A leading * in the type name is a compiler's mark and
// is removed; the rest is shown as UNKNOWN(name).
string CDiagHandler::GetLogName(void)
{
    string name = typeid(*this).name();
    if ( !name.empty()  &&  name[0] == '*' ) {
        name.erase(0, 1);
    }
    return name.empty() ? string("UNKNOWN") : "UNKNOWN(" + name + ")";
}

void CDiagHandler::Reopen(TReopenFlags /*flags*/)
{
}

CStreamDiagHandler_Base::CStreamDiagHandler_Base(void)
{
    SetLogName("STREAM");
}

string CStreamDiagHandler_Base::GetLogName(void)
{
    return m_LogName;
}

// The name goes into a fixed array, so a long one is cut to kLogNameSize - 1 characters and the
// terminator has its place.
void CStreamDiagHandler_Base::SetLogName(const string& log_name)
{
    size_t len = std::min(log_name.size(), (size_t) kLogNameSize - 1);
    memcpy(m_LogName, log_name.data(), len);
    m_LogName[len] = '\0';
}

CStreamDiagHandler::CStreamDiagHandler(std::ostream* os, bool quick_flush,
                                       const string& stream_name)
    : m_Stream(os), m_QuickFlush(quick_flush)
{
    if ( !stream_name.empty() ) {
        SetLogName(stream_name);
    }
}

// A handler without a stream swallows its messages. Composing and writing both happen under the
// post lock, so lines of different threads do not mix, and clear gives a stream that failed once
// another try.
void CStreamDiagHandler::Post(const SDiagMessage& mess)
{
    if ( !m_Stream ) {
        return;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Post);
    m_Stream->clear();
    string str;
    mess.Write(str);
    m_Stream->write(str.data(), (std::streamsize) str.size());
    if (m_QuickFlush) {
        m_Stream->flush();
    }
}

CCompatStreamDiagHandler::CCompatStreamDiagHandler(std::ostream* os,
                                                   bool quick_flush,
                                                   FDiagCleanup cleanup,
                                                   void* cleanup_data,
                                                   const string& stream_name)
    : CStreamDiagHandler(os, quick_flush, stream_name),
      m_Cleanup(cleanup), m_CleanupData(cleanup_data)
{
}

// Runs when the handler is deleted, which SetDiagHandler does at the next switch if it owns the
// handler. The stream is not deleted here; that is left to the cleanup function.
CCompatStreamDiagHandler::~CCompatStreamDiagHandler(void)
{
    if (m_Cleanup) {
        m_Cleanup(m_CleanupData);
    }
}

CCompatDiagHandler::CCompatDiagHandler(FDiagHandler func, void* data,
                                       FDiagCleanup cleanup)
    : m_Func(func), m_Data(data), m_Cleanup(cleanup)
{
}

CCompatDiagHandler::~CCompatDiagHandler(void)
{
    if (m_Cleanup) {
        m_Cleanup(m_Data);
    }
}

void CCompatDiagHandler::Post(const SDiagMessage& mess)
{
    if (m_Func) {
        m_Func(mess);
    }
}

// Wraps a handler and adds a copy on standard error of the more severe messages. m_MinSev is read
// once, here. Ownership of orig passes to the tee when own_orig is set.
CTeeDiagHandler::CTeeDiagHandler(CDiagHandler* orig, bool own_orig)
    : m_MinSev(s_GetTeeMinSeverity()),
      m_OrigHandler(orig),
      m_OwnOrigHandler(own_orig)
{
    CTeeDiagHandler* tee = dynamic_cast<CTeeDiagHandler*>(orig);
    if (tee  &&  tee != this) {
        // Never stack tees: take over what the inner one wraps
        m_OrigHandler = tee->m_OrigHandler;
        m_OwnOrigHandler = tee->m_OwnOrigHandler;
        // Without this the delete below would take the wrapped handler along with the inner tee.
        tee->m_OwnOrigHandler = false;
        if (m_OrigHandler != orig  &&  own_orig) {
            delete orig;
        }
        if ( !m_OrigHandler ) {
            return;
        }
    }
    CStreamDiagHandler* str = dynamic_cast<CStreamDiagHandler*>(m_OrigHandler);
    if (str  &&  str->GetLogName() == "STDERR") {
        // The tee alone writes standard error
        if (m_OwnOrigHandler) {
            delete m_OrigHandler;
        }
        m_OrigHandler = 0;
        m_OwnOrigHandler = false;
    }
}

CTeeDiagHandler::~CTeeDiagHandler(void)
{
    if (m_OwnOrigHandler) {
        delete m_OrigHandler;
    }
}

// The wrapped handler sees every message. The copy leaves out application log records, lower
// severities and messages marked by PostToConsole or FlushMessages, and it is in the old format
// even when the log is not.
void CTeeDiagHandler::Post(const SDiagMessage& mess)
{
    if (m_OrigHandler) {
        m_OrigHandler->Post(mess);
    }
    if (mess.m_SkipTee
        ||  (mess.m_Flags & ePostFlag_ApplicationLog)
        ||  CompareDiagPostLevel(mess.m_Severity, m_MinSev) < 0) {
        return;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Post);
    std::ostringstream os;
    mess.x_OldWrite(os);
    s_WriteToCerr(os.str());
}

// x_CallHandler calls this before Post, so the mark keeps Post from writing the message to
// standard error a second time.
void CTeeDiagHandler::PostToConsole(const SDiagMessage& mess)
{
    CDiagHandler::PostToConsole(mess);
    mess.m_SkipTee = true;
}

string CTeeDiagHandler::GetLogName(void)
{
    return m_OrigHandler ? m_OrigHandler->GetLogName() : string("STDERR-TEE");
}

void CTeeDiagHandler::Reopen(TReopenFlags flags)
{
    if (m_OrigHandler) {
        m_OrigHandler->Reopen(flags);
    }
}

/////////////////////////////////////////////////////////////////////////////
// Installing handlers

std::atomic<CDiagHandler*> CDiagBuffer::sm_Handler(0);
// Guards registered in the whole process. At 0, s_GetCollectGuard answers at once and spares each
// post a look at the thread data.
std::atomic<int>           CDiagBuffer::sm_CollectGuards(0);
// Whether the installed handler is deleted at the next switch. CDiagRestorer, and GetDiagHandler
// with take_over, clear it to keep the handler alive beyond that.
bool          CDiagBuffer::sm_CanDeleteHandler = true;
// Compared without the lock by IsSetDiagHandler, never dereferenced there.
static std::atomic<CDiagHandler*> s_DefaultHandler(0);
static std::atomic<bool> s_DefaultHandlerMade(false);

// Made on first need, so posts from other static initialisers find it.
static void s_InitDefaultHandler(void)
{
    if (s_DefaultHandlerMade.load()) {
        return;
    }
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    if (s_DefaultHandlerMade.load()) {
        return;
    }
    CDiagHandler* handler = new CStreamDiagHandler(&std::cerr, true, "STDERR");
    if (VORN_DIAG_PARAM(Diag, Tee_To_Stderr)) {
        handler = new CTeeDiagHandler(handler, true);
    }
    s_DefaultHandler = handler;
    CDiagBuffer::sm_Handler = handler;
    CDiagBuffer::sm_CanDeleteHandler = true;
    // Set before InitDiagHandler is called, so that a way back into this function from there
    // returns at once and does not make a second handler.
    s_DefaultHandlerMade.store(true);
    InitDiagHandler();
}

// Its constructor installs the default handler during static construction, unless an earlier post
// has done so already.
static struct SDefaultHandlerInit {
    SDefaultHandlerInit(void) { s_InitDefaultHandler(); }
} s_DefaultHandlerInit;

// Replaces the handler and deletes the old one if it is owned, under the write lock, so no poster
// holding the read side is inside the old handler at that moment. can_delete hands over the new
// handler; with Tee_To_Stderr on, it is the tee that takes this ownership, and the tee itself is
// owned here.
void SetDiagHandler(CDiagHandler* handler, bool can_delete)
{
    s_InitDefaultHandler();
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagHandler* old = CDiagBuffer::sm_Handler;
    // A switch is told in both logs, in the old line format only
    bool report = CDiagContext::IsSetOldPostFormat()
        &&  CDiagContext::GetProcessPostNumber(ePostNumber_Read) != 0;
    string old_name = old ? old->GetLogName() : string();
    string new_name = handler ? handler->GetLogName() : string();
    // Has to go out before the delete below, as it is written by the old handler, which is still
    // installed. Its counterpart switch_diag_from is posted once the new one is in place and lands
    // there.
    if (report  &&  handler  &&  old_name != new_name) {
        GetDiagContext().Extra().Print("switch_diag_to", new_name).Flush();
    }
    if (CDiagBuffer::sm_CanDeleteHandler  &&  old  &&  old != handler) {
        // The address may be reused after the delete, and IsSetDiagHandler would then take a new
        // handler for the default one.
        if (old == s_DefaultHandler) {
            s_DefaultHandler = 0;
        }
        delete old;
    }
    if (handler  &&  VORN_DIAG_PARAM(Diag, Tee_To_Stderr)) {
        handler = new CTeeDiagHandler(handler, can_delete);
        can_delete = true;
    }
    CDiagBuffer::sm_Handler = handler;
    CDiagBuffer::sm_CanDeleteHandler = can_delete;
    if (report  &&  !old_name.empty()  &&  old_name != new_name) {
        GetDiagContext().Extra().Print("switch_diag_from", old_name).Flush();
    }
    CDiagContext::sm_TallogSeverityLocked = false;
}

void SetDiagHandler(FDiagHandler func, void* data, FDiagCleanup cleanup)
{
    SetDiagHandler(new CCompatDiagHandler(func, data, cleanup), true);
}

// With take_over the caller becomes responsible for deleting the handler. It stays installed all
// the same, so another must be set before it is deleted. was_owned tells how things stood before
// the call.
CDiagHandler* GetDiagHandler(bool take_over, bool* was_owned)
{
    s_InitDefaultHandler();
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    if (was_owned) {
        *was_owned = CDiagBuffer::sm_CanDeleteHandler;
    }
    if (take_over) {
        CDiagBuffer::sm_CanDeleteHandler = false;
    }
    return CDiagBuffer::sm_Handler;
}

bool IsSetDiagHandler(void)
{
    s_InitDefaultHandler();
    return CDiagBuffer::sm_Handler != s_DefaultHandler;
}

// The stream is not owned: cleanup, called with cleanup_data when the handler is deleted, is the
// place to free it. An empty stream_name is filled in from the stream; the name STDERR matters, as
// the tee and the console output test for it.
void SetDiagStream(std::ostream* os, bool flush_each, FDiagCleanup cleanup,
                   void* cleanup_data, const string& stream_name)
{
    string name = stream_name;
    if (name.empty()) {
        name = os == &std::cerr ? "STDERR" : os == &std::cout ? "STDOUT" : "STREAM";
    }
    SetDiagHandler(new CCompatStreamDiagHandler(os, flush_each, cleanup,
                                                cleanup_data, name), true);
}

bool IsDiagStream(const std::ostream* os)
{
    CStreamDiagHandler_Base* handler =
        dynamic_cast<CStreamDiagHandler_Base*>(GetDiagHandler());
    return handler  &&  handler->GetStream() == os;
}

// A file handler gives the stream of its error log, and a handler that has no stream gives null.
std::ostream* GetDiagStream(void)
{
    s_InitDefaultHandler();
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    CDiagHandler* handler = CDiagBuffer::sm_Handler;
    if (CFileDiagHandler* fh = dynamic_cast<CFileDiagHandler*>(handler)) {
        return fh->GetLogStream(eDiagFile_Error);
    }
    CStreamDiagHandler_Base* sh = dynamic_cast<CStreamDiagHandler_Base*>(handler);
    return sh ? sh->GetStream() : 0;
}

void DiagHandler_Reopen(void)
{
    s_InitDefaultHandler();
    // Under the lock, so the handler is not replaced while it reopens
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    if (CDiagHandler* handler = CDiagBuffer::sm_Handler) {
        handler->Reopen(CDiagHandler::fReopen_IfDue);
    }
}

void SetDoubleDiagHandler(void)
{
    ERR_POST_XX(107, 10, "SetDoubleDiagHandler() is not implemented");
}

/////////////////////////////////////////////////////////////////////////////
// The posting road

// The thread's active collect guard, if any: its two severities.
static bool s_GetCollectGuard(EDiagSev& print, EDiagSev& collect)
{
    if (CDiagBuffer::sm_CollectGuards.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    CDiagCollectGuard* guard =
        CDiagContextThreadData::GetThreadData().GetCollectGuard();
    if ( !guard ) {
        return false;
    }
    print = guard->GetPrintSeverity();
    collect = guard->GetCollectSeverity();
    return true;
}

static void s_CollectMessage(const SDiagMessage& mess)
{
    CDiagContextThreadData::GetThreadData().CollectDiagMessage(mess);
}

// The composing threshold: a guard's collect severity, else the post level.
static bool s_CheckComposeLevel(EDiagSev sev)
{
    // With a guard active its collect severity decides, so messages below the post level may be
    // composed too and then held. A collect severity of Trace counts as tracing switched on.
    EDiagSev print, collect;
    if (s_GetCollectGuard(print, collect)) {
        return s_CheckLevel(sev, collect, collect == eDiag_Trace);
    }
    return s_CheckPostLevel(sev);
}

// The printing threshold: a guard's print severity, else the post level.
static bool s_CheckPrintLevel(EDiagSev sev)
{
    EDiagSev print, collect;
    // Under a guard that prints Critical and collects Warning, an Error passes s_CheckComposeLevel
    // and fails here, so PrintMessage holds it; a Critical passes both and is printed at once.
    if (s_GetCollectGuard(print, collect)) {
        EDiagSev adj = AdjustTallogPrintableSeverity(print);
        return s_CheckLevel(sev, adj, adj == eDiag_Trace);
    }
    return s_CheckPostLevel(sev);
}

CDiagBuffer::CDiagBuffer(void)
    : m_Diag(0), m_Stream(new std::ostringstream), m_InUse(false)
{
    // Kept so that Flush can undo manipulators such as std::hex, which would otherwise leak into
    // the thread's next message.
    m_InitialStreamFlags = m_Stream->flags();
}

CDiagBuffer::~CDiagBuffer(void)
{
    delete m_Stream;
}

namespace {
// Clears the in-use mark on every way out.
struct SInUseGuard {
    bool& m_Flag;
    explicit SInUseGuard(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~SInUseGuard(void) { m_Flag = false; }
};
}

// Whether the stream holds text; independent of its error state (a null
// text marks it bad, yet what came before must still be posted).
static bool s_StreamHasText(std::ostream& os)
{
    // Asks the buffer for its write position directly, as tellp answers -1 on a failed stream.
    return os.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out) > 0;
}

static void s_ResetStream(std::ostream& os)
{
    // Emptying the text does not clear the error bits that x_PutNullPtr sets, so the next message
    // needs both steps.
    std::ostringstream& ostr = static_cast<std::ostringstream&>(os);
    ostr.str(string());
    ostr.clear();
}

// Makes diag the owner of the buffer and tells whether it may write. A message too low to be
// composed is refused here, before its text is formatted. Text left by another CVornDiag is posted
// first, with that object's severity and location. While Flush runs everything is refused, so a
// handler that posts cannot disturb the text being sent.
bool CDiagBuffer::SetDiag(const CVornDiag& diag)
{
    if (m_InUse  ||  !m_Stream) {
        return false;
    }
    TDiagPostFlags flags = s_ResolveFlags(diag.m_PostFlags);
    if ( !(flags & ePostFlag_IsConsole)  &&  !s_CheckComposeLevel(diag.GetSeverity()) ) {
        return false;
    }
    if (m_Diag != &diag) {
        if (s_StreamHasText(*m_Stream)) {
            Flush();
        }
        m_Diag = &diag;
    }
    return true;
}

// Turns the gathered text into a message and posts it. m_InUse blocks a second entry from a
// handler running in the same thread, and text that has no owner is thrown away.
void CDiagBuffer::Flush(void)
{
    if (m_InUse) {
        return;
    }
    if ( !m_Diag ) {
        s_ResetStream(*m_Stream);
        return;
    }
    SInUseGuard in_use(m_InUse);

    const CVornDiag& diag = *m_Diag;
    EDiagSev sev = diag.GetSeverity();
    TDiagPostFlags flags = s_ResolveFlags(diag.m_PostFlags);
    if ( !s_CheckComposeLevel(sev)  &&  !(flags & ePostFlag_IsConsole) ) {
        return;
    }
    // A copy that must last until PrintMessage returns, because the message below borrows these
    // characters.
    string text = static_cast<std::ostringstream*>(m_Stream)->str();
    // Trace and Fatal messages get the trace flags on top of their own. Fatal also gets the bits
    // of ePostFlag_Trace, whatever sm_TraceFlags holds at the time.
    if (sev == eDiag_Trace) {
        flags |= sm_TraceFlags;
    } else if (sev == eDiag_Fatal) {
        flags |= sm_TraceFlags | ePostFlag_Trace;
    }
    // Filters cannot hide a Fatal message.
    if (sev == eDiag_Fatal  ||  diag.CheckFilters(0)) {
        SDiagMessage mess(sev, text.data(), text.size(),
                          diag.GetFile(), diag.GetLine(), flags,
                          0, diag.GetErrorCode(), diag.GetErrorSubCode(), 0,
                          diag.GetModule(), diag.GetClass().c_str(),
                          diag.GetFunction().c_str());
        PrintMessage(mess, diag);
    }
    s_ResetStream(*m_Stream);
    m_Stream->flags(m_InitialStreamFlags);
    // Trace is ruled out by name, since its raw value lies above every die severity. The message
    // has been handed on by this point, so the reason for the end is posted before Abort.
    if (sev >= sm_DieSeverity  &&  sev != eDiag_Trace  &&  !sm_IgnoreToDie) {
        m_Diag = 0;
        Abort();
    }
}

// Chooses between printing at once, holding for the thread's collect guard, and handing on a
// message that is wanted on the console alone.
void CDiagBuffer::PrintMessage(SDiagMessage& mess, const CVornDiag& diag)
{
    EDiagSev sev = mess.m_Severity;
    if (s_CheckPrintLevel(sev)) {
        DiagHandler(mess);
        return;
    }
    EDiagSev print, collect;
    bool guard = s_GetCollectGuard(print, collect);
    if (s_CheckComposeLevel(sev)
        ||  ((mess.m_Flags & ePostFlag_IsConsole)  &&  guard)) {
        // The held message is a copy with texts of its own, so what the original borrows may go
        // away afterwards.
        s_CollectMessage(mess);
        if (m_Diag == &diag) {
            s_ResetStream(*m_Stream);
        }
        return;
    }
    DiagHandler(mess);
}

// The handler part of DiagHandler; true when the record is done with.
bool CDiagBuffer::x_CallHandler(SDiagMessage& mess, TDiagPostFlags flags,
                                bool console_only)
{
    // The caller holds the read lock, so the handler stays put
    CDiagHandler* handler = sm_Handler.load(std::memory_order_relaxed);
    // Filled in here and not when the message is made, so the prefix in force at posting is the
    // one shown. The characters belong to this thread's buffer.
    const string& prefix = GetDiagBuffer().GetPostPrefix();
    mess.m_Prefix = prefix.empty() ? 0 : prefix.c_str();
    if (flags & ePostFlag_IsConsole) {
        handler->PostToConsole(mess);
        if (console_only) {
            return true;
        }
    }
    bool show_warning = false;
    if (GetDiagContext().ApproveMessage(mess, &show_warning)) {
        handler->Post(mess);
    } else if (show_warning) {
        // Only the first refusal in a row gets here. The notice goes straight to the handler, past
        // ApproveMessage, where a used-up error limit could refuse it too.
        const char* kind;
        unsigned limit, period;
        s_GetRateLimits(mess, kind, limit, period);
        string text = string("Maximum logging rate for ") + kind + " ("
            + NStr::UIntToString(limit) + " messages per "
            + NStr::UIntToString(period)
            + " sec) exceeded, suspending the output.";
        CDiagCompileInfo info(DIAG_COMPILE_INFO);
        SDiagMessage warning(eDiag_Error, text.data(), text.size(),
                             info.GetFile(), info.GetLine(),
                             s_GetPostFlags(), 0, 107, 23, 0,
                             info.GetModule(), info.GetClass().c_str(),
                             info.GetFunction().c_str());
        handler->Post(warning);
        return true;
    }
    return false;
}

// Application log records are exempt from the level test. Others below the print level go on only
// if they carry the console flag, and then to the console alone.
void CDiagBuffer::DiagHandler(SDiagMessage& mess)
{
    TDiagPostFlags flags = s_ResolveFlags(mess.m_Flags);
    bool console_only = false;
    if ( !(flags & ePostFlag_ApplicationLog)  &&  !s_CheckPrintLevel(mess.m_Severity) ) {
        if ( !(flags & ePostFlag_IsConsole) ) {
            return;
        }
        console_only = true;
    }
    s_InitDefaultHandler();
    // Looked at without the lock, to skip locking when no handler is set, and again under it,
    // because the handler may have been removed in between.
    if (sm_Handler.load(std::memory_order_relaxed)) {
        CDiagLock lock(CDiagLock::eDiagLock_Read);
        if (sm_Handler) {
            // Posting never throws: a failing handler loses the message
            try {
                if (x_CallHandler(mess, flags, console_only)) {
                    return;
                }
            }
            catch (...) {
            }
        }
    }
    GetDiagContext().PushMessage(mess);
}

// Acts only if diag still owns the buffer. The codes are reset so that the next message of the
// same object does not inherit them.
void CDiagBuffer::x_FlushCurrent(const CVornDiag& diag)
{
    if (m_Diag == &diag) {
        Flush();
        m_Diag = 0;
        diag.x_ResetCodes();
    }
}

// A message with an error code but no text would otherwise vanish, as nothing was streamed to
// claim the buffer; claiming it here lets Flush post it.
void CDiagBuffer::EndMess(const CVornDiag& diag)
{
    if ( !m_Diag  &&  (diag.GetErrorCode()  ||  diag.GetErrorSubCode()) ) {
        SetDiag(diag);
    }
    x_FlushCurrent(diag);
}

/////////////////////////////////////////////////////////////////////////////
// CVornDiag

TDiagPostFlags CVornDiag::GetPostFlags(void) const
{
    return s_ResolveFlags(m_PostFlags);
}

const CVornDiag& CVornDiag::operator<<(std::ostream& (*manip)(std::ostream&)) const
{
    if (x_Accept()) {
        m_Buffer->Stream() << manip;
    }
    return *this;
}

const CVornDiag& CVornDiag::SetFile(const char* file) const
{
    m_CompileInfo.SetFile(file ? file : "");
    return *this;
}

const CVornDiag& CVornDiag::SetModule(const char* module) const
{
    m_CompileInfo.SetModule(module ? module : "");
    return *this;
}

const CVornDiag& CVornDiag::SetClass(const char* cls) const
{
    m_CompileInfo.SetClass(cls ? cls : "");
    return *this;
}

const CVornDiag& CVornDiag::SetFunction(const char* func) const
{
    m_CompileInfo.SetFunction(func ? func : "");
    return *this;
}

// A null text marks the stream bad, so what follows in the same message is not written, while the
// text before it is still posted. s_ResetStream takes the mark off again.
void CVornDiag::x_PutNullPtr(void) const
{
    if (x_GetBuffer().SetDiag(*this)) {
        x_GetBuffer().Stream().setstate(std::ios::badbit);
    }
}

// A CException is posted with its whole chain of predecessors; another exception contributes just
// the text of what to the current message.
void CVornDiag::x_PutStd(const std::exception& ex) const
{
    const CException* vex = dynamic_cast<const CException*>(&ex);
    if (vex) {
        x_Put(*vex);
        return;
    }
    if (x_GetBuffer().SetDiag(*this)) {
        x_GetBuffer().Stream() << ex.what();
    }
}

// Own text of one exception: its message and its extra report.
string CVornDiag::x_ExceptionText(const CException& ex)
{
    // Reads as message (extra), and the brackets are left out when ReportExtra writes nothing.
    std::ostringstream extra;
    ex.ReportExtra(extra);
    string text = ex.m_Msg;
    if (extra.tellp() > 0) {
        text += " (" + extra.str() + ")";
    }
    return text;
}

// Posts each exception of the chain as a record of its own, innermost first, past the stream. Text
// streamed before the exception stays in the buffer and gets a one-line summary of the main
// exception added to it.
void CVornDiag::x_Put(const CException& ex) const
{
    if ( !s_CheckComposeLevel(m_Severity)  ||  !CheckFilters(&ex) ) {
        return;
    }
    EDiagSev print_sev, collect_sev;
    if (s_GetCollectGuard(print_sev, collect_sev)) {
        print_sev = AdjustTallogPrintableSeverity(print_sev);
    } else {
        print_sev = collect_sev =
            AdjustTallogPrintableSeverity(CDiagBuffer::sm_PostSeverity);
    }
    std::list<const CException*> chain;   // innermost first
    const CException* main_ex = 0;
    for (const CException* e = &ex;  e;  e = e->GetPredecessor()) {
        chain.push_front(e);
        // The walk starts at the outermost exception, so main_ex is the outermost one for which
        // HasMainText holds; if there is none, the innermost serves.
        if ( !main_ex  &&  e->HasMainText() ) {
            main_ex = e;
        }
    }
    if ( !main_ex ) {
        main_ex = chain.front();
    }
    if (s_StreamHasText(x_GetBuffer().Stream())) {
        *this << "(" << main_ex->GetType() << "::"
              << main_ex->GetErrCodeString() << ") " << x_ExceptionText(*main_ex);
    }
    TDiagPostFlags flags = GetPostFlags();
    // Lower bound for the severity of each record; m_Severity is the upper one. With no guard, a
    // post level of Warning and a diag at Error, an Info exception is raised to Warning and stays
    // visible with the rest of its chain, while a Critical one is brought down to Error.
    EDiagSev threshold =
        CompareDiagPostLevel(m_Severity, print_sev) < 0 ? collect_sev : print_sev;
    for (const CException* e : chain) {
        string text = x_ExceptionText(*e);
        const CStackTrace* trace = e->GetStackTrace();
        if (trace) {
            std::ostringstream os;
            // The trace belongs to the exception, so its own prefix is put back after the indented
            // output.
            string old_prefix = trace->GetPrefix();
            trace->SetPrefix("      ");
            trace->Write(os);
            trace->SetPrefix(old_prefix);
            text += "\n     Stack trace:\n" + os.str();
        }
        string err_text = string(e->GetType()) + "::" + e->GetErrCodeString();
        EDiagSev sev = e->GetSeverity();
        if (CompareDiagPostLevel(sev, threshold) < 0) {
            sev = threshold;
        }
        if (CompareDiagPostLevel(sev, m_Severity) > 0) {
            sev = m_Severity;
        }
        TDiagPostFlags ex_flags = flags;
        if (e->GetFlags() & CException::fShowOnConsole) {
            ex_flags |= ePostFlag_IsConsole;
        }
        SDiagMessage mess(sev, text.data(), text.size(),
                          e->GetFile().c_str(), e->GetLine() > 0 ? (size_t) e->GetLine() : 0, ex_flags,
                          0, e->m_ErrCode, 0, err_text.c_str(),
                          e->GetModule().c_str(), e->GetClass().c_str(),
                          e->GetFunction().c_str());
        x_GetBuffer().PrintMessage(mess, *this);
    }
}

void CVornDiag::x_PutStackTrace(const CStackTrace& trace) const
{
    Put(&trace, trace);
}

const CVornDiag& CVornDiag::Put(const CStackTrace*, const CStackTrace& trace) const
{
    // An empty trace adds nothing, not even the heading.
    if (trace.Empty()) {
        return *this;
    }
    if (x_GetBuffer().SetDiag(*this)) {
        string old_prefix = trace.GetPrefix();
        trace.SetPrefix("      ");
        std::ostream& os = x_GetBuffer().Stream();
        os << "\n     Stack trace:\n";
        trace.Write(os);
        trace.SetPrefix(old_prefix);
    }
    return *this;
}

// Takes a number or a name in any letter case: 2 and error both give Error, +3 gives Critical, and
// numbers beyond the last severity give Trace. Null or empty text returns false and leaves sev
// alone; unknown text returns false and sets it to -1.
bool CVornDiag::StrToSeverityLevel(const char* str_sev, EDiagSev& sev)
{
    if ( !str_sev  ||  !*str_sev ) {
        return false;
    }
    // A non-negative decimal number first
    bool digits = true;
    const char* p = str_sev;
    if (*p == '+'  &&  p[1]) ++p;
    long value = 0;
    for ( ;  *p;  ++p) {
        if (*p < '0'  ||  *p > '9') { digits = false; break; }
        value = value * 10 + (*p - '0');
        // Held down so that a long row of digits cannot overflow; all values above eDiagSevMax
        // mean the same in any case.
        if (value > 1000000) value = 1000000;
    }
    if (digits) {
        sev = value > eDiagSevMax ? eDiag_Trace : (EDiagSev) value;
        return true;
    }
    for (int s = eDiagSevMin;  s <= eDiagSevMax;  ++s) {
        if (NStr::EqualNocase(CDiagBuffer::sm_SeverityName[s], str_sev)) {
            sev = (EDiagSev) s;
            return true;
        }
    }
    sev = (EDiagSev) -1;
    return false;
}

// Posting the Fatal message normally ends the process in Flush already. The explicit Abort covers
// the case where IgnoreDiagDieLevel has switched that off, and DiagAssert does the same.
void CVornDiag::DiagFatal(const CDiagCompileInfo& info, const char* message)
{
    CVornDiag(info, eDiag_Fatal, ePostFlag_Default) << message << Endm;
    Abort();
}

void CVornDiag::DiagAssert(const CDiagCompileInfo& info,
                           const char* expression, const char* message)
{
    CVornDiag(info, eDiag_Fatal, ePostFlag_Trace)
        << "Assertion failed: (" << (expression ? expression : "") << ") "
        << (message ? message : "") << Endm;
    Abort();
}

void CVornDiag::DiagAssertIfSuppressedSystemMessageBox(const CDiagCompileInfo&,
                                                       const char*, const char*)
{
    // Never suppressed on this platform
}

// Has no Abort of its own: after IgnoreDiagDieLevel(true) control comes back to the caller.
void CVornDiag::DiagTrouble(const CDiagCompileInfo& info, const char* message)
{
    CVornDiag(info, eDiag_Fatal, ePostFlag_Default) << message << Endm;
}

// Reports by throwing a CCoreException, not by posting a message, so a caller can catch the
// failure and go on.
void CVornDiag::DiagValidate(const CDiagCompileInfo& info,
                             const char*, const char* message)
{
    throw CCoreException(info, 0, CCoreException::eCore,
                         message ? message : "", eDiag_Error);
}

/////////////////////////////////////////////////////////////////////////////
// Manipulators

const CVornDiag& EndmFatal(const CVornDiag& diag)
{
    // The process ends here whatever the severity of the message, also when the message itself was
    // too low to be shown.
    Endm(diag);
    Abort();
}


/////////////////////////////////////////////////////////////////////////////
// CDiagRestorer

CDiagRestorer::CDiagRestorer(void)
{
    // Saves the settings and then marks the handler and the error-code table as not owned, so that
    // installing others while this object lives does not delete the saved ones.
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    CDiagBuffer& buf = GetDiagBuffer();
    m_PostPrefix           = buf.m_PostPrefix;
    m_PrefixList           = buf.m_PrefixList;
    m_PostFlags            = CDiagBuffer::s_GetPostFlags();
    m_PostSeverity         = CDiagBuffer::sm_PostSeverity;
    m_PostSeverityChange   = CDiagBuffer::sm_PostSeverityChange;
    m_IgnoreToDie          = CDiagBuffer::sm_IgnoreToDie;
    m_DieSeverity          = CDiagBuffer::sm_DieSeverity;
    m_TraceDefault         = CDiagBuffer::sm_TraceDefault;
    m_TraceEnabled         = CDiagBuffer::sm_TraceEnabled;
    // Must come before sm_Handler is read, which is null as long as nothing has made the default
    // handler.
    s_InitDefaultHandler();
    m_Handler              = CDiagBuffer::sm_Handler;
    m_CanDeleteHandler     = CDiagBuffer::sm_CanDeleteHandler;
    m_ApplogSeverityLocked = CDiagContext::sm_TallogSeverityLocked;
    m_ErrCodeInfo          = s_ErrCodeInfo;
    m_CanDeleteErrCodeInfo = s_CanDeleteErrCodeInfo;
    CDiagBuffer::sm_CanDeleteHandler = false;
    s_CanDeleteErrCodeInfo = false;
}

CDiagRestorer::~CDiagRestorer(void)
{
    {{
        // The prefix goes back into the calling thread's buffer, so the object has to be destroyed
        // by the thread that made it.
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        CDiagBuffer& buf = GetDiagBuffer();
        buf.m_PostPrefix = m_PostPrefix;
        buf.m_PrefixList = m_PrefixList;
        CDiagBuffer::s_GetPostFlags()       = m_PostFlags;
        CDiagBuffer::sm_PostSeverity        = m_PostSeverity;
        CDiagBuffer::sm_PostSeverityChange  = m_PostSeverityChange;
        CDiagBuffer::sm_IgnoreToDie         = m_IgnoreToDie;
        CDiagBuffer::sm_DieSeverity         = m_DieSeverity;
        CDiagBuffer::sm_TraceDefault        = m_TraceDefault;
        CDiagBuffer::sm_TraceEnabled        = m_TraceEnabled;
    }}
    // Ownership is given back as it was, and a handler installed meanwhile is deleted if the
    // diagnostics own it. SetDiagHandler switches the tallog severity lock off, which is why that
    // value is restored after it.
    SetDiagHandler(m_Handler, m_CanDeleteHandler);
    SetDiagErrCodeInfo(m_ErrCodeInfo, m_CanDeleteErrCodeInfo);
    CDiagContext::sm_TallogSeverityLocked = m_ApplogSeverityLocked;
}

/////////////////////////////////////////////////////////////////////////////
// Log settings

// The settings of section LOG: from the registry given, else from the
// environment variable, named exactly as given.
static const char* s_GetLogConfigEnv(const char* name)
{
    // The letter case is kept: the setting File is looked for in VORN_CONFIG__LOG__File.
    string env_name = string("VORN_CONFIG__LOG__") + name;
    return s_GetEnv(env_name.c_str());
}

// With a registry the environment is not looked at. An empty registry value counts as missing and
// gives the default, while a variable set to empty text gives that empty text.
string s_GetLogConfigString(const char* name, const string& default_value,
                            const IRegistry* registry)
{
    if (registry) {
        const string& value = registry->Get("LOG", name);
        return value.empty() ? default_value : value;
    }
    const char* value = s_GetLogConfigEnv(name);
    return value ? string(value) : default_value;
}

bool s_GetLogConfigBool(const char* name, bool default_value,
                        const IRegistry* registry)
{
    if (registry) {
        return registry->GetBool("LOG", name, default_value);
    }
    const char* value = s_GetLogConfigEnv(name);
    if ( !value ) {
        return default_value;
    }
    try {
        return NStr::StringToBool(value);
    }
    catch (const CStringException&) {
        return default_value;
    }
}

} // namespace vorn

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Collect guards

CDiagCollectGuard::CDiagCollectGuard(void)
{
    // Under a post level of Error this guard prints Critical and above and holds Error messages:
    // x_Init brings the requested collect severity down from Fatal to the post level.
    x_Init(eDiag_Critical, eDiag_Fatal, eAction_Discard);
}

CDiagCollectGuard::CDiagCollectGuard(EDiagSev collect_sev)
{
    x_Init(eDiag_Critical, collect_sev, eAction_Discard);
}

CDiagCollectGuard::CDiagCollectGuard(EDiagSev print_sev, EDiagSev collect_sev,
                                     EAction action)
{
    x_Init(print_sev, collect_sev, action);
}

CDiagCollectGuard::~CDiagCollectGuard(void)
{
    Release();
}

// Combines the request with the thread's newest guard, or with the post level if there is none.
// Inside a guard that prints Critical and collects Warning, a request for Error and Info ends up
// printing Critical and collecting Info.
void CDiagCollectGuard::x_Init(EDiagSev print_sev, EDiagSev collect_sev,
                               EAction action)
{
    CDiagContextThreadData& data = CDiagContextThreadData::GetThreadData();
    CDiagCollectGuard* active = data.GetCollectGuard();
    EDiagSev p = active ? active->GetPrintSeverity()
                        : CDiagBuffer::sm_PostSeverity.load();
    EDiagSev k = active ? active->GetCollectSeverity()
                        : CDiagBuffer::sm_PostSeverity.load();
    // A nested guard only prints less and collects more
    m_PrintSev = CompareDiagPostLevel(p, print_sev) > 0 ? p : print_sev;
    m_CollectSev = CompareDiagPostLevel(k, collect_sev) < 0 ? k : collect_sev;
    m_Action = action;
    m_Active = true;
    data.AddCollectGuard(this);
}

// Can only raise the severity, so the guard may be made to print less but not more.
void CDiagCollectGuard::SetPrintSeverity(EDiagSev sev)
{
    if (CompareDiagPostLevel(m_PrintSev, sev) < 0) {
        m_PrintSev = sev;
    }
}

void CDiagCollectGuard::SetCollectSeverity(EDiagSev sev)
{
    if (CompareDiagPostLevel(m_CollectSev, sev) < 0) {
        m_CollectSev = sev;
    }
}

// m_Active goes down first, so the destructor does nothing after an explicit Release. Call it in
// the thread that made the guard, since the guard is on that thread's list alone.
void CDiagCollectGuard::Release(void)
{
    if (m_Active) {
        m_Active = false;
        CDiagContextThreadData::GetThreadData().RemoveCollectGuard(this);
    }
}

void CDiagCollectGuard::Release(EAction action)
{
    SetAction(action);
    Release();
}

// The newest guard goes to the front, which is the one GetCollectGuard returns. The process-wide
// count has to follow each change of a list, as posts look for a guard only while it is above 0.
void CDiagContextThreadData::AddCollectGuard(CDiagCollectGuard* guard)
{
    m_CollectGuards.push_front(guard);
    ++CDiagBuffer::sm_CollectGuards;
}

CDiagCollectGuard* CDiagContextThreadData::GetCollectGuard(void) const
{
    return m_CollectGuards.empty() ? 0 : m_CollectGuards.front();
}

// m_CollectedCount counts each message, held or not, so that RemoveCollectGuard can tell how many
// were dropped: 1003 messages with a limit of 1000 leave the last 1000 and make 3 discarded.
void CDiagContextThreadData::CollectDiagMessage(const SDiagMessage& mess)
{
    size_t limit = VORN_DIAG_PARAM(Diag, Collect_Limit);
    if ( !m_CollectedMessages ) {
        m_CollectedMessages = new std::list<SDiagMessage>;
    }
    ++m_CollectedCount;
    if (limit == 0) {
        return;             // a limit of 0 holds nothing
    }
    if (m_CollectedMessages->size() >= limit) {
        m_CollectedMessages->pop_front();
    }
    m_CollectedMessages->push_back(mess);
}

// Held records are dealt with when the thread's last guard goes, and by the action of that guard:
// Print sends them on, otherwise they are dropped. Guards may go in any order, and one that is not
// on the list changes nothing.
void CDiagContextThreadData::RemoveCollectGuard(CDiagCollectGuard* guard)
{
    std::list<CDiagCollectGuard*>::iterator it =
        std::find(m_CollectGuards.begin(), m_CollectGuards.end(), guard);
    if (it == m_CollectGuards.end()) {
        return;
    }
    m_CollectGuards.erase(it);
    --CDiagBuffer::sm_CollectGuards;
    if ( !m_CollectGuards.empty() ) {
        return;             // the records wait for the outer guard
    }
    // Detached from the thread data before anything is posted, so a message collected later starts
    // a new list. The unique_ptr frees the records on every way out.
    std::unique_ptr<std::list<SDiagMessage> > held(m_CollectedMessages);
    m_CollectedMessages = 0;
    size_t count = m_CollectedCount;
    m_CollectedCount = 0;
    if ( !held  ||  guard->GetAction() != CDiagCollectGuard::eAction_Print ) {
        return;
    }
    size_t discarded = 0;
    {{
        // The write lock keeps posts of other threads from mixing with the held ones. The records
        // go straight to the handler, so neither the print level nor the rate limits are applied
        // to them.
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        CDiagHandler* handler = CDiagBuffer::sm_Handler.load();
        if ( !handler ) {
            return;
        }
        EDiagSev min_sev = AdjustTallogPrintableSeverity(guard->GetCollectSeverity());
        for (SDiagMessage& mess : *held) {
            if (mess.m_Flags & ePostFlag_IsConsole) {
                handler->PostToConsole(mess);
                // A record below the collect severity was held for the console's sake, so it goes
                // no further.
                if (CompareDiagPostLevel(mess.m_Severity, min_sev) < 0) {
                    continue;
                }
            }
            handler->Post(mess);
        }
        discarded = count > held->size() ? count - held->size() : 0;
    }}
    // Posted with the lock released and the list detached, along the ordinary road, so this
    // warning itself is subject to the post level.
    if (discarded) {
        ERR_POST_XX(107, 18, Warning << "Discarded " << discarded
                    << " messages due to collection limit. "
                    "Set DIAG_COLLECT_LIMIT to increase the limit.");
    }
}

} // namespace vorn

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Error-code explanations

bool CDiagErrCodeInfo::Read(const string& file_name)
{
    // A file that cannot be opened gives false. One that can be read gives true, even if some of
    // its lines are reported and passed over.
    std::ifstream in(file_name.c_str());
    if ( !in ) {
        return false;
    }
    return Read(in);
}

// One "$$ NAME, code[, severity] : message" or "$^ ..." line; false when
// it is not one.
static bool s_ParseErrCodeInfoStr(string& str, size_t line, int& number,
                                  int& severity, string& message,
                                  bool& have_entry)
{
    // The first colon ends the heading, so the message may contain more of them. The line $$ Name,
    // 107, Error : Bad input gives number 107, severity Error and message Bad input; the name is
    // not kept.
    size_t colon = str.find(':');
    if (colon != string::npos) {
        message = NStr::TruncateSpaces(str.substr(colon + 1));
        str.resize(colon);
    } else {
        message.clear();
    }
    std::vector<CTempString> pieces;
    NStr::Split(str, ",", pieces,
                NStr::fSplit_Merge | NStr::fSplit_DropEmpty | NStr::fSplit_SkipLeading);
    if (pieces.size() < 2) {
        ERR_POST_XX(107, 11, Error << "Error message file parsing: "
                    "Incorrect file format , line " << line);
        return false;
    }
    try {
        number = NStr::StringToInt(NStr::TruncateSpaces(string(pieces[1])));
    }
    catch (const CException& e) {
        ERR_POST_XX(107, 13, Warning << "Error message file parsing: "
                    << e.GetMsg() << ", line " << line);
        return false;
    }
    if (pieces.size() > 2) {
        EDiagSev sev;
        string text = NStr::TruncateSpaces(string(pieces[2]));
        // A severity that cannot be read is reported but does not spoil the entry: severity keeps
        // the -1 that the caller has put there.
        if (CVornDiag::StrToSeverityLevel(text.c_str(), sev)) {
            severity = sev;
        } else {
            ERR_POST_XX(107, 12, Warning << "Error message file parsing: "
                        "Incorrect severity level in the verbose message file, "
                        "line " << line);
        }
    } else {
        severity = -1;
    }
    have_entry = true;
    return true;
}

// Builds one entry at a time and stores it when the next line starting with $ or the end of the
// input comes. The line $$ A, 5, Warning followed by $^ B, 2 yields entries 5.0 and 5.2, both with
// Warning, since a subcode without a severity takes that of its code.
bool CDiagErrCodeInfo::Read(std::istream& is)
{
    int code = 0, subcode = 0, code_sev = -1, sub_sev = -1;
    bool have_entry = false;
    string message, explanation, line;
    auto store = [&]() {
        if ( !have_entry ) {
            return;
        }
        SDiagErrCodeDescription d;
        d.m_Message = message;
        d.m_Explanation = explanation;
        d.m_Severity = sub_sev != -1 ? sub_sev : code_sev;
        // A code that appears twice keeps the later entry.
        m_Info[ErrCode(code, subcode)] = d;
        have_entry = false;
        explanation.clear();
        sub_sev = -1;
    };
    for (size_t line_no = 1;  std::getline(is, line);  ++line_no) {
        // Blank lines and lines starting with # are dropped inside explanations too, so neither
        // can be part of one.
        if (line.empty()  ||  line[0] == '#') {
            continue;
        }
        if (line[0] == '$') {
            store();
        }
        if (line.compare(0, 2, "$$") == 0) {
            int sev = -1;
            if (s_ParseErrCodeInfoStr(line, line_no, code, sev, message, have_entry)) {
                subcode = 0;
                code_sev = sev;
            }
        } else if (line.compare(0, 2, "$^") == 0) {
            int sev = -1;
            if (s_ParseErrCodeInfoStr(line, line_no, subcode, sev, message,
                                      have_entry)) {
                sub_sev = sev;
            }
        } else if (have_entry) {
            // Joined by newlines without a trailing one. After a heading that failed to parse
            // have_entry is false, so the lines below it are passed over up to the next good
            // heading.
            if ( !explanation.empty() ) {
                explanation += '\n';
            }
            explanation += line;
        }
    }
    store();
    return true;
}

// description may be null when the question is merely whether the code is known.
bool CDiagErrCodeInfo::GetDescription(const ErrCode& err_code,
                                      SDiagErrCodeDescription* description) const
{
    std::map<ErrCode, SDiagErrCodeDescription>::const_iterator it =
        m_Info.find(err_code);
    if (it == m_Info.end()) {
        return false;
    }
    if (description) {
        *description = it->second;
    }
    return true;
}

// Installing the table that is already in place does not delete it and just settles anew who owns
// it. Null removes the table.
void SetDiagErrCodeInfo(CDiagErrCodeInfo* info, bool can_delete)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    if (s_CanDeleteErrCodeInfo  &&  s_ErrCodeInfo != info) {
        delete s_ErrCodeInfo;
    }
    s_ErrCodeInfo = info;
    s_CanDeleteErrCodeInfo = can_delete;
}

// Taking ownership leaves the table in use, so the caller must install another one, or null,
// before deleting it.
CDiagErrCodeInfo* GetDiagErrCodeInfo(bool take_ownership)
{
    CDiagLock lock(take_ownership ? CDiagLock::eDiagLock_Write
                                  : CDiagLock::eDiagLock_Read);
    if (take_ownership) {
        s_CanDeleteErrCodeInfo = false;
    }
    return s_ErrCodeInfo;
}

bool IsSetDiagErrCodeInfo(void)
{
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    return s_ErrCodeInfo != 0;
}

} // namespace vorn
