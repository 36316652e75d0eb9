#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstack.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornthr.hpp>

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

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Private helpers.
// Seam: until the toolkit's parameters are wired in, these read the
// environment directly.

static const char* s_GetEnv(const char* name)
{
    return getenv(name);
}

// Boolean word, else a decimal integer (non-zero is true), else `dflt`.
static bool s_StrToBool(const char* str, bool dflt)
{
    if ( !str ) return dflt;
    static const char* const kTrue[]  = { "true", "t", "yes", "y" };
    static const char* const kFalse[] = { "false", "f", "no", "n" };
    for (const char* t : kTrue)  if (NStr::EqualNocase(str, t)) return true;
    for (const char* f : kFalse) if (NStr::EqualNocase(str, f)) return false;
    // strtol, not NStr: this is read inside posting, possibly before static
    // construction, and a failing NStr conversion records itself in the
    // per-thread last error (a safe static); strtol also takes the leading
    // blanks and the overflowing values that NStr refuses
    char* end = 0;
    long value = strtol(str, &end, 10);
    if (*str  &&  *end == '\0') return value != 0;
    return dflt;
}

// A boolean parameter: its environment variable until the program sets it.
struct SDiagBoolParam
{
    const char*       m_Env;
    std::atomic<bool> m_Default;
    std::atomic<bool> m_Fixed;

    bool Get(void) const
    {
        if ( !m_Fixed.load() ) {
            const char* str = s_GetEnv(m_Env);
            if (str) {
                return s_StrToBool(str, m_Default.load());
            }
        }
        return m_Default.load();
    }
    void Set(bool value)
    {
        m_Default.store(value);
        m_Fixed.store(true);
    }
};

static SDiagBoolParam s_Param_OldPostFormat  = { "DIAG_OLD_POST_FORMAT",  {true},  {false} };
static SDiagBoolParam s_Param_AutoWrite      = { "DIAG_AUTOWRITE_CONTEXT", {false}, {false} };
static SDiagBoolParam s_Param_SystemTid      = { "DIAG_PRINT_SYSTEM_TID", {false}, {false} };
static SDiagBoolParam s_Param_LogTruncate    = { "LOG_TRUNCATE",          {false}, {false} };
static SDiagBoolParam s_Param_UtcTimestamp   = { "DIAG_UTC_TIMESTAMP",    {false}, {false} };
static SDiagBoolParam s_Param_TeeToStderr    = { "DIAG_TEE_TO_STDERR",    {false}, {false} };

DEFINE_STATIC_FAST_MUTEX(s_ClientIpMutex);
static string* s_DefaultClientIp = 0;
static bool    s_DefaultClientIpSet = false;

enum EDiagMergeLines {
    eDiagMergeLines_Default,
    eDiagMergeLines_Off,
    eDiagMergeLines_On
};

static EDiagMergeLines s_GetMergeLines(void)
{
    const char* str = s_GetEnv("DIAG_MERGE_LINES");
    if (str) {
        if (NStr::EqualNocase(str, "Off")) return eDiagMergeLines_Off;
        if (NStr::EqualNocase(str, "On"))  return eDiagMergeLines_On;
    }
    return eDiagMergeLines_Default;
}

static EDiagSev s_GetTeeMinSeverity(void)
{
    const char* str = s_GetEnv("DIAG_TEE_MIN_SEVERITY");
    if (str) {
        for (int i = eDiagSevMin;  i <= eDiagSevMax;  ++i) {
            if (NStr::EqualNocase(str, CDiagBuffer::sm_SeverityName[i])) {
                return (EDiagSev) i;
            }
        }
    }
    return eDiag_Error;
}

static string s_GetEnvString(const char* name)
{
    const char* str = s_GetEnv(name);
    return str ? string(str) : string();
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
DEFINE_STATIC_MUTEX(s_DiagStreamMutex);

// Not CRWLock: it reports broken internal states by throwing while it
// holds its own non-recursive mutex, and making or reporting that
// exception may post (parameters, safe statics), which would come back
// here and deadlock on that mutex.  The per-thread depths below give the
// re-entrance; they stay plain thread_local counters since CTls would
// allocate and post from inside this lock.
static std::shared_mutex& s_DiagStateRWLock(void)
{
    static std::shared_mutex* s_Lock = new std::shared_mutex;
    return *s_Lock;
}

static std::atomic<bool> s_DiagLockIsRW(true);
static thread_local int  t_RWReadDepth  = 0;
static thread_local int  t_RWWriteDepth = 0;
// Read locks released to take the write lock; taken again on its release
static thread_local int  t_RWUpgradedReads = 0;

static void s_RWReadLock(void)
{
    if (t_RWWriteDepth > 0  ||  t_RWReadDepth > 0) {
        ++t_RWReadDepth;
        return;
    }
    s_DiagStateRWLock().lock_shared();
    ++t_RWReadDepth;
}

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

static void s_RWUnlock(bool write)
{
    if (write) {
        if (--t_RWWriteDepth == 0) {
            s_DiagStateRWLock().unlock();
            if (t_RWUpgradedReads > 0) {
                s_DiagStateRWLock().lock_shared();
                t_RWReadDepth = t_RWUpgradedReads;
                t_RWUpgradedReads = 0;
            }
        }
    } else {
        if (--t_RWReadDepth == 0  &&  t_RWWriteDepth == 0) {
            s_DiagStateRWLock().unlock_shared();
        }
    }
}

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
std::atomic<bool>         CDiagBuffer::sm_IgnoreToDie(false);
std::atomic<EDiagTrace>   CDiagBuffer::sm_TraceDefault(eDiagTrace_Default);
std::atomic<bool>         CDiagBuffer::sm_TraceEnabled(false);
EPostLevelChange CDiagBuffer::sm_PostSeverityChange  = ePostLevelChange_Unknown;

static bool          s_MergeLinesSetBySetup = false;
static FAbortHandler s_UserAbortHandler     = 0;

CDiagBuffer::TAtomicFlags CDiagBuffer::sm_PostFlags(kDefaultPostFlags);

static TDiagPostFlags s_ResolveFlags(TDiagPostFlags flags)
{
    if (flags & ePostFlag_Default) {
        flags |= CDiagBuffer::s_GetPostFlags();
        flags &= ~ePostFlag_Default;
    }
    return flags;
}

int CompareDiagPostLevel(EDiagSev sev1, EDiagSev sev2)
{
    if (sev1 == sev2) return 0;
    if (sev1 == eDiag_Trace) return -1;
    if (sev2 == eDiag_Trace) return 1;
    return sev1 - sev2;
}

EDiagSev AdjustTallogPrintableSeverity(EDiagSev sev)
{
    if ( !CDiagContext::sm_TallogSeverityLocked.load(std::memory_order_relaxed) ) {
        return sev;
    }
    return CompareDiagPostLevel(sev, eDiag_Warning) >= 0 ? eDiag_Warning : sev;
}

bool CDiagBuffer::GetTraceEnabled(void)
{
    return sm_TraceDefault.load(std::memory_order_acquire) == eDiagTrace_Default
        ? GetTraceEnabledFirstTime() : sm_TraceEnabled.load(std::memory_order_relaxed);
}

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
    if (sev == eDiag_Trace  &&  !trace_on) return false;
    if (threshold == eDiag_Trace  &&  trace_on) return true;
    if (sev >= threshold) return true;
    return sev >= CDiagBuffer::sm_DieSeverity  &&  !CDiagBuffer::sm_IgnoreToDie;
}

static bool s_CheckPostLevel(EDiagSev sev)
{
    return s_CheckLevel(sev,
                        AdjustTallogPrintableSeverity(CDiagBuffer::sm_PostSeverity),
                        CDiagBuffer::GetTraceEnabled());
}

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

TDiagPostFlags SetDiagTraceAllFlags(TDiagPostFlags flags)
{
    return s_SetAllFlags(CDiagBuffer::sm_TraceFlags, flags);
}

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

bool DisableDiagPostLevelChange(bool disable_change)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    bool prev = CDiagBuffer::sm_PostSeverityChange == ePostLevelChange_Enabled;
    CDiagBuffer::sm_PostSeverityChange =
        disable_change ? ePostLevelChange_Disabled : ePostLevelChange_Enabled;
    return prev;
}

bool SetDiagFixedPostLevel(EDiagSev post_sev)
{
    SetDiagPostLevel(post_sev);
    return DisableDiagPostLevelChange(true);
}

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
    m_PostPrefix.clear();
    for (auto it = m_PrefixList.begin();  it != m_PrefixList.end();  ++it) {
        if (it != m_PrefixList.begin()) {
            m_PostPrefix += "::";
        }
        m_PostPrefix += *it;
    }
}

void SetDiagPostPrefix(const char* prefix)
{
    CDiagBuffer& buf = GetDiagBuffer();
    buf.m_PostPrefix = prefix ? prefix : "";
    buf.m_PrefixList.clear();
}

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

void Abort(void)
{
    if (s_UserAbortHandler) {
        s_UserAbortHandler();
    }
    const char* value = s_GetEnv("DIAG_SILENT_ABORT");
    if (value  &&  (*value == 'N'  ||  *value == 'n'  ||  *value == '0')) {
        ::abort();
    }
    std::cout.flush();
    std::cerr.flush();
    fflush(NULL);
    ::_exit(255);
}

/////////////////////////////////////////////////////////////////////////////
// CDiagCompileInfo

struct CDiagCompileInfo::SOwned
{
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
    const SOwned& from = *other.m_Owned;
    SOwned& names = x_GetOwned();
    names.m_ClassName = from.m_ClassName;
    names.m_FunctName = from.m_FunctName;
    if (from.m_Which & SOwned::fFile)   SetFile(from.m_File);
    if (from.m_Which & SOwned::fModule) SetModule(from.m_Module);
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

CDiagCompileInfo::SOwned& CDiagCompileInfo::x_GetOwned(void) const
{
    if ( !m_Owned ) {
        m_Owned = new SOwned;
    }
    return *m_Owned;
}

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

void CDiagCompileInfo::SetModule(const string& module)
{
    m_ModulePending = false;
    SOwned& own = x_GetOwned();
    own.m_Module = module;
    own.m_Which |= SOwned::fModule;
    m_Module = own.m_Module.c_str();
}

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

void CDiagCompileInfo::SetClass(const string& cls)
{
    x_GetOwned().m_ClassName = cls;
    m_ClassSet = true;
}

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

void CDiagCompileInfo::ParseCurrFunctName(void) const
{
    m_Parsed = true;
    const char* s = m_CurrFunctName;
    if ( !s  ||  !*s ) return;
    size_t len = strlen(s);
    if (s[len - 1] != ')') return;
    size_t e = s_FindMatching(s, len - 1, '(', ')');
    if (e == string::npos  ||  e == 0) return;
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
static std::atomic<unsigned long long> s_ThreadDataInitThread(0);
// A raw key and thread_local rather than CStaticTls: this data is wanted
// by the very first post, before static construction, and by posts after
// the safe statics are gone; and CTls reports its own failures through
// the diagnostics, which would come back here while it is being created.
static thread_local CDiagContextThreadData* t_ThreadData = 0;
static pthread_key_t  s_ThreadDataKey;
static pthread_once_t s_ThreadDataKeyOnce = PTHREAD_ONCE_INIT;

static void s_ThreadDataTlsCleanup(void* data)
{
    t_ThreadData = 0;
    delete static_cast<CDiagContextThreadData*>(data);
}

// The main thread's data is cleaned up at exit: its properties become
// process-wide ones unless those exist already.
static void s_MainThreadDataCleanup(void)
{
    CDiagContextThreadData* data = t_ThreadData;
    if ( !data ) {
        return;
    }
    {{
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        CDiagContextThreadData::TProperties* props =
            data->GetProperties(CDiagContextThreadData::eThreadProps_IfExists);
        if (props) {
            CDiagContext& ctx = GetDiagContext();
            for (const auto& prop : *props) {
                if (ctx.GetProperty(prop.first,
                                    CDiagContext::ePropertyMode_Global).empty()) {
                    ctx.SetProperty(prop.first, prop.second,
                                    CDiagContext::ePropertyMode_Global);
                }
            }
        }
        // Seam: the stop record of the application log is written here
        // once the set-up has finished and the new format is in use.
        s_ThreadDataState.store(3);
    }}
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

bool CDiagContextThreadData::IsInitialized(void)
{
    return s_ThreadDataState.load() == 0;
}

CDiagContextThreadData::CDiagContextThreadData(void)
    : m_Properties(0), m_DiagBuffer(new CDiagBuffer),
      m_TID(CDiagContext::IsUsingSystemThreadId()
            ? (TTID) pthread_self() : (TTID) s_GetThreadNumber()),
      m_ThreadPostNumber(0), m_RequestAppState(eAppState_Unset),
      m_RequestId(0)
{
}

CDiagContextThreadData::~CDiagContextThreadData(void)
{
    delete m_Properties;
    delete m_DiagBuffer;
}

CDiagContextThreadData::TProperties*
CDiagContextThreadData::GetProperties(EGetProperties flag)
{
    if ( !m_Properties  &&  flag == eThreadProps_Create ) {
        m_Properties = new TProperties;
    }
    return m_Properties;
}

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

struct SDiagContextImpl
{
    mutable CFastMutex m_UidMutex;
    mutable CFastMutex m_AppNameMutex;
    mutable CFastMutex m_SessionIdMutex;
    mutable CFastMutex m_HostMutex;

    mutable std::atomic<CDiagContext::TUID> m_Uid;
    mutable CEncodedString m_Host;
    string                 m_HostIp;
    CEncodedString         m_Username;
    mutable CEncodedString m_AppName;
    mutable std::atomic<bool> m_AppNameFrozen;
    mutable CEncodedString* m_DefaultSessionId;
    int                    m_ExitCode;
    bool                   m_ExitCodeSet;
    int                    m_ExitSignal;
    std::atomic<int>       m_GlobalAppState;
    std::map<string, string> m_Properties;
    std::list<SDiagMessage>* m_Messages;
    size_t                 m_MaxMessages;
    mutable CFastMutex     m_HitIdMutex;
    mutable string*        m_DefaultHitId;
    mutable bool           m_HitIdLogged;

    SDiagContextImpl(void)
        : m_Uid(0), m_AppNameFrozen(false), m_DefaultSessionId(0),
          m_ExitCode(0), m_ExitCodeSet(false), m_ExitSignal(0),
          m_GlobalAppState(eAppState_ProcessBegin), m_Messages(0),
          m_MaxMessages(100), m_DefaultHitId(0), m_HitIdLogged(false)
    {}
    ~SDiagContextImpl(void)
    {
        delete m_DefaultHitId;
        delete m_DefaultSessionId;
        delete m_Messages;
    }
};

std::atomic<CDiagContext::TPID> CDiagContext::sm_PID(0);
std::atomic<bool> CDiagContext::sm_TallogSeverityLocked(false);
static std::atomic<bool> s_FinishedSetupDiag(false);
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

CDiagContext::TPID CDiagContext::GetPID(void)
{
    TPID pid = sm_PID.load(std::memory_order_relaxed);
    if ( !pid ) {
        pid = (TPID) getpid();
        sm_PID.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

bool CDiagContext::UpdatePID(void)
{
    TPID new_pid = (TPID) getpid();
    if (new_pid == sm_PID) {
        return false;
    }
    sm_PID = new_pid;
    CDiagContext& ctx = GetDiagContext();
    CFastMutexGuard guard(ctx.m_Impl->m_UidMutex);
    ctx.m_Impl->m_Uid.store(ctx.x_CreateUID());
    // Seam: the fork record (action=fork) belongs to the application log
    return true;
}

CDiagContext::TUID CDiagContext::x_CreateUID(void) const
{
    long long pid = (long long) GetPID();
    long long t = (long long) time(0);
    string host = GetHost();
    long long h = 212;
    for (char c : host) {
        h = h * 1265 + (signed char) c;
    }
    return (TUID) (((unsigned long long) (h & 0xFFFF) << 48)
                   | ((unsigned long long) (pid & 0xFFFF) << 32)
                   | ((unsigned long long) (t << 4) & 0xFFFFFFFFULL)
                   | 1);
}

CDiagContext::TUID CDiagContext::GetUID(void) const
{
    TUID uid = m_Impl->m_Uid.load();
    if (uid) {
        return uid;
    }
    CFastMutexGuard guard(m_Impl->m_UidMutex);
    uid = m_Impl->m_Uid.load();
    if ( !uid ) {
        uid = x_CreateUID();
        m_Impl->m_Uid.store(uid);
    }
    return uid;
}

CDiagContext::TUID CDiagContext::UpdateUID(TUID uid) const
{
    if ( !uid ) {
        uid = GetUID();
    }
    long long t = (long long) time(0);
    return (TUID) (((unsigned long long) uid & 0xFFFFFFFF0000000FULL)
                   | ((unsigned long long) (t << 4) & 0xFFFFFFFFULL));
}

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

// Seam: the application object supplies the display name once it exists;
// without one the name is the base name of the running executable.
static string s_ReadProgramName(void)
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) {
        return string();
    }
    buf[n] = '\0';
    const char* slash = strrchr(buf, '/');
    return string(slash ? slash + 1 : buf);
}

static string s_GetProgramName(void)
{
    // The executable does not change: read its name once
    static const string* s_Name = new string(s_ReadProgramName());
    return *s_Name;
}

string CDiagContext::GetAppName(void) const
{
    if ( !m_Impl->m_AppNameFrozen.load() ) {
        CFastMutexGuard guard(m_Impl->m_AppNameMutex);
        if ( !m_Impl->m_AppNameFrozen.load() ) {
            m_Impl->m_AppName.SetString(s_GetProgramName());
        }
    }
    CFastMutexGuard guard(m_Impl->m_AppNameMutex);
    return m_Impl->m_AppName.GetOriginalString();
}

string CDiagContext::GetEncodedAppName(void) const
{
    if ( !m_Impl->m_AppNameFrozen.load() ) {
        GetAppName();
    }
    CFastMutexGuard guard(m_Impl->m_AppNameMutex);
    return m_Impl->m_AppName.GetEncodedString();
}

void CDiagContext::SetAppName(const string& app_name)
{
    if (m_Impl->m_AppNameFrozen.load()) {
        ERR_POST("Application name cannot be changed.");
        return;
    }
    bool encoded;
    {{
        CFastMutexGuard guard(m_Impl->m_AppNameMutex);
        m_Impl->m_AppName.SetString(app_name);
        m_Impl->m_AppNameFrozen.store(true);
        encoded = m_Impl->m_AppName.IsEncoded();
    }}
    if (encoded) {
        ERR_POST("Illegal characters in application name: '" << app_name
                 << "', using URL-encode.");
    }
}

static const string& s_ReadFirstLine(const char* path, std::atomic<string*>& cache)
{
    string* value = cache.load();
    if ( !value ) {
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        value = cache.load();
        if ( !value ) {
            string line;
            std::ifstream in(path);
            if (in) {
                std::getline(in, line);
            }
            value = new string(line);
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

static const char* const kAppStateStr[] = {
    "NS", "PB", "P", "PE", "RB", "R", "RE"
};

const char* s_AppStateToStr(EDiagAppState state)
{
    return (state >= eAppState_Unset  &&  state <= eAppState_RequestEnd)
        ? kAppStateStr[state] : kAppStateStr[0];
}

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

// Seam: request contexts keep their own session ids once they exist.
string CDiagContext::GetDefaultSessionID(void) const
{
    CFastMutexGuard guard(m_Impl->m_SessionIdMutex);
    if ( !m_Impl->m_DefaultSessionId ) {
        m_Impl->m_DefaultSessionId = new CEncodedString;
    }
    if (m_Impl->m_DefaultSessionId->GetOriginalString().empty()) {
        string value = s_GetEnvString("HTTP_VORN_SID");
        if (value.empty()) {
            value = s_GetEnvString("VORN_LOG_SESSION_ID");
        }
        m_Impl->m_DefaultSessionId->SetString(value);
    }
    return m_Impl->m_DefaultSessionId->GetOriginalString();
}

void CDiagContext::SetDefaultSessionID(const string& session_id)
{
    CFastMutexGuard guard(m_Impl->m_SessionIdMutex);
    if ( !m_Impl->m_DefaultSessionId ) {
        m_Impl->m_DefaultSessionId = new CEncodedString;
    }
    m_Impl->m_DefaultSessionId->SetString(session_id);
}

string CDiagContext::GetSessionID(void) const
{
    return GetDefaultSessionID();
}

string CDiagContext::GetEncodedSessionID(void) const
{
    GetDefaultSessionID();
    CFastMutexGuard guard(m_Impl->m_SessionIdMutex);
    return m_Impl->m_DefaultSessionId->GetEncodedString();
}

static std::atomic<unsigned> s_HitIdCounter(0);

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

static bool s_AllDigits(const string& str)
{
    for (char c : str) {
        if (c < '0'  ||  c > '9') return false;
    }
    return true;
}

string CDiagContext::x_GetDefaultHitID(EDefaultHitIDFlags flag) const
{
    CFastMutexGuard guard(m_Impl->m_HitIdMutex);
    if (m_Impl->m_DefaultHitId  &&  !m_Impl->m_DefaultHitId->empty()) {
        return *m_Impl->m_DefaultHitId;
    }
    if ( !m_Impl->m_DefaultHitId ) {
        m_Impl->m_DefaultHitId = new string;
    }
    string& hit_id = *m_Impl->m_DefaultHitId;
    // Seam: the request context selects the last of several ids
    hit_id = s_GetEnvString("HTTP_VORN_PHID");
    if (hit_id.empty()) {
        hit_id = s_GetEnvString("VORN_LOG_HIT_ID");
        if ( !hit_id.empty() ) {
            string job  = s_GetEnvString("JOB_ID");
            string task = s_GetEnvString("SGE_TASK_ID");
            if ( !s_AllDigits(task) ) {
                task = "1";
            }
            if ( !job.empty()  &&  !task.empty() ) {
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
    CFastMutexGuard guard(m_Impl->m_HitIdMutex);
    if ( !m_Impl->m_DefaultHitId ) {
        m_Impl->m_DefaultHitId = new string;
    }
    *m_Impl->m_DefaultHitId = hit_id;
    m_Impl->m_HitIdLogged = false;
    x_LogHitID();
}

bool CDiagContext::x_IsSetDefaultHitID(void) const
{
    CFastMutexGuard guard(m_Impl->m_HitIdMutex);
    return m_Impl->m_DefaultHitId  &&  !m_Impl->m_DefaultHitId->empty();
}

// The caller holds the hit-id mutex.
void CDiagContext::x_LogHitID(void) const
{
    if (m_Impl->m_HitIdLogged  ||  !m_Impl->m_DefaultHitId
        ||  m_Impl->m_DefaultHitId->empty()  ||  !x_DiagAtApplicationLevel()) {
        return;
    }
    // Seam: the extra record with vorn_phid is written here
    m_Impl->m_HitIdLogged = true;
}

void CDiagContext::UpdateOnFork(TForkFlags /*flags*/)
{
    // Seam: restarting the timer and logging the start record belong to
    // the application log
    UpdatePID();
}

static std::atomic<unsigned long long> s_RequestIdCounter(0);

CDiagContextThreadData::TCount CDiagContextThreadData::IncRequestId(void)
{
    // Seam: the request context numbers requests once it exists
    m_RequestId = ++s_RequestIdCounter;
    return m_RequestId;
}

unsigned long long GetDiagRequestId(void)
{
    return CDiagContextThreadData::GetThreadData().GetRequestId();
}

void SetDiagRequestId(unsigned long long id)
{
    CDiagContextThreadData::GetThreadData().SetRequestId(id);
}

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
    // Seam: request properties go to the request context once it exists
    if (name == kProperty_ClientIP  ||  name == kProperty_SessionID
        ||  name == kProperty_ReqStatus  ||  name == kProperty_BytesRd
        ||  name == kProperty_BytesWr  ||  name == kProperty_ReqTime) {
        if (name == kProperty_SessionID) {
            SetDefaultSessionID(value);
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
    // Seam: with AutoWrite_Context the pair becomes an extra record
}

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
        ||  name == kProperty_ReqTime) {
        return string();
    }
    if (name == kProperty_BytesRd  ||  name == kProperty_BytesWr) {
        return "0";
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

void CDiagContext::UseSystemThreadId(bool value) { s_Param_SystemTid.Set(value); }
bool CDiagContext::IsUsingSystemThreadId(void)   { return s_Param_SystemTid.Get(); }
void CDiagContext::SetAutoWrite(bool value)      { s_Param_AutoWrite.Set(value); }
void CDiagContext::SetOldPostFormat(bool value)  { s_Param_OldPostFormat.Set(value); }
bool CDiagContext::IsSetOldPostFormat(void)      { return s_Param_OldPostFormat.Get(); }
void CDiagContext::SetLogTruncate(bool value)    { s_Param_LogTruncate.Set(value); }
bool CDiagContext::GetLogTruncate(void)          { return s_Param_LogTruncate.Get(); }

void CDiagContext::SetDefaultClientIP(const string& client_ip)
{
    CFastMutexGuard guard(s_ClientIpMutex);
    if ( !s_DefaultClientIp ) s_DefaultClientIp = new string;
    *s_DefaultClientIp = client_ip;
    s_DefaultClientIpSet = true;
}

string CDiagContext::GetDefaultClientIP(void)
{
    CFastMutexGuard guard(s_ClientIpMutex);
    if (s_DefaultClientIpSet) return *s_DefaultClientIp;
    return s_GetEnvString("VORN_LOG_CLIENT_IP");
}

void CDiagContext::x_FinalizeSetupDiag(void)
{
    s_FinishedSetupDiag.store(true);
}

bool CDiagContext::x_IsSetupDiagFinalized(void)
{
    return s_FinishedSetupDiag.load();
}

// Seam: the rate controls of the three log kinds plug in here.
bool CDiagContext::ApproveMessage(SDiagMessage& /*msg*/, bool* show_warning)
{
    if (show_warning) *show_warning = false;
    return true;
}

void CDiagContext::PushMessage(const SDiagMessage& message)
{
    // The queue exists only while early messages are being kept
    if ( !m_Impl->m_Messages ) return;
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    if (m_Impl->m_Messages  &&  m_Impl->m_Messages->size() < m_Impl->m_MaxMessages) {
        m_Impl->m_Messages->push_back(message);
    }
}

// Limits shown by the rate-limit warning.  Seam: the rate controls.
static void s_GetRateLimits(const SDiagMessage& msg, const char*& kind,
                            unsigned& limit, unsigned& period)
{
    if (msg.m_Flags & ePostFlag_ApplicationLog) {
        kind = "tallog"; limit = 50000; period = 10;
    } else if (msg.m_Severity == eDiag_Info  ||  msg.m_Severity == eDiag_Trace) {
        kind = "trace";  limit = 5000;  period = 1;
    } else {
        kind = "error";  limit = 5000;  period = 1;
    }
}

/////////////////////////////////////////////////////////////////////////////
// SDiagMessage

// A moment as the log writes it.  Not yet CTime: the fast local clock is
// a safe static, gone at exit while posts go on, and CTime throws from
// inside the post.
struct SDiagTime
{
    long long m_Sec  = 0;
    long      m_Usec = 0;
    bool      m_Utc  = false;
    bool IsEmpty(void) const { return m_Sec == 0  &&  m_Usec == 0; }
};

static SDiagTime s_GetMessageTime(void)
{
    SDiagTime t;
    struct timeval tv;
    gettimeofday(&tv, 0);
    t.m_Sec  = tv.tv_sec;
    t.m_Usec = tv.tv_usec;
    t.m_Utc  = s_Param_UtcTimestamp.Get()  &&  !CDiagContext::sm_TallogSeverityLocked;
    return t;
}

static string s_FormatTime(const SDiagTime& t)
{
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

struct SDiagMessageData
{
    string m_Text;
    string m_File;
    string m_Module;
    string m_Class;
    string m_Function;
    string m_Prefix;
    string m_ErrText;

    CDiagContext::TUID m_UID = 0;
    SDiagTime     m_Time;
    string        m_Host;
    string        m_Client;
    string        m_Session;
    string        m_AppName;
    EDiagAppState m_AppState = eAppState_Unset;
};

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
        // Seam: the request context decides on a new id per post
        m_RequestId = thr_data.GetRequestId();
    }
    m_ProcessPostNumber = CDiagContext::GetProcessPostNumber(ePostNumber_Advance);
    m_ThreadPostNumber = thr_data.GetThreadPostNumber(ePostNumber_Advance);
}

SDiagMessage::SDiagMessage(const SDiagMessage& message)
    : m_Severity(eDiag_Info), m_Text(0), m_TextLength(0), m_File(0),
      m_Module(0), m_Class(0), m_Function(0), m_Line(0), m_ErrCode(0),
      m_ErrSubCode(0), m_Flags(0), m_Prefix(0), m_ErrText(0),
      m_Pid(0), m_Tid(0), m_ProcessPostNumber(0), m_ThreadPostNumber(0),
      m_RequestId(0), m_Event(eEvent_Start), m_ExtraIsTyped(false),
      m_SkipTee(false), m_Data(0), m_Format(eFormat_Auto),
      m_AllowBadNames(false)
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
    m_Data->m_Client   = string();   // Seam: the request's client address
    m_Data->m_Session  = dctx.GetEncodedSessionID();
}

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
    return m_Data ? m_Data->m_Client : string();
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

// Seam: the complete encoding of extra pairs comes with the log parser;
// until then the context's URL mode, whose output that parser accepts.
string SDiagMessage::FormatExtraMessage(void) const
{
    string result;
    for (const TExtraArg& arg : m_ExtraPairs) {
        if ( !result.empty() ) result += '&';
        result += NStr::URLEncode(arg.first, NStr::eUrlEnc_FormKeepMarks);
        result += '=';
        result += NStr::URLEncode(arg.second, NStr::eUrlEnc_FormKeepMarks);
    }
    return result;
}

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

static const char* s_ShortFileName(const char* file)
{
    const char* base = file;
    for (const char* p = file;  *p;  ++p) {
        if (*p == '/'  ||  *p == '\\'  ||  *p == ':') base = p + 1;
    }
    return base;
}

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

// Seam: lookup in the error-code explanation table; none is installed yet.
static bool s_FindErrCodeInfo(const SDiagMessage& /*mess*/, TDiagPostFlags /*flags*/)
{
    return false;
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
    s_FindErrCodeInfo(*this, flags);
    if (flags & ePostFlag_Severity) {
        if ( !(m_Severity == eDiag_Info  &&  (global & ePostFlag_OmitInfoSeverity)) ) {
            out += s_SeverityText(m_Severity, flags);
            out += ": ";
        }
    }
    if ((flags & ePostFlag_ErrorId)
        &&  (m_ErrCode  ||  m_ErrSubCode  ||  m_ErrText)) {
        out += '(';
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
    if (location) {
        out += "- ";
    }
    s_AppendPrefixAndText(out, *this, flags);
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

static void s_AppendPadded(string& out, const string& value, size_t width,
                           const char* when_empty)
{
    const string& text = value.empty() ? string(when_empty) : value;
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

static void s_AppendNumber(string& out, unsigned long long value, int width)
{
    const string digits = NStr::UInt8ToString(value);
    if (width > 0  &&  digits.size() < size_t(width)) {
        out.append(size_t(width) - digits.size(), '0');
    }
    out += digits;
}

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
    s_FindErrCodeInfo(*this, flags);

    bool applog = (flags & ePostFlag_ApplicationLog) != 0;
    if (applog) {
        s_AppendPadded(out, GetEventName(m_Event), 13, "");
    } else {
        out += s_SeverityText(m_Severity, flags);
        out += ':';
    }
    out += ' ';

    bool have_codes = m_ErrCode  ||  m_ErrSubCode  ||  m_ErrText;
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
    std::cerr.clear();
    std::cerr.write(str.data(), (std::streamsize) str.size());
    std::cerr.flush();
}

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
    if (s_Param_TeeToStderr.Get()) {
        handler = new CTeeDiagHandler(handler, true);
    }
    s_DefaultHandler = handler;
    CDiagBuffer::sm_Handler = handler;
    CDiagBuffer::sm_CanDeleteHandler = true;
    s_DefaultHandlerMade.store(true);
    // Seam: the log set-up (InitDiagHandler) runs here
}

static struct SDefaultHandlerInit {
    SDefaultHandlerInit(void) { s_InitDefaultHandler(); }
} s_DefaultHandlerInit;

void SetDiagHandler(CDiagHandler* handler, bool can_delete)
{
    s_InitDefaultHandler();
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    // Seam: the switch_diag_to / switch_diag_from records of the
    // application log are written here
    CDiagHandler* old = CDiagBuffer::sm_Handler;
    if (CDiagBuffer::sm_CanDeleteHandler  &&  old  &&  old != handler) {
        if (old == s_DefaultHandler) {
            s_DefaultHandler = 0;
        }
        delete old;
    }
    if (handler  &&  s_Param_TeeToStderr.Get()) {
        handler = new CTeeDiagHandler(handler, can_delete);
        can_delete = true;
    }
    CDiagBuffer::sm_Handler = handler;
    CDiagBuffer::sm_CanDeleteHandler = can_delete;
    CDiagContext::sm_TallogSeverityLocked = false;
}

void SetDiagHandler(FDiagHandler func, void* data, FDiagCleanup cleanup)
{
    SetDiagHandler(new CCompatDiagHandler(func, data, cleanup), true);
}

CDiagHandler* GetDiagHandler(bool take_ownership, bool* current_ownership)
{
    s_InitDefaultHandler();
    CDiagLock lock(CDiagLock::eDiagLock_Read);
    if (current_ownership) {
        *current_ownership = CDiagBuffer::sm_CanDeleteHandler;
    }
    if (take_ownership) {
        CDiagBuffer::sm_CanDeleteHandler = false;
    }
    return CDiagBuffer::sm_Handler;
}

bool IsSetDiagHandler(void)
{
    s_InitDefaultHandler();
    return CDiagBuffer::sm_Handler != s_DefaultHandler;
}

void SetDiagStream(std::ostream* os, bool quick_flush, FDiagCleanup cleanup,
                   void* cleanup_data, const string& stream_name)
{
    string name = stream_name;
    if (name.empty()) {
        name = os == &std::cerr ? "STDERR" : os == &std::cout ? "STDOUT" : "STREAM";
    }
    SetDiagHandler(new CCompatStreamDiagHandler(os, quick_flush, cleanup,
                                                cleanup_data, name), true);
}

bool IsDiagStream(const std::ostream* os)
{
    CStreamDiagHandler_Base* handler =
        dynamic_cast<CStreamDiagHandler_Base*>(GetDiagHandler());
    return handler  &&  handler->GetStream() == os;
}

/////////////////////////////////////////////////////////////////////////////
// The posting road

// Seam: diagnostic filters.  Everything passes until filters exist.
static bool s_CheckFilters(const CVornDiag& /*diag*/, const CException* /*ex*/)
{
    return true;
}

// Seam: collect guards of the thread.  None is active until they exist;
// with one, `print` and `collect` are its two severities.  The inline
// CVornDiag::x_IsSuppressed assumes the global threshold and must learn
// of an active guard too.
static bool s_GetCollectGuard(EDiagSev& /*print*/, EDiagSev& /*collect*/)
{
    return false;
}

static void s_CollectMessage(const SDiagMessage& /*mess*/)
{
}

// The composing threshold: a guard's collect severity, else the post level.
static bool s_CheckComposeLevel(EDiagSev sev)
{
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
    if (s_GetCollectGuard(print, collect)) {
        EDiagSev adj = AdjustTallogPrintableSeverity(print);
        return s_CheckLevel(sev, adj, adj == eDiag_Trace);
    }
    return s_CheckPostLevel(sev);
}

CDiagBuffer::CDiagBuffer(void)
    : m_Diag(0), m_Stream(new std::ostringstream), m_InUse(false)
{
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
    return os.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out) > 0;
}

static void s_ResetStream(std::ostream& os)
{
    std::ostringstream& ostr = static_cast<std::ostringstream&>(os);
    ostr.str(string());
    ostr.clear();
}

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
    string text = static_cast<std::ostringstream*>(m_Stream)->str();
    if (sev == eDiag_Trace) {
        flags |= sm_TraceFlags;
    } else if (sev == eDiag_Fatal) {
        flags |= sm_TraceFlags | ePostFlag_Trace;
    }
    if (sev == eDiag_Fatal  ||  s_CheckFilters(diag, 0)) {
        SDiagMessage mess(sev, text.data(), text.size(),
                          diag.GetFile(), diag.GetLine(), flags,
                          0, diag.GetErrorCode(), diag.GetErrorSubCode(), 0,
                          diag.GetModule(), diag.GetClass().c_str(),
                          diag.GetFunction().c_str());
        PrintMessage(mess, diag);
    }
    s_ResetStream(*m_Stream);
    m_Stream->flags(m_InitialStreamFlags);
    if (sev >= sm_DieSeverity  &&  sev != eDiag_Trace  &&  !sm_IgnoreToDie) {
        m_Diag = 0;
        Abort();
    }
}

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

void CDiagBuffer::x_FlushCurrent(const CVornDiag& diag)
{
    if (m_Diag == &diag) {
        Flush();
        m_Diag = 0;
        diag.x_ResetCodes();
    }
}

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

void CVornDiag::x_PutNullPtr(void) const
{
    if (x_GetBuffer().SetDiag(*this)) {
        x_GetBuffer().Stream().setstate(std::ios::badbit);
    }
}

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
    std::ostringstream extra;
    ex.ReportExtra(extra);
    string text = ex.m_Msg;
    if (extra.tellp() > 0) {
        text += " (" + extra.str() + ")";
    }
    return text;
}

void CVornDiag::x_Put(const CException& ex) const
{
    if ( !s_CheckComposeLevel(m_Severity)  ||  !s_CheckFilters(*this, &ex) ) {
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
    EDiagSev threshold =
        CompareDiagPostLevel(m_Severity, print_sev) < 0 ? collect_sev : print_sev;
    for (const CException* e : chain) {
        string text = x_ExceptionText(*e);
        const CStackTrace* trace = e->GetStackTrace();
        if (trace) {
            std::ostringstream os;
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

void CVornDiag::DiagTrouble(const CDiagCompileInfo& info, const char* message)
{
    CVornDiag(info, eDiag_Fatal, ePostFlag_Default) << message << Endm;
}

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
    Endm(diag);
    Abort();
}


/////////////////////////////////////////////////////////////////////////////
// CDiagRestorer

CDiagRestorer::CDiagRestorer(void)
{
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
    s_InitDefaultHandler();
    m_Handler              = CDiagBuffer::sm_Handler;
    m_CanDeleteHandler     = CDiagBuffer::sm_CanDeleteHandler;
    m_ApplogSeverityLocked = CDiagContext::sm_TallogSeverityLocked;
    // Seam: the explanation table is saved here too once it exists
    CDiagBuffer::sm_CanDeleteHandler = false;
}

CDiagRestorer::~CDiagRestorer(void)
{
    {{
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
    SetDiagHandler(m_Handler, m_CanDeleteHandler);
    CDiagContext::sm_TallogSeverityLocked = m_ApplogSeverityLocked;
}

/////////////////////////////////////////////////////////////////////////////
// Log settings

// Seam: with a registry the value comes from its section LOG; the
// registry interface is not wired in yet, so the environment is used.
string s_GetLogConfigString(const char* name, const string& default_value,
                            const void* /*registry*/)
{
    string env_name = string("VORN_CONFIG__LOG__") + name;
    const char* value = s_GetEnv(env_name.c_str());
    return value ? string(value) : default_value;
}

bool s_GetLogConfigBool(const char* name, bool default_value,
                        const void* /*registry*/)
{
    string env_name = string("VORN_CONFIG__LOG__") + name;
    const char* value = s_GetEnv(env_name.c_str());
    if ( !value ) {
        return default_value;
    }
    static const char* const kTrue[]  = { "true", "t", "yes", "y" };
    static const char* const kFalse[] = { "false", "f", "no", "n" };
    for (const char* t : kTrue)  if (NStr::EqualNocase(value, t)) return true;
    for (const char* f : kFalse) if (NStr::EqualNocase(value, f)) return false;
    return default_value;
}

} // namespace vorn
