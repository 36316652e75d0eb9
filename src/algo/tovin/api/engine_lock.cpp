#include <algo/tovin/api/engine_lock.hpp>

#include <corelib/vornmtx.hpp>

#include <new>

namespace vorn {
namespace tovin {

// The mutex is exclusive: a read lock takes it whole, and the try actions
// report whether they got it, so that no caller is told it holds a lock
// it does not hold.
static int s_FastMutexLockHandler(void* user_data, EMT_Lock how)
{
    SSystemFastMutex* mutex = static_cast<SSystemFastMutex*>(user_data);
    switch (how) {
    case eMT_WriteLock:
    case eMT_ReadLock:
        mutex->Lock();
        return 1;
    case eMT_Release:
        mutex->Unlock();
        return 1;
    case eMT_TryWriteLock:
    case eMT_TryReadLock:
        return mutex->TryLock() ? 1 : 0;
    }
    return 0;
}

static void s_FastMutexCleanup(void* user_data)
{
    SSystemFastMutex* mutex = static_cast<SSystemFastMutex*>(user_data);
    if (!mutex)
        return;
    mutex->Destroy();
    delete mutex;
}

MT_LOCK Tovin_CMT_LOCKInit(void)
{
    SSystemFastMutex* mutex = new SSystemFastMutex;
    try {
        mutex->InitializeDynamic();
    } catch (...) {
        delete mutex;
        throw;
    }
    MT_LOCK lock = MT_LOCK_Create(mutex, s_FastMutexLockHandler, s_FastMutexCleanup);
    if (!lock)
        s_FastMutexCleanup(mutex);
    return lock;
}

}  // namespace tovin
}  // namespace vorn
