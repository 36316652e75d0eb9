// The bundled database of real families: rebuilt from its seed alignments
// by the writer's tool it is the same byte for byte as the files checked
// in; the built program on it prints every report format's checked-in
// output for three queries (a globin, an fn3 domain, random residues that
// hit nothing); the README's command on it prints what the README shows.
#include "rpstovin_run.hpp"
#include "seed_db_writer.hpp"

#include <objects/seq/Seq_annot.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objtools/readers/aln_reader.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace vorn;

namespace {

std::string Slurp(const fs::path& path)
{
    return vorn_test::ReadFile(path.string());
}

typedef vorn_test::SProgramRun SOutcome;

/// The program run in `cwd` with `args`; no configuration file, no
/// database path from the environment.
SOutcome RunIn(const fs::path& cwd, const std::vector<std::string>& args)
{
    return vorn_test::RunRpsTovin(cwd.string(), args, {{"TZ", "UTC"}});
}

/// A directory with the database's files and the three queries in one file.
class CFamiliesRun : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        m_Dir = fs::temp_directory_path() / ("families_outfmt_" + std::to_string(getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        const fs::path source(FAMILIES_DIR);
        for (const auto& entry : fs::directory_iterator(source / "db"))
            fs::copy_file(entry.path(), m_Dir / entry.path().filename());
        std::ofstream queries(m_Dir / "queries.fa", std::ios::binary);
        for (const char* q : {"HBB_HUMAN", "LAR_DROME_fn3.fa", "random120.fa"})
            queries << Slurp(source / "queries" / q);
    }
    void TearDown(void) override { fs::remove_all(m_Dir); }

    fs::path m_Dir;
};

} // namespace

TEST(SeedWriter, ConsensusOverTheColumnsMostRowsOccupy)
{
    // Stockholm blocks join by name; "." and "~" are gaps, residues upper case.
    std::istringstream text("# STOCKHOLM 1.0\n#=GF DE   A small family\n"
                            "s1/1-5  MK.Aw\ns2      MR-Ag\n"
                            "s3      -KC~v\ns4      -R.Cw\n\n"
                            "s1/1-5  Y\ns2      -\ns3      -\ns4      Y\n//\n");
    const seqdb_test::SSeedAlignment seed = seqdb_test::ReadStockholm(text, "small");
    ASSERT_EQ(seed.rows.size(), 4u);
    EXPECT_EQ(seed.rows[0].second, "MK-AWY");
    EXPECT_EQ(seed.description, "A small family");
    // Columns 0 and 5 hold two residues of four and column 2 one: not
    // profile positions; in column 1 K and R tie and K comes first.
    const std::string master = seqdb_test::ConsensusRow(seed);
    EXPECT_EQ(master, "-K-AW-");
    EXPECT_EQ(seqdb_test::SeedTitle(seed), "small A small family (4 seed sequences)");

    // The ClustalW text reads back row for row, the master first.
    std::istringstream clustal(seqdb_test::ClustalText(seed, master));
    objects::CAlnReader reader(clustal);
    reader.SetClustal(objects::CAlnReader::eProteinAlphabet);
    reader.Read(false, true);
    EXPECT_EQ(reader.GetIds(), (std::vector<std::string>{"consensus", "s1/1-5", "s2", "s3", "s4"}));
    EXPECT_EQ(reader.GetSeqs().front(), master);
    EXPECT_EQ(reader.GetSeqs()[3], "-KC-V-");
}

TEST(FamiliesDb, RebuildsByteForByte)
{
    const fs::path source(FAMILIES_DIR);
    const fs::path dir = fs::temp_directory_path() / ("families_db_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The command of the directory's PROVENANCE.md.
    std::string command = std::string(MAKE_EXAMPLE_DB_PATH) + " --seeds " + (dir / "families").string()
                          + " 'Families from published seed alignments'";
    for (const char* family : {"globins4", "fn3", "Pkinase", "RRM_1"})
        command += " " + (source / "seeds" / (std::string(family) + ".sto")).string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(source / "db")) {
        const fs::path rebuilt = dir / entry.path().filename();
        ASSERT_TRUE(fs::exists(rebuilt)) << rebuilt;
        EXPECT_TRUE(Slurp(entry.path()) == Slurp(rebuilt)) << entry.path().filename();
        ++compared;
    }
    size_t written = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++written;
    }
    EXPECT_EQ(compared, written);  // nothing written that is not bundled
    EXPECT_EQ(compared, 9u);
    fs::remove_all(dir);
}

// The tool on a user's command line: help and mistakes give its usage and
// write nothing; an alignment it cannot make a profile of is refused in
// one plain line naming it.
TEST(FamiliesDb, WriterToolCommandLine)
{
    const fs::path dir = fs::temp_directory_path() / ("families_tool_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "dna.sto") << "# STOCKHOLM 1.0\n"
                                      "d1 ACGTACGTTCGAACGTAGGTACCT\nd2 ACGTTCGAACGTACGAACGTACCT\n"
                                      "d3 TCGAACGTAGGTACGTACCTACGA\n//\n";
    // Identical rows leave the PSSM engine no sequences to count.
    std::ofstream(dir / "same.sto") << "# STOCKHOLM 1.0\n"
                                       "p1 MKVLAAGIVALLLAAGCSSS\np2 MKVLAAGIVALLLAAGCSSS\n//\n";
    const std::string usage = "usage: make_example_db DIR\n"
                              "       make_example_db --seeds BASE TITLE SEED.sto...\n";
    const struct {
        std::vector<std::string> args;
        int                      status;
        std::string              out, err;
    } cases[] = {
        {{"-h"}, 0, usage, ""},
        {{"--help"}, 0, usage, ""},
        {{}, 2, "", usage},
        {{"-x"}, 2, "", usage},
        {{"--seeds", "db", "T"}, 2, "", usage},
        {{"--seeds", "db", "T", "dna.sto"}, 1, "",
         "make_example_db: dna.sto is not an alignment of protein sequences\n"},
        {{"--seeds", "new/db", "T", "same.sto"}, 1, "",
         "make_example_db: seed same: No sequences left after purging biased sequences in "
         "multiple sequence alignment\n"},
        {{"--seeds", "db", "T", "none.sto"}, 1, "", "make_example_db: cannot read none.sto\n"},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const std::string& a : c.args)
            words += a + " ";
        const SOutcome run = vorn_test::RunProgram(MAKE_EXAMPLE_DB_PATH, dir.string(), c.args);
        EXPECT_EQ(run.status, c.status) << words;
        EXPECT_EQ(run.out, c.out) << words;
        EXPECT_EQ(run.err, c.err) << words;
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            files += entry.path().extension() != ".sto";
        EXPECT_EQ(files, 0u) << words;
    }
    // A volume under a directory not made yet: the directory is made.
    const std::string seed = (fs::path(FAMILIES_DIR) / "seeds" / "globins4.sto").string();
    const SOutcome run =
        vorn_test::RunProgram(MAKE_EXAMPLE_DB_PATH, dir.string(), {"--seeds", "new/db", "T", seed});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "new" / "db.pin"));
    fs::remove_all(dir);
}

/// One run of the table below: its arguments after the database's, the
/// expected file of its standard output (none: empty) and of its standard
/// error (none: empty), its status, and the files it writes beside the
/// queries under the expected files' own names.
struct SFormatCase {
    std::vector<std::string> args;
    const char*              out;
    const char*              err;
    int                      status;
    std::vector<std::string> written;
};

TEST_F(CFamiliesRun, EveryFormatPrintsItsCheckedInReport)
{
    const fs::path expected(FAMILIES_EXPECTED_DIR);
    const char* kTaxWarnings = "outfmt18.err";
    const std::vector<SFormatCase> cases = {
        {{"-outfmt", "0"}, "outfmt0.txt", nullptr, 0, {}},
        {{"-outfmt", "1"}, "outfmt1.txt", nullptr, 0, {}},
        {{"-outfmt", "2"}, "outfmt2.txt", nullptr, 0, {}},
        {{"-outfmt", "3"}, "outfmt3.txt", nullptr, 0, {}},
        {{"-outfmt", "4"}, "outfmt4.txt", nullptr, 0, {}},
        {{"-outfmt", "5"}, "outfmt5.xml", nullptr, 0, {}},
        {{"-outfmt", "6"}, "outfmt6.txt", nullptr, 0, {}},
        {{"-outfmt", "7"}, "outfmt7.txt", nullptr, 0, {}},
        {{"-outfmt", "8"}, "outfmt8.asn", nullptr, 0, {}},
        {{"-outfmt", "9"}, "outfmt9.bin", nullptr, 0, {}},
        {{"-outfmt", "10"}, "outfmt10.txt", nullptr, 0, {}},
        // The archive goes to the output file; nothing to standard output.
        {{"-outfmt", "11", "-out", "outfmt11.asn"}, nullptr, nullptr, 0, {"outfmt11.asn"}},
        {{"-outfmt", "12"}, "outfmt12.json", nullptr, 0, {}},
        // A master file named by -out and one report per query beside it,
        // the master listing them without the directory.
        {{"-outfmt", "13", "-out", "outfmt13.json"}, nullptr, nullptr, 0,
         {"outfmt13.json", "outfmt13_1.json", "outfmt13_2.json", "outfmt13_3.json"}},
        {{"-outfmt", "14", "-out", "outfmt14.xml"}, nullptr, nullptr, 0,
         {"outfmt14.xml", "outfmt14_1.xml", "outfmt14_2.xml", "outfmt14_3.xml"}},
        {{"-outfmt", "15"}, "outfmt15.json", nullptr, 0, {}},
        {{"-outfmt", "16"}, "outfmt16.xml", nullptr, 0, {}},
        // SAM is for nucleotide searches only: refused before any search.
        {{"-outfmt", "17"}, nullptr, "outfmt17.err", 1, {}},
        {{"-outfmt", "18"}, "outfmt18.txt", kTaxWarnings, 0, {}},
        {{"-outfmt", "0", "-html"}, "html0.html", nullptr, 0, {}},
        {{"-outfmt", "18", "-html"}, "html18.html", kTaxWarnings, 0, {}},
    };
    const auto expect_text = [&](const char* name) {
        return name ? Slurp(expected / name) : std::string();
    };
    for (const SFormatCase& c : cases) {
        std::vector<std::string> args = {"-query", "queries.fa", "-db", "families"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string label = c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
        const SOutcome run = RunIn(m_Dir, args);
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_TRUE(run.out == expect_text(c.out)) << label << "\n" << run.out;
        EXPECT_EQ(run.err, expect_text(c.err)) << label;
        for (const std::string& name : c.written) {
            ASSERT_TRUE(fs::exists(m_Dir / name)) << label << ": " << name;
            EXPECT_TRUE(Slurp(m_Dir / name) == Slurp(expected / name)) << label << ": " << name;
            fs::remove(m_Dir / name);
        }
    }
    // Nothing written that the table does not name.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_Dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 10u) << ::testing::PrintToString(left);
}

/// Every alignment of the annotations or archives in an expected file, in order.
template <class TObject>
std::vector<CRef<objects::CSeq_align>> AlignmentsOf(const std::string& name, ESerialDataFormat format)
{
    const std::string text = Slurp(fs::path(FAMILIES_EXPECTED_DIR) / name);
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(format, text.data(), text.size()));
    std::vector<CRef<objects::CSeq_align>> alignments;
    while (!in->EndOfData()) {
        TObject object;
        in->Read(&object, object.GetThisTypeInfo());
        if constexpr (std::is_same_v<TObject, objects::CSeq_annot>) {
            for (const CRef<objects::CSeq_align>& a : object.GetData().GetAlign())
                alignments.push_back(a);
        } else {
            for (const CRef<objects::CSeq_align>& a : object.GetResults().GetAlignments().Get())
                alignments.push_back(a);
        }
    }
    return alignments;
}

TEST(FamiliesExpected, TheAlignmentFormatsAndTheArchiveHoldTheSameAlignments)
{
    // One annotation per query with hits in the three encodings, and the
    // archive's single set holding all of them: three alignments in all.
    const auto text = AlignmentsOf<objects::CSeq_annot>("outfmt8.asn", eSerial_AsnText);
    ASSERT_EQ(text.size(), 3u);
    const std::vector<std::vector<CRef<objects::CSeq_align>>> others = {
        AlignmentsOf<objects::CSeq_annot>("outfmt9.bin", eSerial_AsnBinary),
        AlignmentsOf<objects::CSeq_annot>("outfmt12.json", eSerial_Json),
        AlignmentsOf<objects::CTovin4_archive>("outfmt11.asn", eSerial_AsnText)};
    for (size_t k = 0; k < others.size(); ++k) {
        ASSERT_EQ(others[k].size(), text.size()) << k;
        for (size_t a = 0; a < text.size(); ++a)
            EXPECT_TRUE(text[a]->Equals(*others[k][a])) << k << " " << a;
    }
}

TEST_F(CFamiliesRun, AnExportedStrategyImportedRepeatsTheReport)
{
    // The strategy holds the queries, the database and the options; the
    // report is the same with the strategy alone as with its arguments.
    const fs::path expected(FAMILIES_EXPECTED_DIR);
    const SOutcome exported = RunIn(m_Dir, {"-query", "queries.fa", "-db", "families", "-outfmt", "7",
                                            "-export_search_strategy", "strategy.asn"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, Slurp(expected / "outfmt7.txt"));
    EXPECT_EQ(Slurp(m_Dir / "strategy.asn"), Slurp(expected / "strategy.asn"));
    fs::remove(m_Dir / "queries.fa");  // the import must not need it
    const SOutcome imported = RunIn(m_Dir, {"-import_search_strategy", "strategy.asn", "-outfmt", "7"});
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(imported.out, exported.out);
}

TEST(FamiliesReadme, TheCommandShownPrintsTheOutputShown)
{
    // The README's indented command on the database, then "prints" and the
    // indented lines it shows.
    std::istringstream readme(Slurp(fs::path(SOURCE_DIR) / "README.md"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(readme, line);)
        lines.push_back(line);
    const std::string kProgram = "    build/src/app/tovin/rpstovin ";
    size_t at = 0;
    while (at < lines.size()
           && !(lines[at].compare(0, kProgram.size(), kProgram) == 0
                && lines[at].find("-db data/families/db/families") != std::string::npos))
        ++at;
    ASSERT_LT(at + 4, lines.size());
    ASSERT_EQ(lines[at + 2], "prints");
    std::vector<std::string> args;
    std::istringstream words(lines[at].substr(kProgram.size()));
    for (std::string w; words >> w;)
        args.push_back(w);
    std::string shown;
    for (size_t k = at + 4; k < lines.size() && lines[k].compare(0, 4, "    ") == 0; ++k)
        shown += lines[k].substr(4) + "\n";
    const SOutcome run = RunIn(SOURCE_DIR, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, shown);
    EXPECT_EQ(run.err, "");
}

TEST_F(CFamiliesRun, TwoDomainsSideBySideAreBothReported)
{
    // The first row of the fn3 seed directly followed by the first of RRM_1.
    std::ofstream(m_Dir / "adjacent.fa", std::ios::binary)
        << ">adjacent\n"
           "SAPRNVQVRTLSSSTMVITWEPPETPNGQVTGYKVYYTTNSNQPEASWNSQMVDNSELTTVSELTPHAIYTVRVQAYTSMGAGPMS"
           "VFIINLPYSMNWQSLKDMFKECGHVLRADVELDFNGFSRGFGSVIYPTEDEMIRAIDTFNGMEVEGRVLEV\n";
    const SOutcome run = RunIn(m_Dir, {"-query", "adjacent.fa", "-db", "families", "-outfmt",
                                       "6 sseqid qstart qend evalue"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "RRM_1\t87\t157\t1.04e-22\nfn3\t1\t86\t3.64e-20\n");
}
