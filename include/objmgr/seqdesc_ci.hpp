/*
 * Walks descriptors in two nested steps. The outer iterator moves from one descriptor holder to
 * the next and uses a null holder as its end. The inner one keeps an outer iterator together with
 * a position among the descriptors of a holder, so a single loop can cover several holders, and it
 * reports its own end through the outer one. Both advance by pre-increment and have to test true
 * before they are dereferenced.
 */
#ifndef OBJMGR___SEQDESC_CI__HPP
#define OBJMGR___SEQDESC_CI__HPP

/// @file seqdesc_ci.hpp
/// Iterators over the descriptor holders that apply to a Bioseq or an
/// entry (the Bioseq and its enclosing sets), and over their descriptors.

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objects/seq/Seqdesc.hpp>

#include <set>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_descr_CI
{
public:
    CSeq_descr_CI(void);
    explicit CSeq_descr_CI(const CSeq_entry_Handle& entry, size_t search_depth = 0);
    explicit CSeq_descr_CI(const CBioseq_Handle& handle, size_t search_depth = 0);
    explicit CSeq_descr_CI(const CBioseq_set_Handle& handle, size_t search_depth = 0);
    CSeq_descr_CI(const CSeq_descr_CI& iter);
    CSeq_descr_CI& operator=(const CSeq_descr_CI& iter);
    ~CSeq_descr_CI(void);

    // A null holder is the only end mark. m_LevelsLeft takes no part in the test, so running out
    // of levels has to show up as a null holder.
    explicit operator bool(void) const { return m_CurrentHolder.NotNull(); }
    CSeq_descr_CI& operator++(void)
    {
        x_Next();
        return *this;
    }
    /// The entry that holds the current holder.
    CSeq_entry_Handle GetSeq_entry_Handle(void) const;
    /// The current holder's descriptor list.
    const CSeq_descr& operator*(void) const;

    const CBioseq_Base_Info& x_GetBaseInfo(void) const { return *m_CurrentHolder; }
    void x_Next(void);

private:
    void x_Settle(void);
    void x_Step(void);

    CConstRef<CBioseq_Base_Info> m_CurrentHolder;
    CBioseq_Handle               m_HolderBioseq;
    CBioseq_set_Handle           m_HolderSet;
    size_t                       m_LevelsLeft;
};

class CSeqdesc_CI
{
public:
    typedef std::vector<CSeqdesc_Base::E_Choice> TDescChoices;
    typedef CBioseq_Base_Info::TDesc_CI TDescPos;

    CSeqdesc_CI(void);
    explicit CSeqdesc_CI(const CBioseq_Handle& handle,
                         CSeqdesc_Base::E_Choice choice = CSeqdesc_Base::e_not_set,
                         size_t search_depth = 0);
    CSeqdesc_CI(const CBioseq_Handle& handle, const TDescChoices& choices,
                size_t search_depth = 0);
    explicit CSeqdesc_CI(const CSeq_entry_Handle& entry,
                         CSeqdesc_Base::E_Choice choice = CSeqdesc_Base::e_not_set,
                         size_t search_depth = 0);
    CSeqdesc_CI(const CSeq_entry_Handle& entry, const TDescChoices& choices,
                size_t search_depth = 0);
    // Takes no search depth: the holder iterator passed in carries its own count in m_LevelsLeft.
    explicit CSeqdesc_CI(const CSeq_descr_CI& desc_it,
                         CSeqdesc_Base::E_Choice choice = CSeqdesc_Base::e_not_set);
    CSeqdesc_CI(const CSeqdesc_CI& iter);
    CSeqdesc_CI& operator=(const CSeqdesc_CI& iter);
    ~CSeqdesc_CI(void);

    // Descriptors have no end mark of their own: this stays true as long as a holder is current.
    // Code that moves m_DescPos must therefore leave it on a descriptor or run m_HolderIter to its
    // end, since stopping at the end of one holder's list would still test true with nothing to
    // dereference.
    explicit operator bool(void) const { return bool(m_HolderIter); }
    CSeqdesc_CI& operator++(void)
    {
        x_Next();
        return *this;
    }
    const CSeqdesc& operator*(void) const;
    const CSeqdesc* operator->(void) const { return &**this; }
    CSeq_entry_Handle GetSeq_entry_Handle(void) const;

private:
    void x_SetChoice(CSeqdesc_Base::E_Choice choice);
    void x_SetChoices(const TDescChoices& choices);
    void x_AddChoice(CSeqdesc_Base::E_Choice choice);
    void x_RemoveChoice(CSeqdesc_Base::E_Choice choice);
    void x_FirstDesc(void);
    void x_NextDesc(void);
    void x_Next(void);
    void x_Settle(void);
    void x_SetEntry(const CSeq_descr_CI& entry);
    void x_CheckRef(const CBioseq_Handle& handle);
    const CBioseq_Base_Info& x_GetBaseInfo(void) const;

    unsigned                 m_ChoiceMask;
    CSeq_descr_CI            m_HolderIter;
    // Meaningful only together with m_HolderIter, so the two have to move in step.
    TDescPos                 m_DescPos;
    CBioseq_Handle           m_RefBioseq;
    bool                     m_TitleSeen;
    size_t                   m_SearchDepth;
    // a chain of references that comes back ends there
    std::set<CBioseq_Handle> m_VisitedRefs;
};

} // namespace objects
} // namespace vorn

#endif
