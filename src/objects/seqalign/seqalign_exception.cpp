/*
 * Turns the alignment error codes into their enumerator names. A code without a case here is
 * passed to the base class, so a new enumerator needs its own case to be reported under its name.
 */
#include <objects/seqalign/seqalign_exception.hpp>

namespace vorn {
namespace objects {

const char* CSeqalignException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eUnsupported:           return "eUnsupported";
    case eInvalidAlignment:      return "eInvalidAlignment";
    case eInvalidInputAlignment: return "eInvalidInputAlignment";
    case eInvalidRowNumber:      return "eInvalidRowNumber";
    case eOutOfRange:            return "eOutOfRange";
    case eInvalidInputData:      return "eInvalidInputData";
    case eInvalidSeqId:          return "eInvalidSeqId";
    case eNotImplemented:        return "eNotImplemented";
    default:                     return CException::GetErrCodeString();
    }
}

} // namespace objects
} // namespace vorn
