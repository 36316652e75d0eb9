/*
 * Walks an entry tree with an explicit stack of entry iterators, and keeps the Bioseq reached in
 * m_CurBioseq, which is empty once the walk is over. The private push, pop and next steps move
 * through the tree, while the molecule and level filters given at construction narrow what is
 * visited. Callers test the iterator, read the handle and then increment.
 */
#ifndef OBJMGR___BIOSEQ_CI__HPP
#define OBJMGR___BIOSEQ_CI__HPP

/// @file bioseq_ci.hpp
/// Visits the Bioseqs of an entry depth first, by molecule type and by
/// level inside or outside "parts" sets.

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_entry_ci.hpp>
#include <objmgr/tse_handle.hpp>
#include <objects/seq/Seq_inst.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CScope;

class CBioseq_CI
{
public:
    // Alternatives, not bits: eBioseqLevel_NoParts | eBioseqLevel_OnlyParts is 1 | 2 = 3, which
    // equals eBioseqLevel_NoClassSkip, so pass just one.
    enum EBioseqLevelFlag {
        eBioseqLevel_Any         = 0,
        eBioseqLevel_NoParts     = 1,
        eBioseqLevel_OnlyParts   = 2,
        eBioseqLevel_NoClassSkip = 3
    };

    CBioseq_CI(void);
    explicit CBioseq_CI(const CSeq_entry_Handle& entry,
                        CSeq_inst_Base::EMol filter = CSeq_inst_Base::eMol_not_set,
                        EBioseqLevelFlag level = eBioseqLevel_Any);
    explicit CBioseq_CI(const CBioseq_set_Handle& set,
                        CSeq_inst_Base::EMol filter = CSeq_inst_Base::eMol_not_set,
                        EBioseqLevelFlag level = eBioseqLevel_Any);
    CBioseq_CI(CScope& scope, const CSeq_entry& entry,
               CSeq_inst_Base::EMol filter = CSeq_inst_Base::eMol_not_set,
               EBioseqLevelFlag level = eBioseqLevel_Any);
    CBioseq_CI(const CBioseq_CI& iter);
    CBioseq_CI& operator=(const CBioseq_CI& iter);
    ~CBioseq_CI(void);

    explicit operator bool(void) const { return bool(m_CurBioseq); }
    CBioseq_CI& operator++(void);
    // Refers to the iterator's own handle, which changes as the walk advances; copy the handle to
    // keep it. After the end the handle is empty.
    const CBioseq_Handle& operator*(void) const { return m_CurBioseq; }
    const CBioseq_Handle* operator->(void) const { return &m_CurBioseq; }
    CScope& GetScope(void) const { return m_ScopeRef.GetScope(); }

private:
    void x_Initialize(const CSeq_entry_Handle& entry);
    void x_PushEntry(const CSeq_entry_Handle& entry);
    void x_PopEntry(bool next = true);
    void x_NextEntry(void);
    bool x_SkipClass(CBioseq_set_Base::EClass set_class);
    void x_Settle(void);
    bool x_TopIsClass(CBioseq_set_Base::EClass set_class, size_t at) const;

    CHeapScope             m_ScopeRef;
    CSeq_inst_Base::EMol   m_MolFilter;
    EBioseqLevelFlag       m_LevelFlag;
    CSeq_entry_Handle      m_CurEntry;
    CBioseq_Handle         m_CurBioseq;
    std::vector<CSeq_entry_CI> m_EntryStack;
    // Describes the same position as m_EntryStack, so the two have to be changed and copied
    // together.
    int                    m_PartsDepth;
};

} // namespace objects
} // namespace vorn

#endif
