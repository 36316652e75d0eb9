// A request from arbitrary bytes: the lines before the first empty line are
// NAME=value request variables, the next line is the Cookie header and the
// rest is the body.  Built read-all and read-on-demand; every entry and
// cookie is read.
#include <cgi/cgi_request.hpp>
#include <cgi/cgi_exception.hpp>

#include <corelib/vornenv.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Only the input's variables: nothing of the process environment.
class CFuzzEnvironment : public CVornEnvironment
{
public:
    explicit CFuzzEnvironment(const char* const* envp) : CVornEnvironment(envp) {}
protected:
    std::string Load(const std::string&, bool& found) const override
    {
        found = false;
        return std::string();
    }
};

void s_ReadAll(CCgiRequest& req)
{
    req.ParseRemainingContent();
    size_t total = 0;
    for (const auto& e : req.GetEntries()) {
        total += e.second.GetValue().size() + e.second.GetFilename().size();
        e.second.GetValueAsUTF8();
    }
    for (const CCgiCookie* ck : req.GetCookies().GetAll()) {
        total += ck->GetValue().size();
    }
    std::ostringstream os;
    try {
        req.GetCookies().Write(os, CCgiCookie::eWriteAsRequest);
    } catch (const CCgiCookieException&) {
        // a cookie stored with its bad mark
    }
    req.GetCGIEntriesStr();
    std::string sum, content;
    req.CalcChecksum(sum, content);
    (void) total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t vars_end = input.find("\n\n");
    const std::string vars = input.substr(0, vars_end);
    std::string rest = vars_end == std::string::npos ? std::string()
                                                      : input.substr(vars_end + 2);
    const size_t cookie_end = rest.find('\n');
    const std::string cookie = rest.substr(0, cookie_end);
    const std::string body = cookie_end == std::string::npos ? std::string()
                                                             : rest.substr(cookie_end + 1);

    std::vector<std::string> texts;
    std::istringstream lines(vars);
    for (std::string line;  std::getline(lines, line); ) {
        if (line.find('=') != std::string::npos) {
            texts.push_back(line);
        }
    }
    texts.push_back("HTTP_COOKIE=" + cookie);
    std::vector<const char*> envp;
    for (const std::string& t : texts) {
        envp.push_back(t.c_str());
    }
    envp.push_back(nullptr);

    for (CCgiRequest::TFlags flags : {0, int(CCgiRequest::fParseContentOnDemand)}) {
        std::istringstream in(body);
        try {
            CCgiRequest req(nullptr, new CFuzzEnvironment(envp.data()), &in,
                            flags | CCgiRequest::fTakeEnvironment
                            | CCgiRequest::fNoPageHitId | CCgiRequest::fNoContextProperties);
            if (flags & CCgiRequest::fParseContentOnDemand) {
                req.GetPossiblyUnparsedEntry("name");
            }
            s_ReadAll(req);
        } catch (const CException&) {
            // refused as the request's own failures
        }
    }
    return 0;
}
