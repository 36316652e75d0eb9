#ifndef UTIL___THREAD_POOL__HPP
#define UTIL___THREAD_POOL__HPP

/// @file thread_pool.hpp
/// A pool of worker threads running queued tasks, steered by a controller
/// from a service thread, with exclusive execution of single tasks.

#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/vorntime.hpp>
#include <util/sync_queue.hpp>

#include <atomic>
#include <deque>
#include <memory>

namespace vorn {

class CThreadPool;
class CThreadPool_Impl;
class CThreadPool_ThreadImpl;

class CThreadPool_Task : public CObject
{
public:
    enum EStatus {
        eIdle      = 0,
        eQueued    = 1,
        eExecuting = 2,
        eCompleted = 3,
        eFailed    = 4,
        eCanceled  = 5
    };

    explicit CThreadPool_Task(unsigned int priority = 0);
    CThreadPool_Task(const CThreadPool_Task& other);
    CThreadPool_Task& operator=(const CThreadPool_Task& other);
    virtual ~CThreadPool_Task(void);

    /// Does the work; returns eCompleted, eFailed or eCanceled.
    virtual EStatus Execute(void) = 0;

    EStatus GetStatus(void) const { return EStatus(m_Status.load()); }
    unsigned int GetPriority(void) const { return m_Priority; }
    bool IsCancelRequested(void) const { return m_CancelRequested.load(); }
    bool IsFinished(void) const { return GetStatus() >= eCompleted; }
    /// The pool holding the task, or null.
    CThreadPool* GetPool(void) const;
    void RequestToCancel(void);

protected:
    virtual void OnStatusChange(EStatus old) { (void) old; }
    virtual void OnCancelRequested(void) {}

private:
    friend class CThreadPool_Impl;
    friend class CThreadPool_ThreadImpl;
    friend class CThreadPool_ServiceThread;

    void x_Init(unsigned int priority);
    void x_SetStatus(EStatus status);
    /// Marks the task as handed to `pool`; throws when it was before.
    void x_SetOwner(CThreadPool_Impl* pool);
    void x_ResetOwner(void);
    /// The cancel request on behalf of a pool: flag, callback, canceled
    /// if not started.
    void x_RequestToCancel(void);

    std::atomic<int>               m_IsBusy;
    std::atomic<CThreadPool_Impl*> m_Pool;
    unsigned int                   m_Priority;
    std::atomic<int>               m_Status;
    std::atomic<bool>              m_CancelRequested;
};

/// Runs nothing; used to force a flush of the pool's threads.
class CThreadPool_EmptyTask : public CThreadPool_Task
{
public:
    EStatus Execute(void) override { return eCompleted; }
};


class CThreadPool_Controller : public CObject
{
public:
    enum EEvent {
        eSuspend = 0,
        eResume  = 1,
        eOther   = 2
    };

    CThreadPool_Controller(unsigned int max_threads, unsigned int min_threads);
    virtual ~CThreadPool_Controller(void);

    unsigned int GetMinThreads(void) const { return m_MinThreads; }
    unsigned int GetMaxThreads(void) const { return m_MaxThreads; }
    void SetMinThreads(unsigned int min_threads);
    void SetMaxThreads(unsigned int max_threads);

    /// Under the pool's main mutex; nothing while suspended or aborted.
    void HandleEvent(EEvent event);
    virtual CTimeSpan GetSafeSleepTime(void) const;

protected:
    virtual void OnEvent(EEvent event) = 0;
    CThreadPool* GetPool(void) const;
    static CMutex& GetMainPoolMutex(CThreadPool* pool);
    void EnsureLimits(void);
    void SetThreadsCount(unsigned int count);

    CThreadPool_Impl* x_GetPoolImpl(void) const { return m_Pool.load(); }

private:
    friend class CThreadPool_Impl;
    void x_AttachToPool(CThreadPool_Impl* pool);
    void x_SetLimit(unsigned int& limit, unsigned int value);
    void x_DetachFromPool(void) { m_Pool.store(0); }

    std::atomic<CThreadPool_Impl*> m_Pool;
    unsigned int                   m_MinThreads;
    unsigned int                   m_MaxThreads;
    bool                           m_InHandleEvent;
};

/// One entry of a PID controller's error history.
struct SThreadPool_PID_ErrInfo
{
    double call_time;
    double err;
};

/// Steers the thread count by the relative backlog of tasks.
class CThreadPool_Controller_PID : public CThreadPool_Controller
{
public:
    CThreadPool_Controller_PID(unsigned int max_threads, unsigned int min_threads);
    CTimeSpan GetSafeSleepTime(void) const override;

    void SetQueueTolerance(double tolerance) { m_Threshold = tolerance; }
    void SetChangeCalmness(double calmness) { m_IntegrCoeff = calmness; }
    void SetChangePredictTime(double predict_time) { m_DerivTime = predict_time; }

protected:
    void OnEvent(EEvent event) override;

private:
    CStopWatch           m_Timer;
    std::deque<SThreadPool_PID_ErrInfo> m_ErrHistory;
    double               m_IntegrErr;
    double               m_Threshold;
    double               m_IntegrCoeff;
    double               m_DerivCoeff;
    double               m_DerivTime;
};


class CThreadPool_Thread : public CThread
{
public:
    CThreadPool* GetPool(void) const;
    CRef<CThreadPool_Task> GetCurrentTask(void) const;

protected:
    explicit CThreadPool_Thread(CThreadPool* pool);
    ~CThreadPool_Thread(void) override;
    /// In the new thread, before the first task.
    virtual void Initialize(void) {}
    /// In the thread, when it exits.
    virtual void Finalize(void) {}

    void* Main(void) override;
    void OnExit(void) override;

private:
    friend class CThreadPool;
    friend class CThreadPool_ThreadImpl;
    friend class CThreadPool_Impl;
    std::unique_ptr<CThreadPool_ThreadImpl> m_Impl;
};


class CThreadPool
{
public:
    enum ETaskFlags {
        fCancelExecutingTasks = 4,
        fCancelQueuedTasks    = 8
    };
    typedef unsigned int TExclusiveFlags;
    enum EExclusiveFlags {
        fDoNotAllowNewTasks  = 1,
        fFlushThreads        = 2,
        fCancelExecuting     = 4,
        fCancelQueued        = 8,
        fExecuteQueuedTasks  = 16
    };
    enum EFlushType {
        eStartImmediately = 0,   ///< all threads end now, new ones start
        eWaitToFinish     = 1    ///< through an exclusive step
    };

    CThreadPool(unsigned int queue_size, unsigned int max_threads,
                unsigned int min_threads = 2,
                CThread::TRunMode threads_mode = CThread::fRunDefault);
    CThreadPool(unsigned int queue_size, CThreadPool_Controller* controller,
                CThread::TRunMode threads_mode = CThread::fRunDefault);
    virtual ~CThreadPool(void);

    /// Throws CSyncQueueException eNoRoom when it cannot queue in time.
    void AddTask(CThreadPool_Task* task, const CTimeSpan* timeout = 0);
    void RequestExclusiveExecution(CThreadPool_Task* task, TExclusiveFlags flags = 0);
    void CancelTask(CThreadPool_Task* task);
    void CancelTasks(unsigned int tasks_group);
    void FlushThreads(EFlushType flush_type);
    void Abort(const CTimeSpan* timeout = 0);

    void SetDestroyTimeout(const CTimeSpan& timeout);
    const CTimeSpan& GetDestroyTimeout(void) const;
    unsigned int GetThreadsCount(void) const;
    unsigned int GetQueuedTasksCount(void) const;
    unsigned int GetExecutingTasksCount(void) const;
    bool IsAborted(void) const;
    CMutex& GetMainPoolMutex(void);

protected:
    virtual CThreadPool_Thread* CreateThread(void);

private:
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;
    friend class CThreadPool_Impl;
    friend class CThreadPool_Controller;
    friend class CThreadPool_Task;
    friend class CThreadPool_Thread;

    CThreadPool_Impl* m_Impl;
};

} // namespace vorn

#endif // UTIL___THREAD_POOL__HPP
