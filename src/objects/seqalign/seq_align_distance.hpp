#ifndef OBJECTS_SEQALIGN___SEQ_ALIGN_DISTANCE__HPP
#define OBJECTS_SEQALIGN___SEQ_ALIGN_DISTANCE__HPP

// Distance between two ranges of one row, shared by the measures and the
// splitting of alignments.

#include <corelib/range.hpp>

namespace vorn {
namespace objects {

/// 0 when a and b share a position, else how far the later one begins
/// past the earlier one's last position.
inline TSeqPos s_RangeDistance(const TSeqRange& a, const TSeqRange& b)
{
    if (a.GetFrom() < b.GetToOpen()  &&  b.GetFrom() < a.GetToOpen()) {
        return 0;
    }
    const bool a_first = a.GetFrom() < b.GetFrom()  ||
        (a.GetFrom() == b.GetFrom()  &&  a.GetToOpen() <= b.GetToOpen());
    const TSeqRange& earlier = a_first ? a : b;
    const TSeqRange& later = a_first ? b : a;
    return later.GetFrom() - earlier.GetTo();
}

} // namespace objects
} // namespace vorn

#endif
