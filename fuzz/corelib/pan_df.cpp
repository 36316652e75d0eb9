// The PanFS space tool's output, as the file-system query reads it.

#include "../../src/corelib/vornfile_impl.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::uint64_t total = 0, free_space = 0, used = 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (vorn::file_impl::ParsePanDfOutput(text, &total, &free_space, &used)
        &&  (free_space > total  ||  free_space + used != total))
        abort();
    return 0;
}
