/*
 * Turns a set of loader parameters into a named data loader, and answers sequence, annotation and
 * blob requests through it. Parameters pass through static registration and naming calls to the
 * constructor, and private set-up methods create readers and writers from driver names. The
 * dispatcher, info manager, mutex pool and cache manager belong to the loader and are shared with
 * other code through reference getters. A request result holds a counted reference to its loader,
 * so the loader outlives the requests made on it. Plug-in entry points and a factory offer the
 * same loader to code that creates it from a parameter tree.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___VBLOADER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___VBLOADER__HPP

/// @file vbloader.hpp
/// The data loader of the remote sequence-retrieval service: its
/// parameters, names, registration and the set-up of its readers and
/// writers by driver name.

#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/data_loader_factory.hpp>
#include <objmgr/object_manager.hpp>
#include <util/mutex_pool.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

// Holds the settings for one loader with mixed ownership: the reader is counted through a CRef,
// while the parameter tree is a bare pointer. The tree must therefore outlive this object, its
// copies and whatever reads the tree through them.
class CVBLoaderParams
{
public:
    typedef TPluginManagerParamTree TParamTree;
    // Compare by enumerator, not by truth value: a non-zero test would treat eConfigPreopen (2)
    // the same as eForcePreopen (1).
    enum EPreopenConnection {
        eNoPreopen     = 0,
        eForcePreopen  = 1,
        eConfigPreopen = 2
    };

    CVBLoaderParams(void);
    explicit CVBLoaderParams(const std::string& reader_name);
    // A bare nullptr matches this constructor and the parameter tree one equally well and does not
    // compile, so give a null argument its type.
    explicit CVBLoaderParams(CReader* reader);
    explicit CVBLoaderParams(const TParamTree* param_tree);
    explicit CVBLoaderParams(EPreopenConnection preopen);
    // Declaring the copy functions suppresses the implicit moves, so std::move on a parameter
    // object still copies, which adds a reference to a held reader.
    CVBLoaderParams(const CVBLoaderParams& other);
    CVBLoaderParams& operator=(const CVBLoaderParams& other);
    ~CVBLoaderParams(void);

    const std::string& GetReaderName(void) const { return m_ReaderName; }
    void SetReaderName(const std::string& name) { m_ReaderName = name; }
    // Borrowed pointer, null when m_ReaderPtr is empty. Take a CRef to keep the reader beyond the
    // life of these parameters.
    CReader* GetReaderPtr(void) const { return m_ReaderPtr.GetPointerOrNull(); }
    void SetReaderPtr(CReader* reader);
    const TParamTree* GetParamTree(void) const { return m_ParamTree; }
    void SetParamTree(const TParamTree* tree) { m_ParamTree = tree; }
    EPreopenConnection GetPreopenConnection(void) const { return m_Preopen; }
    void SetPreopenConnection(EPreopenConnection preopen) { m_Preopen = preopen; }
    bool HasHUPIncluded(void) const { return m_HasHUPIncluded; }
    // Called without an argument it switches the flag on; pass false to switch it off.
    void SetHUPIncluded(bool include_hup = true) { m_HasHUPIncluded = include_hup; }

private:
    std::string        m_ReaderName;
    CRef<CReader>      m_ReaderPtr;
    // Not owned. Copied parameter objects can point to the same tree, so freeing it affects them
    // all.
    const TParamTree*  m_ParamTree;
    EPreopenConnection m_Preopen;
    bool               m_HasHUPIncluded;
};


// The loader holds one of these by value, so the list of caches has the lifetime of the loader.
class CVBReaderCacheManager : public CReaderCacheManager
{
public:
    CVBReaderCacheManager(void);
    ~CVBReaderCacheManager(void) override;

    void RegisterCache(ICache& cache, TCacheType cache_type) override;
    // Gives out the container itself, so a caller can change the list without going through
    // RegisterCache. The reference must not be kept longer than this manager.
    TCaches& GetCaches(void) override { return m_Caches; }
    ICache* FindCache(TCacheType cache_type, const TCacheParams* params) override;

private:
    TCaches m_Caches;
};


class CVBDataLoader : public CDataLoader
{
public:
    typedef TPluginManagerParamTree TParamTree;
    typedef SRegisterLoaderInfo<CVBDataLoader> TRegisterLoaderInfo;
    typedef CReaderCacheManager::TCacheType TCacheType;
    typedef CObjectManager::EIsDefault EIsDefault;
    // A one-value enum rather than a bool keeps the overloads apart. With a bool parameter, a
    // string literal would convert from pointer to bool in preference to std::string, and a reader
    // name would pick the wrong overload.
    enum EIncludeHUP { eWithHUP };

    // RegisterInObjectManager(om) resolves to this overload, the only one with a default for its
    // second argument, and so passes a null reader.
    static TRegisterLoaderInfo RegisterInObjectManager(
        CObjectManager& om, CReader* reader = nullptr,
        EIsDefault is_default = CObjectManager::eDefault,
        TPriority priority = CObjectManager::kPriority_Default);
    static TRegisterLoaderInfo RegisterInObjectManager(
        CObjectManager& om, const std::string& reader_name,
        EIsDefault is_default = CObjectManager::eDefault,
        TPriority priority = CObjectManager::kPriority_Default);
    // The third argument's enum type selects the overload: eWithHUP lands here, while an
    // EIsDefault value goes to the overload without HUP.
    static TRegisterLoaderInfo RegisterInObjectManager(
        CObjectManager& om, const std::string& reader_name, EIncludeHUP include_hup,
        EIsDefault is_default = CObjectManager::eDefault,
        TPriority priority = CObjectManager::kPriority_Default);
    static TRegisterLoaderInfo RegisterInObjectManager(
        CObjectManager& om, EIncludeHUP include_hup,
        EIsDefault is_default = CObjectManager::eDefault,
        TPriority priority = CObjectManager::kPriority_Default);
    // As with the parameter constructors, an untyped nullptr fits both this overload and the one
    // taking a reader.
    static TRegisterLoaderInfo RegisterInObjectManager(
        CObjectManager& om, const TParamTree* param_tree,
        EIsDefault is_default = CObjectManager::eDefault,
        TPriority priority = CObjectManager::kPriority_Default);
    // Use this form to combine settings, for example a reader name with a pre-open choice. The
    // one-argument constructors of CVBLoaderParams are explicit, so the object has to be built by
    // name.
    static TRegisterLoaderInfo RegisterInObjectManager(
        CObjectManager& om, const CVBLoaderParams& params,
        EIsDefault is_default = CObjectManager::eDefault,
        TPriority priority = CObjectManager::kPriority_Default);

    // These overloads mirror the argument lists of RegisterInObjectManager. They are static
    // because the constructor takes the name as an argument, so it must be known before a loader
    // exists.
    static std::string GetLoaderNameFromArgs(CReader* reader);
    static std::string GetLoaderNameFromArgs(const std::string& reader_name);
    static std::string GetLoaderNameFromArgs(EIncludeHUP include_hup);
    static std::string GetLoaderNameFromArgs(const std::string& reader_name,
                                             EIncludeHUP include_hup);
    static std::string GetLoaderNameFromArgs(const TParamTree* param_tree);
    static std::string GetLoaderNameFromArgs(const CVBLoaderParams& params);

    // The constness of the tree picks the overload. A node meant for SetParam must come from the
    // non-const one, since SetParam does not accept a const node.
    static const TParamTree* GetParamsSubnode(const TParamTree* node, const std::string& name);
    static TParamTree* GetParamsSubnode(TParamTree* node, const std::string& name);
    static const TParamTree* GetLoaderParams(const TParamTree* tree);
    static TParamTree* GetLoaderParams(TParamTree* tree);
    static const TParamTree* GetReaderParams(const TParamTree* tree,
                                             const std::string& reader_name);
    static TParamTree* GetReaderParams(TParamTree* tree, const std::string& reader_name);
    // The value comes back as text, so the caller has to convert numbers and flags.
    static std::string GetParam(const TParamTree* node, const std::string& name);
    static void SetParam(TParamTree* node, const std::string& name, const std::string& value);

    // Receives no object manager, so constructing a loader and entering it in a manager are
    // separate steps; the static RegisterInObjectManager calls take the manager.
    CVBDataLoader(const std::string& loader_name, const CVBLoaderParams& params);
    ~CVBDataLoader(void) override;

    TPriority GetDefaultPriority(void) const override;

    typedef CBlob_id TRealBlobId;
    typedef int TBlobContentsMask;
    typedef std::set<std::string> TNamedAnnotNames;

    // The choice here and the details in GetDetailedRecords correspond to the two
    // x_MakeContentMask overloads, which reduce either form to the mask that x_GetRecords takes.
    TTSE_LockSet GetRecords(const CSeq_id_Handle& idh, EChoice choice) override;
    TTSE_LockSet GetDetailedRecords(const CSeq_id_Handle& idh,
                                    const SRequestDetails& details) override;
    TTSE_LockSet GetExternalRecords(const CBioseq_Info& bioseq) override;
    TTSE_LockSet GetOrphanAnnotRecords(const CSeq_id_Handle& idh,
                                       const SAnnotSelector* sel) override;
    TTSE_LockSet GetExternalAnnotRecords(const CSeq_id_Handle& idh,
                                         const SAnnotSelector* sel) override;
    TTSE_LockSet GetExternalAnnotRecords(const CBioseq_Info& bioseq,
                                         const SAnnotSelector* sel) override;

    void GetIds(const CSeq_id_Handle& idh, TIds& ids) override;
    SAccVerFound GetAccVerFound(const CSeq_id_Handle& idh) override;
    SGiFound GetGiFound(const CSeq_id_Handle& idh) override;
    std::string GetLabel(const CSeq_id_Handle& idh) override;
    int GetTaxId(const CSeq_id_Handle& idh) override;
    TSeqPos GetSequenceLength(const CSeq_id_Handle& idh) override;
    STypeFound GetSequenceTypeFound(const CSeq_id_Handle& idh) override;
    int GetSequenceState(const CSeq_id_Handle& idh) override;
    SHashFound GetSequenceHashFound(const CSeq_id_Handle& idh) override;

    // The bulk calls return nothing. Their state goes through the non-const references loaded and
    // ret, which the caller owns and must keep alive for the whole call.
    void GetAccVers(const TIds& ids, TLoaded& loaded, TIds& ret) override;
    void GetGis(const TIds& ids, TLoaded& loaded, TGis& ret) override;
    void GetLabels(const TIds& ids, TLoaded& loaded, TLabels& ret) override;
    void GetTaxIds(const TIds& ids, TLoaded& loaded, TTaxIds& ret) override;
    void GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                            TSequenceLengths& ret) override;
    void GetSequenceTypes(const TIds& ids, TLoaded& loaded, TSequenceTypes& ret) override;
    void GetSequenceStates(const TIds& ids, TLoaded& loaded, TSequenceStates& ret) override;
    // Has a further output, known, beside loaded and ret, so hashes should be read together with
    // it.
    void GetSequenceHashes(const TIds& ids, TLoaded& loaded, TSequenceHashes& ret,
                           THashKnown& known) override;

    void GetBlobs(TTSE_LockSets& tse_sets) override;
    TBlobId GetBlobId(const CSeq_id_Handle& idh) override;
    TBlobId GetBlobIdFromString(const std::string& str) const override;
    TBlobVersion GetBlobVersion(const CBlobIdKey& id) override;
    bool CanGetBlobById(void) const override;
    TTSE_Lock GetBlobById(const CBlobIdKey& blob_id) override;
    void GetChunk(TChunk chunk_info) override;
    void GetChunks(const TChunkSet& chunks) override;
    // Taking the CRef by value holds a reference for the duration of the call, even if the
    // caller's own reference goes away meanwhile.
    void DropTSE(CRef<CTSE_Info> tse_info) override;
    TTSE_Lock ResolveConflict(const CSeq_id_Handle& id, const TTSE_LockSet& tse_set) override;
    void GC(void) override;

    // Leaving out the last argument gives sub_sat 0, so (4, 1234) asks for the same blob as (4,
    // 1234, 0).
    TBlobId GetBlobIdFromSatSatKey(int sat, int sat_key, int sub_sat = 0) const;
    // Goes from the generic blob key used by the data loader interface back to the concrete
    // CBlob_id that the request result works with.
    TRealBlobId GetRealBlobId(const CBlobIdKey& blob_id) const;
    TRealBlobId GetRealBlobId(const CTSE_Info& tse_info) const;
    // Only this overload is virtual. A subclass that overrides it hides the CSeq_id overload
    // unless it adds a using declaration. The returned CConstRef can be empty, so test it before
    // use.
    virtual CConstRef<CSeqref> GetSatSatkey(const CSeq_id_Handle& idh);
    CConstRef<CSeqref> GetSatSatkey(const CSeq_id& id);

    TNamedAnnotNames GetNamedAnnotAccessions(const CSeq_id_Handle& idh);
    TNamedAnnotNames GetNamedAnnotAccessions(const CSeq_id_Handle& idh,
                                             const std::string& named_acc);

    /// The reader and writer driver lists the node (or the configuration)
    /// names, in lower case.
    std::pair<std::string, std::string> GetReaderWriterName(const TParamTree* params) const;

    // Dereferences the counted reference, so it may be called only once m_Dispatcher is set. The
    // method is const, yet the dispatcher it gives out can be modified.
    CReadDispatcher& GetDispatcher(void) const { return *m_Dispatcher; }
    CVBInfoManager& GetInfoManager(void) const { return *m_InfoManager; }
    CInitMutexPool& GetMutexPool(void) { return m_MutexPool; }
    CReaderCacheManager& GetCacheManager(void) { return m_CacheManager; }
    size_t GetIdGCSize(void) const { return m_IdGCSize; }
    // One value for the whole loader; the request result's method of the same name also takes an
    // expiration type.
    Uint4 GetIdExpirationTimeout(void) const { return m_IdExpirationTimeout; }
    bool GetAlwaysLoadExternal(void) const { return m_AlwaysLoadExternal; }
    bool GetAlwaysLoadNamedAcc(void) const { return m_AlwaysLoadNamedAcc; }
    bool GetAddWGSMasterDescr(void) const { return m_AddWGSMasterDescr; }
    bool HasHUPIncluded(void) const { return m_HasHUPIncluded; }

    bool HaveCache(TCacheType cache_type = CReaderCacheManager::fCache_Any);
    // Unlike HaveCache, this has no default cache type, so a caller must say explicitly what to
    // purge.
    void PurgeCache(TCacheType cache_type, unsigned access_timeout = 0,
                    ICache::EKeepVersions keep_last_version = ICache::eDropOlder);
    void CloseCache(void);

    TBlobContentsMask x_MakeContentMask(EChoice choice) const;
    TBlobContentsMask x_MakeContentMask(const SRequestDetails& details) const;
    TTSE_LockSet x_GetRecords(const CSeq_id_Handle& idh, TBlobContentsMask mask,
                              const SAnnotSelector* sel);

private:
    friend class CVBReaderRequestResult;

    // The separate by_selector flag lets a null selector passed in by the caller be told apart
    // from a request that has no selector at all.
    TTSE_LockSet x_GetExternalRecords(const CBioseq_Info& bioseq, const SAnnotSelector* sel,
                                      bool by_selector);
    // Takes the selector by reference, so code that holds a possibly null pointer must test it
    // before calling.
    TNamedAnnotNames x_GetNamedAnnotAccessions(const CSeq_id_Handle& idh,
                                               const SAnnotSelector& sel);
    void x_CreateDriver(const CVBLoaderParams& params);
    // Reports its outcome as a bool, whereas x_CreateWriters returns nothing, so a caller cannot
    // learn from a return value whether writers were set up.
    bool x_CreateReaders(const std::string& str, const TParamTree* params,
                         CVBLoaderParams::EPreopenConnection preopen);
    void x_CreateWriters(const std::string& str, const TParamTree* params);
    // Returns a bare pointer to a counted object; put it into a CRef at once so that its lifetime
    // is managed.
    CReader* x_CreateReader(const std::string& names, const TParamTree* params);
    CWriter* x_CreateWriter(const std::string& names, const TParamTree* params);
    CPluginManager<CReader>& x_GetReaderManager(void);
    CPluginManager<CWriter>& x_GetWriterManager(void);

    // Members are destroyed in reverse order: the cache manager first, then the references to the
    // info manager and dispatcher, and this pool last. Moving it down would end the pool before
    // them.
    CInitMutexPool        m_MutexPool;
    CRef<CReadDispatcher> m_Dispatcher;
    CRef<CVBInfoManager>  m_InfoManager;
    CVBReaderCacheManager m_CacheManager;
    size_t                m_IdGCSize;
    Uint4                 m_IdExpirationTimeout;
    bool                  m_AlwaysLoadExternal;
    bool                  m_AlwaysLoadNamedAcc;
    bool                  m_AddWGSMasterDescr;
    // The loader keeps its own flag, so changing the parameter object after construction has no
    // effect here.
    bool                  m_HasHUPIncluded;
};


/// The request result of the loader's own requests: entries live in the
/// loader's data source and the loader's settings answer the readers.
class CVBReaderRequestResult : public CReaderRequestResult
{
public:
    CVBReaderRequestResult(CVBDataLoader* loader, const CSeq_id_Handle& requested_id);
    ~CVBReaderRequestResult(void) override;

    CVBDataLoader* GetLoaderPtr(void) override;
    CTSE_LoadLock GetTSE_LoadLock(const CBlob_id& blob_id) override;
    CTSE_LoadLock GetTSE_LoadLockIfLoaded(const CBlob_id& blob_id) override;
    void GetLoadedBlob_ids(const CSeq_id_Handle& idh,
                           std::vector<CBlob_id>& blob_ids) const override;
    // An implicit conversion, so a request result can be passed directly where a mutex pool is
    // expected.
    operator CInitMutexPool&(void) override;
    VBL::TExpirationTime GetIdExpirationTimeout(VBL::EExpirationType type) const override;
    bool GetAddWGSMasterDescr(void) const override;

private:
    // A counted reference, so the loader cannot be destroyed while a request is still using it.
    CRef<CVBDataLoader> m_Loader;
};


/// Finds writer drivers in the libraries of the reader interface.
class CVB_Writer_PluginManager_DllResolver : public CPluginManager_DllResolver
{
public:
    // Libraries stay loaded by default because writers created from them run code inside them;
    // unloading one while such a writer exists would leave its virtual calls without code.
    CVB_Writer_PluginManager_DllResolver(const std::string& interface_name,
                                         const std::string& driver_name = std::string(),
                                         const CVersionInfo& version
                                         = CVersionInfo(CVersionInfo::kVersionZero),
                                         CDll::EAutoUnload unload_dll = CDll::eKeepLoaded);

    // Default arguments of a virtual method are taken from the static type of the call, so keep
    // these equal to the base class's, or the same call would behave differently through a base
    // pointer.
    std::string GetDllName(const std::string& interface_name,
                           const std::string& driver_name = std::string(),
                           const CVersionInfo& version
                           = CVersionInfo(CVersionInfo::kVersionZero)) const override;
    std::string GetDllNameMask(const std::string& interface_name,
                               const std::string& driver_name = std::string(),
                               const CVersionInfo& version
                               = CVersionInfo(CVersionInfo::kVersionZero),
                               EVersionLocation ver_lct
                               = eVersionBeforeSuffix) const override;
};

} // namespace objects


// A std::string initialised at run time: do not read it from a static initialiser in another
// source file, because the order between the two is not fixed.
extern const std::string kDataLoader_Velbrin_DriverName;

class CVB_DataLoaderCF : public objects::CDataLoaderFactory
{
public:
    CVB_DataLoaderCF(void);
    ~CVB_DataLoaderCF(void) override {}

protected:
    // Protected, so outside code reaches it through the factory's public interface and not by a
    // direct call.
    objects::CDataLoader* CreateAndRegister(
        objects::CObjectManager& om, const TPluginManagerParamTree* params) const override;
};

/// Puts the loader's entry point into the process-wide plug-in manager of
/// data loaders; a second call does nothing.
void DataLoaders_Register_Velbrin(void);

// Built-in readers and writers; each registers its entry point with the
// process-wide manager of its interface.
void VelbrinReaders_Register_Id1(void);
void VelbrinReaders_Register_Id2(void);
// Readers and writers are separate interfaces with separate managers, so registering the cache
// reader does not make the cache writer available, or the reverse.
void VelbrinReaders_Register_Cache(void);
void VelbrinWriters_Register_Cache(void);

} // namespace vorn

extern "C" {
// C linkage leaves the symbol unmangled so it can be looked up by name in a shared library. The
// argument types are still C++, so both sides need compatible builds.
void VORN_EntryPoint_DataLoader_VB(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method);
void VORN_EntryPoint_xloader_velbrin(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method);
}

#endif
