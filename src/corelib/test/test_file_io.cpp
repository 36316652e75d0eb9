// Unbuffered file input and output, readers and writers on files, the
// temporary directory and temporary names.

#include <corelib/vorn_param.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;

// Restores an environment variable when the test ends
class CEnvGuard
{
public:
    // Only the pointer to the name is kept, so the string must outlive the guard; the callers pass
    // literals. The value is copied, because a later setenv may invalidate what getenv returned.
    explicit CEnvGuard(const char* name) : m_Name(name)
    {
        const char* v = getenv(name);
        m_Had = v != 0;
        if (v) m_Value = v;
    }
    // Runs also when an ASSERT leaves the test early. A variable that was unset is removed again
    // and not left behind as an empty one.
    ~CEnvGuard(void)
    {
        if (m_Had) setenv(m_Name, m_Value.c_str(), 1);
        else       unsetenv(m_Name);
    }
private:
    const char* m_Name;
    // Tells an unset variable from one set to an empty string, which m_Value alone cannot.
    bool        m_Had;
    std::string m_Value;
};

class FileIO : public CTempDirTest {};

// Runs func, which must throw, and returns the exception's message for comparison. The two
// exception classes have separate handlers because each has its own eFileIO code. If nothing is
// thrown, the test is marked failed and an empty string comes back.
template <class TFunc>
static std::string s_IOError(TFunc func)
{
    try {
        func();
    } catch (const CFileErrnoException& e) {
        EXPECT_EQ(CFileErrnoException::eFileIO, e.GetErrCode());
        return e.GetMsg();
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::eFileIO, e.GetErrCode());
        return e.GetMsg();
    }
    ADD_FAILURE() << "no exception";
    return std::string();
}

TEST_F(FileIO, OpenModes)
{
    std::string f = WriteFile("f", "abcd");
    CFileIO io;
    io.Open(f, CFileIO::eOpenFile, CFileIO::eAccessRead);
    char buf[10];
    // Asking for more than the file holds gives a short count and no error; at the end of the file
    // the count is 0.
    EXPECT_EQ(4u, io.Read(buf, 10));
    EXPECT_EQ(0u, io.Read(buf, 10));
    EXPECT_EQ(0u, io.Read(buf, 0));
    EXPECT_EQ(f, io.GetPathname());
    io.Close();
    EXPECT_EQ(-1, io.GetFileHandle());
    io.Close();   // nothing to do

    EXPECT_EQ("Open mode is eCreateNew but file already exists: " + f,
              s_IOError([&] { CFileIO x; x.Open(f, CFileIO::eCreateNew, CFileIO::eAccessWrite); }));
    // a directory passes the existence test; open itself refuses it
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    EXPECT_EQ("Cannot open file " + Path("d"),
              s_IOError([&] { CFileIO x; x.Open(Path("d"), CFileIO::eCreateNew, CFileIO::eAccessWrite); }));
    EXPECT_EQ("Cannot open file " + Path("none"),
              s_IOError([&] { CFileIO x; x.Open(Path("none"), CFileIO::eOpenFile, CFileIO::eAccessRead); }));

    // a dangling link at the name is not written through
    ASSERT_EQ(0, symlink(Path("target").c_str(), Path("dangling").c_str()));
    EXPECT_EQ("Cannot open file " + Path("dangling"),
              s_IOError([&] { CFileIO x; x.Open(Path("dangling"), CFileIO::eCreateNew, CFileIO::eAccessWrite); }));
    // Had open followed the dangling link, the target would have been created.
    EXPECT_FALSE(CDirEntry(Path("target")).Exists());

    // The umask is fixed so that the mode checked below does not depend on the environment. A file
    // created for writing only gets write bits only: 0222 & ~002 = 0220.
    mode_t old = umask(002);
    {
        // The inner scope closes the file through the destructor.
        CFileIO w;
        w.Open(Path("w"), CFileIO::eCreateOrTruncate, CFileIO::eAccessWrite);
        EXPECT_EQ(3u, w.Write("xyz", 3));
    }
    umask(old);
    struct stat st;
    ASSERT_EQ(0, stat(Path("w").c_str(), &st));
    EXPECT_EQ(0220u, st.st_mode & 0777);

    {
        CFileIO rw;
        // eOpenOrCreate keeps existing content, hence the size of 4.
        rw.Open(f, CFileIO::eOpenOrCreate, CFileIO::eAccessReadWrite);
        EXPECT_EQ(4u, rw.GetFileSize());
        rw.Open(Path("new"), CFileIO::eOpenOrCreate, CFileIO::eAccessReadWrite);
        CFileIO t;
        // Truncates the same file through a second object, so its size drops from 4 to 0.
        t.Open(f, CFileIO::eOpenTruncate, CFileIO::eAccessWrite);
        EXPECT_EQ(0u, t.GetFileSize());
    }
    EXPECT_TRUE(CFile(Path("new")).Exists());
}

TEST_F(FileIO, PositionsAndSizes)
{
    CFileIO io;
    io.Open(Path("p"), CFileIO::eCreateOrTruncate, CFileIO::eAccessReadWrite);
    io.Write("0123456789", 10);
    EXPECT_EQ(10u, io.GetFilePos());
    io.SetFilePos(2);
    EXPECT_EQ(2u, io.GetFilePos());
    // Counted from the end: 10 - 3 = 7. The next step is relative to that, 7 + 1 = 8.
    io.SetFilePos(-3, CFileIO::eFromEnd);
    EXPECT_EQ(7u, io.GetFilePos());
    io.SetFilePos(1, CFileIO::eFromCurrent);
    EXPECT_EQ(8u, io.GetFilePos());
    // Only part of the message is compared, so other text may stand around it. Method 0 is the
    // printed value of eFromBegin.
    EXPECT_NE(std::string::npos,
              s_IOError([&] { io.SetFilePos(-100, CFileIO::eFromBegin); })
              .find("Cannot change file positon (offset=-100, method=0)"));

    io.SetFileSize(10, CFileIO::eFromEnd);   // same size: only moves
    EXPECT_EQ(10u, io.GetFilePos());
    io.SetFilePos(3);
    // The second argument says where the position goes after resizing. eFromCurrent leaves it at 3
    // while the file grows from 10 to 20.
    io.SetFileSize(20, CFileIO::eFromCurrent);
    EXPECT_EQ(3u, io.GetFilePos());
    EXPECT_EQ(20u, io.GetFileSize());
    // Without the second argument the position goes to the start. Shrinking from 20 to 5 cuts the
    // content to "01234".
    io.SetFileSize(5);
    EXPECT_EQ(0u, io.GetFilePos());
    EXPECT_EQ(5u, io.GetFileSize());
    io.Flush();
    io.Close();
    EXPECT_EQ("01234", ReadFile(Path("p")));

    // closed descriptor: every call reports through the exception
    EXPECT_EQ("Cannot get file size", s_IOError([&] { io.GetFileSize(); }));
    EXPECT_EQ("read() failed", s_IOError([&] { char c; io.Read(&c, 1); }));
    EXPECT_EQ("write() failed", s_IOError([&] { io.Write("x", 1); }));
    EXPECT_EQ("Cannot flush", s_IOError([&] { io.Flush(); }));
}

TEST_F(FileIO, Adapters)
{
    std::string f = WriteFile("in", "data");
    std::unique_ptr<IReader> r(CFileReader::New(f));
    char buf[16];
    // Preset to a value that no call returns, so a count that was never written would be noticed.
    size_t n = 99;
    // A request for zero bytes is a success and not the end of the file.
    EXPECT_EQ(eRW_Success, r->Read(buf, 0, &n));
    EXPECT_EQ(0u, n);
    // A short read is still a success. The end is reported only by the next call, which finds no
    // data at all.
    EXPECT_EQ(eRW_Success, r->Read(buf, 16, &n));
    EXPECT_EQ(4u, n);
    EXPECT_EQ(eRW_Eof, r->Read(buf, 16, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(eRW_NotImplemented, r->PendingCount(&n));

    {
        std::unique_ptr<IWriter> w(CFileWriter::New(Path("out")));
        EXPECT_EQ(eRW_Success, w->Write("hello", 5, &n));
        EXPECT_EQ(5u, n);
        EXPECT_EQ(eRW_Success, w->Flush());
    }
    EXPECT_EQ("hello", ReadFile(Path("out")));

    {
        // "-" is a file name for the read-write adapter
        int saved = open(".", O_RDONLY);
        // A relative "-" must land in the test directory. The old directory was kept as an open
        // descriptor, so fchdir can return to it without knowing its path.
        ASSERT_EQ(0, chdir(m_Dir.c_str()));
        std::unique_ptr<IReaderWriter> rw(
            CFileReaderWriter::New("-", CFileIO::eCreateOrTruncate));
        EXPECT_EQ(eRW_Success, rw->Write("ab", 2));
        EXPECT_EQ(eRW_Success, rw->Flush());
        ASSERT_EQ(0, fchdir(saved));
        close(saved);
    }
    EXPECT_EQ("ab", ReadFile(Path("-")));

    // a descriptor that is not ours is read and left open
    int fd = open(f.c_str(), O_RDONLY);
    {
        CFileReader fr(fd);
        EXPECT_EQ(eRW_Success, fr.Read(buf, 2, &n));
    }
    // F_GETFD fails on a closed descriptor, so this shows that the reader's destructor left fd
    // open.
    EXPECT_EQ(0, fcntl(fd, F_GETFD) == -1 ? -1 : 0);
    close(fd);
    // a failure is a result, not an exception
    CFileReader bad(fd);
    // fd was closed just above, so the read fails with EBADF. The adapters turn the failure into
    // eRW_Error and leave the cause in CVornError.
    EXPECT_EQ(eRW_Error, bad.Read(buf, 2, &n));
    EXPECT_EQ(EBADF, CVornError::GetLast()->Native());
    CFileWriter badw(fd);
    EXPECT_EQ(eRW_Error, badw.Write("x", 1, &n));
    EXPECT_EQ(eRW_Error, badw.Flush());
}

TEST_F(FileIO, StandardInputIsNotClosed)
{
    // For the reader "-" means standard input, for the writer below standard output. Destroying
    // the adapters must leave descriptors 0 and 1 open for the rest of the process.
    std::unique_ptr<IReader> r(CFileReader::New("-"));
    r.reset();
    EXPECT_NE(-1, fcntl(0, F_GETFD));
    std::unique_ptr<IWriter> w(CFileWriter::New("-"));
    w.reset();
    EXPECT_NE(-1, fcntl(1, F_GETFD));
}

TEST_F(FileIO, SetFileHandleClosesOwnedFile)
{
    std::string f = WriteFile("f", "x");
    CFileIO io;
    io.Open(f, CFileIO::eOpenFile, CFileIO::eAccessRead);
    int first = io.GetFileHandle();
    int other = open(f.c_str(), O_RDONLY);
    io.SetFileHandle(other);
    // The descriptor that Open obtained belongs to io and is closed when another one takes its
    // place.
    EXPECT_EQ(-1, fcntl(first, F_GETFD));
    EXPECT_EQ(other, io.GetFileHandle());
    // A descriptor handed in from outside stays the caller's to close.
    close(other);
}

TEST_F(FileIO, TemporaryFiles)
{
    CFileIO keep;
    keep.CreateTemporary(m_Dir, "run", CFileIO::eNoAutoRemove);
    std::string name = keep.GetPathname();
    EXPECT_EQ(0u, name.find(Path("run")));
    // The name is the directory, the prefix and the six characters that mkstemp fills in.
    EXPECT_EQ(Path("run").size() + 6, name.size());
    keep.Close();
    EXPECT_TRUE(CFile(name).Exists());

    CFileIO on_close;
    on_close.CreateTemporary(m_Dir, "c", CFileIO::eRemoveOnClose);
    EXPECT_TRUE(CFile(on_close.GetPathname()).Exists());
    on_close.Close();
    // The path is still available after Close, although the file is gone.
    EXPECT_FALSE(CFile(on_close.GetPathname()).Exists());

    CFileIO at_once;
    at_once.CreateTemporary(m_Dir, "a", CFileIO::eRemoveAtOnce);
    // The name is removed while the descriptor is still open. The system keeps the data until the
    // last descriptor is closed, so writing and reading below still work.
    EXPECT_FALSE(CFile(at_once.GetPathname()).Exists());
    EXPECT_EQ(3u, at_once.Write("abc", 3));
    at_once.SetFilePos(0);
    char buf[3];
    EXPECT_EQ(3u, at_once.Read(buf, 3));

    // The length is checked before mkstemp is called, which is why the message differs from the
    // one for a missing directory.
    EXPECT_EQ("Too long pattern",
              s_IOError([&] { CFileIO x; x.CreateTemporary(std::string(5000, 'd'), "p"); }));
    EXPECT_EQ("mkstemp(3) failed",
              s_IOError([&] { CFileIO x; x.CreateTemporary(Path("nodir"), "p"); }));
}

TEST_F(FileIO, TmpDirAndNames)
{
    CEnvGuard env("TMPDIR");
    unsetenv("TMPDIR");
    EXPECT_EQ("/tmp", CDir::GetTmpDir());
    setenv("TMPDIR", "/var/x", 1);
    EXPECT_EQ("/var/x", CDir::GetTmpDir());
    // Points the temporary directory into the test's own one, so that the names made below lie
    // there.
    setenv("TMPDIR", m_Dir.c_str(), 1);
    EXPECT_EQ(m_Dir, CDir::GetAppTmpDir());

    std::string name_only = CDirEntry::GetTmpName(CDirEntry::eTmpNameOnly);
    // eTmpNameOnly gives a name but leaves no file behind; eTmpCreateFile leaves an empty file.
    EXPECT_EQ(0u, name_only.find(m_Dir + "/"));
    EXPECT_FALSE(CDirEntry(name_only).Exists());
    std::string created = CDirEntry::GetTmpName(CDirEntry::eTmpCreateFile);
    EXPECT_EQ(0, CFile(created).GetLength());
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    std::string ex = CDirEntry::GetTmpNameEx(Path("d"), "run", CDirEntry::eTmpNameOnly);
    EXPECT_EQ(0u, ex.find(Path("d/run")));
    EXPECT_EQ(Path("d/run").size() + 6, ex.size());
}

TEST(FileTmpDir, SettingWinsOverEnvironment)
{
    vorn_test::FreshProcessDeathTests();
    // The statement runs in a child process and reports through its exit code. The variables set
    // there do not reach the other tests, so no CEnvGuard is needed.
    EXPECT_EXIT({
        setenv("TMPDIR", "/var/x", 1);
        setenv("VORN_CONFIG__VORN__TMPDIR", "/scratch", 1);
        _exit(CDir::GetAppTmpDir() == "/scratch" ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST_F(FileIO, EmptyTmpDirUsesCurrentDirectory)
{
    CEnvGuard env("TMPDIR");
    setenv("TMPDIR", "", 1);
    // A TMPDIR that is set but empty is taken as it is; the /tmp default applies only when the
    // variable is unset.
    EXPECT_EQ("", CDir::GetTmpDir());
    int saved = open(".", O_RDONLY);
    ASSERT_EQ(0, chdir(m_Dir.c_str()));
    std::string name = CDirEntry::GetTmpName(CDirEntry::eTmpCreateFile);
    ASSERT_EQ(0, fchdir(saved));
    close(saved);
    // With no directory and no prefix the name is just the six generated characters, without a
    // slash. It is relative to m_Dir, where it was created, hence Path(name) in the next check.
    EXPECT_EQ(6u, name.size());
    EXPECT_TRUE(CFile(Path(name)).Exists());
}
