// The namerd mapper: a service name resolved by a name-delegation service
// over HTTP, whose JSON reply lists the servers' addresses.

#include "vorn_servicep.hpp"
#include "vorn_json.hpp"
#include "vorn_priv.hpp"

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>
#include <connect/vorn_service_namerd.hpp>
#include <connect/vorn_socket_connector.hpp>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

namespace vorn {

// Asks a name-delegation service over HTTP which servers stand behind a service name, and hands
// out the addresses from its JSON reply. SERV_NAMERD_Open builds the request from settings and
// runs the first query; s_QueryNamerd sends it, reads the body and lets s_ParseResponse turn
// addresses into candidates. s_NextServerInfo gives them out from the front and queries again once
// some have expired. Flags in SNAMERD_Data, set from the status line or when the list runs empty,
// decide whether a further query may be made. The connector comes from a replaceable source, so a
// fixed text can stand in for the network.
static const int kNamerdCode = 314;
static const char kNamerdService[] = "_NAMERD";
static const size_t kDtabSize = 4000;
static const unsigned int kDefaultExpiry = 30;

// A server still to be given out. record belongs to the array until s_RemoveCandidate frees it or
// s_NextServerInfo passes it on; saved_rate is its rate when added, written back as it goes out.
struct SNAMERD_Candidate {
    SSERV_Info* record;
    double      saved_rate;
};

struct SNAMERD_Data {
    // Set for status 204 or an unreadable status line; holds off further queries until a reset.
    unsigned short     exhausted;
    // Set for status 400, 403 or 404; refuses retries as well as further queries until a reset.
    unsigned short     rejected;
    // Set when the last candidate is removed, so that the next call reports the end of the list
    // instead of querying at once.
    unsigned short     drained;
    SConnNetInfo*      net_info;
    SNAMERD_Candidate* candidates;
    size_t             count;
    size_t             capacity;
};

typedef CONNECTOR (*FConnectorSource)(SERV_ITER iter);

static CONNECTOR s_CreateHttpConnector(SERV_ITER iter);
static CONNECTOR s_CreateTextConnector(SERV_ITER iter);

// Where s_CONN_Create gets its connector; one setting for the whole process, not per iterator.
static FConnectorSource  s_ConnectorSource = s_CreateHttpConnector;
// Points to the caller's own text, which is not copied and must outlive the queries that use it.
static const char*       s_FixedText = nullptr;
static BUF               s_FixedBuf = nullptr;
static bool              s_Initialised = false;
// The exchange on this flag, and on the next one, lets its message out once per process.
static std::atomic<bool> s_AtExitReported{false};
static std::atomic<bool> s_ExpiryWarned{false};

static SSERV_Info* s_NextServerInfo(SERV_ITER iter, HOST_INFO* host_info);
static int         s_IgnoreUpdate(SERV_ITER iter, const char* text, int code);
static void        s_ResetCandidates(SERV_ITER iter);
static void        s_CloseMapper(SERV_ITER iter);

static const SSERV_VTable kNamerdOp = {
    s_NextServerInfo, nullptr, s_IgnoreUpdate, s_ResetCandidates, s_CloseMapper, "NAMERD"
};

#define NAMERD_LOG(sub, lvl, ...) CORE_LOGF(kNamerdCode, sub, lvl, "NAMERD", __VA_ARGS__)

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------

static void s_DestroyFixedBuf()
{
    BUF_Destroy(s_FixedBuf);
    // With the pointer cleared, the next BUF_Append starts a new buffer.
    s_FixedBuf = nullptr;
}

static void s_AtExitCleanup()
{
    CORE_LOCK_WRITE();
    s_DestroyFixedBuf();
    s_Initialised = false;
    CORE_UNLOCK();
}

// Registers the exit cleanup once. s_Initialised stays false if that fails, so a later call tries
// again. The failure is logged after the lock has been released.
static void s_Init()
{
    bool failed = false;
    CORE_LOCK_WRITE();
    if (!s_Initialised) {
        if (std::atexit(s_AtExitCleanup) == 0)
            s_Initialised = true;
        else
            failed = true;
    }
    CORE_UNLOCK();
    if (failed && !s_AtExitReported.exchange(true))
        NAMERD_LOG(6, eSev_Error, "Error registering atexit function.");
}

// A non-empty text takes the place of the HTTP reply; null or an empty one brings the HTTP
// connector back. The choice applies to later queries, those of mappers already open included.
int SERV_NAMERD_SetConnectorSource(const char* text)
{
    s_Init();
    if (text && *text) {
        s_FixedText = text;
        s_ConnectorSource = s_CreateTextConnector;
    } else {
        s_FixedText = nullptr;
        s_ConnectorSource = s_CreateHttpConnector;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The request
// ---------------------------------------------------------------------------

static EHTTP_HeaderParse s_CheckStatusLine(const char* header, void* user, int server_error)
{
    // user is the iterator, and its data is used unchecked, so iter->data must be set before a
    // query starts.
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(static_cast<SERV_ITER>(user)->data);
    if (server_error == 400 || server_error == 403 || server_error == 404) {
        data->rejected = 1;
        return eHPR_Success;
    }
    int code = 0;
    // Skips the protocol word and takes the number: "HTTP/1.1 204 No Content" gives 204, a reply
    // without a body and so without servers.
    if (!header || std::sscanf(header, "%*s %d", &code) < 1) {
        data->exhausted = 1;
        return eHPR_Error;
    }
    if (code == 204)
        data->exhausted = 1;
    return eHPR_Success;
}

// Refuses a further attempt once s_CheckStatusLine has set rejected.
static int s_AllowRetry(SConnNetInfo*, void* user, unsigned int)
{
    return !static_cast<SNAMERD_Data*>(static_cast<SERV_ITER>(user)->data)->rejected;
}

static CONNECTOR s_CreateHttpConnector(SERV_ITER iter)
{
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    // No namerd host is built in: without one configured nothing is asked.
    if (!data->net_info->host[0])
        return nullptr;
    return HTTP_CreateConnectorEx(data->net_info, fHCF_FlushSends, s_CheckStatusLine, iter,
                                  s_AllowRetry, nullptr);
}

static CONNECTOR s_CreateTextConnector(SERV_ITER)
{
    // BUF_Append adds to what is there, so text left from an earlier query has to go first.
    s_DestroyFixedBuf();
    if (!s_FixedText || !BUF_Append(&s_FixedBuf, s_FixedText, std::strlen(s_FixedText)))
        return nullptr;
    // The buffer stays with s_FixedBuf; s_QueryNamerd destroys it after the connection is closed.
    return MEMORY_CreateConnectorEx(s_FixedBuf, 0);
}

static EIO_Status s_CONN_Create(SERV_ITER iter, CONN* conn)
{
    *conn = nullptr;
    CONNECTOR c = s_ConnectorSource(iter);
    if (!c) {
        NAMERD_LOG(3, eSev_Error, "Unable to create connector.");
        return eIO_Unknown;
    }
    EIO_Status status = CONN_Create(c, conn);
    if (status != eIO_Ok) {
        NAMERD_LOG(3, eSev_Error, "Unable to create connection, status = %s.",
                   IO_StatusStr(status));
        // No connection came about to take the connector over, so it is destroyed here.
        if (c->destroy)
            c->destroy(c);
        *conn = nullptr;
    }
    return status;
}

// The whole body in one text (free()), or none.
static char* s_ReadFullResponse(CONN conn)
{
    // The buffer grows through these sizes while the body keeps filling it. One byte is held back
    // for the ending zero, so the steps hold 3099, 100099 and 3100099 bytes of text. realloc keeps
    // what was read, and reading goes on at len.
    static const size_t kSizes[] = { 3100, 100100, 3100100 };
    char* buf = nullptr;
    size_t len = 0, size = 0;
    EIO_Status status = eIO_Ok;
    for (size_t step = 0; step < sizeof(kSizes) / sizeof(*kSizes); ++step) {
        size = kSizes[step];
        char* grown = static_cast<char*>(std::realloc(buf, size));
        if (!grown) {
            NAMERD_LOG(1, eSev_Critical, "Failed to allocate memory for response buffer.");
            std::free(buf);
            return nullptr;
        }
        buf = grown;
        while (len < size - 1) {
            size_t n = 0;
            status = CONN_Read(conn, buf + len, size - 1 - len, &n, eIO_ReadPlain);
            // A read may bring bytes along with a status other than eIO_Ok, so n is counted before
            // the status is looked at.
            len += n;
            if (status != eIO_Ok)
                break;
        }
        if (status != eIO_Ok)
            break;
        if (step + 1 == sizeof(kSizes) / sizeof(*kSizes)) {
            // Full to the last byte: only a further byte makes it too long.
            char extra;
            size_t n = 0;
            status = CONN_Read(conn, &extra, 1, &n, eIO_ReadPlain);
            if (n || status == eIO_Ok) {
                NAMERD_LOG(8, eSev_Error, "Insufficient buffer size.");
                std::free(buf);
                return nullptr;
            }
        }
    }
    // A closed stream is the sign of a complete body; with a timeout or another status, what was
    // read is thrown away.
    if (status != eIO_Closed) {
        NAMERD_LOG(4, eSev_Error, "Read error: %s", IO_StatusStr(status));
        std::free(buf);
        return nullptr;
    }
    buf[len] = '\0';
    // len + 1 is at most size, so the difference cannot wrap. In the 100100 buffer, a body of
    // 10000 bytes leaves 90099 spare and is shrunk, while one of 60000 leaves 40099 and is not. If
    // shrinking fails, the larger buffer still serves.
    if (size - (len + 1) > 50100) {
        if (char* shrunk = static_cast<char*>(std::realloc(buf, len + 1)))
            buf = shrunk;
    }
    return buf;
}

// ---------------------------------------------------------------------------
// The delegation table
// ---------------------------------------------------------------------------

static void s_UpdateDtab(std::string& table, bool& failed, const char* text)
{
    // After a failure the table takes nothing more, as s_ProcessDtab will not send it.
    if (failed || !text || !*text)
        return;
    if (strncasecmp(text, "DTab-Local:", 11) == 0) {
        text += 11;
        while (*text == ' ' || *text == '\t')
            ++text;
    }
    std::string encoded(kDtabSize, '\0');
    size_t n_read = 0, n_written = 0;
    URL_Encode(text, std::strlen(text), &n_read, &encoded[0], kDtabSize - 1, &n_written);
    encoded.resize(n_written);
    // %3B is an encoded semicolon, put between two entries: a followed by b gives a%3Bb.
    if (!table.empty() && !encoded.empty())
        table += "%3B";
    table += encoded;
}

static void s_UpdateDtabFromRegistry(std::string& table, bool& failed)
{
    char value[kDtabSize];
    // The default for DTAB is an empty text, which s_UpdateDtab ignores. Null is a failure, and it
    // keeps the whole table out of the request, the part from the user header included.
    if (!ConnNetInfo_GetValue(kNamerdService, "DTAB", value, sizeof(value), "")) {
        NAMERD_LOG(1, eSev_Critical, "Couldn't alloc for dtab from registry.");
        failed = true;
        return;
    }
    s_UpdateDtab(table, failed, value);
}

static void s_GetDtabHeaderFromBuf(std::string& table, bool& failed, const char* header)
{
    // The name is looked for at the very start of the header text, letter case aside.
    if (!header || strncasecmp(header, "DTab-Local:", 11) != 0)
        return;
    header += 11;
    while (*header == ' ' || *header == '\t')
        ++header;
    // The value ends at the line break, so further header lines stay out of the table.
    std::string value(header, std::strcspn(header, "\r\n"));
    s_UpdateDtab(table, failed, value.c_str());
}

// Appends the table as the last argument. If it does not fit whole, the request goes out without
// it rather than with a part of it.
static void s_ProcessDtab(SConnNetInfo* ni, const std::string& table, bool failed)
{
    if (table.empty() || failed)
        return;
    size_t len = std::strlen(ni->args);
    // 6 is the length of "&dtab=", and one byte of args is kept for the ending zero.
    if (len + table.size() + 6 > sizeof(ni->args) - 1) {
        NAMERD_LOG(8, eSev_Error, "Dtab too long.");
        return;
    }
    std::memcpy(ni->args + len, "&dtab=", 6);
    std::memcpy(ni->args + len + 6, table.c_str(), table.size() + 1);
}

// ---------------------------------------------------------------------------
// The reply
// ---------------------------------------------------------------------------

static bool s_AddServerInfo(SNAMERD_Data* data, SSERV_Info* info)
{
    // On true info has been taken over; on false it is still the caller's. A server already listed
    // under the same name, letter case aside, is replaced in place, so a new query renews its
    // record instead of listing it twice.
    const char* name = SERV_NameOfInfo(info);
    for (size_t i = 0; i < data->count; ++i) {
        SSERV_Info* old = data->candidates[i].record;
        if (strcasecmp(SERV_NameOfInfo(old), name) == 0 && SERV_EqualInfo(old, info)) {
            std::free(old);
            data->candidates[i].record = info;
            data->candidates[i].saved_rate = info->rate;
            return true;
        }
    }
    if (data->count == data->capacity) {
        // Room grows by ten. data is changed only after realloc succeeds, so on failure the old
        // array and its count remain valid.
        size_t n = data->capacity + 10;
        SNAMERD_Candidate* grown = static_cast<SNAMERD_Candidate*>(
            std::realloc(data->candidates, n * sizeof(*grown)));
        if (!grown) {
            NAMERD_LOG(1, eSev_Critical, "Failed to reallocate memory for new candidates.");
            return false;
        }
        data->candidates = grown;
        data->capacity = n;
    }
    data->candidates[data->count].record = info;
    data->candidates[data->count].saved_rate = info->rate;
    ++data->count;
    // New servers cancel the mark left when the old list ran out.
    data->drained = 0;
    return true;
}

// release is false when the record goes out to the caller of s_NextServerInfo; then the slot is
// closed and the record lives on.
static void s_RemoveCandidate(SNAMERD_Data* data, size_t i, bool release)
{
    if (release)
        std::free(data->candidates[i].record);
    std::memmove(data->candidates + i, data->candidates + i + 1,
                 (data->count - i - 1) * sizeof(*data->candidates));
    if (!--data->count)
        data->drained = 1;
}

// The expiry of an address; false (after the message) ends the scan.
static bool s_ParseExpires(const SJsonObject* addr, unsigned int* expires)
{
    time_t now = std::time(nullptr);
    // An address without an expiry is good for 30 seconds from now.
    if (!json_object_dothas_value_of_type(addr, "meta.expires", eJson_String)) {
        *expires = static_cast<unsigned int>(now + kDefaultExpiry);
        if (!s_ExpiryWarned.exchange(true)) {
            NAMERD_LOG(5, eSev_Warning,
                       "Missing JSON {\"addrs[i].meta.expires\"} - using current time (%lu) "
                       "+ default expiration (%u) = %u",
                       static_cast<unsigned long>(now), kDefaultExpiry, *expires);
        }
        return true;
    }
    const char* text = json_object_dotget_string(addr, "meta.expires");
    struct tm t = {};
    char z = '\0';
    // The seventh item must be the Z that marks UTC. The ranges are checked on the numbers as
    // written, before they are turned into struct tm counts; second 60 is let in for leap seconds.
    if (std::sscanf(text, "%d-%d-%dT%d:%d:%d%c", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec, &z) != 7
        || t.tm_year <= 2016 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1
        || t.tm_mday > 31 || t.tm_hour < 0 || t.tm_hour > 23 || t.tm_min < 0 || t.tm_min > 59
        || t.tm_sec < 0 || t.tm_sec > 60 || z != 'Z') {
        NAMERD_LOG(5, eSev_Error, "Unexpected JSON {\"addrs[i].meta.expires\"} value '%s'.",
                   text);
        return false;
    }
    // struct tm counts years from 1900 and months from 0: 2030 becomes 130 and March becomes 2.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = 0;
    // Both sides in UTC, so no time zone enters the difference.
    double tdiff = std::difftime(timegm(&t), now);
    // The window runs from 14 hours back to 12 hours ahead, both ends included. A time 600 seconds
    // ahead yields now + 600.
    if (tdiff < -50400.0 || tdiff > 43200.0) {
        NAMERD_LOG(5, eSev_Error,
                   "Unexpected JSON {\"addrs[i].meta.expires\"} value '%s' - tdiff = %lf", text,
                   tdiff);
        return false;
    }
    *expires = static_cast<unsigned int>(now + static_cast<time_t>(tdiff));
    return true;
}

// One address of the reply: 1 added or skipped, 0 ends the scan.
static int s_ParseAddress(SERV_ITER iter, const SJsonArray* addrs, size_t i)
{
    // Turns a JSON address into the one-line description that SERV_ReadInfoEx reads. The strings
    // got from addr belong to the parsed tree, which s_ParseResponse frees after the scan, so
    // nothing may keep pointers to them.
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    const SJsonObject* addr = json_array_get_object(addrs, i);
    if (!addr) {
        NAMERD_LOG(5, eSev_Error, "Couldn't get JSON {\"addrs[i]\"} object.");
        return 0;
    }
    const char* ip = json_object_get_string(addr, "ip");
    if (!ip || !*ip) {
        NAMERD_LOG(5, eSev_Error, "Couldn't get JSON {\"addrs[i].ip\"} value.");
        return 0;
    }
    if (!json_object_has_value_of_type(addr, "port", eJson_Number)) {
        NAMERD_LOG(5, eSev_Error, "Couldn't get JSON {\"addrs.port\"} name.");
        return 0;
    }
    double p = json_object_get_number(addr, "port");
    // Clamped first, since converting a double beyond the int range is undefined: 1e12 becomes
    // INT_MAX and then fails the range check.
    int port = p >= INT_MAX ? INT_MAX : p <= INT_MIN ? INT_MIN : static_cast<int>(p);
    if (port < 1 || port > 65535) {
        NAMERD_LOG(5, eSev_Error, "Invalid JSON {\"addrs[i].port\"} value (%d).", port);
        return 0;
    }
    const char* type = json_object_dotget_string(addr, "meta.serviceType");
    if (!type || !*type)
        type = "HTTP";
    ESERV_Type t;
    // The whole word must be a type, hence the check that end stands on the closing zero. An
    // unknown or unwanted type passes over this address without ending the scan.
    const char* end = SERV_ReadType(type, &t);
    // Types 0 stand for any type.
    if (!end || *end || (iter->types && !(t & iter->types)))
        return 1;
    bool stateful = json_object_dothas_value_of_type(addr, "meta.stateful", eJson_Boolean)
        && json_object_dotget_boolean(addr, "meta.stateful") == 1;
    // In the description, a missing mode gives L=NO, "L" gives L=YES, and "H" gives L=YES P=YES.
    // Another string ends the scan.
    const char* mode = nullptr;
    if (json_object_dothas_value_of_type(addr, "meta.mode", eJson_String)) {
        mode = json_object_dotget_string(addr, "meta.mode");
        if (!*mode) {
            NAMERD_LOG(5, eSev_Error, "Couldn't get JSON {\"addrs[i].meta.mode\"} value.");
            return 0;
        }
        if (std::strcmp(mode, "L") != 0 && std::strcmp(mode, "H") != 0) {
            NAMERD_LOG(5, eSev_Error, "Unexpected JSON {\"addrs[i].meta.mode\"} value '%s'.",
                       mode);
            return 0;
        }
    }
    char rate[64] = "0.000";
    if (json_object_dothas_value_of_type(addr, "meta.rate", eJson_Number)) {
        double r = json_object_dotget_number(addr, "meta.rate");
        if (r < 0.0 || r > 10000.0) {
            NAMERD_LOG(5, eSev_Error, "Unexpected JSON {\"addrs[i].meta.rate\"} value '%lf'.",
                       r);
            return 0;
        }
        // Small rates get a third decimal: 0.004 is written as 0.004, where two decimals would
        // make it 0.00.
        std::snprintf(rate, sizeof(rate), "%.*lf", r < 0.01 ? 3 : 2, r);
    }
    unsigned int expires = 0;
    if (!s_ParseExpires(addr, &expires))
        return 0;
    const char* extra = json_object_dotget_string(addr, "meta.extra");
    // A missing extra does not drop the address. HTTP gets a path that spells out the problem,
    // VORND a pair of quotes, and other types nothing.
    if (!extra || !*extra) {
        if (std::strcmp(type, "HTTP") == 0) {
            NAMERD_LOG(5, eSev_Error, "Namerd API did not return a path in meta.extra JSON "
                                      "for an HTTP type service");
            extra = "/ERROR/namerd/API/did/not/return/a/path/in/meta.extra/JSON/for/an/HTTP/"
                    "type/service";
        } else if (std::strcmp(type, "VORND") == 0) {
            NAMERD_LOG(5, eSev_Warning, "Namerd API did not return args in meta.extra JSON "
                                        "for an VORND type service");
            extra = "''";
        } else {
            extra = "";
        }
    }
    const char* ctype = json_object_dotget_string(addr, "meta.contentType");
    // For type HTTP, port 80, extra /a, mode H and rate 1, the text reads "HTTP ip:80 /a L=YES
    // P=YES R=1.00 T=expiry", with the real address and time in place of the two words.
    std::string text = std::string(type) + " " + ip + ":" + std::to_string(port) + " " + extra
        + (ctype ? " C=" : "") + (ctype ? ctype : "") + " L=" + (mode ? "YES" : "NO")
        + (mode && *mode == 'H' ? " P=YES" : "") + " R=" + rate + (stateful ? " S=YES" : "")
        + " T=" + std::to_string(expires);
    SSERV_Info* info = SERV_ReadInfoEx(text.c_str(), iter->name, 0);
    // A description that cannot be read costs just this address, whereas a failure to store one,
    // below, ends the scan.
    if (!info) {
        NAMERD_LOG(2, eSev_Warning, "Unable to add server info with description '%s'.",
                   text.c_str());
        return 1;
    }
    if (!s_AddServerInfo(data, info)) {
        NAMERD_LOG(1, eSev_Critical, "Unable to add server info.");
        std::free(info);
        return 0;
    }
    return 1;
}

static void s_ParseResponse(SERV_ITER iter, const char* text)
{
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    // root owns the whole tree and is freed in one place at the end, so the branches after this
    // check log their message and fall through instead of returning.
    SJsonValue* root = json_parse_string(text);
    if (!root) {
        NAMERD_LOG(5, eSev_Error, "Response couldn't be parsed as JSON.");
        return;
    }
    const SJsonObject* top = json_value_get_type(root) == eJson_Object
        ? json_value_get_object(root) : nullptr;
    const char* type = top ? json_object_get_string(top, "type") : nullptr;
    const SJsonArray* addrs = nullptr;
    if (!top) {
        NAMERD_LOG(5, eSev_Error, "Response root name is not a JSON object.");
    } else if (!type) {
        NAMERD_LOG(5, eSev_Error, "Couldn't get JSON {\"type\"} value.");
    } else if (std::strcmp(type, "bound") != 0) {
        NAMERD_LOG(7, eSev_Error, "Service \"%s\" appears to be unknown.", iter->name);
    } else if (!(addrs = json_object_get_array(top, "addrs"))) {
        NAMERD_LOG(5, eSev_Error, "Couldn't get JSON {\"addrs\"} array.");
    } else {
        // Turns false when an address ends the scan: candidates added before it stay, and the
        // weeding below is passed over.
        bool whole = true;
        for (size_t i = 0; i < json_array_get_count(addrs); ++i) {
            if (!s_ParseAddress(iter, addrs, i)) {
                whole = false;
                break;
            }
        }
        if (whole && data->count) {
            // Weeds out servers with hardly any rate: of 1.0 and 0.005 the second goes. If all lie
            // below 0.01, the highest becomes the limit, so of 0.005 and 0.002 the first stays,
            // and a list of zeros stays whole.
            double threshold = 0.01, highest = 0.0;
            bool all_low = true;
            for (size_t i = 0; i < data->count; ++i) {
                double r = data->candidates[i].record->rate;
                if (r >= 0.01)
                    all_low = false;
                if (i == 0 || r > highest)
                    highest = r;
            }
            if (all_low)
                threshold = highest;
            // Runs from the back, so a removal shifts only entries already looked at. The highest
            // rate is never below the threshold, so the list cannot become empty here.
            for (size_t i = data->count; i-- > 0;) {
                if (data->candidates[i].record->rate < threshold)
                    s_RemoveCandidate(data, i, true);
            }
        }
    }
    json_value_free(root);
}

// Sends one request and adds what it brings to the candidates. Nothing is returned: callers look
// at data->count and the flags. In the table, the registry's entries come before those of the user
// header.
static void s_QueryNamerd(SERV_ITER iter)
{
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    SConnNetInfo* ni = data->net_info;
    std::string table;
    bool failed = false;
    s_UpdateDtabFromRegistry(table, failed);
    s_GetDtabHeaderFromBuf(table, failed, ni->http_user_header);
    // The arguments are rebuilt for each query: the table goes on fresh.
    std::string args = ni->args;
    s_ProcessDtab(ni, table, failed);
    CONN conn = nullptr;
    if (s_CONN_Create(iter, &conn) == eIO_Ok && conn) {
        if (char* text = s_ReadFullResponse(conn)) {
            s_ParseResponse(iter, text);
            std::free(text);
        }
        CONN_Close(conn);
    }
    // Puts the arguments back as they were; otherwise the next query would carry a second dtab
    // argument.
    strncpy0(ni->args, args.c_str(), sizeof(ni->args) - 1);
    // Has to follow CONN_Close, because the memory connector reads from this buffer.
    s_DestroyFixedBuf();
}

// ---------------------------------------------------------------------------
// The method table
// ---------------------------------------------------------------------------

static SSERV_Info* s_NextServerInfo(SERV_ITER iter, HOST_INFO* host_info)
{
    // When the last candidate goes out, drained is set; the next call returns null and clears it,
    // and the one after that queries again unless exhausted or rejected is set. A caller thus sees
    // the end of one list before a new one begins.
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    if (host_info)
        *host_info = nullptr;
    if (data->count) {
        bool removed = false;
        for (size_t i = data->count; i-- > 0;) {
            // An expiry equal to iter->time still counts as valid.
            if (data->candidates[i].record->time < iter->time) {
                s_RemoveCandidate(data, i, true);
                removed = true;
            }
        }
        // One expired entry is enough for a new query, even with others left. Servers that the
        // reply repeats are then replaced by s_AddServerInfo, not doubled.
        if ((removed || !data->count) && !data->exhausted && !data->rejected)
            s_QueryNamerd(iter);
    } else if (data->drained) {
        data->drained = 0;
        return nullptr;
    } else if (!data->exhausted && !data->rejected) {
        s_QueryNamerd(iter);
    }
    if (!data->count)
        return nullptr;
    // Servers go out in list order, and the record belongs to the caller from here on.
    SSERV_Info* info = data->candidates[0].record;
    info->rate = data->candidates[0].saved_rate;
    s_RemoveCandidate(data, 0, false);
    return info;
}

// Candidates come from replies alone, so text passed in here changes nothing.
static int s_IgnoreUpdate(SERV_ITER, const char*, int)
{
    return 0;
}

// Clears the flags too, so the next s_NextServerInfo queries anew. drained stays 0 although the
// list ends up empty, because the records are freed directly and not through s_RemoveCandidate.
// The array itself is kept for reuse.
static void s_ResetCandidates(SERV_ITER iter)
{
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    if (!data)
        return;
    data->exhausted = data->rejected = data->drained = 0;
    for (size_t i = 0; i < data->count; ++i)
        std::free(data->candidates[i].record);
    data->count = 0;
}

// Also the way out when opening fails. Clearing iter->data makes a second close, or a reset after
// it, return at once.
static void s_CloseMapper(SERV_ITER iter)
{
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(iter->data);
    if (!data)
        return;
    if (data->count)
        s_ResetCandidates(iter);
    std::free(data->candidates);
    ConnNetInfo_Destroy(data->net_info);
    std::free(data);
    iter->data = nullptr;
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

static bool s_Setting(const char* key, char* value, size_t size, const char* def)
{
    return ConnNetInfo_GetValue(kNamerdService, key, value, size, def) != nullptr;
}

// The name is checked before anything is allocated, so those returns need no cleanup; once data
// hangs on iter, a failure goes through s_CloseMapper.
const SSERV_VTable* SERV_NAMERD_Open(SERV_ITER iter, const SConnNetInfo* net_info,
                                     SSERV_Info** info)
{
    s_Init();
    if (!iter->name) {
        NAMERD_LOG(2, eSev_Error, "\"iter->name\" is NULL, not able to continue "
                                  "SERV_NAMERD_Open");
        return nullptr;
    }
    if (*iter->name == '/') {
        NAMERD_LOG(2, eSev_Error, "Invalid service name \"%s\" - must not begin with '/'.",
                   iter->name);
        return nullptr;
    }
    if (iter->ismask) {
        NAMERD_LOG(2, eSev_Error, "NAMERD doesn't support masks.");
        return nullptr;
    }
    SNAMERD_Data* data = static_cast<SNAMERD_Data*>(std::calloc(1, sizeof(*data)));
    if (!data) {
        NAMERD_LOG(1, eSev_Critical, "Could not allocate for SNAMERD_Data.");
        return nullptr;
    }
    iter->data = data;
    // A copy is needed because host, path, arguments and proxy are overwritten below. A null
    // net_info ends the opening here as well.
    data->net_info = net_info ? ConnNetInfo_Clone(net_info) : nullptr;
    if (!data->net_info) {
        NAMERD_LOG(1, eSev_Critical, "Couldn't clone net_info.");
        s_CloseMapper(iter);
        return nullptr;
    }
    SConnNetInfo* ni = data->net_info;
    if (!ConnNetInfo_SetupStandardArgs(ni, iter->name)) {
        NAMERD_LOG(2, eSev_Critical, "Couldn't set up standard args.");
        s_CloseMapper(iter);
        return nullptr;
    }
    SERV_SeedRandom(iter->time);

    // Shared by several settings; the sizes passed for it, 23, 19, 11 and 31, stay within these 32
    // bytes.
    char value[32];
    ni->http_proxy_port = 0;
    if (s_Setting("PROXY_PORT", value, 23, "4140")) {
        char* end = nullptr;
        unsigned long port = std::strtoul(value, &end, 10);
        // Text without a number, or a number above 65535, leaves the port at 0: 4140 is taken,
        // 70000 is not.
        if (end != value && port <= 0xFFFF)
            ni->http_proxy_port = static_cast<unsigned short>(port);
    } else {
        NAMERD_LOG(1, eSev_Critical, "Couldn't alloc for proxy port.");
    }
    // Stays in force when the setting names none of the four methods below.
    ni->req_method = eHttpMethod_Any;
    if (s_Setting("API_REQ_METHOD", value, 19, "GET")) {
        if (strcasecmp(value, "GET") == 0)
            ni->req_method = eHttpMethod_Get;
        else if (strcasecmp(value, "POST") == 0)
            ni->req_method = eHttpMethod_Post;
        else if (strcasecmp(value, "GET11") == 0)
            ni->req_method = eHttpMethod_Get | fHttpMethod_V11;
        else if (strcasecmp(value, "POST11") == 0)
            ni->req_method = eHttpMethod_Post | fHttpMethod_V11;
    } else {
        NAMERD_LOG(1, eSev_Critical, "Couldn't alloc for request method.");
    }
    // Stays unspecified when the setting is neither http nor https.
    ni->scheme = eScheme_Unspec;
    if (s_Setting("API_SCHEME", value, 11, "http")) {
        if (strcasecmp(value, "http") == 0)
            ni->scheme = eScheme_Http;
        else if (strcasecmp(value, "https") == 0)
            ni->scheme = eScheme_Https;
    } else {
        NAMERD_LOG(1, eSev_Critical, "Couldn't alloc for scheme.");
    }

    // The proxy and the API host belong to the deployment: their defaults
    // name no host, so an unconfigured namerd is never asked.
    ni->host[0] = ni->path[0] = ni->args[0] = '\0';
    ni->port = 0;
    if (!s_Setting("PROXY_HOST", ni->http_proxy_host, 255, ""))
        ni->http_proxy_host[0] = '\0';
    if (!s_Setting("API_HOST", ni->host, 255, ""))
        ni->host[0] = '\0';
    if (!s_Setting("API_PATH", ni->path, 2047, "/api/1/resolve"))
        ni->path[0] = '\0';
    if (s_Setting("API_ENVIRONMENT", value, 31, "default")) {
        size_t len = std::strlen(ni->path), elen = std::strlen(value);
        // With the slash and the ending zero, 2045 makes 2047, the size given for the path above.
        // "/api/1/resolve" and "default" become "/api/1/resolve/default"; if they do not fit, the
        // path goes without the environment.
        if (len + elen <= 2045) {
            ni->path[len] = '/';
            std::memcpy(ni->path + len + 1, value, elen + 1);
        }
    }
    if (s_Setting("API_ARGS", ni->args, 2047, "path=/service/")) {
        size_t len = std::strlen(ni->args), nlen = std::strlen(iter->name);
        // The service name closes the arguments: "path=/service/" and "abc" give
        // "path=/service/abc". A name that does not fit fails the opening, since a shortened one
        // would ask for a different service.
        if (len + nlen > sizeof(ni->args) - 1) {
            NAMERD_LOG(2, eSev_Error,
                       "Service name \"%s\" does not fit in the namerd request arguments.",
                       iter->name);
            s_CloseMapper(iter);
            return nullptr;
        }
        std::memcpy(ni->args + len, iter->name, nlen + 1);
    } else {
        ni->args[0] = '\0';
    }
    if (iter->stateless)
        ni->stateless = 1;
    // Adaptive is filled in only where the settings carry no firewall mode of their own.
    if ((iter->types & fSERV_Firewall) && !ni->firewall)
        ni->firewall = eFirewall_Adaptive;

    // The method table stands in iter->op just for the first query; the caller gets it as the
    // return value.
    iter->op = &kNamerdOp;
    s_QueryNamerd(iter);
    iter->op = nullptr;
    // With no candidates the mapper stays open only if the request was not rejected and both
    // stateless and firewall are set; otherwise the opening fails.
    if (!data->count && (data->rejected || !(ni->stateless && ni->firewall))) {
        s_CloseMapper(iter);
        return nullptr;
    }
    // No server is handed over at this point, even if some were found; the first comes from
    // s_NextServerInfo.
    if (info)
        *info = nullptr;
    return &kNamerdOp;
}

}  // namespace vorn
