#ifndef OBJMGR___SEQ_GRAPH_HANDLE__HPP
#define OBJMGR___SEQ_GRAPH_HANDLE__HPP

/// @file seq_graph_handle.hpp
/// The handle of one graph of a Seq-annot in a scope: the annotation and
/// the index of the graph's record there.

#include <objmgr/seq_annot_handle.hpp>
#include <objects/seqres/Seq_graph.hpp>

namespace vorn {
namespace objects {

class CSeq_graph_Handle
{
public:
    enum { kNoIndex = 2147483647 };

    CSeq_graph_Handle(void) : m_ObjectIndex(kNoIndex) {}
    CSeq_graph_Handle(const CSeq_annot_Handle& annot, int index)
        : m_OwnerAnnot(annot), m_ObjectIndex(index) {}

    void Reset(void);
    explicit operator bool(void) const { return bool(m_OwnerAnnot) && !IsRemoved(); }
    bool operator==(const CSeq_graph_Handle& h) const
    {
        return m_OwnerAnnot == h.m_OwnerAnnot && m_ObjectIndex == h.m_ObjectIndex;
    }

    const CSeq_annot_Handle& GetAnnot(void) const { return m_OwnerAnnot; }
    int x_GetIndex(void) const { return m_ObjectIndex; }

    /// Refused for a removed record.
    const CSeq_graph& x_GetSeq_graph(void) const;
    CConstRef<CSeq_graph> GetSeq_graph(void) const;
    bool IsRemoved(void) const;

    // undoable edits of the scope's current transaction
    void Remove(void) const;
    void Replace(const CSeq_graph& new_obj) const;
    /// Indexes the graph again after a change in place; no command.
    void Update(void) const;

    void x_RealRemove(void) const;
    void x_RealReplace(const CSeq_graph& new_obj) const;

private:
    CSeq_annot_Handle m_OwnerAnnot;
    int               m_ObjectIndex;
};

} // namespace objects
} // namespace vorn

#endif
