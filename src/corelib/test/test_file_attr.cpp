// Attributes of directory entries on real files: type, modes, times, owner,
// special directories, failure reporting and the file exceptions.

#include <corelib/vorn_os_unix.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

using namespace vorn;
using vorn_test::CTempDirTest;

typedef CDirEntry E;

class FileAttr : public CTempDirTest {};

// Returns the permission bits together with the three special bits. stat() follows links, so a
// link gives the mode of its target; a failure gives (mode_t) -1, which no masked mode can equal.
static mode_t s_ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : (mode_t) -1;
}

TEST_F(FileAttr, TypesAndExistence)
{
    std::string f = WriteFile("f", "12345");
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    // The target is relative and resolved from the directory that holds the link, so it reaches
    // the file next to it wherever the temporary directory is.
    ASSERT_EQ(0, symlink("f", Path("l").c_str()));
    ASSERT_EQ(0, mkfifo(Path("p").c_str(), 0600));

    EXPECT_EQ(E::eEntry_File, CDirEntry(f).GetType());
    EXPECT_EQ(E::eEntry_Dir,  CDirEntry(Path("d")).GetType());
    EXPECT_EQ(E::eEntry_Link, CDirEntry(Path("l")).GetType());
    // Without this argument GetType() describes the link itself, as the line above shows;
    // following has to be requested.
    EXPECT_EQ(E::eEntry_File, CDirEntry(Path("l")).GetType(eLinks_Follow));
    EXPECT_EQ(E::eEntry_Pipe, CDirEntry(Path("p")).GetType());

    // Exists() of the specialized classes also checks the type: CFile follows the link to a
    // regular file and accepts it, but refuses a directory, while CSymLink refuses the file.
    EXPECT_TRUE(CFile(Path("l")).Exists());
    EXPECT_FALSE(CFile(Path("d")).Exists());
    EXPECT_TRUE(CDir(Path("d")).Exists());
    EXPECT_TRUE(CSymLink(Path("l")).Exists());
    EXPECT_FALSE(CSymLink(f).Exists());

    EXPECT_FALSE(CDirEntry(Path("missing")).Exists());
    EXPECT_EQ(CVornError::eNoSuchFileOrDirectory, CVornError::GetLast()->Code());
    EXPECT_EQ(Path("missing"), CVornError::GetLast()->Extra());

    EXPECT_EQ(5, CFile(f).GetLength());
    // -1 stands for "no length", for a directory as well as for a missing entry, so a caller has
    // to test for it before using the result as a size.
    EXPECT_EQ(-1, CFile(Path("d")).GetLength());
    EXPECT_EQ(-1, CFile(Path("missing")).GetLength());

    EXPECT_TRUE(CDirEntry(f).IsIdentical(Path("l"), eLinks_Follow));
    EXPECT_FALSE(CDirEntry(f).IsIdentical(Path("l"), eLinks_Ignore));
    EXPECT_TRUE(CDirEntry(f).CheckAccess(E::fModeRead | E::fModeWrite));
    // Asks for no access right at all, and still fails because the entry has to exist.
    EXPECT_FALSE(CDirEntry(Path("missing")).CheckAccess(0));
}

TEST_F(FileAttr, StatWithoutBufferAndLoggedFailure)
{
    vorn_test::CDiagCapture capture;
    // A null buffer is refused before it can be filled, and the failure shows up twice: as code 14
    // in the last-error record and in errno.
    EXPECT_FALSE(CDirEntry(m_Dir).Stat(0));
    EXPECT_EQ(CVornError::eBadAddress, CVornError::GetLast()->Code());
    EXPECT_EQ(14, errno);
    EXPECT_TRUE(capture.Posted().empty());   // logging is off by default

    // Logging is a global setting, so it goes back to the default once the one failing call is
    // done. errno is cleared first, so that the ENOENT read below can come only from GetMode().
    CFileAPI::SetLogging(eOn);
    errno = 0;
    EXPECT_FALSE(CDirEntry(Path("missing")).GetMode());
    EXPECT_EQ(ENOENT, errno);
    CFileAPI::SetLogging(eDefault);
    capture.ExpectOne(eDiag_Error, 108, 5,
                      "CDirEntry::GetMode(): stat() failed for " + Path("missing")
                      + ": " + strerror(ENOENT));
    // The logged line ends with the system's text for the error, but the extra text of the record
    // stops at the path.
    EXPECT_EQ("CDirEntry::GetMode(): stat() failed for " + Path("missing"),
              CVornError::GetLast()->Extra());
    EXPECT_FALSE(CFileAPI::GetLogging());
}

TEST(FileModes, ModeToString)
{
    EXPECT_EQ("755", E::ModeToString(7, 5, 5, 0, E::eModeStr_Octal));
    EXPECT_EQ("u=rwx,g=rx,o=rx", E::ModeToString(7, 5, 5, 0, E::eModeStr_Symbolic));
    EXPECT_EQ("rwxr-xr-x", E::ModeToString(7, 5, 5, 0, E::eModeStr_List));
    // Octal is the default format. A special bit puts a fourth digit in front, here 4 for
    // set-user-ID before 644.
    EXPECT_EQ("4644", E::ModeToString(6, 4, 4, E::fSpecialSetUID));
    // The special bit shares the column of the execute right: capital S where execute is missing,
    // as with 6, small s where it is present, as with 7. The sticky bit does the same with t in
    // the last column.
    EXPECT_EQ("rwSr--r--", E::ModeToString(6, 4, 4, E::fSpecialSetUID, E::eModeStr_List));
    EXPECT_EQ("rwsr-xr-t", E::ModeToString(7, 5, 5, E::fSpecialSetUID | E::fSpecialSticky,
                                           E::eModeStr_List));
    EXPECT_EQ("", E::ModeToString(7, 5, 5, 0, (E::EModeStringFormat) 9));
    EXPECT_EQ(04755u, (unsigned) E::MakeModeT(7, 5, 5, E::fSpecialSetUID));
}

TEST(FileModes, StringToMode)
{
    // Rows hold the text, whether it parses, and the user, group, other and special parts. "10000"
    // fails for exceeding four octal digits. Empty items between commas are skipped, but a lone
    // comma sets nothing and fails. A class may be assigned once and a stands for all three, so
    // "a=r,u=w" and "u=r,u=w" are both refused. Missing classes come out as 0.
    struct { const char* text; bool ok; unsigned u, g, o, s; } cases[] = {
        { "755",         true,  7, 5, 5, 0 },
        { "0",           true,  0, 0, 0, 0 },
        { "4755",        true,  7, 5, 5, 4 },
        { "10000",       false, 0, 0, 0, 0 },
        { "9",           false, 0, 0, 0, 0 },
        { "rwxr-x--T",   true,  7, 5, 0, E::fSpecialSticky },
        { "rwsr-x---",   true,  7, 5, 0, E::fSpecialSetUID },
        { "rwxr-x--q",   false, 0, 0, 0, 0 },
        { "u=rwx,go=rx", true,  7, 5, 5, 0 },
        { ",,u=rw,,",    true,  6, 0, 0, 0 },
        { "a=r",         true,  4, 4, 4, 0 },
        { "a=r,u=w",     false, 0, 0, 0, 0 },
        { "u=r,a=w",     false, 0, 0, 0, 0 },
        { "a=rs",        false, 0, 0, 0, 0 },
        { "u=r,u=w",     false, 0, 0, 0, 0 },
        { "u=rws",       true,  7, 0, 0, E::fSpecialSetUID },
        { "g=S",         true,  0, 0, 0, E::fSpecialSetGID },
        { "u+x",         false, 0, 0, 0, 0 },
        { "u=q",         false, 0, 0, 0, 0 },
        { ",",           false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        // 99 can't result from a parsed mode, so a part that StringToMode() leaves unwritten shows
        // up in the comparisons below.
        unsigned u = 99, g = 99, o = 99, s = 99;
        bool ok = E::StringToMode(c.text, &u, &g, &o, &s);
        EXPECT_EQ(c.ok, ok) << c.text;
        if (ok  &&  c.ok) {
            EXPECT_EQ(c.u, u) << c.text;
            EXPECT_EQ(c.g, g) << c.text;
            EXPECT_EQ(c.o, o) << c.text;
            EXPECT_EQ(c.s, s) << c.text;
        } else if (!ok) {
            EXPECT_EQ(CVornError::eInvalidArgument, CVornError::GetLast()->Code())
                << c.text;
        }
    }
    EXPECT_FALSE(E::StringToMode(""));
    EXPECT_EQ(CVornError::eInvalidArgument, CVornError::GetLast()->Code());
}

TEST(FileModes, DefaultModeTable)
{
    E::TMode u, g, o;
    E::SetDefaultModeGlobal(E::eEntry_Dir, 7, 0, 0);
    CDir fresh("x");
    fresh.GetDefaultMode(&u, &g, &o);
    EXPECT_EQ(0u, g);
    // Passing fModeDefault restores the built-in row, 7, 5, 5 for directories. The table is
    // global, so without this later directories would start from 7, 0, 0.
    E::SetDefaultModeGlobal(E::eEntry_Dir, E::fModeDefault, E::fModeDefault,
                            E::fModeDefault);
    E::GetDefaultModeGlobal(E::eEntry_Dir, &u, &g, &o);
    EXPECT_EQ(7u, u);  EXPECT_EQ(5u, g);  EXPECT_EQ(5u, o);
    // an entry keeps the row it copied
    fresh.GetDefaultMode(&u, &g, &o);
    EXPECT_EQ(0u, g);
    E::SetDefaultModeGlobal(E::eEntry_Unknown, 1, 1, 1);   // ignored
    // 6, 4, 4 shows that the row for files was touched neither by the directory changes nor by the
    // ignored call.
    CFile file("y");
    file.GetDefaultMode(&u, &g, &o);
    EXPECT_EQ(6u, u);  EXPECT_EQ(4u, g);  EXPECT_EQ(4u, o);
}

TEST_F(FileAttr, SetModeRelativeAndSpecial)
{
    std::string f = WriteFile("f", "");
    ASSERT_EQ(0, chmod(f.c_str(), 0444));
    // Adds to the present mode: read 4 plus write 2 gives 6 for the user, the other two classes
    // stay at 4, and 0444 becomes 0644.
    EXPECT_TRUE(CFile(f).SetMode(E::fModeAdd | E::fModeWrite, E::fModeNoChange,
                                 E::fModeNoChange, 0, E::fSetModeEntry));
    EXPECT_EQ(0644u, s_ModeOf(f));

    ASSERT_EQ(0, chmod(f.c_str(), 04755));
    // The permissions stay at 755, but the set-user-ID bit is gone afterwards, although the fourth
    // argument is fModeNoChange as well.
    EXPECT_TRUE(CFile(f).SetMode(E::fModeNoChange, E::fModeNoChange,
                                 E::fModeNoChange, E::fModeNoChange));
    EXPECT_EQ(0755u, s_ModeOf(f));

    // Starting from 0755, the user loses execute (7 to 6), the group loses all three rights (5 to
    // 0), and others get the absolute value 1, which makes 0601.
    EXPECT_TRUE(CFile(f).SetMode(E::fModeRemove | E::fModeExecute,
                                 E::fModeRemove | 7, 1));
    EXPECT_EQ(0601u, s_ModeOf(f));

    EXPECT_TRUE(CFile(f).SetMode());   // the defaults of a file
    EXPECT_EQ(0644u, s_ModeOf(f));

    E::TMode u, g, o;
    E::TSpecialModeBits s;
    EXPECT_TRUE(CFile(f).GetMode(&u, &g, &o, &s));
    EXPECT_EQ(6u, u);  EXPECT_EQ(4u, g);  EXPECT_EQ(4u, o);  EXPECT_EQ(0u, s);

    // Relative and absolute changes are tried separately, and with the ignore flag both succeed on
    // a missing entry. Without the flag the same absolute change fails.
    EXPECT_TRUE(CFile(Path("missing")).SetMode(E::fModeAdd | 1, E::fModeNoChange,
        E::fModeNoChange, 0, E::fSetModeEntry | E::fSetModeIgnoreMissing));
    EXPECT_TRUE(CFile(Path("missing")).SetMode(7, 0, 0, 0,
        E::fSetModeEntry | E::fSetModeIgnoreMissing));
    EXPECT_FALSE(CFile(Path("missing")).SetMode(7, 0, 0));
}

TEST_F(FileAttr, SetModeTreeDeepestFirst)
{
    ASSERT_EQ(0, mkdir(Path("t").c_str(), 0700));
    ASSERT_EQ(0, mkdir(Path("t/sub").c_str(), 0700));
    WriteFile("t/a", "");
    WriteFile("t/sub/b", "");
    CDir dir(Path("t"));
    // The three flags together reach the directory itself, its files and its subdirectories at
    // both levels, so all four paths end up as 0750.
    EXPECT_TRUE(dir.SetMode(7, 5, 0, 0, E::fSetModeEntry | E::fSetModeRecursive
                            | E::fSetModeSubdirs));
    for (const char* p : { "t", "t/sub", "t/a", "t/sub/b" })
        EXPECT_EQ(0750u, s_ModeOf(Path(p))) << p;

    // files only, no recursion: the directory and its subdirectory keep theirs
    EXPECT_TRUE(dir.SetMode(6, 0, 0, 0, E::fSetModeFiles));
    EXPECT_EQ(0600u, s_ModeOf(Path("t/a")));
    EXPECT_EQ(0750u, s_ModeOf(Path("t/sub")));
    EXPECT_EQ(0750u, s_ModeOf(Path("t/sub/b")));
    EXPECT_EQ(0750u, s_ModeOf(Path("t")));
    // a directory that cannot be listed
    EXPECT_FALSE(CDir(Path("nope")).SetMode(7, 0, 0, 0, E::fSetModeAll));
}

TEST_F(FileAttr, Umask)
{
    mode_t old = umask(022);
    E::TMode u, g, o;
    E::GetUmask(&u, &g, &o);
    EXPECT_EQ(0u, u);  EXPECT_EQ(2u, g);  EXPECT_EQ(2u, o);
    E::SetUmask(E::fModeDefault, 7, 7);
    // umask() returns the previous mask while setting a new one, so this reads the result of
    // SetUmask() and restores the process's mask in one step. The default for the user part is 0,
    // which gives 077.
    EXPECT_EQ(077u, (unsigned) umask(old));
}

TEST_F(FileAttr, Times)
{
    std::string f = WriteFile("f", "");
    ASSERT_EQ(0, symlink("f", Path("l").c_str()));
    // Two different times in the past, so that swapping modification and access time would be
    // noticed.
    time_t past = 1000000000, older = 900000000;
    EXPECT_TRUE(CFile(f).SetTimeT(&past, &older));
    time_t m = 0, a = 0;
    EXPECT_TRUE(CFile(f).GetTimeT(&m, &a));
    EXPECT_EQ(past, m);
    EXPECT_EQ(older, a);

    // the link's own times and those of its target
    CTime link_mod;
    // GetTime() looks at the link, which was made just now and is therefore newer than past,
    // whereas GetTimeT() below follows it to the file and finds past.
    EXPECT_TRUE(CDirEntry(Path("l")).GetTime(&link_mod));
    EXPECT_GT(link_mod.GetTimeT(), past);
    EXPECT_TRUE(CDirEntry(Path("l")).GetTimeT(&m));
    EXPECT_EQ(past, m);

    // SetTime with only the modification time keeps the access time
    CTime when(2020, 1, 2, 3, 4, 5, 6000, CTime::eZoneUniversal);
    EXPECT_TRUE(CFile(f).SetTime(&when));
    CTime mod(CTime::eInitEmpty, CTime::eZoneUniversal);
    EXPECT_TRUE(CFile(f).GetTime(&mod));
    EXPECT_EQ(when.GetTimeT(), mod.GetTimeT());
    // 6000 ns are exactly 6 microseconds, so the value survives a system call that counts in
    // microseconds.
    EXPECT_EQ(6000, mod.NanoSecond());
    EXPECT_TRUE(CFile(f).GetTimeT(0, &a));
    EXPECT_EQ(older, a);
    // Succeeds without changing the times. The check against ten seconds after when, three lines
    // down, depends on that: with the current time set, the file would be newer.
    EXPECT_TRUE(CFile(f).SetTime());

    EXPECT_TRUE(CFile(f).IsNewer(past, E::eAbsent_Throw));
    EXPECT_FALSE(CFile(f).IsNewer(when.GetTimeT() + 10, E::eAbsent_Throw));
    // The last argument decides what a missing file means: newer, not newer, or an exception.
    EXPECT_TRUE(CFile(Path("missing")).IsNewer(past, E::eAbsent_Newer));
    EXPECT_FALSE(CFile(Path("missing")).IsNewer(past, E::eAbsent_NotNewer));
    EXPECT_THROW(CFile(Path("missing")).IsNewer(past, E::eAbsent_Throw), CFileException);
    EXPECT_TRUE(CFile(f).IsNewer(Path("missing"), E::fOnlyThis_Newer));
    // With both contradictory flags given, the "newer" answer wins.
    EXPECT_TRUE(CFile(f).IsNewer(Path("missing"),
                                 E::fOnlyThis_Newer | E::fOnlyThis_NotNewer));
    EXPECT_FALSE(CFile(Path("missing")).IsNewer(f, E::fOnlyOther_NotNewer));
    EXPECT_TRUE(CFile(Path("m1")).IsNewer(Path("m2"), E::fNeither_Newer));
    try {
        // No flag covers the missing entry, so there is no answer to return and IsNewer() has to
        // throw.
        CFile(f).IsNewer(Path("missing"), 0);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::eNotExists, e.GetErrCode());
        EXPECT_EQ("Directory entry does not exist", e.GetMsg());
    }
}

TEST_F(FileAttr, Owner)
{
    std::string f = WriteFile("f", "");
    std::string owner, group;
    unsigned int uid = 99, gid = 99;
    EXPECT_TRUE(CFile(f).GetOwner(&owner, &group, eLinks_Follow, &uid, &gid));
    EXPECT_EQ(getuid(), uid);
    std::string expected = CUnixFeature::GetUserNameByUID(getuid());
    // A user id without an entry in the user database is reported as its decimal number, so the
    // expected name depends on the account that runs the test.
    EXPECT_EQ(expected.empty() ? NStr::UIntToString(uid) : expected, owner);
    // Asking for neither the owner nor the group name is refused as an invalid argument, as is
    // setting neither of them below.
    EXPECT_FALSE(CFile(f).GetOwner(0, 0));
    EXPECT_EQ(CVornError::eInvalidArgument, CVornError::GetLast()->Code());

    EXPECT_FALSE(CFile(f).SetOwner("", ""));
    EXPECT_EQ(CVornError::eInvalidArgument, CVornError::GetLast()->Code());
    // our own numeric id is always allowed, database entry or not
    EXPECT_TRUE(CFile(f).SetOwner(NStr::UIntToString(getuid()), "",
                                  eLinks_Follow, &uid));
    EXPECT_EQ(getuid(), uid);
    EXPECT_FALSE(CFile(f).SetOwner("no such user name here"));
    EXPECT_NE(std::string::npos, CVornError::GetLast()->Extra().find("Invalid owner name"));
}

TEST(FileSpecialDirs, HomeAndCwd)
{
    const char* old = getenv("HOME");
    // The text is copied at once, because the setenv() calls below may invalidate the pointer from
    // getenv(). After that, old only tells whether the variable existed.
    std::string saved = old ? old : "";
    setenv("HOME", "/h", 1);
    EXPECT_EQ("/h/", CDir::GetHome());
    setenv("HOME", "", 1);
    // An empty HOME is taken as it is and gives an empty path; only a variable that is not set
    // leads to the user database. A nonempty value gets a trailing slash, as "/h/" shows.
    EXPECT_EQ("", CDir::GetHome());
    unsetenv("HOME");
    EXPECT_FALSE(CDir::GetHome().empty());   // from the user database
    if (old) setenv("HOME", saved.c_str(), 1);

    std::string cwd = CDir::GetCwd();
    EXPECT_TRUE(CDirEntry::IsAbsolutePath(cwd));
    EXPECT_FALSE(CDir::SetCwd("/no/such/dir/here"));
    EXPECT_NE(std::string::npos,
              CVornError::GetLast()->Extra().find("CDir::SetCwd(): Cannot change directory to"));
    // The failed SetCwd() must leave the process in the directory it was in.
    EXPECT_EQ(cwd, CDir::GetCwd());
}

TEST(FileExceptions, CodesAndErrno)
{
    CFileException e3(DIAG_COMPILE_INFO, 0, (CFileException::EErrCode) 3, "x");
    EXPECT_STREQ("eInvalid", e3.GetErrCodeString());
    CFileException e2(DIAG_COMPILE_INFO, 0, CFileException::eNotExists, "x");
    EXPECT_STREQ("eNotExists", e2.GetErrCodeString());
    EXPECT_STREQ("CFileException", e2.GetType());

    errno = ENOENT;
    CFileErrnoException fe(DIAG_COMPILE_INFO, 0, CFileErrnoException::eFileLock, "y");
    // Overwrites errno after construction, so ENOENT can only come from the value that the
    // exception saved.
    errno = EACCES;
    EXPECT_EQ(ENOENT, fe.GetErrno());
    EXPECT_STREQ("eFileLock", fe.GetErrCodeString());
    EXPECT_STREQ("CFileErrnoException", fe.GetType());
    std::ostringstream report;
    fe.ReportExtra(report);
    EXPECT_EQ(std::string("errno = 2: ") + strerror(ENOENT), report.str());
    CFileErrnoException copy(fe);
    EXPECT_EQ(ENOENT, copy.GetErrno());
    EXPECT_EQ(CFileErrnoException::eFileLock, copy.GetErrCode());
    try {
        // Throw() has to throw the complete class: thrown as a base class, the object would miss
        // this handler and lose its saved errno.
        copy.Throw();
    } catch (const CFileErrnoException& thrown) {
        EXPECT_EQ(ENOENT, thrown.GetErrno());
    }
    const CException& base = fe;
    EXPECT_STREQ("eFileLock", base.GetErrCodeString());
}
