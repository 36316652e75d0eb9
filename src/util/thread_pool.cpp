/*
 * Runs tasks on worker threads whose number is adjusted by a controller. AddTask puts a task into
 * a priority queue and wakes idle workers, which pop tasks in a loop and report their changes
 * between idle and busy to CThreadPool_Impl. A separate service thread calls the controller and
 * runs exclusive tasks once the workers have been suspended. Abort cancels what is left, asks the
 * threads to finish and waits for them. Threads hold references to the CThreadPool_Impl object, so
 * its state stays valid for a thread that outlives the public CThreadPool.
 */
#include <util/thread_pool.hpp>

#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace vorn {

static const int kErrCodeThreadPool = 201;
// Posts can pile up while nobody waits, for example when a busy worker is woken several times, so
// the semaphores get a very high limit.
static const unsigned int kMaxSemCount = 0x7FFFFFFF;

class CThreadPool_ServiceThread;

// A lower number sorts first, so priority 1 runs before priority 5. Tasks with equal numbers run
// in the order in which they were added.
struct SThreadPool_TaskCompare
{
    bool operator()(const CRef<CThreadPool_Task>& a, const CRef<CThreadPool_Task>& b) const
    {
        return a->GetPriority() < b->GetPriority();
    }
};


/////////////////////////////////////////////////////////////////////////////
// Implementation objects

class CThreadPool_Impl : public CObject
{
public:
    typedef CSyncQueue<CRef<CThreadPool_Task>,
                       CSyncQueue_multiset<CRef<CThreadPool_Task>, SThreadPool_TaskCompare> >
        TQueue;
    struct SExclusiveTaskInfo
    {
        CThreadPool::TExclusiveFlags flags;
        CRef<CThreadPool_Task>       task;
    };
    typedef CSyncQueue<SExclusiveTaskInfo> TExclusiveQueue;

    CThreadPool_Impl(CThreadPool* pool, unsigned int queue_size,
                     CThreadPool_Controller* controller, CThread::TRunMode mode);
    ~CThreadPool_Impl(void);

    // Returns null once the public pool has been destroyed, so code running on a surviving thread
    // must check the result.
    CThreadPool* GetPoolInterface(void) const { return m_Interface.load(); }
    void DestroyReferences(void);

    void AddTask(CThreadPool_Task* task, const CTimeSpan* timeout);
    void RequestExclusiveExecution(CThreadPool_Task* task, CThreadPool::TExclusiveFlags flags);
    void CancelTask(CThreadPool_Task* task);
    void CancelTasks(unsigned int groups);
    void FlushThreads(CThreadPool::EFlushType type);
    void Abort(const CTimeSpan* timeout);

    void LaunchThreads(unsigned int count);
    void FinishThreads(unsigned int count);
    bool SetThreadIdle(CThreadPool_ThreadImpl* thread, bool idle);
    void ThreadStopped(CThreadPool_ThreadImpl* thread);
    void TaskStarting(void) { ++m_ExecutingTasks; }
    void TaskFinished(void);
    void WakeServiceThread(void);

    bool x_NoThreadsRemain(void) const;
    void x_CheckExclusiveWait(void);
    bool x_ExclusiveWaitHolds(void) const;
    void x_CancelQueuedTasks(void);
    void x_CancelExecutingTasks(void);
    void x_ResumeIdleThreads(void);

    std::atomic<CThreadPool*>       m_Interface;
    // A reference to itself that keeps the object alive while the public pool holds a plain
    // pointer. DestroyReferences breaks this cycle; without it the object would never be freed.
    CRef<CThreadPool_Impl>          m_SelfRef;
    CTimeSpan                       m_DestroyTimeout;
    // Has its own lock, separate from the main pool mutex. Where both are held, the main mutex is
    // taken first, and a worker lets go of the queue before it reports its state. Reversing this
    // order could deadlock.
    TQueue                          m_Queue;
    // Guards the thread sets, the service thread pointer and the controller's calculations. It is
    // taken again by the same thread in nested calls, such as HandleEvent leading to
    // LaunchThreads, so it has to be recursive.
    CMutex                          m_MainPoolMutex;
    // Posted when a task ends in a pool without a queue, to wake an AddTask call that waits for a
    // free thread.
    CSemaphore                      m_RoomWait;
    CRef<CThreadPool_Controller>    m_Controller;
    // From launch until ThreadStopped a thread is in exactly one of these two sets. The pointers
    // do not own the threads, so a thread must be removed before it goes away.
    std::set<CThreadPool_ThreadImpl*> m_IdleThreads;
    std::set<CThreadPool_ThreadImpl*> m_WorkingThreads;
    // Workers are run detached and are not joined; the pool learns of their end through
    // ThreadStopped.
    CThread::TRunMode               m_ThreadsMode;
    std::atomic<int>                m_ThreadsCount;
    std::atomic<int>                m_ExecutingTasks;
    // Regular tasks that are queued or running. It is raised before the push and lowered once per
    // task, by whichever step removes it from the queue unrun or finishes it. Exclusive tasks are
    // not counted.
    std::atomic<int>                m_TotalTasks;
    bool                            m_IsQueueAllowed;
    std::atomic<bool>               m_Aborted;
    CSemaphore                      m_AbortWait;
    std::atomic<bool>               m_Suspended;
    // Has a meaning only while m_Suspended is set, and is therefore stored before that flag.
    std::atomic<unsigned int>       m_SuspendFlags;
    // Set when a flush is requested while exclusive tasks are waiting; the next one taken from the
    // queue then flushes the threads as well.
    std::atomic<bool>               m_FlushRequested;
    CRef<CThreadPool_ServiceThread> m_ServiceThread;
    TExclusiveQueue                 m_ExclusiveQueue;
};

/// Holds the main pool mutex of one pool, from construction (or Guard) to
/// destruction (or Release).
class CThreadPool_Guard
{
public:
    explicit CThreadPool_Guard(CThreadPool_Impl& pool, bool lock_now = true)
        : m_Pool(pool)
    {
        if (lock_now) {
            Guard();
        }
    }
    void Guard(void) { m_Holder.Guard(m_Pool.m_MainPoolMutex); }
    void Release(void) { m_Holder.Release(); }

private:
    CMutexGuard       m_Holder;
    CThreadPool_Impl& m_Pool;
};


class CThreadPool_ThreadImpl
{
public:
    CThreadPool_ThreadImpl(CThreadPool_Thread* thread, CThreadPool_Impl* pool)
        : m_Interface(thread), m_Pool(pool), m_Finishing(false),
          m_CancelRequested(false), m_IsIdle(true), m_IdleTrig(0, kMaxSemCount)
    {
    }

    void Main(void);
    void OnExit(void);
    void RequestToFinish(void)
    {
        // The flag is set before the post, so a thread woken by it sees the request and leaves its
        // loop.
        m_Finishing = true;
        m_IdleTrig.Post();
    }
    bool IsFinishing(void) const { return m_Finishing.load(); }
    void WakeUp(void) { m_IdleTrig.Post(); }
    /// Cancels the current task, or marks the thread so that the task it
    /// is just taking is canceled.
    void CancelCurrentTask(void)
    {
        // The mutex makes this exclusive with x_SetCurrentTask. Either the task is already
        // published and gets canceled here, or the mark is left for Main to find right after
        // publishing it.
        CFastMutexGuard guard(m_FastMutex);
        if (m_CurrentTask) {
            m_CurrentTask->x_RequestToCancel();
        } else {
            m_CancelRequested = true;
        }
    }
    CRef<CThreadPool_Task> GetCurrentTask(void) const
    {
        CFastMutexGuard guard(m_FastMutex);
        return m_CurrentTask;
    }
    CThreadPool_Impl* GetPool(void) const { return m_Pool.GetPointerOrNull(); }

    CThreadPool_Thread*     m_Interface;
    // Keeps the pool's state alive for as long as this thread object exists.
    CRef<CThreadPool_Impl>  m_Pool;
    std::atomic<bool>       m_Finishing;
    std::atomic<bool>       m_CancelRequested;
    // Used by the thread's own loop alone, so it needs no lock. It starts as true because
    // LaunchThreads puts a new thread into the idle set.
    bool                    m_IsIdle;
    CRef<CThreadPool_Task>  m_CurrentTask;
    CSemaphore              m_IdleTrig;
    mutable CFastMutex      m_FastMutex;

private:
    void x_SetCurrentTask(const CRef<CThreadPool_Task>& task)
    {
        CFastMutexGuard guard(m_FastMutex);
        m_CurrentTask = task;
    }
    void x_TaskFinished(void);
};


class CThreadPool_ServiceThread : public CThread
{
public:
    explicit CThreadPool_ServiceThread(CThreadPool_Impl* pool)
        : m_Pool(pool), m_IdleTrig(0, kMaxSemCount), m_Finishing(false),
          m_Finished(false), m_WakeCounter(kWakeBase)
    {
    }

    void WakeUp(void)
    {
        // at most one wake-up outstanding through this path
        if (++m_WakeCounter > kWakeBase + 1) {
            --m_WakeCounter;
        } else {
            m_IdleTrig.Post();
        }
    }
    // Posts without looking at the counter. Used when an exclusive task arrives or its wait
    // condition comes true, because such a signal must not be swallowed by a wake-up that is
    // already pending.
    void PostTrigger(void) { m_IdleTrig.Post(); }
    void RequestToFinish(void)
    {
        m_Finishing = true;
        m_IdleTrig.Post();
    }
    bool IsFinished(void) const { return m_Finished.load(); }
    void CancelCurrentTask(void)
    {
        CFastMutexGuard guard(m_FastMutex);
        if (m_CurrentTask) {
            m_CurrentTask->x_RequestToCancel();
        }
    }

protected:
    void* Main(void) override;

private:
    static const int kWakeBase = 0x0FFFFFFF;

    void x_SetCurrentTask(const CRef<CThreadPool_Task>& task)
    {
        CFastMutexGuard guard(m_FastMutex);
        m_CurrentTask = task;
    }
    void x_CancelTask(CThreadPool_Task* task)
    {
        task->x_RequestToCancel();
        task->x_SetStatus(CThreadPool_Task::eCanceled);
    }

    CRef<CThreadPool_Impl> m_Pool;
    CSemaphore             m_IdleTrig;
    std::atomic<bool>      m_Finishing;
    std::atomic<bool>      m_Finished;
    CRef<CThreadPool_Task> m_CurrentTask;
    std::atomic<int>       m_WakeCounter;
    CFastMutex             m_FastMutex;
};


/////////////////////////////////////////////////////////////////////////////
// Tasks

CThreadPool_Task::CThreadPool_Task(unsigned int priority)
{
    x_Init(priority);
}

// Copies the priority alone. The copy is idle, belongs to no pool and has its own reference count,
// so it can be added even when the original has finished.
CThreadPool_Task::CThreadPool_Task(const CThreadPool_Task& other)
    : CObject()
{
    x_Init(other.m_Priority);
}

CThreadPool_Task& CThreadPool_Task::operator=(const CThreadPool_Task& other)
{
    // A task that has been added keeps its busy mark, so its priority cannot be changed while the
    // queue is sorted by it.
    if (m_IsBusy.load()) {
        VORN_THROW(CThreadPoolException, eTaskBusy,
                   "Cannot change task when it is already added to ThreadPool");
    }
    m_Priority = other.m_Priority;
    return *this;
}

CThreadPool_Task::~CThreadPool_Task(void) {}

void CThreadPool_Task::x_Init(unsigned int priority)
{
    m_IsBusy = 0;
    m_Pool = 0;
    m_Priority = priority;
    m_Status = eIdle;
    m_CancelRequested = false;
}

void CThreadPool_Task::x_SetStatus(EStatus status)
{
    EStatus old = GetStatus();
    // Canceled is final: a worker that later tries to store executing or completed has no effect.
    // The hook gets the old status and runs after the new one is stored, and is not called when
    // nothing changes.
    if (old != status  &&  old != eCanceled) {
        m_Status = status;
        OnStatusChange(old);
    }
    // A finished task forgets its pool, so GetPool returns null and later cancel requests do
    // nothing. The busy mark stays set.
    if (IsFinished()) {
        m_Pool = 0;
    }
}

void CThreadPool_Task::x_SetOwner(CThreadPool_Impl* pool)
{
    // fetch_add returns the previous value, so among several threads adding the same task just one
    // sees 0. The others undo their step and throw.
    if (m_IsBusy.fetch_add(1) != 0) {
        --m_IsBusy;
        VORN_THROW(CThreadPoolException, eTaskBusy,
                   "Cannot add task in ThreadPool several times");
    }
    m_Pool = pool;
}

// Undoes x_SetOwner after a failed push, which makes the task available for another attempt.
void CThreadPool_Task::x_ResetOwner(void)
{
    m_Pool = 0;
    --m_IsBusy;
}

void CThreadPool_Task::x_RequestToCancel(void)
{
    // The flag is set before the hook runs, so the hook already sees the request. A task that has
    // not started becomes canceled at once; a running one is only flagged, and it is up to its
    // Execute to check IsCancelRequested.
    m_CancelRequested = true;
    OnCancelRequested();
    EStatus s = GetStatus();
    if (s == eIdle  ||  s == eQueued) {
        x_SetStatus(eCanceled);
    }
}

CThreadPool* CThreadPool_Task::GetPool(void) const
{
    // The pointer is loaded once, because another thread may finish the task and clear it between
    // a test and a second read.
    CThreadPool_Impl* pool = m_Pool.load();
    return pool ? pool->GetPoolInterface() : 0;
}

void CThreadPool_Task::RequestToCancel(void)
{
    if (IsFinished()) {
        return;
    }
    CThreadPool_Impl* pool = m_Pool.load();
    // A task in a pool is canceled through the pool, which also has to remove it from the queue
    // and correct the task count.
    if (pool) {
        pool->CancelTask(this);
    } else {
        x_RequestToCancel();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Controllers

CThreadPool_Controller::CThreadPool_Controller(unsigned int max_threads,
                                               unsigned int min_threads)
    : m_Pool(0), m_MinThreads(min_threads), m_MaxThreads(max_threads),
      m_InHandleEvent(false)
{
    // A maximum of 0 is refused even with a minimum of 0, since such a pool could never run a
    // regular task.
    if (max_threads < min_threads  ||  max_threads == 0) {
        VORN_THROW(CThreadPoolException, eInvalid,
                   "Invalid numbers of min and max number of threads: min="
                   + std::to_string(min_threads) + ", max=" + std::to_string(max_threads));
    }
}

CThreadPool_Controller::~CThreadPool_Controller(void) {}

void CThreadPool_Controller::x_AttachToPool(CThreadPool_Impl* pool)
{
    CThreadPool_Impl* none = 0;
    // The exchange succeeds only if no pool is set, so two pools that race for one controller
    // cannot both get it.
    if (!m_Pool.compare_exchange_strong(none, pool)) {
        VORN_THROW(CThreadPoolException, eControllerBusy,
                   "Cannot attach Controller to several ThreadPools.");
    }
}

CThreadPool* CThreadPool_Controller::GetPool(void) const
{
    CThreadPool_Impl* pool = m_Pool.load();
    return pool ? pool->GetPoolInterface() : 0;
}

CMutex& CThreadPool_Controller::GetMainPoolMutex(CThreadPool* pool)
{
    if (!pool  ||  !pool->m_Impl) {
        VORN_THROW(CThreadPoolException, eInactive,
                   "Cannot do active work when not attached to some ThreadPool");
    }
    return pool->m_Impl->m_MainPoolMutex;
}

void CThreadPool_Controller::x_SetLimit(unsigned int& limit, unsigned int value)
{
    CThreadPool_Impl* pool = m_Pool.load();
    if (pool) {
        // For an attached controller the new limit is stored under the pool mutex and applied at
        // once, by launching or finishing threads.
        CThreadPool_Guard guard(*pool);
        limit = value;
        EnsureLimits();
    } else {
        limit = value;
    }
}

void CThreadPool_Controller::SetMinThreads(unsigned int min_threads)
{
    x_SetLimit(m_MinThreads, min_threads);
}

void CThreadPool_Controller::SetMaxThreads(unsigned int max_threads)
{
    x_SetLimit(m_MaxThreads, max_threads);
}

void CThreadPool_Controller::EnsureLimits(void)
{
    CThreadPool_Impl* pool = m_Pool.load();
    if (!pool) {
        return;
    }
    // The count still includes threads that were asked to finish but have not stopped. With 10
    // threads and a maximum of 8, two are asked to finish; with 1 thread and a minimum of 2, one
    // is launched.
    unsigned int count = unsigned(pool->m_ThreadsCount.load());
    if (count > m_MaxThreads) {
        pool->FinishThreads(count - m_MaxThreads);
    } else if (count < m_MinThreads) {
        pool->LaunchThreads(m_MinThreads - count);
    }
}

void CThreadPool_Controller::SetThreadsCount(unsigned int count)
{
    CThreadPool_Impl* pool = m_Pool.load();
    if (!pool) {
        return;
    }
    // The request is forced into the limits: with a range of 2 to 4, asking for 7 gives 4 and
    // asking for 0 gives 2.
    count = std::max(std::min(count, m_MaxThreads), m_MinThreads);
    unsigned int now = unsigned(pool->m_ThreadsCount.load());
    if (count > now) {
        pool->LaunchThreads(count - now);
    } else if (count < now) {
        pool->FinishThreads(now - count);
    }
}

void CThreadPool_Controller::HandleEvent(EEvent event)
{
    CThreadPool_Impl* pool = m_Pool.load();
    if (!pool) {
        return;
    }
    CThreadPool_Guard guard(*pool);
    // The mutex does not stop the same thread from entering again, so m_InHandleEvent blocks
    // nested events. Events are also dropped while the pool is aborted or suspended.
    if (m_InHandleEvent  ||  pool->m_Aborted.load()  ||  pool->m_Suspended.load()) {
        return;
    }
    m_InHandleEvent = true;
    try {
        OnEvent(event);
    } catch (...) {
        // Without this reset, one exception from OnEvent would make the controller ignore all
        // later events.
        m_InHandleEvent = false;
        throw;
    }
    m_InHandleEvent = false;
}

CTimeSpan CThreadPool_Controller::GetSafeSleepTime(void) const
{
    // One second between controller calls while attached; zero means do not wait.
    return CTimeSpan(m_Pool.load() ? 1.0 : 0.0);
}


CThreadPool_Controller_PID::CThreadPool_Controller_PID(unsigned int max_threads,
                                                       unsigned int min_threads)
    : CThreadPool_Controller(max_threads, min_threads),
      m_Timer(true), m_IntegrErr(0), m_Threshold(3.0),
      m_IntegrCoeff(0.2), m_DerivCoeff(0.5), m_DerivTime(0.3)
{
    // A first point of zero error at time zero. The history must never be empty, since OnEvent
    // reads its last and first entries without a check.
    m_ErrHistory.push_back(SThreadPool_PID_ErrInfo{0, 0});
}

void CThreadPool_Controller_PID::OnEvent(EEvent event)
{
    if (event == eSuspend) {
        return;
    }
    CThreadPool_Impl* pool = x_GetPoolImpl();
    if (!pool) {
        return;
    }
    unsigned int threads = unsigned(pool->m_ThreadsCount.load());
    unsigned int queued = unsigned(pool->m_Queue.GetSize());
    unsigned int running = unsigned(std::max(0, pool->m_ExecutingTasks.load()));
    // Prevents a division by zero below. The minimum is launched first; if that is 0 too, an empty
    // queue needs no thread, and a waiting task gets one.
    if (threads == 0) {
        EnsureLimits();
        threads = GetMinThreads();
        if (threads == 0) {
            if (queued == 0) {
                return;
            }
            SetThreadsCount(1);
            threads = 1;
        }
    }
    double now = m_Timer.Elapsed();
    // Relative load: 4 threads with 4 running and 8 queued tasks give (8 + 4 - 4) / 4 = 2, while 4
    // threads with nothing to do give -1.
    double err = (double(queued) + double(running) - double(threads)) / double(threads);
    if (event == eResume) {
        // Old points would make the time spent suspended count as load. The new one lies one
        // derivative window back and holds the current error, so the derivative starts at zero.
        m_ErrHistory.clear();
        m_ErrHistory.push_back(SThreadPool_PID_ErrInfo{now - m_DerivTime, err});
    }
    SThreadPool_PID_ErrInfo last = m_ErrHistory.back();
    // An idle pool at its minimum cannot shrink further. Counting this as zero keeps the integral
    // from sinking, which would delay growth when tasks arrive.
    if (err < 0  &&  threads == GetMinThreads()  &&  m_IntegrErr <= 0) {
        err = 0;
    }
    // Adds the mean of the last two errors times the time between them. Errors of 2 and 2 that are
    // 0.1 s apart add 2 * 0.1 / 0.2 = 1.
    double integr = m_IntegrErr
        + (err + last.err) * 0.5 * (now - last.call_time) / m_IntegrCoeff;
    // Drops points until the front one is the newest that is at least m_DerivTime old, if there is
    // one. The last point is kept in any case.
    while (m_ErrHistory.size() > 1  &&  now - m_ErrHistory[1].call_time >= m_DerivTime) {
        m_ErrHistory.pop_front();
    }
    // Points are stored at least 0.03 s apart. A call in between uses its integral for this
    // decision but does not save it, and the time is counted again from the last stored point.
    if (now - last.call_time >= m_DerivTime / 10) {
        m_ErrHistory.push_back(SThreadPool_PID_ErrInfo{now, err});
        // At a thread limit the integral is held at the threshold of 3. Otherwise a long overload
        // would build up a value that takes as long to work off after the load has gone.
        if (threads == GetMaxThreads()  &&  integr > m_Threshold) {
            m_IntegrErr = m_Threshold;
        } else if (threads == GetMinThreads()  &&  integr < -m_Threshold) {
            m_IntegrErr = -m_Threshold;
        } else {
            m_IntegrErr = integr;
        }
    }
    double deriv = (err - m_ErrHistory.front().err) / m_DerivTime * m_DerivCoeff;
    // The sum is measured in thresholds: an error of 2, an integral of 3 and a derivative of 1
    // give 6 / 3 = 2, so two threads are added. Fractions are cut off, and a result between -1 and
    // 1 changes nothing apart from enforcing the limits.
    double final_result = (err + integr + deriv) / m_Threshold;
    if (final_result >= 1  ||  final_result <= -1) {
        // Subtracting more threads than there are would wrap around in unsigned arithmetic, so the
        // count goes straight to the minimum.
        if (final_result < 0  &&  -final_result > threads) {
            SetThreadsCount(GetMinThreads());
        } else {
            SetThreadsCount(unsigned(int(threads) + int(final_result)));
        }
    } else {
        EnsureLimits();
    }
}

CTimeSpan CThreadPool_Controller_PID::GetSafeSleepTime(void) const
{
    CThreadPool_Impl* pool = x_GetPoolImpl();
    if (!pool) {
        return CTimeSpan(0.0);
    }
    double last_err, integr;
    {
        CThreadPool_Guard guard(*pool);
        if (m_ErrHistory.empty()) {
            return CThreadPool_Controller::GetSafeSleepTime();
        }
        last_err = m_ErrHistory.back().err;
        integr = m_IntegrErr;
    }
    unsigned int threads = unsigned(pool->m_ThreadsCount.load());
    // With no error, or with the count already at the limit it is pushing against, waiting longer
    // changes nothing, so the default interval is used.
    if (last_err == 0  ||  (last_err > 0  &&  threads == GetMaxThreads())
        ||  (last_err < 0  &&  threads == GetMinThreads())) {
        return CThreadPool_Controller::GetSafeSleepTime();
    }
    // Time until error plus integral reaches the threshold if the error stays as it is. With an
    // error of 1 and an integral of 0.5 this is (3 - 1 - 0.5) * 0.2 / 1 = 0.3 s. A negative value
    // means it is already past the threshold, so there is no wait.
    double sleep = last_err > 0
        ? (m_Threshold - last_err - integr) * m_IntegrCoeff / last_err
        : (-m_Threshold - last_err - integr) * m_IntegrCoeff / last_err;
    return CTimeSpan(sleep < 0 ? 0.0 : sleep);
}


/////////////////////////////////////////////////////////////////////////////
// Worker threads

// Runs the task; a result that is not final is reported and taken as
// completed.
static CThreadPool_Task::EStatus s_Execute(CThreadPool_Task& task)
{
    CThreadPool_Task::EStatus result = task.Execute();
    if (result != CThreadPool_Task::eCompleted  &&  result != CThreadPool_Task::eFailed
        &&  result != CThreadPool_Task::eCanceled) {
        ERR_POST_XX(kErrCodeThreadPool, 9, Critical
                    << "Wrong status returned from CThreadPool_Task::Execute(): "
                    << int(result));
        result = CThreadPool_Task::eCompleted;
    }
    return result;
}

CThreadPool_Thread::CThreadPool_Thread(CThreadPool* pool)
    : m_Impl(new CThreadPool_ThreadImpl(this, pool->m_Impl))
{
}

CThreadPool_Thread::~CThreadPool_Thread(void) {}

CThreadPool* CThreadPool_Thread::GetPool(void) const
{
    // Null if the public pool was destroyed while this thread was still running.
    return m_Impl->GetPool()->GetPoolInterface();
}

CRef<CThreadPool_Task> CThreadPool_Thread::GetCurrentTask(void) const
{
    return m_Impl->GetCurrentTask();
}

void* CThreadPool_Thread::Main(void)
{
    m_Impl->Main();
    return 0;
}

void CThreadPool_Thread::OnExit(void)
{
    m_Impl->OnExit();
}

void CThreadPool_ThreadImpl::x_TaskFinished(void)
{
    // The task is withdrawn first, so a cancel request for running tasks no longer reaches one
    // that has ended.
    x_SetCurrentTask(CRef<CThreadPool_Task>());
    m_Pool->TaskFinished();
}

void CThreadPool_ThreadImpl::Main(void)
{
    m_Interface->Initialize();
    for (;;) {
        // Checked before each pop, so a finishing thread completes its current task and takes no
        // further one, even when the queue is not empty.
        if (m_Finishing.load()) {
            return;
        }
        // Clears a mark left from an earlier cancel. It must happen before the pop, because a mark
        // set after this point is meant for the task about to be taken.
        m_CancelRequested = false;
        CRef<CThreadPool_Task> task;
        if (!m_Pool->m_Suspended.load()) {
            // The guard makes the test and the pop one step, so another worker cannot take the
            // last task in between.
            CThreadPool_Impl::TQueue::TAccessGuard q(m_Pool->m_Queue);
            if (!q.IsEmpty()) {
                task = q.Pop();
            }
        }
        // The task is published before the mark is read. A cancel that came earlier is then found
        // in the mark, and a later one reaches the task itself.
        x_SetCurrentTask(task);
        if (task  &&  (task->IsCancelRequested()  ||  m_CancelRequested.load())) {
            if (!task->IsCancelRequested()) {
                task->x_RequestToCancel();
            }
            task->x_SetStatus(CThreadPool_Task::eCanceled);
            x_SetCurrentTask(CRef<CThreadPool_Task>());
            --m_Pool->m_TotalTasks;   // taken from the queue, never run
            m_Pool->WakeServiceThread();
            continue;
        }
        if (task) {
            // A worker moves to the busy set with its first task and stays there between tasks, so
            // a run of tasks does not take the pool mutex for each switch.
            if (m_IsIdle  &&  m_Pool->SetThreadIdle(this, false)) {
                m_IsIdle = false;
            }
            m_Pool->TaskStarting();
            task->x_SetStatus(CThreadPool_Task::eExecuting);
            try {
                CThreadPool_Task::EStatus result = s_Execute(*task);
                if (task->GetStatus() == CThreadPool_Task::eExecuting) {
                    task->x_SetStatus(result);
                }
            } catch (std::exception& e) {
                ERR_POST_XX(kErrCodeThreadPool, 7,
                            Error << "Exception from task in ThreadPool: " << e);
                if (task->GetStatus() == CThreadPool_Task::eExecuting) {
                    task->x_SetStatus(CThreadPool_Task::eFailed);
                }
            } catch (...) {
                ERR_POST_XX(kErrCodeThreadPool, 7,
                            Error << "Non-standard exception from task in ThreadPool");
                if (task->GetStatus() == CThreadPool_Task::eExecuting) {
                    task->x_SetStatus(CThreadPool_Task::eFailed);
                }
                // Other exceptions leave the loop and end this thread. The counters must be
                // lowered first, or the pool would go on counting the task as running.
                x_TaskFinished();
                throw;
            }
            x_TaskFinished();
            continue;
        }
        if (!m_IsIdle) {
            // Refused when a task arrived after the queue was found empty; the loop then goes back
            // to fetch it.
            if (!m_Pool->SetThreadIdle(this, true)) {
                continue;
            }
            m_IsIdle = true;
        }
        // The semaphore remembers posts, so a wake-up sent just before this wait is not lost. A
        // surplus post costs one extra turn of the loop.
        m_IdleTrig.Wait();
    }
}

void CThreadPool_ThreadImpl::OnExit(void)
{
    // Exceptions from Finalize are held back so that ThreadStopped is reached. Without that call
    // the thread would stay registered, and Abort would wait for it in vain.
    try {
        m_Interface->Finalize();
    } catch (std::exception& e) {
        ERR_POST_XX(kErrCodeThreadPool, 8, Error << "[" << "Finalize"
                    << "] Exception: " << e.what());
    } catch (...) {
        ERR_POST_XX(kErrCodeThreadPool, 8, Error << "[" << "Finalize"
                    << "] Unknown exception");
    }
    m_Pool->ThreadStopped(this);
}


/////////////////////////////////////////////////////////////////////////////
// Service thread

void* CThreadPool_ServiceThread::Main(void)
{
    CThreadPool_Impl* pool = m_Pool.GetPointer();
    while (!m_Finishing.load()) {
        CThreadPool_Impl::SExclusiveTaskInfo info{0, CRef<CThreadPool_Task>()};
        {
            CThreadPool_Impl::TExclusiveQueue::TAccessGuard q(pool->m_ExclusiveQueue);
            if (!q.IsEmpty()) {
                // An exclusive task that wants the queued tasks done first stays at the front
                // until the total is 0. Exclusive tasks behind it wait too, so their order is
                // kept.
                if (!((q.Front().flags & CThreadPool::fExecuteQueuedTasks)
                      &&  pool->m_TotalTasks.load() > 0)) {
                    info = q.Pop();
                    if (pool->m_FlushRequested.exchange(false)) {
                        info.flags |= CThreadPool::fFlushThreads;
                    }
                }
            }
        }
        x_SetCurrentTask(info.task);
        if (!info.task) {
            // an idle pass consumes the pending wake-up
            if (--m_WakeCounter < kWakeBase) {
                ++m_WakeCounter;
            }
            if (pool->m_Controller  &&  !pool->m_Aborted.load()  &&  !pool->m_Suspended.load()) {
                pool->m_Controller->HandleEvent(CThreadPool_Controller::eOther);
            }
            double sleep = 0;
            if (pool->m_Controller  &&  !pool->m_Aborted.load()) {
                sleep = pool->m_Controller->GetSafeSleepTime().GetAsDouble();
            }
            // A zero time polls the semaphore and goes round again at once. A positive one is
            // split for TryWait: 2.5 s becomes 2 seconds and 500000000 nanoseconds.
            if (sleep <= 0) {
                m_IdleTrig.TryWait(0, 0);
            } else {
                unsigned sec = unsigned(sleep);
                m_IdleTrig.TryWait(sec, unsigned((sleep - sec) * 1e9));
            }
            continue;
        }
        CThreadPool_Task* task = info.task.GetPointer();
        {
            CThreadPool_Guard guard(*pool);
            // Abort may have run after this task was popped. It was then no longer in the
            // exclusive queue for Abort to cancel, so it is canceled here.
            if (m_Finishing.load()) {
                x_CancelTask(task);
                break;
            }
            // The wait for queued tasks was settled before the pop, so this flag is not carried
            // into the suspension.
            unsigned int flags = info.flags & ~unsigned(CThreadPool::fExecuteQueuedTasks);
            pool->m_SuspendFlags = flags;
            pool->m_Suspended = true;
            if (flags & CThreadPool::fCancelQueued) {
                pool->x_CancelQueuedTasks();
            }
            if (flags & CThreadPool::fCancelExecuting) {
                pool->x_CancelExecutingTasks();
            }
            if (flags & CThreadPool::fFlushThreads) {
                // Idle threads are asked to finish now; busy ones are asked by SetThreadIdle when
                // they become idle.
                pool->FinishThreads(unsigned(pool->m_IdleThreads.size()));
            }
            if (pool->m_Controller  &&  !pool->m_Aborted.load()) {
                pool->m_Controller->HandleEvent(CThreadPool_Controller::eSuspend);
            }
            // The mutex is released during the wait, because workers need it to report that they
            // are idle or have stopped. A wake-up may have another cause, so the condition is
            // tested again after each one.
            while (!pool->m_Aborted.load()  &&  !pool->x_ExclusiveWaitHolds()) {
                guard.Release();
                m_IdleTrig.Wait();
                guard.Guard();
            }
            if (m_Finishing.load()) {
                x_CancelTask(task);
                break;
            }
        }
        // Runs without the pool mutex, so the task can take its time and other threads can still
        // use the pool.
        task->x_SetStatus(CThreadPool_Task::eExecuting);
        try {
            task->x_SetStatus(s_Execute(*task));
        } catch (CException& e) {
            CExceptionReporter::ReportDefaultEx(kErrCodeThreadPool, 11, DIAG_COMPILE_INFO,
                                                "Exception from exclusive task in ThreadPool", e);
        } catch (std::exception& e) {
            ERR_POST_XX(kErrCodeThreadPool, 11, Error
                        << "[Exception from exclusive task in ThreadPool] Exception: "
                        << e.what());
        } catch (...) {
            ERR_POST_XX(kErrCodeThreadPool, 11, Error
                        << "[Exception from exclusive task in ThreadPool] Unknown exception");
        }
        x_SetCurrentTask(CRef<CThreadPool_Task>());
        {
            CThreadPool_Guard guard(*pool);
            // Cleared before the event is sent, since HandleEvent drops events while the pool is
            // suspended.
            pool->m_Suspended = false;
            if (pool->m_Controller  &&  !pool->m_Aborted.load()) {
                pool->m_Controller->HandleEvent(CThreadPool_Controller::eResume);
            }
            // Tasks added during the suspension woke no worker, so the idle ones are woken here to
            // look at the queue.
            pool->x_ResumeIdleThreads();
        }
    }
    CThreadPool_Guard guard(*pool);
    // Set before the check below, because x_NoThreadsRemain asks whether this thread has finished.
    // If it is the last one, it has to wake Abort itself.
    m_Finished = true;
    if (pool->m_Aborted.load()  &&  pool->x_NoThreadsRemain()) {
        pool->m_AbortWait.Post();
    } else if (pool->m_Suspended.load()  &&  pool->x_ExclusiveWaitHolds()) {
        m_IdleTrig.Post();
    }
    return 0;
}


/////////////////////////////////////////////////////////////////////////////
// Pool implementation

CThreadPool_Impl::CThreadPool_Impl(CThreadPool* pool, unsigned int queue_size,
                                   CThreadPool_Controller* controller,
                                   CThread::TRunMode mode)
    : m_Interface(pool), m_DestroyTimeout(10.0),
      m_Queue(queue_size ? queue_size : 10), m_RoomWait(0, kMaxSemCount),
      m_ThreadsMode((mode | CThread::fRunDetach) & ~0x100),
      m_ThreadsCount(0), m_ExecutingTasks(0), m_TotalTasks(0),
      m_IsQueueAllowed(queue_size != 0), m_Aborted(false),
      m_AbortWait(0, kMaxSemCount), m_Suspended(false), m_SuspendFlags(0),
      m_FlushRequested(false)
{
    // Taken before the controller is attached and before other threads exist, so later references
    // cannot drop the count to zero early.
    m_SelfRef.Reset(this);
    CRef<CThreadPool_Controller> ctrl(controller);
    ctrl->x_AttachToPool(this);
    m_Controller = ctrl;
}

CThreadPool_Impl::~CThreadPool_Impl(void) {}

void CThreadPool_Impl::DestroyReferences(void)
{
    // Cleared first, so threads that are still running get null instead of a pointer to a
    // destroyed pool.
    m_Interface = 0;
    CRef<CThreadPool_ServiceThread> service;
    CRef<CThreadPool_Impl> self;
    {
        CThreadPool_Guard guard(*this);
        service.Swap(m_ServiceThread);
        self.Swap(m_SelfRef);
    }
    // the references go here, outside the mutex that this object owns
}

bool CThreadPool_Impl::x_NoThreadsRemain(void) const
{
    // The caller must hold the main mutex, as both sets and the service thread pointer are read.
    return m_IdleThreads.empty()  &&  m_WorkingThreads.empty()
        &&  (!m_ServiceThread  ||  m_ServiceThread->IsFinished());
}

bool CThreadPool_Impl::x_ExclusiveWaitHolds(void) const
{
    // A flush requires that no worker is left at all; without it, it is enough that none is busy.
    if (m_SuspendFlags.load() & CThreadPool::fFlushThreads) {
        return m_ThreadsCount.load() == 0;
    }
    return m_WorkingThreads.empty();
}

// Step 4 of going idle and of a thread's exit: abort and exclusive waits.
void CThreadPool_Impl::x_CheckExclusiveWait(void)
{
    if (m_Aborted.load()) {
        if (x_NoThreadsRemain()) {
            m_AbortWait.Post();
        }
    } else if (m_Suspended.load()  &&  x_ExclusiveWaitHolds()  &&  m_ServiceThread) {
        m_ServiceThread->PostTrigger();
    }
}

void CThreadPool_Impl::WakeServiceThread(void)
{
    CRef<CThreadPool_ServiceThread> service;
    {
        CThreadPool_Guard guard(*this);
        // The reference is copied under the mutex because DestroyReferences may clear the field at
        // the same time. The wake-up itself needs no lock.
        service = m_ServiceThread;
    }
    if (service) {
        service->WakeUp();
    }
}

void CThreadPool_Impl::TaskFinished(void)
{
    // Both counts are lowered before the posts, so an AddTask call woken by them finds the room it
    // is waiting for.
    --m_ExecutingTasks;
    --m_TotalTasks;
    if (!m_IsQueueAllowed) {
        m_RoomWait.Post();
    }
    WakeServiceThread();
}

static bool s_WaitForPredicate(std::function<bool(void)> pred,
                               CThreadPool_Guard& guard, CSemaphore& sem,
                               const CTimeSpan* timeout, const CStopWatch& timer)
{
    // Must be called with the guard held. It returns true with the guard still held and false with
    // it released. A post that belongs to the state already seen is consumed here.
    if (pred()) {
        sem.TryWait(0, 0);
        return true;
    }
    for (;;) {
        guard.Release();
        if (timeout) {
            // The remaining time is taken from the caller's timer, so repeated wake-ups do not
            // extend the limit. With 5 s allowed and 2 s gone, 3 s are left.
            double left = timeout->GetAsDouble() - timer.Elapsed();
            if (left < 0) return false;
            unsigned sec = unsigned(left);
            if (!sem.TryWait(sec, unsigned((left - sec) * 1e9))) return false;
        } else {
            sem.Wait();
        }
        guard.Guard();
        if (pred()) return true;
    }
}

void CThreadPool_Impl::AddTask(CThreadPool_Task* task, const CTimeSpan* timeout)
{
    // Holds the task during the call. One created just for this call is freed if it is refused and
    // nobody else refers to it.
    CRef<CThreadPool_Task> ref(task);
    auto prohibited = [this]() {
        return m_Aborted.load()
            ||  (m_Suspended.load()  &&  (m_SuspendFlags.load() & CThreadPool::fDoNotAllowNewTasks));
    };
    if (prohibited()) {
        VORN_THROW(CThreadPoolException, eProhibited, "Adding of new tasks is prohibited");
    }
    CStopWatch timer(true);
    // Not locked yet when there is a queue: the push may block on a full queue, and workers need
    // this mutex to go on and make room.
    CThreadPool_Guard guard(*this, false);
    CTimeSpan rest;
    const CTimeSpan* push_timeout = timeout;
    if (!m_IsQueueAllowed) {
        guard.Guard();
        // Without a queue, a task is let in while the total is below the maximum number of
        // threads. The wait also ends when adding becomes prohibited, which is told apart below.
        bool ok = s_WaitForPredicate([this, &prohibited]() {
                return prohibited()  ||  (!m_Suspended.load()
                    &&  unsigned(std::max(0, m_TotalTasks.load())) < m_Controller->GetMaxThreads());
            }, guard, m_RoomWait, timeout, timer);
        if (!ok) {
            VORN_THROW(CSyncQueueException, eNoRoom, "Cannot add task - all threads are busy");
        }
        if (prohibited()) {
            VORN_THROW(CThreadPoolException, eProhibited, "Adding of new tasks is prohibited");
        }
        if (timeout) {
            // The push gets what the admission wait has left over, so both together stay within
            // the caller's timeout.
            rest = CTimeSpan(std::max(0.0, timeout->GetAsDouble() - timer.Elapsed()));
            push_timeout = &rest;
        }
    }
    task->x_SetOwner(this);
    task->x_SetStatus(CThreadPool_Task::eQueued);
    // counted before it is visible in the queue, so that every removal
    // from the queue can lower the count
    ++m_TotalTasks;
    try {
        m_Queue.Push(ref, push_timeout);
    } catch (...) {
        // Rolls back all three steps, so the caller can add the same task again after a full queue
        // or a timeout.
        --m_TotalTasks;
        task->x_SetStatus(CThreadPool_Task::eIdle);
        task->x_ResetOwner();
        throw;
    }
    if (m_IsQueueAllowed) {
        guard.Guard();
    }
    // An abort or a canceling exclusive task may have emptied the queue between the first check
    // and the push. This task would then be left behind, so the queue is canceled once more.
    if (m_Aborted.load()
        ||  (m_Suspended.load()  &&  (m_SuspendFlags.load() & CThreadPool::fDoNotAllowNewTasks)
             &&  (m_SuspendFlags.load() & CThreadPool::fCancelQueued))) {
        x_CancelQueuedTasks();
        return;
    }
    if (!m_IsQueueAllowed) {
        // Each admitted task needs its own thread here: 3 tasks and 2 threads launch one more.
        int missing = m_TotalTasks.load() - m_ThreadsCount.load();
        if (missing > 0) {
            LaunchThreads(unsigned(missing));
        }
    }
    if (!m_Suspended.load()) {
        // Wakes no more threads than there are queued tasks. Threads that are finishing are passed
        // over, as they would not take one.
        size_t n = m_Queue.GetSize();
        for (CThreadPool_ThreadImpl* t : m_IdleThreads) {
            if (n == 0) break;
            if (!t->IsFinishing()) {
                t->WakeUp();
                --n;
            }
        }
    }
    guard.Release();
    WakeServiceThread();
}

void CThreadPool_Impl::RequestExclusiveExecution(CThreadPool_Task* task,
                                                 CThreadPool::TExclusiveFlags flags)
{
    CRef<CThreadPool_Task> ref(task);
    if (m_Aborted.load()) {
        VORN_THROW(CThreadPoolException, eProhibited,
                   "Cannot add exclusive task when ThreadPool is aborted");
    }
    // Throws for a task that was added before, and does so before anything is queued.
    task->x_SetOwner(this);
    task->x_SetStatus(CThreadPool_Task::eQueued);
    m_ExclusiveQueue.Push(SExclusiveTaskInfo{flags, ref});
    CRef<CThreadPool_ServiceThread> service;
    {
        CThreadPool_Guard guard(*this);
        service = m_ServiceThread;
    }
    if (service) {
        service->PostTrigger();
    }
}

void CThreadPool_Impl::LaunchThreads(unsigned int count)
{
    if (count == 0) {
        return;
    }
    CThreadPool_Guard guard(*this);
    CThreadPool* iface = m_Interface.load();
    // Threads are created through the public pool object, so none can be launched once it has been
    // destroyed.
    if (!iface) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        CRef<CThreadPool_Thread> thread(iface->CreateThread());
        // The thread is registered and counted before it runs. If it stops at once, ThreadStopped
        // then finds an entry to remove and a count to lower.
        m_IdleThreads.insert(thread->m_Impl.get());
        ++m_ThreadsCount;
        thread->Run(m_ThreadsMode);
    }
    guard.Release();
    WakeServiceThread();
}

void CThreadPool_Impl::FinishThreads(unsigned int count)
{
    if (count == 0) {
        return;
    }
    CThreadPool_Guard guard(*this);
    // Idle threads go first because they can stop at once; busy ones end after their current task.
    // Threads already asked do not count against the request. Nothing is waited for here, and
    // m_ThreadsCount falls in ThreadStopped.
    for (auto it = m_IdleThreads.rbegin(); count  &&  it != m_IdleThreads.rend(); ++it) {
        if (!(*it)->IsFinishing()) {
            (*it)->RequestToFinish();
            --count;
        }
    }
    for (auto it = m_WorkingThreads.rbegin(); count  &&  it != m_WorkingThreads.rend(); ++it) {
        if (!(*it)->IsFinishing()) {
            (*it)->RequestToFinish();
            --count;
        }
    }
}

bool CThreadPool_Impl::SetThreadIdle(CThreadPool_ThreadImpl* thread, bool idle)
{
    CThreadPool_Guard guard(*this);
    // A task may have been pushed after the worker saw an empty queue, and AddTask wakes only
    // threads in the idle set. Refusing the change sends the worker back to the queue, so the task
    // is not left lying.
    if (idle  &&  !m_Suspended.load()  &&  !m_Queue.IsEmpty()) {
        thread->WakeUp();
        return false;
    }
    if (idle) {
        m_WorkingThreads.erase(thread);
        m_IdleThreads.insert(thread);
        // During a flush, a thread that has just ended its task is told to finish here, as it was
        // not idle when the flush began.
        if (m_Suspended.load()  &&  (m_SuspendFlags.load() & CThreadPool::fFlushThreads)) {
            thread->RequestToFinish();
        }
    } else {
        m_IdleThreads.erase(thread);
        m_WorkingThreads.insert(thread);
    }
    x_CheckExclusiveWait();
    return true;
}

void CThreadPool_Impl::ThreadStopped(CThreadPool_ThreadImpl* thread)
{
    {
        CThreadPool_Guard guard(*this);
        --m_ThreadsCount;
        m_IdleThreads.erase(thread);
        m_WorkingThreads.erase(thread);
        // Checked after the removal, because this may be the last thread that an abort or an
        // exclusive task is waiting for.
        x_CheckExclusiveWait();
    }
    WakeServiceThread();
}

void CThreadPool_Impl::x_CancelQueuedTasks(void)
{
    // The queue stays locked throughout, so no worker can pop a task that is being canceled. The
    // cancel hooks run under this lock too.
    TQueue::TAccessGuard q(m_Queue);
    int n = 0;
    for (TQueue::TIterator it = q.Begin(); it != q.End(); ++it) {
        (*it)->x_RequestToCancel();
        ++n;
    }
    q.Clear();
    // These tasks will not reach TaskFinished, so they are taken off the total here.
    m_TotalTasks -= n;
}

void CThreadPool_Impl::x_CancelExecutingTasks(void)
{
    CThreadPool_Guard guard(*this);
    for (CThreadPool_ThreadImpl* t : m_WorkingThreads) t->CancelCurrentTask();
    // A thread in the idle set may just have popped a task without having moved to the busy set
    // yet, so idle threads are asked as well.
    for (CThreadPool_ThreadImpl* t : m_IdleThreads) t->CancelCurrentTask();
}

void CThreadPool_Impl::x_ResumeIdleThreads(void)
{
    // Goes through the idle set, so the caller must hold the main mutex.
    for (CThreadPool_ThreadImpl* t : m_IdleThreads) t->WakeUp();
}

void CThreadPool_Impl::CancelTask(CThreadPool_Task* task)
{
    if (!task) {
        return;
    }
    CRef<CThreadPool_Task> ref(task);
    if (task->IsFinished()) {
        return;
    }
    if (task->GetStatus() == CThreadPool_Task::eIdle) {
        task->m_CancelRequested = true;
        task->OnCancelRequested();
        if (task->GetStatus() != CThreadPool_Task::eExecuting  &&  !task->IsFinished()) {
            task->x_SetStatus(CThreadPool_Task::eCanceled);
        }
        return;
    }
    CThreadPool_Impl* owner = task->m_Pool.load();
    // The task finished after the check above and has let go of its pool.
    if (!owner) {
        return;
    }
    if (owner != this) {
        VORN_THROW(CThreadPoolException, eInvalid,
                   "Cannot cancel task execution if it is inserted in another ThreadPool");
    }
    task->x_RequestToCancel();
    {
        // If a worker has already popped the task, it is not found here and that worker lowers the
        // total. In this way a task is taken off the count just once.
        TQueue::TAccessGuard q(m_Queue);
        for (TQueue::TIterator it = q.Begin(); it != q.End(); ++it) {
            if (it->GetPointer() == task) {
                q.Erase(it);
                --m_TotalTasks;
                break;
            }
        }
    }
    WakeServiceThread();
}

void CThreadPool_Impl::CancelTasks(unsigned int groups)
{
    if (groups & CThreadPool::fCancelQueuedTasks) {
        x_CancelQueuedTasks();
    }
    if (groups & CThreadPool::fCancelExecutingTasks) {
        x_CancelExecutingTasks();
    }
    WakeServiceThread();
}

void CThreadPool_Impl::FlushThreads(CThreadPool::EFlushType type)
{
    CThreadPool_Guard guard(*this);
    if (m_Aborted.load()) {
        VORN_THROW(CThreadPoolException, eProhibited,
                   "Cannot flush threads when ThreadPool aborted");
    }
    // While the pool is suspended, or when no waiting is wanted, the threads are simply asked to
    // finish after their current tasks.
    if (type == CThreadPool::eStartImmediately
        ||  (type == CThreadPool::eWaitToFinish  &&  m_Suspended.load())) {
        FinishThreads(unsigned(m_ThreadsCount.load()));
    } else if (type == CThreadPool::eWaitToFinish) {
        if (!m_ExclusiveQueue.IsEmpty()) {
            // An exclusive task is already waiting and can do the flush on its way. Otherwise an
            // empty exclusive task is queued for this one purpose.
            m_FlushRequested = true;
        } else {
            guard.Release();
            RequestExclusiveExecution(new CThreadPool_EmptyTask, CThreadPool::fFlushThreads);
        }
    }
}

void CThreadPool_Impl::Abort(const CTimeSpan* timeout)
{
    CStopWatch timer(true);
    CThreadPool_Guard guard(*this);
    // Set first, so that new tasks are refused before the queues are emptied.
    m_Aborted = true;
    if (size_t n = m_Queue.GetSize()) {
        ERR_POST_XX(kErrCodeThreadPool, 14, Warning
                    << "CThreadPool is being aborted or destroyed while still having "
                    << n << " regular tasks waiting to be executed; they are now canceled");
    }
    x_CancelQueuedTasks();
    x_CancelExecutingTasks();
    {
        TExclusiveQueue::TAccessGuard q(m_ExclusiveQueue);
        if (size_t n = q.GetSize()) {
            ERR_POST_XX(kErrCodeThreadPool, 15, Warning
                        << "CThreadPool is being aborted or destroyed while still having "
                        << n << " exclusive tasks waiting to be executed; they are now canceled");
        }
        for (auto it = q.Begin(); it != q.End(); ++it) {
            it->task->x_RequestToCancel();
        }
        q.Clear();
    }
    if (m_ServiceThread) {
        // The finish request precedes the cancel, so the service thread ends after its current
        // task instead of taking up another pass.
        m_ServiceThread->RequestToFinish();
        m_ServiceThread->CancelCurrentTask();
    }
    FinishThreads(unsigned(m_ThreadsCount.load()));
    if (m_Controller) {
        m_Controller->x_DetachFromPool();
    }
    // no-queue admission waits give up on an aborted pool
    m_RoomWait.Post();
    // Without a timeout this waits until the last thread has gone. Calling Abort again is allowed;
    // it waits for whatever is still running.
    bool done = s_WaitForPredicate([this]() { return x_NoThreadsRemain(); },
                                   guard, m_AbortWait, timeout, timer);
    if (!done  &&  timeout) {
        ERR_POST_XX(kErrCodeThreadPool, 16, Warning
                    << "CThreadPool::Abort() was unable to terminate all of its threads "
                       "within the specified timeout: " << timeout->AsSmartString());
    }
    // One post wakes one waiter, so the signal is passed on for another thread that may be waiting
    // in Abort.
    m_AbortWait.Post();
}


/////////////////////////////////////////////////////////////////////////////
// The public pool

CThreadPool::CThreadPool(unsigned int queue_size, unsigned int max_threads,
                         unsigned int min_threads, CThread::TRunMode threads_mode)
    : CThreadPool(queue_size, new CThreadPool_Controller_PID(max_threads, min_threads),
                  threads_mode)
{
}

CThreadPool::CThreadPool(unsigned int queue_size, CThreadPool_Controller* controller,
                         CThread::TRunMode threads_mode)
    : m_Impl(0)
{
    CRef<CThreadPool_Controller> keep(controller);
    m_Impl = new CThreadPool_Impl(this, queue_size, controller, threads_mode);
    CRef<CThreadPool_ServiceThread> service(new CThreadPool_ServiceThread(m_Impl));
    {
        CThreadPool_Guard guard(*m_Impl);
        // Stored before the thread runs, so workers launched from its first pass can already find
        // it to wake it.
        m_Impl->m_ServiceThread = service;
    }
    // joinable, so that a pool that ends cleanly leaves no thread behind
    service->Run(CThread::fRunDefault);
}

CThreadPool::~CThreadPool(void)
{
    // Ten seconds unless SetDestroyTimeout was called. Threads still running after that go on by
    // themselves with the shared state.
    CTimeSpan timeout = m_Impl->m_DestroyTimeout;
    m_Impl->Abort(&timeout);
    CRef<CThreadPool_ServiceThread> service;
    {
        CThreadPool_Guard guard(*m_Impl);
        service = m_Impl->m_ServiceThread;
    }
    if (service) {
        // a finished service thread is only returning: wait for it; one
        // still busy with an exclusive task goes on alone
        if (service->IsFinished()) {
            service->Join();
        } else {
            service->Detach();
        }
    }
    // Must come last: unless a thread still holds a reference, this frees the object behind
    // m_Impl.
    m_Impl->DestroyReferences();
}

CThreadPool_Thread* CThreadPool::CreateThread(void)
{
    return new CThreadPool_Thread(this);
}

void CThreadPool::AddTask(CThreadPool_Task* task, const CTimeSpan* timeout)
{
    m_Impl->AddTask(task, timeout);
}

void CThreadPool::RequestExclusiveExecution(CThreadPool_Task* task, TExclusiveFlags flags)
{
    m_Impl->RequestExclusiveExecution(task, flags);
}

void CThreadPool::CancelTask(CThreadPool_Task* task)
{
    m_Impl->CancelTask(task);
}

void CThreadPool::CancelTasks(unsigned int tasks_group)
{
    m_Impl->CancelTasks(tasks_group);
}

void CThreadPool::FlushThreads(EFlushType flush_type)
{
    m_Impl->FlushThreads(flush_type);
}

void CThreadPool::Abort(const CTimeSpan* timeout)
{
    m_Impl->Abort(timeout);
}

void CThreadPool::SetDestroyTimeout(const CTimeSpan& timeout)
{
    CThreadPool_Guard guard(*m_Impl);
    m_Impl->m_DestroyTimeout = timeout;
}

const CTimeSpan& CThreadPool::GetDestroyTimeout(void) const
{
    // The reference points into the pool's state and must not be used after the pool is destroyed.
    return m_Impl->m_DestroyTimeout;
}

unsigned int CThreadPool::GetThreadsCount(void) const
{
    return unsigned(std::max(0, m_Impl->m_ThreadsCount.load()));
}

unsigned int CThreadPool::GetQueuedTasksCount(void) const
{
    // Counts waiting regular tasks; running and exclusive ones are not included.
    return unsigned(m_Impl->m_Queue.GetSize());
}

unsigned int CThreadPool::GetExecutingTasksCount(void) const
{
    return unsigned(std::max(0, m_Impl->m_ExecutingTasks.load()));
}

bool CThreadPool::IsAborted(void) const
{
    return m_Impl->m_Aborted.load();
}

CMutex& CThreadPool::GetMainPoolMutex(void)
{
    return m_Impl->m_MainPoolMutex;
}

} // namespace vorn
