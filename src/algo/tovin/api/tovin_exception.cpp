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

// Both codes are named: the main loop's message for a network failure
// would otherwise read as an unnamed code.
const char* CTovinSystemException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eOutOfMemory:  return "eOutOfMemory";
    case eNetworkError: return "eNetworkError";
    default:            return CException::GetErrCodeString();
    }
}

const char* CInputException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eInvalidStrand:    return "eInvalidStrand";
    case eSeqIdNotFound:    return "eSeqIdNotFound";
    case eEmptyUserInput:   return "eEmptyUserInput";
    case eInvalidRange:     return "eInvalidRange";
    case eSequenceMismatch: return "eSequenceMismatch";
    case eInvalidInput:     return "eInvalidInput";
    default:                return CException::GetErrCodeString();
    }
}

} // namespace tovin
} // namespace vorn
