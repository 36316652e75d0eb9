// Retry instructions from a block of reply headers.

#include <corelib/http_retry_ctx.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    vorn::CHttpRetryContext ctx;
    ctx.ParseHeader(text.c_str());
    vorn::CRetryContext::TValues values;
    ctx.GetValues(values);
    // what it writes it reads back the same
    std::string block;
    for (const auto& kv : values) {
        block += kv.first + ": " + kv.second + "\n";
    }
    vorn::CHttpRetryContext back;
    back.ParseHeader(block.c_str());
    vorn::CRetryContext::TValues again;
    back.GetValues(again);
    if (values.count("X-VORN-Retry-Content") != again.count("X-VORN-Retry-Content")) {
        __builtin_trap();
    }
    return 0;
}
