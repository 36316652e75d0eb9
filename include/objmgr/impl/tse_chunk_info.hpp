#ifndef OBJMGR_IMPL___TSE_CHUNK_INFO__HPP
#define OBJMGR_IMPL___TSE_CHUNK_INFO__HPP

/// @file tse_chunk_info.hpp
/// One chunk of a split entry.

#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

// Seam: chunks and their loading come with the split-loading issue.
class CTSE_Chunk_Info : public CObject
{
public:
    virtual ~CTSE_Chunk_Info(void) {}
};

} // namespace objects
} // namespace vorn

#endif
