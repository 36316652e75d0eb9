// The values a request passes on to its sub-requests, read from their
// URL-encoded text into a request context, written back (which passes
// on a sub-request's hit id) and read again.

#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <string>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        CRef<CRequestContext> first(new CRequestContext);
        CRequestContext_PassThrough pt(*first);
        pt.Deserialize(text, CRequestContext_PassThrough::eUrlEncodedFormat);
        const std::string once = pt.Serialize(CRequestContext_PassThrough::eUrlEncodedFormat);

        CRef<CRequestContext> second(new CRequestContext);
        CRequestContext_PassThrough again(*second);
        again.Deserialize(once, CRequestContext_PassThrough::eUrlEncodedFormat);
        again.Serialize(CRequestContext_PassThrough::eUrlEncodedFormat);
    } catch (const CException&) {
    }
    return 0;
}
