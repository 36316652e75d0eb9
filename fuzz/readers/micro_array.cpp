// Micro-array data of any bytes: the first byte picks the flags; every
// annotation is read with an accepting listener.
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/microarray_reader.hpp>
#include <objects/seq/Seq_annot.hpp>

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CMicroArrayReader reader(data[0] & 0x3);
    CMemoryLineReader lines(text.data(), text.size());
    CMessageListenerLenient listener;
    while (reader.ReadSeqAnnot(lines, &listener)) {
    }
    return 0;
}
