#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <memory>

namespace vorn {

const std::string kDataLoader_Velbrin_DriverName = "velbrin";

VORN_PARAM_DECL(bool, VELBRIN, REGISTER_READERS);
VORN_PARAM_DEF_EX(bool, VELBRIN, REGISTER_READERS, true, fParam_NoThread,
                  VELBRIN_REGISTER_READERS);
VORN_PARAM_DECL(std::string, VELBRIN, READER_NAME);
VORN_PARAM_DEF_EX(std::string, VELBRIN, READER_NAME, "", fParam_NoThread, VELBRIN_READER_NAME);
VORN_PARAM_DECL(std::string, VELBRIN, WRITER_NAME);
VORN_PARAM_DEF_EX(std::string, VELBRIN, WRITER_NAME, "", fParam_NoThread, VELBRIN_WRITER_NAME);
VORN_PARAM_DECL(std::string, VELBRIN, LOADER_METHOD);
VORN_PARAM_DEF_EX(std::string, VELBRIN, LOADER_METHOD, "", fParam_NoThread,
                  VELBRIN_LOADER_METHOD);

namespace objects {

namespace {

const char* const kLoaderName = "VBLOADER";
const char* const kLoaderNameHUP = "VBLOADER-HUP";
const char* const kDefaultHUPReaders = "TALQUIN2:TALQUIN";
const char* const kDefaultMethod = "ID2:ID1";
const size_t kDefaultIdGCSize = 10000;
const Uint4 kDefaultIdExpirationTimeout = 7200;

typedef CVBDataLoader::TParamTree TParamTree;

const TParamTree* s_FindChildByName(const TParamTree* node, const std::string& name)
{
    for (const auto& child : node->GetChildren()) {
        if (NStr::EqualNocase(child->GetKey(), name)) {
            return child.get();
        }
    }
    return nullptr;
}

std::string s_Lower(std::string text)
{
    return NStr::ToLower(text);
}

// Entries of a driver list by level; empty entries keep their level.
std::vector<std::string> s_SplitLevels(const std::string& list)
{
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(';', start);
        entries.push_back(list.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return entries;
        }
        start = end + 1;
    }
}

bool s_IsOptional(const std::string& entry)
{
    return entry.empty() || entry.back() == ':';
}

[[noreturn]] void s_BadConfig(const std::string& key, const std::string& value,
                              const CException& cause)
{
    VORN_THROW_EX(&cause, CLoaderException, eBadConfig,
                  "Bad value of parameter " + key + ": \"" + value + "\"", eDiag_Error);
}

// The parse failure of any value the loader reads.
struct SBadValue : public CException {
    using CException::CException;
};

template<class TValue, class TParse>
TValue s_ReadKey(const TParamTree* node, const std::string& key, TValue default_value,
                 TParse parse)
{
    std::string value = CVBDataLoader::GetParam(node, key);
    if (value.empty()) {
        return default_value;
    }
    try {
        return parse(value);
    }
    catch (const CException& e) {
        s_BadConfig(key, value, e);
    }
}

bool s_ParseBool(const std::string& text)
{
    return NStr::StringToBool(text);
}

// The registry's driver substitutions, as a new manager takes them.
template<class TClass>
void s_SubstituteFromRegistry(CPluginManager<TClass>& pm)
{
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    CVornApplication* app = CVornApplication::Instance();
    if (!app) {
        return;
    }
    const CVornRegistry& reg = app->GetRegistry();
    std::list<std::string> entries;
    reg.EnumerateEntries("PLUGIN_MANAGER_SUBST", &entries);
    for (const std::string& name : entries) {
        pm.SubstituteDriver(name, reg.Get("PLUGIN_MANAGER_SUBST", name));
    }
}

bool s_RegisterReaders(void)
{
    return VORN_PARAM_TYPE(VELBRIN, REGISTER_READERS)::GetDefault();
}

} // namespace


// Loader parameters

CVBLoaderParams::CVBLoaderParams(void)
    : m_ParamTree(nullptr), m_Preopen(eConfigPreopen), m_HasHUPIncluded(false)
{
}

CVBLoaderParams::CVBLoaderParams(const std::string& reader_name)
    : m_ReaderName(reader_name), m_ParamTree(nullptr), m_Preopen(eConfigPreopen),
      m_HasHUPIncluded(false)
{
}

CVBLoaderParams::CVBLoaderParams(CReader* reader)
    : m_ReaderPtr(reader), m_ParamTree(nullptr), m_Preopen(eConfigPreopen),
      m_HasHUPIncluded(false)
{
}

CVBLoaderParams::CVBLoaderParams(const TParamTree* param_tree)
    : m_ParamTree(param_tree), m_Preopen(eConfigPreopen), m_HasHUPIncluded(false)
{
}

CVBLoaderParams::CVBLoaderParams(EPreopenConnection preopen)
    : m_ParamTree(nullptr), m_Preopen(preopen), m_HasHUPIncluded(false)
{
}

CVBLoaderParams::CVBLoaderParams(const CVBLoaderParams& other)
    : m_ReaderName(other.m_ReaderName), m_ReaderPtr(other.m_ReaderPtr),
      m_ParamTree(other.m_ParamTree), m_Preopen(other.m_Preopen),
      m_HasHUPIncluded(other.m_HasHUPIncluded)
{
}

CVBLoaderParams& CVBLoaderParams::operator=(const CVBLoaderParams& other)
{
    if (this != &other) {
        m_ReaderName = other.m_ReaderName;
        m_ReaderPtr = other.m_ReaderPtr;
        m_ParamTree = other.m_ParamTree;
        m_Preopen = other.m_Preopen;
        m_HasHUPIncluded = other.m_HasHUPIncluded;
    }
    return *this;
}

CVBLoaderParams::~CVBLoaderParams(void)
{
}

void CVBLoaderParams::SetReaderPtr(CReader* reader)
{
    m_ReaderPtr.Reset(reader);
}


// Cache list

CVBReaderCacheManager::CVBReaderCacheManager(void)
{
}

CVBReaderCacheManager::~CVBReaderCacheManager(void)
{
}

void CVBReaderCacheManager::RegisterCache(ICache& cache, TCacheType cache_type)
{
    m_Caches.push_back(SReaderCacheInfo(cache, cache_type));
}

ICache* CVBReaderCacheManager::FindCache(TCacheType cache_type, const TCacheParams* params)
{
    for (const SReaderCacheInfo& info : m_Caches) {
        if ((info.m_Type & cache_type) && info.m_Cache->HasSameParams(params)) {
            return info.m_Cache.get();
        }
    }
    return nullptr;
}


// Names and parameter tree

std::string CVBDataLoader::GetLoaderNameFromArgs(CReader* /*reader*/)
{
    return kLoaderName;
}

std::string CVBDataLoader::GetLoaderNameFromArgs(const std::string& /*reader_name*/)
{
    return kLoaderName;
}

std::string CVBDataLoader::GetLoaderNameFromArgs(EIncludeHUP /*include_hup*/)
{
    return kLoaderNameHUP;
}

std::string CVBDataLoader::GetLoaderNameFromArgs(const std::string& /*reader_name*/,
                                                 EIncludeHUP /*include_hup*/)
{
    return kLoaderNameHUP;
}

std::string CVBDataLoader::GetLoaderNameFromArgs(const TParamTree* /*param_tree*/)
{
    return kLoaderName;
}

std::string CVBDataLoader::GetLoaderNameFromArgs(const CVBLoaderParams& params)
{
    return params.HasHUPIncluded() ? kLoaderNameHUP : kLoaderName;
}

const TParamTree* CVBDataLoader::GetParamsSubnode(const TParamTree* node,
                                                  const std::string& name)
{
    if (!node) {
        return nullptr;
    }
    if (NStr::EqualNocase(node->GetKey(), name)) {
        return node;
    }
    return s_FindChildByName(node, name);
}

TParamTree* CVBDataLoader::GetParamsSubnode(TParamTree* node, const std::string& name)
{
    TParamTree* found =
        const_cast<TParamTree*>(GetParamsSubnode(static_cast<const TParamTree*>(node), name));
    if (!found) {
        found = node->AddNode(TParamTree::TValueType(name, std::string()));
    }
    return found;
}

const TParamTree* CVBDataLoader::GetLoaderParams(const TParamTree* tree)
{
    return GetParamsSubnode(tree, "velbrin");
}

TParamTree* CVBDataLoader::GetLoaderParams(TParamTree* tree)
{
    return GetParamsSubnode(tree, "velbrin");
}

const TParamTree* CVBDataLoader::GetReaderParams(const TParamTree* tree,
                                                 const std::string& reader_name)
{
    return GetParamsSubnode(GetLoaderParams(tree), reader_name);
}

TParamTree* CVBDataLoader::GetReaderParams(TParamTree* tree, const std::string& reader_name)
{
    return GetParamsSubnode(GetLoaderParams(tree), reader_name);
}

std::string CVBDataLoader::GetParam(const TParamTree* node, const std::string& name)
{
    if (!node) {
        return std::string();
    }
    const TParamTree* child = s_FindChildByName(node, name);
    return child ? child->GetValue().value : std::string();
}

void CVBDataLoader::SetParam(TParamTree* node, const std::string& name,
                             const std::string& value)
{
    TParamTree* child = const_cast<TParamTree*>(s_FindChildByName(node, name));
    if (child) {
        child->GetValue().value = value;
    } else {
        node->AddNode(TParamTree::TValueType(name, value));
    }
}


// Registration

CVBDataLoader::TRegisterLoaderInfo
CVBDataLoader::RegisterInObjectManager(CObjectManager& om, const CVBLoaderParams& params,
                                       EIsDefault is_default, TPriority priority)
{
    CParamLoaderMaker<CVBDataLoader, const CVBLoaderParams&> maker(params);
    CDataLoader::RegisterInObjectManager(om, maker, is_default, priority);
    TRegisterLoaderInfo info;
    info.Set(maker.m_Registration.m_Loader, maker.m_Registration.m_Created);
    return info;
}

CVBDataLoader::TRegisterLoaderInfo
CVBDataLoader::RegisterInObjectManager(CObjectManager& om, CReader* reader,
                                       EIsDefault is_default, TPriority priority)
{
    return RegisterInObjectManager(om, CVBLoaderParams(reader), is_default, priority);
}

CVBDataLoader::TRegisterLoaderInfo
CVBDataLoader::RegisterInObjectManager(CObjectManager& om, const std::string& reader_name,
                                       EIsDefault is_default, TPriority priority)
{
    return RegisterInObjectManager(om, CVBLoaderParams(reader_name), is_default, priority);
}

CVBDataLoader::TRegisterLoaderInfo
CVBDataLoader::RegisterInObjectManager(CObjectManager& om, const std::string& reader_name,
                                       EIncludeHUP /*include_hup*/, EIsDefault is_default,
                                       TPriority priority)
{
    CVBLoaderParams params(reader_name);
    params.SetHUPIncluded(true);
    return RegisterInObjectManager(om, params, is_default, priority);
}

CVBDataLoader::TRegisterLoaderInfo
CVBDataLoader::RegisterInObjectManager(CObjectManager& om, EIncludeHUP include_hup,
                                       EIsDefault is_default, TPriority priority)
{
    return RegisterInObjectManager(om, std::string(kDefaultHUPReaders), include_hup,
                                   is_default, priority);
}

CVBDataLoader::TRegisterLoaderInfo
CVBDataLoader::RegisterInObjectManager(CObjectManager& om, const TParamTree* param_tree,
                                       EIsDefault is_default, TPriority priority)
{
    return RegisterInObjectManager(om, CVBLoaderParams(param_tree), is_default, priority);
}


// Construction

CVBDataLoader::CVBDataLoader(const std::string& loader_name, const CVBLoaderParams& params)
    : CDataLoader(loader_name),
      m_IdGCSize(kDefaultIdGCSize),
      m_IdExpirationTimeout(kDefaultIdExpirationTimeout),
      m_AlwaysLoadExternal(false),
      m_AlwaysLoadNamedAcc(true),
      m_AddWGSMasterDescr(true),
      m_HasHUPIncluded(params.HasHUPIncluded())
{
    x_CreateDriver(params);
}

CVBDataLoader::~CVBDataLoader(void)
{
    CloseCache();
}

CDataLoader::TPriority CVBDataLoader::GetDefaultPriority(void) const
{
    TPriority priority = CDataLoader::GetDefaultPriority();
    return m_HasHUPIncluded ? priority + 1 : priority;
}

void CVBDataLoader::x_CreateDriver(const CVBLoaderParams& params)
{
    std::unique_ptr<TParamTree> app_tree;
    const TParamTree* node = nullptr;
    if (params.GetParamTree()) {
        node = GetLoaderParams(params.GetParamTree());
    } else {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        if (CVornApplication* app = CVornApplication::Instance()) {
            app_tree.reset(CConfig::ConvertRegToTree(app->GetRegistry()));
            node = GetLoaderParams(app_tree.get());
        }
    }

    // A value the loader cannot read is refused, never replaced silently.
    m_IdGCSize = s_ReadKey<size_t>(node, "ID_GC_SIZE", kDefaultIdGCSize,
                                   [](const std::string& v) { return NStr::StringToUInt(v); });
    Uint4 timeout = s_ReadKey<Uint4>(node, "ID_EXPIRATION_TIMEOUT", kDefaultIdExpirationTimeout,
                                     [](const std::string& v) { return NStr::StringToUInt(v); });
    m_IdExpirationTimeout = timeout == 0 ? kDefaultIdExpirationTimeout : timeout;
    m_AlwaysLoadExternal = s_ReadKey(node, "ALWAYS_LOAD_EXTERNAL", false, s_ParseBool);
    m_AlwaysLoadNamedAcc = s_ReadKey(node, "ALWAYS_LOAD_NAMED_ACC", true, s_ParseBool);
    m_AddWGSMasterDescr = s_ReadKey(node, "ADD_WGS_MASTER", true, s_ParseBool);

    m_Dispatcher.Reset(new CReadDispatcher);
    m_InfoManager.Reset(new CVBInfoManager(m_IdGCSize));

    if (CReader* reader = params.GetReaderPtr()) {
        reader->OpenInitialConnection(false);
        m_Dispatcher->InsertReader(1, CRef<CReader>(reader));
        return;
    }

    CVBLoaderParams::EPreopenConnection preopen = params.GetPreopenConnection();
    std::unique_ptr<TParamTree> empty_tree;
    if (node) {
        if (preopen == CVBLoaderParams::eConfigPreopen) {
            bool forced = s_ReadKey(node, "preopen", true, s_ParseBool);
            if (!GetParam(node, "preopen").empty()) {
                preopen = forced ? CVBLoaderParams::eForcePreopen : CVBLoaderParams::eNoPreopen;
            }
        }
    } else {
        empty_tree.reset(new TParamTree);
        node = GetLoaderParams(empty_tree.get());
    }

    if (!params.GetReaderName().empty()) {
        std::string readers = s_Lower(params.GetReaderName());
        if (x_CreateReaders(readers, node, preopen) &&
            (readers == "cache" || readers.compare(0, 6, "cache;") == 0)) {
            x_CreateWriters("cache", node);
        }
    } else {
        std::pair<std::string, std::string> names = GetReaderWriterName(node);
        if (x_CreateReaders(names.first, node, preopen)) {
            x_CreateWriters(names.second, node);
        }
    }
}

std::pair<std::string, std::string>
CVBDataLoader::GetReaderWriterName(const TParamTree* params) const
{
    std::string readers = GetParam(params, "ReaderName");
    if (readers.empty()) {
        readers = VORN_PARAM_TYPE(VELBRIN, READER_NAME)::GetDefault();
    }
    std::string writers = GetParam(params, "WriterName");
    if (writers.empty()) {
        writers = VORN_PARAM_TYPE(VELBRIN, WRITER_NAME)::GetDefault();
    }
    if (readers.empty() || writers.empty()) {
        std::string method = GetParam(params, "loader_method");
        if (method.empty()) {
            method = VORN_PARAM_TYPE(VELBRIN, LOADER_METHOD)::GetDefault();
        }
        if (method.empty()) {
            method = kDefaultMethod;
        }
        method = s_Lower(method);
        if (readers.empty()) {
            readers = method;
        }
        if (writers.empty() && method.size() > 5 && method.compare(0, 6, "cache;") == 0) {
            writers = "cache";
        }
    }
    return std::make_pair(s_Lower(readers), s_Lower(writers));
}

bool CVBDataLoader::x_CreateReaders(const std::string& str, const TParamTree* params,
                                    CVBLoaderParams::EPreopenConnection preopen)
{
    std::vector<std::string> entries = s_SplitLevels(str);
    size_t made = 0;
    for (size_t level = 0; level < entries.size(); ++level) {
        CRef<CReader> reader(x_CreateReader(entries[level], params));
        if (!reader) {
            continue;
        }
        if (m_HasHUPIncluded) {
            reader->SetIncludeHUP(true);
        }
        if (preopen != CVBLoaderParams::eNoPreopen) {
            reader->OpenInitialConnection(preopen == CVBLoaderParams::eForcePreopen);
        }
        m_Dispatcher->InsertReader(level, reader);
        ++made;
    }
    if (made == 0) {
        VORN_THROW(CLoaderException, eLoaderFailed, "no reader available from " + str);
    }
    return entries.size() > 1;
}

void CVBDataLoader::x_CreateWriters(const std::string& str, const TParamTree* params)
{
    std::vector<std::string> entries = s_SplitLevels(str);
    for (size_t level = 0; level < entries.size(); ++level) {
        if (m_HasHUPIncluded) {
            VORN_THROW(CObjMgrException, eRegisterError, "HUP VBLoader cannot have cache");
        }
        CRef<CWriter> writer(x_CreateWriter(entries[level], params));
        if (writer) {
            m_Dispatcher->InsertWriter(level, writer);
        }
    }
}

CReader* CVBDataLoader::x_CreateReader(const std::string& names, const TParamTree* params)
{
    CReader* reader = x_GetReaderManager().CreateInstanceFromList(params, names);
    if (reader) {
        reader->InitializeCache(m_CacheManager, params);
    } else if (!s_IsOptional(names)) {
        VORN_THROW(CLoaderException, eLoaderFailed, "no reader available from " + names);
    }
    return reader;
}

CWriter* CVBDataLoader::x_CreateWriter(const std::string& names, const TParamTree* params)
{
    CWriter* writer = x_GetWriterManager().CreateInstanceFromList(params, names);
    if (writer) {
        writer->InitializeCache(m_CacheManager, params);
    } else if (!s_IsOptional(names)) {
        VORN_THROW(CLoaderException, eLoaderFailed, "no writer available from " + names);
    }
    return writer;
}

CPluginManager<CReader>& CVBDataLoader::x_GetReaderManager(void)
{
    bool created = false;
    CPluginManager<CReader>& pm = GetStoredPluginManager<CReader>(&created);
    if (created) {
        s_SubstituteFromRegistry(pm);
    }
    if (s_RegisterReaders()) {
        VelbrinReaders_Register_Id1();
        VelbrinReaders_Register_Id2();
        VelbrinReaders_Register_Cache();
    }
    return pm;
}

CPluginManager<CWriter>& CVBDataLoader::x_GetWriterManager(void)
{
    bool created = false;
    CPluginManager<CWriter>& pm = GetStoredPluginManager<CWriter>(&created);
    if (created) {
        pm.SetDllResolver(std::unique_ptr<CPluginManager_DllResolver>(
            new CVB_Writer_PluginManager_DllResolver(CInterfaceVersion<CWriter>::GetName(),
                                                     std::string(),
                                                     CVersionInfo(CVersionInfo::kVersionZero),
                                                     CDll::eUnloadOnDestroy)));
        s_SubstituteFromRegistry(pm);
    }
    if (s_RegisterReaders()) {
        VelbrinWriters_Register_Cache();
    }
    return pm;
}


// Cache list of the loader

bool CVBDataLoader::HaveCache(TCacheType cache_type)
{
    for (const auto& info : m_CacheManager.GetCaches()) {
        if (info.m_Type & cache_type) {
            return true;
        }
    }
    return false;
}

void CVBDataLoader::PurgeCache(TCacheType cache_type, unsigned access_timeout,
                               ICache::EKeepVersions keep_last_version)
{
    for (const auto& info : m_CacheManager.GetCaches()) {
        if (info.m_Type & cache_type) {
            info.m_Cache->PurgeOlderThan(access_timeout, keep_last_version);
        }
    }
}

void CVBDataLoader::CloseCache(void)
{
    if (m_Dispatcher) {
        m_Dispatcher->ResetCaches();
    }
    m_CacheManager.GetCaches().clear();
}


// Writer libraries are found under the reader interface's name.

CVB_Writer_PluginManager_DllResolver::CVB_Writer_PluginManager_DllResolver(
    const std::string& interface_name, const std::string& driver_name,
    const CVersionInfo& version, CDll::EAutoUnload unload_dll)
    : CPluginManager_DllResolver(interface_name, driver_name, version, unload_dll)
{
    SetDllNamePrefix("vorn");
}

std::string CVB_Writer_PluginManager_DllResolver::GetDllName(
    const std::string& /*interface_name*/, const std::string& driver_name,
    const CVersionInfo& version) const
{
    return CPluginManager_DllResolver::GetDllName(CInterfaceVersion<CReader>::GetName(),
                                                  driver_name, version);
}

std::string CVB_Writer_PluginManager_DllResolver::GetDllNameMask(
    const std::string& /*interface_name*/, const std::string& driver_name,
    const CVersionInfo& version, EVersionLocation ver_lct) const
{
    return CPluginManager_DllResolver::GetDllNameMask(CInterfaceVersion<CReader>::GetName(),
                                                      driver_name, version, ver_lct);
}

} // namespace objects


// Data-loader plug-in

CVB_DataLoaderCF::CVB_DataLoaderCF(void)
    : CDataLoaderFactory(kDataLoader_Velbrin_DriverName)
{
}

objects::CDataLoader* CVB_DataLoaderCF::CreateAndRegister(
    objects::CObjectManager& om, const TPluginManagerParamTree* params) const
{
    using objects::CVBDataLoader;
    if (!params) {
        return CVBDataLoader::RegisterInObjectManager(om, static_cast<objects::CReader*>(nullptr),
                                                      objects::CObjectManager::eDefault,
                                                      objects::CObjectManager::kPriority_Default)
            .GetLoader();
    }
    return CVBDataLoader::RegisterInObjectManager(om, params, GetIsDefault(params),
                                                  GetPriority(params))
        .GetLoader();
}

void DataLoaders_Register_Velbrin(void)
{
    objects::CObjectManager::GetInstance()->x_GetPluginManager().RegisterWithEntryPoint(
        VORN_EntryPoint_DataLoader_VB);
}

} // namespace vorn

void VORN_EntryPoint_DataLoader_VB(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::CVB_DataLoaderCF>(info_list, method);
}

void VORN_EntryPoint_xloader_velbrin(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method)
{
    VORN_EntryPoint_DataLoader_VB(info_list, method);
}
