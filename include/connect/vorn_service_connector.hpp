#ifndef CONNECT___VORN_SERVICE_CONNECTOR__HPP
#define CONNECT___VORN_SERVICE_CONNECTOR__HPP

/// @file vorn_service_connector.hpp
/// A connector to a named service instead of a fixed address.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_connutil.hpp>
#include <connect/vorn_http_connector.hpp>

namespace vorn {

/// Server types wanted of a service; none means any.
typedef unsigned int TSERV_Type;
static const TSERV_Type fSERV_Any = 0;
/// Stateless (HTTP) connections only.
static const TSERV_Type fSERV_Stateless = 0x100000;

struct SSERV_Info;
struct SSERV_IterTag;
typedef SSERV_IterTag* SERV_ITER;

typedef void (*FSERVICE_Reset)(void* data);
typedef int  (*FSERVICE_Adjust)(SConnNetInfo* net_info, void* data, unsigned int n);
typedef void (*FSERVICE_Cleanup)(void* data);
typedef EHTTP_HeaderParse (*FSERVICE_ParseHeader)(const char* header, void* data,
                                                  int server_error);
typedef const SSERV_Info* (*FSERVICE_GetNextInfo)(void* data, SERV_ITER iter);

/// The caller's hooks; every one may be empty.
struct SSERVICE_Extra {
    void*                data;
    FSERVICE_Reset       reset;
    FSERVICE_Adjust      adjust;
    FSERVICE_Cleanup     cleanup;
    FSERVICE_ParseHeader parse_header;
    FSERVICE_GetNextInfo get_next_info;
    THttpConnFlags       flags;
};

/// The scheme a service is reached by: its "SCHEME" setting when that
/// names plain HTTP, else HTTPS.
unsigned SERV_GetScheme(const char* service);

/// Null for a missing or unresolvable name, or a service whose host is
/// not configured.
CONNECTOR SERVICE_CreateConnectorEx(const char* service, TSERV_Type types,
                                    const SConnNetInfo* net_info,
                                    const SSERVICE_Extra* extra);

} // namespace vorn

#endif
