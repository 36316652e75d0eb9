// The atlas (lock, sizes, mappings, buffers, search path) and the path
// and name functions.

#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Checks the atlas and the path functions against small files in temporary directories. An atlas
// test makes a CSeqDBAtlasHolder, takes the atlas from it and passes a CSeqDBLockHold to the calls
// that ask for one. Holders alive at the same time share one atlas, and with it the recorded file
// sizes and the open mappings, so a test that needs fresh answers must first let the earlier
// holder go. The path tests mostly call free functions on strings; only the search along the path
// also needs files and TOVINDB.
std::string s_Sub(CSeqDB_Substring s)
{
    return s.GetString();
}

// Sets TOVINDB for one test and puts the old value back.
class CTovinDbVariable
{
public:
    // Null removes the variable for the test, which is not the same as setting it to an empty
    // string.
    explicit CTovinDbVariable(const char* value)
    {
        // The value is copied because the pointer from getenv may stop being valid once setenv or
        // unsetenv changes the environment.
        if (const char* old = getenv("TOVINDB"))
            m_Old.reset(new std::string(old));
        if (value)
            setenv("TOVINDB", value, 1);
        else
            unsetenv("TOVINDB");
    }
    // Objects in one scope are destroyed in reverse order, so two of them nest: the later one puts
    // back what the earlier one had set, then the earlier one restores the original.
    ~CTovinDbVariable()
    {
        if (m_Old)
            setenv("TOVINDB", m_Old->c_str(), 1);
        else
            unsetenv("TOVINDB");
    }

private:
    // Null means the variable was not set at all, so the destructor can tell that from a set but
    // empty value.
    std::unique_ptr<std::string> m_Old;
};

}  // namespace

TEST(SeqDBAtlas, BuffersAreCountedAndReturned)
{
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    // Nothing handed out: any address is "returned".
    int unrelated = 0;
    EXPECT_TRUE(atlas.Free(reinterpret_cast<const char*>(&unrelated), locked));
    // A request for zero bytes must still return a buffer with at least one writable byte, as the
    // next line stores into it.
    char* one = atlas.Alloc(0, locked);
    one[0] = 'x';
    char* two = atlas.Alloc(100, locked);
    EXPECT_EQ(0, two[99]);
    // With two buffers out, an unknown address gives false. The same call gives true before the
    // first Alloc and after the last Free.
    EXPECT_FALSE(atlas.Free(reinterpret_cast<const char*>(&unrelated), locked));
    // True here means that the address was a known buffer, not that none are left: `two` is still
    // out.
    EXPECT_TRUE(atlas.Free(one, locked));
    EXPECT_TRUE(atlas.Free(two, locked));
    EXPECT_TRUE(atlas.Free(reinterpret_cast<const char*>(&unrelated), locked));
}

TEST(SeqDBAtlas, FileSizesAreAskedOnce)
{
    CTempDir dir;
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    const std::string path = dir.Path() + "/late";
    // Starts at -1 so that the 0 checked below proves the failed call wrote the length.
    std::int64_t length = -1;
    EXPECT_FALSE(atlas.GetFileSize(path, length, locked));
    EXPECT_EQ(0, length);
    // The atlas has already recorded the file as absent, so creating it now must not change the
    // answer for as long as this atlas lives.
    WriteBytes(path, "abc");
    EXPECT_FALSE(atlas.DoesFileExist(path, locked));
    {
        // A second claim shares the atlas and its answers.
        CSeqDBAtlasHolder other(false, nullptr);
        EXPECT_EQ(&atlas, &other.Get());
        CSeqDBLockHold theirs(other.Get());
        EXPECT_FALSE(other.Get().DoesFileExist(path, theirs));
    }
    // The file really is there: the simple accessor does not go by the answer recorded in the
    // atlas.
    EXPECT_TRUE(CSeqDB_SimpleAccessor().DoesFileExist(path));
}

TEST(SeqDBAtlas, NewAtlasAfterTheLastHolder)
{
    CTempDir dir;
    const std::string path = dir.Path() + "/late";
    {
        // This holder must be gone before the second one is made. If it were still alive, both
        // would share one atlas and the recorded "absent" would hide the new file.
        CSeqDBAtlasHolder holder(false, nullptr);
        CSeqDBLockHold locked(holder.Get());
        EXPECT_FALSE(holder.Get().DoesFileExist(path, locked));
    }
    WriteBytes(path, "abc");
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBLockHold locked(holder.Get());
    std::int64_t length = 0;
    EXPECT_TRUE(holder.Get().GetFileSize(path, length, locked));
    EXPECT_EQ(3, length);
}

TEST(SeqDBAtlas, IndexMappingsAreSharedOthersAreNot)
{
    CTempDir dir;
    // The directory name contains ".pin", which is enough to make the .psq file inside it count as
    // an index file. The extension alone does not decide.
    const std::string index_dir = dir.Path() + "/in.pin.d";
    std::filesystem::create_directory(index_dir);
    WriteBytes(dir.Path() + "/v.pin", "index");
    WriteBytes(dir.Path() + "/v.psq", "sequence");
    WriteBytes(index_dir + "/v.psq", "counts as an index file");
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    const int before = atlas.GetOpenedFilesCount();
    {
        CSeqDBFileMemMap a(atlas, dir.Path() + "/v.pin"), b(atlas, dir.Path() + "/v.pin");
        a.Init();
        b.Init();
        EXPECT_EQ(a.GetFileDataPtr(dir.Path() + "/v.pin", 0),
                  b.GetFileDataPtr(dir.Path() + "/v.pin", 0));
        CSeqDBFileMemMap c(atlas, dir.Path() + "/v.psq"), d(atlas, dir.Path() + "/v.psq");
        c.Init();
        d.Init();
        EXPECT_NE(c.GetFileDataPtr(dir.Path() + "/v.psq", 0),
                  d.GetFileDataPtr(dir.Path() + "/v.psq", 0));
        // The two maps of v.pin share one mapping and the two of v.psq have one each: 1 + 2 = 3.
        EXPECT_EQ(before + 3, atlas.GetOpenedFilesCount());
        CSeqDBFileMemMap e(atlas, index_dir + "/v.psq");
        e.Init();
        EXPECT_EQ(before + 4, atlas.GetOpenedFilesCount());
    }
    // The ordinary mappings went with their maps; the shared ones stay.
    EXPECT_EQ(before + 2, atlas.GetOpenedFilesCount());
}

TEST(SeqDBAtlas, MappingAMissingFile)
{
    CTempDir dir;
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBFileMemMap m(atlas, dir.Path() + "/none.psq");
    try {
        m.Init();
        FAIL() << "mapped a missing file";
    } catch (const CSeqDBException& e) {
        EXPECT_EQ(CSeqDBException::eFileErr, e.GetErrCode());
        EXPECT_EQ("TOVINDB", e.GetModule());
        // The count is read after the failure, so the failed attempt must leave it equal to the
        // number put in the message.
        EXPECT_EQ("Cannot memory map " + dir.Path() + "/none.psq. Number of files opened: "
                      + std::to_string(atlas.GetOpenedFilesCount()),
                  e.GetMsg());
    }
    EXPECT_FALSE(m.IsMapped());
}

// Reading mapped pages that lie wholly past the end of a file raises SIGBUS on POSIX systems, so
// Init has to refuse a file that no longer has its recorded length.
TEST(SeqDBAtlas, FileCutSinceItWasFound)
{
    CTempDir dir;
    const std::string path = dir.Path() + "/v.psq";
    WriteBytes(path, std::string(100, 'x'));
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    // Makes the atlas record the length as 100. Asked for the first time after the cut, it would
    // be 10 and nothing would disagree.
    EXPECT_TRUE(atlas.DoesFileExist(path, locked));
    std::filesystem::resize_file(path, 10);
    CSeqDBFileMemMap m(atlas, path);
    try {
        m.Init();
        FAIL() << "mapped a file shorter than its recorded length";
    } catch (const CSeqDBException& e) {
        EXPECT_EQ("Error: File (" + path + ") is shorter than when it was found.", e.GetMsg());
    }
    EXPECT_FALSE(m.IsMapped());
}

// Tokens on one thread nest, while repeated Lock calls with the same token count once. The inner
// token's end must not release what the outer one holds, and a single Unlock of the outer one must
// let the other thread in.
TEST(SeqDBAtlas, LockTokensNestAcrossTokens)
{
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold outer(atlas);
    atlas.Lock(outer);
    atlas.Lock(outer);
    {
        CSeqDBLockHold inner(atlas);
        atlas.Lock(inner);
    }
    // 1: the other thread waits for the lock, 2: it has it.
    std::atomic<int> state(0);
    std::thread t([&] {
        CSeqDBLockHold theirs(atlas);
        state = 1;
        atlas.Lock(theirs);
        state = 2;
    });
    while (state == 0)
        std::this_thread::yield();
    // Gives the other thread time to get the lock wrongly. A state of 2 after this would mean that
    // the inner token had released it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1, state.load());
    // Undoes both Lock calls made with `outer`. If they were counted separately, the join below
    // would never return.
    atlas.Unlock(outer);
    t.join();
    EXPECT_EQ(2, state.load());
}

TEST(SeqDBAtlas, SearchPathIsCwdEnvironmentThenRegistry)
{
    // Keeps the first expectation independent of the environment the test is started in.
    CTovinDbVariable unset(nullptr);
    const std::string cwd = CDirEntry::NormalizePath(CDir::GetCwd(), eLinks_Follow);
    // The environment and registry parts are both empty here, yet their separators stay, hence the
    // two colons.
    EXPECT_EQ(cwd + "::", CSeqDBAtlas::GenerateSearchPath());
    CTempDir dir;
    // The path must come out as the directory itself, though the test makes no x in it.
    CTovinDbVariable set((dir.Path() + "/x/..").c_str());
    EXPECT_EQ(cwd + ":" + CDirEntry::NormalizePath(dir.Path(), eLinks_Follow) + ":",
              CSeqDBAtlas::GenerateSearchPath());
}

TEST(SeqDBPaths, CuttingNames)
{
    // SeqDB_RemoveExtn cuts only extensions it knows, and case matters: .pal and .nin go, while
    // .PAL, .xal and .psq stay. A name that is nothing but ".pal" is kept whole. For "/nr" the
    // directory part is empty, not "/", so it looks the same as for a name without a slash.
    struct {
        const char* in;
        const char* no_dir;
        const char* no_file;
        const char* no_extn;
    } cases[] = {
        {"/x/db/nr.pal", "nr.pal", "/x/db", "/x/db/nr"},
        {"nr.nin", "nr.nin", "", "nr"},
        {"/x/dir/", "", "/x/dir", "/x/dir/"},
        {"/nr", "nr", "", "/nr"},
        {".pal", ".pal", "", ".pal"},
        {"a.pal", "a.pal", "", "a"},
        {"a.PAL", "a.PAL", "", "a.PAL"},
        {"a.xal", "a.xal", "", "a.xal"},
        {"a.psq", "a.psq", "", "a.psq"},
    };
    for (const auto& c : cases) {
        const std::string s = c.in;
        EXPECT_EQ(c.no_dir, s_Sub(SeqDB_RemoveDirName(CSeqDB_Substring(s)))) << c.in;
        EXPECT_EQ(c.no_file, s_Sub(SeqDB_RemoveFileName(CSeqDB_Substring(s)))) << c.in;
        EXPECT_EQ(c.no_extn, s_Sub(SeqDB_RemoveExtn(CSeqDB_Substring(s)))) << c.in;
    }

    // The delimiter at the end yields no empty third piece: after "a" and "b" the rest is empty
    // and the next call returns false.
    const std::string text = "a:b:";
    CSeqDB_Substring rest(text), front;
    EXPECT_TRUE(SeqDB_SplitString(rest, front, ':'));
    EXPECT_EQ("a", s_Sub(front));
    EXPECT_TRUE(SeqDB_SplitString(rest, front, ':'));
    EXPECT_EQ("b", s_Sub(front));
    EXPECT_TRUE(rest.Empty());
    EXPECT_FALSE(SeqDB_SplitString(rest, front, ':'));
}

TEST(SeqDBPaths, JoiningNames)
{
    const std::string ext = "pal";
    const CSeqDB_Substring extn(ext);
    // One separator is put between the parts whether or not the directory ends in one. An empty
    // file name gives the directory alone, without the extension, and an absolute file name
    // replaces the directory.
    struct {
        const char* dir;
        const char* file;
        bool        with_extn;
        const char* out;
    } cases[] = {
        {"/x/", "nr", false, "/x/nr"},
        {"/x", "nr", true, "/x/nr.pal"},
        {"/x", "", true, "/x"},
        {"", "nr", false, "nr"},
        {"/x", "/abs/nr", true, "/abs/nr.pal"},
    };
    for (const auto& c : cases) {
        const std::string d = c.dir, f = c.file;
        // Old content shows whether the result replaces the string or is appended to it.
        std::string out = "stale";
        SeqDB_CombinePath(CSeqDB_Substring(d), CSeqDB_Substring(f), c.with_extn ? &extn : nullptr,
                          out);
        EXPECT_EQ(c.out, out) << c.dir << " + " << c.file;
    }
    EXPECT_EQ("/x/nr.pin", CSeqDB_Path(CSeqDB_BasePath("/x/nr"), 'p', 'i', 'n').GetPathStr());
    EXPECT_EQ("a/b/c", SeqDB_MakeOSPath("a\\b/c"));

    std::string a;
    SeqDB_JoinDelim(a, "A", "; ");
    // An empty piece adds neither text nor delimiter, so the result is not "A; ; B".
    SeqDB_JoinDelim(a, "", "; ");
    SeqDB_JoinDelim(a, "B", "; ");
    EXPECT_EQ("A; B", a);

    std::string q;
    SeqDB_CombineAndQuote({"with space", "plain"}, q);
    EXPECT_EQ("\"with space\" plain", q);
}

TEST(SeqDBPaths, SplittingQuotedNames)
{
    // A closing quote ends a name even with no space after it. An empty quoted name is dropped
    // when quotes are stripped but kept when they are retained, and an unclosed quote runs to the
    // end of the text.
    struct {
        const char*              text;
        bool                     with_quotes;
        std::vector<std::string> names;
    } cases[] = {
        {"a b \"c d\"", false, {"a", "b", "c d"}},
        {"a b \"c d\"", true, {"a", "b", "\"c d\""}},
        {"  a   b ", false, {"a", "b"}},
        {"\"c d\"e", false, {"c d", "e"}},
        {"x \"\" y", false, {"x", "y"}},
        {"x \"\" y", true, {"x", "\"\"", "y"}},
        {"\"open", false, {"open"}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        std::vector<CTempString> views;
        SeqDB_SplitQuoted(text, views, c.with_quotes);
        std::vector<std::string> got(views.begin(), views.end());
        EXPECT_EQ(c.names, got) << c.text;
    }
}

TEST(SeqDBPaths, VolumeOrder)
{
    // As text, db.09 comes before db.10 and db.10 before db.9. Without .pin the last name ties
    // with /a/db.09, and the whole path then puts the shorter one first.
    std::vector<std::string> vols = {"/b/db.10", "/a/db.09", "/c/db.9", "/z/aa", "/a/db.09.pin"};
    std::sort(vols.begin(), vols.end(), SeqDB_CompareVolume);
    // By file name without extension, then by the whole path; numbers as text.
    EXPECT_EQ((std::vector<std::string>{"/z/aa", "/a/db.09", "/a/db.09.pin", "/b/db.10",
                                        "/c/db.9"}),
              vols);
}

TEST(SeqDBPaths, FileExtensions)
{
    std::vector<std::string> extn = {"stale"};
    SeqDB_GetFileExtensions(true, extn);
    ASSERT_EQ(18u, extn.size());
    EXPECT_EQ("pal", extn.front());
    EXPECT_EQ("psq", extn[3]);
    EXPECT_EQ("ptd", extn.back());
    // Reuses the filled vector: if the call appended, extn[1] would still be an entry of the first
    // list.
    SeqDB_GetFileExtensions(false, extn);
    EXPECT_EQ("nin", extn[1]);
}

TEST(SeqDBPaths, SearchAlongThePath)
{
    CTempDir one, two;
    WriteBytes(two.Path() + "/db.pin", "x");
    WriteBytes(two.Path() + "/al.pal", "x");
    WriteBytes(one.Path() + "/plain.txt", "x");
    CTovinDbVariable set((one.Path() + ":" + two.Path()).c_str());
    {
        CSeqDBAtlasHolder holder(false, nullptr);
        CSeqDBAtlas& atlas = holder.Get();
        CSeqDBLockHold locked(atlas);
        std::string used;
        // Only the second directory has db.pin. The result is the path without the extension,
        // ready for the caller to add one.
        EXPECT_EQ(two.Path() + "/db", SeqDB_FindTovinDBPath("db", 'p', &used, false, atlas, locked));
        EXPECT_EQ(atlas.GetSearchPath(), used);
        EXPECT_NE(std::string::npos, used.find(one.Path() + ":" + two.Path() + ":"));
        // With 'n' the .pin file does not count, and a failed search gives an empty string, not an
        // exception.
        EXPECT_EQ("", SeqDB_FindTovinDBPath("db", 'n', nullptr, false, atlas, locked));
        // Here the name is looked up exactly as written, extension included, and so is the result.
        EXPECT_EQ(two.Path() + "/db.pin",
                  SeqDB_FindTovinDBPath("db.pin", '-', nullptr, true, atlas, locked));
    }
    EXPECT_EQ(two.Path() + "/db", SeqDB_ResolveDbPathNoExtension("db", 'p'));
    // An alias file is enough: al has a .pal and no .pin.
    EXPECT_EQ(two.Path() + "/al", SeqDB_ResolveDbPathNoExtension("al", 'p'));
    EXPECT_EQ("", SeqDB_ResolveDbPathNoExtension("db", 'n'));
    EXPECT_EQ(one.Path() + "/plain.txt", SeqDB_ResolveDbPath("plain.txt"));
    EXPECT_EQ(two.Path() + "/db.pin", SeqDB_ResolveDbPath(two.Path() + "/db.pin"));
    EXPECT_EQ("", SeqDB_ResolveDbPath("none"));
}
