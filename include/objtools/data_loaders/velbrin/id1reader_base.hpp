#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___ID1READER_BASE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___ID1READER_BASE__HPP

/// @file id1reader_base.hpp
/// The reader side of the ID1 protocol: blob loads turned into three
/// protocol operations, skipped when the request already holds the answer.

#include <objtools/data_loaders/velbrin/reader.hpp>

namespace vorn {
namespace objects {

class CId1ReaderBase : public CReader
{
public:
    CId1ReaderBase(void) {}
    ~CId1ReaderBase(void) override {}

    /// External annotations live in satellites 10 and 26.
    static bool IsAnnotSat(int sat);
    static int GetAnnotSat(int sub_sat);

    bool LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    bool LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id) override;

    virtual void GetBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) = 0;
    virtual void GetBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) = 0;
    /// Chunk -1 is the whole blob.
    virtual void GetBlob(CReaderRequestResult& result, const CBlob_id& blob_id,
                         int chunk_id) = 0;

    using CReader::LoadBlob;
};

} // namespace objects
} // namespace vorn

#endif
