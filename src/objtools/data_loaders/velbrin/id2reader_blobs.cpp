// The ID2 reader base's loads of blob-id lists, blob states and versions,
// blobs and chunks.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>

#include <corelib/vorndiag.hpp>
#include <objects/id2/ID2S_Request_Get_Chunks.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Get_Blob_Details.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Chunk_Id.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>

#include <set>

#include "id2reader_limits.hpp"

namespace vorn {
namespace objects {

namespace {

// This one chunk id is asked for with a blob-info request for all contents instead of a get-chunks
// request, and is marked loaded if the reply leaves it out.
const int kDelayedMain = CTSE_Chunk_Info::kDelayedMainChunkId;

// External-annotation blobs are built by their processor without a request.
void s_ProcessExtAnnot(CReadDispatcher& dispatcher, CReaderRequestResult& result,
                       const CBlob_id& blob_id)
{
    const CProcessor& processor = dispatcher.GetProcessor(CProcessor::eType_ExtAnnot);
    const CProcessor_ExtAnnot* ext_annot = dynamic_cast<const CProcessor_ExtAnnot*>(&processor);
    if (ext_annot == nullptr) {
        VORN_THROW(CLoaderException, eLoaderFailed,
                   "CId2ReaderBase: processor of type 12 is not an external-annotation one");
    }
    ext_annot->Process(result, blob_id, -1);
}

// Chunks are asked for by the split info of a loaded blob.
void s_RequireLoaded(const CLoadLockBlob& blob, const char* operation)
{
    if (!blob.IsLoaded()) {
        VORN_THROW(CLoaderException, eLoaderFailed,
                   std::string("CId2ReaderBase::") + operation +
                       ": blob is not loaded: " + blob.GetBlob_id().ToString());
    }
}

// A limit of 0 never fills a packet, so everything goes out in the one sent after the loop. With a
// limit of 100 the hundredth request makes it full.
bool s_IsFull(const CID2_Request_Packet& packet, int limit)
{
    return limit != 0 && int(packet.Get().size()) >= limit;
}

} // namespace


namespace {

// Without with_data the get_data part stays unset and only information about the blob is asked
// for, which is what the state and version loads want. Calling SetGet_data() is what makes that
// part present.
CRef<CID2_Request> s_BlobInfoRequest(CId2ReaderBase& reader, const CBlob_id& blob_id,
                                     bool with_data, int mask)
{
    CRef<CID2_Request> request(new CID2_Request);
    CID2_Request_Get_Blob_Info& info = request->SetRequest().SetGet_blob_info();
    reader.x_SetResolve(info.SetBlob_id().SetBlob_id(), blob_id);
    if (with_data) {
        reader.x_SetDetails(info.SetGet_data(), mask);
    }
    return request;
}

// Resolves the sequence id and asks for the data of its blobs in a single exchange. The id and the
// excluded blobs go into the same resolve part, so the second call adds to what the first has set.
CRef<CID2_Request> s_ResolveRequest(CId2ReaderBase& reader, CReaderRequestResult& result,
                                    const CSeq_id_Handle& seq_id, int mask)
{
    CRef<CID2_Request> request(new CID2_Request);
    CID2_Request_Get_Blob_Info& info = request->SetRequest().SetGet_blob_info();
    reader.x_SetResolve(info.SetBlob_id().SetResolve().SetRequest(), *seq_id.GetSeqId());
    reader.x_SetExclude_blobs(info, seq_id, result);
    reader.x_SetDetails(info.SetGet_data(), mask);
    return request;
}

// Named annotation accessions of the selector become the sources; with no selector or no
// accessions the field stays unset.
CRef<CID2_Request> s_BlobIdsRequest(CId2ReaderBase& reader, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel)
{
    CRef<CID2_Request> request(new CID2_Request);
    CID2_Request_Get_Blob_Id& get = request->SetRequest().SetGet_blob_id();
    reader.x_SetResolve(get, *seq_id.GetSeqId());
    if (sel && sel->GetNamedAnnotAccessions()) {
        for (const auto& acc : *sel->GetNamedAnnotAccessions()) {
            get.SetSources().push_back(acc.first);
        }
    }
    return request;
}

// A delayed main chunk the reply did not install is marked loaded empty,
// so that nobody waits for it again.
void s_MarkDelayedLoaded(CLoadLockBlob& blob, int subcode)
{
    // No chunk id is passed in: the setter works from the lock, so callers select the chunk on it
    // first.
    CLoadLockSetter setter(blob);
    if (!setter.IsLoaded()) {
        ERR_POST_XX(1411, subcode, "ExtAnnot chunk is not loaded: " << blob.GetBlob_id().ToString());
        setter.SetLoaded();
    }
}

// To be called once the packet has been processed: each delayed chunk the reply did not install is
// marked, then both lists are emptied for the next batch. Ordinary chunks are not checked here.
void LoadedChunksPacket(CReaderRequestResult& result, CID2_Request_Packet& packet,
                        std::vector<int>& delayed, const CBlob_id& blob_id)
{
    CLoadLockBlob blob(result, blob_id);
    for (int chunk_id : delayed) {
        blob.SelectChunk(chunk_id);
        if (!blob.IsLoadedChunk()) {
            s_MarkDelayedLoaded(blob, 3);
        }
    }
    packet.Set().clear();
    delayed.clear();
}

} // namespace


// True means only that the request went through; whether the list arrived is for the caller to see
// on its own lock, as LoadBlobs does.
bool CId2ReaderBase::LoadSeq_idBlob_ids(CReaderRequestResult& result,
                                        const CSeq_id_Handle& seq_id, const SAnnotSelector* sel)
{
    CLoadLockBlobIds lock(result, seq_id, sel);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_BlobIdsRequest(*this, seq_id, sel), sel);
    return true;
}

bool CId2ReaderBase::LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CLoadLockBlobState lock(result, blob_id);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_BlobInfoRequest(*this, blob_id, false, 0), nullptr);
    // An external-annotation blob the reply said nothing about gets state 0, so that it counts as
    // loaded. For other blobs the lock may stay unloaded and the result is still true.
    if (CProcessor_ExtAnnot::IsExtAnnot(blob_id) && !lock.IsLoaded()) {
        ERR_POST_XX(1411, 5, "ExtAnnot blob state is not loaded: " << blob_id.ToString());
        result.SetLoadedBlobState(blob_id, 0);
    }
    return true;
}

bool CId2ReaderBase::LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CLoadLockBlobVersion lock(result, blob_id);
    if (lock.IsLoaded()) {
        return true;
    }
    x_ProcessRequest(result, *s_BlobInfoRequest(*this, blob_id, false, 0), nullptr);
    if (CProcessor_ExtAnnot::IsExtAnnot(blob_id) && !lock.IsLoaded()) {
        ERR_POST_XX(1411, 9, "ExtAnnot blob version is not loaded: " << blob_id.ToString());
        result.SetLoadedBlobVersion(blob_id, 0);
    }
    return true;
}

bool CId2ReaderBase::LoadBlobs(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                               int mask, const SAnnotSelector* sel)
{
    CLoadLockBlobIds ids(result, seq_id, sel);
    // The blob list is fetched first if the combined request cannot be used: blob-info requests
    // are marked as unsupported, or main contents are not wanted. Otherwise list and data are
    // asked for together further down.
    if (!ids.IsLoaded() &&
        ((m_UnsupportedRequests & fUnsupported_blob_info) || !(mask & fContents_main))) {
        if (!LoadSeq_idBlob_ids(result, seq_id, sel)) {
            return false;
        }
    }
    if (ids.IsLoaded()) {
        return LoadBlobs(result, ids, mask, sel);
    }
    if (GetDispatcher()->GetWriter(result, CWriter::eBlobWriter)) {
        // The cache is to see every blob id list, so it is asked for alone.
        return CReader::LoadBlobs(result, seq_id, mask, sel);
    }
    x_ProcessRequest(result, *s_ResolveRequest(*this, result, seq_id, mask), sel);
    // The result tells whether the reply filled the list, not just that a request was sent.
    return ids.IsLoaded();
}

// Asks for each listed blob that matches the mask and selector and is not loaded, in packets of
// the limit: 250 such blobs with a limit of 100 go out as 100, 100 and 50. Annotation-info and
// external-annotation blobs are handled on the spot and never enter a packet.
bool CId2ReaderBase::LoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& blob_ids,
                               int mask, const SAnnotSelector* sel)
{
    const int limit = GetChunksRequestLimit();
    CFixedBlob_ids list = blob_ids.GetData();
    CID2_Request_Packet packet;
    for (const CBlob_Info& info : list) {
        if (!info.Matches(mask, sel)) {
            continue;
        }
        const CBlob_id& blob_id = *info.GetBlob_id();
        {
            // The block ends the lock's life before the blob is queued, so none of these locks is
            // held while a packet is exchanged.
            CLoadLockBlob blob(result, blob_id);
            if (blob.IsLoaded()) {
                continue;
            }
            if (info.GetAnnotInfo()) {
                CProcessor_AnnotInfo::LoadBlob(result, info);
                continue;
            }
            if (CProcessor_ExtAnnot::IsExtAnnot(blob_id)) {
                s_ProcessExtAnnot(*GetDispatcher(), result, blob_id);
                continue;
            }
        }
        packet.Set().push_back(s_BlobInfoRequest(*this, blob_id, true, mask));
        if (s_IsFull(packet, limit)) {
            x_ProcessPacket(result, packet, sel);
            packet.Set().clear();
        }
    }
    if (!packet.Get().empty()) {
        x_ProcessPacket(result, packet, sel);
    }
    return true;
}

bool CId2ReaderBase::LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CLoadLockBlob blob(result, blob_id);
    if (blob.IsLoaded()) {
        return true;
    }
    if (CProcessor_ExtAnnot::IsExtAnnot(blob_id)) {
        s_ProcessExtAnnot(*GetDispatcher(), result, blob_id);
        return true;
    }
    x_ProcessRequest(result, *s_BlobInfoRequest(*this, blob_id, true, fContents_all), nullptr);
    return true;
}

bool CId2ReaderBase::LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id,
                               int chunk_id)
{
    CLoadLockBlob blob(result, blob_id);
    s_RequireLoaded(blob, "LoadChunk");
    if (chunk_id != -1) {
        blob.SelectChunk(chunk_id);
    }
    if (blob.IsLoadedChunk()) {
        return true;
    }
    if (chunk_id == kDelayedMain) {
        x_ProcessRequest(result, *s_BlobInfoRequest(*this, blob_id, true, fContents_all),
                         nullptr);
        if (!blob.IsLoadedChunk()) {
            s_MarkDelayedLoaded(blob, 2);
        }
        return true;
    }
    CRef<CID2_Request> request(new CID2_Request);
    CID2S_Request_Get_Chunks& get = request->SetRequest().SetGet_chunks();
    x_SetResolve(get.SetBlob_id(), blob_id);
    // The blob version is sent only if a positive one is known. The split version goes along in
    // either case, as the chunk ids come from the split the blob was loaded with.
    if (blob.GetKnownBlobVersion() > 0) {
        get.SetBlob_id().SetVersion(blob.GetKnownBlobVersion());
    }
    get.SetSplit_version(blob.GetSplitInfo().GetSplitVersion());
    CID2S_Chunk_Id id;
    id.Set(chunk_id);
    get.SetChunks().push_back(id);
    x_ProcessRequest(result, *request, nullptr);
    return true;
}

// Ordinary chunk ids gather in one get-chunks request, while a delayed main chunk becomes a
// request of its own in the packet; the limit counts both. Past the limit test, an empty list
// sends nothing but still needs a loaded blob.
bool CId2ReaderBase::LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                                const TChunkIds& chunk_ids)
{
    if (chunk_ids.size() == 1) {
        return LoadChunk(result, blob_id, chunk_ids.front());
    }
    const int limit = GetChunksRequestLimit();
    if (limit == 1) {
        return CReader::LoadChunks(result, blob_id, chunk_ids);
    }
    CLoadLockBlob blob(result, blob_id);
    s_RequireLoaded(blob, "LoadChunks");
    CRef<CID2_Request> chunks_request(new CID2_Request);
    CID2S_Request_Get_Chunks& get = chunks_request->SetRequest().SetGet_chunks();
    x_SetResolve(get.SetBlob_id(), blob_id);
    if (blob.GetKnownBlobVersion() > 0) {
        get.SetBlob_id().SetVersion(blob.GetKnownBlobVersion());
    }
    get.SetSplit_version(blob.GetSplitInfo().GetSplitVersion());
    // A reference into chunks_request: filling it fills the request, and clearing it leaves blob
    // id, version and split version ready for the next batch.
    CID2S_Request_Get_Chunks::TChunks& chunks = get.SetChunks();
    auto send_chunks_alone = [&] {
        // A fresh request each time: the exchange numbers the one it sends.
        CRef<CID2_Request> alone(new CID2_Request);
        alone->Assign(*chunks_request);
        x_ProcessRequest(result, *alone, nullptr);
        chunks.clear();
    };

    CID2_Request_Packet packet;
    std::vector<int> delayed;
    for (int chunk_id : chunk_ids) {
        blob.SelectChunk(chunk_id);
        if (blob.IsLoadedChunk()) {
            continue;
        }
        if (chunk_id == kDelayedMain) {
            packet.Set().push_back(s_BlobInfoRequest(*this, blob_id, true, fContents_all));
            delayed.push_back(chunk_id);
            if (s_IsFull(packet, limit)) {
                x_ProcessPacket(result, packet, nullptr);
                LoadedChunksPacket(result, packet, delayed, blob_id);
            }
            continue;
        }
        CID2S_Chunk_Id id;
        id.Set(chunk_id);
        chunks.push_back(id);
        // With a limit of 3 and ordinary chunks 1 to 7, ids 1 to 3 and 4 to 6 go out from here,
        // and 7 stays for the step after the loop.
        if (limit != 0 && int(chunks.size()) >= limit) {
            send_chunks_alone();
        }
    }
    if (!chunks.empty()) {
        // What is left shares the packet with the delayed requests if both fit. With a limit of 3,
        // one delayed request and two chunks make 3 and go together; two and two make 4, so the
        // chunks go first and alone.
        if (limit != 0 && int(packet.Get().size() + chunks.size()) > limit) {
            send_chunks_alone();
        } else {
            packet.Set().push_back(chunks_request);
        }
    }
    if (!packet.Get().empty()) {
        x_ProcessPacket(result, packet, nullptr);
        LoadedChunksPacket(result, packet, delayed, blob_id);
    }
    return true;
}

bool CId2ReaderBase::LoadBlobSet(CReaderRequestResult& result, const TIds& seq_ids)
{
    const int limit = GetChunksRequestLimit();
    if (limit == 1) {
        return CReader::LoadBlobSet(result, seq_ids);
    }
    // Becomes true once the blob lists of the whole set were loaded in bulk, which is done at most
    // once per call.
    bool have_ids = false;
    if (m_UnsupportedRequests & fUnsupported_blob_info) {
        have_ids = x_LoadSeq_idBlob_idsSet(result, seq_ids);
        if (!have_ids) {
            return false;
        }
    }
    // Two sequence ids can share a blob, and a queued blob does not yet show as loaded. The set
    // keeps it from being queued twice.
    std::set<CBlob_id> requested;
    CID2_Request_Packet packet;
    size_t sent = 0;
    auto flush_if_full = [&] {
        if (s_IsFull(packet, limit)) {
            sent += packet.Get().size();
            x_ProcessPacket(result, packet, nullptr);
            packet.Set().clear();
        }
    };
    for (const CSeq_id_Handle& seq_id : seq_ids) {
        // A packet sent in this loop can bring the news that blob-info requests are unsupported,
        // so the flag is tested again for each id. The lists are then loaded in bulk, and ids
        // whose list arrived take the path of known blobs.
        if (!have_ids && (m_UnsupportedRequests & fUnsupported_blob_info)) {
            have_ids = x_LoadSeq_idBlob_idsSet(result, seq_ids);
            if (!have_ids) {
                return false;
            }
        }
        CLoadLockBlobIds ids(result, seq_id, nullptr);
        if (!ids.IsLoaded()) {
            packet.Set().push_back(s_ResolveRequest(*this, result, seq_id, fContents_core));
            flush_if_full();
            continue;
        }
        CFixedBlob_ids list = ids.GetData();
        for (const CBlob_Info& info : list) {
            if (!(info.GetContentsMask() & fContents_core)) {
                continue;
            }
            const CBlob_id& blob_id = *info.GetBlob_id();
            // Order matters: a loaded blob is skipped before the insert, and the insert gives
            // false in second for a blob already queued.
            if (CLoadLockBlob(result, blob_id).IsLoaded() || !requested.insert(blob_id).second) {
                continue;
            }
            packet.Set().push_back(s_BlobInfoRequest(*this, blob_id, true, fContents_core));
            flush_if_full();
        }
    }
    if (!packet.Get().empty()) {
        sent += packet.Get().size();
        x_ProcessPacket(result, packet, nullptr);
    }
    // False when nothing had to be sent and no lists were fetched in bulk, for example if all
    // blobs were loaded before the call.
    return sent > 0 || have_ids;
}

// Packets are bounded by the chunk limit, not the id limit. With a limit of 1 each id goes through
// LoadSeq_idBlob_ids; otherwise only unloaded lists are asked for. True does not promise that each
// list arrived.
bool CId2ReaderBase::x_LoadSeq_idBlob_idsSet(CReaderRequestResult& result, const TIds& seq_ids)
{
    const int limit = GetChunksRequestLimit();
    if (limit == 1) {
        for (const CSeq_id_Handle& seq_id : seq_ids) {
            LoadSeq_idBlob_ids(result, seq_id, nullptr);
        }
        return true;
    }
    CID2_Request_Packet packet;
    for (const CSeq_id_Handle& seq_id : seq_ids) {
        if (CLoadLockBlobIds(result, seq_id, nullptr).IsLoaded()) {
            continue;
        }
        packet.Set().push_back(s_BlobIdsRequest(*this, seq_id, nullptr));
        if (s_IsFull(packet, limit)) {
            x_ProcessPacket(result, packet, nullptr);
            packet.Set().clear();
        }
    }
    if (!packet.Get().empty()) {
        x_ProcessPacket(result, packet, nullptr);
    }
    return true;
}

} // namespace objects
} // namespace vorn
