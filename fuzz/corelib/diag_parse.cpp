// Log lines and whole logs read back into records.

#include <corelib/vorndiag.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

struct SNull : public vorn::INextDiagMessage
{
    void operator()(vorn::SDiagMessage& msg) override
    {
        // a parsed record must be writable again
        std::string out;
        msg.Write(out);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_Quiet = [] {
        vorn::SetDiagPostLevel(vorn::eDiag_Critical);   // the stream's errors stay quiet
        return true;
    }();
    (void)s_Quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    vorn::SDiagMessage msg(text, &ok);
    if (ok) {
        std::string out;
        msg.Write(out);
        msg.FormatExtraMessage();
    }
    std::istringstream in(text);
    SNull sink;
    vorn::SDiagMessage::ParseDiagStream(in, sink);
    return 0;
}
