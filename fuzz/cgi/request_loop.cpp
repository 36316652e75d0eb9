// One request from outside variables and a body to the whole response:
// fields separated by newlines give the method, query string, Cookie,
// Origin, Accept, TE, VORN-SID and X-Moz headers; the rest is the body.
// No header line may hold a bare CR or LF, and the block ends once.
#include <cgi/cgictx.hpp>

#include "cgi_params.hpp"
#include "cgi_test_env.hpp"

#include <cstdlib>
#include <sstream>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        TCORS_Enable::SetDefault(true);
        TCORS_AllowOrigin::SetDefault("example.org");
        TCORS_JQueryCallbackEnable::SetDefault(true);
        return true;
    }();
    (void) configured;

    static const char* const kVars[] = {
        "REQUEST_METHOD", "QUERY_STRING", "HTTP_COOKIE", "HTTP_ORIGIN", "HTTP_ACCEPT",
        "HTTP_TE", "HTTP_VORN_SID", "HTTP_X_MOZ" };
    const std::string input(reinterpret_cast<const char*>(data), size);
    cgi_test::TVars vars;
    vars["SERVER_PROTOCOL"] = "HTTP/1.1";
    vars["SERVER_NAME"] = "fuzz.example.org";
    size_t pos = 0;
    for (const char* name : kVars) {
        size_t nl = input.find('\n', pos);
        if (nl == std::string::npos) {
            break;
        }
        vars[name] = input.substr(pos, nl - pos);
        pos = nl + 1;
    }
    const std::string body = pos < input.size() ? input.substr(pos) : std::string();
    vars["CONTENT_LENGTH"] = std::to_string(body.size());
    vars["CONTENT_TYPE"] = "application/x-www-form-urlencoded";

    std::istringstream in(body);
    std::ostringstream target;
    try {
        CCgiStreamWrapper out(target);
        CCgiContext ctx(static_cast<ICgiSessionStorage*>(0), 0,
                        new cgi_test::CTestEnvironment(vars), &in, &out, -1, -1, 256,
                        CCgiRequest::fTakeEnvironment);
        CCgiResponse& resp = ctx.GetResponse();
        if ( !CCgiContext::ProcessCORSRequest(ctx.GetRequest(), resp) ) {
            bool found = false;
            const std::string& x = ctx.GetRequestValue("x", &found).GetValue();
            if (found) {
                resp.SetHeaderValue("X-Echo", x);
            }
            resp.SetChunkedTransferEnabled(true);
            resp.AddTrailer("X-Sum");
            resp.WriteHeader(resp.out());
            resp.out() << "body";
            if (resp.HaveTrailer("X-Sum")) {
                resp.SetTrailerValue("X-Sum", x);
            }
            resp.Finalize();
            resp.FinishChunkedTransfer();
        }
    } catch (const std::exception&) {
        // refused requests and values are ordinary outcomes
    }
    s_CheckHeader(target.str());
    return 0;
}
