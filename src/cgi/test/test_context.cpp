// The CGI context: request values, the self URL and secure mode, stream
// readiness, the remembered status, and the tracking id with its cookie.

#include <cgi/cgictx.hpp>

#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>

#include "cgi_test_env.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <fcntl.h>
#include <unistd.h>

using namespace vorn;
using cgi_test::CTestEnvironment;
using cgi_test::TVars;

namespace {

// The session id and request status live in the request context behind GetDiagContext(), not in
// the CCgiContext, so both are cleared before and after each test; otherwise an id set by one test
// could decide the outcome of the next.
class CgiContext : public ::testing::Test
{
protected:
    void SetUp(void) override { Reset(); }
    void TearDown(void) override { Reset(); }
    static void Reset(void)
    {
        CRequestContext& rctx = GetDiagContext().GetRequestContext();
        rctx.UnsetSessionID();
        rctx.UnsetRequestStatus();
    }
    // A context over the given variables; the output goes to `out`.
    std::unique_ptr<CCgiContext> Make(const TVars& vars, int flags = 0)
    {
        // The fixture never deletes the environment: fTakeEnvironment is or-ed in whatever flags a
        // test passes. The streams are fixture members handed over by address, so a context must
        // not outlive the test body. Both descriptors are -1, meaning there is nothing to poll
        // until a test sets one.
        return std::unique_ptr<CCgiContext>(
            new CCgiContext(static_cast<ICgiSessionStorage*>(0), 0, new CTestEnvironment(vars),
                            &in, &out, -1, -1, 256, flags | CCgiRequest::fTakeEnvironment));
    }
    std::string Header(CCgiContext& ctx)
    {
        // A stream of its own keeps the header apart from whatever went to `out`.
        std::ostringstream os;
        ctx.GetResponse().WriteHeader(os);
        return os.str();
    }
    std::istringstream in;
    std::ostringstream out;
};

// `more` is taken by value and then written to, so the method and query given here win over
// entries of the same name.
TVars Get(const std::string& query, TVars more = TVars())
{
    more["REQUEST_METHOD"] = "GET";
    more["QUERY_STRING"] = query;
    return more;
}

} // namespace

TEST_F(CgiContext, RequestValues)
{
    auto ctx = Make(Get("db=a&db=a&x=1&y=a&y=b"));
    // Starts as true so that the check below proves the call wrote false.
    bool found = true;
    EXPECT_EQ("", ctx->GetRequestValue("missing", &found).GetValue());
    EXPECT_FALSE(found);
    EXPECT_EQ("", ctx->GetRequestValue("missing").GetValue());
    EXPECT_EQ("a", ctx->GetRequestValue("db", &found).GetValue());
    EXPECT_TRUE(found);
    try {
        // Repeated entries are tolerated while they agree, as with db above; y holds both a and b,
        // so there is no single answer and the lookup throws.
        ctx->GetRequestValue("y");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("duplicate entries in request with name: y: a!=b", e.what());
    }

    // The query already gave x the value 1. The added entry has the same value but a file name,
    // and that alone makes the two differ.
    CCgiEntry with_file("1", "f.txt", 0, "");
    ctx->AddRequestValue("x", with_file);
    EXPECT_THROW(ctx->GetRequestValue("x"), std::runtime_error);
    // Replacing drops both x entries and leaves one, so the lookup is unambiguous again.
    CCgiEntry replacement("2");
    ctx->ReplaceRequestValue("x", replacement);
    EXPECT_EQ(1u, ctx->GetRequest().GetEntries().count("x"));
    EXPECT_EQ("2", ctx->GetRequestValue("x").GetValue());
    // Entries differing only in position are the same value.
    ctx->AddRequestValue("x", CCgiEntry("2", "", 7, ""));
    EXPECT_EQ("2", ctx->GetRequestValue("x").GetValue());
}

TEST_F(CgiContext, SelfUrlAndSecureMode)
{
    // The port is left out when it is 80 on a plain URL, 443 on a secure one, or already part of
    // SERVER_NAME; port 443 alone does not make a request secure. The script path loses its query,
    // and slash pairs are collapsed in one pass, so "/a///b" still keeps two. SCRIPT_URL goes
    // before SCRIPT_NAME, and HTTP_DUV_URL is used as it stands, ahead of SERVER_NAME. Without
    // either host variable the URL is empty, yet HTTPS still counts.
    struct SCase { TVars vars; const char* url; bool secure; } cases[] = {
        { { { "SERVER_NAME", "example" }, { "SERVER_PORT", "80" },
            { "SCRIPT_NAME", "/cgi//bin/x.cgi?a=1" } }, "http://example/cgi/bin/x.cgi", false },
        { { { "SERVER_NAME", "h" }, { "SERVER_PORT", "8443" }, { "HTTPS", "ON" } },
          "https://h:8443", true },
        { { { "SERVER_NAME", "h:8443" }, { "SERVER_PORT", "8443" }, { "HTTPS", "on" } },
          "https://h:8443", true },
        { { { "SERVER_NAME", "h" }, { "SERVER_PORT", "443" }, { "HTTP_X_FORWARDED_PROTO", "HTTPS" } },
          "https://h", true },
        { { { "SERVER_NAME", "h" }, { "SERVER_PORT", "443" } }, "http://h:443", false },
        { { { "SERVER_NAME", "h" }, { "SCRIPT_URL", "/a///b" }, { "SCRIPT_NAME", "/z" } },
          "http://h/a//b", false },
        { { { "HTTP_DUV_URL", "HTTPS://front/x" }, { "SERVER_NAME", "h" } }, "HTTPS://front/x", true },
        { { { "HTTP_DUV_URL", "http://front/x" } }, "http://front/x", false },
        { { { "HTTP_DUV_URL", "http://front/x" }, { "HTTP_X_FORWARDED_PROTO", "https" } },
          "http://front/x", true },
        { { { "HTTPS", "on" } }, "", true },
        { { }, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Copied because the cases are walked as const and the method has to be added.
        TVars vars = c.vars;
        vars["REQUEST_METHOD"] = "GET";
        auto ctx = Make(vars);
        EXPECT_EQ(c.url, ctx->GetSelfURL());
        EXPECT_EQ(c.secure, ctx->IsSecure());
    }
}

TEST_F(CgiContext, StreamStatusAndRememberedStatus)
{
    auto ctx = Make(Get(""));
    EXPECT_EQ(0, ctx->GetStreamStatus(nullptr));
    EXPECT_NO_THROW(ctx->CheckStatus());
    ctx->x_SetStatus(CCgiException::e403_Forbidden, "no");
    try {
        ctx->CheckStatus();
        ADD_FAILURE();
    } catch (const CCgiException& e) {
        EXPECT_EQ(CCgiException::e403_Forbidden, e.GetCgiStatusCode());
        EXPECT_EQ("no", e.GetMsg());
    }

    // A descriptor past what select could take is still polled.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // F_DUPFD returns the lowest free descriptor not below 1500, past the usual select limit of
    // 1024. It fails where the process may not open that many, and the check is then skipped. The
    // write end of an empty pipe is ready at once, so the wait without a timeout returns.
    const int high = fcntl(fds[1], F_DUPFD, 1500);
    if (high >= 0) {
        ctx->GetResponse().SetOutput(&out, high);
        EXPECT_EQ(CCgiContext::fOutputReady, ctx->GetStreamStatus(nullptr));
        close(high);
    }
    close(fds[0]);
    close(fds[1]);
}

TEST_F(CgiContext, TrackingIdSources)
{
    // A request entry beats cookies and headers. From WebDravoUser only the part after @ counts:
    // joe@U1SID gives U1SID, while U1X is passed over for the vorn_sid cookie. In the header list
    // UNK_SESSION is skipped and B1SID is taken, but as a request entry it is kept. A null id
    // means the value is not fixed in advance, just that it must not be empty.
    struct SCase { const char* name; TVars vars; const char* id; } cases[] = {
        { "entry wins", Get("vorn_sid=E1SID", { { "HTTP_COOKIE", "vorn_sid=C1SID" },
                                                { "HTTP_VORN_SID", "H1SID" } }), "E1SID" },
        { "user cookie", Get("", { { "HTTP_COOKIE", "WebDravoUser=joe@U1SID; vorn_sid=C1SID" } }),
          "U1SID" },
        { "user cookie without SID", Get("", { { "HTTP_COOKIE", "WebDravoUser=joe@U1X; vorn_sid=C1SID" } }),
          "C1SID" },
        { "user cookie without @", Get("", { { "HTTP_COOKIE", "WebDravoUser=U1SID" } }), nullptr },
        { "WebEnv entry", Get("WebEnv=x@W1SID"), "W1SID" },
        { "header list", Get("", { { "HTTP_VORN_SID", "A1SID, B1SID,UNK_SESSION" } }), "B1SID" },
        { "UNK_SESSION kept", Get("vorn_sid=UNK_SESSION"), "UNK_SESSION" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        auto ctx = Make(c.vars);
        // Constructing the context is enough to set the id; no further call is needed.
        const std::string id = GetDiagContext().GetRequestContext().GetSessionID();
        if (c.id) {
            EXPECT_EQ(c.id, id);
        }
        EXPECT_FALSE(id.empty());
        const std::string head = Header(*ctx);
        // The cookie is matched without its end, since attributes may follow the id; the header
        // below is matched up to its line end.
        EXPECT_NE(std::string::npos, head.find("Set-Cookie: vorn_sid=" + id)) << head;
        EXPECT_NE(std::string::npos, head.find("VORN-SID: " + id + "\r\n")) << head;
    }
}

TEST_F(CgiContext, TrackingFlags)
{
    // Has to come before Make, because the constructor is what would replace the id.
    GetDiagContext().GetRequestContext().SetSessionID("KEPT");
    {
        auto ctx = Make(Get("vorn_sid=E1SID"), CCgiRequest::fNoContextProperties);
        EXPECT_EQ("KEPT", GetDiagContext().GetRequestContext().GetSessionID());
        EXPECT_NE(std::string::npos, Header(*ctx).find("Set-Cookie: vorn_sid=E1SID"));
    }
    auto ctx = Make(Get("vorn_sid=E1SID"), CCgiRequest::fNoTrackingCookie);
    // The search is case-sensitive, so it covers the cookie and not the VORN-SID header.
    EXPECT_EQ(std::string::npos, Header(*ctx).find("vorn_sid"));
}
