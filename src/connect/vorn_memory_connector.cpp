// The memory connector: what is written can be read back.

#include <connect/vorn_socket_connector.hpp>

#include <cstdlib>

namespace vorn {

namespace {
// Keeps written bytes in a BUF and gives them back to reads through the connector's method table.
// MEMORY_CreateConnectorEx builds the connector and s_Setup installs the methods; writes and reads
// then share one buffer, each recording its own last status for s_VT_Status. An empty buffer
// counts as closed for the reader, so nothing here waits and the time-outs are ignored.
struct SMemoryConnector {
    BUF          buf;
    unsigned int own_buf;
    EIO_Status   r_status;
    EIO_Status   w_status;
};
}  // namespace

static SMemoryConnector* s_H(CONNECTOR c)
{
    return static_cast<SMemoryConnector*>(c->handle);
}

static const char* s_VT_GetType(CONNECTOR)
{
    return "MEMORY";
}

static EIO_Status s_VT_Open(CONNECTOR c, const STimeout*)
{
    s_H(c)->r_status = s_H(c)->w_status = eIO_Ok;
    return eIO_Ok;
}

static EIO_Status s_VT_Wait(CONNECTOR c, EIO_Event event, const STimeout*)
{
    switch (event) {
    case eIO_Read:  return BUF_Size(s_H(c)->buf) ? eIO_Ok : eIO_Closed;
    case eIO_Write: return eIO_Ok;
    default:        return eIO_InvalidArg;
    }
}

static EIO_Status s_VT_Write(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                             const STimeout*)
{
    SMemoryConnector* h = s_H(c);
    // A call for no bytes leaves *n_written and the last status untouched.
    if (!size)
        return eIO_Ok;
    // Passes the address, since the buffer may still be null before the first write.
    if (!BUF_Write(&h->buf, buf, size)) {
        h->w_status = eIO_Unknown;
        return eIO_Unknown;
    }
    *n_written = size;
    h->w_status = eIO_Ok;
    return eIO_Ok;
}

static EIO_Status s_VT_Read(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                            const STimeout*)
{
    SMemoryConnector* h = s_H(c);
    if (!size)
        return eIO_Ok;
    *n_read = BUF_Read(h->buf, buf, size);
    // Closed is not final: after another write, reads succeed again.
    h->r_status = *n_read ? eIO_Ok : eIO_Closed;
    return h->r_status;
}

static EIO_Status s_VT_Status(CONNECTOR c, EIO_Event dir)
{
    switch (dir) {
    case eIO_Read:  return s_H(c)->r_status;
    case eIO_Write: return s_H(c)->w_status;
    default:        return eIO_InvalidArg;
    }
}

static EIO_Status s_VT_Close(CONNECTOR c, const STimeout*)
{
    // Drops unread data but keeps the buffer itself, even one that belongs to the caller.
    BUF_Erase(s_H(c)->buf);
    return eIO_Ok;
}

static void s_Setup(CONNECTOR c)
{
    static const SConnectorMethods kMethods = {
        s_VT_GetType, nullptr, s_VT_Open, s_VT_Wait, s_VT_Write,
        nullptr, s_VT_Read, s_VT_Status, s_VT_Close
    };
    CONNECTOR_SetMethods(c, kMethods, nullptr);
}

static void s_Destroy(CONNECTOR c)
{
    SMemoryConnector* h = s_H(c);
    if (h->own_buf)
        BUF_Destroy(h->buf);
    std::free(h);
    std::free(c);
}

CONNECTOR MEMORY_CreateConnectorEx(BUF buf, unsigned int own_buf)
{
    CONNECTOR c = static_cast<CONNECTOR>(std::calloc(1, sizeof(*c)));
    SMemoryConnector* h = static_cast<SMemoryConnector*>(std::calloc(1, sizeof(*h)));
    if (!c || !h) {
        // Either pointer may be null here, which free accepts.
        std::free(c);
        std::free(h);
        return nullptr;
    }
    h->buf = buf;
    // A buffer that the connector makes for itself has no other owner, so the caller's own_buf
    // counts only when a buffer was passed.
    h->own_buf = buf ? own_buf : 1;
    c->handle = h;
    c->setup = s_Setup;
    c->destroy = s_Destroy;
    return c;
}

CONNECTOR MEMORY_CreateConnector(void)
{
    return MEMORY_CreateConnectorEx(nullptr, 0);
}

}  // namespace vorn
