/*
 * Controls when lazily created static objects are cleaned up, and keeps a per-object mutex that
 * exists only while it is needed. CSafeStaticPtr_Base creates that mutex on demand and counts its
 * users under sm_ClassMutex. Register() collects objects in a stack shared by the guards, and the
 * destructor of the last CSafeStaticGuard runs their cleanups; objects with eLifeSpan_Min clean up
 * in their own destructor. The class mutex is released while cleanups run, because they may
 * register further objects.
 */
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornthr.hpp>

#include <set>

namespace vorn {

//////////////////////////////////////////////////////////////////////////////
// CSafeStaticLifeSpan

CSafeStaticLifeSpan::CSafeStaticLifeSpan(ELifeSpan span, int adjust)
    : m_LifeSpan(int(span))
{
    // The minimum is stored exactly and its adjustment ignored, because later code recognises it
    // by equality.
    if (span == eLifeSpan_Min) {
        return;
    }
    if (adjust < -4999  ||  adjust > 4999) {
        ERR_POST_XX(104, 1, Warning
                    << "CSafeStaticLifeSpan level adjustment out of range: "
                    << adjust);
    }
    // Kept unclamped within the int range; only a sum outside it would
    // overflow.
    long long level = (long long)span + adjust;
    m_LifeSpan = level < INT_MIN ? INT_MIN : level > INT_MAX ? INT_MAX : int(level);
}

const CSafeStaticLifeSpan& CSafeStaticLifeSpan::GetDefault(void)
{
    static const CSafeStaticLifeSpan s_Default(eLifeSpan_Min);
    return s_Default;
}


//////////////////////////////////////////////////////////////////////////////
// Process-wide state

// Statically initialised: usable before any constructor has run.
DEFINE_CLASS_STATIC_MUTEX(CSafeStaticGuard::sm_ClassMutex);
CSafeStaticGuard::TStack* CSafeStaticGuard::sm_Stack = 0;
// Number of live guards; the stack is processed when it drops to zero.
int                       CSafeStaticGuard::sm_RefCount = 0;
bool                      CSafeStaticGuard::sm_ChildThreadsCheck = true;
static CSafeStaticGuard*  s_HeapGuard = 0;
// Stays true after the heap guard is deleted, so a late x_Get() does not make another.
static bool               s_HeapGuardMade = false;
static std::atomic<int>   s_CreationOrder(0);


//////////////////////////////////////////////////////////////////////////////
// CSafeStaticPtr_Base

int CSafeStaticPtr_Base::x_GetCreationOrder(void)
{
    // fetch_add() returns the old value, so the first caller gets 1 and concurrent callers get
    // different numbers.
    return s_CreationOrder.fetch_add(1) + 1;
}

// The user is counted under the class mutex before waiting, so another thread's Unlock() cannot
// destroy the mutex meanwhile. A first Lock() sets the count to 2, a second thread makes it 3, and
// their two Unlock() calls bring it back to 1.
void CSafeStaticPtr_Base::Lock(void)
{
    SSystemMutex* mutex;
    {
        CMutexGuard guard(CSafeStaticGuard::sm_ClassMutex);
        if (m_InstanceMutex  &&  m_MutexRefCount != 0) {
            ++m_MutexRefCount;
        } else {
            m_InstanceMutex = new SSystemMutex;
            m_InstanceMutex->InitializeDynamic();
            // One for this user, one kept until the safe static goes.
            m_MutexRefCount = 2;
        }
        mutex = m_InstanceMutex;
    }
    // Wait outside the class mutex: the current holder needs that one in Unlock() to drop its
    // count.
    mutex->Lock();
}

void CSafeStaticPtr_Base::Unlock(void)
{
    // The caller's own count keeps the mutex alive until the release below.
    m_InstanceMutex->Unlock();
    CMutexGuard guard(CSafeStaticGuard::sm_ClassMutex);
    x_ReleaseInstanceMutexCount();
}

void CSafeStaticPtr_Base::x_ReleaseInstanceMutexCount(void)
{
    // Must be called with the class mutex held. A count of 1 or 0 ends at 0, so a repeated
    // release, or one for a mutex that was never created, does no harm.
    if (m_MutexRefCount-- <= 1) {
        m_MutexRefCount = 0;
        if (SSystemMutex* mutex = m_InstanceMutex) {
            m_InstanceMutex = 0;
            mutex->Destroy();
            delete mutex;
        }
    }
}

void CSafeStaticPtr_Base::x_ReleaseGuard(TInstanceMutexGuard& guard)
{
    try {
        guard.Release();
    }
    catch (std::exception& e) {
        CGuard_Base::ReportException(e);
    }
}

// Runs the cleanup callback under the instance mutex and hands it the guard. Exceptions are logged
// and stopped here, since the callers are destructors.
void CSafeStaticPtr_Base::x_RunSelfCleanup(void)
{
    if ( !m_SelfCleanup ) {
        return;
    }
    try {
        TInstanceMutexGuard guard(*this);
        m_SelfCleanup(this, guard);
    }
    catch (std::exception& e) {
        ERR_POST_XX(104, 2, Error
                    << "CSafeStatic: cleanup failed: " << e.what());
    }
    catch (...) {
        ERR_POST_XX(104, 2, Error
                    << "CSafeStatic: cleanup failed: unknown exception");
    }
}

CSafeStaticPtr_Base::~CSafeStaticPtr_Base(void)
{
    if (m_LifeSpan == CSafeStaticLifeSpan::eLifeSpan_Min) {
        x_RunSelfCleanup();
    }
    CMutexGuard guard(CSafeStaticGuard::sm_ClassMutex);
    x_ReleaseInstanceMutexCount();
}


//////////////////////////////////////////////////////////////////////////////
// CSafeStaticGuard

CSafeStaticGuard::CSafeStaticGuard(void)
{
    CMutexGuard guard(sm_ClassMutex);
    if (sm_RefCount == 0  &&  !sm_Stack) {
        sm_Stack = new TStack;
    }
    ++sm_RefCount;
}

CSafeStaticGuard* CSafeStaticGuard::x_Get(void)
{
    // The constructor takes the class mutex again while Register() holds it, so that mutex has to
    // be recursive.
    static CSafeStaticGuard s_Guard;
    if ( !s_HeapGuardMade ) {
        s_HeapGuardMade = true;
        s_HeapGuard = new CSafeStaticGuard;
    }
    return &s_Guard;
}

void CSafeStaticGuard::Register(CSafeStaticPtr_Base* ptr)
{
    CMutexGuard guard(sm_ClassMutex);
    if (sm_RefCount > 0  &&
        ptr->GetLifeSpan() == CSafeStaticLifeSpan::eLifeSpan_Min) {
        // Destroyed by its own destructor with the ordinary statics.
        return;
    }
    if ( !sm_Stack ) {
        x_Get();
    }
    // After the final destruction nothing is left to clean up late
    // registrations: they are dropped.
    if ( sm_Stack ) {
        sm_Stack->insert(ptr);
    }
}

void CSafeStaticGuard::DisableChildThreadsCheck(void)
{
    sm_ChildThreadsCheck = false;
}

CSafeStaticGuard::~CSafeStaticGuard(void)
{
    CMutexGuard class_guard(sm_ClassMutex);
    // Clear the pointer first, because deleting the heap guard re-enters this destructor. With two
    // guards the nested call lowers the count from 2 to 1 and returns, and this one goes on to 0.
    if (CSafeStaticGuard* heap_guard = s_HeapGuard) {
        s_HeapGuard = 0;
        delete heap_guard;
    }
    if (--sm_RefCount > 0) {
        return;
    }

    if ( sm_ChildThreadsCheck ) {
        int threads = CThread::GetThreadsCount();
        if (threads != 0) {
            // Posting takes the diagnostics lock, which other code holds
            // while it creates safe statics: never post under this mutex.
            class_guard.Release();
            ERR_POST_XX(104, 1, Error
                        << "On static data destruction, child thread(s) still running: "
                        << threads);
            class_guard.Guard(sm_ClassMutex);
        }
    }

    // Cleanups may create (and so register) other safe statics: those are
    // handled by the next pass.
    for (int pass = 0;  pass < 3  &&  sm_Stack;  ++pass) {
        // Swapping leaves an empty stack in place for registrations made while the mutex is
        // released.
        TStack cur;
        cur.swap(*sm_Stack);
        try {
            class_guard.Release();
        }
        catch (std::exception& e) {
            CGuard_Base::ReportException(e);
        }
        for (CSafeStaticPtr_Base* ptr : cur) {
            ptr->x_RunSelfCleanup();
        }
        // Counts are dropped only after all cleanups of the pass, as one cleanup may still use
        // another object's mutex.
        for (CSafeStaticPtr_Base* ptr : cur) {
            CMutexGuard guard(sm_ClassMutex);
            ptr->x_ReleaseInstanceMutexCount();
        }
        class_guard.Guard(sm_ClassMutex);
    }
    delete sm_Stack;
    sm_Stack = 0;
}


//////////////////////////////////////////////////////////////////////////////
// Creation failure

namespace impl {

// Does not return. With a non-null ex it must be called from a catch handler, because the bare
// throw rethrows the exception being handled.
void SafeStaticInitFailed(const CDiagCompileInfo& info, CException* ex)
{
    static const char* const kMessage = "CSafeStatic::Init: Register() failed";
    if ( ex ) {
        ex->AddBacklog(info, kMessage, ex->GetSeverity());
        throw;
    }
    throw CCoreException(info, 0, CCoreException::eCore, kMessage, eDiag_Error);
}

} // namespace impl

} // namespace vorn
