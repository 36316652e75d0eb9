// The built program, run as a user runs it: on the example database and on
// writer-made databases in a temporary directory, with query lookups off.
#include "example_db.hpp"
#include "rpstovin_run.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vorn;

namespace {

std::string s_ReadFile(const std::string& path)
{
    return vorn_test::ReadFile(path);
}

// Replaces the whole file, which the setups below rely on when they damage or rewrite a file that
// is already there. Binary mode passes the bytes through unchanged.
void s_WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

typedef vorn_test::SProgramRun SRun;

// Runs the program in `dir` with `args`, the test's environment plus `env`.
SRun s_Run(const std::string& dir, const std::vector<std::string>& args,
           const std::vector<std::pair<std::string, std::string>>& env = {})
{
    return vorn_test::RunRpsTovin(dir, args, env);
}

// Splits at line feeds and drops them; a line feed at the end of the text does not add an empty
// last line.
std::vector<std::string> s_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::string kExampleDir = EXAMPLE_DIR;
const std::string kKeptOutput = KEPT_OUTPUT;

TEST(RpsTovinExample, ReadmeCommandPrintsTheKeptLines)
{
    const std::string kept = s_ReadFile(kKeptOutput);
    // With an empty kept file, a run that prints nothing would pass the comparison below.
    ASSERT_FALSE(kept.empty());
    SRun run = s_Run(kExampleDir, {"-query", kExampleDir + "/query.fa", "-db",
                                   kExampleDir + "/profiles", "-outfmt", "6"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kept);

    // Each planted query hits its own families at e-value 0.01, the random
    // one nothing; chance hits are weaker.
    const example_db::SExampleDb db = example_db::BuildExampleDb();
    // The check of the planted families reads the kept lines, not the run's, so it also tests that
    // the stored file fits the database built in memory.
    std::vector<std::string> lines = s_Lines(kept);
    for (size_t q = 0; q < db.queries.size(); ++q) {
        // Query names count from 1 while `q` counts from 0: `db.queries[0]` is "query1".
        const std::string qid = "query" + std::to_string(q + 1);
        std::vector<std::string> hit;
        for (const std::string& line : lines) {
            std::vector<std::string> cols;
            std::istringstream in(line);
            for (std::string c; std::getline(in, c, '\t');)
                cols.push_back(c);
            // Stops the test before a short line is indexed: column 0 is the query, 1 the profile
            // and 10 the e-value, so fewer than 11 columns would be read out of bounds.
            ASSERT_EQ(cols.size(), 12u) << line;
            if (cols[0] == qid && std::stod(cols[10]) <= 0.01)
                hit.push_back(cols[1]);
        }
        std::vector<std::string> planted;
        for (int f : db.queries[q].families)
            planted.push_back(example_db::FamilyName(f));
        // The report and the planted list need not share an order, so both are sorted. Duplicates
        // stay in, so a family hit twice within the cutoff but planted once fails; for the random
        // query both lists must be empty.
        std::sort(hit.begin(), hit.end());
        std::sort(planted.begin(), planted.end());
        EXPECT_EQ(hit, planted) << qid;
    }
}

// The long help lists every option in its group, in registration order.
TEST(RpsTovinHelp, GroupsAndOptionsInOrder)
{
    SRun run = s_Run(kExampleDir, {"-help"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {
        "USAGE\n  rpstovin [-h] [-help] ",
        "DESCRIPTION\n   Reverse Position Specific TOVIN 2.7.1+\n",
        " *** Input query options\n", " -query <File_In>\n   Input file name\n",
        " -query_loc <String>\n",
        " *** General search options\n", " -db <String>\n   TOVIN database name\n",
        " -out <File_Out>\n", " -evalue <Real>\n",
        " -comp_based_stats <String>\n   Use composition-based statistics:\n"
        "       D or d: default (equivalent to 1 )\n",
        " *** Formatting options\n", " -outfmt <String>\n", " -show_gis\n",
        " -num_descriptions <Integer, >=0>\n", " -num_alignments <Integer, >=0>\n",
        " -line_length <Integer, >=1>\n", " -html\n",
        " *** Query filtering options\n", " -seg <String>\n", " -soft_masking <Boolean>\n",
        " -lcase_masking\n",
        " *** Restrict search or results\n", " -porvane_query <String>\n",
        " -qcov_hsp_perc <Real, 0..100>\n", " -max_hsps <Integer, >=1>\n",
        " -culling_limit <Integer, >=0>\n", " -best_hit_overhang <Real, (>0 and <0.5)>\n",
        " -best_hit_score_edge <Real, (>0 and <0.5)>\n", " -max_target_seqs <Integer, >=1>\n",
        " *** Statistical options\n", " -dbsize <Int8, >=0>\n", " -searchsp <Int8, >=0>\n",
        " -sum_stats <Boolean>\n",
        " *** Search strategy options\n", " -import_search_strategy <File_In>\n",
        " -export_search_strategy <File_Out>\n",
        " *** Extension options\n", " -xdrop_ungap <Real, (>0 and <1e+06)>\n",
        " -xdrop_gap <Real, (>0 and <1e+06)>\n", " -xdrop_gap_final <Real, (>0 and <1e+06)>\n",
        " -window_size <Integer, >=0>\n",
        " *** Miscellaneous options\n", " -parse_deflines\n",
        " -num_threads <Integer, >=0>\n   Number of threads to use in RPS TOVIN search:\n"
        "    0 (auto = num of databases)\n    1 (disable)\n"
        "    max number of threads = num of databases\n",
        " -remote\n", " -use_sw_tback\n"};
    // Each search starts where the last match ended, so a text that is present but stands before
    // its predecessor is reported as missing. New options have to be put into the list above at
    // their place in the help.
    size_t at = 0;
    for (const std::string& want : expected) {
        const size_t found = run.out.find(want, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << want;
        at = found + want.size();
    }
    // Options this program must not offer. The blank after each name keeps a longer option that
    // merely begins the same way from matching.
    for (const char* absent : {" -matrix ", " -gapopen ", " -word_size ", " -subject ", " -task "})
        EXPECT_EQ(run.out.find(absent), std::string::npos) << absent;
}

// One writer-made database per test directory, changed by the case.
struct SCase {
    const char*                                      name;
    std::vector<std::string>                         args;
    std::vector<std::pair<std::string, std::string>> env;
    // Changes the case's own copy of the files, whose directory it is given, before the run. It
    // may be null when the files are used as they are.
    std::function<void(const std::string& dir)>      setup;
    // In the cases below 0 is a finished run, 1 a refused argument, setting or query, 2 a database
    // that cannot be opened, 3 damaged profile data met by the engine, and 6 output that could not
    // be written.
    int                                              status;
    // Texts that must each occur somewhere in standard output, in no particular order. An empty
    // list checks nothing, whereas a list holding one empty text demands silence.
    std::vector<std::string>                         out_has;  // empty text: no output at all
    std::vector<std::string>                         err_has;
    // Texts that must not occur in standard output. The default lets the shorter rows leave it
    // out.
    std::vector<std::string>                         out_lacks = {};
};

// Fixture for the runs that need changed files. The example database is built in memory once for
// the suite and written to a fresh directory for each test; `Check` then copies that directory's
// files for every case, so a case can damage its copy without touching the next one's.
class RpsTovinRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite(void)
    {
        // Shared by the whole suite and only read: a case that needs other ids or titles copies it
        // first, changes the copy and writes that.
        s_Db = new example_db::SExampleDb(example_db::BuildExampleDb());
        s_Kept = s_ReadFile(kKeptOutput);
    }
    static void TearDownTestSuite(void)
    {
        delete s_Db;
        s_Db = nullptr;
    }

    void SetUp(void) override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests that run at the same time in separate
        // directories.
        m_Dir = (fs::temp_directory_path()
                 / ("rpstovin_run_" + std::to_string(getpid()) + "_" + info->name()))
                    .string();
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        // Written before any case runs, because `Check` copies whatever files lie here, the
        // settings file below included.
        example_db::WriteExampleDb(m_Dir, *s_Db);
        // Queries are never looked up anywhere.
        s_WriteFile(m_Dir + "/rpstovin.ini", "[TOVIN]\nDATA_LOADERS=none\n");
    }
    void TearDown(void) override { fs::remove_all(m_Dir); }

    // Runs one case in a new copy of the test's files. The comparisons are EXPECT ones, so a
    // failing case reports all its differences and the cases after it still run.
    void Check(const SCase& c)
    {
        // Starting from an empty directory keeps files that an earlier case added, moved or
        // damaged out of this one.
        fs::remove_all(m_Dir + "/case");
        fs::create_directories(m_Dir + "/case");
        const std::string dir = m_Dir + "/case";
        for (const auto& entry : fs::directory_iterator(m_Dir))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename());
        // Has to come after the copying, since setups edit, move or delete the copied files, and
        // before the run that is to see the result.
        if (c.setup)
            c.setup(dir);
        // The program runs inside the case's directory, so relative names such as "query.fa" and
        // "profiles" in the arguments mean the copies there.
        SRun run = s_Run(dir, c.args, c.env);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& want : c.out_has) {
            // An empty string is found in every text, so searching for it would prove nothing; it
            // stands for the stricter demand that nothing was printed.
            if (want.empty())
                EXPECT_EQ(run.out, "");
            else
                EXPECT_NE(run.out.find(want), std::string::npos) << want << "\n" << run.out;
        }
        for (const std::string& want : c.out_lacks)
            EXPECT_EQ(run.out.find(want), std::string::npos) << want << "\n" << run.out;
        // Here an empty text has no special meaning, and an empty list leaves standard error
        // unchecked even where the program warns.
        for (const std::string& want : c.err_has)
            EXPECT_NE(run.err.find(want), std::string::npos) << want << "\n" << run.err;
    }

    // Allocated in `SetUpTestSuite` and deleted in `TearDownTestSuite`, so it is valid in tests
    // and setups but not while static objects are being initialized.
    static example_db::SExampleDb* s_Db;
    static std::string              s_Kept;
    std::string                     m_Dir;
};

example_db::SExampleDb* RpsTovinRun::s_Db = nullptr;
std::string RpsTovinRun::s_Kept;

void s_Query(const std::string& dir, const std::string& text)
{
    s_WriteFile(dir + "/q.fa", text);
}

// The example's profiles in three volumes under the alias "profiles": the
// same database, searched volume by volume.
void s_WriteThreeVolumes(const std::string& dir, const example_db::SExampleDb& db)
{
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().stem() == "profiles")
            fs::remove(entry.path());
    example_db::WriteExampleVolumes(dir, db, 3);
}

// The database's files (and its volumes') moved to "my dir".
void s_MoveIntoDirWithBlank(const std::string& dir)
{
    fs::create_directories(dir + "/my dir");
    // Tests for a leading "profiles" rather than an equal stem, so volume files with more text
    // after that word move along with the alias file. The check for regular files passes over "my
    // dir" itself.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("profiles", 0) == 0)
            fs::rename(entry.path(), fs::path(dir) / "my dir" / entry.path().filename());
}

#if defined(__SANITIZE_THREAD__)
// GCC defines a macro for the thread sanitizer, while Clang answers through `__has_feature`. The
// inner `#if` stands on its own because a compiler without `__has_feature` could not parse it in a
// joint condition.
#  define VORN_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define VORN_TEST_THREAD_SANITIZER 1
#  endif
#endif

// The framework ends a run that spends more processor time: a minute, or
// twenty under the thread sanitizer, whose checks slow the rescoring some
// twentyfold.
void s_CpuMinute(const std::string& dir)
{
#ifdef VORN_TEST_THREAD_SANITIZER
    const char* seconds = "1200";
#else
    const char* seconds = "60";
#endif
    // Replaces the settings file copied by `Check`, so the line that turns query lookups off has
    // to be repeated along with the limit.
    s_WriteFile(dir + "/rpstovin.ini",
                std::string("[TOVIN]\nDATA_LOADERS=none\n[VORN]\nCpuTimeLimit=") + seconds + "\n");
}

// Relative names, resolved in the case's directory. A row that needs another database or query
// file spells out its arguments instead.
const std::vector<std::string> kStd = {"-query", "query.fa", "-db", "profiles"};

// The standard arguments followed by `more`; with an empty list they are the plain run in the
// default format.
std::vector<std::string> s_Args(std::vector<std::string> more)
{
    std::vector<std::string> args = kStd;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// As `s_Args`, but with the query file "q.fa", which is not among the copied files: the row's
// setup has to write it with `s_Query`.
std::vector<std::string> s_OnQuery(std::vector<std::string> more)
{
    std::vector<std::string> args = {"-query", "q.fa", "-db", "profiles"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Expected on standard error when the command line itself is refused, such as an unknown option or
// two options that exclude each other.
const char* const kUsage = "USAGE";
// Expected when the command line parses but an option's value or the query is then refused.
const char* const kManual = "Please refer to the TOVIN+ user manual.";

// Each row is a separate run of the program. Rows that expect `kept` claim that their setup or
// options leave the tabular report the same byte for byte wherever it is searched for, since the
// whole kept text must occur in the output.
TEST_F(RpsTovinRun, Cases)
{
    const std::string kept = s_Kept;
    const std::vector<SCase> cases = {
        {"readme command", s_Args({"-outfmt", "6"}), {}, nullptr, 0, {kept}, {}},
        {"TOVINDB names the directory",
         {"-query", "query.fa", "-db", "profiles", "-outfmt", "6"},
         {{"TOVINDB", "elsewhere"}},
         [](const std::string& dir) {
             fs::create_directories(dir + "/elsewhere");
             // The query is moved away and copied back below, so it ends up in both places. The
             // profiles are left in "elsewhere" alone, so the run can find them only through
             // TOVINDB, given relative to the working directory.
             fs::rename(dir + "/query.fa", dir + "/elsewhere/query.fa");
             for (const auto& entry : fs::directory_iterator(dir))
                 if (entry.path().stem() == "profiles")
                     fs::rename(entry.path(), fs::path(dir) / "elsewhere" / entry.path().filename());
             fs::copy_file(dir + "/elsewhere/query.fa", dir + "/query.fa");
         },
         0, {kept}, {}},
        {"version", {"-version"}, {}, nullptr, 0, {"rpstovin: 2.7.1+", "Package:"}, {}},
        {"short help", {"-h"}, {}, nullptr, 0, {"USAGE", "  rpstovin [-h] [-help] "}, {}},
        {"long help", {"-help"}, {}, nullptr, 0,
         {"USAGE", "  rpstovin [-h] [-help] ", "-db <String>", "-outfmt <String>"}, {}},
        {"unknown argument", s_Args({"-foo"}), {}, nullptr, 1, {},
         {kUsage, "Unknown argument: \"foo\""}},
        {"outfmt without value", s_Args({"-outfmt"}), {}, nullptr, 1, {},
         {kUsage, "Argument \"-outfmt\". Value is missing"}},
        {"no database", {"-query", "query.fa"}, {}, nullptr, 1, {""},
         {"TOVIN query/options error: Either a TOVIN database or subject sequence(s) must be "
          "specified",
          kManual}},
        {"outfmt six", s_Args({"-outfmt", "six"}), {}, nullptr, 1, {""},
         {"'six' is not a valid output format"}},
        {"outfmt 19", s_Args({"-outfmt", "19"}), {}, nullptr, 1, {""},
         {"Formatting choice is out of range"}},
        {"outfmt 17", s_Args({"-outfmt", "17"}), {}, nullptr, 1, {""},
         {"SAM format is only applicable to tovinn"}},
        {"seg with two values", s_Args({"-seg", "12 2.2"}), {}, nullptr, 1, {""},
         {"TOVIN query/options error: "}},
        // Not-a-number is refused as zero is.
        {"evalue +nan", s_Args({"-evalue", "+nan"}), {}, nullptr, 1, {""},
         {"TOVIN query/options error: expect value or cutoff score must be greater than zero"}},
        {"evalue -nan", s_Args({"-evalue", "-nan"}), {}, nullptr, 1, {""},
         {"TOVIN query/options error: expect value or cutoff score must be greater than zero"}},
        {"overhang with culling", s_Args({"-best_hit_overhang", "0.1", "-culling_limit", "1"}),
         {}, nullptr, 1, {}, {kUsage, "best_hit_overhang"}},
        {"targets with descriptions",
         s_Args({"-max_target_seqs", "5", "-num_descriptions", "5"}), {}, nullptr, 1, {},
         {kUsage, "max_target_seqs"}},
        {"porvane query without remote", s_Args({"-porvane_query", "x"}), {}, nullptr, 1, {},
         {kUsage, "porvane_query"}},
        {"import with export",
         s_Args({"-import_search_strategy", "a", "-export_search_strategy", "b"}), {}, nullptr,
         1, {}, {kUsage, "export_search_strategy"}},
        {"unknown matrix", s_Args({"-matrix", "X"}), {}, nullptr, 1, {},
         {kUsage, "matrix"}},
        {"missing query file", {"-query", "nosuch.fa", "-db", "profiles"}, {}, nullptr, 1, {""},
         {"Command line argument error: ", "nosuch.fa"}},
        {"outfmt 13 to standard output", s_Args({"-outfmt", "13"}), {}, nullptr, 1, {""},
         {"Please provide a file name for outfmt 13."}},
        {"missing database", {"-query", "query.fa", "-db", "nosuch"}, {}, nullptr, 2, {""},
         {"TOVIN Database error: No alias or index file found for protein database [nosuch] in "
          "search path ["}},
        {"missing database without composition statistics",
         {"-query", "query.fa", "-db", "nosuch", "-comp_based_stats", "0"}, {}, nullptr, 2, {""},
         {"TOVIN Database error: No alias or index file found for protein database [nosuch] in "
          "search path ["}},
        {"no frequency file",
         s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) { fs::remove(dir + "/profiles.freq"); }, 0, {"\tfam045\t"},
         {"contain(s) no freq ratios", "without composition-based statistics"}},
        {"bad aux file", s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_WriteFile(dir + "/profiles.aux", "not a matrix\n"); },
         3, {""}, {"TOVIN engine error: RPS TOVIN auxiliary file (", "profiles.aux) is truncated "
                   "or malformed"}},
        {"bad rps file", s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_WriteFile(dir + "/profiles.rps", "xx"); }, 3, {""},
         {"TOVIN engine error: RPS TOVIN profile file (", "profiles.rps) is either corrupt or "
          "constructed for an incompatible architecture"}},
        {"bad loo file", s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_WriteFile(dir + "/profiles.loo", "xx"); }, 3, {""},
         {"TOVIN engine error: RPS TOVIN profile file (", "profiles.loo) is either corrupt"}},
        {"frequencies of the hit profile not distributions", s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) {
             // A negative word in fam045's first position.
             std::string rps = s_ReadFile(dir + "/profiles.rps");
             std::string freq = s_ReadFile(dir + "/profiles.freq");
             // Takes the first 47 words of the .rps file. The offset of profile i is word 2 + i,
             // so the last word read, `words[46]`, is the first position of profile 44, which is
             // fam045.
             int32_t words[2 + 45] = {};   // magic, N, the offsets up to fam045's
             rps.copy(reinterpret_cast<char*>(words), sizeof words);
             // Finds the number of words in a row of the .freq file. Its header has N + 3 words,
             // 53 for the 50 profiles; what remains is divided by the number of rows, the last
             // offset in the .rps header plus one.
             const long columns = (long(freq.size()) / 4 - (words[1] + 3))
                 / (reinterpret_cast<const int32_t*>(rps.data())[2 + words[1]] + 1);
             const int32_t negative = -1;
             // Skips the header and the rows before fam045, then overwrites the first word of its
             // first row. Four bytes replace four, so the file keeps its size and the refusal must
             // come from the value. The expected message names the same spot: position 0 of
             // profile 44.
             freq.replace(4 * (words[1] + 3 + words[2 + 44] * columns), 4,
                          reinterpret_cast<const char*>(&negative), 4);
             s_WriteFile(dir + "/profiles.freq", freq);
         },
         3, {""},
         {"TOVIN engine error: RPS TOVIN freq ratios file (", "profiles.freq) is corrupt: "
          "position 0 of profile 44 holds a negative frequency"}},
        {"bad index file", s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_WriteFile(dir + "/profiles.pin", "0123456789abcdef"); },
         2, {""}, {"TOVIN Database error: Error: Not a valid version 4 database."}},
        {"alias file stating no residues",
         {"-query", "query.fa", "-db", "zero", "-outfmt", "6"}, {},
         [](const std::string& dir) {
             // The alias lists a database that has residues but states a total length of 0; this
             // contradiction is what the run must refuse.
             s_WriteFile(dir + "/zero.pal", "DBLIST profiles\nLENGTH 0\n");
         },
         2, {""}, {"TOVIN Database error: Error: File (", "zero.pal) is damaged: its total length"}},
        // The report of no queries, as from an empty pipe.
        {"blank query file", s_OnQuery({}), {},
         [](const std::string& dir) { s_Query(dir, "  \n\n \n"); }, 0,
         {"RPSTOVIN 2.7.1+", "Number of sequences in database:  50"}, {"Query is Empty!"}},
        {"blank query file, missing database", {"-query", "q.fa", "-db", "nosuch"}, {},
         [](const std::string& dir) { s_Query(dir, "\n\n"); }, 2, {""},
         {"TOVIN Database error: No alias or index file found"}},
        {"binary query file", s_OnQuery({"-outfmt", "6"}), {},
         [](const std::string& dir) {
             std::string bytes;
             for (int i = 0; i < 256; ++i)
                 bytes += static_cast<char>((i * 37 + 11) & 0xff);
             s_Query(dir, bytes);
         },
         1, {}, {"TOVIN query/options error: ", "line 1", kManual}},
        {"invalid residue", s_OnQuery({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_Query(dir, ">q\nMKV1L\n"); }, 0, {""},
         {"Ignoring invalid residues at position(s): On line 2: 4"}},
        {"custom columns", s_Args({"-outfmt", "6 qseqid sseqid evalue"}), {}, nullptr, 0,
         {"query1\tfam045\t6.03e-104\n"}, {}},
        {"comma in a title", s_Args({"-outfmt", "10 qseqid stitle"}), {},
         [](const std::string& dir) {
             // Works on a copy because the fixture's database is shared with the other cases.
             // Index 44 is fam045, the profile query1 hits, so its new title reaches the report,
             // where the comma must put the field in quotes.
             example_db::SExampleDb db = *s_Db;
             db.headers[44].title = "fam045 synthetic, family 045";
             example_db::WriteExampleDb(dir, db);
         },
         0, {"query1,\"fam045 synthetic, family 045\"\n"}, {}},
        {"commented tabular, one query without hits", s_OnQuery({"-outfmt", "7"}), {},
         [](const std::string& dir) {
             // Keeps query1, the text before query2, and everything from query5 on. That gives one
             // query with a hit and one without, which is why the closing line counts 2 queries.
             const std::string all = s_ReadFile(dir + "/query.fa");
             const size_t q5 = all.find(">query5");
             const size_t q2 = all.find(">query2");
             s_Query(dir, all.substr(0, q2) + all.substr(q5));
         },
         0,
         {"# RPSTOVIN 2.7.1+\n# Query: query1 a stretch of fam045\n# Database: profiles\n"
          "# Fields: query acc.ver, subject acc.ver, % identity, alignment length, mismatches, "
          "gap opens, q. start, q. end, s. start, s. end, evalue, bit score\n# 1 hits found\n"
          "query1\tfam045\t",
          "\n# RPSTOVIN 2.7.1+\n# Query: query5 random residues\n# Database: profiles\n"
          "# 0 hits found\n# TOVIN processed 2 queries\n"},
         {}},
        {"query location that does not parse", s_Args({"-query_loc", "5-x"}), {}, nullptr, 1,
         {""}, {"TOVIN query/options error: ", kManual}},
        {"query location narrows the search", s_Args({"-outfmt", "6", "-query_loc", "100-200"}),
         {}, nullptr, 0, {"query1\tfam045\t87.755\t98\t10\t2\t103\t199\t100\t196\t"}, {}},
        {"line length of the pairwise report", s_Args({"-outfmt", "0", "-line_length", "30"}),
         {}, nullptr, 0, {"Query  31   FAAEKSYWYNPVQCIQTSHPAWFFYCVWKH  60\n"}, {}},
        {"tabular report to a full device", s_Args({"-outfmt", "6", "-out", "/dev/full"}), {},
         nullptr, 6, {""}, {"TOVIN failed to write output"}},
        {"pairwise report to a full device", s_Args({"-outfmt", "0", "-out", "/dev/full"}), {},
         nullptr, 6, {""}, {"TOVIN failed to write output"}},
        // Volume threads do not change the output.
        {"threads 0", s_Args({"-outfmt", "6", "-num_threads", "0"}), {}, nullptr, 0, {kept}, {}},
        {"threads 1", s_Args({"-outfmt", "6", "-num_threads", "1"}), {}, nullptr, 0, {kept}, {}},
        {"threads 2", s_Args({"-outfmt", "6", "-num_threads", "2"}), {}, nullptr, 0, {kept}, {}},
        {"three volumes", s_Args({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_WriteThreeVolumes(dir, *s_Db); }, 0, {kept}, {}},
        {"three volumes, two threads", s_Args({"-outfmt", "6", "-num_threads", "2"}), {},
         [](const std::string& dir) { s_WriteThreeVolumes(dir, *s_Db); }, 0, {kept}, {}},
        // A directory whose name holds a blank: the name in quotes, the
        // directory on the search path, or listed in an alias file.
        {"quoted name with a blank", {"-query", "query.fa", "-db", "\"my dir/profiles\"",
                                      "-outfmt", "6"},
         {}, [](const std::string& dir) { s_MoveIntoDirWithBlank(dir); }, 0, {kept}, {}},
        {"TOVINDB with a blank", s_Args({"-outfmt", "6"}), {{"TOVINDB", "my dir"}},
         [](const std::string& dir) { s_MoveIntoDirWithBlank(dir); }, 0, {kept}, {}},
        {"alias file listing a path with a blank",
         {"-query", "query.fa", "-db", "mine", "-outfmt", "6"}, {},
         [](const std::string& dir) {
             s_MoveIntoDirWithBlank(dir);
             // The quotes keep the path a single name in the list; a blank otherwise separates
             // databases there. The alias lies beside "my dir", so its entry is relative to the
             // alias file's own directory.
             s_WriteFile(dir + "/mine.pal", "TITLE mine\nDBLIST \"my dir/profiles\"\n");
         },
         0, {kept}, {}},
        {"three volumes with a blank, two threads",
         {"-query", "query.fa", "-db", "\"my dir/profiles\"", "-outfmt", "6", "-num_threads",
          "2"},
         {},
         [](const std::string& dir) {
             // The volumes must be written before the move. The other way round, "my dir" would
             // hold the single-volume database and the new volumes would stay outside it.
             s_WriteThreeVolumes(dir, *s_Db);
             s_MoveIntoDirWithBlank(dir);
         },
         0, {kept}, {}},
        {"pairwise report of a query without hits", s_OnQuery({"-outfmt", "0"}), {},
         [](const std::string& dir) {
             // Gives the residues of query5 a new definition line: the text is taken from after
             // the line feed that ends the old one. Those random residues have no hit in the
             // default report, and the new name shows that the heading comes from the file.
             const std::string all = s_ReadFile(dir + "/query.fa");
             const size_t q5 = all.find(">query5");
             s_Query(dir, ">myprot test\n" + all.substr(all.find('\n', q5) + 1));
         },
         0, {"Query= myprot test", "Length=", "***** No hits found *****"}, {}},
        {"batch size zero", s_Args({}), {{"BATCH_SIZE", "0"}}, nullptr, 1, {""},
         {"BATCH_SIZE"}},
        // An archive consumer sees the failure as an archive of its messages.
        {"error archive", {"-query", "query.fa", "-db", "nosuchdb", "-outfmt", "11"}, {},
         nullptr, 2,
         {"Tovin4-archive ::= {", "request-id \"Error\"", "messages {",
          "No alias or index file"},
         {"TOVIN Database error"}},
        {"no error archive for other formats", {"-query", "query.fa", "-db", "nosuchdb",
                                                "-outfmt", "6"},
         {}, nullptr, 2, {""}, {"TOVIN Database error"}},
        {"batch size not a number", s_Args({}), {{"BATCH_SIZE", "abc"}}, nullptr, 1, {""},
         {"BATCH_SIZE must be a whole number, not 'abc'"}},
        // Every FASTA query of this program is read as a protein.
        {"nucleotide FASTA", s_OnQuery({"-outfmt", "6"}), {},
         [](const std::string& dir) { s_Query(dir, ">dna\nACGTACGTTTGACCAGTACGGTACCA\n"); }, 0,
         {""}, {}},
        {"prefetch limit not a number", s_Args({}), {{"PRE_FETCH_SEQS_LIMIT", "abc"}}, nullptr,
         1, {}, {"PRE_FETCH_SEQS_LIMIT"}},
        // At so loose a cutoff the rescoring finds thousands of alignments
        // in each window; a minute of processor time is far more than it
        // needs.
        {"smith-waterman rescoring at a loose cutoff, one alignment a profile",
         s_Args({"-outfmt", "6", "-evalue", "1000000", "-use_sw_tback", "-max_hsps", "1"}), {},
         s_CpuMinute, 0, {"query1\tfam045\t", "query5\t"}, {}},
        {"smith-waterman rescoring at a loose cutoff, one profile a query",
         s_Args({"-outfmt", "6", "-evalue", "1000000", "-use_sw_tback", "-max_target_seqs",
                 "1"}),
         {}, s_CpuMinute, 0, {"query1\tfam045\t", "query5\t"}, {}},
    };
    for (const SCase& c : cases) {
        // Names the row in every failure message from `Check`, whose own line numbers are the same
        // for all rows.
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

// Ids and titles of the database and the query are data: an HTML report
// shows them as text, whatever markup they hold.
TEST_F(RpsTovinRun, HtmlReportsShowDataTextsAsText)
{
    // Puts markup into each text the report takes from the data: a profile's id, the volume's
    // title, the alias's title and the query's definition line.
    const auto hostile = [](const std::string& dir) {
        example_db::SExampleDb db = *s_Db;
        // Again fam045, so that the id appears among the hits of the first query.
        db.headers[44].ids = {"lcl|x\"><script>alert(1)</script>"};
        seqdb_test::WriteProfileVolume(dir + "/vol", db.fixture, db.families,
                                       "<i>volume</i> & co", seqdb_test::DefaultDate(),
                                       db.headers);
        seqdb_test::WriteAliasFile(dir + "/profiles", {"vol"}, "<u>alias</u>");
        const std::string all = s_ReadFile(dir + "/query.fa");
        // The search finds the first line feed, so just the first definition line is replaced; its
        // residues and the other queries stay as they were.
        s_Query(dir, ">q\"><b>1</b> query" + all.substr(all.find('\n')));
    };
    // The raw forms that must be absent from each report below. The expected texts hold the same
    // strings with their angle brackets and quotes escaped.
    const std::vector<std::string> markup = {"<script>", "<b>1", "<i>volume", "<u>alias"};
    // The score links and the alignments' anchors still agree.
    const std::string anchor = "x___script_alert(1)_/script_";
    const std::vector<SCase> cases = {
        {"descriptions and pairwise", s_OnQuery({"-outfmt", "0", "-html"}), {}, hostile, 0,
         {"\nx&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;  fam045",
          "<a href=#" + anchor + ">", "<a name=" + anchor + "></a>",
          "Database: &lt;u&gt;alias&lt;/u&gt;"},
         {}, markup},
        {"organism report", s_OnQuery({"-outfmt", "18", "-html"}), {}, hostile, 0,
         {"q&quot;&gt;&lt;b&gt;1&lt;/b&gt; query"}, {}, markup},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
    // Rows are labelled by the query's id read from its definition line.
    for (const char* fmt : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(fmt);
        Check({"query-anchored", s_OnQuery({"-outfmt", fmt, "-html", "-parse_deflines"}), {},
               hostile, 0, {"q&quot;&gt;&lt;b&gt;1&lt;/b&gt;  ", "&lt;script&gt;"}, {}, markup});
    }
}

// A query and a profile of one id would stand for each other in the report:
// refused whether the database can look the id up before the search (its
// string index) or learns it only from the hit.
TEST_F(RpsTovinRun, QueryNamedAsAProfileWhateverTheIndexes)
{
    // Both rounds expect the same message, exit status 1 and no output, so the refusal must come
    // before any hit is printed even when the clash is found late.
    for (const bool index : {true, false}) {
        const auto named = [index](const std::string& dir) {
            example_db::SExampleDb db = *s_Db;
            // The id goes to fam045 because the first query hits it; without a string index, the
            // clash could not be learned from a hit on some other profile.
            db.headers[44].ids = {"sp|Q00001.1|"};
            example_db::WriteExampleDb(dir, db);
            if (!index) {
                // These two files are the string index. Without them the database still opens and
                // can be searched, but an id cannot be looked up in it.
                fs::remove(dir + "/profiles.psi");
                fs::remove(dir + "/profiles.psd");
            }
            const std::string all = s_ReadFile(dir + "/query.fa");
            // Swaps the text up to the first blank, ">query1", for the profile's id. The rest of
            // the definition line and the residues stay, so the query still hits fam045.
            s_Query(dir, ">sp|Q00001.1|" + all.substr(all.find(' ')));
        };
        Check({index ? "string index" : "no string index",
               s_OnQuery({"-outfmt", "6", "-parse_deflines"}), {}, named, 1, {""},
               {"TOVIN query/options error: Query sp|Q00001.1| has the id of a sequence of "
                "the database profiles: give the query another id"}});
    }
}

}  // namespace
