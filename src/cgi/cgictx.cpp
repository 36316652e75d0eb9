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

#include <poll.h>
#include <stdexcept>

namespace vorn {

VORN_PARAM_DECL(std::string, CGI, TrackingCookieName);
VORN_PARAM_DEF_EX(std::string, CGI, TrackingCookieName, "vorn_sid", fParam_NoThread, );
typedef VORN_PARAM_TYPE(CGI, TrackingCookieName) TCGI_TrackingCookieName;

// No site domain is built in: the cookie is host-only until configured.
VORN_PARAM_DECL(std::string, CGI, TrackingCookieDomain);
VORN_PARAM_DEF_EX(std::string, CGI, TrackingCookieDomain, "", fParam_NoThread, );
typedef VORN_PARAM_TYPE(CGI, TrackingCookieDomain) TCGI_TrackingCookieDomain;

VORN_PARAM_DECL(std::string, CGI, TrackingCookiePath);
VORN_PARAM_DEF_EX(std::string, CGI, TrackingCookiePath, "/", fParam_NoThread, );
typedef VORN_PARAM_TYPE(CGI, TrackingCookiePath) TCGI_TrackingCookiePath;

VORN_PARAM_DECL(bool, CGI, DisableTrackingCookie);
VORN_PARAM_DEF_EX(bool, CGI, DisableTrackingCookie, false, fParam_NoThread, );
typedef VORN_PARAM_TYPE(CGI, DisableTrackingCookie) TCGI_DisableTrackingCookie;

VORN_PARAM_DECL(bool, CGI, Discard_UNK_SESSION);
VORN_PARAM_DEF_EX(bool, CGI, Discard_UNK_SESSION, false, fParam_NoThread,
                  VORN_CGI_DISCARD_UNK_SESSION);
typedef VORN_PARAM_TYPE(CGI, Discard_UNK_SESSION) TCGI_Discard_UNK_SESSION;

const char* CCtxMsgString::sm_nl = "\n";

std::ostream& CCtxMsgString::Write(std::ostream& os) const
{
    return os << m_Message << sm_nl;
}

namespace {

CSafeStatic<CCgiEntry> s_EmptyRequestValue;

bool s_AcceptId(const std::string& id)
{
    return !id.empty() && (!TCGI_Discard_UNK_SESSION::GetDefault() || id != "UNK_SESSION");
}

// "user@<id>SID" carries the id after the "@".
bool s_EmbeddedId(const std::string& value, std::string& id)
{
    std::string user, rest;
    if ( !NStr::SplitInTwo(value, "@", user, rest) ) {
        return false;
    }
    if (rest.size() > 2 && rest.compare(rest.size() - 3, 3, "SID") == 0) {
        id = rest;
        return true;
    }
    return false;
}

} // namespace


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
    m_Request->Deserialize(*is, flags);
    x_InitSession(flags, 0);
}

CCgiContext::~CCgiContext(void)
{
}

void CCgiContext::x_LinkResponse(int flags)
{
    m_Response.SetMethod(m_Request->GetRequestMethod());
    m_Response.AttachRequest(m_Request.get());
    if (flags & CCgiRequest::fNoTrackingCookie) {
        m_Response.DisableTrackingCookie();
    }
}

const CCgiApplication& CCgiContext::x_GetApp(void) const
{
    if ( !m_App ) {
        VORN_THROW(CCgiAppException, eAppError, "NULL CCgiApplication in CCgiContext");
    }
    return *m_App;
}

CVornRegistry& CCgiContext::GetConfig(void)
{
    x_GetApp();
    return m_App->GetRegistry();
}

const CVornRegistry& CCgiContext::GetConfig(void) const
{
    return x_GetApp().GetRegistry();
}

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
    RemoveRequestValues(name);
    AddRequestValue(name, value);
}

const std::string& CCgiContext::GetSelfURL(void) const
{
    if ( !m_SelfURL.empty() ) {
        return m_SelfURL;
    }
    // The front end's own idea of the URL is trusted as given.
    const std::string& duv = m_Request->GetRandomProperty("DUV_URL", true);
    if ( !duv.empty() ) {
        m_SelfURL = duv;
        return m_SelfURL;
    }
    const std::string& server = m_Request->GetProperty(eCgi_ServerName);
    if (server.empty()) {
        return m_SelfURL;
    }
    const bool secure =
        NStr::EqualNocase(m_Request->GetRandomProperty("HTTPS", false), "on")
        || NStr::EqualNocase(m_Request->GetRandomProperty("X_FORWARDED_PROTO", true), "https");
    m_SecureMode = secure ? eSecure_On : eSecure_Off;
    std::string url = secure ? "https://" : "http://";
    url += server;

    const std::string& port = m_Request->GetProperty(eCgi_ServerPort);
    bool drop_port = (secure && port == "443") || (!secure && port == "80");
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
        path = m_Request->GetProperty(eCgi_ScriptName);
    }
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
    if (std::max(ifd, ofd) < 0) {
        return 0;
    }
    // poll, not select: a descriptor past the select set's size is fine.
    struct pollfd fds[2];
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
    const int ms = timeout ? int(timeout->sec * 1000 + timeout->usec / 1000) : 0;
    if (::poll(fds, n, ms) <= 0) {
        return 0;
    }
    TStreamStatus result = 0;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].fd == ifd && ifd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
            result |= fInputReady;
        }
        if (fds[i].fd == ofd && ofd >= 0 && (fds[i].revents & POLLOUT)) {
            result |= fOutputReady;
        }
    }
    return result;
}

void CCgiContext::x_SetStatus(CCgiException::EStatusCode code, const std::string& message) const
{
    m_StatusCode = code;
    m_StatusMessage = message;
}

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
    for (const char* name : { "WebDravoUser", "WebEnv" }) {
        found = false;
        const CCgiEntry& e = m_Request->GetEntry(name, &found);
        if (found && s_EmbeddedId(e.GetValue(), id)) {
            return id;
        }
    }
    std::string tag = TCGI_TrackingTagName::GetDefault();
    NStr::ReplaceInPlace(tag, "-", "_");
    id = CRequestContext::SelectLastSessionID(m_Request->GetRandomProperty(tag, true));
    if (s_AcceptId(id)) {
        return id;
    }
    CRequestContext& rctx = GetDiagContext().GetRequestContext();
    if (rctx.IsSetSessionID() || !GetDiagContext().GetDefaultSessionID().empty()) {
        id = rctx.GetSessionID();
        if (s_AcceptId(id)) {
            return id;
        }
    }
    return rctx.SetSessionID();
}

void CCgiContext::x_InitSession(int flags, ICgiSessionStorage* storage)
{
    CCgiSessionParameters params;
    params.m_ImplOwnership = eTakeOwnership;
    params.m_CookieEnabled = true;
    params.m_SessionIdName = CCgiSession::kDefaultSessionIdName;
    params.m_SessionCookieDomain = CCgiSession::kDefaultSessionCookieDomain;
    params.m_SessionCookiePath = CCgiSession::kDefaultSessionCookiePath;
    params.m_SessionCookieExpTime = CTime();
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
            if (rctx.GetSessionID() != track_id) {
                track_id = rctx.SetSessionID();
            }
        } catch (const CRequestContextException& e) {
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
    m_Response.Cookies().SetSecureConnection(secure);
    m_Session->SetSecureConnection(secure);
}


CCgiApplication::CCgiApplication(void)
{
}

CCgiApplication::~CCgiApplication(void)
{
}

CCgiServerContext* CCgiApplication::LoadServerContext(CCgiContext&)
{
    return 0;
}

ICgiSessionStorage* CCgiApplication::GetSessionStorage(CCgiSessionParameters&) const
{
    return 0;
}

} // namespace vorn
