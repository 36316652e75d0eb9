/*
 * Ties the time an entry must stay available to the lifetime of small value objects. A non-empty
 * CTSE_Lock stands for one counted lock: copying takes another, moving and swapping hand it over,
 * and destruction gives it back. CTSE_LoadLock gives non-const access to an entry and may also
 * hold its load guard. x_Assign leads from a load lock to an ordinary lock, and CTSE_LockSet
 * collects such locks by entry.
 */
#ifndef OBJMGR_IMPL___TSE_LOCK__HPP
#define OBJMGR_IMPL___TSE_LOCK__HPP

/// @file tse_lock.hpp
/// Counted locks that keep a top-level entry in its data source, the lock
/// a loader holds while it fills one, and sets of locks.

#include <corelib/vornobj.hpp>

#include <map>
#include <set>

namespace vorn {
namespace objects {

class CTSE_Info;
class CDataSource;
class CTSE_LoadLock;
class CTSE_LoadLockGuard;

class CTSE_Lock
{
public:
    CTSE_Lock(void) {}
    CTSE_Lock(const CTSE_Lock& lock)
    {
        if (lock) {
            // The source keeps its own lock during the copy, so this one cannot be the first on
            // the entry. An empty source leaves the new lock empty.
            x_Relock(lock.GetNonNullPointer());
        }
    }
    // The new lock starts out empty, so the swap leaves the source empty and its destructor has
    // nothing to unlock. The lock count does not change.
    CTSE_Lock(CTSE_Lock&& lock) noexcept { m_Info.Swap(lock.m_Info); }
    ~CTSE_Lock(void)
    {
        if (*this) {
            x_Unlock();
        }
    }
    CTSE_Lock& operator=(const CTSE_Lock& lock);
    CTSE_Lock& operator=(CTSE_Lock&& lock) noexcept
    {
        if (this != &lock) {
            // Takes over the previous entry and unlocks it at the end of this block, when the new
            // one is already in place. With A held and B moved in, this ends up with B, the source
            // is empty, and A is released by the destructor of old.
            CTSE_Lock old;
            old.m_Info.Swap(m_Info);
            m_Info.Swap(lock.m_Info);
        }
        return *this;
    }

    explicit operator bool(void) const { return m_Info.NotNull(); }
    const CTSE_Info* GetPointer(void) const { return m_Info.GetPointerOrNull(); }
    const CTSE_Info* GetNonNullPointer(void) const { return m_Info.GetNonNullPointer(); }
    const CTSE_Info& operator*(void) const { return *m_Info; }
    const CTSE_Info* operator->(void) const { return m_Info.GetNonNullPointer(); }

    bool operator==(const CTSE_Lock& lock) const { return GetPointer() == lock.GetPointer(); }
    bool operator!=(const CTSE_Lock& lock) const { return GetPointer() != lock.GetPointer(); }
    // Orders by address, which is enough for use in a set but says nothing about which entry is
    // preferable.
    bool operator<(const CTSE_Lock& lock) const { return GetPointer() < lock.GetPointer(); }

    void Reset(void)
    {
        if (*this) {
            x_Unlock();
        }
    }
    void Swap(CTSE_Lock& lock) { m_Info.Swap(lock.m_Info); }

    /// True when this was the first lock.
    bool x_Lock(const CTSE_Info* info);
    void x_Relock(const CTSE_Info* info);
    void x_Unlock(void);
    void x_Drop(void);
    void x_Assign(const CTSE_LoadLock& load_lock);

private:
    friend class CDataSource;
    // Non-null means that a lock is counted, because the destructor and Reset unlock whenever it
    // is set. Clearing it directly would leave the count too high.
    CConstRef<CTSE_Info> m_Info;
};

class CTSE_LoadLock
{
public:
    CTSE_LoadLock(void) {}
    CTSE_LoadLock(const CTSE_LoadLock& lock) { *this = lock; }
    ~CTSE_LoadLock(void) { Reset(); }
    CTSE_LoadLock& operator=(const CTSE_LoadLock& lock);

    explicit operator bool(void) const { return m_Info.NotNull(); }
    CTSE_Info& operator*(void) const { return *m_Info; }
    CTSE_Info* operator->(void) const { return m_Info.GetNonNullPointer(); }
    CTSE_Info* GetPointer(void) const { return m_Info.GetPointerOrNull(); }
    CDataSource& GetDataSource(void) const { return *m_DataSource; }

    bool IsLoaded(void) const;
    void SetLoaded(void);
    void ReleaseLoadLock(void);
    void Reset(void);
    /// Whether the lock holds its entry's load mutex.
    bool x_HoldsLoadGuard(void) const { return m_LoadLockGuard.NotNull(); }

private:
    friend class CDataSource;
    friend class CTSE_Lock;

    CRef<CTSE_Info>          m_Info;
    CRef<CDataSource>        m_DataSource;
    // Declared last and so destroyed first, while the references to the data source and the entry
    // are still held.
    CRef<CTSE_LoadLockGuard> m_LoadLockGuard;
};

class CTSE_LockSet
{
public:
    // The key is a bare pointer, kept valid by the lock stored as its value. An entry appears at
    // most once, so adding it again cannot pile up locks in the set.
    typedef std::map<const CTSE_Info*, CTSE_Lock> TTSE_LockSet;
    typedef TTSE_LockSet::const_iterator const_iterator;
    typedef std::set<CTSE_Lock> TTSE_LockSetSorted;

    bool empty(void) const { return m_TSE_LockSet.empty(); }
    size_t size(void) const { return m_TSE_LockSet.size(); }
    const_iterator begin(void) const { return m_TSE_LockSet.begin(); }
    const_iterator end(void) const { return m_TSE_LockSet.end(); }
    // Destroys the locks, and the destructor of each one unlocks its entry.
    void clear(void) { m_TSE_LockSet.clear(); }
    void Drop(void);

    CTSE_Lock FindLock(const CTSE_Info* info) const;
    bool AddLock(const CTSE_Lock& lock);
    bool PutLock(CTSE_Lock& lock);
    bool RemoveLock(const CTSE_Lock& lock);
    bool RemoveLock(const CTSE_Info* info);

    TTSE_LockSetSorted GetBestTSEs(void) const;
    static bool IsBetter(const CTSE_Info& tse1, const CTSE_Info& tse2);

private:
    TTSE_LockSet m_TSE_LockSet;
};

} // namespace objects
} // namespace vorn

#endif
