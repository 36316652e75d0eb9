/*
 * Creates a data loader on request by driver name and version. CreateInstance checks the name,
 * then the interface version, then looks up the object manager, and hands over to
 * CreateAndRegister only when all three succeed; a failed check gives null. GetPriority and
 * GetIsDefault read the registration settings from the same kind of parameter tree.
 */
#include <objmgr/data_loader_factory.hpp>
#include <objmgr/impl/data_source.hpp>
#include <corelib/vornstr.hpp>

#include <cerrno>

namespace vorn {
namespace objects {

const std::string kCFParam_ObjectManagerPtr     = "ObjectManagerPtr";
const std::string kCFParam_DataLoader_Priority  = "DataLoader_Priority";
const std::string kCFParam_DataLoader_IsDefault = "DataLoader_IsDefault";

// A negative patch level is stored as 0.
CDataLoaderFactory::CDataLoaderFactory(const std::string& driver_name,
                                       int patch_level)
    : m_DriverVersion(4, 4, patch_level >= 0 ? patch_level : 0),
      m_Driver(driver_name)
{
}

CDataLoader* CDataLoaderFactory::CreateInstance(
        const std::string& driver, CVersionInfo version,
        const TPluginManagerParamTree* params) const
{
    // An empty driver name accepts this factory whatever its own name is.
    if ( !driver.empty()  &&  driver != m_Driver ) {
        return 0;
    }
    if ( version.Match(CInterfaceVersion<CDataLoader>::GetVersion())
         == CVersionInfo::eMatch_None ) {
        return 0;
    }
    CObjectManager* om = x_GetObjectManager(params);
    if ( !om ) {
        return 0;
    }
    return CreateAndRegister(*om, params);
}

void CDataLoaderFactory::GetDriverVersions(TDriverList& info_list) const
{
    info_list.push_back(SDriverInfo(m_Driver, m_DriverVersion));
}

bool CDataLoaderFactory::ValidParams(const TPluginManagerParamTree* params) const
{
    return params != 0;
}

CObjectManager::TPriority
CDataLoaderFactory::GetPriority(const TPluginManagerParamTree* params) const
{
    // The default is passed as text too, so a missing setting takes the same path as a configured
    // one.
    std::string text = GetParam(m_Driver, params, kCFParam_DataLoader_Priority,
                                false, NStr::IntToString(CObjectManager::kPriority_Default));
    return NStr::StringToInt(text);
}

CObjectManager::EIsDefault
CDataLoaderFactory::GetIsDefault(const TPluginManagerParamTree* params) const
{
    std::string text = GetParam(m_Driver, params, kCFParam_DataLoader_IsDefault,
                                false, "NonDefault");
    // Case is ignored, but only the word Default counts: true or 1 gives eNonDefault.
    return NStr::CompareNocase(text, "Default") == 0 ? CObjectManager::eDefault
                                                     : CObjectManager::eNonDefault;
}

CObjectManager*
CDataLoaderFactory::x_GetObjectManager(const TPluginManagerParamTree* params) const
{
    std::string text;
    if ( params ) {
        text = GetParam(m_Driver, params, kCFParam_ObjectManagerPtr, false, "0");
    }
    // The instance holder keeps it alive; the reference is not kept here.
    CObjectManager* instance = CObjectManager::GetInstance().GetPointer();
    // Reached with empty text when there are no parameters at all; the current object manager is
    // then used.
    if ( text.empty() ) {
        return instance;
    }
    void* ptr = NStr::StringToPtr(text, NStr::fS2N_ErrnoOnly);
    // Null alone is ambiguous: the text 0 is a valid null and selects the current instance, while
    // text that cannot be converted gives null with errno set. Only the second is refused.
    if ( !ptr  &&  errno != 0 ) {
        return 0;
    }
    // The text comes from configuration: never follow an address that is
    // not the object manager of this process.
    if ( !ptr  ||  ptr == static_cast<void*>(instance) ) {
        return instance;
    }
    return 0;
}

} // namespace objects
} // namespace vorn
