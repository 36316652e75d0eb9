/*
 * Counts the locks held on an entry and tells the data source when the last one goes. CTSE_Lock
 * and CTSE_LoadLock share the counter m_TSELockCount in the entry, so either kind keeps it locked
 * for the other. The load lock also carries a guard that is let go before the count is given up.
 * CTSE_LockSet stores locks keyed by entry pointer and can pick the best of them.
 */
#include <objmgr/impl/tse_lock.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>

namespace vorn {
namespace objects {

CTSE_Lock& CTSE_Lock::operator=(const CTSE_Lock& lock)
{
    // Assigning a lock on the same entry changes nothing, so the count cannot touch zero in
    // between.
    if (m_Info != lock.m_Info) {
        if (*this) {
            x_Unlock();
        }
        if (lock) {
            x_Relock(lock.GetNonNullPointer());
        }
    }
    return *this;
}

bool CTSE_Lock::x_Lock(const CTSE_Info* info)
{
    m_Info.Reset(info);
    // fetch_add returns the count from before, so true means this is the first lock.
    return info->m_TSELockCount.fetch_add(1) == 0;
}

void CTSE_Lock::x_Relock(const CTSE_Info* info)
{
    m_Info.Reset(info);
    info->m_TSELockCount.fetch_add(1);
}

void CTSE_Lock::x_Unlock(void)
{
    const CTSE_Info* info = m_Info.GetNonNullPointer();
    // A previous value of 2 means one lock remains, and dropping the reference is enough; 1 means
    // this was the last.
    if (info->m_TSELockCount.fetch_sub(1) != 1) {
        m_Info.Reset();
        return;
    }
    // The last lock: the data source may be forgetting the entry right
    // now.  Its pointer is read under the entry's mutex, which forgetting
    // takes too, and the release is counted so that a dying data source
    // waits for it to leave.
    CDataSource* ds;
    {{
        CFastMutexGuard guard(info->m_DataSourceMutex);
        ds = info->m_DataSource.load();
        if (ds) {
            ds->m_ReleasesInFlight.fetch_add(1);
        }
    }}
    if (ds) {
        ds->x_ReleaseLastLock(*this);
        ds->m_ReleasesInFlight.fetch_sub(1);
    }
    else {
        m_Info.Reset();
    }
}

void CTSE_Lock::x_Drop(void)
{
    // The data source is not told here, even if the count reaches zero.
    m_Info.GetNonNullPointer()->m_TSELockCount.fetch_sub(1);
    m_Info.Reset();
}

void CTSE_Lock::x_Assign(const CTSE_LoadLock& load_lock)
{
    CTSE_Info* info = load_lock.m_Info.GetNonNullPointer();
    Reset();
    // load_lock still holds its own count, so this can never be the first lock and x_Relock is
    // enough.
    x_Relock(info);
}

bool CTSE_LoadLock::IsLoaded(void) const
{
    return m_DataSource.GetNonNullPointer()->IsLoaded(*m_Info);
}

void CTSE_LoadLock::SetLoaded(void)
{
    m_DataSource.GetNonNullPointer()->SetLoaded(*this);
}

void CTSE_LoadLock::ReleaseLoadLock(void)
{
    if (m_LoadLockGuard) {
        if (IsLoaded()) {
            m_LoadLockGuard->Release();
        }
        m_LoadLockGuard.Reset();
    }
}

void CTSE_LoadLock::Reset(void)
{
    // This must come first, because IsLoaded needs m_Info and m_DataSource, which are cleared
    // below.
    ReleaseLoadLock();
    if (m_Info) {
        if (m_Info->m_TSELockCount.fetch_sub(1) == 1) {
            m_DataSource->x_ReleaseLastLoadLock(*this);
        }
        else {
            m_Info.Reset();
            m_DataSource.Reset();
        }
    }
}

CTSE_LoadLock& CTSE_LoadLock::operator=(const CTSE_LoadLock& lock)
{
    // On self-assignment Reset would empty the source before it is copied.
    if (this != &lock) {
        Reset();
        m_Info = lock.m_Info;
        m_DataSource = lock.m_DataSource;
        m_LoadLockGuard = lock.m_LoadLockGuard;
        if (m_Info) {
            m_Info->m_TSELockCount.fetch_add(1);
        }
    }
    return *this;
}

CTSE_Lock CTSE_LockSet::FindLock(const CTSE_Info* info) const
{
    CTSE_Lock ret;
    auto it = m_TSE_LockSet.find(info);
    if (it != m_TSE_LockSet.end()) {
        ret.x_Relock(info);
    }
    return ret;
}

bool CTSE_LockSet::AddLock(const CTSE_Lock& lock)
{
    m_TSE_LockSet[lock.GetNonNullPointer()] = lock;
    return true;
}

bool CTSE_LockSet::PutLock(CTSE_Lock& lock)
{
    // The caller gets back what the slot held, which is an empty lock if the entry was not in the
    // set.
    m_TSE_LockSet[lock.GetNonNullPointer()].Swap(lock);
    return true;
}

bool CTSE_LockSet::RemoveLock(const CTSE_Lock& lock)
{
    return RemoveLock(lock.GetPointer());
}

bool CTSE_LockSet::RemoveLock(const CTSE_Info* info)
{
    return m_TSE_LockSet.erase(info) != 0;
}

void CTSE_LockSet::Drop(void)
{
    for (auto& entry : m_TSE_LockSet) {
        if (entry.second) {
            // Emptying each lock first keeps clear() from releasing it a second time through the
            // data source.
            entry.second.x_Drop();
        }
    }
    m_TSE_LockSet.clear();
}

bool CTSE_LockSet::IsBetter(const CTSE_Info& tse1, const CTSE_Info& tse2)
{
    int state1 = tse1.GetBlobState() & 0x24;
    int state2 = tse2.GetBlobState() & 0x24;
    // The lower masked state wins, whatever the versions: 0x04 beats 0x20. With equal states the
    // higher version wins, so 7 beats 5.
    if (state1 != state2) {
        return state1 < state2;
    }
    return tse1.GetBlobVersion() > tse2.GetBlobVersion();
}

CTSE_LockSet::TTSE_LockSetSorted CTSE_LockSet::GetBestTSEs(void) const
{
    TTSE_LockSetSorted ret;
    for (const auto& entry : m_TSE_LockSet) {
        if (!ret.empty()) {
            // The entries in ret are equally good, so comparing with the first is enough. A worse
            // entry is skipped, a better one replaces them all and an equal one joins them.
            if (IsBetter(**ret.begin(), *entry.first)) {
                continue;
            }
            if (IsBetter(*entry.first, **ret.begin())) {
                ret.clear();
            }
        }
        ret.insert(entry.second);
    }
    return ret;
}

} // namespace objects
} // namespace vorn
