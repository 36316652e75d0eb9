/*
 * Iterates over the Seq-annots attached to Seq-entries. It starts at one entry and, when that
 * entry's list is used up, goes up through the parents if built from a Bioseq, or down through the
 * sub-entries if a subtree search was asked for. x_Settle() does the moving, both at construction
 * and on each step, and leaves the current entry and annotation empty at the end.
 */
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>

namespace vorn {
namespace objects {

namespace {

const CBioseq_Base_Info& s_AnnotNode(const CSeq_entry_Handle& entry)
{
    const CBioseq_Base_Info& node = entry.x_GetInfo().x_GetBaseInfo();
    // The annotation part is updated before callers read the list.
    node.x_Update(CTSE_Info_Object::fUpdate_Annot);
    return node;
}

} // namespace

CSeq_annot_CI::CSeq_annot_CI(void)
    : m_AnnotIter(0), m_UpTree(false)
{
}

CSeq_annot_CI::CSeq_annot_CI(CScope& scope, const CSeq_entry& entry, EFlags flags)
    : m_AnnotIter(0), m_UpTree(false)
{
    x_Initialize(scope.GetSeq_entryHandle(entry, CScope::eMissing_ThrowException), flags);
}

CSeq_annot_CI::CSeq_annot_CI(const CSeq_entry_Handle& entry, EFlags flags)
    : m_AnnotIter(0), m_UpTree(false)
{
    x_Initialize(entry, flags);
}

CSeq_annot_CI::CSeq_annot_CI(const CBioseq_Handle& bioseq)
    : m_AnnotIter(0), m_UpTree(true)
{
    x_Initialize(bioseq.GetParentEntry(), eSearchEntryOnly);
}

CSeq_annot_CI::CSeq_annot_CI(const CBioseq_set_Handle& set, EFlags flags)
    : m_AnnotIter(0), m_UpTree(false)
{
    x_Initialize(set.GetParentEntry(), flags);
}

void CSeq_annot_CI::x_Initialize(const CSeq_entry_Handle& entry, EFlags flags)
{
    if (!entry) {
        VORN_THROW(CAnnotException, eFindFailed, "Can not find seq-entry in the scope");
    }
    x_SetEntry(entry);
    // This first push turns on the descent: x_SetEntry() adds levels only to a stack that is not
    // empty, so without it the search stays in one entry.
    if (flags == eSearchSubtree && entry.Which() == CSeq_entry::e_Set) {
        m_EntryStack.push_back(CSeq_entry_CI(entry));
    }
    x_Settle();
}

void CSeq_annot_CI::x_SetEntry(const CSeq_entry_Handle& entry)
{
    m_CurrentEntry = entry;
    if (!entry) {
        m_CurrentAnnot = CSeq_annot_Handle();
        return;
    }
    s_AnnotNode(entry);
    m_AnnotIter = 0;
    if (!m_EntryStack.empty() && entry.Which() == CSeq_entry::e_Set) {
        m_EntryStack.push_back(CSeq_entry_CI(entry));
    }
}

CSeq_annot_CI& CSeq_annot_CI::operator++(void)
{
    // Needs a current annotation, since x_Settle() reads the node of m_CurrentEntry at once.
    ++m_AnnotIter;
    x_Settle();
    return *this;
}

void CSeq_annot_CI::x_Settle(void)
{
    for (;;) {
        const CBioseq_Base_Info::TAnnot& annots = s_AnnotNode(m_CurrentEntry).GetAnnot();
        if (m_AnnotIter < annots.size()) {
            m_CurrentAnnot = CSeq_annot_Handle(*annots[m_AnnotIter],
                                               m_CurrentEntry.GetTSE_Handle());
            return;
        }
        if (m_UpTree) {
            x_SetEntry(m_CurrentEntry.GetParentEntry());
            if (!m_CurrentEntry) {
                return;
            }
            continue;
        }
        for (;;) {
            if (m_EntryStack.empty()) {
                m_CurrentEntry = CSeq_entry_Handle();
                m_CurrentAnnot = CSeq_annot_Handle();
                return;
            }
            if (!m_EntryStack.back()) {
                m_EntryStack.pop_back();
                continue;
            }
            CSeq_entry_Handle next = *m_EntryStack.back();
            // Advanced before x_SetEntry(), which may push a new level and so change what back()
            // is. The new level is used up first, so the walk goes depth first, with a set's own
            // annotations before those of its members.
            ++m_EntryStack.back();
            x_SetEntry(next);
            break;
        }
    }
}

} // namespace objects
} // namespace vorn
