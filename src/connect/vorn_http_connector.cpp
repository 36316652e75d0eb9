// The HTTP connector: requests, response headers, bodies, retries,
// redirects and authentication.

#include <connect/vorn_http_connector.hpp>
#include "vorn_priv.hpp"

#include <corelib/request_ctx.hpp>

#include <ctype.h>
#include <errno.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace vorn {

// Performs HTTP exchanges behind a generic connector: written bytes collect in w_buf, and the
// request goes out when a read, wait, flush or close needs it. s_PreRead drives an exchange by
// calling s_ConnectAndSend and then s_ReadHeader; when the answer is not usable it drops the
// socket and lets s_Adjust change net_info for another try or give up. After an accepted header,
// s_VT_Read serves r_buf first and then streams the body through s_ReadBody. All of this shares
// one SHttpConnHandle, whose state field only makes sense if the request is finished before the
// header is read and the header before the body. A write after the request has gone out ends the
// old exchange first. Tunnels run the same path without a CONNECTOR and hand the open socket to
// the caller.
static const int kHttpCode = 307;
// The largest uint64_t, meaning that no body length was announced. Code that computes expected -
// received has to test for it first, or it would treat the huge difference as a real remaining
// length.
static const uint64_t kUnknown = ~static_cast<uint64_t>(0);

// The numbers matter, because the code compares them by order and by bit. "> eFinishing" means the
// request is out, ">= eComplete" means the body is over, and bit 4 (eReading) is set in 4, 5, 7
// and 15 but not in 0, 1 or 2. A new state has to fit both tests and the 4-bit field that stores
// it.
enum EState {
    eSending = 0, eFinishing = 1, eSent = 2, eReading = 4, eComplete = 5,
    eDiscarding = 7, eEnded = 15
};
// Tells the shared send and read path why it is running. eDrop mutes most messages of s_Adjust,
// eWait hands timeouts back instead of retrying, eFlushP makes s_PreRead stop before the response
// header, and eReadP allows the "no longer usable" message.
enum EPurpose { eDrop = 0, eWait = 1, eReadP = 2, eFlushP = 3 };
// What the server asked for before the next try. eRetry_SeeOther is kept apart from
// eRetry_Redirect because it turns a POST into a GET and drops the body, while a redirect repeats
// the request as it was.
enum ERetry { eRetry_None = 0, eRetry_Redirect = 2, eRetry_SeeOther = 3,
              eRetry_Auth = 4, eRetry_ProxyAuth = 5 };

// Carries the verdict from s_ReadHeader to s_Adjust. data is the Location value or the
// authentication challenge; has_data stays false when that header was absent, empty or malformed,
// and s_Adjust then refuses the retry.
struct SRetry {
    unsigned int kind = eRetry_None;
    std::string  data;
    bool         has_data = false;
};

namespace {
// Everything one connector or tunnel knows. It owns net_info, the socket and the three buffers,
// while user_data belongs to the caller and is released through cleanup. The timeout pointers may
// point into the struct itself, so a handle must not be copied or moved.
struct SHttpConnHandle {
    SConnNetInfo*     net_info;
    FHttpParseHeader parse_header;
    void*             user_data;
    FHttpAdjust      adjust;
    FHttpCleanup     cleanup;
    THttpConnFlags       flags;
    // Three-valued, as is errors_only: 0 is no, 1 is yes, and 2 means the setting has not been
    // looked up yet.
    unsigned          insecure_ok  : 2;
    unsigned          errors_only  : 2;
    // Bit 0 says a connection may be opened now. Bit 1 comes from fHCF_Reconnect and lets a later
    // write set bit 0 again after s_EndExchange has cleared it. When both are clear, the connector
    // stays closed until it is opened again.
    unsigned          can_connect  : 2;
    unsigned          state        : 4;
    // Set before the credentials are encoded, so they are added once. If the server answers 401
    // again, s_AddAuth returns -1 and s_Adjust ends the exchange instead of looping.
    unsigned          auth_sent    : 1;
    unsigned          proxy_sent   : 1;
    // The caller supplied a Host line, which s_ConnectAndSend then leaves alone until a redirect
    // moves to another host or port.
    unsigned          own_host     : 1;
    unsigned          keepalive    : 1;
    // Describes the request body while sending and the response body afterwards. s_ConnectAndSend
    // clears it between the two, and a Transfer-Encoding line in the response sets it again.
    unsigned          chunked      : 1;
    // Set when s_VT_Write frames a chunk and cleared when a new connection is prepared, not when
    // the chunk is sent; w_len tells how much is still to go.
    unsigned          chunk_pending: 1;
    // Redirects and authentication rounds since the last plain failure. Three bits hold up to 7,
    // and s_Adjust resets the count once it has reached 6.
    unsigned          adj_count    : 3;
    unsigned short    failures;
    // Zero until a response arrives for the current connection, and 65535 if its status line could
    // not be read. HTTP_CreateTunnelEx picks its result from this value.
    unsigned short    status_code;
    SOCK              sock;
    // Null, or a pointer to oo just below. Keeping a copy means the caller's timeout need not
    // outlive the call; w_timeout and ww work the same way.
    const STimeout*   o_timeout;
    STimeout          oo;
    const STimeout*   w_timeout;
    STimeout          ww;
    BUF               http;     // error body kept for the reader
    // Bytes the reader gets before anything from the socket: a saved header, a kept error body, or
    // the rest of an earlier response that was drained before a new request.
    BUF               r_buf;
    // The request body, or just the latest framed chunk when streaming. It is not emptied as it is
    // sent, so that a retry can send it again; s_PreRead erases it once a response has been
    // accepted.
    BUF               w_buf;
    // Count of bytes at the end of w_buf still to be sent. The next one to send is at offset
    // BUF_Size(w_buf) - w_len, so changing w_buf without resetting w_len would send the wrong
    // bytes.
    uint64_t          w_len;
    // Length of the whole body, or of the current chunk when the response is chunked. received
    // counts towards it and restarts at zero with each new chunk.
    uint64_t          expected;
    uint64_t          received;
};
}  // namespace

static FHTTP_VornMessageHook s_MessageHook = nullptr;
// Shared by all connectors of the process. 1 means the current hook has had its message, while
// values below 1 let the next message through. -2 marks a hook installed before any message was
// seen, and -1 one installed later, or a message that was logged for want of a hook.
static int s_MessageHookState = 0;

// A newly installed hook gets one message at most. From state 0 a new hook gives -2, and the first
// VORN-Message then moves it to 1 and calls the hook. Removing the hook while still at -2 goes
// back to 0, as if it had not been installed. Setting the same hook again changes nothing, so it
// does not earn a second message.
void HTTP_SetVornMessageHook(FHTTP_VornMessageHook hook)
{
    if (hook) {
        if (hook != s_MessageHook)
            s_MessageHookState = s_MessageHookState ? -1 : -2;
    } else if (s_MessageHookState < -1) {
        s_MessageHookState = 0;
    }
    s_MessageHook = hook;
}

static bool s_Http11(const SHttpConnHandle* u)
{
    return u->net_info->http11;
}

// The streaming flag has no effect under HTTP/1.0, which has no chunked coding; there the body is
// buffered whole and sent with its length.
static bool s_Streaming(const SHttpConnHandle* u)
{
    return s_Http11(u) && (u->flags & fHCF_StreamChunked);
}

// req_method can carry the HTTP/1.1 bit next to the method, so comparisons with the plain
// eHttpMethod values have to go through here.
static unsigned int s_Method(const SHttpConnHandle* u)
{
    return u->net_info->req_method & ~fHttpMethod_V11;
}

// A null timeout is not zero. The difference decides whether a timed-out call counts as a poll to
// be repeated or as a failure.
static bool s_IsZero(const STimeout* t)
{
    return t && !t->sec && !t->usec;
}

/// "[HTTP; url]  " prefix parts.
struct SUrl {
    // Owned by this object and possibly null, in which case Sep and Text give empty strings and
    // the prefix is just "[HTTP]".
    char* url;
    explicit SUrl(const SHttpConnHandle* u) : url(ConnNetInfo_URL(u->net_info)) {}
    ~SUrl() { std::free(url); }
    const char* Sep() const { return url ? "; " : ""; }
    const char* Text() const { return url ? url : ""; }
};

// Needs at least one argument after fmt, because __VA_ARGS__ follows a comma; fixed texts are
// therefore passed through "%s". The URL is built only when a log is set, and sub tells the
// messages apart.
#define HTTP_LOG(u, sub, level, fmt, ...)                                     \
    do {                                                                      \
        if (g_CORE_Log) {                                                     \
            SUrl url_(u);                                                     \
            CORE_LOGF(kHttpCode, sub, level, "HTTP", "[HTTP%s%s]  " fmt,      \
                      url_.Sep(), url_.Text(), __VA_ARGS__);                  \
        }                                                                     \
    } while (0)

#define HTTP_LOG_RAW(u, sub, level, raw, rawsz, fmt, ...)                     \
    do {                                                                      \
        if (g_CORE_Log) {                                                     \
            SUrl url_(u);                                                     \
            CORE_LOGF_RAW(kHttpCode, sub, level, "HTTP", raw, rawsz,          \
                          "[HTTP%s%s]  " fmt, url_.Sep(), url_.Text(),        \
                          __VA_ARGS__);                                       \
        }                                                                     \
    } while (0)

// ---------------------------------------------------------------------------
// Sockets and the end of an exchange
// ---------------------------------------------------------------------------

static void s_DropSocket(SHttpConnHandle* u)
{
    if (!u->sock)
        return;
    static const STimeout kZero = { 0, 0 };
    // States 4, 5 and 15 close with a zero timeout, so closing does not wait. States 0, 1 and 2
    // fail the bit test (2 & 4 is 0) and are aborted, because the request is unfinished or
    // unanswered, and so is eDiscarding, where unwanted data may still be arriving.
    if ((u->state & eReading) && u->state != eDiscarding) {
        SOCK_SetTimeout(u->sock, eIO_Close, &kZero);
    } else {
        SOCK_Abort(u->sock);
    }
    SOCK_Close(u->sock);
    // A null socket is what makes s_ConnectAndSend open a new connection on its next pass.
    u->sock = nullptr;
}

static bool s_SettingOn(const char* name)
{
    char v[32];
    ConnNetInfo_GetValue(nullptr, name, v, sizeof(v), nullptr);
    return ConnNetInfo_Boolean(v) != 0;
}

// Looks up the setting the first time a risky step comes up and keeps the answer in the handle. A
// later change of the setting therefore affects other handles but not this one.
static bool s_InsecureOk(SHttpConnHandle* u)
{
    if (u->insecure_ok == 2)
        u->insecure_ok = s_SettingOn("HTTP_UNSAFE_REDIRECTS") ? 1 : 0;
    return u->insecure_ok == 1;
}

// When on, headers of 2xx responses are left out of the eDebugPrint_Some log. Looked up once per
// handle, like s_InsecureOk.
static bool s_ErrorsOnly(SHttpConnHandle* u)
{
    if (u->errors_only == 2)
        u->errors_only = s_SettingOn("HTTP_ERROR_HEADER_ONLY") ? 1 : 0;
    return u->errors_only == 1;
}

// ---------------------------------------------------------------------------
// Credentials and retry rules
// ---------------------------------------------------------------------------

/// 1 added, 0 failed, -1 nothing to do (already sent or no user).
static int s_AddAuth(SHttpConnHandle* u, bool proxy)
{
    SConnNetInfo* ni = u->net_info;
    const char* user = proxy ? ni->http_proxy_user : ni->user;
    const char* pass = proxy ? ni->http_proxy_pass : ni->pass;
    // -1 covers two cases that s_Adjust treats alike when answering a challenge: there is no user
    // name to send, or the credentials were already sent and not accepted.
    if ((proxy ? u->proxy_sent : u->auth_sent) || !*user)
        return -1;
    if (proxy)
        u->proxy_sent = 1;
    else
        u->auth_sent = 1;
    std::string secret(pass);
    size_t plen = secret.size();
    // A password may be given as base64 in square brackets. For "[c2VjcmV0]" plen is 10, and the 8
    // characters inside decode to "secret". If the decoder does not take all of the inside, the
    // text is used literally, brackets included.
    if (plen > 2 && secret[0] == '[' && secret[plen - 1] == ']') {
        char dec[64];
        size_t r, w;
        if (CONNECT_BASE64_Decode(secret.data() + 1, plen - 2, &r, dec, sizeof(dec), &w)
            && r == plen - 2 && w)
            secret.assign(dec, w);
    }
    std::string plain = std::string(user) + ":" + secret;
    // Base64 needs 4 characters for each 3 bytes, rounded up. For 10 bytes this is (10 + 2) / 3 *
    // 4 = 16, and one more makes 17.
    std::string enc((plain.size() + 2) / 3 * 4 + 1, '\0');
    size_t r, w, no_lines = 0;
    CONNECT_BASE64_Encode(plain.data(), plain.size(), &r, &enc[0], enc.size(), &w, &no_lines);
    if (r != plain.size())
        return 0;
    enc.resize(w);
    std::string line = std::string(proxy ? "Proxy-Authorization: Basic " : "Authorization: Basic ")
        + enc;
    // The line goes into net_info's user header, so later requests of this handle carry it too,
    // until it is replaced or a redirect to another origin deletes it.
    return ConnNetInfo_OverrideUserHeader(ni, line.c_str()) ? 1 : 0;
}

// Clears both bits of can_connect, so even a connector with fHCF_Reconnect stays closed until
// s_VT_Open sets them again.
static EIO_Status s_GiveUp(SHttpConnHandle* u)
{
    u->can_connect = 0;
    return eIO_Closed;
}

/// A challenge value is a scheme word and name=value parameters, one of
/// them a non-empty realm.
static bool s_ValidChallenge(const std::string& v)
{
    size_t p = 0, n = v.size();
    while (p < n && !isspace(static_cast<unsigned char>(v[p])))
        ++p;
    // A scheme word alone, such as "Basic", is not enough, since at least the realm has to follow.
    if (!p || p == n)
        return false;
    bool realm = false;
    for (;;) {
        while (p < n && (isspace(static_cast<unsigned char>(v[p])) || v[p] == ','))
            ++p;
        if (p >= n)
            break;
        size_t ns = p;
        while (p < n && v[p] != '=' && !isspace(static_cast<unsigned char>(v[p])) && v[p] != ',')
            ++p;
        // The name must touch its "=", so "realm = x" is refused, as is a bare word without a
        // value.
        if (p >= n || v[p] != '=' || p == ns)
            return false;
        std::string name = v.substr(ns, p - ns);
        ++p;
        std::string value;
        // A quoted value runs to the next quote of the same kind and may therefore hold spaces and
        // commas. An unquoted one stops at either.
        if (p < n && (v[p] == '"' || v[p] == '\'')) {
            char q = v[p++];
            size_t e = v.find(q, p);
            if (e == std::string::npos)
                return false;
            value = v.substr(p, e - p);
            p = e + 1;
        } else {
            size_t vs = p;
            while (p < n && !isspace(static_cast<unsigned char>(v[p])) && v[p] != ',')
                ++p;
            value = v.substr(vs, p - vs);
        }
        while (p < n && isspace(static_cast<unsigned char>(v[p])))
            ++p;
        // After a value only a comma or the end may follow. In 'Basic realm="a" b=c' the scan
        // stops at "b" and the challenge is refused.
        if (p < n && v[p] != ',')
            return false;
        if (strcasecmp(name.c_str(), "realm") == 0 && !value.empty())
            realm = true;
    }
    return realm;
}

/// eIO_Ok: retry the exchange; anything else ends it.
static EIO_Status s_Adjust(SHttpConnHandle* u, const SRetry* retry, EPurpose purpose)
{
    SConnNetInfo* ni = u->net_info;
    // While closing there is no reader left to care about a failed retry, so most messages are
    // skipped; the retry rules themselves stay the same.
    bool quiet = purpose == eDrop;
    if (retry && retry->kind) {
        // Redirects and authentication rounds are counted apart from failures. Six pass freely,
        // and the next one resets the count and costs one failure. With max_try 1 that failure
        // makes 1 >= 1 and the exchange ends, which stops redirect loops.
        if (u->adj_count >= 6) {
            u->adj_count = 0;
            if (++u->failures >= ni->max_try) {
                if (!quiet && u->failures > 1)
                    HTTP_LOG(u, 1, eSev_Error, "Too many failed attempts (%hu), giving up",
                             u->failures);
                return s_GiveUp(u);
            }
        } else if (u->failures >= ni->max_try) {
            if (!quiet && u->failures > 1)
                HTTP_LOG(u, 1, eSev_Error, "Too many failed attempts (%hu), giving up",
                         u->failures);
            return s_GiveUp(u);
        }
        u->adj_count++;
    }
    if (retry && (retry->kind == eRetry_Redirect || retry->kind == eRetry_SeeOther)) {
        bool redirect = retry->kind == eRetry_Redirect;
        const char* what = redirect ? "redirect" : "submission";
        std::string loc = retry->has_data ? "\"" + retry->data + "\"" : "<NULL>";
        // Shared way out for a refused redirect: logs it, closes the connector for further
        // connections and returns the given status. s_PreRead passes any status but eIO_Closed on
        // to its caller; for eIO_Closed it returns the header's own status instead.
        auto refuse = [&](const char* verb, const char* insecure, EIO_Status st) {
            if (!quiet)
                HTTP_LOG(u, 2, eSev_Error, "%s %s%s to %s%s%s", verb, insecure, what,
                         loc.c_str(), "", "");
            u->can_connect = 0;
            return st;
        };
        // chunk_pending is cleared on connecting, so being set here means another chunk was framed
        // after that. w_buf keeps just the latest chunk, so the whole body can no longer be
        // repeated elsewhere.
        if (redirect && u->chunk_pending)
            return refuse("Invalid", "", eIO_Closed);
        // A CONNECT request names the host to reach through the proxy, so being sent to another
        // URL makes no sense for it.
        if (s_Method(u) == eHttpMethod_Connect)
            return refuse("Spurious tunnel", "", eIO_NotSupported);
        if (!retry->has_data || retry->data[0] == '?')
            return refuse("Cannot", "", eIO_Closed);
        // Repeating a POST hands its body to a place the caller did not name, so that needs the
        // insecure setting. A POST with nothing in w_buf passes unless it is streaming.
        if (redirect && s_Method(u) == eHttpMethod_Post && !s_InsecureOk(u)) {
            if (s_Streaming(u))
                return refuse("Invalid", "", eIO_Closed);
            if (BUF_Size(u->w_buf))
                return refuse("Prohibited", "", eIO_Closed);
        }
        // ConnNetInfo_ParseURL overwrites net_info in place, so the old origin has to be saved
        // first for the comparisons below.
        std::string old_host = ni->host;
        unsigned short old_port = ni->port;
        unsigned int old_scheme = ni->scheme;
        std::string old_args = ni->args;
        // Emptied up front so that the old query cannot carry over when the new location has none.
        // The failure path puts it back; the text fits because it came from this same field.
        ni->args[0] = '\0';
        if (!ConnNetInfo_ParseURL(ni, retry->data.c_str())) {
            std::strcpy(ni->args, old_args.c_str());
            return refuse("Cannot", "", eIO_Closed);
        }
        // Can only be checked after parsing, when the new scheme is known. Going from https to
        // anything else would put the request on the wire in the clear.
        if (old_scheme == eScheme_Https && ni->scheme != eScheme_Https && !s_InsecureOk(u))
            return refuse("Prohibited", "insecure ", eIO_Closed);
        bool other_host = strcasecmp(old_host.c_str(), ni->host) != 0 || old_port != ni->port;
        // The caller's Host line named the old host. Clearing this makes s_ConnectAndSend write
        // one for the new host.
        if (other_host)
            u->own_host = 0;
        if (other_host || old_scheme != ni->scheme) {
            // Credentials belong to the origin that asked for them.
            ConnNetInfo_DeleteUserHeader(ni, "Authorization:");
            u->auth_sent = 0;
        }
        // A 303 answers a submission: the result is fetched with GET and without the body. The
        // method is GET from then on, so a second 303 in a row is refused here.
        if (!redirect) {
            if (s_Method(u) != eHttpMethod_Post)
                return refuse("Invalid", "", eIO_Closed);
            ni->req_method = eHttpMethod_Get;
            BUF_Erase(u->w_buf);
        }
        // The callback gets 0 for a redirect and the failure count, at least 1, for a failed try,
        // which lets it tell the two apart. It sees net_info with the new location already in
        // place and can refuse by returning zero.
        if ((u->flags & fHCF_AdjustRedirects) && u->adjust
            && !u->adjust(ni, u->user_data, 0))
            return refuse("Cannot", "", eIO_Closed);
        if (!quiet) {
            if (g_CORE_Log) {
                SUrl url_(u);
                CORE_LOGF(kHttpCode, 17, eSev_Trace, "HTTP", "[HTTP%s%s]  %s \"%s\"",
                          url_.Sep(), url_.Text(),
                          redirect ? "Redirecting to" : "Finishing submission with",
                          retry->data.c_str());
            }
        }
        return eIO_Ok;
    }
    if (retry && (retry->kind == eRetry_Auth || retry->kind == eRetry_ProxyAuth)) {
        bool proxy = retry->kind == eRetry_ProxyAuth;
        auto refuse = [&](const char* reason, EIO_Status st) {
            if (!quiet) {
                if (retry->has_data)
                    HTTP_LOG(u, 3, eSev_Error, "%s %s %c%s%c",
                             proxy ? "Proxy authorization" : "Authorization", reason, '(',
                             retry->data.c_str(), ')');
                else
                    HTTP_LOG(u, 3, eSev_Error, "%s %s %c%s%c",
                             proxy ? "Proxy authorization" : "Authorization", reason, '[',
                             "NULL", ']');
            }
            u->can_connect = 0;
            return st;
        };
        // A tunnel request talks to the proxy, so a 407 can be answered but a 401 cannot.
        if (!proxy && s_Method(u) == eHttpMethod_Connect)
            return refuse("not allowed with CONNECT", eIO_Closed);
        // The scheme has to be the whole word: "Basic realm=..." passes because a space follows at
        // index 5, while "Basics" does not.
        if (retry->has_data && strncasecmp(retry->data.c_str(), "basic", 5) == 0
            && (retry->data.size() == 5 || isspace(static_cast<unsigned char>(retry->data[5])))) {
            if (proxy && !ni->http_proxy_host[0])
                return refuse("prohibited", eIO_NotSupported);
            // Basic credentials are merely base64, readable by whoever sees the traffic, so over
            // plain http they need the insecure setting.
            if (!proxy && ni->scheme != eScheme_Https && !s_InsecureOk(u))
                return refuse("prohibited", eIO_NotSupported);
            if (s_AddAuth(u, proxy) <= 0)
                return refuse("failed", eIO_Closed);
            // Answering a challenge means sending the request again, but a streamed body is not
            // kept beyond its latest chunk.
            if (s_Streaming(u))
                return refuse("must be pushed with write-through", eIO_Closed);
            if (!quiet && g_CORE_Log) {
                SUrl url_(u);
                CORE_LOGF(kHttpCode, 18, eSev_Trace, "HTTP", "[HTTP%s%s]  Authorizing%s",
                          url_.Sep(), url_.Text(), proxy ? " proxy" : "");
            }
            return eIO_Ok;
        }
        return refuse("not implemented", eIO_NotSupported);
    }
    if (retry && retry->kind) {
        HTTP_LOG(u, 4, eSev_Critical, "Unknown retry mode #%u", retry->kind);
        return eIO_Unknown;
    }
    // A plain failure, such as a broken connection or a 5xx answer, starts the redirect and
    // authentication count afresh.
    u->adj_count = 0;
    // max_try counts tries, not repeats. With 3, failures goes 1 and 2 and allows another try each
    // time, then reaches 3 and gives up. A max_try of 0, set by s_ReadHeader for fatal codes,
    // gives up at once.
    if (++u->failures < ni->max_try) {
        if (!u->adjust)
            return eIO_Ok;
        if (u->adjust(ni, u->user_data, u->failures))
            return eIO_Ok;
        if (!quiet && u->failures > 1)
            HTTP_LOG(u, 1, eSev_Error, "Retry attempts (%hu) exhausted, giving up",
                     u->failures);
        return s_GiveUp(u);
    }
    if (!quiet && u->failures >= 2)
        HTTP_LOG(u, 1, eSev_Error, "Too many failed attempts (%hu), giving up", u->failures);
    return s_GiveUp(u);
}

// ---------------------------------------------------------------------------
// Connecting and sending
// ---------------------------------------------------------------------------

static EIO_Status s_ConnectAndSend(SHttpConnHandle* u, const STimeout* timeout,
                                   EPurpose purpose)
{
    SConnNetInfo* ni = u->net_info;
    // A pass with a socket sends what w_len says is left; a pass without one connects and loops
    // back to send. On eIO_Ok the request is either complete (state past eFinishing) or still
    // eSending, which happens for a chunked body that may get more chunks.
    for (;;) {
        if (u->sock) {
            EIO_Status status = eIO_Ok;
            const char* what = nullptr;
            char chunk[4096];
            SOCK_SetTimeout(u->sock, eIO_Write, u->w_timeout);
            while (u->w_len) {
                // With 10000 bytes in w_buf the first pass peeks 4096 at offset 0. That leaves
                // w_len at 5904, so the next pass starts at offset 4096.
                size_t off = static_cast<size_t>(BUF_Size(u->w_buf) - u->w_len);
                size_t n = BUF_PeekAt(u->w_buf, off, chunk, sizeof(chunk));
                size_t k = 0;
                status = SOCK_Write(u->sock, chunk, n, &k, eIO_WritePlain);
                // Counted even when the write failed, so that a call after a timeout resumes at
                // the right byte.
                u->w_len -= k;
                if (status != eIO_Ok) {
                    what = u->state == eSending && s_Streaming(u) ? "write request body"
                         : "write request body at offset";
                    break;
                }
            }
            if (status == eIO_Ok) {
                if (u->state > eFinishing)
                    return eIO_Ok;
                // Without chunked coding the whole body has just gone out and the request can be
                // finished. With it the state stays eSending until s_PreRead queues the closing
                // chunk.
                if (!u->chunked)
                    u->state = eFinishing;
                if (u->state == eFinishing) {
                    status = SOCK_Write(u->sock, nullptr, 0, nullptr, eIO_WritePlain);
                    if (status == eIO_Ok) {
                        // From here on the shared fields describe the response. They have to be
                        // reset before s_ReadHeader fills them, or leftovers of the request or of
                        // an earlier try would be taken for the answer.
                        u->state = eSent;
                        u->keepalive = ni->http11;
                        u->chunked = 0;
                        u->expected = kUnknown;
                        u->received = 0;
                        BUF_Erase(u->http);
                        return eIO_Ok;
                    }
                    what = "finalize request";
                } else {
                    return eIO_Ok;
                }
            }
            // The socket and w_len stay as they are, so the caller can simply call again and
            // continue. Other errors, and timeouts in other cases, drop the connection and count
            // as a failure.
            if (status == eIO_Timeout && (purpose == eWait || s_IsZero(u->w_timeout)))
                return status;
            if (std::strcmp(what, "write request body at offset") == 0) {
                HTTP_LOG(u, 6, eSev_Error, "Cannot %s %lu (%s)", what,
                         static_cast<unsigned long>(BUF_Size(u->w_buf) - u->w_len),
                         IO_StatusStr(status));
            } else {
                HTTP_LOG(u, 6, eSev_Error, "Cannot %s (%s)", what, IO_StatusStr(status));
            }
            s_DropSocket(u);
            EIO_Status adj = s_Adjust(u, nullptr, purpose);
            if (adj != eIO_Ok)
                return status;
            continue;
        }

        // Cleared before any early return, so that a code from an earlier try cannot be mistaken
        // for the result of this one.
        u->status_code = 0;
        if (!(u->can_connect & 1)) {
            if (purpose == eReadP && ni->max_try && !(u->can_connect & 2))
                HTTP_LOG(u, 5, eSev_Critical, "%s", "Connector is no longer usable");
            return eIO_Closed;
        }
        u->chunk_pending = 0;
        u->chunked = 0;
        // The port is named only when it is set: "Host: example" for port 0, "Host: example:8080"
        // for 8080.
        if (!u->own_host) {
            std::string host = std::string("Host: ") + ni->host;
            if (ni->port)
                host += ":" + std::to_string(ni->port);
            ConnNetInfo_OverrideUserHeader(ni, host.c_str());
        }
        size_t length = static_cast<size_t>(BUF_Size(u->w_buf));
        unsigned int method = ni->req_method;
        if (s_Streaming(u)) {
            unsigned int m = method & ~fHttpMethod_V11;
            if (m == eHttpMethod_Get || m == eHttpMethod_Head) {
                length = 0;
            } else if (m == eHttpMethod_Any) {
                // With no method given, the presence of body data decides between POST and GET.
                method = length ? eHttpMethod_Post : eHttpMethod_Get;
            } else {
                // The total size is unknown when the header goes out. The length is passed as 0
                // and each chunk states its own size instead.
                ConnNetInfo_OverrideUserHeader(ni, "Transfer-Encoding: chunked");
                u->chunked = 1;
                length = 0;
            }
            if ((method & ~fHttpMethod_V11) == eHttpMethod_Post && !length && BUF_Size(u->w_buf)
                && !u->chunked) {
                ConnNetInfo_OverrideUserHeader(ni, "Transfer-Encoding: chunked");
                u->chunked = 1;
            }
        }
        const char* host = ni->host;
        unsigned short port = ni->port;
        std::string path = ni->path;
        std::string args = ni->args;
        bool connect = s_Method(u) == eHttpMethod_Connect;
        // Plain http and CONNECT requests go straight to the proxy. An https request does not,
        // because it needs a tunnel first, which is opened further down.
        bool via_proxy = ni->http_proxy_host[0] && ni->http_proxy_port
            && (ni->scheme == eScheme_Http || connect);
        if (via_proxy) {
            // the proxy is the peer; the path is the whole target
            if (ni->http_push_auth)
                s_AddAuth(u, true);
            host = ni->http_proxy_host;
            port = ni->http_proxy_port;
            char* url = ConnNetInfo_URL(ni);
            path = url ? url : "";
            std::free(url);
            args.clear();
        }
        // Data for a tunnel travels as the argument text of the CONNECT call with its size as the
        // length. It is peeked, so w_buf still holds it for a retry, and w_len is later set to 0
        // so that it is not sent twice.
        if (connect) {
            args.assign(static_cast<size_t>(BUF_Size(u->w_buf)), '\0');
            BUF_Peek(u->w_buf, &args[0], args.size());
            length = args.size();
        } else if (via_proxy) {
            // The path is a whole URL here. Splitting at "?" lets the encoding below touch the
            // arguments and leave the rest alone.
            if (u->flags & fHCF_EncodeArgs) {
                size_t q = path.find('?');
                if (q != std::string::npos) {
                    args = path.substr(q + 1);
                    path.resize(q);
                }
            }
        } else if (ni->http_push_auth && (ni->scheme == eScheme_Https || s_InsecureOk(u))) {
            s_AddAuth(u, false);
        }
        // Just the part before "#" is encoded. A byte becomes at most three characters ("%XX"),
        // hence three times the size plus one: 5 bytes get a buffer of 16.
        if ((u->flags & fHCF_EncodeArgs) && !args.empty() && !connect) {
            size_t h = args.find('#');
            std::string raw = args.substr(0, h);
            std::string enc(raw.size() * 3 + 1, '\0');
            size_t r, w;
            URL_Encode(raw.data(), raw.size(), &r, &enc[0], enc.size(), &w);
            enc.resize(w);
            args = enc + (h == std::string::npos ? "" : args.substr(h));
        }
        if (!(u->flags & fHCF_NoRequestIds)) {
            for (ERequestIdKind kind : { eRequestId_Session, eRequestId_Hit }) {
                const char* tag = kind == eRequestId_Session ? "VORN-SID" : "VORN-PHID";
                char* id = CORE_GetVornRequestID(kind);
                std::string line = std::string(tag) + ":";
                // An id may have come with the request this program serves.
                if (id && *id && CRequestContext::IsValidHeaderValue(id)) {
                    ConnNetInfo_OverrideUserHeader(ni, (line + " " + id).c_str());
                } else if (kind == eRequestId_Hit) {
                    ConnNetInfo_DeleteUserHeader(ni, line.c_str());
                }
                std::free(id);
            }
        }
        // Saved after the id and credential lines, which are meant to last, and before the
        // User-Agent text, which is not. Restoring it after the attempt keeps that text from
        // piling up with every retry.
        std::string saved = ni->http_user_header ? ni->http_user_header : "";
        ConnNetInfo_ExtendUserHeader(ni, "User-Agent: VORNHttpConnector (QRT Toolkit)");
        if (ni->debug_printout)
            ConnNetInfo_Log(ni, eSev_Note, g_CORE_Log);
        TSOCK_Flags sflags = fSOCK_KeepAlive
            | (ni->debug_printout == eDebugPrint_Data ? fSOCK_LogOn : fSOCK_LogDefault)
            | (ni->scheme == eScheme_Https ? fSOCK_Secure : 0)
            | (u->flags & fHCF_NoReadOnWrite ? 0 : fSOCK_ReadOnWrite);
        SOCK sock = nullptr;
        if (ni->scheme == eScheme_Https && ni->http_proxy_host[0] && ni->http_proxy_port
            && !connect) {
            // https through a proxy: TLS runs on top of a tunnel to the target
            SConnNetInfo* x = ConnNetInfo_Clone(ni);
            EIO_Status st = eIO_Unknown;
            if (x) {
                // This clone is used to talk to the proxy, so the target's user and password are
                // taken out; the proxy's own credentials stay.
                x->user[0] = x->pass[0] = '\0';
                x->scheme = eScheme_Http;
                // A CONNECT request has to name a port, and 443 is the default of https.
                if (!x->port)
                    x->port = 443;
                x->firewall = eFirewall_Off;
                // Without this line the tunnel handle has own_host unset, so it writes a Host line
                // from the clone's host and port.
                ConnNetInfo_DeleteUserHeader(x, "Host:");
                st = HTTP_CreateTunnel(x, fHCF_NoReadOnWrite, &sock);
                ConnNetInfo_Destroy(x);
            }
            if (st != eIO_Ok) {
                ConnNetInfo_SetUserHeader(ni, saved.c_str());
                if (s_Adjust(u, nullptr, purpose) != eIO_Ok)
                    return st;
                continue;
            }
        }
        EIO_Status status = URL_ConnectEx(host, port, path.c_str(), args.c_str(),
                                          // the newer methods are HTTP/1.1 already
                                          method | (ni->http11 && method < fHttpMethod_V11
                                                    ? fHttpMethod_V11 : 0), length,
                                          u->o_timeout, timeout, ni->http_user_header,
                                          ni->credentials, sflags, &sock);
        // Comes before the result is examined, so the paths below all leave the user header as it
        // was saved.
        ConnNetInfo_SetUserHeader(ni, saved.c_str());
        if (!sock) {
            EIO_Status adj = s_Adjust(u, nullptr, purpose);
            if (adj != eIO_Ok)
                return status != eIO_Ok ? status : adj;
            continue;
        }
        if (status != eIO_Ok) {
            SOCK_Abort(sock);
            SOCK_Close(sock);
            return status;
        }
        u->sock = sock;
        u->state = eSending;
        // A new connection starts the body from its first byte, however much of it an earlier
        // connection had sent.
        u->w_len = connect ? 0 : BUF_Size(u->w_buf);
    }
}

// ---------------------------------------------------------------------------
// Response header
// ---------------------------------------------------------------------------

static EIO_Status s_ReadRaw(SHttpConnHandle* u, void* buf, size_t size, size_t* n);

/// Largest error body kept in memory.
static const size_t kMaxErrorBody = 4 << 20;

/// Reads a body into u->http in blocks (error bodies), up to a limit.
static EIO_Status s_CollectBody(SHttpConnHandle* u)
{
    for (;;) {
        // Tested before each block, so the total can pass 4 MiB by less than one block. The
        // eIO_Unknown makes s_ReadHeader report the text as incomplete.
        if (BUF_Size(u->http) >= kMaxErrorBody)
            return eIO_Unknown;
        size_t block = u->expected == kUnknown ? 4096
            : static_cast<size_t>(std::min<uint64_t>(u->expected - u->received, 8192));
        if (!block && u->expected != kUnknown)
            return eIO_Closed;
        char* chunk = static_cast<char*>(std::malloc(block));
        if (!chunk) {
            HTTP_LOG(u, 24, eSev_Error, "Cannot allocate response chunk (%lu byte%s)",
                     static_cast<unsigned long>(block), block == 1 ? "" : "s");
            return eIO_Unknown;
        }
        size_t n = 0;
        EIO_Status status = s_ReadRaw(u, chunk, block, &n);
        // On success the buffer takes over the block, which is why it is freed only if the append
        // fails or nothing was read.
        if (n && !BUF_AppendEx(&u->http, chunk, block, chunk, n)) {
            std::free(chunk);
            HTTP_LOG(u, 25, eSev_Error, "%s", "Cannot collect response body");
            return eIO_Unknown;
        }
        if (!n)
            std::free(chunk);
        // The loop ends through a status other than eIO_Ok; eIO_Closed is the one that means the
        // body was read to its end.
        if (status != eIO_Ok)
            return status;
    }
}

static std::string s_Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads up to the blank line, sets status_code and the body fields, and decides what the answer
// means. eIO_Ok lets the reader have the response. Otherwise retry tells s_Adjust what to do, with
// kind eRetry_None standing for an ordinary failure.
static EIO_Status s_ReadHeader(SHttpConnHandle* u, SRetry* retry, EPurpose purpose)
{
    SConnNetInfo* ni = u->net_info;
    std::string hdr;
    for (;;) {
        char tmp[4096];
        size_t n = 0;
        EIO_Status status = SOCK_Read(u->sock, tmp, sizeof(tmp), &n, eIO_ReadPlain);
        if (!n) {
            if (status == eIO_Ok)
                status = eIO_Unknown;
            if (!(status == eIO_Timeout && purpose == eWait)) {
                const STimeout* rt = SOCK_GetTimeout(u->sock, eIO_Read);
                // A timeout with a zero limit is just a poll that found nothing, so it is logged
                // as a trace; with a finite limit it is a warning, and with none an error.
                ELOG_Severity level = status != eIO_Timeout ? eSev_Error
                    : s_IsZero(rt) ? eSev_Trace : rt ? eSev_Warning : eSev_Error;
                HTTP_LOG(u, 8, level, "Cannot %s header (%s)", "read", IO_StatusStr(status));
            }
            return status;
        }
        // The blank line can be split between two reads, for example "\r\n\r" and then "\n".
        // Starting three bytes before the new data finds it without searching the whole text
        // again.
        size_t from = hdr.size() > 3 ? hdr.size() - 3 : 0;
        hdr.append(tmp, n);
        size_t end = hdr.find("\r\n\r\n", from);
        if (end != std::string::npos) {
            end += 4;
            // The read may have taken the start of the body as well. Those bytes go back to the
            // socket, where the body functions expect them.
            if (end < hdr.size()
                && SOCK_Pushback(u->sock, hdr.data() + end, hdr.size() - end) != eIO_Ok) {
                HTTP_LOG(u, 8, eSev_Error, "Cannot %s header (%s)", "scan",
                         IO_StatusStr(eIO_Unknown));
                return eIO_Unknown;
            }
            hdr.resize(end);
            break;
        }
        if (hdr.size() > kHttpMaxHeaderSize) {
            // A peer that never ends its header gets no more of our memory.
            HTTP_LOG(u, 8, eSev_Error, "Cannot %s header (%s)", "scan",
                     "header too long");
            return eIO_Unknown;
        }
    }
    // s_DropSocket uses this state to choose a normal close instead of an abort.
    u->state = eReading;

    int code = 0;
    if (std::strncmp(hdr.c_str(), "HTTP/", 5) != 0
        || std::sscanf(hdr.c_str(), "HTTP/%*d.%*d %d ", &code) != 1 || code <= 0)
        code = -1;
    // 65535 stands for an unreadable status line, so larger numbers are cut to 65534 to keep the
    // two apart.
    u->status_code = code < 0 ? 65535 : static_cast<unsigned short>(code > 65534 ? 65534 : code);
    bool fatal = false, success = false;
    retry->kind = eRetry_None;
    retry->has_data = false;
    if (code >= 200 && code <= 299) {
        success = true;
    } else if (code == 304) {
        success = true;
    } else if (code == 301 || code == 302 || code == 307) {
        retry->kind = eRetry_Redirect;
    } else if (code == 303) {
        retry->kind = eRetry_SeeOther;
    } else if (code == 401) {
        retry->kind = eRetry_Auth;
    } else if (code == 407) {
        // Codes that match no branch, such as 500 or 503, are neither success nor fatal. They keep
        // eRetry_None and are tried again within max_try.
        retry->kind = eRetry_ProxyAuth;
    } else if (code < 0 || code == 400 || code == 403 || code == 404 || code == 405
               || code == 406 || code == 410) {
        fatal = true;
    }
    int server_error = code >= 200 && code <= 299 ? 0 : code;
    bool keep_header = (u->flags & fHCF_HeaderToReader) != 0;
    bool printed = false;
    if (ni->debug_printout == eDebugPrint_Some) {
        const char* label = nullptr;
        ELOG_Severity level = eSev_Note;
        if (code >= 200 && code <= 299) {
            if (!s_ErrorsOnly(u))
                label = "HTTP header";
        } else if (code == 304) {
            label = "HTTP header";
        } else if (fatal) {
            label = "HTTP header (fatal)";
            level = eSev_Error;
        } else if (keep_header) {
            label = "HTTP header (error)";
        } else {
            switch (retry->kind) {
            case eRetry_Redirect: label = "HTTP header (redirect)"; break;
            case eRetry_SeeOther: label = "HTTP header (see other)"; break;
            case eRetry_Auth:
            case eRetry_ProxyAuth: label = "HTTP header (authentication)"; break;
            default: label = "HTTP header (retriable server error)"; break;
            }
        }
        if (label) {
            HTTP_LOG_RAW(u, 9, level, hdr.data(), hdr.size(), "%s", label);
            printed = true;
        }
    }
    EHTTP_HeaderParse parsed = eHPR_Success;
    // The reader wants to see the header itself, so error codes are passed through and redirects
    // and challenges are not followed.
    if (keep_header) {
        retry->kind = eRetry_None;
    } else {
        if (fatal && ni->debug_printout == eDebugPrint_None && !u->parse_header) {
            if (code < 0)
                HTTP_LOG(u, 22, eSev_Error, "Fatal error %s", "occurred");
            else
                HTTP_LOG(u, 22, eSev_Error, "Fatal error %d", code);
        }
        // Asking again would give the same answer, and max_try 0 makes s_Adjust give up on its
        // next call. With an adjust callback the limit stays, because the callback may point
        // net_info somewhere else.
        if (fatal && !u->adjust)
            ni->max_try = 0;
        if (u->parse_header) {
            // server_error is 0 for 2xx and the code otherwise, 304 included. eHPR_Done accepts
            // the response whatever its code, while eHPR_Error turns even a 200 into a failure
            // that is retried as an ordinary one.
            parsed = u->parse_header(hdr.c_str(), u->user_data, server_error);
            if (parsed == eHPR_Done) {
                success = true;
                fatal = false;
                retry->kind = eRetry_None;
            } else if (parsed == eHPR_Error) {
                retry->kind = eRetry_None;
                if (success && !printed && ni->debug_printout == eDebugPrint_Some)
                    HTTP_LOG_RAW(u, 9, eSev_Note, hdr.data(), hdr.size(), "%s",
                                 "HTTP header (parse error)");
            }
        }
    }

    // Scan the lines after the status line; act on the first of each kind.
    bool seen_msg = false, seen_sid = false, seen_loc = false, seen_conn = false,
         seen_auth = false, seen_len = false, seen_te = false;
    bool no_body_code = code == 204 || code == 304 || (code >= 100 && code <= 199);
    unsigned int method = s_Method(u);
    size_t pos = hdr.find("\r\n");
    while (pos != std::string::npos && pos + 2 < hdr.size()) {
        size_t ls = pos + 2;
        size_t le = hdr.find("\r\n", ls);
        // Two line ends in a row mark the end of the header.
        if (le == std::string::npos || le == ls)
            break;
        std::string line = hdr.substr(ls, le - ls);
        pos = le;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::string value = s_Trim(line.substr(colon + 1));
        auto is = [&](const char* n) { return strcasecmp(name.c_str(), n) == 0; };
        if (is("VORN-Message") && !seen_msg) {
            seen_msg = true;
            if (!value.empty()) {
                if (s_MessageHook) {
                    if (s_MessageHookState < 1) {
                        s_MessageHookState = 1;
                        s_MessageHook(value.c_str());
                    }
                } else {
                    s_MessageHookState = -1;
                    CORE_LOGF(kHttpCode, 10, eSev_Critical, "HTTP", "[VORN-MESSAGE]  %s",
                              value.c_str());
                }
            }
        } else if (is("VORN-SID") && !seen_sid && !(u->flags & fHCF_NoRequestIds)
                   && !keep_header) {
            seen_sid = true;
            // taken into our next request as it is: it must stay one line
            if (!value.empty() && !CORE_HasControlChars(line.c_str(), false))
                ConnNetInfo_OverrideUserHeader(ni, line.c_str());
        } else if (is("Location") && !seen_loc
                   && (retry->kind == eRetry_Redirect || retry->kind == eRetry_SeeOther)) {
            seen_loc = true;
            if (!value.empty()) {
                retry->data = value;
                retry->has_data = true;
            }
        } else if (is("Connection") && !seen_conn) {
            seen_conn = true;
            if (strcasecmp(value.c_str(), "close") == 0)
                u->keepalive = 0;
        } else if (((is("WWW-Authenticate") && retry->kind == eRetry_Auth)
                    || (is("Proxy-Authenticate") && retry->kind == eRetry_ProxyAuth))
                   && !seen_auth) {
            seen_auth = true;
            // A malformed challenge leaves has_data false, and s_Adjust then refuses it as not
            // implemented.
            if (s_ValidChallenge(value)) {
                retry->data = value;
                retry->has_data = true;
            }
        } else if (is("Content-Length") && !seen_len && !no_body_code && !u->chunked
                   && !seen_te && method != eHttpMethod_Head && method != eHttpMethod_Connect) {
            seen_len = true;
            char* end;
            errno = 0;
            unsigned long long v = std::strtoull(value.c_str(), &end, 10);
            // strtoull would accept a sign or leading blanks, so the first character must be a
            // digit. Text after the number, as in "12abc", or a value out of range also counts as
            // unknown, and the body then runs to the end of the connection.
            bool ok = !value.empty() && isdigit(static_cast<unsigned char>(value[0]))
                && !*end && !errno;
            u->expected = ok ? v : kUnknown;
        } else if (is("Transfer-Encoding") && !seen_te && !no_body_code) {
            seen_te = true;
            std::string v = value;
            size_t n = v.size();
            // "chunked" must be the last coding and a word of its own: in "gzip, chunked" the
            // character before it is a space, while "xchunked" is refused.
            if (n >= 7 && strcasecmp(v.c_str() + n - 7, "chunked") == 0
                && (n == 7 || std::strchr(" \t:,", v[n - 8])))
                u->chunked = 1;
            // With received also 0, the first s_ReadRaw call on a chunked body sees the current
            // chunk as used up and reads a chunk head.
            u->expected = 0;
            if (!ni->http11)
                CORE_LOGF(0, 0, eSev_Warning, "HTTP",
                          "Chunked transfer encoding within HTTP/1.0");
        }
    }
    // With no length and no chunks, only the peer closing the connection can mark the end of the
    // body.
    if (u->expected == kUnknown)
        u->keepalive = 0;

    if (keep_header) {
        // Goes in ahead of the body, so s_VT_Read delivers the header first.
        if (!BUF_Write(&u->r_buf, hdr.data(), hdr.size()))
            HTTP_LOG(u, 11, eSev_Error, "%s", "Cannot save HTTP header");
        return eIO_Ok;
    }
    if (success)
        return parsed == eHPR_Error ? eIO_Unknown : eIO_Ok;

    // A failed response: maybe read its body for the reader or the log.
    if (ni->debug_printout != eDebugPrint_None || parsed == eHPR_KeepErrorBody) {
        // The caller's timeout may be zero or very long; the error text gets up to 30 seconds per
        // read instead.
        if (code > 0) {
            static const STimeout k30 = { 30, 0 };
            SOCK_SetTimeout(u->sock, eIO_Read, &k30);
        }
        EIO_Status st = s_CollectBody(u);
        bool clean = st == eIO_Closed;
        // The text stays in u->http and s_PreRead moves it to r_buf for the reader. With a
        // redirect or challenge pending, eIO_Closed is returned so that the retry still goes
        // ahead.
        if (parsed == eHPR_KeepErrorBody) {
            if (clean)
                return retry->kind == eRetry_None ? eIO_Ok : eIO_Closed;
            HTTP_LOG(u, 19, eSev_Warning, "Server error message incomplete (%s)",
                     IO_StatusStr(st));
            return eIO_Unknown;
        }
        if (ni->debug_printout == eDebugPrint_Some) {
            size_t size = static_cast<size_t>(BUF_Size(u->http));
            if (!size) {
                HTTP_LOG(u, 12,
                         clean || (u->flags & fHCF_QuietNoMessage) ? eSev_Trace : eSev_Warning,
                         "No error message received from server%s%s%s", clean ? "" : " (",
                         clean ? "" : IO_StatusStr(st), clean ? "" : ")");
            } else {
                std::string body(size, '\0');
                size_t got = BUF_Read(u->http, &body[0], size);
                if (got != size)
                    HTTP_LOG(u, 13, eSev_Error,
                             "Cannot extract server error message from buffer entirely"
                             " (%lu/%lu)", static_cast<unsigned long>(got),
                             static_cast<unsigned long>(size));
                HTTP_LOG_RAW(u, 14, eSev_Note, body.data(), got,
                             "Server error message%s%s%s", clean ? "" : " (",
                             clean ? "" : IO_StatusStr(st), clean ? "" : ")");
            }
        }
        // Whatever is left in u->http would be spliced into r_buf by s_PreRead and reach the
        // reader as if it were the body.
        BUF_Erase(u->http);
    }
    return eIO_Unknown;
}

// ---------------------------------------------------------------------------
// Body
// ---------------------------------------------------------------------------

/// One read of body bytes, honouring chunked coding.
static EIO_Status s_ReadRaw(SHttpConnHandle* u, void* buf, size_t size, size_t* n)
{
    *n = 0;
    if (!u->chunked) {
        // Once the announced length is in, the socket is left alone; on a kept-alive connection
        // another read could wait for data that is not coming.
        if (u->expected != kUnknown && u->received >= u->expected) {
            u->state = eComplete;
            return eIO_Closed;
        }
        // The size is not cut to what remains of the body. This lets s_ReadBody notice data past
        // the announced length and trim it.
        EIO_Status st = SOCK_Read(u->sock, buf, size, n, eIO_ReadPlain);
        u->received += *n;
        return st;
    }
    if (u->received >= u->expected) {
        // the next chunk head: CRLF after the previous chunk, then "size[;ext]"
        for (;;) {
            size_t got = 0;
            char head[256];
            size_t hl = 0;
            EIO_Status st;
            for (;;) {
                // Read one byte at a time, so that nothing of the chunk's data is taken along with
                // its head.
                char c;
                size_t k;
                st = SOCK_Read(u->sock, &c, 1, &k, eIO_ReadPlain);
                if (!k)
                    break;
                if (hl < sizeof(head) - 1)
                    head[hl++] = c;
                ++got;
                if (got > 4096) {
                    st = eIO_Unknown;
                    break;
                }
                if (hl >= 2 && head[hl - 2] == '\r' && head[hl - 1] == '\n' && hl > 2)
                    break;
                // For input "\r\n1a;x\r\n" the first two bytes reset hl to 0. The head then
                // becomes "1a;x\r\n", and strtoull in base 16 stops at ";" with 26.
                if (hl == 2 && head[0] == '\r' && head[1] == '\n')
                    hl = 0;     // the CRLF that ended the previous chunk
            }
            head[hl] = '\0';
            if (!(hl > 2 && head[hl - 2] == '\r' && head[hl - 1] == '\n')) {
                HTTP_LOG(u, 23, eSev_Error, "Cannot read chunk size%s%.*s", "", 0, "");
                // The connection ending inside a chunk head is not a proper end of the body, so
                // eIO_Closed must not be passed on as one.
                return st == eIO_Ok || st == eIO_Closed ? eIO_Unknown : st;
            }
            char* end;
            errno = 0;
            unsigned long long csize = std::strtoull(head, &end, 16);
            if (end == head || errno || !(isspace(static_cast<unsigned char>(*end)) || *end == ';')) {
                HTTP_LOG(u, 23, eSev_Error, "Cannot read chunk size%s%.*s", ": ",
                         static_cast<int>(hl - 2), head);
                return eIO_Closed;
            }
            u->expected = csize;
            u->received = 0;
            if (!csize) {
                // trailer: lines up to an empty one
                std::string trailer;
                // With no trailer lines a lone CRLF follows; otherwise the text ends in CRLF CRLF.
                // The count stops a trailer that goes on past 65536 bytes.
                for (int i = 0; i < 64 * 1024; ++i) {
                    char c;
                    size_t k;
                    if (SOCK_Read(u->sock, &c, 1, &k, eIO_ReadPlain) != eIO_Ok || !k)
                        break;
                    trailer += c;
                    if (trailer == "\r\n" || (trailer.size() >= 4
                        && trailer.compare(trailer.size() - 4, 4, "\r\n\r\n") == 0))
                        break;
                }
                // The body is complete. For a chunked response the next s_ReadBody call sees this
                // state and closes the connection.
                u->state = eDiscarding;
                return eIO_Closed;
            }
            break;
        }
    }
    // Stops at the end of the chunk, so the next head is left in the socket for the loop above.
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, u->expected - u->received));
    EIO_Status st = SOCK_Read(u->sock, buf, want, n, eIO_ReadPlain);
    u->received += *n;
    return st;
}

/// HTTP/1.0 bodies sent URL-encoded: decode what has arrived, consuming
/// from the socket exactly the bytes that were decoded.
static EIO_Status s_ReadDecoded(SHttpConnHandle* u, void* buf, size_t size, size_t* n_read)
{
    *n_read = 0;
    uint64_t left = u->expected == kUnknown ? kUnknown : u->expected - u->received;
    // One decoded byte can take three on the wire ("%20"), hence the factor: size 100 with unknown
    // length peeks 300. Asking for one byte more than is left lets an overlong body show itself.
    size_t want = static_cast<size_t>(std::min<uint64_t>(left == kUnknown ? size : left + 1,
                                                         size)) * 3;
    if (!want)
        want = 3;
    std::string peek(want, '\0');
    size_t n = 0;
    EIO_Status status = SOCK_Read(u->sock, &peek[0], want, &n, eIO_ReadPeek);
    if (!n) {
        if (status != eIO_Closed)
            HTTP_LOG(u, 16, eSev_Error, "Cannot URL-decode data: %s", IO_StatusStr(status));
        return status;
    }
    size_t r = 0, w = 0;
    // If nothing could be decoded and the peer has closed, what remains is an incomplete escape
    // that cannot be finished any more.
    if (!URL_DecodeEx(peek.data(), n, &r, buf, size, &w, "") || (!r && status == eIO_Closed)) {
        HTTP_LOG(u, 16, eSev_Error, "Cannot URL-decode data: %s", IO_StatusStr(eIO_Unknown));
        return eIO_Unknown;
    }
    size_t k;
    // Until now the data was only peeked. Dropping exactly r bytes leaves a split escape, such as
    // "%4", in the socket for the next call.
    SOCK_Read(u->sock, nullptr, r, &k, eIO_ReadPlain);
    // Counts encoded bytes, because that is what Content-Length measures; n_read counts the
    // decoded ones.
    u->received += r;
    *n_read = w;
    return eIO_Ok;
}

// Puts the end-of-body rules on top of the raw or decoded read. eIO_Closed means the body ended as
// announced, while eIO_Unknown means it was short, too long or broken.
static EIO_Status s_ReadBody(SHttpConnHandle* u, void* buf, size_t size, size_t* n_read)
{
    *n_read = 0;
    if (u->state >= eComplete) {
        if (u->chunked && u->state == eDiscarding) {
            static const STimeout kZero = { 0, 0 };
            SOCK_SetTimeout(u->sock, eIO_Close, &kZero);
            // u->sock stays set after this, and s_DropSocket takes care of it later.
            SOCK_CloseEx(u->sock, 0);
            u->state = eEnded;
        }
        return eIO_Closed;
    }
    int code = u->status_code;
    // These responses have no body whatever their header says, so reading could wait for bytes
    // that do not come.
    if (s_Method(u) == eHttpMethod_Head || code == 204 || code == 304
        || (code >= 100 && code <= 199)) {
        u->state = eComplete;
        return eIO_Closed;
    }
    EIO_Status status;
    if (!s_Http11(u) && (u->flags & fHCF_DecodeInput) && !u->chunked) {
        status = s_ReadDecoded(u, buf, size, n_read);
        if (status == eIO_Unknown)
            return status;
    } else {
        status = s_ReadRaw(u, buf, size, n_read);
    }
    if (status != eIO_Closed) {
        if (u->chunked || u->expected == kUnknown || u->received < u->expected)
            return status;
        if (u->received == u->expected) {
            // A peer that keeps the connection open sends no end of file, so reaching the length
            // has to end the body by itself. The last bytes are returned now and eIO_Closed on the
            // next call.
            if (u->keepalive)
                u->state = eComplete;
            return status;
        }
    } else {
        if (!u->keepalive && u->state < eComplete) {
            static const STimeout kZero = { 0, 0 };
            SOCK_SetTimeout(u->sock, eIO_Close, &kZero);
            SOCK_CloseEx(u->sock, 0);
            u->state = eEnded;
        }
        if (u->chunked || u->expected == kUnknown || u->received == u->expected)
            return eIO_Closed;
        // Reported as eIO_Unknown rather than eIO_Closed, so that the caller does not take a
        // truncated body for a whole one.
        if (u->received < u->expected) {
            HTTP_LOG(u, 21, eSev_Warning, "Got %s data (received %lu vs. %lu expected)",
                     "premature EOM in", static_cast<unsigned long>(u->received),
                     static_cast<unsigned long>(u->expected));
            return eIO_Unknown;
        }
    }
    // too much
    uint64_t excess = u->received - u->expected;
    *n_read -= static_cast<size_t>(std::min<uint64_t>(excess, *n_read));
    // With 10 bytes expected, 8 already in and 4 just read, the excess is 2 and n_read drops from
    // 4 to 2. This state makes later calls return eIO_Closed without reading further.
    u->state = eDiscarding;
    HTTP_LOG(u, 21, eSev_Warning, "Got %s data (received %lu vs. %lu expected)", "too much",
             static_cast<unsigned long>(u->received), static_cast<unsigned long>(u->expected));
    return eIO_Unknown;
}

/// Sends what is pending and reads the response header (with retries).
static EIO_Status s_PreRead(SHttpConnHandle* u, const STimeout* timeout, EPurpose purpose)
{
    for (;;) {
        EIO_Status status = s_ConnectAndSend(u, timeout, purpose);
        if (status != eIO_Ok)
            return status;
        // Still eSending after success means a chunked body was left open. The closing zero-size
        // chunk goes out through the same w_buf and w_len path, so a caller who wants to write
        // more chunks must not come through here.
        if (u->state == eSending) {
            BUF_Erase(u->w_buf);
            BUF_Write(&u->w_buf, "0\r\n\r\n", 5);
            u->w_len = 5;
            u->state = eFinishing;
            u->chunked = 0;
            status = s_ConnectAndSend(u, timeout, purpose);
            if (status != eIO_Ok)
                return status;
        }
        if (purpose == eFlushP)
            return eIO_Ok;
        if (purpose == eWait && u->state >= eComplete)
            return eIO_Closed;
        SOCK_SetTimeout(u->sock, eIO_Read, timeout);
        // The header of this exchange was already handled by an earlier call, and the caller can
        // go straight to the body.
        if (u->state >= eReading)
            return eIO_Ok;
        SRetry retry;
        status = s_ReadHeader(u, &retry, purpose);
        if (status == eIO_Ok) {
            // The request was accepted, so no retry will need its body any more.
            BUF_Erase(u->w_buf);
            if (BUF_Size(u->http))
                BUF_Splice(&u->r_buf, u->http);
            return eIO_Ok;
        }
        // The connection is kept, so that the caller can poll again for the same response.
        if (status == eIO_Timeout && (purpose == eWait || s_IsZero(timeout)))
            return status;
        // A retry uses a new connection, as the rest of the failed response may still be unread on
        // this one. It comes before s_Adjust, which may change the host.
        s_DropSocket(u);
        EIO_Status adj = s_Adjust(u, &retry, purpose);
        if (adj != eIO_Ok) {
            if (BUF_Size(u->http))
                BUF_Splice(&u->r_buf, u->http);
            return adj != eIO_Closed ? adj : status;
        }
    }
}

// Finishes the current response so that a new request can start. With keep, the rest of the body
// is read into r_buf and stays readable; without it, everything unread is thrown away.
static EIO_Status s_EndExchange(SHttpConnHandle* u, const STimeout* timeout, bool keep)
{
    EIO_Status status = eIO_Ok;
    BUF_Erase(u->http);
    if (keep && u->sock) {
        status = s_PreRead(u, timeout, eReadP);
        while (status == eIO_Ok) {
            char tmp[4096];
            size_t n;
            status = s_ReadBody(u, tmp, sizeof(tmp), &n);
            if (n && !BUF_Write(&u->r_buf, tmp, n)) {
                status = eIO_Unknown;
                break;
            }
        }
        if (status == eIO_Closed)
            status = eIO_Ok;
    } else if (!keep) {
        BUF_Erase(u->r_buf);
    }
    s_DropSocket(u);
    // Leaves the fHCF_Reconnect bit alone. Without that bit can_connect becomes 0, so a connector
    // made for one request refuses further writes.
    u->can_connect &= ~1u;
    return status;
}

// ---------------------------------------------------------------------------
// Connector methods
// ---------------------------------------------------------------------------

static SHttpConnHandle* s_H(CONNECTOR c)
{
    return static_cast<SHttpConnHandle*>(c->handle);
}

static const char* s_VT_GetType(CONNECTOR)
{
    return "HTTP";
}

static char* s_VT_Descr(CONNECTOR c)
{
    return ConnNetInfo_URL(s_H(c)->net_info);
}

static void s_StoreTmo(const STimeout** p, STimeout* storage, const STimeout* t)
{
    if (t) {
        *storage = *t;
        *p = storage;
    } else {
        *p = nullptr;
    }
}

// No connection is made here; that waits until data has to move. The try counters and credential
// marks start afresh, and can_connect becomes 3 with fHCF_Reconnect or 1 without it.
static EIO_Status s_VT_Open(CONNECTOR c, const STimeout* timeout)
{
    SHttpConnHandle* u = s_H(c);
    s_StoreTmo(&u->o_timeout, &u->oo, timeout);
    s_StoreTmo(&u->w_timeout, &u->ww, timeout);
    u->adj_count = 0;
    u->auth_sent = u->proxy_sent = 0;
    u->failures = 0;
    u->can_connect = u->flags & fHCF_Reconnect ? 3 : 1;
    return eIO_Ok;
}

// Without streaming this just collects the body. With streaming each call becomes one chunk, which
// is held back until the next write, a flush or a read sends it.
static EIO_Status s_VT_Write(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                             const STimeout* timeout)
{
    SHttpConnHandle* u = s_H(c);
    s_StoreTmo(&u->w_timeout, &u->ww, timeout);
    // The old request is already finishing or sent, so this data belongs to a new one. Unread
    // response data is saved into r_buf first unless fHCF_DiscardUnread is set.
    if (u->sock && u->state > eSending) {
        EIO_Status st = s_EndExchange(u, timeout, !(u->flags & fHCF_DiscardUnread));
        if (st != eIO_Ok)
            return st;
    }
    // With fHCF_Reconnect the value is 2 after an ended exchange, passes this test and becomes 3
    // again. Without it the value is 0 and the write is refused.
    if (!u->can_connect)
        return eIO_Closed;
    u->can_connect |= 1;
    if (!size) {
        if (s_Streaming(u) && u->chunk_pending)
            return s_ConnectAndSend(u, timeout, eFlushP);
        return eIO_Ok;
    }
    unsigned int m = s_Method(u);
    if (m == eHttpMethod_Get || m == eHttpMethod_Head) {
        HTTP_LOG(u, 24, eSev_Error, "Illegal write (%lu byte%s) with %s",
                 static_cast<unsigned long>(size), size == 1 ? "" : "s",
                 m == eHttpMethod_Get ? "GET" : "HEAD");
        return eIO_Closed;
    }
    if (!s_Http11(u) && (u->flags & fHCF_EncodeOutput)) {
        size_t cap = size * 3;
        char* block = static_cast<char*>(std::malloc(cap));
        if (!block)
            return eIO_Unknown;
        size_t r, w;
        URL_Encode(buf, size, &r, block, cap, &w);
        // On success the block belongs to w_buf. The caller is told how many of its own bytes were
        // taken, not how many they became.
        if (!r || !BUF_AppendEx(&u->w_buf, block, cap, block, w)) {
            std::free(block);
            return eIO_Unknown;
        }
        *n_written = r;
        return eIO_Ok;
    }
    if (!s_Streaming(u)) {
        if (!BUF_Write(&u->w_buf, buf, size))
            return eIO_Unknown;
        *n_written = size;
        return eIO_Ok;
    }
    // w_buf has room for one framed chunk in this scheme, so the previous one has to be on its way
    // before it is overwritten.
    if (u->chunk_pending) {
        EIO_Status st = s_ConnectAndSend(u, timeout, eFlushP);
        if (st != eIO_Ok)
            return st;
    }
    BUF_Erase(u->w_buf);
    char head[32];
    // 26 bytes become "1a\r\n", the data and "\r\n", 4 + 26 + 2 = 32 bytes in all, which is what
    // w_len is set to.
    int hl = std::snprintf(head, sizeof(head), "%lx\r\n", static_cast<unsigned long>(size));
    if (!BUF_Write(&u->w_buf, head, static_cast<size_t>(hl)) || !BUF_Write(&u->w_buf, buf, size)
        || !BUF_Write(&u->w_buf, "\r\n", 2))
        return eIO_Unknown;
    u->chunk_pending = 1;
    u->w_len = BUF_Size(u->w_buf);
    *n_written = size;
    return eIO_Ok;
}

static EIO_Status s_VT_Flush(CONNECTOR c, const STimeout* timeout)
{
    SHttpConnHandle* u = s_H(c);
    if (!u->sock && !u->can_connect)
        return eIO_Closed;
    s_StoreTmo(&u->w_timeout, &u->ww, timeout);
    // Without this flag a flush has no effect and the request waits for the first read, so more
    // body data can still be added.
    if (!(u->flags & fHCF_FlushSends))
        return eIO_Ok;
    EIO_Status status = eIO_Ok;
    if (u->sock) {
        if (s_Streaming(u) && u->state <= eFinishing)
            status = s_ConnectAndSend(u, timeout, eFlushP);
    } else if (s_Streaming(u)) {
        // s_PreRead would send the closing chunk and end the body, so a streaming request is
        // pushed out without it.
        status = s_ConnectAndSend(u, timeout, eFlushP);
    } else {
        status = s_PreRead(u, timeout, eFlushP);
    }
    // As long as there is something to read, the caller can go on; a send error shows up once
    // r_buf is empty.
    return BUF_Size(u->r_buf) ? eIO_Ok : status;
}

static EIO_Status s_VT_Read(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                            const STimeout* timeout)
{
    SHttpConnHandle* u = s_H(c);
    if (BUF_Size(u->r_buf)) {
        // Gives a newly written request a chance to go out while old data is being read. Its
        // status is ignored here because the buffered bytes are valid either way.
        if (u->can_connect & 1)
            s_PreRead(u, timeout, eFlushP);
        *n_read = BUF_Read(u->r_buf, buf, size);
        return eIO_Ok;
    }
    if (!(u->can_connect & 1))
        return eIO_Closed;
    EIO_Status status = s_PreRead(u, timeout, eReadP);
    *n_read = BUF_Read(u->r_buf, buf, size);
    // Bytes already delivered win over an error, which is left for the next call to report.
    if (*n_read == size || status != eIO_Ok)
        return *n_read ? eIO_Ok : status;
    size_t x = 0;
    status = s_ReadBody(u, static_cast<char*>(buf) + *n_read, size - *n_read, &x);
    *n_read += x;
    return status;
}

static EIO_Status s_VT_Wait(CONNECTOR c, EIO_Event event, const STimeout* timeout)
{
    SHttpConnHandle* u = s_H(c);
    switch (event) {
    case eIO_Read: {
        if (BUF_Size(u->r_buf))
            return eIO_Ok;
        if (!u->can_connect)
            return eIO_Closed;
        if (u->can_connect & 1) {
            // Runs the whole exchange up to the response header. With eWait a timeout comes back
            // at once and costs no retry.
            EIO_Status st = s_PreRead(u, timeout, eWait);
            if (BUF_Size(u->r_buf))
                return eIO_Ok;
            if (st != eIO_Ok)
                return st;
        }
        if (!u->sock)
            return eIO_Closed;
        EIO_Status rs = SOCK_Status(u->sock, eIO_Read);
        return rs != eIO_Ok ? rs : SOCK_Wait(u->sock, eIO_Read, timeout);
    }
    case eIO_Write:
        if (!u->can_connect)
            return eIO_Closed;
        // Data can just be buffered here, or it would start a new exchange. The exception is a
        // connector without fHCF_Reconnect that has a socket, where another write would be
        // refused.
        if (!s_Streaming(u) || (u->sock && u->state > eFinishing))
            return !(u->can_connect & 2) && u->sock ? eIO_Closed : eIO_Ok;
        if (!u->sock && !BUF_Size(u->w_buf))
            return eIO_Ok;
        {
            EIO_Status st = s_ConnectAndSend(u, timeout, eFlushP);
            if (st != eIO_Ok)
                return st;
            // Waiting on the socket makes sense only while the request is still open for more
            // chunks.
            return u->state == eSending ? SOCK_Wait(u->sock, eIO_Write, timeout) : eIO_Ok;
        }
    default:
        return eIO_InvalidArg;
    }
}

static EIO_Status s_VT_Status(CONNECTOR c, EIO_Event dir)
{
    SHttpConnHandle* u = s_H(c);
    if (u->sock)
        return SOCK_Status(u->sock, dir);
    return u->can_connect ? eIO_Ok : eIO_Closed;
}

static EIO_Status s_VT_Close(CONNECTOR c, const STimeout* timeout)
{
    SHttpConnHandle* u = s_H(c);
    // A body that was written but not sent goes out now, or closing would lose it. The result is
    // not checked, and eDrop keeps most retry messages quiet.
    if ((u->can_connect & 1)
        && ((!u->sock && BUF_Size(u->w_buf)) || (u->flags & fHCF_FlushSends)))
        s_PreRead(u, timeout, eDrop);
    s_EndExchange(u, timeout, false);
    BUF_Erase(u->w_buf);
    return eIO_Ok;
}

static void s_Setup(CONNECTOR c)
{
    static const SConnectorMethods kMethods = {
        s_VT_GetType, s_VT_Descr, s_VT_Open, s_VT_Wait, s_VT_Write,
        s_VT_Flush, s_VT_Read, s_VT_Status, s_VT_Close
    };
    // The method table is filled by position, so its order must follow the fields of
    // SConnectorMethods.
    CONNECTOR_SetMethods(c, kMethods, s_H(c)->net_info->timeout);
}

static void s_DestroyHandle(SHttpConnHandle* u);

static void s_Destroy(CONNECTOR c)
{
    s_DestroyHandle(s_H(c));
    std::free(c);
}

/// The handle; in tunnel mode it speaks CONNECT to the proxy of net_info.
static SHttpConnHandle* s_CreateHandle(const SConnNetInfo* net_info,
                                       const char* user_header, THttpConnFlags flags,
                                       bool tunnel)
{
    // Works on its own copy, so redirects and added headers do not show in the caller's structure.
    SConnNetInfo* ni = net_info ? ConnNetInfo_Clone(net_info) : ConnNetInfo_Create(nullptr);
    if (!ni)
        return nullptr;
    if (tunnel) {
        if (!ni->http_proxy_host[0] || !ni->http_proxy_port) {
            ConnNetInfo_Destroy(ni);
            return nullptr;
        }
        ni->http11 = 0;
        ni->path[0] = ni->args[0] = '\0';
        ni->req_method = eHttpMethod_Connect;
        // The page that led here is no business of the proxy; the stored value and any such header
        // line both go.
        std::free(const_cast<char*>(ni->http_referer));
        ni->http_referer = nullptr;
        ConnNetInfo_DeleteUserHeader(ni, "Referer:");
        flags |= fHCF_NoRequestIds;
    } else {
        // The version bit moves into the http11 flag, leaving the bare method in req_method.
        if (ni->req_method & fHttpMethod_V11) {
            ni->http11 = 1;
            ni->req_method &= ~fHttpMethod_V11;
        }
        if (ni->http11 && (flags & fHCF_SendAuthFirst))
            ni->http_push_auth = 1;
        // CONNECT is reserved for the tunnel functions, since a connector has no way to hand over
        // the raw socket.
        if (ni->req_method == eHttpMethod_Connect
            || (ni->scheme != eScheme_Unspec && ni->scheme != eScheme_Https
                && ni->scheme != eScheme_Http)) {
            ConnNetInfo_Destroy(ni);
            return nullptr;
        }
        if (ni->scheme == eScheme_Unspec)
            ni->scheme = eScheme_Http;
        // A fragment is meant for the client side and is not sent.
        if (char* frag = std::strchr(ni->args, '#'))
            *frag = '\0';
        if (user_header && *user_header)
            ConnNetInfo_OverrideUserHeader(ni, user_header);
    }
    // At least one try has to be allowed, since a limit of 0 makes s_Adjust give up and is used
    // later to mark a fatal answer.
    if (!ni->max_try || (flags & fHCF_SingleTry))
        ni->max_try = 1;

    SHttpConnHandle* u = new (std::nothrow) SHttpConnHandle{};
    if (!u) {
        ConnNetInfo_Destroy(ni);
        return nullptr;
    }
    bool own_referer = false;
    const char* h = ni->http_user_header;
    // Done after the header changes above, so lines from both net_info and user_header are seen. A
    // session id supplied by the caller switches the automatic ids off.
    while (h && *h) {
        if (strncasecmp(h, "Referer:", 8) == 0)
            own_referer = true;
        else if (strncasecmp(h, "Host:", 5) == 0)
            u->own_host = 1;
        else if (strncasecmp(h, "VORN-SID:", 9) == 0)
            flags |= fHCF_NoRequestIds;
        h = std::strchr(h, '\n');
        if (h)
            ++h;
    }
    const char* app = CORE_GetAppName();
    if (app && *app) {
        char ua[128];
        std::snprintf(ua, sizeof(ua), "User-Agent: %.80s", app);
        ConnNetInfo_ExtendUserHeader(ni, ua);
    }
    if (!own_referer && ni->http_referer && *ni->http_referer) {
        std::string line = std::string("Referer: ") + ni->http_referer;
        ConnNetInfo_AppendUserHeader(ni, line.c_str());
    }
    if (ni->external)
        ConnNetInfo_OverrideUserHeader(ni, "VORN-External: Y");

    u->net_info = ni;
    // Stored after the scan, which may have added fHCF_NoRequestIds.
    u->flags = flags;
    // The flag settles it as yes, a tunnel without the flag as no, and otherwise 2 leaves the
    // lookup to s_InsecureOk.
    u->insecure_ok = flags & fHCF_AllowInsecureRedirect ? 1 : tunnel ? 0 : 2;
    u->errors_only = 2;
    u->expected = kUnknown;
    return u;
}

// Does not touch the socket, so callers must have dropped it or handed it over before this.
static void s_DestroyHandle(SHttpConnHandle* u)
{
    if (u->cleanup)
        u->cleanup(u->user_data);
    ConnNetInfo_Destroy(u->net_info);
    BUF_Destroy(u->http);
    BUF_Destroy(u->r_buf);
    BUF_Destroy(u->w_buf);
    delete u;
}

static CONNECTOR s_Create(const SConnNetInfo* net_info, const char* user_header,
                          THttpConnFlags flags, FHttpParseHeader parse_header, void* user_data,
                          FHttpAdjust adjust, FHttpCleanup cleanup)
{
    SHttpConnHandle* u = s_CreateHandle(net_info, user_header, flags, false);
    CONNECTOR c = u ? static_cast<CONNECTOR>(std::calloc(1, sizeof(*c))) : nullptr;
    if (!c) {
        // cleanup is not set yet at this point, so after a failed creation user_data still belongs
        // to the caller.
        if (u)
            s_DestroyHandle(u);
        return nullptr;
    }
    u->parse_header = parse_header;
    u->user_data = user_data;
    u->adjust = adjust;
    u->cleanup = cleanup;
    c->handle = u;
    c->setup = s_Setup;
    c->destroy = s_Destroy;
    return c;
}

CONNECTOR HTTP_CreateConnector(const SConnNetInfo* net_info, const char* user_header,
                               THttpConnFlags flags)
{
    return s_Create(net_info, user_header, flags, nullptr, nullptr, nullptr, nullptr);
}

EIO_Status HTTP_CreateTunnelEx(const SConnNetInfo* net_info, THttpConnFlags flags,
                               const void* init_data, size_t init_size, SOCK* sock)
{
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    if (!net_info)
        return eIO_InvalidArg;
    // Fails when net_info names no proxy host or port, which is reported as an invalid argument.
    SHttpConnHandle* u = s_CreateHandle(net_info, nullptr, flags | fHCF_DiscardUnread, true);
    if (!u)
        return eIO_InvalidArg;
    s_StoreTmo(&u->o_timeout, &u->oo, u->net_info->timeout);
    s_StoreTmo(&u->w_timeout, &u->ww, u->net_info->timeout);
    // There is no s_VT_Open on this path, so the timeouts and can_connect are set by hand; with
    // can_connect left at 0 no connection would be made.
    u->can_connect = u->flags & fHCF_Reconnect ? 3 : 1;
    if (init_data && init_size) {
        BUF_Prepend(&u->w_buf, init_data, init_size);
        std::snprintf(u->net_info->args, sizeof(u->net_info->args), "[%lu]",
                      static_cast<unsigned long>(init_size));
    }
    EIO_Status status = s_PreRead(u, u->net_info->timeout, eWait);
    if (status == eIO_Ok && u->sock) {
        *sock = u->sock;
        // The caller owns the socket from here on, and with it whatever the target sends through
        // the tunnel.
        u->sock = nullptr;
    } else {
        s_DropSocket(u);
        // The proxy's answer says more than the general status, so known codes replace it. With no
        // answer the code is 0 and the status stays, except that success without a socket must not
        // be reported as success.
        switch (u->status_code) {
        case 404:
        case 426: status = eIO_InvalidArg;   break;
        case 403: status = eIO_Closed;       break;
        case 503: status = eIO_NotSupported; break;
        default:  if (status == eIO_Ok) status = eIO_Unknown; break;
        }
    }
    s_DestroyHandle(u);
    return status;
}

EIO_Status HTTP_CreateTunnel(const SConnNetInfo* net_info, THttpConnFlags flags, SOCK* sock)
{
    return HTTP_CreateTunnelEx(net_info, flags, nullptr, 0, sock);
}

CONNECTOR HTTP_CreateConnectorEx(const SConnNetInfo* net_info, THttpConnFlags flags,
                                 FHttpParseHeader parse_header, void* user_data,
                                 FHttpAdjust adjust, FHttpCleanup cleanup)
{
    return s_Create(net_info, nullptr, flags, parse_header, user_data, adjust, cleanup);
}

}  // namespace vorn
