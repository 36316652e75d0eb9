// The dispatcher mapper, and the weighted selection shared by the mappers.

#include "vorn_servicep.hpp"
#include "vorn_priv.hpp"

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_service_connector.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vorn {

static const int kVexdCode = 311;
// A dispatcher reply names no more servers than this; the rest is ignored.
static const size_t kMaxCandidates = 1000;

void SERV_SeedRandom(unsigned int time)
{
    CORE_LOCK_WRITE();
    if (!g_VORN_ConnectRandomSeed) {
        g_VORN_ConnectRandomSeed = time ^ g_VORN_ConnectSrandAddend();
        std::srand(g_VORN_ConnectRandomSeed);
    }
    CORE_UNLOCK();
}

bool SERV_ReserveCandidate(SLB_Candidate*& cand, size_t n_cand, size_t& a_cand)
{
    if (n_cand < a_cand)
        return true;
    size_t n = a_cand + 10;
    SLB_Candidate* grown = static_cast<SLB_Candidate*>(std::realloc(cand, n * sizeof(*grown)));
    if (!grown)
        return false;
    cand = grown;
    a_cand = n;
    return true;
}

size_t LB_Select(SERV_ITER iter, void* data, FGetCandidate get_candidate, double bonus)
{
    if (iter->ismask || iter->ok_down || iter->ok_suppressed)
        return 0;
    double total = 0.0, best_w = 0.0, best_point = 0.0, penalty = 0.0;
    size_t best = 0, n = 0;
    bool found = false;
    for (SLB_Candidate* cand; (cand = get_candidate(data, n)) != nullptr; ++n) {
        const SSERV_Info* r = cand->info;
        double s = cand->status;
        if (iter->host) {
            if (r->host == iter->host && (!iter->port || r->port == iter->port)) {
                if (!found) {
                    best_w = best_point = 0.0;
                    found = true;
                }
                if (iter->pref == 0.0 && r->coef > 0.0) {
                    s *= r->coef;
                } else {
                    s *= bonus;
                    if (s > best_w && (iter->pref != 0.0 || r->coef < 0.0)) {
                        best_w = s;
                        best_point = total + s;
                        penalty = -r->coef;
                        best = n;
                    }
                }
            }
        } else if (!found && r->coef < 0.0 && (r->site & (fSERV_Local | fSERV_Private))) {
            s *= bonus;
            if (s > best_w) {
                best_w = s;
                best_point = total + s;
                penalty = -r->coef;
                best = n;
            }
        }
        total += s;
        cand->status = total;
    }
    if (!n)
        return 0;
    if (found && iter->pref < 0.0) {
        get_candidate(data, best)->status = best_w;
        return best;
    }
    double point;
    bool draw = true;
    if (iter->pref > 0.0) {
        if (best_point > 0.0 && best_w > 0.0 && total != best_w) {
            double x = best_w / total, p = iter->pref, xn = x;
            if (x < p) {
                double m = 14.0 / (12.0 + static_cast<double>(n));
                xn = x >= m / static_cast<double>(n) ? p : x * (2.0 / m) * p;
            }
            double scaled = xn * total;
            double k = (1.0 - xn) * total / (total - best_w);
            for (size_t i = 0; i < n; ++i) {
                SLB_Candidate* c = get_candidate(data, i);
                c->status = c->status >= best_point ? (c->status - best_w) * k + scaled
                                                    : c->status * k;
            }
        }
    } else if (best_point > 0.0
               && penalty * 0.01 * (total - best_w)
                      <= static_cast<double>(n - 1) * best_w) {
        draw = false;
    }
    point = draw ? total * std::rand() / 2147483647.0 : best_point;
    double prev = 0.0;
    for (size_t i = 0; i < n; ++i) {
        SLB_Candidate* c = get_candidate(data, i);
        if (c->status >= point || i + 1 == n) {
            c->status -= prev;
            return i;
        }
        prev = c->status;
    }
    return n - 1;
}

// ---------------------------------------------------------------------------
// The dispatcher mapper
// ---------------------------------------------------------------------------

struct SVEXD_Data {
    short          eof;
    short          fail;
    SConnNetInfo*  net_info;
    SLB_Candidate* cand;
    size_t         n_cand;
    size_t         a_cand;
    size_t         n_skip;
};

static SSERV_Info* s_GetNextInfo(SERV_ITER iter, HOST_INFO* host_info);
static int         s_Update(SERV_ITER iter, const char* text, int code);
static void        s_Reset(SERV_ITER iter);
static void        s_Close(SERV_ITER iter);

static const SSERV_VTable kVexdOp = {
    s_GetNextInfo, nullptr, s_Update, s_Reset, s_Close, "VEXD"
};

struct SVexdCall {
    SERV_ITER   iter;
    SVEXD_Data* data;
};

static EHTTP_HeaderParse s_ParseHeader(const char* header, void* user, int server_error)
{
    SVexdCall* call = static_cast<SVexdCall*>(user);
    SVEXD_Data* data = call->data;
    int code = server_error;
    if (server_error == 400 || server_error == 403 || server_error == 404)
        data->fail = 1;
    if (!server_error) {
        if (!header || std::sscanf(header, "%*s %d", &code) < 1) {
            data->eof = 1;
            return eHPR_Error;
        }
    }
    if (!SERV_Update(call->iter, header, server_error) || code == 204)
        data->eof = 1;
    return eHPR_Success;
}

static int s_Adjust(SConnNetInfo*, void* user, unsigned int)
{
    return !static_cast<SVexdCall*>(user)->data->fail;
}

static void s_Resolve(SERV_ITER iter)
{
    SVEXD_Data* data = static_cast<SVEXD_Data*>(iter->data);
    SConnNetInfo* ni = data->net_info;
    char* head = SERV_Print(iter, nullptr, 0);
    std::string block = head ? head : "";
    std::free(head);
    if (iter->ok_down && iter->ok_suppressed)
        block += "Dispatch-Mode: PROMISCUOUS\r\n";
    else if (iter->ok_down)
        block += "Dispatch-Mode: OK_DOWN\r\n";
    else if (iter->ok_suppressed)
        block += "Dispatch-Mode: OK_SUPPRESSED\r\n";
    else
        block += "Dispatch-Mode: INFORMATION_ONLY\r\n";
    if (iter->reverse_dns)
        block += "Client-Mode: REVERSE_DNS\r\n";
    else if (ni->stateless)
        block += "Client-Mode: STATELESS_ONLY\r\n";
    else
        block += "Client-Mode: STATEFUL_CAPABLE\r\n";
    ConnNetInfo_OverrideUserHeader(ni, block.c_str());
    SVexdCall call = { iter, data };
    bool named = *iter->name != '\0';
    CONNECTOR c = HTTP_CreateConnectorEx(ni, fHCF_FlushSends, s_ParseHeader, &call, s_Adjust,
                                         nullptr);
    CONN conn = nullptr;
    EIO_Status status = eIO_Unknown;
    if (!c || (status = CONN_Create(c, &conn)) != eIO_Ok) {
        CORE_LOGF(kVexdCode, 1, eSev_Error, "SERV_VEXD_Open",
                  "%s%s%sUnable to create auxiliary HTTP %s: %s", named ? "[" : "",
                  iter->name, named ? "]  " : "", c ? "connection" : "connector",
                  IO_StatusStr(c ? status : eIO_Unknown));
    } else {
        CONN_Flush(conn);
        CONN_Close(conn);
    }
    ConnNetInfo_DeleteUserHeader(ni, block.c_str());
}

static bool s_AddCandidate(SVEXD_Data* data, SSERV_Info* info)
{
    const char* name = SERV_NameOfInfo(info);
    for (size_t i = 0; i < data->n_cand; ++i) {
        const SSERV_Info* old = data->cand[i].info;
        if (strcasecmp(SERV_NameOfInfo(old), name) == 0 && SERV_EqualInfo(old, info)) {
            std::free(const_cast<SSERV_Info*>(old));
            data->cand[i].info = info;
            return true;
        }
    }
    if (data->n_cand >= kMaxCandidates)
        return false;
    if (!SERV_ReserveCandidate(data->cand, data->n_cand, data->a_cand))
        return false;
    data->cand[data->n_cand].info = info;
    data->cand[data->n_cand].status = 0.0;
    ++data->n_cand;
    return true;
}

SSERV_Info* SERV_VEXD_ReadServerInfo(SERV_ITER iter, const char* text)
{
    static const char kServer[] = "Server-Info-";
    if (strncasecmp(text, kServer, sizeof(kServer) - 1) != 0
        || !isdigit(static_cast<unsigned char>(text[sizeof(kServer) - 1]))) {
        return nullptr;
    }
    unsigned d = 0;
    int n = 0;
    if (std::sscanf(text + sizeof(kServer) - 1, "%u: %n", &d, &n) < 1 || !n || !d)
        return nullptr;
    const char* rest = text + sizeof(kServer) - 1 + n;
    std::string name;
    if (iter->ismask || iter->reverse_dns) {
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        const char* e = rest;
        while (*e && !isspace(static_cast<unsigned char>(*e)))
            ++e;
        if (e == rest)
            return nullptr;
        name.assign(rest, static_cast<size_t>(e - rest));
        rest = *e ? e + 1 : e;
    }
    SSERV_Info* info = SERV_ReadInfoEx(rest, name.c_str(), 0);
    if (info && info->time != 0xFFFFFFFFu) {
        unsigned long long t = static_cast<unsigned long long>(info->time) + iter->time;
        info->time = t >= 0xFFFFFFFFull ? 0xFFFFFFFEu : static_cast<unsigned int>(t);
    }
    return info;
}

static int s_Update(SERV_ITER iter, const char* text, int code)
{
    static const char kFailures[] = "Dispatcher-Failures:";
    SVEXD_Data* data = static_cast<SVEXD_Data*>(iter->data);
    if (SSERV_Info* info = SERV_VEXD_ReadServerInfo(iter, text)) {
        if (!s_AddCandidate(data, info)) {
            std::free(info);
            return 0;
        }
        return 1;
    }
    if (strncasecmp(text, kFailures, sizeof(kFailures) - 1) == 0
        && isspace(static_cast<unsigned char>(text[sizeof(kFailures) - 1]))) {
        if (code)
            data->fail = 1;
        return 1;
    }
    return 0;
}

static SLB_Candidate* s_GetCandidate(void* user, size_t n)
{
    SVEXD_Data* data = static_cast<SVEXD_Data*>(user);
    return n < data->n_cand ? &data->cand[n] : nullptr;
}

static SSERV_Info* s_GetNextInfo(SERV_ITER iter, HOST_INFO* host_info)
{
    SVEXD_Data* data = static_cast<SVEXD_Data*>(iter->data);
    if (!data->fail && iter->n_skip < data->n_skip)
        data->eof = 0;
    data->n_skip = iter->n_skip;
    bool ask = true;
    if (data->n_cand) {
        double total = 0.0, kept = 0.0;
        for (size_t i = 0; i < data->n_cand;) {
            double r = data->cand[i].info->rate;
            total += r < 0 ? -r : r;
            if (data->cand[i].info->time < iter->time) {
                std::free(const_cast<SSERV_Info*>(data->cand[i].info));
                std::memmove(data->cand + i, data->cand + i + 1,
                             (data->n_cand - i - 1) * sizeof(*data->cand));
                --data->n_cand;
            } else {
                kept += r < 0 ? -r : r;
                ++i;
            }
        }
        ask = total == 0.0 || kept / total < 0.8;
    }
    if (ask && !data->eof && !data->fail)
        s_Resolve(iter);
    if (!data->n_cand)
        return nullptr;
    for (size_t i = 0; i < data->n_cand; ++i)
        data->cand[i].status = data->cand[i].info->rate;
    size_t n = LB_Select(iter, data, s_GetCandidate, 1.2);
    SSERV_Info* info = const_cast<SSERV_Info*>(data->cand[n].info);
    info->rate = data->cand[n].status;
    std::memmove(data->cand + n, data->cand + n + 1,
                 (data->n_cand - n - 1) * sizeof(*data->cand));
    --data->n_cand;
    if (host_info)
        *host_info = nullptr;
    ++data->n_skip;
    return info;
}

static void s_Reset(SERV_ITER iter)
{
    SVEXD_Data* data = static_cast<SVEXD_Data*>(iter->data);
    if (!data)
        return;
    data->eof = 0;
    for (size_t i = 0; i < data->n_cand; ++i)
        std::free(const_cast<SSERV_Info*>(data->cand[i].info));
    data->n_cand = 0;
    data->n_skip = iter->n_skip;
}

static void s_Close(SERV_ITER iter)
{
    SVEXD_Data* data = static_cast<SVEXD_Data*>(iter->data);
    if (!data)
        return;
    for (size_t i = 0; i < data->n_cand; ++i)
        std::free(const_cast<SSERV_Info*>(data->cand[i].info));
    std::free(data->cand);
    ConnNetInfo_Destroy(data->net_info);
    std::free(data);
    iter->data = nullptr;
}

const SSERV_VTable* SERV_VEXD_Open(SERV_ITER iter, const SConnNetInfo* net_info,
                                   SSERV_Info** info, HOST_INFO* host_info)
{
    if (host_info)
        *host_info = nullptr;
    // The dispatcher is where the settings put it; no built-in address of
    // an outside host is asked.
    char host[256];
    if (!ConnNetInfo_GetValue(iter->name, "HOST", host, sizeof(host), "") || !*host)
        return nullptr;
    SVEXD_Data* data = static_cast<SVEXD_Data*>(std::calloc(1, sizeof(*data)));
    if (!data)
        return nullptr;
    iter->data = data;
    data->net_info = ConnNetInfo_Clone(net_info);
    if (!data->net_info || !ConnNetInfo_SetupStandardArgs(data->net_info, iter->name)) {
        s_Close(iter);
        return nullptr;
    }
    SERV_SeedRandom(iter->time);
    SConnNetInfo* ni = data->net_info;
    // Secure unless the service's own settings chose plain HTTP.
    ni->scheme = SERV_GetScheme(iter->name);
    ni->req_method = eHttpMethod_Get;
    if (iter->stateless)
        ni->stateless = 1;
    if ((iter->types & fSERV_Firewall) && !ni->firewall)
        ni->firewall = eFirewall_Adaptive;
    ConnNetInfo_ExtendUserHeader(ni, "User-Agent: VORNServiceDispatcher/1.2 (KLX Toolkit)\r\n");
    data->n_skip = iter->n_skip;
    iter->op = &kVexdOp;
    s_Resolve(iter);
    iter->op = nullptr;
    if (!data->n_cand && (data->fail || !(ni->stateless && ni->firewall))) {
        s_Reset(iter);
        s_Close(iter);
        return nullptr;
    }
    if (info)
        *info = nullptr;
    return &kVexdOp;
}

}  // namespace vorn
