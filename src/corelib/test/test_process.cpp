// Processes: alive tests, ending, waiting and daemons, with forked children
// and bounded waits; and the PID file guard.

#include <corelib/vorn_process.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornthr.hpp>

#include "child_test_util.hpp"
#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;
using vorn_test::CSignalPipe;

static long s_MsSince(std::chrono::steady_clock::time_point t)
{
    return (long) std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t).count();
}

// A child that sleeps up to `ms` (ignoring SIGTERM when asked)
static pid_t s_Sleeper(int ms, bool ignore_term = false)
{
    CSignalPipe ready;
    pid_t pid = fork();
    if (pid == 0) {
        if (ignore_term)
            signal(SIGTERM, SIG_IGN);
        ready.Notify();
        usleep((useconds_t) ms * 1000);
        _exit(7);
    }
    ready.Wait();
    return pid;
}

// An id that no process has
static pid_t s_DeadPid(void)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, 0, 0);
    return pid;
}

TEST(Process, IdsAndAlive)
{
    EXPECT_EQ(getpid(), CProcess::GetCurrentPid());
    EXPECT_EQ(getpid(), CProcess::GetCurrentHandle());
    EXPECT_EQ(getppid(), CProcess::GetParentPid());
    EXPECT_TRUE(CProcess(getpid()).IsAlive());
    EXPECT_FALSE(CProcess(s_DeadPid()).IsAlive());
    // another user's process (the init process, unless we are the superuser)
    EXPECT_TRUE(CProcess(1).IsAlive());
    if (geteuid() != 0) {
        EXPECT_FALSE(CProcess(1).Kill(0));
        EXPECT_EQ(EPERM, CVornError::GetLast()->Native());
    }
    EXPECT_TRUE(CProcess(s_DeadPid()).Kill());
}

TEST(Process, KillPolitelyThenByForce)
{
    pid_t polite = s_Sleeper(5000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CProcess(polite).Kill(1000));
    EXPECT_LT(s_MsSince(start), 500);
    EXPECT_FALSE(CProcess(polite).IsAlive());   // reaped

    pid_t stubborn = s_Sleeper(5000, true);
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CProcess(stubborn).Kill(300));
    long ms = s_MsSince(start);
    EXPECT_GE(ms, 390);
    EXPECT_LT(ms, 2000);

    pid_t quick = s_Sleeper(5000, true);
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CProcess(quick).Kill(0));
    EXPECT_LT(s_MsSince(start), 100);
    CProcess::CExitInfo info;
    CProcess(quick).Wait(2000, &info);
    EXPECT_TRUE(info.IsSignaled());
    EXPECT_EQ(SIGKILL, info.GetSignal());
}

// Whether `pid` is gone or only a zombie
static bool s_GoneOrZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + NStr::IntToString(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    size_t paren = line.rfind(')');
    return paren != std::string::npos  &&  paren + 2 < line.size()
        &&  line[paren + 2] == 'Z';
}

TEST(Process, KillGroup)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t leader = fork();
    if (leader == 0) {
        setpgid(0, 0);
        pid_t member = fork();
        if (member == 0) { usleep(5000000); _exit(0); }
        if (write(fds[1], &member, sizeof(member)) != sizeof(member)) _exit(1);
        usleep(5000000);
        _exit(0);
    }
    setpgid(leader, leader);
    pid_t member = 0;
    ASSERT_EQ((ssize_t) sizeof(member), read(fds[0], &member, sizeof(member)));
    close(fds[0]);
    close(fds[1]);
    EXPECT_TRUE(CProcess(leader).KillGroup(1000));
    bool gone = false;
    for (int i = 0;  i < 100  &&  !(gone = s_GoneOrZombie(member));  ++i)
        usleep(10000);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(CProcess(s_DeadPid()).KillGroup());
}

TEST(Process, WaitAndExitInfo)
{
    pid_t child = s_Sleeper(5000);
    CProcess::CExitInfo info;
    EXPECT_FALSE(info.IsPresent());
    EXPECT_THROW(info.IsAlive(), CCoreException);
    EXPECT_EQ(-1, CProcess(child).Wait(0, &info));
    EXPECT_TRUE(info.IsAlive());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, CProcess(child).Wait(250, &info));
    long ms = s_MsSince(start);
    EXPECT_GE(ms, 245);
    EXPECT_LT(ms, 1000);
    kill(child, SIGKILL);
    EXPECT_EQ(-1, CProcess(child).Wait(2000, &info));
    EXPECT_TRUE(info.IsSignaled());
    EXPECT_FALSE(info.IsExited());
    EXPECT_EQ(9, info.GetSignal());
    EXPECT_EQ(-1, info.GetExitCode());

    pid_t ends = s_Sleeper(10);
    EXPECT_EQ(7, CProcess(ends).Wait(CProcess::kInfiniteTimeoutMs, &info));
    EXPECT_TRUE(info.IsExited());
    EXPECT_EQ(7, info.GetExitCode());

    // not our child: -1 and nothing learned
    EXPECT_EQ(-1, CProcess(1).Wait(100, &info));
    EXPECT_FALSE(info.IsPresent());
    EXPECT_THROW(info.IsAlive(), CCoreException);
}

TEST(Process, Fork)
{
    TPid pid = CProcess::Fork(0);
    if (pid == 0)
        _exit(CProcess::GetCurrentPid() == getpid() ? 3 : 4);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(3, CProcess(pid).Wait(5000));
}

TEST(Daemon, FailuresKeepTheCallersDescriptors)
{
    // in a child, so that this process's descriptors are never touched
    int code = vorn_test::RunInChild([] {
        vorn_test::CDiagCapture capture;
        struct stat before, after;
        fstat(2, &before);
        TPid res = CProcess::Daemonize("/no/such/dir/log", CProcess::fParentReturns);
        fstat(2, &after);
        if (res != 0) return 1;
        if (before.st_ino != after.st_ino) return 2;
        if (capture.Posted().empty()) return 3;
        if (capture.Posted()[0].text.find("[Daemonize] Unable to open logfile \""
                                          "/no/such/dir/log\": ") == std::string::npos)
            return 4;
        if (capture.Posted()[0].err_code != 120) return 5;
        try {
            CProcess::Daemonize("/no/such/dir/log", CProcess::fPassExceptions);
            return 6;
        } catch (const CCoreException&) {
        }
        return 0;
    });
    EXPECT_EQ(0, code);
}

class CWaitingThread : public CThread
{
public:
    CSignalPipe m_Stop;
    void* Main(void) override { m_Stop.Wait(5000); return 0; }
};

TEST(Daemon, ThreadsProhibitUnlessAllowed)
{
    CRef<CWaitingThread> thread(new CWaitingThread);
    ASSERT_TRUE(thread->Run());
    // refused before anything is touched, so this process can ask
    try {
        CProcess::Daemonize(0, CProcess::fPassExceptions | CProcess::fParentReturns);
        ADD_FAILURE() << "no exception";
    } catch (const CCoreException& e) {
        EXPECT_EQ("[Daemonize] Prohibited, there are already child threads"
                  " running: 1", e.GetMsg());
    }
    thread->m_Stop.Notify();
    thread->Join();
}

class DaemonRun : public CTempDirTest {};

TEST_F(DaemonRun, ParentReturnsAndDaemonRuns)
{
    std::string log = Path("log");
    std::string mark = Path("mark");
    int code = vorn_test::RunInChild([&] {
        TPid pid = CProcess::Daemonize(log.c_str(),
            CProcess::fParentReturns | CProcess::fKeepStdoutOpen);
        if (pid == (TPid) -1) {
            // the daemon: its own session, in "/", errors to the log
            fprintf(stderr, "daemon stderr\n");
            fflush(stderr);
            std::ofstream(mark) << (getsid(0) == getpid() ? "session" : "none")
                                << (CDir::GetCwd() == "/" ? " root" : " cwd");
            _exit(0);
        }
        if (pid <= 0) return 1;
        // the caller keeps its own standard output
        if (write(1, "", 0) != 0) return 2;
        return 0;
    });
    EXPECT_EQ(0, code);
    for (int i = 0;  i < 200  &&  ReadFile(mark).empty();  ++i)
        usleep(10000);
    EXPECT_EQ("session root", ReadFile(mark));
    EXPECT_EQ("daemon stderr\n", ReadFile(log));
}


class PIDGuard : public CTempDirTest {};

TEST_F(PIDGuard, CountsAndRemoval)
{
    std::string f = Path("app.pid");
    {
        CPIDGuard g1(f);
        EXPECT_EQ(NStr::IntToString(getpid()) + "\n1\n", ReadFile(f));
        CPIDGuard g2(f);
        EXPECT_EQ(NStr::IntToString(getpid()) + "\n2\n", ReadFile(f));
        g1.Release();
        EXPECT_EQ(NStr::IntToString(getpid()) + "\n1\n", ReadFile(f));
    }
    EXPECT_FALSE(CFile(f).Exists());
    EXPECT_FALSE(CFile(f + ".guard").Exists());
    EXPECT_FALSE(CFile(f + ".start.guard").Exists());

    CPIDGuard g(f);
    // our own process is alive: another id cannot take the file over
    EXPECT_THROW(g.UpdatePID(1234), CPIDGuardException);
    WriteFile("app.pid", "1234\n1\n");
    g.UpdatePID(1234);
    EXPECT_EQ("1234\n2\n", ReadFile(f));
    g.Remove();
    EXPECT_FALSE(CFile(f).Exists());
    g.Release();   // nothing left to do
}

TEST_F(PIDGuard, StaleFileIsTakenOver)
{
    std::string f = Path("stale.pid");
    pid_t dead = s_DeadPid();
    WriteFile("stale.pid", NStr::IntToString(dead) + "\n3\n");
    CPIDGuard g(f);
    EXPECT_EQ(NStr::IntToString(getpid()) + "\n1\n", ReadFile(f));
}

TEST_F(PIDGuard, LiveOwnerInAnotherProcess)
{
    std::string f = Path("live.pid");
    CSignalPipe started, done;
    pid_t child = vorn_test::StartChild([&] {
        CPIDGuard g(f);
        started.Notify();
        done.Wait();
        return 0;
    });
    ASSERT_TRUE(started.Wait());
    try {
        CPIDGuard g(f);
        ADD_FAILURE() << "no exception";
    } catch (const CPIDGuardException& e) {
        EXPECT_EQ(CPIDGuardException::eStillRunning, e.GetErrCode());
        EXPECT_EQ(child, e.GetPID());
        std::ostringstream extra;
        e.ReportExtra(extra);
        EXPECT_EQ("pid " + NStr::IntToString(child), extra.str());
    }
    EXPECT_EQ(NStr::IntToString(child) + "\n1\n", ReadFile(f));
    done.Notify();
    EXPECT_EQ(0, vorn_test::WaitChild(child));
    EXPECT_FALSE(CFile(f).Exists());
}

TEST_F(PIDGuard, ReleaseLeavesAnotherOwnersFile)
{
    std::string f = Path("other.pid");
    {
        CPIDGuard g(f);
        WriteFile("other.pid", "1\n1\n");
    }
    EXPECT_EQ("1\n1\n", ReadFile(f));
}

TEST_F(PIDGuard, PlacesAndWriteFailure)
{
    const char* old = getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", m_Dir.c_str(), 1);
    {
        CPIDGuard g("plain.pid");
        EXPECT_TRUE(CFile(Path("plain.pid")).Exists());
    }
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    {
        CPIDGuard g("in.pid", Path("d"));
        EXPECT_TRUE(CFile(Path("d/in.pid")).Exists());
    }
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");

    // a link planted at the name is refused, not written through
    std::string victim = WriteFile("victim", "keep");
    ASSERT_EQ(0, symlink(victim.c_str(), Path("linked.pid").c_str()));
    EXPECT_THROW(CPIDGuard g(Path("linked.pid")), CPIDGuardException);
    EXPECT_EQ("keep", ReadFile(victim));

    ASSERT_EQ(0, mkdir(Path("pid_is_dir").c_str(), 0700));
    try {
        CPIDGuard g(Path("pid_is_dir"));
        ADD_FAILURE() << "no exception";
    } catch (const CPIDGuardException& e) {
        EXPECT_EQ(CPIDGuardException::eWrite, e.GetErrCode());
        EXPECT_EQ(0u, e.GetMsg().find("Unable to write into PID file " + Path("pid_is_dir")));
    }
}
