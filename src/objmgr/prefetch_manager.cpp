/*
 * Runs prefetch actions on a thread pool and lets clients follow, cancel and order them.
 * CPrefetchManager passes an action to CPrefetchManager_Impl, which wraps it in a CPrefetchRequest
 * and queues that as a pool task; Execute then turns the action's outcome into a task status, and
 * listeners hear of the changes. Cancellation is cooperative: running code calls IsActive, which
 * throws CCancelRequestException up to Execute. CPrefetchSequence keeps a fixed number of actions
 * going ahead of its reader.
 */
#include <objmgr/prefetch_manager.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/vornstack.hpp>
#include <corelib/vorndiag.hpp>

namespace vorn {
namespace objects {

const char* CPrefetchFailed::GetErrCodeString(void) const
{
    return x_GetErrCode() == eFailed ? "eFailed" : CException::GetErrCodeString();
}

const char* CPrefetchCanceled::GetErrCodeString(void) const
{
    return x_GetErrCode() == eCanceled ? "eCanceled" : CException::GetErrCodeString();
}

namespace prefetch {

CCancelRequestException::CCancelRequestException(void)
    : m_Data(new SData{ 1, false })
{
}

CCancelRequestException::CCancelRequestException(const CCancelRequestException& exc)
    : m_Data(exc.m_Data)
{
    ++m_Data->m_RefCount;
}

// The copies of one exception share m_Data, and the last to go checks whether Execute marked it as
// caught. If not, some handler in between swallowed the cancellation, and the stack trace shows
// where.
CCancelRequestException::~CCancelRequestException(void)
{
    if (--m_Data->m_RefCount > 0) {
        return;
    }
    bool caught = m_Data->m_Caught;
    delete m_Data;
    if (!caught) {
        ERR_POST(Critical << "CancelRequest() failed due to catch(...) in "
                 << CStackTrace());
    }
}

void CCancelRequestException::x_SetCaught(void) const
{
    m_Data->m_Caught = true;
}

} // namespace prefetch

// The pool is a member, not a base: the pool starts its threads in its
// constructor, and they would see a derived object still being built.
class CPrefetchManager_Impl : public CObject, public SPrefetchTypes
{
public:
    CPrefetchManager_Impl(unsigned int max_threads, CThread::TRunMode threads_mode)
        : m_Pool(2147483647u, max_threads, 2, threads_mode),
          m_StateMutex(new CPrefetchRequest::TStateMutex) {}
    ~CPrefetchManager_Impl(void) { m_StateMutex.Reset(); }

    CThreadPool& GetPool(void) { return m_Pool; }

    CRef<CPrefetchRequest> AddAction(unsigned int priority, IPrefetchAction* action,
                                     IPrefetchListener* listener)
    {
        // The pool mutex comes before the state mutex. Code that needs both must keep this order,
        // or two threads could block each other.
        CMutexGuard pool_guard(m_Pool.GetMainPoolMutex());
        if (action && m_Pool.IsAborted()) {
            throw prefetch::CCancelRequestException();
        }
        CMutexGuard state_guard(m_StateMutex->GetData());
        CRef<CPrefetchRequest> ret(new CPrefetchRequest(m_StateMutex.GetPointer(), action,
                                                        listener, priority));
        m_Pool.AddTask(ret.GetPointer());
        return ret;
    }

private:
    CThreadPool                         m_Pool;
    CRef<CPrefetchRequest::TStateMutex> m_StateMutex;
};

CPrefetchRequest::CPrefetchRequest(TStateMutex* state_mutex, IPrefetchAction* action,
                                   IPrefetchListener* listener, unsigned int priority)
    : CThreadPool_Task(priority), m_StateMutex(state_mutex), m_Action(action),
      m_Progress(0)
{
    if (listener) {
        m_Listener.Reset(listener);
    }
}

CPrefetchRequest::~CPrefetchRequest(void)
{
}

CPrefetchRequest::EState CPrefetchRequest::GetState(void) const
{
    // The names are qualified because the pool's task class and SPrefetchTypes share several of
    // them. eAdvanced is not among the results: it is sent only as an event, by SetProgress.
    switch (GetStatus()) {
    case CThreadPool_Task::eIdle:      return eInvalid;
    case CThreadPool_Task::eQueued:    return SPrefetchTypes::eQueued;
    case CThreadPool_Task::eExecuting: return eStarted;
    case CThreadPool_Task::eCompleted: return SPrefetchTypes::eCompleted;
    case CThreadPool_Task::eFailed:    return SPrefetchTypes::eFailed;
    case CThreadPool_Task::eCanceled:  return SPrefetchTypes::eCanceled;
    default:                           return eInvalid;
    }
}

// A listener can be set once, and one given to the constructor counts. Null is ignored if none is
// set.
void CPrefetchRequest::SetListener(IPrefetchListener* listener)
{
    CMutexGuard guard(m_StateMutex->GetData());
    if (m_Listener) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "CPrefetchToken::SetListener: listener already set");
    }
    if (listener) {
        m_Listener.Reset(listener);
    }
}

// Works only while the request is executing and returns the former value. The listener is told
// only of a real change, so setting 5 twice notifies once. It is called under the state mutex,
// which the manager's requests share, so a slow listener holds up SetProgress and SetListener on
// the others too.
CPrefetchRequest::TProgress CPrefetchRequest::SetProgress(TProgress progress)
{
    CMutexGuard guard(m_StateMutex->GetData());
    if (GetStatus() != eExecuting) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "CPrefetchToken::SetProgress: not processing");
    }
    TProgress old = m_Progress;
    if (progress != old) {
        m_Progress = progress;
        if (m_Listener) {
            m_Listener->PrefetchNotify(CRef<CPrefetchRequest>(this), eAdvanced);
        }
    }
    return old;
}

CThreadPool_Task::EStatus CPrefetchRequest::Execute(void)
{
    try {
        if (!m_Action) {
            return CThreadPool_Task::eCompleted;
        }
        if (m_Action->Execute(CRef<CPrefetchRequest>(this))) {
            return CThreadPool_Task::eCompleted;
        }
        // An action that returns false has failed, unless a cancel was requested, in which case
        // giving up early is the expected result.
        return IsCancelRequested() ? CThreadPool_Task::eCanceled
            : CThreadPool_Task::eFailed;
    }
    catch (CPrefetchCanceled&) {
        return CThreadPool_Task::eCanceled;
    }
    catch (prefetch::CCancelRequestException& exc) {
        // Must come before the handler ends, or the destructor of the last copy reports the
        // cancellation as lost.
        exc.x_SetCaught();
        return CThreadPool_Task::eCanceled;
    }
}

void CPrefetchRequest::OnStatusChange(EStatus)
{
    if (m_Listener) {
        m_Listener->PrefetchNotify(CRef<CPrefetchRequest>(this), GetState());
    }
}

CPrefetchManager::CPrefetchManager(void)
    : m_Impl(new CPrefetchManager_Impl(3, CThread::fRunDefault))
{
}

CPrefetchManager::CPrefetchManager(unsigned int max_threads,
                                   CThread::TRunMode threads_mode)
    : m_Impl(new CPrefetchManager_Impl(max_threads, threads_mode))
{
}

CPrefetchManager::~CPrefetchManager(void)
{
}

CRef<CPrefetchRequest> CPrefetchManager::AddAction(TPriority priority,
                                                   IPrefetchAction* action,
                                                   IPrefetchListener* listener)
{
    if (!action) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "CPrefetchManager::AddAction: action is null");
    }
    return m_Impl->AddAction(priority, action, listener);
}

CRef<CPrefetchRequest> CPrefetchManager::AddAction(IPrefetchAction* action,
                                                   IPrefetchListener* listener)
{
    return AddAction(0, action, listener);
}

// Tells whether the current thread is running a pool task, and serves as the cancellation point
// for prefetch code. The exception is thrown only for a CPrefetchRequest, whose Execute catches
// it; other kinds of task just get true.
bool CPrefetchManager::IsActive(void)
{
    CThreadPool_Thread* thread =
        dynamic_cast<CThreadPool_Thread*>(CThread::GetCurrentThread());
    if (!thread) {
        return false;
    }
    CRef<CThreadPool_Task> task = thread->GetCurrentTask();
    if (!task) {
        return false;
    }
    if (task->IsCancelRequested() &&
        dynamic_cast<CPrefetchRequest*>(task.GetPointer())) {
        throw prefetch::CCancelRequestException();
    }
    return true;
}

void CPrefetchManager::CancelAllTasks(void)
{
    m_Impl->GetPool().CancelTasks(CThreadPool::fCancelExecutingTasks |
                                  CThreadPool::fCancelQueuedTasks);
}

void CPrefetchManager::Shutdown(void)
{
    m_Impl->GetPool().Abort();
}

// Starts active_size actions at once. With 0 the sequence yields nothing, because GetNextToken
// stops at an empty queue before it asks the source.
CPrefetchSequence::CPrefetchSequence(CPrefetchManager& manager,
                                     IPrefetchActionSource* source, size_t active_size)
    : m_Manager(&manager), m_Source(source)
{
    for (size_t i = 0; i < active_size; ++i) {
        EnqueNextAction();
    }
}

CPrefetchSequence::~CPrefetchSequence(void)
{
    CMutexGuard guard(m_Mutex);
    for (auto& token : m_ActiveTokens) {
        // Only requests not yet handed out are canceled; those returned by GetNextToken go on.
        token->RequestToCancel();
    }
    m_ActiveTokens.clear();
    m_Source.Reset();
    m_Manager.Reset();
}

CRef<CPrefetchRequest> CPrefetchSequence::GetNextToken(void)
{
    CMutexGuard guard(m_Mutex);
    if (m_ActiveTokens.empty()) {
        return CRef<CPrefetchRequest>();
    }
    // Refills before taking the front, so the number of actions ahead stays level: with A, B, C
    // queued, D is added, A is returned and B, C, D remain. Once the source runs dry the queue
    // shrinks, and an empty one gives a null reference.
    EnqueNextAction();
    CRef<CPrefetchRequest> ret = m_ActiveTokens.front();
    m_ActiveTokens.pop_front();
    return ret;
}

void CPrefetchSequence::EnqueNextAction(void)
{
    if (!m_Source) {
        return;
    }
    TPrefetchActionRef action = m_Source->GetNextAction();
    if (!action) {
        // Dropping the source marks the end, so it is not asked again after its first null.
        m_Source.Reset();
        return;
    }
    m_ActiveTokens.push_back(m_Manager->AddAction(action.GetPointer()));
}

} // namespace objects
} // namespace vorn
