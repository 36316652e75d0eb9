#ifndef CORELIB___PLUGIN_MANAGER__HPP
#define CORELIB___PLUGIN_MANAGER__HPP

/// @file plugin_manager.hpp
/// Names of plug-in libraries and their entry points, and the search for
/// them.

#include <corelib/vorndll.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/version.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CPluginManagerException : public CCoreException
{
public:
    enum EErrCode : int {
        eResolveFailure   = 0,
        eParameterMissing = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CPluginManagerException, CCoreException);
};

/// Common base of every plug-in manager.
class CPluginManagerBase : public CObject
{
};


class CPluginManager_DllResolver
{
public:
    enum EVersionLocation {
        eVersionBeforeSuffix = 0,
        eVersionAfterSuffix  = 1
    };

    CPluginManager_DllResolver(void);
    CPluginManager_DllResolver(const std::string& interface_name,
                               const std::string& driver_name = std::string(),
                               const CVersionInfo& version
                               = CVersionInfo(CVersionInfo::kVersionZero),
                               CDll::EAutoUnload unload_dll = CDll::eKeepLoaded);
    virtual ~CPluginManager_DllResolver(void);

    virtual std::string GetDllName(const std::string& interface_name,
                                   const std::string& driver_name = std::string(),
                                   const CVersionInfo& version
                                   = CVersionInfo(CVersionInfo::kVersionZero)) const;
    virtual std::string GetDllNameMask(const std::string& interface_name,
                                       const std::string& driver_name = std::string(),
                                       const CVersionInfo& version
                                       = CVersionInfo(CVersionInfo::kVersionZero),
                                       EVersionLocation ver_lct
                                       = eVersionBeforeSuffix) const;
    virtual std::string GetEntryPointName(const std::string& interface_name
                                          = std::string(),
                                          const std::string& driver_name
                                          = std::string()) const;
    virtual std::string GetEntryPointPrefix(void) const;
    virtual std::string GetDllNamePrefix(void) const;
    virtual void SetDllNamePrefix(const std::string& prefix);

    /// A new library resolver, owned by the caller.
    CDllResolver* CreateDllResolver(void) const;
    CDllResolver& GetCreateDllResolver(void);
    CDllResolver& ResolveFile(const std::vector<std::string>& paths,
                              const std::string& driver_name = std::string(),
                              const CVersionInfo& version
                              = CVersionInfo(CVersionInfo::kVersionZero),
                              CDllResolver::TExtraPathFlags extra_path
                              = CDllResolver::fExtraPathAll);
    CDllResolver& Resolve(const std::string& path);

    static bool IsEnabledGlobally(void);
    static bool IsEnabledGloballyByDefault(void);
    static void EnableGlobally(bool enable = true);

private:
    CPluginManager_DllResolver(const CPluginManager_DllResolver&) = delete;
    CPluginManager_DllResolver& operator=(const CPluginManager_DllResolver&) = delete;

    std::string                   m_DllNamePrefix;
    std::string                   m_EntryPointPrefix;
    std::string                   m_InterfaceName;
    std::string                   m_DriverName;
    CVersionInfo                  m_Version;
    std::unique_ptr<CDllResolver> m_DllResolver;
    CDll::EAutoUnload             m_AutoUnloadDll;
};

} // namespace vorn

#endif // CORELIB___PLUGIN_MANAGER__HPP
