// Temporary files: nameless streams, named temporary files that are never
// reached through a planted link, and the delete-at-exit list.

#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"
#include "race_hook.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;
using vorn_test::SRaceHook;

// Points the temporary directory at the test's own for a test's duration
class FileTmp : public CTempDirTest
{
protected:
    // The base class runs first because TMPDIR is set from its m_Dir. The old value is copied into
    // a string, since the pointer from getenv may not survive the setenv call.
    void SetUp(void) override
    {
        CTempDirTest::SetUp();
        const char* old = getenv("TMPDIR");
        // Set but empty is kept apart from not set at all, so TearDown can restore either state
        // exactly.
        m_HadTmp = old != 0;
        if (old) m_OldTmp = old;
        setenv("TMPDIR", m_Dir.c_str(), 1);
    }
    void TearDown(void) override
    {
        // Also covers a test that an exception ended between Arm and its own Disarm, which would
        // leave the hook armed for the next test.
        SRaceHook::Disarm();
        if (m_HadTmp) setenv("TMPDIR", m_OldTmp.c_str(), 1);
        else          unsetenv("TMPDIR");
        CTempDirTest::TearDown();
    }
    // Counts what is in the test's directory without "." and "..", so an empty directory gives 0.
    size_t CountEntries(void)
    {
        return CDir(m_Dir).GetEntries("", CDir::fEntriesSkipDots).size();
    }
    bool m_HadTmp;
    std::string m_OldTmp;
};

TEST_F(FileTmp, NamelessStream)
{
    std::unique_ptr<CTmpStream> s(CDirEntry::CreateTmpFile());
    ASSERT_TRUE(s);
    // The stream is open and usable, yet its file has no directory entry any more.
    EXPECT_EQ(0u, CountEntries());
    *s << "hello world";
    // Reading and writing share one position in a file stream. Without the seek the read would
    // start behind "hello world"; with it, extraction stops at the space and gives "hello".
    s->seekg(0);
    std::string word;
    *s >> word;
    EXPECT_EQ("hello", word);

    std::unique_ptr<CTmpStream> named(CDirEntry::CreateTmpFile(Path("given")));
    ASSERT_TRUE(named);
    EXPECT_FALSE(CFile(Path("given")).Exists());
    // a file made later under the freed name is not the stream's to remove
    WriteFile("given", "someone else's");
    // Destroying the stream must close its file without unlinking by name, or the new file under
    // that name would be lost.
    named.reset();
    EXPECT_EQ("someone else's", ReadFile(Path("given")));
    // Cleared away so that the directory counts as empty again in the check below.
    ASSERT_EQ(0, ::unlink(Path("given").c_str()));

    std::unique_ptr<CTmpStream> ex(CDirEntry::CreateTmpFileEx(m_Dir, "pre",
        CDirEntry::eBinaryMode, CDirEntry::eWriteOnlyMode));
    ASSERT_TRUE(ex);
    // The stream still reports the name it was made under, directory and prefix included, though
    // no such entry is left.
    EXPECT_EQ(0u, ex->GetFileName().find(Path("pre")));
    EXPECT_EQ(0u, CountEntries());

    // A missing parent directory gives a null pointer, not an exception; the cause is left in the
    // last CVornError.
    EXPECT_EQ(nullptr, CDirEntry::CreateTmpFile(Path("no/such/dir")));
    EXPECT_EQ(CVornError::eNoSuchFileOrDirectory, CVornError::GetLast()->Code());

    setenv("TMPDIR", Path("missing").c_str(), 1);
    EXPECT_EQ(nullptr, CDirEntry::CreateTmpFile());
    EXPECT_EQ("CDirEntry::CreateTmpFile(): Cannot get temporary file name",
              CVornError::GetLast()->Extra());
}

TEST_F(FileTmp, NamedFileLifetime)
{
    std::string kept;
    {
        CTmpFile gone;
        EXPECT_EQ(0u, gone.GetFileName().find(m_Dir + "/"));
        // the file exists from the start, so the name cannot be taken
        EXPECT_TRUE(CFile(gone.GetFileName()).Exists());
        CTmpFile keep(CTmpFile::eKeepFile);
        // Nothing flushes this stream by hand. The text reaches the disk when keep is destroyed,
        // before the file is read back below.
        keep.AsOutputFile(CTmpFile::eExistingThrow) << "kept";
        kept = keep.GetFileName();
    }
    // Both objects are gone by now, but only the one made with eKeepFile left its file behind.
    EXPECT_EQ(1u, CountEntries());
    EXPECT_EQ("kept", ReadFile(kept));

    CTmpFile tmp;
    std::ostream& out = tmp.AsOutputFile(CTmpFile::eExistingThrow);
    out << "first";
    EXPECT_THROW(tmp.AsOutputFile(CTmpFile::eExistingThrow), CFileException);
    EXPECT_EQ(&out, &tmp.AsOutputFile(CTmpFile::eExistingReuse));
    // Replacing starts the file over: the read below gives "second", not "firstsecond". The
    // reference out is not used after this point.
    std::ostream& again = tmp.AsOutputFile(CTmpFile::eExistingReplace);
    again << "second";
    // The input stream reads the file itself, so text still in the output buffer would be missed.
    again.flush();
    std::string text;
    tmp.AsInputFile(CTmpFile::eExistingThrow) >> text;
    EXPECT_EQ("second", text);
    // Input and output streams are tracked apart: the first input request passed although an
    // output stream existed, and only the second one throws.
    EXPECT_THROW(tmp.AsInputFile(CTmpFile::eExistingThrow), CFileException);

    // Unlike the default constructor, a given name creates no file until a stream is asked for.
    CTmpFile given(Path("given"), CTmpFile::eRemoveFile);
    EXPECT_FALSE(CFile(Path("given")).Exists());
    given.AsOutputFile(CTmpFile::eExistingThrow) << "x";
    EXPECT_TRUE(CFile(Path("given")).Exists());
}

TEST_F(FileTmp, NamedFileIsNeverReachedThroughALink)
{
    std::string victim = WriteFile("victim", "keep");
    // a name reserved and given up would be taken over at once
    SRaceHook::Arm(m_Dir + "/", victim);
    {
        CTmpFile tmp;
        tmp.AsOutputFile(CTmpFile::eExistingThrow) << "payload";
        SRaceHook::Disarm();
        // Zero means the hook never found a free name at which to plant its link to the victim.
        EXPECT_EQ(0, SRaceHook::Planted());
        EXPECT_EQ(CDirEntry::eEntry_File, CDirEntry(tmp.GetFileName()).GetType());
    }
    EXPECT_EQ("keep", ReadFile(victim));

    // a link put in place of the file afterwards is refused, not followed
    CTmpFile tmp;
    ASSERT_EQ(0, ::unlink(tmp.GetFileName().c_str()));
    ASSERT_EQ(0, symlink(victim.c_str(), tmp.GetFileName().c_str()));
    std::ostream& out = tmp.AsOutputFile(CTmpFile::eExistingThrow);
    // The refusal shows as a failed stream, not as an exception, so the write that follows goes
    // nowhere.
    EXPECT_FALSE(out.good());
    out << "overwrite";
    EXPECT_EQ("keep", ReadFile(victim));
    EXPECT_FALSE(tmp.AsInputFile(CTmpFile::eExistingThrow).good());
}

TEST_F(FileTmp, DeleteAtExit)
{
    // a forked child, so that it sees the paths of this test's directory
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = Path("tree");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    WriteFile("tree/f", "x");
    WriteFile("file", "y");
    // The child exits with 0 only if all three additions are listed, so the repeated path is not
    // merged. The pattern "^$" demands an empty stderr: removing the tree a second time must not
    // complain.
    EXPECT_EXIT({
        CFileDeleteAtExit::Add(dir);
        CFileDeleteAtExit::Add(dir + "/../tree");   // the same path again
        CFileDeleteAtExit::Add(Path("file"));
        exit(CFileDeleteAtExit::GetDeleteList().GetList().size() == 3 ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "^$");
    // The deletion ran in the child's exit, but both processes see the same file system. The
    // directory went although it still held a file.
    EXPECT_FALSE(CDirEntry(dir).Exists());
    EXPECT_FALSE(CDirEntry(Path("file")).Exists());

    CFileDeleteList list;
    list.Add(Path("never"));
    CFileDeleteAtExit::SetDeleteList(list);
    EXPECT_EQ(CFileDeleteList::TList{ Path("never") },
              CFileDeleteAtExit::GetDeleteList().GetList());
    // A delete list removes its paths when it is destroyed, so it is emptied first.
    list.SetList(CFileDeleteList::TList());
}

TEST_F(FileTmp, DeleteListReportsFailures)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ASSERT_EQ(0, mkdir(Path("ro").c_str(), 0700));
    WriteFile("ro/f", "");
    // Unlinking needs write permission on the directory, not on the file, so 0500 makes the
    // removal of ro/f fail.
    ASSERT_EQ(0, chmod(Path("ro").c_str(), 0500));
    vorn_test::CDiagCapture capture;
    {
        // The removal is tried by the destructor at the end of this scope, while the capture is
        // active.
        CFileDeleteList list;
        list.Add(Path("ro/f"));
    }
    // Write permission is given back so that the directory can be cleaned up after the test.
    chmod(Path("ro").c_str(), 0700);
    capture.ExpectOne(eDiag_Error, 108, 5, "CFileDeleteList: failed to remove path: ");
}
