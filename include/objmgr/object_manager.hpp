/*
 * Registers data loaders by name and keeps the data source that belongs to each loader or shared
 * object. Scopes obtain sources as counted locks through the Acquire calls and hand them back
 * through ReleaseDataSource. Live scopes are listed separately, under a mutex of their own. The
 * constructor is private, so users reach the manager through GetInstance.
 */
#ifndef OBJMGR___OBJECT_MANAGER__HPP
#define OBJMGR___OBJECT_MANAGER__HPP

/// @file object_manager.hpp
/// The process-wide registry of data loaders, their data sources, the
/// data sources of shared objects and the live scopes.

#include <objmgr/data_loader.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/plugin_manager.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {

/// Data loaders made through plug-ins: interface "xloader" 4.4.0.
template <>
struct CInterfaceVersion<objects::CDataLoader>
{
    // This specialization must be declared before anything instantiates CInterfaceVersion for
    // CDataLoader, which is why it precedes the manager class and its plug-in manager typedef.
    static const char* GetName(void) { return "xloader"; }
    static CVersionInfo GetVersion(void) { return CVersionInfo(4, 4, 0); }
};

namespace objects {

class CDataSource;
class CScope_Impl;
class CSeq_entry;
class CBioseq;
class CSeq_annot;
class CSeq_id_Mapper;

class CObjectManager : public CObject
{
public:
    // A counted reference: a source stays alive while a copy of the lock exists, even after it has
    // left the registry.
    typedef CRef<CDataSource> TDataSourceLock;
    typedef int TPriority;
    enum EPriority {
        kPriority_Default = -1
    };
    enum EIsDefault {
        eDefault,
        eNonDefault
    };
    typedef std::vector<std::string> TRegisteredNames;
    typedef std::set<TDataSourceLock> TDataSourcesLock;

    class IDataLoaderFilter
    {
    public:
        virtual ~IDataLoaderFilter(void) {}
        virtual bool Matches(CDataLoader* loader) const = 0;
    };

    static CRef<CObjectManager> GetInstance(void);
    virtual ~CObjectManager(void);

    // data loaders
    void RegisterDataLoader(CLoaderMaker_Base& loader_maker,
                            EIsDefault is_default = eNonDefault,
                            TPriority priority = kPriority_Default);
    /// A loader made by the driver's class factory, which registers it.
    CDataLoader* RegisterDataLoader(TPluginManagerParamTree* params = 0,
                                    const std::string& driver_name = std::string());
    // Returns a raw pointer that holds nothing. Where another thread may revoke the loader,
    // AcquireDataLoader gives a lock instead.
    CDataLoader* FindDataLoader(const std::string& loader_name) const;
    TDataSourceLock AcquireDataLoader(const std::string& loader_name);
    TDataSourceLock AcquireDataLoader(CDataLoader& loader);
    void SetLoaderOptions(const std::string& loader_name, EIsDefault is_default,
                          TPriority priority = kPriority_Default);
    void GetRegisteredNames(TRegisteredNames& names);
    bool RevokeDataLoader(CDataLoader& loader);
    bool RevokeDataLoader(const std::string& loader_name);
    void RevokeDataLoaders(IDataLoaderFilter& filter);
    void RevokeAllDataLoaders(void);

    // data sources
    void AcquireDefaultDataSources(TDataSourcesLock& sources);
    TDataSourceLock AcquireSharedSeq_entry(const CSeq_entry& object);
    TDataSourceLock AcquireSharedBioseq(const CBioseq& object);
    TDataSourceLock AcquireSharedSeq_annot(const CSeq_annot& object);
    void ReleaseDataSource(TDataSourceLock& data_source);

    // scopes
    void RegisterScope(CScope_Impl& scope);
    void RevokeScope(CScope_Impl& scope);

    TDataSourceLock x_RegisterLoader(CDataLoader& loader, TPriority priority,
                                     EIsDefault is_default, bool no_warning);
    TDataSourceLock x_RevokeDataLoader(CDataLoader* loader);
    CDataLoader* x_GetLoaderByName(const std::string& loader_name) const;
    CDataSource* x_FindDataSource(const CObject* key);

    typedef CPluginManager<CDataLoader> TPluginManager;
    TPluginManager& x_GetPluginManager(void);

    /// Only for the process-wide holder.
    static CObjectManager* x_Create(void);

private:
    CObjectManager(void);
    CObjectManager(const CObjectManager&) = delete;
    CObjectManager& operator=(const CObjectManager&) = delete;

    // The key is the object that the source is filed under, the entry is the data to serve. They
    // are separate parameters because a bioseq or an annotation is not itself a CSeq_entry.
    TDataSourceLock x_AcquireShared(const CObject& key, const CSeq_entry& entry);

    typedef std::set<TDataSourceLock> TDefaultSources;
    // The pointers are not counted, so a name must be removed before its loader is destroyed.
    typedef std::map<std::string, CDataLoader*> TLoadersByName;
    // Keyed by address, and the address is not counted. If a key object died while still listed, a
    // new object at the same address would find the old source.
    typedef std::map<const CObject*, TDataSourceLock> TSourcesByObject;
    // Raw pointers too: each scope has to be revoked before its destruction.
    typedef std::set<CScope_Impl*> TScopes;

    TDefaultSources     m_DefaultSources;
    TLoadersByName      m_LoadersByName;
    TSourcesByObject          m_SourcesByObject;
    TScopes             m_Scopes;
    // Mutable so that const lookups such as FindDataLoader can lock it.
    mutable CMutex        m_RegistryMutex;
    CMutex                m_ScopesMutex;
    CRef<CSeq_id_Mapper>  m_IdMapper;
    CRef<TPluginManager>  m_LoaderPluginManager;
};

} // namespace objects
} // namespace vorn

#endif
