#ifndef CONNECT___VORN_SERVICE_OLVANE__HPP
#define CONNECT___VORN_SERVICE_OLVANE__HPP

/// @file vorn_service_olvane.hpp
/// The HTTP load balancer: where its instance is, announcement and
/// withdrawal of servers, service versions, and the mapper's process-wide
/// state for tests.
///
/// The result codes are the reply's HTTP status (200 success), or 450 no
/// instance reached / no status, 451 no local address, 452 invalid
/// arguments, 453 out of memory, 454 a success reply that cannot be read,
/// 550 the mapper is off.  Answers and reason phrases are allocated
/// (free()) or none.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_service.hpp>

#include <cstddef>

namespace vorn {

int  OLVANE_Announce(const char* service, const char* version, const char* host,
                     unsigned short port, const char* healthcheck_url, const char* meta,
                     char** olvane_answer, char** http_status_message);
/// Announces what the section (default "OLVANE_ANNOUNCEMENT") describes.
int  OLVANE_AnnounceFromRegistry(const char* section, char** olvane_answer,
                                 char** http_status_message);
int  OLVANE_Deannounce(const char* service, const char* version, const char* host,
                       unsigned short port, char** olvane_answer, char** http_status_message);
void OLVANE_DeannounceAll(void);

int  OLVANE_ServiceVersionGet(const char* service, char** olvane_answer,
                              char** http_status_message);
int  OLVANE_ServiceVersionSet(const char* service, const char* new_version,
                              char** olvane_answer, char** http_status_message);
int  OLVANE_ServiceVersionDelete(const char* service, char** olvane_answer,
                                 char** http_status_message);

/// The instance address "host:port" (free()), or none; method 1 takes
/// `address`, 2 the registry, 3 the resolver file, 0 none of them.
char* g_OLVANE_GetOLVANEAddress(void);
char* g_OLVANE_GetOLVANEAddressEx(int method, const char* address);

int         g_OLVANE_StringIsNullOrEmpty(const char* str);
const char* g_OLVANE_strcasestr(const char* str, const char* what);
/// Appends to a growing string (*length its length); on failure the
/// destination is freed and none returned.
char* g_OLVANE_StringConcat(char* dest, const char* src, size_t* length);
char* g_OLVANE_StringNConcat(char* dest, const char* src, size_t* length, size_t n);
/// A registry value of any length (free()).
char* g_OLVANE_RegGet(const char* section, const char* name, const char* def_value);
/// Whether the iterator's mapper is this one and its data is present
/// (with_data 0), absent (1), or either (other values).
int   g_OLVANE_CheckIterator(SERV_ITER iter, int with_data);

struct SOLVANE_Data;

/// The mapper's steps, replaceable one by one.
struct SOLVANE_Steps {
    /// The servers of a name as a none-terminated array (free() each and
    /// the array), or none.
    SSERV_Info** (*ResolveIPPort)(const char* service, SConnNetInfo* net_info);
    EIO_Status   (*Read)(CONN conn, void* buf, size_t size, size_t* n_read);
    void         (*FillCandidates)(SOLVANE_Data* data, const char* service);
    void         (*DestroyData)(SOLVANE_Data* data);
    SSERV_Info*  (*GetNextInfo)(SERV_ITER iter, HOST_INFO* host_info);
    void         (*Initialize)(void);
    /// The body (free()), or none; the status code and reason phrase when
    /// asked.
    char*        (*UrlReadAll)(SConnNetInfo* net_info, const char* url, int* status_code,
                               char** status_message);
    EHTTP_HeaderParse (*ParseHeader)(const char* header, void* user_data, int server_error);
    unsigned int (*GetLocalHostAddress)(ESwitch reget);
    int          (*Announce)(const char* service, const char* version, const char* host,
                             unsigned short port, const char* healthcheck_url,
                             const char* meta, char** olvane_answer,
                             char** http_status_message);
};

/// One successful announcement.
struct SOLVANE_ServerAddress {
    char*          service;
    char*          version;
    char*          host;
    unsigned short port;
};

int*           g_OLVANE_UnitTesting_PowerStatus(void);
SOLVANE_Steps* g_OLVANE_UnitTesting_GetOLVANEFuncs(void);
int*           g_OLVANE_UnitTesting_InitStatus(void);
char**         g_OLVANE_UnitTesting_Instance(void);
char**         g_OLVANE_UnitTesting_Olvaneresolver(void);
void g_OLVANE_UnitTesting_SetOLVANEFindMethod(SERV_ITER iter, int method);
void g_OLVANE_UnitTesting_SetOLVANEaddress(SERV_ITER iter, const char* address);
/// None is refused (0).
int  g_OLVANE_UnitTesting_SetOLVANEResolverFile(const char* path);
SOLVANE_ServerAddress* g_OLVANE_UnitTesting_GetAnnouncedServers(void);
size_t g_OLVANE_UnitTesting_GetAnnouncedServersNum(void);
/// The index of the record, or -1.
int    g_OLVANE_UnitTesting_FindAnnouncedServer(const char* service, const char* version,
                                                unsigned short port, const char* host);

}  // namespace vorn

#endif  // CONNECT___VORN_SERVICE_OLVANE__HPP
