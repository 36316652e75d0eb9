#ifndef OBJECTS_SEQLOC___SEQ_LOC_UTIL__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_UTIL__HPP

// Shared by the Seq-loc units.

#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

/// One past `to`: the largest position cannot grow, so it gives the end
/// of every range rather than wrapping round to 0.
inline TSeqPos g_ToOpen(TSeqPos to)
{
    return to == kInvalidSeqPos ? kInvalidSeqPos : to + 1;
}

} // namespace objects
} // namespace vorn

#endif
