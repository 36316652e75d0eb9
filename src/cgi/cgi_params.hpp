#ifndef CGI___CGI_PARAMS__HPP
#define CGI___CGI_PARAMS__HPP

// Configuration of section CGI shared by the request and its parts.

#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_response.hpp>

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

} // namespace vorn

#endif
