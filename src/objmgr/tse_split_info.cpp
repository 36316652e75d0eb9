/*
 * Ties the chunks of a split entry to the entries that use them. Chunks declare what they contain,
 * and those declarations, like the content delivered later, are passed to the assigner stored with
 * each attached entry in m_Entries. Ids are also gathered in m_IdIndex, which is sorted on the
 * first lookup and leads from an id to the chunks that may hold it. Loading goes through the data
 * loader of the attached data source, so one has to be attached before chunks are loaded in bulk.
 */
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/tse_assigner.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/prefetch_manager.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include <algorithm>
#include <memory>

namespace vorn {
namespace objects {

// m_CoreChunkId stays at -1 until a chunk declares place 0, and x_UpdateCore does nothing while it
// is negative.
CTSE_Split_Info::CTSE_Split_Info(void)
    : m_DataSource(0), m_BlobVersion(-1), m_SplitVersion(-1), m_CoreChunkId(-1),
      m_IdIndexSorted(false), m_HasBioseqIds(false)
{
}

CTSE_Split_Info::CTSE_Split_Info(const CBlobIdKey& blob_id, int blob_version)
    : m_DataSource(0), m_BlobId(blob_id), m_BlobVersion(blob_version),
      m_SplitVersion(-1), m_CoreChunkId(-1),
      m_IdIndexSorted(false), m_HasBioseqIds(false)
{
}

CTSE_Split_Info::~CTSE_Split_Info(void)
{
    for (auto& chunk : m_Chunks) {
        chunk.second->x_DropAnnotObjects();
    }
}

CDataLoader& CTSE_Split_Info::GetDataLoader(void) const
{
    // m_DataSource can be null before x_DSAttach and again after x_DSDetach, so the exception
    // names the blob whose chunks cannot be loaded.
    CDataLoader* loader = m_DataSource ? m_DataSource->GetDataLoader() : 0;
    if (!loader) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "split entry " + (m_BlobId ? m_BlobId.ToString() : std::string("(no id)")) +
                   ": no data source with a data loader to load its chunks");
    }
    return *loader;
}

// entries and data source

void CTSE_Split_Info::x_TSEAttach(CTSE_Info& entry, CRef<ITSE_Assigner>& assigner)
{
    m_Entries.insert(TTSE_Set::value_type(&entry, assigner));
    // Chunks that are already here have to learn about the new entry; ones added later are
    // attached through AddChunk.
    for (auto& chunk : m_Chunks) {
        chunk.second->x_TSEAttach(entry, *assigner);
    }
}

void CTSE_Split_Info::x_TSEDetach(CTSE_Info& entry)
{
    m_Entries.erase(&entry);
}

CRef<ITSE_Assigner> CTSE_Split_Info::GetAssigner(const CTSE_Info& entry)
{
    auto it = m_Entries.find(const_cast<CTSE_Info*>(&entry));
    // An entry that is not attached yields a null reference, so callers have to test the result.
    return it == m_Entries.end() ? CRef<ITSE_Assigner>() : it->second;
}

void CTSE_Split_Info::x_DSAttach(CDataSource& ds)
{
    // The first data source that has a loader is kept. Later ones are ignored until that one is
    // detached, and x_DSDetach ignores a source that is not the stored one.
    if (!m_DataSource && ds.GetDataLoader()) {
        m_DataSource = &ds;
    }
}

void CTSE_Split_Info::x_DSDetach(CDataSource& ds)
{
    if (m_DataSource == &ds) {
        m_DataSource = 0;
    }
}

// chunks

void CTSE_Split_Info::AddChunk(CTSE_Chunk_Info& chunk)
{
    CMutexGuard guard(m_SplitMutex);
    // This is read before the insertion, so the delayed main chunk does not count itself. Only
    // chunks that arrive after it get their annotation index enabled here.
    bool delayed_main = x_HasDelayedMainChunk();
    // A chunk with the same id is replaced.
    m_Chunks[chunk.GetChunkId()].Reset(&chunk);
    chunk.x_SplitAttach(*this);
    if (delayed_main) {
        chunk.x_EnableAnnotIndex();
    }
}

CTSE_Chunk_Info& CTSE_Split_Info::GetChunk(TChunkId chunk_id)
{
    auto it = m_Chunks.find(chunk_id);
    if (it == m_Chunks.end()) {
        VORN_THROW(CObjMgrException, eAddDataError,
                   "invalid chunk id: " + std::to_string(chunk_id));
    }
    return *it->second;
}

const CTSE_Chunk_Info& CTSE_Split_Info::GetChunk(TChunkId chunk_id) const
{
    return const_cast<CTSE_Split_Info*>(this)->GetChunk(chunk_id);
}

CTSE_Chunk_Info& CTSE_Split_Info::GetSkeletonChunk(void)
{
    auto it = m_Chunks.find(0);
    if (it != m_Chunks.end()) {
        return *it->second;
    }
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(0));
    AddChunk(*chunk);
    // The reference stays valid after the local CRef is gone, because AddChunk has stored the
    // chunk in m_Chunks.
    return *chunk;
}

// declarations the chunks forward

void CTSE_Split_Info::x_AddDescInfo(const TDescInfo& info, TChunkId chunk_id)
{
    for (auto& entry : m_Entries) {
        entry.second->AddDescInfo(*entry.first, info, chunk_id);
    }
}

void CTSE_Split_Info::x_AddAssemblyInfo(const CSeq_id_Handle& id, TChunkId chunk_id)
{
    for (auto& entry : m_Entries) {
        entry.second->AddAssemblyInfo(*entry.first, id, chunk_id);
    }
}

void CTSE_Split_Info::x_AddAnnotPlace(const TPlace& place, TChunkId chunk_id)
{
    for (auto& entry : m_Entries) {
        entry.second->AddAnnotPlace(*entry.first, place, chunk_id);
    }
}

void CTSE_Split_Info::x_AddBioseqPlace(int place_id, TChunkId chunk_id)
{
    // Place 0 marks the chunk that x_UpdateCore loads. If several chunks declare it, the last one
    // is used.
    if (place_id == 0) {
        m_CoreChunkId = chunk_id;
    }
    for (auto& entry : m_Entries) {
        entry.second->AddBioseqPlace(*entry.first, place_id, chunk_id);
    }
}

void CTSE_Split_Info::x_AddSeq_data(const TLocationSet& locations, CTSE_Chunk_Info& chunk)
{
    for (auto& entry : m_Entries) {
        entry.second->AddSeq_data(*entry.first, locations, chunk);
    }
}

void CTSE_Split_Info::x_SetContainedId(const CSeq_id_Handle& id, TChunkId chunk_id, bool bioseq)
{
    // Ids are only appended here, and x_FindChunk sorts them when next asked, so registering many
    // ids in a row costs a single sort.
    m_IdIndexSorted = false;
    if (bioseq) {
        // The flag is never cleared here; it lets bioseq queries return early when only other
        // kinds of ids were registered.
        m_HasBioseqIds = true;
    }
    m_IdIndex.push_back(std::make_pair(id, chunk_id));
}

// content that loaded chunks deliver

void CTSE_Split_Info::x_LoadDescr(const TPlace& place, const CSeq_descr& descr)
{
    for (auto& entry : m_Entries) {
        entry.second->LoadDescr(*entry.first, place, descr);
    }
}

void CTSE_Split_Info::x_LoadAnnot(const TPlace& place, const CSeq_annot& annot,
                                  TChunkId chunk_id)
{
    // The first entry receives the annotation object itself, not a copy, which is why the const is
    // cast away.
    CRef<CSeq_annot> given(const_cast<CSeq_annot*>(&annot));
    bool first = true;
    for (auto& entry : m_Entries) {
        if (!first) {
            // each further entry gets its own copy of the previous one's
            CRef<CSeq_annot> copy(new CSeq_annot);
            copy->Assign(*given);
            given = copy;
        }
        first = false;
        entry.second->LoadAnnot(*entry.first, place, given, chunk_id);
    }
}

void CTSE_Split_Info::x_LoadBioseqs(const TPlace& place, const TBioseqs& bioseqs,
                                    TChunkId chunk_id)
{
    for (auto& entry : m_Entries) {
        entry.second->LoadChunkBioseqs(*entry.first, place, bioseqs, chunk_id);
    }
}

void CTSE_Split_Info::x_LoadSequence(const TPlace& place, TSeqPos pos,
                                     const TSequence& sequence)
{
    for (auto& entry : m_Entries) {
        entry.second->LoadSequence(*entry.first, place, pos, sequence);
    }
}

void CTSE_Split_Info::x_LoadAssembly(const CSeq_id_Handle& seq_id, const TAssembly& assembly)
{
    for (auto& entry : m_Entries) {
        entry.second->LoadAssembly(*entry.first, seq_id, assembly);
    }
}

void CTSE_Split_Info::x_LoadSeq_entry(CSeq_entry& seq_entry, CTSE_SetObjectInfo* set_info)
{
    bool first = true;
    for (auto& entry : m_Entries) {
        if (first) {
            entry.second->LoadSeq_entry(*entry.first, seq_entry, set_info);
            first = false;
        }
        else {
            CRef<CSeq_entry> copy(new CSeq_entry);
            copy->Assign(seq_entry);
            // Entries after the first get their own copy of seq_entry and no set_info, since that
            // belongs to the objects of the original.
            entry.second->LoadSeq_entry(*entry.first, *copy, 0);
        }
    }
}

void CTSE_Split_Info::x_CheckPlace(const TPlace& place, int kind) const
{
    for (const auto& entry : m_Entries) {
        // The objects found are not used, so the check is the lookup itself, made in every
        // attached entry. With ePlace_Bioseqs, a place with no id and number 0 is accepted without
        // a lookup.
        switch (kind) {
        case ePlace_Bioseq:
            ITSE_Assigner::x_GetBioseq(*entry.first, place);
            break;
        case ePlace_Bioseq_set:
            ITSE_Assigner::x_GetBioseq_set(*entry.first, place);
            break;
        case ePlace_Bioseqs:
            if (place.first || place.second != 0) {
                ITSE_Assigner::x_GetBioseq_set(*entry.first, place);
            }
            break;
        default:
            ITSE_Assigner::x_GetBase(*entry.first, place);
            break;
        }
    }
}

// queries by id

CTSE_Split_Info::TSeqIdToChunks::const_iterator
CTSE_Split_Info::x_FindChunk(const CSeq_id_Handle& id) const
{
    // The index changes inside a const method, so callers hold m_SplitMutex, as ContainsBioseq and
    // x_GetRecords do, and keep it while they use the iterator.
    if (!m_IdIndexSorted) {
        // Swapping with a copy gives back the spare capacity left by the appends.
        TSeqIdToChunks(m_IdIndex).swap(m_IdIndex);
        std::sort(m_IdIndex.begin(), m_IdIndex.end());
        m_IdIndexSorted = true;
    }
    // Pairs sort by id and then by chunk, and -1 comes before any chunk id from 0 up. With (A,3),
    // (A,7), (B,1), a search for A stops at (A,3), and the caller walks on while the id matches.
    return std::lower_bound(m_IdIndex.begin(), m_IdIndex.end(), std::make_pair(id, -1));
}

bool CTSE_Split_Info::ContainsBioseq(const CSeq_id_Handle& id) const
{
    if (!m_HasBioseqIds) {
        return false;
    }
    CMutexGuard guard(m_SplitMutex);
    for (auto it = x_FindChunk(id); it != m_IdIndex.end() && it->first == id; ++it) {
        // The index also holds ids registered with bioseq false, so a match only names a candidate
        // and the chunk has to confirm it.
        if (GetChunk(it->second).ContainsBioseq(id)) {
            return true;
        }
    }
    return false;
}

void CTSE_Split_Info::GetBioseqsIds(TSeqIds& ids) const
{
    for (const auto& chunk : m_Chunks) {
        chunk.second->GetBioseqsIds(ids);
    }
}

bool CTSE_Split_Info::x_CanAddBioseq(const CSeq_id_Handle& id) const
{
    // One attached entry that already contains the id is enough to refuse it.
    for (const auto& entry : m_Entries) {
        if (entry.first->ContainsBioseq(id)) {
            return false;
        }
    }
    return true;
}

void CTSE_Split_Info::x_GetRecords(const CSeq_id_Handle& id, bool bioseq) const
{
    if (bioseq && !m_HasBioseqIds) {
        return;
    }
    std::vector<CConstRef<CTSE_Chunk_Info> > chunks;
    {{
        CMutexGuard guard(m_SplitMutex);
        for (auto it = x_FindChunk(id); it != m_IdIndex.end() && it->first == id; ++it) {
            const CTSE_Chunk_Info& chunk = GetChunk(it->second);
            // Loaded chunks are left out, as their records have been delivered. The CConstRef
            // keeps the others alive once the mutex is released.
            if (!chunk.IsLoaded()) {
                chunks.push_back(CConstRef<CTSE_Chunk_Info>(&chunk));
            }
        }
    }}
    // the chunks load with the split mutex released
    for (const auto& chunk : chunks) {
        chunk->x_GetRecords(id, bioseq);
    }
}

// loading

void CTSE_Split_Info::x_LoadChunk(TChunkId chunk_id) const
{
    CPrefetchManager::IsActive();
    GetChunk(chunk_id).Load();
}

void CTSE_Split_Info::x_LoadChunks(const TChunkIds& chunk_ids) const
{
    // While prefetching is active the chunks are loaded one by one in the order given, without
    // holding several load guards at once.
    if (CPrefetchManager::IsActive()) {
        for (TChunkId id : chunk_ids) {
            x_LoadChunk(id);
        }
        return;
    }
    TChunkIds ids(chunk_ids);
    // Taking the guards in ascending order keeps two threads with overlapping lists from
    // deadlocking. Dropping duplicates keeps this thread from guarding one chunk twice: 7, 3, 7
    // becomes 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    CDataLoader::TChunkSet chunks;
    std::vector<std::unique_ptr<CInitGuard> > guards;
    chunks.reserve(ids.size());
    guards.reserve(ids.size());
    // cleared on every exit: guards first, in the order taken
    struct SRelease {
        std::vector<std::unique_ptr<CInitGuard> >& guards;
        CDataLoader::TChunkSet& chunks;
        ~SRelease()
        {
            // A vector does not promise the order in which it destroys its elements, so the guards
            // are released by hand. They refer to locks inside the chunks, so the chunk references
            // go last.
            for (auto& guard : guards) {
                guard.reset();
            }
            guards.clear();
            chunks.clear();
        }
    } release{guards, chunks};

    for (TChunkId id : ids) {
        CTSE_Chunk_Info& chunk = const_cast<CTSE_Split_Info*>(this)->GetChunk(id);
        std::unique_ptr<CInitGuard> guard(new CInitGuard(chunk.m_LoadLock, m_MutexPool));
        // The guard tests true only if the chunk still needs loading. For a chunk loaded meanwhile
        // by another thread, it is released at the end of this pass.
        if (*guard) {
            chunks.push_back(CRef<CTSE_Chunk_Info>(&chunk));
            guards.push_back(std::move(guard));
        }
    }
    // A missing loader throws here, before any delivery has begun, so there is nothing to cancel.
    CDataLoader& loader = GetDataLoader();
    for (auto& chunk : chunks) {
        chunk->x_BeginDelivery();
    }
    try {
        loader.GetChunks(chunks);
    }
    catch (...) {
        // A failed request cancels every delivery, including those of chunks the loader had
        // already filled, and the exception goes on to the caller.
        for (auto& chunk : chunks) {
            chunk->x_CancelDelivery();
        }
        throw;
    }
    size_t done = 0;
    try {
        for (; done < chunks.size(); ++done) {
            chunks[done]->x_FinishDelivery();
        }
    }
    catch (...) {
        // Chunks finished before the failure stay finished, and the failing one is stepped over.
        // If index 1 of 4 throws, 0 is kept while 2 and 3 are cancelled.
        for (++done; done < chunks.size(); ++done) {
            chunks[done]->x_CancelDelivery();
        }
        throw;
    }
}

void CTSE_Split_Info::x_UpdateCore(void)
{
    if (m_CoreChunkId >= 0) {
        GetChunk(m_CoreChunkId).Load();
    }
}

bool CTSE_Split_Info::x_HasDelayedMainChunk(void) const
{
    // m_Chunks is ordered by id, so looking at the last key is enough. This relies on no chunk
    // having an id above kDelayedMainChunkId.
    return !m_Chunks.empty() &&
        m_Chunks.rbegin()->first == CTSE_Chunk_Info::kDelayedMainChunkId;
}

bool CTSE_Split_Info::x_NeedsDelayedMainChunk(void) const
{
    if (!x_HasDelayedMainChunk()) {
        return false;
    }
    // The delayed main chunk is needed while nothing else is known about the entry, that is, when
    // it stands alone or only with the master chunk. Any other chunk makes the answer false.
    if (m_Chunks.size() == 1) {
        return true;
    }
    return m_Chunks.size() == 2 &&
        m_Chunks.begin()->first == CTSE_Chunk_Info::kMasterChunkId;
}

void CTSE_Split_Info::x_LoadDelayedMainChunk(void) const
{
    for (auto it = m_Chunks.rbegin(); it != m_Chunks.rend(); ++it) {
        // The walk goes down from the highest id and stops at the first one below kMasterChunkId,
        // so the master chunk itself is loaded too and ordinary chunks are not.
        if (it->first <= CTSE_Chunk_Info::kMasterChunkId - 1) {
            break;
        }
        it->second->Load();
    }
}

// annotation index

void CTSE_Split_Info::x_UpdateAnnotIndex(CTSE_Chunk_Info& chunk)
{
    // Repeated calls are harmless: a loaded or already indexed chunk is skipped.
    if (chunk.IsLoaded() || chunk.x_AnnotIndexEnabled()) {
        return;
    }
    for (auto& entry : m_Entries) {
        entry.second->UpdateAnnotIndex(*entry.first, chunk);
    }
    // The mark is set only after all entries are updated, so an exception on the way leaves the
    // chunk to be tried again.
    chunk.x_MarkAnnotIndexEnabled();
}

void CTSE_Split_Info::x_UpdateAnnotIndex(void)
{
    for (auto& chunk : m_Chunks) {
        x_UpdateAnnotIndex(*chunk.second);
    }
}

void CTSE_Split_Info::x_UpdateFeatIdIndex(CSeqFeatData_Base::E_Choice feat_type,
                                          EFeatIdType type)
{
    for (auto& chunk : m_Chunks) {
        CTSE_Chunk_Info& info = *chunk.second;
        // The cheap state tests come first, so only chunks that could still be indexed are asked
        // about their feature ids. The others stay out of the index until something needs them.
        if (!info.IsLoaded() && !info.x_AnnotIndexEnabled() &&
            info.x_ContainsFeatIds(feat_type, type)) {
            x_UpdateAnnotIndex(info);
        }
    }
}

void CTSE_Split_Info::x_UpdateFeatIdIndex(unsigned int subtype, EFeatIdType type)
{
    for (auto& chunk : m_Chunks) {
        CTSE_Chunk_Info& info = *chunk.second;
        // This is the same selection as in the overload above, made by subtype instead of feature
        // type.
        if (!info.IsLoaded() && !info.x_AnnotIndexEnabled() &&
            info.x_ContainsFeatIds(subtype, type)) {
            x_UpdateAnnotIndex(info);
        }
    }
}

void CTSE_Split_Info::x_AddUsedMemory(size_t size)
{
    for (auto& entry : m_Entries) {
        // The full size is added to each attached entry and not divided among them.
        entry.first->AddUsedMemory(size);
    }
}

void CTSE_Split_Info::x_SetBioseqUpdater(CRef<CBioseqUpdater> updater)
{
    for (auto& entry : m_Entries) {
        // The attached entries share one updater object. An entry attached afterwards does not
        // receive it from here.
        entry.first->SetBioseqUpdater(updater);
    }
}

} // namespace objects
} // namespace vorn
