#ifndef OBJMGR___BASE_TSE__HPP
#define OBJMGR___BASE_TSE__HPP

/// @file base_tse.hpp
/// The record an editable copy of an entry keeps of its source; apart from
/// the entry header so that the entry lock's header stays out of it.

#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_lock.hpp>
#include <objmgr/impl/data_source.hpp>

namespace vorn {
namespace objects {

struct CTSE_Info::SBaseTSE
{
    explicit SBaseTSE(const CTSE_Lock& tse) : m_Lock(tse) {}

    CTSE_Lock      m_Lock;
    /// source node -> its copy, read once when the scope switches over
    TObjectCopyMap m_ObjectMap;
};

} // namespace objects
} // namespace vorn

#endif
