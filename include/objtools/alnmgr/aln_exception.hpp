/*
 * Carries the alignment manager's failures as one exception type, whose error code tells a caller
 * which kind of request, row, segment or step went wrong.
 */
#ifndef OBJTOOLS_ALNMGR___ALN_EXCEPTION__HPP
#define OBJTOOLS_ALNMGR___ALN_EXCEPTION__HPP

/// @file aln_exception.hpp
/// The exception of the alignment manager.

#include <corelib/vornexpt.hpp>

namespace vorn {
namespace objects {

class CAlnException : public CException
{
public:
    // Each value is written out, so inserting or reordering names leaves the existing numbers
    // unchanged.
    enum EErrCode : int {
        eInvalidRequest      = 0,
        eConsensusNotPresent = 1,
        eInvalidSeqId        = 2,
        eInvalidRow          = 3,
        eInvalidSegment      = 4,
        eInvalidAlignment    = 5,
        eInvalidDenseg       = 6,
        eTranslateFailure    = 7,
        eMergeFailure        = 8,
        eUnknownMergeFailure = 9,
        eUnsupported         = 10,
        eInternalFailure     = 11
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAlnException, CException);
};

} // namespace objects
} // namespace vorn

#endif
