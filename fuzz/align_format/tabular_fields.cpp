// Tabular field lists as the user writes them after the format number:
// any text gives a field list (the defaults when nothing is known) and a
// line of one value per field, whatever the delimiter.
#include <objtools/align_format/tabular.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::align_format;

static const bool s_Setup = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    (void) s_Setup;
    const std::string fields(reinterpret_cast<const char*>(data), size);
    for (int delim = 0; delim < 3; ++delim) {
        std::ostringstream out;
        CTovinTabularInfo tab(out, fields, CTovinTabularInfo::EFieldDelimiter(delim));
        tab.SetScores(10, 20.5, 1e-5);
        tab.SetCounts(5, 10, 1, 1, 6);
        tab.Print();
        if (out.str().empty()  ||  out.str().back() != '\n') {
            std::abort();
        }
    }
    return 0;
}
