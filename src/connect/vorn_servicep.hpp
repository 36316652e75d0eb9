#ifndef CONNECT___VORN_SERVICEP__HPP
#define CONNECT___VORN_SERVICEP__HPP

// The iterator's record and the mappers' method table.

#include <connect/vorn_service.hpp>

#include <cstddef>

namespace vorn {

struct SSERV_VTable {
    SSERV_Info* (*GetNextInfo)(SERV_ITER iter, HOST_INFO* host_info);
    int         (*Feedback)(SERV_ITER iter, double value, int fine);
    int         (*Update)(SERV_ITER iter, const char* text, int code);
    void        (*Reset)(SERV_ITER iter);
    void        (*Close)(SERV_ITER iter);
    const char* name;
};

struct SSERV_IterTag {
    char*           name;
    double          pref;
    unsigned int    time;
    unsigned int    host;
    unsigned short  port;
    unsigned char   types;
    unsigned        ismask        : 1;
    unsigned        ok_down       : 1;
    unsigned        ok_suppressed : 1;
    unsigned        reverse_dns   : 1;
    unsigned        stateless     : 1;
    unsigned        external      : 1;
    size_t          o_skip;
    size_t          n_skip;
    size_t          a_skip;
    SSERV_Info**    skip;
    SSERV_Info*     last;
    const char*     arg;
    size_t          arglen;
    const char*     val;
    size_t          vallen;
    void*           data;
    const SSERV_VTable* op;
};

/// A mapper hands this back through its `info` out-parameter to make the
/// whole open fail.
SSERV_Info* const kServInfoFailed = reinterpret_cast<SSERV_Info*>(~static_cast<size_t>(0));

/// Adds a record (owned from now on) to the skip list; 0 leaves the list
/// unchanged and the record with the caller.
int SERV_AddSkipInfo(SERV_ITER iter, SSERV_Info* info);

struct SLB_Candidate {
    const SSERV_Info* info;
    double            status;
};
typedef SLB_Candidate* (*FGetCandidate)(void* data, size_t n);
/// Room for one more candidate (the array grows by 10); false when memory
/// runs out.
bool   SERV_ReserveCandidate(SLB_Candidate*& cand, size_t n_cand, size_t& a_cand);
size_t LB_Select(SERV_ITER iter, void* data, FGetCandidate get_candidate, double bonus);
/// Seeds the process's random generator once.
void   SERV_SeedRandom(unsigned int time);

const SSERV_VTable* SERV_LOCAL_Open(SERV_ITER iter, SSERV_Info** info, HOST_INFO* host_info);
const SSERV_VTable* SERV_YARMAPD_Open(SERV_ITER iter, SSERV_Info** info,
                                      HOST_INFO* host_info);
/// The record of a dispatcher's "Server-Info-" reply line (times made
/// absolute), or none.
SSERV_Info* SERV_VEXD_ReadServerInfo(SERV_ITER iter, const char* line);
const SSERV_VTable* SERV_VEXD_Open(SERV_ITER iter, const SConnNetInfo* net_info,
                                   SSERV_Info** info, HOST_INFO* host_info);

const SSERV_VTable* SERV_NAMERD_Open(SERV_ITER iter, const SConnNetInfo* net_info,
                                     SSERV_Info** info);
const SSERV_VTable* SERV_OLVANE_Open(SERV_ITER iter, const SConnNetInfo* net_info,
                                     SSERV_Info** info);

}  // namespace vorn

#endif  // CONNECT___VORN_SERVICEP__HPP
