/*
 * Loads blob states, versions, blobs and chunks on demand, each through the same pattern: take the
 * load lock for the item, return at once if it is already loaded, otherwise call the matching Get
 * method while the lock object is alive. The Load methods return true on each normal path, so a
 * failure can reach the caller only as an exception. External annotation blobs leave this path and
 * are filled by a processor instead of GetBlob.
 */
#include <objtools/data_loaders/velbrin/id1reader_base.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <corelib/vorndiag.hpp>

#include <sstream>

namespace vorn {
namespace objects {

bool CId1ReaderBase::IsAnnotSat(int sat)
{
    return sat == 10 || sat == 26;
}

// Sub-satellite 8 maps to 10 and every other value to 26, so the result always satisfies
// IsAnnotSat.
int CId1ReaderBase::GetAnnotSat(int sub_sat)
{
    return sub_sat == 8 ? 10 : 26;
}

bool CId1ReaderBase::LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CLoadLockBlobState lock(result, blob_id);
    if (!lock.IsLoaded()) {
        GetBlobState(result, blob_id);
    }
    return true;
}

bool CId1ReaderBase::LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CLoadLockBlobVersion lock(result, blob_id);
    if (!lock.IsLoaded()) {
        GetBlobVersion(result, blob_id);
    }
    return true;
}

bool CId1ReaderBase::LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    // The -1 takes the place where LoadChunk passes a chunk number, so this lock is for the blob
    // itself.
    CLoadLockBlob blob(result, blob_id, -1);
    if (blob.IsLoaded()) {
        return true;
    }
    if (CProcessor_ExtAnnot::IsExtAnnot(blob_id)) {
        // The cast is to a reference, so a processor of another type registered under this key
        // raises std::bad_cast rather than giving a null pointer.
        dynamic_cast<const CProcessor_ExtAnnot&>(
            GetDispatcher()->GetProcessor(CProcessor::eType_ExtAnnot))
            .Process(result, blob_id, -1);
        return true;
    }
    GetBlob(result, blob_id, -1);
    return true;
}

bool CId1ReaderBase::LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id,
                               int chunk_id)
{
    CLoadLockBlob blob(result, blob_id, chunk_id);
    if (blob.IsLoadedChunk()) {
        return true;
    }
    GetBlob(result, blob_id, chunk_id);
    // GetBlob may return without having delivered the chunk. The chunk is then logged and marked
    // loaded with no data added here, so later calls return early instead of asking again.
    if (!blob.IsLoadedChunk()) {
        CLoadLockSetter setter(blob, chunk_id);
        if (!setter.IsLoaded()) {
            std::ostringstream text;
            blob_id.Dump(text);
            ERR_POST_XX(1415, 1, "ExtAnnot chunk is not loaded: " << text.str());
            setter.SetLoaded();
        }
    }
    return true;
}

} // namespace objects
} // namespace vorn
