// The formatter's structured outputs over hand-made results: the
// alignments as data, SAM, and the XML, XML2 and JSON reports, read back
// with the project's own readers.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"
#include "file_test_util.hpp"

#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <algo/tovin/format/tovinxml2_format.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/tovinxml2/Err.hpp>
#include <objects/tovinxml2/Hit.hpp>
#include <objects/tovinxml2/HitDescr.hpp>
#include <objects/tovinxml2/Hsp.hpp>
#include <objects/tovinxml2/Report.hpp>
#include <objects/tovinxml2/Results.hpp>
#include <objects/tovinxml2/Search.hpp>
#include <objects/tovinxml2/TovinOutput2.hpp>
#include <objects/tovinxml2/TovinXML2.hpp>
#include <objects/tovinxml/Hit.hpp>
#include <objects/tovinxml/Hsp.hpp>
#include <objects/tovinxml/Iteration.hpp>
#include <objects/tovinxml/Parameters.hpp>
#include <objects/tovinxml/Statistics.hpp>
#include <objects/tovinxml/TovinOutput.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <serial/objistr.hpp>
#include <serial/objistrxml.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

using namespace vorn::tovin;

namespace {

// Runs hand-made search results through the formatter in memory and hands the text back for the
// tests to parse and compare. SetUp registers two queries and two subjects in one scope; Hit and
// Results build alignments that refer to those sequences by id, and Report pushes them through the
// formatter into a string. The scope, options handle, database record and base file name are
// shared by these steps. Googletest builds a fresh fixture for each test, so a test may change
// them before it calls Report, but process-wide state such as environment variables outlives the
// fixture.
class StructuredReports : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        m_Scope.Reset(new CScope(*CObjectManager::GetInstance()));
        // Query 7 has a title and query 8 has none; the XML test depends on that difference when
        // it checks how the two are named.
        m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local id 7 }, descr { title \"abc def\" }, inst { repr "
            "raw, mol aa, length 60, seq-data iupacaa \"" + std::string(60, 'A') + "\" } }"));
        m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local id 8 }, inst { repr raw, mol aa, length 60, "
            "seq-data iupacaa \"" + std::string(60, 'A') + "\" } }"));
        // Subject 3 is all A like the queries, so an ungapped stretch against it is identical in
        // each column.
        m_Scope->AddTopLevelSeqEntry(*Subject(3, std::string(200, 'A'), {{"first domain", 0}}));
        // Subject 4 changes from A to C at position 50 (counted from 0), so an alignment across
        // that point has both matches and mismatches.
        m_Scope->AddTopLevelSeqEntry(*Subject(4, std::string(50, 'A') + std::string(50, 'C'),
                                              {{"second domain", 0}}));
        m_Handle.Reset(new CTovinRPSOptionsHandle);
        m_Handle->SetOptions().SetMatrixName("BLOSUM62");
        CAlignFormatUtil::SDbInfo info;
        info.db_names = "minidom";
        info.title = "Mini domains";
        // The totals are typed in, not computed: 200 + 100 residues in 2 subjects. They must
        // follow a change to the subjects above, and the XML test expects them back as the
        // database statistics.
        info.total_letters = 300;
        info.sequence_count = 2;
        m_DbInfo.push_back(info);
    }

    // Query 7 from `qstart` against subject `oid` from `sstart`, `len`
    // identical columns.
    static CRef<CSeq_align> Hit(int oid, int qstart, int sstart, int len, int score,
                                const std::string& evalue)
    {
        // Starts are counted from 0, row 0 is the query and row 1 the subject. The bit score is
        // written as score * 4 with exponent -1, so a score of 250 gives 1000 * 10^-1 = 100 bits.
        // The e-value is passed as ASN.1 text of mantissa, base and exponent: "{ 2, 10, -30 }" is
        // 2e-30. The identity count is simply the length, whatever the residues are, so it can
        // disagree with the sequences.
        return ReadAsn<CSeq_align>(
            "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int " +
            std::to_string(score) + " }, { id str \"bit_score\", value real { " +
            std::to_string(score * 4) + ", 10, -1 } }, { id str \"e_value\", value real " +
            evalue + " }, { id str \"num_ident\", value int " + std::to_string(len) +
            " } }, segs denseg { dim 2, numseg 1, ids { local id 7, general { db "
            "\"TV_ORD_ID\", tag id " + std::to_string(oid) + " } }, starts { " +
            std::to_string(qstart) + ", " + std::to_string(sstart) + " }, lens { " +
            std::to_string(len) + " } } }");
    }

    // Keeps the hits in the order given, so grouping and sorting seen in a report come from the
    // formatter. An empty list still gives an alignment set, just one without members, which is
    // how the tests stand for a query without hits.
    static CRef<CSearchResults> Results(int query, std::vector<CRef<CSeq_align>> hits)
    {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (const CRef<CSeq_align>& hit : hits) {
            set->Set().push_back(hit);
        }
        // Each pair holds two variants of one statistical parameter. The XML test expects the
        // second value of the first pair, 0.267, back as lambda.
        CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
            {0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 123456, false));
        return CRef<CSearchResults>(new CSearchResults(
            ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(query)), set,
            TQueryMessages(), stats, nullptr, "", nullptr));
    }

    // Holds both queries whichever result is being printed, with each location spanning its whole
    // sequence. A new vector is built on every call.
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

    // Over the database records alone (as for a VDB search), so that no
    // database is opened.
    std::string Report(CFormattingArgs::EOutputFormat format,
                       const std::vector<CRef<CSearchResults>>& results,
                       const std::string& custom = "", int hitlist = 500)
    {
        std::ostringstream out;
        const CTovinOptions& options = m_Handle->GetOptions();
        // Set on each call, so a small hit list from one call does not carry over to the next,
        // which gets the default of 500 again.
        m_Handle->SetOptions().SetHitlistSize(hitlist);
        {
            // The inner block ends the formatter's life before the stream is read, so that text
            // written as late as its destructor would still be in the returned string.
            CTovinFormat formatter(options, m_DbInfo, format, false, out, 500, 250, *m_Scope,
                                   false, false, false, custom, true, "rpstovin -outfmt 17");
            // Comes before the prolog, so that the file name is known by the time output begins.
            // It is empty unless the test has set it.
            formatter.SetBaseFile(m_BaseFile);
            formatter.PrintProlog();
            // One call per result set between a single prolog and a single epilog; the numbered
            // reports and the separators between them depend on this sequence.
            for (const CRef<CSearchResults>& r : results) {
                formatter.PrintOneResultSet(*r, Queries());
            }
            formatter.PrintEpilog(options);
        }
        return out.str();
    }

    CRef<CScope> m_Scope;
    CRef<CTovinOptionsHandle> m_Handle;
    std::vector<CAlignFormatUtil::SDbInfo> m_DbInfo;
    // Base name for the formats that write numbered files. Report passes it on as it is, so a test
    // sets it before the call.
    std::string m_BaseFile;
};

// A final newline does not add an empty last element, but blank lines inside the text are kept:
// "a\n\nb\n" gives three elements and empty text gives none. The line counts in the SAM tests rest
// on this.
std::vector<std::string> s_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Prints one batch in three serial formats and reads each back with the matching reader, so the
// same expectations apply to text, binary and JSON.
TEST_F(StructuredReports, AlignmentsAsDataReadBackPrunedToTheHitList)
{
    const std::vector<CRef<CSearchResults>> batch = {
        Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }"),
                    Hit(3, 0, 0, 5, 20, "{ 1, 10, -2 }"),
                    Hit(4, 0, 40, 20, 30, "{ 3, 10, -3 }")}),
        Results(8, {})};
    struct SCase {
        CFormattingArgs::EOutputFormat format;
        ESerialDataFormat serial;
    };
    const SCase cases[] = {
        {CFormattingArgs::eOutfmt_AsnText, eSerial_AsnText},
        {CFormattingArgs::eOutfmt_AsnBinary, eSerial_AsnBinary},
        {CFormattingArgs::eOutfmt_JsonAlignments, eSerial_Json},
    };
    for (const SCase& c : cases) {
        // A hit list of one subject keeps both alignments of subject 3;
        // the query without hits writes nothing, so one annotation follows.
        std::istringstream in(Report(c.format, batch, "", 1));
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(c.serial, in));
        CSeq_annot annot;
        // Takes a single annotation from the stream and leaves the position just behind it, which
        // the end-of-data check below relies on.
        is->Read(&annot, annot.GetThisTypeInfo());
        const CSeq_annot::TData::TAlign& alns = annot.GetData().GetAlign();
        ASSERT_EQ(alns.size(), 2u) << c.format;
        for (const CRef<CSeq_align>& a : alns) {
            // Row 1 is the subject. With the hit list cut to one subject, the alignment of subject
            // 4 must be the one that is gone.
            EXPECT_EQ(a->GetSeq_id(1).GetGeneral().GetTag().GetId(), 3);
        }
        // The alignment starting at 10 was given before the one starting at 0, so this shows that
        // the given order survives.
        EXPECT_EQ(alns.front()->GetSeqStart(0), 10u);
        // Nothing may follow the first annotation; a second, empty one for query 8 would fail
        // here.
        EXPECT_TRUE(is->EndOfData()) << c.format;
    }
    // With no hits in the whole batch the output is empty, without even an empty annotation.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_AsnText, {Results(8, {})}), "");
}

TEST_F(StructuredReports, SamHeaderAndRecordOrder)
{
    // Two alignments at query start 0: the smaller e-value comes first.
    const std::vector<CRef<CSearchResults>> batch = {
        Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }"),
                    Hit(4, 0, 40, 20, 30, "{ 3, 10, -3 }"),
                    Hit(3, 0, 0, 5, 20, "{ 1, 10, -5 }")}),
        Results(8, {})};
    std::vector<std::string> lines = s_Lines(Report(CFormattingArgs::eOutfmt_Sam, batch));
    // Three header lines and three records; query 8 has no hits and adds neither a record nor a
    // sequence line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "@HD\tVN:1.2\tSO:coordinate\tGO:reference");
    // In the default layout the query is the reference sequence, so its id and its length of 60
    // appear here.
    EXPECT_EQ(lines[1], "@SQ\tSN:7\tLN:60");
    EXPECT_EQ(lines[2], "@PG\tID:0\tVN:2.7.1+\tCL:rpstovin -outfmt 17\tPN:rpstovin");
    // Each record names a subject as the read, in ascending query start.
    std::vector<std::string> reads;
    // The records begin after the three header lines.
    for (size_t i = 3; i < lines.size(); ++i) {
        std::vector<CTempString> cols;
        NStr::Split(lines[i], "\t", cols);
        // The first and fourth columns are read below, so a shorter line has to stop the test
        // first.
        ASSERT_GT(cols.size(), 3u) << lines[i];
        // Column 1 is the read name and column 4 the leftmost position on the reference, which SAM
        // counts from 1.
        reads.push_back(std::string(cols[0]) + "@" + std::string(cols[3]));
    }
    // Query starts 0, 0 and 10 appear as 1, 1 and 11. The tie at 1 is settled by e-value: 1e-5 for
    // subject 3 comes before 3e-3 for subject 4, although it was given later.
    EXPECT_EQ(reads, (std::vector<std::string>{"TV_ORD_ID:3@1", "TV_ORD_ID:4@1",
                                               "TV_ORD_ID:3@11"}));

    // "SR": the query is the read, the header groups by query and has no
    // sort order; "sr" does nothing; "SQ" adds the residues.
    lines = s_Lines(Report(CFormattingArgs::eOutfmt_Sam, batch, "SQ SR"));
    EXPECT_EQ(lines[0], "@HD\tVN:1.2\tGO:query");
    EXPECT_EQ(s_Lines(Report(CFormattingArgs::eOutfmt_Sam, batch, "sr"))[0],
              "@HD\tVN:1.2\tSO:coordinate\tGO:reference");
    // Without hits the header is left out too.
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_Sam, {Results(8, {})}), "");
}

namespace {

// Uses the XML reader with its default element naming, unlike s_Read below, which switches the
// naming for the second XML report. Malformed XML makes the read throw, so getting an object back
// is already part of the check.
CRef<CTovinOutput> s_ReadXml(const std::string& text)
{
    std::istringstream in(text);
    std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_Xml, in));
    CRef<CTovinOutput> report(new CTovinOutput);
    is->Read(report.GetPointer(), report->GetThisTypeInfo());
    return report;
}

}  // namespace

// Checks the parsed object for content and the raw text for its beginning, its end and the layout
// of an empty hit list, which the parsed object cannot show.
TEST_F(StructuredReports, XmlReportReadBack)
{
    // Subjects 3, 3, 4, 3 and one missing from the scope: hits are grouped
    // only while their subject repeats.
    CRef<CSeq_align> missing = Hit(5, 0, 0, 4, 10, "{ 5, 10, -1 }");
    const std::vector<CRef<CSearchResults>> batch = {
        Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }"),
                    Hit(3, 0, 0, 5, 20, "{ 1234567, 10, -11 }"),
                    Hit(4, 0, 45, 10, 30, "{ 3, 10, -3 }"),
                    Hit(3, 1, 1, 3, 9, "{ 4, 10, -1 }"), missing}),
        Results(8, {})};
    const std::string text = Report(CFormattingArgs::eOutfmt_Xml, batch);
    // The XML declaration with its newline is 22 characters long, and nothing may come before it.
    EXPECT_EQ(text.compare(0, 22, "<?xml version=\"1.0\"?>\n"), 0) << text.substr(0, 60);
    CRef<CTovinOutput> report = s_ReadXml(text);
    EXPECT_EQ(report->GetProgram(), "rpstovin");
    EXPECT_EQ(report->GetVersion(), "RPSTOVIN 2.7.1+");
    EXPECT_EQ(report->GetDb(), "minidom");
    EXPECT_EQ(report->GetQuery_def(), "abc def");
    EXPECT_EQ(report->GetQuery_len(), 60);
    EXPECT_EQ(report->GetParam().GetMatrix(), "BLOSUM62");
    // Scoring is by matrix here, so the match score has to be absent, not written as zero.
    EXPECT_FALSE(report->GetParam().IsSetSc_match());
    ASSERT_EQ(report->GetIterations().size(), 2u);

    const CIteration& first = *report->GetIterations().front();
    EXPECT_EQ(first.GetIter_num(), 1);
    EXPECT_FALSE(first.IsSetMessage());
    EXPECT_EQ(first.GetStat().GetDb_num(), 2);
    // Comes from the hand-written database record in SetUp, not from adding up the subjects that
    // were hit.
    EXPECT_EQ(first.GetStat().GetDb_len(), 300);
    EXPECT_DOUBLE_EQ(first.GetStat().GetLambda(), 0.267);
    // Puts number, id, title, accession, length and HSP count of a hit into one string, so that a
    // single comparison covers the values and the order of the hits.
    std::vector<std::string> hits;
    for (const CRef<CHit>& hit : first.GetHits()) {
        hits.push_back(std::to_string(hit->GetNum()) + " " + hit->GetId() + " " +
                       hit->GetDef() + " " + hit->GetAccession() + " " +
                       std::to_string(hit->GetLen()) + " " +
                       std::to_string(hit->GetHsps().size()));
    }
    // The number counts groups, not distinct subjects, so subject 3 is listed as both 1 and 3. The
    // subject missing from the scope keeps the id from its alignment but gets "Unknown" texts and
    // length 0.
    EXPECT_EQ(hits, (std::vector<std::string>{
                        "1 gnl|TV_ORD_ID|3 first domain 3 200 2",
                        "2 gnl|TV_ORD_ID|4 second domain 4 100 1",
                        "3 gnl|TV_ORD_ID|3 first domain 3 200 1",
                        "4 gnl|TV_ORD_ID|5 Unknown Unknown 0 1"}));

    const CHit& hit1 = *first.GetHits().front();
    // This is the alignment starting at 0 in both rows with 5 columns, so its ranges are 1 to 5
    // when counted from 1.
    const CHsp& hsp2 = *hit1.GetHsps().back();
    EXPECT_EQ(hsp2.GetNum(), 2);
    // The input is 1234567 * 10^-11 = 1.234567e-5, which the report's text rounds to 1.23457e-5.
    // Comparing with the unrounded value would fail.
    EXPECT_DOUBLE_EQ(hsp2.GetEvalue(), 1.23457e-5);  // six digits kept
    EXPECT_EQ(hsp2.GetQuery_from(), 1);
    EXPECT_EQ(hsp2.GetHit_to(), 5);
    EXPECT_EQ(hsp2.GetQuery_frame(), 0);
    EXPECT_EQ(hsp2.GetQseq(), "AAAAA");
    EXPECT_EQ(hsp2.GetMidline(), "AAAAA");
    EXPECT_EQ(hsp2.GetIdentity(), 5);

    // A against C scores 0 in the matrix: a blank, no positive.
    const CHsp& mixed = **(++first.GetHits().begin())->GetPointer()->GetHsps().begin();
    // Subject 4 is aligned from 45 for 10 columns: positions 45 to 49 are A and 50 to 54 are C,
    // while the query is A throughout.
    EXPECT_EQ(mixed.GetQseq(), "AAAAAAAAAA");
    EXPECT_EQ(mixed.GetHseq(), "AAAAACCCCC");
    EXPECT_EQ(mixed.GetMidline(), "AAAAA     ");
    // The alignment itself claims 10 identities, because Hit writes the length there. The 5 shows
    // that the count is taken from the residues when both sequences can be read.
    EXPECT_EQ(mixed.GetIdentity(), 5);
    EXPECT_EQ(mixed.GetPositive(), 5);
    EXPECT_EQ(mixed.GetAlign_len(), 10);

    // The subject that cannot be read: no coordinates, texts or counts
    // beyond the alignment's own identities.
    const CHsp& lost = *first.GetHits().back()->GetHsps().front();
    // Reported positions start at 1, so 0 cannot be mistaken for a real coordinate.
    EXPECT_EQ(lost.GetQuery_from(), 0);
    EXPECT_EQ(lost.GetHseq(), "");
    // With no residues to compare, the count falls back to the alignment's own score, which Hit
    // set to the length of 4.
    EXPECT_EQ(lost.GetIdentity(), 4);
    EXPECT_FALSE(lost.IsSetQuery_frame());
    EXPECT_FALSE(lost.IsSetMidline());

    const CIteration& second = *report->GetIterations().back();
    EXPECT_EQ(second.GetIter_num(), 2);
    EXPECT_EQ(second.GetQuery_ID(), "8");
    // a protein query without a title is named by the title generator
    EXPECT_EQ(second.GetQuery_def(), "unnamed protein product");
    EXPECT_EQ(second.GetMessage(), "No hits found");
    EXPECT_TRUE(second.GetHits().empty());
    // The empty list must still be written as an element with its opening and closing tags on
    // separate lines.
    EXPECT_NE(text.find("<Iteration_hits>\n</Iteration_hits>"), std::string::npos);
    // The closing text, kept from the head, and the epilog's line break.
    const std::string end = "</Iteration>\n</TovinOutput_iterations>\n</TovinOutput>\n\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(StructuredReports, XmlDocumentTypeHostIsASetting)
{
    // The document type's system identifier: the configured host, else the
    // project's site; path and file name stay.
    char path[] = "/tmp/dtd_host_XXXXXX";
    // The file is created here just to reserve a unique name; the descriptor is closed and the
    // cases reopen the file by path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const struct {
        // A null pointer leaves the environment variable unset, which is a different case from a
        // file that lacks the setting.
        const char* config;  // null: no configuration
        // Expected end of the document type line, with the quotes and the closing bracket
        // included.
        const char* system_id;
    } cases[] = {
        {nullptr, "\"http://rpstovin.invalid/dtd/VORN_TovinOutput.dtd\">"},
        {"[TOVINFMTUTIL]\nPROTOCOL = http:\n", "\"http://rpstovin.invalid/dtd/VORN_TovinOutput.dtd\">"},
        {"[TOVINFMTUTIL]\nDTD_HOST = dtd.test\n", "\"http://dtd.test/dtd/VORN_TovinOutput.dtd\">"},
        {"[OTHER]\nDTD_HOST = dtd.test\n", "\"http://rpstovin.invalid/dtd/VORN_TovinOutput.dtd\">"},
        // A host that is no host name is refused: the document stays valid.
        {"[TOVINFMTUTIL]\nDTD_HOST = x><evil/>\n",
         "\"http://rpstovin.invalid/dtd/VORN_TovinOutput.dtd\">"},
    };
    for (const auto& c : cases) {
        if (c.config) {
            // The temporary stream is destroyed at the end of this statement, so the text is
            // flushed and the file closed before the formatter looks at it. Opening it this way
            // also discards the previous case's text.
            std::ofstream(path) << c.config;
            setenv("FMTCFG", path, 1);
        } else {
            unsetenv("FMTCFG");
        }
        // The registry is a static member that outlives a single report. Dropping it after
        // changing the environment makes the next report start from this case's settings.
        CAlignFormatUtil::m_Reg.reset();
        const std::string text = Report(CFormattingArgs::eOutfmt_Xml,
                                        {Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }")})});
        const size_t doctype = text.find("<!DOCTYPE TovinOutput PUBLIC ");
        ASSERT_NE(doctype, std::string::npos) << text.substr(0, 200);
        // Cuts out the document type declaration up to its newline, leaving that newline out.
        const std::string line = text.substr(doctype, text.find('\n', doctype) - doctype);
        // Compares just the end of the line, so the public identifier in front may change without
        // breaking this test.
        EXPECT_EQ(line.substr(line.size() - std::string(c.system_id).size()), c.system_id)
            << (c.config ? c.config : "none");
        // Each variant, the refused host included, has to remain readable as a whole document.
        EXPECT_EQ(s_ReadXml(text)->GetIterations().size(), 1u);
    }
    // Leaves no configuration behind for tests that run later in the same process, in the
    // environment or in the registry.
    unsetenv("FMTCFG");
    CAlignFormatUtil::m_Reg.reset();
    std::remove(path);
}

namespace {

// Reads one object of the requested type from text in the given format. It does not look at what
// follows that object, so tests that care about trailing text check it themselves.
template <class T>
CRef<T> s_Read(ESerialDataFormat format, const std::string& text)
{
    std::istringstream in(text);
    std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(format, in));
    // The cast is valid because opening with the XML format yields the XML stream class; for the
    // other formats it must be skipped.
    if (format == eSerial_Xml) {
        // The second report's element names are the members' own.
        static_cast<CObjectIStreamXml&>(*is).SetEnforcedStdXml(true);
    }
    CRef<T> object(new T);
    is->Read(object.GetPointer(), object->GetThisTypeInfo());
    return object;
}

std::string s_Slurp(const std::string& path)
{
    return vorn_test::ReadFile(path);
}

}  // namespace

// Needs no fixture, since the error document is built from a code, a message and a stream alone.
TEST(Xml2ErrorReport, CodeAndMessageInACompleteDocument)
{
    // Covers an ordinary error, a zero code with an empty message, and a negative code whose
    // message holds characters that XML must escape.
    const struct {
        int code;
        const char* message;
    } cases[] = {{7, "Database is gone"}, {0, ""}, {-3, "a <b> & c"}};
    for (const auto& c : cases) {
        std::ostringstream out;
        TovinXML2_FormatError(c.code, c.message, &out);
        const std::string text = out.str();
        const std::string head = "<?xml version=\"1.0\"?>\n<TovinOutput2\n";
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
        EXPECT_EQ(text.back(), '\n');
        CRef<tovinxml2::CTovinOutput2> back = s_Read<tovinxml2::CTovinOutput2>(eSerial_Xml, text);
        ASSERT_TRUE(back->IsSetError()) << text;
        EXPECT_FALSE(back->IsSetReport());
        EXPECT_EQ(back->GetError().GetCode(), c.code);
        // An empty message is left out, not written empty.
        EXPECT_EQ(back->GetError().IsSetMessage(), *c.message != 0) << text;
        // Reading an unset member throws, so the text is fetched only when a message was given.
        // For the third case it must come back with its markup characters restored.
        if (*c.message) {
            EXPECT_EQ(back->GetError().GetMessage(), c.message);
        }
    }
}

// Parses the XML document as a whole, but checks the JSON one by its framing text alone; the
// contents of a JSON report are compared in a later test.
TEST_F(StructuredReports, Xml2AndJsonSingleDocuments)
{
    CRef<CSeq_align> missing = Hit(5, 2, 7, 4, 10, "{ 5, 10, -1 }");
    const std::vector<CRef<CSearchResults>> batch = {
        Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }"),
                    Hit(3, 0, 0, 5, 20, "{ 1, 10, -2 }"), missing}),
        Results(8, {})};

    // One document: the head, a report per query, the closing tag.
    const std::string xml = Report(CFormattingArgs::eOutfmt_Xml2Single, batch);
    EXPECT_EQ(xml.compare(0, 22, "<?xml version=\"1.0\"?>\n"), 0);
    // The declaration may occur just once even though the document holds two reports.
    EXPECT_EQ(xml.find("<?xml", 1), std::string::npos);
    EXPECT_EQ(xml.substr(xml.size() - 13), "</TovinXML2>\n");
    CRef<tovinxml2::CTovinXML2> reports = s_Read<tovinxml2::CTovinXML2>(eSerial_Xml, xml);
    ASSERT_EQ(reports->Get().size(), 2u);

    const tovinxml2::CSearch& search =
        reports->Get().front()->GetReport().GetResults().GetSearch();
    EXPECT_EQ(search.GetQuery_title(), "abc def");
    // The two alignments of subject 3 form one hit and the missing subject forms the other.
    ASSERT_EQ(search.GetHits().size(), 2u);
    const tovinxml2::CHit& hit = *search.GetHits().front();
    EXPECT_EQ(hit.GetDescription().front()->GetTitle(), "first domain");
    EXPECT_EQ(hit.GetHsps().size(), 2u);
    // A subject that cannot be read still has the alignment's coordinates.
    const tovinxml2::CHit& lost = *search.GetHits().back();
    EXPECT_EQ(lost.GetDescription().front()->GetId(), "gnl|TV_ORD_ID|5");
    const tovinxml2::CHsp& hsp = *lost.GetHsps().front();
    // The alignment starts at 2 and 7 and has 4 columns, so counted from 1 the query range is 2 +
    // 1 = 3 to 2 + 4 = 6 and the subject range 8 to 11. The first XML report gives 0 for such a
    // subject.
    EXPECT_EQ(hsp.GetQuery_from(), 3);
    EXPECT_EQ(hsp.GetQuery_to(), 6);
    EXPECT_EQ(hsp.GetHit_from(), 8);
    EXPECT_EQ(hsp.GetHit_to(), 11);
    EXPECT_EQ(hsp.GetQseq(), "");
    EXPECT_FALSE(hsp.IsSetMidline());

    const tovinxml2::CSearch& empty =
        reports->Get().back()->GetReport().GetResults().GetSearch();
    EXPECT_EQ(empty.GetMessage(), "No hits found");
    EXPECT_TRUE(empty.GetHits().empty());

    // JSON: the header, ",\n" before the second report only, the closing.
    const std::string json = Report(CFormattingArgs::eOutfmt_JsonSingle, batch);
    EXPECT_EQ(json.compare(0, 20, "{\n\"TovinOutput2\": [\n"), 0);
    EXPECT_EQ(json.substr(json.size() - 4), "]\n}\n");
    size_t separators = 0;
    // Counts commas that stand on a line of their own. Two reports need one; a comma after the
    // last report would make the JSON invalid.
    for (size_t p = json.find("\n,\n"); p != std::string::npos; p = json.find("\n,\n", p + 1)) {
        ++separators;
    }
    EXPECT_EQ(separators, 1u);
}

TEST_F(StructuredReports, MultipleFilesAndTheirMasterFile)
{
    char tmpl[] = "/tmp/tovin_reports_XXXXXX";
    // mkdtemp replaces the X characters in the array and returns it, giving the test a directory
    // of its own.
    const std::string dir = mkdtemp(tmpl);
    // Query 7 occurs twice, so three files are expected for two distinct queries: the numbering
    // follows the result sets.
    const std::vector<CRef<CSearchResults>> batch = {
        Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }")}), Results(8, {}),
        Results(7, {})};
    struct SCase {
        CFormattingArgs::EOutputFormat format;
        std::string base;      // given to the formatter
        std::string written;   // the numbered files' base
        // Empty means that the text is not compared as a whole; the listing of the numbered files
        // is checked in either case.
        std::string master;    // the master file's text
    };
    const std::string files[] = {"b_1.xml", "b_2.xml", "b_3.xml"};
    // An .XML ending is dropped from the base in the XML format, whatever its case, while .txt
    // stays in the JSON format: "r.txt" leads to "r.txt_1.json".
    const SCase cases[] = {
        {CFormattingArgs::eOutfmt_Xml2Files, dir + "/b.XML", dir + "/b", ""},
        {CFormattingArgs::eOutfmt_JsonFiles, dir + "/r", dir + "/r",
         "{\n\t\"TovinJSON\": [\n\t\t{\"File\": \"r_1.json\" },\n\t\t{\"File\": \"r_2.json\" },"
         "\n\t\t{\"File\": \"r_3.json\" }\n\t]\n}"},
        {CFormattingArgs::eOutfmt_JsonFiles, dir + "/r.txt", dir + "/r.txt", ""},
    };
    for (const SCase& c : cases) {
        m_BaseFile = c.base;
        // The stream receives the master file's text, while the reports go to files named after
        // the base.
        const std::string master = Report(c.format, batch);
        const bool xml = c.format == CFormattingArgs::eOutfmt_Xml2Files;
        for (int n = 1; n <= 3; ++n) {
            const std::string name = c.written + "_" + std::to_string(n) + (xml ? ".xml" : ".json");
            const std::string text = s_Slurp(name);
            ASSERT_FALSE(text.empty()) << name;
            CRef<tovinxml2::CTovinOutput2> report =
                s_Read<tovinxml2::CTovinOutput2>(xml ? eSerial_Xml : eSerial_Json, text);
            // Both queries are 60 long, so the same number holds for all three files.
            EXPECT_EQ(report->GetReport().GetResults().GetSearch().GetQuery_len(), 60);
            // Files are removed as they are checked, because rmdir at the end works only on an
            // empty directory.
            std::remove(name.c_str());
            // Skips the directory and its slash: the master file lists bare names, such as
            // "r_1.json".
            const std::string listed = name.substr(dir.size() + 1);
            EXPECT_NE(master.find("\"" + listed + "\""), std::string::npos) << master;
        }
        if ( !c.master.empty() ) {
            EXPECT_EQ(master, c.master);
        }
    }
    // A directory that does not exist.
    m_BaseFile = dir + "/no/such/r";
    EXPECT_THROW(Report(CFormattingArgs::eOutfmt_JsonFiles, batch), CArgException);
    rmdir(dir.c_str());
}

namespace {

// One HSP as every report can tell it: subject, coordinates from 1, bit
// score and e-value.
struct SHspRow {
    // The subject's ordinal number as text, such as "3". Rows read from reports that name subjects
    // by title hold the title's first word until the test translates it.
    std::string subject;
    // Both ends are inclusive. Since positions start at 1, s_FromText can use 0 for a start it has
    // not yet seen.
    int qfrom, qto, sfrom, sto;
    double bits, evalue;
};

// Takes the numbers straight from the alignments in their given order. Starts and stops are
// inclusive and counted from 0, so adding 1 to both gives the reports' coordinates.
std::vector<SHspRow> s_FromAnnot(const CSeq_annot& annot)
{
    std::vector<SHspRow> rows;
    for (const CRef<CSeq_align>& a : annot.GetData().GetAlign()) {
        // Start at zero, so a score that the alignment lacks would show up as 0 in the row.
        int score = 0, sum_n = 0, ident = 0;
        double bits = 0, evalue = 0;
        std::list<TGi> gis;
        CAlignFormatUtil::GetAlnScores(*a, score, bits, evalue, sum_n, ident, gis);
        rows.push_back({std::to_string(a->GetSeq_id(1).GetGeneral().GetTag().GetId()),
                        int(a->GetSeqStart(0)) + 1, int(a->GetSeqStop(0)) + 1,
                        int(a->GetSeqStart(1)) + 1, int(a->GetSeqStop(1)) + 1, bits, evalue});
    }
    return rows;
}

// The pairwise text: "> ..." subject lines, score lines, and the first and
// last positions of the Query and Sbjct lines of each alignment.
std::vector<SHspRow> s_FromText(const std::string& text)
{
    std::vector<SHspRow> rows;
    // Remembered across lines, because several score lines can follow one subject line and they
    // all belong to it.
    std::string subject;
    for (const std::string& line : s_Lines(text)) {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        if (words.empty()) {
            continue;
        }
        if (words[0] == ">" && words.size() > 1) {
            subject = words[1];
        } else if (words[0] == "Score" && words.size() > 7) {
            // In "Score = 100 bits (250), Expect = 2e-30, ..." word 2 is the bit score and word 7
            // the e-value, whose trailing comma is removed. The coordinates stay 0 until the
            // alignment lines arrive.
            rows.push_back({subject, 0, 0, 0, 0, std::stod(words[2]),
                            std::stod(NStr::Replace(words[7], ",", ""))});
        } else if ((words[0] == "Query" || words[0] == "Sbjct") && words.size() == 4 &&
                   !rows.empty()) {
            SHspRow& row = rows.back();
            int& from = words[0] == "Query" ? row.qfrom : row.sfrom;
            int& to = words[0] == "Query" ? row.qto : row.sto;
            // A wrapped alignment has several Query and Sbjct lines: the start is taken from the
            // first, while the end is overwritten by each and so finishes at the last.
            if (from == 0) {
                from = std::stoi(words[1]);
            }
            to = std::stoi(words[3]);
        }
    }
    return rows;
}

}  // namespace

TEST_F(StructuredReports, OneSearchInFormatsZeroFiveSixEightAndFifteen)
{
    const std::vector<CRef<CSearchResults>> batch = {
        Results(7, {Hit(3, 10, 100, 50, 250, "{ 2, 10, -30 }"),
                    Hit(3, 0, 0, 5, 20, "{ 1, 10, -5 }"),
                    Hit(4, 0, 40, 20, 30, "{ 3, 10, -3 }")})};
    // The text reports name these subjects by their titles' first words.
    const std::map<std::string, std::string> by_title = {{"first", "3"}, {"second", "4"}};
    // Keyed by a readable format name, which the failure messages below print.
    std::map<std::string, std::vector<SHspRow>> tables;

    tables["0 pairwise"] = s_FromText(Report(CFormattingArgs::eOutfmt_Pairwise, batch));
    // Translates titles to ordinal numbers, so that the rows compare equal to those of the other
    // formats. An unexpected title makes at() throw instead of adding an empty entry.
    for (SHspRow& row : tables["0 pairwise"]) {
        row.subject = by_title.at(row.subject);
    }

    CRef<CTovinOutput> xml = s_ReadXml(Report(CFormattingArgs::eOutfmt_Xml, batch));
    for (const CRef<CHit>& hit : xml->GetIterations().front()->GetHits()) {
        for (const CRef<CHsp>& h : hit->GetHsps()) {
            tables["5 XML"].push_back({hit->GetAccession(), h->GetQuery_from(),
                                       h->GetQuery_to(), h->GetHit_from(), h->GetHit_to(),
                                       h->GetBit_score(), h->GetEvalue()});
        }
    }

    for (const std::string& line :
         s_Lines(Report(CFormattingArgs::eOutfmt_Tabular, batch,
                        "6 sseqid qstart qend sstart send bitscore evalue"))) {
        std::vector<CTempString> cols;
        NStr::Split(line, "\t", cols);
        // The seven columns follow the order of the fields requested above, and the indexes below
        // must be kept in step with it.
        ASSERT_EQ(cols.size(), 7u) << line;
        const std::string sid = cols[0];
        tables["6 tabular"].push_back(
            {by_title.at(sid), std::stoi(cols[1]), std::stoi(cols[2]),
             std::stoi(cols[3]), std::stoi(cols[4]), std::stod(cols[5]), std::stod(cols[6])});
    }

    tables["8 ASN.1 text"] = s_FromAnnot(
        *s_Read<CSeq_annot>(eSerial_AsnText, Report(CFormattingArgs::eOutfmt_AsnText, batch)));

    // The single JSON document holds one report per query.
    std::string json = Report(CFormattingArgs::eOutfmt_JsonSingle, batch);
    // Turns the array form into an object holding one report, which the reader of a single report
    // expects. The search for a newline before the brace skips the document's own opening brace
    // and finds the report's.
    json = "{\n\"TovinOutput2\": " + json.substr(json.find("\n{") + 1);
    // Searches from the end, since lists inside the report may close with the same characters. One
    // closing brace is added back when reading, so this works because the batch has a single
    // query.
    json = json.substr(0, json.rfind("]\n}"));
    const CRef<tovinxml2::CTovinOutput2> report =
        s_Read<tovinxml2::CTovinOutput2>(eSerial_Json, json + "}\n");
    for (const CRef<tovinxml2::CHit>& hit :
         report->GetReport().GetResults().GetSearch().GetHits()) {
        for (const CRef<tovinxml2::CHsp>& h : hit->GetHsps()) {
            tables["15 JSON"].push_back({hit->GetDescription().front()->GetAccession(),
                                         h->GetQuery_from(), h->GetQuery_to(),
                                         h->GetHit_from(), h->GetHit_to(), h->GetBit_score(),
                                         h->GetEvalue()});
        }
    }

    // The ASN.1 rows serve as the reference because they carry the alignments' own scores without
    // the rounding done for display.
    const std::vector<SHspRow>& expected = tables["8 ASN.1 text"];
    ASSERT_EQ(expected.size(), 3u);
    for (const auto& t : tables) {
        // Has to stop the test on a mismatch, because the loop below indexes both tables up to the
        // expected size.
        ASSERT_EQ(t.second.size(), expected.size()) << t.first;
        for (size_t i = 0; i < expected.size(); ++i) {
            const SHspRow& e = expected[i];
            const SHspRow& r = t.second[i];
            EXPECT_EQ(r.subject, e.subject) << t.first << " " << i;
            EXPECT_EQ(std::vector<int>({r.qfrom, r.qto, r.sfrom, r.sto}),
                      std::vector<int>({e.qfrom, e.qto, e.sfrom, e.sto}))
                << t.first << " " << i;
            // The text formats round the scores they print.
            EXPECT_NEAR(r.bits, e.bits, 0.5) << t.first << " " << i;
            // Compared as a ratio with 1 percent tolerance. The e-values run from 2e-30 to 3e-3,
            // so a fixed difference loose enough for the largest would accept nearly anything for
            // the smallest.
            EXPECT_NEAR(r.evalue / e.evalue, 1.0, 0.01) << t.first << " " << i;
        }
    }
}

TEST_F(StructuredReports, UngappedDiagonalsInXmlAndSam)
{
    // Three diagonals of one ungapped alignment, each with its own scores.
    std::string diags;
    // Diagonal i starts at 10 * i in the query and one further in the subject, with score 20 + i
    // and e-value (i + 1) * 10^-3. For i = 2 that is 20, 21, 22 and 3e-3.
    for (int i = 0; i < 3; ++i) {
        diags += std::string(i ? ", " : "") +
                 "{ dim 2, ids { local id 7, general { db \"TV_ORD_ID\", tag id 3 } }, "
                 "starts { " + std::to_string(10 * i) + ", " + std::to_string(10 * i + 1) +
                 " }, len 5, scores { { id str \"score\", value int " +
                 std::to_string(20 + i) + " }, { id str \"e_value\", value real { " +
                 std::to_string(i + 1) + ", 10, -3 } } } }";
    }
    CRef<CSeq_align> ungapped =
        ReadAsn<CSeq_align>("Seq-align ::= { type diags, dim 2, segs dendiag { " + diags + " } }");
    // Must be set before Report, which hands these options to the formatter.
    m_Handle->SetOptions().SetGappedMode(false);
    const std::vector<CRef<CSearchResults>> batch = {Results(7, {ungapped})};

    CRef<CTovinOutput> xml = s_ReadXml(Report(CFormattingArgs::eOutfmt_Xml, batch));
    const CHit& hit = *xml->GetIterations().front()->GetHits().front();
    // The single alignment is spread out into one HSP per diagonal, all under the same hit.
    ASSERT_EQ(hit.GetHsps().size(), 3u);
    int num = 1;
    for (const CRef<CHsp>& hsp : hit.GetHsps()) {
        EXPECT_EQ(hsp->GetNum(), num);
        // The first HSP has score 20 and starts at 1, the third has 22 and starts at 21, so the
        // scores must not be taken from the first diagonal for all of them.
        EXPECT_EQ(hsp->GetScore(), 19 + num);
        EXPECT_EQ(hsp->GetQuery_from(), 10 * (num - 1) + 1);
        EXPECT_EQ(hsp->GetAlign_len(), 5);
        ++num;
    }

    // SAM makes each diagonal list dense and keeps its scores as the
    // alignment's own: the AS tag of the one record.
    const std::vector<std::string> lines =
        s_Lines(Report(CFormattingArgs::eOutfmt_Sam, {Results(7, {ungapped})}));
    // Three header lines and one record, where the XML report has three HSPs for the same
    // alignment.
    ASSERT_EQ(lines.size(), 4u);
    // 20 is the score of the first diagonal.
    EXPECT_NE(lines[3].find("\tAS:i:20"), std::string::npos) << lines[3];
}
