#ifndef OBJMGR_IMPL___SEQ_ENTRY_EDIT_COMMANDS__HPP
#define OBJMGR_IMPL___SEQ_ENTRY_EDIT_COMMANDS__HPP

/// @file seq_entry_edit_commands.hpp
/// The edit commands of whole entries.

#include <objmgr/impl/scope_transaction_impl.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/seq_entry_handle.hpp>

namespace vorn {
namespace objects {

class CScope_Impl;

/// The edit saver of the entry that the handle's object belongs to; null
/// when there is none or the object left its entry.
template<class THandle>
IEditSaver* GetEditSaver(const THandle& handle)
{
    const CTSE_Handle& tse = handle.GetTSE_Handle();
    return tse ? tse.x_GetTSE_Info().GetEditSaver().GetPointerOrNull() : 0;
}

/// Removes a whole top-level entry from its scope; cannot be undone.
class CRemoveTSE_EditCommand : public IEditCommand
{
public:
    CRemoveTSE_EditCommand(const CSeq_entry_EditHandle& handle, CScope_Impl& scope);
    virtual ~CRemoveTSE_EditCommand(void);

    void Do(IScopeTransaction_Impl& tr) override;
    /// Always throws.
    void Undo(void) override;

private:
    CSeq_entry_EditHandle m_Handle;
    CScope_Impl&          m_Scope;
};

} // namespace objects
} // namespace vorn

#endif
