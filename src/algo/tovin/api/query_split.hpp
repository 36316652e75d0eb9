#ifndef ALGO_TOVIN_API___QUERY_SPLIT__HPP
#define ALGO_TOVIN_API___QUERY_SPLIT__HPP

/// @file query_split.hpp
/// How much work the threads of a one-volume profile search take at a time.

#include <cstdint>

namespace vorn {
namespace tovin {

/// The least work, in query residues times profile positions, of one run
/// of a one-volume search's queries on a thread: a batch of less is
/// searched on one thread, since handing it out cost more than it gave.
/// Sets it and returns the one before (tests set small databases' runs).
int64_t SetRpsRunWorkFloor(int64_t cells);

}  // namespace tovin
}  // namespace vorn

#endif
