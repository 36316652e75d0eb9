// The built program's structured reports and its failures: memory over
// many queries, reports that end as whole documents, error lines with the
// status of their kind, and the text of the reports.
#include "rpstovin_run.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using rpstovin_test::s_Slurp;
typedef vorn_test::SProgramRun SRun;

// The example database copied into a directory of the test's own, where
// the program runs and writes.
class RpsTovinReports : public rpstovin_test::CRpsTovinRun
{
protected:
    void Write(const std::string& name, const std::string& text)
    {
        rpstovin_test::s_Put(m_Dir / name, text);
    }

    /// The program in the directory; standard input is an empty pipe.
    SRun Run(const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        return vorn_test::RunRpsTovin(m_Dir.string(), args, env);
    }
};

// Whether `text` is made of well-formed UTF-8 sequences only.
bool s_IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t more = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2
                                  : c >= 0xF0 && c <= 0xF4 ? 3 : 4;
        if (more == 4 || (more > 0 && i + more >= text.size()))
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// What closes each structured report written to standard output.
const struct {
    const char* format;
    const char* ending;
} kDocuments[] = {
    {"5", "</TovinOutput>"},
    {"15", "]\n}"},
    {"16", "</TovinXML2>"},
};

// Whether `text`, its trailing line ends aside, ends with `ending`.
bool s_EndsWith(std::string text, const std::string& ending)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.size() >= ending.size()
           && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

TEST_F(RpsTovinReports, StructuredReportsHoldOneBatchOnly)
{
    // Short random queries: each its own report, hardly any hits.
    std::mt19937 random(7);
    const std::string residues = "ACDEFGHIKLMNPQRSTVWY";
    std::string fasta;
    for (int q = 0; q < 3000; ++q) {
        fasta += ">q" + std::to_string(q) + "\n";
        for (int i = 0; i < 40; ++i)
            fasta += residues[random() % residues.size()];
        fasta += "\n";
    }
    Write("many.fa", fasta);
    // The sanitizer's quarantine would keep what every run frees.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=0"}};
    // Side by side: the runs are long under the sanitizers.
    const std::vector<std::string> formats = {"6", "5", "13", "14", "15", "16"};
    std::vector<std::future<SRun>> runs;
    for (const std::string& format : formats) {
        runs.push_back(std::async(std::launch::async, [this, format, &env] {
            return Run({"-query", "many.fa", "-db", "profiles", "-outfmt", format, "-out",
                        "r" + format + ".out"},
                       env);
        }));
    }
    std::vector<SRun> done;
    for (auto& run : runs)
        done.push_back(run.get());
    const SRun& tabular = done[0];
    ASSERT_EQ(tabular.status, 0) << tabular.err;
    for (size_t i = 1; i < done.size(); ++i) {
        SCOPED_TRACE(formats[i]);
        ASSERT_EQ(done[i].status, 0) << done[i].err;
        // Held queries cost about 4.6 KB each, 14 MB here.
        EXPECT_LT(done[i].peak_kb, tabular.peak_kb + 6 * 1024 + tabular.peak_kb / 10)
            << "tabular peak " << tabular.peak_kb << " KB";
    }
}

TEST_F(RpsTovinReports, FailureInALaterBatchNamesTheQueryAndClosesTheReport)
{
    // A small batch puts the last query, which has no residues, in a batch
    // of its own after the others were written.
    std::string fasta = s_Slurp(m_Dir / "query.fa");
    fasta += ">empty nothing here\n";
    Write("queries.fa", fasta);
    const std::vector<std::pair<std::string, std::string>> env = {{"BATCH_SIZE", "100"}};
    for (const auto& doc : kDocuments) {
        SCOPED_TRACE(doc.format);
        const SRun run = Run({"-query", "queries.fa", "-db", "profiles", "-outfmt", doc.format},
                             env);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("TOVIN engine error: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(" (query 6 (empty))\n"), std::string::npos) << run.err;
        EXPECT_TRUE(s_EndsWith(run.out, doc.ending)) << run.out;
        EXPECT_NE(run.out.find("query1"), std::string::npos) << "earlier batches are kept";
    }
    {
        // The master file of the multiple-file reports lists what was written.
        const SRun run = Run({"-query", "queries.fa", "-db", "profiles", "-outfmt", "13",
                              "-out", "parts.json"},
                             env);
        EXPECT_EQ(run.status, 3) << run.err;
        const std::string master = s_Slurp(m_Dir / "parts.json");
        EXPECT_NE(master.find("\"File\": \"parts_5.json\" }\n\t]\n}"), std::string::npos)
            << master;
    }
}

TEST_F(RpsTovinReports, InternalFailuresEndWithTheirKindsLineAndStatus)
{
    Write("dup.fa", ">dup1 one\nACDEFGHIKLMNPQRSTVWYACDEFG\n>dup1 two\nACDEFGHIKLMNPQRSTVWY\n");
    // Every byte of the header file turned: no definition line parses.
    {
        std::string phr = s_Slurp(m_Dir / "profiles.phr");
        for (char& c : phr)
            c = static_cast<char>(c ^ 0x5a);
        fs::create_directories(m_Dir / "bad");
        for (const char* ext : {".pin", ".psq", ".rps", ".loo", ".aux", ".freq", ".wcounts",
                                ".obsr"})
            fs::copy_file(m_Dir / ("profiles" + std::string(ext)),
                          m_Dir / "bad" / ("profiles" + std::string(ext)));
        std::ofstream(m_Dir / "bad" / "profiles.phr", std::ios::binary) << phr;
    }
    const struct {
        const char*              name;
        std::vector<std::string> args;
        const char*              env;
        int                      status;
        const char*              line;
    } cases[] = {
        {"duplicate ids",
         {"-query", "dup.fa", "-db", "profiles", "-parse_deflines", "-outfmt", "6"}, "", 1,
         "TOVIN query/options error: CFastaReader: Seq-id lcl|dup1 is a duplicate around "
         "line 3 (query 2)\n"},
        {"damaged header file", {"-query", "query.fa", "-db", "bad/profiles", "-outfmt", "6"},
         "", 2, "TOVIN Database error: Error: File ("},
        {"unknown archive format", {"-query", "query.fa", "-db", "profiles", "-outfmt", "11"},
         "foo", 1,
         "TOVIN options error: Unknown value of ARCHIVE_FORMAT: \"foo\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> env;
        if (*c.env)
            env.push_back({"ARCHIVE_FORMAT", c.env});
        const SRun run = Run(c.args, env);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind("Error: [rpstovin] " + std::string(c.line), 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("Exception"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(".cpp"), std::string::npos) << run.err;
    }
}

TEST_F(RpsTovinReports, EmptyInputGivesTheReportOfNoQueries)
{
    const struct {
        const char* format;
        const char* start;
    } cases[] = {
        {"5", "<?xml version=\"1.0\"?>\n<!DOCTYPE TovinOutput"},
        {"15", "{\n\"TovinOutput2\": [\n"},
        {"16", "<?xml version=\"1.0\"?>\n<TovinXML2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const SRun run = Run({"-db", "profiles", "-outfmt", c.format});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << run.out;
        for (const auto& doc : kDocuments) {
            if (std::string(doc.format) == c.format) {
                EXPECT_TRUE(s_EndsWith(run.out, doc.ending)) << run.out;
            }
        }
    }
    const SRun xml = Run({"-db", "profiles", "-outfmt", "5"});
    EXPECT_NE(xml.out.find("<TovinOutput_iterations>\n</TovinOutput_iterations>"),
              std::string::npos)
        << xml.out;
}

// The XML2 master file refers to its parts by URI: the name is
// percent-encoded, then escaped as attribute text.  The JSON one names
// them as strings.
TEST_F(RpsTovinReports, MasterFilesEscapeTheOutputName)
{
    const struct {
        const char* format;
        const char* out;
        const char* entry;
        const char* part;
    } cases[] = {
        {"13", "a\"b\\c.json", "{\"File\": \"a\\\"b\\\\c_1.json\" }", "a\"b\\c_1.json"},
        {"14", "a\"b<&c.xml", "<xi:include href=\"a%22b%3C&amp;c_1.xml\"/>", "a\"b<&c_1.xml"},
        {"14", "my results.xml", "<xi:include href=\"my%20results_1.xml\"/>",
         "my results_1.xml"},
        {"14", "a:b 100%.xml", "<xi:include href=\"a%3Ab%20100%25_1.xml\"/>",
         "a:b 100%_1.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const SRun run = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", c.format,
                              "-out", c.out});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string master = s_Slurp(m_Dir / c.out);
        EXPECT_NE(master.find(c.entry), std::string::npos) << master;
        EXPECT_TRUE(fs::exists(m_Dir / c.part));
    }
}

TEST_F(RpsTovinReports, DefinitionLinesAreWrittenAsUtf8)
{
    const std::string residues = s_Slurp(m_Dir / "query.fa").substr(
        s_Slurp(m_Dir / "query.fa").find('\n') + 1);
    Write("utf8.fa", ">query1 caf\xC3\xA9 end\n" + residues);
    Write("bytes.fa", ">query1 bad\xFF\xC3 end\n" + residues);
    for (const char* format : {"5", "15", "16"}) {
        SCOPED_TRACE(format);
        const SRun run = Run({"-query", "utf8.fa", "-db", "profiles", "-outfmt", format});
        EXPECT_EQ(run.status, 0) << run.err;
        // Once: "caf" and e acute, or its character reference.
        const bool json = std::string(format) == "15";
        EXPECT_NE(run.out.find(json ? "caf\xC3\xA9 end" : "caf&#xe9; end"), std::string::npos)
            << run.out.substr(0, 2000);
        const SRun bytes = Run({"-query", "bytes.fa", "-db", "profiles", "-outfmt", format});
        EXPECT_EQ(bytes.status, 0) << bytes.err;
        EXPECT_TRUE(s_IsUtf8(bytes.out));
        EXPECT_NE(bytes.out.find("end"), std::string::npos);
    }
}

// An input without queries gives the report of no queries, the same whether
// it is an empty or blank file, named or as standard input, or a pipe.
TEST_F(RpsTovinReports, InputsWithoutQueriesGiveTheSameReport)
{
    Write("empty.fa", "");
    Write("blank.fa", "  \n\n \n");
    ASSERT_EQ(mkfifo((m_Dir / "pipe").c_str(), 0600), 0);
    // The archive is written batch by batch: without one, nothing.
    for (const char* format : {"0", "5", "7", "11", "13", "14", "15", "16"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> args = {"-db", "profiles", "-outfmt", format, "-out",
                                               "r.out"};
        const SRun empty_pipe = Run(args);
        ASSERT_EQ(empty_pipe.status, 0) << empty_pipe.err;
        const std::string expected = s_Slurp(m_Dir / "r.out");
        EXPECT_EQ(expected.empty(), std::string(format) == "11");
        const struct {
            const char* what;
            const char* query;
            const char* input;
        } kinds[] = {
            {"empty file", "empty.fa", ""},
            {"blank file", "blank.fa", ""},
            {"blank file as standard input", nullptr, "blank.fa"},
            {"pipe of blank lines", nullptr, "pipe"},
        };
        for (const auto& kind : kinds) {
            SCOPED_TRACE(kind.what);
            fs::remove(m_Dir / "r.out");
            std::vector<std::string> a = args;
            if (kind.query)
                a.insert(a.end(), {"-query", kind.query});
            std::thread writer;
            if (std::string(kind.input) == "pipe")
                writer = std::thread([this] { std::ofstream(m_Dir / "pipe") << "\n  \n\n"; });
            const SRun run = vorn_test::RunRpsTovin(m_Dir.string(), a, {}, kind.input);
            if (writer.joinable())
                writer.join();
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(s_Slurp(m_Dir / "r.out"), expected);
        }
    }
}

// An output that cannot be written is reported by the program's line alone,
// whatever writer met the failure.
TEST_F(RpsTovinReports, FullDeviceIsOneLineInEveryFormat)
{
    for (const char* format : {"0", "5", "6", "7", "8", "9", "10", "11", "12", "15", "16", "18"}) {
        SCOPED_TRACE(format);
        const SRun run = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", format,
                              "-out", "/dev/full"});
        EXPECT_EQ(run.status, 6) << run.err;
        std::vector<std::string> lines;
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);)
            if (line.rfind("Warning: ", 0) != 0)
                lines.push_back(line);
        EXPECT_EQ(lines, std::vector<std::string>{"Error: [rpstovin] TOVIN failed to write output"})
            << run.err;
    }
}

// A failure names the query as the user does: its ordinal and the first
// word of its definition line, or the id it gave.  A damaged file of the
// database is not the fault of the query that came upon it.
TEST_F(RpsTovinReports, FailuresNameTheUsersQuery)
{
    const std::string queries = s_Slurp(m_Dir / "query.fa");
    Write("noresidues.fa", queries + ">myprot\n");
    Write("unreadable.fa", queries + ">bad one\nMKV\x01LL\n");
    fs::create_directories(m_Dir / "bad");
    for (const auto& entry : fs::directory_iterator(m_Dir))
        if (entry.path().stem() == "profiles")
            fs::copy_file(entry.path(), m_Dir / "bad" / entry.path().filename());
    Write("bad/profiles.rps", "xx");
    const struct {
        const char*              what;
        std::vector<std::string> args;
        const char*              batch_size;
        int                      status;
        const char*              named;
    } cases[] = {
        {"search, the query's own id", {"-query", "noresidues.fa", "-parse_deflines"}, "100", 3,
         " (query 6 (myprot))\n"},
        {"record that does not read", {"-query", "unreadable.fa"}, "", 1, " (query 6)\n"},
        {"record that does not read, later batch", {"-query", "unreadable.fa"}, "100", 1,
         " (query 6)\n"},
        {"damaged profile file", {"-query", "query.fa", "-db", "bad/profiles"}, "", 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "-db") == args.end())
            args.insert(args.end(), {"-db", "profiles"});
        args.insert(args.end(), {"-outfmt", "6"});
        std::vector<std::pair<std::string, std::string>> env;
        if (*c.batch_size)
            env.push_back({"BATCH_SIZE", c.batch_size});
        const SRun run = Run(args, env);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.named)
            EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err.find(" (query"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Query_"), std::string::npos) << run.err;
    }
}

// Taxonomy names without the taxonomy database: said once a run, naming
// the files and where they were looked for.
TEST_F(RpsTovinReports, MissingTaxonomyDatabaseIsSaidOnce)
{
    const std::string where = fs::canonical(m_Dir).string();
    for (const char* format : {"6", "7", "10"}) {
        SCOPED_TRACE(format);
        const SRun run = Run({"-query", "query.fa", "-db", "profiles", "-outfmt",
                              std::string(format) + " qseqid sseqid sscinames"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("N/A"), std::string::npos);
        const std::string text = "Taxonomy name lookup from taxid requires installation of taxdb";
        const size_t first = run.err.find(text);
        EXPECT_NE(first, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(text, first + 1), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("taxdb.xti and taxdb.xtd"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("looked for in " + where), std::string::npos) << run.err;
    }
}
