#ifndef OBJECTS_SEQTABLE___SEQTABLE_EXCEPTION__HPP
#define OBJECTS_SEQTABLE___SEQTABLE_EXCEPTION__HPP

/// @file seqtable_exception.hpp
/// The errors of sequence tables: lookups that find nothing and values that
/// cannot be given in the type asked for.

#include <corelib/vornexpt.hpp>

namespace vorn {
namespace objects {

class CSeqTableException : public CException
{
public:
    enum EErrCode : int {
        eColumnNotFound,
        eRowNotFound,
        eIncompatibleValueType,
        eOtherError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqTableException, CException);
};

} // namespace objects
} // namespace vorn

#endif
