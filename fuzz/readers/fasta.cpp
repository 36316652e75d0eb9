// FASTA text of any bytes, read under flags taken from the first two bytes:
// once record by record with an accepting listener (every call must make
// progress), once as a whole set without one, once as an aligned set.
#include <objtools/readers/fasta.hpp>
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/source_mod_parser.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // Flags below the internal bits; the two bytes pick among them.
    const int flags = (int(data[0]) | (int(data[1]) << 8)) * 0x401 & 0x07FFFFFF;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    {
        CMemoryLineReader lines(text.data(), text.size());
        CFastaReader reader(lines, flags);
        reader.SetMinGaps(data[0] & 7, data[1] & 3);
        CMessageListenerLenient listener;
        while (!lines.AtEOF()) {
            const std::uint32_t before = lines.GetLineNumber();
            reader.SaveMask();
            // A refused line stays put (no definition line); step over it.
            auto step_over = [&] {
                if (!lines.AtEOF() && lines.GetLineNumber() == before) {
                    ++lines;
                }
            };
            try {
                reader.ReadOneSeq(&listener);
            } catch (const CException&) {
                step_over();
            } catch (const CSourceModParser::CBadModError&) {
                // A bad modifier value under fThrowOnBadModifier is the
                // modifier parser's own error, passed on by the reader.
                step_over();
            }
            if (!lines.AtEOF() && lines.GetLineNumber() == before) {
                std::abort();   // a record that reads nothing would repeat forever
            }
        }
    }
    {
        CMemoryLineReader lines(text.data(), text.size());
        CFastaReader reader(lines, flags);
        try {
            reader.ReadSet(0x7FFFFFFF, nullptr);
        } catch (const CException&) {
        } catch (const CSourceModParser::CBadModError&) {
        }
    }
    {
        CMemoryLineReader lines(text.data(), text.size());
        CFastaReader reader(lines, flags);
        CMessageListenerLenient listener;
        try {
            reader.ReadAlignedSet(int(data[1] % 4) - 1, (data[0] & 1) ? &listener : nullptr);
        } catch (const CException&) {
        } catch (const CSourceModParser::CBadModError&) {
        }
    }
    return 0;
}
