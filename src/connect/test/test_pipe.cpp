// Child processes on pipes: opening, reading and writing with time-outs,
// polling, closing with the close flags, ExecWait and the connector.

#include <connect/vorn_connection.hpp>
#include <connect/vorn_pipe.hpp>
#include <corelib/vorn_param.hpp>
#include "../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
VORN_PARAM_DECL(bool, CONN, PIPE_USE_POLL);
}

using namespace vorn;

namespace {

const STimeout kShort = {5, 0};

// A temporary directory removed with everything in it.
class CTempDir
{
public:
    CTempDir(void)
    {
        char tmpl[] = "/tmp/pipe_test_XXXXXX";
        m_Path = mkdtemp(tmpl);
    }
    ~CTempDir(void)
    {
        std::string cmd = "rm -rf '" + m_Path + "'";
        int rc = std::system(cmd.c_str());
        (void) rc;
    }
    const std::string& Path(void) const { return m_Path; }
    std::string Script(const std::string& name, const std::string& body) const
    {
        std::string path = m_Path + "/" + name;
        std::ofstream(path) << body;
        chmod(path.c_str(), 0755);
        return path;
    }
private:
    std::string m_Path;
};

// Reads until end of file or the time-out; bounded by the pipe's time-outs.
std::string s_ReadAll(CPipe& pipe, CPipe::EChildIOHandle from = CPipe::eChildDefault)
{
    std::string all;
    char buf[256];
    for (int i = 0; i < 10000; ++i) {
        size_t n = 0;
        EIO_Status st = pipe.Read(buf, sizeof(buf), &n, from);
        all.append(buf, n);
        if (st != eIO_Ok)
            break;
    }
    return all;
}

bool s_ProcessExists(int pid)
{
    return kill(pid, 0) == 0;
}

}  // namespace

TEST(Pipe, OpenOfMissingCommandFailsAndLeavesNoChild)
{
    vorn_test::CDiagCapture capture;
    CPipe pipe;
    EXPECT_EQ(eIO_Unknown, pipe.Open("/nonexistent/no_such_command", {}));
    capture.ExpectOne(eDiag_Error, 316, 1,
                      "[CPipe::Open]  Failed to execute \"/nonexistent/no_such_command\"");
    EXPECT_NE(std::string::npos, capture.Posted()[0].text.find("No such file"))
        << capture.Posted()[0].text;
    EXPECT_EQ(-1, pipe.GetProcessHandle());
    // The failed child was reaped.
    EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG));
    EXPECT_THROW(CPipe("/nonexistent/no_such_command", {}), CPipeException);
}

TEST(Pipe, FailedChangeOfDirectoryIsAFailedOpen)
{
    vorn_test::CDiagCapture capture;
    CPipe pipe;
    EXPECT_EQ(eIO_Unknown, pipe.Open("/bin/pwd", {}, 0, "/nonexistent/dir"));
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_NE(std::string::npos, capture.Posted()[0].text.find("Failed to execute"));
}

TEST(Pipe, RunsInCurrentDirAndReadsOutputThenClosed)
{
    CTempDir dir;
    CPipe pipe;
    pipe.SetTimeout(eIO_Read, &kShort);
    ASSERT_EQ(eIO_Ok, pipe.Open("pwd", {}, 0, dir.Path()));
    EXPECT_EQ(dir.Path() + "\n", s_ReadAll(pipe));
    EXPECT_EQ(eIO_Closed, pipe.Status(eIO_Read));
    int code = -5;
    EXPECT_EQ(eIO_Ok, pipe.Close(&code));
    EXPECT_EQ(0, code);
}

TEST(Pipe, EnvGivenAndPathUnsetSearchesOnlySystemDirectories)
{
    CTempDir dir;
    // A decoy in the current directory must not be picked up.
    dir.Script("echo", "#!/bin/sh\necho decoy\n");
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    unsetenv("PATH");
    const char* env[] = {"A=1", nullptr};
    CPipe pipe;
    pipe.SetTimeout(eIO_Read, &kShort);
    EIO_Status st = pipe.Open("echo", {"real"}, 0, dir.Path(), env);
    std::string out = st == eIO_Ok ? s_ReadAll(pipe) : "";
    setenv("PATH", saved_path.c_str(), 1);
    ASSERT_EQ(eIO_Ok, st);
    EXPECT_EQ("real\n", out);
}

TEST(Pipe, EnvIsPassedAndScriptWithoutInterpreterRunsThroughSh)
{
    CTempDir dir;
    std::string script = dir.Script("plain", "echo \"$GREETING $1\"\n");
    const char* env[] = {"GREETING=hello", nullptr};
    for (const std::string& cmd : {script, std::string("plain")}) {
        SCOPED_TRACE(cmd);
        std::string saved = std::getenv("PATH");
        setenv("PATH", (dir.Path() + ":" + saved).c_str(), 1);
        CPipe pipe;
        pipe.SetTimeout(eIO_Read, &kShort);
        EIO_Status st = pipe.Open(cmd, {"world"}, 0, "", env);
        setenv("PATH", saved.c_str(), 1);
        ASSERT_EQ(eIO_Ok, st);
        EXPECT_EQ("hello world\n", s_ReadAll(pipe));
    }
}

TEST(Pipe, ReadAndWriteStatuses)
{
    CPipe pipe;
    ASSERT_EQ(eIO_Ok, pipe.Open("/bin/sh", {"-c", "read x; sleep 5"}));
    static const STimeout kZero = {0, 0};
    pipe.SetTimeout(eIO_Read, &kZero);
    char buf[16];
    size_t n = 7;
    EXPECT_EQ(eIO_Timeout, pipe.Read(buf, sizeof(buf), &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(eIO_Timeout, pipe.Status(eIO_Read));
    EXPECT_EQ(eIO_InvalidArg, pipe.Read(buf, 1, &n, CPipe::eChildStdIn));
    EXPECT_EQ(eIO_InvalidArg, pipe.Write(nullptr, 1));
    EXPECT_EQ(eIO_InvalidArg, pipe.Status(eIO_Close));
    EXPECT_EQ(eIO_Ok, pipe.Write("x\n", 2, &n));
    EXPECT_EQ(2u, n);
    static const STimeout kClose = {0, 0};
    pipe.SetTimeout(eIO_Close, &kClose);
}

TEST(Pipe, WriteAfterChildClosedInputIsClosedWithoutMessage)
{
    CPipe pipe;
    ASSERT_EQ(eIO_Ok, pipe.Open("/bin/sh", {"-c", "exec 0<&-; echo done"}));
    pipe.SetTimeout(eIO_Read, &kShort);
    EXPECT_EQ("done\n", s_ReadAll(pipe));
    vorn_test::CDiagCapture capture;
    EIO_Status st = eIO_Ok;
    for (int i = 0; i < 100 && st == eIO_Ok; ++i)
        st = pipe.Write("data", 4);
    EXPECT_EQ(eIO_Closed, st);
    EXPECT_TRUE(capture.Posted().empty());
}

TEST(Pipe, PollReportsDefaultHandleOnStderr)
{
    CPipe pipe;
    ASSERT_EQ(eIO_Ok, pipe.Open("/bin/sh", {"-c", "echo err >&2; sleep 5"},
                                CPipe::fChildStdErrPipe | CPipe::fTerminateChildOnClose));
    ASSERT_EQ(eIO_Ok, pipe.SetReadHandle(CPipe::eChildStdErr));
    EXPECT_EQ(eIO_InvalidArg, pipe.SetReadHandle(CPipe::eChildStdIn));
    EXPECT_EQ(static_cast<CPipe::TChildPollMask>(CPipe::eChildDefault),
              pipe.Poll(CPipe::eChildDefault, &kShort));
    EXPECT_EQ(0u, pipe.Poll(0, &kShort));
    char buf[8];
    size_t n = 0;
    pipe.SetTimeout(eIO_Read, &kShort);
    EXPECT_EQ(eIO_Ok, pipe.Read(buf, sizeof(buf), &n));
    EXPECT_EQ("err\n", std::string(buf, n));
    static const STimeout kZero = {0, 0};
    pipe.SetTimeout(eIO_Close, &kZero);
}

TEST(Pipe, CloseOfRunningChildFollowsTheFlags)
{
    static const STimeout kZero = {0, 0};
    struct SCase {
        CPipe::TCreateFlags flags;
        EIO_Status          status;
        bool                alive_after;
        bool                keeps_pid;
    } cases[] = {
        {0,                             eIO_Ok,      true,  false},
        {CPipe::fTerminateChildOnClose, eIO_Ok,      false, false},
        {CPipe::fKeepChildOnClose,      eIO_Timeout, true,  true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CPipe pipe;
        ASSERT_EQ(eIO_Ok, pipe.Open("/bin/sleep", {"30"}, c.flags));
        int pid = pipe.GetProcessHandle();
        pipe.SetTimeout(eIO_Close, &kZero);
        EXPECT_EQ(c.status, pipe.Close());
        EXPECT_EQ(c.alive_after, s_ProcessExists(pid));
        EXPECT_EQ(c.keeps_pid ? pid : -1, pipe.GetProcessHandle());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

TEST(Pipe, ChildKilledBySignalClosesWithSignalCode)
{
    CPipe pipe;
    ASSERT_EQ(eIO_Ok, pipe.Open("/bin/sleep", {"30"}));
    kill(pipe.GetProcessHandle(), SIGKILL);
    int code = 0;
    EXPECT_EQ(eIO_Unknown, pipe.Close(&code));
    EXPECT_EQ(-1009, code);
}

TEST(Pipe, ExecWaitEchoesInputAndKeepsExitCode)
{
    std::istringstream in("line one\nline two\n");
    std::ostringstream out, err;
    int code = -1;
    EXPECT_EQ(CPipe::eExecDone,
              CPipe::ExecWait("/bin/sh", {"-c", "cat; echo oops >&2; exit 3"},
                              in, out, err, code));
    EXPECT_EQ("line one\nline two\n", out.str());
    EXPECT_EQ("oops\n", err.str());
    EXPECT_EQ(3, code);
    EXPECT_THROW(CPipe::ExecWait("/nonexistent/cmd", {}, in, out, err, code),
                 CPipeException);
}

TEST(Pipe, ExecWaitDoesNotDeadlockWhenChildFillsOutputBeforeReading)
{
    // The child writes far more than a pipe holds before it reads anything,
    // while the parent has far more input than a pipe holds to give it.
    std::string input(1 << 20, 'i');
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = -1;
    EXPECT_EQ(CPipe::eExecDone,
              CPipe::ExecWait("/bin/sh", {"-c", "head -c 1048576 /dev/zero; wc -c"},
                              in, out, err, code));
    EXPECT_EQ(0, code);
    ASSERT_GT(out.str().size(), 1048576u);
    EXPECT_NE(std::string::npos, out.str().find("1048576", 1048576));
}

TEST(Pipe, ExecWaitWatcherStops)
{
    struct CStopper : CPipe::IProcessWatcher {
        int rounds = 0;
        EAction OnWatch(int) override { return ++rounds >= 2 ? eWatchStop : eWatchContinue; }
    } watcher;
    std::istringstream in;
    std::ostringstream out, err;
    int code = 0;
    static const STimeout kZero = {0, 0};
    EXPECT_EQ(CPipe::eExecCanceled,
              CPipe::ExecWait("/bin/sleep", {"30"}, in, out, err, code, "", nullptr,
                              &watcher, &kZero));
    EXPECT_EQ(2, watcher.rounds);
}

TEST(Pipe, TimeoutsAreNormalisedAndEventsChecked)
{
    CPipe pipe;
    STimeout t = {1, 2500000};
    EXPECT_EQ(eIO_Ok, pipe.SetTimeout(eIO_ReadWrite, &t));
    ASSERT_NE(nullptr, pipe.GetTimeout(eIO_Read));
    EXPECT_EQ(3u, pipe.GetTimeout(eIO_Read)->sec);
    EXPECT_EQ(500000u, pipe.GetTimeout(eIO_Write)->usec);
    EXPECT_EQ(eIO_Ok, pipe.SetTimeout(eIO_Read, kConnDefaultTimeout));
    EXPECT_EQ(3u, pipe.GetTimeout(eIO_Read)->sec);
    EXPECT_EQ(eIO_InvalidArg, pipe.SetTimeout(eIO_Open, &t));
    EXPECT_EQ(kConnDefaultTimeout, pipe.GetTimeout(eIO_Open));
    EXPECT_EQ(eIO_Closed, pipe.CloseHandle(CPipe::eChildStdIn));
    EXPECT_EQ(eIO_InvalidArg, pipe.CloseHandle(CPipe::eChildDefault));
}

TEST(Pipe, SelectRefusesHighDescriptors)
{
    setenv("CONN_PIPE_USE_POLL", "0", 1);
    VORN_PARAM_TYPE(CONN, PIPE_USE_POLL)::ResetDefault();
    int fds[1100];
    int n = 0;
    for (; n < 1100; ++n) {
        fds[n] = open("/dev/null", O_RDONLY);
        if (fds[n] < 0)
            break;
    }
    CPipe pipe;
    EIO_Status st = pipe.Open("/bin/sleep", {"30"}, CPipe::fTerminateChildOnClose);
    for (int i = 0; i < n; ++i)
        close(fds[i]);
    unsetenv("CONN_PIPE_USE_POLL");
    VORN_PARAM_TYPE(CONN, PIPE_USE_POLL)::ResetDefault();
    if (n < 1100)
        GTEST_SKIP() << "descriptor limit too low";
    ASSERT_EQ(eIO_Ok, st);
    vorn_test::CDiagCapture capture;
    EXPECT_EQ(0u, pipe.Poll(CPipe::eChildStdOut, &kShort));
    capture.ExpectOne(eDiag_Error, 316, 4,
                      "[CPipe::Poll]  File descriptor is too large (FD_SETSIZE)");
    static const STimeout kZero = {0, 0};
    pipe.SetTimeout(eIO_Close, &kZero);
}

TEST(PipeConnector, DescriptionAndRoundTrip)
{
    CONNECTOR c = PIPE_CreateConnector("ls", {"-l", "a b"});
    ASSERT_NE(nullptr, c);
    CONN conn = nullptr;
    ASSERT_EQ(eIO_Ok, CONN_Create(c, &conn));
    char* descr = CONN_Description(conn);
    EXPECT_STREQ("ls -l \"a b\"", descr);
    std::free(descr);
    EXPECT_STREQ("PIPE", CONN_GetType(conn));
    CONN_Close(conn);

    c = PIPE_CreateConnector("/bin/cat", {});
    ASSERT_EQ(eIO_Ok, CONN_Create(c, &conn));
    CONN_SetTimeout(conn, eIO_ReadWrite, &kShort);
    size_t n = 0;
    ASSERT_EQ(eIO_Ok, CONN_Write(conn, "ping", 4, &n, eIO_WritePersist));
    char buf[8];
    ASSERT_EQ(eIO_Ok, CONN_Read(conn, buf, 4, &n, eIO_ReadPersist));
    EXPECT_EQ("ping", std::string(buf, n));
    EXPECT_EQ(eIO_Ok, CONN_Close(conn));
}
