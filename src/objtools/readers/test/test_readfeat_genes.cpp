// Genes drawn from coding regions, and tables placed on the Bioseqs of an
// entry.

#include <objtools/readers/readfeat.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <util/line_reader.hpp>

#include "diag_test_util.hpp"
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks two jobs of the feature table reader: relating coding regions to genes, and spreading
// several tables over the Bioseqs of an entry. For the first, ReadGenes parses a small table under
// the given flags and reduces the result to gene strings and containment problems, which the tests
// compare. For the second, the tests build an entry, let the reader attach annotations to it, and
// look at where each table ended up.
typedef CFeature_table_reader TReader;

struct SGenes {
    CRef<CSeq_annot> annot;
    std::vector<std::string> genes;   // "locus/tag from-to [partial]", in table order
    // The line of the coding region reported, paired with the lines of the genes it was checked
    // against.
    std::vector<std::pair<unsigned, std::vector<unsigned>>> problems16;
};

SGenes ReadGenes(const std::string& body, TReader::TFlags flags)
{
    SGenes out;
    std::istringstream in(">Feature lcl|s\n" + body);
    CStreamLineReader reader(in);
    CMessageListenerLenient listener;
    out.annot = TReader::ReadPavletFeatureTable(reader, flags, &listener);
    for (const CRef<CSeq_feat>& f : out.annot->GetData().GetFtable()) {
        if (!f->GetData().IsGene()) {
            continue;
        }
        const CGene_ref& g = f->GetData().GetGene();
        // An unset locus or tag becomes empty text, so a gene with locus x alone reads "x/". The
        // positional extremes give the lower and then the higher coordinate on either strand,
        // counted from 0: 100 to 500 reads 99-499.
        std::string text = (g.IsSetLocus() ? g.GetLocus() : "") + "/" +
                           (g.IsSetLocus_tag() ? g.GetLocus_tag() : "") + " " +
                           std::to_string(f->GetLocation().GetStart(eExtreme_Positional)) +
                           "-" +
                           std::to_string(f->GetLocation().GetStop(eExtreme_Positional));
        if (f->IsSetPartial() && f->GetPartial()) {
            text += " partial";
        }
        out.genes.push_back(text);
    }
    for (size_t i = 0; i < listener.Count(); ++i) {
        const ILineError& e = listener.GetError(i);
        // Problems of other kinds are passed over without failing the test.
        if (e.Problem() == ILineError::eProblem_GeneXrefNotContaining) {
            EXPECT_EQ(eDiag_Error, e.Severity());
            EXPECT_EQ("CDS", e.FeatureName());
            out.problems16.emplace_back(e.Line(), e.OtherLines());
        }
    }
    return out;
}

typedef std::vector<std::string> TGenes;

TEST(FeatureTableGenes, CreatedGenesAndMatching)
{
    const TReader::TFlags kMake = TReader::fGenesFromCDSs;
    // In the first row the second coding region, 600 to 900, lies outside the gene made from the
    // first. It still counts as a match by name: no second gene appears and the first is not
    // widened. In the row where gene x has no tag, the match does not copy tag y onto it either.
    // The check flag by itself creates nothing.
    struct {
        const char* body;
        TReader::TFlags flags;
        TGenes genes;
    } cases[] = {
        // A gene is made for the first coding region; the second finds it.
        {"100\t500\tCDS\n\t\t\tgene\tx\n600\t900\tCDS\n\t\t\tgene\tx\n", kMake,
         {"x/ 99-499"}},
        {"100\t500\tCDS\n\t\t\tgene\tx\n", TReader::fCheckCDSsInGenes, {}},
        // Locus x, tag y matches genes x/y and x/- but not x/z.
        {"1\t1000\tgene\n\t\t\tgene\tx\n\t\t\tlocus_tag\tz\n"
         "100\t500\tCDS\n\t\t\tgene\tx\n\t\t\tlocus_tag\ty\n",
         kMake, {"x/z 0-999", "x/y 99-499"}},
        {"1\t1000\tgene\n\t\t\tgene\tx\n"
         "100\t500\tCDS\n\t\t\tgene\tx\n\t\t\tlocus_tag\ty\n",
         kMake, {"x/ 0-999"}},
        {"1\t1000\tgene\n\t\t\tgene\tx\n\t\t\tlocus_tag\ty\n"
         "100\t500\tCDS\n\t\t\tgene\tx\n\t\t\tlocus_tag\ty\n",
         kMake, {"x/y 0-999"}},
        // A partial coding region gives a partial gene.
        {"<100\t500\tCDS\n\t\t\tgene\tp\n", kMake, {"p/ 99-499 partial"}},
        // No gene qualifiers: left alone.
        {"100\t500\tCDS\n\t\t\tproduct\tq\n", kMake, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.genes, ReadGenes(c.body, c.flags).genes);
    }
}

TEST(FeatureTableGenes, CodingRegionOutsideItsGene)
{
    const TReader::TFlags kCheck = TReader::fCheckCDSsInGenes;
    SGenes outside = ReadGenes("150\t600\tgene\n\t\t\tgene\tx\n"
                               "100\t500\tCDS\n\t\t\tgene\tx\n",
                               kCheck);
    ASSERT_EQ(1u, outside.problems16.size());
    EXPECT_EQ(4u, outside.problems16[0].first);
    EXPECT_EQ(std::vector<unsigned>{2}, outside.problems16[0].second);

    EXPECT_TRUE(ReadGenes("1\t1000\tgene\n\t\t\tgene\tx\n"
                          "100\t500\tCDS\n\t\t\tgene\tx\n",
                          kCheck)
                    .problems16.empty());
    // The opposite strand is not inside.
    EXPECT_EQ(1u, ReadGenes("1000\t1\tgene\n\t\t\tgene\tx\n"
                            "100\t500\tCDS\n\t\t\tgene\tx\n",
                            kCheck)
                      .problems16.size());
}

// Wraps one Bioseq with a single id and no sequence data, enough for tables to be matched by id.
CRef<CSeq_entry> Seq(const char* id)
{
    CRef<CSeq_entry> e(new CSeq_entry);
    e->SetSeq().SetId().push_back(CRef<CSeq_id>(new CSeq_id(id)));
    return e;
}

// Four tables for three ids: b comes twice, the first time without features, and zz names no
// Bioseq in either of the entries built below.
const char kTwoTables[] =
    ">Feature lcl|a\n1\t10\tgene\n\t\t\tgene\tg1\n"
    ">Feature lcl|b\n"
    ">Feature lcl|zz\n5\t50\tmisc_feature\n"
    ">Feature lcl|b\n3\t30\tgene\n\t\t\tgene\tg2\n";

TEST(FeatureTableEntries, TablesOnTheirBioseqs)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    set.SetSeq_set().push_back(Seq("lcl|a"));
    set.SetSeq_set().push_back(Seq("lcl|b"));
    // In place before the read, since the unmatched table is reported as a diagnostic and not
    // through a listener.
    vorn_test::CDiagCapture capture(eDiag_Error);
    std::istringstream in(kTwoTables);
    TReader::ReadPavletFeatureTables(in, *entry);

    const CBioseq& a = set.GetSeq_set().front()->GetSeq();
    const CBioseq& b = set.GetSeq_set().back()->GetSeq();
    ASSERT_EQ(1u, a.GetAnnot().size());
    ASSERT_EQ(1u, b.GetAnnot().size());  // the empty table is dropped
    EXPECT_EQ(1u, b.GetAnnot().front()->GetData().GetFtable().size());
    // The table for zz is not lost: it is attached to the set itself, and the error names the id.
    ASSERT_EQ(1u, set.GetAnnot().size());
    EXPECT_TRUE(set.GetAnnot().front()->GetData().GetFtable().front()->GetData().IsImp());
    capture.ExpectOne(eDiag_Error, 1434, 6,
                      "ReadPavletFeatureTables: unable to find match for lcl|zz");
}

TEST(FeatureTableEntries, SingleBioseqTakesEveryTable)
{
    // The id matches none of the tables, yet with just one Bioseq all of them go to it. The empty
    // table for b is kept here as well, so the count is 4.
    CRef<CSeq_entry> entry = Seq("lcl|other");
    std::istringstream in(kTwoTables);
    TReader::ReadPavletFeatureTables(in, *entry);
    EXPECT_EQ(4u, entry->GetSeq().GetAnnot().size());
}

} // namespace
