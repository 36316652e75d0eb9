#ifndef CGI___CGI_PARAMS__HPP
#define CGI___CGI_PARAMS__HPP

// Configuration of section CGI shared by the request and its parts.

#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_response.hpp>

#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>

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

// Response and output stream.
VORN_PARAM_ENUM_DECL(ECgiChunkedTransfer, CGI, ChunkedTransfer);
typedef VORN_PARAM_TYPE(CGI, ChunkedTransfer) TCGI_ChunkedTransfer;
VORN_PARAM_DECL(Uint8, CGI, ChunkSize);
typedef VORN_PARAM_TYPE(CGI, ChunkSize) TCGI_ChunkSize;
VORN_PARAM_DECL(bool, CGI, ThrowOnBadOutput);
typedef VORN_PARAM_TYPE(CGI, ThrowOnBadOutput) TCGI_ThrowOnBadOutput;
VORN_PARAM_DECL(bool, CGI, ExceptionAfterHEAD);
typedef VORN_PARAM_TYPE(CGI, ExceptionAfterHEAD) TCGI_ExceptionAfterHEAD;

// Response policies also read by the request loop.
VORN_PARAM_DECL(bool, CGI, Client_Connection_Interruption_Okay);
typedef VORN_PARAM_TYPE(CGI, Client_Connection_Interruption_Okay) TClientConnIntOk;
VORN_PARAM_ENUM_DECL(EDiagSev, CGI, Client_Connection_Interruption_Severity);
typedef VORN_PARAM_TYPE(CGI, Client_Connection_Interruption_Severity) TClientConnIntSeverity;
VORN_PARAM_DECL(std::string, CGI, TrackingTagName);
typedef VORN_PARAM_TYPE(CGI, TrackingTagName) TCGI_TrackingTagName;

// Tracking id and cross-origin handling of the context.
VORN_PARAM_DECL(std::string, CGI, TrackingCookieName);
typedef VORN_PARAM_TYPE(CGI, TrackingCookieName) TCGI_TrackingCookieName;
VORN_PARAM_DECL(std::string, CGI, TrackingCookieDomain);
typedef VORN_PARAM_TYPE(CGI, TrackingCookieDomain) TCGI_TrackingCookieDomain;
VORN_PARAM_DECL(std::string, CGI, TrackingCookiePath);
typedef VORN_PARAM_TYPE(CGI, TrackingCookiePath) TCGI_TrackingCookiePath;
VORN_PARAM_DECL(bool, CGI, DisableTrackingCookie);
typedef VORN_PARAM_TYPE(CGI, DisableTrackingCookie) TCGI_DisableTrackingCookie;
VORN_PARAM_DECL(bool, CGI, Discard_UNK_SESSION);
typedef VORN_PARAM_TYPE(CGI, Discard_UNK_SESSION) TCGI_Discard_UNK_SESSION;
VORN_PARAM_DECL(bool, CGI, CORS_Enable);
typedef VORN_PARAM_TYPE(CGI, CORS_Enable) TCORS_Enable;
VORN_PARAM_DECL(std::string, CGI, CORS_Allow_Origin);
typedef VORN_PARAM_TYPE(CGI, CORS_Allow_Origin) TCORS_AllowOrigin;
VORN_PARAM_DECL(std::string, CGI, CORS_Allow_Methods);
typedef VORN_PARAM_TYPE(CGI, CORS_Allow_Methods) TCORS_AllowMethods;
VORN_PARAM_DECL(std::string, CGI, CORS_Allow_Headers);
typedef VORN_PARAM_TYPE(CGI, CORS_Allow_Headers) TCORS_AllowHeaders;
VORN_PARAM_DECL(bool, CGI, CORS_Allow_Credentials);
typedef VORN_PARAM_TYPE(CGI, CORS_Allow_Credentials) TCORS_AllowCredentials;
VORN_PARAM_DECL(std::string, CGI, CORS_Expose_Headers);
typedef VORN_PARAM_TYPE(CGI, CORS_Expose_Headers) TCORS_ExposeHeaders;
VORN_PARAM_DECL(std::string, CGI, CORS_Max_Age);
typedef VORN_PARAM_TYPE(CGI, CORS_Max_Age) TCORS_MaxAge;
VORN_PARAM_DECL(bool, CGI, CORS_JQuery_Callback_Enable);
typedef VORN_PARAM_TYPE(CGI, CORS_JQuery_Callback_Enable) TCORS_JQueryCallbackEnable;
VORN_PARAM_DECL(std::string, CGI, CORS_JQuery_Callback_Prefix);
typedef VORN_PARAM_TYPE(CGI, CORS_JQuery_Callback_Prefix) TCORS_JQueryCallbackPrefix;

VORN_PARAM_DECL(std::string, CGI, EnableVersionRequest);
typedef VORN_PARAM_TYPE(CGI, EnableVersionRequest) TCGI_EnableVersionRequest;

// The host configuration file and the executable path that help files
// are found by; tests point them into a directory of their own.  Empty
// means the built-in place.
std::string& CgiHostConfigPathOverride(void);
std::string& CgiExecutablePathOverride(void);
const std::string& CgiExecutablePath(const CVornApplication& app);

} // namespace vorn

#endif
