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

} // namespace vorn

#endif // CORELIB___PLUGIN_MANAGER_STORE__HPP
