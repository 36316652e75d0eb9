/*
 * Keeps loaded values in keyed caches shared by requests, each value with an expiration that is
 * compared with the request's own time. A request calls CInfoCache::GetLoadLock, which finds or
 * makes the item under the cache mutex, ties it to the request through a CInfoRequestorLock, and
 * only then asks the CInfoManager for the load lock. The loader publishes with SetLoaded or
 * SetLoadedFor, which change expiration and value under one data mutex, and readers copy the value
 * out with GetData. The requestor's maps keep counted references to its locks, and these in turn
 * keep the items alive.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___INFO_CACHE__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___INFO_CACHE__HPP

/// @file info_cache.hpp
/// Caches of loaded information shared by all requests, with expiration,
/// per-request pinning of items, load locks through which one request at a
/// time loads an item, and queues of unused items.
///
/// Lock order: cache mutex, then CInfoLock_Base::sm_DataMutex, then the
/// manager mutex.  A load mutex is blocked on only with none of them held.

#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace objects {
namespace VBL {

class CInfo_Base;
class CInfoCache_Base;
class CInfoLock_Base;
class CInfoManager;
class CInfoRequestor;
class CInfoRequestorLock;

typedef std::uint32_t TExpirationTime;

enum EExpirationType {
    eExpiration_Regular = 0,
    eExpiration_Short   = 1
};

enum EDoNotWait {
    eWaitAllowed    = 0,
    eWaitNotAllowed = 1
};

class INoCopying
{
public:
    // Needed because the deleted copy constructor below also suppresses the implicit default
    // constructor.
    INoCopying(void) {}
private:
    INoCopying(const INoCopying&) = delete;
    INoCopying& operator=(const INoCopying&) = delete;
};


// Reference-counted, so an item, the request lock that holds it and the manager's spare list can
// all refer to one mutex through CRef.
class CLoadMutex : public CObject, public CMutex
{
public:
    CLoadMutex(void) : m_HolderRequestor(nullptr) {}

    // Goes by the recorded holder, not by the state of the underlying CMutex. After construction
    // only CInfoManager has the access to change the holder.
    bool IsLocked(void) const { return m_HolderRequestor != nullptr; }

private:
    friend class CInfoManager;
    CInfoRequestor* m_HolderRequestor;
};


class CInfo_Base : public CObject, private INoCopying
{
public:
    typedef std::list<CRef<CInfo_Base> > TGCQueue;

    explicit CInfo_Base(TGCQueue& gc_queue);
    ~CInfo_Base(void) override;

    TExpirationTime GetExpirationTime(void) const
    { return m_ExpiresAt.load(std::memory_order_acquire); }
    // The bound is inclusive: with an expiration of 100, a request at time 100 finds the item
    // loaded and one at 101 does not. The same item can therefore be loaded for one request and
    // stale for another.
    bool IsLoaded(TExpirationTime request_time) const
    { return request_time <= GetExpirationTime(); }

protected:
    friend class CInfoCache_Base;
    friend class CInfoManager;
    friend class CInfoRequestorLock;

    int                          m_UserCount;
    // Written under the data mutex, read by the load-lock decisions under
    // the manager mutex: atomic so neither has to take the other's mutex.
    std::atomic<TExpirationTime> m_ExpiresAt;
    CRef<CLoadMutex>             m_AssignedLoadMutex;
    // A std::list iterator stays valid while other elements come and go, so an item can leave the
    // middle of the queue without a search.
    TGCQueue::iterator           m_GCQueueSlot;
};


template<class Data>
class CInfo_DataBase : public CInfo_Base
{
public:
    typedef Data TData;

    // The value is value-initialized, so an int item holds 0 before it is loaded; the expiration,
    // not the value, tells that from a loaded 0.
    explicit CInfo_DataBase(TGCQueue& gc_queue) : CInfo_Base(gc_queue), m_Value() {}

protected:
    template<class> friend class CInfoLock;
    TData m_Value;
};


class CInfoRequestorLock : public CObject, private INoCopying
{
public:
    CInfoRequestorLock(CInfoRequestor& owner, CInfo_Base& info);
    ~CInfoRequestorLock(void) override;

    CInfoRequestor& GetRequestor(void) const { return m_Owner; }
    CInfoManager& GetManager(void) const;
    CInfo_Base& GetInfo(void) const { return m_CachedInfo.GetObject(); }

    bool IsLocked(void) const { return m_HeldLoadMutex.NotNull(); }
    bool IsLoaded(void) const;
    /// True when `time` is later than the stored expiration; the load lock
    /// is released either way.
    bool SetLoadedFor(TExpirationTime time);

protected:
    friend class CInfoManager;
    bool x_SetLoadedFor(CMutexGuard& guard, TExpirationTime time);
    bool x_RaiseExpiration(TExpirationTime time);

    // A plain reference, not a counted one: the lock must not be used after its requestor is gone,
    // even though a CInfoLock copy can keep the lock object itself alive.
    CInfoRequestor&  m_Owner;
    // Counted, so the item survives removal from its cache's index while this lock refers to it.
    CRef<CInfo_Base> m_CachedInfo;
    CRef<CLoadMutex> m_HeldLoadMutex;
};


class CInfoLock_Base
{
public:
    // False for a default-constructed lock. The accessors below go through m_RequestorLock, so
    // they need a bound lock.
    explicit operator bool(void) const { return m_RequestorLock.NotNull(); }

    CInfo_Base& GetInfo(void) const { return m_RequestorLock->GetInfo(); }
    CInfoRequestor& GetRequestor(void) const { return m_RequestorLock->GetRequestor(); }
    /// Whether this request holds the item's load mutex (is its loader).
    bool IsLocked(void) const { return m_RequestorLock->IsLocked(); }
    bool IsLoaded(void) const { return m_RequestorLock->IsLoaded(); }
    TExpirationTime GetExpirationTime(void) const { return GetInfo().GetExpirationTime(); }

    // One mutex for the items of all caches: it sits in the non-template base, so the CInfoLock
    // instantiations share it. A slow copy of one value therefore delays access to values of other
    // types too.
    DECLARE_CLASS_STATIC_MUTEX(sm_DataMutex);

protected:
    friend class CInfoCache_Base;
    template<class, class> friend class CInfoCache;
    CRef<CInfoRequestorLock> m_RequestorLock;
};


template<class Data>
class CInfoLock : public CInfoLock_Base
{
public:
    typedef CInfo_DataBase<Data> TInfo;
    typedef Data TData;

    // Returns a copy made under the data mutex, since another request may replace the value once
    // the mutex is free. Expiration is not checked here, so test IsLoaded first.
    TData GetData(void) const
    {
        CMutexGuard guard(sm_DataMutex);
        return x_GetInfo().m_Value;
    }
    bool SetLoadedFor(const TData& value, TExpirationTime time)
    {
        // Held over both steps because the expiration moves, and the load lock is released, before
        // the value is written. A request that already sees the new expiration then waits in
        // GetData until the value is in place.
        CMutexGuard guard(sm_DataMutex);
        bool changed = m_RequestorLock->SetLoadedFor(time);
        // A value that brings no later expiration is dropped: with 100 stored, a time of 100
        // returns false and keeps the old value, while 101 replaces it.
        if (changed) {
            x_GetInfo().m_Value = value;
        }
        return changed;
    }
    bool SetLoaded(const TData& value, EExpirationType type);

protected:
    // The cast holds because a cache binds its lock type only to its own CInfo, which derives from
    // CInfo_DataBase of the same Data.
    TInfo& x_GetInfo(void) const { return static_cast<TInfo&>(GetInfo()); }
};


class CInfoCache_Base : private INoCopying
{
public:
    static const size_t kDefaultMaxGCQueueSize = 10240;

    explicit CInfoCache_Base(size_t gc_size = kDefaultMaxGCQueueSize);
    virtual ~CInfoCache_Base(void);

    SSystemMutex& GetCacheMutex(void) { return m_IndexMutex; }

    size_t GetMaxGCQueueSize(void) const { return m_GCQueueLimit; }
    void SetMaxGCQueueSize(size_t size);
    size_t GetGCQueueSize(void) const;

    void ReleaseInfos(const std::vector<CInfo_Base*>& infos);

    /// Binds `lock` to the requestor's lock on `info`; the caller holds the
    /// cache mutex.
    void x_SetInfo(CInfoLock_Base& lock, CInfoRequestor& requestor, CInfo_Base& info);

protected:
    friend class CInfoRequestor;

    // The base sees items only as CInfo_Base, so erasing an index entry, which takes the key, is
    // left to the template.
    virtual void x_ForgetInfo(CInfo_Base& info) = 0;
    void x_GC(void);
    /// Counts one more user; a queued item leaves the queue.
    void x_AddUser(CInfo_Base& info);

    CInfo_Base::TGCQueue& x_GetGCQueue(void) { return m_GCEntries; }

    mutable SSystemMutex m_IndexMutex;
    size_t               m_GCQueueLimit;
    size_t               m_GCQueueTarget;
    size_t               m_GCQueueCount;
    // The references are counted, so a queued item stays alive even when nothing else refers to
    // it.
    CInfo_Base::TGCQueue m_GCEntries;
};


class CInfoRequestor : private INoCopying
{
public:
    explicit CInfoRequestor(CInfoManager& manager);
    virtual ~CInfoRequestor(void);

    virtual TExpirationTime GetRequestTime(void) const = 0;
    // CInfoLock::SetLoaded calls this with the data mutex held, so under the lock order an
    // override must not take a cache mutex.
    virtual TExpirationTime GetNewExpirationTime(EExpirationType type) const = 0;

    CInfoManager& GetManager(void) const { return m_InfoManager.GetObject(); }

    void ReleaseAllUsedInfos(void);

    // Drops the three low bits, which are zero for objects aligned to 8 bytes and so tell nothing
    // apart: 0x1000 gives 0x200 and 0x1008 gives 0x201.
    struct PtrHash {
        size_t operator()(const void* ptr) const
        { return size_t(reinterpret_cast<uintptr_t>(ptr) >> 3); }
    };

protected:
    friend class CInfoCache_Base;
    friend class CInfoManager;

    CInfoRequestorLock& x_GetLock(CInfoCache_Base& cache, CInfo_Base& info);

    // The raw pointer used as key stays valid because the mapped lock holds a counted reference to
    // the same item.
    typedef std::unordered_map<CInfo_Base*, CRef<CInfoRequestorLock>, PtrHash> TLockMap;
    // Groups items by cache in the vector type that ReleaseInfos takes, so a cache can be given
    // its items back in one call. These pointers own nothing.
    typedef std::unordered_map<CInfoCache_Base*, std::vector<CInfo_Base*>, PtrHash>
        TCacheMap;

    CRef<CInfoManager> m_InfoManager;
    TLockMap           m_LocksByInfo;
    TCacheMap          m_UsedInfosByCache;
    CRef<CInfo_Base>   m_AwaitedInfo;
};


template<class Key, class Data>
class CInfoCache : public CInfoCache_Base
{
public:
    typedef Key  TKey;
    typedef Data TData;
    typedef CInfoLock<Data> TInfoLock;

    // Carries its own copy of the key, so x_ForgetInfo can find the index entry from the item
    // alone.
    class CInfo : public CInfo_DataBase<Data>
    {
    public:
        CInfo(CInfo_Base::TGCQueue& gc_queue, const TKey& key)
            : CInfo_DataBase<Data>(gc_queue), m_CacheKey(key) {}
        const TKey& GetKey(void) const { return m_CacheKey; }
    private:
        TKey m_CacheKey;
    };

    explicit CInfoCache(size_t gc_size = kDefaultMaxGCQueueSize) : CInfoCache_Base(gc_size) {}
    ~CInfoCache(void) override
    {
        // The index is emptied while the derived part still exists. The base's queue is destroyed
        // later and may hold some of these items until then.
        CMutexGuard guard(m_IndexMutex);
        m_InfosByKey.clear();
    }

    TInfoLock GetLoadLock(CInfoRequestor& requestor, const TKey& key,
                          EDoNotWait wait = eWaitAllowed);
    bool SetLoaded(CInfoRequestor& requestor, const TKey& key, const TData& value,
                   EExpirationType type);

    /// An existing item, or null; the caller holds the cache mutex.
    CInfo* FindInfo(const TKey& key) const
    {
        // Uses find, since operator[] would add an empty slot for an unknown key.
        typename TIndex::const_iterator it = m_InfosByKey.find(key);
        return it == m_InfosByKey.end() ? nullptr : it->second.GetPointerOrNull();
    }
    size_t GetIndexSize(void) const
    {
        CMutexGuard guard(m_IndexMutex);
        return m_InfosByKey.size();
    }

protected:
    void x_ForgetInfo(CInfo_Base& info) override
    {
        // May destroy the item if the index held the last reference, so a caller that still needs
        // `info` must hold its own.
        m_InfosByKey.erase(static_cast<CInfo&>(info).GetKey());
    }
    // Finds or creates the item; the caller must hold the cache mutex, as GetLoadLock and
    // SetLoaded do. If creation throws, the empty slot stays in the index: FindInfo gives null for
    // it and the next call here fills it.
    CInfo& x_GetInfo(const TKey& key)
    {
        CRef<CInfo>& slot = m_InfosByKey[key];
        if (!slot) {
            slot.Reset(new CInfo(x_GetGCQueue(), key));
        }
        return *slot;
    }

    typedef std::map<TKey, CRef<CInfo> > TIndex;
    TIndex m_InfosByKey;
};


class CInfoManager : public CObject, private INoCopying
{
public:
    CInfoManager(void);
    ~CInfoManager(void) override;

    void x_AcquireLoadLock(CInfoRequestorLock& lock, EDoNotWait wait);
    void ReleaseLoadLock(CInfoRequestorLock& lock);
    void ReleaseAllLoadLocks(CInfoRequestor& requestor);

    size_t GetSpareLoadMutexCount(void) const;

protected:
    friend class CInfoRequestorLock;

    // The guard comes by reference so that the callee can release it before blocking on a load
    // mutex, as the lock order demands.
    bool x_AcquireLoadLock(CMutexGuard& guard, CInfoRequestorLock& lock, EDoNotWait wait);
    bool x_WaitForOtherLoader(CMutexGuard& guard, CInfoRequestorLock& lock);
    bool x_DeadLock(const CInfoRequestor& requestor, const CInfo_Base& info) const;

    void x_AssignLoadMutex(CRef<CLoadMutex>& mutex);
    void x_AssignLoadMutex(CInfo_Base& info) { x_AssignLoadMutex(info.m_AssignedLoadMutex); }
    void x_ReleaseLoadMutex(CRef<CLoadMutex>& mutex);
    void x_ReleaseLoadMutex(CInfo_Base& info) { x_ReleaseLoadMutex(info.m_AssignedLoadMutex); }

    void x_LockInfoMutex(CInfoRequestorLock& lock);
    void x_UnlockInfoMutex(CInfoRequestorLock& lock);
    void x_ReleaseLoadLock(CInfoRequestorLock& lock);

    mutable SSystemMutex           m_ManagerMutex;
    std::vector<CRef<CLoadMutex> > m_SpareLoadMutexes;
};


// Template members that need the manager and the requestor complete.

template<class Data>
bool CInfoLock<Data>::SetLoaded(const TData& value, EExpirationType type)
{
    // Spans the expiration and the value for the same reason as in SetLoadedFor, and also the
    // requestor's choice of the time.
    CMutexGuard guard(sm_DataMutex);
    bool changed =
        m_RequestorLock->SetLoadedFor(GetRequestor().GetNewExpirationTime(type));
    if (changed) {
        x_GetInfo().m_Value = value;
    }
    return changed;
}

template<class Key, class Data>
typename CInfoCache<Key, Data>::TInfoLock
CInfoCache<Key, Data>::GetLoadLock(CInfoRequestor& requestor, const TKey& key,
                                   EDoNotWait wait)
{
    TInfoLock lock;
    {
        CMutexGuard guard(m_IndexMutex);
        x_SetInfo(lock, requestor, x_GetInfo(key));
    }
    // The cache mutex is free again by now: this call may block on another request's load mutex,
    // and that loader may need the cache mutex to finish. Meanwhile `lock` keeps the item alive.
    // Afterwards IsLocked tells whether this request is the loader, and IsLoaded whether the value
    // can be used.
    requestor.GetManager().x_AcquireLoadLock(*lock.m_RequestorLock, wait);
    return lock;
}

template<class Key, class Data>
bool CInfoCache<Key, Data>::SetLoaded(CInfoRequestor& requestor, const TKey& key,
                                      const TData& value, EExpirationType type)
{
    // Stores a value already at hand without asking for the load lock. The cache mutex stays held
    // while lock.SetLoaded takes the data mutex, which is the permitted order.
    CMutexGuard guard(m_IndexMutex);
    TInfoLock lock;
    x_SetInfo(lock, requestor, x_GetInfo(key));
    return lock.SetLoaded(value, type);
}

} // namespace VBL
} // namespace objects
} // namespace vorn

#endif
