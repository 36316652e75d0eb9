// Connection parameters, URL/argument/header editing, URL and MIME
// helpers, firewall ports and bare HTTP requests.

#include <connect/vorn_connutil.hpp>

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::RecvUntil;
using vorn_test::SendAll;

namespace {
/// Sets environment variables for the life of the object.
struct SEnv {
    std::vector<std::string> names;
    SEnv& Set(const std::string& n, const std::string& v)
    {
        setenv(n.c_str(), v.c_str(), 1);
        names.push_back(n);
        return *this;
    }
    ~SEnv()
    {
        for (auto& n : names)
            unsetenv(n.c_str());
    }
};

SConnNetInfo* s_Info(const char* service = nullptr)
{
    SConnNetInfo* info = ConnNetInfo_Create(service);
    EXPECT_NE(info, nullptr);
    return info;
}

std::string s_Header(const SConnNetInfo* info)
{
    return info->http_user_header ? info->http_user_header : "<none>";
}

std::string s_URL(const SConnNetInfo* info)
{
    char* u = ConnNetInfo_URL(info);
    std::string r = u ? u : "<none>";
    std::free(u);
    return r;
}
}  // namespace

TEST(NetInfo, TimeoutSettings)
{
    struct { const char* value; bool infinite; unsigned sec, usec; } cases[] = {
        { "INF", true, 0, 0 }, { "infinite", true, 0, 0 }, { "IN", false, 30, 0 },
        { "1.5", false, 1, 500000 }, { "0", false, 0, 0 }, { "0.0000001", false, 0, 1 },
        { "-1", false, 30, 0 }, { "5x", false, 30, 0 }, { "", false, 30, 0 },
        // past what the seconds field holds: out of range
        { "4294967295.5", false, 4294967295u, 500000 }, { "4294967296", false, 30, 0 },
        { "21111111113", false, 30, 0 },
    };
    for (auto& c : cases) {
        SEnv env;
        env.Set("CONN_TIMEOUT", c.value);
        SConnNetInfo* info = s_Info();
        if (c.infinite) {
            EXPECT_EQ(info->timeout, nullptr) << c.value;
        } else {
            ASSERT_NE(info->timeout, nullptr) << c.value;
            EXPECT_EQ(info->timeout->sec, c.sec) << c.value;
            EXPECT_EQ(info->timeout->usec, c.usec) << c.value;
        }
        ConnNetInfo_Destroy(info);
    }
}

TEST(NetInfo, NumbersMethodsAndQuotes)
{
    struct { const char* key; const char* value; int expect; } cases[] = {
        { "MAX_TRY", "0", 3 }, { "MAX_TRY", "abc", 3 }, { "MAX_TRY", "5x", 5 },
        { "MAX_TRY", "70000", 4464 },
        { "PORT", "0", 0 }, { "PORT", "65536", 0 }, { "PORT", "80x", 0 }, { "PORT", "8080", 8080 },
        { "REQ_METHOD", "PUT", eHttpMethod_Any }, { "REQ_METHOD", "post", eHttpMethod_Post },
    };
    for (auto& c : cases) {
        SEnv env;
        env.Set(std::string("CONN_") + c.key, c.value);
        SConnNetInfo* info = s_Info();
        int got = std::strcmp(c.key, "MAX_TRY") == 0 ? info->max_try
            : std::strcmp(c.key, "PORT") == 0 ? info->port : static_cast<int>(info->req_method);
        EXPECT_EQ(got, c.expect) << c.key << "=" << c.value;
        ConnNetInfo_Destroy(info);
    }
    SEnv env;
    env.Set("CONN_PATH", "\"/quoted\"").Set("CONN_ARGS", "\"a\"b\"");
    SConnNetInfo* info = s_Info();
    EXPECT_STREQ(info->path, "/quoted");
    EXPECT_STREQ(info->args, "\"a\"b\"");
    EXPECT_STREQ(info->host, "www.vorn.net");
    ConnNetInfo_Destroy(info);
}

namespace {
std::map<std::string, std::string> s_Reg;
void s_RegGet(void*, const char* sec, const char* name, char* value, size_t size)
{
    auto it = s_Reg.find(std::string(sec) + "/" + name);
    if (it != s_Reg.end())
        strncpy0(value, it->second.c_str(), size - 1);
}
}  // namespace

TEST(NetInfo, LookupOrderForAService)
{
    CORE_SetREG(REG_Create(nullptr, s_RegGet, nullptr, nullptr, nullptr));
    char v[64];
    s_Reg = { { "CONN/TIMEOUT", "5" } };
    EXPECT_STREQ(ConnNetInfo_GetValue("xyz", "TIMEOUT", v, sizeof(v), "d"), "5");
    {
        SEnv env;
        env.Set("CONN_TIMEOUT", "4");
        EXPECT_STREQ(ConnNetInfo_GetValue("xyz", "TIMEOUT", v, sizeof(v), "d"), "4");
        s_Reg["xyz/CONN_TIMEOUT"] = "3";
        EXPECT_STREQ(ConnNetInfo_GetValue("xyz", "TIMEOUT", v, sizeof(v), "d"), "3");
        env.Set("xyz_CONN_TIMEOUT", "2");
        EXPECT_STREQ(ConnNetInfo_GetValue("xyz", "TIMEOUT", v, sizeof(v), "d"), "2");
        env.Set("XYZ_CONN_TIMEOUT", "1");
        EXPECT_STREQ(ConnNetInfo_GetValue("xyz", "TIMEOUT", v, sizeof(v), "d"), "1");
    }
    s_Reg.clear();
    EXPECT_STREQ(ConnNetInfo_GetValue("xyz", "TIMEOUT", v, sizeof(v), "d"), "d");
    EXPECT_EQ(ConnNetInfo_GetValue(std::string(120, 's').c_str(), "TIMEOUT", v,
                                   sizeof(v), "d"), nullptr);
    EXPECT_EQ(ConnNetInfo_GetValue("xyz", "", v, sizeof(v), "d"), nullptr);

    // Service redirection, bounded in depth.
    s_Reg = { { "alias/CONN_SERVICE_NAME", "real" }, { "real/CONN_PATH", "/real" } };
    SConnNetInfo* info = s_Info("alias");
    EXPECT_STREQ(info->service, "real");
    EXPECT_STREQ(info->path, "/real");
    ConnNetInfo_Destroy(info);
    s_Reg = { { "a/CONN_SERVICE_NAME", "b" }, { "b/CONN_SERVICE_NAME", "a" } };
    EXPECT_EQ(ConnNetInfo_Create("a"), nullptr);
    CORE_SetREG(nullptr);
}

TEST(NetInfo, FirewallPortsFromGenericSetting)
{
    SERV_InitFirewallPorts();
    SEnv env;
    env.Set("CONN_FIREWALL", "5 80");
    SConnNetInfo* info = s_Info();
    EXPECT_EQ(info->firewall, eFirewall_Fallback);
    char buf[32];
    SERV_PrintFirewallPorts(buf, sizeof(buf), eFirewall_Fallback);
    EXPECT_STREQ(buf, "5 80");
    SERV_PrintFirewallPorts(buf, sizeof(buf), eFirewall_Only);
    EXPECT_STREQ(buf, "0");
    SERV_PrintFirewallPorts(buf, sizeof(buf), eFirewall_Off);
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(SERV_AddFirewallPort(8193));
    ConnNetInfo_Destroy(info);
    env.Set("CONN_FIREWALL", "5 x");
    info = s_Info();
    EXPECT_EQ(info->firewall, eFirewall_Off);
    ConnNetInfo_Destroy(info);
    SERV_InitFirewallPorts();
}

TEST(NetInfo, UrlTextCloneAndTimeout)
{
    SConnNetInfo* info = s_Info();
    info->scheme = eScheme_Http;
    std::strcpy(info->host, "h");
    info->port = 0;
    std::strcpy(info->path, "x");
    std::strcpy(info->args, "a=1#f");
    EXPECT_EQ(s_URL(info), "http://h/x?a=1#f");
    std::strcpy(info->args, "#f");
    EXPECT_EQ(s_URL(info), "http://h/x#f");
    info->req_method = eHttpMethod_Connect;
    EXPECT_EQ(s_URL(info), "h:0");
    info->req_method = eHttpMethod_Get;

    EXPECT_FALSE(ConnNetInfo_SetTimeout(info, kConnDefaultTimeout));
    STimeout t = { 7, 8 };
    EXPECT_TRUE(ConnNetInfo_SetTimeout(info, &t));
    ConnNetInfo_SetUserHeader(info, "A: b");
    SConnNetInfo* copy = ConnNetInfo_Clone(info);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->timeout, &copy->timeout_storage);
    EXPECT_EQ(copy->timeout_storage.sec, 7u);
    EXPECT_NE(copy->http_user_header, info->http_user_header);
    EXPECT_EQ(s_Header(copy), "A: b\r\n");
    EXPECT_TRUE(ConnNetInfo_SetTimeout(copy, nullptr));
    EXPECT_EQ(copy->timeout, nullptr);
    ConnNetInfo_Destroy(copy);

    CLogCapture log;
    std::strcpy(info->pass, "secret");
    ConnNetInfo_SetUserHeader(info, "A: b\r\nAuthorization: Basic dXNlcjpwdw==\r\n"
                                    "proxy-authorization: Basic cHJveHk6cHc=\r\nC: d\r\n");
    ConnNetInfo_Log(info, eSev_Note, CORE_GetLOG());
    std::string all = log.All();
    // pushed or answered credentials are masked, the other lines shown
    EXPECT_EQ(all.find("dXNlcjpwdw"), std::string::npos) << all;
    EXPECT_EQ(all.find("cHJveHk6cHc"), std::string::npos) << all;
    EXPECT_NE(all.find("\nAuthorization: ***** ************\\r"), std::string::npos) << all;
    EXPECT_NE(all.find("C: d"), std::string::npos) << all;
    EXPECT_NE(all.find("#################### [BEGIN] SConnNetInfo:"), std::string::npos);
    EXPECT_NE(all.find("timeout(sec)    : 7"), std::string::npos) << all;
    EXPECT_EQ(all.find("secret"), std::string::npos);          // never the password
    EXPECT_NE(all.find("pass            : (ignored)"), std::string::npos) << all;
    ConnNetInfo_Destroy(info);
}

TEST(NetInfo, ParseURL)
{
    SConnNetInfo* info = s_Info();
    ASSERT_TRUE(ConnNetInfo_ParseURL(info, "http://u:p@h:8080/a/b?x=1#f"));
    EXPECT_EQ(info->scheme, eScheme_Http);
    EXPECT_STREQ(info->user, "u");
    EXPECT_STREQ(info->pass, "p");
    EXPECT_STREQ(info->host, "h");
    EXPECT_EQ(info->port, 8080);
    EXPECT_STREQ(info->path, "/a/b");
    EXPECT_STREQ(info->args, "x=1#f");
    ASSERT_TRUE(ConnNetInfo_ParseURL(info, "c?y=2"));
    EXPECT_STREQ(info->path, "/a/c");
    EXPECT_STREQ(info->args, "y=2#f");

    ASSERT_TRUE(ConnNetInfo_ParseURL(info, "https://only"));
    EXPECT_STREQ(info->path, "/");
    EXPECT_EQ(info->port, 0);
    EXPECT_STREQ(info->user, "");

    for (const char* bad : { "http://h:0/x", "http://u@/x", "gopher://h/", "http://h:99999/" }) {
        EXPECT_FALSE(ConnNetInfo_ParseURL(info, bad)) << bad;
        EXPECT_STREQ(info->host, "only") << bad;     // unchanged
    }
    // Line ends and other control bytes would become header lines of the
    // request; a blank would split its request line.
    for (const char* bad : { "http://h/x\r\nX-Injected: 1", "/x\nX-Injected: 1",
                             "http://h/?a=1\r\nX: y", "http://h\n.example/",
                             "http://u\r\n:p@h/", "/x\ty", "/x\x7f", "/a b", "?a= b",
                             "http://h/x#f g" }) {
        EXPECT_FALSE(ConnNetInfo_ParseURL(info, bad)) << bad;
        EXPECT_STREQ(info->host, "only") << bad;
        EXPECT_STREQ(info->path, "/") << bad;
    }
    ASSERT_TRUE(ConnNetInfo_ParseURL(info, "ftp://h/my dir"));   // no request line
    EXPECT_STREQ(info->path, "/my dir");
    ASSERT_TRUE(ConnNetInfo_ParseURL(info, "http://@h2/"));
    EXPECT_STREQ(info->host, "h2");
    EXPECT_STREQ(info->user, "");

    ASSERT_TRUE(ConnNetInfo_ParseURL(info, "file:///tmp/x"));
    EXPECT_EQ(info->scheme, eScheme_File);
    EXPECT_STREQ(info->host, "");
    EXPECT_STREQ(info->path, "/tmp/x");
    EXPECT_STREQ(info->args, "");
    EXPECT_TRUE(ConnNetInfo_ParseURL(info, ""));
    EXPECT_FALSE(ConnNetInfo_ParseURL(info, nullptr));
    std::string huge = "http://h/" + std::string(3000, 'p');
    EXPECT_FALSE(ConnNetInfo_ParseURL(info, huge.c_str()));
    ConnNetInfo_Destroy(info);
}

TEST(NetInfo, UserHeaderEditing)
{
    SConnNetInfo* info = s_Info();
    ConnNetInfo_SetUserHeader(info, "host: b\nHost: c\r\n");
    ASSERT_TRUE(ConnNetInfo_OverrideUserHeader(info, "Host: a"));
    EXPECT_EQ(s_Header(info), "Host: a\n");
    ConnNetInfo_SetUserHeader(info, "Host: b\r\nX: 1\r\nHost: c");
    ASSERT_TRUE(ConnNetInfo_OverrideUserHeader(info, "Host:"));
    EXPECT_EQ(s_Header(info), "X: 1\r\n");

    ConnNetInfo_SetUserHeader(info, "Accept: y X\r\n");
    ASSERT_TRUE(ConnNetInfo_ExtendUserHeader(info, "Accept: x"));
    EXPECT_EQ(s_Header(info), "Accept: y X\r\n");
    ASSERT_TRUE(ConnNetInfo_ExtendUserHeader(info, "Accept: z\r\nNew: v\r\nbad line\r\n"));
    EXPECT_EQ(s_Header(info), "Accept: y X z\r\nNew: v\r\n");
    ASSERT_TRUE(ConnNetInfo_DeleteUserHeader(info, "accept: whatever"));
    EXPECT_EQ(s_Header(info), "New: v\r\n");
    ASSERT_TRUE(ConnNetInfo_AppendUserHeader(info, "Z: 1\n"));
    EXPECT_EQ(s_Header(info), "New: v\r\nZ: 1\r\n");
    ASSERT_TRUE(ConnNetInfo_SetUserHeader(info, "\r\n"));
    EXPECT_EQ(s_Header(info), "<none>");
    EXPECT_FALSE(ConnNetInfo_DeleteUserHeader(info, nullptr));
    EXPECT_TRUE(ConnNetInfo_OverrideUserHeader(info, nullptr));
    ConnNetInfo_Destroy(info);
}

TEST(NetInfo, ArgumentEditing)
{
    SConnNetInfo* info = s_Info();
    std::strcpy(info->args, "A=1&b=2&a");
    ASSERT_TRUE(ConnNetInfo_DeleteArg(info, "a=5"));
    EXPECT_STREQ(info->args, "b=2");
    EXPECT_FALSE(ConnNetInfo_DeleteArg(info, "=x"));
    ASSERT_TRUE(ConnNetInfo_AppendArg(info, "c", "3"));
    ASSERT_TRUE(ConnNetInfo_PrependArg(info, "z", nullptr));
    EXPECT_STREQ(info->args, "z&b=2&c=3");
    ASSERT_TRUE(ConnNetInfo_PostOverrideArg(info, "b", "9"));
    EXPECT_STREQ(info->args, "z&c=3&b=9");
    ASSERT_TRUE(ConnNetInfo_PreOverrideArg(info, "c", "0"));
    EXPECT_STREQ(info->args, "c=0&z&b=9");
    EXPECT_TRUE(ConnNetInfo_AppendArg(info, "", "x"));

    info->args[0] = '\0';
    std::string fill(2046, 'q');
    ASSERT_TRUE(ConnNetInfo_AppendArg(info, fill.c_str(), nullptr));
    EXPECT_FALSE(ConnNetInfo_AppendArg(info, "k", nullptr));     // would be 2048
    info->args[0] = '\0';
    std::string fill2(2047, 'q');
    EXPECT_TRUE(ConnNetInfo_AppendArg(info, fill2.c_str(), nullptr));
    ConnNetInfo_Destroy(info);
}

TEST(NetInfo, StandardArgsAndServiceFallback)
{
    SConnNetInfo* info = s_Info();
    ASSERT_TRUE(ConnNetInfo_SetupStandardArgs(info, "svc"));
    std::string args = info->args;
    EXPECT_EQ(args.find("service=svc"), 0u) << args;
    EXPECT_NE(args.find("platform="), std::string::npos) << args;
    EXPECT_NE(args.find("address="), std::string::npos) << args;
    EXPECT_NE(info->client_host[0], '\0');
    ConnNetInfo_Destroy(info);
}

TEST(Url, EncodeDecode)
{
    char out[32];
    size_t r, w;
    URL_Encode("a b~", 4, &r, out, sizeof(out), &w);
    EXPECT_EQ(std::string(out, w), "a+b%7E");
    URL_Encode("~~", 2, &r, out, 4, &w);          // an escape needs three places
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(w, 3u);
    URL_EncodeEx("a/b", 3, &r, out, sizeof(out), &w, "/");
    EXPECT_EQ(std::string(out, w), "a/b");

    EXPECT_TRUE(URL_Decode("%4a+", 4, &r, out, sizeof(out), &w));
    EXPECT_EQ(std::string(out, w), "J ");
    EXPECT_FALSE(URL_Decode("%zz", 3, &r, out, sizeof(out), &w));
    EXPECT_TRUE(URL_DecodeEx("%zz", 3, &r, out, sizeof(out), &w, ""));
    EXPECT_EQ(std::string(out, w), "%zz");
    EXPECT_TRUE(URL_Decode("ab%4", 4, &r, out, sizeof(out), &w));
    EXPECT_EQ(std::string(out, w), "ab");
    EXPECT_FALSE(URL_Decode("%", 1, &r, out, sizeof(out), &w));
    EXPECT_TRUE(URL_Decode("ab/c", 4, &r, out, sizeof(out), &w));
    EXPECT_EQ(r, 2u);
    EXPECT_TRUE(URL_Decode("x", 0, &r, out, sizeof(out), &w));
    EXPECT_FALSE(URL_Decode(nullptr, 3, &r, out, sizeof(out), &w));
}

TEST(Mime, ComposeAndParse)
{
    char buf[80];
    EXPECT_STREQ(MIME_ComposeContentTypeEx(0, 0, 0, buf, sizeof(buf)),
                 "Content-Type: x-vorn-data/x-dispatch\r\n");
    EXPECT_STREQ(MIME_ComposeContentTypeEx(9, 99, 1, buf, sizeof(buf)),
                 "Content-Type: unknown/x-unknown-urlencoded\r\n");
    EXPECT_EQ(MIME_ComposeContentTypeEx(-1, 0, 0, buf, sizeof(buf)), nullptr);
    int t, s, e;
    ASSERT_TRUE(MIME_ParseContentTypeEx("Content-Type: TEXT/plain-urlencoded\r\n", &t, &s, &e));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 1);
    ASSERT_TRUE(MIME_ParseContentTypeEx("application/xml-encoded", &t, &s, &e));
    EXPECT_EQ(t, 2);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(e, 0);
    EXPECT_FALSE(MIME_ParseContentTypeEx("noslash", &t, &s, &e));
}

TEST(UrlConnect, SendsRequestLineHeaderAndBody)
{
    std::string got;
    CLoopbackServer server([&](int fd, int) {
        got = RecvUntil(fd, "\r\n\r\n");
        SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    });
    static const STimeout kTmo = { 2, 0 };
    SOCK sock = nullptr;
    ASSERT_EQ(URL_ConnectEx("127.0.0.1", server.Port(), "/p", "q=1#frag", eHttpMethod_Any, 0,
                            &kTmo, &kTmo, "  X-A: 1\r\n", nullptr, 0, &sock), eIO_Ok);
    char buf[64];
    size_t n;
    SOCK_Read(sock, buf, sizeof(buf), &n, eIO_ReadPersist);
    SOCK_Close(sock);
    EXPECT_EQ(got, "GET /p?q=1 HTTP/1.0\r\nX-A: 1\r\n\r\n");
    EXPECT_EQ(std::string(buf, n), "HTTP/1.0 200 OK\r\n\r\n");

    CLogCapture log;
    sock = nullptr;
    EXPECT_EQ(URL_ConnectEx("127.0.0.1", 1, "", nullptr, eHttpMethod_Get, 0, &kTmo, &kTmo,
                            nullptr, nullptr, 0, &sock), eIO_InvalidArg);
    EXPECT_EQ(log.Count("[URL_Connect]  Bad argument(s)"), 1u);
    EXPECT_EQ(URL_ConnectEx("h", 1, "/", nullptr, eHttpMethod_Get, 0, &kTmo, &kTmo,
                            "no-newline", nullptr, 0, &sock), eIO_InvalidArg);
    // Nothing that would add lines to the request goes out.
    struct { const char* host; const char* path; const char* args; } unsafe[] = {
        { "127.0.0.1", "/p\r\nX-Injected: 1", nullptr },
        { "127.0.0.1", "/p", "a=1\nX-Injected: 1" },
        { "127.0.0.1", "/p HTTP/1.1\r\n", nullptr },
        { "127.0.0.1", "/a b", nullptr },
        { "127.0.0.1", "/p", "a= b" },
        { "h\r\nX-Injected: 1", "/", nullptr },
    };
    for (const auto& c : unsafe) {
        sock = nullptr;
        EXPECT_EQ(URL_ConnectEx(c.host, server.Port(), c.path, c.args, eHttpMethod_Get, 0,
                                &kTmo, &kTmo, nullptr, nullptr, 0, &sock), eIO_InvalidArg)
            << c.path << (c.args ? c.args : "");
        EXPECT_EQ(sock, nullptr);
    }
    EXPECT_EQ(log.Count("[URL_Connect]  Bad argument(s)"), 2u + 6u);
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(URL_ConnectEx("h", 1, "/", nullptr, 7, 0, &kTmo, &kTmo, nullptr, nullptr, 0,
                            &sock), eIO_NotSupported);
    EXPECT_EQ(URL_Connect("h", 1, "/", nullptr, 9, 0, &kTmo, &kTmo, nullptr, 0, 0), nullptr);
    EXPECT_EQ(log.Count("Unsupported version of HTTP protocol"), 1u);
}

TEST(UrlConnect, OldFormAddsHostAndEncodesArgs)
{
    std::string got;
    CLoopbackServer server([&](int fd, int) { got = RecvUntil(fd, "\r\n\r\nbody"); });
    static const STimeout kTmo = { 2, 0 };
    SOCK sock = URL_Connect("127.0.0.1", server.Port(), "/p", "a b", eHttpMethod_Post, 4,
                            &kTmo, &kTmo, nullptr, 1, 0);
    ASSERT_NE(sock, nullptr);
    size_t n;
    SOCK_Write(sock, "body", 4, &n, eIO_WritePersist);
    ASSERT_TRUE(server.WaitServed(1));
    SOCK_Close(sock);
    std::string expect = "POST /p?a+b HTTP/1.0\r\nContent-Length: 4\r\nHost: 127.0.0.1:"
        + std::to_string(server.Port()) + "\r\n\r\nbody";
    EXPECT_EQ(got, expect);
}
