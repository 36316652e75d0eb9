/*
 * Turns an HTTP status code into the reason phrase that goes with it. One switch maps each listed
 * enumerator to a fixed literal, and a value that matches no case drops out of the switch to a
 * generic text. No state is kept, and an unknown code is not treated as an error.
 */
#include <corelib/request_status.hpp>

namespace vorn {

std::string CRequestStatus::GetStdStatusMessage(ECode code)
{
    // There is no default label, so a compiler that checks switches over enums can warn when a new
    // enumerator is added without a phrase here.
    switch (code) {
    case e100_Continue:                 return "Continue";
    case e101_SwitchingProtocols:       return "Switching Protocols";
    case e200_Ok:                       return "OK";
    case e201_Created:                  return "Created";
    case e202_Accepted:                 return "Accepted";
    case e203_NonAuthInformation:       return "Non-Authoritative Information";
    case e204_NoContent:                return "No Content";
    case e205_ResetContent:             return "Reset Content";
    case e206_PartialContent:           return "Partial Content";
    // The HTTP standard assigns neither 299 nor 499 further down. Both phrases speak of a broken
    // connection, so a check of this table against the standard list will not find them there.
    case e299_PartialContentBrokenConnection:
                                        return "Partial Content Broken Connection";
    case e300_MultipleChoices:          return "Multiple Choices";
    case e301_MovedPermanently:         return "Moved Permanently";
    case e302_Found:                    return "Found";
    case e303_SeeOther:                 return "See Other";
    case e304_NotModified:              return "Not Modified";
    case e305_UseProxy:                 return "Use Proxy";
    case e307_TemporaryRedirect:        return "Temporary Redirect";
    case e400_BadRequest:               return "Bad Request";
    case e401_Unauthorized:             return "Unauthorized";
    case e402_PaymentRequired:          return "Payment Required";
    case e403_Forbidden:                return "Forbidden";
    case e404_NotFound:                 return "Not Found";
    case e405_MethodNotAllowed:         return "Method Not Allowed";
    case e406_NotAcceptable:            return "Not Acceptable";
    case e407_ProxyAuthRequired:        return "Proxy Authentication Required";
    case e408_RequestTimeout:           return "Request Timeout";
    case e409_Conflict:                 return "Conflict";
    case e410_Gone:                     return "Gone";
    case e411_LengthRequired:           return "Length Required";
    case e412_PreconditionFailed:       return "Precondition Failed";
    case e413_RequestEntityTooLarge:    return "Request Entity Too Large";
    case e414_RequestURITooLong:        return "Request-URI Too Long";
    case e415_UnsupportedMediaType:     return "Unsupported Media Type";
    case e416_RangeNotSatisfiable:      return "Requested Range Not Satisfiable";
    case e417_ExpectationFailed:        return "Expectation Failed";
    case e499_BrokenConnection:         return "Broken Connection";
    case e500_InternalServerError:      return "Internal Server Error";
    case e501_NotImplemented:           return "Not Implemented";
    case e502_BadGateway:               return "Bad Gateway";
    case e503_ServiceUnavailable:       return "Service Unavailable";
    case e504_GatewayTimeout:           return "Gateway Timeout";
    case e505_HTTPVerNotSupported:      return "HTTP Version Not Supported";
    }
    // Reached by a value without a case, for example 306 or 418 cast to the enum. The caller gets
    // this text rather than an empty string or an exception.
    return "Unknown HTTP status code";
}

} // namespace vorn
