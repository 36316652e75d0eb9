// Class-layer owners of socket-layer handles.

#include <connect/vorn_socket_cxx.hpp>

#include <new>

namespace vorn {

// ---------------------------------------------------------------------------
// CTrigger
// ---------------------------------------------------------------------------

CTrigger::CTrigger(ESwitch log)
    : m_Trigger(nullptr)
{
    TRIGGER_Create(&m_Trigger, log);
}

CTrigger::~CTrigger()
{
    if (m_Trigger)
        TRIGGER_Close(m_Trigger);
}

EIO_Status CTrigger::GetOSHandle(void*, size_t) const
{
    return m_Trigger ? eIO_NotSupported : eIO_Closed;
}

// ---------------------------------------------------------------------------
// CSocket
// ---------------------------------------------------------------------------

/// Stores a time-out: none is infinite, a value is copied.
static const STimeout* s_Store(STimeout* storage, const STimeout* t)
{
    if (!t)
        return nullptr;
    *storage = *t;
    return storage;
}

CSocket::CSocket(void)
    : m_Socket(nullptr), m_IsOwned(eTakeOwnership), o_timeout(nullptr), r_timeout(nullptr),
      w_timeout(nullptr), c_timeout(nullptr)
{
}

CSocket::CSocket(const std::string& host, unsigned short port, const STimeout* timeout,
                 TSOCK_Flags flags)
    : CSocket()
{
    if (timeout != kConnDefaultTimeout)
        o_timeout = s_Store(&oo_timeout, timeout);
    SOCK_CreateEx(host.c_str(), port, o_timeout, &m_Socket, nullptr, 0, flags);
}

CSocket::CSocket(unsigned int host, unsigned short port, const STimeout* timeout,
                 TSOCK_Flags flags)
    : CSocket()
{
    if (timeout != kConnDefaultTimeout)
        o_timeout = s_Store(&oo_timeout, timeout);
    char text[16];
    if (SOCK_ntoa(host, text, sizeof(text)) == 0)
        SOCK_CreateEx(text, port, o_timeout, &m_Socket, nullptr, 0, flags);
}

CSocket::~CSocket()
{
    if (m_Socket && m_IsOwned != eNoOwnership)
        SOCK_Close(m_Socket);
}

void CSocket::x_SetOpenTimeout(const STimeout* timeout)
{
    if (timeout != kConnDefaultTimeout)
        o_timeout = s_Store(&oo_timeout, timeout);
}

bool CSocket::x_Forget(const STimeout* timeout)
{
    if (m_Socket) {
        if (SOCK_Status(m_Socket, eIO_Open) != eIO_Closed)
            return false;
        if (m_IsOwned != eNoOwnership)
            SOCK_Close(m_Socket);
        m_Socket = nullptr;
    }
    x_SetOpenTimeout(timeout);
    return true;
}

void CSocket::x_ApplyTimeouts(void)
{
    SOCK_SetTimeout(m_Socket, eIO_Read, r_timeout);
    SOCK_SetTimeout(m_Socket, eIO_Write, w_timeout);
    SOCK_SetTimeout(m_Socket, eIO_Close, c_timeout);
}

EIO_Status CSocket::Connect(const std::string& host, unsigned short port,
                            const STimeout* timeout, TSOCK_Flags flags)
{
    if (!x_Forget(timeout))
        return eIO_Unknown;
    EIO_Status status = SOCK_CreateEx(host.c_str(), port, o_timeout, &m_Socket, nullptr, 0,
                                      flags);
    if (status == eIO_Ok)
        x_ApplyTimeouts();
    return status;
}

EIO_Status CSocket::Reconnect(const STimeout* timeout)
{
    x_SetOpenTimeout(timeout);
    return m_Socket ? SOCK_Reconnect(m_Socket, nullptr, 0, o_timeout) : eIO_Closed;
}

EIO_Status CSocket::Close(void)
{
    if (!m_Socket)
        return eIO_Closed;
    EIO_Status status = m_IsOwned != eNoOwnership ? SOCK_Close(m_Socket) : eIO_Ok;
    m_Socket = nullptr;
    return status;
}

EIO_Status CSocket::SetTimeout(EIO_Event event, const STimeout* timeout)
{
    if (timeout == kConnDefaultTimeout)
        return eIO_Ok;
    switch (event) {
    case eIO_Open:  o_timeout = s_Store(&oo_timeout, timeout); return eIO_Ok;
    case eIO_Read:  r_timeout = s_Store(&rr_timeout, timeout); break;
    case eIO_Write: w_timeout = s_Store(&ww_timeout, timeout); break;
    case eIO_ReadWrite:
        r_timeout = s_Store(&rr_timeout, timeout);
        w_timeout = s_Store(&ww_timeout, timeout);
        break;
    case eIO_Close: c_timeout = s_Store(&cc_timeout, timeout); break;
    default:
        return eIO_InvalidArg;
    }
    return m_Socket ? SOCK_SetTimeout(m_Socket, event, timeout) : eIO_Ok;
}

const STimeout* CSocket::GetTimeout(EIO_Event event) const
{
    switch (event) {
    case eIO_Open:  return o_timeout;
    case eIO_Read:  return r_timeout;
    case eIO_Write: return w_timeout;
    case eIO_Close: return c_timeout;
    case eIO_ReadWrite: {
        if (!r_timeout)
            return w_timeout;
        if (!w_timeout)
            return r_timeout;
        uint64_t r = r_timeout->sec * 1000000ULL + r_timeout->usec;
        uint64_t w = w_timeout->sec * 1000000ULL + w_timeout->usec;
        return w < r ? w_timeout : r_timeout;
    }
    default:
        return kConnDefaultTimeout;
    }
}

EIO_Status CSocket::Read(void* buf, size_t size, size_t* n_read, EIO_ReadMethod how)
{
    if (!m_Socket) {
        if (n_read)
            *n_read = 0;
        return eIO_Closed;
    }
    return SOCK_Read(m_Socket, buf, size, n_read, how);
}

EIO_Status CSocket::ReadLine(std::string& str)
{
    str.clear();
    if (!m_Socket)
        return eIO_Closed;
    EIO_Status status;
    char buf[1024];
    for (;;) {
        size_t n = 0;
        status = SOCK_ReadLine(m_Socket, buf, sizeof(buf), &n);
        if (!n)
            break;
        str.append(buf, n);
        if (status != eIO_Ok || n < sizeof(buf))
            break;
    }
    return status;
}

EIO_Status CSocket::Write(const void* buf, size_t size, size_t* n_written,
                          EIO_WriteMethod how)
{
    if (!m_Socket) {
        if (n_written)
            *n_written = 0;
        return eIO_Closed;
    }
    return SOCK_Write(m_Socket, buf, size, n_written, how);
}

void CSocket::GetPeerAddress(unsigned int* host, unsigned short* port,
                             ENH_ByteOrder order) const
{
    SOCK_GetPeerAddress(m_Socket, host, port, order);
}

std::string CSocket::GetPeerAddress(ESOCK_AddressFormat format) const
{
    char buf[4097];
    if (m_Socket && SOCK_GetPeerAddressStringEx(m_Socket, buf, sizeof(buf), format))
        return buf;
    return std::string();
}

void CSocket::Reset(SOCK sock, EVornOwnership ownership, ECopyTimeout whence)
{
    if (sock != m_Socket) {
        if (m_Socket && m_IsOwned != eNoOwnership)
            SOCK_Close(m_Socket);
        m_Socket = sock;
    }
    m_IsOwned = ownership;
    if (whence == eTimeoutsFromSocket) {
        r_timeout = sock ? s_Store(&rr_timeout, SOCK_GetTimeout(sock, eIO_Read)) : nullptr;
        w_timeout = sock ? s_Store(&ww_timeout, SOCK_GetTimeout(sock, eIO_Write)) : nullptr;
        c_timeout = sock ? s_Store(&cc_timeout, SOCK_GetTimeout(sock, eIO_Close)) : nullptr;
    } else if (sock) {
        x_ApplyTimeouts();
    }
}

EIO_Status CSocket::GetOSHandle(void* handle_buffer, size_t handle_size) const
{
    return SOCK_GetOSHandle(m_Socket, handle_buffer, handle_size);
}

// ---------------------------------------------------------------------------
// CUNIXSocket, CDatagramSocket
// ---------------------------------------------------------------------------

CUNIXSocket::CUNIXSocket(const std::string& path, const STimeout* timeout,
                         TSOCK_Flags flags)
{
    x_SetOpenTimeout(timeout);
    SOCK_CreateUNIX(path.c_str(), o_timeout, &m_Socket, nullptr, 0, flags);
}

EIO_Status CUNIXSocket::Connect(const std::string& path, const STimeout* timeout,
                                TSOCK_Flags flags)
{
    if (!x_Forget(timeout))
        return eIO_Unknown;
    EIO_Status status = SOCK_CreateUNIX(path.c_str(), o_timeout, &m_Socket, nullptr, 0, flags);
    if (status == eIO_Ok)
        x_ApplyTimeouts();
    return status;
}

CDatagramSocket::CDatagramSocket(TSOCK_Flags flags)
{
    DSOCK_CreateEx(&m_Socket, flags);
}

EIO_Status CDatagramSocket::Connect(unsigned int host, unsigned short port)
{
    char text[16];
    if (host && SOCK_ntoa(host, text, sizeof(text)) != 0)
        return eIO_Unknown;
    return m_Socket ? DSOCK_Connect(m_Socket, host ? text : nullptr, port) : eIO_Closed;
}

EIO_Status CDatagramSocket::Recv(void* buf, size_t buflen, size_t* msglen,
                                 std::string* sender_host, unsigned short* sender_port,
                                 size_t maxmsglen)
{
    if (!m_Socket) {
        if (msglen) *msglen = 0;
        if (sender_host) sender_host->clear();
        if (sender_port) *sender_port = 0;
        return eIO_Closed;
    }
    unsigned int addr = 0;
    EIO_Status status = DSOCK_RecvMsg(m_Socket, buf, buflen, maxmsglen, msglen, &addr,
                                      sender_port);
    if (sender_host)
        *sender_host = CSocketAPI::ntoa(addr);
    return status;
}

// ---------------------------------------------------------------------------
// CListeningSocket
// ---------------------------------------------------------------------------

CListeningSocket::CListeningSocket(void)
    : m_Socket(nullptr), m_IsOwned(eTakeOwnership)
{
}

CListeningSocket::CListeningSocket(unsigned short port, unsigned short backlog,
                                   TSOCK_Flags flags)
    : m_Socket(nullptr), m_IsOwned(eTakeOwnership)
{
    LSOCK_CreateEx(port, backlog, &m_Socket, flags);
}

CListeningSocket::~CListeningSocket()
{
    Close();
}

EIO_Status CListeningSocket::Listen(unsigned short port, unsigned short backlog,
                                    TSOCK_Flags flags)
{
    if (m_Socket)
        return eIO_Unknown;
    return LSOCK_CreateEx(port, backlog, &m_Socket, flags);
}

EIO_Status CListeningSocket::Accept(CSocket*& sock, const STimeout* timeout,
                                    TSOCK_Flags flags) const
{
    sock = nullptr;
    if (!m_Socket)
        return eIO_Closed;
    SOCK x = nullptr;
    EIO_Status status = LSOCK_AcceptEx(m_Socket, timeout, &x, flags);
    if (status != eIO_Ok)
        return status;
    sock = new (std::nothrow) CSocket;
    if (!sock) {
        SOCK_Abort(x);
        SOCK_Close(x);
        return eIO_Unknown;
    }
    sock->Reset(x, eTakeOwnership, CSocket::eTimeoutsToSocket);
    return eIO_Ok;
}

EIO_Status CListeningSocket::Accept(CSocket& sock, const STimeout* timeout,
                                    TSOCK_Flags flags) const
{
    SOCK x = nullptr;
    EIO_Status status = m_Socket ? LSOCK_AcceptEx(m_Socket, timeout, &x, flags) : eIO_Closed;
    sock.Reset(x, eTakeOwnership, CSocket::eTimeoutsToSocket);
    return status;
}

EIO_Status CListeningSocket::Close(void)
{
    if (!m_Socket)
        return eIO_Closed;
    EIO_Status status = m_IsOwned != eNoOwnership ? LSOCK_Close(m_Socket) : eIO_Ok;
    m_Socket = nullptr;
    return status;
}

EIO_Status CListeningSocket::GetOSHandle(void* handle_buffer, size_t handle_size) const
{
    return m_Socket ? LSOCK_GetOSHandle(m_Socket, handle_buffer, handle_size) : eIO_Closed;
}

// ---------------------------------------------------------------------------
// CSocketAPI
// ---------------------------------------------------------------------------

EIO_Status CSocketAPI::Poll(std::vector<SPoll>& polls, const STimeout* timeout,
                            size_t* n_ready)
{
    size_t n = 0;
    if (polls.empty()) {
        EIO_Status status = POLLABLE_Poll(0, nullptr, timeout, &n);
        if (n_ready)
            *n_ready = n;
        return status;
    }
    std::vector<SSOCK_Poll> work(polls.size());
    size_t at_once = 0;
    for (size_t i = 0; i < polls.size(); ++i) {
        SPoll& p = polls[i];
        work[i].pollable = nullptr;
        work[i].event = p.m_Event;
        work[i].revent = static_cast<EIO_Event>(0);
        if (!p.m_Pollable || !p.m_Event)
            continue;
        if (CSocket* s = dynamic_cast<CSocket*>(p.m_Pollable)) {
            SOCK sock = s->GetSOCK();
            if (!sock || SOCK_Status(sock, eIO_Open) == eIO_Closed) {
                p.m_REvent = eIO_Close;
                ++at_once;
                continue;
            }
            work[i].pollable = POLLABLE_FromSOCK(sock);
        } else {
            work[i].pollable = p.m_Pollable->GetPOLLABLE();
        }
        p.m_REvent = static_cast<EIO_Event>(0);
    }
    static const STimeout kZero = { 0, 0 };
    EIO_Status status = POLLABLE_Poll(work.size(), work.data(), at_once ? &kZero : timeout, &n);
    for (size_t i = 0; i < polls.size(); ++i) {
        if (work[i].revent)
            polls[i].m_REvent = work[i].revent;
    }
    if (n_ready)
        *n_ready = at_once + n;
    return status;
}

std::string CSocketAPI::ntoa(unsigned int host)
{
    char buf[40];
    return SOCK_ntoa(host, buf, sizeof(buf)) == 0 ? std::string(buf) : std::string();
}

std::string CSocketAPI::gethostname(ESwitch log)
{
    char buf[256];
    return SOCK_gethostnameEx(buf, sizeof(buf), log) == 0 ? std::string(buf) : std::string();
}

std::string CSocketAPI::gethostbyaddr(unsigned int host, ESwitch log)
{
    char buf[256];
    const char* name = SOCK_gethostbyaddrEx(host, buf, sizeof(buf), log);
    return name ? std::string(name) : std::string();
}

unsigned int CSocketAPI::gethostbyname(const std::string& host, ESwitch log)
{
    return SOCK_gethostbynameEx(host.empty() ? nullptr : host.c_str(), log);
}

std::string CSocketAPI::HostPortToString(unsigned int host, unsigned short port)
{
    char buf[80];
    size_t n = SOCK_HostPortToString(host, port, buf, sizeof(buf));
    return std::string(buf, n);
}

size_t CSocketAPI::StringToHostPort(const std::string& str, unsigned int* host,
                                    unsigned short* port)
{
    const char* s = str.c_str();
    const char* end = SOCK_StringToHostPort(s, host, port);
    if (!end || end == s)
        return static_cast<size_t>(-1);
    return static_cast<size_t>(end - s);
}

}  // namespace vorn
