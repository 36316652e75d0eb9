// What the XML report's data provider answers for hand-made results.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/format/data4xmlformat.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::tovin;

namespace {

// The queries are whole sequences under the local ids 1 to count. s_Result uses the same
// numbering, so query and result agree at each index.
CRef<CTovinQueryVector> s_Queries(CScope& scope, int count)
{
    CRef<CTovinQueryVector> queries(new CTovinQueryVector);
    for (int id = 1; id <= count; ++id) {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole(*ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(id)));
        queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, scope)));
    }
    return queries;
}

// With `hits` one alignment; `errors` and `warnings` as messages.
CRef<CSearchResults> s_Result(int id, bool hits, const std::string& error,
                              const std::string& warning, bool gapped_stats = true)
{
    // Without hits the list inside the set is never touched, so the result carries an alignment
    // set that holds nothing.
    CRef<CSeq_align_set> set(new CSeq_align_set);
    if (hits) {
        set->Set().push_back(DensegAlign("local id " + std::to_string(id) + ", local id 9",
                                         "0, 0", "3", 1));
    }
    TQueryMessages messages;
    if ( !error.empty() ) {
        messages.push_back(CRef<CSearchMessage>(new CSearchMessage(eSeverityError, 0, error)));
    }
    if ( !warning.empty() ) {
        messages.push_back(
            CRef<CSearchMessage>(new CSearchMessage(eSeverityWarning, 0, warning)));
    }
    // In each pair the gapped value comes second: GetLambda is expected to answer 0.25 and not
    // 0.3. The 1000 is what GetEffectiveSearchSpace is expected to return.
    CRef<CTovinAncillaryData> stats(new CTovinAncillaryData(
        {0.3, gapped_stats ? 0.25 : -1.0}, {0.1, 0.04}, {0.5, 0.2}, 1000, false));
    return CRef<CSearchResults>(new CSearchResults(
        ReadAsn<CSeq_id>("Seq-id ::= local id " + std::to_string(id)), set, messages, stats,
        nullptr, "", nullptr));
}

std::vector<CAlignFormatUtil::SDbInfo> s_Dbs(void)
{
    // Two records with different numbers show that the provider joins the names and adds the
    // counts: 10 + 20 gives 30 sequences, 1000 + 2000 gives 3000 letters.
    std::vector<CAlignFormatUtil::SDbInfo> dbs(2);
    dbs[0].db_names = "a";
    dbs[0].sequence_count = 10;
    dbs[0].total_letters = 1000;
    dbs[1].db_names = "b";
    dbs[1].sequence_count = 20;
    dbs[1].total_letters = 2000;
    return dbs;
}

}  // namespace

TEST(XmlReportData, MessagesStatisticsAndDatabases)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CTovinRPSOptionsHandle handle;
    // The matrix name has to be set before the provider is built, since its constructor refuses a
    // name it does not support.
    handle.SetOptions().SetMatrixName("BLOSUM62");
    CSearchResultSet results(ePerQuery);
    // The four results cover the message cases in order: error, warning and no hits together, a
    // warning beside a hit, no hits alone, and a plain hit with an empty message.
    results.push_back(s_Result(1, false, "E", "W"));
    results.push_back(s_Result(2, true, "", "W"));
    results.push_back(s_Result(3, false, "", ""));
    results.push_back(s_Result(4, true, "", ""));
    CCmdLineTovinXMLReportData data(s_Queries(*scope, 4), results, handle.GetOptions(),
                                    s_Dbs());
    EXPECT_EQ(data.GetTovinProgramName(), "rpstovin");
    EXPECT_EQ(data.GetTovinTask(), eRPSTovin);
    EXPECT_EQ(data.GetDatabaseName(), "a b");
    EXPECT_EQ(data.GetDbNumSeqs(), 30);
    EXPECT_EQ(data.GetDbLength(), 3000);
    // Error text, warning text and the no-hits text, a blank between each.
    const std::string e = results[0].GetErrorStrings();
    // The warning text is taken from the second result, which has the same warning as the first
    // but no error, so it serves both expected messages.
    const std::string w = results[1].GetWarningStrings();
    EXPECT_EQ(data.GetMessages(), (std::vector<std::string>{e + " " + w + " No hits found", w,
                                                            "No hits found", ""}));
    EXPECT_DOUBLE_EQ(data.GetLambda(0), 0.25);
    EXPECT_EQ(data.GetLambda(4), -1);  // past the statistics
    EXPECT_EQ(data.GetEffectiveSearchSpace(3), 1000);
    ASSERT_NE(data.GetAlignment(1), nullptr);
    // The matrix comes as a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<CTovinFormattingMatrix> matrix(data.GetMatrix());
    // The matrix is indexed by residue letters. A tryptophan match scores above zero in BLOSUM62,
    // which a matrix left at zero would fail.
    EXPECT_GT((*matrix)('W', 'W'), 0);
}

TEST(XmlReportData, EmptyResultSetAndRefusedMatrix)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CTovinRPSOptionsHandle handle;
    handle.SetOptions().SetMatrixName("BLOSUM62");
    CSearchResultSet empty(ePerQuery);
    // There are two queries but no results, so each accessor has to give its neutral answer for an
    // index without a result: null, -1 or 0.
    CCmdLineTovinXMLReportData data(s_Queries(*scope, 2), empty, handle.GetOptions(),
                                    std::vector<CAlignFormatUtil::SDbInfo>());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(data.GetAlignment(i), nullptr);
        EXPECT_EQ(data.GetMaskLocations(i), nullptr);
        EXPECT_EQ(data.GetLambda(i), -1);
        EXPECT_EQ(data.GetKappa(i), -1);
        EXPECT_EQ(data.GetLengthAdjustment(i), 0);
        EXPECT_EQ(data.GetEffectiveSearchSpace(i), 0);
    }
    // One message is expected for each query, not for each result.
    EXPECT_EQ(data.GetMessages(), (std::vector<std::string>(2, "No hits found")));

    handle.SetOptions().SetMatrixName("blosum62");
    try {
        // The refusal comes from the constructor itself, so the line after it is reached only if
        // the lower-case name was accepted.
        CCmdLineTovinXMLReportData refused(s_Queries(*scope, 1), empty, handle.GetOptions(),
                                           std::vector<CAlignFormatUtil::SDbInfo>());
        ADD_FAILURE() << "a lower-case matrix name is not a standard one";
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CTovinException::eInvalidArgument);
        EXPECT_EQ(e.GetMsg(), "unsupported score matrix");
    }
}

