/*
 * Writes integers, raw bytes and processor tags to a cache stream. The WriteBytes overloads for a
 * source and for a chunk list pass their data on to the reader and vector versions; no lengths or
 * separators are added.
 */
#include <objtools/data_loaders/velbrin/writer.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <util/bytesrc.hpp>

#include <ostream>

namespace vorn {
namespace objects {

void CWriter::WriteInt(std::ostream& stream, int value)
{
    // Host order on purpose: the reader base reads it back the same way.
    stream.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

void CWriter::WriteBytes(std::ostream& stream, CRef<CByteSourceReader> reader)
{
    char buffer[8192];
    for (;;) {
        size_t count = reader->Read(buffer, sizeof(buffer));
        // A count of zero can mean the end of the data or a read that stopped early, and EndOfData
        // below tells them apart. Bytes already written stay in the stream when it throws.
        if (count == 0) {
            break;
        }
        stream.write(buffer, std::streamsize(count));
    }
    if (!reader->EndOfData()) {
        VORN_THROW(CLoaderException, eLoaderFailed, "Cannot store loaded blob in cache");
    }
}

void CWriter::WriteBytes(std::ostream& stream, CRef<CByteSource> source)
{
    WriteBytes(stream, source->Open());
}

void CWriter::WriteBytes(std::ostream& stream, const std::vector<char>& data)
{
    if (!data.empty()) {
        stream.write(data.data(), std::streamsize(data.size()));
    }
}

void CWriter::WriteBytes(std::ostream& stream, const std::list<std::vector<char>*>& chunks)
{
    for (const std::vector<char>* chunk : chunks) {
        WriteBytes(stream, *chunk);
    }
}

// The type comes first and the magic second, so a reader must take them in that order.
void CWriter::WriteProcessorTag(std::ostream& stream, const CProcessor& processor)
{
    WriteInt(stream, processor.GetType());
    WriteInt(stream, int(processor.GetMagic()));
}

} // namespace objects
} // namespace vorn
