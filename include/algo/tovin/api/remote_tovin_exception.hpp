#ifndef ALGO_TOVIN_API___REMOTE_TOVIN_EXCEPTION__HPP
#define ALGO_TOVIN_API___REMOTE_TOVIN_EXCEPTION__HPP

/// @file remote_tovin_exception.hpp
/// Failures of the remote search layer.

#include <algo/tovin/api/tovin_exception.hpp>

namespace vorn {
namespace tovin {

class CRemoteTovinException : public CTovinException
{
public:
    enum EErrCode : int {
        eServiceNotAvailable = 0,
        eIncompleteConfig = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CRemoteTovinException, CTovinException);
};

} // namespace tovin
} // namespace vorn

#endif
