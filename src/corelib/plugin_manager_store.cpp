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
/// Objects by key, owned in a list that releases the newest first.
template <class TKey, class TObject>
class CReverseObjectStore
{
public:
    ~CReverseObjectStore(void)
    {
        m_ObjMap.clear();
        while ( !m_ObjList.empty() ) {
            m_ObjList.pop_front();   // newest first
        }
    }
    TObject* GetObject(const TKey& key) const
    {
        auto it = m_ObjMap.find(key);
        return it == m_ObjMap.end() ? 0 : it->second;
    }
    /// A key already held keeps its object.
    void PutObject(const TKey& key, TObject* obj)
    {
        if (m_ObjMap.find(key) != m_ObjMap.end()) {
            return;
        }
        m_ObjList.push_front(CRef<TObject>(obj));
        m_ObjMap[key] = obj;
    }
private:
    std::map<TKey, TObject*>  m_ObjMap;
    std::list<CRef<TObject> > m_ObjList;
};
typedef CReverseObjectStore<CPluginManagerGetterImpl::TKey, CPluginManagerBase>
    TPluginManagerStore;
CSafeStatic<TPluginManagerStore> s_Store;
}

DEFINE_STATIC_FAST_MUTEX(s_StoreMutex);

SSystemFastMutex& CPluginManagerGetterImpl::GetMutex(void)
{
    return s_StoreMutex;
}

CPluginManagerBase* CPluginManagerGetterImpl::GetBase(const TKey& key)
{
    return s_Store.Get().GetObject(key);
}

void CPluginManagerGetterImpl::PutBase(const TKey& key,
                                       CPluginManagerBase* manager)
{
    s_Store.Get().PutObject(key, manager);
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
