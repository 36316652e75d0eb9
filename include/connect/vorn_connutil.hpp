#ifndef CONNECT___VORN_CONNUTIL__HPP
#define CONNECT___VORN_CONNUTIL__HPP

/// Connection parameters (SConnNetInfo) read from the environment and the
/// core registry, their editing (URL, arguments, extra header lines), URL
/// and MIME helpers, the firewall port set, and bare HTTP requests.

#include <connect/vorn_socket.hpp>

namespace vorn {

enum ENetScheme {
    eScheme_Unspec = 0,
    eScheme_Https  = 1,
    eScheme_File   = 2,
    eScheme_Http   = 3,
    eScheme_Ftp    = 4
};

typedef unsigned int TReqMethod;
enum EReqMethod {
    eHttpMethod_Any     = 0,
    eHttpMethod_Get     = 1,
    eHttpMethod_Post    = 2,
    eHttpMethod_Head    = 3,
    eHttpMethod_Connect = 4,
    eHttpMethod_Put     = 16,
    eHttpMethod_Patch   = 17,
    eHttpMethod_Trace   = 18,
    eHttpMethod_Delete  = 19,
    eHttpMethod_Options = 20
};
static const TReqMethod fHttpMethod_V11 = 8;

enum EFirewallMode {
    eFirewall_Off      = 0,
    eFirewall_Adaptive = 1,
    eFirewall_Only     = 2,
    eFirewall_Fallback = 3
};

enum EDebugPrintout {
    eDebugPrint_None = 0,
    eDebugPrint_Some = 1,
    eDebugPrint_Data = 2
};

static const uint32_t kConnNetInfoMagic = 0x600DF00D;

struct SConnNetInfo {
    char           client_host[256];
    unsigned       scheme         : 3;
    unsigned       req_method     : 5;
    unsigned       http11         : 1;
    unsigned       external       : 1;
    unsigned       firewall       : 2;
    unsigned       stateless      : 1;
    unsigned       lb_disable     : 1;
    unsigned       debug_printout : 2;
    unsigned       http_push_auth : 1;
    unsigned       http_proxy_leak: 1;
    unsigned       reserved       : 14;
    char           user[64];
    char           pass[64];
    char           host[256];
    unsigned short port;
    char           path[2048];
    char           args[2048];
    char           http_proxy_host[256];
    unsigned short http_proxy_port;
    char           http_proxy_user[64];
    char           http_proxy_pass[64];
    unsigned short max_try;
    const STimeout* timeout;
    const char*    http_user_header;
    const char*    http_referer;
    VORN_CRED      credentials;
    uint32_t       magic;
    STimeout       timeout_storage;
    char           service[1];
};

/// Text of a method ("GET/1.1" with the HTTP/1.1 flag), none when unknown.
const char* ConnNetInfo_MethodStr(TReqMethod method);
const char* ConnNetInfo_SchemeStr(ENetScheme scheme);

int   ConnNetInfo_Boolean(const char* str);
/// The value of a connection setting for a service (see the lookup order).
char* ConnNetInfo_GetValue(const char* service, const char* param, char* value,
                           size_t value_size, const char* def_value);

SConnNetInfo* ConnNetInfo_Create(const char* service);
SConnNetInfo* ConnNetInfo_Clone(const SConnNetInfo* info);
void          ConnNetInfo_Destroy(SConnNetInfo* info);
int           ConnNetInfo_SetTimeout(SConnNetInfo* info, const STimeout* timeout);
/// The URL text (free()), none when it cannot be built.
char*         ConnNetInfo_URL(const SConnNetInfo* info);
void          ConnNetInfo_Log(const SConnNetInfo* info, ELOG_Severity sev, LOG log);

int  ConnNetInfo_ParseURL(SConnNetInfo* info, const char* url);
int  ConnNetInfo_SetUserHeader(SConnNetInfo* info, const char* header);
int  ConnNetInfo_AppendUserHeader(SConnNetInfo* info, const char* header);
int  ConnNetInfo_OverrideUserHeader(SConnNetInfo* info, const char* header);
int  ConnNetInfo_ExtendUserHeader(SConnNetInfo* info, const char* header);
int  ConnNetInfo_DeleteUserHeader(SConnNetInfo* info, const char* header);
int  ConnNetInfo_AppendArg(SConnNetInfo* info, const char* arg, const char* val);
int  ConnNetInfo_PrependArg(SConnNetInfo* info, const char* arg, const char* val);
int  ConnNetInfo_DeleteArg(SConnNetInfo* info, const char* arg);
int  ConnNetInfo_DeleteAllArgs(SConnNetInfo* info, const char* args);
int  ConnNetInfo_PreOverrideArg(SConnNetInfo* info, const char* arg, const char* val);
int  ConnNetInfo_PostOverrideArg(SConnNetInfo* info, const char* arg, const char* val);
int  ConnNetInfo_SetupStandardArgs(SConnNetInfo* info, const char* service);

void URL_EncodeEx(const void* src_buf, size_t src_size, size_t* src_read,
                  void* dst_buf, size_t dst_size, size_t* dst_written,
                  const char* allow_symbols);
void URL_Encode(const void* src_buf, size_t src_size, size_t* src_read,
                void* dst_buf, size_t dst_size, size_t* dst_written);
int  URL_DecodeEx(const void* src_buf, size_t src_size, size_t* src_read,
                  void* dst_buf, size_t dst_size, size_t* dst_written,
                  const char* allow_symbols);
int  URL_Decode(const void* src_buf, size_t src_size, size_t* src_read,
                void* dst_buf, size_t dst_size, size_t* dst_written);

typedef int EMimeType;
typedef int EMimeSubtype;
typedef int EMimeEncoding;
char* MIME_ComposeContentTypeEx(EMimeType type, EMimeSubtype subtype,
                                EMimeEncoding encoding, char* buf, size_t bufsize);
int   MIME_ParseContentTypeEx(const char* str, EMimeType* type, EMimeSubtype* subtype,
                              EMimeEncoding* encoding);

void  SERV_InitFirewallPorts(void);
int   SERV_AddFirewallPort(unsigned short port);
int   SERV_IsFirewallPort(unsigned short port);
void  SERV_PrintFirewallPorts(char* buf, size_t bufsize, EFirewallMode mode);

/// Resolved service name (free()), or none.
char* SERV_ServiceName(const char* service);

EIO_Status URL_ConnectEx(const char* host, unsigned short port, const char* path,
                         const char* args, TReqMethod req_method, size_t content_length,
                         const STimeout* o_timeout, const STimeout* rw_timeout,
                         const char* user_hdr, VORN_CRED cred, TSOCK_Flags flags,
                         SOCK* sock);
SOCK       URL_Connect(const char* host, unsigned short port, const char* path,
                       const char* args, TReqMethod req_method, size_t content_length,
                       const STimeout* o_timeout, const STimeout* rw_timeout,
                       const char* user_hdr, int encode_args, TSOCK_Flags flags);

}  // namespace vorn

#endif  // CONNECT___VORN_CONNUTIL__HPP
