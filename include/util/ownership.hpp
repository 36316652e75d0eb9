#ifndef UTIL___OWNERSHIP__HPP
#define UTIL___OWNERSHIP__HPP

/// @file ownership.hpp

namespace vorn {

// Seam: the core runtime is to own this enumeration; it moves there (and
// this header becomes an include of it) once the core defines it.
#ifndef VORN_HAVE_OWNERSHIP_ENUM
#define VORN_HAVE_OWNERSHIP_ENUM
enum EVornOwnership {
    eNoOwnership   = 0,   ///< the object stays with its owner
    eTakeOwnership = 1    ///< the receiver deletes it
};
#endif

} // namespace vorn

#endif // UTIL___OWNERSHIP__HPP
