#ifndef CORELIB_TEST___CHILD_TEST_UTIL__HPP
#define CORELIB_TEST___CHILD_TEST_UTIL__HPP

// Forked children for tests of inter-process behaviour, every wait bounded,
// and built programs run with their output caught.

#include "file_test_util.hpp"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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

/// What a program run by RunProgram left.
struct SProgramRun {
    /// The exit status; -1 when it did not exit (a signal, or no start).
    int         status = -1;
    std::string out;
    std::string err;
    /// The child's peak resident size in KB, from its resource usage.
    long        peak_kb = 0;
};

/// Runs `program` with `args` in `dir` and waits for it.  Its environment is
/// the test's without the names of `unset`, then with the pairs of `set`.
/// Its output is caught in files of its own outside `dir`, which other
/// tests may share; `input`, when not empty, is the file (relative to `dir`)
/// it reads as standard input, else standard input is an empty pipe, never
/// the test's own.
inline SProgramRun RunProgram(const std::string& program, const std::string& dir,
                              const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, std::string>>& set = {},
                              const std::vector<std::string>& unset = {},
                              const std::string& input = "")
{
    const char* base = getenv("TMPDIR");
    std::string capture = std::string(base && *base ? base : "/tmp") + "/vorn_run_XXXXXX";
    SProgramRun run;
    if (mkdtemp(&capture[0]) == nullptr)
        return run;
    const std::string out_path = capture + "/stdout";
    const std::string err_path = capture + "/stderr";
    int in_pipe[2] = {-1, -1};
    if (input.empty() && pipe(in_pipe) != 0) {
        ::rmdir(capture.c_str());
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0 || err_fd < 0)
            _exit(127);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (!input.empty()) {
            const int in_fd = open(input.c_str(), O_RDONLY);
            if (in_fd < 0)
                _exit(127);
            dup2(in_fd, 0);
        } else {
            close(in_pipe[1]);
            dup2(in_pipe[0], 0);
        }
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        for (const auto& kv : set)
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (input.empty()) {
        close(in_pipe[0]);
        close(in_pipe[1]);
    }
    int wstatus = 0;
    struct rusage usage {};
    if (pid > 0 && wait4(pid, &wstatus, 0, &usage) == pid && WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.peak_kb = usage.ru_maxrss;
    run.out = ReadFile(out_path);
    run.err = ReadFile(err_path);
    ::remove(out_path.c_str());
    ::remove(err_path.c_str());
    ::rmdir(capture.c_str());
    return run;
}

} // namespace vorn_test

#endif // CORELIB_TEST___CHILD_TEST_UTIL__HPP
