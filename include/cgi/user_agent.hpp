/*
 * Turns a User-Agent text into stored facts: browser, engine, platform, versions and device bits.
 * The text enters through a constructor or Reset, and the plain getters just return what is held.
 * The bot and device questions are asked at call time instead, since they accept a mask or extra
 * include and exclude patterns. Parse flags are given at construction only, so a different set
 * needs a new object.
 */
#ifndef CGI___USER_AGENT__HPP
#define CGI___USER_AGENT__HPP

/// @file user_agent.hpp
/// Classification of a User-Agent text: browser or robot, versions,
/// engine, platform and device class.

#include <corelib/version.hpp>

#include <cstdint>
#include <string>

namespace vorn {

class CCgiUserAgent
{
public:
    // The explicit numbers equal what plain counting would give, for example eCheckHttp is 11 and
    // eBeonex 12. A name inserted just before such an anchor would silently share its value: one
    // added after eCheckHttp would also be 12. New kinds are therefore best given an unused
    // number.
    enum EBrowserKind : std::int32_t {
        eUnknownBrowser = 0,
        eInternetExplorer, eEdgeBrowser, eICab, eLynx, eNetscape, eOpera,
        eOregano, ePapers, eUCBrowser, eW3m, eCheckHttp,
        eBeonex = 12, eCamino, eChimera, eFirefox, eFlock, eIceCat, eIceweasel,
        eGaleon, eGranParadiso, eKazehakase, eKMeleon, eKNinja, eMadfox,
        eMultiZilla, eSeaMonkey,
        eAcooBrowser = 27, eAolBrowser, eAvantBrowser, eCrazyBrowser,
        eEnigmaBrowser, eIRider, eMaxthon, eNetCaptor,
        eChrome = 35, eFluid, eKonqueror, eMidori, eNetNewsWire, eOmniWeb,
        eQtWeb, eSafari, eShiira, eStainless,
        eCrawlerBot = 45, eOfflineBrowserBot, eScriptBot, eLinkCheckerBot,
        eValidatorBot,
        eAirEdge = 50, eAvantGo, eBlackberry, eDoCoMo, eEudoraWeb, eMinimo,
        eNetFront, eOperaMini, eOperaMobile, eUpBrowser, ePocketIE, ePlucker,
        ePocketLink, ePolaris, eReqwireless, eMobileSafari, eSemcBrowser,
        eObigo, eUZardWeb, eVodafoneLive, eXiino,
        eMozilla = 71, eMozillaCompatible = 72
    };

    // Engines borrow the number of a representative browser, so the values have gaps: Blink is 35,
    // KHTML 37, WebKit 42 and Gecko 71. Do not use them as array indexes, and renumbering the
    // browsers moves them too.
    enum EEngineKind : std::int32_t {
        eEngineUnknown = 0,
        eEngineTrident = eInternetExplorer,
        eEngineEdge    = eEdgeBrowser,
        eEngineBlink   = eChrome,
        eEngineKHTML   = eKonqueror,
        eEngineWebKit  = eSafari,
        eEngineBot     = eCrawlerBot,
        eEngineGecko   = eMozilla
    };

    enum EPlatformKind : std::int32_t {
        ePlatformUnknown = 0,
        ePlatformWindows,
        ePlatformMac,
        ePlatformUnix,
        ePlatformAndroid,
        ePlatformPalm,
        ePlatformSymbian,
        ePlatformWindowsCE,
        ePlatformMobileDevice
    };

    enum EParseFlags : std::uint32_t {
        fCaseInsensitive  = 2,
        fApplyBotLists    = 4,
        fApplyDeviceLists = 8
    };
    // An integer rather than the enum, because OR-ing flags gives values with no enumerator, such
    // as 4 | 8 = 12 for both kinds of lists.
    typedef std::uint32_t TParseFlags;

    // fMobileDevice is 2 | 4 = 6, so bits & fMobileDevice is nonzero for a phone or a tablet,
    // while == would demand both.
    enum EDeviceFlags : std::uint32_t {
        fPhoneDevice  = 2,
        fTabletDevice = 4,
        fMobileDevice = fPhoneDevice | fTabletDevice
    };
    typedef std::uint32_t TDeviceBits;

    // The bits follow the order of the bot kinds in EBrowserKind: kind 45 + n pairs with 2 << n,
    // so eScriptBot (47) goes with 8. Keep both lists in step. fBotAny covers the five named bits,
    // which add up to 62, and leaves room for more.
    enum EBotFlags : std::uint32_t {
        fBotCrawler        = 2,
        fBotOfflineBrowser = 4,
        fBotScript         = 8,
        fBotLinkChecker    = 16,
        fBotValidator      = 32,
        fBotAny            = 255
    };
    typedef std::uint32_t TBotMask;

    // Consecutive selectors for one pattern set, unlike the flag enums above; they must not be
    // OR-ed together.
    enum EPatternKind {
        ePatternPhone  = 0,
        ePatternTablet = 1,
        ePatternMobile = 2,
        ePatternBot    = 3
    };

    /// Position bits of the recognition table's rows.
    enum ETokenPosition : std::uint32_t {
        fInWholeAgent = 2,
        fInComment    = 4,
        fInAppToken   = 8,
        fInUnused     = 16     ///< carried by some rows, never looked up
    };

    /// The text of the running request, else of the environment.
    explicit CCgiUserAgent(TParseFlags flags = 0);
    // Not explicit, so a std::string converts silently to a parsed agent wherever one is expected,
    // with flags 0.
    CCgiUserAgent(const std::string& user_agent, TParseFlags flags = 0);

    void Reset(const std::string& user_agent);

    // Returns a reference into this object; a later Reset can change the text behind it, so copy
    // it if the old value is needed.
    const std::string& GetAgentText(void) const { return m_AgentText; }
    TParseFlags GetParseFlags(void) const { return m_ParseFlags; }
    EBrowserKind GetBrowserKind(void) const { return m_BrowserKind; }
    const std::string& GetBrowserLabel(void) const { return m_BrowserLabel; }
    const CVersionInfo& GetBrowserVer(void) const { return m_BrowserVer; }
    EEngineKind GetEngineKind(void) const { return m_EngineKind; }
    const CVersionInfo& GetEngineVer(void) const { return m_EngineVer; }
    const CVersionInfo& GetMozillaVer(void) const { return m_MozillaVer; }
    EPlatformKind GetPlatformKind(void) const { return m_PlatformKind; }
    TDeviceBits GetDeviceBits(void) const { return m_DeviceBits; }

    std::string GetEngineName(void) const;
    std::string GetPlatformName(void) const;

    bool IsBrowser(void) const;
    // The mask narrows the question to some bot classes: fBotCrawler | fBotScript, or 10, asks
    // about crawlers and scripts only.
    bool IsBot(TBotMask mask = fBotAny,
               const std::string& include_patterns = std::string(),
               const std::string& exclude_patterns = std::string()) const;
    bool IsPhoneDevice(const std::string& include_patterns = std::string(),
                       const std::string& exclude_patterns = std::string()) const;
    bool IsTabletDevice(const std::string& include_patterns = std::string(),
                        const std::string& exclude_patterns = std::string()) const;
    bool IsMobileDevice(const std::string& include_patterns = std::string(),
                        const std::string& exclude_patterns = std::string()) const;

private:
    void x_Init(void);
    void x_Parse(const std::string& user_agent);
    bool x_ParseToken(const std::string& token, int where);
    bool x_CheckPattern(EPatternKind kind, bool status, bool use_lists,
                        const std::string& include_patterns = std::string(),
                        const std::string& exclude_patterns = std::string()) const;
    bool x_Contains(const char* marker) const;

    std::string   m_AgentText;
    // The flags, kinds and device bits have no initializers here, so each constructor has to set
    // them before a getter reads them.
    TParseFlags   m_ParseFlags;
    EBrowserKind  m_BrowserKind;
    std::string   m_BrowserLabel;
    CVersionInfo  m_BrowserVer;
    EEngineKind   m_EngineKind;
    // Kept apart from the browser's version, since one text can carry separate numbers for the
    // browser, its engine and the Mozilla token.
    CVersionInfo  m_EngineVer;
    CVersionInfo  m_MozillaVer;
    EPlatformKind m_PlatformKind;
    TDeviceBits   m_DeviceBits;
};

} // namespace vorn

#endif // CGI___USER_AGENT__HPP
