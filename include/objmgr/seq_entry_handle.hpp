#ifndef OBJMGR___SEQ_ENTRY_HANDLE__HPP
#define OBJMGR___SEQ_ENTRY_HANDLE__HPP

/// @file seq_entry_handle.hpp
/// The handle of one Seq-entry in a scope.

#include <objmgr/tse_handle.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

class CSeq_entry_ScopeInfo;
class CSeq_entry_Info;

class CSeq_entry_Handle
{
public:
    CSeq_entry_Handle(void);
    CSeq_entry_Handle(const CSeq_entry_Info& info, const CTSE_Handle& tse);
    explicit CSeq_entry_Handle(const CTSE_Handle& tse);
    CSeq_entry_Handle(const CSeq_entry_Handle& h);
    CSeq_entry_Handle& operator=(const CSeq_entry_Handle& h);
    ~CSeq_entry_Handle(void);

    explicit operator bool(void) const;
    bool IsRemoved(void) const;
    void Reset(void);
    CSeq_entry::E_Choice Which(void) const;
    CScope& GetScope(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const;
    const CSeq_entry_Info& x_GetInfo(void) const;
    CConstRef<CSeq_entry> GetCompleteSeq_entry(void) const;

    bool operator==(const CSeq_entry_Handle& h) const { return m_Info == h.m_Info; }
    bool operator!=(const CSeq_entry_Handle& h) const { return m_Info != h.m_Info; }

private:
    CSeq_entry_ScopeInfo* m_Info;
};

} // namespace objects
} // namespace vorn

#endif
