/*
 * Edit commands that change a scope and can take the change back. Do gathers what Undo will need,
 * changes the scope, registers the command with the transaction and then informs the edit saver,
 * if there is one. Undo works from the members Do has filled, so it may only follow a Do that got
 * as far as AddCommand. The transaction receives the command as a CRef to itself, so commands have
 * to live on the heap under reference counting.
 */
#include <objmgr/impl/seq_entry_edit_commands.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

// CRemoveTSE_EditCommand

CRemoveTSE_EditCommand::CRemoveTSE_EditCommand(const CSeq_entry_EditHandle& handle,
                                               CScope_Impl& scope)
    : m_Handle(handle), m_Scope(scope)
{
}

CRemoveTSE_EditCommand::~CRemoveTSE_EditCommand(void)
{
}

void CRemoveTSE_EditCommand::Do(IScopeTransaction_Impl& tr)
{
    // the saver and the content are taken first: the entry is gone from
    // the scope afterwards
    CTSE_Handle tse = m_Handle.GetTSE_Handle();
    IEditSaver* saver = GetEditSaver(m_Handle);
    CRef<CSeq_entry> copy(new CSeq_entry);
    if (m_Handle) {
        copy->Assign(*m_Handle.GetCompleteSeq_entry());
    }
    // refuses an entry that is not in the scope any more
    m_Scope.RemoveTopLevelSeqEntry(tse);
    // Undo reads m_Removed, so it is set before the command is registered, and only once the
    // removal has succeeded.
    m_Removed = copy;
    tr.AddCommand(CRef<IEditCommand>(this));
    if (saver) {
        tr.AddEditSaver(saver);
        saver->RemoveTSE(tse, IEditSaver::eDo);
    }
}

void CRemoveTSE_EditCommand::Undo(void)
{
    // a copy: the removed entry's own objects may still be known to the
    // data source it left
    m_Scope.AddSeq_entry(*m_Removed, CScope::kPriority_Default,
                         CScope::eExist_ThrowException);
}

// CSeq_entry_Remove_EditCommand

CSeq_entry_Remove_EditCommand::CSeq_entry_Remove_EditCommand(
    const CSeq_entry_EditHandle& handle, CScope_Impl& scope)
    : m_Handle(handle), m_Scope(scope), m_Index(-1)
{
}

CSeq_entry_Remove_EditCommand::~CSeq_entry_Remove_EditCommand(void)
{
}

void CSeq_entry_Remove_EditCommand::Do(IScopeTransaction_Impl& tr)
{
    m_ParentHandle = m_Handle.GetParentBioseq_set();
    // Read while the entry is still a member of its parent; Undo hands the same index to
    // AttachEntry to restore the old order.
    m_Index = m_ParentHandle.GetSeq_entry_Index(m_Handle);
    // A negative index means the parent does not list the entry. Returning before AddCommand keeps
    // Undo from ever attaching at -1.
    if (m_Index < 0) {
        return;
    }
    // Looked up while the handle is still attached; for the same reason Undo asks for the saver
    // only after AttachEntry.
    IEditSaver* saver = GetEditSaver(m_Handle);
    // recorded only once the scope made the change, so that a failure
    // leaves nothing for a rollback to undo
    m_Scope.RemoveEntry(m_Handle);
    tr.AddCommand(CRef<IEditCommand>(this));
    if (saver) {
        tr.AddEditSaver(saver);
        saver->Remove(m_ParentHandle, m_Handle, m_Index, IEditSaver::eDo);
    }
}

void CSeq_entry_Remove_EditCommand::Undo(void)
{
    m_Scope.AttachEntry(m_ParentHandle, m_Handle, m_Index);
    if (IEditSaver* saver = GetEditSaver(m_Handle)) {
        saver->Attach(m_ParentHandle, m_Handle, m_Index, IEditSaver::eUndo);
    }
}

// CSeq_entry_SelectNone_EditCommand

CSeq_entry_SelectNone_EditCommand::CSeq_entry_SelectNone_EditCommand(
    const CSeq_entry_EditHandle& handle, CScope_Impl& scope)
    : m_Handle(handle), m_Scope(scope)
{
}

CSeq_entry_SelectNone_EditCommand::~CSeq_entry_SelectNone_EditCommand(void)
{
}

void CSeq_entry_SelectNone_EditCommand::Do(IScopeTransaction_Impl& tr)
{
    // Keeps a handle to the content before SelectNone detaches it, as Undo selects that same
    // Bioseq or set again. An entry with neither has nothing to clear and leaves the command
    // unregistered.
    switch (m_Handle.Which()) {
    case CSeq_entry::e_Seq:
        m_BioseqHandle = m_Handle.SetSeq();
        break;
    case CSeq_entry::e_Set:
        m_BioseqSetHandle = m_Handle.SetSet();
        break;
    default:
        return;
    }
    IEditSaver* saver = GetEditSaver(m_Handle);
    m_Scope.SelectNone(m_Handle);
    tr.AddCommand(CRef<IEditCommand>(this));
    if (saver) {
        tr.AddEditSaver(saver);
        // The switch filled just one of the two handles, and IsRemoved picks the one whose object
        // was really detached.
        if (m_BioseqHandle.IsRemoved()) {
            saver->Detach(m_Handle, m_BioseqHandle, IEditSaver::eDo);
        }
        else if (m_BioseqSetHandle.IsRemoved()) {
            saver->Detach(m_Handle, m_BioseqSetHandle, IEditSaver::eDo);
        }
    }
}

void CSeq_entry_SelectNone_EditCommand::Undo(void)
{
    IEditSaver* saver = GetEditSaver(m_Handle);
    // Read before SelectSeq or SelectSet, so that the saver gets the id the entry had while it was
    // empty.
    CBioObjectId old_id(m_Handle.GetBioObjectId());
    if (m_BioseqHandle.IsRemoved()) {
        m_Scope.SelectSeq(m_Handle, m_BioseqHandle);
        if (saver) {
            saver->Attach(old_id, m_Handle, m_BioseqHandle, IEditSaver::eUndo);
        }
    }
    else if (m_BioseqSetHandle.IsRemoved()) {
        m_Scope.SelectSet(m_Handle, m_BioseqSetHandle);
        if (saver) {
            saver->Attach(old_id, m_Handle, m_BioseqSetHandle, IEditSaver::eUndo);
        }
    }
}

// CResetIds_EditCommand

CResetIds_EditCommand::CResetIds_EditCommand(const CBioseq_EditHandle& handle)
    : m_Handle(handle)
{
}

CResetIds_EditCommand::~CResetIds_EditCommand(void)
{
}

void CResetIds_EditCommand::Do(IScopeTransaction_Impl& tr)
{
    if (!m_Handle.IsSetId()) {
        return;
    }
    const auto& ids = m_Handle.GetId();
    // The copy must precede x_RealResetId, which clears the ids on the Bioseq; both the saver call
    // and Undo read m_Ids instead.
    m_Ids.insert(ids.begin(), ids.end());
    m_Handle.x_RealResetId();
    tr.AddCommand(CRef<IEditCommand>(this));
    if (IEditSaver* saver = GetEditSaver(m_Handle)) {
        tr.AddEditSaver(saver);
        saver->ResetIds(m_Handle, m_Ids, IEditSaver::eDo);
    }
}

void CResetIds_EditCommand::Undo(void)
{
    // The ids are all back on the Bioseq before the saver hears of the first one: with two ids,
    // two x_RealAddId calls come before two AddId calls.
    for (const auto& id : m_Ids) {
        m_Handle.x_RealAddId(id);
    }
    if (IEditSaver* saver = GetEditSaver(m_Handle)) {
        for (const auto& id : m_Ids) {
            saver->AddId(m_Handle, id, IEditSaver::eUndo);
        }
    }
}

} // namespace objects
} // namespace vorn
