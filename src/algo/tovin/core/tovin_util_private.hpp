#ifndef ALGO_TOVIN_CORE___TOVIN_UTIL_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_UTIL_PRIVATE__HPP

/// The genetic code a translated subject without its own is read with.

#include <algo/tovin/core/tovin_util.hpp>

namespace vorn {

/// The registered table of genetic code `id`, else the registered code 1,
/// else the standard code built in, so that a subject can always be read.
/// Reads the registry: callers in parallel regions hold its lock.
const uint8_t* Tovin_GenCodeOrStandard(uint32_t id);

}  // namespace vorn

#endif
