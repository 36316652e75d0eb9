// The host files the diagnostics read into the application log: the
// cloud identity ("name<TAB>value" lines) and the first line that the
// role and location files give.  Whatever they hold, each record they
// make is one log line that reads back as a message.

#include "../fuzz_files.hpp"
#include "vorndiag_data.hpp"

#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;

namespace {

class CLines : public CDiagHandler
{
public:
    void Post(const SDiagMessage& mess) override
    {
        std::string line;
        mess.Write(line, SDiagMessage::fWrite_NoEndOfLine);
        m_Lines.push_back(line);
    }
    std::vector<std::string> m_Lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_files::TempFile("vorn_fuzz_host");
    static CLines* s_Lines = [] {
        CLines* h = new CLines;
        SetDiagHandler(h, true);
        SetDiagPostLevel(eDiag_Fatal);
        CDiagContext::SetOldPostFormat(false);
        return h;
    }();
    if (path.empty()  ||  !fuzz_files::WriteFile(path, data, size))
        return 0;
    s_Lines->m_Lines.clear();

    x_PrintCloudId(path.c_str());
    const std::string first = s_ReadString(path.c_str());
    if ( !first.empty() ) {
        GetDiagContext().Extra().Print("vorn_role", first)
                                .Print("vorn_location", first).Flush();
    }
    for (const std::string& line : s_Lines->m_Lines) {
        if (line.find('\n') != std::string::npos)
            std::abort();                   // a record never spans lines
        bool ok = false;
        SDiagMessage back(line, &ok);
        if ( !ok )
            std::abort();
    }
    return 0;
}
