// Sessions over an in-memory storage: finding the id, the state moves, the
// session cookie, and failures of the storage.

#include <cgi/cgi_session.hpp>
#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_exception.hpp>
#include <cgi/cgi_request.hpp>

#include "cgi_test_env.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>

using namespace vorn;
using cgi_test::CTestEnvironment;
using cgi_test::TVars;

namespace {

// Sessions are kept as a map from id to attributes, with m_Current naming the one in use.
// CreateSession, OpenSession and RenameSession select it, and the attribute methods act on that
// session, so one of these must succeed first. The public members let tests prepare and inspect
// the data directly.
class CMemoryStorage : public ICgiSessionStorage
{
public:
    std::map<std::string, std::map<std::string, std::string>> m_Sessions;
    std::string m_Current;
    int         m_Releases = 0;
    bool        m_ThrowOnRelease = false;
    int         m_Next = 0;
    std::stringstream m_Stream;

    std::string CreateSession(void) override
    {
        // Ids are predictable: the first session created is S1, the next S2. Sessions that a test
        // inserts by hand do not advance the counter.
        m_Current = "S" + std::to_string(++m_Next);
        // The bare index expression creates an empty attribute map, so the new session can be
        // opened before it has any attributes.
        m_Sessions[m_Current];
        return m_Current;
    }
    void RenameSession(const std::string& new_id) override
    {
        // The attributes are copied before the old record is erased. Given the current id, this
        // would erase the session itself, so the caller has to skip that case, as ModifyId is
        // shown to do below.
        m_Sessions[new_id] = m_Sessions[m_Current];
        m_Sessions.erase(m_Current);
        m_Current = new_id;
    }
    bool OpenSession(const std::string& id) override
    {
        // An unknown id changes nothing, so the previously selected session stays current.
        if ( !m_Sessions.count(id) ) return false;
        m_Current = id;
        return true;
    }
    TNames ListAttributes(void) const override
    {
        TNames names;
        // Names come out in the sorted order of the map, which lets the test compare them with a
        // fixed list.
        for (const auto& a : m_Sessions.at(m_Current)) names.push_back(a.first);
        return names;
    }
    CVornIstream& ReadAttribute(const std::string& name, size_t* size) override
    {
        // One stream serves all attributes, so a second read replaces the text of the first.
        // Reading an unknown name creates it with an empty value.
        m_Stream.str(m_Sessions[m_Current][name]);
        if (size) *size = m_Stream.str().size();
        return m_Stream;
    }
    CVornOstream& WriteAttribute(const std::string&) override { return m_Stream; }
    void StoreAttribute(const std::string& name, const std::string& value) override
    {
        m_Sessions[m_Current][name] = value;
    }
    std::string FetchAttribute(const std::string& name) const override
    {
        // Unlike ReadAttribute, an unknown session or name throws std::out_of_range here and
        // creates nothing.
        return m_Sessions.at(m_Current).at(name);
    }
    void DropAttribute(const std::string& name) override
    {
        m_Sessions[m_Current].erase(name);
    }
    void RemoveSession(void) override { m_Sessions.erase(m_Current); }
    void ReleaseSession(void) override
    {
        // Counted before the possible throw, so a failed release is included.
        ++m_Releases;
        if (m_ThrowOnRelease) throw std::runtime_error("storage gone");
    }
};

std::unique_ptr<CCgiRequest> MakeRequest(const TVars& vars)
{
    return std::unique_ptr<CCgiRequest>(
        new CCgiRequest(nullptr, new CTestEnvironment(vars), nullptr,
                        CCgiRequest::fTakeEnvironment | CCgiRequest::fNoPageHitId));
}

// The link and the cookie carry different ids, so the value found tells which source was used.
const TVars kBoth = {{"REQUEST_METHOD", "GET"},
                     {"QUERY_STRING", "vorn_session_data=FROM_LINK"},
                     {"HTTP_COOKIE", "vorn_session_data=FROM_COOKIE"}};
const TVars kLinkOnly = {{"REQUEST_METHOD", "GET"},
                         {"QUERY_STRING", "vorn_session_data=FROM_LINK"}};

} // namespace

// Crosses the places an id can stand in with the cookie setting. With cookies on only the cookie
// counts; with cookies off the link is used even when a cookie is present.
TEST(CgiSession, WhereTheIdComesFrom)
{
    struct {
        TVars                       vars;
        CCgiSession::ECookieSupport support;
        const char*                 id;     // empty: none found
    } cases[] = {
        {kBoth, CCgiSession::eSessionCookieOn, "FROM_COOKIE"},
        {kBoth, CCgiSession::eSessionCookieOff, "FROM_LINK"},
        // cookies on: a link cannot plant an id
        {kLinkOnly, CCgiSession::eSessionCookieOn, ""},
        {kLinkOnly, CCgiSession::eSessionCookieOff, "FROM_LINK"},
        {TVars{}, CCgiSession::eSessionCookieOn, ""},
    };
    for (const auto& c : cases) {
        auto req = MakeRequest(c.vars);
        // Finding the id needs no storage, so none is given.
        CCgiSession session(*req, nullptr, eNoOwnership, c.support);
        EXPECT_EQ(c.id, session.RetrieveSessionId());
        if (*c.id) {
            EXPECT_EQ(c.id, session.GetId());
        } else {
            try {
                // Where RetrieveSessionId returns an empty string, GetId throws. The ADD_FAILURE
                // after it is reached only if it does not.
                session.GetId();
                ADD_FAILURE();
            } catch (const CCgiSessionException& e) {
                EXPECT_EQ(CCgiSessionException::eNoSessionId, e.GetErrCode());
                EXPECT_EQ("SessionId can not be retrieved from the cgi request", e.GetMsg());
            }
        }
    }
}

// Walks one session through its states: not loaded, loaded, renamed, released, new and deleted.
// The order matters, since each step starts from what the previous one left in the storage.
TEST(CgiSession, StatesAndStorage)
{
    auto req = MakeRequest(TVars{{"HTTP_COOKIE", "vorn_session_data=S7"}});
    // The session takes ownership, so this pointer is good for inspection only inside the inner
    // block.
    CMemoryStorage* storage = new CMemoryStorage;
    storage->m_Sessions["S7"]["a"] = "1";
    {
        CCgiSession session(*req, storage, eTakeOwnership);
        EXPECT_EQ(CCgiSession::eSessionNotLoaded, session.GetState());
        // Until the session is loaded there is no cookie to send, although the request already
        // carries an id.
        EXPECT_EQ(nullptr, session.GetSessionCookie());
        // Reading an attribute loads the session on demand; there is no explicit Load before it.
        EXPECT_EQ("1", session.GetAttribute("a"));
        EXPECT_EQ(CCgiSession::eSessionLoaded, session.GetState());
        session.SetAttribute("b", "2");
        EXPECT_EQ((CCgiSession::TNames{"a", "b"}), session.GetAttributeNames());
        session.RemoveAttribute("a");
        // The value is in the storage at once, without waiting for the session to be released.
        EXPECT_EQ("2", storage->m_Sessions["S7"]["b"]);

        session.ModifyId("S7");            // the same id: nothing
        session.ModifyId("S8");
        EXPECT_EQ("S8", session.GetId());
        EXPECT_EQ(1u, storage->m_Sessions.count("S8"));

        session.SetId("S9");               // another id: released, not loaded
        // The count of exactly 1 also shows that the two ModifyId calls released nothing.
        EXPECT_EQ(1, storage->m_Releases);
        EXPECT_EQ(CCgiSession::eSessionNotLoaded, session.GetState());
        // Loading an id the storage does not know is not an error: the call returns and the state
        // stays not loaded.
        session.Load();                    // S9 is not kept
        EXPECT_EQ(CCgiSession::eSessionNotLoaded, session.GetState());

        session.CreateNewSession();
        EXPECT_EQ(CCgiSession::eSessionNew, session.GetState());
        // S7 was inserted by hand, so the storage's own numbering still starts at 1.
        EXPECT_EQ("S1", session.GetId());
        session.DeleteSession();
        EXPECT_EQ(CCgiSession::eSessionDeleted, session.GetState());
        try {
            session.DeleteSession();
            ADD_FAILURE();
        } catch (const CCgiSessionException& e) {
            EXPECT_EQ(CCgiSessionException::eWasDeleted, e.GetErrCode());
            EXPECT_EQ("Cannot load deleted session", e.GetMsg());
        }
        // the cookie that makes the browser drop the id
        const CCgiCookie* cookie = session.GetSessionCookie();
        ASSERT_NE(nullptr, cookie);
        EXPECT_EQ("S1", cookie->GetValue());
        tm exp;
        ASSERT_TRUE(cookie->GetExpDate(&exp));
        const CTime now(CTime::eInitCurrent, CTime::eZoneUniversal);
        // The cookie expires ten years in the past. tm_year counts from 1900, so in 2030 the field
        // would be 120, that is 2020.
        EXPECT_EQ(now.Year() - 10, exp.tm_year + 1900);
    }
    // owned storage released with the session (checked by the leak checker)

    CCgiSession bare(*req, nullptr);
    bare.ModifyId("");                     // the current (empty) id: nothing
    EXPECT_THROW(bare.Load(), CCgiSessionException);
    try {
        // The missing storage is reported first, although this session has not been loaded either;
        // the next block has a storage and gets the other error.
        bare.ModifyId("X");
        ADD_FAILURE();
    } catch (const CCgiSessionException& e) {
        EXPECT_EQ(CCgiSessionException::eNoStorage, e.GetErrCode());
        EXPECT_EQ("The session implementation is not set", e.GetMsg());
    }
    CMemoryStorage local;
    // The storage is a local object, so it must not be owned; the default for the omitted argument
    // leaves it with the caller.
    CCgiSession unloaded(*req, &local);
    try {
        unloaded.ModifyId("X");
        ADD_FAILURE();
    } catch (const CCgiSessionException& e) {
        EXPECT_EQ(CCgiSessionException::eNoSessionId, e.GetErrCode());
        EXPECT_EQ("The session must be loaded", e.GetMsg());
    }

    auto none = MakeRequest(TVars{});
    CCgiSession nothing(*none, &local);
    // With no id in the request there is nothing to delete: no exception, and the state does not
    // become deleted.
    nothing.DeleteSession();
    EXPECT_EQ(CCgiSession::eSessionNotLoaded, nothing.GetState());
}

// Checks when a loaded or new session offers a cookie and with which attributes, and then what
// happens when the storage fails during clean-up.
TEST(CgiSession, CookieAndRelease)
{
    auto req = MakeRequest(TVars{{"HTTP_COOKIE", "vorn_session_data=S1"}});
    CMemoryStorage storage;
    storage.m_Sessions["S1"];
    {
        CCgiSession session(*req, &storage);
        // Domain and secure flag are set before the cookie is first asked for, and both appear in
        // its text. HttpOnly appears without being requested.
        session.SetCookieDomain("example.org");
        session.SetSecureConnection(true);
        session.Load();
        const CCgiCookie* cookie = session.GetSessionCookie();
        ASSERT_NE(nullptr, cookie);
        std::ostringstream os;
        cookie->Write(os);
        EXPECT_EQ("Set-Cookie: vorn_session_data=S1; domain=example.org; path=/;"
                  " secure; HttpOnly\r\n", os.str());
        // The same pointer comes back, so the cookie belongs to the session and the caller must
        // not delete it.
        EXPECT_EQ(cookie, session.GetSessionCookie());
    }
    {
        CCgiSession off(*req, &storage, eNoOwnership, CCgiSession::eSessionCookieOff);
        // The session is new and has an id, so only the cookie setting can explain the missing
        // cookie.
        off.CreateNewSession();
        EXPECT_EQ(nullptr, off.GetSessionCookie());
        CCgiSession plain(*req, &storage);
        plain.Load();
        EXPECT_FALSE(plain.GetSessionCookie()->GetSecure());
        EXPECT_TRUE(plain.GetSessionCookie()->GetHttpOnly());
    }

    vorn_test::CDiagCapture capture(eDiag_Info);
    storage.m_ThrowOnRelease = true;
    {
        CCgiSession session(*req, &storage);
        // The closing brace destroys the session, which releases the storage. The exception thrown
        // there must not leave the destructor; it becomes one logged error, so the check has to
        // stand after the block.
        session.Load();
    }
    capture.ExpectOne(eDiag_Error, 0, 0,
                      "Session implementation clean-up error: storage gone");
}

// Compares the load modes of GetSession: take the session as it is, fail if it does not exist, or
// by default create one.
TEST(CgiSession, ThroughTheRequest)
{
    auto req = MakeRequest(TVars{{"HTTP_COOKIE", "vorn_session_data=S5"}});
    CMemoryStorage storage;
    CCgiSession session(*req, &storage);
    req->x_SetSession(session);
    // This mode returns the very object that was attached and leaves its state alone.
    EXPECT_EQ(&session, &req->GetSession(CCgiRequest::eSession_NoLoad));
    EXPECT_EQ(CCgiSession::eSessionNotLoaded, session.GetState());
    try {
        // The storage is empty, so the id S5 from the cookie is unknown to it. In this mode that
        // is an error.
        req->GetSession(CCgiRequest::eSession_FailIfMissing);
        ADD_FAILURE();
    } catch (const CCgiSessionException& e) {
        EXPECT_EQ(CCgiSessionException::eNoSuchSession, e.GetErrCode());
        EXPECT_EQ("Session doesn't exist.", e.GetMsg());
    }
    // The same unknown id in the default mode leads to a new session instead of an exception.
    EXPECT_EQ(CCgiSession::eSessionNew, req->GetSession().GetState());

    // No id at all is not a storage failure: a new session is made.
    auto none = MakeRequest(TVars{});
    CCgiSession fresh(*none, &storage);
    none->x_SetSession(fresh);
    EXPECT_EQ(CCgiSession::eSessionNew, none->GetSession().GetState());

    CCgiSession nostore(*none, nullptr);
    // Attaching a second session replaces the first, so the next call meets the one without
    // storage.
    none->x_SetSession(nostore);
    try {
        none->GetSession();
        ADD_FAILURE();
    } catch (const CCgiSessionException& e) {
        // GetSession reports a storage failure here, whereas ModifyId without a storage gave
        // eNoStorage. Callers that go through the request have to expect this code.
        EXPECT_EQ(CCgiSessionException::eStorageFailure, e.GetErrCode());
        EXPECT_EQ("Session implementation error", e.GetMsg());
    }
}
