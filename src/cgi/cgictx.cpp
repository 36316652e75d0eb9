/// @file cgictx.cpp
/// The context of one CGI request.

#include <cgi/cgictx.hpp>
#include <cgi/cgiapp.hpp>

#include <connect/vorn_util.hpp>
#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vorn_safe_static.hpp>

#include "cgi_params.hpp"

#include <algorithm>
#include <poll.h>
#include <vector>
#include <stdexcept>

namespace vorn {

// RetrieveTrackingId uses this name twice: first for a request entry, later for a cookie.
// x_InitSession then sends the chosen id back under the same name.
VORN_PARAM_DEF_EX(std::string, CGI, TrackingCookieName, "vorn_sid", fParam_NoThread, );

// No site domain is built in: the cookie is host-only until configured.
VORN_PARAM_DEF_EX(std::string, CGI, TrackingCookieDomain, "", fParam_NoThread, );

VORN_PARAM_DEF_EX(std::string, CGI, TrackingCookiePath, "/", fParam_NoThread, );

// Stops the cookie only; x_InitSession still picks a tracking id and gives it to the request
// context.
VORN_PARAM_DEF_EX(bool, CGI, DisableTrackingCookie, false, fParam_NoThread, );

// When on, s_AcceptId turns down the literal id "UNK_SESSION", and RetrieveTrackingId moves on to
// its next source.
VORN_PARAM_DEF_EX(bool, CGI, Discard_UNK_SESSION, false, fParam_NoThread,
                  VORN_CGI_DISCARD_UNK_SESSION);

// Also gates the JSONP callback: with this off, ProcessCORSRequest returns before it looks at
// either the origin or the callback.
VORN_PARAM_DEF_EX(bool, CGI, CORS_Enable, false, fParam_NoThread, CGI_CORS_ENABLE);
// No cross-origin access until a deployer names the allowed origins.
VORN_PARAM_DEF_EX(std::string, CGI, CORS_Allow_Origin, "", fParam_NoThread,
                  CGI_CORS_ALLOW_ORIGIN);
// Matched by exact, case-sensitive comparison against the method a preflight asks for, and sent
// back as written here when the preflight passes.
VORN_PARAM_DEF_EX(std::string, CGI, CORS_Allow_Methods, "GET, POST, OPTIONS",
                  fParam_NoThread, CGI_CORS_ALLOW_METHODS);
VORN_PARAM_DEF_EX(std::string, CGI, CORS_Allow_Headers, "", fParam_NoThread,
                  CGI_CORS_ALLOW_HEADERS);
// Has no effect while the allowed origin setting is "*".
VORN_PARAM_DEF_EX(bool, CGI, CORS_Allow_Credentials, false, fParam_NoThread,
                  CGI_CORS_ALLOW_CREDENTIALS);
// Sent on answers to actual cross-origin requests, not on preflight answers; an empty value leaves
// the header out.
VORN_PARAM_DEF_EX(std::string, CGI, CORS_Expose_Headers, "", fParam_NoThread,
                  CGI_CORS_EXPOSE_HEADERS);
VORN_PARAM_DEF_EX(std::string, CGI, CORS_Max_Age, "", fParam_NoThread, CGI_CORS_MAX_AGE);
// Consulted only for requests without an Origin header, since one with an Origin goes through the
// origin check instead.
VORN_PARAM_DEF_EX(bool, CGI, CORS_JQuery_Callback_Enable, false, fParam_NoThread,
                  CGI_CORS_JQUERY_CALLBACK_ENABLE);
// "*" accepts any callback that passes s_IsSafeCallback; another value must open the callback
// name, ignoring case.
VORN_PARAM_DEF_EX(std::string, CGI, CORS_JQuery_Callback_Prefix, "*", fParam_NoThread,
                  CGI_CORS_JQUERY_CALLBACK_PREFIX);

const char* CCtxMsgString::sm_nl = "\n";

std::ostream& CCtxMsgString::Write(std::ostream& os) const
{
    return os << m_Message << sm_nl;
}

namespace {

// Gives GetRequestValue something to return by reference when a name is missing. It is shared by
// all contexts, so it must stay unchanged.
CSafeStatic<CCgiEntry> s_EmptyRequestValue;

// A tracking id becomes the session id and goes back out in the tracking
// header line and cookie, which carries no tab either: one that fails is
// never taken, whatever session ids the configuration allows.
bool s_ValidId(const std::string& id)
{
    return CRequestContext::IsValidSessionID(id) && CRequestContext::IsValidHeaderValue(id)
        && id.find('\t') == std::string::npos;
}

// Filter for ids that arrive bare. An empty one fails, so callers can pass a missing header or
// cookie value straight in.
bool s_AcceptId(const std::string& id)
{
    return !id.empty() && (!TCGI_Discard_UNK_SESSION::GetDefault() || id != "UNK_SESSION")
        && s_ValidId(id);
}

// "user@<id>SID" carries the id after the "@".
bool s_EmbeddedId(const std::string& value, std::string& id)
{
    std::string user, rest;
    if ( !NStr::SplitInTwo(value, "@", user, rest) ) {
        return false;
    }
    // The "SID" ending is tested but kept as part of the id: "bob@0123SID" gives "0123SID". On
    // failure id is left untouched, so the caller can reuse the same variable for its next source.
    if (rest.size() > 2 && rest.compare(rest.size() - 3, 3, "SID") == 0
        && s_ValidId(rest)) {
        id = rest;
        return true;
    }
    return false;
}

// The leading space matters in both lists: they are appended directly to the configured header
// list, and it keeps the last configured name apart from the first one here.
const char* const kSimpleRequestHeaders =
    " Accept Accept-Language Content-Language Content-Type";
const char* const kFurtherRequestHeaders =
    " Origin Cache-Control Expires Last-Modified Pragma X-Accept-Charset X-Accept"
    " X-Requested-With VORN-SID VORN-PHID";

// Turns a header name into the form used for CGI variables, so "Access-Control-Request-Method"
// becomes "ACCESS_CONTROL_REQUEST_METHOD".
std::string s_HeaderToHttp(const char* name)
{
    std::string var(name);
    NStr::ReplaceInPlace(var, "-", "_");
    NStr::ToUpper(var);
    return var;
}

// Commas and spaces both separate, and runs of them count as one, so "GET, POST" and "GET POST"
// give the same two pieces. No piece is empty, which s_IsAllowedOrigin relies on when it reads
// entry[0].
std::vector<std::string> s_SplitList(const std::string& list)
{
    std::vector<std::string> pieces;
    NStr::Split(list, ", ", pieces, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    return pieces;
}

// The host of "scheme://host[:port]", or the text itself without a scheme.
std::string s_OriginHost(const std::string& origin)
{
    size_t start = origin.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = origin.find_first_of(":/", start);
    return origin.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// An entry allows the whole origin, or its host at a "." boundary, so that
// "example.org" lets in "sub.example.org" but not "evil-example.org".
bool s_IsAllowedOrigin(const std::string& origin, const std::string& allowed)
{
    if (allowed.empty()) {
        return false;
    }
    // The wildcard counts only as the whole setting; inside a longer list "*" is compared like any
    // other entry.
    if (allowed == "*") {
        return true;
    }
    const std::string host = s_OriginHost(origin);
    for (const std::string& entry : s_SplitList(allowed)) {
        if (entry == origin || entry == host) {
            return true;
        }
        // The strict size test comes first so the index of the character before the suffix cannot
        // wrap below zero. With the entry "example.org" (11 characters), "sub.example.org" (15)
        // has "." at index 3 and passes, while "evil-example.org" (16) has "-" at index 4 and
        // fails. An entry that starts with "." brings its own boundary.
        if (host.size() > entry.size()
            && host.compare(host.size() - entry.size(), entry.size(), entry) == 0
            && (entry[0] == '.' || host[host.size() - entry.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

// Only a plain script name: the callback is written before "(" in the body.
bool s_IsSafeCallback(const std::string& callback)
{
    if (callback.empty() || (callback[0] >= '0' && callback[0] <= '9')) {
        return false;
    }
    // Dots are allowed so that a member such as "jQuery.cb1" passes; "cb(1)" fails at the
    // parenthesis.
    for (char c : callback) {
        if ( !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '$' || c == '.') ) {
            return false;
        }
    }
    return true;
}

// Accepts 0x20 through 0x7e, so line breaks, tabs, DEL and non-ASCII bytes fail.
// ProcessCORSRequest needs this because it copies the origin into a response header.
bool s_IsPrintable(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f) {
            return false;
        }
    }
    return true;
}

// Writes the 403 header at once and returns true, so that ProcessCORSRequest can return the result
// directly as "request handled". The cookie has to be disabled before the header is written.
bool s_RefuseCORS(CCgiResponse& response)
{
    response.DisableTrackingCookie();
    response.SetStatus(CCgiException::e403_Forbidden);
    response.WriteHeader(response.out());
    return true;
}

} // namespace


// Returns true when the answer has already been written, for a refusal or a completed preflight,
// and the caller must then produce no output of its own. False means normal processing goes on,
// possibly with CORS headers or a JSONP callback set on the response.
bool CCgiContext::ProcessCORSRequest(const CCgiRequest& request, CCgiResponse& response)
{
    if ( !TCORS_Enable::GetDefault() ) {
        return false;
    }
    const CCgiRequest::ERequestMethod method = request.GetRequestMethod();
    const std::string& origin = request.GetRandomProperty(s_HeaderToHttp("Origin"), true);
    // Without an Origin there is nothing to check against the allowed list; such a request can at
    // most get its answer wrapped in a callback.
    if (origin.empty()) {
        const std::string callback = request.GetEntry("callback").GetValue();
        if (TCORS_JQueryCallbackEnable::GetDefault()
            && (method == CCgiRequest::eMethod_GET || method == CCgiRequest::eMethod_POST
                || method == CCgiRequest::eMethod_Other)
            && s_IsSafeCallback(callback)) {
            const std::string prefix = TCORS_JQueryCallbackPrefix::GetDefault();
            // The length test guards the comparison: a callback shorter than the prefix cannot
            // match. With the prefix "jquery", "jQuery123" is accepted because case is ignored.
            if (prefix == "*" || (prefix.size() <= callback.size()
                                  && NStr::EqualNocase(callback.substr(0, prefix.size()), prefix))) {
                response.SetJsonpCallback(callback);
            }
        }
        return false;
    }

    const std::string allowed = TCORS_AllowOrigin::GetDefault();
    if ( !s_IsPrintable(origin) || !s_IsAllowedOrigin(origin, allowed) ) {
        return s_RefuseCORS(response);
    }
    // A wildcard lets any page read the answer, so never with credentials.
    const bool credentials = TCORS_AllowCredentials::GetDefault() && allowed != "*";

    // Anything but OPTIONS is the actual request: it gets its headers here and returns false so
    // the application still runs. The rest of the method answers preflights.
    if (method != CCgiRequest::eMethod_OPTIONS) {
        response.SetHeaderValue("Access-Control-Allow-Origin", origin);
        if (credentials) {
            response.SetHeaderValue("Access-Control-Allow-Credentials", "true");
        }
        const std::string expose = TCORS_ExposeHeaders::GetDefault();
        if ( !expose.empty() ) {
            response.SetHeaderValue("Access-Control-Expose-Headers", expose);
        }
        return false;
    }

    const std::string& req_method =
        request.GetRandomProperty(s_HeaderToHttp("Access-Control-Request-Method"), true);
    const std::string& req_headers =
        request.GetRandomProperty(s_HeaderToHttp("Access-Control-Request-Headers"), true);
    // A preflight must name the method it wants; an OPTIONS request with an Origin but no such
    // header is refused.
    if (req_method.empty()) {
        return s_RefuseCORS(response);
    }
    const std::string methods = TCORS_AllowMethods::GetDefault();
    const std::vector<std::string> method_list = s_SplitList(methods);
    // An empty method list matches nothing, so it refuses every preflight that gets this far.
    if (std::find(method_list.begin(), method_list.end(), req_method) == method_list.end()) {
        return s_RefuseCORS(response);
    }
    const std::string allow_headers = TCORS_AllowHeaders::GetDefault();
    if ( !req_headers.empty() ) {
        std::string have_text = allow_headers + kSimpleRequestHeaders + kFurtherRequestHeaders;
        std::string want_text = req_headers;
        // Both sides are upper-cased because header names do not depend on case, so
        // "x-requested-with" matches "X-Requested-With".
        std::vector<std::string> have = s_SplitList(NStr::ToUpper(have_text));
        std::vector<std::string> want = s_SplitList(NStr::ToUpper(want_text));
        std::sort(have.begin(), have.end());
        std::sort(want.begin(), want.end());
        // Since both lists are sorted, one forward walk is enough: h never moves back, and names
        // in have that were not asked for are skipped. Running off the end means a requested
        // header is not allowed, and the whole preflight is refused.
        size_t h = 0;
        for (const std::string& w : want) {
            while (h < have.size() && have[h] != w) {
                ++h;
            }
            if (h == have.size()) {
                return s_RefuseCORS(response);
            }
            ++h;
        }
    }

    response.SetHeaderValue("Access-Control-Allow-Origin", origin);
    if (credentials) {
        response.SetHeaderValue("Access-Control-Allow-Credentials", "true");
    }
    if ( !methods.empty() ) {
        response.SetHeaderValue("Access-Control-Allow-Methods", methods);
    }
    // With "X-Foo" configured this sends "X-Foo, Origin, Cache-Control, ..."; with nothing
    // configured the built-in further names are still sent.
    response.SetHeaderValue("Access-Control-Allow-Headers",
                            NStr::Join(s_SplitList(allow_headers + kFurtherRequestHeaders), ", "));
    const std::string max_age = TCORS_MaxAge::GetDefault();
    if ( !max_age.empty() ) {
        response.SetHeaderValue("Access-Control-Max-Age", max_age);
    }
    // A preflight answer carries neither the tracking cookie nor the VORN-PHID header; both must
    // be dropped before WriteHeader sends the header.
    response.DisableTrackingCookie();
    response.RemoveHeaderValue("VORN-PHID");
    response.WriteHeader(response.out());
    return true;
}


// A null args or env falls back to the application's own. The session is set up last because it
// reads the request's cookies and entries and is attached to the response.
CCgiContext::CCgiContext(CCgiApplication& app,
                         const CVornArguments* args, const CVornEnvironment* env,
                         std::istream* inp, std::ostream* out,
                         int ifd, int ofd, size_t errbuf_size, int flags)
    : m_App(&app),
      m_Request(new CCgiRequest(args ? args : &app.GetArguments(),
                                env ? env : &app.GetEnvironment(),
                                inp, flags, ifd, errbuf_size)),
      m_Response(out, ofd)
{
    x_LinkResponse(flags);
    x_InitSession(flags, 0);
}

// Works without an application: args and env are passed on as they are, and GetConfig, GetResource
// and the loading of a server context throw. The given storage goes to the session with
// eTakeOwnership, so the caller must not delete it.
CCgiContext::CCgiContext(ICgiSessionStorage* storage,
                         const CVornArguments* args, const CVornEnvironment* env,
                         std::istream* inp, std::ostream* out,
                         int ifd, int ofd, size_t errbuf_size, int flags)
    : m_App(0),
      m_Request(new CCgiRequest(args, env, inp, flags, ifd, errbuf_size)),
      m_Response(out, ofd)
{
    x_LinkResponse(flags);
    x_InitSession(flags, storage);
}

CCgiContext::CCgiContext(CCgiApplication& app, std::istream* is, std::ostream* os, int flags)
    : m_App(&app),
      m_Request(new CCgiRequest(static_cast<const CVornArguments*>(0), 0, 0, 0, -1, 256)),
      m_Response(os, -1)
{
    // The request is built empty and filled from the stream here. This must come before
    // x_InitSession, which looks for the tracking id in the request's contents.
    m_Request->Deserialize(*is, flags);
    x_InitSession(flags, 0);
}

CCgiContext::~CCgiContext(void)
{
}

// The request must already be parsed, since its method is copied into the response here rather
// than looked up later.
void CCgiContext::x_LinkResponse(int flags)
{
    m_Response.SetMethod(m_Request->GetRequestMethod());
    m_Response.AttachRequest(m_Request.get());
    if (flags & CCgiRequest::fNoTrackingCookie) {
        m_Response.DisableTrackingCookie();
    }
}

// Common gate for the accessors that need an application; it turns a null m_App into an exception
// instead of a null dereference.
const CCgiApplication& CCgiContext::x_GetApp(void) const
{
    if ( !m_App ) {
        VORN_THROW(CCgiAppException, eAppError, "NULL CCgiApplication in CCgiContext");
    }
    return *m_App;
}

CVornRegistry& CCgiContext::GetConfig(void)
{
    // Called just for its null check: it returns a const application, while this overload needs
    // the modifiable registry and so goes through m_App.
    x_GetApp();
    return m_App->GetRegistry();
}

const CVornRegistry& CCgiContext::GetConfig(void) const
{
    return x_GetApp().GetRegistry();
}

CVornResource& CCgiContext::GetResource(void)
{
    return x_GetApp().x_GetResource();
}

const CVornResource& CCgiContext::GetResource(void) const
{
    return x_GetApp().x_GetResource();
}

// Loads the server context on first use and keeps it in m_ServerContext for later calls. A failed
// load is logged and thrown but not remembered, so the next call tries again.
CCgiServerContext& CCgiContext::x_GetServerContext(void) const
{
    if ( !m_ServerContext ) {
        x_GetApp();
        CCgiServerContext* loaded =
            m_App->LoadServerContext(const_cast<CCgiContext&>(*this));
        if ( !loaded ) {
            ERR_POST_XX(502, 12, Error << "CCgiContext::GetServerContext: no server context set");
            throw std::runtime_error("no server context set");
        }
        m_ServerContext.reset(loaded);
    }
    return *m_ServerContext;
}

// Returns a reference into the request's entries, or to the shared empty value if the name is
// missing. Repeated names are tolerated only when value, filename and content type agree:
// "a=1&a=1" returns 1, "a=1&a=2" throws.
const CCgiEntry& CCgiContext::GetRequestValue(const std::string& name, bool* is_found) const
{
    const TCgiEntries& entries = m_Request->GetEntries();
    std::pair<TCgiEntries::const_iterator, TCgiEntries::const_iterator> range =
        entries.equal_range(name);
    if (range.first == range.second) {
        if (is_found) {
            *is_found = false;
        }
        return s_EmptyRequestValue.Get();
    }
    // Set before the duplicate check, so is_found is already true when that check throws.
    if (is_found) {
        *is_found = true;
    }
    const CCgiEntry& first = range.first->second;
    for (TCgiEntries::const_iterator it = std::next(range.first); it != range.second; ++it) {
        const CCgiEntry& other = it->second;
        if (first.GetValue() != other.GetValue()
            || first.GetFilename() != other.GetFilename()
            || first.GetContentType() != other.GetContentType()) {
            throw std::runtime_error("duplicate entries in request with name: " + name + ": "
                                     + first.GetValue() + "!=" + other.GetValue());
        }
    }
    return first;
}

// Adds beside entries of the same name rather than replacing them; if the new one differs, a later
// GetRequestValue for that name throws.
void CCgiContext::AddRequestValue(const std::string& name, const CCgiEntry& value)
{
    m_Request->GetEntries().insert(TCgiEntries::value_type(name, value));
}

void CCgiContext::RemoveRequestValues(const std::string& name)
{
    m_Request->GetEntries().erase(name);
}

void CCgiContext::ReplaceRequestValue(const std::string& name, const CCgiEntry& value)
{
    // Clearing the name first leaves exactly one entry under it, so GetRequestValue cannot run
    // into conflicting duplicates.
    RemoveRequestValues(name);
    AddRequestValue(name, value);
}

// Builds the URL once and caches it in m_SelfURL. With no server name it returns the empty string
// and caches nothing, so a later call starts over.
const std::string& CCgiContext::GetSelfURL(void) const
{
    if ( !m_SelfURL.empty() ) {
        return m_SelfURL;
    }
    // The front end's own idea of the URL is trusted as given.
    const std::string& duv = m_Request->GetRandomProperty("DUV_URL", true);
    // This path leaves m_SecureMode unset; IsSecure then works it out from the URL and the request
    // properties.
    if ( !duv.empty() ) {
        m_SelfURL = duv;
        return m_SelfURL;
    }
    const std::string& server = m_Request->GetProperty(eCgiProp_ServerName);
    if (server.empty()) {
        return m_SelfURL;
    }
    const bool secure =
        NStr::EqualNocase(m_Request->GetRandomProperty("HTTPS", false), "on")
        || NStr::EqualNocase(m_Request->GetRandomProperty("X_FORWARDED_PROTO", true), "https");
    // Stored as a side effect so that IsSecure agrees with the scheme chosen for the URL.
    m_SecureMode = secure ? eSecure_On : eSecure_Off;
    std::string url = secure ? "https://" : "http://";
    url += server;

    const std::string& port = m_Request->GetProperty(eCgiProp_ServerPort);
    // The port is left out when the scheme already implies it: 443 for https, 80 for http. Port 80
    // under https is still written.
    bool drop_port = (secure && port == "443") || (!secure && port == "80");
    // Covers a server name that already ends in the port: "host:8080" with port "8080" must not
    // become "host:8080:8080". The extra 2 in the size test leaves room for the colon and at least
    // one host character, and keeps the index in range.
    if ( !drop_port && server.size() >= port.size() + 2
         && server.compare(server.size() - port.size(), port.size(), port) == 0
         && server[server.size() - port.size() - 1] == ':' ) {
        drop_port = true;
    }
    if ( !drop_port && !port.empty() ) {
        url += ":" + port;
    }

    std::string path = m_Request->GetRandomProperty("SCRIPT_URL", false);
    if (path.empty()) {
        path = m_Request->GetProperty(eCgiProp_ScriptName);
    }
    // The URL ends with the path, so anything from the first "?" on is cut.
    size_t query = path.find('?');
    if (query != std::string::npos) {
        path.resize(query);
    }
    // One pass: "///" becomes "//".
    for (size_t pos = 0; (pos = path.find("//", pos)) != std::string::npos; ++pos) {
        path.replace(pos, 2, "/");
    }
    url += path;
    m_SelfURL = url;
    return m_SelfURL;
}

bool CCgiContext::IsSecure(void) const
{
    if (m_SecureMode != eSecure_NotSet) {
        return m_SecureMode == eSecure_On;
    }
    const std::string& url = GetSelfURL();
    if (url.size() >= 8 && NStr::EqualNocase(url.substr(0, 8), "https://")) {
        m_SecureMode = eSecure_On;
    } else if (NStr::EqualNocase(m_Request->GetRandomProperty("HTTPS", false), "on")) {
        m_SecureMode = eSecure_On;
    } else {
        m_SecureMode =
            NStr::EqualNocase(m_Request->GetRandomProperty("X_FORWARDED_PROTO", true), "https")
            ? eSecure_On : eSecure_Off;
    }
    return m_SecureMode == eSecure_On;
}

CCgiContext::TStreamStatus CCgiContext::GetStreamStatus(STimeoutTag* timeout) const
{
    const int ifd = m_Request->GetInputFD();
    const int ofd = m_Response.GetOutputFD();
    // A negative descriptor means that side is not available; with neither there is nothing to
    // poll.
    if (std::max(ifd, ofd) < 0) {
        return 0;
    }
    // poll, not select: a descriptor past the select set's size is fine.
    struct pollfd fds[2];
    // Only valid descriptors are packed into fds, so an entry's index does not tell input from
    // output; the loop below compares descriptors instead.
    nfds_t n = 0;
    if (ifd >= 0) {
        fds[n].fd = ifd;
        fds[n].events = POLLIN;
        fds[n].revents = 0;
        ++n;
    }
    if (ofd >= 0) {
        fds[n].fd = ofd;
        fds[n].events = POLLOUT;
        fds[n].revents = 0;
        ++n;
    }
    // No timeout means an immediate check, not an endless wait. 1 second and 500000 microseconds
    // give 1500 ms; a remainder under a millisecond is dropped.
    const int ms = timeout ? int(timeout->sec * 1000 + timeout->usec / 1000) : 0;
    // A timeout and a poll error look the same to the caller: nothing is ready.
    if (::poll(fds, n, ms) <= 0) {
        return 0;
    }
    TStreamStatus result = 0;
    for (nfds_t i = 0; i < n; ++i) {
        // A hang-up counts as input ready, because a read then returns the remaining data or end
        // of file without blocking.
        if (fds[i].fd == ifd && ifd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
            result |= fInputReady;
        }
        if (fds[i].fd == ofd && ofd >= 0 && (fds[i].revents & POLLOUT)) {
            result |= fOutputReady;
        }
    }
    return result;
}

// Records a failure instead of throwing, so that construction can finish; CheckStatus raises it
// later.
void CCgiContext::x_SetStatus(CCgiException::EStatusCode code, const std::string& message) const
{
    m_StatusCode = code;
    m_StatusMessage = message;
}

// Throws the status stored by x_SetStatus, if there is one. The status is not cleared, so each
// further call throws again.
void CCgiContext::CheckStatus(void) const
{
    if (m_StatusCode == CCgiException::eNoStatus) {
        return;
    }
    CCgiException ex(DIAG_COMPILE_INFO, 0, CCgiException::eUnknown, m_StatusMessage);
    ex.SetCgiStatus(m_StatusCode, std::string());
    throw ex;
}

std::ostream& CCgiContext::WriteMsg(std::ostream& os) const
{
    for (const auto& msg : m_Msg) {
        msg->Write(os);
    }
    return os;
}

// Tries the sources in a fixed order and returns the first acceptable id; an unacceptable one is
// passed over without an error. Explicit request entries under the cookie name come first, a newly
// set id last. Changing the order changes which id wins when a request carries several.
std::string CCgiContext::RetrieveTrackingId(void) const
{
    const std::string cookie_name = TCGI_TrackingCookieName::GetDefault();
    bool found = false;
    const CCgiEntry& entry = m_Request->GetEntry(cookie_name, &found);
    if (found && s_AcceptId(entry.GetValue())) {
        return entry.GetValue();
    }
    std::string id;
    const CCgiCookies& cookies = m_Request->GetCookies();
    if (const CCgiCookie* ck = cookies.Find("WebDravoUser")) {
        if (s_EmbeddedId(ck->GetValue(), id)) {
            return id;
        }
    }
    if (const CCgiCookie* ck = cookies.Find(cookie_name, "", "")) {
        if (s_AcceptId(ck->GetValue())) {
            return ck->GetValue();
        }
    }
    if (const CCgiCookie* ck = cookies.Find("WebEnv")) {
        if (s_EmbeddedId(ck->GetValue(), id)) {
            return id;
        }
    }
    // The same two names as the cookies above, now as request entries, with the same "@" form
    // required.
    for (const char* name : { "WebDravoUser", "WebEnv" }) {
        found = false;
        const CCgiEntry& e = m_Request->GetEntry(name, &found);
        if (found && s_EmbeddedId(e.GetValue(), id)) {
            return id;
        }
    }
    std::string tag = TCGI_TrackingTagName::GetDefault();
    NStr::ReplaceInPlace(tag, "-", "_");
    // The header may hold several ids; the last one is taken and then has to pass the same filter
    // as the others.
    id = CRequestContext::SelectLastSessionID(m_Request->GetRandomProperty(tag, true));
    if (s_AcceptId(id)) {
        return id;
    }
    CRequestContext& rctx = GetDiagContext().GetRequestContext();
    // An id already in the diagnostic context is used only after everything the request itself
    // carries.
    if (rctx.IsSetSessionID() || !GetDiagContext().GetDefaultSessionID().empty()) {
        id = rctx.GetSessionID();
        if (s_AcceptId(id)) {
            return id;
        }
    }
    return rctx.SetSessionID();
}

// Final step of all the constructors. It creates the session and ties it to request and response,
// then settles the tracking id and its cookie, and last passes the connection's security to both
// sets of cookies.
void CCgiContext::x_InitSession(int flags, ICgiSessionStorage* storage)
{
    CCgiSessionParameters params;
    params.m_ImplOwnership = eTakeOwnership;
    params.m_CookieEnabled = true;
    params.m_SessionIdName = CCgiSession::kDefaultSessionIdName;
    params.m_SessionCookieDomain = CCgiSession::kDefaultSessionCookieDomain;
    params.m_SessionCookiePath = CCgiSession::kDefaultSessionCookiePath;
    params.m_SessionCookieExpTime = CTime();
    // The defaults above are filled in first because the application receives params and may
    // change the cookie settings used below. A storage passed by the caller skips this call.
    if ( !storage && m_App ) {
        storage = m_App->GetSessionStorage(params);
    }
    m_Session.reset(new CCgiSession(*m_Request, storage, params.m_ImplOwnership,
                                    params.m_CookieEnabled ? CCgiSession::eSessionCookieOn
                                                           : CCgiSession::eSessionCookieOff));
    m_Session->SetCookieName(params.m_SessionIdName);
    m_Session->SetCookieDomain(params.m_SessionCookieDomain);
    m_Session->SetCookiePath(params.m_SessionCookiePath);
    m_Session->SetCookieExpTime(params.m_SessionCookieExpTime);
    m_Request->x_SetSession(*m_Session);
    m_Response.AttachSession(m_Session.get());

    std::string track_id = RetrieveTrackingId();
    bool id_ok = true;
    if ( !(flags & CCgiRequest::fNoContextProperties) ) {
        CRequestContext& rctx = GetDiagContext().GetRequestContext();
        try {
            rctx.SetSessionID(track_id);
            // The context may keep a different id without throwing. A fresh one is then taken, so
            // that the cookie and the context carry the same id.
            if (rctx.GetSessionID() != track_id) {
                track_id = rctx.SetSessionID();
            }
        } catch (const CRequestContextException& e) {
            // A rejected id becomes a stored 400 for CheckStatus and suppresses the tracking
            // cookie; the rest of the setup still runs.
            x_SetStatus(CCgiException::e400_BadRequest, e.GetMsg());
            id_ok = false;
        }
    }
    if (id_ok && !TCGI_DisableTrackingCookie::GetDefault()) {
        m_Response.SetTrackingCookie(TCGI_TrackingCookieName::GetDefault(), track_id,
                                     TCGI_TrackingCookieDomain::GetDefault(),
                                     TCGI_TrackingCookiePath::GetDefault(), CTime());
    }

    GetSelfURL();
    const bool secure = IsSecure();
    // The response's cookies and the session get the same flag, so their handling of secure
    // connections cannot differ.
    m_Response.Cookies().SetSecureConnection(secure);
    m_Session->SetSecureConnection(secure);
}


} // namespace vorn
