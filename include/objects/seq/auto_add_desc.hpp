#ifndef OBJECTS_SEQ___AUTO_ADD_DESC__HPP
#define OBJECTS_SEQ___AUTO_ADD_DESC__HPP

/// @file auto_add_desc.hpp
/// A handle on the one descriptor of a given kind in a descriptor list:
/// finds it, adds it when missing, removes it.

#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>

namespace vorn {
namespace objects {

class CAutoAddDesc
{
public:
    /// The list stays owned by its sequence or set; the handle keeps it alive.
    CAutoAddDesc(CSeq_descr& descr, CSeqdesc::E_Choice which)
        : m_Which(which), m_Descr(&descr) {}

    /// The first descriptor of the choice, or null.
    static CConstRef<CSeqdesc> LocateDesc(const CSeq_descr& descr, CSeqdesc::E_Choice which);
    /// Removes every descriptor of the choice; true when there was one.
    static bool EraseDesc(CSeq_descr& descr, CSeqdesc::E_Choice which);

    bool IsNull(void) const;
    /// Raises the null-pointer error when there is no such descriptor.
    const CSeqdesc& Get(void) const;
    /// The descriptor, appended empty (no choice selected) when missing;
    /// skip_lookup appends without looking at the list first.
    CSeqdesc& Set(bool skip_lookup = false);
    /// Removes the handled descriptor from the list and forgets it.
    void Erase(void);

protected:
    CSeqdesc::E_Choice     m_Which;
    CRef<CSeq_descr>       m_Descr;
    mutable CRef<CSeqdesc> m_Desc;

private:
    void x_Locate(void) const;
};

} // namespace objects
} // namespace vorn

#endif
