#ifndef OBJMGR_UTIL___CREATE_DEFLINE__HPP
#define OBJMGR_UTIL___CREATE_DEFLINE__HPP

/// @file create_defline.hpp
/// The definition line (title) of a sequence.

#include <objmgr/util/sequence.hpp>
#include <corelib/vorn_safe_static.hpp>

namespace vorn {
namespace objects {
namespace sequence {

class CDeflineGenerator
{
public:
    /// Case-insensitive: the phrases of coding-region exceptions that mark
    /// a protein as of low quality, with the values 1 to 3.
    class CLowQualityTextFsm : public CTextFsm<int>
    {
    public:
        CLowQualityTextFsm(void);
    };

    /// Built on first use, read-only afterwards, so shared by threads.
    static CSafeStatic<CLowQualityTextFsm> ms_p_Low_Quality_Fsa;
};

} // namespace sequence
} // namespace objects
} // namespace vorn

#endif
