// Processes by id, daemons, and the PID file guard.

#include <corelib/vorn_process.hpp>

#include <corelib/interprocess_lock.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornthr.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Exit information

[[noreturn]] static void s_ThrowUnknownState(void)
{
    // Asking about an unknown state is an error rather than false, so that "not known" is not
    // mistaken for "not running".
    VORN_THROW(CCoreException, eCore, "CProcess::CExitInfo state is unknown. "
               "Please check CExitInfo::IsPresent() first.");
}

bool CProcess::CExitInfo::IsAlive(void) const
{
    if (!IsPresent())
        s_ThrowUnknownState();
    return state == eExitInfo_Alive;
}

bool CProcess::CExitInfo::IsExited(void) const
{
    if (!IsPresent())
        s_ThrowUnknownState();
    // `status` is filled only for a terminated process, so the state has to be tested before the
    // wait macros read it.
    return state == eExitInfo_Terminated  &&  WIFEXITED(status);
}

bool CProcess::CExitInfo::IsSignaled(void) const
{
    if (!IsPresent())
        s_ThrowUnknownState();
    return state == eExitInfo_Terminated  &&  WIFSIGNALED(status);
}

int CProcess::CExitInfo::GetExitCode(void) const
{
    // After exit(3) this gives 3 and GetSignal() gives -1; after death by SIGTERM this gives -1
    // and GetSignal() the signal number. An unknown state throws from IsExited().
    return IsExited() ? WEXITSTATUS(status) : -1;
}

int CProcess::CExitInfo::GetSignal(void) const
{
    return IsSignaled() ? WTERMSIG(status) : -1;
}


/////////////////////////////////////////////////////////////////////////////
// Processes

TPid CProcess::GetCurrentPid(void)           { return getpid(); }
// On Unix the handle is simply the process id.
TProcessHandle CProcess::GetCurrentHandle(void) { return getpid(); }
TPid CProcess::GetParentPid(void)            { return getppid(); }

bool CProcess::IsAlive(void) const
{
    // Signal 0 sends nothing and only tests the target. EPERM means that the process exists but
    // belongs to someone else. A child that has ended but was not waited for still counts as
    // alive.
    return kill(m_Process, 0) == 0  ||  errno == EPERM;
}

// Ends `target` (a process, or with `group` a process group whose leader
// is `target`): SIGTERM, polling in steps of at most 100 ms, then SIGKILL.
static bool s_Kill(TPid target, bool group, unsigned long timeout)
{
    // A negative id makes kill() address the whole process group.
    TPid sig_target = group ? -target : target;
    // Only a lack of permission ends the attempt here. If the target is already gone, the loop
    // below finds that out and also reaps it if it is a child.
    if (kill(sig_target, SIGTERM) != 0  &&  errno == EPERM) {
        CVornError::SetFromErrno();
        return false;
    }
    unsigned long left = timeout;
    for (;;) {
        // Needed for children: until it is reaped, an ended child still answers kill(), and the
        // loop would wait out its full timeout.
        TPid reaped = waitpid(target, 0, WNOHANG);
        if (reaped > 0)
            return true;
        if (reaped < 0) {
            // ECHILD means that the target is not a child of this process, or was reaped already,
            // so the signal 0 test below has to decide.
            if (errno != ECHILD) {
                CVornError::SetFromErrno();
                return false;
            }
            if (kill(sig_target, 0) != 0)
                return true;
        }
        if (left == 0)
            break;
        // A timeout of 250 sleeps 100, 100 and 50 ms, with a check after each step, before SIGKILL
        // is sent.
        unsigned long step = left < 100 ? left : 100;
        SleepMilliSec(step, eResumeSleep);
        left -= step;
    }
    kill(sig_target, SIGKILL);
    // A zero timeout makes one check after SIGTERM, sends SIGKILL at once and returns without
    // confirming the end.
    if (timeout == 0)
        return true;
    // SIGKILL takes effect asynchronously, so the target gets 100 ms, is reaped if it is a child,
    // and is then tested once more.
    SleepMilliSec(100, eResumeSleep);
    waitpid(target, 0, WNOHANG);
    return kill(sig_target, 0) != 0;
}

bool CProcess::Kill(unsigned long timeout) const
{
    return s_Kill(m_Process, false, timeout);
}

bool CProcess::KillGroup(unsigned long timeout) const
{
    TPid pgid = getpgid(m_Process);
    // A process that no longer exists counts as already ended.
    if (pgid == -1)
        return errno == ESRCH;
    // The signals go to each member of the group. If the process still shares the caller's group,
    // the caller is signalled too.
    return KillGroupById(pgid, timeout);
}

bool CProcess::KillGroupById(TPid pgid, unsigned long timeout)
{
    return s_Kill(pgid, true, timeout);
}

// Returns the exit code, or -1 on a timeout, on an error and for a process ended by a signal;
// `info` tells these apart. A timeout of 0 checks once without sleeping.
int CProcess::Wait(unsigned long timeout, CExitInfo* info) const
{
    // Set first, so that the error path leaves the state unknown instead of keeping an old answer.
    if (info)
        info->state = CExitInfo::eExitInfo_Unknown;
    bool infinite = timeout == kInfiniteTimeoutMs;
    unsigned long left = timeout;
    for (;;) {
        int status = 0;
        // Without a time limit the call blocks, so the polling branch for 0 below is used only
        // with a finite timeout.
        TPid res = waitpid(m_Process, &status, infinite ? 0 : WNOHANG);
        if (res > 0) {
            if (info) {
                info->state  = CExitInfo::eExitInfo_Terminated;
                info->status = status;
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (res == 0) {
            if (left == 0) {
                if (info)
                    info->state = CExitInfo::eExitInfo_Alive;
                return -1;
            }
            unsigned long step = left < 100 ? left : 100;
            SleepMilliSec(step, eResumeSleep);
            left -= step;
            continue;
        }
        // An interrupted wait is repeated and uses up none of the remaining time.
        if (errno == EINTR)
            continue;
        CVornError::SetFromErrno();
        return -1;
    }
}

// The system's text for errno, keeping errno.
static std::string s_ErrnoText(void)
{
    // Saved because strerror() and the string operations may change errno, which callers still
    // read after the exception.
    int saved = errno;
    const char* text = strerror(saved);
    std::string result = text && *text ? std::string(text)
                                       : "errno=" + NStr::IntToString(saved);
    errno = saved;
    return result;
}

TPid CProcess::Fork(TForkFlags flags)
{
    TPid pid = fork();
    if (pid == 0) {
        // Runs in the child only, and also without fForkUpdateDiag, when it gets 0 for its flags.
        // It must come before the child posts anything.
        CDiagContext::UpdateOnFork((flags & fForkUpdateDiag)
                                   ? (CDiagContext::fFork_LogStart
                                      | CDiagContext::fFork_RestartTimer) : 0);
        return 0;
    }
    // Without fForkThrowOnError a failed fork returns -1 with errno set.
    if (pid < 0  &&  (flags & fForkThrowOnError))
        VORN_THROW(CCoreException, eCore, "Cannot fork: " + s_ErrnoText());
    return pid;
}


/////////////////////////////////////////////////////////////////////////////
// Daemons

namespace {

// Saves a standard descriptor and puts it back unless the daemon started.
class CSafeRedirect
{
public:
    // `success` is read only in the destructor, so the flag it points to must outlive this object.
    CSafeRedirect(int fd, bool* success)
        : m_OrigFD(fd), m_Redirected(false), m_Success(success)
    {
        // Asks for a copy numbered 3 or higher, so that the saved descriptor never takes the place
        // of a standard one.
        m_DupFD = fcntl(fd, F_DUPFD, 3);
        if (m_DupFD < 0) {
            VORN_THROW(CCoreException, eCore,
                       "[Daemonize] Error duplicating file descriptor #"
                       + NStr::IntToString(fd) + ": " + s_ErrnoText());
        }
    }
    ~CSafeRedirect(void)
    {
        // The destructor also runs while an exception unwinds; keeping errno lets Daemonize() hand
        // the original error on to its caller.
        int saved = errno;
        if (m_Redirected  &&  !*m_Success)
            dup2(m_DupFD, m_OrigFD);
        close(m_DupFD);
        errno = saved;
    }
    // Takes over `new_fd`: it is closed on success and on failure, so the caller must not use it
    // again. It stays open only when it already is the target, where closing it would undo the
    // redirection.
    void Redirect(int new_fd)
    {
        if (new_fd == m_OrigFD)
            return;
        if (dup2(new_fd, m_OrigFD) < 0) {
            int saved = errno;
            close(new_fd);
            errno = saved;
            VORN_THROW(CCoreException, eCore,
                       "[Daemonize] Error redirecting file descriptor #"
                       + NStr::IntToString(m_OrigFD) + ": " + s_ErrnoText());
        }
        close(new_fd);
        m_Redirected = true;
    }

private:
    int   m_OrigFD;
    int   m_DupFD;
    bool  m_Redirected;
    bool* m_Success;
};

} // namespace

static int s_OpenOrThrow(const char* path, int flags, const std::string& what,
                         mode_t mode = 0)
{
    // `mode` takes effect only together with O_CREAT.
    int fd = open(path, flags, mode);
    if (fd < 0)
        VORN_THROW(CCoreException, eCore, what + s_ErrnoText());
    return fd;
}

static TPid s_Daemonize(const char* logfile, CProcess::TDaemonFlags flags)
{
    // fork() copies just the calling thread, so a lock held by another thread would stay locked
    // for good in the child.
    if (!(flags & CProcess::fAllowThreads)) {
        int threads = CThread::GetThreadsCount();
        if (threads != 0) {
            VORN_THROW(CCoreException, eCore,
                       "[Daemonize] Prohibited, there are already child threads"
                       " running: " + NStr::IntToString(threads));
        }
    }
    // Declared before the redirects so that it is destroyed after them. It stays false in the
    // parent and on errors, which makes their destructors restore the descriptors.
    bool success = false;
    CSafeRedirect stdin_redirect(STDIN_FILENO, &success);
    CSafeRedirect stdout_redirect(STDOUT_FILENO, &success);
    CSafeRedirect stderr_redirect(STDERR_FILENO, &success);

    // Here "keep open" means open on /dev/null; without the flag the stream is closed in the
    // daemon further down.
    if (flags & CProcess::fKeepStdinOpen) {
        stdin_redirect.Redirect(s_OpenOrThrow("/dev/null", O_RDONLY,
            "[Daemonize] Error opening /dev/null for reading: "));
    }
    if (flags & CProcess::fKeepStdoutOpen) {
        int fd = s_OpenOrThrow("/dev/null", O_WRONLY,
                               "[Daemonize] Error opening /dev/null for writing: ");
        // Flushed before the switch, so that text already buffered still goes to the old
        // destination. The same is done for the error stream below.
        std::cout.flush();
        fflush(stdout);
        stdout_redirect.Redirect(fd);
    }
    // Null leaves the error stream alone until the daemon closes it, an empty name sends it to
    // /dev/null, and any other name is opened for appending and created if needed.
    if (logfile) {
        int fd = *logfile
            ? s_OpenOrThrow(logfile, O_WRONLY | O_APPEND | O_CREAT,
                            std::string("[Daemonize] Unable to open logfile \"")
                            + logfile + "\": ", 0666)
            : s_OpenOrThrow("/dev/null", O_WRONLY | O_APPEND,
                            "[Daemonize] Error opening /dev/null for appending: ");
        std::cerr.flush();
        fflush(stderr);
        stderr_redirect.Redirect(fd);
    }
    // Empties all output buffers before the fork; otherwise parent and child would each hold the
    // pending text and could write it twice.
    fflush(NULL);

    TPid pid = CProcess::Fork(CProcess::fForkUpdateDiag | CProcess::fForkThrowOnError);
    if (pid) {
        if (!(flags & CProcess::fParentReturns)) {
            GetDiagContext().PrintStop();
            // _exit() skips exit handlers and static destructors, whose resources the child goes
            // on using.
            _exit(0);
        }
        return pid;
    }
    // Changes only the child's copy of the flag: the daemon keeps its new descriptors while a
    // returning parent gets the old ones back.
    success = true;
    // Starts a new session without a controlling terminal. This needs a process that leads no
    // group, which a freshly forked child is.
    setsid();
    if (flags & CProcess::fDetachFromTTY) {
        try {
            // The session leader ends here and its child goes on. Not being a leader, that child
            // cannot acquire a terminal merely by opening one. If this fork fails, the daemon
            // continues as session leader.
            if (CProcess::Fork(CProcess::fForkUpdateDiag | CProcess::fForkThrowOnError))
                _exit(0);
        } catch (const CException& e) {
            ERR_POST_EX(120, 2, "[Daemonize]  Failed to immune from TTY accruals: "
                        << e.GetMsg() << " ... continuing anyways");
        }
    }
    // Moving to the root directory keeps the daemon from holding the starting directory's file
    // system in use.
    if (!(flags & CProcess::fKeepWorkDir)) {
        if (chdir("/") != 0) {
            // the daemon goes on where it is
        }
    }
    if (!(flags & CProcess::fKeepStdinOpen))
        fclose(stdin);
    else
        fflush(stdin);
    if (!(flags & CProcess::fKeepStdoutOpen))
        fclose(stdout);
    if (!logfile)
        fclose(stderr);
    // Tells the daemon apart from the parent, which gets a positive id, and from failure, which
    // Daemonize() reports as 0.
    return (TPid) -1;
}

TPid CProcess::Daemonize(const char* logfile, TDaemonFlags flags)
{
    // With fPassExceptions the errors reach the caller; otherwise they are posted, errno is kept
    // for the caller and the result is 0.
    if (flags & fPassExceptions)
        return s_Daemonize(logfile, flags);
    try {
        return s_Daemonize(logfile, flags);
    } catch (const CException& e) {
        int saved = errno;
        ERR_POST_EX(120, 1, e.GetMsg());
        errno = saved;
    } catch (const std::exception& e) {
        int saved = errno;
        ERR_POST_EX(120, 1, e.what());
        errno = saved;
    }
    return 0;
}


/////////////////////////////////////////////////////////////////////////////
// PID guard

CPIDGuardException::CPIDGuardException(const CDiagCompileInfo& info,
                                       const CException* prev,
                                       EErrCode err_code,
                                       const std::string& message, TPid pid,
                                       EDiagSev severity)
    : CException(info, prev, message, severity, 0), m_PID(pid)
{
    x_Init(info, message, prev, severity);
    x_InitErrCode((CException::EErrCode) err_code);
}

CPIDGuardException::CPIDGuardException(const CPIDGuardException& other)
    : CException(other), m_PID(other.m_PID)
{
    x_AssignErrCode(other);
}

const char* CPIDGuardException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eStillRunning: return "eStillRunning";
    case eWrite:        return "eWrite";
    default:            return CException::GetErrCodeString();
    }
}

void CPIDGuardException::ReportExtra(std::ostream& out) const
{
    // The id is that of the running owner for eStillRunning; the eWrite errors raised here carry
    // 0.
    out << "pid " << m_PID;
}

void CPIDGuardException::Throw(void) const
{
    // Throw() raises a copy with its full type, so each derived class needs its own override; the
    // check guards against a missing one.
    x_ThrowSanityCheck(typeid(CPIDGuardException), "CPIDGuardException");
    throw CPIDGuardException(*this);
}

CPIDGuardException::EErrCode CPIDGuardException::GetErrCode(void) const
{
    // The code is meaningful only for exactly this class; an object of a derived class answers
    // eInvalid.
    return typeid(*this) == typeid(CPIDGuardException)
        ? (EErrCode) x_GetErrCode() : (EErrCode) CException::eInvalid;
}

CException* CPIDGuardException::x_Clone(void) const
{
    return new CPIDGuardException(*this);
}

CPIDGuard::CPIDGuard(const std::string& filename)
    : m_NewPID(0)
{
    x_Init(filename, std::string());
}

CPIDGuard::CPIDGuard(const std::string& filename, const std::string& dir)
    : m_NewPID(0)
{
    x_Init(filename, dir);
}

// A directory within `filename` wins over `dir`, and with neither the temporary directory is used.
// The guard also registers the current process, so construction can throw when another owner is
// alive.
void CPIDGuard::x_Init(const std::string& filename, const std::string& dir)
{
    std::string file_dir;
    CDirEntry::SplitPath(filename, &file_dir);
    if (!file_dir.empty())
        m_Path = filename;
    else
        m_Path = CDirEntry::MakePath(dir.empty() ? CDir::GetTmpDir() : dir, filename);
    // This lock covers each read and rewrite of the PID file; the separate ".start.guard" lock
    // marks an owner that is running.
    m_MTGuard.reset(new CInterProcessLock(m_Path + ".guard"));
    UpdatePID(0);
}

CPIDGuard::~CPIDGuard(void)
{
    try {
        // Release() can throw, for instance when rewriting the file, and an exception must not
        // leave a destructor.
        Release();
    } catch (const CException& e) {
        ERR_POST(Warning << "CPIDGuard: cannot release " << m_Path << ": " << e);
    } catch (const std::exception& e) {
        ERR_POST(Warning << "CPIDGuard: cannot release " << m_Path << ": " << e.what());
    }
}

// The id and count in the file; false when it cannot be opened.
static bool s_ReadPIDFile(const std::string& path, TPid* pid, unsigned int* count)
{
    std::ifstream in(path.c_str());
    if (!in.good())
        return false;
    *pid = 0;
    *count = 0;
    // a file that does not begin with an id counts as no owner
    if (!(in >> *pid))
        *pid = 0;
    else if (!(in >> *count))
        *count = 0;
    return true;
}

// Replaces the content with the id and the number of holders, one per line: id 4321 held twice is
// written as "4321\n2\n".
void CPIDGuard::x_Write(TPid pid, unsigned int count)
{
    // PID files usually sit in a shared temporary directory: a link
    // planted at the name must not redirect the write
    int fd = open(m_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  0644);
    bool ok = fd >= 0;
    if (ok) {
        std::string text = NStr::IntToString(pid) + "\n" + NStr::UIntToString(count) + "\n";
        ok = write(fd, text.data(), text.size()) == (ssize_t) text.size();
        int saved = errno;
        // A failed close() may mean lost data, so it counts as a write error and its errno is
        // reported; an earlier failure keeps its own errno.
        if (close(fd) != 0  &&  ok)
            ok = false;
        else
            errno = saved;
    }
    if (!ok) {
        throw CPIDGuardException(DIAG_COMPILE_INFO, 0, CPIDGuardException::eWrite,
                                 "Unable to write into PID file " + m_Path + ": "
                                 + strerror(errno), 0);
    }
}

// Records `pid`, or the current process for 0, as owner. The check and the write happen under one
// lock, so two starting processes cannot both find the file free.
void CPIDGuard::UpdatePID(TPid pid)
{
    if (m_Path.empty()  ||  !m_MTGuard) {
        throw CPIDGuardException(DIAG_COMPILE_INFO, 0, CPIDGuardException::eWrite,
                                 "The PID guard was released", 0);
    }
    if (pid == 0)
        pid = CProcess::GetCurrentPid();
    CInterProcessLockGuard guard(*m_MTGuard);

    unsigned int count = 1;
    bool overwrite = false;
    if (!m_PIDGuard) {
        m_PIDGuard.reset(new CInterProcessLock(m_Path + ".start.guard"));
        // Getting this lock shows that no other guard holds it, so the old content is ignored,
        // even if its id now belongs to some unrelated process. Later calls on this object skip
        // the attempt and read the file.
        overwrite = m_PIDGuard->TryLock();
    }
    if (!overwrite) {
        TPid old_pid = 0;
        unsigned int old_count = 0;
        if (s_ReadPIDFile(m_Path, &old_pid, &old_count)) {
            if (old_pid == pid) {
                // The same process registers again: a file holding its id with count 1 is
                // rewritten with 2, and it then takes two releases to remove it. An owner that is
                // dead leaves the count at 1.
                count = old_count + 1;
            } else if (old_pid > 0  &&  CProcess(old_pid).IsAlive()) {
                throw CPIDGuardException(DIAG_COMPILE_INFO, 0,
                                         CPIDGuardException::eStillRunning,
                                         "Process is still running", old_pid);
            }
        }
    }
    x_Write(pid, count);
    // Set only after the write has succeeded, as Release() compares the file with this id.
    m_NewPID = pid;
}

void CPIDGuard::Release(void)
{
    // An empty path marks a guard already released, which makes repeated calls harmless.
    if (m_Path.empty())
        return;
    CInterProcessLockGuard guard(*m_MTGuard);
    TPid pid = 0;
    unsigned int count = 0;
    if (!s_ReadPIDFile(m_Path, &pid, &count)) {
        m_Path.clear();
        return;
    }
    // The file now names another owner, so it is left untouched.
    if (pid != m_NewPID)
        return;
    // The file may lack a count, which is read as 0; the test keeps the unsigned value from
    // wrapping.
    if (count > 0)
        --count;
    if (count > 0) {
        // Other holders remain, so just the lowered count is written and the file stays.
        x_Write(pid, count);
    } else {
        CFile(m_Path).Remove(CDirEntry::fRemoveTree);
        // The scoped guard must let go before the lock under it is removed and destroyed, or its
        // destructor would use a lock that no longer exists.
        guard.Release();
        m_MTGuard->Remove();
        m_MTGuard.reset();
        if (m_PIDGuard) {
            m_PIDGuard->Remove();
            m_PIDGuard.reset();
        }
    }
    m_Path.clear();
}

// Deletes the PID file whatever id or count it holds, unlike Release(). The cleared path turns
// later Release() calls into no-ops and makes UpdatePID() throw.
void CPIDGuard::Remove(void)
{
    if (m_Path.empty())
        return;
    CInterProcessLockGuard guard(*m_MTGuard);
    CFile(m_Path).Remove(CDirEntry::fRemoveTree);
    m_Path.clear();
    // removing the lock file releases the lock; the guard must not again
    guard.Release();
    m_MTGuard->Remove();
    if (m_PIDGuard) {
        m_PIDGuard->Remove();
        m_PIDGuard.reset();
    }
}

} // namespace vorn
