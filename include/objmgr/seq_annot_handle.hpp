#ifndef OBJMGR___SEQ_ANNOT_HANDLE__HPP
#define OBJMGR___SEQ_ANNOT_HANDLE__HPP

/// @file seq_annot_handle.hpp
/// The handle of one Seq-annot in a scope.

#include <objmgr/tse_handle.hpp>

namespace vorn {
namespace objects {

class CSeq_annot_ScopeInfo;
class CSeq_annot_Info;
class CSeq_annot;

class CSeq_annot_Handle
{
public:
    CSeq_annot_Handle(void);
    CSeq_annot_Handle(const CSeq_annot_Info& info, const CTSE_Handle& tse);
    CSeq_annot_Handle(const CSeq_annot_Handle& h);
    CSeq_annot_Handle& operator=(const CSeq_annot_Handle& h);
    ~CSeq_annot_Handle(void);

    explicit operator bool(void) const;
    bool IsRemoved(void) const;
    void Reset(void);
    CScope& GetScope(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const;
    const CSeq_annot_Info& x_GetInfo(void) const;
    CConstRef<CSeq_annot> GetCompleteSeq_annot(void) const;

    bool operator==(const CSeq_annot_Handle& h) const { return m_Info == h.m_Info; }

private:
    CSeq_annot_ScopeInfo* m_Info;
};

} // namespace objects
} // namespace vorn

#endif
