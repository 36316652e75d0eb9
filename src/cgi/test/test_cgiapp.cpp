// The CGI application's request loop: one request from environment and
// input to the whole response, its events, statuses and error pages.

#include <cgi/cgiapp.hpp>
#include <cgi/user_agent.hpp>

#include <corelib/request_ctx.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>

#include "cgi_params.hpp"
#include "cgiapp_test_util.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

using namespace vorn;

using namespace cgi_test;

namespace {

// Shortens the event names in the expected lists.
typedef CCgiApplication E;

} // namespace

TEST(CgiApp, SuccessfulRequest)
{
    SRun run = Serve([](CCgiContext& ctx) {
        // kGet carries the query string a=1, so this header becomes "X-Value: 1".
        ctx.GetResponse().SetHeaderValue("X-Value", ctx.GetRequestValue("a").GetValue());
        ctx.GetResponse().WriteHeader();
        ctx.GetResponse().out() << "hello";
        return 0;
    }, kGet);
    EXPECT_EQ(0, run.result);
    // Only the start is compared, since the cookie's value is new on each run.
    EXPECT_EQ(0u, run.output.find("Content-Type: text/html\r\nSet-Cookie: vorn_sid="));
    EXPECT_NE(std::string::npos, run.output.find("\r\nX-Value: 1\r\n"));
    EXPECT_EQ("hello", Body(run.output));
    EXPECT_EQ(200, run.status);
    // The whole list is compared, so a missing, extra or reordered event fails. The second number
    // is the event's status, not the HTTP status checked above.
    const std::vector<std::pair<E::EEvent, int>> expected = {
        { E::eEvent_RequestBegin, 0 }, { E::eEvent_Succeeded, 0 }, { E::eEvent_Leave, 0 },
        { E::eEvent_RequestDone, 120 }, { E::eEvent_Leave, 0 } };
    EXPECT_EQ(expected, run.events);
}

TEST(CgiApp, ChunkedBodyIsFinished)
{
    SRun run = Serve([](CCgiContext& ctx) {
        ctx.GetResponse().SetChunkedTransferEnabled(true);
        ctx.GetResponse().WriteHeader();
        ctx.GetResponse().out() << "abc";
        return 0;
    }, kGet);
    EXPECT_NE(std::string::npos, run.output.find("Transfer-Encoding: chunked\r\n"));
    // The program writes only "abc"; the framework adds its length 3 and the closing zero chunk.
    // Body cuts at the first blank line, the one after the header, so the blank line ending the
    // chunks stays in.
    EXPECT_EQ("3\r\nabc\r\n0\r\n\r\n", Body(run.output));
}

TEST(CgiApp, FailingRequests)
{
    // The result and the HTTP status are separate: a returned 3 is passed on as the result with
    // status 500, while an exception that was answered with an error page gives result 0.
    struct SCase {
        const char* name;
        std::function<int(CCgiContext&)> process;
        int result;
        int status;
        const char* output;     // whole output, or null when not checked
    } cases[] = {
        { "non-zero result", [](CCgiContext&) { return 3; }, 3, 500, nullptr },
        { "request exception", [](CCgiContext&) -> int {
              // The explicit return type is needed because a lambda that only throws would be
              // deduced as void. The message's angle brackets come out escaped in the page.
              VORN_THROW(CCgiRequestException, eBadData, "bad <entry>"); }, 0, 400,
          "Status: 400 Malformed HTTP Request\r\nContent-Type: text/plain\r\n\r\n"
          "ERROR:  400 Malformed HTTP Request \r\n\r\nbad &lt;entry&gt;" },
        { "runtime error", [](CCgiContext&) -> int { throw std::runtime_error("boom"); }, 0, 500,
          "Status: 500 Server Error\r\nContent-Type: text/plain\r\n\r\n"
          "ERROR:  500 Server Error \r\n\r\nboom" },
        { "status text cannot split the header", [](CCgiContext&) -> int {
              CCgiException ex(DIAG_COMPILE_INFO, 0, CCgiException::eUnknown, "m");
              // The text holds a line break that would start a second header line. The expected
              // output shows the standard "Forbidden" in its place, while the message "m" still
              // appears in the body.
              ex.SetCgiStatus(CCgiException::e403_Forbidden, "No\r\nSet-Cookie: x=1");
              throw ex; }, 0, 403,
          "Status: 403 Forbidden\r\nContent-Type: text/plain\r\n\r\n"
          "ERROR:  403 Forbidden \r\n\r\nm" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorn_test::CDiagCapture capture;
        SRun run = Serve(c.process, kGet);
        EXPECT_EQ(c.result, run.result);
        EXPECT_EQ(c.status, run.status);
        if (c.output) {
            EXPECT_EQ(c.output, run.output);
        }
    }
}

TEST(CgiApp, RedirectExceptionIsASuccess)
{
    SRun run = Serve([](CCgiContext&) -> int {
        CCgiException ex(DIAG_COMPILE_INFO, 0, CCgiException::eUnknown, "moved");
        // A redirect status turns the exception into a normal outcome: the second event, right
        // after the begin event, is a success, and the status stays 302.
        ex.SetCgiStatus(CCgiException::e302_Found);
        throw ex;
    }, kGet);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(302, run.status);
    EXPECT_EQ(E::eEvent_Succeeded, run.events[1].first);
}

TEST(CgiApp, HeadRequestFailureAfterHeader)
{
    std::vector<std::string> head = kGet;
    // Relies on the method being the first element of kGet.
    head[0] = "REQUEST_METHOD=HEAD";
    SRun run = Serve([](CCgiContext& ctx) -> int {
        ctx.GetResponse().WriteHeader();
        ctx.GetResponse().out() << "dropped";
        // The header is already out at this point, so no error page may follow it; the body stays
        // empty because the method is HEAD.
        throw std::runtime_error("late");
    }, head);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ("", Body(run.output));
    EXPECT_EQ(std::string::npos, run.output.find("ERROR"));
}

TEST(CgiApp, CrossOriginRefusalNeverReachesTheProgram)
{
    // The default is shared by the whole process, so it is reset right after the request, before
    // any check, to keep it from reaching other tests.
    TCORS_Enable::SetDefault(true);
    std::vector<std::string> vars = kGet;
    vars.push_back("HTTP_ORIGIN=https://evil.test");
    bool called = false;
    SRun run = Serve([&](CCgiContext&) { called = true; return 0; }, vars);
    TCORS_Enable::ResetDefault();
    EXPECT_FALSE(called);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(0u, run.output.find("Content-Type: text/html\r\nStatus: 403 Forbidden\r\n"));
}

TEST(CgiApp, UserAgentComesFromTheRunningRequest)
{
    std::vector<std::string> vars = kGet;
    vars.push_back("HTTP_USER_AGENT=TestAgent/1.0");
    std::string seen;
    Serve([&](CCgiContext&) {
        // The agent object gets no argument and finds the current request by itself, so it has to
        // be created while the request is being processed.
        seen = CCgiUserAgent().GetAgentText();
        return 0;
    }, vars);
    EXPECT_EQ("TestAgent/1.0", seen);
}

TEST(CgiApp, ArgumentErrorPageShowsTheUsage)
{
    vorn_test::CDiagCapture capture;
    SServe how;
    how.vars = kGet;
    // Runs at the end of Init, so the descriptions are in place before the request starts.
    how.setup = [](CTestCgiApp& app) {
        CArgDescriptions* desc = new CArgDescriptions;
        desc->SetUsageContext("test", "test program");
        desc->AddOptionalKey("db", "DATABASE", "database name", CArgDescriptions::eString);
        app.SetupArgDescriptions(desc);
    };
    SRun run = Serve([](CCgiContext&) -> int {
        VORN_THROW(CArgException, eInvalidArg, "bad db");
    }, how);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(0u, run.output.find("Status: 500 Server Error\r\n"));
    const std::string body = Body(run.output);
    EXPECT_EQ(0u, body.find("ERROR:  500 Server Error \r\n\r\nbad db"));
    // The search begins at the message, so the usage has to come after it. "DATABASE" is the value
    // name given in the description above.
    EXPECT_NE(std::string::npos, body.find("DATABASE", body.find("bad db"))) << body;
}
