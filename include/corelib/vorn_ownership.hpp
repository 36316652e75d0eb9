#ifndef CORELIB___VORN_OWNERSHIP__HPP
#define CORELIB___VORN_OWNERSHIP__HPP

// Kept on its own so that the connection core, which must build without the
// class layer, shares the one definition.

namespace vorn {

/// Whether an object handed over is owned (deleted) by the receiver.
enum EVornOwnership {
    eNoOwnership   = 0,   ///< the object stays with its owner
    eTakeOwnership = 1    ///< the receiver deletes it
};

} // namespace vorn

#endif // CORELIB___VORN_OWNERSHIP__HPP
