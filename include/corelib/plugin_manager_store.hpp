#ifndef CORELIB___PLUGIN_MANAGER_STORE__HPP
#define CORELIB___PLUGIN_MANAGER_STORE__HPP

/// @file plugin_manager_store.hpp
/// The process-wide store of plug-in managers, one per interface name.

#include <corelib/plugin_manager.hpp>
#include <corelib/vornmtx.hpp>

#include <string>
#include <typeinfo>

namespace vorn {

/// Callers hold GetMutex() around GetBase and PutBase.
class CPluginManagerGetterImpl
{
public:
    typedef std::string TKey;
    static SSystemFastMutex& GetMutex(void);
    static CPluginManagerBase* GetBase(const TKey& key);
    /// Keeps the first manager stored under a key.
    static void PutBase(const TKey& key, CPluginManagerBase* manager);
    /// The manager under `key` is not of the requested type: ends the
    /// program.
    [[noreturn]] static void ReportKeyConflict(const TKey& key,
                                               const CPluginManagerBase* old_pm,
                                               const std::type_info& new_pm_type);
};

/// The process-wide manager of an interface, made and stored on first use;
/// `created` tells whether this call made it.
template <class TClass>
CPluginManager<TClass>& GetStoredPluginManager(bool* created = 0)
{
    typedef CPluginManager<TClass> TManager;
    const std::string key = CInterfaceVersion<TClass>::GetName();
    CFastMutexGuard guard(CPluginManagerGetterImpl::GetMutex());
    CPluginManagerBase* base = CPluginManagerGetterImpl::GetBase(key);
    TManager* pm = dynamic_cast<TManager*>(base);
    if ( !base ) {
        pm = new TManager;
        CPluginManagerGetterImpl::PutBase(key, pm);
        if ( created ) {
            *created = true;
        }
    }
    else if ( !pm ) {
        CPluginManagerGetterImpl::ReportKeyConflict(key, base, typeid(TManager));
    }
    return *pm;
}

} // namespace vorn

#endif // CORELIB___PLUGIN_MANAGER_STORE__HPP
