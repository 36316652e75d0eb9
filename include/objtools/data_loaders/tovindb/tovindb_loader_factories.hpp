/*
 * Makes the two database loaders available to the object manager as plug-ins. Each loader has a
 * driver name, a factory that builds it from a parameter tree and registers it, a function that
 * adds its entry point to the plug-in manager, and two C entry points. Registration has to come
 * before a lookup by driver name can find the loader.
 */
#ifndef OBJTOOLS_DATA_LOADERS_TOVINDB___TOVINDB_LOADER_FACTORIES__HPP
#define OBJTOOLS_DATA_LOADERS_TOVINDB___TOVINDB_LOADER_FACTORIES__HPP

/// @file tovindb_loader_factories.hpp
/// The database data loaders made by driver name from a parameter tree.

#include <objmgr/data_loader_factory.hpp>

#include <string>

namespace vorn {

// These are std::string objects defined elsewhere, so a static initialiser in another translation
// unit may run before they are constructed.
extern const std::string kDataLoader_TovinDb_DriverName;
extern const std::string kDataLoader_RmtTovinDb_DriverName;

class CTovinDb_DataLoaderCF : public objects::CDataLoaderFactory
{
public:
    CTovinDb_DataLoaderCF(void);
    ~CTovinDb_DataLoaderCF(void) override {}

protected:
    // Const, so a factory keeps nothing about the loaders it makes: the manager and parameters
    // come in with each call.
    objects::CDataLoader* CreateAndRegister(
        objects::CObjectManager& om, const TPluginManagerParamTree* params) const override;
};

class CRmtTovinDb_DataLoaderCF : public objects::CDataLoaderFactory
{
public:
    CRmtTovinDb_DataLoaderCF(void);
    ~CRmtTovinDb_DataLoaderCF(void) override {}

protected:
    objects::CDataLoader* CreateAndRegister(
        objects::CObjectManager& om, const TPluginManagerParamTree* params) const override;
};

/// Puts the loader's entry point into the process-wide plug-in manager of
/// data loaders; a second call does nothing.
void DataLoaders_Register_TovinDb(void);
void DataLoaders_Register_RmtTovinDb(void);

} // namespace vorn

extern "C" {
// C linkage keeps these symbol names unmangled, and rules out overloading, so every entry point
// needs a distinct name.
void VORN_EntryPoint_DataLoader_TovinDb(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method);
void VORN_EntryPoint_xloader_tovindb(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method);
void VORN_EntryPoint_DataLoader_RmtTovinDb(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method);
void VORN_EntryPoint_xloader_tovindb_rmt(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method);
}

#endif
