// The service iterator with the registry-defined services and the
// dispatcher mapper (a scripted dispatcher on the loopback interface), and
// the weighted selection they share.

#include <connect/vorn_service.hpp>
#include <connect/vorn_socket.hpp>
#include "vorn_servicep.hpp"

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CLogCapture;
using vorn_test::CLoopbackServer;
using vorn_test::SendAll;

namespace {

typedef vorn_test::CEnvSettings CEnv;
// Names the list type for tests that pass a single setting, where bare braces around two strings
// can match more than one constructor.
typedef std::vector<std::pair<std::string, std::string>> TEnv;

// Copies the printed text and frees the original; a null result becomes an empty string, so a
// search in it fails without a crash.
std::string s_Print(SERV_ITER iter, int but_last = 0)
{
    char* s = SERV_Print(iter, nullptr, but_last);
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

}  // namespace

TEST(ServiceIterator, NameResolution)
{
    CLogCapture log;
    {
        // The two names point at each other, so following them would not end by itself. The depth
        // limit stops it, and the result is null with one message.
        CEnv env({ { "SVA_CONN_SERVICE_NAME", "SVB" }, { "SVB_CONN_SERVICE_NAME", "SVA" } });
        EXPECT_EQ(nullptr, SERV_ServiceName("SVA"));
        EXPECT_EQ(1u, log.Count("Maximal service name recursion depth reached: 8"));
    }
    {
        // Seven steps resolve, an eighth fails.
        CEnv env({});
        // CHAIN0 to CHAIN7 each name the next one, and CHAIN8 has no setting, so the walk ends
        // there. From CHAIN1 it takes seven steps, 1 to 2 up to 7 to 8; from CHAIN0 it takes
        // eight, which reaches the limit.
        for (int i = 0; i < 8; ++i)
            env.Set("CHAIN" + std::to_string(i) + "_CONN_SERVICE_NAME",
                    "CHAIN" + std::to_string(i + 1));
        char* seven = SERV_ServiceName("CHAIN1");
        ASSERT_NE(nullptr, seven);
        EXPECT_STREQ("CHAIN8", seven);
        std::free(seven);
        EXPECT_EQ(nullptr, SERV_ServiceName("CHAIN0"));
    }
    {
        // The setting gives the same name in other letter case. The comparison ignores case, so
        // the search stops at once and keeps the caller's spelling instead of running into the
        // depth limit.
        CEnv env(TEnv{ { "SAMEB_CONN_SERVICE_NAME", "sameb" } });
        char* name = SERV_ServiceName("SAMEB");
        EXPECT_STREQ("SAMEB", name);
        std::free(name);
    }
    struct SCase {
        const char* name;
        const char* word;
    } bad[] = { { "x?", "[x?]  Invalid service name" }, { "", "Empty service name" },
                { nullptr, "NULL service name" } };
    // The log is shared by the whole test and its counts add up, so the messages looked for must
    // differ from case to case.
    for (const SCase& c : bad) {
        EXPECT_EQ(nullptr, SERV_ServiceName(c.name));
        EXPECT_EQ(1u, log.Count(c.word)) << c.word;
    }
    // The name is made of plain letters, so its length is the one thing that can get it refused.
    EXPECT_EQ(nullptr, SERV_ServiceName(std::string(110, 'n').c_str()));
    EXPECT_EQ(1u, log.Count("Too long service name"));
}

TEST(ServiceIterator, NoMappers)
{
    CLogCapture log;
    // The switches work in two directions: LOCAL and NAMERD are turned off by ENABLE set to 0,
    // YARMAPD and VEXD by DISABLE set to 1.
    CEnv env({ { "NOMAP_CONN_LOCAL_ENABLE", "0" }, { "NOMAP_CONN_YARMAPD_DISABLE", "1" },
               { "NOMAP_CONN_NAMERD_ENABLE", "0" }, { "NOMAP_CONN_VEXD_DISABLE", "1" } });
    SConnNetInfo* ni = ConnNetInfo_Create("NOMAP");
    EXPECT_EQ(nullptr, SERV_Open("NOMAP", 0, 0, ni));
    EXPECT_EQ(1u, log.Count("[NOMAP]  No service mappers available"));
    // The mask x? is taken as it is by the mask-aware open.
    SERV_ITER mask = SERV_OpenP("x?", 0, 0, 0, 0.0, nullptr, nullptr, 0, 0, nullptr, nullptr);
    EXPECT_EQ(nullptr, mask);
    // The null above would also come from a refused name. The missing message shows that the mask
    // got past the name check and failed for want of mappers.
    EXPECT_EQ(0u, log.Count("[x?]  Invalid service name"));
    ConnNetInfo_Destroy(ni);
}

TEST(ServiceIterator, RegistryDefinedServers)
{
    // The entries leave gaps in their numbers, which must not end the scan. Number 9 is dropped by
    // the type asked for in the open, number 10 because it cannot be read, and number 101 lies
    // beyond the range that is looked up.
    CEnv env({ { "LOCS_CONN_LOCAL_ENABLE", "1" },
               { "LOCS_CONN_LOCAL_SERVER_3", "STANDALONE 10.0.0.1:1 R=1" },
               { "LOCS_CONN_LOCAL_SERVER_7", "STANDALONE 10.0.0.2:1 R=3" },
               { "LOCS_CONN_LOCAL_SERVER_8", "STANDALONE :5555" },
               { "LOCS_CONN_LOCAL_SERVER_9", "HTTP 10.0.0.9:80 /x R=2" },
               { "LOCS_CONN_LOCAL_SERVER_10", "garbage" },
               { "LOCS_CONN_LOCAL_SERVER_101", "STANDALONE 10.0.0.101:1" } });
    SERV_ITER iter = SERV_Open("LOCS", fSERV_Standalone, 0, nullptr);
    ASSERT_NE(nullptr, iter);
    EXPECT_STREQ("LOCAL", SERV_MapperName(iter));
    std::map<std::string, double> seen;
    unsigned int now = static_cast<unsigned int>(time(nullptr));
    // The limit of ten keeps the test from hanging if the iterator failed to run out. Using host
    // and port as the map key folds repeats together, so the size check counts distinct servers.
    for (int i = 0; i < 10; ++i) {
        const SSERV_Info* info = SERV_GetNextInfo(iter);
        if (!info)
            break;
        char hp[64];
        SOCK_HostPortToString(info->host, info->port, hp, sizeof(hp));
        seen[hp] = info->rate;
        // The records give no T and are stamped about 30 seconds ahead. Since the clock is read
        // after the open, the stamp may be based on the second before, which gives now + 29; the
        // upper bound leaves room for ticks during the loop.
        EXPECT_LE(now + 29, info->time);
        EXPECT_GE(now + 32, info->time);
    }
    unsigned int local = SOCK_GetLocalHostAddress(eDefault);
    char lhp[64];
    // Uses the same formatting call as the loop above, so that the text matches the map key
    // exactly.
    SOCK_HostPortToString(local, 5555, lhp, sizeof(lhp));
    ASSERT_EQ(3u, seen.size());   // no HTTP record, nothing from number 101
    EXPECT_DOUBLE_EQ(1.0, seen["10.0.0.1:1"]);
    EXPECT_DOUBLE_EQ(3.0, seen["10.0.0.2:1"]);
    EXPECT_DOUBLE_EQ(1000.0, seen[lhp]);   // no host: the local one; no rate: 1000
    // The loop has already met the end, so this asks once more: an iterator that has run out stays
    // so until it is reset.
    EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
    SERV_Close(iter);
}

TEST(ServiceIterator, RegistryWeightsAndSkips)
{
    CEnv env({ { "LOCW_CONN_LOCAL_ENABLE", "1" },
               { "LOCW_CONN_LOCAL_SERVER_0", "STANDALONE 10.0.0.1:1 R=1" },
               { "LOCW_CONN_LOCAL_SERVER_1", "STANDALONE 10.0.0.2:1 R=3" } });
    int first_is_heavy = 0;
    const int kRounds = 400;
    for (int i = 0; i < kRounds; ++i) {
        // Each round needs a fresh iterator, because one iterator offers a server once; the two
        // null checks below rely on that.
        SERV_ITER iter = SERV_Open("LOCW", 0, 0, nullptr);
        ASSERT_NE(nullptr, iter);
        const SSERV_Info* a = SERV_GetNextInfo(iter);
        ASSERT_NE(nullptr, a);
        first_is_heavy += a->host == SOCK_HostToNetLong(0x0A000002);
        ASSERT_NE(nullptr, SERV_GetNextInfo(iter));
        EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
        SERV_Close(iter);
    }
    // Weighted 1:3, so the heavy one leads about three rounds in four.
    EXPECT_GT(first_is_heavy, kRounds * 6 / 10);
    // With 400 rounds the expected count is 300 and the bounds are 240 and 360. The standard
    // deviation is the square root of 400 * 0.75 * 0.25, about 8.7, so chance alone is very
    // unlikely to leave this range.
    EXPECT_LT(first_is_heavy, kRounds * 9 / 10);

    // A skip record given at open time is never offered and survives a reset.
    SSERV_Info* skip = SERV_ReadInfo("STANDALONE 10.0.0.2:1");
    // The skip text has no R, yet it has to match the server registered with R=3, so the rate
    // plays no part in the match.
    const SSERV_Info* skips[] = { skip };
    SERV_ITER iter = SERV_OpenEx("LOCW", 0, 0, nullptr, skips, 1);
    ASSERT_NE(nullptr, iter);
    // The first round uses up 10.0.0.1. The reset makes that server available again, and the
    // second round shows that it does not bring back the skipped one.
    for (int round = 0; round < 2; ++round) {
        const SSERV_Info* a = SERV_GetNextInfo(iter);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(SOCK_HostToNetLong(0x0A000001), a->host);
        EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
        EXPECT_NE(std::string::npos, s_Print(iter).find("Skip-Info-1: STANDALONE 10.0.0.2:1"));
        SERV_Reset(iter);
    }
    SERV_Close(iter);
    // The skip record remains the caller's to free; closing the iterator does not do it.
    std::free(skip);
}

TEST(ServiceIterator, PreferredHostOnly)
{
    CEnv env({ { "LOCP_CONN_LOCAL_ENABLE", "1" },
               { "LOCP_CONN_LOCAL_SERVER_0", "HTTP 10.0.0.1:80 /a" },
               { "LOCP_CONN_LOCAL_SERVER_1", "HTTP 10.0.0.2:80 /b" },
               { "LOCP_CONN_LOCAL_SERVER_2", "HTTP 10.0.0.3:80 /c" } });
    unsigned int h = SOCK_HostToNetLong(0x0A000002);
    // Selection is random, so one pass proves little. With three equal servers and no preference,
    // the right one would come first twenty times running with a chance of one in 3 to the power
    // of 20.
    for (int i = 0; i < 20; ++i) {
        // A preference of -1 restricts the choice to the given host, so the other two servers are
        // not offered even after it is used up. The host is passed in network order, as in the
        // records.
        SERV_ITER iter = SERV_OpenP("LOCP", 0, h, 0, -1.0, nullptr, nullptr, 0, 0, nullptr,
                                    nullptr);
        ASSERT_NE(nullptr, iter);
        const SSERV_Info* a = SERV_GetNextInfo(iter);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(h, a->host);
        EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
        SERV_Close(iter);
    }
}

TEST(ServiceIterator, RegistryMasks)
{
    // A mask is no service name, so these switches carry no service prefix. CONN_LOCAL_SERVICES
    // lists the names that the mask is tried against: db* matches dbx and not web. The servers are
    // then looked up under the upper-case name, while the name reported keeps the spelling of the
    // list.
    CEnv env({ { "CONN_LOCAL_ENABLE", "1" }, { "CONN_YARMAPD_DISABLE", "1" },
               { "CONN_LOCAL_SERVICES", "dbx web" },
               { "DBX_CONN_LOCAL_SERVER_0", "STANDALONE 10.0.0.1:1" },
               { "WEB_CONN_LOCAL_SERVER_0", "STANDALONE 10.0.0.2:1" } });
    SERV_ITER iter = SERV_OpenP("db*", 0, 0, 0, 0.0, nullptr, nullptr, 0, 0, nullptr, nullptr);
    ASSERT_NE(nullptr, iter);
    const SSERV_Info* a = SERV_GetNextInfo(iter);
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("dbx", SERV_NameOfInfo(a));
    // Both the record and the iterator must report the service found, not the mask used to open
    // it.
    EXPECT_STREQ("dbx", SERV_CurrentName(iter));
    EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
    SERV_Close(iter);

    // The first settings are still in force, so DBX still has a server. A list of nothing but
    // blanks leaves no name to match, and the open fails.
    CEnv blank(TEnv{ { "CONN_LOCAL_SERVICES", "   " } });
    EXPECT_EQ(nullptr,
              SERV_OpenP("db*", 0, 0, 0, 0.0, nullptr, nullptr, 0, 0, nullptr, nullptr));
}

TEST(ServiceIterator, PrintWithoutIterator)
{
    EXPECT_EQ("Client-Revision: 7.0\r\n", s_Print(nullptr));
}

// ---------------------------------------------------------------------------
// The dispatcher
// ---------------------------------------------------------------------------

namespace {

// Plays a dispatcher with a fixed script and points a service at it. The handler captures this
// object and reads replies, so replies is declared before server, and the object must stay where
// it was built. The settings are filled in last, as they need the server's port. Two connections
// beyond the script are accepted, so that an unexpected extra request is recorded and shows up in
// Count().
struct SDispatcher {
    std::vector<std::string>        replies;
    vorn_test::CRecordingHttpServer server;
    CEnv                            env;

    explicit SDispatcher(std::vector<std::string> r, const char* svc = "VXT")
        : replies(std::move(r)),
          server([this](const std::string&, int i) {
              // Replies are handed out by the index of the connection; past the end of the script
              // the client gets an empty answer.
              return static_cast<size_t>(i) < replies.size() ? replies[i] : std::string();
          }, static_cast<int>(replies.size()) + 2),
          env({})
    {
        std::string s(svc);
        // These settings lead the service's lookups to this server over plain HTTP. With YARMAPD
        // turned off and one try allowed, the tests can count requests exactly.
        env.Set(s + "_CONN_HOST", "127.0.0.1");
        env.Set(s + "_CONN_PORT", std::to_string(server.Port()));
        env.Set(s + "_CONN_PATH", "/disp");
        env.Set(s + "_CONN_SCHEME", "http");
        env.Set(s + "_CONN_YARMAPD_DISABLE", "1");
        env.Set(s + "_CONN_MAX_TRY", "1");
        env.Set(s + "_CONN_TIMEOUT", "3");
    }
    // A request that was not made reads as an empty string, so the searches in the tests fail
    // cleanly instead of indexing out of range.
    std::string Request(size_t i)
    {
        std::vector<std::string> r = server.Requests();
        return i < r.size() ? r[i] : "";
    }
    size_t Count() { return server.Requests().size(); }
};

// What the dispatcher has to say is in the headers, so the body is empty. The caller ends each
// header line with CRLF, since nothing is added between them and Content-Length.
std::string s_Reply(const std::string& status, const std::string& headers)
{
    return "HTTP/1.0 " + status + "\r\n" + headers + "Content-Length: 0\r\n\r\n";
}

}  // namespace

TEST(ServiceDispatcher, ServersFromReplyHeaders)
{
    // The first reply holds a record twice and a line that cannot be read, which is passed over.
    // The second reply answers the question asked once the first batch is used up.
    SDispatcher d({ s_Reply("200 OK",
                            "Server-Info-1: STANDALONE 10.0.0.1:5555 R=1 T=30\r\n"
                            "Server-Info-2: STANDALONE 10.0.0.1:5555 R=1 T=30\r\n"
                            "Server-Info-3: not a record\r\n"),
                    s_Reply("204 No Content", "") });
    SConnNetInfo* ni = ConnNetInfo_Create("VXT");
    SERV_ITER iter = SERV_Open("VXT", 0, 0, ni);
    // The settings can go right after the open, although the iterator sends a further request
    // later on.
    ConnNetInfo_Destroy(ni);
    ASSERT_NE(nullptr, iter);
    EXPECT_STREQ("VEXD", SERV_MapperName(iter));
    // The first request was already sent by the open, before a server was asked for.
    std::string req = d.Request(0);
    EXPECT_NE(std::string::npos, req.find("GET /disp"));
    EXPECT_NE(std::string::npos, req.find("Client-Revision: 7.0\r\n"));
    EXPECT_NE(std::string::npos, req.find("Dispatch-Mode: INFORMATION_ONLY\r\n"));
    EXPECT_NE(std::string::npos, req.find("Client-Mode: STATEFUL_CAPABLE\r\n"));
    EXPECT_NE(std::string::npos, req.find("User-Agent: VORNServiceDispatcher/1.2"));

    unsigned int now = static_cast<unsigned int>(time(nullptr));
    const SSERV_Info* a = SERV_GetNextInfo(iter);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(5555, a->port);
    // T=30 in the reply counts seconds from now, and the record holds the resulting clock time.
    // The window allows for a tick between the two readings of the clock.
    EXPECT_LE(now + 29, a->time);
    EXPECT_GE(now + 32, a->time);
    // The second line equal to the first replaced it: one candidate only.
    EXPECT_EQ(nullptr, SERV_GetNextInfo(iter));
    // The dispatcher was asked again and heard of the used server.
    ASSERT_EQ(2u, d.Count());
    EXPECT_NE(std::string::npos, d.Request(1).find("Skip-Info-1: STANDALONE 10.0.0.1:5555"));
    SERV_Close(iter);
}

TEST(ServiceDispatcher, EndAndRefusal)
{
    struct SCase {
        std::string reply;
        size_t requests;
    } cases[] = {
        { s_Reply("204 No Content", ""), 1 },
        { s_Reply("404 Not Found", "Dispatcher-Failures: none\r\n"), 1 },
        { "garbage\r\n\r\n", 1 },
    };
    for (const SCase& c : cases) {
        // A new dispatcher is made for every case, so that the script and the request count start
        // from zero. One request means that the failed open was not tried again.
        SDispatcher d({ c.reply });
        SConnNetInfo* ni = ConnNetInfo_Create("VXT");
        EXPECT_EQ(nullptr, SERV_Open("VXT", 0, 0, ni)) << c.reply;
        ConnNetInfo_Destroy(ni);
        EXPECT_EQ(c.requests, d.Count());
    }
}

// ---------------------------------------------------------------------------
// Weighted selection
// ---------------------------------------------------------------------------

namespace {

// Owns the records through infos and frees them at the end; the candidates hold plain pointers to
// the same records next to their weights.
struct SCands {
    std::vector<SSERV_Info*>   infos;
    std::vector<SLB_Candidate> cand;

    SCands(std::initializer_list<std::pair<const char*, double>> list)
    {
        for (auto& p : list) {
            infos.push_back(SERV_ReadInfo(p.first));
            cand.push_back({ infos.back(), p.second });
        }
    }
    ~SCands()
    {
        for (SSERV_Info* i : infos)
            std::free(i);
    }
    // The callback LB_Select uses to walk the list: null past the end marks its length. It gives
    // out pointers into the vector, so the selection can change the weights in place and the
    // vector must not grow meanwhile.
    static SLB_Candidate* Get(void* data, size_t n)
    {
        SCands* c = static_cast<SCands*>(data);
        return n < c->cand.size() ? &c->cand[n] : nullptr;
    }
};

SSERV_IterTag s_Iter(unsigned int host, double pref)
{
    // The empty braces zero every other field, so the selection sees just the host and the
    // preference.
    SSERV_IterTag it{};
    it.host = host;
    it.pref = pref;
    return it;
}

}  // namespace

TEST(ServiceSelection, Weights)
{
    const unsigned int h = SOCK_HostToNetLong(0x0A000001);
    {
        SCands c({ { "STANDALONE 10.0.0.1:1", 0.0 }, { "STANDALONE 10.0.0.2:1", 0.0 } });
        SSERV_IterTag it = s_Iter(0, 0.0);
        // All weights are zero, so there is nothing to draw by, and the first candidate is taken.
        EXPECT_EQ(0u, LB_Select(&it, &c, SCands::Get, 1.2));
    }
    {
        // Only the preferred host: chosen whatever the other weights.
        SCands c({ { "STANDALONE 10.0.0.2:1", 1000.0 }, { "STANDALONE 10.0.0.1:1", 0.001 } });
        SSERV_IterTag it = s_Iter(h, -1.0);
        for (int i = 0; i < 20; ++i) {
            // The weights are set again before each call because the selection overwrites them, as
            // the cases below show.
            c.cand[0].status = 1000.0;
            c.cand[1].status = 0.001;
            EXPECT_EQ(1u, LB_Select(&it, &c, SCands::Get, 1.2));
        }
    }
    {
        // Preference 0.5: local weight 1.2 of 2.2 already makes the share.
        SCands c({ { "STANDALONE 10.0.0.1:1", 1.0 }, { "STANDALONE 10.0.0.2:1", 1.0 } });
        SSERV_IterTag it = s_Iter(h, 0.5);
        size_t n = LB_Select(&it, &c, SCands::Get, 1.2);
        // The weights are turned into running totals: 1.0 * 1.2 = 1.2, then 1.2 + 1.0 = 2.2. The
        // chosen one gets its own weight back. If the first is chosen, the second keeps the total
        // 2.2; if the second is chosen, it ends as 2.2 - 1.2 = 1.0.
        if (n == 0) {
            EXPECT_DOUBLE_EQ(1.2, c.cand[0].status);
            EXPECT_DOUBLE_EQ(2.2, c.cand[1].status);
        } else {
            EXPECT_DOUBLE_EQ(1.2, c.cand[0].status);
            EXPECT_DOUBLE_EQ(1.0, c.cand[1].status);
        }
    }
    {
        // Preference 0.9: the local share is raised to 0.9 of the total.
        SCands c({ { "STANDALONE 10.0.0.1:1", 1.0 }, { "STANDALONE 10.0.0.2:1", 1.0 } });
        SSERV_IterTag it = s_Iter(h, 0.9);
        size_t n = LB_Select(&it, &c, SCands::Get, 1.2);
        // The local share of 1.2 / 2.2, about 0.55, is below 0.9, so it is raised while the total
        // stays at 2.2: 1.98 for the preferred host and 0.22 for the other. The draw is random, so
        // whichever was chosen is checked.
        if (n == 0) {
            EXPECT_NEAR(0.9 * 2.2, c.cand[0].status, 1e-9);
        } else {
            EXPECT_NEAR(0.1 * 2.2, c.cand[1].status, 1e-9);
        }
    }
}

TEST(ServiceDispatcher, RepliesAreBounded)
{
    // A reply naming more servers than a dispatcher ever should: the
    // surplus is dropped, not kept without limit.
    std::string lines;
    for (int i = 0; i < 1100; ++i)
        lines += "Server-Info-" + std::to_string(i + 1) + ": STANDALONE 10.0." +
            std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":1 R=1 T=60\r\n";
    SDispatcher d({ s_Reply("200 OK", lines), s_Reply("204 No Content", "") });
    SConnNetInfo* ni = ConnNetInfo_Create("VXT");
    SERV_ITER iter = SERV_Open("VXT", 0, 0, ni);
    ConnNetInfo_Destroy(ni);
    ASSERT_NE(nullptr, iter);
    size_t n = 0;
    // The limit of 1200 lies above the 1100 records sent, so keeping them all would show up as
    // 1100, and an iterator without an end could not hang the test.
    while (n < 1200 && SERV_GetNextInfo(iter))
        ++n;
    EXPECT_EQ(1000u, n);
    SERV_Close(iter);
}
