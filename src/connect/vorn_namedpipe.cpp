// Named pipes over UNIX-domain stream sockets, and their connector.

#include <connect/vorn_namedpipe.hpp>

#include "vorn_priv.hpp"

#include <connect/vorn_socket.hpp>
#include <corelib/vorndiag.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

// Gives one process a listening UNIX socket at a filesystem path and another a connection to it,
// then wraps the connecting side as a CONNECTOR. CNamedPipe and its subclasses check arguments,
// turn a bare name into a path and hold the timeouts, then pass the work to a CNamedPipeHandle,
// which owns the sockets and logs failures. A server calls Create once, then repeats Listen and
// Disconnect for one peer at a time; a client just calls Open. Reads and writes on both sides go
// through the handle's I/O socket. The connector functions keep their state in c->handle.
static const int kNamedPipeErrCode = 316;

static void s_Post(const char* where, int subcode, const std::string& text, int error = 0)
{
    const std::string msg = error ? CORE_TextPlusError(text, error) : text;
    ERR_POST_XX(kNamedPipeErrCode, subcode, Error << "[CNamedPipe::" << where << "]  " << msg);
}

static std::string s_Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Holds up to two sockets. A server has m_LSocket from Create on and gains m_IoSocket when a peer
// is accepted; a client has only m_IoSocket. A null pointer means not open, and the methods rely
// on this, so a close or a failed open, create or accept resets the pointer.
class CNamedPipeHandle
{
public:
    CNamedPipeHandle(void) : m_LSocket(nullptr), m_IoSocket(nullptr), m_PipeSize(0) {}
    ~CNamedPipeHandle(void)
    {
        // Must be read before Close(), which nulls m_LSocket. Only a handle that is still
        // listening removes the path; a client's handle leaves the server's socket file in place.
        bool listened = m_LSocket != nullptr;
        Close();
        if (listened && !m_PipeName.empty())
            unlink(m_PipeName.c_str());
    }

    EIO_Status Open(const std::string& pipename, const STimeout* timeout, size_t size_hint);
    EIO_Status Create(const std::string& pipename, size_t size_hint);
    EIO_Status Listen(const STimeout* timeout);
    EIO_Status Disconnect(void);
    EIO_Status Close(void);
    EIO_Status Read(void* buf, size_t count, size_t* n_read, const STimeout* timeout);
    EIO_Status Write(const void* buf, size_t count, size_t* n_written,
                     const STimeout* timeout);
    EIO_Status Wait(EIO_Event event, const STimeout* timeout);
    EIO_Status Status(EIO_Event direction) const
    {
        return m_IoSocket ? SOCK_Status(m_IoSocket, direction) : eIO_Closed;
    }

private:
    void x_SetBufferSize(const char* where, int subcode, size_t size_hint);
    bool x_IsOpen(const char* where, int subcode) const;

    LSOCK       m_LSocket;
    SOCK        m_IoSocket;
    std::string m_PipeName;
    size_t      m_PipeSize;
};

// Guards Open and Create: a second open would overwrite the socket pointers and leak what they
// hold. The path it prints is the one already open, since m_PipeName is assigned only after this
// check.
bool CNamedPipeHandle::x_IsOpen(const char* where, int subcode) const
{
    if (m_LSocket || m_IoSocket) {
        s_Post(where, subcode, "Named pipe already open at " + s_Quoted(m_PipeName));
        return true;
    }
    return false;
}

// Raises the kernel buffers of the I/O socket to at least size_hint bytes. This is a best effort:
// a zero hint or an unavailable descriptor skips it quietly, and a refused setsockopt is logged
// but does not fail the open or accept, so nothing is returned.
void CNamedPipeHandle::x_SetBufferSize(const char* where, int subcode, size_t size_hint)
{
    int fd = -1;
    if (!size_hint || SOCK_GetOSHandle(m_IoSocket, &fd, sizeof(fd)) != eIO_Ok || fd < 0)
        return;
    int wanted = static_cast<int>(size_hint);
    for (int option : {SO_SNDBUF, SO_RCVBUF}) {
        int current = 0;
        socklen_t len = sizeof(current);
        // A buffer that is already large enough is left alone, so the hint does not shrink it:
        // with 212992 in place a hint of 65536 changes nothing, while 300000 leads to setsockopt.
        if (getsockopt(fd, SOL_SOCKET, option, &current, &len) == 0 && current >= wanted)
            continue;
        if (setsockopt(fd, SOL_SOCKET, option, &wanted, sizeof(wanted)) != 0) {
            s_Post(where, subcode,
                   "UNIX socket set buffer size failed for " + s_Quoted(m_PipeName), errno);
        }
    }
}

EIO_Status CNamedPipeHandle::Open(const std::string& pipename, const STimeout* timeout,
                                  size_t size_hint)
{
    if (x_IsOpen("Open", 10))
        return eIO_Unknown;
    m_PipeName = pipename;
    m_PipeSize = 0;
    EIO_Status status = SOCK_CreateUNIX(pipename.c_str(), timeout, &m_IoSocket,
                                        nullptr, 0, 0);
    if (status != eIO_Ok) {
        m_IoSocket = nullptr;
        s_Post("Open", 10, "Named pipe SOCK_CreateUNIX(" + s_Quoted(pipename)
                           + ") failed: " + IO_StatusStr(status));
        return status;
    }
    SOCK_SetTimeout(m_IoSocket, eIO_Close, timeout);
    x_SetBufferSize("Open", 10, size_hint);
    return eIO_Ok;
}

EIO_Status CNamedPipeHandle::Create(const std::string& pipename, size_t size_hint)
{
    if (x_IsOpen("Create", 11))
        return eIO_Unknown;
    m_PipeName = pipename;
    m_PipeSize = size_hint;
    struct stat st;
    // lstat looks at the link itself, so a symbolic link at this path is refused like a regular
    // file, even if it points to a socket. An old socket file has to go first because bind fails
    // with EADDRINUSE on an existing path.
    if (lstat(pipename.c_str(), &st) == 0) {
        // Only a stale socket is ours to replace.
        if (!S_ISSOCK(st.st_mode)) {
            s_Post("Create", 11, "Named pipe path " + s_Quoted(pipename) + " already exists");
            return eIO_Closed;
        }
        unlink(pipename.c_str());
    }
    EIO_Status status = LSOCK_CreateUNIX(pipename.c_str(), 64, &m_LSocket, 0);
    if (status != eIO_Ok) {
        // A null listener after failure lets Create be tried again and keeps the destructor from
        // unlinking a path this handle does not serve.
        m_LSocket = nullptr;
        s_Post("Create", 11, "Named pipe LSOCK_CreateUNIX(" + s_Quoted(pipename)
                             + ") failed: " + IO_StatusStr(status));
        return status;
    }
    return eIO_Ok;
}

// Accepts one peer and keeps it in m_IoSocket. It needs a listener and no current peer, so a
// server must call Disconnect before the next Listen; otherwise the old socket would be
// overwritten.
EIO_Status CNamedPipeHandle::Listen(const STimeout* timeout)
{
    if (!m_LSocket || m_IoSocket) {
        s_Post("Listen", 12, "Named pipe not listening at " + s_Quoted(m_PipeName));
        return eIO_Closed;
    }
    EIO_Status status = LSOCK_Accept(m_LSocket, timeout, &m_IoSocket);
    if (status != eIO_Ok) {
        m_IoSocket = nullptr;
        // Running out of time is normal for a server that listens in a loop with a short timeout,
        // so only other failures are logged.
        if (status != eIO_Timeout) {
            s_Post("Listen", 12, "Named pipe LSOCK_Accept(" + s_Quoted(m_PipeName)
                                 + ") failed: " + IO_StatusStr(status));
        }
        return status;
    }
    // The accepted socket is new, so the size remembered from Create is applied again for each
    // peer.
    x_SetBufferSize("Listen", 12, m_PipeSize);
    return eIO_Ok;
}

EIO_Status CNamedPipeHandle::Disconnect(void)
{
    if (!m_IoSocket) {
        s_Post("Disconnect", 13, "Named pipe already closed at " + s_Quoted(m_PipeName));
        return eIO_Closed;
    }
    EIO_Status status = SOCK_Close(m_IoSocket);
    m_IoSocket = nullptr;
    return status;
}

// Closes the peer first and then the listener. The result is that of the I/O socket alone, so
// closing a server with no connected peer yields eIO_Closed.
EIO_Status CNamedPipeHandle::Close(void)
{
    EIO_Status status = eIO_Closed;
    if (m_IoSocket) {
        status = SOCK_Close(m_IoSocket);
        m_IoSocket = nullptr;
    }
    if (m_LSocket) {
        LSOCK_Close(m_LSocket);
        m_LSocket = nullptr;
    }
    return status;
}

EIO_Status CNamedPipeHandle::Read(void* buf, size_t count, size_t* n_read,
                                  const STimeout* timeout)
{
    if (!m_IoSocket) {
        s_Post("Read", 14, "Named pipe closed at " + s_Quoted(m_PipeName));
        return eIO_Closed;
    }
    if (!count)
        return eIO_Ok;
    EIO_Status status = SOCK_SetTimeout(m_IoSocket, eIO_Read, timeout);
    if (status != eIO_Ok)
        return status;
    return SOCK_Read(m_IoSocket, buf, count, n_read, eIO_ReadPlain);
}

EIO_Status CNamedPipeHandle::Write(const void* buf, size_t count, size_t* n_written,
                                   const STimeout* timeout)
{
    if (!m_IoSocket) {
        s_Post("Write", 15, "Named pipe closed at " + s_Quoted(m_PipeName));
        return eIO_Closed;
    }
    if (!count)
        return eIO_Ok;
    EIO_Status status = SOCK_SetTimeout(m_IoSocket, eIO_Write, timeout);
    if (status != eIO_Ok)
        return status;
    return SOCK_Write(m_IoSocket, buf, count, n_written, eIO_WritePlain);
}

EIO_Status CNamedPipeHandle::Wait(EIO_Event event, const STimeout* timeout)
{
    if (!m_IoSocket) {
        s_Post("Wait", 16, "Named pipe closed at " + s_Quoted(m_PipeName));
        return eIO_Closed;
    }
    return SOCK_Wait(m_IoSocket, event, timeout);
}

// ---------------------------------------------------------------------------

CNamedPipe::CNamedPipe(size_t size_hint)
    : m_PipeSize(size_hint), m_IsClientSide(false),
      m_NamedPipeHandle(new CNamedPipeHandle), m_OpenTimeout(nullptr),
      m_ReadTimeout(nullptr), m_WriteTimeout(nullptr), m_OpenTimeoutValue(),
      m_ReadTimeoutValue(), m_WriteTimeoutValue()
{}

CNamedPipe::~CNamedPipe(void)
{
    delete m_NamedPipeHandle;
}

// Wants write permission for owner, group and others together: mode 1777 passes, 0755 and 0700 do
// not. stat follows links, so a /tmp that links to such a directory still counts.
static bool s_IsWorldWritableDir(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == (S_IWUSR | S_IWGRP | S_IWOTH);
}

// A name with a slash is used as it stands; a bare one gets a directory in front, so "jobs"
// becomes "/var/tmp/jobs" if that directory qualifies. Client and server both come through here,
// so a bare name leads both to the same path on one machine, unless the fallback "." meets
// different working directories.
void CNamedPipe::x_SetName(const std::string& pipename)
{
    if (pipename.find('/') != std::string::npos) {
        m_PipeName = pipename;
        return;
    }
    const char* dir = s_IsWorldWritableDir("/var/tmp") ? "/var/tmp"
                    : s_IsWorldWritableDir("/tmp")     ? "/tmp" : ".";
    m_PipeName = std::string(dir) + "/" + pipename;
}

EIO_Status CNamedPipe::Close(void)
{
    return m_NamedPipeHandle ? m_NamedPipeHandle->Close() : eIO_Unknown;
}

EIO_Status CNamedPipe::Read(void* buf, size_t count, size_t* n_read)
{
    // Cleared before any check, so early returns report no bytes. The dummy below gives the handle
    // a valid place for the count when the caller passes none.
    if (n_read)
        *n_read = 0;
    if (!m_NamedPipeHandle)
        return eIO_Unknown;
    if (count && !buf)
        return eIO_InvalidArg;
    size_t dummy = 0;
    return m_NamedPipeHandle->Read(buf, count, n_read ? n_read : &dummy, m_ReadTimeout);
}

EIO_Status CNamedPipe::Write(const void* buf, size_t count, size_t* n_written)
{
    if (n_written)
        *n_written = 0;
    if (!m_NamedPipeHandle)
        return eIO_Unknown;
    if (count && !buf)
        return eIO_InvalidArg;
    size_t dummy = 0;
    return m_NamedPipeHandle->Write(buf, count, n_written ? n_written : &dummy,
                                    m_WriteTimeout);
}

EIO_Status CNamedPipe::Wait(EIO_Event event, const STimeout* timeout)
{
    if (!m_NamedPipeHandle)
        return eIO_Unknown;
    switch (event) {
    case eIO_Read:
    case eIO_Write:
    case eIO_ReadWrite:
        return m_NamedPipeHandle->Wait(event, timeout);
    default:
        return eIO_InvalidArg;
    }
}

EIO_Status CNamedPipe::Status(EIO_Event direction) const
{
    if (!m_NamedPipeHandle)
        return eIO_Unknown;
    switch (direction) {
    case eIO_Read:
    case eIO_Write:
        return m_NamedPipeHandle->Status(direction);
    default:
        return eIO_InvalidArg;
    }
}

EIO_Status CNamedPipe::SetTimeout(EIO_Event event, const STimeout* timeout)
{
    // The constant is compared by address as a marker for "keep what is set", so it must not reach
    // CORE_StoreTimeout. The check comes before the switch, and with this marker an unsupported
    // event also gives eIO_Ok.
    if (timeout == kConnDefaultTimeout)
        return eIO_Ok;
    switch (event) {
    case eIO_Open:
        m_OpenTimeout = CORE_StoreTimeout(timeout, &m_OpenTimeoutValue);
        break;
    case eIO_Read:
        m_ReadTimeout = CORE_StoreTimeout(timeout, &m_ReadTimeoutValue);
        break;
    case eIO_Write:
        m_WriteTimeout = CORE_StoreTimeout(timeout, &m_WriteTimeoutValue);
        break;
    case eIO_ReadWrite:
        m_ReadTimeout = CORE_StoreTimeout(timeout, &m_ReadTimeoutValue);
        m_WriteTimeout = CORE_StoreTimeout(timeout, &m_WriteTimeoutValue);
        break;
    default:
        return eIO_InvalidArg;
    }
    return eIO_Ok;
}

const STimeout* CNamedPipe::GetTimeout(EIO_Event event) const
{
    switch (event) {
    case eIO_Open:  return m_OpenTimeout;
    case eIO_Read:  return m_ReadTimeout;
    case eIO_Write: return m_WriteTimeout;
    default:        return kConnDefaultTimeout;
    }
}

CNamedPipeClient::CNamedPipeClient(size_t size_hint)
    : CNamedPipe(size_hint)
{
    m_IsClientSide = true;
}

// The result of Open is not reported here; a caller learns of a failure from Status(), which gives
// eIO_Closed while no socket is connected.
CNamedPipeClient::CNamedPipeClient(const std::string& pipename, const STimeout* timeout,
                                   size_t size_hint)
    : CNamedPipeClient(size_hint)
{
    Open(pipename, timeout, size_hint);
}

EIO_Status CNamedPipeClient::Open(const std::string& pipename, const STimeout* timeout,
                                  size_t size_hint)
{
    if (!m_NamedPipeHandle)
        return eIO_Unknown;
    if (size_hint)
        m_PipeSize = size_hint;
    x_SetName(pipename);
    SetTimeout(eIO_Open, timeout);
    return m_NamedPipeHandle->Open(m_PipeName, m_OpenTimeout, m_PipeSize);
}

EIO_Status CNamedPipeClient::Create(const std::string&, const STimeout*, size_t)
{
    return m_NamedPipeHandle ? eIO_InvalidArg : eIO_Unknown;
}

CNamedPipeServer::CNamedPipeServer(size_t size_hint)
    : CNamedPipe(size_hint)
{}

CNamedPipeServer::CNamedPipeServer(const std::string& pipename, const STimeout* timeout,
                                   size_t size_hint)
    : CNamedPipeServer(size_hint)
{
    Create(pipename, timeout, size_hint);
}

EIO_Status CNamedPipeServer::Open(const std::string&, const STimeout*, size_t)
{
    return m_NamedPipeHandle ? eIO_InvalidArg : eIO_Unknown;
}

// Creating does not wait, so the timeout is only stored and becomes the limit for later Listen
// calls. The size likewise takes effect when a peer is accepted.
EIO_Status CNamedPipeServer::Create(const std::string& pipename, const STimeout* timeout,
                                    size_t size_hint)
{
    if (!m_NamedPipeHandle)
        return eIO_Unknown;
    if (size_hint)
        m_PipeSize = size_hint;
    x_SetName(pipename);
    SetTimeout(eIO_Open, timeout);
    return m_NamedPipeHandle->Create(m_PipeName, m_PipeSize);
}

EIO_Status CNamedPipeServer::Listen(void)
{
    return m_NamedPipeHandle ? m_NamedPipeHandle->Listen(m_OpenTimeout) : eIO_Unknown;
}

EIO_Status CNamedPipeServer::Disconnect(void)
{
    return m_NamedPipeHandle ? m_NamedPipeHandle->Disconnect() : eIO_Unknown;
}

// --- the named-pipe connector ---------------------------------------------

namespace {
struct SNamedPipeConnector {
    CNamedPipeClient* pipe;
    std::string       pipename;
    size_t            size_hint;
};
}  // namespace

static SNamedPipeConnector* s_N(CONNECTOR c)
{
    return static_cast<SNamedPipeConnector*>(c->handle);
}

static const char* s_NpType(CONNECTOR)
{
    return "NAMEDPIPE";
}

static char* s_NpDescr(CONNECTOR c)
{
    return strdup(s_N(c)->pipename.c_str());
}

static EIO_Status s_NpOpen(CONNECTOR c, const STimeout* timeout)
{
    SNamedPipeConnector* h = s_N(c);
    return h->pipe->Open(h->pipename, timeout, h->size_hint);
}

static EIO_Status s_NpWait(CONNECTOR c, EIO_Event event, const STimeout* timeout)
{
    return s_N(c)->pipe->Wait(event, timeout);
}

static EIO_Status s_NpWrite(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                            const STimeout* timeout)
{
    CNamedPipeClient* pipe = s_N(c)->pipe;
    // The connector gets a timeout with each call while the pipe holds one per direction, so it is
    // stored first. kConnDefaultTimeout keeps the one from before.
    if (pipe->SetTimeout(eIO_Write, timeout) != eIO_Ok)
        return eIO_Unknown;
    return pipe->Write(buf, size, n_written);
}

static EIO_Status s_NpRead(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                           const STimeout* timeout)
{
    CNamedPipeClient* pipe = s_N(c)->pipe;
    if (pipe->SetTimeout(eIO_Read, timeout) != eIO_Ok)
        return eIO_Unknown;
    return pipe->Read(buf, size, n_read);
}

static EIO_Status s_NpStatus(CONNECTOR c, EIO_Event dir)
{
    return s_N(c)->pipe->Status(dir);
}

static EIO_Status s_NpClose(CONNECTOR c, const STimeout*)
{
    return s_N(c)->pipe->Close();
}

static void s_NpSetup(CONNECTOR c)
{
    // Static because the connector may use the table long after this function returns. The entries
    // must follow the field order of SConnectorMethods; the null one supplies no function for its
    // slot.
    static const SConnectorMethods kMethods = {
        s_NpType, s_NpDescr, s_NpOpen, s_NpWait, s_NpWrite,
        nullptr, s_NpRead, s_NpStatus, s_NpClose
    };
    CONNECTOR_SetMethods(c, kMethods, nullptr);
}

// Deleting the pipe also closes its socket. The CONNECTOR itself came from calloc, so it needs
// free() rather than delete.
static void s_NpDestroy(CONNECTOR c)
{
    SNamedPipeConnector* h = s_N(c);
    delete h->pipe;
    delete h;
    std::free(c);
}

CONNECTOR NAMEDPIPE_CreateConnector(const std::string& pipename, size_t size_hint)
{
    CONNECTOR c = static_cast<CONNECTOR>(std::calloc(1, sizeof(*c)));
    if (!c)
        return nullptr;
    SNamedPipeConnector* h = new (std::nothrow) SNamedPipeConnector;
    if (h)
        h->pipe = new (std::nothrow) CNamedPipeClient(0);
    if (!h || !h->pipe) {
        delete h;
        std::free(c);
        return nullptr;
    }
    h->pipename = pipename;
    h->size_hint = size_hint;
    c->handle = h;
    c->setup = s_NpSetup;
    c->destroy = s_NpDestroy;
    return c;
}

}  // namespace vorn
