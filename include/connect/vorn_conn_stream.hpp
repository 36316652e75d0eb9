#ifndef CONNECT___VORN_CONN_STREAM__HPP
#define CONNECT___VORN_CONN_STREAM__HPP

/// @file vorn_conn_stream.hpp
/// Standard input and output streams over one connection: the base, the
/// HTTP stream and the named-service stream.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_service_connector.hpp>
#include <corelib/vornobj.hpp>
#include <util/icanceled.hpp>

#include <iostream>
#include <string>
#include <utility>

namespace vorn {

class CConn_Streambuf;

class CConn_IOStream : public std::iostream, protected virtual CConnIniter
{
public:
    typedef unsigned int TConn_Flags;
    enum {
        fConnStream_NoTie        = 1,
        fConnStream_BufferReads  = 2,
        fConnStream_BufferWrites = 4
    };
    /// A connector and the status to report when it is none.
    typedef std::pair<CONNECTOR, EIO_Status> TConn_Pair;

    static const size_t kConn_DefaultBufSize = 4096;

    /// A stream whose connection does not open is bad, without an exception.
    CConn_IOStream(const TConn_Pair& connector, const STimeout* timeout = kConnDefaultTimeout,
                   size_t buf_size = kConn_DefaultBufSize,
                   TConn_Flags flags = fConnStream_BufferReads | fConnStream_BufferWrites,
                   char* ptr = 0, size_t size = 0);
    virtual ~CConn_IOStream();

    CONN GetCONN(void) const;
    std::string GetType(void) const;
    std::string GetDescription(void) const;
    EIO_Status SetTimeout(EIO_Event direction, const STimeout* timeout) const;
    const STimeout* GetTimeout(EIO_Event direction) const;
    EIO_Status Status(EIO_Event direction = eIO_Open) const;
    virtual EIO_Status Close(void);

    /// A wait in progress on the stream ends when the source says so;
    /// none puts the connection's own callbacks back.
    EIO_Status SetCanceledCallback(const ICanceled* canceled);

private:
    CConn_IOStream(const CConn_IOStream&) = delete;
    CConn_IOStream& operator=(const CConn_IOStream&) = delete;

    static EIO_Status x_IsCanceled(CONN conn, unsigned int type, void* data);

    CConn_Streambuf*     m_CSb;
    SConnCallbackRec     m_CB[4];
    CConstRef<ICanceled> m_Canceled;
};


class CConn_HttpStream : public CConn_IOStream
{
public:
    /// Over a copy of `net_info` (the caller keeps its own).
    CConn_HttpStream(const SConnNetInfo* net_info, const std::string& user_header = "",
                     FHttpParseHeader parse_header = 0, void* user_data = 0,
                     FHttpAdjust adjust = 0, FHttpCleanup cleanup = 0,
                     THTTP_Flags flags = 0, const STimeout* timeout = kConnDefaultTimeout,
                     size_t buf_size = kConn_DefaultBufSize);
    ~CConn_HttpStream();

    /// Sends what was written and waits for the reply to become readable.
    EIO_Status Fetch(const STimeout* timeout = kConnDefaultTimeout);

private:
    static EHTTP_HeaderParse x_ParseHeader(const char* header, void* data, int server_error);
    static int  x_Adjust(SConnNetInfo* net_info, void* data, unsigned int count);
    static void x_Cleanup(void* data);

    void*            m_UserData;
    FHttpAdjust      m_UserAdjust;
    FHttpCleanup     m_UserCleanup;
    FHttpParseHeader m_UserParseHeader;
    int              m_StatusCode;
    std::string      m_StatusText;
    std::string      m_HttpHeader;
};


class CConn_ServiceStream : public CConn_IOStream
{
public:
    typedef SSERVICE_Extra SSERVICE_CBData;

    /// `net_info` and `extra` may be none; the stream keeps copies.
    CConn_ServiceStream(const std::string& service, TSERV_Type types = kServTypesAny,
                        const SConnNetInfo* net_info = 0, const SSERVICE_Extra* extra = 0,
                        const STimeout* timeout = kConnDefaultTimeout,
                        size_t buf_size = kConn_DefaultBufSize);
    ~CConn_ServiceStream();

    EIO_Status Fetch(const STimeout* timeout = kConnDefaultTimeout);

private:
    static EHTTP_HeaderParse x_ParseHeader(const char* header, void* data, int server_error);
    static int  x_Adjust(SConnNetInfo* net_info, void* data, unsigned int count);
    static void x_Cleanup(void* data);

    SSERVICE_CBData m_CBData;
    int             m_StatusCode;
    std::string     m_StatusText;
    std::string     m_HttpHeader;
};

} // namespace vorn

#endif
