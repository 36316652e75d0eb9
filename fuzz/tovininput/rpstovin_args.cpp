// A command line of any words (split at zero bytes) through the profile
// search's option set; file-naming options are dropped so that no file is
// opened or made. Refusals are exceptions of the toolkit or the out-of-range
// error; a parsed report format must name one of the formats.
#include <algo/tovin/tovininput/rpstovin_args.hpp>

#include <corelib/vornenv.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    std::vector<std::string> kept{"rpstovin"};
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The name as the parser reads it: past its dashes, before a value
        // given in the same word as "=value".
        const size_t start = w.find_first_not_of('-');
        const std::string name =
            start == 0 || start == std::string::npos ? "" : w.substr(start, w.find('=', start) - start);
        if (name == "out" || name == "query" || name == "import_search_strategy" ||
            name == "export_search_strategy") {
            if (w.find('=') == std::string::npos)
                ++i;
            continue;
        }
        kept.push_back(w);
    }
    std::vector<const char*> argv;
    for (const std::string& w : kept)
        argv.push_back(w.c_str());

    CRef<CRPSTovinAppArgs> set(new CRPSTovinAppArgs);
    try {
        std::unique_ptr<CArgDescriptions> desc(set->SetCommandLine());
        CVornArguments cmdline(int(argv.size()), argv.data());
        std::unique_ptr<CArgs> args(desc->CreateArgs(cmdline));
        set->SetOptions(*args);
        if (set->GetFormattingArgs()->GetFormattedOutputChoice() >= CFormattingArgs::eOutfmt_Count)
            std::abort();
    } catch (const CException&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
