#ifndef OBJMGR___SEQ_ANNOT_CI__HPP
#define OBJMGR___SEQ_ANNOT_CI__HPP

/// @file seq_annot_ci.hpp
/// The walk over the Seq-annots of an entry, of its subtree, or of a
/// Bioseq's entry and the entries that enclose it.

#include <objmgr/seq_entry_ci.hpp>
#include <objmgr/seq_annot_handle.hpp>

#include <deque>

namespace vorn {
namespace objects {

class CScope;
class CBioseq_Handle;

class CSeq_annot_CI
{
public:
    enum EFlags {
        eSearchEntryOnly = 0,
        eSearchSubtree   = 1
    };

    CSeq_annot_CI(void);
    CSeq_annot_CI(CScope& scope, const CSeq_entry& entry, EFlags flags = eSearchSubtree);
    explicit CSeq_annot_CI(const CSeq_entry_Handle& entry, EFlags flags = eSearchSubtree);
    /// The Bioseq's own entry, then each enclosing entry up to the top.
    explicit CSeq_annot_CI(const CBioseq_Handle& bioseq);
    CSeq_annot_CI(const CBioseq_set_Handle& set, EFlags flags = eSearchSubtree);

    explicit operator bool(void) const { return bool(m_CurrentAnnot); }
    CSeq_annot_CI& operator++(void);
    const CSeq_annot_Handle& operator*(void) const { return m_CurrentAnnot; }
    const CSeq_annot_Handle* operator->(void) const { return &m_CurrentAnnot; }

private:
    void x_Initialize(const CSeq_entry_Handle& entry, EFlags flags);
    void x_SetEntry(const CSeq_entry_Handle& entry);
    void x_Settle(void);

    CSeq_entry_Handle         m_CurrentEntry;
    // an index, so that annotations a chunk adds cannot move the position
    size_t                    m_AnnotIter;
    CSeq_annot_Handle         m_CurrentAnnot;
    std::deque<CSeq_entry_CI> m_EntryStack;
    bool                      m_UpTree;
};

} // namespace objects
} // namespace vorn

#endif
