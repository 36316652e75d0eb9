// The text form of a blob id as a cache or a caller hands it in: parsed,
// and when accepted written again and parsed back to the same id.  A
// refusal is the loader's exception; anything else is a fault.
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<CBlob_id> id;
    try {
        id.reset(CBlob_id::CreateFromString(text));
    }
    catch (const CLoaderException&) {
        return 0;
    }
    std::unique_ptr<CBlob_id> back(CBlob_id::CreateFromString(id->ToString()));
    if (!(*back == *id)) {
        std::abort();
    }
    return 0;
}
