// The HTTP connector against scripted servers on the loopback interface:
// bodies by length and by chunks, retries, redirects, authentication,
// server messages and peers that misbehave.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_http_connector.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;

namespace {

/// Serves the responses in turn, one per connection, keeping the requests.
struct SHttpServer {
    // Guards the requests, which the handler appends while the test may be reading them from its
    // own thread.
    std::mutex               mutex;
    std::vector<std::string> requests;
    // Filled before the server starts and not changed afterwards, so the handler reads it without
    // the lock.
    std::vector<std::string> responses;
    // Declared last on purpose: members are built in order of declaration, so the handler finds
    // the mutex and both vectors ready. It is also the first to be destroyed.
    CLoopbackServer          server;

    // The connection count is taken from the member, because the parameter has already been moved
    // from by then. A test that expects a retry or a redirect must supply one response for each
    // connection.
    explicit SHttpServer(std::vector<std::string> resp)
        : responses(std::move(resp)),
          server([this](int fd, int i) {
              std::string req = vorn_test::RecvHttpRequest(fd);
              {
                  // The lock covers only the append and is released before the response is sent,
                  // so a slow send does not hold up Request or Count.
                  std::lock_guard<std::mutex> g(mutex);
                  requests.push_back(req);
              }
              // The handler's second argument is the index of the connection, which selects the
              // response to send.
              if (static_cast<size_t>(i) < responses.size())
                  SendAll(fd, responses[i]);
          }, static_cast<int>(responses.size()))
    {
    }
    unsigned short Port() const { return server.Port(); }
    // Returns a copy made under the lock, and an empty string for a request that did not come. A
    // check that something is absent passes on that empty string, so such checks need the count
    // tested first.
    std::string Request(size_t i)
    {
        std::lock_guard<std::mutex> g(mutex);
        return i < requests.size() ? requests[i] : "";
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(mutex);
        return requests.size();
    }
};

SConnNetInfo* s_Info(unsigned short port, const char* path = "/path",
                     unsigned int method = eHttpMethod_Any)
{
    // Starts from the default parameters and overwrites what the tests depend on. The caller owns
    // the result and either destroys it or hands it to s_Exchange.
    SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
    std::strcpy(ni->host, "127.0.0.1");
    ni->port = port;
    std::strcpy(ni->path, path);
    // Cleared so that a request line carries arguments only when a test sets them.
    ni->args[0] = '\0';
    ni->req_method = method;
    static const STimeout kTmo = { 3, 0 };
    ConnNetInfo_SetTimeout(ni, &kTmo);
    return ni;
}

CONN s_Open(SConnNetInfo* ni, THttpConnFlags flags = 0, FHttpParseHeader parse = nullptr,
            void* data = nullptr, FHttpAdjust adjust = nullptr)
{
    // The parameters remain the caller's and may be destroyed as soon as this returns, which the
    // tests do before any I/O.
    CONNECTOR c = HTTP_CreateConnectorEx(ni, flags, parse, data, adjust, nullptr);
    EXPECT_NE(c, nullptr);
    CONN conn = nullptr;
    EXPECT_EQ(CONN_Create(c, &conn), eIO_Ok);
    return conn;
}

/// Reads everything; returns the final status in *last.
std::string s_ReadAll(CONN conn, EIO_Status* last, int max_reads = 100)
{
    std::string body;
    char buf[1024];
    EIO_Status st = eIO_Ok;
    // With the default of 100 reads of 1024 bytes the helper stops after 102400 bytes at most. A
    // test with a larger body has to pass a higher limit, or the body is cut here with *last still
    // eIO_Ok.
    for (int i = 0; i < max_reads; ++i) {
        size_t n = 0;
        st = CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
        // Added before the status is examined, so data that arrives with the final status is not
        // lost.
        body.append(buf, n);
        if (st != eIO_Ok)
            break;
    }
    *last = st;
    return body;
}

/// A whole exchange: connects with the parameters (destroyed here), reads
/// everything and closes.
std::string s_Exchange(SConnNetInfo* ni, EIO_Status* last, THttpConnFlags flags = 0)
{
    CONN conn = s_Open(ni, flags);
    // Freed before the first read, so callers must not touch the parameters after this call, nor
    // pass the same ones twice.
    ConnNetInfo_Destroy(ni);
    std::string body = s_ReadAll(conn, last);
    CONN_Close(conn);
    return body;
}

std::string s_Resp(const std::string& status, const std::string& headers,
                   const std::string& body)
{
    // The extra headers go in unchanged before Content-Length, so each of them must bring its own
    // line end. Tests use this to place a bare line feed inside a header. The length is that of
    // the body, so these responses are framed correctly.
    return "HTTP/1.0 " + status + "\r\n" + headers + "Content-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST(Http, PostBodyAndResponseByLength)
{
    SHttpServer srv({ s_Resp("200 OK", "", "response body") });
    // The method is left open; writing a body is what makes the request a POST.
    SConnNetInfo* ni = s_Info(srv.Port());
    std::strcpy(ni->args, "a=1");
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    size_t n;
    ASSERT_EQ(CONN_Write(conn, "hello", 5, &n, eIO_WritePersist), eIO_Ok);
    EIO_Status last;
    EXPECT_EQ(s_ReadAll(conn, &last), "response body");
    EXPECT_EQ(last, eIO_Closed);
    // One exchange only: a further write is refused.
    EXPECT_EQ(CONN_Write(conn, "x", 1, &n, eIO_WritePlain), eIO_Closed);
    CONN_Close(conn);
    std::string req = srv.Request(0);
    // Finding the text at position 0 means that the request begins with it. The arguments, kept in
    // a field of their own, are joined to the path with a question mark.
    EXPECT_EQ(req.find("POST /path?a=1 HTTP/1.0\r\n"), 0u) << req;
    // The length is known because the body is collected first and sent when reading starts.
    EXPECT_NE(req.find("Content-Length: 5\r\n"), std::string::npos);
    EXPECT_NE(req.find("Host: 127.0.0.1:" + std::to_string(srv.Port()) + "\r\n"),
              std::string::npos) << req;
    EXPECT_NE(req.find("User-Agent: VORNHttpConnector (QRT Toolkit)"), std::string::npos);
    EXPECT_EQ(req.substr(req.size() - 5), "hello");
}

TEST(Http, IllegalWriteWithGet)
{
    SHttpServer srv({ s_Resp("200 OK", "", "") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    CLogCapture log;
    size_t n;
    // A GET has no place for a body, so the write is refused and the number of bytes refused is
    // logged.
    EXPECT_EQ(CONN_Write(conn, "abc", 3, &n, eIO_WritePlain), eIO_Closed);
    EXPECT_EQ(log.Count("Illegal write (3 bytes) with GET"), 1u) << log.All();
    CONN_Close(conn);
}

TEST(Http, BodyFramingCases)
{
    // The chunked case has sizes 4 and 3 with an extension to be ignored, giving "abcd" and "efg".
    // Excess data is cut at the announced 5 bytes and still ends in eIO_Closed, while 3 bytes of 5
    // are delivered and end in eIO_Unknown. With 204 the announced length and the bytes after it
    // are ignored.
    struct {
        const char* name;
        std::string response;
        std::string body;
        EIO_Status  last;
        // Null where no particular log message is expected; the log is then not checked.
        const char* message;
    } cases[] = {
        { "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "4\r\nabcd\r\n3;ext=1\r\nefg\r\n0\r\n\r\n", "abcdefg", eIO_Closed, nullptr },
        { "bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc",
                       "", eIO_Closed, "Cannot read chunk size: zz" },
        { "too much", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n1234567", "12345",
                      eIO_Closed, "Got too much data (received 7 vs. 5 expected)" },
        { "premature", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n123", "123",
                       eIO_Unknown, "Got premature EOM in data (received 3 vs. 5 expected)" },
        { "no length", "HTTP/1.0 200 OK\r\n\r\nto the end", "to the end", eIO_Closed, nullptr },
        { "204", "HTTP/1.0 204 No Content\r\nContent-Length: 4\r\n\r\nxxxx", "", eIO_Closed,
                 nullptr },
    };
    for (auto& c : cases) {
        SHttpServer srv({ c.response });
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        CONN conn = s_Open(ni);
        ConnNetInfo_Destroy(ni);
        CLogCapture log;
        EIO_Status last;
        EXPECT_EQ(s_ReadAll(conn, &last), c.body) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1u) << c.name << "\n" << log.All();
        }
        size_t n;
        char b;
        // Once the final status has been given, a further read reports eIO_Closed, even in the
        // case that ended in eIO_Unknown.
        EXPECT_EQ(CONN_Read(conn, &b, 1, &n, eIO_ReadPlain), eIO_Closed) << c.name;
        CONN_Close(conn);
    }
}

TEST(Http, HeadHasNoBody)
{
    // The length describes the body that a GET would have had. Waiting for those 10 bytes, or
    // reporting them as missing, would be wrong after HEAD.
    SHttpServer srv({ "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n" });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Head);
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    EIO_Status last;
    EXPECT_EQ(s_ReadAll(conn, &last), "");
    EXPECT_EQ(last, eIO_Closed);
    CONN_Close(conn);
    EXPECT_EQ(srv.Request(0).find("HEAD / HTTP/1.0"), 0u);
}

TEST(Http, RedirectsAndSeeOther)
{
    // One connection for each step: the original request, the 302 target and the 303 target.
    SHttpServer srv({ s_Resp("302 Found", "Location: /moved?x=1\r\n", ""),
                      s_Resp("303 See Other", "Location: /done\r\n", ""),
                      s_Resp("200 OK", "", "final") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/start", eHttpMethod_Post);
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    // A POST without a body may be redirected; the 303 turns it into a GET.
    EIO_Status last;
    EXPECT_EQ(s_ReadAll(conn, &last), "final");
    CONN_Close(conn);
    EXPECT_EQ(srv.Request(0).find("POST /start HTTP/1.0"), 0u);
    // The 302 keeps the method, and the arguments of the new location are sent with it.
    EXPECT_EQ(srv.Request(1).find("POST /moved?x=1 HTTP/1.0"), 0u) << srv.Request(1);
    EXPECT_EQ(srv.Request(2).find("GET /done HTTP/1.0"), 0u) << srv.Request(2);
}

TEST(Http, ResponsesCannotAddHeaderLinesToTheNextRequest)
{
    // A bare line feed inside a header line of the response.
    {
        // The header text reaches the client with a line feed in the middle of the value. Copied
        // into the next request, the rest would become a header line of its own.
        SHttpServer srv({ s_Resp("302 Found", "Location: /next\nX-Injected: 1\r\n", ""),
                          s_Resp("200 OK", "", "never") });
        CLogCapture log;
        EIO_Status last;
        EXPECT_EQ(s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last), "");
        // The second response is there for a client that follows the redirect by mistake; a count
        // of one shows that it was not asked for.
        EXPECT_EQ(srv.Count(), 1u);
        EXPECT_EQ(log.Count("Cannot redirect to \"/next"), 1u) << log.All();
    }
    // Here the value would travel through the session id: the response fails with 500, and the
    // retry is the request that could carry the id back.
    SHttpServer srv({ s_Resp("500 Oops", "VORN-SID: s1\nX-Injected: 1\r\n", ""),
                      s_Resp("200 OK", "", "ok") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    // Two tries, so that the 500 is followed by the second request this part is about.
    ni->max_try = 2;
    EIO_Status last;
    EXPECT_EQ(s_Exchange(ni, &last), "ok");
    // Fatal, because Request(1) would be an empty string if the retry had not happened, and the
    // search below would then pass without proving anything.
    ASSERT_EQ(srv.Count(), 2u);
    EXPECT_EQ(srv.Request(1).find("X-Injected"), std::string::npos) << srv.Request(1);
}

// The ids of the request a program serves go into its own requests; one
// that cannot stand in a header line is left out.
TEST(Http, RequestIdsThatCannotStandInAHeaderLine)
{
    // Tabs and spaces may stand in an id, while a carriage return, a line feed or another control
    // character leaves out the whole line and does not shorten the value. The last case shows that
    // the two ids are judged separately.
    struct SCase {
        const char* sid;
        const char* hit;
        const char* sid_line;   // null: no session-id line
        const char* hit_line;   // null: no hit-id line
    } cases[] = {
        { "S1", "H1", "\r\nVORN-SID: S1\r\n", "\r\nVORN-PHID: H1\r\n" },
        { "S1\tx", "H1 x", "\r\nVORN-SID: S1\tx\r\n", "\r\nVORN-PHID: H1 x\r\n" },
        { "S1\r\nX-Injected: 1", "H1\r\nX-Injected: 2", nullptr, nullptr },
        { "S1\x01", "H1\n\r\nX-Injected: 3", nullptr, nullptr },
        { "S1", "H1\x7f", "\r\nVORN-SID: S1\r\n", nullptr },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.hit);
        // The ids come from the environment, so it has to be set before the connection is made.
        vorn_test::CEnvSettings env({ { "HTTP_VORN_SID", c.sid }, { "HTTP_VORN_PHID", c.hit } });
        SHttpServer srv({ s_Resp("200 OK", "", "ok") });
        EIO_Status last;
        EXPECT_EQ(s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last), "ok");
        const std::string req = srv.Request(0);
        EXPECT_EQ(req.find("X-Injected"), std::string::npos) << req;
        // The expected text begins and ends with a line end, which proves a complete line of its
        // own and not a match inside another header.
        for (const char* line : { c.sid_line, c.hit_line }) {
            if (line)
                EXPECT_NE(req.find(line), std::string::npos) << req;
        }
        if (!c.sid_line)
            EXPECT_EQ(req.find("VORN-SID"), std::string::npos) << req;
        if (!c.hit_line)
            EXPECT_EQ(req.find("VORN-PHID"), std::string::npos) << req;
    }
}

TEST(Http, RedirectOfPostWithBodyIsProhibited)
{
    SHttpServer srv({ s_Resp("302 Found", "Location: /elsewhere\r\n", "") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Post);
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    CLogCapture log;
    size_t n;
    // These four bytes are what matters: the same redirect without a body would be followed, as
    // RedirectsAndSeeOther shows.
    CONN_Write(conn, "data", 4, &n, eIO_WritePersist);
    EIO_Status last;
    s_ReadAll(conn, &last);
    EXPECT_NE(last, eIO_Ok);
    EXPECT_EQ(log.Count("Prohibited redirect to \"/elsewhere\""), 1u) << log.All();
    // One request means that the body was not sent to the new location.
    EXPECT_EQ(srv.Count(), 1u);
    CONN_Close(conn);
}

TEST(Http, RedirectLoopIsBounded)
{
    // Eight responses for seven expected requests, so it is the client's limit that ends the loop
    // and not a server that has run out of answers.
    std::vector<std::string> loop(8, s_Resp("302 Found", "Location: /again\r\n", ""));
    SHttpServer srv(loop);
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    // Even with a single try allowed, six redirects are followed. They are limited separately and
    // do not count as failed attempts, hence the check of the log.
    ni->max_try = 1;
    CLogCapture log;
    EIO_Status last;
    s_Exchange(ni, &last);
    EXPECT_NE(last, eIO_Ok);
    EXPECT_EQ(log.Count("Too many failed attempts"), 0u) << log.All();
    EXPECT_EQ(srv.Count(), 7u) << log.All();     // the first request and six redirects
}

TEST(Http, BasicAuthentication)
{
    const std::string challenge = s_Resp("401 Unauthorized",
                                         "WWW-Authenticate: Basic realm=\"test\"\r\n", "");
    {
        // Over plain http credentials go out only when insecure use is allowed.
        SHttpServer srv({ challenge });
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        std::strcpy(ni->user, "user");
        std::strcpy(ni->pass, "pw");
        CONN conn = s_Open(ni);
        ConnNetInfo_Destroy(ni);
        CLogCapture log;
        EIO_Status last;
        s_ReadAll(conn, &last);
        // Credentials are at hand but must not travel over plain http, so the exchange ends at the
        // challenge and the single response is enough.
        EXPECT_EQ(last, eIO_NotSupported);
        EXPECT_EQ(log.Count("Authorization prohibited (Basic realm=\"test\")"), 1u) << log.All();
        CONN_Close(conn);
    }
    // The second challenge answers the request that carries the credentials. It has to be taken as
    // a final refusal, or the client would send the same credentials again and again.
    SHttpServer srv({ challenge, challenge });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    std::strcpy(ni->user, "user");
    std::strcpy(ni->pass, "pw");
    CONN conn = s_Open(ni, fHCF_AllowInsecureRedirect);
    ConnNetInfo_Destroy(ni);
    CLogCapture log;
    EIO_Status last;
    s_ReadAll(conn, &last);
    EXPECT_NE(last, eIO_Ok);
    CONN_Close(conn);
    // Without pushing, the first request goes out bare and the credentials follow only when asked
    // for.
    EXPECT_EQ(srv.Request(0).find("Authorization:"), std::string::npos);
    // The value is the Base64 form of "user:pw".
    EXPECT_NE(srv.Request(1).find("Authorization: Basic dXNlcjpwdw==\r\n"), std::string::npos)
        << srv.Request(1);
    EXPECT_EQ(log.Count("Authorization failed"), 1u) << log.All();
    EXPECT_EQ(log.All().find("dXNlcjpwdw"), std::string::npos);   // never logged
}

TEST(Http, CredentialsStayWithTheirOrigin)
{
    const std::string challenge = s_Resp("401 Unauthorized",
                                         "WWW-Authenticate: Basic realm=\"test\"\r\n", "");
    // Without pushing, a challenge has to come first, which makes three replies from the first
    // server. With pushing the credentials are there from the start and two replies are enough.
    for (bool push : { false, true }) {
        SHttpServer other({ s_Resp("200 OK", "", "elsewhere") });
        // Same host, different port, which is already a different origin.
        std::string away = "Location: http://127.0.0.1:" + std::to_string(other.Port())
            + "/x\r\n";
        std::vector<std::string> replies;
        if (!push)
            replies.push_back(challenge);
        replies.push_back(s_Resp("302 Found", "Location: /same\r\n", ""));
        replies.push_back(s_Resp("302 Found", away, ""));
        SHttpServer srv(replies);
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        std::strcpy(ni->user, "user");
        std::strcpy(ni->pass, "pw");
        ni->http_push_auth = push;
        EIO_Status last;
        EXPECT_EQ(s_Exchange(ni, &last, fHCF_AllowInsecureRedirect), "elsewhere") << push;
        // Fatal for the sake of the loop below, which looks at every request that should carry
        // credentials. It starts at 1 without pushing, because request 0 was sent before the
        // challenge.
        ASSERT_EQ(srv.Count(), replies.size()) << push;
        // the same origin keeps them, another port does not get them
        for (size_t i = push ? 0 : 1; i < replies.size(); ++i)
            EXPECT_NE(srv.Request(i).find("Authorization: Basic"), std::string::npos)
                << push << " #" << i << srv.Request(i);
        // The body "elsewhere" has already shown that this request was made, so the missing header
        // is a real result and not an empty request.
        EXPECT_EQ(other.Request(0).find("Authorization"), std::string::npos)
            << push << other.Request(0);
    }
}

TEST(Http, PushedCredentialsAreNeverLogged)
{
    // Both levels of debug output are tried, as each may print the request header.
    for (EDebugPrintout debug : { eDebugPrint_Some, eDebugPrint_Data }) {
        SHttpServer srv({ s_Resp("200 OK", "", "ok") });
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        std::strcpy(ni->user, "user");
        std::strcpy(ni->pass, "pw");
        ni->http_push_auth = 1;
        ni->debug_printout = debug;
        CLogCapture log;
        EIO_Status last;
        EXPECT_EQ(s_Exchange(ni, &last, fHCF_AllowInsecureRedirect), "ok");
        EXPECT_NE(srv.Request(0).find("Authorization: Basic dXNlcjpwdw==\r\n"),
                  std::string::npos) << srv.Request(0);
        // The raw output is searched as well as the messages.
        std::string all = log.All() + log.Raw();
        // The mask keeps the length of what it hides: 5 stars for "Basic" and 12 for the encoded
        // credentials.
        EXPECT_NE(all.find("Authorization: ***** ************"), std::string::npos) << all;
        EXPECT_EQ(all.find("dXNlcjpwdw"), std::string::npos) << debug << all;
    }
}

TEST(Http, ChallengesThatAreNotImplemented)
{
    // Two reasons for the same outcome: Basic without a realm, and a scheme other than Basic.
    for (const char* hdr : { "WWW-Authenticate: Basic\r\n",
                             "WWW-Authenticate: Digest realm=\"r\"\r\n" }) {
        SHttpServer srv({ s_Resp("401 Unauthorized", hdr, "") });
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        std::strcpy(ni->user, "u");
        CLogCapture log;
        EIO_Status last;
        // Insecure use is allowed here, so that the refusal comes from the challenge itself and
        // not from the ban on credentials over plain http.
        s_Exchange(ni, &last, fHCF_AllowInsecureRedirect);
        EXPECT_EQ(last, eIO_NotSupported) << hdr;
        EXPECT_EQ(log.Count("not implemented"), 1u) << log.All();
    }
}

TEST(Http, FatalAndRetriableErrors)
{
    {
        // The 200 is waiting in case the client tries again; a 404 must not lead to a second
        // request.
        SHttpServer srv({ s_Resp("404 Not Found", "", "nope"), s_Resp("200 OK", "", "") });
        CLogCapture log;
        EIO_Status last;
        // The text of the error page is not passed to the reader by default.
        EXPECT_EQ(s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last), "");
        EXPECT_NE(last, eIO_Ok);
        EXPECT_EQ(log.Count("Fatal error 404"), 1u) << log.All();
        EXPECT_EQ(srv.Count(), 1u);          // not retried
    }
    {
        std::vector<std::string> fails(3, s_Resp("500 Server Error", "", ""));
        SHttpServer srv(fails);
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        // A 500 counts as a passing failure and is tried again until max_try is used up, here
        // three times in all.
        ni->max_try = 3;
        CLogCapture log;
        EIO_Status last;
        s_Exchange(ni, &last);
        EXPECT_EQ(srv.Count(), 3u);
        EXPECT_EQ(log.Count("Too many failed attempts (3), giving up"), 1u) << log.All();
    }
    {
        // The first line is not an HTTP status line, so the response cannot be interpreted at all.
        SHttpServer srv({ "SPDY/9 nonsense\r\n\r\n" });
        CLogCapture log;
        EIO_Status last;
        s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last);
        EXPECT_NE(last, eIO_Ok);
        EXPECT_EQ(log.Count("Fatal error occurred"), 1u) << log.All();
    }
}

TEST(Http, HeaderToReaderDeliversErrorResponses)
{
    std::string resp = s_Resp("404 Not Found", "X-A: b\r\n", "missing");
    SHttpServer srv({ resp });
    CLogCapture log;
    EIO_Status last;
    // With this flag the reader gets status line, headers and body exactly as sent, and judging
    // the 404 is left to the reader; hence no fatal error in the log.
    EXPECT_EQ(s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last, fHCF_HeaderToReader),
              resp);
    EXPECT_EQ(log.Count("Fatal error"), 0u);
}

namespace {
// The hook is a plain function that gets the text and no user data, so what it receives is
// collected in a global.
std::vector<std::string> s_Messages;
void s_Hook(const char* m) { s_Messages.push_back(m); }
void s_Hook2(const char* m) { s_Messages.push_back(std::string("2:") + m); }

// Records the status code it is called with, through the vector that the test passes as data. An
// X-Keep anywhere in the header makes the connector hand the error body to the reader.
EHTTP_HeaderParse s_Parse(const char* header, void* data, int server_error)
{
    auto* seen = static_cast<std::vector<int>*>(data);
    seen->push_back(server_error);
    return std::strstr(header, "X-Keep") ? eHPR_KeepErrorBody : eHPR_Success;
}
}  // namespace

TEST(Http, ServerMessagesReachTheHookOnce)
{
    const std::string resp = s_Resp("200 OK", "VORN-Message: please update\r\n", "x");
    SHttpServer srv({ resp, resp, resp });
    HTTP_SetVornMessageHook(s_Hook);
    EIO_Status last;
    // The same message comes twice while the first hook is set, but is expected only once.
    for (int i = 0; i < 2; ++i)
        s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last);
    // A newly set hook starts afresh and gets the message again. The prefix "2:" tells which hook
    // was called.
    HTTP_SetVornMessageHook(s_Hook2);
    s_Exchange(s_Info(srv.Port(), "/", eHttpMethod_Get), &last);
    // The hook is global, so it is removed here and does not go on collecting messages from later
    // tests.
    HTTP_SetVornMessageHook(nullptr);
    EXPECT_EQ(s_Messages, (std::vector<std::string>{ "please update", "2:please update" }));
}

TEST(Http, ParseHeaderCallbackKeepsErrorBody)
{
    SHttpServer srv({ s_Resp("500 Oops", "X-Keep: 1\r\n", "error text") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    std::vector<int> seen;
    CONN conn = s_Open(ni, 0, s_Parse, &seen);
    ConnNetInfo_Destroy(ni);
    EIO_Status last;
    EXPECT_EQ(s_ReadAll(conn, &last), "error text");
    // A single entry shows that the callback ran once and was given the status code of the
    // response.
    EXPECT_EQ(seen, std::vector<int>{ 500 });
    CONN_Close(conn);
}

TEST(Http, MisbehavingPeersGetAClearStatus)
{
    // An empty response means that the server closes without a word. The endless header exceeds
    // the permitted size by 4096 bytes, in one line that does not end.
    struct { const char* name; std::string response; } cases[] = {
        { "closes at once", "" },
        { "garbage", std::string("\x01\x02\xff\xfe garbage \r\n\r\n", 18) },
        { "half header", "HTTP/1.0 200 OK\r\nContent-" },
        { "endless header", "HTTP/1.0 200 OK\r\n" + std::string(kHttpMaxHeaderSize + 4096, 'h') },
    };
    for (auto& c : cases) {
        SHttpServer srv({ c.response });
        SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
        // One try is enough to get the status and keeps the client from connecting again to a
        // server that serves a single connection.
        ni->max_try = 1;
        EIO_Status last;
        std::string body = s_Exchange(ni, &last);
        EXPECT_NE(last, eIO_Ok) << c.name;
        EXPECT_TRUE(body.empty()) << c.name;
    }
}

TEST(Http, ReconnectStartsANewExchange)
{
    SHttpServer srv({ s_Resp("200 OK", "", "first body"), s_Resp("200 OK", "", "second") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Post);
    // With this flag a write after a response starts another request, where a connection without
    // it would refuse the write.
    CONN conn = s_Open(ni, fHCF_Reconnect);
    ConnNetInfo_Destroy(ni);
    size_t n;
    char buf[5];
    ASSERT_EQ(CONN_Write(conn, "one", 3, &n, eIO_WritePersist), eIO_Ok);
    // Takes just 5 of the 10 bytes, so that part of the first response is still unread when the
    // next request is written.
    ASSERT_EQ(CONN_Read(conn, buf, 5, &n, eIO_ReadPersist), eIO_Ok);
    EXPECT_EQ(std::string(buf, 5), "first");
    // The unread rest is kept for the reader, then the next request goes out.
    ASSERT_EQ(CONN_Write(conn, "two", 3, &n, eIO_WritePersist), eIO_Ok);
    EIO_Status last;
    // The rest of the first body, " body", comes before the second response, with nothing in
    // between to mark where one ends.
    EXPECT_EQ(s_ReadAll(conn, &last), " bodysecond");
    CONN_Close(conn);
    EXPECT_EQ(srv.Count(), 2u);
    EXPECT_EQ(srv.Request(1).substr(srv.Request(1).size() - 3), "two");
}

TEST(Http, StreamedChunkedRequestBody)
{
    SHttpServer srv({ s_Resp("200 OK", "", "ok") });
    // The version is combined with the method; chunked request bodies need HTTP/1.1.
    SConnNetInfo* ni = s_Info(srv.Port(), "/up", eHttpMethod_Put | fHttpMethod_V11);
    CONN conn = s_Open(ni, fHCF_StreamChunked);
    ConnNetInfo_Destroy(ni);
    size_t n;
    // The size of the body is not known in advance, so each write is sent as a chunk of its own.
    ASSERT_EQ(CONN_Write(conn, "abc", 3, &n, eIO_WritePlain), eIO_Ok);
    ASSERT_EQ(CONN_Write(conn, "0123456789abcdefX", 17, &n, eIO_WritePlain), eIO_Ok);
    EIO_Status last;
    EXPECT_EQ(s_ReadAll(conn, &last), "ok");
    CONN_Close(conn);
    std::string req = srv.Request(0);
    EXPECT_EQ(req.find("PUT /up HTTP/1.1\r\n"), 0u) << req;
    EXPECT_NE(req.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << req;
    size_t body = req.find("\r\n\r\n") + 4;
    // Chunk sizes are hexadecimal: the second write has 17 bytes, hence "11". The chunk of size 0
    // ends the body.
    EXPECT_EQ(req.substr(body), "3\r\nabc\r\n11\r\n0123456789abcdefX\r\n0\r\n\r\n");
}

TEST(Http, FlushSendsOnlyWithTheFlag)
{
    SHttpServer srv({ s_Resp("200 OK", "", "r") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Post);
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    size_t n;
    CONN_Write(conn, "q", 1, &n, eIO_WritePlain);
    ASSERT_EQ(CONN_Flush(conn), eIO_Ok);
    // Gives a connection made too early time to show up; without the pause the count below could
    // be zero by chance.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(srv.server.Accepted(), 0);
    EIO_Status last;
    // Reading is what sends the request when the flush did not.
    EXPECT_EQ(s_ReadAll(conn, &last), "r");
    CONN_Close(conn);
}

TEST(Http, TunnelsThroughAProxy)
{
    // Declared before the proxy, whose handler writes to it from another thread.
    std::string got;
    CLoopbackServer proxy([&](int fd, int) {
        // Waits for the data behind the header as well, so that the reply is not sent before
        // "hello" has arrived.
        got = RecvUntil(fd, "\r\n\r\nhello");
        SendAll(fd, "HTTP/1.0 200 Connection established\r\n\r\nfrom target");
    });
    SConnNetInfo* ni = s_Info(0);
    // The target is passed to the proxy by name, so it does not have to exist for the test.
    std::strcpy(ni->host, "target.example");
    ni->port = 443;
    std::strcpy(ni->http_proxy_host, "127.0.0.1");
    ni->http_proxy_port = proxy.Port();
    ni->max_try = 1;
    SOCK sock = nullptr;
    ASSERT_EQ(HTTP_CreateTunnelEx(ni, 0, "hello", 5, &sock), eIO_Ok);
    ASSERT_NE(sock, nullptr);
    static const STimeout kTmo = { 2, 0 };
    SOCK_SetTimeout(sock, eIO_Read, &kTmo);
    char buf[32];
    size_t n;
    // The proxy sends its header and the first bytes of the target together. Those bytes must not
    // get lost when the header is taken off, and are expected here from the socket.
    SOCK_Read(sock, buf, sizeof(buf), &n, eIO_ReadPersist);
    EXPECT_EQ(std::string(buf, n), "from target");
    SOCK_Close(sock);
    EXPECT_EQ(got.find("CONNECT target.example:443 HTTP/1.0\r\n"), 0u) << got;
    EXPECT_EQ(got.substr(got.size() - 5), "hello");

    // A forbidden tunnel and an unavailable proxy must remain distinguishable by status, so that a
    // caller can react differently.
    struct { const char* reply; EIO_Status expect; } cases[] = {
        { "HTTP/1.0 403 Forbidden\r\n\r\n", eIO_Closed },
        { "HTTP/1.0 503 Unavailable\r\n\r\n", eIO_NotSupported },
    };
    for (auto& c : cases) {
        std::string reply = c.reply;
        CLoopbackServer refusing([&](int fd, int) {
            RecvUntil(fd, "\r\n\r\n");
            SendAll(fd, reply);
        });
        ni->http_proxy_port = refusing.Port();
        EXPECT_EQ(HTTP_CreateTunnel(ni, 0, &sock), c.expect) << c.reply;
        // The variable still held the closed socket of the first tunnel, so this also shows that a
        // failed call resets it.
        EXPECT_EQ(sock, nullptr);
    }
    ni->http_proxy_host[0] = '\0';
    // A tunnel makes no sense without a proxy, so the missing host is reported as a bad argument.
    EXPECT_EQ(HTTP_CreateTunnel(ni, 0, &sock), eIO_InvalidArg);
    ConnNetInfo_Destroy(ni);
}

TEST(Http, UrlEncodedBodiesBothWays)
{
    SHttpServer srv({ s_Resp("200 OK", "", "a%20b+c%21") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Post);
    // One flag for each direction: the response is decoded for the reader and the written data is
    // encoded for the server.
    CONN conn = s_Open(ni, fHCF_DecodeInput | fHCF_EncodeOutput);
    ConnNetInfo_Destroy(ni);
    size_t n;
    ASSERT_EQ(CONN_Write(conn, "x y&z", 5, &n, eIO_WritePersist), eIO_Ok);
    EIO_Status last;
    // "%20" and "+" both become a space and "%21" an exclamation mark. On the way out the space
    // becomes "+" and "&" becomes "%26", so 5 bytes written are 7 bytes sent.
    EXPECT_EQ(s_ReadAll(conn, &last), "a b c!");
    EXPECT_EQ(last, eIO_Closed);
    CONN_Close(conn);
    std::string req = srv.Request(0);
    EXPECT_EQ(req.substr(req.size() - 7), "x+y%26z") << req;
}

TEST(Http, EndlessErrorBodyIsCut)
{
    // 5 MiB of body with no length announced. X-Keep makes s_Parse ask for the error body, since
    // otherwise it would not be delivered.
    std::string endless = "HTTP/1.0 500 Oops\r\nX-Keep: 1\r\n\r\n" + std::string(5 << 20, 'e');
    SHttpServer srv({ endless });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    ni->max_try = 1;
    std::vector<int> seen;
    CONN conn = s_Open(ni, 0, s_Parse, &seen);
    ConnNetInfo_Destroy(ni);
    CLogCapture log;
    EIO_Status last;
    // 10000 reads can take in far more than 5 MiB, so a shorter body was cut by the connector and
    // not by this helper.
    std::string body = s_ReadAll(conn, &last, 10000);
    CONN_Close(conn);
    // 4 MiB, plus 8192 bytes of tolerance for data already on its way when the limit is reached.
    EXPECT_LE(body.size(), size_t(4 << 20) + 8192);
    // Only the start of the log is printed on failure, because it may contain a great deal of the
    // body.
    EXPECT_EQ(log.Count("Server error message incomplete"), 1u) << log.All().substr(0, 500);
}

TEST(Http, RedirectToAnotherHostWritesItsOwnHostLine)
{
    SHttpServer target({ s_Resp("200 OK", "VORN-SID: sid-from-server\r\n", "moved here") });
    std::string location = "http://localhost:" + std::to_string(target.Port()) + "/new";
    SHttpServer first({ s_Resp("302 Found", "Location: " + location + "\r\n", "") });
    SConnNetInfo* ni = s_Info(first.Port(), "/old", eHttpMethod_Get);
    // A Host line set by the user is valid for the first host only. Carried along, it would give
    // the second server a wrong name.
    ConnNetInfo_SetUserHeader(ni, "Host: custom.example\r\n");
    // Both servers listen on the loopback address, so the test can work only where "localhost"
    // leads there. The parameters are freed first, because the skip leaves the function.
    if (SOCK_gethostbyname("localhost") != SOCK_GetLoopbackAddress()) {
        ConnNetInfo_Destroy(ni);
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1";
    }
    EIO_Status last;
    EXPECT_EQ(s_Exchange(ni, &last), "moved here");
    EXPECT_NE(first.Request(0).find("Host: custom.example\r\n"), std::string::npos);
    std::string second = target.Request(0);
    EXPECT_EQ(second.find("GET /new HTTP/1.0"), 0u) << second;
    // The new line names the redirect target with its port, in place of the user's own line.
    EXPECT_NE(second.find("Host: localhost:" + std::to_string(target.Port()) + "\r\n"),
              std::string::npos) << second;
    EXPECT_EQ(second.find("custom.example"), std::string::npos) << second;
}

TEST(Http, OneExchangeThenNoLongerUsable)
{
    SHttpServer srv({ s_Resp("200 OK", "", "once") });
    SConnNetInfo* ni = s_Info(srv.Port(), "/", eHttpMethod_Get);
    CONN conn = s_Open(ni);
    ConnNetInfo_Destroy(ni);
    EIO_Status last;
    EXPECT_EQ(s_ReadAll(conn, &last), "once");
    char c;
    size_t n;
    EXPECT_EQ(CONN_Read(conn, &c, 1, &n, eIO_ReadPlain), eIO_Closed);
    static const STimeout kSecond = { 1, 0 };
    // With nothing more to come, waiting reports the end of the connection and not a timeout after
    // the second allowed.
    EXPECT_EQ(CONN_Wait(conn, eIO_Read, &kSecond), eIO_Closed);
    CONN_Close(conn);
    // Neither the extra read nor the wait may open another connection.
    EXPECT_EQ(srv.Count(), 1u);
}
