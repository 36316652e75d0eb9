#ifndef OBJMGR___EDIT_SAVER__HPP
#define OBJMGR___EDIT_SAVER__HPP

/// @file edit_saver.hpp
/// The interface through which edits of an entry are reported.

#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

// Seam: the reported edits come with the transactions issue; a loader
// hands out none until then.
class IEditSaver : public CObject
{
public:
    virtual ~IEditSaver(void) {}
};

} // namespace objects
} // namespace vorn

#endif
