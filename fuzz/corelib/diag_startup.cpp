// Files the diagnostics read at start-up: the site file that maps program
// directories to log directories, and the error-code explanation file.
// The first byte chooses the reader.
#include "../fuzz_files.hpp"
#include "vorndiag_data.hpp"

#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::istringstream in(text);
        CDiagErrCodeInfo info;
        info.Read(in);
        SDiagErrCodeDescription d;
        info.GetDescription(ErrCode(1, 0), &d);
        info.GetDescription(ErrCode(101, 7), &d);
        return 0;
    }
    static const std::string rc = fuzz_files::TempFile("vorn_fuzz_toolkitrc");
    if (rc.empty() || !fuzz_files::WriteFile(rc, text.data(), text.size()))
        return 0;
    x_GetDefaultLogLocation("/srv/web/cgi-bin/app/prog", rc);
    x_GetDefaultLogLocation("/usr/bin/prog", rc);
    return 0;
}
