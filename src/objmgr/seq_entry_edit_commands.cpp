#include <objmgr/impl/seq_entry_edit_commands.hpp>
#include <objmgr/impl/scope_impl.hpp>

namespace vorn {
namespace objects {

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
    // the saver is found first: the entry is gone from the scope afterwards
    CTSE_Handle tse = m_Handle.GetTSE_Handle();
    IEditSaver* saver = GetEditSaver(m_Handle);
    m_Scope.RemoveTopLevelSeqEntry(tse);
    tr.AddCommand(CRef<IEditCommand>(this));
    if (saver) {
        tr.AddEditSaver(saver);
        // Seam: the saver is only registered; the real code also reports
        // the removal through the saver's RemoveTSE.
    }
}

void CRemoveTSE_EditCommand::Undo(void)
{
    VORN_THROW(CException, eUnknown, "CRemoveTSE_EditCommand::Undo() is not implemented yet");
}

} // namespace objects
} // namespace vorn
