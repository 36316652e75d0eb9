// The connector to a named service: servers come from the service
// iterator, each reached directly, over HTTP or through the dispatcher.

#include <connect/vorn_service_connector.hpp>
#include <connect/vorn_connection.hpp>
#include <connect/vorn_socket_connector.hpp>
#include "vorn_priv.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vorn {

// Opening walks the servers of a service until one yields a working lower connector, whose I/O
// methods are then lifted into the caller's connection. SERVICE_CreateConnectorEx opens the
// iterator up front, and s_VT_Open takes entries from it, passing each to s_Open, which builds
// either a socket or an HTTP connector. HTTP connectors call back into s_ParseHeaderEx and
// s_Adjust, so replies can update the iterator and a failed request can move to another server
// without a new open. Everything meets in one SServiceConnector, whose retry count is shared by
// the open loop and by s_Adjust.
static const int kSvcConnCode = 312;

// Only a SCHEME value of "http", in any letter case, gives plain HTTP; an unset or different value
// gives HTTPS.
unsigned SERV_GetScheme(const char* service)
{
    char scheme[16];
    ConnNetInfo_GetValue(service, "SCHEME", scheme, sizeof(scheme), "");
    return strcasecmp(scheme, "http") == 0 ? eScheme_Http : eScheme_Https;
}

// State of one connector, reached through c->handle and also handed to HTTP connectors as callback
// data, so it has to outlive whatever sits in meta. It is calloc'ed and released with free, so
// members must stay plain data without constructors.
struct SServiceConnector {
    // Private method table of the lower connector; s_VT_Open copies its entries into the caller's
    // meta and s_Reset takes them out again.
    SMetaConnector meta;
    CONNECTOR      conn;
    char*          type;
    char*          descr;
    // The connector's own settings, kept as the baseline. Each attempt edits a clone, and s_Adjust
    // returns to these values when it moves between servers.
    SConnNetInfo*  net_info;
    // The header block added last, remembered so that s_SetUserHeader can take exactly that block
    // out before adding the next one.
    char*          user_header;
    SERV_ITER      iter;
    SSERVICE_Extra extra;
    EIO_Status     status;
    // Tries used since the last open. Failed rounds of s_VT_Open and server changes in s_Adjust
    // both raise it, against the single limit net_info->max_try.
    unsigned short retry;
    unsigned short types;
    // Set while no usable entry has been taken since the iterator was opened or reset; it lets
    // s_GetNextInfo tell an exhausted list from one with nothing to offer.
    unsigned       iter_reset : 1;
    unsigned       adjusted   : 1;
    unsigned       secure     : 1;
    unsigned int   ticket;
    // Dispatcher's answer: 0 means none or a malformed one, 0xFFFFFFFF means "try stateless", and
    // anything else is the address to connect to.
    unsigned int   host;
    unsigned short port;
    // Tail of the allocation. The one byte here holds the terminating zero and the creator
    // allocates strlen(service) more for the characters.
    char           service[1];
};

static SServiceConnector* s_Uuu(CONNECTOR c)
{
    return static_cast<SServiceConnector*>(c->handle);
}

// Needs service, types and net_info already set. The stateless flag is added from net_info because
// that is where both the caller's type bit and a stateless setting end up.
static bool s_OpenIter(SServiceConnector* uuu)
{
    TSERV_Type types = uuu->types;
    if (uuu->net_info->stateless)
        types |= kServStateless;
    uuu->iter = SERV_Open(uuu->service, types, 0xFFFFFFFFu, uuu->net_info);
    if (!uuu->iter) {
        CORE_LOGF(kSvcConnCode, 1, eSev_Error, "SERVICE_CreateConnectorEx",
                  "[%s]  Service not found", uuu->service);
        return false;
    }
    uuu->iter_reset = 1;
    return true;
}

// Gives the next entry and wraps around at most once. If the list ends after something was taken,
// the iterator is reset and read again; if it ends while iter_reset is still set, the result is
// null. Entries come from the caller's hook when there is one.
static const SSERV_Info* s_GetNextInfo(SServiceConnector* uuu, bool http_only)
{
    for (int round = 0; round < 2; ++round) {
        for (;;) {
            const SSERV_Info* info = uuu->extra.get_next_info
                ? uuu->extra.get_next_info(uuu->extra.data, uuu->iter)
                : SERV_GetNextInfo(uuu->iter);
            if (!info)
                break;
            // Used when an HTTP connector is already in place, which cannot switch to a stateful
            // or DNS entry. Skipped entries leave iter_reset alone, so a list holding nothing else
            // ends in null rather than going round forever.
            if (http_only && ((info->mode & fSERV_Stateful) || info->type == fSERV_Dns))
                continue;
            uuu->iter_reset = 0;
            return info;
        }
        if (uuu->iter_reset)
            return nullptr;
        SERV_Reset(uuu->iter);
        uuu->iter_reset = 1;
    }
    return nullptr;
}

// Frees the old string and stores a malloc copy, or null for an empty value. The value arrives as
// a std::string, so it stays intact even when it was built from the field being freed. Null is
// what the readers of type and descr take as "not set".
static void s_Replace(char*& field, const std::string& value)
{
    std::free(field);
    field = value.empty() ? nullptr : strdup(value.c_str());
}

// The record's address into the parameters, its virtual host as "Host: ".
static bool s_SetHostPort(SConnNetInfo* ni, const SSERV_Info* info)
{
    char buf[128];
    // An all-ones IPv4 address marks an entry whose real address is the IPv6 one in addr. The
    // brackets keep its colons apart from the one before the port in a "host:port" string or a
    // URL.
    if (info->host == 0xFFFFFFFFu) {
        VornIPv6ToString(buf, sizeof(buf), &info->addr);
        std::snprintf(ni->host, sizeof(ni->host), "[%s]", buf);
    } else if (!SOCK_ntoa(info->host, ni->host, sizeof(ni->host))) {
        // fine: written
    } else {
        return false;
    }
    ni->port = info->port;
    if (info->vhost) {
        // vhost is the length of the name, so the string is built from pointer and length rather
        // than read up to a zero byte.
        std::string h = "Host: " + std::string(SERV_HostOfInfo(info), info->vhost);
        if (!ConnNetInfo_OverrideUserHeader(ni, h.c_str()))
            return false;
    }
    return true;
}

// Puts the server's own arguments ahead of the user's. The deletion has to come first: done after
// the prepend, it would hit the arguments just added.
static void s_PrependArgs(SConnNetInfo* ni, const char* args)
{
    if (!args || !*args)
        return;
    ConnNetInfo_DeleteAllArgs(ni, args);
    ConnNetInfo_PrependArg(ni, args, nullptr);
}

// Looks at the start of each header line, ignoring case, so the words inside another header's
// value do not count. A null header block simply gives false.
static bool s_HasContentType(const SConnNetInfo* ni)
{
    const char* h = ni->http_user_header;
    for (; h && *h; h = std::strchr(h, '\n') ? std::strchr(h, '\n') + 1 : "") {
        if (strncasecmp(h, "content-type: ", 14) == 0)
            return true;
    }
    return false;
}

// Replaces the header block this connector added last.
static bool s_SetUserHeader(SServiceConnector* uuu, SConnNetInfo* ni,
                            const std::string& block)
{
    if (uuu->user_header) {
        ConnNetInfo_DeleteUserHeader(ni, uuu->user_header);
        std::free(uuu->user_header);
        uuu->user_header = nullptr;
    }
    if (block.empty())
        return true;
    if (!ConnNetInfo_OverrideUserHeader(ni, block.c_str()))
        return false;
    uuu->user_header = strdup(block.c_str());
    return uuu->user_header != nullptr;
}

// Returns text to append to a header block, and an empty string when there is no server entry,
// when the user already set a content type, or when none can be composed.
static std::string s_ContentType(const SSERV_Info* info, const SConnNetInfo* ni)
{
    char buf[128];
    if (!info || s_HasContentType(ni)
        || !MIME_ComposeContentTypeEx(info->mime_t, info->mime_s, info->mime_e, buf,
                                      sizeof(buf))) {
        return std::string();
    }
    return buf;
}

// Reads the dispatcher's reply for "Connection-Info:" and leaves the result in host, port, ticket
// and secure, where s_Open picks it up. The iterator sees each header first, whatever the code.
// With the hook in use, its result is what gets returned, even if the line turns out malformed;
// without it, a malformed line returns 0.
static EHTTP_HeaderParse s_ParseHeaderEx(const char* header, void* data, int code, bool hook)
{
    SServiceConnector* uuu = static_cast<SServiceConnector*>(data);
    SERV_Update(uuu->iter, header, code);
    int result = 1;
    if (hook && uuu->extra.parse_header) {
        result = uuu->extra.parse_header(header, uuu->extra.data, code);
        if (code || !result || !header)
            return static_cast<EHTTP_HeaderParse>(result);
    } else if (code || !header) {
        return eHPR_Success;
    }
    bool error = false, seen = false;
    for (const char* line = header; *line;) {
        const char* eol = std::strchr(line, '\n');
        std::string l(line, eol ? static_cast<size_t>(eol - line) : std::strlen(line));
        line = eol ? eol + 1 : line + l.size();
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (strncasecmp(l.c_str(), "Connection-Info:", 16) != 0)
            continue;
        // A second Connection-Info line makes the whole answer an error, and host goes back to 0
        // even if the first line was good.
        if (seen) {
            error = true;
            break;
        }
        seen = true;
        const char* v = l.c_str() + 16;
        while (*v == ' ' || *v == '\t')
            ++v;
        // The 13 characters must be followed by the end or a space, so a longer word starting the
        // same way is not taken for it. The value is a marker, not an address: s_Open sees it and
        // goes round again in stateless mode.
        if (strncasecmp(v, "TRY_STATELESS", 13) == 0 && (!v[13] || v[13] == ' ')) {
            uuu->host = 0xFFFFFFFFu;
            continue;
        }
        unsigned a[4];
        int n = 0;
        if (std::sscanf(v, "%u.%u.%u.%u%n", &a[0], &a[1], &a[2], &a[3], &n) < 4
            || a[0] > 255 || a[1] > 255 || a[2] > 255 || a[3] > 255) {
            error = true;
            break;
        }
        char back[32];
        // The address is printed back and compared with the input, because sscanf also accepts
        // other spellings. A part written "010" scans as 10 and prints one character shorter than
        // the n characters read, so it is rejected.
        std::snprintf(back, sizeof(back), "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        if (std::strlen(back) != static_cast<size_t>(n)
            || std::strncmp(back, v, static_cast<size_t>(n)) != 0) {
            error = true;
            break;
        }
        unsigned short port = 0;
        unsigned ticket = 0;
        int m = 0;
        const char* rest = v + n;
        // The port is decimal and the ticket hexadecimal, and both must be present. A "$" directly
        // after the ticket asks for a secure connection, and only a space or the end may follow.
        if (std::sscanf(rest, "%hu%x%n", &port, &ticket, &m) < 2) {
            error = true;
            break;
        }
        rest += m;
        bool secure = false;
        if (*rest == '$') {
            secure = true;
            ++rest;
        }
        unsigned int host = SOCK_gethostbyname(back);
        if ((*rest && *rest != ' ') || !host || !port) {
            error = true;
            break;
        }
        uuu->host = host;
        uuu->port = port;
        // The ticket is later sent as raw bytes, hence network order: "1A2B" goes out as 00 00 1A
        // 2B on any machine.
        uuu->ticket = SOCK_HostToNetLong(ticket);
        uuu->secure = secure;
    }
    // Clearing host is what signals the failure to s_Open, which needs both host and port to be
    // nonzero before it connects.
    if (error) {
        uuu->host = 0;
        return static_cast<EHTTP_HeaderParse>(hook && uuu->extra.parse_header ? result : 0);
    }
    return static_cast<EHTTP_HeaderParse>(result ? result : 1);
}

// For the data connector, where the caller's parse_header hook should see the replies.
static EHTTP_HeaderParse s_ParseHeaderUCB(const char* header, void* data, int code)
{
    return s_ParseHeaderEx(header, data, code, true);
}

// For the auxiliary request to the dispatcher, whose reply is internal and is kept from the
// caller's hook.
static EHTTP_HeaderParse s_ParseHeaderNoUCB(const char* header, void* data, int code)
{
    return s_ParseHeaderEx(header, data, code, false);
}

// Callback of the HTTP connector. It picks the next server and rewrites the live parameters in
// place for it; returning 0 means there is nothing more to try. Only the stateless connector built
// in s_Open is given this callback.
static int s_Adjust(SConnNetInfo* ni, void* data, unsigned int n)
{
    SServiceConnector* uuu = static_cast<SServiceConnector*>(data);
    // These two values of n do not ask for another server, so the iterator and retry stay as they
    // are. Without a caller's hook the answer is 1, to carry on.
    if (n == 0 || n == static_cast<unsigned int>(-1)) {
        return uuu->extra.adjust ? uuu->extra.adjust(ni, uuu->extra.data, n) : 1;
    }
    uuu->adjusted = 1;
    // With max_try 3 and a first open that succeeded, retry starts at 0, so changes are allowed at
    // 0, 1 and 2 and refused at 3.
    if (uuu->retry >= uuu->net_info->max_try)
        return 0;
    ++uuu->retry;
    const SSERV_Info* info = s_GetNextInfo(uuu, true);
    if (!info)
        return 0;
    char* head = SERV_Print(uuu->iter, nullptr, 0);
    std::string iter_header = head ? head : "";
    std::free(head);
    std::string line;
    switch (info->type) {
    case fSERV_HttpGet:
    case fSERV_HttpPost:
    case fSERV_Http:
        ni->req_method = info->type == fSERV_HttpGet ? eHttpMethod_Get
            : info->type == fSERV_HttpPost ? eHttpMethod_Post : eHttpMethod_Any;
        strncpy0(ni->path, SERV_HTTP_PATH(info), sizeof(ni->path) - 1);
        // Arguments start again from the baseline each time; otherwise those of the server just
        // given up would be carried to the next one.
        strncpy0(ni->args, uuu->net_info->args, sizeof(ni->args) - 1);
        s_PrependArgs(ni, SERV_HTTP_ARGS(info));
        line = "Client-Mode: STATELESS_ONLY\r\n";
        break;
    case fSERV_Standalone:
    case fSERV_Firewall:
        ni->req_method = eHttpMethod_Any;
        strncpy0(ni->path, uuu->net_info->path, sizeof(ni->path) - 1);
        strncpy0(ni->args, uuu->net_info->args, sizeof(ni->args) - 1);
        line = "Client-Mode: STATELESS_ONLY\r\n";
        break;
    case fSERV_Vornd:
        ni->req_method = eHttpMethod_Post;
        strncpy0(ni->path, "/Service/vornd.cgi", sizeof(ni->path) - 1);
        strncpy0(ni->args, uuu->net_info->args, sizeof(ni->args) - 1);
        s_PrependArgs(ni, SERV_VORND_ARGS(info));
        line = "Connection-Mode: STATELESS\r\n";
        break;
    default:
        return 0;
    }
    // Removes the virtual host of the previous server. It has to precede s_SetHostPort, which may
    // add one for the new server.
    ConnNetInfo_DeleteUserHeader(ni, "Host: ");
    std::string block = line + iter_header + s_ContentType(info, ni);
    if (!s_SetUserHeader(uuu, ni, block))
        return 0;
    if (info->type == fSERV_Vornd || (info->type & fSERV_Http)) {
        if (!s_SetHostPort(ni, info))
            return 0;
    } else {
        // Standalone and firewall entries are reached through the configured host, and an earlier
        // change may have left a server's address here, so it is restored from the baseline.
        strncpy0(ni->host, uuu->net_info->host, sizeof(ni->host) - 1);
        ni->port = uuu->net_info->port;
    }
    // The hook gets the raised retry count, at least 1 here, so it can tell a server change from
    // the call with 0.
    return uuu->extra.adjust ? uuu->extra.adjust(ni, uuu->extra.data, uuu->retry) : 1;
}

// Connects first and then wraps the socket in a connector, which takes over the socket (the 1 in
// the call). On failure the socket is aborted and closed, and uuu->status is set unless it already
// holds an error. The init bytes, when given, are sent at connect time.
static CONNECTOR s_SocketConnector(SServiceConnector* uuu, const SConnNetInfo* ni,
                                   const char* descr, const void* init, size_t size,
                                   TSOCK_Flags flags)
{
    flags |= ni->debug_printout == eDebugPrint_Data ? fSOCK_LogOn : fSOCK_LogDefault;
    SOCK sock = nullptr;
    EIO_Status status;
    // With both a ticket and security, the ticket has to precede the TLS exchange. So a plain
    // socket is opened with the ticket as its first data, and the secure socket is then layered on
    // top. Without initial data a single secure open is enough.
    if ((flags & fSOCK_Secure) && size) {
        status = SOCK_CreateEx(ni->host, ni->port, ni->timeout, &sock, init, size,
                               flags & ~static_cast<TSOCK_Flags>(fSOCK_Secure));
        if (status == eIO_Ok) {
            SOCK secure = nullptr;
            SSOCK_Init si{};
            si.cred = ni->credentials;
            si.host = ni->host;
            status = SOCK_CreateOnTopInternal(sock, 0, &secure, &si, flags);
            if (status == eIO_Ok) {
                sock = secure;
            } else {
                // The layering failed, so the plain socket is still held here and has to be
                // released before the error is reported.
                SOCK_Abort(sock);
                SOCK_Close(sock);
                sock = nullptr;
            }
        }
    } else {
        status = SOCK_CreateEx(ni->host, ni->port, ni->timeout, &sock, init, size, flags);
    }
    if (status != eIO_Ok || !sock) {
        if (uuu->status == eIO_Ok)
            uuu->status = status == eIO_Ok ? eIO_Unknown : status;
        return nullptr;
    }
    CONNECTOR c = SOCK_CreateConnectorOnTopEx(sock, 1, descr);
    if (!c) {
        if (uuu->status == eIO_Ok)
            uuu->status = eIO_Unknown;
        SOCK_Abort(sock);
        SOCK_Close(sock);
    }
    return c;
}

// Builds the lower connector for one attempt, editing the caller's clone ni on the way. Null means
// failure, with the reason in uuu->status when one is known. With no info the choice of server is
// left to the dispatcher. A second round happens only after the dispatcher asked for stateless
// mode, and that round returns from the stateless branch.
static CONNECTOR s_Open(SServiceConnector* uuu, const STimeout* timeout,
                        const SSERV_Info* info, SConnNetInfo* ni)
{
    for (int again = 0; again < 2; ++again) {
        ConnNetInfo_DeleteUserHeader(ni, "Host: ");
        enum { eDirect, eStatelessRelay, eRelay, eDispatch } route;
        // In firewall mode only HTTP servers, and vornd when stateless, are contacted directly;
        // other entries are relayed. Outside it, a firewall entry is relayed, a standalone server
        // is relayed only for stateless use, since a raw socket is stateful, and the rest go
        // direct.
        if (ni->firewall) {
            if (!info)
                route = eDispatch;
            else if ((info->type & fSERV_Http) || (info->type == fSERV_Vornd && ni->stateless))
                route = eDirect;
            else
                route = eRelay;
        } else if (info && info->type == fSERV_Firewall) {
            route = eRelay;
        } else if (info && info->type == fSERV_Standalone && ni->stateless) {
            route = eStatelessRelay;
        } else {
            route = info ? eDirect : eDispatch;
        }
        std::string line;
        bool but_last = false;
        if (route == eDirect) {
            if (!s_SetHostPort(ni, info)) {
                uuu->status = eIO_Unknown;
                return nullptr;
            }
            switch (info->type) {
            case fSERV_Vornd:
                if (info->mode & fSERV_Secure)
                    ni->scheme = eScheme_Https;
                strncpy0(ni->path, "/Service/vornd.cgi", sizeof(ni->path) - 1);
                s_PrependArgs(ni, SERV_VORND_ARGS(info));
                ni->req_method = eHttpMethod_Any;
                line = ni->stateless ? "Connection-Mode: STATELESS\r\n"
                                     : "Connection-Mode: STATEFUL\r\n";
                break;
            // Reached only for stateful use outside firewall mode. No HTTP is involved, so the
            // socket connector is returned at once and the header block below is not built.
            case fSERV_Standalone: {
                char hp[300];
                std::snprintf(hp, sizeof(hp), "%s:%hu", ni->host, ni->port);
                s_Replace(uuu->descr, hp);
                return s_SocketConnector(uuu, ni, hp, nullptr, 0,
                                         info->mode & fSERV_Secure ? fSOCK_Secure : 0);
            }
            case fSERV_HttpGet:
            case fSERV_HttpPost:
            case fSERV_Http:
                // Plain HTTP servers hold no session, so the attempt becomes stateless whatever
                // was asked; s_VT_Open reads this back from ni.
                ni->stateless = 1;
                strncpy0(ni->path, SERV_HTTP_PATH(info), sizeof(ni->path) - 1);
                s_PrependArgs(ni, SERV_HTTP_ARGS(info));
                ni->req_method = info->type == fSERV_HttpGet ? eHttpMethod_Get
                    : info->type == fSERV_HttpPost ? eHttpMethod_Post : eHttpMethod_Any;
                line = "Client-Mode: STATELESS_ONLY\r\n";
                break;
            default:
                uuu->status = eIO_Unknown;
                return nullptr;
            }
        } else {
            if (ni->scheme == eScheme_Unspec)
                ni->scheme = eScheme_Https;
            if (route == eStatelessRelay) {
                ni->req_method = eHttpMethod_Any;
                line = "Client-Mode: STATELESS_ONLY\r\n";
                but_last = true;
            } else if (route == eRelay) {
                // A firewall entry wraps the type of the real server. If that is an HTTP GET
                // server, the relayed request is made a stateless GET, just as for a direct entry
                // of that type.
                unsigned type = info->type == fSERV_Firewall
                    ? info->u.firewall.type : static_cast<unsigned>(info->type);
                if (type & fSERV_Http) {
                    ni->stateless = 1;
                    ni->req_method = type == fSERV_HttpGet ? eHttpMethod_Get
                        : type == fSERV_HttpPost ? eHttpMethod_Post : eHttpMethod_Any;
                }
                line = ni->stateless ? "Client-Mode: STATELESS_ONLY\r\n"
                                     : "Client-Mode: STATEFUL_CAPABLE\r\n";
                but_last = true;
            } else {
                ni->req_method = eHttpMethod_Any;
                line = ni->stateless ? "Client-Mode: STATELESS_ONLY\r\n"
                                     : "Client-Mode: STATEFUL_CAPABLE\r\n";
            }
        }
        char* head = SERV_Print(uuu->iter, nullptr, but_last);
        std::string block = (head ? head : "") + line;
        std::free(head);
        if (route != eDispatch)
            block += s_ContentType(info, ni);
        if (!s_SetUserHeader(uuu, ni, block)) {
            uuu->status = eIO_Unknown;
            return nullptr;
        }
        ConnNetInfo_ExtendUserHeader(ni, "User-Agent: VORNServiceConnector/1.2 (KLX Toolkit)");

        if (ni->stateless) {
            // A scheme nobody chose is the service's own setting, secure
            // unless that names plain HTTP.
            if (info && (info->mode & fSERV_Secure))
                ni->scheme = eScheme_Https;
            else if (ni->scheme == eScheme_Unspec)
                ni->scheme = SERV_GetScheme(uuu->service);
            char* url = ConnNetInfo_URL(ni);
            s_Replace(uuu->descr, url ? url : "");
            std::free(url);
            // The caller's hook has the last say on the parameters, with -1 marking the initial
            // setup. A refusal leaves uuu->status at eIO_Ok, which s_VT_Open turns into
            // eIO_Closed.
            if (uuu->extra.adjust
                && !uuu->extra.adjust(ni, uuu->extra.data, static_cast<unsigned int>(-1))) {
                return nullptr;
            }
            // Only selected caller flags pass through, and a caller with an adjust hook gets one
            // more bit, 0x800. Reconnecting is always on, since s_Adjust changes servers between
            // requests.
            THttpConnFlags flags =
                (uuu->extra.flags & (uuu->extra.adjust ? 0x902u : 0x102u)) | fHCF_Reconnect;
            return HTTP_CreateConnectorEx(ni, flags, s_ParseHeaderUCB, uuu, s_Adjust,
                                          nullptr);
        }

        // Stateful through the dispatcher: ask it where to connect.
        uuu->ticket = 0;
        // Cleared before the request so that an answer left from an earlier attempt cannot be
        // mistaken for this one.
        uuu->host = 0;
        uuu->port = 0;
        uuu->secure = 0;
        ni->req_method = eHttpMethod_Get;
        CONNECTOR c = HTTP_CreateConnectorEx(ni, fHCF_FlushSends | fHCF_SingleTry,
                                             s_ParseHeaderNoUCB, uuu, nullptr, nullptr);
        CONN conn = nullptr;
        EIO_Status status = c ? CONN_Create(c, &conn) : eIO_Unknown;
        if (!c || status != eIO_Ok) {
            CORE_LOGF(kSvcConnCode, 2, eSev_Error, "SERVICE_CreateConnectorEx",
                      "[%s]  Unable to create auxiliary HTTP %s%s%s", uuu->service,
                      c ? "connection" : "connector", c ? ": " : "",
                      c ? IO_StatusStr(status) : "");
            uuu->status = c ? status : eIO_Unknown;
            return nullptr;
        }
        CONN_SetTimeout(conn, eIO_Open, timeout);
        CONN_SetTimeout(conn, eIO_ReadWrite, timeout);
        CONN_SetTimeout(conn, eIO_Close, timeout);
        // The auxiliary connection exists only for its reply header: flushing and closing it runs
        // the exchange, and s_ParseHeaderNoUCB fills host, port, ticket and secure. Those fields
        // mean nothing before the close.
        EIO_Status fs = CONN_Flush(conn);
        if (fs != eIO_Ok)
            uuu->status = fs;
        EIO_Status cs = CONN_Close(conn);
        // An already closed connection is normal at this point. Other close errors replace the
        // status only when they rank higher, so a worse flush error is kept.
        if (cs != eIO_Ok && cs != eIO_Closed && cs > uuu->status)
            uuu->status = cs;
        // The dispatcher offers no stateful connection. Going round again with stateless set picks
        // the route anew, because the choice depends on that flag.
        if (uuu->host == 0xFFFFFFFFu) {
            ni->stateless = 1;
            continue;
        }
        if (uuu->host && uuu->port) {
            if (ni->firewall == eFirewall_Fallback && !SERV_IsFirewallPort(uuu->port)) {
                CORE_LOGF(kSvcConnCode, 3, eSev_Warning, "SERVICE_CreateConnectorEx",
                          "[%s]  Firewall port :%hu is not in the fallback set",
                          uuu->service, uuu->port);
            }
            s_SetUserHeader(uuu, ni, std::string());
            SOCK_ntoa(uuu->host, ni->host, sizeof(ni->host));
            ni->port = uuu->port;
            char hp[300];
            std::snprintf(hp, sizeof(hp), "%s:%hu", ni->host, ni->port);
            s_Replace(uuu->descr, hp);
            if (ni->http_proxy_host[0] && ni->http_proxy_port)
                ni->scheme = uuu->net_info->scheme;
            // A ticket of 0 means none was issued, and no initial bytes are then sent. Otherwise
            // the four bytes identify this client to the server being connected to.
            uint32_t ticket = uuu->ticket;
            return s_SocketConnector(uuu, ni, hp, ticket ? &ticket : nullptr,
                                     ticket ? sizeof(ticket) : 0,
                                     uuu->secure ? fSOCK_Secure : 0);
        }
        if (uuu->status == eIO_Ok)
            uuu->status = eIO_Unknown;
        if (ni->scheme == eScheme_Unspec)
            ni->scheme = eScheme_Http;
        ni->args[0] = '\0';
        char* url = ConnNetInfo_URL(ni);
        s_Replace(uuu->descr, url ? url : "");
        std::free(url);
        return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Meta methods
// ---------------------------------------------------------------------------

static const char* s_VT_GetType(CONNECTOR c)
{
    SServiceConnector* uuu = s_Uuu(c);
    return uuu->type ? uuu->type : uuu->service;
}

// Returns a fresh malloc copy for the caller to free, or null when there is no description.
static char* s_VT_Descr(CONNECTOR c)
{
    SServiceConnector* uuu = s_Uuu(c);
    return uuu->descr && *uuu->descr ? strdup(uuu->descr) : nullptr;
}

// Answers for any event while no lower connector is in place; after a successful insert its own
// status method takes this slot, if it has one.
static EIO_Status s_VT_Status(CONNECTOR c, EIO_Event)
{
    return s_Uuu(c)->status;
}

// Drops the lower connector and clears the caller's slots that pointed into it, which would
// otherwise be left dangling. descr and status return to this connector's own versions so they
// still answer; get_type, open and close were not replaced and need no restoring.
static void s_Reset(CONNECTOR c)
{
    SServiceConnector* uuu = s_Uuu(c);
    METACONN* meta = c->meta;
    METACONN_Remove(&uuu->meta, nullptr);
    uuu->conn = nullptr;
    if (meta) {
        CONN_SET_METHOD(meta, descr,  s_VT_Descr,  c);
        CONN_SET_METHOD(meta, wait,   nullptr,     nullptr);
        CONN_SET_METHOD(meta, write,  nullptr,     nullptr);
        CONN_SET_METHOD(meta, flush,  nullptr,     nullptr);
        CONN_SET_METHOD(meta, read,   nullptr,     nullptr);
        CONN_SET_METHOD(meta, status, s_VT_Status, c);
    }
}

// With for_good false only the lower connector goes, and the iterator keeps its place so the next
// round takes the following server. With it true the iterator is closed too, and a later open
// starts a new one.
static EIO_Status s_Close(CONNECTOR c, const STimeout* timeout, bool for_good)
{
    SServiceConnector* uuu = s_Uuu(c);
    EIO_Status status = eIO_Ok;
    if (for_good) {
        // The lower connector closes first, since its callbacks may still use the iterator and the
        // caller's extra data, which are reset next.
        if (uuu->conn && uuu->meta.close)
            status = uuu->meta.close(uuu->meta.c_close, timeout);
        if (uuu->extra.reset)
            uuu->extra.reset(uuu->extra.data);
        SERV_Close(uuu->iter);
        uuu->iter = nullptr;
        s_Replace(uuu->type, "");
        s_Replace(uuu->descr, "");
        std::free(uuu->user_header);
        uuu->user_header = nullptr;
    }
    s_Reset(c);
    return status;
}

static EIO_Status s_VT_Close(CONNECTOR c, const STimeout* timeout)
{
    return s_Close(c, timeout, true);
}

// Tries servers until one opens, a fresh entry and a fresh clone of the settings each time. The
// result is the status of the last attempt, or eIO_Closed if there was no server to try.
static EIO_Status s_VT_Open(CONNECTOR c, const STimeout* timeout)
{
    SServiceConnector* uuu = s_Uuu(c);
    uuu->status = eIO_Closed;
    uuu->adjusted = 0;
    uuu->retry = 0;
    if (!uuu->net_info->max_try)
        return uuu->status;
    while (uuu->iter || s_OpenIter(uuu)) {
        const SSERV_Info* info = s_GetNextInfo(uuu, false);
        // Having no entry is acceptable only in firewall mode with a mapper other than "local", as
        // the dispatcher can then choose the server itself. Otherwise the loop ends.
        if (!info && !(uuu->net_info->firewall && SERV_MapperName(uuu->iter)
                       && strcasecmp(SERV_MapperName(uuu->iter), "local") != 0)) {
            break;
        }
        // The firewall bit says how to connect, not which server is wanted, so it is masked out.
        // If nothing else was asked for, any type passes. A firewall entry is judged by the type
        // it wraps, and a mismatch costs one try.
        unsigned wanted = uuu->types & ~static_cast<unsigned>(fSERV_Firewall) & 0xFF;
        unsigned type = !info ? 0u
            : info->type == fSERV_Firewall ? info->u.firewall.type
            : static_cast<unsigned>(info->type);
        if (info && wanted && !(type & wanted)) {
            const char* tag = SERV_TypeStr(static_cast<ESERV_Type>(type));
            char num[32];
            std::snprintf(num, sizeof(num), *tag ? " (0x%hX)" : "0x%hX",
                          static_cast<unsigned short>(type));
            CORE_LOGF(kSvcConnCode, 4, eSev_Critical, "SERVICE_CreateConnectorEx",
                      "[%s]  Mismatched server type %s%s not within 0x%hX", uuu->service,
                      tag, num, static_cast<unsigned short>(uuu->types));
            uuu->status = eIO_Unknown;
        } else {
            s_Replace(uuu->type, "");
            s_Replace(uuu->descr, "");
            SConnNetInfo* ni = ConnNetInfo_Clone(uuu->net_info);
            if (!ni) {
                uuu->status = eIO_Unknown;
                break;
            }
            uuu->status = eIO_Ok;
            CONNECTOR lower = s_Open(uuu, timeout, info, ni);
            // Taken from the clone after s_Open, which may have switched it to stateless, and
            // before the clone is destroyed.
            bool stateless = ni->stateless;
            ConnNetInfo_Destroy(ni);
            if (!lower) {
                if (uuu->status == eIO_Ok)
                    uuu->status = eIO_Closed;
            } else if (METACONN_Insert(&uuu->meta, lower) != eIO_Ok) {
                // The connector never made it into meta, so s_Reset would not find it and it has
                // to be destroyed here.
                if (lower->destroy)
                    lower->destroy(lower);
                uuu->status = eIO_Unknown;
            } else {
                uuu->conn = lower;
                METACONN* meta = c->meta;
                // A description set by s_Open, such as "host:port" or a URL, is preferred; the
                // lower connector's own is used only when there is none.
                if (!uuu->descr)
                    CONN_SET_METHOD(meta, descr, uuu->meta.descr, uuu->meta.c_descr);
                // Installed before the lower open. The close slot is left alone, so closing still
                // comes through s_VT_Close and can release the iterator as well.
                CONN_SET_METHOD(meta, wait,   uuu->meta.wait,   uuu->meta.c_wait);
                CONN_SET_METHOD(meta, write,  uuu->meta.write,  uuu->meta.c_write);
                CONN_SET_METHOD(meta, flush,  uuu->meta.flush,  uuu->meta.c_flush);
                CONN_SET_METHOD(meta, read,   uuu->meta.read,   uuu->meta.c_read);
                CONN_SET_METHOD(meta, status, uuu->meta.status, uuu->meta.c_status);
                const char* ltype = uuu->meta.get_type ? uuu->meta.get_type(uuu->meta.c_get_type)
                                                       : nullptr;
                s_Replace(uuu->type, std::string(uuu->service) + "/" + (ltype ? ltype : ""));
                EIO_Status status = uuu->meta.open
                    ? uuu->meta.open(uuu->meta.c_open, timeout) : eIO_NotSupported;
                if (status == eIO_Ok) {
                    uuu->status = eIO_Ok;
                    // Success leaves without raising retry, so s_Adjust can use what remains of
                    // the limit.
                    break;
                }
                uuu->status = status;
                // The hint is limited to stateful attempts in firewall mode or through a firewall
                // entry, where a blocked port is a likely cause; a stateless request would not
                // point to one.
                if (!stateless && (uuu->net_info->firewall || (info && info->type == fSERV_Firewall))) {
                    char doc[256];
                    ConnNetInfo_GetValue(nullptr, "FIREWALL_DOC", doc, sizeof(doc), "");
                    CORE_LOGF(kSvcConnCode, 5, eSev_Error, "SERVICE_CreateConnectorEx",
                              "[%s]  %s connection failure (%s) usually indicates possible "
                              "firewall configuration problems; please consult <%s>",
                              uuu->service,
                              uuu->net_info->firewall ? "Firewall" : "Stateful relay",
                              IO_StatusStr(status), doc);
                }
                if (uuu->meta.close)
                    uuu->meta.close(uuu->meta.c_close, timeout);
                s_Close(c, timeout, false);
            }
        }
        // With max_try 3, failures bring retry to 1, 2 and 3, and the loop stops after the third.
        if (++uuu->retry >= uuu->net_info->max_try)
            break;
    }
    // Stays quiet for a single try, whose own error is enough, and when s_Adjust took part,
    // because retry then also counts its server changes.
    if (uuu->status != eIO_Ok && !uuu->adjusted && uuu->retry > 1
        && uuu->retry >= uuu->net_info->max_try) {
        CORE_LOGF(kSvcConnCode, 6, eSev_Error, "SERVICE_CreateConnectorEx",
                  "[%s]  Too many failed attempts (%hu), giving up", uuu->service,
                  uuu->retry);
    }
    return uuu->status;
}

// Installs only the methods that work without a server. Wait, read, write and flush stay null
// until s_VT_Open finds one.
static void s_Setup(CONNECTOR c)
{
    SServiceConnector* uuu = s_Uuu(c);
    SConnectorMethods m = {};
    m.get_type = s_VT_GetType;
    m.descr    = s_VT_Descr;
    m.open     = s_VT_Open;
    m.status   = s_VT_Status;
    m.close    = s_VT_Close;
    CONNECTOR_SetMethods(c, m, uuu->net_info->timeout);
}

// The lower connector is removed before the iterator and settings are released, because it may
// hold uuu as callback data. uuu itself goes after everything it points to.
static void s_Destroy(CONNECTOR c)
{
    SServiceConnector* uuu = s_Uuu(c);
    if (uuu->extra.cleanup)
        uuu->extra.cleanup(uuu->extra.data);
    METACONN_Remove(&uuu->meta, nullptr);
    SERV_Close(uuu->iter);
    std::free(uuu->type);
    std::free(uuu->descr);
    std::free(uuu->user_header);
    ConnNetInfo_Destroy(uuu->net_info);
    std::free(uuu);
    std::free(c);
}

// Returns null for an empty name, failed allocation or a service that cannot be found. The
// caller's net_info is cloned, so it stays the caller's and may be changed or freed afterwards.
CONNECTOR SERVICE_CreateConnectorEx(const char* service, TSERV_Type types,
                                    const SConnNetInfo* net_info,
                                    const SSERVICE_Extra* extra)
{
    if (!service || !*service)
        return nullptr;
    char* name = SERV_ServiceName(service);
    if (!name)
        return nullptr;
    size_t len = std::strlen(service);
    CONNECTOR c = static_cast<CONNECTOR>(std::calloc(1, sizeof(*c)));
    SServiceConnector* uuu =
        static_cast<SServiceConnector*>(std::calloc(1, sizeof(*uuu) + len));
    if (!c || !uuu) {
        std::free(c);
        std::free(uuu);
        std::free(name);
        return nullptr;
    }
    // Only the low 16 bits are kept; the stateless and firewall wishes are also recorded in
    // net_info below, where the rest of the code looks for them.
    uuu->types = static_cast<unsigned short>(types & 0xFFFF);
    uuu->net_info = net_info ? ConnNetInfo_Clone(net_info) : ConnNetInfo_Create(name);
    if (!uuu->net_info || !ConnNetInfo_SetupStandardArgs(uuu->net_info, name)) {
        ConnNetInfo_Destroy(uuu->net_info);
        std::free(uuu);
        std::free(c);
        std::free(name);
        return nullptr;
    }
    std::free(name);
    std::memcpy(uuu->service, service, len + 1);
    if (types & kServStateless)
        uuu->net_info->stateless = 1;
    if ((types & fSERV_Firewall) && !uuu->net_info->firewall)
        uuu->net_info->firewall = eFirewall_Adaptive;
    // At least one try is needed, since s_VT_Open returns at once when the limit is 0.
    if (!uuu->net_info->max_try)
        uuu->net_info->max_try = 1;
    c->handle = uuu;
    c->setup = s_Setup;
    c->destroy = s_Destroy;
    // Done before extra is copied: if it fails, s_Destroy finds no cleanup hook, and the caller's
    // data is left untouched for the caller to release. Once this succeeds, the hook runs when the
    // connector is destroyed.
    if (!s_OpenIter(uuu)) {
        s_Destroy(c);
        return nullptr;
    }
    if (extra)
        uuu->extra = *extra;
    return c;
}

}  // namespace vorn
