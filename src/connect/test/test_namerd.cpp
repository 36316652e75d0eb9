// The namerd mapper: replies given as fixed text, and a namerd behind its
// proxy on the loopback interface.

#include <connect/vorn_service.hpp>
#include <connect/vorn_service_namerd.hpp>
#include <connect/vorn_socket.hpp>
#include "vorn_servicep.hpp"

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::SendAll;

namespace {

typedef vorn_test::CEnvSettings CEnv;

std::vector<std::pair<std::string, std::string>> s_NamerdOnly(const std::string& svc)
{
    return { { svc + "_CONN_NAMERD_ENABLE", "1" }, { svc + "_CONN_LOCAL_ENABLE", "0" },
             { svc + "_CONN_YARMAPD_DISABLE", "1" }, { svc + "_CONN_VEXD_DISABLE", "1" } };
}

std::string s_Time(long ahead)
{
    time_t t = std::time(nullptr) + ahead;
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string s_Addr(const std::string& ip, const std::string& port, const std::string& meta)
{
    return "{\"ip\":\"" + ip + "\",\"port\":" + port
        + (meta.empty() ? "" : ",\"meta\":{" + meta + "}") + "}";
}

std::string s_Bound(const std::vector<std::string>& addrs)
{
    std::string s = "{\"type\":\"bound\",\"addrs\":[";
    for (size_t i = 0; i < addrs.size(); ++i)
        s += (i ? "," : "") + addrs[i];
    return s + "]}";
}

// Fixed replies for the life of a test.
class CFixedReply {
public:
    explicit CFixedReply(std::string text) : m_Text(std::move(text))
    {
        SERV_NAMERD_SetConnectorSource(m_Text.c_str());
    }
    ~CFixedReply() { SERV_NAMERD_SetConnectorSource(nullptr); }
private:
    std::string m_Text;
};

SERV_ITER s_Open(const char* svc, TSERV_Type types = 0)
{
    SConnNetInfo* ni = ConnNetInfo_Create(svc);
    SERV_ITER iter = SERV_Open(svc, types, 0, ni);
    ConnNetInfo_Destroy(ni);
    return iter;
}

std::vector<std::string> s_Drain(SERV_ITER iter)
{
    std::vector<std::string> out;
    while (const SSERV_Info* info = SERV_GetNextInfo(iter)) {
        char* text = SERV_WriteInfo(info);
        out.push_back(text ? text : "");
        std::free(text);
        if (out.size() > 20)
            break;
    }
    return out;
}

}  // namespace

TEST(ServiceNamerd, FixedReplyRecord)
{
    CEnv env(s_NamerdOnly("NMF"));
    CFixedReply reply(s_Bound({ s_Addr("10.0.0.1", "2000",
                                       "\"serviceType\":\"STANDALONE\",\"expires\":\""
                                           + s_Time(3600) + "\"") }));
    SERV_ITER iter = s_Open("NMF");
    ASSERT_NE(nullptr, iter);
    EXPECT_STREQ("NAMERD", SERV_MapperName(iter));
    unsigned int now = static_cast<unsigned int>(std::time(nullptr));
    const SSERV_Info* info = SERV_GetNextInfo(iter);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(fSERV_Standalone, info->type);
    EXPECT_EQ(SOCK_HostToNetLong(0x0A000001), info->host);
    EXPECT_EQ(2000, info->port);
    EXPECT_DOUBLE_EQ(0.0, info->rate);
    EXPECT_FALSE(info->site & fSERV_Local);
    EXPECT_LE(now + 3598, info->time);
    EXPECT_GE(now + 3602, info->time);
    // The end is reported once; the call after it asks again.
    EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
    SERV_Reset(iter);   // the skip list would hide the same server
    EXPECT_NE(nullptr, SERV_GetNextInfo(iter));
    SERV_Close(iter);
}

TEST(ServiceNamerd, RepliesToCandidates)
{
    std::string later = "\"expires\":\"" + s_Time(600) + "\"";
    std::string sa = "\"serviceType\":\"STANDALONE\"," + later;
    struct SCase {
        const char*  what;
        std::string  reply;
        TSERV_Type   types;
        size_t       servers;   // 0: the open fails
        const char*  message;   // expected in the log, or none
    } cases[] = {
        { "same address twice",
          s_Bound({ s_Addr("10.0.0.1", "1", sa), s_Addr("10.0.0.1", "1", sa) }), 0, 1,
          nullptr },
        { "not bound", "{\"type\":\"neg\",\"addrs\":[]}", 0, 0,
          "Service \"NMC\" appears to be unknown." },
        { "bad port ends the scan, no cut-off",
          s_Bound({ s_Addr("10.0.0.1", "1", sa + ",\"rate\":0.005"),
                    s_Addr("10.0.0.2", "1", sa + ",\"rate\":1"),
                    s_Addr("10.0.0.3", "65536", sa) }), 0, 2,
          "Invalid JSON {\"addrs[i].port\"} value (65536)." },
        { "port 0", s_Bound({ s_Addr("10.0.0.1", "1", sa), s_Addr("10.0.0.2", "0", sa) }), 0,
          1, "Invalid JSON {\"addrs[i].port\"} value (0)." },
        { "type outside the iterator's", s_Bound({ s_Addr("10.0.0.1", "1",
                                                          "\"serviceType\":\"DNS\"," + later) }),
          fSERV_Http, 0, nullptr },
        { "low rates keep the highest",
          s_Bound({ s_Addr("10.0.0.1", "1", sa + ",\"rate\":0.005"),
                    s_Addr("10.0.0.2", "1", sa + ",\"rate\":0.008") }), 0, 1, nullptr },
        { "low rate below the threshold",
          s_Bound({ s_Addr("10.0.0.1", "1", sa + ",\"rate\":0.005"),
                    s_Addr("10.0.0.2", "1", sa + ",\"rate\":1") }), 0, 1, nullptr },
        { "zero rates stay",
          s_Bound({ s_Addr("10.0.0.1", "1", sa + ",\"rate\":0"),
                    s_Addr("10.0.0.2", "1", sa + ",\"rate\":0") }), 0, 2, nullptr },
        { "rate too high", s_Bound({ s_Addr("10.0.0.1", "1", sa + ",\"rate\":10001") }), 0, 0,
          "Unexpected JSON {\"addrs[i].meta.rate\"} value '10001.000000'." },
        { "far expiry", s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\","
                                                          "\"expires\":\"2030-12-01T00:00:00Z\"") }),
          0, 0, "value '2030-12-01T00:00:00Z' - tdiff" },
        { "13 hours ahead", s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\","
                                                              "\"expires\":\"" + s_Time(13 * 3600)
                                                              + "\"") }), 0, 0, "- tdiff =" },
        { "15 hours back", s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\","
                                                             "\"expires\":\"" + s_Time(-15 * 3600)
                                                             + "\"") }), 0, 0, "- tdiff =" },
        { "bad month", s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\","
                                                         "\"expires\":\"2030-13-01T00:00:00Z\"") }),
          0, 0, "value '2030-13-01T00:00:00Z'." },
        { "stateful HTTP", s_Bound({ s_Addr("10.0.0.1", "80", "\"extra\":\"/x\",\"stateful\":true,"
                                                              + later) }), 0, 0,
          "Unable to add server info with description 'HTTP 10.0.0.1:80 /x L=NO R=0.000 S=YES" },
        { "mode", s_Bound({ s_Addr("10.0.0.1", "1", sa + ",\"mode\":\"X\"") }), 0, 0,
          "Unexpected JSON {\"addrs[i].meta.mode\"} value 'X'." },
        { "no ip", s_Bound({ "{\"port\":1}" }), 0, 0, "Couldn't get JSON {\"addrs[i].ip\"} value." },
        { "not JSON", "{\"type\":\"bound\",", 0, 0, "Response couldn't be parsed as JSON." },
        { "root array", "[1]", 0, 0, "Response root name is not a JSON object." },
        { "no addrs", "{\"type\":\"bound\"}", 0, 0, "Couldn't get JSON {\"addrs\"} array." },
    };
    CEnv env(s_NamerdOnly("NMC"));
    for (const SCase& c : cases) {
        CLogCapture log;
        CFixedReply reply(c.reply);
        SERV_ITER iter = s_Open("NMC", c.types);
        if (!c.servers) {
            EXPECT_EQ(nullptr, iter) << c.what;
        } else {
            ASSERT_NE(nullptr, iter) << c.what;
            EXPECT_EQ(c.servers, s_Drain(iter).size()) << c.what;
        }
        SERV_Close(iter);
        // namerd was enabled: a failed open does not blame the mappers.
        EXPECT_EQ(0u, log.Count("No service mappers available")) << c.what;
        if (c.message)
            EXPECT_EQ(1u, log.Count(c.message)) << c.what << "\n" << log.All();
        else
            EXPECT_EQ(0u, log.Count("NAMERD")) << c.what << "\n" << log.All();
    }
}

TEST(ServiceNamerd, RecordTexts)
{
    std::string later = "\"expires\":\"" + s_Time(600) + "\"";
    CEnv env(s_NamerdOnly("NMT"));
    {
        CFixedReply reply(s_Bound({ s_Addr("10.0.0.1", "2000",
                                           "\"serviceType\":\"STANDALONE\",\"mode\":\"H\","
                                           "\"rate\":1.5," + later) }));
        SERV_ITER iter = s_Open("NMT");
        ASSERT_NE(nullptr, iter);
        const SSERV_Info* info = SERV_GetNextInfo(iter);
        ASSERT_NE(nullptr, info);
        EXPECT_DOUBLE_EQ(1.5, info->rate);
        EXPECT_TRUE(info->site & fSERV_Local);
        EXPECT_TRUE(info->site & fSERV_Private);
        SERV_Close(iter);
    }
    {
        // Without meta.extra an HTTP server gets the error path, a VORND
        // server empty arguments.
        CLogCapture log;
        CFixedReply reply(s_Bound({ s_Addr("10.0.0.1", "80", later),
                                    s_Addr("10.0.0.2", "81",
                                           "\"serviceType\":\"VORND\"," + later) }));
        SERV_ITER iter = s_Open("NMT");
        ASSERT_NE(nullptr, iter);
        bool http = false, vornd = false;
        while (const SSERV_Info* info = SERV_GetNextInfo(iter)) {
            if (info->type == fSERV_HttpGet || info->type == fSERV_Http) {
                http = true;
                EXPECT_STREQ("/ERROR/namerd/API/did/not/return/a/path/in/meta.extra/JSON/for/"
                             "an/HTTP/type/service", SERV_HTTP_PATH(info));
            } else if (info->type == fSERV_Vornd) {
                vornd = true;
                EXPECT_STREQ("", SERV_VORND_ARGS(info));
            }
        }
        EXPECT_TRUE(http && vornd);
        EXPECT_EQ(1u, log.Count("Namerd API did not return a path in meta.extra"));
        EXPECT_EQ(1u, log.Count("Namerd API did not return args in meta.extra"));
        SERV_Close(iter);
    }
    {
        // A missing expiry: half a minute, and one warning per process.
        CLogCapture log;
        CFixedReply reply(s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\""),
                                    s_Addr("10.0.0.2", "1", "\"serviceType\":\"STANDALONE\"") }));
        unsigned int now = static_cast<unsigned int>(std::time(nullptr));
        SERV_ITER iter = s_Open("NMT");
        ASSERT_NE(nullptr, iter);
        const SSERV_Info* info = SERV_GetNextInfo(iter);
        ASSERT_NE(nullptr, info);
        EXPECT_LE(now + 29, info->time);
        EXPECT_GE(now + 32, info->time);
        EXPECT_EQ(1u, log.Count("Missing JSON {\"addrs[i].meta.expires\"}"));
        SERV_Close(iter);
    }
}

TEST(ServiceNamerd, ReplySizes)
{
    CEnv env(s_NamerdOnly("NMS"));
    std::string base = s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\"") });
    struct SCase {
        size_t size;
        bool   ok;
    } cases[] = { { 3099, true }, { 3100, true }, { 3100099, true }, { 3100100, false } };
    for (const SCase& c : cases) {
        CLogCapture log;
        std::string text = base + std::string(c.size - base.size(), ' ');
        CFixedReply reply(text);
        SERV_ITER iter = s_Open("NMS");
        EXPECT_EQ(c.ok, iter != nullptr) << c.size;
        EXPECT_EQ(c.ok ? 0u : 1u, log.Count("Insufficient buffer size.")) << c.size;
        SERV_Close(iter);
    }
}

TEST(ServiceNamerd, RefusedOpens)
{
    CLogCapture log;
    SConnNetInfo* ni = ConnNetInfo_Create("NMX");
    struct SCase {
        const char* name;
        bool        mask;
        const char* message;
    } cases[] = {
        { nullptr, false, "\"iter->name\" is NULL, not able to continue SERV_NAMERD_Open" },
        { "/svc", false, "Invalid service name \"/svc\" - must not begin with '/'." },
        { "svc*", true, "NAMERD doesn't support masks." },
    };
    for (const SCase& c : cases) {
        SSERV_IterTag iter{};
        std::string name = c.name ? c.name : "";
        iter.name = c.name ? &name[0] : nullptr;
        iter.ismask = c.mask;
        SSERV_Info* info = nullptr;
        EXPECT_EQ(nullptr, SERV_NAMERD_Open(&iter, ni, &info)) << c.message;
        EXPECT_EQ(nullptr, iter.data);
        EXPECT_EQ(1u, log.Count(c.message)) << log.All();
    }
    {
        // A service name that no longer fits into the request arguments.
        CEnv env(s_NamerdOnly("NMX"));
        env.Set("_NAMERD_CONN_API_ARGS", std::string(2046, 'a'));
        CFixedReply reply(s_Bound({ s_Addr("10.0.0.1", "1", "\"serviceType\":\"STANDALONE\"") }));
        EXPECT_EQ(nullptr, SERV_Open("NMX", 0, 0, ni));
        EXPECT_EQ(1u, log.Count("Service name \"NMX\" does not fit")) << log.All();
    }
    ConnNetInfo_Destroy(ni);
}

// ---------------------------------------------------------------------------
// Over HTTP, through the proxy
// ---------------------------------------------------------------------------

namespace {

struct SNamerd {
    std::vector<std::string>        replies;
    vorn_test::CRecordingHttpServer server;
    CEnv                            env;

    explicit SNamerd(std::vector<std::string> r)
        : replies(std::move(r)),
          server([this](const std::string&, int i) {
              return static_cast<size_t>(i) < replies.size() ? replies[i] : std::string();
          }, static_cast<int>(replies.size()) + 3),
          env(s_NamerdOnly("NMH"))
    {
        env.Set("_NAMERD_CONN_PROXY_HOST", "127.0.0.1");
        env.Set("_NAMERD_CONN_PROXY_PORT", std::to_string(server.Port()));
        env.Set("_NAMERD_CONN_API_HOST", "127.0.0.1");
        env.Set("_NAMERD_CONN_MAX_TRY", "3");
        env.Set("NMH_CONN_MAX_TRY", "3");
        env.Set("NMH_CONN_TIMEOUT", "3");
    }
    std::vector<std::string> Requests() { return server.Requests(); }
};

std::string s_Http(const std::string& status, const std::string& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

}  // namespace

TEST(ServiceNamerd, HttpRequestWithDtabs)
{
    std::string reply = s_Http("200 OK", s_Bound({ s_Addr("10.0.0.1", "1",
                                                          "\"serviceType\":\"STANDALONE\","
                                                          "\"expires\":\"" + s_Time(600) + "\"") }));
    SNamerd n({ reply, reply });
    n.env.Set("_NAMERD_CONN_DTAB", "/a=>/b");
    SConnNetInfo* ni = ConnNetInfo_Create("NMH");
    ConnNetInfo_SetUserHeader(ni, "DTab-Local: /c=>/d");
    SERV_ITER iter = SERV_Open("NMH", 0, 0, ni);
    ConnNetInfo_Destroy(ni);
    ASSERT_NE(nullptr, iter);
    std::vector<std::string> reqs = n.Requests();
    ASSERT_EQ(1u, reqs.size());
    const std::string& r = reqs[0];
    EXPECT_EQ(0u, r.find("GET http://127.0.0.1/api/1/resolve/default?path=/service/NMH"
                         "&dtab=%2Fa%3D%3E%2Fb%3B%2Fc%3D%3E%2Fd HTTP/1.0\r\n")) << r;
    ASSERT_NE(nullptr, SERV_GetNextInfo(iter));
    // Asked again, the request carries the tables once, not twice.
    EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
    SERV_Reset(iter);
    ASSERT_NE(nullptr, SERV_GetNextInfo(iter));
    reqs = n.Requests();
    ASSERT_EQ(2u, reqs.size());
    EXPECT_EQ(reqs[0].substr(0, reqs[0].find("\r\n")), reqs[1].substr(0, reqs[1].find("\r\n")));
    SERV_Close(iter);
}

TEST(ServiceNamerd, HttpRefusalAndEnd)
{
    struct SCase {
        std::string status;
        size_t      requests;
    } cases[] = { { "404 Not Found", 1 }, { "204 No Content", 1 } };
    for (const SCase& c : cases) {
        SNamerd n({ s_Http(c.status, ""), s_Http(c.status, ""), s_Http(c.status, "") });
        SConnNetInfo* ni = ConnNetInfo_Create("NMH");
        // Stateless in a firewall mode: the iterator stays open on nothing.
        ni->stateless = 1;
        ni->firewall = eFirewall_Adaptive;
        SERV_ITER iter = SERV_Open("NMH", 0, 0, ni);
        ConnNetInfo_Destroy(ni);
        bool rejected = c.status[0] == '4';
        EXPECT_EQ(rejected, iter == nullptr) << c.status;
        if (iter) {
            // Exhausted: no further question until a reset.
            EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
            EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
        }
        EXPECT_EQ(c.requests, n.Requests().size()) << c.status;
        SERV_Close(iter);
    }
}
