// The asynchronous diagnostic handler and its writer thread.

#include "vorndiag_data.hpp"

#include <corelib/vornapp.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/vorntime.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace vorn {

namespace {

// Post fills just one of the two pointers: m_Composed for a line already formatted, m_Message for
// a copy of the message. The struct has no destructor, so whoever takes the item last must free
// them: x_Handle after queueing, or Post when the item was not queued.
struct SAsyncDiagMessage
{
    SDiagMessage* m_Message = 0;
    string*       m_Composed = 0;
    EDiagFileType m_FileType = eDiagFile_All;
};

// Lines of one kind gathered for one write.
struct SWriteBuffer
{
    std::vector<char> m_Data;
    size_t            m_Fill = 0;
    size_t            m_Lines = 0;
};

// Limits a single wait on either condition. The waits sit in loops that test their condition
// again, so a missed signal costs about two seconds rather than a hang.
const unsigned int kAsyncWaitSeconds = 2;

} // namespace

class CAsyncDiagThread : public CThread
{
public:
    explicit CAsyncDiagThread(const string& suffix)
        : m_SubHandler(0), m_NeedStop(false), m_Stopped(false),
          m_CntWaiters(0), m_MsgsInQueue(0), m_ThreadSuffix(suffix)
    {}

    /// Write everything queued, then end the thread and wait for it.
    void Stop(void);
    /// False once the writer was stopped: the caller writes itself.
    bool Enqueue(SAsyncDiagMessage& item);

    CDiagHandler* m_SubHandler;

protected:
    void* Main(void) override;

private:
    // Private, so the thread object cannot live on the stack or be deleted directly; it ends
    // through its reference count.
    ~CAsyncDiagThread(void) override {}

    void x_Handle(SAsyncDiagMessage& item,
                  std::vector<std::unique_ptr<SWriteBuffer> >& buffers);
    void x_Flush(SWriteBuffer& buffer, EDiagFileType file_type);

    bool                     m_NeedStop;     // under m_QueueLock
    std::atomic<bool>        m_Stopped;
    unsigned short           m_CntWaiters;   // under m_QueueLock
    // Counts the items in m_MsgQueue plus those the writer has taken out but not yet accounted
    // for, so the queue limit covers both. It is changed only under m_QueueLock.
    std::atomic<long>        m_MsgsInQueue;
    CFastMutex               m_QueueLock;
    CConditionVariable       m_QueueCond;
    CConditionVariable       m_DequeueCond;
    std::deque<SAsyncDiagMessage> m_MsgQueue;
    string                   m_ThreadSuffix;
    size_t                   m_BufferSize = 0;
    size_t                   m_BufferMaxLines = 0;
};

static unsigned int s_MaxQueueSize(void)
{
    try {
        // Created once and never deleted, so it can still be read for messages posted while static
        // objects are being destroyed.
        static VORN_PARAM_TYPE(Diag, Max_Async_Queue_Size)* s_Param =
            new VORN_PARAM_TYPE(Diag, Max_Async_Queue_Size)(eParamCache_Lazy);
        unsigned int size = s_Param->Get();
        // A limit of 0 would let nothing through
        return size ? size : 1;
    }
    catch (const CException&) {
        return 10000;
    }
}

template <class TDesc>
static typename TDesc::TValueType s_AsyncParam(typename TDesc::TValueType dflt)
{
    try {
        return CParam<TDesc>::GetDefault();
    }
    catch (const CException&) {
        return dflt;
    }
}

// Blocks the caller while the count is at the limit. On false the item was not taken and its
// pointers still belong to the caller.
bool CAsyncDiagThread::Enqueue(SAsyncDiagMessage& item)
{
    unsigned int limit = s_MaxQueueSize();
    CFastMutexGuard guard(m_QueueLock);
    while ( !m_NeedStop  &&  m_MsgsInQueue.load() >= (long) limit ) {
        ++m_CntWaiters;
        m_DequeueCond.WaitForSignal(m_QueueLock, CDeadline(kAsyncWaitSeconds));
        --m_CntWaiters;
    }
    if (m_NeedStop) {
        return false;
    }
    m_MsgQueue.push_back(item);
    // The writer goes to sleep only at a count of 0, so only the step from 0 to 1 needs a signal.
    // At a higher count it is still busy and will look at the queue again.
    if (m_MsgsInQueue++ == 0) {
        m_QueueCond.SignalSome();
    }
    return true;
}

void CAsyncDiagThread::x_Flush(SWriteBuffer& buffer, EDiagFileType file_type)
{
    if (buffer.m_Fill) {
        m_SubHandler->WriteMessage(buffer.m_Data.data(), buffer.m_Fill, file_type);
    }
    buffer.m_Fill = 0;
    buffer.m_Lines = 0;
}

void CAsyncDiagThread::x_Handle(SAsyncDiagMessage& item,
                                std::vector<std::unique_ptr<SWriteBuffer> >& buffers)
{
    if (item.m_Message) {
        m_SubHandler->Post(*item.m_Message);
        delete item.m_Message;
        return;
    }
    std::unique_ptr<string> text(item.m_Composed);
    int kind = item.m_FileType;
    // A buffer size of 0 turns gathering off, and a kind outside the range has no slot in buffers;
    // both are written directly.
    if (m_BufferSize == 0  ||  kind < 0  ||  kind > eDiagFile_All) {
        m_SubHandler->WriteMessage(text->data(), text->size(), item.m_FileType);
        return;
    }
    std::unique_ptr<SWriteBuffer>& buf = buffers[kind];
    if ( !buf ) {
        buf.reset(new SWriteBuffer);
        buf->m_Data.resize(m_BufferSize);
    }
    size_t len = text->size();
    // With a size of 32768 and 32700 bytes held, a line of 68 bytes reaches the limit and forces a
    // write first. With a maximum of 100 lines, the 101st does the same.
    if (buf->m_Fill + len >= m_BufferSize  ||  buf->m_Lines >= m_BufferMaxLines) {
        x_Flush(*buf, item.m_FileType);
    }
    // Such a line cannot be gathered even in an empty buffer. The test above has flushed already
    // in both cases, so earlier lines of the same kind stay ahead of it.
    if (len >= m_BufferSize  ||  m_BufferMaxLines == 0) {
        m_SubHandler->WriteMessage(text->data(), len, item.m_FileType);
    } else {
        memcpy(buf->m_Data.data() + buf->m_Fill, text->data(), len);
        buf->m_Fill += len;
        ++buf->m_Lines;
    }
}

void* CAsyncDiagThread::Main(void)
{
    if ( !m_ThreadSuffix.empty() ) {
        bool have_app;
        string name;
        {{
            CMutexGuard guard(CVornApplication::GetInstanceMutex());
            CVornApplication* app = CVornApplication::Instance();
            have_app = app != 0;
            if (have_app) {
                name = app->GetProgramDisplayName();
            }
        }}
        if (have_app) {
            CThread::SetCurrentThreadName(name + m_ThreadSuffix);
        }
    }
    int batch = s_AsyncParam<SVornParamDesc_Diag_Async_Batch_Size>(10);
    // With a batch below 1 the inner loop would handle nothing and the loop around it would never
    // end.
    if (batch <= 0) {
        batch = 1;
    }
    m_BufferSize = s_AsyncParam<SVornParamDesc_Diag_Async_Buffer_Size>(32768);
    m_BufferMaxLines = s_AsyncParam<SVornParamDesc_Diag_Async_Buffer_Max_Lines>(100);
    // The extra slot makes eDiagFile_All itself a valid index. A buffer is allocated when the
    // first line of its kind arrives.
    std::vector<std::unique_ptr<SWriteBuffer> > buffers(eDiagFile_All + 1);

    std::deque<SAsyncDiagMessage> local;
    for (;;) {
        {{
            CFastMutexGuard guard(m_QueueLock);
            // A stop does not end the loop at once: what is queued is still taken and written. The
            // queue cannot grow meanwhile, since Enqueue refuses items once m_NeedStop is set.
            if (m_NeedStop) {
                if (m_MsgQueue.empty()) {
                    break;
                }
            } else {
                while (m_MsgQueue.empty()  &&  !m_NeedStop) {
                    // At this point the writer has accounted for everything it took, so the count
                    // must equal the length of the queue.
                    if (m_MsgsInQueue.load() != 0) {
                        abort();        // the count and the queue disagree
                    }
                    m_QueueCond.WaitForSignal(m_QueueLock,
                                              CDeadline(kAsyncWaitSeconds));
                }
            }
            // Takes the whole queue in one step, so the slow writing below runs without the lock
            // and callers can go on queueing.
            local.swap(m_MsgQueue);
        }}
        while ( !local.empty() ) {
            int handled = 0;
            while ( !local.empty()  &&  handled < batch ) {
                SAsyncDiagMessage item = local.front();
                local.pop_front();
                x_Handle(item, buffers);
                ++handled;
            }
            CFastMutexGuard guard(m_QueueLock);
            // Lowered after each batch so that blocked callers need not wait for the whole local
            // queue: 25 items in batches of 10 lower the count by 10, 10 and 5.
            m_MsgsInQueue -= handled;
            if (m_CntWaiters) {
                m_DequeueCond.SignalSome();
            }
        }
        bool waiters;
        {{
            CFastMutexGuard guard(m_QueueLock);
            waiters = m_CntWaiters != 0;
        }}
        // While callers are blocked, lines stay in the buffers to make larger writes. Otherwise
        // they are written now, so none lingers while the writer sleeps.
        if ( !waiters ) {
            for (size_t k = 0;  k < buffers.size();  ++k) {
                if (buffers[k]) {
                    x_Flush(*buffers[k], (EDiagFileType) k);
                }
            }
        }
    }
    // Lines can still be held here if the last pass saw waiting callers.
    for (size_t k = 0;  k < buffers.size();  ++k) {
        if (buffers[k]) {
            x_Flush(*buffers[k], (EDiagFileType) k);
        }
    }
    return 0;
}

void CAsyncDiagThread::Stop(void)
{
    // Post and RemoveFromDiag may both get here; the exchange lets only the first caller through
    // to Join.
    if (m_Stopped.exchange(true)) {
        return;
    }
    {{
        CFastMutexGuard guard(m_QueueLock);
        m_NeedStop = true;
        // Wakes the writer to drain the queue, and the callers blocked in Enqueue, which then
        // return false and write for themselves.
        m_QueueCond.SignalAll();
        m_DequeueCond.SignalAll();
    }}
    try {
        Join();
    }
    catch (const CException& ex) {
        ERR_POST_XX(107, 24, Critical
                    << "Error while stopping thread for AsyncDiagHandler: " << ex);
    }
}

/////////////////////////////////////////////////////////////////////////////
// CAsyncDiagHandler

CAsyncDiagHandler::CAsyncDiagHandler(void)
    : m_AsyncThread(0)
{
}

CAsyncDiagHandler::~CAsyncDiagHandler(void)
{
}

void CAsyncDiagHandler::InstallToDiag(void)
{
    CRef<CAsyncDiagThread> thread(new CAsyncDiagThread(m_ThreadSuffix));
    // Started first, so if Run throws, the installed handler has not been replaced. The writer
    // does not use m_SubHandler until an item arrives, and Post queues none before m_AsyncThread
    // is set.
    thread->Run();
    thread->m_SubHandler = GetDiagHandler(true);
    // This reference stands for the raw pointer in m_AsyncThread, which outlives the local CRef;
    // RemoveFromDiag drops it.
    thread->AddReference();
    m_AsyncThread = thread.GetPointer();
    SetDiagHandler(this, false);
}

void CAsyncDiagHandler::RemoveFromDiag(void)
{
    if ( !m_AsyncThread ) {
        return;
    }
    // Taken before RemoveReference, so the thread object stays alive through Stop.
    CRef<CAsyncDiagThread> thread(m_AsyncThread);
    thread->RemoveReference();
    // The wrapped handler is put back before Stop, so new messages go to it directly while the
    // queue drains.
    SetDiagHandler(thread->m_SubHandler, true);
    thread->Stop();
    m_AsyncThread = 0;
}

void CAsyncDiagHandler::Post(const SDiagMessage& mess)
{
    CAsyncDiagThread* thread = m_AsyncThread;
    if ( !thread ) {
        return;
    }
    CDiagHandler* sub = thread->m_SubHandler;
    if ( !sub ) {
        return;
    }
    SAsyncDiagMessage item;
    // A composed line is formatted here in the posting thread, leaving the writer only the output.
    // Otherwise a copy is queued, because mess belongs to the caller.
    if (sub->AllowAsyncWrite(mess)) {
        item.m_Composed = new string(sub->ComposeMessage(mess, &item.m_FileType));
    } else {
        item.m_Message = new SDiagMessage(mess);
    }
    bool dies = mess.m_Severity != eDiag_Trace
        &&  CompareDiagPostLevel(mess.m_Severity, GetDiagDieLevel()) >= 0;
    if (dies) {
        // Everything queued before it is written first
        thread->Stop();
    }
    // Either way the item is not in the queue, so its copies are freed and the original message is
    // posted in this thread.
    if (dies  ||  !thread->Enqueue(item)) {
        // The writer is gone: write here rather than queue for nobody
        delete item.m_Message;
        delete item.m_Composed;
        sub->Post(mess);
    }
}

string CAsyncDiagHandler::GetLogName(void)
{
    if (m_AsyncThread  &&  m_AsyncThread->m_SubHandler) {
        return m_AsyncThread->m_SubHandler->GetLogName();
    }
    return CDiagHandler::GetLogName();
}

void CAsyncDiagHandler::Reopen(TReopenFlags flags)
{
    // Runs in the calling thread, not through the queue, so lines queued earlier may be written
    // after the reopening.
    if (m_AsyncThread  &&  m_AsyncThread->m_SubHandler) {
        m_AsyncThread->m_SubHandler->Reopen(flags);
    }
}

} // namespace vorn
