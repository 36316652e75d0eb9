// A saved search strategy of any bytes imported into the profile search's
// option set, as -import_search_strategy does. Query ids are never looked
// up. Refusals are exceptions of the toolkit, or the runtime error that
// sends a database query to the remote service.
#include <algo/tovin/tovininput/rpstovin_args.hpp>
#include <app/tovin/tovin_strategy.hpp>

#include <corelib/vornargs.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornenv.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const std::string path = [] {
        setenv("VORN_CONFIG__TOVIN__DATA_LOADERS", "none", 1);
        SetDiagPostLevel(eDiag_Fatal);
        return "/tmp/fuzz_tovin_strategy_" + std::to_string(getpid());
    }();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    CRef<CRPSTovinAppArgs> set(new CRPSTovinAppArgs);
    try {
        std::unique_ptr<CArgDescriptions> desc(set->SetCommandLine());
        const char* argv[] = {"rpstovin", "-import_search_strategy", path.c_str()};
        CVornArguments cmdline(3, argv);
        std::unique_ptr<CArgs> args(desc->CreateArgs(cmdline));
        if (RecoverSearchStrategy(*args, set.GetPointer()))
            set->SetOptionsForSavedStrategy(*args);
    } catch (const CException&) {
    } catch (const std::runtime_error&) {
    }
    std::remove(path.c_str());
    return 0;
}
