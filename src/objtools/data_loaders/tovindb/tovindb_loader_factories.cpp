/*
 * Lets the plugin manager create the local and the remote database loader by driver name. An entry
 * point hands a factory to the plugin manager; the factory's CreateAndRegister later reads the
 * parameter tree through s_ReadParams and registers a loader with the object manager. Both
 * factories share that reading step, so their parameters and defaults are the same. The
 * DataLoaders_Register functions have to run before a driver registered through them can be
 * requested.
 */
#include <objtools/data_loaders/tovindb/tovindb_loader_factories.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {

using namespace objects;

// Each driver name is used twice, to construct the factory and to look up its parameters, so both
// places must keep using the same constant.
const std::string kDataLoader_TovinDb_DriverName    = "tovindb";
const std::string kDataLoader_RmtTovinDb_DriverName = "rmt_tovindb";

namespace {


const std::string kCFParam_TovinDb_DbName = "DbName";
const std::string kCFParam_TovinDb_DbType = "DbType";

// The defaults apply as a set when no parameter tree or no database name is given.
struct SDbParams {
    std::string                 name = "nr";
    CTovinDbDataLoader::EDbType type = CTovinDbDataLoader::eUnknown;
    CObjectManager::EIsDefault  is_default = CObjectManager::eNonDefault;
    CObjectManager::TPriority   priority = CObjectManager::kPriority_Default;
};

SDbParams s_ReadParams(const CDataLoaderFactory& cf, const std::string& driver,
                       const TPluginManagerParamTree* params)
{
    SDbParams p;
    if ( !params ) {
        return p;
    }
    std::string name = cf.GetParam(driver, params, kCFParam_TovinDb_DbName, false, "");
    // Without a name the rest of the tree is not read: a tree holding only DbType "Protein" still
    // yields "nr" with eUnknown and the default priority.
    if ( name.empty() ) {
        return p;
    }
    std::string type = cf.GetParam(driver, params, kCFParam_TovinDb_DbType, false, "");
    p.name = name;
    // Case does not matter, so "protein" selects eProtein. A missing or unrecognized type is no
    // error and leaves eUnknown.
    if ( NStr::CompareNocase(type, "Nucleotide") == 0 ) {
        p.type = CTovinDbDataLoader::eNucleotide;
    }
    else if ( NStr::CompareNocase(type, "Protein") == 0 ) {
        p.type = CTovinDbDataLoader::eProtein;
    }
    p.is_default = cf.GetIsDefault(params);
    p.priority = cf.GetPriority(params);
    return p;
}

} // namespace

CTovinDb_DataLoaderCF::CTovinDb_DataLoaderCF(void)
    : CDataLoaderFactory(kDataLoader_TovinDb_DriverName)
{
}

CDataLoader* CTovinDb_DataLoaderCF::CreateAndRegister(
    CObjectManager& om, const TPluginManagerParamTree* params) const
{
    SDbParams p = s_ReadParams(*this, kDataLoader_TovinDb_DriverName, params);
    // The literal true asks for fixed size slices, which the parameter tree cannot change.
    return CTovinDbDataLoader::RegisterInObjectManager(om, p.name, p.type, true, p.is_default,
                                                       p.priority).GetLoader();
}

CRmtTovinDb_DataLoaderCF::CRmtTovinDb_DataLoaderCF(void)
    : CDataLoaderFactory(kDataLoader_RmtTovinDb_DriverName)
{
}

CDataLoader* CRmtTovinDb_DataLoaderCF::CreateAndRegister(
    CObjectManager& om, const TPluginManagerParamTree* params) const
{
    SDbParams p = s_ReadParams(*this, kDataLoader_RmtTovinDb_DriverName, params);
    return CRemoteTovinDbDataLoader::RegisterInObjectManager(om, p.name, p.type, true,
                                                             p.is_default, p.priority)
        .GetLoader();
}

void DataLoaders_Register_TovinDb(void)
{
    // Takes the entry point as a function, which the plugin manager calls to learn about the
    // factory.
    CObjectManager::GetInstance()->x_GetPluginManager().RegisterWithEntryPoint(
        VORN_EntryPoint_DataLoader_TovinDb);
}

void DataLoaders_Register_RmtTovinDb(void)
{
    CObjectManager::GetInstance()->x_GetPluginManager().RegisterWithEntryPoint(
        VORN_EntryPoint_DataLoader_RmtTovinDb);
}

} // namespace vorn

void VORN_EntryPoint_DataLoader_TovinDb(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::CTovinDb_DataLoaderCF>(info_list, method);
}

// A second name for the same entry point; it only forwards, so both names offer the same factory.
void VORN_EntryPoint_xloader_tovindb(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method)
{
    VORN_EntryPoint_DataLoader_TovinDb(info_list, method);
}

void VORN_EntryPoint_DataLoader_RmtTovinDb(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::CRmtTovinDb_DataLoaderCF>(info_list, method);
}

// Forwards like its local counterpart, here to the remote factory.
void VORN_EntryPoint_xloader_tovindb_rmt(
    vorn::CPluginManager<vorn::objects::CDataLoader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CDataLoader>::EEntryPointRequest method)
{
    VORN_EntryPoint_DataLoader_RmtTovinDb(info_list, method);
}
