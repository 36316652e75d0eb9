// Creating, removing, renaming and backing up entries on real files.

#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;

// Changes real directory entries and checks three things after each step: the return value, what
// is left on disk, and the path the object now holds. Logging is switched on for each test, so a
// failed call leaves a message whose subcode tells which check refused it, while CVornError keeps
// the reason. Steps within a test build on each other, since later ones use the files, modes and
// paths left by earlier ones.
typedef CDirEntry E;

class FileOps : public CTempDirTest
{
protected:
    void SetUp(void) override
    {
        CTempDirTest::SetUp();
        CFileAPI::SetLogging(eOn);
    }
    // Puts logging back to its default so that the setting does not leak into other tests.
    void TearDown(void) override
    {
        CFileAPI::SetLogging(eDefault);
        CTempDirTest::TearDown();
    }
    // Keeps the set-id and sticky bits along with the permissions. A path that cannot be examined
    // gives (mode_t) -1, which matches no expected mode.
    static mode_t ModeOf(const std::string& p)
    {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : (mode_t) -1;
    }
    void MakeTree(void)
    {
        ASSERT_EQ(0, mkdir(Path("t").c_str(), 0755));
        ASSERT_EQ(0, mkdir(Path("t/sub").c_str(), 0755));
        WriteFile("t/a", "a");
        WriteFile("t/sub/b", "b");
        ASSERT_EQ(0, chmod(Path("t/sub/b").c_str(), 0444));
    }
};

TEST_F(FileOps, CreateExistingAndConflicts)
{
    // Under umask 077 a plain mkdir with 0755 would give 0700, so the two ways of creating a
    // directory give different modes.
    mode_t old = umask(077);
    CDir d(Path("d"));
    EXPECT_TRUE(d.Create());
    EXPECT_EQ(0755u, ModeOf(Path("d")));   // forced past the umask
    EXPECT_TRUE(CDir(Path("u")).Create(CDir::fCreateUmaskOnly));
    EXPECT_EQ(0700u, ModeOf(Path("u")));
    umask(old);

    ASSERT_EQ(0, chmod(Path("d").c_str(), 0700));
    vorn_test::CDiagCapture capture;
    // An existing directory counts as success and keeps its mode; 0700 was set beforehand so that
    // an unwanted reset to 0755 would show.
    EXPECT_TRUE(d.Create());
    EXPECT_EQ(0700u, ModeOf(Path("d")));
    EXPECT_TRUE(d.Create(CDir::fCreateChmodIfPresent));
    EXPECT_EQ(0755u, ModeOf(Path("d")));
    EXPECT_FALSE(d.Create(CDir::fCreateFailIfPresent));
    // Exactly one message, so the two successful calls before the refused one logged nothing.
    capture.ExpectOne(eDiag_Error, 108, 54, "CDir::Create(): Directory already exist ");

    ASSERT_EQ(0, symlink("d", Path("ld").c_str()));
    // A link is refused even though it leads to a directory.
    EXPECT_FALSE(CDir(Path("ld")).Create());
    EXPECT_EQ(53, capture.Posted().back().err_subcode);
    EXPECT_FALSE(CDir("").Create());
    EXPECT_EQ(56, capture.Posted().back().err_subcode);
    // Create() makes a single level, so a missing parent is an error here; CreatePath() is the
    // call that fills in parents.
    EXPECT_FALSE(CDir(Path("none/x")).Create());
    EXPECT_EQ(52, capture.Posted().back().err_subcode);
    EXPECT_EQ(CVornError::eNoSuchFileOrDirectory, CVornError::GetLast()->Code());

    ASSERT_EQ(0, chmod(Path("d").c_str(), 0710));
    EXPECT_TRUE(CDir(Path("d/child")).Create(CDir::fCreateModeOfParent));
    EXPECT_EQ(0710u, ModeOf(Path("d/child")));
}

TEST_F(FileOps, CreatePath)
{
    EXPECT_TRUE(CDir(Path("a/b/c")).CreatePath());
    for (const char* p : { "a", "a/b", "a/b/c" })
        EXPECT_EQ(0755u, ModeOf(Path(p))) << p;
    // A path that is already complete succeeds unless fCreateFailIfPresent is given.
    EXPECT_TRUE(CDir(Path("a/b/c")).CreatePath());
    EXPECT_FALSE(CDir(Path("a/b/c")).CreatePath(CDir::fCreateFailIfPresent));
    EXPECT_TRUE(CDir("/").CreatePath());
    EXPECT_FALSE(CDir("").CreatePath());

    // relative to the current directory
    int saved = open(".", O_RDONLY);
    // The current directory belongs to the whole process. The old one is held as a descriptor, and
    // the result waits in ok until it has been restored.
    ASSERT_EQ(0, chdir(m_Dir.c_str()));
    bool ok = CDir("r/s/").CreatePath();
    ASSERT_EQ(0, fchdir(saved));
    close(saved);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(CDir(Path("r/s")).Exists());

    // a file in the way stops the walk
    WriteFile("f", "");
    EXPECT_FALSE(CDir(Path("f/x/y")).CreatePath());
    EXPECT_FALSE(CDir(Path("f/x")).Exists());

    ASSERT_EQ(0, chmod(Path("a").c_str(), 0750));
    EXPECT_TRUE(CDir(Path("a/n1/n2")).CreatePath(CDir::fCreateModeOfParent));
    // The mode is handed down level by level: n1 takes 0750 from a, and n2 ends with the same.
    EXPECT_EQ(0750u, ModeOf(Path("a/n1/n2")));
}

TEST_F(FileOps, Remove)
{
    MakeTree();
    vorn_test::CDiagCapture capture;
    // Without a flag for the contents, a directory has to be empty to go.
    EXPECT_FALSE(CDir(Path("t")).Remove(E::fRemoveEntry));
    EXPECT_EQ(71, capture.Posted().back().err_subcode);
    EXPECT_EQ(ENOTEMPTY, CVornError::GetLast()->Native());

    // files go, subdirectories stay, so the directory cannot go
    EXPECT_FALSE(CDir(Path("t")).Remove(E::fRemoveEntry | E::fRemoveFiles));
    EXPECT_FALSE(CFile(Path("t/a")).Exists());
    EXPECT_TRUE(CFile(Path("t/sub/b")).Exists());
    // The subcode differs from the 71 above, so a partly emptied directory can be told from one
    // whose contents were left alone.
    EXPECT_EQ(73, capture.Posted().back().err_subcode);

    // a link to a directory goes as a link
    ASSERT_EQ(0, symlink("t", Path("lt").c_str()));
    EXPECT_TRUE(CDirEntry(Path("lt")).Remove(E::fRemoveTree));
    EXPECT_TRUE(CDir(Path("t/sub")).Exists());

    // the whole tree, read-only file included
    ASSERT_EQ(0, chmod(Path("t/sub").c_str(), 0555));
    // Deleting an entry needs write permission on its directory, so for an ordinary user the 0555
    // on t/sub stands in the way more than the 0444 on b.
    EXPECT_TRUE(CDirEntry(Path("t")).Remove(E::fRemoveTree));
    EXPECT_FALSE(CDirEntry(Path("t")).Exists());

    // A missing entry is an error by default and a success with fRemoveIgnoreMissing.
    EXPECT_FALSE(CDirEntry(Path("t")).Remove());
    EXPECT_EQ(22, capture.Posted().back().err_subcode);
    EXPECT_TRUE(CDirEntry(Path("t")).Remove(E::fRemoveIgnoreMissing));
    EXPECT_TRUE(CDir(Path("t")).Remove(E::fRemoveTree | E::fRemoveIgnoreMissing));
}

TEST_F(FileOps, RenameRules)
{
    std::string a = WriteFile("a", "new");
    CDirEntry e(a);
    EXPECT_TRUE(e.Rename(Path("b")));
    // The object follows the entry to its new name, which is why e can be renamed again below.
    EXPECT_EQ(Path("b"), e.GetPath());
    EXPECT_FALSE(CFile(a).Exists());

    vorn_test::CDiagCapture capture;
    EXPECT_FALSE(CDirEntry(Path("none")).Rename(Path("x")));
    EXPECT_EQ(17, capture.Posted().back().err_subcode);
    EXPECT_EQ(CVornError::eNoSuchFileOrDirectory, CVornError::GetLast()->Code());

    WriteFile("c", "old");
    // An existing destination is refused unless overwriting is asked for.
    EXPECT_FALSE(e.Rename(Path("c")));
    EXPECT_EQ(19, capture.Posted().back().err_subcode);
    EXPECT_EQ(CVornError::eOperationNotPermitted, CVornError::GetLast()->Code());

    ASSERT_EQ(0, mkdir(Path("dir").c_str(), 0700));
    // fRenameOverwrite does not help here: a file and a directory differ in type.
    EXPECT_FALSE(e.Rename(Path("dir"), E::fRenameOverwrite | E::fRenameSameTypeOnly));
    EXPECT_EQ(18, capture.Posted().back().err_subcode);

    // overwrite with a backup; an older backup is replaced
    WriteFile("c.bak", "older");
    EXPECT_TRUE(e.Rename(Path("c"), E::fRenameOverwrite | E::fRenameBackup));
    EXPECT_EQ("new", ReadFile(Path("c")));
    EXPECT_EQ("old", ReadFile(Path("c.bak")));

    // update: the destination is newer, so the source just goes
    std::string s = WriteFile("s", "stale");
    // 1000 seconds after the epoch, so s is certainly older than c.
    time_t past = 1000;
    ASSERT_TRUE(CFile(s).SetTimeT(&past, &past));
    CDirEntry stale(s);
    EXPECT_TRUE(stale.Rename(Path("c"), E::fRenameOverwrite | E::fRenameUpdate));
    // Success does not mean that the object moved: the source was deleted, and its path still
    // names the deleted file.
    EXPECT_EQ(s, stale.GetPath());
    EXPECT_FALSE(CFile(s).Exists());
    EXPECT_EQ("new", ReadFile(Path("c")));

    // a directory replaces a whole tree
    ASSERT_EQ(0, mkdir(Path("dir2").c_str(), 0700));
    WriteFile("dir/inside", "");
    CDirEntry d2(Path("dir2"));
    // The system's rename refuses a destination directory with entries in it, so the old tree has
    // to be out of the way first.
    EXPECT_TRUE(d2.Rename(Path("dir"), E::fRenameOverwrite));
    EXPECT_FALSE(CFile(Path("dir/inside")).Exists());
}

TEST_F(FileOps, RenameFollowingLinks)
{
    WriteFile("real", "x");
    ASSERT_EQ(0, symlink("real", Path("l").c_str()));
    CDirEntry e(Path("l"));
    // The target of the link is moved, not the link. Afterwards l still exists but points to a
    // name that is gone.
    EXPECT_TRUE(e.Rename(Path("moved"), E::fRenameFollowLinks));
    EXPECT_EQ(Path("moved"), e.GetPath());
    EXPECT_FALSE(CFile(Path("real")).Exists());
    EXPECT_TRUE(CSymLink(Path("l")).Exists());
}

TEST_F(FileOps, Backup)
{
    ASSERT_EQ(0, mkdir(Path("dir").c_str(), 0700));
    WriteFile("dir/f", "1");
    // The trailing slash must not end up before the suffix, which would give dir/.bak.
    CDirEntry d(Path("dir") + "/");
    EXPECT_TRUE(d.Backup());
    EXPECT_EQ(Path("dir.bak"), d.GetPath());
    EXPECT_TRUE(CFile(Path("dir.bak/f")).Exists());

    std::string f = WriteFile("f", "data");
    CDirEntry fe(f);
    // A copy leaves the original in place, so the path stays; the default backup above moved the
    // entry and changed it.
    EXPECT_TRUE(fe.Backup(".old", E::eBackupByCopy));
    EXPECT_EQ(f, fe.GetPath());
    EXPECT_EQ("data", ReadFile(f + ".old"));
    // 3 is cast in as a mode outside those supported, and is reported as an invalid argument.
    EXPECT_FALSE(fe.Backup("", (E::EBackupMode) 3));
    EXPECT_EQ(CVornError::eInvalidArgument, CVornError::GetLast()->Code());
    EXPECT_EQ("", CVornError::GetLast()->Extra());
}
