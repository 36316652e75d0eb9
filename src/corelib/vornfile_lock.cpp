// Advisory record locks on byte ranges of files.

#include <corelib/vornfile.hpp>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vorn {

CFileLock::CFileLock(const std::string& filename, TFlags flags, EType type,
                     TOffsetType offset, std::uint64_t length)
    : m_Handle(-1), m_CloseHandle(false), m_Flags(flags), m_IsLocked(false)
{
    x_Init(filename.c_str(), type, offset, length);
}

CFileLock::CFileLock(const char* filename, TFlags flags, EType type,
                     TOffsetType offset, std::uint64_t length)
    : m_Handle(-1), m_CloseHandle(false), m_Flags(flags), m_IsLocked(false)
{
    x_Init(filename, type, offset, length);
}

// The descriptor stays the caller's: m_CloseHandle keeps its false value, so neither x_Init nor
// the destructor closes it. x_Init takes the null filename as the sign to use m_Handle as given.
CFileLock::CFileLock(int fd, TFlags flags, EType type, TOffsetType offset,
                     std::uint64_t length)
    : m_Handle(fd), m_CloseHandle(false), m_Flags(flags), m_IsLocked(false)
{
    x_Init(0, type, offset, length);
}

void CFileLock::x_Init(const char* filename, EType type, TOffsetType offset,
                       std::uint64_t length)
{
    // When both flags of a pair are set, locking at once and unlocking on destruction win.
    if ((m_Flags & fLockAtOnce)  &&  (m_Flags & fLockOnDemand))
        m_Flags &= ~fLockOnDemand;
    if ((m_Flags & fUnlockOnDestroy)  &&  (m_Flags & fKeepLockOnDestroy))
        m_Flags &= ~fKeepLockOnDestroy;
    if (filename) {
        m_Handle = open(filename, O_RDWR | O_CLOEXEC);
        if (m_Handle == -1) {
            VORN_THROW(CFileErrnoException, eFileLock,
                       std::string("Cannot open file ") + filename);
        }
        m_CloseHandle = true;
    } else if (m_Handle == -1) {
        // No system call has failed here, so errno is set by hand before the throw.
        errno = EBADF;
        VORN_THROW(CFileErrnoException, eFileLock, "Cannot open file ");
    }
    m_Lock.reset(new SLock);
    if (m_Flags & fLockAtOnce) {
        // The destructor does not run when a constructor throws, so a descriptor opened above has
        // to be closed here.
        try {
            Lock(type, offset, length);
        } catch (...) {
            if (m_CloseHandle)
                close(m_Handle);
            throw;
        }
    }
}

CFileLock::~CFileLock(void)
{
    if (m_Handle != -1  &&  (m_Flags & fUnlockOnDestroy)) {
        // An exception must not leave a destructor, so a failed unlock is reported instead.
        try {
            Unlock();
        } catch (const CException& e) {
            CExceptionReporter::ReportDefaultEx(108, 4, DIAG_COMPILE_INFO,
                "CFileLock::~CFileLock(): Cannot unlock", e);
        }
    }
    if (m_CloseHandle)
        close(m_Handle);
}

// F_SETLK with the range, retried after signals; false with errno set.
static bool s_SetLock(int fd, short type, TOffsetType offset, std::uint64_t length)
{
    // F_SETLK does not wait: a conflicting lock of another process makes it fail at once. A length
    // of 0 covers everything from the offset to the end of the file, however far it grows.
    struct flock fl;
    fl.l_type   = type;
    fl.l_whence = SEEK_SET;
    fl.l_start  = (off_t) offset;
    fl.l_len    = (off_t) length;
    fl.l_pid    = getpid();
    int res;
    while ((res = fcntl(fd, F_SETLK, &fl)) != 0  &&  errno == EINTR) {
    }
    return res == 0;
}

// One object holds one range at a time. A lock already held is given up before the new one is
// asked for, so a failure of the new one leaves the object with none.
void CFileLock::Lock(EType type, TOffsetType offset, std::uint64_t length)
{
    if (m_IsLocked)
        Unlock();
    // Unlock() has no arguments and takes the range to release from here.
    m_Lock->offset = offset;
    m_Lock->length = length;
    if (!s_SetLock(m_Handle, type == eReadLock ? F_RDLCK : F_WRLCK, offset, length))
        VORN_THROW(CFileErrnoException, eFileLock, "Cannot lock file");
    m_IsLocked = true;
}

void CFileLock::Unlock(void)
{
    // Unlocking twice is harmless. If the system call below fails, m_IsLocked stays true, so a
    // later call tries again.
    if (!m_IsLocked)
        return;
    if (!s_SetLock(m_Handle, F_UNLCK, m_Lock->offset, m_Lock->length))
        VORN_THROW(CFileErrnoException, eFileLock, "Cannot unlock");
    m_IsLocked = false;
}

} // namespace vorn
