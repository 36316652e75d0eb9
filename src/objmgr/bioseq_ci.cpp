/*
 * Walks the Bioseqs below a Seq-entry depth first, filtered by molecule type and by whether they
 * lie in parts sets. A stack of set iterators holds the path down to the current position;
 * m_CurEntry is the entry under test and m_CurBioseq the accepted result. Construction pushes the
 * start entry and settles on the first match, and an increment steps one entry on and settles
 * again. Settling climbs out of finished sets, descends into new ones and may skip a whole set
 * when the filter makes further hits there unwelcome.
 */
#include <objmgr/bioseq_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>

namespace vorn {
namespace objects {

CBioseq_CI::CBioseq_CI(void)
    : m_MolFilter(CSeq_inst_Base::eMol_not_set), m_LevelFlag(eBioseqLevel_Any), m_PartsDepth(0)
{
}

CBioseq_CI::CBioseq_CI(const CSeq_entry_Handle& entry, CSeq_inst_Base::EMol filter,
                       EBioseqLevelFlag level)
    : m_ScopeRef(&entry.GetScope()), m_MolFilter(filter), m_LevelFlag(level), m_PartsDepth(0)
{
    x_Initialize(entry);
}

CBioseq_CI::CBioseq_CI(const CBioseq_set_Handle& set, CSeq_inst_Base::EMol filter,
                       EBioseqLevelFlag level)
    : m_ScopeRef(&set.GetScope()), m_MolFilter(filter), m_LevelFlag(level), m_PartsDepth(0)
{
    // The walk starts from an entry, so a set is entered through the entry that wraps it.
    x_Initialize(set.GetParentEntry());
}

CBioseq_CI::CBioseq_CI(CScope& scope, const CSeq_entry& entry, CSeq_inst_Base::EMol filter,
                       EBioseqLevelFlag level)
    : m_ScopeRef(&scope), m_MolFilter(filter), m_LevelFlag(level), m_PartsDepth(0)
{
    x_Initialize(scope.GetSeq_entryHandle(entry));
}

CBioseq_CI::CBioseq_CI(const CBioseq_CI& iter)
    : m_MolFilter(CSeq_inst_Base::eMol_not_set), m_LevelFlag(eBioseqLevel_Any), m_PartsDepth(0)
{
    *this = iter;
}

CBioseq_CI& CBioseq_CI::operator=(const CBioseq_CI& iter)
{
    if (this != &iter) {
        m_ScopeRef = iter.m_ScopeRef;
        m_MolFilter = iter.m_MolFilter;
        m_LevelFlag = iter.m_LevelFlag;
        m_CurEntry = iter.m_CurEntry;
        m_CurBioseq = iter.m_CurBioseq;
        m_EntryStack = iter.m_EntryStack;
        m_PartsDepth = iter.m_PartsDepth;
    }
    return *this;
}

CBioseq_CI::~CBioseq_CI(void)
{
}

CBioseq_CI& CBioseq_CI::operator++(void)
{
    // Leaves m_CurBioseq as it was, because x_Settle still has to see whether a Bioseq had been
    // accepted.
    x_NextEntry();
    x_Settle();
    return *this;
}

void CBioseq_CI::x_Initialize(const CSeq_entry_Handle& entry)
{
    if (!entry) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "Can not find seq-entry to initialize bioseq iterator");
    }
    x_PushEntry(entry);
    x_Settle();
}

// Makes a Seq entry current without touching the stack; for a set it pushes an iterator and makes
// the first member current. An empty set leaves a finished iterator on top, which x_Settle pops.
void CBioseq_CI::x_PushEntry(const CSeq_entry_Handle& entry)
{
    if (!entry || entry.Which() == CSeq_entry::e_Seq) {
        m_CurEntry = entry;
        return;
    }
    // The argument may be m_CurEntry itself, so the set is taken before m_CurEntry is overwritten.
    CBioseq_set_Handle set = entry.GetSet();
    if (set.GetClass() == CBioseq_set::eClass_parts) {
        if (m_LevelFlag == eBioseqLevel_NoParts) {
            // Steps past the parts set. If it was the start entry the stack is empty, and the walk
            // ends without a result.
            x_NextEntry();
            return;
        }
        ++m_PartsDepth;
    }
    m_EntryStack.emplace_back(set);
    if (m_EntryStack.back()) {
        m_CurEntry = *m_EntryStack.back();
    } else {
        m_CurEntry.Reset();
    }
}

bool CBioseq_CI::x_TopIsClass(CBioseq_set_Base::EClass set_class, size_t at) const
{
    return m_EntryStack[at].m_Parent.GetClass() == set_class;
}

void CBioseq_CI::x_PopEntry(bool next)
{
    // m_PartsDepth equals the number of parts sets on the stack, so the class is read before the
    // pop.
    if (x_TopIsClass(CBioseq_set::eClass_parts, m_EntryStack.size() - 1)) {
        --m_PartsDepth;
    }
    m_EntryStack.pop_back();
    if (next) {
        x_NextEntry();
    }
    else {
        m_CurEntry.Reset();
    }
}

// Moves within the top set only. At its end m_CurEntry becomes empty, and climbing is left to
// x_Settle.
void CBioseq_CI::x_NextEntry(void)
{
    if (m_EntryStack.empty() || !m_EntryStack.back()) {
        m_CurEntry.Reset();
        return;
    }
    CSeq_entry_CI& top = m_EntryStack.back();
    ++top;
    if (top) {
        m_CurEntry = *top;
    } else {
        m_CurEntry.Reset();
    }
}

// Leaves the innermost enclosing set of the class and moves to what follows it. With four levels
// and a match at index 1, two pops go without a step and the third steps the iterator at index 0.
// Without a match the stack stays untouched.
bool CBioseq_CI::x_SkipClass(CBioseq_set_Base::EClass set_class)
{
    for (size_t i = m_EntryStack.size(); i-- > 0;) {
        if (x_TopIsClass(set_class, i)) {
            while (m_EntryStack.size() > i + 1) {
                x_PopEntry(false);
            }
            x_PopEntry(true);
            return true;
        }
    }
    return false;
}

void CBioseq_CI::x_Settle(void)
{
    // True when the last result came from a nucleotide filter; read before m_CurBioseq is cleared.
    bool after_na = m_CurBioseq &&
        (m_MolFilter == CSeq_inst::eMol_dna || m_MolFilter == CSeq_inst::eMol_rna ||
         m_MolFilter == CSeq_inst::eMol_na);
    m_CurBioseq.Reset();
    for (;;) {
        if (!m_CurEntry) {
            if (m_EntryStack.empty()) {
                return;
            }
            x_PopEntry(true);
            continue;
        }
        if (m_CurEntry.Which() == CSeq_entry::e_Set) {
            x_PushEntry(m_CurEntry);
            after_na = false;
            continue;
        }
        if (m_LevelFlag == eBioseqLevel_OnlyParts && m_PartsDepth <= 0) {
            x_NextEntry();
            continue;
        }
        CBioseq_Handle seq = m_CurEntry.GetSeq();
        const CBioseq_Info& info = seq.x_GetInfo();
        // An exact filter rejects a Bioseq whose mol is unset.
        bool accepted = m_MolFilter == CSeq_inst::eMol_not_set ||
            (m_MolFilter == CSeq_inst::eMol_na ? info.IsNa()
             : info.IsSetInst_Mol() && info.GetInst_Mol() == m_MolFilter);
        if (accepted) {
            m_CurBioseq = seq;
            return;
        }
        if (m_LevelFlag == eBioseqLevel_NoClassSkip || m_EntryStack.empty()) {
            x_NextEntry();
            continue;
        }
        // After a nucleotide hit, a rejected direct member of a nuc-prot set ends that set: with
        // DNA followed by three proteins, the first protein skips the other two.
        if (after_na && x_TopIsClass(CBioseq_set::eClass_nuc_prot, m_EntryStack.size() - 1)) {
            if (!x_SkipClass(CBioseq_set::eClass_nuc_prot)) {
                x_NextEntry();
            }
            after_na = false;
            continue;
        }
        // For a protein filter, one rejected member gives up the enclosing segset or, failing
        // that, the enclosing conset.
        if (m_MolFilter == CSeq_inst::eMol_aa &&
            (x_SkipClass(CBioseq_set::eClass_segset) || x_SkipClass(CBioseq_set::eClass_conset))) {
            continue;
        }
        x_NextEntry();
    }
}

} // namespace objects
} // namespace vorn
