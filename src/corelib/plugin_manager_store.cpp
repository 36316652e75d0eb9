#include <corelib/plugin_manager_store.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <cstdlib>
#include <list>
#include <map>

namespace vorn {

//////////////////////////////////////////////////////////////////////////////
// The store

namespace {
class CPluginManagerStore
{
public:
    ~CPluginManagerStore(void)
    {
        m_Map.clear();
        while ( !m_List.empty() ) {
            m_List.pop_front();   // newest first
        }
    }
    std::map<std::string, CPluginManagerBase*> m_Map;
    std::list<CRef<CPluginManagerBase> >       m_List;
};
CSafeStatic<CPluginManagerStore> s_Store;
}

DEFINE_STATIC_FAST_MUTEX(s_StoreMutex);

SSystemFastMutex& CPluginManagerGetterImpl::GetMutex(void)
{
    return s_StoreMutex;
}

CPluginManagerBase* CPluginManagerGetterImpl::GetBase(const TKey& key)
{
    CPluginManagerStore& store = s_Store.Get();
    auto it = store.m_Map.find(key);
    return it == store.m_Map.end() ? 0 : it->second;
}

void CPluginManagerGetterImpl::PutBase(const TKey& key,
                                       CPluginManagerBase* manager)
{
    CPluginManagerStore& store = s_Store.Get();
    if (store.m_Map.find(key) != store.m_Map.end()) {
        return;
    }
    store.m_List.push_front(CRef<CPluginManagerBase>(manager));
    store.m_Map[key] = manager;
}

void CPluginManagerGetterImpl::ReportKeyConflict(const TKey& key,
                                                 const CPluginManagerBase* old_pm,
                                                 const std::type_info& new_pm_type)
{
    ERR_POST_XX(113, 4, Fatal << "Plugin Manager conflict, key=\"" << key
                << "\", old type=" << (old_pm ? typeid(*old_pm).name() : "null")
                << ", new type=" << new_pm_type.name());
    abort();   // a Fatal post ends the program; this keeps the promise
}

} // namespace vorn
