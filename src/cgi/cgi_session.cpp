/*
 * Ties a CGI request to a session kept by an ICgiSessionStorage. The session id comes from the
 * request's cookie or entry, is cached in m_SessionId, and is handed to the storage by Load.
 * m_Status records how far this has gone, and the attribute methods call Load first, so callers
 * need not do it themselves. CCgiRequest::GetSession sits on top and decides whether a missing
 * session is an error or gets created.
 */
#include <cgi/cgi_session.hpp>
#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_exception.hpp>
#include <cgi/cgi_request.hpp>

#include <corelib/vorndiag.hpp>

#include <exception>

namespace vorn {

const char* CCgiSession::kDefaultSessionIdName = "vorn_session_data";
const char* CCgiSession::kDefaultSessionCookieDomain = "";
const char* CCgiSession::kDefaultSessionCookiePath = "/";

CCgiSessionParameters::CCgiSessionParameters(void)
    : m_ImplOwnership(eTakeOwnership), m_CookieEnabled(true),
      m_SessionIdName(CCgiSession::kDefaultSessionIdName),
      m_SessionCookieDomain(CCgiSession::kDefaultSessionCookieDomain),
      m_SessionCookiePath(CCgiSession::kDefaultSessionCookiePath)
{
}

CCgiSession::CCgiSession(const CCgiRequest& request, ICgiSessionStorage* impl,
                         EVornOwnership impl_ownership,
                         ECookieSupport cookie_support)
    : m_Request(request), m_Impl(impl), m_CookieSupport(cookie_support),
      m_SessionIdName(kDefaultSessionIdName),
      m_CookieDomain(kDefaultSessionCookieDomain),
      m_CookiePath(kDefaultSessionCookiePath),
      m_SecureConnection(false), m_Status(eSessionNotLoaded)
{
    // Calls go through m_Impl in either case; m_ImplGuard exists only to delete the storage when
    // it was handed over.
    if (impl_ownership == eTakeOwnership) {
        m_ImplGuard.reset(impl);
    }
}

// Releases a session still in use. Members are destroyed after this body, so an owned storage is
// still alive here. Exceptions are logged and stopped, because one leaving a destructor would
// terminate the program.
CCgiSession::~CCgiSession(void)
{
    if (m_Impl  &&  x_IsActive()) {
        try {
            m_Impl->ReleaseSession();
        } catch (const std::exception& e) {
            ERR_POST(Error << "Session implementation clean-up error: " << e.what());
        } catch (...) {
            ERR_POST(Error << "Session implementation clean-up error has occurred");
        }
    }
}

void CCgiSession::x_CheckStorage(void) const
{
    if ( !m_Impl ) {
        VORN_THROW(CCgiSessionException, eNoStorage,
                   "The session implementation is not set");
    }
}

std::string CCgiSession::RetrieveSessionId(void) const
{
    // With cookies on only the cookie names the session: an id taken from
    // a link would let the link's maker choose the victim's session.
    if (m_CookieSupport == eSessionCookieOn) {
        const CCgiCookie* cookie =
            m_Request.GetCookies().Find(m_SessionIdName, std::string(), std::string());
        return cookie ? cookie->GetValue() : std::string();
    }
    // Reached when cookies are not the chosen carrier: the id is then looked up among the request
    // entries under the same name.
    bool found = false;
    const CCgiEntry& entry = m_Request.GetEntry(m_SessionIdName, &found);
    return found ? entry.GetValue() : std::string();
}

// Looks the id up on first use and keeps it. An empty id counts as no id, and the eNoSessionId
// thrown here is the one error GetSession treats as a missing session.
const std::string& CCgiSession::GetId(void) const
{
    if (m_SessionId.empty()) {
        m_SessionId = RetrieveSessionId();
        if (m_SessionId.empty()) {
            VORN_THROW(CCgiSessionException, eNoSessionId,
                       "SessionId can not be retrieved from the cgi request");
        }
    }
    return m_SessionId;
}

// Switches to another session without opening it; the next Load does that. Setting the current id
// again does nothing, so a loaded session stays loaded.
void CCgiSession::SetId(const std::string& session_id)
{
    if (session_id == m_SessionId) {
        return;
    }
    if (m_Impl  &&  x_IsActive()) {
        // The storage must let go of the old session before the id changes, otherwise nothing
        // would release it later.
        m_Impl->ReleaseSession();
        m_Status = eSessionNotLoaded;
    }
    m_SessionId = session_id;
}

// Renames the open session, unlike SetId, which leaves it for another. The session must already be
// active.
void CCgiSession::ModifyId(const std::string& new_session_id)
{
    if (new_session_id == m_SessionId) {
        return;
    }
    x_CheckStorage();
    if ( !x_IsActive() ) {
        VORN_THROW(CCgiSessionException, eNoSessionId, "The session must be loaded");
    }
    // The storage goes first: if it throws, m_SessionId still holds the old name.
    m_Impl->RenameSession(new_session_id);
    m_SessionId = new_session_id;
}

// Releases a session in use, then lets the storage choose the new id. No id from the request is
// used here.
void CCgiSession::CreateNewSession(void)
{
    if (m_Impl  &&  x_IsActive()) {
        m_Impl->ReleaseSession();
    }
    x_CheckStorage();
    m_SessionId = m_Impl->CreateSession();
    m_Status = eSessionNew;
}

// Opens the session named by GetId, at most once while it stays active. An unknown id is not an
// exception: the status becomes eSessionNotLoaded. A missing id, by contrast, throws from GetId.
void CCgiSession::Load(void)
{
    if (x_IsActive()) {
        return;
    }
    x_CheckStorage();
    if (m_Status == eSessionDeleted) {
        VORN_THROW(CCgiSessionException, eWasDeleted, "Cannot load deleted session");
    }
    m_Status = m_Impl->OpenSession(GetId()) ? eSessionLoaded : eSessionNotLoaded;
}

void CCgiSession::DeleteSession(void)
{
    if (m_SessionId.empty()) {
        m_SessionId = RetrieveSessionId();
        // Without an id in the request there is nothing to delete, so this returns quietly where
        // GetId would throw.
        if (m_SessionId.empty()) {
            return;
        }
    }
    Load();
    m_Impl->RemoveSession();
    // The status is set after the removal succeeds. From then on GetSessionCookie produces an
    // expired cookie.
    m_Status = eSessionDeleted;
}

// Const for the caller, yet it may open the session first, hence the cast. Load also guarantees
// that m_Impl is set before it is used.
CCgiSession::TNames CCgiSession::GetAttributeNames(void) const
{
    const_cast<CCgiSession*>(this)->Load();
    return m_Impl->ListAttributes();
}

CVornIstream& CCgiSession::GetAttrIStream(const std::string& name, size_t* size)
{
    Load();
    return m_Impl->ReadAttribute(name, size);
}

CVornOstream& CCgiSession::GetAttrOStream(const std::string& name)
{
    Load();
    return m_Impl->WriteAttribute(name);
}

void CCgiSession::SetAttribute(const std::string& name, const std::string& value)
{
    Load();
    m_Impl->StoreAttribute(name, value);
}

std::string CCgiSession::GetAttribute(const std::string& name) const
{
    const_cast<CCgiSession*>(this)->Load();
    return m_Impl->FetchAttribute(name);
}

void CCgiSession::RemoveAttribute(const std::string& name)
{
    Load();
    m_Impl->DropAttribute(name);
}

// Gives the cookie to send to the client, or null if cookies are off or no session is loaded. It
// therefore has to be called after Load or CreateNewSession. The session object keeps ownership.
const CCgiCookie* CCgiSession::GetSessionCookie(void) const
{
    if (m_CookieSupport == eSessionCookieOff  ||  m_Status == eSessionNotLoaded) {
        return nullptr;
    }
    if ( !m_SessionCookie ) {
        m_SessionCookie.reset(new CCgiCookie(m_SessionIdName, m_SessionId,
                                             m_CookieDomain, m_CookiePath));
        if (m_Status == eSessionDeleted) {
            CTime past(CTime::eInitCurrent, CTime::eZoneUniversal);
            // A browser removes a cookie whose expiry has passed; 120 months back puts the date
            // ten years ago, well beyond clock differences.
            past.AddMonth(-120);
            m_SessionCookie->SetExpTime(past);
        } else if ( !m_CookieExpTime.IsEmpty() ) {
            m_SessionCookie->SetExpTime(m_CookieExpTime);
        }
        // scripts never need the id, and it must not leave a secure link
        m_SessionCookie->SetHttpOnly(true);
        m_SessionCookie->SetSecure(m_SecureConnection);
    }
    return m_SessionCookie.get();
}


/////////////////////////////////////////////////////////////////////////////
// CCgiRequest::GetSession

CCgiSession& CCgiRequest::GetSession(ESessionCreateMode mode) const
{
    if ( !m_Session ) {
        VORN_THROW(CCgiSessionException, eNoStorage,
                   "The session implementation is not set");
    }
    // This mode hands out the session untouched, so the caller can set an id or storage options
    // before anything is opened.
    if (mode == eSession_NoLoad) {
        return *m_Session;
    }
    try {
        m_Session->Load();
    } catch (const CCgiSessionException& e) {
        // Only a missing id is tolerated and leads on to the state check. The exact type is
        // compared because a derived exception may use the same number for another error. Other
        // session errors are rethrown as eStorageFailure.
        if (typeid(e) != typeid(CCgiSessionException)
            ||  e.GetErrCode() != CCgiSessionException::eNoSessionId) {
            VORN_RETHROW(e, CCgiSessionException, eStorageFailure,
                         "Session implementation error");
        }
    }
    const CCgiSession::ESessionState state = m_Session->GetState();
    if (state == CCgiSession::eSessionNew  ||  state == CCgiSession::eSessionLoaded) {
        return *m_Session;
    }
    if (mode == eSession_FailIfMissing) {
        VORN_THROW(CCgiSessionException, eNoSuchSession, "Session doesn't exist.");
    }
    // Reached when no id was given or the storage did not know it; both cases start a fresh
    // session.
    m_Session->CreateNewSession();
    return *m_Session;
}

} // namespace vorn
