/*
 * Provides thread locking on top of pthreads, from plain and recursive mutexes to semaphores,
 * condition variables and read-write locks. CRWLock and CSemaphore keep their counters under an
 * inner mutex, sleep on conditions and test the counters again after each wake-up.
 * CConditionVariable sleeps on the mutex types set up here and keeps their ownership record right
 * meanwhile. CYieldingRWLock does not block: it returns a holder at once, queues what cannot be
 * granted, and tells the holder's listeners about grants and releases. Its spin locks cover short
 * list and counter updates, while listeners are called outside them.
 */
#include <corelib/vornmtx.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorntime.hpp>

#include "vorn_abs_time.hpp"
#include "vorn_verify.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sched.h>
#include <sys/time.h>
#include <type_traits>

namespace vorn {

const char* CMutexException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eLock:          return "eLock";
    case eUnlock:        return "eUnlock";
    case eTryLock:       return "eTryLock";
    case eOwner:         return "eOwner";
    case eUninitialized: return "eUninitialized";
    default:             return CCoreException::GetErrCodeString();
    }
}


namespace vorn_namespace_mutex_mt {

// Static mutexes must need no destruction at exit.
static_assert(std::is_trivially_destructible<SSystemFastMutex>::value,
              "SSystemFastMutex must stay a plain structure");
static_assert(std::is_trivially_destructible<SSystemMutex>::value,
              "SSystemMutex must stay a plain structure");

void SSystemFastMutex::ThrowUninitialized(void)
{
    VORN_THROW(CMutexException, eUninitialized, "Mutex uninitialized");
}

void SSystemFastMutex::ThrowLockFailed(void)
{
    VORN_THROW(CMutexException, eLock, "Mutex lock failed");
}

void SSystemFastMutex::ThrowUnlockFailed(void)
{
    VORN_THROW(CMutexException, eUnlock, "Mutex unlock failed");
}

void SSystemFastMutex::ThrowTryLockFailed(void)
{
    VORN_THROW(CMutexException, eTryLock, "Mutex check (TryLock) failed");
}

void SSystemMutex::ThrowNotOwned(void)
{
    VORN_THROW(CMutexException, eOwner,
               "Mutex is not owned by current thread");
}


void SSystemFastMutex::InitializeHandle(void)
{
    VORN_CORE_VERIFY(pthread_mutex_init(&m_Handle, 0) == 0,
                     "Mutex creation failed");
}

void SSystemFastMutex::DestroyHandle(void)
{
    (void)pthread_mutex_destroy(&m_Handle);
}

void SSystemFastMutex::InitializeStatic(void)
{
    // Only a mutex still marked unset may go on. The ready mark is written after the handle is
    // created, so a creation error that throws does not leave a mutex that looks usable.
    switch (m_Magic) {
    case kMutexMagicUnset:
        break;
    case kMutexMagicReady:
        VORN_CORE_VERIFY(0, "Double initialization of mutex");
        break;
    default:
        VORN_CORE_VERIFY(0, "SSystemFastMutex::m_Magic contains invalid value");
        break;
    }
    InitializeHandle();
    m_Magic = kMutexMagicReady;
}

// m_Magic is not examined here, because an object made at run time may hold arbitrary bytes there
// until this call.
void SSystemFastMutex::InitializeDynamic(void)
{
    InitializeHandle();
    m_Magic = kMutexMagicReady;
}

void SSystemFastMutex::Destroy(void)
{
    VORN_CORE_VERIFY(IsInitialized(), "Destruction of uninitialized mutex");
    // The mark goes first, so that the mutex no longer counts as initialised while its handle is
    // being destroyed.
    m_Magic = kMutexMagicUnset;
    DestroyHandle();
}

bool SSystemFastMutex::TryLock(void)
{
    x_CheckInitialized();
    int status = pthread_mutex_trylock(&m_Handle);
    if (status == 0) {
        return true;
    }
    // EBUSY is the normal answer for a mutex that is held, even by this same thread, and gives
    // false. Other codes are real errors and throw.
    if (status != EBUSY) {
        ThrowTryLockFailed();
    }
    return false;
}


void SSystemMutex::InitializeDynamic(void)
{
    // No other thread can know the mutex yet, so relaxed stores are enough for the unlocked state.
    m_FastMutex.InitializeDynamic();
    m_Owner.store(pthread_t(), std::memory_order_relaxed);
    m_Count.store(0, std::memory_order_relaxed);
}

void SSystemMutex::Destroy(void)
{
    // A count above 0 means that some thread still holds the mutex, and POSIX leaves the
    // destruction of a locked mutex undefined.
    VORN_CORE_VERIFY(m_Count.load(std::memory_order_relaxed) == 0,
                     "Destruction of locked mutex");
    m_FastMutex.Destroy();
}

bool SSystemMutex::TryLock(void)
{
    m_FastMutex.x_CheckInitialized();
    pthread_t self = pthread_self();
    // Locking again leaves the pthread mutex alone and only raises the count, for example from 1
    // to 2. Load and store can be separate steps, as only the owning thread gets into this branch.
    if (x_IsOwnedBy(self)) {
        m_Count.store(m_Count.load(std::memory_order_relaxed) + 1,
                      std::memory_order_relaxed);
        return true;
    }
    if ( !m_FastMutex.TryLock() ) {
        return false;
    }
    // Owner and count are written only after the pthread mutex has been obtained, so two threads
    // cannot record themselves at once.
    m_Owner.store(self, std::memory_order_release);
    m_Count.store(1, std::memory_order_relaxed);
    return true;
}

} // namespace vorn_namespace_mutex_mt


// A destructor must not throw: misuse found on destruction (a mutex still
// locked, or never initialised) is posted instead.
CFastMutex::~CFastMutex()
{
    try {
        m_Mutex.Destroy();
    }
    catch (std::exception& ex) {
        ERR_POST(Error << "CFastMutex::~CFastMutex(): " << ex);
    }
}

CMutex::~CMutex()
{
    try {
        m_Mutex.Destroy();
    }
    catch (std::exception& ex) {
        ERR_POST(Error << "CMutex::~CMutex(): " << ex);
    }
}


void CSpinLock::Lock(void)
{
    for (;;) {
        // Wait on plain reads so that a contended lock is not hammered
        // with exchanges.
        while (m_Value.load(std::memory_order_relaxed) != 0) {
            sched_yield();
        }
        // Several threads may have seen 0. The exchange returns 0 to one of them and 1 to the
        // others, which go back to waiting. Acquire order keeps the guarded accesses from moving
        // ahead of the lock.
        if (m_Value.exchange(1, std::memory_order_acquire) == 0) {
            return;
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// CRWLock

struct SRWLockInternal
{
    // Readers and writers sleep on separate conditions, so that a release can wake all readers but
    // just one writer. m_Mutex guards the counters of CRWLock as well. A condition that cannot be
    // created is noted in its flag, and the constructor goes on.
    SRWLockInternal(void)
    {
        m_RcondOk = pthread_cond_init(&m_Rcond, 0) == 0;
        m_WcondOk = pthread_cond_init(&m_Wcond, 0) == 0;
        m_Mutex.InitializeDynamic();
    }

    ~SRWLockInternal()
    {
        m_Mutex.Destroy();
        // Only conditions that were really created may be destroyed.
        if (m_RcondOk) {
            pthread_cond_destroy(&m_Rcond);
        }
        if (m_WcondOk) {
            pthread_cond_destroy(&m_Wcond);
        }
    }

    // A condition that could not be created is never handed to the system:
    // its first use fails as a wait or signal error.
    int WaitRead(const timespec* until)
    {
        return x_Wait(m_RcondOk, m_Rcond, until);
    }
    int WaitWrite(const timespec* until)
    {
        return x_Wait(m_WcondOk, m_Wcond, until);
    }
    int BroadcastRead(void)
    {
        return m_RcondOk ? pthread_cond_broadcast(&m_Rcond) : EINVAL;
    }
    int SignalWrite(void)
    {
        return m_WcondOk ? pthread_cond_signal(&m_Wcond) : EINVAL;
    }

    // Must be called with m_Mutex held. pthread gives the mutex up during the sleep and has it
    // again on return, so the counters may have changed and the caller must test them anew. until
    // is an absolute time; null means no limit.
    int x_Wait(bool ok, pthread_cond_t& cond, const timespec* until)
    {
        if ( !ok ) {
            return EINVAL;
        }
        return until
            ? pthread_cond_timedwait(&cond, m_Mutex.GetHandle(), until)
            : pthread_cond_wait(&cond, m_Mutex.GetHandle());
    }

    pthread_cond_t   m_Rcond;
    bool             m_RcondOk;
    pthread_cond_t   m_Wcond;
    bool             m_WcondOk;
    SSystemFastMutex m_Mutex;
};


// The result is an absolute time, so a waiting loop can pass it again after each wake-up without
// stretching the total wait. Infinite timeouts are handled by the callers before they get here.
static timespec s_ExpirationTime(const CTimeout& timeout)
{
    CDeadline deadline(timeout);
    time_t       sec  = 0;
    unsigned int nsec = 0;
    deadline.GetExpirationTime(&sec, &nsec);
    timespec ts;
    ts.tv_sec  = sec;
    ts.tv_nsec = (long) nsec;
    return ts;
}


// m_Count holds the state of the lock: 0 is free, 3 means three read locks, and -2 means one
// writer that has locked twice. The methods below read and change it, m_Owner, m_WaitingWriters
// and m_Readers with m_RW->m_Mutex held.
CRWLock::CRWLock(TFlags flags)
    : m_Flags(flags),
      m_RW(new SRWLockInternal),
      m_Owner(),
      m_Count(0),
      m_WaitingWriters(0)
{
    // Writer priority cannot work without the reader list, where x_MayAcquireForReading() looks up
    // threads that already read.
    if (m_Flags & fWritersFirst) {
        m_Flags |= fRecordReaders;
    }
    if (m_Flags & fRecordReaders) {
        m_Readers.reserve(16);
    }
}

CRWLock::~CRWLock()
{
}

// Without fRecordReaders the list stays empty and the answer is always false.
bool CRWLock::x_IsReader(pthread_t self) const
{
    for (pthread_t reader : m_Readers) {
        if (pthread_equal(reader, self)) {
            return true;
        }
    }
    return false;
}

bool CRWLock::x_MayAcquireForReading(pthread_t self) const
{
    // A thread that already reads must get more read locks even under
    // writer priority, or its own recursion would deadlock.
    return !(m_Flags & fWritersFirst)  ||  m_WaitingWriters <= 0
        ||  x_IsReader(self);
}

// A thread gets one entry for each read lock it takes, so that Unlock() can drop them one at a
// time.
void CRWLock::x_AddReader(pthread_t self)
{
    ++m_Count;
    if ((m_Flags & fRecordReaders)  &&  m_Count > 0) {
        m_Readers.push_back(self);
    }
}

// To be called once, with the mutex held, by a writer that leaves its wait without the lock. The
// decrement stands behind the flag test, so it undoes only an increment that was really made;
// without fWritersFirst the counter stays 0.
void CRWLock::x_WriterGaveUp(void)
{
    // Readers held back only by this writer would otherwise sleep until the
    // next write release.
    if ((m_Flags & fWritersFirst)  &&  --m_WaitingWriters == 0) {
        m_RW->BroadcastRead();
    }
    // The wake-up meant for the next writer may have reached this one just
    // as it gave up.
    if (m_Count == 0) {
        m_RW->SignalWrite();
    }
}

void CRWLock::ReadLock(void)
{
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count < 0  &&  pthread_equal(m_Owner, self)) {
        // Read by the writer: one more level of its write lock.
        --m_Count;
        return;
    }
    // A loop is needed because wake-ups may be spurious, and because a writer may take the lock
    // before this thread runs again.
    while (m_Count < 0  ||  !x_MayAcquireForReading(self)) {
        VORN_CORE_VERIFY(m_RW->WaitRead(0) == 0,
                         "CRWLock::ReadLock() - R-lock waiting error");
    }
    VORN_CORE_VERIFY(m_Count >= 0, "CRWLock::ReadLock() - invalid readers counter");
    x_AddReader(self);
}

bool CRWLock::TryReadLock(void)
{
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count < 0) {
        if ( !pthread_equal(m_Owner, self) ) {
            return false;
        }
        --m_Count;
        return true;
    }
    // With fWritersFirst a new reader is refused while a writer waits, even if only readers hold
    // the lock at the moment.
    if ( !x_MayAcquireForReading(self) ) {
        return false;
    }
    x_AddReader(self);
    return true;
}

bool CRWLock::TryReadLock(const CTimeout& timeout)
{
    // Infinite and zero timeouts go to the blocking and the polling version, so the code below
    // deals with finite waits only.
    if (timeout.IsInfinite()) {
        ReadLock();
        return true;
    }
    // Refuses a default timeout.
    if (timeout.IsZero()) {
        return TryReadLock();
    }
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count >= 0  &&  x_MayAcquireForReading(self)) {
        x_AddReader(self);
        return true;
    }
    if (m_Count < 0  &&  pthread_equal(m_Owner, self)) {
        --m_Count;
        return true;
    }
    timespec until = s_ExpirationTime(timeout);
    int res = 0;
    while (m_Count < 0  ||  !x_MayAcquireForReading(self)) {
        if (res == ETIMEDOUT) {
            return false;
        }
        res = m_RW->WaitRead(&until);
        // Reported at once: a failing wait would otherwise spin.
        VORN_CORE_VERIFY(res == 0  ||  res == ETIMEDOUT,
                         "CRWLock::TryReadLock() - R-lock waiting error");
    }
    // The lock may have come free just as the wait ran out, yet this still counts as a failure. No
    // reader has been added so far, so there is nothing to undo.
    if (res == ETIMEDOUT) {
        return false;
    }
    VORN_CORE_VERIFY(m_Count >= 0, "CRWLock::TryReadLock() - invalid readers counter");
    x_AddReader(self);
    return true;
}

void CRWLock::WriteLock(void)
{
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count < 0  &&  pthread_equal(m_Owner, self)) {
        --m_Count;
        return;
    }
    // A reader that asked to write would wait for its own read lock to go away. The check relies
    // on the reader list and so catches this only with fRecordReaders. It stands before
    // m_WaitingWriters is raised, so a failure leaves that counter as it was.
    VORN_CORE_VERIFY( !x_IsReader(self),
                     "CRWLock::WriteLock() - attempt to set W-after-R lock");
    // From here on, x_MayAcquireForReading() holds new readers back until this writer has the lock
    // or gives up.
    if (m_Flags & fWritersFirst) {
        ++m_WaitingWriters;
    }
    while (m_Count != 0) {
        if (m_RW->WaitWrite(0) != 0) {
            // Not waiting any more: readers must not queue behind us.
            x_WriterGaveUp();
            VORN_CORE_VERIFY(false,
                             "CRWLock::WriteLock() - error locking R&W-conditionals");
        }
    }
    VORN_CORE_VERIFY(m_Count >= 0, "CRWLock::WriteLock() - invalid readers counter");
    if (m_Flags & fWritersFirst) {
        --m_WaitingWriters;
    }
    // One level of write lock. m_Owner has a meaning only while m_Count is negative, which is why
    // Unlock() does not clear it.
    m_Count = -1;
    m_Owner = self;
}

bool CRWLock::TryWriteLock(void)
{
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count < 0) {
        if ( !pthread_equal(m_Owner, self) ) {
            return false;
        }
        --m_Count;
        return true;
    }
    // A thread that holds a read lock itself also ends here and gets false, where the waiting
    // versions may raise an error. m_WaitingWriters is left alone, as nobody is going to wait.
    if (m_Count > 0) {
        return false;
    }
    m_Count = -1;
    m_Owner = self;
    return true;
}

bool CRWLock::TryWriteLock(const CTimeout& timeout)
{
    if (timeout.IsInfinite()) {
        WriteLock();
        return true;
    }
    if (timeout.IsZero()) {
        return TryWriteLock();
    }
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count < 0  &&  pthread_equal(m_Owner, self)) {
        --m_Count;
        return true;
    }
    VORN_CORE_VERIFY( !x_IsReader(self),
                     "CRWLock::TryWriteLock() - attempt to set W-after-R lock");
    timespec until = s_ExpirationTime(timeout);
    if (m_Flags & fWritersFirst) {
        ++m_WaitingWriters;
    }
    int res = 0;
    // If the lock is free at the start, the loop is skipped and no wait takes place. A timeout
    // ends the loop even when m_Count has reached 0 by then; the lock is not taken in that case,
    // and x_WriterGaveUp() passes the chance on to another writer.
    while (m_Count != 0  &&  res != ETIMEDOUT) {
        res = m_RW->WaitWrite(&until);
        if (res != 0  &&  res != ETIMEDOUT) {
            x_WriterGaveUp();
            VORN_CORE_VERIFY(false,
                "CRWLock::TryWriteLock() - error locking R&W-conditionals");
        }
    }
    if (res == ETIMEDOUT) {
        x_WriterGaveUp();
        return false;
    }
    VORN_CORE_VERIFY(m_Count >= 0,
                     "CRWLock::TryWriteLock() - invalid readers counter");
    if (m_Flags & fWritersFirst) {
        --m_WaitingWriters;
    }
    m_Count = -1;
    m_Owner = self;
    return true;
}

void CRWLock::Unlock(void)
{
    pthread_t self = pthread_self();
    CFastMutexGuard guard(m_RW->m_Mutex);
    if (m_Count < 0) {
        VORN_CORE_VERIFY(pthread_equal(m_Owner, self),
                         "CRWLock::Unlock() - RWLock is locked by another thread");
        // Write levels count up towards 0: from -2 to -1 the writer keeps the lock, and only the
        // last level wakes others. Without fWritersFirst m_WaitingWriters is 0 here, so all
        // readers and one writer are woken and compete for the lock.
        if (++m_Count == 0) {
            // Under writer priority only the next writer is woken.
            int rres = m_WaitingWriters == 0 ? m_RW->BroadcastRead() : 0;
            int wres = m_RW->SignalWrite();
            VORN_CORE_VERIFY(rres == 0  &&  wres == 0,
                             "CRWLock::Unlock() - error signalling unlock");
        }
        return;
    }
    VORN_CORE_VERIFY(m_Count != 0, "CRWLock::Unlock() - RWLock is not locked");
    --m_Count;
    // One entry goes for each release. A thread with two read locks is therefore still known as a
    // reader after its first Unlock(), and may go on reading while writers wait.
    if (m_Flags & fRecordReaders) {
        for (auto it = m_Readers.begin();  it != m_Readers.end();  ++it) {
            if (pthread_equal(*it, self)) {
                m_Readers.erase(it);
                break;
            }
        }
    }
    // Writers wait for the count to reach 0. Waking one is enough, as only one can take the lock.
    if (m_Count == 0) {
        VORN_CORE_VERIFY(m_RW->SignalWrite() == 0,
                         "CRWLock::Unlock() - error signaling unlock");
    }
}


/////////////////////////////////////////////////////////////////////////////
// CFastRWLock

void CFastRWLock::WriteLock(void)
{
    // m_WriteLock lets in one writer at a time and stays held until WriteUnlock(). Adding
    // kWriteLockValue makes the writer visible in the count; the loop then spins until that share
    // is all that is left there.
    m_WriteLock.Lock();
    m_LockCount.fetch_add(kWriteLockValue);
    while (m_LockCount.load() != kWriteLockValue) {
        sched_yield();
    }
}

void CFastRWLock::WriteUnlock(void)
{
    // The share is taken back while m_WriteLock is still held, so the count never contains the
    // shares of two writers.
    m_LockCount.fetch_sub(kWriteLockValue);
    m_WriteLock.Unlock();
}


/////////////////////////////////////////////////////////////////////////////
// CSemaphore

struct SSemaphoreState
{
    unsigned int    max_count;
    // Units free to be taken, from 0 up to max_count.
    unsigned int    count;
    // Threads that have gone to sleep in Wait() or TryWait() and have not yet left the waiting
    // loop. Post() uses the number to choose between single signals and a broadcast.
    unsigned int    wait_count;
    pthread_mutex_t mutex;
    pthread_cond_t  cond;
};

// Raise `message`, releasing the state mutex first; when that release fails
// too, raise `message_unlock` instead.
[[noreturn]] static void s_FailUnlocked(SSemaphoreState* sem,
                                        const char* message,
                                        const char* message_unlock)
{
    // The mutex must go first: raising the error leaves the calling method at once, and the mutex
    // would stay locked for every other user of the semaphore. DiagValidate() is relied on not to
    // return.
    bool unlocked = pthread_mutex_unlock(&sem->mutex) == 0;
    CVornDiag::DiagValidate(DIAG_COMPILE_INFO, "",
                            unlocked ? message : message_unlock);
}

CSemaphore::CSemaphore(unsigned int init_count, unsigned int max_count)
    : m_Sem(0)
{
    VORN_CORE_VERIFY(max_count != 0,
                     "CSemaphore::CSemaphore() - max_count passed zero");
    VORN_CORE_VERIFY(init_count <= max_count,
                     "CSemaphore::CSemaphore() - init_count greater than max_count");
    // The unique_ptr owns the state until both pthread objects exist, so that a check that throws
    // does not leak it. If the condition fails, the mutex made just before is destroyed as well.
    std::unique_ptr<SSemaphoreState> sem(new SSemaphoreState);
    sem->max_count  = max_count;
    sem->count      = init_count;
    sem->wait_count = 0;
    VORN_CORE_VERIFY(pthread_mutex_init(&sem->mutex, 0) == 0,
                     "CSemaphore::CSemaphore() - pthread_mutex_init() failed");
    if (pthread_cond_init(&sem->cond, 0) != 0) {
        pthread_mutex_destroy(&sem->mutex);
        VORN_CORE_VERIFY(false,
                         "CSemaphore::CSemaphore() - pthread_cond_init() failed");
    }
    m_Sem = sem.release();
}

CSemaphore::~CSemaphore()
{
    // No thread may still be using the semaphore, since POSIX leaves it undefined to destroy a
    // locked mutex or a condition that has waiters.
    pthread_mutex_destroy(&m_Sem->mutex);
    pthread_cond_destroy(&m_Sem->cond);
    delete m_Sem;
}

void CSemaphore::Wait(void)
{
    VORN_CORE_VERIFY(pthread_mutex_lock(&m_Sem->mutex) == 0,
                     "CSemaphore::Wait() - pthread_mutex_lock() failed");
    // A free unit is taken at once, even when other threads are already asleep, so units are not
    // given out in order of arrival.
    if (m_Sem->count > 0) {
        --m_Sem->count;
    } else {
        ++m_Sem->wait_count;
        // A woken thread may find that a newcomer has taken the unit, or may have woken without a
        // signal. It goes back to sleep until count is above 0.
        do {
            int status = pthread_cond_wait(&m_Sem->cond, &m_Sem->mutex);
            if (status != 0  &&  status != EINTR) {
                s_FailUnlocked(m_Sem,
                    "CSemaphore::Wait() - pthread_cond_wait() failed",
                    "CSemaphore::Wait() - pthread_cond_wait() and "
                    "pthread_mutex_unlock() failed");
            }
        } while (m_Sem->count == 0);
        --m_Sem->wait_count;
        --m_Sem->count;
    }
    VORN_CORE_VERIFY(pthread_mutex_unlock(&m_Sem->mutex) == 0,
                     "CSemaphore::Wait() - pthread_mutex_unlock() failed");
}

bool CSemaphore::TryWait(unsigned int timeout_sec, unsigned int timeout_nsec)
{
    VORN_CORE_VERIFY(pthread_mutex_lock(&m_Sem->mutex) == 0,
                     "CSemaphore::TryWait() - pthread_mutex_lock() failed");
    bool taken = false;
    if (m_Sem->count > 0) {
        --m_Sem->count;
        taken = true;
    } else if (timeout_sec != 0  ||  timeout_nsec != 0) {
        // pthread_cond_timedwait() takes an absolute time, by default on the realtime clock that
        // gettimeofday() reads. Microseconds are turned into nanoseconds: 250000 * 1000 =
        // 250000000. The end is computed once, so repeated sleeps do not prolong the wait. Two
        // zero arguments never get here, which makes such a call a plain poll.
        struct timeval now;
        gettimeofday(&now, 0);
        timespec until;
        impl::AddToTime(now.tv_sec, (long) now.tv_usec * 1000,
                        timeout_sec, timeout_nsec, until);

        ++m_Sem->wait_count;
        int status = 0;
        do {
            status = pthread_cond_timedwait(&m_Sem->cond, &m_Sem->mutex,
                                            &until);
            if (status != 0  &&  status != EINTR  &&  status != ETIMEDOUT) {
                s_FailUnlocked(m_Sem,
                    "CSemaphore::TryWait() - pthread_cond_timedwait() failed",
                    "CSemaphore::TryWait() - pthread_cond_timedwait() and "
                    "pthread_mutex_unlock() failed");
            }
        } while (m_Sem->count == 0  &&  status != ETIMEDOUT);
        --m_Sem->wait_count;
        // A unit posted just as the wait timed out is still taken.
        if (m_Sem->count > 0) {
            --m_Sem->count;
            taken = true;
        }
    }
    VORN_CORE_VERIFY(pthread_mutex_unlock(&m_Sem->mutex) == 0,
                     "CSemaphore::TryWait() - pthread_mutex_unlock() failed");
    return taken;
}

bool CSemaphore::TryWait(const CTimeout& timeout)
{
    // An unlimited wait cannot be expressed as seconds and nanoseconds, so it is passed to Wait().
    if (timeout.IsInfinite()) {
        Wait();
        return true;
    }
    unsigned int sec = 0, nsec = 0;
    // Refuses a default timeout.
    timeout.GetNano(&sec, &nsec);
    return TryWait(sec, nsec);
}

void CSemaphore::Post(unsigned int count)
{
    // With nothing to add and nobody to wake, the mutex is not even taken.
    if (count == 0) {
        return;
    }
    VORN_CORE_VERIFY(pthread_mutex_lock(&m_Sem->mutex) == 0,
                     "CSemaphore::Post() - pthread_mutex_lock() failed");
    // The first test keeps the sum in the second one from wrapping round. With max_count 5 and
    // count 4, Post(2) fails as a whole: no unit is added and no thread is woken.
    if (m_Sem->count > UINT_MAX - count  ||
        m_Sem->count + count > m_Sem->max_count) {
        s_FailUnlocked(m_Sem,
            "CSemaphore::Post() - attempt to exceed max_count",
            "CSemaphore::Post() - attempt to exceed max_count and "
            "pthread_mutex_unlock() failed");
    }
    int status = 0;
    // With no free units and three sleeping threads, Post(2) compares 3 > 2 and signals twice,
    // while Post(3) compares 3 > 3 and broadcasts.
    if (m_Sem->wait_count > m_Sem->count + count) {
        // More takers than units: wake one per unit.
        for (unsigned int n = 0;  n < count;  ++n) {
            if (pthread_cond_signal(&m_Sem->cond) != 0) {
                // One broadcast stands in for the signals that are left. Waking too many threads
                // does no harm, because each tests count again.
                status = pthread_cond_broadcast(&m_Sem->cond);
                break;
            }
        }
    } else {
        status = pthread_cond_broadcast(&m_Sem->cond);
    }
    if (status != 0) {
        s_FailUnlocked(m_Sem,
            "CSemaphore::Post() - pthread_cond_signal/broadcast() failed",
            "CSemaphore::Post() - pthread_cond_signal/broadcast() and "
            "pthread_mutex_unlock() failed");
    }
    // The units are added after the signals, yet no woken thread sees the old value: it needs the
    // mutex first, which is held until the next statement. If signalling fails, count has not been
    // changed.
    m_Sem->count += count;
    VORN_CORE_VERIFY(pthread_mutex_unlock(&m_Sem->mutex) == 0,
                     "CSemaphore::Post() - pthread_mutex_unlock() failed");
}


/////////////////////////////////////////////////////////////////////////////
// CConditionVariable

const char* CConditionVariableException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eInvalidValue:   return "eInvalidValue";
    case eMutexLockCount: return "eMutexLockCount";
    case eMutexOwner:     return "eMutexOwner";
    case eMutexDifferent: return "eMutexDifferent";
    case eUnsupported:    return "eUnsupported";
    default:              return CCoreException::GetErrCodeString();
    }
}

CConditionVariable::CConditionVariable(void)
    : m_WaitCounter(0),
      m_WaitMutex(nullptr)
{
    int status = pthread_cond_init(&m_ConditionVar, 0);
    // Each case other than 0 throws, so none of them runs on into the next.
    switch (status) {
    case 0:
        break;
    case EAGAIN:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "CConditionVariable: not enough resources");
    case ENOMEM:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "CConditionVariable: not enough memory");
    case EBUSY:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "CConditionVariable: attempt to reinitialize "
                   "already used variable");
    case EINVAL:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "CConditionVariable: invalid attribute value");
    default:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "CConditionVariable: unknown error");
    }
}

CConditionVariable::~CConditionVariable()
{
    int status = pthread_cond_destroy(&m_ConditionVar);
    switch (status) {
    case 0:
        break;
    case EBUSY:
        ERR_POST(Critical << "~CConditionVariable: attempt to destroy "
                 "variable that is currently in use");
        break;
    case EINVAL:
        ERR_POST(Critical << "~CConditionVariable: invalid condition variable");
        break;
    default:
        ERR_POST(Critical << "~CConditionVariable: unknown error");
        break;
    }
}

[[noreturn]] static void s_ThrowIfDifferentMutexes(void)
{
    VORN_THROW(CConditionVariableException, eMutexDifferent,
               "WaitForSignal called with different mutexes");
}

// Counts the waiters of one condition and keeps the mutex they use; the
// last one out forgets it.
class CQuickAndDirtySamePointerGuard
{
public:
    // Suppose one thread waits with a first mutex and another arrives with a second. exchange()
    // stores the second and returns the first, which is put back if the second is still there; the
    // counter drops from 2 to 1, and the newcomer gets the exception. x_Leave() is called by hand
    // because no destructor runs for an object whose constructor throws.
    CQuickAndDirtySamePointerGuard(std::atomic<long long>&         counter,
                                   std::atomic<SSystemFastMutex*>& pointer,
                                   SSystemFastMutex*               mutex)
        : m_Counter(counter), m_Pointer(pointer), m_Mutex(mutex)
    {
        m_Counter.fetch_add(1);
        SSystemFastMutex* previous = m_Pointer.exchange(mutex);
        if (previous  &&  previous != mutex) {
            // Keep the earlier waiters' mutex: they are the ones in order.
            m_Pointer.compare_exchange_strong(mutex, previous);
            x_Leave();
            s_ThrowIfDifferentMutexes();
        }
    }
    ~CQuickAndDirtySamePointerGuard() { x_Leave(); }

    // Used after the sleep, since the stored pointer may have changed during it. A null pointer is
    // not taken as a conflict.
    void Check(void) const
    {
        SSystemFastMutex* current = m_Pointer.load();
        if (current  &&  current != m_Mutex) {
            s_ThrowIfDifferentMutexes();
        }
    }

private:
    void x_Leave(void)
    {
        // fetch_sub() returns the value before the subtraction, so 1 means that this was the last
        // waiter. The next wait may then use another mutex.
        if (m_Counter.fetch_sub(1) == 1) {
            m_Pointer.store(nullptr);
        }
    }

    std::atomic<long long>&         m_Counter;
    std::atomic<SSystemFastMutex*>& m_Pointer;
    SSystemFastMutex*               m_Mutex;
};

// The calling thread must hold the mutex. True only says that the wait ended without a timeout or
// an error: pthread allows wake-ups without a signal, so callers must test their own condition
// again in a loop. False means that the deadline has passed.
bool CConditionVariable::x_WaitForSignal(SSystemFastMutex& mutex,
                                         const CDeadline& deadline)
{
    CQuickAndDirtySamePointerGuard same(m_WaitCounter, m_WaitMutex, &mutex);
    int status;
    if (deadline.IsInfinite()) {
        status = pthread_cond_wait(&m_ConditionVar, mutex.GetHandle());
    } else {
        time_t       sec  = 0;
        unsigned int nsec = 0;
        deadline.GetExpirationTime(&sec, &nsec);
        timespec until;
        until.tv_sec  = sec;
        until.tv_nsec = (long) nsec;
        status = pthread_cond_timedwait(&m_ConditionVar, mutex.GetHandle(),
                                        &until);
    }
    same.Check();
    switch (status) {
    case 0:
        return true;
    case ETIMEDOUT:
        return false;
    case EINVAL:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "WaitForSignal failed: invalid paramater");
    case EPERM:
        VORN_THROW(CConditionVariableException, eMutexOwner,
                   "WaitForSignal: mutex not owned by the current thread");
    default:
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "WaitForSignal failed: unknown error");
    }
}

bool CConditionVariable::WaitForSignal(CMutex& mutex,
                                       const CDeadline& deadline)
{
    SSystemMutex& sys_mutex = mutex;
    // Only a single level of locking is accepted. A count of 0 (not locked) and counts of 2 or
    // more (locked repeatedly) are refused before any state is changed.
    if (sys_mutex.m_Count.load(std::memory_order_relaxed) != 1) {
        VORN_THROW(CConditionVariableException, eMutexLockCount,
                   "WaitForSignal: mutex lock count not 1");
    }
    // pthread itself releases and retakes the handle inside the wait. Only the ownership record is
    // adjusted around it, so that other threads can lock the mutex properly in the meantime.
    sys_mutex.Unlock(SSystemFastMutex::eLockBookkeeping);
    bool signalled;
    try {
        signalled = x_WaitForSignal(sys_mutex.m_FastMutex, deadline);
    }
    catch (...) {
        // The caller holds the system mutex again: record it, so that its
        // own unlock stays consistent.
        sys_mutex.Lock(SSystemFastMutex::eLockBookkeeping);
        throw;
    }
    sys_mutex.Lock(SSystemFastMutex::eLockBookkeeping);
    return signalled;
}

bool CConditionVariable::WaitForSignal(CFastMutex& mutex,
                                       const CDeadline& deadline)
{
    SSystemFastMutex& sys_mutex = mutex;
    sys_mutex.Unlock(SSystemFastMutex::eLockBookkeeping);
    bool signalled = x_WaitForSignal(sys_mutex, deadline);
    sys_mutex.Lock(SSystemFastMutex::eLockBookkeeping);
    return signalled;
}

void CConditionVariable::SignalSome(void)
{
    // Wakes at least one waiter if there are some. A signal sent while nobody waits is not
    // remembered, so the state that the waiters test should be changed first, under their mutex.
    int status = pthread_cond_signal(&m_ConditionVar);
    if (status == 0) {
        return;
    }
    if (status == EINVAL) {
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "SignalSome failed: invalid paramater");
    }
    VORN_THROW(CConditionVariableException, eInvalidValue,
               "SignalSome failed: unknown error");
}

void CConditionVariable::SignalAll(void)
{
    // Every waiter is woken, but they leave their waits one after another, as each has to get the
    // mutex back.
    int status = pthread_cond_broadcast(&m_ConditionVar);
    if (status == 0) {
        return;
    }
    if (status == EINVAL) {
        VORN_THROW(CConditionVariableException, eInvalidValue,
                   "SignalAll failed: invalid paramater");
    }
    VORN_THROW(CConditionVariableException, eInvalidValue,
               "SignalAll failed: unknown error");
}


/////////////////////////////////////////////////////////////////////////////
// Yielding read-write lock

IRWLockHolder_Listener::~IRWLockHolder_Listener()
{
}

IRWLockHolder_Factory::~IRWLockHolder_Factory()
{
}


// The holder belongs to no lock until Init() is called. With a null factory, DeleteThis() falls
// back to the plain deletion of CObject.
CRWLockHolder::CRWLockHolder(IRWLockHolder_Factory* factory)
    : m_Factory(factory),
      m_Lock(0),
      m_Type(eReadLock),
      m_LockAcquired(false)
{
}

CRWLockHolder::~CRWLockHolder()
{
    // m_Lock is null after Reset(), so holders coming from the pool skip this. For others a
    // granted lock is given back, or a waiting request is withdrawn. Exceptions end here because a
    // destructor must not throw.
    if (m_Lock) {
        try {
            m_Lock->x_ReleaseLock(this);
        }
        catch (std::exception& ex) {
            ERR_POST(Error << "CRWLockHolder::~CRWLockHolder(): " << ex);
        }
        catch (...) {
        }
    }
    TListenersList listeners;
    {
        CSpinGuard guard(m_ObjLock);
        listeners.swap(m_Listeners);
    }
}

void CRWLockHolder::DeleteThis(void)
{
    // A factory gets the holder back when its last reference is gone and may keep it for another
    // use, as CRWLockHolder_Pool does.
    if (m_Factory) {
        m_Factory->DeleteHolder(this);
    } else {
        CObject::DeleteThis();
    }
}

void CRWLockHolder::Init(CYieldingRWLock* lock, ERWLockType typ)
{
    m_Lock = lock;
    m_Type = typ;
}

void CRWLockHolder::Reset(void)
{
    // This only forgets the lock and does not give it back; the release through x_ReleaseLock()
    // has to come before.
    m_Lock = 0;
    m_LockAcquired = false;
    // The weak references die outside the spin lock.
    TListenersList listeners;
    {
        CSpinGuard guard(m_ObjLock);
        listeners.swap(m_Listeners);
    }
}

void CRWLockHolder::AddListener(IRWLockHolder_Listener* listener)
{
    // Made first: it throws for listeners that cannot be weakly referenced.
    TListenersList entry;
    entry.push_back(TRWLockHolder_ListenerWeakRef(listener));
    CSpinGuard guard(m_ObjLock);
    // splice() moves the finished node without allocating memory, so very little happens under the
    // spin lock.
    m_Listeners.splice(m_Listeners.end(), entry);
}

void CRWLockHolder::RemoveListener(IRWLockHolder_Listener* listener)
{
    TRWLockHolder_ListenerWeakRef ref(listener);
    // The removed entry dies after the spin lock is released.
    TListenersList removed;
    CSpinGuard guard(m_ObjLock);
    // Only the first match is taken out, so a listener added twice needs two removals.
    for (auto it = m_Listeners.begin();  it != m_Listeners.end();  ++it) {
        if (*it == ref) {
            removed.splice(removed.end(), m_Listeners, it);
            break;
        }
    }
    guard.Release();
}

void CRWLockHolder::x_Notify(void (IRWLockHolder_Listener::*event)(CRWLockHolder*))
{
    TListenersList listeners;
    {
        CSpinGuard guard(m_ObjLock);
        if (m_Listeners.empty()) {
            return;
        }
        // The copy is walked after the spin lock is released, so a listener can add or remove
        // listeners from inside its callback. Such changes take effect with the next event; one
        // removed during this round may still be called.
        listeners = m_Listeners;
    }
    for (const TRWLockHolder_ListenerWeakRef& entry : listeners) {
        // Lock() keeps the listener alive for the length of the call. For one that is already gone
        // it gives null, and the entry is skipped.
        auto listener = entry.Lock();
        if (listener) {
            ((*listener).*event)(this);
        }
    }
}

void CRWLockHolder::x_OnLockAcquired(void)
{
    x_Notify(&IRWLockHolder_Listener::OnLockAcquired);
}

void CRWLockHolder::x_OnLockReleased(void)
{
    x_Notify(&IRWLockHolder_Listener::OnLockReleased);
}


// All bits of the limit are set, so by default the pool keeps practically every holder returned to
// it.
CRWLockHolder_Pool::CRWLockHolder_Pool(void)
    : m_MaxStorage(~0ULL),
      m_HolderFactory(this)
{
}

CRWLockHolder_Pool::~CRWLockHolder_Pool()
{
    std::deque<CRWLockHolder*> holders;
    {
        CSpinGuard guard(m_PoolLock);
        // The holders are deleted outside the spin lock. They went through Reset() on their way
        // in, so their destructors have no lock to release.
        holders.swap(m_FreeHolders);
    }
    for (CRWLockHolder* holder : holders) {
        delete holder;
    }
}

CRWLockHolder* CRWLockHolder_Pool::CreateHolder(CYieldingRWLock* lock,
                                                ERWLockType      typ)
{
    CRWLockHolder* holder = 0;
    {
        CSpinGuard guard(m_PoolLock);
        if ( !m_FreeHolders.empty() ) {
            // The holder returned last is reused first. Only when the pool is empty is a new one
            // allocated, and that happens after the spin lock has been released.
            holder = m_FreeHolders.back();
            m_FreeHolders.pop_back();
        }
    }
    if ( !holder ) {
        holder = new CRWLockHolder(m_HolderFactory);
    }
    holder->Init(lock, typ);
    return holder;
}

void CRWLockHolder_Pool::DeleteHolder(CRWLockHolder* holder)
{
    // Must come before the holder is put into the pool, where CreateHolder() may pick it up at
    // once. A reused holder thus starts without old listeners and not marked as acquired.
    holder->Reset();
    try {
        CSpinGuard guard(m_PoolLock);
        if (m_FreeHolders.size() < m_MaxStorage) {
            m_FreeHolders.push_back(holder);
            return;
        }
    }
    catch (std::bad_alloc&) {
        // Runs from a dropped reference: no room to keep it, so free it.
    }
    delete holder;
}


static CSafeStatic<CRWLockHolder_Pool> s_RWHolderPool;

CYieldingRWLock::CYieldingRWLock(IRWLockHolder_Factory* factory)
    : m_Factory(factory)
{
    // These are the numbers of granted locks by type: either any number of read locks or a single
    // write lock, never both together.
    m_Locks[eReadLock]  = 0;
    m_Locks[eWriteLock] = 0;
    // Locks created without a factory share one pool of holders for the whole process.
    if ( !m_Factory ) {
        m_Factory = &s_RWHolderPool.Get();
    }
}

CYieldingRWLock::~CYieldingRWLock()
{
    std::deque<TRWLockHolderRef> waits;
    bool unreleased;
    {
        CSpinGuard guard(m_ObjLock);
        unreleased = m_Locks[eReadLock] != 0  ||  m_Locks[eWriteLock] != 0;
        waits.swap(m_LockWaits);
    }
    // Posted outside the spin lock; the queued holders go back to their
    // factory as `waits` goes.
    if (unreleased) {
        ERR_POST_XX(121, 1, Critical
                    << "Destroying YieldingRWLock with unreleased locks");
    }
    if ( !waits.empty() ) {
        ERR_POST_XX(121, 2, Critical
                    << "Destroying YieldingRWLock with some locks waiting "
                       "to acquire");
    }
}

TRWLockHolderRef CYieldingRWLock::AcquireLock(ERWLockType lock_type)
{
    // The call never waits: the holder comes back either granted or queued, and m_LockAcquired
    // tells which. The queue keeps its own reference, so a waiting request does not vanish when
    // the caller drops the holder; it has to be withdrawn through x_ReleaseLock().
    TRWLockHolderRef holder(m_Factory->CreateHolder(this, lock_type));
    CRWLockHolder* ptr = holder.GetNonNullPointer();
    {
        CSpinGuard guard(m_ObjLock);
        // Suppose a reader holds the lock and a writer waits. A second reader would be compatible
        // with the first but is queued behind the writer, so a stream of readers cannot keep
        // writers out for good.
        ERWLockType other = lock_type == eReadLock ? eWriteLock : eReadLock;
        // No request overtakes a waiting one.
        if (m_Locks[other] != 0  ||  !m_LockWaits.empty()  ||
            (lock_type == eWriteLock  &&  m_Locks[eWriteLock] != 0)) {
            m_LockWaits.push_back(holder);
            return holder;
        }
        ++m_Locks[lock_type];
        ptr->m_LockAcquired = true;
    }
    // Listeners are called after the spin lock is released, so they may call back into this lock.
    ptr->x_OnLockAcquired();
    return holder;
}

void CYieldingRWLock::x_ReleaseLock(CRWLockHolder* holder)
{
    // Declared before the spin guard: references taken off the queue are
    // dropped only after it is released.
    TRWLockHolderRef              first;
    std::vector<TRWLockHolderRef> more_readers;
    TRWLockHolderRef              withdrawn;
    bool released = false;
    {
        CSpinGuard guard(m_ObjLock);
        // A granted holder gives its lock back, while a waiting one is taken out of the queue
        // further below. The flag is false after a release, so a second call finds no entry in the
        // queue and changes nothing.
        if (holder->m_LockAcquired) {
            --m_Locks[holder->m_Type];
            holder->m_LockAcquired = false;
            released = true;
            // Nothing is granted before the last lock is gone. With read, read, write, read in the
            // queue, the first two are granted together; the write and the read behind it stay,
            // which keeps the order of arrival.
            if (m_Locks[eReadLock] == 0  &&  m_Locks[eWriteLock] == 0  &&
                !m_LockWaits.empty()) {
                first = std::move(m_LockWaits.front());
                m_LockWaits.pop_front();
                // Flag and count are set under the same spin lock as the release, so a new
                // AcquireLock() cannot slip in between.
                first->m_LockAcquired = true;
                ++m_Locks[first->m_Type];
                if (first->m_Type == eReadLock) {
                    while ( !m_LockWaits.empty()  &&
                            m_LockWaits.front()->m_Type == eReadLock ) {
                        TRWLockHolderRef next =
                            std::move(m_LockWaits.front());
                        m_LockWaits.pop_front();
                        next->m_LockAcquired = true;
                        ++m_Locks[eReadLock];
                        more_readers.push_back(std::move(next));
                    }
                }
            }
        } else {
            for (auto it = m_LockWaits.begin();  it != m_LockWaits.end();
                 ++it) {
                if (it->GetPointerOrNull() == holder) {
                    withdrawn = std::move(*it);
                    m_LockWaits.erase(it);
                    break;
                }
            }
        }
    }
    // Callbacks run without the spin lock, the release before the grants. The references in first
    // and more_readers keep the newly granted holders alive until their listeners have been told.
    if (released) {
        holder->x_OnLockReleased();
    }
    if (first) {
        first->x_OnLockAcquired();
        for (TRWLockHolderRef& reader : more_readers) {
            reader->x_OnLockAcquired();
        }
    }
}

} // namespace vorn
