/*
 * Checks how data files are found through the configured directories and how a file's age is
 * compared with a version stamp. The fixture builds a small directory tree for each test and
 * resets both path parameters afterwards, so a test starts with no search path unless it sets one.
 */
#include <util/util_misc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace vorn;

namespace {

typedef VORN_PARAM_TYPE(VORN, DataPath) TDataPath;
typedef VORN_PARAM_TYPE(VORN, Data) TData;

class CDataDirs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        // The process id keeps test programs that run at the same time out of each other's
        // directories.
        m_Root = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn_data_" + std::to_string(getpid());
        // The empty entry comes first and creates the root, because mkdir does not create parents.
        for (const char* d : {"", "/a", "/b", "/c"}) mkdir((m_Root + d).c_str(), 0700);
        std::ofstream(m_Root + "/b/table.txt") << "b";
        std::ofstream(m_Root + "/c/table.txt") << "c";
        std::ofstream(m_Root + "/c/only_c.txt") << "c";
        // The same name is a directory under a and a file under c, so a search has to look at the
        // type and not just at the name.
        mkdir((m_Root + "/a/dirname").c_str(), 0700);
        std::ofstream(m_Root + "/c/dirname") << "file";
        symlink((m_Root + "/c/only_c.txt").c_str(), (m_Root + "/a/link.txt").c_str());
    }
    void TearDown() override
    {
        TDataPath::ResetDefault();
        TData::ResetDefault();
        std::string cmd = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(0, system(cmd.c_str()));
    }
    std::string m_Root;
};

} // namespace

TEST_F(CDataDirs, SearchOrderAndTypes)
{
    // The double colon leaves an empty item between the two directories, which must not disturb
    // the search.
    TDataPath::SetDefault(m_Root + "/a::" + m_Root + "/b");
    TData::SetDefault(m_Root + "/c");
    // The file exists in both b and c; the DataPath directories are searched before Data, so b
    // wins.
    EXPECT_EQ(m_Root + "/b/table.txt", g_FindDataFile("table.txt"));
    EXPECT_EQ(m_Root + "/c/only_c.txt", g_FindDataFile("only_c.txt"));
    EXPECT_EQ("", g_FindDataFile("missing.txt"));
    // the type decides: a directory does not serve as a file
    EXPECT_EQ(m_Root + "/c/dirname", g_FindDataFile("dirname"));
    EXPECT_EQ(m_Root + "/a/dirname", g_FindDataFile("dirname", CDirEntry::eEntry_Dir));
    // a link to a file is a file
    EXPECT_EQ(m_Root + "/a/link.txt", g_FindDataFile("link.txt"));
    EXPECT_EQ(m_Root + "/a/link.txt", g_FindDataFile("link.txt", CDirEntry::eEntry_Link));

    g_IgnoreDataFile("table.*");
    // The pattern is added twice, yet the single removal below is enough to make the file visible
    // again.
    g_IgnoreDataFile("table.*");
    EXPECT_EQ("", g_FindDataFile("table.txt"));
    g_IgnoreDataFile("table.*", false);
    EXPECT_EQ(m_Root + "/b/table.txt", g_FindDataFile("table.txt"));
}

TEST_F(CDataDirs, NothingSetMeansNoSearch)
{
    // The file is in the current directory and must still not be found by its bare name; an
    // absolute path works without a search.
    ASSERT_EQ(0, chdir((m_Root + "/b").c_str()));
    EXPECT_EQ("", g_FindDataFile("table.txt"));
    EXPECT_EQ(m_Root + "/c/table.txt", g_FindDataFile(m_Root + "/c/table.txt"));
    // Leaves the directory before TearDown deletes it.
    ASSERT_EQ(0, chdir("/"));
}

TEST_F(CDataDirs, DataFileAge)
{
    const std::string id = "# $Id: tables.inc 123 2017-10-10 13:00:13Z someone $";
    std::string file = m_Root + "/c/table.txt";
    struct utimbuf t;
    t.actime = t.modtime = 1470000000;    // 2016
    ASSERT_EQ(0, utime(file.c_str(), &t));
    // A file time in 2016 lies before the 2017 stamp, so the file is old; the 2018 time below lies
    // after it.
    EXPECT_TRUE(g_IsDataFileOld(file, id));
    t.actime = t.modtime = 1530000000;    // 2018
    ASSERT_EQ(0, utime(file.c_str(), &t));
    EXPECT_FALSE(g_IsDataFileOld(file, id));
    // A file that does not exist counts as old.
    EXPECT_TRUE(g_IsDataFileOld(m_Root + "/none", id));
    EXPECT_FALSE(g_IsDataFileOld(file, "# no stamp here at all"));
    EXPECT_FALSE(g_IsDataFileOld(file, "$Id: tables.inc 123 2017-10-10 13:00:13Z"));
    EXPECT_FALSE(g_IsDataFileOld(file, "$Id"));
}
