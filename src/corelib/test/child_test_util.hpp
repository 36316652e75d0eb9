#ifndef CORELIB_TEST___CHILD_TEST_UTIL__HPP
#define CORELIB_TEST___CHILD_TEST_UTIL__HPP

// Forked children for tests of inter-process behaviour, every wait bounded.

#include <chrono>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn_test {

/// Starts `body` in a child, which exits with the int it returns.
inline pid_t StartChild(std::function<int(void)> body)
{
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    return pid;
}

/// The child's exit code, or -1 when it did not end within `timeout_ms`
/// (it is then killed) or ended by a signal.
inline int WaitChild(pid_t pid, int timeout_ms = 5000)
{
    auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline int RunInChild(std::function<int(void)> body, int timeout_ms = 5000)
{
    return WaitChild(StartChild(body), timeout_ms);
}

/// A pipe to tell a child or the parent that something happened.
class CSignalPipe
{
public:
    CSignalPipe(void)  { if (pipe(m_Fd) != 0) m_Fd[0] = m_Fd[1] = -1; }
    ~CSignalPipe(void) { close(m_Fd[0]);  close(m_Fd[1]); }
    void Notify(void)  { char c = 1;  (void) !write(m_Fd[1], &c, 1); }
    /// True when notified within `timeout_ms`.
    bool Wait(int timeout_ms = 5000)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_Fd[0], &set);
        struct timeval tv = { timeout_ms / 1000, (timeout_ms % 1000) * 1000 };
        if (select(m_Fd[0] + 1, &set, 0, 0, &tv) != 1)
            return false;
        char c;
        return read(m_Fd[0], &c, 1) == 1;
    }
private:
    int m_Fd[2];
};

} // namespace vorn_test

#endif // CORELIB_TEST___CHILD_TEST_UTIL__HPP
