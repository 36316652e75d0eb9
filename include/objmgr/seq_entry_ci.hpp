#ifndef OBJMGR___SEQ_ENTRY_CI__HPP
#define OBJMGR___SEQ_ENTRY_CI__HPP

/// @file seq_entry_ci.hpp
/// The walk over the Seq-entries below an entry or a set.

#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>

#include <memory>

namespace vorn {
namespace objects {

class CSeq_entry_CI
{
public:
    enum EFlags {
        fRecurseIntoSets = 1,   ///< descend into child sets, depth first
        fIncludeTopEntry = 2    ///< the given entry is the first position
    };
    typedef int TFlags;

    CSeq_entry_CI(void);
    explicit CSeq_entry_CI(const CSeq_entry_Handle& entry, TFlags flags = 0,
                           CSeq_entry_Base::E_Choice filter = CSeq_entry_Base::e_not_set);
    explicit CSeq_entry_CI(const CBioseq_set_Handle& set, TFlags flags = 0,
                           CSeq_entry_Base::E_Choice filter = CSeq_entry_Base::e_not_set);
    CSeq_entry_CI(const CSeq_entry_CI& iter);
    CSeq_entry_CI& operator=(const CSeq_entry_CI& iter);
    ~CSeq_entry_CI(void);

    explicit operator bool(void) const { return bool(m_Current); }
    CSeq_entry_CI& operator++(void);
    /// The entry of the deepest level.
    const CSeq_entry_Handle& operator*(void) const;
    const CSeq_entry_Handle* operator->(void) const { return &**this; }
    /// 0 for the first level the walk yields.
    int GetDepth(void) const;

private:
    // the Bioseq walk reads the class of the set each level walks
    friend class CBioseq_CI;

    void x_Initialize(const CBioseq_set_Handle& set);
    void x_SetCurrentEntry(void);
    bool x_ValidType(void) const;
    void x_Next(void);
    void x_SkipFiltered(void);

    CBioseq_set_Handle             m_Parent;
    size_t                         m_Index;
    CSeq_entry_Handle              m_Current;
    TFlags                         m_Flags;
    CSeq_entry_Base::E_Choice      m_Filter;
    std::unique_ptr<CSeq_entry_CI> m_SubIt;
};

/// The same walk, yielding edit handles of an entry in editing mode.
class CSeq_entry_I : public CSeq_entry_CI
{
public:
    CSeq_entry_I(void) {}
    explicit CSeq_entry_I(const CSeq_entry_EditHandle& entry, TFlags flags = 0,
                          CSeq_entry_Base::E_Choice filter = CSeq_entry_Base::e_not_set)
        : CSeq_entry_CI(entry, flags, filter) {}
    explicit CSeq_entry_I(const CBioseq_set_EditHandle& set, TFlags flags = 0,
                          CSeq_entry_Base::E_Choice filter = CSeq_entry_Base::e_not_set)
        : CSeq_entry_CI(set, flags, filter) {}

    CSeq_entry_I& operator++(void)
    {
        CSeq_entry_CI::operator++();
        return *this;
    }
    CSeq_entry_EditHandle operator*(void) const
    {
        return CSeq_entry_EditHandle(CSeq_entry_CI::operator*());
    }
    // A pointer to a handle made on each step would dangle.
    const CSeq_entry_Handle* operator->(void) const = delete;
};

} // namespace objects
} // namespace vorn

#endif
