#ifndef OBJMGR___EDIT_SAVER__HPP
#define OBJMGR___EDIT_SAVER__HPP

/// @file edit_saver.hpp
/// The interface through which edits of an entry are reported.

#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

// Seam: only the interface the edit commands register; no loader hands
// one out here, and the real savers receive each reported edit.
class IEditSaver : public CObject
{
public:
    virtual ~IEditSaver(void) {}
};

} // namespace objects
} // namespace vorn

#endif
