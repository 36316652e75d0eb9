// A small CGI program for the child-process tests: the entry "mode"
// picks what the request does.

#include <cgi/cgiapp.hpp>

#include <corelib/vornargs.hpp>

#include <stdexcept>

using namespace vorn;

namespace {

class CSampleCgi : public CCgiApplication
{
public:
    void Init(void) override
    {
        CCgiApplication::Init();
        // Handed to SetupArgDescriptions and not deleted here. The "name" key also shows up in the
        // answer to a help request.
        CArgDescriptions* desc = new CArgDescriptions;
        desc->SetUsageContext("sample", "sample CGI program");
        desc->AddOptionalKey("name", "NAME", "who is greeted", CArgDescriptions::eString);
        SetupArgDescriptions(desc);
    }

    int ProcessRequest(CCgiContext& ctx) override
    {
        CCgiResponse& resp = ctx.GetResponse();
        const std::string mode = ctx.GetRequestValue("mode").GetValue();
        const std::string name = ctx.GetRequestValue("name").GetValue();
        if (mode == "fail") {
            // The angle brackets make escaping visible in the error page: the name <x> comes out
            // as &lt;&lt;x&gt;&gt;.
            throw std::runtime_error("failed for <" + name + ">");
        }
        if (mode == "code") {
            // Nothing is written first, so the tests see an empty output with exit code 3.
            return 3;
        }
        if (mode == "chunked") {
            resp.SetChunkedTransferEnabled(true);
            // The trailer's name goes out in the header block, so it is announced before
            // WriteHeader; its value follows after the body.
            resp.AddTrailer("X-Count");
            resp.SetHeaderValue("Content-Type", "text/plain");
            resp.WriteHeader();
            resp.out() << "hello " << name;
            resp.SetTrailerValue("X-Count", "1");
            return 0;
        }
        if (mode == "multi") {
            resp.SelectMultipart(CCgiResponse::eMultipartMixed, "SAMPLE");
            resp.WriteHeader();
            resp.out() << "first";
            resp.EndPart(resp.out());
            // The size goes into the part's header and has to match the text: "second" is 6 bytes.
            resp.BeginPart("second.txt", "text/plain", resp.out(), 6);
            resp.out() << "second";
            resp.EndLastPart(resp.out());
            return 0;
        }
        resp.SetHeaderValue("Content-Type", "text/plain");
        // Other modes are echoed, so mode=form gives "X-Mode: form"; a missing or empty one gives
        // "plain".
        resp.SetHeaderValue("X-Mode", mode.empty() ? "plain" : mode);
        resp.WriteHeader();
        resp.out() << "hello " << name;
        return 0;
    }
};

} // namespace

int main(int argc, const char* argv[])
{
    return CSampleCgi().AppMain(argc, argv);
}
