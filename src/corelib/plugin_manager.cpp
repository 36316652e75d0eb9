#include <corelib/plugin_manager.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornstr.hpp>


namespace vorn {

const char* CPluginManagerException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eResolveFailure:   return "eResolveFailure";
    case eParameterMissing: return "eParameterMissing";
    case eNullInstance:     return "eNullInstance";
    default:                return CException::GetErrCodeString();
    }
}

VORN_PARAM_DECL(bool, VORN, Load_Plugins_From_DLLs);
VORN_PARAM_DEF_EX(bool, VORN, Load_Plugins_From_DLLs, false, fParam_NoThread,
                  VORN_LOAD_PLUGINS_FROM_DLLS);
typedef VORN_PARAM_TYPE(VORN, Load_Plugins_From_DLLs) TLoadPluginsFromDlls;


std::string CPluginManagerBase::x_GetParam(const std::string& driver,
                                           const TPluginManagerParamTree* params,
                                           const std::string& name, bool mandatory,
                                           const std::string& default_value)
{
    if ( !params ) {
        if ( mandatory ) {
            VORN_THROW(CPluginManagerException, eParameterMissing,
                       "Cannot init " + driver + ", missing parameter: " + name);
        }
        return default_value;
    }
    CConfig conf(params);
    return conf.GetString(driver, name,
                          mandatory ? CConfig::eErrAction_Throw
                                    : CConfig::eErrAction_NoThrow,
                          default_value);
}

//////////////////////////////////////////////////////////////////////////////
// CPluginManager_DllResolver

CPluginManager_DllResolver::CPluginManager_DllResolver(void)
    : m_DllNamePrefix("vorn_plugin"), m_EntryPointPrefix("VORN_EntryPoint"),
      m_Version(CVersionInfo::kVersionZero), m_AutoUnloadDll(CDll::eKeepLoaded)
{
}

CPluginManager_DllResolver::CPluginManager_DllResolver(
        const std::string& interface_name, const std::string& driver_name,
        const CVersionInfo& version, CDll::EAutoUnload unload_dll)
    : m_DllNamePrefix("vorn_plugin"), m_EntryPointPrefix("VORN_EntryPoint"),
      m_InterfaceName(interface_name), m_DriverName(driver_name),
      m_Version(version), m_AutoUnloadDll(unload_dll)
{
}

CPluginManager_DllResolver::~CPluginManager_DllResolver(void)
{
}

static bool s_IsAnyVersion(const CVersionInfo& v)
{
    return v.GetMajor() == 0  &&  v.GetMinor() == 0  &&  v.GetPatchLevel() == 0;
}

std::string CPluginManager_DllResolver::GetEntryPointName(
        const std::string& interface_name, const std::string& driver_name) const
{
    std::string name = GetEntryPointPrefix();
    if ( !interface_name.empty() ) name += "_" + interface_name;
    if ( !driver_name.empty() )    name += "_" + driver_name;
    return name;
}

std::string CPluginManager_DllResolver::GetEntryPointPrefix(void) const
{
    return m_EntryPointPrefix;
}

std::string CPluginManager_DllResolver::GetDllNamePrefix(void) const
{
    return "lib" + m_DllNamePrefix;
}

void CPluginManager_DllResolver::SetDllNamePrefix(const std::string& prefix)
{
    m_DllNamePrefix = prefix;
}

std::string CPluginManager_DllResolver::GetDllName(
        const std::string& interface_name, const std::string& driver_name,
        const CVersionInfo& version) const
{
    std::string name = GetDllNamePrefix();
    if ( !interface_name.empty() ) name += "_" + interface_name;
    if ( !driver_name.empty() )    name += "_" + driver_name;
    if ( !s_IsAnyVersion(version) ) {
        name += "-dll.so." + NStr::IntToString(version.GetMajor()) + "."
            + NStr::IntToString(version.GetMinor()) + "."
            + NStr::IntToString(version.GetPatchLevel());
    }
    return name;
}

std::string CPluginManager_DllResolver::GetDllNameMask(
        const std::string& interface_name, const std::string& driver_name,
        const CVersionInfo& version, EVersionLocation ver_lct) const
{
    std::string name = GetDllNamePrefix();
    if ( !name.empty() ) name += "_";
    name += interface_name.empty() ? std::string("*") : interface_name;
    name += "_" + (driver_name.empty() ? std::string("*") : driver_name);
    if (s_IsAnyVersion(version)) {
        return name + "-dll.so";
    }
    auto part = [](int n) { return n <= 0 ? std::string("*") : NStr::IntToString(n); };
    std::string j = ver_lct == eVersionAfterSuffix ? "." : "_";
    std::string ver = j + part(version.GetMajor()) + j + part(version.GetMinor())
        + j + "*";
    return ver_lct == eVersionAfterSuffix ? name + "-dll.so" + ver
                                          : name + ver + "-dll.so";
}

CDllResolver* CPluginManager_DllResolver::CreateDllResolver(void) const
{
    const std::string& I = m_InterfaceName;
    const std::string& D = m_DriverName;
    const std::string P = GetEntryPointPrefix();
    std::vector<std::string> names;
    names.push_back(GetEntryPointName(I, "${driver}"));
    names.push_back(GetEntryPointName("", ""));
    names.push_back(GetEntryPointName(I, ""));
    names.push_back(GetEntryPointName("", "${driver}"));
    names.push_back(P + "_${basename}");
    if ( !I.empty() ) names.push_back(P + "_" + I + "_${basename}");
    if ( !D.empty() ) names.push_back(P + "_" + D + "_${basename}");
    return new CDllResolver(names, m_AutoUnloadDll);
}

CDllResolver& CPluginManager_DllResolver::GetCreateDllResolver(void)
{
    if ( !m_DllResolver ) {
        m_DllResolver.reset(CreateDllResolver());
    }
    return *m_DllResolver;
}

CDllResolver& CPluginManager_DllResolver::ResolveFile(
        const std::vector<std::string>& paths, const std::string& driver_name,
        const CVersionInfo& version, CDllResolver::TExtraPathFlags extra_path)
{
    CDllResolver& resolver = GetCreateDllResolver();
    std::string drv = driver_name.empty() ? m_DriverName : driver_name;
    std::vector<std::string> masks;
    masks.push_back(GetDllNameMask(m_InterfaceName, drv,
                                   s_IsAnyVersion(version) ? m_Version : version,
                                   eVersionBeforeSuffix));
    if (s_IsAnyVersion(version)) {
        CVersionInfo wild(CVersionInfo::kVersionWildcard);
        masks.push_back(GetDllNameMask(m_InterfaceName, drv, wild,
                                       eVersionBeforeSuffix));
        masks.push_back(GetDllNameMask(m_InterfaceName, drv, wild,
                                       eVersionAfterSuffix));
    }
    resolver.FindCandidates(paths, masks, extra_path, drv);
    return resolver;
}

CDllResolver& CPluginManager_DllResolver::Resolve(const std::string& path)
{
    return ResolveFile(std::vector<std::string>(1, path));
}

bool CPluginManager_DllResolver::IsEnabledGlobally(void)
{
    return TLoadPluginsFromDlls::GetDefault();
}

bool CPluginManager_DllResolver::IsEnabledGloballyByDefault(void)
{
    return false;
}

void CPluginManager_DllResolver::EnableGlobally(bool enable)
{
    TLoadPluginsFromDlls::SetDefault(enable);
}


} // namespace vorn
