/*
 * Keeps a scope's records of the entries it uses: CDataSource_ScopeInfo ties the scope to a data
 * source, CTSE_ScopeInfo stands for one blob, and CScopeInfo_Base records stand for the objects
 * that handles point to. A lookup goes from an id to the best entry, which is locked and, if it
 * had been released, loaded again. When the last user lock ends, the entry waits in a short queue;
 * once pushed out, it drops its data but keeps its ids. Structural edits detach records and bring
 * them back. Mutexes nest in the order map, entry record, then queue or lock set.
 */
#include <objmgr/impl/scope_info.hpp>
#include "base_tse.hpp"
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/vorn_param.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// By default releasing is on, up to ten unused entries stay loaded, and postponed release is on.
// The first two settings are read when a CDataSource_ScopeInfo is built; SCOPE_POSTPONE_DELETE is
// read on each save, and 0 turns the saving off.
VORN_PARAM_DECL(bool, OBJMGR, SCOPE_AUTORELEASE);
VORN_PARAM_DEF_EX(bool, OBJMGR, SCOPE_AUTORELEASE, true, fParam_NoThread,
                  OBJMGR_SCOPE_AUTORELEASE);
VORN_PARAM_DECL(unsigned, OBJMGR, SCOPE_AUTORELEASE_SIZE);
VORN_PARAM_DEF_EX(unsigned, OBJMGR, SCOPE_AUTORELEASE_SIZE, 10, fParam_NoThread,
                  OBJMGR_SCOPE_AUTORELEASE_SIZE);
VORN_PARAM_DECL(int, OBJMGR, SCOPE_POSTPONE_DELETE);
VORN_PARAM_DEF_EX(int, OBJMGR, SCOPE_POSTPONE_DELETE, 1, fParam_NoThread,
                  OBJMGR_SCOPE_POSTPONE_DELETE);

// guards m_UsedByTSE and m_UsedTSE_Set of every entry record
DEFINE_STATIC_FAST_MUTEX(s_UsedTSE_Mutex);

namespace {
// Points to the outermost guard of the thread. Nested guards leave it in place, so locks saved
// meanwhile wait for the outermost one to end.
thread_local CUnlockedTSEsGuard* s_ActiveGuard = 0;
}

/////////////////////////////////////////////////////////////////////////////
// lock policies

void CTSE_ScopeUserLocker::Lock(CTSE_ScopeInfo* tse)
{
    // The reference comes first so that the record outlives the lock. x_LockTSE takes back the
    // count itself when it throws, so the handler undoes just the reference; lowering the count
    // again would make it one too low.
    tse->AddReference();
    tse->m_TSE_LockCounter.fetch_add(1);
    try {
        tse->x_LockTSE();
    }
    catch (...) {
        tse->RemoveReference();
        throw;
    }
}

void CTSE_ScopeUserLocker::Unlock(CTSE_ScopeInfo* tse)
{
    // fetch_sub returns the old value, so 1 means that this was the last count. A user's last lock
    // leads to the queue, where the data stays loaded. The reference goes last because the record
    // is used up to that point.
    if (tse->m_TSE_LockCounter.fetch_sub(1) == 1) {
        tse->x_UserUnlockTSE();
    }
    tse->RemoveReference();
}

void CTSE_ScopeInternalLocker::Lock(CTSE_ScopeInfo* tse)
{
    tse->AddReference();
    tse->m_TSE_LockCounter.fetch_add(1);
    try {
        tse->x_LockTSE();
    }
    catch (...) {
        tse->RemoveReference();
        throw;
    }
}

void CTSE_ScopeInternalLocker::Unlock(CTSE_ScopeInfo* tse)
{
    // Here the last count means that neither a user nor the queue holds the entry, so its data is
    // dropped at once. Queuing it would put back an entry that was just pushed out.
    if (tse->m_TSE_LockCounter.fetch_sub(1) == 1) {
        tse->x_InternalUnlockTSE();
    }
    tse->RemoveReference();
}

// Called with the count already raised. A loaded entry needs nothing more; a released one is
// loaded again through UpdateTSELock. If the record is detached or the load throws, the count is
// lowered here and the exception goes on to the locker.
void CTSE_ScopeInfo_Base::x_LockTSE(void)
{
    CTSE_ScopeInfo& self = static_cast<CTSE_ScopeInfo&>(*this);
    if (self.HasTSE_Lock()) {
        return;
    }
    CDataSource_ScopeInfo* ds = m_DS_Info.load();
    if (!ds) {
        // a record switched to an edited copy is detached only while its
        // mutex is held: wait for the switch before calling it detached
        CMutexGuard guard(self.m_TSE_LockMutex);
        if (self.HasTSE_Lock()) {
            return;
        }
        ds = m_DS_Info.load();
    }
    if (!ds) {
        m_TSE_LockCounter.fetch_sub(1);
        VORN_THROW(CCoreException, eNullPtr, "CTSE_ScopeInfo is not attached to CScope");
    }
    try {
        ds->UpdateTSELock(self, CTSE_Lock());
    }
    catch (...) {
        // a failed reload leaves the count as it was
        m_TSE_LockCounter.fetch_sub(1);
        throw;
    }
}

void CTSE_ScopeInfo_Base::x_UserUnlockTSE(void)
{
    if (CDataSource_ScopeInfo* ds = m_DS_Info.load()) {
        ds->ReleaseTSELock(static_cast<CTSE_ScopeInfo&>(*this));
    }
}

void CTSE_ScopeInfo_Base::x_InternalUnlockTSE(void)
{
    if (CDataSource_ScopeInfo* ds = m_DS_Info.load()) {
        ds->ForgetTSELock(static_cast<CTSE_ScopeInfo&>(*this));
    }
}

/////////////////////////////////////////////////////////////////////////////
// CScopeInfo_Base

CScopeInfo_Base::CScopeInfo_Base(void)
    : m_TSE_ScopeInfo(0), m_LockCounter(0)
{
}

CScopeInfo_Base::CScopeInfo_Base(const CTSE_Handle& tse, const CTSE_Info_Object& info)
    : m_TSE_ScopeInfo(&tse.x_GetScopeInfo()), m_LockCounter(0), m_TSE_Handle(tse),
      m_ObjectInfo(&info)
{
}

CScopeInfo_Base::CScopeInfo_Base(const TTSE_ScopeUserLock& tse,
                                 const CTSE_Info_Object& info)
    : m_TSE_ScopeInfo(tse.GetNonNullPointer()), m_LockCounter(0), m_TSE_Handle(tse),
      m_ObjectInfo(&info)
{
}

CScopeInfo_Base::~CScopeInfo_Base(void)
{
}

const CScopeInfo_Base::TIndexIds* CScopeInfo_Base::GetIndexIds(void) const
{
    return 0;
}

void CScopeInfo_Base::x_SetLock(const TTSE_ScopeUserLock& tse,
                                const CTSE_Info_Object& info)
{
    m_TSE_Handle = CTSE_Handle(tse);
    if (m_ObjectInfo.GetPointerOrNull() != &info) {
        m_ObjectInfo.Reset(&info);
    }
}

void CScopeInfo_Base::x_ResetLock(void)
{
    m_ObjectInfo.Reset();
    m_TSE_Handle.Reset();
}

void CScopeInfo_Base::x_AttachTSE(CTSE_ScopeInfo* tse)
{
    m_TSE_ScopeInfo.store(tse);
}

// Clears just the link to the entry record. m_ObjectInfo stays, so a removed object can still be
// reached through its record; x_ForgetTSE drops the object and the handle too.
void CScopeInfo_Base::x_DetachTSE(CTSE_ScopeInfo*)
{
    m_TSE_ScopeInfo.store(0);
}

void CScopeInfo_Base::x_ForgetTSE(CTSE_ScopeInfo*)
{
    m_ObjectInfo.Reset();
    m_TSE_Handle.Reset();
    m_TSE_ScopeInfo.store(0);
}

CTSE_ScopeInfo& CScopeInfo_Base::x_GetTSE_ScopeInfo(void) const
{
    CTSE_ScopeInfo* tse = m_TSE_ScopeInfo.load();
    if (!tse) {
        CObject::ThrowNullPointerException();
    }
    return *tse;
}

CScope_Impl& CScopeInfo_Base::x_GetScopeImpl(void) const
{
    return x_GetTSE_ScopeInfo().GetScopeImpl();
}

void CScopeInfo_Base::x_RemoveLastInfoLock(void)
{
    if (CTSE_ScopeInfo* tse = m_TSE_ScopeInfo.load()) {
        tse->RemoveLastInfoLock(*this);
    }
}

/////////////////////////////////////////////////////////////////////////////
// CSynonymsSet and CBioseq_ScopeInfo

bool CSynonymsSet::ContainsSynonym(const CSeq_id_Handle& id) const
{
    return std::find(m_IdSet.begin(), m_IdSet.end(), id) != m_IdSet.end();
}

CBioseq_ScopeInfo::CBioseq_ScopeInfo(int flags, int timestamp)
    : m_BlobState(flags | CDataLoader::fBlobState_NoData),
      m_UnresolvedGeneration(timestamp)
{
}

CBioseq_ScopeInfo::CBioseq_ScopeInfo(CTSE_ScopeInfo& tse)
    : m_BlobState(0), m_UnresolvedGeneration(0)
{
    x_AttachTSE(&tse);
}

// m_Ids is filled before x_AttachTSE runs, since that call puts the record into the entry's index
// under each id.
CBioseq_ScopeInfo::CBioseq_ScopeInfo(CTSE_ScopeInfo& tse, const TIds& ids)
    : m_Ids(ids), m_BlobState(0), m_UnresolvedGeneration(0)
{
    x_AttachTSE(&tse);
}

CBioseq_ScopeInfo::~CBioseq_ScopeInfo(void)
{
}

void CBioseq_ScopeInfo::SetUnresolved(int flags, int timestamp)
{
    m_UnresolvedGeneration.store(timestamp);
    m_BlobState.store(flags | CDataLoader::fBlobState_NoData);
}

const CScopeInfo_Base::TIndexIds* CBioseq_ScopeInfo::GetIndexIds(void) const
{
    return m_Ids.empty() ? 0 : &m_Ids;
}

CScopeInfo_Ref<CBioseq_ScopeInfo>
CBioseq_ScopeInfo::GetLock(CConstRef<CBioseq_Info> bioseq)
{
    return x_GetTSE_ScopeInfo().GetBioseqLock(CRef<CBioseq_ScopeInfo>(this), bioseq);
}

void CBioseq_ScopeInfo::x_ResetCaches(void)
{
    m_SynCache.Reset(0);
    m_BioseqAnnotCache.Reset(0);
}

// Also runs when a removed sequence is put back, and then restores its index entries. The entry
// must be loaded by now, because the blob state is read through its TSE lock.
void CBioseq_ScopeInfo::x_AttachTSE(CTSE_ScopeInfo* tse)
{
    m_BlobState.store(tse->x_GetTSE_Lock().GetNonNullPointer()->GetBlobState());
    CScopeInfo_Base::x_AttachTSE(tse);
    for (const auto& id : m_Ids) {
        tse->x_IndexBioseq(id, this);
    }
}

// m_Ids is kept, so a later x_AttachTSE can index the record again under the same ids. The synonym
// and annotation caches do not outlive the attachment.
void CBioseq_ScopeInfo::x_DetachTSE(CTSE_ScopeInfo* tse)
{
    x_ResetCaches();
    for (const auto& id : m_Ids) {
        tse->x_UnindexBioseq(id, this);
    }
    CScopeInfo_Base::x_DetachTSE(tse);
}

void CBioseq_ScopeInfo::x_ForgetTSE(CTSE_ScopeInfo* tse)
{
    x_ResetCaches();
    CScopeInfo_Base::x_ForgetTSE(tse);
}

// The id edits change the bioseq, the record's index and the id cache;
// callers hold the scope's configuration lock for writing so that no
// resolution runs meanwhile.
bool CBioseq_ScopeInfo::AddId(const CSeq_id_Handle& id)
{
    CScope_Impl& scope = x_GetScopeImpl();
    CWriteLockGuard guard(scope.GetConfigLock());
    CBioseq_Info& info = const_cast<CBioseq_Info&>(
        dynamic_cast<const CBioseq_Info&>(*m_ObjectInfo.GetNonNullPointer()));
    // A false result means that the bioseq did not take the id; m_Ids, the index and the cache
    // then stay untouched too, or they would disagree with it.
    if (!info.AddId(id)) {
        return false;
    }
    m_Ids.push_back(id);
    x_GetTSE_ScopeInfo().x_IndexBioseq(id, this);
    scope.x_ClearCacheOnNewData(info.GetTSE_Info(), id);
    return true;
}

bool CBioseq_ScopeInfo::RemoveId(const CSeq_id_Handle& id)
{
    CScope_Impl& scope = x_GetScopeImpl();
    CWriteLockGuard guard(scope.GetConfigLock());
    CBioseq_Info& info = const_cast<CBioseq_Info&>(
        dynamic_cast<const CBioseq_Info&>(*m_ObjectInfo.GetNonNullPointer()));
    if (!info.RemoveId(id)) {
        return false;
    }
    // The id leaves the bioseq first, then the scope's cache, the entry's index and at last m_Ids.
    // An id that the bioseq had but m_Ids did not is tolerated.
    auto it = std::find(m_Ids.begin(), m_Ids.end(), id);
    scope.x_ClearCacheOnRemoveSeqId(id, *this);
    x_GetTSE_ScopeInfo().x_UnindexBioseq(id, this);
    if (it != m_Ids.end()) {
        m_Ids.erase(it);
    }
    return true;
}

void CBioseq_ScopeInfo::ResetId(void)
{
    CScope_Impl& scope = x_GetScopeImpl();
    CWriteLockGuard guard(scope.GetConfigLock());
    CBioseq_Info& info = const_cast<CBioseq_Info&>(
        dynamic_cast<const CBioseq_Info&>(*m_ObjectInfo.GetNonNullPointer()));
    info.ResetId();
    scope.x_ClearCacheOnRemoveSeqId(CSeq_id_Handle(), *this);
    // The loop needs m_Ids to know under which keys this record is indexed, so the list is cleared
    // after it.
    for (const auto& id : m_Ids) {
        x_GetTSE_ScopeInfo().x_UnindexBioseq(id, this);
    }
    m_Ids.clear();
}

std::string CBioseq_ScopeInfo::IdString(void) const
{
    std::string ret;
    for (const auto& id : m_Ids) {
        if (!ret.empty()) {
            ret += " | ";
        }
        ret += id.AsString();
    }
    return ret;
}

/////////////////////////////////////////////////////////////////////////////
// CTSE_ScopeInfo

CTSE_ScopeInfo::SUnloadedInfo::SUnloadedInfo(const CTSE_Lock& tse_lock)
    : m_Source(&tse_lock->GetDataSource()), m_BlobId(tse_lock->GetBlobId().GetPointerOrNull()),
      m_BlobOrder(tse_lock->GetBlobState() & 0x24, -tse_lock->GetBlobVersion())
{
    // Copied while the entry is loaded, because the ids, like the blob id and the order, must
    // answer questions when the data is gone. ContainsBioseq uses binary_search on them, which
    // needs them sorted.
    tse_lock->GetBioseqsIds(m_BioseqsIds);
}

CTSE_Lock CTSE_ScopeInfo::SUnloadedInfo::LockTSE(void)
{
    return m_Source->GetDataLoader()
        ? m_Source->GetDataLoader()->GetBlobById(CBlobIdKey(m_BlobId))
        : CTSE_Lock();
}

// A record that can be unloaded stores what a reload needs and starts without a data lock, which
// the caller sets. One that can't gets a permanent count of 1, so releasing handles does not bring
// it to zero and its data stays until the record leaves the scope.
CTSE_ScopeInfo::CTSE_ScopeInfo(CDataSource_ScopeInfo& ds_info, const CTSE_Lock& lock,
                               int load_index, bool can_be_unloaded)
    : m_LoadIndex(load_index), m_UsedByTSE(0), m_HasTSE_Lock(false)
{
    // Set first, because x_SetTSE_Lock below calls GetDSInfo, which throws on a detached record.
    m_DS_Info.store(&ds_info);
    if (can_be_unloaded) {
        m_UnloadedInfo.reset(new SUnloadedInfo(lock));
    }
    else {
        m_TSE_LockCounter.store(1);
        x_SetTSE_Lock(lock);
    }
}

CTSE_ScopeInfo::~CTSE_ScopeInfo(void)
{
    // Gives back the permanent count of a record without m_UnloadedInfo, whether it came from the
    // constructor or from SetEditTSE.
    if (!m_UnloadedInfo) {
        m_TSE_LockCounter.fetch_sub(1);
    }
    x_DetachDS();
}

CDataSource_ScopeInfo& CTSE_ScopeInfo::GetDSInfo(void) const
{
    CDataSource_ScopeInfo* ds = m_DS_Info.load();
    if (!ds) {
        VORN_THROW(CCoreException, eNullPtr, "CTSE_ScopeInfo is not attached to CScope");
    }
    return *ds;
}

CScope_Impl& CTSE_ScopeInfo::GetScopeImpl(void) const
{
    return GetDSInfo().GetScopeImpl();
}

// Cuts the record off from its data source record and frees what it holds; a second call returns
// at once. Used entries are released before the mutex is taken, since unlocking them may take the
// mutexes of other records.
void CTSE_ScopeInfo::x_DetachDS(void)
{
    if (!m_DS_Info.load()) {
        return;
    }
    ReleaseUsedTSEs();
    CMutexGuard guard(m_TSE_LockMutex);
    for (auto& entry : m_ScopeInfoMap) {
        entry.second->m_TSE_Handle.Reset();
        entry.second->m_ObjectInfo.Reset();
        entry.second->x_DetachTSE(this);
    }
    m_ScopeInfoMap.clear();
    if (m_HasTSE_Lock.load()) {
        m_HasTSE_Lock.store(false);
        m_TSE_Lock.Reset();
    }
    while (!m_BioseqById.empty()) {
        // The local reference keeps the info alive while x_DetachTSE erases its index entries,
        // which may be the last references to it.
        CRef<CBioseq_ScopeInfo> info = m_BioseqById.begin()->second;
        info->x_DetachTSE(this);
        // an info whose ids no longer list this key leaves it here
        auto it = m_BioseqById.begin();
        if (it != m_BioseqById.end() && it->second == info) {
            m_BioseqById.erase(it);
        }
    }
    m_DS_Info.store(0);
}

bool CTSE_ScopeInfo::HasTSE_Lock(void) const
{
    return m_HasTSE_Lock.load();
}

CTSE_Lock CTSE_ScopeInfo::GetTSE_Lock(void) const
{
    CMutexGuard guard(m_TSE_LockMutex);
    return m_TSE_Lock;
}

CBlobIdKey CTSE_ScopeInfo::GetBlobId(void) const
{
    if (m_UnloadedInfo) {
        return CBlobIdKey(m_UnloadedInfo->m_BlobId);
    }
    return m_TSE_Lock.GetNonNullPointer()->GetBlobId();
}

// The smaller order is preferred: the state bits compare first, then the negated version. With
// equal bits, version 5 gives -5 and goes before version 3 with -3. The order is read fresh while
// the data is loaded and saved on the way, so after a release the last one read is used.
CTSE_ScopeInfo::TBlobOrder CTSE_ScopeInfo::GetBlobOrder(void) const
{
    CMutexGuard guard(m_TSE_LockMutex);
    if (m_TSE_Lock) {
        TBlobOrder order(m_TSE_Lock->GetBlobState() & 0x24, -m_TSE_Lock->GetBlobVersion());
        if (m_UnloadedInfo) {
            m_UnloadedInfo->m_BlobOrder = order;
        }
        return order;
    }
    if (!m_UnloadedInfo) {
        CObject::ThrowNullPointerException();
    }
    return m_UnloadedInfo->m_BlobOrder;
}

// Needs a record that can be unloaded, as m_UnloadedInfo is null for others. The indexing paths
// check that unloading is possible before they come here.
const CTSE_ScopeInfo::TIds& CTSE_ScopeInfo::GetBioseqsIds(void) const
{
    return m_UnloadedInfo->m_BioseqsIds;
}

bool CTSE_ScopeInfo::x_SameTSE(const CTSE_Info& tse) const
{
    return m_TSE_LockCounter.load() != 0 && HasTSE_Lock() &&
        m_TSE_Lock.GetPointer() == &tse;
}

// Counts the locks that are not users': one permanent for a record that can't be unloaded, one for
// a place in the queue. For a queued, unloadable entry with one handle, IsLocked compares 2 with 1
// and says true; without the handle it compares 1 with 1 and says false.
int CTSE_ScopeInfo::x_GetDSLocksCount(void) const
{
    int count = m_UnloadedInfo ? 0 : 1;
    CDataSource_ScopeInfo* ds = m_DS_Info.load();
    if (ds && ds->TSEIsInQueue(*this)) {
        ++count;
    }
    return count;
}

bool CTSE_ScopeInfo::IsLocked(void) const
{
    return Int4(m_TSE_LockCounter.load()) > x_GetDSLocksCount();
}

// True from the second user lock on. For a queued, unloadable entry, one handle gives 2 against 1
// + 1, which is false, and two handles give 3, which is true.
bool CTSE_ScopeInfo::LockedMoreThanOnce(void) const
{
    return Int4(m_TSE_LockCounter.load()) > x_GetDSLocksCount() + 1;
}

SSeqMatch_Scope CTSE_ScopeInfo::Resolve(const CSeq_id_Handle& id)
{
    return GetDSInfo().Resolve(id, *this);
}

bool CTSE_ScopeInfo::ContainsBioseq(const CSeq_id_Handle& id) const
{
    // The stored ids answer for a record that can be unloaded, so a released entry is not loaded
    // just for the question.
    if (m_UnloadedInfo) {
        const TIds& ids = m_UnloadedInfo->m_BioseqsIds;
        return std::binary_search(ids.begin(), ids.end(), id);
    }
    return m_TSE_Lock.GetNonNullPointer()->ContainsBioseq(id);
}

// The exact id is tried first, then its matching handles, weak matches included, in set order; the
// first one that the entry has is returned. An empty handle means no match.
CSeq_id_Handle CTSE_ScopeInfo::ContainsMatchingBioseq(const CSeq_id_Handle& id) const
{
    if (!m_UnloadedInfo) {
        return m_TSE_Lock.GetNonNullPointer()->ContainsMatchingBioseq(id);
    }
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

bool CTSE_ScopeInfo::HasResolvedBioseq(const CSeq_id_Handle& id) const
{
    return m_BioseqById.find(id) != m_BioseqById.end();
}

// upper_bound puts the new record behind earlier ones with the same id, so equal ids keep the
// order in which they were indexed.
void CTSE_ScopeInfo::x_IndexBioseq(const CSeq_id_Handle& id, CBioseq_ScopeInfo* info)
{
    m_BioseqById.insert(m_BioseqById.upper_bound(id),
                        std::make_pair(id, CRef<CBioseq_ScopeInfo>(info)));
}

void CTSE_ScopeInfo::x_UnindexBioseq(const CSeq_id_Handle& id,
                                     const CBioseq_ScopeInfo* info)
{
    // Several records can share an id, so the pointer decides which one goes. A record that is not
    // listed is ignored.
    auto range = m_BioseqById.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.GetPointer() == info) {
            m_BioseqById.erase(it);
            return;
        }
    }
}

// Looking under the first id is enough, because a record with the same list is indexed under that
// id too. The whole lists must be equal, order included. An empty list finds nothing.
CRef<CBioseq_ScopeInfo> CTSE_ScopeInfo::x_FindBioseqInfo(const TIds& ids) const
{
    if (!ids.empty()) {
        auto range = m_BioseqById.equal_range(ids.front());
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second->GetIds() == ids) {
                return it->second;
            }
        }
    }
    return CRef<CBioseq_ScopeInfo>();
}

CRef<CBioseq_ScopeInfo> CTSE_ScopeInfo::x_CreateBioseqInfo(const TIds& ids)
{
    return CRef<CBioseq_ScopeInfo>(new CBioseq_ScopeInfo(*this, ids));
}

CRef<CBioseq_ScopeInfo> CTSE_ScopeInfo::GetBioseqInfo(const SSeqMatch_Scope& match)
{
    const CBioseq_Info& seq = *match.m_Bioseq;
    CMutexGuard guard(m_TSE_LockMutex);
    const TIds& ids = seq.GetId();
    CRef<CBioseq_ScopeInfo> info = x_FindBioseqInfo(ids);
    if (!info) {
        info = x_CreateBioseqInfo(ids);
    }
    return info;
}

// Keeps one record per object: operator[] makes an empty slot for a new object, filled under the
// same mutex, so handles to the object share it. A record whose last handle went has no
// m_TSE_Handle and gets a new one here, so it holds the entry again.
template<class TInfo, class TObject>
CScopeInfo_Ref<TInfo> CTSE_ScopeInfo::x_GetScopeLock(const CTSE_Handle& tse,
                                                     const TObject& info)
{
    CMutexGuard guard(m_TSE_LockMutex);
    CRef<CScopeInfo_Base>& slot = m_ScopeInfoMap[CConstRef<CTSE_Info_Object>(&info)];
    if (!slot) {
        slot.Reset(new TInfo(tse, info));
    }
    TInfo& ret = dynamic_cast<TInfo&>(*slot);
    if (!ret.m_TSE_Handle) {
        ret.m_TSE_Handle = tse;
    }
    return CScopeInfo_Ref<TInfo>(ret);
}

CScopeInfo_Ref<CSeq_entry_ScopeInfo>
CTSE_ScopeInfo::GetScopeLock(const CTSE_Handle& tse, const CSeq_entry_Info& info)
{
    return x_GetScopeLock<CSeq_entry_ScopeInfo>(tse, info);
}

CScopeInfo_Ref<CSeq_annot_ScopeInfo>
CTSE_ScopeInfo::GetScopeLock(const CTSE_Handle& tse, const CSeq_annot_Info& info)
{
    return x_GetScopeLock<CSeq_annot_ScopeInfo>(tse, info);
}

CScopeInfo_Ref<CBioseq_set_ScopeInfo>
CTSE_ScopeInfo::GetScopeLock(const CTSE_Handle& tse, const CBioseq_set_Info& info)
{
    return x_GetScopeLock<CBioseq_set_ScopeInfo>(tse, info);
}

// Brings a record to the state a handle needs: bound to its bioseq and holding the entry. One
// argument may be null, but not both: the record is found from the bioseq's ids, or the bioseq
// from the record's first id.
CScopeInfo_Ref<CBioseq_ScopeInfo>
CTSE_ScopeInfo::GetBioseqLock(CRef<CBioseq_ScopeInfo> info,
                              CConstRef<CBioseq_Info> bioseq)
{
    CMutexGuard guard(m_TSE_LockMutex);
    // held for the call: taking it loads the entry when it was released
    TTSE_ScopeUserLock self(this);
    if (!info) {
        const TIds& ids = bioseq.GetNonNullPointer()->GetId();
        // Without ids the id index can't lead to the record, so the object itself is the key, as
        // in x_GetScopeLock.
        if (ids.empty()) {
            CRef<CScopeInfo_Base>& slot =
                m_ScopeInfoMap[CConstRef<CTSE_Info_Object>(bioseq.GetPointer())];
            if (!slot) {
                CRef<CBioseq_ScopeInfo> made(new CBioseq_ScopeInfo(*this));
                made->m_ObjectInfo.Reset(bioseq.GetPointer());
                slot = made;
            }
            info.Reset(&dynamic_cast<CBioseq_ScopeInfo&>(*slot));
        }
        else {
            info = x_FindBioseqInfo(ids);
            if (!info) {
                info = x_CreateBioseqInfo(ids);
            }
        }
    }
    // Binds a record that lost its object in a release, or had none so far, to the object in the
    // data that is loaded now.
    if (!info->HasObject()) {
        if (!bioseq) {
            bioseq = m_TSE_Lock.GetNonNullPointer()->FindBioseq(
                info->GetIds().empty() ? CSeq_id_Handle() : info->GetIds().front());
        }
        if (!bioseq) {
            CObject::ThrowNullPointerException();
        }
        m_ScopeInfoMap.insert(std::make_pair(CConstRef<CTSE_Info_Object>(bioseq.GetPointer()),
                                             CRef<CScopeInfo_Base>(info.GetPointer())));
        info->x_SetLock(self, *bioseq);
    }
    if (!info->m_TSE_Handle) {
        info->m_TSE_Handle = CTSE_Handle(self);
    }
    // The record now holds the entry through m_TSE_Handle, so giving up self does not bring the
    // count to zero.
    CScopeInfo_Ref<CBioseq_ScopeInfo> ret(*info);
    self.Reset();
    return ret;
}

// Gives back a record's hold on the entry once no handle refers to it. The counter is read under
// the mutex, since another thread may have taken the record meanwhile. scope and self are declared
// outside the guard, so both objects outlive the unlocking at the end of the inner block.
void CTSE_ScopeInfo::RemoveLastInfoLock(CScopeInfo_Base& info)
{
    CRef<CScope_Impl> scope;
    CRef<CTSE_ScopeInfo> self;
    {{
        CUnlockedTSEsGuard guard;
        CTSE_Handle handle;
        {{
            CMutexGuard mutex_guard(m_TSE_LockMutex);
            if (!info.m_TSE_Handle || info.m_LockCounter.load() != 0) {
                return;
            }
            if (CDataSource_ScopeInfo* ds = m_DS_Info.load()) {
                if (ds->IsAttached()) {
                    scope.Reset(&ds->GetScopeImpl());
                }
            }
            self.Reset(this);
            // the user lock goes after the mutex, inside the guard
            handle = info.m_TSE_Handle;
            info.m_TSE_Handle.Reset();
        }}
    }}
}

// Moves the record from the original entry to its editable copy in new_ds. The object records are
// set aside, the entry leaves the old source, each record is pointed at the copy of its object,
// and the entry is attached to the new source. Handles refer to the records, so they go on working
// and now reach the copy.
void CTSE_ScopeInfo::SetEditTSE(const CTSE_Lock& new_tse_lock,
                                CDataSource_ScopeInfo& new_ds)
{
    CUnlockedTSEsGuard guard;
    // Both map mutexes before the record's (they are taken again inside,
    // recursively), so the usual order holds here too; the record is
    // never seen detached without its mutex held.
    CRef<CDataSource_ScopeInfo> old_ds(&GetDSInfo());
    CMutexGuard old_map_guard(old_ds->GetTSE_InfoMapMutex());
    CMutexGuard new_map_guard(new_ds.GetTSE_InfoMapMutex());
    CMutexGuard mutex_guard(m_TSE_LockMutex);
    // the old objects are the keys of the records: keep them alive
    CTSE_Lock old_tse_lock = m_TSE_Lock;
    TScopeInfoMap old_infos;
    TBioseqById old_bioseqs;
    CTSE_Info& new_tse = const_cast<CTSE_Info&>(*new_tse_lock);
    // Checked before anything is moved, so a failure here leaves the record as it was.
    if (!new_tse.m_BaseTSE) {
        // only an editable copy knows which node became which
        CObject::ThrowNullPointerException();
    }
    CTSE_Info::TObjectCopyMap& copies = new_tse.m_BaseTSE->m_ObjectMap;
    // moved aside, the records are neither reset nor detached on leaving
    old_infos.swap(m_ScopeInfoMap);
    old_bioseqs.swap(m_BioseqById);
    old_ds->RemoveFromHistory(*this, false);
    if (m_UnloadedInfo) {
        m_UnloadedInfo.reset();
        // the permanent count of an entry that is never unloaded
        m_TSE_LockCounter.fetch_add(1);
    }
    for (auto& entry : old_infos) {
        CConstRef<CTSE_Info_Object> new_object;
        auto copy = copies.find(CConstRef<CObject>(entry.first.GetPointer()));
        if (copy == copies.end()) {
            // the top entry is the entry info itself, not in the map
            new_object.Reset(&new_tse);
        }
        else {
            new_object.Reset(&dynamic_cast<CTSE_Info_Object&>(*copy->second));
        }
        entry.second->m_ObjectInfo = new_object;
        m_ScopeInfoMap.insert(TScopeInfoMap::value_type(new_object, entry.second));
    }
    // The id index points to records and not to objects, so it needs no translation and goes back
    // unchanged.
    m_BioseqById.swap(old_bioseqs);
    new_ds.AttachTSE(*this, new_tse_lock);
    copies.clear();
}

// Marks a blob as replaced, so that GetTSE_Lock no longer gives it out. A record marks at most one
// blob, hence the restore first. If the blob is marked already, m_ReplacedTSE is emptied, so this
// record will not later erase a mark that another one set.
void CTSE_ScopeInfo::ReplaceTSE(const CTSE_Info& old_tse)
{
    RestoreReplacedTSE();
    m_ReplacedTSE = old_tse.GetBlobId();
    if (!GetDSInfo().m_ReplacedTSEs.insert(m_ReplacedTSE).second) {
        m_ReplacedTSE = CBlobIdKey();
        ERR_POST(Error << "CTSE_ScopeInfo::ReplaceTSE(" << old_tse.GetDescription()
                 << "): already replaced");
    }
}

void CTSE_ScopeInfo::RestoreReplacedTSE(void)
{
    if (m_ReplacedTSE) {
        GetDSInfo().m_ReplacedTSEs.erase(m_ReplacedTSE);
        m_ReplacedTSE = CBlobIdKey();
    }
}

// Called when the object has left the tree. Records whose object no longer belongs to this TSE are
// detached, taken from the map and kept in info.m_DetachedInfo for x_RestoreAdded. If an entry
// with a sequence and one annotation is removed and the three have records, the entry's record
// keeps two pairs.
void CTSE_ScopeInfo::x_SaveRemoved(CScopeInfo_Base& info)
{
    CRef<CScopeInfo_Base::TDetachedInfo> saved(new CScopeInfo_Base::TDetachedInfo);
    const CTSE_Info* tse = m_TSE_Lock.GetNonNullPointer();
    for (TScopeInfoMap::iterator it = m_ScopeInfoMap.begin(); it != m_ScopeInfoMap.end(); ) {
        const CTSE_Info_Object& object = *it->first;
        if (object.HasTSE_Info() && &object.GetTSE_Info() == tse) {
            ++it;
            continue;
        }
        CScopeInfo_Base& removed = *it->second;
        removed.m_TSE_Handle.Reset();
        removed.x_DetachTSE(this);
        // Stored in its own list, info would hold a reference to itself and not be freed.
        if (&removed != &info) {
            saved->GetData().push_back(CScopeInfo_Base::TDetachedPair(it->first, it->second));
        }
        it = m_ScopeInfoMap.erase(it);
    }
    info.m_DetachedInfo.Reset(saved.GetPointer());
}

// The reverse of x_SaveRemoved. child must come from an earlier removal: without a saved list this
// throws. child joins the list and is treated like the rest, and the restored records take the
// parent's entry handle, so they hold the TSE they were moved to.
void CTSE_ScopeInfo::x_RestoreAdded(CScopeInfo_Base& parent, CScopeInfo_Base& child)
{
    CRef<CScopeInfo_Base::TDetachedInfo> saved(
        &dynamic_cast<CScopeInfo_Base::TDetachedInfo&>(
            *child.m_DetachedInfo.GetNonNullPointer()));
    CConstRef<CTSE_Info_Object> object(child.m_ObjectInfo.GetNonNullPointer());
    child.m_DetachedInfo.Reset();
    saved->GetData().push_back(CScopeInfo_Base::TDetachedPair(object, CRef<CScopeInfo_Base>(&child)));
    for (auto& entry : saved->GetData()) {
        CScopeInfo_Base& info = *entry.second;
        // records no handle holds are made anew on next use
        if (info.m_LockCounter.load() == 0) {
            continue;
        }
        info.x_AttachTSE(this);
        m_ScopeInfoMap.insert(entry);
        info.m_TSE_Handle = parent.m_TSE_Handle;
    }
}

void CTSE_ScopeInfo::x_CheckAdded(CScopeInfo_Base&, CScopeInfo_Base&)
{
}

namespace {

template<class TInfo>
TInfo& s_ObjectOf(const CScopeInfo_Base& info)
{
    if (!info.HasObject()) {
        CObject::ThrowNullPointerException();
    }
    return const_cast<TInfo&>(static_cast<const TInfo&>(info.GetObjectInfo_Base()));
}

// The entry tree takes the object back first; then the records kept at its
// removal come back.
template<class TStep>
void s_AddUnder(CTSE_ScopeInfo& tse, CScopeInfo_Base& parent, CScopeInfo_Base& child,
                TStep step)
{
    // Tree and records change under one mutex. If step throws, x_RestoreAdded does not run and
    // child keeps its saved list.
    CMutexGuard guard(tse.m_TSE_LockMutex);
    tse.x_CheckAdded(parent, child);
    step();
    tse.x_RestoreAdded(parent, child);
}

} // namespace

void CTSE_ScopeInfo::RemoveEntry(CSeq_entry_ScopeInfo& entry)
{
    CMutexGuard guard(m_TSE_LockMutex);
    CSeq_entry_Info& info = s_ObjectOf<CSeq_entry_Info>(entry);
    // The tree changes first, because x_SaveRemoved tells removed objects by their lost TSE. The
    // entry must have a parent set; CScope_Impl::RemoveEntry sends top entries another way.
    const_cast<CBioseq_set_Info&>(info.GetParentBioseq_set_Info())
        .RemoveEntry(CRef<CSeq_entry_Info>(&info));
    x_SaveRemoved(entry);
}

void CTSE_ScopeInfo::RemoveAnnot(CSeq_annot_ScopeInfo& annot)
{
    CMutexGuard guard(m_TSE_LockMutex);
    CSeq_annot_Info& info = s_ObjectOf<CSeq_annot_Info>(annot);
    info.GetParentBioseq_Base_Info().RemoveAnnot(CRef<CSeq_annot_Info>(&info));
    x_SaveRemoved(annot);
}

void CTSE_ScopeInfo::AddEntry(CBioseq_set_ScopeInfo& parent, CSeq_entry_ScopeInfo& entry,
                              int index)
{
    s_AddUnder(*this, parent, entry, [&]() {
        s_ObjectOf<CBioseq_set_Info>(parent).AddEntry(
            CRef<CSeq_entry_Info>(&s_ObjectOf<CSeq_entry_Info>(entry)), index, true);
    });
}

void CTSE_ScopeInfo::AddAnnot(CSeq_entry_ScopeInfo& parent, CSeq_annot_ScopeInfo& annot)
{
    s_AddUnder(*this, parent, annot, [&]() {
        s_ObjectOf<CSeq_entry_Info>(parent).AddAnnot(
            CRef<CSeq_annot_Info>(&s_ObjectOf<CSeq_annot_Info>(annot)));
    });
}

void CTSE_ScopeInfo::SelectSet(CSeq_entry_ScopeInfo& entry, CBioseq_set_ScopeInfo& set)
{
    s_AddUnder(*this, entry, set, [&]() {
        s_ObjectOf<CSeq_entry_Info>(entry).SelectSet(s_ObjectOf<CBioseq_set_Info>(set));
    });
}

void CTSE_ScopeInfo::SelectSeq(CSeq_entry_ScopeInfo& entry, CBioseq_ScopeInfo& seq)
{
    s_AddUnder(*this, entry, seq, [&]() {
        s_ObjectOf<CSeq_entry_Info>(entry).SelectSeq(s_ObjectOf<CBioseq_Info>(seq));
    });
}

void CTSE_ScopeInfo::ResetEntry(CSeq_entry_ScopeInfo& entry)
{
    CMutexGuard guard(m_TSE_LockMutex);
    const CSeq_entry_Info& info =
        static_cast<const CSeq_entry_Info&>(entry.GetObjectInfo_Base());
    // The content's record is locked before Reset, so there is a record to save the detached ones
    // in, and the content stays alive when the entry lets go of it. An entry with nothing selected
    // is left as it is.
    CScopeInfo_Ref<CBioseq_set_ScopeInfo> set_lock;
    CScopeInfo_Ref<CBioseq_ScopeInfo> seq_lock;
    CScopeInfo_Base* content = 0;
    switch (info.Which()) {
    case CSeq_entry::e_Set:
        set_lock = GetScopeLock(entry.GetTSE_Handle(), info.GetSet());
        content = &*set_lock;
        break;
    case CSeq_entry::e_Seq:
        seq_lock = GetBioseqLock(CRef<CBioseq_ScopeInfo>(),
                                 CConstRef<CBioseq_Info>(&info.GetSeq()));
        content = &*seq_lock;
        break;
    default:
        return;
    }
    const_cast<CSeq_entry_Info&>(info).Reset();
    x_SaveRemoved(*content);
}

// Makes this entry hold another one, so the other stays loaded until ReleaseUsedTSEs. Refused are
// the entry itself, one that is never unloaded, one that already has a user, one that would close
// a circle, and a call while this entry's own count is zero.
bool CTSE_ScopeInfo::AddUsedTSE(const TTSE_ScopeUserLock& used) const
{
    // Declared before the mutex guard, so on a refusal it is released after the mutex is free.
    // Unlocking can lead to ReleaseUsedTSEs, which takes the same mutex.
    TTSE_ScopeInternalLock add_lock(used.GetNonNullPointer());
    CTSE_ScopeInfo& add = *add_lock;
    if (&add == this || !add.CanBeUnloaded() || m_TSE_LockCounter.load() == 0) {
        return false;
    }
    CFastMutexGuard guard(s_UsedTSE_Mutex);
    if (add.m_UsedByTSE) {
        return false;
    }
    // Follows the chain of users upward from this entry. If A is used by B and A is asked to add
    // B, the walk reaches B and the answer is false; otherwise the two would keep each other
    // loaded.
    for (const CTSE_ScopeInfo* p = this; p; p = p->m_UsedByTSE) {
        if (p == &add) {
            return false;
        }
    }
    TTSE_ScopeInternalLock& slot = m_UsedTSE_Set[CConstRef<CTSE_ScopeInfo>(&add)];
    add.m_UsedByTSE = const_cast<CTSE_ScopeInfo*>(this);
    slot.Swap(add_lock);
    return true;
}

void CTSE_ScopeInfo::ReleaseUsedTSEs(void)
{
    // Both locals are destroyed after the block below, so the unlocking runs without the mutex. It
    // can come back to this method for the released entries, and a fast mutex can't be taken twice
    // by one thread.
    TUsedTSE_LockSet released;
    TTSE_ScopeInternalLock used_by;
    {{
        CFastMutexGuard guard(s_UsedTSE_Mutex);
        for (auto& entry : m_UsedTSE_Set) {
            entry.second->m_UsedByTSE = 0;
        }
        released.swap(m_UsedTSE_Set);
        if (CTSE_ScopeInfo* user = m_UsedByTSE) {
            auto it = user->m_UsedTSE_Set.find(CConstRef<CTSE_ScopeInfo>(this));
            if (it != user->m_UsedTSE_Set.end()) {
                used_by.Swap(it->second);
                user->m_UsedTSE_Set.erase(it);
            }
            m_UsedByTSE = 0;
        }
    }}
}

void CTSE_ScopeInfo::SetTSE_Lock(const CTSE_Lock& lock)
{
    if (!HasTSE_Lock()) {
        CMutexGuard guard(m_TSE_LockMutex);
        x_SetTSE_Lock(lock);
    }
}

void CTSE_ScopeInfo::x_SetTSE_Lock(const CTSE_Lock& lock)
{
    if (!m_HasTSE_Lock.load() && lock) {
        m_TSE_Lock = lock;
        m_HasTSE_Lock.store(true);
        GetDSInfo().AddTSE_Lock(lock);
    }
}

// Unlike ResetTSE_Lock, it does not tell the data source record, whose lock set ResetDS clears as
// a whole.
void CTSE_ScopeInfo::DropTSE_Lock(void)
{
    if (HasTSE_Lock()) {
        CMutexGuard guard(m_TSE_LockMutex);
        m_HasTSE_Lock.store(false);
        m_TSE_Lock.Reset();
    }
}

void CTSE_ScopeInfo::ResetTSE_Lock(void)
{
    if (HasTSE_Lock()) {
        CMutexGuard guard(m_TSE_LockMutex);
        x_ResetTSE_Lock();
    }
}

void CTSE_ScopeInfo::x_ResetTSE_Lock(void)
{
    if (m_HasTSE_Lock.load()) {
        CTSE_Lock lock;
        // Moved to a local, so the data stays alive until RemoveTSE_Lock has taken it from the set
        // and shown it to an active guard.
        lock.Swap(m_TSE_Lock);
        m_HasTSE_Lock.store(false);
        if (CDataSource_ScopeInfo* ds = m_DS_Info.load()) {
            ds->RemoveTSE_Lock(lock);
        }
    }
}

// Drops the data of an entry that nobody holds. The count and the lock are tested again under the
// mutex, as both may have changed since the first test. Used entries are released before that,
// outside the mutex.
void CTSE_ScopeInfo::ForgetTSE_Lock(void)
{
    if (m_TSE_LockCounter.load() != 0) {
        return;
    }
    ReleaseUsedTSEs();
    if (!HasTSE_Lock()) {
        return;
    }
    CMutexGuard guard(m_TSE_LockMutex);
    if (m_TSE_LockCounter.load() != 0 || !m_HasTSE_Lock.load()) {
        return;
    }
    for (auto& entry : m_ScopeInfoMap) {
        entry.second->m_ObjectInfo.Reset();
        const CScopeInfo_Base::TIndexIds* ids = entry.second->GetIndexIds();
        // A record with ids stays attached and indexed, so the next lookup by id finds it and
        // GetBioseqLock binds it to the reloaded object. A record without ids can be found by its
        // object alone, and that object is going away.
        if (!ids || ids->empty()) {
            entry.second->x_DetachTSE(this);
        }
    }
    m_ScopeInfoMap.clear();
    x_ResetTSE_Lock();
}

void CTSE_ScopeInfo::RemoveFromHistory(int action, bool drop_from_ds)
{
    // The action matters for a locked entry: eLocked_Keep returns, eLocked_Throw raises
    // eLockedData, and other values go on and detach the entry under its handles.
    if (IsLocked()) {
        switch (action) {
        case CScope::eLocked_Keep:
            return;
        case CScope::eLocked_Throw:
            VORN_THROW(CObjMgrException, eLockedData,
                       "Cannot remove TSE from scope's history because it's locked");
        default:
            break;
        }
    }
    CUnlockedTSEsGuard guard;
    GetDSInfo().RemoveFromHistory(*this, drop_from_ds);
}

/////////////////////////////////////////////////////////////////////////////
// CUnlockedTSEsGuard

CUnlockedTSEsGuard::CUnlockedTSEsGuard(void)
{
    if (!s_ActiveGuard) {
        s_ActiveGuard = this;
    }
}

CUnlockedTSEsGuard::~CUnlockedTSEsGuard(void)
{
    if (s_ActiveGuard != this) {
        return;
    }
    // Dropping locks can release further entries, whose locks are saved in this same guard, so the
    // loop runs until a round adds nothing. The plain TSE references go last, when the internal
    // unlocking is over.
    while (!m_UnlockedTSEsInternal.empty()) {
        TUnlockedTSEsInternal locks;
        locks.swap(m_UnlockedTSEsInternal);
        locks.clear();
    }
    s_ActiveGuard = 0;
    m_UnlockedTSEsLock.clear();
}

void CUnlockedTSEsGuard::SaveLock(const CTSE_Lock& lock)
{
    if (VORN_PARAM_TYPE(OBJMGR, SCOPE_POSTPONE_DELETE)::GetDefault() == 0 ||
        !s_ActiveGuard || !lock) {
        return;
    }
    // A reference to the TSE is kept, not its lock: this postpones the destruction of the object
    // but not the unlocking.
    s_ActiveGuard->m_UnlockedTSEsLock.push_back(CConstRef<CTSE_Info>(lock.GetPointer()));
}

void CUnlockedTSEsGuard::SaveInternal(const TTSE_ScopeInternalLock& lock)
{
    if (VORN_PARAM_TYPE(OBJMGR, SCOPE_POSTPONE_DELETE)::GetDefault() == 0 ||
        !s_ActiveGuard) {
        return;
    }
    // The lock itself is copied, so the entry's count stays above zero until the outermost guard
    // ends.
    s_ActiveGuard->m_UnlockedTSEsInternal.push_back(lock);
}

void CUnlockedTSEsGuard::SaveInternal(const TUnlockedTSEsInternal& locks)
{
    if (VORN_PARAM_TYPE(OBJMGR, SCOPE_POSTPONE_DELETE)::GetDefault() == 0 ||
        !s_ActiveGuard) {
        return;
    }
    s_ActiveGuard->m_UnlockedTSEsInternal.insert(
        s_ActiveGuard->m_UnlockedTSEsInternal.end(), locks.begin(), locks.end());
}

/////////////////////////////////////////////////////////////////////////////
// CDataSource_ScopeInfo

CDataSource_ScopeInfo::CDataSource_ScopeInfo(CScope_Impl& scope, CDataSource& ds)
    : m_Scope(&scope), m_DataSource(&ds), m_CanBeUnloaded(false),
      m_CanBeEdited(!ds.GetDataLoader() && !ds.GetSharedObject()),
      m_CanRemoveOnResetHistory(false), m_NextTSEIndex(0)
{
    // Entries are released just when the loader can fetch a blob again by its id; without that,
    // dropped data could not be brought back.
    m_CanBeUnloaded = VORN_PARAM_TYPE(OBJMGR, SCOPE_AUTORELEASE)::GetDefault() &&
        ds.GetDataLoader() && ds.GetDataLoader()->CanGetBlobById();
    m_TSE_UnlockQueue.m_MaxSize =
        VORN_PARAM_TYPE(OBJMGR, SCOPE_AUTORELEASE_SIZE)::GetDefault();
}

CDataSource_ScopeInfo::~CDataSource_ScopeInfo(void)
{
}

CScope_Impl& CDataSource_ScopeInfo::GetScopeImpl(void) const
{
    CScope_Impl* scope = m_Scope.load();
    if (!scope) {
        VORN_THROW(CCoreException, eNullPtr,
                   "CDataSource_ScopeInfo is not attached to CScope");
    }
    return *scope;
}

bool CDataSource_ScopeInfo::IsConst(void) const
{
    return !m_CanBeEdited && !m_DataSource->GetDataLoader() &&
        !m_DataSource->GetSharedObject();
}

void CDataSource_ScopeInfo::AttachTSE(CTSE_ScopeInfo& tse, const CTSE_Lock& lock)
{
    CMutexGuard guard(m_TSE_InfoMapMutex);
    m_TSE_InfoMap.insert(std::make_pair(lock->GetBlobId(), CRef<CTSE_ScopeInfo>(&tse)));
    if (m_CanBeUnloaded) {
        x_IndexTSE(tse);
    }
    // Has to precede SetTSE_Lock, which registers the lock in the data source record that
    // m_DS_Info points to.
    tse.m_DS_Info.store(this);
    tse.SetTSE_Lock(lock);
}

// The marks are looked up in the last record of the m_EditDS chain; a record without m_EditDS
// looks in its own set.
bool CDataSource_ScopeInfo::TSEIsReplaced(const CBlobIdKey& blob_id) const
{
    const CDataSource_ScopeInfo* info = this;
    while (info->m_EditDS) {
        info = info->m_EditDS.GetPointer();
    }
    return info->m_ReplacedTSEs.count(blob_id) != 0;
}

void CDataSource_ScopeInfo::x_TakeFromQueue(const CTSE_ScopeInfo& tse)
{
    // Declared before the guard and so destroyed after it: the queue's lock is given up with the
    // queue mutex free.
    TTSE_ScopeInternalLock unlocked;
    CMutexGuard guard(m_TSE_UnlockQueueMutex);
    auto it = m_TSE_UnlockQueue.m_Index.find(&tse);
    if (it != m_TSE_UnlockQueue.m_Index.end()) {
        // the caller's own count keeps the record above zero meanwhile
        unlocked.Swap(it->second->second);
        m_TSE_UnlockQueue.m_Queue.erase(it->second);
        m_TSE_UnlockQueue.m_Index.erase(it);
    }
}

// Turns a data source lock into a scope lock and makes the entry's record on first use. A blob
// replaced by an edited copy gives an empty lock, which x_SetMatch treats as not found.
TTSE_ScopeUserLock CDataSource_ScopeInfo::GetTSE_Lock(const CTSE_Lock& lock)
{
    TTSE_ScopeUserLock ret;
    const CBlobIdKey& blob_id = lock->GetBlobId();
    if (m_EditDS && TSEIsReplaced(blob_id)) {
        return ret;
    }
    CMutexGuard guard(m_TSE_InfoMapMutex);
    CRef<CTSE_ScopeInfo>& slot = m_TSE_InfoMap[blob_id];
    if (!slot) {
        slot.Reset(new CTSE_ScopeInfo(*this, lock, m_NextTSEIndex++, m_CanBeUnloaded));
        if (m_CanBeUnloaded) {
            x_IndexTSE(*slot);
        }
    }
    CRef<CTSE_ScopeInfo> tse = slot;
    // While this temporary count is held, taking the record out of the queue can't bring the count
    // to zero and drop the data before ret has its own lock.
    tse->m_TSE_LockCounter.fetch_add(1);
    x_TakeFromQueue(*tse);
    tse->SetTSE_Lock(lock);
    ret.Reset(tse.GetPointer());
    tse->m_TSE_LockCounter.fetch_sub(1);
    return ret;
}

void CDataSource_ScopeInfo::AddTSE_Lock(const CTSE_Lock& lock)
{
    CMutexGuard guard(m_TSE_LockSetMutex);
    m_TSE_LockSet.AddLock(lock);
}

void CDataSource_ScopeInfo::RemoveTSE_Lock(const CTSE_Lock& lock)
{
    CUnlockedTSEsGuard::SaveLock(lock);
    CMutexGuard guard(m_TSE_LockSetMutex);
    m_TSE_LockSet.RemoveLock(lock);
}

namespace {
// Shared tail of several lookups. It must run without the lock set mutex, because GetTSE_Lock
// takes the map mutex, which comes earlier in the order.
template<class TPair, class TFound>
TPair s_ScopeFound(CDataSource_ScopeInfo& ds_info, TFound found)
{
    TPair ret;
    if (found.first) {
        ret.first = found.first;
        ret.second = ds_info.GetTSE_Lock(found.second);
    }
    return ret;
}
}

TTSE_ScopeUserLock CDataSource_ScopeInfo::FindTSE_Lock(const CSeq_entry& tse)
{
    CTSE_Lock lock;
    {{
        CMutexGuard guard(m_TSE_LockSetMutex);
        lock = m_DataSource->FindTSE_Lock(tse, m_TSE_LockSet);
    }}
    return lock ? GetTSE_Lock(lock) : TTSE_ScopeUserLock();
}

CDataSource_ScopeInfo::TEntryInfoLock
CDataSource_ScopeInfo::GetSeq_entry_Lock(const CBlobIdKey& blob_id)
{
    CDataSource::TEntryInfoLock found = m_DataSource->GetSeq_entry_Lock(blob_id);
    return s_ScopeFound<TEntryInfoLock>(*this, found);
}

CDataSource_ScopeInfo::TEntryInfoLock
CDataSource_ScopeInfo::FindSeq_entry_Lock(const CSeq_entry& entry)
{
    CDataSource::TEntryInfoLock found;
    {{
        CMutexGuard guard(m_TSE_LockSetMutex);
        found = m_DataSource->FindSeq_entry_Lock(entry, m_TSE_LockSet);
    }}
    return s_ScopeFound<TEntryInfoLock>(*this, found);
}

CDataSource_ScopeInfo::TAnnotInfoLock
CDataSource_ScopeInfo::FindSeq_annot_Lock(const CSeq_annot& annot)
{
    CDataSource::TAnnotInfoLock found;
    {{
        CMutexGuard guard(m_TSE_LockSetMutex);
        found = m_DataSource->FindSeq_annot_Lock(annot, m_TSE_LockSet);
    }}
    return s_ScopeFound<TAnnotInfoLock>(*this, found);
}

CDataSource_ScopeInfo::TSetInfoLock
CDataSource_ScopeInfo::FindBioseq_set_Lock(const CBioseq_set& seqset)
{
    CDataSource::TSetInfoLock found;
    {{
        CMutexGuard guard(m_TSE_LockSetMutex);
        found = m_DataSource->FindBioseq_set_Lock(seqset, m_TSE_LockSet);
    }}
    return s_ScopeFound<TSetInfoLock>(*this, found);
}

CDataSource_ScopeInfo::TFeatInfoLock
CDataSource_ScopeInfo::FindSeq_feat_Lock(const CSeq_id_Handle& id, TSeqPos pos,
                                         const CSeq_feat& feat)
{
    CDataSource::TFeatInfoLock found = m_DataSource->FindSeq_feat_Lock(id, pos, feat);
    TFeatInfoLock ret;
    ret.first = s_ScopeFound<TAnnotInfoLock>(*this, found.first);
    ret.second = found.second;
    return ret;
}

CDataSource_ScopeInfo::TBioseqInfoLock
CDataSource_ScopeInfo::FindBioseq_Lock(const CBioseq& bioseq)
{
    CDataSource::TBioseqInfoLock found;
    {{
        CMutexGuard guard(m_TSE_LockSetMutex);
        found = m_DataSource->FindBioseq_Lock(bioseq, m_TSE_LockSet);
    }}
    TBioseqInfoLock ret;
    if (found.first) {
        TTSE_ScopeUserLock tse = GetTSE_Lock(found.second);
        ret = tse.GetNonNullPointer()->GetBioseqLock(CRef<CBioseq_ScopeInfo>(),
                                                     found.first);
    }
    return ret;
}

// Used for sources whose entries can be unloaded. The entry stays listed under its ids after a
// release, so a later lookup can still choose it and load it again.
void CDataSource_ScopeInfo::x_IndexTSE(CTSE_ScopeInfo& tse)
{
    for (const auto& id : tse.GetBioseqsIds()) {
        m_TSE_BySeqId.insert(m_TSE_BySeqId.upper_bound(id),
                             std::make_pair(id, CRef<CTSE_ScopeInfo>(&tse)));
    }
}

void CDataSource_ScopeInfo::x_UnindexTSE(const CTSE_ScopeInfo& tse)
{
    for (const auto& id : tse.GetBioseqsIds()) {
        auto range = m_TSE_BySeqId.equal_range(id);
        for (auto it = range.first; it != range.second; ) {
            if (it->second.GetPointer() == &tse) {
                it = m_TSE_BySeqId.erase(it);
            }
            else {
                ++it;
            }
        }
    }
}

// An entry where the id already has a record wins, which keeps a scope with the entry it has used.
// Then the smaller blob order decides, then the lower load index, that is the record made first.
bool CDataSource_ScopeInfo::x_IsBetter(const CSeq_id_Handle& id,
                                       const CTSE_ScopeInfo& tse1,
                                       const CTSE_ScopeInfo& tse2)
{
    bool resolved1 = tse1.HasResolvedBioseq(id);
    bool resolved2 = tse2.HasResolvedBioseq(id);
    if (resolved1 != resolved2) {
        return resolved1;
    }
    CTSE_ScopeInfo::TBlobOrder order1 = tse1.GetBlobOrder();
    CTSE_ScopeInfo::TBlobOrder order2 = tse2.GetBlobOrder();
    if (order1 != order2) {
        return order1 < order2;
    }
    return tse1.GetLoadIndex() < tse2.GetLoadIndex();
}

CRef<CTSE_ScopeInfo>
CDataSource_ScopeInfo::x_FindBestTSEInIndex(const CSeq_id_Handle& id) const
{
    CRef<CTSE_ScopeInfo> ret;
    auto range = m_TSE_BySeqId.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (!ret || x_IsBetter(id, *it->second, *ret)) {
            ret = it->second;
        }
    }
    return ret;
}

void CDataSource_ScopeInfo::x_SetMatch(SSeqMatch_Scope& match, CTSE_ScopeInfo& tse,
                                       const CSeq_id_Handle& id) const
{
    match.m_Seq_id = id;
    // This user lock loads the entry if it was released, so it has to be taken before the TSE lock
    // is read for the search.
    match.m_TSE_Lock.Reset(&tse);
    match.m_Bioseq = tse.x_GetTSE_Lock().GetNonNullPointer()->FindBioseq(id);
}

void CDataSource_ScopeInfo::x_SetMatch(SSeqMatch_Scope& match,
                                       const SSeqMatch_DS& ds_match)
{
    match.m_TSE_Lock = GetTSE_Lock(ds_match.m_TSE_Lock);
    // A replaced entry gives an empty lock. The match is then wiped, so the original is not
    // offered beside its edited copy.
    if (!match.m_TSE_Lock) {
        match.m_Seq_id = CSeq_id_Handle();
        match.m_Bioseq.Reset();
    }
    else {
        match.m_Seq_id = ds_match.m_Seq_id;
        match.m_Bioseq = ds_match.m_Bioseq;
    }
}

// A source with unloadable entries asks its own index, where released entries are listed too, and
// locks just the winner. Other sources ask the data source, limited to the entries that this scope
// has locked, and compare the candidates by x_IsBetter.
SSeqMatch_Scope CDataSource_ScopeInfo::x_FindBestTSE(const CSeq_id_Handle& id)
{
    SSeqMatch_Scope ret;
    if (m_CanBeUnloaded) {
        CMutexGuard guard(m_TSE_InfoMapMutex);
        CRef<CTSE_ScopeInfo> tse = x_FindBestTSEInIndex(id);
        if (tse) {
            x_SetMatch(ret, *tse, id);
        }
        return ret;
    }
    std::vector<SSeqMatch_DS> matches;
    {{
        CMutexGuard guard(m_TSE_LockSetMutex);
        matches = m_DataSource->GetMatches(id, m_TSE_LockSet);
    }}
    for (const auto& ds_match : matches) {
        SSeqMatch_Scope match;
        x_SetMatch(match, ds_match);
        if (!match.m_Bioseq) {
            continue;
        }
        if (!ret.m_Bioseq || x_IsBetter(id, *match.m_TSE_Lock, *ret.m_TSE_Lock)) {
            ret.m_Seq_id = match.m_Seq_id;
            ret.m_Bioseq = match.m_Bioseq;
            ret.m_TSE_Lock = match.m_TSE_Lock;
        }
    }
    return ret;
}

// Tries matching ids when the exact one finds nothing. A candidate is skipped when the match in
// hand has the better id by IsBetter; otherwise it takes over if it leads to a sequence.
SSeqMatch_Scope CDataSource_ScopeInfo::x_GetSeqMatch(const CSeq_id_Handle& id)
{
    SSeqMatch_Scope ret = x_FindBestTSE(id);
    if (!ret.m_Bioseq && id.HaveMatchingHandles()) {
        TSeq_id_HandleSet hset;
        id.GetMatchingHandles(hset, CSeq_id_Handle::eAllowWeakMatch);
        for (const auto& h : hset) {
            if (h == id) {
                continue;
            }
            if (ret.m_Bioseq && ret.m_Seq_id.IsBetter(h)) {
                continue;
            }
            SSeqMatch_Scope match = x_FindBestTSE(h);
            if (match.m_Bioseq) {
                ret.m_Seq_id = match.m_Seq_id;
                ret.m_Bioseq = match.m_Bioseq;
                ret.m_TSE_Lock = match.m_TSE_Lock;
                ret.m_BlobState = match.m_BlobState;
            }
        }
    }
    return ret;
}

// What the scope already has goes first. The data source is asked just when nothing was found and
// get_flag is eGetBioseq_LoadIfNeeded; with other flags the empty match is returned.
SSeqMatch_Scope CDataSource_ScopeInfo::BestResolve(const CSeq_id_Handle& id,
                                                   int get_flag)
{
    SSeqMatch_Scope ret = x_GetSeqMatch(id);
    if (!ret.m_Bioseq && get_flag == CScope::eGetBioseq_LoadIfNeeded) {
        SSeqMatch_DS ds_match = m_DataSource->BestResolve(id);
        if (ds_match.m_Bioseq) {
            x_SetMatch(ret, ds_match);
        }
    }
    return ret;
}

SSeqMatch_Scope CDataSource_ScopeInfo::Resolve(const CSeq_id_Handle& id,
                                               CTSE_ScopeInfo& tse)
{
    SSeqMatch_Scope ret;
    x_SetMatch(ret, tse, id);
    return ret;
}

// Asks for the unresolved ids in one request and leaves resolved ones alone. An id that the data
// source does not find keeps its empty match; one found just in a replaced blob is erased from
// matches.
void CDataSource_ScopeInfo::GetBlobs(TSeqMatchMap& matches)
{
    CDataSource::TSeqMatchMap ds_matches;
    for (const auto& entry : matches) {
        if (!entry.second.m_Bioseq) {
            ds_matches[entry.first];
        }
    }
    if (ds_matches.empty()) {
        return;
    }
    m_DataSource->GetBlobs(ds_matches);
    for (const auto& entry : ds_matches) {
        if (!entry.second.m_Bioseq) {
            continue;
        }
        SSeqMatch_Scope& match = matches[entry.first];
        match = SSeqMatch_Scope();
        SSeqMatch_Scope found = x_GetSeqMatch(entry.first);
        match.m_Seq_id = found.m_Seq_id;
        match.m_Bioseq = found.m_Bioseq;
        match.m_TSE_Lock = found.m_TSE_Lock;
        x_SetMatch(match, entry.second);
        if (!match.m_Bioseq) {
            matches.erase(entry.first);
        }
    }
}

// Queues an entry whose last user lock went, so using it again soon needs no reload. With the
// default size of 10, the eleventh entry pushes out the one queued first, whose data is dropped
// when the evicted lock ends, unless someone else holds it.
void CDataSource_ScopeInfo::ReleaseTSELock(CTSE_ScopeInfo& tse)
{
    CUnlockedTSEsGuard guard;
    TTSE_ScopeInternalLock evicted;
    {{
        CMutexGuard queue_guard(m_TSE_UnlockQueueMutex);
        if (tse.m_TSE_LockCounter.load() != 0 || !tse.HasTSE_Lock()) {
            return;
        }
        if (m_TSE_UnlockQueue.m_Index.count(&tse)) {
            return;
        }
        SUnlockQueue::TQueue& queue = m_TSE_UnlockQueue.m_Queue;
        queue.push_back(std::make_pair(&tse, TTSE_ScopeInternalLock()));
        // the queue's own count: the record stays loaded while queued
        queue.back().second.Reset(&tse);
        m_TSE_UnlockQueue.m_Index[&tse] = --queue.end();
        if (m_TSE_UnlockQueue.m_Index.size() > m_TSE_UnlockQueue.m_MaxSize) {
            // Erased before pop_front, because the key is read from the front element.
            m_TSE_UnlockQueue.m_Index.erase(queue.front().first);
            evicted.Swap(queue.front().second);
            queue.pop_front();
        }
        if (evicted) {
            CUnlockedTSEsGuard::SaveInternal(evicted);
        }
    }}
}

void CDataSource_ScopeInfo::ForgetTSELock(CTSE_ScopeInfo& tse)
{
    if (tse.m_TSE_LockCounter.load() != 0 || !tse.HasTSE_Lock()) {
        return;
    }
    CUnlockedTSEsGuard guard;
    tse.ForgetTSE_Lock();
}

// Takes the entry out of the queue, then sees to its data: a given lock is used, and for an empty
// one the loader is asked again by blob id. The caller must hold a count, as x_TakeFromQueue
// relies on it.
void CDataSource_ScopeInfo::UpdateTSELock(CTSE_ScopeInfo& tse, CTSE_Lock lock)
{
    x_TakeFromQueue(tse);
    if (tse.HasTSE_Lock()) {
        return;
    }
    if (!lock && tse.m_UnloadedInfo) {
        lock = tse.m_UnloadedInfo->LockTSE();
    }
    tse.SetTSE_Lock(lock);
}

bool CDataSource_ScopeInfo::TSEIsInQueue(const CTSE_ScopeInfo& tse) const
{
    CMutexGuard guard(m_TSE_UnlockQueueMutex);
    return m_TSE_UnlockQueue.m_Index.count(&tse) != 0;
}

// The blob id and the ids are read before the data lock is reset, because a record that can't be
// unloaded finds its blob id through that lock. The caller must hold a reference to tse, since the
// map's may be the last one.
void CDataSource_ScopeInfo::RemoveFromHistory(CTSE_ScopeInfo& tse, bool drop_from_ds)
{
    tse.ReleaseUsedTSEs();
    CMutexGuard guard(m_TSE_InfoMapMutex);
    if (tse.CanBeUnloaded()) {
        x_UnindexTSE(tse);
    }
    CBlobIdKey blob_id = tse.GetBlobId();
    auto it = m_TSE_InfoMap.find(blob_id);
    if (it != m_TSE_InfoMap.end() && it->second.GetPointer() == &tse) {
        m_TSE_InfoMap.erase(it);
    }
    // A temporary count: leaving the queue must not drop the data early, and handles reset in
    // x_DetachDS must not queue the entry again.
    tse.m_TSE_LockCounter.fetch_add(1);
    x_TakeFromQueue(tse);
    if (m_CanRemoveOnResetHistory ||
        (drop_from_ds && !m_DataSource->GetDataLoader() &&
         !m_DataSource->GetSharedObject())) {
        // This plain reference keeps the TSE alive after its lock is reset, as DropStaticTSE still
        // needs the object.
        CConstRef<CTSE_Info> tse_info(tse.HasTSE_Lock()
                                      ? tse.GetTSE_Lock().GetPointer() : 0);
        tse.ResetTSE_Lock();
        if (tse_info) {
            m_DataSource->DropStaticTSE(const_cast<CTSE_Info&>(*tse_info));
        }
    }
    else {
        tse.ResetTSE_Lock();
    }
    // Comes before x_DetachDS, because it needs the link to the data source record.
    tse.RestoreReplacedTSE();
    tse.x_DetachDS();
    tse.m_TSE_LockCounter.fetch_sub(1);
}

// eLocked_Remove drops everything at once, locked or not. Otherwise entries go one by one, from a
// copied list, since each removal erases from the map. With eLocked_Throw the loop ends at the
// first locked entry, and those handled before it are already gone.
void CDataSource_ScopeInfo::ResetHistory(int action)
{
    if (action == CScope::eLocked_Remove) {
        ResetDS();
        return;
    }
    std::vector<CRef<CTSE_ScopeInfo> > infos;
    {{
        CMutexGuard guard(m_TSE_InfoMapMutex);
        for (auto& entry : m_TSE_InfoMap) {
            infos.push_back(entry.second);
        }
    }}
    CUnlockedTSEsGuard guard;
    for (auto& info : infos) {
        info->RemoveFromHistory(action, false);
    }
}

void CDataSource_ScopeInfo::ResetDS(void)
{
    CUnlockedTSEsGuard guard;
    CMutexGuard map_guard(m_TSE_InfoMapMutex);
    {{
        // These copies keep the counts up while the queue is emptied, so no unlocking runs under
        // the queue mutex. They then go to the guard, which was declared before the map guard and
        // so ends after it.
        CUnlockedTSEsGuard::TUnlockedTSEsInternal locks;
        {{
            CMutexGuard queue_guard(m_TSE_UnlockQueueMutex);
            for (auto& entry : m_TSE_UnlockQueue.m_Queue) {
                locks.push_back(entry.second);
            }
            m_TSE_UnlockQueue.m_Queue.clear();
            m_TSE_UnlockQueue.m_Index.clear();
        }}
        CUnlockedTSEsGuard::SaveInternal(locks);
    }}
    for (auto& entry : m_TSE_InfoMap) {
        // ReleaseTSELock turns away a record without a data lock, so handles reset in x_DetachDS
        // can't put it back into the emptied queue.
        entry.second->DropTSE_Lock();
        entry.second->x_DetachDS();
    }
    m_TSE_InfoMap.clear();
    m_TSE_BySeqId.clear();
    {{
        CMutexGuard lock_guard(m_TSE_LockSetMutex);
        m_TSE_LockSet.clear();
    }}
    m_NextTSEIndex = 0;
}

// A second call finds m_Scope null and does nothing. The pointer is cleared last, since
// GetScopeImpl throws from then on.
void CDataSource_ScopeInfo::DetachScope(void)
{
    CScope_Impl* scope = m_Scope.load();
    if (scope) {
        ResetDS();
        CRef<CDataSource> ds = m_DataSource;
        scope->GetObjectManager().ReleaseDataSource(ds);
        m_Scope.store(0);
    }
}

} // namespace objects
} // namespace vorn
