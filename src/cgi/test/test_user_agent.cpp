// User agents: the parse, the table's regions and order, robot and device
// checks, and the corpora of real agent texts.

#include <cgi/user_agent.hpp>

#include "cgi_params.hpp"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

std::string Ver(const CVersionInfo& v)
{
    return std::to_string(v.GetMajor()) + "." + std::to_string(v.GetMinor()) + "."
        + std::to_string(v.GetPatchLevel());
}

} // namespace

TEST(CgiUserAgent, Parse)
{
    typedef CCgiUserAgent U;
    struct {
        const char*      text;
        U::TParseFlags   flags;
        U::EBrowserKind  kind;
        const char*      label;
        const char*      browser;
        U::EEngineKind   engine;
        const char*      engine_ver;
        const char*      mozilla;
        U::EPlatformKind platform;
        U::TDeviceBits   devices;
    } cases[] = {
        {"  ", 0, U::eUnknownBrowser, "", "-1.-1.-1", U::eEngineUnknown, "-1.-1.-1",
         "-1.-1.-1", U::ePlatformUnknown, 0},
        {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0)", 0,
         U::eInternetExplorer, "Internet Explorer", "8.0.-1", U::eEngineTrident, "4.0.-1",
         "4.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko", 0,
         U::eInternetExplorer, "Internet Explorer", "11.0.-1", U::eEngineTrident, "7.0.-1",
         "5.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/52.0.2743.116 Safari/537.36", 0, U::eChrome, "Google Chrome", "52.0.2743",
         U::eEngineBlink, "537.36.-1", "5.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36.1 (KHTML, like Gecko) "
         "Chrome/52.0.2743.116 Safari/537.36", 0, U::eChrome, "Google Chrome", "52.0.2743",
         U::eEngineWebKit, "537.36.1", "5.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_6_8) AppleWebKit/533.21.1 (KHTML, "
         "like Gecko) Version/5.0.5 Safari/533.21.1", 0, U::eSafari, "Safari", "5.0.5",
         U::eEngineWebKit, "533.21.1", "5.0.-1", U::ePlatformMac, 0},
        {"Mozilla/5.0 (Macintosh) AppleWebKit/419.3 (KHTML, like Gecko) Safari/419.3", 0,
         U::eSafari, "Safari", "2.0.-1", U::eEngineWebKit, "419.3.-1", "5.0.-1",
         U::ePlatformMac, 0},
        {"Mozilla/5.0 (Macintosh) AppleWebKit/85 (KHTML, like Gecko) Safari/85", 0,
         U::eSafari, "Safari", "1.0.-1", U::eEngineWebKit, "85.-1.-1", "5.0.-1",
         U::ePlatformMac, 0},
        {"Mozilla/5.0 (Macintosh) AppleWebKit/530 (KHTML, like Gecko) Safari/530.1", 0,
         U::eSafari, "Safari", "530.1.-1", U::eEngineWebKit, "530.-1.-1", "5.0.-1",
         U::ePlatformMac, 0},
        {"Mozilla/5.0 (Windows NT 6.1; rv:2.0) Gecko/20100101 Firefox/4.0", 0, U::eFirefox,
         "Firefox", "4.0.-1", U::eEngineGecko, "2.0.-1", "5.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 9_1 like Mac OS X) AppleWebKit/601.1.46 "
         "(KHTML, like Gecko) Version/9.0 Mobile/13B143 Safari/601.1", 0, U::eMobileSafari,
         "Safari", "9.0.-1", U::eEngineWebKit, "601.1.46", "5.0.-1",
         U::ePlatformMobileDevice, U::fPhoneDevice},
        {"Opera/9.80 (X11; Linux x86_64) Presto/2.12.388 Version/12.16", 0, U::eOpera,
         "Opera", "12.16.-1", U::eEngineUnknown, "-1.-1.-1", "-1.-1.-1", U::ePlatformUnix, 0},
        {"Googlebot/2.1", 0, U::eCrawlerBot, "Googlebot", "2.1.-1", U::eEngineBot,
         "-1.-1.-1", "-1.-1.-1", U::ePlatformUnknown, 0},
        {"Wget/1.12 (linux-gnu)", 0, U::eScriptBot, "Wget", "1.12.-1", U::eEngineBot,
         "-1.-1.-1", "-1.-1.-1", U::ePlatformUnknown, 0},
        {"Wget/1.12 (linux-gnu)", U::fCaseInsensitive, U::eScriptBot, "Wget", "1.12.-1",
         U::eEngineBot, "-1.-1.-1", "-1.-1.-1", U::ePlatformUnix, 0},
        {"Mozilla/4.0 (compatible; MSIE 6.0", 0, U::eInternetExplorer, "Internet Explorer",
         "6.0.-1", U::eEngineTrident, "-1.-1.-1", "4.0.-1", U::ePlatformUnknown, 0},
        {"ab)", 0, U::eUnknownBrowser, "", "-1.-1.-1", U::eEngineUnknown, "-1.-1.-1",
         "-1.-1.-1", U::ePlatformUnknown, 0},
        {"Mozilla/4.7 [en] (WinNT; U)", 0, U::eNetscape, "Netscape", "4.7.-1",
         U::eEngineUnknown, "-1.-1.-1", "4.7.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.7) Gecko/20040803", 0, U::eMozilla,
         "Mozilla", "5.0.-1", U::eEngineGecko, "1.7.-1", "5.0.-1", U::ePlatformUnix, 0},
        {"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.0.1) Gecko/20020823 "
         "Netscape/7.0", 0, U::eNetscape, "Netscape", "7.0.-1", U::eEngineGecko, "1.0.1",
         "5.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/52.0 Safari/537.36 Edge/14.14393", 0, U::eEdgeBrowser, "Microsoft Edge",
         "14.14393.-1", U::eEngineEdge, "14.14393.-1", "5.0.-1", U::ePlatformWindows, 0},
        {"Mozilla/5.0 (Linux; Android 6.0; Nexus 9) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/52.0 Safari/537.36", 0, U::eChrome, "Google Chrome", "52.0.-1",
         U::eEngineBlink, "537.36.-1", "5.0.-1", U::ePlatformAndroid, U::fTabletDevice},
        {"Mozilla/5.0 (Linux; Android 6.0; Nexus 5) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/52.0 Mobile Safari/537.36", 0, U::eChrome, "Google Chrome", "52.0.-1",
         U::eEngineBlink, "537.36.-1", "5.0.-1", U::ePlatformAndroid, U::fMobileDevice},
        {"Mozilla/5.0 (compatible; Konqueror/3.5; Linux) KHTML/3.5.5 (like Gecko)", 0,
         U::eKonqueror, "Konqueror", "3.5.-1", U::eEngineKHTML, "3.5.5", "5.0.-1",
         U::ePlatformUnix, 0},
        {"check_http/v1.4.15 (nagios-plugins 1.4.15)", 0, U::eCheckHttp,
         "check_http (nagios-plugins)", "1.4.15", U::eEngineBot, "-1.-1.-1", "-1.-1.-1",
         U::ePlatformUnix, 0},
    };
    for (const auto& c : cases) {
        const CCgiUserAgent ua(c.text, c.flags);
        EXPECT_EQ(c.kind, ua.GetBrowserKind()) << c.text;
        EXPECT_EQ(c.label, ua.GetBrowserLabel()) << c.text;
        EXPECT_EQ(c.browser, Ver(ua.GetBrowserVer())) << c.text;
        EXPECT_EQ(c.engine, ua.GetEngineKind()) << c.text;
        EXPECT_EQ(c.engine_ver, Ver(ua.GetEngineVer())) << c.text;
        EXPECT_EQ(c.mozilla, Ver(ua.GetMozillaVer())) << c.text;
        EXPECT_EQ(c.platform, ua.GetPlatformKind()) << c.text;
        EXPECT_EQ(c.devices, ua.GetDeviceBits()) << c.text;
    }
}
