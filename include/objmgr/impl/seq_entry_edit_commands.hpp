#ifndef OBJMGR_IMPL___SEQ_ENTRY_EDIT_COMMANDS__HPP
#define OBJMGR_IMPL___SEQ_ENTRY_EDIT_COMMANDS__HPP

/// @file seq_entry_edit_commands.hpp
/// The edit commands of whole entries and of a bioseq's ids.

#include <objmgr/impl/scope_transaction_impl.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/edit_saver.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>

#include <set>

namespace vorn {
namespace objects {

class CScope_Impl;
class CSeq_entry;

/// The edit saver of the entry that the handle's object belongs to; null
/// when there is none or the object left its entry.
template<class THandle>
IEditSaver* GetEditSaver(const THandle& handle)
{
    const CTSE_Handle& tse = handle.GetTSE_Handle();
    return tse ? tse.x_GetTSE_Info().GetEditSaver().GetPointerOrNull() : 0;
}

/// Removes a whole top-level entry from its scope.
class CRemoveTSE_EditCommand : public CVoidEditCommand
{
public:
    CRemoveTSE_EditCommand(const CSeq_entry_EditHandle& handle, CScope_Impl& scope);
    virtual ~CRemoveTSE_EditCommand(void);

    void Do(IScopeTransaction_Impl& tr) override;
    /// Adds a copy of the removed entry back to the scope as a new
    /// top-level entry; handles to the removed one stay removed.
    void Undo(void) override;

private:
    CSeq_entry_EditHandle m_Handle;
    CScope_Impl&          m_Scope;
    CRef<CSeq_entry>      m_Removed;
};

/// Takes an entry out of its parent set.
class CSeq_entry_Remove_EditCommand : public CVoidEditCommand
{
public:
    CSeq_entry_Remove_EditCommand(const CSeq_entry_EditHandle& handle, CScope_Impl& scope);
    virtual ~CSeq_entry_Remove_EditCommand(void);

    void Do(IScopeTransaction_Impl& tr) override;
    void Undo(void) override;

private:
    CSeq_entry_EditHandle  m_Handle;
    CBioseq_set_EditHandle m_ParentHandle;
    CScope_Impl&           m_Scope;
    int                    m_Index;
};

/// Empties an entry: it holds neither a bioseq nor a set afterwards.
class CSeq_entry_SelectNone_EditCommand : public CVoidEditCommand
{
public:
    CSeq_entry_SelectNone_EditCommand(const CSeq_entry_EditHandle& handle,
                                      CScope_Impl& scope);
    virtual ~CSeq_entry_SelectNone_EditCommand(void);

    void Do(IScopeTransaction_Impl& tr) override;
    void Undo(void) override;

private:
    CSeq_entry_EditHandle  m_Handle;
    CScope_Impl&           m_Scope;
    CBioseq_EditHandle     m_BioseqHandle;
    CBioseq_set_EditHandle m_BioseqSetHandle;
};

/// Clears all ids of a bioseq.
class CResetIds_EditCommand : public CVoidEditCommand
{
public:
    typedef std::set<CSeq_id_Handle> TIds;

    explicit CResetIds_EditCommand(const CBioseq_EditHandle& handle);
    virtual ~CResetIds_EditCommand(void);

    void Do(IScopeTransaction_Impl& tr) override;
    void Undo(void) override;

private:
    CBioseq_EditHandle m_Handle;
    TIds               m_Ids;
};

/// Adds (add = true) or removes one id of a bioseq.
template<bool add>
class CId_EditCommand : public IEditCommand
{
public:
    typedef bool TReturn;

    CId_EditCommand(const CBioseq_EditHandle& handle, const CSeq_id_Handle& id)
        : m_Handle(handle), m_Id(id), m_Result(false) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        m_Result = add ? m_Handle.x_RealAddId(m_Id) : m_Handle.x_RealRemoveId(m_Id);
        if (!m_Result) {
            return;
        }
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            x_Report(*saver, add, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        if (add) {
            m_Handle.x_RealRemoveId(m_Id);
        }
        else {
            m_Handle.x_RealAddId(m_Id);
        }
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            x_Report(*saver, !add, IEditSaver::eUndo);
        }
    }
    bool GetResult(void) const { return m_Result; }

private:
    void x_Report(IEditSaver& saver, bool added, IEditSaver::ECallMode mode)
    {
        if (added) {
            saver.AddId(m_Handle, m_Id, mode);
        }
        else {
            saver.RemoveId(m_Handle, m_Id, mode);
        }
    }

    CBioseq_EditHandle m_Handle;
    CSeq_id_Handle     m_Id;
    bool               m_Result;
};

} // namespace objects
} // namespace vorn

#endif
