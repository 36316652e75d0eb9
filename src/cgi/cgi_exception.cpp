#include <cgi/cgi_exception.hpp>

#include <corelib/request_status.hpp>

namespace vorn {

std::string CCgiException::GetStdStatusMessage(EStatusCode code)
{
    if (code == eNoStatus) {
        return "Status not set";
    }
    return CRequestStatus::GetStdStatusMessage(CRequestStatus::ECode(code));
}

std::string CCgiException::GetCgiStatusText(void) const
{
    return m_StatusText.empty() ? GetStdStatusMessage(m_StatusCode)
                                : m_StatusText;
}

void CCgiException::x_Init(const CDiagCompileInfo& info,
                           const std::string& message,
                           const CException* prev_exception, EDiagSev severity)
{
    CException::x_Init(info, message, prev_exception, severity);
    // the status of a wrapped exception is not inherited
    m_StatusCode = eNoStatus;
}

void CCgiException::x_Assign(const CException& src)
{
    CException::x_Assign(src);
    const CCgiException& cgi = dynamic_cast<const CCgiException&>(src);
    m_StatusCode = cgi.m_StatusCode;
    m_StatusText = cgi.m_StatusText;
}

const char* CCgiAppException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eAppError: return "CGI application error";
    default:        return CException::GetErrCodeString();
    }
}

const char* CCgiRequestException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eBadCookieHeader: return "Malformed HTTP Cookie";
    case eReceive:         return "Error in receiving HTTP request";
    case eIsindexArgs:     return "Error in parsing ISINDEX-type CGI arguments";
    case eCgiArgs:         return "Error in parsing CGI arguments";
    case ePartAttribute:   return "Bad part attribute in multipart HTTP request";
    case eBadData:         return "Misformatted data in HTTP request";
    case eInconsistent:    return "Unexpected or inconsistent HTTP request";
    default:               return CException::GetErrCodeString();
    }
}

const char* CCgiCookieException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eBadCookie:       return "Bad cookie";
    case eBadCookieString: return "Bad cookie string format";
    default:               return CException::GetErrCodeString();
    }
}

const char* CCgiSessionException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eNoSessionId:     return "SessionId not specified";
    case eNoStorage:       return "Session implementation not set";
    case eWasDeleted:      return "Session has been deleted";
    case eNoSuchSession:   return "Session does not exist";
    case eStorageFailure:  return "Implementation exception";
    case eNoSuchAttribute: return "Attribute not found";
    case eNotYetLoaded:    return "Session not loaded";
    default:               return CException::GetErrCodeString();
    }
}

const char* CCgiResponseException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eHeaderRepeated: return "Header has already been written";
    case eBadHeaderText:  return "Invalid header value";
    default:              return CException::GetErrCodeString();
    }
}

const char* CCgiHeadException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eHeaderDone: return "Header has been written";
    default:          return CException::GetErrCodeString();
    }
}

const char* CCgiErrnoException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eSystemError:     return "System error";
    case eFileSystemError: return "File system error";
    default:               return CException::GetErrCodeString();
    }
}

} // namespace vorn
