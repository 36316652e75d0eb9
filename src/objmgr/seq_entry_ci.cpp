/*
 * Walks the entries of a Bioseq-set in order and, with fRecurseIntoSets, those of nested sets too,
 * a set coming before its own members. One iterator keeps a position in a single set, as m_Parent
 * and m_Index; deeper levels hang off it as a chain of iterators through m_SubIt, and the
 * innermost supplies the current entry. x_Next makes one raw step, and x_SkipFiltered repeats it
 * until the entry fits m_Filter or the walk ends.
 */
#include <objmgr/seq_entry_ci.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>

namespace vorn {
namespace objects {

CSeq_entry_CI::CSeq_entry_CI(void)
    : m_Index(0), m_Flags(0), m_Filter(CSeq_entry_Base::e_not_set)
{
}

CSeq_entry_CI::CSeq_entry_CI(const CSeq_entry_Handle& entry, TFlags flags,
                             CSeq_entry_Base::E_Choice filter)
    : m_Index(0), m_Flags(flags), m_Filter(filter)
{
    if (flags & fIncludeTopEntry) {
        m_Current = entry;
        x_SkipFiltered();
    }
    else if (entry && entry.Which() == CSeq_entry::e_Set) {
        x_Initialize(entry.GetSet());
    }
}

CSeq_entry_CI::CSeq_entry_CI(const CBioseq_set_Handle& set, TFlags flags,
                             CSeq_entry_Base::E_Choice filter)
    : m_Index(0), m_Flags(flags), m_Filter(filter)
{
    x_Initialize(set);
}

CSeq_entry_CI::CSeq_entry_CI(const CSeq_entry_CI& iter)
    : m_Index(0), m_Flags(0), m_Filter(CSeq_entry_Base::e_not_set)
{
    *this = iter;
}

CSeq_entry_CI& CSeq_entry_CI::operator=(const CSeq_entry_CI& iter)
{
    if (this != &iter) {
        m_Parent = iter.m_Parent;
        m_Index = iter.m_Index;
        m_Current = iter.m_Current;
        m_Flags = iter.m_Flags;
        m_Filter = iter.m_Filter;
        // Copies the whole nested chain, one iterator per level, so that advancing one copy leaves
        // the other where it was.
        m_SubIt.reset(iter.m_SubIt ? new CSeq_entry_CI(*iter.m_SubIt) : 0);
    }
    return *this;
}

CSeq_entry_CI::~CSeq_entry_CI(void)
{
}

void CSeq_entry_CI::x_Initialize(const CBioseq_set_Handle& set)
{
    if (!set) {
        return;
    }
    m_Parent = set;
    m_Index = 0;
    x_SetCurrentEntry();
    x_SkipFiltered();
}

void CSeq_entry_CI::x_SetCurrentEntry(void)
{
    if (m_Parent) {
        // loads the chunks that deliver Bioseqs into the set first
        const CBioseq_set_Info::TSeq_set& members = m_Parent.x_GetInfo().GetSeq_set();
        if (m_Index < members.size()) {
            m_Current = CSeq_entry_Handle(*members[m_Index], m_Parent.GetTSE_Handle());
            return;
        }
    }
    m_Current.Reset();
}

bool CSeq_entry_CI::x_ValidType(void) const
{
    switch (m_Filter) {
    case CSeq_entry_Base::e_Seq:
    case CSeq_entry_Base::e_Set:
        return (**this).Which() == m_Filter;
    default:
        return true;
    }
}

// A set rejected by the filter is still entered by x_Next, so e_Seq with fRecurseIntoSets finds
// the sequences inside nested sets.
void CSeq_entry_CI::x_SkipFiltered(void)
{
    while (*this && !x_ValidType()) {
        x_Next();
    }
}

CSeq_entry_CI& CSeq_entry_CI::operator++(void)
{
    x_Next();
    x_SkipFiltered();
    return *this;
}

void CSeq_entry_CI::x_Next(void)
{
    if (!m_Current) {
        return;
    }
    if (m_SubIt) {
        ++*m_SubIt;
        if (*m_SubIt) {
            return;
        }
        // The nested set itself was visited before its members, so control goes on to ++m_Index.
        m_SubIt.reset();
    }
    else if (m_Current.Which() == CSeq_entry::e_Set) {
        if (!m_Parent) {
            // the given entry itself was the position
            x_Initialize(m_Current.GetSet());
            return;
        }
        if (m_Flags & fRecurseIntoSets) {
            // Without fIncludeTopEntry the sub-iterator starts at the members; with it, m_Current
            // would be returned twice.
            m_SubIt.reset(new CSeq_entry_CI(m_Current, m_Flags & ~fIncludeTopEntry, m_Filter));
            if (*m_SubIt) {
                return;
            }
            m_SubIt.reset();
        }
    }
    if (m_Parent) {
        ++m_Index;
    }
    x_SetCurrentEntry();
}

const CSeq_entry_Handle& CSeq_entry_CI::operator*(void) const
{
    return m_SubIt ? **m_SubIt : m_Current;
}

int CSeq_entry_CI::GetDepth(void) const
{
    // With fIncludeTopEntry the top entry is 0, its members 1 and theirs 0 + 2 = 2, as the
    // sub-iterator has the flag cleared and counts from 0. Without the flag, these members give 0
    // and 1.
    int depth = m_SubIt ? m_SubIt->GetDepth() + 2 : (m_Parent ? 1 : 0);
    return (m_Flags & fIncludeTopEntry) ? depth : depth - 1;
}

} // namespace objects
} // namespace vorn
