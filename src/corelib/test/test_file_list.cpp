// Directory listing, ordering of paths and finding files by pattern.

#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <fcntl.h>
#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;

class FileList : public CTempDirTest
{
protected:
    // Reduces a listing to its paths. A set is used because the system returns directory entries
    // in no particular order.
    std::set<std::string> Names(const CDir::TEntries& entries)
    {
        std::set<std::string> names;
        for (const auto& e : entries)
            names.insert(e->GetPath());
        return names;
    }
    // Sets up one entry of each kind the tests need: plain files, a directory and a link. The
    // ASSERTs require a void function, and they leave only this helper, not the test that calls
    // it.
    void MakeFiles(void)
    {
        for (const char* n : { "x.c", "x.h", "x.o", "abc" })
            WriteFile(n, "");
        ASSERT_EQ(0, mkdir(Path("sub").c_str(), 0700));
        ASSERT_EQ(0, symlink("x.c", Path("lnk").c_str()));
    }
};

TEST_F(FileList, EmptyDirectoryAndDots)
{
    // An empty directory still lists its two dot entries, with full paths, unless fEntriesSkipDots
    // is given.
    CDir dir(m_Dir);
    EXPECT_EQ((std::set<std::string>{ Path("."), Path("..") }),
              Names(dir.GetEntries()));
    EXPECT_TRUE(dir.GetEntries("", CDir::fEntriesSkipDots).empty());
}

TEST_F(FileList, Masks)
{
    MakeFiles();
    CDir dir(m_Dir);
    const int kFlags = CDir::fEntriesSkipDots | CDir::fEntriesNameOnly;
    std::set<std::string> all = { "x.c", "x.h", "x.o", "abc", "sub", "lnk" };
    // An empty mask, an empty list of masks and a list holding one empty mask all select
    // everything.
    EXPECT_EQ(all, Names(dir.GetEntries("", kFlags)));
    EXPECT_EQ(all, Names(dir.GetEntries(std::vector<std::string>(), kFlags)));
    EXPECT_EQ(all, Names(dir.GetEntries(std::vector<std::string>{ "" }, kFlags)));
    // An entry is taken if it matches at least one mask of the list.
    EXPECT_EQ((std::set<std::string>{ "x.c", "x.h" }),
              Names(dir.GetEntries(std::vector<std::string>{ "*.c", "*.h" }, kFlags)));
    EXPECT_EQ(std::set<std::string>{ "abc" },
              Names(dir.GetEntries("A*", kFlags | CDir::fEntriesNoCase)));
    EXPECT_TRUE(dir.GetEntries("A*", kFlags).empty());

    // An exclusion outweighs a match: x.o fits "x.*" but is dropped by "*.o".
    CMaskFileName mask;
    mask.Add("x.*");
    mask.AddExclusion("*.o");
    EXPECT_EQ((std::set<std::string>{ "x.c", "x.h" }), Names(dir.GetEntries(mask, kFlags)));

    // full paths, and objects of each entry's class
    CDir::TEntries objs = dir.GetEntries("", CDir::fEntriesSkipDots
                                         | CDir::fEntriesMakeObjects);
    for (const auto& e : objs) {
        ASSERT_EQ(0u, e->GetPath().find(m_Dir + "/"));
        std::string name = e->GetPath().substr(m_Dir.size() + 1);
        // The link is expected as a link although it leads to a file, so listing must not follow
        // it.
        CDirEntry::EType want = name == "sub" ? CDirEntry::eEntry_Dir
                              : name == "lnk" ? CDirEntry::eEntry_Link
                                              : CDirEntry::eEntry_File;
        EXPECT_EQ(want, e->GetObjectType()) << name;
    }
}

TEST_F(FileList, MissingDirectory)
{
    CDir dir(Path("missing"));
    // GetEntries returns an empty list for a directory it cannot read, just as for one with no
    // matches. GetEntriesPtr tells the two apart by returning null, or throws when asked to.
    EXPECT_TRUE(dir.GetEntries().empty());
    EXPECT_EQ(nullptr, dir.GetEntriesPtr());
    try {
        dir.GetEntriesPtr("", CDir::fEntriesThrowOnError);
        ADD_FAILURE() << "no exception";
    } catch (const CFileErrnoException& e) {
        EXPECT_EQ(CFileErrnoException::eFile, e.GetErrCode());
        // The path in the message ends with a slash that the caller did not give.
        EXPECT_EQ("Cannot read directory " + Path("missing") + "/", e.GetMsg());
        EXPECT_EQ(ENOENT, e.GetErrno());
    }
}

TEST(FileOrder, CompareDirEntries)
{
    std::vector<std::string> v = { "c.b", "a.b", "b.a" };
    // The extension decides first, so b.a leads. The other two share "b" and are ordered by base
    // name, a before c.
    std::sort(v.begin(), v.end(),
              SCompareDirEntries(SCompareDirEntries::eSortExt, SCompareDirEntries::eSortBase));
    EXPECT_EQ((std::vector<std::string>{ "b.a", "a.b", "c.b" }), v);
    SCompareDirEntries by_name(SCompareDirEntries::eSortName);
    // Only the names are compared, so equal names in different directories are equivalent. A
    // strict ordering must then answer false both ways, as std::sort requires.
    EXPECT_FALSE(by_name("/x/a.b", "/y/a.b"));
    EXPECT_FALSE(by_name("/y/a.b", "/x/a.b"));
    SCompareDirEntries by_dir(SCompareDirEntries::eSortDir, SCompareDirEntries::eSortPath);
    // Both lie in /x, so the first criterion is a tie and the second one decides.
    EXPECT_TRUE(by_dir("/x/b", "/x/c"));
    EXPECT_TRUE(SCompareDirEntries(SCompareDirEntries::eSortPath)("a", "ab"));
    // A criterion outside the enumeration raises an exception instead of counting as a tie.
    EXPECT_THROW(SCompareDirEntries((SCompareDirEntries::ESort) 9)("a", "b"),
                 CCoreException);
}

TEST_F(FileList, FindFiles)
{
    MakeFiles();
    ASSERT_EQ(0, mkdir(Path("sub/deep").c_str(), 0700));
    WriteFile("sub/y.c", "");
    WriteFile("sub/deep/z.c", "");
    // A directory whose name would suit a file as well, for the checks of fFindFiles and
    // fFindDirs.
    ASSERT_EQ(0, mkdir(Path("sub/c").c_str(), 0700));

    // Collects the results in a set, so that the checks do not depend on the order of the search.
    auto found = [](const std::string& pattern, TFindFlags flags) {
        std::list<std::string> result;
        FindFiles(pattern, result, flags);
        return std::set<std::string>(result.begin(), result.end());
    };
    EXPECT_EQ((std::set<std::string>{ Path("x.c"), Path("x.h"), Path("x.o") }),
              found(Path("x.*"), 0));
    // The link to x.c is not found: its own name is matched, not that of its target.
    EXPECT_EQ((std::set<std::string>{ Path("x.c") }), found(Path("*.c"), 0));
    EXPECT_EQ((std::set<std::string>{ Path("sub/y.c") }), found(Path("*/y.c"), 0));
    // only non-directories, or only directories, on the last component
    EXPECT_EQ((std::set<std::string>{ Path("sub/y.c") }), found(Path("s*/?.c"), fFindFiles));
    EXPECT_EQ((std::set<std::string>{ Path("sub/c") }), found(Path("sub/c"), fFindDirs));
    // The type filter applies also when the last component has no wildcard.
    EXPECT_TRUE(found(Path("sub/c"), fFindFiles).empty());
    // recursion matches the last component below its directory too
    EXPECT_EQ((std::set<std::string>{ Path("x.c"), Path("sub/y.c"),
                                      Path("sub/deep/z.c") }),
              found(Path("*.c"), fFindFiles | fFindRecursive));

    // a relative pattern gives absolute paths
    int saved = open(".", O_RDONLY);
    ASSERT_EQ(0, chdir(m_Dir.c_str()));
    // The search must run while m_Dir is the current directory. Its results are absolute, so they
    // can be compared after going back.
    std::set<std::string> rel = found("sub/*.c", 0);
    ASSERT_EQ(0, fchdir(saved));
    close(saved);
    EXPECT_EQ((std::set<std::string>{ Path("sub/y.c") }), rel);

    // The root has no last component to match, so nothing is found.
    EXPECT_TRUE(found("/", 0).empty());
}

TEST_F(FileList, FindThroughUnlistableDirectory)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ASSERT_EQ(0, mkdir(Path("locked").c_str(), 0700));
    ASSERT_EQ(0, mkdir(Path("locked/open").c_str(), 0700));
    WriteFile("locked/open/f.txt", "");
    // Mode 0100 allows passing through the directory but not listing it. Components without
    // wildcards must therefore be entered by name, not looked up in a listing.
    ASSERT_EQ(0, chmod(Path("locked").c_str(), 0100));
    std::list<std::string> result;
    FindFiles(Path("locked/open/*.txt"), result, 0);
    // Restored before the check, so that the directory can be listed and removed again.
    chmod(Path("locked").c_str(), 0700);
    EXPECT_EQ(std::list<std::string>{ Path("locked/open/f.txt") }, result);
}

TEST_F(FileList, FindFilesInDirReportsBeforeDescending)
{
    ASSERT_EQ(0, mkdir(Path("a").c_str(), 0700));
    WriteFile("a/f", "");
    // A vector and not a set, because this test is about the order of the calls.
    std::vector<std::string> names;
    CFindFileNamesFunc<std::vector<std::string> > func(names);
    // Empty lists of masks accept every name. The directory a is reported first, and its content
    // follows.
    FindFilesInDir(CDir(m_Dir), std::vector<std::string>(),
                   std::vector<std::string>(), func, fFindRecursive);
    EXPECT_EQ((std::vector<std::string>{ Path("a"), Path("a/f") }), names);
}
