#ifndef OBJECTS___RESERVE_VALUES__HPP
#define OBJECTS___RESERVE_VALUES__HPP

// Room for values a reader is told to expect: the count comes from the
// input, so no more than `bound` is reserved, and a failed reservation only
// leaves the read to ordinary growth.

#include <algorithm>
#include <cstddef>
#include <new>

namespace vorn {
namespace objects {

template <class TValues>
void s_ReserveUpTo(TValues& values, size_t wanted, size_t bound)
{
    wanted = std::min(wanted, bound);
    if (wanted == 0  ||  values.capacity() >= wanted) {
        return;
    }
    try {
        values.reserve(wanted);
    } catch (const std::bad_alloc&) {
        // read with ordinary growth
    }
}

} // namespace objects
} // namespace vorn

#endif
