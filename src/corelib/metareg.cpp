#include <corelib/metareg.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorn_safe_static.hpp>

#include "appfw_paths.hpp"

#include <fstream>
#include <sstream>

#include <algorithm>

namespace vorn {


//////////////////////////////////////////////////////////////////////////////
// CMetaRegistry

static CSafeStatic<CMetaRegistry> s_Instance;

CMetaRegistry& CMetaRegistry::Instance(void)
{
    return s_Instance.Get();
}

CMetaRegistry::CMetaRegistry(void)
{
    GetDefaultSearchPath(m_SearchPath);
}

CMetaRegistry::~CMetaRegistry(void)
{
}

bool CMetaRegistry::SKey::operator<(const SKey& k) const
{
    if (name != k.name)           return name < k.name;
    if (style != k.style)         return style < k.style;
    if (flags != k.flags)         return flags < k.flags;
    return reg_flags < k.reg_flags;
}

void CMetaRegistry::GetDefaultSearchPath(std::vector<std::string>& path)
{
    path.clear();
    std::vector<std::string> rest;
    const char* cfg = getenv("VORN_CONFIG_PATH");
    if (cfg) {
        NStr::Split(cfg, ":;", path, 0);
        std::vector<std::string>::iterator empty =
            std::find(path.begin(), path.end(), std::string());
        if (empty == path.end()) {
            return;
        }
        rest.assign(empty + 1, path.end());
        path.erase(empty, path.end());
    }
    if ( !getenv("VORN_DONT_USE_LOCAL_CONFIG") ) {
        path.push_back(".");
        std::string home = appfw_paths::HomeDir();
        if ( !home.empty() ) {
            path.push_back(home);
        }
    }
    const char* vorn = getenv("VORN");
    if (vorn  &&  *vorn) {
        path.push_back(vorn);
    }
    path.push_back("/etc");
    {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app) {
            const CVornArguments& args = app->GetArguments();
            std::string dir  = args.GetProgramDirname(eLinks_Ignore);
            std::string rdir = args.GetProgramDirname(eLinks_Follow);
            if ( !dir.empty() ) {
                path.push_back(dir);
            }
            if ( !rdir.empty()  &&  rdir != dir ) {
                path.push_back(rdir);
            }
        }
    }
    for (const std::string& r : rest) {
        if ( !r.empty() ) {
            path.push_back(r);
        }
    }
}

std::string CMetaRegistry::x_FindRegistry(const std::string& name,
                                          ENameStyle style,
                                          const std::string& path) const
{
    if ( !path.empty()  &&  !(name.size()  &&  name[0] == '/') ) {
        std::string found = x_FindRegistry(appfw_paths::ConcatPath(path, name), style);
        if ( !found.empty() ) {
            return found;
        }
    }
    std::string dir;
    appfw_paths::SplitPath(name, &dir, 0, 0);
    if (dir.empty()) {
        for (const std::string& d : m_SearchPath) {
            std::string found = x_FindRegistry(appfw_paths::ConcatPath(d, name), style);
            if ( !found.empty() ) {
                return found;
            }
        }
        return std::string();
    }
    switch (style) {
    case eStyle_Exact:
        if ( !appfw_paths::IsFile(name) ) {
            return std::string();
        }
        return appfw_paths::NormalizePath(name[0] == '/' ? name
                               : appfw_paths::ConcatPath(appfw_paths::Cwd(), name));
    case eStyle_IniFile: {
        std::string n = name;
        for (;;) {
            std::string found = x_FindRegistry(n + ".ini", eStyle_Exact);
            if ( !found.empty() ) {
                return found;
            }
            std::string base, ext;
            appfw_paths::SplitPath(n, 0, &base, &ext);
            if (ext.empty()) {
                return std::string();
            }
            n = dir + base;
        }
    }
    case eStyle_HiddenRc: {
        std::string base, ext;
        appfw_paths::SplitPath(name, 0, &base, &ext);
        return x_FindRegistry(dir + "." + base + ext + "rc", eStyle_Exact);
    }
    default:
        return std::string();
    }
}

CMetaRegistry::SEntry CMetaRegistry::Load(const std::string& name,
                                          ENameStyle style, TFlags flags,
                                          TRegFlags reg_flags,
                                          IRWRegistry* reg,
                                          const std::string& path)
{
    if (reg  &&  !reg->Empty(IRegistry::fAllLayers | IRegistry::fWithAuxiliary)) {
        flags |= fNoCache;
    }
    SEntry scratch;
    SEntry result = Instance().x_Load(name, style, flags, reg_flags, reg,
                                      name, style, scratch, path);
    if (reg  &&  result.registry.NotNull()
        &&  result.registry.GetPointer() != reg) {
        TRegFlags impact = IRWRegistry::AssessImpact(reg_flags, IRWRegistry::eRead);
        std::stringstream str;
        result.registry->Write(str, impact);
        str.seekg(0);
        {
            CRegistryWriteGuard guard(*reg);
            if ( !(flags & fMergeContents) ) {
                bool was_modified = reg->Modified(impact);
                reg->Clear(impact);
                if ( !was_modified ) {
                    reg->SetModifiedFlag(false, impact);
                }
            }
            reg->Read(str, reg_flags | IRegistry::fCoreOnly);
        }
        result.registry.Reset(reg);
        CCompoundRWRegistry* crw = dynamic_cast<CCompoundRWRegistry*>(reg);
        if (crw) {
            std::string dir;
            appfw_paths::SplitPath(result.file_path, &dir, 0, 0);
            crw->LoadBaseRegistries(reg_flags, flags, dir);
        }
    }
    return result;
}

const CMetaRegistry::SEntry&
CMetaRegistry::x_Load(const std::string& name, ENameStyle style, TFlags flags,
                      TRegFlags reg_flags, IRWRegistry* reg,
                      const std::string& name0, ENameStyle style0,
                      SEntry& scratch, const std::string& path)
{
    CMutexGuard guard(m_Mutex);
    if ( !(flags & fNoCache) ) {
        std::map<SKey, size_t>::const_iterator it =
            m_Index.find(SKey(name, style, flags, reg_flags));
        if (it != m_Index.end()) {
            m_Contents[it->second].Reload(flags);
            return m_Contents[it->second];
        }
        if (style == eStyle_Exact) {
            for (SEntry& e : m_Contents) {
                if (e.flags == flags  &&  e.registry_flags == reg_flags
                    &&  e.file_path == name) {
                    e.Reload(flags);
                    return e;
                }
            }
        }
    } else {
        guard.Release();
    }
    scratch.file_path      = x_FindRegistry(name, style, path);
    scratch.flags          = flags;
    scratch.registry_flags = reg_flags;
    scratch.registry.Reset(reg);
    scratch.size           = 0;
    if (scratch.file_path.empty()
        ||  !scratch.Reload(flags | fForceReload | fMergeContents)) {
        scratch.registry.Reset();
        return scratch;
    }
    if (flags & fNoCache) {
        return scratch;
    }
    m_Contents.push_back(scratch);
    m_Index[SKey(name0, style0, flags, reg_flags)] = m_Contents.size() - 1;
    return m_Contents.back();
}

bool CMetaRegistry::SEntry::Reload(TFlags reload_flags)
{
    if ( !appfw_paths::IsFile(file_path) ) {
        return false;
    }
    CMetaRegistry& meta = Instance();
    CMutexGuard guard(meta.m_Mutex);
    std::time_t new_time = 0;
    std::int64_t new_size = 0;
    if ( !appfw_paths::FileStat(file_path, new_time, new_size) ) {
        return false;
    }
    if ((reload_flags & fForceReload) != fForceReload
        &&  new_size == size  &&  new_time == mod_time) {
        return false;
    }
    std::ifstream ifs(file_path.c_str(), std::ios::in | std::ios::binary);
    if ( !ifs.is_open() ) {
        return false;
    }
    std::string dir;
    appfw_paths::SplitPath(file_path, &dir, 0, 0);
    if (dir.empty()) {
        dir = ".";
    }
    try {
        x_Read(ifs, reload_flags, dir);
    }
    catch (CRegistryException& e) {
        std::string msg = "Configuration file " + file_path
            + " is malformed at line " + NStr::SizetToString(e.GetPos());
        throw CRegistryException(DIAG_COMPILE_INFO, &e,
                                 (CRegistryException::EErrCode) e.GetErrCode(),
                                 msg, e.GetPos());
    }
    mod_time = new_time;
    size = new_size;
    return true;
}

void CMetaRegistry::SEntry::x_Read(std::istream& ifs, TFlags reload_flags,
                                   const std::string& dir)
{
    if ( !registry ) {
        registry.Reset(new CVornRegistry(ifs, registry_flags, dir));
        return;
    }
    IRWRegistry* dest = 0;
    TRegFlags impact =
        IRWRegistry::AssessImpact(registry_flags, IRWRegistry::eRead);
    bool was_empty = false;
    try {
        {
            CRegistryWriteGuard rguard(*registry);
            was_empty = registry->Empty(impact);
            if ((reload_flags & fMergeContents)  ||  was_empty) {
                dest = registry->Read(ifs, registry_flags | IRegistry::fCoreOnly);
            } else {
                // Parsed aside first, so a broken file leaves the registry
                // as it was.
                CRef<CMemoryRegistry> tmp(
                    new CMemoryRegistry(registry_flags & IRegistry::fCaseFlags));
                tmp->Read(ifs, registry_flags);
                std::stringstream str;
                tmp->Write(str, registry_flags);
                str.seekg(0);
                bool was_modified = registry->Modified(impact);
                registry->Clear(impact);
                dest = registry->Read(str, registry_flags | IRegistry::fCoreOnly);
                if ( !was_modified ) {
                    registry->SetModifiedFlag(false, impact);
                }
            }
        }
        CCompoundRWRegistry* crw =
            dynamic_cast<CCompoundRWRegistry*>(dest ? dest : registry.GetPointer());
        if (crw) {
            crw->LoadBaseRegistries(registry_flags, reload_flags, dir);
        }
    }
    catch (...) {
        // Never leave a file half-loaded into a registry that was empty.
        if (was_empty) {
            registry->Clear(impact);
            registry->SetModifiedFlag(false, impact);
        }
        throw;
    }
}

bool CMetaRegistry::Reload(const std::string& path, IRWRegistry& reg,
                           TFlags flags, TRegFlags reg_flags)
{
    return Instance().x_Reload(path, reg, flags, reg_flags);
}

bool CMetaRegistry::x_Reload(const std::string& path, IRWRegistry& reg,
                             TFlags flags, TRegFlags reg_flags)
{
    {
        CMutexGuard guard(m_Mutex);
        for (SEntry& e : m_Contents) {
            if (e.registry.GetPointer() == &reg  ||  e.file_path == path) {
                return e.Reload(flags);
            }
        }
    }
    return Load(path, eStyle_Exact, flags, reg_flags, &reg).registry.NotNull();
}

} // namespace vorn
