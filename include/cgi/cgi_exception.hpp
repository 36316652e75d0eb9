/*
 * Defines the exceptions of the CGI layer, with CCgiException as the root that adds an HTTP status
 * and text to the usual message, severity and earlier exception. A thrower attaches the status
 * with SetCgiStatus, and a handler reads it back through the two getters. Error codes start at 0
 * again in the different classes, so a number has a meaning only together with the exact class of
 * the object. GetErrCode, Throw and x_Clone therefore work on that exact class, and a further
 * derived class needs its own versions of them.
 */
#ifndef CGI___CGI_EXCEPTION__HPP
#define CGI___CGI_EXCEPTION__HPP

/// @file cgi_exception.hpp
/// Failures of the CGI layer; each may carry the HTTP status to answer with.

#include <corelib/vornexpt.hpp>

#include <string>

namespace vorn {

class CCgiException : public CException
{
public:
    /// HTTP status numbers; eNoStatus: none attached.
    enum EStatusCode : int {
        eNoStatus = 0,
        e100_Continue = 100,
        e101_SwitchingProtocols = 101,
        e200_Ok = 200,
        e201_Created = 201,
        e202_Accepted = 202,
        e203_NonAuthInformation = 203,
        e204_NoContent = 204,
        e205_ResetContent = 205,
        e206_PartialContent = 206,
        // Neither 299 nor the 499 further down is a registered HTTP status, so a client can only
        // treat them by their class, as a 2xx and a 4xx.
        e299_PartialContentBrokenConnection = 299,
        e300_MultipleChoices = 300,
        e301_MovedPermanently = 301,
        e302_Found = 302,
        e303_SeeOther = 303,
        e304_NotModified = 304,
        e305_UseProxy = 305,
        e307_TemporaryRedirect = 307,
        e400_BadRequest = 400,
        e401_Unauthorized = 401,
        e402_PaymentRequired = 402,
        e403_Forbidden = 403,
        e404_NotFound = 404,
        e405_MethodNotAllowed = 405,
        e406_NotAcceptable = 406,
        e407_ProxyAuthRequired = 407,
        e408_RequestTimeout = 408,
        e409_Conflict = 409,
        e410_Gone = 410,
        e411_LengthRequired = 411,
        e412_PreconditionFailed = 412,
        e413_RequestEntityTooLarge = 413,
        e414_RequestURITooLong = 414,
        e415_UnsupportedMediaType = 415,
        e416_RangeNotSatisfiable = 416,
        e417_ExpectationFailed = 417,
        e499_BrokenConnection = 499,
        e500_InternalServerError = 500,
        e501_NotImplemented = 501,
        e502_BadGateway = 502,
        e503_ServiceUnavailable = 503,
        e504_GatewayTimeout = 504,
        e505_HTTPVerNotSupported = 505
    };

    /// The standard reason phrase; "Status not set" for eNoStatus.
    static std::string GetStdStatusMessage(EStatusCode code);

    // Replaces code and text together. A second call without a text clears the first one's text,
    // and GetCgiStatusText then falls back to the standard phrase of the new code.
    void SetCgiStatus(EStatusCode code, const std::string& text = std::string())
    {
        m_StatusCode = code;
        m_StatusText = text;
    }
    EStatusCode GetCgiStatusCode(void) const { return m_StatusCode; }
    /// The text given, or the standard phrase of the code.
    std::string GetCgiStatusText(void) const;

    enum EErrCode : int {
        eUnknown = 0
    };

    CCgiException(const CDiagCompileInfo& info, const CException* prev_exception,
                  EErrCode err_code, const std::string& message,
                  EDiagSev severity = eDiag_Error)
        : CException(info, prev_exception, message, severity, 0)
    {
        // Called from the body because a virtual call made while the base is being built would not
        // reach this class's override. By now the status members hold their defaults, so nothing
        // resets them after x_Init has run.
        x_Init(info, message, prev_exception, severity);
        x_InitErrCode((CException::EErrCode) err_code);
        // Changes the earlier exception even though it is passed as const; the pointer may be null
        // when there is none.
        if (prev_exception) prev_exception->SetMainText(false);
    }
    // Throw and x_Clone both copy through here, so a member added to this class must be copied
    // here too, or it is lost when the exception is rethrown or cloned.
    CCgiException(const CCgiException& other)
        : CException(other), m_StatusCode(other.m_StatusCode),
          m_StatusText(other.m_StatusText)
    {
        x_AssignErrCode(other);
    }
    virtual ~CCgiException(void) noexcept {}

    const char* GetType(void) const override { return "CCgiException"; }
    // Answers eInvalid when the object is really of a derived class. Without the test, a
    // CCgiSessionException with eNoSessionId, which is 0, would read as eUnknown, also 0, through
    // a CCgiException reference.
    EErrCode GetErrCode(void) const
    {
        return typeid(*this) == typeid(CCgiException)
            ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
    }
    void Throw(void) const override
    {
        x_ThrowSanityCheck(typeid(CCgiException), "CCgiException");
        // Throws a copy of the static type named here. A derived class that kept this version
        // would lose its own part, and its handlers would not match.
        throw CCgiException(*this);
    }

protected:
    // For derived classes: it calls neither x_Init nor x_InitErrCode, so setting the error code is
    // left to the derived constructor.
    CCgiException(const CDiagCompileInfo& info, const CException* prev_exception,
                  const std::string& message, EDiagSev severity,
                  CException::TFlags flags)
        : CException(info, prev_exception, message, severity, flags) {}
    CCgiException(void) {}
    // The copy is allocated with new and handed to the caller as a plain pointer.
    CException* x_Clone(void) const override { return new CCgiException(*this); }
    void x_Init(const CDiagCompileInfo& info, const std::string& message,
                const CException* prev_exception, EDiagSev severity) override;
    void x_Assign(const CException& src) override;

private:
    CCgiException& operator=(const CCgiException&) = delete;

    EStatusCode m_StatusCode = eNoStatus;
    std::string m_StatusText;
};

class CCgiAppException : public CCgiException
{
public:
    enum EErrCode : int {
        eAppError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCgiAppException, CCgiException);
};

// Its codes also serve CCgiParseException, so a code added here becomes available there as well.
class CCgiRequestException : public CCgiException
{
public:
    enum EErrCode : int {
        eBadCookieHeader,
        eReceive,
        eIsindexArgs,
        eCgiArgs,
        ePartAttribute,
        eBadData,
        eInconsistent
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCgiRequestException, CCgiException);
};

/// A request parsing failure at a position of the parsed text; uses the
/// codes of CCgiRequestException.
class CCgiParseException : public CParseTemplException<CCgiRequestException>
{
public:
    typedef CCgiRequestException::EErrCode EErrCode;
    VORN_EXCEPTION_DEFAULT2(CCgiParseException,
                            CParseTemplException<CCgiRequestException>,
                            std::string::size_type);
};

// Built on CCgiException and not on CCgiRequestException, so a handler for request failures does
// not catch it. A malformed cookie therefore needs its own handler or one for CCgiException. The
// position it carries is an offset of type size_type.
class CCgiCookieException : public CParseTemplException<CCgiException>
{
public:
    enum EErrCode : int {
        eBadCookie,
        eBadCookieString
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT2(CCgiCookieException,
                            CParseTemplException<CCgiException>,
                            std::string::size_type);
};

class CCgiSessionException : public CCgiException
{
public:
    // The values follow from the order, from eNoSessionId as 0 to eNotYetLoaded as 6, so a code
    // inserted in the middle renumbers those after it.
    enum EErrCode : int {
        eNoSessionId,
        eNoStorage,
        eWasDeleted,
        eNoSuchSession,
        eStorageFailure,
        eNoSuchAttribute,
        eNotYetLoaded
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCgiSessionException, CCgiException);
};

class CCgiResponseException : public CCgiException
{
public:
    enum EErrCode : int {
        eHeaderRepeated,
        eBadHeaderText
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCgiResponseException, CCgiException);
};

class CCgiHeadException : public CCgiException
{
public:
    enum EErrCode : int {
        eHeaderDone
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCgiHeadException, CCgiException);
};

// Written out by hand instead of through the macro the other classes use, because its parent
// constructor takes an error code of its own.
class CCgiErrnoException : public CErrnoTemplException<CCgiException>
{
public:
    enum EErrCode : int {
        eSystemError,
        eFileSystemError
    };
    typedef CErrnoTemplException<CCgiException> CParent;

    CCgiErrnoException(const CDiagCompileInfo& info,
                       const CException* prev_exception,
                       EErrCode err_code, const std::string& message,
                       EDiagSev severity = eDiag_Error)
        : CParent(info, prev_exception, CParent::eErrno, message, severity)
    {
        // Must follow the parent's construction, which was given eErrno: this puts the caller's
        // code, such as eFileSystemError, in its place.
        x_InitErrCode((CException::EErrCode) err_code);
    }
    CCgiErrnoException(const CCgiErrnoException& other) : CParent(other)
    {
        x_AssignErrCode(other);
    }
    virtual ~CCgiErrnoException(void) noexcept {}

    const char* GetType(void) const override { return "CCgiErrnoException"; }
    const char* GetErrCodeString(void) const override;
    EErrCode GetErrCode(void) const
    {
        // The same exact-class test as in CCgiException, needed again because GetErrCode is not
        // virtual and each class casts to its own enum.
        return typeid(*this) == typeid(CCgiErrnoException)
            ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
    }
    void Throw(void) const override
    {
        x_ThrowSanityCheck(typeid(CCgiErrnoException), "CCgiErrnoException");
        throw CCgiErrnoException(*this);
    }

protected:
    CException* x_Clone(void) const override
    {
        return new CCgiErrnoException(*this);
    }
};

} // namespace vorn

#endif // CGI___CGI_EXCEPTION__HPP
