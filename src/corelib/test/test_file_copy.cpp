// Copying files, directories and links, with and without temporaries, and
// comparing files.

#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"
#include "race_hook.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;

// Short name for the class that holds the copy flags and entry types used throughout the tests.
typedef CDirEntry E;

class FileCopy : public CTempDirTest
{
protected:
    // Uses lstat, so a link is described as itself and not as the file it names. When lstat fails,
    // the test is marked failed and the zeroed structure is returned, so the caller still compares
    // defined values.
    static struct stat StatOf(const std::string& p)
    {
        struct stat st = {};
        EXPECT_EQ(0, lstat(p.c_str(), &st)) << p;
        return st;
    }
};

TEST_F(FileCopy, FileSizesAndBuffers)
{
    // sizes around the buffer choices, and caller buffers small and large
    for (size_t size : { 0u, 1u, 4096u, 12288u, 12289u, 70000u, 200001u }) {
        std::string data(size, '\0');
        // Each byte is i * 31 + size, cut to eight bits: size 12289 starts with 1, then 32, then
        // 63. As 31 is odd, the pattern repeats only after 256 bytes, so data shifted by less than
        // that shows up in the comparison.
        for (size_t i = 0;  i < size;  ++i)
            data[i] = (char) (i * 31 + size);
        std::string src = WriteFile("src", data);
        // The buffer sizes make the last block partly filled in some rounds and full in others:
        // 12289 bytes through 100 leave 89 over, while 70000 through 5000 is exactly 14 blocks.
        // With 1 << 20 even the largest file fits into one buffer.
        for (size_t buf : { 0u, 100u, 5000u, 1u << 20 }) {
            std::string dst = Path("dst");
            // dst stays behind from the round before, so of the 28 copies only the very first
            // would succeed without fCopyOverwrite.
            ASSERT_TRUE(CFile(src).Copy(dst, E::fCopyOverwrite | E::fCopyVerify, buf))
                << size << "/" << buf;
            EXPECT_EQ(data, ReadFile(dst)) << size << "/" << buf;
            EXPECT_TRUE(CFile(src).Compare(dst, buf));
        }
    }
}

TEST_F(FileCopy, FileRules)
{
    std::string src = WriteFile("src", "source");
    std::string dst = WriteFile("dst", "dest");
    vorn_test::CDiagCapture capture;
    // The subcode checks below read posted messages, so logging has to be on. The setting is not
    // tied to one file object, hence the reset to eDefault at the end.
    CFileAPI::SetLogging(eOn);

    // An existing destination is refused unless fCopyOverwrite is given. The refused copy leaves
    // dst as it was, which the "dest" check further down relies on.
    EXPECT_FALSE(CFile(src).Copy(dst));
    EXPECT_EQ(42, capture.Posted().back().err_subcode);
    EXPECT_EQ(CVornError::eOperationNotPermitted, CVornError::GetLast()->Code());

    // a hard link is the same file: refused without a post
    ASSERT_EQ(0, link(src.c_str(), Path("hard").c_str()));
    // The count is taken before the call because back() would still return the earlier message. An
    // unchanged count is what shows that nothing was posted.
    size_t posts = capture.Posted().size();
    // The two paths differ, so only the identity of the file can reveal that they are the same.
    // fCopyOverwrite rules out a refusal merely because the name exists.
    EXPECT_FALSE(CFile(src).Copy(Path("hard"), E::fCopyOverwrite));
    EXPECT_EQ(CVornError::eInvalidArgument, CVornError::GetLast()->Code());
    EXPECT_EQ(Path("hard") + ": cannot copy into itself", CVornError::GetLast()->Extra());
    EXPECT_EQ(posts, capture.Posted().size());

    // update onto a newer destination: nothing copied
    time_t past = 1000;
    // Both times go to 1000 seconds after the epoch, which makes src far older than the dst
    // written a moment ago.
    ASSERT_TRUE(CFile(src).SetTimeT(&past, &past));
    // Skipping an older source counts as success, so the return value does not tell whether data
    // was copied; only the content does.
    EXPECT_TRUE(CFile(src).Copy(dst, E::fCopyOverwrite | E::fCopyUpdate));
    EXPECT_EQ("dest", ReadFile(dst));

    // backup of the old destination
    EXPECT_TRUE(CFile(src).Copy(dst, E::fCopyOverwrite | E::fCopyBackup));
    // src is still dated 1000, but without fCopyUpdate its age no longer matters.
    EXPECT_EQ("source", ReadFile(dst));
    EXPECT_EQ("dest", ReadFile(dst + ".bak"));

    // a source that cannot be read creates nothing and keeps the old file
    EXPECT_FALSE(CFile(Path("none")).Copy(dst, E::fCopyOverwrite));
    EXPECT_EQ(41, capture.Posted().back().err_subcode);
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    // Overwriting is allowed here, so the refusal comes from the type mismatch between a file and
    // a directory. It shares subcode 41 with the missing source above.
    EXPECT_FALSE(CFile(src).Copy(Path("d"), E::fCopyOverwrite | E::fCopySameTypeOnly));
    EXPECT_EQ(41, capture.Posted().back().err_subcode);
    CFileAPI::SetLogging(eDefault);
}

TEST_F(FileCopy, AttributesAndPermissions)
{
    std::string src = WriteFile("src", "x");
    // Mode 0751 has a bit that the umask below removes: 0751 & ~027 = 0750. The two copies can
    // therefore be told apart by their modes.
    ASSERT_EQ(0, chmod(src.c_str(), 0751));
    // utimes takes the access time first and the modification time second. The microseconds are
    // nonzero so that a copy keeping whole seconds only would be noticed.
    struct timeval tv[2] = { { 3000000, 123456 }, { 2000000, 654321 } };
    ASSERT_EQ(0, utimes(src.c_str(), tv));

    // The umask belongs to the whole process, so it is put back before the checks.
    mode_t old = umask(027);
    EXPECT_TRUE(CFile(src).Copy(Path("plain")));
    EXPECT_TRUE(CFile(src).Copy(Path("attrs"), E::fCopyPerm | E::fCopyTime | E::fCopyOwner));
    umask(old);
    EXPECT_EQ(0750u, StatOf(Path("plain")).st_mode & 07777);
    struct stat st = StatOf(Path("attrs"));
    // With fCopyPerm the mode is set exactly, whatever the umask says.
    EXPECT_EQ(0751u, st.st_mode & 07777);
    EXPECT_EQ(2000000, st.st_mtim.tv_sec);
    // 654321 microseconds are 654321000 nanoseconds.
    EXPECT_EQ(654321000, st.st_mtim.tv_nsec);
}

TEST_F(FileCopy, ViaTemporaryNeverFollowsAPlantedLink)
{
    std::string src = WriteFile("src", "payload");
    std::string dst = WriteFile("dst", "old");
    std::string victim = WriteFile("victim", "keep");
    // Should the temporary's name be given up and reopened, a link to the
    // victim appears there in between; the copy must not write through it.
    // (A name reserved alone is indeed taken over.)
    vorn_test::SRaceHook::Arm("probe.tmp.", victim);
    std::string reserved = CDirEntry::GetTmpNameEx(m_Dir, "probe.tmp.");
    // Shows that the hook really fires when a temporary name is reserved. Without this, the copy
    // below could pass simply because no link was ever planted.
    EXPECT_EQ(1, vorn_test::SRaceHook::Planted());
    EXPECT_TRUE(CSymLink(reserved).Exists());
    vorn_test::SRaceHook::Disarm();
    CDirEntry(reserved).Remove();

    vorn_test::SRaceHook::Arm("dst.tmp.", victim);
    bool ok = CFile(src).Copy(dst, E::fCopyOverwrite | E::fCopyViaTemp);
    // Disarmed right after the copy, so that the hook cannot interfere with the checks.
    vorn_test::SRaceHook::Disarm();
    EXPECT_TRUE(ok);
    EXPECT_EQ("payload", ReadFile(dst));
    EXPECT_EQ("keep", ReadFile(victim));
    // Reading the content alone would not tell a regular file from a link that leads to one, so
    // the type is checked too.
    EXPECT_EQ(E::eEntry_File, CDirEntry(dst).GetType());
    EXPECT_TRUE(CDir(m_Dir).GetEntries("dst.tmp.*").empty());

    // the same for a directory copied as a unit
    ASSERT_EQ(0, mkdir(Path("sd").c_str(), 0700));
    WriteFile("sd/f", "in");
    ASSERT_EQ(0, mkdir(Path("other").c_str(), 0700));
    // This time the link leads to a directory. If the copy went through it, f would land in
    // "other", which is checked below.
    vorn_test::SRaceHook::Arm("dd.tmp.", Path("other"));
    ok = CDir(Path("sd")).Copy(Path("dd"), E::fCopyOverwrite | E::fCopyViaTemp
                               | E::fCopyDirAsUnit | E::fCopyRecursive);
    vorn_test::SRaceHook::Disarm();
    EXPECT_TRUE(ok);
    EXPECT_EQ("in", ReadFile(Path("dd/f")));
    EXPECT_EQ(E::eEntry_Dir, CDirEntry(Path("dd")).GetType());
    EXPECT_FALSE(CFile(Path("other/f")).Exists());

    mode_t old = umask(022);
    // 0640 & ~022 is still 0640, so the source's mode must appear in full on the new file. A mode
    // private to the temporary, such as 0600, would fail the check.
    ASSERT_EQ(0, chmod(src.c_str(), 0640));
    EXPECT_TRUE(CFile(src).Copy(Path("new"), E::fCopyOverwrite | E::fCopyViaTemp));
    umask(old);
    EXPECT_EQ(0640u, StatOf(Path("new")).st_mode & 0777);
}

TEST_F(FileCopy, Directories)
{
    ASSERT_EQ(0, mkdir(Path("s").c_str(), 0750));
    ASSERT_EQ(0, mkdir(Path("s/sub").c_str(), 0700));
    WriteFile("s/a", "a");
    WriteFile("s/sub/b", "b");
    ASSERT_EQ(0, symlink("a", Path("s/l").c_str()));

    // Without fCopyRecursive the files and links directly in the directory are copied and
    // subdirectories are left out.
    EXPECT_TRUE(CDir(Path("s")).Copy(Path("flat"), 0));
    EXPECT_TRUE(CFile(Path("flat/a")).Exists());
    EXPECT_FALSE(CDir(Path("flat/sub")).Exists());
    // The link is copied with its text unchanged, so the relative "a" now leads to flat/a and not
    // back into s.
    EXPECT_EQ("a", CDirEntry(Path("flat/l")).LookupLink());

    EXPECT_TRUE(CDir(Path("s")).Copy(Path("deep"), E::fCopyRecursive | E::fCopyPerm));
    EXPECT_EQ("b", ReadFile(Path("deep/sub/b")));
    EXPECT_EQ(0750u, StatOf(Path("deep")).st_mode & 07777);

    vorn_test::CDiagCapture capture;
    CFileAPI::SetLogging(eOn);
    // Copied as a unit, an existing destination directory is an obstacle as a whole and needs
    // fCopyOverwrite.
    EXPECT_FALSE(CDir(Path("s")).Copy(Path("deep"), E::fCopyDirAsUnit));
    EXPECT_EQ(65, capture.Posted().back().err_subcode);
    EXPECT_EQ(CVornError::eOperationNotPermitted, CVornError::GetLast()->Code());
    EXPECT_FALSE(CDir(Path("s")).Copy(Path("s"), E::fCopyRecursive));
    EXPECT_EQ(63, capture.Posted().back().err_subcode);
    CFileAPI::SetLogging(eDefault);

    // without the unit flag an existing directory is merged into
    WriteFile("deep/extra", "e");
    // New content for a file that deep already has, so that overwriting can be told from keeping.
    WriteFile("s/a", "a2");
    EXPECT_TRUE(CDir(Path("s")).Copy(Path("deep"), E::fCopyRecursive | E::fCopyOverwrite));
    EXPECT_EQ("a2", ReadFile(Path("deep/a")));
    EXPECT_TRUE(CFile(Path("deep/extra")).Exists());

    // as a unit through a temporary: the old tree is replaced whole
    EXPECT_TRUE(CDir(Path("s")).Copy(Path("deep"), E::fCopyRecursive | E::fCopyOverwrite
                                     | E::fCopyDirAsUnit | E::fCopyViaTemp));
    // The marker file survived the merge above; its absence now shows that the old tree was
    // replaced and not filled in.
    EXPECT_FALSE(CFile(Path("deep/extra")).Exists());
    EXPECT_EQ("b", ReadFile(Path("deep/sub/b")));
    EXPECT_TRUE(CDir(m_Dir).GetEntries("deep.tmp.*").empty());

    // as a unit with a backup
    EXPECT_TRUE(CDir(Path("s")).Copy(Path("deep"), E::fCopyRecursive | E::fCopyOverwrite
                                     | E::fCopyDirAsUnit | E::fCopyBackup));
    // The backup holds the old tree with its subdirectory, while deep is built anew beside it.
    EXPECT_TRUE(CDir(Path("deep.bak/sub")).Exists());
    EXPECT_TRUE(CDir(Path("deep/sub")).Exists());
}

TEST_F(FileCopy, LinksPipesAndDispatch)
{
    WriteFile("target", "t");
    ASSERT_EQ(0, symlink("target", Path("l").c_str()));
    // Called through the base class, the copy still acts on the entry's real type: a link yields a
    // link.
    EXPECT_TRUE(CDirEntry(Path("l")).Copy(Path("l2")));
    EXPECT_EQ("target", CDirEntry(Path("l2")).LookupLink());
    // l2 exists by now, so links obey the same overwrite rule as files.
    EXPECT_FALSE(CSymLink(Path("l")).Copy(Path("l2")));
    EXPECT_TRUE(CSymLink(Path("l")).Copy(Path("l2"), E::fCopyOverwrite | E::fCopyViaTemp));
    EXPECT_EQ("target", CDirEntry(Path("l2")).LookupLink());
    // following the link copies the file it names
    EXPECT_TRUE(CDirEntry(Path("l")).Copy(Path("f2"), E::fCopyFollowLinks));
    EXPECT_EQ(E::eEntry_File, CDirEntry(Path("f2")).GetType());

    // Creating a link that already exists with the same target succeeds; a different target is
    // refused. The target itself need not exist, as "anything" shows.
    EXPECT_TRUE(CSymLink(Path("l")).Create("target"));
    EXPECT_FALSE(CSymLink(Path("l")).Create("other"));
    EXPECT_TRUE(CSymLink(Path("l3")).Create("anything"));

    // A pipe is an entry type that Copy does not support. By default this is an error; with
    // fCopySkipUnsupported the call succeeds but creates nothing.
    ASSERT_EQ(0, mkfifo(Path("p").c_str(), 0600));
    EXPECT_FALSE(CDirEntry(Path("p")).Copy(Path("p2")));
    EXPECT_EQ(CVornError::eNotSupported, CVornError::GetLast()->Code());
    EXPECT_TRUE(CDirEntry(Path("p")).Copy(Path("p2"), E::fCopySkipUnsupported));
    EXPECT_FALSE(CDirEntry(Path("p2")).Exists());
    EXPECT_FALSE(CDirEntry(Path("none")).Copy(Path("x")));
    EXPECT_EQ(CVornError::eNoSuchFileOrDirectory, CVornError::GetLast()->Code());
}

TEST_F(FileCopy, CompareFiles)
{
    std::string e1 = WriteFile("e1", ""), e2 = WriteFile("e2", "");
    EXPECT_TRUE(CFile(e1).Compare(e2));
    std::string big(100000, 'q');
    std::string b1 = WriteFile("b1", big);
    // The sizes stay equal and only the last byte differs, so the comparison has to read to the
    // end to find it.
    big[99999] = 'r';
    std::string b2 = WriteFile("b2", big);
    EXPECT_FALSE(CFile(b1).Compare(b2));
    EXPECT_FALSE(CFile(b1).Compare(e1));
    EXPECT_FALSE(CFile(b1).Compare(Path("none")));
    EXPECT_EQ(ENOENT, CVornError::GetLast()->Native());
    // find() returning 0 means that the text starts with this phrase.
    EXPECT_EQ(0u, CVornError::GetLast()->Extra().find("Error comparing file "));

    std::string t1 = WriteFile("t1", "a\r\nb"), t2 = WriteFile("t2", "a\nb");
    EXPECT_TRUE(CFile(t1).CompareTextContents(t2, CFile::eIgnoreLineEnds));
    std::string s1 = WriteFile("s1", "a b"), s2 = WriteFile("s2", "ab");
    EXPECT_TRUE(CFile(s1).CompareTextContents(s2, CFile::eIgnoreWhiteSpace));
    // A blank is not a line end, so the files that matched under eIgnoreWhiteSpace differ here.
    EXPECT_FALSE(CFile(s1).CompareTextContents(s2, CFile::eIgnoreLineEnds));
}

TEST_F(FileCopy, RenameAcrossDevices)
{
    struct stat here, shm;
    // rename(2) cannot move an entry between file systems, so this path needs two different
    // devices. If the test directory is itself on /dev/shm, there is nothing to try.
    if (stat(m_Dir.c_str(), &here) != 0  ||  stat("/dev/shm", &shm) != 0
        ||  here.st_dev == shm.st_dev  ||  access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable device";
    // A writable array and not a pointer to a literal, because mkdtemp replaces the XXXXXX in
    // place.
    char tmpl[] = "/dev/shm/vorn_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    std::string other = tmpl;
    ASSERT_EQ(0, mkdir(Path("tree").c_str(), 0750));
    WriteFile("tree/f", "moved");
    CDirEntry e(Path("tree"));
    EXPECT_TRUE(e.Rename(other + "/tree"));
    // After the move the object itself refers to the new place.
    EXPECT_EQ(other + "/tree", e.GetPath());
    EXPECT_FALSE(CDirEntry(Path("tree")).Exists());
    EXPECT_EQ("moved", ReadFile(other + "/tree/f"));
    EXPECT_EQ(0750u, StatOf(other + "/tree").st_mode & 07777);
    // This directory lies outside m_Dir, so it is removed here.
    CDir(other).Remove(E::fRemoveTree);
}
