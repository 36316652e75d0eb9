// Log file handlers in a temporary directory: routing by kind, derived
// names, saving while nothing can be written, size limits.

#include "vorndiag_data.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

// Exercises the file handlers against real files in a temporary directory that is removed with its
// object. CFileDiagHandler is checked for sending each kind of message to its slot and for the
// names it derives, CFileHandleDiagHandler for keeping messages while they cannot be written, and
// SetLogFile for what it installs or leaves alone. SMessage builds the messages posted straight to
// a handler, while Slurp, Exists and Count look at the result on disk. Guards are declared after
// the directory, so they are undone before it is deleted.
class CTempDir
{
public:
    CTempDir(void)
    {
        // mkdtemp overwrites the X characters in place, so the template must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vorn_diag_file_XXXXXX";
        m_Path = mkdtemp(tmpl);
    }
    ~CTempDir(void)
    {
        string cmd = "rm -rf '" + m_Path + "'";
        // The ASSERT macros cannot be used in a destructor, because they return a value-less
        // failure from the function; ADD_FAILURE records the problem and goes on.
        if (system(cmd.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << m_Path;
        }
    }
    string operator/(const string& name) const { return m_Path + "/" + name; }
    const string& Path(void) const { return m_Path; }
private:
    string m_Path;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Use Exists where
// the difference matters.
string Slurp(const string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Counts without overlap, going on after each hit: "aa" occurs twice in "aaaa", at 0 and 2. `what`
// must not be empty, or the search would stay at the same position forever.
size_t Count(const string& text, const string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what);  pos != string::npos;
         pos = text.find(what, pos + what.size())) {
        ++n;
    }
    return n;
}

// Keeps the text and the message that points into it together. A temporary is enough for one Post
// call, as it lives until the end of the full expression.
struct SMessage
{
    SMessage(EDiagSev sev, const string& text, TDiagPostFlags flags = 0,
             SDiagMessage::EEventType event = SDiagMessage::eEvent_Start)
        : m_Text(text),
          m_Mess(sev, m_Text.data(), m_Text.size(), "src/corelib/x.cpp", 1, flags)
    {
        m_Mess.m_Event = event;
    }
    // Must stay declared before m_Mess: members are initialized in this order, and m_Mess takes
    // its pointer and length from m_Text.
    string       m_Text;
    SDiagMessage m_Mess;
};

// Restores the working directory and the split mode.
struct SCwdGuard
{
    SCwdGuard(const string& dir) : m_Split(GetSplitLogFile())
    {
        char buf[4096];
        m_Old = getcwd(buf, sizeof(buf)) ? buf : "/";
        EXPECT_EQ(0, chdir(dir.c_str()));
    }
    // Runs before the destructor of a CTempDir declared earlier, so the process has left the
    // directory when it is deleted.
    ~SCwdGuard(void)
    {
        EXPECT_EQ(0, chdir(m_Old.c_str()));
        SetSplitLogFile(m_Split);
    }
    string m_Old;
    bool   m_Split;
};

} // namespace

TEST(DiagFile, KindOfMessage)
{
    CFileDiagHandler h;
    // Without ePostFlag_ApplicationLog the severity decides, Warning and above going to the error
    // file and the rest to trace. With the flag the event decides, so an Error with a Perf event
    // still goes to the perf file.
    struct {
        EDiagSev               sev;
        TDiagPostFlags         flags;
        SDiagMessage::EEventType event;
        EDiagFileType          kind;
    } cases[] = {
        { eDiag_Warning,  0, SDiagMessage::eEvent_Start, eDiagFile_Error },
        { eDiag_Critical, 0, SDiagMessage::eEvent_Start, eDiagFile_Error },
        { eDiag_Info,     0, SDiagMessage::eEvent_Start, eDiagFile_Trace },
        { eDiag_Trace,    0, SDiagMessage::eEvent_Start, eDiagFile_Trace },
        { eDiag_Error, ePostFlag_ApplicationLog, SDiagMessage::eEvent_Perf,  eDiagFile_Perf },
        { eDiag_Info,  ePostFlag_ApplicationLog, SDiagMessage::eEvent_Extra, eDiagFile_Log },
    };
    for (const auto& c : cases) {
        SMessage m(c.sev, "x", c.flags, c.event);
        EXPECT_EQ(c.kind, h.x_GetDiagFileType(m.m_Mess)) << c.sev << ' ' << c.event;
    }
    // No file has been set: the handler reports standard error.
    EXPECT_EQ("STDERR", h.GetLogName());
    EXPECT_EQ(&std::cerr, h.GetLogStream(eDiagFile_Error));
    EXPECT_EQ("", h.GetLogFile(eDiagFile_All));
}

TEST(DiagFile, OneFileAndPerfFile)
{
    CTempDir dir;
    SCwdGuard cwd(dir.Path());
    SetSplitLogFile(false);
    {
        CFileDiagHandler h;
        ASSERT_TRUE(h.SetLogFile("run.log", eDiagFile_All));
        // The relative name is reported with the working directory in front of it.
        EXPECT_EQ(dir / "run.log", h.GetLogName());
        EXPECT_EQ(dir / "run.log", h.GetLogFile(eDiagFile_Trace));
        // Performance messages get a file of their own even when splitting is off; its name
        // replaces ".log" by ".perf".
        EXPECT_EQ(dir / "run.perf", h.GetLogFile(eDiagFile_Perf));   // ./run.perf
        h.Post(SMessage(eDiag_Error, "an error").m_Mess);
        h.Post(SMessage(eDiag_Info, "a trace").m_Mess);
        h.Post(SMessage(eDiag_Info, "", ePostFlag_ApplicationLog,
                        SDiagMessage::eEvent_Extra).m_Mess);
        h.Post(SMessage(eDiag_Info, "timing", ePostFlag_ApplicationLog,
                        SDiagMessage::eEvent_Perf).m_Mess);

        // "/dev/null" empties one slot only
        ASSERT_TRUE(h.SetLogFile("/dev/null", eDiagFile_Trace));
        // The name follows the latest SetLogFile call, even though the other slots still write to
        // run.log.
        EXPECT_EQ("/dev/null", h.GetLogName());
        EXPECT_EQ("", h.GetLogFile(eDiagFile_Trace));
        h.Post(SMessage(eDiag_Info, "vanishes").m_Mess);
        h.Post(SMessage(eDiag_Warning, "still written").m_Mess);
    }
    // Read after the block, when the handler has been destroyed.
    string log = Slurp(dir / "run.log"), perf = Slurp(dir / "run.perf");
    EXPECT_EQ(1u, Count(log, "an error"));
    EXPECT_EQ(1u, Count(log, "a trace"));
    EXPECT_EQ(1u, Count(log, "still written"));
    EXPECT_EQ(0u, Count(log, "vanishes"));
    EXPECT_EQ(0u, Count(log, "timing"));
    EXPECT_EQ(1u, Count(perf, "timing"));
}

TEST(DiagFile, SplitFilesAndDerivedNames)
{
    CTempDir dir;
    SCwdGuard cwd(dir.Path());
    SetSplitLogFile(true);
    CFileDiagHandler h;
    ASSERT_TRUE(h.SetLogFile("run.log", eDiagFile_All));
    // All four files exist as soon as the name is set, before anything is posted.
    for (const char* ext : { ".err", ".log", ".trace", ".perf" }) {
        EXPECT_TRUE(Exists(dir / (string("run") + ext))) << ext;
    }
    ASSERT_TRUE(h.SetLogFile(dir / "app.txt", eDiagFile_All));
    // Just the ".log" ending is replaced, as in run.log to run.err; another ending stays and the
    // kind is added to it, as in app.txt.err.
    EXPECT_EQ(dir / "app.txt.err", h.GetLogFile(eDiagFile_Error));
    EXPECT_EQ(dir / "app.txt.perf", h.GetLogFile(eDiagFile_Perf));

    // a file that cannot be opened: reported, nothing changes
    vorn_test::CDiagCapture cap(eDiag_Info);
    EXPECT_FALSE(h.SetLogFile(dir / "no/such/dir/x.log", eDiagFile_All));
    // The failure is reported once, as Info, in addition to the false return value.
    cap.ExpectOne(eDiag_Info, 107, 7, "Failed to open log file: ");
    EXPECT_EQ(dir / "app.txt.err", h.GetLogFile(eDiagFile_Error));
}

TEST(DiagFile, SharedSubHandlerIsDeletedOnce)
{
    CFileDiagHandler h;
    CStreamDiagHandler* sub = new CStreamDiagHandler(&std::cerr, true, "SUB");
    // One handler fills all the slots, so they share a pointer that must be deleted once however
    // many slots refer to it.
    h.SetSubHandler(sub, eDiagFile_All, true);
    EXPECT_EQ("SUB", h.GetLogFile(eDiagFile_Perf));
    // replacing the owning slot passes ownership on
    h.SetLogFile("-", eDiagFile_Error);
    // Replacing the error slot must not delete the handler, because the other slots still use it.
    EXPECT_EQ("SUB", h.GetLogFile(eDiagFile_Log));
    h.SetOwnership(sub, true);
}   // the sanitizers catch a double or missing delete

TEST(DiagFile, SavedWhileNoFileThenWrittenInOrder)
{
    CTempDir dir;
    string sub = dir / "later";
    string path = sub + "/app.log";
    CFileHandleDiagHandler h(path);
    // The directory does not exist, so the file cannot be created, and posted messages are saved
    // in memory instead.
    EXPECT_FALSE(h.IsOpen());
    for (int i = 0;  i < 1005;  ++i) {
        h.Post(SMessage(eDiag_Error, "saved " + std::to_string(i) + ";").m_Mess);
    }
    // Once 1000 messages are saved, further ones are lost and the older are kept: "saved 999;" is
    // the last to reach the file.
    EXPECT_EQ(1000u, h.GetSavedCount());   // the rest are dropped

    // a message saved by another process (before a fork) is not written
    SMessage foreign(eDiag_Error, "from the parent;");
    h.Reopen(0);                           // still no directory
    {
        SDiagMessage copy(foreign.m_Mess);
        // A process ID other than our own makes the message look like one saved before a fork.
        copy.m_Pid = CDiagContext::GetPID() + 1;
        CFileHandleDiagHandler h2(path);
        h2.Post(copy);
        // The directory appears now, but h stays closed until its own Reopen below; h2 alone opens
        // the file here.
        ASSERT_EQ(0, mkdir(sub.c_str(), 0777));
        h2.Reopen(0);
        EXPECT_TRUE(h2.IsOpen());
        // The count falls to zero although the file stays empty: the foreign message was
        // discarded, not written.
        EXPECT_EQ(0u, h2.GetSavedCount());
    }
    EXPECT_EQ("", Slurp(path));

    h.Reopen(0);
    EXPECT_EQ(0u, h.GetSavedCount());
    h.Post(SMessage(eDiag_Error, "after;").m_Mess);
    string log = Slurp(path);
    // 1000 saved messages and the one posted after the reopening, one line each.
    EXPECT_EQ(1001u, Count(log, "\n"));
    size_t first = log.find("saved 0;"), last = log.find("saved 999;"),
           after = log.find("after;");
    EXPECT_TRUE(first < last  &&  last < after) << log.substr(0, 200);
    // The semicolon ends each number, so that a search for "saved 1;" would not also hit "saved
    // 10;".
    EXPECT_EQ(0u, Count(log, "saved 1000;"));
}

TEST(DiagFile, FullDiskKeepsMessages)
{
    CTempDir dir;
    string path = dir / "app.log";
    // /dev/full can be opened, but each write to it fails for lack of space, which imitates a full
    // disk without filling one.
    ASSERT_EQ(0, symlink("/dev/full", path.c_str()));
    CFileHandleDiagHandler h(path);
    ASSERT_TRUE(h.IsOpen());
    h.Post(SMessage(eDiag_Error, "first;").m_Mess);
    h.Post(SMessage(eDiag_Error, "second;").m_Mess);
    EXPECT_EQ(2u, h.GetSavedCount());
    h.Reopen(0);                      // still full: nothing lost
    // A reopening that still cannot write must put the messages back, neither losing nor doubling
    // them.
    EXPECT_EQ(2u, h.GetSavedCount());

    // Removes the link and not the device, so the next Reopen creates an ordinary file under the
    // same name.
    ASSERT_EQ(0, unlink(path.c_str()));   // room again
    h.Reopen(0);
    h.Post(SMessage(eDiag_Error, "third;").m_Mess);
    string log = Slurp(path);
    EXPECT_EQ(1u, Count(log, "first;"));
    EXPECT_EQ(1u, Count(log, "second;"));
    EXPECT_EQ(1u, Count(log, "third;"));
    EXPECT_LT(log.find("second;"), log.find("third;"));
}

TEST(DiagFile, SizeLimitMovesTheFileAside)
{
    typedef VORN_PARAM_TYPE(Diag, Log_Size_Limit) TLimit;
    CTempDir dir;
    string path = dir / "app.log";
    TLimit::SetDefault(1000);
    {
        CFileHandleDiagHandler h(path);
        int i = 0;
        // Posts until the file is over the limit. Afterwards i is the number of the next line, not
        // yet posted.
        for ( ;  Slurp(path).size() <= 1000;  ++i) {
            h.Post(SMessage(eDiag_Error, "line " + std::to_string(i) + ";").m_Mess);
        }
        h.Reopen(CDiagHandler::fReopen_IfDue);   // not due yet: nothing moves
        EXPECT_FALSE(Exists(path + "-backup"));
        // Posting past the limit did not move the file; a reopening without fReopen_IfDue does,
        // and starts an empty one.
        h.Reopen(0);
        EXPECT_TRUE(Exists(path + "-backup"));
        EXPECT_EQ("", Slurp(path));
        // Uses the number the loop stopped at, so the sequence continues in the new file without a
        // gap.
        h.Post(SMessage(eDiag_Error, "line " + std::to_string(i) + ";").m_Mess);
        // Taken together, the two files must hold each line from 0 to i exactly once, whichever
        // side of the move it fell on.
        string all = Slurp(path + "-backup") + Slurp(path);
        for (int k = 0;  k <= i;  ++k) {
            EXPECT_EQ(1u, Count(all, "line " + std::to_string(k) + ";")) << k;
        }
    }
    TLimit::ResetDefault();
}

TEST(DiagFile, InstallingLogFiles)
{
    CTempDir dir;
    // Declared after the directory, so the earlier handler is back before the files are deleted.
    CDiagRestorer restore;
    bool split = GetSplitLogFile();
    SetSplitLogFile(false);
    EXPECT_FALSE(SetLogFile(dir / "no/such/dir/app.log"));   // nothing posted
    ASSERT_TRUE(SetLogFile(dir / "app.log"));
    EXPECT_EQ(dir / "app.log", GetLogFile());
    EXPECT_EQ(dir / "app.perf", GetLogFile(eDiagFile_Perf));
    ERR_POST("into the file");
    // Read while the handler is still installed: the line must be in the file once the post
    // returns.
    EXPECT_EQ(1u, Count(Slurp(dir / "app.log"), "into the file"));

    // one kind: the split handler keeps the rest where it was
    SetDiagStream(&std::cerr, true, 0, 0, "STDERR");
    ASSERT_TRUE(SetLogFile(dir / "trace.log", eDiagFile_Trace));
    // Setting a file for a single kind switched split mode on, although it was turned off above.
    EXPECT_TRUE(GetSplitLogFile());
    EXPECT_EQ(dir / "trace.log", GetLogFile(eDiagFile_Trace));
    EXPECT_EQ("STDERR", GetLogFile(eDiagFile_Error));
    // a kind that fails leaves the current handler in place
    EXPECT_FALSE(SetLogFile(dir / "nodir/x.log", eDiagFile_Log));
    EXPECT_EQ(dir / "trace.log", GetLogFile(eDiagFile_Trace));

    // With NoCreate set, a file that exists may be opened, but a missing one is an error and not a
    // reason to create it.
    VORN_PARAM_TYPE(Log, NoCreate)::SetDefault(true);
    EXPECT_FALSE(OpenLogFileFromConfig(dir / "absent.log"));
    EXPECT_TRUE(OpenLogFileFromConfig(dir / "app.log"));
    VORN_PARAM_TYPE(Log, NoCreate)::ResetDefault();
    EXPECT_FALSE(OpenLogFileFromConfig(""));
    SetSplitLogFile(split);
}

TEST(DiagFile, FailedKindKeepsAnOwnedStreamHandler)
{
    CTempDir dir;
    CDiagRestorer restore;
    bool split = GetSplitLogFile();
    SetSplitLogFile(true);
    SetDiagStream(&std::cerr, true, 0, 0, "STDERR");
    // Compared as a pointer later: a new handler with the same name would not do.
    CDiagHandler* before = GetDiagHandler();
    // the "file" is a directory: it cannot be opened, the handler survives
    ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0700));
    EXPECT_FALSE(SetLogFile(dir / "sub", eDiagFile_Log));
    EXPECT_EQ(before, GetDiagHandler());
    // The owned stream handler must not be deleted while the failed attempt is undone; the post
    // below uses it again.
    EXPECT_EQ("STDERR", GetLogFile());
    ERR_POST("still on standard error");
    SetSplitLogFile(split);
}
