#ifndef ALGO_TOVIN_API___ENGINE_LOCK__HPP
#define ALGO_TOVIN_API___ENGINE_LOCK__HPP

/// @file engine_lock.hpp
/// The lock object the engine's worker threads share, over a fast mutex.

#include <connect/vorn_core.hpp>

namespace vorn {
namespace tovin {

/// A new lock with one reference, or none when it cannot be allocated;
/// the caller gives it back with MT_LOCK_Delete.
MT_LOCK Tovin_CMT_LOCKInit(void);

}  // namespace tovin
}  // namespace vorn

#endif
