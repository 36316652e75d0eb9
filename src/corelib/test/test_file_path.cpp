// Path strings of directory entries: splitting, joining, normalising,
// absolute and relative forms, links.

#include <corelib/vornerror.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using vorn_test::CTempDirTest;

// Checks how path strings are cut up, joined, cleaned and turned into absolute or relative ones,
// mostly through tables of input and expected output. The FilePath tests work on strings and need
// no particular files. The FileLinks tests build links in a temporary directory, because following
// a link depends on what is on disk. Functions ending in Ex are also given Windows forms such as
// D:\x, on whatever system the test runs.
TEST(FilePath, ResetKeepsLoneRootOnly)
{
    EXPECT_EQ("/",   CDirEntry("/").GetPath());
    EXPECT_EQ("",    CDirEntry("//").GetPath());
    EXPECT_EQ("a",   CDirEntry("a/").GetPath());
    EXPECT_EQ("a/b", CDirEntry("a/b//").GetPath());
}

// The extension starts at the last dot of the last component: libz.so.1 gives .1, and .profile is
// all extension with an empty base. A dot in a directory name does not count, and a trailing slash
// leaves base and extension empty.
TEST(FilePath, SplitPath)
{
    struct { const char* path; const char* dir; const char* base; const char* ext; }
    cases[] = {
        { "/usr/lib/libz.so.1", "/usr/lib/", "libz.so", ".1" },
        { ".profile",           "",          "",        ".profile" },
        { "a/b/",               "a/b/",      "",        "" },
        { "file",               "",          "file",    "" },
        { "a.b/c",              "a.b/",      "c",       "" },
    };
    for (const auto& c : cases) {
        std::string dir, base, ext;
        CDirEntry::SplitPath(c.path, &dir, &base, &ext);
        EXPECT_EQ(c.dir, dir) << c.path;
        EXPECT_EQ(c.base, base) << c.path;
        EXPECT_EQ(c.ext, ext) << c.path;
    }
    std::string disk, dir, base, ext;
    CDirEntry::SplitPathEx("D:\\x\\y.txt", &disk, &dir, &base, &ext);
    EXPECT_EQ("D:", disk);
    EXPECT_EQ("\\x\\", dir);
    EXPECT_EQ("y", base);
    EXPECT_EQ(".txt", ext);
    // With no place to put the disk, it stays at the front of the directory instead of being lost.
    CDirEntry::SplitPathEx("D:\\x\\y.txt", 0, &dir);
    EXPECT_EQ("D:\\x\\", dir);
}

TEST(FilePath, MakePathAndGetDir)
{
    // A slash and a dot are added where missing and not doubled where present.
    EXPECT_EQ("a/b.txt", CDirEntry::MakePath("a", "b", "txt"));
    EXPECT_EQ("a/b.txt", CDirEntry::MakePath("a/", "b", ".txt"));
    EXPECT_EQ("b",       CDirEntry::MakePath("", "b"));
    // A bare name is taken to lie in the current directory, unless the caller asks for an empty
    // result. An empty path gives an empty directory in either case.
    EXPECT_EQ("./", CDirEntry("file").GetDir());
    EXPECT_EQ("",   CDirEntry("file").GetDir(CDirEntry::eEmptyPath_Empty));
    EXPECT_EQ("",   CDirEntry("").GetDir());
    EXPECT_EQ("/a/", CDirEntry("/a/b").GetDir());
    CDirEntry e("/x/name.tar.gz");
    EXPECT_EQ("name.tar.gz", e.GetName());
    // Just the last extension is cut off, so .tar stays in the base.
    EXPECT_EQ("name.tar", e.GetBase());
    EXPECT_EQ(".gz", e.GetExt());
}

TEST(FilePath, ConcatAndAbsolute)
{
    // An empty first part adds no separator of its own, so /x stays absolute. ConcatPathEx() below
    // drops that slash and gives x.
    EXPECT_EQ("/x",   CDirEntry::ConcatPath("", "/x"));
    EXPECT_EQ("a/b",  CDirEntry::ConcatPath(" a ", " b "));
    // One leading separator of the second part is absorbed by the join, the other is kept.
    EXPECT_EQ("a//b", CDirEntry::ConcatPath("a", "//b"));
    // A disk ending in a colon gets no separator, since D:x and D:\x mean different places.
    EXPECT_EQ("D:x",  CDirEntry::ConcatPathEx("D:", "x"));
    EXPECT_EQ("x",    CDirEntry::ConcatPathEx("", "/x"));
    // The separator follows the style already used in the first part.
    EXPECT_EQ("a\\b\\c", CDirEntry::ConcatPathEx("a\\b", "c"));
    EXPECT_EQ("a/c",  CDirEntry::ConcatPathEx("a", "c"));

    EXPECT_TRUE(CDirEntry::IsAbsolutePath("/a"));
    EXPECT_FALSE(CDirEntry::IsAbsolutePath(""));
    EXPECT_FALSE(CDirEntry::IsAbsolutePath("a/b"));
    // A single leading backslash or a disk without a separator still depends on the current disk
    // or directory, so neither is absolute. Double separators at the start name a host and are.
    struct { const char* path; bool abs; } ex[] = {
        { "\\x", false }, { "\\\\host", true }, { "//host/x", true },
        { "D:/x", true }, { "D:\\x", true }, { "D:x", false }, { "", false },
        { "/a", true },
    };
    for (const auto& c : ex)
        EXPECT_EQ(c.abs, CDirEntry::IsAbsolutePathEx(c.path)) << c.path;
    // A relative path gets this system's separators and is normalised: a/b/../c becomes a/c. An
    // absolute one is returned as it was.
    EXPECT_EQ("a/c", CDirEntry::ConvertToOSPath("a\\b\\..\\c"));
    EXPECT_EQ("D:\\x", CDirEntry::ConvertToOSPath("D:\\x"));
}

TEST(FilePath, NormalizeWithoutLinks)
{
    // A .. cancels the name before it: a/../b gives b. At the root it is dropped, so /.. gives /,
    // but at the start of a relative path it has to stay, as in ../../a. A path that cancels out
    // completely becomes a dot, while an empty one stays empty.
    struct { const char* in; const char* out; } cases[] = {
        { "", "" }, { "///", "/" }, { ".", "." }, { "./", "." }, { "..", ".." },
        { "/..", "/" }, { "a/../..", ".." }, { "a/./b", "a/b" },
        { "a//b/", "a/b" }, { "a/../b", "b" }, { "a/..", "." },
        { "../../a", "../../a" }, { "./a", "a" }, { "/../a", "/a" },
        { "/a/b/../../..", "/" }, { "/a/./b/.", "/a/b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, CDirEntry::NormalizePath(c.in)) << "'" << c.in << "'";
}

TEST(FilePath, RelativePaths)
{
    // The source is a directory with or without a trailing slash. In the target, a last name
    // without a slash is an entry inside its parent: from /a/b to /a/c/f.txt, one .. leaves b,
    // then c/f.txt follows. Hence /a to /a gives ../a, while /a/b to /a/b/ gives an empty string.
    struct { const char* from; const char* to; const char* out; } cases[] = {
        { "/a/b",  "/a/c/f.txt", "../c/f.txt" },
        { "/a/b",  "/a/b/f",     "f" },
        { "/",     "/a/b",       "a/b" },
        { "/a",    "/a",         "../a" },
        { "/a/b",  "/a/b/",      "" },
        { "/a/b/", "/a/b/c/d",   "c/d" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, CDirEntry::CreateRelativePath(c.from, c.to))
            << c.from << " -> " << c.to;
    }
    // Each side in turn is relative, and both are refused, as there is no common root to compare
    // from.
    for (auto args : { std::make_pair("a", "/b"), std::make_pair("/a", "b") }) {
        try {
            CDirEntry::CreateRelativePath(args.first, args.second);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(CFileException::eRelativePath, e.GetErrCode());
        }
    }
}

TEST(FilePath, AbsolutePaths)
{
    EXPECT_EQ("/w/x", CDirEntry::CreateAbsolutePath("x", "/w"));
    EXPECT_EQ("/w/y", CDirEntry::CreateAbsolutePath("x/../y", "/w/"));
    // An absolute path ignores the base, so even the relative base rel is accepted here. The same
    // base throws below, where it is needed.
    EXPECT_EQ("/a/b", CDirEntry::CreateAbsolutePath("/a/./b", "rel"));
    try {
        CDirEntry::CreateAbsolutePath("x", "rel");
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::eRelativePath, e.GetErrCode());
        EXPECT_NE(std::string::npos,
                  e.GetMsg().find("2nd parameter must represent absolute path: rel"));
    }
    // an executable-relative path lands in the directory of the test program
    std::string exe_rel = CDirEntry::CreateAbsolutePath(
        "x", CDirEntry::eRelativeTo_Exe);
    EXPECT_TRUE(CDirEntry::IsAbsolutePath(exe_rel));
    // A value outside the supported ones gives an empty string, not an exception.
    EXPECT_EQ("", CDirEntry::CreateAbsolutePath("x", (CDirEntry::ERelativeToWhat) 7));
}

TEST(FilePath, MatchesMask)
{
    // An empty list of masks accepts any name; otherwise one matching mask is enough.
    EXPECT_TRUE(CDirEntry::MatchesMask("a.txt", {}));
    EXPECT_FALSE(CDirEntry::MatchesMask("a.txt", { "*.c", "*.h" }));
    EXPECT_TRUE(CDirEntry::MatchesMask("a.h", { "*.c", "*.h" }));
    EXPECT_TRUE(CDirEntry::MatchesMask("A.H", { "*.h" }, NStr::eCaseIgnore));
}

TEST(FilePath, CreateObjectClasses)
{
    // Files, directories and links get an object of their own type. A pipe has no such class here,
    // so its object reports an unknown type.
    struct { CDirEntry::EType type; CDirEntry::EType obj; } cases[] = {
        { CDirEntry::eEntry_File, CDirEntry::eEntry_File },
        { CDirEntry::eEntry_Dir,  CDirEntry::eEntry_Dir },
        { CDirEntry::eEntry_Link, CDirEntry::eEntry_Link },
        { CDirEntry::eEntry_Pipe, CDirEntry::eEntry_Unknown },
    };
    for (const auto& c : cases) {
        // The caller owns the object returned.
        std::unique_ptr<CDirEntry> e(CDirEntry::CreateObject(c.type, "p"));
        EXPECT_EQ(c.obj, e->GetObjectType());
        EXPECT_EQ("p", e->GetPath());
    }
}

class FileLinks : public CTempDirTest {};

TEST_F(FileLinks, NormalizeFollowsLinks)
{
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    ASSERT_EQ(0, mkdir(Path("e").c_str(), 0700));
    ASSERT_EQ(0, symlink("d", Path("l").c_str()));
    ASSERT_EQ(0, symlink(Path("e").c_str(), Path("m").c_str()));
    // The target d is relative, so it is read from the directory that holds the link. The target
    // of m is absolute and replaces the path up to the link.
    EXPECT_EQ(Path("d/x"), CDirEntry::NormalizePath(Path("l/x"), eLinks_Follow));
    EXPECT_EQ(Path("e/x"), CDirEntry::NormalizePath(Path("m/x"), eLinks_Follow));
    // without following, the link stays
    EXPECT_EQ(Path("l/x"), CDirEntry::NormalizePath(Path("l/./x")));
}

TEST_F(FileLinks, LinkCycleStopsWithError)
{
    // a and b point to each other, so following them never reaches a real entry.
    ASSERT_EQ(0, symlink("b", Path("a").c_str()));
    ASSERT_EQ(0, symlink("a", Path("b").c_str()));
    vorn_test::CDiagCapture capture;
    std::string result = CDirEntry::NormalizePath(Path("a/x"), eLinks_Follow);
    EXPECT_EQ(CVornError::eTooManySymbolicLinkLevels,
              CVornError::GetLast()->Code());
    // The result is still a usable string: the directory and the last component survive. Which of
    // the two links it stops at is left open.
    EXPECT_NE(std::string::npos, result.find(m_Dir));
    EXPECT_EQ('x', result.back());
    auto posts = capture.Posts();
    // One message for the whole resolution, not one for each level.
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(108, posts[0].err_code);
    EXPECT_EQ(1, posts[0].err_subcode);
    EXPECT_NE(std::string::npos,
              posts[0].text.find("Reached symlink depth limit 1024 when resolving "));
}

TEST_F(FileLinks, DereferenceLinkAndPath)
{
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    WriteFile("d/f", "x");
    ASSERT_EQ(0, symlink("d/f", Path("l1").c_str()));
    ASSERT_EQ(0, symlink("l1", Path("l2").c_str()));
    CDirEntry e(Path("l2"));
    e.DereferenceLink();
    // The chain is followed to its end, l2 to l1 to d/f, with each relative target joined to the
    // directory of its link.
    EXPECT_EQ(Path("d/f"), e.GetPath());
    // LookupLink() takes a single step and returns the target as stored. An entry that is not a
    // link gives an empty string.
    EXPECT_EQ("l1", CDirEntry(Path("l2")).LookupLink());
    EXPECT_EQ("", CDirEntry(Path("d/f")).LookupLink());

    // a link to itself: stops once the same target comes back
    ASSERT_EQ(0, symlink("self", Path("self").c_str()));
    CDirEntry self(Path("self"));
    self.DereferenceLink();
    EXPECT_EQ(Path("self"), self.GetPath());

    // a link in a middle component
    ASSERT_EQ(0, symlink("d", Path("dl").c_str()));
    CDirEntry mid(Path("dl/f"));
    // The last component f is a plain file, so the link to resolve sits in front of it.
    // DereferencePath() is used because it handles the components before the last as well.
    mid.DereferencePath();
    EXPECT_EQ(Path("d/f"), mid.GetPath());
}

TEST_F(FileLinks, NearestExistingParent)
{
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    // Climbs past the missing z, y and x to the first directory that exists.
    EXPECT_EQ(Path("d"), CDirEntry::GetNearestExistingParentDir(Path("d/x/y/z")));
    // The missing q is cancelled by the .. after it, so the search ends in the temporary
    // directory.
    EXPECT_EQ(m_Dir, CDirEntry::GetNearestExistingParentDir(Path("q/../nope")));
    EXPECT_THROW(CDirEntry::GetNearestExistingParentDir(""), CFileException);
}
