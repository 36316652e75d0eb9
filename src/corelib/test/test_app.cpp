// The start-up sequence end to end: the sample program runs as a child
// process in a temporary directory, and its exit code and output are
// checked.

#include <corelib/vornapp.hpp>

#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that does not exist reads as an empty string, so a check that some text is absent from a
// log also holds when the program never created that log.
std::string s_ReadFile(const std::string& path)
{
    return vorn_test::ReadFile(path);
}

void s_WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path.c_str()) << text;
}

// The result of one run. The code is the child's exit status, or -1 when there is none, as after a
// signal; the strings hold everything the run wrote to stdout and stderr.
struct SResult {
    int         code;
    std::string out;
    std::string err;
};

// Each test gets a new directory, which Run() makes both the current directory and HOME of the
// child. Files a test writes there can therefore be named without a path, and none of them reach
// the next test.
class AppStartup : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        // mkdtemp() writes the final name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/vorn_app_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_Dir = tmpl;
    }
    void TearDown(void) override
    {
        std::string cmd = "rm -rf '" + m_Dir + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
    }

    /// Runs the sample in m_Dir with a clean configuration environment;
    /// gives up after 20 seconds.
    SResult Run(const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string> >& env = {})
    {
        // Both paths are absolute because m_Dir is, so they still point to the same files after
        // the child has changed its directory.
        std::string out = m_Dir + "/.out", err = m_Dir + "/.err";
        pid_t pid = fork();
        if (pid == 0) {
            // _exit() leaves without running exit handlers or flushing stdio buffers copied from
            // the parent. The codes 120 and 121 mark a failed set-up and a failed execv(); the
            // tests expect other codes, so neither can pass for an outcome of the sample.
            if (chdir(m_Dir.c_str()) != 0) _exit(120);
            // O_TRUNC matters because a test may call Run() several times: without it, the tail of
            // a longer earlier output would remain behind a shorter one.
            int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fo, 1);
            dup2(fe, 2);
            setenv("HOME", m_Dir.c_str(), 1);
            setenv("VORN_DONT_USE_VORNRC", "1", 1);
            unsetenv("VORN_CONFIG_PATH");
            unsetenv("VORN");
            unsetenv("VORN_CONFIG_OVERRIDES");
            // Applied after the clean-up above and with overwriting on, so a test can set again
            // what was just removed. Variables not named in either place are inherited from the
            // test process.
            for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
            // The vector borrows the character data of args, which stays alive up to execv(). The
            // first entry is the program path, which the start record later shows, and the closing
            // null pointer marks the end of the list.
            std::vector<const char*> argv;
            argv.push_back(VORN_APP_SAMPLE);
            for (const std::string& a : args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            // execv() returns only when it fails, so the next line is reached only if the sample
            // could not be started.
            execv(VORN_APP_SAMPLE, const_cast<char* const*>(argv.data()));
            _exit(121);
        }
        SResult r = { -1, std::string(), std::string() };
        int status = 0;
        // With WNOHANG, waitpid() returns 0 while the child still runs, and the loop sleeps before
        // it asks again. 2000 rounds of 10 ms make up the 20 seconds.
        for (int waited = 0; waited < 2000; ++waited) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (r.code == -1  &&  !WIFEXITED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the sample did not end in time";
        }
        r.out = s_ReadFile(out);
        r.err = s_ReadFile(err);
        return r;
    }

    std::string m_Dir;
};

// An empty part is found in any text, so a table row with "" as its expected message checks
// nothing but the exit code.
bool s_Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace


TEST_F(AppStartup, HelpAndVersionEndWithZero)
{
    SResult r = Run({"-h"});
    EXPECT_EQ(0, r.code);
    // A position of 0 requires the output to begin with this text, which is stricter than s_Has().
    EXPECT_EQ(0u, r.out.find("USAGE\n  corelib_app_sample [-h] [-help] [-xmlhelp]"))
        << r.out;
    EXPECT_TRUE(s_Has(r.out, "Use '-help' to print detailed descriptions"));

    r = Run({"-help"});
    EXPECT_EQ(0, r.code);
    EXPECT_TRUE(s_Has(r.out, "OPTIONAL ARGUMENTS")) << r.out;
    EXPECT_TRUE(s_Has(r.out, " -mode <String, `initfail', `ok', `print', `runfail',"))
        << r.out;
    EXPECT_TRUE(s_Has(r.out, " -version\n   Print version number;  ignore other"
                      " arguments")) << r.out;

    r = Run({"-xmlhelp"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(0u, r.out.find("<?xml version=\"1.0\"?>\n<vorn_application"));
    EXPECT_TRUE(s_Has(r.out, "<name>corelib_app_sample</name>\n<version>1.2.3</version>"))
        << r.out;
    EXPECT_TRUE(s_Has(r.out, "<key name=\"mode\" type=\"String\" optional=\"true\">"));

    // -version comes after a valid -mode here and still wins: the version is printed, and the
    // missing "[init]" mark, which the sample writes to stderr as it initializes, shows that it
    // ended before that stage.
    r = Run({"-mode", "print", "-version"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(0u, r.out.find("corelib_app_sample: 1.2.3\n Package: tovin "))
        << r.out;
    EXPECT_FALSE(s_Has(r.err, "[init]"));   // nothing ran

    r = Run({"-version-full"});
    EXPECT_EQ(0, r.code);
    EXPECT_TRUE(s_Has(r.out, " Build-Signature:  ")) << r.out;
    EXPECT_TRUE(s_Has(r.out, " Package-Config:  ")) << r.out;
}

TEST_F(AppStartup, RunOutcomesGiveExitCodes)
{
    // The exit code tells the stages apart: the sample's own return value (0 or 7) after a normal
    // run, 2 when initialization fails and 3 when the run throws.
    struct { std::vector<std::string> args; int code; const char* err; } cases[] = {
        { {}, 0, "" },
        { {"-code", "7"}, 7, "" },
        { {"-mode", "initfail"}, 2, "Application's initialization failed: init refused" },
        { {"-mode", "runfail"}, 3, "Application's execution failed" },
        { {"-mode", "runstd"}, 3, "Application's execution failed: boom" },
    };
    for (const auto& c : cases) {
        SResult r = Run(c.args);
        EXPECT_EQ(c.code, r.code) << r.err;
        EXPECT_TRUE(s_Has(r.err, c.err)) << r.err;
    }
    // The same mode gave 3 in the table. Here -dryrun yields 0 and this single line of output, so
    // the failing run was not entered.
    SResult r = Run({"-dryrun", "-mode", "runfail"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("dry run\n", r.out);
}

TEST_F(AppStartup, BadCommandLineEndsWithOne)
{
    SResult r = Run({"-bogus"});
    EXPECT_EQ(1, r.code);
    // "[init]" stands before the usage text, so initialization has already begun when the bad
    // argument is reported.
    EXPECT_EQ(0u, r.err.find("[init]\nUSAGE\n")) << r.err;
    EXPECT_TRUE(s_Has(r.err, std::string(72, '=') + "\n")) << r.err;
    EXPECT_TRUE(s_Has(r.err, "Unknown argument: \"bogus\"")) << r.err;

    // With the log in a file the console only says where to look.
    std::string log = m_Dir + "/bad.log";
    r = Run({"-logfile", log, "-mode", "nonsense"});
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(s_Has(r.err, "Error in command-line arguments."
                      " See error logs for more details.\n")) << r.err;
    // The console got the short notice alone; the reason for the refusal has to be in the log.
    EXPECT_TRUE(s_Has(s_ReadFile(log), "Illegal value, expected")) << s_ReadFile(log);

    // A key as the last word has nothing after it to take as its value.
    r = Run({"-code"});
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(s_Has(r.err, "Value is missing")) << r.err;
}

TEST_F(AppStartup, LogFileTakesTheDiagnostics)
{
    std::string log = m_Dir + "/run.log";
    SResult r = Run({"-logfile", log, "-mode", "print"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(s_Has(s_ReadFile(log), "sample log line"));
    EXPECT_FALSE(s_Has(r.err, "sample log line")) << r.err;

    // With no name to go to, the log line appears on stderr again.
    r = Run({"-mode", "print", "-logfile"});   // a last -logfile is dropped
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(s_Has(r.err, "sample log line"));
}

// The application log: the start record carries the command line, the
// stop record the exit code, 500 after an exception.
TEST_F(AppStartup, StartAndStopRecords)
{
    // The value 0 selects the new line format, without which the start and stop records are not
    // written, as the last run of this test shows.
    const std::pair<std::string, std::string> kNewFormat("DIAG_OLD_POST_FORMAT", "0");
    std::string log = m_Dir + "/app.log";
    SResult r = Run({"-logfile", log, "-mode", "print", "-code", "4"}, {kNewFormat});
    EXPECT_EQ(4, r.code) << r.err;
    std::string text = s_ReadFile(log);
    // The record repeats the command line as Run() built it, with the program path as first word.
    // The neighbouring literals are joined by the compiler before log is added.
    EXPECT_TRUE(s_Has(text, " start         " VORN_APP_SAMPLE " -logfile "
                      + log + " -mode print -code 4\n")) << text;
    EXPECT_TRUE(s_Has(text, " stop          4 ")) << text;
    EXPECT_TRUE(s_Has(text, "sample log line")) << text;
    EXPECT_LT(text.find(" start "), text.find("sample log line")) << text;

    // Removing the log first makes sure that what is read next comes from the second run.
    std::remove(log.c_str());
    r = Run({"-logfile", log, "-mode", "runstd"}, {kNewFormat});
    // The two numbers differ on purpose of the check: the process ends with 3, while its stop
    // record says 500.
    EXPECT_EQ(3, r.code) << r.err;
    text = s_ReadFile(log);
    EXPECT_TRUE(s_Has(text, "Application's execution failed: boom")) << text;
    EXPECT_TRUE(s_Has(text, " stop          500 ")) << text;

    // The old line format writes no application-log records
    std::remove(log.c_str());
    r = Run({"-logfile", log, "-mode", "print"});
    EXPECT_EQ(0, r.code) << r.err;
    text = s_ReadFile(log);
    EXPECT_TRUE(s_Has(text, "sample log line")) << text;
    EXPECT_FALSE(s_Has(text, " start ")) << text;
}

// The log file of the configuration, and which of it and "-logfile" wins.
TEST_F(AppStartup, ConfiguredLogFile)
{
    std::string conf_log = m_Dir + "/conf.log", cmd_log = m_Dir + "/cmd.log";
    // The file is named after the program and lies in its current directory, so it is picked up
    // without -conffile.
    s_WriteFile(m_Dir + "/corelib_app_sample.ini",
                "[LOG]\nFile = " + conf_log + "\n");
    SResult r = Run({"-mode", "print"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(s_Has(s_ReadFile(conf_log), "sample log line"));
    EXPECT_FALSE(s_Has(r.err, "sample log line")) << r.err;

    // Without this removal the log line of the first run would still be there, and the check below
    // that conf.log lacks it would fail.
    std::remove(conf_log.c_str());
    r = Run({"-mode", "print", "-logfile", cmd_log});
    EXPECT_TRUE(s_Has(s_ReadFile(cmd_log), "sample log line"));
    EXPECT_FALSE(s_Has(s_ReadFile(conf_log), "sample log line"));

    std::remove(cmd_log.c_str());
    s_WriteFile(m_Dir + "/corelib_app_sample.ini",
                "[LOG]\nFile = " + conf_log + "\nIgnoreEnvArg = false\n");
    // With IgnoreEnvArg = false the precedence turns round: the same command line now logs to the
    // configured file, and the one named by -logfile stays without the line.
    r = Run({"-mode", "print", "-logfile", cmd_log});
    EXPECT_TRUE(s_Has(s_ReadFile(conf_log), "sample log line"));
    EXPECT_FALSE(s_Has(s_ReadFile(cmd_log), "sample log line"));
}

TEST_F(AppStartup, ConfigurationFiles)
{
    // No configuration file exists yet, so this fixes the result for a missing entry: an empty
    // greeting.
    SResult r = Run({"-mode", "print"});
    EXPECT_EQ("greeting=\n", r.out);

    s_WriteFile(m_Dir + "/corelib_app_sample.ini", "[sample]\ngreeting = found\n");
    r = Run({"-mode", "print"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("greeting=found\n", r.out);

    // Section and entry are written in another case than in the first file and the value is
    // quoted. The expected output shows that case does not matter and that the quotes are removed.
    s_WriteFile(m_Dir + "/other.ini", "[Sample]\nGreeting = \"named one\"\n");
    r = Run({"-mode", "print", "-conffile", "other.ini"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("greeting=named one\n", r.out);

    // The environment beats the file.
    r = Run({"-mode", "print"}, {{"VORN_CONFIG__sample__greeting", "from env"}});
    // The variable name carries section and entry between double underscores; the .ini from above
    // still says "found" and is overruled.
    EXPECT_EQ("greeting=from env\n", r.out);

    // A missing name without a directory part is no error.
    r = Run({"-mode", "print", "-conffile", "absent.ini"});
    EXPECT_EQ(0, r.code) << r.err;

    // With a directory part the missing file does count as an error, and the start ends with 2.
    r = Run({"-conffile", "sub/missing.ini"});
    EXPECT_EQ(2, r.code);
    EXPECT_TRUE(s_Has(r.err, "Registry file \"sub/missing.ini\" cannot be opened"))
        << r.err;

    // A broken file stops the start, naming the file and the line.
    s_WriteFile(m_Dir + "/corelib_app_sample.ini",
                "[sample]\ngreeting = x\nbroken line\n");
    r = Run({"-mode", "print"});
    EXPECT_EQ(2, r.code);
    EXPECT_TRUE(s_Has(r.err, "Configuration file " + m_Dir
                      + "/corelib_app_sample.ini is malformed at line 3")) << r.err;
    EXPECT_TRUE(s_Has(r.err, "Invalid registry entry format")) << r.err;
    // Empty output shows that the run itself was not reached.
    EXPECT_EQ("", r.out);
}

TEST_F(AppStartup, RunContextLogging)
{
    s_WriteFile(m_Dir + "/corelib_app_sample.ini", "[sample]\ngreeting = hi\n");
    // Extra records are written in the new line format only
    SResult r = Run({"-mode", "print"}, {{"DIAG_LOG_APP_RUN_CONTEXT", "1"},
                                         {"DIAG_OLD_POST_FORMAT", "0"},
                                         {"SAMPLE_MARK", "x y"}});
    EXPECT_EQ(0, r.code) << r.err;
    // One variable switches on all four records: environment, registry, arguments and path. Values
    // are encoded, so the space in "x y" is logged as a plus sign.
    EXPECT_TRUE(s_Has(r.err, "LogAppEnvironment=true&")) << r.err;
    EXPECT_TRUE(s_Has(r.err, "SAMPLE_MARK=x+y")) << r.err;
    EXPECT_TRUE(s_Has(r.err, "LogAppRegistry=true&[sample]greeting=hi")) << r.err;
    EXPECT_TRUE(s_Has(r.err, "LogAppArguments=true&Arguments=")) << r.err;
    EXPECT_TRUE(s_Has(r.err, "LogAppPath=true&Path=")) << r.err;

    // A help request has no parsed arguments to log.
    r = Run({"-h"}, {{"DIAG_LOG_APP_ARGUMENTS", "1"}});
    EXPECT_EQ(0, r.code) << r.err;
}

// Without an application object the names come from the executable.
TEST(AppNames, WithoutAnApplicationObject)
{
    std::string real;
    // This path does not exist, yet it comes back as given, while the resolved path in real must
    // still be filled.
    const char* argv[] = { "/no/such/dir/prog.x" };
    EXPECT_EQ("/no/such/dir/prog.x",
              vorn::CVornApplication::FindProgramExecutablePath(1, argv, &real));
    EXPECT_FALSE(real.empty());
    // Without arguments the path of the running executable is returned, so this check depends on
    // the name of the test binary.
    std::string self = vorn::CVornApplication::FindProgramExecutablePath(0, nullptr);
    EXPECT_NE(std::string::npos, self.find("corelib_test_app")) << self;
    // The display name loses directory and extension: "/no/such/dir/prog.x" becomes "prog".
    EXPECT_EQ("prog", vorn::CVornApplication::GetAppName(
                  vorn::CVornApplication::eAppName_Display, 1, argv));
}
