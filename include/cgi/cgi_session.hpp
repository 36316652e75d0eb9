#ifndef CGI___CGI_SESSION__HPP
#define CGI___CGI_SESSION__HPP

/// @file cgi_session.hpp
/// A server-side session named by a request, kept in a storage that the
/// program supplies.

#include <corelib/vorn_ownership.hpp>
#include <corelib/vornstre.hpp>
#include <corelib/vorntime.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CCgiRequest;
class CCgiCookie;

/// Where sessions and their attributes are kept; this system has none.
class ICgiSessionStorage
{
public:
    typedef std::vector<std::string> TNames;

    virtual ~ICgiSessionStorage(void) {}

    virtual std::string CreateSession(void) = 0;
    virtual void RenameSession(const std::string& new_id) = 0;
    /// True when the session exists and is now the current one.
    virtual bool OpenSession(const std::string& session_id) = 0;
    virtual TNames ListAttributes(void) const = 0;
    virtual CVornIstream& ReadAttribute(const std::string& name,
                                        size_t* size = nullptr) = 0;
    virtual CVornOstream& WriteAttribute(const std::string& name) = 0;
    virtual void StoreAttribute(const std::string& name, const std::string& value) = 0;
    virtual std::string FetchAttribute(const std::string& name) const = 0;
    virtual void DropAttribute(const std::string& name) = 0;
    virtual void RemoveSession(void) = 0;
    /// Ends the work with the current session.
    virtual void ReleaseSession(void) = 0;
};

class CCgiSession;

/// The session settings a program chooses before its session is made.
class CCgiSessionParameters
{
public:
    CCgiSessionParameters(void);

    EVornOwnership m_ImplOwnership;
    bool           m_CookieEnabled;
    std::string    m_SessionIdName;
    std::string    m_SessionCookieDomain;
    std::string    m_SessionCookiePath;
    CTime          m_SessionCookieExpTime;
};

class CCgiSession
{
public:
    typedef ICgiSessionStorage::TNames TNames;

    enum ECookieSupport {
        eSessionCookieOn  = 0,
        eSessionCookieOff = 1
    };
    enum ESessionState {
        eSessionNew       = 0,
        eSessionLoaded    = 1,
        eSessionNotLoaded = 2,
        eSessionDeleted   = 3
    };

    static const char* kDefaultSessionIdName;
    /// Empty: host-only cookies until a deployment names its domain.
    static const char* kDefaultSessionCookieDomain;
    static const char* kDefaultSessionCookiePath;

    CCgiSession(const CCgiRequest& request, ICgiSessionStorage* impl,
                EVornOwnership impl_ownership = eNoOwnership,
                ECookieSupport cookie_support = eSessionCookieOn);
    ~CCgiSession(void);

    const std::string& GetId(void) const;
    void SetId(const std::string& session_id);
    void ModifyId(const std::string& new_session_id);
    void Load(void);
    void CreateNewSession(void);
    void DeleteSession(void);
    ESessionState GetState(void) const { return m_Status; }

    TNames GetAttributeNames(void) const;
    CVornIstream& GetAttrIStream(const std::string& name, size_t* size = nullptr);
    CVornOstream& GetAttrOStream(const std::string& name);
    void SetAttribute(const std::string& name, const std::string& value);
    std::string GetAttribute(const std::string& name) const;
    void RemoveAttribute(const std::string& name);

    /// Null with cookies off or before the session was looked for.
    const CCgiCookie* GetSessionCookie(void) const;

    void SetCookieName(const std::string& name) { m_SessionIdName = name; }
    void SetCookieDomain(const std::string& domain) { m_CookieDomain = domain; }
    void SetCookiePath(const std::string& path) { m_CookiePath = path; }
    void SetCookieExpTime(const CTime& exp_time) { m_CookieExpTime = exp_time; }
    /// Over a secure connection the session cookie is sent only securely.
    void SetSecureConnection(bool secure) { m_SecureConnection = secure; }

    std::string RetrieveSessionId(void) const;

private:
    bool x_IsActive(void) const
    {
        return m_Status == eSessionNew  ||  m_Status == eSessionLoaded;
    }
    void x_CheckStorage(void) const;

    CCgiSession(const CCgiSession&) = delete;
    CCgiSession& operator=(const CCgiSession&) = delete;

    const CCgiRequest&                  m_Request;
    ICgiSessionStorage*                 m_Impl;
    std::unique_ptr<ICgiSessionStorage> m_ImplGuard;
    ECookieSupport                      m_CookieSupport;
    mutable std::string                 m_SessionId;
    std::string                         m_SessionIdName;
    std::string                         m_CookieDomain;
    std::string                         m_CookiePath;
    CTime                               m_CookieExpTime;
    bool                                m_SecureConnection;
    mutable std::unique_ptr<CCgiCookie> m_SessionCookie;
    mutable ESessionState               m_Status;
};

} // namespace vorn

#endif // CGI___CGI_SESSION__HPP
