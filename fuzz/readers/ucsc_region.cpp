// Region lists of any bytes, read with an accepting listener and then
// without one (the first bad line throws).
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/ucsc_region_reader.hpp>
#include <objects/seq/Seq_annot.hpp>

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        CUCSCRegionReader reader;
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        reader.ReadSeqAnnot(lines, &listener);
    }
    {
        CUCSCRegionReader reader;
        CMemoryLineReader lines(text.data(), text.size());
        try {
            reader.ReadSeqAnnot(lines, nullptr);
        } catch (const CException&) {
        }
    }
    return 0;
}
