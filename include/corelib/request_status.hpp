/*
 * Names numeric request status codes and looks up a text for a code. Each enumerator has its code
 * as its value and converts implicitly to int, so it can go straight to
 * CRequestContext::SetRequestStatus, which stores a plain int. The way back, from a stored int to
 * a text, needs an explicit cast to the enum.
 */
#ifndef CORELIB___REQUEST_STATUS__HPP
#define CORELIB___REQUEST_STATUS__HPP

/// @file request_status.hpp
/// Status codes a request records, with their standard texts.

#include <string>

namespace vorn {

// Holds no state: it scopes the codes and a static lookup, so no object is needed.
class CRequestStatus
{
public:
    // With no fixed underlying type and 505 as the largest value, the enum can represent 0 to 511:
    // casting 418 is well defined though it has no name here, casting 600 is not.
    enum ECode {
        e100_Continue                     = 100,
        e101_SwitchingProtocols           = 101,
        e200_Ok                           = 200,
        e201_Created                      = 201,
        e202_Accepted                     = 202,
        e203_NonAuthInformation           = 203,
        e204_NoContent                    = 204,
        e205_ResetContent                 = 205,
        e206_PartialContent               = 206,
        // Not a registered HTTP code; 299 / 100 is 2, so a test by hundreds counts it as success.
        e299_PartialContentBrokenConnection = 299,
        e300_MultipleChoices              = 300,
        e301_MovedPermanently             = 301,
        e302_Found                        = 302,
        e303_SeeOther                     = 303,
        e304_NotModified                  = 304,
        e305_UseProxy                     = 305,
        // 306 is left out, as HTTP reserves it unused.
        e307_TemporaryRedirect            = 307,
        e400_BadRequest                   = 400,
        e401_Unauthorized                 = 401,
        e402_PaymentRequired              = 402,
        e403_Forbidden                    = 403,
        e404_NotFound                     = 404,
        e405_MethodNotAllowed             = 405,
        e406_NotAcceptable                = 406,
        e407_ProxyAuthRequired            = 407,
        e408_RequestTimeout               = 408,
        e409_Conflict                     = 409,
        e410_Gone                         = 410,
        e411_LengthRequired               = 411,
        e412_PreconditionFailed           = 412,
        e413_RequestEntityTooLarge        = 413,
        e414_RequestURITooLong            = 414,
        e415_UnsupportedMediaType         = 415,
        e416_RangeNotSatisfiable          = 416,
        e417_ExpectationFailed            = 417,
        // Also unregistered in HTTP; by hundreds it falls among the client errors, unlike 299.
        e499_BrokenConnection             = 499,
        e500_InternalServerError          = 500,
        e501_NotImplemented               = 501,
        e502_BadGateway                   = 502,
        e503_ServiceUnavailable           = 503,
        e504_GatewayTimeout               = 504,
        e505_HTTPVerNotSupported          = 505
    };

    /// "Unknown HTTP status code" for a code without a text.
    static std::string GetStdStatusMessage(ECode code);
};

} // namespace vorn

#endif // CORELIB___REQUEST_STATUS__HPP
