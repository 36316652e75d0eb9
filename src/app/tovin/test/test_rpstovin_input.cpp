// The built program given query files and option values it must refuse or
// read with care: each refusal comes before anything is written.
#include "rpstovin_run.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace rpstovin_test;

namespace {

class RpsTovinInput : public CRpsTovinRun
{
};

// Every file under `dir` (links followed), with its bytes.
std::map<std::string, std::string> s_Files(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path().string()] = s_Slurp(entry.path());
    return files;
}

// No output may replace an input, whatever name reaches it: the run is
// refused before anything is written.
TEST_F(RpsTovinInput, OutputsNamingAnInputAreRefused)
{
    ASSERT_EQ(Run({"-db", "profiles", "-query", "query.fa", "-outfmt", "6",
                   "-export_search_strategy", "saved.asn"})
                  .status,
              0);
    fs::create_symlink("query.fa", m_Dir / "link.fa");
    fs::create_symlink("profiles.rps", m_Dir / "rps.link");
    // An alias over the same profiles in a directory of their own.
    fs::create_directories(m_Dir / "lib");
    for (const char* ext : {".pin", ".phr", ".psq", ".rps", ".loo", ".aux", ".freq",
                            ".wcounts", ".obsr"})
        fs::copy_file(m_Dir / ("profiles" + std::string(ext)),
                      m_Dir / "lib" / ("profiles" + std::string(ext)));
    s_Put(m_Dir / "all.pal", "TITLE all\nDBLIST lib/profiles\n");
    // Numbered report files a run of format 13 or 14 would write again.
    fs::create_hard_link(m_Dir / "profiles.freq", m_Dir / "r_2.json");
    fs::create_symlink("profiles.aux", m_Dir / "x_1.xml");
    const std::string report_over_db = ": writing the report would destroy the database";
    struct SCase {
        const char*              what;
        std::vector<std::string> args;
        std::string              input;
        std::vector<std::string> refusal;
    } cases[] = {
        {"same name", {"-query", "query.fa", "-out", "query.fa"}, "",
         {"Output file query.fa is the query input query.fa: writing the report would destroy "
          "the queries"}},
        {"other path", {"-query", "query.fa", "-out", "./query.fa"}, "", {"is the query input"}},
        {"link", {"-query", "query.fa", "-out", "link.fa"}, "", {"is the query input"}},
        {"standard input", {"-out", "query.fa"}, "query.fa",
         {"Output file query.fa is the query input: writing the report"}},
        {"strategy over the queries", {"-query", "query.fa", "-export_search_strategy", "query.fa"},
         "",
         {"Search strategy file query.fa is the query input query.fa: writing the strategy "
          "would destroy the queries"}},
        {"report over the strategy", {"-import_search_strategy", "saved.asn", "-out", "saved.asn"},
         "",
         {"Output file saved.asn is the imported search strategy saved.asn: writing the report "
          "would destroy the strategy"}},
        {"index file", {"-query", "query.fa", "-db", "profiles", "-out", "profiles.pin"}, "",
         {"Output file profiles.pin is file ", "profiles.pin of the database profiles"
                                                    + report_over_db}},
        {"profile file through a link", {"-query", "query.fa", "-db", "profiles", "-out",
                                         "rps.link"},
         "", {"Output file rps.link is file ", "profiles.rps of the database profiles"}},
        {"the strategy's database", {"-import_search_strategy", "saved.asn", "-out",
                                     "profiles.psq"},
         "", {"profiles.psq of the database profiles" + report_over_db}},
        {"alias file", {"-query", "query.fa", "-db", "all", "-out", "all.pal"}, "",
         {"all.pal of the database all" + report_over_db}},
        {"volume of an alias", {"-query", "query.fa", "-db", "all", "-out", "lib/profiles.loo"},
         "", {"lib/profiles.loo of the database all" + report_over_db}},
        {"numbered JSON file", {"-query", "query.fa", "-db", "profiles", "-outfmt", "13",
                                "-out", "r.json"},
         "", {"Report file r_2.json is file ", "profiles.freq of the database profiles"}},
        {"numbered XML2 file", {"-query", "query.fa", "-db", "profiles", "-outfmt", "14",
                                "-out", "x.xml"},
         "", {"Report file x_1.xml is file ", "profiles.aux of the database profiles"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "-import_search_strategy") == args.end()
            && std::find(args.begin(), args.end(), "-db") == args.end())
            args.insert(args.end(), {"-db", "profiles"});
        const auto before = s_Files(m_Dir);
        SResult r = Run(args, "", c.input);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind("Error: [rpstovin] TOVIN query/options error: ", 0), 0u) << r.err;
        for (const std::string& part : c.refusal)
            EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
        EXPECT_TRUE(s_Files(m_Dir) == before) << "a file was changed";
    }
    // Another file, even one beside the database, is written over.
    fs::copy_file(m_Dir / "query.fa", m_Dir / "copy.fa");
    s_Put(m_Dir / "profiles.txt", "old\n");
    for (const char* out : {"copy.fa", "profiles.txt"}) {
        SCOPED_TRACE(out);
        SResult r =
            Run({"-db", "profiles", "-outfmt", "6", "-query", "query.fa", "-out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(s_Slurp(m_Dir / out).find("query1\t"), std::string::npos);
    }
}

TEST_F(RpsTovinInput, DirectoryAsQueryIsAnInputError)
{
    fs::create_directory(m_Dir / "queries");
    SResult r = Run({"-db", "profiles", "-query", "queries"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Query input queries is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Query is Empty!"), std::string::npos) << r.err;
}

// A byte-order mark before the first definition line changes nothing,
// whether the file is named or read from standard input.
TEST_F(RpsTovinInput, ByteOrderMarkBeforeTheFirstQuery)
{
    s_Put(m_Dir / "bom.fa", "\xEF\xBB\xBF" + s_Slurp(m_Dir / "query.fa"));
    const SResult plain = Run({"-db", "profiles", "-query", "query.fa", "-outfmt", "6"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const SResult& r : {Run({"-db", "profiles", "-query", "bom.fa", "-outfmt", "6"}),
                             Run({"-db", "profiles", "-outfmt", "6"}, "", "bom.fa")}) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
    }
}

// Gap lines that announce more than a query can hold are refused before
// anything is allocated for them.
TEST_F(RpsTovinInput, GapLinesPastTheGreatestLength)
{
    s_Put(m_Dir / "gaps.fa", ">q1\nMKVLAAGIVGLLLAQWERTYIPASDFGHKLCVNMMKVLAA\n>?2147483647\n"
                             ">?2147483647\nMKVL\n");
    SResult r = Run({"-db", "profiles", "-query", "gaps.fa", "-outfmt", "6"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("CFastaReader: Gap at line 3 makes the sequence longer than"),
              std::string::npos)
        << r.err;
}

// A gap line longer than the memory of the run allows for a query (three
// bytes a residue) is refused at once, before its residues are made.
TEST_F(RpsTovinInput, GapLinePastWhatTheMemoryAllows)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own reservations pass any such limit";
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's own reservations pass any such limit";
#  endif
#endif
    s_Put(m_Dir / "rpstovin.ini", "[TOVIN]\nDATA_LOADERS=none\n[VORN]\nMemorySizeLimit=1024\n");
    s_Put(m_Dir / "gap.fa", ">q1\nMKVLAAGIVGLLLAQWERTYIPASDFGHKLCVNMMKVLAA\n>?2000000000\n");
    SResult r = Run({"-db", "profiles", "-query", "gap.fa", "-outfmt", "6"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("CFastaReader: Gap at line 3 makes the sequence longer than 357913941 "
                         "residues"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// A range typed past a query's end is the range searched: up to its last
// residue, and the report's lengths and coverages are those of that range.
TEST_F(RpsTovinInput, QueryRangePastTheEnd)
{
    const std::string fields = "6 qseqid sseqid qlen qstart qend qcovs qcovhsp";
    struct SCase {
        const char* typed;
        const char* clipped;
    } cases[] = {{"1-100000", nullptr}, {"31-5000", "31-529"}};   // 529: the longest query
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> args = {"-db", "profiles", "-query", "query.fa", "-outfmt",
                                         fields};
        const SResult expected = c.clipped ? [&] {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"-query_loc", c.clipped});
            return Run(a);
        }() : Run(args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        ASSERT_NE(expected.out.find("query1\t"), std::string::npos);
        args.insert(args.end(), {"-query_loc", c.typed});
        const SResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out);
    }
}

// A query named as a database sequence would stand for it in the report:
// the search is refused, naming the id; other ids are searched as before.
TEST_F(RpsTovinInput, QueryWithTheIdOfADatabaseSequence)
{
    std::string queries = s_Slurp(m_Dir / "query.fa");
    queries.replace(0, queries.find(' '), ">gnl|TV_ORD_ID|44");
    s_Put(m_Dir / "clash.fa", queries);
    SResult r = Run({"-db", "profiles", "-query", "clash.fa", "-outfmt", "6", "-parse_deflines"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Query gnl|TV_ORD_ID|44 has the id of a sequence of the database"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    queries.replace(0, queries.find(' '), ">gnl|TV_ORD_ID|9999");
    s_Put(m_Dir / "clash.fa", queries);
    r = Run({"-db", "profiles", "-query", "clash.fa", "-outfmt", "6", "-parse_deflines"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("TV_ORD_ID:9999\tfam045\t84.914"), std::string::npos) << r.out;
}

// Queries are proteins whatever their ids say: an id that names a
// nucleotide record keeps every residue and the hit of the plain name.
TEST_F(RpsTovinInput, IdsOfNucleotideRecordsKeepProteinResidues)
{
    const std::string queries = s_Slurp(m_Dir / "query.fa");
    const std::string first = queries.substr(0, queries.find("\n>") + 1);
    for (const char* id : {"emb|X00001.1|", "vb|U00001.1|", "dbj|AB000001.1|",
                           "tpg|BK000001.1|", "gnl|ti|5"}) {
        SCOPED_TRACE(id);
        s_Put(m_Dir / "one.fa", ">" + std::string(id) + first.substr(first.find(' ')));
        SResult r = Run({"-db", "profiles", "-query", "one.fa", "-parse_deflines", "-outfmt",
                         "6 sseqid evalue qlen"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "fam045\t6.03e-104\t290\n");
    }
}

// The database's numbered kinds of id with a text tag name none of its
// sequences: the search runs.
TEST_F(RpsTovinInput, NumberedIdKindsWithTextTags)
{
    const std::string queries = s_Slurp(m_Dir / "query.fa");
    const std::string first = queries.substr(0, queries.find("\n>") + 1);
    for (const char* id : {"gnl|TV_ORD_ID|abc", "gnl|PIG|abc", "gnl|ti|abc"}) {
        SCOPED_TRACE(id);
        s_Put(m_Dir / "one.fa", ">" + std::string(id) + first.substr(first.find(' ')));
        SResult r = Run({"-db", "profiles", "-query", "one.fa", "-parse_deflines", "-outfmt",
                         "6 sseqid evalue"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "fam045\t6.03e-104\n");
    }
}

// Two queries of one id are refused wherever the batches end.
TEST_F(RpsTovinInput, RepeatedIdRefusedWhateverTheBatches)
{
    const std::string queries = s_Slurp(m_Dir / "query.fa");
    s_Put(m_Dir / "twice.fa", queries + queries.substr(0, queries.find("\n>") + 1));
    for (const char* env : {"", "BATCH_SIZE=1"}) {
        SCOPED_TRACE(env);
        SResult r = Run({"-db", "profiles", "-query", "twice.fa", "-parse_deflines", "-outfmt",
                         "6"},
                        env);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind("Error: [rpstovin] TOVIN query/options error: CFastaReader: "
                              "Seq-id lcl|query1 is a duplicate around line ",
                              0),
                  0u)
            << r.err;
    }
}

// A query given by identifier that no server can deliver ends in one line
// naming it and the reason, whatever the loaders posted on the way.
TEST_F(RpsTovinInput, IdentifierWithoutAServer)
{
    fs::remove(m_Dir / "rpstovin.ini");
    s_Put(m_Dir / "id.fa", "P69905\n");
    SResult r = Run({"-db", "profiles", "-query", "id.fa", "-outfmt", "6"},
                    "CONN_NAMERD_ENABLE=0 CONN_OLVANE_ENABLE=0 ID2_CONN_LOCAL_ENABLE=0");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, "Error: [rpstovin] Network error: Query P69905 could not be fetched: "
                     "cannot open connection: ID2 (query 1)\n");
    EXPECT_EQ(r.out, "");
}

// Values the engine cannot use are refused with the framework's message
// before any search.
TEST_F(RpsTovinInput, OptionValuesOutOfRange)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-dbsize", "-5"},
        {"-xdrop_ungap", "0"},
        {"-xdrop_gap", "-1"},
        {"-xdrop_gap_final", "0"},
        {"-xdrop_gap_final", "-3"},
        {"-xdrop_gap", "1e9"},
        {"-xdrop_gap_final", "1e9"},
        {"-xdrop_ungap", "1e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        SResult r = Run({"-db", "profiles", "-query", "query.fa", "-outfmt", "6", c[0], c[1]});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Argument \"" + c[0].substr(1) + "\". Illegal value, expected"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
    SResult r = Run({"-db", "profiles", "-query", "query.fa", "-outfmt", "6", "-dbsize", "0",
                     "-xdrop_gap", "1000", "-xdrop_gap_final", "1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("query1\t"), std::string::npos);
}

}  // namespace
