/*
 * Runs one CGI request inside the test process and records what came of it. Serve turns the test's
 * variables and arguments into null-terminated arrays, points a CTestCgiApp at in-memory streams,
 * calls AppMain and copies the results into an SRun. During the run the application calls back
 * into the test's functions through its overrides, so hooks and streams must be set before AppMain
 * starts. Body and Header split the recorded output at its first blank line, and Config turns a
 * table of registry values into a setup step.
 */
#ifndef CGI_TEST___CGIAPP_TEST_UTIL__HPP
#define CGI_TEST___CGIAPP_TEST_UTIL__HPP

// A CGI program for the tests: one request through AppMain with the
// test's variables, command line and body, its output kept in memory.

#include <cgi/cgiapp.hpp>

#include <corelib/request_ctx.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cgi_test {

using vorn::CCgiApplication;
using vorn::CCgiContext;

class CTestCgiApp : public CCgiApplication
{
public:
    // These hooks may stay empty: the request then returns 0, setup is skipped, there is no cache
    // storage, and caching counts as needed.
    std::function<int(CCgiContext&)> m_Process;
    std::function<void(CTestCgiApp&)> m_Setup;      // at the end of Init
    std::function<vorn::ICache*(void)> m_Cache;
    std::function<bool(const vorn::CCgiRequest&)> m_CachingNeeded;
    std::vector<std::pair<EEvent, int>> m_Events;
    // Filled when eEvent_RequestDone arrives, and 0 if it never does.
    int m_Status = 0;
    int m_Processed = 0;

    // Not owned. Both must be set before AppMain and outlive it; Run dereferences m_Out without a
    // check.
    std::istream* m_In = nullptr;
    std::ostream* m_Out = nullptr;

    void Init(void) override
    {
        CCgiApplication::Init();
        if (m_Setup) m_Setup(*this);
    }
    int ProcessRequest(CCgiContext& ctx) override
    {
        ++m_Processed;
        return m_Process ? m_Process(ctx) : 0;
    }
    vorn::ICache* GetCacheStorage(void) const override { return m_Cache ? m_Cache() : 0; }
    bool IsCachingNeeded(const vorn::CCgiRequest& request) const override
    {
        return m_CachingNeeded ? m_CachingNeeded(request) : true;
    }
    CCgiContext* CreateContext(vorn::CVornArguments* args, vorn::CVornEnvironment*,
                               std::istream*, std::ostream*, int, int) override
    {
        // The streams offered by the caller are ignored in favour of the test's own, and -1 stands
        // for both descriptors because memory streams have none.
        return CreateContextWithFlags(args, 0, m_In, m_Out, -1, -1, 0);
    }
    // The error page goes to standard output: the test's stream here.
    int Run(void) override
    {
        // Swapping the buffer redirects code that writes to std::cout by name; the old buffer goes
        // back before returning, since m_Out belongs to one request.
        std::streambuf* old_out = std::cout.rdbuf(m_Out->rdbuf());
        int result = CCgiApplication::Run();
        std::cout.clear();
        std::cout.rdbuf(old_out);
        return result;
    }
    void OnEvent(EEvent event, int status) override
    {
        m_Events.emplace_back(event, status);
        if (event == eEvent_RequestDone) {
            // The event's own status is a different number: a successful request reports 120 with
            // this event while the request context holds 200.
            m_Status = vorn::GetDiagContext().GetRequestContext().GetRequestStatus();
        }
    }
    using CCgiApplication::SetupArgDescriptions;
};

struct SRun
{
    int result = 0;
    std::string output;
    std::vector<std::pair<CCgiApplication::EEvent, int>> events;
    int status = 0;
    int processed = 0;
};

struct SServe
{
    std::vector<std::string> vars;
    std::string body;
    std::vector<std::string> args;              // after the program name
    std::function<void(CTestCgiApp&)> setup;
    std::function<vorn::ICache*(void)> cache;
    std::function<bool(const vorn::CCgiRequest&)> caching_needed;
};

// Runs one request with the given variables and body through AppMain.
inline SRun Serve(std::function<int(CCgiContext&)> process, const SServe& how)
{
    // The pointers refer to strings inside how, which must stay unchanged until AppMain returns.
    std::vector<const char*> envp;
    for (const std::string& v : how.vars) envp.push_back(v.c_str());
    envp.push_back(nullptr);
    std::vector<const char*> argv = { "test.cgi" };
    for (const std::string& a : how.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    std::istringstream in(how.body);
    std::ostringstream out;
    SRun run;
    {
        CTestCgiApp app;
        app.m_Process = process;
        app.m_Setup = how.setup;
        app.m_Cache = how.cache;
        app.m_CachingNeeded = how.caching_needed;
        app.m_In = &in;
        app.m_Out = &out;
        // The count leaves out the closing null: without extra arguments argv has two elements and
        // argc is 1.
        run.result = app.AppMain(int(argv.size() - 1), argv.data(), envp.data(),
                                 vorn::eAppDiag_User, nullptr);
        run.events = app.m_Events;
        run.status = app.m_Status;
        run.processed = app.m_Processed;
    }
    // Read after the application is destroyed, so anything written up to then is included.
    run.output = out.str();
    return run;
}

inline SRun Serve(std::function<int(CCgiContext&)> process,
                  const std::vector<std::string>& vars, const std::string& body = std::string())
{
    SServe how;
    how.vars = vars;
    how.body = body;
    return Serve(process, how);
}

const std::vector<std::string> kGet = { "REQUEST_METHOD=GET", "QUERY_STRING=a=1",
                                        "SERVER_PROTOCOL=HTTP/1.1", "SERVER_NAME=h" };

// The body after the header block.
inline std::string Body(const std::string& output)
{
    size_t end = output.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : output.substr(end + 4);
}

inline std::string Header(const std::string& output)
{
    size_t end = output.find("\r\n\r\n");
    // Keeps the line end of the last header line, so a search for "\r\nName: value\r\n" also finds
    // the last one.
    return end == std::string::npos ? output : output.substr(0, end + 2);
}

// Sets registry values: section, name, value.
inline std::function<void(CTestCgiApp&)>
Config(const std::vector<std::vector<std::string>>& values)
{
    // The table is captured by value because the function runs after the caller's temporary is
    // gone. Each row needs three strings.
    return [values](CTestCgiApp& app) {
        for (const auto& v : values) app.GetRegistry().Set(v[0], v[1], v[2]);
    };
}

} // namespace cgi_test

#endif
