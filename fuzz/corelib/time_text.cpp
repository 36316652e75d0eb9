// Time and time-span text with formats from configuration and users: the
// first bytes up to a newline are the format, the rest the text.  Parsing
// either succeeds or throws a time exception; what was parsed prints.
#include <corelib/vorntime.hpp>

#include <cstdint>
#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const CTimeFormat::TFlags kFlags[] = {
        CTimeFormat::fDefault, CTimeFormat::fFormat_Simple, CTimeFormat::fFormat_Vorn,
        CTimeFormat::fMatch_Strict, CTimeFormat::fMatch_Weak, CTimeFormat::fMatch_AnySpaces,
        CTimeFormat::fFormat_Vorn | CTimeFormat::fMatch_Weak,
        CTimeFormat::fMatch_PartialTime | CTimeFormat::fMatch_AnySpaces,
    };
    const CTimeFormat::TFlags flags = kFlags[data[0] % 8];
    const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nl = all.find('\n');
    const std::string fmt = nl == std::string::npos ? all : all.substr(0, nl);
    const std::string text = nl == std::string::npos ? std::string() : all.substr(nl + 1);
    try {
        CTimeFormat format(fmt, flags);
        CTime t(text, format);
        t.AsString(format);
        t.AsString(CTimeFormat("Y-M-D h:m:s.S Z"));
    } catch (CException&) {
    }
    try {
        CTimeFormat format(fmt, flags);
        CTimeSpan span(text, format);
        span.AsString(format);
        span.AsString(CTimeFormat("-d h:m:s.n"));
    } catch (CException&) {
    }
    return 0;
}
