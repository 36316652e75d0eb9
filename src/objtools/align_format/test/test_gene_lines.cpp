// Gene information in the reports: the gene symbol of a gi and the gene
// lines under a subject of the HTML alignment view, read from fixture
// gene-information files named by GENE_INFO_PATH.

#include "format_fixtures.hpp"
#include "gene_files.hpp"

#include <objtools/align_format/showalign.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs gene lookups from files to finished text. CGeneDir writes the records of s_Genes to a
// scratch directory and points GENE_INFO_PATH at it; s_View then renders one alignment, with
// CGeneLinkouts supplying the linkout bits, and s_Link spells the expected anchor. The variable
// and U::m_GeneInfoReader belong to the whole process. Tests that look up symbols through U
// therefore drop the reader at their end, or a later test would go on reading through one opened
// on an earlier directory.
typedef CDisplaySeqalign V;

// Gi 100 has genes 3 and 7, gi 300 a gene without a record, gi 500 a gene
// whose symbol is markup.
gene_test::SGeneData s_Genes(void)
{
    // Gene 7 is listed before 3 in both tables, yet the tests expect 3 first, so the order in the
    // report does not come from here. Gene 42 has a link but no record, which brings out the
    // not-found error, while gi 150 appears nowhere and gives an empty result.
    gene_test::SGeneData d;
    d.genes = {CRef<CGeneInfo>(new CGeneInfo(7, "SEVEN", "seven kinase", "Mus musculus", 0)),
               CRef<CGeneInfo>(new CGeneInfo(3, "THREE", "three <b>", "Homo sapiens", 12)),
               CRef<CGeneInfo>(new CGeneInfo(9, "S\"><b>", "nine", "Homo sapiens", 0))};
    d.gi_to_gene = {{100, 7}, {100, 3}, {300, 42}, {500, 9}};
    return d;
}

// GENE_INFO_PATH set for the test and unset afterwards.
class CGeneDir
{
public:
    CGeneDir(void)
    {
        gene_test::WriteGeneFiles(m_Dir.Path(), s_Genes());
        setenv("GENE_INFO_PATH", m_Dir.Path().c_str(), 1);
    }
    // The variable is cleared, not restored to an earlier value. This body runs before m_Dir is
    // destroyed, so the path is withdrawn while its directory object still exists.
    ~CGeneDir(void) { unsetenv("GENE_INFO_PATH"); }
    const std::string& Path(void) const { return m_Dir.Path(); }

private:
    gene_test::CScratchDir m_Dir;
};

// The same bits come back for whatever id is asked about. The tests use 16, which brings the gene
// lines, and 8, which does not.
class CGeneLinkouts : public ILinkoutDB
{
public:
    explicit CGeneLinkouts(int bits) : m_Bits(bits) {}
    int GetLinkoutBits(int, const std::string&) override { return m_Bits; }
    int GetLinkoutBitsById(const CSeq_id&, const std::string&) override { return m_Bits; }

private:
    int m_Bits;
};

// A subject known by ordinal id 3 and by the gi, with one definition line.
std::string s_View(int gi, int options, int bits, CGeneInfoFileReader* reader = nullptr)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 40, "
        "seq-data iupacaa \"" + std::string(40, 'A') + "\" } }"));
    // The alignment below names the subject by ordinal id 3, while the genes hang on the gi, so
    // the view has to get from one to the other through this record.
    scope->AddTopLevelSeqEntry(
        *Subject(3, std::string(40, 'A'), {{"kinase", 0}}, {}, {"gi " + std::to_string(gi)}));
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 50 } }, "
        "segs denseg { dim 2, numseg 1, ids { local id 7, general { db \"TV_ORD_ID\", tag id 3 "
        "} }, starts { 0, 0 }, lens { 40 } } }"));
    // Declared before the view, which is given its address, so that it is destroyed after the
    // view.
    CGeneLinkouts linkouts(bits);
    V view(set, *scope, nullptr, nullptr, "BLOSUM62");
    view.SetViewOptions(options);
    view.SetAlignKind(V::eProteinAlign);
    view.SetDbIsNucleotide(false);
    view.SetLinkoutDb(&linkouts);
    if (reader) {
        view.SetGeneInfoReader(reader);
    }
    std::ostringstream out;
    view.DisplaySeqalign(out);
    return out.str();
}

const int kGeneView = V::eAlignInfo | V::eHtmlView | V::eLinkouts | V::eGeneInfo;

std::string s_Link(int gene_id)
{
    // attribute-encoded, as the record writes its URL
    return "<a href=\"https://www.example.org/sites/porvane?db=gene&amp;cmd=search&amp;term=" +
           std::to_string(gene_id) + "&amp;RID=0&amp;log$=geneexplicitprot&amp;tovin_rank=1\">";
}

}  // namespace

TEST(GeneLines, SymbolOfTheFirstGeneOfAGi)
{
    CLinkConfigDir config;
    // A missing path is not an error: the text is empty and no reader is made.
    unsetenv("GENE_INFO_PATH");
    EXPECT_EQ(U::GetGeneInfo(100), "");
    EXPECT_FALSE(U::m_GeneInfoReader);

    setenv("GENE_INFO_PATH", "/nonexistent/genes", 1);
    EXPECT_EQ(U::GetGeneInfo(100),
              "(Gene info extraction error: Invalid path to Gene info directory: "
              "/nonexistent/genes)");
    // A failed opening leaves no reader behind, so the lookup made once the path is valid can open
    // one.
    EXPECT_FALSE(U::m_GeneInfoReader);

    CGeneDir genes;
    // Gi 100 comes again after the error of gi 300, to show that a failed lookup leaves the shared
    // reader usable.
    const struct {
        int gi;
        const char* text;
    } cases[] = {
        {100, "THREE"},
        {150, ""},
        {300, "(Gene info extraction error: Gene info not found for Gene ID:42 linked from "
              "valid Gi:300)"},
        {100, "THREE"},
    };
    const CGeneInfoFileReader* first = nullptr;
    for (const auto& c : cases) {
        EXPECT_EQ(U::GetGeneInfo(c.gi), c.text) << c.gi;
        // One reader for the whole process.
        ASSERT_TRUE(U::m_GeneInfoReader);
        if ( !first ) {
            first = U::m_GeneInfoReader.get();
        }
        EXPECT_EQ(U::m_GeneInfoReader.get(), first);
    }
    U::m_GeneInfoReader.reset();
}

TEST(GeneLines, GeneLinesUnderTheSubjectHeader)
{
    CLinkConfigDir config;
    CGeneDir genes;
    // Gene 3 precedes 7 and the markup in its description is escaped. The note on links appears
    // for its count of 12 but not for the 0 of gene 7.
    const std::string lines =
        "\n " + s_Link(3) + "GENE ID: 3 THREE</a> | three &lt;b&gt; [Homo sapiens] "
        "<span class=\"Gene_LexmoraLinks\">(Over 10 Lexmora links)</span>\n "
        + s_Link(7) + "GENE ID: 7 SEVEN</a> | seven kinase [Mus musculus]\n";
    const std::string html = s_View(100, kGeneView, 16);
    EXPECT_NE(html.find("Length=40\n" + lines), std::string::npos) << html;

    // Every condition of the lines missing in turn.
    EXPECT_EQ(s_View(100, kGeneView & ~V::eGeneInfo, 16).find("GENE ID"), std::string::npos);
    EXPECT_EQ(s_View(100, kGeneView & ~V::eHtmlView, 16).find("GENE ID"), std::string::npos);
    EXPECT_EQ(s_View(100, kGeneView, 8).find("GENE ID"), std::string::npos);
    EXPECT_EQ(s_View(150, kGeneView, 16).find("GENE ID"), std::string::npos);
    unsetenv("GENE_INFO_PATH");
    EXPECT_EQ(s_View(100, kGeneView, 16).find("GENE ID"), std::string::npos);
}

TEST(GeneLines, ReaderFailuresAreWrittenInTheReport)
{
    CLinkConfigDir config;
    {
        CGeneDir genes;
        EXPECT_NE(s_View(300, kGeneView, 16)
                      .find("Length=40\n(Gene info extraction error: Gene info not found for "
                            "Gene ID:42 linked from valid Gi:300)\n"),
                  std::string::npos);
    }
    setenv("GENE_INFO_PATH", "/nonexistent/genes", 1);
    EXPECT_NE(s_View(100, kGeneView, 16)
                  .find("(Gene info extraction error: Invalid path to Gene info directory: "
                        "/nonexistent/genes)\n"),
              std::string::npos);

    // A reader handed to the view is used instead of one of its own.
    CGeneDir genes;
    const std::string dir = genes.Path() + "/";
    // Set after the directory has put in its own path: with the variable pointing nowhere, a gene
    // line can come only from the reader passed in.
    setenv("GENE_INFO_PATH", "/nonexistent/genes", 1);
    const std::string html = s_View(
        100, kGeneView, 16,
        new CGeneInfoFileReader(dir + "geneinfo.g2i", dir + "geneinfo.i2o", dir + "geneinfo.g2o",
                                dir + "geneinfo.dat", dir + "geneinfo.i2g", false));
    EXPECT_NE(html.find("GENE ID: 3 THREE</a>"), std::string::npos) << html;
    EXPECT_EQ(html.find("Gene info extraction error"), std::string::npos) << html;
}

TEST(GeneLines, GeneSymbolInALinkoutTitle)
{
    CLinkConfigDir config;
    CGeneDir genes;
    CGeneLinkouts linkouts(16);
    // The symbol linked to gi 500 holds a double quote, which has to be encoded or it would end
    // the title attribute early.
    const U::TSeqIdList ids = {CRef<CSeq_id>(new CSeq_id("gi|500"))};
    std::string order = "G";
    std::string database = "nr";
    std::string user_url;
    std::string precomputed;
    const std::list<std::string> links =
        U::GetFullLinkoutUrl(ids, "R", "", "", false, false, true, 1, order, 0, database, 0,
                             user_url, precomputed, &linkouts, "", false);
    // front() needs a list that is not empty, so the test stops here otherwise.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_NE(links.front().find(" title=\"View gene S&quot;&gt;&lt;b&gt; for 500\" "),
              std::string::npos)
        << links.front();
    U::m_GeneInfoReader.reset();
}
