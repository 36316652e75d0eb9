/*
 * Keeps the contents of one top-level sequence entry findable: Bioseqs by Seq-id, Bioseq-sets by
 * local number, and annotations by name, Seq-id, type and range, with side indexes of features by
 * id and by locus. SetSeq_entry() installs the object tree, and annotation lookups first call
 * UpdateAnnotIndex(), which indexes the parts marked dirty. For a split entry, lookups ask m_Split
 * to load chunks, and what a chunk brings lands in the same maps. m_BioseqsMutex guards the Bioseq
 * map and m_AnnotLock the annotation indexes; data source annotation locks are taken before
 * m_AnnotLock. Id changes are passed on to the data source while one is attached.
 */
#include <objmgr/impl/tse_info.hpp>
#include "base_tse.hpp"
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/data_loader.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/tse_assigner.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <util/util_exception.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Seq_feat.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

CTSE_Info::CTSE_Info(void)
{
    x_Initialize();
    x_TSEAttach(*this);
}

CTSE_Info::CTSE_Info(const CBlobIdKey& blob_id, TBlobVersion blob_version)
{
    x_Initialize();
    m_BlobId = blob_id;
    m_BlobVersion = blob_version;
    x_TSEAttach(*this);
}

// The entry goes in before x_TSEAttach(), so the attach step runs on an object whose contents are
// already in place. The status becomes eTSELoaded after SetSeq_entry() has returned, so an
// exception from there leaves no entry marked as loaded.
CTSE_Info::CTSE_Info(CSeq_entry& entry, TBlobState blob_state)
{
    x_Initialize();
    m_BlobState = blob_state;
    SetSeq_entry(entry);
    m_LoadStatus = eTSELoaded;
    x_TSEAttach(*this);
}

CTSE_Info::CTSE_Info(CSeq_entry& entry, TBlobState blob_state,
                     const CBlobIdKey& blob_id, TBlobVersion blob_version)
{
    x_Initialize();
    m_BlobId = blob_id;
    m_BlobVersion = blob_version;
    m_BlobState = blob_state;
    SetSeq_entry(entry);
    m_LoadStatus = eTSELoaded;
    x_TSEAttach(*this);
}

// Builds an editable copy from a locked source entry. The copy gets its own object tree, while the
// split info and the Bioseq updater are shared with the source, so m_Split ends up attached to
// both entries.
CTSE_Info::CTSE_Info(const CTSE_Lock& tse)
{
    x_Initialize();
    // Must exist before x_SetObject() below, which is handed the address of its object map.
    m_BaseTSE.reset(new SBaseTSE(tse));
    const CTSE_Info& src = *tse;
    m_BlobState = src.m_BlobState;
    m_Name = src.m_Name;
    m_UsedMemory = src.m_UsedMemory;
    m_LoadStatus = eTSELoaded;
    // every Bioseq with its sequence must be present before copying
    src.x_Update((fUpdate_SeqData | fUpdate_Bioseqs) << 8);
    x_SetObject(src, &m_BaseTSE->m_ObjectMap);
    x_TSEAttach(*this);
    if (src.m_Split) {
        // chunks loaded later reach the source and the copy alike
        CRef<ITSE_Assigner> assigner = src.m_Split->GetAssigner(src);
        // A source without an assigner of its own still needs one for the copy, because
        // x_TSEAttach() is given the assigner together with the entry.
        if (!assigner) {
            assigner.Reset(new CTSE_Default_Assigner);
        }
        m_Split = src.m_Split;
        m_Split->x_TSEAttach(*this, assigner);
        m_BioseqUpdater = src.m_BioseqUpdater;
    }
    // The edit saver and the blob id are taken over when the source belongs to a data source with
    // a loader. Otherwise m_BlobId stays empty, and GetDescription() falls back to the object's
    // address.
    if (src.HasDataSource()) {
        if (CDataLoader* loader = src.GetDataSource().GetDataLoader()) {
            m_EditSaver = loader->GetEditSaver();
            m_BlobId = src.m_BlobId;
        }
    }
}

// The split info is reference counted and may outlive this entry, as happens when a copy shares
// it, so it has to be told to forget the entry.
CTSE_Info::~CTSE_Info(void)
{
    if (m_Split) {
        m_Split->x_TSEDetach(*this);
    }
}

// Runs first in every constructor, since later steps read these fields: SetSeq_entry(), for one,
// tests the load status and the data source. Version -1 stands until a constructor is given a real
// one.
void CTSE_Info::x_Initialize(void)
{
    m_DataSource = 0;
    m_BlobVersion = -1;
    m_BlobState = 0;
    m_UsedMemory = 0;
    m_LoadStatus = eTSENotLoaded;
    m_CacheStatus = eNotCached;
    m_TSELockCount.store(0);
    m_AnnotIdFlags = 0;
    m_MasterSeqSegmentsLoaded = false;
    m_BioObjectCounter = 0;
}

CDataSource& CTSE_Info::GetDataSource(void) const
{
    // One read into a local makes the test and the returned reference use the same value, even if
    // another thread clears m_DataSource in between.
    CDataSource* ds = m_DataSource;
    if (!ds) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "CTSE_Info::GetDataSource: entry " + GetDescription() +
                   " has no data source");
    }
    return *ds;
}

void CTSE_Info::x_ClearDataSource(void)
{
    m_DataSource = 0;
}

// Gives the blob id, or the object's address when there is no id, then "/" and the name if the
// entry is named. GetDataSource() puts this text in its error message, so it must work without a
// data source.
std::string CTSE_Info::GetDescription(void) const
{
    std::string ret = m_BlobId ? m_BlobId.ToString()
        : NStr::PtrToString(m_Object.GetPointerOrNull());
    if (m_Name.IsNamed()) {
        ret += "/" + m_Name.GetName();
    }
    return ret;
}

// Installs the object tree and, when a data source is attached, indexes its annotations at once;
// otherwise indexing waits for a later UpdateAnnotIndex(). set_info may be null. If given, it
// carries SNP tables keyed by Seq-annot, which x_GetSNP_Info() hands out while the tree is being
// built.
void CTSE_Info::SetSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info)
{
    // An object held while the status is still not loaded is left from an earlier attempt, so its
    // contents and index entries are dropped before the new tree goes in.
    if (m_Object && !IsLoaded()) {
        x_Reset();
    }
    entry.Parentize();
    m_SetObjectInfo.Reset(set_info);
    if (HasDataSource()) {
        {{
            // The main lock covers the tree change and ends with this block, before
            // UpdateAnnotIndex() takes the data source's annotation lock for itself.
            CWriteLockGuard guard(m_DataSource.load()->GetMainLock());
            x_SetObject(entry);
        }}
        UpdateAnnotIndex();
    }
    else {
        x_SetObject(entry);
    }
    if (set_info) {
        // x_GetSNP_Info() erases what it hands out, so anything left here belongs to a Seq-annot
        // that was not met in the tree. With tables for annots A and B and a tree that holds just
        // A, B remains and the call throws.
        if (!set_info->m_Seq_annot_InfoMap.empty()) {
            VORN_THROW(CObjMgrException, eAddDataError, "Unknown SNP annots");
        }
        m_SetObjectInfo.Reset();
    }
}

// Hands out the SNP table prepared for this annot and removes it from the map, so a second request
// for the same annot gets null. Null also comes back when no set info is active or the annot has
// no table.
CRef<CSeq_annot_SNP_Info> CTSE_Info::x_GetSNP_Info(const CConstRef<CSeq_annot>& annot)
{
    CRef<CSeq_annot_SNP_Info> ret;
    if (m_SetObjectInfo) {
        CTSE_SetObjectInfo::TSeq_annot_InfoMap& infos = m_SetObjectInfo->m_Seq_annot_InfoMap;
        CTSE_SetObjectInfo::TSeq_annot_InfoMap::iterator it = infos.find(annot);
        if (it != infos.end()) {
            ret = it->second.m_SNP_annot_Info;
            infos.erase(it);
        }
    }
    return ret;
}

// Builds the segment table on first use with double-checked locking. The acquire load pairs with
// the release store at the end, so a thread that sees the flag set also sees the finished pointer.
// The result is null for an entry without a segmented set.
CConstRef<CMasterSeqSegments> CTSE_Info::GetMasterSeqSegments(void) const
{
    if (!m_MasterSeqSegmentsLoaded.load(std::memory_order_acquire)) {
        CMutexGuard guard(m_AnnotLock);
        // Another thread may have built the table while this one waited for the lock. The relaxed
        // read is enough here because the mutex already orders the two threads.
        if (!m_MasterSeqSegmentsLoaded.load(std::memory_order_relaxed)) {
            CConstRef<CBioseq_Info> master = GetSegSetMaster();
            if (master) {
                try {
                    m_MasterSeqSegments.Reset(new CMasterSeqSegments(*master));
                }
                catch (CException& exc) {
                    ERR_POST("Segment set cannot be initialized: " << exc);
                }
            }
            // Set even when there is no master or the constructor threw, so a null result is
            // remembered and the attempt is not repeated until x_Reset() clears the flag. It must
            // follow the pointer assignment, since readers skip the lock once they see it.
            m_MasterSeqSegmentsLoaded.store(true, std::memory_order_release);
        }
    }
    return CConstRef<CMasterSeqSegments>(m_MasterSeqSegments);
}

// Takes the entry back to an empty state. The contents are detached first, while the maps, the
// split info and the base entry are still there. The data source pointer and the blob id are left
// alone, so the entry can be filled again in place.
void CTSE_Info::x_Reset(void)
{
    if (m_Contents) {
        x_DetachContents();
    }
    m_Contents.Reset();
    m_Object.Reset();
    m_Which = CSeq_entry::e_not_set;
    m_BioseqSets.clear();
    m_RemovedBioseqSets.clear();
    {{
        // The two mutexes are taken in separate blocks, so neither is held while waiting for the
        // other.
        CFastMutexGuard guard(m_BioseqsMutex);
        m_Bioseqs.clear();
        m_RemovedBioseqs.clear();
    }}
    {{
        CMutexGuard guard(m_AnnotLock);
        m_NamedAnnotObjs.clear();
        m_IdAnnotInfo.clear();
        m_AnnotIdFlags = 0;
    }}
    m_MasterSeqSegments.Reset();
    m_MasterSeqSegmentsLoaded = false;
    m_BioObjectCounter = 0;
    m_BioObjects.clear();
    if (m_Split) {
        m_Split->x_TSEDetach(*this);
        m_Split.Reset();
    }
    m_BaseTSE.reset();
    m_EditSaver.Reset();
}

// Sets the updater and applies it to the Bioseqs already registered; x_SetBioseqIds() applies it
// to those that come later. A null updater just switches this off. Update() runs with
// m_BioseqsMutex held.
void CTSE_Info::SetBioseqUpdater(CRef<CBioseqUpdater> updater)
{
    CFastMutexGuard guard(m_BioseqsMutex);
    m_BioseqUpdater = updater;
    if (!updater) {
        return;
    }
    // The map has one entry per Seq-id, so a Bioseq with three ids turns up three times. The list
    // of pointers already seen makes sure it is updated once.
    std::vector<CBioseq_Info*> seen;
    for (auto& entry : m_Bioseqs) {
        if (std::find(seen.begin(), seen.end(), entry.second) == seen.end()) {
            seen.push_back(entry.second);
            updater->Update(*entry.second);
        }
    }
}

// Registers the ids of a Bioseq and picks the key x_FindBioObject() will find it by: the first gi
// if there is one, else the first id, else a number from x_RegisterBioObject(). A Bioseq with ids
// gi 5 and a local id is thus known as gi 5, whatever their order.
CBioObjectId CTSE_Info::x_IndexBioseq(CBioseq_Info* info)
{
    CBioObjectId uid;
    for (const auto& id : info->GetId()) {
        if (id.IsGi()) {
            uid = CBioObjectId(id);
            break;
        }
    }
    if (!info->GetId().empty()) {
        x_SetBioseqIds(info);
    }
    if (uid.GetType() == CBioObjectId::eUnSet) {
        if (info->GetId().empty()) {
            uid = x_RegisterBioObject(*info);
        }
        else {
            uid = CBioObjectId(info->GetId().front());
        }
    }
    return uid;
}

namespace {
std::string s_IdString(const CBioseq_Info* info)
{
    return info->IdString();
}
}

// Enters all ids of a Bioseq or none of them. On a duplicate, the ids already inserted are taken
// out again before the exception leaves, so no half-registered Bioseq stays in the map.
void CTSE_Info::x_SetBioseqIds(CBioseq_Info* info)
{
    const CBioseq_Info::TId& ids = info->GetId();
    {{
        CFastMutexGuard guard(m_BioseqsMutex);
        for (size_t i = 0; i < ids.size(); ++i) {
            // insert() leaves an existing entry untouched and returns an iterator to it, which is
            // how the message can name the Bioseq that already holds the id.
            auto ins = m_Bioseqs.insert(std::make_pair(ids[i], info));
            if (!ins.second) {
                // take back what this Bioseq put in before the duplicate
                std::string message = "duplicate Bioseq id " + ids[i].AsString() +
                    " present in" "\n  seq1: " + s_IdString(ins.first->second) +
                    "\n  seq2: " + s_IdString(info);
                // With ids A, B, C and C taken, i is 2 and entries 0 and 1 are withdrawn. The
                // pointer test keeps entries that belong to another Bioseq.
                for (size_t j = 0; j < i; ++j) {
                    auto it = m_Bioseqs.find(ids[j]);
                    if (it != m_Bioseqs.end() && it->second == info) {
                        m_Bioseqs.erase(it);
                    }
                }
                VORN_THROW(CObjMgrException, eAddDataError, message);
            }
        }
        if (m_BioseqUpdater) {
            m_BioseqUpdater->Update(*info);
        }
    }}
    // The data source is told after m_BioseqsMutex is released, so its own locks are not taken
    // under this one.
    if (HasDataSource()) {
        m_DataSource.load()->x_IndexSeqTSE(ids, this);
    }
}

// Adds one id to a Bioseq, for instance after an edit. A duplicate throws with nothing changed, as
// the failed insert leaves the map as it was. Unlike x_SetBioseqIds(), it does not run the
// updater.
void CTSE_Info::x_SetBioseqId(const CSeq_id_Handle& id, CBioseq_Info* info)
{
    {{
        CFastMutexGuard guard(m_BioseqsMutex);
        auto ins = m_Bioseqs.insert(std::make_pair(id, info));
        if (!ins.second) {
            VORN_THROW(CObjMgrException, eAddDataError,
                       "duplicate Bioseq id " + id.AsString() + " present in"
                       "\n  seq1: " + s_IdString(ins.first->second) +
                       "\n  seq2: " + s_IdString(info));
        }
    }}
    if (HasDataSource()) {
        m_DataSource.load()->x_IndexSeqTSE(id, this);
    }
}

// The entry is erased just when it still points to this Bioseq, so a late reset cannot remove an
// id that has since gone to another one. The data source is told afterwards, outside the mutex,
// and just when something was erased.
void CTSE_Info::x_ResetBioseqId(const CSeq_id_Handle& id, CBioseq_Info* info)
{
    bool erased = false;
    {{
        CFastMutexGuard guard(m_BioseqsMutex);
        auto it = m_Bioseqs.find(id);
        if (it != m_Bioseqs.end() && it->second == info) {
            m_Bioseqs.erase(it);
            erased = true;
        }
        // a split entry keeps what it withdrew, so chunks can still reach it
        if (m_Split) {
            m_RemovedBioseqs.insert(std::make_pair(id, info));
        }
    }}
    if (erased && HasDataSource()) {
        m_DataSource.load()->x_UnindexSeqTSE(id, this);
    }
}

void CTSE_Info::x_GetRecords(const CSeq_id_Handle& id, bool bioseq) const
{
    if (m_Split) {
        m_Split->x_GetRecords(id, bioseq);
    }
}

// Needs a split entry: m_Split is dereferenced without a test. The non-const overload creates the
// split info on demand instead.
const CTSE_Split_Info& CTSE_Info::GetSplitInfo(void) const
{
    return *m_Split;
}

// Creates the split info on first use and attaches it to this entry with a default assigner. If a
// data source is already there, the split info is attached to it here; if one comes later,
// x_DSAttachContents() does that.
CTSE_Split_Info& CTSE_Info::GetSplitInfo(void)
{
    if (!m_Split) {
        CRef<CTSE_Split_Info> split(new CTSE_Split_Info(m_BlobId, m_BlobVersion));
        CRef<ITSE_Assigner> assigner(new CTSE_Default_Assigner);
        split->x_TSEAttach(*this, assigner);
        m_Split = split;
        if (CDataSource* ds = m_DataSource.load()) {
            m_Split->x_DSAttach(*ds);
        }
    }
    return *m_Split;
}

// Callers must know that the entry is split, as m_Split is used without a test. Chunk numbers
// found in the feature index meet this, since they are put there for split entries.
void CTSE_Info::x_LoadChunk(int chunk_id) const
{
    m_Split->x_LoadChunk(chunk_id);
}

void CTSE_Info::x_LoadChunks(const std::vector<int>& chunk_ids) const
{
    // An empty list returns before m_Split is touched, so the call is also valid for an entry that
    // is not split.
    if (chunk_ids.empty()) {
        return;
    }
    m_Split->x_LoadChunks(chunk_ids);
}

bool CTSE_Info::x_NeedsDelayedMainChunk(void) const
{
    return m_Split && m_Split->x_NeedsDelayedMainChunk();
}

void CTSE_Info::x_LoadDelayedMainChunk(void) const
{
    if (m_Split) {
        m_Split->x_LoadDelayedMainChunk();
    }
}

// Finds a Bioseq that must exist and throws if it does not; FindBioseq() is the lookup that
// returns null. It loads no chunks.
CBioseq_Info& CTSE_Info::x_GetBioseq(const CSeq_id_Handle& id)
{
    CFastMutexGuard guard(m_BioseqsMutex);
    if (m_Split) {
        // Withdrawn ids are looked up first. If an edit moved id X from Bioseq 1 to Bioseq 2, a
        // chunk that addresses X still gets Bioseq 1, the object its data was made for.
        auto removed = m_RemovedBioseqs.find(id);
        if (removed != m_RemovedBioseqs.end()) {
            return *removed->second;
        }
    }
    auto it = m_Bioseqs.find(id);
    if (it == m_Bioseqs.end()) {
        VORN_THROW(CObjMgrException, eRegisterError,
                   "cannot find Bioseq by Seq-id " + id.AsString());
    }
    return *it->second;
}

// Same order as x_GetBioseq(): sets withdrawn from a split entry come before the current ones, and
// an unknown id throws.
CBioseq_set_Info& CTSE_Info::x_GetBioseq_set(int id)
{
    if (m_Split) {
        auto removed = m_RemovedBioseqSets.find(id);
        if (removed != m_RemovedBioseqSets.end()) {
            return *removed->second;
        }
    }
    auto it = m_BioseqSets.find(id);
    if (it == m_BioseqSets.end()) {
        VORN_THROW(CObjMgrException, eRegisterError, "cannot find Bioseq-set by local id");
    }
    return *it->second;
}

// The core flag may arrive in its plain form or shifted by kUpdate_Bits, and either one makes the
// split info bring in the core. That happens before the parent class handles the same flags, so it
// finds the core present.
void CTSE_Info::x_DoUpdate(TNeedUpdateFlags flags)
{
    if ((flags & (fUpdate_Core | (fUpdate_Core << kUpdate_Bits))) && m_Split) {
        m_Split->x_UpdateCore();
    }
    TParent::x_DoUpdate(flags);
}

// Loads the chunks that hold the Bioseq records of this id, then searches. Loading must come
// before the lock: chunks register their Bioseqs through x_SetBioseqIds() or x_SetBioseqId(),
// which lock m_BioseqsMutex themselves.
CConstRef<CBioseq_Info> CTSE_Info::FindBioseq(const CSeq_id_Handle& id) const
{
    x_GetRecords(id, true);
    CFastMutexGuard guard(m_BioseqsMutex);
    auto it = m_Bioseqs.find(id);
    return CConstRef<CBioseq_Info>(it == m_Bioseqs.end() ? 0 : it->second);
}

// Tests what is registered now and loads nothing, so for a split entry false can also mean that
// the Bioseq sits in a chunk not yet loaded.
bool CTSE_Info::ContainsBioseq(const CSeq_id_Handle& id) const
{
    CFastMutexGuard guard(m_BioseqsMutex);
    return m_Bioseqs.find(id) != m_Bioseqs.end();
}

// Returns the handle under which a Bioseq is registered: id itself if possible, else the first
// registered match, else an empty handle. Like ContainsBioseq(), it triggers no loading, which
// lets x_IndexAnnotTSE() call it while m_AnnotLock is held.
CSeq_id_Handle CTSE_Info::ContainsMatchingBioseq(const CSeq_id_Handle& id) const
{
    if (ContainsBioseq(id)) {
        return id;
    }
    if (id.HaveMatchingHandles()) {
        TSeq_id_HandleSet ids;
        id.GetMatchingHandles(ids, CSeq_id_Handle::eAllowWeakMatch);
        for (const auto& h : ids) {
            if (h != id && ContainsBioseq(h)) {
                return h;
            }
        }
    }
    return CSeq_id_Handle();
}

// Tries the exact id first, then its matching handles, weak matches included, and stops at the
// first hit. Each try goes through FindBioseq() and so may load chunks. m_Seq_id tells which
// handle matched; both fields stay empty when nothing is found.
SSeqMatch_TSE CTSE_Info::GetSeqMatch(const CSeq_id_Handle& id) const
{
    SSeqMatch_TSE ret;
    ret.m_Bioseq = FindBioseq(id);
    if (ret.m_Bioseq) {
        ret.m_Seq_id = id;
    }
    else if (id.HaveMatchingHandles()) {
        TSeq_id_HandleSet ids;
        id.GetMatchingHandles(ids, CSeq_id_Handle::eAllowWeakMatch);
        for (const auto& h : ids) {
            if (h == id) {
                continue;
            }
            ret.m_Bioseq = FindBioseq(h);
            if (ret.m_Bioseq) {
                ret.m_Seq_id = h;
                break;
            }
        }
    }
    return ret;
}

CConstRef<CBioseq_Info> CTSE_Info::FindMatchingBioseq(const CSeq_id_Handle& id) const
{
    return GetSeqMatch(id).m_Bioseq;
}

void CTSE_Info::GetBioseqsIds(TSeqIds& ids) const
{
    CFastMutexGuard guard(m_BioseqsMutex);
    for (const auto& entry : m_Bioseqs) {
        ids.push_back(entry.first);
    }
}

// Updates the index, then collects the Seq-ids that have annotations under one name or more.
void CTSE_Info::GetAnnotIds(TSeqIds& ids) const
{
    UpdateAnnotIndex();
    {{
        CMutexGuard guard(m_AnnotLock);
        for (const auto& name : m_NamedAnnotObjs) {
            for (const auto& id : name.second) {
                ids.push_back(id.first);
            }
        }
    }}
    // An id annotated under two names was pushed twice, and unique() drops repeats just when they
    // are neighbours, hence the sort. Both steps work on the whole vector, including ids the
    // caller had in it before.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Follows the first child of each set downwards until it meets a segmented set, whose first child
// is the master. For a set whose first member is a segset, the walk takes two steps and returns
// the first Bioseq of that segset. It gives null on reaching a plain Bioseq, an empty set, or a
// segset that starts with another set.
CConstRef<CBioseq_Info> CTSE_Info::GetSegSetMaster(void) const
{
    const CSeq_entry_Info* entry = this;
    while (entry->IsSet()) {
        const CBioseq_set_Info& set = entry->GetSet();
        if (set.GetSeq_set().empty()) {
            break;
        }
        const CSeq_entry_Info& first = *set.GetSeq_set().front();
        if (set.IsSetClass() && set.GetClass() == CBioseq_set::eClass_segset) {
            return first.IsSeq() ? CConstRef<CBioseq_Info>(&first.GetSeq())
                : CConstRef<CBioseq_Info>();
        }
        entry = &first;
    }
    return CConstRef<CBioseq_Info>();
}

// A positive local id serves as the key; a set with none, or with zero or a negative one, gets a
// number from x_RegisterBioObject().
CBioObjectId CTSE_Info::x_IndexBioseq_set(CBioseq_set_Info* info)
{
    int id = info->x_GetBioseq_set_Id();
    if (id > 0) {
        return CBioObjectId(CBioObjectId::eSetId, id);
    }
    return x_RegisterBioObject(*info);
}

void CTSE_Info::x_SetBioseq_setId(int id, CBioseq_set_Info* info)
{
    if (!m_BioseqSets.insert(std::make_pair(id, info)).second) {
        VORN_THROW(CObjMgrException, eAddDataError,
                   " duplicate Bioseq_set id '" + std::to_string(id));
    }
}

// Removes the id if it still belongs to this set. In a split entry the pair moves to
// m_RemovedBioseqSets, where x_GetBioseq_set() looks first.
void CTSE_Info::x_ResetBioseq_setId(int id, CBioseq_set_Info* info)
{
    auto it = m_BioseqSets.find(id);
    if (it != m_BioseqSets.end() && it->second == info) {
        m_BioseqSets.erase(it);
        if (m_Split) {
            m_RemovedBioseqSets.insert(std::make_pair(id, info));
        }
    }
}

// Gives an object without a usable id a number unique within this entry. An object whose number is
// already in the map keeps it, so repeated registration does not use up numbers. The counter just
// grows until x_Reset(), so a number freed by x_UnregisterBioObject() is not given out again.
CBioObjectId CTSE_Info::x_RegisterBioObject(CTSE_Info_Object& info)
{
    CBioObjectId uid = info.GetBioObjectId();
    if (uid.GetType() == CBioObjectId::eUniqNumber &&
        m_BioObjects.find(uid) != m_BioObjects.end()) {
        return uid;
    }
    uid = CBioObjectId(CBioObjectId::eUniqNumber, m_BioObjectCounter++);
    m_BioObjects[uid] = &info;
    return uid;
}

void CTSE_Info::x_UnregisterBioObject(CTSE_Info_Object& info)
{
    const CBioObjectId& uid = info.GetBioObjectId();
    if (uid.GetType() == CBioObjectId::eUniqNumber) {
        auto it = m_BioObjects.find(uid);
        // The pointer test protects the slot if the number is registered for a different object.
        if (it != m_BioObjects.end() && it->second == &info) {
            m_BioObjects.erase(it);
        }
    }
}

// Resolves a key made by x_IndexBioseq(), x_IndexBioseq_set() or x_RegisterBioObject(). A Seq-id
// key may load chunks, before the mutex is taken; the other kinds look just at what is registered.
// Null means not found or an unset key.
CTSE_Info_Object* CTSE_Info::x_FindBioObject(const CBioObjectId& uid) const
{
    switch (uid.GetType()) {
    case CBioObjectId::eSeqId: {
        x_GetRecords(uid.GetSeqId(), true);
        CFastMutexGuard guard(m_BioseqsMutex);
        auto it = m_Bioseqs.find(uid.GetSeqId());
        return it == m_Bioseqs.end() ? 0 : it->second;
    }
    case CBioObjectId::eSetId: {
        auto it = m_BioseqSets.find(uid.GetNumber());
        return it == m_BioseqSets.end() ? 0 : it->second;
    }
    case CBioObjectId::eUniqNumber: {
        auto it = m_BioObjects.find(uid);
        return it == m_BioObjects.end() ? 0 : it->second;
    }
    default:
        return 0;
    }
}

// Indexing is delayed work that does not change the entry as callers see it, so const lookups may
// start it; the const_cast is confined to these wrappers.
void CTSE_Info::UpdateAnnotIndex(void) const
{
    const_cast<CTSE_Info&>(*this).UpdateAnnotIndex(*this);
}

void CTSE_Info::UpdateAnnotIndex(void)
{
    UpdateAnnotIndex(*this);
}

void CTSE_Info::UpdateAnnotIndex(const CTSE_Info_Object& object) const
{
    const_cast<CTSE_Info&>(*this).UpdateAnnotIndex(const_cast<CTSE_Info_Object&>(object));
}

void CTSE_Info::UpdateAnnotIndex(CTSE_Info_Object& object)
{
    // a clean node costs one test and no lock
    if (!object.x_DirtyAnnotIndex()) {
        return;
    }
    // Declared unlocked and outside the if, so that the lock, once taken, lasts to the end of the
    // function. The data source comes first and m_AnnotLock second; code that took them the other
    // way round could deadlock with this.
    CDSAnnotLockWriteGuard ds_guard(CDSAnnotLockWriteGuard::eNotLocked);
    if (HasDataSource()) {
        ds_guard.Guard(GetDataSource());
    }
    CMutexGuard guard(m_AnnotLock);
    object.x_UpdateAnnotIndex(*this);
}

// Loads the annotation chunks for this id first, then indexes, so that what the chunks delivered
// is in the index on return.
void CTSE_Info::UpdateAnnotIndex(const CSeq_id_Handle& id) const
{
    x_GetRecords(id, false);
    UpdateAnnotIndex();
}

// Looks at the index as it stands, without updating it or loading chunks.
bool CTSE_Info::HasAnnot(const CAnnotName& name) const
{
    CMutexGuard guard(m_AnnotLock);
    return m_NamedAnnotObjs.find(name) != m_NamedAnnotObjs.end();
}

bool CTSE_Info::HasNamedAnnot(const std::string& name) const
{
    return HasAnnot(CAnnotName(name));
}

bool CTSE_Info::HasUnnamedAnnot(void) const
{
    return HasAnnot(CAnnotName());
}

// Takes no lock, as do the x_Get... helpers below. The returned pointer leads into
// m_NamedAnnotObjs and is lost once x_RemoveAnnotObjs() drops the name.
const CTSE_Info::TAnnotObjs* CTSE_Info::x_GetAnnotObjs(const CAnnotName& name) const
{
    TNamedAnnotObjs::const_iterator it = m_NamedAnnotObjs.find(name);
    return it == m_NamedAnnotObjs.end() ? 0 : &it->second;
}

// Relies on the unnamed key sorting before the named ones: if the first key has a name, there are
// no unnamed annotations.
const CTSE_Info::TAnnotObjs* CTSE_Info::x_GetUnnamedAnnotObjs(void) const
{
    TNamedAnnotObjs::const_iterator it = m_NamedAnnotObjs.begin();
    return it == m_NamedAnnotObjs.end() || it->first.IsNamed() ? 0 : &it->second;
}

const SIdAnnotObjs* CTSE_Info::x_GetIdObjects(const TAnnotObjs& objs,
                                              const CSeq_id_Handle& id) const
{
    TAnnotObjs::const_iterator it = objs.find(id);
    return it == objs.end() ? 0 : &it->second;
}

const SIdAnnotObjs* CTSE_Info::x_GetIdObjects(const CAnnotName& name,
                                              const CSeq_id_Handle& id) const
{
    const TAnnotObjs* objs = x_GetAnnotObjs(name);
    return objs ? x_GetIdObjects(*objs, id) : 0;
}

const SIdAnnotObjs* CTSE_Info::x_GetUnnamedIdObjects(const CSeq_id_Handle& id) const
{
    const TAnnotObjs* objs = x_GetUnnamedAnnotObjs();
    return objs ? x_GetIdObjects(*objs, id) : 0;
}

bool CTSE_Info::x_HasIdObjects(const CSeq_id_Handle& id) const
{
    for (const auto& name : m_NamedAnnotObjs) {
        if (x_GetIdObjects(name.second, id)) {
            return true;
        }
    }
    return false;
}

// Creates an empty record for an unknown name, so callers that remove objects have to drop the
// name again if its record ends up empty.
CTSE_Info::TAnnotObjs& CTSE_Info::x_SetAnnotObjs(const CAnnotName& name)
{
    return m_NamedAnnotObjs[name];
}

void CTSE_Info::x_RemoveAnnotObjs(const CAnnotName& name)
{
    m_NamedAnnotObjs.erase(name);
}

// Finds or creates the record of one Seq-id under a name. The lower_bound() result doubles as the
// insertion hint, which saves a second search. A new id is also reported to x_IndexAnnotTSE(), and
// this happens once per name and id, because later calls find the record.
SIdAnnotObjs& CTSE_Info::x_SetIdObjects(TAnnotObjs& objs, const CAnnotName& name,
                                        const CSeq_id_Handle& id)
{
    TAnnotObjs::iterator it = objs.lower_bound(id);
    if (it == objs.end() || it->first != id) {
        it = objs.insert(it, TAnnotObjs::value_type(id, SIdAnnotObjs()));
        x_IndexAnnotTSE(name, id);
    }
    return it->second;
}

SIdAnnotObjs& CTSE_Info::x_SetIdObjects(const CAnnotName& name, const CSeq_id_Handle& id)
{
    return x_SetIdObjects(x_SetAnnotObjs(name), name, id);
}

namespace {

// Yields half-open ranges of type slots: (3, 6) stands for slots 3, 4 and 5. An object that
// describes locations may cover several types and gives several ranges; other objects give one.
// Mapping and unmapping both use this, so they visit the same slots.
void s_GetTypeIndexes(const CAnnotObject_Info& info, CAnnotObject_Info::TTypeIndexSet& idx_set)
{
    if (info.IsLocs()) {
        info.GetLocsTypes(idx_set);
    }
    else {
        idx_set.push_back(CAnnotType_Index::GetTypeIndex(info));
    }
}

} // namespace

// Enters the object under its range in the range map of every type slot it covers. An empty range
// throws, since no position could ever find it.
void CTSE_Info::x_MapAnnotObject(SIdAnnotObjs& objs, const SAnnotObject_Key& key,
                                 const SAnnotObject_Index& index)
{
    CAnnotObject_Info::TTypeIndexSet idx_set;
    s_GetTypeIndexes(*index.m_ObjectInfo, idx_set);
    for (const auto& range : idx_set) {
        for (size_t t = range.first; t < range.second; ++t) {
            if (key.m_SeqRange.Empty()) {
                VORN_THROW(CUtilException, eWrongData, "empty key range");
            }
            objs.x_GetRangeMap(t).insert(key.m_SeqRange, index);
        }
    }
}

void CTSE_Info::x_MapAnnotObject(TAnnotObjs& objs, const CAnnotName& name,
                                 const SAnnotObject_Key& key,
                                 const SAnnotObject_Index& index)
{
    x_MapAnnotObject(x_SetIdObjects(objs, name, key.m_IdHandle), key, index);
}

void CTSE_Info::x_MapAnnotObject(const CAnnotName& name, const SAnnotObject_Key& key,
                                 const SAnnotObject_Index& index)
{
    x_MapAnnotObject(x_SetAnnotObjs(name), name, key, index);
}

// Takes the object out of the slots that mapping put it in. Returns true when the record of this
// Seq-id has nothing left, neither range maps nor SNP tables, so the caller should erase it.
bool CTSE_Info::x_UnmapAnnotObject(SIdAnnotObjs& objs, const CAnnotObject_Info& info,
                                   const SAnnotObject_Key& key)
{
    CAnnotObject_Info::TTypeIndexSet idx_set;
    s_GetTypeIndexes(info, idx_set);
    for (const auto& range : idx_set) {
        for (size_t t = range.first; t < range.second; ++t) {
            CRangeMultimap& rmap = objs.x_GetRangeMap(t);
            rmap.erase(key.m_SeqRange, &info);
            // x_CleanRangeMaps() may delete the map rmap refers to, so rmap is not used after this
            // call. If it returns true, no range map is left at all, and the remaining slots need
            // no visit.
            if (rmap.empty() && objs.x_CleanRangeMaps()) {
                return objs.m_SNPSet.empty();
            }
        }
    }
    return false;
}

// Erases the record of the Seq-id once it is empty and withdraws the id from the annotation index.
// True means that the name has no ids left; an unknown id gives false.
bool CTSE_Info::x_UnmapAnnotObject(TAnnotObjs& objs, const CAnnotName& name,
                                   const CAnnotObject_Info& info,
                                   const SAnnotObject_Key& key)
{
    TAnnotObjs::iterator it = objs.find(key.m_IdHandle);
    if (it != objs.end() && x_UnmapAnnotObject(it->second, info, key)) {
        x_UnindexAnnotTSE(name, key.m_IdHandle);
        objs.erase(it);
        return objs.empty();
    }
    return false;
}

void CTSE_Info::x_UnmapAnnotObject(const CAnnotName& name, const CAnnotObject_Info& info,
                                   const SAnnotObject_Key& key)
{
    TAnnotObjs& objs = x_SetAnnotObjs(name);
    x_UnmapAnnotObject(objs, name, info, key);
    if (objs.empty()) {
        x_RemoveAnnotObjs(name);
    }
}

// Removes what one annot has in the index. An object with a single key carries it itself; one with
// several refers to the keys of the index by a half-open number range.
void CTSE_Info::x_UnmapAnnotObjects(const SAnnotObjectsIndex& index)
{
    if (!index.IsIndexed()) {
        return;
    }
    const CAnnotName& name = index.GetIndexName();
    TAnnotObjs& objs = x_SetAnnotObjs(name);
    for (const auto& info : index.GetObjectInfos()) {
        if (info.HasSingleKey()) {
            x_UnmapAnnotObject(objs, name, info, info.GetKey());
        }
        else {
            for (size_t i = info.GetKeysBegin(); i < info.GetKeysEnd(); ++i) {
                x_UnmapAnnotObject(objs, name, info, index.GetKey(i));
            }
        }
    }
    // Done after the loop, because objs refers to the record being dropped, and a removal halfway
    // would leave the later passes with a dead reference.
    if (objs.empty()) {
        x_RemoveAnnotObjs(name);
    }
}

// SNP tables are kept whole beside the range maps, so one table counts as one item however many
// SNPs it has. The stored reference keeps the table alive while it is indexed.
void CTSE_Info::x_MapSNP_Table(const CAnnotName& name, const CSeq_id_Handle& id,
                               const CSeq_annot_SNP_Info& snp)
{
    x_SetIdObjects(name, id).m_SNPSet.push_back(CConstRef<CSeq_annot_SNP_Info>(&snp));
}

void CTSE_Info::x_UnmapSNP_Table(const CAnnotName& name, const CSeq_id_Handle& id,
                                 const CSeq_annot_SNP_Info& snp)
{
    SIdAnnotObjs::TSNPSet& snps = x_SetIdObjects(name, id).m_SNPSet;
    for (auto it = snps.begin(); it != snps.end(); ++it) {
        if (it->GetPointer() == &snp) {
            snps.erase(it);
            break;
        }
    }
}

// the feature-id and locus index

namespace {

template<class TList> TList& s_GetList(std::unique_ptr<TList>& list)
{
    if (!list) {
        list.reset(new TList);
    }
    return *list;
}

// The unnamed second parameter just selects the overload by the type of the id. Null means that no
// list of that kind was created for the subtype.
const CTSE_Info::TFeatIdIntList* s_FindList(const CTSE_Info::SFeatIdIndex& index, int)
{
    return index.m_IntIndex.get();
}

const CTSE_Info::TFeatIdStrList* s_FindList(const CTSE_Info::SFeatIdIndex& index,
                                            const std::string&)
{
    return index.m_StrIndex.get();
}

// Several features can share an id, so the entry is picked by id kind and object pointer. Chunk
// entries are passed over, because they stand for features that are not loaded. One entry is
// removed per call, and a missing one is no error.
template<class TList, class TId>
void s_Unmap(TList& list, const TId& id, const CAnnotObject_Info& info, EFeatIdType type)
{
    auto range = list.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (!it->second.m_IsChunk && it->second.m_Type == type &&
            it->second.m_Info == &info) {
            list.erase(it);
            return;
        }
    }
}

/// The subtypes whose slots a feature type covers; type 0 covers all.
template<class TFunc> void s_ForEachSubtype(unsigned int feat_type, TFunc func)
{
    if (feat_type > CAnnotType_Index::kFeatType_max) {
        return;
    }
    CAnnotType_Index::TIndexRange range = CAnnotType_Index::GetFeatTypeRange(feat_type);
    for (size_t index = range.first; index < range.second; ++index) {
        func(CTSE_Info::TFeatSubtype(CAnnotType_Index::GetSubtypeForIndex(index)));
    }
}

} // namespace

CTSE_Info::TFeatIdIntList& CTSE_Info::x_GetFeatIdIndexInt(TFeatSubtype subtype)
{
    return s_GetList(m_FeatIdIndex[subtype].m_IntIndex);
}

CTSE_Info::TFeatIdStrList& CTSE_Info::x_GetFeatIdIndexStr(TFeatSubtype subtype)
{
    return s_GetList(m_FeatIdIndex[subtype].m_StrIndex);
}

// Files the feature under its own subtype. The same feature may be entered for several id kinds;
// the kind is stored with the entry and compared during lookup.
void CTSE_Info::x_MapFeatById(int id, CAnnotObject_Info& info, EFeatIdType type)
{
    x_GetFeatIdIndexInt(TFeatSubtype(info.GetFeatSubtype())).insert(
        TFeatIdIntList::value_type(id, SFeatIdInfo(type, &info)));
}

void CTSE_Info::x_MapFeatById(const std::string& id, CAnnotObject_Info& info, EFeatIdType type)
{
    x_GetFeatIdIndexStr(TFeatSubtype(info.GetFeatSubtype())).insert(
        TFeatIdStrList::value_type(id, SFeatIdInfo(type, &info)));
}

// Integer and string ids go to separate lists, so integer 12 and string "12" are different keys.
void CTSE_Info::x_MapFeatById(const CObject_id& id, CAnnotObject_Info& info, EFeatIdType type)
{
    if (id.IsId()) {
        x_MapFeatById(id.GetId(), info, type);
    }
    else {
        x_MapFeatById(id.GetStr(), info, type);
    }
}

void CTSE_Info::x_UnmapFeatById(int id, CAnnotObject_Info& info, EFeatIdType type)
{
    s_Unmap(x_GetFeatIdIndexInt(TFeatSubtype(info.GetFeatSubtype())), id, info, type);
}

void CTSE_Info::x_UnmapFeatById(const std::string& id, CAnnotObject_Info& info,
                                EFeatIdType type)
{
    s_Unmap(x_GetFeatIdIndexStr(TFeatSubtype(info.GetFeatSubtype())), id, info, type);
}

void CTSE_Info::x_UnmapFeatById(const CObject_id& id, CAnnotObject_Info& info, EFeatIdType type)
{
    if (id.IsId()) {
        x_UnmapFeatById(id.GetId(), info, type);
    }
    else {
        x_UnmapFeatById(id.GetStr(), info, type);
    }
}

// Records that a chunk not yet loaded holds a feature with this id. x_AddFeaturesById() loads the
// chunk when it meets the entry.
void CTSE_Info::x_MapChunkByFeatId(int id, TFeatSubtype subtype, int chunk_id,
                                   EFeatIdType type)
{
    x_GetFeatIdIndexInt(subtype).insert(
        TFeatIdIntList::value_type(id, SFeatIdInfo(type, chunk_id)));
}

void CTSE_Info::x_MapChunkByFeatId(const std::string& id, TFeatSubtype subtype, int chunk_id,
                                   EFeatIdType type)
{
    x_GetFeatIdIndexStr(subtype).insert(
        TFeatIdStrList::value_type(id, SFeatIdInfo(type, chunk_id)));
}

void CTSE_Info::x_MapChunkByFeatId(const CObject_id& id, TFeatSubtype subtype, int chunk_id,
                                   EFeatIdType type)
{
    if (id.IsId()) {
        x_MapChunkByFeatId(id.GetId(), subtype, chunk_id, type);
    }
    else {
        x_MapChunkByFeatId(id.GetStr(), subtype, chunk_id, type);
    }
}

// A chunk known by feature type alone is entered under every subtype of that type, so a lookup by
// any of them finds it.
template<class TId>
void CTSE_Info::x_MapChunkFeatIdFan(const TId& id, TFeatType feat_type, int chunk_id,
                                    EFeatIdType type)
{
    s_ForEachSubtype(feat_type, [&](TFeatSubtype subtype) {
        x_MapChunkByFeatId(id, subtype, chunk_id, type);
    });
}

void CTSE_Info::x_MapChunkByFeatId(int id, TFeatType feat_type, int chunk_id, EFeatIdType type)
{
    x_MapChunkFeatIdFan(id, feat_type, chunk_id, type);
}

void CTSE_Info::x_MapChunkByFeatId(const std::string& id, TFeatType feat_type, int chunk_id,
                                   EFeatIdType type)
{
    x_MapChunkFeatIdFan(id, feat_type, chunk_id, type);
}

void CTSE_Info::x_MapChunkByFeatId(const CObject_id& id, TFeatType feat_type, int chunk_id,
                                   EFeatIdType type)
{
    x_MapChunkFeatIdFan(id, feat_type, chunk_id, type);
}

// The casts choose between the overloads: a selector without a subtype goes to the one that fans
// out over the type, the others to the one for a single subtype.
void CTSE_Info::x_MapChunkByFeatId(int id, const SAnnotTypeSelector& sel, int chunk_id,
                                   EFeatIdType type)
{
    if (sel.GetFeatSubtype() == SAnnotTypeSelector::kAnySubtype) {
        x_MapChunkByFeatId(id, TFeatType(sel.GetFeatType()), chunk_id, type);
    }
    else {
        x_MapChunkByFeatId(id, TFeatSubtype(sel.GetFeatSubtype()), chunk_id, type);
    }
}

void CTSE_Info::x_MapChunkByFeatId(const std::string& id, const SAnnotTypeSelector& sel,
                                   int chunk_id, EFeatIdType type)
{
    if (sel.GetFeatSubtype() == SAnnotTypeSelector::kAnySubtype) {
        x_MapChunkByFeatId(id, TFeatType(sel.GetFeatType()), chunk_id, type);
    }
    else {
        x_MapChunkByFeatId(id, TFeatSubtype(sel.GetFeatSubtype()), chunk_id, type);
    }
}

void CTSE_Info::x_MapChunkByFeatId(const CObject_id& id, const SAnnotTypeSelector& sel,
                                   int chunk_id, EFeatIdType type)
{
    if (id.IsId()) {
        x_MapChunkByFeatId(id.GetId(), sel, chunk_id, type);
    }
    else {
        x_MapChunkByFeatId(id.GetStr(), sel, chunk_id, type);
    }
}

// For chunks known to hold features of a subtype, but not under which ids. They cannot be found by
// id, so x_AddFeaturesByIdOf() loads them before it searches the subtype.
void CTSE_Info::x_MapChunkByFeatType(TFeatSubtype subtype, int chunk_id)
{
    m_FeatIdIndex[subtype].m_Chunks.push_back(chunk_id);
}

void CTSE_Info::x_MapChunkByFeatType(TFeatType feat_type, int chunk_id)
{
    s_ForEachSubtype(feat_type, [&](TFeatSubtype subtype) {
        x_MapChunkByFeatType(subtype, chunk_id);
    });
}

void CTSE_Info::x_MapChunkByFeatType(const SAnnotTypeSelector& sel, int chunk_id)
{
    if (sel.GetFeatSubtype() == SAnnotTypeSelector::kAnySubtype) {
        x_MapChunkByFeatType(TFeatType(sel.GetFeatType()), chunk_id);
    }
    else {
        x_MapChunkByFeatType(TFeatSubtype(sel.GetFeatSubtype()), chunk_id);
    }
}

// The split info goes first, so that whatever it adds is covered by the index update after it.
void CTSE_Info::UpdateFeatIdIndex(TFeatType feat_type, EFeatIdType type) const
{
    if (m_Split) {
        m_Split->x_UpdateFeatIdIndex(feat_type, type);
    }
    UpdateAnnotIndex();
}

void CTSE_Info::UpdateFeatIdIndex(TFeatSubtype subtype, EFeatIdType type) const
{
    if (m_Split) {
        m_Split->x_UpdateFeatIdIndex(subtype, type);
    }
    UpdateAnnotIndex();
}

namespace {

// A chunk entry loads its chunk; what the chunk maps under the id is
// inserted after the equal keys, so the walk meets it later. Another
// thread's chunk may grow the index at any time, so it is read under the
// entry's annotation lock; that lock is released while a chunk loads,
// since loading takes the data source's locks, which come first.
template<class TId, class TLoad>
void s_AddFeaturesById(CTSE_Info::TAnnotObjects& objects, CMutex& annot_lock,
                       const CTSE_Info::SFeatIdIndex& index, const TId& id,
                       EFeatIdType type, TLoad load)
{
    // Counts the entries under this id that earlier passes have dealt with. With feature A, chunk
    // 5, feature B, the first pass adds A and stops with done at 2. Loading chunk 5 appends
    // feature C, and the second pass skips two entries and adds B and C. This relies on new
    // entries going to the end of the equal keys.
    size_t done = 0;
    for (;;) {
        int chunk_id = 0;
        bool has_chunk = false;
        {{
            CMutexGuard guard(annot_lock);
            const auto* list = s_FindList(index, id);
            if (!list) {
                return;
            }
            size_t pos = 0;
            // Searched afresh on each pass, since the lock was released in between and the list
            // may have grown.
            for (auto it = list->lower_bound(id); it != list->end() && it->first == id;
                 ++it, ++pos) {
                if (pos < done || it->second.m_Type != type) {
                    continue;
                }
                if (it->second.m_IsChunk) {
                    chunk_id = it->second.m_ChunkId;
                    has_chunk = true;
                    // Set before the chunk is loaded, so the next pass starts behind this entry.
                    // As done grows with each chunk met, a chunk entry is handled once and the
                    // loop ends.
                    done = pos + 1;
                    break;
                }
                objects.push_back(it->second.m_Info);
            }
        }}
        if (!has_chunk) {
            return;
        }
        load(chunk_id);
    }
}

} // namespace

// Works in two stages: the chunks listed for the subtype as a whole are loaded first, then the id
// is searched, loading the chunks entered under it. UpdateAnnotIndex() follows each load, because
// new features reach the id index just when their annots are indexed.
template<class TId>
void CTSE_Info::x_AddFeaturesByIdOf(TAnnotObjects& objects, const SFeatIdIndex& index,
                                    const TId& id, EFeatIdType type) const
{
    std::vector<int> chunks;
    {{
        CMutexGuard guard(m_AnnotLock);
        // Copied so that the lock can be released before the chunks load; loading may itself need
        // m_AnnotLock and the data source's locks.
        chunks = index.m_Chunks;
    }}
    if (!chunks.empty()) {
        x_LoadChunks(chunks);
        UpdateAnnotIndex();
    }
    s_AddFeaturesById(objects, m_AnnotLock, index, id, type, [this](int chunk_id) {
        x_LoadChunk(chunk_id);
        UpdateAnnotIndex();
    });
}

void CTSE_Info::x_AddFeaturesById(TAnnotObjects& objects, const SFeatIdIndex& index,
                                  int id, EFeatIdType type) const
{
    x_AddFeaturesByIdOf(objects, index, id, type);
}

void CTSE_Info::x_AddFeaturesById(TAnnotObjects& objects, const SFeatIdIndex& index,
                                  const std::string& id, EFeatIdType type) const
{
    x_AddFeaturesByIdOf(objects, index, id, type);
}

// Records of the index are never erased, so a record found under the lock
// stays valid after it is released.
const CTSE_Info::SFeatIdIndex* CTSE_Info::x_FindFeatIdIndex(TFeatSubtype subtype) const
{
    CMutexGuard guard(m_AnnotLock);
    TFeatIdIndex::const_iterator it = m_FeatIdIndex.find(subtype);
    return it == m_FeatIdIndex.end() ? 0 : &it->second;
}

// Collects pointers under the lock, so callers can go through the subtypes and load chunks without
// holding it.
std::vector<const CTSE_Info::SFeatIdIndex*> CTSE_Info::x_GetFeatIdIndexes(void) const
{
    CMutexGuard guard(m_AnnotLock);
    std::vector<const SFeatIdIndex*> ret;
    ret.reserve(m_FeatIdIndex.size());
    for (const auto& index : m_FeatIdIndex) {
        ret.push_back(&index.second);
    }
    return ret;
}

void CTSE_Info::x_AddFeaturesById(TAnnotObjects& objects, TFeatSubtype subtype,
                                  int id, EFeatIdType type) const
{
    if (const SFeatIdIndex* index = x_FindFeatIdIndex(subtype)) {
        x_AddFeaturesById(objects, *index, id, type);
    }
}

void CTSE_Info::x_AddFeaturesById(TAnnotObjects& objects, TFeatSubtype subtype,
                                  const std::string& id, EFeatIdType type) const
{
    if (const SFeatIdIndex* index = x_FindFeatIdIndex(subtype)) {
        x_AddFeaturesById(objects, *index, id, type);
    }
}

void CTSE_Info::x_AddAllFeaturesById(TAnnotObjects& objects, int id, EFeatIdType type) const
{
    for (const SFeatIdIndex* index : x_GetFeatIdIndexes()) {
        x_AddFeaturesById(objects, *index, id, type);
    }
}

void CTSE_Info::x_AddAllFeaturesById(TAnnotObjects& objects, const std::string& id,
                                     EFeatIdType type) const
{
    for (const SFeatIdIndex* index : x_GetFeatIdIndexes()) {
        x_AddFeaturesById(objects, *index, id, type);
    }
}

// eSubtype_any searches the records of every subtype in the index; another value searches one. A
// feature appears in the result once per matching entry.
template<class TId>
CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesByIdOf(TFeatSubtype subtype, const TId& id,
                                                       EFeatIdType type) const
{
    UpdateFeatIdIndex(subtype, type);
    TAnnotObjects objects;
    if (subtype == CSeqFeatData::eSubtype_any) {
        x_AddAllFeaturesById(objects, id, type);
    }
    else {
        x_AddFeaturesById(objects, subtype, id, type);
    }
    return objects;
}

// The unset type searches every subtype record; another type is resolved to its subtypes, which
// are searched one by one.
template<class TId>
CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesByIdOf(TFeatType feat_type, const TId& id,
                                                       EFeatIdType type) const
{
    UpdateFeatIdIndex(feat_type, type);
    TAnnotObjects objects;
    if (feat_type == CSeqFeatData_Base::e_not_set) {
        x_AddAllFeaturesById(objects, id, type);
    }
    else {
        s_ForEachSubtype(feat_type, [&](TFeatSubtype subtype) {
            x_AddFeaturesById(objects, subtype, id, type);
        });
    }
    return objects;
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesById(TFeatSubtype subtype, int id,
                                                     EFeatIdType type) const
{
    return x_GetFeaturesByIdOf(subtype, id, type);
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesById(TFeatSubtype subtype,
                                                     const std::string& id,
                                                     EFeatIdType type) const
{
    return x_GetFeaturesByIdOf(subtype, id, type);
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesById(TFeatSubtype subtype,
                                                     const CObject_id& id,
                                                     EFeatIdType type) const
{
    if (id.IsId()) {
        return x_GetFeaturesById(subtype, id.GetId(), type);
    }
    return x_GetFeaturesById(subtype, id.GetStr(), type);
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesById(TFeatType feat_type, int id,
                                                     EFeatIdType type) const
{
    return x_GetFeaturesByIdOf(feat_type, id, type);
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesById(TFeatType feat_type,
                                                     const std::string& id,
                                                     EFeatIdType type) const
{
    return x_GetFeaturesByIdOf(feat_type, id, type);
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesById(TFeatType feat_type,
                                                     const CObject_id& id,
                                                     EFeatIdType type) const
{
    if (id.IsId()) {
        return x_GetFeaturesById(feat_type, id.GetId(), type);
    }
    return x_GetFeaturesById(feat_type, id.GetStr(), type);
}

// True once a record exists for the subtype. Records stay after their features are unmapped, so
// this does not promise that a search will find something.
bool CTSE_Info::x_HasFeaturesWithId(TFeatSubtype subtype) const
{
    return x_FindFeatIdIndex(subtype) != 0;
}

// The tag flag is part of the key, which keeps a locus and a locus tag with the same text apart.
void CTSE_Info::x_MapFeatByLocus(const std::string& locus, bool tag, CAnnotObject_Info& info)
{
    m_LocusIndex.insert(TLocusIndex::value_type(TLocusKey(locus, tag), &info));
}

void CTSE_Info::x_UnmapFeatByLocus(const std::string& locus, bool tag, CAnnotObject_Info& info)
{
    auto range = m_LocusIndex.equal_range(TLocusKey(locus, tag));
    for (auto it = range.first; it != range.second; ++it) {
        // Genes may share a locus, so the entry is chosen by object pointer and the others stay.
        if (it->second == &info) {
            m_LocusIndex.erase(it);
            return;
        }
    }
}

CTSE_Info::TAnnotObjects CTSE_Info::x_GetFeaturesByLocus(const std::string& locus,
                                                        bool tag) const
{
    UpdateAnnotIndex();
    TAnnotObjects objects;
    // a chunk loading on another thread may add genes meanwhile
    CMutexGuard guard(m_AnnotLock);
    auto range = m_LocusIndex.equal_range(TLocusKey(locus, tag));
    for (auto it = range.first; it != range.second; ++it) {
        objects.push_back(it->second);
    }
    return objects;
}

// Finds where a given feature object is indexed, using its position and subtype to narrow the
// search. The match is by address, so an equal copy of the feature is not found. The result holds
// the annot and the index within it, or a null annot if there is no match.
CTSE_Info::TFoundFeat CTSE_Info::x_FindSeq_feat(const CSeq_id_Handle& id, TSeqPos pos,
                                               const CSeq_feat& feat) const
{
    size_t index = CAnnotType_Index::GetSubtypeIndex(CAnnotObject_Info::x_FeatSubtype(feat));
    const CObject* object = &feat;
    for (const auto& name : m_NamedAnnotObjs) {
        const SIdAnnotObjs* objs = x_GetIdObjects(name.second, id);
        if (!objs || objs->x_RangeMapIsEmpty(index)) {
            continue;
        }
        // Ranges are grouped by length class, and the class key limits how far before pos the
        // search must begin. With pos 1000 and key 256 it starts at 744: a range of up to 256
        // bases that begins earlier ends before 1000. A key of pos or more starts at the
        // beginning, since pos - shift would wrap around for unsigned positions.
        for (const auto& level : *objs->x_GetRangeMap(index)) {
            TSeqPos shift = level.first;
            CRangeMultimap::TLevel::const_iterator it = shift >= pos
                ? level.second.begin()
                : level.second.lower_bound(CRangeMultimap::TRange(pos - shift, 0));
            // Entries are ordered by start, so the walk can stop at the first range that begins
            // after pos.
            for (; it != level.second.end() && it->first.GetFrom() <= pos; ++it) {
                const CAnnotObject_Info* info = it->second.m_ObjectInfo;
                if (pos < it->first.GetToOpen() && info->IsRegular() &&
                    info->GetObjectPointer() == object) {
                    return TFoundFeat(CConstRef<CSeq_annot_Info>(&info->GetSeq_annot_Info()),
                                      CTSE_Lock(), info->GetAnnotIndex());
                }
            }
        }
    }
    return TFoundFeat(CConstRef<CSeq_annot_Info>(), CTSE_Lock(), 0);
}

// Keeps, per Seq-id, the set of names it is annotated under, and reports the id to the data source
// when its first name is added. Names two and three for the same id change just the set.
void CTSE_Info::x_IndexAnnotTSE(const CAnnotName& name, const CSeq_id_Handle& id)
{
    // These flags are set here and cleared by x_Reset(); unindexing an id does not take them back.
    if (!id.IsGi() || id.GetPacked() == 0) {
        m_AnnotIdFlags |= fIndexedId_NotGi;
        if (id.HaveMatchingHandles()) {
            m_AnnotIdFlags |= fIndexedId_Matching;
        }
    }
    TIdAnnotInfo::iterator it = m_IdAnnotInfo.lower_bound(id);
    if (it == m_IdAnnotInfo.end() || it->first != id) {
        it = m_IdAnnotInfo.insert(it, TIdAnnotInfo::value_type(id, SIdAnnotInfo()));
        // The answer depends on the Bioseqs registered at this moment, so it is stored:
        // x_UnindexAnnotTSE() must give the data source the same value as was used here, even if a
        // matching Bioseq has been added since.
        it->second.m_Orphan = !ContainsMatchingBioseq(id);
        if (HasDataSource()) {
            GetDataSource().x_IndexAnnotTSE(id, this, it->second.m_Orphan);
        }
    }
    it->second.m_Names.insert(name);
}

// Reverses x_IndexAnnotTSE(): the data source is told when the last name of the id goes. An
// unknown id is ignored.
void CTSE_Info::x_UnindexAnnotTSE(const CAnnotName& name, const CSeq_id_Handle& id)
{
    TIdAnnotInfo::iterator it = m_IdAnnotInfo.find(id);
    if (it == m_IdAnnotInfo.end()) {
        return;
    }
    it->second.m_Names.erase(name);
    if (it->second.m_Names.empty()) {
        // Read before the erase, which destroys the record.
        bool orphan = it->second.m_Orphan;
        m_IdAnnotInfo.erase(it);
        if (HasDataSource()) {
            GetDataSource().x_UnindexAnnotTSE(id, this, orphan);
        }
    }
}

// the range maps

void CRangeMultimap::erase(const TRange& range, const CAnnotObject_Info* info)
{
    TLevels::iterator level = m_Levels.find(GetLengthClass(range.GetToOpen() - range.GetFrom()));
    if (level == m_Levels.end()) {
        return;
    }
    auto found = level->second.equal_range(range);
    for (auto it = found.first; it != found.second; ++it) {
        if (it->second.m_ObjectInfo == info) {
            level->second.erase(it);
            break;
        }
    }
    if (level->second.empty()) {
        m_Levels.erase(level);
    }
}

size_t CRangeMultimap::size(void) const
{
    size_t count = 0;
    for (const auto& level : m_Levels) {
        count += level.second.size();
    }
    return count;
}

CTSE_SetObjectInfo::CTSE_SetObjectInfo(void)
{
}

CTSE_SetObjectInfo::~CTSE_SetObjectInfo(void)
{
}

SIdAnnotObjs::SIdAnnotObjs(void)
{
}

// Takes nothing over from the source. The range maps are raw pointers deleted by the destructor,
// so sharing them would free them twice. x_SetIdObjects() copies just a fresh, empty record.
SIdAnnotObjs::SIdAnnotObjs(const SIdAnnotObjs& objs)
{

    (void)objs;
}

// The record owns its range maps; slots that were not used are null, which delete accepts.
SIdAnnotObjs::~SIdAnnotObjs(void)
{
    for (CRangeMultimap* rmap : m_AnnotSet) {
        delete rmap;
    }
}

// Returns the map of a type slot, creating it on first use. Asking for slot 5 of a vector of size
// 2 grows it to 6 and allocates slot 5 alone; the new slots between stay null. The reference
// survives later growth, since the vector holds pointers, but not x_CleanRangeMaps().
CRangeMultimap& SIdAnnotObjs::x_GetRangeMap(size_t index)
{
    if (m_AnnotSet.size() <= index) {
        m_AnnotSet.resize(index + 1);
    }
    if (!m_AnnotSet[index]) {
        m_AnnotSet[index] = new CRangeMultimap;
    }
    return *m_AnnotSet[index];
}

// Trims unused slots from the end and stops at the first map with content. For a full map, a null
// and an empty map, the last two go and the result is false. True means that nothing is left.
// Empty maps in the middle stay, because the slot number is the position.
bool SIdAnnotObjs::x_CleanRangeMaps(void)
{
    while (!m_AnnotSet.empty()) {
        CRangeMultimap* rmap = m_AnnotSet.back();
        if (rmap && !rmap->empty()) {
            return false;
        }
        delete rmap;
        m_AnnotSet.pop_back();
    }
    return true;
}

// The pointer is set first, so that code reached by the calls below already sees the data source.
// Bioseq ids and annotation ids gathered before attachment are then reported to it.
void CTSE_Info::x_DSAttachContents(CDataSource& ds)
{
    m_DataSource = &ds;
    TParent::x_DSAttachContents(ds);
    if (m_Split) {
        m_Split->x_DSAttach(ds);
    }
    // The ids are copied under the mutex and reported after its release, so the data source's
    // locks are not taken while it is held.
    TSeqIds ids;
    {{
        CFastMutexGuard guard(m_BioseqsMutex);
        for (const auto& entry : m_Bioseqs) {
            ids.push_back(entry.first);
        }
    }}
    for (const auto& id : ids) {
        ds.x_IndexSeqTSE(id, this);
    }
    ds.x_IndexAnnotTSEs(this);
}

// Undoes x_DSAttachContents() in roughly the reverse order: index entries first, then the split
// info and the contents. The pointer is cleared last, so GetDataSource() keeps working during the
// steps before.
void CTSE_Info::x_DSDetachContents(CDataSource& ds)
{
    TSeqIds ids;
    {{
        CFastMutexGuard guard(m_BioseqsMutex);
        for (const auto& entry : m_Bioseqs) {
            ids.push_back(entry.first);
        }
    }}
    for (const auto& id : ids) {
        ds.x_UnindexSeqTSE(id, this);
    }
    ds.x_UnindexAnnotTSEs(this);
    if (m_Split) {
        m_Split->x_DSDetach(ds);
    }
    TParent::x_DSDetachContents(ds);
    CFastMutexGuard guard(m_DataSourceMutex);
    m_DataSource = 0;
}

// This entry is the top of its tree and has no parent to pass the dirty mark to, so the data
// source is told instead. Without one there is nobody to notify, and the next UpdateAnnotIndex()
// still finds the entry's own mark.
void CTSE_Info::x_SetDirtyAnnotIndexNoParent(void)
{
    if (HasDataSource()) {
        m_DataSource.load()->x_SetDirtyAnnotIndex(*this);
    }
}

void CTSE_Info::x_ResetDirtyAnnotIndexNoParent(void)
{
    if (HasDataSource()) {
        m_DataSource.load()->x_ResetDirtyAnnotIndex(*this);
    }
}

} // namespace objects
} // namespace vorn
