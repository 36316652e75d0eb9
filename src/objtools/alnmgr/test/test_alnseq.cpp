// The sequences and the pairwise matches of an alignment mix.

#include "mix_fixtures.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// Checks how a mix gathers the sequences of its input alignments and turns their segments into
// scored pairwise matches. CAlnMixSequences::Add registers the rows of a Dense-seg under its
// address, and CAlnMixMatches::Add then works on the same input, which is why SMix calls them in
// that order. Scores add up from match to input to sequence, and the sorts use these sums. The
// entry made here carries two ids, gi 5 and g, so that one sequence can be reached by either.
CRef<CSeq_entry> TwoIdEntry(void)
{
    return ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 5, local str \"g\" }, inst { repr raw, mol aa, "
        "length 6, seq-data iupacaa \"MKVLAA\" } }");
}

TEST(MixSequences, IdsAreTheSameSequenceByIdWithoutScopeAndByBioseqWithOne)
{
    CRef<CDense_seg> by_local = Denseg("q g", "0, 0", "4");
    CRef<CSeq_align> by_gi = DensegAlign("local str \"q\", gi 5", "0, 2", "4", 1);
    // A reference into by_gi, whose address later serves as key in m_InputRowSeqs, so by_gi has to
    // outlive both mixes.
    const CDense_seg& gi_ds = by_gi->GetSegs().GetDenseg();

    CAlnMixSequences plain;
    plain.Add(*by_local);
    plain.Add(gi_ds);
    // Without a scope g and gi 5 count as two sequences beside q, which both inputs share.
    EXPECT_EQ(3u, plain.m_AllSeqs.size());
    EXPECT_EQ(2, plain.m_AllSeqs[0]->m_InputCount);
    // No scope and no widths: nothing tells the kind of molecule, so neither flag is set.
    EXPECT_FALSE(plain.m_HasProtein);
    EXPECT_FALSE(plain.m_HasNucleotide);
    EXPECT_FALSE(plain.m_AllSeqs[0]->m_IsProtein);

    CSeqScope scope;
    scope.Add("q", "MKVLAAGG");
    (*scope).AddTopLevelSeqEntry(*TwoIdEntry());
    CAlnMixSequences resolved(*scope);
    resolved.Add(*by_local);
    resolved.Add(gi_ds);
    // The scope leads g and gi 5 to one Bioseq, so the second input adds no sequence and raises
    // the count of the one at index 1 to 2.
    ASSERT_EQ(2u, resolved.m_AllSeqs.size());
    EXPECT_EQ(2, resolved.m_AllSeqs[1]->m_InputCount);
    EXPECT_TRUE(resolved.m_AllSeqs[1]->m_IsProtein);
    EXPECT_TRUE(resolved.m_HasProtein);
    EXPECT_FALSE(resolved.m_HasNucleotide);
    ASSERT_EQ(2u, resolved.m_InputRowSeqs[&gi_ds].size());
    EXPECT_EQ(resolved.m_AllSeqs[1], resolved.m_InputRowSeqs[&gi_ds][1]);
}

TEST(MixSequences, WidthsMarkProteinAndNucleotideRows)
{
    CRef<CDense_seg> ds = Denseg("p n", "0, 0", "4");
    // With no scope the widths alone decide: 1 marks a protein row, 3 a nucleotide row.
    ds->SetWidths() = {1, 3};
    CAlnMixSequences seqs;
    seqs.Add(*ds);
    EXPECT_TRUE(seqs.m_AllSeqs[0]->m_IsProtein);
    EXPECT_EQ(1, seqs.m_AllSeqs[0]->m_Width);
    EXPECT_FALSE(seqs.m_AllSeqs[1]->m_IsProtein);
    EXPECT_EQ(3, seqs.m_AllSeqs[1]->m_Width);
    EXPECT_TRUE(seqs.m_HasProtein);
    EXPECT_TRUE(seqs.m_HasNucleotide);
}

TEST(MixSequences, KeepInputRowsMakesOneRowPerInputRowIndex)
{
    CAlnMixSequences seqs;
    CRef<CDense_seg> in1 = Denseg("s a", "0, 0", "4");
    CRef<CDense_seg> in2 = Denseg("b s", "0, 0", "4");
    CRef<CDense_seg> in3 = Denseg("c s", "0, 0", "4");
    // With this flag a sequence is known by its id and its row index together. s stands on row 0
    // of in1 but on row 1 of in2 and in3, so it gets two entries, and in3 reuses the one in2 made.
    seqs.Add(*in1, CAlnMix::fKeepInputRows);
    seqs.Add(*in2, CAlnMix::fKeepInputRows);
    seqs.Add(*in3, CAlnMix::fKeepInputRows);
    // s, a, b, s on row 1, c
    ASSERT_EQ(5u, seqs.m_AllSeqs.size());
    CAlnMixSeq& first = *seqs.m_AllSeqs[0];
    CAlnMixSeq& second = *seqs.m_AllSeqs[3];
    EXPECT_EQ(0, first.m_RowNo);
    // Entries of the same id are chained, so the row 1 entry is found from the row 0 one.
    EXPECT_EQ(&second, first.m_NextInputRow);
    EXPECT_EQ(1, second.m_RowNo);
    EXPECT_EQ(2, second.m_InputNo);
    EXPECT_EQ(1, second.m_RowDepth);
    EXPECT_EQ(first.m_Id, second.m_Id);
    EXPECT_EQ(1, first.m_InputCount);
    EXPECT_EQ(2, second.m_InputCount);
    EXPECT_EQ(&second, seqs.m_InputRowSeqs[in3.GetPointer()][1].GetPointer());
}

TEST(MixSequences, BuildRowsSkipsSequencesWithoutSegmentsAndKeepsExtraRowsBehind)
{
    CAlnMixSequences seqs;
    seqs.Add(*Denseg("a b c", "0, 0, 0", "4"));
    // One blank segment serves three rows, as the test looks at the choice and order of rows and
    // not at columns.
    CRef<CAlnMixSegment> seg(new CAlnMixSegment);
    CAlnMixSeq& a = *seqs.m_AllSeqs[0];
    CAlnMixSeq& c = *seqs.m_AllSeqs[2];
    CRef<CAlnMixSeq> extra(new CAlnMixSeq);
    seqs.m_MadeRows.push_back(extra);
    a.m_NextExtraRow = extra.GetPointer();
    (*a.m_StartMap)[0] = seg;
    (*c.m_StartMap)[0] = seg;
    (*extra->m_StartMap)[7] = seg;
    // b has an empty start map and gets no row. The extra row comes right after a, its owner, and
    // the numbers run 0, 1, 2 with no hole where b was.
    seqs.BuildRows();
    ASSERT_EQ(3u, seqs.m_OutRows.size());
    EXPECT_EQ(&a, seqs.m_OutRows[0].GetPointer());
    EXPECT_EQ(extra, seqs.m_OutRows[1]);
    EXPECT_EQ(&c, seqs.m_OutRows[2].GetPointer());
    EXPECT_EQ(0, a.m_RowNo);
    EXPECT_EQ(1, extra->m_RowNo);
    EXPECT_EQ(2, c.m_RowNo);
}

TEST(MixSequences, SeqStringReadsEitherStrandAndRefusesReadsPastTheEnd)
{
    CSeqScope scope;
    scope.Add("n", "ACGTACGTAC", "na");
    CAlnMixSequences seqs(*scope);
    seqs.Add(*Denseg("n n", "0, 0", "4"));
    // Both rows name the same id, so they share one sequence.
    ASSERT_EQ(1u, seqs.m_AllSeqs.size());
    CAlnMixSeq& n = *seqs.m_AllSeqs[0];
    std::string buf;
    n.GetSeqString(buf, 2, 3, true);
    EXPECT_EQ("GTA", buf);
    // The start is a plus strand position for either strand: positions 2 to 4 hold GTA, whose
    // reverse complement is TAC.
    n.GetSeqString(buf, 2, 3, false);
    EXPECT_EQ("TAC", buf);
    std::string what;
    // 8 + 3 = 11 passes the 10 bases, and the read is refused rather than cut short.
    EXPECT_EQ(CAlnException::eInvalidSeqId,
              AlnFailure([&] { n.GetSeqString(buf, 8, 3, false); }, &what));
    EXPECT_EQ("Unable to load data for seq-id=\"lcl|n\" start=8 length=3.", what);
}

TEST(MixSequences, ScopeFailures)
{
    CSeqScope scope;
    // This one has a scope that lacks the sequence, the other has no scope at all. The two cases
    // fail with different codes.
    CAlnMixSequences resolved(*scope);
    CAlnMixSequences plain;
    CRef<CAlnMixSeq> seq;
    CSeq_id id("lcl|missing");
    std::string what;
    EXPECT_EQ(CAlnException::eInvalidSeqId,
              AlnFailure([&] { resolved.x_IdentifyAlnMixSeq(seq, id); }, &what));
    EXPECT_EQ("CAlnMix::x_IdentifyAlnMixSeq(): Seq-id cannot be resolved: lcl|missing", what);
    EXPECT_EQ(CAlnException::eInvalidRequest,
              AlnFailure([&] { plain.x_IdentifyAlnMixSeq(seq, id); }));
}

TEST(MixSequences, MalformedDensegIsRefusedBeforeAnyRowIsRead)
{
    struct {
        const char* what;
        void (*spoil)(CDense_seg&);
    } cases[] = {
        {"ids", [](CDense_seg& ds) { ds.SetIds().pop_back(); }},
        {"starts", [](CDense_seg& ds) { ds.SetStarts().pop_back(); }},
        {"lens", [](CDense_seg& ds) { ds.SetLens().push_back(3); }},
        {"widths", [](CDense_seg& ds) { ds.SetWidths() = {1}; }},
        {"dim", [](CDense_seg& ds) { ds.SetDim(0); }},
    };
    for (const auto& c : cases) {
        // Valid as made: 2 rows by 2 segments, with 2 ids, 4 starts and 2 lengths. A new one is
        // made for each case so that a single count is wrong at a time.
        CRef<CDense_seg> ds = Denseg("a b", "0, 0, 4, -1", "4, 2");
        c.spoil(*ds);
        CAlnMixSequences seqs;
        EXPECT_EQ(CAlnException::eInvalidDenseg, AlnFailure([&] { seqs.Add(*ds); }))
            << c.what;
        // The refusal comes before the input is counted, so the total stays 0.
        EXPECT_EQ(0u, seqs.m_InputTotal) << c.what;
    }
}

struct SMix {
    CRef<CAlnMixSequences> seqs;
    CAlnMixMatches matches;
    explicit SMix(CAlnMixMatches::TScoreFunc func = 0, CScope* scope = 0)
        : seqs(scope ? new CAlnMixSequences(*scope) : new CAlnMixSequences),
          matches(seqs, func)
    {}
    // Inputs are known by address: each is kept, as the mixer keeps them.
    std::vector<CConstRef<CDense_seg>> inputs;
    void Add(const CDense_seg& ds, int flags = 0)
    {
        // Without this reference a temporary Dense-seg would be freed after the call, and a later
        // one could get its address and be taken for the earlier input.
        inputs.emplace_back(&ds);
        // Has to come before matches.Add, which needs the rows of this input to be registered.
        seqs->Add(ds, flags);
        matches.Add(ds, flags);
    }
    const CAlnMixMatch& Match(size_t i) const { return *matches.m_AllMatches.at(i); }
    const CAlnMixSeq& Seq(size_t i) const { return *seqs->m_AllSeqs.at(i); }
};

TEST(MixMatches, SegmentsBecomeMatchesOfTheirFirstRowWithSequence)
{
    SMix mix;
    // seg 0: all three rows; seg 1: rows 1 and 2; seg 2: row 2 only; seg 3: none
    CRef<CDense_seg> ds = Denseg("a b c", "0, 10, 20,  -1, 14, 24,  -1, -1, 30,  -1, -1, -1",
                                 "4, 6, 5, 2");
    mix.Add(*ds);
    // Segment 0 gives 2 matches, its first row against each later one. Segments 1 and 2 give one
    // each, and segment 3, with no sequence at all, gives none.
    ASSERT_EQ(4u, mix.matches.m_AllMatches.size());
    struct {
        // An index of -1 stands for no second row: a segment with one row becomes a match with a
        // null m_Seq2 and score 0.
        size_t seq1, seq2;
        TSeqPos start1, start2, len;
        int score;
    } expected[] = {
        {0, 1, 0, 10, 4, 4},
        {0, 2, 0, 20, 4, 4},
        {1, 2, 14, 24, 6, 6},
        {2, size_t(-1), 30, 0, 5, 0},
    };
    for (size_t i = 0;  i < 4;  ++i) {
        const CAlnMixMatch& m = mix.Match(i);
        EXPECT_EQ(&mix.Seq(expected[i].seq1), m.m_Seq1) << i;
        EXPECT_EQ(expected[i].seq2 == size_t(-1) ? 0 : &mix.Seq(expected[i].seq2), m.m_Seq2)
            << i;
        EXPECT_EQ(expected[i].start1, m.m_Start1) << i;
        EXPECT_EQ(expected[i].start2, m.m_Start2) << i;
        EXPECT_EQ(expected[i].len, m.m_Length) << i;
        EXPECT_EQ(expected[i].score, m.m_Score) << i;
        EXPECT_EQ(1, m.m_InputNo) << i;
        // pairs of seg 0: 3 x 4; of seg 1: 6
        EXPECT_EQ(18, m.m_ChainScore) << i;
        EXPECT_FALSE(m.m_OppositeStrands) << i;
    }
    // The unmatched pair b-c of segment 0 is scored all the same.
    EXPECT_EQ(8, mix.Seq(0).m_Score);
    EXPECT_EQ(14, mix.Seq(1).m_Score);
    EXPECT_EQ(14, mix.Seq(2).m_Score);
    EXPECT_EQ(18, mix.Seq(1).m_ChainScore);
}

TEST(MixMatches, StrandsCountOnlyWhenGivenForEveryCell)
{
    SMix full, partial;
    full.Add(*Denseg("a b", "0, 10", "4", "plus, minus"));
    // Two strands for four cells: the list is set aside and both rows count as plus, so the
    // balance of b is 4 + 3 = 7. In the full case the minus cell gives -4.
    partial.Add(*Denseg("a b", "0, 10, 4, 14", "4, 3", "plus, minus"));
    EXPECT_TRUE(full.Match(0).m_OppositeStrands);
    EXPECT_EQ(-4, full.Seq(1).m_StrandBalance);
    EXPECT_FALSE(partial.Match(0).m_OppositeStrands);
    EXPECT_FALSE(partial.Match(1).m_OppositeStrands);
    EXPECT_EQ(7, partial.Seq(1).m_StrandBalance);
}

TEST(MixMatches, ForcedTranslationRefusesAStrandAgainstTheEarlierOnes)
{
    SMix mix;
    CRef<CDense_seg> first_minus = Denseg("p n", "0, 30", "4", "plus, minus");
    mix.Add(*first_minus, CAlnMix::fForceTranslation);
    EXPECT_EQ(-4, mix.Seq(1).m_StrandBalance);
    CRef<CDense_seg> now_plus = Denseg("p n", "0, 0", "4", "plus, plus");
    std::string what;
    // n stands at -4 from the first input, so a plus segment contradicts it. Without the flag the
    // same two inputs add up to -4 + 4 = 0.
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { mix.Add(*now_plus, CAlnMix::fForceTranslation); }, &what));
    EXPECT_EQ("CAlnMixMatches::Add(): Unable to mix strands when forcing translation!", what);
    // Without the flag strands may mix.
    SMix free;
    free.Add(*first_minus);
    free.Add(*now_plus);
    EXPECT_EQ(0, free.Seq(1).m_StrandBalance);
}

TEST(MixMatches, ChainScoresBelongToTheirInputAndSortsAreStable)
{
    SMix mix;
    mix.Add(*Denseg("a b", "0, 0, 5, 7", "3, 2"));
    mix.Add(*Denseg("a c", "-1, 0", "6"));
    mix.Add(*Denseg("a c", "0, 0", "4"));
    ASSERT_EQ(4u, mix.matches.m_AllMatches.size());
    // Both matches of the first input carry its sum, 3 + 2 = 5. The second input has a gap in a,
    // so its lone match has nothing to score and its chain is 0.
    EXPECT_EQ(5, mix.Match(0).m_ChainScore);
    EXPECT_EQ(5, mix.Match(1).m_ChainScore);
    EXPECT_EQ(0, mix.Match(2).m_ChainScore);
    EXPECT_EQ(4, mix.Match(3).m_ChainScore);
    // A sequence sums the chains of the inputs it scores in: 5 + 4 for a.
    EXPECT_EQ(9, mix.Seq(0).m_ChainScore);
    EXPECT_EQ(4, mix.Seq(2).m_ChainScore);

    // Remembers the input order by address; sorting moves the references, not the matches they
    // hold.
    std::vector<const CAlnMixMatch*> input;
    for (const auto& m : mix.matches.m_AllMatches) {
        input.push_back(m.GetPointer());
    }
    mix.matches.SortByScore();
    // scores 3, 2, 0, 4
    EXPECT_EQ(input[3], mix.matches.m_AllMatches[0].GetPointer());
    EXPECT_EQ(input[0], mix.matches.m_AllMatches[1].GetPointer());
    // The two matches of chain 5 tie and keep the order the score sort left them in, 3 before 2.
    mix.matches.SortByChainScore();
    // chain 5 (scores 3, 2), 4, 0
    const std::vector<const CAlnMixMatch*> by_chain = {input[0], input[1], input[3], input[2]};
    for (size_t i = 0;  i < 4;  ++i) {
        EXPECT_EQ(by_chain[i], mix.matches.m_AllMatches[i].GetPointer()) << i;
    }
    // From here on Seq(i) counts in sorted order and no longer in order of first appearance.
    mix.seqs->SortByChainScore();
    // a: chain 9; b: 5; c: 4
    EXPECT_EQ(9, mix.Seq(0).m_ChainScore);
    EXPECT_EQ(4, mix.Seq(2).m_ChainScore);
    mix.seqs->SortByScore();
    // a 9, c 4, b 5 by score: a, b, c
    EXPECT_EQ(9, mix.Seq(0).m_Score);
    EXPECT_EQ(5, mix.Seq(1).m_Score);
}

int s_SameLetters(const std::string& s1, const std::string& s2, bool, bool, int, int)
{
    int same = 0;
    for (size_t i = 0;  i < s1.size()  &&  i < s2.size();  ++i) {
        same += s1[i] == s2[i];
    }
    // Ten per equal letter keeps a calculated score apart from a plain length: four equal letters
    // give 40, not 4.
    return same * 10;
}

TEST(MixMatches, CalculatedScoresReadTheResiduesOfEachRowsStrand)
{
    CSeqScope scope;
    scope.Add("x", "AACCGT", "na");
    scope.Add("y", "ACGGTT", "na");
    SMix mix(s_SameLetters, &*scope);
    // x[0,4) "AACC" against the minus strand of y[2,6): "AACC"
    mix.Add(*Denseg("x y", "0, 2", "4", "plus, minus"), CAlnMix::fCalculateScore);
    EXPECT_EQ(40, mix.Match(0).m_Score);
    mix.Add(*Denseg("x y", "0, 2", "4"), CAlnMix::fCalculateScore);
    // "AACC" against "GGTT"
    EXPECT_EQ(0, mix.Match(1).m_Score);
    // Without the flag the scoring function is not used even though one is set, and the score is
    // the length, 4.
    mix.Add(*Denseg("x y", "0, 2", "4"));
    EXPECT_EQ(4, mix.Match(2).m_Score);
}

} // namespace
