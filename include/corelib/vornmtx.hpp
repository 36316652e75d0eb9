#ifndef CORELIB___VORNMTX__HPP
#define CORELIB___VORNMTX__HPP

/// @file vornmtx.hpp
/// Mutexes, the spin lock and their guards; read-write locks, semaphores
/// and condition variables.
///
/// SSystemFastMutex and SSystemMutex are plain structures without
/// constructors: an object in static storage is complete from its static
/// data alone, so it can be locked before any constructor of the process has
/// run and is never destroyed.  Use DEFINE_STATIC_FAST_MUTEX /
/// DEFINE_STATIC_MUTEX for those, and CFastMutex / CMutex everywhere else.

#include <corelib/guard.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <vector>
#include <pthread.h>

namespace vorn {

/// The exception of the mutexes.
class CMutexException : public CCoreException
{
public:
    enum EErrCode {
        eLock,           ///< the system lock call failed
        eUnlock,         ///< the system unlock call failed
        eTryLock,        ///< the system try-lock failed other than "busy"
        eOwner,          ///< unlock by a thread that does not hold the mutex
        eUninitialized   ///< use of a mutex that is not initialised
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CMutexException, CCoreException);
};


/// Values of SSystemFastMutex::m_Magic; anything else means corruption.
constexpr int kMutexMagicUnset = 0;
constexpr int kMutexMagicReady = 0x2487adab;

namespace vorn_namespace_mutex_mt {

/// Plain, non-recursive mutex over the system mutex.
struct SSystemFastMutex
{
    pthread_mutex_t m_Handle;
    int             m_Magic;

    enum ELockSemantics {
        eLockSystem      = 0,  ///< really lock/unlock the system mutex
        /// Only the checks and bookkeeping; for a condition wait that
        /// releases and re-acquires the system mutex itself.
        eLockBookkeeping = 1
    };

    bool IsInitialized(void) const { return m_Magic == kMutexMagicReady; }
    pthread_mutex_t* GetHandle(void) { return &m_Handle; }

    void Lock(ELockSemantics lock = eLockSystem)
    {
        x_CheckInitialized();
        if (lock == eLockSystem  &&  pthread_mutex_lock(&m_Handle) != 0) {
            ThrowLockFailed();
        }
    }

    bool TryLock(void);

    void Unlock(ELockSemantics lock = eLockSystem)
    {
        x_CheckInitialized();
        if (lock == eLockSystem  &&  pthread_mutex_unlock(&m_Handle) != 0) {
            ThrowUnlockFailed();
        }
    }

    void InitializeHandle(void);
    void DestroyHandle(void);
    /// For a mutex in static storage that was not statically initialised.
    void InitializeStatic(void);
    /// Sets up the mutex whatever its marker held before.
    void InitializeDynamic(void);
    void Destroy(void);

    [[noreturn]] static void ThrowUninitialized(void);
    [[noreturn]] static void ThrowLockFailed(void);
    [[noreturn]] static void ThrowUnlockFailed(void);
    [[noreturn]] static void ThrowTryLockFailed(void);

    void x_CheckInitialized(void) const
    {
        if (m_Magic != kMutexMagicReady) {
            ThrowUninitialized();
        }
    }
};


/// Recursive mutex: owner and count kept beside a fast mutex.
///
/// The recursion test reads the owner without the system mutex.  The owner
/// is cleared before the final unlock, so a thread finds its own identifier
/// there only while it holds the mutex: its own clearing comes later in the
/// field's order than its own identifier, and no read goes back past one's
/// own write.  Other threads always fall through to the system lock.
struct SSystemMutex
{
    SSystemFastMutex           m_FastMutex;
    std::atomic<pthread_t>     m_Owner;
    std::atomic<int>           m_Count;

    typedef SSystemFastMutex::ELockSemantics ELockSemantics;

    bool IsInitialized(void) const { return m_FastMutex.IsInitialized(); }

    void Lock(ELockSemantics lock = SSystemFastMutex::eLockSystem)
    {
        m_FastMutex.x_CheckInitialized();
        pthread_t self = pthread_self();
        if (x_IsOwnedBy(self)) {
            m_Count.store(m_Count.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
            return;
        }
        m_FastMutex.Lock(lock);
        m_Owner.store(self, std::memory_order_release);
        m_Count.store(1, std::memory_order_relaxed);
    }

    bool TryLock(void);

    void Unlock(ELockSemantics lock = SSystemFastMutex::eLockSystem)
    {
        m_FastMutex.x_CheckInitialized();
        if ( !x_IsOwnedBy(pthread_self()) ) {
            ThrowNotOwned();
        }
        int count = m_Count.load(std::memory_order_relaxed) - 1;
        m_Count.store(count, std::memory_order_relaxed);
        if (count > 0) {
            return;
        }
        m_Owner.store(pthread_t(), std::memory_order_release);
        m_FastMutex.Unlock(lock);
    }

    void InitializeDynamic(void);
    void Destroy(void);

    [[noreturn]] static void ThrowNotOwned(void);

    bool x_IsOwnedBy(pthread_t thread) const
    {
        return pthread_equal(m_Owner.load(std::memory_order_acquire), thread)
            &&  m_Count.load(std::memory_order_relaxed) > 0;
    }
};

} // namespace vorn_namespace_mutex_mt

using vorn_namespace_mutex_mt::SSystemFastMutex;
using vorn_namespace_mutex_mt::SSystemMutex;


/// Static data of a ready mutex: no run-time call, no destructor.
#define STATIC_FAST_MUTEX_INITIALIZER \
    { PTHREAD_MUTEX_INITIALIZER, ::vorn::kMutexMagicReady }
#define SYSTEM_MUTEX_INITIALIZER \
    { STATIC_FAST_MUTEX_INITIALIZER, pthread_t(), 0 }

/// A file-local mutex usable before any constructor has run.
#define DEFINE_STATIC_FAST_MUTEX(id) \
    static ::vorn::SSystemFastMutex id = STATIC_FAST_MUTEX_INITIALIZER
#define DEFINE_STATIC_MUTEX(id) \
    static ::vorn::SSystemMutex id = SYSTEM_MUTEX_INITIALIZER

/// The same as static class members: declare in the class body, define in
/// the source file.
#define DECLARE_CLASS_STATIC_FAST_MUTEX(id) \
    static ::vorn::SSystemFastMutex id
#define DEFINE_CLASS_STATIC_FAST_MUTEX(id) \
    ::vorn::SSystemFastMutex id = STATIC_FAST_MUTEX_INITIALIZER
#define DECLARE_CLASS_STATIC_MUTEX(id) \
    static ::vorn::SSystemMutex id
#define DEFINE_CLASS_STATIC_MUTEX(id) \
    ::vorn::SSystemMutex id = SYSTEM_MUTEX_INITIALIZER


/// Fast (non-recursive) mutex for members and locals.
class CFastMutex
{
public:
    CFastMutex(void)  { m_Mutex.InitializeDynamic(); }
    ~CFastMutex();

    operator SSystemFastMutex&(void) { return m_Mutex; }

    void Lock(void)    { m_Mutex.Lock(); }
    bool TryLock(void) { return m_Mutex.TryLock(); }
    void Unlock(void)  { m_Mutex.Unlock(); }

private:
    CFastMutex(const CFastMutex&) = delete;
    CFastMutex& operator=(const CFastMutex&) = delete;

    SSystemFastMutex m_Mutex;
};


/// Recursive mutex for members and locals.
class CMutex
{
public:
    CMutex(void)  { m_Mutex.InitializeDynamic(); }
    ~CMutex();

    operator SSystemMutex&(void) { return m_Mutex; }

    void Lock(void)    { m_Mutex.Lock(); }
    bool TryLock(void) { return m_Mutex.TryLock(); }
    void Unlock(void)  { m_Mutex.Unlock(); }

private:
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    SSystemMutex m_Mutex;
};


/// One-word busy-waiting lock for critical sections of a few instructions.
/// No owner, not recursive: any thread may unlock it.
class CSpinLock
{
public:
    constexpr CSpinLock(void) : m_Value(0) {}

    void Lock(void);
    bool TryLock(void)
    {
        return m_Value.exchange(1, std::memory_order_acquire) == 0;
    }
    void Unlock(void) { m_Value.store(0, std::memory_order_release); }

private:
    CSpinLock(const CSpinLock&) = delete;
    CSpinLock& operator=(const CSpinLock&) = delete;

    std::atomic<unsigned long> m_Value;
};


typedef CGuard<SSystemFastMutex> CFastMutexGuard;
typedef CGuard<SSystemMutex>     CMutexGuard;
typedef CGuard<CSpinLock>        CSpinGuard;
typedef CFastMutexGuard          TFastMutexGuard;
typedef CMutexGuard              TMutexGuard;


class CTimeout;
class CDeadline;


/////////////////////////////////////////////////////////////////////////////
// Read-write locks

struct SRWLockInternal;

/// Many readers or one writer.  The writer may take the lock again, for
/// writing or reading; every taking needs its own Unlock.  A reader must
/// never ask for the write lock: it would wait for its own read lock (with
/// fRecordReaders the request fails instead).
class CRWLock
{
public:
    enum EFlags {
        /// New readers queue behind waiting writers; implies fRecordReaders.
        fWritersFirst  = 0x1,
        /// Keep the list of reading threads (recursive reads under writer
        /// priority, detection of a write request by a reader).
        fRecordReaders = 0x40000000
    };
    typedef int TFlags;

    explicit CRWLock(TFlags flags = 0);
    ~CRWLock();

    void ReadLock(void);
    void WriteLock(void);
    bool TryReadLock(void);
    bool TryWriteLock(void);
    /// Infinite: wait as long as needed; zero: do not wait at all.
    bool TryReadLock(const CTimeout& timeout);
    bool TryWriteLock(const CTimeout& timeout);
    /// Release one level of whatever the caller holds.
    void Unlock(void);

private:
    CRWLock(const CRWLock&) = delete;
    CRWLock& operator=(const CRWLock&) = delete;

    bool x_IsReader(pthread_t self) const;
    bool x_MayAcquireForReading(pthread_t self) const;
    void x_AddReader(pthread_t self);
    /// A timed writer gives up: hand on what it may have swallowed.
    void x_WriterGaveUp(void);

    TFlags                           m_Flags;
    std::unique_ptr<SRWLockInternal> m_RW;
    pthread_t                        m_Owner;
    long long                        m_Count;
    int                              m_WaitingWriters;
    std::vector<pthread_t>           m_Readers;
};

typedef CGuard<CRWLock, SSimpleReadLock<CRWLock> >  CReadLockGuard;
typedef CGuard<CRWLock, SSimpleWriteLock<CRWLock> > CWriteLockGuard;
typedef CReadLockGuard                              TReadLockGuard;
typedef CWriteLockGuard                             TWriteLockGuard;


/// Light read-write lock for very short sections and rare writers: a reader
/// costs one atomic addition while no writer is about.  Not recursive.
class CFastRWLock
{
public:
    /// Added to the counter by a writer that holds or is taking the lock.
    static constexpr unsigned long long kWriteLockValue = 0x100000;

    CFastRWLock(void) : m_LockCount(0) {}

    void ReadLock(void)
    {
        while (m_LockCount.fetch_add(1) + 1 > kWriteLockValue) {
            // A writer is about: wait for it on its mutex, not by spinning.
            m_LockCount.fetch_sub(1);
            m_WriteLock.Lock();
            m_WriteLock.Unlock();
        }
    }
    void ReadUnlock(void) { m_LockCount.fetch_sub(1); }
    void WriteLock(void);
    void WriteUnlock(void);

private:
    CFastRWLock(const CFastRWLock&) = delete;
    CFastRWLock& operator=(const CFastRWLock&) = delete;

    std::atomic<unsigned long long> m_LockCount;
    CFastMutex                      m_WriteLock;
};

/// Unlock policies of the light lock, which has no common Unlock.
template <class Resource>
struct SSimpleReadUnlock
{
    void operator()(Resource& resource) const { resource.ReadUnlock(); }
};

template <class Resource>
struct SSimpleWriteUnlock
{
    void operator()(Resource& resource) const { resource.WriteUnlock(); }
};

typedef CGuard<CFastRWLock, SSimpleReadLock<CFastRWLock>,
               SSimpleReadUnlock<CFastRWLock> >   CFastReadGuard;
typedef CGuard<CFastRWLock, SSimpleWriteLock<CFastRWLock>,
               SSimpleWriteUnlock<CFastRWLock> >  CFastWriteGuard;


/////////////////////////////////////////////////////////////////////////////
// Semaphores and condition variables

struct SSemaphoreState;

/// Counting semaphore with an upper bound.
class CSemaphore
{
public:
    /// Requires max_count > 0 and init_count <= max_count.
    CSemaphore(unsigned int init_count, unsigned int max_count);
    /// Waiters must be gone.
    ~CSemaphore();

    void Wait(void);
    /// (0, 0) never waits.
    bool TryWait(unsigned int timeout_sec = 0, unsigned int timeout_nsec = 0);
    bool TryWait(const CTimeout& timeout);
    /// Posting beyond max_count is refused as a whole.
    void Post(unsigned int count = 1);

private:
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    SSemaphoreState* m_Sem;
};


class CConditionVariableException : public CCoreException
{
public:
    enum EErrCode {
        eInvalidValue,    ///< a system call failed
        eMutexLockCount,  ///< the recursive mutex is not held exactly once
        eMutexOwner,      ///< the waiter does not hold the mutex
        eMutexDifferent,  ///< waiters of one condition use different mutexes
        eUnsupported      ///< not raised: condition variables always work
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CConditionVariableException, CCoreException);
};


/// Condition variable over CMutex or CFastMutex.  A wake-up does not prove
/// the awaited condition: re-test it in a loop.
class CConditionVariable
{
public:
    CConditionVariable(void);
    ~CConditionVariable();

    static bool IsSupported(void) { return true; }

    /// The caller holds the mutex (a CMutex exactly once); it is released
    /// while waiting and held again on return.  False when the deadline
    /// passed.
    bool WaitForSignal(CMutex& mutex, const CDeadline& deadline);
    bool WaitForSignal(CFastMutex& mutex, const CDeadline& deadline);

    void SignalSome(void);
    void SignalAll(void);

private:
    CConditionVariable(const CConditionVariable&) = delete;
    CConditionVariable& operator=(const CConditionVariable&) = delete;

    bool x_WaitForSignal(SSystemFastMutex& mutex, const CDeadline& deadline);

    pthread_cond_t                  m_ConditionVar;
    std::atomic<long long>          m_WaitCounter;
    /// Best-effort check that all current waiters use one mutex.
    std::atomic<SSystemFastMutex*>  m_WaitMutex;
};



/////////////////////////////////////////////////////////////////////////////
// Yielding read-write lock: a request never makes its thread wait.  It
// yields a holder that is granted at once or queued; queued holders are
// granted in arrival order and tell their listeners.

enum ERWLockType {
    eReadLock  = 0,   ///< shared
    eWriteLock = 1    ///< exclusive
};

class CYieldingRWLock;
class CRWLockHolder;

/// Told of grants and releases of a holder, in the thread that caused them.
/// Implementations must be CObjects (holders keep them by weak reference).
class IRWLockHolder_Listener
{
public:
    virtual ~IRWLockHolder_Listener();
    virtual void OnLockAcquired(CRWLockHolder* holder) = 0;
    virtual void OnLockReleased(CRWLockHolder* holder) = 0;
};

typedef CWeakIRef<IRWLockHolder_Listener> TRWLockHolder_ListenerWeakRef;


/// Produces holders and takes them back when their last reference goes.
class IRWLockHolder_Factory
{
public:
    virtual ~IRWLockHolder_Factory();
    virtual CRWLockHolder* CreateHolder(CYieldingRWLock* lock,
                                        ERWLockType      typ) = 0;
    virtual void DeleteHolder(CRWLockHolder* holder) = 0;
};


/// One request for a yielding lock.  Release every holder you obtained
/// before dropping your last reference to it: a dropped holder is recycled
/// without releasing its lock.
class CRWLockHolder : public CObject
{
public:
    explicit CRWLockHolder(IRWLockHolder_Factory* factory);
    virtual ~CRWLockHolder();

    IRWLockHolder_Factory* GetFactory(void) const  { return m_Factory; }
    CYieldingRWLock*       GetRWLock(void) const   { return m_Lock; }
    ERWLockType            GetLockType(void) const { return m_Type; }
    bool                   IsLockAcquired(void) const { return m_LockAcquired; }

    /// Release a granted request or withdraw a waiting one; a second
    /// release does nothing.
    void ReleaseLock(void);

    /// Listeners are held weakly: one that has died is skipped.
    void AddListener(IRWLockHolder_Listener* listener);
    void RemoveListener(IRWLockHolder_Listener* listener);

    /// For factories: bind a fresh or reset holder to a request.
    void Init(CYieldingRWLock* lock, ERWLockType typ);
    /// For factories: forget the request (without releasing it) and the
    /// listeners.
    void Reset(void);

protected:
    /// The last reference hands the holder back to its factory.
    virtual void DeleteThis(void) override;

private:
    friend class CYieldingRWLock;

    void x_OnLockAcquired(void);
    void x_OnLockReleased(void);
    /// Calls `event` of every live listener, on a copy of the list so that
    /// a listener may add or remove listeners.
    void x_Notify(void (IRWLockHolder_Listener::*event)(CRWLockHolder*));

    typedef std::list<TRWLockHolder_ListenerWeakRef> TListenersList;

    IRWLockHolder_Factory* m_Factory;
    CYieldingRWLock*       m_Lock;
    ERWLockType            m_Type;
    /// Polled by requesters in other threads.
    std::atomic<bool>      m_LockAcquired;
    CSpinLock              m_ObjLock;
    TListenersList         m_Listeners;
};

typedef CRef<CRWLockHolder> TRWLockHolderRef;


/// The default factory: keeps released holders for reuse, newest first.
class CRWLockHolder_Pool : public IRWLockHolder_Factory
{
public:
    CRWLockHolder_Pool(void);
    virtual ~CRWLockHolder_Pool();

    virtual CRWLockHolder* CreateHolder(CYieldingRWLock* lock,
                                        ERWLockType      typ) override;
    virtual void DeleteHolder(CRWLockHolder* holder) override;

private:
    CRWLockHolder_Pool(const CRWLockHolder_Pool&) = delete;
    CRWLockHolder_Pool& operator=(const CRWLockHolder_Pool&) = delete;

    unsigned long long          m_MaxStorage;
    IRWLockHolder_Factory*      m_HolderFactory;
    CSpinLock                   m_PoolLock;
    std::deque<CRWLockHolder*>  m_FreeHolders;
};


class CYieldingRWLock
{
public:
    /// A null factory means the process-wide holder pool.
    explicit CYieldingRWLock(IRWLockHolder_Factory* factory = nullptr);
    /// Holders still pointing here must not be released afterwards.
    ~CYieldingRWLock();

    /// Never waits: the holder is granted at once or queued.
    TRWLockHolderRef AcquireLock(ERWLockType lock_type);

private:
    friend class CRWLockHolder;

    CYieldingRWLock(const CYieldingRWLock&) = delete;
    CYieldingRWLock& operator=(const CYieldingRWLock&) = delete;

    void x_ReleaseLock(CRWLockHolder* holder);

    IRWLockHolder_Factory*        m_Factory;
    CSpinLock                     m_ObjLock;
    int                           m_Locks[2];
    std::deque<TRWLockHolderRef>  m_LockWaits;
};


inline void CRWLockHolder::ReleaseLock(void)
{
    if (m_Lock) {
        m_Lock->x_ReleaseLock(this);
    }
}

} // namespace vorn

#endif // CORELIB___VORNMTX__HPP
