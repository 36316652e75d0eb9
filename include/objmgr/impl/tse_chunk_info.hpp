#ifndef OBJMGR_IMPL___TSE_CHUNK_INFO__HPP
#define OBJMGR_IMPL___TSE_CHUNK_INFO__HPP

/// @file tse_chunk_info.hpp
/// One chunk of a split entry.

#include <corelib/vornobj.hpp>
#include <objmgr/objmgr_exception.hpp>

namespace vorn {
namespace objects {

// Seam: chunks and their loading come with the split-loading issue.
class CTSE_Chunk_Info : public CObject
{
public:
    virtual ~CTSE_Chunk_Info(void) {}

    // Seam: loading a chunk comes with the split-loading half of the issue;
    // until it is joined a chunk reads as loaded and refuses to load.
    bool IsLoaded(void) const { return true; }
    void Load(void) const
    {
        VORN_THROW(CObjMgrException, eNotImplemented,
                   "CTSE_Chunk_Info::Load: chunk loading is not available");
    }
};

} // namespace objects
} // namespace vorn

#endif
