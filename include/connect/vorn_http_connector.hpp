#ifndef CONNECT___VORN_HTTP_CONNECTOR__HPP
#define CONNECT___VORN_HTTP_CONNECTOR__HPP

/// The HTTP connector: what is written becomes a request body, what is
/// read is the response body; the request goes out lazily, the response
/// header is read and interpreted (retries, redirects, authentication)
/// before any body byte is handed out.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_connutil.hpp>

namespace vorn {

typedef unsigned int THttpConnFlags;
/// The name the connection streams use for the same flags.
typedef THttpConnFlags THTTP_Flags;
enum EHttpConnFlag {
    fHCF_Reconnect             = 0x0001,
    fHCF_FlushSends            = 0x0002,
    fHCF_HeaderToReader        = 0x0004,
    fHCF_EncodeArgs            = 0x0008,
    fHCF_DecodeInput           = 0x0010,   ///< HTTP/1.0
    fHCF_SendAuthFirst         = 0x0010,   ///< HTTP/1.1
    fHCF_EncodeOutput          = 0x0020,   ///< HTTP/1.0
    fHCF_StreamChunked         = 0x0020,   ///< HTTP/1.1
    fHCF_NoReadOnWrite         = 0x0040,
    fHCF_DiscardUnread         = 0x0080,
    fHCF_SingleTry             = 0x0100,
    fHCF_NoRequestIds          = 0x0200,
    fHCF_AllowInsecureRedirect = 0x0400,
    fHCF_AdjustRedirects       = 0x0800,
    fHCF_QuietNoMessage        = 0x1000
};

enum EHTTP_HeaderParse {
    eHPR_Error         = 0,
    eHPR_Success       = 1,
    eHPR_KeepErrorBody = 2,
    eHPR_Done          = 3
};

/// The whole response header; server_error is 0 for 2xx, -1 when the
/// status line was unreadable, else the status code.
typedef EHTTP_HeaderParse (*FHttpParseHeader)(const char* http_header, void* user_data,
                                              int server_error);
/// Non-zero allows a retry (parameters may be changed first); a failure
/// count of 0 means a redirect is about to be followed.
typedef int  (*FHttpAdjust)(SConnNetInfo* net_info, void* user_data,
                            unsigned int failure_count);
typedef void (*FHttpCleanup)(void* user_data);

CONNECTOR HTTP_CreateConnector(const SConnNetInfo* net_info, const char* user_header,
                               THttpConnFlags flags);
CONNECTOR HTTP_CreateConnectorEx(const SConnNetInfo* net_info, THttpConnFlags flags,
                                 FHttpParseHeader parse_header, void* user_data,
                                 FHttpAdjust adjust, FHttpCleanup cleanup);

/// A socket connected through the HTTP proxy of net_info to its host and
/// port (CONNECT); init_data goes out right after the request.
EIO_Status HTTP_CreateTunnelEx(const SConnNetInfo* net_info, THttpConnFlags flags,
                               const void* init_data, size_t init_size, SOCK* sock);
EIO_Status HTTP_CreateTunnel(const SConnNetInfo* net_info, THttpConnFlags flags, SOCK* sock);

/// Receives the text of each "VORN-Message:" header (once per hook).
typedef void (*FHTTP_VornMessageHook)(const char* message);
void HTTP_SetVornMessageHook(FHTTP_VornMessageHook hook);

/// Largest response header accepted; longer ones fail the exchange.
static const size_t kHttpMaxHeaderSize = 128 * 1024;

}  // namespace vorn

#endif  // CONNECT___VORN_HTTP_CONNECTOR__HPP
