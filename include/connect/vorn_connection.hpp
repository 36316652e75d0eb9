#ifndef CONNECT___VORN_CONNECTION__HPP
#define CONNECT___VORN_CONNECTION__HPP

/// CONN: byte I/O over a stack of connectors, opened lazily on first use,
/// with time-outs, callbacks, peeking, pushback and line reading.  One
/// thread at a time.

#include <connect/vorn_buffer.hpp>
#include <connect/vorn_connector.hpp>
#include <connect/vorn_socket.hpp>

namespace vorn {

struct SConnectionTag;
typedef SConnectionTag* CONN;

enum EConnCallbackType {
    eCONN_OnClose   = 0,
    eCONN_OnRead    = 1,
    eCONN_OnWrite   = 2,
    eCONN_OnFlush   = 3,
    eCONN_OnTimeout = 4,
    eCONN_OnOpen    = 8
};

typedef EIO_Status (*FConnCallback)(CONN conn, unsigned int type, void* data);
struct SConnCallbackRec {
    FConnCallback func;
    void*         data;
};

typedef unsigned int TCONN_Flags;
enum ECONN_Flag {
    fCONN_Untie      = 0x01,   ///< reads never flush pending output first
    fCONN_Supplement = 0x40    ///< results report the connector's status even when data moved
};

EIO_Status  CONN_Create(CONNECTOR connector, CONN* conn);
EIO_Status  CONN_CreateEx(CONNECTOR connector, TCONN_Flags flags, CONN* conn);
EIO_Status  CONN_ReInit(CONN conn, CONNECTOR connector);
EIO_Status  CONN_Close(CONN conn);
const char* CONN_GetType(CONN conn);
char*       CONN_Description(CONN conn);
uint64_t    CONN_GetPosition(CONN conn, EIO_Event event);
EIO_Status  CONN_SetTimeout(CONN conn, EIO_Event event, const STimeout* timeout);
const STimeout* CONN_GetTimeout(CONN conn, EIO_Event event);
EIO_Status  CONN_Wait(CONN conn, EIO_Event event, const STimeout* timeout);
EIO_Status  CONN_Write(CONN conn, const void* buf, size_t size, size_t* n_written,
                       EIO_WriteMethod how);
EIO_Status  CONN_Pushback(CONN conn, const void* data, size_t size);
EIO_Status  CONN_Flush(CONN conn);
EIO_Status  CONN_Read(CONN conn, void* buf, size_t size, size_t* n_read,
                      EIO_ReadMethod how);
EIO_Status  CONN_ReadLine(CONN conn, char* line, size_t size, size_t* n_read);
EIO_Status  CONN_Status(CONN conn, EIO_Event dir);
EIO_Status  CONN_SetCallback(CONN conn, EConnCallbackType type,
                             const SConnCallbackRec* new_cb, SConnCallbackRec* old_cb);
EIO_Status  CONN_GetSOCK(CONN conn, SOCK* sock);
EIO_Status  CONN_SetFlags(CONN conn, TCONN_Flags flags);
TCONN_Flags CONN_GetFlags(CONN conn);
EIO_Status  CONN_SetUserData(CONN conn, void* data);
void*       CONN_GetUserData(CONN conn);
EIO_Status  CONN_StripToPattern(CONN conn, const void* pattern, size_t pattern_size,
                                BUF* discard, size_t* n_discarded);

/// Type text of the socket connector, compared by identity.
extern const char kSocketConnectorType[];

}  // namespace vorn

#endif  // CONNECT___VORN_CONNECTION__HPP
