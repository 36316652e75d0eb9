// Consensus letters of multiple alignments, the consensus row, scores of
// strings and rows, and column identity.

#include "aln_fixtures.hpp"

#include <objects/seq/Seq_inst.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// One ungapped segment over rows r0.. holding the given letters.
struct SStack {
    CSeqScope scope;
    CRef<CSeq_align> aln;
    SStack(const std::vector<std::string>& rows, const std::string& mol,
           const std::string& starts = "", const std::string& lens = "")
    {
        std::string ids, st;
        for (size_t i = 0;  i < rows.size();  ++i) {
            const std::string name = "r" + std::to_string(i);
            scope.Add(name, rows[i], mol);
            ids += (i ? ", " : "") + std::string("local str \"") + name + "\"";
            st += (i ? ", " : "") + std::string("0");
        }
        const int numseg = lens.empty() ? 1 : int(std::count(lens.begin(), lens.end(), ',') + 1);
        aln = DensegAlign(ids, starts.empty() ? st : starts,
                          lens.empty() ? std::to_string(rows[0].size()) : lens, numseg, "",
                          int(rows.size()));
    }
};

std::string Consensus(const std::vector<std::string>& rows, const std::string& mol)
{
    SStack stack(rows, mol);
    CAlnVec vec(stack.aln->GetSegs().GetDenseg(), *stack.scope);
    std::vector<std::string> consens(1);
    vec.CreateConsensus(consens);
    return consens[0];
}

}

TEST(Consensus, LetterTable)
{
    struct SCase { std::vector<std::string> rows; const char* mol; const char* consensus; };
    const SCase cases[] = {
        // Columns: A A G -> A; A G T -> N (three counters taken).
        {{"AA", "AG", "GT"}, "na", "AN"},
        // A A G G -> R (threshold 3, A and G); A C G T -> N.
        {{"AA", "AC", "GG", "GT"}, "na", "RN"},
        // I L I L -> J; D N E E -> X (E alone is below the threshold, then D and N tie).
        {{"ID", "LN", "IE", "LE"}, "aa", "JX"},
        {{"D", "N", "E"}, "aa", "X"},
        {{"D", "N", "D", "N"}, "aa", "B"},
        {{"K", "K", "K", "R"}, "aa", "K"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Consensus(c.rows, c.mol), c.consensus) << c.rows[0] << " " << c.mol;
    }
}

TEST(Consensus, GappedSegmentsAndTheConsensusRow)
{
    // Segment 1 is gapped in 3 of 4 rows: no consensus there.
    SStack stack({"ACGTAA", "ACGT", "ACGT", "ACGA"}, "na",
                 "0, 0, 0, 0, 4, -1, -1, -1", "4, 2");
    CAlnVec vec(stack.aln->GetSegs().GetDenseg(), *stack.scope);
    std::vector<std::string> consens(2);
    vec.CreateConsensus(consens);
    EXPECT_EQ(consens[0], "ACGT");
    EXPECT_EQ(consens[1], "");

    int row = -1;
    CRef<CDense_seg> ds = vec.CreateConsensus(row);
    ASSERT_TRUE(ds);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(ds->GetDim(), 5);
    EXPECT_EQ(ds->GetStarts(), (CDense_seg::TStarts{0, 0, 0, 0, 0, 4, -1, -1, -1, -1}));
    EXPECT_EQ(ds->GetIds().back()->AsFastaString(), "lcl|consensus");
    // The consensus sequence is in the scope now.
    CAlnVec with(*ds, *stack.scope);
    std::string text;
    EXPECT_EQ(with.GetWholeAlnSeqString(4, text), "ACGT  ");

    // 2 of 3 rows gapped still gives a consensus (threshold 1).
    SStack three({"ACGTAC", "ACGT", "ACGT"}, "na", "0, 0, 0, 4, -1, -1", "4, 2");
    CAlnVec vec3(three.aln->GetSegs().GetDenseg(), *three.scope);
    std::vector<std::string> two(2);
    vec3.CreateConsensus(two);
    EXPECT_EQ(two[1], "AC");
}

TEST(Consensus, StringAndRowScores)
{
    EXPECT_EQ(CAlnVec::CalculateScore("ACGT", "ACGA", false, false), 0);
    EXPECT_EQ(CAlnVec::CalculateScore("AW", "AW", true, true), 4 + 11);
    EXPECT_EQ(CAlnVec::CalculateScore("MK", "ATGAAA", true, false), 5 + 5);
    EXPECT_EQ(CAlnVec::CalculateScore("", "", true, true), 0);
    std::string what;
    EXPECT_EQ(AlnFailure([] { CAlnVec::CalculateScore("AC", "A", true, true); }, &what),
              CAlnException::eInvalidRequest);
    EXPECT_EQ(what, "CAlnVec::CalculateScore(): Strings should have equal lenghts.");
    EXPECT_EQ(AlnFailure([] { CAlnVec::CalculateScore("MK", "ATGAA", true, false); }, &what),
              CAlnException::eInvalidRequest);
    EXPECT_EQ(what, "CAlnVec::CalculateScore(): Strings lengths do not match.");

    // A protein row against a translated nucleotide row: three residues a
    // column, so MKTAYI scores against its own codons.
    CSeqScope scope;
    scope.Add("q", "MKTAYI").Add("s", "AAAATGAAAACCGCTTATATT", "na");
    CRef<CSeq_align> a = DensegAlign("local str \"q\", local str \"s\"", "0, 3, 4, 15", "4, 2", 2);
    a->SetSegs().SetDenseg().SetWidths() = {1, 3};
    CAlnVec vec(a->GetSegs().GetDenseg(), *scope);
    EXPECT_EQ(vec.CalculateScore(0, 1), 5 + 5 + 5 + 4 + 7 + 4);
}

TEST(Consensus, ColumnIdentity)
{
    SStack stack({"AC", "AC", "GC", "TC"}, "na", "0, 0, 0, -1, 1, 1, 1, 1", "1, 1");
    CAlnVec vec(stack.aln->GetSegs().GetDenseg(), *stack.scope);
    EXPECT_EQ(vec.CalculatePercentIdentity(0), 66);
    EXPECT_EQ(vec.CalculatePercentIdentity(1), 100);

    // A column in which no row has a residue.
    SStack gaps({"A", "A"}, "na", "0, 0, -1, -1", "1, 1");
    CAlnVec none(gaps.aln->GetSegs().GetDenseg(), *gaps.scope);
    EXPECT_EQ(none.CalculatePercentIdentity(1), 0);
}
