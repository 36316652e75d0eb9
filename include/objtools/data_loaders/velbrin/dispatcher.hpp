#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___DISPATCHER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___DISPATCHER__HPP

/// @file dispatcher.hpp
/// Runs the loader's requests over its readers, level by level.

#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

class CReadDispatcher : public CObject
{
public:
    CReadDispatcher(void);
    ~CReadDispatcher(void) override;
};

} // namespace objects
} // namespace vorn

#endif
