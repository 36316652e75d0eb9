#ifndef OBJMGR_IMPL___SCOPE_TRANSACTION_IMPL__HPP
#define OBJMGR_IMPL___SCOPE_TRANSACTION_IMPL__HPP

/// @file scope_transaction_impl.hpp
/// The interfaces between edit commands and the transaction that records
/// them.

#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

class IEditSaver;
class IScopeTransaction_Impl;

/// An undoable edit; held by counted references.
class IEditCommand : public CObject
{
public:
    virtual ~IEditCommand(void) {}

    /// Does the edit and registers the command in tr (a command that finds
    /// nothing to do registers nothing).
    virtual void Do(IScopeTransaction_Impl& tr) = 0;
    virtual void Undo(void) = 0;
};

/// Seam: only what the edit commands call; the real transaction adds
/// commit, rollback, nesting and the scope's current transaction.
class IScopeTransaction_Impl : public CObject
{
public:
    virtual ~IScopeTransaction_Impl(void) {}

    virtual void AddCommand(CRef<IEditCommand> cmd) = 0;
    virtual void AddEditSaver(IEditSaver* saver) = 0;
};

} // namespace objects
} // namespace vorn

#endif
