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

namespace {

// Takes the first messages and refuses the next, which ends the read: a
// line that is not data costs a message, and thousands of them would take
// most of the time.
class CFewMessages : public CMessageListenerBase
{
public:
    bool PutError(const ILineError&) override { return ++m_Count <= 16; }

private:
    size_t m_Count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int flags = (data[0] & 0x3) | ((data[0] & 0x70) << 4);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Graphs are asked for with the digits of every word cut to its first
    // four (a position reads all digits of its word): graphs of millions of
    // positions, which a few bytes can ask for, would make most of the time
    // go to filling bytes.  Tables and raw tracks, whose size follows the
    // input, read it as it is.
    std::string graph_text;
    if (flags & CWiggleReader::fGraphOutput) {
        size_t digits = 0;
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                digits = 0;
            } else if (c >= '0' && c <= '9' && ++digits > 4) {
                continue;
            }
            graph_text += c;
        }
    }
    const std::string& annot_text = (flags & CWiggleReader::fGraphOutput) ? graph_text : text;
    CWiggleReader reader(flags);
    {
        CMemoryLineReader lines(annot_text.data(), annot_text.size());
        CFewMessages listener;
        try {
            while (reader.ReadSeqAnnot(lines, &listener)) {
            }
        } catch (const CException&) {
            // A header number that does not convert, or one message too
            // many, ends the read.
        }
    }
    {
        CMemoryLineReader lines(text.data(), text.size());
        CFewMessages listener;
        CRawWiggleTrack track;
        try {
            while (reader.ReadTrackData(lines, track, &listener)) {
            }
        } catch (const CException&) {
        }
    }
    return 0;
}
