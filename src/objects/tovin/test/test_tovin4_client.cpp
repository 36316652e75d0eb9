// The remote-search client against a stub service on the loopback
// interface: each typed exchange, a reply of the wrong variant, a search
// still running, the retry headers of the service and their bounds, and
// the defaults that keep requests on the machine and encrypted.

#include <objects/tovin/Tovin4Client.hpp>
#include <objects/tovin/tovin__.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_request.hpp>
#include <objects/tovin/Tovin4_get_queries_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_info_reply.hpp>
#include <objects/tovin/Tovin4_get_search_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_request.hpp>
#include <objects/tovin/Tovin4_get_windowmasked_taxids_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <serial/exception.hpp>

#include "tovin4_stub.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using vorn_test::CLoopbackServer;
using vorn_test::SendAll;

using vorn_test::CServiceSettings;
using vorn_test::SStub;
using vorn_test::s_Body;
using vorn_test::s_Encode;
using vorn_test::s_Http;

namespace {

/// A reply of the given variant, with what its required members need.
std::string s_Reply(CTovin4_reply_body::E_Choice variant,
                    const std::vector<int>& errors = {})
{
    CTovin4_reply reply;
    CTovin4_reply_body& body = reply.SetBody();
    // Selecting the variant is enough for replies without required members; the cases below fill
    // in the rest, without which the reply could not be encoded.
    body.Select(variant);
    switch (variant) {
    case CTovin4_reply_body::e_Get_queries:
        // Calling the setter selects the location list and leaves it empty, which is enough for
        // the required queries member.
        body.SetGet_queries().SetQueries().SetSeq_loc_list();
        break;
    case CTovin4_reply_body::e_Get_request_info: {
        CTovin4_get_request_info_reply& r = body.SetGet_request_info();
        r.SetDatabase().SetName("n/a");
        r.SetDatabase().SetType(eTovin4_residue_type_protein);
        r.SetProgram("tovinp");
        r.SetService("plain");
        r.SetCreated_by("test");
        r.SetQueries().SetSeq_loc_list();
        break;
    }
    case CTovin4_reply_body::e_Get_search_info:
        body.SetGet_search_info().SetRequest_id("R1");
        break;
    default:
        break;
    }
    // Codes are plain integers, so a test can attach an error to any variant, including one that
    // does not fit the request.
    for (int code : errors) {
        CRef<CTovin4_error> e(new CTovin4_error);
        e->SetCode(code);
        reply.SetErrors().push_back(e);
    }
    return s_Encode(reply);
}

// Runs the call and returns the text of the CException it throws, or an empty string if it returns
// normally. A comparison with an expected message therefore also fails when nothing was thrown;
// exceptions of other types pass through.
std::string s_Message(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "";
}

} // namespace

// Runs the typed calls one after another against a single stub. Response i, request i and case i
// belong together, so a call that sent an extra request would shift the cases after it.
TEST(Tovin4Client, EachTypedExchange)
{
    typedef CTovin4_reply_body R;
    typedef CTovin4_request_body Q;
    CTovin4_get_search_results_request results;
    results.SetRequest_id("R1");
    CTovin4_get_request_info_request info;
    info.SetRequest_id("R1");
    CTovin4_get_search_info_request search;
    search.SetRequest_id("R1");
    CTovin4_get_databases_ex_request dbs;

    struct SCase {
        R::E_Choice                             reply;
        Q::E_Choice                             sent;
        std::function<bool(CTovin4Client&)> ask;   // true: a result came back
    } cases[] = {
        { R::e_Get_databases, Q::e_Get_databases,
          [](CTovin4Client& c) { return bool(c.AskGet_databases()); } },
        { R::e_Get_windowmasked_taxids, Q::e_Get_windowmasked_taxids,
          [](CTovin4Client& c) { return bool(c.AskGet_windowmasked_taxids()); } },
        { R::e_Get_search_results, Q::e_Get_search_results,
          [&](CTovin4Client& c) { return bool(c.AskGet_search_results(results)); } },
        // sent as request variant 10, answered as reply variant 11
        { R::e_Get_request_info, Q::e_Get_request_info,
          [&](CTovin4Client& c) {
              // The reply is dereferenced without a test, because the name inside it is what shows
              // that the right body came back.
              return c.AskGet_request_info(info)->GetDatabase().GetName() == "n/a"; } },
        { R::e_Get_search_info, Q::e_Get_search_info,
          [&](CTovin4Client& c) {
              return c.AskGet_search_info(search)->GetRequest_id() == "R1"; } },
        { R::e_Get_databases_ex, Q::e_Get_databases_ex,
          [&](CTovin4Client& c) { return bool(c.AskGet_databases_ex(dbs)); } },
    };
    // All responses are encoded before the stub starts, in the order in which the cases will ask
    // for them.
    std::vector<std::string> responses;
    for (const SCase& c : cases) {
        responses.push_back(s_Http(s_Reply(c.reply)));
    }
    SStub stub(responses);
    CServiceSettings settings(stub.server.Port());
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        CTovin4Client client;
        // The ident is set on the client's default request only; the check on the sent request
        // shows that it is carried over into what goes out.
        client.SetDefaultRequest().SetIdent("2.1+");
        EXPECT_TRUE(cases[i].ask(client)) << i;
        EXPECT_EQ(0u, stub.Request(i).find("POST /tovin")) << stub.Request(i);
        CRef<CTovin4_request> sent = stub.Decoded(i);
        EXPECT_EQ(cases[i].sent, sent->GetBody().Which()) << i;
        EXPECT_EQ("2.1+", sent->GetIdent()) << i;
    }
    // the caller's request and the default request are copied, not changed
    EXPECT_EQ("R1", results.GetRequest_id());
    // One request for each of the six cases, so none of the exchanges was retried.
    EXPECT_EQ(6u, stub.Count());
}

TEST(Tovin4Client, WrongVariantAndPendingSearch)
{
    // The stub hands these out in order: the first answers AskGet_programs, the other two the
    // search-results calls.
    SStub stub({ s_Http(s_Reply(CTovin4_reply_body::e_Get_databases)),
                 s_Http(s_Reply(CTovin4_reply_body::e_Get_databases, {2052})),
                 s_Http(s_Reply(CTovin4_reply_body::e_Get_search_results, {2053})) });
    CServiceSettings settings(stub.server.Port());
    CTovin4Client client;
    // A get-databases body answers a get-programs request. It decodes well but is the wrong
    // variant, so the call throws.
    EXPECT_THROW(client.AskGet_programs(), CInvalidChoiceSelection);

    // refused, but the caller reads the errors
    CTovin4_reply reply;
    CTovin4_get_search_results_request req;
    req.SetRequest_id("R1");
    // The reply passed in is filled before the variant is checked, which is why its errors can be
    // read after the throw.
    EXPECT_THROW(client.AskGet_search_results(req, &reply), CInvalidChoiceSelection);
    ASSERT_TRUE(reply.IsSetErrors());
    EXPECT_EQ(2052, reply.GetErrors().front()->GetCode());

    // a search still running is an answer of the right kind
    CTovin4_reply pending;
    // The code for a pending search comes with the matching variant, so nothing is thrown and the
    // caller has to look at the errors itself.
    client.AskGet_search_results(req, &pending);
    EXPECT_EQ(2053, pending.GetErrors().front()->GetCode());

    // the plain exchange sends the caller's request as it is
    EXPECT_FALSE(stub.Decoded(2)->IsSetIdent());
}

// In each case the first reply carries a retry header and the second is a normal answer. The
// client must come back exactly once, and the check then looks at how the header changed the
// second request.
TEST(Tovin4Client, RetryHeadersOfTheService)
{
    const std::string ok = s_Http(s_Reply(CTovin4_reply_body::e_Get_programs));
    struct SCase {
        const char* name;
        // Left empty for "own url" and "scheme change", whose headers need the stub's port and are
        // built in the loop.
        std::string header;     // of the first reply
        std::function<void(SStub&)> check;
    } cases[] = {
        { "delay", "X-VORN-Retry-Delay: 0.05\r\n", [](SStub& s) {
              // Twenty characters is the length of "POST /tovin?service=", so the retry starts
              // with the same method, path and first argument name.
              EXPECT_EQ(s.Request(0).substr(0, 20), s.Request(1).substr(0, 20)); } },
        { "arguments", "X-VORN-Retry-Args: pass=2\r\n", [](SStub& s) {
              EXPECT_EQ(0u, s.Request(1).find("POST /tovin?service=")) << s.Request(1);
              // The extra argument goes to the end of the query string, directly before the
              // protocol version.
              EXPECT_NE(std::string::npos, s.Request(1).find("&pass=2 HTTP/1.0\r\n")); } },
        { "content", "X-VORN-Retry-Content: content:abc\r\n", [](SStub& s) {
              // The text after "content:" replaces the encoded request as the body of the retry.
              EXPECT_EQ("abc", s_Body(s.Request(1))); } },
        // the own host: followed
        { "own url", "", [](SStub& s) {
              // Path and query both come from the header; neither is taken from the configured
              // service.
              EXPECT_EQ(0u, s.Request(1).find("POST /other?x=1 ")) << s.Request(1); } },
        // another host: the retry goes to the service again
        { "foreign url", "X-VORN-Retry-URL: http://192.0.2.1:9/steal\r\n", [](SStub& s) {
              // The stub received this second request, so the retry did not go to the host named
              // in the header.
              EXPECT_EQ(0u, s.Request(1).find("POST /tovin?service=")) << s.Request(1); } },
        { "scheme change", "", [](SStub& s) {
              // Host and port are the stub's own here; the different scheme alone is enough for
              // the URL not to be followed.
              EXPECT_EQ(0u, s.Request(1).find("POST /tovin?service=")) << s.Request(1); } },
    };
    for (SCase& c : cases) {
        // The first response is a placeholder. It is filled in once the stub has a port, and this
        // must happen before the client connects.
        std::vector<std::string> resp = { std::string(), ok };
        SStub stub(resp);
        unsigned short port = stub.server.Port();
        std::string header = c.header;
        if (std::string(c.name) == "own url") {
            header = "X-VORN-Retry-URL: http://127.0.0.1:" + std::to_string(port) +
                "/other?x=1\r\n";
        } else if (std::string(c.name) == "scheme change") {
            header = "X-VORN-Retry-URL: https://127.0.0.1:" + std::to_string(port) +
                "/other\r\n";
        }
        stub.responses[0] = s_Http(s_Reply(CTovin4_reply_body::e_Get_programs), header);
        CServiceSettings settings(port);
        CTovin4Client client;
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(client.AskGet_programs()) << c.name;
        // The bound catches a client that waits much longer than the 0.05 seconds one of the
        // headers asks for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Fatal on purpose: the check below reads the second request, which must exist.
        ASSERT_EQ(2u, stub.Count()) << c.name;
        c.check(stub);
    }
}

TEST(Tovin4Client, FailuresEndTheExchange)
{
    // a stop ends at once with the service's reason
    {
        // The stub holds a single response, and the count of one below shows that the client did
        // not ask again after the stop.
        SStub stub({ s_Http("", "X-VORN-Retry-Stop: closed for maintenance\r\n") });
        CServiceSettings settings(stub.server.Port());
        CTovin4Client client;
        EXPECT_EQ("Retrying request stopped by the server: closed for maintenance",
                  s_Message([&] { client.AskGet_programs(); }));
        EXPECT_EQ(1u, stub.Count());
    }
    // replies that do not decode: three tries and no more
    {
        // One body that is no reply, one that is empty and one that breaks off after two bytes.
        // Each uses up a try, and the third failure ends the exchange with a message that gives
        // the count.
        SStub stub({ s_Http("garbage"), s_Http(""), s_Http("\x30\x80") });
        CServiceSettings settings(stub.server.Port());
        CTovin4Client client;
        EXPECT_EQ("Failed to receive reply after 3 tries",
                  s_Message([&] { client.AskGet_programs(); }));
        EXPECT_EQ(3u, stub.Count());
    }
}

TEST(Tovin4Client, NothingLeavesWithoutSettings)
{
    // constructed and destroyed: no connection
    {
        SStub stub({ std::string() }, 1);
        CServiceSettings settings(stub.server.Port());
        { CTovin4Client client; }
        // Waits a short while for a connection and expects none, so creating and destroying a
        // client has to stay free of network traffic.
        EXPECT_FALSE(stub.server.WaitServed(1, 200));
    }
    // no host configured: no default address is tried
    {
        // The null host leaves the service without an address. The call then fails with the same
        // message as for unreadable replies, and the time limit shows that it does not hang on a
        // connection attempt.
        CServiceSettings settings(0, "http", nullptr);
        CTovin4Client client;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ("Failed to receive reply after 3 tries",
                  s_Message([&] { client.AskGet_programs(); }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(Tovin4Client, SettingsWithoutSchemeUseTls)
{
    // the first bytes on the wire open a TLS handshake, not a request in clear
    std::string first;
    std::mutex mutex;
    // The server only records what it receives and never answers, so no handshake can complete.
    // The handler appends under the mutex, as the test body reads the same string. String and
    // mutex are declared before the server and so are destroyed after it.
    CLoopbackServer server([&](int fd, int) {
        std::string got = vorn_test::RecvUntil(fd, "", 2000, 5);
        std::lock_guard<std::mutex> g(mutex);
        first += got;
    }, 3, 10);
    // The null argument leaves the scheme unset, in contrast to the test above, which passes
    // "http".
    CServiceSettings settings(server.Port(), nullptr);
    CTovin4Client client;
    // Only the fact of a failure is checked here, not its wording; the bytes recorded below are
    // the real result.
    EXPECT_NE("", s_Message([&] { client.AskGet_programs(); }));
    std::lock_guard<std::mutex> g(mutex);
    // Stops the test if nothing arrived, since the next line reads the first byte.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ('\x16', first[0]);       // a TLS handshake record
    EXPECT_EQ(std::string::npos, first.find("POST"));
}
