// A plug-in library offering the "plugrdr" reader driver; the test binary
// exports the loader's symbols it needs.

#include "../scripted_reader.hpp"

namespace {

using namespace vorn;
using namespace vorn::objects;

class CPlugReaderCF : public IClassFactory<CReader>
{
public:
    CReader* CreateInstance(const std::string& driver, CVersionInfo,
                            const TPluginManagerParamTree*) const override
    {
        return driver == "plugrdr" ? new testing::CScriptedReader("plugrdr") : nullptr;
    }
    void GetDriverVersions(TDriverList& list) const override
    {
        list.push_back(SDriverInfo("plugrdr", CInterfaceVersion<CReader>::GetVersion()));
    }
};

} // namespace

extern "C" void VORN_EntryPoint_xreader_plugrdr(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& drivers,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest request)
{
    vorn::PluginEntryPoint<CPlugReaderCF>(drivers, request);
}
