// Child processes on anonymous pipes, and the pipe connector.

#include <connect/vorn_pipe.hpp>

#include "vorn_priv.hpp"

#include <connect/vorn_socket.hpp>
#include <corelib/stream_utils.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorn_process.hpp>
#include <corelib/vorndiag.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <mutex>
#include <ostream>
#include <poll.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

// Starts a child process with its standard streams on pipes, moves data with timeouts, and
// collects the child at the end. CPipe checks arguments, keeps timeouts and the last read and
// write status, and hands the work to CPipeHandle, which owns the descriptors and the pid. There
// Open forks, learns through a status pipe whether exec worked, and leaves non-blocking
// descriptors that Read, Write and Poll wait on with poll or select. ExecWait builds a whole run
// from these steps, pumping streams until the child is done. The connector functions offer a CPipe
// as a CONNECTOR.
VORN_PARAM_DECL(bool, CONN, PIPE_USE_POLL);
VORN_PARAM_DEF_EX(bool, CONN, PIPE_USE_POLL, true, fParam_Default, CONN_PIPE_USE_POLL);

static const int kPipeErrCode = 316;

const char* CPipeException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eOpen: return "eOpen";
    default:    return CException::GetErrCodeString();
    }
}

CPipe::IProcessWatcher::~IProcessWatcher(void) {}

CPipe::IProcessWatcher::EAction CPipe::IProcessWatcher::OnStart(int)
{
    return eWatchContinue;
}

static void s_Post(const char* where, int subcode, const std::string& text)
{
    ERR_POST_XX(kPipeErrCode, subcode, Error << "[CPipe::" << where << "]  " << text);
}

// Turns a timeout into whole milliseconds, rounding microseconds to the nearest: {1, 2600} gives
// 1000 + 3100 / 1000 = 1003, and 499 microseconds alone give 0. A null pointer means to wait
// without limit.
static unsigned long s_TimeoutMs(const STimeout* timeout)
{
    if (!timeout)
        return CProcess::kInfiniteTimeoutMs;
    return static_cast<unsigned long>(timeout->sec) * 1000 + (timeout->usec + 500) / 1000;
}

// Moves a descriptor out of the range 0 to 2, which the child fills with its standard streams.
// F_DUPFD picks the lowest free number from 3 up. The old one is closed even if that fails, and
// errno is put back because close may change it before the caller reads it.
static int s_MoveAbove2(int fd)
{
    if (fd > 2)
        return fd;
    int moved = fcntl(fd, F_DUPFD, 3);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

// Setting the variable to -1 makes a second call harmless; otherwise it could close an unrelated
// file that has since received the same number.
static void s_Close(int& fd)
{
    if (fd != -1) {
        close(fd);
        fd = -1;
    }
}

// Owns the parent's pipe ends and the child's pid. m_Pid is -1 when there is no child, and a
// descriptor is -1 when it is closed or was not requested. With m_SelfHandles set, the descriptors
// are this process's own stdin and stdout and are only borrowed.
class CPipeHandle
{
public:
    CPipeHandle(void)
        : m_ChildStdIn(-1), m_ChildStdOut(-1), m_ChildStdErr(-1), m_Pid(-1),
          m_Flags(0), m_SelfHandles(false),
          m_UsePoll(VORN_PARAM_TYPE(CONN, PIPE_USE_POLL)::GetDefault())
    {}
    ~CPipeHandle(void)
    {
        // The zero timeout keeps destruction from waiting for a running child to finish by itself.
        // With fKeepChildOnClose such a Close returns eIO_Timeout and retains the pid, which
        // x_Clear then drops without killing the child.
        static const STimeout kZero = {0, 0};
        Close(nullptr, &kZero);
        x_Clear();
    }

    EIO_Status Open(const std::string& cmd, const std::vector<std::string>& args,
                    CPipe::TCreateFlags flags, const std::string& current_dir,
                    const char* const env[]);
    void OpenSelf(void);
    EIO_Status Close(int* exitcode, const STimeout* timeout);
    EIO_Status CloseHandle(CPipe::EChildIOHandle handle);
    EIO_Status Read(void* buf, size_t count, size_t* n_read, CPipe::EChildIOHandle from,
                    const STimeout* timeout);
    EIO_Status Write(const void* buf, size_t count, size_t* n_written,
                     const STimeout* timeout);
    CPipe::TChildPollMask Poll(CPipe::TChildPollMask mask, const STimeout* timeout);
    int GetProcessHandle(void) const { return m_Pid; }
    void Release(void) { x_Clear(); }

private:
    static bool x_SetNonBlockingMode(int fd)
    {
        int fl = fcntl(fd, F_GETFL, 0);
        return fl != -1 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) != -1;
    }
    void x_Clear(void);
    int  x_GetHandle(CPipe::EChildIOHandle from) const;
    // Ready handles among `mask`; sets *error (0 = none) and *text on failure.
    CPipe::TChildPollMask x_Poll(CPipe::TChildPollMask mask, const STimeout* timeout,
                                 int* error, const char** text) const;

    int  m_ChildStdIn;
    int  m_ChildStdOut;
    int  m_ChildStdErr;
    int  m_Pid;
    CPipe::TCreateFlags m_Flags;
    bool m_SelfHandles;
    bool m_UsePoll;
};

// Forgets the child without waiting for it. Borrowed descriptors are only dropped, since closing
// them would take away this process's own stdin and stdout; m_ChildStdErr is already -1 in that
// mode.
void CPipeHandle::x_Clear(void)
{
    m_Pid = -1;
    if (m_SelfHandles) {
        m_ChildStdIn = m_ChildStdOut = -1;
        m_SelfHandles = false;
    } else {
        s_Close(m_ChildStdIn);
        s_Close(m_ChildStdOut);
        s_Close(m_ChildStdErr);
    }
}

int CPipeHandle::x_GetHandle(CPipe::EChildIOHandle from) const
{
    switch (from) {
    case CPipe::eChildStdIn:  return m_ChildStdIn;
    case CPipe::eChildStdOut: return m_ChildStdOut;
    case CPipe::eChildStdErr: return m_ChildStdErr;
    default:                  return -1;
    }
}

// Open holds this lock from before the pipes are made until the child has reported on exec.
// Without it, a fork in another thread's Open could copy half-prepared pipe ends into the wrong
// child, and a stray copy of a write end delays end-of-file for its reader.
static std::mutex& s_OpenMutex(void)
{
    static std::mutex m;
    return m;
}

// Everything the child needs is made before fork: after it only
// async-signal-safe calls run.
namespace {
// The pointers in argv and sh_argv refer to the caller's strings, so cmd and args must outlive the
// exec. sh_argv[1] is a free place for the path that s_ExecOne fills in, so no memory is allocated
// for it in the child.
struct SExecPlan {
    std::vector<std::string> candidates;   // with env: the paths to try
    std::vector<const char*> argv;
    std::vector<const char*> sh_argv;      // "/bin/sh", candidate, args...
};
}  // namespace

// Sends errno to the parent as one int through the status pipe and ends the child. errno is saved
// first, as write may change it. _exit skips exit handlers and stdio buffers, which are copies of
// the parent's and must not take effect twice.
[[noreturn]] static void s_ChildFail(int status_fd)
{
    int error = errno;
    ssize_t unused = write(status_fd, &error, sizeof(error));
    (void) unused;
    _exit(-1);
}

// execve returns only on failure, and the reason stays in errno for the caller. ENOEXEC means an
// executable file of no known format, such as a script without a #! line, so it is retried through
// the shell: "/opt/run" with argument "a" becomes /bin/sh /opt/run a.
static void s_ExecOne(const char* path, SExecPlan& plan, const char* const env[])
{
    execve(path, const_cast<char* const*>(plan.argv.data()), const_cast<char* const*>(env));
    if (errno == ENOEXEC) {
        plan.sh_argv[1] = path;
        execve("/bin/sh", const_cast<char* const*>(plan.sh_argv.data()),
               const_cast<char* const*>(env));
    }
}

EIO_Status CPipeHandle::Open(const std::string& cmd, const std::vector<std::string>& args,
                             CPipe::TCreateFlags flags, const std::string& current_dir,
                             const char* const env[])
{
    std::lock_guard<std::mutex> guard(s_OpenMutex());
    x_Clear();
    m_Flags = flags;
    // Buffered output is written out before fork; the child would inherit a copy of it, and it
    // could appear twice.
    std::fflush(nullptr);

    SExecPlan plan;
    plan.argv.push_back(cmd.c_str());
    for (const std::string& a : args)
        plan.argv.push_back(a.c_str());
    plan.argv.push_back(nullptr);
    plan.sh_argv.push_back("/bin/sh");
    plan.sh_argv.push_back(nullptr);
    for (const std::string& a : args)
        plan.sh_argv.push_back(a.c_str());
    plan.sh_argv.push_back(nullptr);
    // Without env, execvp searches PATH by itself. execve does not, so with env the candidates are
    // built here from this process's PATH, not from one in env. For "tool" and PATH "/bin::/opt/"
    // they are /bin/tool, ./tool and /opt/tool, as an empty entry stands for the current
    // directory.
    if (env && !cmd.empty() && cmd.find('/') == std::string::npos) {
        // Without PATH only the system directories: never the current one.
        const char* path = std::getenv("PATH");
        std::string list = path ? path : "/bin:/usr/bin";
        size_t start = 0;
        for (;;) {
            size_t end = list.find(':', start);
            std::string dir = list.substr(start, end == std::string::npos
                                                 ? std::string::npos : end - start);
            if (dir.empty())
                dir = ".";
            if (dir.back() != '/')
                dir += '/';
            plan.candidates.push_back(dir + cmd);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    int pipe_in[2] = {-1, -1}, pipe_out[2] = {-1, -1}, pipe_err[2] = {-1, -1};
    int status_pipe[2] = {-1, -1};
    std::string failure;
    int error = 0;
    // Makes one pipe and moves its ends above 2, except a child's end that already has the number
    // it needs. If pipe() returns {0, 1} for the child's stdin, end 0 stays and end 1 moves to 3
    // or higher. This keeps the dup2 and close calls for one stream from hitting an end that
    // belongs to another. The status pipe passes -1 twice, so neither of its ends may stay low.
    auto make = [&](int fds[2], int parent_end, int child_number, const char* what) {
        if (pipe(fds) != 0) {
            error = errno;
            failure = what;
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            if (i != parent_end && fds[i] == child_number)
                continue;
            if ((fds[i] = s_MoveAbove2(fds[i])) < 0) {
                error = errno;
                failure = what;
                return false;
            }
        }
        return true;
    };
    auto close_all = [&]() {
        for (int* p : {pipe_in, pipe_out, pipe_err, status_pipe})
            for (int i = 0; i < 2; ++i)
                s_Close(p[i]);
    };
    // Common exit for failures before and after fork. The error number is saved by then, since the
    // closes below may change errno. Whatever was opened is closed, both in the arrays and in the
    // members, and m_Pid is still -1, so Close has no child to wait for.
    auto fail = [&]() {
        std::string text = failure;
        if (error)
            text = CORE_TextPlusError(text, error);
        s_Post("Open", 1, text);
        close_all();
        static const STimeout kZero = {0, 0};
        Close(nullptr, &kZero);
        x_Clear();
        return eIO_Unknown;
    };

    if (!(flags & CPipe::fChildStdInNull)
        && !make(pipe_in, 1, 0, "Failed to create pipe for stdin"))
        return fail();
    if (!(flags & CPipe::fChildStdOutNull)
        && !make(pipe_out, 0, 1, "Failed to create pipe for stdout"))
        return fail();
    if ((flags & CPipe::fChildStdErrPipe)
        && !make(pipe_err, 0, 2, "Failed to create pipe for stderr"))
        return fail();
    if (!make(status_pipe, -1, -1, "Failed to create status pipe"))
        return fail();
    // Read and Write count on EAGAIN to apply their timeouts, so the parent's ends must not block.
    // The child's ends are separate open files and keep the blocking mode that ordinary programs
    // expect.
    for (int fd : {pipe_in[1], pipe_out[0], pipe_err[0]}) {
        if (fd != -1) {
            if (!x_SetNonBlockingMode(fd)) {
                error = errno;
                failure = "Failed to set pipe non-blocking";
                return fail();
            }
        }
    }
    // A successful exec closes this end by itself, and the parent then reads end-of-file. If the
    // child ends in s_ChildFail instead, the parent reads an errno value, so Open itself can
    // report a program that did not start.
    fcntl(status_pipe[1], F_SETFD, fcntl(status_pipe[1], F_GETFD, 0) | FD_CLOEXEC);

    pid_t pid = fork();
    if (pid == -1) {
        error = errno;
        failure = "Failed fork()";
        return fail();
    }
    if (pid == 0) {
        int sfd = status_pipe[1];
        // The child becomes leader of a group whose id is its pid, which lets Close signal
        // descendants in that group as well. The parent waits for exec, so this call has been made
        // by the time Open returns success.
        if (flags & CPipe::fChildProcessGroup)
            setpgid(0, 0);
        close(status_pipe[0]);
        if (flags & CPipe::fChildStdInNull) {
            if (!freopen("/dev/null", "r", stdin))
                s_ChildFail(sfd);
        } else {
            // If the read end is already 0 it is in place, and closing it after a dup2 onto itself
            // would leave the child without stdin.
            if (pipe_in[0] != 0) {
                if (dup2(pipe_in[0], 0) < 0)
                    s_ChildFail(sfd);
                close(pipe_in[0]);
            }
            // As long as the child held a write end of its own stdin, it would not see end-of-file
            // there.
            close(pipe_in[1]);
        }
        if (flags & CPipe::fChildStdOutNull) {
            if (!freopen("/dev/null", "w", stdout))
                s_ChildFail(sfd);
        } else {
            if (pipe_out[1] != 1) {
                if (dup2(pipe_out[1], 1) < 0)
                    s_ChildFail(sfd);
                close(pipe_out[1]);
            }
            close(pipe_out[0]);
        }
        // A stderr pipe takes precedence over fChildStdErrInherit, that over fChildStdErrToStdOut,
        // and with none of them stderr goes to /dev/null. Stdout must be in place by now, because
        // dup2(1, 2) copies whatever 1 refers to at this moment.
        if (flags & CPipe::fChildStdErrPipe) {
            if (pipe_err[1] != 2) {
                if (dup2(pipe_err[1], 2) < 0)
                    s_ChildFail(sfd);
                close(pipe_err[1]);
            }
            close(pipe_err[0]);
        } else if (!(flags & CPipe::fChildStdErrInherit)) {
            if (flags & CPipe::fChildStdErrToStdOut) {
                if (dup2(1, 2) < 0)
                    s_ChildFail(sfd);
            } else if (!freopen("/dev/null", "a", stderr)) {
                s_ChildFail(sfd);
            }
        }
        // A signal that is ignored stays ignored across exec, so this process's own setting could
        // pass to the child; many filters rely on dying from SIGPIPE when their reader goes away.
        if (flags & CPipe::fChildDefaultPipeSignal)
            signal(SIGPIPE, SIG_DFL);
        // A command meant for one directory must not run in another.
        if (!current_dir.empty() && chdir(current_dir.c_str()) != 0)
            s_ChildFail(sfd);
        // Runs after chdir, so a relative cmd or candidate is looked up from current_dir. exec
        // does not return on success, so getting past this block means failure, with the reason in
        // errno.
        if (!env) {
            execvp(cmd.c_str(), const_cast<char* const*>(plan.argv.data()));
        } else if (cmd.empty()) {
            errno = ENOENT;
        } else if (cmd.find('/') != std::string::npos) {
            s_ExecOne(cmd.c_str(), plan, env);
        } else {
            // The search goes on past files that are missing or may not be run, and stops at any
            // other error. A refusal is remembered: with EACCES from the first directory and
            // ENOENT from the last, the parent is told EACCES, which points at the file that was
            // found.
            bool denied = false;
            for (const std::string& candidate : plan.candidates) {
                s_ExecOne(candidate.c_str(), plan, env);
                if (errno == EACCES) {
                    denied = true;
                    continue;
                }
                if (errno == ENOENT || errno == ENOTDIR)
                    continue;
                break;
            }
            if (denied && (errno == ENOENT || errno == ENOTDIR))
                errno = EACCES;
        }
        s_ChildFail(sfd);
    }

    // The parent must drop the child's ends. A kept write end of stdout would hide end-of-file
    // after the child exits, and a kept status_pipe[1] would make the read below wait forever.
    s_Close(pipe_in[0]);
    s_Close(pipe_out[1]);
    s_Close(pipe_err[1]);
    s_Close(status_pipe[1]);
    int child_errno = 0;
    ssize_t got;
    do {
        got = read(status_pipe[0], &child_errno, sizeof(child_errno));
    } while (got < 0 && errno == EINTR);
    s_Close(status_pipe[0]);
    m_ChildStdIn  = pipe_in[1];
    m_ChildStdOut = pipe_out[0];
    m_ChildStdErr = pipe_err[0];
    // The members own these descriptors from here on; clearing the array entries stops fail() from
    // closing them a second time.
    pipe_in[1] = pipe_out[0] = pipe_err[0] = -1;
    if (got <= 0) {
        m_Pid = pid;
        return eIO_Ok;
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    failure = "Failed to execute \"" + cmd + "\"";
    error = got == static_cast<ssize_t>(sizeof(child_errno)) ? child_errno : 0;
    return fail();
}

// Connects the pipe to this process's own streams. They are crossed, because data written to a
// child's stdin has to leave through our stdout. stdout is flushed first, as later writes bypass
// its stdio buffer. m_Pid is set to pass the checks for an open pipe; Close tests m_SelfHandles
// before it would wait on a pid.
void CPipeHandle::OpenSelf(void)
{
    x_Clear();
    std::fflush(stdout);
    m_ChildStdIn  = fileno(stdout);
    m_ChildStdOut = fileno(stdin);
    m_SelfHandles = true;
    m_Pid = static_cast<int>(getpid());
}

// Closing the descriptors comes first, so a child that reads to end-of-file can finish within the
// timeout. A code of 0 or more is the child's exit code; for a child found ended by a signal it is
// -1000 minus the signal number, so SIGKILL (9) gives -1009.
EIO_Status CPipeHandle::Close(int* exitcode, const STimeout* timeout)
{
    int code = -1;
    EIO_Status status;
    if (m_SelfHandles) {
        x_Clear();
        code = 0;
        status = eIO_Ok;
    } else {
        s_Close(m_ChildStdIn);
        s_Close(m_ChildStdOut);
        s_Close(m_ChildStdErr);
        if (m_Pid == -1) {
            x_Clear();
            status = eIO_Closed;
        } else {
            CProcess process(m_Pid);
            CProcess::CExitInfo info;
            code = process.Wait(s_TimeoutMs(timeout), &info);
            status = eIO_Unknown;
            if (code >= 0) {
                x_Clear();
                status = eIO_Ok;
            } else if (info.IsPresent() && info.IsAlive()) {
                // The child is still running after the timeout. fKeepChildOnClose retains the pid,
                // so Close can be called again; without fTerminateChildOnClose the child is let go
                // and runs on; otherwise it is killed.
                if (m_Flags & CPipe::fKeepChildOnClose) {
                    status = eIO_Timeout;
                } else if (!(m_Flags & CPipe::fTerminateChildOnClose)) {
                    x_Clear();
                    status = eIO_Ok;
                } else {
                    unsigned long grace = timeout && !timeout->sec && !timeout->usec
                                          ? 0 : CProcess::kDefaultKillTimeout;
                    bool killed = (m_Flags & CPipe::fChildProcessGroup)
                                  ? process.KillGroup(grace) : process.Kill(grace);
                    // A killed child is collected here so that no zombie
                    // stays behind; SIGKILL cannot be held off.
                    if (killed)
                        while (waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) {}
                    x_Clear();
                    status = killed ? eIO_Ok : eIO_Unknown;
                }
            } else {
                if (info.IsPresent() && info.IsSignaled())
                    code = -1000 - info.GetSignal();
                x_Clear();
            }
        }
    }
    if (exitcode)
        *exitcode = code;
    return status;
}

EIO_Status CPipeHandle::CloseHandle(CPipe::EChildIOHandle handle)
{
    int* fd;
    switch (handle) {
    case CPipe::eChildStdIn:  fd = &m_ChildStdIn;  break;
    case CPipe::eChildStdOut: fd = &m_ChildStdOut; break;
    case CPipe::eChildStdErr: fd = &m_ChildStdErr; break;
    default: return eIO_InvalidArg;
    }
    if (*fd == -1)
        return eIO_Closed;
    if (!m_SelfHandles)
        close(*fd);
    *fd = -1;
    return eIO_Ok;
}

// A result of 0 with *text null means the time ran out. *text set means failure, and *error can be
// 0 even then, as for a descriptor that is too large, so callers must test text rather than error.
CPipe::TChildPollMask CPipeHandle::x_Poll(CPipe::TChildPollMask mask,
                                          const STimeout* timeout,
                                          int* error, const char** text) const
{
    *error = 0;
    *text = nullptr;
    int fds[3] = {
        (mask & CPipe::eChildStdIn)  ? m_ChildStdIn  : -1,
        (mask & CPipe::eChildStdOut) ? m_ChildStdOut : -1,
        (mask & CPipe::eChildStdErr) ? m_ChildStdErr : -1
    };
    static const CPipe::TChildPollMask kBits[3] = {
        CPipe::eChildStdIn, CPipe::eChildStdOut, CPipe::eChildStdErr
    };
    CPipe::TChildPollMask ready = 0;
    if (m_UsePoll) {
        struct pollfd pfd[3];
        for (int i = 0; i < 3; ++i) {
            // poll ignores a negative descriptor, so closed or unrequested handles can stay in
            // their places and the indexes match kBits.
            pfd[i].fd = fds[i];
            pfd[i].events = i == 0 ? POLLOUT : POLLIN;
            pfd[i].revents = 0;
        }
        int ms = timeout ? static_cast<int>(s_TimeoutMs(timeout)) : -1;
        int n;
        while ((n = poll(pfd, 3, ms)) < 0 && errno == EINTR) {}
        if (n < 0) {
            *error = errno;
            *text = "poll(2) failed";
            return 0;
        }
        // Any event counts as ready, including POLLHUP and POLLERR, because the next read or write
        // can then return at once with end-of-file or the error.
        for (int i = 0; i < 3; ++i)
            if (fds[i] != -1 && pfd[i].revents)
                ready |= kBits[i];
        return ready;
    }
    int max_fd = -1;
    for (int fd : fds) {
        // FD_SET on such a number would write past the end of the fd_set.
        if (fd >= FD_SETSIZE) {
            *text = "File descriptor is too large (FD_SETSIZE)";
            return 0;
        }
        if (fd > max_fd)
            max_fd = fd;
    }
    // select overwrites the sets and on Linux also the timeval, so they are rebuilt for each
    // attempt. After a signal the wait starts over with the full timeout, as in the poll branch.
    for (;;) {
        fd_set rset, wset, eset;
        FD_ZERO(&rset);
        FD_ZERO(&wset);
        FD_ZERO(&eset);
        for (int i = 0; i < 3; ++i) {
            if (fds[i] == -1)
                continue;
            FD_SET(fds[i], i == 0 ? &wset : &rset);
            FD_SET(fds[i], &eset);
        }
        struct timeval tv, *tvp = nullptr;
        if (timeout) {
            tv.tv_sec = timeout->sec;
            tv.tv_usec = timeout->usec;
            tvp = &tv;
        }
        int n = select(max_fd + 1, &rset, &wset, &eset, tvp);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            *text = "Failed select()";
            return 0;
        }
        for (int i = 0; i < 3; ++i) {
            if (fds[i] != -1
                && (FD_ISSET(fds[i], i == 0 ? &wset : &rset) || FD_ISSET(fds[i], &eset)))
                ready |= kBits[i];
        }
        return ready;
    }
}

// Tries the read first and waits only on EAGAIN, so data already there costs no poll. It returns
// with whatever one read gives, which can be less than count. Zero bytes mean that no writer is
// left, reported as eIO_Closed.
EIO_Status CPipeHandle::Read(void* buf, size_t count, size_t* n_read,
                             CPipe::EChildIOHandle from, const STimeout* timeout)
{
    if (m_Pid == -1) {
        s_Post("Read", 2, "Pipe closed");
        return eIO_Closed;
    }
    int fd = (from == CPipe::eChildStdOut || from == CPipe::eChildStdErr)
             ? x_GetHandle(from) : -1;
    if (fd == -1) {
        s_Post("Read", 2, "Pipe I/O handle closed");
        return eIO_Closed;
    }
    if (!count)
        return eIO_Ok;
    for (;;) {
        ssize_t got = read(fd, buf, count);
        if (got >= 0) {
            *n_read = static_cast<size_t>(got);
            return got ? eIO_Ok : eIO_Closed;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            s_Post("Read", 2, CORE_TextPlusError("Failed to read data from pipe", errno));
            return eIO_Unknown;
        }
        if (timeout && !timeout->sec && !timeout->usec)
            return eIO_Timeout;
        int error;
        const char* text;
        if (!x_Poll(from, timeout, &error, &text)) {
            if (!text)
                return eIO_Timeout;
            s_Post("Read", 2, error ? CORE_TextPlusError(text, error) : std::string(text));
            return eIO_Unknown;
        }
    }
}

// Returns after one successful write, which may take fewer than count bytes when the pipe is
// nearly full; the caller sends the rest. EPIPE is an ordinary way for a child to end the exchange
// and is returned as eIO_Closed without a log entry.
EIO_Status CPipeHandle::Write(const void* buf, size_t count, size_t* n_written,
                              const STimeout* timeout)
{
    if (m_Pid == -1) {
        s_Post("Write", 3, "Pipe closed");
        return eIO_Closed;
    }
    if (m_ChildStdIn == -1) {
        s_Post("Write", 3, "Pipe I/O handle closed");
        return eIO_Closed;
    }
    if (!count)
        return eIO_Ok;
    for (;;) {
        ssize_t put = write(m_ChildStdIn, buf, count);
        if (put >= 0) {
            *n_written = static_cast<size_t>(put);
            return eIO_Ok;
        }
        if (errno == EINTR)
            continue;
        if (errno == EPIPE)
            return eIO_Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            s_Post("Write", 3, CORE_TextPlusError("Failed to write data into pipe", errno));
            return eIO_Unknown;
        }
        if (timeout && !timeout->sec && !timeout->usec)
            return eIO_Timeout;
        int error;
        const char* text;
        if (!x_Poll(CPipe::eChildStdIn, timeout, &error, &text)) {
            if (!text)
                return eIO_Timeout;
            s_Post("Write", 3, error ? CORE_TextPlusError(text, error) : std::string(text));
            return eIO_Unknown;
        }
    }
}

CPipe::TChildPollMask CPipeHandle::Poll(CPipe::TChildPollMask mask, const STimeout* timeout)
{
    if (m_Pid == -1) {
        s_Post("Poll", 4, "Pipe closed");
        return 0;
    }
    if (m_ChildStdIn == -1 && m_ChildStdOut == -1 && m_ChildStdErr == -1) {
        s_Post("Poll", 4, "All pipe I/O handles closed");
        return 0;
    }
    int error;
    const char* text;
    CPipe::TChildPollMask ready = x_Poll(mask, timeout, &error, &text);
    if (text)
        s_Post("Poll", 4, error ? CORE_TextPlusError(text, error) : std::string(text));
    return ready;
}

// ---------------------------------------------------------------------------

CPipe::CPipe(size_t size_hint)
    : m_PipeSize(size_hint), m_PipeHandle(new CPipeHandle), m_ReadHandle(eChildStdOut),
      m_ReadStatus(eIO_Closed), m_WriteStatus(eIO_Closed), m_ReadTimeout(nullptr),
      m_WriteTimeout(nullptr), m_CloseTimeout(nullptr), m_ReadTimeoutValue(),
      m_WriteTimeoutValue(), m_CloseTimeoutValue()
{
    // A child gone early must give EPIPE, not end this process.
    SOCK_InitializeAPI();
}

CPipe::CPipe(const std::string& cmd, const std::vector<std::string>& args,
             TCreateFlags create_flags, const std::string& current_dir,
             const char* const env[], size_t size_hint)
    : CPipe(size_hint)
{
    EIO_Status status = Open(cmd, args, create_flags, current_dir, env, size_hint);
    if (status != eIO_Ok) {
        // The delegated constructor has finished, so the throw makes ~CPipe run. Clearing the
        // pointer after the delete keeps the destructor from closing and deleting the handle
        // again.
        delete m_PipeHandle;
        m_PipeHandle = nullptr;
        VORN_THROW(CPipeException, eOpen,
                   std::string("[CPipe::CPipe]  Failed: ") + IO_StatusStr(status));
    }
    m_ReadStatus = m_WriteStatus = eIO_Closed;
}

// If no close timeout was set, this waits for as long as the child runs, because the null pointer
// means no limit.
CPipe::~CPipe(void)
{
    Close();
    delete m_PipeHandle;
}

EIO_Status CPipe::Open(const std::string& cmd, const std::vector<std::string>& args,
                       TCreateFlags create_flags, const std::string& current_dir,
                       const char* const env[], size_t size_hint)
{
    if (!m_PipeHandle)
        return eIO_Unknown;
    if (size_hint)
        m_PipeSize = size_hint;
    EIO_Status status = m_PipeHandle->Open(cmd, args, create_flags, current_dir, env);
    if (status == eIO_Ok)
        m_ReadStatus = m_WriteStatus = eIO_Ok;
    return status;
}

EIO_Status CPipe::OpenSelf(void)
{
    if (!m_PipeHandle)
        VORN_THROW(CPipeException, eOpen, "Pipe invalid");
    m_PipeHandle->OpenSelf();
    m_ReadStatus = m_WriteStatus = eIO_Ok;
    return eIO_Ok;
}

EIO_Status CPipe::Close(int* exitcode)
{
    if (!m_PipeHandle)
        return eIO_Unknown;
    m_ReadStatus = m_WriteStatus = eIO_Closed;
    return m_PipeHandle->Close(exitcode, m_CloseTimeout);
}

EIO_Status CPipe::CloseHandle(EChildIOHandle handle)
{
    return m_PipeHandle ? m_PipeHandle->CloseHandle(handle) : eIO_Unknown;
}

EIO_Status CPipe::SetReadHandle(EChildIOHandle from_handle)
{
    if (!m_PipeHandle)
        return eIO_Unknown;
    if (from_handle == eChildStdIn)
        return eIO_InvalidArg;
    m_ReadHandle = from_handle == eChildDefault ? eChildStdOut : from_handle;
    return eIO_Ok;
}

EIO_Status CPipe::Read(void* buf, size_t count, size_t* read, EChildIOHandle from_handle)
{
    if (read)
        *read = 0;
    if (!m_PipeHandle)
        return eIO_Unknown;
    if (from_handle == eChildStdIn || (count && !buf))
        return eIO_InvalidArg;
    if (from_handle == eChildDefault)
        from_handle = m_ReadHandle;
    size_t dummy = 0;
    m_ReadStatus = m_PipeHandle->Read(buf, count, read ? read : &dummy, from_handle,
                                      m_ReadTimeout);
    return m_ReadStatus;
}

EIO_Status CPipe::Write(const void* buf, size_t count, size_t* written)
{
    if (written)
        *written = 0;
    if (!m_PipeHandle)
        return eIO_Unknown;
    if (count && !buf)
        return eIO_InvalidArg;
    size_t dummy = 0;
    m_WriteStatus = m_PipeHandle->Write(buf, count, written ? written : &dummy,
                                        m_WriteTimeout);
    return m_WriteStatus;
}

// eChildDefault is translated to the current read handle and back. With m_ReadHandle set to
// eChildStdErr and a mask of eChildDefault | eChildStdIn, the handle polls stdin and stderr; if
// only stderr is ready the result is eChildDefault alone, since eChildStdErr was not asked for by
// name.
CPipe::TChildPollMask CPipe::Poll(TChildPollMask mask, const STimeout* timeout)
{
    if (!m_PipeHandle || !mask)
        return 0;
    TChildPollMask request = mask & (eChildStdIn | eChildStdOut | eChildStdErr);
    if (mask & eChildDefault)
        request |= m_ReadHandle;
    TChildPollMask ready = m_PipeHandle->Poll(request, timeout);
    TChildPollMask result = ready & mask & (eChildStdIn | eChildStdOut | eChildStdErr);
    if ((mask & eChildDefault) && (ready & m_ReadHandle))
        result |= eChildDefault;
    return result;
}

EIO_Status CPipe::Status(EIO_Event direction) const
{
    switch (direction) {
    case eIO_Read:  return m_PipeHandle ? m_ReadStatus : eIO_Closed;
    case eIO_Write: return m_PipeHandle ? m_WriteStatus : eIO_Closed;
    default:        return eIO_InvalidArg;
    }
}

EIO_Status CPipe::SetTimeout(EIO_Event event, const STimeout* timeout)
{
    if (timeout == kConnDefaultTimeout)
        return eIO_Ok;
    switch (event) {
    case eIO_Close:
        m_CloseTimeout = CORE_StoreTimeout(timeout, &m_CloseTimeoutValue);
        break;
    case eIO_Read:
        m_ReadTimeout = CORE_StoreTimeout(timeout, &m_ReadTimeoutValue);
        break;
    case eIO_Write:
        m_WriteTimeout = CORE_StoreTimeout(timeout, &m_WriteTimeoutValue);
        break;
    case eIO_ReadWrite:
        m_ReadTimeout = CORE_StoreTimeout(timeout, &m_ReadTimeoutValue);
        m_WriteTimeout = CORE_StoreTimeout(timeout, &m_WriteTimeoutValue);
        break;
    default:
        return eIO_InvalidArg;
    }
    return eIO_Ok;
}

const STimeout* CPipe::GetTimeout(EIO_Event event) const
{
    switch (event) {
    case eIO_Close: return m_CloseTimeout;
    case eIO_Read:  return m_ReadTimeout;
    case eIO_Write: return m_WriteTimeout;
    default:        return kConnDefaultTimeout;
    }
}

int CPipe::GetProcessHandle(void) const
{
    return m_PipeHandle ? m_PipeHandle->GetProcessHandle() : 0;
}

// Feeds a command from in and copies its output to out and err, all in one thread. Each round
// waits for ready pipes, moves at most one chunk per stream, then checks the child and asks the
// watcher. timeout limits only the final Close, not the run. exit_code is set through Close, so a
// detached child leaves it unchanged.
CPipe::EFinish CPipe::ExecWait(const std::string& cmd, const std::vector<std::string>& args,
                               std::istream& in, std::ostream& out, std::ostream& err,
                               int& exit_code, const std::string& current_dir,
                               const char* const env[], IProcessWatcher* watcher,
                               const STimeout* timeout, size_t size_hint)
{
    STimeout close_timeout = {1, 0};
    if (timeout)
        close_timeout = *timeout;
    CPipe pipe(size_hint);
    EIO_Status status = pipe.Open(cmd, args,
                                  fChildStdErrPipe | fTerminateChildOnClose
                                  | fChildDefaultPipeSignal | fChildProcessGroup,
                                  current_dir, env);
    if (status != eIO_Ok)
        VORN_THROW(CPipeException, eOpen,
                   "[CPipe::ExecWait]  Cannot execute \"" + cmd + "\"");
    int pid = pipe.GetProcessHandle();
    if (watcher && watcher->OnStart(pid) != IProcessWatcher::eWatchContinue) {
        pipe.SetTimeout(eIO_Close, &close_timeout);
        pipe.Close(&exit_code);
        return eExecCanceled;
    }
    // Input is written only when the child can take it, never blocking:
    // a child busy filling its output pipe must still be read from.
    static const STimeout kNoWait = {0, 0};
    pipe.SetTimeout(eIO_Write, &kNoWait);
    try {
        TChildPollMask mask = eChildStdIn | eChildStdOut | eChildStdErr;
        static const size_t kChunk = 16384;
        std::vector<char> inbuf(kChunk), outbuf(kChunk);
        // The pending bytes start at offset in inbuf and are sent before more input is read. If
        // 16384 were read and 4096 accepted, offset is 4096 and pending 12288 for the next round.
        size_t pending = 0, offset = 0;
        bool in_done = false, out_done = false, err_done = false;
        // Poll gives up after about a second, so the watcher and the liveness check get their turn
        // even if no pipe is ready.
        static const STimeout kRound = {1, 0};
        for (;;) {
            TChildPollMask ready = mask ? pipe.Poll(mask, &kRound) : 0;
            if (!in_done && (ready & eChildStdIn)) {
                if (!pending) {
                    offset = 0;
                    pending = static_cast<size_t>(
                        CStreamUtils::Readsome(in, inbuf.data(), kChunk));
                    if (!pending && !in.good())
                        in_done = true;
                }
                if (pending) {
                    size_t put = 0;
                    status = pipe.Write(inbuf.data() + offset, pending, &put);
                    if (status == eIO_Ok) {
                        offset += put;
                        pending -= put;
                    } else if (status != eIO_Timeout) {
                        ERR_POST_XX(kPipeErrCode, 5, Error
                                    << "[CPipe::ExecWait]  Cannot send all data to "
                                       "child process: " << IO_StatusStr(status));
                        in_done = true;
                    }
                }
                if (!pending && !in.good())
                    in_done = true;
                if (in_done) {
                    // This gives the child end-of-file; programs that read all input before
                    // answering would otherwise wait forever.
                    pipe.CloseHandle(eChildStdIn);
                    mask &= ~static_cast<TChildPollMask>(eChildStdIn);
                }
            }
            if (!out_done && (ready & eChildStdOut)) {
                size_t got = 0;
                status = pipe.Read(outbuf.data(), kChunk, &got, eChildStdOut);
                if (got)
                    out.write(outbuf.data(), static_cast<std::streamsize>(got));
                if (status != eIO_Ok) {
                    out_done = true;
                    mask &= ~static_cast<TChildPollMask>(eChildStdOut);
                }
            }
            if (!err_done && (ready & eChildStdErr)) {
                size_t got = 0;
                status = pipe.Read(outbuf.data(), kChunk, &got, eChildStdErr);
                if (got)
                    err.write(outbuf.data(), static_cast<std::streamsize>(got));
                if (status != eIO_Ok) {
                    err_done = true;
                    mask &= ~static_cast<TChildPollMask>(eChildStdErr);
                }
            }
            if (!CProcess(pid).IsAlive()) {
                pipe.Close(&exit_code);
                return eExecDone;
            }
            if (watcher) {
                IProcessWatcher::EAction action = watcher->OnWatch(pid);
                if (action == IProcessWatcher::eWatchDetach) {
                    // Clears the pid, so the destructor of pipe finds no child and neither waits
                    // for it nor kills it.
                    pipe.m_PipeHandle->Release();
                    return eExecCanceled;
                }
                if (action != IProcessWatcher::eWatchContinue) {
                    pipe.SetTimeout(eIO_Close, &close_timeout);
                    pipe.Close(&exit_code);
                    return eExecCanceled;
                }
            }
            // With all three streams finished nothing is left to pump. The child may still be
            // running, and Close gives it close_timeout to exit before it is terminated.
            if (in_done && out_done && err_done) {
                pipe.SetTimeout(eIO_Close, &close_timeout);
                pipe.Close(&exit_code);
                return eExecDone;
            }
        }
    } catch (...) {
        // The caller's streams may throw. Without this timeout the destructor of pipe would wait
        // for the child without limit; here the child is terminated once close_timeout has passed.
        pipe.SetTimeout(eIO_Close, &close_timeout);
        pipe.Close(&exit_code);
        throw;
    }
}

// --- the pipe connector -----------------------------------------------------

namespace {
struct SPipeConnector {
    CPipe*                   pipe;
    std::string              cmd;
    std::vector<std::string> args;
    CPipe::TCreateFlags      flags;
    bool                     own_pipe;
    size_t                   size_hint;
};
}  // namespace

static SPipeConnector* s_P(CONNECTOR c)
{
    return static_cast<SPipeConnector*>(c->handle);
}

static const char* s_PipeType(CONNECTOR)
{
    return "PIPE";
}

// Meant for display: an argument with a space is put in quotes, so sh with -c and a b reads sh -c
// "a b", but quotes inside are not escaped. The result comes from strdup and must be released with
// free().
static char* s_PipeDescr(CONNECTOR c)
{
    SPipeConnector* h = s_P(c);
    std::string descr = h->cmd;
    for (const std::string& a : h->args) {
        descr += ' ';
        if (a.find(' ') != std::string::npos)
            descr += '"' + a + '"';
        else
            descr += a;
    }
    return strdup(descr.c_str());
}

static EIO_Status s_PipeOpen(CONNECTOR c, const STimeout*)
{
    SPipeConnector* h = s_P(c);
    // The null env lets the child inherit this environment and leaves the PATH search to execvp;
    // the empty directory means no chdir.
    return h->pipe->Open(h->cmd, h->args, h->flags, "", nullptr, h->size_hint);
}

static EIO_Status s_PipeWait(CONNECTOR c, EIO_Event event, const STimeout* timeout)
{
    CPipe::TChildPollMask mask;
    switch (event) {
    // Reading waits on whichever handle SetReadHandle chose, the same one that s_PipeRead uses.
    case eIO_Read:      mask = CPipe::eChildDefault; break;
    case eIO_Write:     mask = CPipe::eChildStdIn;   break;
    case eIO_ReadWrite: mask = CPipe::eChildDefault | CPipe::eChildStdIn; break;
    default:            return eIO_InvalidArg;
    }
    return s_P(c)->pipe->Poll(mask, timeout) ? eIO_Ok : eIO_Unknown;
}

static EIO_Status s_PipeWrite(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                              const STimeout* timeout)
{
    CPipe* pipe = s_P(c)->pipe;
    if (pipe->SetTimeout(eIO_Write, timeout) != eIO_Ok)
        return eIO_Unknown;
    return pipe->Write(buf, size, n_written);
}

static EIO_Status s_PipeRead(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                             const STimeout* timeout)
{
    CPipe* pipe = s_P(c)->pipe;
    if (pipe->SetTimeout(eIO_Read, timeout) != eIO_Ok)
        return eIO_Unknown;
    return pipe->Read(buf, size, n_read, CPipe::eChildDefault);
}

static EIO_Status s_PipeStatus(CONNECTOR c, EIO_Event dir)
{
    return s_P(c)->pipe->Status(dir);
}

static EIO_Status s_PipeClose(CONNECTOR c, const STimeout* timeout)
{
    CPipe* pipe = s_P(c)->pipe;
    pipe->SetTimeout(eIO_Close, timeout);
    return pipe->Close();
}

static void s_PipeSetup(CONNECTOR c)
{
    static const SConnectorMethods kMethods = {
        s_PipeType, s_PipeDescr, s_PipeOpen, s_PipeWait, s_PipeWrite,
        nullptr, s_PipeRead, s_PipeStatus, s_PipeClose
    };
    CONNECTOR_SetMethods(c, kMethods, nullptr);
}

static void s_PipeDestroy(CONNECTOR c)
{
    SPipeConnector* h = s_P(c);
    if (h->own_pipe)
        delete h->pipe;
    delete h;
    std::free(c);
}

CONNECTOR PIPE_CreateConnector(const std::string& cmd, const std::vector<std::string>& args,
                               CPipe::TCreateFlags create_flags, CPipe* pipe,
                               EVornOwnership own_pipe, size_t size_hint)
{
    CONNECTOR c = static_cast<CONNECTOR>(std::calloc(1, sizeof(*c)));
    if (!c)
        return nullptr;
    SPipeConnector* h = new (std::nothrow) SPipeConnector;
    if (!h) {
        std::free(c);
        return nullptr;
    }
    h->pipe = pipe ? pipe : new (std::nothrow) CPipe(0);
    if (!h->pipe) {
        delete h;
        std::free(c);
        return nullptr;
    }
    // A pipe made here is owned in any case, a caller's pipe only with eTakeOwnership. This is
    // reached only after the allocations succeeded, so a null return leaves the caller's pipe with
    // the caller.
    h->own_pipe = !pipe || own_pipe == eTakeOwnership;
    h->cmd = cmd;
    h->args = args;
    h->flags = create_flags;
    h->size_hint = size_hint;
    c->handle = h;
    c->setup = s_PipeSetup;
    c->destroy = s_PipeDestroy;
    return c;
}

}  // namespace vorn
