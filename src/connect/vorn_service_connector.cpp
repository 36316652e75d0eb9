// The connector to a named service.

#include <connect/vorn_service_connector.hpp>
#include "vorn_priv.hpp"

#include <cstdlib>
#include <strings.h>

namespace vorn {

unsigned SERV_GetScheme(const char* service)
{
    char scheme[16];
    ConnNetInfo_GetValue(service, "SCHEME", scheme, sizeof(scheme), "");
    return strcasecmp(scheme, "http") == 0 ? eScheme_Http : eScheme_Https;
}

// Seam: in place of the service iterator and its mappers, the one server
// of a service is the host, port and path of its own connection
// settings, reached over stateless HTTP.  A service whose settings name no
// host is not found: nothing is sent to a built-in default address.
CONNECTOR SERVICE_CreateConnectorEx(const char* service, TSERV_Type /*types*/,
                                    const SConnNetInfo* net_info,
                                    const SSERVICE_Extra* extra)
{
    if (!service || !*service)
        return nullptr;
    char* name = SERV_ServiceName(service);
    if (!name)
        return nullptr;
    char host[256];
    ConnNetInfo_GetValue(name, "HOST", host, sizeof(host), "");
    if (!*host) {
        CORE_LOGF(0, 0, eSev_Error, "SERVICE_CreateConnectorEx", "[%s]  Service not found",
                  service);
        std::free(name);
        return nullptr;
    }
    SConnNetInfo* info = net_info ? ConnNetInfo_Clone(net_info) : ConnNetInfo_Create(name);
    std::free(name);
    if (!info)
        return nullptr;
    info->stateless = 1;
    // a secure connection unless the caller or the settings chose one
    if (info->scheme == eScheme_Unspec)
        info->scheme = SERV_GetScheme(service);
    THttpConnFlags flags = fHCF_Reconnect;
    FHttpParseHeader parse = nullptr;
    FHttpAdjust adjust = nullptr;
    FHttpCleanup cleanup = nullptr;
    void* data = nullptr;
    if (extra) {
        flags |= extra->flags & (extra->adjust ? 0x902 : 0x102);
        parse = reinterpret_cast<FHttpParseHeader>(extra->parse_header);
        adjust = extra->adjust;
        cleanup = extra->cleanup;
        data = extra->data;
    }
    CONNECTOR c = HTTP_CreateConnectorEx(info, flags, parse, data, adjust, cleanup);
    ConnNetInfo_Destroy(info);
    return c;
}

}  // namespace vorn
