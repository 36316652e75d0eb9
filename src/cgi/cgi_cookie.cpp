/*
 * Parses Cookie header text into a sorted set of cookie objects and writes them back as request
 * pairs or as Set-Cookie lines. Parsing splits the text, checks the raw name and value, decodes
 * them, and then looks for a cookie with the same name, domain and path before it inserts a new
 * one. An EOnBadCookie argument decides whether malformed input throws, is skipped, or is stored
 * raw with an invalid flag. Write refuses flagged cookies and checks the fields again, because a
 * value can be set without passing through the parser. The set holds raw pointers, and Remove or
 * Clear deletes the objects behind them.
 */
#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_exception.hpp>

#include "cgi_params.hpp"

#include <corelib/vorntime.hpp>

#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>

namespace vorn {

VORN_PARAM_ENUM_ARRAY(CCgiCookies::EOnBadCookie, CGI, On_Bad_Cookie) = {
    { "Throw", CCgiCookies::eOnBadCookie_Throw },
    { "SkipAndError", CCgiCookies::eOnBadCookie_SkipAndError },
    { "Skip", CCgiCookies::eOnBadCookie_Skip },
    { "StoreAndError", CCgiCookies::eOnBadCookie_StoreAndError },
    { "Store", CCgiCookies::eOnBadCookie_Store }
};
// With Store as the default, a cookie whose name or value fails the check is still kept, but it
// carries a flag that makes Write throw.
VORN_PARAM_ENUM_DEF_EX(CCgiCookies::EOnBadCookie, CGI, On_Bad_Cookie,
                       CCgiCookies::eOnBadCookie_Store, fParam_NoThread,
                       CGI_ON_BAD_COOKIE);

VORN_PARAM_ENUM_ARRAY(CCgiCookie::ECookieEncoding, CGI, Cookie_Encoding) = {
    { "Url", CCgiCookie::eCookieEnc_Url },
    { "Quote", CCgiCookie::eCookieEnc_Quote }
};
// Only x_EncodeCookie consults this setting. The parser accepts percent-encoded and quoted values
// alike, whatever is chosen here.
VORN_PARAM_ENUM_DEF_EX(CCgiCookie::ECookieEncoding, CGI, Cookie_Encoding,
                       CCgiCookie::eCookieEnc_Url, fParam_NoThread,
                       CGI_COOKIE_ENCODING);

VORN_PARAM_ENUM_DECL(EDiagSev, CGI, Cookie_Error_Severity);
VORN_PARAM_ENUM_ARRAY(EDiagSev, CGI, Cookie_Error_Severity) = {
    { "Info", eDiag_Info }, { "Warning", eDiag_Warning },
    { "Error", eDiag_Error }, { "Critical", eDiag_Critical },
    { "Fatal", eDiag_Fatal }, { "Trace", eDiag_Trace }
};
VORN_PARAM_ENUM_DEF_EX(EDiagSev, CGI, Cookie_Error_Severity, eDiag_Error,
                       fParam_NoThread, CGI_COOKIE_ERROR_SEVERITY);
typedef VORN_PARAM_TYPE(CGI, Cookie_Error_Severity) TCookieErrorSeverity;

VORN_PARAM_DECL(std::string, CGI, Cookie_Name_Banned_Symbols);
// The default holds the three characters at which the parser splits names, plus the space.
VORN_PARAM_DEF_EX(std::string, CGI, Cookie_Name_Banned_Symbols, " ,;=",
                  fParam_NoThread, CGI_COOKIE_NAME_BANNED_SYMBOLS);
typedef VORN_PARAM_TYPE(CGI, Cookie_Name_Banned_Symbols) TCookieNameBannedSymbols;

namespace {

// Read once: later changes of the configuration do not reach it.
const char* s_GetCookieNameBannedSymbols(void)
{
    // The static string outlives the call, so the pointer returned from it stays valid for the
    // callers that keep it.
    static const std::string s_Banned = TCookieNameBannedSymbols::GetDefault();
    return s_Banned.c_str();
}

// Control bytes, which no header line may carry.
const std::string& s_ControlBytes(void)
{
    // The set begins with a NUL byte, so it has to travel as a std::string. Passed as a C string
    // it would look empty, and no control byte would be found.
    static const std::string s_Controls = [] {
        std::string s;
        for (int c = 0;  c < 32;  ++c) {
            s += char(c);
        }
        // DEL (127) lies outside the loop's range of 0 to 31 and is added by hand.
        return s + '\x7f';
    }();
    return s_Controls;
}

std::string s_Printable(const std::string& str)
{
    return NStr::PrintableString(str);
}

void s_PostCookieProblem(int subcode, const std::string& text)
{
    CVornDiag(DIAG_COMPILE_INFO, TCookieErrorSeverity::GetDefault()).GetRef()
        << ErrCode(501, subcode) << text << Endm;
}

// One record with the problem's own code, not the exception's chain.
void s_PostCookieProblem(int subcode, const CException& ex)
{
    s_PostCookieProblem(subcode, ex.GetMsg());
}

[[noreturn]] void s_ThrowBadCookie(const std::string& message, size_t pos)
{
    throw CCgiCookieException(DIAG_COMPILE_INFO, 0,
                              CCgiCookieException::eBadCookie, message, pos);
}

// Throws at the first banned symbol. If there is none, names and other non-value fields must also
// consist of printable ASCII, 32 to 126, while values may hold any byte not listed in banned. An
// empty banned list leaves just the ASCII test. The exception carries the offset within str, not
// within the whole header.
void s_CheckField(const std::string& str, CCgiCookie::EFieldType ftype,
                  const std::string& banned, const std::string* cookie_name)
{
    size_t pos = banned.empty() ? std::string::npos
                                : str.find_first_of(banned);
    if (pos == std::string::npos  &&  ftype != CCgiCookie::eField_Value) {
        for (size_t i = 0;  i < str.size();  ++i) {
            const unsigned char c = static_cast<unsigned char>(str[i]);
            if (c < 32  ||  c > 126) {
                pos = i;
                break;
            }
        }
    }
    if (pos == std::string::npos) {
        return;
    }
    std::string msg = "Banned symbol '" + s_Printable(std::string(1, str[pos]))
        + "' in the cookie";
    if (ftype == CCgiCookie::eField_Name) {
        msg += " name";
    } else if (ftype == CCgiCookie::eField_Value) {
        msg += " value";
    }
    if (cookie_name) {
        msg += " (name: '" + *cookie_name + "')";
    }
    s_ThrowBadCookie(msg + ": " + s_Printable(str), pos);
}

// An all-zero tm means that no expiration was set, which is how the constructor and Reset leave
// it.
bool s_IsExpirySet(const tm& t)
{
    return t.tm_sec  ||  t.tm_min  ||  t.tm_hour  ||  t.tm_mday  ||  t.tm_mon
        ||  t.tm_year  ||  t.tm_wday  ||  t.tm_yday  ||  t.tm_isdst
        ||  t.tm_gmtoff  ||  t.tm_zone;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// CCgiCookie

CCgiCookie::CCgiCookie(const std::string& name, const std::string& value,
                       const std::string& domain, const std::string& path)
    : m_Name(name), m_Value(value), m_Secure(false), m_HttpOnly(false),
      m_InvalidFlag(fValid)
{
    // Zeroing is what marks the cookie as having no expiration; see s_IsExpirySet.
    std::memset(&m_Expires, 0, sizeof(m_Expires));
    if (name.empty()) {
        s_ThrowBadCookie("Empty cookie name", 0);
    }
    // The setters throw on bad symbols and quote m_Name in the message, so the name has to be
    // initialized before they run.
    SetDomain(domain);
    SetPath(path);
}

void CCgiCookie::SetDomain(const std::string& domain)
{
    x_CheckField(domain, eField_Other, " ;", &m_Name);
    m_Domain = domain;
}

void CCgiCookie::SetPath(const std::string& path)
{
    x_CheckField(path, eField_Other, ";,", &m_Name);
    m_Path = path;
}

void CCgiCookie::SetExpTime(const CTime& exp_time)
{
    std::memset(&m_Expires, 0, sizeof(m_Expires));
    m_Expires.tm_sec   = exp_time.Second();
    m_Expires.tm_min   = exp_time.Minute();
    m_Expires.tm_hour  = exp_time.Hour();
    m_Expires.tm_mday  = exp_time.Day();
    // A tm counts months from 0 and years from 1900, so March 2024 is stored as month 2 and year
    // 124.
    m_Expires.tm_mon   = exp_time.Month() - 1;
    m_Expires.tm_year  = exp_time.Year() - 1900;
    m_Expires.tm_wday  = exp_time.DayOfWeek();
    // Besides leaving daylight saving undecided, the nonzero value makes s_IsExpirySet true for
    // whatever time was given.
    m_Expires.tm_isdst = -1;
}

// Clears everything but the name. The name's invalid flag goes too, yet Write still checks the
// name's text on its own.
void CCgiCookie::Reset(void)
{
    m_Value.clear();
    m_Domain.clear();
    m_Path.clear();
    std::memset(&m_Expires, 0, sizeof(m_Expires));
    m_Secure = false;
    m_HttpOnly = false;
    m_InvalidFlag = fValid;
}

// Takes over everything but the name. The invalid flag is therefore merged: the value's bit comes
// from the source along with the value, while the name's bit stays as it was here.
void CCgiCookie::CopyAttributes(const CCgiCookie& cookie)
{
    if (&cookie == this) {
        return;
    }
    m_Value = cookie.m_Value;
    m_InvalidFlag = (m_InvalidFlag & ~fInvalid_Value)
        | (cookie.m_InvalidFlag & fInvalid_Value);
    m_Domain = cookie.m_Domain;
    m_Path = cookie.m_Path;
    m_Expires = cookie.m_Expires;
    m_Secure = cookie.m_Secure;
    m_HttpOnly = cookie.m_HttpOnly;
}

// Returns false and leaves *exp_date untouched when no expiration is set. A null pointer throws
// even then.
bool CCgiCookie::GetExpDate(tm* exp_date) const
{
    if ( !exp_date ) {
        VORN_THROW(CCgiException, eUnknown, "Null cookie exp.date passed");
    }
    if ( !s_IsExpirySet(m_Expires) ) {
        return false;
    }
    *exp_date = m_Expires;
    return true;
}

std::string CCgiCookie::GetExpDate(void) const
{
    if ( !s_IsExpirySet(m_Expires) ) {
        return std::string();
    }
    // English names whatever the process locale
    static const locale_t s_C = newlocale(LC_ALL_MASK, "C", (locale_t) 0);
    // Holds exactly the 29 characters of a date such as "Thu, 01 Jan 1970 00:00:00 GMT" and the
    // terminating NUL. A longer result, as from a five-digit year, makes strftime_l return 0 and
    // ends in the exception below.
    char buf[30];
    if (strftime_l(buf, sizeof(buf), "%a, %d %b %Y %H:%M:%S GMT", &m_Expires,
                   s_C) == 0) {
        VORN_THROW(CCgiErrnoException, eSystemError,
                   "CCgiCookie::GetExpDate() -- strftime() failed");
    }
    return buf;
}

// Orders by name and domain without regard to case, then by path with regard to case. Find matches
// by the same rules, so two cookies that compare equal here are one cookie to Add. Name, domain
// and path are thus the sort key, and changing them in a stored cookie can break the set's order.
bool CCgiCookie::operator<(const CCgiCookie& cookie) const
{
    int diff = NStr::CompareNocase(m_Name, cookie.m_Name);
    if (diff == 0) {
        diff = NStr::CompareNocase(m_Domain, cookie.m_Domain);
    }
    if (diff == 0) {
        // An empty path sorts before any other, and two empty paths are equal. Otherwise the
        // reversed comparison puts "/a/b" ahead of "/a".
        if (m_Path.empty()  ||  cookie.m_Path.empty()) {
            return m_Path.empty()  &&  !cookie.m_Path.empty();
        }
        // longer (deeper) paths first
        return m_Path.compare(cookie.m_Path) > 0;
    }
    return diff < 0;
}

void CCgiCookie::x_CheckField(const std::string& str, EFieldType ftype,
                              const char* banned_symbols,
                              const std::string* cookie_name)
{
    s_CheckField(str, ftype, banned_symbols ? banned_symbols : "",
                 cookie_name);
}

// Returns the text unchanged unless it needs encoding under the chosen mode. Then the configured
// encoding decides between percent-encoding and quoting.
std::string CCgiCookie::x_EncodeCookie(const std::string& str,
                                       EFieldType ftype, NStr::EUrlEncode flag)
{
    // The form-style flag is replaced by its cookie-safe counterpart; other flags pass through as
    // given.
    const NStr::EUrlEncode mode = flag == NStr::eUrlEnc_FormKeepMarks
        ? NStr::eUrlEnc_CookieSafe : flag;
    if ( !NStr::NeedsURLEncoding(str, mode) ) {
        return str;
    }
    if (TCGI_CookieEncoding::GetDefault() == eCookieEnc_Url) {
        return NStr::URLEncode(str, mode);
    }
    // A name has no quoted form, since the parser recognizes quotes only after the equals sign. It
    // goes out as it is, after Write has checked it for banned symbols.
    if (ftype == eField_Name) {
        return str;
    }
    // Inner quotes get a backslash, so a value a "b" becomes "a \"b\"". The parser undoes exactly
    // this replacement.
    return "\"" + NStr::Replace(str, "\"", "\\\"") + "\"";
}

CVornOstream& CCgiCookie::Write(CVornOstream& os, EWriteMethod wmethod,
                                NStr::EUrlEncode flag) const
{
    // The flags are tested first because a flagged field was stored raw, without decoding, and
    // encoding it now would not give back what was received.
    if (m_InvalidFlag & fInvalid_Name) {
        s_ThrowBadCookie("Banned symbol in the cookie's name: "
                         + s_Printable(m_Name), 0);
    }
    if (m_InvalidFlag & fInvalid_Value) {
        s_ThrowBadCookie("Banned symbol in the cookie's value (name: " + m_Name
                         + "): " + s_Printable(m_Value), 0);
    }
    // Whatever the encoding, nothing may end the header line or the pair.
    x_CheckField(m_Name, eField_Name, s_GetCookieNameBannedSymbols());
    // Calls s_CheckField directly because the member x_CheckField takes a C string, which would
    // cut the control-byte list at its leading NUL.
    s_CheckField(m_Value, eField_Value, s_ControlBytes(), &m_Name);

    // A request carries bare name=value pairs with no attributes or line end. The container's
    // Write puts the separators between them.
    if (wmethod == eWriteAsRequest) {
        os << x_EncodeCookie(m_Name, eField_Name, flag) << '=';
        if ( !m_Value.empty() ) {
            os << x_EncodeCookie(m_Value, eField_Value, flag);
        }
        return os;
    }
    os << "Set-Cookie: " << x_EncodeCookie(m_Name, eField_Name, flag) << '=';
    if ( !m_Value.empty() ) {
        os << x_EncodeCookie(m_Value, eField_Value, flag);
    }
    if ( !m_Domain.empty() ) {
        os << "; domain=" << m_Domain;
    }
    if ( !m_Path.empty() ) {
        os << "; path=" << m_Path;
    }
    // An empty string means that no expiration is set, and the attribute is then left out.
    const std::string exp = GetExpDate();
    if ( !exp.empty() ) {
        os << "; expires=" << exp;
    }
    if (m_Secure) {
        os << "; secure";
    }
    if (m_HttpOnly) {
        os << "; HttpOnly";
    }
    return os << "\r\n";
}


/////////////////////////////////////////////////////////////////////////////
// CCgiCookies

CCgiCookie* CCgiCookies::Add(const std::string& name, const std::string& value,
                             const std::string& domain, const std::string& path,
                             EOnBadCookie on_bad_cookie)
{
    // A cookie already stored under this key is updated in place, so pointers to it that callers
    // hold stay good.
    CCgiCookie* found = Find(name, domain, path);
    if (found) {
        found->SetValue(value);
        // The old verdict belonged to the old value. The parser sets the flag again afterwards if
        // the new value is bad too.
        found->ResetInvalid(CCgiCookie::fInvalid_Value);
        return found;
    }
    std::unique_ptr<CCgiCookie> cookie;
    try {
        // Built without domain and path at first; the setters that follow run inside the same try
        // block, so a bad domain or path is handled like an empty name.
        cookie.reset(new CCgiCookie(name, value));
        cookie->SetDomain(domain);
        cookie->SetPath(path);
    } catch (const CCgiCookieException& ex) {
        switch (on_bad_cookie) {
        case eOnBadCookie_Throw:
            throw;
        // Even the Store choices return null here: an empty name or a rejected domain or path
        // leaves no finished cookie to keep.
        case eOnBadCookie_SkipAndError:
        case eOnBadCookie_StoreAndError:
            s_PostCookieProblem(1, ex);
            return nullptr;
        default:
            return nullptr;
        }
    }
    // The insertion takes effect because Find saw no cookie with this key. The unique_ptr lets go
    // only afterwards, so an exception from insert does not leak the cookie.
    m_Cookies.insert(cookie.get());
    return cookie.release();
}

CCgiCookie* CCgiCookies::Add(const std::string& name, const std::string& value,
                             EOnBadCookie on_bad_cookie)
{
    return Add(name, value, std::string(), std::string(), on_bad_cookie);
}

CCgiCookie* CCgiCookies::Add(const CCgiCookie& cookie)
{
    CCgiCookie* found = Find(cookie.GetName(), cookie.GetDomain(),
                             cookie.GetPath());
    if (found) {
        // Copying domain and path cannot move the cookie within the set: the paths are identical
        // and the domains differ at most in case.
        found->CopyAttributes(cookie);
        return found;
    }
    std::unique_ptr<CCgiCookie> copy(new CCgiCookie(cookie));
    m_Cookies.insert(copy.get());
    return copy.release();
}

void CCgiCookies::Add(const CCgiCookies& cookies)
{
    // Adding a container to itself changes nothing, because each lookup returns the very cookie
    // being added and CopyAttributes then returns at once.
    for (const CCgiCookie* cookie : cookies.m_Cookies) {
        Add(*cookie);
    }
}

void CCgiCookies::Add(const std::string& str, EOnBadCookie on_bad_cookie)
{
    const char* banned = s_GetCookieNameBannedSymbols();
    // Decoding follows the same flag that Write passes on for encoding, so the two directions have
    // to be changed together.
    const NStr::EUrlDecode dec = m_EncodeFlag == NStr::eUrlEnc_AllPercent
        ? NStr::eUrlDec_Strict : NStr::eUrlDec_Form;
    const size_t size = str.size();

    // Handles a name that has no equals sign, which becomes a cookie with an empty value. A
    // rejected name is stored undecoded and flagged, if the caller's choice allows storing.
    auto add_name = [&](const std::string& name) {
        switch (x_CheckField(name, CCgiCookie::eField_Name, banned,
                             on_bad_cookie)) {
        case eCheck_Valid:
            Add(NStr::URLDecode(name, dec), std::string(), on_bad_cookie);
            break;
        case eCheck_StoreInvalid:
            if (CCgiCookie* ck = Add(name, std::string(), on_bad_cookie)) {
                ck->SetInvalid(CCgiCookie::fInvalid_Name);
            }
            break;
        case eCheck_SkipInvalid:
            break;
        }
    };

    size_t pos = str.find_first_not_of(" \t\n");
    while (pos != std::string::npos) {
        pos = str.find_first_not_of(' ', pos);
        if (pos == std::string::npos) {
            return;
        }
        const size_t m = str.find_first_of("=;,\r\n", pos);
        if (m == std::string::npos) {
            add_name(str.substr(pos));
            return;
        }
        if (str[m] != '=') {
            add_name(str.substr(pos, m - pos));
            // A semicolon or comma leads on to the next cookie. A CR or LF ends the parse, and so
            // does a separator that is the last character.
            if ((str[m] == ';'  ||  str[m] == ',')  &&  m + 1 < size) {
                pos = m + 1;
                continue;
            }
            return;
        }
        std::string name = str.substr(pos, m - pos);
        size_t e = str.find_first_of(";,", m + 1);
        bool quoted = false;
        // A value that opens with a quote may contain separators, so its end is sought from the
        // closing quote rather than from the first semicolon or comma.
        if (m + 1 < size  &&  str[m + 1] == '"') {
            size_t q = m + 1;
            // Steps over quotes that follow a backslash. In "a\"b" the search passes the middle
            // quote and stops at the last one.
            do {
                q = str.find('"', q + 1);
            } while (q != std::string::npos  &&  str[q - 1] == '\\');
            std::string problem;
            if (q == std::string::npos) {
                problem = "Missing closing quote in cookie value (name: "
                    + name + "): " + s_Printable(str.substr(m + 1));
            } else {
                e = str.find_first_of(";,", q + 1);
                const size_t tail = str.find_first_not_of(" \t\n", q + 1);
                // Only blanks may stand between the closing quote and the next separator. In "a"b;
                // c=1 the letter b comes first, so the quote is reported as unescaped.
                if (tail != std::string::npos
                    &&  (e == std::string::npos  ||  tail < e)) {
                    problem = "Unescaped quote in cookie value (name: "
                        + name + "): " + s_Printable(str.substr(m + 1));
                }
            }
            quoted = problem.empty();
            if ( !quoted ) {
                switch (on_bad_cookie) {
                case eOnBadCookie_Throw:
                    s_ThrowBadCookie(problem, m + 1);
                case eOnBadCookie_SkipAndError:
                    s_PostCookieProblem(9, problem);
                    // Without a reliable closing quote there is no telling where the next cookie
                    // starts, so the rest of the header is dropped.
                    return;
                case eOnBadCookie_Skip:
                    return;
                case eOnBadCookie_StoreAndError:
                    s_PostCookieProblem(10, problem);
                    // The whole remainder becomes this cookie's value, and the parse ends after
                    // it.
                    e = std::string::npos;
                    break;
                case eOnBadCookie_Store:
                    e = std::string::npos;
                    break;
                }
            }
        }
        std::string value = str.substr(m + 1, e == std::string::npos
                                       ? std::string::npos : e - m - 1);
        if (e == std::string::npos) {
            const size_t last = value.find_last_not_of(" \t\n");
            value.erase(last == std::string::npos ? 0 : last + 1);
        }
        NStr::TruncateSpacesInPlace(name, NStr::eTrunc_Trailing);
        if (quoted) {
            NStr::TruncateSpacesInPlace(value, NStr::eTrunc_Trailing);
            // With trailing blanks gone, the first and last characters are the enclosing quotes.
            // They are cut off before the escaped inner quotes are restored.
            value = NStr::Replace(value.substr(1, value.size() - 2),
                                  "\\\"", "\"");
        }
        const ECheckResult name_check =
            x_CheckField(name, CCgiCookie::eField_Name, banned, on_bad_cookie);
        // An unquoted value normally ends before the first separator and passes. Only a remainder
        // taken whole after a quoting problem can still contain one and fail.
        const ECheckResult value_check = quoted ? eCheck_Valid
            : x_CheckField(value, CCgiCookie::eField_Value, ";,",
                           on_bad_cookie, &name);
        if (name_check == eCheck_Valid  &&  value_check == eCheck_Valid) {
            // A quoted value is stored as unescaped above, since percent-decoding it would alter
            // literal percent signs.
            Add(NStr::URLDecode(name, dec),
                quoted ? value : NStr::URLDecode(value, dec), on_bad_cookie);
        } else if (name_check != eCheck_SkipInvalid
                   &&  value_check != eCheck_SkipInvalid) {
            // If either field is bad, both are stored undecoded, and each bad one gets its own
            // flag.
            if (CCgiCookie* ck = Add(name, value, on_bad_cookie)) {
                if (name_check == eCheck_StoreInvalid) {
                    ck->SetInvalid(CCgiCookie::fInvalid_Name);
                }
                if (value_check == eCheck_StoreInvalid) {
                    ck->SetInvalid(CCgiCookie::fInvalid_Value);
                }
            }
        }
        if (e == std::string::npos) {
            return;
        }
        pos = e + 1;
    }
}

CCgiCookie* CCgiCookies::Find(const std::string& name,
                              const std::string& domain,
                              const std::string& path)
{
    TRange range;
    // Several cookies may share a name, so the range for the name is searched for the exact domain
    // and path.
    for (Find(name, &range);  range.first != range.second;  ++range.first) {
        CCgiCookie* ck = *range.first;
        if (NStr::EqualNocase(ck->GetDomain(), domain)  &&  ck->GetPath() == path) {
            return ck;
        }
    }
    return nullptr;
}

const CCgiCookie* CCgiCookies::Find(const std::string& name,
                                    const std::string& domain,
                                    const std::string& path) const
{
    // The non-const overload only reads the set, so casting away const here modifies nothing.
    return const_cast<CCgiCookies*>(this)->Find(name, domain, path);
}

CCgiCookie* CCgiCookies::Find(const std::string& name, TRange* range)
{
    // a name's cookies are adjacent: the set orders by name first
    TIter first = m_Cookies.begin();
    // Walks the set from the start rather than searching by key, so the cost grows with the number
    // of cookies.
    while (first != m_Cookies.end()
           &&  NStr::CompareNocase((*first)->GetName(), name) < 0) {
        ++first;
    }
    TIter last = first;
    while (last != m_Cookies.end()  &&  NStr::EqualNocase((*last)->GetName(), name)) {
        ++last;
    }
    // When nothing matches, both ends become end(), so the range is empty and does not point at
    // some unrelated cookie.
    if (first == last) {
        first = last = m_Cookies.end();
    }
    if (range) {
        *range = TRange(first, last);
    }
    return first == last ? nullptr : *first;
}

const CCgiCookie* CCgiCookies::Find(const std::string& name,
                                    TCRange* range) const
{
    TRange r;
    const CCgiCookie* ck = const_cast<CCgiCookies*>(this)->Find(name, &r);
    if (range) {
        *range = TCRange(r.first, r.second);
    }
    return ck;
}

// Returns false for null or when the set has no cookie with this key. With destroy false, the
// caller takes over the object and must delete it.
bool CCgiCookies::Remove(CCgiCookie* cookie, bool destroy)
{
    if ( !cookie  ||  m_Cookies.erase(cookie) == 0 ) {
        return false;
    }
    if (destroy) {
        delete cookie;
    }
    return true;
}

size_t CCgiCookies::Remove(TRange& range, bool destroy)
{
    size_t count = 0;
    for (TIter it = range.first;  it != range.second; ) {
        CCgiCookie* ck = *it;
        // The cookie leaves the set before it is deleted, so the set does not hold a dangling
        // pointer in between.
        it = m_Cookies.erase(it);
        if (destroy) {
            delete ck;
        }
        ++count;
    }
    // Leaves the caller with an empty range, since the old start refers to an erased element.
    range.first = range.second;
    return count;
}

void CCgiCookies::Clear(void)
{
    // Until clear() below, the set holds pointers to deleted cookies, so nothing that compares
    // them may run in between.
    for (CCgiCookie* ck : m_Cookies) {
        delete ck;
    }
    m_Cookies.clear();
}

CVornOstream& CCgiCookies::Write(CVornOstream& os,
                                 CCgiCookie::EWriteMethod wmethod) const
{
    bool first = true;
    for (const CCgiCookie* ck : m_Cookies) {
        if (wmethod == CCgiCookie::eWriteAsResponse) {
            // In a response, secure cookies are left out unless the container is marked secure. A
            // request writes them regardless.
            if (ck->GetSecure()  &&  !m_Secure) {
                continue;
            }
        } else if ( !first ) {
            os << "; ";
        }
        ck->Write(os, wmethod, m_EncodeFlag);
        first = false;
    }
    return os;
}

// Turns the exception from CCgiCookie's check into a verdict the parser can act on: throw again,
// skip the cookie, or store it flagged. The AndError choices also log the problem.
CCgiCookies::ECheckResult
CCgiCookies::x_CheckField(const std::string& str, CCgiCookie::EFieldType ftype,
                          const char* banned_symbols, EOnBadCookie on_bad_cookie,
                          const std::string* cookie_name)
{
    try {
        CCgiCookie::x_CheckField(str, ftype, banned_symbols, cookie_name);
    } catch (const CCgiCookieException& ex) {
        switch (on_bad_cookie) {
        case eOnBadCookie_Throw:
            throw;
        case eOnBadCookie_SkipAndError:
            s_PostCookieProblem(2, ex);
            return eCheck_SkipInvalid;
        case eOnBadCookie_Skip:
            return eCheck_SkipInvalid;
        case eOnBadCookie_StoreAndError:
            s_PostCookieProblem(3, ex);
            return eCheck_StoreInvalid;
        case eOnBadCookie_Store:
            return eCheck_StoreInvalid;
        }
    }
    return eCheck_Valid;
}

} // namespace vorn
