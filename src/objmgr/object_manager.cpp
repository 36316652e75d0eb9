/*
 * Keeps the registry of data sources, each made from a data loader or from one shared object.
 * m_SourcesByObject maps the address of that loader or object to its source, m_LoadersByName finds
 * loaders by name, and m_DefaultSources holds the default subset; all three are guarded by
 * m_RegistryMutex. Clients get counted locks, and the count decides whether revoking a single
 * loader or releasing a shared object drops the source. Scopes are tracked apart, under
 * m_ScopesMutex.
 */
#include <objmgr/object_manager.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/seq_id_mapper.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/plugin_manager_store.hpp>

#include <typeinfo>

namespace vorn {
namespace objects {

CObjectManager* CObjectManager::x_Create(void)
{
    return new CObjectManager;
}

namespace {
CSafeStatic<CObjectManager> s_Instance(CObjectManager::x_Create, 0);
}

CRef<CObjectManager> CObjectManager::GetInstance(void)
{
    return CRef<CObjectManager>(&s_Instance.Get());
}

CObjectManager::CObjectManager(void)
    : m_IdMapper(CSeq_id_Mapper::GetInstance())
{
}

CObjectManager::~CObjectManager(void)
{
    {{
        CMutexGuard guard(m_RegistryMutex);
        if (!m_Scopes.empty()) {
            ERR_POST_EX(1201, 1, "Attempt to delete Object Manager with open scopes");
            // x_DetachFromOM has to take the scope out of m_Scopes: the loop erases nothing itself
            // and ends only when the set is empty.
            while (!m_Scopes.empty()) {
                (*m_Scopes.begin())->x_DetachFromOM();
            }
        }
        // The default set holds locks of its own. Once it is cleared, the map's lock is the only
        // one the manager owns, so the test below fails only for a source somebody else still
        // holds.
        m_DefaultSources.clear();
        while (!m_SourcesByObject.empty()) {
            TSourcesByObject::iterator it = m_SourcesByObject.begin();
            if (!it->second->ReferencedOnlyOnce()) {
                ERR_POST_EX(1201, 2,
                            "Attempt to delete Object Manager with used datasources");
            }
            m_SourcesByObject.erase(it);
        }
    }}
    m_IdMapper.Reset();
}

CObjectManager::TPluginManager& CObjectManager::x_GetPluginManager(void)
{
    CMutexGuard guard(m_RegistryMutex);
    if ( !m_LoaderPluginManager ) {
        // One manager per process, shared with the loaders' own
        // registration functions through the plug-in manager store.
        const std::string key = CInterfaceVersion<CDataLoader>::GetName();
        // Held from GetBase to PutBase, so that two users of the store cannot both find the key
        // missing and each put in a manager. It is taken after m_RegistryMutex; keep that order.
        CFastMutexGuard store_guard(CPluginManagerGetterImpl::GetMutex());
        CPluginManagerBase* base = CPluginManagerGetterImpl::GetBase(key);
        TPluginManager* pm = dynamic_cast<TPluginManager*>(base);
        // Tests base, not pm: pm is also null when the key belongs to an object of another type,
        // and that is a conflict to report, not a free key.
        if ( !base ) {
            pm = new TPluginManager;
            CPluginManagerGetterImpl::PutBase(key, pm);
        }
        else if ( !pm ) {
            CPluginManagerGetterImpl::ReportKeyConflict(key, base, typeid(TPluginManager));
        }
        m_LoaderPluginManager.Reset(pm);
    }
    return *m_LoaderPluginManager;
}

CDataLoader* CObjectManager::RegisterDataLoader(TPluginManagerParamTree* params,
                                                const std::string& driver_name)
{
    TPluginManager& pm = x_GetPluginManager();
    CVersionInfo version = CInterfaceVersion<CDataLoader>::GetVersion();
    std::string driver = pm.GetSubstituteDriver(driver_name);
    CDataLoader* loader =
        pm.GetFactory(driver, version)->CreateInstance(driver, version, params);
    if ( !loader ) {
        VORN_THROW(CPluginManagerException, EErrCode(2),
                   "Cannot create a driver instance (driver: " + driver_name + ").");
    }
    return loader;
}

// Enters a loader under its name and its address and returns a lock on its data source. The caller
// must hold m_RegistryMutex. Registering the same loader again returns the existing source and
// ignores priority and is_default; a different loader under a taken name throws.
CObjectManager::TDataSourceLock
CObjectManager::x_RegisterLoader(CDataLoader& loader, TPriority priority,
                                 EIsDefault is_default, bool no_warning)
{
    std::string name = loader.GetName();
    auto ins = m_LoadersByName.insert(std::make_pair(name, &loader));
    if (ins.second) {
        TDataSourceLock ds;
        try {
            ds.Reset(new CDataSource(loader));
        }
        catch (...) {
            // Without this the name would stay taken by a loader that has no data source.
            m_LoadersByName.erase(ins.first);
            throw;
        }
        if (priority != kPriority_Default) {
            ds->SetDefaultPriority(priority);
        }
        m_SourcesByObject[&loader] = ds;
        if (is_default == eDefault) {
            m_DefaultSources.insert(ds);
        }
        return ds;
    }
    if (ins.first->second != &loader) {
        VORN_THROW(CObjMgrException, eRegisterError,
                   "Attempt to register different data loaders with the same name");
    }
    if (!no_warning) {
        ERR_POST_EX(1201, 6, "CObjectManager::RegisterDataLoader() -- data loader " <<
                    name << " already registered");
    }
    return m_SourcesByObject[&loader];
}

void CObjectManager::RegisterDataLoader(CLoaderMaker_Base& loader_maker,
                                        EIsDefault is_default, TPriority priority)
{
    CMutexGuard guard(m_RegistryMutex);
    // FindDataLoader locks m_RegistryMutex again in the same thread, so the mutex must be
    // recursive. Holding it from lookup to registration keeps two threads from both creating the
    // loader.
    CDataLoader* loader = FindDataLoader(loader_maker.m_Name);
    if (loader) {
        loader_maker.m_Registration.m_Loader = loader;
        loader_maker.m_Registration.m_Created = false;
        return;
    }
    try {
        loader = loader_maker.CreateLoader();
        x_RegisterLoader(*loader, priority, is_default, false);
    }
    catch (CObjMgrException& exc) {
        ERR_POST_EX(1201, 4, "CObjectManager::RegisterDataLoader: " << exc.GetMsg());
        throw;
    }
    loader_maker.m_Registration.m_Loader = loader;
    loader_maker.m_Registration.m_Created = true;
}

CDataLoader* CObjectManager::FindDataLoader(const std::string& loader_name) const
{
    CMutexGuard guard(m_RegistryMutex);
    return x_GetLoaderByName(loader_name);
}

CDataLoader* CObjectManager::x_GetLoaderByName(const std::string& loader_name) const
{
    auto it = m_LoadersByName.find(loader_name);
    return it == m_LoadersByName.end() ? 0 : it->second;
}

// Takes loaders and shared objects alike and returns null for an unknown address. The bare pointer
// is good only under m_RegistryMutex, so callers wrap it in a TDataSourceLock before they let the
// mutex go.
CDataSource* CObjectManager::x_FindDataSource(const CObject* key)
{
    auto it = m_SourcesByObject.find(key);
    return it == m_SourcesByObject.end() ? 0 : it->second.GetPointer();
}

CObjectManager::TDataSourceLock
CObjectManager::AcquireDataLoader(const std::string& loader_name)
{
    CMutexGuard guard(m_RegistryMutex);
    CDataLoader* loader = x_GetLoaderByName(loader_name);
    if (!loader) {
        VORN_THROW(CObjMgrException, eRegisterError,
                   "Data loader " + loader_name + " not found");
    }
    return TDataSourceLock(x_FindDataSource(loader));
}

// Registers the loader on first use. Another thread may do so between the two locked blocks;
// x_RegisterLoader then returns that thread's source, and the last argument keeps it from warning.
CObjectManager::TDataSourceLock CObjectManager::AcquireDataLoader(CDataLoader& loader)
{
    {{
        CMutexGuard guard(m_RegistryMutex);
        if (CDataSource* ds = x_FindDataSource(&loader)) {
            return TDataSourceLock(ds);
        }
    }}
    CMutexGuard guard(m_RegistryMutex);
    return x_RegisterLoader(loader, kPriority_Default, eNonDefault, true);
}

void CObjectManager::SetLoaderOptions(const std::string& loader_name,
                                      EIsDefault is_default, TPriority priority)
{
    CMutexGuard guard(m_RegistryMutex);
    CDataLoader* loader = x_GetLoaderByName(loader_name);
    if (!loader) {
        VORN_THROW(CObjMgrException, eRegisterError,
                   "Data loader " + loader_name + " not registered");
    }
    TDataSourceLock ds(x_FindDataSource(loader));
    bool in_default = m_DefaultSources.count(ds) != 0;
    if (in_default && is_default == eNonDefault) {
        m_DefaultSources.erase(ds);
    }
    else if (!in_default && is_default == eDefault) {
        m_DefaultSources.insert(ds);
    }
    // kPriority_Default here means that the present priority stays.
    if (priority != kPriority_Default && ds->GetDefaultPriority() != priority) {
        ds->SetDefaultPriority(priority);
    }
}

// Appends to names without clearing it first.
void CObjectManager::GetRegisteredNames(TRegisteredNames& names)
{
    CMutexGuard guard(m_RegistryMutex);
    for (const auto& entry : m_LoadersByName) {
        names.push_back(entry.first);
    }
}

// Drops the loader if only the registry holds its source and returns the last lock; an empty lock
// means the source is in use and stays registered. The caller holds m_RegistryMutex and has
// checked that the loader is known, since the result of find is used untested.
CObjectManager::TDataSourceLock CObjectManager::x_RevokeDataLoader(CDataLoader* loader)
{
    auto it = m_SourcesByObject.find(loader);
    TDataSourceLock ds = it->second;
    // Both the default set's lock and the local one must go before the count is tested. For a
    // default source without clients it falls from 3 (map, default set, ds) to 1; with one client
    // it stops at 2, and the source goes back into the set below.
    bool was_default = m_DefaultSources.erase(ds) != 0;
    ds.Reset();
    if (it->second->ReferencedOnlyOnce()) {
        TDataSourceLock last;
        last.Swap(it->second);
        m_LoadersByName.erase(loader->GetName());
        m_SourcesByObject.erase(it);
        return last;
    }
    if (was_default) {
        m_DefaultSources.insert(it->second);
    }
    ERR_POST_EX(1201, 5, "CObjectManager::RevokeDataLoader: data loader is in use");
    return TDataSourceLock();
}

bool CObjectManager::RevokeDataLoader(CDataLoader& loader)
{
    std::string name = loader.GetName();
    // Declared outside the locked block, so that the source is destroyed after the mutex is
    // released.
    TDataSourceLock last;
    {{
        CMutexGuard guard(m_RegistryMutex);
        if (x_GetLoaderByName(name) != &loader) {
            VORN_THROW(CObjMgrException, eRegisterError,
                       "Data loader " + name + " not registered");
        }
        last = x_RevokeDataLoader(&loader);
    }}
    return last.NotNull();
}

bool CObjectManager::RevokeDataLoader(const std::string& loader_name)
{
    TDataSourceLock last;
    {{
        CMutexGuard guard(m_RegistryMutex);
        CDataLoader* loader = x_GetLoaderByName(loader_name);
        if (!loader) {
            VORN_THROW(CObjMgrException, eRegisterError,
                       "Data loader " + loader_name + " not registered");
        }
        last = x_RevokeDataLoader(loader);
    }}
    return last.NotNull();
}

// Drops each loader the filter matches without the in-use test of RevokeDataLoader, so clients may
// still hold locks on the sources removed here.
void CObjectManager::RevokeDataLoaders(IDataLoaderFilter& filter)
{
    CMutexGuard guard(m_RegistryMutex);
    for (auto it = m_SourcesByObject.begin(); it != m_SourcesByObject.end(); ) {
        auto next = it;
        ++next;
        // Keeps the source alive past the erase calls, for the RevokeDataLoader call on it below.
        TDataSourceLock ds = it->second;
        CDataLoader* loader = ds->GetDataLoader();
        if (loader && filter.Matches(loader)) {
            m_LoadersByName.erase(loader->GetName());
            m_SourcesByObject.erase(it);
            m_DefaultSources.erase(ds);
            ds->RevokeDataLoader();
        }
        it = next;
    }
}

void CObjectManager::RevokeAllDataLoaders(void)
{
    CMutexGuard guard(m_RegistryMutex);
    for (auto& entry : m_SourcesByObject) {
        entry.second->RevokeDataLoader();
    }
    m_SourcesByObject.clear();
    m_LoadersByName.clear();
    m_DefaultSources.clear();
}

void CObjectManager::AcquireDefaultDataSources(TDataSourcesLock& sources)
{
    CMutexGuard guard(m_RegistryMutex);
    sources = m_DefaultSources;
}

CObjectManager::TDataSourceLock
CObjectManager::x_AcquireShared(const CObject& key, const CSeq_entry& entry)
{
    {{
        CMutexGuard guard(m_RegistryMutex);
        if (CDataSource* ds = x_FindDataSource(&key)) {
            return TDataSourceLock(ds);
        }
    }}
    // Built without the mutex, so that a long build does not hold up the registry. Another thread
    // may enter a source for the same key meanwhile; the slot is tested again, the first source
    // wins, and the spare one goes after the mutex is released.
    TDataSourceLock made(new CDataSource(key, entry));
    TDataSourceLock ret;
    {{
        CMutexGuard guard(m_RegistryMutex);
        TDataSourceLock& slot = m_SourcesByObject[&key];
        if (!slot) {
            slot = made;
        }
        ret = slot;
    }}
    return ret;
}

CObjectManager::TDataSourceLock
CObjectManager::AcquireSharedSeq_entry(const CSeq_entry& object)
{
    return x_AcquireShared(object, object);
}

// The wrapping entry is new on each call, but the map key is the address of the bioseq itself, so
// a second call for the same object finds the first source.
CObjectManager::TDataSourceLock CObjectManager::AcquireSharedBioseq(const CBioseq& object)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq(const_cast<CBioseq&>(object));
    return x_AcquireShared(object, *entry);
}

CObjectManager::TDataSourceLock
CObjectManager::AcquireSharedSeq_annot(const CSeq_annot& object)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    set.SetSeq_set();
    set.SetAnnot().push_back(CRef<CSeq_annot>(const_cast<CSeq_annot*>(&object)));
    return x_AcquireShared(object, *entry);
}

// Leaves data_source empty in each case; it must not be null on entry. A loader's source stays
// registered, while a shared object's source goes with its last client.
void CObjectManager::ReleaseDataSource(TDataSourceLock& data_source)
{
    CDataSource& ds = *data_source;
    if (ds.GetDataLoader() || !ds.GetSharedObject()) {
        data_source.Reset();
        return;
    }
    CConstRef<CObject> key = ds.GetSharedObject();
    bool found;
    {{
        CMutexGuard guard(m_RegistryMutex);
        auto it = m_SourcesByObject.find(key.GetPointer());
        found = it != m_SourcesByObject.end();
        if (found) {
            // The caller's lock goes before the count is tested. With two clients the count is 3,
            // the map's lock included: the first release leaves 2 and the entry stays, the second
            // leaves 1, and the map's lock is swapped out before the entry is erased.
            data_source.Reset();
            if (it->second->ReferencedOnlyOnce()) {
                data_source.Swap(it->second);
                m_SourcesByObject.erase(it);
            }
        }
    }}
    if (!found) {
        ERR_POST_EX(1201, 7, "CObjectManager::ReleaseDataSource: unknown data source");
    }
    // a data source given back for good is destroyed outside the mutex
    data_source.Reset();
}

// Scopes have a mutex of their own, so they can come and go while a loader registration holds
// m_RegistryMutex.
void CObjectManager::RegisterScope(CScope_Impl& scope)
{
    CMutexGuard guard(m_ScopesMutex);
    m_Scopes.insert(&scope);
}

void CObjectManager::RevokeScope(CScope_Impl& scope)
{
    CMutexGuard guard(m_ScopesMutex);
    m_Scopes.erase(&scope);
}

} // namespace objects
} // namespace vorn
