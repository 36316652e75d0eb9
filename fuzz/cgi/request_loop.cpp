// One request through a CGI program's whole request loop: fields
// separated by newlines give the method, query string (with the
// diagnostics, help and version entries among others), Cookie, Origin,
// Accept, TE, VORN-SID and X-Moz headers; the rest is the body.
// No header line may hold a bare CR or LF, and the block ends once.
#include <cgi/cgiapp.hpp>

#include <corelib/vorndiag.hpp>

#include "cgi_params.hpp"
#include "cgiapp_test_util.hpp"

#include <cstdlib>
#include <string>

using namespace vorn;

namespace {

void s_CheckHeader(const std::string& out)
{
    const size_t end = out.find("\r\n\r\n");
    if (end == std::string::npos) {
        return;     // a refusal before the header, or a throwing request
    }
    const std::string head = out.substr(0, end + 2);
    for (size_t i = 0; i < head.size(); ++i) {
        const bool crlf = head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n';
        if (crlf) {
            ++i;
        } else if (head[i] == '\r' || head[i] == '\n') {
            std::abort();
        }
    }
}

int s_Process(CCgiContext& ctx)
{
    CCgiResponse& resp = ctx.GetResponse();
    bool found = false;
    const std::string& x = ctx.GetRequestValue("x", &found).GetValue();
    if (found) {
        resp.SetHeaderValue("X-Echo", x);
    }
    if (ctx.GetRequestValue("multi").GetValue() == "1") {
        resp.SelectMultipart(CCgiResponse::eMultipartMixed, "BOUND");
    } else {
        resp.SetChunkedTransferEnabled(true);
        resp.AddTrailer("X-Sum");
    }
    resp.WriteHeader(resp.out());
    if (resp.GetOutput()) {
        resp.out() << "body";
    }
    if (resp.HaveTrailer("X-Sum")) {
        resp.SetTrailerValue("X-Sum", x);
    }
    if (ctx.GetRequestValue("fail").GetValue() == "1") {
        throw std::runtime_error(x);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        TCORS_Enable::SetDefault(true);
        TCORS_AllowOrigin::SetDefault("example.org");
        TCORS_JQueryCallbackEnable::SetDefault(true);
        SetDiagPostLevel(eDiag_Fatal);
        return true;
    }();
    (void) configured;

    static const char* const kVars[] = {
        "REQUEST_METHOD", "QUERY_STRING", "HTTP_COOKIE", "HTTP_ORIGIN", "HTTP_ACCEPT",
        "HTTP_TE", "HTTP_VORN_SID", "HTTP_X_MOZ" };
    const std::string input(reinterpret_cast<const char*>(data), size);
    cgi_test::SServe how;
    how.vars = { "SERVER_PROTOCOL=HTTP/1.1", "SERVER_NAME=fuzz.example.org",
                 "CONTENT_TYPE=application/x-www-form-urlencoded" };
    size_t pos = 0;
    std::string query;
    for (const char* name : kVars) {
        size_t nl = input.find('\n', pos);
        if (nl == std::string::npos) {
            break;
        }
        const std::string value = input.substr(pos, nl - pos);
        if (value.find('\0') == std::string::npos) {
            how.vars.push_back(std::string(name) + "=" + value);
        }
        if (name == kVars[1]) {
            query = value;
        }
        pos = nl + 1;
    }
    how.body = pos < input.size() ? input.substr(pos) : std::string();
    how.vars.push_back("CONTENT_LENGTH=" + std::to_string(how.body.size()));
    // A run without a method takes its entries from the command line.
    if ( !query.empty() && query.find('\0') == std::string::npos ) {
        how.args = { query };
    }
    const cgi_test::SRun run = cgi_test::Serve(s_Process, how);
    s_CheckHeader(run.output);
    return 0;
}
