// PID files are read back from a shared temporary directory, where anyone
// may have written them: any content is taken as an owner or as none.
#include "../fuzz_files.hpp"

#include <corelib/vorn_process.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    static const std::string dir = fuzz_files::TempDir("vorn_fuzz_pid");
    if (dir.empty())
        return 0;
    const std::string path = dir + "/fuzz.pid";
    try {
        CPIDGuard guard(path);
        // The guard holds the start lock now, so this update reads the file.
        fuzz_files::WriteFile(path, data, size);
        try {
            guard.UpdatePID();
        } catch (CPIDGuardException&) {
        }
        fuzz_files::WriteFile(path, data, size);
        guard.Release();
    } catch (CException&) {
    }
    remove(path.c_str());
    return 0;
}
