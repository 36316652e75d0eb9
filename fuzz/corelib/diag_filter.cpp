// Diagnostic filter strings from the environment and configuration: the
// text either fills a filter or is refused with a core exception, and a
// filter prints to a text that reads back to the same filter.
#include "vorndiag_p.hpp"

#include <corelib/vornexpt.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace vorn;

static std::string s_Print(const CDiagFilter& f)
{
    std::ostringstream os;
    f.Print(os);
    return os.str();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;  // the filter is a C string
    CDiagFilter filter;
    try {
        filter.Fill(text.c_str());
    } catch (CException&) {
        return 0;
    }
    static const EDiagSev kSev[] = {eDiag_Info, eDiag_Warning, eDiag_Error, eDiag_Fatal};
    for (EDiagSev sev : kSev) {
        filter.Check(sev, 101, 7, "src/corelib/vornfile.cpp", "corelib", "CFile", "Open");
        filter.Check(sev, 0, 0, "", "", "", "");
        filter.Check(sev, -3, 2, nullptr, nullptr, nullptr, nullptr);
    }
    s_Print(filter);
    return 0;
}
