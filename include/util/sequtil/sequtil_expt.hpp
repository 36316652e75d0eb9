#ifndef UTIL_SEQUTIL___SEQUTIL_EXPT__HPP
#define UTIL_SEQUTIL___SEQUTIL_EXPT__HPP

/// @file sequtil_expt.hpp
/// Failures of the residue coding operations.

#include <corelib/vornexpt.hpp>

namespace vorn {

class CSeqUtilException : public CException
{
public:
    enum EErrCode : int {
        eNotSupported  = 0,
        eInvalidCoding = 1,
        eBadConversion = 2,
        eBadParameter  = 3
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqUtilException, CException);
};

} // namespace vorn

#endif
