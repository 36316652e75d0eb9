// The HTTP load-balancer mapper, announcements and service versions
// against a scripted load balancer on the loopback interface.  Its
// address comes from a resolver file of the test's own.

#include <connect/vorn_service.hpp>
#include <connect/vorn_service_olvane.hpp>
#include <connect/vorn_socket.hpp>
#include "vorn_servicep.hpp"

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::SendAll;

namespace {

typedef vorn_test::CEnvSettings CEnv;

std::string s_Http(const std::string& status, const std::string& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

std::string s_List(const std::string& elements)
{
    return "{\"services\":{\"list\":[" + elements + "]}}";
}

const char kProbeList[] = "{\"serviceEndpoint\":{\"host\":\"10.9.9.9\",\"port\":1}}";

std::string s_WriteFile(const std::string& text)
{
    char path[] = "/tmp/olvane_resolverXXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
        ssize_t n = write(fd, text.data(), text.size());
        (void) n;
        close(fd);
    }
    return path;
}

unsigned int s_FixedLocal(ESwitch)
{
    return SOCK_HostToNetLong(0x0A010203);   // 10.1.2.3
}

// The scripted load balancer: the probe for "/olvane" is always answered
// with one server; every other request goes to the test's responder.
struct SOlvane {
    typedef std::function<std::string(const std::string& request)> TResponder;

    TResponder                      responder;
    vorn_test::CRecordingHttpServer server;
    std::string                     resolver;
    CEnv                            env;

    static bool IsProbe(const std::string& req)
    {
        return req.find("q=/olvane ") != std::string::npos;
    }

    explicit SOlvane(TResponder r)
        : responder(std::move(r)),
          server([this](const std::string& req, int) {
              return IsProbe(req) ? s_Http("200 OK", s_List(kProbeList)) : responder(req);
          }, 30),
          env({ { "OLV_CONN_OLVANE_ENABLE", "1" }, { "OLV_CONN_LOCAL_ENABLE", "0" },
                { "OLV_CONN_YARMAPD_DISABLE", "1" }, { "OLV_CONN_VEXD_DISABLE", "1" },
                { "OLV_CONN_NAMERD_ENABLE", "0" } })
    {
        resolver = s_WriteFile("http://127.0.0.1:" + std::to_string(server.Port()) + "/api/\n");
        g_OLVANE_UnitTesting_SetOLVANEResolverFile(resolver.c_str());
        g_OLVANE_UnitTesting_GetOLVANEFuncs()->GetLocalHostAddress = s_FixedLocal;
    }
    ~SOlvane() { unlink(resolver.c_str()); }

    /// The requests but the start-up probe.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> r;
        for (const std::string& req : server.Requests()) {
            if (!IsProbe(req))
                r.push_back(req);
        }
        return r;
    }
};

std::string s_Take(char*& s)
{
    std::string r = s ? s : "";
    std::free(s);
    s = nullptr;
    return r;
}

}  // namespace

TEST(OlvaneMapper, InstanceFromResolverFile)
{
    CLogCapture log;
    struct SCase {
        const char* line;
        const char* address;   // none: no address
    } cases[] = {
        { "http://10.0.0.1:8080/api/\n", "10.0.0.1:8080" },
        { "http://10.0.0.1:8080/api/\r\n", "10.0.0.1:8080" },
        { "http://x/api/", "x" },
        { "http:///api/", nullptr },         // 12 characters: no address between
        { "short\n", nullptr },
        { "", nullptr },
    };
    for (const SCase& c : cases) {
        std::string path = s_WriteFile(c.line);
        ASSERT_EQ(1, g_OLVANE_UnitTesting_SetOLVANEResolverFile(path.c_str()));
        std::free(*g_OLVANE_UnitTesting_Olvaneresolver());
        *g_OLVANE_UnitTesting_Olvaneresolver() = nullptr;
        char* a = g_OLVANE_GetOLVANEAddressEx(3, nullptr);
        EXPECT_EQ(c.address ? c.address : "", s_Take(a)) << c.line;
        unlink(path.c_str());
    }
    EXPECT_EQ(2u, log.Count("No OLVANE address found in"));
    EXPECT_EQ(1u, log.Count("Cannot read")) << log.All();
    std::free(*g_OLVANE_UnitTesting_Olvaneresolver());
    *g_OLVANE_UnitTesting_Olvaneresolver() = nullptr;
    g_OLVANE_UnitTesting_SetOLVANEResolverFile("/nonexistent/olvane/resolver");
    EXPECT_EQ(nullptr, g_OLVANE_GetOLVANEAddress());
    EXPECT_EQ(1u, log.Count("[OLVANE]  Cannot open /nonexistent/olvane/resolver"));
    char* custom = g_OLVANE_GetOLVANEAddressEx(1, "127.0.0.1:9");
    EXPECT_EQ("127.0.0.1:9", s_Take(custom));
    EXPECT_EQ(0, g_OLVANE_UnitTesting_SetOLVANEResolverFile(nullptr));
}

TEST(OlvaneMapper, ServersFromReply)
{
    SOlvane o([](const std::string&) {
        return s_Http("200 OK", s_List("{\"serviceEndpoint\":{\"host\":\"10.0.0.2\",\"port\":80}},"
                                       "{\"serviceEndpoint\":{\"port\":81}},"
                                       "{\"serviceEndpoint\":{\"host\":\"10.0.0.3\",\"port\":82},"
                                       "\"meta\":{\"type\":\"VORND\",\"rate\":\"2.5\"}}"));
    });
    SConnNetInfo* ni = ConnNetInfo_Create("OLV");
    ConnNetInfo_SetUserHeader(ni, "DTab-Local: /c=>/d");
    unsigned int now = static_cast<unsigned int>(std::time(nullptr));
    SERV_ITER iter = SERV_Open("OLV", 0, 0, ni);
    ConnNetInfo_Destroy(ni);
    ASSERT_NE(nullptr, iter);
    EXPECT_STREQ("olvane", SERV_MapperName(iter));
    EXPECT_TRUE(g_OLVANE_CheckIterator(iter, 0));
    size_t seen = 0;
    while (const SSERV_Info* info = SERV_GetNextInfo(iter)) {
        ++seen;
        EXPECT_LE(now + 24, info->time);
        EXPECT_GE(now + 27, info->time);
        if (info->port == 80) {
            EXPECT_EQ(fSERV_Http, info->type);
            EXPECT_EQ(SOCK_HostToNetLong(0x0A000002), info->host);
            EXPECT_STREQ("/", SERV_HTTP_PATH(info));
            EXPECT_DOUBLE_EQ(1.0, info->rate);
        } else {
            EXPECT_EQ(fSERV_Vornd, info->type);
            EXPECT_STREQ("", SERV_VORND_ARGS(info));
            EXPECT_DOUBLE_EQ(2.5, info->rate);
        }
        ASSERT_LT(seen, 5u);
    }
    EXPECT_EQ(2u, seen);   // the element without a host is left out
    SERV_Close(iter);
    std::vector<std::string> reqs = o.Requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(0u, reqs[0].find("GET /olvane/v3/services/?format=json&show=all&q=/Legacy/olv "))
        << reqs[0];
    EXPECT_NE(std::string::npos, reqs[0].find("\r\nDTab-local: ;/c=>/d\r\n")) << reqs[0];
}

TEST(OlvaneMapper, NoServersNoMapper)
{
    CLogCapture log;
    SOlvane o([](const std::string&) { return s_Http("200 OK", s_List("")); });
    SConnNetInfo* ni = ConnNetInfo_Create("OLV");
    EXPECT_EQ(nullptr, SERV_Open("OLV", 0, 0, ni));
    ConnNetInfo_Destroy(ni);
    EXPECT_EQ(1u, log.Count("[OLV]  No service mappers available"));
    EXPECT_EQ(1, *g_OLVANE_UnitTesting_PowerStatus());
}

TEST(OlvaneMapper, RequestDtabStaysOneLine)
{
    CLogCapture log;
    SOlvane o([](const std::string&) {
        return s_Http("200 OK", s_List("{\"serviceEndpoint\":{\"host\":\"10.0.0.2\",\"port\":80}}"));
    });
    FCORE_GetRequestDtab saved = g_CORE_GetRequestDtab;
    g_CORE_GetRequestDtab = [] { return "/a=>/b\r\nInjected: yes"; };
    SConnNetInfo* ni = ConnNetInfo_Create("OLV");
    SERV_ITER iter = SERV_Open("OLV", 0, 0, ni);
    ConnNetInfo_Destroy(ni);
    g_CORE_GetRequestDtab = saved;
    EXPECT_NE(nullptr, iter);
    SERV_Close(iter);
    for (const std::string& r : o.Requests())
        EXPECT_EQ(std::string::npos, r.find("Injected")) << r;
    // Refused for the start-up probe and for the open itself.
    EXPECT_LE(1u, log.Count("DTab of the request holds a line break"));
}

TEST(OlvaneMapper, PowerOff)
{
    CLogCapture log;
    g_OLVANE_UnitTesting_SetOLVANEResolverFile("/nonexistent/olvane/resolver");
    CEnv env({ { "OLV_CONN_OLVANE_ENABLE", "1" }, { "OLV_CONN_YARMAPD_DISABLE", "1" },
               { "OLV_CONN_VEXD_DISABLE", "1" } });
    SConnNetInfo* ni = ConnNetInfo_Create("OLV");
    EXPECT_EQ(nullptr, SERV_Open("OLV", 0, 0, ni));
    ConnNetInfo_Destroy(ni);
    EXPECT_EQ(0, *g_OLVANE_UnitTesting_PowerStatus());
    EXPECT_EQ(1u, log.Count("Turning OLVANE off in this process."));
    char* answer = nullptr;
    EXPECT_EQ(550, OLVANE_Announce("svc", "1", "10.0.0.1", 80, "http://10.0.0.1/h", nullptr,
                                   &answer, nullptr));
    EXPECT_EQ(550, OLVANE_Deannounce("svc", "1", "10.0.0.1", 80, &answer, nullptr));
    EXPECT_EQ(550, OLVANE_ServiceVersionGet("svc", &answer, nullptr));
    EXPECT_EQ(550, OLVANE_ServiceVersionSet("svc", "2", &answer, nullptr));
    EXPECT_EQ(550, OLVANE_ServiceVersionDelete("svc", &answer, nullptr));
    EXPECT_EQ(nullptr, answer);
}

TEST(OlvaneAnnounce, ArgumentsCheckedFirst)
{
    CLogCapture log;
    SOlvane o([](const std::string&) { return s_Http("200 OK", "{\"watcher\":\"w\"}"); });
    char* answer = nullptr;
    struct SCase {
        const char*    service;
        const char*    version;
        const char*    host;
        unsigned short port;
        const char*    check;
        char**         answer;
        const char*    message;
    } cases[] = {
        { "svc", "1", "example1", 80, "http://10.0.0.1/h", &answer, "ip has incorrect format" },
        { "svc", "1", "", 80, nullptr, &answer, "no healthcheck_url specified" },
        { "svc", "1", "", 80, "ftp://10.0.0.1/h", &answer, "missing http:// or https://" },
        { "svc", "1", "", 0, "http://10.0.0.1/h", &answer, "invalid port" },
        { "svc", "", "", 80, "http://10.0.0.1/h", &answer, "no version specified" },
        { nullptr, "1", "", 80, "http://10.0.0.1/h", &answer, "no service name specified" },
        { "svc", "1", "", 80, "http://10.0.0.1/h", nullptr, "no variable provided to save" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(452, OLVANE_Announce(c.service, c.version, c.host, c.port, c.check, nullptr,
                                       c.answer, nullptr)) << c.message;
        EXPECT_EQ(1u, log.Count(c.message)) << c.message;
    }
    EXPECT_EQ(0, o.server.Accepted());
    EXPECT_EQ(0, *g_OLVANE_UnitTesting_InitStatus());
}

TEST(OlvaneAnnounce, AnnounceRecordAndWithdraw)
{
    SOlvane o([](const std::string& req) {
        if (req.compare(0, 4, "PUT ") == 0)
            return s_Http("200 OK", "{\"watcher\":\"w-17\"}");
        return s_Http("200 OK", "");
    });
    char* answer = nullptr;
    char* reason = nullptr;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(200, OLVANE_Announce("Svc", "1.0 beta", "", 8080,
                                       "http://0.0.0.0:8080/health", "x=y", &answer, &reason));
        EXPECT_EQ("w-17", s_Take(answer));
        EXPECT_EQ("OK", s_Take(reason));
    }
    // Announcing the same server twice leaves one record.
    EXPECT_EQ(1u, g_OLVANE_UnitTesting_GetAnnouncedServersNum());
    EXPECT_EQ(0, g_OLVANE_UnitTesting_FindAnnouncedServer("Svc", "1.0 beta", 8080, "10.1.2.3"));
    std::vector<std::string> reqs = o.Requests();
    ASSERT_EQ(2u, reqs.size());
    EXPECT_EQ(0u, reqs[0].find("PUT /olvane/v3/services/Legacy/svc?version=1.0+beta"
                               "&port=8080&check=http%3A%2F%2F10.1.2.3%3A8080%2Fhealth"
                               "&ip=10.1.2.3&format=json&x=y ")) << reqs[0];

    OLVANE_DeannounceAll();
    EXPECT_EQ(0u, g_OLVANE_UnitTesting_GetAnnouncedServersNum());
    reqs = o.Requests();
    ASSERT_EQ(3u, reqs.size());
    EXPECT_EQ(0u, reqs[2].find("DELETE /olvane/v3/services/Legacy/svc?version=1.0+beta"
                               "&port=8080&ip=10.1.2.3 ")) << reqs[2];
}

TEST(OlvaneAnnounce, ReplyStatuses)
{
    struct SCase {
        std::string reply;
        int         result;
        std::string answer;
    } cases[] = {
        { s_Http("200 OK", "{\"watcher\":\"w1\"}"), 200, "w1" },
        { s_Http("200 OK", "{\"watcher\":\"w1\"} "), 454, "{\"watcher\":\"w1\"} " },
        { s_Http("200 OK", "{\"watcher\":\"" + std::string(300, 'w') + "\"}"), 454,
          "{\"watcher\":\"" + std::string(300, 'w') + "\"}" },
        { s_Http("404 Not Found", "no such"), 404, "no such" },
        { s_Http("503 Busy", "later"), 503, "later" },
        { "", 450, "" },
    };
    std::atomic<size_t> i{0};
    SOlvane o([&cases, &i](const std::string&) { return cases[i.load()].reply; });
    for (; i < sizeof(cases) / sizeof(*cases); ++i) {
        const SCase& c = cases[i];
        char* answer = nullptr;
        EXPECT_EQ(c.result, OLVANE_Announce("svc", "1", "10.0.0.1", 80, "http://10.0.0.1/h",
                                            nullptr, &answer, nullptr)) << c.reply;
        std::string got = s_Take(answer);
        EXPECT_EQ(c.answer, got) << c.reply;
    }
}

TEST(OlvaneAnnounce, BoundedReplies)
{
    CLogCapture log;
    SOlvane o([](const std::string& req) {
        if (req.find("/conf/") != std::string::npos)
            return "HTTP/1.0 200 " + std::string(1000, 'r') + "\r\n\r\n" + "<conf/>";
        return s_Http("200 OK", std::string(5 * 1024 * 1024, ' '));
    });
    char* answer = nullptr;
    char* reason = nullptr;
    EXPECT_EQ(200, OLVANE_ServiceVersionGet("svc", &answer, &reason));
    EXPECT_EQ("<conf/>", s_Take(answer));
    EXPECT_EQ(std::string(127, 'r'), s_Take(reason));
    // Larger than any reply should be: refused, not read on without end.
    SConnNetInfo* ni = ConnNetInfo_Create(nullptr);
    char* body = g_OLVANE_UnitTesting_GetOLVANEFuncs()->UrlReadAll(
        ni, ("http://127.0.0.1:" + std::to_string(o.server.Port()) + "/big").c_str(), nullptr,
        nullptr);
    ConnNetInfo_Destroy(ni);
    EXPECT_EQ(nullptr, body);
    std::free(body);
    EXPECT_EQ(1u, log.Count("Reply longer than"));
}

TEST(OlvaneAnnounce, ServiceVersions)
{
    SOlvane o([](const std::string&) { return s_Http("200 OK", "<ok/>"); });
    char* answer = nullptr;
    EXPECT_EQ(452, OLVANE_ServiceVersionGet("bad name", &answer, nullptr));
    EXPECT_EQ(452, OLVANE_ServiceVersionSet("svc", "", &answer, nullptr));
    EXPECT_EQ(452, OLVANE_ServiceVersionGet("svc", nullptr, nullptr));
    EXPECT_EQ(200, OLVANE_ServiceVersionSet("svc", "2&drop=1", &answer, nullptr));
    EXPECT_EQ("<ok/>", s_Take(answer));
    EXPECT_EQ(200, OLVANE_ServiceVersionDelete("/abs/svc", &answer, nullptr));
    s_Take(answer);
    std::vector<std::string> reqs = o.Requests();
    ASSERT_EQ(2u, reqs.size());
    // The new version is one argument, whatever it holds.
    EXPECT_EQ(0u, reqs[0].find("PUT /olvane/v3/conf/Legacy/svc?version=2%26drop%3D1&format=xml "))
        << reqs[0];
    EXPECT_EQ(0u, reqs[1].find("DELETE /olvane/v3/conf/abs/svc?format=xml ")) << reqs[1];
}
