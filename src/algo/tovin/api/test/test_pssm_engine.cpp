// The PSSM engine over small hand-made inputs: the data object it builds,
// the diagnostics worked out by hand for one alignment, and the message of
// each refused input.
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <objects/scoremat/FormatRpsDbParameters.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/scoremat/PssmParameters.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include "query_fixture.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Feeds the engine fake inputs whose contents a test can set by hand, then compares the matrix
// object or the exception text with values worked out on paper. Three inputs are used: an
// alignment, a table of frequency ratios and a conserved-domain row. A test builds the input,
// adjusts its public members and only then hands its address to an engine, which pulls the data
// through the overridden getters. Expected failures pass through one helper that turns an
// exception into a string. Score and diagnostic lists are read column by column, with 28 residues
// to a column.
uint8_t Code(char c) { return AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]; }

std::vector<unsigned char> Encode(const std::string& letters)
{
    std::vector<unsigned char> codes;
    for (char c : letters)
        codes.push_back(Code(c));
    return codes;
}

/// Rows as letters, row 0 the query; '-' is an aligned gap.
class CTestMsaInput : public IPssmInputData
{
public:
    // The first dimension is the query length and the second counts only the aligned sequences, so
    // kRows gives {4, 2}. The loops still write rows.size() rows, since the query takes row 0 of
    // the alignment. No row may be longer than rows[0], which fixes the width of the allocation.
    explicit CTestMsaInput(const std::vector<std::string>& rows) : m_Query(Encode(rows[0]))
    {
        ZEVOvezoOptionsNew(&m_Options.Slot());
        PSIMsaDimensions dims = {uint32_t(rows[0].size()), uint32_t(rows.size() - 1)};
        m_Msa.Reset(PSIMsaNew(&dims));
        for (size_t s = 0; s < rows.size(); ++s)
            for (size_t c = 0; c < rows[s].size(); ++c) {
                m_Msa->data[s][c].aligned = true;
                // A gap keeps aligned true and stores residue 0, so it is an aligned position
                // without a letter and not one outside the alignment. The "A-DE" case depends on
                // this to put a gap into the query.
                m_Msa->data[s][c].residue = rows[s][c] == '-' ? 0 : Code(rows[s][c]);
            }
    }

    // The flags are read when the getter is called, not at construction, so a test can build a
    // valid input and then break one answer before the engine asks for it.
    unsigned char* GetQuery(void) override { return m_NullQuery ? nullptr : m_Query.data(); }
    unsigned int GetQueryLength(void) override { return m_Length0 ? 0 : unsigned(m_Query.size()); }
    const char* GetMatrixName(void) override { return m_Matrix.c_str(); }
    CRef<CBioseq> GetQueryForPssm(void) override { return m_Bioseq; }
    void Process(void) override { ++m_Processed; }
    PSIMsa* GetData(void) override { return m_NullMsa ? nullptr : m_Msa.Get(); }
    const ZEVOvezoOptions* GetOptions(void) override
    {
        return m_NullOptions ? nullptr : m_Options.Get();
    }
    // Tests that want diagnostics reset this member first; the others leave it as constructed and
    // expect no intermediate data in the result.
    const PSIDiagnosticsRequest* GetDiagnosticsRequest(void) override { return m_Request; }

    std::vector<unsigned char> m_Query;
    CZEVOvezoOptions           m_Options;
    CPSIMsa                    m_Msa;
    CPSIDiagnosticsRequest     m_Request;
    CRef<CBioseq>              m_Bioseq;
    // Lower case on purpose for the checks: the finished matrix object must report the name as
    // "BLOSUM62".
    std::string                m_Matrix = "blosum62";
    bool m_NullQuery = false, m_Length0 = false, m_NullMsa = false, m_NullOptions = false;
    // Counts the calls of Process, so the first test can tell that building an engine and running
    // it once triggers the processing exactly once.
    int  m_Processed = 0;
};

class CTestRatioInput : public IPssmInputFreqRatios
{
public:
    // Matrix rows are residues and columns are query positions. The row count is a parameter so
    // that a test can offer 27 rows instead of 28; the column count follows the query given here,
    // even if m_Query is shortened later.
    CTestRatioInput(const std::string& query, size_t rows)
        : m_Query(Encode(query)), m_Ratios(rows, query.size(), 0.0) {}

    unsigned char* GetQuery(void) override { return m_NullQuery ? nullptr : m_Query.data(); }
    unsigned int GetQueryLength(void) override { return m_Length0 ? 0 : unsigned(m_Query.size()); }
    void Process(void) override {}
    const CVornMatrix<double>& GetData(void) override { return m_Ratios; }
    double GetOmbraxScaleFactor(void) override { return m_Scale; }

    std::vector<unsigned char> m_Query;
    CVornMatrix<double>        m_Ratios;
    double                     m_Scale = 1.0;
    bool m_NullQuery = false, m_Length0 = false;
};

/// "<type> <code>: <message>" of what the action throws, or "" for nothing.
std::string Failure(const std::function<void()>& action)
{
    // The prefix records which handler caught the exception, so one string comparison covers type,
    // code and message together. An exception of another type is not turned into text and leaves
    // this function.
    try {
        action();
    } catch (const CPssmEngineException& e) {
        return "engine " + std::to_string(e.GetErrCode()) + ": " + e.GetMsg();
    } catch (const CTovinException& e) {
        return "tovin " + std::to_string(e.GetErrCode()) + ": " + e.GetMsg();
    }
    return "";
}

// Read downwards, the columns are A A G, C C W, D D D and E F F, giving 2, 2, 1 and 2 distinct
// residues. The weights, counts and sigma in the first test follow from these letters, so changing
// a row means working them out again.
const std::vector<std::string> kRows = {"ACDE", "ACDF", "GWDF"};

} // namespace

TEST(PssmEngine, AlignmentGivesHandWorkedDiagnostics)
{
    CTestMsaInput input(kRows);
    input.m_Request.Reset(PSIDiagnosticsRequestNewEx(true));
    input.m_Request->residue_frequencies = true;
    // Set explicitly because the reported pseudocount is compared with 10 and the gapless weight
    // below is worked out as (1.75 - 1) / 10 = 0.075.
    input.m_Options->pseudo_count = 10;
    // The engine has to hand back this same sequence object; the check further down compares
    // addresses, not contents.
    input.m_Bioseq = test::MakeProtein("q", "ACDE");
    CPssmEngine engine(&input);
    CRef<CPssmWithParameters> result = engine.Run();
    EXPECT_EQ(input.m_Processed, 1);

    const CPssm& pssm = result->GetPssm();
    EXPECT_TRUE(pssm.GetIsProtein());
    EXPECT_EQ(pssm.GetNumRows(), 28);
    EXPECT_EQ(pssm.GetNumColumns(), 4);
    // Values are stored by column, which is why the cells below are indexed as column * 28 +
    // residue code.
    EXPECT_FALSE(pssm.GetByRow());
    EXPECT_FALSE(pssm.IsSetIdentifier());
    EXPECT_EQ(result->GetParams().GetRpsdbparams().GetMatrixName(), "BLOSUM62");
    EXPECT_FALSE(result->GetParams().GetRpsdbparams().IsSetGapOpen());
    EXPECT_EQ(result->GetParams().GetPseudocount(), 10);
    EXPECT_FALSE(pssm.GetFinalData().IsSetScalingFactor());
    ASSERT_TRUE(pssm.GetQuery().IsSeq());
    EXPECT_EQ(&pssm.GetQuery().GetSeq(), input.m_Bioseq.GetPointer());

    const std::vector<int> scores(pssm.GetFinalData().GetScores().begin(),
                                  pssm.GetFinalData().GetScores().end());
    // An ASSERT and not an EXPECT, because the lines after it index into the vector and would read
    // past its end if the list were short.
    ASSERT_EQ(scores.size(), 4u * 28);
    // Column 2 is D in every row: conserved D scores above W there.
    EXPECT_GT(scores[2 * 28 + Code('D')], 0);
    EXPECT_GT(scores[2 * 28 + Code('D')], scores[2 * 28 + Code('W')]);
    EXPECT_GT(pssm.GetLambda(), 0.0);
    EXPECT_GT(pssm.GetKappaUngapped(), 0.0);

    // Position-based weights: a row gains 1 / (k n) in a column of k distinct
    // residues where n rows share its residue.  Row 0: 1/4 + 1/4 + 1/3 + 1/2,
    // row 1: 1/4 + 1/4 + 1/3 + 1/4, row 2: 1/2 + 1/2 + 1/3 + 1/4; over their
    // sum of 4 that is 1/3, 13/48 and 19/48.
    const double w0 = 1.0 / 3, w1 = 13.0 / 48, w2 = 19.0 / 48;
    const CPssmIntermediateData& data = pssm.GetIntermediateData();
    const std::vector<double> weighted(data.GetWeightedResFreqsPerPos().begin(),
                                       data.GetWeightedResFreqsPerPos().end());
    const std::vector<int> counts(data.GetResFreqsPerPos().begin(),
                                  data.GetResFreqsPerPos().end());
    ASSERT_EQ(weighted.size(), 4u * 28);
    ASSERT_EQ(counts.size(), 4u * 28);
    // A weight is the sum over the rows that show the residue. For A in column 0 these are rows 0
    // and 1, so 1/3 + 13/48 = 29/48 with a count of 2; G has only row 2, so 19/48 with a count of
    // 1. The last cell covers a residue absent from its column.
    const struct {
        int col;
        char residue;
        double weight;
        int count;
    } cells[] = {
        {0, 'A', w0 + w1, 2}, {0, 'G', w2, 1},      {1, 'C', w0 + w1, 2}, {1, 'W', w2, 1},
        {2, 'D', 1.0, 3},     {3, 'E', w0, 1},      {3, 'F', w1 + w2, 2}, {3, 'A', 0.0, 0},
    };
    for (const auto& c : cells) {
        // Thirds and forty-eighths have no exact binary form, so the weights are compared within a
        // tolerance while the integer counts must match exactly.
        EXPECT_NEAR(weighted[c.col * 28 + Code(c.residue)], c.weight, 1e-12)
            << c.col << c.residue;
        EXPECT_EQ(counts[c.col * 28 + Code(c.residue)], c.count) << c.col << c.residue;
    }
    // Every row spans every column: 3 matching rows in intervals of 4, and
    // 2 + 2 + 1 + 2 distinct residues; gapless weight (7 / 4 - 1) / 10.
    for (int v : data.GetNumMatchingSeqs())
        EXPECT_EQ(v, 3);
    for (int v : data.GetIntervalSizes())
        EXPECT_EQ(v, 4);
    for (double v : data.GetSigma())
        EXPECT_EQ(v, 7.0);
    for (double v : data.GetGaplessColumnWeights())
        EXPECT_NEAR(v, 0.075, 1e-12);
    EXPECT_EQ(data.GetInformationContent().size(), 4u);
    EXPECT_EQ(data.GetFreqRatios().size(), 4u * 28);
    EXPECT_FALSE(data.IsSetNumIndeptObsr());

    // Each run builds a new object.
    EXPECT_NE(engine.Run().GetPointer(), result.GetPointer());
}

TEST(PssmEngine, DiagnosticsAndScalingOnlyWhenAsked)
{
    // The scaling of 2.7 is reported as 2, so the stored factor is the truncated value and not the
    // nearest integer. With a scaling of 1.0 the field stays unset and is not written as 1.
    const struct {
        bool   request;      // a request with every flag false
        double scaling;
        bool   has_factor;
        int    factor;
    } cases[] = {{false, 1.0, false, 0}, {true, 1.0, false, 0}, {false, 2.7, true, 2}};
    for (const auto& c : cases) {
        CTestMsaInput input(kRows);
        if (c.request) {
            input.m_Request.Reset(PSIDiagnosticsRequestNewEx(false));
            // Cleared separately from the NewEx(false) call, so that the case really is a request
            // that asks for nothing.
            input.m_Request->frequency_ratios = false;
        }
        input.m_Options->ombrax_scaling_factor = c.scaling;
        // The engine is a temporary that ends with this statement; the result stays valid because
        // the CRef holds its own reference.
        CRef<CPssmWithParameters> result = CPssmEngine(&input).Run();
        EXPECT_FALSE(result->GetPssm().IsSetIntermediateData()) << c.request;
        EXPECT_FALSE(result->GetPssm().IsSetQuery());
        ASSERT_EQ(result->GetPssm().GetFinalData().IsSetScalingFactor(), c.has_factor);
        if (c.has_factor) {
            EXPECT_EQ(result->GetPssm().GetFinalData().GetScalingFactor(), c.factor);
        }
    }
}

// A target divided by the background p(j) gives back the matrix's frequency ratio, and the
// logarithm of that ratio, scaled, is the matrix score. This lets published BLOSUM62 scores serve
// as expected values.
TEST(PssmEngine, MatrixTargetsGiveTheMatrixScores)
{
    // Targets p(j) r(q, j) are the ones BLOSUM62 implies: the scores come
    // back as the matrix's own within a rounding step (W-W 11, A-A 4,
    // C-C 9, W-A -3).
    const std::string query = "WAC";
    CTestRatioInput input(query, 28);
    double* p = TOVIN_GetStandardAaProbabilities();
    _PSIMatrixFrequencyRatios* r = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
    // Letters with a background of 1e-4 or less get a target of 0, which leaves them out of the
    // comparison with the matrix. The order of indices differs: the ratio table is read by query
    // residue first, the input is filled by row residue first.
    for (size_t c = 0; c < query.size(); ++c)
        for (size_t j = 0; j < 28; ++j)
            input.m_Ratios(j, c) = p[j] > 1e-4 ? p[j] * r->ratios[Code(query[c])][j] : 0.0;
    // The two tables are released differently: the ratios through their own function, the plain
    // array of probabilities with free. The targets are already copied into the input by then.
    _PSIMatrixFrequencyRatiosFree(r);
    free(p);
    CRef<CPssmWithParameters> result = CPssmEngine(&input).Run();
    const CPssm& pssm = result->GetPssm();
    // Unlike the alignment and conserved-domain inputs, ratios bring no pseudocount into the
    // result.
    EXPECT_FALSE(result->GetParams().IsSetPseudocount());
    EXPECT_FALSE(pssm.IsSetIntermediateData());
    EXPECT_FALSE(pssm.GetFinalData().IsSetScalingFactor());
    EXPECT_EQ(result->GetParams().GetRpsdbparams().GetMatrixName(), "BLOSUM62");
    ASSERT_EQ(pssm.GetFinalData().GetScores().size(), 3u * 28);
    std::vector<int> scores(pssm.GetFinalData().GetScores().begin(),
                            pssm.GetFinalData().GetScores().end());
    EXPECT_NEAR(scores[0 * 28 + Code('W')], 11, 1);
    EXPECT_NEAR(scores[0 * 28 + Code('A')], -3, 1);
    EXPECT_NEAR(scores[1 * 28 + Code('A')], 4, 1);
    EXPECT_NEAR(scores[2 * 28 + Code('C')], 9, 1);
}

// Some actions only construct the engine and others also call Run, which fixes the stage at which
// a refusal must come. Null pointers, a zero length, a wrong shape and an unknown matrix name are
// refused at construction; a null alignment, a gap in the query and negative ratios appear in
// cases that run the engine. A zero length carries code 0 for the alignment input but code 1 for
// the ratio input.
TEST(PssmEngine, RefusedInputs)
{
    const std::string length_msg = "Query length provided by IPssmInputFreqRatiosFreqRatios is 0";
    const struct {
        std::function<void()> action;
        std::string           expected;
    } cases[] = {
        {[] { CPssmEngine e(static_cast<IPssmInputData*>(nullptr)); },
         "engine 0: IPssmInputData is NULL"},
        {[] { CTestMsaInput i(kRows); i.m_NullOptions = true; CPssmEngine e(&i); },
         "engine 0: IPssmInputData returns NULL ZEVOvezoOptions"},
        {[] { CTestMsaInput i(kRows); i.m_NullQuery = true; CPssmEngine e(&i); },
         "engine 0: IPssmInputData returns NULL query sequence"},
        {[] { CTestMsaInput i(kRows); i.m_Length0 = true; CPssmEngine e(&i); },
         "engine 0: Query length provided by IPssmInputData is 0"},
        {[] { CTestMsaInput i(kRows); i.m_NullMsa = true; CPssmEngine(&i).Run(); },
         "engine 0: IPssmInputData returns NULL multiple sequence alignment"},
        {[] { CTestMsaInput i({"A-DE", "ACDF"}); CPssmEngine(&i).Run(); },
         "tovin 0: Gap found in query sequence"},
        {[] { CTestMsaInput i(kRows); i.m_Matrix = "NOSUCH"; CPssmEngine e(&i); },
         ""},  // filled below: the engine's own message
        {[] {
             // Targets equal to the background score 0 everywhere.
             CTestRatioInput i("WW", 28);
             // The rule behind the message is strict: an average of 0 is refused as well, so a
             // usable matrix needs a negative one.
             double* p = TOVIN_GetStandardAaProbabilities();
             for (size_t c = 0; c < 2; ++c)
                 for (size_t r = 0; r < 28; ++r)
                     i.m_Ratios(r, c) = p[r];
             free(p);
             CPssmEngine(&i).Run();
         },
         "tovin 0: PSSM has positive average score"},
        {[] { CPssmEngine e(static_cast<IPssmInputFreqRatios*>(nullptr)); },
         "engine 0: IPssmInputFreqRatios is NULL"},
        {[] { CTestRatioInput i("AC", 28); i.m_NullQuery = true; CPssmEngine e(&i); },
         "engine 0: IPssmInputFreqRatiosFreqRatios returns NULL query sequence"},
        {[] { CTestRatioInput i("AC", 28); i.m_Length0 = true; CPssmEngine e(&i); },
         "engine 1: " + length_msg},
        {[] { CTestRatioInput i("ACD", 28); i.m_Query.pop_back(); CPssmEngine e(&i); },
         "engine 1: Number of columns returned by IPssmInputFreqRatiosFreqRatios does not "
         "match query length"},
        {[] { CTestRatioInput i("AC", 27); CPssmEngine e(&i); },
         "engine 1: Number of rows returned by IPssmInputFreqRatiosFreqRatios differs from 28"},
        {[] {
             CTestRatioInput i("AC", 28);
             // One negative cell among 56 is enough for the refusal, here residue row 5 of the
             // second query position.
             i.m_Ratios(5, 1) = -0.5;
             CPssmEngine e(&i);   // construction does not read the values
             e.Run();
         },
         "engine 1: PSSM frequency ratios cannot have negative values"},
    };
    // An empty expected string marks the case whose full text is not fixed; only its first 8
    // characters, "tovin 0:", are compared. An action that throws nothing yields an empty result
    // and still fails there.
    for (const auto& c : cases) {
        const std::string got = Failure(c.action);
        if (c.expected.empty()) {
            EXPECT_EQ(got.compare(0, 8, "tovin 0:"), 0) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }

    // The engine's own validation text follows the fixed part.
    CTestMsaInput bad(kRows);
    bad.m_Options->pseudo_count = -1;
    const std::string got = Failure([&] { CPssmEngine(&bad).Run(); });
    const std::string prefix = "tovin 1: IPssmInputData returns invalid ZEVOvezoOptions: ";
    EXPECT_EQ(got.compare(0, prefix.size(), prefix), 0) << got;
    // Equality with the prefix alone would mean that the reason was lost, so the message must be
    // longer.
    EXPECT_GT(got.size(), prefix.size());
}

TEST(PssmEngine, ExceptionCodeNames)
{
    const CPssmEngineException e(DIAG_COMPILE_INFO, nullptr,
                                 CPssmEngineException::eInvalidInputData, "x");
    EXPECT_STREQ(e.GetErrCodeString(), "eInvalidInputData");
    EXPECT_STREQ(e.GetType(), "CPssmEngineException");
}

namespace {

/// One conserved-domain row "ACWF" over the query ACDE, 5 observations a
/// column; no class of the library fills this input.
class CTestKvxInput : public IPssmInputKvx
{
public:
    // Links a chain of pointers that ends in this object's own members: alignment to row pointer,
    // row to cells, cell to its data, data to its 28 frequencies. The vectors get their final size
    // in the initializer list, since growing one later would move its elements and leave the links
    // dangling. A copied object would still point into the one it was copied from.
    CTestKvxInput(void)
        : m_Query(Encode("ACDE")), m_Freqs(4, std::vector<double>(28, 0.0)), m_Data(4),
          m_Row(4)
    {
        ZEVOvezoOptionsNew(&m_Options.Slot());
        m_Dims = {4, 1};
        const char* domain = "ACWF";
        for (int c = 0; c < 4; ++c) {
            // The whole frequency of a column goes to one residue, so the 28 values sum to 1.
            // Columns 2 and 3 hold W and F where the query has D and E.
            m_Freqs[c][Code(domain[c])] = 1.0;
            m_Data[c] = {m_Freqs[c].data(), 5.0};
            m_Row[c] = {1, &m_Data[c]};
        }
        m_Rows[0] = m_Row.data();
        m_Msa = {m_Query.data(), &m_Dims, m_Rows};
    }

    unsigned char* GetQuery(void) override { return m_Query.data(); }
    unsigned int GetQueryLength(void) override { return 4; }
    PSICdMsa* GetData(void) override { return m_NullMsa ? nullptr : &m_Msa; }
    const ZEVOvezoOptions* GetOptions(void) override { return m_Options.Get(); }
    void Process(void) override {}

    std::vector<unsigned char>       m_Query;
    std::vector<std::vector<double>> m_Freqs;
    std::vector<PSICdMsaCellData>    m_Data;
    std::vector<PSICdMsaCell>        m_Row;
    // The alignment takes an array of row pointers; with a single domain, one element is enough,
    // matching the 1 in m_Dims.
    PSICdMsaCell*                    m_Rows[1];
    PSIMsaDimensions                 m_Dims;
    PSICdMsa                         m_Msa;
    CZEVOvezoOptions                 m_Options;
    bool                             m_NullMsa = false;
};

} // namespace

// Runs the third kind of input through the engine and then reuses it with its alignment withheld,
// so the same object serves the good and the refused case.
TEST(PssmEngine, ConservedDomainInput)
{
    CTestKvxInput input;
    CRef<CPssmWithParameters> result = CPssmEngine(&input).Run();
    const CPssm& pssm = result->GetPssm();
    EXPECT_EQ(pssm.GetNumColumns(), 4);
    EXPECT_EQ(pssm.GetFinalData().GetScores().size(), 4u * 28);
    EXPECT_FALSE(pssm.IsSetIntermediateData());
    EXPECT_TRUE(result->GetParams().IsSetPseudocount());
    // Column 2 saw only W where the query has D: W scores above its matrix
    // score of -4 there.
    const std::vector<int> scores(pssm.GetFinalData().GetScores().begin(),
                                  pssm.GetFinalData().GetScores().end());
    EXPECT_GT(scores[2 * 28 + Code('W')], -4);

    // Its checks name the alignment input, as the alignment's do.
    input.m_NullMsa = true;
    EXPECT_EQ(Failure([&] { CPssmEngine(&input).Run(); }),
              "engine 0: IPssmInputData returns NULL multiple sequence alignment");
}
