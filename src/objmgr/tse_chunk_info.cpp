/*
 * Holds what one chunk of a split entry announces, keeps placeholders for its annotations in the
 * index, and loads the content on demand. Announcements are stored here and passed to the split
 * entry, at once if the chunk is attached and otherwise on attachment. While Load runs, what the
 * loader hands over is queued, its places are checked, and only then is it applied and the chunk
 * marked as loaded. Content handed over outside Load is checked and applied immediately. Lazy
 * steps are guarded by locks, because several threads may ask for the same chunk.
 */
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/tse_assigner.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorndiag.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

/// What a loader delivered while the chunk loads, with the checks that
/// must all pass before any of it reaches the entries.
class CTSE_Chunk_Info::CDelivery
{
public:
    // The largest size_t means that no delivery has added nodes yet, so std::min in
    // x_FinishDelivery lets all checks run.
    CDelivery(void) : m_Checked(size_t(-1)), m_LoadedAsked(false) {}

    // Check i and apply i come from the same delivery. They are kept in two lists because the
    // checks run as a separate pass before the first apply.
    std::vector<std::function<void(void)> > m_Checks;
    std::vector<std::function<void(void)> > m_Applies;
    // places named after new nodes arrive may lie in those nodes, so the
    // checks stop at the first delivery that adds nodes
    size_t        m_Checked;
    // A flag of its own is needed because SetLoaded may be given a null object, so the pointer
    // below cannot tell whether it was called.
    bool          m_LoadedAsked;
    CRef<CObject> m_LoadedObject;
};

// The chunk starts without a split entry; x_SplitAttach sets it. Zero bytes and zero seconds mean
// that the cost is unknown, and GetLoadCost then asks the loader for an estimate.
CTSE_Chunk_Info::CTSE_Chunk_Info(TChunkId id)
    : m_SplitInfo(0), m_ChunkId(id), m_LoadBytes(0), m_LoadSeconds(0),
      m_AnnotIndexEnabled(false), m_ExplicitFeatIds(false)
{
}

CTSE_Chunk_Info::~CTSE_Chunk_Info(void)
{
    x_DropAnnotObjects();
}

// Throws instead of giving null, so Load and the delivery functions can use the result directly.
// They need an attached chunk.
CTSE_Split_Info& CTSE_Chunk_Info::GetSplitInfo(void) const
{
    if (!m_SplitInfo) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "chunk " + std::to_string(m_ChunkId) + " belongs to no split entry");
    }
    return *m_SplitInfo;
}

CBlobIdKey CTSE_Chunk_Info::GetBlobId(void) const
{
    return GetSplitInfo().GetBlobId();
}

int CTSE_Chunk_Info::GetBlobVersion(void) const
{
    return GetSplitInfo().GetBlobVersion();
}

// declarations

void CTSE_Chunk_Info::x_AddDescInfo(const TDescInfo& info)
{
    // Stored in either case, since x_CheckPlaces and x_TSEAttach read the list later. It is passed
    // on here only when attached, because x_SplitAttach goes through the whole list itself.
    m_DescInfos.push_back(info);
    if (m_SplitInfo) {
        m_SplitInfo->x_AddDescInfo(info, m_ChunkId);
    }
}

void CTSE_Chunk_Info::x_AddDescInfo(TDescTypeMask type_mask, const CSeq_id_Handle& id)
{
    x_AddDescInfo(TDescInfo(type_mask, TPlace(id, 0)));
}

void CTSE_Chunk_Info::x_AddDescInfo(TDescTypeMask type_mask, int bioseq_set_id)
{
    x_AddDescInfo(TDescInfo(type_mask, TPlace(CSeq_id_Handle(), bioseq_set_id)));
}

void CTSE_Chunk_Info::x_AddAnnotPlace(const TPlace& place)
{
    m_AnnotPlaces.push_back(place);
    if (m_SplitInfo) {
        m_SplitInfo->x_AddAnnotPlace(place, m_ChunkId);
    }
}

void CTSE_Chunk_Info::x_AddAnnotPlace(const CSeq_id_Handle& id)
{
    x_AddAnnotPlace(TPlace(id, 0));
}

void CTSE_Chunk_Info::x_AddAnnotPlace(int bioseq_set_id)
{
    x_AddAnnotPlace(TPlace(CSeq_id_Handle(), bioseq_set_id));
}

// The number 0 stands for the entry itself: the chunk then brings the Bioseq the entry consists
// of.
void CTSE_Chunk_Info::x_AddBioseqPlace(int bioseq_set_id)
{
    m_BioseqPlaces.push_back(bioseq_set_id);
    if (m_SplitInfo) {
        m_SplitInfo->x_AddBioseqPlace(bioseq_set_id, m_ChunkId);
    }
}

// The id is only stored. It reaches the split entry, and its sorted position, in x_SplitAttach, so
// ids have to be added before the chunk is attached.
void CTSE_Chunk_Info::x_AddBioseqId(const CSeq_id_Handle& id)
{
    m_BioseqIds.push_back(id);
}

void CTSE_Chunk_Info::x_AddAssemblyInfo(const CSeq_id_Handle& id)
{
    m_AssemblyInfos.push_back(id);
    if (m_SplitInfo) {
        m_SplitInfo->x_AddAssemblyInfo(id, m_ChunkId);
    }
}

void CTSE_Chunk_Info::x_AddSeq_data(const TLocationSet& locations)
{
    m_SeqDataLocations.insert(m_SeqDataLocations.end(), locations.begin(), locations.end());
    if (m_SplitInfo) {
        // The chunk itself is passed instead of its id, because the sequence map records the chunk
        // for each region.
        m_SplitInfo->x_AddSeq_data(locations, *this);
    }
}

void CTSE_Chunk_Info::x_AddAnnotType(const CAnnotName& name, const SAnnotTypeSelector& type,
                                     const CSeq_id_Handle& id)
{
    x_AddAnnotType(name, type, id, TRange::GetWhole());
}

void CTSE_Chunk_Info::x_AddAnnotType(const CAnnotName& name, const SAnnotTypeSelector& type,
                                     const CSeq_id_Handle& id, const TRange& range)
{
    // Repeated calls for the same name and type add locations to one list, which later becomes one
    // placeholder with several keys.
    m_AnnotContents[name][type].push_back(TLocation(id, range));
}

void CTSE_Chunk_Info::x_AddAnnotType(const CAnnotName& name, const SAnnotTypeSelector& type,
                                     const TLocationSet& locations)
{
    TLocationSet& dst = m_AnnotContents[name][type];
    dst.insert(dst.end(), locations.begin(), locations.end());
}

// Called without ids, this states that the features of the chunk have none: x_MapFeatIds then maps
// nothing, and x_ContainsFeatIds answers false instead of "possibly".
void CTSE_Chunk_Info::x_AddFeat_ids(void)
{
    m_ExplicitFeatIds = true;
}

void CTSE_Chunk_Info::x_AddFeat_ids(const SAnnotTypeSelector& type, const std::vector<int>& ids)
{
    x_AddFeat_ids();
    std::vector<int>& dst = m_FeatIds[type].m_IntIds;
    dst.insert(dst.end(), ids.begin(), ids.end());
}

void CTSE_Chunk_Info::x_AddFeat_ids(const SAnnotTypeSelector& type,
                                    const std::list<std::string>& ids)
{
    x_AddFeat_ids();
    std::list<std::string>& dst = m_FeatIds[type].m_StrIds;
    dst.insert(dst.end(), ids.begin(), ids.end());
}

void CTSE_Chunk_Info::x_AddXref_ids(const SAnnotTypeSelector& type, const std::vector<int>& ids)
{
    // Xref ids switch on the explicit mode for both kinds. A chunk that lists only xref ids is
    // therefore not considered for ordinary feature ids.
    x_AddFeat_ids();
    std::vector<int>& dst = m_XrefIds[type].m_IntIds;
    dst.insert(dst.end(), ids.begin(), ids.end());
}

void CTSE_Chunk_Info::x_AddXref_ids(const SAnnotTypeSelector& type,
                                    const std::list<std::string>& ids)
{
    x_AddFeat_ids();
    std::list<std::string>& dst = m_XrefIds[type].m_StrIds;
    dst.insert(dst.end(), ids.begin(), ids.end());
}

// attachment

void CTSE_Chunk_Info::x_SplitAttach(CTSE_Split_Info& split)
{
    m_SplitInfo = &split;
    for (const auto& info : m_DescInfos) {
        split.x_AddDescInfo(info, m_ChunkId);
    }
    for (const auto& id : m_AssemblyInfos) {
        split.x_AddAssemblyInfo(id, m_ChunkId);
    }
    for (const auto& place : m_AnnotPlaces) {
        split.x_AddAnnotPlace(place, m_ChunkId);
    }
    // Copying and swapping drops the spare capacity left from adding ids one by one.
    TBioseqIds(m_BioseqIds).swap(m_BioseqIds);
    // ContainsBioseq uses a binary search and is only right while this order holds.
    std::sort(m_BioseqIds.begin(), m_BioseqIds.end());
    std::set<CSeq_id_Handle> seen;
    for (const auto& id : m_BioseqIds) {
        split.x_SetContainedId(id, m_ChunkId, true);
        seen.insert(id);
    }
    for (const auto& name : m_AnnotContents) {
        for (const auto& type : name.second) {
            for (const auto& loc : type.second) {
                // An id already seen as a Bioseq of this chunk keeps its stronger entry, and an id
                // with several annotations is reported once. With Bioseq A and annotations on A, B
                // and B, A is reported with true and B once with false.
                if (seen.insert(loc.first).second) {
                    split.x_SetContainedId(loc.first, m_ChunkId, false);
                }
            }
        }
    }
    for (int place : m_BioseqPlaces) {
        split.x_AddBioseqPlace(place, m_ChunkId);
    }
    split.x_AddSeq_data(m_SeqDataLocations, *this);
}

// Checks each announced place against the kind of node it needs, without changing anything.
// Descriptors and annotations may go to any base node, while assemblies and sequence data need a
// Bioseq.
void CTSE_Chunk_Info::x_CheckPlaces(const CTSE_Split_Info& split) const
{
    for (const auto& info : m_DescInfos) {
        split.x_CheckPlace(info.second, CTSE_Split_Info::ePlace_Base);
    }
    for (const auto& place : m_AnnotPlaces) {
        split.x_CheckPlace(place, CTSE_Split_Info::ePlace_Base);
    }
    for (const auto& id : m_AssemblyInfos) {
        split.x_CheckPlace(TPlace(id, 0), CTSE_Split_Info::ePlace_Bioseq);
    }
    for (int place : m_BioseqPlaces) {
        // Number 0 names the entry itself, so there is no set to look for.
        if (place != 0) {
            split.x_CheckPlace(TPlace(CSeq_id_Handle(), place),
                               CTSE_Split_Info::ePlace_Bioseq_set);
        }
    }
    for (const auto& loc : m_SeqDataLocations) {
        split.x_CheckPlace(TPlace(loc.first, 0), CTSE_Split_Info::ePlace_Bioseq);
    }
}

void CTSE_Chunk_Info::x_TSEAttach(CTSE_Info& entry, ITSE_Assigner& assigner)
{
    // A loaded chunk leaves no chunk ids on the nodes, because they would mark content as still to
    // come.
    if (!IsLoaded()) {
        for (const auto& info : m_DescInfos) {
            assigner.AddDescInfo(entry, info, m_ChunkId);
        }
        for (const auto& id : m_AssemblyInfos) {
            assigner.AddAssemblyInfo(entry, id, m_ChunkId);
        }
        for (const auto& place : m_AnnotPlaces) {
            assigner.AddAnnotPlace(entry, place, m_ChunkId);
        }
        for (int place : m_BioseqPlaces) {
            assigner.AddBioseqPlace(entry, place, m_ChunkId);
        }
        assigner.AddSeq_data(entry, m_SeqDataLocations, *this);
    }
    // Placeholders may have been switched on before this entry was attached, so they are added to
    // it now. If they are still off, x_EnableAnnotIndex adds them when they are first needed;
    // after loading the flag is off and this is skipped.
    if (x_AnnotIndexEnabled()) {
        x_UpdateAnnotIndex(entry);
    }
}

// queries

bool CTSE_Chunk_Info::ContainsBioseq(const CSeq_id_Handle& id) const
{
    return std::binary_search(m_BioseqIds.begin(), m_BioseqIds.end(), id);
}

void CTSE_Chunk_Info::GetBioseqsIds(TBioseqIds& ids) const
{
    ids.insert(ids.end(), m_BioseqIds.begin(), m_BioseqIds.end());
}

// Does the least that answers a request for an id. A chunk with the Bioseq is loaded; for other
// records the placeholders are enough, and for a pure Bioseq request a chunk without that Bioseq
// does nothing.
void CTSE_Chunk_Info::x_GetRecords(const CSeq_id_Handle& id, bool bioseq) const
{
    if (IsLoaded()) {
        return;
    }
    if (ContainsBioseq(id)) {
        Load();
    }
    else if (!bioseq) {
        const_cast<CTSE_Chunk_Info*>(this)->x_EnableAnnotIndex();
    }
}

// annotation placeholders

void CTSE_Chunk_Info::x_EnableAnnotIndex(void)
{
    if (x_AnnotIndexEnabled()) {
        return;
    }
    if (!m_AnnotContents.empty() && m_SplitInfo) {
        m_SplitInfo->x_UpdateAnnotIndex(*this);
    }
    else {
        // With nothing to announce, or no split entry yet, only the flag is set. If the chunk is
        // attached to an entry later, x_TSEAttach sees the flag and maps the placeholders then.
        m_AnnotIndexEnabled.store(true);
    }
}

void CTSE_Chunk_Info::x_DisableAnnotIndexWhenLoaded(void)
{
    m_AnnotIndexEnabled.store(false);
}

void CTSE_Chunk_Info::x_UpdateAnnotIndex(CTSE_Info& entry)
{
    x_UpdateAnnotIndexContents(entry);
}

// Builds one store for each annotation name, one placeholder for each type in it, and one key for
// each location. A filled list means the work is done, so the same placeholders serve every entry
// the chunk is mapped into.
void CTSE_Chunk_Info::x_InitObjectIndexList(void)
{
    std::lock_guard<std::mutex> guard(m_ObjectIndexMutex);
    if (!m_ObjectIndexList.empty()) {
        return;
    }
    for (const auto& name : m_AnnotContents) {
        m_ObjectIndexList.push_back(SAnnotObjectsIndex(name.first));
        SAnnotObjectsIndex& store = m_ObjectIndexList.back();
        for (const auto& type : name.second) {
            CAnnotObject_Info& info = store.AddInfo(CAnnotObject_Info(*this, type.first));
            // The keys of all placeholders in a store share one array, and each placeholder
            // remembers its own stretch from begin to end, end excluded.
            size_t keys_begin = store.GetObjectKeys().size();
            SAnnotObject_Index index;
            index.m_ObjectInfo = &info;
            for (const auto& location : type.second) {
                SAnnotObject_Key key;
                key.m_IdHandle = location.first;
                key.m_SeqRange = location.second;
                // An empty range would overlap no request, and the annotation could never be
                // found. It is posted as an error and widened to the whole sequence, which at
                // worst loads the chunk too early.
                if (key.m_SeqRange.Empty()) {
                    std::string text = "Empty region in split-info on " +
                        location.first.AsString();
                    if (name.first.IsNamed()) {
                        text += " " + name.first.GetName();
                    }
                    text += " " + GetSplitInfo().GetBlobId().ToString();
                    ERR_POST_EX(1214, 11, text);
                    key.m_SeqRange = TRange::GetWhole();
                }
                store.AddMap(key, index);
            }
            size_t keys_end = store.GetObjectKeys().size();
            // A single key is kept in the placeholder itself and taken out of the array. With
            // begin 4 and end 5 the array shrinks back to 4 keys, and the next placeholder starts
            // at 4 again. A lone key without an id stays in the array.
            if (keys_begin + 1 == keys_end && store.GetObjectKeys().back().m_IdHandle) {
                info.SetKey(store.GetObjectKeys().back());
                store.RemoveLastMap();
            }
            else {
                info.SetKeys(keys_begin, keys_end);
            }
        }
        store.PackKeys();
        store.SetIndexed(true);
    }
}

void CTSE_Chunk_Info::x_UpdateAnnotIndexContents(CTSE_Info& entry)
{
    x_InitObjectIndexList();
    // The data source's annotation lock is taken first and the entry's lock second. Other code
    // that needs both has to keep this order, or two threads can block each other. An entry
    // without a data source needs only its own lock.
    CDSAnnotLockWriteGuard ds_guard(CDSAnnotLockWriteGuard::eNotLocked);
    if (entry.HasDataSource()) {
        ds_guard.Guard(entry.GetDataSource());
    }
    CMutexGuard guard(entry.GetAnnotLock());
    for (const auto& store : m_ObjectIndexList) {
        const CAnnotName& name = store.GetIndexName();
        CTSE_Info::TAnnotObjs& objs = entry.x_SetAnnotObjs(name);
        for (const auto& info : store.GetObjectInfos()) {
            SAnnotObject_Index index;
            index.m_ObjectInfo = const_cast<CAnnotObject_Info*>(&info);
            // Mirrors the two forms made by x_InitObjectIndexList: a key inside the placeholder,
            // or a stretch of the store's array.
            if (info.HasSingleKey()) {
                entry.x_MapAnnotObject(objs, name, info.GetKey(), index);
            }
            else {
                for (size_t i = info.GetKeysBegin(); i < info.GetKeysEnd(); ++i) {
                    entry.x_MapAnnotObject(objs, name, store.GetKey(i), index);
                }
            }
        }
    }
    // Still under the locks taken above, so placeholders and feature ids of the chunk appear
    // together for whoever takes the same locks.
    x_MapFeatIds(entry);
}

// Chunks that list the ids of their features are found by id; the others
// by the feature types they announce.
void CTSE_Chunk_Info::x_MapFeatIds(CTSE_Info& entry) const
{
    if (m_ExplicitFeatIds) {
        auto map_ids = [&](const TFeatIdsMap& ids, EFeatIdType type) {
            for (const auto& by_type : ids) {
                for (int id : by_type.second.m_IntIds) {
                    entry.x_MapChunkByFeatId(id, by_type.first, m_ChunkId, type);
                }
                for (const auto& id : by_type.second.m_StrIds) {
                    entry.x_MapChunkByFeatId(id, by_type.first, m_ChunkId, type);
                }
            }
        };
        // The same loop serves both maps; the type passed along keeps an id that belongs to a
        // feature apart from one that only refers to it.
        map_ids(m_FeatIds, eFeatIdType_Id);
        map_ids(m_XrefIds, eFeatIdType_Xref);
        return;
    }
    for (const auto& name : m_AnnotContents) {
        for (const auto& type : name.second) {
            // Only feature tables are mapped by type, since other annotations contain no features
            // to look for.
            if (type.first.GetAnnotType() == SAnnotTypeSelector::kAnnotType_ftable) {
                entry.x_MapChunkByFeatType(type.first, m_ChunkId);
            }
        }
    }
}

namespace {

/// The type keys a chunk may announce features of one feature type under:
/// the type itself and each of its subtypes.
std::vector<SAnnotTypeSelector> s_TypeKeys(CSeqFeatData_Base::E_Choice feat_type)
{
    std::vector<SAnnotTypeSelector> keys;
    SAnnotTypeSelector sel;
    sel.SetFeatType(Uint1(feat_type));
    keys.push_back(sel);
    // Types above the maximum have no range in the index table, so only the key of the type itself
    // is returned for them.
    if (unsigned(feat_type) <= CAnnotType_Index::kFeatType_max) {
        CAnnotType_Index::TIndexRange range = CAnnotType_Index::GetFeatTypeRange(feat_type);
        for (size_t index = range.first; index < range.second; ++index) {
            sel.SetFeatSubtype(Uint2(CAnnotType_Index::GetSubtypeForIndex(index)));
            keys.push_back(sel);
        }
    }
    return keys;
}

/// The subtype itself and its feature type with any subtype.
std::vector<SAnnotTypeSelector> s_TypeKeys(unsigned int subtype)
{
    std::vector<SAnnotTypeSelector> keys;
    SAnnotTypeSelector sel;
    sel.SetFeatSubtype(Uint2(subtype));
    keys.push_back(sel);
    // Setting the type again clears the subtype, which turns the selector into the one for the
    // whole type. The subtype key was copied into the list before that.
    sel.SetFeatType(sel.GetFeatType());
    keys.push_back(sel);
    return keys;
}

} // namespace

// An empty key list means any type. A name without types under it does not count as content in
// that case.
bool CTSE_Chunk_Info::x_ContainsAnyType(const TTypeKeys& keys) const
{
    for (const auto& name : m_AnnotContents) {
        if (keys.empty() && !name.second.empty()) {
            return true;
        }
        for (const auto& key : keys) {
            if (name.second.count(key)) {
                return true;
            }
        }
    }
    return false;
}

// Answers whether the chunk may hold ids of the wanted kind. An unannounced type gives false at
// once; an announced type without listed ids gives true, because only loading could tell; with
// listed ids their maps decide.
bool CTSE_Chunk_Info::x_ContainsFeatIds(const TTypeKeys& keys, bool any,
                                        EFeatIdType type) const
{
    if (!x_ContainsAnyType(any ? TTypeKeys() : keys)) {
        return false;
    }
    if (!m_ExplicitFeatIds) {
        return true;
    }
    const TFeatIdsMap& ids = type == eFeatIdType_Xref ? m_XrefIds : m_FeatIds;
    if (any) {
        return !ids.empty();
    }
    for (const auto& key : keys) {
        if (ids.count(key)) {
            return true;
        }
    }
    return false;
}

// A chunk that announced only a subtype is still found when its whole type is asked for, because
// the keys include the subtypes. The overload for a subtype works the other way and also accepts a
// chunk that announced the whole type.
bool CTSE_Chunk_Info::x_ContainsFeatType(CSeqFeatData_Base::E_Choice feat_type) const
{
    return x_ContainsAnyType(feat_type == CSeqFeatData_Base::e_not_set
                             ? TTypeKeys() : s_TypeKeys(feat_type));
}

bool CTSE_Chunk_Info::x_ContainsFeatType(unsigned int subtype) const
{
    return x_ContainsAnyType(subtype == SAnnotTypeSelector::kAnySubtype
                             ? TTypeKeys() : s_TypeKeys(subtype));
}

bool CTSE_Chunk_Info::x_ContainsFeatIds(CSeqFeatData_Base::E_Choice feat_type,
                                        EFeatIdType type) const
{
    bool any = feat_type == CSeqFeatData_Base::e_not_set;
    return x_ContainsFeatIds(any ? TTypeKeys() : s_TypeKeys(feat_type), any, type);
}

bool CTSE_Chunk_Info::x_ContainsFeatIds(unsigned int subtype, EFeatIdType type) const
{
    bool any = subtype == SAnnotTypeSelector::kAnySubtype;
    return x_ContainsFeatIds(any ? TTypeKeys() : s_TypeKeys(subtype), any, type);
}

void CTSE_Chunk_Info::x_DropAnnotObjects(void)
{
    std::lock_guard<std::mutex> guard(m_ObjectIndexMutex);
    m_ObjectIndexList.clear();
}

// loading

CDataLoader& CTSE_Chunk_Info::x_GetLoader(void) const
{
    return GetSplitInfo().GetDataLoader();
}

// Loads the content at most once, even when several threads ask together. If the loader or a place
// check throws, the chunk is not marked as loaded and the next call tries again.
void CTSE_Chunk_Info::Load(void) const
{
    if (IsLoaded()) {
        return;
    }
    CTSE_Split_Info& split = GetSplitInfo();
    CInitGuard guard(m_LoadLock, split.GetMutexPool());
    // The guard tests the state again under the lock, and is false if another thread finished
    // loading while this one waited.
    if (!guard) {
        return;
    }
    CDataLoader& loader = x_GetLoader();
    // From here until the end of the delivery the x_Load functions and SetLoaded only queue their
    // work.
    x_BeginDelivery();
    try {
        loader.GetChunk(CRef<CTSE_Chunk_Info>(const_cast<CTSE_Chunk_Info*>(this)));
    }
    catch (...) {
        // Nothing has reached the entries yet, so dropping the queue is enough to undo a partly
        // delivered chunk.
        x_CancelDelivery();
        throw;
    }
    x_FinishDelivery();
    const_cast<CTSE_Chunk_Info*>(this)->x_DisableAnnotIndexWhenLoaded();
}

// For filling a chunk without going through Load. The pointer is null for a loaded chunk, and the
// guard it points to can still be false if another thread was first, so callers have to test both.
std::unique_ptr<CInitGuard> CTSE_Chunk_Info::GetLoadInitGuard(void)
{
    if (IsLoaded()) {
        return std::unique_ptr<CInitGuard>();
    }
    return std::unique_ptr<CInitGuard>(new CInitGuard(m_LoadLock, GetSplitInfo().GetMutexPool()));
}

void CTSE_Chunk_Info::SetLoaded(CObject* obj)
{
    if (m_Delivery) {
        // marked once what the loader delivered is in place
        m_Delivery->m_LoadedAsked = true;
        m_Delivery->m_LoadedObject.Reset(obj);
        m_DeliveredLoaded = true;
        return;
    }
    // Outside a delivery the chunk is marked at once, so the content has to be in place before
    // this call.
    x_MarkLoaded(obj);
}

void CTSE_Chunk_Info::x_MarkLoaded(CObject* obj)
{
    // The lock counts as initialised only when it holds an object, so a plain one stands in for
    // null.
    if (!obj) {
        obj = new CObject;
    }
    // Marked as loaded before the index flag goes off. In the other order x_GetRecords could find
    // the chunk neither loaded nor enabled and switch the placeholders on again.
    m_LoadLock.Reset(obj);
    x_DisableAnnotIndexWhenLoaded();
}

void CTSE_Chunk_Info::x_BeginDelivery(void) const
{
    m_Delivery.reset(new CDelivery);
    m_DeliveredLoaded = false;
}

void CTSE_Chunk_Info::x_CancelDelivery(void) const
{
    m_Delivery.reset();
    m_DeliveredLoaded = false;
}

void CTSE_Chunk_Info::x_FinishDelivery(void) const
{
    // The queue is moved out first, so it is freed even if a check throws, and deliveries made
    // while it is applied take effect at once instead of joining the list being walked.
    std::unique_ptr<CDelivery> delivery(std::move(m_Delivery));
    m_DeliveredLoaded = false;
    if (!delivery) {
        return;
    }
    // every place is checked in every entry before anything is put there
    size_t checks = std::min(delivery->m_Checks.size(), delivery->m_Checked);
    // For descriptors, then Bioseqs, then an annotation, m_Checked is 2: the first two places are
    // checked here, while the annotation may belong to one of the new Bioseqs and cannot be
    // checked yet.
    for (size_t i = 0; i < checks; ++i) {
        delivery->m_Checks[i]();
    }
    for (const auto& apply : delivery->m_Applies) {
        apply();
    }
    // Comes last, so that other threads never see a loaded chunk whose content is still missing,
    // and a failing apply leaves it unmarked.
    if (delivery->m_LoadedAsked) {
        const_cast<CTSE_Chunk_Info*>(this)->x_MarkLoaded(
            delivery->m_LoadedObject.GetPointerOrNull());
    }
}

void CTSE_Chunk_Info::x_Deliver(std::function<void(void)> check,
                                std::function<void(void)> apply, bool adds_nodes)
{
    if (m_Delivery) {
        m_Delivery->m_Checks.push_back(std::move(check));
        if (adds_nodes && m_Delivery->m_Checked == size_t(-1)) {
            // Set only by the first delivery that adds nodes, and after its check was stored, so
            // that its own place is still checked.
            m_Delivery->m_Checked = m_Delivery->m_Checks.size();
        }
        m_Delivery->m_Applies.push_back(std::move(apply));
        return;
    }
    // Without a delivery in progress there is nothing to collect, but the check still comes first
    // and a wrong place throws before any change.
    check();
    apply();
}

// content delivery

void CTSE_Chunk_Info::x_LoadDescr(const TPlace& place, const CSeq_descr& descr)
{
    CTSE_Split_Info& split = GetSplitInfo();
    // The queued functions run after the loader has returned, so they hold their own reference to
    // the descriptors.
    CConstRef<CSeq_descr> keep(&descr);
    x_Deliver([&split, place] { split.x_CheckPlace(place, CTSE_Split_Info::ePlace_Base); },
              [&split, place, keep] { split.x_LoadDescr(place, *keep); });
}

void CTSE_Chunk_Info::x_LoadAnnot(const TPlace& place, const CSeq_annot& annot)
{
    CTSE_Split_Info& split = GetSplitInfo();
    CConstRef<CSeq_annot> keep(&annot);
    TChunkId id = m_ChunkId;
    x_Deliver([&split, place] { split.x_CheckPlace(place, CTSE_Split_Info::ePlace_Base); },
              [&split, place, keep, id] { split.x_LoadAnnot(place, *keep, id); });
}

void CTSE_Chunk_Info::x_LoadBioseq(const TPlace& place, const CBioseq& bioseq)
{
    TBioseqs bioseqs;
    bioseqs.push_back(CRef<CBioseq>(const_cast<CBioseq*>(&bioseq)));
    x_LoadBioseqs(place, bioseqs);
}

// The list is copied into the queued function. The final true marks new nodes, which ends the
// early checks for the deliveries that follow.
void CTSE_Chunk_Info::x_LoadBioseqs(const TPlace& place, const TBioseqs& bioseqs)
{
    CTSE_Split_Info& split = GetSplitInfo();
    TChunkId id = m_ChunkId;
    x_Deliver([&split, place] { split.x_CheckPlace(place, CTSE_Split_Info::ePlace_Bioseqs); },
              [&split, place, bioseqs, id] { split.x_LoadBioseqs(place, bioseqs, id); },
              true);
}

void CTSE_Chunk_Info::x_LoadSequence(const TPlace& place, TSeqPos pos, const TSequence& seq)
{
    CTSE_Split_Info& split = GetSplitInfo();
    x_Deliver([&split, place] { split.x_CheckPlace(place, CTSE_Split_Info::ePlace_Bioseq); },
              [&split, place, pos, seq] { split.x_LoadSequence(place, pos, seq); });
}

void CTSE_Chunk_Info::x_LoadAssembly(const CSeq_id_Handle& seq_id, const TAssembly& assembly)
{
    CTSE_Split_Info& split = GetSplitInfo();
    TPlace place(seq_id, 0);
    x_Deliver([&split, place] { split.x_CheckPlace(place, CTSE_Split_Info::ePlace_Bioseq); },
              [&split, seq_id, assembly] { split.x_LoadAssembly(seq_id, assembly); });
}

void CTSE_Chunk_Info::x_LoadSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info)
{
    CTSE_Split_Info& split = GetSplitInfo();
    CRef<CSeq_entry> keep(&entry);
    // A whole entry has no place to check, but an empty check keeps the two lists in step. The
    // pointer set_info is not owned, so it has to stay valid until the delivery is applied, which
    // is after the loader's GetChunk returns.
    x_Deliver([] {}, [&split, keep, set_info] { split.x_LoadSeq_entry(*keep, set_info); },
              true);
}

void CTSE_Chunk_Info::x_AddUsedMemory(size_t size)
{
    GetSplitInfo().x_AddUsedMemory(size);
}

// Each half is estimated only if it is unknown, and the seconds build on the bytes found first.
// With 5000 bytes stored and no time, the loader is asked how long 5000 bytes take.
std::pair<Uint4, double> CTSE_Chunk_Info::GetLoadCost(void) const
{
    Uint4 bytes = m_LoadBytes;
    if (!bytes) {
        bytes = x_GetLoader().EstimateLoadBytes(*this);
    }
    double seconds = m_LoadSeconds;
    if (seconds == 0.0) {
        seconds = x_GetLoader().EstimateLoadSeconds(*this, bytes);
    }
    return std::make_pair(bytes, seconds);
}

} // namespace objects
} // namespace vorn
