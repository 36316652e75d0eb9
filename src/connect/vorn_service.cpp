// The service iterator: name resolution, the choice of mapper, the skip
// list and the dispatcher request headers.

#include "vorn_servicep.hpp"
#include "vorn_priv.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

namespace vorn {

// Resolves a service name through environment and registry aliases, then opens an iterator on the
// first mapper that accepts it. The openers and one-shot lookups funnel into s_Open, which seeds
// the skip list with the caller's entries and probes the mappers in a fixed order.
// SERV_GetNextInfoEx then pulls servers from the chosen mapper and stores them in the skip list,
// which owns them and also feeds the request headers built by SERV_Print. SERV_Update adds servers
// reported in response headers to that list. An iterator must end in SERV_Close, which releases
// the list, the mapper's state and the name.
static const int kServiceCode = 310;
// The first lookup runs at depth 0, so a chain of seven aliases still resolves and an eighth
// fails.
static const unsigned kMaxNameDepth = 8;
// Names must be shorter than this. The longest, 109 characters, plus the 18 of
// "_CONN_SERVICE_NAME" makes a variable name of 127.
static const size_t kMaxNameLength = 110;

// Process-wide, not per iterator: when nonzero, name resolution skips aliases and s_Open skips the
// per-service switches.
static int s_FastOpens = 0;

// Returns the setting in force before the call. Passing 2 only queries it, so a caller can save
// the old value and put it back later.
int SERV_DoFastOpens(int on)
{
    int prev = s_FastOpens;
    if (on != 2)
        s_FastOpens = on;
    return prev;
}

static unsigned int s_Now()
{
    return static_cast<unsigned int>(std::time(nullptr));
}

// ---------------------------------------------------------------------------
// Name resolution
// ---------------------------------------------------------------------------

static char* s_ServiceName(const char* service, bool ismask, unsigned depth)
{
    // Each alias is resolved by a further call, so this limit is also what ends a cycle such as A
    // to B to A. The result is a heap string the caller frees, or null once the reason has been
    // logged.
    if (depth >= kMaxNameDepth) {
        CORE_LOGF(kServiceCode, 1, eSev_Error, "SERV_ServiceName",
                  "[%s]  Maximal service name recursion depth reached: %u", service, depth);
        return nullptr;
    }
    // A null word means the name is acceptable. A mask may be empty or hold wildcards and is
    // checked only for null and length; a plain name must pass every test.
    const char* word = nullptr;
    size_t len = service ? std::strlen(service) : 0;
    if (!service)
        word = "NULL";
    else if (ismask)
        word = len < kMaxNameLength ? nullptr : "Too long";
    else if (!*service)
        word = "Empty";
    else if (std::strpbrk(service, "?*"))
        word = "Invalid";
    else if (len >= kMaxNameLength)
        word = "Too long";
    if (word) {
        // The bracketed name is printed only when there is one, so a null or empty service logs
        // just the reason.
        bool named = service && *service;
        CORE_LOGF(kServiceCode, 2, eSev_Error, "SERV_ServiceName", "%s%s%s%s service name",
                  named ? "[" : "", named ? service : "", named ? "]  " : "", word);
        return nullptr;
    }
    // A mask names no single service, so no alias applies to it.
    if (ismask || s_FastOpens)
        return strdup(service);
    // Only the environment key is upper-cased: "bounce" looks up BOUNCE_CONN_SERVICE_NAME. The
    // caller's spelling stays as it is.
    std::string env(service);
    for (char& c : env)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    env += "_CONN_SERVICE_NAME";
    // Larger than the name limit on purpose of the check below: an alias of 110 to 127 characters
    // still fits here and is then rejected as too long by the recursive call.
    char alias[128];
    alias[0] = '\0';
    // Only the environment read is under the lock: the registry and the log
    // take the same lock themselves.
    CORE_LOCK_READ();
    // The value is copied while the lock is held because the pointer from getenv can be
    // invalidated by a later change to the environment.
    const char* v = std::getenv(env.c_str());
    if (v)
        strncpy0(alias, v, sizeof(alias) - 1);
    CORE_UNLOCK();
    // The section as named: registry sections compare without case anyway.
    if (!*alias)
        g_CORE_RegistryGET(service, "CONN_SERVICE_NAME", alias, sizeof(alias), "");
    // An alias that equals the name apart from case ends the chain, and the spelling being looked
    // up wins over that of the alias.
    if (!*alias || strcasecmp(alias, service) == 0)
        return strdup(service);
    // The alias goes through the same checks as a plain name, so one that holds a wildcard makes
    // the whole resolution fail instead of falling back to the original name.
    return s_ServiceName(alias, false, depth + 1);
}

static char* s_ResolveName(const char* service, bool ismask)
{
    return s_ServiceName(service, ismask, 0);
}

char* SERV_ServiceName(const char* service)
{
    return s_ResolveName(service, false);
}

// ---------------------------------------------------------------------------
// The skip list
// ---------------------------------------------------------------------------

static void s_RemoveSkip(SERV_ITER iter, size_t i)
{
    // The index must be below n_skip. The last pointer is cleared before the entry is freed so
    // that it cannot dangle.
    if (iter->skip[i] == iter->last)
        iter->last = nullptr;
    std::free(iter->skip[i]);
    // Closes the gap and keeps the order: with five entries and i = 1, three pointers move down.
    std::memmove(iter->skip + i, iter->skip + i + 1,
                 (iter->n_skip - i - 1) * sizeof(*iter->skip));
    --iter->n_skip;
}

static void s_DropExpired(SERV_ITER iter)
{
    // These iterators keep every entry, however old.
    if (iter->ismask || iter->ok_down || iter->ok_suppressed)
        return;
    for (size_t i = 0; i < iter->n_skip;) {
        const SSERV_Info* info = iter->skip[i];
        // The server handed out last is kept even when expired, since the caller may still hold it
        // and feedback refers to it. The maximal time marks entries that never expire, such as
        // those seeded in s_Open.
        bool keep = info == iter->last || info->time == 0xFFFFFFFFu;
        // With iter->time at 1000, an entry timed 1000 stays and one timed 999 goes. A zero
        // iter->time, as set by SERV_Reset, skips this test, so entries not already kept are
        // removed. DNS entries without a host stay regardless of their time.
        if (!keep && iter->time
            && ((info->type == fSERV_Dns && !info->host) || info->time >= iter->time)) {
            keep = true;
        }
        // The index moves only past a kept entry, because a removal slides the next one into the
        // same slot.
        if (keep)
            ++i;
        else
            s_RemoveSkip(iter, i);
    }
}

// On 1 the list owns info; on 0 the caller still does and must free it. The block must not already
// be in the list, since a matching entry is freed when replaced.
int SERV_AddSkipInfo(SERV_ITER iter, SSERV_Info* info)
{
    const char* name = SERV_NameOfInfo(info);
    for (size_t i = 0; i < iter->n_skip; ++i) {
        SSERV_Info* old = iter->skip[i];
        if (strcasecmp(SERV_NameOfInfo(old), name) != 0)
            continue;
        // Under the same name, two firewall entries with the same inner type count as duplicates
        // even when SERV_EqualInfo tells them apart.
        if (SERV_EqualInfo(old, info)
            || (old->type == fSERV_Firewall && old->u.firewall.type == info->u.firewall.type
                && info->type == fSERV_Firewall)) {
            // The last pointer has to follow the replacement before the old block is freed.
            // Pointers that callers still hold to the old entry become invalid here.
            if (iter->last == old)
                iter->last = info;
            std::free(old);
            iter->skip[i] = info;
            return 1;
        }
    }
    // Both counters start at zero, so the first insertion allocates ten slots.
    if (iter->n_skip == iter->a_skip) {
        size_t n = iter->a_skip + 10;
        // The result goes into a separate pointer because a failed realloc leaves the old array
        // valid and still owned by the iterator.
        SSERV_Info** grown =
            static_cast<SSERV_Info**>(std::realloc(iter->skip, n * sizeof(*grown)));
        if (!grown)
            return 0;
        iter->skip = grown;
        iter->a_skip = n;
    }
    iter->skip[iter->n_skip++] = info;
    return 1;
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

static bool s_Switch(const char* service, bool general_only, const char* key)
{
    char value[32];
    // A missing value reads as false, so an ENABLE switch is off by default and a DISABLE switch
    // leaves its mapper on.
    if (!ConnNetInfo_GetValue(general_only ? nullptr : service, key, value, sizeof(value),
                              nullptr)) {
        return false;
    }
    return ConnNetInfo_Boolean(value) != 0;
}

static SERV_ITER s_Open(const char* service, bool ismask, TSERV_Type types,
                        unsigned int host, unsigned short port, double pref,
                        const SConnNetInfo* net_info, const SSERV_Info* const skip[],
                        size_t n_skip, int external, const char* arg, const char* val,
                        SSERV_Info** info, HOST_INFO* host_info)
{
    // The name passes to the iterator once that is allocated; until then each exit must free it.
    char* name = s_ResolveName(service, ismask);
    if (!name)
        return nullptr;
    // Zeroed memory matters: op and last must be null and the skip list empty for SERV_Close to
    // work on a half-built iterator.
    SERV_ITER iter = static_cast<SERV_ITER>(std::calloc(1, sizeof(*iter)));
    if (!iter) {
        std::free(name);
        return nullptr;
    }
    iter->name          = name;
    // All ones stands for the local host, while zero means no particular host.
    iter->host          = host == 0xFFFFFFFFu ? SOCK_GetLocalHostAddress(eDefault) : host;
    iter->port          = port;
    // The low eight bits select server types. The flags are taken from the full value, as the byte
    // kept here cannot hold higher bits.
    iter->types         = static_cast<unsigned char>(types & 0xFF);
    iter->stateless     = (types & kServStateless) != 0;
    iter->reverse_dns   = (types & kServReverseDns) != 0;
    iter->ok_down       = (types & kServOkDown) != 0;
    iter->ok_suppressed = (types & kServOkSuppressed) != 0;
    iter->ismask        = ismask;
    iter->external      = external != 0;
    // Turns a percentage into a fraction: 50 becomes 0.5, 150 is capped at 1.0, and any negative
    // value becomes -1.0, which SERV_GetNextInfoEx treats as a demand for exactly that host.
    iter->pref          = pref < 0.0 ? -1.0 : pref > 100.0 ? 1.0 : pref * 0.01;
    // Only the pointers are stored, so both strings must outlive the iterator. A val without an
    // arg is ignored.
    if (arg && *arg) {
        iter->arg = arg;
        iter->arglen = std::strlen(arg);
        if (val) {
            iter->val = val;
            iter->vallen = std::strlen(val);
        }
    }
    iter->time = s_Now();
    for (size_t i = 0; i < n_skip; ++i) {
        if (!skip || !skip[i])
            continue;
        // A name is carried over only where entries may differ by name, for masks and DNS entries;
        // otherwise it is blank, so that the name comparison in SERV_AddSkipInfo matches.
        const char* sname = ismask || skip[i]->type == fSERV_Dns ? SERV_NameOfInfo(skip[i])
                                                                : "";
        // For reverse DNS, a blank name is replaced by the resolved service name.
        if (iter->reverse_dns && (!sname || !*sname))
            sname = name;
        SSERV_Info* copy = SERV_CopyInfoEx(skip[i], sname ? sname : "");
        if (!copy)
            continue;
        // Keeps the caller's exclusions from expiring during the walk.
        copy->time = 0xFFFFFFFFu;
        if (!SERV_AddSkipInfo(iter, copy))
            std::free(copy);
    }
    // Counts the entries that came from the caller, after duplicates were merged.
    iter->o_skip = iter->n_skip;
    // These settings can only switch features on; they never clear what the arguments asked for.
    if (net_info) {
        if (net_info->external)
            iter->external = 1;
        if (net_info->firewall)
            iter->types |= fSERV_Firewall;
        if (net_info->stateless)
            iter->stateless = 1;
    }

    // Switches of a wildcard mask cannot be read for its name: the general
    // settings decide for it, as they do for an empty mask.
    bool general = ismask;
    bool lb_disable = net_info && net_info->lb_disable;
    SSERV_Info* first = nullptr;
    const SSERV_VTable* op = nullptr;
    bool yarmapd = false, namerd = false, vexd = false;
    // The fast path reads no switches and tries just two mappers. The full path tries LOCAL,
    // YARMAPD, NAMERD, OLVANE and VEXD in that order, and the first one to return a table wins.
    if (s_FastOpens) {
        yarmapd = !lb_disable;
        vexd = net_info != nullptr;
        if (yarmapd)
            op = SERV_YARMAPD_Open(iter, &first, host_info);
        if (!op && vexd)
            op = SERV_VEXD_Open(iter, net_info, &first, host_info);
    } else {
        if (s_Switch(service, general, "LOCAL_ENABLE"))
            op = SERV_LOCAL_Open(iter, &first, host_info);
        yarmapd = !lb_disable && !s_Switch(service, general, "YARMAPD_DISABLE");
        if (!op && yarmapd)
            op = SERV_YARMAPD_Open(iter, &first, host_info);
        namerd = s_Switch(service, general, "NAMERD_ENABLE");
        if (!op && namerd)
            op = SERV_NAMERD_Open(iter, net_info, &first);
        if (!op && s_Switch(service, general, "OLVANE_ENABLE"))
            op = SERV_OLVANE_Open(iter, net_info, &first);
        // VEXD needs connection parameters, so a null net_info rules it out.
        vexd = net_info && !s_Switch(service, general, "VEXD_DISABLE");
        if (!op && vexd)
            op = SERV_VEXD_Open(iter, net_info, &first, host_info);
    }
    if (!op) {
        // Logged only when the settings left YARMAPD, NAMERD and VEXD all off. If one of them was
        // allowed but did not open, the failure is silent.
        if (!s_FastOpens && !yarmapd && !namerd && !vexd) {
            CORE_LOGF(kServiceCode, 3, eSev_Error, "SERV_Open",
                      "[%s]  No service mappers available", service);
        }
        SERV_Close(iter);
        return nullptr;
    }
    // Must be set before the check below, so that SERV_Close also calls the mapper's own Close.
    iter->op = op;
    // This is a marker, not a real entry: the mapper did open, but the lookup failed. It must not
    // be freed or handed out.
    if (first == kServInfoFailed) {
        SERV_Close(iter);
        return nullptr;
    }
    // A one-shot lookup takes the entry directly. It never enters the skip list, so closing the
    // iterator does not free it and the caller has to. Without an info pointer nobody would own a
    // prefetched entry, hence the free.
    if (info) {
        if (!first)
            first = op->GetNextInfo(iter, host_info);
        *info = first;
    } else {
        std::free(first);
    }
    return iter;
}

SERV_ITER SERV_OpenP(const char* service, TSERV_Type types, unsigned int host,
                     unsigned short port, double pref, const SConnNetInfo* net_info,
                     const SSERV_Info* const skip[], size_t n_skip, int external,
                     const char* arg, const char* val)
{
    // The only opener that accepts masks; an empty name counts as one. A null name does not, and
    // is rejected during resolution.
    bool ismask = service && (!*service || std::strpbrk(service, "?*"));
    return s_Open(service, ismask, types, host, port, pref, net_info, skip, n_skip,
                  external, arg, val, nullptr, nullptr);
}

SERV_ITER SERV_Open(const char* service, TSERV_Type types, unsigned int host,
                    const SConnNetInfo* net_info)
{
    return s_Open(service, false, types, host, 0, 0.0, net_info, nullptr, 0, 0, nullptr,
                  nullptr, nullptr, nullptr);
}

SERV_ITER SERV_OpenEx(const char* service, TSERV_Type types, unsigned int host,
                      const SConnNetInfo* net_info, const SSERV_Info* const skip[],
                      size_t n_skip)
{
    return s_Open(service, false, types, host, 0, 0.0, net_info, skip, n_skip, 0, nullptr,
                  nullptr, nullptr, nullptr);
}

SERV_ITER SERV_OpenSimple(const char* service)
{
    // The parameters are destroyed while the iterator lives on, so a mapper must not keep the
    // pointer beyond its open call.
    SConnNetInfo* net_info = ConnNetInfo_Create(service);
    SERV_ITER iter = SERV_Open(service, 0, 0, net_info);
    ConnNetInfo_Destroy(net_info);
    return iter;
}

SSERV_Info* SERV_GetInfoP(const char* service, TSERV_Type types, unsigned int host,
                          unsigned short port, double pref, const SConnNetInfo* net_info,
                          const SSERV_Info* const skip[], size_t n_skip, int external,
                          const char* arg, const char* val, HOST_INFO* host_info)
{
    if (host_info)
        *host_info = nullptr;
    SSERV_Info* info = nullptr;
    // If the open fails, info stays null and SERV_Close accepts the null iterator, so no separate
    // error path is needed. The caller frees the result.
    SERV_ITER iter = s_Open(service, false, types, host, port, pref, net_info, skip, n_skip,
                            external, arg, val, &info, host_info);
    SERV_Close(iter);
    return info;
}

SSERV_Info* SERV_GetInfo(const char* service, TSERV_Type types, unsigned int host,
                         const SConnNetInfo* net_info)
{
    return SERV_GetInfoP(service, types, host, 0, 0.0, net_info, nullptr, 0, 0, nullptr,
                         nullptr, nullptr);
}

SSERV_Info* SERV_GetInfoEx(const char* service, TSERV_Type types, unsigned int host,
                           const SConnNetInfo* net_info, const SSERV_Info* const skip[],
                           size_t n_skip, HOST_INFO* host_info)
{
    return SERV_GetInfoP(service, types, host, 0, 0.0, net_info, skip, n_skip, 0, nullptr,
                         nullptr, host_info);
}

SSERV_Info* SERV_GetInfoSimple(const char* service)
{
    // As in SERV_OpenSimple, the parameters live just for the call; the returned entry is the
    // caller's to free.
    SConnNetInfo* net_info = ConnNetInfo_Create(service);
    SSERV_Info* info = SERV_GetInfo(service, 0, 0, net_info);
    ConnNetInfo_Destroy(net_info);
    return info;
}

// ---------------------------------------------------------------------------
// Walking
// ---------------------------------------------------------------------------

const SSERV_Info* SERV_GetNextInfoEx(SERV_ITER iter, HOST_INFO* host_info)
{
    // The returned entry belongs to the iterator and must not be freed by the caller. It can
    // vanish on a later step, a reset or the close.
    if (host_info)
        *host_info = nullptr;
    if (!iter || !iter->op)
        return nullptr;
    // Expiry is judged against this time, so it has to be refreshed before the list is pruned.
    iter->time = s_Now();
    s_DropExpired(iter);
    for (;;) {
        SSERV_Info* info = iter->op->GetNextInfo(iter, host_info);
        if (!info) {
            iter->last = nullptr;
            return nullptr;
        }
        // Filters only when the preference is negative and a host was given. For host H and port
        // 80, H:80 passes and H:8080 does not; with port 0 both pass. Entries without a host
        // always pass.
        bool ok = !info->host || iter->pref >= 0.0 || !iter->host
            || (info->host == iter->host && (!iter->port || iter->port == info->port));
        // Rejected entries are recorded too, before the mapper is asked again. If the list cannot
        // grow, the entry is still ours and is freed.
        if (!SERV_AddSkipInfo(iter, info)) {
            std::free(info);
            iter->last = nullptr;
            return nullptr;
        }
        if (ok) {
            iter->last = info;
            return info;
        }
    }
}

const SSERV_Info* SERV_GetNextInfo(SERV_ITER iter)
{
    return SERV_GetNextInfoEx(iter, nullptr);
}

const char* SERV_MapperName(SERV_ITER iter)
{
    return iter && iter->op ? iter->op->name : nullptr;
}

const char* SERV_CurrentName(SERV_ITER iter)
{
    if (!iter)
        return nullptr;
    // Under a mask the current server may have a name of its own; the resolved service name is the
    // fallback.
    const char* name = iter->last ? SERV_NameOfInfo(iter->last) : nullptr;
    return name && *name ? name : iter->name;
}

int SERV_PenalizeEx(SERV_ITER iter, double fine, unsigned int time)
{
    // Feedback applies to the server returned last, so there must have been a successful step
    // since the open or reset.
    if (!iter || !iter->op || !iter->op->Feedback || !iter->last)
        return 0;
    // A zero time is sent as 1, because SERV_Rerate uses zero in this argument to mean a new rate
    // instead of a fine.
    return iter->op->Feedback(iter, fine, time ? static_cast<int>(time) : 1);
}

int SERV_Penalize(SERV_ITER iter, double fine)
{
    return SERV_PenalizeEx(iter, fine, 0);
}

int SERV_Rerate(SERV_ITER iter, double rate)
{
    if (!iter || !iter->op || !iter->op->Feedback || !iter->last)
        return 0;
    return iter->op->Feedback(iter, rate, 0);
}

void SERV_Reset(SERV_ITER iter)
{
    if (!iter)
        return;
    // Clearing both fields first lets the pruning remove everything except the entries that never
    // expire or, for some iterators, the whole list is retained. The mapper is reset after that,
    // so it sees the pruned list.
    iter->last = nullptr;
    iter->time = 0;
    s_DropExpired(iter);
    if (iter->op && iter->op->Reset)
        iter->op->Reset(iter);
}

void SERV_Close(SERV_ITER iter)
{
    if (!iter)
        return;
    SERV_Reset(iter);
    for (size_t i = 0; i < iter->n_skip; ++i)
        std::free(iter->skip[i]);
    // The count is zeroed before the mapper's Close runs, so that it finds no freed entries in the
    // list.
    iter->n_skip = 0;
    if (iter->op && iter->op->Close)
        iter->op->Close(iter);
    std::free(iter->skip);
    std::free(iter->name);
    std::free(iter);
}

int SERV_Update(SERV_ITER iter, const char* text, int code)
{
    if (!iter || !text)
        return 0;
    // Lines such as "Used-Server-Info-2: ..." are parsed here, while each complete line is first
    // offered to the mapper.
    static const char kUsed[] = "Used-Server-Info-";
    iter->time = s_Now();
    int consumed = 0;
    for (const char* line = text; *line;) {
        // Only lines ending in a newline are handled; an unterminated tail is ignored.
        const char* eol = std::strchr(line, '\n');
        if (!eol)
            break;
        std::string l(line, static_cast<size_t>(eol - line));
        line = eol + 1;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (iter->op && iter->op->Update && iter->op->Update(iter, l.c_str(), code))
            consumed = 1;
        // When the line is nothing but the prefix, the index equals the string's length and reads
        // the terminating zero, which is not a digit.
        if (strncasecmp(l.c_str(), kUsed, sizeof(kUsed) - 1) != 0
            || !isdigit(static_cast<unsigned char>(l[sizeof(kUsed) - 1]))) {
            continue;
        }
        unsigned d;
        int n = 0;
        // The %n is reached only if the colon was matched, so n staying zero exposes a malformed
        // line. For "2: " it becomes 3, the offset of the server description.
        if (std::sscanf(l.c_str() + sizeof(kUsed) - 1, "%u: %n", &d, &n) < 1 || !n)
            continue;
        SSERV_Info* info = SERV_ReadInfoEx(l.c_str() + sizeof(kUsed) - 1 + n, "", 0);
        if (!info)
            continue;
        if (SERV_AddSkipInfo(iter, info))
            consumed = 1;
        else
            std::free(info);
    }
    return consumed;
}

// Returns a heap string for the caller to free. It may also fill in the referer and client host of
// net_info, so that argument is not read-only.
char* SERV_Print(SERV_ITER iter, SConnNetInfo* net_info, int but_last)
{
    std::string s = "Client-Revision: 7.0\r\n";
    if (!iter)
        return strdup(s.c_str());
    if (net_info && (!net_info->http_referer || !*net_info->http_referer) && iter->op
        && iter->op->name) {
        char* referer = nullptr;
        if (std::strcmp(iter->op->name, "VEXD") == 0) {
            referer = ConnNetInfo_URL(net_info);
        } else {
            std::string mapper(iter->op->name);
            for (char& c : mapper)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            // An empty client host is filled by address lookup first, and by the plain host name
            // if that fails.
            if (!net_info->client_host[0]
                && !SOCK_gethostbyaddr(0, net_info->client_host,
                                       sizeof(net_info->client_host))) {
                SOCK_gethostname(net_info->client_host, sizeof(net_info->client_host));
            }
            std::string r = mapper + "://" + net_info->client_host + "/" + mapper;
            r += *net_info->args ? std::string("?") + net_info->args
                                 : std::string("?service=") + iter->name;
            referer = strdup(r.c_str());
        }
        if (referer) {
            // The old value is an empty heap string or null, and net_info takes over the new one.
            std::free(const_cast<char*>(net_info->http_referer));
            net_info->http_referer = referer;
        }
    }
    std::string types = "Accepted-Server-Types:";
    bool any = false;
    // Walks the eight type bits from the lowest up.
    for (unsigned bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(iter->types & bit))
            continue;
        const char* tag = SERV_TypeStr(static_cast<ESERV_Type>(bit));
        // Counts the space, the tag and the line end: at 115 characters a ten-letter tag would
        // make 128, over the limit of 127. The loop stops there, so higher bits are left out as
        // well.
        if (!*tag || types.size() + 1 + std::strlen(tag) + 2 > 127)
            break;
        types += ' ';
        types += tag;
        any = true;
    }
    if (any)
        s += types + "\r\n";
    if (iter->external)
        s += "VORN-External: Y\r\n";
    if (iter->types & fSERV_Firewall) {
        char ports[1024];
        ports[0] = '\0';
        SERV_PrintFirewallPorts(ports, sizeof(ports),
                                static_cast<EFirewallMode>(net_info ? net_info->firewall : 0u));
        if (*ports)
            s += std::string("VORN-Firewall-Ports: ") + ports + "\r\n";
    }
    // Undoes the scaling from s_Open, so 0.5 is sent as 50 and the exact-host value -1.0 as -100.
    if (iter->pref != 0.0 && (iter->host || iter->port)) {
        char hp[64], num[64];
        SOCK_HostPortToString(iter->host, iter->port, hp, sizeof(hp));
        VORN_simple_ftoa(num, iter->pref * 100.0, 2);
        s += std::string("Preference: ") + hp + " " + num + "\r\n";
    }
    if (iter->arg) {
        s += "Affinity: " + std::string(iter->arg, iter->arglen);
        if (iter->val)
            s += "=" + std::string(iter->val, iter->vallen);
        s += "\r\n";
    }
    // Prunes with a fresh time so that expired servers are not sent as exclusions.
    iter->time = s_Now();
    s_DropExpired(iter);
    for (size_t i = 0; i < iter->n_skip; ++i) {
        const SSERV_Info* info = iter->skip[i];
        // Failure to format one entry abandons the whole header, so the caller must check for
        // null.
        char* text = SERV_WriteInfo(info);
        if (!text)
            return nullptr;
        // The number follows the list position, so a used entry in second place leaves Skip-Info-1
        // and Skip-Info-3 around it.
        if (but_last && info == iter->last)
            s += "Used-Server-Info: ";
        else
            s += "Skip-Info-" + std::to_string(i + 1) + ": ";
        const char* name = SERV_NameOfInfo(info);
        if (name && *name)
            s += std::string(name) + " ";
        s += text;
        s += "\r\n";
        std::free(text);
    }
    return strdup(s.c_str());
}

unsigned short SERV_ServerPort(const char* service, unsigned int host)
{
    // Zero is turned into the value that s_Open replaces with the local host address.
    if (!host)
        host = 0xFFFFFFFFu;
    // With no net_info, VEXD is not tried. The negative preference asks for this very host, and a
    // result of 0 means that nothing was found.
    SSERV_Info* info = SERV_GetInfoP(service,
                                     fSERV_Standalone | kServOkDown | 0x10000000 | 0x20000000
                                         | kServOkSuppressed,
                                     host, 0, -1.0, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                     nullptr);
    unsigned short port = info ? info->port : 0;
    std::free(info);
    return port;
}

// ---------------------------------------------------------------------------
// The host daemon has no presence here
// ---------------------------------------------------------------------------

const SSERV_VTable* SERV_YARMAPD_Open(SERV_ITER, SSERV_Info** info, HOST_INFO* host_info)
{
    // Always declines, so s_Open moves on to the next mapper; the outputs are cleared so that no
    // stale pointer is left behind.
    if (info)
        *info = nullptr;
    if (host_info)
        *host_info = nullptr;
    return nullptr;
}

int YARMAPD_FastHeapAccess(int)
{
    return 2;
}
void* YARMAPD_GetConfig(void)
{
    return nullptr;
}
void* YARMAPD_GetHeapCopy(unsigned int)
{
    return nullptr;
}
const char* YARMAPD_GetHostParameter(const void*, const char*)
{
    return nullptr;
}
unsigned int YARMAPD_GetLocalHostAddress(const void*)
{
    // The handle is ignored; this is the same address s_Open uses for the local host.
    return SOCK_GetLocalHostAddress(eDefault);
}
int YARMAP_HINFO_CpuCount(const HOST_INFO)
{
    return -1;
}
int YARMAP_HINFO_CpuUnits(const HOST_INFO)
{
    return -1;
}
double YARMAP_HINFO_CpuClock(const HOST_INFO)
{
    return 0.0;
}
int YARMAP_HINFO_TaskCount(const HOST_INFO)
{
    return -1;
}
int YARMAP_HINFO_Memusage(const HOST_INFO, double[5])
{
    // Returns 0 without writing the array, as do the load and status calls below, so callers must
    // check the result before reading it.
    return 0;
}
int YARMAP_HINFO_MachineParams(const HOST_INFO, void*)
{
    return 0;
}
int YARMAP_HINFO_LoadAverage(const HOST_INFO, double[2])
{
    return 0;
}
int YARMAP_HINFO_Status(const HOST_INFO, double[2])
{
    return 0;
}

}  // namespace vorn
