// What the position-specific search accepts as a matrix and as queries, and
// the unpacking of a matrix object's lists into matrices and vectors.
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

/// `rows` x `cols` with scores 0, 1, 2, ... in list order and a query.
CRef<CPssmWithParameters> MakePssm(int rows, int cols, bool by_row = false)
{
    // Score i sits at list position i, so a value read back tells where it came from: column *
    // rows + row when stored by column, row * cols + column when stored by row. The query is given
    // one residue per column so that its length agrees with the matrix.
    CRef<CPssmWithParameters> p(new CPssmWithParameters);
    CPssm& pssm = p->SetPssm();
    pssm.SetNumRows(rows);
    pssm.SetNumColumns(cols);
    pssm.SetByRow(by_row);
    std::list<int>& scores = pssm.SetFinalData().SetScores();
    for (int i = 0; i < rows * cols; ++i)
        scores.push_back(i);
    pssm.SetLambda(0.3);
    pssm.SetKappa(0.1);
    pssm.SetH(0.4);
    pssm.SetQuery().SetSeq(*test::MakeProtein("q", std::string(size_t(cols), 'A')));
    return p;
}

// Replaces the ratios with `count` equal values. The count is free of the matrix size on purpose:
// 5 * 28 fits a 28 x 5 matrix, 7 gives a mismatch, and 0 leaves a list that is present but empty.
void SetRatios(CPssmWithParameters& p, size_t count)
{
    std::list<double>& ratios = p.SetPssm().SetIntermediateData().SetFreqRatios();
    ratios.clear();
    for (size_t i = 0; i < count; ++i)
        ratios.push_back(0.5);
}

// Stores the value as a real under a string id. The alignment test builds integer values and
// numeric ids by hand.
CRef<CScore> MakeScore(const std::string& name, double value)
{
    CRef<CScore> s(new CScore);
    s->SetId().SetStr(name);
    s->SetValue().SetReal(value);
    return s;
}

// Makes an alignment with just the parts the subject collection test needs: two ids, query first
// and subject second, and one e-value. No segment coordinates are set.
CRef<CSeq_align> MakeAlign(const std::string& subject, double evalue)
{
    CRef<CSeq_align> a(new CSeq_align);
    a->SetType(CSeq_align::eType_partial);
    a->SetDim(2);
    CDense_seg& ds = a->SetSegs().SetDenseg();
    // The c_str() call gives both list elements the type const char*, which the braced list needs
    // to deduce its type.
    for (const char* id : {"query", subject.c_str()}) {
        CRef<CSeq_id> sid(new CSeq_id);
        sid->SetLocal().SetStr(id);
        ds.SetIds().push_back(sid);
    }
    a->SetScore().push_back(MakeScore("e_value", evalue));
    return a;
}

} // namespace

TEST(ZevOvezoValidate, Pssm)
{
    // Each case bends a valid 28 x 5 matrix in one way and names the exact message expected. The
    // flag tells whether scores are demanded or frequency ratios may stand in for them.
    const struct {
        std::function<void(CPssmWithParameters&)> bend;
        bool        require_scores;
        std::string expected;   // empty: accepted
    } cases[] = {
        {[](CPssmWithParameters&) {}, false, ""},
        {[](CPssmWithParameters& p) { p.SetPssm().SetFinalData().SetScalingFactor(100); },
         false, "PSSM has a scaling factor of 100. PSI-TOVIN does not accept scaled PSSMs"},
        {[](CPssmWithParameters& p) { p.SetPssm().SetFinalData().SetScalingFactor(1); },
         false, ""},
        // Ratios without scores do when scores are not required.
        {[](CPssmWithParameters& p) { p.SetPssm().ResetFinalData(); SetRatios(p, 5 * 28); },
         false, ""},
        {[](CPssmWithParameters& p) { p.SetPssm().ResetFinalData(); SetRatios(p, 5 * 28); },
         true, "PSSM data must contain scores (did you run the PSSM engine?)"},
        {[](CPssmWithParameters& p) {
             // Here the final data stays but its list is empty, which must count as having no
             // scores, just like the removed final data above.
             p.SetPssm().SetFinalData().SetScores().clear();
             SetRatios(p, 5 * 28);
         },
         false, ""},
        {[](CPssmWithParameters& p) {
             // Both lists exist and are empty, so neither can serve and the message names both.
             p.SetPssm().SetFinalData().SetScores().clear();
             SetRatios(p, 0);
         },
         false, "PSSM data must contain either scores or frequency ratios"},
        {[](CPssmWithParameters& p) { p.SetPssm().ResetQuery(); }, false,
         "Missing query sequence in PSSM"},
        {[](CPssmWithParameters& p) { p.SetPssm().SetQuery().SetSet(); }, false,
         "Query sequence in ASN.1 PSSM is not a single Bioseq"},
        {[](CPssmWithParameters& p) { p.SetPssm().SetIsProtein(false); }, false,
         "PSSM does not represent protein scoring matrix"},
        // Sizes the lists do not bear out, as a strategy file or a remote
        // reply may carry them: refused before anything reads the lists.
        {[](CPssmWithParameters& p) { p.SetPssm().SetNumRows(29); }, false,
         "PSSM has 29 rows and 5 columns, more rows than the 28 letters of the protein "
         "alphabet"},
        {[](CPssmWithParameters& p) { p.SetPssm().SetNumColumns(-5); }, false,
         "PSSM has 28 rows and -5 columns"},
        {[](CPssmWithParameters& p) { p.SetPssm().SetFinalData().SetScores().pop_back(); },
         false, "PSSM has 28 rows and 5 columns, but its scores list holds 139 values"},
        {[](CPssmWithParameters& p) { SetRatios(p, 7); }, false,
         "PSSM has 28 rows and 5 columns, but its freqRatios list holds 7 values"},
        {[](CPssmWithParameters& p) {
             // One value where 28 * 5 = 140 would fit. The list is optional, but once it has
             // entries its size has to agree.
             p.SetPssm().SetIntermediateData().SetResFreqsPerPos().push_back(1);
         },
         false, "PSSM has 28 rows and 5 columns, but its resFreqsPerPos list holds 1 values"},
    };
    for (const auto& c : cases) {
        // Built anew for every case, so that one bend cannot carry over into the next.
        CRef<CPssmWithParameters> p = MakePssm(28, 5);
        c.bend(*p);
        if (c.expected.empty()) {
            EXPECT_NO_THROW(CZevOvezoValidate::Pssm(*p, c.require_scores));
        } else {
            test::ExpectTovinFailures(
                {{[&] { CZevOvezoValidate::Pssm(*p, c.require_scores); }, c.expected}});
        }
    }
}

TEST(ZevOvezoValidate, QueryFactory)
{
    CZEVOvezoOptionsHandle handle;
    // Wraps the sequences in a factory that reads them from a set, without a scope.
    auto factory = [](std::vector<CRef<CBioseq>> seqs) {
        return CRef<IQueryFactory>(
            new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(test::MakeSet(seqs))));
    };
    EXPECT_NO_THROW(CZevOvezoValidate::QueryFactory(
        factory({test::MakeProtein("p", "MKVLAAGIWW")}), handle));
    // The same two proteins are refused below in the query role; as subjects more than one is
    // allowed.
    EXPECT_NO_THROW(CZevOvezoValidate::QueryFactory(
        factory({test::MakeProtein("p", "MKVL"), test::MakeProtein("r", "WWKL")}), handle,
        CZevOvezoValidate::eSubjectInput));
    test::ExpectTovinFailures({
        {[&] {
             CZevOvezoValidate::QueryFactory(
                 factory({test::MakeProtein("p", "MKVL"), test::MakeProtein("r", "WWKL")}),
                 handle);
         },
         "PSI-TOVIN only accepts one protein sequence as query"},
        // Residues that read as bases: a nucleotide query in protein letters.
        {[&] {
             // The sequence is declared as protein, so the refusal has to come from its letters,
             // which are all A, C, G, T or N.
             CZevOvezoValidate::QueryFactory(factory({test::MakeProtein("n", "ACGTNACGTT")}),
                                             handle);
         },
         "PSI-TOVIN cannot accept nucleotide queries"},
    });
}

TEST(ScorematPssmConverter, MatricesFromLists)
{
    // 26 rows stored column by column: rows 26 and 27 keep the fill value.
    CRef<CPssmWithParameters> p = MakePssm(26, 5);
    // The converter hands over a raw pointer that the caller must free, hence the unique_ptr here
    // and for the other matrices.
    std::unique_ptr<CVornMatrix<int>> scores(CScorematPssmConverter::GetScores(*p));
    // The result has 28 rows even though the object has 26, so code that indexes by any of the 28
    // letters stays within the matrix.
    ASSERT_EQ(scores->GetRows(), 28u);
    ASSERT_EQ(scores->GetCols(), 5u);
    EXPECT_EQ((*scores)(0, 0), 0);
    EXPECT_EQ((*scores)(1, 0), 1);
    // Column 1 starts after the 26 values of column 0. The last stored value is at 4 * 26 + 25 =
    // 129.
    EXPECT_EQ((*scores)(0, 1), 26);
    EXPECT_EQ((*scores)(25, 4), 129);
    for (size_t c = 0; c < 5; ++c) {
        EXPECT_EQ((*scores)(26, c), -32768);
        EXPECT_EQ((*scores)(27, c), -32768);
    }
    // Row after row.
    p = MakePssm(28, 3, true);
    scores.reset(CScorematPssmConverter::GetScores(*p));
    EXPECT_EQ((*scores)(0, 1), 1);
    // By row the second row starts after 3 columns, and the last cell holds 27 * 3 + 2 = 83. The
    // same cell read by column would be 2 * 28 + 27, also 83, so the first two checks are the ones
    // that tell the layouts apart.
    EXPECT_EQ((*scores)(1, 0), 3);
    EXPECT_EQ((*scores)(27, 2), 83);

    SetRatios(*p, 3 * 28);
    p->SetPssm().SetIntermediateData().SetResFreqsPerPos().assign(3 * 28, 7);
    std::unique_ptr<CVornMatrix<double>> ratios(CScorematPssmConverter::GetFreqRatios(*p));
    EXPECT_EQ((*ratios)(27, 2), 0.5);
    std::unique_ptr<CVornMatrix<int>> freqs(CScorematPssmConverter::GetResidueFrequencies(*p));
    ASSERT_TRUE(freqs);
    EXPECT_EQ((*freqs)(3, 1), 7);
    // This list was never filled. For the two residue frequency lists absence is no error and
    // gives a null pointer, which callers have to test for.
    EXPECT_EQ(CScorematPssmConverter::GetWeightedResidueFrequencies(*p), nullptr);

    // Missing lists: standard runtime errors for the two the search needs.
    CRef<CPssmWithParameters> bare = MakePssm(28, 2);
    // Removes the scores; the intermediate data was never set, so the ratios are missing too.
    bare->SetPssm().ResetFinalData();
    try {
        CScorematPssmConverter::GetScores(*bare);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot obtain scores from ASN.1 PSSM");
    }
    try {
        CScorematPssmConverter::GetFreqRatios(*bare);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot obtain frequency ratios from ASN.1 PSSM");
    }
    EXPECT_EQ(CScorematPssmConverter::GetResidueFrequencies(*bare), nullptr);
}

TEST(ScorematPssmConverter, MalformedSizesAreRefusedNotRead)
{
    // Under a sanitizer, reading past the list or past row 27 would show.
    CRef<CPssmWithParameters> tall = MakePssm(30, 2);
    // Claims 28 * 4 = 112 cells but is cut to 10 scores and given 3 ratios, so each list is
    // refused by its own count. The 30-row matrix has all its 60 scores, which leaves the row
    // limit as the one reason to refuse it.
    CRef<CPssmWithParameters> short_list = MakePssm(28, 4);
    short_list->SetPssm().SetFinalData().SetScores().resize(10);
    SetRatios(*short_list, 3);
    test::ExpectTovinFailures({
        {[&] { delete CScorematPssmConverter::GetScores(*tall); },
         "PSSM has 30 rows and 2 columns, more rows than the 28 letters of the protein "
         "alphabet"},
        {[&] { delete CScorematPssmConverter::GetScores(*short_list); },
         "PSSM has 28 rows and 4 columns, but its scores list holds 10 values"},
        {[&] { delete CScorematPssmConverter::GetFreqRatios(*short_list); },
         "PSSM has 28 rows and 4 columns, but its freqRatios list holds 3 values"},
    });
}

TEST(ScorematPssmConverter, Vectors)
{
    CRef<CPssmWithParameters> p = MakePssm(28, 2);
    CPssmIntermediateData& data = p->SetPssm().SetIntermediateData();
    data.SetInformationContent() = {0.5, 1.5};
    // One weight for two columns is taken as it stands: unlike the matrix lists, this vector's
    // length is not held against the column count.
    data.SetGaplessColumnWeights() = {0.25};
    data.SetSigma() = {7.0, 8.0};
    data.SetIntervalSizes() = {4, 5};
    data.SetNumMatchingSeqs() = {3, 2};
    // Both vectors start with a 9 so that a getter that appended to them, and did not replace the
    // content, would be noticed.
    std::vector<double> d = {9.0};
    std::vector<int> i = {9};
    CScorematPssmConverter::GetInformationContent(*p, d);
    EXPECT_EQ(d, (std::vector<double>{0.5, 1.5}));
    CScorematPssmConverter::GetGaplessColumnWeights(*p, d);
    EXPECT_EQ(d, (std::vector<double>{0.25}));
    CScorematPssmConverter::GetSigma(*p, d);
    EXPECT_EQ(d, (std::vector<double>{7.0, 8.0}));
    CScorematPssmConverter::GetIntervalSizes(*p, i);
    EXPECT_EQ(i, (std::vector<int>{4, 5}));
    CScorematPssmConverter::GetNumMatchingSeqs(*p, i);
    EXPECT_EQ(i, (std::vector<int>{3, 2}));
    // Absent lists leave the vectors empty.
    p->SetPssm().ResetIntermediateData();
    // The vectors still hold values from the calls above, so this also shows that an absent list
    // clears them.
    CScorematPssmConverter::GetSigma(*p, d);
    CScorematPssmConverter::GetIntervalSizes(*p, i);
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(i.empty());
}

TEST(ZevOvezoAlignments, LowestEvalueAndCollectedSubjects)
{
    // Both "e_value" and "sum_e" count towards the minimum, so 1e-7 wins over 1e-5. The 1e-20
    // under another name must be ignored.
    CSeq_align::TScore scores = {MakeScore("e_value", 1e-5), MakeScore("sum_e", 1e-7),
                                 MakeScore("bit_score", 40), MakeScore("bit_score", 55),
                                 MakeScore("other", 1e-20)};
    CRef<CScore> int_score(new CScore);
    int_score->SetId().SetStr("e_value");
    // An integer 0 under a matching name would be the lowest of all, so the expected 1e-7 shows
    // that values not stored as reals are passed over.
    int_score->SetValue().SetInt(0);
    scores.push_back(int_score);
    double bits = 0;
    EXPECT_EQ(GetLowestEvalue(scores, &bits), 1e-7);
    EXPECT_EQ(bits, 55);
    // The search for the minimum starts at 10, so an e-value of 20 does not lower it. The bit
    // score is set to 10 as well when the list has none, replacing the 55 from the previous call.
    EXPECT_EQ(GetLowestEvalue({MakeScore("e_value", 20)}, &bits), 10);
    EXPECT_EQ(bits, 10);
    EXPECT_EQ(GetLowestEvalue({}), 10);
    CRef<CScore> numbered = MakeScore("x", 1.0);
    // Switches the id from a string to a number; a score that has no name to compare makes the
    // call throw.
    numbered->SetId().SetId(3);
    EXPECT_ANY_THROW(GetLowestEvalue({numbered}));

    CSeq_align_set alignments;
    alignments.Set() = {MakeAlign("below", 0.001), MakeAlign("equal", 0.005),
                        MakeAlign("above", 1.0)};
    // The stale entry must vanish, as the processor replaces the set. With a threshold of 0.005
    // just "below" at 0.001 stays: "equal" shows that the comparison is strict.
    std::set<CSeq_id_Handle> out = {CSeq_id_Handle::GetHandle("lcl|stale")};
    CZevOvezoAlignmentProcessor()(alignments, 0.005, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.begin()->AsString(), CSeq_id_Handle::GetHandle("lcl|below").AsString());
}
