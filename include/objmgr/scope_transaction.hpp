#ifndef OBJMGR___SCOPE_TRANSACTION__HPP
#define OBJMGR___SCOPE_TRANSACTION__HPP

/// @file scope_transaction.hpp
/// The guard over a scope transaction: edits made while it is the scope's
/// current one stay undoable until it commits; dropping it rolls back.

#include <corelib/vornobj.hpp>

namespace vorn {
namespace objects {

class CScope;
class IScopeTransaction_Impl;

class CScopeTransaction
{
public:
    /// Opens a new transaction nested in the scope's current one.
    explicit CScopeTransaction(CScope& scope);
    // a copy's end would roll back what the original still holds
    CScopeTransaction(const CScopeTransaction&) = delete;
    CScopeTransaction& operator=(const CScopeTransaction&) = delete;
    /// Rolls back whatever is left; a failure is posted, never thrown.
    ~CScopeTransaction(void);

    void Commit(void);
    void RollBack(void);
    void AddScope(CScope& scope);

private:
    void x_Set(IScopeTransaction_Impl& impl);
    IScopeTransaction_Impl& x_GetImpl(void) const;

    CRef<IScopeTransaction_Impl> m_Impl;
};

} // namespace objects
} // namespace vorn

#endif
