// VCF text of any bytes, read annotation by annotation with an accepting
// listener until the reader reports the end.
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/vcf_reader.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMemoryLineReader lines(text.data(), text.size());
    CVcfReader reader(0);
    CMessageListenerLenient listener;
    try {
        // Each call reads at least one line; more calls than lines would
        // mean a call that reads nothing.
        for (size_t calls = 0; reader.ReadSeqAnnot(lines, &listener); ++calls) {
            if (calls > size + 1) {
                std::abort();
            }
        }
    } catch (const CException&) {
    }
    return 0;
}
