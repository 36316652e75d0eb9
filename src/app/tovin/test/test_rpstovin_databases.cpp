// The built program on writer-made copies of the example database: split
// into volumes, culled, and with damaged sequence files.
#include "example_db.hpp"
#include "rpstovin_run.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace vorn;

namespace {

std::string s_Slurp(const std::string& path)
{
    return vorn_test::ReadFile(path);
}

typedef vorn_test::SProgramRun SOutcome;

// The example database is built once for the whole suite and only read by the tests, while the
// files made from it are written anew in a directory of each test's own. A test calls Fresh first
// and hands the directory it returns to Run.
class RpsTovinDatabases : public ::testing::Test
{
protected:
    static void SetUpTestSuite(void) { s_Db = new example_db::SExampleDb(example_db::BuildExampleDb()); }
    static void TearDownTestSuite(void)
    {
        delete s_Db;
        s_Db = nullptr;
    }

    void SetUp(void) override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep test processes running at the same time
        // out of each other's directories. An earlier process may have had the same id, so SetUp
        // clears the path before creating it.
        m_Dir = (fs::temp_directory_path()
                 / ("rpstovin_db_" + std::to_string(getpid()) + "_" + info->name()))
                    .string();
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }
    void TearDown(void) override { fs::remove_all(m_Dir); }

    /// A fresh directory with the example's profiles in `volumes` volumes.
    std::string Fresh(const std::string& name, int volumes)
    {
        const std::string dir = m_Dir + "/" + name;
        // A name used again gives the same path with its old content gone, so a loop can ask for
        // one name repeatedly and start from undamaged files each time. Paths from an earlier call
        // with that name then refer to the new copy.
        fs::remove_all(dir);
        fs::create_directories(dir);
        example_db::WriteExampleDb(dir, *s_Db);
        // The single-volume files have to go before the volumes are written, or both forms of the
        // database would lie side by side. Only names whose stem is exactly "profiles" are
        // removed; files with other stems stay.
        if (volumes > 1) {
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().stem() == "profiles")
                    fs::remove(entry.path());
            example_db::WriteExampleVolumes(dir, *s_Db, volumes);
        }
        // The temporary stream is closed at the end of this statement, so the settings are on disk
        // before the program starts.
        std::ofstream(dir + "/rpstovin.ini") << "[TOVIN]\nDATA_LOADERS=none\n";
        return dir;
    }

    /// The program on the example's queries in `dir`; `args` holds
    /// blank-separated words.
    SOutcome Run(const std::string& dir, const std::string& args)
    {
        std::vector<std::string> words{"-query", "query.fa", "-db", "profiles"};
        std::istringstream in(args);
        // Words are split at blanks with no quoting, so an option value that itself contains a
        // blank cannot be passed this way.
        for (std::string word; in >> word;)
            words.push_back(word);
        return vorn_test::RunRpsTovin(dir, words);
    }

    static example_db::SExampleDb* s_Db;
    std::string                     m_Dir;
};

example_db::SExampleDb* RpsTovinDatabases::s_Db = nullptr;

// A multiset ignores the order of the lines but counts repeated ones, and its sorted order is what
// std::includes requires.
std::multiset<std::string> s_Rows(const std::string& text)
{
    std::multiset<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        rows.insert(line);
    return rows;
}

// Culling keeps, of the hits that pile up on one stretch of a query, the
// best ones; it is the same on one volume and on several, with or without
// the rescoring, in every report.
TEST_F(RpsTovinDatabases, CullingOnEveryVolumeCount)
{
    for (const char* cbs : {"1", "0"}) {
        const std::string plain = "-outfmt 6 -comp_based_stats " + std::string(cbs);
        const std::string one = Fresh("one", 1);
        const SOutcome all = Run(one, plain);
        ASSERT_EQ(all.status, 0) << all.err;
        const SOutcome culled = Run(one, plain + " -culling_limit 1");
        ASSERT_EQ(culled.status, 0) << culled.err;
        const std::multiset<std::string> kept = s_Rows(culled.out);
        const std::multiset<std::string> every = s_Rows(all.out);
        EXPECT_FALSE(kept.empty()) << cbs;
        // Strictly fewer rows: the example must contain at least one hit that culling drops, or
        // the comparisons below would prove nothing.
        EXPECT_LT(kept.size(), every.size()) << cbs;
        // Whole lines are compared, so a kept hit must also show the same scores and positions as
        // in the unculled run.
        EXPECT_TRUE(std::includes(every.begin(), every.end(), kept.begin(), kept.end()))
            << culled.out;
        // Five queries: each of those with hits keeps its best one.
        std::set<std::string> queries;
        for (const std::string& row : kept)
            queries.insert(row.substr(0, row.find('\t')));
        EXPECT_EQ(queries.size(), 4u) << culled.out;

        for (int volumes : {3, 50}) {
            const std::string split = Fresh("split" + std::to_string(volumes), volumes);
            for (const char* threads : {"1", "2"}) {
                const SOutcome run =
                    Run(split, plain + " -culling_limit 1 -num_threads " + threads);
                EXPECT_EQ(run.status, 0) << run.err;
                // Rows are compared without regard to order, so this checks which hits survive,
                // not how the report sorts them.
                EXPECT_EQ(s_Rows(run.out), kept) << volumes << " volumes, threads " << threads;
            }
        }
        const SOutcome twice = Run(one, plain + " -culling_limit 2");
        EXPECT_EQ(twice.status, 0) << twice.err;
        // A limit of 2 may keep the same number of rows as a limit of 1, hence no strict
        // comparison.
        EXPECT_GE(s_Rows(twice.out).size(), kept.size());
    }
    const std::string one = Fresh("formats", 1);
    for (const char* format : {"0", "5", "7", "11", "15"}) {
        const SOutcome run = Run(one, std::string("-culling_limit 1 -outfmt ") + format);
        EXPECT_EQ(run.status, 0) << format << ": " << run.err;
        EXPECT_FALSE(run.out.empty()) << format;
    }
}

// A damaged sequence file ends the run with the reader's error naming the
// file, on one volume or in a volume of several.
TEST_F(RpsTovinDatabases, DamagedSequenceFile)
{
    // `base` is the path of one volume without its extension and `oids` the number of sequences in
    // that volume. `says` continues the expected message directly after `base`, which is why each
    // text starts with ".psq)".
    struct SDamage {
        const char*                                  name;
        std::function<void(const std::string& base, size_t oids)> damage;
        const char*                                  says;
    };
    const std::vector<SDamage> damages = {
        {"sequence file missing", [](const std::string& base, size_t) { fs::remove(base + ".psq"); },
         ".psq) not found."},
        {"sequence file cut short",
         [](const std::string& base, size_t) { fs::resize_file(base + ".psq", 100); },
         ".psq) is damaged"},
        {"index offsets past the sequence file",
         [](const std::string& base, size_t count) {
             // Every sequence offset moved past the end keeps the lengths
             // the profile file checks.
             const std::string pin = s_Slurp(base + ".pin");
             // Opening for both reading and writing keeps the existing content; output mode alone
             // would empty the index.
             std::fstream f(base + ".pin", std::ios::in | std::ios::out | std::ios::binary);
             for (size_t k = 0; k <= count; ++k) {
                 // The offsets are the last count + 1 four-byte numbers of the index. With count 3
                 // and a file of 200 bytes they start at 184, 188, 192 and 196.
                 const size_t at = pin.size() - 4 * (count + 1 - k);
                 std::uint32_t v = 0;
                 // The bytes are stored highest first; the cast to unsigned char stops values from
                 // 0x80 up from being sign-extended into the higher bytes.
                 for (int b = 0; b < 4; ++b)
                     v = v << 8 | static_cast<unsigned char>(pin[at + b]);
                 // Adding one constant to all offsets leaves their differences alone: 1 and 291
                 // become 1000001 and 1000291, still 290 apart.
                 v += 1000000;
                 f.seekp(static_cast<std::streamoff>(at));
                 for (int b = 3; b >= 0; --b)
                     f.put(static_cast<char>(v >> (8 * b) & 0xff));
             }
         },
         ".psq) is damaged"},
        {"residue codes outside the alphabet",
         [](const std::string& base, size_t) {
             // The separators stay, so the offsets still fit.
             std::string psq = s_Slurp(base + ".psq");
             for (char& c : psq)
                 if (c != 0)
                     c = static_cast<char>(0xc8);
             std::ofstream(base + ".psq", std::ios::binary | std::ios::trunc) << psq;
         },
         ".psq) is damaged: OID "},
        {"sequence file of random bytes",
         [](const std::string& base, size_t) {
             // The fixed seed gives the same bytes on every run, so a failure can be repeated.
             std::mt19937 rng(4096);
             std::string psq(4096, '\0');
             for (char& c : psq)
                 c = static_cast<char>(rng() & 0xff);
             std::ofstream(base + ".psq", std::ios::binary | std::ios::trunc) << psq;
         },
         ".psq) is damaged"},
    };
    for (const SDamage& d : damages) {
        for (const char* options : {"-outfmt 6", "-outfmt 6 -comp_based_stats 0",
                                    "-outfmt 5 -num_threads 2"}) {
            for (int volumes : {1, 3}) {
                // The copy is rebuilt for each combination, so one kind of damage never adds to
                // another.
                const std::string dir = Fresh("damaged", volumes);
                const std::string base =
                    dir + "/" + (volumes == 1 ? "profiles" : seqdb_test::VolumeName("profiles", 1));
                // The volume's share of the profiles, as the writer splits them.
                const size_t n = s_Db->families.size();
                // Multiplying before dividing matters for the rounding: with 50 profiles the
                // volume holds 33 - 16 = 17. A wrong count would make the offset case patch the
                // wrong bytes of the index.
                d.damage(base, volumes == 1 ? n : n * 2 / 3 - n / 3);
                const SOutcome run = Run(dir, options);
                const std::string where = std::string(d.name) + ", " + options + ", "
                    + std::to_string(volumes) + " volumes";
                EXPECT_EQ(run.status, 2) << where << "\n" << run.err;
                // `base` includes the directory and, for a split database, the volume's name, so
                // the error must point at the damaged volume and not just at the database.
                EXPECT_NE(run.err.find("TOVIN Database error: Error: File (" + base + d.says),
                          std::string::npos)
                    << where << "\n" << run.err;
            }
        }
    }
}

}  // namespace
