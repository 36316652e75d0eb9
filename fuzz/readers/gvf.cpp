// GVF text of any bytes, read annotation by annotation with an accepting
// listener; missing required attributes and bad ranges end the read.
#include <objtools/readers/gvf_reader.hpp>
#include <objtools/readers/message_listener.hpp>

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMemoryLineReader lines(text.data(), text.size());
    CGvfReader reader(0);
    CMessageListenerLenient listener;
    try {
        CGff2Reader::TAnnots annots;
        reader.ReadSeqAnnots(annots, lines, &listener);
    } catch (const CException&) {
    }
    return 0;
}
