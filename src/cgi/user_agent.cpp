/*
 * Turns a User-Agent text into a browser kind, label and version, an engine, a platform and device
 * bits, and answers robot and device questions from them. The text comes from the caller or from
 * the running application's environment. x_Parse clears the members, matches regions of the text
 * against s_AgentTable through x_ParseToken, then corrects the result in a fixed order in which
 * later steps read what earlier ones stored. x_CheckPattern joins built-in markers with configured
 * lists; the parse and the robot and device queries share it, and the parse flags decide which of
 * them applies the lists.
 */
#include <cgi/user_agent.hpp>
#include <cgi/cgiapp.hpp>

#include "cgi_params.hpp"

#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>

#include <cstdlib>
#include <list>

namespace vorn {

// Patterns that make a text count as a robot. x_CheckPattern reads this list only while its
// verdict is "no robot", and one match turns the verdict around.
VORN_PARAM_DEF_EX(std::string, CGI, Bots, "", fParam_Default,
                  VORN_CONFIG__CGI__BOTS);
// Patterns that clear a robot verdict, read only when the verdict is already "robot". One check
// reads one list of a pair, so a text named in both Bots and NotBots is turned around once, not
// twice.
VORN_PARAM_DEF_EX(std::string, CGI, NotBots, "", fParam_Default,
                  VORN_CONFIG__CGI__NOTBOTS);
// Extra phone patterns, read when neither the built-in markers nor the stored device bits make the
// text a phone.
VORN_PARAM_DEF_EX(std::string, CGI, PhoneDevices, "", fParam_Default,
                  VORN_CONFIG__CGI__PHONEDEVICES);
// Patterns that take a phone verdict back. IsMobileDevice goes through the phone check as well, so
// this list can influence its answer too.
VORN_PARAM_DEF_EX(std::string, CGI, NotPhoneDevices, "", fParam_Default,
                  VORN_CONFIG__CGI__NOTPHONEDEVICES);
// Extra tablet patterns. During a parse with fApplyDeviceLists the tablet check comes first, so a
// match here settles the device bits before the phone and mobile lists are read.
VORN_PARAM_DEF_EX(std::string, CGI, TabletDevices, "", fParam_Default,
                  VORN_CONFIG__CGI__TABLETDEVICES);
// Patterns that take a tablet verdict back. In a parse that applies the lists, the phone and
// mobile checks then get their turn.
VORN_PARAM_DEF_EX(std::string, CGI, NotTabletDevices, "", fParam_Default,
                  VORN_CONFIG__CGI__NOTTABLETDEVICES);
// Extra patterns for mobile devices that are not told apart as phone or tablet. They are read in
// the last of the three device checks.
VORN_PARAM_DEF_EX(std::string, CGI, MobileDevices, "", fParam_Default,
                  VORN_CONFIG__CGI__MOBILEDEVICES);
// Patterns that take a mobile verdict back, including one that follows from the platform alone.
VORN_PARAM_DEF_EX(std::string, CGI, NotMobileDevices, "", fParam_Default,
                  VORN_CONFIG__CGI__NOTMOBILEDEVICES);

namespace {

// One recognition rule: if the key occurs in an allowed region of the text, the other fields
// become the verdict. x_ParseToken walks the rows from the top and stops at the first hit, so a
// row's place in the table is part of its meaning.
struct SAgentTableRow {
    CCgiUserAgent::EBrowserKind  kind;
    // Name given to callers. It may be empty for rows that recognise only a general robot word,
    // but it must not be null, because it is assigned to a std::string.
    const char*                  label;
    // Searched as a plain substring with its letter case, unless fCaseInsensitive is set. Blanks
    // and punctuation in a key count: " AOL" needs the blank before it and "Java/" the slash after
    // it.
    const char*                  key;    ///< null: a key no corpus shows
    // Assigned even when it is eEngineUnknown; the later engine steps of x_Parse may replace it.
    CCgiUserAgent::EEngineKind   engine;
    // ePlatformUnknown means that the row says nothing about the platform, and the value found so
    // far is kept.
    CCgiUserAgent::EPlatformKind platform;
    // Bit set of the regions in which the key may be searched: application token, comment or whole
    // text. A row without the bit of the current region is passed over even if its key occurs
    // there.
    std::uint32_t                positions;
};

// Robots first, specific keys before general ones, and browsers whose
// texts name other browsers before those: the first match wins.  Rows
// whose key would be a robot's web address that no known text shows have
// no key and never match.
const SAgentTableRow s_AgentTable[] = {
    { CCgiUserAgent::eCrawlerBot, "ABACHOBot", "ABACHOBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Accoona-AI-Agent", "Accoona-AI-Agent", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "AbiLogicBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Advanced Email Extractor", "Advanced Email Extractor", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "AnsearchBot", "AnsearchBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Alexa/Internet Archive", "ia_archiver", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Almaden", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "AltaVista Scooter", "Scooter", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Amfibibot", "Amfibibot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "AnyApexBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "AnswerBus", "AnswerBus", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Appie spider", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Arachmo", "Arachmo", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Ask Jeeves", "Ask Jeeves", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "ASPseek", "ASPseek", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "BaiduSpider", "BaiDuSpider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "BaiduSpider", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "BDFetch", "BDFetch", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "BecomeBot", "www.become.com", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Bimbot", "Bimbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Bingbot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "BingPreview", "BingPreview", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "BlitzBOT", "B-l-i-t-z-B-O-T", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "BlitzBOT", "BlitzBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "BlitzBOT", "BlitzBOT", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Boitho search robot", "boitho.com-dc", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "BrailleBot", "BrailleBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "BruinBot", "BruinBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "btbot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Cerberian Drtrs", "Cerberian Drtrs", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Charlotte", "Charlotte", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "ConveraCrawler", "ConveraCrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "cosmos", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "crawler4j", "crawler4j", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "DataparkSearch", "DataparkSearch", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "DiamondBot", "DiamondBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Discobot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "EmailSiphon", "EmailSiphon", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Envolk", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "EsperanzaBot", "EsperanzaBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Exabot", "Exabot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "FAST Enterprise Crawler", "FAST Enterprise Crawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "FAST-WebCrawler", "FAST-WebCrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "FDSE robot", "FDSE robot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "FindLinks", "findlinks", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "FurlBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "FusionBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "FyberSpider", "FyberSpider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Gaisbot", "Gaisbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "GalaxyBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "genieBot", "genieBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "genieBot", "geniebot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Gigabot", "Gigabot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Girafabot", "www.girafa.com", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Googlebot-Image", "Googlebot-Image", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Googlebot", "Googlebot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Googlebot", "www.google.com/bot.html", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "GSA crawler", "gsa-crawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Hatena Antenna", "Hatena Antenna", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Heritrix", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "hl_ftien_spider", "hl_ftien_spider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "ht://Dig", "htdig", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "ia_archiver", "ia_archiver", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "ichiro", "ichiro", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Iltrovatore-Setaccio", "Iltrovatore-Setaccio", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "InfoSeek Sidewinder", "InfoSeek Sidewinder", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "IRLbot", "IRLbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "IssueCrawler", "IssueCrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Jyxobot", "Jyxobot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "LapozzBot", "LapozzBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Larbin", "larbin", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Larbin", "LARBIN", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Larbin", "LarbinWebCrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Lycos Spider", "Lycos_Spider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "lmspider", "lmspider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "mabontland", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "magpie-crawler", "magpie-crawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Maxamine Web Analyst", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Mediapartners", "Mediapartners-Google", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "MJ12bot", "MJ12bot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Mnogosearch", "Mnogosearch", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "mogimogi", "mogimogi", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "MojeekBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Morning Paper", "Morning Paper", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "MSNBot", "msnbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "MSNBot-Media", "msnbot-media", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "MS Sharepoint Portal Server", "MS Search", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "MSIECrawler", "MSIECrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "MSRBOT", "MSRBOT", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "NaverBot", "NaverBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "NetResearchServer", "NetResearchServer", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "NG-Search", "NG-Search", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "nicebot", "nicebot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "noxtrumbot", "noxtrumbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "NuSearch Spider", "NuSearch Spider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "NutchCVS", "NutchCVS", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "obot", "; obot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "OmniExplorer", "OmniExplorer_Bot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "OOZBOT", "OOZBOT", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Orbiter", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "PolyBot", "/polybot/", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Pompos", "Pompos", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Picsearch", "psbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Picsearch", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "RAMPyBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "RufusBot", "RufusBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "SandCrawler", "SandCrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "SBIder", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Screaming Frog SEO Spider", "Screaming Frog SEO Spider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Scrubby", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "SearchSight", "SearchSight", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Seekbot", "Seekbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Seekbot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "semanticdiscovery", "semanticdiscovery", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Sensis Web Crawler", "Sensis Web Crawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "SEOChat::Bot", "SEOChat::Bot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Shim-Crawler", "Shim-Crawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "ShopWiki", "ShopWiki", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Shoula robot", "Shoula robot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Simpy", "www.simpy.com", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Slurp", "/slurp.html", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Snappy", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "sogou spider", "sogou spider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Speedy Spider", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Sqworm", "Sqworm", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "StackRambler", "StackRambler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "SurveyBot", "SurveyBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Susie", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "SynooBot", "SynooBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "TerrawizBot", "TerrawizBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "TheSuBot", "TheSuBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "TinEye", "TinEye", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "TurnitinBot", "TurnitinBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "TurnitinBot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Updated! search robot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Vagabondo", "Vagabondo", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Verity Ultraseek", "k2spider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "VoilaBot", "VoilaBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Vortex", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "Vspider", "vspider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "VYU2", "VYU2", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "W3CRobot", "W3CRobot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "webcollage", "webcollage", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "WebSearch", "WebSearch.com.au", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "wf84", "[wf84]", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "WoFindeIch Robot", "WoFindeIch Robot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Xaldon_WebSpider", "Xaldon_WebSpider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "ZyBorg", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "yacy", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrawlerBot, "Yahoo! Slurp", "Yahoo! Slurp", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "YahooSeeker", "YahooSeeker", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "Zao", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "zspider", "zspider", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCrawlerBot, "ZyBorg", "ZyBorg", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "", "webcrawler", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "", "/robot.html", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eCrawlerBot, "", "/crawler.html", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eOfflineBrowserBot, "HTMLParser", "HTMLParser", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eOfflineBrowserBot, "Offline Explorer", "Offline Explorer", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eOfflineBrowserBot, "SuperBot", "SuperBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eOfflineBrowserBot, "Web Downloader", "Web Downloader", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eOfflineBrowserBot, "WebCopier", "WebCopier", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eOfflineBrowserBot, "WebZIP", "WebZIP", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "AbiLogicBot", "AbiLogicBot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "InfoWizards", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "Html Link Validator", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "Link Sleuth", "Link Sleuth", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "Link Valet", "Link Valet", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "Link Validity Check", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "Linkbot", "Linkbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eLinkCheckerBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eLinkCheckerBot, "LinkWalker", "LinkWalker", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "Mojoo Robot", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "Notifixious", "Notifixious", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "REL Link Checker Lite", "REL Link Checker Lite", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "SafariBookmarkChecker", "SafariBookmarkChecker", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "SiteBar", "SiteBar", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "Vivante Link Checker", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLinkCheckerBot, "W3C-checklink", "W3C-checklink", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "Xenu Link Sleuth", "Xenu Link Sleuth", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLinkCheckerBot, "Zealbot", "Zealbot", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eValidatorBot, "CSE HTML Validator", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eValidatorBot, "CSSCheck", "CSSCheck", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eValidatorBot, "P3P Validator", "P3P Validator", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eValidatorBot, "W3C_CSS_Validator", "W3C_CSS_Validator", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eValidatorBot, "W3C_Validator", "W3C_Validator", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eValidatorBot, "WDG_Validator", "WDG_Validator", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Biopython Project", "BiopythonClient", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "BioJava Project", "Biojava", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "", nullptr, CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eScriptBot, "Jakarta Commons HttpClient", "Apache-HttpClient", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eScriptBot, "Jakarta Commons HttpClient", "Jakarta Commons-HttpClient", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eScriptBot, "Java", "Java/", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Snoopy", "Snoopy", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "libwww-perl", "libwww-perl", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eScriptBot, "LWP", "LWP::Simple", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eScriptBot, "lwp-trivial", "lwp-", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eScriptBot, "MATLAB", "MATLAB ", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Microsoft Data Access", "Microsoft Data Access", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Microsoft URL Control", "Microsoft URL Control", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Microsoft-ATL-Native", "Microsoft-ATL-Native", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "PycURL", "PycURL", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Python-urllib", "Python-urllib", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eScriptBot, "Wget", "Wget", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eAirEdge, "AIR-EDGE", "DDIPOCKET", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eAirEdge, "AIR-EDGE", "PDXGW", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eAirEdge, "AIR-EDGE", "ASTEL", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eAvantGo, "AvantGo", "AvantGo", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eBlackberry, "Blackberry", "BlackBerry", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eDoCoMo, "DoCoMo", "DoCoMo", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eEudoraWeb, "EudoraWeb", "EudoraWeb", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformPalm, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eMinimo, "Minimo", "Minimo", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eNetFront, "NetFront", "NetFront", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eUpBrowser, "OpenWave/UP.Browser", "UP.Browser", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eOperaMini, "Opera Mini", "Opera Mini", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eOperaMobile, "Opera Mobile", "Opera Mobi", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::ePocketIE, "Pocket Internet Explorer", "MSPIE", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::ePocketIE, "Pocket Internet Explorer", "PIE", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::ePlucker, "Plucker", "Plucker", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::ePocketLink, "PocketLink", "PocketLink", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::ePocketLink, "PocketLink", "PLink", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::ePolaris, "Polaris Browser", "POLARIS", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eReqwireless, "Reqwireless Webviewer", "ReqwirelessWeb", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eReqwireless, "Reqwireless Webviewer", "Reqwireless", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eSemcBrowser, "Sony Ericsson SEMC-Browser", "SEMC-Browser", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eObigo, "Teleca/Obigo", "Teleca", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eObigo, "Teleca/Obigo", "AU-MIC-", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eObigo, "Teleca/Obigo", "AU-OBIGO", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eUZardWeb, "uZard Web", "uZardWeb", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eVodafoneLive, "Vodafone Live!", "Vodafone", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eXiino, "Xiino", "Xiino", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformPalm, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eEdgeBrowser, "Microsoft Edge", "Edge", CCgiUserAgent::eEngineEdge, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eBeonex, "Beonex", "Beonex", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eCamino, "Camino", "Camino", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eChimera, "Chimera", "Chimera", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eFirefox, "Firefox", "Firefox", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eFirefox, "Firebird", "Firebird", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eFlock, "Flock", "Flock", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eIceCat, "IceCat", "IceCat", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eIceweasel, "Iceweasel", "Iceweasel", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eGaleon, "Galeon", "Galeon", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eGranParadiso, "GranParadiso", "GranParadiso", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eKazehakase, "Kazehakase", "Kazehakase", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eKMeleon, "K-Meleon", "K-Meleon", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eKNinja, "K-Ninja", "K-Ninja", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eMadfox, "Madfox", "Madfox", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eMultiZilla, "MultiZilla", "MultiZilla", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eNetscape, "Netscape", "Netscape6", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eNetscape, "Netscape", "Netscape7", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eNetscape, "Netscape", "Netscape", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eNetscape, "Netscape", "NS8", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eSeaMonkey, "SeaMonkey", "SeaMonkey", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eSeaMonkey, "SeaMonkey", "Seamonkey", CCgiUserAgent::eEngineGecko, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eAcooBrowser, "Acoo Browser", "Acoo Browser", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eAolBrowser, "AOL Browser", "America Online Browser", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eAolBrowser, "AOL Browser", " AOL", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eAvantBrowser, "Avant Browser", "Avant Browser", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eCrazyBrowser, "Crazy Browser", "Crazy Browser", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eEnigmaBrowser, "Enigma Browser", "Enigma Browser", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eIRider, "iRider", "iRider", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eMaxthon, "Maxthon", "Maxthon", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eMaxthon, "MyIE2", "MyIE2", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eNetCaptor, "NetCaptor", "NetCaptor", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eInternetExplorer, "Internet Explorer", "Internet Explorer", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eInternetExplorer, "Internet Explorer", "MSIE", CCgiUserAgent::eEngineTrident, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eChrome, "Google Chrome", "Chrome", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eFluid, "Fluid", "Fluid", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eMobileSafari, "Mobile Safari", "Mobile Safari", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformMobileDevice, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eMidori, "Midori", "Midori", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eMidori, "Midori", "midori", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eNetNewsWire, "NetNewsWire", "NetNewsWire", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eOmniWeb, "OmniWeb", "OmniWeb", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eQtWeb, "QtWeb", "QtWeb Internet Browser", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eSafari, "Safari", "Safari", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eShiira, "Shiira", "Shiira", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eStainless, "Stainless", "Stainless", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eICab, "iCab", "iCab", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::ePapers, "Papers", "Papers", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eKonqueror, "Konqueror", "Konqueror", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eLynx, "Lynx", "Lynx", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eLynx, "ELynx", "ELynx", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eOregano, "Oregano", "Oregano2", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eOregano, "Oregano", "Oregano", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInComment },
    { CCgiUserAgent::eOpera, "Opera", "Opera", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment | CCgiUserAgent::fInAppToken | CCgiUserAgent::fInUnused },
    { CCgiUserAgent::eUCBrowser, "UC Browser", "UCBrowser", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInAppToken },
    { CCgiUserAgent::eUCBrowser, "UC Browser", "UCWEB", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent | CCgiUserAgent::fInComment },
    { CCgiUserAgent::eW3m, "w3m", "w3m", CCgiUserAgent::eEngineUnknown, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
    { CCgiUserAgent::eCheckHttp, "check_http (nagios-plugins)", "check_http", CCgiUserAgent::eEngineBot, CCgiUserAgent::ePlatformUnknown, CCgiUserAgent::fInWholeAgent },
};
// Stops the build when a row is added or lost by accident. Change the number together with the
// table, and choose the place of a new row with care, as an earlier row hides later ones that
// match the same text.
static_assert(sizeof(s_AgentTable) / sizeof(s_AgentTable[0]) == 293,
              "the recognition table has 293 rows");

// For lists that contain a line feed. Blanks and semicolons then belong to the patterns, so a
// pattern such as "Foo Phone" can be written.
const char* const kMultiLinePatternDelimiters = "\n";
// For lists on one line. A blank is a delimiter here, so "Foo Phone" becomes the two patterns
// "Foo" and "Phone", and either one is enough for a match.
const char* const kSingleLinePatternDelimiters = " ;\t|~";

// Returns the index of the first character at or after pos that is no digit, or the text's size
// when digits run to the end. A pos at or past the end comes back unchanged.
size_t s_SkipDigits(const std::string& str, size_t pos)
{
    while (pos < str.size()  &&  str[pos] >= '0'  &&  str[pos] <= '9') {
        ++pos;
    }
    return pos;
}

// Reads the decimal number that starts at pos and stops at the first character that can't belong
// to it: "0b" gives 0. The position must not lie beyond the end of the text; at the end itself the
// result is 0.
int s_ToInt(const std::string& str, size_t pos)
{
    return int(std::strtol(str.c_str() + pos, nullptr, 10));
}

// Reads up to three dot-separated numbers at pos into *ver. "52.0.2743.116" gives 52, 0, 2743 and
// drops the fourth part; "v1.4.15" gives 1, 4, 15; "85" gives 85, -1, -1. When no digit is found,
// *ver is left untouched, so a caller's earlier value survives a failed read. x_Parse depends on
// that: its version members start at -1 and stay there until a number is really found.
void s_ParseVersion(const std::string& str, size_t pos, CVersionInfo* ver)
{
    const size_t len = str.size();
    if (pos >= len) {
        return;
    }
    if (str[pos] == 'v') {
        // Skips the "v" of texts like "check_http/v1.4.15". A "v" at the very end has no number
        // behind it and counts as no version.
        if (++pos >= len) {
            return;
        }
    }
    if (str[pos] < '0'  ||  str[pos] > '9') {
        return;
    }
    // Parts that are absent stay at -1, which keeps "4.0" (4, 0, -1) apart from "4.0.0".
    int minor = -1, patch = -1;
    // The character at pos is known to be a digit, so the scan starts one further on.
    const size_t q = s_SkipDigits(str, pos + 1);
    // The dot must not be the last character: "5." gives 5, -1, -1. The text has at least one
    // character here, so len - 1 can't wrap.
    if (q < len - 1  &&  str[q] == '.') {
        minor = s_ToInt(str, q + 1);
        const size_t r = s_SkipDigits(str, q + 1);
        // The patch level is looked for only when there is a minor number, so the parts are filled
        // from left to right without gaps.
        if (r < len - 1  &&  str[r] == '.') {
            patch = s_ToInt(str, r + 1);
        }
    }
    ver->SetVersion(s_ToInt(str, pos), minor, patch);
}

// Works on a copy, because the table keys and markers passed in are constant literals.
std::string s_Lower(const char* str)
{
    std::string s(str);
    NStr::ToLower(s);
    return s;
}

// Adds the patterns of one list to out. The list is taken by value so that it can be put in lower
// case here. Each call chooses its own delimiters, so a multi-line configured list and a one-line
// list from the caller can be used in the same check.
void s_SplitPatterns(std::string list, bool lower, std::list<std::string>& out)
{
    if (list.empty()) {
        return;
    }
    // In case-insensitive mode the agent text is stored in lower case, so a pattern with a capital
    // letter could never match without this.
    if (lower) {
        NStr::ToLower(list);
    }
    // A single line feed anywhere, even at the end, switches the whole list to multi-line rules.
    // "FOO PHONE\n" is one pattern, "FOO PHONE" two.
    const char* delim = list.find('\n') != std::string::npos
        ? kMultiLinePatternDelimiters : kSingleLinePatternDelimiters;
    // Empty pieces must not get through: an empty pattern is found in every text and would turn
    // every verdict around.
    NStr::Split(list, delim, out,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
}

// The running CGI application's request first, then the general
// application's environment, then the process environment.
std::string s_GetUserAgentText(void)
{
    {
        // Held while the application pointers are fetched and used. The inner block releases the
        // mutex before the process environment is read, and the results are returned as strings of
        // their own.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        // When a CGI application exists, its request is the final word. An empty property is
        // returned as it is, without a look at the sources below.
        if (CCgiApplication* cgi = CCgiApplication::Instance()) {
            return cgi->x_GetContext().GetRequest().GetProperty(eCgiProp_HttpUserAgent);
        }
        // Reached only when there is no CGI application. Here too the application's own
        // environment decides, even if the variable is empty there.
        if (CVornApplication* app = CVornApplication::Instance()) {
            return app->GetEnvironment().Get("HTTP_USER_AGENT");
        }
    }
    const char* text = std::getenv("HTTP_USER_AGENT");
    // getenv gives null for a variable that is not set, and a std::string must not be built from
    // null.
    return text ? text : std::string();
}

} // namespace


// Describes the current client, whose text is looked up by s_GetUserAgentText. If there is no
// text, the object stays in the cleared state: unknown browser, engine and platform, versions at
// -1, no device bits.
CCgiUserAgent::CCgiUserAgent(TParseFlags flags)
    : m_ParseFlags(flags)
{
    // Needed here because x_Parse, which clears the members itself, is not called for an empty
    // text.
    x_Init();
    const std::string text = s_GetUserAgentText();
    // An empty text has nothing to match, so the parse is skipped. The other constructor and Reset
    // do run it on an empty text.
    if ( !text.empty() ) {
        x_Parse(text);
    }
}

// Parses the given text and ignores the environment. x_Parse starts with x_Init, so the members
// need no clearing first.
CCgiUserAgent::CCgiUserAgent(const std::string& user_agent, TParseFlags flags)
    : m_ParseFlags(flags)
{
    x_Parse(user_agent);
}

// Replaces the text and every result derived from it. The flags given at construction stay in
// force, so an object built with fCaseInsensitive goes on matching that way.
void CCgiUserAgent::Reset(const std::string& user_agent)
{
    x_Parse(user_agent);
}

// Puts every result into its "not known" state but leaves m_ParseFlags alone. Nothing from an
// earlier text may remain, because the steps of x_Parse test the members to see whether an earlier
// step has already decided.
void CCgiUserAgent::x_Init(void)
{
    m_AgentText.clear();
    m_BrowserKind = eUnknownBrowser;
    m_BrowserLabel.clear();
    // -1 marks a part that is not known. Later code compares the major number with -1 to see
    // whether a version was found, and 0 would not do, as it can be a real version.
    m_BrowserVer.SetVersion(-1, -1, -1);
    m_EngineKind = eEngineUnknown;
    m_EngineVer.SetVersion(-1, -1, -1);
    m_MozillaVer.SetVersion(-1, -1, -1);
    m_PlatformKind = ePlatformUnknown;
    // Zero means that no device was recognised, and IsMobileDevice takes its starting answer from
    // exactly this test.
    m_DeviceBits = 0;
}

// Gives the engine kind as text. There is no default label, so compilers that warn about unhandled
// enumerators can point here when a kind is added; a value outside the list gives an empty string.
std::string CCgiUserAgent::GetEngineName(void) const
{
    switch (m_EngineKind) {
    case eEngineUnknown: return "Unknown";
    case eEngineTrident: return "Trident";
    case eEngineEdge:    return "Edge";
    case eEngineBlink:   return "Blink";
    case eEngineKHTML:   return "KHTML";
    case eEngineWebKit:  return "WebKit";
    case eEngineBot:     return "Bot";
    case eEngineGecko:   return "Gecko";
    }
    return std::string();
}

// Works like GetEngineName: every listed kind has a name, and other values fall through to the
// empty string. "Unknown" is therefore the name of a real state, while empty means a value without
// a case.
std::string CCgiUserAgent::GetPlatformName(void) const
{
    switch (m_PlatformKind) {
    case ePlatformUnknown:      return "Unknown";
    case ePlatformWindows:      return "Windows";
    case ePlatformMac:          return "Mac";
    case ePlatformUnix:         return "Unix";
    case ePlatformAndroid:      return "Android";
    case ePlatformPalm:         return "Palm";
    case ePlatformSymbian:      return "Symbian";
    case ePlatformWindowsCE:    return "WindowsCE";
    case ePlatformMobileDevice: return "MobileDevice";
    }
    return std::string();
}

// Tells whether the marker occurs anywhere in the stored text. In case-insensitive mode the text
// was put in lower case by x_Parse, so only the marker has to be converted here. It reads
// m_AgentText, which must be set before a check that uses it.
bool CCgiUserAgent::x_Contains(const char* marker) const
{
    if (m_ParseFlags & fCaseInsensitive) {
        return m_AgentText.find(s_Lower(marker)) != std::string::npos;
    }
    return m_AgentText.find(marker) != std::string::npos;
}

// Looks for the first table row allowed in this region whose key occurs in the token, and copies
// its verdict into the members. It returns false and changes nothing when no row fits. x_Parse
// ignores the result and tests m_BrowserKind instead, which works because no row carries the
// unknown kind. An empty token matches nothing, since no key is empty.
bool CCgiUserAgent::x_ParseToken(const std::string& token, int where)
{
    const bool lower = (m_ParseFlags & fCaseInsensitive) != 0;
    for (const SAgentTableRow& row : s_AgentTable) {
        // Rows without a key must be passed over before the key is used, as a std::string can't be
        // made from null.
        if ( !(row.positions & std::uint32_t(where))  ||  !row.key ) {
            continue;
        }
        const std::string key = lower ? s_Lower(row.key) : std::string(row.key);
        // The table's order decides, not the position in the token: in "Chrome/52.0 Safari/537.36
        // Edge/14.14393" the Edge row wins, although its key comes last, because it stands above
        // the other two.
        const size_t pos = token.find(key);
        if (pos == std::string::npos) {
            continue;
        }
        // From here on the row has won; even if no version can be read, the search does not go on
        // to later rows.
        m_BrowserKind = row.kind;
        m_BrowserLabel = row.label;
        m_EngineKind = row.engine;
        // Keeps a platform set earlier from being wiped by a row that knows nothing about it.
        if (row.platform != ePlatformUnknown) {
            m_PlatformKind = row.platform;
        }
        // Index just behind the key. A match implies a token that is not empty, so size() - 1
        // below can't wrap.
        const size_t end = pos + key.size();
        // A version needs a separator and at least one character after it. "Googlebot/2.1" gives
        // 2.1, "Googlebot/" none, and "Googlebot-2.1" none because "-" is no separator.
        if (end < token.size() - 1  &&  (token[end] == ' '  ||  token[end] == '/')) {
            s_ParseVersion(token, end + 1, &m_BrowserVer);
        }
        return true;
    }
    return false;
}

// Runs the whole recognition in a fixed order: split off the application token and look it up,
// treat "Mozilla/" texts, fall back to the whole text, correct Internet Explorer and the engine,
// refine the version, apply robot lists, then find platform and device. Early steps leave the kind
// unknown when they fail, and later ones act only on what is still open or known to be misleading.
// Moving a step changes results; the device checks, for instance, read the browser and platform
// kinds.
void CCgiUserAgent::x_Parse(const std::string& user_agent)
{
    x_Init();
    const bool lower = (m_ParseFlags & fCaseInsensitive) != 0;
    // Outer blanks are removed, so a text of blanks only becomes empty and ends with all results
    // unknown.
    m_AgentText = NStr::TruncateSpaces(user_agent);
    // Lower case is applied to the stored text itself, so GetAgentText returns the converted form
    // in this mode.
    if (lower) {
        NStr::ToLower(m_AgentText);
    }
    // A reference to the member, not a copy. The text must not change after this point, because n
    // and all positions below refer to it.
    const std::string& text = m_AgentText;
    const size_t n = text.size();
    // Finds a marker in the whole text, adjusted to the letter case mode. The step widths used
    // below are marker lengths, which lowering does not change.
    auto find = [&](const char* marker) {
        return lower ? text.find(s_Lower(marker)) : text.find(marker);
    };
    // Adjusts a mask or marker in the same way. The mask comparisons are always case-exact, so the
    // pattern itself has to match the stored form of the text.
    auto mask = [&](const char* m) {
        return lower ? s_Lower(m) : std::string(m);
    };

    // The application token: after the last ")" or, when the text ends in
    // one, between the ")" before it and the next "(".
    std::string app;
    // Stays false when the text has no ")" or nothing usable around it; then no application rows
    // are tried and app stays empty for the version step further down.
    bool have_app = false;
    const size_t last = text.rfind(')');
    if (last != std::string::npos) {
        // Usual shape: in "Mozilla/5.0 (X) Chrome/52.0 Safari/537.36" the token is " Chrome/52.0
        // Safari/537.36". Its leading blank is kept, and the search for " Version/" relies on it.
        if (last + 1 < n) {
            app = text.substr(last + 1);
            have_app = true;
        } else if (n > 4) {
            // More than four characters means that last is at least 4, so last - 1 can't wrap
            // below zero. A short text such as "ab)" gets no application token.
            const size_t prev = text.rfind(')', last - 1);
            if (prev != std::string::npos) {
                // In "... Linux) KHTML/3.5.5 (like Gecko)" this finds the bracket before "like",
                // and the token becomes " KHTML/3.5.5 ". With two closing brackets and no opening
                // one between them there is no token.
                const size_t open = text.find('(', prev + 1);
                if (open != std::string::npos) {
                    app = text.substr(prev + 1, open - prev - 1);
                    have_app = true;
                }
            }
        }
    }
    // The result needs no check: after a miss the browser kind is still unknown, and that is what
    // the next steps look at.
    if (have_app) {
        x_ParseToken(app, fInAppToken);
    }

    // On phones the token reads like "Version/9.0 Mobile/13B143 Safari/601.1", where the word
    // between "Mobile" and "Safari" keeps the "Mobile Safari" row from matching. The kind is
    // corrected here, while the label stays "Safari". Setting the platform now also keeps "like
    // Mac OS X" from turning an iPhone into a Mac later.
    if (m_BrowserKind == eSafari  &&  find(" Mobile/") != std::string::npos) {
        m_BrowserKind = eMobileSafari;
        m_PlatformKind = ePlatformMobileDevice;
    }

    // Most browsers start with "Mozilla/", so the prefix alone says little. This block notes its
    // version and, if the application token gave no answer, decides between an original Mozilla or
    // Netscape text and a "compatible" one.
    if (NStr::MatchesMask(text, mask("Mozilla/*"), NStr::eCaseExact)) {
        // 8 is the length of "Mozilla/".
        s_ParseVersion(text, 8, &m_MozillaVer);
        // A robot found in the application token keeps its Bot engine, even if it copies a
        // browser's "rv:" part.
        if (m_EngineKind != eEngineBot) {
            // A revision normally belongs to Gecko and is stored as such. Internet Explorer 11
            // sends one too; the Trident step below needs the number stored here and replaces the
            // engine.
            const size_t rv = find("; rv:");
            if (rv != std::string::npos) {
                m_EngineKind = eEngineGecko;
                // 5 is the length of "; rv:".
                s_ParseVersion(text, rv + 5, &m_EngineVer);
            }
        }
        if (m_BrowserKind == eUnknownBrowser) {
            // Without "(compatible;" the text claims to be Mozilla itself, so the version behind
            // the prefix is the browser's own.
            if ( !NStr::MatchesMask(text, mask("Mozilla/*(compatible;*"),
                                    NStr::eCaseExact) ) {
                m_BrowserVer = m_MozillaVer;
                // "Mozilla/4.7 [en] (WinNT; U)" gives Netscape 4.7, while "Mozilla/5.0 ...
                // Gecko/20040803" gives Mozilla 5.0. A version that can't be read is -1 and falls
                // on the Netscape side.
                if (m_BrowserVer.GetMajor() <= 4) {
                    m_BrowserKind = eNetscape;
                    m_BrowserLabel = "Netscape";
                } else {
                    m_BrowserKind = eMozilla;
                    m_BrowserLabel = "Mozilla";
                    // Only the Mozilla side sets an engine. Texts of version 4 and below keep what
                    // was found before.
                    m_EngineKind = eEngineGecko;
                }
            } else {
                // A provisional kind: it stays if the comment names nothing known. Because it
                // differs from the unknown kind, it also keeps the whole text from being searched
                // afterwards, so a robot named outside the comment is not picked up there.
                m_BrowserKind = eMozillaCompatible;
                // 12 is the length of "(compatible;". The mask above has matched, so the marker is
                // known to be present and find can't fail.
                const size_t start = find("(compatible;") + 12;
                size_t end = start;
                // Finds the bracket that closes the comment. depth starts at 1 for the bracket
                // already passed, and inner pairs are counted, so "(compatible; A (b) C)" is taken
                // up to the last bracket. If the comment is never closed, as in "Mozilla/4.0
                // (compatible; MSIE 6.0", end reaches n and the rest of the text is used.
                for (int depth = 1;  end < n;  ++end) {
                    if (text[end] == ')'  &&  --depth == 0) {
                        break;
                    }
                    if (text[end] == '(') {
                        ++depth;
                    }
                }
                // The token excludes the closing bracket, so a version that ends the comment is
                // read in full. A hit replaces the provisional kind.
                x_ParseToken(text.substr(start, end - start), fInComment);
            }
        }
    }
    // Reached with an unknown kind only by texts that don't start with "Mozilla/", since the block
    // above always sets one. "Wget/1.12 (linux-gnu)" and "Opera/9.80 (X11; ...)" are recognised
    // here.
    if (m_BrowserKind == eUnknownBrowser) {
        x_ParseToken(text, fInWholeAgent);
    }

    // The engine token overrides the kind found so far: a shell such as Maxthon is reported as
    // Internet Explorer when its text also names Trident.
    const size_t trident = find(" Trident/");
    if (trident != std::string::npos) {
        m_BrowserKind = eInternetExplorer;
        m_EngineKind = eEngineTrident;
        m_BrowserLabel = "Internet Explorer";
        // Must come before the engine version is overwritten. For "Trident/7.0; rv:11.0" the
        // engine version holds 11.0 from the "rv:" part, which is really the browser's; afterwards
        // the engine gets 7.0. Without an "rv:" part this makes the browser version -1, and the
        // MSIE step below fills it in.
        m_BrowserVer = m_EngineVer;
        // 9 is the length of " Trident/", leading blank included.
        s_ParseVersion(text, trident + 9, &m_EngineVer);
    }
    // Edge's token carries a single number, which serves as both browser and engine version.
    if (m_EngineKind == eEngineEdge) {
        m_EngineVer = m_BrowserVer;
    }
    // Covers texts like "MSIE 8.0; Windows NT 6.1; Trident/4.0": the comment gave 8.0, the Trident
    // step replaced it by an unset engine version, and the number is now read again from the text.
    if (m_EngineKind == eEngineTrident  &&  m_BrowserVer.GetMajor() == -1) {
        CVersionInfo msie;
        // Blanks on both sides are part of the marker, so the number starts 6 characters further
        // on.
        const size_t pos = find(" MSIE ");
        if (pos != std::string::npos) {
            s_ParseVersion(text, pos + 6, &msie);
        }
        // Only Internet Explorer itself takes the MSIE number. A shell without a version of its
        // own keeps -1, because the number would describe the browser underneath.
        if (m_BrowserKind == eInternetExplorer) {
            m_BrowserVer = msie;
        }
    }

    // Tells whether the text is still to be searched for a WebKit or KHTML engine.
    bool detect = true;
    // Netscape above 5 is set to Gecko, since its table rows mostly name no engine: "Netscape/7.0"
    // ends up as Gecko. The search below still runs for it and may find another engine.
    if (m_BrowserKind == eNetscape  &&  m_BrowserVer.GetMajor() > 5) {
        m_EngineKind = eEngineGecko;
    } else if (m_EngineKind == eEngineTrident  ||  m_EngineKind == eEngineEdge) {
        // These two engines are final. An Edge text also contains "AppleWebKit/537.36" and would
        // be taken for Blink if the search ran.
        detect = false;
    }
    if (detect) {
        size_t pos = find(" AppleWebKit/");
        // Length of " AppleWebKit/"; it changes together with the marker when the shorter "
        // WebKit/" is tried.
        size_t skip = 13;
        if (pos == std::string::npos) {
            pos = find(" WebKit/");
            skip = 8;
        }
        if (pos != std::string::npos) {
            // WebKit is tested before KHTML because WebKit texts also say "(KHTML, like Gecko)";
            // in the other order they would all end up as KHTML.
            m_EngineKind = eEngineWebKit;
            s_ParseVersion(text, pos + skip, &m_EngineVer);
            // Exactly 537.36 with no third number is treated as Blink. A missing patch level is
            // -1, so "537.36.1" stays WebKit. The test works only after the version has been read
            // into m_EngineVer.
            if (m_EngineVer.GetMajor() == 537  &&  m_EngineVer.GetMinor() == 36
                &&  m_EngineVer.GetPatchLevel() == -1) {
                m_EngineKind = eEngineBlink;
            }
        } else if ((pos = find(" KHTML/")) != std::string::npos) {
            // 7 is the length of " KHTML/". "Konqueror/3.5; Linux) KHTML/3.5.5" gives engine
            // version 3.5.5.
            m_EngineKind = eEngineKHTML;
            s_ParseVersion(text, pos + 7, &m_EngineVer);
        } else if (find("KHTML,") != std::string::npos) {
            m_EngineKind = eEngineKHTML;
            // "KHTML," carries no number. The version is cleared so that one stored earlier for
            // another engine, such as an "rv:" value, is not reported for this one.
            m_EngineVer.SetVersion(-1, -1, -1);
        }
    }

    // Refines the version of a known browser that has an application token. It comes after the
    // engine search because the Safari branch works from the engine's version.
    if (m_BrowserKind != eUnknownBrowser  &&  !app.empty()) {
        const size_t pos = app.find(mask(" Version/"));
        if (pos != std::string::npos) {
            // " Version/", 9 characters long, holds the release when the number at the browser's
            // name is something else: "Opera/9.80 ... Version/12.16" becomes 12.16 and
            // "Version/5.0.5 Safari/533.21.1" becomes 5.0.5. If no digit follows, the earlier
            // version stays.
            s_ParseVersion(app, pos + 9, &m_BrowserVer);
        } else if (m_BrowserKind == eSafari
                   &&  (m_EngineKind == eEngineKHTML  ||  m_EngineKind == eEngineWebKit)) {
            // Older Safari texts have no "Version/", and the number behind "Safari/" is a build
            // number. The release is derived from the engine's major number instead. Mobile Safari
            // has a kind of its own by now and does not come here.
            const int m = m_EngineVer.GetMajor();
            // Includes -1, an engine without a readable version. The build number is dropped, and
            // the browser version becomes unknown.
            if (m <= 84) {
                m_BrowserVer.SetVersion(-1, -1, -1);
            } else if (m <= 123) {
                // Engine 85 to 123 gives 1.0. The tests go upward, so each limit only has to name
                // the top of its range.
                m_BrowserVer.SetVersion(1, 0, -1);
            } else if (m <= 311) {
                m_BrowserVer.SetVersion(1, 2, -1);
            } else if (m <= 411) {
                m_BrowserVer.SetVersion(1, 3, -1);
            } else if (m <= 419) {
                // Engine 412 to 419: "AppleWebKit/419.3 ... Safari/419.3" is reported as 2.0.
                m_BrowserVer.SetVersion(2, 0, -1);
            } else if (m <= 524) {
                m_BrowserVer.SetVersion(3, 0, -1);
            } else if (m <= 527) {
                // Engine 525 to 527 gives major 3 with no minor number. Above 527 no branch
                // applies and the number from the token remains, so "AppleWebKit/530 ...
                // Safari/530.1" stays 530.1.
                m_BrowserVer.SetVersion(3, -1, -1);
            }
        }
    }

    // Applies the configured robot lists once, during the parse, so that the engine kind already
    // carries the answer. IsBot relies on this when it is called without patterns, and IsBrowser
    // sees the changed engine as well.
    if (m_ParseFlags & fApplyBotLists) {
        // The current engine is the starting verdict: a robot can only be cleared by NotBots,
        // anything else only be added by Bots. Browser kind and label are left as they are.
        if (x_CheckPattern(ePatternBot, m_EngineKind == eEngineBot, true)) {
            m_EngineKind = eEngineBot;
        } else if (m_EngineKind == eEngineBot) {
            // The lists cleared the robot. Its real engine was never determined, so it becomes
            // unknown.
            m_EngineKind = eEngineUnknown;
        }
    }

    // A platform that a table row has named exactly, such as Palm, is kept. "Mobile device" is
    // only a general answer, so the more exact mobile platforms are still tried for it.
    if (m_PlatformKind == ePlatformUnknown  ||  m_PlatformKind == ePlatformMobileDevice) {
        // True when at least one marker occurs. The search covers the whole text, not only its
        // comment.
        auto any = [&](std::initializer_list<const char*> markers) {
            for (const char* m : markers) {
                if (x_Contains(m)) {
                    return true;
                }
            }
            return false;
        };
        // Android comes first because its texts also contain "Linux" and would otherwise be taken
        // for Unix.
        if (any({"Android"})) {
            m_PlatformKind = ePlatformAndroid;
        } else if (any({"PalmSource", "PalmOS", "webOS"})) {
            m_PlatformKind = ePlatformPalm;
        } else if (any({"Symbian"})) {
            m_PlatformKind = ePlatformSymbian;
        } else if (any({"Windows CE", "IEMobile", "Window Mobile"})) {
            // Has to be tested before the plain "Win" marker, which "Windows CE" contains as well.
            m_PlatformKind = ePlatformWindowsCE;
        } else if (m_PlatformKind == ePlatformMobileDevice) {
            // a mobile device stays one
        } else if (any({"MacOS", "Mac OS", "Macintosh", "Mac_PowerPC"})) {
            // Desktop systems are reached only with the platform still unknown. The empty branch
            // above stops a mobile device here, so "like Mac OS X" in a phone's text does no harm.
            m_PlatformKind = ePlatformMac;
        } else if (any({"SunOS", "Linux", "FreeBSD", "NetBSD", "OpenBSD", "IRIX",
                        "nagios-plugins"})) {
            // "nagios-plugins" stands among the system names so that check_http texts, which name
            // no system, are counted as Unix.
            m_PlatformKind = ePlatformUnix;
        } else if (any({"Win"})) {
            // The shortest and most general marker comes last: it covers "Windows NT", "WinNT" and
            // "Win64" alike.
            m_PlatformKind = ePlatformWindows;
        }
    }

    // Without this flag the bits below come from built-in markers only, and the configured lists
    // are consulted later, at each query.
    const bool lists = (m_ParseFlags & fApplyDeviceLists) != 0;
    // The first check that succeeds decides, so a text with both tablet and phone markers is
    // stored as a tablet. The checks need browser and platform kinds in their final form, which is
    // why they stand at the end.
    if (x_CheckPattern(ePatternTablet, false, lists)) {
        m_DeviceBits = fTabletDevice;
    } else if (x_CheckPattern(ePatternPhone, false, lists)) {
        m_DeviceBits = fPhoneDevice;
    } else if (x_CheckPattern(ePatternMobile, false, lists)) {
        // Stored when the text is mobile but neither check above could say which kind. Both the
        // phone and the tablet query find their bit in this value.
        m_DeviceBits = fMobileDevice;
    }
    // A device contradicts an unknown or desktop platform. An iPad text is first taken for a Mac
    // because of "like Mac OS X" and is corrected here. The comparison depends on the enumerators'
    // order: the desktop kinds must stay at or below ePlatformUnix and the mobile ones above it.
    if (m_DeviceBits  &&  m_PlatformKind <= ePlatformUnix) {
        m_PlatformKind = ePlatformMobileDevice;
    }
}

// Decides one yes or no question in two stages. The caller's status and the built-in markers give
// a verdict; then, if use_lists is set, the list that argues against that verdict is searched and
// one match turns it around. A "no" reads the configured positive list and include_patterns, a
// "yes" the configured Not list and exclude_patterns. With no patterns the first verdict stands.
// Nothing in the object is changed, so the method serves both x_Parse and the const queries.
bool CCgiUserAgent::x_CheckPattern(EPatternKind kind, bool status, bool use_lists,
                                   const std::string& include_patterns,
                                   const std::string& exclude_patterns) const
{
    auto any = [&](std::initializer_list<const char*> markers) {
        for (const char* m : markers) {
            if (x_Contains(m)) {
                return true;
            }
        }
        return false;
    };
    bool verdict = status;
    switch (kind) {
    case ePatternPhone:
        // These three platforms count as phones whatever the status or markers say; only the lists
        // can take that back.
        if (m_PlatformKind == ePlatformPalm  ||  m_PlatformKind == ePlatformSymbian
            ||  m_PlatformKind == ePlatformWindowsCE) {
            verdict = true;
        } else {
            // Besides words in the text, browser kinds that the table has recognised count too, so
            // a text without a phone name can still be a phone through Opera Mini, for example.
            verdict = status
                ||  any({"iPhone", "iPod", "Nokia", "SonyEricsson", "J-PHONE"})
                ||  m_BrowserKind == eBlackberry  ||  m_BrowserKind == eDoCoMo
                ||  m_BrowserKind == eOperaMini  ||  m_BrowserKind == ePocketIE
                ||  m_BrowserKind == eReqwireless  ||  m_BrowserKind == eSemcBrowser;
        }
        break;
    case ePatternTablet:
        // The punctuation and blanks in the markers are deliberate parts of the search: "iPad;"
        // matches the start of a comment, not just any word beginning with those letters.
        verdict = status
            ||  any({"Tablet;", " Tablet ", "iPad;", "Nexus 7", "Nexus 10"});
        // Chrome on Android adds "Mobile" on phones and leaves it out on tablets. "Nexus 9 ...
        // Chrome/52.0 Safari" is a tablet by this rule, "Nexus 5 ... Chrome/52.0 Mobile Safari" is
        // not.
        if (m_PlatformKind == ePlatformAndroid  &&  m_BrowserKind == eChrome
            &&  !x_Contains("Mobile")) {
            verdict = true;
        }
        break;
    case ePatternMobile:
        // Relies on the enumerators between Android and MobileDevice all being mobile platforms. A
        // desktop platform placed inside that range would make its texts mobile.
        if (m_PlatformKind >= ePlatformAndroid  &&  m_PlatformKind <= ePlatformMobileDevice) {
            verdict = true;
        } else {
            verdict = status
                ||  any({"Mobile;", "LGE-", "LG/U", "Maemo", "MOT-", "Samsung",
                         "HP iPAQ", "UP.Link", "PlayStation Portable"});
        }
        break;
    // Robots have no built-in markers here; the caller's status, taken from the engine, is the
    // whole verdict.
    case ePatternBot:
        break;
    }
    // x_Parse comes out here for its device checks when the lists are to be left to the queries.
    if ( !use_lists ) {
        return verdict;
    }

    // Holds the one configured list that could change the verdict. The parameters are read at
    // every call, so a changed default acts on the next query of an object that already exists.
    std::string configured;
    switch (kind) {
    case ePatternPhone:
        configured = verdict ? CParam<SVornParamDesc_CGI_NotPhoneDevices>::GetDefault()
                             : CParam<SVornParamDesc_CGI_PhoneDevices>::GetDefault();
        break;
    case ePatternTablet:
        configured = verdict ? CParam<SVornParamDesc_CGI_NotTabletDevices>::GetDefault()
                             : CParam<SVornParamDesc_CGI_TabletDevices>::GetDefault();
        break;
    case ePatternMobile:
        configured = verdict ? CParam<SVornParamDesc_CGI_NotMobileDevices>::GetDefault()
                             : CParam<SVornParamDesc_CGI_MobileDevices>::GetDefault();
        break;
    case ePatternBot:
        // This choice between the lists depends on the verdict alone and not on a robot mask,
        // which this method never sees.
        configured = verdict ? CParam<SVornParamDesc_CGI_NotBots>::GetDefault()
                             : CParam<SVornParamDesc_CGI_Bots>::GetDefault();
        break;
    }
    const bool lower = (m_ParseFlags & fCaseInsensitive) != 0;
    std::list<std::string> patterns;
    s_SplitPatterns(configured, lower, patterns);
    // The caller's patterns join the configured ones in one list and carry the same weight; they
    // add to the configuration and do not replace it.
    s_SplitPatterns(verdict ? exclude_patterns : include_patterns, lower, patterns);
    for (const std::string& p : patterns) {
        // A plain substring search without wildcards. Text and patterns are already in the same
        // letter case, so no conversion is needed.
        if (m_AgentText.find(p) != std::string::npos) {
            // The first match is enough. Since all the patterns argue in the same direction, their
            // order does not matter.
            return !verdict;
        }
    }
    return verdict;
}

// Answers from the engine first, because a real layout engine means a browser and the Bot engine
// rules one out. Only texts with an unknown engine are judged by browser kind.
bool CCgiUserAgent::IsBrowser(void) const
{
    switch (m_EngineKind) {
    case eEngineTrident: case eEngineEdge: case eEngineBlink:
    case eEngineKHTML: case eEngineWebKit: case eEngineGecko:
        return true;
    case eEngineBot:
        return false;
    // Unknown engine: leaves the first switch and goes on to the browser kind below.
    default:
        break;
    }
    switch (m_BrowserKind) {
    // Browsers whose table rows name no engine and that don't belong to the two ranges below.
    // "Lynx/2.8.8" gets its answer here.
    case eICab: case eLynx: case eOpera: case eOregano: case ePapers: case eW3m:
    case eKonqueror:
        return true;
    default:
        // Two stretches of the enumeration count as browsers. The result depends on the declared
        // order, so a new kind put between these limits becomes a browser without any change here.
        return (m_BrowserKind >= eAirEdge  &&  m_BrowserKind <= eReqwireless)
            ||  (m_BrowserKind >= eSemcBrowser  &&  m_BrowserKind <= eXiino);
    }
}

// Tells whether the text is a robot of a kind in the mask. The stored verdict is only the starting
// point: unless the lists were applied by the parse and no patterns are given, x_CheckPattern may
// still turn it around. Such a match holds for any mask, so a text found in Bots is a robot even
// when only link checkers were asked for.
bool CCgiUserAgent::IsBot(TBotMask mask, const std::string& include_patterns,
                          const std::string& exclude_patterns) const
{
    bool status = false;
    if (m_EngineKind == eEngineBot) {
        // "Any" must be handled apart, since robots such as check_http, or a browser made a robot
        // by the Bots list, have a kind without a mask bit.
        if (mask == fBotAny) {
            status = true;
        } else if (m_BrowserKind >= eCrawlerBot  &&  m_BrowserKind <= eValidatorBot) {
            // The robot kinds are consecutive, and each has one bit: eCrawlerBot uses 1 << 1 = 2,
            // the next kind 1 << 2 = 4 and so on. The mask constants have to keep step with the
            // enumerators.
            status = (mask & (1u << (m_BrowserKind - eCrawlerBot + 1))) != 0;
        }
    }
    // The parse has already applied the lists. A second round would start from the changed verdict
    // and search the opposite list, so a text in both lists could be turned back. Patterns from
    // the caller still need the full check.
    if ((m_ParseFlags & fApplyBotLists)
        &&  include_patterns.empty()  &&  exclude_patterns.empty()) {
        return status;
    }
    return x_CheckPattern(ePatternBot, status, true, include_patterns, exclude_patterns);
}

// Starts from the stored phone bit, which is also set for devices known only as mobile, and lets
// the built-in markers and the lists have their say.
bool CCgiUserAgent::IsPhoneDevice(const std::string& include_patterns,
                                  const std::string& exclude_patterns) const
{
    const bool status = (m_DeviceBits & fPhoneDevice) != 0;
    // With the lists applied at parse time the bit is the final answer. Without the flag the
    // markers are searched again, so a text stored as a tablet can still answer yes here if it
    // also holds a phone marker.
    if ((m_ParseFlags & fApplyDeviceLists)
        &&  include_patterns.empty()  &&  exclude_patterns.empty()) {
        return status;
    }
    return x_CheckPattern(ePatternPhone, status, true, include_patterns, exclude_patterns);
}

// Works as IsPhoneDevice does, with the tablet bit and lists. A device known only as mobile
// answers yes to both, because its stored value contains both bits.
bool CCgiUserAgent::IsTabletDevice(const std::string& include_patterns,
                                   const std::string& exclude_patterns) const
{
    const bool status = (m_DeviceBits & fTabletDevice) != 0;
    // A pattern on either side is enough to leave the short way, and then the configured list that
    // argues against the current verdict is searched again along with it.
    if ((m_ParseFlags & fApplyDeviceLists)
        &&  include_patterns.empty()  &&  exclude_patterns.empty()) {
        return status;
    }
    return x_CheckPattern(ePatternTablet, status, true, include_patterns, exclude_patterns);
}

// True for phones, tablets and devices known only as mobile. It runs the three checks in a chain,
// so any of the three pairs of configured lists can change the outcome on the way.
bool CCgiUserAgent::IsMobileDevice(const std::string& include_patterns,
                                   const std::string& exclude_patterns) const
{
    // One set bit is enough, whichever kind of device it stands for.
    const bool status = m_DeviceBits != 0;
    if ((m_ParseFlags & fApplyDeviceLists)
        &&  include_patterns.empty()  &&  exclude_patterns.empty()) {
        return status;
    }
    // Each answer is the starting status of the next check. A phone found here enters the tablet
    // check as "yes", which means that NotTabletDevices is the list searched there and could turn
    // it to "no".
    bool result = x_CheckPattern(ePatternPhone, status, true);
    result = x_CheckPattern(ePatternTablet, result, true);
    // The caller's patterns are used only in this last step, so they act on the combined answer
    // and not separately on the phone and tablet checks.
    return x_CheckPattern(ePatternMobile, result, true, include_patterns, exclude_patterns);
}

} // namespace vorn
