#ifndef OBJMGR___SEQ_ANNOT_HANDLE__HPP
#define OBJMGR___SEQ_ANNOT_HANDLE__HPP

/// @file seq_annot_handle.hpp
/// The handle of one Seq-annot in a scope.

#include <objmgr/tse_handle.hpp>

#include <vector>
#include <objects/seq/Seq_annot.hpp>

#include <string>

namespace vorn {
namespace objects {

class CSeq_annot_ScopeInfo;
class CSeq_annot_Info;
class CSeq_annot;
class CSeq_entry_Handle;
class CSeq_annot_EditHandle;
class CSeq_entry_EditHandle;
class CSeq_feat_EditHandle;
class CSeq_align_Handle;
class CSeq_graph_Handle;
class CSeq_feat;
class CSeq_align;
class CSeq_graph;
class CSeq_feat_Handle;
class CFeat_CI;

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
    void x_Set(const CSeq_annot_Info& info, const CTSE_Handle& tse);
    CConstRef<CSeq_annot> GetCompleteSeq_annot(void) const;
    CConstRef<CSeq_annot> GetSeq_annotCore(void) const;
    const CSeq_annot& x_GetSeq_annotCore(void) const;

    /// The entry whose Bioseq or set carries the annotation; empty once the
    /// annotation was removed from its entry.
    CSeq_entry_Handle GetParentEntry(void) const;
    CSeq_entry_Handle GetTopLevelEntry(void) const;
    /// Makes the annotation's entry editable in its scope first.
    CSeq_annot_EditHandle GetEditHandle(void) const;
    /// A strict order: entries first, then chunks, then bio-object ids.
    bool OrderedBefore(const CSeq_annot_Handle& annot) const;

    bool IsNamed(void) const;
    const std::string& GetName(void) const;

    /// The data choice; 0 for a Seq-annot without data, which is left
    /// without data.
    CSeq_annot::C_Data::E_Choice Which(void) const;
    bool IsFtable(void) const { return Which() == CSeq_annot::C_Data::e_Ftable; }
    bool IsAlign(void) const { return Which() == CSeq_annot::C_Data::e_Align; }
    bool IsGraph(void) const { return Which() == CSeq_annot::C_Data::e_Graph; }
    bool IsIds(void) const { return Which() == CSeq_annot::C_Data::e_Ids; }
    bool IsLocs(void) const { return Which() == CSeq_annot::C_Data::e_Locs; }
    bool IsSeq_table(void) const { return Which() == CSeq_annot::C_Data::e_Seq_table; }
    size_t GetSeq_tableNumRows(void) const;

    bool Seq_annot_IsSetId(void) const;
    bool Seq_annot_CanGetId(void) const { return true; }
    const CSeq_annot::TId& Seq_annot_GetId(void) const;
    bool Seq_annot_IsSetDb(void) const;
    bool Seq_annot_CanGetDb(void) const { return Seq_annot_IsSetDb(); }
    CSeq_annot::EDb Seq_annot_GetDb(void) const;
    bool Seq_annot_IsSetName(void) const;
    bool Seq_annot_CanGetName(void) const { return Seq_annot_IsSetName(); }
    const std::string& Seq_annot_GetName(void) const;
    bool Seq_annot_IsSetDesc(void) const;
    bool Seq_annot_CanGetDesc(void) const { return Seq_annot_IsSetDesc(); }
    const CSeq_annot::TDesc& Seq_annot_GetDesc(void) const;

    bool operator==(const CSeq_annot_Handle& h) const { return m_Info == h.m_Info; }

    CSeq_annot_ScopeInfo& x_GetScopeInfo(void) const;

private:
    CSeq_annot_ScopeInfo* m_Info;
};

/// The editable form of a Seq-annot handle.
class CSeq_annot_EditHandle : public CSeq_annot_Handle
{
public:
    CSeq_annot_EditHandle(void) {}
    /// Refused unless the annotation's entry is in editing mode.
    explicit CSeq_annot_EditHandle(const CSeq_annot_Handle& h);
    /// For an annotation of an entry already in editing mode.
    CSeq_annot_EditHandle(CSeq_annot_Info& info, const CTSE_Handle& tse);

    CSeq_annot_Info& x_GetInfo(void) const;

    /// Takes the annotation out of its entry; refused for one that has no
    /// entry any more.
    void Remove(void) const;
    CSeq_entry_EditHandle GetParentEntry(void) const;

    CSeq_feat_EditHandle AddFeat(const CSeq_feat& feat) const;
    CSeq_align_Handle AddAlign(const CSeq_align& align) const;
    CSeq_graph_Handle AddGraph(const CSeq_graph& graph) const;
    CSeq_feat_EditHandle x_RealAdd(const CSeq_feat& feat) const;
    CSeq_align_Handle x_RealAdd(const CSeq_align& align) const;
    CSeq_graph_Handle x_RealAdd(const CSeq_graph& graph) const;

    // moves from another annotation, all or nothing
    CSeq_feat_EditHandle TakeFeat(const CSeq_feat_EditHandle& feat) const;
    CSeq_align_Handle TakeAlign(const CSeq_align_Handle& align) const;
    CSeq_graph_Handle TakeGraph(const CSeq_graph_Handle& graph) const;
    /// Every live feature of another feature table, in slot order.
    void TakeAllAnnots(const CSeq_annot_EditHandle& annot) const;
    /// The listed features of this table go to its end, in list order;
    /// not a command.
    void ReorderFtable(const std::vector<CSeq_feat_Handle>& feats) const;
    void ReorderFtable(CFeat_CI& feat_ci) const;
};

} // namespace objects
} // namespace vorn

#endif
