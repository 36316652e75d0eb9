// Filter strings come from users and saved strategies: parse, print, parse again.
#include <algo/tovin/core/tovin_filter.hpp>

#include <cstring>
#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const ETovinProgramType program = (data[0] & 1) ? eProgTovinn : eProgRpsTovin;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.c_str();  // stop at an embedded NUL as a C caller would
    STovinFilterOptions* options = nullptr;
    Tovin_Message* messages = nullptr;
    if (TovinFilteringOptionsFromString(program, text.c_str(), &options, &messages) == 0) {
        char* printed = TovinFilteringOptionsToString(options);
        if (printed) {
            STovinFilterOptions* again = nullptr;
            Tovin_Message* more = nullptr;
            TovinFilteringOptionsFromString(program, printed, &again, &more);
            STovinFilterOptionsFree(again);
            Tovin_MessageFree(more);
            free(printed);
        }
    }
    STovinFilterOptionsFree(options);
    Tovin_MessageFree(messages);
    return 0;
}
