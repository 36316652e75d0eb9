// The immunoglobulin and pattern-search reports of the formatter over
// hand-made results.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/igtovin.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <objmgr/seq_vector.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

using namespace vorn::tovin;

namespace {

// Codons GCT from position 5 on, with no stop in that frame.
std::string Query(void)
{
    // Five letters, eighteen codons and one closing letter make 60, so the last position is 59.
    // The numbers in Results, and its reflections by 59 and 60, depend on this length.
    std::string q = "AAAAA";
    for (int i = 0; i < 18; ++i) q += "GCT";
    return q + "A";
}

std::string Reverse(const std::string& s)
{
    std::string r;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        // Reverse complement. Whatever is not A, T or C is taken for a G, so the input must be
        // upper-case A, C, G and T alone.
        r += *it == 'A' ? 'T' : *it == 'T' ? 'A' : *it == 'C' ? 'G' : 'C';
    }
    return r;
}

// Prints immunoglobulin and pattern reports from made-up search results, without running a search.
// SetUp writes a small protein database to a temporary directory and puts the germline gene V1
// into the scope; a test then adds the sequence "read" itself, since the strand differs between
// tests. Results supplies alignment, annotation and statistics that agree with one another, and
// Report sends them through a formatter and returns the text, filling the clone record on the way.
class IgReports : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ig_reports_XXXXXX";
        m_Dir = mkdtemp(tmpl);
        m_DbName = m_Dir + "/germline";
        seqdb_test::WriteProteinVolume(m_DbName, {std::vector<std::uint8_t>(40, 1)},
                                       "Germline genes", "Jan 1, 2026  12:00 AM");
        m_Scope.Reset(new CScope(*CObjectManager::GetInstance()));
        // the germline V gene is the query's 5-44 with one mismatch
        std::string v = Query().substr(5, 40);
        // Position 10 of the gene faces position 15 of the query. The letter there is the C of a
        // codon, so the A is a true mismatch, and it lies within the first domain.
        v[10] = 'A';
        Add("local str \"V1\"", "IGHV1 germline", v);
        m_Handle.Reset(new CTovinRPSOptionsHandle);
        m_Handle->SetOptions().SetMatrixName("BLOSUM62");
        m_IgOpts.Reset(new CIgTovinOptions);
        m_IgOpts->m_DomainSystem = "kabat";
    }
    void TearDown(void) override
    {
        // The database files go first, because rmdir removes an empty directory only.
        for (const char* ext : {".pin", ".phr", ".psq", ".psi", ".psd"}) {
            std::remove((m_DbName + ext).c_str());
        }
        rmdir(m_Dir.c_str());
    }
    void Add(const std::string& id, const std::string& title, const std::string& letters)
    {
        // The length is taken from the letters, as the two must agree in the sequence entry.
        m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { " + id + " }, descr { title \"" + title +
            "\" }, inst { repr raw, mol dna, length " + std::to_string(letters.size()) +
            ", seq-data iupacna \"" + letters + "\" } }"));
    }

    // The query read 5-44 against V1 0-39, on the given strand.
    static CRef<CSeq_align> Master(bool minus = false)
    {
        // On the minus strand the segment starts at 15: query positions 5..44 of the turned
        // 60-letter sequence are 59 - 44 = 15 to 59 - 5 = 54. The start is the lowest position on
        // either strand.
        return ReadAsn<CSeq_align>(
            std::string("Seq-align ::= { type partial, dim 2, score { { id str \"e_value\", "
                        "value real { 1, 10, -20 } }, { id str \"bit_score\", value real "
                        "{ 70, 10, 0 } } }, segs denseg { dim 2, numseg 1, ids { local str "
                        "\"read\", local str \"V1\" }, starts { ") +
            (minus ? "15" : "5") + ", 0 }, lens { 40 }" +
            (minus ? ", strands { minus, plus }" : "") + " } }");
    }

    CRef<CIgTovinResults> Results(bool minus = false)
    {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        set->Set().push_back(Master(minus));
        CRef<CIgAnnotation> annot(new CIgAnnotation);
        annot->m_MinusStrand = minus;
        annot->m_TopGeneIds = {"lcl|V1", "", "J1"};
        annot->m_HitChainTypes = {"VH"};
        annot->m_QueryChainType = "VH";
        // Start and end of V, D and J in turn, the end being one past the last position. V is
        // 5..44 and J 47..59; -1 marks the D gene as not found, matching its empty name in the
        // gene ids.
        const int genes[6] = {5, 45, -1, -1, 47, 60};
        std::copy(genes, genes + 6, annot->m_GeneRanges);
        const int frames[3] = {5, 8, 50};
        std::copy(frames, frames + 3, annot->m_FramePositions);
        // The first domain is 5..19 of the query and 0..14 of the gene, both ends included. That
        // is 15 positions with one mismatch, hence the identity of 14/15 in the clone record.
        annot->m_QueryDomains[0] = 5;
        annot->m_QueryDomains[1] = 19;
        annot->m_GermlineDomains[0] = 0;
        annot->m_GermlineDomains[1] = 14;
        annot->m_QueryDomains[9] = 44;   // FR3 end
        annot->m_Cdr3Start = 40;
        annot->m_Cdr3End = 56;
        if (minus) {
            // as the search finds them on the reverse strand
            for (int& g : annot->m_GeneRanges) g = g < 0 ? g : 60 - g;
            // Reflection puts the larger number first, so start and end change places: V becomes
            // 15 to 55 and J 0 to 13. The D pair is -1 twice and needs no swap.
            std::swap(annot->m_GeneRanges[0], annot->m_GeneRanges[1]);
            std::swap(annot->m_GeneRanges[4], annot->m_GeneRanges[5]);
            // Domain ends are positions inside the sequence, so 59 is the right sum here: 5
            // becomes 54 and 44 becomes 15. Entries below zero are passed over.
            for (int& p : annot->m_QueryDomains) p = p < 0 ? p : 59 - p;
            // No test for negative values is needed, as all three positions were set above.
            for (int& p : annot->m_FramePositions) p = 59 - p;
        }
        CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
            {0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 123456, false));
        return CRef<CIgTovinResults>(new CIgTovinResults(
            ReadAsn<CSeq_id>("Seq-id ::= local str \"read\""), set, TQueryMessages(), stats,
            annot));
    }

    CRef<CTovinQueryVector> Queries(void)
    {
        CRef<CTovinQueryVector> queries(new CTovinQueryVector);
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole(*ReadAsn<CSeq_id>("Seq-id ::= local str \"read\""));
        queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *m_Scope)));
        return queries;
    }

    // `results` is not const: for a minus-strand query the report changes the annotation inside
    // it, so a result should be printed once. A test without immunoglobulin options resets
    // m_IgOpts first, and the formatter then gets a null pointer.
    std::string Report(CFormattingArgs::EOutputFormat format, CIgTovinResults& results,
                       CTovinFormat::SClone& clone, const std::string& fields = "")
    {
        std::ostringstream out;
        CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
        CLocalDbAdapter adapter(db);
        const CTovinOptions& options = m_Handle->GetOptions();
        // Declared after the stream, the database and the adapter, so it is destroyed before them.
        CTovinFormat formatter(options, adapter, format, false, out, 500, 250, *m_Scope,
                               options.GetMatrixName(), false, false, 1, 1, false, false, -1,
                               fields, false, false, m_IgOpts.GetPointer(), nullptr, "", "");
        formatter.PrintOneResultSet(results, Queries(), clone, true);
        return out.str();
    }

    std::string m_Dir;
    std::string m_DbName;
    CRef<CScope> m_Scope;
    CRef<CTovinOptionsHandle> m_Handle;
    CRef<CIgTovinOptions> m_IgOpts;
};

} // namespace

TEST_F(IgReports, TabularReportWithChainTypes)
{
    Add("local str \"read\"", "a read", Query());
    CRef<CIgTovinResults> results = Results();
    CTovinFormat::SClone clone;
    const std::string text =
        Report(CFormattingArgs::eOutfmt_Tabular, *results, clone, "qseqid sseqid evalue");
    // Found at 0, so the report has to begin with this header.
    EXPECT_EQ(text.find("# IGRPSTOVIN\n# Query: a read\n# Database: "), 0u) << text;
    EXPECT_NE(text.find("# Domain classification requested: kabat\n"), std::string::npos);
    EXPECT_NE(text.find("# V-(D)-J rearrangement summary"), std::string::npos);
    // The chain type comes before the three requested fields. The query is shown as "a", the first
    // word of its title "a read", and not by its id.
    EXPECT_NE(text.find("# Hit table (the first field indicates the chain type of the hit)\n"
                        "# Fields: query id, subject id, evalue\n# 1 hits found\n"
                        "VH\ta\tV1\t1.00e-20\n"), std::string::npos) << text;

    // the CDR3 begins after FR3; the clone record takes the master's values
    EXPECT_EQ(clone.cdr3_nucleotides, Query().substr(45, 12));
    EXPECT_EQ(clone.chain_type, "VH");
    EXPECT_EQ(clone.v_gene, "V1");
    EXPECT_EQ(clone.j_gene, "J1");
    EXPECT_EQ(clone.query_label, "a read");
    EXPECT_DOUBLE_EQ(clone.identity, 14.0 / 15);
}

TEST_F(IgReports, MinusStrandQueryIsTurnedAround)
{
    // The scope holds the reverse complement, so turning it around must give back the letters of
    // Query, and the results must match those of the plus-strand test.
    Add("local str \"read\"", "a read", Reverse(Query()));
    CRef<CIgTovinResults> results = Results(true);
    CTovinFormat::SClone clone;
    const std::string text =
        Report(CFormattingArgs::eOutfmt_CommentedTabular, *results, clone, "qseqid qstart qend");
    EXPECT_NE(text.find("# Note that your query represents the minus strand"),
              std::string::npos);
    // the line names the turned-around query by its title's first word
    EXPECT_NE(text.find("VH\treversed|a\t6\t45\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tVH\tNo\tIn-frame\tYes\t-\n\n"), std::string::npos) << text;
    // positions are back on the plus strand
    const CIgAnnotation& annot = results->GetIgAnnotation();
    EXPECT_EQ(annot.GeneStart(CIgAnnotation::eV), 5);
    EXPECT_EQ(annot.GeneEnd(CIgAnnotation::eV), 45);
    EXPECT_EQ(annot.m_FramePositions[1], 8);
    EXPECT_EQ(annot.m_QueryDomains[0], 5);
    EXPECT_EQ(clone.cdr3_nucleotides, Query().substr(45, 12));

    // Printing adds the turned-around query to the scope under the old id with "_reversed" at its
    // end.
    CBioseq_Handle reversed = m_Scope->GetBioseqHandle(
        *ReadAsn<CSeq_id>("Seq-id ::= local str \"read_reversed\""));
    // A fatal check, since the handle is used right below.
    ASSERT_TRUE(reversed);
    std::string residues;
    reversed.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac).GetSeqData(0, 60, residues);
    EXPECT_EQ(residues, Query());
}

TEST_F(IgReports, TextReportAndErrors)
{
    Add("local str \"read\"", "a read", Query());
    CRef<CIgTovinResults> results = Results();
    CTovinFormat::SClone clone;
    const std::string text = Report(CFormattingArgs::eOutfmt_QueryAnchored, *results, clone);
    EXPECT_NE(text.find("Domain classification requested: kabat\n\n"), std::string::npos);
    EXPECT_NE(text.find("\nAlignments\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Effective search space used: 123456"), std::string::npos);

    // without options the report cannot name its domains
    m_IgOpts.Reset();
    EXPECT_THROW(Report(CFormattingArgs::eOutfmt_QueryAnchored, *Results(), clone),
                 CCoreException);
}

TEST_F(IgReports, PatternOccurrences)
{
    Add("local str \"read\"", "a read", Query());
    SPHIQueryInfo* phi = SPHIQueryInfoNew();
    phi->num_occurrences = 2;
    phi->capacity = 2;
    // Allocated in the C manner, as is the pattern text, because the structure belongs to the C
    // core and is released by its own function. The two elements match the count and the capacity
    // set above.
    phi->occurrences = static_cast<SPHIPatternOccurrence*>(calloc(2, sizeof(SPHIPatternOccurrence)));
    phi->occurrences[0] = {4, 3};
    phi->occurrences[1] = {20, 3};
    phi->probability = 0.25;
    phi->pattern_text = strdup("GCT");
    CSearchResultSet set(ePerQuery);
    // One result for each occurrence, in the order of the occurrences, all for the same query.
    // Their alignments are alike, so the headings are what tells them apart.
    for (int i = 0; i < 2; ++i) {
        CRef<CSeq_align_set> alns(new CSeq_align_set);
        alns->Set().push_back(Master());
        CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
            {0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 1000, false));
        set.push_back(CRef<CSearchResults>(new CSearchResults(
            ReadAsn<CSeq_id>("Seq-id ::= local str \"read\""), alns, TQueryMessages(), stats,
            nullptr, "", phi)));
    }
    // Both results were given this one structure, and it is released here once, before printing.
    // What the report prints must therefore not depend on this allocation.
    SPHIQueryInfoFree(phi);
    std::ostringstream out;
    CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
    CLocalDbAdapter adapter(db);
    const CTovinOptions& options = m_Handle->GetOptions();
    {
        CTovinFormat formatter(options, adapter, CFormattingArgs::eOutfmt_Pairwise, false, out,
                               500, 250, *m_Scope, options.GetMatrixName(), false, false, 1, 1,
                               false, false, -1, "", false, false, nullptr, nullptr, "", "");
        formatter.PrintPhiResult(set, Queries(), 2);
    }
    const std::string text = out.str();
    EXPECT_EQ(text.compare(0, 20, "Results from round 2"), 0) << text;
    // Offsets count from 0 and the report from 1: 4 is shown as position 5 and 20 as position 21.
    const size_t first = text.find("\nSignificant alignments for pattern occurrence 1 at position 5\n\n");
    const size_t second = text.find("\nSignificant alignments for pattern occurrence 2 at position 21\n\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // The sections must follow the order of the occurrences.
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("Effective search space used: 1000"), std::string::npos);
}
