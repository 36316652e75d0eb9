// The Unicode-to-ASCII translation file, named by configuration: any
// content loads as a table, an empty table, or a string exception, and
// the table loaded answers lookups.
#include "../fuzz_files.hpp"

#include <util/unicode.hpp>

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::utf8;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    static const std::string path = fuzz_files::TempFile("vorn_fuzz_unicode");
    if (path.empty() || !fuzz_files::WriteFile(path, data, size))
        return 0;
    try {
        CUnicodeToAsciiTranslation table(path);
        if (!table.IsInitialized())
            return 0;
        for (TUnicode u : {0x0u, 0x41u, 0xa0u, 0xe9u, 0x2014u, 0x10ffffu, 0xffffffffu}) {
            const SUnicodeTranslation* t = table.GetTranslation(u);
            if (t && t->Subst)
                std::string(t->Subst);
        }
    } catch (CException&) {
    }
    return 0;
}
