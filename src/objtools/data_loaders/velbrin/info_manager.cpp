#include <objtools/data_loaders/velbrin/info_manager.hpp>

namespace vorn {
namespace objects {

// The entry load locks are never kept past their last request: the object
// manager's own locks must not outlive the requests that took them.
CVBInfoManager::CVBInfoManager(size_t gc_size)
    : m_AccVerCache(gc_size),
      m_SeqIdsCache(gc_size),
      m_GiCache(gc_size),
      m_LabelCache(gc_size),
      m_TaxIdCache(gc_size),
      m_HashCache(gc_size),
      m_LengthCache(gc_size),
      m_TypeCache(gc_size),
      m_BlobIdsCache(gc_size),
      m_BlobStateCache(gc_size),
      m_BlobVersionCache(gc_size),
      m_TSELoadCache(0)
{
}

CVBInfoManager::~CVBInfoManager(void)
{
}

} // namespace objects
} // namespace vorn
