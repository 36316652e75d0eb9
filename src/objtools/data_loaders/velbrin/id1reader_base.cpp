#include <objtools/data_loaders/velbrin/id1reader_base.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <corelib/vorndiag.hpp>

#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Seam: the external-annotation processor decides which ids are its own
// and loads them; until that kind is registered, the dispatcher refuses
// its type and such a load fails instead of asking the server.
bool s_IsExtAnnotBlob(const CBlob_id& id)
{
    if (!CId1ReaderBase::IsAnnotSat(id.GetSat()) ||
        CId1ReaderBase::GetAnnotSat(id.GetSubSat()) != id.GetSat()) {
        return false;
    }
    switch (id.GetSubSat()) {
    case 1: case 4: case 8: case 16: case 32: case 64: case 128: case 256: case 512:
        return true;
    default:
        return false;
    }
}

void s_ProcessExtAnnot(CReadDispatcher& dispatcher, CReaderRequestResult& result,
                       const CBlob_id& blob_id)
{
    std::istringstream none;
    dispatcher.GetProcessor(CProcessor::eType_ExtAnnot).ProcessStream(result, blob_id, -1, none);
}

} // namespace

bool CId1ReaderBase::IsAnnotSat(int sat)
{
    return sat == 10 || sat == 26;
}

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
    CLoadLockBlob blob(result, blob_id, -1);
    if (blob.IsLoaded()) {
        return true;
    }
    if (s_IsExtAnnotBlob(blob_id)) {
        s_ProcessExtAnnot(*GetDispatcher(), result, blob_id);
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
