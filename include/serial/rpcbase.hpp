#ifndef SERIAL___RPCBASE__HPP
#define SERIAL___RPCBASE__HPP

/// @file rpcbase.hpp
/// Base of clients that send one data object as a request and read one as
/// the reply over a connection, with retries.

#include <corelib/http_retry_ctx.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vorntime.hpp>
#include <serial/serialdef.hpp>
#include <util/icanceled.hpp>
#include <iostream>
#include <memory>

namespace vorn {

class CObjectIStream;
class CObjectOStream;
class CSerialObject;

class CRPCClientException : public CException
{
public:
    enum EErrCode : int {
        eRetry  = 0,   ///< the exchange may be tried again
        eFailed = 1,
        eArgs   = 2,
        eOther  = 3
    };

    CRPCClientException(const CDiagCompileInfo& info, const CException* prev,
                        EErrCode code, const string& message,
                        EDiagSev severity = eDiag_Error);
    /// A retryable failure carrying the server's instructions.
    CRPCClientException(const CDiagCompileInfo& info, const CException* prev,
                        CRetryContext* retryContext, const string& message,
                        EDiagSev severity = eDiag_Error);
    CRPCClientException(const CRPCClientException& other);
    virtual ~CRPCClientException(void) noexcept;

    virtual const char* GetType(void) const;
    virtual const char* GetErrCodeString(void) const;
    virtual void Throw(void) const;
    EErrCode GetErrCode(void) const;

    CRetryContext* GetRetryContext(void) const { return m_RetryCtx.GetPointerOrNull(); }
    void SetRetryContext(CRetryContext* retryContext) { m_RetryCtx.Reset(retryContext); }

protected:
    virtual CException* x_Clone(void) const;
    virtual void x_Assign(const CException& src);

private:
    CRPCClientException& operator=(const CRPCClientException&) = delete;

    CRef<CRetryContext> m_RetryCtx;
};


class CRPCClient_Base
{
public:
    CRPCClient_Base(const string& service, ESerialDataFormat format,
                    unsigned int retryLimit);
    virtual ~CRPCClient_Base(void);

    void Connect(void);
    void Disconnect(void);
    /// Closes a good connection and opens a new one.
    void Reset(void);

    const string& GetService(void) const { return m_Service; }
    ESerialDataFormat GetFormat(void) const { return m_Format; }
    unsigned int GetRetryLimit(void) const { return m_RetryLimit; }
    void SetRetryLimit(unsigned int limit) { m_RetryLimit = limit; }
    /// Not zero: retries are limited by total time (delay times limit)
    /// instead of by count.
    const CTimeSpan& GetRetryDelay(void) const { return m_RetryDelay; }
    void SetRetryDelay(const CTimeSpan& delay) { m_RetryDelay = delay; }

    const string& GetArgs(void) const { return m_Args; }
    void SetArgs(const string& args) { m_Args = args; }
    const string& GetAffinity(void) const { return m_Affinity; }
    /// A new affinity closes the connection; inside a recursive request it
    /// cannot change.
    void SetAffinity(const string& affinity);

    const ICanceled* GetCanceledCallback(void) const { return m_Canceled.GetPointerOrNull(); }
    void SetCanceledCallback(const ICanceled* canceled) { m_Canceled.Reset(canceled); }

    const CHttpRetryContext& GetRetryContext(void) const { return m_RetryCtx; }

protected:
    /// Opens the connection and hands it to x_SetStream.
    virtual void x_Connect(void) = 0;
    /// Destroys the object streams and then the connection stream.
    virtual void x_Disconnect(void);
    virtual void x_WriteRequest(CObjectOStream& out, const CSerialObject& request) = 0;
    virtual void x_ReadReply(CObjectIStream& in, CSerialObject& reply) = 0;
    virtual string x_GetAffinity(const CSerialObject& request) const = 0;
    virtual bool x_ShouldRetry(unsigned int tries);

    /// Takes the new connection stream and opens the object streams on it.
    void x_SetStream(std::iostream* stream);
    /// One exchange, with retries.
    void x_Ask(const CSerialObject& request, CSerialObject& reply);
    /// The pause before the next try.
    CTimeSpan x_GetRetryDelay(double remaining) const;

    std::iostream* x_GetStream(void) const { return m_Stream.get(); }
    CHttpRetryContext& x_GetRetryContext(void) { return m_RetryCtx; }

private:
    CRPCClient_Base(const CRPCClient_Base&) = delete;
    CRPCClient_Base& operator=(const CRPCClient_Base&) = delete;

    bool x_IsConnected(void) const;
    void x_CheckCanceled(void) const;
    void x_DestroyStreams(void);

    ESerialDataFormat                m_Format;
    CMutex                           m_Mutex;
    CTimeSpan                        m_RetryDelay;
    unsigned int                     m_Tries;
    int                              m_RecursionCount;
    string                           m_Service;
    string                           m_Args;
    std::unique_ptr<std::iostream>   m_Stream;
    std::unique_ptr<CObjectIStream>  m_In;
    std::unique_ptr<CObjectOStream>  m_Out;
    string                           m_Affinity;
    unsigned int                     m_RetryLimit;
    CHttpRetryContext                m_RetryCtx;
    CConstRef<ICanceled>             m_Canceled;
};


} // namespace vorn

#endif
