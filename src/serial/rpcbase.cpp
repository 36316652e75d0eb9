// Request-reply client base: connection, object streams and retries.

#include <serial/rpcbase.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialobject.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vorndiag.hpp>
#include <util/util_exception.hpp>
#include <iterator>
#include <typeinfo>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// CRPCClientException

CRPCClientException::CRPCClientException(const CDiagCompileInfo& info,
                                         const CException* prev, EErrCode code,
                                         const string& message, EDiagSev severity)
    : CException(info, prev, message, severity, 0)
{
    x_Init(info, message, prev, severity);
    x_InitErrCode((CException::EErrCode) code);
    // The new exception becomes the one that carries the main text, so the wrapped one gives up
    // that role. A null prev means that nothing is wrapped.
    if (prev) prev->SetMainText(false);
}

CRPCClientException::CRPCClientException(const CDiagCompileInfo& info,
                                         const CException* prev,
                                         CRetryContext* retryContext,
                                         const string& message, EDiagSev severity)
    : CException(info, prev, message, severity, 0), m_RetryCtx(retryContext)
{
    x_Init(info, message, prev, severity);
    // The code is fixed to eRetry because x_Ask accepts an exception as a request to retry only
    // with that code, and then takes over the context it carries. The context is held by a counted
    // reference, so it outlives the scope that threw.
    x_InitErrCode((CException::EErrCode) eRetry);
    if (prev) prev->SetMainText(false);
}

CRPCClientException::CRPCClientException(const CRPCClientException& other)
    : CException(other), m_RetryCtx(other.m_RetryCtx)
{
    // The error code is carried over by a step of its own. The retry context is shared with the
    // original, not duplicated.
    x_AssignErrCode(other);
}

CRPCClientException::~CRPCClientException(void) noexcept
{
}

const char* CRPCClientException::GetType(void) const
{
    return "CRPCClientException";
}

const char* CRPCClientException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eRetry:  return "eRetry";
    case eFailed: return "eFailed";
    case eArgs:   return "eArgs";
    case eOther:  return "eOther";
    default:      return CException::GetErrCodeString();
    }
}

CRPCClientException::EErrCode CRPCClientException::GetErrCode(void) const
{
    // The stored code is read as this class's enumeration only when the object is exactly of this
    // type. A subclass may number its codes differently, so for it the result is eInvalid, and
    // GetErrCodeString() then falls through to the base class.
    return typeid(*this) == typeid(CRPCClientException)
        ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
}

void CRPCClientException::Throw(void) const
{
    // The throw below copies by static type, so an object of a subclass that does not override
    // Throw() would be sliced. The dynamic type is therefore checked first.
    x_ThrowSanityCheck(typeid(CRPCClientException), "CRPCClientException");
    throw CRPCClientException(*this);
}

CException* CRPCClientException::x_Clone(void) const
{
    // The copy constructor brings the error code and the shared retry context along; the caller
    // owns the result.
    return new CRPCClientException(*this);
}

void CRPCClientException::x_Assign(const CException& src)
{
    CException::x_Assign(src);
    // The source may be any exception. If it is of another type, the old context is dropped, so
    // that it is not left attached to a message it does not belong to.
    const CRPCClientException* rpc = dynamic_cast<const CRPCClientException*>(&src);
    m_RetryCtx = rpc ? rpc->m_RetryCtx : CRef<CRetryContext>();
}


/////////////////////////////////////////////////////////////////////////////
// CRPCClient_Base

namespace {

[[noreturn]] void s_Fail(const CDiagCompileInfo& info, const string& message)
{
    // eFailed marks a final failure: if this leaves a nested request, the enclosing x_Ask rethrows
    // it and does not start another try.
    throw CRPCClientException(info, 0, CRPCClientException::eFailed, message);
}

const Int8 kNanoSecondsPerSecond = 1000000000;

string s_TriesMessage(unsigned int tries)
{
    return "Failed to receive reply after " + NStr::UIntToString(tries) +
        (tries == 1 ? " try" : " tries");
}

/// Counts a request in progress for as long as it runs.
class CRecursionGuard
{
public:
    // The decrement sits in the destructor so that the count is restored on each return and
    // exception of x_Ask. The guard is created after the mutex guard and so destroyed before it,
    // which keeps both changes under the lock. A count above 1 means a request made from inside
    // another one.
    explicit CRecursionGuard(int& count) : m_Count(count) { ++m_Count; }
    ~CRecursionGuard(void) { --m_Count; }
private:
    int& m_Count;
};

} // namespace

CRPCClient_Base::CRPCClient_Base(const string& service, ESerialDataFormat format,
                                 unsigned int retryLimit)
    : m_Format(format), m_Tries(0), m_RecursionCount(0), m_Service(service),
      m_RetryLimit(retryLimit)
{
}

CRPCClient_Base::~CRPCClient_Base(void)
{
    try {
        Disconnect();
    } catch (...) {
        // nothing can be reported from here that the caller could act on
    }
    m_Canceled.Reset();
    m_RetryCtx.Reset();
    // Disconnect() skips a stream that is no longer good, so whatever is still held has to be
    // released here.
    x_DestroyStreams();
}

bool CRPCClient_Base::x_IsConnected(void) const
{
    // A stream that has met end of file or an error counts as not connected, just like a null one,
    // so Connect() replaces it.
    return m_Stream  &&  m_Stream->good();
}

// The connection is tested under the mutex only: another thread may be
// replacing it.
void CRPCClient_Base::Connect(void)
{
    CMutexGuard guard(m_Mutex);
    // A nested request has to use the connection of the outer one, even a broken one: replacing it
    // would pull the streams from under the outer call.
    if ( m_RecursionCount > 1  ||  x_IsConnected() ) {
        return;
    }
    x_Connect();
    // The new connection fulfils any wish for a reconnect, so that part of the context is cleared
    // and the rest is kept for the coming try.
    m_RetryCtx.ResetReconnect();
}

void CRPCClient_Base::Disconnect(void)
{
    CMutexGuard guard(m_Mutex);
    if ( x_IsConnected() ) {
        x_Disconnect();
    }
}

void CRPCClient_Base::Reset(void)
{
    CMutexGuard guard(m_Mutex);
    // Unlike Connect(), this gives up a working connection too: after a failed try, the remains of
    // an old reply could still be in it.
    if ( x_IsConnected() ) {
        x_Disconnect();
    }
    x_Connect();
}

void CRPCClient_Base::SetAffinity(const string& affinity)
{
    CMutexGuard guard(m_Mutex);
    // Tested before the recursion check, so that a nested request with the same affinity passes
    // without an error message.
    if ( affinity == m_Affinity ) {
        return;
    }
    if ( m_RecursionCount > 1 ) {
        ERR_POST_XX(817, 2, Error << "Affinity can not be changed on a recursive request");
        return;
    }
    // An open connection was made under the old affinity. Dropping it makes the next Connect()
    // open one under the new value. The mutex is taken a second time here, so it must allow
    // relocking by its owner.
    Disconnect();
    m_Affinity = affinity;
}

void CRPCClient_Base::x_DestroyStreams(void)
{
    // The object streams work on m_Stream without owning it, so they have to go first.
    m_In.reset();
    m_Out.reset();
    m_Stream.reset();
}

void CRPCClient_Base::x_Disconnect(void)
{
    x_DestroyStreams();
}

bool CRPCClient_Base::x_ShouldRetry(unsigned int /*tries*/)
{
    // Sets no limit of its own; the count and time limits in x_Ask still apply.
    return true;
}

void CRPCClient_Base::x_SetStream(std::iostream* stream)
{
    m_In.reset();
    m_Out.reset();
    // Takes ownership of the stream, which must not be null. When it is the one already held, the
    // reset is skipped so that it cannot be deleted before the object streams are opened on it
    // again.
    if ( m_Stream.get() != stream ) {
        m_Stream.reset(stream);
    }
    m_In.reset(CObjectIStream::Open(m_Format, *stream, eNoOwnership));
    m_Out.reset(CObjectOStream::Open(m_Format, *stream, eNoOwnership, 0));
}

void CRPCClient_Base::x_CheckCanceled(void) const
{
    // No cancellation object means that the request can not be canceled.
    if ( m_Canceled  &&  m_Canceled->IsCanceled() ) {
        s_Fail(DIAG_COMPILE_INFO, "Request canceled");
    }
}

CTimeSpan CRPCClient_Base::x_GetRetryDelay(double remaining) const
{
    if ( m_RetryCtx.GetFlags() & CRetryContext::fDelay ) {
        // A delay named by the server replaces the configured one. It is cut to the remaining
        // budget only if there is a configured delay, since without one retries are limited by
        // count and there is no time budget.
        if ( !m_RetryDelay.IsEmpty()  &&
             m_RetryCtx.GetDelay().GetAsDouble() > remaining ) {
            return CTimeSpan(remaining);
        }
        return m_RetryCtx.GetDelay();
    }
    return m_RetryDelay;
}

void CRPCClient_Base::x_Ask(const CSerialObject& request, CSerialObject& reply)
{
    CMutexGuard guard(m_Mutex);
    // Only an outermost request starts a new count; a nested one leaves the count of the outer
    // request alone.
    if ( m_RecursionCount == 0 ) {
        m_Tries = 0;
    }
    m_RetryCtx.Reset();
    CRecursionGuard recursion(m_RecursionCount);

    const bool byTime = !m_RetryDelay.IsEmpty();
    // Counted in whole nanoseconds, so that limit pauses of the retry
    // delay spend the budget exactly.
    const Int8 delayNs = m_RetryDelay.GetCompleteSeconds() * kNanoSecondsPerSecond +
        m_RetryDelay.GetNanoSecondsAfterSecond();
    // With a delay of 2 s and a limit of 3 the budget is 6 s: three pauses of 2 s use it up, and
    // the request fails after the third. An empty delay gives a budget of 0, which is not
    // consulted, as tries are counted instead.
    const Int8 budgetNs = delayNs * Int8(m_RetryLimit);
    Int8 remainingNs = budgetNs;
    // Tries that took no time while retries are limited by time: a server
    // that keeps asking for an immediate retry is bounded by the limit.
    unsigned int instantTries = 0;

    x_CheckCanceled();
    for (;;) {
        try {
            SetAffinity(x_GetAffinity(request));
            Connect();

            const bool override = (m_RetryCtx.GetFlags() & CRetryContext::fContent) != 0;
            const CRetryContext::EContentMode mode =
                override ? m_RetryCtx.GetContentMode() : CRetryContext::eNotSet;
            // Without an override the request itself is sent. Otherwise the content kept in the
            // context is sent raw, and if it is empty or the mode is another one, nothing is
            // written before the flush.
            if ( mode == CRetryContext::eNotSet ) {
                x_WriteRequest(*m_Out, request);
            } else if ( (mode == CRetryContext::eFromResponse  ||
                         mode == CRetryContext::eData)  &&
                        !m_RetryCtx.GetContent().empty() ) {
                m_Stream->write(m_RetryCtx.GetContent().data(),
                                m_RetryCtx.GetContent().size());
            }
            m_Stream->flush();
            // Waits for the first byte of the response, so the reply has begun to arrive before it
            // is read below.
            m_Stream->peek();

            if ( mode == CRetryContext::eFromResponse ) {
                // Echoed back as the next request: no more than a bounded
                // body, else the next try sends the request itself.
                string content;
                char buf[4096];
                std::streamsize n;
                // A body of exactly the maximum size still passes the test, so one more read is
                // tried. That read tells a body that ends there from one that is too long.
                while (content.size() <= CRetryContext::kMaxContentSize  &&
                       (n = m_Stream->rdbuf()->sgetn(buf, sizeof(buf))) > 0) {
                    content.append(buf, size_t(n));
                }
                if ( content.size() > CRetryContext::kMaxContentSize ) {
                    m_RetryCtx.SetContentMode(CRetryContext::eNotSet);
                } else {
                    m_RetryCtx.SetContentFromResponse(content);
                }
            } else {
                x_ReadReply(*m_In, reply);
            }
            // A reply can be read without error and still come with a request to retry; control
            // then goes on to the retry steps below.
            if ( !m_RetryCtx.GetRetryRequested() ) {
                m_RetryCtx.Reset();
                // After counted retries the connection is not kept, so the next request opens a
                // new one.
                if ( m_Tries != 0 ) {
                    Disconnect();
                }
                return;
            }
        } catch (const CRPCClientException& e) {
            // Only an eRetry of exactly this class leads to another try. Serial and I/O exceptions
            // are swallowed below and count as a failed try; other types leave the loop.
            if ( typeid(e) != typeid(CRPCClientException)  ||
                 e.GetErrCode() != CRPCClientException::eRetry ) {
                throw;
            }
            if ( e.GetRetryContext() ) {
                m_RetryCtx = *e.GetRetryContext();
            }
        } catch (const CSerialException&) {
        } catch (const CIOException&) {
        }

        // A nested request gets a single try. Counting, pausing and reconnecting are left to the
        // outermost call.
        if ( m_RecursionCount > 1 ) {
            return;
        }
        if ( !byTime ) {
            ++m_Tries;
            // At or past the limit: a limit of 0 must not mean no limit.
            if ( m_Tries >= m_RetryLimit ) {
                s_Fail(DIAG_COMPILE_INFO, s_TriesMessage(m_Tries));
            }
        }
        if ( !x_ShouldRetry(m_Tries) ) {
            s_Fail(DIAG_COMPILE_INFO, s_TriesMessage(m_Tries));
        }
        if ( m_RetryCtx.GetFlags() & CRetryContext::fStop ) {
            s_Fail(DIAG_COMPILE_INFO,
                   "Retrying request stopped by the server: " +
                   m_RetryCtx.GetStopReason());
        }
        CTimeSpan pause = x_GetRetryDelay(double(remainingNs) / kNanoSecondsPerSecond);
        if ( !pause.IsEmpty()  &&  !pause.IsNegative() ) {
            SleepSec((unsigned long) pause.GetCompleteSeconds(), eResumeSleep);
            SleepMicroSec((unsigned long) (pause.GetNanoSecondsAfterSecond() / 1000),
                          eResumeSleep);
            remainingNs -= pause.GetCompleteSeconds() * kNanoSecondsPerSecond +
                pause.GetNanoSecondsAfterSecond();
            // Pauses are slept in microseconds: less than one left is none.
            if ( byTime  &&  remainingNs < 1000 ) {
                s_Fail(DIAG_COMPILE_INFO, "Failed to receive reply in " +
                       CTimeSpan(budgetNs / kNanoSecondsPerSecond,
                                 budgetNs % kNanoSecondsPerSecond).AsString());
            }
        } else if ( byTime  &&  ++instantTries >= m_RetryLimit ) {
            s_Fail(DIAG_COMPILE_INFO, s_TriesMessage(instantTries));
        }
        // Cancellation may have come during the pause, so it is tested again before a new
        // connection is opened.
        x_CheckCanceled();
        try {
            // A failure to reconnect is only logged. The next pass calls Connect() again, so the
            // limits above decide when to give up.
            Reset();
        } catch (const std::exception& e) {
            ERR_POST_XX(817, 1, Error << "[" << "CRPCClient_Base::Reset()"
                        << "] Exception: " << e.what());
        } catch (...) {
            ERR_POST_XX(817, 1, Error << "[" << "CRPCClient_Base::Reset()"
                        << "] Unknown exception");
        }
    }
}

} // namespace vorn
