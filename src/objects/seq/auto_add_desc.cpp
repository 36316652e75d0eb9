/*
 * Finds, creates and removes one descriptor of a wanted kind in a descriptor list. The first match
 * is looked up on demand and cached in m_Desc, which the member calls then share. Get dereferences
 * that cache, so call it once IsNull has returned false.
 */
#include <objects/seq/auto_add_desc.hpp>

namespace vorn {
namespace objects {

CConstRef<CSeqdesc> CAutoAddDesc::LocateDesc(const CSeq_descr& descr, CSeqdesc::E_Choice which)
{
    if (descr.IsSet()) {
        for (const CRef<CSeqdesc>& desc : descr.Get()) {
            if (desc->Which() == which) {
                return CConstRef<CSeqdesc>(desc.GetPointer());
            }
        }
    }
    return CConstRef<CSeqdesc>();
}

bool CAutoAddDesc::EraseDesc(CSeq_descr& descr, CSeqdesc::E_Choice which)
{
    CSeq_descr::Tdata& data = descr.Set();
    const size_t before = data.size();
    // Takes out each match, where Erase takes out just the cached one.
    data.remove_if([which](const CRef<CSeqdesc>& desc) { return desc->Which() == which; });
    return data.size() != before;
}

void CAutoAddDesc::x_Locate(void) const
{
    if (!m_Desc) {
        m_Desc.Reset(const_cast<CSeqdesc*>(LocateDesc(*m_Descr, m_Which).GetPointerOrNull()));
    }
}

bool CAutoAddDesc::IsNull(void) const
{
    x_Locate();
    return !m_Desc;
}

const CSeqdesc& CAutoAddDesc::Get(void) const
{
    x_Locate();
    return *m_Desc;
}

// With skip_lookup and nothing cached, a new descriptor is appended even if the list already holds
// one of that kind.
CSeqdesc& CAutoAddDesc::Set(bool skip_lookup)
{
    if (!skip_lookup) {
        x_Locate();
    }
    if (!m_Desc) {
        m_Desc.Reset(new CSeqdesc);
        m_Descr->Set().push_back(m_Desc);
    }
    return *m_Desc;
}

void CAutoAddDesc::Erase(void)
{
    if (IsNull()) {
        return;
    }
    const CSeqdesc* desc = m_Desc.GetPointer();
    m_Descr->Set().remove_if([desc](const CRef<CSeqdesc>& d) { return d.GetPointer() == desc; });
    // a cache left pointing at the removed descriptor would take later edits
    m_Desc.Reset();
}

} // namespace objects
} // namespace vorn
