// The report formatter over hand-made results: the tabular reports 6, 7
// and 10 whole, the text report's frame around a query without hits, and
// the handling of results with errors and warnings.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"
#include "diag_test_util.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/format/tovin_format.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vorn::tovin;

namespace {

const std::string kQueryLetters(60, 'A');

// A profile database of two subjects (for its description only) and a
// scope holding the queries and the same subjects with their titles.
class CFormatFixture : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        char tmpl[] = "/tmp/tovin_format_XXXXXX";
        m_Dir = mkdtemp(tmpl);
        m_DbName = m_Dir + "/minidom";
        seqdb_test::WriteProteinVolume(m_DbName, {std::vector<std::uint8_t>(200, 1),
                                                  std::vector<std::uint8_t>(5, 1)},
                                       "Mini domains", "Jan 1, 2026  12:00 AM");
        m_Scope.Reset(new CScope(*CObjectManager::GetInstance()));
        AddQuery("local id 7", "abc def");
        AddQuery("local id 8", "lonely query");
        m_Scope->AddTopLevelSeqEntry(*Subject(3, std::string(100, 'C') + std::string(50, 'A') +
                                                     std::string(50, 'C'),
                                              {{"cd00017, kinase domain", 9606}}));
        m_Scope->AddTopLevelSeqEntry(*Subject(4, "AAAAC", {{"cd00020 short", 0}}));
        m_Handle.Reset(new CTovinRPSOptionsHandle);
    }
    void TearDown(void) override
    {
        for (const char* ext : {".pin", ".phr", ".psq", ".psi", ".psd"}) {
            std::remove((m_DbName + ext).c_str());
        }
        rmdir(m_Dir.c_str());
    }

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
        return ReadAsn<CSeq_align>(
            "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int " +
            std::to_string(score) + " }, { id str \"bit_score\", value real { " +
            std::to_string(score * 4) + ", 10, -1 } }, { id str \"e_value\", value real " +
            evalue + " }, { id str \"num_ident\", value int " + std::to_string(len) +
            " } }, segs denseg { dim 2, numseg 1, ids { local id 7, general { db "
            "\"TV_ORD_ID\", tag id " + std::to_string(oid) + " } }, starts { 10, " +
            std::to_string(sstart) + " }, lens { " + std::to_string(len) + " } } }");
    }

    CRef<CSearchResults> Results(const std::string& query, std::vector<CRef<CSeq_align>> hits,
                                 const TQueryMessages& messages = TQueryMessages())
    {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (const CRef<CSeq_align>& hit : hits) {
            set->Set().push_back(hit);
        }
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
                       const std::string& fields = "")
    {
        std::ostringstream out;
        CSearchDatabase db(m_DbName, CSearchDatabase::eProteinDatabase);
        CLocalDbAdapter adapter(db);
        const CTovinOptions& options = m_Handle->GetOptions();
        CTovinFormat formatter(options, adapter, format, false, out, 500, 250, *m_Scope,
                               options.GetMatrixName(), false, false, 1, 1, false, false, -1,
                               fields);
        formatter.PrintProlog();
        for (const CRef<CSearchResults>& r : results) {
            formatter.PrintOneResultSet(*r, Queries());
        }
        formatter.PrintEpilog(options);
        return out.str();
    }

    std::string m_Dir;
    std::string m_DbName;
    CRef<CScope> m_Scope;
    CRef<CTovinOptionsHandle> m_Handle;
};

}  // namespace

class TovinFormat : public CFormatFixture
{
protected:
    // Two hits of query 7 (the first subject's title starts "cd00017,",
    // with a comma), a query without hits, and a query whose search failed.
    std::vector<CRef<CSearchResults>> Batch(void)
    {
        return {Results("local id 7", {Hit(3, 100, 250, "{ 2, 10, -30 }"),
                                       Hit(4, 0, 12, "{ 15, 10, -1 }", 5)}),
                Results("local id 8", {}),
                Results("local id 9", {}, Messages(eSeverityError, "Query is bad"))};
    }
};

TEST_F(TovinFormat, TabularFormatsWholeReport)
{
    const std::string hit1 = "abc\tcd00017,\t100.000\t50\t0\t0\t11\t60\t101\t150\t2.00e-30\t100\n";
    // AAAAA against AAAAC; a bit score below 100 keeps its width of 4.
    const std::string hit2 = "abc\tcd00020\t80.000\t5\t1\t0\t11\t15\t1\t5\t1.5\t 4.8\n";

    vorn_test::CDiagCapture capture;
    EXPECT_EQ(Report(CFormattingArgs::eOutfmt_Tabular, Batch()), hit1 + hit2);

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
    for (const vorn_test::SCaptured& c : capture.Posts()) {
        if (c.severity == eDiag_Error) {
            ++errors;
            EXPECT_NE(c.text.find("Query is bad"), std::string::npos) << c.text;
        }
    }
    EXPECT_EQ(errors, 3);
}
