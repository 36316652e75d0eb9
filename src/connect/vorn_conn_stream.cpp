// Connection streams: the base, the HTTP stream and the service stream.

#include <connect/vorn_conn_stream.hpp>
#include <connect/vorn_conn_exception.hpp>
#include "vorn_conn_streambuf.hpp"

#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

// Every stream here buffers both directions, tied.
const CConn_IOStream::TConn_Flags kFlags =
    CConn_IOStream::fConnStream_BufferReads | CConn_IOStream::fConnStream_BufferWrites;

// x_IsCanceled picks the saved callback by type & 3, so the position of a type in this array must
// equal its low two bits.
const EConnCallbackType kCanceledTypes[4] = {
    eCONN_OnOpen, eCONN_OnRead, eCONN_OnWrite, eCONN_OnFlush
};

/// 1 with the code, text and header stored when the first line carries a
/// status number; 0 leaves code and text as they were.
int s_ParseStatusLine(const char* header, int& code, std::string& text,
                      std::string& stored)
{
    // The header is stored even when parsing fails. The pointers below run through this copy, so a
    // null header is parsed as an empty one.
    stored = header ? header : "";
    const char* p = stored.c_str();
    p += std::strcspn(p, " \t\r\n");
    p += std::strspn(p, " \t");
    char* end = 0;
    // The number follows the first word: "HTTP/1.1 404 Not Found" gives code 404 and text "Not
    // Found". strtoul would accept a sign, so a leading one is refused below.
    unsigned long n = std::strtoul(p, &end, 10);
    if (end == p  ||  *p == '-'  ||  *p == '+') {
        return 0;
    }
    code = int(n);
    p = end + std::strspn(end, " \t");
    size_t len = std::strcspn(p, "\n");
    while (len  &&  std::strchr(" \t\r\n\v\f", p[len - 1])) {
        --len;
    }
    text.assign(p, len);
    return 1;
}

} // namespace

// Puts the connector behind a new stream buffer and attaches that only if the connection opens.
// Otherwise the buffer is deleted, m_CSb stays null and init(0) sets badbit, so a caller can test
// the stream right after construction.
CConn_IOStream::CConn_IOStream(const TConn_Pair& connector, const STimeout* timeout,
                               size_t buf_size, TConn_Flags flags, char* ptr, size_t size)
    : std::iostream(0), m_CSb(0)
{
    std::memset(m_CB, 0, sizeof(m_CB));
    CConn_Streambuf* csb = new CConn_Streambuf(connector.first, connector.second, timeout,
                                               buf_size, flags, ptr, size);
    if (CONN conn = csb->GetCONN()) {
        // opened at once, so that a stream that cannot connect is bad
        SOCK sock = 0;
        CONN_GetSOCK(conn, &sock);
        if (CONN_Status(conn, eIO_Open) == eIO_Ok) {
            m_CSb = csb;
            init(csb);
            return;
        }
    }
    delete csb;
    init(0);
}

CConn_IOStream::~CConn_IOStream()
{
    x_Destroy();
    // Released last, as x_IsCanceled uses it and may still be called while the connection is going
    // down.
    m_Canceled.Reset();
}

// May run twice: CConn_MemoryStream calls it before freeing its data, and the base destructor then
// finds m_CSb null and has nothing to delete. m_CSb and rdbuf are cleared first, so that no method
// reaches a buffer that is being deleted.
void CConn_IOStream::x_Destroy(void)
{
    CConn_Streambuf* csb = m_CSb;
    m_CSb = 0;
    rdbuf(0);
    delete csb;
}

CONN CConn_IOStream::GetCONN(void) const
{
    return m_CSb ? m_CSb->GetCONN() : 0;
}

std::string CConn_IOStream::GetType(void) const
{
    CONN conn = GetCONN();
    const char* type = conn ? CONN_GetType(conn) : 0;
    return type ? type : "";
}

std::string CConn_IOStream::GetDescription(void) const
{
    CONN conn = GetCONN();
    char* text = conn ? CONN_Description(conn) : 0;
    // The description is text from malloc that belongs to the caller, so it is freed once copied;
    // free accepts null as well.
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

EIO_Status CConn_IOStream::SetTimeout(EIO_Event direction, const STimeout* timeout) const
{
    CONN conn = GetCONN();
    return conn ? CONN_SetTimeout(conn, direction, timeout) : eIO_Closed;
}

const STimeout* CConn_IOStream::GetTimeout(EIO_Event direction) const
{
    CONN conn = GetCONN();
    return conn ? CONN_GetTimeout(conn, direction) : 0;
}

// Without a stream buffer the answer is eIO_NotSupported, unlike the eIO_Closed of Close and
// SetTimeout.
EIO_Status CConn_IOStream::Status(EIO_Event direction) const
{
    return m_CSb ? m_CSb->Status(direction) : eIO_NotSupported;
}

EIO_Status CConn_IOStream::Close(void)
{
    return m_CSb ? m_CSb->x_Close(true) : eIO_Closed;
}

// Puts x_IsCanceled in place of four of the connection's callbacks, or with null restores the ones
// it replaced. Without a connection nothing changes and the result is eIO_Closed.
EIO_Status CConn_IOStream::SetCanceledCallback(const ICanceled* canceled)
{
    CONN conn = GetCONN();
    if ( !conn ) {
        return eIO_Closed;
    }
    if (canceled) {
        // Only the first installation saves the replaced callbacks. A later one would find
        // x_IsCanceled itself in place, and saving that would make it call itself without end.
        const bool first = !m_Canceled;
        if (canceled != m_Canceled.GetPointerOrNull()) {
            m_Canceled.Reset(canceled);
        }
        SConnCallbackRec cb = { &x_IsCanceled, this };
        for (int i = 0;  i < 4;  ++i) {
            // the callbacks replaced the first time are the ones to put back
            CONN_SetCallback(conn, kCanceledTypes[i], &cb, first ? &m_CB[i] : 0);
        }
    } else if (m_Canceled) {
        for (int i = 3;  i >= 0;  --i) {
            CONN_SetCallback(conn, kCanceledTypes[i], &m_CB[i], 0);
        }
        m_Canceled.Reset();
    }
    return eIO_Ok;
}

// Asks the canceled object first and turns a yes into eIO_Interrupt. Otherwise the callback that
// was replaced still runs, with its own data, and its status is returned.
EIO_Status CConn_IOStream::x_IsCanceled(CONN conn, unsigned int type, void* data)
{
    CConn_IOStream* io = static_cast<CConn_IOStream*>(data);
    if (io->m_Canceled  &&  io->m_Canceled->IsCanceled()) {
        return eIO_Interrupt;
    }
    const SConnCallbackRec& saved = io->m_CB[type & 3];
    return saved.func ? saved.func(conn, type, saved.data) : eIO_Ok;
}


namespace {

// Works on a private copy of the settings, so that the extra header and the timeout do not change
// the caller's net_info. Throws if no copy can be made.
CConn_IOStream::TConn_Pair s_HttpConnectorBuilder(const SConnNetInfo* net_info,
                                                  const std::string& user_header,
                                                  void* user_data, FHttpParseHeader parse,
                                                  FHttpAdjust adjust, FHttpCleanup cleanup,
                                                  THTTP_Flags flags, const STimeout* timeout)
{
    SConnNetInfo* copy = net_info ? ConnNetInfo_Clone(net_info) : ConnNetInfo_Create(0);
    if ( !copy ) {
        throw CIO_Exception(DIAG_COMPILE_INFO, 0, CIO_Exception::eIO_Unknown,
                            "CConn_HttpStream::CConn_HttpStream():  Out of memory");
    }
    if ( !user_header.empty() ) {
        ConnNetInfo_OverrideUserHeader(copy, user_header.c_str());
    }
    // kConnDefaultTimeout means that no timeout was asked for, so the one already in the copy
    // stays.
    if (timeout != kConnDefaultTimeout) {
        ConnNetInfo_SetTimeout(copy, timeout);
    }
    CONNECTOR c = HTTP_CreateConnectorEx(copy, flags, parse, user_data, adjust, cleanup);
    ConnNetInfo_Destroy(copy);
    return CConn_IOStream::TConn_Pair(c, eIO_Unknown);
}

} // namespace

// The connector gets this stream as callback data, and the x_ functions pass on to the user's with
// m_UserData. x_ParseHeader is installed in any case, because it records the status; x_Adjust and
// x_Cleanup only if the user gave a function, as they call it without a null test.
CConn_HttpStream::CConn_HttpStream(const SConnNetInfo* net_info, const std::string& user_header,
                                   FHttpParseHeader parse_header, void* user_data,
                                   FHttpAdjust adjust, FHttpCleanup cleanup,
                                   THTTP_Flags flags, const STimeout* timeout,
                                   size_t buf_size)
    : CConn_IOStream(s_HttpConnectorBuilder(net_info, user_header, this, &x_ParseHeader,
                                            adjust ? &x_Adjust : 0,
                                            cleanup ? &x_Cleanup : 0, flags, timeout),
                     timeout, buf_size, kFlags),
      m_UserData(user_data), m_UserAdjust(adjust), m_UserCleanup(cleanup),
      m_UserParseHeader(parse_header), m_StatusCode(0)
{
}

CConn_HttpStream::~CConn_HttpStream()
{
    // the connection's callbacks reach this object: close it while it lives
    Close();
}

EHTTP_HeaderParse CConn_HttpStream::x_ParseHeader(const char* header, void* data,
                                                  int server_error)
{
    CConn_HttpStream* http = static_cast<CConn_HttpStream*>(data);
    int r = s_ParseStatusLine(header, http->m_StatusCode, http->m_StatusText,
                              http->m_HttpHeader);
    // The user's parser runs only when a status number was read, and its result then replaces that
    // of s_ParseStatusLine.
    if (r == 1  &&  http->m_UserParseHeader) {
        return http->m_UserParseHeader(header, http->m_UserData, server_error);
    }
    return EHTTP_HeaderParse(r);
}

int CConn_HttpStream::x_Adjust(SConnNetInfo* net_info, void* data, unsigned int count)
{
    CConn_HttpStream* http = static_cast<CConn_HttpStream*>(data);
    return http->m_UserAdjust(net_info, http->m_UserData, count);
}

void CConn_HttpStream::x_Cleanup(void* data)
{
    CConn_HttpStream* http = static_cast<CConn_HttpStream*>(data);
    http->m_UserCleanup(http->m_UserData);
}

// Sends what has been written and waits for a reply to become readable or the timeout to end; it
// takes no data itself. A failed flush shows in good() and gives eIO_Unknown without waiting.
EIO_Status CConn_HttpStream::Fetch(const STimeout* timeout)
{
    CONN conn = GetCONN();
    if ( !conn ) {
        return eIO_Unknown;
    }
    flush();
    if ( !good() ) {
        return eIO_Unknown;
    }
    return CONN_Wait(conn, eIO_Read, timeout);
}


namespace {

// The connector gets hooks of the stream instead of the caller's, with data pointing to the
// stream. A missing adjust or cleanup stays null, while parse_header is set in any case, since it
// records the status.
CConn_IOStream::TConn_Pair s_ServiceConnectorBuilder(const std::string& service,
                                                     TSERV_Type types,
                                                     const SConnNetInfo* net_info,
                                                     const SSERVICE_Extra* extra,
                                                     void* stream, TServiceHeaderHook parse,
                                                     TServiceAdjustHook adjust,
                                                     TServiceCleanupHook cleanup,
                                                     const STimeout* timeout)
{
    SConnNetInfo* copy = net_info ? ConnNetInfo_Clone(net_info)
        : ConnNetInfo_Create(service.c_str());
    if ( !copy ) {
        throw CIO_Exception(DIAG_COMPILE_INFO, 0, CIO_Exception::eIO_Unknown,
                            "CConn_ServiceStream::CConn_ServiceStream():  Out of memory");
    }
    if (timeout != kConnDefaultTimeout) {
        ConnNetInfo_SetTimeout(copy, timeout);
    }
    SSERVICE_Extra x;
    std::memset(&x, 0, sizeof(x));
    x.data = stream;
    x.adjust = extra  &&  extra->adjust ? adjust : 0;
    x.cleanup = extra  &&  extra->cleanup ? cleanup : 0;
    x.parse_header = parse;
    x.flags = extra ? extra->flags : 0;
    CONNECTOR c = SERVICE_CreateConnectorEx(service.c_str(), types, copy, &x);
    ConnNetInfo_Destroy(copy);
    return CConn_IOStream::TConn_Pair(c, eIO_Unknown);
}

} // namespace

// The hooks reach the caller's copy through the stream; the connection
// calls them only once data moves, after construction.
CConn_ServiceStream::CConn_ServiceStream(const std::string& service, TSERV_Type types,
                                         const SConnNetInfo* net_info,
                                         const SSERVICE_Extra* extra,
                                         const STimeout* timeout, size_t buf_size)
    : CConn_IOStream(s_ServiceConnectorBuilder(service, types, net_info, extra, this,
                                               &x_ParseHeader, &x_Adjust, &x_Cleanup,
                                               timeout),
                     timeout, buf_size, kFlags),
      m_StatusCode(0)
{
    // The struct is copied, so extra itself may go after construction, but what its data points to
    // must last as long as the hooks can run. Without extra the zeros matter: x_ParseHeader tests
    // parse_header for null.
    if (extra) {
        m_CBData = *extra;
    } else {
        std::memset(&m_CBData, 0, sizeof(m_CBData));
    }
}

CConn_ServiceStream::~CConn_ServiceStream()
{
    // The hooks use members of this class, which are gone by the time the base destructor runs, so
    // the connection is closed here.
    Close();
}

EHTTP_HeaderParse CConn_ServiceStream::x_ParseHeader(const char* header, void* data,
                                                     int server_error)
{
    CConn_ServiceStream* svc = static_cast<CConn_ServiceStream*>(data);
    int r = s_ParseStatusLine(header, svc->m_StatusCode, svc->m_StatusText,
                              svc->m_HttpHeader);
    if (r == 1  &&  svc->m_CBData.parse_header) {
        return svc->m_CBData.parse_header(header, svc->m_CBData.data, server_error);
    }
    return EHTTP_HeaderParse(r);
}

int CConn_ServiceStream::x_Adjust(SConnNetInfo* net_info, void* data, unsigned int count)
{
    CConn_ServiceStream* svc = static_cast<CConn_ServiceStream*>(data);
    // Needs no null test, because the builder installs this hook only if extra had an adjust
    // function.
    return svc->m_CBData.adjust(net_info, svc->m_CBData.data, count);
}

void CConn_ServiceStream::x_Cleanup(void* data)
{
    CConn_ServiceStream* svc = static_cast<CConn_ServiceStream*>(data);
    svc->m_CBData.cleanup(svc->m_CBData.data);
}

EIO_Status CConn_ServiceStream::Fetch(const STimeout* timeout)
{
    CONN conn = GetCONN();
    if ( !conn ) {
        return eIO_Unknown;
    }
    flush();
    if ( !good() ) {
        return eIO_Unknown;
    }
    return CONN_Wait(conn, eIO_Read, timeout);
}

}  // namespace vorn
