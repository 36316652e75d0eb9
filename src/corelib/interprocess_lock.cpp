// Named locks between processes: lock files with the record lock on their
// whole extent, and a table of the names this process holds.

#include <corelib/interprocess_lock.hpp>

#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornmtx.hpp>

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace vorn {

const char* CInterProcessLockException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eLockTimeout:   return "eLockTimeout";
    case eCreateError:   return "eCreateError";
    case eLockError:     return "eLockError";
    case eUnlockError:   return "eUnlockError";
    case eMultipleLocks: return "eMultipleLocks";
    case eNotLocked:     return "eNotLocked";
    default:             return CException::GetErrCodeString();
    }
}

// System name -> levels held by the one object of this process that holds
// it.  0 marks a name an object is still waiting for: it is reserved, so
// other objects of the process are refused as if it were held, while the
// table's mutex stays free during the wait.
typedef std::map<std::string, int> TLocks;
static CSafeStatic<TLocks> s_Locks;
DEFINE_STATIC_FAST_MUTEX(s_LocksMutex);

#define VORN_THROW_LOCK(code, message) \
    VORN_THROW(CInterProcessLockException, code, message)

CInterProcessLock::CInterProcessLock(const std::string& name)
    : m_Name(name), m_Handle(-1)
{
    if (CDirEntry::IsAbsolutePath(name))
        m_SystemName = name;
    else if (!name.empty()  &&  name.find('/') == std::string::npos)
        m_SystemName = "/var/tmp/" + name;
    if (m_SystemName.empty()  ||  m_SystemName.size() > 4096)
        VORN_THROW_LOCK(eBadLockName, "Incorrect name for the lock");
}

CInterProcessLock::~CInterProcessLock(void)
{
    if (m_Handle != -1) {
        try {
            Unlock();
        } catch (const std::exception&) {
        }
    }
}

// One try without waiting; 0 or errno.
static int s_TryLock(int fd)
{
    return lockf(fd, F_TLOCK, 0) == 0 ? 0 : errno;
}

void CInterProcessLock::Lock(const CTimeout& timeout, const CTimeout& granularity)
{
    {
        CFastMutexGuard guard(s_LocksMutex);
        TLocks& locks = s_Locks.Get();
        auto it = locks.find(m_SystemName);
        if (m_Handle != -1  &&  it != locks.end()) {
            ++it->second;
            return;
        }
        if (it != locks.end()) {
            VORN_THROW_LOCK(eMultipleLocks,
                            "Attempt to lock already locked object in the same process");
        }
        locks[m_SystemName] = 0;   // reserved while we wait
    }
    auto give_up = [this](int fd) {
        if (fd != -1)
            close(fd);
        CFastMutexGuard guard(s_LocksMutex);
        s_Locks.Get().erase(m_SystemName);
    };

    mode_t mode = CDirEntry::MakeModeT(CDirEntry::fModeRead | CDirEntry::fModeWrite,
                                       CDirEntry::fModeRead | CDirEntry::fModeWrite,
                                       0, 0);
    int fd = open(m_SystemName.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, mode);
    if (fd == -1) {
        int err = errno;
        give_up(-1);
        VORN_THROW_LOCK(eCreateError, "Error creating lockfile " + m_SystemName
                        + ": " + strerror(err));
    }

    int res = s_TryLock(fd);
    if (timeout.IsInfinite()  ||  timeout.IsDefault()) {
        // Wait without limit, sleeping between tries in steps that grow
        // to the granularity (or 100 ms): no busy wait, no mutex held.
        unsigned long max_step = 100;
        if (granularity.IsFinite())
            max_step = (unsigned long) granularity.GetAsMilliSeconds();
        unsigned long step = 1;
        while (res == EAGAIN  ||  res == EACCES) {
            SleepMilliSec(step < max_step ? step : max_step);
            if (step < max_step)
                step *= 2;
            res = s_TryLock(fd);
        }
    } else {
        unsigned long long left = timeout.GetAsMilliSeconds();
        if (left > 0) {
            unsigned long long step;
            if (granularity.IsInfinite()  ||  granularity.IsDefault()) {
                step = left / 5;
                if (step > 500)
                    step = 500;
            } else {
                step = granularity.GetAsMilliSeconds();
            }
            while (res == EAGAIN  ||  res == EACCES) {
                unsigned long long wait = step < left ? step : left;
                if (wait == 0)
                    break;
                SleepMilliSec((unsigned long) wait);
                left -= wait;
                res = s_TryLock(fd);
                if (left == 0)
                    break;
            }
            // A try that succeeds at the very end of the time counts.
            if (res != 0  &&  left == 0) {
                give_up(fd);
                VORN_THROW_LOCK(eLockTimeout,
                                "The lock could not be acquired in the time allotted");
            }
        }
    }
    if (res != 0) {
        give_up(fd);
        VORN_THROW_LOCK(eLockError, "Error creating lock");
    }
    CFastMutexGuard guard(s_LocksMutex);
    m_Handle = fd;
    s_Locks.Get()[m_SystemName] = 1;
}

bool CInterProcessLock::TryLock(void)
{
    try {
        Lock(CTimeout(CTimeout::eZero), CTimeout(CTimeout::eInfinity));
    } catch (const CInterProcessLockException&) {
        return false;
    }
    return true;
}

void CInterProcessLock::Unlock(void)
{
    if (m_Handle == -1)
        VORN_THROW_LOCK(eNotLocked, "Attempt to unlock not-yet-acquired lock");
    CFastMutexGuard guard(s_LocksMutex);
    TLocks& locks = s_Locks.Get();
    auto it = locks.find(m_SystemName);
    if (it != locks.end()  &&  it->second > 1) {
        --it->second;
        return;
    }
    if (lockf(m_Handle, F_ULOCK, 0) != 0)
        VORN_THROW_LOCK(eUnlockError, "Cannot release the lock");
    close(m_Handle);
    m_Handle = -1;
    if (it != locks.end())
        locks.erase(it);
}

void CInterProcessLock::Remove(void)
{
    if (m_Handle != -1)
        Unlock();
    unlink(m_SystemName.c_str());
}

} // namespace vorn
