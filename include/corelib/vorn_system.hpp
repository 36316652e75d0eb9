#ifndef CORELIB___VORN_SYSTEM__HPP
#define CORELIB___VORN_SYSTEM__HPP

/// @file vorn_system.hpp
/// Information about the machine and the running process.

namespace vorn {

/// Number of online processors; never 0 (1 when the system cannot say).
unsigned int GetCpuCount(void);

} // namespace vorn

#endif // CORELIB___VORN_SYSTEM__HPP
