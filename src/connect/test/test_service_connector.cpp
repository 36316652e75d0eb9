// The service connector over servers written down in the configuration:
// stateless HTTP, plain sockets, failing over between servers, and the
// connection a dispatcher names for a stateful server.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_service_connector.hpp>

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

typedef vorn_test::CEnvSettings CEnv;

/// Keeps what each connection sent and answers with a fixed text.
struct SServer {
    // The handler below uses the mutex and the list, so both are declared before the server:
    // members are built in this order and destroyed in reverse, and so they outlive it.
    std::mutex               mutex;
    std::vector<std::string> got;
    CLoopbackServer          server;

    SServer(std::function<std::string(const std::string&)> answer, int conns,
            bool http = true)
        : server([this, answer, http](int fd, int) {
              // A plain server reads up to a newline, so a test talking to one has to end its text
              // with "\n" to get a prompt answer.
              std::string req = http ? vorn_test::RecvHttpRequest(fd)
                                     : RecvUntil(fd, "\n", 2000);
              {
                  // The request is stored before the answer goes out. A test that has received the
                  // answer can therefore count on finding the request in Got().
                  std::lock_guard<std::mutex> g(mutex);
                  got.push_back(req);
              }
              SendAll(fd, answer(req));
          }, conns)
    {
    }
    unsigned short Port() const { return server.Port(); }
    // Returns a copy made under the lock; a connection that did not happen reads as an empty
    // string.
    std::string Got(size_t i)
    {
        std::lock_guard<std::mutex> g(mutex);
        return i < got.size() ? got[i] : "";
    }
};

// The extra headers must bring their own CRLF, as Content-Length follows them directly.
std::string s_Ok(const std::string& body, const std::string& headers = "")
{
    return "HTTP/1.0 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

/// A port nobody listens on.
unsigned short s_DeadPort()
{
    // The server exists just long enough to be given a port. The port number is read before the
    // object is destroyed on return, and after that connections to it should be refused.
    CLoopbackServer gone([](int, int) {}, 0, 0);
    return gone.Port();
}

/// Writes the text, reads the whole answer; the connection's status of the
/// open step is returned through `status`.
std::string s_Exchange(CONNECTOR c, const std::string& text, EIO_Status* status = nullptr)
{
    CONN conn = nullptr;
    // Creating the connection succeeds even when no server can be reached; such failures come out
    // in the write. The timeouts are set in between so that they already apply to the opening.
    EXPECT_EQ(eIO_Ok, CONN_Create(c, &conn));
    STimeout t = { 3, 0 };
    CONN_SetTimeout(conn, eIO_ReadWrite, &t);
    CONN_SetTimeout(conn, eIO_Open, &t);
    size_t n = 0;
    EIO_Status st = CONN_Write(conn, text.data(), text.size(), &n, eIO_WritePersist);
    std::string out;
    char buf[512];
    // A failed write skips the loop and the result is an empty string, which the failure tests
    // look for. A read may bring data along with its closing status, so the bytes are added before
    // the status is tested again.
    while (st == eIO_Ok) {
        st = CONN_Read(conn, buf, sizeof(buf), &n, eIO_ReadPlain);
        out.append(buf, n);
    }
    // The status has to be taken before CONN_Close, after which the handle must not be used.
    if (status)
        *status = CONN_Status(conn, eIO_Open);
    CONN_Close(conn);
    return out;
}

// Builds settings that leave the listed servers as the source: LOCAL is on, YARMAPD and VEXD are
// off. The list index becomes the number in the setting's name, starting from 0.
std::vector<std::pair<std::string, std::string>> s_Local(
    const std::string& svc, const std::vector<std::string>& servers)
{
    std::vector<std::pair<std::string, std::string>> env = {
        { svc + "_CONN_LOCAL_ENABLE", "1" }, { svc + "_CONN_YARMAPD_DISABLE", "1" },
        { svc + "_CONN_VEXD_DISABLE", "1" }, { svc + "_CONN_SCHEME", "http" },
        { svc + "_CONN_TIMEOUT", "3" } };
    for (size_t i = 0; i < servers.size(); ++i)
        env.push_back({ svc + "_CONN_LOCAL_SERVER_" + std::to_string(i), servers[i] });
    return env;
}

}  // namespace

TEST(ServiceConnector, NamesWithoutServers)
{
    CLogCapture log;
    EXPECT_EQ(nullptr, SERVICE_CreateConnectorEx(nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, SERVICE_CreateConnectorEx("", 0, nullptr, nullptr));
    CEnv env(s_Local("SCNONE", {}));
    // LOCAL is enabled but lists no server. Creation already looks for one, so it fails here and
    // not at the first write.
    EXPECT_EQ(nullptr, SERVICE_CreateConnectorEx("SCNONE", 0, nullptr, nullptr));
    EXPECT_EQ(1u, log.Count("[SCNONE]  Service not found"));
}

TEST(ServiceConnector, StatelessHttpServer)
{
    SServer s([](const std::string&) { return s_Ok("pong"); }, 1);
    CEnv env(s_Local("SCHTTP", { "HTTP_POST 127.0.0.1:" + std::to_string(s.Port())
                                 + " /svc?x=1 C=application/x-www-form" }));
    CONNECTOR c = SERVICE_CreateConnectorEx("SCHTTP", 0, nullptr, nullptr);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ("pong", s_Exchange(c, "ping"));
    std::string req = s.Got(0);
    // The service name is added to the record's own arguments with an ampersand. Where the record
    // has none, as in the last test, it follows a question mark instead.
    EXPECT_EQ(0u, req.find("POST /svc?x=1&service=SCHTTP")) << req;
    EXPECT_NE(std::string::npos, req.find("Client-Mode: STATELESS_ONLY\r\n"));
    EXPECT_NE(std::string::npos, req.find("User-Agent: VORNServiceConnector/1.2"));
    EXPECT_NE(std::string::npos, req.find("Content-Type: application/x-www-form\r\n"));
    // The blank line ending the headers is matched together with the body, so the text must be the
    // first thing after it.
    EXPECT_NE(std::string::npos, req.find("\r\n\r\nping"));
}

TEST(ServiceConnector, SocketServerAfterADeadOne)
{
    SServer s([](const std::string& got) { return "echo " + got; }, 1, false);
    unsigned short dead = s_DeadPort();
    // The dead server carries all the weight, so it is tried first.
    CEnv env(s_Local("SCSOCK", { "STANDALONE 127.0.0.1:" + std::to_string(dead) + " R=1000",
                                 "STANDALONE 127.0.0.1:" + std::to_string(s.Port())
                                     + " R=0.001" }));
    CONNECTOR c = SERVICE_CreateConnectorEx("SCSOCK", 0, nullptr, nullptr);
    ASSERT_NE(nullptr, c);
    // The failure of the first server stays hidden from the caller: the same write and read go
    // through on the second one.
    EXPECT_EQ("echo hello\n", s_Exchange(c, "hello\n"));
}

TEST(ServiceConnector, FailuresAreCounted)
{
    CLogCapture log;
    {
        // Only STANDALONE servers wanted: an HTTP one from the caller's own
        // source of servers is refused, and counted as a try.
        CEnv env(s_Local("SCMIS", { "STANDALONE 127.0.0.1:1" }));
        env.Set("SCMIS_CONN_MAX_TRY", "1");
        struct SHook {
            SSERV_Info* info;
            int calls;
            static const SSERV_Info* Next(void* data, SERV_ITER)
            {
                SHook* h = static_cast<SHook*>(data);
                // The counter is raised after the test, so the first call gives the record and
                // later calls give null, the end of the list.
                return h->calls++ ? nullptr : h->info;
            }
        } hook = { SERV_ReadInfo("HTTP 127.0.0.1:1 /x"), 0 };
        SSERVICE_Extra extra;
        // Zeroing leaves the remaining members null, so the hook set below is the one callback in
        // use.
        std::memset(&extra, 0, sizeof(extra));
        extra.data = &hook;
        extra.get_next_info = SHook::Next;
        CONNECTOR c = SERVICE_CreateConnectorEx("SCMIS", fSERV_Standalone, nullptr, &extra);
        ASSERT_NE(nullptr, c);
        EIO_Status st = eIO_Ok;
        EXPECT_EQ("", s_Exchange(c, "x", &st));
        // The types are bit masks: HTTP is 0xC and the set asked for is 0x2. They share no bit,
        // hence the mismatch.
        EXPECT_EQ(1u, log.Count("[SCMIS]  Mismatched server type HTTP (0xC) not within 0x2"));
        // The record belongs to the test and has to last through the exchange, during which the
        // hook hands it out.
        std::free(hook.info);
    }
    {
        unsigned short dead = s_DeadPort();
        CEnv env(s_Local("SCDEAD", { "STANDALONE 127.0.0.1:" + std::to_string(dead) }));
        // A single dead server can use up both tries, and the message gives the limit that was
        // reached.
        env.Set("SCDEAD_CONN_MAX_TRY", "2");
        CONNECTOR c = SERVICE_CreateConnectorEx("SCDEAD", 0, nullptr, nullptr);
        ASSERT_NE(nullptr, c);
        EIO_Status st = eIO_Ok;
        EXPECT_EQ("", s_Exchange(c, "x", &st));
        EXPECT_EQ(1u, log.Count("[SCDEAD]  Too many failed attempts (2), giving up"));
    }
    {
        // max_try 0 behaves as 1: one try, no "too many" message.
        unsigned short dead = s_DeadPort();
        CEnv env(s_Local("SCONE", { "STANDALONE 127.0.0.1:" + std::to_string(dead) }));
        SConnNetInfo* ni = ConnNetInfo_Create("SCONE");
        // Set in the structure and not in the environment, so this also covers settings passed in
        // by the caller. They are destroyed before the connector is used, which must not depend on
        // them any more.
        ni->max_try = 0;
        CONNECTOR c = SERVICE_CreateConnectorEx("SCONE", 0, ni, nullptr);
        ConnNetInfo_Destroy(ni);
        ASSERT_NE(nullptr, c);
        s_Exchange(c, "x");
        EXPECT_EQ(0u, log.Count("[SCONE]  Too many failed attempts"));
    }
}

TEST(ServiceConnector, StatefulServerThroughConnectionInfo)
{
    // The stateful server's daemon names where to connect; the ticket goes
    // first on the new connection.
    SServer target([](const std::string& got) { return "got " + std::to_string(got.size()); },
                   1, false);
    // The line holds host, port and ticket. The ticket is hexadecimal, so 1020304 stands for the
    // bytes 01 02 03 04, sent highest first. None of them is a newline; a 0A byte would end the
    // target's read before the caller's text arrived.
    std::string info = "Connection-Info: 127.0.0.1 " + std::to_string(target.Port())
        + " 1020304\r\n";
    SServer daemon([info](const std::string&) { return s_Ok("", info); }, 1);
    CEnv env(s_Local("SCFUL", { "VORND 127.0.0.1:" + std::to_string(daemon.Port()) + " a=b" }));
    CONNECTOR c = SERVICE_CreateConnectorEx("SCFUL", 0, nullptr, nullptr);
    ASSERT_NE(nullptr, c);
    // 4 bytes of ticket and the line.
    EXPECT_EQ("got 8", s_Exchange(c, "abc\n"));
    std::string req = daemon.Got(0);
    // The VORND record gives arguments but no path, so the request goes to the daemon's fixed path
    // with a=b at the head of the query.
    EXPECT_EQ(0u, req.find("GET /Service/vornd.cgi?a=b&")) << req;
    EXPECT_NE(std::string::npos, req.find("Connection-Mode: STATEFUL\r\n"));
    ASSERT_GE(target.Got(0).size(), 4u);
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), target.Got(0).substr(0, 4));
}

TEST(ServiceConnector, ConnectionInfoValues)
{
    struct SCase {
        const char* value;
        const char* answer;   // empty: the open fails
    } cases[] = {
        { "TRY_STATELESS", "stateless" },   // the same server again, over HTTP
        { "010.1.2.3 5 1", "" },            // does not read back identically
        { "127.0.0.1 0 1", "" },            // no port
    };
    for (const SCase& c : cases) {
        std::string value = c.value;
        SServer daemon([value](const std::string& req) {
            // One daemon plays both parts: a stateful request gets the value under test, a
            // stateless one gets a body. Two connections are allowed so that TRY_STATELESS can
            // come back to the same server.
            return req.find("Connection-Mode: STATELESS") != std::string::npos
                ? s_Ok("stateless") : s_Ok("", "Connection-Info: " + value + "\r\n");
        }, 2);
        CEnv env(s_Local("SCCI", { "VORND 127.0.0.1:" + std::to_string(daemon.Port()) + " ''" }));
        // One try is allowed, and yet TRY_STATELESS succeeds, so the second request to the same
        // server is not counted as another try. For the other values the limit ends the attempt
        // after the first refusal.
        env.Set("SCCI_CONN_MAX_TRY", "1");
        CONNECTOR conn = SERVICE_CreateConnectorEx("SCCI", 0, nullptr, nullptr);
        ASSERT_NE(nullptr, conn);
        EXPECT_EQ(c.answer, s_Exchange(conn, "x")) << c.value;
    }
}

TEST(ServiceConnector, ServerNamedByTheDispatcher)
{
    SServer s([](const std::string&) { return s_Ok("from the server"); }, 1);
    std::string record = "Server-Info-1: HTTP_POST 127.0.0.1:" + std::to_string(s.Port())
        + " /svc R=1 T=30\r\n";
    // The dispatcher accepts one connection, which is enough because its first reply already names
    // a usable server.
    SServer disp([record](const std::string&) { return s_Ok("", record); }, 1);
    // There are no LOCAL servers here, so the server has to come from the dispatcher's reply.
    CEnv env({ { "SCDISP_CONN_HOST", "127.0.0.1" },
               { "SCDISP_CONN_PORT", std::to_string(disp.Port()) },
               { "SCDISP_CONN_PATH", "/disp" }, { "SCDISP_CONN_SCHEME", "http" },
               { "SCDISP_CONN_YARMAPD_DISABLE", "1" }, { "SCDISP_CONN_TIMEOUT", "3" } });
    CONNECTOR c = SERVICE_CreateConnectorEx("SCDISP", 0, nullptr, nullptr);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ("from the server", s_Exchange(c, "q"));
    EXPECT_EQ(0u, disp.Got(0).find("GET /disp?service=SCDISP")) << disp.Got(0);
    // The dispatcher is asked with GET, while the server gets a POST, as its HTTP_POST record
    // demands.
    EXPECT_EQ(0u, s.Got(0).find("POST /svc?service=SCDISP")) << s.Got(0);
    // The server knows which one it is by the used-server header.
    EXPECT_NE(std::string::npos, s.Got(0).find("Skip-Info-1: HTTP_POST 127.0.0.1:"));
}
