#ifndef OBJECTS_GENERAL___GENERAL_EXCEPTION__HPP
#define OBJECTS_GENERAL___GENERAL_EXCEPTION__HPP

/// @file general_exception.hpp
/// Failures of the general data objects.

#include <corelib/vornexpt.hpp>

namespace vorn {

class CGeneralException : public CException
{
public:
    /// No codes of its own: the code texts are those of CException.
    enum EErrCode : int {};
    VORN_EXCEPTION_DEFAULT(CGeneralException, CException);
};

/// A malformed text (such as a date format), with the position of the fault.
class CGeneralParseException : public CParseTemplException<CGeneralException>
{
public:
    enum EErrCode : int {
        eFormat
    };
    const char* GetErrCodeString(void) const override
    {
        return GetErrCode() == eFormat ? "eFormat" : CException::GetErrCodeString();
    }
    VORN_EXCEPTION_DEFAULT2(CGeneralParseException,
                            CParseTemplException<CGeneralException>,
                            std::string::size_type);
};

} // namespace vorn

#endif
