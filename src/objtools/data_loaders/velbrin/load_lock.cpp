/*
 * Ties the cached load state of a blob to the object manager's lock on its data, for the whole
 * blob or for one selected chunk. CLoadLockBlob looks at what is already loaded, while
 * CLoadLockSetter obtains a lock even for an unloaded blob, takes the data through SetSeq_entry
 * and finishes with SetLoaded. Both take the lock from the cache first and then from the request
 * result, and register a loaded one with that result. A chunk id of -1 stands for the whole blob
 * throughout. Chunks are reached through the blob's split info, so the blob lock has to be there
 * before a chunk is selected.
 */
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <corelib/vorndiag.hpp>

#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Chunks with this id or a higher one are reported as loaded from trace level 1, lower ones only
// from level 2.
const int kMasterDescrChunk = 2147483646;

CReaderRequestResult& s_Result(const VBL::CInfoLock_Base& lock)
{
    return dynamic_cast<CReaderRequestResult&>(lock.GetRequestor());
}

const CBioseq* s_FirstBioseq(const CSeq_entry& entry)
{
    if (entry.IsSeq()) {
        return &entry.GetSeq();
    }
    if (entry.IsSet() && entry.GetSet().IsSetSeq_set()) {
        for (const auto& member : entry.GetSet().GetSeq_set()) {
            if (const CBioseq* seq = s_FirstBioseq(*member)) {
                return seq;
            }
        }
    }
    return nullptr;
}

// Describes only the first sequence found depth first: two ids give "Bioseq( id1, id2 )", a
// sequence without ids gives "Bioseq()", and an entry without sequences gives an empty string.
std::string s_Describe(const CSeq_entry& entry)
{
    const CBioseq* seq = s_FirstBioseq(entry);
    if (!seq) {
        return std::string();
    }
    if (!seq->IsSetId() || seq->GetId().empty()) {
        return "Bioseq()";
    }
    std::string text = "Bioseq( ";
    const char* sep = "";
    for (const auto& id : seq->GetId()) {
        text += sep + id->AsFastaString();
        sep = ", ";
    }
    return text + " )";
}

} // namespace


CLoadLockBlob::CLoadLockBlob(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id)
    : CReaderRequestResult::TInfoLockBlob(result.GetLoadLockBlob(blob_id)), m_Blob_id(blob_id)
{
    // This must precede SelectChunk, which reads the split info through the lock. For a blob that
    // is not loaded the lock stays empty, so a chunk id other than -1 needs a blob loaded earlier.
    x_ObtainTSE_LoadLock();
    if (chunk_id != -1) {
        SelectChunk(chunk_id);
    }
}

CLoadLockBlob::~CLoadLockBlob(void)
{
}

void CLoadLockBlob::x_ObtainTSE_LoadLock(void)
{
    CReaderRequestResult& result = s_Result(*this);
    if (IsLoaded()) {
        m_TSE_LoadLock = GetData();
        result.x_AddTSE_LoadLock(m_TSE_LoadLock);
        return;
    }
    m_TSE_LoadLock = result.GetTSE_LoadLockIfLoaded(m_Blob_id);
    if (m_TSE_LoadLock) {
        // The data source had it already: the cache learns it now.
        SetLoaded(m_TSE_LoadLock, VBL::eExpiration_Regular);
        result.x_AddTSE_LoadLock(m_TSE_LoadLock);
    }
}

CTSE_LoadLock& CLoadLockBlob::GetTSE_LoadLock(void)
{
    // An empty lock is not final: the blob may have been loaded since the constructor ran, so the
    // lookup is repeated. The result can still be empty.
    if (!m_TSE_LoadLock) {
        x_ObtainTSE_LoadLock();
    }
    return m_TSE_LoadLock;
}

int CLoadLockBlob::GetKnownBlobVersion(void) const
{
    return m_TSE_LoadLock ? m_TSE_LoadLock->GetBlobVersion() : -1;
}

const CTSE_Split_Info& CLoadLockBlob::GetSplitInfo(void) const
{
    // The const reference selects the const overload of GetSplitInfo; SelectChunk casts that
    // constness away again for its chunk.
    const CTSE_Info& tse = *m_TSE_LoadLock;
    return tse.GetSplitInfo();
}

bool CLoadLockBlob::NeedsDelayedMainChunk(void) const
{
    if (!m_TSE_LoadLock || !m_TSE_LoadLock->HasSplitInfo()) {
        return false;
    }
    return GetSplitInfo().x_NeedsDelayedMainChunk();
}

void CLoadLockBlob::SelectChunk(int chunk_id)
{
    if (chunk_id == -1) {
        m_Chunk.Reset();
    } else {
        m_Chunk.Reset(const_cast<CTSE_Chunk_Info*>(&GetSplitInfo().GetChunk(chunk_id)));
    }
}

int CLoadLockBlob::GetSelectedChunkId(void) const
{
    return m_Chunk ? m_Chunk->GetChunkId() : -1;
}

bool CLoadLockBlob::IsLoadedChunk(void) const
{
    return m_Chunk ? m_Chunk->IsLoadedOrDelivered() : IsLoaded();
}

bool CLoadLockBlob::IsLoadedChunk(int chunk_id) const
{
    if (chunk_id == -1) {
        return IsLoaded();
    }
    if (m_Chunk && m_Chunk->GetChunkId() == chunk_id) {
        return m_Chunk->IsLoadedOrDelivered();
    }
    // For a chunk that is not selected, the lock comes from the cached data and not from
    // m_TSE_LoadLock, so the blob itself must be loaded before this is asked.
    CTSE_LoadLock lock = GetData();
    return lock->GetSplitInfo().GetChunk(chunk_id).IsLoadedOrDelivered();
}


CLoadLockSetter::CLoadLockSetter(CLoadLockBlob& blob)
    : CLoadLockSetter(blob, blob.GetSelectedChunkId())
{
}

CLoadLockSetter::CLoadLockSetter(CLoadLockBlob& blob, int chunk_id)
    : CReaderRequestResult::TInfoLockBlob(blob), m_TSE_LoadLock(blob.m_TSE_LoadLock)
{
    // Only the whole-blob case fetches a missing lock. With a chunk id the lock copied from the
    // blob is used as it is, and the chunk already selected there is shared without a new lookup.
    if (chunk_id == -1) {
        if (!m_TSE_LoadLock) {
            x_ObtainTSE_LoadLock(blob.GetBlob_id());
        }
    } else if (chunk_id == blob.GetSelectedChunkId()) {
        m_Chunk = blob.m_Chunk;
    } else {
        x_SelectChunk(chunk_id);
    }
}

CLoadLockSetter::CLoadLockSetter(CReaderRequestResult& result, const CBlob_id& blob_id,
                                 int chunk_id)
    : CReaderRequestResult::TInfoLockBlob(result.GetLoadLockBlob(blob_id))
{
    x_ObtainTSE_LoadLock(blob_id);
    if (chunk_id != -1) {
        x_SelectChunk(chunk_id);
    }
}

CLoadLockSetter::~CLoadLockSetter(void)
{
    // Reports a setter that ends before its blob or chunk was marked as loaded. Exceptions stop
    // here, because one leaving a destructor would terminate the program.
    try {
        if (!IsLoaded()) {
            ERR_POST("Incomplete loading");
        }
    }
    catch (...) {
    }
}

CReaderRequestResult& CLoadLockSetter::x_GetResult(void) const
{
    return s_Result(*this);
}

void CLoadLockSetter::x_ObtainTSE_LoadLock(const CBlob_id& blob_id)
{
    CReaderRequestResult& result = x_GetResult();
    // The qualified call asks the cache. The class's own IsLoaded looks at m_TSE_LoadLock, which
    // is not filled yet at this point.
    if (CReaderRequestResult::TInfoLockBlob::IsLoaded()) {
        m_TSE_LoadLock = GetData();
        result.x_AddTSE_LoadLock(m_TSE_LoadLock);
        return;
    }
    m_TSE_LoadLock = result.GetTSE_LoadLock(blob_id);
    if (m_TSE_LoadLock.IsLoaded()) {
        CReaderRequestResult::TInfoLockBlob::SetLoaded(m_TSE_LoadLock, VBL::eExpiration_Regular);
        result.x_AddTSE_LoadLock(m_TSE_LoadLock);
        return;
    }
    CLoadLockBlobState state(result, blob_id, eAlreadyLoaded);
    if (state) {
        // State bits known from an earlier request are added to those already set, so neither
        // source loses a flag; the version below is simply replaced. Both are applied only if they
        // are already known.
        m_TSE_LoadLock->SetBlobState(m_TSE_LoadLock->GetBlobState() | state.GetData());
    }
    CLoadLockBlobVersion version(result, blob_id, eAlreadyLoaded);
    if (version) {
        m_TSE_LoadLock->SetBlobVersion(version.GetData());
    }
}

void CLoadLockSetter::x_SelectChunk(int chunk_id)
{
    m_Chunk.Reset(&GetSplitInfo().GetChunk(chunk_id));
}

bool CLoadLockSetter::IsLoaded(void) const
{
    return m_Chunk ? m_Chunk->IsLoadedOrDelivered() : m_TSE_LoadLock.IsLoaded();
}

CReaderRequestResult::TBlobState CLoadLockSetter::GetBlobState(void) const
{
    return m_TSE_LoadLock->GetBlobState();
}

CTSE_Split_Info& CLoadLockSetter::GetSplitInfo(void)
{
    return m_TSE_LoadLock->GetSplitInfo();
}

std::string CLoadLockSetter::x_GetTarget(void) const
{
    if (m_Chunk) {
        return m_Chunk->GetSplitInfo().GetBlobId().ToString() + "." +
            std::to_string(m_Chunk->GetChunkId());
    }
    return m_TSE_LoadLock->GetBlobId().ToString();
}

void CLoadLockSetter::SetSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info)
{
    if (CReaderRequestResult::GetLoadTraceLevel() >= 1) {
        LOG_POST("VBLoader:" << x_GetTarget() << " entry = " << s_Describe(entry));
    }
    if (m_Chunk) {
        m_Chunk->x_LoadSeq_entry(entry, set_info);
    } else {
        m_TSE_LoadLock->SetSeq_entry(entry, set_info);
    }
}

void CLoadLockSetter::SetLoaded(void)
{
    int trace = CReaderRequestResult::GetLoadTraceLevel();
    if (m_Chunk) {
        if (trace >= 2 || (trace >= 1 && m_Chunk->GetChunkId() >= kMasterDescrChunk)) {
            LOG_POST("VBLoader:" << x_GetTarget() << " loaded");
        }
        m_Chunk->SetLoaded();
        return;
    }
    if (trace >= 1) {
        LOG_POST("VBLoader:" << x_GetTarget() << " loaded");
    }
    // The data lock is marked first and the cache second, so that a requestor that finds the cache
    // entry loaded gets a finished blob. A chunk returned earlier, because the cache entry
    // describes only the whole blob.
    m_TSE_LoadLock.SetLoaded();
    CReaderRequestResult::TInfoLockBlob::SetLoaded(m_TSE_LoadLock, VBL::eExpiration_Regular);
    x_GetResult().x_AddTSE_LoadLock(m_TSE_LoadLock);
}

} // namespace objects
} // namespace vorn
