#ifndef CONNECT___VORN_SOCKET_CONNECTOR__HPP
#define CONNECT___VORN_SOCKET_CONNECTOR__HPP

/// Simple connectors: over one socket, over a pair of files, and a memory
/// loop-back over a chunked buffer.

#include <connect/vorn_buffer.hpp>
#include <connect/vorn_connector.hpp>
#include <connect/vorn_socket.hpp>

namespace vorn {

CONNECTOR SOCK_CreateConnector(const char* host, unsigned short port,
                               unsigned short max_try);
CONNECTOR SOCK_CreateConnectorEx(const char* host, unsigned short port,
                                 unsigned short max_try, const void* init_data,
                                 size_t init_size, TSOCK_Flags flags);
/// Adopts a connected socket; closes it at close only when own is set.
CONNECTOR SOCK_CreateConnectorOnTop(SOCK sock, unsigned short own);
CONNECTOR SOCK_CreateConnectorOnTopEx(SOCK sock, unsigned short own, const char* hostport);

struct SFileConnAttrRec {
    int     write_mode;     ///< 0 truncate, 1 append, 2 seek
    int64_t write_offset;   ///< where writing starts in seek mode
    int64_t read_offset;
};
enum EFILE_ConnMode { eFCM_Truncate = 0, eFCM_Append = 1, eFCM_Seek = 2 };

CONNECTOR FILE_CreateConnector(const char* ifname, const char* ofname);
CONNECTOR FILE_CreateConnectorEx(const char* ifname, const char* ofname,
                                 const SFileConnAttrRec* attr);

CONNECTOR MEMORY_CreateConnector(void);
CONNECTOR MEMORY_CreateConnectorEx(BUF buf, unsigned int own_buf);

}  // namespace vorn

#endif  // CONNECT___VORN_SOCKET_CONNECTOR__HPP
