#ifndef UTIL___ICANCELED__HPP
#define UTIL___ICANCELED__HPP

/// @file icanceled.hpp
/// A question long-running readers and writers ask between blocks.

#include <corelib/vornobj.hpp>

namespace vorn {

class ICanceled : public CObject
{
public:
    virtual bool IsCanceled(void) const = 0;
    virtual ~ICanceled(void) {}
};

} // namespace vorn

#endif // UTIL___ICANCELED__HPP
