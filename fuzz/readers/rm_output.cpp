// Repeat-masker output of any bytes: the first two bytes pick the converter's
// flags; the input is read with an accepting listener, then once more
// without one (the first bad record throws).
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/rm_reader.hpp>
#include <objects/seq/Seq_annot.hpp>

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const IRmReaderFlags::TFlags flags = (data[0] | (data[1] << 8)) & 0x1FFF;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    CRepeatMaskerReader reader(flags, CConstRef<CRepeatLibrary>(), *new CFastaIdsResolver,
                               *new COrdinalFeatIdGenerator);
    {
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        reader.ReadSeqAnnot(lines, &listener);
    }
    {
        CMemoryLineReader lines(text.data(), text.size());
        try {
            reader.ReadSeqAnnot(lines, nullptr);
        } catch (const CException&) {
        }
    }
    return 0;
}
