/*
 * Gathers the state of one request in one object: handlers read entries through the request, write
 * through the response, and queue messages that WriteMsg sends to a stream. The context owns the
 * request, session, messages and server context through unique_ptr and holds the response by
 * value. Self URL, secure mode, status and server context are mutable, so const methods can still
 * change them; a const context is not a constant one.
 */
#ifndef CGI___CGICTX__HPP
#define CGI___CGICTX__HPP

/// @file cgictx.hpp
/// Everything one CGI request needs while it is handled: the request,
/// the response, the session, the self URL and a remembered status.

#include <cgi/cgi_exception.hpp>
#include <cgi/cgi_request.hpp>
#include <cgi/cgi_response.hpp>
#include <cgi/cgi_session.hpp>

#include <istream>
#include <list>
#include <memory>
#include <ostream>
#include <string>

namespace vorn {

// Used only by reference or pointer below, so declarations are enough and includers need the full
// headers only when they call into these types.
class CCgiApplication;
class CVornRegistry;
class CVornResource;
struct STimeoutTag;

/// Base of an application's own per-request server context.
class CCgiServerContext
{
public:
    // Virtual because the context holds an application's object through a pointer to this base and
    // deletes it that way.
    virtual ~CCgiServerContext(void) {}
};

/// A message for the page.
class CCtxMsg
{
public:
    virtual ~CCtxMsg(void) {}
    virtual std::ostream& Write(std::ostream& os) const = 0;
};

class CCtxMsgString : public CCtxMsg
{
public:
    explicit CCtxMsgString(const std::string& message) : m_Message(message) {}
    std::ostream& Write(std::ostream& os) const override;

    // Shared by all messages of this class; the pointer itself is not const, so assigning it
    // changes the value for every one of them.
    static const char* sm_nl;
private:
    std::string m_Message;
};

class CCgiContext
{
public:
    CCgiContext(CCgiApplication& app,
                const CVornArguments* args = 0, const CVornEnvironment* env = 0,
                std::istream* inp = 0, std::ostream* out = 0,
                int ifd = -1, int ofd = -1, size_t errbuf_size = 256, int flags = 0);
    CCgiContext(ICgiSessionStorage* storage,
                const CVornArguments* args = 0, const CVornEnvironment* env = 0,
                std::istream* inp = 0, std::ostream* out = 0,
                int ifd = -1, int ofd = -1, size_t errbuf_size = 256, int flags = 0);
    /// Rebuilds a request saved by CCgiRequest::Serialize.
    CCgiContext(CCgiApplication& app, std::istream* is, std::ostream* os, int flags = 0);
    virtual ~CCgiContext(void);

    const CCgiApplication& x_GetApp(void) const;
    CVornRegistry& GetConfig(void);
    const CVornRegistry& GetConfig(void) const;
    CVornResource& GetResource(void);
    const CVornResource& GetResource(void) const;

    // The request and session accessors dereference without a check, so both pointers must be set
    // first; the references last no longer than the context.
    const CCgiRequest& GetRequest(void) const { return *m_Request; }
    CCgiRequest& GetRequest(void) { return *m_Request; }
    const CCgiResponse& GetResponse(void) const { return m_Response; }
    CCgiResponse& GetResponse(void) { return m_Response; }
    const CCgiSession& GetSession(void) const { return *m_Session; }
    CCgiSession& GetSession(void) { return *m_Session; }

    CCgiServerContext& x_GetServerContext(void) const;
    CCgiServerContext& GetServerContext(void) const { return x_GetServerContext(); }

    /// The one value of the entry; differing duplicates are an error.
    const CCgiEntry& GetRequestValue(const std::string& name, bool* is_found = 0) const;
    void AddRequestValue(const std::string& name, const CCgiEntry& value);
    void RemoveRequestValues(const std::string& name);
    void ReplaceRequestValue(const std::string& name, const CCgiEntry& value);

    const std::string& GetSelfURL(void) const;
    bool IsSecure(void) const;

    // Bits, not alternatives: with both directions ready the value is 0x1 | 0x2 = 3, so test with
    // & rather than ==.
    enum EStreamStatus {
        fInputReady  = 0x1,
        fOutputReady = 0x2
    };
    typedef int TStreamStatus;
    /// Readiness of the request's input and the response's output.
    /// A null time-out does not wait.
    TStreamStatus GetStreamStatus(STimeoutTag* timeout) const;

    void x_SetStatus(CCgiException::EStatusCode code, const std::string& message) const;
    void CheckStatus(void) const;

    std::string RetrieveTrackingId(void) const;

    /// Cross-origin and JSONP handling; true when the response is complete.
    static bool ProcessCORSRequest(const CCgiRequest& request, CCgiResponse& response);

    // Takes ownership: the message is deleted by ClearMsg or with the context, so pass one made
    // with new and never the same pointer twice.
    void AddMsg(CCtxMsg* msg) { m_Msg.emplace_back(msg); }
    void AddMsg(const std::string& msg) { AddMsg(new CCtxMsgString(msg)); }
    void ClearMsg(void) { m_Msg.clear(); }
    std::ostream& WriteMsg(std::ostream& os) const;

private:
    CCgiContext(const CCgiContext&) = delete;
    CCgiContext& operator=(const CCgiContext&) = delete;

    void x_InitSession(int flags, ICgiSessionStorage* storage);
    void x_LinkResponse(int flags);

    // Three states, so that "not determined yet" stays distinct from "known to be off".
    enum ESecureMode {
        eSecure_NotSet = 0,
        eSecure_Off    = 1,
        eSecure_On     = 2
    };

    // Declaration order matters: members are destroyed in reverse, so the server context, messages
    // and session go before the response and request.
    CCgiApplication*                       m_App;
    std::unique_ptr<CCgiRequest>           m_Request;
    CCgiResponse                           m_Response;
    std::unique_ptr<CCgiSession>           m_Session;
    std::list<std::unique_ptr<CCtxMsg>>    m_Msg;
    mutable std::unique_ptr<CCgiServerContext> m_ServerContext;
    mutable std::string                    m_SelfURL;
    mutable int                            m_SecureMode = eSecure_NotSet;
    mutable CCgiException::EStatusCode     m_StatusCode = CCgiException::eNoStatus;
    mutable std::string                    m_StatusMessage;
};

} // namespace vorn

#endif // CGI___CGICTX__HPP
