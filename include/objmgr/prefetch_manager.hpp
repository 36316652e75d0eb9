#ifndef OBJMGR___PREFETCH_MANAGER__HPP
#define OBJMGR___PREFETCH_MANAGER__HPP

/// @file prefetch_manager.hpp
/// Prefetch actions run on a thread pool with progress, listeners and
/// cancellation; lookups ask whether the calling request was cancelled.

#include <objmgr/objmgr_exception.hpp>
#include <util/thread_pool.hpp>
#include <corelib/vornmtx.hpp>

#include <list>

namespace vorn {
namespace objects {

class CPrefetchRequest;
class CPrefetchManager_Impl;

struct SPrefetchTypes
{
    typedef unsigned int TPriority;
    typedef int TProgress;
    enum EState {
        eInvalid,
        eQueued,
        eStarted,
        eAdvanced,
        eCompleted,
        eCanceled,
        eFailed
    };
};

class IPrefetchAction : public SPrefetchTypes
{
public:
    virtual ~IPrefetchAction(void) {}
    virtual bool Execute(CRef<CPrefetchRequest> token) = 0;
};

class IPrefetchListener : public SPrefetchTypes
{
public:
    virtual ~IPrefetchListener(void) {}
    virtual void PrefetchNotify(CRef<CPrefetchRequest> token, EState state) = 0;
};

typedef CRef<IPrefetchAction, CInterfaceObjectLocker<IPrefetchAction> > TPrefetchActionRef;
typedef CRef<IPrefetchListener, CInterfaceObjectLocker<IPrefetchListener> >
    TPrefetchListenerRef;

class IPrefetchActionSource
{
public:
    virtual ~IPrefetchActionSource(void) {}
    virtual TPrefetchActionRef GetNextAction(void) = 0;
};

class CPrefetchFailed : public CException
{
public:
    enum EErrCode : int { eFailed };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CPrefetchFailed, CException);
};

class CPrefetchCanceled : public CException
{
public:
    enum EErrCode : int { eCanceled };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CPrefetchCanceled, CException);
};

namespace prefetch {
/// Unwinds a cancelled prefetch request out of the object manager; not a
/// CException, so that the code in between does not swallow it.
class CCancelRequestException
{
public:
    CCancelRequestException(void);
    CCancelRequestException(const CCancelRequestException& exc);
    ~CCancelRequestException(void);
    void x_SetCaught(void) const;

private:
    CCancelRequestException& operator=(const CCancelRequestException&) = delete;
    struct SData {
        int  m_RefCount;
        bool m_Caught;
    };
    SData* m_Data;
};
}

/// One prefetch action run as a thread-pool task: the token that actions,
/// listeners and callers see.
class CPrefetchRequest : public CThreadPool_Task, public SPrefetchTypes
{
public:
    typedef CObjectFor<CMutex> TStateMutex;

    CPrefetchRequest(TStateMutex* state_mutex, IPrefetchAction* action,
                     IPrefetchListener* listener, unsigned int priority);
    virtual ~CPrefetchRequest(void);

    IPrefetchAction* GetAction(void) const { return m_Action.GetPointerOrNull(); }
    IPrefetchListener* GetListener(void) const { return m_Listener.GetPointerOrNull(); }
    EState GetState(void) const;
    TProgress GetProgress(void) const { return m_Progress; }
    void SetListener(IPrefetchListener* listener);
    TProgress SetProgress(TProgress progress);

protected:
    EStatus Execute(void) override;
    void OnStatusChange(EStatus old) override;

private:
    CRef<TStateMutex>          m_StateMutex;
    TPrefetchActionRef         m_Action;
    TPrefetchListenerRef       m_Listener;
    TProgress                  m_Progress;
};

class CPrefetchManager : public CObject, public SPrefetchTypes
{
public:
    CPrefetchManager(void);
    CPrefetchManager(unsigned int max_threads, CThread::TRunMode threads_mode);
    virtual ~CPrefetchManager(void);

    CRef<CPrefetchRequest> AddAction(TPriority priority, IPrefetchAction* action,
                                     IPrefetchListener* listener = 0);
    CRef<CPrefetchRequest> AddAction(IPrefetchAction* action,
                                     IPrefetchListener* listener = 0);
    /// Throws prefetch::CCancelRequestException when the calling thread
    /// runs a prefetch request whose cancel was asked for; false on a
    /// thread that runs none.
    static bool IsActive(void);
    void CancelAllTasks(void);
    void Shutdown(void);

private:
    CRef<CPrefetchManager_Impl> m_Impl;
};

/// Keeps a fixed number of requests queued ahead of the consumer.
class CPrefetchSequence : public CObject
{
public:
    CPrefetchSequence(CPrefetchManager& manager, IPrefetchActionSource* source,
                      size_t active_size = 10);
    virtual ~CPrefetchSequence(void);

    CRef<CPrefetchRequest> GetNextToken(void);

private:
    void EnqueNextAction(void);

    CRef<CPrefetchManager>              m_Manager;
    CRef<IPrefetchActionSource, CInterfaceObjectLocker<IPrefetchActionSource> > m_Source;
    CMutex                              m_Mutex;
    std::list<CRef<CPrefetchRequest> >  m_ActiveTokens;
};

} // namespace objects
} // namespace vorn

#endif
