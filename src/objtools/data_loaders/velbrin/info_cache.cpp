/*
 * Shares cached items between requestors and lets one requestor at a time load an item while the
 * others wait for it. A requestor gets one lock object per item, which counts as one user in the
 * item's cache; when the last user leaves, the item is forgotten or queued for later removal.
 * Loading is guarded by a mutex assigned to the item on demand and reused through a spare list.
 * The index mutex covers user counts and the queue, while the manager mutex covers the assignment,
 * holders and awaited items of load mutexes, and is never held while blocking on one.
 */
#include <objtools/data_loaders/velbrin/info_cache.hpp>

#include <thread>

namespace vorn {
namespace objects {
namespace VBL {

DEFINE_CLASS_STATIC_MUTEX(CInfoLock_Base::sm_DataMutex);


// The end iterator of the queue means "not queued". It must come from the owning cache's own list,
// because x_AddUser compares the slot with that list's end.
CInfo_Base::CInfo_Base(TGCQueue& gc_queue)
    : m_UserCount(0), m_ExpiresAt(0), m_GCQueueSlot(gc_queue.end())
{
}

CInfo_Base::~CInfo_Base(void)
{
}


CInfoRequestorLock::CInfoRequestorLock(CInfoRequestor& owner, CInfo_Base& info)
    : m_Owner(owner), m_CachedInfo(&info)
{
}

CInfoRequestorLock::~CInfoRequestorLock(void)
{
}

CInfoManager& CInfoRequestorLock::GetManager(void) const
{
    return m_Owner.GetManager();
}

bool CInfoRequestorLock::IsLoaded(void) const
{
    return GetInfo().IsLoaded(m_Owner.GetRequestTime());
}

bool CInfoRequestorLock::x_RaiseExpiration(TExpirationTime time)
{
    CInfo_Base& info = GetInfo();
    if (time <= info.m_ExpiresAt.load(std::memory_order_relaxed)) {
        return false;
    }
    info.m_ExpiresAt.store(time, std::memory_order_release);
    return true;
}

bool CInfoRequestorLock::SetLoadedFor(TExpirationTime time)
{
    // The expiration is stored before the load lock goes, because a waiter calls IsLoaded as soon
    // as it gets through the load mutex and would otherwise find the item still unloaded.
    bool changed = x_RaiseExpiration(time);
    GetManager().ReleaseLoadLock(*this);
    return changed;
}

bool CInfoRequestorLock::x_SetLoadedFor(CMutexGuard& /*guard*/, TExpirationTime time)
{
    bool changed = x_RaiseExpiration(time);
    GetManager().x_ReleaseLoadLock(*this);
    return changed;
}


CInfoCache_Base::CInfoCache_Base(size_t gc_size)
    : m_GCQueueLimit(0), m_GCQueueTarget(0), m_GCQueueCount(0)
{
    m_IndexMutex.InitializeDynamic();
    SetMaxGCQueueSize(gc_size);
}

CInfoCache_Base::~CInfoCache_Base(void)
{
    {
        CMutexGuard guard(m_IndexMutex);
        for (CRef<CInfo_Base>& info : m_GCEntries) {
            info->m_GCQueueSlot = m_GCEntries.end();
        }
        m_GCEntries.clear();
        m_GCQueueCount = 0;
    }
    m_IndexMutex.Destroy();
}

void CInfoCache_Base::SetMaxGCQueueSize(size_t size)
{
    CMutexGuard guard(m_IndexMutex);
    m_GCQueueLimit = size;
    // The target lies below the limit so that one cleanup makes room for several releases: with a
    // limit of 10, the 11th queued item triggers x_GC, which cuts the queue to 9. A limit of 1
    // gives a target of 0.
    m_GCQueueTarget = size_t(double(size) * 0.9);
    if (m_GCQueueCount > size) {
        x_GC();
    }
}

size_t CInfoCache_Base::GetGCQueueSize(void) const
{
    CMutexGuard guard(m_IndexMutex);
    return m_GCQueueCount;
}

void CInfoCache_Base::x_AddUser(CInfo_Base& info)
{
    // Only the first user takes an item out of the queue, since an item in use must not be dropped
    // by x_GC. The method takes no mutex itself, so the index mutex has to be held already.
    if (info.m_UserCount++ == 0 && info.m_GCQueueSlot != m_GCEntries.end()) {
        m_GCEntries.erase(info.m_GCQueueSlot);
        info.m_GCQueueSlot = m_GCEntries.end();
        --m_GCQueueCount;
    }
}

void CInfoCache_Base::x_SetInfo(CInfoLock_Base& lock, CInfoRequestor& requestor,
                                CInfo_Base& info)
{
    lock.m_RequestorLock.Reset(&requestor.x_GetLock(*this, info));
}

void CInfoCache_Base::ReleaseInfos(const std::vector<CInfo_Base*>& infos)
{
    CMutexGuard guard(m_IndexMutex);
    for (CInfo_Base* info : infos) {
        if (--info->m_UserCount != 0) {
            continue;
        }
        if (m_GCQueueLimit == 0) {
            x_ForgetInfo(*info);
            continue;
        }
        // Released items join at the back and x_GC removes from the front, so the item unused for
        // longest goes first. Being used again takes an item out, and its next release puts it at
        // the back.
        info->m_GCQueueSlot = m_GCEntries.insert(m_GCEntries.end(), CRef<CInfo_Base>(info));
        if (++m_GCQueueCount > m_GCQueueLimit) {
            x_GC();
        }
    }
}

void CInfoCache_Base::x_GC(void)
{
    while (m_GCQueueCount > m_GCQueueTarget) {
        // The queue's reference keeps the item alive until it is popped.
        CInfo_Base& info = *m_GCEntries.front();
        x_ForgetInfo(info);
        // The slot is reset before the pop, because the queue may hold the last reference and the
        // item could be gone afterwards.
        info.m_GCQueueSlot = m_GCEntries.end();
        m_GCEntries.pop_front();
        --m_GCQueueCount;
    }
}


CInfoRequestor::CInfoRequestor(CInfoManager& manager)
    : m_InfoManager(&manager)
{
}

CInfoRequestor::~CInfoRequestor(void)
{
    // Load locks are found through m_LocksByInfo, which ReleaseAllUsedInfos clears, so they must
    // be released first. Otherwise the load mutexes would stay locked and other requestors would
    // wait on them without end.
    GetManager().ReleaseAllLoadLocks(*this);
    ReleaseAllUsedInfos();
}

CInfoRequestorLock& CInfoRequestor::x_GetLock(CInfoCache_Base& cache, CInfo_Base& info)
{
    CRef<CInfoRequestorLock>& slot = m_LocksByInfo[&info];
    // A repeated request for the same item returns the existing lock, so the user count rises once
    // per requestor and matches the single decrement in ReleaseInfos.
    if (slot) {
        return *slot;
    }
    slot.Reset(new CInfoRequestorLock(*this, info));
    cache.x_AddUser(info);
    m_UsedInfosByCache[&cache].push_back(&info);
    return *slot;
}

void CInfoRequestor::ReleaseAllUsedInfos(void)
{
    for (auto& used : m_UsedInfosByCache) {
        used.first->ReleaseInfos(used.second);
    }
    m_UsedInfosByCache.clear();
    m_LocksByInfo.clear();
}


CInfoManager::CInfoManager(void)
{
    m_ManagerMutex.InitializeDynamic();
}

CInfoManager::~CInfoManager(void)
{
    m_SpareLoadMutexes.clear();
    m_ManagerMutex.Destroy();
}

size_t CInfoManager::GetSpareLoadMutexCount(void) const
{
    CMutexGuard guard(m_ManagerMutex);
    return m_SpareLoadMutexes.size();
}

void CInfoManager::x_AcquireLoadLock(CInfoRequestorLock& lock, EDoNotWait wait)
{
    if (lock.IsLocked()) {
        return;
    }
    CMutexGuard guard(m_ManagerMutex);
    x_AcquireLoadLock(guard, lock, wait);
}

// Returns true when the item is loaded or this lock now holds its load mutex, so the caller must
// still check which. False means that waiting was not allowed or would deadlock. The guard comes
// in holding the manager mutex and is released on every return.
bool CInfoManager::x_AcquireLoadLock(CMutexGuard& guard, CInfoRequestorLock& lock,
                                     EDoNotWait wait)
{
    if (lock.IsLocked()) {
        guard.Release();
        return true;
    }
    CInfo_Base& info = lock.GetInfo();
    for (;;) {
        if (lock.IsLoaded()) {
            guard.Release();
            return true;
        }
        if (!info.m_AssignedLoadMutex) {
            x_AssignLoadMutex(info);
        }
        // A mutex its last loader left without storing is free to take:
        // otherwise every later request would load without exclusion.
        if (!info.m_AssignedLoadMutex->m_HolderRequestor) {
            x_LockInfoMutex(lock);
            guard.Release();
            return true;
        }
        if (wait != eWaitAllowed) {
            guard.Release();
            return false;
        }
        // Another requestor of this thread holds the recursive load mutex:
        // blocking on it would return at once and loop for ever.
        SSystemMutex& held = *info.m_AssignedLoadMutex;
        if (x_DeadLock(lock.GetRequestor(), info) || held.x_IsOwnedBy(pthread_self())) {
            guard.Release();
            return false;
        }
        if (x_WaitForOtherLoader(guard, lock)) {
            return true;
        }
    }
}

bool CInfoManager::x_WaitForOtherLoader(CMutexGuard& guard, CInfoRequestorLock& lock)
{
    CInfo_Base& info = lock.GetInfo();
    CInfoRequestor& requestor = lock.GetRequestor();
    CRef<CLoadMutex> mutex = info.m_AssignedLoadMutex;
    requestor.m_AwaitedInfo.Reset(&info);
    // The awaited item is recorded before this release so that x_DeadLock can see the wait. The
    // manager mutex must be free while blocking, because the loader needs it to release its load
    // lock.
    guard.Release();

    mutex->Lock();
    mutex->Unlock();

    if (lock.IsLoaded()) {
        CMutexGuard clear(m_ManagerMutex);
        requestor.m_AwaitedInfo.Reset();
        mutex.Reset();
        return true;
    }
    guard.Guard(m_ManagerMutex);
    requestor.m_AwaitedInfo.Reset();
    if (info.m_AssignedLoadMutex == mutex) {
        // Unheld: the caller's loop takes it; held: wait again.
        return false;
    }
    // The item has moved on to another mutex or has none, so this reference may be the last one;
    // the old mutex then goes back to the spare list.
    x_ReleaseLoadMutex(mutex);
    return false;
}

// Follows the chain from an item to its holder, to the item that holder awaits, and so on. If A
// holds X and asks for Y while B holds Y and awaits X, the walk goes Y, B, X, A and returns true.
// The manager mutex must be held to keep the chain still.
bool CInfoManager::x_DeadLock(const CInfoRequestor& requestor, const CInfo_Base& info) const
{
    const CInfo_Base* item = &info;
    for (;;) {
        const CInfoRequestor* holder =
            item->m_AssignedLoadMutex ? item->m_AssignedLoadMutex->m_HolderRequestor : nullptr;
        if (holder == nullptr) {
            return false;
        }
        if (holder == &requestor) {
            return true;
        }
        item = holder->m_AwaitedInfo.GetPointerOrNull();
        if (item == nullptr) {
            return false;
        }
    }
}

void CInfoManager::x_AssignLoadMutex(CRef<CLoadMutex>& mutex)
{
    if (m_SpareLoadMutexes.empty()) {
        mutex.Reset(new CLoadMutex);
    } else {
        mutex = m_SpareLoadMutexes.back();
        m_SpareLoadMutexes.pop_back();
    }
}

void CInfoManager::x_ReleaseLoadMutex(CRef<CLoadMutex>& mutex)
{
    // A waiter in x_WaitForOtherLoader keeps its own reference, so a mutex still being waited on
    // stays assigned to the item and is not handed to another.
    if (mutex && mutex->ReferencedOnlyOnce()) {
        m_SpareLoadMutexes.push_back(mutex);
        mutex.Reset();
    }
}

void CInfoManager::x_LockInfoMutex(CInfoRequestorLock& lock)
{
    CRef<CLoadMutex>& mutex = lock.GetInfo().m_AssignedLoadMutex;
    // Nobody loads with it, so it is free but for a waiter passing through
    // it, which needs no lock of ours to go on; trying keeps the manager
    // mutex out of the load mutexes' lock order.
    while (!mutex->TryLock()) {
        std::this_thread::yield();
    }
    mutex->m_HolderRequestor = &lock.GetRequestor();
    lock.m_HeldLoadMutex = mutex;
}

void CInfoManager::x_UnlockInfoMutex(CInfoRequestorLock& lock)
{
    CRef<CLoadMutex> mutex = lock.m_HeldLoadMutex;
    mutex->m_HolderRequestor = nullptr;
    mutex->Unlock();
    lock.m_HeldLoadMutex.Reset();
}

void CInfoManager::x_ReleaseLoadLock(CInfoRequestorLock& lock)
{
    if (lock.IsLocked()) {
        // Unlocking comes first because it drops the lock's own reference; with that still
        // counted, x_ReleaseLoadMutex would never find a single reference and nothing would be
        // reused.
        x_UnlockInfoMutex(lock);
        x_ReleaseLoadMutex(lock.GetInfo());
    }
}

void CInfoManager::ReleaseLoadLock(CInfoRequestorLock& lock)
{
    CMutexGuard guard(m_ManagerMutex);
    x_ReleaseLoadLock(lock);
}

void CInfoManager::ReleaseAllLoadLocks(CInfoRequestor& requestor)
{
    CMutexGuard guard(m_ManagerMutex);
    for (auto& entry : requestor.m_LocksByInfo) {
        x_ReleaseLoadLock(*entry.second);
    }
}

} // namespace VBL
} // namespace objects
} // namespace vorn
