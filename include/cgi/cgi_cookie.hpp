#ifndef CGI___CGI_COOKIE__HPP
#define CGI___CGI_COOKIE__HPP

/// @file cgi_cookie.hpp
/// HTTP cookies: one cookie, and the ordered set a request or response holds.

#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>

#include <ctime>
#include <set>
#include <string>

namespace vorn {

class CTime;

class CCgiCookie
{
public:
    enum EFieldType {
        eField_Name  = 0,
        eField_Value = 1,
        eField_Other = 2    ///< domain and path
    };
    enum EWriteMethod {
        eWriteAsResponse = 0,   ///< a "Set-Cookie: " header line
        eWriteAsRequest  = 1    ///< name=value as in a Cookie header
    };
    enum ECookieEncoding {
        eCookieEnc_Url   = 0,
        eCookieEnc_Quote = 1
    };
    enum EInvalidFlag {
        fValid         = 0,
        fInvalid_Name  = 1,
        fInvalid_Value = 2
    };
    typedef int TInvalidFlag;

    /// Throws CCgiCookieException for an empty name or a bad domain or path.
    CCgiCookie(const std::string& name, const std::string& value,
               const std::string& domain = std::string(),
               const std::string& path = std::string());
    CCgiCookie(const CCgiCookie& other) = default;

    const std::string& GetName(void) const { return m_Name; }
    const std::string& GetValue(void) const { return m_Value; }
    const std::string& GetDomain(void) const { return m_Domain; }
    const std::string& GetPath(void) const { return m_Path; }
    bool GetSecure(void) const { return m_Secure; }
    bool GetHttpOnly(void) const { return m_HttpOnly; }
    TInvalidFlag IsInvalid(void) const { return m_InvalidFlag; }

    void SetValue(const std::string& value) { m_Value = value; }
    /// Domain and path are checked as by the constructor.
    void SetDomain(const std::string& domain);
    void SetPath(const std::string& path);
    void SetExpDate(const tm& exp_date) { m_Expires = exp_date; }
    /// From a time in universal time, its fields as they stand.
    void SetExpTime(const CTime& exp_time);
    void SetSecure(bool secure) { m_Secure = secure; }
    void SetHttpOnly(bool http_only) { m_HttpOnly = http_only; }
    void SetInvalid(TInvalidFlag flag) { m_InvalidFlag |= flag; }
    void ResetInvalid(TInvalidFlag flag) { m_InvalidFlag &= ~flag; }

    /// Empties everything but the name.
    void Reset(void);
    /// Everything but the name and its invalid mark.
    void CopyAttributes(const CCgiCookie& cookie);

    /// False without an expiry date; throws CCgiException for null.
    bool GetExpDate(tm* exp_date) const;
    /// "Thu, 01 Jan 2015 10:00:00 GMT", or empty without an expiry date.
    std::string GetExpDate(void) const;

    /// Throws CCgiCookieException for a name or value that would break
    /// the header line, whatever the encoding.
    CVornOstream& Write(CVornOstream& os,
                        EWriteMethod wmethod = eWriteAsResponse,
                        NStr::EUrlEncode flag = NStr::eUrlEnc_FormKeepMarks) const;

    bool operator<(const CCgiCookie& cookie) const;
    struct PLessCPtr {
        bool operator()(const CCgiCookie* c1, const CCgiCookie* c2) const
        { return *c1 < *c2; }
    };

    /// Throws CCgiCookieException at the first banned or (but in a value)
    /// unprintable character.
    static void x_CheckField(const std::string& str, EFieldType ftype,
                             const char* banned_symbols,
                             const std::string* cookie_name = nullptr);
    static std::string x_EncodeCookie(const std::string& str, EFieldType ftype,
                                      NStr::EUrlEncode flag);

private:
    std::string  m_Name;
    std::string  m_Value;
    std::string  m_Domain;
    std::string  m_Path;
    tm           m_Expires;
    bool         m_Secure;
    bool         m_HttpOnly;
    TInvalidFlag m_InvalidFlag;
};

class CCgiCookies
{
public:
    enum EOnBadCookie {
        eOnBadCookie_Throw         = 0,
        eOnBadCookie_SkipAndError  = 1,
        eOnBadCookie_Skip          = 2,
        eOnBadCookie_StoreAndError = 3,
        eOnBadCookie_Store         = 4
    };
    enum ECheckResult {
        eCheck_Valid        = 0,
        eCheck_SkipInvalid  = 1,
        eCheck_StoreInvalid = 2
    };

    typedef std::set<CCgiCookie*, CCgiCookie::PLessCPtr> TSet;
    typedef TSet::iterator                TIter;
    typedef TSet::const_iterator          TCIter;
    typedef std::pair<TIter, TIter>       TRange;
    typedef std::pair<TCIter, TCIter>     TCRange;

    explicit CCgiCookies(NStr::EUrlEncode encode_flag = NStr::eUrlEnc_FormKeepMarks)
        : m_EncodeFlag(encode_flag), m_Secure(false) {}
    ~CCgiCookies(void) { Clear(); }

    NStr::EUrlEncode GetUrlEncodeFlag(void) const { return m_EncodeFlag; }
    void SetUrlEncodeFlag(NStr::EUrlEncode flag) { m_EncodeFlag = flag; }
    void SetSecureConnection(bool secure) { m_Secure = secure; }
    bool Empty(void) const { return m_Cookies.empty(); }

    /// Null when the policy dropped a bad cookie.
    CCgiCookie* Add(const std::string& name, const std::string& value,
                    const std::string& domain, const std::string& path,
                    EOnBadCookie on_bad_cookie = eOnBadCookie_SkipAndError);
    CCgiCookie* Add(const std::string& name, const std::string& value,
                    EOnBadCookie on_bad_cookie = eOnBadCookie_SkipAndError);
    CCgiCookie* Add(const CCgiCookie& cookie);
    void Add(const CCgiCookies& cookies);
    /// Parses a Cookie header.
    void Add(const std::string& str,
             EOnBadCookie on_bad_cookie = eOnBadCookie_SkipAndError);

    CCgiCookie* Find(const std::string& name, const std::string& domain,
                     const std::string& path);
    const CCgiCookie* Find(const std::string& name, const std::string& domain,
                           const std::string& path) const;
    CCgiCookie* Find(const std::string& name, TRange* range = nullptr);
    const CCgiCookie* Find(const std::string& name, TCRange* range = nullptr) const;

    const TSet& GetAll(void) const { return m_Cookies; }

    bool   Remove(CCgiCookie* cookie, bool destroy = true);
    size_t Remove(TRange& range, bool destroy = true);
    void   Clear(void);

    CVornOstream& Write(CVornOstream& os,
                        CCgiCookie::EWriteMethod wmethod
                        = CCgiCookie::eWriteAsResponse) const;

    static ECheckResult x_CheckField(const std::string& str,
                                     CCgiCookie::EFieldType ftype,
                                     const char* banned_symbols,
                                     EOnBadCookie on_bad_cookie,
                                     const std::string* cookie_name = nullptr);

private:
    CCgiCookies(const CCgiCookies&) = delete;
    CCgiCookies& operator=(const CCgiCookies&) = delete;

    NStr::EUrlEncode m_EncodeFlag;
    TSet             m_Cookies;
    bool             m_Secure;
};

inline CVornOstream& operator<<(CVornOstream& os, const CCgiCookie& cookie)
{
    return cookie.Write(os);
}

inline CVornOstream& operator<<(CVornOstream& os, const CCgiCookies& cookies)
{
    return cookies.Write(os);
}

} // namespace vorn

#endif // CGI___CGI_COOKIE__HPP
