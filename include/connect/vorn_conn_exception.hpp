#ifndef CONNECT___VORN_CONN_EXCEPTION__HPP
#define CONNECT___VORN_CONN_EXCEPTION__HPP

/// @file vorn_conn_exception.hpp
/// Misuse and failed construction of the connection streams; transfer
/// failures are not thrown but show in the stream state.

#include <corelib/vornexpt.hpp>

namespace vorn {

class CConnException : public CException
{
public:
    enum EErrCode : int {
        eConn = 0
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CConnException, CException);
};

/// The codes are the failures of EIO_Status.
class CIO_Exception : public CConnException
{
public:
    enum EErrCode : int {
        eIO_Timeout      = 1,
        eIO_Closed       = 2,
        eIO_Interrupt    = 3,
        eIO_InvalidArg   = 4,
        eIO_NotSupported = 5,
        eIO_Unknown      = 6
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CIO_Exception, CConnException);
};

} // namespace vorn

#endif
