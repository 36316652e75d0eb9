// The HTTP load-balancer mapper: servers of a service as listed by the
// load balancer's REST interface, announcement and withdrawal of servers,
// and service versions.

#include "vorn_servicep.hpp"
#include "vorn_json.hpp"
#include "vorn_priv.hpp"

#include <connect/vorn_service_olvane.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

namespace vorn {

// Looks up the servers behind a service name over the load balancer's HTTP interface, and
// announces, withdraws and versions services there. SERV_OLVANE_Open runs a one-time
// initialization, then fetches and shuffles a candidate list that the iterator hands out one by
// one. Announce, de-announce and version calls build a URL, send it through s_Exchange and turn
// the HTTP status into their result. Most steps go through the replaceable table s_Steps, so a
// substituted function takes effect at the next call. The instance address, the resolver cache and
// the list of announced servers are shared by the whole process.
static const int kOlvaneCode = 313;
// Replies larger than this are refused rather than read on.
static const size_t kMaxReply = kJsonMaxText;
// Tied to the width 127 in the sscanf format of s_OLVANE_ParseHeader: 127 characters and the
// terminator fill 128 bytes, so change both together.
static const size_t kReasonSize = 128;
static const size_t kMaxWatcherId = 255;

// The private state of one iterator, kept in iter->data. It owns its clone of the net info, the
// copied address and the candidate array.
struct SOLVANE_Data {
    SConnNetInfo* net_info;
    // Copy of a custom address, consulted only when find_method is 1.
    char*         olvane_addr;
    SSERV_Info**  cand;
    // Entries of cand below pos_cand have been handed to callers and are no longer owned here;
    // those from pos_cand up to n_cand still are.
    size_t        pos_cand;
    size_t        n_cand;
    // Allocated slots of cand. It drops to 0 when s_Reset cannot allocate, which makes the next
    // fill allocate afresh.
    size_t        a_cand;
    // Method tried first by g_OLVANE_GetOLVANEAddressEx; 0 means that filling does not search for
    // an instance at all.
    int           find_method;
};

#define OLVANE_LOG(lvl, ...) CORE_LOGF(kOlvaneCode, 0, lvl, "OLVANE", __VA_ARGS__)

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------

static int                    s_PowerStatus = 1;
// Set once by s_OLVANE_Init and tested by s_PowerOn. While it stays 1 the probe is not repeated,
// so a mapper that was turned off stays off.
static int                    s_InitStatus = 0;
// Host part of the request URLs, heap memory released with free(). It is replaced only while null
// or empty, so the first address found wins.
static char*                  s_Instance = nullptr;
// Address cut out of the resolver file. Once set, it is used in place of the file, whatever path
// is configured later.
static char*                  s_ResolverCache = nullptr;
static char*                  s_ResolverFile = nullptr;
// Routing table from the registry, put in front of the request's own table in each lookup.
static char*                  s_Dtab = nullptr;
// Template for the net info of requests that come without one; users take a clone through
// s_CloneEmpty and leave the template alone.
static SConnNetInfo*          s_EmptyNetInfo = nullptr;
// Servers announced by this process, in an array grown by s_RecordAnnounced. s_AnnouncedNum
// entries are in use out of s_AnnouncedAlloc slots.
static SOLVANE_ServerAddress* s_Announced = nullptr;
static size_t                 s_AnnouncedNum = 0;
static size_t                 s_AnnouncedAlloc = 0;

static const char kDefaultResolverFile[] = "/etc/vorn/olvaneresolver";

static const char* s_ResolverPath()
{
    return s_ResolverFile ? s_ResolverFile : kDefaultResolverFile;
}

// Clones under the read lock. The result is null before initialization has made the template or
// when cloning fails; otherwise the caller destroys it.
static SConnNetInfo* s_CloneEmpty()
{
    CORE_LOCK_READ();
    SConnNetInfo* ni = s_EmptyNetInfo ? ConnNetInfo_Clone(s_EmptyNetInfo) : nullptr;
    CORE_UNLOCK();
    return ni;
}

static SSERV_Info** s_OLVANE_ResolveIPPort(const char* service, SConnNetInfo* net_info);
static EIO_Status   s_OLVANE_Read(CONN conn, void* buf, size_t size, size_t* n_read);
static void         s_OLVANE_FillCandidates(SOLVANE_Data* data, const char* service);
static void         s_OLVANE_DestroyData(SOLVANE_Data* data);
static SSERV_Info*  s_OLVANE_GetNextInfo(SERV_ITER iter, HOST_INFO* host_info);
static void         s_OLVANE_Init(void);
static char*        s_OLVANE_UrlReadAll(SConnNetInfo* net_info, const char* url,
                                        int* status_code, char** status_message);
static EHTTP_HeaderParse s_OLVANE_ParseHeader(const char* header, void* user_data,
                                              int server_error);
static int          s_OLVANE_Announce(const char* service, const char* version,
                                      const char* host, unsigned short port,
                                      const char* healthcheck_url, const char* meta,
                                      char** olvane_answer, char** http_status_message);

// The initializers are positional, so their order has to match the members of SOLVANE_Steps.
static SOLVANE_Steps s_Steps = {
    s_OLVANE_ResolveIPPort, s_OLVANE_Read, s_OLVANE_FillCandidates, s_OLVANE_DestroyData,
    s_OLVANE_GetNextInfo, s_OLVANE_Init, s_OLVANE_UrlReadAll, s_OLVANE_ParseHeader,
    SOCK_GetLocalHostAddress, s_OLVANE_Announce
};

// Feedback and updates change nothing in this mapper: the candidates stay in the order in which
// they were shuffled.
static int  s_Feedback(SERV_ITER, double, int) { return 0; }
static int  s_Update(SERV_ITER, const char*, int) { return 1; }
static void s_Reset(SERV_ITER iter);
static void s_Close(SERV_ITER iter);

// Reads the table at call time. The operations table below is constant, so pointing it straight at
// s_OLVANE_GetNextInfo would ignore a replaced step.
static SSERV_Info* s_GetNextStep(SERV_ITER iter, HOST_INFO* host_info)
{
    return s_Steps.GetNextInfo(iter, host_info);
}

// The address of this table also marks an iterator as belonging to this mapper, which
// g_OLVANE_CheckIterator relies on.
static const SSERV_VTable kOlvaneOp = {
    s_GetNextStep, s_Feedback, s_Update, s_Reset, s_Close, "olvane"
};

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

int g_OLVANE_StringIsNullOrEmpty(const char* str)
{
    return !str || !*str;
}

// Case-blind strstr: the result points into str, or is null if nothing matches or an argument is
// null. An empty what matches at the start, even in an empty str, which the last line covers
// because the loop never runs then.
const char* g_OLVANE_strcasestr(const char* str, const char* what)
{
    if (!str || !what)
        return nullptr;
    size_t n = std::strlen(what);
    for (const char* p = str; *p; ++p) {
        if (strncasecmp(p, what, n) == 0)
            return p;
    }
    return n ? nullptr : str;
}

// Appends at most n bytes of src to dest and consumes dest: on success it may have moved, on
// failure it is freed and null comes back. With "ab" and "cdef" and n = 2 the block becomes 5
// bytes holding "abcd", and *length becomes 4.
static char* s_Concat(char* dest, const char* src, size_t* length, size_t n,
                      const char* func)
{
    // A given *length is taken as the current length without measuring, so it must match dest. For
    // a null dest it is ignored and counted as 0.
    size_t have = dest ? (length ? *length : std::strlen(dest)) : 0;
    // strnlen stops at n bytes, so src needs no terminator within them.
    size_t add = src ? strnlen(src, n) : 0;
    char* grown = static_cast<char*>(std::realloc(dest, have + add + 1));
    if (!grown) {
        OLVANE_LOG(eSev_Critical, "%s: No RAM. Returning NULL.", func);
        std::free(dest);
        return nullptr;
    }
    if (add)
        std::memcpy(grown + have, src, add);
    grown[have + add] = '\0';
    if (length)
        *length = have + add;
    return grown;
}

char* g_OLVANE_StringConcat(char* dest, const char* src, size_t* length)
{
    // The largest size_t means no bound, so src is read up to its terminator.
    return s_Concat(dest, src, length, static_cast<size_t>(-1), "g_OLVANE_StringConcat");
}

char* g_OLVANE_StringNConcat(char* dest, const char* src, size_t* length, size_t n)
{
    return s_Concat(dest, src, length, n, "g_OLVANE_StringNConcat");
}

// Returns the registry value in a heap buffer that the caller frees, or null if the first
// allocation fails. The buffer doubles until the value fits with room to spare.
char* g_OLVANE_RegGet(const char* section, const char* name, const char* def_value)
{
    size_t size = 1024;
    char* buf = static_cast<char*>(std::malloc(size));
    if (!buf)
        return nullptr;
    for (;;) {
        buf[0] = '\0';
        g_CORE_RegistryGET(section, name, buf, size, def_value);
        // A value that fills the buffer may have been cut. With 1024 bytes, a length of 1023
        // triggers another read with 2048, while 1022 is accepted.
        if (std::strlen(buf) < size - 1)
            return buf;
        // realloc leaves the old block valid on failure, so the possibly shortened value can still
        // be returned.
        char* grown = static_cast<char*>(std::realloc(buf, size * 2));
        if (!grown) {
            OLVANE_LOG(eSev_Warning, "g_OLVANE_RegGet: Buffer overflow while reading from "
                                     "registry. Returning string at its maximum size");
            return buf;
        }
        buf = grown;
        size *= 2;
    }
}

static std::string s_Lower(const char* s)
{
    std::string r(s);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which plain char can produce for bytes above 127.
    for (char& c : r)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return r;
}

// A name starting with '/' is a full path and is kept as it is. Other names are lowered and placed
// under /Legacy, so "MyService" becomes "/Legacy/myservice". The service must not be null.
static std::string s_ServicePath(const char* service)
{
    return *service == '/' ? std::string(service) : "/Legacy/" + s_Lower(service);
}

static char* s_Dup(const std::string& s)
{
    return strdup(s.c_str());
}

static std::string s_UrlEncode(const char* text)
{
    size_t len = std::strlen(text);
    // Encoding turns a byte into at most three characters such as %20, so 3 * len bytes and a
    // terminator are enough: 13 for a text of 4. The string is then cut to what was written.
    std::string out(3 * len + 1, '\0');
    size_t n_read = 0, n_written = 0;
    URL_Encode(text, len, &n_read, &out[0], out.size(), &n_written);
    out.resize(n_written);
    return out;
}

// ---------------------------------------------------------------------------
// Where the instance is
// ---------------------------------------------------------------------------

static char* s_FromResolverFile()
{
    // Copied while locked, so the caller gets memory of its own that does not depend on the shared
    // cache.
    CORE_LOCK_READ();
    char* cached = s_ResolverCache ? strdup(s_ResolverCache) : nullptr;
    CORE_UNLOCK();
    if (cached)
        return cached;
    const char* path = s_ResolverPath();
    FILE* fp = std::fopen(path, "r");
    if (!fp) {
        CORE_LOGF_ERRNO(kOlvaneCode, 0, eSev_Warning, "OLVANE", errno, nullptr,
                        "[OLVANE]  Cannot open %s", path);
        return nullptr;
    }
    char line[1024];
    bool ok = std::fgets(line, sizeof(line), fp) != nullptr;
    // Saved before fclose, which may change errno.
    int err = errno;
    std::fclose(fp);
    if (!ok) {
        CORE_LOGF_ERRNO(kOlvaneCode, 0, eSev_Warning, "OLVANE", err, nullptr,
                        "[OLVANE]  Cannot read %s", path);
        return nullptr;
    }
    size_t len = std::strlen(line);
    // The line feed goes first and the carriage return second, so both kinds of line end are
    // removed before the length is judged.
    if (len && line[len - 1] == '\n')
        line[--len] = '\0';
    if (len && line[len - 1] == '\r')
        line[--len] = '\0';
    // A scheme prefix of 7 and a path suffix of 5 characters surround the
    // address; a line of 12 or fewer holds none.
    if (len <= 12) {
        OLVANE_LOG(eSev_Warning, "[OLVANE]  No OLVANE address found in %s", path);
        return nullptr;
    }
    // Drops the 7 leading and 5 trailing characters by position, without looking at what they are.
    // A line of 30 characters yields the 18 that start at index 7.
    std::string address(line + 7, len - 12);
    CORE_LOCK_WRITE();
    // Another thread may have read the file in the meantime. Its value is kept, so the cache is
    // written once and not leaked.
    if (!s_ResolverCache)
        s_ResolverCache = s_Dup(address);
    CORE_UNLOCK();
    return s_Dup(address);
}

// Tries the given method, then the registry (2), then the resolver file (3), and returns the first
// non-empty address for the caller to free, or null. Method 3 gives the order 3, 2; method 0
// matches no case and gives 2, 3.
char* g_OLVANE_GetOLVANEAddressEx(int method, const char* address)
{
    OLVANE_LOG(eSev_Trace, "Getting OLVANE addresses...");
    int order[] = { method, 2, 3 };
    for (size_t i = 0; i < 3; ++i) {
        int m = order[i];
        if (i && m == method)
            continue;   // tried first already
        char* found = nullptr;
        switch (m) {
        case 1:
            // A custom address that is missing is logged but not fatal: found stays null and the
            // loop moves on to the registry.
            if (g_OLVANE_StringIsNullOrEmpty(address)) {
                OLVANE_LOG(eSev_Error, "Use of custom OLVANE address requested, but no custom "
                                       "address supplied. Using default OLVANE");
            } else if (!(found = strdup(address))) {
                OLVANE_LOG(eSev_Warning, "Cannot copy custom OLVANE address");
            }
            break;
        case 2:
            found = g_OLVANE_RegGet("CONN", "olvane", "");
            if (g_OLVANE_StringIsNullOrEmpty(found)) {
                OLVANE_LOG(eSev_Note, "Attempt to locate OLVANE in registry [CONN]OLVANE has "
                                      "failed. Using address from %s", s_ResolverPath());
            }
            break;
        case 3:
            found = s_FromResolverFile();
            if (g_OLVANE_StringIsNullOrEmpty(found)) {
                OLVANE_LOG(eSev_Warning, "Attempt to locate OLVANE using %s has failed",
                           s_ResolverPath());
            }
            break;
        default:
            break;
        }
        if (!g_OLVANE_StringIsNullOrEmpty(found))
            return found;
        // An empty string from the registry or the file is still an allocated block, so it is
        // released before the next method.
        std::free(found);
    }
    return nullptr;
}

char* g_OLVANE_GetOLVANEAddress(void)
{
    return g_OLVANE_GetOLVANEAddressEx(0, nullptr);
}

// ---------------------------------------------------------------------------
// Reading a URL whole
// ---------------------------------------------------------------------------

struct SOlvaneReply {
    int  code;
    char reason[kReasonSize];
    long content_length;
};

// Called by the HTTP connector with the reply's header, and fills the SOlvaneReply passed as
// user_data. Code 503 stands for a header that could not be read, which keeps it apart from 0, the
// mark for no reply.
static EHTTP_HeaderParse s_OLVANE_ParseHeader(const char* header, void* user_data,
                                              int server_error)
{
    SOlvaneReply* reply = static_cast<SOlvaneReply*>(user_data);
    reply->reason[0] = '\0';
    // The reason phrase is bounded by its buffer.
    if (!header || std::sscanf(header, "%*s %d %127[^\r]", &reply->code, reply->reason) < 1) {
        reply->code = 503;
        return eHPR_Error;
    }
    if (reply->code != 200) {
        OLVANE_LOG(eSev_Critical, "s_OLVANE_UrlReadAll: OLVANE returned status code %d",
                   reply->code);
    }
    reply->content_length = -1;
    for (const char* p = header; (p = std::strchr(p, '\n')) != nullptr;) {
        ++p;
        // The match is tested right after a line feed, so the name is found only at the start of a
        // header line. The 16 covers the name, the colon and one space.
        if (strncasecmp(p, "content-length: ", 16) == 0) {
            reply->content_length = std::strtol(p + 16, nullptr, 10);
            break;
        }
    }
    // An error reply's body is the answer too.
    return server_error ? eHPR_KeepErrorBody : eHPR_Success;
}

static EIO_Status s_OLVANE_Read(CONN conn, void* buf, size_t size, size_t* n_read)
{
    return CONN_Read(conn, buf, size, n_read, eIO_ReadPlain);
}

// Sends one request and returns the whole body as a string the caller frees, or null. net_info is
// changed by the parsed URL, so callers pass a clone they own. The body of an error status is
// returned as well, so check *status_code and not just the pointer.
static char* s_OLVANE_UrlReadAll(SConnNetInfo* net_info, const char* url, int* status_code,
                                 char** status_message)
{
    if (status_code)
        *status_code = 0;
    if (status_message)
        *status_message = nullptr;
    // One attempt per request, so a dead instance is reported after a single failure.
    net_info->max_try = 1;
    OLVANE_LOG(eSev_Trace, "Parsing URL \"%s\"", url);
    if (!ConnNetInfo_ParseURL(net_info, url)) {
        OLVANE_LOG(eSev_Warning, "Cannot parse URL");
        return nullptr;
    }
    OLVANE_LOG(eSev_Trace, "Creating HTTP%s connector",
               net_info->scheme == eScheme_Https ? "S" : "");
    // Written by the header callback through a pointer, so it has to outlive the connection. That
    // is why the connection is closed before this function uses the code and the reason.
    SOlvaneReply reply = { 0, "", -1 };
    CONNECTOR c = HTTP_CreateConnectorEx(net_info, fHCF_Reconnect | fHCF_FlushSends,
                                         s_Steps.ParseHeader, &reply, nullptr, nullptr);
    if (!c) {
        OLVANE_LOG(eSev_Warning, "Cannot create HTTP connector");
        return nullptr;
    }
    OLVANE_LOG(eSev_Trace, "Creating connection");
    CONN conn = nullptr;
    if (CONN_Create(c, &conn) != eIO_Ok || !conn) {
        // The connection has not taken over the connector here, so it is destroyed by hand.
        if (c->destroy)
            c->destroy(c);
        OLVANE_LOG(eSev_Warning, "Cannot create connection");
        return nullptr;
    }
    static const STimeout k10_5 = { 10, 500000 };
    CONN_SetTimeout(conn, eIO_Open, &k10_5);
    CONN_SetTimeout(conn, eIO_ReadWrite, &k10_5);
    size_t size = 1024, len = 0;
    char* buf = static_cast<char*>(std::malloc(size));
    if (!buf) {
        OLVANE_LOG(eSev_Critical, "s_OLVANE_UrlReadAll: No RAM. Returning NULL.");
        CONN_Close(conn);
        return nullptr;
    }
    bool refused = false;
    for (;;) {
        // Grows once more than half is used: a buffer of 1024 doubles when len reaches 513. Each
        // read is thus offered at least about half of the buffer, and never a size of zero.
        if (len > size / 2) {
            if (size >= kMaxReply) {
                refused = true;
                break;
            }
            char* grown = static_cast<char*>(std::realloc(buf, size * 2));
            if (!grown) {
                // Without more memory the reading stops, but the part received so far is still
                // returned as the body.
                OLVANE_LOG(eSev_Warning, "s_OLVANE_UrlReadAll: Buffer overflow. Returning "
                                         "string at its maximum size");
                break;
            }
            buf = grown;
            size *= 2;
        }
        size_t n = 0;
        EIO_Status status = s_Steps.Read(conn, buf + len, size - len - 1, &n);
        // Added before the status is tested, because the last read can deliver bytes together with
        // the end of the data.
        len += n;
        if (status != eIO_Ok)
            break;
    }
    CONN_Close(conn);
    // The terminator always has room, since each read leaves one byte of the buffer unused.
    buf[len] = '\0';
    // Code and reason are handed out before the failure exits below, so the caller sees them even
    // when the body is refused.
    if (status_code)
        *status_code = reply.code;
    if (status_message)
        *status_message = reply.reason[0] ? strdup(reply.reason) : nullptr;
    if (refused) {
        OLVANE_LOG(eSev_Warning, "s_OLVANE_UrlReadAll: Reply longer than %lu bytes refused",
                   static_cast<unsigned long>(kMaxReply));
        std::free(buf);
        return nullptr;
    }
    // The header callback never ran, so there was no reply at all. Callers see null and code 0,
    // which the public calls turn into 450.
    if (!reply.code) {
        std::free(buf);
        return nullptr;
    }
    char* shrunk = static_cast<char*>(std::realloc(buf, len + 1));
    if (!shrunk) {
        OLVANE_LOG(eSev_Warning, "s_OLVANE_UrlReadAll: Buffer shrink error, using original "
                                 "stirng");
        return buf;
    }
    return shrunk;
}

// ---------------------------------------------------------------------------
// Resolving
// ---------------------------------------------------------------------------

static std::string s_InstanceCopy()
{
    CORE_LOCK_READ();
    std::string r = s_Instance ? s_Instance : "";
    CORE_UNLOCK();
    return r;
}

// Turns the JSON reply into a null-terminated array of server records in random order. No usable
// entry gives an array holding just the terminator, while null means memory ran out. The caller
// owns the array and its records.
static SSERV_Info** s_ParseServices(const char* service, const char* text)
{
    SJsonValue* root = json_parse_string(text);
    const SJsonObject* top = json_value_get_object(root);
    const SJsonObject* services = json_object_get_object(top, "services");
    // Takes the list stored under the first name in "services", whatever that name is, so the
    // server may spell the service differently.
    const SJsonArray* list = json_object_get_array(services,
                                                   json_object_get_name(services, 0));
    size_t count = json_array_get_count(list), n = 0, alloc = 1;
    // Zero-filled with one slot, so the array is terminated before a record is added.
    SSERV_Info** infos = static_cast<SSERV_Info**>(std::calloc(alloc, sizeof(*infos)));
    if (!infos) {
        OLVANE_LOG(eSev_Critical, "s_OLVANE_ResolveIPPort: No RAM. Returning NULL.");
        json_value_free(root);
        return nullptr;
    }
    // Records expire 25 seconds after the reply is parsed.
    unsigned long expires = static_cast<unsigned long>(std::time(nullptr)) + 25;
    for (size_t i = 0; i < count; ++i) {
        const SJsonObject* e = json_array_get_object(list, i);
        const char* host = json_object_dotget_string(e, "serviceEndpoint.host");
        // An entry without a host or with a port outside 0 to 65535 is passed over; the rest of
        // the list is still used.
        if (!host)
            continue;
        double p = json_object_dotget_number(e, "serviceEndpoint.port");
        if (p < 0.0 || p > 65535.0)
            continue;
        const char* rate = json_object_dotget_string(e, "meta.rate");
        const char* type = json_object_dotget_string(e, "meta.type");
        const char* extra = json_object_dotget_string(e, "meta.extra");
        if (g_OLVANE_StringIsNullOrEmpty(type))
            type = "HTTP";
        // The defaults follow the type: types starting with HTTP, in either case, get the path
        // "/", VORND gets a pair of quotes, and others nothing.
        if (g_OLVANE_StringIsNullOrEmpty(extra)) {
            if (strncasecmp(type, "HTTP", 4) == 0)
                extra = "/";
            else if (strcasecmp(type, "VORND") == 0)
                extra = "''";
            else
                extra = "";
        }
        if (g_OLVANE_StringIsNullOrEmpty(rate))
            rate = "1";
        std::string line = std::string(type) + " " + host + ":"
            + std::to_string(static_cast<unsigned>(p)) + " " + extra + " R=" + rate
            + " T=" + std::to_string(expires);
        SSERV_Info* info = SERV_ReadInfoEx(line.c_str(), service, 0);
        if (!info)
            continue;
        // Keeps a slot for the terminator after the new record. The capacity goes 1, 2, 4, 8,
        // growing as n reaches 0, 1 and 3.
        if (n + 1 >= alloc) {
            size_t grow = 2 * n + 1 + 1;
            SSERV_Info** g = static_cast<SSERV_Info**>(std::realloc(infos, grow * sizeof(*g)));
            if (!g) {
                OLVANE_LOG(eSev_Critical, "s_OLVANE_ResolveIPPort: No RAM. Returning NULL.");
                // The new record is not in the array yet, so it is freed apart from the others.
                std::free(info);
                for (size_t k = 0; k < n; ++k)
                    std::free(infos[k]);
                std::free(infos);
                json_value_free(root);
                return nullptr;
            }
            infos = g;
            alloc = grow;
        }
        infos[n++] = info;
        infos[n] = nullptr;
    }
    json_value_free(root);
    // Fisher-Yates shuffle: position j swaps with one from j to n - 1, so load is spread when
    // clients take the first record. Writing j + 1 < n instead of j < n - 1 avoids the unsigned
    // wrap for an empty list.
    for (size_t j = 0; j + 1 < n; ++j) {
        size_t k = j + static_cast<size_t>(std::rand()) % (n - j);
        SSERV_Info* t = infos[j];
        infos[j] = infos[k];
        infos[k] = t;
    }
    return infos;
}

// Asks the instance for the servers of a service. The header of net_info is replaced for the one
// request and then put back, so a second lookup does not merge the process table in again.
static SSERV_Info** s_OLVANE_ResolveIPPort(const char* service, SConnNetInfo* net_info)
{
    if (!service || !net_info)
        return nullptr;
    std::string saved = net_info->http_user_header ? net_info->http_user_header : "";
    std::string header = "DTab-local: ";
    CORE_LOCK_READ();
    header += s_Dtab ? s_Dtab : "";
    CORE_UNLOCK();
    // Joins both tables in a single header, the registry's first. A registry value "/a=>/b" and a
    // request header "DTab-Local: /c=>/d" are sent as "DTab-local: /a=>/b;/c=>/d".
    if (const char* dl = g_OLVANE_strcasestr(saved.c_str(), "DTab-local:")) {
        dl += 11;
        if (*dl == ' ')
            ++dl;
        // Stops at the line end, so headers that follow in the saved text do not slip into the
        // table.
        size_t n = std::strcspn(dl, "\r\n");
        header += ";" + std::string(dl, n);
    }
    ConnNetInfo_OverrideUserHeader(net_info, header.c_str());
    std::string url = "http://" + s_InstanceCopy() + "/olvane/v3/services/?format=json&show=all&q="
        + s_ServicePath(service);
    char* text = s_Steps.UrlReadAll(net_info, url.c_str(), nullptr, nullptr);
    // Restored before text is tested, so a failed request leaves the header intact too.
    ConnNetInfo_SetUserHeader(net_info, saved.empty() ? nullptr : saved.c_str());
    if (!text)
        return nullptr;
    SSERV_Info** infos = s_ParseServices(service, text);
    std::free(text);
    return infos;
}

// ---------------------------------------------------------------------------
// The mapper
// ---------------------------------------------------------------------------

static void s_FreeCandidates(SOLVANE_Data* data)
{
    for (size_t i = data->pos_cand; i < data->n_cand; ++i)
        std::free(data->cand[i]);
    data->pos_cand = data->n_cand = 0;
}

// Looks the service up and moves the records into data, but only when none are loaded. A used-up
// list still counts as loaded, and s_Reset is what clears it.
static void s_OLVANE_FillCandidates(SOLVANE_Data* data, const char* service)
{
    if (data->n_cand)
        return;
    std::string instance = s_InstanceCopy();
    if (instance.empty() && data->find_method) {
        // An iterator told where to look locates the instance for all.
        char* a = g_OLVANE_GetOLVANEAddressEx(data->find_method, data->olvane_addr);
        instance = a ? a : "";
        CORE_LOCK_WRITE();
        // Tested again under the lock, because the search ran without it and another thread may
        // have stored an address. The loser's copy is freed below.
        if (a && g_OLVANE_StringIsNullOrEmpty(s_Instance)) {
            std::free(s_Instance);
            s_Instance = a;
            a = nullptr;
        }
        CORE_UNLOCK();
        std::free(a);
    }
    if (instance.empty())
        return;
    OLVANE_LOG(eSev_Trace, "Trying to find servers of \"%s\" with OLVANE at %s", service,
               instance.c_str());
    SSERV_Info** infos = s_Steps.ResolveIPPort(service, data->net_info);
    size_t count = 0;
    // A null array from a failed lookup counts as zero servers, the same as an empty one.
    while (infos && infos[count])
        ++count;
    if (count) {
        OLVANE_LOG(eSev_Trace, "Found %u servers of \"%s\" with OLVANE at %s",
                   static_cast<unsigned>(count), service, instance.c_str());
    } else {
        OLVANE_LOG(eSev_Trace, "No servers of \"%s\" found by OLVANE", service);
    }
    size_t keep = count;
    // Asks for one slot more than there are records. If that fails with 5 records and a capacity
    // of 1, the old array keeps the first and the other 4 are freed in the loop below.
    if (count + 1 > data->a_cand) {
        SSERV_Info** grown = static_cast<SSERV_Info**>(
            std::realloc(data->cand, (count + 1) * sizeof(*grown)));
        if (grown) {
            data->cand = grown;
            data->a_cand = count + 1;
        } else {
            OLVANE_LOG(eSev_Warning, "s_OLVANE_FillCandidates: Could not allocate space for "
                                     "all candidates, will use as much as was allocated "
                                     "initially: %du", static_cast<int>(data->a_cand));
            keep = data->a_cand;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (i < keep && data->cand)
            data->cand[data->n_cand++] = infos[i];
        else
            std::free(infos[i]);
    }
    // Only the outer array goes; its records now belong to data or have been freed.
    std::free(infos);
}

// Makes the state with room for one candidate and a private clone of net_info, so header and
// scheme changes never reach the caller's object. Returns null, with everything released, if a
// part is missing.
static SOLVANE_Data* s_CreateData(const SConnNetInfo* net_info)
{
    SOLVANE_Data* data = static_cast<SOLVANE_Data*>(std::calloc(1, sizeof(*data)));
    if (!data)
        return nullptr;
    data->a_cand = 1;
    data->cand = static_cast<SSERV_Info**>(std::calloc(1, sizeof(*data->cand)));
    if (net_info) {
        data->net_info = ConnNetInfo_Clone(net_info);
    } else {
        OLVANE_LOG(eSev_Warning, "Parameter \"net_info\" is null, creating net info. Please, "
                                 "fix the code and provide net_info.");
        data->net_info = s_CloneEmpty();
    }
    if (!data->cand || !data->net_info) {
        s_OLVANE_DestroyData(data);
        return nullptr;
    }
    data->net_info->scheme = eScheme_Http;
    data->net_info->req_method = eHttpMethod_Any;
    return data;
}

// Also accepts state that s_CreateData left half built, hence the test of cand before its records
// are walked.
static void s_OLVANE_DestroyData(SOLVANE_Data* data)
{
    if (!data)
        return;
    if (data->cand) {
        s_FreeCandidates(data);
        std::free(data->cand);
    }
    ConnNetInfo_Destroy(data->net_info);
    std::free(data->olvane_addr);
    std::free(data);
}

// Hands out the next candidate, which the caller then owns, or null at the end. Past the end it
// keeps returning null without a new request until s_Reset; if no candidates were found, each call
// looks again.
static SSERV_Info* s_OLVANE_GetNextInfo(SERV_ITER iter, HOST_INFO* host_info)
{
    if (host_info)
        *host_info = nullptr;
    // An iterator without state gets a default one here, so opening is not the only way in.
    if (!iter->data && !(iter->data = s_CreateData(nullptr)))
        return nullptr;
    SOLVANE_Data* data = static_cast<SOLVANE_Data*>(iter->data);
    if (!data->n_cand)
        s_Steps.FillCandidates(data, iter->name);
    if (data->pos_cand >= data->n_cand)
        return nullptr;
    return data->cand[data->pos_cand++];
}

// Drops the remaining candidates so that the next s_GetNextStep fetches a fresh list. The state
// and its net info survive.
static void s_Reset(SERV_ITER iter)
{
    SOLVANE_Data* data = static_cast<SOLVANE_Data*>(iter->data);
    if (!data)
        return;
    s_FreeCandidates(data);
    std::free(data->cand);
    data->cand = data->a_cand
        ? static_cast<SSERV_Info**>(std::calloc(data->a_cand, sizeof(*data->cand)))
        : nullptr;
    if (!data->cand) {
        OLVANE_LOG(eSev_Critical, "s_OLVANE_Reset: No RAM. Failed to create iterator.");
        // Zero matches the missing array, so the next fill sees count + 1 above it and allocates
        // again.
        data->a_cand = 0;
    }
}

// Frees the leftover candidates, destroys the state and clears iter->data, so a second close finds
// nothing to do.
static void s_Close(SERV_ITER iter)
{
    SOLVANE_Data* data = static_cast<SOLVANE_Data*>(iter->data);
    if (!data)
        return;
    if (data->n_cand)
        s_Reset(iter);
    s_Steps.DestroyData(data);
    iter->data = nullptr;
}

// Opens an iterator without asking whether the mapper is on, which lets s_OLVANE_Init use it as a
// probe. It succeeds only if at least one server was found; otherwise iter->data is left
// untouched.
static const SSERV_VTable* s_Open(SERV_ITER iter, const SConnNetInfo* net_info)
{
    if (iter->ismask) {
        OLVANE_LOG(eSev_Warning, "Mask was provided instead of service name. Masks are not "
                                 "supported in OLVANE.");
        return nullptr;
    }
    if (!iter->name) {
        OLVANE_LOG(eSev_Warning, "\"iter->name\" is null, not able to continue "
                                 "SERV_OLVANE_Open");
        return nullptr;
    }
    std::string name = iter->name;
    // An argument "dbaf" adds its value as a further path element: name "SVC" with value "DB1" is
    // looked up as /Legacy/svc/db1. Both texts are limited by their stored lengths.
    if (iter->arg && iter->arglen == 4 && std::strncmp(iter->arg, "dbaf", 4) == 0 && iter->val
        && iter->vallen) {
        name += "/" + std::string(iter->val, iter->vallen);
    }
    SOLVANE_Data* data = s_CreateData(net_info);
    if (!data)
        return nullptr;
    // The request's table comes through a hook that may not be installed. The lookup then goes on
    // without that table.
    if (!g_CORE_GetRequestDtab) {
        OLVANE_LOG(eSev_Critical, "OLVANE MAY FAIL!  Make sure to call CONNECT_Init() prior "
                                  "to using OLVANE!");
    } else {
        const char* dtab = g_CORE_GetRequestDtab();
        if (dtab && *dtab) {
            // The table goes into a header line: a line break would start
            // a header of the request context's making.
            if (std::strpbrk(dtab, "\r\n")) {
                OLVANE_LOG(eSev_Error, "DTab of the request holds a line break: not sent");
            } else {
                ConnNetInfo_ExtendUserHeader(data->net_info, "DTab-Local: ;");
                ConnNetInfo_ExtendUserHeader(data->net_info,
                                             ("DTab-Local: " + std::string(dtab)).c_str());
            }
        }
    }
    s_Steps.FillCandidates(data, name.c_str());
    if (!data->n_cand) {
        s_Steps.DestroyData(data);
        return nullptr;
    }
    // Attached last, so the iterator never points at state that was destroyed on a failure path.
    iter->data = data;
    return &kOlvaneOp;
}

// Finds the instance, makes the net info template, loads the table and probes the load balancer.
// The order matters, because the probe uses all three. It runs from s_PowerOn while s_InitStatus
// is 0.
static void s_OLVANE_Init(void)
{
    CORE_LOCK_WRITE();
    bool need_instance = g_OLVANE_StringIsNullOrEmpty(s_Instance);
    CORE_UNLOCK();
    // The search runs unlocked, since reading the resolver file takes the lock itself. The
    // instance is therefore tested again before it is stored.
    char* found = need_instance ? g_OLVANE_GetOLVANEAddress() : nullptr;
    // Made outside the lock: reading the settings takes it too.
    SConnNetInfo* empty = ConnNetInfo_Create(nullptr);
    if (empty) {
        empty->scheme = eScheme_Http;
        empty->req_method = eHttpMethod_Any;
    }
    CORE_LOCK_WRITE();
    if (found && g_OLVANE_StringIsNullOrEmpty(s_Instance)) {
        std::free(s_Instance);
        s_Instance = found;
        found = nullptr;
    }
    if (!s_EmptyNetInfo) {
        s_EmptyNetInfo = empty;
        empty = nullptr;
    }
    CORE_UNLOCK();
    // Whatever was not stored above is released here; stored pointers were set to null.
    std::free(found);
    ConnNetInfo_Destroy(empty);
    s_PowerStatus = 1;
    s_InitStatus = 1;
    std::free(s_Dtab);
    // Loaded before the probe, since the lookup puts this table in its header.
    s_Dtab = g_OLVANE_RegGet("CONN", "DTAB", "");
    if (g_OLVANE_StringIsNullOrEmpty(s_Dtab))
        OLVANE_LOG(eSev_Trace, "No DTAB in registry");
    else
        OLVANE_LOG(eSev_Trace, "DTAB from registry: %s ", s_Dtab);

    SSERV_IterTag scratch{};
    // The leading '/' keeps the name out of /Legacy. The load balancer is asked for its own
    // service, and no server in the answer turns the mapper off.
    char probe[] = "/olvane";
    scratch.name = probe;
    SConnNetInfo* ni = s_CloneEmpty();
    const SSERV_VTable* op = ni ? s_Open(&scratch, ni) : nullptr;
    ConnNetInfo_Destroy(ni);
    if (op) {
        s_Close(&scratch);
    } else {
        OLVANE_LOG(eSev_Warning, "Could not connect to OLVANE, or "
                                 "http://%s/olvane/text/mlresolve?name=%%2folvane is empty. "
                                 "Turning OLVANE off in this process.",
                   s_InstanceCopy().c_str());
        s_PowerStatus = 0;
    }
}

/// False when the mapper is off.
static bool s_PowerOn()
{
    // Goes through the table, so a replaced Initialize runs instead and has to set s_InitStatus
    // itself to stop being called each time.
    if (!s_InitStatus)
        s_Steps.Initialize();
    return s_PowerStatus != 0;
}

const SSERV_VTable* SERV_OLVANE_Open(SERV_ITER iter, const SConnNetInfo* net_info,
                                     SSERV_Info** info)
{
    if (!s_PowerOn())
        return nullptr;
    const SSERV_VTable* op = s_Open(iter, net_info);
    // *info is cleared only on success; after a failure the caller's value is unchanged.
    if (op && info)
        *info = nullptr;
    return op;
}

int g_OLVANE_CheckIterator(SERV_ITER iter, int with_data)
{
    if (!iter || iter->op != &kOlvaneOp)
        return 0;
    if (with_data == 0)
        return iter->data != nullptr;
    if (with_data == 1)
        return iter->data == nullptr;
    return 1;
}

/// One request to the instance: the body (free()) or none, with the status
/// code (0: no reply) and the reason phrase handed to the caller's place.
static char* s_Exchange(TReqMethod method, const std::string& url, int* code,
                        char** http_status_message)
{
    *code = 0;
    SConnNetInfo* ni = s_CloneEmpty();
    if (!ni) {
        OLVANE_LOG(eSev_Critical, "Failed memory allocation. Most likely, not enough RAM.");
        return nullptr;
    }
    // Changes the clone only, so the shared template keeps its method for other requests.
    ni->req_method = method;
    char* reason = nullptr;
    char* body = s_Steps.UrlReadAll(ni, url.c_str(), code, &reason);
    ConnNetInfo_Destroy(ni);
    // The reason string passes to the caller, who frees it. If no place was given it is freed
    // here.
    if (http_status_message)
        *http_status_message = reason;
    else
        std::free(reason);
    return body;
}

// ---------------------------------------------------------------------------
// Announcements
// ---------------------------------------------------------------------------

// The local address for "0.0.0.0"; empty when it cannot be found.
static std::string s_LocalAddress()
{
    unsigned int addr = s_Steps.GetLocalHostAddress(eDefault);
    char buf[64];
    if (!addr || !SOCK_HostPortToString(addr, 0, buf, sizeof(buf)))
        return std::string();
    return s_Lower(buf);
}

static bool s_ReplaceZeros(std::string& s, const std::string& local)
{
    size_t at = s.find("0.0.0.0");
    if (at == std::string::npos)
        return true;
    if (local.empty())
        return false;
    s.replace(at, 7, local);
    return true;
}

// Drops the matching record, if there is one, and closes the gap. Callers hold the write lock, as
// the array and its count change here.
static void s_RemoveAnnounced(const char* service, const char* version, unsigned short port,
                              const char* host)
{
    int i = g_OLVANE_UnitTesting_FindAnnouncedServer(service, version, port, host);
    if (i < 0)
        return;
    SOLVANE_ServerAddress& a = s_Announced[i];
    std::free(a.service);
    std::free(a.version);
    std::free(a.host);
    // Moves the records behind the removed one down a place: with 5 records and i = 1, three are
    // moved. Their strings move along by pointer and are not copied.
    std::memmove(s_Announced + i, s_Announced + i + 1,
                 (s_AnnouncedNum - static_cast<size_t>(i) - 1) * sizeof(*s_Announced));
    --s_AnnouncedNum;
}

// Adds a server to the list that OLVANE_DeannounceAll works through. A failure to grow leaves the
// old list valid and the server unrecorded, while its announcement stands.
static void s_RecordAnnounced(const char* service, const char* version, unsigned short port,
                              const char* host)
{
    const char* h = g_OLVANE_StringIsNullOrEmpty(host) ? "0.0.0.0" : host;
    CORE_LOCK_WRITE();
    // Removing an equal record first keeps the list free of duplicates when a server is announced
    // again.
    s_RemoveAnnounced(service, version, port, h);
    if (s_AnnouncedNum == s_AnnouncedAlloc) {
        // The capacity goes 0, 1, 3, 7; the added 1 gets it started from zero.
        size_t n = 2 * s_AnnouncedAlloc + 1;
        SOLVANE_ServerAddress* g = static_cast<SOLVANE_ServerAddress*>(
            std::realloc(s_Announced, n * sizeof(*g)));
        if (g) {
            s_Announced = g;
            s_AnnouncedAlloc = n;
        }
    }
    if (s_AnnouncedNum < s_AnnouncedAlloc) {
        SOLVANE_ServerAddress& a = s_Announced[s_AnnouncedNum++];
        a.service = strdup(service);
        a.version = strdup(version);
        a.host = strdup(h);
        a.port = port;
    }
    CORE_UNLOCK();
}

// Checks the arguments, fills in addresses, sends a PUT and records the server on success. Besides
// the HTTP status it returns 450 for no reply, 451 for no local address, 452 for bad arguments,
// 454 for a 200 with an unreadable body, and 550 when the mapper is off.
static int s_OLVANE_Announce(const char* service, const char* version, const char* host,
                             unsigned short port, const char* healthcheck_url,
                             const char* meta, char** olvane_answer,
                             char** http_status_message)
{
    if (http_status_message)
        *http_status_message = nullptr;
    // The first failing test decides the message. These tests come before s_PowerOn, so a bad call
    // never causes a network probe.
    const char* refusal = nullptr;
    if (g_OLVANE_StringIsNullOrEmpty(healthcheck_url))
        refusal = "Error with announcement, no healthcheck_url specified.";
    else if (strncasecmp(healthcheck_url, "http://", 7) != 0
             && strncasecmp(healthcheck_url, "https://", 8) != 0)
        refusal = "Error with announcement, missing http:// or https:// in the beginning of "
                  "healthcheck URL.";
    else if (host && *host && std::strspn(host, "0123456789.") != std::strlen(host))
        refusal = "Error with announcement, ip has incorrect format (only digits and dots are "
                  "allowed). Please provide resolved IP to avoid this error";
    else if (!port)
        refusal = "Error with announcement, invalid port.";
    else if (g_OLVANE_StringIsNullOrEmpty(version))
        refusal = "Error with announcement, no version specified.";
    else if (g_OLVANE_StringIsNullOrEmpty(service))
        refusal = "Error with announcement, no service name specified.";
    else if (!olvane_answer)
        refusal = "Error with announcement, no variable provided to save OLVANE answer.";
    if (refusal) {
        OLVANE_LOG(eSev_Critical, "%s", refusal);
        return 452;
    }
    *olvane_answer = nullptr;
    if (!s_PowerOn())
        return 550;
    std::string check = healthcheck_url;
    std::string local;
    if (check.find("0.0.0.0") != std::string::npos
        || (host && std::strstr(host, "0.0.0.0"))) {
        local = s_LocalAddress();
        if (local.empty()) {
            OLVANE_LOG(eSev_Warning, "Error with announcement, cannot find local IP.");
            return 451;
        }
    }
    s_ReplaceZeros(check, local);
    std::string ip;
    // Without a host, the server is announced at the one named in the health check URL, after its
    // placeholder was replaced.
    if (g_OLVANE_StringIsNullOrEmpty(host)) {
        SConnNetInfo* ni = s_CloneEmpty();
        if (ni && ConnNetInfo_ParseURL(ni, check.c_str()))
            ip = ni->host;
        ConnNetInfo_Destroy(ni);
        if (ip.empty()) {
            OLVANE_LOG(eSev_Critical, "Could not parse host from healthcheck URL. Please set "
                                      "ip of the announced server explicitly.");
            return 452;
        }
    } else {
        ip = host;
        s_ReplaceZeros(ip, local);
    }
    std::string url = "http://" + s_InstanceCopy() + "/olvane/v3/services"
        + s_ServicePath(service) + "?version=" + s_UrlEncode(version)
        + "&port=" + std::to_string(port) + "&check=" + s_UrlEncode(check.c_str())
        + "&ip=" + ip + "&format=json";
    // Joined as it is, so meta must already be in the form of URL arguments, such as
    // "type=HTTP&rate=2".
    if (!g_OLVANE_StringIsNullOrEmpty(meta))
        url += std::string("&") + meta;
    int code = 0;
    char* body = s_Exchange(eHttpMethod_Put, url, &code, http_status_message);
    // Keeps the raw body for every status. Only a well-formed 200 replaces it with the watcher id
    // below.
    if (body && *body)
        *olvane_answer = strdup(body);
    int result = code;
    if (code == 0) {
        OLVANE_LOG(eSev_Warning, "Announce failed. No OLVANE found.");
        result = 450;
    } else if (code == 200) {
        // The watcher id is bounded by what a reply line can hold.
        static const char kHead[] = "{\"watcher\":\"";
        const char* b = body ? body : "";
        size_t blen = std::strlen(b);
        const char* id = b + sizeof(kHead) - 1;
        // The head is 12 characters long and sizeof counts 13 with the terminator, so the shortest
        // body allowed is the 14 of an empty id. The body {"watcher":"abc"} has 17 and gives an id
        // of length 3.
        size_t idlen = blen >= sizeof(kHead) + 1 && std::strncmp(b, kHead, sizeof(kHead) - 1) == 0
            ? std::strcspn(id, "\"") : 0;
        // The id must be followed by exactly the closing quote and brace; even a trailing line
        // feed makes the result 454.
        if (!idlen || idlen > kMaxWatcherId || std::strcmp(id + idlen, "\"}") != 0) {
            OLVANE_LOG(eSev_Warning, "g_OLVANE_Announce: OLVANE answered 200 OK, but output "
                                     "could not be parsed");
            result = 454;
        } else {
            std::free(*olvane_answer);
            *olvane_answer = s_Dup(std::string(id, idlen));
            // Stored with the final address and not the placeholder, which is what
            // OLVANE_Deannounce will search for.
            s_RecordAnnounced(service, version, port, ip.c_str());
        }
    } else if (code == 400 || code == 404 || code == 500) {
        OLVANE_LOG(eSev_Warning, "Announce failed. OLVANE returned error code %d.", code);
    } else {
        OLVANE_LOG(eSev_Warning, "Announce failed. OLVANE returned error code %d. OLVANE "
                                 "answer: %s.", code, body ? body : "");
    }
    std::free(body);
    return result;
}

int OLVANE_Announce(const char* service, const char* version, const char* host,
                    unsigned short port, const char* healthcheck_url, const char* meta,
                    char** olvane_answer, char** http_status_message)
{
    return s_Steps.Announce(service, version, host, port, healthcheck_url, meta,
                            olvane_answer, http_status_message);
}

// Reads the announcement from a registry section and passes it to OLVANE_Announce. A port that is
// missing, not numeric or out of range gives 452 with no request made; the other values are
// checked there.
int OLVANE_AnnounceFromRegistry(const char* section, char** olvane_answer,
                                char** http_status_message)
{
    if (g_OLVANE_StringIsNullOrEmpty(section))
        section = "OLVANE_ANNOUNCEMENT";
    char* service = g_OLVANE_RegGet(section, "SERVICE", "");
    char* version = g_OLVANE_RegGet(section, "VERSION", "");
    char* port = g_OLVANE_RegGet(section, "PORT", "");
    char* host = g_OLVANE_RegGet(section, "HOST", "");
    char* check = g_OLVANE_RegGet(section, "HEALTHCHECK", "");
    char* meta = g_OLVANE_RegGet(section, "meta", "");
    int result = 452;
    // Only digits are let through, because strtol alone would accept a sign, leading spaces or
    // trailing text.
    if (port && std::strspn(port, "0123456789") != std::strlen(port)) {
        OLVANE_LOG(eSev_Warning, "Port \"%s\" in section %s is invalid", port, section);
    } else if (port && *port && std::strlen(port) <= 5) {
        long p = std::strtol(port, nullptr, 10);
        if (p >= 1 && p <= 65535) {
            result = OLVANE_Announce(service, version, host, static_cast<unsigned short>(p),
                                     check, meta, olvane_answer, http_status_message);
        }
    }
    std::free(service);
    std::free(version);
    std::free(port);
    std::free(host);
    std::free(check);
    std::free(meta);
    return result;
}

// Withdraws a server with a DELETE request and returns the HTTP status, or 450, 451, 452 or 550 as
// in announcing. Both output places are optional, and what is put there is the caller's to free.
int OLVANE_Deannounce(const char* service, const char* version, const char* host,
                      unsigned short port, char** olvane_answer, char** http_status_message)
{
    if (olvane_answer)
        *olvane_answer = nullptr;
    if (http_status_message)
        *http_status_message = nullptr;
    const char* refusal = nullptr;
    if (host && std::strchr(host, ':'))
        refusal = "Invalid argument passed for de-announcement, please check that \"host\" "
                  "parameter does not contain protocol or port";
    else if (!port)
        refusal = "Invalid argument passed for de-announcement, invalid port.";
    else if (g_OLVANE_StringIsNullOrEmpty(version))
        refusal = "Invalid argument passed for de-announcement, no version specified.";
    else if (g_OLVANE_StringIsNullOrEmpty(service))
        refusal = "Invalid argument passed for de-announcement, no service name specified.";
    if (refusal) {
        OLVANE_LOG(eSev_Critical, "%s", refusal);
        return 452;
    }
    if (!s_PowerOn())
        return 550;
    // No host means this machine. The placeholder is resolved just as in announcing, so the
    // address matches the record made then.
    std::string ip = g_OLVANE_StringIsNullOrEmpty(host) ? "0.0.0.0" : host;
    if (ip.find("0.0.0.0") != std::string::npos) {
        std::string local = s_LocalAddress();
        if (local.empty()) {
            OLVANE_LOG(eSev_Critical, "Did not manage to get local IP address.");
            return 451;
        }
        s_ReplaceZeros(ip, local);
    }
    std::string url = "http://" + s_InstanceCopy() + "/olvane/v3/services"
        + s_ServicePath(service) + "?version=" + s_UrlEncode(version)
        + "&port=" + std::to_string(port) + "&ip=" + ip;
    int code = 0;
    char* body = s_Exchange(eHttpMethod_Delete, url, &code, http_status_message);
    if (olvane_answer && body && *body)
        *olvane_answer = strdup(body);
    std::free(body);
    if (code == 0)
        return 450;
    // With 404 the load balancer does not know the server, so the record is dropped as well. After
    // other codes it stays, and a later OLVANE_DeannounceAll tries again.
    if (code == 200 || code == 404) {
        CORE_LOCK_WRITE();
        s_RemoveAnnounced(service, version, port, ip.c_str());
        CORE_UNLOCK();
    }
    return code;
}

// Withdraws each server recorded at the time of the call. It works on a copy, because
// OLVANE_Deannounce takes the lock and removes records from the list being walked. Results of
// single requests are not reported.
void OLVANE_DeannounceAll(void)
{
    CORE_LOCK_WRITE();
    size_t n = s_AnnouncedNum;
    SOLVANE_ServerAddress* copy =
        n ? static_cast<SOLVANE_ServerAddress*>(std::calloc(n, sizeof(*copy))) : nullptr;
    if (copy) {
        for (size_t i = 0; i < n; ++i) {
            copy[i].service = strdup(s_Announced[i].service);
            copy[i].version = strdup(s_Announced[i].version);
            // An empty host makes OLVANE_Deannounce look up the local address again.
            copy[i].host = std::strcmp(s_Announced[i].host, "0.0.0.0") == 0
                ? strdup("") : strdup(s_Announced[i].host);
            copy[i].port = s_Announced[i].port;
        }
    }
    // Released before the requests, so the lock is not held during network traffic.
    CORE_UNLOCK();
    if (n && !copy) {
        OLVANE_LOG(eSev_Warning, "RAM error. Cancelling deannounce all.");
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        OLVANE_Deannounce(copy[i].service, copy[i].version, copy[i].host, copy[i].port,
                          nullptr, nullptr);
        std::free(copy[i].service);
        std::free(copy[i].version);
        std::free(copy[i].host);
    }
    std::free(copy);
}

// ---------------------------------------------------------------------------
// Service versions
// ---------------------------------------------------------------------------

static int s_OLVANE_CheckConfArgs(const char* service, char** olvane_answer)
{
    if (!service || !olvane_answer) {
        OLVANE_LOG(eSev_Warning, "s_OLVANE_CheckConfArgs: service is NULL or olvane_answer "
                                 "is NULL");
        return 452;
    }
    for (const char* p = service; *p; ++p) {
        if (isspace(static_cast<unsigned char>(*p))) {
            OLVANE_LOG(eSev_Warning, "s_OLVANE_CheckConfArgs: service \"%s\" contains invalid "
                                     "character", service);
            return 452;
        }
    }
    return 0;
}

// A version request: arguments checked, the mapper on, then the request
// of the method (with the new version for a PUT) at the service's path.
static int s_ConfRequest(TReqMethod method, const char* service, const char* new_version,
                         char** olvane_answer, char** http_status_message)
{
    if (http_status_message)
        *http_status_message = nullptr;
    if (int bad = s_OLVANE_CheckConfArgs(service, olvane_answer))
        return bad;
    *olvane_answer = nullptr;
    // An empty version is refused for PUT only, since the other methods carry none. Deleting has a
    // call of its own and must not happen by passing an empty string.
    if (method == eHttpMethod_Put && g_OLVANE_StringIsNullOrEmpty(new_version)) {
        OLVANE_LOG(eSev_Warning, "OLVANE_ServiceVersionSet: new_version is empty. If you want "
                                 "to delete service config, use OLVANE_ServiceVersionDelete");
        return 452;
    }
    if (!s_PowerOn())
        return 550;
    std::string url = "http://" + s_InstanceCopy() + "/olvane/v3/conf" + s_ServicePath(service);
    // The version is the caller's text: encoded, it stays one argument.
    if (method == eHttpMethod_Put)
        url += "?version=" + s_UrlEncode(new_version) + "&format=xml";
    else
        url += "?format=xml";
    int code = 0;
    *olvane_answer = s_Exchange(method, url, &code, http_status_message);
    // Code 0 means that no reply came, reported as 450 so that it cannot pass for a status.
    return code ? code : 450;
}

int OLVANE_ServiceVersionGet(const char* service, char** olvane_answer,
                             char** http_status_message)
{
    return s_ConfRequest(eHttpMethod_Get, service, nullptr, olvane_answer, http_status_message);
}

int OLVANE_ServiceVersionSet(const char* service, const char* new_version,
                             char** olvane_answer, char** http_status_message)
{
    return s_ConfRequest(eHttpMethod_Put, service, new_version, olvane_answer,
                         http_status_message);
}

int OLVANE_ServiceVersionDelete(const char* service, char** olvane_answer,
                                char** http_status_message)
{
    return s_ConfRequest(eHttpMethod_Delete, service, nullptr, olvane_answer,
                         http_status_message);
}

// ---------------------------------------------------------------------------
// State accessors
// ---------------------------------------------------------------------------

int* g_OLVANE_UnitTesting_PowerStatus(void)
{
    return &s_PowerStatus;
}

// Gives the table in use, not a copy. A changed step affects the whole process until it is put
// back.
SOLVANE_Steps* g_OLVANE_UnitTesting_GetOLVANEFuncs(void)
{
    return &s_Steps;
}

int* g_OLVANE_UnitTesting_InitStatus(void)
{
    return &s_InitStatus;
}

// Gives the place of the pointer itself. A string stored there must come from malloc or strdup, as
// the mapper may release it with free().
char** g_OLVANE_UnitTesting_Instance(void)
{
    return &s_Instance;
}

char** g_OLVANE_UnitTesting_Olvaneresolver(void)
{
    return &s_ResolverCache;
}

// Has an effect only once the iterator has state, that is after opening or the first step, and
// only matters while no instance is known.
void g_OLVANE_UnitTesting_SetOLVANEFindMethod(SERV_ITER iter, int method)
{
    if (iter && iter->data)
        static_cast<SOLVANE_Data*>(iter->data)->find_method = method;
}

// Stores a copy, so the caller keeps its own string; null removes the address. It is used when the
// find method is 1.
void g_OLVANE_UnitTesting_SetOLVANEaddress(SERV_ITER iter, const char* address)
{
    if (!iter || !iter->data)
        return;
    SOLVANE_Data* data = static_cast<SOLVANE_Data*>(iter->data);
    std::free(data->olvane_addr);
    data->olvane_addr = address ? strdup(address) : nullptr;
}

// Returns 1 once the copied path is in place, or 0 for null or no memory, with the old path kept.
// An address already cached from the earlier file is still used.
int g_OLVANE_UnitTesting_SetOLVANEResolverFile(const char* path)
{
    if (!path)
        return 0;
    char* copy = strdup(path);
    if (!copy)
        return 0;
    CORE_LOCK_WRITE();
    std::free(s_ResolverFile);
    s_ResolverFile = copy;
    CORE_UNLOCK();
    return 1;
}

// Gives the live array without locking. A later announcement may move it and a withdrawal shifts
// its entries, so do not keep the pointer across such calls.
SOLVANE_ServerAddress* g_OLVANE_UnitTesting_GetAnnouncedServers(void)
{
    return s_Announced;
}

size_t g_OLVANE_UnitTesting_GetAnnouncedServersNum(void)
{
    return s_AnnouncedNum;
}

int g_OLVANE_UnitTesting_FindAnnouncedServer(const char* service, const char* version,
                                             unsigned short port, const char* host)
{
    if (!service || !version || !host)
        return -1;
    for (size_t i = 0; i < s_AnnouncedNum; ++i) {
        const SOLVANE_ServerAddress& a = s_Announced[i];
        if (a.port == port && std::strcmp(a.service, service) == 0
            && std::strcmp(a.version, version) == 0 && std::strcmp(a.host, host) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace vorn
