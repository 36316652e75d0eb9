#ifndef CONNECT___VORN_SERVER_INFO__HPP
#define CONNECT___VORN_SERVER_INFO__HPP

/// @file vorn_server_info.hpp
/// Server information records: one server of a named service, held in one
/// heap block (released with free) and written as one line of text.

#include <connect/vorn_connutil.hpp>
#include <connect/vorn_ipv6.hpp>

#include <cstddef>

namespace vorn {

/// Server types; HTTP is the union of its two methods.
enum ESERV_Type {
    fSERV_Vornd      = 0x01,
    fSERV_Standalone = 0x02,
    fSERV_HttpGet    = 0x04,
    fSERV_HttpPost   = 0x08,
    fSERV_Http       = fSERV_HttpGet | fSERV_HttpPost,
    fSERV_Firewall   = 0x10,
    fSERV_Dns        = 0x20
};

/// `mode` flags.
enum {
    fSERV_Stateful = 0x01,
    fSERV_Secure   = 0x02
};

/// `site` flags.
enum {
    fSERV_Local     = 0x01,
    fSERV_Private   = 0x02,
    fSERV_Interzone = 0x04
};

/// Selection algorithms.
enum {
    eSERV_Regular = 0,
    eSERV_Tovin   = 1
};

struct SSERV_VorndInfo {
    uint32_t args;          ///< offset of the argument string from `u`
};
struct SSERV_StandaloneInfo {
    char dummy;
};
struct SSERV_HttpInfo {
    uint32_t path;          ///< offsets from `u`
    uint32_t args;
};
struct SSERV_FirewallInfo {
    uint32_t type;          ///< the type relayed, 0 = any
};
struct SSERV_DnsInfo {
    unsigned char name;     ///< 1 when a service name follows the record
};

union USERV_Info {
    SSERV_VorndInfo      vornd;
    SSERV_StandaloneInfo standalone;
    SSERV_HttpInfo       http;
    SSERV_FirewallInfo   firewall;
    SSERV_DnsInfo        dns;
};

/// One server.  The block continues after `u` with the type-specific
/// strings, `vhost` bytes, `extra` bytes and the NUL-terminated name.
struct SSERV_Info {
    ESERV_Type     type;
    unsigned int   host;    ///< network byte order; all ones: see `addr`
    unsigned short port;
    unsigned char  mode;
    unsigned char  site;
    unsigned int   time;
    double         coef;
    double         rate;
    EMimeType      mime_t;
    EMimeSubtype   mime_s;
    EMimeEncoding  mime_e;
    unsigned char  algo;
    TVORN_IPv6Addr addr;
    unsigned char  vhost;
    unsigned char  extra;
    USERV_Info     u;
};

inline const char* SERV_VORND_ARGS(const SSERV_Info* info)
{
    return reinterpret_cast<const char*>(&info->u) + info->u.vornd.args;
}
inline const char* SERV_HTTP_PATH(const SSERV_Info* info)
{
    return reinterpret_cast<const char*>(&info->u) + info->u.http.path;
}
inline const char* SERV_HTTP_ARGS(const SSERV_Info* info)
{
    return reinterpret_cast<const char*>(&info->u) + info->u.http.args;
}

const char*  SERV_TypeStr(ESERV_Type type);
const char*  SERV_ReadType(const char* str, ESERV_Type* type);

SSERV_Info*  SERV_CreateVorndInfoEx(unsigned int host, unsigned short port, const char* args,
                                    size_t add);
SSERV_Info*  SERV_CreateVorndInfo(unsigned int host, unsigned short port, const char* args);
SSERV_Info*  SERV_CreateStandaloneInfoEx(unsigned int host, unsigned short port, size_t add);
SSERV_Info*  SERV_CreateStandaloneInfo(unsigned int host, unsigned short port);
SSERV_Info*  SERV_CreateHttpInfoEx(ESERV_Type type, unsigned int host, unsigned short port,
                                   const char* path, const char* args, size_t add);
SSERV_Info*  SERV_CreateHttpInfo(ESERV_Type type, unsigned int host, unsigned short port,
                                 const char* path, const char* args);
SSERV_Info*  SERV_CreateFirewallInfoEx(unsigned int host, unsigned short port,
                                       ESERV_Type type, size_t add);
SSERV_Info*  SERV_CreateFirewallInfo(unsigned int host, unsigned short port, ESERV_Type type);
SSERV_Info*  SERV_CreateDnsInfoEx(unsigned int host, size_t add);
SSERV_Info*  SERV_CreateDnsInfo(unsigned int host);

/// The record's size without the name that follows it; 0 for none.
size_t       SERV_SizeOfInfo(const SSERV_Info* info);
SSERV_Info*  SERV_CopyInfoEx(const SSERV_Info* info, const char* name);
SSERV_Info*  SERV_CopyInfo(const SSERV_Info* info);
const char*  SERV_NameOfInfo(const SSERV_Info* info);
/// The virtual host bytes (`vhost` long, not NUL-terminated), or none.
const char*  SERV_HostOfInfo(const SSERV_Info* info);
int          SERV_EqualInfo(const SSERV_Info* a, const SSERV_Info* b);

/// The text form (free()), none for an unknown type.
char*        SERV_WriteInfo(const SSERV_Info* info);
SSERV_Info*  SERV_ReadInfoEx(const char* str, const char* name, int lazy);
SSERV_Info*  SERV_ReadInfo(const char* str);

}  // namespace vorn

#endif  // CONNECT___VORN_SERVER_INFO__HPP
