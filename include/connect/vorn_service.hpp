#ifndef CONNECT___VORN_SERVICE__HPP
#define CONNECT___VORN_SERVICE__HPP

/// @file vorn_service.hpp
/// The service iterator: a service name resolved through its aliases to
/// the servers one mapper offers, one at a time, never the same twice.

#include <connect/vorn_server_info.hpp>

namespace vorn {

/// Server types wanted of a service (low 8 bits) and the open flags.
typedef unsigned int TSERV_Type;
static const TSERV_Type kServTypesAny     = 0;
static const TSERV_Type kServStateless    = 0x00100000;  ///< stateless (HTTP) only
static const TSERV_Type kServReverseDns   = 0x00800000;
static const TSERV_Type kServOkDown       = 0x08000000;
static const TSERV_Type kServOkSuppressed = 0x40000000;

struct SSERV_IterTag;
typedef SSERV_IterTag* SERV_ITER;

/// Host load data; no mapper here provides any.
struct SHOST_Info;
typedef SHOST_Info* HOST_INFO;

/// The previous setting; 2 only asks.
int SERV_DoFastOpens(int on);

SERV_ITER SERV_OpenP(const char* service, TSERV_Type types, unsigned int host,
                     unsigned short port, double pref, const SConnNetInfo* net_info,
                     const SSERV_Info* const skip[], size_t n_skip, int external,
                     const char* arg, const char* val);
SERV_ITER SERV_Open(const char* service, TSERV_Type types, unsigned int host,
                    const SConnNetInfo* net_info);
SERV_ITER SERV_OpenEx(const char* service, TSERV_Type types, unsigned int host,
                      const SConnNetInfo* net_info, const SSERV_Info* const skip[],
                      size_t n_skip);
SERV_ITER SERV_OpenSimple(const char* service);

/// One server (the caller frees it), or none.
SSERV_Info* SERV_GetInfoP(const char* service, TSERV_Type types, unsigned int host,
                          unsigned short port, double pref, const SConnNetInfo* net_info,
                          const SSERV_Info* const skip[], size_t n_skip, int external,
                          const char* arg, const char* val, HOST_INFO* host_info);
SSERV_Info* SERV_GetInfo(const char* service, TSERV_Type types, unsigned int host,
                         const SConnNetInfo* net_info);
SSERV_Info* SERV_GetInfoEx(const char* service, TSERV_Type types, unsigned int host,
                           const SConnNetInfo* net_info, const SSERV_Info* const skip[],
                           size_t n_skip, HOST_INFO* host_info);
SSERV_Info* SERV_GetInfoSimple(const char* service);

/// The next server (owned by the iterator), or none.
const SSERV_Info* SERV_GetNextInfoEx(SERV_ITER iter, HOST_INFO* host_info);
const SSERV_Info* SERV_GetNextInfo(SERV_ITER iter);

const char* SERV_MapperName(SERV_ITER iter);
const char* SERV_CurrentName(SERV_ITER iter);
int  SERV_PenalizeEx(SERV_ITER iter, double fine, unsigned int time);
int  SERV_Penalize(SERV_ITER iter, double fine);
int  SERV_Rerate(SERV_ITER iter, double rate);
void SERV_Reset(SERV_ITER iter);
void SERV_Close(SERV_ITER iter);
/// Nonzero when any header line was consumed.
int  SERV_Update(SERV_ITER iter, const char* text, int code);
/// The request headers for the dispatcher (free()), or none.
char* SERV_Print(SERV_ITER iter, SConnNetInfo* net_info, int but_last);
unsigned short SERV_ServerPort(const char* service, unsigned int host);

// The host-daemon interface has no daemon here.
int          YARMAPD_FastHeapAccess(int on);
void*        YARMAPD_GetConfig(void);
void*        YARMAPD_GetHeapCopy(unsigned int when);
const char*  YARMAPD_GetHostParameter(const void* info, const char* name);
unsigned int YARMAPD_GetLocalHostAddress(const void* heap);
int    YARMAP_HINFO_CpuCount(const HOST_INFO hinfo);
int    YARMAP_HINFO_CpuUnits(const HOST_INFO hinfo);
double YARMAP_HINFO_CpuClock(const HOST_INFO hinfo);
int    YARMAP_HINFO_TaskCount(const HOST_INFO hinfo);
int    YARMAP_HINFO_Memusage(const HOST_INFO hinfo, double memusage[5]);
int    YARMAP_HINFO_MachineParams(const HOST_INFO hinfo, void* params);
int    YARMAP_HINFO_LoadAverage(const HOST_INFO hinfo, double lavg[2]);
int    YARMAP_HINFO_Status(const HOST_INFO hinfo, double status[2]);

}  // namespace vorn

#endif  // CONNECT___VORN_SERVICE__HPP
