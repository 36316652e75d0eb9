#ifndef CGI___CGI_PARAMS__HPP
#define CGI___CGI_PARAMS__HPP

// Configuration of section CGI shared by the request and its parts.

#include <cgi/cgi_cookie.hpp>

#include <corelib/vorn_param.hpp>

namespace vorn {

VORN_PARAM_ENUM_DECL(CCgiCookies::EOnBadCookie, CGI, On_Bad_Cookie);
typedef VORN_PARAM_TYPE(CGI, On_Bad_Cookie) TCGI_OnBadCookie;

VORN_PARAM_ENUM_DECL(CCgiCookie::ECookieEncoding, CGI, Cookie_Encoding);
typedef VORN_PARAM_TYPE(CGI, Cookie_Encoding) TCGI_CookieEncoding;

VORN_PARAM_DECL(std::string, CGI, LOG_LIMIT_ARGS);
typedef VORN_PARAM_TYPE(CGI, LOG_LIMIT_ARGS) TCGI_LogLimitArgs;
VORN_PARAM_DECL(std::string, CGI, LOG_EXCLUDE_ARGS);
typedef VORN_PARAM_TYPE(CGI, LOG_EXCLUDE_ARGS) TCGI_LogExcludeArgs;

// Robot and device pattern lists of the user-agent checks.
VORN_PARAM_DECL(std::string, CGI, Bots);
VORN_PARAM_DECL(std::string, CGI, NotBots);
VORN_PARAM_DECL(std::string, CGI, PhoneDevices);
VORN_PARAM_DECL(std::string, CGI, NotPhoneDevices);
VORN_PARAM_DECL(std::string, CGI, TabletDevices);
VORN_PARAM_DECL(std::string, CGI, NotTabletDevices);
VORN_PARAM_DECL(std::string, CGI, MobileDevices);
VORN_PARAM_DECL(std::string, CGI, NotMobileDevices);

} // namespace vorn

#endif
