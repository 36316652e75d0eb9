// The built program with saved search strategies: a strategy it exported
// repeats the search, and a strategy it cannot use ends the run with a
// message, never a crash.
#include "rpstovin_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

typedef vorn_test::SProgramRun SResult;

std::string s_Slurp(const fs::path& path)
{
    return vorn_test::ReadFile(path.string());
}

void s_Put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

size_t s_Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

class RpsTovinStrategy : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        m_Dir = fs::temp_directory_path()
                / ("rpstovin_strategy_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        for (const auto& entry : fs::directory_iterator(EXAMPLE_DIR))
            fs::copy_file(entry.path(), m_Dir / entry.path().filename());
        // Queries are never looked up anywhere.
        s_Put(m_Dir / "rpstovin.ini", "[TOVIN]\nDATA_LOADERS=none\n");
    }
    void TearDown(void) override { fs::remove_all(m_Dir); }

    /// The program in the test directory; `env` holds NAME=value words.
    SResult Run(const std::vector<std::string>& args, const std::string& env = "")
    {
        std::vector<std::pair<std::string, std::string>> set;
        std::istringstream words(env);
        for (std::string w; words >> w;) {
            const size_t eq = w.find('=');
            set.emplace_back(w.substr(0, eq), eq == std::string::npos ? "" : w.substr(eq + 1));
        }
        return vorn_test::RunRpsTovin(m_Dir.string(), args, set);
    }

    /// The program's own strategy for `args`, with its report.
    std::string Export(const std::vector<std::string>& args, std::string* report = nullptr)
    {
        std::vector<std::string> all = {"-query", "query.fa", "-db", "profiles",
                                        "-export_search_strategy", "saved.asn"};
        all.insert(all.end(), args.begin(), args.end());
        SResult r = Run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        if (report)
            *report = r.out;
        return s_Slurp(m_Dir / "saved.asn");
    }

    fs::path m_Dir;
};

// An exported strategy, imported again, gives the same search and output.
TEST_F(RpsTovinStrategy, ImportRepeatsTheExportedSearch)
{
    const std::vector<std::vector<std::string>> searches = {
        {"-outfmt", "6"},
        {"-outfmt", "7", "-evalue", "1e-60"},
        {"-outfmt", "0"},
        {"-outfmt", "6", "-query_loc", "31-200"},
        {"-outfmt", "6", "-seg", "yes", "-comp_based_stats", "0"},
    };
    for (const auto& search : searches) {
        std::string report;
        const std::string saved = Export(search, &report);
        SCOPED_TRACE(search[1] + (search.size() > 2 ? " " + search[2] : ""));
        ASSERT_NE(saved.find("Tovin4-request ::="), std::string::npos);
        std::vector<std::string> again = {"-import_search_strategy", "saved.asn"};
        again.insert(again.end(), search.begin(), search.begin() + 2);
        SResult r = Run(again);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(r.out, report);
    }
}

TEST_F(RpsTovinStrategy, OneStrategyPerQueryBatch)
{
    SResult r = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", "6",
                     "-export_search_strategy", "saved.asn"},
                    "BATCH_SIZE=1");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saved = s_Slurp(m_Dir / "saved.asn");
    std::ifstream query(m_Dir / "query.fa");
    size_t queries = 0;
    for (std::string line; std::getline(query, line);)
        queries += !line.empty() && line[0] == '>';
    EXPECT_GT(queries, 2u);
    EXPECT_EQ(s_Count(saved, "Tovin4-request ::="), queries);
}

TEST_F(RpsTovinStrategy, CommandLineOverridesTheStrategy)
{
    Export({"-query_loc", "31-200"});
    // The query given wins, and the strategy's range is not applied to it.
    SResult full = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", "6"});
    SResult r = Run({"-import_search_strategy", "saved.asn", "-query", "query.fa", "-outfmt", "6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Overriding query in saved strategy"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, full.out);

    SResult db = Run({"-import_search_strategy", "saved.asn", "-db", "profiles", "-outfmt", "6"});
    EXPECT_EQ(db.status, 0) << db.err;
    EXPECT_NE(db.err.find("Overriding database/subject in saved strategy"), std::string::npos);
}

// Strategies come from outside: each case is one thing a file may hold
// that the program cannot use.
TEST_F(RpsTovinStrategy, StrategiesThatCannotBeUsed)
{
    const std::string head =
        "Tovin4-request ::= { body queue-search { program \"tovinp\", service \"rpstovin\", ";
    const std::string locs = "queries seq-loc-list { whole local str \"nosuch\" }, ";
    const std::string db = "subject database \"profiles\"";
    std::string scores;
    for (int i = 0; i < 28 * 3; ++i)
        scores += (i ? ", " : "") + std::string("1");
    auto pssm = [&](const std::string& list) {
        return head
               + "queries pssm { pssm { isProtein TRUE, numRows 28, numColumns 3, query seq { "
                 "id { local str \"q\" }, inst { repr raw, mol aa, length 3, seq-data iupacaa "
                 "\"ACD\" } }, finalData { scores { "
               + list + " }, lambda { 3, 10, -1 }, kappa { 1, 10, -1 }, h { 4, 10, -1 } } } }, "
               + db + " } }\n";
    };
    struct SCase {
        const char* what;
        std::string text;
        int         status;
        std::string message;
    } cases[] = {
        {"not a request", "no strategy here\n", 1, "Failed to read search strategy"},
        {"truncated", head + locs, 1, "Failed to read search strategy"},
        {"another body", "Tovin4-request ::= { body get-databases NULL }\n", 1,
         "No body in CTovin4_request"},
        {"matrix sizes and list disagree", pssm("1, 2"), 1,
         "PSSM has 28 rows and 3 columns, but its scores list holds 2 values"},
        {"matrix query", pssm(scores), 3,
         "PSSM found in saved strategy, but not supported for rpstovin"},
        {"unknown program", "Tovin4-request ::= { body queue-search { program \"nosuch\", "
                            "service \"weird\", " + locs + db + " } }\n",
         1, "Unsupported combination of program (nosuch) and service (weird)."},
        {"unknown option", head + locs + db
                               + ", algorithm-options { { name \"NoSuchThing\", value integer 3 } } } }\n",
         1, "NoSuchThing"},
        {"query not found", head + locs + db + " } }\n", 1,
         "Query of the saved strategy not found: lcl|nosuch"},
        {"subjects as locations", head + locs + "subject seq-loc-list { whole local str \"x\" } } }\n",
         1, "Invalid choice selection"},
        {"porvane query run locally", head + locs + db
                                          + ", program-options { { name \"PorvaneQuery\", value "
                                            "string \"human[orgn]\" } } } }\n",
         255, "Porvane query 'human[orgn]' will not be processed locally.\nPlease use the -remote option."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        s_Put(m_Dir / "bad.asn", c.text);
        SResult r = Run({"-import_search_strategy", "bad.asn"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // A stored range that selects nothing is refused, not searched.
    std::string saved = Export({"-query_loc", "31-200"});
    const size_t at = saved.find("value integer 30");
    ASSERT_NE(at, std::string::npos);
    saved.replace(at, 16, "value integer 250");
    s_Put(m_Dir / "bad.asn", saved);
    SResult r = Run({"-import_search_strategy", "bad.asn"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Invalid query range in saved strategy"), std::string::npos) << r.err;
}

}  // namespace
