/*
 * Turns the error codes of the connection exceptions into their names: CIO_Exception tries its own
 * codes and passes the rest to CConnException, and that to CException.
 */
#include <connect/vorn_conn_exception.hpp>

#include <typeinfo>

namespace vorn {

const char* CConnException::GetErrCodeString(void) const
{
    // The exact type is tested because a derived class may use the same number for another code.
    if (typeid(*this) == typeid(CConnException)  &&  GetErrCode() == eConn) {
        return "eConn";
    }
    return CException::GetErrCodeString();
}

const char* CIO_Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eIO_Timeout:      return "eIO_Timeout";
    case eIO_Closed:       return "eIO_Closed";
    case eIO_Interrupt:    return "eIO_Interrupt";
    case eIO_InvalidArg:   return "eIO_InvalidArg";
    case eIO_NotSupported: return "eIO_NotSupported";
    case eIO_Unknown:      return "eIO_Unknown";
    default:            return CConnException::GetErrCodeString();
    }
}

} // namespace vorn
