#ifndef CORELIB___INTERPROCESS_LOCK__HPP
#define CORELIB___INTERPROCESS_LOCK__HPP

/// @file interprocess_lock.hpp
/// A named lock shared by the processes of one machine: a lock file whose
/// whole extent carries the system's record lock.  Within a process one
/// object per name may hold it, as a counted lock.

#include <corelib/guard.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorntime.hpp>

#include <string>

namespace vorn {

class CInterProcessLockException : public CCoreException
{
public:
    enum EErrCode : int {
        eLockTimeout,
        eBadLockName,
        eCreateError,
        eLockError,
        eUnlockError,
        eMultipleLocks,
        eNotLocked
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CInterProcessLockException, CCoreException);
};

class CInterProcessLock
{
public:
    /// A name without '/' is a file in /var/tmp; otherwise an absolute path.
    CInterProcessLock(const std::string& name);
    ~CInterProcessLock(void);

    /// Waits up to `timeout`, trying every `granularity`.  Other lock
    /// objects of the process stay free to lock and unlock meanwhile.
    void Lock(const CTimeout& timeout = CTimeout(CTimeout::eInfinity),
              const CTimeout& granularity = CTimeout(CTimeout::eInfinity));
    bool TryLock(void);
    void Unlock(void);
    /// Unlocks one level when held, then deletes the lock file.
    void Remove(void);

    const std::string& GetName(void) const       { return m_Name; }
    const std::string& GetSystemName(void) const { return m_SystemName; }

private:
    CInterProcessLock(const CInterProcessLock&) = delete;
    CInterProcessLock& operator=(const CInterProcessLock&) = delete;

    std::string m_Name;
    std::string m_SystemName;
    int         m_Handle;
};

typedef CGuard<CInterProcessLock> CInterProcessLockGuard;

} // namespace vorn

#endif // CORELIB___INTERPROCESS_LOCK__HPP
