#ifndef CONNECT___VORN_SERVICE_CONNECTOR__HPP
#define CONNECT___VORN_SERVICE_CONNECTOR__HPP

/// @file vorn_service_connector.hpp
/// A connector to a named service instead of a fixed address.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_connutil.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_service.hpp>

namespace vorn {

typedef void (*TServiceResetHook)(void* data);
typedef int  (*TServiceAdjustHook)(SConnNetInfo* net_info, void* data, unsigned int n);
typedef void (*TServiceCleanupHook)(void* data);
typedef EHTTP_HeaderParse (*TServiceHeaderHook)(const char* header, void* data,
                                                int server_error);
typedef const SSERV_Info* (*TServiceNextInfoHook)(void* data, SERV_ITER iter);

/// The caller's hooks; every one may be empty.
struct SSERVICE_Extra {
    void*                data;
    TServiceResetHook    reset;
    TServiceAdjustHook   adjust;
    TServiceCleanupHook  cleanup;
    TServiceHeaderHook   parse_header;
    TServiceNextInfoHook get_next_info;
    THttpConnFlags       flags;
};

/// The scheme a service is reached by: its "SCHEME" setting when that
/// names plain HTTP, else HTTPS.
unsigned SERV_GetScheme(const char* service);

/// Null for a missing or unresolvable name, or a service no mapper finds.
CONNECTOR SERVICE_CreateConnectorEx(const char* service, TSERV_Type types,
                                    const SConnNetInfo* net_info,
                                    const SSERVICE_Extra* extra);

} // namespace vorn

#endif
