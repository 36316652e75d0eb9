/*
 * Groups edits into transactions that end in a commit or an undo. The handle forwards to an
 * implementation object and rolls back in its destructor, so edits without a Commit() are taken
 * back. A nested transaction gives its commands to the parent as one command, while the outermost
 * one tells the savers the outcome. Both endings pass through x_DoFinish(), which empties the
 * lists, so a RollBack() after a finished Commit() has nothing left to undo.
 */
#include <objmgr/scope_transaction.hpp>
#include <objmgr/impl/scope_transaction_impl.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/edit_saver.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorndiag.hpp>

#include <exception>

namespace vorn {
namespace objects {

namespace {

// Errors posted below share this code; the subcode tells the place: 1 and 3 the two destructors, 5
// a saver's commit, 7 a saver's rollback.
const int kErrCodeTransaction = 1203;

// Failures met where nothing can be thrown are posted as errors: a
// destructor must never end the program.
void s_PostFailure(int subcode, const char* prefix, const std::exception& e)
{
    ERR_POST_EX(kErrCodeTransaction, subcode, Error << prefix << e.what());
}

void s_PostUnknown(int subcode, const char* prefix)
{
    ERR_POST_EX(kErrCodeTransaction, subcode, Error << prefix << "unknown exception");
}

} // namespace

// CScopeTransaction

CScopeTransaction::CScopeTransaction(CScope& scope)
{
    x_Set(scope.GetImpl().CreateTransaction());
}

CScopeTransaction::~CScopeTransaction(void)
{
    try {
        RollBack();
    }
    catch (const std::exception& e) {
        s_PostFailure(1, "Exception cought in ~CScopeTransaction() : ", e);
    }
    catch (...) {
        s_PostUnknown(1, "Exception cought in ~CScopeTransaction() : ");
    }
    m_Impl.Reset();
}

void CScopeTransaction::Commit(void)
{
    x_GetImpl().Commit();
}

void CScopeTransaction::RollBack(void)
{
    x_GetImpl().RollBack();
}

void CScopeTransaction::AddScope(CScope& scope)
{
    x_GetImpl().AddScope(scope.GetImpl());
}

void CScopeTransaction::x_Set(IScopeTransaction_Impl& impl)
{
    if (m_Impl.GetPointerOrNull() != &impl) {
        m_Impl.Reset(&impl);
    }
}

IScopeTransaction_Impl& CScopeTransaction::x_GetImpl(void) const
{
    return *m_Impl.GetNonNullPointer();
}

// CMultEditCommand

void CMultEditCommand::Do(IScopeTransaction_Impl& tr)
{
    for (auto& cmd : m_Commands) {
        cmd->Do(tr);
    }
}

namespace {

// Undoes newest first and goes on past a failure, so one bad command does
// not leave the others half undone; the first failure is kept.
template<class TList>
void s_UndoAll(const TList& commands, std::exception_ptr& failure)
{
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        try {
            (*it)->Undo();
        }
        catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
}

} // namespace

void CMultEditCommand::Undo(void)
{
    std::exception_ptr failure;
    s_UndoAll(m_Commands, failure);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// CScopeTransaction_Impl

CScopeTransaction_Impl::CScopeTransaction_Impl(CScope_Impl& scope,
                                               IScopeTransaction_Impl* parent)
    : m_Parent(parent)
{
    // Records the scope only. It must also have this object as its active transaction before
    // Commit() or RollBack(), or both throw.
    x_AddScope(scope);
}

CScopeTransaction_Impl::~CScopeTransaction_Impl(void)
{
    try {
        CScopeTransaction_Impl::RollBack();
    }
    catch (const std::exception& e) {
        s_PostFailure(3, "Exception cought in ~CScopeTransaction_Impl() : ", e);
    }
    catch (...) {
        s_PostUnknown(3, "Exception cought in ~CScopeTransaction_Impl() : ");
    }
}

void CScopeTransaction_Impl::AddCommand(CRef<IEditCommand> cmd)
{
    m_Commands.push_back(cmd);
}

void CScopeTransaction_Impl::AddEditSaver(IEditSaver* saver)
{
    if (!saver) {
        return;
    }
    // Savers are kept by the outermost transaction, so a saver gets one begin and one end however
    // deep the nesting is.
    if (m_Parent) {
        m_Parent->AddEditSaver(saver);
        return;
    }
    if (m_Savers.find(saver) == m_Savers.end()) {
        // Begin comes before the insert: a saver whose begin throws is not in the set and is later
        // asked neither to commit nor to roll back.
        saver->BeginTransaction();
        m_Savers.insert(saver);
    }
}

void CScopeTransaction_Impl::AddScope(CScope_Impl& scope)
{
    x_AddScope(scope);
}

void CScopeTransaction_Impl::x_AddScope(CScope_Impl& scope)
{
    // The parent learns of the scope too, which is why HasScope() can leave the answer to the
    // outermost transaction.
    if (m_Parent) {
        m_Parent->AddScope(scope);
    }
    m_Scopes.insert(CRef<CScope_Impl>(&scope));
}

bool CScopeTransaction_Impl::HasScope(CScope_Impl& scope) const
{
    if (m_Parent) {
        return m_Parent->HasScope(scope);
    }
    return m_Scopes.find(CRef<CScope_Impl>(&scope)) != m_Scopes.end();
}

// True when this is the active transaction of each of its scopes; an inner one still open on a
// scope makes it false. With no scopes left, as after x_DoFinish(), it is true.
bool CScopeTransaction_Impl::x_CanCommitRollBack(void) const
{
    for (const auto& scope : m_Scopes) {
        if (!scope->IsTransactionActive() || &scope->GetTransaction() != this) {
            return false;
        }
    }
    return true;
}

void CScopeTransaction_Impl::Commit(void)
{
    if (!x_CanCommitRollBack()) {
        VORN_THROW(CObjMgrException, eTransaction,
                   "This Transaction is not a top level transaction");
    }
    if (m_Parent) {
        // A lone command goes up as it is; otherwise a group is made, empty if there were no
        // commands. A, B and C become one entry of the parent, whose undo runs C, B, A.
        if (m_Commands.size() == 1) {
            m_Parent->AddCommand(m_Commands.front());
        }
        else {
            CRef<CMultEditCommand> group(new CMultEditCommand);
            for (auto& cmd : m_Commands) {
                group->AddCommand(cmd);
            }
            m_Parent->AddCommand(CRef<IEditCommand>(group.GetPointer()));
        }
        x_DoFinish(m_Parent.GetPointerOrNull());
        return;
    }
    // The edits are already made, so a saver that fails is reported and the next one is still
    // asked.
    for (IEditSaver* saver : m_Savers) {
        try {
            saver->CommitTransaction();
        }
        catch (const std::exception& e) {
            s_PostFailure(5, "Couldn't commit transaction : ", e);
        }
    }
    x_DoFinish(0);
}

void CScopeTransaction_Impl::RollBack(void)
{
    if (!x_CanCommitRollBack()) {
        VORN_THROW(CObjMgrException, eTransaction,
                   "This Transaction is not a top level transaction");
    }
    std::exception_ptr failure;
    s_UndoAll(m_Commands, failure);
    if (!m_Parent) {
        for (IEditSaver* saver : m_Savers) {
            try {
                saver->RollbackTransaction();
            }
            catch (const std::exception& e) {
                s_PostFailure(7, "Couldn't rollback transaction : ", e);
            }
        }
    }
    // Closed before the rethrow, so the scopes do not stay bound to this transaction when an undo
    // has failed.
    x_DoFinish(m_Parent.GetPointerOrNull());
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void CScopeTransaction_Impl::x_DoFinish(IScopeTransaction_Impl* parent)
{
    m_Commands.clear();
    for (const auto& scope : m_Scopes) {
        scope->SetActiveTransaction(parent);
    }
    m_Scopes.clear();
    m_Savers.clear();
}

// CCommandProcessor

IScopeTransaction_Impl* CCommandProcessor::x_GetTransaction(void)
{
    return &m_Scope->GetTransaction();
}

} // namespace objects
} // namespace vorn
