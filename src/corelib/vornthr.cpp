#include <corelib/vornthr.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorn_system.hpp>

#include "vorn_verify.hpp"

#include <cxxabi.h>
#include <cstring>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#  include <sanitizer/lsan_interface.h>
#endif

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Thread-local storage

// Protects every thread's set.  Never held while cleanup functions run:
// they may wait for threads that are storing values (and so registering)
// just then.
DEFINE_STATIC_MUTEX(s_UsedTlsSetsMutex);

static void s_CleanupMainUsedTlsBases(CUsedTlsBases& tls_set)
{
    tls_set.ClearAll();
}

// Both safe statics below are reached through functions: values may be
// stored from static initialisers of other modules, before this module's
// statics would have been constructed.

// The main thread's set, cleared at exit.
static CSafeStatic<CUsedTlsBases>& s_MainThreadTlsBases(void)
{
    static CSafeStatic<CUsedTlsBases> s_Bases(
        0, s_CleanupMainUsedTlsBases,
        CSafeStaticLifeSpan(CSafeStaticLifeSpan::eLifeSpan_Long, 0));
    return s_Bases;
}

// The holder of every other thread's set, stored as that thread's value.
// Never destroyed: detached threads may still be ending (and cleaning
// their sets through it) while the process runs its exit destruction.
// It is met in every non-main thread's set and must be cleaned last there.
static std::atomic<CTlsBase*> s_UsedTlsHolder(nullptr);

static CTls<CUsedTlsBases>& s_GetUsedTlsHolder(void)
{
    static CTls<CUsedTlsBases>* s_Holder = [] {
        CTls<CUsedTlsBases>* holder = new CTls<CUsedTlsBases>;
        holder->AddReference();   // kept for good
        s_UsedTlsHolder.store(holder, std::memory_order_relaxed);
        return holder;
    }();
    return *s_Holder;
}

// The value cleanup of a non-main thread's set.  It also runs as the system
// hook of a thread not started by CThread; clearing the set there (a no-op
// on the orderly path, where the set is empty by now) runs what is left of
// that thread's cleanups and returns the set's references, so the TLS
// objects it holds are not leaked.
static void s_CleanupUsedTlsBases(CUsedTlsBases* tls_set, void*)
{
    tls_set->ClearAll();
    delete tls_set;
}

// Called by the system for each key with a non-null value in an ending
// thread.
extern "C" {
static void s_PosixTlsCleanup(void* record)
{
    CTlsBase::CleanupTlsData(record);
    delete static_cast<STlsValueRecord*>(record);
}
}

static void s_TlsSetValue(TTlsKey key, void* data, const char* message)
{
    VORN_CORE_VERIFY(pthread_setspecific(key, data) == 0, message);
}


CTlsBase::~CTlsBase(void)
{
    if (m_DestroyOnDelete) {
        x_Destroy();
    }
}

void CTlsBase::CleanupTlsData(void* data)
{
    STlsValueRecord* record = static_cast<STlsValueRecord*>(data);
    if (record  &&  record->m_Value  &&  record->m_CleanupCall
        &&  record->m_CleanupFunc) {
        record->m_CleanupCall(record->m_CleanupFunc, record->m_Value,
                              record->m_CleanupData);
    }
}

void CTlsBase::x_Init(void)
{
    if (pthread_key_create(&m_Key, s_PosixTlsCleanup) != 0) {
        // No key: make stores fail (and reads give null) instead of
        // using whatever key number happens to be here, which may belong
        // to another object.
        m_Key = TTlsKey(PTHREAD_KEYS_MAX);
    }
    (void)pthread_setspecific(m_Key, 0);
    m_Initialized = true;
}

void CTlsBase::x_Destroy(void)
{
    // Once destroyed, m_Key no longer names our key (the number may be
    // reused by someone else): never delete it twice.
    if ( !m_Initialized ) {
        return;
    }
    x_Reset();
    m_Initialized = false;
    if (pthread_key_delete(m_Key) == 0) {
        m_Key = 0;
    }
}

void CTlsBase::x_SetValue(void* value, FCleanupCall call, FCleanupAny cleanup,
                          void* cleanup_data)
{
    if ( !m_Initialized ) {
        return;
    }
    STlsValueRecord* record =
        static_cast<STlsValueRecord*>(pthread_getspecific(m_Key));
    bool fresh = record == 0;
    if (fresh) {
        record = new STlsValueRecord;
        record->m_Value       = 0;
        record->m_CleanupCall = 0;
        record->m_CleanupFunc = 0;
        record->m_CleanupData = 0;
    }
    if (record->m_Value != value) {
        CleanupTlsData(record);
    }
    record->m_Value       = value;
    record->m_CleanupCall = call;
    record->m_CleanupFunc = cleanup;
    record->m_CleanupData = cleanup_data;
    if (fresh  &&  pthread_setspecific(m_Key, record) != 0) {
        delete record;
        VORN_CORE_VERIFY(0, "CTlsBase::x_SetValue() -- error setting value");
    }
    CUsedTlsBases::GetUsedTlsBases().Register(this);
}

bool CTlsBase::x_DeleteTlsData(void)
{
    if ( !m_Initialized ) {
        return false;
    }
    STlsValueRecord* record =
        static_cast<STlsValueRecord*>(pthread_getspecific(m_Key));
    if ( !record ) {
        return false;
    }
    // A throwing cleanup still removes the value: it must not run again
    // from the system's hook when the thread ends.
    try {
        CleanupTlsData(record);
    }
    catch (...) {
        delete record;
        (void)pthread_setspecific(m_Key, 0);
        throw;
    }
    delete record;
    s_TlsSetValue(m_Key, 0, "CTlsBase::x_Reset() -- error cleaning-up TLS");
    return true;
}

void CTlsBase::x_Reset(void)
{
    if (x_DeleteTlsData()) {
        CUsedTlsBases::GetUsedTlsBases().Deregister(this);
    }
}


CUsedTlsBases::CUsedTlsBases(void)
{
}

CUsedTlsBases::~CUsedTlsBases(void)
{
}

void CUsedTlsBases::Register(CTlsBase* tls)
{
    CMutexGuard guard(s_UsedTlsSetsMutex);
    if (m_UsedTls.insert(tls).second  &&  tls->m_DestroyOnDelete) {
        tls->AddReference();
    }
}

void CUsedTlsBases::Deregister(CTlsBase* tls)
{
    CMutexGuard guard(s_UsedTlsSetsMutex);
    // Only a reference that Register added is returned; an object being
    // destroyed (no references left) is only forgotten.
    if (m_UsedTls.erase(tls)  &&  tls->m_DestroyOnDelete
        &&  tls->Referenced()) {
        tls->RemoveReference();
    }
}

void CUsedTlsBases::x_ClearTls(CTlsBase* tls)
{
    // The set's reference goes also when the cleanup throws.
    auto release = [tls] {
        if (tls->m_DestroyOnDelete  &&  tls->Referenced()) {
            tls->RemoveReference();
        }
    };
    try {
        tls->x_DeleteTlsData();
    }
    catch (...) {
        release();
        throw;
    }
    release();
}

// A failing cleanup must not keep the others from running.
void CUsedTlsBases::x_ClearTlsReported(CTlsBase* tls)
{
    try {
        x_ClearTls(tls);
    }
    catch (std::exception& e) {
        ERR_POST_XX(117, 5, Error
                    << "CUsedTlsBases::ClearAll: error cleaning thread values: "
                    << e.what());
    }
    catch (...) {
        ERR_POST_XX(117, 5, Error
                    << "CUsedTlsBases::ClearAll: error cleaning thread values: "
                    "unknown exception");
    }
}

void CUsedTlsBases::ClearAll(void)
{
    CTlsBase* holder = s_UsedTlsHolder.load(std::memory_order_relaxed);
    bool holder_met = false;
    // Cleanups may store values again (in this set); take them in rounds
    // until nothing is left.  Each round is taken out under the lock and
    // cleaned without it.
    for (;;) {
        std::set<CTlsBase*> batch;
        {{
            CMutexGuard guard(s_UsedTlsSetsMutex);
            batch.swap(m_UsedTls);
        }}
        if (batch.empty()) {
            break;
        }
        for (CTlsBase* tls : batch) {
            if (tls == holder) {
                holder_met = true;
            } else {
                x_ClearTlsReported(tls);
            }
        }
    }
    if (holder_met) {
        // Frees this set: nothing may touch it afterwards.
        x_ClearTlsReported(holder);
    }
}

CUsedTlsBases& CUsedTlsBases::GetUsedTlsBases(void)
{
    if (CThread::IsMain()) {
        return s_MainThreadTlsBases().Get();
    }
    CTls<CUsedTlsBases>& holder = s_GetUsedTlsHolder();
    CUsedTlsBases* tls_set = holder.GetValue();
    if ( !tls_set ) {
        tls_set = new CUsedTlsBases;
        holder.SetValue(tls_set, s_CleanupUsedTlsBases);
    }
    return *tls_set;
}

void CUsedTlsBases::ClearAllCurrentThread(void)
{
    if (CUsedTlsBases* tls_set = s_GetUsedTlsHolder().GetValue()) {
        tls_set->ClearAll();
    }
}

void CUsedTlsBases::Init(void)
{
    s_GetUsedTlsHolder();
}


/////////////////////////////////////////////////////////////////////////////
// Threads

const char* CThreadException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eRunError:     return "eRunError";
    case eControlError: return "eControlError";
    case eOther:        return "eOther";
    default:            return CException::GetErrCodeString();
    }
}


VORN_PARAM_DECL(bool, Thread, Catch_Unhandled_Exceptions);
VORN_PARAM_DEF_EX(bool, Thread, Catch_Unhandled_Exceptions, true,
                  fParam_Default, THREAD_CATCH_UNHANDLED_EXCEPTIONS);
typedef VORN_PARAM_TYPE(Thread, Catch_Unhandled_Exceptions)
    TParamThreadCatchExceptions;


static const CThread::TID kNoMainNumber = 0xFFFFFFFF;

DEFINE_STATIC_FAST_MUTEX(s_ThreadMutex);
DEFINE_STATIC_FAST_MUTEX(s_MainThreadIdMutex);
static CThread::TID       s_LastThreadId = 0;
static std::atomic<CThread::TID> s_MainThreadId(kNoMainNumber);
static std::atomic<bool>  s_MainThreadIdInitialized(false);

static thread_local CThread::TID s_CurrentThreadId = 0;
static thread_local CThread*     s_CurrentThread = 0;

int CThread::sm_ThreadsCount = 0;

static CThread::TID s_NewThreadId(void)
{
    CFastMutexGuard guard(s_ThreadMutex);
    return ++s_LastThreadId;
}


// Ends the exit path of Exit(): marked handled by the entry function; if
// code in between swallows it, its last copy ends the thread through the
// system's thread exit.
class CExitThreadException
{
public:
    CExitThreadException(void)
        : m_RefCount(new int(1)), m_Handled(new bool(false))
    {}
    CExitThreadException(const CExitThreadException& other)
        : m_RefCount(other.m_RefCount), m_Handled(other.m_Handled)
    {
        ++*m_RefCount;
    }
    ~CExitThreadException(void) noexcept(false)
    {
        if (--*m_RefCount > 0) {
            return;
        }
        bool handled = *m_Handled;
        delete m_RefCount;
        delete m_Handled;
        if ( !handled ) {
#if defined(__SANITIZE_ADDRESS__)
            // The thread ends inside the runtime's end of a catch: the
            // storage of this exception object is never given back.  That
            // is known and bounded; do not report it as a leak.
            __lsan_ignore_object(this);
#endif
            pthread_exit(0);
        }
    }
    void SetHandled(void) { *m_Handled = true; }

private:
    CExitThreadException& operator=(const CExitThreadException&) = delete;

    int*  m_RefCount;
    bool* m_Handled;
};


CThread::CThread(void)
    : m_ThreadHandle(),
      m_Started(false),
      m_Detached(false),
      m_Joined(false),
      m_Terminated(false),
      m_ExitData(0)
{
    DoDeleteThisObject();
    if (pthread_getconcurrency() == 0) {
        VORN_CORE_VERIFY(pthread_setconcurrency(int(GetCpuCount())) == 0,
                         "CThread::CThread() -- pthread_setconcurrency(2) failed");
    }
}

CThread::~CThread(void)
{
}

void CThread::OnExit(void)
{
}

int CThread::GetThreadsCount(void)
{
    CFastMutexGuard guard(s_ThreadMutex);
    return sm_ThreadsCount;
}

CThread::TID CThread::sx_GetMainThreadId(void)
{
    CFastMutexGuard guard(s_MainThreadIdMutex);
    return s_MainThreadId.load(std::memory_order_relaxed);
}

void CThread::sx_SetMainThreadId(TID id)
{
    CFastMutexGuard guard(s_MainThreadIdMutex);
    s_MainThreadId.store(id, std::memory_order_relaxed);
}

// The calling thread becomes the main one; under s_MainThreadIdMutex.
static void s_SettleMainThreadIdLocked(void)
{
    if (s_CurrentThreadId == 0) {
        s_CurrentThreadId = kNoMainNumber;
    }
    s_MainThreadId.store(s_CurrentThreadId, std::memory_order_relaxed);
    s_MainThreadIdInitialized.store(true, std::memory_order_release);
    s_CurrentThread = 0;
}

void CThread::InitializeMainThreadId(void)
{
    bool refused = false;
    {{
        CFastMutexGuard guard(s_MainThreadIdMutex);
        if (s_MainThreadIdInitialized.load(std::memory_order_relaxed)) {
            refused = s_MainThreadId.load(std::memory_order_relaxed)
                != s_CurrentThreadId;
        } else {
            s_SettleMainThreadIdLocked();
            return;
        }
    }}
    // Posted outside the mutex: posting may take the diagnostics lock,
    // under which the diagnostics ask for thread numbers.
    if (refused) {
        ERR_POST(Error << "Can not change main thread ID");
    }
}

// Until someone names the main thread (the application object does), it
// is the process's initial thread, whichever thread asks first: a child
// started by the first Run, or a foreign thread, must not take its place.
static bool s_IsInitialThread(void)
{
    return pid_t(syscall(SYS_gettid)) == getpid();
}

static bool s_SettleMainThread(void)
{
    if (s_MainThreadIdInitialized.load(std::memory_order_acquire)) {
        return true;
    }
    if ( !s_IsInitialThread() ) {
        return false;
    }
    CThread::InitializeMainThreadId();
    return true;
}

CThread::TID CThread::GetSelf(void)
{
    TID id = s_CurrentThreadId;
    if (id == 0) {
        if ( !s_SettleMainThread()  ||  (id = s_CurrentThreadId) == 0 ) {
            id = s_CurrentThreadId = s_NewThreadId();
        }
    }
    return id == kNoMainNumber ? 0 : id;
}

bool CThread::IsMain(void)
{
    if ( !s_SettleMainThread() ) {
        return false;
    }
    // Fixed once determined: no lock needed to read it after that.
    return s_CurrentThreadId == s_MainThreadId.load(std::memory_order_relaxed);
}

CThread* CThread::GetCurrentThread(void)
{
    return s_CurrentThread;
}

void CThread::GetSystemID(TThreadSystemID* id)
{
    *id = pthread_self();
}

void CThread::SetCurrentThreadName(const CTempString& name)
{
    // The system takes a terminated text of at most 15 characters.
    char buf[16];
    size_t len = name.size() < sizeof(buf) - 1 ? name.size() : sizeof(buf) - 1;
    std::memcpy(buf, name.data(), len);
    buf[len] = '\0';
    prctl(PR_SET_NAME, (unsigned long) buf, 0, 0, 0);
}

void CThread::x_InitializeThreadId(void)
{
    s_CurrentThread   = this;
    s_CurrentThreadId = s_NewThreadId();
}


bool CThread::Run(TRunMode flags)
{
    // Settled before the child can ask.
    s_SettleMainThread();
    CUsedTlsBases::Init();

    CFastMutexGuard state_guard(s_ThreadMutex);
    if (m_Started) {
        VORN_THROW(CThreadException, eRunError,
                   "CThread::Run() -- called for already started thread");
    }
    m_Detached = (flags & fRunDetach) != 0;
    ++sm_ThreadsCount;
    try {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            VORN_THROW(CThreadException, eRunError,
                       "CThread::Run() - error initializing thread attributes");
        }
        const char* failure = 0;
        if ( !(flags & fRunNoSystemScope)  &&
             pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM) != 0 ) {
            failure = "CThread::Run() - error setting thread scope";
        } else if (m_Detached  &&
                   pthread_attr_setdetachstate(&attr,
                                               PTHREAD_CREATE_DETACHED) != 0) {
            failure = "CThread::Run() - error setting thread detach state";
        } else if (pthread_create(&m_ThreadHandle, &attr,
                                  Wrapper, this) != 0) {
            failure = "CThread::Run() -- error creating thread";
        }
        bool destroyed = pthread_attr_destroy(&attr) == 0;
        if (failure) {
            VORN_THROW(CThreadException, eRunError, failure);
        }
        // The thread exists now and will end its entry function under
        // s_ThreadMutex: it must find itself started and referenced.
        m_SelfRef.Reset(this);
        m_Started = true;
        if ( !destroyed ) {
            VORN_THROW(CThreadException, eRunError,
                       "CThread::Run() - error destroying thread attributes");
        }
    }
    catch (...) {
        if ( !m_Started ) {
            --sm_ThreadsCount;
        }
        throw;
    }
    return true;
}


// End of the entry function, also when the thread is ended by the system's
// thread exit (a swallowed Exit): values cleaned, end recorded.
struct CThread::SWrapperEnd
{
    CThread* m_Thread;

    explicit SWrapperEnd(CThread* thread) : m_Thread(thread) {}
    ~SWrapperEnd()
    {
        try {
            CUsedTlsBases::ClearAllCurrentThread();
        }
        catch (std::exception& ex) {
            ERR_POST_XX(117, 5, Error
                        << "CThread::Wrapper: error cleaning thread values: "
                        << ex);
        }
        catch (...) {
            ERR_POST_XX(117, 5, Error
                        << "CThread::Wrapper: error cleaning thread values: "
                        "unknown exception");
        }
        // Declared before the guard: the object may go with this last
        // reference, and its destructor may use the thread class again.
        CRef<CThread> self;
        CFastMutexGuard state_guard(s_ThreadMutex);
        m_Thread->m_Terminated = true;
        --sm_ThreadsCount;
        if (m_Thread->m_Detached) {
            self.Swap(m_Thread->m_SelfRef);
        }
    }
};


// Reports an exception that escaped Main or OnExit.
#define s_CatchAndReport(title, subcode)                                \
    catch (CExitThreadException& e) {                                   \
        e.SetHandled();                                                 \
    }                                                                   \
    catch (CException& e) {                                             \
        CExceptionReporter::ReportDefaultEx(117, subcode,               \
                                            DIAG_COMPILE_INFO, title, e); \
    }                                                                   \
    catch (std::exception& e) {                                         \
        ERR_POST_XX(117, subcode, Error << "[" << title                 \
                    << "] Exception: " << e.what());                    \
    }                                                                   \
    catch (...) {                                                       \
        /* The system's unwinding of a thread exit is no C++ exception */ \
        /* and must pass. */                                            \
        if ( !abi::__cxa_current_exception_type() ) {                   \
            throw;                                                      \
        }                                                               \
        ERR_POST_XX(117, subcode, Error << "[" << title                 \
                    << "] Unknown exception");                          \
    }

TWrapperRes CThread::Wrapper(TWrapperArg arg)
{
    CThread* thread_obj = static_cast<CThread*>(arg);
    SWrapperEnd end(thread_obj);

    try {
        thread_obj->x_InitializeThreadId();
        if (IsMain()) {
            VORN_CORE_VERIFY(0, "CThread::Wrapper() -- error assigning thread ID");
        }
    }
    catch (std::exception& e) {
        // Not run as a numbered thread: Main must not run either.
        ERR_POST_XX(117, 1, Error << e);
        return 0;
    }

    // A configured text that does not convert must not escape the entry
    // function (that ends the process): keep the built-in default.
    bool catch_exceptions = true;
    try {
        catch_exceptions = TParamThreadCatchExceptions::GetDefault();
    }
    catch (std::exception& e) {
        ERR_POST_XX(117, 1, Error << e);
    }

    if (catch_exceptions) {
        try {
            void* exit_data = thread_obj->Main();
            CFastMutexGuard state_guard(s_ThreadMutex);
            thread_obj->m_ExitData = exit_data;
        }
        s_CatchAndReport("CThread::Wrapper: CThread::Main() failed", 2)
        try {
            thread_obj->OnExit();
        }
        s_CatchAndReport("CThread::Wrapper: CThread::OnExit() failed", 4)
    } else {
        try {
            void* exit_data = thread_obj->Main();
            CFastMutexGuard state_guard(s_ThreadMutex);
            thread_obj->m_ExitData = exit_data;
        }
        catch (CExitThreadException& e) {
            e.SetHandled();
        }
        try {
            thread_obj->OnExit();
        }
        catch (CExitThreadException& e) {
            e.SetHandled();
        }
    }
    return 0;
}


void CThread::Exit(void* exit_data)
{
    CThread* thread_obj = s_CurrentThread;
    if ( !thread_obj ) {
        VORN_THROW(CThreadException, eControlError,
                   "CThread::Exit() -- attempt to call for the main thread");
    }
    {
        CFastMutexGuard state_guard(s_ThreadMutex);
        thread_obj->m_ExitData = exit_data;
    }
    throw CExitThreadException();
}

bool CThread::Discard(void)
{
    // If nothing else references the object, this destroys it, after the
    // guard is gone.
    CRef<CThread> self;
    CFastMutexGuard state_guard(s_ThreadMutex);
    if (m_Started) {
        return false;
    }
    self.Reset(this);
    return true;
}

void CThread::Join(void** exit_data)
{
    {
        CFastMutexGuard state_guard(s_ThreadMutex);
        if ( !m_Started ) {
            VORN_THROW(CThreadException, eControlError,
                       "CThread::Join() -- called for not yet started thread");
        }
        if (m_Detached) {
            VORN_THROW(CThreadException, eControlError,
                       "CThread::Join() -- called for detached thread");
        }
        if (m_Joined) {
            VORN_THROW(CThreadException, eControlError,
                       "CThread::Join() -- called for already joined thread");
        }
        m_Joined = true;
    }
    void* result;
    if (pthread_join(m_ThreadHandle, &result) != 0) {
        VORN_THROW(CThreadException, eControlError,
                   "CThread::Join() -- can not join thread");
    }
    if (exit_data) {
        *exit_data = m_ExitData;
    }
    // If the caller holds no reference of its own, this destroys the
    // object, after the guard is gone.
    CRef<CThread> self;
    CFastMutexGuard state_guard(s_ThreadMutex);
    self.Swap(m_SelfRef);
}

void CThread::Detach(void)
{
    CRef<CThread> self;
    CFastMutexGuard state_guard(s_ThreadMutex);
    if ( !m_Started ) {
        VORN_THROW(CThreadException, eControlError,
                   "CThread::Detach() -- called for not yet started thread");
    }
    if (m_Detached) {
        VORN_THROW(CThreadException, eControlError,
                   "CThread::Detach() -- called for already detached thread");
    }
    if (pthread_detach(m_ThreadHandle) != 0) {
        VORN_THROW(CThreadException, eControlError,
                   "CThread::Detach() -- error detaching thread");
    }
    m_Detached = true;
    if (m_Terminated) {
        self.Swap(m_SelfRef);
    }
}

} // namespace vorn
