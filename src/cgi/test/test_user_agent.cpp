// User agents: the parse, the table's regions and order, robot and device
// checks, and the corpora of real agent texts.

#include <cgi/user_agent.hpp>

#include "cgi_params.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <vector>

using namespace vorn;

namespace {

// Prints each part as a number, so a part the parser left unset shows as -1: "85" alone reads
// "85.-1.-1" and a text without a version "-1.-1.-1".
std::string Ver(const CVersionInfo& v)
{
    return std::to_string(v.GetMajor()) + "." + std::to_string(v.GetMinor()) + "."
        + std::to_string(v.GetPatchLevel());
}

} // namespace

TEST(CgiUserAgent, Parse)
{
    typedef CCgiUserAgent U;
    // Each row gives a text and the full set of answers for it. Several rows are near pairs that
    // differ in one detail: engine "537.36" is Blink while "537.36.1" is WebKit, and the
    // "linux-gnu" of Wget names Unix only under fCaseInsensitive, because the marker is spelled
    // "Linux".
    struct {
        const char*      text;
        U::TParseFlags   flags;
        U::EBrowserKind  kind;
        const char*      label;
        // The version after all corrections, which need not be the one behind the browser's name.
        // Safari/533.21.1 with Version/5.0.5 expects 5.0.5, Safari/419.3 without it expects 2.0
        // from the engine number, and Safari/530.1 keeps 530.1 because engine 530 lies above the
        // mapped ranges.
        const char*      browser;
        U::EEngineKind   engine;
        // In the "rv:11.0" row the parser first stores 11.0 as the engine version, then moves it
        // to the browser version and reads 7.0 from the Trident token.
        const char*      engine_ver;
        const char*      mozilla;
        // The iPhone row holds "like Mac OS X" yet expects a mobile device: the " Mobile/" token
        // settles the platform before the Mac markers are tried.
        U::EPlatformKind platform;
        // The two Nexus rows differ by the word "Mobile". Android Chrome without it counts as a
        // tablet, with it as a mobile device.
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
        // A fresh object for each row, so no answer can be left over from the row before.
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

TEST(CgiUserAgent, TableRegionsAndOrder)
{
    typedef CCgiUserAgent U;
    // Rows check which region of the text a key is searched in and which of several matching keys
    // wins. "Netscape6/6.2" yields 6.2 only because the Netscape6 row stands before the Netscape
    // row: after the shorter key the next character would be "6", and no version would be read.
    struct {
        const char*     text;
        U::EBrowserKind kind;
        const char*     label;
        // A version is read only when a blank or a slash follows the key and at least one more
        // character follows that. "Googlebot/" therefore gives none, and neither does
        // "Googlebot-2.1".
        const char*     browser;
    } cases[] = {
        // application tokens
        {"Mozilla/5.0 (X) Chrome/52.0 Safari/537.36 Edge/14.14393", U::eEdgeBrowser,
         "Microsoft Edge", "14.14393.-1"},
        {"Mozilla/5.0 (X) Chrome/52.0.2743.116 Safari/537.36", U::eChrome, "Google Chrome",
         "52.0.2743"},
        {"Mozilla/5.0 (X) BingPreview/1.0b", U::eCrawlerBot, "BingPreview", "1.0.-1"},
        // BingPreview is listed for application tokens only
        {"BingPreview/1.0b", U::eUnknownBrowser, "", "-1.-1.-1"},
        // the whole text
        {"ia_archiver", U::eCrawlerBot, "Alexa/Internet Archive", "-1.-1.-1"},
        {"Mozilla/5.0 (X) Netscape6/6.2", U::eNetscape, "Netscape", "6.2.-1"},
        {"Googlebot-Image/1.0", U::eCrawlerBot, "Googlebot-Image", "1.0.-1"},
        {"Oregano2 1.0", U::eUnknownBrowser, "", "-1.-1.-1"},  // comments only
        {"Mozilla/4.0 (compatible; Oregano2 1.0)", U::eOregano, "Oregano", "1.0.-1"},
        // key at the end or followed by one character: no version
        {"xx Googlebot", U::eCrawlerBot, "Googlebot", "-1.-1.-1"},
        {"xx Googlebot/", U::eCrawlerBot, "Googlebot", "-1.-1.-1"},
        {"xx Googlebot-2.1", U::eCrawlerBot, "Googlebot", "-1.-1.-1"},
        // rows without a label
        {"Mozilla/4.0 (compatible; some webcrawler 1.0)", U::eCrawlerBot, "", "1.0.-1"},
        // a comment names a Trident shell before MSIE
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; Maxthon 2.0)", U::eMaxthon,
         "Maxthon", "2.0.-1"},
        // robots come before browsers
        {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
         U::eCrawlerBot, "Googlebot", "2.1.-1"},
        {"googlebot/2.1; +http://www.google.com/bot.html", U::eCrawlerBot, "Googlebot",
         "-1.-1.-1"},
        {"boitho.com-dc/0.70 ( http://www.boitho.com/dcbot.html )", U::eCrawlerBot,
         "Boitho search robot", "0.70.-1"},
        // keys keep their case: "GoogleBot" is not "Googlebot"
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; GoogleBot; Crazy Browser 1.0.5)",
         U::eCrazyBrowser, "Crazy Browser", "1.0.5"},
        {"MATLAB R2013a", U::eScriptBot, "MATLAB", "-1.-1.-1"},
        {"Mozilla/4.0 (compatible; MSIE 5.5; AOL 6.0; Windows 98)", U::eAolBrowser,
         "AOL Browser", "6.0.-1"},
    };
    for (const auto& c : cases) {
        const CCgiUserAgent ua(c.text);
        EXPECT_EQ(c.kind, ua.GetBrowserKind()) << c.text;
        EXPECT_EQ(c.label, ua.GetBrowserLabel()) << c.text;
        EXPECT_EQ(c.browser, Ver(ua.GetBrowserVer())) << c.text;
    }
    EXPECT_EQ("Blink", CCgiUserAgent("Mozilla/5.0 (X) AppleWebKit/537.36 (KHTML) "
                                     "Chrome/1.0").GetEngineName());
    // The text holds no platform marker. "iPad;" sets the tablet bit, and a device bit turns an
    // unknown platform into MobileDevice.
    EXPECT_EQ("MobileDevice", CCgiUserAgent("Mozilla/5.0 (iPad; CPU OS 9) "
                                            "Safari/1").GetPlatformName());
}

TEST(CgiUserAgent, RobotAndDeviceChecks)
{
    typedef CCgiUserAgent U;
    const U crawler("Googlebot/2.1");
    const U checker("W3C-checklink/4.81");
    const U nagios("check_http/v1.4 (nagios-plugins 1.4)");
    const U browser("Mozilla/5.0 (Windows NT 6.1; rv:2.0) Gecko/20100101 Firefox/4.0");
    // The mask is compared with the robot's kind, so a crawler is no link checker even though both
    // have the Bot engine.
    EXPECT_FALSE(crawler.IsBot(U::fBotLinkChecker));
    EXPECT_TRUE(checker.IsBot(U::fBotLinkChecker));
    EXPECT_TRUE(crawler.IsBot(U::fBotAny));
    EXPECT_TRUE(checker.IsBot());
    EXPECT_TRUE(nagios.IsBot());
    // The check_http kind lies outside the range of kinds that have a mask bit, so only the "any"
    // mask accepts it.
    EXPECT_FALSE(nagios.IsBot(U::fBotCrawler));
    // The first string can turn a "no" into a "yes", the second a "yes" into a "no".
    EXPECT_FALSE(crawler.IsBot(U::fBotAny, "", "Googlebot"));
    EXPECT_TRUE(browser.IsBot(U::fBotAny, "Firefox"));
    EXPECT_FALSE(browser.IsBot());
    EXPECT_TRUE(browser.IsBrowser());
    EXPECT_FALSE(crawler.IsBrowser());
    // Lynx has an unknown engine, so this answer comes from the browser kind.
    EXPECT_TRUE(U("Lynx/2.8.8").IsBrowser());

    const U ipad("Mozilla/5.0 (iPad; CPU OS 9_1 like Mac OS X) Safari/601.1");
    EXPECT_TRUE(ipad.IsTabletDevice());
    const U symbian("Mozilla/5.0 (SymbianOS/9.4; Series60/5.0 Nokia5800d-1/21.0.025)");
    EXPECT_EQ(U::ePlatformSymbian, symbian.GetPlatformKind());
    EXPECT_TRUE(symbian.IsPhoneDevice());
    // The platform alone makes this a phone; the caller's exclude pattern still overrides it.
    EXPECT_FALSE(symbian.IsPhoneDevice("", "Nokia5800"));

    // Configured lists, one-line and multi-line.
    VORN_PARAM_TYPE(CGI, NotTabletDevices)::SetDefault("iPad");
    // The object was parsed before the list was set. Without fApplyDeviceLists the configured
    // lists are read at each query, so the change shows at once.
    EXPECT_FALSE(ipad.IsTabletDevice());
    // Only delimiters: the split drops the empty pieces, no pattern remains and the built-in
    // answer stands.
    VORN_PARAM_TYPE(CGI, NotTabletDevices)::SetDefault(" ;|~\t");
    EXPECT_TRUE(ipad.IsTabletDevice());
    // The parameters are shared by the whole process, so each is reset before the next check can
    // see it.
    VORN_PARAM_TYPE(CGI, NotTabletDevices)::ResetDefault();

    // Holds none of the built-in phone markers, so the answers below are due to the lists alone.
    const U plain("Mozilla/5.0 (X11; Foo Phone 3) Thing/1.0");
    EXPECT_FALSE(plain.IsPhoneDevice());
    // The line feed makes this a multi-line list, in which "Foo Phone" stays one pattern, blank
    // included.
    VORN_PARAM_TYPE(CGI, PhoneDevices)::SetDefault("Foo Phone\nnothing");
    EXPECT_TRUE(plain.IsPhoneDevice());
    VORN_PARAM_TYPE(CGI, PhoneDevices)::SetDefault("Foo Phone");   // split at the blank
    EXPECT_TRUE(plain.IsPhoneDevice());
    VORN_PARAM_TYPE(CGI, PhoneDevices)::SetDefault("Phone;x");
    EXPECT_TRUE(plain.IsPhoneDevice());
    VORN_PARAM_TYPE(CGI, PhoneDevices)::SetDefault("zzz");
    EXPECT_FALSE(plain.IsPhoneDevice());
    // the caller's two-line list is split at the line feed
    EXPECT_TRUE(plain.IsPhoneDevice("Foo Phone 3\nqq"));
    // Split at blanks, this list would give "Foo" and match; false shows that the line feed was
    // the only delimiter.
    EXPECT_FALSE(plain.IsPhoneDevice("Foo Phone 4\nqq"));
    VORN_PARAM_TYPE(CGI, PhoneDevices)::ResetDefault();

    // Android Chrome with "Mobile": mobile, so both device bits.
    const char* mobile = "Mozilla/5.0 (Linux; Android 6.0; Nexus 5) AppleWebKit/537.36 "
                         "(KHTML, like Gecko) Chrome/52.0 Mobile Safari/537.36";
    // With fApplyDeviceLists the parse fixes the device bits, and queries without patterns just
    // read them back.
    const U m(mobile, U::fApplyDeviceLists);
    EXPECT_EQ(U::fMobileDevice, m.GetDeviceBits());
    EXPECT_TRUE(m.IsPhoneDevice());
    EXPECT_TRUE(m.IsTabletDevice());
    EXPECT_TRUE(m.IsMobileDevice());
    // The tablet check runs first and sets only its own bit, so the phone query on the iPad text
    // answers no.
    EXPECT_FALSE(U(ipad.GetAgentText(), U::fApplyDeviceLists).IsPhoneDevice());

    // Robot lists shape the engine at parse time.
    VORN_PARAM_TYPE(CGI, Bots)::SetDefault("Firefox/4");
    // The list has to be in place before the object is built, because fApplyBotLists reads it
    // during the parse.
    const U listed(browser.GetAgentText(), U::fApplyBotLists);
    EXPECT_EQ(U::eEngineBot, listed.GetEngineKind());
    EXPECT_TRUE(listed.IsBot());
    // The list changes the engine but leaves the browser kind at Firefox, which has no mask bit of
    // its own.
    EXPECT_FALSE(listed.IsBot(U::fBotCrawler));
    VORN_PARAM_TYPE(CGI, Bots)::ResetDefault();
    VORN_PARAM_TYPE(CGI, NotBots)::SetDefault("Googlebot");
    // A match in NotBots takes the Bot engine away and leaves the engine unknown.
    EXPECT_EQ(U::eEngineUnknown, U("Googlebot/2.1", U::fApplyBotLists).GetEngineKind());
    VORN_PARAM_TYPE(CGI, NotBots)::ResetDefault();

    // Case-insensitive matching reaches the lists too.
    VORN_PARAM_TYPE(CGI, PhoneDevices)::SetDefault("FOO PHONE\n");
    // The trailing line feed keeps "FOO PHONE" in one piece; both the pattern and the agent text
    // are put in lower case before the search.
    EXPECT_TRUE(U("x (foo phone)", U::fCaseInsensitive).IsPhoneDevice());
    VORN_PARAM_TYPE(CGI, PhoneDevices)::ResetDefault();
}

TEST(CgiUserAgent, FromTheEnvironment)
{
    // Removed first, since the variable may be set in the shell that runs the tests. These checks
    // reach the process environment only while no application object exists.
    unsetenv("HTTP_USER_AGENT");
    EXPECT_EQ(CCgiUserAgent::eUnknownBrowser, CCgiUserAgent().GetBrowserKind());
    EXPECT_EQ("", CCgiUserAgent().GetAgentText());
    setenv("HTTP_USER_AGENT", "Googlebot/2.1", 1);
    EXPECT_EQ(CCgiUserAgent::eCrawlerBot, CCgiUserAgent().GetBrowserKind());
    unsetenv("HTTP_USER_AGENT");
    CCgiUserAgent ua("Googlebot/2.1");
    // Resetting to an empty text must clear the earlier Googlebot verdict, not keep it.
    ua.Reset("");
    EXPECT_EQ(CCgiUserAgent::eUnknownBrowser, ua.GetBrowserKind());
}

namespace {

// Ends with a slash because file names are appended to it directly.
const char* const kCorpusDir = "/usr/share/uap-core/test_resources/";

// A YAML scalar as the corpora write it: bare, '...' or "..." with escapes.
std::string Scalar(std::string s)
{
    s = NStr::TruncateSpaces(s);
    // A one-character text can't hold both quotes and is returned as it is.
    if (s.size() >= 2  &&  (s[0] == '"'  ||  s[0] == '\'')) {
        const char q = s[0];
        // The last matching quote ends the body, so anything behind it is dropped. Without a
        // closing quote rfind returns 0, the length wraps to the largest size_t and substr takes
        // the rest of the string.
        const std::string body = s.substr(1, s.rfind(q) - 1);
        std::string out;
        for (size_t i = 0;  i < body.size();  ++i) {
            // Drops the backslash and keeps the next character as it stands, so \" gives a quote.
            // Escapes that stand for other characters are not translated.
            if (q == '"'  &&  body[i] == '\\'  &&  i + 1 < body.size()) {
                out += body[++i];
            } else {
                out += body[i];
                // Inside single quotes a doubled quote stands for one: the first is kept, the
                // second skipped.
                if (q == '\''  &&  body[i] == '\''  &&  i + 1 < body.size()
                    &&  body[i + 1] == '\'') {
                    ++i;
                }
            }
        }
        return out;
    }
    return s;
}

// (user agent, family) of a corpus; the family is empty for plain lists.
std::vector<std::pair<std::string, std::string>> ReadCorpus(const std::string& name)
{
    std::ifstream in(kCorpusDir + name);
    // A missing file is reported, and the function then returns an empty list; the count of agreed
    // verdicts in the corpora test fails as well.
    EXPECT_TRUE(in.good()) << "missing corpus " << kCorpusDir << name
                           << " (the uap-core package)";
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    // Only the file name decides the format: ".yaml" files are scanned for two keys, others give
    // one agent per line.
    const bool yaml = name.size() > 5  &&  name.compare(name.size() - 5, 5, ".yaml") == 0;
    while (std::getline(in, line)) {
        if ( !yaml ) {
            out.emplace_back(line, std::string());
            continue;
        }
        size_t p = line.find("user_agent_string:");
        if (p != std::string::npos) {
            // 18 is the length of "user_agent_string:", as 7 is that of "family:" below.
            out.emplace_back(Scalar(line.substr(p + 18)), std::string());
        } else if ((p = line.find("family:")) != std::string::npos  &&  !out.empty()
                   &&  out.back().second.empty()) {
            // A family belongs to the latest agent and is taken only while that agent has none, so
            // a later "family:" line of the same entry can't replace it.
            out.back().second = Scalar(line.substr(p + 7));
        }
    }
    return out;
}

} // namespace

TEST(CgiUserAgent, Corpora)
{
    // The table's labels that the corpora reach ("Mozilla" is the parser's).
    std::set<std::string> labels;
    // First pass: collects every label that occurs, so that the second pass can tell a family the
    // table knows from one it has no name for.
    for (const auto& f : {"pgts_browser_list-orig.yaml", "opera_mini_user_agent_strings.yaml",
                          "additional_os_tests.yaml", "firefox_user_agent_strings.txt"}) {
        for (const auto& c : ReadCorpus(f)) {
            labels.insert(CCgiUserAgent(c.first).GetBrowserLabel());
        }
    }
    // An empty label is no verdict. It would also match the corpora without families, whose
    // entries have an empty one.
    labels.erase("");
    labels.erase("Mozilla");

    // Where the corpus family is a label of the table and the verdict is
    // another, one of these rules decides: (family, our label, rule).
    const std::map<std::pair<std::string, std::string>, const char*> kRules = {
        {{"Firefox", "Mozilla"}, "Firefox rows are application-token rows; a plain "
                                 "Mozilla/ text without one is Mozilla"},
        {{"Firefox", ""}, "Firefox rows are application-token rows"},
        {{"Firefox", "Internet Explorer"}, "MSIE in the whole text precedes later rows"},
        {{"Firefox", "Netscape"}, "the application token names Netscape"},
        {{"Galeon", "Mozilla"}, "a plain Mozilla/ text is Mozilla unless its "
                                "application token names the browser"},
        {{"Galeon", "Netscape"}, "a plain Mozilla/4 text is Netscape"},
        {{"Galeon", "Firefox"}, "Firefox precedes Galeon in the application token"},
        {{"Netscape", "Mozilla"}, "Netscape in the comment of a plain Mozilla/5 text "
                                  "is not searched"},
        {{"Netscape", "NetFront"}, "the application token is looked up first"},
        {{"Netscape", "Firefox"}, "the application token is looked up first"},
        {{"Googlebot", "NetFront"}, "the application token is looked up first"},
        {{"Java", ""}, "the Java key is \"Java/\""},
        {{"Konqueror", ""}, "keys keep their letter case"},
        {{"w3m", ""}, "the text holds no \"w3m\" key"},
        {{"Lynx", "Internet Explorer"}, "MSIE precedes Lynx in the table"},
        {{"OmniWeb", ""}, "OmniWeb is an application-token row"},
        {{"Opera", "Internet Explorer"}, "MSIE in a compatible comment precedes Opera"},
        {{"Opera", "Konqueror"}, "Konqueror precedes Opera in the table"},
        {{"Opera", "Maxthon"}, "Trident shells precede Opera in the table"},
        {{"Opera", "Mozilla"}, "a plain Mozilla/5 text is Mozilla"},
        {{"Opera Mini", "Blackberry"}, "Blackberry precedes Opera Mini in the table"},
        {{"Safari", ""}, "Safari is an application-token row"},
        {{"Simpy", ""}, "the Simpy address row is a comment row"},
        {{"AnsearchBot", ""}, "AnsearchBot is a whole-text row, and a compatible "
                              "Mozilla text is searched in its comment"},
        {{"libwww-perl", "W3C-checklink"}, "link checkers precede script robots"},
    };

    // Counts exact agreements between the corpus family and the label.
    size_t agreed = 0;
    double slowest = 0;
    for (const auto& f : {"pgts_browser_list-orig.yaml", "opera_mini_user_agent_strings.yaml",
                          "additional_os_tests.yaml", "firefox_user_agent_strings.txt"}) {
        for (const auto& c : ReadCorpus(f)) {
            // Each text is parsed with two flag sets. Both are timed, but only the parse without
            // flags is compared with the corpus.
            for (CCgiUserAgent::TParseFlags flags : {0u, 14u}) {
                const auto t0 = std::chrono::steady_clock::now();
                const CCgiUserAgent ua(c.first, flags);
                slowest = std::max(slowest, std::chrono::duration<double>(
                                       std::chrono::steady_clock::now() - t0).count());
                // Families that are not among the collected labels are skipped, since the table
                // could not have given that answer.
                if (flags != 0  ||  !labels.count(c.second)) {
                    continue;
                }
                if (ua.GetBrowserLabel() == c.second) {
                    ++agreed;
                } else {
                    // A disagreement passes only if its pair of family and label is listed above;
                    // the rule text itself is for the reader and is not checked.
                    EXPECT_TRUE(kRules.count({c.second, ua.GetBrowserLabel()}))
                        << c.first << ": " << c.second << " vs " << ua.GetBrowserLabel();
                }
            }
        }
    }
    // Keeps the test from passing when the corpora are missing or are read as nearly empty.
    EXPECT_GT(agreed, 4000u);
    // The limit applies to the slowest single parse in seconds, not to the sum, so one text with
    // extreme cost would show.
    EXPECT_LT(slowest, 0.5);
}
