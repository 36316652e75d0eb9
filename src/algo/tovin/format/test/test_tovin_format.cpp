// The report formatter over hand-made results: the tabular reports 6, 7
// and 10 whole, the text report's frame around a query without hits, and
// the handling of results with errors and warnings.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"
#include "diag_test_util.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/igtovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_error_code_.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_ka_block.hpp>
#include <objects/tovin/Tovin4_parameter.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/Tovin4_value.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vorn::tovin;

namespace {

// AddQuery gives each query of this fixture these letters, so a run of A in a subject matches the
// query wherever it is laid. A query start of 10 with 50 columns ends exactly at letter 60.
// AddQuery writes the length 60 separately, and the expected "Length=60" lines and coverage
// percentages rest on it too, so the count cannot be changed here alone.
const std::string kQueryLetters(60, 'A');

// A profile database of two subjects (for its description only) and a
// scope holding the queries and the same subjects with their titles.
class CFormatFixture : public ::testing::Test
{
protected:
    // Runs anew for each test, so changes a test makes to the scope or the options do not reach
    // the next one. The volume on disk supplies the title, date and totals of the database.
    // Subjects 3 and 4 have their titles and residues in the scope, under ordinal ids that two
    // sequences counted from 0 do not reach.
    void SetUp(void) override
    {
        // mkdtemp replaces the X's in place, which is why the template is a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/tovin_format_XXXXXX";
        m_Dir = mkdtemp(tmpl);
        m_DbName = m_Dir + "/minidom";
        seqdb_test::WriteProteinVolume(m_DbName, {std::vector<std::uint8_t>(200, 1),
                                                  std::vector<std::uint8_t>(5, 1)},
                                       "Mini domains", "Jan 1, 2026  12:00 AM");
        m_Scope.Reset(new CScope(*CObjectManager::GetInstance()));
        AddQuery("local id 7", "abc def");
        AddQuery("local id 8", "lonely query");
        // The 50 A's lie at zero-based 100..149. A hit that starts at 100 and runs for 50 columns
        // therefore covers A's alone and is reported as 101..150 with 100% identity. The number
        // 9606 beside the title is the taxonomy id the organism report groups by.
        m_Scope->AddTopLevelSeqEntry(*Subject(3, std::string(100, 'C') + std::string(50, 'A') +
                                                     std::string(50, 'C'),
                                              {{"cd00017, kinase domain", 9606}}));
        // Four of the five letters match the query, which gives the 80% of the expected rows.
        // Taxonomy id 0 is what makes the organism report leave this subject out.
        m_Scope->AddTopLevelSeqEntry(*Subject(4, "AAAAC", {{"cd00020 short", 0}}));
        m_Handle.Reset(new CTovinRPSOptionsHandle);
        // The matrix and the gap costs come back in the footer of the text report as "Matrix:
        // BLOSUM62" and "Existence: 11, Extension: 1".
        m_Handle->SetOptions().SetMatrixName("BLOSUM62");
        m_Handle->SetOptions().SetGapOpeningCost(11);
        m_Handle->SetOptions().SetGapExtensionCost(1);
    }
    void TearDown(void) override
    {
        // rmdir removes an empty directory and nothing else, so the volume's files go first. A
        // test that writes more files into m_Dir has to delete them itself, as OrganismReport
        // does.
        for (const char* ext : {".pin", ".phr", ".psq", ".psi", ".psd"}) {
            std::remove((m_DbName + ext).c_str());
        }
        rmdir(m_Dir.c_str());
    }

    // The id is a piece of ASN.1 text such as "local id 7". The title is pasted between double
    // quotes, so a double quote inside it would end the string too early for the parser.
    void AddQuery(const std::string& id, const std::string& title)
    {
        m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { " + id + " }, descr { title \"" + title +
            "\" }, inst { repr raw, mol aa, length 60, seq-data iupacaa \"" + kQueryLetters +
            "\" } }"));
    }

    // Query 7 at 11..60 against subject `oid` at `sstart`.. for 50 columns,
    // or `len` columns.
    static CRef<CSeq_align> Hit(int oid, int sstart, int score, const std::string& evalue,
                                int len = 50)
    {
        // The reals are written as mantissa, base and exponent. A score of 250 becomes { 1000, 10,
        // -1 }, which is 100 bits, and 12 becomes { 48, 10, -1 }, which is 4.8. num_ident is set
        // to the full length even for subject 4, where one of five letters differs. The reports
        // are still expected to say 80%, so the identities must come from the residues and not
        // from this score.
        return ReadAsn<CSeq_align>(
            "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int " +
            std::to_string(score) + " }, { id str \"bit_score\", value real { " +
            std::to_string(score * 4) + ", 10, -1 } }, { id str \"e_value\", value real " +
            evalue + " }, { id str \"num_ident\", value int " + std::to_string(len) +
            " } }, segs denseg { dim 2, numseg 1, ids { local id 7, general { db "
            "\"TV_ORD_ID\", tag id " + std::to_string(oid) + " } }, starts { 10, " +
            std::to_string(sstart) + " }, lens { " + std::to_string(len) + " } } }");
    }

    // The query id is ASN.1 text without its type name. Without hits the result still holds an
    // alignment set, an empty one and not a null pointer.
    CRef<CSearchResults> Results(const std::string& query, std::vector<CRef<CSeq_align>> hits,
                                 const TQueryMessages& messages = TQueryMessages())
    {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (const CRef<CSeq_align>& hit : hits) {
            set->Set().push_back(hit);
        }
        // Each pair holds the ungapped value first and the gapped one second, for Lambda, K and H
        // in turn. The footer shows them as 0.310, 0.130, 0.370 and, under "Gapped", 0.267,
        // 0.0410, 0.140. The number 123456 is the effective search space.
        CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
            {0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 123456, false));
        return CRef<CSearchResults>(new CSearchResults(ReadAsn<CSeq_id>("Seq-id ::= " + query),
                                                       set, messages, stats, nullptr, "",
                                                       nullptr));
    }

    static TQueryMessages Messages(ETovinSeverity severity, const std::string& text)
    {
        TQueryMessages messages;
        messages.push_back(CRef<CSearchMessage>(new CSearchMessage(severity, 0, text)));
        return messages;
    }

    // Holds queries 7 and 8 as whole sequences of the scope. Id 9, which Batch uses for the failed
    // search, is neither in this vector nor in the scope, so a formatter that tried to fetch its
    // sequence would find nothing.
    CRef<CTovinQueryVector> Queries(void)
    {
        CRef<CTovinQueryVector> queries(new CTovinQueryVector);
        for (int id : {7, 8}) {
            CRef<CSeq_loc> loc(new CSeq_loc);
            loc->SetWhole(*ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(id)));
            queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *m_Scope)));
        }
        return queries;
    }

    // The report of the results, one per query, in `format`.
    std::string Report(CFormattingArgs::EOutputFormat format,
                       const std::vector<CRef<CSearchResults>>& results,
                       const std::string& fields = "", bool html = false,
                       int num_alignments = 250)
    {
        // Collects the report in a string. The overload below takes the stream from the caller,
        // which the test of stream errors needs in order to set the state and the exception mask
        // itself.
        std::ostringstream out;
        Report(out, format, results, fields, html, num_alignments);
        return out.str();
    }
    void Report(std::ostream& out, CFormattingArgs::EOutputFormat format,
                const std::vector<CRef<CSearchResults>>& results, const std::string& fields = "",
                bool html = false, int num_alignments = 250)
    {
        // The database, the adapter and the formatter are built for each report and are gone when
        // this returns. What the formatter changed on the stream can therefore be checked as
        // restored right after the call.
        CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
        CLocalDbAdapter adapter(db);
        const CTovinOptions& options = m_Handle->GetOptions();
        CTovinFormat formatter(options, adapter, format, false, out, 500, num_alignments, *m_Scope,
                               options.GetMatrixName(), false, html, 1, 1, false, false, -1,
                               fields, false, false, nullptr, nullptr, "", "");
        // The order matters: prolog, then one call for each result, then the epilog. The epilog
        // closes the report with totals such as "TOVIN processed 3 queries", which have to count
        // the results printed before it.
        formatter.PrintProlog();
        for (const CRef<CSearchResults>& r : results) {
            formatter.PrintOneResultSet(*r, Queries());
        }
        formatter.PrintEpilog(options);
    }

    std::string m_Dir;
    std::string m_DbName;
    CRef<CScope> m_Scope;
    CRef<CTovinOptionsHandle> m_Handle;
};

}  // namespace

// Gives the tests their suite name and adds one batch with the three outcomes a query can have
// here: hits, no hits and an error.
class TovinFormat : public CFormatFixture
{
protected:
    // Two hits of query 7 (the first subject's title starts "cd00017,",
    // with a comma), a query without hits, and a query whose search failed.
    std::vector<CRef<CSearchResults>> Batch(void)
    {
        // The e-values are ASN.1 reals: { 2, 10, -30 } is 2e-30 and { 15, 10, -1 } is 1.5. The hit
        // on subject 4 passes a length of 5, because the default of 50 columns would run past the
        // end of its five letters.
        return {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"),
                                       Hit(4, 0, 12, "{ 15, 10, -1 }", 5)}),
                Results("local id 8", {}),
                Results("local id 9", {}, Messages(eSeverityError, "Query is bad"))};
    }
};

TEST_F(TovinFormat, TabularFormatsWholeReport)
{
    // The names are the first words of the titles, so "abc def" gives abc and "cd00017, kinase
    // domain" keeps its comma. Zero-based starts 10 and 100 with 50 columns become 11..60 and
    // 101..150.
    const std::string hit1 = "abc\tcd00017,\t100.000\t50\t0\t0\t11\t60\t101\t150\t2.00e-30\t100\n";
    // AAAAA against AAAAC; a bit score below 100 keeps its width of 4.
    const std::string hit2 = "abc\tcd00020\t80.000\t5\t1\t0\t11\t15\t1\t5\t1.5\t 4.8\n";

    // Stands before the first report because the count at the end covers all three reports of this
    // test.
    vorn_test::CDiagCapture capture;
    // The plain table consists of hit rows alone: the query without hits and the failed one add no
    // line to it.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_Tabular, Batch()), hit1 + hit2);

    // The query without hits gets a block but no "# Fields" line. The failed query gets no block
    // at all, and yet it is counted in the closing "processed 3 queries".
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_CommentedTabular, Batch()),
              "# RPSTOVIN 2.7.1+\n"
              "# Query: abc def\n"
              "# Database: " + m_DbName + "\n"
              "# Fields: query acc.ver, subject acc.ver, % identity, alignment length, "
              "mismatches, gap opens, q. start, q. end, s. start, s. end, evalue, bit score\n"
              "# 2 hits found\n" + hit1 + hit2 +
              "# RPSTOVIN 2.7.1+\n"
              "# Query: lonely query\n"
              "# Database: " + m_DbName + "\n"
              "# 0 hits found\n"
              "# TOVIN processed 3 queries\n");

    // The title word with a comma is quoted; nothing else changes.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_CommaSeparated, Batch()),
              "abc,\"cd00017,\",100.000,50,0,0,11,60,101,150,2.00e-30,100\n"
              "abc,cd00020,80.000,5,1,0,11,15,1,5,1.5, 4.8\n");

    // The failed query is posted once per report and written nowhere.
    int errors = 0;
    // Posts of other severities are passed over, so a warning from one of the reports would not
    // disturb the count.
    for (const vorn_test::SCaptured& c : capture.Posts()) {
        if (c.severity == eDiag_Error) {
            ++errors;
            EXPECT_NE(c.text.find("Query is bad"), std::string::npos) << c.text;
        }
    }
    EXPECT_EQ(errors, 3);
}

TEST_F(TovinFormat, TextReportOfAQueryWithoutHits)
{
    vorn_test::CDiagCapture capture(eDiag_Warning);
    std::ostringstream reference;
    // The reference paragraph is taken from the library's own printer instead of being spelled out
    // here, so a new wording does not break the test. The line width of 68 has to be the one the
    // formatter uses, or the line breaks would differ.
    CTovinFormatUtil::TovinPrintReference(false, 68, reference);
    const std::string database_head =
        "Database: Mini domains\n"
        "           2 sequences; 205 total letters\n";
    // The single result carries a warning and not an error. An error would keep the query out of
    // the report, as the tabular test shows, while a warning leaves its block whole.
    const std::string text =
        Report(CFormattingArgs::eOutfmt_Pairwise,
               {Results("local id 8", {}, Messages(eSeverityWarning, "Short query"))});
    // The whole text is compared, blank lines included. The totals follow from the two sequences
    // SetUp writes: 200 + 5 = 205 letters. The database is described twice, at the head without
    // its date and in the footer with it.
    EXPECT_EQ(text,
              "RPSTOVIN 2.7.1+\n\n\n" + reference.str() + "\n\n" + database_head +
              "\n\n\n"
              "Query= lonely query\n\nLength=60\n"
              "\n\n***** No hits found *****\n\n\n"
              "\nLambda      K        H\n   0.310    0.130    0.370 \n"
              "\nGapped\nLambda      K        H\n   0.267   0.0410    0.140 \n"
              "\nEffective search space used: 123456\n"
              "\n\n"
              "  Database: Mini domains\n"
              "    Posted date:  Jan 1, 2026  12:00 AM\n"
              "  Number of letters in database: 205\n"
              "  Number of sequences in database:  2\n"
              "\n\n\nMatrix: BLOSUM62\n"
              "Gap Penalties: Existence: 11, Extension: 1\n"
              "Window for multiple hits: 40\n");
    EXPECT_EQ(text.find("Conserved Domain"), std::string::npos);
    // The warning is posted and the query still reported.
    const std::vector<vorn_test::SCaptured> posts = capture.Posts();
    // An assertion that ends the test, because the next lines index the first post and must not
    // run on an empty list.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].severity, eDiag_Warning);
    EXPECT_NE(posts[0].text.find("Short query"), std::string::npos);
}

// The count format has to be refused both as text and as HTML. The result list is empty, so no
// result set is printed and the exception has to come from building the formatter or from its
// prolog or epilog.
TEST_F(TovinFormat, UnavailableReportsAreRefused)
{
    struct SCase {
        CFormattingArgs::EOutputFormat format;
        bool html;
    };
    const SCase cases[] = {
        {CFormattingArgs::eOutfmt_Count, false},
        {CFormattingArgs::eOutfmt_Count, true},
    };
    for (const SCase& c : cases) {
        EXPECT_THROW(Report(c.format, {}, "", c.html), CException) << c.format;
    }
    // HTML does not concern the tabular reports.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_Tabular, {}, "", true), "");
}

TEST_F(TovinFormat, FailedWriteThrowsAndTheStreamIsRestored)
{
    std::ostringstream out;
    // The mask holds failbit alone, so setting badbit on the next line does not throw inside the
    // test. The stream is then already bad when the formatter takes it. Adding badbit to the mask
    // makes the standard library check the current state at once, and that raises the failure.
    out.exceptions(std::ios::failbit);
    out.setstate(std::ios::badbit);
    // Taking the bad state into the mask throws at once.
    EXPECT_THROW(Report(out, CFormattingArgs::eOutfmt_Tabular, {}), std::ios::failure);

    // The second stream is healthy and shows the other half: whatever the formatter adds to the
    // exception mask while it works, the caller finds the old mask, failbit alone, once the report
    // is done.
    std::ostringstream good;
    good.exceptions(std::ios::failbit);
    Report(good, CFormattingArgs::eOutfmt_Tabular, {});
    EXPECT_EQ(good.exceptions(), std::ios::failbit);
}

TEST_F(TovinFormat, SubjectCoverageColumn)
{
    // Two alignments on subject 3 cover query 11..60 and 1..20: 60 of 60.
    CRef<CSeq_align> second = Hit(3, 0, 40, "{ 1, 10, -5 }", 20);
    // Hit places the query start at 10 every time. The starts of a Dense-seg alternate between
    // query and subject, so element 0 is the query's start. Setting it to 0 turns 11..30 into
    // 1..20.
    second->SetSegs().SetDenseg().SetStarts()[0] = 0;
    const std::string text =
        Report(CFormattingArgs::eOutfmt_Tabular,
               {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"), second,
                                       Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})},
               "sseqid qcovs qcovhsp");
    // The second column covers all alignments of a subject together and repeats on each of its
    // rows; the third covers the row's own alignment. 50 of 60 letters give 83, 20 of 60 give 33,
    // and 5 of 60 give 8, with the fraction dropped.
    EXPECT_EQ(text, "cd00017,\t100\t83\ncd00017,\t100\t33\ncd00020\t8\t8\n");
}

// The text report's query block and description list of query 7 with the
// hits on subjects 3 and 4, and the empty lines that end the list.
static const std::string kQueryAndDescriptions =
    "\n\nQuery= abc def\n\nLength=60\n" + std::string(70, ' ') + "Score     E\n" +
    "Sequences producing significant alignments:" + std::string(26, ' ') + "(Bits)  Value\n\n" +
    "  cd00017, kinase domain" + std::string(44, ' ') + "  100     2e-30\n" +
    "  cd00020 short" + std::string(53, ' ') + "   4.8    1.5  \n" + "\n\n";

TEST_F(TovinFormat, TextReportWithDescriptionsOnly)
{
    // No alignments asked for: the description list and the footer remain.
    const std::string text =
        Report(CFormattingArgs::eOutfmt_Pairwise,
               {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"),
                                       Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})},
               "", false, 0);
    // Everything before the query block, that is the version, reference and database head, is cut
    // off here. It is covered whole by the test of a query without hits.
    const size_t query = text.find("\n\nQuery= abc def\n");
    ASSERT_NE(query, std::string::npos) << text;
    // The cut ends right before the words "Effective search space used", so the expected text
    // closes with the blank line ahead of them. That the statistics follow the list directly
    // proves that no alignment was printed.
    EXPECT_EQ(text.substr(query, text.find("Effective search space used") - query),
              kQueryAndDescriptions +
                  "\nLambda      K        H\n   0.310    0.130    0.370 \n"
                  "\nGapped\nLambda      K        H\n   0.267   0.0410    0.140 \n\n");
}

TEST_F(TovinFormat, UngappedSearchReportsEachPackedSegment)
{
    // Has to come before Report, which hands the options of m_Handle to the formatter when it
    // builds it.
    m_Handle->SetOptions().SetGappedMode(false);
    // One alignment packing two Dense-diag hits of query 7 on subject 3.
    CRef<CSeq_align> packed = ReadAsn<CSeq_align>(
        "Seq-align ::= { type diags, dim 2, segs dendiag { "
        "{ dim 2, ids { local id 7, general { db \"TV_ORD_ID\", tag id 3 } }, starts { 0, 100 }, "
        "len 10, scores { { id str \"score\", value int 40 }, { id str \"e_value\", value real "
        "{ 1, 10, -5 } }, { id str \"bit_score\", value real { 200, 10, -1 } } } }, "
        "{ dim 2, ids { local id 7, general { db \"TV_ORD_ID\", tag id 3 } }, starts { 20, 130 }, "
        "len 20, scores { { id str \"score\", value int 80 }, { id str \"e_value\", value real "
        "{ 1, 10, -9 } }, { id str \"bit_score\", value real { 400, 10, -1 } } } } } }");
    // Each segment becomes a row with its own scores. The first has starts 0 and 100 and length
    // 10, which gives 1..10 and 101..110. The second has 20 and 130 and length 20, which gives
    // 21..40 and 131..150. The bit scores 200 and 400, taken times a tenth, print as 20.0 and
    // 40.0.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_Tabular, {Results("local id 7", {packed})},
                     "sseqid qstart qend sstart send evalue bitscore"),
              "cd00017,\t1\t10\t101\t110\t1.00e-05\t20.0\n"
              "cd00017,\t21\t40\t131\t150\t1.00e-09\t40.0\n");
}

// The header line is expected to say 2 hits although one row follows, so the count includes the
// alignment that is left out. The loss is told by a single warning that names the subject, and the
// remaining hit is still printed.
TEST_F(TovinFormat, AlignmentWithAnUnfetchableSubjectIsLeftOutAndReported)
{
    vorn_test::CDiagCapture capture(eDiag_Warning);
    // Subject 99 is in neither the scope nor the database.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_CommentedTabular,
                     {Results("local id 7", {Hit(99, 0, 12, "{ 15, 10, -1 }", 5),
                                             Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})},
                     "sseqid qstart evalue"),
              "# RPSTOVIN 2.7.1+\n"
              "# Query: abc def\n"
              "# Database: " + m_DbName + "\n"
              "# Fields: subject id, q. start, evalue\n"
              "# 2 hits found\n"
              "cd00020\t11\t1.5\n"
              "# TOVIN processed 1 queries\n");
    const std::vector<vorn_test::SCaptured> posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].severity, eDiag_Warning);
    EXPECT_NE(posts[0].text.find("gnl|TV_ORD_ID|99"), std::string::npos) << posts[0].text;
}

// The alignment of query 7 with a subject of five letters, AAAAC, under its
// title.
static const std::string kShortSubjectAlignment =
    "Length=5\n"
    "\n"
    " Score =  4.8 bits (12),  Expect = 1.5\n"
    " Identities = 4/5 (80%), Positives = 4/5 (80%), Gaps = 0/5 (0%)\n"
    "\n"
    "Query  11  AAAAA  15\n"
    "           AAAA \n"
    "Sbjct  1   AAAAC  5\n"
    "\n"
    "\n";

// The alignment of query 7 with subject 3 under its header.
static const std::string kSubject3Alignment =
    " Score = 100 bits (250),  Expect = 2e-30\n"
    " Identities = 50/50 (100%), Positives = 50/50 (100%), Gaps = 0/50 (0%)\n"
    "\n"
    "Query  11   " + std::string(50, 'A') + "  60\n"
    "            " + std::string(50, 'A') + "\n"
    "Sbjct  101  " + std::string(50, 'A') + "  150\n"
    "\n"
    "\n";

TEST_F(TovinFormat, TextReportWithAlignments)
{
    const std::string text =
        Report(CFormattingArgs::eOutfmt_Pairwise,
               {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"),
                                       Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})});
    const size_t query = text.find("\n\nQuery= abc def\n");
    ASSERT_NE(query, std::string::npos) << text;
    // The cut stops at the first "Lambda", which leaves the statistics out. The description list
    // has to come first and the alignments after it, in the order in which the hits were given.
    // "Length=200" is the length of subject 3, not of the aligned part.
    EXPECT_EQ(text.substr(query, text.find("\nLambda") - query),
              kQueryAndDescriptions +
                  "> cd00017, kinase domain\n"
                  "Length=200\n"
                  "\n" + kSubject3Alignment +
                  "> cd00020 short\n" + kShortSubjectAlignment);
}

TEST_F(TovinFormat, QueryAnchoredFormatsShowIdentityDotsOrResidues)
{
    // A format paired with the subject row it must print. The rest of the block is the same for
    // the four formats, so the row is the one part that varies.
    struct SCase {
        CFormattingArgs::EOutputFormat format;
        const char* subject_row;
    };
    // Subject 4 (AAAAC) against query 11..15: dots in formats 1 and 3.
    const SCase cases[] = {
        {CFormattingArgs::eOutfmt_QueryAnchored, "4  1   ....C  5\n"},
        {CFormattingArgs::eOutfmt_QueryAnchoredNoIdentities, "4  1   AAAAC  5\n"},
        {CFormattingArgs::eOutfmt_FlatQueryAnchored, "4  1   ....C  5\n"},
        {CFormattingArgs::eOutfmt_FlatQueryAnchoredNoIdentities, "4  1   AAAAC  5\n"},
    };
    for (const SCase& c : cases) {
        const std::string text =
            Report(c.format, {Results("local id 7", {Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})});
        // The rows are labelled with the bare ids, 7 for the query and 4 for the subject, and not
        // with words from the titles. A dot stands for a letter equal to the query's letter above
        // it, so AAAAC under AAAAA becomes "....C".
        EXPECT_NE(text.find("\n\n7  11  AAAAA  15\n" + std::string(c.subject_row) + "\n"),
                  std::string::npos)
            << c.format << text;
        // The pairwise layout begins each alignment with a score line, which must not appear here.
        EXPECT_EQ(text.find(" Score = "), std::string::npos) << c.format;
    }
}

TEST_F(TovinFormat, OrganismReport)
{
    // The taxonomy records of the database: 9606 only.
    std::string index, data;
    // The index is written in big-endian words. It names one taxonomy id, 9606, so the id 0 of
    // subject 4 has no record to be found.
    seqdb_test::AppendBE32(index, 0x8739);
    seqdb_test::AppendBE32(index, 1);
    index.append(16, '\0');
    seqdb_test::AppendBE32(index, 9606);
    seqdb_test::AppendBE32(index, 0);
    // The fields are separated by tabs. The first three make up the heading "Homo sapiens (human)
    // [primates]"; the fourth does not appear in the expected reports.
    data = "Homo sapiens\thuman\tprimates\tEukaryota";
    seqdb_test::WriteBytes(m_Dir + "/taxdb.xti", index);
    seqdb_test::WriteBytes(m_Dir + "/taxdb.xtd", data);
    // Points the taxonomy lookup at the two files just written, so it has to be set before the
    // first report. The variable belongs to the whole process and would reach later tests after
    // the directory is deleted, which is why it is unset below.
    setenv("TOVINDB", m_Dir.c_str(), 1);

    vorn_test::CDiagCapture capture(eDiag_Warning);
    const std::string text =
        Report(CFormattingArgs::eOutfmt_OrganismReport,
               {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"),
                                       Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})});
    // The title contains characters that HTML would take for markup. With the known id 9606 the
    // subject enters the report, so the encoding of its title can be seen there.
    m_Scope->AddTopLevelSeqEntry(*Subject(5, "AAAAC", {{"SH3 <src> & kinase", 9606}}));
    const std::string html =
        Report(CFormattingArgs::eOutfmt_OrganismReport,
               {Results("local id 7", {Hit(5, 0, 12, "{ 15, 10, -1 }", 5)})}, "", true);
    // Subject 4 once in each of three queries: one warning, with the count.
    {
        // A capture of its own, so that this warning does not land in the outer one. The outer
        // capture is expected to end with one post, that of the first report.
        vorn_test::CDiagCapture repeated(eDiag_Warning);
        Report(CFormattingArgs::eOutfmt_OrganismReport,
               {Results("local id 7", {Hit(4, 0, 12, "{ 15, 10, -1 }", 5)}),
                Results("local id 7", {Hit(4, 0, 12, "{ 15, 10, -1 }", 5)}),
                Results("local id 7", {Hit(4, 0, 12, "{ 15, 10, -1 }", 5)})});
        // Three subjects were left out for the same reason, and one post has to stand for them
        // all: it names the first and counts "2 more".
        ASSERT_EQ(repeated.Posts().size(), 1u);
        EXPECT_NE(repeated.Posts()[0].text.find(
                      "gnl|TV_ORD_ID|4 is left out: Taxid 0 not found (and 2 more subjects for the "
                      "same reason)"),
                  std::string::npos)
            << repeated.Posts()[0].text;
    }
    unsetenv("TOVINDB");
    // These files are not among those TearDown deletes, and rmdir would fail while they are in the
    // directory.
    std::remove((m_Dir + "/taxdb.xti").c_str());
    std::remove((m_Dir + "/taxdb.xtd").c_str());
    // Widths: accession 9, description 100 - 9 - 5 - 7 - 4 = 75, score 5,
    // e-value 7; each field one wider than its column.
    EXPECT_EQ(text,
              "\n" + std::string(42, ' ') + "Tax TOVIN report" + std::string(42, ' ') + "\n"
              "\nQuery= abc def\n\nLength=60\n"
              "\n" + std::string(43, ' ') + "Organism Report" + std::string(43, ' ') + "\n"
              "\n"
              "Accession " + std::string(32, ' ') + "Description" + std::string(32, ' ') +
                  "Score E-value \n"
              "\n" + std::string(35, ' ') + "Homo sapiens (human) [primates]" +
                  std::string(35, ' ') + "\n"
              " 3         cd00017, kinase domain" + std::string(54, ' ') + "100   2e-30   \n");
    // In HTML the title from the database is text, not markup.
    EXPECT_EQ(html,
              "<h1>Tax TOVIN report</h1><pre><b>Query=</b> abc def\n\nLength=60\n</pre>"
              "<table><caption><h2>Organism Report</h2></caption><tr><th>Accession</th>"
              "<th>Descr</th><th>Score</th><th>E-value</th></tr><tr><th colspan=\"4\"><a "
              "href=\"https://taxonomy.example.org/Taxonomy/Browser/brestol.cgi?id=9606\" "
              "name=\"9606\" title=\"Show taxonomy info for Homo sapiens (taxid 9606)\" "
              "target=\"lnktx0\">Homo sapiens (human) [primates]</th></tr><tr><td><a "
              "title=\"Show report for 5\" target=\"lnktx0\" "
              "href=\"https://sequence.example.org/protein/0?report=fbrestol&amp;log$=taxrep"
              "&amp;RID=0\">5</a></td><td>SH3 &lt;src&gt; &amp; kinase</td><td> 4.8</td>"
              "<td>1.5</td></tr></table><input type=\"hidden\" id=\"txForSeq_9606\" "
              "value=\"0\" />");
    // Subject 4's definition line has no taxonomy id the records know: it
    // is left out, and said so.
    const std::vector<vorn_test::SCaptured> posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].text.find("gnl|TV_ORD_ID|4 is left out"), std::string::npos)
        << posts[0].text;
}

TEST_F(TovinFormat, SubjectsGivenAsSequences)
{
    // No database: the subjects are sequences of the scope, named in turn.
    TSeqLocVector subjects;
    // The order of this list decides which subject each block names: the first block gets subject
    // 3, the second subject 4.
    for (int oid : {3, 4}) {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole(*ReadAsn<CSeq_id>("Seq-id ::= general { db \"TV_ORD_ID\", tag id " +
                                        std::to_string(oid) + " }"));
        subjects.push_back(SSeqLoc(*loc, *m_Scope));
    }
    CRef<IQueryFactory> factory(new CObjMgr_QueryFactory(subjects));
    // Built from a query factory instead of a database, which is what makes the report write "#
    // Subject:" lines where it would otherwise write "# Database:".
    CLocalDbAdapter adapter(factory, CConstRef<CTovinOptionsHandle>(m_Handle.GetPointer()));
    std::ostringstream out;
    const CTovinOptions& options = m_Handle->GetOptions();
    {
        // The inner block ends the formatter's life before the text is looked at.
        CTovinFormat formatter(options, adapter, CFormattingArgs::eOutfmt_CommentedTabular, false,
                               out, 500, 250, *m_Scope, options.GetMatrixName(), false, false, 1,
                               1, false, false, -1, "", false, false, nullptr, nullptr, "", "");
        formatter.PrintProlog();
        // The subject moves on with every result set printed. Query 8 is printed twice in a row
        // and is expected against subject 4 first and subject 3 next, so the position in the
        // sequence of calls decides and not the query.
        formatter.PrintOneResultSet(*Results("local id 7", {}), Queries());
        formatter.PrintOneResultSet(*Results("local id 8", {}), Queries());
        formatter.PrintOneResultSet(*Results("local id 8", {}), Queries());
        formatter.PrintEpilog(options);
    }
    // After the last subject the walk starts again with the first.
    const auto block = [](const char* query, const char* subject) {
        // None of the results has a hit, so a block has no "# Fields" line and differs from the
        // others in its query and its subject alone.
        return std::string("# RPSTOVIN 2.7.1+\n# Query: ") + query + "\n# Subject: " + subject +
               "\n# 0 hits found\n";
    };
    EXPECT_EQ(out.str(), block("abc def", "TV_ORD_ID:3 cd00017, kinase domain") +
                             block("lonely query", "TV_ORD_ID:4 cd00020 short") +
                             block("lonely query", "TV_ORD_ID:3 cd00017, kinase domain") +
                             "# TOVIN processed 3 queries\n");
}

// HTML: the score links to the alignment's anchor, every title is text
// (encoded), the header of each subject is an anchor; the layout is that of
// the plain report.
TEST_F(TovinFormat, HtmlTextReport)
{
    m_Scope->AddTopLevelSeqEntry(*Subject(5, "AAAAC", {{"SH3 <src> & kinase", 0}}));
    const std::string text =
        Report(CFormattingArgs::eOutfmt_Pairwise,
               {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"),
                                       Hit(5, 0, 12, "{ 15, 10, -1 }", 5)})},
               "", true);
    // Here the page's opening tag comes first, ahead of the version line that starts the plain
    // report.
    EXPECT_EQ(text.compare(0, 7, "<HTML>\n"), 0) << text;
    const size_t query = text.find("<b>Query=</b> abc def\n");
    ASSERT_NE(query, std::string::npos) << text;
    // Padding is counted in the letters a reader sees. The title with markup characters shows 18
    // letters and gets 48 spaces, and "cd00017, kinase domain" has 22 and gets 44, so both fill 66
    // columns. The extra characters of the encoded entities and of the link tags must not count,
    // or the columns would shift.
    EXPECT_EQ(text.substr(query, text.find("\nLambda") - query),
              "<b>Query=</b> abc def\n\nLength=60\n" + std::string(70, ' ') + "Score     E\n" +
                  "Sequences producing significant alignments:" + std::string(26, ' ') +
                  "(Bits)  Value\n\n" +
                  "  cd00017, kinase domain" + std::string(44, ' ') +
                  "  <a href=#TV_ORD_ID:3>100</a>     2e-30\n" +
                  "  SH3 &lt;src&gt; &amp; kinase" + std::string(48, ' ') +
                  "  <a href=#TV_ORD_ID:5> 4.8</a>    1.5  \n" + "\n\n"
                  "><a name=TV_ORD_ID:3></a> cd00017, kinase domain\n"
                  "Length=200\n"
                  "\n" + kSubject3Alignment +
                  "><a name=TV_ORD_ID:5></a> SH3 &lt;src&gt; &amp; kinase\n" +
                  kShortSubjectAlignment);
    // The three closing tags with their line ends are 7 + 8 + 8 = 23 characters, so this compares
    // the very end of the page.
    EXPECT_EQ(text.substr(text.size() - 23), "</PRE>\n</BODY>\n</HTML>\n");
}

namespace {

// Reads the written archive back into an object, so the tests can compare its members and do not
// depend on the layout of the text. It accepts the text form of ASN.1 alone.
CRef<CTovin4_archive> s_ReadArchive(const std::string& text)
{
    std::istringstream in(text);
    std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnText, in));
    CRef<CTovin4_archive> archive(new CTovin4_archive);
    is->Read(archive.GetPointer(), archive->GetThisTypeInfo());
    return archive;
}

// What a format 11 formatter over `adapter` writes with `write`.
std::string s_ArchiveText(CLocalDbAdapter& adapter, CScope& scope, const CTovinOptions& options,
                          const std::function<void(CTovinFormat&)>& write)
{
    // Cleared so that a value inherited from the environment cannot influence the output, which
    // s_ReadArchive expects as ASN.1 text.
    unsetenv("ARCHIVE_FORMAT");
    std::ostringstream out;
    {
        CTovinFormat formatter(options, adapter, CFormattingArgs::eOutfmt_Archive, false, out,
                               500, 250, scope, options.GetMatrixName(), false, false, 1, 1,
                               false, false, -1, "", false, false, nullptr, nullptr, "", "");
        // The callback runs while the formatter exists and is the sole writer: no prolog or epilog
        // is printed, so the stream holds the archive alone. The string is taken after the
        // formatter is gone.
        write(formatter);
    }
    return out.str();
}

// Wraps a text as the one message of an archive, in the list type that WriteArchive takes for
// messages which come from the caller and not from the results.
CTovinFormat::TArchiveMessages s_OneMessage(const std::string& text)
{
    CRef<CTovin4_error> error(new CTovin4_error);
    error->SetCode(eTovin4_error_code_internal_error);
    error->SetMessage(text);
    return CTovinFormat::TArchiveMessages{error};
}

}  // namespace

TEST_F(TovinFormat, ArchiveOfASearchAgainstSubjectSequences)
{
    // Without a database the request names the subjects themselves, in
    // the order of the formatter's sequence source.
    TSeqLocVector subjects;
    // The ids go down on purpose of the check below: if the archive sorted its subjects by id, the
    // expected order 22, 21 would fail.
    for (int id : {22, 21}) {
        m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local id " + std::to_string(id) +
            " }, inst { repr raw, mol aa, length 5, seq-data iupacaa \"AAAAC\" } }"));
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole(*ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(id)));
        subjects.push_back(SSeqLoc(*loc, *m_Scope));
    }
    CRef<IQueryFactory> subject_factory(new CObjMgr_QueryFactory(subjects));
    // A handle of its own, separate from the fixture's, serves both the adapter and the archive,
    // so the request describes the same options the adapter was built with.
    CRef<CTovinOptionsHandle> handle(new CTovinRPSOptionsHandle(eBoth));
    CLocalDbAdapter adapter(subject_factory, CConstRef<CTovinOptionsHandle>(handle.GetPointer()));
    CRef<IQueryFactory> queries(new CObjMgr_QueryFactory(*Queries()));
    CSearchResultSet results(ePerQuery);
    // The batch has three results while the query factory holds two queries. The third result, the
    // failed one, has no alignments and adds nothing to the two that are expected in the archive.
    for (const CRef<CSearchResults>& r : Batch()) {
        results.push_back(r);
    }
    CRef<CTovin4_archive> archive = s_ReadArchive(
        s_ArchiveText(adapter, *m_Scope, handle->GetOptions(), [&](CTovinFormat& formatter) {
            // The 0 is the iteration count. With 0 the request must leave its format options
            // unset, while the PSSM test passes 2 and finds it there.
            formatter.WriteArchive(*queries, *handle, results, 0,
                                   s_OneMessage("one lost query"));
        }));
    const CTovin4_queue_search_request& qsr =
        archive->GetRequest().GetBody().GetQueue_search();
    std::vector<std::string> ids;
    for (const CRef<CBioseq>& seq : qsr.GetSubject().GetSequences()) {
        ids.push_back(seq->GetId().front()->AsFastaString());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"lcl|22", "lcl|21"}));
    EXPECT_FALSE(qsr.IsSetFormat_options());
    EXPECT_EQ(archive->GetResults().GetAlignments().Get().size(), 2u);
    // One message in all: the text handed in by the caller is kept, and "Query is bad" from the
    // failed result is not added to it.
    ASSERT_EQ(archive->GetMessages().size(), 1u);
    EXPECT_EQ(archive->GetMessages().front()->GetMessage(), "one lost query");
}

TEST_F(TovinFormat, ArchiveOfAPssmSearch)
{
    // The query is the PSSM itself, searched against the database with the
    // iterated profile search's service; the iteration count travels along.
    CRef<CPssmWithParameters> pssm(new CPssmWithParameters);
    CPssm& matrix = pssm->SetPssm();
    // Rows times columns must equal the number of scores, here 28 * 3 = 84, and the columns match
    // the three letters of the query sequence set further down. The last check of this test breaks
    // this rule deliberately.
    matrix.SetNumRows(28);
    matrix.SetNumColumns(3);
    matrix.SetIsProtein(true);
    for (int i = 0; i < 28 * 3; ++i) {
        matrix.SetFinalData().SetScores().push_back(-1);
    }
    matrix.SetFinalData().SetLambda(0.3);
    matrix.SetFinalData().SetKappa(0.1);
    matrix.SetFinalData().SetH(0.4);
    matrix.SetQuery().SetSeq(*ReadAsn<CBioseq>(
        "Bioseq ::= { id { local str \"q\" }, inst { repr raw, mol aa, length 3, "
        "seq-data iupacaa \"ACD\" } }"));
    CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::Create(eTovinp, eBoth));
    CSearchResultSet results(ePerQuery);
    results.push_back(Batch().front());

    CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
    CLocalDbAdapter adapter(db);
    // Captures by reference, so the second call at the end of the test sees the matrix as it has
    // been changed by then.
    const auto write = [&](CTovinFormat& formatter) {
        formatter.WriteArchive(*pssm, *handle, results, 2);
    };
    CRef<CTovin4_archive> archive =
        s_ReadArchive(s_ArchiveText(adapter, *m_Scope, handle->GetOptions(), write));
    EXPECT_EQ(archive->GetRequest().GetIdent(), "2.7.1+");
    const CTovin4_queue_search_request& qsr =
        archive->GetRequest().GetBody().GetQueue_search();
    EXPECT_EQ(qsr.GetService(), "psi");
    // The PSSM has to come back equal in all its parts, the scores and the statistics included,
    // and it takes the place of query sequences in the request.
    EXPECT_TRUE(qsr.GetQueries().GetPssm().Equals(*pssm));
    EXPECT_EQ(qsr.GetSubject().GetDatabase(), m_DbName);
    // The iteration count 2 is the only format option, and the assertion guards the access to the
    // first one.
    ASSERT_EQ(qsr.GetFormat_options().Get().size(), 1u);
    EXPECT_EQ(qsr.GetFormat_options().Get().front()->GetValue().GetInteger(), 2);
    EXPECT_FALSE(archive->IsSetMessages());
    // The iterated profile search's statistics: the position-specific
    // blocks, which these results do not have.
    ASSERT_EQ(archive->GetResults().GetKa_blocks().size(), 2u);
    // The value -1 marks statistics that are not available. The ordinary 0.31 and 0.267 of the
    // result must not be put in their place.
    EXPECT_EQ(archive->GetResults().GetKa_blocks().front()->GetLambda(), -1.0);

    // A PSSM whose sizes do not match its scores is refused.
    matrix.SetNumColumns(4);
    // 28 rows by 4 columns would need 112 scores and there are 84. `matrix` refers into `pssm`, so
    // the same callback now passes the inconsistent one.
    EXPECT_THROW(s_ArchiveText(adapter, *m_Scope, handle->GetOptions(), write), CException);
}

namespace {

// Codons GCT from position 5 on; 60 residues.
std::string IgQuery(void)
{
    // 5 letters, 18 codons of 3 and a last A make 60. Codons begin at 5, 8, 11 and so on up to 56,
    // and each GCT translates to alanine, the letter A of the expected CDR3.
    std::string q = "AAAAA";
    for (int i = 0; i < 18; ++i) q += "GCT";
    return q + "A";
}

std::string ReverseComplement(const std::string& s)
{
    // Reverses first and then complements letter by letter. The input must consist of A, C, G and
    // T in capitals, since the last branch turns whatever is left into C.
    std::string r(s.rbegin(), s.rend());
    for (char& c : r) {
        c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : 'C';
    }
    return r;
}

}  // namespace

// A query that is the minus strand of its V gene: the formatter turns it
// and every annotated position around before the report reads them.  On
// the turned query V is 5..44 (an end one past the last position), J
// 47..59, the V gene's frame starts at 5 and CDR3 is 46..56.
TEST_F(TovinFormat, IgQueryOnTheMinusStrand)
{
    // The tests below count on this turned form, while the scope receives its reverse complement
    // as the query that was searched.
    const std::string turned = IgQuery();
    const int L = int(turned.size());
    m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"igq\" }, descr { title \"an antibody\" }, "
        "inst { repr raw, mol na, length 60, seq-data iupacna \"" +
        ReverseComplement(turned) + "\" } }"));
    std::string germline = turned.substr(5, 40);
    // Makes the one mismatch of the alignment, at position 15 of the turned query. Over the whole
    // V gene 39 of 40 letters agree, which is 97.500. Within FR1 it is 14 of 15, or 93.3, and FR3
    // has none.
    germline[10] = 'A';
    m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"V1\" }, inst { repr raw, mol na, length 40, "
        "seq-data iupacna \"" + germline + "\" } }"));

    // The search's positions, on the query as it was given.
    CRef<CIgAnnotation> annot(new CIgAnnotation);
    annot->m_MinusStrand = true;
    annot->m_TopGeneIds = {"lcl|V1", "", "J1"};
    annot->m_HitChainTypes = {"VK"};
    annot->m_QueryChainType = "VK";
    // Pairs of a start and an end one past the last position, so turning maps a pair to L - end
    // and L - start. V is 15 and 55 here and becomes 5 and 45, that is 5..44. J is 0 and 13 and
    // becomes 47 and 60, that is 47..59. The pair of -1 marks the gene that was not found and must
    // stay as it is.
    const int genes[6] = {L - 45, L - 5, -1, -1, L - 60, L - 47};
    std::copy(genes, genes + 6, annot->m_GeneRanges);
    // Single positions turn as L - 1 - p, one less than the gene ends above. These become 5, 8 and
    // 50, and all three are codon starts of the turned query.
    const int frames[3] = {L - 1 - 5, L - 1 - 8, L - 1 - 50};
    std::copy(frames, frames + 3, annot->m_FramePositions);
    // Pairs with both ends included, so they turn as single positions. The first becomes 0..19 and
    // the later one 40..59. The alignment spans 5..44, so they are cut to 5..19 and 40..44 and
    // printed as 6..20 and 41..45.
    const int domains[12] = {L - 1,  L - 1 - 19, -1, -1, -1, -1,
                             -1,     -1,         L - 1 - 40, L - 1 - 59, -1, -1};
    std::copy(domains, domains + 12, annot->m_QueryDomains);
    // Positions on the V gene itself, which is not turned. Since the gene's letter 0 lies under
    // position 5 of the turned query, 0..14 and 35..39 match the two domains after they are cut.
    const int germline_domains[10] = {0, 14, -1, -1, -1, -1, -1, -1, 35, 39};
    std::copy(germline_domains, germline_domains + 10, annot->m_GermlineDomains);
    // Unlike the positions above, these two are already on the turned query: the report is
    // expected to print them as 47 and 57, merely counted from 1.
    annot->m_Cdr3Start = 46;
    annot->m_Cdr3End = 56;

    CRef<CSeq_align_set> set(new CSeq_align_set);
    // The query part is 15..54 on the minus strand. Turned, it becomes 59 - 54 = 5 to 59 - 15 = 44
    // on the plus strand, which the checks after the report look for.
    set->Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local str "
        "\"igq\", local str \"V1\" }, starts { 15, 0 }, lens { 40 }, strands { minus, "
        "plus } } }"));
    CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
        {0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 123456, false));
    CIgTovinResults results(ReadAsn<CSeq_id>("Seq-id ::= local str \"igq\""), set,
                            TQueryMessages(), stats, annot);

    CIgTovinOptions ig;
    ig.m_DomainSystem = "kabat";
    CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
    CLocalDbAdapter adapter(db);
    const CTovinOptions& options = m_Handle->GetOptions();
    std::ostringstream out;
    CTovinFormat formatter(options, adapter, CFormattingArgs::eOutfmt_CommentedTabular, false,
                           out, 500, 250, *m_Scope, options.GetMatrixName(), false, false, 1, 1,
                           false, false, -1, "", false, false, &ig, nullptr, "", "");
    CTovinFormat::SClone clone;
    // Printing changes `results`: its alignment is mapped onto the turned query and renamed, so
    // the checks on it have to follow this call. The same call fills `clone` with the genes and
    // the chain type.
    formatter.PrintOneResultSet(results, Queries(), clone, true);
    const std::string text = out.str();

    // The alignment now runs on the plus strand of the turned query.
    const CSeq_align& mapped = *results.GetSeqAlign()->Get().front();
    // The turned query is a new sequence with an id of its own, so the original under "igq" stays
    // as it was.
    EXPECT_EQ(mapped.GetSeq_id(0).AsFastaString(), "lcl|igq_reversed");
    EXPECT_EQ(mapped.GetSeqStart(0), 5u);
    EXPECT_EQ(mapped.GetSeqStop(0), 44u);
    EXPECT_EQ(mapped.GetSeqStrand(0), eNa_strand_plus);
    // Gene ends reversed as ends one past the last position: the junction
    // pieces are the V end 40..44, the junction 45..46 and the J start.
    EXPECT_NE(text.find("\nV1\tJ1\tVK\tNo\tIn-frame\tYes\t-\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + turned.substr(40, 5) + "\t" + turned.substr(45, 2) + "\t" +
                        turned.substr(47, 5) + "\t\n"),
              std::string::npos)
        << text;
    // Domain positions are single positions, reversed one by one; the
    // domains are cut to the master alignment.
    EXPECT_NE(text.find("\nFR1\t6\t20\t15\t14\t1\t0\t93.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nFR3\t41\t45\t5\t5\t0\t0\t100\n"), std::string::npos) << text;
    // The region 46..56 begins with the last letter of a codon and ends with the first letter of
    // another. The three whole codons at 47..55 give the expected AAA, so the translation follows
    // the V gene's frame and not the start of the region.
    EXPECT_NE(text.find("\nCDR3\t" + turned.substr(46, 11) + "\tAAA\t47\t57\t\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(clone.v_gene, "V1");
    EXPECT_EQ(clone.chain_type, "VK");
    // The hit row names the turned query by its new title.
    EXPECT_NE(text.find("\nVK\treversed|an\tV1\t97.500\t40\t1\t0\t6\t45\t1\t40\t"),
              std::string::npos)
        << text;
}

// A pattern search: the occurrences first, then the alignments of each
// occurrence with the pattern marked over the query.
TEST_F(TovinFormat, PatternSearchOccurrences)
{
    // A plain C structure that owns its array and its text. Both come from the C allocator,
    // through calloc and strdup, and not from new, to suit the C function that frees them.
    SPHIQueryInfo* phi = SPHIQueryInfoNew();
    phi->num_occurrences = phi->capacity = 2;
    phi->occurrences =
        static_cast<SPHIPatternOccurrence*>(calloc(2, sizeof(SPHIPatternOccurrence)));
    // Each entry is a zero-based offset and a length. The report counts from 1, so the offsets 14
    // and 30 appear as positions 15 and 31.
    phi->occurrences[0] = {14, 3};
    phi->occurrences[1] = {30, 2};
    phi->probability = 0.25;
    phi->pattern_text = strdup("A-A-[AC]");
    CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
        {0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 123456, false));
    // Builds a result that carries the pattern data along with its hits. Both results share the
    // statistics and the same pattern structure.
    const auto result = [&](std::vector<CRef<CSeq_align>> hits) {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (const CRef<CSeq_align>& hit : hits) {
            set->Set().push_back(hit);
        }
        return CRef<CSearchResults>(new CSearchResults(ReadAsn<CSeq_id>("Seq-id ::= local id 7"),
                                                       set, TQueryMessages(), stats, nullptr,
                                                       "", phi));
    };
    CSearchResultSet results(ePerQuery);
    // One result for each occurrence, in the order of the occurrences: the first has a hit and the
    // second has none.
    results.push_back(result({Hit(3, 100, 250, "{ 2, 10, -30 }")}));
    results.push_back(result({}));
    // The structure is freed before the report is printed, so the results must have taken their
    // own copies of the pattern data when they were built.
    SPHIQueryInfoFree(phi);

    CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
    CLocalDbAdapter adapter(db);
    const CTovinOptions& options = m_Handle->GetOptions();
    std::ostringstream out;
    CTovinFormat formatter(options, adapter, CFormattingArgs::eOutfmt_Pairwise, false, out, 500,
                           250, *m_Scope, options.GetMatrixName(), false, false, 1, 1, false,
                           false, -1, "", false, false, nullptr, nullptr, "", "");
    formatter.PrintPhiResult(results, Queries());
    const std::string text = out.str();

    const size_t info = text.find("2 occurrence(s) of pattern: \nA-A-[AC] at position(s) 15, 31 "
                                  "of query sequence\npattern probability=0.25\n");
    const size_t first = text.find("\nSignificant alignments for pattern occurrence 1 at "
                                   "position 15\n\n");
    const size_t second = text.find("\nSignificant alignments for pattern occurrence 2 at "
                                    "position 31\n\n");
    // These assertions end the test if a heading is not found, because the searches further down
    // start from the positions found here.
    ASSERT_NE(info, std::string::npos) << text;
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(info, first);
    EXPECT_LT(first, second);
    // Query 15..17 marked over the row that starts at 11.
    const size_t mark = text.find("\npattern ", first);
    ASSERT_LT(mark, second) << text;
    const size_t row = text.find("\nQuery ", mark);
    // Both offsets are counted from the line end before their line, so they can be compared as
    // columns. The query row begins with letter 11 and the pattern with letter 15, so the stars
    // have to stand 4 columns right of the first letter. There are three of them because the
    // occurrence is 3 letters long.
    EXPECT_EQ(text.find("***", mark) - mark, text.find("AAAA", row) - row + 4) << text;
    // The second occurrence has no alignments of its own.
    EXPECT_EQ(text.find("\nQuery ", second), std::string::npos) << text;
}
