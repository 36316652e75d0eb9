#ifndef SERIAL___DELAYED_ACCESS__HPP
#define SERIAL___DELAYED_ACCESS__HPP

// Shared by the member and variant functions: where an object keeps the
// delay buffer of a member or variant, and the parse a const access makes.

#include <serial/delaybuf.hpp>

namespace vorn {

inline CDelayBuffer& DelayBufferAt(TConstObjectPtr object, TPointerOffsetType offset)
{
    return *reinterpret_cast<CDelayBuffer*>(
        static_cast<char*>(const_cast<void*>(object)) + offset);
}

/// Parses held bytes for a reader that only has the object const: such
/// readers may be on several threads, so the parse is done under a lock.
void UpdateDelayBufferForConstAccess(CDelayBuffer& buffer);

} // namespace vorn

#endif
