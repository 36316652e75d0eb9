#ifndef OBJTOOLS_ALNMGR___ALNMIX__HPP
#define OBJTOOLS_ALNMGR___ALNMIX__HPP

/// @file alnmix.hpp
/// Merging of several alignments that share sequences into one.

#include <objtools/alnmgr/alnseq.hpp>
#include <objtools/alnmgr/alnmatch.hpp>

namespace vorn {
namespace objects {

/// So far only the add flags that the sequences and matches of a mix read;
/// the driver itself comes with the merger.
class CAlnMix
{
public:
    typedef CAlnMixSequences::TAddFlags TAddFlags;
    enum EAddFlags {
        fCalculateScore   = 0x1,
        fForceTranslation = 0x2,
        fKeepInputRows    = 0x4
    };
};

} // namespace objects
} // namespace vorn

#endif
