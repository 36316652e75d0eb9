/*
 * Holds a set of entries keyed by blob id, indexes them by sequence id, and answers lookups with
 * results that carry a lock on the entry found. Entries are added by hand and kept by static
 * locks, or come through a data loader under a load lock, get attached and are then marked loaded.
 * When the last lock on a loader's entry goes, the entry waits in a bounded cache and is dropped
 * once pushed out. The main lock guards the object map, the sequence index and the static locks;
 * the cache mutex guards the blob map and the cache; the annotation mutex guards the annotation
 * indexes. Where these nest, the main lock is taken first.
 */
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/prefetch_thread.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <thread>
#include <typeinfo>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(unsigned, OBJMGR, BLOB_CACHE);
// The default of 10 is the number of unlocked entries a data source keeps waiting before it starts
// to drop the oldest.
VORN_PARAM_DEF_EX(unsigned, OBJMGR, BLOB_CACHE, 10, fParam_NoThread, OBJMGR_BLOB_CACHE);

unsigned CDataSource::GetDefaultBlobCacheSizeLimit(void)
{
    return VORN_PARAM_TYPE(OBJMGR, BLOB_CACHE)::GetDefault();
}

CDataSource::CDataSource(void)
    : m_Priority(9), m_UnlockedCacheSize(0),
      m_UnlockedCacheLimit(GetDefaultBlobCacheSizeLimit()), m_ReleasesInFlight(0)
{
}

// A data source with a loader takes its priority from that loader, and its cache limit is the
// smaller of the loader's wish and the configured one.
CDataSource::CDataSource(CDataLoader& loader)
    : m_DataLoader(&loader), m_Priority(loader.GetDefaultPriority()),
      m_UnlockedCacheSize(0), m_ReleasesInFlight(0)
{
    unsigned own = GetDefaultBlobCacheSizeLimit();
    unsigned asked = loader.GetDefaultBlobCacheSizeLimit();
    // The configured limit is a ceiling: with 10 configured, a loader asking for 4 gets 4 and one
    // asking for 50 gets 10.
    m_UnlockedCacheLimit = asked < own ? asked : own;
    // Comes last so that the loader is handed a data source whose cache limit is already set.
    m_DataLoader->SetTargetDataSource(*this);
}

// Wraps one existing entry. The static lock taken here keeps the entry's lock count above zero
// after the local lock goes, so DropTSE refuses it until the static lock is removed.
CDataSource::CDataSource(const CObject& shared_object, const CSeq_entry& entry)
    : m_SharedOwner(&shared_object), m_Priority(9), m_UnlockedCacheSize(0),
      m_UnlockedCacheLimit(GetDefaultBlobCacheSizeLimit()), m_ReleasesInFlight(0)
{
    CTSE_Lock lock = AddTSE(const_cast<CSeq_entry&>(entry), 0);
    m_StaticLocks.PutLock(lock);
}

CDataSource::~CDataSource(void)
{
    // The worker was given a reference to this data source, so it has to end before any entry or
    // member goes away.
    if (m_PrefetchWorker) {
        // A thread can't join itself, so when the destructor runs on the worker it is detached
        // instead.
        m_PrefetchWorker->Terminate();
        // the last reference may go with a load lock the thread let go
        if (CThread::GetCurrentThread() == m_PrefetchWorker.GetPointer()) {
            m_PrefetchWorker->Detach();
        }
        else {
            m_PrefetchWorker->Join();
        }
    }
    DropAllTSEs();
    // a last release that read this data source before it forgot the
    // entry is still inside; it must leave before the members go
    while (m_ReleasesInFlight.load() != 0) {
        std::this_thread::yield();
    }
    // The loader goes last because DropAllTSEs still calls its DropTSE for each entry it forgets.
    m_DataLoader.Reset();
}

// Starts the worker on the first request and queues the token on it. Requests that arrive together
// still share one thread, since the test and the creation happen under the same mutex.
void CDataSource::Prefetch(CPrefetchTokenOld_Impl& token)
{
    CPrefetchThreadOld* worker;
    {{
        // the thread is made once; the reference is not read unguarded
        // since it is no atomic
        CFastMutexGuard guard(m_PrefetchStartMutex);
        if (!m_PrefetchWorker) {
            CRef<CPrefetchThreadOld> thread(new CPrefetchThreadOld(*this));
            // The member is set only after Run returns, so if the start throws it stays empty and
            // the next request tries again.
            thread->Run();
            m_PrefetchWorker = thread;
        }
        worker = m_PrefetchWorker.GetPointer();
    }}
    // Queued outside the start mutex, which guards only the creation of the thread. The plain
    // pointer stays good because the member keeps its reference once set.
    worker->AddRequest(token);
}

std::string CDataSource::GetName(void) const
{
    return m_DataLoader ? m_DataLoader->GetName() : std::string();
}

// After this the data source takes the branches for having no loader: edits are allowed, id
// questions are answered from static entries alone, and a last release no longer puts an entry in
// the cache.
void CDataSource::RevokeDataLoader(void)
{
    if (m_DataLoader) {
        CWriteLockGuard guard(m_MainLock);
        m_DataLoader.Reset();
    }
}

unsigned CDataSource::x_GetUnlockedCacheSize(void) const
{
    CMutexGuard guard(const_cast<CMutex&>(m_CacheMutex));
    return m_UnlockedCacheSize;
}

/////////////////////////////////////////////////////////////////////////////
// the entry set

CTSE_Lock CDataSource::AddTSE(CRef<CTSE_Info> tse)
{
    CTSE_Lock lock;
    CWriteLockGuard guard(m_MainLock);
    {{
        CMutexGuard cache_guard(m_CacheMutex);
        // An entry that comes without a blob id gets one made from its own address, which is
        // unique among the entries alive at the same time.
        if (!tse->m_BlobId) {
            tse->m_BlobId = CBlobIdKey(new CBlobIdPtr(tse.GetPointer()));
        }
        // insert leaves an existing entry in place, so a duplicate id throws without disturbing
        // the entry that already owns it.
        if (!m_TSEByBlobId.insert(std::make_pair(tse->m_BlobId, tse)).second) {
            VORN_THROW(CObjMgrException, eFindConflict, "Duplicated Blob-id");
        }
    }}
    try {
        tse->x_DSAttach(*this);
    }
    catch (...) {
        // The attach may have stopped halfway, so what it did register is taken back before the
        // entry leaves the blob map.
        tse->x_DSDetach(*this);
        CMutexGuard cache_guard(m_CacheMutex);
        m_TSEByBlobId.erase(tse->m_BlobId);
        throw;
    }
    x_SetLock(lock, tse);
    return lock;
}

CTSE_Lock CDataSource::AddTSE(CSeq_entry& se, CTSE_Info::TBlobState blob_state)
{
    CRef<CTSE_Info> info(new CTSE_Info(se, blob_state));
    return AddTSE(info);
}

CTSE_Lock CDataSource::AddTSE(CSeq_entry& se, bool dead)
{
    return AddTSE(se, dead ? CDataLoader::fBlobState_Dead : 0);
}

// Adds an entry that stays until DropStaticTSE or DropAllTSEs. AddTSE takes the main lock again on
// the same thread, so that lock has to allow nested writing; holding it here keeps readers from
// seeing the entry before its static lock exists.
CTSE_Lock CDataSource::AddStaticTSE(CRef<CTSE_Info> tse)
{
    CWriteLockGuard guard(m_MainLock);
    CTSE_Lock lock = AddTSE(tse);
    m_StaticLocks.AddLock(lock);
    return lock;
}

CTSE_Lock CDataSource::AddStaticTSE(CSeq_entry& se)
{
    CRef<CTSE_Info> info(new CTSE_Info(se, 0));
    return AddStaticTSE(info);
}

// Removes an entry nobody has locked and returns true. It returns false and changes nothing when
// the entry is locked or was already detached, so two threads dropping the same entry do the work
// once.
bool CDataSource::DropTSE(CTSE_Info& info)
{
    CWriteLockGuard guard(m_MainLock);
    // Holds the entry while the maps let go of their references; otherwise it could be destroyed
    // in the middle of the removal.
    CRef<CTSE_Info> tse(&info);
    {{
        // Checked and taken out of the blob map at once: a load lock finds
        // an entry through that map under this mutex alone.
        CMutexGuard cache_guard(m_CacheMutex);
        if (tse->m_TSELockCount.load() != 0 || !tse->HasDataSource()) {
            return false;
        }
        auto it = m_TSEByBlobId.find(tse->m_BlobId);
        // The pointer is compared because the id may by now belong to another entry, which must
        // stay.
        if (it != m_TSEByBlobId.end() && it->second == tse) {
            m_TSEByBlobId.erase(it);
        }
    }}
    // Runs without the cache mutex, but the main lock is still held for writing, as detaching
    // changes the indexes.
    x_DropTSE(tse);
    return true;
}

// The static lock counts as a lock, so it has to go before DropTSE looks at the count. The result
// is false when someone else still holds the entry; it then stays, but no longer as a static one.
bool CDataSource::DropStaticTSE(CTSE_Info& info)
{
    CWriteLockGuard guard(m_MainLock);
    m_StaticLocks.RemoveLock(&info);
    return DropTSE(info);
}

// Tells the loader, detaches the entry and clears what is left of it in the maps. The caller holds
// the main lock for writing and has checked that the entry is unlocked.
void CDataSource::x_DropTSE(CRef<CTSE_Info> tse)
{
    if (m_DataLoader) {
        m_DataLoader->DropTSE(tse);
    }
    tse->x_DSDetach(*this);
    {{
        CMutexGuard cache_guard(m_CacheMutex);
        auto it = m_TSEByBlobId.find(tse->m_BlobId);
        // DropTSE has already taken the entry out, and since then a load lock may have put a new
        // entry under the same id. The comparison keeps that new one.
        if (it != m_TSEByBlobId.end() && it->second == tse) {
            m_TSEByBlobId.erase(it);
        }
    }}
    {{
        CMutexGuard annot_guard(m_AnnotMutex);
        // Done after detaching, so that an entry marked dirty up to that point doesn't stay
        // referenced from this set.
        m_TSEsWithDirtyAnnotIndex.erase(tse);
    }}
}

// The short way out used by DropAllTSEs: it breaks the link to the data source without unindexing
// id by id, because the indexes have been cleared as a whole.
void CDataSource::x_ForgetTSE(CRef<CTSE_Info> tse)
{
    if (m_DataLoader) {
        m_DataLoader->DropTSE(tse);
    }
    // excludes a last release of the entry running now (CTSE_Lock::x_Unlock)
    CFastMutexGuard guard(tse->m_DataSourceMutex);
    // The cache list is emptied right after this, so the entry's saved position in it must no
    // longer be used.
    tse->m_CacheStatus = CTSE_Info::eNotCached;
    tse->x_ClearDataSource();
}

void CDataSource::DropAllTSEs(void)
{
    // Declared outside the locked block so that these references go last: entries that die here
    // are destroyed after the main lock and the cache mutex are released.
    std::vector<CRef<CTSE_Info> > forget;
    {{
        CWriteLockGuard guard(m_MainLock);
        m_ObjectInfoMap.clear();
        m_BioseqIndex.clear();
        {{
            CMutexGuard annot_guard(m_AnnotMutex);
            m_BioseqAnnotIndex.clear();
            m_OrphanAnnotIndex.clear();
            m_TSEsWithDirtyAnnotIndex.clear();
        }}
        {{
            CMutexGuard cache_guard(m_CacheMutex);
            for (auto& entry : m_TSEByBlobId) {
                // The count that is expected is 1 for a static entry and 0 for others. A static
                // entry that a user also holds has 2 and is reported, but it is forgotten all the
                // same.
                Int8 own = m_StaticLocks.FindLock(entry.second.GetPointer()).GetPointer() ? 1 : 0;
                // the lock FindLock just made is gone again here
                if (entry.second->m_TSELockCount.load() != own) {
                    ERR_POST_EX(1206, 1, "CDataSource::DropAllTSEs: tse is locked");
                }
                forget.push_back(entry.second);
            }
            // a last release that comes after this finds no data source
            for (auto& tse : forget) {
                x_ForgetTSE(tse);
            }
            // Comes after the entries were forgotten, so releasing the static locks doesn't lead
            // back into the cache of this data source.
            m_StaticLocks.Drop();
            m_TSEByBlobId.clear();
            m_UnlockedCache.clear();
            m_UnlockedCacheSize = 0;
        }}
    }}
}

// Locks the first static entry, which is the one entry when the data source was made around a
// shared object. The lock comes back empty when there is no static entry.
CTSE_Lock CDataSource::GetSharedTSE(void) const
{
    CTSE_Lock lock;
    if (!m_StaticLocks.empty()) {
        lock.x_Relock(m_StaticLocks.begin()->first);
    }
    return lock;
}

/////////////////////////////////////////////////////////////////////////////
// loading

CTSE_LoadLock CDataSource::GetTSE_LoadLock(const CBlobIdKey& blob_id)
{
    CTSE_LoadLock ret;
    CTSE_Lock lock;
    CRef<CTSE_Info> tse;
    CRef<CTSE_Info::CLoadMutex> load_mutex;
    {{
        CMutexGuard guard(m_CacheMutex);
        // operator[] makes an empty slot for an unknown id. Should creating the entry then throw,
        // the empty slot stays and the next call fills it.
        CRef<CTSE_Info>& slot = m_TSEByBlobId[blob_id];
        if (!slot) {
            slot.Reset(new CTSE_Info(blob_id, -1));
            slot->m_LoadingMutex.Reset(new CTSE_Info::CLoadMutex);
        }
        tse = slot;
        // Locked while the cache mutex is held, so DropTSE can't take the entry between the lookup
        // and the load lock. x_SetLock takes the same mutex again, so the mutex has to be
        // recursive.
        x_SetLock(lock, tse);
        // Copied under the cache mutex because SetLoaded clears the member there; the copy keeps
        // the mutex alive for this thread.
        load_mutex = tse->m_LoadingMutex;
    }}
    // Called with the cache mutex free: this may wait for the thread that is loading, and that
    // thread needs the cache mutex in SetLoaded to finish.
    x_SetLoadLock(ret, *tse, load_mutex);
    return ret;
}

// Never creates an entry and never waits for a load: an id that is unknown or still loading gives
// an empty load lock.
CTSE_LoadLock CDataSource::GetTSE_LoadLockIfLoaded(const CBlobIdKey& blob_id)
{
    CTSE_LoadLock ret;
    CTSE_Lock lock;
    {{
        CMutexGuard guard(m_CacheMutex);
        auto it = m_TSEByBlobId.find(blob_id);
        if (it == m_TSEByBlobId.end() || !it->second || !IsLoaded(*it->second)) {
            return ret;
        }
        x_SetLock(lock, it->second);
    }}
    ret.m_DataSource.Reset(this);
    CTSE_Info* tse = const_cast<CTSE_Info*>(lock.GetNonNullPointer());
    // The load lock has its own count. Starting from 0, x_SetLock makes it 1, this makes it 2, and
    // the end of the local lock brings it back to 1, so it never touches zero on the way.
    tse->m_TSELockCount.fetch_add(1);
    ret.m_Info.Reset(tse);
    return ret;
}

// Gives the load lock its count on the entry and, if the entry isn't loaded, its turn at loading
// it. The caller must hold a lock on the entry meanwhile, since it could be dropped before the
// count goes up here.
void CDataSource::x_SetLoadLock(CTSE_LoadLock& load, CTSE_Info& tse,
                                CRef<CTSE_Info::CLoadMutex> load_mutex)
{
    load.m_DataSource.Reset(this);
    tse.m_TSELockCount.fetch_add(1);
    load.m_Info.Reset(&tse);
    if (IsLoaded(tse)) {
        return;
    }
    if (!load_mutex) {
        CObject::ThrowNullPointerException();
    }
    load.m_LoadLockGuard.Reset(new CTSE_LoadLockGuard(this, load_mutex));
    // Another thread may have finished the load while this one waited for the guard. Without this
    // second look the entry would be loaded twice.
    if (IsLoaded(tse)) {
        load.ReleaseLoadLock();
    }
}

void CDataSource::x_SetLoadLock(CTSE_LoadLock& load, CTSE_Lock& lock)
{
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock.GetNonNullPointer());
    CRef<CTSE_Info::CLoadMutex> load_mutex;
    {{
        CMutexGuard guard(m_CacheMutex);
        load_mutex = tse.m_LoadingMutex;
    }}
    // SetLoaded changes the status before it clears the mutex, both under the cache mutex. So a
    // missing mutex normally means a loaded entry, and a missing one on an unloaded entry is an
    // error.
    if (!IsLoaded(tse) && !load_mutex) {
        CObject::ThrowNullPointerException();
    }
    x_SetLoadLock(load, tse, load_mutex);
}

// Ends a load: attaches the entry, publishes it as loaded and lets the waiting threads go on. If
// attaching throws, the status stays unloaded and the caller still has the load lock.
void CDataSource::SetLoaded(CTSE_LoadLock& lock)
{
    {{
        // Attaching comes before the status changes, so a thread that sees the entry as loaded
        // also finds it in the indexes.
        CWriteLockGuard guard(m_MainLock);
        try {
            lock->x_DSAttach(*this);
        }
        catch (...) {
            lock->x_DSDetach(*this);
            throw;
        }
    }}
    {{
        CMutexGuard guard(m_CacheMutex);
        lock->m_LoadStatus = CTSE_Info::eTSELoaded;
        // No later load lock needs this mutex. Threads already waiting have their own references
        // to it.
        lock->m_LoadingMutex.Reset();
    }}
    // Released only after the status is set, because the threads it lets in look at the status
    // first.
    lock.ReleaseLoadLock();
}

bool CDataSource::IsLoaded(const CTSE_Info& tse) const
{
    return tse.m_LoadStatus != CTSE_Info::eTSENotLoaded;
}

// Locks the entry and, where x_Lock asks for it, takes the entry off the list of unlocked ones.
// The count goes up before the cache mutex is taken, so a DropTSE that checks later sees it and
// leaves the entry alone.
void CDataSource::x_SetLock(CTSE_Lock& lock, CConstRef<CTSE_Info> tse) const
{
    if (!lock.x_Lock(tse.GetNonNullPointer())) {
        return;
    }
    CTSE_Info& info = const_cast<CTSE_Info&>(*tse);
    CMutexGuard guard(const_cast<CMutex&>(m_CacheMutex));
    if (info.m_CacheStatus == CTSE_Info::eCached) {
        info.m_CacheStatus = CTSE_Info::eNotCached;
        CDataSource& self = const_cast<CDataSource&>(*this);
        // The position saved when the entry was queued lets it be erased without searching the
        // list. It is valid only while the status is eCached, which is why the two change together
        // under the mutex.
        self.m_UnlockedCache.erase(info.m_CacheSlot);
        --self.m_UnlockedCacheSize;
    }
}

void CDataSource::x_ReleaseLastLock(CTSE_Lock& lock)
{
    // This reference keeps the entry alive once the lock has let go of its own.
    CRef<CTSE_Info> tse(const_cast<CTSE_Info*>(lock.GetNonNullPointer()));
    lock.m_Info.Reset();
    x_ReleaseLastTSELock(tse);
}

void CDataSource::x_ReleaseLastLoadLock(CTSE_LoadLock& lock)
{
    CRef<CTSE_Info> tse = lock.m_Info;
    // A load that was given up leaves a partly filled entry. It stays in the blob map as a
    // placeholder, since x_ReleaseLastTSELock doesn't cache what isn't loaded.
    if (tse->m_LoadStatus == CTSE_Info::eTSENotLoaded) {
        // a later load starts afresh
        tse->x_Reset();
    }
    lock.m_Info.Reset();
    lock.m_DataSource.Reset();
    x_ReleaseLastTSELock(tse);
}

// Puts an entry without locks at the end of the cache list and drops those pushed out at the
// front. The front is the one queued longest ago, and an entry that was locked again in between
// goes back to the end on its next release.
void CDataSource::x_ReleaseLastTSELock(CRef<CTSE_Info> tse)
{
    // With no loader an entry couldn't be fetched again, so it is kept until it is dropped
    // explicitly.
    if (!m_DataLoader) {
        return;
    }
    std::vector<CRef<CTSE_Info> > to_drop;
    {{
        CMutexGuard guard(m_CacheMutex);
        // The count reached zero before the mutex was taken, so by now the entry may be locked
        // again or dropped by another thread.
        if (tse->m_TSELockCount.load() != 0 || !IsLoaded(*tse) ||
            !tse->HasDataSource()) {
            return;
        }
        // Two releases can arrive here for the same entry, and queueing it twice would leave the
        // list and its size with a stale copy.
        if (tse->m_CacheStatus != CTSE_Info::eCached) {
            tse->m_CacheSlot = m_UnlockedCache.insert(m_UnlockedCache.end(), tse);
            ++m_UnlockedCacheSize;
            tse->m_CacheStatus = CTSE_Info::eCached;
        }
        // With a limit of 10, the 11th entry pushes out the first. With a limit of 0, the entry
        // just queued is taken out again at once.
        while (m_UnlockedCacheSize > m_UnlockedCacheLimit) {
            CRef<CTSE_Info> oldest = m_UnlockedCache.front();
            m_UnlockedCache.pop_front();
            --m_UnlockedCacheSize;
            oldest->m_CacheStatus = CTSE_Info::eNotCached;
            to_drop.push_back(oldest);
        }
    }}
    // DropTSE takes the main lock, which comes before the cache mutex; it
    // leaves alone an entry that another thread locked meanwhile
    for (auto& drop : to_drop) {
        DropTSE(*drop);
    }
}

/////////////////////////////////////////////////////////////////////////////
// the object map

void CDataSource::x_Map(const CObject* obj, const CTSE_Info_Object* info)
{
    if (!obj || !info) {
        CObject::ThrowNullPointerException();
    }
    auto ins = m_ObjectInfoMap.insert(std::make_pair(obj, info));
    if (!ins.second) {
        VORN_THROW(CObjMgrException, eOtherError,
                   std::string("CDataSource::x_Map(): object already mapped:") +
                   " " + typeid(*obj).name() + " obj: " + NStr::PtrToString(obj) +
                   " " + typeid(*info).name() + " info: " + NStr::PtrToString(info) +
                   " was: " + NStr::PtrToString(ins.first->second));
    }
}

void CDataSource::x_Unmap(const CObject* obj, const CTSE_Info_Object* info)
{
    auto it = m_ObjectInfoMap.find(obj);
    // Only the info that made the mapping can remove it; a call with another info, or for an
    // unknown object, does nothing.
    if (it != m_ObjectInfoMap.end() && it->second == info) {
        m_ObjectInfoMap.erase(it);
    }
}

// Looks an object up and casts the info to the type wanted. The result is null both for an unknown
// object and for one mapped to another kind of info, so asking for the CTSE_Info of an entry
// nested in a set gives null. The caller holds the main lock.
template<class TInfo>
CConstRef<TInfo> CDataSource::x_FindInfo(const CObject* obj) const
{
    auto it = m_ObjectInfoMap.find(obj);
    if (it == m_ObjectInfoMap.end()) {
        return CConstRef<TInfo>();
    }
    return CConstRef<TInfo>(dynamic_cast<const TInfo*>(it->second));
}

CConstRef<CSeq_entry_Info> CDataSource::x_FindSeq_entry_Info(const CSeq_entry& obj) const
{
    return x_FindInfo<CSeq_entry_Info>(&obj);
}

CConstRef<CTSE_Info> CDataSource::x_FindTSE_Info(const CSeq_entry& obj) const
{
    return x_FindInfo<CTSE_Info>(&obj);
}

CConstRef<CBioseq_Info> CDataSource::x_FindBioseq_Info(const CBioseq& obj) const
{
    return x_FindInfo<CBioseq_Info>(&obj);
}

CConstRef<CSeq_annot_Info> CDataSource::x_FindSeq_annot_Info(const CSeq_annot& obj) const
{
    return x_FindInfo<CSeq_annot_Info>(&obj);
}

CConstRef<CBioseq_set_Info> CDataSource::x_FindBioseq_set_Info(const CBioseq_set& obj) const
{
    return x_FindInfo<CBioseq_set_Info>(&obj);
}

// The entry is locked while the main lock is still held for reading. DropTSE needs that lock for
// writing, so it can't remove the entry between the lookup and the locking.
CTSE_Lock CDataSource::FindTSE_Lock(const CSeq_entry& entry,
                                    const CTSE_LockSet&) const
{
    CTSE_Lock ret;
    CReadLockGuard guard(const_cast<CRWLock&>(m_MainLock));
    CConstRef<CTSE_Info> info = x_FindTSE_Info(entry);
    if (info) {
        x_SetLock(ret, info);
    }
    return ret;
}

namespace {
// Fills a result with the info found and a lock on the entry that contains it, or leaves both
// empty. Call it with the main lock held, so that the info can't be detached before its entry is
// locked.
template<class TLockPair, class TInfo>
void s_SetFound(const CDataSource& ds, TLockPair& ret, const CConstRef<TInfo>& info)
{
    if (info) {
        ret.first = info;
        ds.x_SetLock(ret.second, CConstRef<CTSE_Info>(&info->GetTSE_Info()));
    }
}
}

CDataSource::TEntryInfoLock
CDataSource::FindSeq_entry_Lock(const CSeq_entry& entry, const CTSE_LockSet&) const
{
    TEntryInfoLock ret;
    CReadLockGuard guard(const_cast<CRWLock&>(m_MainLock));
    s_SetFound(*this, ret, x_FindSeq_entry_Info(entry));
    return ret;
}

CDataSource::TAnnotInfoLock
CDataSource::FindSeq_annot_Lock(const CSeq_annot& annot, const CTSE_LockSet&) const
{
    TAnnotInfoLock ret;
    CReadLockGuard guard(const_cast<CRWLock&>(m_MainLock));
    s_SetFound(*this, ret, x_FindSeq_annot_Info(annot));
    return ret;
}

CDataSource::TSetInfoLock
CDataSource::FindBioseq_set_Lock(const CBioseq_set& seqset, const CTSE_LockSet&) const
{
    TSetInfoLock ret;
    CReadLockGuard guard(const_cast<CRWLock&>(m_MainLock));
    s_SetFound(*this, ret, x_FindBioseq_set_Info(seqset));
    return ret;
}

CDataSource::TBioseqInfoLock
CDataSource::FindBioseq_Lock(const CBioseq& bioseq, const CTSE_LockSet&) const
{
    TBioseqInfoLock ret;
    CReadLockGuard guard(const_cast<CRWLock&>(m_MainLock));
    s_SetFound(*this, ret, x_FindBioseq_Info(bioseq));
    return ret;
}

// Finds the entry that has a given feature at a position on the id and returns the feature's info,
// its index and a lock. With no match the info and the lock are empty and the index is 0.
CDataSource::TFeatInfoLock CDataSource::FindSeq_feat_Lock(const CSeq_id_Handle& id,
                                                          TSeqPos pos,
                                                          const CSeq_feat& feat) const
{
    CDataSource& self = const_cast<CDataSource&>(*this);
    // The search relies on the annotation indexes, so entries with pending changes are indexed
    // first. It is done before the read guard, as the update takes its own write guard.
    self.UpdateAnnotIndex();
    TFeatInfoLock ret;
    ret.second = 0;
    CConstRef<CTSE_Info> found_tse;
    {{
        CDSAnnotLockReadGuard guard(self);
        // entries with orphan annotations on the id are asked first
        for (const TIdIndex* index : { &m_OrphanAnnotIndex, &m_BioseqAnnotIndex }) {
            TIdIndex::const_iterator it = index->find(id);
            if (it == index->end()) {
                continue;
            }
            for (const CRef<CTSE_Info>& tse : it->second) {
                CTSE_Info::TFoundFeat found = tse->x_FindSeq_feat(id, pos, feat);
                if (std::get<0>(found)) {
                    ret.first.first = std::get<0>(found);
                    ret.second = std::get<2>(found);
                    // Kept as a plain reference, so the entry stays alive after the guard goes and
                    // until it is locked below.
                    found_tse = tse;
                    break;
                }
            }
            if (found_tse) {
                break;
            }
        }
    }}
    // the cache mutex that locking takes is never held with the annotation one
    if (found_tse) {
        x_SetLock(ret.first.second, found_tse);
    }
    return ret;
}

CDataSource::TEntryInfoLock CDataSource::GetSeq_entry_Lock(const CBlobIdKey& blob_id)
{
    TEntryInfoLock ret;
    CWriteLockGuard guard(m_MainLock);
    // Needs a data source with a loader, since the loader pointer is required to be non-null.
    CTSE_Lock lock = m_DataLoader.GetNonNullPointer()->GetBlobById(blob_id);
    if (lock) {
        ret.first.Reset(lock.GetPointer());
        x_SetLock(ret.second, CConstRef<CTSE_Info>(lock.GetPointer()));
    }
    return ret;
}

/////////////////////////////////////////////////////////////////////////////
// the indexes

void CDataSource::x_IndexTSE(TIdIndex& tse_map, const CSeq_id_Handle& id,
                             CTSE_Info* tse)
{
    tse_map[id].insert(CRef<CTSE_Info>(tse));
}

void CDataSource::x_UnindexTSE(TIdIndex& tse_map, const CSeq_id_Handle& id,
                               CTSE_Info* tse)
{
    auto it = tse_map.find(id);
    if (it == tse_map.end()) {
        return;
    }
    it->second.erase(CRef<CTSE_Info>(tse));
    // An id with no entries left is removed as well, so a failed find is enough to tell that
    // nothing is known for it.
    if (it->second.empty()) {
        tse_map.erase(it);
    }
}

void CDataSource::x_IndexSeqTSE(const CSeq_id_Handle& id, CTSE_Info* tse)
{
    CWriteLockGuard guard(m_MainLock);
    x_IndexTSE(m_BioseqIndex, id, tse);
}

// Indexes a whole list of ids under one write lock, so no reader sees the entry under only some of
// them.
void CDataSource::x_IndexSeqTSE(const TIds& ids, CTSE_Info* tse)
{
    CWriteLockGuard guard(m_MainLock);
    for (const auto& id : ids) {
        x_IndexTSE(m_BioseqIndex, id, tse);
    }
}

void CDataSource::x_UnindexSeqTSE(const CSeq_id_Handle& id, CTSE_Info* tse)
{
    CWriteLockGuard guard(m_MainLock);
    x_UnindexTSE(m_BioseqIndex, id, tse);
}

void CDataSource::x_IndexAnnotTSE(const CSeq_id_Handle& id, CTSE_Info* tse,
                                  bool orphan)
{
    CMutexGuard guard(m_AnnotMutex);
    x_IndexTSE(orphan ? m_OrphanAnnotIndex : m_BioseqAnnotIndex, id, tse);
}

void CDataSource::x_UnindexAnnotTSE(const CSeq_id_Handle& id, CTSE_Info* tse,
                                    bool orphan)
{
    CMutexGuard guard(m_AnnotMutex);
    x_UnindexTSE(orphan ? m_OrphanAnnotIndex : m_BioseqAnnotIndex, id, tse);
}

// Enters an entry under each id it has annotations for, choosing the index by the orphan flag of
// that id. An entry with pending changes is also queued, so the next UpdateAnnotIndex picks up the
// rest.
void CDataSource::x_IndexAnnotTSEs(CTSE_Info* tse)
{
    CMutexGuard guard(m_AnnotMutex);
    for (const auto& entry : tse->x_GetIdAnnotInfo()) {
        x_IndexTSE(entry.second.m_Orphan ? m_OrphanAnnotIndex : m_BioseqAnnotIndex,
                   entry.first, tse);
    }
    if (tse->x_DirtyAnnotIndex()) {
        m_TSEsWithDirtyAnnotIndex.insert(CRef<CTSE_Info>(tse));
    }
}

// Uses the entry's present id list, so the orphan flags must still be those it was indexed with.
// The dirty set isn't touched; x_DropTSE clears it afterwards.
void CDataSource::x_UnindexAnnotTSEs(CTSE_Info* tse)
{
    CMutexGuard guard(m_AnnotMutex);
    for (const auto& entry : tse->x_GetIdAnnotInfo()) {
        x_UnindexTSE(entry.second.m_Orphan ? m_OrphanAnnotIndex : m_BioseqAnnotIndex,
                     entry.first, tse);
    }
}

// Takes the main lock for reading and then the annotation mutex. A guard already in use is
// released first, so it can be moved to another data source.
void CDSAnnotLockReadGuard::Guard(CDataSource& ds)
{
    x_Release();
    ds.GetMainLock().ReadLock();
    try {
        ds.GetAnnotMutex().Lock();
    }
    catch (...) {
        // Without this the main lock would stay held, because x_Release does nothing until
        // m_DataSource is set.
        ds.GetMainLock().Unlock();
        throw;
    }
    // Set last, so a set pointer means that both locks are held.
    m_DataSource = &ds;
}

void CDSAnnotLockReadGuard::x_Release(void)
{
    if (m_DataSource) {
        m_DataSource->GetAnnotMutex().Unlock();
        m_DataSource->GetMainLock().Unlock();
        m_DataSource = 0;
    }
}

void CDataSource::UpdateAnnotIndex(void)
{
    CDSAnnotLockWriteGuard guard(*this);
    // Starts from begin() on each round, because updating an entry may change the set through
    // x_ResetDirtyAnnotIndex and leave an iterator invalid.
    while (!m_TSEsWithDirtyAnnotIndex.empty()) {
        // A copied reference, since the set's own one may go during the update while the entry is
        // still in use.
        CRef<CTSE_Info> tse = *m_TSEsWithDirtyAnnotIndex.begin();
        tse->UpdateAnnotIndex();
        // an entry that was clean already leaves the set here
        m_TSEsWithDirtyAnnotIndex.erase(tse);
    }
}

// Updates only the part under the given entry, and does nothing when the entry belongs to no
// CTSE_Info.
void CDataSource::UpdateAnnotIndex(const CSeq_entry_Info& entry_info)
{
    CWriteLockGuard guard(m_MainLock);
    if (entry_info.HasTSE_Info()) {
        entry_info.GetTSE_Info().UpdateAnnotIndex(entry_info);
    }
}

void CDataSource::UpdateAnnotIndex(const CSeq_annot_Info& annot_info)
{
    CWriteLockGuard guard(m_MainLock);
    annot_info.UpdateAnnotIndex();
}

namespace {

void s_AppendAnnotMatch(CDataSource::TTSE_LockMatchSet& tse_set, const CTSE_Lock& tse_lock,
                        const CSeq_id_Handle& id)
{
    // Drops only a repeat of the last match, which is cheap and catches runs. A sequence such as
    // A, B, A keeps all three until s_SortMatches sorts them and removes the duplicate.
    if (tse_set.empty() || tse_set.back().second != id ||
        tse_set.back().first != tse_lock) {
        tse_set.push_back(std::make_pair(tse_lock, id));
    }
}

void s_SortMatches(CDataSource::TTSE_LockMatchSet& tse_set)
{
    std::sort(tse_set.begin(), tse_set.end());
    tse_set.erase(std::unique(tse_set.begin(), tse_set.end()), tse_set.end());
}

// Up to 10 static entries are asked one by one; from 11 on the orphan annotation index is used to
// find the candidates.
const size_t kMaxStaticScan = 10;

} // namespace

// Adds a match for each form of the id under which the entry has annotation objects. The caller
// holds the entry's annotation lock and has brought its index up to date.
void CDataSource::x_AddTSEAnnots(TTSE_LockMatchSet& tse_set, const CSeq_id_Handle& id,
                                 const CTSE_Lock& tse_lock)
{
    const CTSE_Info& tse = *tse_lock;
    int flags = tse.x_GetAnnotIdFlags();
    if (flags & CTSE_Info::fIndexedId_Matching) {
        TSeq_id_HandleSet ids;
        // Annotations may be stored under other ids that match this one, so those are tried too,
        // and the match records the id that was really found.
        id.GetReverseMatchingHandles(ids);
        for (const auto& match : ids) {
            if (tse.x_HasIdObjects(match)) {
                s_AppendAnnotMatch(tse_set, tse_lock, match);
            }
        }
    }
    else if (id.IsGi() || (flags & CTSE_Info::fIndexedId_NotGi)) {
        if (tse.x_HasIdObjects(id)) {
            s_AppendAnnotMatch(tse_set, tse_lock, id);
        }
    }
}

void CDataSource::x_AddTSEBioseqAnnots(TTSE_LockMatchSet& tse_set, const CBioseq_Info& bioseq,
                                       const CTSE_Lock& tse_lock)
{
    const CTSE_Info& tse = *tse_lock;
    // Records for the ids are brought in before the index update, so annotations that arrive with
    // them are counted too. The entry's annotation lock comes only afterwards, for the lookup
    // alone.
    for (const auto& id : bioseq.GetId()) {
        tse.x_GetRecords(id, false);
    }
    UpdateAnnotIndex(tse);
    CMutexGuard guard(tse.GetAnnotLock());
    for (const auto& id : bioseq.GetId()) {
        x_AddTSEAnnots(tse_set, id, tse_lock);
    }
}

void CDataSource::x_AddTSEOrphanAnnots(TTSE_LockMatchSet& tse_set,
                                       const std::set<CSeq_id_Handle>& ids,
                                       const CTSE_Lock& tse_lock)
{
    const CTSE_Info& tse = *tse_lock;
    for (const auto& id : ids) {
        // If the entry holds a sequence matching even one of the ids, its annotations aren't
        // orphans for this request, and nothing from it is added.
        if (tse.ContainsMatchingBioseq(id)) {
            return;
        }
        tse.x_GetRecords(id, false);
    }
    UpdateAnnotIndex(tse);
    CMutexGuard guard(tse.GetAnnotLock());
    for (const auto& id : ids) {
        x_AddTSEAnnots(tse_set, id, tse_lock);
    }
}

// Collects the entries that have annotations on the ids but not the sequence itself. With a loader
// it asks the loader; without one it looks through the static entries, by scanning a few or by
// using the index for many.
void CDataSource::GetTSESetWithOrphanAnnots(const std::set<CSeq_id_Handle>& ids,
                                            TTSE_LockMatchSet& tse_set,
                                            const SAnnotSelector* sel)
{
    if (m_DataLoader) {
        // A set, because the loader may return the same entry for several ids; each entry is then
        // handled once, with the full list of ids.
        std::set<CTSE_Lock> locks;
        for (const auto& id : ids) {
            CDataLoader::TTSE_LockSet found = m_DataLoader->GetOrphanAnnotRecords(id, sel);
            locks.insert(found.begin(), found.end());
        }
        for (const auto& lock : locks) {
            x_AddTSEOrphanAnnots(tse_set, ids, lock);
        }
    }
    else {
        // the static set changes under the main lock for writing: read it
        // under the main lock for reading
        std::vector<CTSE_Lock> statics;
        {{
            CReadLockGuard guard(m_MainLock);
            if (m_StaticLocks.size() > kMaxStaticScan) {
                UpdateAnnotIndex();
                CMutexGuard mutex_guard(m_AnnotMutex);
                for (const auto& id : ids) {
                    TIdIndex::const_iterator it = m_OrphanAnnotIndex.find(id);
                    if (it == m_OrphanAnnotIndex.end()) {
                        continue;
                    }
                    for (const auto& tse : it->second) {
                        CTSE_Lock lock = m_StaticLocks.FindLock(tse.GetPointer());
                        // The index may also hold entries that are not static; those have no lock
                        // here and are left out.
                        if (lock) {
                            s_AppendAnnotMatch(tse_set, lock, id);
                        }
                    }
                }
            }
            else {
                // Only copied here: x_AddTSEOrphanAnnots updates the entry's index under the main
                // lock for writing, which must not be asked for while this thread holds it for
                // reading.
                for (const auto& entry : m_StaticLocks) {
                    statics.push_back(entry.second);
                }
            }
        }}
        for (const auto& lock : statics) {
            x_AddTSEOrphanAnnots(tse_set, ids, lock);
        }
    }
    s_SortMatches(tse_set);
}

// Collects annotations on a sequence from its own entry, unless only external ones are wanted, and
// then from other entries: those the loader names, or the other static ones when there is no
// loader.
void CDataSource::GetTSESetWithBioseqAnnots(const CBioseq_Info& bioseq,
                                            const CTSE_Lock& tse,
                                            TTSE_LockMatchSet& tse_set,
                                            const SAnnotSelector* sel,
                                            bool external_only)
{
    if (!external_only) {
        x_AddTSEBioseqAnnots(tse_set, bioseq, tse);
    }
    if (m_DataLoader) {
        CDataLoader::TTSE_LockSet found = m_DataLoader->GetExternalAnnotRecords(bioseq, sel);
        for (const auto& lock : found) {
            x_AddTSEBioseqAnnots(tse_set, bioseq, lock);
        }
    }
    else {
        std::vector<CTSE_Lock> statics;
        std::set<CSeq_id_Handle> ids;
        {{
            CReadLockGuard guard(m_MainLock);
            // With a single static entry there is no other one to look in, and the work of
            // expanding the ids is saved.
            if (m_StaticLocks.size() > 1) {
                for (const auto& id : bioseq.GetId()) {
                    // Annotations in another entry may refer to the sequence by a different
                    // matching id, so the search uses the widened set of ids.
                    if (id.HaveReverseMatch()) {
                        TSeq_id_HandleSet matches;
                        id.GetReverseMatchingHandles(matches);
                        ids.insert(matches.begin(), matches.end());
                    }
                    else {
                        ids.insert(id);
                    }
                }
                if (m_StaticLocks.size() > kMaxStaticScan) {
                    UpdateAnnotIndex();
                    CMutexGuard mutex_guard(m_AnnotMutex);
                    for (const auto& id : ids) {
                        TIdIndex::const_iterator it = m_OrphanAnnotIndex.find(id);
                        if (it == m_OrphanAnnotIndex.end()) {
                            continue;
                        }
                        for (const auto& info : it->second) {
                            // The sequence's own entry was either handled above or left out on
                            // request, so it must not come in as an external one.
                            if (info.GetPointer() == tse.GetPointer()) {
                                continue;
                            }
                            CTSE_Lock lock = m_StaticLocks.FindLock(info.GetPointer());
                            if (lock) {
                                s_AppendAnnotMatch(tse_set, lock, id);
                            }
                        }
                    }
                }
                else {
                    for (const auto& entry : m_StaticLocks) {
                        if (entry.first != tse.GetPointer()) {
                            statics.push_back(entry.second);
                        }
                    }
                }
            }
        }}
        for (const auto& lock : statics) {
            x_AddTSEOrphanAnnots(tse_set, ids, lock);
        }
    }
    s_SortMatches(tse_set);
}

// editing

CRef<CSeq_entry_Info> CDataSource::AttachEntry(CBioseq_set_Info& parent, CSeq_entry& entry,
                                               int index)
{
    if (m_DataLoader) {
        VORN_THROW(CObjMgrException, eModifyDataError, "Can not remove a loaded entry");
    }
    CWriteLockGuard guard(m_MainLock);
    return parent.AddEntry(entry, index, false);
}

void CDataSource::RemoveEntry(CSeq_entry_Info& entry)
{
    if (m_DataLoader) {
        VORN_THROW(CObjMgrException, eModifyDataError, "Can not remove a loaded entry");
    }
    // A top-level entry has no parent set to be removed from; it leaves through DropTSE or
    // DropStaticTSE.
    if (!entry.HasParent_Info()) {
        VORN_THROW(CObjMgrException, eModifyDataError,
                   "Can not remove top level seq-entry from a data source");
    }
    CWriteLockGuard guard(m_MainLock);
    CBioseq_set_Info& parent = const_cast<CBioseq_set_Info&>(entry.GetParentBioseq_set_Info());
    parent.RemoveEntry(CRef<CSeq_entry_Info>(&entry));
}

CRef<CSeq_annot_Info> CDataSource::AttachAnnot(CSeq_entry_Info& entry, CSeq_annot& annot)
{
    if (m_DataLoader) {
        VORN_THROW(CObjMgrException, eModifyDataError, "Can not modify a loaded entry");
    }
    CWriteLockGuard guard(m_MainLock);
    return entry.AddAnnot(annot);
}

CRef<CSeq_annot_Info> CDataSource::AttachAnnot(CBioseq_Base_Info& parent, CSeq_annot& annot)
{
    if (m_DataLoader) {
        VORN_THROW(CObjMgrException, eModifyDataError, "Can not modify a loaded entry");
    }
    CWriteLockGuard guard(m_MainLock);
    return parent.AddAnnot(annot, 0);
}

void CDataSource::RemoveAnnot(CSeq_annot_Info& annot)
{
    if (m_DataLoader) {
        VORN_THROW(CObjMgrException, eModifyDataError, "Can not modify a loaded entry");
    }
    CWriteLockGuard guard(m_MainLock);
    annot.GetParentBioseq_Base_Info().RemoveAnnot(CRef<CSeq_annot_Info>(&annot));
}

CRef<CSeq_annot_Info> CDataSource::ReplaceAnnot(CSeq_annot_Info& old_annot,
                                                CSeq_annot& new_annot)
{
    if (m_DataLoader) {
        VORN_THROW(CObjMgrException, eModifyDataError, "Can not modify a loaded entry");
    }
    CWriteLockGuard guard(m_MainLock);
    // The parent is fetched first, because the old annotation can't be asked for it once it has
    // been removed. Both steps run under one write lock, so lookups never see the parent without
    // either annotation.
    CBioseq_Base_Info& parent = old_annot.GetParentBioseq_Base_Info();
    parent.RemoveAnnot(CRef<CSeq_annot_Info>(&old_annot));
    return parent.AddAnnot(new_annot, 0);
}

// Queues the entry for the next UpdateAnnotIndex. The queue is a set, so marking an entry several
// times still means one update.
void CDataSource::x_SetDirtyAnnotIndex(CTSE_Info& tse)
{
    CMutexGuard guard(m_AnnotMutex);
    m_TSEsWithDirtyAnnotIndex.insert(CRef<CTSE_Info>(&tse));
}

void CDataSource::x_ResetDirtyAnnotIndex(CTSE_Info& tse)
{
    CMutexGuard guard(m_AnnotMutex);
    m_TSEsWithDirtyAnnotIndex.erase(CRef<CTSE_Info>(&tse));
}

/////////////////////////////////////////////////////////////////////////////
// resolution

CTSE_Lock CDataSource::x_LockTSE(const CTSE_Info& tse, const CTSE_LockSet& locks,
                                 int flags)
{
    CTSE_Lock ret;
    if (!(flags & fLockSkipHistory)) {
        ret = locks.FindLock(&tse);
    }
    if (!ret && !(flags & fLockSkipStatic)) {
        ret = m_StaticLocks.FindLock(&tse);
    }
    if (!ret && !(flags & fLockEmptyIfMissing)) {
        VORN_THROW(CObjMgrException, eOtherError,
                   "CDataSource::x_LockTSE: cannot find in locks");
    }
    return ret;
}

// Picks the entry to use for an id. Only entries the caller has locked or that are static take
// part, so an indexed entry that is merely waiting in the cache is passed over.
CTSE_Lock CDataSource::x_FindBestTSE(const CSeq_id_Handle& id,
                                     const CTSE_LockSet& locks)
{
    CTSE_LockSet all;
    {{
        CReadLockGuard guard(m_MainLock);
        auto it = m_BioseqIndex.find(id);
        if (it == m_BioseqIndex.end()) {
            return CTSE_Lock();
        }
        for (const auto& tse : it->second) {
            CTSE_Lock lock = x_LockTSE(*tse, locks, fLockEmptyIfMissing);
            if (lock) {
                all.PutLock(lock);
            }
        }
    }}
    // Works on the collected locks with the main lock already released, so the loader isn't called
    // under it.
    CTSE_LockSet::TTSE_LockSetSorted best = all.GetBestTSEs();
    if (best.empty()) {
        return CTSE_Lock();
    }
    if (best.size() == 1) {
        return *best.begin();
    }
    // Several entries are equally good. The loader may choose one; if it doesn't, or there is no
    // loader, the id is ambiguous and the call throws.
    if (m_DataLoader) {
        CTSE_Lock chosen = m_DataLoader->ResolveConflict(id, best);
        if (chosen) {
            return chosen;
        }
    }
    VORN_THROW(CObjMgrException, eFindConflict,
               "Multiple seq-id matches found for " + id.AsString());
}

// Tries the id itself first and then the ids that match it, keeping the best. The result is empty
// when none of them leads to a usable entry.
SSeqMatch_DS CDataSource::x_GetSeqMatch(const CSeq_id_Handle& id,
                                        const CTSE_LockSet& locks)
{
    SSeqMatch_DS ret;
    ret.m_TSE_Lock = x_FindBestTSE(id, locks);
    if (ret.m_TSE_Lock) {
        ret.m_Seq_id = id;
        ret.m_Bioseq = ret.m_TSE_Lock->FindBioseq(id);
        return ret;
    }
    if (id.HaveMatchingHandles()) {
        TSeq_id_HandleSet hset;
        id.GetMatchingHandles(hset, CSeq_id_Handle::eAllowWeakMatch);
        for (const auto& h : hset) {
            if (h == id) {
                continue;
            }
            // Once something is found, an id that isn't better than the one in hand needs no
            // loading or lookup.
            if (ret.m_Bioseq && ret.m_Seq_id.IsBetter(h)) {
                continue;
            }
            // The caller's entries may hold the sequence in a part that isn't loaded yet, so
            // records for this id are brought in before the index is searched.
            for (const auto& entry : locks) {
                entry.first->x_GetRecords(h, true);
            }
            CTSE_Lock lock = x_FindBestTSE(h, locks);
            if (lock) {
                ret.m_TSE_Lock = lock;
                ret.m_Seq_id = h;
                ret.m_Bioseq = lock->FindBioseq(h);
            }
        }
    }
    return ret;
}

// Asks the loader for the entries with an id and makes each bring in its own records. Without a
// loader the set is empty, and the search in x_GetSeqMatch then falls back to the static entries.
CTSE_LockSet CDataSource::x_GetRecords(const CSeq_id_Handle& id,
                                       CDataLoader::EChoice choice)
{
    CTSE_LockSet ret;
    if (m_DataLoader) {
        CDataLoader::TTSE_LockSet locks = m_DataLoader->GetRecords(id, choice);
        for (const auto& lock : locks) {
            ret.AddLock(lock);
            lock->x_GetRecords(id, choice == CDataLoader::eLoadBioseqCore);
        }
    }
    return ret;
}

SSeqMatch_DS CDataSource::BestResolve(const CSeq_id_Handle& id)
{
    // The temporary lock set lives until the end of the statement, so the entries stay locked
    // until the match has a lock of its own.
    return x_GetSeqMatch(id, x_GetRecords(id, CDataLoader::eLoadBioseqCore));
}

// Returns a match for each entry in the history that has the id, without choosing between them.
// Static entries count only if they are in the history too, and nothing is loaded.
std::vector<SSeqMatch_DS> CDataSource::GetMatches(const CSeq_id_Handle& id,
                                                  const CTSE_LockSet& history)
{
    std::vector<SSeqMatch_DS> ret;
    if (history.empty()) {
        return ret;
    }
    CReadLockGuard guard(m_MainLock);
    auto it = m_BioseqIndex.find(id);
    if (it == m_BioseqIndex.end()) {
        return ret;
    }
    for (const auto& tse : it->second) {
        CTSE_Lock lock = history.FindLock(tse.GetPointer());
        if (!lock) {
            continue;
        }
        SSeqMatch_TSE match = tse->GetSeqMatch(id);
        SSeqMatch_DS ds_match;
        ds_match.m_Seq_id = match.m_Seq_id;
        ds_match.m_Bioseq = match.m_Bioseq;
        ds_match.m_TSE_Lock = lock;
        ret.push_back(ds_match);
    }
    return ret;
}

// Fills the matches for many ids at once. With a loader all ids go out in one call and the answers
// replace what was there; without one, only ids still lacking a sequence are resolved, one at a
// time.
void CDataSource::GetBlobs(TSeqMatchMap& matches)
{
    if (matches.empty()) {
        return;
    }
    if (!m_DataLoader) {
        for (auto& entry : matches) {
            if (!entry.second.m_Bioseq) {
                entry.second = BestResolve(entry.first);
            }
        }
        return;
    }
    CDataLoader::TTSE_LockSets tse_sets;
    for (const auto& entry : matches) {
        tse_sets.insert(std::make_pair(entry.first, CDataLoader::TTSE_LockSet()));
    }
    m_DataLoader->GetBlobs(tse_sets);
    for (const auto& entry : tse_sets) {
        auto match = matches.find(entry.first);
        // An id in the loader's answer that wasn't asked for has no place in the result.
        if (match == matches.end()) {
            continue;
        }
        CTSE_LockSet locks;
        for (const auto& lock : entry.second) {
            locks.AddLock(lock);
            lock->x_GetRecords(entry.first, true);
        }
        match->second = x_GetSeqMatch(entry.first, locks);
    }
}

void CDataSource::GetLoadedBlob_ids(const CSeq_id_Handle& id, int flags,
                                    TBlobIds& blob_ids) const
{
    // A set, since an entry can be in several of the indexes and its blob id should be added once.
    // The ids are appended to what the caller already has in the list.
    std::set<CBlobIdKey> ids;
    if (flags & fLoadedBioseqs) {
        CReadLockGuard guard(const_cast<CRWLock&>(m_MainLock));
        auto it = m_BioseqIndex.find(id);
        if (it != m_BioseqIndex.end()) {
            for (const auto& tse : it->second) {
                ids.insert(tse->GetBlobId());
            }
        }
    }
    // The annotation indexes are read as they stand, without UpdateAnnotIndex, so annotations
    // waiting to be indexed don't show up.
    if (flags & (fLoadedBioseqAnnots | fLoadedOrphanAnnots)) {
        CMutexGuard guard(const_cast<CMutex&>(m_AnnotMutex));
        if (flags & fLoadedBioseqAnnots) {
            auto it = m_BioseqAnnotIndex.find(id);
            if (it != m_BioseqAnnotIndex.end()) {
                for (const auto& tse : it->second) {
                    ids.insert(tse->GetBlobId());
                }
            }
        }
        if (flags & fLoadedOrphanAnnots) {
            auto it = m_OrphanAnnotIndex.find(id);
            if (it != m_OrphanAnnotIndex.end()) {
                for (const auto& tse : it->second) {
                    ids.insert(tse->GetBlobId());
                }
            }
        }
    }
    blob_ids.insert(blob_ids.end(), ids.begin(), ids.end());
}

void CDataSource::GetBioseqs(const CSeq_entry_Info& entry, TBioseqInfos& bioseqs,
                             CSeq_inst::EMol filter, int level)
{
    x_CollectBioseqs(entry, bioseqs, filter, level);
}

// Walks the tree and gathers sequences. Level 0 takes them everywhere, 1 skips parts sets, 2 takes
// only what is inside them. For a set with A and a parts set of B and C this gives A, B, C, then
// A, then B, C. The test looks at members, so a parts set passed in directly isn't recognised as
// one.
void CDataSource::x_CollectBioseqs(const CSeq_entry_Info& info,
                                   TBioseqInfos& bioseqs,
                                   CSeq_inst::EMol filter, int level)
{
    if (info.IsSeq()) {
        const CBioseq_Info& seq = info.GetSeq();
        // With a molecule filter, a sequence that has no molecule type set is left out.
        if (level != 2 && (filter == CSeq_inst::eMol_not_set ||
                           (seq.IsSetInst_Mol() && seq.GetInst_Mol() == filter))) {
            bioseqs.push_back(CConstRef<CBioseq_Info>(&seq));
        }
    }
    else if (info.IsSet()) {
        const CBioseq_set_Info& set = info.GetSet();
        // Brings in sequences that aren't loaded yet; without it the loop could see an incomplete
        // list.
        set.x_Update(CTSE_Info_Object::fUpdate_Bioseqs);
        for (const auto& member : set.GetSeq_set()) {
            if (member->IsSet() && member->GetSet().IsSetClass() &&
                member->GetSet().GetClass() == CBioseq_set::eClass_parts) {
                if (level == 1) {
                    continue;
                }
                // Inside a parts set level 2 becomes 0, because otherwise the sequences found
                // there would be refused by the test above.
                x_CollectBioseqs(*member, bioseqs, filter, level == 2 ? 0 : level);
            }
            else {
                x_CollectBioseqs(*member, bioseqs, filter, level);
            }
        }
    }
}

/////////////////////////////////////////////////////////////////////////////
// id questions

SSeqMatch_DS CDataSource::x_GetStaticMatch(const CSeq_id_Handle& idh)
{
    return x_GetSeqMatch(idh, CTSE_LockSet());
}

// When neither a static entry nor a loader can answer, ids is left as the caller passed it.
void CDataSource::GetIds(const CSeq_id_Handle& idh, TIds& ids)
{
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        ids = match.m_Bioseq->GetId();
    }
    else if (m_DataLoader) {
        m_DataLoader->GetIds(idh, ids);
    }
}

CDataLoader::SAccVerFound CDataSource::GetAccVer(const CSeq_id_Handle& idh)
{
    CDataLoader::SAccVerFound ret;
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        // Set even when the sequence turns out to have no accession, so the caller can tell that
        // from an unknown sequence.
        ret.found = true;
        ret.accession = CScope::x_GetAccVer(match.m_Bioseq->GetId());
    }
    else if (m_DataLoader) {
        ret = m_DataLoader->GetAccVerFound(idh);
    }
    return ret;
}

CDataLoader::SGiFound CDataSource::GetGi(const CSeq_id_Handle& idh)
{
    CDataLoader::SGiFound ret;
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        ret.found = true;
        ret.gi = CScope::x_GetGi(match.m_Bioseq->GetId());
    }
    else if (m_DataLoader) {
        ret = m_DataLoader->GetGiFound(idh);
    }
    return ret;
}

std::string CDataSource::GetLabel(const CSeq_id_Handle& idh)
{
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        return objects::GetLabel(match.m_Bioseq->GetId());
    }
    return m_DataLoader ? m_DataLoader->GetLabel(idh) : std::string();
}

// Returns -1 when there is neither a static entry nor a loader to ask.
int CDataSource::GetTaxId(const CSeq_id_Handle& idh)
{
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        return match.m_Bioseq->GetTaxId();
    }
    return m_DataLoader ? m_DataLoader->GetTaxId(idh) : -1;
}

TSeqPos CDataSource::GetSequenceLength(const CSeq_id_Handle& idh)
{
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        return match.m_Bioseq->GetBioseqLength();
    }
    // kInvalidSeqPos marks an unknown length, which keeps it apart from a real length of 0.
    return m_DataLoader ? m_DataLoader->GetSequenceLength(idh) : kInvalidSeqPos;
}

CDataLoader::STypeFound CDataSource::GetSequenceType(const CSeq_id_Handle& idh)
{
    CDataLoader::STypeFound ret;
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        ret.found = true;
        ret.mol_type = match.m_Bioseq->GetInst_Mol();
    }
    else if (m_DataLoader) {
        ret = m_DataLoader->GetSequenceTypeFound(idh);
    }
    return ret;
}

int CDataSource::GetSequenceState(const CSeq_id_Handle& idh)
{
    SSeqMatch_DS match = x_GetStaticMatch(idh);
    if (match) {
        // The state belongs to the whole entry, so it is read from the lock and not from the
        // sequence.
        return match.m_TSE_Lock->GetBlobState();
    }
    if (m_DataLoader) {
        return m_DataLoader->GetSequenceState(idh);
    }
    return CDataLoader::fBlobState_NotFound | CDataLoader::fBlobState_NoData;
}

// Hashes come only from the loader; static entries aren't consulted, so without a loader the
// result stays at its defaults.
CDataLoader::SHashFound CDataSource::GetSequenceHash(const CSeq_id_Handle& idh)
{
    CDataLoader::SHashFound ret;
    if (m_DataLoader) {
        ret = m_DataLoader->GetSequenceHashFound(idh);
    }
    return ret;
}

namespace {
// The bulk form over the entries added by hand, then the loader once for
// the ids still unanswered.
template<class TResults, class TValue, class TLoaderCall>
void s_BulkQuery(CDataSource& ds, const CDataSource::TIds& ids,
                 CDataSource::TLoaded& loaded, TResults& ret,
                 TValue (*value)(const SSeqMatch_DS&), TLoaderCall loader_call)
{
    // loaded and ret are read and written at the same positions as ids, so the caller has to size
    // them to match.
    size_t remaining = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Answers that an earlier data source has filled in are kept, and those ids cost no lookup
        // here.
        if (loaded[i]) {
            continue;
        }
        SSeqMatch_DS match = ds.x_GetSeqMatch(ids[i], CTSE_LockSet());
        if (match) {
            ret[i] = value(match);
            loaded[i] = true;
        }
        else {
            ++remaining;
        }
    }
    // The loader gets the full lists and tells from loaded which ids are still open. With 5 ids of
    // which 3 are answered, remaining is 2 and there is one call; with 0 there is none. Without a
    // loader the open ids keep loaded false.
    if (remaining && ds.GetDataLoader()) {
        loader_call(*ds.GetDataLoader());
    }
}
}

void CDataSource::GetAccVers(const TIds& ids, TLoaded& loaded, TIds& ret)
{
    // The unary plus turns the lambda into a plain function pointer, which s_BulkQuery needs to
    // work out TValue; a bare lambda wouldn't match that parameter. The second lambda captures by
    // reference, which is fine as it is used before the call returns.
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return CScope::x_GetAccVer(m.m_Bioseq->GetId()); },
                [&](CDataLoader& l) { l.GetAccVers(ids, loaded, ret); });
}

void CDataSource::GetGis(const TIds& ids, TLoaded& loaded, CDataLoader::TGis& ret)
{
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return CScope::x_GetGi(m.m_Bioseq->GetId()); },
                [&](CDataLoader& l) { l.GetGis(ids, loaded, ret); });
}

void CDataSource::GetLabels(const TIds& ids, TLoaded& loaded, CDataLoader::TLabels& ret)
{
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return objects::GetLabel(m.m_Bioseq->GetId()); },
                [&](CDataLoader& l) { l.GetLabels(ids, loaded, ret); });
}

void CDataSource::GetTaxIds(const TIds& ids, TLoaded& loaded, CDataLoader::TTaxIds& ret)
{
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return m.m_Bioseq->GetTaxId(); },
                [&](CDataLoader& l) { l.GetTaxIds(ids, loaded, ret); });
}

void CDataSource::GetSequenceLengths(const TIds& ids, TLoaded& loaded,
                                     CDataLoader::TSequenceLengths& ret)
{
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return m.m_Bioseq->GetBioseqLength(); },
                [&](CDataLoader& l) { l.GetSequenceLengths(ids, loaded, ret); });
}

void CDataSource::GetSequenceTypes(const TIds& ids, TLoaded& loaded,
                                   CDataLoader::TSequenceTypes& ret)
{
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return m.m_Bioseq->GetInst_Mol(); },
                [&](CDataLoader& l) { l.GetSequenceTypes(ids, loaded, ret); });
}

void CDataSource::GetSequenceStates(const TIds& ids, TLoaded& loaded,
                                    CDataLoader::TSequenceStates& ret)
{
    s_BulkQuery(*this, ids, loaded, ret,
                +[](const SSeqMatch_DS& m) { return m.m_TSE_Lock->GetBlobState(); },
                [&](CDataLoader& l) { l.GetSequenceStates(ids, loaded, ret); });
}

// Only the loader can answer here, as in GetSequenceHash. Without one, loaded, ret and known are
// left unchanged.
void CDataSource::GetSequenceHashes(const TIds& ids, TLoaded& loaded,
                                    CDataLoader::TSequenceHashes& ret,
                                    CDataLoader::THashKnown& known)
{
    if (m_DataLoader) {
        m_DataLoader->GetSequenceHashes(ids, loaded, ret, known);
    }
}

} // namespace objects
} // namespace vorn
