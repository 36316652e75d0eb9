// BED files of any bytes: the first byte picks the output form (user,
// three-feature, gene-model) and the id flags; every annotation is read
// with an accepting listener, then the input once more by raw batches.
#include <objtools/readers/bed_reader.hpp>
#include <objtools/readers/message_listener.hpp>
#include <objects/seq/Seq_annot.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int flags = (data[0] & 0x3) | ((data[0] & 0x30) << 4);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        CBedReader reader(flags);
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        while (reader.ReadSeqAnnot(lines, &listener)) {
        }
    }
    {
        CBedReader reader(flags);
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        CRawBedTrack track;
        // Every batch holds a record of its own line, and only the end of
        // the input ends raw reading.
        for (size_t calls = 0; reader.ReadTrackData(lines, track, &listener); ++calls) {
            if (calls > size) {
                std::abort();
            }
        }
        if (!lines.AtEOF()) {
            std::abort();
        }
    }
    return 0;
}
