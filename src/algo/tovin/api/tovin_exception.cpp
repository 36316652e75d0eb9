#include <algo/tovin/api/tovin_exception.hpp>

namespace vorn {
namespace tovin {

const char* CTovinException::GetErrCodeString(void) const
{
    // Query setup raises codes past the named ones; they read as "eInvalid".
    switch (GetErrCode()) {
    case eCoreTovinError:   return "eCoreTovinError";
    case eInvalidOptions:   return "eInvalidOptions";
    case eInvalidArgument:  return "eInvalidArgument";
    case eNotSupported:     return "eNotSupported";
    case eInvalidCharacter: return "eInvalidCharacter";
    case eSeqSrcInit:       return "eSeqSrcInit";
    case eRpsInit:          return "eRpsInit";
    default:                return "eInvalid";
    }
}

const char* CTovinSystemException::GetErrCodeString(void) const
{
    return GetErrCode() == eOutOfMemory ? "eOutOfMemory" : CException::GetErrCodeString();
}

} // namespace tovin
} // namespace vorn
