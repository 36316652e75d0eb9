#ifndef OBJMGR___DATA_LOADER_FACTORY__HPP
#define OBJMGR___DATA_LOADER_FACTORY__HPP

/// @file data_loader_factory.hpp
/// Class factories that make data loaders by driver name.

#include <objmgr/object_manager.hpp>
#include <corelib/plugin_manager.hpp>

#include <string>

namespace vorn {

namespace objects {

extern const std::string kCFParam_ObjectManagerPtr;
extern const std::string kCFParam_DataLoader_Priority;
extern const std::string kCFParam_DataLoader_IsDefault;

class CDataLoaderFactory : public IClassFactory<CDataLoader>
{
public:
    CDataLoaderFactory(const std::string& driver_name, int patch_level = 0);

    CDataLoader* CreateInstance(const std::string& driver,
                                CVersionInfo version,
                                const TPluginManagerParamTree* params) const override;
    void GetDriverVersions(TDriverList& info_list) const override;
    ~CDataLoaderFactory(void) override {}

    bool ValidParams(const TPluginManagerParamTree* params) const;
    CObjectManager::TPriority GetPriority(const TPluginManagerParamTree* params) const;
    CObjectManager::EIsDefault GetIsDefault(const TPluginManagerParamTree* params) const;

protected:
    /// The object manager the parameters name, or null when they name none
    /// of this process.
    CObjectManager* x_GetObjectManager(const TPluginManagerParamTree* params) const;

    virtual CDataLoader* CreateAndRegister(CObjectManager& om,
                                           const TPluginManagerParamTree* params) const = 0;

private:
    CVersionInfo m_DriverVersion;
    std::string  m_Driver;
};

} // namespace objects
} // namespace vorn

#endif
