// Connection parameters, URL, argument and header editing, and bare HTTP
// requests.

#include <connect/vorn_connutil.hpp>
#include "vorn_priv.hpp"

#include <ctype.h>
#include <errno.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

// Builds and edits the SConnNetInfo record that describes a connection, and sends bare HTTP
// requests over a new or given socket. ConnNetInfo_Create fills the record through s_GetValue,
// which tries settings of the service before generic ones in environment and registry. The editing
// functions check the record's magic first, and URL parsing and argument editing build new text in
// local strings before storing it. URL_Connect prepares header and arguments and hands over to
// URL_ConnectEx. Percent encoding, MIME lines and a process-wide set of firewall ports have
// helpers of their own.
static const int kUtilCode = 303;
static const char kDefaultHost[] = "www.vorn.net";
static const char kDefaultPath[] = "/Service/vexd.cgi";

static const char* const kMethods[] = {
    "ANY", "GET", "POST", "HEAD", "CONNECT"
};
static const char* const kMethods11[] = {
    "ANY/1.1", "GET/1.1", "POST/1.1", "HEAD/1.1", "CONNECT/1.1"
};
static const char* const kMethodsNew[] = {
    "PUT", "PATCH", "TRACE", "DELETE", "OPTIONS"
};

// The numbers form three blocks: 0 to 4, the same five methods again from 8, and 16 to 20. The
// gaps between them give null, which callers take as an unsupported method: 9 gives "GET/1.1", 5
// gives null.
const char* ConnNetInfo_MethodStr(TReqMethod method)
{
    if (method < 5)
        return kMethods[method];
    if (method >= 8 && method < 13)
        return kMethods11[method - 8];
    if (method >= 16 && method <= 20)
        return kMethodsNew[method - 16];
    return nullptr;
}

// Null stands for both an unspecified and an unknown scheme, so a caller that treats them
// differently has to test for eScheme_Unspec itself, as ConnNetInfo_URL does.
const char* ConnNetInfo_SchemeStr(ENetScheme scheme)
{
    switch (scheme) {
    case eScheme_Https: return "HTTPS";
    case eScheme_File:  return "FILE";
    case eScheme_Http:  return "HTTP";
    case eScheme_Ftp:   return "FTP";
    default:            return nullptr;
    }
}

// ConnNetInfo_Create sets the magic and ConnNetInfo_Clone copies it, so this refuses null and
// memory that did not come from either.
static bool s_Valid(const SConnNetInfo* info)
{
    return info && info->magic == kConnNetInfoMagic;
}

// ---------------------------------------------------------------------------
// Looking settings up
// ---------------------------------------------------------------------------

int ConnNetInfo_Boolean(const char* str)
{
    // Null, an empty string and unlisted words count as false, so a setting that is absent is off.
    if (!str || !*str)
        return 0;
    return std::strcmp(str, "1") == 0 || strcasecmp(str, "on") == 0
        || strcasecmp(str, "yes") == 0 || strcasecmp(str, "true") == 0;
}

// Tries the name in upper case first and then as given, if that differs: "Svc_CONN_HOST" is looked
// up as "SVC_CONN_HOST" and then as it stands. A variable that is set but empty still counts as
// found and ends the search in s_GetValue.
static bool s_EnvLookup(const std::string& name, char* value, size_t size)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The lock covers the copy as well, because getenv returns a pointer into the environment that
    // a later change may invalidate. After the unlock the pointer is only compared with null.
    CORE_LOCK_READ();
    const char* v = std::getenv(upper.c_str());
    if (!v && upper != name)
        v = std::getenv(name.c_str());
    if (v)
        strncpy0(value, v, size - 1);
    CORE_UNLOCK();
    return v != nullptr;
}

// Removes one pair of enclosing quotes, in place. A text of two quotes becomes empty, while a lone
// quote is too short and stays.
static void s_Unquote(char* value)
{
    size_t len = std::strlen(value);
    if (len < 2 || (value[0] != '"' && value[0] != '\''))
        return;
    // The next quote of the same kind must be the last character. A text such as 'a'b' has one in
    // the middle and is left alone.
    const char* again = std::strchr(value + 1, value[0]);
    if (again == value + len - 1) {
        std::memmove(value, value + 1, len - 2);
        value[len - 2] = '\0';
    }
}

/// The lookup behind every setting; *generic tells whether the generic
/// step was reached.  None when a composed name is too long.
static char* s_GetValue(const char* service, const char* param, char* value, size_t size,
                        const char* def, bool* generic)
{
    // Counts the terminating NUL, so a composed name may have up to 127 characters.
    static const size_t kMaxName = 128;
    *value = '\0';
    if (generic)
        *generic = false;
    // Keeps the prefix from being doubled in the name made with the service: for service S both
    // "HOST" and "CONN_HOST" lead to "S_CONN_HOST".
    bool conn_prefix = strncasecmp(param, "CONN_", 5) == 0;
    if (service && *service) {
        std::string name = std::string(service) + (conn_prefix ? "_" : "_CONN_") + param;
        if (name.size() + 1 > kMaxName)
            return nullptr;
        if (s_EnvLookup(name, value, size)) {
            s_Unquote(value);
            return value;
        }
        std::string key = conn_prefix ? std::string(param) : std::string("CONN_") + param;
        // A param that brings its own prefix ends here: the registry section of the service gets
        // the default, and the generic settings are not consulted.
        if (conn_prefix) {
            g_CORE_RegistryGET(service, key.c_str(), value, size, def);
            s_Unquote(value);
            return value;
        }
        // Asked without the default, because a default returned here would hide a generic setting
        // further down. An empty answer means go on.
        g_CORE_RegistryGET(service, key.c_str(), value, size, nullptr);
        if (*value) {
            s_Unquote(value);
            return value;
        }
    }
    // From here on the answer does not belong to the service. s_ParseFirewall depends on this flag
    // to decide whether ports are recorded.
    if (generic)
        *generic = true;
    std::string name = std::string("CONN_") + param;
    if (name.size() + 1 > kMaxName)
        return nullptr;
    CORE_LOCK_READ();
    const char* v = std::getenv(name.c_str());
    if (v)
        strncpy0(value, v, size - 1);
    CORE_UNLOCK();
    // Only reached when the variable is not set. One that is set but empty leaves the value empty,
    // and the default is not used.
    if (!v)
        g_CORE_RegistryGET("CONN", param, value, size, def);
    s_Unquote(value);
    return value;
}

char* ConnNetInfo_GetValue(const char* service, const char* param, char* value,
                           size_t value_size, const char* def_value)
{
    if (!value || !value_size || !param || !*param)
        return nullptr;
    *value = '\0';
    // Without a service only the generic settings are searched.
    if (!service || !*service)
        return s_GetValue(nullptr, param, value, value_size, def_value, nullptr);
    // The search runs under the name that SERV_ServiceName returns, and a null from it ends the
    // call without a look at the generic settings. The returned string is owned here and freed
    // after the lookup.
    char* svc = SERV_ServiceName(service);
    if (!svc)
        return nullptr;
    char* result = s_GetValue(svc, param, value, value_size, def_value, nullptr);
    std::free(svc);
    return result;
}

// ---------------------------------------------------------------------------
// Creation, cloning, time-outs
// ---------------------------------------------------------------------------

static unsigned short s_ParsePort(const char* s)
{
    // strtoul would also take leading blanks and a sign, so the first character has to be a digit.
    if (!isdigit(static_cast<unsigned char>(*s)))
        return 0;
    char* end;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, 10);
    // The whole string must be a number from 1 to 65535. Zero is the failure value: "80x", "0" and
    // "65536" all give 0.
    return !errno && !*end && v && v <= 65535 ? static_cast<unsigned short>(v) : 0;
}

static void s_ParseTimeout(SConnNetInfo* info, const char* s)
{
    size_t len = std::strlen(s);
    STimeout* t = &info->timeout_storage;
    // The default of 30 seconds is stored first, so that each early return for an empty,
    // malformed, negative or too large value leaves it in force.
    t->sec = 30;
    t->usec = 0;
    info->timeout = t;
    if (!len)
        return;
    // Accepts the word or a beginning of it with at least three letters, such as "inf". A null
    // timeout pointer stands for no limit.
    if (len >= 3 && len <= 8 && strncasecmp(s, "infinite", len) == 0) {
        info->timeout = nullptr;
        return;
    }
    char* end;
    errno = 0;
    double v = VORN_simple_atof(s, &end);
    // Seconds the field cannot hold are out of range as well.
    if (errno == ERANGE || *end || end == s || v < 0.0 || !(v < 4294967296.0))
        return;
    // The whole part goes to sec and the rest is scaled to microseconds: 2.5 gives sec 2 and usec
    // 500000.
    t->sec = static_cast<unsigned int>(v);
    t->usec = static_cast<unsigned int>((v - t->sec) * 1000000.0);
    // A positive value below one microsecond would be cut to zero, which is a different time-out,
    // so it is raised to the smallest one that can be stored.
    if (v > 0.0 && !t->sec && !t->usec)
        t->usec = 1;
}

// Accepts a mode word, a boolean or a list of ports. The argument generic must belong to the same
// lookup as s.
static void s_ParseFirewall(SConnNetInfo* info, const char* s, bool generic)
{
    if (!*s) {
        info->firewall = eFirewall_Off;
    } else if (strcasecmp(s, "adaptive") == 0 || ConnNetInfo_Boolean(s)) {
        // The boolean test comes before the port list, so "1" on its own selects the adaptive mode
        // and not port 1.
        info->firewall = eFirewall_Adaptive;
    } else if (strcasecmp(s, "firewall") == 0) {
        info->firewall = eFirewall_Only;
    } else if (strcasecmp(s, "fallback") == 0) {
        info->firewall = eFirewall_Fallback;
    } else {
        // Anything else is read as port numbers separated by blanks or tabs. The fallback mode
        // stands unless one of the entries turns out bad.
        info->firewall = eFirewall_Fallback;
        while (*s) {
            while (*s == ' ' || *s == '\t')
                ++s;
            if (!*s)
                break;
            char* end;
            errno = 0;
            unsigned long port = std::strtoul(s, &end, 10);
            if (errno || end == s || !port || port > 65535
                || (*end && *end != ' ' && *end != '\t')) {
                // One bad entry switches the mode off and ends the scan. Ports before it have
                // already been added and are not taken back.
                info->firewall = eFirewall_Off;
                break;
            }
            // Only a generic setting feeds the port set, which is shared by the whole process; a
            // list given for one service just selects the mode. The result is ignored, so a port
            // above 8192 passes here without being recorded.
            if (generic)
                SERV_AddFirewallPort(static_cast<unsigned short>(port));
            s = end;
        }
    }
}

// Returns a record that the caller releases with ConnNetInfo_Destroy, or null when the service
// name cannot be resolved or memory runs out.
SConnNetInfo* ConnNetInfo_Create(const char* service)
{
    char* svc = nullptr;
    if (service && *service && !(svc = SERV_ServiceName(service)))
        return nullptr;
    size_t slen = svc ? std::strlen(svc) : 0;
    // The service name is stored in the record's tail, past its declared size; the structure
    // itself already has the room for the NUL. calloc leaves fields not set below, such as scheme
    // and client_host, at zero.
    SConnNetInfo* info = static_cast<SConnNetInfo*>(std::calloc(1, sizeof(*info) + slen));
    if (!info) {
        std::free(svc);
        return nullptr;
    }
    if (svc)
        std::memcpy(info->service, svc, slen + 1);
    char v[1024];
    bool generic;
    // Each call overwrites the one buffer v, so a result must be used or copied before the next
    // call. A name too long to compose gives an empty value, without the default.
    auto get = [&](const char* key, const char* def) -> const char* {
        if (!s_GetValue(svc, key, v, sizeof(v), def, &generic)) {
            v[0] = '\0';
            generic = false;
        }
        return v;
    };

    get("REQ_METHOD", "ANY");
    info->req_method = strcasecmp(v, "POST") == 0 ? eHttpMethod_Post
        : strcasecmp(v, "GET") == 0 ? eHttpMethod_Get : eHttpMethod_Any;
    info->external = ConnNetInfo_Boolean(get("EXTERNAL", nullptr));
    get("FIREWALL", nullptr);
    // Uses v and generic as the lookup just above left them, so no other lookup may come in
    // between.
    s_ParseFirewall(info, v, generic);
    info->stateless = ConnNetInfo_Boolean(get("STATELESS", nullptr));
    info->lb_disable = ConnNetInfo_Boolean(get("LB_DISABLE", nullptr));
    get("DEBUG_PRINTOUT", nullptr);
    info->debug_printout = ConnNetInfo_Boolean(v) || strcasecmp(v, "some") == 0
        ? eDebugPrint_Some
        : strcasecmp(v, "data") == 0 || strcasecmp(v, "all") == 0 ? eDebugPrint_Data
        : eDebugPrint_None;
    strncpy0(info->user, get("USER", nullptr), sizeof(info->user) - 1);
    strncpy0(info->pass, get("PASS", nullptr), sizeof(info->pass) - 1);
    strncpy0(info->host, get("HOST", kDefaultHost), sizeof(info->host) - 1);
    info->port = s_ParsePort(get("PORT", nullptr));
    strncpy0(info->path, get("PATH", kDefaultPath), sizeof(info->path) - 1);
    strncpy0(info->args, get("ARGS", nullptr), sizeof(info->args) - 1);
    strncpy0(info->http_proxy_host, get("HTTP_PROXY_HOST", nullptr),
             sizeof(info->http_proxy_host) - 1);
    // The other proxy settings are looked up only when there is a proxy host; otherwise they stay
    // zero from calloc.
    if (info->http_proxy_host[0]) {
        info->http_proxy_port = s_ParsePort(get("HTTP_PROXY_PORT", nullptr));
        strncpy0(info->http_proxy_user, get("HTTP_PROXY_USER", nullptr),
                 sizeof(info->http_proxy_user) - 1);
        strncpy0(info->http_proxy_pass, get("HTTP_PROXY_PASS", nullptr),
                 sizeof(info->http_proxy_pass) - 1);
        info->http_proxy_leak = ConnNetInfo_Boolean(get("HTTP_PROXY_LEAK", nullptr));
    }
    info->http_push_auth = ConnNetInfo_Boolean(get("HTTP_PUSH_AUTH", nullptr));
    get("MAX_TRY", nullptr);
    long tries = std::strtol(v, nullptr, 10);
    // A missing, unreadable, zero or negative number gives 3 tries.
    info->max_try = tries > 0 ? static_cast<unsigned short>(tries) : 3;
    s_ParseTimeout(info, get("TIMEOUT", nullptr));
    info->magic = kConnNetInfoMagic;   // the editing functions below check it
    if (*get("HTTP_USER_HEADER", nullptr))
        ConnNetInfo_SetUserHeader(info, v);
    // Looked up without the service, so only the generic setting can supply a referer.
    s_GetValue(nullptr, "HTTP_REFERER", v, sizeof(v), nullptr, nullptr);
    if (*v)
        info->http_referer = strdup(v);
    std::free(svc);
    return info;
}

// Makes an independent record with its own strings and time-out. A header or referer that is empty
// in the source becomes null in the copy.
SConnNetInfo* ConnNetInfo_Clone(const SConnNetInfo* info)
{
    if (!s_Valid(info))
        return nullptr;
    size_t slen = std::strlen(info->service);
    SConnNetInfo* x = static_cast<SConnNetInfo*>(std::malloc(sizeof(*x) + slen));
    if (!x)
        return nullptr;
    // The length includes the service name that runs past the structure. The credentials pointer
    // is copied as it is, so both records refer to the same object.
    std::memcpy(x, info, sizeof(*x) + slen);
    // Both pointers still belong to the source after the copy. They are cleared before anything
    // can fail, because ConnNetInfo_Destroy(x) would otherwise free the strings of the source.
    x->http_user_header = nullptr;
    x->http_referer = nullptr;
    if ((info->http_user_header && *info->http_user_header
         && !(x->http_user_header = strdup(info->http_user_header)))
        || (info->http_referer && *info->http_referer
            && !(x->http_referer = strdup(info->http_referer)))) {
        ConnNetInfo_Destroy(x);
        return nullptr;
    }
    // The copied pointer still leads into the source or to wherever that points. Taking the value
    // over and pointing at the copy's own storage lets the copy outlive the source.
    if (info->timeout) {
        x->timeout_storage = *info->timeout;
        x->timeout = &x->timeout_storage;
    }
    return x;
}

// Frees the two strings and the record, but not the credentials, which it does not own. There is
// no check of the magic, so the pointer must be null or come from ConnNetInfo_Create or
// ConnNetInfo_Clone.
void ConnNetInfo_Destroy(SConnNetInfo* info)
{
    if (!info)
        return;
    std::free(const_cast<char*>(info->http_user_header));
    std::free(const_cast<char*>(info->http_referer));
    std::free(info);
}

// Copies the time-out into the record; null removes the limit.
int ConnNetInfo_SetTimeout(SConnNetInfo* info, const STimeout* timeout)
{
    // kConnDefaultTimeout is a marker that is recognised by its address. It is refused before the
    // code below would read through it, and the record keeps its time-out.
    if (!s_Valid(info) || timeout == kConnDefaultTimeout)
        return 0;
    if (timeout) {
        info->timeout_storage = *timeout;
        info->timeout = &info->timeout_storage;
    } else {
        info->timeout = nullptr;
    }
    return 1;
}

// Returns a string from strdup that the caller frees, or null for an invalid record or scheme.
// User and password are left out of the URL.
char* ConnNetInfo_URL(const SConnNetInfo* info)
{
    if (!s_Valid(info))
        return nullptr;
    TReqMethod method = info->req_method & ~fHttpMethod_V11;
    std::string url;
    // For CONNECT the target is just "host:port", and the port is written even when it is 0.
    if (method == eHttpMethod_Connect) {
        url = std::string(info->host) + ":" + std::to_string(info->port);
        return strdup(url.c_str());
    }
    const char* scheme = ConnNetInfo_SchemeStr(static_cast<ENetScheme>(info->scheme));
    // Tells an unspecified scheme, which gives a URL starting with "//", from a number that has no
    // name, which is an error.
    if (info->scheme != eScheme_Unspec && !scheme)
        return nullptr;
    if (scheme) {
        for (const char* p = scheme; *p; ++p)
            url += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        url += "://";
    } else {
        url += "//";
    }
    url += info->host;
    if (info->port)
        url += ":" + std::to_string(info->port);
    if (info->path[0] != '/')
        url += "/";
    url += info->path;
    if (info->args[0]) {
        // Arguments that begin with "#" hold only a fragment, which takes no question mark before
        // it.
        if (info->args[0] != '#')
            url += "?";
        url += info->args;
    }
    return strdup(url.c_str());
}

// ---------------------------------------------------------------------------
// Dump
// ---------------------------------------------------------------------------

namespace {
struct SLogText {
    std::string text;
    // The name is padded or cut to 16 characters so that the colons line up. The value is printed
    // through a bounded buffer, so a very long one is cut.
    void Item(const char* name, const char* value, bool quote)
    {
        char line[4200];
        std::snprintf(line, sizeof(line), "%-16.16s: %s%s%s\n", name, quote ? "\"" : "",
                      value, quote ? "\"" : "");
        text += line;
    }
    void Num(const char* name, unsigned long value)
    {
        char line[64];
        std::snprintf(line, sizeof(line), "%-16.16s: %lu\n", name, value);
        text += line;
    }
};
}  // namespace

// Collects the whole dump in one string and hands it over in a single LOG_Write, so the lines stay
// together as one message. A null log does nothing and a null info is reported as such.
void ConnNetInfo_Log(const SConnNetInfo* info, ELOG_Severity sev, LOG log)
{
    if (!log)
        return;
    if (!info) {
        LOG_Write(log, kUtilCode, 10, sev, nullptr, nullptr, nullptr, 0,
                  "ConnNetInfo_Log: NULL", nullptr, 0);
        return;
    }
    SLogText t;
    t.text = "ConnNetInfo_Log\n#################### [BEGIN] SConnNetInfo:\n";
    // A wrong magic is shown but does not stop the dump. Only the service name is held back then,
    // since it runs past the fixed part of the record.
    if (info->magic != kConnNetInfoMagic) {
        char m[64];
        std::snprintf(m, sizeof(m), "0x%08lX (INVALID != 0x%08lX)",
                      static_cast<unsigned long>(info->magic),
                      static_cast<unsigned long>(kConnNetInfoMagic));
        t.Item("magic", m, false);
    }
    bool valid = info->magic == kConnNetInfoMagic;
    if (valid && info->service[0])
        t.Item("service", info->service, true);
    else
        t.Item("service", "NONE", false);
    if (info->client_host[0])
        t.Item("client_host", info->client_host, true);
    else
        t.Item("client_host", "(default)", false);
    const char* scheme = ConnNetInfo_SchemeStr(static_cast<ENetScheme>(info->scheme));
    t.Item("scheme", scheme ? scheme : "(unspec)", false);
    // The version flag is merged in for display only. A method without a name is shown by its
    // number, so 5 appears as "(#5)".
    TReqMethod m = info->req_method | (info->http11 ? fHttpMethod_V11 : 0);
    const char* mstr = ConnNetInfo_MethodStr(m);
    char mbuf[32];
    if (!mstr) {
        std::snprintf(mbuf, sizeof(mbuf), "(#%u)", m);
        mstr = mbuf;
    }
    t.Item("req_method", mstr, false);
    // User names and passwords appear only as set or empty, here and for the proxy. A password
    // without a user is marked as ignored.
    t.Item("user", info->user[0] ? "(set)" : "\"\"", false);
    if (info->pass[0])
        t.Item("pass", info->user[0] ? "(set)" : "(ignored)", false);
    else
        t.Item("pass", "", true);
    t.Item("host", info->host, true);
    if (info->port)
        t.Num("port", info->port);
    else
        t.Item("port", info->host[0] ? "(default)" : "(none)", false);
    t.Item("path", info->path, true);
    t.Item("args", info->args, true);
    t.Item("http_proxy_host", info->http_proxy_host, true);
    if (info->http_proxy_port)
        t.Num("http_proxy_port", info->http_proxy_port);
    else
        t.Item("http_proxy_port", "(none)", false);
    t.Item("http_proxy_user", info->http_proxy_user[0] ? "(set)" : "\"\"", false);
    if (info->http_proxy_pass[0])
        t.Item("http_proxy_pass", "(set)", false);
    else
        t.Item("http_proxy_pass", "", true);
    t.Item("http_proxy_leak", info->http_proxy_leak ? "TRUE" : "FALSE", false);
    t.Num("max_try", info->max_try);
    if (info->timeout) {
        t.Num("timeout(sec)", info->timeout->sec);
        t.Num("timeout(usec)", info->timeout->usec);
    } else {
        t.Item("timeout", "INFINITE", false);
    }
    t.Item("external", info->external ? "TRUE" : "FALSE", false);
    // Indexed directly by the mode, so the names must follow the order of the enum, and a new mode
    // needs a name here. The same holds for the table of debug levels below.
    static const char* const kFw[] = { "NONE", "TRUE", "FIREWALL", "FALLBACK" };
    t.Item("firewall", kFw[info->firewall], false);
    t.Item("stateless", info->stateless ? "TRUE" : "FALSE", false);
    t.Item("lb_disable", info->lb_disable ? "TRUE" : "FALSE", false);
    static const char* const kDbg[] = { "NONE", "SOME", "DATA", "(#3)" };
    t.Item("debug_printout", kDbg[info->debug_printout], false);
    t.Item("http_push_auth", info->http_push_auth ? "TRUE" : "FALSE", false);
    if (info->http_user_header) {
        // pushed or answered credentials are in there: never log them
        std::string h = info->http_user_header;
        unsigned int mask = 0;
        // Works in place on the copy h, so the record keeps its real header.
        CORE_MaskCredentials(&h[0], h.size(), &mask);
        // The buffer is sized beforehand and then cut to the end that UTIL_PrintableString
        // returns. A null from it gives an empty item.
        std::string p(UTIL_PrintableStringSize(h.c_str(), 0) + 1, '\0');
        char* e = UTIL_PrintableString(h.c_str(), 0, &p[0], 0);
        p.resize(e ? static_cast<size_t>(e - p.data()) : 0);
        t.Item("http_user_header", p.c_str(), true);
    } else {
        t.Item("http_user_header", "NULL", false);
    }
    if (info->http_referer)
        t.Item("http_referer", info->http_referer, true);
    else
        t.Item("http_referer", "NULL", false);
    if (info->credentials) {
        char c[64];
        if (info->credentials->type == kTlsCredGnuTls)
            std::snprintf(c, sizeof(c), "(GNUTLS X.509 Cert)");
        else
            std::snprintf(c, sizeof(c), "(#%u)", info->credentials->type);
        t.Item("credentials", c, false);
    }
    t.text += "#################### [END] SConnNetInfo\n";
    LOG_Write(log, kUtilCode, 12, sev, nullptr, nullptr, nullptr, 0, t.text.c_str(),
              nullptr, 0);
}

// ---------------------------------------------------------------------------
// URL parsing
// ---------------------------------------------------------------------------

static bool s_IsHttp(unsigned int scheme)
{
    return scheme == eScheme_Http || scheme == eScheme_Https;
}

// Merges a full or partial URL into the record: parts that the URL does not give are mostly kept.
// The result is 0 for a URL that is refused, and the record is then unchanged. An empty URL
// succeeds without doing anything.
int ConnNetInfo_ParseURL(SConnNetInfo* info, const char* url)
{
    if (!s_Valid(info) || !url)
        return 0;
    if (!*url)
        return 1;
    // A line end in a URL would end up in the request as header lines.
    if (CORE_HasControlChars(url, false))
        return 0;
    std::string u(url);
    // CONNECT takes no real URL but a target: "host:port" sets both, "host" keeps the port and
    // ":port" keeps the host.
    if ((info->req_method & ~fHttpMethod_V11) == eHttpMethod_Connect) {
        std::string host = u;
        unsigned short port = info->port;
        size_t colon = u.find(':');
        if (colon != std::string::npos) {
            host = u.substr(0, colon);
            if (!(port = s_ParsePort(u.c_str() + colon + 1)))
                return 0;
        }
        if (host.size() >= sizeof(info->host))
            return 0;
        if (!host.empty())
            std::strcpy(info->host, host.c_str());
        info->port = port;
        return 1;
    }

    // The work is done on copies that start with the current values, so a part missing from the
    // URL keeps its value and a refusal half-way leaves no trace in the record.
    unsigned int scheme = info->scheme;
    std::string user = info->user, pass = info->pass, host = info->host;
    unsigned short port = info->port;
    std::string rest;
    size_t dslash = u.find("//");
    if (dslash != std::string::npos) {
        std::string sch = u.substr(0, dslash);
        if (!sch.empty()) {
            // "//host/x" has nothing before the slashes and keeps the current scheme. Any text
            // there must be a known scheme and its colon.
            if (sch.back() != ':')
                return 0;
            sch.pop_back();
            if (strcasecmp(sch.c_str(), "https") == 0)       scheme = eScheme_Https;
            else if (strcasecmp(sch.c_str(), "http") == 0)   scheme = eScheme_Http;
            else if (strcasecmp(sch.c_str(), "file") == 0)   scheme = eScheme_File;
            else if (strcasecmp(sch.c_str(), "ftp") == 0)    scheme = eScheme_Ftp;
            else return 0;
        }
        size_t a = dslash + 2;
        size_t aend = u.find_first_of("/?#", a);
        if (aend == std::string::npos)
            aend = u.size();
        std::string auth = u.substr(a, aend - a);
        rest = u.substr(aend);
        if (!auth.empty()) {
            // The last "@" separates the user part, so a password may contain that character. The
            // first colon then ends the user name.
            size_t at = auth.rfind('@');
            std::string hp = auth;
            if (at != std::string::npos) {
                std::string ui = auth.substr(0, at);
                hp = auth.substr(at + 1);
                if (hp.empty())
                    return 0;
                size_t c = ui.find(':');
                user = ui.substr(0, c);
                pass = c == std::string::npos ? "" : ui.substr(c + 1);
            } else {
                // A URL that names a host without a user drops the old user and password, so those
                // of the previous host do not go along to the new one.
                user.clear();
                pass.clear();
            }
            size_t c = hp.find(':');
            if (c != std::string::npos) {
                if (!(port = s_ParsePort(hp.c_str() + c + 1)))
                    return 0;
                hp.resize(c);
            } else {
                // No port in the URL means the default one, not the port that belonged to the
                // previous host.
                port = 0;
            }
            if (hp.empty())
                return 0;
            host = hp;
            if (user.size() >= sizeof(info->user) || pass.size() >= sizeof(info->pass)
                || host.size() >= sizeof(info->host))
                return 0;
        } else if (scheme == eScheme_File) {
            user.clear();
            pass.clear();
            host.clear();
            port = 0;
        }
    } else {
        rest = u;
    }

    std::string path = rest, tail;
    bool http = s_IsHttp(scheme);
    // Only HTTP and HTTPS split off arguments. For other schemes "?" and "#" stay part of the
    // path, and the stored arguments end up empty.
    if (http) {
        size_t q = rest.find_first_of("?#");
        if (q != std::string::npos) {
            path = rest.substr(0, q);
            tail = rest.substr(q);
        }
        // a blank would split the request line
        if (rest.find(' ') != std::string::npos)
            return 0;
    }
    std::string newpath;
    // A URL with a host part starts a path of its own, "/" if it gives none. The cases after it
    // resolve the path against the one in the record.
    if (dslash != std::string::npos) {
        newpath = path.empty() ? "/" : path;
    } else if (!path.empty() && path[0] == '/') {
        newpath = path;
    } else if (!path.empty()) {
        std::string cur = info->path;
        // A relative path replaces what follows the last slash: "c.cgi" against "/a/b.cgi" gives
        // "/a/c.cgi".
        size_t slash = cur.rfind('/');
        newpath = slash == std::string::npos ? path : cur.substr(0, slash + 1) + path;
    } else {
        // Reached when only arguments or a fragment were given, as in "?x=1".
        newpath = info->path;
    }
    if (newpath.size() >= sizeof(info->path))
        return 0;

    std::string args;
    if (http) {
        // The old query is always dropped, while the old fragment survives unless the URL has a
        // "#". With "a=1#f" stored, no tail gives "#f", "?b=2" gives "b=2#f", "?b=2#" gives "b=2",
        // "#g" gives "#g", and a bare "#" clears everything.
        std::string cur = info->args;
        size_t h = cur.find('#');
        std::string frag = h == std::string::npos ? "" : cur.substr(h);
        if (tail.empty()) {
            args = frag;
        } else if (tail[0] == '#') {
            args = tail.size() > 1 ? tail : "";
        } else {
            std::string query = tail.substr(1);
            if (query.find('#') != std::string::npos) {
                args = query;
                if (!args.empty() && args.back() == '#')
                    args.pop_back();
            } else {
                args = query + frag;
            }
        }
        if (args.size() >= sizeof(info->args))
            return 0;
    }

    // Nothing can fail from here on. The copies rely on the size checks above; a value that did
    // not come from the URL was read from the same field and therefore fits.
    info->scheme = scheme;
    std::strcpy(info->user, user.c_str());
    std::strcpy(info->pass, pass.c_str());
    std::strcpy(info->host, host.c_str());
    info->port = port;
    std::strcpy(info->path, newpath.c_str());
    std::strcpy(info->args, args.c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// User header
// ---------------------------------------------------------------------------

static std::string s_StripEnd(const std::string& s)
{
    // Takes off one line end at most, either CR LF or a bare LF. A blank line before it stays in
    // the text.
    if (!s.empty() && s.back() == '\n') {
        size_t n = s.size() - 1;
        if (n && s[n - 1] == '\r')
            --n;
        return s.substr(0, n);
    }
    return s;
}

/// Joins header texts so that every line ends in CR LF.
static std::string s_JoinHeader(const std::string& old, const std::string& add)
{
    // Only the final line end of each text is normalised; those in the middle stay as they are. A
    // text that is empty after stripping adds nothing, so no blank line gets in to end the header
    // early.
    std::string a = s_StripEnd(old), b = s_StripEnd(add);
    std::string r;
    if (!a.empty())
        r = a + "\r\n";
    if (!b.empty())
        r += b + "\r\n";
    return r;
}

// Replaces the stored header with a copy of the text. Empty text is stored as null. If the copy
// cannot be made, the result is 0 and the old header is gone, since it is freed first.
static int s_StoreHeader(SConnNetInfo* info, const std::string& text)
{
    std::free(const_cast<char*>(info->http_user_header));
    info->http_user_header = nullptr;
    if (text.empty())
        return 1;
    char* h = strdup(text.c_str());
    if (!h)
        return 0;
    info->http_user_header = h;
    return 1;
}

int ConnNetInfo_SetUserHeader(SConnNetInfo* info, const char* header)
{
    if (!s_Valid(info))
        return 0;
    // Null or empty clears the header. s_JoinHeader makes its copy before the old text is freed,
    // so header may even point at the stored one.
    return s_StoreHeader(info, header && *header ? s_JoinHeader("", header) : "");
}

// Adds lines at the end without looking for duplicates; ConnNetInfo_OverrideUserHeader and
// ConnNetInfo_ExtendUserHeader are the ones that compare tags.
int ConnNetInfo_AppendUserHeader(SConnNetInfo* info, const char* header)
{
    if (!s_Valid(info))
        return 0;
    if (!info->http_user_header || !*info->http_user_header)
        return ConnNetInfo_SetUserHeader(info, header);
    if (!header || !*header)
        return 1;
    return s_StoreHeader(info, s_JoinHeader(info->http_user_header, header));
}

namespace {
enum EHdrOp { eHdrOverride, eHdrExtend, eHdrDelete };

// Body and end put together give back the original text, so lines that are not edited keep their
// exact line ends.
struct SHdrLine {
    std::string body;   // without its line end
    std::string end;    // "\r\n", "\n" or ""
};

// Null gives an empty list, which callers use for a header that is not set. Text after the last LF
// becomes a line with an empty end.
std::vector<SHdrLine> s_SplitLines(const char* text)
{
    std::vector<SHdrLine> lines;
    const char* p = text;
    while (p && *p) {
        const char* nl = std::strchr(p, '\n');
        SHdrLine l;
        if (nl) {
            // The test for nl > p comes first, because an empty line at the start of the text has
            // no character before its LF.
            const char* e = nl > p && nl[-1] == '\r' ? nl - 1 : nl;
            l.body.assign(p, e);
            l.end.assign(e, nl + 1);
            p = nl + 1;
        } else {
            l.body = p;
            p += l.body.size();
        }
        lines.push_back(l);
    }
    return lines;
}

/// Tag of a well-formed line (empty when malformed) and its value.
bool s_TagValue(const std::string& line, std::string* tag, std::string* value)
{
    // A line without a colon, or with nothing before it, is malformed and leaves both outputs
    // untouched. A continuation line without a colon falls under this too: in the header it is
    // kept as it is, in the new text it is skipped.
    size_t c = line.find(':');
    if (c == std::string::npos || c == 0)
        return false;
    *tag = line.substr(0, c);
    size_t v = line.find_first_not_of(" \t", c + 1);
    *value = v == std::string::npos ? "" : line.substr(v);
    return true;
}
}  // namespace

// Applies each well-formed line of text to the stored header; tags match without regard to case.
// With "A: 1" and "A: 2" stored, overriding by "a: 3" leaves the single line "a: 3", extending by
// it gives "A: 1 3" and "A: 2", and deleting removes both. Lines whose tag is not found are
// gathered in to_add and appended at the end, except when deleting.
static int s_ModifyUserHeader(SConnNetInfo* info, const char* text, EHdrOp op)
{
    if (!s_Valid(info))
        return 0;
    // Null text changes nothing, which is a success for overriding and extending but a failure for
    // deleting.
    if (!text)
        return op != eHdrDelete;
    std::vector<SHdrLine> hdr = s_SplitLines(info->http_user_header);
    if (op == eHdrDelete && hdr.empty())
        return 1;
    std::string to_add;
    for (const SHdrLine& nl : s_SplitLines(text)) {
        std::string tag, value;
        if (!s_TagValue(nl.body, &tag, &value))
            continue;
        // Stays true as long as the new line still has to be added as a line of its own.
        bool keep = op != eHdrDelete;
        bool first = true;
        for (size_t i = 0; i < hdr.size();) {
            std::string t, v;
            if (!s_TagValue(hdr[i].body, &t, &v) || strcasecmp(t.c_str(), tag.c_str()) != 0) {
                ++i;
                continue;
            }
            if (op == eHdrDelete || (op == eHdrOverride && (value.empty() || !first))) {
                // The index is not advanced, because erasing moves the next line into this place.
                hdr.erase(hdr.begin() + static_cast<long>(i));
                continue;
            }
            if (op == eHdrOverride) {
                // The new line takes the place and the line end of the first match; later matches
                // are erased by the test above, as first is now false.
                hdr[i].body = nl.body;
                keep = false;
                first = false;
                ++i;
                continue;
            }
            // Extend the first line with this tag unless the word is there.
            if (first) {
                first = false;
                keep = false;
                bool present = false;
                size_t p = 0;
                while (p < v.size()) {
                    // Walks over the blank-separated words of the old value. The comparison with
                    // the new value ignores case, so extending twice by the same word adds it
                    // once.
                    size_t b = v.find_first_not_of(" \t", p);
                    if (b == std::string::npos)
                        break;
                    size_t e = v.find_first_of(" \t", b);
                    std::string word = v.substr(b, e == std::string::npos ? e : e - b);
                    if (strcasecmp(word.c_str(), value.c_str()) == 0) {
                        present = true;
                        break;
                    }
                    p = e == std::string::npos ? v.size() : e;
                }
                if (!present && !value.empty())
                    hdr[i].body += " " + value;
            }
            ++i;
        }
        // An override with an empty value, such as "Tag:", means removal. The matches were erased
        // above, and the bare tag must not come back as a new line.
        if (op == eHdrOverride && value.empty())
            keep = false;
        if (op == eHdrExtend && value.empty())
            keep = false;
        if (keep)
            to_add += nl.body + "\r\n";
    }
    std::string rebuilt;
    for (auto& l : hdr)
        rebuilt += l.body + l.end;
    // Has to be stored before the additions, because ConnNetInfo_AppendUserHeader joins them to
    // whatever the record holds at that moment.
    if (!s_StoreHeader(info, rebuilt))
        return 0;
    return to_add.empty() ? 1 : ConnNetInfo_AppendUserHeader(info, to_add.c_str());
}

int ConnNetInfo_OverrideUserHeader(SConnNetInfo* info, const char* header)
{
    return s_ModifyUserHeader(info, header, eHdrOverride);
}

int ConnNetInfo_ExtendUserHeader(SConnNetInfo* info, const char* header)
{
    return s_ModifyUserHeader(info, header, eHdrExtend);
}

int ConnNetInfo_DeleteUserHeader(SConnNetInfo* info, const char* header)
{
    return s_ModifyUserHeader(info, header, eHdrDelete);
}

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

static const size_t kMaxArgs = 2048;

/// Calls f with every non-empty "&"-separated item of list.
template <class F>
static void s_ForEachItem(const std::string& list, F f)
{
    // Empty items are passed over, so "a=1&&b" calls f for "a=1" and for "b". An empty list makes
    // no call.
    size_t p = 0;
    for (;;) {
        size_t e = list.find('&', p);
        std::string item = list.substr(p, e == std::string::npos ? e : e - p);
        if (!item.empty())
            f(item);
        if (e == std::string::npos)
            break;
        p = e + 1;
    }
}

// An absent or empty value gives the bare name, without an equals sign. Nothing is encoded here,
// so the caller passes text that is ready for the URL.
static std::string s_Arg(const char* arg, const char* val)
{
    std::string a(arg);
    if (val && *val)
        a += std::string("=") + val;
    return a;
}

int ConnNetInfo_AppendArg(SConnNetInfo* info, const char* arg, const char* val)
{
    if (!s_Valid(info))
        return 0;
    if (!arg || !*arg)
        return 1;
    std::string args = info->args;
    args += (args.empty() ? "" : "&") + s_Arg(arg, val);
    // The limit includes the NUL, so 2047 characters are the most that fit. The copy below relies
    // on info->args having at least kMaxArgs bytes. On refusal the arguments stay as they were.
    if (args.size() >= kMaxArgs)
        return 0;
    std::strcpy(info->args, args.c_str());
    return 1;
}

int ConnNetInfo_PrependArg(SConnNetInfo* info, const char* arg, const char* val)
{
    if (!s_Valid(info))
        return 0;
    if (!arg || !*arg)
        return 1;
    // The separator is added only when there is something to separate from. The text is complete
    // before the copy, so info->args can be read and then overwritten.
    std::string args = s_Arg(arg, val) + (info->args[0] ? "&" : "") + info->args;
    if (args.size() > kMaxArgs - 1)
        return 0;
    std::strcpy(info->args, args.c_str());
    return 1;
}

// Removes every argument with the given name and returns 1 only if there was one.
int ConnNetInfo_DeleteArg(SConnNetInfo* info, const char* arg)
{
    if (!s_Valid(info) || !arg)
        return 0;
    // Only the name counts, so "a=5" also removes "a=1". A text that starts with "=" or "&" has no
    // name and is refused.
    size_t n = std::strcspn(arg, "=&");
    if (!n)
        return 0;
    std::string name(arg, n);
    std::string args = info->args;
    // The fragment is set aside, so it is not taken for part of the last argument and is put back
    // unchanged.
    size_t h = args.find('#');
    std::string frag = h == std::string::npos ? "" : args.substr(h);
    std::string query = args.substr(0, h);
    std::string kept;
    bool removed = false;
    s_ForEachItem(query, [&](const std::string& item) {
        // The whole name is compared, without regard to case. Deleting "a" from "a=1&b=2&A=3#f"
        // leaves "b=2#f".
        std::string iname = item.substr(0, item.find('='));
        if (strcasecmp(iname.c_str(), name.c_str()) == 0)
            removed = true;
        else
            kept += (kept.empty() ? "" : "&") + item;
    });
    // The result is shorter than what it replaces, so it needs no size check.
    if (removed)
        std::strcpy(info->args, (kept + frag).c_str());
    return removed;
}

int ConnNetInfo_DeleteAllArgs(SConnNetInfo* info, const char* args)
{
    if (!s_Valid(info))
        return 0;
    if (!args || !*args)
        return 1;
    int result = 0;
    // The list is copied into a string for the walk, so args may point at info->args although each
    // deletion rewrites that.
    s_ForEachItem(args, [&](const std::string& item) {
        result = ConnNetInfo_DeleteArg(info, item.c_str());
    });
    return result;
}

int ConnNetInfo_PreOverrideArg(SConnNetInfo* info, const char* arg, const char* val)
{
    if (!s_Valid(info))
        return 0;
    if (!arg || !*arg)
        return 1;
    // arg may hold several items: for "a=1&b=2" both names are removed and the text is then put in
    // as one piece. If it does not fit, the result is 0 and the removed arguments do not come
    // back.
    ConnNetInfo_DeleteAllArgs(info, arg);
    return ConnNetInfo_PrependArg(info, arg, val);
}

int ConnNetInfo_PostOverrideArg(SConnNetInfo* info, const char* arg, const char* val)
{
    if (!s_Valid(info))
        return 0;
    if (!arg || !*arg)
        return 1;
    // Same removal as in ConnNetInfo_PreOverrideArg, but the new text goes to the end.
    ConnNetInfo_DeleteAllArgs(info, arg);
    return ConnNetInfo_AppendArg(info, arg, val);
}

// Each argument is put in front of the others, so the order comes out as service, address,
// platform and then the rest. Also fills client_host if it is empty. Apart from an invalid record,
// the result is 0 only if the service does not fit.
int ConnNetInfo_SetupStandardArgs(SConnNetInfo* info, const char* service)
{
    if (!s_Valid(info))
        return 0;
    const char* app = CORE_GetAppName();
    if (app && *app) {
        char ua[128];
        // The precision keeps the line within the buffer. Extending rather than overriding adds
        // the application to an existing User-Agent line and does not repeat it on a second call.
        std::snprintf(ua, sizeof(ua), "User-Agent: %.80s", app);
        ConnNetInfo_ExtendUserHeader(info, ua);
    }
    const char* platform = CORE_GetPlatform();
    if (platform && *platform)
        ConnNetInfo_PreOverrideArg(info, "platform", platform);
    else
        ConnNetInfo_DeleteArg(info, "platform");
    // Remembered before client_host is filled in below, because the address lookup further down
    // differs between a host set by the caller and the local one.
    bool caller_set = info->client_host[0] != '\0';
    if (!caller_set
        && !SOCK_gethostbyaddr(0, info->client_host, sizeof(info->client_host)))
        SOCK_gethostname(info->client_host, sizeof(info->client_host));
    char name[80];
    strncpy0(name, info->client_host, sizeof(name) - 1);
    std::string address;
    bool short_name = UTIL_VornLocalHostName(name) != nullptr;
    if (!short_name) {
        // A name counts as complete with two dots, each followed by something: "a.b.c" passes,
        // while "a.b" and "a.b." do not. Complete names and plain IP addresses are used as they
        // are.
        const char* d1 = std::strchr(name, '.');
        const char* d2 = d1 ? std::strchr(d1 + 1, '.') : nullptr;
        bool fqdn = d1 && d1[1] && d2 && d2[1];
        if (!std::strchr(name, ' ') && (SOCK_isip(name) || fqdn))
            address = name;
    }
    if (address.empty()) {
        unsigned int ip = caller_set ? SOCK_gethostbyname(info->client_host)
                                     : SOCK_GetLocalHostAddress(eDefault);
        char dotted[16];
        // A short or incomplete name is followed by the dotted address in parentheses, so that the
        // host can still be told. If no address is found, the name stands alone.
        if (ip && SOCK_ntoa(ip, dotted, sizeof(dotted)) == 0 && *name)
            address = std::string(name) + "(" + dotted + ")";
        else
            address = name;
        // A blank would make URL_ConnectEx refuse the arguments.
        for (char& c : address) {
            if (c == ' ')
                c = '+';
        }
    }
    if (address.empty())
        ConnNetInfo_DeleteArg(info, "address");
    else
        ConnNetInfo_PreOverrideArg(info, "address", address.c_str());
    if (!service || !*service)
        return 1;
    // The service matters most, so room is made for it step by step: first platform is given up,
    // then address. What PreOverrideArg removed before a failed attempt was only an older service
    // argument.
    if (ConnNetInfo_PreOverrideArg(info, "service", service))
        return 1;
    ConnNetInfo_DeleteArg(info, "platform");
    if (ConnNetInfo_PreOverrideArg(info, "service", service))
        return 1;
    ConnNetInfo_DeleteArg(info, "address");
    return ConnNetInfo_PreOverrideArg(info, "service", service);
}

// ---------------------------------------------------------------------------
// URL encoding
// ---------------------------------------------------------------------------

static bool s_Unreserved(unsigned char c)
{
    return isalnum(c) || std::strchr("!$'()*,-._", c) != nullptr;
}

// Encodes as much as fits and reports how far it got in both buffers. The output gets no
// terminating NUL. Characters in allow_symbols pass unchanged, in addition to the usual ones.
void URL_EncodeEx(const void* src_buf, size_t src_size, size_t* src_read,
                  void* dst_buf, size_t dst_size, size_t* dst_written,
                  const char* allow_symbols)
{
    static const char kHex[] = "0123456789ABCDEF";
    *src_read = *dst_written = 0;
    if (!src_buf || !dst_buf || !src_size || !dst_size)
        return;
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    char* dst = static_cast<char*>(dst_buf);
    size_t i = 0, j = 0;
    for (; i < src_size; ++i) {
        unsigned char c = src[i];
        if ((allow_symbols && c && std::strchr(allow_symbols, c)) || s_Unreserved(c)) {
            if (j + 1 > dst_size)
                break;
            dst[j++] = static_cast<char>(c);
        } else if (c == ' ') {
            if (j + 1 > dst_size)
                break;
            dst[j++] = '+';
        } else {
            // An escape is written whole or not at all: "/" becomes "%2F" and needs three free
            // bytes. On stopping, src_read points at the byte not yet encoded, so the caller can
            // go on from there with a new buffer.
            if (j + 3 > dst_size)
                break;
            dst[j++] = '%';
            dst[j++] = kHex[c >> 4];
            dst[j++] = kHex[c & 15];
        }
    }
    *src_read = i;
    *dst_written = j;
}

void URL_Encode(const void* src_buf, size_t src_size, size_t* src_read,
                void* dst_buf, size_t dst_size, size_t* dst_written)
{
    URL_EncodeEx(src_buf, src_size, src_read, dst_buf, dst_size, dst_written, nullptr);
}

// Returns -1 for a character that is not a hexadecimal digit, which URL_DecodeEx uses to recognise
// a bad escape.
static int s_HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes until the input ends, the output is full or a character is not acceptable, and reports
// how far it got. The result is 0 when nothing could be decoded from a non-empty input. Output
// never gets ahead of input, so both may be the same buffer.
int URL_DecodeEx(const void* src_buf, size_t src_size, size_t* src_read,
                 void* dst_buf, size_t dst_size, size_t* dst_written,
                 const char* allow_symbols)
{
    *src_read = *dst_written = 0;
    if (!src_size || !dst_size)
        return 1;
    if (!src_buf || !dst_buf)
        return 0;
    const unsigned char* src = static_cast<const unsigned char*>(src_buf);
    unsigned char* dst = static_cast<unsigned char*>(dst_buf);
    size_t i = 0, j = 0;
    // An allow_symbols that is given but empty lifts the restrictions: unexpected characters pass
    // through, and a bad escape yields a plain percent sign.
    bool all = allow_symbols && !*allow_symbols;
    while (i < src_size && j < dst_size) {
        unsigned char c = src[i];
        if (c == '%') {
            if (i + 2 >= src_size) {      // not two characters after it
                // The escape may be cut off by the end of this piece of input. Stopping before it
                // lets the caller join it with the next piece. If it is the very first character
                // there is no progress to report, so it is an error or, in the lenient mode, a
                // plain percent sign.
                if (i) {
                    *src_read = i;
                    *dst_written = j;
                    return 1;
                }
                if (!all)
                    return 0;
                dst[j++] = '%';
                ++i;
                continue;
            }
            // The second digit is looked at only if the first is valid. "%2F" gives 2 and 15,
            // which combine to 47, the slash.
            int h = s_HexValue(src[i + 1]), l = h < 0 ? -1 : s_HexValue(src[i + 2]);
            if (h >= 0 && l >= 0) {
                dst[j++] = static_cast<unsigned char>((h << 4) | l);
                i += 3;
                continue;
            }
            if (all) {
                dst[j++] = '%';
                ++i;
                continue;
            }
            *src_read = i;
            *dst_written = j;
            // Stops in front of the bad escape. What was decoded before it still counts as
            // success, and a repeated call that starts at the bad escape then returns 0.
            return j > 0;
        }
        // Comes before the lenient case, so a plus sign turns into a blank in that mode too.
        if (c == '+') {
            dst[j++] = ' ';
        } else if (s_Unreserved(c) || all
                   || (allow_symbols && c && std::strchr(allow_symbols, c))) {
            dst[j++] = c;
        } else {
            *src_read = i;
            *dst_written = j;
            return j > 0;
        }
        ++i;
    }
    *src_read = i;
    *dst_written = j;
    return 1;
}

int URL_Decode(const void* src_buf, size_t src_size, size_t* src_read,
               void* dst_buf, size_t dst_size, size_t* dst_written)
{
    return URL_DecodeEx(src_buf, src_size, src_read, dst_buf, dst_size, dst_written,
                        nullptr);
}

// ---------------------------------------------------------------------------
// MIME
// ---------------------------------------------------------------------------

static const char* const kMimeType[] = { "x-vorn-data", "text", "application", "unknown" };
// Both tables are indexed by the enum values, and their last entries serve as the fallback for
// unknown ones. A new entry has to go before the last one, and the numbers 10 and 3 used below
// have to follow.
static const char* const kMimeSubType[] = {
    "x-dispatch", "x-asn-text", "x-asn-binary", "x-fasta", "x-www-form", "html", "plain",
    "xml", "xml+soap", "octet-stream", "x-unknown"
};

char* MIME_ComposeContentTypeEx(EMimeType type, EMimeSubtype subtype,
                                EMimeEncoding encoding, char* buf, size_t bufsize)
{
    // -1 is the undefined value that MIME_ParseContentTypeEx stores on failure, so a failed parse
    // cannot be turned back into a header line.
    if (type == -1 || subtype == -1 || !buf || !bufsize)
        return nullptr;
    // Other values outside the tables fall back to the last entry. Type 2, subtype 4 and encoding
    // 1 give "Content-Type: application/x-www-form-urlencoded" and a CR LF.
    const char* t = kMimeType[type < 0 || type > 3 ? 3 : type];
    const char* s = kMimeSubType[subtype < 0 || subtype > 10 ? 10 : subtype];
    const char* e = encoding == 1 ? "-urlencoded" : encoding >= 2 ? "-encoded" : "";
    std::string line = std::string("Content-Type: ") + t + "/" + s + e + "\r\n";
    // A line that does not fit is cut, which also loses its line end, and still counts as success.
    strncpy0(buf, line.c_str(), bufsize - 1);
    return buf;
}

int MIME_ParseContentTypeEx(const char* str, EMimeType* type, EMimeSubtype* subtype,
                            EMimeEncoding* encoding)
{
    // The outputs are optional and get their undefined values first, so they are set even when the
    // parse fails.
    if (type) *type = -1;
    if (subtype) *subtype = -1;
    if (encoding) *encoding = 0;
    if (!str)
        return 0;
    std::string s(str);
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t p = s.find_first_not_of(" \t\r\n");
    // The header tag is optional: both a whole header line and a bare "text/html" are accepted.
    // The text was put in lower case above, so the tag matches however it was written.
    if (p != std::string::npos && s.compare(p, 13, "content-type:") == 0)
        p = s.find_first_not_of(" \t\r\n", p + 13);
    if (p == std::string::npos)
        return 0;
    size_t e = s.find_first_of(" \t\r\n", p);
    std::string word = s.substr(p, e == std::string::npos ? e : e - p);
    size_t slash = word.find('/');
    if (slash == std::string::npos)
        return 0;
    std::string t = word.substr(0, slash), sub = word.substr(slash + 1);
    // Starts as unknown; a type that is not in the table is no error, only a missing slash is.
    int ti = 3;
    for (int i = 0; i < 3; ++i) {
        if (t == kMimeType[i])
            ti = i;
    }
    int enc = 0;
    // The suffix is cut off before the lookup, because the table holds the bare names:
    // "x-www-form-urlencoded" leaves "x-www-form", which is entry 4. The length is tested first to
    // keep the start position from wrapping around.
    if (sub.size() > 10 && sub.compare(sub.size() - 11, 11, "-urlencoded") == 0) {
        enc = 1;
        sub.resize(sub.size() - 11);
    } else if (sub.size() > 7 && sub.compare(sub.size() - 8, 8, "-encoded") == 0) {
        sub.resize(sub.size() - 8);
    }
    int si = 10;
    for (int i = 0; i < 10; ++i) {
        if (sub == kMimeSubType[i])
            si = i;
    }
    if (type) *type = ti;
    if (subtype) *subtype = si;
    if (encoding) *encoding = enc;
    return 1;
}

// ---------------------------------------------------------------------------
// Firewall ports
// ---------------------------------------------------------------------------

static uint64_t s_FWPorts[8192 / 64];

// Clears the set for the whole process. Neither this nor the functions below take a lock, so
// changes need to be kept apart from other use by the callers.
void SERV_InitFirewallPorts(void)
{
    std::memset(s_FWPorts, 0, sizeof(s_FWPorts));
}

int SERV_AddFirewallPort(unsigned short port)
{
    // The set covers ports 1 to 8192; others are refused with 0.
    if (!port || port > 8192)
        return 0;
    // Port p has bit p - 1, spread over words of 64 bits: port 65 is bit 0 of word 1, and port
    // 8192 is bit 63 of word 127.
    --port;
    s_FWPorts[port / 64] |= 1ULL << (port % 64);
    return 1;
}

int SERV_IsFirewallPort(unsigned short port)
{
    // Ports outside the set's range are answered with 0 before they could index past the table.
    if (!port || port > 8192)
        return 0;
    --port;
    return (s_FWPorts[port / 64] >> (port % 64)) & 1;
}

// Writes the recorded ports in rising order, separated by blanks. The buffer ends up empty when
// the mode is off or no port is recorded.
void SERV_PrintFirewallPorts(char* buf, size_t bufsize, EFirewallMode mode)
{
    if (!buf || !bufsize)
        return;
    *buf = '\0';
    if (mode == eFirewall_Off)
        return;
    // This mode does not list ports; a single "0" stands for it.
    if (mode == eFirewall_Only) {
        strncpy0(buf, "0", bufsize - 1);
        return;
    }
    size_t len = 0;
    for (unsigned p = 1; p <= 8192; ++p) {
        if (!SERV_IsFirewallPort(static_cast<unsigned short>(p)))
            continue;
        char num[8];
        int n = std::sprintf(num, "%s%u", len ? " " : "", p);
        // Strictly less, which leaves room for the NUL copied along with the number. A port that
        // does not fit is left out whole, so the list does not end in half a number.
        if (len + static_cast<size_t>(n) < bufsize) {
            std::memcpy(buf + len, num, static_cast<size_t>(n) + 1);
            len += static_cast<size_t>(n);
        }
    }
}

// ---------------------------------------------------------------------------
// Bare HTTP requests
// ---------------------------------------------------------------------------

static void s_CloseGiven(SOCK* sock)
{
    // Used where URL_ConnectEx refuses a request: the caller's socket is taken over even then, and
    // the caller finds null in its place.
    if (*sock) {
        SOCK_Abort(*sock);
        SOCK_Close(*sock);
        *sock = nullptr;
    }
}

// Sends a request header over a new connection, or over the socket in *sock if there is one. A
// given socket is consumed in any case. On success *sock holds the new socket, and on failure it
// is null.
EIO_Status URL_ConnectEx(const char* host, unsigned short port, const char* path,
                         const char* args, TReqMethod req_method, size_t content_length,
                         const STimeout* o_timeout, const STimeout* rw_timeout,
                         const char* user_hdr, VORN_CRED cred, TSOCK_Flags flags,
                         SOCK* sock)
{
    // For CONNECT the arguments are not part of the request line but data sent after the header,
    // so they are exempt from the check below.
    bool connect = (req_method & ~fHttpMethod_V11) == eHttpMethod_Connect;
    // Host, path and arguments go into the request and its header as they
    // are: a line end or blank there would add lines of its own.
    if (!sock || !host || !*host || !path || !*path
        || (user_hdr && *user_hdr && user_hdr[std::strlen(user_hdr) - 1] != '\n')
        || CORE_HasControlChars(host, true) || CORE_HasControlChars(path, true)
        || (!connect && args && CORE_HasControlChars(args, true))) {
        CORE_LOGF(kUtilCode, 2, eSev_Critical, "URL_ConnectEx",
                  "[URL_Connect]  Bad argument(s)");
        if (sock)
            s_CloseGiven(sock);
        return eIO_InvalidArg;
    }
    bool secure = (flags & fSOCK_Secure) != 0;
    const char* s = secure ? "s" : "";
    char portbuf[16] = "";
    // Filled before the default port is chosen, so log messages show a port only if the caller
    // gave one.
    if (port)
        std::sprintf(portbuf, ":%hu", port);
    const char* pslash = *path == '/' ? "" : "/";
    uintptr_t cv = reinterpret_cast<uintptr_t>(cred);
    // An older form of the call passed the number encode_args in this position. A value this small
    // is taken for such a number rather than for a pointer.
    if (cv && cv < 4096) {
        CORE_LOGF(0, 0, eSev_Critical, "URL_ConnectEx",
                  "[URL_ConnectEx; http%s://%s%s%s%s]  Obsolete feature 'encode_args' is no"
                  " longer supported", s, host, portbuf, pslash, path);
        s_CloseGiven(sock);
        return eIO_InvalidArg;
    }
    std::string hdr = user_hdr ? user_hdr : "";
    // Stripping blanks and line ends on both sides keeps an empty line from ending the header too
    // soon. The final line ends are added again when the request is put together.
    size_t b = hdr.find_first_not_of(" \t\r\n");
    size_t e = hdr.find_last_not_of(" \t\r\n");
    hdr = b == std::string::npos ? "" : hdr.substr(b, e - b + 1);

    TReqMethod method = req_method;
    TReqMethod base = method & ~fHttpMethod_V11;
    // Any becomes POST if there is a body and GET if not, with the version flag kept.
    if (base == eHttpMethod_Any) {
        method = (content_length ? eHttpMethod_Post : eHttpMethod_Get)
            | (method & fHttpMethod_V11);
        base = method & ~fHttpMethod_V11;
    }
    const char* mstr = ConnNetInfo_MethodStr(method);
    // These two methods carry no body here, so the length is dropped with a warning and the
    // request goes on.
    if ((base == eHttpMethod_Get || base == eHttpMethod_Head) && content_length) {
        CORE_LOGF(kUtilCode, 3, eSev_Warning, "URL_ConnectEx",
                  "[URL_Connect; http%s://%s%s%s%s]  Content-Length (%lu) is ignored with"
                  " request method %s", s, host, portbuf, pslash, path,
                  static_cast<unsigned long>(content_length), mstr);
        content_length = 0;
    }
    if (!mstr) {
        char mb[32];
        std::snprintf(mb, sizeof(mb), "(#%u)", method);
        CORE_LOGF(kUtilCode, 4, eSev_Error, "URL_ConnectEx",
                  "[URL_Connect; http%s://%s%s%s%s]  Unsupported request method %s", s, host,
                  portbuf, pslash, path, mb);
        s_CloseGiven(sock);
        return eIO_NotSupported;
    }
    std::string a = args ? args : "";
    // The default port and the removal of the fragment apply to ordinary requests. CONNECT keeps
    // its port as given and its arguments untouched as data.
    if (base != eHttpMethod_Connect) {
        if (!port)
            port = secure ? 443 : 80;
        size_t h = a.find('#');
        if (h != std::string::npos)
            a.resize(h);
    }
    std::string q = a.empty() || base == eHttpMethod_Connect ? "" : "?";
    // The name is cut at the slash, so "GET/1.1" gives "GET". Numbers above 7 are those with the
    // version flag and the newer methods, and both use HTTP/1.1. Path "/p" with arguments "a=1"
    // gives "GET /p?a=1 HTTP/1.0".
    std::string req = std::string(mstr, std::strcspn(mstr, "/")) + " " + path
        + (base == eHttpMethod_Connect ? "" : q + a)
        + (method > 7 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
    if (content_length && base != eHttpMethod_Connect)
        req += "Content-Length: " + std::to_string(content_length) + "\r\n";
    // The blank line that ends the header is always written; without a user header it consists of
    // the second line end alone.
    req += hdr.empty() ? "\r\n" : hdr + "\r\n\r\n";
    // Data for CONNECT follows the header directly. The length is limited by the text actually
    // there, so a content_length that is too large does not read past it.
    if (base == eHttpMethod_Connect && content_length)
        req.append(a.data(), content_length < a.size() ? content_length : a.size());

    // Holds pointers into req, so req must stay unchanged and alive until the socket has been
    // created. The host name is passed on only for a secure connection.
    SSOCK_Init init = { req.data(), req.size(), cred, secure ? host : nullptr };
    EIO_Status status;
    SOCK s_new = nullptr;
    bool given = *sock != nullptr;
    if (given) {
        SOCK old = *sock;
        // A given socket supplies the connection itself, so host, port and the opening time-out
        // play no part in this branch.
        status = SOCK_CreateOnTopInternal(old, 0, &s_new, &init, flags);
        SOCK_Close(old);     // the descriptor moved on; the record goes
        *sock = nullptr;
    } else {
        status = SOCK_CreateInternal(host, port, o_timeout, &s_new, &init, flags);
    }
    if (status != eIO_Ok) {
        char tmo[40] = "";
        // Microseconds beyond a full second are carried over: 1 second and 2500000 microseconds
        // are shown as 3.500000.
        if (status == eIO_Timeout && o_timeout)
            std::snprintf(tmo, sizeof(tmo), "[%u.%06u]",
                          o_timeout->sec + o_timeout->usec / 1000000,
                          o_timeout->usec % 1000000);
        CORE_LOGF(kUtilCode, 7, eSev_Error, "URL_ConnectEx",
                  "[URL_Connect; http%s://%s%s%s%s%s%.*s]  Failed to %s: %s%s", s, host,
                  portbuf, pslash, path, q.c_str(), static_cast<int>(a.size()), a.c_str(),
                  given ? "use connection" : "connect", IO_StatusStr(status), tmo);
        return status;
    }
    // The opening time-out no longer applies once the socket exists; reading and writing get their
    // own.
    SOCK_SetTimeout(s_new, eIO_ReadWrite, rw_timeout);
    *sock = s_new;
    return eIO_Ok;
}

// Simple form that opens a new connection and returns the socket, or null on failure. The status
// itself is not passed on; it only shows in the log.
SOCK URL_Connect(const char* host, unsigned short port, const char* path,
                 const char* args, TReqMethod req_method, size_t content_length,
                 const STimeout* o_timeout, const STimeout* rw_timeout,
                 const char* user_hdr, int encode_args, TSOCK_Flags flags)
{
    // Refuses the numbers with the HTTP/1.1 flag and also the newer methods from 16 on, which
    // URL_ConnectEx would send as HTTP/1.1.
    if (req_method >= 8) {
        CORE_LOGF(kUtilCode, 9, eSev_Error, "URL_Connect",
                  "[URL_Connect]  Unsupported version of HTTP protocol");
        return nullptr;
    }
    std::string hdr = user_hdr ? user_hdr : "";
    if (req_method != eHttpMethod_Connect && host && *host) {
        bool has_host = false;
        // A Host line from the caller has priority, whatever its letter case, and then none is
        // added.
        for (const SHdrLine& l : s_SplitLines(hdr.c_str())) {
            if (strncasecmp(l.body.c_str(), "Host:", 5) == 0)
                has_host = true;
        }
        if (!has_host) {
            std::string line = std::string("Host: ") + host;
            if (port)
                line += ":" + std::to_string(port);
            // Puts the Host line first. The join also ends the text in CR LF, which URL_ConnectEx
            // demands of a user header.
            hdr = s_JoinHeader(line, hdr);
        }
    }
    std::string a = args ? args : "";
    if (encode_args && !a.empty()) {
        size_t h = a.find('#');
        // Only the part before the fragment is encoded, and as a whole: separators such as "&" and
        // "=" are escaped too. "a b#f" becomes "a+b#f".
        std::string raw = a.substr(0, h);
        // An escape takes three bytes, so three times the length is enough for the encoding to
        // finish in one call.
        std::string enc(raw.size() * 3, '\0');
        size_t r, w;
        URL_Encode(raw.data(), raw.size(), &r, &enc[0], enc.size(), &w);
        enc.resize(w);
        a = enc + (h == std::string::npos ? "" : a.substr(h));
    }
    // Null tells URL_ConnectEx to open a new connection, and null is also what remains here if it
    // fails.
    SOCK sock = nullptr;
    URL_ConnectEx(host, port, path, a.c_str(), req_method, content_length, o_timeout,
                  rw_timeout, hdr.empty() ? nullptr : hdr.c_str(), nullptr, flags, &sock);
    return sock;
}

}  // namespace vorn
