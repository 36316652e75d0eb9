// Services whose servers are written down in the configuration.

#include "vorn_servicep.hpp"
#include "vorn_priv.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vorn {

// Serves a lookup from numbered server descriptions kept in the configuration. SERV_LOCAL_Open
// loads the matching ones into a candidate array hung on iter->data, sorts them by type and
// returns the method table. s_GetNextInfo then drops skipped candidates, gathers acceptable ones
// at the front, lets LB_Select pick among those, and passes the pick out of the array to the
// caller. s_Reset empties the array and leaves the reload to the next s_GetNextInfo, while s_Close
// gives back what is still held.
static const int kMaxLocalServers = 101;

struct SLOCAL_Data {
    SLB_Candidate* cand;
    // How many candidates at the front of cand the current pass accepted; s_GetCandidate shows
    // LB_Select no others.
    size_t         i_cand;
    size_t         n_cand;
    size_t         a_cand;
    int            reset;
};

static SSERV_Info* s_GetNextInfo(SERV_ITER iter, HOST_INFO* host_info);
static void        s_Reset(SERV_ITER iter);
static void        s_Close(SERV_ITER iter);

static const SSERV_VTable kLocalOp = {
    s_GetNextInfo, nullptr, nullptr, s_Reset, s_Close, "LOCAL"
};

static void s_Free(SLB_Candidate& c)
{
    std::free(const_cast<SSERV_Info*>(c.info));
    c.info = nullptr;
}

// Closes the gap without freeing the info, so the caller must have freed it or taken it over
// beforehand.
static void s_RemoveCand(SLOCAL_Data* data, size_t i)
{
    std::memmove(data->cand + i, data->cand + i + 1,
                 (data->n_cand - i - 1) * sizeof(*data->cand));
    --data->n_cand;
}

// Puts info at a random position: with two candidates present, at is 0, 1 or 2. The stable sort
// later keeps that order among servers of one type. On false, info still belongs to the caller.
static bool s_Insert(SLOCAL_Data* data, SSERV_Info* info)
{
    if (!SERV_ReserveCandidate(data->cand, data->n_cand, data->a_cand))
        return false;
    size_t at = static_cast<size_t>(std::rand()) % (data->n_cand + 1);
    std::memmove(data->cand + at + 1, data->cand + at,
                 (data->n_cand - at) * sizeof(*data->cand));
    data->cand[at].info = info;
    data->cand[at].status = 0.0;
    ++data->n_cand;
    return true;
}

static bool s_LoadService(SERV_ITER iter, const char* service)
{
    SLOCAL_Data* data = static_cast<SLOCAL_Data*>(iter->data);
    bool loaded = false;
    unsigned types = iter->types & ~static_cast<unsigned>(fSERV_Firewall);
    // Mask and reverse lookups can gather several services, so their entries are read with the
    // service name; a plain lookup leaves it blank.
    const char* name = iter->ismask || iter->reverse_dns ? service : "";
    for (int n = 0; n < kMaxLocalServers; ++n) {
        char key[32], value[1024];
        std::snprintf(key, sizeof(key), "CONN_LOCAL_SERVER_%d", n);
        // A missing or empty key is passed over, so the numbers 0 to 100 may have gaps.
        if (!ConnNetInfo_GetValue(service, key, value, sizeof(value), nullptr) || !*value)
            continue;
        SSERV_Info* info = SERV_ReadInfoEx(value, name, 0);
        if (!info)
            continue;
        bool drop = iter->external && (info->site & (fSERV_Local | fSERV_Private));
        // An entry without a host gets this machine's address; a private one that names a host is
        // kept only if that host is this machine.
        if (!drop && (!info->host || (info->site & fSERV_Private))) {
            unsigned int local = SOCK_GetLocalHostAddress(eDefault);
            if (!info->host) {
                info->host = local;
                if (local)
                    VornIPv4ToIPv6(&info->addr, local, 0);
            } else if (info->host != local) {
                drop = true;
            }
        }
        // DNS entries pass whatever types were asked for. A reverse lookup filters nothing here,
        // as s_GetNextInfo later pairs ordinary entries with DNS ones.
        if (!drop && !iter->reverse_dns && info->type != fSERV_Dns
            && ((types && !(types & info->type))
                || (iter->stateless && (info->mode & fSERV_Stateful)))) {
            drop = true;
        }
        if (drop) {
            std::free(info);
            continue;
        }
        if (info->rate == 0.0)
            info->rate = 1000.0;
        if (!info->time)
            info->time = 30;
        if (!s_Insert(data, info)) {
            std::free(info);
            break;
        }
        loaded = true;
    }
    return loaded;
}

// Loads by the exact name first. A mask, or a reverse lookup whose own name loaded something, goes
// on through the blank-separated LOCAL_SERVICES list.
static bool s_LoadServices(SERV_ITER iter)
{
    bool ok = false;
    if (!iter->ismask) {
        ok = s_LoadService(iter, iter->name);
        if (!ok || !iter->reverse_dns)
            return ok;
    }
    char list[4096];
    if (!ConnNetInfo_GetValue(nullptr, "LOCAL_SERVICES", list, sizeof(list), nullptr)
        || !*list) {
        return ok;
    }
    const char* s = list;
    bool any = false;
    for (;;) {
        s += std::strspn(s, " \t");
        if (!*s)
            break;
        size_t len = std::strcspn(s, " \t");
        std::string word(s, len);
        s += len;
        any = true;
        char* svc = SERV_ServiceName(word.c_str());
        if (!svc)
            break;
        if (iter->reverse_dns || !*iter->name || UTIL_MatchesMask(svc, iter->name)) {
            if (s_LoadService(iter, svc))
                ok = true;
        }
        std::free(svc);
    }
    return any && ok;
}

// Orders by type value with DNS counted as 0x100, behind types of smaller value. s_GetNextInfo
// ends its scan at an unwanted entry and relies on this order.
static bool s_Before(const SLB_Candidate& a, const SLB_Candidate& b)
{
    unsigned ta = a.info->type == fSERV_Dns ? 0x100u : static_cast<unsigned>(a.info->type);
    unsigned tb = b.info->type == fSERV_Dns ? 0x100u : static_cast<unsigned>(b.info->type);
    return ta < tb;
}

static void s_Sort(SLOCAL_Data* data)
{
    std::stable_sort(data->cand, data->cand + data->n_cand, s_Before);
}

// Tells whether the skip list covers this server. With a non-empty list, an entry whose rate is
// not positive counts as skipped too, unless ok_down is set.
static bool s_IsSkipped(SERV_ITER iter, const SSERV_Info* info)
{
    if (!(info->rate > 0.0 || iter->ok_down))
        return iter->n_skip != 0;
    const char* name = SERV_NameOfInfo(info);
    for (size_t i = 0; i < iter->n_skip; ++i) {
        const SSERV_Info* s = iter->skip[i];
        const char* sname = SERV_NameOfInfo(s);
        if (*sname) {
            if (strcasecmp(sname, name) == 0
                && ((s->type == fSERV_Dns && !s->host) || SERV_EqualInfo(s, info))) {
                return true;
            }
        } else if (SERV_EqualInfo(s, info)) {
            return true;
        }
        // In a reverse lookup a DNS skip entry covers its host: with port 0 it covers every port
        // there, with port 80 just that one.
        if (iter->reverse_dns && s->type == fSERV_Dns && s->host == info->host
            && (!s->port || s->port == info->port)) {
            return true;
        }
    }
    return false;
}

// Callback for LB_Select: the bound is i_cand, not n_cand, so candidates that were not accepted
// stay out of its reach.
static SLB_Candidate* s_GetCandidate(void* user, size_t n)
{
    SLOCAL_Data* data = static_cast<SLOCAL_Data*>(user);
    return n < data->i_cand ? &data->cand[n] : nullptr;
}

static SSERV_Info* s_GetNextInfo(SERV_ITER iter, HOST_INFO* host_info)
{
    SLOCAL_Data* data = static_cast<SLOCAL_Data*>(iter->data);
    if (host_info)
        *host_info = nullptr;
    if (data->reset) {
        // Cleared before loading, so a failed reload is not repeated until the next s_Reset.
        data->reset = 0;
        if (!s_LoadServices(iter))
            return nullptr;
        s_Sort(data);
    }
    unsigned types = iter->types & ~static_cast<unsigned>(fSERV_Firewall);
    bool dns_seen = false;
    data->i_cand = 0;
    for (size_t i = 0; i < data->n_cand;) {
        SLB_Candidate& c = data->cand[i];
        const SSERV_Info* info = c.info;
        bool dns = info->type == fSERV_Dns;
        bool skipped = s_IsSkipped(iter, info);
        bool accept = false, stop = false;
        // accept puts a candidate up for selection, stop ends the scan and leaves it and those
        // behind it in the array, and a skipped one is removed for good.
        if (iter->ismask) {
            if (!skipped) {
                if (types)
                    accept = (types & info->type) != 0, stop = !accept;
                else
                    accept = !dns, stop = dns;
            }
        } else if (types) {
            if (dns && (types & fSERV_Dns))
                dns_seen = true;
            if (!skipped) {
                if (dns && (types & fSERV_Dns))
                    accept = true;
                else
                    accept = (types & info->type) != 0, stop = !accept;
            }
        } else if (iter->reverse_dns) {
            if (dns) {
                stop = !skipped;
            } else {
                dns_seen = true;
                accept = !skipped;
            }
        } else if (!skipped) {
            accept = !dns;
            stop = dns;
        }
        if (stop)
            break;
        if (skipped) {
            s_Free(c);
            // The next candidate moves into slot i, so i must not advance.
            s_RemoveCand(data, i);
            continue;
        }
        if (accept) {
            // Accepted candidates stand first: move this one up.
            SLB_Candidate tmp = c;
            // c refers to slot i, which this shift can overwrite, hence the copy. With i_cand 1
            // and i 3, slots 1 and 2 move to 2 and 3 and the copy lands in 1, so the order holds.
            std::memmove(data->cand + data->i_cand + 1, data->cand + data->i_cand,
                         (i - data->i_cand) * sizeof(*data->cand));
            data->cand[data->i_cand] = tmp;
            data->cand[data->i_cand].status = tmp.info->rate > 0.0 ? tmp.info->rate : 0.0;
            ++data->i_cand;
            if (iter->ok_down)
                break;
        }
        ++i;
    }
    if (!data->i_cand) {
        if (iter->last || iter->n_skip || !dns_seen)
            return nullptr;
        SSERV_Info* dns = SERV_CreateDnsInfoEx(0, std::strlen(iter->name) + 1);
        if (dns)
            dns->time = 0xFFFFFFFFu;
        return dns;
    }
    size_t n = LB_Select(iter, data, s_GetCandidate, 1.0);
    double weight = data->cand[n].status;
    // An ordinary entry picked in a reverse lookup is exchanged for a DNS entry of the same host
    // and port, searched in the whole array because such entries may lie behind the accepted ones.
    // If there are some but none is usable, a lookup without a mask returns nothing; if there is
    // none, the pick itself goes out.
    if (iter->reverse_dns && data->cand[n].info->type != fSERV_Dns) {
        const SSERV_Info* chosen = data->cand[n].info;
        bool dns_required = false;
        size_t use = data->n_cand;
        for (size_t i = 0; i < data->n_cand; ++i) {
            const SSERV_Info* d = data->cand[i].info;
            if (d->type != fSERV_Dns || d->host != chosen->host || d->port != chosen->port)
                continue;
            if (!iter->ismask)
                dns_required = true;
            if (!(iter->external && (d->site & (fSERV_Local | fSERV_Private)))
                && (d->rate > 0.0 || iter->ok_down)) {
                use = i;
                break;
            }
        }
        if (use < data->n_cand)
            n = use;
        else if (dns_required)
            return nullptr;
    }
    SSERV_Info* info = const_cast<SSERV_Info*>(data->cand[n].info);
    s_RemoveCand(data, n);
    // The loaded time is a span, and adding iter->time makes it a moment: 30 at 1000 gives 1030.
    // 0xFFFFFFFF is left as it is, and a sum reaching it is cut to 0xFFFFFFFE so that the two stay
    // distinct.
    unsigned long long t = static_cast<unsigned long long>(info->time) + iter->time;
    info->time = info->time == 0xFFFFFFFFu ? info->time
        : t >= 0xFFFFFFFFull ? 0xFFFFFFFEu : static_cast<unsigned int>(t);
    info->rate = weight;
    return info;
}

static void s_Reset(SERV_ITER iter)
{
    SLOCAL_Data* data = static_cast<SLOCAL_Data*>(iter->data);
    if (!data)
        return;
    for (size_t i = 0; i < data->n_cand; ++i)
        s_Free(data->cand[i]);
    data->n_cand = 0;
    data->i_cand = 0;
    data->reset = 1;
}

static void s_Close(SERV_ITER iter)
{
    SLOCAL_Data* data = static_cast<SLOCAL_Data*>(iter->data);
    if (!data)
        return;
    for (size_t i = 0; i < data->n_cand; ++i)
        s_Free(data->cand[i]);
    std::free(data->cand);
    std::free(data);
    iter->data = nullptr;
}

const SSERV_VTable* SERV_LOCAL_Open(SERV_ITER iter, SSERV_Info** info, HOST_INFO* host_info)
{
    if (info)
        *info = nullptr;
    if (host_info)
        *host_info = nullptr;
    SLOCAL_Data* data = static_cast<SLOCAL_Data*>(std::calloc(1, sizeof(*data)));
    if (!data)
        return nullptr;
    iter->data = data;
    // Has to come ahead of the load, where s_Insert draws its random positions.
    SERV_SeedRandom(iter->time);
    if (!s_LoadServices(iter)) {
        s_Reset(iter);
        s_Close(iter);
        return nullptr;
    }
    s_Sort(data);
    return &kLocalOp;
}

}  // namespace vorn
