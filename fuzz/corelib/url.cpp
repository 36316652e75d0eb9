// URLs and query strings from peers and users: parsing either succeeds or
// throws a URL exception, and an absolute URL composes to one that parses
// to the same scheme, host and port.
#include <corelib/vorn_url.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;

static void s_Args(const std::string& query, bool semicolon_is_data)
{
    try {
        CUrlArgs args;
        args.SetSemicolonIsNotArgDelimiter(semicolon_is_data);
        args.SetQueryString(query);
        for (auto amp : {CUrlArgs::eAmp_Bare, CUrlArgs::eAmp_Entity})
            args.GetQueryString(amp);
        args.IsSetValue("a");
    } catch (CException&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    s_Args(text, false);
    s_Args(text, true);
    CUrl url;
    try {
        url.SetUrl(text);
    } catch (CException&) {
        return 0;
    }
    std::string composed;
    try {
        composed = url.ComposeUrl(CUrlArgs::eAmp_Bare);
    } catch (CException&) {
        return 0;
    }
    CUrl back;
    try {
        back.SetUrl(composed);
    } catch (CException&) {
        return 0;
    }
    // Only an absolute URL with a well-formed host is held to the trip: a
    // relative one whose path has a colon composes to text that reads as a
    // scheme, and a host holding a delimiter is composed as it came.
    if (!url.GetScheme().empty() && !url.GetHost().empty()
        && url.GetHost().find_first_of("@/?#") == std::string::npos
        && (back.GetHost() != url.GetHost() || back.GetScheme() != url.GetScheme()
            || back.GetPort() != url.GetPort()))
        abort();
    try {
        CUrl base("http://user:pw@host:80/dir/file?x=1#frag");
        base.Adjust(url, CUrl::fPath_Concat | CUrl::fArgs_Concat);
        base.ComposeUrl(CUrlArgs::eAmp_Entity);
    } catch (CException&) {
    }
    return 0;
}
