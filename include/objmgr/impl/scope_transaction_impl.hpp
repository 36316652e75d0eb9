#ifndef OBJMGR_IMPL___SCOPE_TRANSACTION_IMPL__HPP
#define OBJMGR_IMPL___SCOPE_TRANSACTION_IMPL__HPP

/// @file scope_transaction_impl.hpp
/// Transactions, the undoable edit commands they record and the runner
/// that puts one command into a scope's transaction.
///
/// None of this takes a lock: one transaction, and the scopes it records,
/// belong to one thread at a time.

#include <corelib/vornobj.hpp>

#include <list>
#include <new>
#include <set>
#include <stdexcept>

namespace vorn {
namespace objects {

class IEditSaver;
class IScopeTransaction_Impl;
class CScope_Impl;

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

/// The commands a committed child hands its parent as one.
class CMultEditCommand : public IEditCommand
{
public:
    typedef std::list<CRef<IEditCommand> > TCommands;

    CMultEditCommand(void) {}
    void AddCommand(CRef<IEditCommand> cmd) { m_Commands.push_back(cmd); }
    const TCommands& GetCommands(void) const { return m_Commands; }

    void Do(IScopeTransaction_Impl& tr) override;
    /// Newest first; every member is undone even when one fails, and the
    /// first failure is thrown afterwards.
    void Undo(void) override;

private:
    TCommands m_Commands;
};

class IScopeTransaction_Impl : public CObject
{
public:
    virtual ~IScopeTransaction_Impl(void) {}

    virtual void AddCommand(CRef<IEditCommand> cmd) = 0;
    virtual void AddEditSaver(IEditSaver* saver) = 0;
    virtual void Commit(void) = 0;
    virtual void RollBack(void) = 0;
    virtual void AddScope(CScope_Impl& scope) = 0;
    virtual bool HasScope(CScope_Impl& scope) const = 0;
    virtual bool x_CanCommitRollBack(void) const = 0;
};

class CScopeTransaction_Impl : public IScopeTransaction_Impl
{
public:
    typedef std::list<CRef<IEditCommand> > TCommands;
    typedef std::set<CRef<CScope_Impl> > TScopes;
    typedef std::set<IEditSaver*> TSavers;

    CScopeTransaction_Impl(CScope_Impl& scope, IScopeTransaction_Impl* parent);
    ~CScopeTransaction_Impl(void);

    void AddCommand(CRef<IEditCommand> cmd) override;
    void AddEditSaver(IEditSaver* saver) override;
    void Commit(void) override;
    /// Undoes every recorded command newest first, even past one that
    /// fails; the first failure is thrown once the transaction finished.
    void RollBack(void) override;
    void AddScope(CScope_Impl& scope) override;
    bool HasScope(CScope_Impl& scope) const override;
    bool x_CanCommitRollBack(void) const override;

    const TCommands& GetCommands(void) const { return m_Commands; }

private:
    void x_AddScope(CScope_Impl& scope);
    void x_DoFinish(IScopeTransaction_Impl* parent);

    TCommands                      m_Commands;
    TScopes                        m_Scopes;
    TSavers                        m_Savers;
    CRef<IScopeTransaction_Impl>   m_Parent;
};

/// Runs one command in the scope's current transaction, or in one made for
/// it and committed at once.  Lives on the stack only.
class CCommandProcessor
{
public:
    explicit CCommandProcessor(CScope_Impl& scope) : m_Scope(&scope) {}

    template<class TCommand>
    typename TCommand::TReturn run(TCommand* cmd)
    {
        CRef<TCommand> cmd_ref(cmd);
        CRef<IScopeTransaction_Impl> tr(x_GetTransaction());
        cmd->Do(*tr);
        if (tr->ReferencedOnlyOnce()) {
            tr->Commit();
        }
        return cmd->GetResult();
    }

    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void*) noexcept(false) { throw std::runtime_error("forbidden"); }

private:
    IScopeTransaction_Impl* x_GetTransaction(void);

    CScope_Impl* m_Scope;
};

/// The base of commands whose run gives nothing back.
class CVoidEditCommand : public IEditCommand
{
public:
    typedef void TReturn;
    void GetResult(void) const {}
};

} // namespace objects
} // namespace vorn

#endif
