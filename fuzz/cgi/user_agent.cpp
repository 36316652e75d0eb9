// User-agent texts under every flag combination, with parts of the input as
// the callers' pattern lists.
#include <cgi/user_agent.hpp>

#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string patterns = text.substr(0, text.size() / 4);
    for (CCgiUserAgent::TParseFlags flags = 0;  flags < 16;  flags += 2) {
        CCgiUserAgent ua(text, flags);
        ua.IsBrowser();
        ua.IsBot();
        ua.IsBot(CCgiUserAgent::fBotCrawler, patterns, patterns);
        ua.IsPhoneDevice();
        ua.IsTabletDevice(patterns);
        ua.IsMobileDevice(std::string(), patterns);
        ua.GetEngineName();
        ua.GetPlatformName();
    }
    return 0;
}
