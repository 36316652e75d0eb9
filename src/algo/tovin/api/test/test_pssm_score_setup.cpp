// Loading a matrix object into a score block, and recomputing its scores
// from its frequency ratios.
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/api/pssm_score_setup.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <objects/scoremat/FormatRpsDbParameters.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/scoremat/PssmParameters.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Checks how a stored matrix object becomes search data: loading its scores, ratios and statistics
// into a score block, and recomputing scores from ratios. Helpers build a bare score block, a
// matrix with predictable values, an options object and BLOSUM62-like targets. A loading test
// prepares the block and a message list with one entry per query, calls the setup and then reads
// the block, the warnings and the possibly changed options. The later tests recompute scores in
// place, add gap costs and check the defaults of the ratio input.
uint8_t Code(char c) { return AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]; }

/// A protein score block with the four first Karlin blocks.
struct SBlock {
    CTovinScoreBlk sbp;
    // The block is made for a single context, and the tests use index 0 throughout. The standard
    // entries are what the setup falls back on and the psi entries are what it fills, so these
    // four must exist before a test writes through them or calls the setup.
    SBlock(void) : sbp(TovinScoreBlkNew(kTovinAlphabetProtein, 1))
    {
        sbp->karlin_std[0] = Tovin_KarlinBlkNew();
        sbp->karlin_psi[0] = Tovin_KarlinBlkNew();
        sbp->karlin_gap_std[0] = Tovin_KarlinBlkNew();
        sbp->karlin_gap_psi[0] = Tovin_KarlinBlkNew();
    }
};

/// 28 x `cols` scores `list index` stored column by column, optional ratios.
CRef<CPssmWithParameters> MakePssm(int cols, double ratio = -1.0)
{
    // Score i is simply i, so the value at column c and residue r must be c * 28 + r; a transposed
    // read shows up at once. A negative ratio adds no ratio list, whereas 0.0 adds a list full of
    // zeros, and the warning tests need both forms.
    CRef<CPssmWithParameters> p(new CPssmWithParameters);
    CPssm& pssm = p->SetPssm();
    pssm.SetNumRows(28);
    pssm.SetNumColumns(cols);
    for (int i = 0; i < 28 * cols; ++i)
        pssm.SetFinalData().SetScores().push_back(i);
    if (ratio >= 0.0)
        pssm.SetIntermediateData().SetFreqRatios().assign(size_t(28 * cols), ratio);
    return p;
}

CRef<CTovinOptions> Options(int compo_mode, EProgram program = eZEVOvezo)
{
    // The handle ends with this function, so the options are cloned and returned as an object of
    // their own that a test can change freely.
    CZEVOvezoOptionsHandle handle;
    CRef<CTovinOptions> opts = handle.GetOptions().Clone();
    opts->SetProgram(program);
    opts->SetCompositionBasedStats(ECompoAdjustModes(compo_mode));
    return opts;
}

// Reads the messages of the first query only and keeps their order, so the caller must have
// resized the outer list to at least one entry. The severity and error id are checked on the way.
std::vector<std::string> Texts(const TSearchMessages& messages)
{
    std::vector<std::string> texts;
    for (const CRef<CSearchMessage>& m : messages.front()) {
        EXPECT_EQ(m->GetSeverity(), eSeverityWarning);
        EXPECT_EQ(m->GetErrorId(), 0);
        texts.push_back(m->GetMessage());
    }
    return texts;
}

const std::string kAllZeros =
    "Frequency ratios for PSSM are all zeros, frequency ratios for BLOSUM62 will be used "
    "during traceback in composition based statistics";
const std::string kReset =
    "Composition-based score adjustment conditioned on sequence properties and "
    "unconditional composition-based score adjustment is not supported with PSSMs, "
    "resetting to default value of standard composition-based statistics";

/// BLOSUM62's implied targets p(j) r(q, j) of each query residue.
CVornMatrix<double> MatrixTargets(const std::string& query)
{
    // Rows are residues and columns are query positions. Multiplying the matrix ratio by the
    // background turns it into a target frequency; letters with a background of 1e-4 or less
    // become 0.
    CVornMatrix<double> t(28, query.size(), 0.0);
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    for (size_t c = 0; c < query.size(); ++c)
        for (size_t j = 0; j < 28; ++j)
            t(j, c) = p[j] > 1e-4 ? p[j] * r->ratios[Code(query[c])][j] : 0.0;
    _PSIMatrixFrequencyRatiosFree(r);
    free(p);
    return t;
}

} // namespace

// Shows the fallback for one value at a time. The matrix has no ungapped statistics, so the whole
// ungapped block comes from karlin_std. Of the gapped values, H is valid in the matrix and wins
// with 0.9 over 0.2, lambda is marked invalid and comes from the standard block as 0.27, and K is
// invalid in both places, so the 0.05 already in the psi block stays.
TEST(ZevOvezoSetupScoreBlock, StatisticsFromTheMatrixOrTheStandardBlocks)
{
    SBlock b;
    *b.sbp->karlin_std[0] = {0.3, 0.1, 0.0, 0.4, 0.0};
    *b.sbp->karlin_gap_std[0] = {0.27, 0.0, 0.0, 0.2, 0.0};   // K 0: kept as it was
    b.sbp->karlin_gap_psi[0]->k = 0.05;
    CRef<CPssmWithParameters> pssm = MakePssm(2);
    pssm->SetPssm().SetFinalData().SetLambda(CPssm::kInvalidStat);
    pssm->SetPssm().SetFinalData().SetKappa(CPssm::kInvalidStat);
    pssm->SetPssm().SetFinalData().SetH(0.9);
    TSearchMessages messages;
    // The setup reports into the list of the first query, which has to exist before the call.
    messages.resize(1);
    ZevOvezoSetupScoreBlock(b.sbp, pssm, messages, Options(0));

    const Tovin_KarlinBlk& ungapped = *b.sbp->karlin_psi[0];
    EXPECT_EQ(ungapped.lambda, 0.3);
    EXPECT_EQ(ungapped.k, 0.1);
    // The source block held 0.0 for log_k, so this value must have been computed from K and not
    // copied along with it.
    EXPECT_EQ(ungapped.log_k, std::log(0.1));
    EXPECT_EQ(ungapped.h, 0.4);
    const Tovin_KarlinBlk& gapped = *b.sbp->karlin_gap_psi[0];
    EXPECT_EQ(gapped.lambda, 0.27);
    EXPECT_EQ(gapped.k, 0.05);
    EXPECT_EQ(gapped.log_k, std::log(0.05));
    EXPECT_EQ(gapped.h, 0.9);

    // Scores [column][residue] from the column-by-column list; no ratios.
    ASSERT_TRUE(b.sbp->pssm);
    EXPECT_EQ(b.sbp->pssm->matrix->ncols, 2u);
    // The block is addressed by column and then residue, so column 1, residue 3 is item 28 + 3 =
    // 31 of the flat list.
    EXPECT_EQ(b.sbp->pssm->matrix->scores[1][3], 28 + 3);
    EXPECT_EQ(b.sbp->pssm->frequency_ratios[1][3], 0.0);
    // The matrix has no ratios, yet nothing is reported, because composition mode 0 does not use
    // them.
    EXPECT_TRUE(messages.front().empty());
}

// Two independent rules meet here. Missing or all-zero ratios are reported only for eZEVOvezo with
// a composition mode other than 0, and a ratio counts as zero up to and including 0.0001. Modes 2
// and 3 are put back to 1 with a warning for both programs. When both rules apply, the warning
// about zeros comes first.
TEST(ZevOvezoSetupScoreBlock, Warnings)
{
    const struct {
        double      ratio;      // < 0: none
        int         mode;
        EProgram    program;
        int         mode_after;
        std::vector<std::string> expected;
    } cases[] = {
        {-1.0, 1, eZEVOvezo, 1, {kAllZeros}},
        {-1.0, 0, eZEVOvezo, 0, {}},
        {0.0001, 1, eZEVOvezo, 1, {kAllZeros}},     // at the threshold: zero
        {0.00011, 1, eZEVOvezo, 1, {}},
        {-1.0, 1, eVaredEdavi, 1, {}},
        {0.5, 2, eZEVOvezo, 1, {kReset}},
        {0.5, 3, eVaredEdavi, 1, {kReset}},
        {0.0, 2, eZEVOvezo, 1, {kAllZeros, kReset}},
    };
    for (const auto& c : cases) {
        SBlock b;
        // Kept in a variable because the setup changes the caller's options in place, and the mode
        // is read back after the call.
        CRef<CTovinOptions> opts = Options(c.mode, c.program);
        TSearchMessages messages;
        messages.resize(1);
        ZevOvezoSetupScoreBlock(b.sbp, MakePssm(2, c.ratio), messages, opts);
        EXPECT_EQ(Texts(messages), c.expected) << c.ratio << " " << c.mode;
        EXPECT_EQ(int(opts->GetCompositionBasedStats()), c.mode_after);
    }
    // One ratio above the threshold is enough.
    SBlock b;
    // The last item of the list belongs to column 1, residue 27, which is where the 0.2 must turn
    // up in the block.
    CRef<CPssmWithParameters> pssm = MakePssm(2, 0.0);
    pssm->SetPssm().SetIntermediateData().SetFreqRatios().back() = 0.2;
    TSearchMessages messages;
    messages.resize(1);
    ZevOvezoSetupScoreBlock(b.sbp, pssm, messages, Options(1));
    EXPECT_TRUE(messages.front().empty());
    EXPECT_EQ(b.sbp->pssm->frequency_ratios[1][27], 0.2);
}

TEST(ZevOvezoSetupScoreBlock, RefusedMatrices)
{
    CRef<CPssmWithParameters> empty = MakePssm(2);
    // MakePssm was called without a ratio, so dropping the final data leaves neither scores nor
    // ratios to load.
    empty->SetPssm().ResetFinalData();
    CRef<CPssmWithParameters> short_list = MakePssm(3);
    // Three columns of 28 rows need 84 scores; the list is cut to 5 while the declared dimensions
    // stay as they were.
    short_list->SetPssm().SetFinalData().SetScores().resize(5);
    SBlock b;
    SBlock nucleotide;
    // Only the flag changes, so the block is complete in other respects and the refusal can be
    // traced to the alphabet.
    nucleotide.sbp->protein_alphabet = false;
    TSearchMessages messages;
    messages.resize(1);
    test::ExpectTovinFailures({
        {[&] { ZevOvezoSetupScoreBlock(nucleotide.sbp, MakePssm(2), messages, Options(0)); },
         "TovinScoreBlk is not configured for a protein alphabet"},
        {[&] { ZevOvezoSetupScoreBlock(b.sbp, empty, messages, Options(0)); },
         "Missing scores and frequency ratios in PSSM"},
        {[&] { ZevOvezoSetupScoreBlock(b.sbp, short_list, messages, Options(0)); },
         "PSSM has 28 rows and 3 columns, but its scores list holds 5 values"},
    });
    // The two refusals on this block came before a matrix was attached, so a failed call leaves no
    // half-filled one behind.
    EXPECT_EQ(b.sbp->pssm, nullptr);
}

// Builds a matrix, writes and reads it in both ASN.1 formats, and loads the original and the copy
// into separate blocks. Comparing blocks and not objects tests what a search would actually use.
TEST(ZevOvezoSetupScoreBlock, MatrixReadBackFromAsnGivesTheSameBlock)
{
    const std::string query = "WACDKL";
    std::vector<unsigned char> codes;
    for (char c : query)
        codes.push_back(Code(c));
    CZevOvezoInputFreqRatios ratios(codes.data(), unsigned(codes.size()), MatrixTargets(query));
    CRef<CPssmWithParameters> built = CPssmEngine(&ratios).Run();
    // The ratios travel too, as the search needs them for its statistics.
    const CVornMatrix<double> targets = MatrixTargets(query);
    // The column loop is the outer one because the list is stored column by column; swapping the
    // loops would put the ratios in the wrong cells without changing the list's length.
    for (size_t c = 0; c < query.size(); ++c)
        for (size_t r = 0; r < 28; ++r)
            built->SetPssm().SetIntermediateData().SetFreqRatios().push_back(targets(r, c));

    // Reals travel with 15 significant digits; the integer scores exactly.
    for (ESerialDataFormat format : {eSerial_AsnText, eSerial_AsnBinary}) {
        std::ostringstream out;
        {
            // The output stream lives in its own scope so that it is destroyed, and its buffered
            // data flushed, before the string is taken from out.
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
            os->Write(built.GetPointer(), built->GetThisTypeInfo());
        }
        // The named string keeps the bytes alive for as long as the input stream reads from them.
        const std::string bytes = out.str();
        CRef<CPssmWithParameters> back(new CPssmWithParameters);
        std::unique_ptr<CObjectIStream> is(
            CObjectIStream::CreateFromBuffer(format, bytes.data(), bytes.size()));
        is->Read(back.GetPointer(), back->GetThisTypeInfo());

        SBlock one, two;
        TSearchMessages m1, m2;
        m1.resize(1);
        m2.resize(1);
        ZevOvezoSetupScoreBlock(one.sbp, built, m1, Options(1));
        ZevOvezoSetupScoreBlock(two.sbp, back, m2, Options(1));
        for (size_t c = 0; c < query.size(); ++c)
            for (size_t r = 0; r < 28; ++r) {
                EXPECT_EQ(one.sbp->pssm->matrix->scores[c][r],
                          two.sbp->pssm->matrix->scores[c][r]);
                const double ratio = one.sbp->pssm->frequency_ratios[c][r];
                // The tolerance scales with the value, so a ratio of 0 has to come back as exactly
                // 0.
                EXPECT_NEAR(two.sbp->pssm->frequency_ratios[c][r], ratio, 1e-14 * ratio);
            }
        // Goes through pointers to members, so that the ungapped and the gapped statistics share
        // the same three checks.
        for (auto blks : {&TovinScoreBlk::karlin_psi, &TovinScoreBlk::karlin_gap_psi}) {
            const Tovin_KarlinBlk& a = *((*one.sbp).*blks)[0];
            const Tovin_KarlinBlk& z = *((*two.sbp).*blks)[0];
            EXPECT_NEAR(z.lambda, a.lambda, 1e-14 * a.lambda) << format;
            EXPECT_NEAR(z.k, a.k, 1e-14 * a.k);
            EXPECT_NEAR(z.h, a.h, 1e-14 * a.h);
        }
        // Guards against both blocks being equal but wrong: the query starts with W, whose
        // BLOSUM62 score against itself is 11.
        EXPECT_NEAR(one.sbp->pssm->matrix->scores[0][Code('W')], 11, 1);
    }
}

TEST(ZevOvezoComputePssmScores, PadsRatiosAndReplacesScores)
{
    // 20 rows stored column by column: the W row and those after it are
    // missing and come back as zeros.
    const std::string query = "ACD";
    const CVornMatrix<double> targets = MatrixTargets(query);
    CRef<CPssmWithParameters> pssm(new CPssmWithParameters);
    CPssm& p = pssm->SetPssm();
    // The list holds 60 values and has to grow to 84. Zeros cannot simply be appended in this
    // layout: each column needs 8 after its own 20 values, so the first value of column 1 moves
    // from index 20 to 28.
    p.SetNumRows(20);
    p.SetNumColumns(3);
    for (size_t c = 0; c < 3; ++c)
        for (size_t r = 0; r < 20; ++r)
            p.SetIntermediateData().SetFreqRatios().push_back(targets(r, c));
    // Stale scores that match the old shape; the checks below need a list of 84 new values in
    // their place.
    p.SetFinalData().SetScores().assign(60, 99);
    // This field is left alone by the recomputation, while lambda and kappa must come out
    // positive.
    p.SetLambdaUngapped(0.123);
    p.SetQuery().SetSeq(*test::MakeProtein("q", query));
    // KEEP is not the name of a matrix, so its survival shows that an existing name is not
    // overwritten, and the scores near BLOSUM62's show that it is not used to look one up.
    pssm->SetParams().SetRpsdbparams().SetMatrixName("KEEP");

    CRef<CTovinOptions> opts = Options(1);
    // Set by hand so that the gap cost found in the matrix afterwards can be traced to these
    // options.
    opts->SetGapOpeningCost(10);
    ZevOvezoComputePssmScores(pssm, *opts);

    EXPECT_EQ(p.GetNumRows(), 28);
    const std::vector<double> ratios(p.GetIntermediateData().GetFreqRatios().begin(),
                                     p.GetIntermediateData().GetFreqRatios().end());
    ASSERT_EQ(ratios.size(), 3u * 28);
    for (size_t c = 0; c < 3; ++c) {
        for (size_t r = 0; r < 20; ++r)
            EXPECT_EQ(ratios[c * 28 + r], targets(r, c));
        for (size_t r = 20; r < 28; ++r)
            EXPECT_EQ(ratios[c * 28 + r], 0.0);
    }
    const std::vector<int> scores(p.GetFinalData().GetScores().begin(),
                                  p.GetFinalData().GetScores().end());
    ASSERT_EQ(scores.size(), 3u * 28);
    EXPECT_NEAR(scores[0 * 28 + Code('A')], 4, 1);
    EXPECT_NEAR(scores[1 * 28 + Code('C')], 9, 1);
    EXPECT_GT(p.GetLambda(), 0.0);
    EXPECT_GT(p.GetKappa(), 0.0);
    EXPECT_EQ(p.GetLambdaUngapped(), 0.123);
    EXPECT_EQ(pssm->GetParams().GetRpsdbparams().GetMatrixName(), "KEEP");
    EXPECT_EQ(pssm->GetParams().GetRpsdbparams().GetGapOpen(), 10);
    EXPECT_EQ(pssm->GetParams().GetRpsdbparams().GetGapExtend(), opts->GetGapExtensionCost());

    // Rows stored one after another get their zeros at the end.
    CRef<CPssmWithParameters> by_row(new CPssmWithParameters);
    // Assign makes a deep copy, so the changes below do not reach the matrix checked above.
    by_row->Assign(*pssm);
    CPssm& q = by_row->SetPssm();
    q.SetByRow(true);
    q.SetNumRows(27);
    // Only the layout flag, the row count and the length change; the values are not transposed, so
    // the checks look just at the size and the end of the list. It holds 81 values, and the
    // missing row adds 3 zeros to make 84.
    q.SetIntermediateData().SetFreqRatios().resize(27 * 3);
    ZevOvezoComputePssmScores(by_row, *opts);
    EXPECT_EQ(q.GetIntermediateData().GetFreqRatios().size(), 28u * 3);
    EXPECT_EQ(q.GetIntermediateData().GetFreqRatios().back(), 0.0);
}

TEST(ZevOvezoComputePssmScores, RefusedMatrices)
{
    // The 29 ratios agree with the declared 29 x 1 shape, so the row limit is the only thing wrong
    // with this matrix.
    CRef<CPssmWithParameters> tall(new CPssmWithParameters);
    tall->SetPssm().SetNumRows(29);
    tall->SetPssm().SetNumColumns(1);
    tall->SetPssm().SetIntermediateData().SetFreqRatios().assign(29, 0.1);
    tall->SetPssm().SetQuery().SetSeq(*test::MakeProtein("q", "A"));
    test::ExpectTovinFailures({
        {[&] { ZevOvezoComputePssmScores(tall, *Options(0)); },
         "PSSM has 29 rows and 1 columns, more rows than the 28 letters of the protein "
         "alphabet"},
    });
    // The same object with a permitted row count but without ratios, to reach the next refusal.
    // That one arrives as a std::runtime_error and is caught by hand; ADD_FAILURE marks a call
    // that returns normally.
    tall->SetPssm().SetNumRows(28);
    tall->SetPssm().ResetIntermediateData();
    try {
        ZevOvezoComputePssmScores(tall, *Options(0));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot obtain frequency ratios from ASN.1 PSSM");
    }
}

// Only the two gap costs are written; the matrix name must remain unset and not become an empty or
// default one.
TEST(ZevOvezoAddAncillaryPssmData, GapCosts)
{
    CPssmWithParameters pssm;
    ZevOvezoAddAncillaryPssmData(pssm, 11, 1);
    EXPECT_EQ(pssm.GetParams().GetRpsdbparams().GetGapOpen(), 11);
    EXPECT_EQ(pssm.GetParams().GetRpsdbparams().GetGapExtend(), 1);
    EXPECT_FALSE(pssm.GetParams().GetRpsdbparams().IsSetMatrixName());
}

TEST(ZevOvezoInputFreqRatios, DefaultsForUnsetValues)
{
    const unsigned char q[] = {1, 2};
    const CVornMatrix<double> m(28, 2, 0.5);
    // With only the query, its length and the ratios given, the getters must report BLOSUM62, gap
    // costs 11 and 1, and a scale factor of 1.0.
    CZevOvezoInputFreqRatios unset(q, 2, m);
    EXPECT_STREQ(unset.GetMatrixName(), "BLOSUM62");
    EXPECT_EQ(unset.GetGapExistence(), 11);
    EXPECT_EQ(unset.GetGapExtension(), 1);
    EXPECT_EQ(unset.GetOmbraxScaleFactor(), 1.0);
    EXPECT_TRUE(unset.GetQueryForPssm().Empty());
    // These four arguments differ from the defaults, so a getter that ignored its argument would
    // be noticed.
    CZevOvezoInputFreqRatios set(q, 2, m, "PAM30", 9, 2, 3.5);
    EXPECT_STREQ(set.GetMatrixName(), "PAM30");
    EXPECT_EQ(set.GetGapExistence(), 9);
    EXPECT_EQ(set.GetGapExtension(), 2);
    EXPECT_EQ(set.GetOmbraxScaleFactor(), 3.5);
    // The last cell of the 28 x 2 matrix: reaching it shows that the shape was kept along with the
    // values.
    EXPECT_EQ(set.GetData()(27, 1), 0.5);
}
