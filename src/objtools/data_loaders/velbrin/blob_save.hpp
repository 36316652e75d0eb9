#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___BLOB_SAVE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___BLOB_SAVE__HPP

// The processors' common way of storing a blob through the cache writer.

#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>

namespace vorn {
namespace objects {

/// A lost cache entry is all a failed save costs: the stream is dropped
/// without Close, which discards it.
template<class TWrite>
void SaveBlobStream(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id,
                    CWriter* writer, const CProcessor& processor, TWrite write)
{
    if (!writer) {
        return;
    }
    try {
        CRef<CWriter::CBlobStream> stream =
            writer->OpenBlobStream(result, blob_id, chunk_id, processor);
        if (!stream) {
            return;
        }
        write(**stream);
        stream->Close();
    } catch (const CException&) {
    }
}

} // namespace objects
} // namespace vorn

#endif
