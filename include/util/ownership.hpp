#ifndef UTIL___OWNERSHIP__HPP
#define UTIL___OWNERSHIP__HPP

/// @file ownership.hpp
/// The ownership flag of objects handed over, as the core runtime has it.

#include <corelib/vornobj.hpp>

#endif // UTIL___OWNERSHIP__HPP
