#ifndef CONNECT___VORN_HTTP_CONNECTOR__HPP
#define CONNECT___VORN_HTTP_CONNECTOR__HPP

/// The HTTP connector: what is written becomes a request body, what is
/// read is the response body; the request goes out lazily, the response
/// header is read and interpreted (retries, redirects, authentication)
/// before any body byte is handed out.

#include <connect/vorn_connector.hpp>
#include <connect/vorn_connutil.hpp>

namespace vorn {

typedef unsigned int THTTP_Flags;
enum EHTTP_Flag {
    fHTTP_AutoReconnect         = 0x0001,
    fHTTP_FlushSends            = 0x0002,
    fHTTP_KeepHeader            = 0x0004,
    fHTTP_UrlEncodeArgs         = 0x0008,
    fHTTP_UrlDecodeInput        = 0x0010,
    fHTTP_PushAuth              = 0x0010,
    fHTTP_UrlEncodeOutput       = 0x0020,
    fHTTP_WriteThru             = 0x0020,
    fHTTP_NoReadOnWrite         = 0x0040,
    fHTTP_DiscardUnread         = 0x0080,
    fHTTP_SingleTry             = 0x0100,
    fHTTP_NoRequestIds          = 0x0200,
    fHTTP_InsecureRedirect      = 0x0400,
    fHTTP_AdjustOnRedirect      = 0x0800,
    fHTTP_SuppressMessages      = 0x1000
};
// The names these flags have in the connector's own vocabulary.
static const THTTP_Flags fHCF_Reconnect             = fHTTP_AutoReconnect;
static const THTTP_Flags fHCF_FlushSends            = fHTTP_FlushSends;
static const THTTP_Flags fHCF_HeaderToReader        = fHTTP_KeepHeader;
static const THTTP_Flags fHCF_EncodeArgs            = fHTTP_UrlEncodeArgs;
static const THTTP_Flags fHCF_DecodeInput           = fHTTP_UrlDecodeInput;
static const THTTP_Flags fHCF_SendAuthFirst         = fHTTP_PushAuth;
static const THTTP_Flags fHCF_EncodeOutput          = fHTTP_UrlEncodeOutput;
static const THTTP_Flags fHCF_StreamChunked         = fHTTP_WriteThru;
static const THTTP_Flags fHCF_NoReadOnWrite         = fHTTP_NoReadOnWrite;
static const THTTP_Flags fHCF_DiscardUnread         = fHTTP_DiscardUnread;
static const THTTP_Flags fHCF_SingleTry             = fHTTP_SingleTry;
static const THTTP_Flags fHCF_NoRequestIds          = fHTTP_NoRequestIds;
static const THTTP_Flags fHCF_AllowInsecureRedirect = fHTTP_InsecureRedirect;
static const THTTP_Flags fHCF_AdjustRedirects       = fHTTP_AdjustOnRedirect;
static const THTTP_Flags fHCF_QuietNoMessage        = fHTTP_SuppressMessages;

enum EHTTP_HeaderParse {
    eHPR_Error         = 0,
    eHPR_Success       = 1,
    eHPR_KeepErrorBody = 2,
    eHPR_Done          = 3
};

/// The whole response header; server_error is 0 for 2xx, -1 when the
/// status line was unreadable, else the status code.
typedef EHTTP_HeaderParse (*FHTTP_ParseHeader)(const char* http_header, void* user_data,
                                               int server_error);
/// Non-zero allows a retry (parameters may be changed first); a failure
/// count of 0 means a redirect is about to be followed.
typedef int  (*FHTTP_Adjust)(SConnNetInfo* net_info, void* user_data,
                             unsigned int failure_count);
typedef void (*FHTTP_Cleanup)(void* user_data);

CONNECTOR HTTP_CreateConnector(const SConnNetInfo* net_info, const char* user_header,
                               THTTP_Flags flags);
CONNECTOR HTTP_CreateConnectorEx(const SConnNetInfo* net_info, THTTP_Flags flags,
                                 FHTTP_ParseHeader parse_header, void* user_data,
                                 FHTTP_Adjust adjust, FHTTP_Cleanup cleanup);

/// A socket connected through the HTTP proxy of net_info to its host and
/// port (CONNECT); init_data goes out right after the request.
EIO_Status HTTP_CreateTunnelEx(const SConnNetInfo* net_info, THTTP_Flags flags,
                               const void* init_data, size_t init_size, SOCK* sock);
EIO_Status HTTP_CreateTunnel(const SConnNetInfo* net_info, THTTP_Flags flags, SOCK* sock);

/// Receives the text of each "VORN-Message:" header (once per hook).
typedef void (*FHTTP_VornMessageHook)(const char* message);
void HTTP_SetVornMessageHook(FHTTP_VornMessageHook hook);

/// Largest response header accepted; longer ones fail the exchange.
static const size_t kHttpMaxHeaderSize = 128 * 1024;

}  // namespace vorn

#endif  // CONNECT___VORN_HTTP_CONNECTOR__HPP
