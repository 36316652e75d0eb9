// Wiggle and bedGraph files of any bytes: the first byte picks the output
// (table, byte table, joined runs, graphs); every annotation is read with an
// accepting listener, then the blocks once more as raw tracks.
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/wiggle_reader.hpp>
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
    const int flags = (data[0] & 0x3) | ((data[0] & 0x70) << 4);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CWiggleReader reader(flags);
    {
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        try {
            while (reader.ReadSeqAnnot(lines, &listener)) {
            }
        } catch (const CException&) {
            // A header number that does not convert ends the read.
        }
    }
    {
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        CRawWiggleTrack track;
        try {
            while (reader.ReadTrackData(lines, track, &listener)) {
            }
        } catch (const CException&) {
        }
    }
    return 0;
}
