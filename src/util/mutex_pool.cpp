#include <util/mutex_pool.hpp>

namespace vorn {

CInitMutexPool::CInitMutexPool(void) {}

CInitMutexPool::~CInitMutexPool(void) {}

size_t CInitMutexPool::GetFreeCount(void) const
{
    CFastMutexGuard guard(m_Pool_Mtx);
    return m_MutexList.size();
}

bool CInitMutexPool::AcquireMutex(CInitMutex_Base& init, TMutex& mutex, bool force)
{
    TMutex local;
    {
        // The slot's mutex reference changes only under the pool lock, so
        // it is read under it too; the lock is held for a few pointer
        // operations only, never while a record is initialised.
        CFastMutexGuard guard(m_Pool_Mtx);
        if (!force  &&  init.IsInitialized()  &&  init.m_Mutex.IsNull()) {
            return false;
        }
        if (init.m_Mutex) {
            local.Reset(static_cast<CPoolMutex*>(init.m_Mutex.GetPointer()));
        } else {
            if (m_MutexList.empty()) {
                local.Reset(new CPoolMutex(*this));
            } else {
                local = m_MutexList.front();
                m_MutexList.pop_front();
            }
            init.m_Mutex = local;
        }
    }
    mutex.Swap(local);
    return true;
}

void CInitMutexPool::ReleaseMutex(CInitMutex_Base& init, TMutex& mutex)
{
    if (!init.IsInitialized()) {
        // stays with the slot for the next attempt
        return;
    }
    CFastMutexGuard guard(m_Pool_Mtx);
    TMutex local;
    local.Swap(mutex);
    if (local  &&  init.m_Mutex.GetPointerOrNull() == local.GetPointerOrNull()) {
        init.m_Mutex.Reset();
        if (local->ReferencedOnlyOnce()) {
            // nobody holds or waits on it
            m_MutexList.push_back(local);
        } else {
            // another guard holds or waits on it: the slot keeps it, so
            // that a later guard of the slot waits on the same mutex
            init.m_Mutex = local;
        }
    }
    local.Reset();
}


CInitGuard::CInitGuard(CInitMutex_Base& init, CInitMutexPool& pool)
    : m_Init(init), m_Locked(false)
{
    if (init.IsInitialized()) {
        return;
    }
    if (pool.AcquireMutex(init, m_Mutex, false)) {
        m_Mutex->GetMutex().Lock();
        m_Locked = true;
        if (init.IsInitialized()) {
            x_Release();
        }
    }
}

CInitGuard::CInitGuard(CInitMutex_Base& init, CInitMutexPool& pool, EForce)
    : m_Init(init), m_Locked(false)
{
    if (pool.AcquireMutex(init, m_Mutex, true)) {
        m_Mutex->GetMutex().Lock();
        m_Locked = true;
    }
}

CInitGuard::~CInitGuard(void)
{
    x_Release();
}

void CInitGuard::x_Release(void)
{
    if (!m_Mutex) {
        return;
    }
    // Unlocked while this guard still counts the mutex: once the count is
    // given back, another holder may drop the last one and destroy it.
    if (m_Locked) {
        m_Locked = false;
        m_Mutex->GetMutex().Unlock();
    }
    m_Mutex->GetPool().ReleaseMutex(m_Init, m_Mutex);
    m_Mutex.Reset();
}

} // namespace vorn
