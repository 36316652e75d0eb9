#ifndef CORELIB___PLUGIN_MANAGER__HPP
#define CORELIB___PLUGIN_MANAGER__HPP

/// @file plugin_manager.hpp
/// Names of plug-in libraries and their entry points, and the search for
/// them.

#include <corelib/vorndll.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/version.hpp>
#include <corelib/vorn_tree.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>

#include <list>
#include <map>
#include <set>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CPluginManagerException : public CCoreException
{
public:
    enum EErrCode : int {
        eResolveFailure   = 0,
        eParameterMissing = 1,
        eNullInstance     = 2
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CPluginManagerException, CCoreException);
};

/// The parameters handed to a class factory: the tree a CConfig reads.
typedef CTreeNode<CTreePair<std::string, std::string> > TPluginManagerParamTree;

/// Common base of every plug-in manager.
class CPluginManagerBase : public CObject
{
public:
    /// The driver's parameter `name` read through a CConfig over the tree;
    /// out of line, so that users of the managers need not see CConfig.
    static std::string x_GetParam(const std::string& driver,
                                  const TPluginManagerParamTree* params,
                                  const std::string& name, bool mandatory,
                                  const std::string& default_value);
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

/// A driver name with its version.
struct SDriverInfo
{
    SDriverInfo(const std::string& driver_name, const CVersionInfo& driver_version)
        : name(driver_name), version(driver_version) {}
    std::string  name;
    CVersionInfo version;
};

/// The interface name and version a plug-in manager asks for; each
/// interface that is made through plug-ins gives a specialisation.
template <class TClass> struct CInterfaceVersion;

/// Makes instances of one interface for the drivers it names.
template <class TClass>
class IClassFactory
{
public:
    typedef TClass                 TInterface;
    typedef std::list<SDriverInfo> TDriverList;

    virtual TClass* CreateInstance(const std::string& driver,
                                   CVersionInfo version,
                                   const TPluginManagerParamTree* params) const = 0;
    virtual void GetDriverVersions(TDriverList& info_list) const = 0;
    virtual ~IClassFactory(void) {}

    std::string GetParam(const std::string& driver,
                         const TPluginManagerParamTree* params,
                         const std::string& param_name, bool mandatory,
                         const std::string& default_value) const
    {
        return CPluginManagerBase::x_GetParam(driver, params, param_name, mandatory,
                                              default_value);
    }
};

/// A factory of one driver class: one driver name at the interface's
/// version; a driver that needs its parameters replaces CreateInstance.
template <class TClass, class TDriver>
class CSimpleClassFactoryImpl : public IClassFactory<TClass>
{
public:
    typedef typename IClassFactory<TClass>::TDriverList TDriverList;

    explicit CSimpleClassFactoryImpl(const std::string& driver_name)
        : m_DriverVersionInfo(CInterfaceVersion<TClass>::GetVersion()),
          m_DriverName(driver_name)
    {
    }

    TClass* CreateInstance(const std::string& driver, CVersionInfo version,
                           const TPluginManagerParamTree* /*params*/) const override
    {
        if (!x_Accepts(driver, version)) {
            return nullptr;
        }
        return new TDriver();
    }

    void GetDriverVersions(TDriverList& info_list) const override
    {
        info_list.push_back(SDriverInfo(m_DriverName, m_DriverVersionInfo));
    }

protected:
    bool x_Accepts(const std::string& driver, const CVersionInfo& version) const
    {
        return (driver.empty() || driver == m_DriverName) &&
               version.Match(m_DriverVersionInfo) != CVersionInfo::eMatch_None;
    }

    CVersionInfo m_DriverVersionInfo;
    std::string  m_DriverName;
};


/// Class factories of one interface by driver name: those registered by
/// entry points and, when allowed, those found in plug-in libraries.
template <class TClass>
class CPluginManager : public CPluginManagerBase
{
public:
    typedef IClassFactory<TClass>           TClassFactory;
    typedef typename TClassFactory::TDriverList TDriverList;

    /// A driver an entry point offers, with its factory once made.
    struct SEntryPointDriver {
        SEntryPointDriver(const std::string& n, const CVersionInfo& v)
            : info(n, v), factory(0) {}
        SDriverInfo    info;
        TClassFactory* factory;
    };
    typedef std::list<SEntryPointDriver> TEntryPointDrivers;
    enum EEntryPointRequest {
        eGetFactoryInfo,     ///< fill in the drivers offered
        eInstantiateFactory  ///< make the factories of the drivers listed
    };
    typedef void (*FEntryPoint)(TEntryPointDrivers& drivers,
                                EEntryPointRequest request);
    typedef std::map<std::string, std::string> TSubstituteMap;

    CPluginManager(void)
        : m_LoadFromDlls(CPluginManager_DllResolver::IsEnabledGlobally())
    {
        std::unique_ptr<CPluginManager_DllResolver> resolver(
            new CPluginManager_DllResolver(CInterfaceVersion<TClass>::GetName(),
                                           std::string(),
                                           CVersionInfo(CVersionInfo::kVersionZero),
                                           CDll::eUnloadOnDestroy));
        resolver->SetDllNamePrefix("vorn");
        m_Resolvers.push_back(std::move(resolver));
    }

    ~CPluginManager(void) override
    {
        for (TClassFactory* f : m_Factories) {
            delete f;
        }
    }

    TClassFactory* GetFactory(const std::string& driver,
                              const CVersionInfo& version
                              = CInterfaceVersion<TClass>::GetVersion())
    {
        CMutexGuard guard(m_Mutex);
        TClassFactory* f = FindClassFactory(driver, version);
        if ( !f  &&  x_ResolutionAllowed(driver) ) {
            ResolveFile(driver, version);
            f = FindClassFactory(driver, version);
        }
        if ( !f ) {
            VORN_THROW(CPluginManagerException, eResolveFailure,
                       "Cannot resolve class factory (unknown driver: "
                       + driver + ").");
        }
        return f;
    }

    TClassFactory* FindClassFactory(const std::string& driver,
                                    const CVersionInfo& version) const
    {
        CMutexGuard guard(m_Mutex);
        TClassFactory* best = 0;
        int major = -1, minor = -1, patch = -1;
        for (TClassFactory* f : m_Factories) {
            TDriverList drivers;
            f->GetDriverVersions(drivers);
            for (const SDriverInfo& d : drivers) {
                if ( (driver.empty()  ||  d.name == driver)
                     &&  IsBetterVersion(version, d.version, major, minor, patch) ) {
                    best = f;
                }
            }
        }
        return best;
    }

    bool RegisterWithEntryPoint(FEntryPoint entry_point,
                                const std::string& driver = std::string(),
                                const CVersionInfo& version
                                = CInterfaceVersion<TClass>::GetVersion())
    {
        CMutexGuard guard(m_Mutex);
        if ( !m_EntryPoints.insert(entry_point).second ) {
            return false;
        }
        TEntryPointDrivers offered;
        entry_point(offered, eGetFactoryInfo);
        for (auto it = offered.begin();  it != offered.end(); ) {
            bool keep = (driver.empty()  ||  it->info.name == driver)
                &&  version.Match(it->info.version) != CVersionInfo::eMatch_None;
            it = keep ? std::next(it) : offered.erase(it);
        }
        if ( offered.empty() ) {
            return false;
        }
        entry_point(offered, eInstantiateFactory);
        bool added = false;
        for (SEntryPointDriver& d : offered) {
            if ( d.factory  &&  WillExtendCapabilities(*d.factory) ) {
                m_Factories.push_back(d.factory);
                added = true;
            }
            else {
                delete d.factory;
            }
        }
        return added;
    }

    /// An instance of the first driver of a ':'-separated list that can be
    /// made, configured from the driver's node of `params` (among its
    /// children, then among the root's); null when none can.  A driver that
    /// fails is reported and the next one is tried.
    TClass* CreateInstanceFromList(const TPluginManagerParamTree* params,
                                   const std::string& driver_list,
                                   const CVersionInfo& version
                                   = CInterfaceVersion<TClass>::GetVersion())
    {
        for (const std::string& name : x_SplitDriverList(driver_list)) {
            const TPluginManagerParamTree* node = x_FindDriverNode(params, name);
            std::string driver = GetSubstituteDriver(name);
            try {
                TClass* instance = GetFactory(driver, version)->CreateInstance(driver, version,
                                                                               node);
                if ( !instance ) {
                    VORN_THROW(CPluginManagerException, eNullInstance,
                               "Cannot create a driver instance (driver: " + driver + ").");
                }
                return instance;
            }
            catch (const CException& e) {
                ERR_POST_EX(113, 1, name << " is not available ::" << e.GetMsg());
            }
            catch (const std::exception& e) {
                ERR_POST_EX(113, 1, name << " is not available ::" << e.what());
            }
        }
        return 0;
    }

    /// Searches the plug-in directories for libraries of the driver and
    /// registers their entry points.
    void ResolveFile(const std::string& driver, const CVersionInfo& version)
    {
        CMutexGuard guard(m_Mutex);
        for (auto& resolver : m_Resolvers) {
            CDllResolver* found = &resolver->ResolveFile(m_DllSearchPaths, driver,
                                                         version, 0);
            if ( found->GetResolvedEntries().empty() ) {
                found = &resolver->ResolveFile(
                    m_DllSearchPaths, driver,
                    CVersionInfo(CVersionInfo::kVersionZero), 0);
            }
            for (CDllResolver::SResolvedEntry& entry : found->GetResolvedEntries()) {
                for (CDllResolver::SNamedEntryPoint& ep : entry.entry_points) {
                    FEntryPoint f = reinterpret_cast<FEntryPoint>(ep.entry_point.func);
                    if ( m_EntryPoints.count(f) ) {
                        continue;
                    }
                    if ( !RegisterWithEntryPoint(f, driver, version) ) {
                        ERR_POST_EX(113, 3,
                                    "Couldn't register an entry point within a DLL '"
                                    << entry.dll->GetName() << "' because either an "
                                    "entry point with the same name was already "
                                    "registered or it does not provide an "
                                    "appropriate factory.");
                    }
                }
            }
        }
    }

    /// A directory searched for plug-in libraries; none is searched unless
    /// added here.
    void AddDllSearchPath(const std::string& path)
    {
        CMutexGuard guard(m_Mutex);
        m_DllSearchPaths.push_back(path);
    }

    /// Replaces the library resolvers by one of the caller's.
    void SetDllResolver(std::unique_ptr<CPluginManager_DllResolver> resolver)
    {
        CMutexGuard guard(m_Mutex);
        m_Resolvers.clear();
        m_Resolvers.push_back(std::move(resolver));
    }

    void SubstituteDriver(const std::string& driver, const std::string& substitute)
    {
        CMutexGuard guard(m_Mutex);
        m_SubstituteMap[driver] = substitute;
    }

    std::string GetSubstituteDriver(const std::string& driver) const
    {
        CMutexGuard guard(m_Mutex);
        auto it = m_SubstituteMap.find(driver);
        return it == m_SubstituteMap.end() ? driver : it->second;
    }

private:
    CPluginManager(const CPluginManager&) = delete;

    static std::vector<std::string> x_SplitDriverList(const std::string& list)
    {
        std::vector<std::string> names;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            if (end > start) {
                names.push_back(list.substr(start, end - start));
            }
            start = end + 1;
        }
        return names;
    }

    static const TPluginManagerParamTree* x_FindChild(const TPluginManagerParamTree& node,
                                                      const std::string& name)
    {
        for (const auto& child : node.GetChildren()) {
            if (NStr::EqualNocase(child->GetKey(), name)) {
                return child.get();
            }
        }
        return 0;
    }

    static const TPluginManagerParamTree* x_FindDriverNode(
        const TPluginManagerParamTree* params, const std::string& name)
    {
        if ( !params ) {
            return 0;
        }
        if (const TPluginManagerParamTree* node = x_FindChild(*params, name)) {
            return node;
        }
        const TPluginManagerParamTree* root = params;
        while (root->GetParent()) {
            root = root->GetParent();
        }
        return x_FindChild(*root, name);
    }

    CPluginManager& operator=(const CPluginManager&) = delete;

    // A driver name becomes part of a library file name: only plain names
    // are looked for, never a path.
    bool x_ResolutionAllowed(const std::string& driver) const
    {
        return m_LoadFromDlls  &&  !driver.empty()
            &&  driver.find_first_of("/\\") == std::string::npos;
    }

    bool WillExtendCapabilities(const TClassFactory& factory) const
    {
        TDriverList drivers;
        factory.GetDriverVersions(drivers);
        for (const SDriverInfo& d : drivers) {
            bool known = false;
            for (const TClassFactory* f : m_Factories) {
                TDriverList have;
                f->GetDriverVersions(have);
                for (const SDriverInfo& h : have) {
                    if ( h.name == d.name
                         &&  h.version.Match(d.version) == CVersionInfo::eMatch_Full ) {
                        known = true;
                    }
                }
            }
            if ( !known ) {
                return true;
            }
        }
        ERR_POST_EX(113, 2, Warning << "A duplicate driver factory was found. It will be "
                    "ignored because it won't extend Plugin Manager's capabilities.");
        return false;
    }

    mutable CMutex                 m_Mutex;
    std::vector<TClassFactory*>    m_Factories;
    std::set<FEntryPoint>          m_EntryPoints;
    std::vector<std::unique_ptr<CPluginManager_DllResolver> > m_Resolvers;
    std::vector<std::string>       m_DllSearchPaths;
    TSubstituteMap                 m_SubstituteMap;
    bool                           m_LoadFromDlls;
};

/// The usual entry point of one class factory: request 0 lists the drivers
/// it offers, request 1 makes a factory for each listed entry whose name and
/// version it offers exactly.
template <class TFactory>
void PluginEntryPoint(
    typename CPluginManager<typename TFactory::TInterface>::TEntryPointDrivers& info_list,
    typename CPluginManager<typename TFactory::TInterface>::EEntryPointRequest method)
{
    typedef CPluginManager<typename TFactory::TInterface> TManager;
    TFactory factory;
    typename TFactory::TDriverList offered;
    factory.GetDriverVersions(offered);
    if ( method == TManager::eGetFactoryInfo ) {
        for (const SDriverInfo& d : offered) {
            info_list.push_back(typename TManager::SEntryPointDriver(d.name, d.version));
        }
        return;
    }
    for (typename TManager::SEntryPointDriver& entry : info_list) {
        for (const SDriverInfo& d : offered) {
            if ( !entry.factory  &&  entry.info.name == d.name
                 &&  entry.info.version.Match(d.version) == CVersionInfo::eMatch_Full ) {
                entry.factory = new TFactory;
            }
        }
    }
}

} // namespace vorn

#endif // CORELIB___PLUGIN_MANAGER__HPP
