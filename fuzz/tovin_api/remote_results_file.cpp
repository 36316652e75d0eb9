// A reply of the remote search service as the disk cache reads it: copied
// from the connection into a temporary file and read back from there.  A
// reply that cannot be read must be answered as such, never crash.
#include "../../src/algo/tovin/api/remote_results_file.hpp"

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
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<std::iostream> file = MakeResultsFile();
    if (file) {
        CRef<objects::CTovin4_reply> reply(new objects::CTovin4_reply);
        ReadResultsThroughFile(in, *file, *reply);
    }
    return 0;
}
