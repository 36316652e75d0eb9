/*
 * Lets callers catch alignment failures apart from other CException errors and tell their causes
 * by code.
 */
#ifndef OBJECTS_SEQALIGN___SEQALIGN_EXCEPTION__HPP
#define OBJECTS_SEQALIGN___SEQALIGN_EXCEPTION__HPP

/// @file seqalign_exception.hpp
/// The exception of the alignment operations.

#include <corelib/vornexpt.hpp>

namespace vorn {
namespace objects {

class CSeqalignException : public CException
{
public:
    // Zero is a real error here, eUnsupported, so a code cannot be tested as a boolean.
    enum EErrCode : int {
        eUnsupported           = 0,
        eInvalidAlignment      = 1,
        eInvalidInputAlignment = 2,
        eInvalidRowNumber      = 3,
        eOutOfRange            = 4,
        eInvalidInputData      = 5,
        eInvalidSeqId          = 6,
        eNotImplemented        = 7
    };
    // Virtual, so a handler that catches CException by reference still gets this class's text.
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqalignException, CException);
};

} // namespace objects
} // namespace vorn

#endif
