// Cross-origin requests and JSONP callbacks.

#include <cgi/cgictx.hpp>

#include "cgi_params.hpp"
#include "cgi_test_env.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using cgi_test::CTestEnvironment;
using cgi_test::TVars;

namespace {

// Checks how ProcessCORSRequest answers cross-origin requests and picks a JSONP callback. A test
// fills these settings, Apply stores them as parameter defaults, and Run sends one faked request
// through the processing and hands back the header text. The defaults outlive a Run, so Apply must
// come first and TearDown must undo it. Untouched, the settings turn CORS on but allow no origin.
struct SSettings
{
    const char* allow_origin = "";
    bool credentials = false;
    bool jsonp = false;
    const char* prefix = "*";
    const char* allow_headers = "";
};

class CgiCors : public ::testing::Test
{
protected:
    // Writes the whole set, not just what a case changes, so a loop case cannot inherit a value
    // from the one before it.
    void Apply(const SSettings& s)
    {
        TCORS_Enable::SetDefault(true);
        TCORS_AllowOrigin::SetDefault(s.allow_origin);
        TCORS_AllowCredentials::SetDefault(s.credentials);
        TCORS_JQueryCallbackEnable::SetDefault(s.jsonp);
        TCORS_JQueryCallbackPrefix::SetDefault(s.prefix);
        TCORS_AllowHeaders::SetDefault(s.allow_headers);
    }
    // gtest calls this after a failed test too, so its settings do not leak into the next one.
    void TearDown(void) override
    {
        TCORS_Enable::ResetDefault();
        TCORS_AllowOrigin::ResetDefault();
        TCORS_AllowCredentials::ResetDefault();
        TCORS_JQueryCallbackEnable::ResetDefault();
        TCORS_JQueryCallbackPrefix::ResetDefault();
        TCORS_AllowHeaders::ResetDefault();
    }
    // Runs the processing; `out` receives what the response wrote.
    bool Run(const TVars& vars, std::string& header, std::string* callback = nullptr)
    {
        std::istringstream in;
        std::ostringstream out;
        CCgiRequest request(nullptr, new CTestEnvironment(vars), &in,
                            CCgiRequest::fTakeEnvironment);
        CCgiResponse response(&out, 1);
        response.AttachRequest(&request);
        // Set before the processing, so that the tests can see a refusal or a preflight answer
        // drop the cookie.
        response.SetTrackingCookie("vorn_sid", "T1", "", "/");
        // True means the answer is complete, as for a refusal or a preflight. False leaves the
        // request to the application, and Run writes the header in its place.
        const bool done = CCgiContext::ProcessCORSRequest(request, response);
        if ( !done ) {
            response.WriteHeader(out);
        }
        header = out.str();
        if (callback) *callback = response.GetJsonpCallback();
        return done;
    }
};

TVars Request(const char* method, const char* origin, TVars more = TVars())
{
    more["REQUEST_METHOD"] = method;
    // An empty origin leaves the variable out instead of setting it to an empty string.
    if (*origin) more["HTTP_ORIGIN"] = origin;
    return more;
}

bool Has(const std::string& header, const std::string& line)
{
    // The CRLF pins the end of the value, so a longer origin that merely starts with the expected
    // one does not match.
    return header.find(line + "\r\n") != std::string::npos;
}

} // namespace

TEST_F(CgiCors, DisabledChangesNothing)
{
    TCORS_Enable::SetDefault(false);
    std::string header;
    // With CORS enabled an OPTIONS request is answered by the processing itself; here it must be
    // left alone.
    EXPECT_FALSE(Run(Request("OPTIONS", "https://a.example.org"), header));
    EXPECT_EQ(std::string::npos, header.find("Access-Control"));
}

TEST_F(CgiCors, OriginMatching)
{
    struct SCase { const char* allowed; const char* origin; bool ok; } cases[] = {
        { "example.org other.net", "https://other.net", true },
        { "example.org,other.net", "https://www.example.org:8443", true },
        { "example.org", "https://evil-example.org", false },    // no "." boundary
        { "example.org", "https://example.org.evil.net", false },
        { "https://app.example.org", "https://app.example.org", true },
        { "example.org", "https://example.org\r\nX-Evil: 1", false },
        { "", "https://example.org", false },
        { "*", "https://anything.test", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.allowed) + " / " + c.origin);
        SSettings s;
        s.allow_origin = c.allowed;
        Apply(s);
        std::string header;
        const bool done = Run(Request("GET", c.origin), header);
        EXPECT_EQ(!c.ok, done);
        if (c.ok) {
            // The request's own origin is repeated, even when the setting is "*".
            EXPECT_TRUE(Has(header, std::string("Access-Control-Allow-Origin: ") + c.origin));
        } else {
            EXPECT_TRUE(Has(header, "Status: 403 Forbidden"));
            EXPECT_EQ(std::string::npos, header.find("Access-Control"));
            EXPECT_EQ(std::string::npos, header.find("Set-Cookie"));
        }
    }
}

TEST_F(CgiCors, CredentialsNeverWithAWildcard)
{
    for (const char* allowed : { "example.org", "*" }) {
        SCOPED_TRACE(allowed);
        SSettings s;
        s.allow_origin = allowed;
        s.credentials = true;
        Apply(s);
        std::string header;
        Run(Request("GET", "https://example.org"), header);
        // The string conversion compares text; two const char pointers would compare addresses.
        EXPECT_EQ(std::string(allowed) != "*",
                  Has(header, "Access-Control-Allow-Credentials: true"));
    }
}

TEST_F(CgiCors, Preflight)
{
    // The method is compared with case, so "post" fails, while header names are not.
    // "content-type" passes although the Allow-Headers line checked below does not name it.
    struct SCase { const char* method; const char* headers; bool ok; } cases[] = {
        { "GET", "x-requested-with, content-type", true },
        { "GET", "", true },
        { "PUT", "", false },
        { "post", "", false },
        { "", "", false },
        { "GET", "x-requested-with, x-unknown", false },
        { "GET", "Origin,origin", false },    // one allowance each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " / " + c.headers);
        SSettings s;
        s.allow_origin = "example.org";
        Apply(s);
        TVars more;
        // Left out when empty, so that case tests a preflight without a requested method.
        if (*c.method) more["HTTP_ACCESS_CONTROL_REQUEST_METHOD"] = c.method;
        if (*c.headers) more["HTTP_ACCESS_CONTROL_REQUEST_HEADERS"] = c.headers;
        std::string header;
        // Granted or refused, a preflight ends here; the status line tells the two apart.
        EXPECT_TRUE(Run(Request("OPTIONS", "https://example.org", more), header));
        EXPECT_EQ(std::string::npos, header.find("Set-Cookie"));
        // VORN-PHID also occurs inside the Allow-Headers value, hence the search for a line start
        // and a colon.
        EXPECT_EQ(std::string::npos, header.find("\r\nVORN-PHID:"));
        if (c.ok) {
            EXPECT_TRUE(Has(header, "Access-Control-Allow-Methods: GET, POST, OPTIONS"));
            EXPECT_TRUE(Has(header, "Access-Control-Allow-Headers: Origin, Cache-Control, "
                            "Expires, Last-Modified, Pragma, X-Accept-Charset, X-Accept, "
                            "X-Requested-With, VORN-SID, VORN-PHID"));
        } else {
            EXPECT_TRUE(Has(header, "Status: 403 Forbidden"));
        }
    }
}

TEST_F(CgiCors, JsonpCallback)
{
    // The prefix ignores case: "jquery_" accepts "jQuery_123". An empty taken means the callback
    // was refused. The query parser splits at ";", so "alert(1);x" arrives as "alert(1)" and fails
    // on its parentheses.
    struct SCase { const char* method; const char* prefix; const char* callback; const char* taken; }
    cases[] = {
        { "GET", "*", "jQuery_123", "jQuery_123" },
        { "POST", "jquery_", "jQuery_123", "jQuery_123" },
        { "GET", "other", "jQuery_123", "" },
        { "PUT", "*", "jQuery_123", "" },
        { "GET", "*", "", "" },
        { "GET", "*", "a.b$c", "a.b$c" },
        { "GET", "*", "alert(1);x", "" },    // never script text before "("
        { "GET", "*", "1abc", "" },
        { "GET", "*", "cb%0D%0Ax", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.callback);
        SSettings s;
        s.jsonp = true;
        s.prefix = c.prefix;
        Apply(s);
        std::string header, callback;
        // A refused callback is simply not used; the request still goes on to the application.
        EXPECT_FALSE(Run(Request(c.method, "", { { "QUERY_STRING",
                                                   std::string("callback=") + c.callback } }),
                         header, &callback));
        EXPECT_EQ(c.taken, callback);
    }
}
