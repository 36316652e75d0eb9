// An alignment file in ClustalW text made into engine input and, when it
// is accepted, into a matrix object.  The first byte chooses the master
// row; the rest is the file.
#include <algo/tovin/api/msa_pssm_input.hpp>
#include <algo/tovin/api/pssm_engine.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::tovin;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    if (size < 1 || size > 4096)
        return 0;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    ZEVOvezoOptions* opts = nullptr;
    ZEVOvezoOptionsNew(&opts);
    const ZEVOvezoOptions copy = *opts;
    ZEVOvezoOptionsFree(opts);
    try {
        CZevOvezoInputClustalW input(text, copy, nullptr, nullptr, nullptr, 0, 0, 0,
                                     data[0] % 4);
        CPssmEngine(&input).Run();
    } catch (const CException&) {
    }
    return 0;
}
