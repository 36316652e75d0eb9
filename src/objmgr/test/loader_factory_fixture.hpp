/*
 * Provides a plug-in factory that registers plain named loaders with an object manager, and the
 * entry-point function that announces and creates it. A plugin manager's driver list passes
 * through OfferNamedLoaderFactory, and the resulting factory does its work in CreateAndRegister.
 */
#ifndef OBJMGR_TEST___LOADER_FACTORY_FIXTURE__HPP
#define OBJMGR_TEST___LOADER_FACTORY_FIXTURE__HPP

// A factory whose loaders are plain named loaders, and the entry point
// that offers it; used by the tests and by the test plug-in library.

#include <objmgr/data_loader_factory.hpp>
#include <objmgr/impl/data_source.hpp>

namespace vorn {
namespace objects {

class CNamedLoaderFactory : public CDataLoaderFactory
{
public:
    explicit CNamedLoaderFactory(const std::string& driver, int patch = 0)
        : CDataLoaderFactory(driver, patch), m_Name(driver) {}

protected:
    CDataLoader* CreateAndRegister(CObjectManager& om,
                                   const TPluginManagerParamTree* params) const override
    {
        // A local class cannot use the method's variables or the factory's members directly, so
        // the name travels through the maker's inherited m_Name. It must be set before
        // registration.
        struct SMaker : CLoaderMaker_Base {
            CDataLoader* CreateLoader(void) const override
            { return new CDataLoader(m_Name); }
        } maker;
        maker.m_Name = m_Name;
        CDataLoader::RegisterInObjectManager(om, maker, GetIsDefault(params),
                                             GetPriority(params));
        // The loader is read from the maker's registration result, so this has to follow
        // RegisterInObjectManager.
        return maker.m_Registration.m_Loader;
    }

private:
    std::string m_Name;
};

typedef CPluginManager<CDataLoader> TLoaderPM;

inline void OfferNamedLoaderFactory(const std::string& driver,
                                    TLoaderPM::TEntryPointDrivers& drivers,
                                    TLoaderPM::EEntryPointRequest request)
{
    if (request == TLoaderPM::eGetFactoryInfo) {
        drivers.push_back(TLoaderPM::SEntryPointDriver(
                              driver, CInterfaceVersion<CDataLoader>::GetVersion()));
        return;
    }
    for (TLoaderPM::SEntryPointDriver& d : drivers) {
        // Entries that already have a factory are left alone, so a repeated request does not
        // replace one.
        if (d.info.name == driver  &&  !d.factory) {
            d.factory = new CNamedLoaderFactory(driver);
        }
    }
}

} // namespace objects
} // namespace vorn

#endif
