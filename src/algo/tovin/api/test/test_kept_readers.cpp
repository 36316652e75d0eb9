// The database readers and volume lists kept across the batches of a
// program: kept while the files stay as they were, a thread's own.

#include "kept_readers.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using vorn::tovin_test::CTempDir;

const std::vector<std::vector<std::uint8_t>> kTwo = {{1, 4, 7, 10, 13, 16}, {3, 5, 9, 11, 15, 17}};
const std::vector<std::vector<std::uint8_t>> kThree = {
    {1, 4, 7, 10, 13, 16}, {3, 5, 9, 11, 15, 17}, {18, 2, 4, 6, 8, 10}};

TEST(KeptReaders, ReaderKeptWhileTheFilesStayAndRenewedWhenRewritten)
{
    CTempDir dir;
    const std::string db = dir.Path() + "/dom";
    seqdb_test::WriteProfileDatabase(dir.Path(), "dom", {{kTwo, "two"}});
    const CSeqDB* first = KeptProteinReader(db).GetPointer();
    EXPECT_EQ(first->GetNumOIDs(), 2);
    EXPECT_EQ(KeptProteinReader(db).GetPointer(), first);

    // Another thread gets a reader of its own.
    const CSeqDB* other = nullptr;
    std::thread([&] { other = KeptProteinReader(db).GetPointer(); }).join();
    EXPECT_NE(other, first);

    // The same name written again, now with three profiles: read anew,
    // whichever thread asks first.
    seqdb_test::WriteProfileDatabase(dir.Path(), "dom", {{kThree, "three"}});
    int oids = 0;
    std::thread([&] { oids = KeptProteinReader(db)->GetNumOIDs(); }).join();
    EXPECT_EQ(oids, 3);
    EXPECT_EQ(KeptProteinReader(db)->GetNumOIDs(), 3);
}

TEST(KeptReaders, VolumePathsFollowTheAliasFile)
{
    CTempDir dir;
    const std::string db = dir.Path() + "/set";
    const std::vector<std::string> two =
        seqdb_test::WriteProfileDatabase(dir.Path(), "set", {{kTwo, "a"}, {kTwo, "b"}});
    EXPECT_EQ(KeptProteinVolumePaths(db, true), two);
    EXPECT_EQ(KeptProteinVolumePaths(db, true), two);
    const std::vector<std::string> three = seqdb_test::WriteProfileDatabase(
        dir.Path(), "set", {{kTwo, "a"}, {kTwo, "b"}, {kThree, "c"}});
    EXPECT_EQ(KeptProteinVolumePaths(db, true), three);
    std::vector<std::string> direct;
    CSeqDB::FindVolumePaths(db, CSeqDB::eProtein, direct, nullptr, false, true);
    EXPECT_EQ(KeptProteinVolumePaths(db, false), direct);
}

// One volume is listed alike with and without the walk into alias files,
// an alias of aliases is not: whichever is asked first, each way gives what
// the reader's own search gives.
TEST(KeptReaders, VolumePathsWithAndWithoutTheWalk)
{
    CTempDir dir;
    seqdb_test::WriteProfileDatabase(dir.Path(), "one", {{kTwo, "one"}});
    seqdb_test::WriteProfileDatabase(dir.Path(), "set", {{kTwo, "a"}, {kThree, "b"}});
    seqdb_test::WriteAliasFile(dir.Path() + "/mid", {"set"}, "mid");
    seqdb_test::WriteAliasFile(dir.Path() + "/top", {"mid", "one"}, "top");
    const struct {
        const char* name;
        bool        ways_part;
    } cases[] = {{"one", false}, {"set", false}, {"mid", true}, {"top", true}};
    for (const auto& c : cases) {
        for (const bool walk_first : {false, true}) {
            const std::string db = dir.Path() + "/" + c.name;
            std::vector<std::string> walked, flat;
            CSeqDB::FindVolumePaths(db, CSeqDB::eProtein, walked, nullptr, true, true);
            CSeqDB::FindVolumePaths(db, CSeqDB::eProtein, flat, nullptr, false, true);
            EXPECT_EQ(c.ways_part, walked != flat) << c.name;
            if (walk_first) {
                EXPECT_EQ(KeptProteinVolumePaths(db, true), walked) << c.name;
            }
            EXPECT_EQ(KeptProteinVolumePaths(db, false), flat) << c.name;
            EXPECT_EQ(KeptProteinVolumePaths(db, true), walked) << c.name;
            EXPECT_EQ(KeptProteinVolumePaths(db, false), flat) << c.name;
        }
    }
}

TEST(KeptReaders, MissingDatabaseFailsEveryTime)
{
    CTempDir dir;
    const std::string db = dir.Path() + "/none";
    EXPECT_ANY_THROW(KeptProteinReader(db));
    EXPECT_ANY_THROW(KeptProteinReader(db));
    EXPECT_ANY_THROW(KeptProteinVolumePaths(db, true));
}

}  // namespace
}  // namespace tovin
}  // namespace vorn
