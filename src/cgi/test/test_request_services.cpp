// The work the request loop does around the program's own processing:
// merged arguments, diagnostics chosen by entries, the load-balancing
// cookie, prefetch refusal, referer and request records, help and version
// answers, the statistics line and the log settings.

#include <cgi/cgiapp.hpp>

#include <connect/vorn_connutil.hpp>
#include <connect/vorn_core_cxx.hpp>

#include <corelib/vornargs.hpp>
#include <corelib/vornreg.hpp>

#include "cgi_params.hpp"
#include "cgiapp_test_util.hpp"
#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorn;
using namespace cgi_test;

namespace {

// The new log format for the scope: request records are written in it.
struct SNewLogFormat
{
    // m_Old is filled in the initialiser list, before the body switches the format, so it holds
    // the setting that was in force outside the scope.
    SNewLogFormat(void) : m_Old(CDiagContext::IsSetOldPostFormat())
    {
        CDiagContext::SetOldPostFormat(false);
    }
    // Restoring in the destructor means the caller's format returns even when a test body is left
    // early by a failed ASSERT or an exception.
    ~SNewLogFormat(void) { CDiagContext::SetOldPostFormat(m_Old); }
    bool m_Old;
};

// Takes the list by value, so a shared list such as kGet stays unchanged. The new variable goes to
// the end, and an earlier one of the same name is kept: a case that adds a second SERVER_PORT has
// to deal with the first itself.
std::vector<std::string> With(std::vector<std::string> vars, const std::string& more)
{
    vars.push_back(more);
    return vars;
}

std::vector<std::string> Query(const std::string& query, const char* method = "GET")
{
    return { std::string("REQUEST_METHOD=") + method, "QUERY_STRING=" + query,
             "SERVER_PROTOCOL=HTTP/1.1", "SERVER_NAME=h", "SERVER_PORT=80",
             "SCRIPT_NAME=/cgi-bin/t.cgi" };
}

} // namespace

// The request sends each key twice. "k" is described with fAllowMultiple and yields both values in
// request order; "one" lacks the flag, so its first value "a" wins and "b" is dropped without an
// error.
TEST(CgiRequestLoop, MergedArgumentsTakeEveryValueOfAMultiKey)
{
    SServe how;
    how.vars = Query("k=1&k=2&one=a&one=b");
    how.setup = [](CTestCgiApp& app) {
        CArgDescriptions* desc = new CArgDescriptions;
        desc->AddOptionalKey("k", "K", "several", CArgDescriptions::eString,
                             CArgDescriptions::fAllowMultiple);
        desc->AddOptionalKey("one", "O", "single", CArgDescriptions::eString);
        app.SetupArgDescriptions(desc);
    };
    std::vector<std::string> k;
    std::string one;
    bool same = false;
    // Results are copied into locals of the test because the arguments belong to the application
    // that handles the request; the checks run after Serve() has returned.
    Serve([&](CCgiContext&) {
        const CArgs& args = CCgiApplication::Instance()->GetArgs();
        k = args["k"].GetStringList();
        one = args["one"].AsString();
        // Comparing addresses shows that a second GetArgs() in the same request hands back the
        // same object, so references taken earlier in the handler stay usable.
        same = &args == &CCgiApplication::Instance()->GetArgs();
        return 0;
    }, how);
    EXPECT_EQ((std::vector<std::string>{ "1", "2" }), k);
    EXPECT_EQ("a", one);
    EXPECT_TRUE(same);
}

// Each case sends one diag-format entry, either as a program argument or in the URL query. From
// the command line it replaces the post flags for the request; from the query it has no effect.
TEST(CgiRequestLoop, DiagnosticEntriesOnlyFromTheCommandLine)
{
    SNewLogFormat new_format;
    struct SCase {
        const char* query;
        bool from_command_line;
        // Worked values: "default+!pid" starts from 0x35038 and takes out 0x1000, giving 0x34038.
        // "+code++bogus+" gives 0x20 alone, so the empty and unknown names add nothing and the
        // 0x38 set beforehand is not carried over. In the query case the start value 0x38
        // survives, with the iteration and merge-lines flags added on top.
        TDiagPostFlags flags;       // expected; ~0 means unchanged
    } cases[] = {
        { "diag-format=log", true, 0 },
        { "diag-format=", true, 0 },
        { "diag-format=default+!pid", true, 0x35038 & ~0x1000 },
        { "diag-format=all+!file", true, 0x7FFFF & ~0x1 },
        { "diag-format=+code++bogus+", true, 0x20 },
        { "diag-format=log", false, 0x38 | ePostFlag_Iteration | ePostFlag_MergeLines },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SServe how;
        if (c.from_command_line) {
            how.args = { c.query };
        } else {
            how.vars = Query(c.query);
        }
        // A known starting value makes "unchanged" testable. The setter returns the previous
        // flags, which are kept in order to put them back after the case.
        const TDiagPostFlags before = SetDiagPostAllFlags(0x38);
        TDiagPostFlags seen = 0;
        Serve([&](CCgiContext&) {
            // The flags are read by swapping in 0 and taking the returned old value; the next line
            // puts them back at once so that the rest of the request runs with its own flags.
            seen = SetDiagPostAllFlags(0);
            SetDiagPostAllFlags(seen);
            return 0;
        }, how);
        // One call does two jobs: it reads what the request left behind and reinstates the flags
        // from before this case.
        const TDiagPostFlags after = SetDiagPostAllFlags(before);
        EXPECT_EQ(c.flags, seen);
        // The mask limits the comparison to the bits set before the request; other bits may differ
        // without failing the case.
        EXPECT_EQ(TDiagPostFlags(0x38), after & 0x38) << "restored after the request";
    }
}

// The threshold entry works from the command line and is ignored in the query, as with the format.
// "Error" with a capital is not taken, so the level stays at the eDiag_Fatal set before the
// request. "trace" does two things: it lowers the level to eDiag_Info and turns tracing on.
TEST(CgiRequestLoop, DiagnosticThresholdAndDestination)
{
    struct SCase {
        const char* query;
        bool from_command_line;
        EDiagSev level;
        bool trace;
    } cases[] = {
        { "diag-threshold=warning", true, eDiag_Warning, false },
        { "diag-threshold=Error", true, eDiag_Fatal, false },
        { "diag-threshold=trace", true, eDiag_Info, true },
        { "diag-threshold=trace", false, eDiag_Fatal, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SServe how;
        if (c.from_command_line) how.args = { c.query }; else how.vars = Query(c.query);
        vorn_test::CDiagCapture capture;
        // The strictest start level makes a change by the entry visible, and tracing is switched
        // off for the same reason: the probe can then show up only if the request enabled it.
        const EDiagSev before = SetDiagPostLevel(eDiag_Fatal);
        SetDiagTrace(eDiagTrace_Disable);
        // No case expects eDiag_Trace, so a handler that did not run would fail the comparison
        // below.
        EDiagSev level = eDiag_Trace;
        Serve([&](CCgiContext&) {
            // Reads the level by setting it and taking the returned old value, then puts that back
            // before the probe is traced.
            level = SetDiagPostLevel(eDiag_Fatal);
            SetDiagPostLevel(level);
            _TRACE("probe");
            return 0;
        }, how);
        SetDiagPostLevel(before);
        // The "trace" case turns tracing on, so it is switched off again here and cannot reach the
        // next case or a later test.
        SetDiagTrace(eDiagTrace_Disable);
        bool trace = false;
        // Tracing is judged by its effect: it counts as on if the text "probe" reached the
        // capture.
        for (const auto& p : capture.Posted()) trace = trace || p.text == "probe";
        EXPECT_EQ(c.level, level);
        EXPECT_EQ(c.trace, trace);
    }

    // "asbody": the diagnostics become the body, the program's output is cut off.
    for (bool from_command_line : { true, false }) {
        SCOPED_TRACE(from_command_line);
        SServe how;
        if (from_command_line) how.args = { "diag-destination=asbody" };
        else how.vars = Query("diag-destination=asbody");
        SRun run = Serve([](CCgiContext& ctx) {
            ERR_POST(Error << "internal detail");
            // The output is tested first because in the command-line round it has been taken from
            // the program; in the query round the stream is there and "page" is written as usual.
            if (ctx.GetResponse().GetOutput()) ctx.GetResponse().out() << "page";
            return 0;
        }, how);
        // With the entry in the query the roles are reversed: the page goes out and the error text
        // stays out of the response.
        if (from_command_line) {
            EXPECT_NE(std::string::npos, Header(run.output).find("Content-Type: text/plain\r\n"));
            EXPECT_NE(std::string::npos, Body(run.output).find("internal detail"));
            EXPECT_EQ(std::string::npos, run.output.find("page"));
        } else {
            EXPECT_EQ(std::string::npos, run.output.find("internal detail"));
            EXPECT_NE(std::string::npos, run.output.find("page"));
        }
    }
}

// Runs the [CGI-LB] settings through a plain header write. Name switches the cookie on: without it
// a configured Host yields nothing. Domain gets a leading dot unless it already has one, so
// "example.org" and ".example.org" give the same text. A missing Host still sends the cookie, with
// an empty value, and posts error 502 subcode 10.
TEST(CgiRequestLoop, LoadBalancingCookie)
{
    struct SCase {
        const char* name;
        std::vector<std::vector<std::string>> config;
        const char* cookie;     // the Set-Cookie text, or null for none
        int error_subcode;      // a posted error, or 0
    } cases[] = {
        { "no name", { { "CGI-LB", "Host", "web7" } }, nullptr, 0 },
        { "host and domain", { { "CGI-LB", "Name", "lb" }, { "CGI-LB", "Host", "web7" },
                               { "CGI-LB", "Domain", "example.org" } },
          "Set-Cookie: lb=web7; domain=.example.org\r\n", 0 },
        { "dotted domain kept", { { "CGI-LB", "Name", "lb" }, { "CGI-LB", "Host", "web7" },
                                  { "CGI-LB", "Domain", ".example.org" },
                                  { "CGI-LB", "Secure", "true" } },
          "Set-Cookie: lb=web7; domain=.example.org; secure\r\n", 0 },
        { "no domain configured", { { "CGI-LB", "Name", "lb" }, { "CGI-LB", "Host", "web7" } },
          "Set-Cookie: lb=web7; domain=.vorn.net\r\n", 0 },
        { "no host", { { "CGI-LB", "Name", "lb" }, { "CGI-LB", "Domain", "example.org" } },
          "Set-Cookie: lb=; domain=.example.org\r\n", 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorn_test::CDiagCapture capture;
        SServe how;
        // HTTPS is on for all the cases, yet "; secure" is expected just where Secure is
        // configured: the attribute needs the setting, and a secure request alone does not add it.
        // The line end in the expected texts is what proves its absence elsewhere.
        how.vars = With(kGet, "HTTPS=on");
        how.setup = Config(c.config);
        SRun run = Serve([](CCgiContext& ctx) { ctx.GetResponse().WriteHeader(); return 0; },
                         how);
        if (c.cookie) {
            EXPECT_NE(std::string::npos, run.output.find(c.cookie)) << run.output;
        } else {
            // The search is for the bare "lb=", so a cookie with any value or attributes would be
            // noticed.
            EXPECT_EQ(std::string::npos, run.output.find("lb=")) << run.output;
        }
        bool posted = false;
        for (const auto& p : capture.Posted()) {
            posted = posted || (p.err_code == 502 && p.err_subcode == c.error_subcode);
        }
        EXPECT_EQ(c.error_subcode != 0, posted);
    }
}

TEST(CgiRequestLoop, LoadBalancingCookieExpiryAndHostService)
{
    class CAffinity : public CCookieAffinity
    {
    public:
        char* EncodeHostAddress(const char* text, size_t) override
        {
            // The concatenated string is a temporary that dies with this statement, so a heap copy
            // is returned. strdup() allocates with malloc(), which means whoever releases the
            // result must use free().
            return strdup((std::string("enc-") + text).c_str());
        }
        char* GetHostAddress(char* buf, size_t) override
        {
            // Writes into the caller's buffer and ignores its size; the text needs 9 bytes with
            // its terminator.
            std::strcpy(buf, "10.0.0.7");
            return buf;
        }
    };
    SServe how;
    how.vars = kGet;
    how.setup = [](CTestCgiApp& app) {
        // Config() returns a function that takes the application. It is called on the spot,
        // because this setup also has to install the service.
        Config({ { "CGI-LB", "Name", "lb" }, { "CGI-LB", "Domain", "x.org" },
                 { "CGI-LB", "LifeSpan", "3600" } })(app);
        app.SetDuvService(new CAffinity);
    };
    SRun run = Serve([](CCgiContext& ctx) { ctx.GetResponse().WriteHeader(); return 0; }, how);
    // The comparison stops after "expires=" since the date that follows depends on the clock.
    EXPECT_NE(std::string::npos, run.output.find("Set-Cookie: lb=enc-10.0.0.7; domain=.x.org; "
                                                 "expires=")) << run.output;
}

// The mixed-case "PreFetch" shows that the header value is compared without regard to case. The
// refusal comes before the handler, hence processed stays 0, and the output has to begin with the
// status line.
TEST(CgiRequestLoop, PrefetchIsRefused)
{
    SRun run = Serve([](CCgiContext&) { return 0; }, With(kGet, "HTTP_X_MOZ=PreFetch"));
    EXPECT_EQ(0, run.processed);
    EXPECT_EQ(403, run.status);
    EXPECT_EQ(0u, run.output.find("Status: 403 Forbidden\r\n"));
}

TEST(CgiRequestLoop, RefererOfOutgoingConnections)
{
    std::string referer;
    Serve([&](CCgiContext&) {
        // Read inside the handler, while the application and its registry are in use for this
        // request; the URL includes the query string.
        referer = CCgiApplication::Instance()->GetRegistry().Get("CONN", "HTTP_REFERER");
        return 0;
    }, Query("a=1"));
    EXPECT_EQ("http://h/cgi-bin/t.cgi?a=1", referer);

    // No self URL: the registry is left alone.
    referer = "unset";
    // This environment has neither a server name nor a script name, so no self URL can be formed.
    // The "unset" marker tells an empty registry value apart from a handler that did not run.
    Serve([&](CCgiContext&) {
        referer = CCgiApplication::Instance()->GetRegistry().Get("CONN", "HTTP_REFERER");
        return 0;
    }, { "REQUEST_METHOD=GET", "QUERY_STRING=a=1" });
    EXPECT_EQ("", referer);
}

// Two URLs are logged per request. TARGET_URL is built from the machine's own host name and has
// the port, while SELF_URL uses SERVER_NAME and the query. A default port is left out (80 for
// http, 443 for https) and 8080 is kept. With REDIRECT_QUERY_STRING the self URL carries b=2
// instead of a=1.
TEST(CgiRequestLoop, RequestRecords)
{
    SNewLogFormat new_format;
    const std::string host = GetDiagContext().GetHost();
    struct SCase {
        std::vector<std::string> vars;
        std::string target;         // the TARGET_URL record, empty for no URL record
        // Empty means that the self URL is not compared. If target is empty as well, the record
        // must have no SELF_URL at all.
        std::string self;
    } cases[] = {
        { Query("a=1"), "http://" + host + "/cgi-bin/t.cgi", "http://h/cgi-bin/t.cgi?a=1" },
        { With(With(Query("a=1"), "SERVER_PORT=8080"), "X=1"),
          "http://" + host + ":8080/cgi-bin/t.cgi", "" },
        { With(With(Query("a=1"), "HTTPS=on"), "SERVER_PORT=443"),
          "https://" + host + "/cgi-bin/t.cgi", "" },
        { With(Query("a=1"), "REDIRECT_QUERY_STRING=b=2"), "", "http://h/cgi-bin/t.cgi?b=2" },
        { { "REQUEST_METHOD=GET", "QUERY_STRING=a=1" }, "", "" },
    };
    // The reference is not const because the loop below edits the variables of the case in place.
    for (auto& c : cases) {
        for (auto& v : c.vars) {
            // a later SERVER_PORT replaces the first one
            if (v == "SERVER_PORT=80" && std::count_if(c.vars.begin(), c.vars.end(),
                    [](const std::string& s) { return s.compare(0, 12, "SERVER_PORT=") == 0; }) > 1)
                v = "UNUSED=1";
        }
        // Captures from eDiag_Info up, as the request records are not errors and would be missed
        // at a higher level.
        vorn_test::CDiagCapture capture(eDiag_Info);
        Serve([](CCgiContext&) { return 0; }, With(c.vars, "HTTP_USER_AGENT=ua/1"));
        std::string records;
        // Values in the records are URL-encoded. Decoding each line lets the checks below search
        // for plain URLs.
        for (const auto& p : capture.Posted()) records += NStr::URLDecode(p.line) + "\n";
        SCOPED_TRACE(records);
        const bool has_url = records.find("SELF_URL=") != std::string::npos;
        EXPECT_EQ( !c.target.empty() || !c.self.empty(), has_url);
        if ( !c.target.empty() ) {
            // Matched as a prefix: whatever follows the script path in the record does not matter.
            EXPECT_NE(std::string::npos, records.find("TARGET_URL=" + c.target)) << c.target;
        }
        if ( !c.self.empty() ) {
            // The trailing "&" separates this field from the next one, so a self URL with extra
            // text directly after the expected query would not match.
            EXPECT_NE(std::string::npos, records.find("SELF_URL=" + c.self + "&"));
        }
        EXPECT_NE(std::string::npos, records.find("USER_AGENT=ua/1"));
    }
}

TEST(CgiRequestLoop, AcceptHeaderOrder)
{
    std::list<CCgiApplication::SAcceptEntry> entries;
    Serve([&](CCgiContext&) {
        CCgiApplication::Instance()->ParseAcceptHeader(entries);
        return 0;
    }, With(kGet, "HTTP_ACCEPT=text/html;level=1;q=0.5;ext=x, */*, text/*;q=0.9, "
            "application/json,text/plain;q=abc,,image/png;q=0"));
    std::vector<std::string> order;
    for (const auto& e : entries) order.push_back(e.m_MediaType + "/" + e.m_MediaSubtype);
    EXPECT_EQ((std::vector<std::string>{ "text/html", "application/json", "text/plain",
                                         "image/png", "text/*", "*/*" }), order);
    // An ASSERT, because front() on an empty list is undefined behaviour and the checks below rely
    // on it.
    ASSERT_FALSE(entries.empty());
    // Parameters are split at q: what comes before it belongs to the media range, what comes after
    // it is an extension.
    EXPECT_EQ(";level=1", entries.front().m_RangeParams);
    EXPECT_FLOAT_EQ(0.5f, entries.front().m_QValue);
    EXPECT_EQ("x", entries.front().m_AcceptExtensions["ext"]);
    // The third entry is text/plain, whose "q=abc" is not a number and counts as 1.
    EXPECT_FLOAT_EQ(1.0f, std::next(entries.begin(), 2)->m_QValue);
}

// A version entry is answered before the handler runs. "full" picks its format from Accept,
// passing over text/html to reach text/xml, and "short" is plain text here. An unknown value gives
// status 400. In a POST the entry is left alone and the handler runs as usual.
TEST(CgiRequestLoop, VersionRequests)
{
    struct SCase {
        std::string query;
        const char* accept;
        const char* method;
        int processed;
        const char* content_type;   // null: not answered here, or an error page
        int status;
    } cases[] = {
        { "vorn_version=", "", "GET", 0, "text/plain", 200 },
        { "vorn_version=full", "application/json", "GET", 0, "application/json", 200 },
        { "vorn_version=full", "text/html, text/xml", "GET", 0, "text/xml", 200 },
        { "vorn_version=short", "text/html", "GET", 0, "text/plain", 200 },
        { "vorn_version=bad", "", "GET", 0, nullptr, 400 },
        { "vorn_version=full", "", "POST", 1, nullptr, 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query + " " + c.accept + " " + c.method);
        vorn_test::CDiagCapture capture;
        std::vector<std::string> vars = With(Query(c.query, c.method),
                                             std::string("HTTP_ACCEPT=") + c.accept);
        SRun run = Serve([](CCgiContext&) { return 0; }, vars);
        EXPECT_EQ(c.processed, run.processed);
        EXPECT_EQ(c.status, run.status);
        // The bad value and the POST have no version answer to look at, so their type and body are
        // not checked.
        if (c.content_type) {
            EXPECT_NE(std::string::npos,
                      Header(run.output).find(std::string("Content-Type: ") + c.content_type))
                << run.output;
            EXPECT_FALSE(Body(run.output).empty());
        }
    }
}

// The environment variable adds "ver" as an entry name and does not replace the standard one: both
// requests are answered without reaching the handler.
TEST(CgiRequestLoop, VersionRequestUnderAnotherEntryName)
{
    setenv("CGI_ENABLE_VERSION_REQUEST", "ver", 1);
    // The parameter keeps its value once read. ResetDefault() after setenv() makes the new name
    // count, and the second call, after unsetenv(), stops it from reaching later tests.
    TCGI_EnableVersionRequest::ResetDefault();
    SRun own = Serve([](CCgiContext&) { return 0; }, Query("ver=full"));
    SRun std_name = Serve([](CCgiContext&) { return 0; }, Query("vorn_version="));
    unsetenv("CGI_ENABLE_VERSION_REQUEST");
    TCGI_EnableVersionRequest::ResetDefault();
    EXPECT_EQ(0, own.processed);
    EXPECT_EQ(0, std_name.processed);
}

// Points the application at an executable path in a temporary directory, so that help files are
// looked up beside it as sub/app.help.*. The extra "sub" level leaves a directory above it where a
// test can put a file that must not be served.
class CCgiHelpTest : public vorn_test::CTempDirTest
{
protected:
    void SetUp(void) override
    {
        CTempDirTest::SetUp();
        mkdir(Path("sub").c_str(), 0700);
        // Set after the base class has made the directory, since the path lies inside it.
        CgiExecutablePathOverride() = Path("sub/app");
    }
    void TearDown(void) override
    {
        // The override is shared by the whole process; left set, it would point later tests at a
        // removed directory.
        CgiExecutablePathOverride().clear();
        CTempDirTest::TearDown();
    }
};

TEST_F(CCgiHelpTest, HelpFiles)
{
    WriteFile("sub/app.help.xml", "<help/>");
    // The file begins with its own header, ended by an empty line. That header replaces the type
    // implied by the extension, and just the text after the empty line is sent as the body.
    WriteFile("sub/app.help.html", "Content-Type: application/pdf\n\nPDF body");
    // This one starts like a header but has no empty line, so it is all body: the type follows
    // from the extension and the first line is sent as content.
    WriteFile("sub/app.help.json", "Content-Type: application/x\nnot a header end\n");
    // With this directory in place, "sub/app.help." followed by "/../../secret" would be a path
    // that really resolves to the file written below. Without it such a path could not be opened
    // anyway, and the case would prove nothing.
    mkdir(Path("sub/app.help.").c_str(), 0700);
    WriteFile("secret", "private");
    struct SCase {
        std::string query;
        const char* accept;
        const char* content_type;
        const char* body;
        int status;
    } cases[] = {
        { "vorn_help=xml", "", "text/xml", "<help/>", 200 },
        { "vorn_help=html", "", "application/pdf", "PDF body", 200 },
        { "vorn_help=json", "", "application/json",
          "Content-Type: application/x\nnot a header end\n", 200 },
        { "vorn_help=", "application/json", "application/json",
          "Content-Type: application/x\nnot a header end\n", 200 },
        // a name that would leave the help directory is never tried
        { "vorn_help=/../../secret", "", "application/pdf", "PDF body", 200 },
        { "vorn_help=", "text/..%2F..%2Fsecret", "application/pdf", "PDF body", 200 },
    };
    // A format that is refused or not given falls back to another help file: the two odd names end
    // at the html file, whose answer is the PDF body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SRun run = Serve([](CCgiContext&) { return 0; },
                         With(Query(c.query), std::string("HTTP_ACCEPT=") + c.accept));
        EXPECT_EQ(0, run.processed);
        EXPECT_EQ(c.status, run.status);
        EXPECT_NE(std::string::npos,
                  Header(run.output).find(std::string("Content-Type: ") + c.content_type))
            << run.output;
        EXPECT_EQ(c.body, Body(run.output));
    }
}

// The directory holds no help files here, so the answer depends on what else the application can
// offer.
TEST_F(CCgiHelpTest, NoHelpFile)
{
    // With argument descriptions: their XML usage.
    SServe how;
    how.vars = With(Query("vorn_help="), "HTTP_ACCEPT=text/html");
    how.setup = [](CTestCgiApp& app) {
        CArgDescriptions* desc = new CArgDescriptions;
        desc->AddOptionalKey("db", "D", "database", CArgDescriptions::eString);
        app.SetupArgDescriptions(desc);
    };
    SRun run = Serve([](CCgiContext&) { return 0; }, how);
    // The usage comes as XML although Accept asks for text/html; the key "db" in the body shows
    // that it was made from the descriptions above.
    EXPECT_NE(std::string::npos, Header(run.output).find("Content-Type: text/xml\r\n"));
    EXPECT_NE(std::string::npos, Body(run.output).find("db"));

    // Without: an error page.
    vorn_test::CDiagCapture capture;
    run = Serve([](CCgiContext&) { return 0; }, Query("vorn_help=xml"));
    EXPECT_EQ(0, run.processed);
    EXPECT_NE(std::string::npos, run.output.find("Can not find help for CGI application"));
}

// The path ends in a port when one is known. In the host configuration the listed directory
// nearest the root of the executable's path decides, whatever the order of the lines: for
// /web/prod/cgi-bin/x, prod beats cgi-bin and gives 8080, and /web beats prod and gives 7000.
// Without a configuration SERVER_PORT is used, and without that "srv".
TEST_F(CCgiHelpTest, DefaultLogPath)
{
    struct SCase {
        const char* rc;             // host configuration, null for none
        const char* port;
        const char* path;
    } cases[] = {
        { "[Web_dir_to_port]\ncgi-bin = 9000\nprod = 8080\n", nullptr, "/log/8080" },
        { "[Web_dir_to_port]\n/web = 7000\nprod = 8080\n", nullptr, "/log/7000" },
        { nullptr, nullptr, "/log/srv" },
        { nullptr, "81", "/log/81" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // "none" is a file that is not created, which stands for a host without a configuration.
        CgiHostConfigPathOverride() = c.rc ? WriteFile("toolkitrc", c.rc) : Path("none");
        // Unsetting is needed as well, or a port from the surrounding environment would change the
        // expected path.
        if (c.port) setenv("SERVER_PORT", c.port, 1); else unsetenv("SERVER_PORT");
        CgiExecutablePathOverride() = "/web/prod/cgi-bin/x/app.cgi";
        CTestCgiApp app;
        EXPECT_EQ(c.path, app.GetDefaultLogPath());
    }
    unsetenv("SERVER_PORT");
    CgiHostConfigPathOverride().clear();
    // Puts back the path that SetUp() chose. The host configuration and the port are cleared by
    // hand above because TearDown() does not touch them.
    CgiExecutablePathOverride() = Path("sub/app");
}

// Letter case does not matter for "TRUE". Values outside the known words, such as "yes" and the
// empty string, turn logging off.
TEST(CgiRequestLoop, LogOption)
{
    struct SCase { const char* value; CCgiApplication::ELogSetting setting; } cases[] = {
        { "", CCgiApplication::eLogSetting_Off }, { "on", CCgiApplication::eLogSetting_On },
        { "TRUE", CCgiApplication::eLogSetting_On },
        { "onerror", CCgiApplication::eLogSetting_OnError },
        { "yes", CCgiApplication::eLogSetting_Off } };
    for (const auto& c : cases) {
        CTestCgiApp app;
        app.GetRegistry().Set("CGI", "Log", c.value);
        EXPECT_EQ(c.setting, app.GetLogOpt()) << c.value;
    }
}

// The flag is answered just when it is the sole argument and matches in full: "-version x" and
// "-versionx" both go on to normal processing.
TEST(CgiRequestLoop, CommandLineVersionFlags)
{
    struct SCase { std::vector<const char*> argv; bool answered; } cases[] = {
        { { "app", "-version" }, true }, { { "app", "-version-full" }, true },
        { { "app", "-version", "x" }, false }, { { "app", "-versionx" }, false },
        { { "app" }, false } };
    for (const auto& c : cases) {
        CTestCgiApp app;
        std::ostringstream out;
        // The answer is printed to std::cout, so its buffer is swapped for a local one during the
        // call.
        std::streambuf* old = std::cout.rdbuf(out.rdbuf());
        const auto answer = app.PreparseArgs(int(c.argv.size()), c.argv.data());
        // Must come before out goes out of scope, or std::cout would keep a pointer to a destroyed
        // buffer.
        std::cout.rdbuf(old);
        EXPECT_EQ(c.answered, answer == CVornApplication::ePreparseStop) << c.argv.size();
        EXPECT_EQ(c.answered, !out.str().empty());
    }
}

// LogArgs lists the entries to log, each with an optional label after "=". "db, query=q" logs
// query under q. "a=b=c" is split at the last sign, so entry "a=b" is logged as c. An entry
// missing from the request is skipped, and "db =x" gives <misconf>. Quotes, semicolons, equal
// signs and line breaks in a value are percent-encoded, which keeps it one field.
TEST(CgiRequestLoop, StatisticsLine)
{
    struct SCase {
        const char* name;
        std::string query;
        std::vector<std::vector<std::string>> config;
        bool fail;
        const char* line;           // null: no statistics post
    } cases[] = {
        { "entries", "db=pdb&query=xyz",
          { { "CGI", "StatLog", "true" }, { "CGI", "LogArgs", "db, query=q" } }, false,
          "test.cgi;0;db='pdb';q='xyz';" },
        { "misconfigured", "db=pdb", { { "CGI", "StatLog", "true" },
                                       { "CGI", "LogArgs", "db =x" } }, false,
          "test.cgi;0;<misconf>;" },
        { "missing entry and two equal signs", "a%3Db=v",
          { { "CGI", "StatLog", "true" }, { "CGI", "LogArgs", "none;a=b=c" } }, false,
          "test.cgi;0;c='v';" },
        { "value cannot forge fields", "db=x'%3Bevil%3D'1%0Anext",
          { { "CGI", "StatLog", "true" }, { "CGI", "LogArgs", "db" } }, false,
          "test.cgi;0;db='x%27%3Bevil%3D%271%0Anext';" },
        { "failure", "", { { "CGI", "StatLog", "true" } }, true, "test.cgi;0;boom;" },
        { "cut off", "", { { "CGI", "StatLog", "true" }, { "CGI", "TimeStatCutOff", "5" } },
          false, "" },
        { "off", "db=pdb", { { "CGI", "LogArgs", "db" } }, false, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorn_test::CDiagCapture capture;
        SServe how;
        how.vars = Query(c.query);
        how.setup = Config(c.config);
        const bool fail = c.fail;
        Serve([fail](CCgiContext&) -> int {
            // The exception text takes the place of the logged entries in the line.
            if (fail) throw std::runtime_error("boom");
            return 0;
        }, how);
        std::vector<std::string> lines;
        for (const auto& p : capture.Posted()) {
            // Error code 502 with subcode 11 marks the statistics post among everything else that
            // was captured.
            if (p.err_code == 502 && p.err_subcode == 11) {
                EXPECT_TRUE(p.flags & ePostFlag_IsNote);
                lines.push_back(p.text);
            }
        }
        if (c.line) {
            // Comparing whole vectors also proves that there is just one post per request. The
            // "cut off" case has an empty text, not a null, so it still expects one post, with
            // nothing in it.
            EXPECT_EQ(std::vector<std::string>{ c.line }, lines);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(CgiRequestLoop, OutgoingConnectionsCarryTheSelfUrlAsReferer)
{
    std::string referer;
    Serve([&](CCgiContext&) {
        // Hands the registry of the running application to the connection library, which is how
        // the referer stored there reaches connection settings created afterwards.
        CONNECT_Init(&CCgiApplication::Instance()->GetRegistry(), nullptr, fConnInit_NoTls);
        SConnNetInfo* info = ConnNetInfo_Create(nullptr);
        // Copied into a std::string here because the structure and its strings are released on the
        // next line.
        if (info && info->http_referer) referer = info->http_referer;
        ConnNetInfo_Destroy(info);
        // Initialising again with a null registry detaches the library from this application, so
        // later tests do not reach a registry that is gone.
        CONNECT_Init(nullptr, nullptr, fConnInit_NoTls);
        return 0;
    }, Query("db=pdb&x=1"));
    EXPECT_EQ("http://h/cgi-bin/t.cgi?db=pdb&x=1", referer);
}
