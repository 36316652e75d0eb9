// The socket connector.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_socket_connector.hpp>
#include "vorn_priv.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {

const char kSocketConnectorType[] = "SOCK";

namespace {
struct SSockConnector {
    SOCK           sock;       // first: the connection reads it from here
    const char*    host;
    unsigned short port;
    unsigned short try_own;    // attempts, or for adopted sockets: owned
    TSOCK_Flags    flags;
    size_t         size;
    void*          data;
};
}  // namespace

static SSockConnector* s_H(CONNECTOR c)
{
    return static_cast<SSockConnector*>(c->handle);
}

static const char* s_VT_GetType(CONNECTOR)
{
    return kSocketConnectorType;
}

static char* s_VT_Descr(CONNECTOR c)
{
    SSockConnector* h = s_H(c);
    if (!h->host)
        return nullptr;
    std::string d = h->host;
    if (h->port)
        d += ":" + std::to_string(h->port);
    return strdup(d.c_str());
}

static EIO_Status s_VT_Open(CONNECTOR c, const STimeout* timeout)
{
    SSockConnector* h = s_H(c);
    if (h->sock)
        return eIO_Ok;
    if (!h->port)
        return eIO_Closed;
    EIO_Status status = eIO_Closed;
    for (unsigned short i = 0; i < h->try_own; ++i) {
        status = SOCK_CreateEx(h->host, h->port, timeout, &h->sock, h->data, h->size,
                               h->flags);
        if (h->sock)
            return status;
    }
    if (h->try_own > 1) {
        char* d = s_VT_Descr(c);
        CORE_LOGF(302, 163, eSev_Error, "SOCK_Open",
                  "[%s%s%s]  Too many failed attempts (%hu), giving up", "SOCK",
                  d && *d ? "; " : "", d ? d : "", h->try_own);
        std::free(d);
    }
    return status;
}

static EIO_Status s_VT_Wait(CONNECTOR c, EIO_Event event, const STimeout* timeout)
{
    return SOCK_Wait(s_H(c)->sock, event, timeout);
}

static EIO_Status s_VT_Write(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                             const STimeout* timeout)
{
    SOCK s = s_H(c)->sock;
    SOCK_SetTimeout(s, eIO_Write, timeout);
    return SOCK_Write(s, buf, size, n_written, eIO_WritePlain);
}

static EIO_Status s_VT_Read(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                            const STimeout* timeout)
{
    SOCK s = s_H(c)->sock;
    SOCK_SetTimeout(s, eIO_Read, timeout);
    return SOCK_Read(s, buf, size, n_read, eIO_ReadPlain);
}

static EIO_Status s_VT_Status(CONNECTOR c, EIO_Event dir)
{
    return SOCK_Status(s_H(c)->sock, dir);
}

static EIO_Status s_VT_Close(CONNECTOR c, const STimeout* timeout)
{
    SSockConnector* h = s_H(c);
    EIO_Status status = eIO_Ok;
    if (h->sock && h->try_own) {
        SOCK_SetTimeout(h->sock, eIO_Close, timeout);
        status = SOCK_Close(h->sock);
    }
    h->sock = nullptr;
    return status;
}

static void s_Setup(CONNECTOR c)
{
    static const SConnectorMethods kMethods = {
        s_VT_GetType, s_VT_Descr, s_VT_Open, s_VT_Wait, s_VT_Write,
        nullptr, s_VT_Read, s_VT_Status, s_VT_Close
    };
    CONNECTOR_SetMethods(c, kMethods, nullptr);
}

static void s_Destroy(CONNECTOR c)
{
    std::free(c->handle);
    std::free(c);
}

/// Handle, host text and data copy in one allocation.
static CONNECTOR s_Make(SOCK sock, const char* host, unsigned short port,
                        unsigned short try_own, const void* data, size_t size,
                        TSOCK_Flags flags)
{
    size_t hlen = host ? std::strlen(host) + 1 : 0;
    CONNECTOR c = static_cast<CONNECTOR>(std::calloc(1, sizeof(*c)));
    SSockConnector* h = static_cast<SSockConnector*>(
        std::calloc(1, sizeof(*h) + hlen + size));
    if (!c || !h) {
        std::free(c);
        std::free(h);
        return nullptr;
    }
    char* extra = reinterpret_cast<char*>(h + 1);
    h->sock = sock;
    if (host) {
        std::memcpy(extra, host, hlen);
        h->host = extra;
    }
    h->port = port;
    h->try_own = try_own;
    h->flags = flags;
    if (data && size) {
        h->data = extra + hlen;
        std::memcpy(h->data, data, size);
        h->size = size;
    }
    c->handle = h;
    c->setup = s_Setup;
    c->destroy = s_Destroy;
    return c;
}

CONNECTOR SOCK_CreateConnectorEx(const char* host, unsigned short port,
                                 unsigned short max_try, const void* init_data,
                                 size_t init_size, TSOCK_Flags flags)
{
    if (!port)
        return s_Make(nullptr, host, 0, max_try ? 1 : 0, nullptr, 0, flags);
    return s_Make(nullptr, host, port, max_try ? max_try : 1, init_data, init_size, flags);
}

CONNECTOR SOCK_CreateConnector(const char* host, unsigned short port, unsigned short max_try)
{
    return SOCK_CreateConnectorEx(host, port, max_try, nullptr, 0, fSOCK_LogDefault);
}

CONNECTOR SOCK_CreateConnectorOnTop(SOCK sock, unsigned short own)
{
    char addr[64];
    const char* host = nullptr;
    unsigned short port = 0;
    if (sock && SOCK_GetPeerAddressStringEx(sock, addr, sizeof(addr), eSAF_IP)) {
        host = addr;
        port = SOCK_GetRemotePort(sock, eNH_HostByteOrder);
    }
    return s_Make(sock, host, port, own ? 1 : 0, nullptr, 0, fSOCK_LogDefault);
}

CONNECTOR SOCK_CreateConnectorOnTopEx(SOCK sock, unsigned short own, const char* hostport)
{
    return s_Make(sock, hostport, 0, own ? 1 : 0, nullptr, 0, fSOCK_LogDefault);
}

}  // namespace vorn
