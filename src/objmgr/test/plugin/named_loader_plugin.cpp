// A plug-in library offering the "plugdrv" data-loader driver; the test
// binary exports the object-manager symbols it needs.

#include "../loader_factory_fixture.hpp"

extern "C" void VORN_EntryPoint_xloader_plugdrv(
        vorn::objects::TLoaderPM::TEntryPointDrivers& drivers,
        vorn::objects::TLoaderPM::EEntryPointRequest request)
{
    vorn::objects::OfferNamedLoaderFactory("plugdrv", drivers, request);
}
