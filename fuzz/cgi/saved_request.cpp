// A saved request read back from arbitrary bytes.
#include <cgi/cgi_request.hpp>
#include <cgi/cgi_exception.hpp>

#include <sstream>
#include <stdexcept>
#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        CCgiRequest req(in, CCgiRequest::fNoPageHitId | CCgiRequest::fNoContextProperties);
        req.ParseRemainingContent();
        for (const auto& e : req.GetEntries()) {
            e.second.GetValue();
        }
        std::ostringstream out;
        req.Serialize(out);
    } catch (const CException&) {
        // malformed entry strings and request bodies
    } catch (const std::out_of_range&) {
        // an entry string piece beyond its text
    }
    return 0;
}
